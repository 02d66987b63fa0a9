// The geometric helpers, the Bernstein tables and the smoothing of polylines.
#include <cmath>

#include "fixtures.h"

using namespace modelling_test;

TEST_F(Modelling, ArcHandlesFollowTheirClosedForms) {
    const POINT3D p{0, 0, 0}, q{3, 0, 0}, along{1, 0, 0}, across{0, 1, 0};
    // Along the chord: a third of the chord, up to the rounded constants.
    EXPECT_NEAR(Tangente_arc(&p, &q, &along), 0.999975, 1e-5);
    EXPECT_NEAR(Tangente_arc(&p, &q, &across), 3 * 0.2857142857142857, 1e-6);
    EXPECT_NEAR(Norme_tg_arc(1, kPi / 2), 1.3333 / 2, 1e-9);
}

TEST_F(Modelling, TangentsOfAnOpenPolylineRunAlongItsEndsAndBisectItsCorners) {
    GEN3D* curve = makeCurve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true);
    POINT3D* t = Tangentes(curve);
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(t[0].x, 1, 1e-6);
    EXPECT_NEAR(t[2].y, 1, 1e-6);
    EXPECT_NEAR(t[1].x, std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(t[1].y, std::sqrt(0.5), 1e-6);
    Free(t);
    Free_GEN3D(curve);
    // A single point has no direction, and no NaN either.
    GEN3D* dot = makeCurve({{2, 2, 2}}, true);
    POINT3D* one = Tangentes(dot);
    EXPECT_TRUE(std::isfinite(one[0].x) && std::isfinite(one[0].y) && std::isfinite(one[0].z));
    Free(one);
    Free_GEN3D(dot);
}

