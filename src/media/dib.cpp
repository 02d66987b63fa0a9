// Device-independent bitmaps in movable memory blocks: palette arithmetic, BMP files and resources, and the
// conversions to and from device bitmaps and the screen.
#include <algorithm>
#include <climits>
#include <cstring>

#include "dalvex/bitmap.h"
#include "media/bmp_pixels.h"
#include "media/dib_access.h"
#include "platform/binary_files.h"
#include "platform/screen.h"

// Turns BMP data into movable memory blocks holding a 40-byte header, a palette and pixel rows
// stored bottom row first, and converts between those blocks, files and four-byte-per-pixel
// bitmaps stored top row first. The loaders share readDib, which checks offsets and sizes against
// the data present before it allocates. SaveDIB and DIBToBitmap go through openDib, which locks
// and checks a block, and finish with closeDib. Headers are copied byte for byte between structs
// and blocks, so the struct sizes must match the stored layout exactly.
static_assert(sizeof(DIBHEADER) == 40 && sizeof(DIBCOREHEADER) == 12);

namespace dalvex {
namespace {

constexpr int32_t kFileHeaderLength = 14;

// Depths above 8 store colours directly in the pixels, so they give 0, which callers take as no
// implied palette.
int32_t colorsForBits(int32_t bits) {
    switch (bits) {
        case 1:
            return 2;
        case 4:
            return 16;
        case 8:
            return 256;
        default:
            return 0;
    }
}

// The size field leads both header kinds, so four readable bytes are enough to tell them apart.
// Copying it out avoids any alignment demand on the pointer.
bool isCore(const void* header) {
    uint32_t size;
    std::memcpy(&size, header, sizeof size);
    return size == 12;
}

// Bytes of the uncompressed rows a header describes, or -1 when they would not fit a 32-bit size field.
int64_t imageBytes(const DIBHEADER& header) {
    // openDib calls this before it validates the header, so negative dimensions can arrive here
    // and must be turned away before the stride is computed.
    if (header.width < 0 || header.height < 0) return -1;
    return sizeProduct(dibStride(header.width, header.bitCount), header.height, UINT32_MAX);
}

// Reads a BMP (file header, info header, palette, bits) into a new block; NULL on any inconsistency.
DVX_MEMORY readDib(ByteReader& in) {
    if (in.u8() != 'B' || in.u8() != 'M') return nullptr;
    in.u32();
    in.u16(), in.u16();
    // Counted from the start of the reader, as are in.position() and in.length(), so a bitmap that
    // begins partway through a file resolves correctly.
    const uint32_t bitsOffset = in.u32();
    DIBHEADER header;
    if (!in.read(&header, sizeof header) || header.size < 40) return nullptr;
    // A longer header is cut to its first 40 bytes; the palette follows the whole header.
    if (!in.skip(int64_t{header.size} - 40)) return nullptr;
    // The stored header must describe what the block really holds. Without this, validInfoHeader
    // would reject each file with a longer header, since it accepts only 40.
    header.size = 40;
    if (!validInfoHeader(header)) return nullptr;
    // Run-length data can claim any size in a few bytes; the bitmap made from it would be that size.
    if (header.compression != DIB_RGB && !inProportion(int64_t{header.width} * header.height, in.length())) {
        return nullptr;
    }
    const int32_t colors = DibNumColors(&header);
    // Spelling out the implied count makes the block self-describing: an 8-bit file with 0 here
    // gets 256.
    if (header.colorsUsed == 0) header.colorsUsed = static_cast<uint32_t>(colors);
    const int64_t paletteBytes = int64_t{colors} * 4;
    const int64_t paletteAt = in.position();
    if (paletteBytes > in.remaining()) return nullptr;
    // An offset of 0 means the pixels directly follow the palette. For an 8-bit file with a
    // 40-byte header and 256 colours that is 14 + 40 + 1024 = 1078. The next check refuses an
    // offset that points into the palette or past the end, while a gap after the palette is
    // allowed.
    const int64_t bitsAt = bitsOffset != 0 ? bitsOffset : paletteAt + paletteBytes;
    if (bitsAt < paletteAt + paletteBytes || bitsAt > in.length()) return nullptr;
    const int64_t available = in.length() - bitsAt;
    // Uncompressed data has a size fixed by the dimensions, so the header's own figure is ignored.
    // Run-length data has no such formula: the header's figure counts, or everything up to the end
    // of the data when it is 0.
    const int64_t image = header.compression == DIB_RGB ? imageBytes(header)
                          : header.imageSize != 0       ? header.imageSize
                                                        : available;
    if (image < 0 || image > available) return nullptr;
    header.imageSize = static_cast<uint32_t>(image);

    // The size was compared with the available bytes above, so a truncated file is refused before
    // memory is taken. The gap between palette and pixels, if there was one, is not kept.
    DVX_MEMORY block = dvxNewMemory(static_cast<size_t>(40 + paletteBytes + image));
    if (block == nullptr) return nullptr;
    auto* bytes = static_cast<uint8_t*>(dvxLockMemory(block));
    std::memcpy(bytes, &header, sizeof header);
    const bool read = in.read(bytes + 40, static_cast<size_t>(paletteBytes)) && in.seek(bitsAt) &&
                      in.read(bytes + 40 + paletteBytes, static_cast<size_t>(image));
    dvxUnlockMemory(block);
    if (!read) {
        dvxFreeMemory(block);
        return nullptr;
    }
    return block;
}

// Index of the palette colour nearest to (r, g, b), remembered per colour in a small direct-mapped cache.
class NearestColour {
  public:
    NearestColour(const uint8_t* table, int32_t count) : table_(table), count_(count) {}
    uint8_t operator()(uint8_t r, uint8_t g, uint8_t b) {
        const uint32_t key = uint32_t{r} << 16 | uint32_t{g} << 8 | b;
        // The product wraps at 32 bits and its top 12 bits pick one of the 4096 slots. Two colours
        // that share a slot merely evict each other, which costs a new search but never gives a
        // wrong index.
        Slot& slot = cache_[(key * 2654435761u) >> 20];
        // Keys are stored plus one so that 0 can mark an empty slot. Black has key 0 and is stored
        // as 1; otherwise it would match a slot that was never filled.
        if (slot.key == key + 1) return slot.index;
        int32_t best = 0, bestDistance = INT32_MAX;
        for (int32_t i = 0; i < count_; ++i) {
            const int32_t db = table_[4 * i] - b, dg = table_[4 * i + 1] - g, dr = table_[4 * i + 2] - r;
            const int32_t distance = dr * dr + dg * dg + db * db;
            // The strict comparison gives ties to the lowest index, so duplicate palette colours
            // resolve to the first of them.
            if (distance < bestDistance) best = i, bestDistance = distance;
        }
        slot = {key + 1, static_cast<uint8_t>(best)};
        return slot.index;
    }

