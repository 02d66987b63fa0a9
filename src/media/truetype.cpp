// TrueType font files: the tables head, maxp, name, loca, cmap, glyf, hhea, hmtx and kern. The file is read whole
// into memory (the file closed before anything is allocated) and every table is read through a bounds-checked
// reader: a required table that does not fit gives error 2, a glyph that does not read is empty, and a kern
// table that does not read is ignored. A composite glyph is given the contours of its components, placed.
#include <algorithm>
#include <cmath>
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

// One coordinate per point, as the flags code it: a byte whose sign the `same` bit gives, the previous value
// (`same` bit without `short`), or a 16-bit delta; summed into absolute values, read from the glyph's bytes in
// place. False when the glyph does not hold them.
template <uint8_t kShort, uint8_t kSame, int16_t TTPOINT::*kField>
bool readCoordinates(ByteReader& in, const uint8_t* flags, int32_t count, TTPOINT* points) {
    const int64_t room = in.remaining();
    const uint8_t* const start = in.take(0);
    if (start == nullptr) return false;
    // At most two bytes a point: with that much room, nothing needs counting first.
    if (room < 2 * int64_t{count}) {
        int64_t bytes = 0;
        for (int32_t i = 0; i < count; ++i) bytes += (flags[i] & kShort) ? 1 : (flags[i] & kSame) ? 0 : 2;
        if (bytes > room) {
            in.fail();
            return false;
        }
    }
    const uint8_t* at = start;
    int32_t value = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (flags[i] & kShort) {
            const int32_t delta = *at++;
            value += (flags[i] & kSame) ? delta : -delta;
        } else if (!(flags[i] & kSame)) {
            value += static_cast<int16_t>(at[0] << 8 | at[1]);
            at += 2;
        }
        points[i].*kField = static_cast<int16_t>(value);
    }
    return in.skip(at - start);
}

// The flags of `count` points, a flag with bit 0x08 followed by the number of times it repeats; false when they
// run past the glyph or past the points.
bool readFlags(ByteReader& in, uint8_t* flags, int32_t count) {
    const int64_t room = in.remaining();
    const uint8_t* const start = in.take(0);
    if (start == nullptr) return false;
    const uint8_t *at = start, *const end = start + room;
    for (int32_t i = 0; i < count;) {
        if (at == end) return false;
        const uint8_t flag = *at++;
        int32_t repeat = 0;
        if (flag & 0x08) {
            if (at == end) return false;
            repeat = *at++;
        }
        if (i + 1 + repeat > count) return false;
        for (flags[i++] = flag; repeat > 0; --repeat) flags[i++] = flag;
    }
    return in.skip(at - start);
}

// A glyph's contour records and all their points are one block: the records, then the points in contour order,
// each contour pointing at its part of them.
void freeContours(TTGLYPH& glyph) {
    Free(glyph.contours);
    glyph.contours = nullptr;
    glyph.contourCount = 0;
}

void makeContours(TTGLYPH& glyph, int32_t contourCount, int32_t pointCount) {
    static_assert(sizeof(TTCONTOUR) % alignof(TTPOINT) == 0);
    constexpr int64_t kContourBytes = sizeof(TTCONTOUR), kPointBytes = sizeof(TTPOINT);
    const int64_t bytes = int64_t{contourCount} * kContourBytes + int64_t{pointCount} * kPointBytes;
    glyph.contours = static_cast<TTCONTOUR*>(Alloc(1, static_cast<int32_t>(bytes)));
    glyph.contourCount = static_cast<int16_t>(contourCount);
    glyph.contours[0].points = reinterpret_cast<TTPOINT*>(glyph.contours + contourCount);
}

void sharePoints(TTGLYPH& glyph) {
    for (int32_t c = 1; c < glyph.contourCount; ++c) {
        glyph.contours[c].points = glyph.contours[c - 1].points + glyph.contours[c - 1].pointCount;
    }
}

