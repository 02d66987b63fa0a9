// TrueType fonts: FreeType, which we did not write, agrees on glyph indices, outlines, advances, kerning and
// names; cut and corrupted files give an error code or empty glyphs, never a fault.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H

#include <array>
#include <cstring>

#include "dalvex/font.h"
#include "dalvex/scene.h"
#include "freetype_support.h"
#include "media/truetype_lookup.h"
#include "media_support.h"

using namespace media_test;

namespace {

// Entry 1, Liberation Serif, is also the base of the error code test and the damage test. The full
// name check in the metrics test expects one of exactly these two families, so adding or swapping
// a font here means changing that check too.
const char* const fonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"};
// Given both to FreeType's character map choice in open() and to Read_TTFONT, so that the two
// readers look characters up in the same subtable.
constexpr int32_t kWindows = 3, kUnicode = 1, kUsEnglish = 0x409;

// The number of subtables of a font file's kern table, 0 without one.
int32_t kernSubtables(const Bytes& file) {
    // Font files are big-endian: the table count is in bytes 4 and 5, and 16-byte directory
    // records follow from byte 12. A record has its tag at +0 and the table's file offset at +8,
    // which is where 20 + 16 * i comes from. For i = 2 the tag starts at 44 and the offset at 52.
    const int32_t tables = file[4] << 8 | file[5];
    for (int32_t i = 0; i < tables; ++i) {
        if (std::memcmp(&file[12 + 16 * i], "kern", 4) != 0) continue;
        // The top byte is widened to size_t before the shift by 24, since in int a byte of 0x80 or
        // more would reach the sign bit. The other three bytes fit in int after their shifts.
        const size_t at =
            size_t{file[20 + 16 * i]} << 24 | file[21 + 16 * i] << 16 | file[22 + 16 * i] << 8 | file[23 + 16 * i];
        // The table opens with a 2-byte version, so the subtable count is the next 16-bit value.
        return file[at + 2] << 8 | file[at + 3];
    }
    return 0;
}

// Gives each test its own FreeType library, started after the base fixture's set-up and closed
// before its tear-down. FT_Done_FreeType also releases faces that are still open, which covers a
// test that a failed ASSERT ends early.
class TrueType : public MediaTest {
  protected:
    void SetUp() override {
        MediaTest::SetUp();
        // A fatal failure here keeps the test body from running, so the tests can use library_
        // without checking it.
        ASSERT_EQ(FT_Init_FreeType(&library_), 0);
    }
    void TearDown() override {
        FT_Done_FreeType(library_);
        MediaTest::TearDown();
    }
    // The face with its Windows Unicode character map selected.
    FT_Face open(const char* path) {
        // Stays null if the file cannot be opened. The loop below is then skipped and the caller
        // gets null, which is why each caller asserts on the result before using it.
        FT_Face face = nullptr;
        EXPECT_EQ(FT_New_Face(library_, path, 0, &face), 0);
        // Without a matching map the face keeps the one FreeType selected by itself, and the
        // lookups of the two readers would no longer be comparable.
        for (int i = 0; face != nullptr && i < face->num_charmaps; ++i) {
            if (face->charmaps[i]->platform_id == kWindows && face->charmaps[i]->encoding_id == kUnicode) {
                FT_Set_Charmap(face, face->charmaps[i]);
            }
        }
        return face;
    }
    FT_Library library_ = nullptr;
};

// Reads each font with both libraries and compares header fields, the glyph index of each 16-bit
// character code, and the name strings.
TEST_F(TrueType, FreeTypeAgreesOnMetricsCharactersAndNames) {
    for (const char* path : fonts) {
        SCOPED_TRACE(path);
        FT_Face face = open(path);
        ASSERT_NE(face, nullptr);
        TTFONT* font = Read_TTFONT(path, kWindows, kUnicode, kUsEnglish);
        ASSERT_EQ(font->error, TTFONT_OK);
        EXPECT_EQ(font->image, nullptr);
        EXPECT_EQ(font->numGlyphs, face->num_glyphs);
        EXPECT_EQ(font->unitsPerEm, face->units_per_EM);
        EXPECT_EQ(font->xMin, face->bbox.xMin);
        EXPECT_EQ(font->yMax, face->bbox.yMax);
        // The face structure has its own ascender and descender, which FreeType may take from
        // another table. Comparing with the raw hhea table checks the fields against their real
        // source.
        const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
        EXPECT_EQ(font->ascender, hhea->Ascender);
        EXPECT_EQ(font->descender, hhea->Descender);
        EXPECT_EQ(font->lineGap, hhea->Line_Gap);
        EXPECT_EQ(font->numberOfHMetrics, hhea->number_Of_HMetrics);
        EXPECT_EQ(font->cmapFormat, 4);
        int32_t differing = 0;
        // The counter is 32 bits wide, so it can pass 0xFFFF and end the loop. Differences are
        // added up and checked once, so a broken lookup gives one failure and not up to 65536 of
        // them.
        for (int32_t code = 0; code <= 0xFFFF; ++code) {
            differing += TTGlyphIndex(font, code) != static_cast<int32_t>(FT_Get_Char_Index(face, code));
        }
        EXPECT_EQ(differing, 0);
        // Codes the font has no glyph for were among the lookups above, and they must not leave an
        // error behind.
        EXPECT_EQ(font->error, TTFONT_OK);

        // Name ids 0, 1, 4, 2, 3, 5, as the low bytes of their UTF-16 characters.
        const int32_t ids[6] = {0, 1, 4, 2, 3, 5};
        // A font may store a name for several platforms and languages. Only records matching the
        // three values given to Read_TTFONT can be compared with what it kept.
        for (FT_UInt i = 0; i < FT_Get_Sfnt_Name_Count(face); ++i) {
            FT_SfntName name;
            FT_Get_Sfnt_Name(face, i, &name);
            if (name.platform_id != kWindows || name.encoding_id != kUnicode || name.language_id != kUsEnglish ||
                name.name_id > 5) {
                continue;
            }
            std::string expected;
            // string_len counts bytes, and each character is two bytes with the high one first.
            // Starting at 1 and stepping by 2 keeps the low bytes: 00 44 00 65 becomes "De".
            for (FT_UInt k = 1; k < name.string_len; k += 2) expected += static_cast<char>(name.string[k]);
            // names is indexed by position in ids, not by name id: id 4 is in slot 2 and id 2 in
            // slot 3. The filter above let only ids 0 to 5 through, so the search always finds one
            // and slot stays within 0 to 5.
            const int32_t slot = static_cast<int32_t>(std::find(ids, ids + 6, name.name_id) - ids);
            ASSERT_NE(font->names[slot], nullptr) << name.name_id;
            EXPECT_EQ(font->names[slot], expected);
        }
        // Slot 2 holds name id 4. This check with literal strings does not depend on the loop
        // having met that record.
        EXPECT_STREQ(font->names[2],
                     std::string(face->family_name) == "DejaVu Sans" ? "DejaVu Sans" : "Liberation Serif");
        Free_TTFONT(font);
        FT_Done_Face(face);
    }
}

// Compares whole fonts glyph by glyph, then their kerning. ASSERT is used inside the loops because
// after one wrong count the indices that follow would no longer line up.
TEST_F(TrueType, FreeTypeAgreesOnEveryOutlineAdvanceAndKerningPair) {
    int32_t composites = 0;
    for (const std::string& file : dejaVuAndLiberationFonts()) {
        const char* path = file.c_str();
        SCOPED_TRACE(path);
        FT_Face face = open(path);
        ASSERT_NE(face, nullptr);
        TTFONT* font = Read_TTFONT(path, kWindows, kUnicode, kUsEnglish);
        ASSERT_EQ(font->error, TTFONT_OK);
        int32_t simple = 0, composite = 0;
        for (int32_t g = 0; g < font->numGlyphs; ++g) {
            SCOPED_TRACE(g);
            // With FT_LOAD_NO_RECURSE a composite glyph stays a composite and is not turned into
            // an outline, so its format can be read here. The second load reuses the same glyph
            // slot, so isComposite has to be taken before it.
            ASSERT_EQ(FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_RECURSE), 0);
            const bool isComposite = face->glyph->format == FT_GLYPH_FORMAT_COMPOSITE;
            const int32_t shift = freeTypeShift(face, font, g);
            // Loads the glyph again with its components resolved into one outline, in font units
            // and without hinting, which is the form the reader's contours are compared in.
            ASSERT_EQ(FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
            const TTGLYPH& glyph = font->glyphs[g];
            const FT_Outline& outline = face->glyph->outline;
            ASSERT_EQ(glyph.contourCount, outline.n_contours);
            int32_t point = 0;
            for (int32_t c = 0; c < glyph.contourCount; ++c) {
                // FreeType keeps all points in one array and stores for each contour the index of
                // its last point. With contours of 4 and 3 points, the checks are 0 + 4 - 1 = 3
                // and then 4 + 3 - 1 = 6. point therefore runs on across contours and is not
                // reset.
                ASSERT_EQ(point + glyph.contours[c].pointCount - 1, outline.contours[c]);
                for (int32_t i = 0; i < glyph.contours[c].pointCount; ++i, ++point) {
                    const TTPOINT& p = glyph.contours[c].points[i];
                    // The shift applies to x alone; y has to match as it is.
                    ASSERT_EQ(p.x + shift, outline.points[point].x);
                    ASSERT_EQ(p.y, outline.points[point].y);
                    const bool on = FT_CURVE_TAG(outline.tags[point]) == FT_CURVE_TAG_ON;
                    ASSERT_EQ(p.kind, on ? TTPOINT_ON_CURVE : TTPOINT_OFF_CURVE);
                }
            }
            // Glyphs without contours, such as a space, count as neither kind, so the totals below
            // tell how many real outlines were compared.
            if (glyph.contourCount > 0) (isComposite ? composite : simple) += 1;
            ASSERT_EQ(glyph.advanceWidth, face->glyph->metrics.horiAdvance);
        }
        // Keeps the test from passing on a font whose glyphs are largely empty.
        EXPECT_GT(simple + composite, font->numGlyphs / 2);
        composites += composite;

        // Checked in both directions: pairs must be found where FreeType sees kerning, and none
        // where it does not.
        ASSERT_EQ(font->kerningCount > 0, FT_HAS_KERNING(face) != 0);
        // Only the first kerning subtable is read, where FreeType adds up the values of every subtable.
        if (kernSubtables(readFile(path)) > 1) {
            // The continue skips the clean-up at the end of the loop body, so both fonts are
            // released here.
            Free_TTFONT(font);
            FT_Done_Face(face);
            continue;
        }
        // Looks up each stored pair through the public search, not by its position, so a pair the
        // search cannot reach shows up as a wrong value.
        for (int32_t i = 0; i < font->kerningCount; ++i) {
            const TTKERN& pair = font->kerning[i];
            FT_Vector kerning;
            FT_Get_Kerning(face, pair.left, pair.right, FT_KERNING_UNSCALED, &kerning);
            ASSERT_EQ(TTKernValue(font, pair.left, pair.right), kerning.x) << pair.left << " " << pair.right;
        }
        // Random pairs also reach combinations the table does not list, for which FreeType reports
        // 0. The fixed seed makes a failure repeatable.
        std::mt19937 random(5);
        for (int trial = 0; trial < 20000; ++trial) {
            const int32_t left = random() % font->numGlyphs, right = random() % font->numGlyphs;
            FT_Vector kerning;
            FT_Get_Kerning(face, left, right, FT_KERNING_UNSCALED, &kerning);
            ASSERT_EQ(TTKernValue(font, left, right), kerning.x) << left << " " << right;
        }
        Free_TTFONT(font);
        FT_Done_Face(face);
    }
    // Counted over all fonts, since a single font may have no composites. Without one the
    // component code would have gone untested.
    EXPECT_GT(composites, 0);
}

// Read_TTFONT returns a font object even when it fails, with the reason in error, so each result
// here is both inspected and freed.
TEST_F(TrueType, UnreadableFontsTellWhyThroughTheirErrorCode) {
    const char* liberation = fonts[1];
    struct Case {
        const char* name;
        int32_t platform, encoding;
        int16_t error;
    };
    // Liberation Serif has no subtable for platform 7. It does have one for platform 1, encoding
    // 0, but in a format the reader does not take, so the two cases stop at different points.
    const Case cases[] = {{"no subtable for the platform", 7, 0, TTFONT_NO_SUBTABLE},
                          {"a subtable of format 6", 1, 0, TTFONT_BAD_FORMAT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTFONT* font = Read_TTFONT(liberation, c.platform, c.encoding, 0);
        EXPECT_EQ(font->error, c.error);
        EXPECT_EQ(font->glyphs, nullptr) << "reading stopped before the glyphs";
        // A lookup in a font without a character map returns glyph 0 and replaces error with
        // TTFONT_NO_CMAP. The reason for the failed read must therefore be checked before this
        // call.
        EXPECT_EQ(TTGlyphIndex(font, 'A'), 0);
        EXPECT_EQ(font->error, TTFONT_NO_CMAP);
        Free_TTFONT(font);
    }
    TTFONT* missing = Read_TTFONT(path("none.ttf").c_str(), kWindows, kUnicode, kUsEnglish);
    EXPECT_EQ(missing->error, TTFONT_CANNOT_OPEN);
    Free_TTFONT(missing);

    // Fields that would divide by zero or index past a table.
    const Bytes whole = readFile(liberation);
    // Finds a table's file offset through the directory. It gives 0 for an absent table, which as
    // an offset would mean the start of the file, so callers pass names that this font has.
    auto tableAt = [&](const char* name) -> size_t {
        const int32_t tables = whole[4] << 8 | whole[5];
        for (int32_t i = 0; i < tables; ++i) {
            if (std::memcmp(&whole[12 + 16 * i], name, 4) == 0) {
                const size_t at = 12 + 16 * i + 8;
                return size_t{whole[at]} << 24 | whole[at + 1] << 16 | whole[at + 2] << 8 | whole[at + 3];
            }
        }
        return 0;
    };
    // One 16-bit field to overwrite, given by its table and its byte offset within that table.
    struct Patch {
        const char* name;
        const char* table;
        size_t offset;
        uint16_t value;
    };
    const Patch patches[] = {{"unitsPerEm 0", "head", 18, 0},
                             {"no horizontal metrics", "hhea", 34, 0},
                             {"more horizontal metrics than glyphs", "hhea", 34, 0xFFFF},
                             {"a name count past the table", "name", 2, 0xFFFF}};
    for (const Patch& p : patches) {
        SCOPED_TRACE(p.name);
        Bytes bytes = whole;
        const size_t at = tableAt(p.table) + p.offset;
        // Written high byte first, as the file stores it. Each patch starts from a fresh copy of
        // the font, so only one field is wrong at a time.
        bytes[at] = static_cast<uint8_t>(p.value >> 8), bytes[at + 1] = static_cast<uint8_t>(p.value);
        saveBytes(path("patched.ttf"), bytes);
        TTFONT* font = Read_TTFONT(path("patched.ttf").c_str(), kWindows, kUnicode, kUsEnglish);
        // The tables are all present, but a table whose contents cannot be used is reported with
        // the same code as a missing one.
        EXPECT_EQ(font->error, TTFONT_MISSING_TABLE);
        Free_TTFONT(font);
    }
    // A kern table of format 2 is ignored and the read still succeeds.
    Bytes bytes = whole;
    // The 4-byte table header is followed by the subtable's version and length, 2 bytes each,
    // which puts its coverage field at 8. The high byte of that field is the format.
    bytes[tableAt("kern") + 8] = 2;
    saveBytes(path("kern2.ttf"), bytes);
    TTFONT* font = Read_TTFONT(path("kern2.ttf").c_str(), kWindows, kUnicode, kUsEnglish);
    EXPECT_EQ(font->error, TTFONT_OK);
    EXPECT_EQ(font->kerningCount, 0);
    EXPECT_EQ(TTKernValue(font, 36, 57), 0);
    Free_TTFONT(font);
}

TEST_F(TrueType, HandMadeCompositesMatchFreeTypeAndALoopGivesNoOutline) {
    // The fuzzer's seed font (fuzz/corpus/make.py): glyph 3 has contours that start off the curve; 4 places two
    // components by offsets with a scale and an x and y scale; 5 one by a 2 x 2 matrix and one by matched points;
    // 6 is a composite of those two composites with scaled offsets; 7 names itself.
    const std::string file = std::string(DALVEX_SOURCE_DIR) + "/fuzz/corpus/truetype/seed.ttf";
    TTFONT* font = Read_TTFONT(file.c_str(), kWindows, kUnicode, kUsEnglish);
    ASSERT_EQ(font->error, TTFONT_OK);
    ASSERT_EQ(font->numGlyphs, 8);
    FT_Face face = open(file.c_str());
    ASSERT_NE(face, nullptr);
    // Glyph 7 is left out because it has no outline to compare; it is checked after the loop.
    for (int32_t g = 1; g <= 6; ++g) {
        SCOPED_TRACE(g);
        const int32_t shift = freeTypeShift(face, font, g);
        ASSERT_EQ(FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
        const FT_Outline& outline = face->glyph->outline;
        const TTGLYPH& glyph = font->glyphs[g];
        ASSERT_EQ(glyph.contourCount, outline.n_contours);
        for (int32_t c = 0, point = 0; c < glyph.contourCount; ++c) {
            for (int32_t i = 0; i < glyph.contours[c].pointCount; ++i, ++point) {
                EXPECT_EQ(glyph.contours[c].points[i].x + shift, outline.points[point].x) << point;
                EXPECT_EQ(glyph.contours[c].points[i].y, outline.points[point].y) << point;
            }
            // After the inner loop point is one past the contour's last point, so point - 1 is the
            // end index FreeType stores.
            EXPECT_EQ(outline.contours[c], point - 1);
        }
    }
    // The font itself was read with TTFONT_OK, so a loop costs only the glyph concerned and not
    // the whole font.
    EXPECT_EQ(font->glyphs[7].contourCount, 0) << "a component loop";
    EXPECT_NE(FT_Load_Glyph(face, 7, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0) << "FreeType refuses it too";
    const POINT3D scale = {1, 1, 1}, origin = {0, 0, 0};
    // Char_2_REP3D takes the scale before the origin and String_2_REP3D the origin before the
    // scale. Both are POINT3D pointers, so the compiler would not notice a swap.
    EXPECT_EQ(Char_2_REP3D(font, 'G', &scale, &origin), nullptr);
    GEN3D* text = String_2_REP3D(font, "CDEFG", &origin, &scale);
    ASSERT_NE(text, nullptr);
    int32_t letters = 0;
    for (const GEN3D* child = text->firstChild; child != nullptr; child = child->next) ++letters;
    // Five characters give four children: the one without an outline is left out and the rest of
    // the string is still built.
    EXPECT_EQ(letters, 4);
    Free_GEN3D(text);
    FT_Done_Face(face);
    Free_TTFONT(font);
}

TEST_F(TrueType, KerningPairsInAnyOrderAreFound) {
    // Liberation Sans with its kerning pairs reversed, or shuffled: every pair keeps FreeType's value (read from
    // the file as it was).
    const char* file = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
    const Bytes whole = readFile(file);
    // The pair count and records below are read from the first subtable, so the test needs a font
    // where that is the whole kerning data.
    ASSERT_EQ(kernSubtables(whole), 1);
    const int32_t tables = whole[4] << 8 | whole[5];
    size_t kern = 0;
    for (int32_t i = 0; i < tables; ++i) {
        if (std::memcmp(&whole[12 + 16 * i], "kern", 4) == 0) {
            kern = size_t{whole[20 + 16 * i]} << 24 | whole[21 + 16 * i] << 16 | whole[22 + 16 * i] << 8 |
                   whole[23 + 16 * i];
        }
    }
    // The pair count follows the 4-byte table header and a 6-byte subtable header, at 10. It and
    // three search fields take 8 bytes, so the records start at 18. Each is 6 bytes: left glyph,
    // right glyph and value.
    const size_t pairs = whole[kern + 10] << 8 | whole[kern + 11], first = kern + 18;
    // Guards against an empty or unfound table, with which the comparisons below would prove
    // little.
    ASSERT_GT(pairs, 100u);
    FT_Face face = open(file);
    ASSERT_NE(face, nullptr);
    for (const bool shuffle : {false, true}) {
        SCOPED_TRACE(shuffle ? "shuffled" : "reversed");
        // Records are moved as raw 6-byte units, so a pair keeps its own value wherever it ends
        // up.
        std::vector<std::array<uint8_t, 6>> records(pairs);
        for (size_t i = 0; i < pairs; ++i) std::memcpy(records[i].data(), &whole[first + 6 * i], 6);
        if (shuffle) {
            std::mt19937 random(3);
            std::shuffle(records.begin(), records.end(), random);
        } else {
            std::reverse(records.begin(), records.end());
        }
        Bytes bytes = whole;
        // The records go back into the same space, so the file's length, table offsets and pair
        // count do not change, only the order.
        for (size_t i = 0; i < pairs; ++i) std::memcpy(&bytes[first + 6 * i], records[i].data(), 6);
        saveBytes(path("kern.ttf"), bytes);
        TTFONT* font = Read_TTFONT(path("kern.ttf").c_str(), kWindows, kUnicode, kUsEnglish);
        ASSERT_EQ(font->error, TTFONT_OK);
        ASSERT_EQ(font->kerningCount, pairs);
        int32_t differing = 0;
        for (const auto& r : records) {
            const int32_t left = r[0] << 8 | r[1], right = r[2] << 8 | r[3];
            FT_Vector kerning;
            // face was opened from the untouched file, where the pairs are in the order FreeType's
            // search expects.
            FT_Get_Kerning(face, left, right, FT_KERNING_UNSCALED, &kerning);
            differing += TTKernValue(font, left, right) != kerning.x;
        }
        EXPECT_EQ(differing, 0);
        Free_TTFONT(font);
    }
    FT_Done_Face(face);
}

// Nothing is asserted about the results, because damage may or may not hit something that matters.
// The test passes if reading, lookups and freeing all finish without a fault.
TEST_F(TrueType, CutAndCorruptedFontsAreReadSafely) {
    const Bytes whole = readFile(fonts[1]);
    std::mt19937 random(9);
    const std::string file = path("damaged.ttf");
    for (int trial = 0; trial < 120; ++trial) {
        Bytes bytes = whole;
        // Trials take turns: a cut file, damage within the first 4096 bytes, damage anywhere. With
        // 120 trials each kind gets 40.
        if (trial % 3 == 0) {
            // The new length is from 0 to one less than the full size, so an empty file is
            // possible and a whole one is not.
            bytes.resize(random() % bytes.size());
        } else {
            // Damage the directory and table headers more often than the rest.
            const size_t span = trial % 3 == 1 ? 4096 : bytes.size();
            for (int flips = 0; flips < 20; ++flips) bytes[random() % span] = static_cast<uint8_t>(random());
        }
        saveBytes(file, bytes);
        TTFONT* font = Read_TTFONT(file.c_str(), kWindows, kUnicode, kUsEnglish);
        // The lookups run whatever error the read gave, since they too must cope with a font that
        // was only partly read.
        for (int32_t code = 0; code < 300; ++code) TTGlyphIndex(font, code);
        TTKernValue(font, 1, 2);
        Free_TTFONT(font);
    }
}

}  // namespace
