// Mesh topology: builders, the face builder, adjacency tables, normals, break bytes and chain walks.
#include <algorithm>
#include <cmath>

#include "fixtures.h"

using namespace scene_test;

namespace {

// The tables store a count-prefixed list: list[0] holds the number of entries and the entries
// follow it. A stored {3, 0, 1, 3} comes back as {0, 1, 3}.
std::vector<int32_t> row(const int32_t* list) {
    return std::vector<int32_t>(list + 1, list + 1 + list[0]);
}

// Releases a table made of two allocations: the pointer array and one block that holds all the
// rows, with table[0] at its start. The block has to go first, because its address is read from
// the pointer array. Tables whose rows are separate allocations go through FreeDblArray with a row
// count instead.
void freeBlockTable(int32_t** table) {
    if (table == nullptr) return;
    Free(table[0]);
    Free(table);
}

}  // namespace

TEST_F(Scene, EdgesAreBuiltInOrderOfFirstUse) {
    GEN3D* shape = makeShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {2, 1, 3}});
    // Six facet sides give five edges: facet (0, 1, 2) makes edges 0 to 2, then side 2-1 of the
    // second facet finds edge 1 already there in the other direction, and only 1-3 and 3-2 are
    // new.
    EXPECT_EQ(edgeList(shape), (std::vector<EDGE>{{0, 1}, {1, 2}, {2, 0}, {1, 3}, {3, 2}}));
    Cree_aretes_forme(shape);
    EXPECT_EQ(edgeList(shape), (std::vector<EDGE>{{0, 1}, {1, 2}, {2, 0}, {1, 3}, {3, 2}}));
    EXPECT_EQ(slotCallCount("DoWait"), 2);
    int32_t** vertexEdges = Cree_pts_aretes(shape);
    int32_t* pairs = Cree_aretes_facettes(shape, vertexEdges);
    // Each edge e owns two slots, pairs[2 * e] and pairs[2 * e + 1], and -1 marks an empty one.
    // Edge 1 therefore sits in slots 2 and 3, and slot 1 is the second side of edge 0.
    EXPECT_EQ(pairs[2], 0);  // (1, 2) lies between facets 0 and 1
    EXPECT_EQ(pairs[3], 1);
    EXPECT_EQ(pairs[1], -1);  // a border edge
    EXPECT_EQ(row(vertexEdges[1]), (std::vector<int32_t>{0, 1, 3}));
    Free(pairs);
    // The row count comes from the mesh, so this table must be released before the shape is.
    FreeDblArray(reinterpret_cast<void**>(vertexEdges), shape->mesh.pointCount);
    Free_GEN3D(shape);
}

TEST_F(Scene, APointRepeatedInAFacetMakesNoEdgeAndNoFacetCredit) {
    // Point 1 comes twice in a row, so the facet has four sides, 0-1, 1-1, 1-2 and 2-0, but only
    // three of them join different points.
    GEN3D* shape = makeShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 1, 2}});
    EXPECT_EQ(edgeList(shape), (std::vector<EDGE>{{0, 1}, {1, 2}, {2, 0}}));
    int32_t** vertexEdges = Cree_pts_aretes(shape);
    int32_t* pairs = Cree_aretes_facettes(shape, vertexEdges);
    // The side (1, 1) credits no edge: every edge has the facet once.
    for (int32_t e = 0; e < 3; ++e) {
        EXPECT_EQ(pairs[2 * e], 0);
        EXPECT_EQ(pairs[2 * e + 1], -1);
    }
    Free(pairs);
    FreeDblArray(reinterpret_cast<void**>(vertexEdges), shape->mesh.pointCount);
    Free_GEN3D(shape);
}

TEST_F(Scene, CurvesGetConsecutiveEdges) {
    const std::vector<POINT3D> pts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // The second argument asks for an open curve. Four points give three edges when open, and a
    // fourth edge (3, 0) when closed; the first point is not stored again at the end.
    GEN3D* open = makeCurve(pts, true);
    GEN3D* closed = makeCurve(pts, false);
    GEN3D* empty = makeCurve({}, true);
    EXPECT_EQ(edgeList(open), (std::vector<EDGE>{{0, 1}, {1, 2}, {2, 3}}));
    EXPECT_EQ(edgeList(closed), (std::vector<EDGE>{{0, 1}, {1, 2}, {2, 3}, {3, 0}}));
    EXPECT_EQ(empty->mesh.edgeCount, 0);
    EXPECT_EQ(open->mesh.pointsPerRow, 4);
    EXPECT_EQ(closed->box.xmax, 1);
    for (GEN3D* c : {open, closed, empty}) {
        EXPECT_TRUE(dvxtest::meshIsSound(c));
        Free_GEN3D(c);
    }
}

