// Topology cleaning: points equal within a tolerance become one, and every point lying inside an edge is inserted
// into the edge's first facet, so that no T-junction is left. Edges find the points on them through a box tree over
// the edges, not by a scan of all points per edge.
#include <cmath>
#include <cstring>

#include "dalvex/geometry.h"
#include "dalvex/mesh.h"
#include "dalvex/topology.h"
#include "garbymgr/guards.h"
#include "garbymgr/scratch.h"
#include "geometry/spatial_index.h"
#include "geometry/tolerant_sort.h"
#include "mesh/mesh_edits.h"
#include "mesh/point_groups.h"
#include "runtime/message_ids.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"

namespace dalvex {
namespace {

constexpr MessageId kCleaningProgress = messageId(342, 3);
// The point mark that lets an edge receive points when the caller asks for marked edges only.
constexpr uint8_t kReceivingMark = 0x02;

// The sort order of the clean-up: equal when every coordinate differs by less than t, otherwise the first axis
// whose difference reaches t decides.
int ComparePointsWithTolerance(const POINT3D& a, const POINT3D& b, double t) {
    for (int axis = 0; axis < 3; ++axis) {
        const double d = double(component(a, axis)) - component(b, axis);
        if (std::fabs(d) >= t) return d < 0 ? -1 : 1;
    }
    return 0;
}

struct EdgePoint {
    int32_t edge, point, facet;
};

struct Merges {
    Scratch<int32_t> killed, kept;
};

// Groups of equal points, numbered in sorted order, and the merge pair of every point after the first of its
// group (in sorted order). The grid finds every pair within the tolerance, which the sorted order alone misses
// where the tolerant order is not transitive.
void SortPointsWithTolerance(const REP3D& mesh, double t, Scratch<int32_t>& group, Merges& merges) {
    const int32_t n = mesh.pointCount;
    Scratch<int32_t> order(countOf(n)), first;
    for (int32_t i = 0; i < n; ++i) order[i] = i;
    const POINT3D* p = mesh.points;
    sortTolerant(order.data(), n, [&](int32_t a, int32_t b) { return ComparePointsWithTolerance(p[a], p[b], t); });
    tolerantGroups(
        p, order.data(), n, t, [&](int32_t a, int32_t b) { return samePoint(p[a], p[b], t); }, first);
    group.assign(countOf(n), 0);
    int32_t number = 0;
    for (int32_t s = 0; s < n; ++s) {
        const int32_t i = order[s];
        if (first[i] == i) {
            group[i] = ++number;
            continue;
        }
        group[i] = group[first[i]];
        merges.killed.push_back(i);
        merges.kept.push_back(first[i]);
    }
}

// Every (edge, point inside it, the edge's first facet), by edge and then by point.
void FindMergesAndEdgePoints(const GEN3D& mesh, double t, const int32_t* edgeFacets, Scratch<int32_t>& group,
                             Merges& merges, Scratch<EdgePoint>& found, Scratch<int32_t>& firstOfEdge) {
    const REP3D& body = mesh.mesh;
    SortPointsWithTolerance(body, t, group, merges);
    const int32_t edgeCount = body.edgeCount;
    Scratch<BOX> boxes(countOf(edgeCount));
    for (int32_t e = 0; e < edgeCount; ++e) {
        const POINT3D& a = body.points[body.edges[e].first];
        const POINT3D& b = body.points[body.edges[e].second];
        const auto low = [&](float x, float y) { return static_cast<float>(std::fmin(x, y) - t); };
        const auto high = [&](float x, float y) { return static_cast<float>(std::fmax(x, y) + t); };
        boxes[e] = BOX{low(a.x, b.x), high(a.x, b.x), low(a.y, b.y), high(a.y, b.y), low(a.z, b.z), high(a.z, b.z)};
    }
    BoxTree tree;
    tree.build(boxes.data(), edgeCount);
    for (int32_t k = 0; k < body.pointCount; ++k) {
        const POINT3D& q = body.points[k];
        const BOX at{q.x, q.x, q.y, q.y, q.z, q.z};
        tree.overlapping(at, [&](int32_t e) {
            const int32_t u = body.edges[e].first, v = body.edges[e].second;
            const int32_t gk = group[k], gu = group[u], gv = group[v];
            if (gk == gu || gk == gv || (gk > gu && gk > gv) || (gk < gu && gk < gv)) return;
            // An edge without facet has nowhere to take the point. Both facets of the edge take it: one alone
            // would leave the other's side unpaired.
            if (edgeFacets[2 * e] < 0 || !PointIntoEdge(&q, &body.points[u], &body.points[v], t)) return;
            found.push_back({e, k, edgeFacets[2 * e]});
            if (edgeFacets[2 * e + 1] >= 0 && edgeFacets[2 * e + 1] != edgeFacets[2 * e])
                found.push_back({e, k, edgeFacets[2 * e + 1]});
        });
    }
    sortTolerant(found.data(), static_cast<int32_t>(found.size()), [](const EdgePoint& a, const EdgePoint& b) {
        if (a.edge != b.edge) return a.edge < b.edge ? -1 : 1;
        return a.point < b.point ? -1 : a.point > b.point ? 1 : 0;
    });
    firstOfEdge.assign(countOf(edgeCount) + 1, static_cast<int32_t>(found.size()));
    for (int32_t i = static_cast<int32_t>(found.size()) - 1; i >= 0; --i) firstOfEdge[found[i].edge] = i;
    for (int32_t e = edgeCount - 1; e >= 0; --e)
        if (firstOfEdge[e] > firstOfEdge[e + 1]) firstOfEdge[e] = firstOfEdge[e + 1];
    // One step of the display per edge, as the search is counted by edges.
    ProgressDisplay progress(edgeCount, kCleaningProgress, 1);
    for (int32_t e = 0; e < edgeCount; ++e) progress.step(e);
}

// A facet's replacement, made on its first change; the running length of the whole facet list follows it.
struct FacetOverrides {
    Scratch<Scratch<int32_t>> grown;
    Scratch<uint8_t> replaced;
    int32_t length = 0;
};

void InitFacetOverrides(const REP3D& mesh, FacetOverrides& overrides) {
    overrides.grown.resize(countOf(mesh.facetCount));
    overrides.replaced.assign(countOf(mesh.facetCount), 0);
    overrides.length = mesh.facetListLength;
}

bool SameIndex(int32_t a, int32_t b) {
    return a == b;
}

int32_t positionOf(const Scratch<int32_t>& facet, int32_t point) {
    for (int32_t i = 1; i <= facet[0]; ++i)
        if (SameIndex(facet[i], point)) return i;
    return 0;
}

void InsertPointIntoFacet(const POINT3D* points, int32_t f, const int32_t* stored, FacetOverrides& overrides,
                          const EDGE& edge, int32_t k, double t) {
    Scratch<int32_t>& facet = overrides.grown[f];
    if (!overrides.replaced[f]) facet.assign(stored, stored + 1 + stored[0]);
    const int32_t n = facet[0];
    if (positionOf(facet, edge.first) == 0 || positionOf(facet, edge.second) == 0) return;
    // s: the end of the edge that the other end follows in facet order.
    int32_t s = 0;
    for (int32_t i = 1; i <= n && s == 0; ++i) {
        const int32_t next = facet[i % n + 1];
        if ((facet[i] == edge.first && next == edge.second) || (facet[i] == edge.second && next == edge.first)) s = i;
    }
    // A facet that has the point already takes it only into the side itself: it is a sliver along the edge, which
    // the point folds onto itself (and the rebuild then drops).
    if (positionOf(facet, k) != 0 && s == 0) return;
    if (s == 0) s = positionOf(facet, edge.first);
    const POINT3D& start = points[facet[s]];
    const double toK = distance(points[k], start);
    int32_t candidate = 0;
    double nearest = 0;
    for (int32_t step = 0; step < n; ++step) {
        const int32_t h = (s - 1 + step) % n + 1;
        if (facet[h] == facet[s]) continue;
        const double toH = distance(points[facet[h]], start);
        if (!(toK < toH) || !PointIntoEdge(&points[k], &start, &points[facet[h]], t)) continue;
        if (candidate == 0 || toH < nearest) {
            candidate = h;
            nearest = toH;
        }
    }
    if (candidate == 0) return;
    if (nearest < kPointTolerance) {
        facet[candidate] = k;
        overrides.replaced[f] = 1;
        return;
    }
    int32_t before = -1;
    PrecPtInFac(s, facet.data(), &before);
    const int32_t at = before == facet[candidate] ? candidate + 1 : candidate;
    facet.insert(facet.begin() + at, k);
    ++facet[0];
    overrides.replaced[f] = 1;
    ++overrides.length;
}

// The ring of a facet without the spikes that an insertion into a sliver, or a merge, leaves (a point, then
// another, then the first again): their two sides pair with each other and bound nothing. Repeated neighbours
// are read as one. False when the facet had none; an empty ring when fewer than three points are left.
bool withoutSpikes(const int32_t* facet, int32_t n, Scratch<int32_t>& ring) {
    ring.clear();
    for (int32_t k = 0; k < n; ++k)
        if (ring.empty() || ring.back() != facet[k]) ring.push_back(facet[k]);
    while (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
    bool changed = false;
    for (size_t i = 0; ring.size() >= 3 && i < ring.size();) {
        const size_t m = ring.size(), before = (i + m - 1) % m, after = (i + 1) % m;
        if (ring[before] != ring[after]) {
            ++i;
            continue;
        }
        // ring[i] is the tip: it goes with the repeat that follows it.
        const size_t first = i < after ? i : after, second = i < after ? after : i;
        ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(second));
        ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(first));
        i = first > 0 ? first - 1 : 0;
        changed = true;
    }
    if (ring.size() < 3) {
        ring.clear();
        return true;
    }
    return changed;
}

// Once points are merged and inserted, facets folded onto themselves go and spikes are cut off the others, so
// that a closed mesh stays closed; facets left as they were keep their repeated neighbours.
void DropFolds(GEN3D& mesh) {
    REP3D& body = mesh.mesh;
    Scratch<int32_t> ring;
    bool any = false;
    for (ConstFacet facet : facets(std::as_const(body))) any = any || withoutSpikes(facet.begin(), facet.size(), ring);
    if (!any) return;
    FacetListBuilder list;
    list.reserve(body.facetListLength);
    for (ConstFacet facet : facets(std::as_const(body))) {
        if (!withoutSpikes(facet.begin(), facet.size(), ring))
            list.add(facet.size(), facet.begin());
        else if (!ring.empty())
            list.add(static_cast<int32_t>(ring.size()), ring.data());
    }
    replaceFacetsAndEdges(mesh, list);
}

void RebuildFacetList(GEN3D& mesh, FacetOverrides& overrides) {
    REP3D& body = mesh.mesh;
    bool any = false;
    for (uint8_t r : overrides.replaced) any = any || r != 0;
    if (!any) return;
    FacetListBuilder list;
    list.reserve(overrides.length);
    int32_t f = 0;
    for (ConstFacet facet : facets(std::as_const(body))) {
        if (overrides.replaced[f])
            list.add(overrides.grown[f][0], overrides.grown[f].data() + 1);
        else
            list.add(facet.size(), facet.begin());
        ++f;
    }
    replaceFacetsAndEdges(mesh, list);
}

// Merges the points and inserts the points lying inside edges, in place.
void CleanShape(GEN3D* mesh, int32_t flag, double tolerance) {
    REP3D& body = mesh->mesh;
    int32_t** vertexEdges = Cree_pts_aretes(mesh);
    int32_t* edgeFacets = Cree_aretes_facettes(mesh, vertexEdges);
    FreeDblArray(reinterpret_cast<void**>(vertexEdges), body.pointCount);
    int32_t** facetTable = Cree_tab_Facettes(mesh);
    Scratch<int32_t> group, firstOfEdge;
    Merges merges;
    Scratch<EdgePoint> found;
    FindMergesAndEdgePoints(*mesh, tolerance, edgeFacets, group, merges, found, firstOfEdge);
    FacetOverrides overrides;
    InitFacetOverrides(body, overrides);
    const auto receives = [&](int32_t point) { return (markOf(*mesh, point) & kReceivingMark) != 0; };
    for (int32_t e = 0; e < body.edgeCount; ++e) {
        const EDGE edge = body.edges[e];
        if (flag != 0 && !receives(edge.first) && !receives(edge.second)) continue;
        for (int32_t i = firstOfEdge[e]; i < firstOfEdge[e + 1]; ++i) {
            if (flag != 0 && !receives(edge.first)) continue;
            const int32_t f = found[i].facet;
            InsertPointIntoFacet(body.points, f, facetTable[f], overrides, edge, found[i].point, tolerance);
        }
    }
    RebuildFacetList(*mesh, overrides);
    Free(facetTable);
    Free(edgeFacets);
    if (!merges.killed.empty())
        KillPtsREP3D(mesh, merges.killed.data(), merges.kept.data(), static_cast<int32_t>(merges.killed.size()));
    DropFolds(*mesh);
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

extern "C" {

DALVEX_API int32_t CleanTopologyMesh(GEN3D* mesh, int32_t flag, double tolerance) {
    if (mesh == nullptr || !isShape(*mesh) || mesh->mesh.pointCount <= 0) return 0;
    editOnCopy(*mesh, [&](GEN3D& work) { CleanShape(&work, flag, tolerance); });
    return 0;
}

DALVEX_API int32_t cleanTopology(GEN3D* object, int32_t flag, double tolerance) {
    if (object == nullptr || isCurve(*object)) return 0;
    if (isGroup(*object)) {
        for (GEN3D* child : children(*object)) cleanTopology(child, flag, tolerance);
        return 0;
    }
    if (isShape(*object)) CleanTopologyMesh(object, flag, tolerance);
    return 0;
}
}