  private:
    struct Slot {
        uint32_t key = 0;
        uint8_t index = 0;
    };
    const uint8_t* table_;
    int32_t count_;
    Slot cache_[4096];
};

// The width limit is tested before 4 * width is formed, so that product cannot overflow. Loops
// over the pixels rely on the stride covering a full row of four-byte pixels.
bool validBitmap(const DVX_BITMAP* bitmap) {
    return bitmap != nullptr && bitmap->pixels != nullptr && bitmap->width > 0 && bitmap->height > 0 &&
           bitmap->width <= INT32_MAX / 4 && bitmap->stride >= 4 * bitmap->width;
}

}  // namespace

// Negative heights are refused, so the row code can assume that the bottom row comes first. The
// compression must suit the depth: RLE4 only with 4 bits, RLE8 only with 8, and plain rows for the
// others.
bool validInfoHeader(const DIBHEADER& header) {
    if (header.size != 40 || header.width <= 0 || header.height <= 0 || header.planes != 1) return false;
    if (header.colorsUsed > 256) return false;
    switch (header.bitCount) {
        case 4:
            return header.compression == DIB_RGB || header.compression == DIB_RLE4;
        case 8:
            return header.compression == DIB_RGB || header.compression == DIB_RLE8;
        case 1:
        case 16:
        case 24:
        case 32:
            return header.compression == DIB_RGB;
        default:
            return false;
    }
}

// On success the block stays locked and the view points into it until closeDib. On failure the
// lock is already released and view.block is null, so a closeDib call would do nothing.
bool openDib(DVX_MEMORY block, DibView& view) {
    view = {};
    if (block == nullptr || dvxMemorySize(block) < 40) return false;
    auto* bytes = static_cast<uint8_t*>(dvxLockMemory(block));
    // This is a copy: a change to view.header reaches the block only when it is written back
    // through view.start, as SaveDIB does.
    std::memcpy(&view.header, bytes, sizeof view.header);
    // The palette size is taken from a header not yet validated. That works because DibNumColors
    // caps its count, and the full check follows before any palette or pixel pointer is handed
    // out.
    const int64_t palette = PaletteSize(bytes);
    const int64_t image = view.header.compression == DIB_RGB ? imageBytes(view.header) : view.header.imageSize;
    if (!validInfoHeader(view.header) || image < 0 ||
        40 + palette + image > static_cast<int64_t>(dvxMemorySize(block))) {
        dvxUnlockMemory(block);
        return false;
    }
    view.block = block;
    view.start = bytes;
    view.palette = bytes + 40;
    view.colors = static_cast<int32_t>(palette / 4);
    view.bits = bytes + 40 + palette;
    view.imageSize = image;
    view.stride = dibStride(view.header.width, view.header.bitCount);
    return true;
}

// Clearing the view makes a second call harmless, since the block is unlocked only while
// view.block is set.
void closeDib(DibView& view) {
    if (view.block != nullptr) dvxUnlockMemory(view.block);
    view = {};
}

// Handles uncompressed rows only, with fileRow 0 as the bottom row. The output needs 4 * width
// bytes; each pixel becomes blue, green, red and a zero byte.
void dibRowToBgrx(const DibView& view, int32_t fileRow, uint8_t* out) {
    const uint8_t* row = view.bits + fileRow * view.stride;
    const int32_t width = view.header.width;
    auto colour = [&](uint32_t index, uint8_t* pixel) {
        // Pixel data may name an index beyond a short palette. Such pixels turn black instead of
        // reading past the table.
        if (index < static_cast<uint32_t>(view.colors)) {
            std::memcpy(pixel, view.palette + 4 * index, 3);
        } else {
            pixel[0] = pixel[1] = pixel[2] = 0;
        }
        pixel[3] = 0;
    };
    switch (view.header.bitCount) {
        case 1:
        case 4:
        case 8: {
            const int32_t bits = view.header.bitCount, perByte = 8 / bits, mask = (1 << bits) - 1;
            for (int32_t x = 0; x < width; ++x) {
                // The leftmost pixel sits in the high bits. With 4 bits and x = 3, the byte is
                // row[1] and the shift is 8 - 4 * 2 = 0, which selects the low half.
                colour((row[x / perByte] >> (8 - bits * (x % perByte + 1))) & mask, out + 4 * x);
            }
            break;
        }
        case 16:
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t v = row[2 * x] | row[2 * x + 1] << 8;
                const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                // Repeating the top bits in the low ones stretches 5 bits over the full range: 31
                // becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132. A plain shift would stop at
                // 248.
                out[4 * x] = static_cast<uint8_t>(b << 3 | b >> 2);
                out[4 * x + 1] = static_cast<uint8_t>(g << 3 | g >> 2);
                out[4 * x + 2] = static_cast<uint8_t>(r << 3 | r >> 2);
                out[4 * x + 3] = 0;
            }
            break;
        case 24:
            for (int32_t x = 0; x < width; ++x) {
                std::memcpy(out + 4 * x, row + 3 * x, 3);
                out[4 * x + 3] = 0;
            }
            break;
        default:
            for (int32_t x = 0; x < width; ++x) {
                std::memcpy(out + 4 * x, row + 4 * x, 3);
                out[4 * x + 3] = 0;
            }
            break;
    }
}

