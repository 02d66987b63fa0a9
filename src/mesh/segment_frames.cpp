// Segment frames: a module-wide transform that carries one segment's frame onto another, and the crossing test
// of two segments of polygon chains in the x-z plane.
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/primitives.h"
#include "runtime/tolerances.h"
#include "scene/mesh.h"

namespace dalvex {
namespace {

// 4x4 float matrix, row-vector convention (translation in the last row).
struct FloatMatrix {
    float m[4][4];
};

constexpr FloatMatrix kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// The transform that the last Prepare_trans built; Transforme applies it.
FloatMatrix gFrame = kIdentity;

// With row vectors, a point sent through the result meets a first and b second.
FloatMatrix product(const FloatMatrix& a, const FloatMatrix& b) {
    FloatMatrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

// Each building step pre-multiplies, so with row vectors the step added last acts first on a point.
void prepend(FloatMatrix& m, const FloatMatrix& step) {
    m = product(step, m);
}

// A positive angle turns +X towards +Y: a quarter turn takes (1, 0, 0) to (0, 1, 0).
FloatMatrix aboutZ(float t) {
    const float c = std::cos(t), s = std::sin(t);
    return {{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}
// Here a positive angle turns +Z towards +X, so aboutY(e) brings a direction whose heading
// atan2(z, x) is e onto +X.
FloatMatrix aboutY(float t) {
    const float c = std::cos(t), s = std::sin(t);
    return {{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}};
}
// A positive angle turns +Y towards +Z.
FloatMatrix aboutX(float t) {
    const float c = std::cos(t), s = std::sin(t);
    return {{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}};
}
FloatMatrix moveBy(float a, float b, float c) {
    return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {a, b, c, 1}}};
}

// The fourth coordinate is taken as 1, which lets the last row move the point. The last column is
// not read, so only matrices without perspective fit.
POINT3D apply(const FloatMatrix& m, const POINT3D& p) {
    const float in[4] = {p.x, p.y, p.z, 1};
    float out[3];
    for (int j = 0; j < 3; ++j) out[j] = in[0] * m.m[0][j] + in[1] * m.m[1][j] + in[2] * m.m[2][j] + in[3] * m.m[3][j];
    return {out[0], out[1], out[2]};
}

constexpr double kNear = 0.01;      // x-z equality and box widening of the crossing test
constexpr double kAngle = 0.00001;  // angular and determinant tolerance of the crossing test

// Height is ignored. Equality is not transitive: x values 0, 0.008 and 0.016 match their
// neighbours, but the first and last differ.
bool Egal_XZ(const POINT3D& p, const POINT3D& q) {
    return -kNear < p.x - q.x && p.x - q.x < kNear && -kNear < p.z - q.z && p.z - q.z < kNear;
}

// Being in the box does not put r on the segment; the callers have already established that r lies
// on its line, within tolerance.
bool Dans_Boite_XZ(const POINT3D& r, const POINT3D& p, const POINT3D& q) {
    return r.x >= std::fmin(p.x, q.x) - kNear && r.x <= std::fmax(p.x, q.x) + kNear &&
           r.z >= std::fmin(p.z, q.z) - kNear && r.z <= std::fmax(p.z, q.z) + kNear;
}

// fmod keeps the sign of its first argument, so a negative remainder is lifted by a full turn:
// from 6 to 1 gives a full turn less 5.
double turnFrom(double from, double to) {
    double d = std::fmod(to - from, kFullTurn);
    if (d < 0) d += kFullTurn;
    return d;
}

// Whether the directions o-p1, o-p2 (one segment through o) and o-p3, o-p4 (the other) interleave about o.
bool Angles_Entrelaces(const POINT3D& o, const POINT3D& p1, const POINT3D& p2, const POINT3D& p3, const POINT3D& p4) {
    auto angle = [&](const POINT3D& p) { return atan2PI(p.z - o.z, p.x - o.x); };
    const double a1 = angle(p1), a2 = angle(p2), a3 = angle(p3), a4 = angle(p4);
    // Both sweeps run towards increasing angle, p1 to p2 and p3 to p4. The answer is true once p4
    // or p3 falls in the first sweep, or p2 in the second, so the order within each pair matters.
    // Angles 0, 1, 2, 3 for p1 to p4 give false.
    const double e = turnFrom(a1, a2), f = turnFrom(a1, a4);
    if (e + kAngle > f && f > kAngle) return true;
    const double g = turnFrom(a1, a3);
    // The constant is 2π less kAngle: a p3 that rounding puts just short of p1 counts as lying on
    // p1, not as a nearly complete turn.
    if (g < e - kAngle && g < 6.28317530717958) return true;
    const double b = turnFrom(a3, a2), d = turnFrom(a3, a4);
    return d + kAngle > b && b > kAngle;
}

// Boxes that touch, or are parted by no more than kNear, are not apart and go on to the exact
// tests.
bool boxesApartXZ(const POINT3D& a, const POINT3D& b, const POINT3D& c, const POINT3D& d) {
    const bool apartX =
        std::fmin(a.x, b.x) > std::fmax(c.x, d.x) + kNear || std::fmin(c.x, d.x) > std::fmax(a.x, b.x) + kNear;
    const bool apartZ =
        std::fmin(a.z, b.z) > std::fmax(c.z, d.z) + kNear || std::fmin(c.z, d.z) > std::fmax(a.z, b.z) + kNear;
    return apartX || apartZ;
}

// Returns 0 for a crossing and 1 for none, like CheckSegmentsCrossing. The first test rejects
// parallel segments on different lines by the cross product of a-b and b-c.
uint8_t parallelCase(const POINT3D& aPrev, const POINT3D& a, const POINT3D& b, const POINT3D& cPrev, const POINT3D& c,
                     const POINT3D& d) {
    if (std::fabs((double(b.z) - a.z) * (double(c.x) - b.x) - (double(b.x) - a.x) * (double(c.z) - b.z)) >= kAngle)
        return 1;
    // The start point lying on the other segment becomes the centre. On one line with a=0, b=4,
    // c=2, d=6, the centre is c and a replaces aPrev. If the starts coincide, both previous points
    // are used. Contact only at b or d is no crossing.
    const POINT3D* centre = &c;
    const POINT3D* second = &aPrev;
    const POINT3D* fourth = &cPrev;
    if (!Dans_Boite_XZ(a, c, d)) {
        if (!Dans_Boite_XZ(c, a, b) || Egal_XZ(c, b)) return 1;
        if (!Egal_XZ(c, a)) second = &a;
    } else if (!Egal_XZ(c, a)) {
        if (Egal_XZ(a, d)) return 1;
        fourth = &c;
        centre = &a;
    }
    return Angles_Entrelaces(*centre, *second, b, *fourth, d) ? 0 : 1;
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

// Builds gFrame so that b0 lands on a0 and b0-b1 takes the heading of a0-a1 in the x-z plane. The
// height difference of a0-a1 is not used, and lengths are kept. Returns 0 in every case.
int32_t Prepare_trans(const POINT3D* a0, const POINT3D* a1, const POINT3D* b0, const POINT3D* b1, const POINT3D* up) {
    const float a = static_cast<float>(Satan2(double(a1->z) - a0->z, double(a1->x) - a0->x));
    const double vx = double(b1->x) - b0->x, vy = double(b1->y) - b0->y, vz = double(b1->z) - b0->z;
    const float d = static_cast<float>(Satan2(vy, std::sqrt(vz * vz + vx * vx)));
    const float e = static_cast<float>(Satan2(vz, vx));

    // The up vector turned by the two steps that lay b0-b1 along +X tells the roll about X.
    FloatMatrix m = kIdentity;
    prepend(m, aboutZ(-d));
    prepend(m, aboutY(e));
    const POINT3D w = apply(m, *up);
    const float h = static_cast<float>(Satan2(w.z, w.y));

    // A point meets these steps from the bottom up: b0 to the origin, segment onto +X, roll taken
    // out, turn to the target heading, move to a0. With a0-a1 from (0,0,0) to (0,0,1), b0-b1 from
    // (1,0,0) to (2,0,0) and up along +Y, b1 ends at (0,0,1).
    m = kIdentity;
    prepend(m, moveBy(a0->x, a0->y, a0->z));
    prepend(m, aboutY(-a));
    prepend(m, aboutX(-h));
    prepend(m, aboutZ(-d));
    prepend(m, aboutY(e));
    prepend(m, moveBy(-b0->x, -b0->y, -b0->z));
    gFrame = m;
    return 0;
}

// Moves the points in place with whatever frame was prepared last, so Prepare_trans has to come
// first; until then the identity leaves them unchanged. Groups are skipped, not descended into.
void Transforme(GEN3D* shape) {
    if (shape == nullptr || !isShapeOrCurve(*shape)) return;
    for (POINT3D& p : points(shape->mesh)) p = apply(gFrame, p);
}

// Returns 0 when the segments cross and 1 when they do not. aPrev and cPrev are the points before
// a and c in their chains and count only where the contact is at a start.
uint8_t CheckSegmentsCrossing(const POINT3D* aPrev, const POINT3D* a, const POINT3D* b, const POINT3D* cPrev,
                              const POINT3D* c, const POINT3D* d) {
    if (boxesApartXZ(*a, *b, *c, *d)) return 1;
    // Coinciding segments count as crossing when they run the same way and as not crossing when
    // they run opposite ways.
    if (Egal_XZ(*a, *c) && Egal_XZ(*b, *d)) return 0;
    if (Egal_XZ(*a, *d) && Egal_XZ(*b, *c)) return 1;
    const double det = (double(d->z) - c->z) * (double(b->x) - a->x) - (double(d->x) - c->x) * (double(b->z) - a->z);
    if (std::fabs(det) < kAngle) return parallelCase(*aPrev, *a, *b, *cPrev, *c, *d);

    // Position of the meeting point along a-b. In (x, z), a=(0,0), b=(4,0), c=(2,-2), d=(2,2) give
    // det 16 and t 0.5, so r is (2,0).
    const double t =
        -((double(a->x) - c->x) * (double(d->z) - c->z) - (double(a->z) - c->z) * (double(d->x) - c->x)) / det;
    const POINT3D r = {static_cast<float>(a->x + t * (double(b->x) - a->x)), a->y,
                       static_cast<float>(a->z + t * (double(b->z) - a->z))};
    // A meeting at b or d is turned down, so where the chains go on, contact at a joint is left to
    // the segments that start there.
    if (!Dans_Boite_XZ(r, *a, *b) || !Dans_Boite_XZ(r, *c, *d) || Egal_XZ(r, *b) || Egal_XZ(r, *d)) return 1;
    if (!Egal_XZ(r, *a)) return Angles_Entrelaces(r, *a, *b, *c, *d) ? 0 : 1;
    // At a itself the vector from r to a has no usable direction, so aPrev supplies it, and cPrev
    // does the same when r is also at c.
    const POINT3D& fourth = Egal_XZ(r, *c) ? *cPrev : *c;
    return Angles_Entrelaces(*a, *aPrev, *b, fourth, *d) ? 0 : 1;
}
