// The scan-line inside test of one 2D outline kept module-wide. The outline lives in untracked memory: it
// outlasts the command that made it (a later command may still test against it), and a flush after a raise
// must not leave it dangling.
#include <algorithm>
#include <cmath>

#include "dalvex/memory.h"
#include "dalvex/triangulation.h"
#include "garbymgr/scratch.h"
#include "runtime/tolerances.h"

namespace dalvex {
namespace {

constexpr double kEdgeTolerance = 0.0001;

struct OutlineEdge {
    float xmin, xmax, ymin, ymax;
    float slope, intercept;  // y = slope x + intercept, set only when the end x values differ
    float x0, y0, x1, y1;    // the ends, for the boundary test
};

// An edge that crosses a run of bands through and through, each with a margin of twice the tolerance, meets the
// line at every height of the run once and by the plain rule: at x = (y - intercept) / slope (xmin when
// vertical), a value that moves monotonically with y. Over the run it lies between its values at the two ends,
// and the segment itself between its x at those heights: `low` and `high` bound both, widened by twice the
// tolerance. A point left of `low` or right of `high` is neither on the edge nor within the tolerance of the
// crossing, so the edge only counts there.
struct SlabItem {
    double low, high;
    int32_t edge;
};

// The runs, as a segment tree over the bands: node k covers the bands of its two children 2k and 2k + 1, leaves
// (from `leaves` on) one band each. An edge is stored in the few nodes that tile the bands it crosses through and
// through; in the other bands of its band list (near its ends) it is asked in full, from the leaf's own list.
// Each node's items are sorted by `high`, with the least `low` of each suffix, so that a test at x counts the
// items left of it by a binary search, reads those whose range holds x and stops at the first suffix lying wholly
// right of it.
struct SlabTree {
    int32_t leaves = 0;         // a power of two, at least the band count
    double* bandLow = nullptr;  // per band the lowest and highest height it answers for
    double* bandHigh = nullptr;
    int32_t* nodeStart = nullptr;  // 2 leaves + 1 offsets into items
    SlabItem* items = nullptr;
    double* suffixLow = nullptr;   // per item the least low from it to the end of its node
    int32_t* leafStart = nullptr;  // bands + 1 offsets into leafEdges
    int32_t* leafEdges = nullptr;
};

// The outline: its edges and bounds, cut into as many horizontal bands of equal height as it has edges, and the
// slab tree over those bands.
struct Outline {
    OutlineEdge* edges = nullptr;
    int32_t count = 0;
    float xmin = kHugeFloat, xmax = -kHugeFloat, ymin = kHugeFloat, ymax = -kHugeFloat;
    int32_t bands = 0;
    double bandHeight = 1;
    SlabTree slabs;
    bool complete = false;  // every index made: an outline whose making ran out of memory stays empty
};

Outline gOutline;

void release() {
    FreeSafe(gOutline.edges);
    SlabTree& t = gOutline.slabs;
    for (void* block : {static_cast<void*>(t.bandLow), static_cast<void*>(t.bandHigh), static_cast<void*>(t.nodeStart),
                        static_cast<void*>(t.items), static_cast<void*>(t.suffixLow), static_cast<void*>(t.leafStart),
                        static_cast<void*>(t.leafEdges)})
        FreeSafe(block);
    gOutline = Outline{};
}

int32_t bandOf(double y) {
    const Outline& o = gOutline;
    const double b = std::floor((y - o.ymin) / o.bandHeight);
    return !(b >= 0) ? 0 : b >= o.bands ? o.bands - 1 : static_cast<int32_t>(b);  // NaN (points beyond float) to 0
}

void sizeBands() {
    Outline& o = gOutline;
    o.bands = o.count;
    const double height = double(o.ymax) - o.ymin;
    o.bandHeight = height > 0 ? height / o.bands : 1;
}

template <typename T>
T* untracked(int64_t n) {
    return static_cast<T*>(AllocSafe(static_cast<int32_t>(n > 0 ? n : 1), static_cast<int32_t>(sizeof(T))));
}

// Whether edge e meets the line at every height of [low, high] by the plain rule, and its item there.
bool slabItem(const OutlineEdge& e, double low, double high, double slack, SlabItem& item) {
    const double t = kEdgeTolerance;
    if (!(low - e.ymin >= 2 * t) || !(e.ymax - high >= 2 * t)) return false;
    const bool vertical = std::fabs(double(e.xmin) - e.xmax) < t;
    double a = e.xmin, b = e.xmin;
    if (!vertical) {
        a = (low - e.intercept) / e.slope;
        b = (high - e.intercept) / e.slope;
        if (!std::isfinite(a) || !std::isfinite(b)) return false;
        for (const double c : {a, b})
            if (!(c >= e.xmin - t && c <= e.xmax + t)) return false;
    }
    const double dx = double(e.x1) - e.x0, dy = double(e.y1) - e.y0;
    const double sa = e.x0 + (low - t - e.y0) * dx / dy, sb = e.x0 + (high + t - e.y0) * dx / dy;
    item.low = std::fmin(std::fmin(a, b), std::fmin(sa, sb)) - 2 * t - slack;
    item.high = std::fmax(std::fmax(a, b), std::fmax(sa, sb)) + 2 * t + slack;
    return std::isfinite(item.low) && std::isfinite(item.high);
}

struct SlabBuild {
    const Outline& o;
    double slack;
    Scratch<SlabItem> items;  // with the node in `edge`'s place until sorted out
    Scratch<int32_t> itemNodes;
    Scratch<int32_t> leafBands;  // band, edge pairs of the leaf lists
    Scratch<int32_t> leafItems;

