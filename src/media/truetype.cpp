// TrueType font files: the tables head, maxp, name, loca, cmap, glyf, hhea, hmtx and kern. The file is read whole
// into memory (the file closed before anything is allocated) and every table is read through a bounds-checked
// reader: a required table that does not fit gives error 2, a glyph that does not read is empty, and a kern
// table that does not read is ignored.
#include <algorithm>
#include <cstring>

#include "dalvex/font.h"
#include "dalvex/memory.h"
#include "media/byte_reader.h"
#include "media/truetype_lookup.h"
#include "platform/binary_files.h"

namespace dalvex {
namespace {

struct Table {
    const uint8_t* bytes = nullptr;
    int64_t length = 0;
    ByteReader reader() const { return ByteReader(bytes, length); }
    ByteReader at(int64_t offset) const {
        ByteReader in(bytes, length);
        in.seek(offset);
        return in;
    }
};

constexpr uint32_t tag(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 | uint8_t(t[3]);
}

// Glyph points the whole font may hold per byte of file, plus an allowance: glyphs that share their data cannot
// make a small file claim gigabytes.
constexpr int64_t kPointsPerByte = 16;
constexpr int64_t kPointAllowance = 1 << 20;

// The table with this tag, when the directory lists one that lies inside the file.
bool TTFindTable(const TTFONT& font, const uint8_t* image, uint32_t wanted, Table& table) {
    ByteReader directory(image, font.imageLength);
    directory.seek(12);
    for (int32_t i = 0; i < font.numTables; ++i) {
        const uint32_t t = directory.u32be();
        directory.u32be();
        const uint32_t offset = directory.u32be(), length = directory.u32be();
        if (!directory.ok()) return false;
        if (t != wanted) continue;
        if (int64_t{offset} + length > font.imageLength) return false;
        table = {image + offset, length};
        return true;
    }
    return false;
}

char* copyName(ByteReader& in, int32_t length, bool wide) {
    const int32_t count = wide ? length / 2 : length;
    auto* name = static_cast<char*>(Alloc(1, count + 1));
    for (int32_t i = 0; i < count; ++i) name[i] = static_cast<char>(wide ? in.u16be() & 0xFF : in.u8());
    return name;
}

bool readHead(TTFONT& font, const Table& head) {
    ByteReader in = head.at(18);
    font.unitsPerEm = in.u16be();
    in.seek(36);
    font.xMin = in.i16be(), font.yMin = in.i16be(), font.xMax = in.i16be(), font.yMax = in.i16be();
    in.seek(50);
    font.indexToLocFormat = in.i16be();
    return in.ok() && font.unitsPerEm != 0;
}

bool readMaxp(TTFONT& font, const Table& maxp) {
    ByteReader in = maxp.at(4);
    font.numGlyphs = in.u16be();
    return in.ok();
}

// Name ids 0 to 5 go to these slots.
constexpr int32_t kNameSlot[6] = {0, 1, 3, 4, 2, 5};

bool readNames(TTFONT& font, const Table& name) {
    ByteReader in = name.at(2);
    const int32_t count = in.u16be();
    const int64_t strings = in.u16be();
    if (!in.ok() || 6 + int64_t{count} * 12 > name.length) return false;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t platform = in.u16be(), encoding = in.u16be(), language = in.u16be(), id = in.u16be();
        const int32_t length = in.u16be(), offset = in.u16be();
        if (platform != font.platform || encoding != font.encoding || language != font.language || id > 5) continue;
        ByteReader text = name.at(strings + offset);
        if (!text.ok() || length > text.remaining()) continue;
        char*& slot = font.names[kNameSlot[id]];
        Free(slot);
        slot = copyName(text, length, platform == 3);
    }
    return in.ok();
}

bool readLoca(TTFONT& font, const Table& loca) {
    const int32_t count = font.numGlyphs + 1;
    if (int64_t{count} * (font.indexToLocFormat != 0 ? 4 : 2) > loca.length) return false;
    font.loca = static_cast<int32_t*>(Alloc(count, sizeof(int32_t)));
    ByteReader in = loca.reader();
    for (int32_t i = 0; i < count; ++i) {
        const int64_t offset = font.indexToLocFormat != 0 ? in.u32be() : int64_t{in.u16be()} * 2;
        font.loca[i] = static_cast<int32_t>(std::min<int64_t>(offset, INT32_MAX));
    }
    return in.ok();
}

int32_t readCmap(TTFONT& font, const Table& cmap) {
    ByteReader in = cmap.at(2);
    const int32_t count = in.u16be();
    if (!in.ok() || 4 + int64_t{count} * 8 > cmap.length) return TTFONT_MISSING_TABLE;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t platform = in.u16be(), encoding = in.u16be();
        const uint32_t offset = in.u32be();
        if (platform != font.platform || encoding != font.encoding) continue;
        ByteReader sub = cmap.at(offset);
        const int32_t format = sub.u16be(), length = sub.u16be();
        if (!sub.ok()) return TTFONT_MISSING_TABLE;
        if (format != 0 && format != 4) return TTFONT_BAD_FORMAT;
        const int32_t smallest = format == 0 ? 6 + 256 : 16;
        if (length < smallest || offset + int64_t{length} > cmap.length) return TTFONT_MISSING_TABLE;
        font.cmapFormat = static_cast<int16_t>(format);
        font.cmap = static_cast<uint8_t*>(Alloc(1, length));
        std::memcpy(font.cmap, cmap.bytes + offset, static_cast<size_t>(length));
        return TTFONT_OK;
    }
    return TTFONT_NO_SUBTABLE;
}

