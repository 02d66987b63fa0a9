// Flat queries over trees and the small shape edits.
#include <cmath>

#include "fixtures.h"

using namespace scene_test;

// Checks the tree queries, which number points, edges and facets across a whole tree, and the
// edits that add, remove, reverse or resample parts of one mesh. A test builds small objects,
// calls the function and compares the result with counts and indices worked out by hand. makeGroup
// puts copies of its members in the group, so the members and the group are freed separately, and
// addresses expected from a tree query are taken from the tree's own nodes. Blocks handed back by
// the queries are freed with Free.
TEST_F(Scene, EdgesOfATreeIndexItsCombinedPoints) {
    GEN3D* open = makeCurve({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, true);
    GEN3D* closed = makeCurve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, false);
    GEN3D* group = makeGroup({open, closed});
    int32_t n = 0;
    EDGE* all = dataGetAllEdges(group, &n);
    // The closed curve's points follow the three of the open curve, so its edges are shifted by 3
    // and its closing edge 3-0 becomes 6-3.
    EXPECT_EQ(std::vector<EDGE>(all, all + n), (std::vector<EDGE>{{0, 1}, {1, 2}, {3, 4}, {4, 5}, {5, 6}, {6, 3}}));
    Free(all);
    // A box and a curve: every edge indexes a point of dataGetAllVertex.
    GEN3D* box = makeBox(1, 1, 1);
    GEN3D* mixed = makeGroup({box, open});
    int32_t points = 0;
    POINT3D* vertices = dataGetAllVertex(mixed, &points);
    EXPECT_EQ(points, 11);
    all = dataGetAllEdges(mixed, &n);
    // Twelve box edges and the two of the open curve. Entry 12 is therefore the curve's first
    // edge, whose point 0 is shifted by the box's 8 points.
    EXPECT_EQ(n, 14);
    for (int32_t e = 0; e < n; ++e) EXPECT_LT(all[e].second, points);
    EXPECT_EQ(all[12].first, 8);
    Free(all);
    Free(vertices);
    // The merged mesh takes over the same 8 + 3 points and 12 + 2 edges.
    GEN3D* holed = CurvesGroupToHoledCurve(mixed);
    EXPECT_EQ(holed->mesh.pointCount, 11);
    EXPECT_EQ(holed->mesh.edgeCount, 14);
    EXPECT_TRUE(dvxtest::meshIsSound(holed));
    for (GEN3D* o : {open, closed, group, box, mixed, holed}) Free_GEN3D(o);
}

