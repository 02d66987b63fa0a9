// Patch construction, editing and Bezier conversion, checked against the surfaces they stand for.
#include "support.h"

using namespace nurbs_test;

using BezierForm = NurbsTest;
using PatchEditing = NurbsTest;
using Patches = NurbsTest;

namespace {

// Weights cycle through 1.0, 1.1 and 1.2 with (i + j) % 3, so these patches are truly rational and
// a routine that drops weights moves the surface. The counts come before the degrees here, while
// patchOf takes the degrees first: wavy(6, 5, 3, 2) has 6 x 5 points of degrees 3 and 2.
Patch wavy(int nu, int nv, int pu, int pv) {
    return Patch(patchOf(pu, pv, nu, nv, [](int i, int j) {
        return POINT4D{float(i), float(j), float(std::sin(i + 2.0 * j)), 1.0f + 0.1f * ((i + j) % 3)};
    }));
}

// The surface is defined from knot number degree to knot number count, not from the first to the
// last entry. The four helpers read the range from the record, so they hold for whatever knots an
// edit leaves behind.
double firstU(const Patch_NURBS* s) {
    return s->knotsU[s->degreeU];
}
double lastU(const Patch_NURBS* s) {
    // rowCount is the number of control points along u, and rowLength the number along v.
    return s->knotsU[s->rowCount];
}
double firstV(const Patch_NURBS* s) {
    return s->knotsV[s->degreeV];
}
double lastV(const Patch_NURBS* s) {
    return s->knotsV[s->rowLength];
}
// Takes fractions of the patch's own range, so patches with different knot ranges can be compared:
// on a range of [0, 2], a = 0.25 gives u = 0.5.
P3 patchAtFraction(const Patch_NURBS* s, double a, double b) {
    return patchAt(s, firstU(s) + a * (lastU(s) - firstU(s)), firstV(s) + b * (lastV(s) - firstV(s)));
}
// Compares 13 x 13 points at equal fractions. Two patches of the same shape but with a different
// speed or direction of parameters therefore count as different.
double greatestPatchDistance(const Patch_NURBS* a, const Patch_NURBS* b) {
    double worst = 0;
    for (int i = 0; i <= 12; ++i)
        for (int j = 0; j <= 12; ++j)
            worst =
                std::max(worst, dist(patchAtFraction(a, i / 12.0, j / 12.0), patchAtFraction(b, i / 12.0, j / 12.0)));
    return worst;
}

}  // namespace

TEST_F(Patches, SpheresLieAtTheirRadius) {
    const POINT3D centre{1, -2, 3};
    Patch sphere(Sphere_NURBS(&centre, 4));
    for (int i = 0; i <= 30; ++i)
        for (int j = 0; j <= 30; ++j) EXPECT_NEAR(dist(patchAt(sphere.get(), i / 30.0, j / 30.0), p3(centre)), 4, 1e-4);
    // The border u = 0 shrinks to one pole on the y axis through the centre: y = -2 + 4 = 2,
    // whatever v is.
    for (int j = 0; j <= 8; ++j) EXPECT_LT(dist(patchAt(sphere.get(), 0, j / 8.0), P3{1, 2, 3}), 1e-5);
    for (int j = 0; j <= 8; ++j) EXPECT_NEAR(patchAt(sphere.get(), 0.5, j / 8.0).y, -2, 1e-5);  // the equator
}