TEST_F(Scene, TheFaceBuilderMergesEqualPoints) {
    GEN3D* shape = Init_GEN3D(0, nullptr);
    ADDFACES* builder = dataBeginAddFaces(shape);
    const POINT4D a[3] = {{0, 0, 0, 1}, {1, 0, 0, 2}, {1, 1, 0, 3}};
    // The first point lies 0.00005 away from a[0] in z, close enough to merge with it, and the
    // second equals a[2]. Only (0, 1, 0) is new and takes index 3, hence the facet {3, 0, 2, 3}.
    const POINT4D b[3] = {{0, 0, 0.00005f, 9}, {1, 1, 0, 9}, {0, 1, 0, 4}};
    // The result points to the stored facet, its count first and its point indices after. It is
    // read before the next add, so the test does not depend on the pointer outliving a later call.
    const int32_t* first = dataAddFaces(builder, a, 3);
    EXPECT_EQ(std::vector<int32_t>(first, first + 4), (std::vector<int32_t>{3, 0, 1, 2}));
    const int32_t* second = dataAddFaces(builder, b, 3);
    EXPECT_EQ(std::vector<int32_t>(second, second + 4), (std::vector<int32_t>{3, 0, 2, 3}));
    float* fourth = nullptr;
    // Closing ends the build and hands over the array of fourth values, one for each merged point,
    // which the caller must free. The mesh counts are checked only after this call.
    dataCloseAddFaces(builder, &fourth);
    EXPECT_EQ(shape->mesh.pointCount, 4);
    // The two triangles share the side between points 0 and 2, so six sides make five edges.
    EXPECT_EQ(shape->mesh.edgeCount, 5);
    EXPECT_EQ(shape->mesh.facetCount, 2);
    EXPECT_EQ(fourth[0], 1);  // the earlier point keeps its fourth value
    EXPECT_EQ(fourth[3], 4);
    EXPECT_TRUE(dvxtest::meshIsSound(shape, {.closed = false, .wound = true}));
    Free(fourth);
    Free_GEN3D(shape);
}

TEST_F(Scene, ABoxIsClosedWoundAndHasItsVolume) {
    GEN3D* box = makeBox(2, 3, 4);
    EXPECT_TRUE(dvxtest::meshIsSound(box, {.closed = true, .wound = true}));
    EXPECT_NEAR(dvxtest::signedVolume(box), 24.0, 1e-9);
    EXPECT_NEAR(dvxtest::surfaceArea(box), 2 * (6 + 8 + 12), 1e-9);
    EXPECT_EQ(box->mesh.edgeCount, 12);
    // Reversing every facet turns the volume inside out.
    Invert_Faces_GEN3D(box);
    // Only the sign changes. Since all facets turn together, neighbours still run along their
    // shared edge in opposite directions, and the winding check below still passes.
    EXPECT_NEAR(dvxtest::signedVolume(box), -24.0, 1e-9);
    EXPECT_TRUE(dvxtest::meshIsSound(box, {.closed = true, .wound = true}));
    Free_GEN3D(box);
}

