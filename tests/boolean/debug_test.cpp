/*
 * Runs one boolean on two boxes described by environment variables, prints the outcome with each
 * facet's corners, and checks that a result mesh is closed and wound; without DVX_DEBUG it skips.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include "boolean/shapes.h"
#include "host/host.h"
#include "host/mesh_checker.h"
using namespace booltest;
using Debug = dvxtest::HostTest;
TEST_F(Debug, Dump) {
    if (!getenv("DVX_DEBUG")) GTEST_SKIP();
    double c[12];
    sscanf(getenv("DVX_DEBUG"), "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", c, c+1, c+2, c+3, c+4, c+5, c+6, c+7, c+8, c+9, c+10, c+11);
    GEN3D* a = box(c[0], c[1], c[2], c[3], c[4], c[5]);
    GEN3D* b = box(c[6], c[7], c[8], c[9], c[10], c[11]);
    uint32_t code = atoi(getenv("DVX_CODE"));
    GEN3D* r = nullptr;
    auto o = run([&] { r = boolGEN3DwithGEN3D2(a, b, code); });
    printf("raised %d %s\n", o.raised, o.text.c_str());
    // A null result, as after a raise, prints no mesh and skips the soundness check.
    if (r) {
        printf("points %d facets %d vol %g\n", r->mesh.pointCount, r->mesh.facetCount, dvxtest::signedVolume(r));
        // Facets lie end to end, each a corner count followed by that many point indices: 3 0 1 2
        // is one triangle, and f then moves on by 3.
        int32_t* f = r->mesh.facets;
        for (int i = 0; i < r->mesh.facetCount; ++i) {
            int n = *f++;
            printf("[");
            for (int k = 0; k < n; ++k) { POINT3D p = r->mesh.points[f[k]]; printf(" (%g %g %g)", p.x, p.y, p.z); }
            printf(" ]\n");
            f += n;
        }
        EXPECT_TRUE(dvxtest::meshIsSound(r, {.closed = true, .wound = true}));
        Free_GEN3D(r);
    }
    Free_GEN3D(a); Free_GEN3D(b);
}