TEST_F(Scene, CountsAndFlatListsFollowPreOrder) {
    GEN3D* box = makeBox(1, 1, 1);
    GEN3D* camera = Init_GEN3D(GEN3D_CAMERA, nullptr);
    GEN3D* curve = makeCurve({{0, 0, 0}, {1, 0, 0}}, true);
    GEN3D* inner = makeGroup({camera, curve});
    GEN3D* tree = makeGroup({box, inner});
    // The camera is no shape, so box and curve make two. Its three points still enter the 13 of
    // dataGetNumPoints, but it brings no edge.
    EXPECT_EQ(dataGetNumShapes(tree), 2);
    EXPECT_EQ(dataGetNumPoints(tree), 8 + 3 + 2);
    EXPECT_EQ(dataGetNumShapeEdges(tree), 13);
    EXPECT_EQ(dataGetNumFacets(tree), 6);
    // Five nodes with the root first: the tree itself, box, inner group, camera and curve.
    GEN3D** nodes = dataGetAllGEN3D(tree);
    EXPECT_EQ(items(nodes).size(), 5u);
    EXPECT_EQ(nodes[0], tree);
    Free(nodes);
    GEN3D** shapes = dataGetAllShapes(tree);
    EXPECT_EQ(items(shapes).size(), 2u);
    Free(shapes);
    // The box is listed next to a tree that holds a copy of it, so its node comes in addition to
    // the tree's five.
    GEN3D* both[3] = {tree, box, nullptr};
    nodes = dataGetGEN3DArray(both);
    EXPECT_EQ(items(nodes).size(), 6u);
    Free(nodes);
    EXPECT_EQ(dataGetGEN3DArray(nullptr), nullptr);
    // The lookups compare addresses, so the point must come from the tree's copy of the curve and
    // not from curve itself.
    GEN3D* treeCurve = tree->firstChild->next->firstChild->next;
    // Cameras count for point indices, not for shape point lookups.
    EXPECT_EQ(dataGetVertexIndex(tree, &treeCurve->mesh.points[1]), 8 + 3 + 1);
    // The camera's three points are skipped here: 8 + 1 gives 9 for the point whose index above is
    // 12.
    EXPECT_EQ(dataGetVertexPoint(tree, 9), &treeCurve->mesh.points[1]);
    // Facet numbers start at 0 in these lookups: 5 is the last of the box's six facets and 6
    // already finds nothing.
    int32_t* facet = dataGetPtrFacet(tree, 4);
    EXPECT_EQ(dataGetIndexFacet(tree, facet), 4);
    EXPECT_EQ(dataGetFacetShape(tree, 5), tree->firstChild);
    EXPECT_EQ(dataGetPtrFacet(tree, 6), nullptr);
    POINT3D* copies = nullptr;
    int32_t count = 0;
    POINT3D** addresses = dataGetAllVertexOccur(tree, &copies, &count);
    EXPECT_EQ(count, 13);
    // Slot 8 comes right after the box's points, so it holds the address of the camera's first
    // point, eye.
    EXPECT_EQ(addresses[8], &tree->firstChild->next->firstChild->camera.eye);
    Free(addresses);
    Free(copies);
    for (GEN3D* o : {box, camera, curve, inner, tree}) Free_GEN3D(o);
}

TEST_F(Scene, ObjectsAreFoundByDateInTheScene) {
    GEN3D* a = Init_GEN3D(0, nullptr);
    GEN3D* b = Init_GEN3D(0, nullptr);
    GEN3D* group = makeGroup({a, b});
    GEN3D* scene[2] = {group, nullptr};
    // The window points at this local array, so the pointer is cleared again below, before the
    // array goes out of scope.
    gWindow->scene = scene;
    GEN3D* second = group->firstChild->next;
    EXPECT_EQ(dataGetShapeByDate(second->created), second);
    // No object here carries the date 1, so the search ends with null.
    EXPECT_EQ(dataGetShapeByDate(1), nullptr);
    GEN3D* decor[2] = {a, nullptr};
    gWindow->decor = decor;
    gWindow->decorCount = 1;
    EXPECT_TRUE(dataDecorIsVisible());
    EXPECT_FALSE(dataDecorIsNotVisible());
    gWindow->decor = nullptr;
    gWindow->decorCount = 0;
    gWindow->scene = nullptr;
    for (GEN3D* o : {a, b, group}) Free_GEN3D(o);
}

TEST_F(Scene, TouchingAlwaysAdvancesTheDate) {
    GEN3D* a = Init_GEN3D(0, nullptr);
    GEN3D* group = makeGroup({a, a});
    const uint32_t child = group->firstChild->modified, before = group->modified;
    Touch_GEN3D(group, false);
    EXPECT_NE(group->modified, before);
    EXPECT_EQ(group->firstChild->modified, child);
    const uint32_t once = group->modified;
    Touch_GEN3D(group, true);
    // The signed difference still tells later from earlier when the unsigned date wraps past zero.
    EXPECT_GT(static_cast<int32_t>(group->modified - once), 0);
    EXPECT_NE(group->firstChild->modified, child);
    // One call for a touch, whether or not it goes down to the children.
    EXPECT_EQ(slotCallCount("dataInvalScene"), 2);
    Free_GEN3D(a);
    Free_GEN3D(group);
}

