// Splitting facets with holes into loops and bridging loops back into one facet (see holed_facets.h).
#include "mesh/holed_facets.h"

#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/mesh.h"
#include "dalvex/topology.h"
#include "geometry/vector.h"
#include "mesh/mesh_edits.h"
#include "scene/mesh.h"
#include "scene/mesh_check.h"

namespace dalvex {
namespace {

// Packs a directed side into one key, so 3 -> 7 and 7 -> 3 differ. Each index passes through
// uint32_t first, because sign extension of a negative `to` would overwrite the half that holds
// `from`.
uint64_t sideKey(int32_t from, int32_t to) {
    return (uint64_t(uint32_t(from)) << 32) | uint32_t(to);
}

// A side i -> i + 1 of the loop that the loop walks back later (j -> j + 1 runs to -> from): the first such pair
// in loop order, or false when the loop has no bridge. The sides seen so far are kept in one open-addressed table
// (their first position), which allocates once rather than per side.
bool findBridge(const Loop& loop, int32_t& i, int32_t& j) {
    const int32_t n = static_cast<int32_t>(loop.size());
    if (n < 3) return false;
    constexpr uint64_t kEmpty = ~uint64_t(0);  // the key of the side (-1, -1), which is never stored (from == to)
    // A power of two, so that `capacity - 1` works as a mask, and at least 2n: a loop of 10 sides
    // gets 32 slots. At most n slots fill up, so a probe is sure to meet an empty one and end.
    size_t capacity = 16;
    while (capacity < 2 * static_cast<size_t>(n)) capacity *= 2;
    struct Slot {
        uint64_t key;
        int32_t at;
    };
    Scratch<Slot> table(capacity, Slot{kEmpty, 0});
    const auto slotOf = [&](uint64_t key) {
        size_t h = static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> 20) & (capacity - 1);
        while (table[h].key != kEmpty && table[h].key != key) h = (h + 1) & (capacity - 1);
        return h;
    };
    for (int32_t k = 0; k < n; ++k) {
        const int32_t from = loop[k], to = loop[(k + 1) % n];
        // A side between equal indices is its own reverse, so a second one would pass for a
        // bridge.
        if (from == to) continue;
        // The table holds only sides from earlier positions, so i < j in a result. In 0 4 6 5 4 0
        // 1 2 3, side 0 -> 4 is stored at 0 and 4 -> 0 finds it at k = 4, giving i = 0 and j = 4.
        const Slot& back = table[slotOf(sideKey(to, from))];
        if (back.key != kEmpty) {
            i = back.at;
            j = k;
            return true;
        }
        Slot& mine = table[slotOf(sideKey(from, to))];
        if (mine.key == kEmpty) mine = {sideKey(from, to), k};
    }
    return false;
}

BOX loopBox(const POINT3D* points, const Loop& loop) {
    BOX box;
    InitBOX(&box);
    for (int32_t p : loop) UpdateBOXbyPOINT3D(&points[p], &box);
    return box;
}

// The loop on each side of the bridge i -> i + 1 walked back at j -> j + 1; each keeps one copy of its bridge end.
void cutAtBridge(const Loop& loop, int32_t i, int32_t j, Loop& inner, Loop& rest) {
    const int32_t n = static_cast<int32_t>(loop.size());
    // For 0 4 6 5 4 0 1 2 3 with i = 0 and j = 4, inner becomes 4 6 5 and rest 0 1 2 3. Together
    // the parts hold n - 2 entries, so the repeated cutting in splitLoops must end.
    for (int32_t k = i + 1; k != j; k = (k + 1) % n) inner.push_back(loop[k]);
    for (int32_t k = (j + 1) % n; k != i; k = (k + 1) % n) rest.push_back(loop[k]);
}

// Cuts loops from a stack until none has a bridge, consuming `start`. The inner part is pushed
// last and handled first, so its loops come out ahead of those of the rest, and the outer loop
// need not be the first.
int32_t splitLoops(Loop& start, Loops& loops) {
    int32_t bridges = 0;
    Loops pending;
    pending.push_back(std::move(start));
    while (!pending.empty()) {
        Loop loop = std::move(pending.back());
        pending.pop_back();
        int32_t i = 0, j = 0;
        if (!findBridge(loop, i, j)) {
            loops.push_back(std::move(loop));
            continue;
        }
        Loop inner, rest;
        cutAtBridge(loop, i, j, inner, rest);
        // A side walked there and straight back (a spike) encloses nothing.
        const bool innerEncloses = inner.size() >= 3, restEncloses = rest.size() >= 3;
        if (innerEncloses && restEncloses) ++bridges;
        if (restEncloses) pending.push_back(std::move(rest));
        if (innerEncloses) pending.push_back(std::move(inner));
        // Keeps the result from being empty when nothing encloses an area: 0 1 2 1 cuts into an
        // empty inner part and the rest 1 0, so the uncut loop is returned instead.
        if (!innerEncloses && !restEncloses && loops.empty() && pending.empty()) loops.push_back(std::move(loop));
    }
    return bridges;
}

}  // namespace

