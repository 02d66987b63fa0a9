// Picture files: what we write, ImageMagick reads back pixel for pixel; what it writes, we read.
#include <sys/stat.h>

#include <cstring>

#include "dalvex/picture.h"
#include "media_support.h"

using namespace media_test;

namespace {

// Pairs the two directions: spool() writes through the row interface, and pixelsOf() reads back as
// R, G, B whether the file has a palette or not, so both compare directly with test images and
// with ImageMagick's output.
class PictureFiles : public MediaTest {
  protected:
    // Spools an image row by row into a file of the format; true when every row and the close succeeded.
    bool spool(const std::string& file, int32_t format, int32_t width, int32_t height, const Bytes& pixels) {
        PicSpool* s = SpoolBeginPICINFO(file.c_str(), format, width, height);
        if (s == nullptr) return false;
        bool ok = true;
        // Keeps going after a failed row so that the spool is always closed; the failure is
        // carried in ok.
        for (int32_t y = 0; y < height; ++y) ok &= SpoolRowPICINFO(s, &pixels[static_cast<size_t>(y) * width * 3]);
        // The close must stand first: with ok on the left, a failed row would skip it and leave
        // the spool open.
        return SpoolClosePICINFO(s) && ok;
    }

    // The picture's pixels through GetPICINFO, R, G, B, top row first.
    static Bytes pixelsOf(const PICINFO* pic) {
        int32_t width = 0, height = 0;
        GetPICINFOSize(pic, &width, &height);
        Bytes out(static_cast<size_t>(width) * height * 3);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) GetPICINFO(pic, x, y, &out[(static_cast<size_t>(y) * width + x) * 3]);
        }
        return out;
    }
};

struct Size {
    int32_t width, height;
};
// The widths surround the points where the encodings change: 5 needs BMP padding, 62 and 63 lie on
// either side of the switch in PICT's row length field, and 130, 257 and 300 need more than one
// packet for a long run.
const Size sizes[] = {{1, 1},  {1, 6},  {1, 300}, {2, 2},   {5, 3},  {62, 4},
                      {63, 4}, {84, 2}, {130, 3}, {300, 2}, {257, 9}};
struct Format {
    int32_t code;
    const char* magick;
};
const Format formats[] = {{PICINFO_BMP, "bmp"}, {PICINFO_PICT, "pict"}, {PICINFO_TGA, "tga"}};

TEST_F(PictureFiles, ImageMagickReadsEveryWrittenFormatPixelForPixel) {
    for (const Format& format : formats) {
        for (const Size& size : sizes) {
            // ImageMagick measures a 32-bit PICT row by its R, G and B bytes where the format counts 4-byte
            // pixels: it takes rows below 8 of its bytes (width 2 besides width 1) as unpacked, and a row length as
            // a word only from width 84 where the format says 63. Those widths part ways.
            const bool readersDiffer = size.width == 2 || (size.width >= 63 && size.width <= 83);
            // From the list above this leaves out widths 2 and 63 for PICT only. Width 63 is still
            // covered by the byte checks in the row length test below.
            if (format.code == PICINFO_PICT && readersDiffer) continue;
            SCOPED_TRACE(std::string(format.magick) + " " + std::to_string(size.width) + "x" +
                         std::to_string(size.height));
            const Bytes image = testImage(size.width, size.height);
            const std::string file = path("picture");
            ASSERT_TRUE(spool(file, format.code, size.width, size.height, image));
            // The file name has no extension, so the format is named to ImageMagick. If it can't
            // read the file the result is empty and the comparison fails.
            EXPECT_EQ(magickPixels(file, format.magick), image);
        }
    }
}

