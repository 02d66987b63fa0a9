// Shared internals of vandrel: strings, documents and header lines, the network layer, the handlers and the open
// handles that a raise may leave behind.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "dalvex/memory.h"
#include "dalvex/system.h"
#include "vandrel.h"

namespace vandrel {

// ---------------------------------------------------------------- strings (text.cpp)

/// Tracked copy of a text; NULL gives NULL.
char* DupString(const char* text);
/// Tracked copy of `count` bytes with a zero byte after them.
char* DupBytes(const char* bytes, int64_t count);
/// Untracked copy (AllocSafe), for state that outlives commands.
char* DupSafeString(const char* text);
/// Tracked concatenation of up to four texts (NULL counts as empty).
char* Concat(const char* a, const char* b, const char* c = nullptr, const char* d = nullptr);
/// Tracked text of a printf format.
char* Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool EqualNoCase(const char* a, const char* b);
/// Whether `text` ends with `suffix`, without regard to case (an empty suffix never matches).
bool EndsWithNoCase(const char* text, const char* suffix);
/// Whether the text holds a carriage return or a line feed, which would end a protocol line early.
bool HasLineBreak(const char* text);
char* FormEscape(const char* text, bool spaceToPlus);
char* HtmlEscape(const char* text);
char* ExpandTilde(const char* path);
char* NextToken(const char* text, char separator, const char** rest);
/// Value of an environment variable through the host's hook, or NULL.
const char* GetEnv(const char* name);
/// Frees the module buffers of the text helpers.
void ReleaseTextBuffers();

/// A tracked text that grows geometrically.
struct TextBuilder {
    char* text = nullptr;
    int64_t length = 0;
    int64_t capacity = 0;
    /// Makes room for `count` more bytes and the zero byte.
    void reserve(int64_t count);
    void append(const char* bytes, int64_t count);
    void append(const char* piece);
    void appendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    /// Hands the text over (never NULL: the empty text when nothing was appended).
    char* take();
};

/// The names of a listing: a tracked array that starts at 15 entries and grows four times over when full.
struct NameList {
    char** names = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    void add(const char* name, int64_t length);
    /// Plain byte order (unsigned bytes; case counts).
    void sort();
    void release();
};

// ---------------------------------------------------------------- URLs, documents, header lines

Document* CreateDocument(char* data, int64_t length, const char* type, bool copy, int32_t cacheable);
/// The error document: an HTML message, status 2, not cacheable.
Document* ErrorDocument(const char* message);
/// An error document whose message carries `detail` through HtmlEscape.
Document* ErrorDocument(const char* message, const char* detail);
HeaderField* ParseHeaderField(const char* line);
const char* FindHeaderValue(HeaderField* list, const char* name, bool once);
void ApplyHeaderField(Document* doc, const HeaderField* field);
/// Parses, applies and prepends one header line; a line that does not parse is skipped.
void AddHeaderLine(Document* doc, const char* line);
const char* ContentTypeForName(const SuffixTypeEntry* hostSuffixes, const char* name);
void FreeURLParts(URLParts* parts);
/// The URL that a reference (a Location value) names, read against the URL of the request: absolute with a scheme,
/// else relative to the base's server, path or query, its "." and ".." segments resolved.
URLParts* ResolveURL(const URLParts* base, const char* reference);
/// Tracked copy of a text with its %XX escapes decoded; an escape of the zero byte is left as it is.
char* PercentDecode(const char* text);
/// Tracked copy of a text for a URL path: bytes other than letters, digits, "/" and "-._~!$'()*+,;=:@" become %XX.
char* PercentEscape(const char* text);
/// As HtmlEscape, the double quote written as "&quot;" as well: for a quoted attribute.
char* AttributeEscape(const char* text);
/// The longest header or reply line read, its line end included.
constexpr int32_t kLongestLine = 8192;
Document* LoadDocumentAt(const URLParts* parts, int32_t extra, const SuffixTypeEntry* hostSuffixes, int32_t reload,
                         int32_t depth);

// ---------------------------------------------------------------- open handles

/// Files, sockets and listings open while an allocation may raise are recorded here, so that the next entry into
/// the library (or net_close_opened) closes what a raise left behind.
void KeepHandle(int fd);
/// Closes a recorded file or socket and forgets it.
void CloseHandle(int fd);
DVX_DIR* OpenListing(const char* path);
void CloseListing(DVX_DIR* listing);
void CloseLeftovers();

/// Calls `visit(name)` for every entry of a directory ("." and ".." included); false when it cannot be listed.
/// The current directory is left alone.
template <typename Visit>
bool ListDirectory(const char* path, Visit&& visit) {
    DVX_DIR* listing = OpenListing(path);
    if (listing == nullptr) return false;
    while (const char* name = dvx_readdir(listing)) visit(name);
    CloseListing(listing);
    return true;
}

// ---------------------------------------------------------------- network layer (network.cpp)

int NetConnect(const char* host, uint32_t port);
void NetClose(int socket);
const char* NetLocalHostName();
/// The address of the peer of a connected socket as dotted text, in the module buffer; NULL when unknown.
const char* NetPeerAddress(int socket);
int NetWriteAll(int socket, const char* bytes, int64_t count);
/// What NetReadLine gives.
constexpr int kLineRead = 0;     // a line, its line feed stored (a last line without one is delivered as it is)
constexpr int kLineEnd = 1;      // the end of the stream, nothing read
constexpr int kLineFailed = -1;  // a failed wait or receive, an abort or the idle time-out
constexpr int kLineTooLong = 2;  // the line does not fit the buffer: the peer is refused
/// Reads one line up to its line feed into the buffer (the line feed stored, then a zero byte). Bytes come from a
/// buffer per socket, filled a receive at a time.
int NetReadLine(int socket, char* buffer, int32_t size);
/// The largest document: its bytes and a zero byte fit a tracked block.
constexpr int64_t kLargestDocument = INT32_MAX - 2;
/// Reads a body: `expected` bytes at most, or to the end of the stream when it is 0. A new tracked buffer with a
/// zero byte after the bytes, or NULL when nothing came; on a failed wait or receive, an abort, the idle time-out
/// or a body larger than a document can hold, NULL with `*failed` set. `sizeHint` (a declared length) only sizes
/// the buffer.
char* NetReadAll(int socket, int64_t* receivedCount, int64_t expected, int64_t progressTotal, bool* failed,
                 int64_t sizeHint = 0);

/// Why the network layer last gave up, kept for the rest of the fetch so that the answer can say it.
enum class Failure { none, aborted, timedOut, tooLarge };
Failure LastFailure();
bool AbortRequested();
/// Forgets a failure other than an abort (before a second route is tried).
void ClearFailure();
/// Called as a fetch starts: clears the failure and reads the idle time-out from the host's environment.
void StartFetch();
/// The environment value that sets the idle time-out, in whole seconds (0: none).
constexpr const char* kIdleVariable = FETCH_TIMEOUT_VARIABLE;
/// The idle time-out of the current fetch, in seconds (0: none), as StartFetch read it.
int64_t IdleSeconds();

// ---------------------------------------------------------------- handlers

Document* HttpFetch(const URLParts* target, const URLParts* requested, const SuffixTypeEntry* hostSuffixes,
                    int32_t reload);
char* HttpRequestText(const URLParts* target, const URLParts* requested, int32_t reload);
Document* FtpFetch(const URLParts* parts, const SuffixTypeEntry* hostSuffixes);
Document* FileFetch(const URLParts* parts, const SuffixTypeEntry* hostSuffixes);
Document* ReadCacheFor(const URLParts* parts);

}  // namespace vandrel
