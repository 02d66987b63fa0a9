// Characters and strings of a TrueType font as curve objects: each contour becomes one quadratic NURBS curve
// whose control points are the contour's points. A piece runs from an on-curve point to the next one; the
// off-curve points between them are the control points of a quadratic B-spline, which passes through the
// midpoint of two consecutive off-curve points exactly as TrueType means.
#include "dalvex/containers.h"
#include "dalvex/font.h"
#include "dalvex/memory.h"
#include "dalvex/moves.h"
#include "dalvex/nurbs.h"
#include "dalvex/nurbs_shapes.h"
#include "dalvex/scaling.h"
#include "dalvex/scene.h"
#include "media/truetype_lookup.h"

namespace dalvex {
namespace {

// Samples per span of the curve objects.
constexpr int32_t kSamplesPerSpan = 2;

NURBS* pieceCurve(const POINT3D* points, int32_t count) {
    return count == 2 ? Droite_NURBS(&points[0], &points[1], 2, 1) : Creer_NURBS(2, points, count);
}

// One contour as one curve: its pieces joined end to end, the last one closing back on the first point.
NURBS* TTContourToNURBS(const TTCONTOUR& contour, int32_t unitsPerEm, const POINT3D& scale) {
    const int32_t n = contour.pointCount;
    if (n == 0) return nullptr;
    auto* points = static_cast<POINT3D*>(Alloc(n + 1, sizeof(POINT3D)));
    for (int32_t i = 0; i <= n; ++i) {
        const TTPOINT& p = contour.points[i % n];
        points[i] = {static_cast<float>(double(p.x) * scale.x / unitsPerEm),
                     static_cast<float>(double(p.y) * scale.y / unitsPerEm), 0.0f};
    }
    NURBS* curve = nullptr;
    for (int32_t start = 0; start < n;) {
        int32_t end = start + 1;
        while (end < n && contour.points[end].kind != TTPOINT_ON_CURVE) ++end;
        NURBS* piece = pieceCurve(points + start, end - start + 1);
        NURBS* joined = curve == nullptr ? piece : Concat_NURBS(curve, piece);
        if (joined != piece) Free_NURBS(piece);
        if (joined != curve) Free_NURBS(curve);
        curve = joined;
        start = end;
    }
    Free(points);
    return curve;
}

// The objects of the array as one: a group of copies, or the copy of a single object; the originals and the
// array are freed.
GEN3D* groupAndFree(GEN3D** objects) {
    if (objects == nullptr) return nullptr;
    GEN3D* group = Group_GEN3D(objects);
    for (GEN3D** o = objects; *o != nullptr; ++o) Free_GEN3D(*o);
    Free(objects);
    return group;
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

GEN3D* Char_2_REP3D(TTFONT* font, int32_t character, const POINT3D* scale, const POINT3D* position) {
    if (font == nullptr || font->glyphs == nullptr || scale == nullptr || position == nullptr) return nullptr;
    const TTGLYPH& glyph = font->glyphs[TTGlyphIndex(font, character)];
    if (glyph.contourCount <= 0) return nullptr;
    const POINT3D origin = {0, 0, 0};
    const POINT3D move = {position->x * scale->x, position->y * scale->y, position->z * scale->z};
    GEN3D** objects = nullptr;
    for (int32_t c = 0; c < glyph.contourCount; ++c) {
        NURBS* curve = TTContourToNURBS(glyph.contours[c], font->unitsPerEm, *scale);
        GEN3D* object = curve == nullptr ? nullptr : NURBS_to_REP3D_2(curve, kSamplesPerSpan);
        if (object == nullptr) continue;
        Expand_GEN3D(object, &origin, scale);
        Move_GEN3D(object, &move);
        objects = reinterpret_cast<GEN3D**>(arrayAddEntry(reinterpret_cast<void**>(objects), object));
    }
    return groupAndFree(objects);
}

GEN3D* String_2_REP3D(TTFONT* font, const char* text, const POINT3D* origin, const POINT3D* scale) {
    if (font == nullptr || font->glyphs == nullptr || text == nullptr || origin == nullptr || scale == nullptr) {
        return nullptr;
    }
    POINT3D pen = {origin->x, origin->y, 0};
    GEN3D** objects = nullptr;
    for (const char* c = text; *c != '\0'; ++c) {
        const int32_t code = static_cast<uint8_t>(*c);
        if (GEN3D* character = Char_2_REP3D(font, code, scale, &pen)) {
            objects = reinterpret_cast<GEN3D**>(arrayAddEntry(reinterpret_cast<void**>(objects), character));
        }
        const int32_t glyph = TTGlyphIndex(font, code);
        double advance = font->glyphs[glyph].advanceWidth;
        if (c[1] != '\0') advance += TTKernValue(font, glyph, TTGlyphIndex(font, static_cast<uint8_t>(c[1])));
        pen.x = static_cast<float>(pen.x + advance / font->unitsPerEm * scale->x);
    }
    return groupAndFree(objects);
}