TEST_F(PictureFiles, BmpRowsArePaddedAndTheFileHasItsFullLengthAtOnce) {
    const std::string file = path("five.bmp");
    PicSpool* s = SpoolBeginPICINFO(file.c_str(), PICINFO_BMP, 5, 7);
    ASSERT_NE(s, nullptr);
    struct stat status;
    // Looks at the file before any row is written: 7 * 16 + 54 = 166 bytes must already be there.
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_size, 7 * 16 + 54);  // stride 16 for 15 bytes of pixels
    const Bytes image = testImage(5, 7);
    for (int32_t y = 0; y < 7; ++y) EXPECT_TRUE(SpoolRowPICINFO(s, &image[y * 15]));
    // The surplus row is refused without spoiling the file: the close below must still succeed and
    // the length stay the same.
    EXPECT_FALSE(SpoolRowPICINFO(s, &image[0])) << "an eighth row of seven";
    EXPECT_TRUE(SpoolClosePICINFO(s));
    const Bytes bytes = readFile(file);
    ASSERT_EQ(bytes.size(), 7u * 16 + 54);
    // Offset 2 holds the file size, 10 the start of the pixels and 34 the size of the pixel data,
    // padding included.
    EXPECT_EQ(le32(bytes, 2), 7u * 16 + 54);
    EXPECT_EQ(le32(bytes, 10), 54u);
    EXPECT_EQ(le32(bytes, 34), 7u * 16);
    EXPECT_EQ(le32(bytes, 38), 2925u);
    // The top row is the last row of the file, as B, G, R.
    EXPECT_EQ(bytes[54 + 6 * 16], image[2]);
    EXPECT_EQ(bytes[54 + 6 * 16 + 2], image[0]);

    PICINFO* pic = OpenPICINFO(file.c_str(), PICINFO_BMP);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->trueColor, 1);
    EXPECT_EQ(pixelsOf(pic), image);
    FreePICINFO(pic);
}

TEST_F(PictureFiles, AnUnknownFormatWritesABmp) {
    const std::string file = path("seven");
    ASSERT_TRUE(spool(file, 7, 4, 2, testImage(4, 2)));
    const Bytes bytes = readFile(file);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
}

TEST_F(PictureFiles, PictRowLengthsTakeOneByteUpTo250RowBytesAndTwoAbove) {
    // A uniform row packs to one repeat packet of 62 or 63 bytes per plane: 6 bytes.
    constexpr size_t firstRow = 512 + 10 + 4 + 26 + 12 + 70;
    // At 4 bytes a pixel, width 62 gives 248 row bytes and width 63 gives 252, one on each side of
    // the limit of 250.
    for (const int32_t width : {62, 63}) {
        const std::string file = path("uniform.pict");
        ASSERT_TRUE(spool(file, PICINFO_PICT, width, 1, Bytes(width * 3, 77)));
        const Bytes bytes = readFile(file);
        ASSERT_GT(bytes.size(), firstRow + 8);
        if (width == 62) {
            EXPECT_EQ(bytes[firstRow], 6);
            // A repeat packet of n bytes has the header 1 - n, so 62 equal bytes give -61, stored
            // as 0xC3.
            EXPECT_EQ(bytes[firstRow + 1], 0x100 - (62 - 1));
        } else {
            // The packed length is still 6, but it now takes a big-endian word, 0 then 6, which
            // moves the first packet one byte further on.
            EXPECT_EQ(bytes[firstRow], 0);
            EXPECT_EQ(bytes[firstRow + 1], 6);
            EXPECT_EQ(bytes[firstRow + 2], 0x100 - (63 - 1));
        }
        EXPECT_EQ(bytes.size() % 2, 0u) << "the end opcode is word-aligned";
        // The last two bytes are the end-of-picture opcode, 0x00FF.
        EXPECT_EQ(bytes[bytes.size() - 2], 0x00);
        EXPECT_EQ(bytes[bytes.size() - 1], 0xFF);
    }
}