TEST_F(Scene, RemovingAFacetKeepsTheEdgesOthersUse) {
    // remove counts facets from 1, so 0 and 3 are both out of range for two facets. edges and
    // points are what the mesh must hold afterwards.
    struct Case {
        const char* name;
        std::vector<std::vector<int32_t>> facets;
        int32_t remove;
        std::vector<EDGE> edges;
        int32_t points;
    };
    // The two triangles share the side 1-2, which the second names as 2-1. Without the first
    // triangle the edges 1-2, 1-3 and 3-2 remain, and once point 0 is gone they read 0-1, 0-2 and
    // 2-1.
    const std::vector<POINT3D> pts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const Case cases[] = {
        // Point 0 goes, so the others move down by one.
        {"shared side stored the other way", {{0, 1, 2}, {2, 1, 3}}, 1, {{0, 1}, {0, 2}, {2, 1}}, 3},
        {"second of two", {{0, 1, 2}, {2, 1, 3}}, 2, {{0, 1}, {1, 2}, {2, 0}}, 3},
        {"out of range", {{0, 1, 2}, {2, 1, 3}}, 3, {{0, 1}, {1, 2}, {2, 0}, {1, 3}, {3, 2}}, 4},
        {"zero", {{0, 1, 2}, {2, 1, 3}}, 0, {{0, 1}, {1, 2}, {2, 0}, {1, 3}, {3, 2}}, 4},
        {"the only facet", {{0, 1, 2, 3}}, 1, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh mesh for each case, as the removal edits it in place.
        GEN3D* shape = makeShape(pts, c.facets);
        dataSubFaceInRep3D(shape, c.remove);
        EXPECT_EQ(edgeList(shape), c.edges);
        EXPECT_EQ(shape->mesh.pointCount, c.points);
        EXPECT_TRUE(dvxtest::meshIsSound(shape));
        Free_GEN3D(shape);
    }
    // A point that belongs to no facet (here the end of a wire edge) is not the removed facet's: it stays.
    std::vector<POINT3D> wired = pts;
    wired.push_back({2, 2, 0});
    GEN3D* shape = makeShape(wired, {{0, 1, 2}, {2, 1, 3}});
    // Point 0 goes with the first facet, so points 3 and 4 become 2 and 3 and this wire edge ends
    // up as 2-3.
    Cree_arete_forme(shape, 3, 4);
    dataSubFaceInRep3D(shape, 1);
    EXPECT_EQ(shape->mesh.pointCount, 4);
    EXPECT_EQ(edgeList(shape), (std::vector<EDGE>{{0, 1}, {0, 2}, {2, 1}, {2, 3}}));
    EXPECT_TRUE(dvxtest::meshIsSound(shape));
    Free_GEN3D(shape);
    // A box without its first facet is open: four border edges remain.
    GEN3D* box = makeBox(1, 1, 1);
    dataSubFaceInRep3D(box, 1);
    // Each side of the removed facet also bounds a neighbour, so the twelve edges stay.
    EXPECT_EQ(box->mesh.edgeCount, 12);
    EXPECT_EQ(box->mesh.facetCount, 5);
    int32_t** vertexEdges = Cree_pts_aretes(box);
    int32_t* pairs = Cree_aretes_facettes(box, vertexEdges);
    int32_t border = 0;
    // pairs has two facet slots for an edge; -1 in the second means that one facet uses it.
    for (int32_t e = 0; e < box->mesh.edgeCount; ++e) border += pairs[2 * e + 1] == -1;
    EXPECT_EQ(border, 4);
    Free(pairs);
    // The row count is read from the box, so this comes before the box is freed.
    FreeDblArray(reinterpret_cast<void**>(vertexEdges), box->mesh.pointCount);
    Free_GEN3D(box);
}

TEST_F(Scene, AddingFacetsKeepsTheSideArraysInStep) {
    GEN3D* shape = makeGrid(1, 1);
    // Selecting a point creates the mark array, so the additions below have to lengthen it too.
    Ajoute_point_occur(shape, &shape->mesh.points[0]);
    const POINT3D tri[3] = {{5, 5, 0}, {6, 5, 0}, {5, 6, 0}};
    const int32_t* entry = dataAddFaceInRep3D2(shape, tri, 0, 3);
    // An entry is the side count followed by point indices: the grid has points 0 to 3, so the
    // triangle gets 4, 5 and 6. This call adds no edge.
    EXPECT_EQ(std::vector<int32_t>(entry, entry + 4), (std::vector<int32_t>{3, 4, 5, 6}));
    EXPECT_EQ(shape->mesh.edgeCount, 4);
    EXPECT_TRUE(dvxtest::meshIsSound(shape));  // marks and projected points grew with the points
    entry = dataAddFaceInRep3D(shape, tri, 0, 3);
    // The same coordinates again: this call finds points 4 to 6 instead of adding copies, and adds
    // the three sides as edges, 4 + 3.
    EXPECT_EQ(std::vector<int32_t>(entry, entry + 4), (std::vector<int32_t>{3, 4, 5, 6}));
    EXPECT_EQ(shape->mesh.edgeCount, 7);
    dataUpdateEdges(shape);
    // Both triangles use the same three sides, already in the list, so the update has nothing to
    // add.
    EXPECT_EQ(shape->mesh.edgeCount, 7);
    EXPECT_TRUE(dvxtest::meshIsSound(shape));
    Free_GEN3D(shape);
}

TEST_F(Scene, DuplicateEdgesGo) {
    GEN3D* shape = makeShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}});
    // With nothing to drop the answer is false and the edges keep their order and direction.
    EXPECT_FALSE(SupprimeAretesDoubles(shape));
    EXPECT_EQ(edgeList(shape), (std::vector<EDGE>{{0, 1}, {1, 2}, {2, 0}}));
    shape->mesh.edges = static_cast<EDGE*>(Realloc(shape->mesh.edges, 4 * sizeof(EDGE)));
    // The reverse of 0-1 counts as the same edge. When one is dropped the list comes back
    // rewritten, with the larger index first and the edges in ascending order.
    shape->mesh.edges[3] = {1, 0};
    shape->mesh.edgeCount = 4;
    EXPECT_TRUE(SupprimeAretesDoubles(shape));
    EXPECT_EQ(edgeList(shape), (std::vector<EDGE>{{1, 0}, {2, 0}, {2, 1}}));
    Free_GEN3D(shape);
}

