// The disk cache: one file per URL, named from the MD5 digest of the URL, in directories chosen by host name, each
// with a size limit (least recently written files go first) and a maximum age.
#include <fcntl.h>
#include <md5.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "internal.h"

namespace vandrel {

namespace {

struct CacheEntry {
    char* path;
    int64_t accessTime;
    int64_t size;
    int64_t expires;
    int64_t modifiedTime;
    CacheEntry* prev;
    CacheEntry* next;
    int64_t sequence;   // order of adoption, which breaks ties of access time
    int64_t fileBytes;  // the length of the whole file, header included, as written or found
};

// Entries by path: open addressing with linear probing, so that a directory of many files is found in one probe.
struct EntryIndex {
    CacheEntry** slots = nullptr;
    int64_t capacity = 0;
    int64_t count = 0;
};

struct CacheDirectory {
    char* path;
    char* hostPattern;
    int32_t sizeLimit;
    int32_t maxAge;
    int32_t removeOnClean;
    int64_t totalSize;
    CacheEntry* entries;  // ascending by access time
    CacheEntry* last;
    CacheDirectory* next;
    EntryIndex index;
};

constexpr int kLineLimit = kLongestLine + 64;  // header and configuration lines: as long as a reply's, and an X-URL
constexpr size_t kLongestPath = 4000;          // a cache directory's path, so that every file name fits the name buffer

CacheDirectory gDefault{};
CacheDirectory* gDirectories = nullptr;
bool gIgnoreExpires = false;
int64_t gSequence = 0;
char gFileName[kLongestPath + 32];

// ---------------------------------------------------------------- the index

uint64_t HashPath(const char* path) {
    uint64_t hash = 1469598103934665603ull;
    for (const unsigned char* at = reinterpret_cast<const unsigned char*>(path); *at != 0; ++at) {
        hash = (hash ^ *at) * 1099511628211ull;
    }
    return hash;
}

int64_t Probe(const EntryIndex& index, const char* path) {
    int64_t slot = static_cast<int64_t>(HashPath(path) & static_cast<uint64_t>(index.capacity - 1));
    while (index.slots[slot] != nullptr && strcmp(index.slots[slot]->path, path) != 0) {
        slot = (slot + 1) & (index.capacity - 1);
    }
    return slot;
}

// Makes room for one more entry; the only step of an insertion that allocates.
void IndexReserve(EntryIndex& index) {
    if (2 * (index.count + 1) > index.capacity) {
        EntryIndex grown;
        grown.capacity = index.capacity == 0 ? 64 : 2 * index.capacity;
        // NOLINTNEXTLINE(bugprone-sizeof-expression): an array of pointers, sized by the pointer
        grown.slots = static_cast<CacheEntry**>(AllocSafe(static_cast<int32_t>(grown.capacity), sizeof(CacheEntry*)));
        for (int64_t i = 0; i < index.capacity; ++i) {
            if (index.slots[i] != nullptr) grown.slots[Probe(grown, index.slots[i]->path)] = index.slots[i];
        }
        grown.count = index.count;
        FreeSafe(index.slots);
        index = grown;
    }
}

void IndexInsert(EntryIndex& index, CacheEntry* entry) {
    IndexReserve(index);
    index.slots[Probe(index, entry->path)] = entry;
    ++index.count;
}

CacheEntry* IndexFind(const EntryIndex& index, const char* path) {
    return index.capacity == 0 ? nullptr : index.slots[Probe(index, path)];
}

// Removal shifts later members of the probe run back, so that no search stops early at the hole.
void IndexErase(EntryIndex& index, const CacheEntry* entry) {
    int64_t hole = Probe(index, entry->path);
    if (index.slots[hole] == nullptr) return;
    index.slots[hole] = nullptr;
    --index.count;
    const int64_t mask = index.capacity - 1;
    for (int64_t at = (hole + 1) & mask; index.slots[at] != nullptr; at = (at + 1) & mask) {
        const int64_t home = static_cast<int64_t>(HashPath(index.slots[at]->path) & static_cast<uint64_t>(mask));
        // The member may move into the hole when its home does not lie cyclically in (hole, at].
        const bool stays = hole <= at ? (home > hole && home <= at) : (home > hole || home <= at);
        if (!stays) {
            index.slots[hole] = index.slots[at];
            index.slots[at] = nullptr;
            hole = at;
        }
    }
}

// ---------------------------------------------------------------- lines of a file

// Reads a file by lines and then by bytes. A line longer than the limit is read to its line feed and cut, never
// split into two lines.
struct FileLines {
    int fd = -1;
    char buffer[8192];
    int64_t start = 0, end = 0;
    int64_t consumed = 0;  // bytes of the file handed out so far