// PackBits decoded independently: literal and repeat packets.
Bytes unpack(const Bytes& packed) {
    // Expects whole packets and doesn't check for a cut one. It would take the header -128 for a
    // run of 129, where PackBits defines it as doing nothing; the test below checks separately
    // that the packer never emits it.
    Bytes out;
    for (size_t i = 0; i < packed.size();) {
        // Read as signed, a header h of 0 or more announces h + 1 literal bytes, and a negative
        // one 1 - h copies of the next byte: 0xFE is -2, so three copies.
        const int8_t header = static_cast<int8_t>(packed[i++]);
        if (header >= 0) {
            out.insert(out.end(), packed.begin() + i, packed.begin() + i + header + 1);
            i += header + 1;
        } else {
            out.insert(out.end(), 1 - header, packed[i++]);
        }
    }
    return out;
}

// Takes its input by value because myPackBits wants a pointer to writable bytes.
Bytes pack(Bytes input) {
    // myPackBits isn't told how much room it has, so the buffer must hold the worst case, one
    // header for every 127 literal bytes: 130 bytes of input get 130 + 1 + 2 = 133.
    Bytes out(input.size() + input.size() / 127 + 2);
    uint8_t* source = input.data();
    uint8_t* destination = out.data();
    myPackBits(&source, &destination, static_cast<int32_t>(input.size()));
    // myPackBits moves both pointers along: the source must stop exactly at the end of the input,
    // and the destination then gives the packed length.
    EXPECT_EQ(source, input.data() + input.size());
    out.resize(destination - out.data());
    return out;
}

TEST(PackBits, PacketsFollowTheRunsAndUnpackToTheInput) {
    struct Case {
        const char* name;
        Bytes input, packed;
    };
    // The packets pin down where runs start and end. A run stops at 127, so 130 equal bytes become
    // 0x82 (127 copies) and 0xFE (3 copies). A pair followed by another byte stays in the literal,
    // since a packet of its own would save nothing, while a pair at the very end is packed. A run
    // of three always breaks the literal.
    const Case cases[] = {
        {"130 equal bytes", Bytes(130, 'A'), {0x82, 'A', 0xFE, 'A'}},
        {"AAB", {'A', 'A', 'B'}, {2, 'A', 'A', 'B'}},
        {"AB then CC at the end", {'A', 'B', 'C', 'C'}, {1, 'A', 'B', 0xFF, 'C'}},
        {"a run of three between literals", {'x', 'y', 'y', 'y', 'z'}, {0, 'x', 0xFE, 'y', 0, 'z'}},
        {"one byte", {'Q'}, {0, 'Q'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pack(c.input), c.packed);
    }
    std::mt19937 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        // Lengths run from 0 to 699, so an empty input is possible and must pack to nothing.
        Bytes input(random() % 700);
        // About two thirds of the bytes are 9 and the rest noise, which mixes runs and literals of
        // many lengths.
        for (uint8_t& b : input) b = static_cast<uint8_t>(random() % 3 == 0 ? random() : 9);
        const Bytes packed = pack(input);
        EXPECT_EQ(unpack(packed), input);
        // Packing may add at most one byte for every 127 begun: 699 bytes may grow to 699 + 6 =
        // 705.
        EXPECT_LE(packed.size(), input.size() + (input.size() + 126) / 127);
        for (size_t i = 0; i < packed.size();) {
            const int8_t header = static_cast<int8_t>(packed[i]);
            EXPECT_NE(header, -128);
            // Steps over a literal's header and its header + 1 bytes, or over a repeat's header
            // and single byte.
            i += header >= 0 ? header + 2 : 2;
        }
    }
}