// One coordinate per point: a byte whose sign the `positive` flag gives, the previous value (`same`), or a
// 16-bit delta; summed into absolute values.
void readCoordinates(ByteReader& in, const uint8_t* flags, int32_t count, uint8_t shortBit, uint8_t sameBit,
                     int16_t TTPOINT::*field, TTPOINT* points) {
    int32_t value = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (flags[i] & shortBit) {
            const int32_t delta = in.u8();
            value += (flags[i] & sameBit) ? delta : -delta;
        } else if (!(flags[i] & sameBit)) {
            value += in.i16be();
        }
        points[i].*field = static_cast<int16_t>(value);
    }
}

void freeContours(TTGLYPH& glyph) {
    for (int32_t c = 0; c < glyph.contourCount; ++c) Free(glyph.contours[c].points);
    Free(glyph.contours);
    glyph.contours = nullptr;
    glyph.contourCount = 0;
}

// A simple glyph's outline; false (the glyph left without contours) when it does not read.
bool readOutline(ByteReader& in, int32_t contourCount, TTGLYPH& glyph, int64_t& pointBudget) {
    glyph.contours = static_cast<TTCONTOUR*>(Alloc(contourCount, sizeof(TTCONTOUR)));
    glyph.contourCount = static_cast<int16_t>(contourCount);
    int32_t pointCount = 0;
    for (int32_t c = 0; c < contourCount; ++c) {
        const int32_t end = in.u16be() + 1;
        if (!in.ok() || end <= pointCount) return false;
        glyph.contours[c].pointCount = static_cast<uint16_t>(end - pointCount);
        pointCount = end;
    }
    if (pointCount > pointBudget || !in.skip(in.u16be())) return false;
    pointBudget -= pointCount;
    // Flags, then x and then y for all the glyph's points; the points are handed to the contours afterwards.
    auto* flags = static_cast<uint8_t*>(Alloc(1, pointCount));
    auto* points = static_cast<TTPOINT*>(Alloc(pointCount, sizeof(TTPOINT)));
    for (int32_t i = 0; i < pointCount && in.ok();) {
        const uint8_t flag = in.u8();
        int32_t repeat = (flag & 0x08) ? in.u8() : 0;
        if (i + 1 + repeat > pointCount) in.fail();
        for (flags[i++] = flag; repeat > 0 && i < pointCount; --repeat) flags[i++] = flag;
    }
    readCoordinates(in, flags, pointCount, 0x02, 0x10, &TTPOINT::x, points);
    readCoordinates(in, flags, pointCount, 0x04, 0x20, &TTPOINT::y, points);
    const bool read = in.ok();
    for (int32_t c = 0, first = 0; read && c < contourCount; first += glyph.contours[c++].pointCount) {
        TTCONTOUR& contour = glyph.contours[c];
        contour.points = static_cast<TTPOINT*>(Alloc(contour.pointCount, sizeof(TTPOINT)));
        for (int32_t i = 0; i < contour.pointCount; ++i) {
            contour.points[i] = points[first + i];
            contour.points[i].kind = (flags[first + i] & 0x01) ? TTPOINT_ON_CURVE : TTPOINT_OFF_CURVE;
        }
    }
    Free(points);
    Free(flags);
    return read;
}

