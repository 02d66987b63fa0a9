// Device-independent bitmaps: their palettes, BMP files and resources, and the device bitmaps and screen.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "dalvex/bitmap.h"
#include "media_support.h"

using namespace media_test;

namespace {

using Bitmaps = MediaTest;

// Returns a copy, so the block is unlocked again before the caller looks at any field.
DIBHEADER headerOf(DVX_MEMORY dib) {
    DIBHEADER header;
    std::memcpy(&header, dvxLockMemory(dib), sizeof header);
    dvxUnlockMemory(dib);
    return header;
}

// The pixels of a device bitmap as R, G, B bytes, top row first.
Bytes rgbOf(const DVX_BITMAP* bitmap) {
    Bytes out;
    for (int32_t y = 0; y < bitmap->height; ++y) {
        for (int32_t x = 0; x < bitmap->width; ++x) {
            // Rows are reached through the stride, and a pixel is four bytes with blue first, so
            // the bytes are taken in the order 2, 1, 0.
            const uint8_t* p = bitmap->pixels + y * bitmap->stride + 4 * x;
            out.insert(out.end(), {p[2], p[1], p[0]});
        }
    }
    return out;
}

// Writes a binary PPM for ImageMagick to convert and returns the file name, so that the call can
// sit inside a shell command. The same size and seed are used to make the image with testImage.
std::string ppm(const std::string& file, int32_t width, int32_t height, uint32_t seed) {
    const Bytes image = testImage(width, height, seed);
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    Bytes bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), image.begin(), image.end());
    saveBytes(file, bytes);
    return file;
}

