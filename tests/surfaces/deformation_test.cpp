// Free-form deformation: an untouched lattice deforms nothing, a dragged lattice point moves by its
// displacement and the embedded points follow, tags reach the points a control point influences.
#include <cmath>
#include <cstring>
#include <random>

#include "nurbs/support.h"
#include "scene/fixtures.h"

using namespace nurbs_test;

namespace {

using Deformation = NurbsTest;

using dvxtest::Object;

/// A cloud of points inside the box [0, sx] x [0, sy] x [0, sz], its corners included so that the box is exact.
Object cloud(float sx, float sy, float sz, int count, unsigned seed = 7) {
    // The generator is seeded with a fixed number, so a given call yields the same cloud on each
    // run and a failing point index can be found again.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.02f, 0.98f);
    // Points 0 and 1 are the two opposite corners, so the shape holds count + 2 points. The random
    // ones stay between 2% and 98% of each side and cannot widen the box.
    std::vector<POINT3D> points = {{0, 0, 0}, {sx, sy, sz}};
    for (int i = 0; i < count; ++i) points.push_back({sx * unit(random), sy * unit(random), sz * unit(random)});
    GEN3D* shape = scene_test::makeShape(points, {});
    // NFFDInit builds its default lattice on the box, so the box has to be brought up to date
    // before the shape is handed out.
    Update_Box_GEN3D(shape);
    return Object(shape);
}

std::vector<POINT3D> pointsOf(const GEN3D* g) {
    return {g->mesh.points, g->mesh.points + g->mesh.pointCount};
}

// Frees the deformation even when an ASSERT leaves the test early. Tests declare it after the
// shape, so it goes first, while the mark bytes its points refer to still exist. Some tests call
// NFFDFree themselves, so a second call on the same struct has to be harmless.
struct NffdGuard {
    NFFD f{};
    ~NffdGuard() { NFFDFree(&f); }
};

TEST_F(Deformation, UntouchedLatticeDeformsNothing) {
    struct Case {
        const char* name;
        float sz;
        int32_t p, n;
        int32_t kind;
    };
    // Degree p and count n apply to all three directions, so the kind depends on the z extent
    // alone. A thickness of 0.00005 still counts as flat and gives a patch.
    const Case cases[] = {{"volume of degree 2", 6, 2, 3, NFFD_VOLUME},
                          {"volume of degree 3, 5 controls", 6, 3, 5, NFFD_VOLUME},
                          {"flat along z: a patch", 0, 2, 4, NFFD_PATCH},
                          {"flat along z within the tolerance, degree 3", 0.00005f, 3, 6, NFFD_PATCH}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Object shape = cloud(10, 4, c.sz, 300);
        const std::vector<POINT3D> before = pointsOf(shape.get());
        NffdGuard g;
        // Passing no control points makes NFFDInit lay out its own lattice over the box, the one
        // that should reproduce the shape.
        ASSERT_NE(NFFDInit(&g.f, nullptr, 0, shape.get(), c.p, c.p, c.p, c.n, c.n, c.n), nullptr);
        EXPECT_EQ(g.f.kind, c.kind);
        ASSERT_EQ(g.f.count, shape->mesh.pointCount);
        for (int32_t i = 0; i < g.f.count; ++i) {
            // A spanU of -1 marks a point that could not be placed in the lattice. A patch has no
            // third parameter, which shows as w = -1.
            EXPECT_NE(g.f.points[i].spanU, -1) << i;
            if (c.kind == NFFD_PATCH) {
                EXPECT_EQ(g.f.points[i].w, -1.0);
            }
        }
        NFFDUpdateCoord(nullptr, &g.f);
        // A patch lattice lies in the plane of the box's low side: a box thinner than the flatness tolerance is
        // pressed into it.
        const double tolerance = 1e-5 + (c.kind == NFFD_PATCH ? c.sz : 0);
        for (size_t i = 0; i < before.size(); ++i) EXPECT_LT(dist(before[i], shape->mesh.points[i]), tolerance) << i;
    }
}

TEST_F(Deformation, UntouchedLatticeIsTheIdentityAtEverySize) {
    // Boxes from 0.01 to 1,000 across: every point comes back where it was, to the precision of its floats.
    for (const float size : {0.01f, 1.0f, 1000.0f}) {
        for (const bool flat : {false, true}) {
            for (const int32_t p : {2, 3}) {
                SCOPED_TRACE(testing::Message() << "size " << size << (flat ? " flat" : " volume") << " degree " << p);
                const Object shape = cloud(size, 0.7f * size, flat ? 0 : 0.4f * size, 200, 11);
                const std::vector<POINT3D> before = pointsOf(shape.get());
                NffdGuard g;
                // The three counts differ, so swapped directions would show: degree 2 gives 4, 5
                // and 3 control points. The last, p + 1, is the smallest count a degree allows.
                ASSERT_NE(NFFDInit(&g.f, nullptr, 0, shape.get(), p, p, p, p + 2, p + 3, p + 1), nullptr);
                NFFDUpdateCoord(nullptr, &g.f);
                double worst = 0;
                for (size_t i = 0; i < before.size(); ++i) {
                    // A point that was not placed never moves and would pass the distance check
                    // without proving anything, so placement is required first.
                    ASSERT_NE(g.f.points[i].spanU, -1) << i;
                    worst = std::max(worst, dist(before[i], shape->mesh.points[i]));
                }
                // The bound grows with the box: 1e-8 for a size of 0.01 and 1e-3 for 1000, since
                // float precision is relative.
                EXPECT_LT(worst, 1e-6 * size);
            }
        }
    }
}

TEST_F(Deformation, LatticeCentreIsTheBoxCentre) {
    const Object shape = cloud(10, 4, 6, 10);
    NffdGuard g;
    NFFDInit(&g.f, nullptr, 0, shape.get(), 2, 2, 2, 3, 3, 3);
    POINT3D centre;
    // Three control points of degree 2 make a single span, index 2, with parameters from 0 to 1,
    // so 0.5 in each direction is the middle of the 10 x 4 x 6 box.
    Calcul_Point_PATCH3(&centre, static_cast<PATCH3*>(g.f.lattice), 2, 2, 2, 0.5, 0.5, 0.5);
    EXPECT_LT(dist(centre, POINT3D{5, 2, 3}), 1e-4);
}

TEST_F(Deformation, DraggedLatticePointMovesByItsDisplacement) {
    const Object shape = cloud(10, 10, 10, 200);
    NffdGuard g;
    NFFDInit(&g.f, nullptr, 0, shape.get(), 2, 2, 2, 9, 9, 9);
    const PATCH3* lattice = static_cast<PATCH3*>(g.f.lattice);
    const std::vector<POINT3D> before = pointsOf(shape.get());
    POINT3D at, after;
    // Nine control points of degree 2 make seven spans over parameters 0 to 7, so 3.5 is the
    // middle. The position is read before the drag, because NFFDDirectPoint changes the control
    // points in place.
    Calcul_Point_PATCH3(&at, lattice, -1, -1, -1, 3.5, 3.5, 3.5);
    const POINT3D d{0, 100, 0};
    NFFDDirectPoint(&g.f, 3.5, 3.5, 3.5, &d);
    Calcul_Point_PATCH3(&after, lattice, -1, -1, -1, 3.5, 3.5, 3.5);
    EXPECT_LT(dist(P3{after.x - at.x, after.y - at.y, after.z - at.z}, p3(d)), 1e-3);
    // The drag changes the lattice alone; the embedded points follow when their coordinates are
    // evaluated again here.
    NFFDUpdateCoord(nullptr, &g.f);
    int moved = 0, still = 0;
    for (int32_t i = 0; i < g.f.count; ++i) {
        const NFFDPOINT& p = g.f.points[i];
        const double shift = dist(before[size_t(i)], shape->mesh.points[i]);
        // Control points 3 .. 5 carry parameters 1 .. 6 in each direction; outside that no point can move.
        const bool outside = p.u < 1 || p.u > 6 || p.v < 1 || p.v > 6 || p.w < 1 || p.w > 6;
        if (outside) {
            EXPECT_LT(shift, 1e-3) << i;
        }
        (shift > 1e-2 ? moved : still) += 1;
    }
    // Both groups must be non-empty, otherwise the bound on the outside points could hold for a
    // drag that moved nothing, or with no still point to compare.
    EXPECT_GT(moved, 0);
    EXPECT_GT(still, 0);
}

TEST_F(Deformation, TagsReachThePointsAControlPointInfluences) {
    const Object shape = cloud(10, 10, 10, 300);
    ASSERT_EQ(shape->mesh.selection.marks, nullptr);
    NffdGuard g;
    NFFDInit(&g.f, nullptr, 0, shape.get(), 2, 2, 2, 6, 6, 6);
    // Without mark bytes there is nothing to tag, and nothing breaks.
    for (int32_t i = 0; i < g.f.count; ++i) EXPECT_EQ(g.f.points[i].mark, nullptr);
    NFFDMarkPts(&g.f);
    NFFDMarkPtByCtrl(&g.f, 0);
    // NFFDInit overwrites the struct without releasing what it held, so the first lattice is freed
    // before the struct is filled again.
    NFFDFree(&g.f);

    ASSERT_NE(NFFDAllocTags(shape.get()), nullptr);
    uint8_t* const marks = shape->mesh.selection.marks;
    EXPECT_EQ(NFFDAllocTags(shape.get()), nullptr);  // an existing array is kept
    EXPECT_EQ(shape->mesh.selection.marks, marks);
    // Points pick up the addresses of their mark bytes during NFFDInit, so the tags have to be
    // allocated before this call, not after it.
    NFFDInit(&g.f, nullptr, 0, shape.get(), 2, 2, 2, 6, 6, 6);
    NFFDMarkPtByCtrl(&g.f, 0);
    int tagged = 0;
    for (int32_t i = 0; i < g.f.count; ++i) {
        const NFFDPOINT& p = g.f.points[i];
        // With degree 2 the first span has index 2 and uses control points 0 to 2. Control 0 drops
        // out from span 3 on, in each direction.
        const bool first = p.spanU == 2 && p.spanV == 2 && p.spanW == 2;  // control 0 lives in the first spans only
        EXPECT_EQ((*p.mark & 0x10) != 0, first) << i;
        tagged += first;
    }
    EXPECT_GT(tagged, 0);

    // A partial update moves the tagged points only.
    const std::vector<POINT3D> before = pointsOf(shape.get());
    // This is control point 0, the one tagged above, so the points it influences are just those
    // carrying bit 0x10. The untagged ones are compared exactly, as nothing may write to them.
    static_cast<PATCH3*>(g.f.lattice)->controls[0][0][0].x -= 5;
    NFFDUpdateCoordPart(nullptr, &g.f);
    for (int32_t i = 0; i < g.f.count; ++i)
        if (!(*g.f.points[i].mark & 0x10)) {
            EXPECT_EQ(shape->mesh.points[i].x, before[size_t(i)].x);
        }
    NFFDUnmarkPts(&g.f);
    for (int32_t i = 0; i < g.f.count; ++i) EXPECT_EQ(*g.f.points[i].mark & 0x10, 0);
    NFFDFree(&g.f);
    // The deformation goes first because its points hold addresses inside this mark array.
    NFFDFreeTags(shape.get());
    EXPECT_EQ(shape->mesh.selection.marks, nullptr);
}

TEST_F(Deformation, ControlNetShowsAndDrivesTheLattice) {
    const Object solid = cloud(10, 10, 10, 50);
    NffdGuard g;
    NFFDInit(&g.f, nullptr, 0, solid.get(), 2, 2, 2, 3, 4, 5);
    const Object net(NFFDCtrlNet(&g.f));
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->mesh.pointCount, 60);
    // Edges along the three directions number 2 * 4 * 5 = 40, 3 * 3 * 5 = 45 and 3 * 4 * 4 = 48,
    // which makes 133.
    EXPECT_EQ(net->mesh.edgeCount, 5 * (4 * 2 + 3 * 3) + 3 * 4 * 4);
    EXPECT_NE(net->mesh.projected, nullptr);
    const PATCH3* lattice = static_cast<PATCH3*>(g.f.lattice);
    const POINT4D& c = lattice->controls[1][2][3];
    // Net points follow the lattice with the last index running fastest: control [1][2][3] of a 3
    // x 4 x 5 lattice is point (1 * 4 + 2) * 5 + 3 = 33.
    EXPECT_LT(dist(net->mesh.points[(1 * 4 + 2) * 5 + 3], POINT3D{c.x, c.y, c.z}), 1e-6);
    net->mesh.points[(1 * 4 + 2) * 5 + 3].y += 7;
    NFFDUpdateCtrl(net.get(), &g.f);
    EXPECT_FLOAT_EQ(lattice->controls[1][2][3].y, c.y);
    EXPECT_FLOAT_EQ(net->mesh.points[(1 * 4 + 2) * 5 + 3].y, lattice->controls[1][2][3].y);

