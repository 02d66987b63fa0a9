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
    if (r) {
        printf("points %d facets %d vol %g\n", r->mesh.pointCount, r->mesh.facetCount, dvxtest::signedVolume(r));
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
TEST_F(Debug, Relations) {
    if (!getenv("DVX_REL")) GTEST_SKIP();
    const double iv[13][2] = {{-15, -5}, {-10, 0}, {-10, 10}, {-10, 20}, {-10, 30}, {0, 10}, {0, 20},
                                     {0, 30},   {5, 15},  {10, 20},  {10, 30},  {20, 30},  {25, 35}};
    GEN3D* a = box(0, 0, 0, 20, 20, 20);
    int shown = 0;
    for (int i = 0; i < 13; ++i) for (int j = 0; j < 13; ++j) for (int k = 0; k < 13; ++k) for (uint32_t code : {0u, 1u, 2u, 11u}) {
        GEN3D* b = box(iv[i][0], iv[j][0], iv[k][0], iv[i][1], iv[j][1], iv[k][1]);
        GEN3D* r = nullptr;
        auto o = run([&] { r = boolGEN3DwithGEN3D2(a, b, code); });
        if (o.raised && shown++ < 12) printf("raised: %g %g %g %g %g %g code %u\n", iv[i][0], iv[j][0], iv[k][0], iv[i][1], iv[j][1], iv[k][1], code);
        if (r) Free_GEN3D(r);
        Free_GEN3D(b);
    }
    Free_GEN3D(a);
}
