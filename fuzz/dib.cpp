// BMP files read into device-independent bitmaps (LoadDIB) and their pixels turned into a device bitmap.
#include <cstddef>
#include <cstdint>

#include "dalvex.h"
#include "harness/harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzhost::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzhost::installation() + "/input.dib";
    fuzzhost::writeFile(path, data, size);
    fuzzhost::run([&] {
        DVX_MEMORY dib = LoadDIB(path.c_str());
        if (dib == nullptr) return;
        if (DVX_BITMAP* bitmap = DIBToBitmap(dib)) dvxFreeBitmap(bitmap);
        dvxFreeMemory(dib);
    });
    return 0;
}
