// Clean-up that changes the facet structure without moving a point: neighbouring coplanar facets merged into one
// (holed where the union encloses something), points that only split a straight side removed, repeated indices
// removed.
#include <algorithm>
#include <cstring>
#include <utility>

#include "dalvex/geometry.h"
#include "dalvex/host.h"
#include "dalvex/mesh.h"
#include "dalvex/nurbs.h"
#include "dalvex/sections.h"
#include "dalvex/topology.h"
#include "garbymgr/guards.h"
#include "garbymgr/scratch.h"
#include "geometry/vector.h"
#include "mesh/holed_facets.h"
#include "mesh/merging.h"
#include "mesh/mesh_edits.h"
#include "runtime/message_ids.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"
#include "scene/mesh_check.h"

namespace dalvex {
namespace {

constexpr MessageId kMergeProgress = messageId(460, 1);

// The first position of each point of a loop, found by a binary search over the loop sorted once.
struct Positions {
    Scratch<std::pair<int32_t, int32_t>> sorted;  // (point, position)

    explicit Positions(const Loop& loop) {
        sorted.reserve(loop.size());
        for (size_t k = 0; k < loop.size(); ++k) sorted.push_back({loop[k], static_cast<int32_t>(k)});
        std::sort(sorted.begin(), sorted.end());
    }
    int32_t of(int32_t point) const {
        const auto found = std::lower_bound(sorted.begin(), sorted.end(), std::pair<int32_t, int32_t>{point, -1});
        return found != sorted.end() && found->first == point ? found->second : -1;
    }
};

// The loops left when two outer loops, a and b, are joined along the runs of sides that a walks forwards and b
// backwards. Empty when they share no such run.
void joinAlongSharedRuns(const Loop& a, const Loop& b, Loops& loops) {
    const int32_t na = static_cast<int32_t>(a.size()), nb = static_cast<int32_t>(b.size());
    const Positions inB(b);
    Scratch<uint8_t> shared(countOf(na), 0);  // side k -> k + 1 of a is walked back by b
    int32_t sharedCount = 0;
    for (int32_t k = 0; k < na; ++k) {
        const int32_t p = inB.of(a[k]), q = inB.of(a[(k + 1) % na]);
        if (p >= 0 && q >= 0 && (q + 1) % nb == p) {
            shared[k] = 1;
            ++sharedCount;
        }
    }
    if (sharedCount == 0 || sharedCount == na) return;
    // Runs: maximal stretches of shared sides, from a point where the side before is not shared.
    struct Run {
        int32_t first, last;  // positions in a of the first and last point
    };
    Scratch<Run> runs;
    int32_t begin = 0;
    while (shared[(begin + na - 1) % na] || !shared[begin]) begin = (begin + 1) % na;
    for (int32_t step = 0, k = begin; step < na;) {
        if (!shared[k]) {
            k = (k + 1) % na;
            ++step;
            continue;
        }
        Run run{k, k};
        while (step < na && shared[k]) {
            k = (k + 1) % na;
            ++step;
            run.last = k;
        }
        runs.push_back(run);
    }
    for (size_t r = 0; r < runs.size(); ++r) {
        const Run& R = runs[r];
        const Run& S = runs[(r + 1) % runs.size()];
        Loop loop;
        for (int32_t k = inB.of(a[S.first]);; k = (k + 1) % nb) {
            loop.push_back(b[k]);
            if (b[k] == a[R.last]) break;
        }
        for (int32_t k = (R.last + 1) % na; k != S.first; k = (k + 1) % na) loop.push_back(a[k]);
        if (loop.size() >= 3) loops.push_back(std::move(loop));
    }
}

bool samePolygon(const POINT3D* points, const Loop& a, const Loop& b) {
    const int32_t n = static_cast<int32_t>(a.size());
    if (static_cast<int32_t>(b.size()) != n || n == 0) return false;
    for (int32_t shift = 0; shift < n; ++shift)
        for (const int direction : {1, -1}) {
            bool same = true;
            for (int32_t k = 0; k < n && same; ++k)
                same = samePoint(points[a[k]], points[b[((shift + direction * k) % n + n) % n]]);
            if (same) return true;
        }
    return false;
}

bool reversedLoop(const Loop& a, const Loop& b) {
    const int32_t n = static_cast<int32_t>(a.size());
    if (static_cast<int32_t>(b.size()) != n || n == 0) return false;
    int32_t start = -1;
    for (int32_t k = 0; k < n && start < 0; ++k)
        if (b[k] == a[0]) start = k;
    if (start < 0) return false;
    for (int32_t k = 0; k < n; ++k)
        if (a[k] != b[((start - k) % n + n) % n]) return false;
    return true;
}

bool sharesIndex(const Loop& a, const Loop& b) {
    // The smaller loop sorted, the larger one looked up in it: a merged facet grows, its neighbour stays small.
    const Loop& small = a.size() <= b.size() ? a : b;
    const Loop& large = a.size() <= b.size() ? b : a;
    Scratch<int32_t> sorted(small.begin(), small.end());
    std::sort(sorted.begin(), sorted.end());
    for (int32_t p : large)
        if (std::binary_search(sorted.begin(), sorted.end(), p)) return true;
    return false;
}

}  // namespace

bool MergeFacets(const POINT3D* points, const int32_t* facetA, const int32_t* facetB, Loop& merged) {
    Loops la, lb;
    SplitHoledFacet(points, facetA, la);
    SplitHoledFacet(points, facetB, lb);
    size_t ia = la.size(), ib = lb.size();
    for (size_t i = 0; i < la.size() && ia == la.size(); ++i)
        for (size_t j = 0; j < lb.size(); ++j)
            if (sharesIndex(la[i], lb[j])) {
                ia = i;
                ib = j;
                break;
            }
    if (ia == la.size()) return false;
    Loop outer;
    Loops newHoles;
    if (ia == 0 && ib == 0) {
        Loops loops;
        joinAlongSharedRuns(la[0], lb[0], loops);
        if (loops.empty()) {
            if (!samePolygon(points, la[0], lb[0])) return false;
            outer = la[0];
        } else {
            putOuterLoopFirst(points, loops);
            outer = std::move(loops[0]);
            for (size_t k = 1; k < loops.size(); ++k) newHoles.push_back(std::move(loops[k]));
        }
    } else if ((ia > 0 && ib == 0) || (ia == 0 && ib > 0)) {
        // One facet sits in a hole of the other: the outer loop is the holed facet's.
        const bool aHoled = ia > 0;
        const Loop& hole = aHoled ? la[ia] : lb[ib];
        const Loop& inner = aHoled ? lb[0] : la[0];
        outer = aHoled ? la[0] : lb[0];
        if (!reversedLoop(hole, inner)) {
            Loops loops;
            joinAlongSharedRuns(hole, inner, loops);
            if (loops.empty()) return false;
            for (Loop& loop : loops) newHoles.push_back(std::move(loop));
        }
    } else {
        return false;
    }
    Loops holes;
    for (size_t k = 1; k < la.size(); ++k)
        if (k != ia) holes.push_back(la[k]);
    for (size_t k = 1; k < lb.size(); ++k)
        if (k != ib) holes.push_back(lb[k]);
    for (Loop& loop : newHoles) holes.push_back(std::move(loop));
    BridgeHoles(points, outer, holes, merged);
    return true;
}

bool coplanarPair(const GEN3D& shape, const int32_t* a, const int32_t* b) {
    if (IsNotFacetteGauche(shape.mesh.points, a) != 1 || IsNotFacetteGauche(shape.mesh.points, b) != 1) return false;
    POINT3D na, nb;
    Normal_facet_REP3D(&na, &shape, a);
    Normal_facet_REP3D(&nb, &shape, b);
    return samePoint(na, nb);
}

namespace {

bool isBridgeSide(const Loop& facet, const EDGE& edge) {
    const int32_t n = static_cast<int32_t>(facet.size());
    int32_t uses = 0;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t from = facet[k], to = facet[(k + 1) % n];
        if ((from == edge.first && to == edge.second) || (from == edge.second && to == edge.first)) ++uses;
    }
    return uses >= 2;
}

Scratch<int32_t> entryOf(const Loop& loop) {
    Scratch<int32_t> entry;
    entry.reserve(loop.size() + 1);
    entry.push_back(static_cast<int32_t>(loop.size()));
    entry.insert(entry.end(), loop.begin(), loop.end());
    return entry;
}

// The merged facets of the groups whose loop repeats no point, as rings of nodes with one index from (group,
// point) to node. A facet joined to such a loop along one run of sides is spliced in at the cost of its own
// length, which is what `MergeFacets` makes of the two (see `spliceFacet`); every other join goes through
// `MergeFacets` on the loop written out.
struct GroupRings {
    struct Node {
        int32_t point, next, prev;
    };
    struct Slot {
        int64_t key;  // group << 32 | point; kFree or kGone
        int32_t node;
    };
    static constexpr int64_t kFree = -1, kGone = -2;
    Scratch<Node> nodes;
    Scratch<Slot> table;
    size_t used = 0;
    bool full = false;  // too many entries for the table: no more rings are made

