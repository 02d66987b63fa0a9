// Coons meshes of curve objects: the filled mesh passes through its curves, moves with them, and curves that do
// not close into a loop give NULL with the inputs unchanged.
#include <cmath>

#include "host/mesh_checker.h"
#include "nurbs/support.h"

using namespace nurbs_test;
using dvxtest::meshIsSound;
using dvxtest::surfaceArea;

namespace {

using CoonsShapes = NurbsTest;

using dvxtest::Object;

/// An open polyline of `count` points from p to q, lifted by `bulge` along a sine.
Object side(POINT3D p, POINT3D q, int count, float bulge = 0) {
    std::vector<POINT3D> pts;
    for (int k = 0; k < count; ++k) {
        const float t = float(k) / (count - 1), lift = bulge * std::sin(float(M_PI) * t);
        pts.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z) + lift});
    }
    return Object(Cree_forme_courbe(pts.data(), count, 1));
}

std::vector<POINT3D> pointsOf(const GEN3D* g) {
    return {g->mesh.points, g->mesh.points + g->mesh.pointCount};
}

/// Whether the object holds exactly these points, in this order.
bool holds(const GEN3D* g, const std::vector<POINT3D>& points) {
    if (g->mesh.pointCount != int32_t(points.size())) return false;
    for (size_t i = 0; i < points.size(); ++i) {
        const POINT3D &a = g->mesh.points[i], &b = points[i];
        if (a.x != b.x || a.y != b.y || a.z != b.z) return false;
    }
    return true;
}

/// Distance from p to the nearest segment of the curves' polylines.
double toCurves(const POINT3D& p, const std::vector<const GEN3D*>& curves) {
    double best = 1e30;
    for (const GEN3D* c : curves)
        for (int k = 0; k + 1 < c->mesh.pointCount; ++k) {
            const P3 a = p3(c->mesh.points[k]), b = p3(c->mesh.points[k + 1]), q = p3(p);
            const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z, len = dx * dx + dy * dy + dz * dz;
            double t = len > 0 ? ((q.x - a.x) * dx + (q.y - a.y) * dy + (q.z - a.z) * dz) / len : 0;
            t = std::clamp(t, 0.0, 1.0);
            best = std::min(best, dist(q, P3{a.x + t * dx, a.y + t * dy, a.z + t * dz}));
        }
    return best;
}

/// Whether some point of the mesh lies at p.
bool hasPoint(const GEN3D* g, const POINT3D& p) {
    for (int i = 0; i < g->mesh.pointCount; ++i)
        if (dist(g->mesh.points[i], p) < 1e-4) return true;
    return false;
}

TEST_F(CoonsShapes, TriangleFillsThreeChainedCurvesAndMovesWithThem) {
    for (const int type : {1, 2, 3}) {
        SCOPED_TRACE(type);
        for (const float z : {0.0f, 100.0f}) {
            const POINT3D a{0, 0, z}, b{6, 0, z}, c{2, 5, z};
            // Given out of order, one reversed: the chain is b-a (reversed), b-c, c-a.
            const Object s0 = side(b, c, 4, 1.0f), s1 = side(b, a, 6), s2 = side(c, a, 5, -0.5f);
            const auto before = pointsOf(s1.get());
            const Object t(TriCoons_REP3D(s0.get(), s1.get(), s2.get(), type));
            ASSERT_NE(t, nullptr);
            EXPECT_TRUE(meshIsSound(t.get()));
            EXPECT_EQ(t->mesh.pointCount, 21);
            EXPECT_EQ(t->mesh.facetCount, 25);
            EXPECT_TRUE(holds(s1.get(), before));  // the caller's curve is not reversed
            for (const POINT3D& v : {a, b, c}) EXPECT_TRUE(hasPoint(t.get(), v));
            // The border of the triangle (row 0, first and last point of each row) lies on the curves.
            const std::vector<const GEN3D*> all{s0.get(), s1.get(), s2.get()};
            int start = 0;
            for (int r = 0; r < 6; ++r) {
                const int len = 6 - r;
                EXPECT_LT(toCurves(t->mesh.points[start], all), 1e-4) << r;
                EXPECT_LT(toCurves(t->mesh.points[start + len - 1], all), 1e-4) << r;
                if (r == 0) {
                    for (int k = 0; k < len; ++k) EXPECT_LT(toCurves(t->mesh.points[k], all), 1e-4) << k;
                }
                start += len;
            }
            // Flat sides at height z give a flat triangle at z whatever the blend.
            if (z == 100.0f) {
                const Object f(TriCoons_REP3D(side(a, b, 4).get(), side(b, c, 4).get(), side(c, a, 4).get(), type));
                ASSERT_NE(f, nullptr);
                for (int i = 0; i < f->mesh.pointCount; ++i) EXPECT_NEAR(f->mesh.points[i].z, 100, 1e-3) << i;
            }
        }
    }
}

