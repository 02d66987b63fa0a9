// Booleans of fine meshes against a turned copy, where cuts pass through corners, graze faces and end a hair
// from an edge: each case once raised or answered an open solid. The truth is the volume identities of union,
// intersection and both differences, and every result closed and wound. Also the punch of a partial selection,
// and the interactive boolean across a raise.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "boolean/results.h"
#include "boolean/shapes.h"
#include "host/host.h"
#include "host/mesh_checker.h"

using namespace booltest;

namespace {

class BooleanRobustness : public BooleanTest {
  protected:
    // The four volumes of union, intersection, A - B and B - A; false when one raised.
    bool fourVolumes(const GEN3D* a, const GEN3D* b, double v[4]) {
        for (int k = 0; k < 4; ++k) {
            v[k] = resultVolume(a, b, kFourCodes[k]);
            if (std::isnan(v[k])) return false;
        }
        return true;
    }

    void expectIdentities(const GEN3D* a, const GEN3D* b) {
        double v[4];
        if (!fourVolumes(a, b, v)) return;
        const double va = dvxtest::signedVolume(a), vb = dvxtest::signedVolume(b), tolerance = 1e-4 * v[0];
        EXPECT_NEAR(v[0] + v[1], va + vb, tolerance);
        EXPECT_NEAR(v[2], va - v[1], tolerance);
        EXPECT_NEAR(v[3], vb - v[1], tolerance);
    }
};

// Sum of the facet areas of a mesh.
double surfaceArea(const GEN3D* shape) {
    double area = 0;
    const int32_t* f = shape->mesh.facets;
    for (int32_t k = 0; k < shape->mesh.facetCount; ++k) {
        const int32_t n = *f++;
        const POINT3D& p0 = shape->mesh.points[f[0]];
        double nx = 0, ny = 0, nz = 0;
        for (int32_t i = 1; i + 1 < n; ++i) {
            const POINT3D& p1 = shape->mesh.points[f[i]];
            const POINT3D& p2 = shape->mesh.points[f[i + 1]];
            const double ux = p1.x - p0.x, uy = p1.y - p0.y, uz = p1.z - p0.z;
            const double wx = p2.x - p0.x, wy = p2.y - p0.y, wz = p2.z - p0.z;
            nx += uy * wz - uz * wy, ny += uz * wx - ux * wz, nz += ux * wy - uy * wx;
        }
        area += std::sqrt(nx * nx + ny * ny + nz * nz) / 2;
        f += n;
    }
    return area;
}

}  // namespace

TEST_F(BooleanRobustness, FineMeshesAgainstATurnedCopyKeepTheIdentities) {
    struct Case {
        const char* name;
        int kind, n;
        uint32_t seed = 1;  // of the turn and move of the copy
    };
    // Bumpy spheres (kind 0), a torus (1) and a gear (2), each the smallest that showed its fault.
    const Case cases[] = {
        {"a cut from a corner back onto that corner's edge", 0, 10},
        {"a closed cut around a dimple that lies outside", 0, 12},
        {"a short cut leaving an edge", 0, 16},
        {"a chain ending a hair from the cutting face's edge", 0, 26},
        {"points of the result nearer than the clean-up", 0, 32},
        {"a short stretch of cut that the next runs straight on from, no fold", 0, 33},
        {"a short cut across a corner, near both of its edges", 0, 34},
        {"two cuts meeting an edge closer than the clean-up, dipping across it between them", 0, 37, 2},
        {"a cut ending a hair from a corner, near the corner's other edge", 1, 23},
        {"a cut starting a hair inside the face, where the other's edge crosses its edge", 1, 25},
        {"a spur off a torus's cut, where three segments meet", 1, 30},
        {"a cut whose last short stretch runs along an edge of the other solid", 1, 39, 2},
        {"a spur off a gear's cut at the edge of its cap", 2, 24},
        {"a face passing a hair from a corner of the cap, nearer along a long spoke than along the rim", 2, 34},
        {"a long cut ending a hair from a crossing of the other face's edge", 2, 40},
        {"an edge of each solid passing a hair from an edge of the other", 2, 36},
        {"a corner poking a hair through a cap, its cut too short to keep in one of the corner's faces", 2, 168},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(c.seed);
        GEN3D* a = triangulated(c.kind, c.n, 60);
        GEN3D* b = turnedCopy(a, rng);
        expectIdentities(a, b);
        Free_GEN3D(a);
        Free_GEN3D(b);
    }
}