    explicit GroupRings(int32_t length) {
        size_t capacity = 64;
        while (capacity < 4 * static_cast<size_t>(length > 0 ? length : 0)) capacity *= 2;
        table.assign(capacity, Slot{kFree, -1});
    }
    static int64_t keyOf(int32_t group, int32_t point) { return int64_t(group) << 32 | uint32_t(point); }
    size_t home(int64_t key) const {
        return static_cast<size_t>((uint64_t(key) * 0x9E3779B97F4A7C15ULL) >> 17) & (table.size() - 1);
    }
    int32_t find(int32_t group, int32_t point) const {
        const int64_t key = keyOf(group, point);
        for (size_t h = home(key);; h = (h + 1) & (table.size() - 1)) {
            if (table[h].key == key) return table[h].node;
            if (table[h].key == kFree) return -1;
        }
    }
    void put(int32_t group, int32_t point, int32_t node) {
        const int64_t key = keyOf(group, point);
        size_t h = home(key);
        while (table[h].key != kFree && table[h].key != kGone) h = (h + 1) & (table.size() - 1);
        if (table[h].key == kFree) ++used;
        table[h] = {key, node};
        if (2 * used > table.size()) full = true;
    }
    void erase(int32_t group, int32_t point) {
        const int64_t key = keyOf(group, point);
        for (size_t h = home(key); table[h].key != kFree; h = (h + 1) & (table.size() - 1))
            if (table[h].key == key) {
                table[h].key = kGone;
                return;
            }
    }
    int32_t newNode(int32_t point) {
        nodes.push_back({point, -1, -1});
        return static_cast<int32_t>(nodes.size()) - 1;
    }
    // The ring of a loop, its first node returned; -1 (nothing kept) when the loop repeats a point or is short.
    int32_t make(int32_t group, const Loop& loop) {
        if (full || loop.size() < 3) return -1;
        Scratch<int32_t> sorted(loop.begin(), loop.end());
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return -1;
        int32_t first = -1, last = -1;
        for (const int32_t p : loop) {
            const int32_t node = newNode(p);
            put(group, p, node);
            if (first < 0) first = node;
            if (last >= 0) {
                nodes[last].next = node;
                nodes[node].prev = last;
            }
            last = node;
        }
        nodes[last].next = first;
        nodes[first].prev = last;
        return first;
    }
    void write(int32_t start, Loop& loop) const {
        loop.clear();
        int32_t node = start;
        do {
            loop.push_back(nodes[node].point);
            node = nodes[node].next;
        } while (node != start);
    }
    void forget(int32_t group, int32_t start) {
        int32_t node = start;
        do {
            erase(group, nodes[node].point);
            node = nodes[node].next;
        } while (node != start);
    }
};

// `MergeFacets` of a group's ring (size points, no point twice) and a facet that repeats no point, done on the
// ring: 1 when merged (start is the merged loop's first node), 0 when `MergeFacets` refuses them, -1 when the
// join is not the plain case (not exactly one run of shared sides, a loop that would touch itself, or loops of
// the same length, which `MergeFacets` compares point by point) and must go through `MergeFacets`.
//
// In the plain case `MergeFacets` splits neither loop, and joins them along the one run R of sides that the ring
// walks forwards and the facet backwards: the loop is the facet forwards from R's first point to its last, then
// the ring from after R's last point to before its first.
int32_t spliceFacet(GroupRings& rings, int32_t group, int32_t& start, int32_t& size, const int32_t* facet) {
    const int32_t nb = facet[0];
    const int32_t* b = facet + 1;
    if (nb < 3 || nb > 64 || nb == size || rings.full) return -1;
    for (int32_t j = 0; j < nb; ++j)
        for (int32_t k = j + 1; k < nb; ++k)
            if (b[j] == b[k]) return -1;
    bool anyShared = false;
    int32_t sharedFrom[64];  // ring nodes starting a shared side
    int32_t shared = 0;
    for (int32_t j = 0; j < nb; ++j) {
        const int32_t v = rings.find(group, b[(j + 1) % nb]);
        if (v < 0) continue;
        anyShared = true;
        if (rings.nodes[rings.nodes[v].next].point == b[j]) sharedFrom[shared++] = v;
    }
    if (!anyShared) return 0;   // no index in common
    if (shared == 0) return 0;  // no run, and not the same polygon (the lengths differ)
    const auto isShared = [&](int32_t node) {
        for (int32_t s = 0; s < shared; ++s)
            if (sharedFrom[s] == node) return true;
        return false;
    };
    int32_t runs = 0, first = -1;
    for (int32_t s = 0; s < shared; ++s)
        if (!isShared(rings.nodes[sharedFrom[s]].prev)) {
            ++runs;
            first = sharedFrom[s];
        }
    if (runs != 1) return -1;
    int32_t last = first, runNodes = 1;
    while (isShared(last)) {
        last = rings.nodes[last].next;
        ++runNodes;
    }
    // The facet forwards from the run's first point to its last: the points in between are new to the ring.
    int32_t at = 0;
    while (b[at] != rings.nodes[first].point) ++at;
    int32_t inserted[64];
    int32_t count = 0;
    for (int32_t k = (at + 1) % nb; b[k] != rings.nodes[last].point; k = (k + 1) % nb) {
        if (rings.find(group, b[k]) >= 0) return -1;
        inserted[count++] = b[k];
    }
    const int32_t newSize = size - runNodes + 2 + count;
    if (newSize < 3) return -1;
    for (int32_t node = rings.nodes[first].next; node != last;) {
        const int32_t next = rings.nodes[node].next;
        rings.erase(group, rings.nodes[node].point);
        node = next;
    }
    int32_t previous = first;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t node = rings.newNode(inserted[k]);
        rings.put(group, inserted[k], node);
        rings.nodes[previous].next = node;
        rings.nodes[node].prev = previous;
        previous = node;
    }
    rings.nodes[previous].next = last;
    rings.nodes[last].prev = previous;
    start = first;
    size = newSize;
    return 1;
}

