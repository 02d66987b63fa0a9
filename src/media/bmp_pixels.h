// Pixel rows of BMP files and device-independent bitmaps: packed palette indexes and the two run-length codes.
#pragma once

#include <cstdint>

#include "media/byte_reader.h"

namespace dalvex {

/// BMP compression codes.
inline constexpr uint32_t kBmpUncompressed = 0, kBmpRle8 = 1, kBmpRle4 = 2;

/// Whether a picture of `amount` pixels (or bytes) is in proportion to the `fileLength` bytes it is read from: at
/// most 256 per byte of file, plus a fixed allowance. Generous for run-length data (at most 255 pixels per two
/// bytes), and it keeps a few bytes of header from claiming gigabytes.
inline bool inProportion(int64_t amount, int64_t fileLength) {
    return amount <= 256 * fileLength + (int64_t{1} << 20);
}

/// Bytes of one stored row: `bits` per pixel, padded to 32 bits. `width` below 2^32 and `bits` below 2^16 cannot
/// overflow.
inline int64_t dibStride(int64_t width, int32_t bits) {
    return ((width * bits + 31) / 32) * 4;
}

/// a x b, or -1 when either is negative or the product passes `limit`: sizes that come from a file are multiplied
/// only through this, so that no product of outside numbers can wrap.
inline int64_t sizeProduct(int64_t a, int64_t b, int64_t limit = INT64_MAX) {
    int64_t product;
    if (a < 0 || b < 0 || __builtin_mul_overflow(a, b, &product) || product > limit) return -1;
    return product;
}

/// Expands the first ceil(width x bits / 8) bytes of `row` (1, 4 or 8 bits per pixel, high bits first) into one
/// index per byte, in place: the expansion runs backwards, so every byte is read before it is overwritten.
inline void expandIndexes(uint8_t* row, int32_t width, int32_t bits) {
    if (bits == 8) return;
    const int32_t perByte = 8 / bits, mask = (1 << bits) - 1;
    for (int32_t x = width - 1; x >= 0; --x) {
        const int32_t shift = 8 - bits * (x % perByte + 1);
        row[x] = static_cast<uint8_t>((row[x / perByte] >> shift) & mask);
    }
}

/// Decodes RLE8 (or RLE4 when `fourBits`) data from the reader, calling put(x, row, index) for every pixel that
/// falls inside width x height, row 0 being the top row. Stops at the end mark, at the end of the data, or once
/// no later pixel can land inside the picture. Each step reads at least one byte, so it always ends.
template <typename Put>
void decodeRunLength(ByteReader& in, int32_t width, int32_t height, bool fourBits, Put put) {
    int64_t x = 0, y = 0;  // y counts file rows, from the bottom
    auto store = [&](uint32_t index) {
        if (x < width && y < height) put(static_cast<int32_t>(x), static_cast<int32_t>(height - 1 - y), index);
        ++x;
    };
    while (in.ok() && y < height) {
        const uint32_t count = in.u8();
        const uint32_t value = in.u8();
        if (!in.ok()) break;
        if (count > 0) {
            for (uint32_t i = 0; i < count; ++i) store(fourBits ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
            continue;
        }
        if (value == 0) {
            x = 0, ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            const uint32_t dx = in.u8(), dy = in.u8();
            x += dx, y += dy;
        } else {
            const uint32_t bytes = fourBits ? (value + 1) / 2 : value;
            for (uint32_t i = 0; i < value && in.ok(); ++i) {
                if (!fourBits) {
                    store(in.u8());
                } else if (i % 2 == 0) {
                    const uint32_t pair = in.u8();
                    store(pair >> 4);
                    if (i + 1 < value) store(pair & 15);
                }
            }
            if (bytes % 2 != 0) in.u8();
        }
    }
}

}  // namespace dalvex
