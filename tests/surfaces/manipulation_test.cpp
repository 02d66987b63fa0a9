// Direct manipulation: a dragged point moves by its displacement, the tangents it is told to keep stay, and
// a system without a sound solution changes nothing.
#include <cmath>
#include <limits>

#include "nurbs/support.h"

using namespace nurbs_test;

namespace {

using Manipulation = NurbsTest;

// The result is converted to a P3 while the local t is still alive, so callers can keep a tangent
// from before an edit and compare it with one taken afterwards.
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

// Each call builds a new curve from the same six control points, so a test may edit one curve in
// place and use another as its unedited reference.
Curve cubic() {
    return makeCurve(3, {{0, 0, 0}, {2, 5, 0}, {5, 6, 1}, {8, 2, 0}, {11, 4, 2}, {14, 0, 0}});
}

TEST_F(Manipulation, DraggedCurvePointMovesByItsDisplacement) {
    // Both dq and dt are changes, not target values: the edit is expected to add them to the
    // current point and tangent. A zero change therefore means that the tangent is kept.
    const POINT3D dq{1, -2, 0.5f}, keep{0, 0, 0}, dt{3, 0, -1};
    struct Case {
        const char* name;
        POINT3D tangentChange;
    };
    for (const Case& c : {Case{"tangent kept", keep}, Case{"tangent changed", dt}}) {
        SCOPED_TRACE(c.name);
        const Curve curve = cubic();
        // The parameter is 37 % of the way through the knot range, so it stays inside the curve
        // whatever the first and last knots are.
        const double u = 0.37 * (lastKnot(curve.get()) - firstKnot(curve.get())) + firstKnot(curve.get());
        // Both values must be read here, because the edit below overwrites the curve they are
        // computed from.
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
    // The count is 2 but only one vector is passed: d is shared, and both points are expected to
    // move by it.
    Modify_Pts_NURBS(curve.get(), params, 2, &d, curve->degree);
    EXPECT_LT(dist(minus(deBoor(curve.get(), params[0]), p0), p3d(d)), 1e-3);
    EXPECT_LT(dist(minus(deBoor(curve.get(), params[1]), p1), p3d(d)), 1e-3);
    EXPECT_LT(dist(deBoor(curve.get(), a), far), 1e-5);  // the first control point is outside the spans
}

TEST_F(Manipulation, AParameterOnAnInteriorKnotMovesTheSpanStartingThere) {
    // Knots 0 0 0 0 1 2 3 3 3 3: at u = 1 the span is the one of control points 1 .. 4. With the limit 0 only
    // local indices 0 and 3 take part: control point 1 carries the move, control point 4 has no weight at u = 1.
    // Just below the knot the span is the one ending there (control points 0 .. 3), where control point 0 has
    // next to no weight and control point 3 carries the move.
    const std::vector<double> knots = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
    const POINT3D d{0, 2, -1};
    // The carrier is the index of the one control point that is expected to take the whole move.
    struct Case {
        double u;
        int32_t carrier;
    };
    for (const auto [u, carrier] : {Case{1.0, 1}, Case{1.0 - 0.0004, 3}}) {
        SCOPED_TRACE(u);
        const Curve curve = makeCurve(3, {{0, 0, 0}, {2, 5, 0}, {5, 6, 1}, {8, 2, 0}, {11, 4, 2}, {14, 0, 0}}, knots);
        // This twin is never edited; subtracting its control points shows how far each one was
        // moved, which the curve point alone cannot tell.
        const Curve untouched =
            makeCurve(3, {{0, 0, 0}, {2, 5, 0}, {5, 6, 1}, {8, 2, 0}, {11, 4, 2}, {14, 0, 0}}, knots);
        const P3 before = deBoor(curve.get(), u);
        Modify_Pts_NURBS(curve.get(), &u, 1, &d, 0);
        EXPECT_LT(dist(minus(deBoor(curve.get(), u), before), p3d(d)), 1e-3);
        for (int32_t i = 0; i < curve->controlCount; ++i) {
            const double moved = dist(p3(curve->controls[i]), p3(untouched->controls[i]));
            if (i == carrier) {
                // A lone carrier moves by the displacement divided by its basis value. At u = 1
                // control point 1 has the value 1/4, so it moves by 4 d, about 8.9 units; just
                // below the knot control point 3 has about 1/6 and moves about 13.4. Both are far
                // above the limit of 1.
                EXPECT_GT(moved, 1) << i;
            } else {
                EXPECT_LT(moved, 1e-4) << i;
            }
        }
    }
}

TEST_F(Manipulation, ParametersJustBeforeAKnotMoveOnTheirOwnSpan) {
    // A parameter less than 0.001 before a knot is moved with the basis of the span that holds it: the point
    // there moves by exactly its displacement, whatever the span lengths around the knot.
    struct Case {
        const char* name;
        int degree;
        std::vector<POINT3D> points;
        std::vector<double> knots;
        double u;
        bool withTangent;
    };
    const std::vector<POINT3D> polyline = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}};
    const std::vector<POINT3D> hook = {{0, 0, 0}, {3, 8, 1}, {6, -2, 0}, {9, 5, 2}, {12, 0, 0}};
    // The first span is only 0.003 long and the next one is 1 long. The parameter 0.002428 used
    // with these knots lies 0.000572 before the knot at 0.003, so it belongs to the short span.
    const std::vector<double> shortSpans = {0, 0, 0, 0.003, 0.003, 1.003, 1.003, 1.003};
    // In the polyline case, u = 0.9995 gives control points 0 and 1 the weights 0.0005 and 0.9995.
    // The basis of the following span would bring in control point 2 instead of control point 0,
    // and the point would miss its target.
    const Case cases[] = {
        {"polyline at 0.9995", 1, polyline, {0, 0, 1, 2, 2}, 0.9995, false},
        {"short spans, points", 2, hook, shortSpans, 0.002428, false},
        {"short spans, point and tangent", 2, hook, shortSpans, 0.002428, true},
        {"cubic, 1e-4 before a knot 1e-5 long",
         3,
         hook,
         {0, 0, 0, 0, 0.5, 0.50001, 0.50001, 0.50001, 0.50001},
         0.4999,
         true},
    };
    // The zero vector still asks for no change of the tangent; it does not leave the tangent free.
    const POINT3D d{0, 2, -1}, still{0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Curve curve = makeCurve(c.degree, c.points, c.knots);
        const P3 before = deBoor(curve.get(), c.u), tangent = tangentAt(curve.get(), c.u);
        if (c.withTangent)
            Modify_Pt_Tan_NURBS(curve.get(), c.u, &d, &still);
        else
            Modify_Pts_NURBS(curve.get(), &c.u, 1, &d, c.degree);
        EXPECT_LT(dist(minus(deBoor(curve.get(), c.u), before), p3d(d)), 1e-4);
        if (c.withTangent) {
            const P3 now = tangentAt(curve.get(), c.u);
            // The tolerance is relative because derivatives grow as spans shrink: over a span
            // 0.003 long they are roughly 333 times those over a unit span, so a fixed limit would
            // not suit all the cases.
            EXPECT_LT(dist(now, tangent), 1e-5 * std::hypot(tangent.x, tangent.y, tangent.z));
        }
    }

