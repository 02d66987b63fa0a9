// Catalogue lists: the file "CAT.LIS" naming the objects of a catalogue directory.
#include <cstring>

#include "dalvex/files.h"
#include "dalvex/memory.h"
#include "dalvex/resources.h"

namespace {

// One byte of the field is kept for the NUL that setName writes.
constexpr std::size_t kNameLength = sizeof(CatListEntry::name) - 1;
constexpr char kLegacyExtension[] = ".x";

// Stops at CR, LF or the final NUL, so a last line without a line end is measured too.
std::size_t lineLength(const char* line) {
    return std::strcspn(line, "\r\n");
}

// Copies at most room characters of the line into name.
void setName(CatListEntry& entry, const char* line, std::size_t length, std::size_t room) {
    const std::size_t count = length < room ? length : room;
    std::memcpy(entry.name, line, count);
    entry.name[count] = '\0';
}

void parseLegacyLine(CatListEntry& entry, const char* line) {
    const std::size_t length = lineLength(line);
    if (length == 0) {
        entry.kind = CATLIST_EMPTY;
        return;
    }
    // The name is cut so that the extension always fits.
    entry.kind = CATLIST_NAME;
    // sizeof counts the NUL of ".x", hence the - 1: two characters are held back, and strcat
    // cannot run past the field.
    setName(entry, line, length, kNameLength - (sizeof kLegacyExtension - 1));
    std::strcat(entry.name, kLegacyExtension);
}

void parseVersionedLine(CatListEntry& entry, const char* line) {
    const std::size_t length = lineLength(line);
    if (length == 0) {
        entry.kind = CATLIST_EMPTY;
    } else if (std::strncmp(line, "@http://", 8) == 0) {
        entry.kind = CATLIST_URL;
        setName(entry, line + 1, length - 1, kNameLength);
    } else if (line[0] == '@') {
        entry.kind = CATLIST_AT;
        setName(entry, line + 1, length - 1, kNameLength);
    } else {
        entry.kind = CATLIST_NAME;
        setName(entry, line, length, kNameLength);
    }
}

// "#VERS " and a decimal version (as "%d" reads it) of at most 1.
bool acceptedVersion(const char* line) {
    // The line is NULL when the text ends after its "#CATLIS" line.
    if (line == nullptr || std::strncmp(line, "#VERS ", 6) != 0) return false;
    const char* c = line + 6;
    while (*c == ' ' || *c == '\t') ++c;
    bool negative = false;
    if (*c == '-' || *c == '+') negative = *c++ == '-';
    if (*c < '0' || *c > '9') return false;
    int64_t version = 0;
    // Stops once the value passes 1, so a long run of digits cannot overflow: "123" ends at 12 and
    // is refused. "1.5" reads as 1 and is accepted.
    for (; *c >= '0' && *c <= '9' && version <= 1; ++c) version = version * 10 + (*c - '0');
    return negative || version <= 1;
}

// Empty lines count too, since each gets its own CATLIST_EMPTY entry.
int32_t countLines(const char* first) {
    int32_t count = 0;
    for (const char* line = first; line != nullptr; line = rsrcGotoNextLine(line)) ++count;
    return count;
}

}  // namespace

// Returns a block from Alloc that is left to the caller, or NULL with a count of 0 when the header
// is not recognised or no line follows it.
CatListEntry* memGetCatListContent(const char* text, int32_t length, int32_t* count) {
    if (count != nullptr) *count = 0;
    if (text == nullptr || length <= 0) return nullptr;
    // The text comes with a length and may lack a NUL; the line functions need one to stop at.
    char* copy = static_cast<char*>(Alloc(length + 1, 1));
    std::memcpy(copy, text, static_cast<std::size_t>(length));
    copy[length] = '\0';
    void (*parseLine)(CatListEntry&, const char*) = nullptr;
    const char* first = nullptr;
    // The first character picks the format. A ';' line is skipped whole and names follow at once;
    // "#CATLIS" must be followed by an accepted version line. Otherwise parseLine stays NULL and
    // no entries are made.
    if (copy[0] == ';') {
        parseLine = parseLegacyLine;
        first = rsrcGotoNextLine(copy);
    } else if (std::strncmp(copy, "#CATLIS", 7) == 0) {
        const char* version = rsrcGotoNextLine(copy);
        if (acceptedVersion(version)) {
            parseLine = parseVersionedLine;
            first = rsrcGotoNextLine(version);
        }
    }
    CatListEntry* entries = nullptr;
    const int32_t lines = parseLine != nullptr ? countLines(first) : 0;
    if (lines > 0) {
        entries = static_cast<CatListEntry*>(Alloc(lines, sizeof(CatListEntry)));
        int32_t i = 0;
        // Takes the same walk as countLines, which keeps i below the number of entries allocated.
        for (const char* line = first; line != nullptr; line = rsrcGotoNextLine(line)) parseLine(entries[i++], line);
        if (count != nullptr) *count = lines;
    }
    // The entries hold their own copies of the names, so none points into this block.
    Free(copy);
    return entries;
}

CatListEntry* ioGetCatListContent(int32_t* count) {
    if (count != nullptr) *count = 0;
    char* text = ioGetFileContent("CAT.LIS");
    if (text == nullptr) return nullptr;
    // The length ends at the first NUL, so anything after one in the file is not parsed; an empty
    // file yields NULL.
    const auto length = static_cast<int32_t>(std::strlen(text));
    CatListEntry* entries = memGetCatListContent(text, length, count);
    Free(text);
    return entries;
}
