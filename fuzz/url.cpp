// URLs (ParseURL) and their text made again (MakeURL), which must parse to the same parts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "dalvex.h"
#include "harness/harness.h"
#include "vandrel.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzhost::start();
    return 0;
}

namespace {

bool same(const char* a, const char* b) {
    return (a == nullptr && b == nullptr) || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzzhost::run([&] {
        URLParts* parts = ParseURL(text.c_str());
        if (parts->filename == nullptr) __builtin_trap();
        char* url = MakeURL(parts, 1);
        URLParts* copy = DupURLParts(parts);
        if (!same(copy->protocol, parts->protocol) || !same(copy->hostname, parts->hostname) ||
            !same(copy->filename, parts->filename) || !same(copy->anchor, parts->anchor) || copy->port != parts->port) {
            __builtin_trap();
        }
        // The text written for a URL stands for it: read again, it is written the same.
        URLParts* again = ParseURL(url);
        char* second = MakeURL(again, 1);
        if (std::strcmp(url, second) != 0) {
            std::fprintf(stderr, "written \"%s\", read and written again \"%s\"\n", url, second);
            __builtin_trap();
        }
        Free(second);
        Free(url);
        DestroyURLParts(again);
        DestroyURLParts(copy);
        DestroyURLParts(parts);
    });
    return 0;
}
