// Double-precision geometry of a single facet (see facet_geometry.h).
#include "mesh/facet_geometry.h"

#include <cmath>

#include "garbymgr/scratch.h"
#include "geometry/tolerant_sort.h"

namespace dalvex {

namespace {

// Tests and picks points of a facet by working in two coordinates. The Newell normal chooses the
// axis to drop, the facet and the query point are flattened along that same axis, and lines of
// constant v are crossed with the sides. One routine counts crossings to tell inside from outside;
// the other takes the middle of the widest inside stretch and lifts it back to the facet's plane.
struct Flat {
    double u, v;
};

// The two coordinates that stay when the axis `drop` is left out, in cyclic order.
template <class P>
Flat flatten(const P& p, int drop) {
    switch (drop) {
        case 0:
            return {p.y, p.z};
        case 1:
            return {p.z, p.x};
        default:
            return {p.x, p.y};
    }
}

// The projection of q is clamped to the ends of the side, and a side of zero length counts as the
// point a.
double segmentDistance(const Flat& q, const Flat& a, const Flat& b) {
    const double du = b.u - a.u, dv = b.v - a.v;
    const double l2 = du * du + dv * dv;
    double t = l2 > 0 ? ((q.u - a.u) * du + (q.v - a.v) * dv) / l2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::hypot(q.u - (a.u + t * du), q.v - (a.v + t * dv));
}

}  // namespace

Point3d newellNormal(const POINT3D* points, const int32_t* facet) {
    Point3d n;
    const int32_t count = facet[0];
    for (int32_t i = 0; i < count; ++i) {
        const POINT3D& a = points[facet[1 + i]];
        const POINT3D& b = points[facet[1 + (i + 1) % count]];
        // A side walked back later gives the same sums with opposite differences, so bridges add
        // nothing. The unit square (0,0), (1,0), (1,1), (0,1) gives n.z = 2, twice its area.
        n.x += (double(a.y) - b.y) * (double(a.z) + b.z);
        n.y += (double(a.z) - b.z) * (double(a.x) + b.x);
        n.z += (double(a.x) - b.x) * (double(a.y) + b.y);
    }
    return n;
}

int dominantAxis(const Point3d& n) {
    const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // Ties go to the earlier axis: (0, 1, 1) gives 1.
    if (ax >= ay && ax >= az) return 0;
    return ay >= az ? 1 : 2;
}

bool insideOutline(const POINT3D* points, const int32_t* facet, const Point3d& point, int drop, double tolerance) {
    const Flat q = flatten(point, drop);
    const int32_t count = facet[0];
    bool inside = false;
    for (int32_t i = 0; i < count; ++i) {
        const Flat a = flatten(points[facet[1 + i]], drop);
        const Flat b = flatten(points[facet[1 + (i + 1) % count]], drop);
        // The comparison is strict, so a tolerance of 0 leaves the decision to the crossing count
        // alone.
        if (segmentDistance(q, a, b) < tolerance) return true;
        // A vertex level with q counts as below it, so a line passing through a vertex is not
        // counted twice. Level sides are skipped, which keeps the divisor below from being zero.
        if ((a.v > q.v) != (b.v > q.v)) {
            const double u = a.u + (q.v - a.v) / (b.v - a.v) * (b.u - a.u);
            if (u > q.u) inside = !inside;
        }
    }
    return inside;
}

bool pointInsideFacet(const POINT3D* points, const int32_t* facet, Point3d* inside, double* clearance) {
    const int32_t count = facet[0];
    if (count < 3) return false;
    const Point3d normal = newellNormal(points, facet);
    // Past this test the dominant component is not zero, which the division by dn relies on.
    if (length(normal) < 1e-12) return false;
    const int drop = dominantAxis(normal);
    // The chord runs along u at the middle of the widest gap between vertex heights, so that it meets no vertex.
    Scratch<double> heights;
    heights.reserve(count);
    for (int32_t i = 0; i < count; ++i) heights.push_back(flatten(points[facet[1 + i]], drop).v);
    sortTolerant(heights.data(), count, [](double a, double b) { return a < b ? -1 : a > b ? 1 : 0; });
    double gap = 0, chord = 0;
    // Sorted heights 0, 0, 1, 4 give gap 3 and chord 2.5; the first of equal gaps wins.
    for (int32_t i = 1; i < count; ++i)
        if (heights[i] - heights[i - 1] > gap) {
            gap = heights[i] - heights[i - 1];
            chord = 0.5 * (heights[i] + heights[i - 1]);
        }
    if (!(gap > 0)) return false;
    Scratch<double> crossings;
    for (int32_t i = 0; i < count; ++i) {
        const Flat a = flatten(points[facet[1 + i]], drop);
        const Flat b = flatten(points[facet[1 + (i + 1) % count]], drop);
        if ((a.v > chord) != (b.v > chord)) crossings.push_back(a.u + (chord - a.v) / (b.v - a.v) * (b.u - a.u));
    }
    const int32_t n = static_cast<int32_t>(crossings.size());
    sortTolerant(crossings.data(), n, [](double a, double b) { return a < b ? -1 : a > b ? 1 : 0; });
    // A bridge crosses the chord twice at one place: such pairs cancel.
    Scratch<double> kept;
    for (int32_t i = 0; i < n; ++i) {
        if (i + 1 < n && crossings[i + 1] == crossings[i]) {
            ++i;
            continue;
        }
        kept.push_back(crossings[i]);
    }
    double best = 0, middle = 0;
    // Sorted crossings alternate between entering and leaving, so pairs start at even indices.
    // With 0, 1, 3, 7 the stretch 1 to 3 is outside, and 3 to 7 wins with middle 5.
    for (size_t i = 0; i + 1 < kept.size(); i += 2)
        if (kept[i + 1] - kept[i] > best) {
            best = kept[i + 1] - kept[i];
            middle = 0.5 * (kept[i] + kept[i + 1]);
        }
    if (!(best > 0)) return false;
    // Back to 3D: the point of the facet's plane (through its first vertex) above (middle, chord).
    const Point3d origin = toDouble(points[facet[1]]);
    Point3d q = origin;
    const double dn = component(normal, drop);
    switch (drop) {
        case 0:
            q.y = middle, q.z = chord;
            break;
        case 1:
            q.z = middle, q.x = chord;
            break;
        default:
            q.x = middle, q.y = chord;
            break;
    }
    // Solve the dropped coordinate from the plane equation normal . (q - origin) = 0.
    const double rest = normal.x * (drop == 0 ? 0 : q.x - origin.x) + normal.y * (drop == 1 ? 0 : q.y - origin.y) +
                        normal.z * (drop == 2 ? 0 : q.z - origin.z);
    // With normal (1, 0, 2), origin (0, 0, 5) and q.x = 4, rest is 4 and z becomes 5 - 4 / 2 = 3.
    const double along = component(origin, drop) - rest / dn;
    if (drop == 0) q.x = along;
    if (drop == 1) q.y = along;
    if (drop == 2) q.z = along;
    *inside = q;
    // Measured in the flattened coordinates: a stretch of 4 and a gap of 3 give 1.5. Neither
    // output is written when the function returns false.
    if (clearance != nullptr) *clearance = 0.5 * (best < gap ? best : gap);
    return true;
}

}  // namespace dalvex
