// Open sections: borders are listed, closed into facets and reopened, the owner found by its leaf index.
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "dalvex.h"
#include "host/host.h"
#include "host/mesh_checker.h"
#include "shapes.h"

namespace {

using Sections = dvxtest::HostTest;
using meshtest::makeShape;

// Counts entries up to the terminating null. A null list counts as zero, so callers can compare
// sizes without caring whether an emptied list is null or merely has no entries.
int32_t countOf(GEN3D** objects) {
    int32_t n = 0;
    while (objects && objects[n]) ++n;
    return n;
}

// The surface of a cube of side n made of unit quads, wound outward, without the quads of the top face (z = n)
// whose cells are listed.
GEN3D* cubeOfQuads(int n, const std::vector<std::pair<int, int>>& holes) {
    std::map<std::array<int, 3>, int32_t> index;
    std::vector<POINT3D> points;
    const auto point = [&](std::array<int, 3> p) {
        // The index offered is the size before the point is pushed, which is where a new point
        // lands. A corner seen before keeps its first index, so neighbouring quads share points
        // and only the holes leave open borders.
        const auto [it, added] = index.try_emplace(p, static_cast<int32_t>(points.size()));
        if (added) points.push_back(POINT3D{float(p[0]), float(p[1]), float(p[2])});
        return it->second;
    };
    std::vector<std::vector<int32_t>> facets;
    for (int axis = 0; axis < 3; ++axis)
        for (int high = 0; high < 2; ++high)
            for (int u = 0; u < n; ++u)
                for (int v = 0; v < n; ++v) {
                    bool hole = false;
                    // With axis 2, u runs along x and v along y, because (2 + 1) % 3 is 0 and (2 +
                    // 2) % 3 is 1. A hole {1, 3} is therefore the cell from x = 1, y = 3.
                    for (auto [hu, hv] : holes) hole = hole || (axis == 2 && high && hu == u && hv == v);
                    if (hole) continue;
                    const auto at = [&](int du, int dv) {
                        std::array<int, 3> p{};
                        p[axis] = high ? n : 0;
                        p[(axis + 1) % 3] = u + du;
                        p[(axis + 2) % 3] = v + dv;
                        return point(p);
                    };
                    std::vector<int32_t> quad{at(0, 0), at(1, 0), at(1, 1), at(0, 1)};
                    // The axes are taken in cyclic order, so u cross v points along +axis: outward
                    // on the high side, inward on the low one. Swapping the second and fourth
                    // corners reverses the low quads and keeps the first corner in place.
                    if (!high) std::swap(quad[1], quad[3]);
                    facets.push_back(quad);
                }
    return makeShape(points, facets);
}

// Holes that meet at a corner share a point with more than two border edges, where a careless walk
// could run two loops together. Each hole must still give its own loop of four points, whatever
// the number of loops through a point.
TEST_F(Sections, LoopsThatTouchAtAPointAreFoundAndClosedEachAlone) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> holes;
    } cases[] = {
        {"one hole", {{1, 1}}},
        {"two holes touching at a corner", {{1, 1}, {2, 2}}},
        {"a chain of four holes", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"four holes round one point", {{1, 1}, {2, 2}, {1, 3}, {3, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GEN3D* box = cubeOfQuads(4, c.holes);
        GEN3D** open = getOpenSections(box);
        GEN3D** closed = nullptr;
        ASSERT_EQ(countOf(open), static_cast<int32_t>(c.holes.size()));
        // Reading the list directly needs a non-null one; the count asserted above ensures that,
        // as each case has at least one hole.
        for (int32_t i = 0; open[i]; ++i) {
            EXPECT_EQ(open[i]->mesh.pointCount, 4);
            EXPECT_FALSE(open[i]->flags & GEN3D_OPEN);
        }
        GEN3D* capped = closeAllSections(box, &open, &closed);
        EXPECT_EQ(countOf(closed), static_cast<int32_t>(c.holes.size()));
        EXPECT_TRUE(dvxtest::meshIsSound(capped, {.closed = true, .wound = true}));
        // The caps restore the full cube, 4 * 4 * 4 = 64. The absolute value leaves the sign of
        // the volume out of this check.
        EXPECT_NEAR(std::fabs(dvxtest::signedVolume(capped)), 64, 1e-4);
        Free_GEN3D(capped);
        freeOpenSections(&open, &closed);
        Free_GEN3D(box);
    }
}

TEST_F(Sections, AnOpenGridClosesIntoOneMoreFacetAndReopens) {
    GEN3D* grid = Creer_grille(&zero3D, 1, 1, 2, 2, PLANE_XY, true);
    GEN3D** open = getOpenSections(grid);
    GEN3D** closed = nullptr;
    ASSERT_EQ(countOf(open), 1);
    // In a section, uCount carries the leaf index of the object that owns the border. The grid
    // stands alone, so it is leaf 0.
    EXPECT_EQ(open[0]->mesh.uCount, 0);
    const int32_t point[] = {0, 0};
    GEN3D* capped = closeNearestSection(grid, &open, &closed, point);
    EXPECT_EQ(countOf(open), 0);
    EXPECT_EQ(countOf(closed), 1);
    // Two by two cells give 4 quads on 3 * 3 = 9 points. The cap is one facet over the existing
    // border points, so facets go to 5 and points stay at 9.
    EXPECT_EQ(capped->mesh.facetCount, 5);
    EXPECT_EQ(capped->mesh.pointCount, 9);
    // The cap covers the grid: the closed sheet has twice its area and no volume.
    EXPECT_TRUE(dvxtest::meshIsSound(capped, {.closed = true, .wound = true}));
    EXPECT_NEAR(dvxtest::surfaceArea(capped), 8, 1e-4);
    // Reopening moves the section from the closed list back to the open one, so both lists are
    // passed by address and must stay paired with the shape they came from.
    GEN3D* again = uncloseLastSection(capped, &open, &closed);
    EXPECT_EQ(countOf(open), 1);
    EXPECT_EQ(countOf(closed), 0);
    EXPECT_EQ(again->mesh.facetCount, 4);
    EXPECT_NEAR(dvxtest::surfaceArea(again), 4, 1e-4);
    // Nothing closed: a plain copy.
    GEN3D* same = uncloseLastSection(again, &open, &closed);
    EXPECT_EQ(same->mesh.facetCount, 4);
    // Each close or unclose gave a new object, so all three are freed as well as the grid.
    Free_GEN3D(same);
    Free_GEN3D(again);
    Free_GEN3D(capped);
    freeOpenSections(&open, &closed);
    EXPECT_EQ(open, nullptr);
    Free_GEN3D(grid);
}

TEST_F(Sections, AClosedPolylineBecomesAFacetAndBackACurve) {
    GEN3D* curve = makeShape({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, {}, GEN3D_CURVE);
    // makeShape builds edges only for GEN3D_SHAPE, so a curve needs this call of its own.
    Cree_aretes_forme(curve);
    GEN3D** open = getOpenSections(curve);
    GEN3D** closed = nullptr;
    ASSERT_EQ(countOf(open), 1);
    GEN3D* shape = closeNearestSection(curve, &open, &closed, nullptr);
    EXPECT_TRUE(shape->flags & GEN3D_SHAPE);
    EXPECT_EQ(shape->mesh.facetCount, 1);
    EXPECT_NEAR(dvxtest::surfaceArea(shape), 2, 1e-5);
    GEN3D* back = uncloseLastSection(shape, &open, &closed);
    EXPECT_TRUE(back->flags & GEN3D_CURVE);
    EXPECT_EQ(back->mesh.facetCount, 0);
    EXPECT_EQ(back->mesh.facets, nullptr);
    Free_GEN3D(back);
    Free_GEN3D(shape);
    freeOpenSections(&open, &closed);
    // An open polyline has no section.
    curve->flags |= GEN3D_OPEN;
    // Here the result must be null itself, not an empty list, which leaves nothing to free.
    EXPECT_EQ(getOpenSections(curve), nullptr);
    Free_GEN3D(curve);
}

TEST_F(Sections, LeavesCountEveryNodeAndCloseAllClosesEachOwner) {
    GEN3D* camera = Init_GEN3D(GEN3D_CAMERA, nullptr);
    GEN3D* grid = Creer_grille(&zero3D, 1, 1, 1, 1, PLANE_XY, true);
    GEN3D* members[] = {camera, grid, nullptr};
    GEN3D* tree = Group_GEN3D(members);
    GEN3D** open = getOpenSections(tree);
    GEN3D** closed = nullptr;
    ASSERT_EQ(countOf(open), 1);
    // The camera has no border but still takes leaf index 0, so the grid is leaf 1. The lookup by
    // index further down relies on the same numbering.
    EXPECT_EQ(open[0]->mesh.uCount, 1);
    GEN3D* all = closeAllSections(tree, &open, &closed);
    EXPECT_EQ(open, nullptr);
    EXPECT_EQ(countOf(closed), 1);
    ASSERT_TRUE(all->flags & GEN3D_GROUP);
    const GEN3D* mesh = findREP3DbyIndex(all, 1);
    ASSERT_NE(mesh, nullptr);
    // The grid's single quad plus its cap.
    EXPECT_EQ(mesh->mesh.facetCount, 2);
    Free_GEN3D(all);
    freeOpenSections(&open, &closed);
    Free_GEN3D(tree);
    // The group doesn't take over the objects it was given, so they are freed apart from it,
    // unlike a child linked in by hand through firstChild.
    Free_GEN3D(camera);
    Free_GEN3D(grid);
}

TEST_F(Sections, CloseAllWithNothingOpenCopiesTheTreeAsItIs) {
    // A closed box has no border: nothing is open, and the group of its one member stays a group.
    const POINT3D base = {0, 0, 0};
    GEN3D* cube = Creer_cube(2, 2, 2, &base);
    Cree_aretes_forme(cube);
    GEN3D* tree = Init_GEN3D(GEN3D_GROUP, nullptr);
    tree->firstChild = cube;  // the group owns the box now
    Update_Box_GEN3D(tree);
    GEN3D** open = getOpenSections(tree);
    GEN3D** closed = nullptr;
    // Compared by count, so either a null or an empty list will do here; after closeAllSections
    // the list must be null.
    EXPECT_EQ(countOf(open), 0);
    GEN3D* all = closeAllSections(tree, &open, &closed);
    ASSERT_TRUE(all->flags & GEN3D_GROUP);
    const GEN3D* copy = findREP3DbyIndex(all, 0);
    ASSERT_NE(copy, nullptr);
    // Still the six faces of the box: no cap was added.
    EXPECT_EQ(copy->mesh.facetCount, 6);
    EXPECT_EQ(open, nullptr);
    EXPECT_EQ(countOf(closed), 0);
    Free_GEN3D(all);
    freeOpenSections(&open, &closed);
    Free_GEN3D(tree);
}

}  // namespace
