// Sweeps that turn their section along the path, placement on surfaces, tubes and offset curves.
#include <cmath>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "fixtures.h"

using namespace modelling_test;

namespace {

// A circle of m points of radius r about centre, in the plane normal to the given axis pair.
GEN3D* ring(int m, double r, POINT3D centre, POINT3D u, POINT3D v) {
    return makeCurve(tilted(polygon(m, r, centre, u, v)), false);
}

// Distance of p from the line through a and b.
double lineDistance(const POINT3D& p, const POINT3D& a, const POINT3D& b) {
    const double d[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    const double v[3] = {double(p.x) - a.x, double(p.y) - a.y, double(p.z) - a.z};
    const double t = (v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) / (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    return std::sqrt(std::pow(v[0] - t * d[0], 2) + std::pow(v[1] - t * d[1], 2) + std::pow(v[2] - t * d[2], 2));
}

// Paths with two corners: a U in a tilted plane, a U in the plane x = z (its corner planes' normal has no y
// part) and a bent path that is not planar.
std::vector<std::vector<POINT3D>> cornerPaths() {
    return {tilted({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}}),
            {{0, 0, 0}, {3, 0, 3}, {3, 3, 3}, {0, 3, 0}},
            tilted({{0, 0, 0}, {0, 0, 3}, {2, 0, 5}, {2, 3, 6}})};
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

TEST_F(Modelling, AMitredSweepRoundAClosedPathHasTheBarsOfItsSection) {
    // A bar of mitred prisms holds its section's area times the length of the path it is centred on.
    struct Case {
        const char* name;
        std::vector<POINT3D> path, section;
        double area;
    };
    const double big = 4, small = 1;
    const int n = 48, m = 16;
    const std::vector<POINT3D> circle = polygon(m, small, {float(big), 0, 0}, {1, 0, 0}, {0, 0, 1});
    const std::vector<POINT3D> square = {{0, -0.5f, -0.5f}, {0, 0.5f, -0.5f}, {0, 0.5f, 0.5f}, {0, -0.5f, 0.5f}};
    const std::vector<POINT3D> rect = {{0, -1, -0.25f}, {0, 1, -0.25f}, {0, 1, 0.25f}, {0, -1, 0.25f}};
    const std::vector<POINT3D> frame = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    const std::vector<POINT3D> triangle = {{0, 0, 0}, {30, 0, 0}, {12, 20, 0}};
    const Case cases[] = {
        {"square round a square", frame, square, 1.0},
        {"flat bar round a square", frame, rect, 1.0},
        {"square round a triangle", triangle, square, 1.0},
        {"circle round a 48-gon", polygon(n, big, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}), circle,
         0.5 * m * small * small * std::sin(2 * kPi / m)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GEN3D* path = makeCurve(c.path, false);
        GEN3D* section = makeCurve(c.section, false);
        GEN3D* bar = Sweep_GEN3D(section, path, 0x2, 1.0);
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(dvxtest::meshIsSound(bar, {true, true}));
        double length = 0;
        for (size_t i = 0; i < c.path.size(); ++i) length += dist(c.path[i], c.path[(i + 1) % c.path.size()]);
        const double expected = c.area * length;
        EXPECT_NEAR(std::fabs(dvxtest::signedVolume(bar)), expected, 1e-5 * expected);
        Free_GEN3D(bar);
        Free_GEN3D(section);
        Free_GEN3D(path);
    }
}

TEST_F(Modelling, AFollowSweepOfANurbsSectionRunsTheWholePath) {
    // A NURBS circle of radius 1 across a straight path along x, each copy carried on to the next point: the
    // tube reaches the path's end, and grown to twice its size its last ring has radius 2.
    const POINT3D centre{0, 0, 0}, rim{0, 1, 0};
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        GEN3D* section = Cercle_NURBS_to_REP3D(&centre, &rim, 4, PLANE_YZ);
        GEN3D* path = makeCurve({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, true);
        ASSERT_NE(section, nullptr);
        GEN3D* tube = Sweep_GEN3D(section, path, 0x10, scale);
        ASSERT_NE(tube, nullptr);
        std::vector<const GEN3D*> list;
        leaves(tube, list);
        ASSERT_EQ(list.size(), 1u);
        const GEN3D* t = list[0];
        double xmin = 1e30, xmax = -1e30;
        int atEnd = 0, atStart = 0;
        for (int32_t i = 0; i < t->mesh.pointCount; ++i) {
            const POINT3D& q = t->mesh.points[i];
            xmin = std::fmin(xmin, q.x);
            xmax = std::fmax(xmax, q.x);
            const double r = std::hypot(double(q.y), double(q.z));
            if (std::fabs(q.x - 10) < 1e-4) {
                ++atEnd;
                EXPECT_NEAR(r, scale, 1e-4 * scale) << i;
            }
            // Between the rings the skin keeps within the radii it joins: exactly 1 for the cylinder.
            EXPECT_GE(r, 1 - 1e-4) << i;
            EXPECT_LE(r, scale + 1e-4) << i;
            if (std::fabs(q.x) < 1e-4) {
                ++atStart;
                EXPECT_NEAR(r, 1, 1e-4) << i;
            }
        }
        EXPECT_NEAR(xmin, 0, 1e-4);
        EXPECT_NEAR(xmax, 10, 1e-4);
        EXPECT_GT(atEnd, 3);
        EXPECT_GT(atStart, 3);
        Free_GEN3D(tube);
        Free_GEN3D(path);
        Free_GEN3D(section);
    }
}

TEST_F(Modelling, ANurbsSectionSweptRoundACornerStaysWithinThePathsReach) {
    // A NURBS circle of radius 1 round the corner of an L: framed or mitred, the tube never passes the outer
    // side of the corner (x 11, y -1), and it reaches the path's end.
    const POINT3D centre{0, 0, 0}, rim{0, 1, 0};
    for (const uint8_t flags : {uint8_t(0x4), uint8_t(0x2)}) {
        SCOPED_TRACE(int(flags));
        GEN3D* section = Cercle_NURBS_to_REP3D(&centre, &rim, 4, PLANE_YZ);
        GEN3D* path = makeCurve({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, true);
        GEN3D* tube = Sweep_GEN3D(section, path, flags, 1.0);
        ASSERT_NE(tube, nullptr);
        std::vector<const GEN3D*> list;
        leaves(tube, list);
        ASSERT_EQ(list.size(), 1u);
        double ymax = -1e30;
        for (int32_t i = 0; i < list[0]->mesh.pointCount; ++i) {
            const POINT3D& q = list[0]->mesh.points[i];
            EXPECT_GE(q.x, -1e-4) << i;
            EXPECT_LE(q.x, 11 + 1e-4) << i;
            EXPECT_GE(q.y, -1 - 1e-4) << i;
            EXPECT_LE(std::fabs(q.z), 1 + 1e-4) << i;
            ymax = std::fmax(ymax, q.y);
        }
        EXPECT_NEAR(ymax, 10, 1e-4);
        Free_GEN3D(tube);
        Free_GEN3D(path);
        Free_GEN3D(section);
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

TEST_F(Modelling, AMitredTubeKeepsItsRadiusAtEveryCorner) {
    for (const std::vector<POINT3D>& pts : cornerPaths()) {
        SCOPED_TRACE(pts[1].x);
        GEN3D* path = makeCurve(pts, true);
        GEN3D* t = Thick_GEN3D(path, 1.0, 8, 1);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->mesh.pointCount, 4 * 8);
        // A mitred ring lies at the radius from both legs of its corner.
        for (int corner = 1; corner <= 2; ++corner)
            for (int k = 0; k < 8; ++k) {
                const POINT3D& q = t->mesh.points[corner * 8 + k];
                EXPECT_NEAR(lineDistance(q, pts[corner - 1], pts[corner]), 0.5, 2e-3) << corner << " " << k;
                EXPECT_NEAR(lineDistance(q, pts[corner], pts[corner + 1]), 0.5, 2e-3) << corner << " " << k;
            }
        Free_GEN3D(t);
        Free_GEN3D(path);
    }
}

TEST_F(Modelling, AStraightCurveIsOffsetAcrossItsFirstSegment) {
    // No window view here: the working plane is x, y. A line along its normal has no side and stays.
    struct Case {
        std::vector<POINT3D> points;
        POINT3D shift;
    };
    const Case cases[] = {
        {{{1, 2, 3}, {4, 2, 3}, {7, 2, 3}}, {0, -0.5f, 0}},
        {{{1, 2, 3}, {1, 6, 3}}, {0.5f, 0, 0}},
        {{{1, 2, 3}, {1, 2, 7}}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points.size());
        GEN3D* curve = makeCurve(c.points, true);
        GEN3D* offset = Thick_GEN3D(curve, 0.5, 0, 0);
        ASSERT_NE(offset, nullptr);
        ASSERT_EQ(offset->mesh.pointCount, int32_t(c.points.size()));
        for (size_t i = 0; i < c.points.size(); ++i) {
            const POINT3D expected{c.points[i].x + c.shift.x, c.points[i].y + c.shift.y, c.points[i].z + c.shift.z};
            EXPECT_NEAR(dist(offset->mesh.points[i], expected), 0, 1e-5) << i;
        }
        EXPECT_TRUE(samePoints(pointsOf(curve), c.points));
        Free_GEN3D(offset);
        Free_GEN3D(curve);
    }
}

TEST_F(Modelling, AnOffsetZigzagKeepsItsDistanceFromEveryLeg) {
    // A planar zigzag encloses no area, so it has no Newell normal; it is no straight curve for all that.
    const std::vector<POINT3D> pts = tilted({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {6, 3, 0}});
    GEN3D* curve = makeCurve(pts, true);
    GEN3D* offset = Thick_GEN3D(curve, 0.5, 0, 0);
    ASSERT_NE(offset, nullptr);
    ASSERT_EQ(offset->mesh.pointCount, 4);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_NEAR(lineDistance(offset->mesh.points[i], pts[i - 1], pts[i]), 0.5, 1e-3) << i;
        EXPECT_NEAR(lineDistance(offset->mesh.points[i], pts[i], pts[i + 1]), 0.5, 1e-3) << i;
    }
    EXPECT_TRUE(samePoints(pointsOf(curve), pts));
    Free_GEN3D(offset);
    Free_GEN3D(curve);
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

TEST_F(Modelling, FollowingCopiesOfAMeshEachCarryTheirFactor) {
    // A unit square across a straight path of two equal segments, growing to twice its size: made from the
    // square itself, every copy is scaled by its own factor 1, 1.5 and 2.
    GEN3D* square = makeShape({{0, -0.5f, -0.5f}, {0, 0.5f, -0.5f}, {0, 0.5f, 0.5f}, {0, -0.5f, 0.5f}}, {{0, 1, 2, 3}});
    GEN3D* path = makeCurve({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, true);
    const POINT3D ref{0, 0, 0}, none{0, 0, 0};
    GEN3D* copies = Orient_On_GEN3D(square, path, &ref, 0x10, 0, 1, 2.0, 0, nullptr, &none, 0, 0);
    std::vector<const GEN3D*> list;
    leaves(copies, list);
    ASSERT_EQ(list.size(), 3u);
    const double sizes[3] = {1.0, 1.5, 2.0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(list[i]->box.ymax - list[i]->box.ymin, sizes[i], 1e-5) << i;
        EXPECT_NEAR(list[i]->box.zmax - list[i]->box.zmin, sizes[i], 1e-5) << i;
        EXPECT_NEAR(0.5 * (list[i]->box.xmin + list[i]->box.xmax), i, 1e-5) << i;
    }
    Free_GEN3D(copies);
    Free_GEN3D(path);
    Free_GEN3D(square);
}

TEST_F(Modelling, CopiesOnASurfaceTakeTheSizeTheirModeAsks) {
    // A unit square (area 1) set on two facets of areas 4 and 9 of a tilted surface; each copy's area is its
    // facet's area times the object's over the mode's reference area.
    std::vector<POINT3D> pts = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {5, 0, 0}, {8, 0, 0}, {8, 3, 0}, {5, 3, 0}};
    GEN3D* surface = makeShape(tilted(pts), {{0, 1, 2, 3}, {4, 5, 6, 7}});
    GEN3D* square = makeShape({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}}, {{0, 1, 2, 3}});
    const std::vector<POINT3D> before = pointsOf(square);
    const POINT3D ref{0, 0, 0}, up{0, 0, 1};
    const int32_t* second = surface->mesh.facets + 5;
    struct Case {
        int32_t mode;
        double onFour, onNine;
    };
    const Case cases[] = {
        {0, 1, 1},        // no scaling
        {1, 4, 9},        // the object's own area: each copy takes its facet's area
        {2, 1, 9.0 / 4},  // the least facet
        {3, 4.0 / 9, 1},  // the largest facet
        {4, 4.0 / 9, 1},  // the start facet (the second)
        {7, 1, 1},        // no such mode: the copies keep their size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        GEN3D* copies = Orient_On_GEN3D(square, surface, &ref, 0, -1, 3, 1.0, c.mode, second, &up, 0, 0);
        std::vector<const GEN3D*> list;
        leaves(copies, list);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_NEAR(AireDeveloppeeForme(list[0]), c.onFour, 1e-4);
        EXPECT_NEAR(AireDeveloppeeForme(list[1]), c.onNine, 1e-4);
        Free_GEN3D(copies);
    }
    EXPECT_TRUE(samePoints(pointsOf(square), before));
    Free_GEN3D(square);
    Free_GEN3D(surface);
}

namespace {

// The volume a tube encloses with its open ends closed: every border loop becomes a cap wound against the
// border's facets, so that the whole is a closed surface, and the divergence theorem sums it from the origin.
double cappedVolume(const GEN3D* tube) {
    const REP3D& m = tube->mesh;
    // Points at one place are one point (a patch mesh repeats its seam), found on a grid far finer than any edge.
    std::map<std::tuple<long long, long long, long long>, int32_t> places;
    std::vector<int32_t> same(static_cast<size_t>(m.pointCount));
    for (int32_t i = 0; i < m.pointCount; ++i) {
        const POINT3D& p = m.points[i];
        const auto key = std::tuple{std::llround(p.x * 1e4), std::llround(p.y * 1e4), std::llround(p.z * 1e4)};
        same[i] = places.emplace(key, i).first->second;
    }
    std::map<std::pair<int32_t, int32_t>, int32_t> directed;
    double six = 0;
    const auto triangle = [](const POINT3D& a, const POINT3D& b, const POINT3D& c) {
        return double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
               double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
               double(a.z) * (double(b.x) * c.y - double(b.y) * c.x);
    };
    for (int32_t at = 0, f = 0; f < m.facetCount; ++f, at += 1 + m.facets[at]) {
        const int32_t n = m.facets[at];
        const int32_t* v = m.facets + at + 1;
        for (int32_t k = 1; k + 1 < n; ++k) six += triangle(m.points[v[0]], m.points[v[k]], m.points[v[k + 1]]);
        for (int32_t k = 0; k < n; ++k)
            if (same[v[k]] != same[v[(k + 1) % n]]) ++directed[{same[v[k]], same[v[(k + 1) % n]]}];
    }
    // Border sides (no reverse twin), reversed, chained into loops.
    std::map<int32_t, int32_t> next;
    for (const auto& [e, count] : directed)
        if (!directed.count({e.second, e.first})) next[e.second] = e.first;
    while (!next.empty()) {
        std::vector<int32_t> loop{next.begin()->first};
        for (int32_t p = next[loop[0]]; p != loop[0] && next.count(p); p = next[p]) loop.push_back(p);
        for (int32_t p : loop) next.erase(p);
        for (size_t k = 1; k + 1 < loop.size(); ++k)
            six += triangle(m.points[loop[0]], m.points[loop[k]], m.points[loop[k + 1]]);
    }
    return std::fabs(six / 6);
}

// The shoelace area of a planar polygon in space.
double polygonArea(const std::vector<POINT3D>& p) {
    double x = 0, y = 0, z = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const POINT3D& a = p[i];
        const POINT3D& b = p[(i + 1) % p.size()];
        x += double(a.y) * b.z - double(a.z) * b.y;
        y += double(a.z) * b.x - double(a.x) * b.z;
        z += double(a.x) * b.y - double(a.y) * b.x;
    }
    return 0.5 * std::sqrt(x * x + y * y + z * z);
}

// A rotation by angle about a unit axis, then a move: the same sweep in a general place.
struct Pose {
    double axis[3], angle;
    POINT3D move;
    POINT3D operator()(const POINT3D& p) const {
        const double c = std::cos(angle), s = std::sin(angle), k[3] = {axis[0], axis[1], axis[2]};
        const double v[3] = {p.x, p.y, p.z};
        const double d = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
        const double x[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
        double r[3];
        for (int i = 0; i < 3; ++i) r[i] = v[i] * c + x[i] * s + k[i] * d * (1 - c);
        return {float(r[0] + move.x), float(r[1] + move.y), float(r[2] + move.z)};
    }
    std::vector<POINT3D> operator()(std::vector<POINT3D> pts) const {
        for (POINT3D& p : pts) p = (*this)(p);
        return pts;
    }
};

}  // namespace

TEST_F(Modelling, SweepsAndExtrusionsHoldTheirClosedFormVolumes) {
    // Sections stand across the path at its first point; the prism, frustum and mitred-bar volumes are exact
    // for the polygons the meshes are made of, so the tolerance is float precision on the model's size.
    const double r3 = 1 / std::sqrt(3.0);
    const Pose poses[] = {{{1, 0, 0}, 0, {0, 0, 0}}, {{r3, r3, r3}, 0.9, {3, -7, 2}}};
    const std::vector<POINT3D> square = {{0, -0.5f, -0.5f}, {0, 0.5f, -0.5f}, {0, 0.5f, 0.5f}, {0, -0.5f, 0.5f}};
    const std::vector<POINT3D> straight = {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}};
    const std::vector<POINT3D> ell = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
    const std::vector<POINT3D> frame = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    const std::vector<POINT3D> hexagon = polygon(6, 0.7, {0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    const double hexArea = polygonArea(hexagon);
    std::vector<POINT3D> rolled = square;
    for (POINT3D& p : rolled) {
        const double c = std::cos(kPi / 6), s = std::sin(kPi / 6), y = p.y, z = p.z;
        p = {p.x, float(c * y - s * z), float(s * y + c * z)};
    }
    std::vector<POINT3D> helix;
    for (int k = 0; k <= 24; ++k) {
        const double a = k * kPi / 6;
        helix.push_back({float(8 * std::cos(a) - 8), float(k * 0.5), float(8 * std::sin(a))});
    }
    double helixLength = 0;
    for (size_t k = 1; k < helix.size(); ++k) helixLength += dist(helix[k - 1], helix[k]);
    struct Case {
        const char* name;
        std::vector<POINT3D> path;
        bool closedPath;
        std::vector<POINT3D> section;
        uint8_t flags;
        double scale, volume;
    };
    const Case cases[] = {
        {"plain along a line", straight, false, square, 0, 1, 10},
        {"framed along a line", straight, false, square, 0x4, 1, 10},
        {"followed along a line", straight, false, square, 0x10, 1, 10},
        {"hexagon framed along a line", straight, false, hexagon, 0x4, 1, 10 * hexArea},
        // Sides growing from 1 to 2 along the path: a frustum of h (A1 + A2 + sqrt(A1 A2)) / 3.
        {"plain along a line, growing", straight, false, square, 0, 2, 10 * 7 / 3.0},
        {"followed along a line, growing", straight, false, square, 0x10, 2, 10 * 7 / 3.0},
        {"framed along a line, growing", straight, false, square, 0x4, 2, 10 * 7 / 3.0},
        // Mitred bars hold their section times the length of the line they are centred on.
        {"mitred round an L", ell, false, square, 0x2, 1, 20},
        {"mitred round a square", frame, true, square, 0x2, 1, 40},
        {"hexagon mitred round a square", frame, true, hexagon, 0x2, 1, 40 * hexArea},
        {"square rolled by 30 degrees mitred round a square", frame, true, rolled, 0x2, 1, 40},
        {"rolled square mitred round an L", ell, false, rolled, 0x2, 1, 20},
        // Each copy the previous one carried along the segment onto the next corner's plane: exact bars even
        // where the path leaves every plane.
        {"square followed along a helix", helix, false, square, 0x10, 1, helixLength},
        {"hexagon followed along a helix", helix, false, hexagon, 0x10, 1, helixLength * hexArea},
    };
    for (const Pose& pose : poses) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (pose.angle != 0 ? ", turned and moved" : ""));
            GEN3D* path = makeCurve(pose(c.path), !c.closedPath);
            GEN3D* section = makeCurve(pose(c.section), false);
            GEN3D* swept = Sweep_GEN3D(section, path, c.flags, c.scale);
            ASSERT_NE(swept, nullptr);
            std::vector<const GEN3D*> list;
            leaves(swept, list);
            ASSERT_EQ(list.size(), 1u);
            // A followed copy is made from the one before: the rounding of each projection adds up along the run.
            const double relative = c.flags == 0x10 ? 1e-5 * double(c.path.size()) : 1e-5;
            EXPECT_NEAR(cappedVolume(list[0]), c.volume, relative * c.volume);
            if (!c.closedPath) {
                // The last copy stands on the path's end: its points' mean is the end point.
                const int32_t v = section->mesh.pointCount, n = list[0]->mesh.pointCount;
                POINT3D mean{0, 0, 0};
                for (int32_t k = n - v; k < n; ++k) {
                    mean.x += list[0]->mesh.points[k].x / v;
                    mean.y += list[0]->mesh.points[k].y / v;
                    mean.z += list[0]->mesh.points[k].z / v;
                }
                EXPECT_LT(dist(mean, pose(c.path.back())), 1e-4 * 10);
            }
            Free_GEN3D(swept);
            Free_GEN3D(section);
            Free_GEN3D(path);
        }
    }
    // A NURBS section along a polyline: the prism of the polygon its samples make, and of that polygon scaled.
    const POINT3D centre{0, 0, 0}, rim{0, 1, 0};
    for (const auto& [flags, scale, factor] : {std::tuple{uint8_t(0), 1.0, 1.0},
                                               {uint8_t(0x4), 1.0, 1.0},
                                               {uint8_t(0x10), 1.0, 1.0},
                                               {uint8_t(0x10), 2.0, 7 / 3.0}}) {
        SCOPED_TRACE(testing::Message() << "NURBS circle, flags " << int(flags) << ", scale " << scale);
        GEN3D* section = Cercle_NURBS_to_REP3D(&centre, &rim, 4, PLANE_YZ);
        GEN3D* path = makeCurve(straight, true);
        GEN3D* swept = Sweep_GEN3D(section, path, flags, scale);
        ASSERT_NE(swept, nullptr);
        std::vector<const GEN3D*> list;
        leaves(swept, list);
        ASSERT_EQ(list.size(), 1u);
        const double expected = factor * 10 * polygonArea(pointsOf(section));
        EXPECT_NEAR(cappedVolume(list[0]), expected, 1e-5 * expected);
        Free_GEN3D(swept);
        Free_GEN3D(section);
        Free_GEN3D(path);
    }
}