TEST_F(Modelling, PlaneCrossingsOfAPolylineAnswerTheFarthestOnEachSide) {
    struct Case {
        const char* name;
        std::vector<POINT3D> pts;
        double ref;
        int32_t count;
        float first, second;
    };
    const Case cases[] = {
        {"no crossing gives the last y", {{0, 1, 0}, {0, 2, 1}, {0, 3, 2}}, 0, 1, 3, 3},
        {"one crossing", {{0, 0, 0}, {0, 4, 4}}, 0, 1, 2, 2},
        {"above and below", {{0, -3, 0}, {0, -1, 4}, {0, 1, 0}, {0, 5, 4}}, 0, 2, -2, 3},
        // Both on one side: the second value is the first rather than whatever the caller's buffer held.
        {"one side only", {{0, 1, 0}, {0, 2, 4}, {0, 3, 0}, {0, 6, 4}}, 0, 2, 4.5, 4.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float out[2] = {-777, -777};
        EXPECT_EQ(Get_Y_zcourbe(2.0, c.pts.data(), int32_t(c.pts.size()), c.ref, out), c.count);
        EXPECT_NEAR(out[0], c.first, 1e-5);
        if (c.count == 2) {
            EXPECT_NEAR(out[1], c.second, 1e-5);
        }
    }
}

TEST_F(Modelling, FlatBicubicNetsComeBackEvenlySpaced) {
    POINT3D net[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) net[4 * r + c] = POINT3D{float(c), float(r), 1.5f};
    // Moved inner points go back where an even net has them: every equation is met exactly.
    net[5] = {9, 9, 9}, net[6] = {-4, 2, 0}, net[9] = {0, 0, 7}, net[10] = {3, -3, 3};
    Moindre_degre(net);
    for (int i : {5, 6, 9, 10}) {
        EXPECT_NEAR(net[i].x, i % 4, 1e-4);
        EXPECT_NEAR(net[i].y, i / 4, 1e-4);
        EXPECT_NEAR(net[i].z, 1.5, 1e-4);
    }
    Init_lissage3D(6);
    const POINT3D* grid = Carr_B3D(net);
    ASSERT_NE(grid, nullptr);
    for (int r = 0; r <= 6; ++r)
        for (int c = 0; c <= 6; ++c) {
            EXPECT_NEAR(grid[r * 7 + c].x, 3.0 * c / 6, 1e-5);
            EXPECT_NEAR(grid[r * 7 + c].y, 3.0 * r / 6, 1e-5);
        }
    // The grid is read with the step count it is written for, whatever the table held.
    Init_lissage3D(3);
    std::vector<POINT3D> out(25);
    Creer_nuage_4(out.data(), net, 4);
    EXPECT_NEAR(out[4].x, 3, 1e-5);      // row 0 ends at column 4
    EXPECT_NEAR(out[5 + 4].y, 3, 1e-5);  // row 4
    EXPECT_NEAR(out[24].x, 2.25, 1e-5);  // inner point (3, 3) of the grid
    EXPECT_NEAR(out[24].y, 2.25, 1e-5);
}

TEST_F(Modelling, TheBernsteinTableHoldsTheCubicWeights) {
    Init_lissage(4);
    ASSERT_NE(gWindow->bernstein, nullptr);
    const float expected[3][4] = {{0.421875f, 0.421875f, 0.140625f, 0.015625f},
                                  {0.125f, 0.375f, 0.375f, 0.125f},
                                  {0.015625f, 0.140625f, 0.421875f, 0.421875f}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(gWindow->bernstein[4 * i + j], expected[i][j]);
    float* before = gWindow->bernstein;
    Init_lissage(4);
    EXPECT_EQ(gWindow->bernstein, before);
    Init_lissage(1);
    EXPECT_EQ(gWindow->bernstein, nullptr);
    const POINT3D controls[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    POINT3D out[2];
    EXPECT_EQ(Points_Bezier_courbe(controls, 4, out), 0);
}

TEST_F(Modelling, SmoothedPolylinesHaveNPointsPerSegment) {
    struct Case {
        const char* name;
        bool open;
        bool dropEdges;
        int32_t expected;
    };
    // A curve without edges (a smoothed one) still has its segments: the result is sized by segments.
    const Case cases[] = {
        {"closed", false, false, 12}, {"open", true, false, 10}, {"closed, no edges", false, true, 12}};
    const std::vector<POINT3D> square = tilted({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GEN3D* curve = makeCurve(square, c.open);
        if (c.dropEdges) {
            Free(curve->mesh.edges);
            curve->mesh.edges = nullptr;
            curve->mesh.edgeCount = 0;
        }
        POINT3D* smooth = Lissage3D(curve, 3);
        ASSERT_NE(smooth, nullptr);
        int32_t count = 0;
        POINT3D* flexible = Lissage3D_flexible(curve, &count, 3);
        EXPECT_EQ(count, c.expected);
        // Every segment starts on its corner, and the smoothed curve stays near the polyline.
        for (int32_t i = 0; i < 4 - (c.open ? 1 : 0); ++i) EXPECT_LT(dist(smooth[3 * i], square[i]), 1e-5);
        for (int32_t i = 0; i < c.expected; ++i) EXPECT_TRUE(std::isfinite(smooth[i].x));
        if (c.open) {
            EXPECT_LT(dist(smooth[9], square[3]), 1e-5);
        }
        Free(smooth);
        Free(flexible);
        Free_GEN3D(curve);
    }
}

TEST_F(Modelling, SharpCreaseRecordsKeepThePolylineAsItIs) {
    GEN3D* curve = makeCurve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {3, 1, 1}}, true);
    curve->mesh.uCount = 1;  // the three-byte form of the crease records
    curve->mesh.breaks = static_cast<uint8_t*>(Alloc(3 * curve->mesh.edgeCount, 1));
    Init_lissage(7);  // another step count in the shared table must not matter
    int32_t count = 0;
    POINT3D* out = Lissage3D_flexible(curve, &count, 5);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(count, 4);
    EXPECT_TRUE(samePoints(std::vector<POINT3D>(out, out + count), pointsOf(curve)));
    Free(out);
    // Straight edges (state 1, no continuity) are cut evenly.
    for (int32_t e = 0; e < curve->mesh.edgeCount; ++e) curve->mesh.breaks[3 * e] = 1;
    out = Lissage3D_flexible(curve, &count, 5);
    EXPECT_EQ(count, 3 * 5 + 1);
    EXPECT_NEAR(out[1].x, 0.2, 1e-6);
    Free(out);
    Free_GEN3D(curve);
}

TEST_F(Modelling, RLissageLeavesTheCallersArray) {
    std::vector<POINT3D> pts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    const std::vector<POINT3D> before = pts;
    POINT3D* out = RLissage(pts.data(), 3, 1, 4);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(samePoints(pts, before));
    EXPECT_LT(dist(out[8], pts[2]), 1e-6);
    Free(out);
}

TEST_F(Modelling, TopologyParametersFollowTheMeshLines) {
    // A 3 x 3 grid of quads: the middle edges continue straight through the regular inner vertices.
    GEN3D* grid = makeGrid(3, 3);
    ASSERT_NE(grid, nullptr);
    Topo_param p{};
    Init_Topo_param(grid, &p);
    ASSERT_NE(p.continuation, nullptr);
    ASSERT_NE(p.vertexNormals, nullptr);
    int32_t straight = 0;
    for (int32_t e = 0; e < grid->mesh.edgeCount; ++e) {
        const EDGE& edge = grid->mesh.edges[e];
        for (int end = 0; end < 2; ++end) {
            const int32_t v = end == 0 ? edge.first : edge.second, other = end == 0 ? edge.second : edge.first;
            const int32_t c = p.continuation[2 * e + end];
            if (c < 0) continue;
            // The continuing point lies on the edge's line, beyond v.
            const POINT3D& a = grid->mesh.points[other];
            const POINT3D& b = grid->mesh.points[v];
            const POINT3D& q = grid->mesh.points[c];
            const double cross = (b.x - a.x) * (q.y - b.y) - (b.y - a.y) * (q.x - b.x);
            EXPECT_NEAR(cross, 0, 1e-6);
            ++straight;
        }
    }
    EXPECT_GT(straight, 0);
    Free_Topo_param(grid, &p);
    EXPECT_EQ(p.continuation, nullptr);
    EXPECT_EQ(p.facetEdges, nullptr);
    Free_GEN3D(grid);
}
