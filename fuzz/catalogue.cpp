// Catalogue lists (memGetCatListContent): the legacy and the versioned layout.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dalvex.h"
#include "harness/harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzhost::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > INT32_MAX) return 0;
    fuzzhost::run([&] {
        // The bytes exactly as given, without a terminator after them: the reader must keep to the length.
        auto* text = static_cast<char*>(Alloc(1, static_cast<int32_t>(size > 0 ? size : 1)));
        std::memcpy(text, data, size);
        int32_t count = -1;
        CatListEntry* entries = memGetCatListContent(text, static_cast<int32_t>(size), &count);
        if ((entries == nullptr) != (count == 0)) __builtin_trap();
        for (int32_t i = 0; i < count; ++i) {
            if (std::memchr(entries[i].name, 0, sizeof entries[i].name) == nullptr) __builtin_trap();
            if (entries[i].kind < CATLIST_EMPTY || entries[i].kind > CATLIST_URL) __builtin_trap();
            // A line's name holds no line end.
            if (std::strpbrk(entries[i].name, "\r\n") != nullptr) __builtin_trap();
        }
        Free(entries);
        Free(text);
    });
    return 0;
}