TEST_F(CoonsShapes, UnchainedCurvesGiveNullAndStayUnchanged) {
    const POINT3D a{0, 0, 0}, b{4, 0, 0}, c{4, 3, 0}, d{0, 3, 0}, far{9, 9, 9};
    const Object ab = side(a, b, 3), bc = side(b, c, 4), cd = side(c, d, 3), dfar = side(d, far, 4), ca = side(c, a, 5),
                 bfar = side(b, far, 3);
    struct Case {
        std::vector<GEN3D*> curves;
    };
    const std::vector<Case> cases = {
        {{ab.get(), bc.get(), bfar.get()}},                        // three curves that do not close
        {{ab.get(), bc.get(), cd.get(), dfar.get()}},              // four curves, the last one missing the start
        {{ab.get(), bc.get(), cd.get(), dfar.get(), bfar.get()}},  // five that end away from the start
        {{ab.get(), bc.get()}},                                    // two curves that do not meet at both ends
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<std::vector<POINT3D>> before;
        for (GEN3D* g : cases[i].curves) before.push_back(pointsOf(g));
        EXPECT_EQ(Forme_Coons(cases[i].curves.data(), int32_t(cases[i].curves.size()), 1, 1), nullptr);
        for (size_t k = 0; k < before.size(); ++k) EXPECT_TRUE(holds(cases[i].curves[k], before[k])) << k;
    }
    EXPECT_EQ(TriCoons_REP3D(ab.get(), bc.get(), bfar.get(), 1), nullptr);
    EXPECT_EQ(Forme_Coons(nullptr, 3, 1, 1), nullptr);
}

TEST_F(CoonsShapes, FourCurvesFillTheBilinearGridAndKeepTheirBorders) {
    const POINT3D a{0, 0, 5}, b{4, 0, 5}, c{4, 3, 5}, d{0, 3, 5};
    // Shuffled and partly reversed; opposite sides of different counts are resampled to the larger one.
    const Object ab = side(a, b, 5), cb = side(c, b, 4), cd = side(c, d, 5), ad = side(a, d, 3);
    std::vector<GEN3D*> curves{cd.get(), ab.get(), ad.get(), cb.get()};
    const Object g(Forme_Coons(curves.data(), 4, 1, 1));
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(meshIsSound(g.get()));
    EXPECT_EQ(g->mesh.pointCount, 5 * 4);
    EXPECT_EQ(g->mesh.facetCount, 4 * 3);
    for (int i = 0; i < g->mesh.pointCount; ++i) {
        const POINT3D& p = g->mesh.points[i];
        EXPECT_NEAR(p.z, 5, 1e-4);
        EXPECT_TRUE(p.x > -1e-4 && p.x < 4 + 1e-4 && p.y > -1e-4 && p.y < 3 + 1e-4) << i;
    }
    for (const POINT3D& v : {a, b, c, d}) EXPECT_TRUE(hasPoint(g.get(), v));
    // A bent side moves the mesh border with it; the Hermite grid (both types 0) keeps the borders too.
    for (const int type : {1, 0}) {
        SCOPED_TRACE(type);
        const Object bent = side(a, b, 5, 2.0f);
        std::vector<GEN3D*> moved{bent.get(), cb.get(), cd.get(), ad.get()};
        const Object h(Forme_Coons(moved.data(), 4, type, type));
        ASSERT_NE(h, nullptr);
        const std::vector<const GEN3D*> sides{bent.get(), cb.get(), cd.get(), ad.get()};
        for (int k = 0; k < bent->mesh.pointCount; ++k) EXPECT_TRUE(hasPoint(h.get(), bent->mesh.points[k])) << k;
        int onBorder = 0;
        for (int i = 0; i < h->mesh.pointCount; ++i) onBorder += toCurves(h->mesh.points[i], sides) < 1e-4;
        EXPECT_GE(onBorder, 2 * 5 + 2 * 4 - 4);
    }
}

