// Text outlines: our curves and FreeType's outline of the same glyph lie on each other, for every glyph of every
// DejaVu and Liberation face, at every size.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "dalvex/font.h"
#include "dalvex/nurbs.h"
#include "dalvex/scene.h"
#include "freetype_support.h"
#include "media/truetype_lookup.h"
#include "media_support.h"

using namespace media_test;

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Point2 {
    double x, y;
};

double distance(Point2 a, Point2 b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

double segmentDistance(Point2 p, Point2 a, Point2 b) {
    const double dx = b.x - a.x, dy = b.y - a.y, length = dx * dx + dy * dy;
    const double t = length > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0, 1.0) : 0;
    const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

// An outline as fine polylines, one per contour, whose points lie exactly on the curve and whose chords stay
// within 0.05 of it (in the units of the outline), with a grid that finds the chords near a point.
class Polylines {
  public:
    void start() { starts_.push_back(static_cast<int32_t>(points_.size())); }
    void add(Point2 p) { points_.push_back(p); }
    // A quadratic piece from the last point, split so that each chord lies within 0.05 of the curve.
    void quadratic(Point2 control, Point2 to) {
        const Point2 from = points_.back();
        // A chord of parameter length h strays at most |from - 2 control + to| h^2 / 4 from the curve.
        const double bend = distance({from.x + to.x, from.y + to.y}, {2 * control.x, 2 * control.y});
        const int32_t steps = std::clamp(static_cast<int32_t>(std::ceil(std::sqrt(bend / 0.2))), 1, 4096);
        for (int32_t i = 1; i <= steps; ++i) {
            const double t = double(i) / steps, s = 1 - t;
            add({s * s * from.x + 2 * s * t * control.x + t * t * to.x,
                 s * s * from.y + 2 * s * t * control.y + t * t * to.y});
        }
    }
    const std::vector<Point2>& points() const { return points_; }
    int32_t contourCount() const { return static_cast<int32_t>(starts_.size()); }
    // The points of contour c, as [begin, end) indices.
    std::pair<int32_t, int32_t> contour(int32_t c) const {
        return {starts_[c], c + 1 < contourCount() ? starts_[c + 1] : static_cast<int32_t>(points_.size())};
    }

    // Distance from p to the nearest chord, or a value above `reach` when no chord comes within it.
    double distanceTo(Point2 p) const {
        double best = 2 * reach_ + 1;
        const int64_t cx = cellOf(p.x, minX_), cy = cellOf(p.y, minY_);
        if (cx < 0 || cy < 0 || cx >= columns_ || cy >= rows_) return best;
        const int64_t cell = cy * columns_ + cx;
        for (int32_t k = first_[cell]; k < first_[cell + 1]; ++k) {
            const int32_t i = chords_[k];
            best = std::min(best, segmentDistance(p, points_[i], points_[i + 1]));
        }
        return best;
    }
    // Files every chord in the cells of a grid that it passes within `reach` of.
    void index(double reach) {
        reach_ = reach;
        minX_ = minY_ = 1e300;
        double maxX = -1e300, maxY = -1e300;
        for (const Point2& p : points_) {
            minX_ = std::min(minX_, p.x - reach), minY_ = std::min(minY_, p.y - reach);
            maxX = std::max(maxX, p.x + reach), maxY = std::max(maxY, p.y + reach);
        }
        cell_ = std::max({4 * reach, (maxX - minX_) / 64, (maxY - minY_) / 64});
        columns_ = points_.empty() ? 0 : cellOf(maxX, minX_) + 1;
        rows_ = points_.empty() ? 0 : cellOf(maxY, minY_) + 1;
        first_.assign(static_cast<size_t>(columns_ * rows_ + 1), 0);
        // Two passes: the count of chords per cell, then the chords.
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                for (size_t k = 1; k < first_.size(); ++k) first_[k] += first_[k - 1];
                chords_.resize(static_cast<size_t>(first_.back()));
                fill_.assign(first_.begin(), first_.end() - 1);
            }
            for (int32_t c = 0; c < contourCount(); ++c) {
                const auto [begin, end] = contour(c);
                for (int32_t i = begin; i + 1 < end; ++i) {
                    const Point2 a = points_[i], b = points_[i + 1];
                    const int64_t x0 = cellOf(std::min(a.x, b.x) - reach, minX_);
                    const int64_t x1 = cellOf(std::max(a.x, b.x) + reach, minX_);
                    const int64_t y0 = cellOf(std::min(a.y, b.y) - reach, minY_);
                    const int64_t y1 = cellOf(std::max(a.y, b.y) + reach, minY_);
                    for (int64_t y = std::max<int64_t>(y0, 0); y <= std::min(y1, rows_ - 1); ++y) {
                        for (int64_t x = std::max<int64_t>(x0, 0); x <= std::min(x1, columns_ - 1); ++x) {
                            if (pass == 0) {
                                ++first_[y * columns_ + x + 1];
                            } else {
                                chords_[fill_[y * columns_ + x]++] = i;
                            }
                        }
                    }
                }
            }
        }
    }

  private:
    int64_t cellOf(double v, double low) const { return static_cast<int64_t>(std::floor((v - low) / cell_)); }
    std::vector<Point2> points_;
    std::vector<int32_t> starts_;
    double reach_ = 1, cell_ = 4, minX_ = 0, minY_ = 0;
    int64_t columns_ = 0, rows_ = 0;
    std::vector<int32_t> first_, fill_, chords_;
};

