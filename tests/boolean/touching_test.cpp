// Operands that touch: faces, edges and corners shared in part or whole, faces flush with the other operand, and
// boxes in every relation of their intervals. Each result is closed and wound and has the volume of the
// arithmetic of the boxes' intervals; none may raise.
#include <gtest/gtest.h>

#include <cmath>

#include "boolean/results.h"
#include "boolean/shapes.h"
#include "host/host.h"
#include "host/mesh_checker.h"

using namespace booltest;

namespace {

class TouchingOperands : public BooleanTest {
  protected:
    // Checks the four volumes of union, intersection, A minus B and B minus A for boxes a and b (min, max).
    void expectBoxArithmetic(const double* a, const double* b) {
        GEN3D* ga = box(a[0], a[1], a[2], a[3], a[4], a[5]);
        GEN3D* gb = box(b[0], b[1], b[2], b[3], b[4], b[5]);
        double vi = 1, va = 1, vb = 1;
        for (int k = 0; k < 3; ++k) {
            vi *= std::max(0.0, std::min(a[k + 3], b[k + 3]) - std::max(a[k], b[k]));
            va *= a[k + 3] - a[k];
            vb *= b[k + 3] - b[k];
        }
        const double truth[4] = {va + vb - vi, vi, va - vi, vb - vi};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(testing::Message() << "code " << kFourCodes[k]);
            GEN3D* r = nullptr;
            const dvxtest::Outcome outcome = run([&] { r = boolGEN3DwithGEN3D2(ga, gb, kFourCodes[k]); });
            ASSERT_FALSE(outcome.raised) << outcome.text;
            if (truth[k] < 1e-9) {
                EXPECT_EQ(r, nullptr);
            } else {
                ASSERT_NE(r, nullptr);
                EXPECT_TRUE(dvxtest::meshIsSound(r));
                EXPECT_TRUE(sidesBalanced(r));
                EXPECT_NEAR(dvxtest::signedVolume(r), truth[k], 1e-4 * truth[0]);
            }
            if (r != nullptr) Free_GEN3D(r);
        }
        Free_GEN3D(ga);
        Free_GEN3D(gb);
    }
};

// The thirteen relations of an interval to [0, 20]: apart, touching, crossing, flush, inside, equal.
constexpr double kIntervals[13][2] = {{-15, -5}, {-10, 0}, {-10, 10}, {-10, 20}, {-10, 30}, {0, 10}, {0, 20},
                                      {0, 30},   {5, 15},  {10, 20},  {10, 30},  {20, 30},  {25, 35}};

}  // namespace

TEST_F(TouchingOperands, BoxesSharingPartOfAFaceGiveTheirArithmetic) {
    struct Case {
        const char* name;
        double b[6];
    };
    // A is [0, 20]^3; each B is the smallest case of a fault: the faces of A and B in one plane, facing each
    // other or one way, cover one another in part, in a strip, in half, or share four sides with A.
    const Case cases[] = {
        {"a corner square of a face touched from outside", {-10, -10, -10, 0, 10, 10}},
        {"a strip of a face touched from outside", {-10, -10, -10, 0, 10, 20}},
        {"half a face touched from outside", {-10, 0, 10, 0, 20, 20}},
        {"inside, flush with five faces", {0, 0, 0, 10, 20, 20}},
        {"crossing, flush with four faces", {-10, 0, 0, 10, 20, 20}},
        {"inside, flush with four faces", {5, 0, 0, 15, 20, 20}},
        {"touching along an edge", {-10, -10, 0, 0, 0, 20}},
        {"touching at a corner", {-10, -10, -10, 0, 0, 0}},
    };
    const double a[6] = {0, 0, 0, 20, 20, 20};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectBoxArithmetic(a, c.b);
    }
}

TEST_F(TouchingOperands, BoxesInEveryRelationOfTwoIntervals) {
    // A slice of the 13 x 13 x 13 relations: every relation along x and y, three along z (touching, crossing,
    // flush inside).
    const double a[6] = {0, 0, 0, 20, 20, 20};
    const int zRelations[3] = {1, 2, 9};
    for (int i = 0; i < 13; ++i)
        for (int j = 0; j < 13; ++j)
            for (int k : zRelations) {
                const double b[6] = {kIntervals[i][0], kIntervals[j][0], kIntervals[k][0],
                                     kIntervals[i][1], kIntervals[j][1], kIntervals[k][1]};
                SCOPED_TRACE(testing::Message() << "B = [" << b[0] << "," << b[3] << "]x[" << b[1] << "," << b[4]
                                                << "]x[" << b[2] << "," << b[5] << "]");
                expectBoxArithmetic(a, b);
            }
}

TEST_F(TouchingOperands, PlateDrilledByOvershootingAndFlushCylinders) {
    // The bench's plate in small: the drills alternate between passing through and being exactly as thick as
    // the plate, whose caps then lie on the plate's faces (whose earlier holes were split into convex faces).
    GEN3D* plate = box(0, 0, 0, 200, 40, 10);
    const double radius = 6, hole = 0.5 * 24 * radius * radius * std::sin(2 * M_PI / 24) * 10;
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const double cx = 10 + 20 * (k % 10), cy = 10 + 20 * (k / 4 % 2);
        GEN3D* drill = k % 2 ? prism(polygon(24, radius, cx, cy), 0, 10) : prism(polygon(24, radius, cx, cy), -5, 15);
        plate = drillOnce(plate, drill, 80000 - (k + 1) * hole);
        ASSERT_NE(plate, nullptr);
    }
    Free_GEN3D(plate);
}