void dibToBgrx(const DibView& view, uint8_t* pixels, int64_t stride) {
    const int32_t height = view.header.height;
    if (view.header.compression == DIB_RGB) {
        for (int32_t fileRow = 0; fileRow < height; ++fileRow) {
            // File rows run upwards and the output runs downwards: with a height of 10, file row 0
            // lands in output row 9.
            dibRowToBgrx(view, fileRow, pixels + (height - 1 - fileRow) * stride);
        }
        return;
    }
    ByteReader in(view.bits, view.imageSize);
    // The decoder already passes rows counted from the top, so no flip is needed here. Pixels that
    // the data skips, or whose index lies outside the palette, keep whatever the caller's buffer
    // held, and the fourth byte is not written at all.
    decodeRunLength(in, view.header.width, height, view.header.compression == DIB_RLE4,
                    [&](int32_t x, int32_t row, uint32_t index) {
                        uint8_t* pixel = pixels + row * stride + 4 * x;
                        if (index < static_cast<uint32_t>(view.colors)) std::memcpy(pixel, view.palette + 4 * index, 3);
                    });
}

}  // namespace dalvex

using namespace dalvex;

// A nonzero count in a 40-byte header wins over the depth, even at 24 bits. The cap at INT32_MAX /
// 4 lets PaletteSize multiply by 4 without overflow.
int32_t DibNumColors(const void* header) {
    if (header == nullptr) return 0;
    if (isCore(header)) {
        DIBCOREHEADER core;
        std::memcpy(&core, header, sizeof core);
        return colorsForBits(core.bitCount);
    }
    DIBHEADER info;
    std::memcpy(&info, header, sizeof info);
    if (info.colorsUsed != 0)
        return info.colorsUsed > INT32_MAX / 4 ? INT32_MAX / 4 : static_cast<int32_t>(info.colorsUsed);
    return colorsForBits(info.bitCount);
}