// FreeType's outline of the glyph last loaded, in font units (as FreeType places it).
struct Decomposer {
    Polylines lines;
    static Point2 at(const FT_Vector* v) { return {double(v->x), double(v->y)}; }
    static int moveTo(const FT_Vector* to, void* user) {
        auto* d = static_cast<Decomposer*>(user);
        d->lines.start();
        d->lines.add(at(to));
        return 0;
    }
    static int lineTo(const FT_Vector* to, void* user) {
        static_cast<Decomposer*>(user)->lines.add(at(to));
        return 0;
    }
    static int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
        static_cast<Decomposer*>(user)->lines.quadratic(at(control), at(to));
        return 0;
    }
    static int cubicTo(const FT_Vector*, const FT_Vector*, const FT_Vector*, void*) { return 1; }
};

Polylines freeTypeOutline(FT_Face face) {
    Decomposer d;
    const FT_Outline_Funcs funcs = {
        Decomposer::moveTo, Decomposer::lineTo, Decomposer::conicTo, Decomposer::cubicTo, 0, 0};
    EXPECT_EQ(FT_Outline_Decompose(&face->glyph->outline, &funcs, &d), 0);
    return std::move(d.lines);
}

// The point at u of a NURBS curve, u in the knot span [knots[span], knots[span + 1]], by de Boor's algorithm,
// written here from the textbook, in homogeneous coordinates.
Point2 deBoor(const NURBS& c, int32_t span, double u) {
    const int32_t p = c.degree;
    double x[10], y[10], w[10];
    for (int32_t j = 0; j <= p; ++j) {
        const int32_t i = span - p + j;
        w[j] = c.weights[i], x[j] = c.controls[i].x * w[j], y[j] = c.controls[i].y * w[j];
    }
    for (int32_t r = 1; r <= p; ++r) {
        for (int32_t j = p; j >= r; --j) {
            const int32_t i = span - p + j;
            const double left = c.knots[i], right = c.knots[i + p - r + 1];
            const double a = right > left ? (u - left) / (right - left) : 0;
            x[j] = (1 - a) * x[j - 1] + a * x[j], y[j] = (1 - a) * y[j - 1] + a * y[j];
            w[j] = (1 - a) * w[j - 1] + a * w[j];
        }
    }
    return {x[p] / w[p], y[p] / w[p]};
}

// Our curve (of degree 2, unit weights) as a fine polyline in font units, coordinates divided by `perUnit`. Each
// knot span is a quadratic piece: from its ends and middle, |P0 - 2C + P1| = 2 |P0 + P1 - 2 Pmid| bounds how far a
// chord strays, and the span is cut so that every chord stays within 0.05 of the curve.
void addCurve(Polylines& lines, const NURBS& curve, double perUnit) {
    int32_t k = curve.degree;
    auto point = [&](double u) {
        const Point2 q = deBoor(curve, k, u);
        return Point2{q.x / perUnit, q.y / perUnit};
    };
    lines.start();
    lines.add(point(curve.knots[curve.degree]));
    for (; k < curve.controlCount; ++k) {
        const double u0 = curve.knots[k], u1 = curve.knots[k + 1];
        if (u1 <= u0) continue;
        const Point2 a = point(u0), m = point((u0 + u1) / 2), b = point(u1);
        const double bend = 2 * distance({a.x + b.x, a.y + b.y}, {2 * m.x, 2 * m.y});
        const int32_t steps = std::clamp(static_cast<int32_t>(std::ceil(std::sqrt(bend / 0.2))), 1, 4096);
        for (int32_t i = 1; i <= steps; ++i) lines.add(point(u0 + (u1 - u0) * i / steps));
    }
}

