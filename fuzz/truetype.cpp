// TrueType fonts (Read_TTFONT) and the outlines, advances and kerning of the characters set from them.
#include <cstddef>
#include <cstdint>

#include "dalvex.h"
#include "harness/harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzhost::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzhost::installation() + "/input.ttf";
    fuzzhost::writeFile(path, data, size);
    fuzzhost::run([&] {
        // The Windows Unicode subtable, then the Macintosh Roman one: the two a host asks for.
        for (const int32_t platform : {3, 1}) {
            TTFONT* font = Read_TTFONT(path.c_str(), platform, platform == 3 ? 1 : 0, platform == 3 ? 0x409 : 0);
            const POINT3D scale = {10, 10, 1}, origin = {0, 0, 0};
            if (GEN3D* text = String_2_REP3D(font, "ABACa g!", &origin, &scale)) Free_GEN3D(text);
            for (const int32_t character : {0, 1, 65, 0xe9, 0x263a}) {
                if (GEN3D* outline = Char_2_REP3D(font, character, &scale, &origin)) Free_GEN3D(outline);
            }
            Free_TTFONT(font);
        }
    });
    return 0;
}