// Returns the bits per pixel, not a size in bytes; PaletteSize gives the bytes.
int32_t DibGetPaletteSize(const void* header) {
    if (header == nullptr) return 0;
    if (isCore(header)) {
        DIBCOREHEADER core;
        std::memcpy(&core, header, sizeof core);
        return core.bitCount;
    }
    DIBHEADER info;
    std::memcpy(&info, header, sizeof info);
    return info.bitCount;
}

int32_t PaletteSize(const void* header) {
    if (header == nullptr) return 0;
    // Core headers are followed by three-byte entries and the others by four-byte ones, so 256
    // colours take 768 or 1024 bytes.
    return DibNumColors(header) * (isCore(header) ? 3 : 4);
}

void DibCopyPalette(DVX_MEMORY destination, DVX_MEMORY source) {
    if (destination == nullptr || source == nullptr) return;
    if (dvxMemorySize(destination) < 12 || dvxMemorySize(source) < 12) return;
    auto* to = static_cast<uint8_t*>(dvxLockMemory(destination));
    auto* from = static_cast<uint8_t*>(dvxLockMemory(source));
    auto headerLength = [](const uint8_t* bytes) { return isCore(bytes) ? 12 : 40; };
    const int32_t bits = DibGetPaletteSize(from);
    const int64_t fromRoom = static_cast<int64_t>(dvxMemorySize(source)) - headerLength(from);
    const int64_t toRoom = static_cast<int64_t>(dvxMemorySize(destination)) - headerLength(to);
    // Each palette size comes from its block's own header, so it is compared with the room behind
    // that header before any copying. Source depths other than 4 and 8 leave the destination
    // unchanged.
    if ((bits == 4 || bits == 8) && fromRoom >= 0 && toRoom >= 0 && PaletteSize(from) <= fromRoom &&
        PaletteSize(to) <= toRoom) {
        // The shorter palette sets the length: 16 four-byte entries copied into a table of 256
        // replace its first 64 bytes and leave the rest.
        const int32_t count = std::min(PaletteSize(from), PaletteSize(to));
        std::memmove(to + headerLength(to), from + headerLength(from), static_cast<size_t>(count));
    }
    dvxUnlockMemory(source);
    dvxUnlockMemory(destination);
}

