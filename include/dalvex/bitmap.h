/* Device-independent bitmaps (DIBs): a movable memory block (`DVX_MEMORY`, see dalvex/platform.h) holding a
 * 40-byte info header, the palette and the pixel rows, bottom row first, each padded to a multiple of 4 bytes.
 * Helpers for their palettes, BMP files and resources, and conversions to and from device bitmaps and the screen.
 * Every function answers NULL or false without a message when memory, a read or a format test fails. */
#ifndef DALVEX_BITMAP_H
#define DALVEX_BITMAP_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/** The 40-byte info header at the start of a DIB (little-endian, as in BMP files). */
typedef struct DIBHEADER {
    uint32_t size; /**< 40 */
    int32_t width;
    int32_t height;
    uint16_t planes; /**< 1 */
    uint16_t bitCount;
    uint32_t compression; /**< DIB_RGB, DIB_RLE8 or DIB_RLE4 */
    uint32_t imageSize;   /**< bytes of pixel data; may be 0 when uncompressed */
    int32_t xPixelsPerMetre;
    int32_t yPixelsPerMetre;
    uint32_t colorsUsed; /**< 0: as many as the bit count allows */
    uint32_t colorsImportant;
} DIBHEADER;

/** The 12-byte core header of old BMP files, recognised by its size field 12. Its palette entries are 3 bytes. */
typedef struct DIBCOREHEADER {
    uint32_t size; /**< 12 */
    uint16_t width;
    uint16_t height;
    uint16_t planes;
    uint16_t bitCount;
} DIBCOREHEADER;

/** Compression codes of a DIB. */
#define DIB_RGB 0
#define DIB_RLE8 1
#define DIB_RLE4 2

/** Colour count of a header (info or core): for an info header its colorsUsed when non-zero; otherwise by bit
 *  count: 1 gives 2, 4 gives 16, 8 gives 256, any other 0. */
DALVEX_API int32_t DibNumColors(const void* header);
/** The header's bit count (not a size in bytes). */
DALVEX_API int32_t DibGetPaletteSize(const void* header);
/** Palette size in bytes: colour count x 3 for a core header, x 4 otherwise. */
DALVEX_API int32_t PaletteSize(const void* header);
/** Copies the palette of a 4- or 8-bit DIB into another DIB, as many bytes as the smaller of the two palettes
 *  holds; nothing for other bit counts or when a block is too small for its own header and palette. */
DALVEX_API void DibCopyPalette(DVX_MEMORY destination, DVX_MEMORY source);
/** Writes a 14-byte BMP file header from a buffer to an open file: its first 2 bytes, then its next 12. true when
 *  all 14 bytes were written. */
DALVEX_API bool WriteMapFileHeaderandConvertFromDwordAlignToPacked(DVX_FILE file, const uint8_t* buffer);
/** New zero-filled DIB of the size; the bit count is rounded up to 1, 4, 8 or 24 (above 24 gives 4). An 8-bit
 *  DIB takes the 256 entries of the palette (entries past its count, or all for NULL, stay 0). NULL when a side
 *  is 0 or less or memory runs out. Free with dvxFreeMemory. */
DALVEX_API DVX_MEMORY CreateDIB(int32_t width, int32_t height, int32_t bits, const DVX_PALETTE* palette);
/** Reads a BMP file from the file's current position (1, 4, 8, 16, 24 or 32 bits; RLE8 and RLE4; info headers of
 *  40 bytes or more, stored as 40) into a new DIB. NULL when the file is not such a BMP, is cut short, is
 *  inconsistent, or is run-length coded and describes more pixels than 256 per byte of file plus 2^20. Free with
 *  dvxFreeMemory. */
DALVEX_API DVX_MEMORY ReadDIBFile(DVX_FILE file);
/** Opens a BMP file by name and reads it as ReadDIBFile does. */
DALVEX_API DVX_MEMORY LoadDIB(const char* name);
/** Writes a DIB with a 40-byte header as a BMP file; for an uncompressed DIB the image size stride x height is
 *  also stored in its header. Nothing is created when the DIB is NULL or inconsistent. true when every byte was
 *  written. */
DALVEX_API bool SaveDIB(DVX_MEMORY dib, const char* name);
/** Device bitmap of a rectangle of a window's screen area (the window's surface, see dvxSetWindowSurface), the
 *  rectangle clipped to the screen; pixels beyond the surface are black. NULL for an empty rectangle, a window
 *  without surface, or no memory. Free with dvxFreeBitmap. */
DALVEX_API DVX_BITMAP* CopyScreenToBitmap(DVX_WINDOW window, const DVX_RECT* rectangle);
/** Device bitmap holding the pixels of a DIB (any of the kinds ReadDIBFile reads), or NULL. Free with
 *  dvxFreeBitmap. */
DALVEX_API DVX_BITMAP* DIBToBitmap(DVX_MEMORY dib);
/** New uncompressed DIB of a device bitmap with `bits` per pixel (1, 4, 8, 16, 24 or 32; 0 means 32, the
 *  bitmap's own). For 1, 4 and 8 bits the palette's first entries become the colour table (a grey ramp without a
 *  palette) and each pixel takes its nearest colour. NULL for a NULL bitmap, another bit count or no memory. */
DALVEX_API DVX_MEMORY DDBtoDIB(const DVX_BITMAP* bitmap, int32_t bits, const DVX_PALETTE* palette);
/** Reads a module's resource that holds a whole BMP file into a new DIB, as ReadDIBFile does; NULL when there is
 *  no such resource or it is not such a BMP. */
DALVEX_API DVX_MEMORY ReadDIBRsrc(DVX_MODULE instance, DVX_RESOURCE resource);

DALVEX_END_DECLS

#endif
