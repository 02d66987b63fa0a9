// Mesh diagnostics: coincident points, degenerate, non-planar and large facets, the cleaned copy of a tree that
// merges what coincides, the comparison of point sets and the removal of repeated indices.
#include <cmath>
#include <cstring>

#include "dalvex/geometry.h"
#include "dalvex/memory.h"
#include "dalvex/scene.h"
#include "dalvex/sections.h"
#include "dalvex/topology.h"
#include "garbymgr/scratch.h"
#include "geometry/tolerant_sort.h"
#include "geometry/vector.h"
#include "mesh/diagnostics.h"
#include "mesh/tree_rebuild.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"
#include "scene/mesh_check.h"

namespace dalvex {
namespace {

bool hasNurbs(const GEN3D& object) {
    return object.mesh.nurbs != nullptr || object.mesh.patch != nullptr;
}

bool noNormal(const POINT3D& n) {
    return n.x == NO_COORD || n.y == NO_COORD || n.z == NO_COORD || length(n) < kPointTolerance;
}

void sortPointers(POINT3D** sorted, int32_t count) {
    sortTolerant(sorted, count, [](POINT3D* a, POINT3D* b) { return comparePoints(*a, *b); });
}

template <typename Visit>
void forShapesAndCurves(GEN3D& tree, Visit&& visit) {
    if (isGroup(tree)) {
        for (GEN3D* child : children(tree)) forShapesAndCurves(*child, visit);
    } else if (isShapeOrCurve(tree)) {
        visit(tree);
    }
}

}  // namespace

int32_t coincidentPoints(const REP3D& mesh, Scratch<int32_t>& representative, int32_t* groups) {
    const int32_t n = mesh.pointCount;
    representative.assign(countOf(n), -1);
    if (groups) *groups = 0;
    if (n < 2 || mesh.points == nullptr) return 0;
    Scratch<POINT3D*> sorted(countOf(n));
    for (int32_t i = 0; i < n; ++i) sorted[i] = mesh.points + i;
    sortPointers(sorted.data(), n);
    int32_t coincident = 0;
    for (int32_t k = 0; k < n;) {
        int32_t end = k + 1;
        while (end < n && Egal_POINT3D(sorted[end - 1], sorted[end])) ++end;
        if (end - k > 1) {
            const int32_t first = static_cast<int32_t>(sorted[k] - mesh.points);
            for (int32_t j = k + 1; j < end; ++j) representative[sorted[j] - mesh.points] = first;
            coincident += end - k;
            if (groups) ++*groups;
        }
        k = end;
    }
    return coincident;
}

int32_t facetPlanarity(const POINT3D* points, const int32_t* facet) {
    const int32_t n = facet[0];
    if (n < 3) return -1;
    POINT3D N;
    Normal_facet(&N, points, facet);
    if (noNormal(N)) return -1;
    auto at = [&](int32_t k) -> const POINT3D& {
        // Positions 1..n; position 0 stands for n.
        return points[facet[k == 0 ? n : k]];
    };
    for (int32_t k = 1; k <= n - 2; ++k) {
        POINT3D c = cross(at(k + 1) - at(k), at(k + 2) - at(k)), m;
        Normale(&m, &at(k - 1), &at(k), &at(k + 1));
        if (Egal_POINT3D(&m, &N)) continue;
        for (int axis = 0; axis < 3; ++axis)
            if (std::fabs(component(c, axis)) < 0.001) component(c, axis) = 0;
        c = normalised(c);
        const POINT3D sum = N + c;
        if (Egal_POINT3D(&sum, &zero3D) || Egal_POINT3D(&c, &zero3D) || Egal_POINT3D(&c, &N)) continue;
        return 0;
    }
    return 1;
}

void facetDiagnosis(const REP3D& mesh, Scratch<int8_t>& planarity, int32_t& large) {
    planarity.assign(countOf(mesh.facetCount), 1);
    large = 0;
    int32_t number = 0;
    for (ConstFacet facet : facets(mesh)) {
        planarity[number++] = static_cast<int8_t>(facetPlanarity(mesh.points, facet.entry));
        if (facet.size() > 4) ++large;
    }
}

}  // namespace dalvex

using namespace dalvex;

infos_forme* Init_infos_forme(infos_forme* infos) {
    if (infos) std::memset(infos, 0, sizeof(*infos));
    return infos;
}

void Libere_infos_forme(infos_forme* infos) {
    if (infos == nullptr) return;
    Free(infos->nonPlanar);
    Free(infos->representative);
    Free(infos->degenerate);
    infos->nonPlanar = nullptr;
    infos->representative = nullptr;
    infos->degenerate = nullptr;
}

int32_t IsNotFacetteGauche(const POINT3D* points, const int32_t* facet) {
    if (points == nullptr || facet == nullptr) return -1;
    return facetPlanarity(points, facet);
}

POINT3D** GetSortedPOINT3D(POINT3D* points, int32_t count) {
    POINT3D** sorted = static_cast<POINT3D**>(Alloc(count > 0 ? count : 1, static_cast<int32_t>(sizeof(POINT3D*))));
    for (int32_t i = 0; i < count; ++i) sorted[i] = points + i;
    sortPointers(sorted, count);
    return sorted;
}

void infoCommonPoints(GEN3D* tree, infos_forme* infos) {
    if (tree == nullptr || infos == nullptr || !soundOrRaise(tree)) return;
    forShapesAndCurves(*tree, [&](GEN3D& object) {
        if (hasNurbs(object)) return;
        Scratch<int32_t> representative;
        int32_t groups = 0;
        infos->commonPoints += coincidentPoints(object.mesh, representative, &groups);
        infos->commonGroups += groups;
    });
}

