// Division of facets crossed by other meshes: copies of the meshes in which each facet is cut in two along the
// line where a facet of a later mesh crosses it, so that the meshes can then be joined along common edges.
#include <cmath>

#include "dalvex/containers.h"
#include "dalvex/geometry.h"
#include "dalvex/host.h"
#include "dalvex/mesh.h"
#include "dalvex/scene.h"
#include "dalvex/topology.h"
#include "garbymgr/guards.h"
#include "garbymgr/scratch.h"
#include "geometry/tolerant_sort.h"
#include "geometry/vector.h"
#include "mesh/holed_facets.h"
#include "mesh/mesh_edits.h"
#include "runtime/message_ids.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"
#include "scene/mesh_check.h"

namespace dalvex {
namespace {

constexpr MessageId kDivisionProgress = messageId(342, 3);
constexpr double kTol = kPointTolerance;

struct Plane {
    Point3d normal;
    double offset;
};

Plane planeOf(const POINT3D* points, const int32_t* facet) {
    POINT3D n;
    Normal_facet(&n, points, facet);
    Plane plane{toDouble(n), 0};
    plane.offset = dot(plane.normal, toDouble(points[facet[1]]));
    return plane;
}

bool usable(const POINT3D& n) {
    return n.x != NO_COORD && n.y != NO_COORD && n.z != NO_COORD && !isNull(n);
}

struct Crossing {
    int32_t edge;   // the side of P it lies on (side e runs from vertex e to vertex e + 1)
    bool atVertex;  // it is the end vertex of that side
    POINT3D point;
};

// Parameter s along c1 -> c2 where its line meets the line a -> b, and u along a -> b; false for parallel lines.
bool ClosestPointsOfLinesFloat(const Point3d& c1, const Point3d& c2, const Point3d& a, const Point3d& b, double& s,
                               double& u) {
    const Point3d d1 = c2 - c1, d2 = b - a, r = c1 - a;
    const double aa = dot(d1, d1), bb = dot(d1, d2), cc = dot(d2, d2), dd = dot(d1, r), ee = dot(d2, r);
    const double den = aa * cc - bb * bb;
    if (!(std::fabs(den) > 1e-12 * aa * cc) || aa <= 0 || cc <= 0) return false;
    s = (bb * ee - cc * dd) / den;
    u = (aa * ee - bb * dd) / den;
    return true;
}

// Whether the segment c1 c2, lying in F's plane, overlaps F: its line crosses F's outline twice, and the part
// between the crossings meets the segment.
bool FacetSegmentOverlapsFacet(const POINT3D* points, const int32_t* facet, const POINT3D& c1, const POINT3D& c2) {
    const int32_t n = facet[0];
    const Point3d p1 = toDouble(c1), p2 = toDouble(c2);
    double found[2];
    int32_t count = 0;
    for (int32_t k = 0; k < n && count < 2; ++k) {
        double s, u;
        if (!ClosestPointsOfLinesFloat(p1, p2, toDouble(points[facet[1 + k]]), toDouble(points[facet[1 + (k + 1) % n]]),
                                       s, u))
            continue;
        if (u < -kTol || u > 1 + kTol) continue;
        if (count == 1 && std::fabs(s - found[0]) < kTol) continue;
        found[count++] = s;
    }
    if (count != 2) return false;
    const double lo = std::fmin(found[0], found[1]), hi = std::fmax(found[0], found[1]);
    return lo < 1 - kTol && hi > kTol;
}

// The point where the side a -> b crosses the plane, as a parameter snapped to its ends.
double LinePlaneCrossing(const Plane& plane, const Point3d& a, const Point3d& b) {
    const double da = dot(plane.normal, a) - plane.offset, db = dot(plane.normal, b) - plane.offset;
    double t = da / (da - db);
    if (t < kTol) t = 0;
    if (t > 1 - kTol) t = 1;
    return t;
}

// The two pieces of facet P (points of `points`) cut by facet F (points of `fPoints`), new crossing points
// appended to `points`; false when F does not cut P.
bool CutFacetByFacet(const POINT3D* fPoints, const int32_t* f, Scratch<POINT3D>& points, const Loop& p, Loop& piece1,
                     Loop& piece2) {
    const int32_t n = static_cast<int32_t>(p.size());
    if (n < 3) return false;
    Scratch<int32_t> entry(1, n);
    entry.insert(entry.end(), p.begin(), p.end());
    BOX fb, pb;
    Limit_Facet_Box(&fb, fPoints, f);
    Limit_Facet_Box(&pb, points.data(), entry.data());
    if (!IntersectBox(&fb, &pb)) return false;
    POINT3D nf, np;
    Normal_facet(&nf, fPoints, f);
    Normal_facet(&np, points.data(), entry.data());
    if (!usable(nf) || !usable(np)) return false;
    const Plane fp = planeOf(fPoints, f), pp = planeOf(points.data(), entry.data());
    if ((samePoint(nf, np) && std::fabs(fp.offset - pp.offset) < kTol) ||
        (samePoint(nf, -np) && std::fabs(fp.offset + pp.offset) < kTol))
        return false;
    // Crossings of P's sides with F's plane, in side order; a crossing at the start of a side is the end of the
    // side before it.
    Crossing crossings[2];
    int32_t count = 0;
    const auto record = [&](int32_t edge, bool atVertex, const POINT3D& q) {
        if (count == 2 || (count == 1 && samePoint(q, crossings[0].point))) return;
        crossings[count++] = {edge, atVertex, q};
    };
    const auto side = [&](int32_t v) { return dot(fp.normal, toDouble(points[p[v]])) - fp.offset; };
    for (int32_t e = 0; e < n; ++e) {
        const int32_t v = e, w = (e + 1) % n;
        const double sv = side(v), sw = side(w);
        if (std::fabs(sv) >= kTol && std::fabs(sw) >= kTol && (sv > 0) != (sw > 0)) {
            const Point3d a = toDouble(points[p[v]]), b = toDouble(points[p[w]]);
            const double t = LinePlaneCrossing(fp, a, b);
            if (t <= 0 || t >= 1)
                record(t <= 0 ? (e + n - 1) % n : e, true, points[p[t <= 0 ? v : w]]);
            else
                record(e, false, toFloat(a + (b - a) * t));
        }
        if (std::fabs(sw) < kTol) record(e, true, points[p[w]]);
    }
    if (count != 2) return false;
    if (crossings[1].edge < crossings[0].edge) std::swap(crossings[0], crossings[1]);
    const Crossing c1 = crossings[0], c2 = crossings[1];
    // Two ends of one side of P: the plane only touches P.
    if (c1.atVertex && c2.atVertex && ((c1.edge + 1) % n == c2.edge || (c2.edge + 1) % n == c1.edge)) return false;
    if (!FacetSegmentOverlapsFacet(fPoints, f, c1.point, c2.point)) return false;
    const auto vertexAfter = [&](int32_t e) { return (e + 1) % n; };
    // The vertices of P from the end of side `from` around to the start of side `to`, the end of `from` left out
    // when the crossing on it is that vertex.
    const auto walk = [&](const Crossing& from, int32_t to, Loop& piece) {
        int32_t v = vertexAfter(from.edge);
        if (from.atVertex) v = (v + 1) % n;
        const int32_t stop = vertexAfter(to);
        for (; v != stop; v = (v + 1) % n) piece.push_back(p[v]);
    };
    Loop first, second;
    const int32_t base = static_cast<int32_t>(points.size());
    const int32_t i1 = c1.atVertex ? p[vertexAfter(c1.edge)] : base;
    const int32_t i2 = c2.atVertex ? p[vertexAfter(c2.edge)] : base + (c1.atVertex ? 0 : 1);
    first.push_back(i1);
    first.push_back(i2);
    walk(c2, c1.edge, first);
    second.push_back(i2);
    second.push_back(i1);
    walk(c1, c2.edge, second);
    if (first.size() < 3 || second.size() < 3) return false;
    if (!c1.atVertex) points.push_back(c1.point);
    if (!c2.atVertex) points.push_back(c2.point);
    piece1 = std::move(first);
    piece2 = std::move(second);
    return true;
}

// Copy of object i's mesh cut by every facet of the later objects whose boxes overlap it.
void divideCopy(GEN3D& copy, GEN3D* const* later, int32_t count) {
    REP3D& body = copy.mesh;
    Scratch<POINT3D> points(body.points, body.points + countOf(body.pointCount));
    Loops pieces;
    for (ConstFacet facet : facets(std::as_const(body))) pieces.emplace_back(facet.begin(), facet.end());
    BOX mine;
    Limit_GEN3D(&mine, &copy);
    const int32_t before = static_cast<int32_t>(pieces.size());
    Loop one, two;
    for (int32_t j = 0; j < count; ++j) {
        const GEN3D* other = later[j];
        if (other == nullptr || !isShape(*other)) continue;
        BOX theirs;
        Limit_GEN3D(&theirs, other);
        if (!IntersectBox(&mine, &theirs)) continue;
        for (ConstFacet f : facets(other->mesh)) {
            for (size_t k = 0; k < pieces.size(); ++k) {
                if (!CutFacetByFacet(other->mesh.points, f.entry, points, pieces[k], one, two)) continue;
                pieces[k] = std::move(one);
                pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(k) + 1, std::move(two));
                ++k;  // on after the two pieces
            }
        }
    }
    if (static_cast<int32_t>(pieces.size()) == before) return;
    const int32_t oldCount = body.pointCount;
    resizePoints(copy, static_cast<int32_t>(points.size()));
    for (size_t i = static_cast<size_t>(oldCount); i < points.size(); ++i) body.points[i] = points[i];
    FacetListBuilder list;
    for (const Loop& piece : pieces) list.add(static_cast<int32_t>(piece.size()), piece.data());
    replaceFacetsAndEdges(copy, list);
}

// The order of the division: most facets first.
int CompareFacetCounts(GEN3D* a, GEN3D* b) {
    const int32_t fa = a != nullptr && isShapeOrCurve(*a) ? a->mesh.facetCount : 0;
    const int32_t fb = b != nullptr && isShapeOrCurve(*b) ? b->mesh.facetCount : 0;
    return fa > fb ? -1 : fa < fb ? 1 : 0;
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

extern "C" DALVEX_API GEN3D** DivideIntersectedFacets(GEN3D** objects, int32_t n) {
    if (objects == nullptr || n <= 0) return nullptr;
    for (int32_t i = 0; i < n; ++i)
        if (!soundOrRaise(objects[i])) return nullptr;
    sortTolerant(objects, n, CompareFacetCounts);
    GEN3D** result = nullptr;
    ProgressDisplay progress(n, kDivisionProgress, 1);
    for (int32_t i = 0; i < n; ++i) {
        progress.step(i);
        if (objects[i] == nullptr) continue;
        GEN3D* copy = Copy_GEN3D(objects[i]);
        result = reinterpret_cast<GEN3D**>(arrayAddEntry(reinterpret_cast<void**>(result), copy));
        if (isShape(*copy)) divideCopy(*copy, objects + i + 1, n - i - 1);
    }
    return result;
}
