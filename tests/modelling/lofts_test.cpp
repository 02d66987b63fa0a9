// Lofts, extrusions, repeats, sweeps and scaling.
#include <algorithm>
#include <cmath>

#include "fixtures.h"

using namespace modelling_test;

namespace {

// Both results hold one mesh, and the two meshes are the same point for point and facet for facet.
void expectOneSameMesh(const GEN3D* a, const GEN3D* b, int32_t points) {
    std::vector<const GEN3D*> la, lb;
    leaves(a, la);
    leaves(b, lb);
    ASSERT_EQ(la.size(), 1u);
    ASSERT_EQ(lb.size(), 1u);
    EXPECT_EQ(la[0]->mesh.pointCount, points);
    EXPECT_TRUE(samePoints(pointsOf(la[0]), pointsOf(lb[0])));
    ASSERT_EQ(la[0]->mesh.facetListLength, lb[0]->mesh.facetListLength);
    EXPECT_TRUE(std::equal(la[0]->mesh.facets, la[0]->mesh.facets + la[0]->mesh.facetListLength, lb[0]->mesh.facets));
    EXPECT_TRUE(dvxtest::meshIsSound(la[0], {false, true}));
}

}  // namespace

TEST_F(Modelling, GeodeCountsFollowTheLinesAndTheMode) {
    struct Case {
        const char* name;
        int lines;
        bool open;
        int mode;
        int32_t points, edges, facets;
    };
    const Case cases[] = {
        {"two open lines, open sequence", 2, true, 1, 8, 10, 3},
        {"three closed lines, closed sequence", 3, false, 2, 12, 24, 12},
        {"three open lines, closed sequence (rings)", 3, true, 2, 12, 3 * 3 + 3 * 4, 9},
        {"three closed lines, open sequence", 3, false, 1, 12, 3 * 4 + 2 * 4, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GEN3D*> lines;
        for (int l = 0; l < c.lines; ++l)
            lines.push_back(makeCurve(polygon(4, 1 + l, POINT3D{0, 0, float(l)}, {1, 0, 0}, {0, 1, 0}), c.open));
        GEN3D* group = dvxtest::groupOf(lines);
        uint8_t winding = 7;
        GEN3D* loft = Geode(group, c.mode, &winding);
        ASSERT_NE(loft, nullptr);
        EXPECT_EQ(loft->mesh.pointCount, c.points);
        EXPECT_EQ(loft->mesh.edgeCount, c.edges);
        EXPECT_EQ(loft->mesh.facetCount, c.facets);
        EXPECT_EQ((loft->flags & GEN3D_OPEN) != 0, c.open && c.mode == 1);
        EXPECT_LE(winding, 1);
        EXPECT_TRUE(dvxtest::meshIsSound(loft, {false, true}));
        Free_GEN3D(loft);
        Free_GEN3D(group);
    }
}

TEST_F(Modelling, GeodeRefusesLinesThatDoNotMatch) {
    GEN3D* a = makeCurve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true);
    GEN3D* b = makeCurve({{0, 0, 1}, {1, 0, 1}}, true);
    GEN3D* c = makeCurve({{0, 0, 2}, {1, 0, 2}, {1, 1, 2}}, true);
    // Same point count, one edge fewer: the quads would read an edge that is not there.
    Free(c->mesh.edges);
    c->mesh.edges = static_cast<EDGE*>(Alloc(1, sizeof(EDGE)));
    c->mesh.edgeCount = 1;
    uint8_t w = 0;
    GEN3D* uneven = dvxtest::groupOf({Copy_GEN3D(a), b});
    GEN3D* fewerEdges = dvxtest::groupOf({Copy_GEN3D(a), c});
    GEN3D* single = dvxtest::groupOf({Copy_GEN3D(a)});
    EXPECT_EQ(Geode(uneven, 1, &w), nullptr);
    EXPECT_EQ(Geode(fewerEdges, 1, &w), nullptr);
    EXPECT_EQ(Geode(single, 1, &w), nullptr);  // one line: Group_GEN3D gives no group
    EXPECT_EQ(Geode(a, 1, &w), nullptr);
    for (GEN3D* o : {a, uneven, fewerEdges, single}) Free_GEN3D(o);
}

