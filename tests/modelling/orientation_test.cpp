// Sweeps that turn their section along the path, placement on surfaces, tubes and offset curves.
#include <cmath>

#include "fixtures.h"

using namespace modelling_test;

namespace {

// A circle of m points of radius r about centre, in the plane normal to the given axis pair.
GEN3D* ring(int m, double r, POINT3D centre, POINT3D u, POINT3D v) {
    return makeCurve(tilted(polygon(m, r, centre, u, v)), false);
}

}  // namespace

TEST_F(Modelling, ACircleSweptRoundACircleHasTheTorusVolume) {
    const double big = 4, small = 1;
    const int n = 48, m = 16;
    for (uint8_t flags : {uint8_t(0x4), uint8_t(0x2), uint8_t(0x10)}) {
        SCOPED_TRACE(int(flags));
        // The section stands across the path at the path's first point.
        GEN3D* path = ring(n, big, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        GEN3D* section = ring(m, small, {float(big), 0, 0}, {1, 0, 0}, {0, 0, 1});
        const std::vector<POINT3D> before = pointsOf(section);
        GEN3D* torus = Sweep_GEN3D(section, path, flags, 1.0);
        ASSERT_NE(torus, nullptr);
        EXPECT_EQ(torus->mesh.pointCount, n * m);
        EXPECT_EQ(torus->mesh.facetCount, n * m);
        EXPECT_TRUE(dvxtest::meshIsSound(torus, {true, true}));
        // Polygon of n sides round a polygon of m sides: the volume of the polygonal torus.
        const double section_area = 0.5 * m * small * small * std::sin(2 * kPi / m);
        const double path_radius = big * std::cos(kPi / n);
        const double expected = section_area * 2 * kPi * path_radius;
        EXPECT_NEAR(std::fabs(dvxtest::signedVolume(torus)), expected, 0.03 * expected);
        EXPECT_TRUE(samePoints(pointsOf(section), before));
        Free_GEN3D(torus);
        Free_GEN3D(section);
        Free_GEN3D(path);
    }
}

TEST_F(Modelling, ATubeHasItsRadiusAllAlongThePath) {
    GEN3D* path = makeCurve(tilted({{0, 0, 0}, {0, 0, 3}, {2, 0, 5}, {2, 3, 6}}), true);
    GEN3D* t = Thick_GEN3D(path, 1.0, 8, 1);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->mesh.pointCount, 4 * 8);
    EXPECT_TRUE(dvxtest::meshIsSound(t, {false, true}));
    // The first ring is the circle of radius thickness / 2 about the path's start.
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(dist(t->mesh.points[k], path->mesh.points[0]), 0.5, 1e-4);
    // The last ring of an open path keeps the radius too.
    for (int k = 24; k < 32; ++k) EXPECT_NEAR(dist(t->mesh.points[k], path->mesh.points[3]), 0.5, 0.05);
    Free_GEN3D(t);
    EXPECT_EQ(Thick_GEN3D(path, 1.0, 0, 1), nullptr);
    Free_GEN3D(path);
}

TEST_F(Modelling, AnOffsetCurveKeepsItsDistance) {
    GEN3D* curve = makeCurve(tilted({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {8, 6, 0}}), true);
    GEN3D* offset = Thick_GEN3D(curve, 0.5, 0, 0);
    ASSERT_NE(offset, nullptr);
    ASSERT_EQ(offset->mesh.pointCount, 4);
    EXPECT_NEAR(dist(offset->mesh.points[0], curve->mesh.points[0]), 0.5, 1e-3);
    EXPECT_NEAR(dist(offset->mesh.points[3], curve->mesh.points[3]), 0.5, 0.05);
    Free_GEN3D(offset);
    Free_GEN3D(curve);
}

TEST_F(Modelling, CopiesOnASurfaceFaceTheirFacets) {
    // A box: six facets, each copy of a short stick turned from z onto its facet's normal.
    std::vector<POINT3D> pts;
    for (int i = 0; i < 8; ++i) pts.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    GEN3D* box = makeShape(pts, {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}});
    GEN3D* stick = makeCurve({{0, 0, 0}, {0, 0, 1}}, true);
    const POINT3D ref{0, 0, 0}, up{0, 0, 1};
    GEN3D* copies = Orient_On_GEN3D(stick, box, &ref, 0, -1, 3, 1.0, 3, nullptr, &up, 0, 0);
    std::vector<const GEN3D*> list;
    leaves(copies, list);
    ASSERT_EQ(list.size(), 6u);
    int32_t f = 0;
    for (const int32_t* facet = box->mesh.facets; f < 6; facet += 5, ++f) {
        POINT3D n{};
        Normal_facet_REP3D(&n, box, facet);
        const POINT3D& a = list[f]->mesh.points[0];
        const POINT3D& b = list[f]->mesh.points[1];
        const double along = (b.x - a.x) * n.x + (b.y - a.y) * n.y + (b.z - a.z) * n.z;
        EXPECT_NEAR(std::fabs(along), 1, 1e-4) << f;  // equal facets: every copy keeps its size
    }
    Free_GEN3D(copies);
    Free_GEN3D(stick);
    Free_GEN3D(box);
}

TEST_F(Modelling, TurningSweepsRaiseCleanlyWhereverMemoryRunsOut) {
    GEN3D* path = ring(8, 3, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    GEN3D* section = ring(5, 1, {3, 0, 0}, {1, 0, 0}, {0, 0, 1});
    auto command = [&] { Free_GEN3D(Sweep_GEN3D(section, path, 0x2, 1.0)); };
    expectEveryFailureHandled(command);
    Free_GEN3D(section);
    Free_GEN3D(path);
}