TEST_F(CoonsShapes, HermiteGridsCrossVectorsCancelIntoTheCubicBlend) {
    // The fixed cross-boundary vectors enter through the boundary terms and the corner matrix alike, so with
    // both types 0 the grid is the Coons grid of the cubic Hermite pair: no point runs off along y.
    const POINT3D a{0, 0, 5}, b{4, 0, 5}, c{4, 3, 5}, d{0, 3, 5};
    const Object ab = side(a, b, 6, 1.5f), bc = side(b, c, 5, -1.0f), dc = side(d, c, 6, 0.5f), ad = side(a, d, 5);
    std::vector<GEN3D*> curves{ab.get(), bc.get(), dc.get(), ad.get()};
    const Object hermite(Forme_Coons(curves.data(), 4, 0, 0)), cubic(Forme_Coons(curves.data(), 4, 3, 3));
    ASSERT_NE(hermite, nullptr);
    ASSERT_NE(cubic, nullptr);
    ASSERT_EQ(hermite->mesh.pointCount, 6 * 5);
    ASSERT_EQ(cubic->mesh.pointCount, hermite->mesh.pointCount);
    EXPECT_TRUE(meshIsSound(hermite.get()));
    for (int i = 0; i < hermite->mesh.pointCount; ++i)
        EXPECT_LT(dist(hermite->mesh.points[i], cubic->mesh.points[i]), 1e-3) << i;
}

TEST_F(CoonsShapes, ClosedCurveIsCutInFour) {
    // A closed polyline of 12 points around the square [0, 3]^2: four sides of 4 points, a 4 x 4 bilinear grid.
    std::vector<POINT3D> ring;
    for (int k = 0; k < 3; ++k) ring.push_back({float(k), 0, 2});
    for (int k = 0; k < 3; ++k) ring.push_back({3, float(k), 2});
    for (int k = 0; k < 3; ++k) ring.push_back({float(3 - k), 3, 2});
    for (int k = 0; k < 3; ++k) ring.push_back({0, float(3 - k), 2});
    const Object loop(Cree_forme_courbe(ring.data(), 12, 2));
    const auto before = pointsOf(loop.get());
    GEN3D* one = loop.get();
    const Object g(Forme_Coons(&one, 1, 1, 1));
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(meshIsSound(g.get()));
    EXPECT_EQ(g->mesh.pointCount, 16);
    EXPECT_EQ(g->mesh.facetCount, 9);
    for (int x = 0; x <= 3; ++x)
        for (int y = 0; y <= 3; ++y) EXPECT_TRUE(hasPoint(g.get(), POINT3D{float(x), float(y), 2})) << x << y;
    EXPECT_TRUE(holds(loop.get(), before));

    const Object open(Cree_forme_courbe(ring.data(), 12, 1));
    EXPECT_EQ(UniCoons_REP3D(open.get(), 1, 1), nullptr);
    const Object tiny(Cree_forme_courbe(ring.data(), 3, 2));  // a closed 3-point polyline has no four sides
    EXPECT_EQ(UniCoons_REP3D(tiny.get(), 1, 1), nullptr);
}

TEST_F(CoonsShapes, ClosedNurbsCurveGivesAPatchThroughIt) {
    const POINT3D centre{1, 2, 3}, rim{5, 2, 3};
    const Object circle(Cercle_NURBS_to_REP3D(&centre, &rim, 6, 4));
    ASSERT_NE(circle, nullptr);
    ASSERT_NE(circle->mesh.nurbs, nullptr);
    if (circle->flags & GEN3D_OPEN) GTEST_SKIP() << "circle curve is open";
    const Object g(UniCoons_REP3D(circle.get(), 1, 1));
    ASSERT_NE(g, nullptr);
    // Every mesh point lies inside the disc's sphere, and the rim points of the circle appear in the mesh.
    int onRim = 0;
    for (int i = 0; i < g->mesh.pointCount; ++i) {
        const double r = dist(g->mesh.points[i], centre);
        EXPECT_LT(r, 4 + 1e-3) << i;
        onRim += std::fabs(r - 4) < 1e-3;
    }
    EXPECT_GT(onRim, 8);
}

TEST_F(CoonsShapes, OtherCountsFillAroundTheCentre) {
    // A pentagon of five straight sides (5 points each) and a loop of two bent curves.
    std::vector<Object> sides;
    std::vector<POINT3D> corner;
    for (int j = 0; j < 5; ++j)
        corner.push_back({float(10 * std::cos(2 * M_PI * j / 5)), float(10 * std::sin(2 * M_PI * j / 5)), 1});
    for (int j = 0; j < 5; ++j) sides.push_back(side(corner[size_t(j)], corner[size_t((j + 1) % 5)], 5));
    std::vector<GEN3D*> curves;
    std::vector<const GEN3D*> all;
    for (auto& s : sides) curves.push_back(s.get()), all.push_back(s.get());
    const Object g(Forme_Coons(curves.data(), 5, 3, 3));
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(meshIsSound(g.get()));
    for (const POINT3D& v : corner) EXPECT_TRUE(hasPoint(g.get(), v));
    for (int i = 0; i < g->mesh.pointCount; ++i) EXPECT_NEAR(g->mesh.points[i].z, 1, 1e-4) << i;

    const POINT3D a{0, 0, 0}, b{6, 0, 0};
    const Object up = side(a, b, 7, 2.0f), down = side(b, a, 7, -2.0f);
    std::vector<GEN3D*> two{up.get(), down.get()};
    const Object lens(Forme_Coons(two.data(), 2, 1, 1));
    ASSERT_NE(lens, nullptr);
    for (int k = 0; k < 7; ++k) EXPECT_TRUE(hasPoint(lens.get(), up->mesh.points[k])) << k;
}

