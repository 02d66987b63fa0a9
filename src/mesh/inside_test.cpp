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

struct Outline {
    OutlineEdge* edges = nullptr;
    int32_t count = 0;
    float xmin = kHugeFloat, xmax = -kHugeFloat, ymin = kHugeFloat, ymax = -kHugeFloat;
};

Outline gOutline;

void release() {
    FreeSafe(gOutline.edges);
    gOutline = Outline{};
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

bool inside(double x, double y) {
    const double t = kEdgeTolerance;
    const Outline& o = gOutline;
    if (o.count == 0) return false;
    if (o.xmin - x > t || x - o.xmax > t || o.ymin - y > t || y - o.ymax > t) return false;
    // A point on the boundary is inside; the crossings alone would call some of them outside (the top side of a
    // square, a lowest apex), so the boundary is tested first.
    for (int32_t i = 0; i < o.count; ++i)
        if (onEdge(o.edges[i], x, y)) return true;

    Scratch<double> crossings;
    for (int32_t i = 0; i < o.count; ++i) {
        const OutlineEdge& e = o.edges[i];
        const bool vertical = std::fabs(double(e.xmin) - e.xmax) < t;
        if (std::fabs(double(e.ymin) - e.ymax) < t && std::fabs(y - e.ymin) < t) {
            addCrossing(crossings, e.xmin);
            addCrossing(crossings, e.xmax);
        }
        if (e.ymin - y > t || std::fabs(y - e.ymin) < t || y - e.ymax > t) continue;
        if (std::fabs(y - e.ymax) < t) {
            addCrossing(crossings, vertical ? double(e.xmin) : (y - e.intercept) / e.slope);
            continue;
        }
        if (vertical) {
            addCrossing(crossings, e.xmin);
        } else {
            const double cx = (y - e.intercept) / e.slope;
            if (cx >= e.xmin - t && cx <= e.xmax + t) addCrossing(crossings, cx);
        }
    }
    for (size_t k = 0; k + 1 < crossings.size(); k += 2)
        if (x >= crossings[k] - t && x <= crossings[k + 1] + t) return true;
    return false;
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