TEST_F(Scene, AdjacencyTablesAgreeOnABox) {
    GEN3D* box = makeBox(1, 1, 1);
    int32_t** vertexFacets = Cree_pts_facettes(box);
    // Slot 0 of a row is its count; three facets meet at each corner of a box.
    for (int32_t p = 0; p < box->mesh.pointCount; ++p) EXPECT_EQ(vertexFacets[p][0], 3);
    int32_t **facetEdges, **edgeFacets;
    // Drops the calls recorded while the box and the first table were made, so the two counts
    // below belong to Voisinage_aretes_facettes alone.
    clearSlotCalls();
    Voisinage_aretes_facettes(box, &facetEdges, &edgeFacets);
    EXPECT_EQ(slotCallCount("InitWait"), 2);
    EXPECT_EQ(slotCallCount("CloseWait"), 2);  // every display opened is closed
    for (int32_t e = 0; e < box->mesh.edgeCount; ++e) EXPECT_EQ(edgeFacets[e][0], 2) << e;
    int32_t** graph = Graphe_forme(box);
    int32_t** vertexEdges = Cree_pts_aretes(box);
    int32_t** signedEdges = Cree_fac_aretes(box, vertexEdges);
    int32_t* sides = Cree_facettes_nbaretes(box);
    int32_t** entries = Cree_tab_Facettes(box);
    for (int32_t f = 0; f < box->mesh.facetCount; ++f) {
        EXPECT_EQ(sides[f], 4);
        EXPECT_EQ(entries[f][0], 4);
        // For a quad, slots 1 to 4 of the row hold edge numbers and slot 5 an offset into
        // mesh.facets. entries[f] points at the facet's count, so its first point index is one
        // further: a facet whose count is at offset 0 has 1 in slot 5.
        EXPECT_EQ(box->mesh.facets + facetEdges[f][5], entries[f] + 1);  // the facet's first point index
        for (int32_t k = 0; k < 4; ++k) {
            // The modulo closes the loop: for k = 3 the second point is the facet's first one
            // again.
            const int32_t a = entries[f][1 + k], b = entries[f][1 + (k + 1) % 4];
            const int32_t e = facetEdges[f][1 + k];
            EXPECT_EQ(Num_arete(a, b, graph), e);
            const int32_t s = signedEdges[f][k];
            // The sign carries the direction, and the shift by one lets edge 0 have a sign too.
            // Edge 4 is stored as 5 when followed forwards and as -5 when followed backwards, and
            // ~(-5) is 4 again.
            EXPECT_EQ(s > 0 ? s - 1 : ~s, e);
            // A positive entry means that the facet walks the edge from its first point to its
            // second.
            EXPECT_EQ(box->mesh.edges[e].first == a, s > 0);
        }
    }
    // This reads edgeFacets, so that table can be released only after the call.
    int32_t** flux = Flux_sommets(box, edgeFacets);
    for (int32_t p = 0; p < box->mesh.pointCount; ++p) {
        EXPECT_EQ(flux[p][0], 3);
        EXPECT_EQ(flux[p][1], 0);  // closed: no border
    }
    // A pair of points that no edge joins gives -1, and a point is never joined to itself.
    EXPECT_EQ(Num_arete(0, 0, graph), -1);
    freeBlockTable(flux);
    freeBlockTable(facetEdges);
    freeBlockTable(edgeFacets);
    freeBlockTable(graph);
    FreeDblArray(reinterpret_cast<void**>(signedEdges), box->mesh.facetCount);
    FreeDblArray(reinterpret_cast<void**>(vertexEdges), box->mesh.pointCount);
    FreeDblArray(reinterpret_cast<void**>(vertexFacets), box->mesh.pointCount);
    Free(sides);
    // The rows of entries point into mesh.facets, as the check in the loop shows, so only the
    // pointer array is freed here. Freeing the rows would release memory that belongs to the mesh.
    Free(entries);
    int32_t **oldFacetEdges, **oldEdgeFacets;
    // The old variants return tables released row by row with FreeDblArray, unlike the block
    // tables above. The two ways of freeing must not be mixed.
    Voisinage_aretes_facettes_old(box, &oldFacetEdges, &oldEdgeFacets);
    EXPECT_EQ(oldEdgeFacets[0][0], 2);
    FreeDblArray(reinterpret_cast<void**>(oldFacetEdges), box->mesh.facetCount);
    FreeDblArray(reinterpret_cast<void**>(oldEdgeFacets), box->mesh.edgeCount);
    int32_t** oldGraph = Graphe_forme_old(box);
    FreeDblArray(reinterpret_cast<void**>(oldGraph), box->mesh.pointCount);
    Free_GEN3D(box);
}

TEST_F(Scene, UnusedPointsAreDroppedAndLaterIndicesShift) {
    // Point 1 belongs to no facet. Once it is dropped, old points 2 and 3 become 1 and 2, and the
    // facet (0, 2, 3) must be rewritten as (0, 1, 2).
    GEN3D* shape = makeShape({{0, 0, 0}, {5, 5, 5}, {1, 0, 0}, {1, 1, 0}}, {});
    const int32_t facet[3] = {0, 2, 3};
    Cree_facette_forme(shape, 3, facet);
    // The result is a new object and the source stays usable: shape goes into a group further down
    // and is freed separately.
    GEN3D* clean = removeUnusedVertices(shape);
    EXPECT_EQ(clean->mesh.pointCount, 3);
    EXPECT_EQ(facetList(clean), (std::vector<int32_t>{3, 0, 1, 2}));
    EXPECT_EQ(clean->mesh.points[1].x, 1);
    EXPECT_TRUE(dvxtest::meshIsSound(clean));
    // An empty subgroup is copied as it is.
    GEN3D* emptyGroup = Init_GEN3D(GEN3D_GROUP, nullptr);
    GEN3D* tree = makeGroup({shape, emptyGroup});
    GEN3D* cleanTree = removeUnusedVertices(tree);
    ASSERT_NE(cleanTree, nullptr);
    EXPECT_EQ(GroupSize_GEN3D(cleanTree), 2);
    EXPECT_EQ(cleanTree->firstChild->mesh.pointCount, 3);
    // The members need their own release besides that of the group, as grouping them does not take
    // over the caller's hold. The copies inside cleanTree go with cleanTree.
    for (GEN3D* o : {clean, shape, emptyGroup, tree, cleanTree}) Free_GEN3D(o);
}

