// The builders refuse what a mesh could not be read with, as a host hands it over from an imported file: a facet
// or edge naming a point the mesh does not have, a coordinate that is not a finite number. The mesh stays as it
// was and eventerror says why.
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fixtures.h"

namespace {

using scene_test::makeShape;
using scene_test::Scene;

// Feeds the mesh builders coordinates that are not finite and facets or edges with impossible
// indices or counts. A refusal is checked by the failure value where there is one, by a mesh
// identical to the snapshot stateOf took before, and by the text in eventerror. The table test
// runs one builder call per row on a fresh square. The other tests hold the limit from the
// accepting side with extreme but valid values, cover the step-by-step face builder and curve
// creation, and rebuild edges from a facet changed after it was built.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();
// Adding 1 to this index overflows, so it catches a bounds test that computes before it compares.
constexpr int32_t kHuge = std::numeric_limits<int32_t>::max();

/// Counts and contents of a body, to see that a refusal left it alone.
std::vector<int32_t> stateOf(const GEN3D* shape) {
    const REP3D& m = shape->mesh;
    std::vector<int32_t> out = {m.pointCount, m.edgeCount, m.facetCount, m.facetListLength};
    for (int32_t i = 0; i < m.facetListLength; ++i) out.push_back(m.facets[i]);
    for (int32_t e = 0; e < m.edgeCount; ++e) out.insert(out.end(), {m.edges[e].first, m.edges[e].second});
    for (int32_t p = 0; p < m.pointCount; ++p) {
        int32_t bits[3];
        // Coordinates are compared as bits: as floats a NaN is unequal to itself, and 0 and -0 are
        // equal.
        std::memcpy(bits, &m.points[p], sizeof bits);
        out.insert(out.end(), bits, bits + 3);
    }
    return out;
}

TEST_F(Scene, BuildersRefuseWhatTheMeshCouldNotBeReadWith) {
    struct Case {
        const char* name;
        std::function<bool(GEN3D*)> call;  // true when the builder answered its failure value
    };
    // The rows for Cree_facette_forme and Cree_arete_forme test no return value: they answer true
    // and rely on the snapshot and the error text.
    const std::vector<Case> cases = {
        {"point NaN",
         [](GEN3D* s) {
             const POINT3D p{0, kNaN, 0};
             return Cree_point_forme(s, &p) == -1;
         }},
        {"point infinite",
         [](GEN3D* s) {
             const POINT3D p{kInfinity, 0, 0};
             return Cree_point_forme(s, &p) == -1;
         }},
        {"point minus infinite",
         [](GEN3D* s) {
             const POINT3D p{0, 0, -kInfinity};
             return Cree_point_forme(s, &p) == -1;
         }},
        {"facet index -1",
         [](GEN3D* s) {
             const int32_t f[3] = {0, -1, 2};
             Cree_facette_forme(s, 3, f);
             return true;
         }},
        {"facet index equal to the point count",
         [](GEN3D* s) {
             // The square has points 0 to 3, so its count, 4, is the first index past the end.
             const int32_t f[3] = {0, 1, s->mesh.pointCount};
             Cree_facette_forme(s, 3, f);
             return true;
         }},
        {"facet index huge",
         [](GEN3D* s) {
             const int32_t f[4] = {kHuge, 0, 1, 2};
             Cree_facette_forme(s, 4, f);
             return true;
         }},
        {"negative side count",
         [](GEN3D* s) {
             // The indices are valid, so the count alone must cause the refusal.
             const int32_t f[3] = {0, 1, 2};
             Cree_facette_forme(s, -3, f);
             return true;
         }},
        {"facet of no side",
         [](GEN3D* s) {
             Cree_facette_forme(s, 0, nullptr);
             return true;
         }},
        {"edge to a missing point",
         [](GEN3D* s) {
             Cree_arete_forme(s, 0, s->mesh.pointCount + 3);
             return true;
         }},
        {"edge from a negative point",
         [](GEN3D* s) {
             Cree_arete_forme(s, -2, 1);
             return true;
         }},
        {"facet of points with a NaN",
         [](GEN3D* s) {
             // The bad point stands between two good ones, so the call must be refused as a whole.
             const POINT3D p[3] = {{0, 0, 0}, {1, kNaN, 0}, {0, 1, 0}};
             return dataAddFaceInRep3D(s, p, 0, 3) == nullptr;
         }},
        {"facet of points as they are, one infinite",
         [](GEN3D* s) {
             // The bad point is last: a builder that added points while checking them would
             // already have grown the mesh by two.
             const POINT3D p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, -kInfinity}};
             return dataAddFaceInRep3D2(s, p, 0, 3) == nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GEN3D* square = makeShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
        const std::vector<int32_t> before = stateOf(square);
        // Without this reset the text left by the previous row would satisfy the check below.
        errSetError(0);
        EXPECT_TRUE(c.call(square));
        EXPECT_EQ(stateOf(square), before);
        EXPECT_STREQ(eventerror, DVXTEST_INCONSISTENT_GEOMETRY);
        Free_GEN3D(square);
    }
}

TEST_F(Scene, BuildersStillTakeWhatIsSound) {
    // A facet naming the last point, a point at the largest finite coordinate and one at the smallest normal one.
    GEN3D* shape = makeShape({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {});
    const POINT3D far{std::numeric_limits<float>::max(), 0, std::numeric_limits<float>::min()};
    EXPECT_EQ(Cree_point_forme(shape, &far), 3);
    // far was given index 3, the highest valid one. The facet also brings its three sides as
    // edges.
    const int32_t f[3] = {0, 1, 3};
    Cree_facette_forme(shape, 3, f);
    EXPECT_EQ(shape->mesh.facetCount, 1);
    EXPECT_EQ(shape->mesh.edgeCount, 3);
    Free_GEN3D(shape);
}

TEST_F(Scene, TheFaceBuilderAndCurvesRefuseCoordinatesThatAreNoNumbers) {
    GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, nullptr);
    ADDFACES* builder = dataBeginAddFaces(shape);
    const POINT4D good[3] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
    const POINT4D bad[3] = {{0, 0, 0, 1}, {kNaN, 0, 0, 1}, {0, 0, 1, 1}};
    ASSERT_NE(dataAddFaces(builder, good, 3), nullptr);
    errSetError(0);
    // The refused triangle must leave the builder usable: closing it still delivers the first one,
    // with 3 points, 1 facet and 3 edges.
    EXPECT_EQ(dataAddFaces(builder, bad, 3), nullptr);
    EXPECT_STREQ(eventerror, DVXTEST_INCONSISTENT_GEOMETRY);
    dataCloseAddFaces(builder, nullptr);
    EXPECT_EQ(shape->mesh.pointCount, 3);
    EXPECT_EQ(shape->mesh.facetCount, 1);
    EXPECT_EQ(shape->mesh.edgeCount, 3);
    Free_GEN3D(shape);

    const POINT3D line[3] = {{0, 0, 0}, {1, 0, 0}, {2, kInfinity, 0}};
    errSetError(0);
    // The answer is null, so there is no curve to free.
    EXPECT_EQ(Cree_forme_courbe(line, 3, 1), nullptr);
    EXPECT_STREQ(eventerror, DVXTEST_INCONSISTENT_GEOMETRY);
}

TEST_F(Scene, EdgesAreNotRebuiltToPointsTheMeshDoesNotHave) {
    GEN3D* shape = makeShape({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    // Slot 0 of the facet list holds the side count, so slot 3 is the facet's third index.
    shape->mesh.facets[3] = 7;  // written by a host: the facet now names a missing point
    Cree_aretes_forme(shape);
    // Of the sides 0-1, 1-7 and 7-0 only the first joins two existing points.
    ASSERT_EQ(shape->mesh.edgeCount, 1);
    EXPECT_EQ(shape->mesh.edges[0].first, 0);
    EXPECT_EQ(shape->mesh.edges[0].second, 1);
    // The facet is made valid again before the mesh is freed.
    shape->mesh.facets[3] = 2;
    Free_GEN3D(shape);
}

}  // namespace