TEST_F(PictureFiles, TgaRowsAreRunPacketsOfAtMost128PixelsAndTheIdNamesUs) {
    const std::string file = path("runs.tga");
    Bytes row(300 * 3);
    for (size_t i = 0; i < row.size(); i += 3) row[i] = 10, row[i + 1] = 20, row[i + 2] = 30;
    ASSERT_TRUE(spool(file, PICINFO_TGA, 300, 1, row));
    const Bytes bytes = readFile(file);
    // 18 bytes of header, 17 of identification and three packets of 4 bytes, 47 in all. The 300
    // equal pixels split into 128 + 128 + 44.
    ASSERT_EQ(bytes.size(), 18u + 17 + 3 * 4);
    // Byte 0 is the length of the identification, byte 2 the image type, 10 for run-length true
    // colour, and 0x20 in byte 17 says that the top row comes first.
    EXPECT_EQ(bytes[0], 17);
    EXPECT_EQ(bytes[2], 10);
    EXPECT_EQ(bytes[17], 0x20);
    const std::string id(bytes.begin() + 18, bytes.begin() + 35);
    EXPECT_NE(id.find("DALVEX"), std::string::npos) << id;
    const Bytes packets(bytes.begin() + 35, bytes.end());
    // A packet's first byte is 0x80 plus the pixel count less one, 0xFF for 128 and 0x80 | 43 for
    // 44, followed by one pixel as B, G, R.
    EXPECT_EQ(packets, (Bytes{0xFF, 30, 20, 10, 0xFF, 30, 20, 10, 0x80 | 43, 30, 20, 10}));
}

TEST_F(PictureFiles, SizesThatDoNotFitTheFormatMakeNoFile) {
    struct Case {
        int32_t format, width, height;
    };
    // PICT: the row bytes (4 x width) must stay below the field's two flag bits, 0x3FFE at most.
    const Case cases[] = {{PICINFO_BMP, 0, 5},     {PICINFO_BMP, 5, -1},      {PICINFO_BMP, 40000, 40000},
                          {PICINFO_PICT, 4096, 1}, {PICINFO_PICT, 10, 32768}, {PICINFO_TGA, 65536, 1},
                          {PICINFO_TGA, 1, 65536}, {PICINFO_PICT, 0, 0}};
    // Each size misses a limit of its format. A BMP of 40000 x 40000 needs 120000 * 40000 = 4.8
    // billion bytes, more than a 32-bit size field holds. PICT at width 4096 has 16384 row bytes,
    // 0x4000, and its height of 32768 is one past a signed 16-bit number. TGA stores its sides in
    // 16 bits, so 65536 is one too many.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string file = path("refused");
        EXPECT_EQ(SpoolBeginPICINFO(file.c_str(), c.format, c.width, c.height), nullptr);
        // The size has to be judged before the file is created. As the name is shared, a file left
        // by one case would also fail those after it.
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    EXPECT_EQ(SpoolBeginPICINFO(path("no/such/dir/x").c_str(), PICINFO_TGA, 2, 2), nullptr);
    PicSpool* widest = SpoolBeginPICINFO(path("edge").c_str(), PICINFO_PICT, 4095, 1);
    ASSERT_NE(widest, nullptr);
    EXPECT_TRUE(SpoolRowPICINFO(widest, Bytes(4095 * 3, 9).data()));
    EXPECT_TRUE(SpoolClosePICINFO(widest));
    // The row bytes of the pixel map, after its opcode and base address: 4 x 4095 with the flag 0x8000.
    const Bytes edge = readFile(path("edge"));
    ASSERT_GT(edge.size(), 512u + 52 + 6);
    // 4 * 4095 is 16380 or 0x3FFC, so the stored big-endian word is 0xBFFC.
    EXPECT_EQ(edge[512 + 52 + 6] << 8 | edge[512 + 52 + 7], 0x8000 | 4 * 4095);
}

TEST_F(PictureFiles, AFullDiskIsReportedByRowsAndClose) {
    for (const int32_t format : {PICINFO_BMP, PICINFO_PICT, PICINFO_TGA}) {
        SCOPED_TRACE(format);
        PicSpool* s = SpoolBeginPICINFO("/dev/full", format, 64, 4);
        ASSERT_NE(s, nullptr);
        const Bytes image = testImage(64, 4);
        // The results of the rows are ignored on purpose: on /dev/full each write to the device
        // fails, but a row may still be sitting in a buffer. Only the close has to report the
        // failure for every format.
        for (int32_t y = 0; y < 4; ++y) SpoolRowPICINFO(s, &image[y * 64 * 3]);
        EXPECT_FALSE(SpoolClosePICINFO(s));
    }
    PicSpool* s = SpoolBeginPICINFO("/dev/full", PICINFO_BMP, 64, 4);
    ASSERT_NE(s, nullptr);
    // For a BMP the failure must already show at the first row, and the close must report it
    // again.
    EXPECT_FALSE(SpoolRowPICINFO(s, testImage(64, 1).data()));
    EXPECT_FALSE(SpoolClosePICINFO(s));
}

