// Where curves, patches and lines meet: the sample polygons are intersected, and each crossing starts a Newton
// run on the exact geometry. Pairs of sample pieces whose boxes cannot meet are skipped before the exact test;
// the hits keep the order of the full nested scan.
#include <algorithm>
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/measures.h"
#include "dalvex/surfaces.h"
#include "geometry/spatial_index.h"
#include "geometry/tracked_buffer.h"
#include "nurbs/nurbs_internal.h"

using namespace dalvex::nurbs;
using dalvex::TrackedBuffer;

namespace {

constexpr int32_t kSamplesPerSpan = 5;
constexpr double kFraction = 0.0001;

/// A fraction along a sample segment counts when it lies in [0, 1] within 0.0001.
bool withinSegment(double a) {
    return (a > kFraction || std::fabs(a) < kFraction) && (a < 1 - kFraction || std::fabs(a - 1) < kFraction);
}

/// The samples of a curve, freed with the holder.
struct CurveSamples {
    TAB* table;
    explicit CurveSamples(NURBS* c) : table(Calcul_NURBS_Par_Segments(c, kSamplesPerSpan)) {}
    ~CurveSamples() { Free_TAB(table); }
    int32_t segments() const { return table ? table->count - 1 : 0; }
    POINT3D at(int32_t i) const { return {table->samples[i].x, table->samples[i].y, table->samples[i].z}; }
    double parameter(int32_t i) const { return table->samples[i].t; }
};

/// The patch samples, freed with the holder.
struct PatchSamples {
    MAT grid{};
    explicit PatchSamples(const Patch_NURBS* s) {
        Calcul_Whole_Patch_NURBS(&grid, s, kSamplesPerSpan, kSamplesPerSpan);
    }
    ~PatchSamples() { Free_Matrice_MAT(&grid); }
};

BOX boxOf(const POINT3D* points, int32_t count) {
    BOX b{3.4028235e38f, -3.4028235e38f, 3.4028235e38f, -3.4028235e38f, 3.4028235e38f, -3.4028235e38f};
    for (int32_t i = 0; i < count; ++i) {
        b.xmin = std::min(b.xmin, points[i].x);
        b.xmax = std::max(b.xmax, points[i].x);
        b.ymin = std::min(b.ymin, points[i].y);
        b.ymax = std::max(b.ymax, points[i].y);
        b.zmin = std::min(b.zmin, points[i].z);
        b.zmax = std::max(b.zmax, points[i].z);
    }
    return b;
}

/// A segment's box, grown by the fraction tolerance of its length on every axis and a little more.
BOX segmentBox(const POINT3D& a, const POINT3D& b) {
    const POINT3D ends[2] = {a, b};
    BOX box = boxOf(ends, 2);
    const float grow = float(kFraction * (std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z)) + 1e-4);
    box.xmin -= grow, box.ymin -= grow, box.zmin -= grow;
    box.xmax += grow, box.ymax += grow, box.zmax += grow;
    return box;
}

bool overlaps(float lo1, float hi1, float lo2, float hi2) {
    return lo1 <= hi2 && lo2 <= hi1;
}

/// Two segments can cross in a coordinate plane only when their boxes overlap on both axes of that plane, so at
/// least on two axes.
bool mayCross(const BOX& a, const BOX& b) {
    const int32_t axes = int32_t(overlaps(a.xmin, a.xmax, b.xmin, b.xmax)) +
                         int32_t(overlaps(a.ymin, a.ymax, b.ymin, b.ymax)) +
                         int32_t(overlaps(a.zmin, a.zmax, b.zmin, b.zmax));
    return axes >= 2;
}