TEST_F(Patches, BoxesGridsAndTensorProducts) {
    Patch box(Brique_NURBS(ptr(POINT3D{0, 0, 0}), ptr(POINT3D{2, 4, 6})));
    // Walking v from 0 to 4 at u = 1 goes round the face y = 0, one corner for each unit. The
    // fifth entry repeats the first because the outline closes.
    const P3 corners[5] = {{0, 0, 0}, {0, 0, 6}, {2, 0, 6}, {2, 0, 0}, {0, 0, 0}};
    for (int v = 0; v <= 4; ++v) EXPECT_LT(dist(patchAt(box.get(), 1, v), corners[v]), 1e-5) << v;
    // At u = 0 the row is a single point, the middle of the face: ((0 + 2) / 2, 0, (0 + 6) / 2) =
    // (1, 0, 3).
    EXPECT_LT(dist(patchAt(box.get(), 0, 1.3), P3{1, 0, 3}), 1e-5);  // the cap is flat through the face centre
    EXPECT_NEAR(patchAt(box.get(), 0.4, 2.5).y, 0, 1e-5);
    // A count of 2 in one direction gives no grid, while the 3 x 3 grid that follows is built.
    EXPECT_EQ(Grille_NURBS(ptr(POINT3D{0, 0, 0}), 1, 1, 2, 5, PLANE_XY), nullptr);
    // With plane value 7 a record still comes back, but the origin at 5 does not reach its points:
    // x stays 0.
    Patch zero(Grille_NURBS(ptr(POINT3D{5, 5, 5}), 1, 1, 3, 3, 7));
    EXPECT_EQ(zero->controls[2][2].x, 0);
    // Four points spaced by 2 end at x = 1 + 3 * 2 = 7, and five spaced by 3 end at z = 1 + 4 * 3
    // = 13. The plane XZ leaves y at the origin's 1.
    Patch grid(Grille_NURBS(ptr(POINT3D{1, 1, 1}), 2, 3, 4, 5, PLANE_XZ));
    EXPECT_NEAR(patchAt(grid.get(), 1, 1).x, 7, 1e-5);
    EXPECT_NEAR(patchAt(grid.get(), 1, 1).z, 13, 1e-5);
    EXPECT_NEAR(patchAt(grid.get(), 0.3, 0.6).y, 1, 1e-6);
    Curve u = makeCurve(2, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}), v = makeCurve(1, {{0, 0, 0}, {0, 0, 1}});
    std::vector<POINT3D> r0{{0, 0, 0}, {0, 0, 1}}, r1{{1, 1, 0}, {1, 1, 1}}, r2{{2, 0, 0}, {2, 0, 1}};
    // Each row of the net belongs to one point of u and runs along v. The pointers refer to the
    // vectors above, which must outlive the call.
    POINT3D* net[3] = {r0.data(), r1.data(), r2.data()};
    Patch product(Extrude_Patch_NURBS(u.get(), v.get(), net));
    for (double s : {0.0, 0.3, 1.0}) EXPECT_LT(dist(patchAt(product.get(), s, 0), at(u.get(), s)), 1e-5);
    EXPECT_NEAR(patchAt(product.get(), 0.3, 0.5).z, 0.5, 1e-5);
}

TEST_F(Patches, LoftsThroughCurvesOfDifferentKindsKeepEveryCurve) {
    Curve line = makeCurve(1, {{0, 0, 0}, {4, 0, 0}});
    // Half a circle of radius 2 round (2, 0, 3). It is rational and curved while the other section
    // is a straight segment of degree 1, so the loft has to bring both to a common degree and knot
    // vector without moving either.
    Curve arc(Arc_NURBS(ptr(POINT3D{2, 0, 3}), 0, 0, ptr(POINT3D{4, 0, 3}), ptr(POINT3D{0, 0, 3}), 3.14159265358979,
                        PLANE_XY));
    NURBS* family[2] = {line.get(), arc.get()};
    Patch loft(Geode_Patch(family, 2, 1));
    ASSERT_NE(loft, nullptr);
    // v = 0 is the line and v = 1 the arc: each border lies on its curve.
    for (int k = 0; k <= 20; ++k) {
        EXPECT_NEAR(patchAtFraction(loft.get(), k / 20.0, 0).y, 0, 1e-4);
        EXPECT_NEAR(dist(patchAtFraction(loft.get(), k / 20.0, 1), P3{2, 0, 3}), 2, 1e-3);
    }
    // One curve leaves nothing to loft between.
    EXPECT_EQ(Geode_Patch(family, 1, 1), nullptr);
    Curve c0 = makeCurve(2, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}), c1 = makeCurve(2, {{0, 0, 1}, {1, 2, 1}, {2, 0, 1}}),
          c2 = makeCurve(2, {{0, 0, 2}, {1, 1, 2}, {2, 0, 2}});
    NURBS* three[3] = {c0.get(), c1.get(), c2.get()};
    Patch skin(Geode2_Patch(three, 3, 2));
    ASSERT_NE(skin, nullptr);
    for (int k = 0; k < 3; ++k)
        for (int t = 0; t <= 10; ++t) {
            // The skin passes through the curves at the parameters of the sections.
            double best = 1e300;
            // The test does not assume at which v a section lies, so it scans v and keeps the
            // nearest point. The sections span z from 0 to 2, so 400 steps are roughly 0.005
            // apart, hence a looser tolerance than in the border checks.
            for (int s = 0; s <= 400; ++s)
                best = std::min(best, dist(patchAtFraction(skin.get(), t / 10.0, s / 400.0), at(three[k], t / 10.0)));
            EXPECT_LT(best, 5e-3) << k << " " << t;
        }
}