// Writes the 14 bytes exactly as given, in two pieces and without conversion. The buffer must
// already be in file layout, as SaveDIB prepares it.
bool WriteMapFileHeaderandConvertFromDwordAlignToPacked(DVX_FILE file, const uint8_t* buffer) {
    if (buffer == nullptr) return false;
    return platform::writeAll(file, buffer, 2) && platform::writeAll(file, buffer + 2, 12);
}

DVX_MEMORY CreateDIB(int32_t width, int32_t height, int32_t bits, const DVX_PALETTE* palette) {
    if (width <= 0 || height <= 0) return nullptr;
    // Depths round up to the next supported one, so 5 becomes 8 and 16 becomes 24. Anything above
    // 24 falls back to 4, and zero or negative values become 1.
    bits = bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : bits <= 24 ? 24 : 4;
    DIBHEADER header{};
    header.size = 40;
    header.width = width;
    header.height = height;
    header.planes = 1;
    header.bitCount = static_cast<uint16_t>(bits);
    const int64_t paletteBytes = PaletteSize(&header);
    const int64_t image = dibStride(width, bits) * height;
    if (image > UINT32_MAX) return nullptr;
    DVX_MEMORY block = dvxNewMemory(static_cast<size_t>(40 + paletteBytes + image));
    if (block == nullptr) return nullptr;
    auto* bytes = static_cast<uint8_t*>(dvxLockMemory(block));
    std::memcpy(bytes, &header, sizeof header);
    // Only 8-bit bitmaps take colours from the palette argument; for the other depths it is
    // ignored.
    if (bits == 8 && palette != nullptr) {
        const int32_t count = std::clamp(palette->count, 0, 256);
        for (int32_t i = 0; i < count; ++i) {
            uint8_t* entry = bytes + 40 + 4 * i;
            entry[0] = palette->entries[i].blue, entry[1] = palette->entries[i].green;
            entry[2] = palette->entries[i].red, entry[3] = 0;
        }
    }
    dvxUnlockMemory(block);
    return block;
}

// Reading starts at the file's current position, and the file stays open for the caller to close.
DVX_MEMORY ReadDIBFile(DVX_FILE file) {
    const int64_t start = platform::filePosition(file);
    if (start < 0) return nullptr;
    ByteReader in(file, start);
    return readDib(in);
}

DVX_MEMORY LoadDIB(const char* name) {
    const DVX_FILE file = platform::openForReading(name);
    if (file < 0) return nullptr;
    DVX_MEMORY dib = ReadDIBFile(file);
    platform::closeFile(file);
    return dib;
}

DVX_MEMORY ReadDIBRsrc(DVX_MODULE instance, DVX_RESOURCE resource) {
    const DVX_FILE file = platform::openModuleFile(instance, resource);
    if (file < 0) return nullptr;
    ByteReader in(file, 0);
    DVX_MEMORY dib = readDib(in);
    platform::closeFile(file);
    return dib;
}