// What reading the glyphs shares: the glyf table, the points the font may still take, a buffer for the flags of
// one glyph, and for composite glyphs the state of each glyph.
struct GlyphReading {
    TTFONT& font;
    const Table& glyf;
    int64_t pointBudget;
    uint8_t* flags;
    int32_t flagRoom;
    uint8_t* state;  // kResolved, kComposite or kResolving
};

constexpr uint8_t kResolved = 0, kComposite = 1, kResolving = 2, kUnresolvable = 3;
// A composite of more points than this is refused (its block stays far below 2 GB).
constexpr int64_t kMostCompositePoints = 1 << 22;
// Components of components deeper than this are refused, as are loops.
constexpr int32_t kDeepestComponent = 16;

// A simple glyph's outline; false (the glyph left without contours) when it does not read.
bool readOutline(GlyphReading& r, ByteReader& in, int32_t contourCount, TTGLYPH& glyph) {
    // The end points first: the counts they give size the block of points.
    const int64_t endsAt = in.position();
    int32_t pointCount = 0;
    for (int32_t c = 0; c < contourCount; ++c) {
        const int32_t end = in.u16be() + 1;
        if (!in.ok() || end <= pointCount) return false;
        pointCount = end;
    }
    if (pointCount > r.pointBudget || !in.skip(in.u16be())) return false;
    r.pointBudget -= pointCount;
    makeContours(glyph, contourCount, pointCount);
    const int64_t flagsAt = in.position();
    in.seek(endsAt);
    for (int32_t c = 0, first = 0; c < contourCount; ++c) {
        const int32_t end = in.u16be() + 1;
        glyph.contours[c].pointCount = static_cast<uint16_t>(end - first);
        first = end;
    }
    sharePoints(glyph);
    in.seek(flagsAt);
    if (pointCount > r.flagRoom) {
        Free(r.flags);
        r.flagRoom = std::max(pointCount, 2 * r.flagRoom);
        r.flags = static_cast<uint8_t*>(Alloc(1, r.flagRoom));
    }
    uint8_t* const flags = r.flags;
    TTPOINT* const points = glyph.contours[0].points;
    if (!readFlags(in, flags, pointCount) || !readCoordinates<0x02, 0x10, &TTPOINT::x>(in, flags, pointCount, points) ||
        !readCoordinates<0x04, 0x20, &TTPOINT::y>(in, flags, pointCount, points)) {
        return false;
    }
    for (int32_t i = 0; i < pointCount; ++i) {
        points[i].kind = (flags[i] & 0x01) ? TTPOINT_ON_CURVE : TTPOINT_OFF_CURVE;
    }
    return true;
}

// The bytes of a glyph's description, empty when loca gives none or points outside the table.
ByteReader glyphBytes(const GlyphReading& r, int32_t g) {
    const int64_t start = r.font.loca[g], end = r.font.loca[g + 1];
    if (start >= end || end > r.glyf.length) return ByteReader(nullptr, 0);
    return ByteReader(r.glyf.bytes + start, end - start);
}

// Component flags.
constexpr uint16_t kArgsAreWords = 0x0001, kArgsAreOffsets = 0x0002, kOneScale = 0x0008, kMoreComponents = 0x0020,
                   kTwoScales = 0x0040, kTwoByTwo = 0x0080, kScaledOffsets = 0x0800;

// One component record: the glyph it places, and how. The matrix maps (x, y) to (xx x + xy y, yx x + yy y), its
// entries in 2.14 fixed point; without one it is the identity.
struct Component {
    uint16_t flags;
    int32_t glyph;
    int32_t arg1, arg2;
    bool transformed;
    int32_t xx, xy, yx, yy;
};