TEST_F(Patches, IsoCurvesLieOnThePatch) {
    Patch s = wavy(6, 5, 3, 2);
    // Holds v at 0.4 and runs along u; Colonne2_Patch below holds u and runs along v.
    Curve iso(Ligne2_Patch(s.get(), 0.4, 0, 1));
    ASSERT_NE(iso, nullptr);
    for (int k = 0; k <= 20; ++k) EXPECT_LT(dist(at(iso.get(), k / 20.0), patchAt(s.get(), k / 20.0, 0.4)), 1e-4);
    // The extracted piece has its own range from 0 to 1, not 0.2 to 0.9: parameter 0.5 on it is v
    // = 0.2 + 0.7 * 0.5 = 0.55 on the patch.
    Curve part(Colonne2_Patch(s.get(), 0.7, 0.2, 0.9));
    ASSERT_NE(part, nullptr);
    for (int k = 0; k <= 20; ++k)
        EXPECT_LT(dist(at(part.get(), k / 20.0), patchAt(s.get(), 0.7, 0.2 + 0.7 * k / 20.0)), 1e-4);
    // Refused because the fixed parameter lies outside the patch.
    EXPECT_EQ(Ligne2_Patch(s.get(), 1.5, 0, 1), nullptr);
    // An interval only 0.0005 long is refused as well.
    EXPECT_EQ(Colonne2_Patch(s.get(), 0.5, 0.3, 0.3005), nullptr);
    NURBS *a, *b, *c, *d;
    // The return value is the last of the four borders, so it must not be freed in addition to d.
    // Here a is the border v = 0 and d the border u = 1.
    EXPECT_EQ(Frontieres_Patch(s.get(), &a, &b, &c, &d), d);
    EXPECT_LT(dist(at(a, 0.5), patchAt(s.get(), 0.5, 0)), 1e-5);
    EXPECT_LT(dist(at(d, 0.5), patchAt(s.get(), 1, 0.5)), 1e-5);
    for (NURBS* curve : {a, b, c, d}) Free_NURBS(curve);
}

TEST_F(PatchEditing, ElevationReversalAndColumns) {
    for (int direction = 0; direction < 2; ++direction) {
        // Elevation works in place, hence the copy. Degrees 3 and 2 add up to 5, so a sum of 6
        // proves one step in either direction.
        Patch s = wavy(6, 5, 3, 2), raised(Affecter_Patch_NURBS(s.get()));
        direction ? Augmenter_Degre_Patch_En_V(raised.get()) : Augmenter_Degre_Patch_En_U(raised.get());
        EXPECT_EQ(raised->degreeU + raised->degreeV, 6);
        EXPECT_LT(greatestPatchDistance(s.get(), raised.get()), 1e-4);
    }
    Patch s = wavy(4, 4, 2, 2), back(Affecter_Patch_NURBS(s.get()));
    Renverser_Patch_NURBS_En_U(back.get());
    for (int k = 0; k <= 10; ++k)
        EXPECT_LT(dist(patchAtFraction(back.get(), 1 - k / 10.0, 0.3), patchAtFraction(s.get(), k / 10.0, 0.3)), 1e-5);
    // Reversing twice must restore the record itself, not just the shape. With 4 points of degree
    // 2 the only inner knot is 0.5, which maps to itself.
    Renverser_Patch_NURBS_En_U(back.get());
    EXPECT_TRUE(Equal_PATCH_NURBS(back.get(), s.get()));
    Patch three = wavy(3, 3, 2, 2);
    // Fixes the v knots at 0 0 0 1 1 1, on which the vector expected below depends.
    for (int k = 0; k < three->knotCountV; ++k) three->knotsV[k] = k < 3 ? 0 : 1;
    std::vector<POINT3D> points(3, POINT3D{9, 9, 9});
    std::vector<double> weights(3, 1.0);
    // One point and one weight are read for each of the three rows. The old end knot 1 becomes an
    // inner knot and the new end lies one step further, at 2; 4 points of degree 2 need 7 knots.
    Ajouter_Ligne_Ctrl_Patch(points.data(), weights.data(), three.get());
    EXPECT_EQ(std::vector<double>(three->knotsV, three->knotsV + 7), (std::vector<double>{0, 0, 0, 1, 2, 2, 2}));
    EXPECT_EQ(Retirer_Ligne_Ctrl_Patch(three.get()), 1);
    EXPECT_EQ(three->rowLength, 3);
    // A record without control points has no line to remove, and the result 0 says so.
    Patch empty(New_Patch_NURBS(2, 2));
    EXPECT_EQ(Retirer_Ligne_Ctrl_Patch(empty.get()), 0);
}