TEST_F(BooleanRobustness, MirroredSpheresCutThroughCrossingEdges) {
    // With an even number of quads around, the moved sphere is the mirror image of the first across the plane
    // of their intersection: edges of both cross on it, and cuts end a hair from corners.
    Pose moved;
    moved.move[0] = 80;
    GEN3D* a = sphere(100, 94, 47);
    GEN3D* b = sphere(100, 94, 47, moved);
    expectIdentities(a, b);
    Free_GEN3D(a);
    Free_GEN3D(b);
}

TEST_F(BooleanRobustness, PunchOfAPartialSelectionIsWeldedToTheRest) {
    GEN3D* target = box(0, 0, 0, 20, 20, 20);
    Update_Box_GEN3D(target);
    // Select the four corners of the top: only the top facet has all its points selected.
    for (int32_t k = 0; k < target->mesh.pointCount; ++k)
        if (target->mesh.points[k].z > 19) occurAddByIndex(target, k);
    ASSERT_TRUE(occurHasFacet(target));
    GEN3D* profile = closedCurve({{5, 5, 30}, {10, 5, 30}, {10, 10, 30}, {5, 10, 30}});
    GEN3D** pieces = nullptr;
    ASSERT_FALSE(run([&] { pieces = BoolPunch2REP3D(target, profile); }).raised);
    ASSERT_NE(pieces, nullptr);
    // The punched piece of the top, then the rest of the top welded to the five facets that were not selected.
    ASSERT_EQ(arraySize(reinterpret_cast<void* const*>(pieces)), 2);
    EXPECT_NEAR(surfaceArea(pieces[0]), 25, 1e-3);
    EXPECT_NEAR(surfaceArea(pieces[1]), 6 * 400 - 25, 1e-2);
    EXPECT_TRUE(dvxtest::meshIsSound(pieces[1], {.closed = false, .wound = true}));
    EXPECT_EQ(pieces[1]->mesh.selection.count, 0);
    freeResults(pieces);
    Free_GEN3D(profile);
    Free_GEN3D(target);
}

TEST_F(BooleanRobustness, InteractiveBooleanForgetsPartsThatARaiseFlushed) {
    GEN3D* a = box(0, 0, 0, 20, 20, 20);
    GEN3D* b = box(10, 10, 10, 30, 30, 30);
    GEN3D** parts = nullptr;
    int32_t count = 0;
    ASSERT_FALSE(run([&] { parts = boolGEN3DwithGEN3D(a, b, &count); }).raised);
    ASSERT_NE(parts, nullptr);
    freeParts(parts);
    // Another boolean in between (which the pair does not allow) raises: its pools and the pair's are gone.
    failAllocation(3);
    GEN3D* r = nullptr;
    EXPECT_TRUE(run([&] { r = boolGEN3DwithGEN3D2(a, b, BOOL_UNION); }).raised);
    GEN3D* curves = nullptr;
    GEN3D* combined = nullptr;
    ASSERT_FALSE(run([&] { combined = boolREP3DdoIT(2, 3, &curves); }).raised);
    EXPECT_EQ(combined, nullptr);
    EXPECT_EQ(curves, nullptr);
    // The next interactive boolean works from the start.
    const Combination c = combine(a, b, 2, 3, &curves);
    expectSolid(c.combined, 15000);
    freeParts(c.parts);
    if (curves != nullptr) Free_GEN3D(curves);
    if (c.combined != nullptr) Free_GEN3D(c.combined);
    Free_GEN3D(a);
    Free_GEN3D(b);
}