void readGlyphs(TTFONT& font, const Table& glyf) {
    font.glyphs = static_cast<TTGLYPH*>(Alloc(font.numGlyphs, sizeof(TTGLYPH)));
    int64_t pointBudget = kPointsPerByte * font.imageLength + kPointAllowance;
    for (int32_t g = 0; g < font.numGlyphs; ++g) {
        const int64_t start = font.loca[g], end = font.loca[g + 1];
        if (start >= end || end > glyf.length) continue;
        ByteReader in(glyf.bytes + start, end - start);
        TTGLYPH& glyph = font.glyphs[g];
        const int32_t contourCount = in.i16be();
        glyph.xMin = in.i16be(), glyph.yMin = in.i16be(), glyph.xMax = in.i16be(), glyph.yMax = in.i16be();
        if (!in.ok()) {
            glyph = TTGLYPH{};
        } else if (contourCount > 0 && !readOutline(in, contourCount, glyph, pointBudget)) {
            freeContours(glyph);
        }
    }
}

bool readHhea(TTFONT& font, const Table& hhea) {
    ByteReader in = hhea.at(4);
    font.ascender = in.i16be(), font.descender = in.i16be(), font.lineGap = in.i16be();
    in.seek(34);
    font.numberOfHMetrics = in.u16be();
    return in.ok() && font.numberOfHMetrics >= 1 && font.numberOfHMetrics <= font.numGlyphs;
}

bool readHmtx(TTFONT& font, const Table& hmtx) {
    const int32_t full = font.numberOfHMetrics;
    if (int64_t{full} * 4 + int64_t{font.numGlyphs - full} * 2 > hmtx.length) return false;
    ByteReader in = hmtx.reader();
    uint16_t advance = 0;
    for (int32_t g = 0; g < font.numGlyphs; ++g) {
        TTGLYPH& glyph = font.glyphs[g];
        if (g < full) advance = in.u16be();
        glyph.advanceWidth = advance;
        glyph.leftSideBearing = in.i16be();
        glyph.rightSideBearing =
            static_cast<int16_t>(glyph.xMin + glyph.advanceWidth - glyph.leftSideBearing - glyph.xMax);
    }
    return in.ok();
}

// The first subtable, when it is a horizontal format 0 table of kerning values.
void readKern(TTFONT& font, const Table& kern) {
    ByteReader in = kern.reader();
    const int32_t version = in.u16be();
    in.seek(8);
    const int32_t coverage = in.u16be();
    const int32_t pairs = in.u16be();
    if (!in.ok() || version != 0 || (coverage >> 8) != 0 || (coverage & 0x02) != 0) return;
    if (18 + int64_t{pairs} * 6 > kern.length) return;
    font.kerning = static_cast<TTKERN*>(Alloc(std::max(pairs, 1), sizeof(TTKERN)));
    in.seek(18);
    for (int32_t i = 0; i < pairs; ++i) {
        font.kerning[i].left = in.u16be();
        font.kerning[i].right = in.u16be();
        font.kerning[i].value = in.i16be();
    }
    font.kerningCount = static_cast<uint16_t>(pairs);
}

// The tables in their order; the first error stops.
int32_t readTables(TTFONT& font, const uint8_t* image) {
    ByteReader offsets(image, font.imageLength);
    offsets.seek(4);
    font.numTables = offsets.u16be();
    if (!offsets.ok() || 12 + int64_t{font.numTables} * 16 > font.imageLength) return TTFONT_MISSING_TABLE;
    Table head, maxp, name, loca, cmap, glyf, hhea, hmtx, kern;
    if (!TTFindTable(font, image, tag("head"), head) || !readHead(font, head)) return TTFONT_MISSING_TABLE;
    if (!TTFindTable(font, image, tag("maxp"), maxp) || !readMaxp(font, maxp)) return TTFONT_MISSING_TABLE;
    if (!TTFindTable(font, image, tag("name"), name) || !readNames(font, name)) return TTFONT_MISSING_TABLE;
    if (!TTFindTable(font, image, tag("loca"), loca) || !readLoca(font, loca)) return TTFONT_MISSING_TABLE;
    if (!TTFindTable(font, image, tag("cmap"), cmap)) return TTFONT_MISSING_TABLE;
    if (const int32_t error = readCmap(font, cmap); error != TTFONT_OK) return error;
    if (!TTFindTable(font, image, tag("glyf"), glyf)) return TTFONT_MISSING_TABLE;
    readGlyphs(font, glyf);
    if (!TTFindTable(font, image, tag("hhea"), hhea) || !readHhea(font, hhea)) return TTFONT_MISSING_TABLE;
    if (!TTFindTable(font, image, tag("hmtx"), hmtx) || !readHmtx(font, hmtx)) return TTFONT_MISSING_TABLE;
    if (TTFindTable(font, image, tag("kern"), kern)) readKern(font, kern);
    return TTFONT_OK;
}