TEST_F(Scene, UnusedPointsAreThoseOfNoEdgeAndNoFacet) {
    // Facets and no edges: every corner is in use, and only the lone point goes.
    GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, nullptr);
    const POINT3D pts[5] = {{0, 0, 0}, {9, 9, 9}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (const POINT3D& p : pts) Cree_point_forme(shape, &p);
    // A triangle takes four entries and a quad five, so the list is nine long. The tenth entry, a
    // closing 0, is allocated but not counted in facetListLength.
    const int32_t list[10] = {3, 0, 2, 3, 4, 0, 2, 3, 4, 0};
    // Writing the facet list by hand keeps edges from being made, which the assertion below
    // confirms. Points are then in use through facets alone.
    shape->mesh.facets = static_cast<int32_t*>(Alloc(10, sizeof(int32_t)));
    std::copy(list, list + 10, shape->mesh.facets);
    shape->mesh.facetCount = 2;
    shape->mesh.facetListLength = 9;
    ASSERT_EQ(shape->mesh.edgeCount, 0);
    GEN3D* clean = removeUnusedVertices(shape);
    EXPECT_EQ(clean->mesh.pointCount, 4);
    EXPECT_EQ(std::vector<int32_t>(clean->mesh.facets, clean->mesh.facets + 9),
              (std::vector<int32_t>{3, 0, 1, 2, 4, 0, 1, 2, 3}));
    EXPECT_EQ(clean->mesh.points[3].y, 1);
    Free_GEN3D(clean);
    Free_GEN3D(shape);
}

TEST_F(Scene, OldBreakBytesOfAnObjectOutsideEveryTableAreFreedByTheConversion) {
    // The host keeps its scene untracked; the conversion frees the 2-byte record it replaced (the leak check of
    // the sanitized run sees it otherwise) and the new record survives the command.
    GEN3D* grid = makeGrid(30, 30);
    // The old format has two bytes for each edge, one for each end.
    grid->mesh.breaks = static_cast<uint8_t*>(Alloc(grid->mesh.edgeCount * 2, 1));
    grid->mesh.breaks[0] = grid->mesh.breaks[1] = 1;
    // The second argument is the table the object leaves and the third the one it enters. With no
    // table to enter, the grid is tracked by none when the command starts.
    garbyValidGEN3D(grid, testTable(), nullptr);
    const dvxtest::Outcome outcome = run([&] {
        int32_t **fe, **ef;
        Voisinage_aretes_facettes(grid, &fe, &ef);
        Transfert_cassures(grid, fe, ef);
        freeBlockTable(fe);
        freeBlockTable(ef);
        // Takes the grid out of the command's own table, so that its new record is still there to
        // check after the command has ended.
        garbyValidGEN3D(grid, gGarbage, nullptr);
    });
    EXPECT_FALSE(outcome.raised);
    EXPECT_EQ(grid->mesh.uCount, 3);
    EXPECT_TRUE(dvxtest::meshIsSound(grid));
    // Hands the grid back to the test's table before it is freed, undoing the move made at the
    // start.
    garbyValidGEN3D(grid, nullptr, testTable());
    Free_GEN3D(grid);
}

