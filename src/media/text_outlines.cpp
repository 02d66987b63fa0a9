// Characters and strings of a TrueType font as curve objects: each contour becomes one quadratic NURBS curve
// whose control points are the contour's points. A piece runs from an on-curve point to the next one; the
// off-curve points between them are the control points of a quadratic B-spline, which passes through the
// midpoint of two consecutive off-curve points exactly as TrueType means.
#include <algorithm>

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

// Where a contour's outline starts, as TrueType reads it: at its first point when that is on the curve; else at
// its last point when that one is; else at the implied on-curve point midway between the last and the first.
// `first` indexes the contour's points from there on; `start` is that point.
struct ContourStart {
    int32_t first;
    bool implied;
    double x, y;
};

ContourStart contourStart(const TTCONTOUR& contour) {
    const int32_t n = contour.pointCount;
    const TTPOINT &head = contour.points[0], &tail = contour.points[n - 1];
    if (head.kind == TTPOINT_ON_CURVE) return {0, false, double(head.x), double(head.y)};
    if (tail.kind == TTPOINT_ON_CURVE) return {n - 1, false, double(tail.x), double(tail.y)};
    return {0, true, (double(head.x) + tail.x) / 2, (double(head.y) + tail.y) / 2};
}

// One contour as one quadratic curve whose control points are the contour's points. Each piece, from an
// on-curve point to the next, is the quadratic B-spline of the off-curve points between them (a straight piece
// gets its midpoint as control point), with uniform knots inside the piece and a double knot at each on-curve
// point, so the curve passes through those points. The pieces are laid end to end in the contour's order, in
// font units, so that no tolerance decides where they meet: a contour that passes through its own start, or a
// glyph set at any size, keeps every piece.
NURBS* contourCurve(const TTCONTOUR& contour, int32_t unitsPerEm, const POINT3D& scale) {
    const int32_t n = contour.pointCount;
    if (n == 0 || contour.points == nullptr || unitsPerEm <= 0) return nullptr;
    const ContourStart start = contourStart(contour);
    // The points in drawing order after the start, the start again closing the contour.
    const int32_t walked = start.implied ? n : n - 1;
    auto pointAt = [&](int32_t k) -> const TTPOINT& {
        return contour.points[start.implied ? k : (start.first + 1 + k) % n];
    };
    int32_t controls = 1;
    for (int32_t k = 0, offCurve = 0; k <= walked; ++k) {
        const bool on = k == walked || pointAt(k).kind == TTPOINT_ON_CURVE;
        if (!on) {
            ++offCurve;
            continue;
        }
        controls += std::max(offCurve, 1) + 1;
        offCurve = 0;
    }
    NURBS* curve = Allouer_NURBS(controls, 2);
    const double fx = double(scale.x) / unitsPerEm, fy = double(scale.y) / unitsPerEm;
    auto put = [&](int32_t at, double x, double y) {
        curve->controls[at] = {static_cast<float>(x * fx), static_cast<float>(y * fy), 0.0f};
        curve->weights[at] = 1;
    };
    double* knot = curve->knots;
    *knot++ = 0, *knot++ = 0, *knot++ = 0;
    put(0, start.x, start.y);
    double lastX = start.x, lastY = start.y, span = 0;
    int32_t at = 1;
    for (int32_t k = 0, offCurve = 0; k <= walked; ++k) {
        const bool closing = k == walked;
        const bool onCurve = closing || pointAt(k).kind == TTPOINT_ON_CURVE;
        const double x = closing ? start.x : pointAt(k).x, y = closing ? start.y : pointAt(k).y;
        if (!onCurve) {
            put(at++, x, y);
            if (++offCurve > 1) *knot++ = ++span;
            continue;
        }
        if (offCurve == 0) put(at++, (lastX + x) / 2, (lastY + y) / 2);
        put(at++, x, y);
        ++span;
        *knot++ = span, *knot++ = span;
        lastX = x, lastY = y;
        offCurve = 0;
    }
    *knot++ = span;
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

NURBS* TTContourToNURBS(const TTGLYPH* glyph, int32_t contour, int32_t unitsPerEm, const POINT3D* scale) {
    if (glyph == nullptr || scale == nullptr || contour < 0 || contour >= glyph->contourCount) return nullptr;
    return contourCurve(glyph->contours[contour], unitsPerEm, *scale);
}

GEN3D* Char_2_REP3D(TTFONT* font, int32_t character, const POINT3D* scale, const POINT3D* position) {
    if (font == nullptr || font->glyphs == nullptr || scale == nullptr || position == nullptr) return nullptr;
    const TTGLYPH& glyph = font->glyphs[TTGlyphIndex(font, character)];
    if (glyph.contourCount <= 0) return nullptr;
    const POINT3D origin = {0, 0, 0};
    const POINT3D move = {position->x * scale->x, position->y * scale->y, position->z * scale->z};
    GEN3D** objects = nullptr;
    for (int32_t c = 0; c < glyph.contourCount; ++c) {
        NURBS* curve = TTContourToNURBS(&glyph, c, font->unitsPerEm, scale);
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
