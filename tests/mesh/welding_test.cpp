// Welding joins what touches and only that; tessellation refines facets without changing the solid.
#include <cmath>
#include <vector>

#include "dalvex.h"
#include "host/host.h"
#include "host/mesh_checker.h"
#include "shapes.h"

namespace {

using Welding = dvxtest::HostTest;
using meshtest::facetsOf;
using meshtest::makeShape;

// A curve of two points and one edge, the smallest thing the chaining can join. The caller owns it
// and gives it back with Free_GEN3D.
GEN3D* segment(POINT3D a, POINT3D b) {
    const POINT3D points[] = {a, b};
    return Cree_forme_courbe(points, 2, 1);
}

// Expects an array that ends in a null pointer, as the welding calls return it. The local arrays
// passed to Weld_REP3D with a count have no such end and must not come here.
void freeArray(GEN3D** objects) {
    if (objects == nullptr) return;
    for (int32_t i = 0; objects[i]; ++i) Free_GEN3D(objects[i]);
    Free(objects);
}

// A null array counts as 0, so an ASSERT_EQ on the count also stops the test before a null result
// is indexed.
int32_t countOf(GEN3D** objects) {
    int32_t n = 0;
    while (objects && objects[n]) ++n;
    return n;
}

TEST_F(Welding, CurvesChainThroughSharedEndsAndNoEdgeIsLost) {
    const POINT3D A{0, 0, 0}, B{1, 0, 0}, C{1, 1, 0}, D{5, 5, 0}, E{6, 5, 0};
    // The expected edges are summed over the chains returned, and closed is the number of chains
    // that are loops. In "branch back" three segments meet at B: the one chain runs A, B, C, D, B,
    // so it uses all 4 edges but is not closed, since it starts at A. The last two cases bracket
    // the joining distance: ends 0.00005 apart join, ends 0.0002 apart do not.
    struct Case {
        const char* name;
        std::vector<std::pair<POINT3D, POINT3D>> segments;
        int32_t chains, edges, closed;
    } cases[] = {
        {"two chains", {{A, B}, {B, C}, {D, E}}, 2, 3, 0},
        {"loop", {{A, B}, {B, C}, {C, D}, {D, A}}, 1, 4, 1},
        {"branch back", {{A, B}, {B, C}, {C, D}, {D, B}}, 1, 4, 0},
        {"end points apart by 0.0002", {{A, B}, {{1.0002f, 0, 0}, C}}, 2, 2, 0},
        {"end points apart by 0.00005", {{A, B}, {{1.00005f, 0, 0}, C}}, 1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GEN3D*> curves;
        for (auto [a, b] : c.segments) curves.push_back(segment(a, b));
        // NewSouderCourbes is given no count, so the list has to end in null. The clean-up loop
        // below skips that entry.
        curves.push_back(nullptr);
        GEN3D** chains = NewSouderCourbes(curves.data());
        ASSERT_EQ(countOf(chains), c.chains);
        int32_t edges = 0, closed = 0;
        for (int32_t i = 0; chains[i]; ++i) {
            EXPECT_TRUE(chains[i]->flags & GEN3D_CURVE);
            EXPECT_TRUE(dvxtest::meshIsSound(chains[i]));
            edges += chains[i]->mesh.edgeCount;
            closed += (chains[i]->flags & GEN3D_OPEN) ? 0 : 1;
        }
        // Comparing the sum with the number of segments catches an edge dropped at a branch as
        // well as one used twice.
        EXPECT_EQ(edges, c.edges);
        EXPECT_EQ(closed, c.closed);
        freeArray(chains);
        for (GEN3D* curve : curves)
            if (curve) Free_GEN3D(curve);
    }
}

TEST_F(Welding, GroupedChainsAreOneGroupOfTheChains) {
    const POINT3D A{0, 0, 0}, B{1, 0, 0}, C{1, 1, 0}, D{5, 5, 0}, E{6, 5, 0};
    GEN3D* curves[] = {segment(A, B), segment(B, C), segment(D, E), nullptr};
    GEN3D* group = NewSouderGrouperCourbes(curves);
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->flags & GEN3D_GROUP);
    int32_t chains = 0, points = 0;
    // The chains hang under the group as a linked list: firstChild leads to the first and next to
    // the following ones, up to null.
    for (const GEN3D* chain = group->firstChild; chain != nullptr; chain = chain->next) {
        EXPECT_TRUE(chain->flags & GEN3D_CURVE);
        ++chains;
        points += chain->mesh.pointCount;
    }
    EXPECT_EQ(chains, 2);
    // A, B, C give 3 points because the shared B is kept once, and D, E give 2.
    EXPECT_EQ(points, 5);
    Free_GEN3D(group);
    for (GEN3D** c = curves; *c; ++c) Free_GEN3D(*c);
}

TEST_F(Welding, TwoSquaresSharingAnEdgeBecomeOneMesh) {
    GEN3D* left = makeShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
    // The last corner is 0.0001 off in both x and y from the corner (1, 1, 0) of the left square,
    // and still has to merge with it.
    GEN3D* right = makeShape({{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1.0001f, 1.0001f, 0}}, {{0, 1, 2, 3}});
    GEN3D* objects[] = {left, right};
    GEN3D** weld = Weld_REP3D(objects, 2);
    ASSERT_EQ(countOf(weld), 1);
    // Two squares have 8 corners and 8 sides. Two pairs of corners merge, which leaves 6 points,
    // and the common side is kept once, which leaves 7 edges.
    EXPECT_EQ(weld[0]->mesh.pointCount, 6);
    EXPECT_EQ(weld[0]->mesh.facetCount, 2);
    EXPECT_EQ(weld[0]->mesh.edgeCount, 7);
    // The sheet has a border, so it is not closed. It is wound because the left square walks the
    // common side upwards and the right one downwards.
    EXPECT_TRUE(dvxtest::meshIsSound(weld[0], {.closed = false, .wound = true}));
    freeArray(weld);

    // 0.001 apart in one coordinate: not the same point.
    right->mesh.points[0].x = 1.001f;
    // Welding the same objects again relies on the first weld having left them as they were. The
    // upper pair of corners still merges and the lower pair no longer does: 8 - 1 = 7 points.
    weld = Weld_REP3D(objects, 2);
    EXPECT_EQ(weld[0]->mesh.pointCount, 7);
    freeArray(weld);
    Free_GEN3D(left);
    Free_GEN3D(right);
}

TEST_F(Welding, TheHalvesOfABoxWeldIntoAClosedBox) {
    GEN3D* cube = Creer_cube(2, 3, 4, &zero3D);
    Cree_aretes_forme(cube);
    const auto faces = facetsOf(cube);
    std::vector<POINT3D> points(cube->mesh.points, cube->mesh.points + 8);
    // Each half carries all 8 corners of the box, so the weld has to bring 16 points back to 8.
    GEN3D* first = makeShape(points, {faces[0], faces[1], faces[2]});
    GEN3D* second = makeShape(points, {faces[3], faces[4], faces[5]});
    GEN3D* objects[] = {first, second};
    GEN3D** weld = Weld_REP3D(objects, 2);
    ASSERT_EQ(countOf(weld), 1);
    EXPECT_EQ(weld[0]->mesh.pointCount, 8);
    EXPECT_EQ(weld[0]->mesh.edgeCount, 12);
    EXPECT_TRUE(dvxtest::meshIsSound(weld[0], {.closed = true, .wound = true}));
    EXPECT_NEAR(dvxtest::signedVolume(weld[0]), 24, 1e-4);
    freeArray(weld);
    Free_GEN3D(first);
    Free_GEN3D(second);
    Free_GEN3D(cube);
}

TEST_F(Welding, NoFacetIsLostWhateverTheSizeOfTheMesh) {
    // Two halves of a sphere: small facets are no less facets than large ones, and the seam closes.
    for (const double radius : {0.01, 0.1, 1.0, 100.0}) {
        SCOPED_TRACE(radius);
        GEN3D* sphere = Creer_sphere(radius, 8, &zero3D, 4);
        const auto faces = facetsOf(sphere);
        const std::vector<POINT3D> points(sphere->mesh.points, sphere->mesh.points + sphere->mesh.pointCount);
        // The split follows the order of the facet list, not a plane, so the seam is whatever
        // border the two runs of facets have in common.
        const size_t half = faces.size() / 2;
        GEN3D* first = makeShape(points, {faces.begin(), faces.begin() + static_cast<std::ptrdiff_t>(half)});
        GEN3D* second = makeShape(points, {faces.begin() + static_cast<std::ptrdiff_t>(half), faces.end()});
        GEN3D* objects[] = {first, second};
        GEN3D** weld = Weld_REP3D(objects, 2);
        ASSERT_EQ(countOf(weld), 1);
        EXPECT_EQ(weld[0]->mesh.facetCount, static_cast<int32_t>(faces.size()));
        EXPECT_TRUE(dvxtest::meshIsSound(weld[0], {.closed = true, .wound = true}));
        const double volume = std::fabs(dvxtest::signedVolume(sphere));
        // The tolerance is relative because the volumes differ by a factor of 10^12 between radius
        // 0.01 and radius 100. Absolute values are compared, so the test does not depend on which
        // way the sphere's facets face.
        EXPECT_NEAR(std::fabs(dvxtest::signedVolume(weld[0])), volume, 1e-5 * volume);
        freeArray(weld);
        Free_GEN3D(first);
        Free_GEN3D(second);
        Free_GEN3D(sphere);
    }
}

TEST_F(Welding, OnlyFacetsFoldedOntoThemselvesGo) {
    // A unit square and beside it: a triangle two of whose points merge, a quad folded onto itself, a triangle
    // and a triangle of 0.000005 square units.
    GEN3D* square = makeShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
    // Facet {0, 1, 2} loses a corner when points 1 and 2, 0.00005 apart, merge. Facet {3, 4, 5, 4}
    // walks out and back over the same points. Facet {0, 3, 1} is sound, with an area of 0.5, and
    // {5, 6, 7} is tiny, but its corners are at least 0.001 apart and stay distinct.
    GEN3D* debris = makeShape(
        {{1, 0, 0}, {1, 1, 0}, {1.00005f, 1, 0}, {2, 0, 0}, {2, 1, 0}, {3, 1, 0}, {3.01f, 1, 0}, {3, 1.001f, 0}},
        {{0, 1, 2}, {3, 4, 5, 4}, {0, 3, 1}, {5, 6, 7}});
    GEN3D* objects[] = {square, debris};
    GEN3D** weld = Weld_REP3D(objects, 2);
    ASSERT_EQ(countOf(weld), 1);
    EXPECT_EQ(weld[0]->mesh.facetCount, 3);
    // The tolerance is smaller than the tiny triangle's 0.000005, so losing that triangle would
    // fail here too.
    EXPECT_NEAR(dvxtest::surfaceArea(weld[0]), 1.5 + 0.000005, 1e-6);
    freeArray(weld);
    Free_GEN3D(square);
    Free_GEN3D(debris);
}

TEST_F(Welding, WhatCannotBeWeldedGivesNull) {
    GEN3D* shape = makeShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}});
    GEN3D* curve = segment({0, 0, 0}, {1, 0, 0});
    GEN3D* camera = Init_GEN3D(GEN3D_CAMERA, nullptr);
    GEN3D* one[] = {shape};
    EXPECT_EQ(Weld_REP3D(one, 1), nullptr);
    EXPECT_EQ(Weld_REP3D(nullptr, 2), nullptr);
    GEN3D* mixed[] = {shape, curve};
    EXPECT_EQ(Weld_REP3D(mixed, 2), nullptr);
    GEN3D* cameras[] = {camera, shape};
    EXPECT_EQ(Weld_REP3D(cameras, 2), nullptr);
    GEN3D* withGroup[] = {shape, shape, nullptr};
    GEN3D* group = Group_GEN3D(withGroup);
    // Souder_G_formes takes a list ended by null where Weld_REP3D takes a count. One group in the
    // list is enough for a null result, even beside a plain shape.
    GEN3D* groups[] = {group, shape, nullptr};
    EXPECT_EQ(Souder_G_formes(groups), nullptr);
    Free_GEN3D(group);
    Free_GEN3D(camera);
    Free_GEN3D(curve);
    Free_GEN3D(shape);
}