// ---------------------------------------------------------------- reading

TEST_F(PictureFiles, BmpsThatImageMagickWritesReadAsItReadsThem) {
    const std::string source = path("source.ppm");
    {
        const Bytes image = testImage(37, 11, 3);
        std::string header = "P6\n37 11\n255\n";
        // A binary PPM is this short text header followed by the raw R, G, B bytes, so the test
        // image goes in unchanged.
        Bytes ppm(header.begin(), header.end());
        ppm.insert(ppm.end(), image.begin(), image.end());
        saveBytes(source, ppm);
    }
    struct Case {
        const char* name;
        const char* options;
        bool trueColor;
    };
    // Each options string ends in the output format's prefix, which the command below joins
    // directly to the quoted file name.
    const Case cases[] = {
        {"24 bits", "-type truecolor BMP3:", true},
        {"24 bits, version 5 header", "-type truecolor BMP:", true},
        {"8 bits", "-colors 200 -type palette BMP3:", false},
        {"8 bits RLE", "-colors 200 -type palette -compress rle BMP3:", false},
        {"4 bits", "-colors 16 -type palette BMP3:", false},
        {"1 bit", "-type bilevel BMP3:", false},
        {"core header", "-colors 16 -type palette BMP2:", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path("magick.bmp");
        ASSERT_TRUE(shell(std::string("convert '") + source + "' " + c.options + "'" + file + "'"));
        PICINFO* pic = OpenPICINFO(file.c_str(), PICINFO_BMP);
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(pic->trueColor, c.trueColor ? 1 : 0);
        EXPECT_EQ(pic->width, 37);
        EXPECT_EQ(pic->height, 11);
        EXPECT_EQ(pic->widthAgain, 37);
        EXPECT_EQ(pic->heightAgain, 11);
        // Compares with ImageMagick's reading of the BMP rather than with the source image,
        // because reducing the colours has already changed the pixels.
        EXPECT_EQ(pixelsOf(pic), magickPixels(file));
        FreePICINFO(pic);
    }
}

TEST_F(PictureFiles, AShortPaletteFillsOnlyItsEntries) {
    const std::string file = path("sixteen.bmp");
    // The row is two pixels, indexes 15 and 3, and two bytes of padding up to the 4-byte stride.
    // The palette holds B, G, R as 3, 5 and 7 times the index, hence red 105 for entry 15 and 21
    // for entry 3.
    saveBytes(file, handBmp(2, 1, 8, 0, 16, greyPalette(16), {15, 3, 0, 0}));
    PICINFO* pic = OpenPICINFO(file.c_str(), PICINFO_BMP);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->red[15], 15 * 7);
    EXPECT_EQ(pic->green[15], 15 * 5);
    EXPECT_EQ(pic->blue[15], 15 * 3);
    for (int i = 16; i < 256; ++i) EXPECT_EQ(pic->red[i] | pic->green[i] | pic->blue[i], 0) << i;
    uint8_t rgb[3];
    GetPICINFO(pic, 1, 0, rgb);
    EXPECT_EQ(rgb[0], 21);
    // The buffer still holds 21, 15, 9 from the call before, so the zeros show that black is
    // written for a point outside, not that the buffer is left alone.
    GetPICINFO(pic, 2, 0, rgb);
    EXPECT_EQ(rgb[0] | rgb[1] | rgb[2], 0) << "outside the picture";
    GetPICINFO(pic, -1, 0, rgb);
    EXPECT_EQ(rgb[0] | rgb[1] | rgb[2], 0);
    FreePICINFO(pic);
}

