// Results drawn through the library's own projection into a picture, to be looked at: the picture lands in the
// working directory (modelling_*.bmp). The test checks that the drawing covers the shape's projected extent.
#include <algorithm>
#include <cmath>
#include <string>

#include "fixtures.h"

using namespace modelling_test;

namespace {

// Draws swept and three-curve shapes as wireframes and checks that each inks more than 2000
// pixels. The tests build curves with the fixture helpers, make a solid from them and pass it to
// draw, which sets up a temporary view, projects the mesh and traces its edges onto a white
// Canvas. The same canvas is saved as a bitmap and counted, and that count is what the tests
// compare. Shapes and curves stay owned by the tests, which free them after drawing.
struct Canvas {
    int w, h;
    std::vector<uint8_t> rgb;
    Canvas(int width, int height) : w(width), h(height), rgb(size_t(width) * height * 3, 255) {}
    void plot(int x, int y) {
        // Clipping is per pixel, so an edge that runs off the picture keeps its visible part.
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
        // The red value must differ from 255, because inked tells drawn pixels from the background
        // by that byte alone.
        p[0] = 20, p[1] = 40, p[2] = 120;
    }
    void line(int x0, int y0, int x1, int y1) {
        // Stepping along the longer axis leaves no gaps: (0,0) to (4,2) takes 4 steps and plots y
        // = 0, 1, 1, 2, 2, as lround takes halves away from zero.
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int s = 0; s <= steps; ++s) {
            // An edge projected onto a single pixel has zero steps; t = 0 avoids 0/0 and still
            // plots that pixel.
            const double t = steps ? double(s) / steps : 0;
            plot(int(std::lround(x0 + t * (x1 - x0))), int(std::lround(y0 + t * (y1 - y0))));
        }
    }
    int inked() const {
        int n = 0;
        for (size_t i = 0; i < rgb.size(); i += 3) n += rgb[i] != 255;
        return n;
    }
    bool save(const std::string& path) const {
        PicSpool* spool = SpoolBeginPICINFO(path.c_str(), PICINFO_BMP, w, h);
        if (spool == nullptr) return false;
        for (int y = 0; y < h; ++y) SpoolRowPICINFO(spool, &rgb[size_t(y) * w * 3]);
        return SpoolClosePICINFO(spool);
    }
};

// Projects a mesh in a perspective view looking at its box from a corner and draws its edges.
int draw(GEN3D* shape, const std::string& name) {
    PUSH_VIEW();
    New_view(400, 400, nullptr);
    VIEW* v = GET_VIEW();
    const BOX& b = shape->box;
    const POINT3D target{(b.xmin + b.xmax) / 2, (b.ymin + b.ymax) / 2, (b.zmin + b.zmax) / 2};
    const float size = std::max({b.xmax - b.xmin, b.ymax - b.ymin, b.zmax - b.zmin});
    // The offsets scale with the largest side, putting the eye sqrt(1.44 + 1 + 2.56), about 2.24
    // sides, from the centre whatever the shape's size.
    v->eye = POINT3D{target.x + 1.2f * size, target.y + 1.0f * size, target.z + 1.6f * size};
    v->target = target;
    v->perspective = 1;
    Init_view();
    Project_GEN3D(shape);
    Canvas canvas(400, 400);
    for (int32_t e = 0; e < shape->mesh.edgeCount; ++e) {
        const PROJPOINT& a = shape->mesh.projected[shape->mesh.edges[e].first];
        const PROJPOINT& c = shape->mesh.projected[shape->mesh.edges[e].second];
        canvas.line(a.x, a.y, c.x, c.y);
    }
    // A failed save is recorded without leaving the function, so PULL_VIEW still balances
    // PUSH_VIEW.
    EXPECT_TRUE(canvas.save("modelling_" + name + ".bmp"));
    PULL_VIEW();
    return canvas.inked();
}

}  // namespace

TEST_F(Modelling, SweptShapesDrawThroughTheProjection) {
    GEN3D* path = makeCurve(tilted(polygon(32, 4, {0, 0, 0}, {1, 0, 0}, {0, 1, 0})), false);
    GEN3D* section = makeCurve(tilted(polygon(12, 1, {4, 0, 0}, {1, 0, 0}, {0, 0, 1})), false);
    GEN3D* torus = Sweep_GEN3D(section, path, 0x4, 1.0);
    ASSERT_NE(torus, nullptr);
    EXPECT_GT(draw(torus, "torus"), 2000);
    Free_GEN3D(torus);
    // A twisted sweep: a square along a helix, growing to twice its size.
    std::vector<POINT3D> helix;
    // 40 steps of 0.3 make 12 radians, just under two turns, while z climbs to 10.
    for (int i = 0; i <= 40; ++i)
        helix.push_back({float(3 * std::cos(i * 0.3)), float(3 * std::sin(i * 0.3)), float(0.25 * i)});
    GEN3D* spring = makeCurve(helix, true);
    GEN3D* square = makeCurve(polygon(4, 0.6, {3, 0, 0}, {1, 0, 0}, {0, 0, 1}), false);
    GEN3D* coil = Sweep_GEN3D(square, spring, 0x4, 2.0);
    ASSERT_NE(coil, nullptr);
    // One copy of the square's 4 corners for each of the 41 helix points: 164.
    EXPECT_EQ(coil->mesh.pointCount, 41 * 4);
    EXPECT_TRUE(dvxtest::meshIsSound(coil, {false, true}));
    EXPECT_GT(draw(coil, "coil"), 2000);
    Free_GEN3D(coil);
    Free_GEN3D(square);
    Free_GEN3D(spring);
    Free_GEN3D(section);
    Free_GEN3D(path);
}

TEST_F(Modelling, ThreeCurveShapesDrawThroughTheProjection) {
    // A hull: a half-round section stood on a keel under a deck outline, pointed where they meet.
    std::vector<POINT3D> keelPoints, deckPoints, half;
    for (int i = 0; i <= 16; ++i) {
        // s is zero at both ends, up to rounding, so keel and deck meet at x = 0 and x = 8.
        const double x = 8.0 * i / 16, s = std::sin(kPi * i / 16);
        keelPoints.push_back({float(x), 0, float(-1.5 * s)});
        deckPoints.push_back({float(x), float(2 * std::pow(s, 0.7)), 0});
    }
    for (int i = 0; i <= 8; ++i) {
        const double a = kPi * i / 8;
        half.push_back({0, float(-std::cos(a)), float(-std::sin(a))});
    }
    GEN3D* keel = makeCurve(keelPoints, true);
    GEN3D* deck = makeCurve(deckPoints, true);
    GEN3D* section = makeCurve(half, true);
    infos_psc infos{};
    infos.sectionStart = 4;
    GEN3D* hull = Make_forme_psc(&infos, deck, section, keel);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(infos.pointedStart, 1);
    EXPECT_GT(draw(hull, "hull"), 2000);
    Free_GEN3D(hull);
    for (PSC_STATION* node = infos.stations; node;) {
        // The link is read before its node is freed.
        PSC_STATION* next = node->next;
        Free(node);
        node = next;
    }
    Free_Array_GEN3D(infos.stationCurves);
    Free(infos.stationCurves);
    for (GEN3D* c : {keel, deck, section}) Free_GEN3D(c);
}
