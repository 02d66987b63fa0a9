// BMP files read into pictures (OpenPICINFO): every header layout, bit count and run-length code.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dalvex.h"
#include "harness/harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzhost::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzhost::installation() + "/input.bmp";
    fuzzhost::writeFile(path, data, size);
    fuzzhost::run([&] {
        PICINFO* pic = OpenPICINFO(path.c_str(), PICINFO_BMP);
        if (pic == nullptr) return;
        int32_t width = 0, height = 0;
        GetPICINFOSize(pic, &width, &height);
        uint8_t rgb[3];
        // The corners and the middle: each row's pixels must lie inside the block.
        for (const int32_t y : {0, height / 2, height - 1}) {
            for (const int32_t x : {0, width / 2, width - 1}) GetPICINFO(pic, x, y, rgb);
        }
        // The DIB reader reads the same files: where both read an uncompressed one, they must see the same pixels.
        // (Pixels that run-length data skips differ: index 0 here, black in the DIB's bitmap.)
        uint32_t compression = 0;
        if (size >= 34) std::memcpy(&compression, data + 30, sizeof compression);
        const bool compare = compression == 0 && int64_t{width} * height <= 1 << 16;
        DVX_MEMORY dib = compare ? LoadDIB(path.c_str()) : nullptr;
        DVX_BITMAP* bitmap = dib != nullptr ? DIBToBitmap(dib) : nullptr;
        for (int32_t y = 0; bitmap != nullptr && y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                GetPICINFO(pic, x, y, rgb);
                const uint8_t* bgrx = bitmap->pixels + int64_t{y} * bitmap->stride + 4 * x;
                if (bgrx[2] != rgb[0] || bgrx[1] != rgb[1] || bgrx[0] != rgb[2]) {
                    std::fprintf(stderr, "pixel %d, %d: picture %d %d %d, bitmap %d %d %d\n", x, y, rgb[0], rgb[1],
                                 rgb[2], bgrx[2], bgrx[1], bgrx[0]);
                    __builtin_trap();
                }
            }
        }
        if (bitmap != nullptr) dvxFreeBitmap(bitmap);
        if (dib != nullptr) dvxFreeMemory(dib);
        FreePICINFO(pic);
    });
    return 0;
}