TEST_F(PictureFiles, CoreHeaderFilesReadFromTheirDataOffset) {
    // A 12-byte header, a palette of 3-byte entries, and pixels at the data offset, some bytes after the
    // palette: read as ImageMagick reads them.
    struct Case {
        int32_t bits, gap;
    };
    const Case cases[] = {{1, 0}, {1, 6}, {4, 2}, {4, 37}, {8, 0}, {8, 1}, {8, 40}, {24, 0}, {24, 3}, {24, 64}};
    const int32_t width = 13, height = 5;
    std::mt19937 random(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, a gap of " + std::to_string(c.gap));
        // A core header has no field for the number of colours, so the palette is always full: 2,
        // 16 or 256 entries.
        const int32_t colors = c.bits == 24 ? 0 : 1 << c.bits;
        // Rounds the row up to whole 32-bit words: 13 pixels of 4 bits are 52 bits, which take 8
        // bytes.
        const int32_t stride = (width * c.bits + 31) / 32 * 4;
        // With 4 bits and a gap of 2, the pixels start at 14 + 12 + 48 + 2 = 76.
        const int32_t offset = 14 + 12 + 3 * colors + c.gap;
        Bytes b(static_cast<size_t>(offset + stride * height));
        // Noise also fills the gap and the row padding, so reading from the wrong place changes
        // the picture. This must come before the header fields, which overwrite the start.
        for (uint8_t& v : b) v = static_cast<uint8_t>(random());
        b[0] = 'B', b[1] = 'M';
        putLe32(b, 2, static_cast<uint32_t>(b.size()));
        putLe32(b, 6, 0);
        putLe32(b, 10, static_cast<uint32_t>(offset));
        // With a 12-byte header, width and height are 16-bit fields at 18 and 20, followed by the
        // planes and the bits per pixel.
        putLe32(b, 14, 12);
        putLe16(b, 18, width);
        putLe16(b, 20, height);
        putLe16(b, 22, 1);
        putLe16(b, 24, c.bits);
        const std::string file = path("core.bmp");
        saveBytes(file, b);
        PICINFO* pic = OpenPICINFO(file.c_str(), PICINFO_BMP);
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(pixelsOf(pic), magickPixels(file));
        FreePICINFO(pic);
    }
}

TEST_F(PictureFiles, Rle4RunsLiteralsAndSkipsLandWhereTheCodesSay) {
    // 6 x 3: a run of 5 alternating 1 and 2, then end of row; a skip of one column and one row; a literal of
    // 3 nibbles (padded); end of picture.
    const Bytes data = {5, 0x12, 0, 0, 0, 2, 1, 1, 0, 3, 0x34, 0x50, 0, 1};
    const std::string file = path("rle4.bmp");
    saveBytes(file, handBmp(6, 3, 4, 2, 0, greyPalette(16), data));
    PICINFO* pic = OpenPICINFO(file.c_str(), PICINFO_BMP);
    ASSERT_NE(pic, nullptr);
    // Listed from the top, while the codes start at the bottom row. The run fills columns 0 to 4
    // of the last line, the end of row moves to the middle one, and the skip of one column and one
    // row lands at column 1 of the top line, where 3, 4, 5 follow. Pixels that no code reaches
    // stay 0.
    const uint8_t expected[3][6] = {{0, 3, 4, 5, 0, 0}, {0, 0, 0, 0, 0, 0}, {1, 2, 1, 2, 1, 0}};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 6; ++x) EXPECT_EQ(pic->pixels[y * 6 + x], expected[y][x]) << x << "," << y;
    }
    FreePICINFO(pic);
}

