// BMP files read into pictures (OpenPICINFO): every header layout, bit count and run-length code.
#include <cstddef>
#include <cstdint>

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
        FreePICINFO(pic);
    });
    return 0;
}
