// BMP files read into a picture record: 1, 4, 8 and 24 bits, uncompressed, RLE8 and RLE4.
#include <algorithm>
#include <cstring>

#include "dalvex/memory.h"
#include "dalvex/picture.h"
#include "media/bmp_pixels.h"
#include "platform/binary_files.h"

namespace dalvex {
namespace {

// What the header and the palette say, read with the file open; the pixels are read after the allocations.
struct BmpLayout {
    int64_t fileLength;
    int64_t pixelStart;
    int32_t width, height, bits;
    uint32_t compression;
    uint8_t red[256], green[256], blue[256];
};

bool acceptedKind(int32_t bits, uint32_t compression) {
    switch (bits) {
        case 1:
        case 24:
            return compression == kBmpUncompressed;
        case 4:
            return compression == kBmpUncompressed || compression == kBmpRle4;
        case 8:
            return compression == kBmpUncompressed || compression == kBmpRle8;
        default:
            return false;
    }
}

bool readLayout(ByteReader& in, BmpLayout& layout) {
    if (in.u8() != 'B' || in.u8() != 'M') return false;
    in.u32();  // file size: not trusted
    in.u16(), in.u16();
    const uint32_t dataOffset = in.u32();
    const uint32_t headerSize = in.u32();
    const bool core = headerSize == 12;
    uint32_t colorsUsed = 0;
    int32_t planes;
    if (core) {
        layout.width = in.u16();
        layout.height = in.u16();
        planes = in.u16();
        layout.bits = in.u16();
        layout.compression = kBmpUncompressed;
    } else if (headerSize >= 40) {
        // Every header of 40 bytes or more begins with the same 40 bytes.
        layout.width = in.i32();
        layout.height = in.i32();
        planes = in.u16();
        layout.bits = in.u16();
        layout.compression = in.u32();
        in.u32(), in.u32(), in.u32();  // image size, resolutions
        colorsUsed = in.u32();
        in.u32();
        if (!in.skip(headerSize - 40)) return false;
    } else {
        return false;
    }
    if (!in.ok() || planes != 1 || layout.width <= 0 || layout.height <= 0 || colorsUsed > 256) return false;
    if (!acceptedKind(layout.bits, layout.compression)) return false;
    if (layout.bits != 24) {
        const uint32_t colors = colorsUsed != 0 ? colorsUsed : 1u << layout.bits;
        for (uint32_t i = 0; i < colors; ++i) {
            layout.blue[i] = in.u8();
            layout.green[i] = in.u8();
            layout.red[i] = in.u8();
            if (!core) in.u8();
        }
        if (!in.ok()) return false;
    }
    // A core header's offset is honoured too when it lies past the palette: files may leave a gap there. Below
    // it (0 in some old files) the pixels follow the palette.
    if (dataOffset >= in.position()) {
        if (!in.seek(std::min<int64_t>(dataOffset, in.length()))) return false;
    } else if (!core) {
        return false;
    }
    layout.pixelStart = in.position();
    layout.fileLength = in.length();
    return true;
}

// Rows of an uncompressed file, bottom row first, into the top-first block; a short file leaves zeros.
void readUncompressed(ByteReader& in, const BmpLayout& layout, uint8_t* pixels) {
    const int32_t depth = layout.bits == 24 ? 3 : 1;
    const int64_t rowLength = int64_t{layout.width} * depth;
    const int64_t used = (int64_t{layout.width} * layout.bits + 7) / 8;
    const int64_t stride = dibStride(layout.width, layout.bits);
    for (int32_t fileRow = 0; fileRow < layout.height; ++fileRow) {
        uint8_t* row = pixels + (layout.height - 1 - fileRow) * rowLength;
        const size_t got = in.readSome(row, static_cast<size_t>(used));
        if (layout.bits == 24) {
            for (int64_t x = 0; x < layout.width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
        } else {
            std::memset(row + got, 0, static_cast<size_t>(used) - got);
            expandIndexes(row, layout.width, layout.bits);
        }
        if (got < static_cast<size_t>(used) || !in.skip(std::min(stride - used, in.remaining()))) break;
    }
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

PICINFO* NewPICINFO(void) {
    return static_cast<PICINFO*>(Alloc(1, sizeof(PICINFO)));
}

PICINFO* OpenPICINFO(const char* path, int32_t format) {
    if (format != PICINFO_BMP || path == nullptr) return nullptr;
    BmpLayout layout{};
    {
        const DVX_FILE file = platform::openForReading(path);
        if (file < 0) return nullptr;
        ByteReader in(file, 0);
        const bool read = readLayout(in, layout);
        platform::closeFile(file);
        if (!read) return nullptr;
    }
    const int64_t bytes =
        sizeProduct(sizeProduct(layout.width, layout.height, INT32_MAX), layout.bits == 24 ? 3 : 1, INT32_MAX);
    if (bytes < 0 || !inProportion(bytes, layout.fileLength)) return nullptr;

    // The file is closed while memory is taken, so that a raise cannot lose it; it is opened again for the
    // pixels and must not have changed length meanwhile.
    PICINFO* pic = NewPICINFO();
    pic->pixels = static_cast<uint8_t*>(Alloc(1, static_cast<int32_t>(bytes)));
    const DVX_FILE file = platform::openForReading(path);
    ByteReader in(file, 0);
    if (file < 0 || in.length() != layout.fileLength || !in.seek(layout.pixelStart)) {
        platform::closeFile(file);
        FreePICINFO(pic);
        return nullptr;
    }
    if (layout.compression == kBmpUncompressed) {
        readUncompressed(in, layout, pic->pixels);
    } else {
        uint8_t* pixels = pic->pixels;
        const int32_t width = layout.width;
        decodeRunLength(in, layout.width, layout.height, layout.compression == kBmpRle4,
                        [pixels, width](int32_t x, int32_t row, uint32_t index) {
                            pixels[int64_t{row} * width + x] = static_cast<uint8_t>(index);
                        });
    }
    platform::closeFile(file);
    pic->width = pic->widthAgain = layout.width;
    pic->height = pic->heightAgain = layout.height;
    pic->trueColor = layout.bits == 24 ? 1 : 0;
    std::memcpy(pic->red, layout.red, 256);
    std::memcpy(pic->green, layout.green, 256);
    std::memcpy(pic->blue, layout.blue, 256);
    return pic;
}

void FreePICINFO(PICINFO* pic) {
    if (pic == nullptr) return;
    Free(pic->pixels);
    Free(pic);
}

void GetPICINFO(const PICINFO* pic, int32_t x, int32_t y, uint8_t rgb[3]) {
    if (rgb == nullptr) return;
    rgb[0] = rgb[1] = rgb[2] = 0;
    if (pic == nullptr || pic->pixels == nullptr || x < 0 || y < 0 || x >= pic->width || y >= pic->height) return;
    const int64_t at = int64_t{y} * pic->width + x;
    if (pic->trueColor) {
        std::memcpy(rgb, pic->pixels + at * 3, 3);
    } else {
        const uint8_t index = pic->pixels[at];
        rgb[0] = pic->red[index], rgb[1] = pic->green[index], rgb[2] = pic->blue[index];
    }
}

void GetPICINFOSize(const PICINFO* pic, int32_t* width, int32_t* height) {
    if (pic == nullptr) return;
    if (width != nullptr) *width = pic->width;
    if (height != nullptr) *height = pic->height;
}