    // Stores edge i in the nodes that tile bands [from, to] within node k (bands [first, last)).
    void insert(int32_t k, int32_t first, int32_t last, int32_t from, int32_t to, int32_t i) {
        if (last <= from || first > to) return;
        const SlabTree& t = o.slabs;
        const int32_t top = std::min(last, o.bands) - 1;
        SlabItem item{};
        if (from <= first && top <= to && slabItem(o.edges[i], t.bandLow[first], t.bandHigh[top], slack, item)) {
            item.edge = i;
            items.push_back(item);
            itemNodes.push_back(k);
            return;
        }
        if (last - first == 1) {
            leafBands.push_back(first);
            leafItems.push_back(i);
            return;
        }
        const int32_t middle = (first + last) / 2;
        insert(2 * k, first, middle, from, to, i);
        insert(2 * k + 1, middle, last, from, to, i);
    }
};

void indexSlabs() {
    Outline& o = gOutline;
    SlabTree& t = o.slabs;
    const double t2 = 2 * kEdgeTolerance;
    t.leaves = 1;
    while (t.leaves < o.bands) t.leaves *= 2;
    t.bandLow = untracked<double>(o.bands);
    t.bandHigh = untracked<double>(o.bands);
    // The heights a band answers for, a little beyond what bandOf gives it (the outer bands also take the
    // tolerance beyond the outline); a test outside its band's range takes the full band list instead.
    const double scale = std::fmax(std::fabs(double(o.ymin)), std::fabs(double(o.ymax))) + o.bandHeight;
    const double slack = 1e-9 * scale + 1e-12;
    for (int32_t b = 0; b < o.bands; ++b) {
        t.bandLow[b] = b == 0 ? o.ymin - kEdgeTolerance - slack : o.ymin + b * o.bandHeight - slack;
        t.bandHigh[b] = b == o.bands - 1 ? o.ymax + kEdgeTolerance + slack : o.ymin + (b + 1) * o.bandHeight + slack;
    }
    double reach = 0;
    for (int32_t i = 0; i < o.count; ++i) {
        const OutlineEdge& e = o.edges[i];
        reach = std::fmax(reach, std::fmax(std::fmax(std::fabs(e.xmin), std::fabs(e.xmax)),
                                           std::fmax(std::fabs(e.ymin), std::fabs(e.ymax))));
    }
    SlabBuild build{o, 1e-7 * reach + 1e-12, {}, {}, {}, {}};
    for (int32_t i = 0; i < o.count; ++i) {
        const OutlineEdge& e = o.edges[i];
        // The bands whose heights come within twice the tolerance of the edge's: [low, high]; those it crosses
        // through and through: [from, to]. The others take it in their leaf lists.
        const int32_t low = bandOf(e.ymin - t2), high = bandOf(e.ymax + t2);
        int32_t from = low, to = high;
        while (from <= high && !(t.bandLow[from] - e.ymin >= t2)) ++from;
        while (to >= from && !(e.ymax - t.bandHigh[to] >= t2)) --to;
        const auto leafList = [&](int32_t first, int32_t last) {
            for (int32_t b = first; b <= last; ++b) {
                build.leafBands.push_back(b);
                build.leafItems.push_back(i);
            }
        };
        if (from <= to) {
            leafList(low, from - 1);
            leafList(to + 1, high);
            build.insert(1, 0, t.leaves, from, to, i);
        } else {
            leafList(low, high);
        }
    }
    // Node lists, sorted by high, with their suffix lows.
    const int32_t nodes = 2 * t.leaves;
    t.nodeStart = untracked<int32_t>(nodes + 1);
    for (const int32_t k : build.itemNodes) ++t.nodeStart[k + 1];
    for (int32_t k = 0; k < nodes; ++k) t.nodeStart[k + 1] += t.nodeStart[k];
    const int64_t itemCount = static_cast<int64_t>(build.items.size());
    t.items = untracked<SlabItem>(itemCount);
    t.suffixLow = untracked<double>(itemCount);
    {
        Scratch<int32_t> at(t.nodeStart, t.nodeStart + nodes);
        for (size_t j = 0; j < build.items.size(); ++j) t.items[at[build.itemNodes[j]]++] = build.items[j];
    }
    for (int32_t k = 0; k < nodes; ++k) {
        SlabItem* first = t.items + t.nodeStart[k];
        SlabItem* last = t.items + t.nodeStart[k + 1];
        std::sort(first, last, [](const SlabItem& a, const SlabItem& b) { return a.high < b.high; });
        double least = HUGE_VAL;
        for (SlabItem* it = last; it != first; --it) {
            least = std::fmin(least, (it - 1)->low);
            t.suffixLow[it - 1 - t.items] = least;
        }
    }
    // Leaf lists, in ascending edge order.
    t.leafStart = untracked<int32_t>(o.bands + 1);
    for (const int32_t b : build.leafBands) ++t.leafStart[b + 1];
    for (int32_t b = 0; b < o.bands; ++b) t.leafStart[b + 1] += t.leafStart[b];
    t.leafEdges = untracked<int32_t>(t.leafStart[o.bands]);
    Scratch<int32_t> at(t.leafStart, t.leafStart + o.bands);
    for (size_t j = 0; j < build.leafBands.size(); ++j) t.leafEdges[at[build.leafBands[j]]++] = build.leafItems[j];
}

template <typename PointAt>
void makeOutline(int32_t n, PointAt pointAt) {
    release();
    if (n <= 0) return;
    gOutline.edges = static_cast<OutlineEdge*>(AllocSafe(n, static_cast<int32_t>(sizeof(OutlineEdge))));
    gOutline.count = n;
    for (int32_t i = 0; i < n; ++i) {
        float x0, y0, x1, y1;
        pointAt(i, x0, y0);
        pointAt(i + 1 < n ? i + 1 : 0, x1, y1);
        OutlineEdge& e = gOutline.edges[i];
        e = OutlineEdge{
            std::fmin(x0, x1), std::fmax(x0, x1), std::fmin(y0, y1), std::fmax(y0, y1), 0, 0, x0, y0, x1, y1};
        if (x0 != x1) {
            e.slope = (y0 - y1) / (x0 - x1);
            e.intercept = y0 - x0 * e.slope;
        }
        gOutline.xmin = std::fmin(gOutline.xmin, e.xmin);
        gOutline.xmax = std::fmax(gOutline.xmax, e.xmax);
        gOutline.ymin = std::fmin(gOutline.ymin, e.ymin);
        gOutline.ymax = std::fmax(gOutline.ymax, e.ymax);
    }
    sizeBands();
    indexSlabs();
    gOutline.complete = true;
}

// Whether (x, y) lies within the tolerance of the segment of an edge.
bool onEdge(const OutlineEdge& e, double x, double y) {
    const double dx = double(e.x1) - e.x0, dy = double(e.y1) - e.y0;
    const double lengthSq = dx * dx + dy * dy;
    double t = lengthSq > 0 ? ((x - e.x0) * dx + (y - e.y0) * dy) / lengthSq : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    const double px = e.x0 + t * dx - x, py = e.y0 + t * dy - y;
    return px * px + py * py <= kEdgeTolerance * kEdgeTolerance;
}

// Inserts a crossing in ascending order, after the values equal to it.
void addCrossing(Scratch<double>& crossings, double x) {
    auto at = crossings.end();
    while (at != crossings.begin() && *(at - 1) > x) --at;
    crossings.insert(at, x);
}

// Calls add(x) for each crossing of the horizontal line at y with edge e.
template <typename Add>
void crossingsOf(const OutlineEdge& e, double y, Add&& add) {
    const double t = kEdgeTolerance;
    const bool vertical = std::fabs(double(e.xmin) - e.xmax) < t;
    if (std::fabs(double(e.ymin) - e.ymax) < t && std::fabs(y - e.ymin) < t) {
        add(e.xmin);
        add(e.xmax);
    }
    if (e.ymin - y > t || std::fabs(y - e.ymin) < t || y - e.ymax > t) return;
    if (std::fabs(y - e.ymax) < t) {
        // At the upper end: where the edge is, not where its line runs past the end, which for a nearly
        // horizontal edge is far away (two such edges meeting at a top corner would open a gap beside it).
        if (vertical) {
            add(e.xmin);
        } else {
            const double cx = (y - e.intercept) / e.slope;
            add(cx < e.xmin ? double(e.xmin) : cx > e.xmax ? double(e.xmax) : cx);
        }
        return;
    }
    if (vertical) {
        add(e.xmin);
    } else {
        const double cx = (y - e.intercept) / e.slope;
        if (cx >= e.xmin - t && cx <= e.xmax + t) add(cx);
    }
}

// The pairing of the sorted crossings, done by sorting them: the reference form, kept for the crossings that
// admit no order (a NaN from a degenerate outline).
bool insideBySorting(double x, double y) {
    const double t = kEdgeTolerance;
    Scratch<double> crossings;
    for (int32_t i = 0; i < gOutline.count; ++i)
        crossingsOf(gOutline.edges[i], y, [&](double v) { addCrossing(crossings, v); });
    for (size_t k = 0; k + 1 < crossings.size(); k += 2)
        if (x >= crossings[k] - t && x <= crossings[k + 1] + t) return true;
    return false;
}

// The sorted crossings v0 <= v1 <= ... are taken in pairs (v0, v1), (v2, v3), ...; the point is inside when
// x >= v[k] - t and x <= v[k + 1] + t for an even k. Both tests are monotone in the index, so counting is enough:
// x >= v - t holds for the `reached` lowest crossings, x <= v + t fails for the `passed` lowest, and the point is
// inside when an even k has passed - 1 <= k <= reached - 1 and k + 1 < count. No sort is needed.
struct CrossingCount {
    double x;
    int32_t count = 0, reached = 0, passed = 0;
    bool unordered = false;  // a NaN crossing, which no order places

