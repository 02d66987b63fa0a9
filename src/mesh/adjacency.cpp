// Adjacency queries over vertex stars and edge-to-facet tables, and the edge length range of a mesh.
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/mesh.h"
#include "geometry/vector.h"
#include "mesh/merging.h"
#include "scene/mesh.h"
#include "scene/mesh_check.h"

using namespace dalvex;

extern "C" {

// Compares each unordered pair of the star's facets once and stops at the first pair that is not
// coplanar. A star with fewer than two facets has no pair and gives false, as do null arguments.
DALVEX_API bool NotCoplanarVertex(int32_t, const VERTEXSTAR* star, const GEN3D* mesh) {
    if (star == nullptr || mesh == nullptr) return false;
    for (int32_t i = 0; i < star->count; ++i)
        for (int32_t j = i + 1; j < star->count; ++j)
            if (!coplanarPair(*mesh, mesh->mesh.facets + star->entries[i].offset,
                              mesh->mesh.facets + star->entries[j].offset))
                return true;
    return false;
}

// The two edges match in either order, so the caller need not know the facet's winding. `offset`
// is written only on a match and may be null.
DALVEX_API int32_t FacetWithVertexAndEdges(const VERTEXSTAR* star, int32_t a, int32_t b, int32_t* offset) {
    if (star == nullptr) return -1;
    for (int32_t i = 0; i < star->count; ++i) {
        const VERTEXSTARENTRY& e = star->entries[i];
        if ((e.firstEdge == a && e.secondEdge == b) || (e.firstEdge == b && e.secondEdge == a)) {
            if (offset != nullptr) *offset = e.offset;
            return e.facet;
        }
    }
    return -1;
}

DALVEX_API int32_t Facette_commune(int32_t* const* edgeFacets, int32_t e1, int32_t e2) {
    const int32_t* first = edgeFacets[e1];
    const int32_t* second = edgeFacets[e2];
    // Slot 0 of a list holds the facet count and the facets follow. With lists {2, 7, 9} and {2,
    // 9, 4}, 7 is not in the second list, so the result is 9.
    const int32_t candidate = first[0] > 0 ? first[1] : -1;
    for (int32_t k = 1; k <= second[0] && k <= 2; ++k)
        if (second[k] == candidate) return candidate;
    // This facet is returned without a look at the second list, so the answer relies on the two
    // edges sharing a facet.
    return first[0] > 1 ? first[2] : -1;
}

DALVEX_API int32_t NumCommonEdge(int32_t* const* edgeFacets, int32_t edgeCount, int32_t f1, int32_t f2) {
    for (int32_t e = 0; e < edgeCount; ++e) {
        const int32_t* list = edgeFacets[e];
        // Edges with one facet, or with more than two, are passed over even if they list f1 or f2.
        if (list == nullptr || list[0] != 2) continue;
        if ((list[1] == f1 && list[2] == f2) || (list[1] == f2 && list[2] == f1)) return e;
    }
    return -1;
}

DALVEX_API int32_t FirstOtherFacet(const int32_t* list, int32_t a, int32_t b) {
    for (int32_t k = 1; k <= list[0]; ++k)
        if (list[k] != a && list[k] != b) return list[k];
    // With no third facet in the list, `a` itself comes back rather than -1.
    return a;
}

DALVEX_API bool ThreeEdgesInOccur(const GEN3D* mesh, int32_t v, const VERTEXSTAR* star) {
    if (mesh == nullptr || star == nullptr || mesh->mesh.selection.marks == nullptr) return false;
    for (int32_t i = 0; i < 3; ++i) {
        // Fewer than three entries fail the test; entries past the third are not looked at.
        if (i >= star->count) return false;
        const int32_t e = star->entries[i].firstEdge;
        if (e < 0 || e >= mesh->mesh.edgeCount) return false;
        const EDGE& edge = mesh->mesh.edges[e];
        const int32_t far = edge.first == v ? edge.second : edge.first;
        if (far < 0 || far >= mesh->mesh.pointCount || (mesh->mesh.selection.marks[far] & OCCUR_SELECTED) == 0)
            return false;
    }
    return true;
}

DALVEX_API void MinMaxEdge(const GEN3D* mesh, float* shortest, float* longest) {
    // These starting values are also the result for a null mesh, one that fails soundMesh, or one
    // without edges.
    double low = 3.4028235e38, high = 0;
    if (mesh != nullptr && soundMesh(mesh->mesh))
        for (const EDGE& e : edges(mesh->mesh)) {
            const double l = distance(mesh->mesh.points[e.first], mesh->mesh.points[e.second]);
            // A length replaces the bound only when it beats it by more than kPointTolerance, so
            // either result can be off by up to that tolerance.
            if (low - l > kPointTolerance) low = l;
            if (l - high > kPointTolerance) high = l;
        }
    if (shortest != nullptr) *shortest = static_cast<float>(low);
    if (longest != nullptr) *longest = static_cast<float>(high);
}
}