TEST_F(CoonsShapes, CoonsifyFillsEachFacetOfMoreThanFourPoints) {
    std::vector<POINT3D> pts;
    for (int k = 0; k < 6; ++k)
        pts.push_back({float(3 * std::cos(M_PI * k / 3)), float(3 * std::sin(M_PI * k / 3)), 4});
    pts.push_back({10, 0, 4});
    pts.push_back({12, 0, 4});
    pts.push_back({12, 2, 4});
    GEN3D* mesh = Cree_forme_courbe(pts.data(), 9, 2);
    mesh->flags = GEN3D_SHAPE;
    const Object owner(mesh);
    const int32_t hexagon[6] = {0, 1, 2, 3, 4, 5}, triangle[3] = {6, 7, 8};
    Cree_facette_forme(mesh, 6, hexagon);
    Cree_facette_forme(mesh, 3, triangle);
    GEN3D** filled = Coonsify_REP3D(mesh);
    ASSERT_NE(filled, nullptr);
    ASSERT_EQ(arraySize(reinterpret_cast<void* const*>(filled)), 1);
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(hasPoint(filled[0], pts[size_t(k)])) << k;
    Free_GEN3D(filled[0]);
    Free(filled);
}

/// A NURBS-backed curve object: the quadratic from p to q through the middle lifted by `bulge` along z.
Object arc(POINT3D p, POINT3D q, float bulge) {
    const POINT3D pts[3] = {p, {(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2 + 2 * bulge}, q};
    return Object(NURBS_to_REP3D_2(Creer_NURBS(2, pts, 3), 6));
}

TEST_F(CoonsShapes, NurbsCurvesAroundACentreUseTheirChainedOrderAndDirection) {
    // Five curves around a regular pentagon, given shuffled and two of them reversed.
    std::vector<POINT3D> corner;
    for (int j = 0; j < 5; ++j)
        corner.push_back({float(10 * std::cos(2 * M_PI * j / 5)), float(10 * std::sin(2 * M_PI * j / 5)), 3});
    const double pentagon = 5 * 0.5 * 100 * std::sin(2 * M_PI / 5);
    for (const float bulge : {0.0f, 1.5f}) {
        SCOPED_TRACE(bulge);
        std::vector<Object> sides;
        for (int j = 0; j < 5; ++j) sides.push_back(arc(corner[size_t(j)], corner[size_t((j + 1) % 5)], bulge));
        Inverser_courbe(sides[1].get());
        Inverser_courbe(sides[3].get());
        std::vector<GEN3D*> curves{sides[2].get(), sides[0].get(), sides[4].get(), sides[1].get(), sides[3].get()};
        std::vector<const GEN3D*> all(curves.begin(), curves.end());
        const auto before = pointsOf(sides[1].get());
        const Object g(Forme_Coons(curves.data(), 5, 1, 1));
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(meshIsSound(g.get()));
        EXPECT_TRUE(holds(sides[1].get(), before));
        for (const POINT3D& v : corner) EXPECT_TRUE(hasPoint(g.get(), v));
        if (bulge == 0) {
            // Flat straight sides: the pieces tile the pentagon exactly once.
            EXPECT_NEAR(surfaceArea(g.get()), pentagon, 1e-2 * pentagon);
            for (int i = 0; i < g->mesh.pointCount; ++i) EXPECT_NEAR(g->mesh.points[i].z, 3, 1e-4) << i;
        } else {
            // Each half curve is sampled at five steps: the curves' points at tenths of their range are mesh
            // points, and the centre (the mean of the middles) rises with them.
            for (const Object& side : sides)
                for (int k = 0; k <= 10; ++k) {
                    const P3 q = at(side->mesh.nurbs, k / 10.0);
                    EXPECT_TRUE(hasPoint(g.get(), POINT3D{float(q.x), float(q.y), float(q.z)})) << k;
                }
            EXPECT_TRUE(hasPoint(g.get(), POINT3D{0, 0, 3 + bulge}));
        }
    }
}

}  // namespace
