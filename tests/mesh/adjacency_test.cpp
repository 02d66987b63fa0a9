// Adjacency queries, corner sectors and the point beside a side, on a small fixture whose answers are known by
// construction.
#include "repair_fixtures.h"

using namespace repair_test;

namespace {

// A star of the given entries in one block, as a caller builds it.
struct Star {
    std::vector<int32_t> block;
    explicit Star(const std::vector<VERTEXSTARENTRY>& entries) : block(1 + 5 * entries.size()) {
        block[0] = static_cast<int32_t>(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            const VERTEXSTARENTRY& e = entries[i];
            const int32_t values[5] = {e.facet, e.offset, e.firstEdge, e.secondEdge, e.mark};
            std::copy(values, values + 5, block.begin() + 1 + 5 * static_cast<std::ptrdiff_t>(i));
        }
    }
    VERTEXSTAR* get() { return reinterpret_cast<VERTEXSTAR*>(block.data()); }
};

}  // namespace

TEST_F(Repair, StarQueriesFindTheirFacets) {
    Star star({{4, 0, 1, 2, 7}, {6, 5, 2, 3, 7}, {9, 10, 3, 1, 7}});
    int32_t offset = -1;
    EXPECT_EQ(FacetWithVertexAndEdges(star.get(), 3, 2, &offset), 6);
    EXPECT_EQ(offset, 5);
    EXPECT_EQ(FacetWithVertexAndEdges(star.get(), 1, 3, &offset), 9);
    EXPECT_EQ(FacetWithVertexAndEdges(star.get(), 1, 4, &offset), -1);
    VERTEXSTAR* stars[] = {star.get()};
    ResetAllGS(stars, 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(star.get()->entries[i].mark, -1);
    const int32_t list[] = {2, 4, 7};
    EXPECT_EQ(FirstOtherFacet(list, 4, 7), 4);
    EXPECT_EQ(FirstOtherFacet(list, 4, 5), 7);
}

TEST_F(Repair, EdgeTablesNameTheCommonFacetAndEdge) {
    GEN3D* cube = makeCube(Placement());
    int32_t** facetEdges = nullptr;
    int32_t** edgeFacets = nullptr;
    Voisinage_aretes_facettes(cube, &facetEdges, &edgeFacets);
    for (int32_t f1 = 0; f1 < 6; ++f1)
        for (int32_t f2 = 0; f2 < 6; ++f2) {
            const int32_t e = NumCommonEdge(edgeFacets, cube->mesh.edgeCount, f1, f2);
            // Opposite faces (0-1, 2-3, 4-5) and a face with itself share no edge.
            EXPECT_EQ(e < 0, f1 / 2 == f2 / 2) << f1 << " " << f2;
            if (e < 0) continue;
            const int32_t* around = edgeFacets[e];
            EXPECT_TRUE((around[1] == f1 && around[2] == f2) || (around[1] == f2 && around[2] == f1));
        }
    // Two edges of face 0: their common facet is 0.
    const int32_t e1 = NumCommonEdge(edgeFacets, cube->mesh.edgeCount, 0, 2);
    const int32_t e2 = NumCommonEdge(edgeFacets, cube->mesh.edgeCount, 0, 4);
    EXPECT_EQ(Facette_commune(edgeFacets, e1, e2), 0);
    Free(facetEdges[0]);
    Free(facetEdges);
    Free(edgeFacets[0]);
    Free(edgeFacets);
    Free_GEN3D(cube);
}

TEST_F(Repair, CoplanarAndSelectedStars) {
    // A flat fan of three quads around point 0, and the same with the last quad folded up.
    const std::vector<POINT3D> flat = {{0, 0, 0},  {1, 0, 0},  {1, 1, 0},   {0, 1, 0},
                                       {-1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}, {0, -1, 0}};
    GEN3D* mesh = makeShape(flat, {{0, 1, 2, 3}, {0, 3, 4, 5}, {0, 5, 6, 7}});
    // Each quad's first edge at point 0 runs to 1, 3 and 5.
    const auto edgeTo = [&](int32_t far) {
        for (int32_t e = 0; e < mesh->mesh.edgeCount; ++e) {
            const EDGE& edge = mesh->mesh.edges[e];
            if ((edge.first == 0 && edge.second == far) || (edge.second == 0 && edge.first == far)) return e;
        }
        return -1;
    };
    Star star({{0, 0, edgeTo(1), edgeTo(3), 0}, {1, 5, edgeTo(3), edgeTo(5), 0}, {2, 10, edgeTo(5), edgeTo(7), 0}});
    EXPECT_FALSE(NotCoplanarVertex(0, star.get(), mesh));
    mesh->mesh.points[6].z = 1;
    mesh->mesh.points[7].z = 0.5f;
    EXPECT_TRUE(NotCoplanarVertex(0, star.get(), mesh));
    EXPECT_FALSE(ThreeEdgesInOccur(mesh, 0, star.get()));  // no marks
    mesh->mesh.selection.marks = static_cast<uint8_t*>(Alloc(8, 1));
    for (int i = 0; i < 8; ++i) mesh->mesh.selection.marks[i] = OCCUR_SELECTED;
    mesh->mesh.selection.count = 8;
    EXPECT_TRUE(ThreeEdgesInOccur(mesh, 0, star.get()));
    mesh->mesh.selection
        .marks[mesh->mesh.edges[1].first == 0 ? mesh->mesh.edges[1].second : mesh->mesh.edges[1].first] = 0;
    EXPECT_FALSE(ThreeEdgesInOccur(mesh, 0, star.get()));
    Free_GEN3D(mesh);
}

TEST_F(Repair, CornerSectorsAndInnerOffsets) {
    // An L-shaped facet, counter-clockwise in z = 0; its corner at point 4 = (1, 1) is reflex.
    const std::vector<POINT3D> points = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    GEN3D* shape = makeShape(points, {{0, 1, 2, 3, 4, 5}});
    const int32_t* facet = shape->mesh.facets;
    struct Case {
        POINT3D p;
        int32_t corner;
        bool inside;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0}, 0, true},  {{-0.5f, 0.5f, 0}, 0, false}, {{1.5f, 0.5f, 0}, 1, true},
        {{2.5f, 0.5f, 0}, 1, false}, {{0.5f, 1.5f, 0}, 5, true},   {{0.5f, 0.5f, 0}, 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PtInsidePortionFacet(shape->mesh.points, facet, &c.p, c.corner, 0, 0), c.inside)
            << c.p.x << " " << c.p.y << " at " << c.corner;
    Star star({{0, 0, 0, 0, 0}});
    const POINT3D in{0.5f, 0.5f, 0}, out{-1, -1, 0};
    EXPECT_EQ(AroundFacesPtInside(shape, &in, 0, star.get()), 0);
    EXPECT_EQ(AroundFacesPtInside(shape, &out, 0, star.get()), -1);
    // The point beside a side, inside the facet, whichever way the side is named.
    POINT3D beside;
    OrthoPointAtDistance(shape, 0, 1, facet, 0.25, &beside);  // side 0 -> 1 along +x: inside is +y
    EXPECT_NEAR(beside.x, 0, 1e-6);
    EXPECT_NEAR(beside.y, 0.25, 1e-6);
    OrthoPointAtDistance(shape, 1, 0, facet, 0.25, &beside);  // 0 comes before 1
    EXPECT_NEAR(beside.x, 2, 1e-6);
    EXPECT_NEAR(beside.y, 0.25, 1e-6);
    Free_GEN3D(shape);
}

TEST_F(Repair, EdgeLengthRange) {
    GEN3D* one = makeShape({{0, 0, 0}, {2, 0, 0}}, {});
    Cree_arete_forme(one, 0, 1);
    float shortest = 0, longest = 0;
    MinMaxEdge(one, &shortest, &longest);
    EXPECT_FLOAT_EQ(shortest, 2);
    EXPECT_FLOAT_EQ(longest, 2);
    Free_GEN3D(one);
    GEN3D* none = makeShape({{0, 0, 0}}, {});
    MinMaxEdge(none, &shortest, &longest);
    EXPECT_FLOAT_EQ(shortest, 3.4028235e38f);
    EXPECT_FLOAT_EQ(longest, 0);
    Free_GEN3D(none);
}