    const Object flat = cloud(10, 10, 0, 50);
    NffdGuard h;
    // The count of 1 along z is not above the degree 2, yet it does no harm: the flat box gives a
    // patch, which uses just the 3 x 5 points of the other two directions.
    NFFDInit(&h.f, nullptr, 0, flat.get(), 2, 2, 2, 3, 5, 1);
    ASSERT_EQ(h.f.kind, NFFD_PATCH);
    const Object grid(NFFDCtrlNet(&h.f));
    ASSERT_EQ(grid->mesh.pointCount, 15);
    EXPECT_EQ(grid->mesh.facetCount, 8);
    grid->mesh.points[7] = {1, 2, 3};
    // Point 7 of the 3 x 5 grid is 1 * 5 + 2, so the edit must arrive at controls[1][2].
    NFFDUpdateOneCtrl(grid.get(), 7, &h.f);
    EXPECT_LT(dist(static_cast<Patch_NURBS*>(h.f.lattice)->controls[1][2], POINT3D{1, 2, 3}), 1e-6);
    NFFDUpdateOneCtrl(grid.get(), 99, &h.f);  // out of range: nothing
}

TEST_F(Deformation, UnusableInputGivesAnEmptyDeformation) {
    const Object line = cloud(10, 0, 0, 20);
    const Object solid = cloud(10, 10, 10, 20);
    const std::vector<POINT3D> controls(100, POINT3D{1, 1, 1});
    struct Case {
        const char* name;
        GEN3D* tree;
        int32_t p, n;
        const POINT3D* points;
        int32_t count;
        bool empty;
    };
    // Degree 3 needs at least four control points, so three give an empty result. In the last row
    // the lattice holds 2 * 2 * 2 = 8 points; the surplus of the 100 given does not make the
    // deformation empty.
    const Case cases[] = {
        {"flat along two axes", line.get(), 2, 3, nullptr, 0, true},
        {"count not above the degree", solid.get(), 3, 3, nullptr, 0, true},
        {"more points than the lattice holds", solid.get(), 1, 2, controls.data(), 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No guard is used here: until NFFDInit has run, the struct holds filler bytes that
        // NFFDFree would take for pointers.
        NFFD f;
        std::memset(&f, 0xAB, sizeof f);  // Init clears whatever was there
        const NFFDPOINT* points = NFFDInit(&f, c.points, c.count, c.tree, c.p, c.p, c.p, c.n, c.n, c.n);
        EXPECT_EQ(points == nullptr, c.empty);
        EXPECT_EQ(f.lattice == nullptr, c.empty);
        const POINT3D d{1, 1, 1};
        // From here on each call also gets the empty deformations, whose lattice is null, and has
        // to return without touching anything.
        NFFDUpdateCoord(nullptr, &f);
        NFFDUpdateCoordPart(nullptr, &f);
        NFFDMarkPts(&f);
        NFFDMarkPtByCtrl(&f, 0);
        NFFDDirectPoint(&f, 0.5, 0.5, 0.5, &d);
        const Object net(NFFDCtrlNet(&f));
        EXPECT_EQ(net == nullptr, c.empty);
        NFFDFree(&f);
        EXPECT_EQ(f.lattice, nullptr);
    }
}

TEST_F(Deformation, PointsTheInversionCannotPlaceNeverMove) {
    // Every control point at one place: the lattice maps everything there, so no point of the cloud is placed.
    const Object solid = cloud(10, 10, 10, 40);
    const std::vector<POINT3D> before = pointsOf(solid.get());
    const std::vector<POINT3D> controls(27, POINT3D{1, 1, 1});
    ASSERT_NE(NFFDAllocTags(solid.get()), nullptr);
    NffdGuard g;
    ASSERT_NE(NFFDInit(&g.f, controls.data(), 27, solid.get(), 2, 2, 2, 3, 3, 3), nullptr);
    ASSERT_EQ(g.f.count, solid->mesh.pointCount);
    // Distinct parameters all map to (1, 1, 1), so no cloud point can be traced back to parameters
    // of its own.
    for (int32_t i = 0; i < g.f.count; ++i) EXPECT_EQ(g.f.points[i].spanU, -1) << i;
    NFFDMarkPts(&g.f);
    NFFDUpdateCoord(nullptr, &g.f);
    NFFDUpdateCoordPart(nullptr, &g.f);
    // The distance must be exactly 0. A point written back from this lattice would land on (1, 1,
    // 1), so even one stray update shows.
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(dist(before[i], solid->mesh.points[i]), 0) << i;
    NFFDFree(&g.f);
    NFFDFreeTags(solid.get());
}

TEST_F(Deformation, ExtendedIndicesRunOverTheWholeTree) {
    // release gives up ownership, so both shapes are freed by hand once the group is made. The
    // test then reads the children through the group and not through this array.
    GEN3D* members[2] = {cloud(1, 1, 1, 3).release(), cloud(2, 2, 2, 4, 9).release()};
    const Object group(scene_test::makeGroup({members[0], members[1]}));
    Free_GEN3D(members[0]);
    Free_GEN3D(members[1]);
    const GEN3D* a = group->firstChild;
    const GEN3D* b = a->next;
    const int32_t na = a->mesh.pointCount;
    // The clouds have 3 + 2 = 5 and 4 + 2 = 6 points, so indices 0 to 4 fall in the first child, 5
    // is the first point of the second, and 11 is past the end.
    for (int32_t n = 0; n < na + b->mesh.pointCount; ++n) {
        POINT3D* p = ExtendedPoint(group.get(), n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p, n < na ? &a->mesh.points[n] : &b->mesh.points[n - na]);
        EXPECT_EQ(ExtendedIndex(group.get(), p), n);
    }
    EXPECT_EQ(ExtendedPoint(group.get(), na + b->mesh.pointCount), nullptr);
    // Its coordinates equal those of the first corner of each cloud, so the -1 shows that points
    // are looked up by address and not by value.
    const POINT3D elsewhere{};
    EXPECT_EQ(ExtendedIndex(group.get(), &elsewhere), -1);
}

/// The lift of a least-norm move at the centre of a single quadratic span, seen at parameter t in one direction:
/// the Bernstein basis at t against the basis at 1/2, over the squared norm of the latter.
double liftFactor(double t) {
    const double b[3] = {(1 - t) * (1 - t), 2 * t * (1 - t), t * t}, h[3] = {0.25, 0.5, 0.25};
    // 0.375 is 0.25² + 0.5² + 0.25². The factor is 1 at t = 0.5 and 0.25 / 0.375, or 2/3, at
    // either end.
    return (b[0] * h[0] + b[1] * h[1] + b[2] * h[2]) / 0.375;
}

TEST_F(Deformation, DemonstrationLiftsTheCentreOfTheBox) {
    const Object shape = cloud(10, 4, 6, 10);
    const Object demo(Test_PATCH3(shape.get()));
    ASSERT_NE(demo, nullptr);
    ASSERT_EQ(demo->mesh.pointCount, 6 * 6 * 6);  // one span, five steps and the end in each direction
    EXPECT_NE(demo->mesh.projected, nullptr);
    // Each direction has 6 * 6 lines of 5 segments, 180 edges, and the three directions together
    // make 540.
    EXPECT_EQ(demo->mesh.edgeCount, 3 * 6 * 6 * 5);
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b)
            for (int c = 0; c < 6; ++c) {
                const double u = a / 5.0, v = b / 5.0, w = c / 5.0;
                // Without the lift the lattice is the identity, so x and z stay linear. The lift
                // of 100 along y is full at the centre and falls to 100 * (2/3)³, about 29.6, at
                // the corners of the box.
                const P3 expected{10 * u, 4 * v + 100 * liftFactor(u) * liftFactor(v) * liftFactor(w), 6 * w};
                EXPECT_LT(dist(p3(demo->mesh.points[(a * 6 + b) * 6 + c]), expected), 1e-3) << a << b << c;
            }
}

