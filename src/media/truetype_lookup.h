// The font's character and kerning lookups, exported for the tests that compare them with another reader.
#pragma once

#include "dalvex/font.h"

extern "C" {
/// The glyph of a character code through the font's cmap copy: 0 (the missing-character glyph) for a code the
/// subtable does not map or maps outside the font. Clears the error code; error 5 without a cmap copy.
DALVEX_API int32_t TTGlyphIndex(TTFONT* font, int32_t code);
/// The kerning value of a glyph pair in font units, 0 for a pair not listed.
DALVEX_API int32_t TTKernValue(const TTFONT* font, int32_t left, int32_t right);
}