// The whole file in a tracked block; NULL when it cannot be read. The file is never open while memory is taken.
uint8_t* readImage(const char* path, int32_t& length) {
    DVX_FILE file = platform::openForReading(path);
    if (file < 0) return nullptr;
    const int64_t size = platform::fileLength(file);
    platform::closeFile(file);
    if (size <= 0 || size > INT32_MAX) return nullptr;
    auto* image = static_cast<uint8_t*>(Alloc(1, static_cast<int32_t>(size)));
    file = platform::openForReading(path);
    const int64_t read = file < 0 ? -1 : platform::readAt(file, 0, image, static_cast<size_t>(size));
    platform::closeFile(file);
    if (read != size) {
        Free(image);
        return nullptr;
    }
    length = static_cast<int32_t>(size);
    return image;
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

TTFONT* Read_TTFONT(const char* path, int32_t platform, int32_t encoding, int32_t language) {
    auto* font = static_cast<TTFONT*>(Alloc(1, sizeof(TTFONT)));
    font->platform = static_cast<int16_t>(platform);
    font->encoding = static_cast<int16_t>(encoding);
    font->language = static_cast<int16_t>(language);
    font->image = path == nullptr ? nullptr : readImage(path, font->imageLength);
    if (font->image == nullptr) {
        font->error = TTFONT_CANNOT_OPEN;
        return font;
    }
    font->error = static_cast<int16_t>(readTables(*font, font->image));
    Free(font->image);
    font->image = nullptr;
    return font;
}

void Free_TTFONT(TTFONT* font) {
    if (font == nullptr) return;
    if (font->glyphs != nullptr) {
        for (int32_t g = 0; g < font->numGlyphs; ++g) freeContours(font->glyphs[g]);
        Free(font->glyphs);
    }
    Free(font->cmap);
    Free(font->loca);
    Free(font->kerning);
    Free(font->image);
    for (char* name : font->names) Free(name);
    Free(font);
}

int32_t TTGlyphIndex(TTFONT* font, int32_t code) {
    if (font == nullptr) return 0;
    font->error = TTFONT_OK;
    if (font->cmap == nullptr) {
        font->error = TTFONT_NO_CMAP;
        return 0;
    }
    ByteReader in(font->cmap, 4);
    in.u16be();
    const int64_t length = in.u16be();
    int64_t glyph = 0;
    if (code < 0 || code > 0xFFFF) return 0;
    if (font->cmapFormat == 0) {
        if (code < 256) glyph = font->cmap[6 + code];
    } else {
        ByteReader table(font->cmap, length);
        table.seek(6);
        const int32_t segments = table.u16be() / 2;
        const int64_t ends = 14, starts = 16 + 2 * int64_t{segments}, deltas = starts + 2 * int64_t{segments};
        const int64_t ranges = deltas + 2 * int64_t{segments};
        for (int32_t s = 0; s < segments && table.ok(); ++s) {
            table.seek(ends + 2 * s);
            if (table.u16be() < code) continue;
            table.seek(starts + 2 * s);
            const int32_t start = table.u16be();
            table.seek(deltas + 2 * s);
            const int32_t delta = table.u16be();
            table.seek(ranges + 2 * s);
            const int32_t rangeOffset = table.u16be();
            if (!table.ok() || code < start) break;
            if (rangeOffset == 0) {
                glyph = (code + delta) & 0xFFFF;
            } else {
                table.seek(ranges + 2 * s + rangeOffset + 2 * int64_t{code - start});
                const int32_t value = table.u16be();
                glyph = table.ok() && value != 0 ? (value + delta) & 0xFFFF : 0;
            }
            break;
        }
    }
    return glyph < font->numGlyphs ? static_cast<int32_t>(glyph) : 0;
}

int32_t TTKernValue(const TTFONT* font, int32_t left, int32_t right) {
    if (font == nullptr || font->kerning == nullptr || font->kerningCount == 0) return 0;
    const uint32_t key = static_cast<uint32_t>(left) << 16 | static_cast<uint32_t>(right & 0xFFFF);
    int32_t low = 0, high = font->kerningCount - 1;
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        const uint32_t here = uint32_t{font->kerning[middle].left} << 16 | font->kerning[middle].right;
        if (here == key) return font->kerning[middle].value;
        if (here < key) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return 0;
}
