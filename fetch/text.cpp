// Small text helpers: copies, escaping for forms and HTML, home-path expansion, tokens and the host's environment.
#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "internal.h"

extern "C" {
const char* (*quorlix_getenv)(const char*) = nullptr;
}

namespace vandrel {

namespace {

// The home-path buffer holds 512 characters and a zero byte.
constexpr int kPathBufferSize = 513;
char gExpandedPath[kPathBufferSize];

// The token buffer is untracked: it outlives the command that filled it.
char* gToken = nullptr;
int64_t gTokenCapacity = 0;

}  // namespace

char* DupBytes(const char* bytes, int64_t count) {
    char* copy = static_cast<char*>(Alloc(1, static_cast<int32_t>(count + 1)));
    if (count > 0) memcpy(copy, bytes, count);
    copy[count] = 0;
    return copy;
}

char* DupString(const char* text) {
    return text == nullptr ? nullptr : DupBytes(text, static_cast<int64_t>(strlen(text)));
}

char* DupSafeString(const char* text) {
    if (text == nullptr) return nullptr;
    const size_t length = strlen(text);
    char* copy = static_cast<char*>(AllocSafe(1, static_cast<int32_t>(length + 1)));
    memcpy(copy, text, length + 1);
    return copy;
}

char* Concat(const char* a, const char* b, const char* c, const char* d) {
    TextBuilder out;
    for (const char* piece : {a, b, c, d}) out.append(piece);
    return out.take();
}

char* Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    char* text = static_cast<char*>(Alloc(1, length + 1));
    vsnprintf(text, length + 1, format, again);
    va_end(again);
    return text;
}

void TextBuilder::reserve(int64_t count) {
    if (length + count + 1 <= capacity) return;
    int64_t grown = capacity < 64 ? 64 : capacity + capacity / 2;
    if (grown < length + count + 1) grown = length + count + 1;
    // A tracked block holds at most INT32_MAX bytes; asking for more raises like any allocation that fails.
    if (grown > INT32_MAX) grown = length + count + 1 <= INT32_MAX ? INT32_MAX : -1;
    text = static_cast<char*>(Realloc(text, static_cast<int32_t>(grown)));
    capacity = grown;
}

void TextBuilder::append(const char* bytes, int64_t count) {
    if (count < 0) count = 0;
    reserve(count);
    if (count > 0) memcpy(text + length, bytes, count);
    length += count;
    text[length] = 0;
}

void TextBuilder::append(const char* piece) {
    if (piece != nullptr) append(piece, static_cast<int64_t>(strlen(piece)));
}

void TextBuilder::appendFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int count = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    reserve(count);
    vsnprintf(text + length, count + 1, format, again);
    va_end(again);
    length += count;
}

char* TextBuilder::take() {
    if (text == nullptr) append("", 0);
    char* result = text;
    text = nullptr;
    length = capacity = 0;
    return result;
}

void NameList::add(const char* name, int64_t length) {
    if (count == capacity) {
        capacity = capacity == 0 ? 15 : capacity * 4;
        names = static_cast<char**>(Realloc(names, capacity * static_cast<int32_t>(sizeof(char*))));
    }
    names[count++] = DupBytes(name, length);
}

void NameList::sort() {
    std::sort(names, names + count, [](const char* a, const char* b) { return strcmp(a, b) < 0; });
}

void NameList::release() {
    for (int32_t i = 0; i < count; ++i) Free(names[i]);
    Free(names);
    names = nullptr;
    count = capacity = 0;
}

bool EqualNoCase(const char* a, const char* b) {
    return a != nullptr && b != nullptr && strcasecmp(a, b) == 0;
}

bool EndsWithNoCase(const char* text, const char* suffix) {
    if (text == nullptr || suffix == nullptr) return false;
    const size_t textLength = strlen(text), suffixLength = strlen(suffix);
    return suffixLength > 0 && suffixLength <= textLength && strcasecmp(text + textLength - suffixLength, suffix) == 0;
}

bool HasLineBreak(const char* text) {
    return text != nullptr && strpbrk(text, "\r\n") != nullptr;
}