TEST_F(TouchingOperands, ASliverFacetKeepsItsOperandClosed) {
    // A box whose floor holds a sliver of area 3e-5 in a dent of its edge (as a boolean leaves beside a hole):
    // the sliver belongs to the closed surface and must not open it.
    auto P = [](double x, double y, double z) {
        return POINT4D{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), 0};
    };
    const std::vector<Ring> faces = {
        {P(0, 0, 0), P(0, 20, 0), P(20, 20, 0), P(20, 0, 0), P(10.0136, 0, 0), P(10.006, 0.004, 0), P(10, 0, 0)},
        {P(10, 0, 0), P(10.006, 0.004, 0), P(10.0136, 0, 0)},
        {P(0, 0, 0), P(10, 0, 0), P(10.0136, 0, 0), P(20, 0, 0), P(20, 0, 20), P(0, 0, 20)},
        {P(0, 0, 20), P(20, 0, 20), P(20, 20, 20), P(0, 20, 20)},
        {P(0, 20, 0), P(0, 20, 20), P(20, 20, 20), P(20, 20, 0)},
        {P(0, 0, 0), P(0, 0, 20), P(0, 20, 20), P(0, 20, 0)},
        {P(20, 0, 0), P(20, 20, 0), P(20, 20, 20), P(20, 0, 20)},
    };
    GEN3D* a = meshOf(faces);
    ASSERT_TRUE(dvxtest::meshIsSound(a, {.closed = true, .wound = true}));
    GEN3D* b = box(5, 5, -5, 15, 15, 5);
    expectVolumes(a, b, {8500, 500, 7500, 500}, 0.01);
    Free_GEN3D(a);
    Free_GEN3D(b);
}

TEST_F(TouchingOperands, PrismsOnOneFloorOrStackedKeepTheVolumeIdentities) {
    // Star prisms have their caps split into convex faces, whose extra corners split the straight sides the caps
    // share with the walls: where the other operand's cap lies on such a side, the segment runs along two edges.
    struct Case {
        const char* name;
        bool starA, starB;
        double z0, z1;  // B's heights; A spans 0 to 20
    };
    const Case cases[] = {
        {"a square prism stacked on a star prism", true, false, 20, 40},
        {"a star prism stacked on a square prism", false, true, 20, 40},
        {"two star prisms on one floor, as high", true, true, 0, 20},
        {"a star prism and a higher square prism on one floor", true, false, 0, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pose turned;
        turned.angle[2] = 0.3, turned.move[0] = 10, turned.move[1] = 5;
        GEN3D* a = c.starA ? prism(star(5, 30, 13.5), 0, 20) : prism(polygon(4, 30), 0, 20);
        GEN3D* b = c.starB ? prism(star(5, 30, 13.5), c.z0, c.z1, turned) : prism(polygon(4, 30), c.z0, c.z1, turned);
        const double va = dvxtest::signedVolume(a), vb = dvxtest::signedVolume(b);
        double v[4];
        for (int k = 0; k < 4; ++k) {
            GEN3D* r = nullptr;
            const dvxtest::Outcome outcome = run([&] { r = boolGEN3DwithGEN3D2(a, b, kFourCodes[k]); });
            ASSERT_FALSE(outcome.raised) << "code " << kFourCodes[k] << ": " << outcome.text;
            v[k] = r != nullptr ? dvxtest::signedVolume(r) : 0;
            if (r != nullptr) {
                EXPECT_TRUE(dvxtest::meshIsSound(r)) << "code " << kFourCodes[k];
                EXPECT_TRUE(sidesBalanced(r)) << "code " << kFourCodes[k];
                Free_GEN3D(r);
            }
        }
        const double tolerance = 1e-4 * v[0];
        EXPECT_NEAR(v[0] + v[1], va + vb, tolerance);
        EXPECT_NEAR(v[2], va - v[1], tolerance);
        EXPECT_NEAR(v[3], vb - v[1], tolerance);
        if (c.z0 >= 20) {
            EXPECT_NEAR(v[1], 0, tolerance);
        }
        Free_GEN3D(a);
        Free_GEN3D(b);
    }
}

TEST_F(TouchingOperands, AClosedMeshWithAFlatFacetIsClosed) {
    // A box whose front face has a corner halfway along its lower side, closed by a facet of three points on one
    // line: the flat facet is left out of the solid, so one edge has no partner, yet the mesh bounds a volume and
    // the box nested in it must make a cavity.
    auto P = [](double x, double y, double z) {
        return POINT4D{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), 0};
    };
    const std::vector<Ring> faces = {
        {P(0, 0, 0), P(0, 20, 0), P(20, 20, 0), P(20, 0, 0)},
        {P(0, 0, 0), P(20, 0, 0), P(10, 0, 0)},
        {P(0, 0, 0), P(10, 0, 0), P(20, 0, 0), P(20, 0, 20), P(0, 0, 20)},
        {P(0, 0, 20), P(20, 0, 20), P(20, 20, 20), P(0, 20, 20)},
        {P(0, 20, 0), P(0, 20, 20), P(20, 20, 20), P(20, 20, 0)},
        {P(0, 0, 0), P(0, 0, 20), P(0, 20, 20), P(0, 20, 0)},
        {P(20, 0, 0), P(20, 20, 0), P(20, 20, 20), P(20, 0, 20)},
    };
    GEN3D* a = meshOf(faces);
    GEN3D* b = box(5, 5, 5, 15, 15, 15);
    expectVolumes(a, b, {8000, 1000, 7000, 0}, 0.01);
    Free_GEN3D(a);
    Free_GEN3D(b);
}
