// The soundness check of mesh bodies written from outside.
#include "scene/mesh_check.h"

#include <cmath>
#include <cstddef>

#include "dalvex/memory.h"
#include "dalvex/messages.h"
#include "runtime/message_ids.h"
#include "scene/mesh.h"
#include "scene/walk.h"

namespace dalvex {

namespace {

// Decides whether mesh bodies can be walked without leaving their arrays. The checks build on each
// other: counts and pointers first, then the facet list, then edge indices and coordinates, since
// the later ones index by what the earlier ones established. soundTree applies this to the nodes
// of a tree, and soundOrRaise turns a failure into a raised message.
bool soundCounts(const REP3D& mesh) {
    if (mesh.pointCount < 0 || mesh.edgeCount < 0 || mesh.facetCount < 0 || mesh.facetListLength < 0) return false;
    if ((mesh.pointCount > 0 && mesh.points == nullptr) || (mesh.edgeCount > 0 && mesh.edges == nullptr)) return false;
    return mesh.facetCount == 0 || mesh.facets != nullptr;
}

bool soundFacetList(const REP3D& mesh) {
    // Each entry is read only once its side count is known to fit what is left of the list.
    int64_t at = 0;
    const int64_t length = mesh.facetListLength;
    for (int32_t f = 0; f < mesh.facetCount; ++f) {
        if (at >= length) return false;
        const int32_t n = mesh.facets[at];
        // For the list 3, 0, 1, 2 of length 4, three ints are left after the count, so 3 fits and
        // the next entry would start at 4. A second counted facet then fails the length test
        // above.
        if (n < 1 || n > length - at - 1) return false;
        for (const int32_t index : ConstFacet{mesh.facets + at})
            if (!namesPoint(mesh, index)) return false;
        at += 1 + static_cast<int64_t>(n);
    }
    return true;
}

}  // namespace

bool finitePoint(const POINT3D& point) {
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

// A count of zero passes without touching the pointer, which may then be null.
bool finitePoints(const POINT3D* points, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (!finitePoint(points[i])) return false;
    return true;
}

bool soundMesh(const REP3D& mesh) {
    if (!soundCounts(mesh) || !soundFacetList(mesh)) return false;
    for (const EDGE& edge : edges(mesh))
        if (!namesPoint(mesh, edge.first) || !namesPoint(mesh, edge.second)) return false;
    return finitePoints(mesh.points, mesh.pointCount);
}

// Nodes that are neither shapes nor curves have no mesh to check and count as sound.
bool soundTree(const GEN3D* tree) {
    return !anyNode(tree, [](const GEN3D& node) { return isShapeOrCurve(node) && !soundMesh(node.mesh); });
}

bool soundFacet(const REP3D& mesh, const int32_t* facet) {
    if (facet == nullptr || facet[0] < 1 || mesh.pointCount < 0 || mesh.points == nullptr) return false;
    // An entry of the mesh's own list must end within it; an entry of the caller's own array is taken as given.
    const auto at = reinterpret_cast<uintptr_t>(facet), list = reinterpret_cast<uintptr_t>(mesh.facets);
    if (mesh.facets != nullptr && mesh.facetListLength > 0 && at >= list &&
        at < list + sizeof(int32_t) * static_cast<size_t>(mesh.facetListLength)) {
        // In a list of 8 ints, a facet at offset 4 has 8 - 4 - 1 = 3 ints left for indices, so a
        // side count of 4 is refused.
        const int64_t left = mesh.facetListLength - static_cast<int64_t>((at - list) / sizeof(int32_t)) - 1;
        if (facet[0] > left) return false;
    }
    for (const int32_t index : ConstFacet{facet})
        if (!namesPoint(mesh, index) || !finitePoint(mesh.points[index])) return false;
    return true;
}

void noteUnsound() {
    errSetError(kInconsistentGeometry);
}

// If garbyTryToRaise returns, the caller gets false and must still stop using the tree.
bool soundOrRaise(const GEN3D* tree) {
    if (soundTree(tree)) return true;
    garbyTryToRaise(msgGetMessage(kInconsistentGeometry));
    return false;
}

}  // namespace dalvex