TEST_F(PictureFiles, UnsupportedOrCorruptBmpsGiveNull) {
    const Bytes palette = greyPalette(256);
    // The sound base for the patches: 54 bytes of headers, 1024 of palette, and two rows of 4
    // bytes from offset 1078 on.
    const Bytes good = handBmp(4, 2, 8, 0, 0, palette, Bytes(8, 1));
    struct Case {
        const char* name;
        Bytes file;
    };
    // Changes one field in a copy of the sound file, so that a refusal can be put down to that
    // field. The width is the field's size in bytes, 4 or 2.
    auto patched = [&](size_t at, uint32_t value, int width = 4) {
        Bytes b = good;
        width == 4 ? putLe32(b, at, value) : putLe16(b, at, value);
        return b;
    };
    const Case cases[] = {
        {"16 bits", patched(28, 16, 2)},
        {"32 bits", patched(28, 32, 2)},
        {"two planes", patched(26, 2, 2)},
        {"RLE4 on 8 bits", patched(30, 2)},
        {"RLE8 on 24 bits", handBmp(4, 2, 24, 1, 0, {}, Bytes(32))},
        {"257 colours used", patched(46, 257)},
        {"width 0", patched(18, 0)},
        {"negative height", patched(22, static_cast<uint32_t>(-2))},
        {"header size 30", patched(14, 30)},
        {"header size 8", patched(14, 8)},
        {"data offset inside the palette", patched(10, 60)},
        {"wrong magic",
         [&] {
             Bytes b = good;
             b[1] = 'A';
             return b;
         }()},
        {"header cut short", Bytes(good.begin(), good.begin() + 40)},
        {"palette cut short", Bytes(good.begin(), good.begin() + 54 + 1000)},
        {"a huge picture in a tiny file", handBmp(30000, 30000, 1, 0, 0, greyPalette(2), {})},
        {"a huge 24-bit picture", handBmp(0x7FFFFFFF, 3, 24, 0, 0, {}, {})},
    };
    // The huge cases need a size check before memory is taken: 30000 x 30000 at 1 bit means 3752 *
    // 30000, about 113 million bytes, from a file of 62, and 0x7FFFFFFF pixels of 3 bytes overflow
    // 32 bits within a single row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path("bad.bmp");
        saveBytes(file, c.file);
        EXPECT_EQ(OpenPICINFO(file.c_str(), PICINFO_BMP), nullptr);
    }
    const std::string file = path("good.bmp");
    saveBytes(file, good);
    EXPECT_EQ(OpenPICINFO(file.c_str(), 1), nullptr) << "only the BMP format is read";
    EXPECT_EQ(OpenPICINFO(path("missing.bmp").c_str(), PICINFO_BMP), nullptr);
}

TEST_F(PictureFiles, EveryCutAndManyCorruptionsOfABmpAreSafe) {
    const std::string source = path("source.bmp");
    ASSERT_TRUE(
        shell("convert -size 23x9 plasma:fractal -colors 100 -type palette -compress rle BMP3:'" + source + "'"));
    const Bytes whole = readFile(source);
    ASSERT_GT(whole.size(), 54u);
    const std::string file = path("cut.bmp");
    for (size_t length = 0; length < whole.size(); ++length) {
        saveBytes(file, Bytes(whole.begin(), whole.begin() + length));
        if (PICINFO* pic = OpenPICINFO(file.c_str(), PICINFO_BMP)) {
            // 100 colours of 4 bytes end at 454. A file cut before that must be refused; one cut
            // later may open or not, and both are accepted.
            EXPECT_GE(length, 54u + 400) << "only the pixel area may be cut short";
            FreePICINFO(pic);
        }
    }
    std::mt19937 random(11);
    for (int trial = 0; trial < 300; ++trial) {
        Bytes bytes = whole;
        // Odd trials hit only the first 60 bytes, the headers and the start of the palette, where
        // a change affects sizes and offsets. Even trials hit the whole file, the run-length codes
        // included.
        for (int flips = 0; flips < 4; ++flips) bytes[random() % (trial % 2 ? 60 : bytes.size())] = random();
        saveBytes(file, bytes);
        // Either outcome will do, as the test only asks that reading comes to an end without a
        // crash. The result goes on unchecked, so FreePICINFO has to accept null.
        FreePICINFO(OpenPICINFO(file.c_str(), PICINFO_BMP));
    }
}

}  // namespace
