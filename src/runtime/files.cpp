// Small file readers, the line reader and directory content listings.
#include <cstring>

#include "dalvex/files.h"
#include "dalvex/memory.h"
#include "platform/platform.h"

namespace {

using dalvex::platform::EntryKind;

constexpr int32_t kLineLength = IO_LINE_CAPACITY - 1;
constexpr int32_t kReadBlock = 2048;

// ioScanLine's read-ahead, one per file being read, each valid at the position recorded after its last refill:
// lines of files read in turn come from their own blocks. The least recently used reader makes room for a new
// file; a file read again after that starts from its own position, as after a seek.
struct LineReader {
    char data[kReadBlock];
    int32_t position = 0, fill = 0;
    long recorded = 0;
    dalvex::platform::FileIdentity file;
    bool valid = false;
    uint64_t used = 0;
};
constexpr int kReaders = 8;
LineReader readers[kReaders];
uint64_t useClock = 0;

// The reader of a file, made valid at the file's position when the file is new or was read or moved otherwise.
LineReader& readerOf(std::FILE* file) {
    const dalvex::platform::FileIdentity identity = dalvex::platform::identify(file);
    LineReader* found = nullptr;
    for (LineReader& r : readers)
        if (r.valid && r.file == identity) found = &r;
    LineReader* spare = &readers[0];  // a reader never used, else the least recently used one
    for (LineReader& r : readers)
        if (!r.valid || (spare->valid && r.used < spare->used)) spare = &r;
    LineReader& r = found != nullptr ? *found : *spare;
    if (found == nullptr || std::ftell(file) != r.recorded) {
        r.position = r.fill = 0;
        r.recorded = std::ftell(file);
        r.file = identity;
        r.valid = true;
    }
    r.used = ++useClock;
    return r;
}

bool refill(LineReader& reader, std::FILE* file) {
    reader.fill = static_cast<int32_t>(std::fread(reader.data, 1, kReadBlock, file));
    reader.position = 0;
    reader.recorded = std::ftell(file);
    return reader.fill > 0;
}

// The next byte without taking it; false at the end of the file.
bool peek(LineReader& reader, std::FILE* file, char& c) {
    if (reader.position == reader.fill && !refill(reader, file)) return false;
    c = reader.data[reader.position];
    return true;
}

// Consumes a line end whose first byte is c: a carriage return takes a line feed right after it along.
void takeLineEnd(LineReader& reader, std::FILE* file, char c) {
    ++reader.position;
    char next;
    if (c == '\r' && peek(reader, file, next) && next == '\n') ++reader.position;
}

// Names of the current directory's entries of one kind, NUL-separated in one tracked block. The directory is
// listed twice, once to measure and once to copy, so that no listing is open while memory is allocated.
char* entriesOfKind(EntryKind wanted, int32_t& count, bool& listed) {
    count = 0;
    std::size_t bytes = 0;
    dalvex::platform::Listing* listing = dalvex::platform::openListing(nullptr);
    listed = listing != nullptr;
    if (!listed) return nullptr;
    EntryKind kind;
    while (const char* name = dalvex::platform::nextEntry(listing, &kind)) {
        if (kind == wanted) bytes += std::strlen(name) + 1;
    }
    dalvex::platform::closeListing(listing);
    if (bytes == 0 || bytes > INT32_MAX) return nullptr;
    char* names = static_cast<char*>(Alloc(static_cast<int32_t>(bytes), 1));
    listing = dalvex::platform::openListing(nullptr);
    std::size_t used = 0;
    while (listing != nullptr) {
        const char* name = dalvex::platform::nextEntry(listing, &kind);
        if (name == nullptr) break;
        const std::size_t length = std::strlen(name) + 1;
        if (kind != wanted || used + length > bytes) continue;
        std::memcpy(names + used, name, length);
        used += length;
        ++count;
    }
    dalvex::platform::closeListing(listing);
    return names;
}

bool isDotEntry(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Calls visit(name) for each entry of a kind of the current directory, with no listing open meanwhile: the
// callbacks may raise. 1 when the directory was listed, else 0.
template <typename Visit>
int32_t visitEntries(EntryKind kind, Visit visit) {
    int32_t count = 0;
    bool listed = false;
    char* names = entriesOfKind(kind, count, listed);
    if (!listed) return 0;
    const char* name = names;
    for (int32_t i = 0; i < count; ++i, name += std::strlen(name) + 1) visit(name);
    Free(names);
    return 1;
}

}  // namespace

bool ioFileExist(const char* path) {
    int64_t size = 0;
    return dalvex::platform::fileSize(path, size);
}

int32_t ioGetFileSize(const char* path) {
    int64_t size = 0;
    if (!dalvex::platform::fileSize(path, size) || size > INT32_MAX) return 0;
    return static_cast<int32_t>(size);
}

char* ioGetFileContent(const char* path) {
    int64_t size = 0;
    if (!dalvex::platform::fileSize(path, size) || size >= INT32_MAX) return nullptr;
    // The block is made before the file is opened, so that a raise leaves no file open.
    auto* text = static_cast<char*>(Alloc(static_cast<int32_t>(size + 1), 1));
    const int64_t read = dalvex::platform::readRange(path, 0, text, size);
    if (read < 0) {
        Free(text);
        return nullptr;
    }
    text[read] = '\0';
    return text;
}

int32_t ioScanLine(FILE* file, char* buffer) {
    if (file == nullptr || buffer == nullptr) return 0;
    LineReader& reader = readerOf(file);
    int32_t length = 0;
    bool delivered = false;
    char c;
    while (peek(reader, file, c)) {
        delivered = true;
        if (c == '\n' || c == '\r') {
            takeLineEnd(reader, file, c);
            break;
        }
        if (length == kLineLength) break;
        buffer[length++] = c;
        ++reader.position;
        // A line of exactly the longest length takes its line end along rather than leaving an empty line.
        if (length == kLineLength && peek(reader, file, c) && (c == '\n' || c == '\r')) {
            takeLineEnd(reader, file, c);
            break;
        }
    }
    buffer[length] = '\0';
    if (!delivered) return 0;
    const long position = reader.recorded;
    return position <= 0 ? 1 : position > INT32_MAX ? INT32_MAX : static_cast<int32_t>(position);
}

int32_t GetDirectoryContent(DirectoryFileCallback fn, void* user) {
    if (fn == nullptr) return 0;
    return visitEntries(EntryKind::kFile,
                        [&](const char* name) { fn(name, user, Get_extension(name, nullptr, nullptr)); });
}

int32_t GetDirectorySubDirectory(DirectoryCallback fn, void* user) {
    if (fn == nullptr) return 0;
    return visitEntries(EntryKind::kDirectory, [&](const char* name) {
        if (!isDotEntry(name)) fn(name, user);
    });
}