TEST_F(Scene, VertexNormalsOfCoplanarFacetsAreTheirCommonNormal) {
    GEN3D* grid = makeGrid(2, 2);
    // Without facet normals the function works them out itself. The returned array has one normal
    // for each point and belongs to the caller.
    POINT3D* normals = dataComputeVertexNormals(grid, false, nullptr);
    for (int32_t p = 0; p < grid->mesh.pointCount; ++p) {
        EXPECT_NEAR(normals[p].z, 1.0, 1e-6);
        EXPECT_NEAR(normals[p].x, 0.0, 1e-6);
    }
    Free(normals);
    // A degenerate facet's missing normal is neither summed nor turned.
    const POINT3D line[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    dataAddFaceInRep3D(grid, line, 0, 3);
    POINT3D* facetNormals = dataComputeFacetNormals(grid, false);
    // The facet just added is the last one, so its normal is the last in the array.
    const POINT3D missing = facetNormals[grid->mesh.facetCount - 1];
    EXPECT_TRUE(missing.x == NO_COORD || missing.y == NO_COORD || missing.z == NO_COORD);
    // Facet normals passed in are only read from the caller's array, which the caller still frees.
    // If the NO_COORD marker were summed like a normal, it would swamp the result at the points of
    // the degenerate facet.
    normals = dataComputeVertexNormals(grid, false, facetNormals);
    EXPECT_NEAR(normals[0].z, 1.0, 1e-6);
    Free(normals);
    Free(facetNormals);
    Free_GEN3D(grid);
}

TEST_F(Scene, ChainsWalkIntoCurves) {
    // A closed square ring and an open chain.
    GEN3D* wire = makeShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0}}, {});
    // The first four edges close a ring over points 0 to 3, and the last two make a chain over
    // points 4 to 6.
    for (auto [a, b] : {std::pair{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}}) Cree_arete_forme(wire, a, b);
    GEN3D** curves = Ordonne_array(wire, false);
    ASSERT_EQ(items(curves).size(), 2u);
    // The open chain starts at its first open end; the ring comes next, closed.
    EXPECT_TRUE(curves[0]->flags & GEN3D_OPEN);
    EXPECT_EQ(curves[0]->mesh.pointCount, 3);
    EXPECT_EQ(curves[0]->mesh.points[0].x, 5);
    EXPECT_EQ(curves[0]->mesh.edgeCount, 2);
    EXPECT_FALSE(curves[1]->flags & GEN3D_OPEN);
    EXPECT_EQ(curves[1]->mesh.pointCount, 4);
    EXPECT_EQ(curves[1]->mesh.edgeCount, 4);
    for (GEN3D* c : items(curves)) EXPECT_TRUE(dvxtest::meshIsSound(c));
    // This releases the curves but not the array that lists them, which needs the Free that
    // follows.
    Free_Array_GEN3D(curves);
    Free(curves);
    // A second walk finds the same curves: the mesh keeps no visited bits.
    curves = Ordonne_array(wire, false);
    EXPECT_EQ(items(curves).size(), 2u);
    Free_Array_GEN3D(curves);
    Free(curves);
    // A T junction gives nothing without branching; the refused walk still spent one id, as a walk that makes
    // its curve does.
    Cree_arete_forme(wire, 1, 4);
    // Reading the counter spends an id as well, because the probe is a real object. If the first
    // probe gets id 10 and the refused walk takes 11, the second probe gets 12, hence before + 2
    // below. A walk that took no id would give before + 1.
    const auto nextId = [] {
        GEN3D* probe = Init_GEN3D(0, nullptr);
        const int32_t id = probe->id;
        Free_GEN3D(probe);
        return id;
    };
    int32_t before = nextId();
    EXPECT_EQ(Ordonne_courbe(wire, false, nullptr, nullptr), nullptr);
    EXPECT_EQ(nextId(), before + 2);
    before = nextId();
    EXPECT_EQ(Ordonne_array(wire, false), nullptr);
    EXPECT_EQ(nextId(), before + 2);
    Free_GEN3D(wire);
}

TEST_F(Scene, AnIsolatedPointWalksIntoAOnePointCurve) {
    GEN3D* lone = makeShape({{3, 3, 3}}, {});
    // Starts at 7 so that the 0 written by the walk, the index of the source point, can be told
    // from an untouched entry.
    int32_t map[1] = {7};
    GEN3D* curve = Ordonne_courbe(lone, false, map, nullptr);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->mesh.pointCount, 1);
    EXPECT_EQ(curve->mesh.edgeCount, 0);
    EXPECT_EQ(map[0], 0);
    Free_GEN3D(curve);
    Free_GEN3D(lone);
}

TEST_F(Scene, BordersOfOpenAndClosedShapes) {
    // A single quad has no neighbours, so its four edges are all borders and join into one closed
    // curve.
    GEN3D* quad = makeGrid(1, 1);
    int32_t** maps = nullptr;
    GEN3D** borders = Cree_ligne3d_bord(quad, &maps, 0);
    ASSERT_EQ(items(borders).size(), 1u);
    EXPECT_FALSE(borders[0]->flags & GEN3D_OPEN);
    EXPECT_EQ(borders[0]->mesh.pointCount, 4);
    EXPECT_EQ(borders[0]->mesh.edgeCount, 4);
    ASSERT_NE(maps, nullptr);
    for (int32_t k = 0; k < 4; ++k) {
        const POINT3D& p = borders[0]->mesh.points[k];
        // maps[c][k] is the index in the source mesh of point k of curve c, so both must have
        // exactly the same coordinates.
        const POINT3D& q = quad->mesh.points[maps[0][k]];
        EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z);
    }
    // Each curve has its own map allocation. There is one curve here, so one map is freed and then
    // the array of maps.
    Free(maps[0]);
    Free(maps);
    Free_Array_GEN3D(borders);
    Free(borders);
    // With a mask and no marks nothing is marked: no border.
    EXPECT_EQ(Cree_ligne3d_bord(quad, nullptr, 1), nullptr);
    GEN3D* box = makeBox(1, 1, 1);
    // Each edge of a closed box lies between two facets, so there is no border and the result is
    // null, not an empty array.
    EXPECT_EQ(Cree_ligne3d_bord(box, nullptr, 0), nullptr);
    Free_GEN3D(box);
    Free_GEN3D(quad);
}