TEST_F(Welding, UnfoldedMeshesKeepApartPointsOfDifferentReferencePoints) {
    GEN3D* reference = makeShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {5, 5, 5}}, {{0, 1, 2}});
    GEN3D* a = makeShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}});
    GEN3D* b = makeShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 2, 1}});
    // A table starts with its number of points, then gives the reference point of each. Point 2 of
    // b lies at (1, 1, 0) like point 2 of a, but its entry is 3 where a's is 2.
    int32_t tableA[] = {3, 0, 1, 2}, tableB[] = {3, 0, 1, 3};
    int32_t* tables[] = {tableA, tableB};
    const int32_t zero = 0, one = 1;
    // The stamp holds the place of the mesh's table in tables: 0 for a and 1 for b.
    stampInsert(a, WELD_UNFOLD_KEY1, WELD_UNFOLD_KEY2, &zero, sizeof zero);
    stampInsert(b, WELD_UNFOLD_KEY1, WELD_UNFOLD_KEY2, &one, sizeof one);
    GEN3D* meshes[] = {a, b, nullptr};
    GEN3D* weld = SouderDepliage(reference, meshes, tables);
    // Point 2 of b comes from reference point 3: it stays apart from point 2 of a.
    EXPECT_EQ(weld->mesh.pointCount, 4);
    Free_GEN3D(weld);
    // With no reference and no tables only positions count, so the 3 coincident pairs merge
    // although the stamps are still there.
    weld = SouderDepliage(nullptr, meshes, nullptr);
    EXPECT_EQ(weld->mesh.pointCount, 3);
    Free_GEN3D(weld);
    // A mesh without the stamp is compared by position only.
    stampFree(b, WELD_UNFOLD_KEY1, WELD_UNFOLD_KEY2);
    weld = SouderDepliage(reference, meshes, tables);
    EXPECT_EQ(weld->mesh.pointCount, 3);
    Free_GEN3D(weld);
    Free_GEN3D(a);
    Free_GEN3D(b);
    Free_GEN3D(reference);
}