TEST_F(Scene, ReversingFacetsAndCurves) {
    GEN3D* shape =
        makeShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}}, {{4, 5, 6}});
    Invert_Facet_GEN3D(shape, shape->mesh.facets);
    // The first index keeps its place and the others are reversed, so 4, 5, 6 becomes 4, 6, 5.
    EXPECT_EQ(facetList(shape), (std::vector<int32_t>{3, 4, 6, 5}));
    // The values look like a facet, but the array lies outside the mesh; the function goes by
    // address and leaves it alone.
    int32_t foreign[4] = {3, 4, 5, 6};
    Invert_Facet_GEN3D(shape, foreign);
    EXPECT_EQ(foreign[2], 5);
    GEN3D* open = makeCurve({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, true);
    Inverser_courbe(open);
    EXPECT_EQ(open->mesh.points[0].x, 2);
    // The points change order while the edge list keeps linking neighbours by index.
    EXPECT_EQ(edgeList(open), (std::vector<EDGE>{{0, 1}, {1, 2}}));
    GEN3D* closed = makeCurve({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, false);
    Invert_GEN3D(closed);
    // A closed curve keeps its start point: 0, 1, 2, 3 turns into 0, 3, 2, 1.
    EXPECT_EQ(closed->mesh.points[0].x, 0);
    EXPECT_EQ(closed->mesh.points[1].x, 3);
    EXPECT_EQ(closed->mesh.edgeCount, 4);
    // Invert_Faces_GEN3D turns the facets of shapes; a curve's facet is no shape's and stays.
    GEN3D* holed = makeCurve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false);
    const POINT3D more[3] = {{2, 0, 0}, {3, 0, 0}, {3, 1, 0}};
    dataAddFaceInRep3D2(holed, more, 0, 3);
    // The facet of shape is still reversed from above when the tree copies it, so the next
    // reversal restores 4, 5, 6.
    GEN3D* tree = makeGroup({shape, holed});
    Invert_Faces_GEN3D(tree);
    EXPECT_EQ(facetList(tree->firstChild), (std::vector<int32_t>{3, 4, 5, 6}));
    EXPECT_EQ(facetList(tree->firstChild->next), (std::vector<int32_t>{3, 3, 4, 5}));
    for (GEN3D* o : {shape, open, closed, holed, tree}) Free_GEN3D(o);
}