    void add(double v) {
        const double t = kEdgeTolerance;
        ++count;
        if (x >= v - t) ++reached;
        if (!(x <= v + t)) ++passed;
        if (v != v) unordered = true;
    }
    bool inside() const {
        int32_t k = passed > 0 ? passed - 1 : 0;
        if (k % 2 != 0) ++k;
        return k <= reached - 1 && k + 1 < count;
    }
};

// The test over every edge.
bool insideByScan(double x, double y) {
    const Outline& o = gOutline;
    // A point on the boundary is inside; the crossings alone would call some of them outside (the top side of a
    // square, a lowest apex), so the boundary is tested first.
    for (int32_t i = 0; i < o.count; ++i)
        if (onEdge(o.edges[i], x, y)) return true;
    CrossingCount crossings{x};
    for (int32_t i = 0; i < o.count; ++i) crossingsOf(o.edges[i], y, [&](double v) { crossings.add(v); });
    if (crossings.unordered) return insideBySorting(x, y);
    return crossings.inside();
}

bool inside(double x, double y) {
    const double t = kEdgeTolerance;
    const Outline& o = gOutline;
    if (o.count == 0 || !o.complete) return false;
    if (o.xmin - x > t || x - o.xmax > t || o.ymin - y > t || y - o.ymax > t) return false;
    const SlabTree& tree = o.slabs;
    const int32_t band = bandOf(y);
    if (!(y >= tree.bandLow[band] && y <= tree.bandHigh[band])) return insideByScan(x, y);
    // The same answer from the slab tree: the edges near their ends in full, then on the path up from the band's
    // leaf the items whose range holds x; the others only count.
    CrossingCount crossings{x};
    const int32_t* first = tree.leafEdges + tree.leafStart[band];
    const int32_t* last = tree.leafEdges + tree.leafStart[band + 1];
    for (const int32_t* i = first; i != last; ++i)
        if (onEdge(o.edges[*i], x, y)) return true;
    for (const int32_t* i = first; i != last; ++i) crossingsOf(o.edges[*i], y, [&](double v) { crossings.add(v); });
    if (crossings.unordered) return insideByScan(x, y);
    for (int32_t k = tree.leaves + band; k >= 1; k /= 2) {
        const SlabItem* begin = tree.items + tree.nodeStart[k];
        const SlabItem* end = tree.items + tree.nodeStart[k + 1];
        const SlabItem* item =
            std::lower_bound(begin, end, x, [](const SlabItem& a, double value) { return a.high < value; });
        const int32_t left = static_cast<int32_t>(item - begin);
        crossings.count += left;
        crossings.reached += left;
        crossings.passed += left;
        for (; item != end; ++item) {
            if (tree.suffixLow[item - tree.items] > x) {
                crossings.count += static_cast<int32_t>(end - item);
                break;
            }
            if (item->low > x) {
                ++crossings.count;
                continue;
            }
            const OutlineEdge& e = o.edges[item->edge];
            if (onEdge(e, x, y)) return true;
            crossingsOf(e, y, [&](double v) { crossings.add(v); });
        }
    }
    return crossings.inside();
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

void Make_seg_list(const int32_t* points, int32_t n) {
    makeOutline(points ? n : 0, [&](int32_t i, float& x, float& y) {
        x = static_cast<float>(points[2 * i]);
        y = static_cast<float>(points[2 * i + 1]);
    });
}

void Make_seg_list_POINT3D(const POINT3D* points, int32_t n) {
    makeOutline(points ? n : 0, [&](int32_t i, float& x, float& y) {
        x = points[i].x;
        y = points[i].y;
    });
}

void Release_seg_list(void) {
    release();
}

uint8_t Inside_seg_list_FLOAT(double x, double y) {
    return inside(x, y) ? 1 : 0;
}

uint8_t Inside_seg_list(const int32_t* point) {
    return point && inside(point[0], point[1]) ? 1 : 0;
}