char* FormEscape(const char* text, bool spaceToPlus) {
    static const char kHex[] = "0123456789ABCDEF";
    const size_t length = text == nullptr ? 0 : strlen(text);
    char* out = static_cast<char*>(Alloc(1, static_cast<int32_t>(3 * length + 2)));
    char* at = out;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (spaceToPlus && c == ' ') {
            *at++ = '+';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   (c != 0 && strchr("$-_.'(),!*", c) != nullptr) || (c == '+' && !spaceToPlus)) {
            *at++ = static_cast<char>(c);
        } else {
            *at++ = '%';
            *at++ = kHex[c >> 4];
            *at++ = kHex[c & 15];
        }
    }
    *at = 0;
    return out;
}

namespace {

char* EscapeMarkup(const char* text, bool quotes) {
    TextBuilder out;
    out.append("", 0);
    for (const char* at = text; at != nullptr && *at != 0; ++at) {
        switch (*at) {
            case '"':
                out.append(quotes ? "&quot;" : "\"");
                break;
            case '<':
                out.append("&lt;");
                break;
            case '>':
                out.append("&gt;");
                break;
            case '&':
                out.append("&amp;");
                break;
            default:
                out.append(at, 1);
        }
    }
    return out.take();
}

}  // namespace

char* HtmlEscape(const char* text) {
    return EscapeMarkup(text, false);
}

char* AttributeEscape(const char* text) {
    return EscapeMarkup(text, true);
}

char* PercentEscape(const char* text) {
    static const char kHex[] = "0123456789ABCDEF";
    TextBuilder out;
    out.append("", 0);
    for (const char* at = text; at != nullptr && *at != 0; ++at) {
        const unsigned char c = static_cast<unsigned char>(*at);
        if ((isalnum(c) != 0 && c < 0x80) || strchr("/-._~!$'()*+,;=:@", c) != nullptr) {
            out.append(at, 1);
        } else {
            const char escaped[3] = {'%', kHex[c >> 4], kHex[c & 15]};
            out.append(escaped, 3);
        }
    }
    return out.take();
}

const char* GetEnv(const char* name) {
    return quorlix_getenv == nullptr ? nullptr : quorlix_getenv(name);
}

char* ExpandTilde(const char* path) {
    if (path == nullptr) return nullptr;
    const char* tilde = path[0] == '~' ? path : (path[0] == '/' && path[1] == '~') ? path + 1 : nullptr;
    if (tilde != nullptr) {
        // "~user/..." names another user's home, which the host's environment cannot give.
        if (tilde[1] != '/') return nullptr;
        const char* home = GetEnv("HOME");
        if (home == nullptr) return nullptr;
        const size_t homeLength = strlen(home), restLength = strlen(tilde + 1);
        if (homeLength + restLength >= kPathBufferSize) return nullptr;
        // The terminator comes with the rest of the path.
        memcpy(gExpandedPath, home, homeLength);  // NOLINT(bugprone-not-null-terminated-result)
        memcpy(gExpandedPath + homeLength, tilde + 1, restLength + 1);
        return gExpandedPath;
    }
    const size_t length = strlen(path);
    if (length >= kPathBufferSize) return nullptr;
    memcpy(gExpandedPath, path, length + 1);
    return gExpandedPath;
}

char* NextToken(const char* text, char separator, const char** rest) {
    if (text == nullptr) {
        if (rest != nullptr) *rest = nullptr;
        return nullptr;
    }
    const char* end = strchr(text, separator);
    const int64_t length = end == nullptr ? static_cast<int64_t>(strlen(text)) : end - text;
    if (length + 1 > gTokenCapacity) {
        char* grown = static_cast<char*>(AllocSafe(1, static_cast<int32_t>(length + 1)));
        FreeSafe(gToken);
        gToken = grown;
        gTokenCapacity = length + 1;
    }
    memcpy(gToken, text, length);
    gToken[length] = 0;
    const char* after = text + length;
    while (*after == separator && *after != 0) ++after;
    if (rest != nullptr) *rest = *after == 0 ? nullptr : after;
    return gToken;
}

void ReleaseTextBuffers() {
    FreeSafe(gToken);
    gToken = nullptr;
    gTokenCapacity = 0;
}

}  // namespace vandrel