bool readComponent(ByteReader& in, Component& c) {
    c.flags = in.u16be();
    c.glyph = in.u16be();
    const bool offsets = (c.flags & kArgsAreOffsets) != 0;
    if (c.flags & kArgsAreWords) {
        c.arg1 = offsets ? in.i16be() : in.u16be();
        c.arg2 = offsets ? in.i16be() : in.u16be();
    } else {
        c.arg1 = offsets ? static_cast<int8_t>(in.u8()) : in.u8();
        c.arg2 = offsets ? static_cast<int8_t>(in.u8()) : in.u8();
    }
    c.xx = c.yy = 1 << 14, c.xy = c.yx = 0;
    c.transformed = (c.flags & (kOneScale | kTwoScales | kTwoByTwo)) != 0;
    if (c.flags & kTwoByTwo) {
        c.xx = in.i16be(), c.yx = in.i16be(), c.xy = in.i16be(), c.yy = in.i16be();
    } else if (c.flags & kTwoScales) {
        c.xx = in.i16be(), c.yy = in.i16be();
    } else if (c.flags & kOneScale) {
        c.xx = c.yy = in.i16be();
    }
    return in.ok();
}

// a x b / 2^14, rounded half away from zero: each term of the transformation, as integer outlines round it.
int32_t scaled(int32_t a, int32_t b) {
    const int64_t product = int64_t{a} * b;
    const int64_t rounded = ((product < 0 ? -product : product) + (1 << 13)) >> 14;
    return static_cast<int32_t>(product < 0 ? -rounded : rounded);
}