TEST_F(Modelling, AClosedLoftOfClosedRingsIsATorusLikeClosedSurface) {
    // Rings of a torus placed on a circle: the closed loop of closed rings is closed and consistently wound.
    std::vector<GEN3D*> rings;
    const int n = 24, m = 12;
    const double big = 3, small = 1;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n;
        const POINT3D radial{float(std::cos(a)), float(std::sin(a)), 0};
        const POINT3D centre{float(big * radial.x), float(big * radial.y), 0};
        std::vector<POINT3D> ring = polygon(m, small, centre, radial, {0, 0, 1});
        rings.push_back(makeCurve(tilted(ring), false));
    }
    GEN3D* group = dvxtest::groupOf(rings);
    uint8_t w = 0;
    GEN3D* torus = Geode(group, 2, &w);
    ASSERT_NE(torus, nullptr);
    EXPECT_TRUE(dvxtest::meshIsSound(torus, {true, true}));
    // The polyhedral torus: |volume| below the smooth one, converging to 2 pi^2 R r^2.
    const double smooth = 2 * kPi * kPi * big * small * small;
    EXPECT_NEAR(std::fabs(dvxtest::signedVolume(torus)), smooth, 0.06 * smooth);
    Free_GEN3D(torus);
    Free_GEN3D(group);
}

TEST_F(Modelling, AProfileExtrusionAlongAStraightGuideIsAPrism) {
    // A square section standing on the xy plane, its guide a vertical line through one of its corners: every
    // copy keeps the section's size, so the side of the prism has the perimeter times the height.
    const std::vector<POINT3D> square = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    GEN3D* section = makeCurve(tilted(square), false);
    GEN3D* guide = makeCurve(tilted({{0, 0, 0}, {0, 0, 1.5}, {0, 0, 3}}), true);
    const std::vector<POINT3D> sectionBefore = pointsOf(section), guideBefore = pointsOf(guide);
    GEN3D* prism = Extrude_GEN3D(section, guide, nullptr);
    ASSERT_NE(prism, nullptr);
    EXPECT_EQ(prism->mesh.pointCount, 12);
    EXPECT_EQ(prism->mesh.facetCount, 8);
    EXPECT_NEAR(dvxtest::surfaceArea(prism), 8 * 3, 1e-3);
    EXPECT_TRUE(dvxtest::meshIsSound(prism, {false, true}));
    EXPECT_TRUE(samePoints(pointsOf(section), sectionBefore));
    EXPECT_TRUE(samePoints(pointsOf(guide), guideBefore));
    Free_GEN3D(prism);
    Free_GEN3D(guide);
    Free_GEN3D(section);
}

TEST_F(Modelling, TheGuidesDistanceFromTheAxisSetsTheSectionsSize) {
    // A cone: the guide runs from a corner of the square section towards the axis.
    const std::vector<POINT3D> square = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    GEN3D* section = makeCurve(square, false);
    GEN3D* guide = makeCurve({{1, 1, 0}, {2, 2, 1}, {0.5f, 0.5f, 2}}, true);
    GEN3D* shape = Extrude_GEN3D(section, guide, nullptr);
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->mesh.pointCount, 12);
    // Ring 1 is twice the size (the guide twice as far from the axis), ring 2 half of it, each at its level.
    EXPECT_NEAR(shape->mesh.points[4].x, -2, 1e-5);
    EXPECT_NEAR(shape->mesh.points[6].y, 2, 1e-5);
    EXPECT_NEAR(shape->mesh.points[6].z, 1, 1e-5);
    EXPECT_NEAR(shape->mesh.points[10].x, 0.5, 1e-5);
    EXPECT_NEAR(shape->mesh.points[10].z, 2, 1e-5);
    Free_GEN3D(shape);
    // An attach point on the section's centre cannot size anything: the message says so.
    writeFile("module/QUEL/newmsg.dv", "@@%8@@US@@" DVXTEST_OUT_OF_MEMORY "@@\n@@%388@@US@@On the centre@@\n");
    msgFreeMessages();
    msgMgr_Init();
    const POINT3D centre{0, 0, 0};
    GEN3D* onAxis = makeCurve({{0, 0, 0}, {0, 0, 1}}, true);
    EXPECT_EQ(Extrude_GEN3D(section, onAxis, &centre), nullptr);
    EXPECT_STREQ(eventerror, "On the centre");
    Free_GEN3D(onAxis);
    Free_GEN3D(guide);
    Free_GEN3D(section);
}

