// Text outlines: every sample of our curves lies on the outline FreeType draws for the same glyph.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include <cmath>

#include "dalvex/font.h"
#include "dalvex/scene.h"
#include "media/truetype_lookup.h"
#include "media_support.h"

using namespace media_test;

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Point2 {
    double x, y;
};

// FreeType's outline of a glyph as a fine polyline per segment, in our units: font units x factor + offset.
struct Outline {
    std::vector<std::pair<Point2, Point2>> segments;
    Point2 pen{}, factor{}, offset{};
    Point2 map(const FT_Vector* v) const { return {v->x * factor.x + offset.x, v->y * factor.y + offset.y}; }
    void lineTo(Point2 to) {
        segments.push_back({pen, to});
        pen = to;
    }
};

int moveTo(const FT_Vector* to, void* user) {
    auto* o = static_cast<Outline*>(user);
    o->pen = o->map(to);
    return 0;
}
int lineTo(const FT_Vector* to, void* user) {
    auto* o = static_cast<Outline*>(user);
    o->lineTo(o->map(to));
    return 0;
}
int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* o = static_cast<Outline*>(user);
    const Point2 a = o->pen, c = o->map(control), b = o->map(to);
    for (int i = 1; i <= 256; ++i) {
        const double t = i / 256.0, s = 1 - t;
        o->lineTo({s * s * a.x + 2 * s * t * c.x + t * t * b.x, s * s * a.y + 2 * s * t * c.y + t * t * b.y});
    }
    return 0;
}
int cubicTo(const FT_Vector*, const FT_Vector*, const FT_Vector*, void*) {
    return 1;
}

double distanceTo(const Outline& outline, double x, double y) {
    double best = 1e30;
    for (const auto& [a, b] : outline.segments) {
        const double dx = b.x - a.x, dy = b.y - a.y, length = dx * dx + dy * dy;
        double t = length > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / length : 0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(a.x + t * dx - x, a.y + t * dy - y));
    }
    return best;
}

// The curve leaves of an object: itself, or the children of its group.
std::vector<const GEN3D*> curvesOf(const GEN3D* object) {
    std::vector<const GEN3D*> curves;
    if (object->flags & GEN3D_GROUP) {
        for (const GEN3D* c = object->firstChild; c != nullptr; c = c->next) curves.push_back(c);
    } else {
        curves.push_back(object);
    }
    return curves;
}