void infoFacets(GEN3D* tree, infos_forme* infos) {
    if (tree == nullptr || infos == nullptr || !soundOrRaise(tree)) return;
    forShapesAndCurves(*tree, [&](GEN3D& object) {
        if (!isShape(object) || hasNurbs(object)) return;
        if (object.mesh.facetCount <= 0) {
            ++infos->degenerateFacets;
            return;
        }
        Scratch<int8_t> planarity;
        int32_t large = 0;
        facetDiagnosis(object.mesh, planarity, large);
        for (int8_t p : planarity) {
            if (p == 0) ++infos->nonPlanarFacets;
            if (p < 0) ++infos->degenerateFacets;
        }
        infos->largeFacets += large;
    });
}

namespace dalvex {
namespace {

GEN3D* cleanedNode(const GEN3D& source, bool keep) {
    if (isGroup(source)) return rebuildGroup(source, [&](const GEN3D& child) { return cleanedNode(child, keep); });
    if (!isShapeOrCurve(source) || hasNurbs(source)) return Copy_GEN3D(&source);
    const REP3D& mesh = source.mesh;
    Scratch<int32_t> representative;
    const int32_t coincident = coincidentPoints(mesh, representative, nullptr);
    Scratch<int8_t> planarity;
    int32_t large = 0;
    bool anyDegenerate = false;
    if (isShape(source)) {
        facetDiagnosis(mesh, planarity, large);
        for (int8_t p : planarity) anyDegenerate = anyDegenerate || p < 0;
    }
    if (coincident == 0 && !anyDegenerate) return Copy_GEN3D(&source);

    // Each point goes to its group's first point, then down by the points removed before that one.
    Scratch<int32_t> newIndex(countOf(mesh.pointCount));
    int32_t kept = 0;
    for (int32_t i = 0; i < mesh.pointCount; ++i)
        if (representative[i] < 0) newIndex[i] = kept++;
    for (int32_t i = 0; i < mesh.pointCount; ++i)
        if (representative[i] >= 0) newIndex[i] = newIndex[representative[i]];

    GEN3D* clean = Init_GEN3D(isCurve(source) ? (GEN3D_CURVE | (source.flags & GEN3D_OPEN)) : GEN3D_SHAPE, &source);
    resizePoints(*clean, kept);
    for (int32_t i = 0; i < mesh.pointCount; ++i)
        if (representative[i] < 0) clean->mesh.points[newIndex[i]] = mesh.points[i];
    FacetListBuilder list;
    Scratch<int32_t> indices;
    int32_t number = 0;
    for (ConstFacet facet : facets(mesh)) {
        const bool degenerate = isShape(source) && planarity[number++] < 0;
        if (degenerate && !keep) continue;
        indices.clear();
        for (int32_t index : facet) {
            const int32_t mapped = index >= 0 && index < mesh.pointCount ? newIndex[index] : index;
            if (indices.empty() || indices.back() != mapped) indices.push_back(mapped);
        }
        list.add(static_cast<int32_t>(indices.size()), indices.data());
    }
    list.finish(clean->mesh);
    sizeProjected(*clean);
    Cree_aretes_forme(clean);
    Update_Box_GEN3D(clean);
    return clean;
}

}  // namespace
}  // namespace dalvex

GEN3D* CleanUp_forme(GEN3D* tree, uint8_t keep) {
    return tree && soundTree(tree) ? cleanedNode(*tree, keep != 0) : nullptr;
}

uint8_t Correspond_forme(const GEN3D* first, const GEN3D* second, POINT3D** sortedFirst, POINT3D** sortedSecond) {
    if (first == nullptr || second == nullptr) return 0;
    const int32_t n1 = first->mesh.pointCount, n2 = second->mesh.pointCount;
    POINT3D** a = sortedFirst ? sortedFirst : GetSortedPOINT3D(first->mesh.points, n1);
    POINT3D** b = sortedSecond ? sortedSecond : GetSortedPOINT3D(second->mesh.points, n2);
    bool all = true;
    int32_t at = 0;
    for (int32_t j = 0; j < n2 && all; ++j) {
        while (at < n1 && !Egal_POINT3D(a[at], b[j])) ++at;
        if (at == n1)
            all = false;
        else
            ++at;  // the point found is used up
    }
    if (a != sortedFirst) Free(a);
    if (b != sortedSecond) Free(b);
    return all ? 1 : 0;
}

void CanoniseFacettesForme(GEN3D* mesh, int32_t** oldList, int32_t* oldLength) {
    if (mesh == nullptr) return;
    REP3D& body = mesh->mesh;
    FacetListBuilder list;
    Scratch<int32_t> indices;
    for (ConstFacet facet : facets(static_cast<const REP3D&>(body))) {
        indices.clear();
        const int32_t n = facet.size();
        for (int32_t k = 0; k < n; ++k)
            if (facet[k] != facet[(k + n - 1) % n]) indices.push_back(facet[k]);
        list.add(static_cast<int32_t>(indices.size()), indices.data());
    }
    const int32_t count = body.facetCount;
    if (oldList)
        *oldList = body.facets;
    else
        Free(body.facets);
    if (oldLength) *oldLength = body.facetListLength;
    body.facets = nullptr;
    list.finish(body);
    body.facetCount = count;
}