    // A degree-1 patch with a knot at 0.5 along u, dragged at u = 0.4995.
    const Patch patch(patchOf(1, 1, 3, 3, [](int i, int j) {
        return POINT4D{float(10 * i), float(10 * j), float(i * j), 1};
    }));
    // Three control points of degree 1 need 3 + 1 + 1 = 5 knots. The same five values replace the
    // knots in both directions, and the copies below rely on that count.
    const double knots[5] = {0, 0, 0.5, 1, 1};
    std::copy(knots, knots + 5, patch->knotsU);
    std::copy(knots, knots + 5, patch->knotsV);
    const double pair[2] = {0.4995, 0.3};
    const P3 before = deBoorPatch(patch.get(), pair[0], pair[1]);
    Modify_Pts_Patch_NURBS(patch.get(), pair, 1, &d, 0);
    EXPECT_LT(dist(minus(deBoorPatch(patch.get(), pair[0], pair[1]), before), p3d(d)), 1e-5);
}

TEST_F(Manipulation, DraggedPatchPointMovesByItsDisplacement) {
    const POINT3D origin{0, 0, 0}, d{0.5f, -1, 4};
    const Patch patch(Grille_NURBS(&origin, 2, 3, 6, 5, PLANE_XY));
    // A patch constraint takes two consecutive numbers, u and then v, so a count of 1 reads both
    // entries.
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
            // Control point (0, 0) has the full weight at this corner, so it must move by exactly
            // d, with no scaling, and every other control point must stay where it was.
            const P3 moved = minus(p3(corner->controls[i][j]), p3(untouched->controls[i][j]));
            EXPECT_LT(dist(moved, i == 0 && j == 0 ? p3d(d) : P3{}), 1e-4) << i << "," << j;
        }
}