TEST_F(Modelling, ACircleCarriedToTheAxisClosesIntoACone) {
    // A ring of 32 points carried by a guide from the ring to a point of its axis: the last copy is a point, and
    // closing the open section (the base) gives a closed cone of a third of the base times the height.
    for (const double height : {0.01, 1.0, 50.0}) {
        SCOPED_TRACE(height);
        std::vector<POINT3D> ring;
        for (int k = 0; k < 32; ++k)
            ring.push_back(
                {float(std::cos(6.283185307179586 * k / 32)), float(std::sin(6.283185307179586 * k / 32)), 0});
        GEN3D* section = makeCurve(tilted(ring), false);
        GEN3D* guide = makeCurve(tilted({{1, 0, 0}, {0.5f, 0, float(height / 2)}, {0, 0, float(height)}}), true);
        GEN3D* side = Extrude_GEN3D(section, guide, nullptr);
        ASSERT_NE(side, nullptr);
        GEN3D** open = getOpenSections(side);
        GEN3D** closed = nullptr;
        int32_t sections = 0;
        while (open && open[sections]) ++sections;
        EXPECT_EQ(sections, 1);  // the base; the apex is no section
        GEN3D* cone = closeAllSections(side, &open, &closed);
        freeOpenSections(&open, &closed);
        EXPECT_TRUE(dvxtest::meshIsSound(cone, {.closed = true, .wound = true}));
        const double base = 0.5 * 32 * std::sin(6.283185307179586 / 32);
        EXPECT_NEAR(std::fabs(dvxtest::signedVolume(cone)), base * height / 3, 1e-4 * base * height);
        Free_GEN3D(cone);
        Free_GEN3D(side);
        Free_GEN3D(guide);
        Free_GEN3D(section);
    }
}

TEST_F(Modelling, SelectedPointsOfTheSectionDoNotLimitTheExtrusion) {
    const std::vector<POINT3D> square = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    GEN3D* section = makeCurve(square, false);
    ASSERT_TRUE(occurAddByIndex(section, 0));
    GEN3D* guide = makeCurve({{1, 1, 0}, {2, 2, 1}}, true);
    GEN3D* shape = Extrude_GEN3D(section, guide, nullptr);
    ASSERT_NE(shape, nullptr);
    // Every point of the second ring is scaled, not only the selected one.
    EXPECT_NEAR(shape->mesh.points[6].x, 2, 1e-5);
    EXPECT_NEAR(shape->mesh.points[5].x, 2, 1e-5);
    Free_GEN3D(shape);
    Free_GEN3D(guide);
    Free_GEN3D(section);
}

