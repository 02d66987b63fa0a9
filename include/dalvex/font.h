/* TrueType fonts: a font file read once into glyph outlines, metrics and kerning pairs, and the outline of a
 * character or a string turned into curve objects. Every record is tracked memory, freed with Free_TTFONT. A call
 * that allocates raises when memory runs out (see dalvex/memory.h); every other failure is answered as its
 * declaration says. */
#ifndef DALVEX_FONT_H
#define DALVEX_FONT_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/** Error codes of a font record. */
#define TTFONT_OK 0
#define TTFONT_MISSING_TABLE 2 /**< a required table is missing or unusable */
#define TTFONT_NO_SUBTABLE 3   /**< no cmap subtable for the platform and encoding */
#define TTFONT_BAD_FORMAT 4    /**< the cmap subtable is neither format 0 nor 4 */
#define TTFONT_NO_CMAP 5       /**< a character was looked up in a font without cmap subtable */
#define TTFONT_CANNOT_OPEN 6   /**< the file cannot be read */

/** Kinds of outline points. */
#define TTPOINT_OFF_CURVE 1
#define TTPOINT_ON_CURVE 2

/** An outline point in font units. */
typedef struct TTPOINT {
    int16_t x, y;
    uint8_t kind; /**< TTPOINT_ON_CURVE or TTPOINT_OFF_CURVE */
} TTPOINT;

/** A closed contour of a glyph. */
typedef struct TTCONTOUR {
    uint16_t pointCount;
    TTPOINT* points;
} TTCONTOUR;

/** A glyph: its contours, box and horizontal metrics. A composite glyph holds the contours of its components,
 *  placed as its records say (components of components included); an empty glyph, or one that cannot be read,
 *  holds none. The points of all the contours of a glyph are one block, in contour order. */
typedef struct TTGLYPH {
    int16_t contourCount;
    int16_t xMin, yMin, xMax, yMax;
    TTCONTOUR* contours;
    uint16_t advanceWidth;
    int16_t leftSideBearing;
    int16_t rightSideBearing; /**< xMin + advanceWidth - leftSideBearing - xMax */
} TTGLYPH;

/** A kerning pair of glyphs and its value in font units. */
typedef struct TTKERN {
    uint16_t left, right;
    int16_t value;
} TTKERN;

/** A font read from a TrueType file. */
typedef struct TTFONT {
    int32_t imageLength; /**< the file's length while it is read */
    uint8_t* image;      /**< NULL once read */
    TTGLYPH* glyphs;     /**< numGlyphs glyphs, or NULL when reading stopped earlier */
    uint8_t* cmap;       /**< copy of the chosen cmap subtable, or NULL */
    int32_t* loca;       /**< numGlyphs + 1 offsets within the glyf table, or NULL */
    TTKERN* kerning;     /**< kerningCount pairs sorted by (left, right), or NULL */
    uint16_t numberOfHMetrics;
    uint16_t kerningCount;
    uint16_t numTables;
    int16_t cmapFormat;
    int16_t error; /**< TTFONT_OK or an error code */
    int16_t indexToLocFormat;
    uint16_t numGlyphs;
    char* names[6]; /**< name ids 0, 1, 4, 2, 3 and 5 for the platform, encoding and language, or NULL */
    int16_t xMax, xMin, yMax, yMin;
    uint16_t unitsPerEm;
    int16_t ascender, descender, lineGap;
    int16_t platform, encoding, language; /**< as requested */
} TTFONT;

/** Reads a TrueType font file: glyphs, metrics, kerning, and the cmap subtable and names of the platform,
 *  encoding and language (language is not used for the cmap). Never NULL: the record's error code tells success
 *  (reading stops at the first error, keeping what was read). A glyph that cannot be read is empty; an unusable
 *  kern table is ignored. Raises when memory runs out. Free the record with Free_TTFONT in every case. */
DALVEX_API TTFONT* Read_TTFONT(const char* path, int32_t platform, int32_t encoding, int32_t language);
/** Frees a font record and everything it holds. NULL does nothing. */
DALVEX_API void Free_TTFONT(TTFONT* font);

/** The outline of a character (mapped through the font's cmap; an unknown one gives glyph 0): one curve object
 *  per contour, driven by a quadratic NURBS curve whose control points are the contour's points, so that the
 *  outline is exact; a contour that starts off the curve starts at its last point, or midway between its last
 *  and first points when both are off the curve. A point (x, y) of the font becomes (x, y) x scale x scale /
 *  unitsPerEm, and the whole moves by position x scale (per axis). Several contours come as a group, one as a
 *  plain curve. NULL for a glyph without contours (a blank) or a font without glyphs. Free with Free_GEN3D. */
DALVEX_API GEN3D* Char_2_REP3D(TTFONT* font, int32_t character, const POINT3D* scale, const POINT3D* position);
/** The outlines of the characters of a NUL-terminated byte string, set from (origin.x, origin.y) along x by the
 *  advance widths and the kerning of each pair, on the scale of Char_2_REP3D: a group of the characters' objects
 *  (one object alone comes as itself). NULL when the font has no glyphs or no character has an outline. Free with
 *  Free_GEN3D. */
DALVEX_API GEN3D* String_2_REP3D(TTFONT* font, const char* text, const POINT3D* origin, const POINT3D* scale);

DALVEX_END_DECLS

#endif