bool SaveDIB(DVX_MEMORY dib, const char* name) {
    DibView view;
    if (name == nullptr || !openDib(dib, view)) return false;
    // From here on, each return must pass closeDib, because openDib left the block locked.
    const int64_t palette = view.colors * 4;
    if (view.header.compression == DIB_RGB) {
        // The computed size is stored in the caller's block too, so saving can alter the header in
        // memory as well as in the file.
        view.header.imageSize = static_cast<uint32_t>(view.imageSize);
        std::memcpy(view.start, &view.header, sizeof view.header);
    }
    const int64_t total = kFileHeaderLength + 40 + palette + view.imageSize;
    bool written = false;
    if (total <= UINT32_MAX) {
        uint8_t fileHeader[kFileHeaderLength] = {'B', 'M'};
        // The pixel offset is all that precedes the pixels. A 10 x 10 picture at 24 bits has
        // 32-byte rows, so 320 bytes of pixels, a total of 374 and an offset of 54.
        const uint32_t size = static_cast<uint32_t>(total), offset = static_cast<uint32_t>(total - view.imageSize);
        for (int i = 0; i < 4; ++i) {
            // Written byte by byte, low byte first, so the file layout does not depend on the
            // machine's byte order.
            fileHeader[2 + i] = static_cast<uint8_t>(size >> 8 * i);
            fileHeader[10 + i] = static_cast<uint8_t>(offset >> 8 * i);
        }
        const DVX_FILE file = platform::createForWriting(name);
        if (file >= 0) {
            written = WriteMapFileHeaderandConvertFromDwordAlignToPacked(file, fileHeader) &&
                      platform::writeAll(file, view.start, static_cast<size_t>(40 + palette + view.imageSize));
            platform::closeFile(file);
            // A file cut short would read as a damaged picture: a failed save leaves none.
            if (!written) platform::removeFile(name);
        }
    }
    closeDib(view);
    return written;
}

DVX_BITMAP* CopyScreenToBitmap(DVX_WINDOW window, const DVX_RECT* rectangle) {
    if (rectangle == nullptr || rectangle->right <= rectangle->left || rectangle->bottom <= rectangle->top) {
        return nullptr;
    }
    const DVX_BITMAP* surface = dvxWindowSurface(window);
    if (!validBitmap(surface)) return nullptr;
    int32_t screenWidth, screenHeight;
    platform::screenSize(screenWidth, screenHeight);
    // When no screen size is reported, the surface's own size bounds the rectangle instead.
    if (screenWidth == 0 || screenHeight == 0) screenWidth = surface->width, screenHeight = surface->height;
    // Clipping moves the origin: a rectangle from -10 to 50 gives a bitmap 50 wide whose first
    // column is screen column 0.
    const int32_t left = std::max(rectangle->left, 0), top = std::max(rectangle->top, 0);
    const int32_t right = std::min(rectangle->right, screenWidth), bottom = std::min(rectangle->bottom, screenHeight);
    if (right <= left || bottom <= top) return nullptr;
    DVX_BITMAP* bitmap = dvxNewBitmap(right - left, bottom - top);
    if (bitmap == nullptr) return nullptr;
    // The surface can be smaller than the screen. Only the overlap is copied, and the rest of the
    // bitmap stays as dvxNewBitmap delivered it.
    const int32_t copyRight = std::min(right, surface->width), copyBottom = std::min(bottom, surface->height);
    for (int32_t y = top; y < copyBottom; ++y) {
        if (copyRight <= left) break;
        std::memcpy(bitmap->pixels + int64_t{y - top} * bitmap->stride,
                    surface->pixels + int64_t{y} * surface->stride + 4 * int64_t{left},
                    4 * static_cast<size_t>(copyRight - left));
    }
    return bitmap;
}

DVX_BITMAP* DIBToBitmap(DVX_MEMORY dib) {
    DibView view;
    if (!openDib(dib, view)) return nullptr;
    DVX_BITMAP* bitmap = dvxNewBitmap(view.header.width, view.header.height);
    if (bitmap != nullptr) dibToBgrx(view, bitmap->pixels, bitmap->stride);
    closeDib(view);
    return bitmap;
}

