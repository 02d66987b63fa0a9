// The message file syntax. An entry reads @@%<number>@@<code>@@<text>@@: a number of 1 to 8 digits, a
// two-letter language code, and a text that ends at the first pair of "@". Anything between entries is ignored.
#include "runtime/message_files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dalvex/messages.h"
#include "garbymgr/scratch.h"

namespace dalvex {
namespace {

constexpr int32_t kMaxDigits = 8;
// The largest number a MessageId can carry in its 24 upper bits.
constexpr int32_t kMaxNumber = 0x7fffff;
constexpr int32_t kFallbackLanguage = LANG_AMERICAN;

struct Cell {
    int32_t number;
    int32_t offset;
    int32_t length;
    bool ownLanguage;  // in the current language rather than the fallback
};

struct Scan {
    const char* text;
    std::size_t length;
    int32_t language;
    const char* ownCode;
};

// Parses the entry whose opening "@@%" starts at start. On success the cell is stored (when its language is
// kept) and *end is just past the closing pair. On failure *end is where scanning resumes.
bool parseEntry(const Scan& scan, std::size_t start, Scratch<Cell>& cells, std::size_t* end) {
    const char* t = scan.text;
    const std::size_t n = scan.length;
    std::size_t p = start + 2;
    int32_t digits = 0, number = 0;
    for (; p < n && t[p] != '@'; ++p) {
        if (t[p] == '%') continue;
        if (t[p] < '0' || t[p] > '9' || ++digits > kMaxDigits) {
            *end = p;
            return false;
        }
        number = number * 10 + (t[p] - '0');
    }
    // The number's "@" must be followed by another; then exactly two characters of code and "@@".
    if (p + 1 >= n || digits == 0 || number > kMaxNumber || t[p + 1] != '@') {
        *end = std::min(p + 1, n);
        return false;
    }
    const std::size_t code = p + 2;
    if (code + 3 >= n || t[code] == '@' || t[code + 1] == '@' || t[code + 2] != '@' || t[code + 3] != '@') {
        *end = std::min(code, n);
        return false;
    }
    const std::size_t body = code + 4;
    const char* close = nullptr;
    for (std::size_t q = body; q + 1 < n; ++q) {
        if (t[q] == '@' && t[q + 1] == '@') {
            close = t + q;
            break;
        }
    }
    if (close == nullptr) {  // an entry still open at the end of the file is abandoned
        *end = n;
        return false;
    }
    *end = static_cast<std::size_t>(close - t) + 2;
    const bool own = std::memcmp(t + code, scan.ownCode, 2) == 0;
    const bool fallback = std::memcmp(t + code, getLangageCodeName(kFallbackLanguage), 2) == 0;
    if (own || fallback) {
        cells.push_back(Cell{number, static_cast<int32_t>(body), static_cast<int32_t>(close - (t + body)), own});
    }
    return true;
}

// The "@@%" at i opens an entry when the "@" before it is no third "@" in a row: the start of the text and the
// end of an entry count as a non-"@".
bool opensEntry(const Scan& scan, std::size_t i, std::size_t lastEnd) {
    const char* t = scan.text;
    return t[i] == '@' && t[i + 1] == '@' && t[i + 2] == '%' && (i == 0 || t[i - 1] != '@' || i == lastEnd);
}

}  // namespace

int32_t indexMessageText(const char* text, std::size_t length, int32_t language, MessageIndexEntry** index) {
    *index = nullptr;
    if (text == nullptr || length > static_cast<std::size_t>(INT32_MAX)) return 0;
    const Scan scan{text, length, language, getLangageCodeName(language)};
    Scratch<Cell> cells;  // tracked, so that a raise while the file is parsed loses nothing
    cells.reserve(200);
    std::size_t lastEnd = SIZE_MAX;
    for (std::size_t i = 0; i + 2 < length;) {
        if (!opensEntry(scan, i, lastEnd)) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        if (parseEntry(scan, i, cells, &end)) lastEnd = end;
        i = end;
    }
    // Equal numbers: the fallback's text first, then the own language's, each in file order; the last one stays.
    std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
        if (a.number != b.number) return a.number < b.number;
        if (a.ownLanguage != b.ownLanguage) return b.ownLanguage;
        return a.offset < b.offset;
    });
    const auto count = static_cast<int32_t>(cells.size());
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (i + 1 < count && cells[i + 1].number == cells[i].number) continue;
        cells[kept++] = cells[i];
    }
    MessageIndexEntry* entries = nullptr;
    if (kept > 0) entries = static_cast<MessageIndexEntry*>(std::malloc(sizeof(MessageIndexEntry) * kept));
    if (entries != nullptr) {
        for (int32_t i = 0; i < kept; ++i) {
            entries[i] = MessageIndexEntry{cells[i].number, cells[i].offset, cells[i].length};
        }
    }
    *index = entries;
    return entries != nullptr ? kept : 0;
}

namespace {

struct Accent {
    unsigned char mark;
    const char* letters;
    const unsigned char* results;
};

constexpr unsigned char kAcute[] = {225, 233, 237, 243, 250, 253};
constexpr unsigned char kCircumflex[] = {226, 234, 238, 244, 251};
constexpr unsigned char kGrave[] = {224, 232, 236, 242, 249};
constexpr unsigned char kTilde[] = {227, 241, 245};
constexpr unsigned char kDiaeresis[] = {228, 235, 239, 246, 252, 255};

constexpr Accent kAccents[] = {
    {0x27, "aeiouy", kAcute}, {0x5e, "aeiou", kCircumflex}, {0x60, "aeiou", kGrave},
    {0x7e, "ano", kTilde},    {0xa8, "aeiouy", kDiaeresis},
};

const Accent* accentOf(char c) {
    for (const Accent& accent : kAccents) {
        if (static_cast<unsigned char>(c) == accent.mark) return &accent;
    }
    return nullptr;
}

}  // namespace

std::size_t decodeMessageText(const char* text, std::size_t length, char* out) {
    std::size_t o = 0;
    for (std::size_t i = 0; i < length;) {
        const Accent* accent = i + 1 < length && text[i] == '\\' ? accentOf(text[i + 1]) : nullptr;
        if (text[i] == '\\' && i + 1 < length && text[i + 1] == '&') {
            out[o++] = '&';
            i += 2;
        } else if (accent != nullptr) {
            // A letter outside the accent's row stays as it is and is read as usual; so does what follows.
            const char* letter =
                i + 2 < length && text[i + 2] != '\0' ? std::strchr(accent->letters, text[i + 2]) : nullptr;
            if (letter != nullptr) {
                out[o++] = static_cast<char>(accent->results[letter - accent->letters]);
                i += 3;
            } else {
                i += 2;
            }
        } else {
            // Any other backslash, one at the very end included, is kept as it is.
            out[o++] = text[i++];
        }
    }
    out[o] = '\0';
    return o;
}

const MessageIndexEntry* findMessage(const MessageIndexEntry* index, int32_t count, int32_t number) {
    if (index == nullptr || count <= 0) return nullptr;
    const MessageIndexEntry* end = index + count;
    const MessageIndexEntry* found =
        std::lower_bound(index, end, number, [](const MessageIndexEntry& e, int32_t n) { return e.number < n; });
    return found != end && found->number == number ? found : nullptr;
}

}  // namespace dalvex