    bool fill() {
        start = 0;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        end = got > 0 ? got : 0;
        return end > 0;
    }

    bool line(char* out, int size) {
        int stored = 0;
        bool any = false;
        for (;;) {
            if (start == end && !fill()) break;
            any = true;
            const char c = buffer[start++];
            ++consumed;
            if (c == '\n') {
                out[stored++] = '\n';
                break;
            }
            if (stored < size - 2) out[stored++] = c;
        }
        out[stored] = 0;
        return any;
    }

    bool bytes(char* out, int64_t count) {
        int64_t got = 0;
        while (got < count) {
            if (start == end) {
                const ssize_t result = read(fd, out + got, static_cast<size_t>(count - got));
                if (result <= 0) return false;
                got += result;
                consumed += result;
                continue;
            }
            const int64_t take = std::min(end - start, count - got);
            memcpy(out + got, buffer + start, static_cast<size_t>(take));
            start += take;
            got += take;
            consumed += take;
        }
        return true;
    }
};

// Reading leaves the access time alone where the system lets us: eviction goes by the time of writing.
int OpenForReading(const char* path) {
    const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = open(path, flags | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = open(path, flags);
    if (fd >= 0) KeepHandle(fd);
    return fd;
}

// ---------------------------------------------------------------- directories and entries

int64_t Now() {
    return static_cast<int64_t>(time(nullptr));
}

bool HasHost(const URLParts* parts) {
    return parts != nullptr && parts->hostname != nullptr && parts->hostname[0] != 0;
}

CacheDirectory* CacheDirectoryForHost(const char* host) {
    for (CacheDirectory* directory = gDirectories; directory != nullptr; directory = directory->next) {
        const char* pattern = directory->hostPattern;
        if (pattern[0] == '*' || EndsWithNoCase(host, pattern)) return directory;
    }
    return &gDefault;
}

bool CacheExpired(int64_t expires, int64_t maxAge, int64_t modifiedTime) {
    if (gIgnoreExpires) expires = 0;
    const int64_t now = Now();
    return (expires > 0 && expires < now) || (maxAge > 0 && now - modifiedTime > maxAge);
}

// Expiry dates are not interpreted: only the age and the size limit remove entries.
int64_t CacheParseExpires(const char*) {
    return 0;
}

const char* CacheFileName(const CacheDirectory* directory, const URLParts* parts) {
    if (directory->path == nullptr) return nullptr;
    char* url = MakeURL(parts, 0);
    char digest[MD5_DIGEST_STRING_LENGTH];
    MD5Data(reinterpret_cast<const uint8_t*>(url), strlen(url), digest);
    Free(url);
    snprintf(gFileName, sizeof gFileName, "%s/ccf%.11s", directory->path, digest);
    return gFileName;
}

bool IsCacheFileName(const char* name) {
    if (strncmp(name, "ccf", 3) != 0 || strlen(name) != 14) return false;
    for (const char* at = name + 3; *at != 0; ++at) {
        if (!isdigit(static_cast<unsigned char>(*at)) && (*at < 'a' || *at > 'f')) return false;
    }
    return true;
}

// One block holds the entry and its path, so that a raise cannot leave half an entry allocated.
CacheEntry* NewEntry(const char* path, int64_t accessTime, int64_t modifiedTime, int64_t size, int64_t expires,
                     int64_t fileBytes) {
    const size_t length = strlen(path);
    CacheEntry* entry = static_cast<CacheEntry*>(AllocSafe(1, static_cast<int32_t>(sizeof(CacheEntry) + length + 1)));
    entry->path = reinterpret_cast<char*>(entry + 1);
    memcpy(entry->path, path, length + 1);
    entry->accessTime = accessTime;
    entry->modifiedTime = modifiedTime;
    entry->size = size;
    entry->expires = expires;
    entry->sequence = gSequence++;
    entry->fileBytes = fileBytes;
    return entry;
}

void LinkAfter(CacheDirectory* directory, CacheEntry* after, CacheEntry* entry) {
    entry->prev = after;
    entry->next = after != nullptr ? after->next : directory->entries;
    if (entry->next != nullptr) {
        entry->next->prev = entry;
    } else {
        directory->last = entry;
    }
    if (after != nullptr) {
        after->next = entry;
    } else {
        directory->entries = entry;
    }
}

// Keeps the list ascending by access time, a new entry after those of equal time. New entries are the most recent,
// so the walk starts at the tail.
void CacheAddEntry(CacheDirectory* directory, CacheEntry* entry) {
    IndexInsert(directory->index, entry);
    CacheEntry* after = directory->last;
    while (after != nullptr && after->accessTime > entry->accessTime) after = after->prev;
    LinkAfter(directory, after, entry);
    directory->totalSize += entry->size;
}

// The entry of a cache file of the directory, or NULL when the bookkeeping does not know the file.
CacheEntry* CacheFindEntry(const CacheDirectory* directory, const char* path) {
    return IndexFind(directory->index, path);
}

void FreeEntry(CacheEntry* entry) {
    FreeSafe(entry);
}

void CacheRemoveEntry(CacheDirectory* directory, CacheEntry* entry) {
    unlink(entry->path);
    directory->totalSize -= entry->size;
    (entry->prev != nullptr ? entry->prev->next : directory->entries) = entry->next;
    (entry->next != nullptr ? entry->next->prev : directory->last) = entry->prev;
    IndexErase(directory->index, entry);
    FreeEntry(entry);
}

// Sorts the entries adopted by a scan by access time, ties in the order of adoption: the order that inserting them
// one by one would give.
void SortEntries(CacheDirectory* directory) {
    const int64_t count = directory->index.count;
    if (count < 2) return;
    // NOLINTNEXTLINE(bugprone-sizeof-expression): an array of pointers, sized by the pointer
    CacheEntry** order = static_cast<CacheEntry**>(AllocSafe(static_cast<int32_t>(count), sizeof(CacheEntry*)));
    int64_t n = 0;
    for (CacheEntry* entry = directory->entries; entry != nullptr; entry = entry->next) order[n++] = entry;
    std::sort(order, order + n, [](const CacheEntry* a, const CacheEntry* b) {
        return a->accessTime != b->accessTime ? a->accessTime < b->accessTime : a->sequence < b->sequence;
    });
    directory->entries = directory->last = nullptr;
    for (int64_t i = 0; i < n; ++i) LinkAfter(directory, directory->last, order[i]);
    FreeSafe(order);
}

void ReleaseDirectory(CacheDirectory* directory, bool deleteFiles) {
    CacheEntry* entry = directory->entries;
    while (entry != nullptr) {
        CacheEntry* next = entry->next;
        if (deleteFiles && directory->removeOnClean != 0) unlink(entry->path);
        FreeEntry(entry);
        entry = next;
    }
    FreeSafe(directory->index.slots);
    FreeSafe(directory->path);
    FreeSafe(directory->hostPattern);
    *directory = CacheDirectory{};
}

void ReleaseCache(bool deleteFiles) {
    CacheDirectory* directory = gDirectories;
    gDirectories = nullptr;
    while (directory != nullptr) {
        CacheDirectory* next = directory->next;
        if (directory != &gDefault) {
            ReleaseDirectory(directory, deleteFiles);
            FreeSafe(directory);
        }
        directory = next;
    }
    ReleaseDirectory(&gDefault, deleteFiles);
}

// An untracked absolute copy of a tilde-expanded directory path, so that a later change of the current directory
// leaves the cache where it was. NULL when the path is unusable.
char* AbsoluteDirectory(const char* path) {
    const char* expanded = ExpandTilde(path);
    if (expanded == nullptr || expanded[0] == 0) return nullptr;
    char joined[kLongestPath + 1];
    if (expanded[0] == '/') {
        if (strlen(expanded) > kLongestPath) return nullptr;
        strcpy(joined, expanded);
    } else {
        char current[kLongestPath + 1];
        if (getcwd(current, sizeof current) == nullptr) return nullptr;
        const size_t head = strlen(current), tail = strlen(expanded);
        if (head + 1 + tail > kLongestPath) return nullptr;
        // The terminator comes with the tail.
        memcpy(joined, current, head);  // NOLINT(bugprone-not-null-terminated-result)
        joined[head] = '/';
        memcpy(joined + head + 1, expanded, tail + 1);
    }
    return DupSafeString(joined);
}

bool CanList(const char* path) {
    DVX_DIR* listing = OpenListing(path);
    if (listing == nullptr) return false;
    CloseListing(listing);
    return true;
}

void ReadConfiguration(const char* configFile) {
    const char* expanded = ExpandTilde(configFile);
    if (expanded == nullptr) return;
    FileLines file;
    file.fd = OpenForReading(expanded);
    if (file.fd < 0) return;
    CacheDirectory** tail = &gDirectories;
    char line[kLineLimit];
    while (file.line(line, kLineLimit)) {
        if (line[0] == '#' || line[0] == '\n') continue;
        char directory[kLineLimit], pattern[kLineLimit];
        int sizeLimit = 0, maxAge = 0, removeOnClean = 0;
        if (sscanf(line, "%511s %511s %d %d %d", directory, pattern, &sizeLimit, &maxAge, &removeOnClean) != 5) {
            continue;
        }
        char* path = AbsoluteDirectory(directory);
        if (path == nullptr || !CanList(path)) {
            FreeSafe(path);
            continue;
        }
        CacheDirectory* record = static_cast<CacheDirectory*>(AllocSafe(1, sizeof(CacheDirectory)));
        record->path = path;
        record->hostPattern = DupSafeString(pattern);
        record->sizeLimit = sizeLimit;
        record->maxAge = maxAge;
        record->removeOnClean = removeOnClean;
        *tail = record;
        tail = &record->next;
    }
    CloseHandle(file.fd);
}

// What the scan needs of a cache file's header.
struct FileHeader {
    char url[kLineLimit] = {};
    int64_t expires = 0;
};

bool ReadFileHeader(const char* path, FileHeader* header) {
    FileLines file;
    file.fd = OpenForReading(path);
    if (file.fd < 0) return false;
    char line[kLineLimit];
    while (file.line(line, kLineLimit) && line[0] != '\n') {
        HeaderField* field = ParseHeaderField(line);
        if (field == nullptr) continue;
        if (EqualNoCase(field->name, "expires")) header->expires = CacheParseExpires(field->value);
        if (EqualNoCase(field->name, "x-url")) snprintf(header->url, sizeof header->url, "%s", field->value);
        Free(field->name);
        Free(field->value);
        Free(field);
    }
    CloseHandle(file.fd);
    return true;
}

void AdoptFile(const char* path) {
    struct stat status {};
    FileHeader header;
    if (lstat(path, &status) != 0 || !S_ISREG(status.st_mode) || !ReadFileHeader(path, &header)) return;
    // A file belongs to the cache only where the cache would put it: under the name its URL gives, in the directory
    // of its host. Any other file is left alone, however old.
    if (header.url[0] == 0) return;
    URLParts* parts = ParseURL(header.url);
    CacheDirectory* owner = HasHost(parts) ? CacheDirectoryForHost(parts->hostname) : nullptr;
    const char* name = owner != nullptr ? CacheFileName(owner, parts) : nullptr;
    const bool mine = name != nullptr && strcmp(name, path) == 0;
    FreeURLParts(parts);
    if (!mine) return;
    if (CacheExpired(header.expires, owner->maxAge, status.st_mtime)) {
        unlink(path);
        return;
    }
    if (CacheFindEntry(owner, path) != nullptr) return;
    // Appended for now; SortEntries puts the adopted entries in order once the scan is over. The index grows
    // first: it may raise, and the untracked entry must not exist yet then.
    IndexReserve(owner->index);
    CacheEntry* entry =
        NewEntry(path, status.st_atime, status.st_mtime, status.st_size, header.expires, status.st_size);
    IndexInsert(owner->index, entry);
    LinkAfter(owner, owner->last, entry);
    owner->totalSize += status.st_size;
}

void ScanDirectory(const CacheDirectory* directory) {
    ListDirectory(directory->path, [&](const char* name) {
        if (!IsCacheFileName(name)) return;
        char path[kLongestPath + 32];
        snprintf(path, sizeof path, "%s/%s", directory->path, name);
        AdoptFile(path);
    });
}

// The name of the cache file of a document, with its directory; false when the cache cannot hold it.
bool Locate(const URLParts* parts, CacheDirectory** directory, char* path) {
    if (!HasHost(parts)) return false;
    *directory = CacheDirectoryForHost(parts->hostname);
    const char* name = CacheFileName(*directory, parts);
    if (name == nullptr) return false;
    strcpy(path, name);
    return true;
}

bool WriteAll(int fd, const char* bytes, int64_t count) {
    while (count > 0) {
        const ssize_t written = write(fd, bytes, static_cast<size_t>(count));
        if (written <= 0) return false;
        bytes += written;
        count -= written;
    }
    return true;
}

bool StoredField(const HeaderField* field) {
    // The fields that the writer makes itself, or that only the host's second part may give; and cookies, which
    // are the user's secrets and no part of the document.
    for (const char* name : {"content-type", "content-length", "x-url", "x-pcontent-length", "x-pcontent-type",
                             "set-cookie", "set-cookie2"}) {
        if (EqualNoCase(field->name, name)) return false;
    }
    return true;
}

// The header block of a cache file; NULL when a value holds a line break, which would forge a field.
char* CacheHeader(const Document* doc, bool second) {
    char* url = MakeURL(doc->urlParts, 1);
    bool clean = !HasLineBreak(url) && !HasLineBreak(doc->contentType) && !HasLineBreak(doc->secondType);
    TextBuilder header;
    header.appendFormat("X-URL: %s\n", url);
    Free(url);
    header.appendFormat("Content-type: %s\n", doc->contentType != nullptr ? doc->contentType : "x-unknown/x-unknown");
    header.appendFormat("Content-length: %u\n", doc->data != nullptr ? doc->length : 0u);
    if (second) {
        header.appendFormat("X-PContent-length: %d\n", doc->secondLength);
        header.appendFormat("X-PContent-type: %s\n",
                            doc->secondType != nullptr ? doc->secondType : "x-unknown/x-unknown");
    }
    for (const HeaderField* field = doc->headers; field != nullptr; field = field->next) {
        if (field->name == nullptr || field->value == nullptr || !StoredField(field)) continue;
        clean = clean && !HasLineBreak(field->name) && !HasLineBreak(field->value);
        header.appendFormat("%s: %s\n", field->name, field->value);
    }
    header.append("\n");
    if (!clean) {
        Free(header.text);
        return nullptr;
    }
    return header.take();
}

// Writes into a private temporary file and renames it into place: a failed write leaves no file to serve.
bool WriteCacheFile(const char* path, const char* header, const Document* doc, bool second) {
    char temporary[kLongestPath + 32];
    snprintf(temporary, sizeof temporary, "%.*s.tmpXXXXXX", static_cast<int>(strrchr(path, '/') - path + 1), path);
    const int fd = mkostemp(temporary, O_CLOEXEC);
    if (fd < 0) return false;
    bool written = WriteAll(fd, header, static_cast<int64_t>(strlen(header))) &&
                   WriteAll(fd, doc->data, doc->data != nullptr ? doc->length : 0) &&
                   (!second || WriteAll(fd, doc->secondData, doc->secondLength));
    written = close(fd) == 0 && written;
    if (!written || rename(temporary, path) != 0) {
        unlink(temporary);
        return false;
    }
    return true;
}

}  // namespace

Document* ReadCacheFor(const URLParts* parts) {
    CacheDirectory* directory = nullptr;
    char path[sizeof gFileName];
    if (parts == nullptr || parts->attributeCount > 0 || !Locate(parts, &directory, path)) return nullptr;
    // A file the index does not own is not ours to serve or to delete: another process may have written it.
    CacheEntry* entry = CacheFindEntry(directory, path);
    if (entry == nullptr) return nullptr;
    FileLines file;
    file.fd = OpenForReading(path);
    if (file.fd < 0) return nullptr;
    struct stat status {};
    const int64_t fileSize = fstat(file.fd, &status) == 0 ? status.st_size : -1;
    // A file of another length than the one written (or found) has been changed behind the cache's back.
    if (fileSize != entry->fileBytes || CacheExpired(entry->expires, directory->maxAge, entry->modifiedTime)) {
        CloseHandle(file.fd);
        CacheRemoveEntry(directory, entry);
        return nullptr;
    }
    Document* doc = CreateDocument(nullptr, 0, nullptr, false, 1);
    char line[kLineLimit];
    while (file.line(line, kLineLimit) && line[0] != '\n') AddHeaderLine(doc, line);
    // Only documents with nothing wrong are stored: a "pragma" line read back does not change that.
    doc->status = DOCUMENT_OK;
    if (doc->urlParts != nullptr) {
        if (parts->anchor != nullptr) {
            Free(doc->urlParts->anchor);
            doc->urlParts->anchor = DupString(parts->anchor);
        }
    } else {
        doc->urlParts = DupURLParts(parts);
    }
    // The declared lengths are checked against the file before anything is allocated for them.
    const int64_t length = doc->length;
    const int64_t dataEnd = file.consumed + length;
    bool complete = length > 0 && dataEnd <= fileSize && length < INT32_MAX - 1;
    doc->length = 0;
    if (complete) {
        doc->data = static_cast<char*>(Alloc(1, static_cast<int32_t>(length + 1)));
        complete = file.bytes(doc->data, length);
        doc->length = static_cast<uint32_t>(length);
    }
    if (complete && doc->secondLength > 0 && dataEnd + doc->secondLength <= fileSize) {
        doc->secondData = static_cast<char*>(Alloc(1, doc->secondLength + 1));
        if (!file.bytes(doc->secondData, doc->secondLength)) {
            Free(doc->secondData);
            doc->secondData = nullptr;
        }
    }
    if (doc->secondData == nullptr) {
        doc->secondLength = 0;
        Free(doc->secondType);
        doc->secondType = nullptr;
    }
    CloseHandle(file.fd);
    if (!complete) {
        DestroyDocument(doc);
        CacheRemoveEntry(directory, entry);
        return nullptr;
    }
    doc->fromCache = 1;
    return doc;
}

}  // namespace vandrel

using namespace vandrel;

void InitCache(const char* directory, int32_t sizeLimit, int32_t maxAge, int32_t removeOnClean, int32_t ignoreExpires,
               const char* configFile) {
    CloseLeftovers();
    // A second set-up without CleanCache starts from nothing; the files stay.
    ReleaseCache(false);
    gIgnoreExpires = ignoreExpires != 0;
    if (configFile != nullptr) ReadConfiguration(configFile);
    gDefault.path = directory != nullptr ? AbsoluteDirectory(directory) : nullptr;
    gDefault.hostPattern = DupSafeString("*");
    gDefault.sizeLimit = sizeLimit;
    gDefault.maxAge = maxAge;
    gDefault.removeOnClean = removeOnClean;
    if (gDirectories == nullptr && gDefault.path != nullptr) gDirectories = &gDefault;
    // The default directory is scanned as well when others are configured: the files it holds from an earlier
    // run are then known, served and counted against its limit.
    for (const CacheDirectory* scanned = gDirectories; scanned != nullptr; scanned = scanned->next) {
        ScanDirectory(scanned);
    }
    if (gDirectories != &gDefault && gDefault.path != nullptr) ScanDirectory(&gDefault);
    for (CacheDirectory* sorted = gDirectories; sorted != nullptr; sorted = sorted->next) SortEntries(sorted);
    if (gDirectories != &gDefault) SortEntries(&gDefault);
}

int32_t IsCached(const URLParts* parts) {
    CacheDirectory* directory = nullptr;
    char path[sizeof gFileName];
    struct stat status {};
    if (!Locate(parts, &directory, path) || stat(path, &status) != 0) return 0;
    // A file the index does not own is left alone.
    CacheEntry* entry = CacheFindEntry(directory, path);
    if (entry == nullptr) return 0;
    if (status.st_size != entry->fileBytes || CacheExpired(entry->expires, directory->maxAge, entry->modifiedTime)) {
        CacheRemoveEntry(directory, entry);
        return 0;
    }
    return 1;
}

Document* ReadCache(const URLParts* parts) {
    CloseLeftovers();
    return ReadCacheFor(parts);
}

void WriteCache(const Document* doc) {
    CloseLeftovers();
    if (doc == nullptr || doc->cacheable == 0 || doc->urlParts == nullptr || doc->fromCache != 0 ||
        doc->status != DOCUMENT_OK) {
        return;
    }
    const int64_t expires = CacheParseExpires(FindHeaderValue(doc->headers, "expires", false));
    CacheDirectory* directory = nullptr;
    char path[sizeof gFileName];
    if (CacheExpired(expires, 0, 0) || !Locate(doc->urlParts, &directory, path)) return;
    const bool second = doc->secondData != nullptr && doc->secondLength > 0;
    const int64_t size =
        static_cast<int64_t>(doc->data != nullptr ? doc->length : 0) + (second ? doc->secondLength : 0);
    // A document that cannot fit the directory is not stored, and costs the others nothing.
    if (directory->sizeLimit != 0 && size > directory->sizeLimit) return;
    char* header = CacheHeader(doc, second);
    if (header == nullptr) return;
    // A rewrite replaces the old entry, so that its expiry or eviction cannot delete the new file.
    if (CacheEntry* old = CacheFindEntry(directory, path)) CacheRemoveEntry(directory, old);
    while (directory->sizeLimit != 0 && directory->sizeLimit < directory->totalSize + size) {
        if (directory->entries == nullptr) {
            Free(header);
            return;
        }
        CacheRemoveEntry(directory, directory->entries);
    }
    // Everything that allocates comes before the file is written, so that a raise cannot leave a file unrecorded.
    const int64_t now = Now();
    IndexReserve(directory->index);
    CacheEntry* entry = NewEntry(path, now, now, size, expires, static_cast<int64_t>(strlen(header)) + size);
    const bool written = WriteCacheFile(path, header, doc, second);
    Free(header);
    if (!written) {
        FreeEntry(entry);
        return;
    }
    CacheAddEntry(directory, entry);
}

void CleanCache(void) {
    CloseLeftovers();
    ReleaseCache(true);
}