TEST(BitmapHeaders, PaletteArithmeticFollowsTheHeaderKind) {
    DIBHEADER info{};
    info.size = 40;
    struct Case {
        uint16_t bits;
        uint32_t colorsUsed;
        int32_t colors;
    };
    // With no colours given, 1, 4 and 8 bits mean 2, 16 and 256 entries, and deeper formats have
    // none. The last case shows that an explicit count of 16 wins over the 256 that 8 bits would
    // imply.
    const Case cases[] = {{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {24, 0, 0}, {16, 0, 0}, {32, 0, 0}, {8, 16, 16}};
    for (const Case& c : cases) {
        info.bitCount = c.bits;
        info.colorsUsed = c.colorsUsed;
        EXPECT_EQ(DibNumColors(&info), c.colors) << c.bits;
        EXPECT_EQ(PaletteSize(&info), 4 * c.colors);
        // Despite its name, this function is expected to return the bit count, not a number of
        // bytes.
        EXPECT_EQ(DibGetPaletteSize(&info), c.bits);
    }
    // A 12-byte core header has palette entries of three bytes, not four: 256 x 3 = 768.
    DIBCOREHEADER core{12, 3, 3, 1, 8};
    EXPECT_EQ(DibNumColors(&core), 256);
    EXPECT_EQ(PaletteSize(&core), 768);
}

TEST_F(Bitmaps, CreateDibRoundsTheBitCountAndSizesTheBlock) {
    DVX_PALETTE palette{};
    palette.count = 3;
    palette.entries[2] = {10, 20, 30, 0};
    struct Case {
        int32_t width, height, bits, madeBits;
        size_t size;
    };
    // The sizes are header, palette and rows padded to four bytes. Ten pixels at 4 bits take 5
    // bytes, padded to 8, so ten rows make 80. Counts round up to 1, 4, 8 or 24, but a request for
    // 32 gives 4.
    const Case cases[] = {{10, 10, 2, 4, 40 + 64 + 80},    {10, 10, 32, 4, 40 + 64 + 80}, {10, 10, 0, 1, 40 + 8 + 40},
                          {10, 10, 7, 8, 40 + 1024 + 120}, {10, 10, 9, 24, 40 + 32 * 10}, {1, 1, 24, 24, 40 + 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        DVX_MEMORY dib = CreateDIB(c.width, c.height, c.bits, &palette);
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(dvxMemorySize(dib), c.size);
        const DIBHEADER header = headerOf(dib);
        EXPECT_EQ(header.size, 40u);
        EXPECT_EQ(header.bitCount, c.madeBits);
        // The image size stays zero on creation; SaveDIB is what fills it in, as a later test
        // checks.
        EXPECT_EQ(header.imageSize, 0u);
        if (c.madeBits == 8) {
            const auto* bytes = static_cast<const uint8_t*>(dvxLockMemory(dib));
            // Palette entry 2 starts 2 x 4 = 8 bytes after the 40-byte header.
            EXPECT_EQ(bytes[40 + 8], 30);  // blue, green, red, 0
            EXPECT_EQ(bytes[40 + 9], 20);
            EXPECT_EQ(bytes[40 + 10], 10);
            dvxUnlockMemory(dib);
        }
        dvxFreeMemory(dib);
    }
    EXPECT_EQ(CreateDIB(0, 5, 8, nullptr), nullptr);
    EXPECT_EQ(CreateDIB(5, -1, 8, nullptr), nullptr);
}

TEST_F(Bitmaps, BmpFilesFromImageMagickLoadSaveAndConvertAsItReadsThem) {
    const std::string source = ppm(path("source.ppm"), 29, 13, 4);
    struct Case {
        const char* name;
        const char* options;
    };
    // The BMP3 prefix asks ImageMagick for the 40-byte header, while plain BMP lets it write a
    // newer one. Together the cases cover palettes, run-length data and plain colour.
    const Case cases[] = {
        {"24 bits", "-type truecolor BMP3:"},          {"version 5 header", "-type truecolor BMP:"},
        {"8 bits", "-colors 180 -type palette BMP3:"}, {"8 bits RLE", "-colors 180 -type palette -compress rle BMP3:"},
        {"4 bits", "-colors 16 -type palette BMP3:"},  {"1 bit", "-type bilevel BMP3:"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path("in.bmp"), saved = path("out.bmp");
        ASSERT_TRUE(shell("convert '" + source + "' " + c.options + "'" + file + "'"));
        // The reference is read from the BMP, not from the source image, because reducing the
        // colours changes the pixels.
        const Bytes truth = magickPixels(file);
        DVX_MEMORY dib = LoadDIB(file.c_str());
        ASSERT_NE(dib, nullptr);
        const DIBHEADER header = headerOf(dib);
        // A file with a longer header must also come out with a 40-byte one in memory.
        EXPECT_EQ(header.size, 40u);
        EXPECT_EQ(header.width, 29);
        DVX_BITMAP* bitmap = DIBToBitmap(dib);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(rgbOf(bitmap), truth);
        dvxFreeBitmap(bitmap);
        ASSERT_TRUE(SaveDIB(dib, saved.c_str()));
        // The saved file is judged by ImageMagick, so a loader and a writer that shared the same
        // mistake would still be caught.
        EXPECT_EQ(magickPixels(saved), truth);
        if (header.compression == DIB_RLE8) {
            EXPECT_EQ(headerOf(dib).imageSize, header.imageSize) << "an RLE DIB keeps its image size";
        }
        dvxFreeMemory(dib);
    }
}

TEST_F(Bitmaps, DeviceBitmapsBecomeDibsOfEveryBitCount) {
    DVX_BITMAP* bitmap = dvxNewBitmap(9, 5);
    ASSERT_NE(bitmap, nullptr);
    const Bytes image = testImage(9, 5, 8);
    // Swaps the R, G, B bytes of the test image into the bitmap's blue-first order. The single
    // index over 45 pixels relies on rows of 9 x 4 = 36 bytes with no padding.
    for (int32_t i = 0; i < 45; ++i) {
        bitmap->pixels[4 * i] = image[3 * i + 2], bitmap->pixels[4 * i + 1] = image[3 * i + 1];
        bitmap->pixels[4 * i + 2] = image[3 * i];
    }
    DVX_PALETTE palette{};
    palette.count = 2;
    palette.entries[0] = {0, 0, 0, 0};
    palette.entries[1] = {255, 255, 255, 0};
    for (const int32_t bits : {0, 32, 24, 16, 8, 4, 1}) {
        SCOPED_TRACE(bits);
        // Only the 1-bit case is given a palette, black and white; the other depths are converted
        // with none.
        DVX_MEMORY dib = DDBtoDIB(bitmap, bits, bits == 1 ? &palette : nullptr);
        ASSERT_NE(dib, nullptr);
        // A bit count of 0 asks for the bitmap's own depth, which is 32.
        EXPECT_EQ(headerOf(dib).bitCount, bits == 0 ? 32 : bits);
        const std::string file = path("ddb.bmp");
        ASSERT_TRUE(SaveDIB(dib, file.c_str()));
        DVX_BITMAP* back = DIBToBitmap(dib);
        const Bytes ours = rgbOf(back), theirs = magickPixels(file);
        EXPECT_EQ(ours, theirs) << "ImageMagick reads the saved DIB as we do";
        // From 24 bits up nothing may be lost. The 8 and 4 bit results are only compared with
        // ImageMagick's reading, as their colours depend on the palette used.
        if (bits >= 24 || bits == 0) {
            EXPECT_EQ(ours, image);
        }
        if (bits == 16) {
            // Five bits per channel drop the low three bits of each byte, an error of at most 7.
            for (size_t i = 0; i < image.size(); ++i) EXPECT_LE(std::abs(ours[i] - image[i]), 7);
        }
        // Each channel must come from one of the two palette entries, so no grey may appear.
        if (bits == 1) {
            for (size_t i = 0; i < ours.size(); ++i) EXPECT_TRUE(ours[i] == 0 || ours[i] == 255);
        }
        dvxFreeBitmap(back);
        dvxFreeMemory(dib);
    }
    // An unsupported depth and a null bitmap both give null.
    EXPECT_EQ(DDBtoDIB(bitmap, 12, nullptr), nullptr);
    EXPECT_EQ(DDBtoDIB(nullptr, 24, nullptr), nullptr);
    dvxFreeBitmap(bitmap);
}

TEST_F(Bitmaps, ReadingFillsInTheImageSizeAndRefusesInconsistentFiles) {
    const std::string file = path("in.bmp");
    ASSERT_TRUE(shell("convert '" + ppm(path("s.ppm"), 7, 3, 1) + "' -colors 20 -type palette BMP3:'" + file + "'"));
    Bytes good = readFile(file);
    // Offset 34 is the image size field: 14 bytes of file header plus 20 into the info header.
    // Zero is legal for uncompressed data, so the loader has to work it out.
    putLe32(good, 34, 0);
    saveBytes(file, good);
    DVX_MEMORY dib = LoadDIB(file.c_str());
    ASSERT_NE(dib, nullptr);
    // Rows are padded to 32 bits. At 8 bits, 7 pixels make 56 bits, (56 + 31) / 32 = 2 words, so 8
    // bytes a row and 24 for the three rows.
    const uint32_t image = ((7 * headerOf(dib).bitCount + 31) / 32) * 4 * 3;
    EXPECT_EQ(headerOf(dib).imageSize, image);
    // The lock taken inside this expression is released by the unlock that follows.
    EXPECT_GE(dvxMemorySize(dib), 40u + PaletteSize(dvxLockMemory(dib)) + image);
    dvxUnlockMemory(dib);
    dvxFreeMemory(dib);

    // An image size below stride x height still makes a block that holds every row.
    Bytes small = good;
    putLe32(small, 34, 5);
    saveBytes(file, small);
    dib = LoadDIB(file.c_str());
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(headerOf(dib).imageSize, image);
    dvxFreeMemory(dib);

    // Changes one field in a fresh copy of the good file, so each case has a single fault. `word`
    // selects a 16-bit field instead of a 32-bit one.
    auto patched = [&](size_t at, uint32_t value, bool word) {
        Bytes b = good;
        word ? putLe16(b, at, value) : putLe32(b, at, value);
        return b;
    };
    // Offsets count from the start of the file: 10 is where the pixels begin, 14 the header size,
    // 22 the height, 28 the bit count, 30 the compression and 46 the colours used. The palette
    // starts at 54, so a pixel offset of 60 falls inside it, and a file cut at 70 bytes keeps only
    // four entries.
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"core header", patched(14, 12, false)},
        {"header of 30 bytes", patched(14, 30, false)},
        {"300 colours used", patched(46, 300, false)},
        {"12 bits", patched(28, 12, true)},
        {"RLE4 on 8 bits", patched(30, 2, false)},
        {"bit fields", patched(30, 3, false)},
        {"negative height", patched(22, static_cast<uint32_t>(-3), false)},
        {"bits offset inside the palette", patched(10, 60, false)},
        {"bits offset past the end", patched(10, 100000, false)},
        {"bits cut short", Bytes(good.begin(), good.end() - 1)},
        {"palette cut short", Bytes(good.begin(), good.begin() + 70)},
        {"wrong magic", patched(0, 0x4142, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        saveBytes(file, c.file);
        EXPECT_EQ(LoadDIB(file.c_str()), nullptr);
    }
    // Tries each proper prefix, from the empty file to one byte short, so a cut in any header, the
    // palette or the pixels must be refused.
    for (size_t length = 0; length < good.size(); ++length) {
        saveBytes(file, Bytes(good.begin(), good.begin() + length));
        EXPECT_EQ(LoadDIB(file.c_str()), nullptr) << length;
    }
}

TEST_F(Bitmaps, ReadDibFileStartsAtTheFilesPosition) {
    const std::string bmp = path("in.bmp");
    ASSERT_TRUE(shell("convert '" + ppm(path("s.ppm"), 5, 4, 2) + "' -type truecolor BMP3:'" + bmp + "'"));
    // The leading 100 bytes are not BMP data. Reading succeeds only if the pixel offset in the
    // file header is counted from where the BMP starts, not from the start of the file.
    Bytes joined(100, 'x');
    const Bytes bytes = readFile(bmp);
    joined.insert(joined.end(), bytes.begin(), bytes.end());
    const std::string file = path("joined");
    saveBytes(file, joined);
    const int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 100, SEEK_SET), 100);
    // The caller opens, positions and closes the descriptor.
    DVX_MEMORY dib = ReadDIBFile(fd);
    ::close(fd);
    ASSERT_NE(dib, nullptr);
    DVX_BITMAP* bitmap = DIBToBitmap(dib);
    EXPECT_EQ(rgbOf(bitmap), magickPixels(bmp));
    dvxFreeBitmap(bitmap);
    dvxFreeMemory(dib);
    // An invalid descriptor gives null.
    EXPECT_EQ(ReadDIBFile(-1), nullptr);
}

TEST_F(Bitmaps, SaveDibChecksBeforeItTouchesTheFileAndLeavesNoFileWhenItFails) {
    const std::string file = path("kept.bmp");
    saveBytes(file, Bytes(10, 'k'));
    DVX_MEMORY bad = CreateDIB(4, 4, 24, nullptr);
    auto* bytes = static_cast<uint8_t*>(dvxLockMemory(bad));
    // Turns the low byte of the header size from 40 into 12, a header kind that SaveDIB refuses.
    bytes[0] = 12;  // a core header
    dvxUnlockMemory(bad);
    EXPECT_FALSE(SaveDIB(bad, file.c_str()));
    EXPECT_FALSE(SaveDIB(nullptr, file.c_str()));
    // The ten bytes are still there, so neither refused call opened the file for truncation.
    EXPECT_EQ(readFile(file), Bytes(10, 'k'));
    dvxFreeMemory(bad);

    // A header whose rows would take 2^64 bytes, in a block of a few: refused before any file is made.
    DVX_MEMORY huge = CreateDIB(4, 4, 24, nullptr);
    DIBHEADER header = headerOf(huge);
    header.width = header.height = INT32_MAX;
    header.bitCount = 32;
    std::memcpy(dvxLockMemory(huge), &header, sizeof header);
    dvxUnlockMemory(huge);
    const std::string fresh = path("never.bmp");
    EXPECT_FALSE(SaveDIB(huge, fresh.c_str()));
    EXPECT_FALSE(std::filesystem::exists(fresh));
    // The same impossible size must stop the conversion to a device bitmap as well.
    EXPECT_EQ(DIBToBitmap(huge), nullptr);
    dvxFreeMemory(huge);

    DVX_MEMORY dib = CreateDIB(64, 64, 24, nullptr);
    // On Linux /dev/full opens normally but fails each write with no space left, which exercises
    // the failure path after opening.
    EXPECT_FALSE(SaveDIB(dib, "/dev/full"));
    EXPECT_TRUE(std::filesystem::exists("/dev/full")) << "only a regular file is removed";
    {
        // A write cut short (here by a limit on file sizes) leaves no file behind.
        rlimit before{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        // Going over the file size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored, the write returns an error that SaveDIB can handle.
        void (*const handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = before;
        // The whole file needs 14 + 40 + 12288 = 12342 bytes, so 4096 stops it part way. Only the
        // soft limit is lowered, which lets the process raise it again afterwards.
        limited.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const bool saved = SaveDIB(dib, fresh.c_str());
        // The limit and the handler are restored before the result is checked, so a failed
        // expectation cannot leave them in force for later tests.
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, handler);
        EXPECT_FALSE(saved);
        EXPECT_FALSE(std::filesystem::exists(fresh));
    }
    // This replaces the ten-byte file kept from the start of the test; the exact size checked
    // below shows that nothing of it remains.
    EXPECT_TRUE(SaveDIB(dib, file.c_str()));
    // A row of 64 x 3 = 192 bytes is already a multiple of four, so there is no padding to add.
    EXPECT_EQ(headerOf(dib).imageSize, 64u * 64 * 3);
    const Bytes saved = readFile(file);
    EXPECT_EQ(saved.size(), 14u + 40 + 64 * 64 * 3);
    EXPECT_EQ(le32(saved, 2), saved.size());
    // With no palette at 24 bits, the pixels follow the two headers directly: 14 + 40 = 54.
    EXPECT_EQ(le32(saved, 10), 54u);
    dvxFreeMemory(dib);
}

TEST_F(Bitmaps, CopyingAPaletteTakesNoMoreThanTheDestinationHolds) {
    DVX_PALETTE palette{};
    palette.count = 256;
    // Red carries the entry's own index, so a copied entry shows where it came from.
    for (int i = 0; i < 256; ++i) palette.entries[i] = {uint8_t(i), 0, 0, 0};
    DVX_MEMORY eight = CreateDIB(2, 2, 8, &palette);
    DVX_MEMORY four = CreateDIB(2, 2, 4, nullptr);
    const Bytes before(static_cast<const uint8_t*>(dvxLockMemory(four)),
                       static_cast<const uint8_t*>(dvxLockMemory(four)) + dvxMemorySize(four));
    // Two unlocks match the two locks taken while copying the block above.
    dvxUnlockMemory(four), dvxUnlockMemory(four);
    DibCopyPalette(four, eight);
    const auto* after = static_cast<const uint8_t*>(dvxLockMemory(four));
    // Red is the third byte of an entry, hence the + 2. All 16 entries the destination holds must
    // be filled.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[40 + 4 * i + 2], i);
    // The pixels start at 40 + 16 x 4 = 104. Copying all 256 entries would write 1024 bytes and
    // run over them.
    EXPECT_TRUE(std::equal(before.begin() + 40 + 64, before.end(), after + 40 + 64)) << "the pixels are untouched";
    dvxUnlockMemory(four);
    DVX_MEMORY rgb = CreateDIB(2, 2, 24, nullptr);
    DibCopyPalette(eight, rgb);  // no palette to copy
    // Entry 7 still has red 7, so a source without a palette left the destination as it was.
    EXPECT_EQ(static_cast<const uint8_t*>(dvxLockMemory(eight))[40 + 4 * 7 + 2], 7);
    dvxUnlockMemory(eight);
    for (DVX_MEMORY m : {eight, four, rgb}) dvxFreeMemory(m);
}

TEST_F(Bitmaps, TheFileHeaderGoesOutAsFourteenPackedBytes) {
    const std::string file = path("header");
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The magic, a four-byte size, two reserved words and the pixel offset, laid out with no gap
    // after the magic. An aligned struct would put two padding bytes there.
    const uint8_t header[14] = {'B', 'M', 1, 2, 3, 4, 0, 0, 0, 0, 54, 0, 0, 0};
    EXPECT_TRUE(WriteMapFileHeaderandConvertFromDwordAlignToPacked(fd, header));
    ::close(fd);
    EXPECT_EQ(readFile(file), Bytes(header, header + 14));
}

TEST_F(Bitmaps, ScreenCopiesAreClippedToTheScreenAndTheSurface) {
    DVX_BITMAP* surface = dvxNewBitmap(8, 6);
    // Blue holds the pixel's number plus one, so a copied pixel tells its origin: column x of row
    // y reads 8y + x + 1, and 0 can only mean a pixel from outside the surface.
    for (int32_t i = 0; i < 48; ++i) surface->pixels[4 * i] = static_cast<uint8_t>(i + 1);
    auto window = reinterpret_cast<DVX_WINDOW>(0x1234);
    // Right and bottom are exclusive. Clipping -2..3 by 4..9 to the 8 x 6 surface leaves 0..3 by
    // 4..6, so 3 x 2 pixels.
    DVX_RECT rect{-2, 4, 3, 9};
    EXPECT_EQ(CopyScreenToBitmap(window, &rect), nullptr) << "no surface yet";
    ASSERT_TRUE(dvxSetWindowSurface(window, surface));
    EXPECT_EQ(dvxWindowSurface(window), surface);
    DVX_BITMAP* copy = CopyScreenToBitmap(window, &rect);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->width, 3);   // columns 0 to 2
    EXPECT_EQ(copy->height, 2);  // rows 4 and 5
    EXPECT_EQ(copy->pixels[0], 4 * 8 + 1);
    // Second row, third column of the copy, which is row 5, column 2 of the surface.
    EXPECT_EQ(copy->pixels[copy->stride + 4 * 2], 5 * 8 + 3);
    dvxFreeBitmap(copy);

    dvxSetScreenSize(10, 10);  // a screen larger than the window: pixels beyond the surface are black
    // This lies wholly on the 10 x 10 screen, so the copy keeps its full 4 x 5 size, though the
    // surface covers only columns 6 and 7 of row 5.
    rect = {6, 5, 10, 10};
    copy = CopyScreenToBitmap(window, &rect);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->width, 4);
    EXPECT_EQ(copy->height, 5);
    EXPECT_EQ(copy->pixels[0], 5 * 8 + 7);
    // The third pixel is screen column 8, just past the surface; the next check looks at row 6,
    // just below it.
    EXPECT_EQ(copy->pixels[4 * 2], 0);
    EXPECT_EQ(copy->pixels[copy->stride], 0);
    dvxFreeBitmap(copy);
    // The first has equal left and right edges, the second starts beyond the screen. Both leave
    // nothing to copy and give null.
    const DVX_RECT empty{3, 3, 3, 5}, outside{20, 20, 30, 30};
    EXPECT_EQ(CopyScreenToBitmap(window, &empty), nullptr);
    EXPECT_EQ(CopyScreenToBitmap(window, &outside), nullptr);
    // Clears the size set above, so that it does not carry over to later tests.
    dvxSetScreenSize(0, 0);
    // The surface is detached before it is freed, so the window is not left pointing at released
    // pixels.
    EXPECT_TRUE(dvxSetWindowSurface(window, nullptr));
    EXPECT_EQ(dvxWindowSurface(window), nullptr);
    dvxFreeBitmap(surface);
}

