// Direct manipulation: a dragged point moves by its displacement, the tangents it is told to keep stay, and
// a system without a sound solution changes nothing.
#include <cmath>
#include <limits>

#include "nurbs/support.h"

using namespace nurbs_test;

namespace {

using Manipulation = NurbsTest;

P3 tangentAt(const NURBS* c, double u) {
    POINT3D t;
    return p3(*Tangente_NURBS(&t, c, u));
}
P3 minus(const P3& a, const P3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
P3 p3d(const POINT3D& p) {
    return p3(p);
}

Curve cubic() {
    return makeCurve(3, {{0, 0, 0}, {2, 5, 0}, {5, 6, 1}, {8, 2, 0}, {11, 4, 2}, {14, 0, 0}});
}

TEST_F(Manipulation, DraggedCurvePointMovesByItsDisplacement) {
    const POINT3D dq{1, -2, 0.5f}, keep{0, 0, 0}, dt{3, 0, -1};
    struct Case {
        const char* name;
        POINT3D tangentChange;
    };
    for (const Case& c : {Case{"tangent kept", keep}, Case{"tangent changed", dt}}) {
        SCOPED_TRACE(c.name);
        const Curve curve = cubic();
        const double u = 0.37 * (lastKnot(curve.get()) - firstKnot(curve.get())) + firstKnot(curve.get());
        const P3 before = deBoor(curve.get(), u), tangent = tangentAt(curve.get(), u);
        Modify_Pt_Tan_NURBS(curve.get(), u, &dq, &c.tangentChange);
        EXPECT_LT(dist(minus(deBoor(curve.get(), u), before), p3d(dq)), 1e-3);
        EXPECT_LT(dist(minus(tangentAt(curve.get(), u), tangent), p3d(c.tangentChange)), 2e-3);
    }
}

TEST_F(Manipulation, SeveralCurvePointsMoveTogether) {
    const Curve curve = cubic();
    const double a = firstKnot(curve.get()), b = lastKnot(curve.get());
    const double params[2] = {a + 0.41 * (b - a), a + 0.47 * (b - a)};
    const P3 p0 = deBoor(curve.get(), params[0]), p1 = deBoor(curve.get(), params[1]);
    const P3 far = deBoor(curve.get(), a);
    const POINT3D d{0, 3, -1};
    Modify_Pts_NURBS(curve.get(), params, 2, &d, curve->degree);
    EXPECT_LT(dist(minus(deBoor(curve.get(), params[0]), p0), p3d(d)), 1e-3);
    EXPECT_LT(dist(minus(deBoor(curve.get(), params[1]), p1), p3d(d)), 1e-3);
    EXPECT_LT(dist(deBoor(curve.get(), a), far), 1e-5);  // the first control point is outside the spans
}

TEST_F(Manipulation, AParameterOnAnInteriorKnotMovesTheSpanStartingThere) {
    // Knots 0 0 0 0 1 2 3 3 3 3: at u = 1 (and within 0.001 below it) the span is the one of control points
    // 1 .. 4. With the limit 0 only local indices 0 and 3 take part: control point 1 carries the move, control
    // point 4 has no weight at u = 1. In the span ending at the knot, control point 3 would have moved instead.
    const std::vector<double> knots = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
    const POINT3D d{0, 2, -1};
    for (const double u : {1.0, 1.0 - 0.0004}) {
        SCOPED_TRACE(u);
        const Curve curve = makeCurve(3, {{0, 0, 0}, {2, 5, 0}, {5, 6, 1}, {8, 2, 0}, {11, 4, 2}, {14, 0, 0}}, knots);
        const Curve untouched =
            makeCurve(3, {{0, 0, 0}, {2, 5, 0}, {5, 6, 1}, {8, 2, 0}, {11, 4, 2}, {14, 0, 0}}, knots);
        const P3 before = deBoor(curve.get(), u);
        Modify_Pts_NURBS(curve.get(), &u, 1, &d, 0);
        EXPECT_LT(dist(minus(deBoor(curve.get(), u), before), p3d(d)), 1e-3);
        for (int32_t i = 0; i < curve->controlCount; ++i) {
            const double moved = dist(p3(curve->controls[i]), p3(untouched->controls[i]));
            if (i == 1) {
                EXPECT_GT(moved, 1) << i;
            } else {
                EXPECT_LT(moved, 1e-4) << i;
            }
        }
    }
}

TEST_F(Manipulation, DraggedPatchPointMovesByItsDisplacement) {
    const POINT3D origin{0, 0, 0}, d{0.5f, -1, 4};
    const Patch patch(Grille_NURBS(&origin, 2, 3, 6, 5, PLANE_XY));
    const double pair[2] = {0.55, 0.3};
    const P3 before = patchAt(patch.get(), pair[0], pair[1]);
    Modify_Pts_Patch_NURBS(patch.get(), pair, 1, &d, 0);
    EXPECT_LT(dist(minus(patchAt(patch.get(), pair[0], pair[1]), before), p3d(d)), 1e-3);

    // At the corner of the first knots only control point (0, 0) carries the surface.
    const Patch corner(Grille_NURBS(&origin, 2, 3, 6, 5, PLANE_XY));
    const Patch untouched(Grille_NURBS(&origin, 2, 3, 6, 5, PLANE_XY));
    const double first[2] = {0, 0};
    Modify_Pts_Patch_NURBS(corner.get(), first, 1, &d, 0);
    for (int32_t i = 0; i < corner->rowCount; ++i)
        for (int32_t j = 0; j < corner->rowLength; ++j) {
            const P3 moved = minus(p3(corner->controls[i][j]), p3(untouched->controls[i][j]));
            EXPECT_LT(dist(moved, i == 0 && j == 0 ? p3d(d) : P3{}), 1e-4) << i << "," << j;
        }
}

TEST_F(Manipulation, PatchPointAndTangentsFollow) {
    const POINT3D origin{0, 0, 0}, dq{0, 0, 2}, dt{0, 0, 5};
    const Patch patch(Grille_NURBS(&origin, 2, 3, 6, 5, PLANE_XY));
    const double pair[2] = {0.5, 0.45};
    auto derivative = [&](int32_t kind) {
        POINT3D t;
        const int32_t su = Indice_Segment(patch->knotsU, pair[0], patch->degreeU, patch->rowCount);
        const int32_t sv = Indice_Segment(patch->knotsV, pair[1], patch->degreeV, patch->rowLength);
        return p3(*Calcul_Tan_Patch_NURBS(patch.get(), su, sv, pair[0], pair[1], kind, &t));
    };
    const P3 p = patchAt(patch.get(), pair[0], pair[1]), su = derivative(2), sv = derivative(3);
    Modify_Pt_Tan_Patch_NURBS(patch.get(), pair, 0, &dq, &dt, 0);
    EXPECT_LT(dist(minus(patchAt(patch.get(), pair[0], pair[1]), p), p3d(dq)), 1e-3);
    EXPECT_LT(dist(minus(derivative(2), su), p3d(dt)), 1e-2);
    EXPECT_LT(dist(minus(derivative(3), sv), p3d(dt)), 1e-2);
}

TEST_F(Manipulation, UnsoundSystemsChangeNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const POINT3D bad{nan, 0, 0}, d{1, 1, 1};
    const Curve reference = cubic();
    const POINT3D origin{0, 0, 0};
    const Patch patchReference(Grille_NURBS(&origin, 2, 3, 6, 5, PLANE_XY));
    const double params[2] = {0.3, 0.3};
    struct Case {
        const char* name;
        void (*edit)(NURBS*, Patch_NURBS*, const double*, const POINT3D&, const POINT3D&);
    };
    const Case cases[] = {
        {"curve, displacement not finite", [](NURBS* c, Patch_NURBS*, const double* t, const POINT3D& b,
                                              const POINT3D&) { Modify_Pts_NURBS(c, t, 1, &b, c->degree); }},
        {"curve, no constraint", [](NURBS* c, Patch_NURBS*, const double* t, const POINT3D&,
                                    const POINT3D& g) { Modify_Pts_NURBS(c, t, 0, &g, c->degree); }},
        {"curve point and tangent not finite", [](NURBS* c, Patch_NURBS*, const double* t, const POINT3D& b,
                                                  const POINT3D& g) { Modify_Pt_Tan_NURBS(c, t[0], &g, &b); }},
        {"patch, displacement not finite", [](NURBS*, Patch_NURBS* s, const double* t, const POINT3D& b,
                                              const POINT3D&) { Modify_Pts_Patch_NURBS(s, t, 1, &b, 0); }},
        {"patch, no constraint", [](NURBS*, Patch_NURBS* s, const double* t, const POINT3D&,
                                    const POINT3D& g) { Modify_Pts_Patch_NURBS(s, t, 0, &g, 0); }},
        {"patch point and tangents not finite",
         [](NURBS*, Patch_NURBS* s, const double* t, const POINT3D& b, const POINT3D& g) {
             Modify_Pt_Tan_Patch_NURBS(s, t, 0, &g, &b, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Curve curve = cubic();
        const Patch patch(Grille_NURBS(&origin, 2, 3, 6, 5, PLANE_XY));
        c.edit(curve.get(), patch.get(), params, bad, d);
        EXPECT_TRUE(Equal_NURBS(curve.get(), reference.get()));
        EXPECT_TRUE(Equal_PATCH_NURBS(patch.get(), patchReference.get()));
    }
}

}  // namespace