void mergeCoplanarFacets(GEN3D& shape) {
    REP3D& body = shape.mesh;
    int32_t** facetEdges = nullptr;
    int32_t** edgeFacets = nullptr;
    Voisinage_aretes_facettes(&shape, &facetEdges, &edgeFacets);
    Scratch<int32_t*> entries;
    for (Facet facet : facets(body)) entries.push_back(facet.entry);
    const int32_t facetCount = static_cast<int32_t>(entries.size());
    // A group: the facets merged into one new facet, kept as a ring while it repeats no point (ring, size) and
    // written out otherwise (facet). groupOf gives each facet's group, -1 when none.
    struct Group {
        Scratch<int32_t> members;
        Loop facet;
        int32_t ring = -1, size = 0;
        bool alive = true;
    };
    Scratch<Group> groups;
    Scratch<int32_t> groupOf(countOf(facetCount), -1);
    GroupRings rings(body.facetListLength);
    Loop merged;
    const auto keep = [&](int32_t g, Loop& loop) {
        Group& group = groups[g];
        group.ring = rings.make(g, loop);
        group.size = static_cast<int32_t>(loop.size());
        if (group.ring < 0) group.facet = loop;
    };
    const auto writeOut = [&](int32_t g) -> const Loop& {
        Group& group = groups[g];
        if (group.ring >= 0) {
            rings.write(group.ring, group.facet);
            rings.forget(g, group.ring);
            group.ring = -1;
        }
        return group.facet;
    };
    const auto isBridgeOf = [&](int32_t g, const EDGE& edge) {
        return g >= 0 && groups[g].ring < 0 && isBridgeSide(groups[g].facet, edge);  // a ring has no bridge
    };
    {
        ProgressDisplay progress(body.edgeCount, kMergeProgress, 1);
        for (int32_t e = 0; e < body.edgeCount; ++e) {
            progress.step(e);
            const int32_t* around = edgeFacets[e];
            if (around == nullptr || around[0] != 2 || around[1] == around[2]) continue;
            const int32_t f1 = around[1], f2 = around[2];
            if (f1 < 0 || f2 < 0 || f1 >= facetCount || f2 >= facetCount) continue;
            if (entries[f1][0] <= 2 || entries[f2][0] <= 2) continue;
            const int32_t g1 = groupOf[f1], g2 = groupOf[f2];
            if (g1 >= 0 && g1 == g2) continue;
            const EDGE edge = body.edges[e];
            if (isBridgeOf(g1, edge) || isBridgeOf(g2, edge)) continue;
            if (!coplanarPair(shape, entries[f1], entries[f2])) continue;
            if (g1 < 0 && g2 < 0) {
                if (!MergeFacets(body.points, entries[f1], entries[f2], merged)) continue;
                const int32_t g = static_cast<int32_t>(groups.size());
                groups.emplace_back();
                groups[g].members.push_back(f1);
                groups[g].members.push_back(f2);
                groupOf[f1] = groupOf[f2] = g;
                keep(g, merged);
            } else if (g1 < 0 || g2 < 0) {
                const int32_t g = g1 >= 0 ? g1 : g2, loose = g1 >= 0 ? f2 : f1;
                int32_t spliced = -1;
                if (groups[g].ring >= 0)
                    spliced = spliceFacet(rings, g, groups[g].ring, groups[g].size, entries[loose]);
                if (spliced == 0) continue;
                if (spliced < 0) {
                    const Scratch<int32_t> entry = entryOf(writeOut(g));
                    if (!MergeFacets(body.points, entry.data(), entries[loose], merged)) continue;
                    keep(g, merged);
                }
                groups[g].members.push_back(loose);
                groupOf[loose] = g;
            } else {
                const int32_t first = g1 < g2 ? g1 : g2, second = g1 < g2 ? g2 : g1;
                const Scratch<int32_t> a = entryOf(writeOut(first)), b = entryOf(writeOut(second));
                if (!MergeFacets(body.points, a.data(), b.data(), merged)) continue;
                keep(first, merged);
                for (int32_t f : groups[second].members) {
                    groups[first].members.push_back(f);
                    groupOf[f] = first;
                }
                groups[second].members.clear();
                groups[second].alive = false;
            }
        }
    }
    if (facetEdges != nullptr && facetCount > 0) Free(facetEdges[0]);
    Free(facetEdges);
    if (edgeFacets != nullptr && body.edgeCount > 0) Free(edgeFacets[0]);
    Free(edgeFacets);
    if (groups.empty()) return;
    // Untouched facets first, in order, then the merged facets in the order they were made.
    FacetListBuilder list;
    list.reserve(body.facetListLength);
    for (int32_t f = 0; f < facetCount; ++f)
        if (groupOf[f] < 0) list.add(entries[f][0], entries[f] + 1);
    for (int32_t g = 0; g < static_cast<int32_t>(groups.size()); ++g)
        if (groups[g].alive) {
            const Loop& facet = writeOut(g);
            list.add(static_cast<int32_t>(facet.size()), facet.data());
        }
    replaceFacetsAndEdges(shape, list);
}

