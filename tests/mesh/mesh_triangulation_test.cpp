// Triangulated copies of meshes keep the area, the volume and the closedness of what they copy.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "dalvex.h"
#include "host/host.h"
#include "host/mesh_checker.h"
#include "repair_fixtures.h"
#include "shapes.h"

namespace {

// Double-precision vectors for the truths of the test.
struct Vec3 {
    // The mesh stores its points as floats. The checks below work in doubles so that their own
    // rounding stays well under the tolerances they test against.
    double x, y, z;
};
Vec3 operator-(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

using MeshTriangulation = dvxtest::HostTest;
using meshtest::facetsOf;
using meshtest::makeShape;
using meshtest::tilted;

// A prism over an outline (z from 0 to h), caps and sides outward.
GEN3D* prism(const std::vector<std::pair<float, float>>& outline, float h) {
    // Point k is the bottom corner and k + n the top corner above it. The outline must run
    // counter-clockwise, or every facet would face inward.
    const int32_t n = static_cast<int32_t>(outline.size());
    std::vector<POINT3D> points;
    for (auto [x, y] : outline) points.push_back({x, y, 0});
    for (auto [x, y] : outline) points.push_back({x, y, h});
    std::vector<int32_t> bottom, top;
    // The bottom cap lists the outline backwards, so it faces down while the top faces up. With
    // four points the caps are 3 2 1 0 and 4 5 6 7.
    for (int32_t k = 0; k < n; ++k) {
        bottom.push_back(n - 1 - k);
        top.push_back(n + k);
    }
    std::vector<std::vector<int32_t>> facets = {bottom, top};
    // Each side runs along its bottom and top edges against the direction of the caps, which is
    // what makes the solid consistently wound. The modulo closes the ring: with n = 4 and k = 3
    // the side is 3, 0, 4, 7.
    for (int32_t k = 0; k < n; ++k) facets.push_back({k, (k + 1) % n, (k + 1) % n + n, k + n});
    return makeShape(points, facets);
}

// A spine 5 by 1 with three teeth 1 by 2, so the area is 5 + 6 = 11 and a prism of height h has
// volume 11h. The notches make the caps concave, so a plain fan from one corner would not cover
// them correctly.
const std::vector<std::pair<float, float>> kComb = {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1},
                                                    {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};

TEST_F(MeshTriangulation, EveryFacetBecomesTrianglesOfTheSameAreaAndVolume) {
    for (uint8_t fan : {0, 1}) {
        SCOPED_TRACE(fan ? "fans" : "ear clipping");
        GEN3D* comb = prism(kComb, 2);
        const double volume = dvxtest::signedVolume(comb), area = dvxtest::surfaceArea(comb);
        ASSERT_NEAR(volume, 22, 1e-4);
        uint8_t* flags = nullptr;
        // The null second argument passes no keep test, so no facet is exempt. The flags array is
        // handed back through the pointer and is released here with Free, apart from the mesh.
        GEN3D* triangles = Trianguler_forme(comb, nullptr, &flags, fan, 0);
        ASSERT_NE(triangles, nullptr);
        for (const auto& facet : facetsOf(triangles)) EXPECT_EQ(facet.size(), 3u);
        EXPECT_NEAR(dvxtest::signedVolume(triangles), volume, 1e-3);
        EXPECT_NEAR(dvxtest::surfaceArea(triangles), area, 1e-3);
        EXPECT_TRUE(dvxtest::meshIsSound(triangles));
        EXPECT_EQ(triangles->mesh.edgeCount, 0);
        ASSERT_NE(flags, nullptr);
        Free(flags);
        Free_GEN3D(triangles);
        Free_GEN3D(comb);
    }
}

// A star of n points (radii r and r / 2 in turn) about the origin.
std::vector<std::pair<float, float>> star(int n, double r) {
    std::vector<std::pair<float, float>> outline;
    for (int k = 0; k < n; ++k) {
        // Even k are tips and odd k are notches, so n must be even for the two to alternate across
        // the seam as well. With n = 12 there are six tips, one point every 30 degrees, running
        // counter-clockwise.
        const double a = 6.283185307179586 * k / n, radius = k % 2 ? r / 2 : r;
        outline.push_back({float(radius * std::cos(a)), float(radius * std::sin(a))});
    }
    return outline;
}

bool insideOutline(const std::vector<std::pair<float, float>>& outline, double x, double y) {
    // Even-odd rule: each side crossed by a ray from the point towards larger x flips the answer.
    bool inside = false;
    // Starting j at the last point tests the closing side first, and from then on j trails i by
    // one.
    for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const double xi = outline[i].first, yi = outline[i].second, xj = outline[j].first, yj = outline[j].second;
        // One strict comparison at both ends counts a corner level with the ray consistently. It
        // also skips horizontal sides, so the division never has a zero divisor.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

// How many triangles of the mesh lying in the plane through p with normal nrm hold p.
int coveringTriangles(const GEN3D* mesh, const Vec3& p, const Vec3& nrm, double size) {
    int count = 0;
    for (const auto& t : facetsOf(mesh)) {
        if (t.size() != 3) continue;
        Vec3 v[3];
        bool inPlane = true;
        for (int k = 0; k < 3; ++k) {
            const POINT3D& q = mesh->mesh.points[t[k]];
            v[k] = {q.x, q.y, q.z};
            // The product is a distance only when nrm has unit length. The tolerance grows with
            // the size of the mesh because the float rounding of its points does too.
            inPlane = inPlane && std::fabs(dot(v[k] - p, nrm)) < 1e-5 * size;
        }
        if (!inPlane) continue;
        const Vec3 n = cross(v[1] - v[0], v[2] - v[0]);
        // A triangle without area has a zero normal, so every side test below would give 0 >= 0
        // and it would seem to hold any point of the plane.
        if (dot(n, n) == 0) continue;
        bool holds = true;
        // The point must lie on the inner side of all three sides. Measuring against the
        // triangle's own normal makes the result independent of its winding. A point exactly on a
        // side shared by two triangles counts for both.
        for (int k = 0; k < 3; ++k) holds = holds && dot(cross(v[(k + 1) % 3] - v[k], p - v[k]), n) >= 0;
        count += holds ? 1 : 0;
    }
    return count;
}

TEST_F(MeshTriangulation, TheTriangulatedCopyOfAClosedStarPrismIsClosedAndCoversEachCapOnce) {
    std::mt19937 rng(41);
    for (const int points : {12, 200}) {
        for (const double radius : {0.01, 1.0, 100.0}) {
            SCOPED_TRACE(::testing::Message() << points << " points, radius " << radius);
            const auto outline = star(points, radius);
            GEN3D* solid = prism(outline, float(radius));
            const repair_test::Placement placement = repair_test::Placement::random(rng, 1.0);
            // The points are turned in a copy and written back in place, leaving the facets as
            // they were. Volume and area are measured after this, so the rounding of the placement
            // is already in the reference values.
            std::vector<POINT3D> turned(solid->mesh.points, solid->mesh.points + solid->mesh.pointCount);
            placement.apply(turned);
            for (size_t i = 0; i < turned.size(); ++i) solid->mesh.points[i] = turned[i];
            const double volume = dvxtest::signedVolume(solid), area = dvxtest::surfaceArea(solid);
            ASSERT_GT(volume, 0);

            // Convexify_GEN3D changes the shape it is given, and the untouched solid is still
            // needed for both triangulations below.
            GEN3D* convex = Copy_GEN3D(solid);
            Convexify_GEN3D(convex, 0);
            EXPECT_TRUE(dvxtest::meshIsSound(convex, {.closed = true, .wound = true})) << "convex copy";
            // The tolerance is relative because the height equals the radius, so volume grows with
            // its cube: from radius 0.01 to 100 it changes by a factor of 1e12.
            EXPECT_NEAR(dvxtest::signedVolume(convex), volume, 1e-5 * volume);
            Free_GEN3D(convex);

            for (uint8_t fan : {0, 1}) {
                SCOPED_TRACE(fan ? "fans" : "ear clipping");
                GEN3D* triangles = Trianguler_forme(solid, nullptr, nullptr, fan, 0);
                for (const auto& facet : facetsOf(triangles)) EXPECT_EQ(facet.size(), 3u);
                EXPECT_TRUE(dvxtest::meshIsSound(triangles, {.closed = true, .wound = true}));
                EXPECT_NEAR(dvxtest::signedVolume(triangles), volume, 1e-5 * volume);
                EXPECT_NEAR(dvxtest::surfaceArea(triangles), area, 1e-5 * area);

                // Points of the top cap, inside the star or not, are held by one triangle of its plane, or by none.
                std::uniform_real_distribution<double> unit(-1, 1);
                std::vector<POINT3D> samples, axis = {{0, 0, 0}, {0, 0, 1}};
                std::vector<bool> inside;
                // Rejected points do not count, so the loop runs until 200 usable samples exist.
                // samples and inside grow together and share their index.
                while (samples.size() < 200) {
                    const double x = radius * unit(rng), y = radius * unit(rng);
                    bool nearSide = false;
                    for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
                        const double ax = outline[j].first, ay = outline[j].second;
                        const double dx = outline[i].first - ax, dy = outline[i].second - ay;
                        // t is the place along the side nearest to the point, clamped to the
                        // side's two ends. A point beyond an end is thus measured to the corner
                        // and not to the extended line.
                        const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                        nearSide = nearSide || std::hypot(x - ax - t * dx, y - ay - t * dy) < 1e-3 * radius;
                    }
                    // So close to the outline, float rounding in the placement could move a point
                    // across it and make the expected count wrong.
                    if (nearSide) continue;
                    samples.push_back({float(x), float(y), float(radius)});
                    // Whether a point is inside is decided in the flat outline's coordinates,
                    // before the samples are turned with the solid.
                    inside.push_back(insideOutline(outline, x, y));
                }
                placement.apply(samples);
                // The cap's normal is a direction, so it is the difference of two turned points,
                // with the shift cleared.
                repair_test::Placement turn = placement;
                turn.shift = {0, 0, 0};
                turn.apply(axis);
                const Vec3 nrm{axis[1].x - axis[0].x, axis[1].y - axis[0].y, axis[1].z - axis[0].z};
                // The bottom cap is parallel to the top one but a full radius away, so the plane
                // test leaves its triangles out of the count.
                for (size_t i = 0; i < samples.size(); ++i)
                    EXPECT_EQ(coveringTriangles(triangles, {samples[i].x, samples[i].y, samples[i].z}, nrm, radius),
                              inside[i] ? 1 : 0)
                        << "sample " << i;
                Free_GEN3D(triangles);
            }
            Free_GEN3D(solid);
        }
    }
}

TEST_F(MeshTriangulation, AClosedBoxStaysClosedAndKeepsItsVolume) {
    GEN3D* box = prism({{0, 0}, {2, 0}, {2, 3}, {0, 3}}, 4);
    for (uint8_t fan : {0, 1}) {
        uint8_t* flags = nullptr;
        GEN3D* triangles = Trianguler_forme(box, nullptr, &flags, fan, 0);
        // Six quads give two triangles each, for fans as well, since a quad is split without a new
        // centre point.
        EXPECT_EQ(triangles->mesh.facetCount, 12);
        // Each triangle of a quad has two sides of the quad and the diagonal, which is not flagged.
        for (int32_t t = 0; t < 12; ++t) EXPECT_EQ(flags[3 * t] + flags[3 * t + 1] + flags[3 * t + 2], 2) << t;
        Free(flags);
        EXPECT_TRUE(dvxtest::meshIsSound(triangles, {.closed = true, .wound = true}));
        EXPECT_NEAR(dvxtest::signedVolume(triangles), 24, 1e-4);
        Free_GEN3D(triangles);
    }
    Free_GEN3D(box);
}

TEST_F(MeshTriangulation, KeepTestsChooseTheFacetsLeftAsTheyAre) {
    // A box of quads and a pentagon lid on a tilted plane.
    std::vector<POINT3D> points = {tilted(0, 0), tilted(2, 0), tilted(3, 1), tilted(1, 2), tilted(-1, 1)};
    GEN3D* shape = makeShape(points, {{0, 1, 2, 3, 4}, {0, 1, 2, 3}});
    GEN3D* kept = Trianguler_forme(shape, Trianguler_faces_a_N_points, nullptr, 0, 0);
    const auto facets = facetsOf(kept);
    // The quad stays (it is appended in facet order), the pentagon gives three triangles.
    ASSERT_EQ(facets.size(), 4u);
    // The five-sided facet comes first and gives 5 - 2 = 3 triangles, at positions 0 to 2, so the
    // kept quad is at position 3 with its indices unchanged.
    EXPECT_EQ(facets[3], (std::vector<int32_t>{0, 1, 2, 3}));
    Free_GEN3D(kept);

    uint8_t keep = 0;
    EXPECT_EQ(Trianguler_facettes_gauches(shape, shape->mesh.facets, 0, &keep), 1);
    EXPECT_EQ(keep, 1);
    // keep still holds 1 from the call before, so finding 0 afterwards shows that this test writes
    // its answer and does not leave the variable alone.
    EXPECT_EQ(Trianguler_faces_gauches_ou_a_N_points(shape, shape->mesh.facets, 0, &keep), 0);
    EXPECT_EQ(keep, 0);
    Free_GEN3D(shape);
}

TEST_F(MeshTriangulation, GroupsGiveGroupsInOrderAndOtherKindsCopies) {
    // The null entry ends the list of members.
    GEN3D* members[] = {prism(kComb, 1), makeShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {}, GEN3D_CURVE), nullptr};
    GEN3D* group = Group_GEN3D(members);
    // Starting from a non-null value shows that the call itself clears the pointer for a group.
    // The value must never be dereferenced or freed.
    uint8_t* flags = reinterpret_cast<uint8_t*>(1);
    GEN3D* result = Trianguler_forme(group, nullptr, &flags, 1, 0);
    EXPECT_EQ(flags, nullptr);
    ASSERT_TRUE(result->flags & GEN3D_GROUP);
    const GEN3D* first = result->firstChild;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->flags & GEN3D_SHAPE);
    // The comb prism has height 1 here, so its volume is its outline's area, 11.
    EXPECT_NEAR(dvxtest::signedVolume(first), 11, 1e-3);
    ASSERT_NE(first->next, nullptr);
    EXPECT_TRUE(first->next->flags & GEN3D_CURVE);
    EXPECT_EQ(first->next->mesh.pointCount, 3);
    Free_GEN3D(result);
    Free_GEN3D(group);
    // The members are freed separately from the group, so they must outlive both the triangulation
    // and the group.
    Free_GEN3D(members[0]);
    Free_GEN3D(members[1]);
}

