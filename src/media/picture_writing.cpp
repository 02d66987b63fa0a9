// Pictures written row by row, top row first: 24-bit BMP, 32-bit PICT 2 with PackBits rows, run-length TGA.
// Every buffer is made before the file is created, so a raise can never lose an open file, and the spool holds
// only a few rows whatever the picture's height.
#include <algorithm>
#include <climits>
#include <cstring>

#include "dalvex/memory.h"
#include "dalvex/picture.h"
#include "platform/binary_files.h"

struct PicSpool {
    const char* path;  // the caller's text, not copied
    int32_t format;
    int32_t width;
    int32_t height;
    DVX_FILE file;
    int32_t rowBytes;    // PICT: 4 x width
    uint8_t* planes[3];  // PICT: the R, G and B bytes of a row
    uint8_t* packed;     // PICT: the packed row
    int64_t dataOffset;  // BMP: where the pixel rows start
    int32_t rowsWritten;
    bool failed;
    int64_t fileLength;  // bytes written so far by the sequential formats
    uint8_t* out;        // sequential output, flushed when full
    int32_t outLength;
    int32_t outCapacity;
};

namespace dalvex {
namespace {

constexpr int32_t kBmpHeaderLength = 54;
constexpr int32_t kTgaIdLength = 17;
// The image id of our TGA files: exactly 17 bytes, written without terminator.
constexpr char kTgaId[kTgaIdLength + 1] = "Written by DALVEX";
static_assert(sizeof kTgaId == kTgaIdLength + 1);

constexpr int32_t kLargestPictRowBytes = 0x3FFE;
// Rows of fewer bytes are stored as they are, without packing or a length.
constexpr int32_t kShortestPackedPictRow = 8;

int64_t bmpStride(int32_t width) {
    return (static_cast<int64_t>(width) * 3 + 3) & ~int64_t{3};
}

// Whether a picture of this size fits the fields of the format.
bool fitsFormat(int32_t format, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return false;
    switch (format) {
        case PICINFO_PICT:
            // The row bytes field keeps its two high bits for flags: 0x3FFE is its largest value.
            return static_cast<int64_t>(width) * 4 <= kLargestPictRowBytes && height <= 32767;
        case PICINFO_TGA:
            return width <= 65535 && height <= 65535;
        default:
            return bmpStride(width) <= INT32_MAX && bmpStride(width) * height + kBmpHeaderLength <= 0xFFFFFFFFll;
    }
}

// Little- and big-endian fields laid into a header under construction.
struct FieldWriter {
    uint8_t* at;
    void u8(uint32_t v) { *at++ = static_cast<uint8_t>(v); }
    void le16(uint32_t v) { u8(v), u8(v >> 8); }
    void le32(uint32_t v) { le16(v), le16(v >> 16); }
    void be16(uint32_t v) { u8(v >> 8), u8(v); }
    void be32(uint32_t v) { be16(v >> 16), be16(v); }
    void zeros(size_t n) {
        std::memset(at, 0, n);
        at += n;
    }
    void bytes(const void* from, size_t n) {
        std::memcpy(at, from, n);
        at += n;
    }
    void pictRect(const PicSpool& s) { be16(0), be16(0), be16(s.height), be16(s.width); }
};

void flushOut(PicSpool& s) {
    if (s.outLength > 0 && !s.failed && !platform::writeAll(s.file, s.out, s.outLength)) s.failed = true;
    s.fileLength += s.outLength;
    s.outLength = 0;
}

// Room for `count` more sequential bytes, flushing first when needed.
uint8_t* reserveOut(PicSpool& s, int32_t count) {
    if (s.outLength + count > s.outCapacity) flushOut(s);
    return s.out + s.outLength;
}

void writeBmpHeader(PicSpool& s) {
    const int64_t image = bmpStride(s.width) * s.height;
    uint8_t header[kBmpHeaderLength];
    FieldWriter w{header};
    w.u8('B'), w.u8('M');
    w.le32(static_cast<uint32_t>(image + kBmpHeaderLength));
    w.le16(0), w.le16(0);
    w.le32(kBmpHeaderLength);
    w.le32(40), w.le32(s.width), w.le32(s.height);
    w.le16(1), w.le16(24);
    w.le32(0), w.le32(static_cast<uint32_t>(image));
    w.le32(2925), w.le32(2925);
    w.le32(0), w.le32(0);
    s.dataOffset = kBmpHeaderLength;
    // The file takes its full length at once: rows not yet written read as zeros.
    if (!platform::writeAll(s.file, header, sizeof header) ||
        !platform::setFileLength(s.file, kBmpHeaderLength + image)) {
        s.failed = true;
    }
}

void writePictHeader(PicSpool& s) {
    uint8_t* start = reserveOut(s, 512 + 128);
    FieldWriter w{start};
    w.zeros(512);
    w.be16(0), w.pictRect(s);
    w.be16(0x0011), w.be16(0x02FF);
    w.be16(0x0C00), w.be32(0xFFFFFFFF), w.zeros(20);
    w.be16(0x0001), w.be16(10), w.pictRect(s);
    w.be16(0x009A);
    w.be32(0x000000FF);
    w.be16(static_cast<uint32_t>(s.rowBytes) | 0x8000);
    w.pictRect(s);
    w.be16(0), w.be16(4), w.be32(0);
    w.be32(0x00480000), w.be32(0x00480000);
    w.be16(16), w.be16(32), w.be16(3), w.be16(8);
    w.be32(0), w.be32(0), w.be32(0);
    w.pictRect(s), w.pictRect(s);
    w.be16(0);
    s.outLength += static_cast<int32_t>(w.at - start);
}

void writeTgaHeader(PicSpool& s) {
    uint8_t* start = reserveOut(s, 18 + kTgaIdLength);
    FieldWriter w{start};
    w.u8(kTgaIdLength), w.u8(0), w.u8(10);
    w.le16(0), w.le16(0), w.u8(0);
    w.le16(0), w.le16(0);
    w.le16(s.width), w.le16(s.height);
    w.u8(24), w.u8(0x20);
    w.bytes(kTgaId, kTgaIdLength);
    s.outLength += static_cast<int32_t>(w.at - start);
}

void writeBmpRow(PicSpool& s, const uint8_t* row) {
    const int64_t stride = bmpStride(s.width);
    uint8_t* line = s.out;
    for (int32_t x = 0; x < s.width; ++x, row += 3, line += 3) line[0] = row[2], line[1] = row[1], line[2] = row[0];
    std::memset(line, 0, static_cast<size_t>(stride - 3 * static_cast<int64_t>(s.width)));
    const int64_t offset = s.dataOffset + (s.height - 1 - s.rowsWritten) * stride;
    if (!platform::writeAt(s.file, offset, s.out, static_cast<size_t>(stride))) s.failed = true;
}

void writePictRow(PicSpool& s, const uint8_t* row) {
    for (int32_t x = 0; x < s.width; ++x, row += 3) {
        s.planes[0][x] = row[0], s.planes[1][x] = row[1], s.planes[2][x] = row[2];
    }
    if (s.rowBytes < kShortestPackedPictRow) {
        uint8_t* at = reserveOut(s, 3 * s.width);
        for (const uint8_t* plane : s.planes) at = std::copy(plane, plane + s.width, at);
        s.outLength += 3 * s.width;
        return;
    }
    uint8_t* packed = s.packed;
    for (uint8_t* plane : s.planes) myPackBits(&plane, &packed, s.width);
    const int32_t length = static_cast<int32_t>(packed - s.packed);
    uint8_t* at = reserveOut(s, length + 2);
    FieldWriter w{at};
    if (s.rowBytes > 250) {
        w.be16(length);
    } else {
        w.u8(length);
    }
    w.bytes(s.packed, length);
    s.outLength += static_cast<int32_t>(w.at - at);
}

// Run packets only: 0x80 | (n - 1) and one B, G, R pixel for n equal pixels, 1 <= n <= 128, within the row.
void writeTgaRow(PicSpool& s, const uint8_t* row) {
    uint8_t* at = reserveOut(s, 4 * s.width);
    uint8_t* const start = at;
    for (int32_t x = 0; x < s.width;) {
        int32_t run = 1;
        while (x + run < s.width && run < 128 && std::memcmp(row + 3 * x, row + 3 * (x + run), 3) == 0) ++run;
        *at++ = static_cast<uint8_t>(0x80 | (run - 1));
        *at++ = row[3 * x + 2], *at++ = row[3 * x + 1], *at++ = row[3 * x];
        x += run;
    }
    s.outLength += static_cast<int32_t>(at - start);
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

PicSpool* SpoolBeginPICINFO(const char* path, int32_t format, int32_t width, int32_t height) {
    if (format < PICINFO_BMP || format > PICINFO_TGA) format = PICINFO_BMP;
    if (path == nullptr || !fitsFormat(format, width, height)) return nullptr;
    auto* s = static_cast<PicSpool*>(Alloc(1, sizeof(PicSpool)));
    s->path = path;
    s->format = format;
    s->width = width;
    s->height = height;
    s->file = -1;
    switch (format) {
        case PICINFO_PICT:
            s->rowBytes = 4 * width;
            for (uint8_t*& plane : s->planes) plane = static_cast<uint8_t*>(Alloc(1, s->rowBytes / 4 + 10));
            s->packed = static_cast<uint8_t*>(Alloc(1, s->rowBytes + 10));
            s->outCapacity = std::max(1 << 16, s->rowBytes + 16 + 640);
            break;
        case PICINFO_TGA:
            s->outCapacity = std::max(1 << 16, 4 * width + 64);
            break;
        default:
            s->outCapacity = static_cast<int32_t>(bmpStride(width));
            break;
    }
    s->out = static_cast<uint8_t*>(Alloc(1, s->outCapacity));
    s->file = platform::createForWriting(path);
    if (s->file < 0) {
        for (uint8_t* plane : s->planes) Free(plane);
        Free(s->packed);
        Free(s->out);
        Free(s);
        return nullptr;
    }
    switch (format) {
        case PICINFO_PICT:
            writePictHeader(*s);
            break;
        case PICINFO_TGA:
            writeTgaHeader(*s);
            break;
        default:
            writeBmpHeader(*s);
            break;
    }
    return s;
}

bool SpoolRowPICINFO(PicSpool* spool, const uint8_t* row) {
    if (spool == nullptr || row == nullptr || spool->failed || spool->rowsWritten >= spool->height) return false;
    switch (spool->format) {
        case PICINFO_PICT:
            writePictRow(*spool, row);
            break;
        case PICINFO_TGA:
            writeTgaRow(*spool, row);
            break;
        default:
            writeBmpRow(*spool, row);
            break;
    }
    ++spool->rowsWritten;
    return !spool->failed;
}

bool SpoolClosePICINFO(PicSpool* spool) {
    if (spool == nullptr) return false;
    if (spool->format == PICINFO_PICT) {
        // Opcodes start on even offsets.
        const bool odd = (spool->fileLength + spool->outLength) % 2 != 0;
        uint8_t* at = reserveOut(*spool, 3);
        FieldWriter w{at};
        if (odd) w.u8(0);
        w.be16(0x00FF);
        spool->outLength += static_cast<int32_t>(w.at - at);
    }
    if (spool->format != PICINFO_BMP) flushOut(*spool);
    platform::closeFile(spool->file);
    const bool written = !spool->failed;
    for (uint8_t* plane : spool->planes) Free(plane);
    Free(spool->packed);
    Free(spool->out);
    Free(spool);
    return written;
}

// PackBits: header h in 0..127 before h + 1 literal bytes; h in -126..-1 before one byte repeated 1 - h times.
void myPackBits(uint8_t** source, uint8_t** destination, int32_t count) {
    const uint8_t* in = *source;
    uint8_t* out = *destination;
    const uint8_t* pending = in;  // start of the pending bytes
    int32_t length = 0, run = 0;  // pending bytes; the equal bytes that end them
    auto emit = [&](int32_t repeatFrom) {
        const int32_t literal = length - (repeatFrom > 0 ? run : 0);
        if (literal > 0) {
            *out++ = static_cast<uint8_t>(literal - 1);
            std::memcpy(out, pending, literal);
            out += literal;
        }
        if (repeatFrom > 0) {
            *out++ = static_cast<uint8_t>(1 - run);
            *out++ = pending[length - 1];
        }
        pending += length;
        length = run = 0;
    };
    for (int32_t i = 0; i < count; ++i) {
        if (length > 0 && in[i] == pending[length - 1]) {
            ++length, ++run;
        } else {
            if (run >= 3) emit(run);
            ++length;
            run = 1;
        }
        if (run == 127 || length == 127) emit(run >= 2 ? run : 0);
    }
    if (length > 0) emit(run >= 2 ? run : 0);
    *source += count;
    *destination = out;
}