class TextOutlines : public MediaTest {
  protected:
    void SetUp() override {
        MediaTest::SetUp();
        ASSERT_EQ(FT_Init_FreeType(&library_), 0);
        ASSERT_EQ(FT_New_Face(library_, kDejaVu, 0, &face_), 0);
        font_ = Read_TTFONT(kDejaVu, 3, 1, 0x409);
        ASSERT_EQ(font_->error, TTFONT_OK);
    }
    void TearDown() override {
        Free_TTFONT(font_);
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
        MediaTest::TearDown();
    }
    Outline freeTypeOutline(int32_t code, const POINT3D& scale, const POINT3D& position) {
        Outline outline;
        EXPECT_EQ(FT_Load_Char(face_, code, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
        const double em = face_->units_per_EM;
        outline.factor = {scale.x * scale.x / em, scale.y * scale.y / em};
        outline.offset = {position.x * scale.x, position.y * scale.y};
        // FreeType moves the outline to start at the left side bearing; the file's coordinates are ours.
        const TTGLYPH& glyph = font_->glyphs[TTGlyphIndex(font_, code)];
        outline.offset.x -= (glyph.leftSideBearing - glyph.xMin) * outline.factor.x;
        const FT_Outline_Funcs funcs = {moveTo, lineTo, conicTo, cubicTo, 0, 0};
        EXPECT_EQ(FT_Outline_Decompose(&face_->glyph->outline, &funcs, &outline), 0);
        return outline;
    }

    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    TTFONT* font_ = nullptr;
};

TEST_F(TextOutlines, EverySampleLiesOnTheGlyphsOutline) {
    const POINT3D scale = {2, 3, 1}, position = {10, -4, 7};
    for (const char code : std::string("loOAg8&%@B")) {
        SCOPED_TRACE(std::string(1, code));
        GEN3D* object = Char_2_REP3D(font_, code, &scale, &position);
        ASSERT_NE(object, nullptr);
        const Outline outline = freeTypeOutline(code, scale, position);
        const std::vector<const GEN3D*> curves = curvesOf(object);
        EXPECT_EQ(static_cast<int>(curves.size()), face_->glyph->outline.n_contours);
        double farthest = 0, minX = 1e30, maxX = -1e30, minY = 1e30, maxY = -1e30;
        for (const GEN3D* curve : curves) {
            ASSERT_TRUE(curve->flags & GEN3D_CURVE);
            ASSERT_NE(curve->mesh.nurbs, nullptr);
            EXPECT_EQ(curve->mesh.nurbs->degree, 2);
            for (int32_t i = 0; i < curve->mesh.pointCount; ++i) {
                const POINT3D& p = curve->mesh.points[i];
                farthest = std::max(farthest, distanceTo(outline, p.x, p.y));
                EXPECT_FLOAT_EQ(p.z, position.z * scale.z);
                minX = std::min<double>(minX, p.x), maxX = std::max<double>(maxX, p.x);
                minY = std::min<double>(minY, p.y), maxY = std::max<double>(maxY, p.y);
            }
        }
        // Joining the pieces removes joint knots wherever the curve stays within the knot-removal tolerance,
        // which moves it by a few thousandths of a unit on a glyph about 9 units high.
        EXPECT_LT(farthest, 4e-3);
        // The samples reach the extremes of the outline (which lie on its on-curve points in these glyphs).
        FT_BBox box;
        FT_Outline_Get_BBox(&face_->glyph->outline, &box);
        EXPECT_NEAR(minX, box.xMin * outline.factor.x + outline.offset.x, 0.02);
        EXPECT_NEAR(maxX, box.xMax * outline.factor.x + outline.offset.x, 0.02);
        EXPECT_NEAR(minY, box.yMin * outline.factor.y + outline.offset.y, 0.02);
        EXPECT_NEAR(maxY, box.yMax * outline.factor.y + outline.offset.y, 0.02);
        Free_GEN3D(object);
    }
}

TEST_F(TextOutlines, OneContourIsACurveAndSeveralAGroup) {
    const POINT3D scale = {1, 1, 1}, position = {0, 0, 0};
    GEN3D* l = Char_2_REP3D(font_, 'l', &scale, &position);
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->flags & GEN3D_CURVE);
    GEN3D* b = Char_2_REP3D(font_, 'B', &scale, &position);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->flags & GEN3D_GROUP);
    EXPECT_EQ(curvesOf(b).size(), 3u);
    EXPECT_EQ(Char_2_REP3D(font_, ' ', &scale, &position), nullptr) << "a blank glyph";
    Free_GEN3D(l);
    Free_GEN3D(b);
}

TEST_F(TextOutlines, CompositeGlyphsHaveNoOutline) {
    const POINT3D scale = {1, 1, 1}, position = {0, 0, 0};
    int32_t composites = 0;
    for (int32_t code = 0xC0; code <= 0xFF; ++code) {
        ASSERT_EQ(FT_Load_Char(face_, code, FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE), 0);
        if (face_->glyph->format != FT_GLYPH_FORMAT_COMPOSITE) continue;
        ++composites;
        EXPECT_EQ(Char_2_REP3D(font_, code, &scale, &position), nullptr) << code;
    }
    EXPECT_GT(composites, 0);
}

TEST_F(TextOutlines, AStringAdvancesByTheWidthsAndTheKerning) {
    const POINT3D scale = {2, 2, 2}, origin = {1, 1, 0};
    GEN3D* text = String_2_REP3D(font_, "AV", &origin, &scale);
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(text->flags & GEN3D_GROUP);
    const std::vector<const GEN3D*> letters = curvesOf(text);
    ASSERT_EQ(letters.size(), 2u);

    FT_Vector kerning;
    FT_Get_Kerning(face_, FT_Get_Char_Index(face_, 'A'), FT_Get_Char_Index(face_, 'V'), FT_KERNING_UNSCALED, &kerning);
    ASSERT_EQ(FT_Load_Char(face_, 'A', FT_LOAD_NO_SCALE), 0);
    const double advance = static_cast<double>(face_->glyph->metrics.horiAdvance + kerning.x) / face_->units_per_EM;
    const POINT3D pen = {static_cast<float>(origin.x + advance * scale.x), origin.y, 0};
    GEN3D* v = Char_2_REP3D(font_, 'V', &scale, &pen);
    ASSERT_NE(v, nullptr);
    EXPECT_NEAR(letters[1]->box.xmin, v->box.xmin, 1e-4);
    EXPECT_NEAR(letters[1]->box.xmax, v->box.xmax, 1e-4);
    EXPECT_NEAR(letters[1]->box.ymin, v->box.ymin, 1e-4);
    EXPECT_NE(kerning.x, 0) << "A and V are a kerned pair";
    Free_GEN3D(v);
    Free_GEN3D(text);
    EXPECT_EQ(String_2_REP3D(font_, "   ", &origin, &scale), nullptr);
}

}  // namespace
