// A locked, checked view of a DIB's parts, shared by the bitmap functions and the movie writer.
#pragma once

#include <cstdint>

#include "dalvex/bitmap.h"

namespace dalvex {

struct DibView {
    DVX_MEMORY block;
    uint8_t* start;  // the header
    DIBHEADER header;
    const uint8_t* palette;  // `colors` entries of B, G, R, 0
    int32_t colors;
    uint8_t* bits;
    int64_t imageSize;  // bytes of pixel data within the block
    int64_t stride;
};

/// Whether an info header describes a DIB this library handles (see ReadDIBFile).
bool validInfoHeader(const DIBHEADER& header);
/// Locks a DIB and checks that its header is valid and that the block holds header, palette and pixels; false
/// (nothing left locked) otherwise.
bool openDib(DVX_MEMORY block, DibView& view);
/// Unlocks the DIB of a view.
void closeDib(DibView& view);
/// One uncompressed stored row (0 = bottom) as blue, green, red, 0 pixels.
void dibRowToBgrx(const DibView& view, int32_t fileRow, uint8_t* out);
/// Every pixel, top row first, rows `stride` bytes apart, as blue, green, red, 0.
void dibToBgrx(const DibView& view, uint8_t* pixels, int64_t stride);

}  // namespace dalvex