TEST_F(PatchEditing, CuttingKeepsTheSurfaceAndRefusesBadRanges) {
    Patch s = wavy(7, 6, 3, 2);
    Patch piece(Cut_Piece_Patch_NURBS(s.get(), 0.2, 0.7, 0.1, 0.8));
    ASSERT_NE(piece, nullptr);
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) {
            // The piece keeps the parameters of the source instead of being rescaled to [0, 1], so
            // the same u and v are given to both: i = 4 means u = 0.45 on each.
            const double u = 0.2 + 0.5 * i / 8, v = 0.1 + 0.7 * j / 8;
            EXPECT_LT(dist(patchAt(piece.get(), u, v), patchAt(s.get(), u, v)), 1e-4);
        }
    // Equal bounds inside the u range are accepted when v has a real extent. The result is a
    // single row of points, in effect a curve along v.
    Patch strip(Cut_Piece_Patch_NURBS(s.get(), 0.5, 0.5, 0, 1));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->rowCount, 1);
    struct Refusal {
        double ua, ub, va, vb;
    } refusals[] = {{0.3, 0.3, 0.6, 0.6}, {0.7, 0.2, 0, 1}, {0, 1, -1, 0.5}, {0, 1.5, 0, 1}, {0, 0, 0, 1}};
    for (const Refusal& r : refusals) EXPECT_EQ(Cut_Piece_Patch_NURBS(s.get(), r.ua, r.ub, r.va, r.vb), nullptr);
}

TEST_F(PatchEditing, JoiningAlongEveryBorderKeepsBothPatches) {
    Patch whole = wavy(7, 6, 3, 2);
    Patch left(Cut_Piece_Patch_NURBS(whole.get(), 0, 0.5, 0, 1)),
        right(Cut_Piece_Patch_NURBS(whole.get(), 0.5, 1, 0, 1));
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // The halves meet at u = 0.5 of the whole. Swapping or reversing puts the shared border at a
    // different end of each operand, so the join has to find which borders coincide rather than
    // rely on the order of its arguments.
    struct Case {
        const char* name;
        bool reverseFirst, reverseSecond, swap;
    } cases[] = {{"in order", false, false, false},
                 {"swapped", false, false, true},
                 {"first reversed in u", true, false, false},
                 {"second reversed in u", false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Patch a(Affecter_Patch_NURBS(left.get())), b(Affecter_Patch_NURBS(right.get()));
        if (c.reverseFirst) Renverser_Patch_NURBS_En_U(a.get());
        if (c.reverseSecond) Renverser_Patch_NURBS_En_U(b.get());
        Patch joined(c.swap ? Concat_Patch_NURBS(b.get(), a.get()) : Concat_Patch_NURBS(a.get(), b.get()));
        ASSERT_NE(joined, nullptr);
        // Every point of the whole surface is on the joined one.
        for (int i = 0; i <= 10; ++i)
            for (int j = 0; j <= 6; ++j) {
                // Direction and speed along u may differ after the join, so only v is matched by
                // fraction and u is scanned. Control points span x from 0 to 6, so 200 steps are
                // about 0.03 apart in x, which the tolerance of 0.05 allows for.
                const P3 q = patchAt(whole.get(), i / 10.0, j / 6.0);
                double best = 1e300;
                for (int a2 = 0; a2 <= 200; ++a2)
                    best = std::min(best, dist(patchAtFraction(joined.get(), a2 / 200.0, j / 6.0), q));
                EXPECT_LT(best, 0.05) << i << " " << j;
            }
    }
    // Lifted by 50 in z, this patch shares no border with the left half, so there is nothing to
    // join along.
    Patch far = wavy(4, 4, 2, 2);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) far->controls[i][j].z += 50;
    EXPECT_EQ(Concat_Patch_NURBS(left.get(), far.get()), nullptr);
    // Without a second patch the result is a separate copy of the first, with its own owner.
    Patch copy(Concat_Patch_NURBS(left.get(), nullptr));
    EXPECT_TRUE(Equal_PATCH_NURBS(copy.get(), left.get()));
}

