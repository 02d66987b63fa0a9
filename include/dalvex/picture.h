/* Pictures: a plain picture record that BMP files are read into, and a row spooler that writes an image top row
 * first as a 24-bit BMP, a 32-bit PICT 2 or a run-length TGA file without holding the image whole. */
#ifndef DALVEX_PICTURE_H
#define DALVEX_PICTURE_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/** File formats of the spooler and the reader. */
#define PICINFO_BMP 0
#define PICINFO_PICT 1
#define PICINFO_TGA 2

/** A picture in memory (one tracked block). Pixels run top row first, `width` per row, without padding: three
 *  bytes R, G, B each when `trueColor` is 1, else one palette index, palette entry i being (red[i], green[i],
 *  blue[i]). */
typedef struct PICINFO {
    uint8_t* pixels; /**< tracked block, freed by FreePICINFO */
    int32_t width;
    int32_t height;
    int32_t trueColor; /**< 1: R, G, B pixels; 0: palette indexes */
    uint8_t red[256];
    uint8_t green[256];
    uint8_t blue[256];
    int32_t widthAgain;
    int32_t heightAgain;
    int32_t zero[2];
} PICINFO;

/** A picture file being written row by row (opaque). */
typedef struct PicSpool PicSpool;

/** New zero-filled picture record (tracked; free with FreePICINFO). Raises when memory runs out. */
DALVEX_API PICINFO* NewPICINFO(void);
/** Reads a BMP file (1, 4, 8 or 24 bits; uncompressed, RLE8 or RLE4) into a new picture; `format` must be
 *  PICINFO_BMP. NULL, without a message, when the file cannot be opened, is not a BMP of those kinds, is corrupt,
 *  or describes a picture out of all proportion to its length; a pixel area cut short is accepted (missing pixels
 *  stay 0). Free the result with FreePICINFO. */
DALVEX_API PICINFO* OpenPICINFO(const char* path, int32_t format);
/** Frees the pixel block and the record. NULL does nothing. */
DALVEX_API void FreePICINFO(PICINFO* pic);
/** Writes the R, G, B bytes of the pixel in column x of row y (row 0 at the top) into rgb; 0, 0, 0 for a position
 *  outside the picture. */
DALVEX_API void GetPICINFO(const PICINFO* pic, int32_t x, int32_t y, uint8_t rgb[3]);
/** Writes the picture's width and height. */
DALVEX_API void GetPICINFOSize(const PICINFO* pic, int32_t* width, int32_t* height);

/** Creates a picture file and writes its header; a format outside 0..2 counts as PICINFO_BMP. The path is kept
 *  by address until the spool closes. NULL, with nothing allocated and no file made, when a side is 0 or less or
 *  does not fit the format (BMP: the file would pass 4 GB; PICT: width 4096 or more or height above 32767; TGA:
 *  a side above 65535); NULL when the file cannot be created. Raises when memory runs out (before the file is
 *  made). */
DALVEX_API PicSpool* SpoolBeginPICINFO(const char* path, int32_t format, int32_t width, int32_t height);
/** Writes the next row (top row first): `width` pixels of R, G, B bytes. false when the row was not written: a
 *  write failed (now or earlier), or every row was already written. */
DALVEX_API bool SpoolRowPICINFO(PicSpool* spool, const uint8_t* row);
/** Finishes and closes the file and frees the spool. false when any write of the file failed. */
DALVEX_API bool SpoolClosePICINFO(PicSpool* spool);

/** PackBits: packs `count` bytes from *source into *destination (at most count + (count + 126) / 127 bytes) and
 *  advances both pointers past what was read and written. */
DALVEX_API void myPackBits(uint8_t** source, uint8_t** destination, int32_t count);

DALVEX_END_DECLS

#endif