/// Segment s0 s1 against triangle (a, b, c): the segment parameter of the crossing in *m.
bool segmentCrossesTriangle(const POINT3D& a, const POINT3D& b, const POINT3D& c, const POINT3D& s0, const POINT3D& s1,
                            bool boxTest, double* m) {
    const POINT3D triangle[3] = {a, b, c};
    if (boxTest) {
        const POINT3D ends[2] = {s0, s1};
        const BOX tb = boxOf(triangle, 3), sb = boxOf(ends, 2);
        if (!IntersectBox(&tb, &sb)) return false;
    }
    V3 n = cross(v3(b) - v3(a), v3(c) - v3(a));
    const double len = length(n);
    if (!(len > 0)) return false;
    n = n / len;
    const V3 e = v3(s1) - v3(s0);
    const double f = dot(n, e);
    if (std::fabs(f) < kFraction) return false;
    *m = (dot(n, v3(a)) - dot(n, v3(s0))) / f;
    if (boxTest && (*m < -kFraction || *m > 1 + kFraction)) return false;
    const POINT3D hit = point(v3(s0) + e * *m);
    return Pt3dInsideConvexFace(&hit, triangle, 3);
}

/// Hits gathered in a growing buffer and handed out as one exact tracked block.
template <class Hit>
int32_t handOut(const TrackedBuffer<Hit>& found, Hit** hits) {
    *hits = nullptr;
    if (found.empty()) return 0;
    *hits = newArray<Hit>(found.size());
    std::memcpy(*hits, found.data(), sizeof(Hit) * size_t(found.size()));
    return found.size();
}

/// The two triangles of sample cell (r, c): (P00, P10, P01) and (P11, P01, P10).
struct Cell {
    POINT3D p00, p10, p01, p11;
    double u, v;  // P00's parameters
};
Cell cellAt(const MAT& g, int32_t r, int32_t c) {
    auto p = [&](int32_t i, int32_t j) {
        const POINT5D& q = g.cells[i][j];
        return POINT3D{q.x, q.y, q.z};
    };
    return {p(r, c), p(r + 1, c), p(r, c + 1), p(r + 1, c + 1), g.cells[r][c].u, g.cells[r][c].v};
}

/// Calls visit(cell) for every cell of the patch samples, rows outer.
template <class Visit>
void forEachCell(const MAT& g, Visit&& visit) {
    for (int32_t r = 0; r + 1 < g.rows; ++r)
        for (int32_t c = 0; c + 1 < g.columns; ++c) visit(cellAt(g, r, c));
}

}  // namespace

namespace {

// Tries the two triangles of a sample cell in turn: where crosses(a, b, c) holds, solve(p) runs Newton from (u, v)
// and a converged run adds the hit at (u, v, t). A diverged run may leave (u, v) anywhere, below the first knots
// too: the next run in this cell starts from the cell again.
template <class Crosses, class Solve>
void tryCellTriangles(const Cell& cell, double& u, double& v, TrackedBuffer<PATCH_HIT>& found, Crosses&& crosses,
                      Solve&& solve, const double& t) {
    auto attempt = [&](const POINT3D& a, const POINT3D& b, const POINT3D& c) {
        if (!crosses(a, b, c)) return;
        POINT3D p;
        if (solve(&p)) {
            found.push_back({p.x, p.y, p.z, u, v, t});
        } else {
            u = cell.u;
            v = cell.v;
        }
    };
    attempt(cell.p00, cell.p10, cell.p01);
    attempt(cell.p11, cell.p01, cell.p10);
}

}  // namespace

