// Internals shared by the modelling commands.
#include "mesh/modelling_internal.h"

#include <cmath>
#include <cstring>

#include "dalvex/geometry.h"
#include "dalvex/memory.h"
#include "dalvex/scene.h"
#include "dalvex/selection.h"
#include "dalvex/topology.h"
#include "runtime/tolerances.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"

namespace dalvex {

GEN3D* newCurve(const GEN3D* model, const POINT3D* source, int32_t count, bool open) {
    GEN3D* curve = Init_GEN3D(GEN3D_CURVE | (open ? GEN3D_OPEN : 0u), model);
    resizePoints(*curve, count);
    // The points must be in place before the edges and the box are made from them. A count of 0
    // skips the copy, so source may then be null.
    if (count > 0) std::memcpy(curve->mesh.points, source, sizeof(POINT3D) * countOf(count));
    Cree_aretes_courbe(curve);
    sizeProjected(*curve);
    Update_Box_GEN3D(curve);
    return curve;
}

int32_t* edgeFacetCounts(const GEN3D& mesh) {
    const int32_t n = mesh.mesh.edgeCount;
    if (n <= 0) return nullptr;
    auto* counts = static_cast<int32_t*>(Alloc(n, sizeof(int32_t)));
    int32_t** facetEdges = nullptr;
    int32_t** edgeFacets = nullptr;
    Voisinage_aretes_facettes(&mesh, &facetEdges, &edgeFacets);
    // The first entry of an edge's list is its number of facets; an edge without a list counts 0.
    if (edgeFacets != nullptr)
        for (int32_t e = 0; e < n; ++e) counts[e] = edgeFacets[e] ? edgeFacets[e][0] : 0;
    // The rows share one block that starts at table[0], so it is freed while the table can still
    // be read.
    for (int32_t** table : {facetEdges, edgeFacets}) {
        if (table == nullptr) continue;
        Free(table[0]);
        Free(table);
    }
    return counts;
}

void freeObjects(GEN3D** objects) {
    if (objects == nullptr) return;
    for (GEN3D** o = objects; *o; ++o) Free_GEN3D(*o);
    Free(objects);
}

GEN3D* copyWithoutSelection(const GEN3D* tree) {
    GEN3D* copy = Copy_GEN3D(tree);
    if (copy != nullptr) Libere_occur(copy);
    return copy;
}

}  // namespace dalvex

namespace dalvex {

// members is emptied on every path, since its objects now belong to the returned tree.
GEN3D* groupTaking(Scratch<GEN3D*>& members) {
    if (members.empty()) return nullptr;
    if (members.size() == 1) {
        GEN3D* only = members[0];
        members.clear();
        return only;
    }
    GEN3D* group = Init_GEN3D(GEN3D_GROUP, nullptr);
    GEN3D** link = &group->firstChild;
    for (GEN3D* member : members) {
        // Cutting the old link detaches the member from its former siblings and ends the chain
        // after the last one. Members a, b, c become firstChild = a, then b, then c, then null.
        member->next = nullptr;
        *link = member;
        link = &member->next;
    }
    // Group_Inherit is given a bare array without a count, so a null entry marks its end until the
    // list is cleared.
    members.push_back(nullptr);
    Group_Inherit(group, members.data());
    members.clear();
    Update_Box_GEN3D(group);
    return group;
}

void takeMembers(GEN3D* made, Scratch<GEN3D*>& members) {
    if (made == nullptr) return;
    if (!isGroup(*made)) {
        members.push_back(made);
        return;
    }
    for (GEN3D* member : children(*made)) {
        member->next = nullptr;
        members.push_back(member);
    }
    // The members now belong to the list, so they are unhooked before the group is freed;
    // otherwise they would still hang from it.
    made->firstChild = nullptr;
    Free_GEN3D(made);
}

void collectLeaves(GEN3D* tree, Scratch<GEN3D*>& leaves) {
    if (tree == nullptr) return;
    if (isGroup(*tree)) {
        for (GEN3D* child : children(*tree)) collectLeaves(child, leaves);
    } else if (isShapeOrCurve(*tree)) {
        // The list borrows these pointers: the leaves stay linked in the tree and must not be
        // freed through it.
        leaves.push_back(tree);
    }
}

namespace {

bool usableDirection(const POINT3D& v) {
    if (v.x == NO_COORD || v.y == NO_COORD || v.z == NO_COORD) return false;
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    // One component of at least the tolerance is enough; the null vector fails.
    return std::fabs(v.x) >= kPointTolerance || std::fabs(v.y) >= kPointTolerance || std::fabs(v.z) >= kPointTolerance;
}

}  // namespace

bool pathPlaneNormal(const POINT3D* points, int32_t count, POINT3D& out) {
    if (points == nullptr || count < 3) return false;
    POINT3D n{};
    Normale_liste(&n, points, count);
    if (usableDirection(n)) {
        out = n;
        return true;
    }
    // The points (0, 0), (1, 1), (3, -1), (4, 0) enclose areas that cancel, yet the first corner
    // turns and supplies the normal. Its sign follows that corner's turn.
    for (int32_t i = 1; i + 1 < count; ++i) {
        Normale(&n, &points[i - 1], &points[i], &points[i + 1]);
        if (usableDirection(n)) {
            out = n;
            return true;
        }
    }
    return false;
}

}  // namespace dalvex
