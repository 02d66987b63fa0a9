// String helpers.
#include "dalvex/strings.h"

#include <cstdarg>
#include <cstring>

#include "dalvex/memory.h"
#include "garbymgr/lasting.h"

namespace {

char* stripped = nullptr;  // StripMenuAccelerator's result, untracked
int32_t strippedCapacity = 0;
int32_t strippedCleanUp = 0;

void freeStripped() {
    dalvex::freeLasting(stripped, strippedCapacity);
}

}  // namespace

char* strcpymax(char* destination, const char* source, int32_t max) {
    const std::size_t count = max > 0 ? strnlen(source, static_cast<std::size_t>(max)) : 0;
    std::memcpy(destination, source, count);
    destination[count] = '\0';
    return destination;
}

char* dumpstr(const char* text) {
    if (text == nullptr) text = "";
    const std::size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(Alloc(static_cast<int32_t>(length + 1), 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

char* strcatvar(char* text, ...) {
    std::size_t length = text != nullptr ? std::strlen(text) : 0;
    if (text == nullptr) text = dumpstr(nullptr);
    va_list parts;
    va_start(parts, text);
    while (const char* part = va_arg(parts, const char*)) {
        const std::size_t partLength = std::strlen(part);
        if (partLength == 0) continue;
        // The part may lie inside the text itself, which Realloc may move.
        const std::ptrdiff_t inside = part >= text && part <= text + length ? part - text : -1;
        text = static_cast<char*>(Realloc(text, static_cast<int32_t>(length + partLength + 1)));
        if (inside >= 0) part = text + inside;
        std::memmove(text + length, part, partLength);
        length += partLength;
        text[length] = '\0';
    }
    va_end(parts);
    return text;
}

const char* FDCTypeToString(int32_t code) {
    static char buffers[4][8];
    static int32_t next = 0;
    char* out = buffers[next];
    next = (next + 1) % 4;
    const auto bits = static_cast<uint32_t>(code);
    int32_t n = 0;
    for (int32_t shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((bits >> shift) & 0xff);
        if (c != 0 || shift == 0) out[n++] = c;
    }
    out[n] = '\0';
    return out;
}

const char* StripMenuAccelerator(const char* text) {
    if (text == nullptr) text = "";
    const auto needed = static_cast<int32_t>(std::strlen(text) + 1);
    char* out = stripped;
    if (strippedCapacity < needed) {
        TrashRegister(freeStripped, &strippedCleanUp);
        // A new block rather than ReallocSafe: the text may be the previous result.
        out = static_cast<char*>(AllocSafe(needed, 1));
    }
    // Copying forwards is safe even in place: the writer never passes the reader.
    char* end = out;
    for (const char* c = text; *c; ++c) {
        if (*c != '&') *end++ = *c;
    }
    *end = '\0';
    if (out != stripped) {
        FreeSafe(stripped);
        stripped = out;
        strippedCapacity = needed;
    }
    return stripped;
}

int32_t TranslateMacHyph(char* text) {
    if (text == nullptr) return 0;
    int32_t length = 0;
    for (char* c = text; *c; ++c, ++length) {
        switch (static_cast<unsigned char>(*c)) {
            case '|':
                *c = '\n';
                break;
            case 136:
                *c = 'a';
                break;
            case 142:
            case 143:
            case 144:
                *c = 'e';
                break;
            case 148:
                *c = 'i';
                break;
            case 153:
                *c = 'o';
                break;
            case 157:
            case 158:
                *c = 'u';
                break;
            default:
                break;
        }
    }
    return length;
}

int32_t Exist(const void* key, const void* array, int32_t count, int32_t stride, ExistPredicate predicate) {
    const auto* base = static_cast<const unsigned char*>(array);
    for (int32_t i = 0; i < count; ++i) {
        if (predicate(key, base + static_cast<std::ptrdiff_t>(i) * stride)) return i;
    }
    return -1;
}