TEST_F(Manipulation, PatchPointAndTangentsFollow) {
    const POINT3D origin{0, 0, 0}, dq{0, 0, 2}, dt{0, 0, 5};
    const Patch patch(Grille_NURBS(&origin, 2, 3, 6, 5, PLANE_XY));
    const double pair[2] = {0.5, 0.45};
    // The patch is captured by reference and the segments are looked up on each call, so the same
    // lambda gives the tangent before and after the edit.
    auto derivative = [&](int32_t kind) {
        POINT3D t;
        const int32_t su = Indice_Segment(patch->knotsU, pair[0], patch->degreeU, patch->rowCount);
        const int32_t sv = Indice_Segment(patch->knotsV, pair[1], patch->degreeV, patch->rowLength);
        return p3(*Calcul_Tan_Patch_NURBS(patch.get(), su, sv, pair[0], pair[1], kind, &t));
    };
    // Here su and sv are the two tangent vectors, while inside the lambda the same names are
    // segment indices.
    const P3 p = patchAt(patch.get(), pair[0], pair[1]), su = derivative(2), sv = derivative(3);
    // The one vector dt is the change for both tangents, which is why both checks below compare
    // with it.
    Modify_Pt_Tan_Patch_NURBS(patch.get(), pair, 0, &dq, &dt, 0);
    EXPECT_LT(dist(minus(patchAt(patch.get(), pair[0], pair[1]), p), p3d(dq)), 1e-3);
    EXPECT_LT(dist(minus(derivative(2), su), p3d(dt)), 1e-2);
    EXPECT_LT(dist(minus(derivative(3), sv), p3d(dt)), 1e-2);
}

TEST_F(Manipulation, UnsoundSystemsChangeNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A single NaN coordinate is enough to make the request unusable; d is the finite partner, so
    // each case that uses bad has only one faulty input.
    const POINT3D bad{nan, 0, 0}, d{1, 1, 1};
    const Curve reference = cubic();
    const POINT3D origin{0, 0, 0};
    const Patch patchReference(Grille_NURBS(&origin, 2, 3, 6, 5, PLANE_XY));
    // The curve cases read these numbers as separate parameters and the patch cases as one (u, v)
    // pair.
    const double params[2] = {0.3, 0.3};
    struct Case {
        const char* name;
        // A plain function pointer accepts only lambdas without captures, so everything an edit
        // needs comes in as an argument: first the vector that is not finite, then the finite one.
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
             // The displacement is finite and only the tangent change is not, so the point must
             // stay put too: the edit is refused as a whole, not applied in part.
             Modify_Pt_Tan_Patch_NURBS(s, t, 0, &g, &b, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both objects are rebuilt for each case, so a change made by one case cannot show up as a
        // failure in the next.
        const Curve curve = cubic();
        const Patch patch(Grille_NURBS(&origin, 2, 3, 6, 5, PLANE_XY));
        c.edit(curve.get(), patch.get(), params, bad, d);
        // Both objects are compared in every case, although each edit touches only one of them;
        // the other simply has to match its reference.
        EXPECT_TRUE(Equal_NURBS(curve.get(), reference.get()));
        EXPECT_TRUE(Equal_PATCH_NURBS(patch.get(), patchReference.get()));
    }
}

}  // namespace