void removeStraightSidePoints(GEN3D& shape) {
    REP3D& body = shape.mesh;
    const int32_t n = body.pointCount;
    if (n <= 0) return;
    int32_t** vertexEdges = Cree_pts_aretes(&shape);
    Scratch<uint8_t> keep(countOf(n), 1);
    bool any = false;
    for (int32_t p = 0; p < n; ++p) {
        const int32_t* list = vertexEdges[p];
        const int32_t count = list != nullptr ? list[0] : 0;
        if (count == 0 ||
            (count == 2 && ColinearEdges(body.points, &body.edges[list[1]], &body.edges[list[2]], 0.001))) {
            keep[p] = 0;
            any = true;
        }
    }
    FreeDblArray(reinterpret_cast<void**>(vertexEdges), n);
    if (!any) return;
    // An index from which the walk crosses a bridge stays, and so does its point.
    for (ConstFacet facet : facets(std::as_const(body)))
        for (int32_t k = 1; k <= facet.size(); ++k) {
            const int32_t p = facet[k - 1];
            int32_t next = -1;
            if (!keep[p] && SuccPtInFac(k, facet.entry, &next)) keep[p] = 1;
        }
    // A facet none of whose points would stay (one without edges of its own) keeps them: a facet of no side is
    // one no reader of the mesh accepts.
    for (ConstFacet facet : facets(std::as_const(body))) {
        bool anyKept = false;
        for (int32_t p : facet) anyKept = anyKept || keep[p] != 0;
        if (!anyKept)
            for (int32_t p : facet) keep[p] = 1;
    }
    FacetListBuilder list;
    list.reserve(body.facetListLength);
    for (ConstFacet facet : facets(std::as_const(body))) {
        int32_t alive = 0;
        for (int32_t p : facet) alive += keep[p];
        int32_t* slots = list.open(alive);
        for (int32_t p : facet)
            if (keep[p]) *slots++ = p;
    }
    replaceFacets(body, list);
    const int32_t before = body.pointCount;
    compactPoints(shape, keep.data());
    // A patch no longer matches points it lost: it would be sampled back over the wrong ones.
    if (body.pointCount != before) dropDrivingRecord(shape);
    Cree_aretes_forme(&shape);
}