TEST_F(Scene, BreakBytesStartAndFollowTheSelection) {
    GEN3D* grid = makeGrid(2, 1);  // two quads sharing edge (1, 2)
    int32_t **fe, **ef;
    Voisinage_aretes_facettes(grid, &fe, &ef);
    Init_repture(grid, fe, ef);
    ASSERT_NE(grid->mesh.breaks, nullptr);
    // uCount is the number of bytes in an edge's record. Byte 0 describes the edge as a whole,
    // byte 1 its first end and byte 2 its second end; a fresh record starts with 2, 1.
    EXPECT_EQ(grid->mesh.uCount, 3);
    for (int32_t e = 0; e < grid->mesh.edgeCount; ++e) {
        EXPECT_EQ(grid->mesh.breaks[3 * e], 2);
        EXPECT_EQ(grid->mesh.breaks[3 * e + 1], 1);
    }
    // Both ends of a border edge selected: the edge breaks at both ends and turns smooth.
    std::vector<uint8_t> marks(grid->mesh.pointCount, 0);
    const EDGE first = grid->mesh.edges[0];
    marks[first.first] = marks[first.second] = 1;
    Put_cassures(grid, fe, ef, marks.data());
    EXPECT_EQ(grid->mesh.breaks[0], 1);
    EXPECT_EQ(grid->mesh.breaks[1], 0);
    EXPECT_EQ(grid->mesh.breaks[2], 0);
    // With the same selection, this sets both end flags that Put_cassures has just cleared.
    Get_cassures(grid, fe, ef, marks.data());
    EXPECT_EQ(grid->mesh.breaks[1], 1);
    EXPECT_EQ(grid->mesh.breaks[2], 1);
    freeBlockTable(fe);
    freeBlockTable(ef);
    Free_GEN3D(grid);
}

TEST_F(Scene, RebuiltEdgesKeepTheirBreakRecords) {
    // A crease set on a grid's edges survives rebuilding them from unchanged facets; edges added later take the
    // default record. A curve's rebuilt edges keep theirs too.
    GEN3D* grid = makeGrid(2, 1);
    // The neighbour tables may be null here; the records are created without them.
    Init_repture(grid, nullptr, nullptr);
    const int32_t edges = grid->mesh.edgeCount;
    ASSERT_NE(grid->mesh.breaks, nullptr);
    // Changes edge 1 at its first end and byte 0 of edge 4 away from the defaults, so that a
    // rebuild that simply made fresh records would be noticed.
    grid->mesh.breaks[3 * 1 + 1] = 0;
    grid->mesh.breaks[3 * 4] = 1;
    // A copy is needed because a rebuild may replace the buffer that breaks points to.
    const std::vector<uint8_t> before(grid->mesh.breaks, grid->mesh.breaks + 3 * edges);
    Cree_aretes_forme(grid);
    ASSERT_EQ(grid->mesh.edgeCount, edges);
    ASSERT_NE(grid->mesh.breaks, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(grid->mesh.breaks, grid->mesh.breaks + 3 * edges), before);
    dataUpdateEdges(grid);
    ASSERT_NE(grid->mesh.breaks, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(grid->mesh.breaks, grid->mesh.breaks + 3 * edges), before);
    // At least one side of this triangle is not yet an edge of the grid. New edges are appended,
    // so the first 3 * edges bytes must stay as they were and the new records come after them.
    const int32_t diagonal[3] = {0, 2, 5};
    Cree_facette_forme(grid, 3, diagonal);
    ASSERT_GT(grid->mesh.edgeCount, edges);
    EXPECT_EQ(std::vector<uint8_t>(grid->mesh.breaks, grid->mesh.breaks + 3 * edges), before);
    for (int32_t e = edges; e < grid->mesh.edgeCount; ++e) {
        EXPECT_EQ(grid->mesh.breaks[3 * e], 2);
        EXPECT_EQ(grid->mesh.breaks[3 * e + 1], 1);
        EXPECT_EQ(grid->mesh.breaks[3 * e + 2], 1);
    }
    EXPECT_TRUE(dataGroupSmoothInfos(grid));
    GEN3D* curve = makeCurve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true);
    Init_repture(curve, nullptr, nullptr);
    // Byte 2 of edge 0, the flag of its second end, is moved off its default of 1 so that it can
    // be recognised after the rebuild.
    curve->mesh.breaks[2] = 0;
    Cree_aretes_courbe(curve);
    ASSERT_NE(curve->mesh.breaks, nullptr);
    EXPECT_EQ(curve->mesh.breaks[2], 0);
    Free_GEN3D(curve);
    Free_GEN3D(grid);
}