TEST_F(PatchEditing, CappingATube) {
    // A tube: circles along u, closed in v.
    std::vector<Curve> rings;
    for (int k = 0; k < 3; ++k)
        rings.push_back(Curve(Cercle_NURBS(ptr(POINT3D{0, 0, float(k)}), ptr(POINT3D{2, 0, float(k)}), PLANE_XY)));
    NURBS* family[3] = {rings[0].get(), rings[1].get(), rings[2].get()};
    Patch tube(Geode_Patch(family, 3, 1));
    ASSERT_NE(tube, nullptr);
    // The rings run along u, so the tube is closed in u and its open ends are the v borders.
    EXPECT_EQ(Fermer_Patch_NURBS(tube.get(), false, false, true, true), nullptr);
    // The first two flags ask for caps on the v borders and the last two on the u borders.
    Patch capped(Fermer_Patch_NURBS(tube.get(), true, true, false, false));
    ASSERT_NE(capped, nullptr);
    EXPECT_GT(capped->rowLength * capped->rowCount, tube->rowLength * tube->rowCount);
    // Both ends are now closed by discs through the ring centres.
    bool bottom = false, top = false;
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j) {
            const P3 q = patchAtFraction(capped.get(), i / 20.0, j / 20.0);
            // The tube wall is 2 away from its axis, so a sample within 0.05 of a ring centre can
            // only come from a cap.
            bottom |= dist(q, P3{0, 0, 0}) < 0.05;
            top |= dist(q, P3{0, 0, 2}) < 0.05;
        }
    EXPECT_TRUE(bottom);
    EXPECT_TRUE(top);
    // This sheet has no closed border in either direction, so all four flags together still give
    // no cap.
    Patch flat = wavy(4, 4, 2, 2);
    EXPECT_EQ(Fermer_Patch_NURBS(flat.get(), true, true, true, true), nullptr);
}

TEST_F(BezierForm, CubicCurvesConvertToTheirSpansAndBack) {
    // With 4 points a cubic has a single span, and its control points already are the Bezier
    // points.
    Curve single = makeCurve(3, {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}});
    Bezier* one = NURBS_To_Bezier(single.get());
    ASSERT_EQ(one->pointCount, 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_LT(dist(POINT3D{one->points[k].x, one->points[k].y, one->points[k].z}, single->controls[k]), 1e-6);
    Free_Bezier(one);
    Curve two = makeCurve(3, {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}, {6, 1, 0}});
    Curve before(Affecter_NURBS(two.get()));
    Bezier* b = NURBS_To_Bezier(two.get());
    // Five points of degree 3 make two spans. Each adds three points to a shared start: 2 * 3 + 1
    // = 7.
    ASSERT_EQ(b->pointCount, 7);
    EXPECT_TRUE(Equal_NURBS(two.get(), before.get()));
    Curve back(Bezier_To_NURBS(b));
    // The inner knot 1 comes back three times, one for each degree, since the spans are now
    // separate Bezier pieces: 7 + 3 + 1 = 11 knots.
    EXPECT_EQ(knotsOf(back.get()), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}));
    EXPECT_LT(greatestDistance(back.get(), two.get()), 1e-4);
    b->points[2].t = 0.5f;  // ignored by the curve form
    Curve same(Bezier_To_NURBS(b));
    EXPECT_EQ(same->weights[2], 1.0);
    Free_Bezier(b);
    // No polynomial curve is an exact circle, and the curve form carries no weights, so the
    // conversion is refused.
    Curve circle(Cercle_NURBS(ptr(POINT3D{0, 0, 0}), ptr(POINT3D{1, 0, 0}), PLANE_XY));
    EXPECT_EQ(NURBS_To_Bezier(circle.get()), nullptr);
    // Same points as the first curve, which converts, so the single weight different from 1 is
    // what causes the refusal.
    Curve light = makeCurve(3, {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}}, {}, {1, 0.00001, 1, 1});
    EXPECT_EQ(NURBS_To_Bezier(light.get()), nullptr);
}