void dropRepeatedIndices(GEN3D& shape) {
    REP3D& body = shape.mesh;
    FacetListBuilder list;
    list.reserve(body.facetListLength);
    for (ConstFacet facet : facets(std::as_const(body))) {
        const int32_t n = facet.size();
        int32_t alive = 0;
        for (int32_t k = 0; k < n; ++k) alive += facet[k] != facet[(k + 1) % n] ? 1 : 0;
        // A facet made of one run of a single index keeps that index, as any run keeps its last one: compared
        // cyclically the run would lose them all, and a facet of no side is one no reader of the mesh accepts.
        if (alive == 0 && n > 0) {
            *list.open(1) = facet[n - 1];
            continue;
        }
        int32_t* slots = list.open(alive);
        for (int32_t k = 0; k < n; ++k)
            if (facet[k] != facet[(k + 1) % n]) *slots++ = facet[k];
    }
    if (list.length() == body.facetListLength) {
        Free(list.data());  // nothing dropped: the stored list stays as it was
        return;
    }
    replaceFacets(body, list);
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

extern "C" {

DALVEX_API void KillCoplanarEdges(GEN3D* tree) {
    if (!soundOrRaise(tree)) return;
    eachShape(tree, [](GEN3D& shape) {
        if (shape.mesh.facetCount > 1) editOnCopy(shape, mergeCoplanarFacets);
    });
}

DALVEX_API void KillColinearEdges(GEN3D* tree) {
    if (!soundOrRaise(tree)) return;
    eachShape(tree, [](GEN3D& shape) { editOnCopy(shape, removeStraightSidePoints); });
}

DALVEX_API void KillRedundantPtInFacets(GEN3D* tree) {
    if (!soundOrRaise(tree)) return;
    eachShape(tree, [](GEN3D& shape) {
        if (shape.mesh.facetCount > 0) editOnCopy(shape, dropRepeatedIndices);
    });
}
}