TEST_F(MeshTriangulation, FansGrowTheMarksWithThePoints) {
    // The hexagonal caps are fanned about new centre points.
    GEN3D* comb = prism({{0, 0}, {2, 0}, {3, 1}, {2, 2}, {0, 2}, {-1, 1}}, 1);
    // One byte per point. The count set below must agree with the number of marked points, which
    // here is all of them.
    comb->mesh.selection.marks = static_cast<uint8_t*>(Alloc(comb->mesh.pointCount, 1));
    for (int32_t i = 0; i < comb->mesh.pointCount; ++i) comb->mesh.selection.marks[i] = 1;
    comb->mesh.selection.count = comb->mesh.pointCount;
    GEN3D* fans = Trianguler_forme(comb, nullptr, nullptr, 1, 0);
    EXPECT_GT(fans->mesh.pointCount, comb->mesh.pointCount);
    // A copy reads every mark: it must not read past them.
    GEN3D* copy = Copy_GEN3D(fans);
    EXPECT_TRUE(dvxtest::meshIsSound(copy));
    Free_GEN3D(copy);
    Free_GEN3D(fans);
    Free_GEN3D(comb);
}

TEST_F(MeshTriangulation, OneFacetFansIntoTheResultWindingAsItDid) {
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> outline;
        // A value of -1 leaves the counts unchecked, so for the concave outline only winding and
        // covered area are tested.
        int32_t triangles, newPoints;
        double area;
    } cases[] = {
        {"triangle", {{0, 0}, {2, 0}, {0, 2}}, 1, 0, 2},
        {"quadrilateral", {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, 2, 0, 2},
        {"convex pentagon", {{0, 0}, {2, 0}, {3, 1}, {1, 3}, {-1, 1}}, 5, 1, 7},
        {"L", {{0, 2}, {0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}}, -1, -1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<POINT3D> points;
        std::vector<int32_t> facet;
        for (auto [x, y] : c.outline) {
            // The index is taken before the point is added, so it equals the position that point
            // will have.
            facet.push_back(static_cast<int32_t>(points.size()));
            points.push_back({x, y, 0});
        }
        GEN3D* source = makeShape(points, {facet});
        // The result starts with the same points and no facets, so indices from the source facet
        // stay valid in it and new points come after them.
        GEN3D* result = makeShape(points, {});
        FanTriangulateFacet(source, source->mesh.facets, result);
        const auto triangles = facetsOf(result);
        if (c.triangles >= 0) {
            EXPECT_EQ(static_cast<int32_t>(triangles.size()), c.triangles);
            EXPECT_EQ(result->mesh.pointCount, static_cast<int32_t>(points.size()) + c.newPoints);
        }
        // The triangles cover the facet once, each turning the facet's way.
        double covered = 0;
        for (const auto& t : triangles) {
            ASSERT_EQ(t.size(), 3u);
            const POINT3D &a = result->mesh.points[t[0]], &b = result->mesh.points[t[1]],
                          &d = result->mesh.points[t[2]];
            // Twice the signed area in the plane z = 0, positive for a counter-clockwise triangle.
            // The casts make the subtractions run in double precision.
            const double twice = (double(b.x) - a.x) * (double(d.y) - a.y) - (double(b.y) - a.y) * (double(d.x) - a.x);
            EXPECT_GE(twice, -1e-9);  // every outline runs counter-clockwise
            covered += twice / 2;
        }
        // As no triangle counts negatively, an overlap cannot be cancelled by a reversed triangle.
        // For the 2 by 1 quadrilateral, two triangles of area 1 add up to 2.
        EXPECT_NEAR(covered, c.area, 1e-4);
        Free_GEN3D(result);
        Free_GEN3D(source);
    }
}

}  // namespace