TEST_F(Deformation, ALatticeOfOneControlPointAlongADirectionIsFinite) {
    // Degree 0 and one control point along x: the lattice is constant along x and stands at the box's middle.
    const Object shape = cloud(10, 4, 6, 50);
    NffdGuard g;
    // One control point is above degree 0, so the count is valid, but it leaves no interval along
    // x to divide the box into.
    ASSERT_NE(NFFDInit(&g.f, nullptr, 0, shape.get(), 0, 2, 2, 1, 3, 3), nullptr);
    ASSERT_EQ(g.f.kind, NFFD_VOLUME);
    const auto* lattice = static_cast<const PATCH3*>(g.f.lattice);
    const BOX& box = shape->selectionBox;
    for (int32_t j = 0; j < 3; ++j)
        for (int32_t k = 0; k < 3; ++k) {
            const POINT4D& c = lattice->controls[0][j][k];
            ASSERT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z)) << j << k;
            EXPECT_FLOAT_EQ(c.x, 0.5f * (box.xmin + box.xmax));
            // Along y the three control points are spread evenly from side to side: 0, 2 and 4 for
            // this box.
            EXPECT_NEAR(c.y, box.ymin + j * (double(box.ymax) - box.ymin) / 2, 1e-5);
        }
    NFFDUpdateCoord(nullptr, &g.f);
    for (int32_t i = 0; i < shape->mesh.pointCount; ++i) {
        const POINT3D& p = shape->mesh.points[i];
        // The check asks for finite values and not for the old positions, since a lattice constant
        // along x cannot reproduce different x values.
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
    }
}

}  // namespace