extern "C" {

int32_t Intersection_NURBS(NURBS* c1, NURBS* c2, CURVE_HIT** hits) {
    *hits = nullptr;
    if (!evaluable(c1) || !evaluable(c2)) return 0;
    const CurveSamples a(c1), b(c2);
    TrackedBuffer<BOX> boxes(b.segments());
    for (int32_t j = 0; j < b.segments(); ++j) boxes[j] = segmentBox(b.at(j), b.at(j + 1));
    TrackedBuffer<CURVE_HIT> found;
    for (int32_t i = 0; i < a.segments(); ++i) {
        const POINT3D a0 = a.at(i), a1 = a.at(i + 1);
        const BOX box = segmentBox(a0, a1);
        for (int32_t j = 0; j < b.segments(); ++j) {
            if (!mayCross(box, boxes[j])) continue;
            const POINT3D b0 = b.at(j), b1 = b.at(j + 1);
            POINT3D crossing;
            double fa, fb;
            if (!Intersect_2_Droites(&a0, &a1, &b0, &b1, &crossing, &fa, &fb)) continue;
            if (!withinSegment(fa) || !withinSegment(fb)) continue;
            const double u = a.parameter(i) + fa * (a.parameter(i + 1) - a.parameter(i));
            const double v = b.parameter(j) + fb * (b.parameter(j + 1) - b.parameter(j));
            CURVE_HIT hit;
            if (NewtonOnCurves(c1, c2, u, v, &hit)) found.push_back(hit);
        }
    }
    return handOut(found, hits);
}

int32_t Intersection_NURBS_Line(NURBS* curve, const POINT3D* a, const POINT3D* b, CURVE_HIT** hits) {
    *hits = nullptr;
    if (!evaluable(curve)) return 0;
    const CurveSamples s(curve);
    const POINT3D direction = point(v3(*b) - v3(*a));
    TrackedBuffer<CURVE_HIT> found;
    for (int32_t i = 0; i < s.segments(); ++i) {
        const POINT3D s0 = s.at(i), s1 = s.at(i + 1);
        POINT3D crossing;
        double fs, fl;
        if (!Intersect_2_Droites(&s0, &s1, a, b, &crossing, &fs, &fl)) continue;
        if (!withinSegment(fs) || !withinSegment(fl)) continue;
        const double u = s.parameter(i) + fs * (s.parameter(i + 1) - s.parameter(i));
        CURVE_HIT hit;
        if (NewtonOnCurveLine(curve, a, &direction, u, fl, &hit)) found.push_back(hit);
    }
    return handOut(found, hits);
}

int32_t Intersection_Patch_Curve(const Patch_NURBS* patch, NURBS* curve, PATCH_HIT** hits) {
    *hits = nullptr;
    if (!evaluable(patch) || !evaluable(curve)) return 0;
    const PatchSamples samples(patch);
    const CurveSamples s(curve);
    // The curve segments indexed by box: a cell meets only the segments its box overlaps, and IntersectBox
    // against each triangle (inside the cell's box) would refuse every other one.
    TrackedBuffer<BOX> boxes(s.segments());
    for (int32_t j = 0; j < s.segments(); ++j) {
        const POINT3D ends[2] = {s.at(j), s.at(j + 1)};
        boxes[j] = boxOf(ends, 2);
    }
    dalvex::BoxTree tree;
    tree.build(boxes.data(), boxes.size());
    TrackedBuffer<int32_t> candidates;
    TrackedBuffer<PATCH_HIT> found;
    forEachCell(samples.grid, [&](const Cell& cell) {
        double u = cell.u, v = cell.v;
        const POINT3D corners[4] = {cell.p00, cell.p10, cell.p01, cell.p11};
        tree.overlappingInOrder(boxOf(corners, 4), candidates);
        for (const int32_t j : candidates) {
            const POINT3D s0 = s.at(j), s1 = s.at(j + 1);
            double t = 0;
            tryCellTriangles(
                cell, u, v, found,
                [&](const POINT3D& a, const POINT3D& b, const POINT3D& c) {
                    double m;
                    t = s.parameter(j);
                    return segmentCrossesTriangle(a, b, c, s0, s1, true, &m);
                },
                [&](POINT3D* p) { return NewtonOnPatchCurve(patch, curve, &u, &v, &t, p); }, t);
        }
    });
    return handOut(found, hits);
}

int32_t Intersection_Patch_Line(const Patch_NURBS* patch, const POINT3D* a, const POINT3D* b, PATCH_HIT** hits,
                                int32_t segment) {
    *hits = nullptr;
    if (!evaluable(patch)) return 0;
    const PatchSamples samples(patch);
    const POINT3D direction = point(v3(*b) - v3(*a));
    TrackedBuffer<PATCH_HIT> found;
    forEachCell(samples.grid, [&](const Cell& cell) {
        double u = cell.u, v = cell.v, t = 0;
        tryCellTriangles(
            cell, u, v, found,
            [&](const POINT3D& p0, const POINT3D& p1, const POINT3D& p2) {
                return segmentCrossesTriangle(p0, p1, p2, *a, *b, segment != 0, &t);
            },
            [&](POINT3D* p) { return NewtonOnPatchLine(patch, a, &direction, &u, &v, &t, p); }, t);
    });
    return handOut(found, hits);
}

}  // extern "C"