int32_t SplitHoledFacet(const POINT3D* points, const int32_t* facet, Loops& loops) {
    loops.clear();
    const int32_t n = facet[0] > 0 ? facet[0] : 0;
    Loop all(facet + 1, facet + 1 + n);
    // Loops are cut in a fixed order; splitLoops pushes the part led into before the rest, so restore list order.
    const int32_t bridges = n < 3 ? 0 : splitLoops(all, loops);
    // A facet of fewer than three indices comes back unchanged as one loop, possibly empty, so
    // callers find at least one loop.
    if (n < 3) loops.push_back(std::move(all));
    putOuterLoopFirst(points, loops);
    return bridges;
}

void putOuterLoopFirst(const POINT3D* points, Loops& loops) {
    // Without points there are no boxes to compare, and the loops stay in the order they were cut.
    if (loops.size() > 1 && points != nullptr) {
        // The outer loop: the last loop, in order, whose box holds the best so far.
        BOX best = loopBox(points, loops[0]);
        size_t outer = 0;
        for (size_t k = 1; k < loops.size(); ++k) {
            const BOX box = loopBox(points, loops[k]);
            if (IncludeBox(&box, &best)) {
                best = box;
                outer = k;
            }
        }
        if (outer != 0) {
            Loop chosen = std::move(loops[outer]);
            loops.erase(loops.begin() + static_cast<std::ptrdiff_t>(outer));
            loops.insert(loops.begin(), std::move(chosen));
        }
    }
}

// Needs no points, since bridges are found from indices alone. It runs the full split rather than
// counting reversed sides, so that spikes are not counted.
int32_t countBridges(const int32_t* facet) {
    const int32_t n = facet[0] > 0 ? facet[0] : 0;
    if (n < 3) return 0;
    Loop all(facet + 1, facet + 1 + n);
    Loops loops;
    return splitLoops(all, loops);
}