// ---------------------------------------------------------------- tessellation

TEST_F(Welding, TessellationKeepsTheSolid) {
    GEN3D* cube = Creer_cube(2, 3, 4, &zero3D);
    Cree_aretes_forme(cube);
    struct Case {
        // Mode 0 adds a centre to each of the 6 faces and makes 4 triangles around it. Mode 1 also
        // adds the middle of each of the 12 edges and makes 4 quads per face. Both give 6 x 4 = 24
        // facets.
        int32_t mode, points, facets, sides;
    } cases[] = {{0, 8 + 6, 24, 3}, {1, 8 + 12 + 6, 24, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        GEN3D* fine = TesselateGEN3D(cube, c.mode, 4);
        ASSERT_NE(fine, nullptr);
        EXPECT_EQ(fine->mesh.pointCount, c.points);
        EXPECT_EQ(fine->mesh.facetCount, c.facets);
        for (const auto& facet : facetsOf(fine)) EXPECT_EQ(static_cast<int32_t>(facet.size()), c.sides);
        EXPECT_TRUE(dvxtest::meshIsSound(fine, {.closed = true, .wound = true}));
        EXPECT_NEAR(dvxtest::signedVolume(fine), 24, 1e-4);
        EXPECT_NEAR(dvxtest::surfaceArea(fine), 2 * (6 + 8 + 12), 1e-4);
        Free_GEN3D(fine);
    }
    EXPECT_EQ(TesselateGEN3D(cube, 2, 4), nullptr);
    // Facets of fewer sides than asked stay.
    GEN3D* same = TesselateGEN3D(cube, 0, 5);
    EXPECT_EQ(facetsOf(same), facetsOf(cube));
    Free_GEN3D(same);
    Free_GEN3D(cube);
}

TEST_F(Welding, TessellationRefinesOnlyTheSelectedFacets) {
    GEN3D* cube = Creer_cube(2, 2, 2, &zero3D);
    Cree_aretes_forme(cube);
    // The top: points 0 to 3.
    cube->mesh.selection.marks = static_cast<uint8_t*>(Alloc(8, 1));
    for (int32_t i = 0; i < 8; ++i) cube->mesh.selection.marks[i] = i < 4 ? 1 : 0;
    cube->mesh.selection.count = 4;
    // The faces have 4 sides, far fewer than the 100 asked for, yet the top is refined: with a
    // selection present, the selection decides and not the number of sides.
    GEN3D* fine = TesselateGEN3D(cube, 0, 100);
    // Only the top has all its corners selected. It gains one centre and becomes 4 triangles,
    // while the other 5 faces stay whole. Mode 0 puts no point on an edge, so they still meet the
    // top.
    EXPECT_EQ(fine->mesh.pointCount, 9);
    EXPECT_EQ(fine->mesh.facetCount, 5 + 4);
    EXPECT_EQ(fine->mesh.selection.marks, nullptr);
    EXPECT_NEAR(dvxtest::signedVolume(fine), 8, 1e-4);
    Free_GEN3D(fine);
    Free_GEN3D(cube);
}

// A flat sheet driven by a bicubic patch of 4 x 4 control points, sampled 5 x 5: its editable points are the
// control points, one of which is selected.
GEN3D* flatPatchSheet() {
    std::vector<std::vector<POINT4D>> rows(4, std::vector<POINT4D>(4));
    // The control points lie one unit apart with weight 1, so the sheet is a flat 3 x 3 square.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) rows[i][j] = {float(i), float(j), 0, 1};
    std::vector<POINT4D*> r;
    for (auto& row : rows) r.push_back(row.data());
    GEN3D* sheet = PATCH_NURBS_to_REP3D_2(Creer_Patch_NURBS(3, 3, r.data(), 4, 4), 5, 5);
    // The flag has to be set before the marks are allocated: occurGetMax then counts the 16
    // control points and not the 25 samples.
    sheet->flags |= GEN3D_CTRL_POINTS;
    sheet->mesh.selection.marks = static_cast<uint8_t*>(Alloc(occurGetMax(sheet), 1));
    sheet->mesh.selection.marks[5] = OCCUR_SELECTED;
    sheet->mesh.selection.count = 1;
    return sheet;
}

TEST_F(Welding, EditsThatMovePointsOffTheirPatchLeaveNoMarksOfItsControlPoints) {
    struct Case {
        const char* name;
        GEN3D* (*edit)(GEN3D*);
    } cases[] = {
        {"tessellated", [](GEN3D* sheet) { return TesselateGEN3D(sheet, 0, 4); }},
        {"straight-side points removed",
         [](GEN3D* sheet) {
             GEN3D* copy = Copy_GEN3D(sheet);
             // The order matters: while inner edges still end on the border, its points are more
             // than splits of a straight side. Once the facets are one, KillColinearEdges can
             // remove them.
             KillCoplanarEdges(copy);  // one facet, whose border points only split straight sides
             KillColinearEdges(copy);
             return copy;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GEN3D* sheet = flatPatchSheet();
        ASSERT_NE(sheet->mesh.patch, nullptr);
        ASSERT_EQ(occurGetMax(sheet), 16);
        GEN3D* edited = c.edit(sheet);
        EXPECT_NE(edited->mesh.pointCount, sheet->mesh.pointCount);
        // Once the points have changed they are no longer samples of the patch. With the patch
        // gone the mesh's own points are what can be selected, and 16 marks would be too few for
        // the tessellated sheet, which has more than 25 points.
        EXPECT_EQ(edited->mesh.patch, nullptr);
        // The marks, when any are left, cover every point that can now be selected.
        EXPECT_TRUE(dvxtest::meshIsSound(edited));
        GEN3D* copy = Copy_GEN3D(edited);
        EXPECT_NEAR(dvxtest::surfaceArea(copy), 9, 1e-3);
        Free_GEN3D(copy);
        Free_GEN3D(edited);
        Free_GEN3D(sheet);
    }
}

}  // namespace
