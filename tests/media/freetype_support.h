// Where FreeType puts a glyph's outline, for the tests that hold our fonts against it.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include "dalvex/font.h"

namespace media_test {

/// How far FreeType moves a glyph's outline along x from the file's coordinates (which are ours), in font units:
/// it starts the outline at the left side bearing of the glyph whose metrics it takes, the glyph's own or, for a
/// composite, those of a component marked to lend its metrics (whatever that component's offset). Leaves another
/// glyph loaded.
inline int32_t freeTypeShift(FT_Face face, const TTFONT* font, int32_t g, int32_t depth = 0) {
    int32_t shift = font->glyphs[g].leftSideBearing - font->glyphs[g].xMin;
    if (depth > 8 || FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_RECURSE) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_COMPOSITE) {
        return shift;
    }
    FT_Int lender = -1;
    for (FT_UInt i = 0; i < face->glyph->num_subglyphs; ++i) {
        FT_Int index, arg1, arg2;
        FT_UInt flags;
        FT_Matrix matrix;
        FT_Get_SubGlyph_Info(face->glyph, i, &index, &flags, &arg1, &arg2, &matrix);
        if (flags & FT_SUBGLYPH_FLAG_USE_MY_METRICS) lender = index;
    }
    if (lender >= 0) shift = freeTypeShift(face, font, lender, depth + 1);
    return shift;
}

}  // namespace media_test