TEST_F(Scene, OldBreakBytesConvert) {
    GEN3D* grid = makeGrid(1, 1);
    grid->mesh.breaks = static_cast<uint8_t*>(Alloc(grid->mesh.edgeCount * 2, 1));
    grid->mesh.breaks[0] = grid->mesh.breaks[1] = 1;  // edge 0 broken at both ends
    int32_t **fe, **ef;
    Voisinage_aretes_facettes(grid, &fe, &ef);
    // Replaces the two-byte records with three-byte ones. The neighbour tables must describe the
    // current edges, so they are built just before.
    Transfert_cassures(grid, fe, ef);
    EXPECT_EQ(grid->mesh.uCount, 3);
    EXPECT_TRUE(dvxtest::meshIsSound(grid));
    // The quad's other edges lose their flag at the ends they share with edge 0.
    const EDGE e0 = grid->mesh.edges[0];
    for (int32_t e = 1; e < grid->mesh.edgeCount; ++e) {
        const EDGE x = grid->mesh.edges[e];
        // Byte 1 goes with the edge's first point and byte 2 with its second. If edge 0 is (a, b)
        // and another edge is (b, c), only byte 1 of that edge has to be cleared.
        if (x.first == e0.first || x.first == e0.second) {
            EXPECT_EQ(grid->mesh.breaks[3 * e + 1], 0);
        }
        if (x.second == e0.first || x.second == e0.second) {
            EXPECT_EQ(grid->mesh.breaks[3 * e + 2], 0);
        }
    }
    freeBlockTable(fe);
    freeBlockTable(ef);
    Free_GEN3D(grid);
}

// Declared by hand with C linkage, which does not carry parameter types into the symbol name. If a
// definition changes its parameters, these lines must follow, as the linker will not report a
// mismatch.
extern "C" void KillPtsREP3D(GEN3D* mesh, const int32_t* indices, const int32_t* values, int32_t k);
extern "C" void RemoveOnePoint(GEN3D* mesh, int32_t index);