TEST_F(BezierForm, BicubicPatchesConvertAndBack) {
    Patch s(patchOf(3, 3, 5, 6, [](int i, int j) { return POINT4D{float(i), float(j), float(std::cos(i * j)), 1}; }));
    Bezier_Patch* b = NURBS_To_Bezier_Patch(s.get());
    ASSERT_NE(b, nullptr);
    // Five rows make two cubic spans and 2 * 3 + 1 = 7 rows; six columns make three spans and 3 *
    // 3 + 1 = 10 columns.
    EXPECT_EQ(b->rowCount, 7);
    EXPECT_EQ(b->rowLength, 10);
    Patch back(Bezier_To_NURBS_Patch(b));
    EXPECT_LT(greatestPatchDistance(back.get(), s.get()), 1e-4);
    // Unlike the curve form, the patch form takes t as the weight of the point.
    b->rows[1][1].t = 0.5f;
    Patch weighted(Bezier_To_NURBS_Patch(b));
    EXPECT_EQ(weighted->weights[1][1], 0.5);
    Free_Bezier_Patch(b);
}

TEST_F(PatchEditing, BalancingPatchKnotsGivesOneVectorAndMovesNeitherSurface) {
    struct Case {
        const char* name;
        int nuA, nvA, nuB, nvB;
        bool alongU;
    };
    // In the first case A has the inner knot 0.5 and B has 0.2, 0.4, 0.6 and 0.8, so both must
    // gain knots, not just the shorter vector.
    const Case cases[] = {{"u, more rows in B", 5, 4, 8, 4, true},
                          {"u, more rows in A", 9, 5, 6, 6, true},
                          {"v, more columns in B", 4, 5, 4, 9, false},
                          {"v, rational rows of different lengths", 6, 7, 5, 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Patch a = wavy(c.nuA, c.nvA, 3, 2), b = wavy(c.nuB, c.nvB, 3, 2);
        // Balancing changes both patches in place. The same arguments to wavy give identical
        // patches, so a second call serves as the state before.
        const Patch beforeA = wavy(c.nuA, c.nvA, 3, 2), beforeB = wavy(c.nuB, c.nvB, 3, 2);
        if (c.alongU)
            Equilibrer_Noeuds_En_U(a.get(), b.get());
        else
            Equilibrer_Noeuds_En_V(a.get(), b.get());
        const double* Ka = c.alongU ? a->knotsU : a->knotsV;
        const double* Kb = c.alongU ? b->knotsU : b->knotsV;
        const int ma = c.alongU ? a->knotCountU : a->knotCountV, mb = c.alongU ? b->knotCountU : b->knotCountV;
        // Must stop the test on a mismatch, as the loop below indexes both vectors with the length
        // of the first.
        ASSERT_EQ(ma, mb);
        for (int k = 0; k < ma; ++k) EXPECT_NEAR(Ka[k], Kb[k], 1e-3) << k;
        EXPECT_LT(greatestPatchDistance(a.get(), beforeA.get()), 1e-3);
        EXPECT_LT(greatestPatchDistance(b.get(), beforeB.get()), 1e-3);
    }
}
