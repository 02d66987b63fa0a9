// Splitting vertices on creases: smooth sectors keep sharing their points, sectors across a crease do not, and the
// shape stays where it was.
#include <cmath>
#include <map>
#include <set>

#include "host/mesh_checker.h"
#include "nurbs/support.h"
#include "prism_support.h"
#include "scene/fixtures.h"

namespace {

using CreaseSplit = nurbs_test::NurbsTest;

using dvxtest::Object;

// Unpacks the facet list, in which each facet is stored as its corner count followed by that many
// point indices. The step of f[0] + 1 moves to the next count: after [4, a, b, c, d] the next
// facet starts five entries on.
std::vector<std::vector<int32_t>> facetsOf(const GEN3D* g) {
    std::vector<std::vector<int32_t>> out;
    const int32_t* f = g->mesh.facets;
    for (int32_t k = 0; k < g->mesh.facetCount; ++k) {
        out.emplace_back(f + 1, f + 1 + f[0]);
        f += f[0] + 1;
    }
    return out;
}

/// The facets with their corner positions, for comparing shapes whatever the point numbering.
std::vector<std::vector<POINT3D>> cornersOf(const GEN3D* g) {
    std::vector<std::vector<POINT3D>> out;
    for (const auto& f : facetsOf(g)) {
        out.emplace_back();
        for (int32_t i : f) out.back().push_back(g->mesh.points[i]);
    }
    return out;
}

// Compares point indices, not positions. After a split two facets may still touch at equal
// coordinates without sharing a point, and this difference is what the tests measure.
bool sharesPoint(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
    for (int32_t i : a)
        for (int32_t j : b)
            if (i == j) return true;
    return false;
}

TEST_F(CreaseSplit, FlagsDecideWhichSectorsShareTheirPoints) {
    const Object cube(scene_test::makeBox(1, 2, 3));
    const Object hex(surfaces_test::hexagonalPrism());
    // The flags hold two bytes per edge, entry 2e for the end at edge.first and 2e + 1 for the end
    // at edge.second, so an edge can be creased at one end only.
    std::vector<uint8_t> none(2 * cube->mesh.edgeCount, 0), all(2 * cube->mesh.edgeCount, 1);
    std::vector<uint8_t> rims(2 * hex->mesh.edgeCount, 0);
    for (int32_t e = 0; e < hex->mesh.edgeCount; ++e) {
        const EDGE& edge = hex->mesh.edges[e];
        // Both ends of a rim edge have the same z, while the edges between the two rims join
        // different heights. Both ends are flagged, so the crease runs around each whole rim.
        const bool rim = hex->mesh.points[edge.first].z == hex->mesh.points[edge.second].z;
        rims[2 * e] = rims[2 * e + 1] = rim;
    }
    struct Case {
        const char* name;
        const GEN3D* shape;
        const uint8_t* flags;
        int32_t points;
        bool (*shared)(size_t a, size_t b);  // which facet pairs may share points
    };
    // With all edges creased, each of the 6 cube faces gets its own 4 corners, 24 in all. On the
    // prism each cap keeps 6 points of its own and the ring of sides keeps 12 shared ones, again
    // 24. Facets 0 and 1 are the caps, so the last rule lets only side facets share.
    const Case cases[] = {
        {"no crease", cube.get(), none.data(), 8, nullptr},
        {"every edge a crease", cube.get(), all.data(), 24, [](size_t, size_t) { return false; }},
        {"creased rims", hex.get(), rims.data(), 24, [](size_t a, size_t b) { return a >= 2 && b >= 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Object split(Casser(c.shape, c.flags));
        ASSERT_NE(split, nullptr);
        EXPECT_EQ(split->mesh.pointCount, c.points);
        EXPECT_EQ(split->mesh.breaks, nullptr);
        EXPECT_NE(split->mesh.projected, nullptr);
        const auto before = cornersOf(c.shape), after = cornersOf(split.get());
        ASSERT_EQ(before.size(), after.size());
        // Split points must be exact copies, so positions are compared without a tolerance. This
        // also requires the split to keep the order of facets and of the corners within each
        // facet.
        for (size_t f = 0; f < before.size(); ++f)
            for (size_t i = 0; i < before[f].size(); ++i) {
                EXPECT_EQ(before[f][i].x, after[f][i].x);
                EXPECT_EQ(before[f][i].y, after[f][i].y);
                EXPECT_EQ(before[f][i].z, after[f][i].z);
            }
        EXPECT_NEAR(dvxtest::surfaceArea(split.get()), dvxtest::surfaceArea(c.shape), 1e-4);
        // A null rule marks the case without creases, where even the point numbering must stay the
        // same.
        if (!c.shared) {
            EXPECT_EQ(facetsOf(split.get()), facetsOf(c.shape));
            continue;
        }
        const auto facets = facetsOf(split.get()), original = facetsOf(c.shape);
        for (size_t a = 0; a < facets.size(); ++a)
            for (size_t b = a + 1; b < facets.size(); ++b)
                if (sharesPoint(original[a], original[b])) {
                    EXPECT_EQ(sharesPoint(facets[a], facets[b]), c.shared(a, b)) << a << " " << b;
                }
    }
}

}  // namespace

namespace {

TEST_F(CreaseSplit, CentreOfFourFacetsSplitsAlongItsCreases) {
    struct Case {
        const char* name;
        int broken;  // creased edges at the centre (-x, +x, +y), counted; 4, 5, 6: two that turn
        int copies;  // distinct centre points afterwards
        int widest;  // facets on the most shared centre point
    };
    // Around an inner point the facets form a closed ring, so two creases cut it into two sectors
    // and three into three. One crease cuts nothing, since the facets stay joined the other way
    // round. A crease that turns leaves one facet alone and three together, hence 2 copies and a
    // widest sector of 3.
    for (const Case& c : {Case{"straight crease", 2, 2, 2}, Case{"three creases", 3, 3, 2}, Case{"one crease", 1, 1, 4},
                          Case{"crease turning at the centre", 4, 2, 3}, Case{"crease turning the other way", 5, 2, 3},
                          Case{"crease turning below", 6, 2, 3}}) {
        SCOPED_TRACE(c.name);
        const Object grid(scene_test::makeGrid(2, 2));
        int32_t centre = -1;
        for (int32_t i = 0; i < grid->mesh.pointCount; ++i)
            if (grid->mesh.points[i].x == 1 && grid->mesh.points[i].y == 1) centre = i;
        ASSERT_GE(centre, 0);
        // The centre's edges towards -x, +x, +y: only the centre's end is flagged.
        std::vector<uint8_t> flags(2 * grid->mesh.edgeCount, 0);
        for (int32_t e = 0; e < grid->mesh.edgeCount; ++e) {
            const EDGE& edge = grid->mesh.edges[e];
            if (edge.first != centre && edge.second != centre) continue;
            const POINT3D& o = grid->mesh.points[edge.first == centre ? edge.second : edge.first];
            // Codes 1 to 3 add up: -x, then +x, then +y. Code 4 creases -x and +y, code 5 +x and
            // +y, and code 6 +x and -y, so the lone facet sits in a different quarter each time.
            const bool creased = c.broken == 4   ? o.x == 0 || o.y == 2
                                 : c.broken == 5 ? o.x == 2 || o.y == 2
                                 : c.broken == 6 ? o.x == 2 || o.y == 0
                                                 : (c.broken >= 1 && o.x == 0) || (c.broken >= 2 && o.x == 2) ||
                                                       (c.broken >= 3 && o.y == 2);
            flags[2 * e + (edge.first == centre ? 0 : 1)] = creased;
        }
        const Object split(Casser(grid.get(), flags.data()));
        std::set<int32_t> centres;
        std::map<int32_t, int> users;
        for (const auto& f : facetsOf(split.get()))
            for (int32_t i : f)
                if (split->mesh.points[i].x == 1 && split->mesh.points[i].y == 1) {
                    centres.insert(i);
                    ++users[i];
                }
        EXPECT_EQ(int(centres.size()), c.copies);
        int widest = 0;
        for (const auto& [point, count] : users) widest = std::max(widest, count);
        EXPECT_EQ(widest, c.widest);
        // The other 8 points have no flagged ends and stay single. Three creases, for example,
        // give 9 + 3 - 1 = 11 points.
        EXPECT_EQ(split->mesh.pointCount, 9 + c.copies - 1);
    }
}

}  // namespace

namespace {

TEST_F(CreaseSplit, OpenFanOfThreeFacetsPartsAlongAnInnerCrease) {
    // An L of three quads around the centre (1, 1): B = [1, 2] x [0, 1], A = [0, 1] x [0, 1], C = [0, 1] x [1, 2]
    // in rotation order; the edges towards (2, 1) and (1, 2) are borders, those towards (1, 0) and (0, 1) inner.
    std::vector<POINT3D> pts;
    // Points are numbered y * 3 + x, which makes the centre (1, 1) index 4. The corner (2, 2)
    // belongs to no facet but still counts among the 9 points.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) pts.push_back({float(x), float(y), 0});
    const std::vector<std::vector<int32_t>> facets = {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}};  // A, B, C
    enum { A, B, C };
    struct Case {
        const char* name;
        POINT3D towards;          // the other end of the one edge broken at the centre
        std::set<int32_t> alone;  // facets that get their own copy of the centre
    };
    // The fan is open, so unlike in a full ring a single crease on an inner edge is enough to part
    // it. A border edge has a facet on one side only, so breaking it separates nothing.
    const Case cases[] = {
        {"border edge of B", {2, 1, 0}, {}},
        {"border edge of C", {1, 2, 0}, {}},
        {"inner edge between B and A", {1, 0, 0}, {B}},
        {"inner edge between A and C", {0, 1, 0}, {C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each starting facet order gives the ring walk another start.
        for (int rotate = 0; rotate < 3; ++rotate) {
            SCOPED_TRACE(rotate);
            std::vector<std::vector<int32_t>> order;
            for (int k = 0; k < 3; ++k) order.push_back(facets[size_t((k + rotate) % 3)]);
            const Object fan(scene_test::makeShape(pts, order));
            std::vector<uint8_t> flags(2 * fan->mesh.edgeCount, 0);
            for (int32_t e = 0; e < fan->mesh.edgeCount; ++e) {
                const EDGE& edge = fan->mesh.edges[e];
                const POINT3D &a = fan->mesh.points[edge.first], &b = fan->mesh.points[edge.second];
                auto is = [](const POINT3D& p, const POINT3D& q) { return p.x == q.x && p.y == q.y; };
                // The edge may be stored in either direction, so both are tried, and only the byte
                // of the end at the centre is set.
                if (is(a, {1, 1, 0}) && is(b, c.towards)) flags[2 * e] = 1;
                if (is(b, {1, 1, 0}) && is(a, c.towards)) flags[2 * e + 1] = 1;
            }
            const Object split(Casser(fan.get(), flags.data()));
            ASSERT_NE(split, nullptr);
            EXPECT_EQ(split->mesh.pointCount, 9 + int(c.alone.size()));
            // The centre index of each facet (in the rotated order back to A, B, C).
            const auto after = facetsOf(split.get());
            int32_t centreOf[3];
            for (int k = 0; k < 3; ++k) {
                // Undoes the rotation of the input. With rotate = 1 the shape was built as B, C,
                // A, so its facet 0 is recorded as B.
                const int original = (k + rotate) % 3;
                centreOf[original] = -1;
                for (int32_t i : after[size_t(k)])
                    if (split->mesh.points[i].x == 1 && split->mesh.points[i].y == 1) centreOf[original] = i;
                EXPECT_GE(centreOf[original], 0);
            }
            for (int f = 0; f < 3; ++f)
                for (int g = f + 1; g < 3; ++g) {
                    // A facet listed in alone shares its centre point with neither of the others.
                    // With B alone, the pairs A-B and B-C must differ while A and C keep a common
                    // centre.
                    const bool parted = c.alone.count(f) || c.alone.count(g);
                    EXPECT_EQ(centreOf[f] != centreOf[g], parted) << f << " " << g;
                }
        }
    }
}

}  // namespace