TEST_F(Scene, PointMapsReplaceAndRemovePoints) {
    std::vector<POINT3D> pts;
    // The points (k, k * k, 0) are all different, and x gives the original index, so a moved point
    // can be recognised later.
    for (int k = 0; k < 7; ++k) pts.push_back({float(k), float(k * k), 0});
    GEN3D* shape = makeShape(pts, {{1, 2, 5, 6}});
    const int32_t from = 5, to = 2;
    KillPtsREP3D(shape, &from, &to, 1);
    // Index 5 becomes 2, then the loss of point 5 moves 6 down to 5: (1, 2, 5, 6) turns into (1,
    // 2, 2, 5). The repeated 2 stays in the facet.
    EXPECT_EQ(facetList(shape), (std::vector<int32_t>{4, 1, 2, 2, 5}));
    // Only the replaced point goes. Points 0, 3 and 4 are in no facet and are still kept.
    EXPECT_EQ(shape->mesh.pointCount, 6);
    EXPECT_EQ(shape->mesh.points[5].x, 6);
    EXPECT_TRUE(dvxtest::meshIsSound(shape));
    Free_GEN3D(shape);
    GEN3D* triangle = makeShape({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    RemoveOnePoint(triangle, 2);
    // Without point 2 the triangle has two corners left and is dropped, and the two points that it
    // alone used go with it.
    EXPECT_EQ(triangle->mesh.pointCount, 0);
    EXPECT_EQ(triangle->mesh.facetCount, 0);
    EXPECT_EQ(triangle->mesh.edgeCount, 0);
    Free_GEN3D(triangle);
}

TEST_F(Scene, AFanCentreOfHighDegreeFindsItsEdges) {
    // 40 triangles round a centre: the spokes lie between two facets, the rim edges border one.
    const int n = 40;
    std::vector<POINT3D> pts = {{0, 0, 0}};
    for (int k = 0; k < n; ++k) pts.push_back({std::cos(k * 6.283185f / n), std::sin(k * 6.283185f / n), 0});
    std::vector<std::vector<int32_t>> fan;
    // The modulo closes the fan: the last triangle is (0, 40, 1).
    for (int k = 0; k < n; ++k) fan.push_back({0, 1 + k, 1 + (k + 1) % n});
    GEN3D* shape = makeShape(pts, fan);
    Cree_aretes_forme(shape);
    // There are 40 spokes, each shared by two neighbouring triangles, and 40 rim edges with one
    // triangle each.
    ASSERT_EQ(shape->mesh.edgeCount, 2 * n);
    int32_t** vertexEdges = Cree_pts_aretes(shape);
    int32_t* pairs = Cree_aretes_facettes(shape, vertexEdges);
    int32_t **facetEdges, **edgeFacets;
    Voisinage_aretes_facettes(shape, &facetEdges, &edgeFacets);
    for (int32_t e = 0; e < shape->mesh.edgeCount; ++e) {
        const EDGE edge = shape->mesh.edges[e];
        const bool spoke = edge.first == 0 || edge.second == 0;
        EXPECT_EQ(edgeFacets[e][0], spoke ? 2 : 1) << e;
        // The second slot of a pair is filled only when a second facet borders the edge, so it
        // stays -1 on the rim.
        EXPECT_EQ(pairs[2 * e + 1] >= 0, spoke) << e;
    }
    for (int32_t f = 0; f < n; ++f)
        for (int32_t k = 1; k <= 3; ++k) EXPECT_GE(facetEdges[f][k], 0);
    POINT3D* normals = dataComputeVertexNormals(shape, false, nullptr);
    EXPECT_NEAR(normals[0].z, 1.0, 1e-6);
    Free(normals);
    freeBlockTable(facetEdges);
    freeBlockTable(edgeFacets);
    Free(pairs);
    FreeDblArray(reinterpret_cast<void**>(vertexEdges), shape->mesh.pointCount);
    Free_GEN3D(shape);
}

TEST_F(Scene, FacetNormalsTurnToFaceTheEye) {
    ASSERT_NE(PUSH_VIEW(), nullptr);
    New_view(640, 480, nullptr);  // eye above the z = 0 plane
    GEN3D* grid = makeGrid(1, 2);
    // Reverses facet 1 only, so its computed normal points along -z while that of facet 0 keeps
    // +z.
    Invert_Facet_GEN3D(grid, dataGetPtrFacet(grid, 1));  // the second quad now faces away
    POINT3D* plain = dataComputeFacetNormals(grid, false);
    // With true, a normal that points away from the eye is negated, so this needs the view set up
    // above. The mesh is left alone: only the returned array differs from plain.
    POINT3D* facing = dataComputeFacetNormals(grid, true);
    EXPECT_NEAR(plain[0].z, 1, 1e-6);
    EXPECT_NEAR(plain[1].z, -1, 1e-6);
    EXPECT_NEAR(facing[0].z, 1, 1e-6);
    EXPECT_NEAR(facing[1].z, 1, 1e-6);
    Free(plain);
    Free(facing);
    Free_GEN3D(grid);
    // Empties the view stack until null comes back, so that no view is left for the tests that run
    // later.
    while (PULL_VIEW() != nullptr) {
    }
}

TEST_F(Scene, RebuiltEdgesMatchTheEdgesMadeOneFacetAtATime) {
    // Facets added one by one make their edges in order of first use, each in the direction first met; a rebuild
    // from the same facets must give the same list, around a point of high degree (the apex, lowest index) too.
    GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, nullptr);
    const int32_t n = 300;
    const POINT3D apex{0, 0, 1};
    Cree_point_forme(shape, &apex);
    for (int32_t k = 0; k < n; ++k) {
        const double a = 2 * M_PI * k / n;
        const POINT3D p{static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0};
        Cree_point_forme(shape, &p);
    }
    for (int32_t k = 0; k < n; ++k) {
        // All the triangles turn the same way but start at different corners. For k = 0 the facet
        // (0, 1, 2) makes 0-1, 1-2 and 2-0; for k = 1 the facet (2, 3, 0) makes 2-3 and 3-0 and
        // finds 0-2 already there. This varies the direction in which spokes are first met.
        const int32_t side[3] = {k % 3 == 0 ? 0 : 1 + k, k % 3 == 0 ? 1 + k : 1 + (k + 1) % n,
                                 k % 3 == 0 ? 1 + (k + 1) % n : 0};
        Cree_facette_forme(shape, 3, side);
    }
    // With n = 300 this is the quad (1, 101, 201, 151). Its sides join points that are not
    // neighbours on the rim, so it adds four edges to the 300 spokes and 300 rim edges, 604 in
    // all.
    const int32_t base[4] = {1, 1 + n / 3, 1 + 2 * n / 3, 1 + n / 2};
    Cree_facette_forme(shape, 4, base);
    // Must be taken before the rebuild below, which replaces the edge list it is compared with.
    const std::vector<EDGE> madeOneByOne = edgeList(shape);
    ASSERT_EQ(madeOneByOne.size(), static_cast<size_t>(2 * n + 4));
    Cree_aretes_forme(shape);
    EXPECT_EQ(edgeList(shape), madeOneByOne);
    Free_GEN3D(shape);
}