// A depth of 0 means 32. Without a palette the indexed depths get a grey ramp; with one, its
// colours fill the table and pixels are matched only against those.
DVX_MEMORY DDBtoDIB(const DVX_BITMAP* bitmap, int32_t bits, const DVX_PALETTE* palette) {
    if (!validBitmap(bitmap)) return nullptr;
    if (bits == 0) bits = 32;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
    DIBHEADER header{};
    header.size = 40;
    header.width = bitmap->width;
    header.height = bitmap->height;
    header.planes = 1;
    header.bitCount = static_cast<uint16_t>(bits);
    const int32_t colors = colorsForBits(bits);
    const int64_t stride = dibStride(bitmap->width, bits), image = imageBytes(header);
    if (image < 0) return nullptr;
    header.imageSize = static_cast<uint32_t>(image);
    DVX_MEMORY block = dvxNewMemory(static_cast<size_t>(40 + 4 * colors + image));
    if (block == nullptr) return nullptr;
    auto* bytes = static_cast<uint8_t*>(dvxLockMemory(block));
    std::memcpy(bytes, &header, sizeof header);
    uint8_t* table = bytes + 40;
    for (int32_t i = 0; i < colors; ++i) {
        uint8_t* entry = table + 4 * i;
        if (palette != nullptr) {
            if (i < std::clamp(palette->count, 0, 256)) {
                entry[0] = palette->entries[i].blue, entry[1] = palette->entries[i].green;
                entry[2] = palette->entries[i].red;
            }
        } else {
            // Spreads the greys evenly from black to white: with 16 colours the step is 17, so
            // entry 5 is 85. With 2 colours the entries are 0 and 255.
            entry[0] = entry[1] = entry[2] = static_cast<uint8_t>(i * 255 / (colors - 1));
        }
    }
    // Entries past the palette's count are left out of the search, so no pixel can match a slot
    // that was never given a colour.
    const int32_t usable = palette != nullptr ? std::min(colors, std::clamp(palette->count, 0, 256)) : colors;
    NearestColour* nearest = nullptr;
    NearestColour lookup(table, std::max(usable, 1));
    // Stays null for 16, 24 and 32 bits, which have no table; only the indexed cases below
    // dereference it.
    if (colors > 0) nearest = &lookup;
    uint8_t* bitsAt = table + 4 * colors;
    for (int32_t y = 0; y < bitmap->height; ++y) {
        const uint8_t* from = bitmap->pixels + int64_t{y} * bitmap->stride;
        // Bitmap rows run from the top and the block's from the bottom, so y = 0 fills the last
        // stored row.
        uint8_t* row = bitsAt + int64_t{bitmap->height - 1 - y} * stride;
        for (int32_t x = 0; x < bitmap->width; ++x, from += 4) {
            switch (bits) {
                case 1:
                case 4:
                case 8: {
                    const uint32_t index = (*nearest)(from[2], from[1], from[0]);
                    const int32_t perByte = 8 / bits, shift = 8 - bits * (x % perByte + 1);
                    // Several pixels share a byte and are merged with OR, so this relies on the
                    // pixel area starting out as zeros.
                    row[x / perByte] = static_cast<uint8_t>(row[x / perByte] | index << shift);
                    break;
                }
                case 16: {
                    // Each channel keeps its top 5 bits. Pure red gives 31 << 10 = 31744, stored
                    // low byte first as 0 and 124, the layout that dibRowToBgrx unpacks.
                    const uint32_t v = (from[2] >> 3) << 10 | (from[1] >> 3) << 5 | from[0] >> 3;
                    row[2 * x] = static_cast<uint8_t>(v), row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
                    break;
                }
                case 24:
                    std::memcpy(row + 3 * x, from, 3);
                    break;
                default:
                    std::memcpy(row + 4 * x, from, 3);
                    break;
            }
        }
    }
    dvxUnlockMemory(block);
    return block;
}