// The farthest any point of `from` lies from `to` (above the reach `to` was indexed with: reach or more).
double farthest(const Polylines& from, const Polylines& to) {
    double worst = 0;
    for (const Point2& p : from.points()) worst = std::max(worst, to.distanceTo(p));
    return worst;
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

constexpr int32_t kWindows = 3, kUnicode = 1, kUsEnglish = 0x409;
// Sizes of the em in model units.
constexpr double kEms[] = {1, 0.001};

class TextOutlines : public MediaTest {
  protected:
    void SetUp() override {
        MediaTest::SetUp();
        ASSERT_EQ(FT_Init_FreeType(&library_), 0);
    }
    void TearDown() override {
        Free_TTFONT(font_);
        if (face_ != nullptr) FT_Done_Face(face_);
        FT_Done_FreeType(library_);
        MediaTest::TearDown();
    }
    // Opens the font in both readers, FreeType's with the Windows Unicode map.
    void open(const std::string& file) {
        Free_TTFONT(font_);
        if (face_ != nullptr) FT_Done_Face(face_);
        face_ = nullptr;
        ASSERT_EQ(FT_New_Face(library_, file.c_str(), 0, &face_), 0);
        for (int i = 0; i < face_->num_charmaps; ++i) {
            if (face_->charmaps[i]->platform_id == kWindows && face_->charmaps[i]->encoding_id == kUnicode) {
                FT_Set_Charmap(face_, face_->charmaps[i]);
            }
        }
        font_ = Read_TTFONT(file.c_str(), kWindows, kUnicode, kUsEnglish);
        ASSERT_EQ(font_->error, TTFONT_OK);
    }
    // FreeType's outline of a glyph, moved back to the file's coordinates.
    Polylines freeTypeGlyph(int32_t g) {
        const double shift = freeTypeShift(face_, font_, g);
        EXPECT_EQ(FT_Load_Glyph(face_, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
        Polylines lines = freeTypeOutline(face_);
        Polylines moved;
        for (int32_t c = 0; c < lines.contourCount(); ++c) {
            moved.start();
            const auto [begin, end] = lines.contour(c);
            for (int32_t i = begin; i < end; ++i) moved.add({lines.points()[i].x - shift, lines.points()[i].y});
        }
        return moved;
    }

    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    TTFONT* font_ = nullptr;
};

TEST_F(TextOutlines, EveryGlyphOfEveryFaceLiesOnFreeTypesOutlineBothWays) {
    for (const std::string& file : dejaVuAndLiberationFonts()) {
        SCOPED_TRACE(file);
        open(file);
        int32_t glyphs = 0, wrong = 0;
        for (int32_t g = 0; g < font_->numGlyphs; ++g) {
            const TTGLYPH& glyph = font_->glyphs[g];
            Polylines theirs = freeTypeGlyph(g);
            theirs.index(1);
            EXPECT_EQ(glyph.contourCount, face_->glyph->outline.n_contours) << "glyph " << g;
            glyphs += glyph.contourCount > 0;
            for (const double em : kEms) {
                const POINT3D scale = {static_cast<float>(em), static_cast<float>(em), 1};
                const double perUnit = double(scale.x) / font_->unitsPerEm;
                Polylines ours;
                for (int32_t c = 0; c < glyph.contourCount; ++c) {
                    NURBS* curve = TTContourToNURBS(&glyph, c, font_->unitsPerEm, &scale);
                    ASSERT_NE(curve, nullptr) << "glyph " << g << " contour " << c;
                    EXPECT_EQ(curve->degree, 2);
                    addCurve(ours, *curve, perUnit);
                    Free_NURBS(curve);
                }
                ours.index(1);
                const double ourFarthest = farthest(ours, theirs), theirFarthest = farthest(theirs, ours);
                if (ourFarthest > 1 || theirFarthest > 1) {
                    ++wrong;
                    ADD_FAILURE() << "glyph " << g << " at an em of " << em << ": ours " << ourFarthest
                                  << " font units from FreeType's outline, FreeType's " << theirFarthest
                                  << " from ours";
                }
            }
            if (wrong > 10) FAIL() << "and more";
        }
        EXPECT_GT(glyphs, font_->numGlyphs / 2);
    }
}

TEST_F(TextOutlines, EveryLatin1CharacterIsSetWholeAtEverySize) {
    // The characters a host sets from byte strings: each gives one curve per contour of FreeType's outline, and
    // each sample of those curves lies on it, at an em of 1 and of 0.001 model units.
    for (const std::string& file : dejaVuAndLiberationFonts()) {
        SCOPED_TRACE(file);
        open(file);
        for (int32_t code = 0x20; code <= 0xFF; ++code) {
            const int32_t g = TTGlyphIndex(font_, code);
            Polylines theirs = freeTypeGlyph(g);
            theirs.index(1);
            const int32_t contours = face_->glyph->outline.n_contours;
            for (const double em : kEms) {
                SCOPED_TRACE("character " + std::to_string(code) + ", em " + std::to_string(em));
                // Char_2_REP3D scales twice: an em becomes scale^2 model units.
                const float side = static_cast<float>(std::sqrt(em));
                const POINT3D scale = {side, side, side}, position = {0, 0, 0};
                GEN3D* object = Char_2_REP3D(font_, code, &scale, &position);
                if (contours == 0) {
                    EXPECT_EQ(object, nullptr);
                    continue;
                }
                ASSERT_NE(object, nullptr);
                const std::vector<const GEN3D*> curves = curvesOf(object);
                EXPECT_EQ(static_cast<int32_t>(curves.size()), contours);
                const double perUnit = double(side) * side / font_->unitsPerEm;
                double worst = 0;
                for (const GEN3D* curve : curves) {
                    ASSERT_TRUE(curve->flags & GEN3D_CURVE);
                    for (int32_t i = 0; i < curve->mesh.pointCount; ++i) {
                        const POINT3D& p = curve->mesh.points[i];
                        worst = std::max(worst, theirs.distanceTo({p.x / perUnit, p.y / perUnit}));
                    }
                }
                EXPECT_LE(worst, 1) << "font units from FreeType's outline";
                Free_GEN3D(object);
            }
        }
    }
}

TEST_F(TextOutlines, TheGlyphsThatWentWrongFollowTheOutline) {
    // Contours that start off the curve, contours that pass through their first point, small text and accented
    // letters: each named glyph, set as a character, has FreeType's contours and lies on its outline.
    const struct {
        const char* file;
        int32_t code;
        double em;
        const char* why;
    } cases[] = {
        {"dejavu/DejaVuSerif-Italic.ttf", '0', 1, "starts off the curve"},
        {"dejavu/DejaVuSerif-Italic.ttf", '6', 1, "starts off the curve"},
        {"dejavu/DejaVuSerif-Italic.ttf", '?', 1, "starts off the curve"},
        {"dejavu/DejaVuSerif-BoldItalic.ttf", 'o', 1, "starts off the curve"},
        {"dejavu/DejaVuSans-Bold.ttf", 0x3EE, 1, "passes through its first point"},
        {"dejavu/DejaVuSans-Bold.ttf", 0x3EF, 1, "passes through its first point"},
        {"dejavu/DejaVuSans.ttf", 0x27AE, 1, "passes through its first point"},
        {"liberation/LiberationSans-Regular.ttf", 'h', 0.001, "small"},
        {"liberation/LiberationSans-Regular.ttf", '(', 0.001, "small"},
        {"liberation/LiberationSans-Regular.ttf", 'd', 0.001, "small"},
        {"liberation/LiberationSansNarrow-Italic.ttf", 'h', 0.01, "small"},
        {"dejavu/DejaVuSans.ttf", 0xE9, 1, "composite"},
        {"liberation/LiberationSerif-Regular.ttf", 0xC6, 0.001, "composite, small"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.code) + ": " + c.why);
        open(std::string("/usr/share/fonts/truetype/") + c.file);
        const int32_t g = TTGlyphIndex(font_, c.code);
        Polylines theirs = freeTypeGlyph(g);
        theirs.index(1);
        const float side = static_cast<float>(std::sqrt(c.em));
        const POINT3D scale = {side, side, side}, position = {0, 0, 0};
        GEN3D* object = Char_2_REP3D(font_, c.code, &scale, &position);
        ASSERT_NE(object, nullptr);
        const std::vector<const GEN3D*> curves = curvesOf(object);
        EXPECT_EQ(static_cast<int32_t>(curves.size()), face_->glyph->outline.n_contours);
        // The object's curves (scaled with it) on both sides, and its samples on FreeType's outline.
        const double perUnit = double(side) * side / font_->unitsPerEm;
        Polylines ours, samples;
        for (const GEN3D* curve : curves) {
            addCurve(ours, *curve->mesh.nurbs, perUnit);
            samples.start();
            for (int32_t i = 0; i < curve->mesh.pointCount; ++i) {
                samples.add({curve->mesh.points[i].x / perUnit, curve->mesh.points[i].y / perUnit});
            }
        }
        ours.index(1);
        EXPECT_LE(farthest(samples, theirs), 1);
        EXPECT_LE(farthest(ours, theirs), 1);
        EXPECT_LE(farthest(theirs, ours), 1);
        Free_GEN3D(object);
    }
}

TEST_F(TextOutlines, EverySampleLiesOnTheGlyphsOutline) {
    open(kDejaVu);
    const POINT3D scale = {2, 3, 1}, position = {10, -4, 7};
    for (const char code : std::string("loOAg8&%@B")) {
        SCOPED_TRACE(std::string(1, code));
        GEN3D* object = Char_2_REP3D(font_, code, &scale, &position);
        ASSERT_NE(object, nullptr);
        const int32_t g = TTGlyphIndex(font_, code);
        Polylines theirs = freeTypeGlyph(g);
        // Our units: font units x scale^2 / unitsPerEm, moved by position x scale.
        const double fx = scale.x * scale.x / face_->units_per_EM, fy = scale.y * scale.y / face_->units_per_EM;
        const double ox = position.x * scale.x, oy = position.y * scale.y;
        theirs.index(1);
        const std::vector<const GEN3D*> curves = curvesOf(object);
        EXPECT_EQ(static_cast<int>(curves.size()), face_->glyph->outline.n_contours);
        double worst = 0, minX = 1e30, maxX = -1e30, minY = 1e30, maxY = -1e30;
        for (const GEN3D* curve : curves) {
            ASSERT_TRUE(curve->flags & GEN3D_CURVE);
            ASSERT_NE(curve->mesh.nurbs, nullptr);
            EXPECT_EQ(curve->mesh.nurbs->degree, 2);
            for (int32_t i = 0; i < curve->mesh.pointCount; ++i) {
                const POINT3D& p = curve->mesh.points[i];
                worst = std::max(worst, theirs.distanceTo({(p.x - ox) / fx, (p.y - oy) / fy}));
                EXPECT_FLOAT_EQ(p.z, position.z * scale.z);
                minX = std::min<double>(minX, p.x), maxX = std::max<double>(maxX, p.x);
                minY = std::min<double>(minY, p.y), maxY = std::max<double>(maxY, p.y);
            }
        }
        // FreeType places the on-curve point between two off-curve ones at their midpoint rounded down to whole
        // font units: its outline strays up to 0.71 font units from the exact one there.
        EXPECT_LT(worst, 1);
        // The samples reach the extremes of the outline (which lie on its on-curve points in these glyphs).
        FT_BBox box;
        FT_Outline_Get_BBox(&face_->glyph->outline, &box);
        const double shift = freeTypeShift(face_, font_, g);
        EXPECT_NEAR(minX, (box.xMin - shift) * fx + ox, 1e-4);
        EXPECT_NEAR(maxX, (box.xMax - shift) * fx + ox, 1e-4);
        EXPECT_NEAR(minY, box.yMin * fy + oy, 1e-4);
        EXPECT_NEAR(maxY, box.yMax * fy + oy, 1e-4);
        Free_GEN3D(object);
    }
}

TEST_F(TextOutlines, OneContourIsACurveAndSeveralAGroup) {
    open(kDejaVu);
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

TEST_F(TextOutlines, AccentedWordsAreSetWhole) {
    // Latin-1 bytes: every letter, accented ones included (composite glyphs in these faces), is one character of
    // the string, with FreeType's contours.
    const POINT3D scale = {1, 1, 1}, origin = {0, 0, 0};
    for (const char* file : {kDejaVu, "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"}) {
        open(file);
        // In octal: "café", "ñandú", "Ærø".
        for (const char* word : {"caf\351", "\361and\372", "\306r\370"}) {
            SCOPED_TRACE(std::string(file) + ": " + word);
            GEN3D* text = String_2_REP3D(font_, word, &origin, &scale);
            ASSERT_NE(text, nullptr);
            const std::vector<const GEN3D*> letters = curvesOf(text);
            ASSERT_EQ(letters.size(), std::strlen(word));
            for (size_t i = 0; i < letters.size(); ++i) {
                const int32_t code = static_cast<uint8_t>(word[i]);
                ASSERT_EQ(FT_Load_Char(face_, code, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
                const size_t contours = static_cast<size_t>(face_->glyph->outline.n_contours);
                EXPECT_EQ(curvesOf(letters[i]).size(), contours) << i;
            }
            Free_GEN3D(text);
        }
    }
}

TEST_F(TextOutlines, AStringAdvancesByTheWidthsAndTheKerning) {
    open(kDejaVu);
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
