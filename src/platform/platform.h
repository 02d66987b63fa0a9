// What the libraries ask of the operating system. Everything that calls it lives in this folder; the rest of
// the kernel sees plain functions over library paths (either separator; a leading backslash or drive letter
// starts at the installation directory), which are resolved here and matched without regard to case where the
// exact name does not exist.
#pragma once

#include <cstdint>
#include <cstdio>

#include "dalvex/platform.h"

namespace dalvex::platform {

/// Room for a native path and its NUL.
inline constexpr std::size_t kPathCapacity = 4096;

/// The native form of a library path into out. False for NULL, an empty path or one too long to hold.
bool nativePath(const char* path, char* out, std::size_t capacity);

/// The native path of an existing file or directory, each component matched exactly or else without regard to
/// case. False when nothing matches.
bool existingPath(const char* path, char* out, std::size_t capacity);

/// The native path at which to create a file: the existing file matched as existingPath does, else its directory
/// matched so and its own name as given. False for a path nativePath refuses.
bool creationPath(const char* path, char* out, std::size_t capacity);

/// Changes the current directory; 0 on success, -1 on failure.
int32_t changeDirectory(const char* path);

/// Writes the current directory into out; false when it does not fit.
bool currentDirectory(char* out, std::size_t capacity);

/// Makes a library path absolute (from the current directory) and native into out.
bool absolutePath(const char* path, char* out, std::size_t capacity);

/// Opens a file ("rb", "wb" ...); a file read must exist, with its name matched as existingPath does. NULL on
/// failure. Close with std::fclose.
std::FILE* openFile(const char* path, const char* mode);

/// Size of a regular file; false when it is no readable regular file.
bool fileSize(const char* path, int64_t& size);

/// Reads up to length bytes at offset of a file into out; the number read, -1 when the file cannot be opened.
int64_t readRange(const char* path, int64_t offset, char* out, int64_t length);

/// What identifies an open file: two opens of the same file agree, different files differ.
struct FileIdentity {
    std::FILE* stream = nullptr;
    uint64_t device = 0, inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity identify(std::FILE* file);

/// A directory being listed.
struct Listing;
enum class EntryKind { kFile, kDirectory, kOther };

/// Starts listing the directory at path (NULL: the current directory). NULL when it cannot be listed.
Listing* openListing(const char* path);
/// The next entry's name (valid until the next call), NULL at the end; its kind in kind when not NULL.
const char* nextEntry(Listing* listing, EntryKind* kind);
void closeListing(Listing* listing);

/// Milliseconds since 1970.
int64_t wallClockMilliseconds();

/// A keyboard event of a window's queue.
struct KeyEvent {
    int32_t event;
    int32_t key;
};
/// Takes the event at the front of the window's queue; false when there is none.
bool takeKey(DVX_WINDOW window, KeyEvent& event);

}  // namespace dalvex::platform
