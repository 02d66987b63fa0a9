// Mesh diagnostics: coincident points, degenerate, non-planar and large facets, the cleaned copy of a tree that
// merges what coincides, the comparison of point sets and the removal of repeated indices.
#include <algorithm>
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
#include "mesh/point_groups.h"
#include "mesh/tree_rebuild.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"

namespace dalvex {
namespace {

bool hasNurbs(const GEN3D& object) {
    return object.mesh.nurbs != nullptr || object.mesh.patch != nullptr;
}

// A normal counts as missing when a component is NO_COORD or the vector is shorter than
// kPointTolerance; facetPlanarity reports such a facet as degenerate.
bool noNormal(const POINT3D& n) {
    return n.x == NO_COORD || n.y == NO_COORD || n.z == NO_COORD || length(n) < kPointTolerance;
}

// Sorts pointers and leaves the points in place, so a point's index can still be found from its
// address.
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

// The returned count includes the first point of each group. Points A, B, A, A with index 0
// sorting first give representative {-1, -1, 0, 0}, a result of 3 and one group.
int32_t coincidentPoints(const REP3D& mesh, Scratch<int32_t>& representative, int32_t* groups) {
    const int32_t n = mesh.pointCount;
    // Filled before the early return, so a caller can read an entry for each point even when there
    // is nothing to compare.
    representative.assign(countOf(n), -1);
    if (groups) *groups = 0;
    if (n < 2 || mesh.points == nullptr) return 0;
    // The sorted order decides which point of a group comes first; the grid decides who belongs together.
    Scratch<POINT3D*> sorted(countOf(n));
    for (int32_t i = 0; i < n; ++i) sorted[i] = mesh.points + i;
    sortPointers(sorted.data(), n);
    Scratch<int32_t> order(countOf(n)), first;
    for (int32_t s = 0; s < n; ++s) order[s] = static_cast<int32_t>(sorted[s] - mesh.points);
    const POINT3D* p = mesh.points;
    tolerantGroups(
        p, order.data(), n, kPointTolerance, [&](int32_t a, int32_t b) { return samePoint(p[a], p[b]); }, first);
    // Tallies each group under the index of its first point; a tally of 1 means the point is
    // unique.
    Scratch<int32_t> members(countOf(n), 0);
    for (int32_t i = 0; i < n; ++i) ++members[first[i]];
    int32_t coincident = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (members[first[i]] < 2) continue;
        ++coincident;
        if (first[i] != i)
            representative[i] = first[i];
        else if (groups)
            ++*groups;
    }
    return coincident;
}

// Compares the normal of the whole facet with the normals found along its outline and stops at the
// first one that disagrees. facet[0] holds the number of points, and their indices follow at 1..n.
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
    // The bound keeps k + 2 within n. With n = 4, k = 1 tests points 4, 1, 2 and then 1, 2, 3,
    // while k = 2 tests 1, 2, 3 and then 2, 3, 4.
    for (int32_t k = 1; k <= n - 2; ++k) {
        POINT3D c = cross(at(k + 1) - at(k), at(k + 2) - at(k)), m;
        Normale(&m, &at(k - 1), &at(k), &at(k + 1));
        if (Egal_POINT3D(&m, &N)) continue;
        // Small components are zeroed before the vector is scaled to unit length, otherwise the
        // residue of nearly collinear points would grow into a full-length direction.
        for (int axis = 0; axis < 3; ++axis)
            if (std::fabs(component(c, axis)) < 0.001) component(c, axis) = 0;
        c = normalised(c);
        // A zero sum means c points exactly against N, as at a concave corner of a flat facet, so
        // it does not make the facet non-planar.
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

// Call this before the info functions, since they add to the counters and never reset them.
infos_forme* Init_infos_forme(infos_forme* infos) {
    if (infos) std::memset(infos, 0, sizeof(*infos));
    return infos;
}

// Frees the three arrays but not the structure itself, and leaves the counters as they are.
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

// The pointers lead into the given array, which must outlive the result. The caller owns the
// returned array and releases it with Free.
POINT3D** GetSortedPOINT3D(POINT3D* points, int32_t count) {
    POINT3D** sorted = static_cast<POINT3D**>(Alloc(count > 0 ? count : 1, static_cast<int32_t>(sizeof(POINT3D*))));
    for (int32_t i = 0; i < count; ++i) sorted[i] = points + i;
    sortPointers(sorted, count);
    return sorted;
}

// Points are compared within one object only; equal points in two different children are not
// counted.
void infoCommonPoints(GEN3D* tree, infos_forme* infos) {
    if (tree == nullptr || infos == nullptr) return;
    forShapesAndCurves(*tree, [&](GEN3D& object) {
        if (hasNurbs(object)) return;
        Scratch<int32_t> representative;
        int32_t groups = 0;
        infos->commonPoints += coincidentPoints(object.mesh, representative, &groups);
        infos->commonGroups += groups;
    });
}

void infoFacets(GEN3D* tree, infos_forme* infos) {
    if (tree == nullptr || infos == nullptr) return;
    forShapesAndCurves(*tree, [&](GEN3D& object) {
        if (!isShape(object) || hasNurbs(object)) return;
        // A shape without facets counts as one degenerate facet.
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
        // Size is counted apart from planarity, so a facet of five points that is not flat adds to
        // both totals.
        infos->largeFacets += large;
    });
}

namespace dalvex {
namespace {

// Whether the sides of a facet pair off among themselves, each walked once each way (a facet of fewer than three
// points, or one folded back on itself): it encloses no area and borders nothing, so dropping it changes no
// other facet's neighbours.
bool isFolded(Scratch<int32_t>& indices) {
    // Removes a closing repeat of the first index from the caller's own list. One removal is
    // enough because callers have already collapsed consecutive repeats.
    if (indices.size() > 1 && indices.back() == indices.front()) indices.pop_back();
    const size_t n = indices.size();
    if (n < 3) return true;
    Scratch<uint64_t> forward(n), backward(n);
    // Packs a directed side into one integer. The casts through uint32_t keep a negative index
    // from spilling into the other half.
    const auto key = [](int32_t a, int32_t b) { return uint64_t(uint32_t(a)) << 32 | uint32_t(b); };
    for (size_t k = 0; k < n; ++k) {
        forward[k] = key(indices[k], indices[(k + 1) % n]);
        backward[k] = key(indices[(k + 1) % n], indices[k]);
    }
    // Sorting lets the sides be compared whatever their order, repeats included. Facet a b c b has
    // sides ab, bc, cb, ba, and reversing them gives the same set, so it is folded; triangle a b c
    // has no side in both directions.
    std::sort(forward.begin(), forward.end());
    std::sort(backward.begin(), backward.end());
    return forward == backward;
}

// Which facets a cleaned copy drops: those the planarity test calls degenerate (the rule of CleanUp_forme), or
// only those folded onto themselves (the weld's rule).
enum class Dropped { Degenerate, Folded };

// Builds a new tree and leaves the source untouched. Nodes with NURBS data, and those that are
// neither group, shape nor curve, are copied as they are.
GEN3D* cleanedNode(const GEN3D& source, bool keep, Dropped rule) {
    if (isGroup(source))
        return rebuildGroup(source, [&](const GEN3D& child) { return cleanedNode(child, keep, rule); });
    if (!isShapeOrCurve(source) || hasNurbs(source)) return Copy_GEN3D(&source);
    const REP3D& mesh = source.mesh;
    Scratch<int32_t> representative;
    const int32_t coincident = coincidentPoints(mesh, representative, nullptr);
    Scratch<int8_t> planarity;
    int32_t large = 0;
    bool anyDropped = false;
    Scratch<int32_t> indices;
    if (isShape(source) && rule == Dropped::Degenerate) {
        facetDiagnosis(mesh, planarity, large);
        for (int8_t p : planarity) anyDropped = anyDropped || p < 0;
    } else if (isShape(source) && coincident == 0) {
        // This look ahead only decides whether a plain copy will do. When points coincide the
        // rebuild happens anyway, and folded facets are found there after merging.
        for (ConstFacet facet : facets(mesh)) {
            indices.clear();
            for (int32_t index : facet)
                if (indices.empty() || indices.back() != index) indices.push_back(index);
            anyDropped = anyDropped || isFolded(indices);
        }
    }
    if (coincident == 0 && !anyDropped) return Copy_GEN3D(&source);

    // Each point goes to its group's first point, then down by the points removed before that one.
    Scratch<int32_t> newIndex(countOf(mesh.pointCount));
    int32_t kept = 0;
    for (int32_t i = 0; i < mesh.pointCount; ++i)
        if (representative[i] < 0) newIndex[i] = kept++;
    // Needs a second pass because a group's first point is first in sorted order and may have a
    // higher index than its members. With representative {2, -1, -1, -1}, points 1, 2, 3 become 0,
    // 1, 2, and point 0 then takes 1.
    for (int32_t i = 0; i < mesh.pointCount; ++i)
        if (representative[i] >= 0) newIndex[i] = newIndex[representative[i]];

    GEN3D* clean = Init_GEN3D(isCurve(source) ? (GEN3D_CURVE | (source.flags & GEN3D_OPEN)) : GEN3D_SHAPE, &source);
    resizePoints(*clean, kept);
    for (int32_t i = 0; i < mesh.pointCount; ++i)
        if (representative[i] < 0) clean->mesh.points[newIndex[i]] = mesh.points[i];
    FacetListBuilder list;
    int32_t number = 0;
    for (ConstFacet facet : facets(mesh)) {
        // The counter advances for each facet of a shape under this rule, dropped or not, which
        // keeps it in step with planarity. Under the other rule planarity is empty and is not
        // read.
        const bool degenerate = isShape(source) && rule == Dropped::Degenerate && planarity[number++] < 0;
        if (degenerate && !keep) continue;
        indices.clear();
        for (int32_t index : facet) {
            // An index outside the point array is carried over unchanged instead of being looked
            // up.
            const int32_t mapped = index >= 0 && index < mesh.pointCount ? newIndex[index] : index;
            if (indices.empty() || indices.back() != mapped) indices.push_back(mapped);
        }
        if (isShape(source) && rule == Dropped::Folded) {
            // isFolded may shorten the list it is given, so it works on a copy and the stored
            // facet keeps its indices.
            Scratch<int32_t> probe(indices);
            if (isFolded(probe)) continue;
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

namespace dalvex {

// The keep argument has no effect here, as it is consulted only for facets found degenerate under
// the other rule.
GEN3D* cleanedForWeld(const GEN3D& tree) {
    return cleanedNode(tree, false, Dropped::Folded);
}

}  // namespace dalvex

// A non-zero keep leaves degenerate facets in the result, but their points are still merged. A
// null tree gives null.
GEN3D* CleanUp_forme(GEN3D* tree, uint8_t keep) {
    return tree ? cleanedNode(*tree, keep != 0, Dropped::Degenerate) : nullptr;
}

// Tells whether each point of the second object has a partner of its own in the first; the first
// may hold more. Lists passed in must be sorted as GetSortedPOINT3D sorts them, and stay the
// caller's.
uint8_t Correspond_forme(const GEN3D* first, const GEN3D* second, POINT3D** sortedFirst, POINT3D** sortedSecond) {
    if (first == nullptr || second == nullptr) return 0;
    const int32_t n1 = first->mesh.pointCount, n2 = second->mesh.pointCount;
    POINT3D** a = sortedFirst ? sortedFirst : GetSortedPOINT3D(first->mesh.points, n1);
    POINT3D** b = sortedSecond ? sortedSecond : GetSortedPOINT3D(second->mesh.points, n2);
    bool all = true;
    int32_t at = 0;
    // Both lists are sorted, so the search only moves forward. A, A, B against A, B succeeds by
    // passing over the second A; A, B against A, A fails because the only A is used up.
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
        // Each index is compared with the one before it, the first with the last. Facet 5 5 7 9 5
        // becomes 7 9 5, and a facet made of one repeated index becomes empty.
        for (int32_t k = 0; k < n; ++k)
            if (facet[k] != facet[(k + n - 1) % n]) indices.push_back(facet[k]);
        list.add(static_cast<int32_t>(indices.size()), indices.data());
    }
    const int32_t count = body.facetCount;
    // With oldList the caller takes over the previous array and must free it; without it the array
    // is freed here, which is why the new list is gathered first.
    if (oldList)
        *oldList = body.facets;
    else
        Free(body.facets);
    if (oldLength) *oldLength = body.facetListLength;
    body.facets = nullptr;
    list.finish(body);
    // Restores the earlier facet count, whatever finish stored, so emptied facets are still
    // counted.
    body.facetCount = count;
}