// Joins one hole per round to the facet built so far, so a later hole may be bridged to an earlier
// one. A hole point lying on a facet side is taken at once; otherwise the closest pair of points
// wins.
void BridgeHoles(const POINT3D* points, const Loop& outer, const Loops& holes, Loop& facet) {
    facet.assign(outer.begin(), outer.end());
    if (holes.empty()) return;
    const auto normalOf = [&](const Loop& loop) {
        Scratch<int32_t> entry;
        entry.reserve(loop.size() + 1);
        entry.push_back(static_cast<int32_t>(loop.size()));
        entry.insert(entry.end(), loop.begin(), loop.end());
        POINT3D normal;
        Normal_facet(&normal, points, entry.data());
        return normal;
    };
    const POINT3D reference = normalOf(outer);
    Scratch<uint8_t> joined(holes.size(), 0);
    // How often each point stands in `facet`; it must be kept in step with every insertion and
    // join below.
    ScratchMap<int32_t, int32_t> occurrences;
    for (int32_t p : facet) ++occurrences[p];
    for (size_t round = 0; round < holes.size(); ++round) {
        double best = 3.4028235e38;
        int32_t width = 2, at = -1, point = -1;
        size_t chosen = holes.size();
        const int32_t n = static_cast<int32_t>(facet.size());
        bool onSide = false;
        for (size_t h = 0; h < holes.size() && !onSide; ++h) {
            if (joined[h]) continue;
            const Loop& hole = holes[h];
            for (int32_t i = 0; i < n && !onSide; ++i) {
                const POINT3D& a = points[facet[i]];
                const POINT3D& b = points[facet[(i + 1) % n]];
                for (int32_t j = 0; j < static_cast<int32_t>(hole.size()); ++j) {
                    const POINT3D& q = points[hole[j]];
                    if (PointIntoEdge(&q, &a, &b, kPointTolerance)) {
                        // The point splits the side it lies on, so the hole can hang from it
                        // without a bridge. `n` is out of date after this, which is harmless only
                        // because `onSide` ends all three loops.
                        facet.insert(facet.begin() + i + 1, hole[j]);
                        ++occurrences[hole[j]];
                        at = i + 1;
                        point = j;
                        chosen = h;
                        width = 0;
                        onSide = true;
                        break;
                    }
                    const double d = distance(a, q);
                    // A bridge starts only at a point that occurs once in the facet, which
                    // excludes the ends of earlier bridges. A pair must be shorter by more than
                    // the tolerance to replace the best, so near ties keep the earlier one.
                    if (best - d > kPointTolerance && occurrences[facet[i]] == 1) {
                        at = i;
                        point = j;
                        chosen = h;
                        best = d;
                    }
                }
            }
        }
        if (chosen == holes.size()) break;
        Loop hole(holes[chosen].begin(), holes[chosen].end());
        const int32_t m = static_cast<int32_t>(hole.size());
        // Turns the copy to run with the outer loop, because the join below walks it backwards and
        // so leaves it running against the outer loop. `point` is mirrored to keep naming the same
        // index: with m = 4, position 1 becomes 2.
        if (!samePoint(normalOf(hole), reference)) {
            for (int32_t lo = 0, hi = m - 1; lo < hi; ++lo, --hi) std::swap(hole[lo], hole[hi]);
            point = m - 1 - point;
        }
        const int32_t length = static_cast<int32_t>(facet.size());
        Loop joinedList;
        joinedList.reserve(static_cast<size_t>(length) + m + 2);
        joinedList.push_back(facet[at]);
        if (width == 2) joinedList.push_back(hole[point]);
        // Walks the hole backwards and ends on `point` itself. The second `% m` lifts negative
        // remainders: m = 4 and point = 1 give positions 0, 3, 2, 1.
        for (int32_t k = 1; k <= m; ++k) joinedList.push_back(hole[((point - k) % m + m) % m]);
        // With a bridge the whole facet follows, starting with a second copy of facet[at]: outer 0
        // 1 2 3 and hole 4 5 6 joined at 0 and 4 give 0 4 6 5 4 0 1 2 3. Without one, the hole
        // walk has already ended on that point, so it is skipped.
        const int32_t from = width == 0 ? at + 1 : at, count = width == 0 ? length - 1 : length;
        for (int32_t k = 0; k < count; ++k) joinedList.push_back(facet[(from + k) % length]);
        for (int32_t p : hole) ++occurrences[p];
        if (width == 2) {
            ++occurrences[facet[at]];
            ++occurrences[hole[point]];
        }
        facet = std::move(joinedList);
        joined[chosen] = 1;
    }
}

}  // namespace dalvex

using namespace dalvex;

namespace {

void canonizeShape(GEN3D& shape) {
    REP3D& body = shape.mesh;
    FacetListBuilder list;
    list.reserve(body.facetListLength);
    Loops loops, holes;
    Loop facet;
    for (ConstFacet entry : facets(std::as_const(body))) {
        SplitHoledFacet(body.points, entry.entry, loops);
        // The stored entry is copied rather than the loop, so a facet without holes keeps its
        // indices exactly, spikes included.
        if (loops.size() <= 1) {
            list.add(entry.size(), entry.begin());
            continue;
        }
        holes.clear();
        for (size_t k = 1; k < loops.size(); ++k) holes.push_back(loops[k]);
        BridgeHoles(body.points, loops[0], holes, facet);
        list.add(static_cast<int32_t>(facet.size()), facet.data());
    }
    replaceFacetsAndEdges(shape, list);
}

}  // namespace

// A tree that fails the check is left untouched, and shapes without facets are skipped.
extern "C" DALVEX_API void CanonizeFacets(GEN3D* tree) {
    if (!soundOrRaise(tree)) return;
    eachShape(tree, [](GEN3D& shape) {
        if (shape.mesh.facetCount > 0) editOnCopy(shape, canonizeShape);
    });
}
