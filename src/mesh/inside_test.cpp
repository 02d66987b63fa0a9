// The scan-line inside test of one 2D outline kept module-wide. The outline lives in untracked memory: it
// outlasts the command that made it (a later command may still test against it), and a flush after a raise
// must not leave it dangling.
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

// The edges are also listed by horizontal bands, each band holding the edges whose height range (widened by the
// tolerance) meets it, so that a test at height y reads only the edges of y's band. The crossings found are the
// same, met in the same order.
struct Outline {
    OutlineEdge* edges = nullptr;
    int32_t count = 0;
    float xmin = kHugeFloat, xmax = -kHugeFloat, ymin = kHugeFloat, ymax = -kHugeFloat;
    int32_t bands = 0;
    double bandHeight = 1;
    int32_t* bandStart = nullptr;  // bands + 1 offsets into bandEdges
    int32_t* bandEdges = nullptr;  // edge numbers in ascending order within each band
};

Outline gOutline;

void release() {
    FreeSafe(gOutline.edges);
    FreeSafe(gOutline.bandStart);
    FreeSafe(gOutline.bandEdges);
    gOutline = Outline{};
}

int32_t bandOf(double y) {
    const Outline& o = gOutline;
    const double b = std::floor((y - o.ymin) / o.bandHeight);
    return b < 0 ? 0 : b >= o.bands ? o.bands - 1 : static_cast<int32_t>(b);
}

void indexBands() {
    Outline& o = gOutline;
    o.bands = o.count;
    const double height = double(o.ymax) - o.ymin;
    o.bandHeight = height > 0 ? height / o.bands : 1;
    o.bandStart = static_cast<int32_t*>(AllocSafe(o.bands + 1, static_cast<int32_t>(sizeof(int32_t))));
    for (int pass = 0; pass < 2; ++pass) {
        Scratch<int32_t> at;
        if (pass == 1) {
            for (int32_t b = 0; b < o.bands; ++b) o.bandStart[b + 1] += o.bandStart[b];
            o.bandEdges = static_cast<int32_t*>(
                AllocSafe(o.bandStart[o.bands] > 0 ? o.bandStart[o.bands] : 1, static_cast<int32_t>(sizeof(int32_t))));
            at.assign(o.bandStart, o.bandStart + o.bands);
        }
        for (int32_t i = 0; i < o.count; ++i) {
            const int32_t low = bandOf(o.edges[i].ymin - 2 * kEdgeTolerance);
            const int32_t high = bandOf(o.edges[i].ymax + 2 * kEdgeTolerance);
            for (int32_t b = low; b <= high; ++b) {
                if (pass == 0)
                    ++o.bandStart[b + 1];
                else
                    o.bandEdges[at[b]++] = i;
            }
        }
    }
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
    indexBands();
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

// Calls add(x) for each crossing of the horizontal line at y with an edge of the band, in edge order.
template <typename Add>
void crossingsOf(const int32_t* first, const int32_t* last, double y, Add&& add) {
    const double t = kEdgeTolerance;
    for (const int32_t* i = first; i != last; ++i) {
        const OutlineEdge& e = gOutline.edges[*i];
        const bool vertical = std::fabs(double(e.xmin) - e.xmax) < t;
        if (std::fabs(double(e.ymin) - e.ymax) < t && std::fabs(y - e.ymin) < t) {
            add(e.xmin);
            add(e.xmax);
        }
        if (e.ymin - y > t || std::fabs(y - e.ymin) < t || y - e.ymax > t) continue;
        if (std::fabs(y - e.ymax) < t) {
            add(vertical ? double(e.xmin) : (y - e.intercept) / e.slope);
            continue;
        }
        if (vertical) {
            add(e.xmin);
        } else {
            const double cx = (y - e.intercept) / e.slope;
            if (cx >= e.xmin - t && cx <= e.xmax + t) add(cx);
        }
    }
}

// The pairing of the sorted crossings, done by sorting them: the reference form, kept for the crossings that
// admit no order (a NaN from a degenerate outline).
bool insideBySorting(const int32_t* first, const int32_t* last, double x, double y) {
    const double t = kEdgeTolerance;
    Scratch<double> crossings;
    crossingsOf(first, last, y, [&](double v) { addCrossing(crossings, v); });
    for (size_t k = 0; k + 1 < crossings.size(); k += 2)
        if (x >= crossings[k] - t && x <= crossings[k + 1] + t) return true;
    return false;
}

bool inside(double x, double y) {
    const double t = kEdgeTolerance;
    const Outline& o = gOutline;
    if (o.count == 0) return false;
    if (o.xmin - x > t || x - o.xmax > t || o.ymin - y > t || y - o.ymax > t) return false;
    // A point on the boundary is inside; the crossings alone would call some of them outside (the top side of a
    // square, a lowest apex), so the boundary is tested first.
    const int32_t band = bandOf(y);
    const int32_t* first = o.bandEdges + o.bandStart[band];
    const int32_t* last = o.bandEdges + o.bandStart[band + 1];
    for (const int32_t* i = first; i != last; ++i)
        if (onEdge(o.edges[*i], x, y)) return true;

    // The sorted crossings v0 <= v1 <= ... are taken in pairs (v0, v1), (v2, v3), ...; the point is inside when
    // x >= v[k] - t and x <= v[k + 1] + t for an even k. Both tests are monotone in the index, so counting is
    // enough: x >= v - t holds for the `reached` lowest crossings, x <= v + t fails for the `passed` lowest, and
    // the point is inside when an even k has passed - 1 <= k <= reached - 1 and k + 1 < count. No sort needed.
    int32_t count = 0, reached = 0, passed = 0;
    bool unordered = false;
    crossingsOf(first, last, y, [&](double v) {
        ++count;
        if (x >= v - t) ++reached;
        if (!(x <= v + t)) ++passed;
        if (v != v) unordered = true;
    });
    if (unordered) return insideBySorting(first, last, x, y);
    int32_t k = passed > 0 ? passed - 1 : 0;
    if (k % 2 != 0) ++k;
    return k <= reached - 1 && k + 1 < count;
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