TEST_F(Bitmaps, ResourcesHoldingBmpFilesAreFoundWithoutRegardToCase) {
    const std::string module = path("module");
    std::filesystem::create_directories(module + "/Bitmaps");
    ASSERT_TRUE(shell("convert '" + ppm(path("s.ppm"), 6, 6, 3) + "' -colors 8 -type palette BMP3:'" + module +
                      "/Bitmaps/Logo.bmp'"));
    // A file that will be found by name but does not hold a BMP.
    saveBytes(module + "/Bitmaps/text.bmp", Bytes(80, 'z'));
    // Both the directory and the file name differ in case from those on disk, which matters on a
    // case-sensitive file system.
    DVX_MEMORY dib = ReadDIBRsrc(module.c_str(), "bitmaps/LOGO.BMP");
    ASSERT_NE(dib, nullptr);
    DVX_BITMAP* bitmap = DIBToBitmap(dib);
    EXPECT_EQ(rgbOf(bitmap), magickPixels(module + "/Bitmaps/Logo.bmp"));
    dvxFreeBitmap(bitmap);
    dvxFreeMemory(dib);
    // Wrong contents, a missing file and a null module each give null.
    EXPECT_EQ(ReadDIBRsrc(module.c_str(), "bitmaps/text.bmp"), nullptr);
    EXPECT_EQ(ReadDIBRsrc(module.c_str(), "bitmaps/none.bmp"), nullptr);
    EXPECT_EQ(ReadDIBRsrc(nullptr, "bitmaps/logo.bmp"), nullptr);
}

}  // namespace
