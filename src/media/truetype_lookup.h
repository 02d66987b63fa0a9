// The font's character and kerning lookups and its contour curves, exported for the tests that compare them with
// another reader.
#pragma once

#include "dalvex/font.h"

extern "C" {
/// The glyph of a character code through the font's cmap copy: 0 (the missing-character glyph) for a code the
/// subtable does not map or maps outside the font. Clears the error code; error 5 without a cmap copy.
DALVEX_API int32_t TTGlyphIndex(TTFONT* font, int32_t code);
/// The kerning value of a glyph pair in font units, 0 for a pair not listed.
DALVEX_API int32_t TTKernValue(const TTFONT* font, int32_t left, int32_t right);
/// One contour of a glyph as one quadratic curve through its on-curve points, the font's point (x, y) placed at
/// (x x scale.x / unitsPerEm, y x scale.y / unitsPerEm, 0). NULL for a contour the glyph does not have. Free with
/// Free_NURBS.
DALVEX_API NURBS* TTContourToNURBS(const TTGLYPH* glyph, int32_t contour, int32_t unitsPerEm, const POINT3D* scale);
}