TEST_F(Modelling, RepeatedCopiesGrowAlongTheRun) {
    GEN3D* object = makeCurve({{-0.5f, 0, 0}, {0.5f, 0, 0}}, true);
    GEN3D* path = makeCurve({{0, 0, 0}, {0, 2, 0}, {0, 4, 0}}, true);
    const POINT3D ref{0, 0, 0};
    struct Case {
        const char* name;
        double scale;
        uint8_t relative;
        double sizes[3];
    };
    const Case cases[] = {{"unscaled", 1.0, 0, {1, 1, 1}},
                          {"absolute factors", 2.0, 0, {1, 1.5, 2}},
                          {"relative factors multiply", 2.0, 1, {1, 1.5, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GEN3D* copies = Repeat_On_GEN3D(object, path, &ref, c.scale, c.relative, 0);
        std::vector<const GEN3D*> list;
        leaves(copies, list);
        ASSERT_EQ(list.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(dist(list[i]->mesh.points[0], list[i]->mesh.points[1]), c.sizes[i], 1e-5);
            EXPECT_NEAR((list[i]->mesh.points[0].y + list[i]->mesh.points[1].y) / 2, 2 * i, 1e-5);
        }
        Free_GEN3D(copies);
    }
    // A path of no length keeps the size, without dividing by zero.
    GEN3D* still = makeCurve({{0, 0, 0}, {0, 0, 0}}, true);
    GEN3D* copies = Repeat_On_GEN3D(object, still, &ref, 3.0, 0, 0);
    std::vector<const GEN3D*> list;
    leaves(copies, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_NEAR(dist(list[1]->mesh.points[0], list[1]->mesh.points[1]), 1, 1e-6);
    Free_GEN3D(copies);
    Free_GEN3D(still);
    Free_GEN3D(path);
    Free_GEN3D(object);
}

TEST_F(Modelling, APlainSweepLoftsTranslatedCopies) {
    GEN3D* section = makeCurve(tilted(polygon(4, 1, {0, 0, 0}, {1, 0, 0}, {0, 1, 0})), false);
    GEN3D* path = makeCurve(tilted({{0, 0, 0}, {0, 0, 2}, {1, 0, 4}}), true);
    const std::vector<POINT3D> before = pointsOf(section);
    GEN3D* swept = Sweep_GEN3D(section, path, 0, 1.0);
    ASSERT_NE(swept, nullptr);
    EXPECT_EQ(swept->mesh.pointCount, 12);
    EXPECT_EQ(swept->mesh.facetCount, 8);
    EXPECT_TRUE(dvxtest::meshIsSound(swept, {false, true}));
    EXPECT_TRUE(samePoints(pointsOf(section), before));
    Free_GEN3D(swept);
    // A path whose far end is nearer the section is swept from that end.
    GEN3D* backwards = makeCurve(tilted({{1, 0, 4}, {0, 0, 2}, {0, 0, 0.5f}}), true);
    swept = Sweep_GEN3D(section, backwards, 0, 1.0);
    ASSERT_NE(swept, nullptr);
    POINT3D first{0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        first.x += swept->mesh.points[i].x / 4;
        first.y += swept->mesh.points[i].y / 4;
        first.z += swept->mesh.points[i].z / 4;
    }
    EXPECT_LT(dist(first, tilt({0, 0, 0.5f})), 1e-4);
    Free_GEN3D(swept);
    Free_GEN3D(backwards);
    // One point is no path.
    GEN3D* dot = makeCurve({{0, 0, 0}}, true);
    EXPECT_EQ(Sweep_GEN3D(section, dot, 0, 1.0), nullptr);
    Free_GEN3D(dot);
    Free_GEN3D(path);
    Free_GEN3D(section);
}

TEST_F(Modelling, ANurbsSweepWithoutASharedPointLiesWhereTheSampledSweepDoes) {
    // An asymmetric cubic section carried straight along a NURBS path by translation: the patch is the section
    // moved by the path less the sampled section's box centre, so its box is the section's box run from one
    // end of the path to the other.
    const POINT3D sectionControls[5] = {{0, 0, 0}, {1, 3, 0}, {4, -1, 0}, {5, 2, 0}, {9, 6, 0}};
    const POINT3D pathControls[2] = {{20, 10, 5}, {26, 13, 35}};
    GEN3D* section = NURBS_to_REP3D_2(Creer_NURBS(3, sectionControls, 5), 8);
    GEN3D* path = NURBS_to_REP3D_2(Creer_NURBS(1, pathControls, 2), 4);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(path, nullptr);
    Update_Box_GEN3D(section);
    const BOX s = section->box;
    const POINT3D c{0.5f * (s.xmin + s.xmax), 0.5f * (s.ymin + s.ymax), 0.5f * (s.zmin + s.zmax)};
    GEN3D* swept = Sweep_GEN3D(section, path, 0, 1.0);
    ASSERT_NE(swept, nullptr);
    std::vector<const GEN3D*> list;
    leaves(swept, list);
    ASSERT_EQ(list.size(), 1u);
    BOX b{3.4e38f, -3.4e38f, 3.4e38f, -3.4e38f, 3.4e38f, -3.4e38f};
    for (int32_t i = 0; i < list[0]->mesh.pointCount; ++i) UpdateBOXbyPOINT3D(&list[0]->mesh.points[i], &b);
    const double tol = 1e-5 * 40;
    EXPECT_NEAR(b.xmin, s.xmin - c.x + 20, tol);
    EXPECT_NEAR(b.xmax, s.xmax - c.x + 26, tol);
    EXPECT_NEAR(b.ymin, s.ymin - c.y + 10, tol);
    EXPECT_NEAR(b.ymax, s.ymax - c.y + 13, tol);
    EXPECT_NEAR(b.zmin, s.zmin - c.z + 5, tol);
    EXPECT_NEAR(b.zmax, s.zmax - c.z + 35, tol);
    Free_GEN3D(swept);
    Free_GEN3D(path);
    Free_GEN3D(section);
}

TEST_F(Modelling, SweepsRaiseCleanlyWhereverMemoryRunsOut) {
    GEN3D* section = makeCurve(polygon(6, 1, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}), false);
    GEN3D* path = makeCurve({{0, 0, 0}, {0, 0, 2}, {1, 0, 4}, {3, 0, 5}}, true);
    auto command = [&] {
        GEN3D* swept = Sweep_GEN3D(section, path, 0, 2.0);
        Free_GEN3D(swept);
    };
    expectEveryFailureHandled(command);
    Free_GEN3D(path);
    Free_GEN3D(section);
}

TEST_F(Modelling, ScalingByAreaAndVolumeHalvesTheSize) {
    const POINT3D centre{1, 1, 1};
    for (int kind = 0; kind < 2; ++kind) {
        GEN3D* curve = makeCurve({{1, 1, 1}, {3, 1, 1}, {3, 5, 1}}, true);
        if (kind == 0)
            Expand_Surface_GEN3D(curve, &centre, 4);
        else
            Expand_Volume_GEN3D(curve, &centre, 8);
        EXPECT_NEAR(curve->mesh.points[2].x, 2, 1e-6);
        EXPECT_NEAR(curve->mesh.points[2].y, 3, 1e-6);
        // A ratio of zero has no factor: nothing moves.
        Expand_Surface_GEN3D(curve, &centre, 0);
        Expand_Volume_GEN3D(curve, &centre, -1);
        EXPECT_NEAR(curve->mesh.points[2].y, 3, 1e-6);
        Free_GEN3D(curve);
    }
    BOX box{0, 2, 0, 4, 0, 6};
    const POINT3D factors{-1, 2, 1}, origin{0, 0, 0};
    Expand_BOX(&box, &origin, &factors);
    EXPECT_FLOAT_EQ(box.xmin, -2);
    EXPECT_FLOAT_EQ(box.xmax, 0);
    EXPECT_FLOAT_EQ(box.ymax, 8);
}

TEST_F(Modelling, ScalingATreeWithASelectionMovesOnlyTheSelectedPoints) {
    GEN3D* a = makeCurve({{1, 0, 0}, {2, 0, 0}}, true);
    GEN3D* b = makeCurve({{1, 1, 0}, {2, 1, 0}}, true);
    ASSERT_TRUE(occurAddByIndex(b, 1));
    GEN3D* members[] = {a, b, nullptr};
    GEN3D* group = Group_GEN3D(members);
    Free_GEN3D(a);
    Free_GEN3D(b);
    const POINT3D origin{0, 0, 0}, twice{2, 2, 2};
    Expand_GEN3D(group, &origin, &twice);
    const GEN3D* first = group->firstChild;
    const GEN3D* second = first->next;
    EXPECT_FLOAT_EQ(first->mesh.points[1].x, 2);
    EXPECT_FLOAT_EQ(second->mesh.points[0].x, 1);
    EXPECT_FLOAT_EQ(second->mesh.points[1].x, 4);
    Free_GEN3D(group);
}

TEST_F(Modelling, ExtrudingALineAloneOrInAGroupGivesOneMesh) {
    // A line alone is lofted ring by ring, a group through its columns of copies: the meshes are the same.
    GEN3D* line = makeCurve(tilted(polygon(6, 0.5, {0, 0, 0}, {1, 0, 0}, {0, 1, 0})), false);
    std::vector<POINT3D> g;
    for (int i = 0; i < 12; ++i) g.push_back(tilt({float(0.5 + 0.2 * std::sin(i)), 0, float(0.3 * i)}));
    GEN3D* guide = makeCurve(g, true);
    GEN3D* group = dvxtest::groupOf({Copy_GEN3D(line)});
    GEN3D* alone = Extrude_GEN3D(line, guide, &g[0]);
    GEN3D* grouped = Extrude_GEN3D(group, guide, &g[0]);
    ASSERT_NE(alone, nullptr);
    ASSERT_NE(grouped, nullptr);
    expectOneSameMesh(alone, grouped, 12 * 6);
    for (GEN3D* o : {line, guide, group, alone, grouped}) Free_GEN3D(o);
}

TEST_F(Modelling, SweepingALineAloneOrInAGroupGivesOneMesh) {
    // A line alone is swept ring by ring, a group through its columns of copies: with the copies growing along
    // the path, the meshes are the same.
    GEN3D* line = makeCurve(tilted(polygon(5, 0.4, {3, 0, 0}, {1, 0, 0}, {0, 0, 1})), false);
    std::vector<POINT3D> p;
    for (int i = 0; i <= 20; ++i) p.push_back(tilt({float(3 * std::cos(i * 0.2)), float(3 * std::sin(i * 0.2)), 0}));
    GEN3D* path = makeCurve(p, true);
    GEN3D* group = dvxtest::groupOf({Copy_GEN3D(line)});
    GEN3D* alone = Sweep_GEN3D(line, path, 0, 2.0);
    GEN3D* grouped = Sweep_GEN3D(group, path, 0, 2.0);
    ASSERT_NE(alone, nullptr);
    ASSERT_NE(grouped, nullptr);
    expectOneSameMesh(alone, grouped, 21 * 5);
    // The last ring is twice the first.
    const double first = dist(alone->mesh.points[0], alone->mesh.points[1]);
    const double last = dist(alone->mesh.points[20 * 5], alone->mesh.points[20 * 5 + 1]);
    EXPECT_NEAR(last / first, 2, 1e-3);
    for (GEN3D* o : {line, path, group, alone, grouped}) Free_GEN3D(o);
}