TEST_F(Scene, ResamplingSpreadsPointsOverTheLongestEdges) {
    GEN3D* curve = makeCurve({{0, 0, 0}, {1, 0, 0}, {4, 0, 0}}, true);
    GEN3D* six = Fixer_nb_points_courbe(curve, 6);
    ASSERT_EQ(six->mesh.pointCount, 6);
    // The edges are 1 and 3 long and three points are extra: two cut the long edge into pieces of
    // 1, the third halves the short one.
    const float expected[6] = {0, 0.5f, 1, 2, 3, 4};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(six->mesh.points[k].x, expected[k], 1e-6);
    EXPECT_EQ(six->mesh.edgeCount, 5);
    EXPECT_TRUE(six->flags & GEN3D_OPEN);
    // Fewer points than the curve has, or no edge at all: a plain copy.
    GEN3D* fewer = Fixer_nb_points_courbe(curve, 2);
    EXPECT_EQ(fewer->mesh.pointCount, 3);
    GEN3D* lone = makeCurve({{1, 1, 1}}, true);
    GEN3D* still = Fixer_nb_points_courbe(lone, 5);
    EXPECT_EQ(still->mesh.pointCount, 1);
    // A closed sampled curve (closing repeat, one edge less than points) keeps its last point.
    GEN3D* ring = makeCurve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}, true);
    // makeCurve laid down three edges for four points; clearing the flag declares the curve closed
    // without adding a closing edge.
    ring->flags &= ~GEN3D_OPEN;
    GEN3D* resampled = Fixer_nb_points_courbe(ring, 7);
    EXPECT_EQ(resampled->mesh.pointCount, 7);
    // More edges than points (two diagonals across a closed square): every edge gives its start point and its
    // share of the extra points, none written past the result.
    GEN3D* square = makeCurve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, false);
    Cree_arete_forme(square, 0, 2);
    Cree_arete_forme(square, 1, 3);
    ASSERT_EQ(square->mesh.edgeCount, 6);
    GEN3D* crossed = Fixer_nb_points_courbe(square, 6);
    // Six points asked of a mesh with four leave two extra. Six edges give six start points, and 6
    // + 2 makes 8.
    EXPECT_EQ(crossed->mesh.pointCount, 8);
    EXPECT_TRUE(dvxtest::meshIsSound(crossed));
    Free_GEN3D(square);
    Free_GEN3D(crossed);
    for (GEN3D* o : {curve, six, fewer, lone, still, ring, resampled}) Free_GEN3D(o);
}

TEST_F(Scene, ValidatingATreeMovesEveryBlock) {
    GEN3D* box = nullptr;
    GarbyTable* other = garbyNew();
    const auto outcome = run([&] {
        box = makeBox(1, 1, 1);
        Ajoute_point_occur(box, &box->mesh.points[0]);
        // UnmarkOccur leaves the mark array allocated though no mark is left in it, a block the
        // move must not forget.
        UnmarkOccur(&box->mesh.selection, 0, OCCUR_SELECTED);
        garbyValidGEN3D(box, gGarbage, other);
    });
    EXPECT_FALSE(outcome.raised);
    EXPECT_EQ(outcome.kept, 0);  // nothing, the empty mark array included, stayed in the command's table
    // The blocks return to the current table before other is removed, so that the box can still be
    // freed.
    garbyValidGEN3D(box, other, gGarbage);
    garbyRemove(other);
    Free_GEN3D(box);
}
