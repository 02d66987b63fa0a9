// Files the fuzzer found faults with, minimised, each beside a sound file of the same kind.
#include <algorithm>
#include <string>

#include "dalvex/bitmap.h"
#include "dalvex/picture.h"
#include "media_support.h"

using namespace media_test;

namespace {

using FuzzedFiles = MediaTest;

// A 4-bit run-length BMP of the given size holding one run and the end mark (14 + 40 + 64 + 6 bytes).
Bytes runLengthBmp(int32_t width, int32_t height) {
    const uint8_t runs[6] = {4, 0x12, 0, 0, 0, 1};
    Bytes file(14 + 40 + 64 + sizeof runs, 0);
    file[0] = 'B', file[1] = 'M';
    putLe32(file, 10, 14 + 40 + 64);
    putLe32(file, 14, 40);
    putLe32(file, 18, static_cast<uint32_t>(width));
    putLe32(file, 22, static_cast<uint32_t>(height));
    putLe16(file, 26, 1);
    putLe16(file, 28, 4);
    putLe32(file, 30, DIB_RLE4);
    putLe32(file, 34, 6);
    for (int32_t i = 0; i < 16; ++i) file[54 + 4 * i] = file[55 + 4 * i] = file[56 + 4 * i] = uint8_t(17 * i);
    std::copy(runs, runs + sizeof runs, file.begin() + 14 + 40 + 64);
    putLe32(file, 2, static_cast<uint32_t>(file.size()));
    return file;
}

TEST_F(FuzzedFiles, RunLengthBitmapsOutOfProportionToTheirFileAreRefused) {
    const std::string file = path("runs.bmp");
    saveBytes(file, runLengthBmp(6, 2));
    DVX_MEMORY sound = LoadDIB(file.c_str());
    ASSERT_NE(sound, nullptr);
    DVX_BITMAP* bitmap = DIBToBitmap(sound);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width, 6);
    EXPECT_EQ(bitmap->height, 2);
    dvxFreeBitmap(bitmap);
    dvxFreeMemory(sound);
    // 128 bytes that claimed 6 x 19 million pixels: the bitmap made from them took 460 MB.
    saveBytes(file, runLengthBmp(6, 0x01260000));
    EXPECT_EQ(LoadDIB(file.c_str()), nullptr);
    // The picture reader has always refused it.
    EXPECT_EQ(OpenPICINFO(file.c_str(), PICINFO_BMP), nullptr);
}

Bytes fromHex(const std::string& hex) {
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// A BMP whose sizes multiply past what any integer holds, with a palette of two colours (up to 8 bits) and a few
// bytes of pixels.
Bytes hugeBmp(uint32_t width, uint32_t height, uint16_t bits, uint32_t compression = 0) {
    const int32_t colors = bits <= 8 ? 2 : 0;
    return handBmp(static_cast<int32_t>(width), static_cast<int32_t>(height), bits, compression, colors,
                   greyPalette(colors), Bytes(16, 0x55));
}

TEST_F(FuzzedFiles, SizesThatMultiplyPastEveryIntegerAreRefusedByEveryReader) {
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        // Found by the fuzzer: width x height x 3 passes 2^63, and the picture reader wrote far outside its block.
        {"59 bytes, 24 bits, 1970602100 x 1987444853",
         fromHex("424d4e0000000000000036008000280000007400757575007676010018000000000018000000130b0000130b0000a9000000"
                 "00002fff00ff0000ff")},
        {"24 bits, 2^31 - 1 square", hugeBmp(0x7FFFFFFF, 0x7FFFFFFF, 24)},
        {"32 bits, 2^31 - 1 square", hugeBmp(0x7FFFFFFF, 0x7FFFFFFF, 32)},
        {"8 bits, 2^31 - 1 square", hugeBmp(0x7FFFFFFF, 0x7FFFFFFF, 8)},
        {"1 bit, 2^31 - 1 square", hugeBmp(0x7FFFFFFF, 0x7FFFFFFF, 1)},
        {"RLE8, 2^31 - 1 square", hugeBmp(0x7FFFFFFF, 0x7FFFFFFF, 8, DIB_RLE8)},
        {"24 bits, 2^31 - 1 by 2", hugeBmp(0x7FFFFFFF, 2, 24)},
    };
    const std::string file = path("huge.bmp");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        saveBytes(file, c.file);
        EXPECT_EQ(OpenPICINFO(file.c_str(), PICINFO_BMP), nullptr);
        EXPECT_EQ(LoadDIB(file.c_str()), nullptr);
    }
}

}  // namespace