int16_t clampToInt16(int64_t v) {
    return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

bool resolveComposite(GlyphReading& r, int32_t g, int32_t depth);

// The components of a composite glyph, each resolved first; their contour and point totals. False for a
// component that is missing, loops back or lies too deep.
bool gatherComponents(GlyphReading& r, int32_t g, int32_t depth, int32_t& contours, int64_t& points) {
    ByteReader in = glyphBytes(r, g);
    in.skip(10);
    contours = 0, points = 0;
    Component c{};
    do {
        if (!readComponent(in, c) || c.glyph >= r.font.numGlyphs) return false;
        if (r.state[c.glyph] == kResolving || r.state[c.glyph] == kUnresolvable) return false;
        if (r.state[c.glyph] == kComposite &&
            (depth >= kDeepestComponent || !resolveComposite(r, c.glyph, depth + 1))) {
            return false;
        }
        const TTGLYPH& part = r.font.glyphs[c.glyph];
        contours += part.contourCount;
        for (int32_t k = 0; k < part.contourCount; ++k) points += part.contours[k].pointCount;
        if (contours > INT16_MAX || points > std::min<int64_t>(r.pointBudget, kMostCompositePoints)) return false;
    } while (c.flags & kMoreComponents);
    return true;
}

// Lays each component's points into the composite's block: through its matrix, then moved by its offset, or so
// that its point arg2 lands on the composite's point arg1.
bool placeComponents(GlyphReading& r, int32_t g, TTGLYPH& glyph) {
    ByteReader in = glyphBytes(r, g);
    in.skip(10);
    TTPOINT* const points = glyph.contours[0].points;
    int32_t contour = 0, placed = 0;
    Component c{};
    do {
        readComponent(in, c);
        const TTGLYPH& part = r.font.glyphs[c.glyph];
        int32_t count = 0;
        for (int32_t k = 0; k < part.contourCount; ++k) {
            glyph.contours[contour++].pointCount = part.contours[k].pointCount;
            count += part.contours[k].pointCount;
        }
        if (count == 0) continue;
        // A glyph's points are one run in contour order, so the component's are copied as one.
        const TTPOINT* const from = part.contours[0].points;
        TTPOINT* const to = points + placed;
        auto transform = [&c](TTPOINT p) {
            if (c.transformed) {
                const int32_t x = scaled(p.x, c.xx) + scaled(p.y, c.xy), y = scaled(p.x, c.yx) + scaled(p.y, c.yy);
                p.x = clampToInt16(x), p.y = clampToInt16(y);
            }
            return p;
        };
        int64_t dx, dy;
        if (c.flags & kArgsAreOffsets) {
            dx = c.arg1, dy = c.arg2;
            if ((c.flags & kScaledOffsets) && c.transformed) {
                dx = std::lround(c.arg1 * std::hypot(c.xx, c.xy) / 16384.0);
                dy = std::lround(c.arg2 * std::hypot(c.yx, c.yy) / 16384.0);
            }
        } else {
            // The component's point arg2, through its matrix, lands on the composite's point arg1.
            if (c.arg1 >= placed || c.arg2 >= count) return false;
            const TTPOINT matched = transform(from[c.arg2]);
            dx = points[c.arg1].x - matched.x, dy = points[c.arg1].y - matched.y;
        }
        for (int32_t i = 0; i < count; ++i) {
            const TTPOINT p = transform(from[i]);
            to[i] = {clampToInt16(p.x + dx), clampToInt16(p.y + dy), p.kind};
        }
        placed += count;
    } while (c.flags & kMoreComponents);
    sharePoints(glyph);
    return true;
}

// A composite glyph's outline: the contours of its components, components of components included, placed as its
// records say. A composite that cannot be resolved is left without contours.
bool resolveComposite(GlyphReading& r, int32_t g, int32_t depth) {
    r.state[g] = kResolving;
    int32_t contours = 0;
    int64_t points = 0;
    TTGLYPH& glyph = r.font.glyphs[g];
    bool resolved = gatherComponents(r, g, depth, contours, points);
    if (resolved && contours > 0) {
        r.pointBudget -= points;
        makeContours(glyph, contours, static_cast<int32_t>(points));
        resolved = placeComponents(r, g, glyph);
        if (!resolved) freeContours(glyph);
    }
    // A composite that uses this one fails with it, whichever of the two is resolved first.
    r.state[g] = resolved ? kResolved : kUnresolvable;
    return resolved;
}

void readGlyphs(TTFONT& font, const Table& glyf) {
    font.glyphs = static_cast<TTGLYPH*>(Alloc(font.numGlyphs, sizeof(TTGLYPH)));
    GlyphReading r{font, glyf, kPointsPerByte * font.imageLength + kPointAllowance, nullptr, 0, nullptr};
    r.state = static_cast<uint8_t*>(Alloc(1, std::max<int32_t>(font.numGlyphs, 1)));
    bool composites = false;
    for (int32_t g = 0; g < font.numGlyphs; ++g) {
        ByteReader in = glyphBytes(r, g);
        if (in.length() == 0) continue;
        TTGLYPH& glyph = font.glyphs[g];
        const int32_t contourCount = in.i16be();
        glyph.xMin = in.i16be(), glyph.yMin = in.i16be(), glyph.xMax = in.i16be(), glyph.yMax = in.i16be();
        if (!in.ok()) {
            glyph = TTGLYPH{};
        } else if (contourCount > 0 && !readOutline(r, in, contourCount, glyph)) {
            freeContours(glyph);
        } else if (contourCount < 0) {
            r.state[g] = kComposite;
            composites = true;
        }
    }
    // Components may come after the glyphs that use them: composites are resolved once every simple glyph is read.
    for (int32_t g = 0; composites && g < font.numGlyphs; ++g) {
        if (r.state[g] == kComposite) resolveComposite(r, g, 0);
    }
    Free(r.state);
    Free(r.flags);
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
    // The lookup bisects the pairs: a file that does not sort them (as it should) is sorted here.
    auto key = [](const TTKERN& pair) { return uint32_t{pair.left} << 16 | pair.right; };
    auto before = [&](const TTKERN& a, const TTKERN& b) { return key(a) < key(b); };
    if (!std::is_sorted(font.kerning, font.kerning + pairs, before))
        std::sort(font.kerning, font.kerning + pairs, before);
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
