// File names and paths as text: splitting, the type of a name, and the separator conversions.
#include <cstring>

#include "dalvex/files.h"
#include "dalvex/memory.h"
#include "dalvex/strings.h"

namespace {

// Splits and converts file names purely as text, without looking at the disk. The splitting
// functions take '/' as the separator and write into the caller's buffers, which must have room
// for the part and its NUL. The two conversions return this one static buffer instead, so a result
// lasts only until the next conversion in either direction.
char convertedPath[256];  // shared by both conversions

// Offset of the dot that starts the name's extension, or -1.
std::ptrdiff_t extensionDot(const char* name) {
    const char* slash = std::strrchr(name, '/');
    // Searching from the last slash keeps dots in directory names out: "a.b/c" has no extension,
    // while "part.tcl" gives 4.
    const char* dot = std::strrchr(slash != nullptr ? slash : name, '.');
    // A dot that opens or ends the string starts no extension: ".tcl" and "part." both give -1.
    if (dot == nullptr || dot == name || dot[1] == '\0') return -1;
    return dot - name;
}

// Copies count characters of text and a NUL into out; returns count + 1.
int32_t copyPart(char* out, const char* text, std::size_t count) {
    std::memcpy(out, text, count);
    out[count] = '\0';
    return static_cast<int32_t>(count + 1);
}

char* convert(const char* path, char from, char to) {
    if (path == nullptr) return nullptr;
    // Longer paths are cut to 255 characters, which leaves room for the NUL.
    const std::size_t length = strnlen(path, sizeof convertedPath - 1);
    for (std::size_t i = 0; i < length; ++i) convertedPath[i] = path[i] == from ? to : path[i];
    convertedPath[length] = '\0';
    return convertedPath;
}

}  // namespace

int32_t Get_extension(const char* name, char* base, char* extension) {
    if (name == nullptr) name = "";
    const std::ptrdiff_t dot = extensionDot(name);
    const std::size_t length = std::strlen(name);
    // Without an extension the base is the whole name and the extension comes out empty.
    const std::size_t baseLength = dot < 0 ? length : static_cast<std::size_t>(dot);
    // Copy the extension first: base may be the very buffer of name.
    if (extension != nullptr) copyPart(extension, name + baseLength, length - baseLength);
    if (base != nullptr) {
        std::memmove(base, name, baseLength);
        base[baseLength] = '\0';
    }
    return dot < 0 ? FILETYPE_NONE : ioExtToFiletype(name + dot);
}

char* ReductFileName(const char* name) {
    if (name == nullptr) return dumpstr(nullptr);
    const std::ptrdiff_t dot = extensionDot(name);
    const std::size_t length = std::strlen(name);
    const std::size_t baseLength = dot < 0 ? length : static_cast<std::size_t>(dot);
    char* rebuilt = static_cast<char*>(Alloc(static_cast<int32_t>(length + 1), 1));
    std::memcpy(rebuilt, name, baseLength);
    std::memcpy(rebuilt + baseLength, name + baseLength, length - baseLength + 1);
    return rebuilt;
}

bool ioHasPath(const char* path, const char* directory) {
    if (path == nullptr || directory == nullptr) return false;
    const std::size_t length = std::strlen(directory);
    if (std::strncmp(path, directory, length) != 0) return false;
    const char* rest = path + length;
    if (*rest == '/') ++rest;
    // One slash after the directory is skipped by now, so "/a" and "/a/" both accept "/a/b.x",
    // while "/a/b/c" is refused.
    return std::strchr(rest, '/') == nullptr;
}

int32_t ioGetFileFromPath(const char* path, char* out) {
    if (path == nullptr) path = "";
    const char* slash = std::strrchr(path, '/');
    if (slash != nullptr) return copyPart(out, slash + 1, std::strlen(slash + 1));
    const std::size_t length = std::strlen(path);
    // Without a slash, a name of 20 characters or more gives empty text and 0.
    if (length < 20) return copyPart(out, path, length);
    out[0] = '\0';
    return 0;
}

int32_t ioGetPathFromFile(const char* path, char* out) {
    if (path == nullptr) path = "";
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        out[0] = '\0';
        return 0;
    }
    // The + 1 keeps the slash: "/a/b.x" gives "/a/" and returns 4, the NUL counted.
    return copyPart(out, path, static_cast<std::size_t>(slash - path) + 1);
}

int32_t ioGetPreviousDirectory(const char* path, char* out) {
    if (path == nullptr) path = "";
    const char* last = std::strrchr(path, '/');
    const char* previous = nullptr;
    // Finds the slash before the last one: in "/a/b/c" it is at offset 2, which gives "/a/". With
    // fewer than two slashes, previous stays null and out is emptied.
    for (const char* c = path; last != nullptr && c < last; ++c) {
        if (*c == '/') previous = c;
    }
    if (previous == nullptr) {
        out[0] = '\0';
        return 0;
    }
    return copyPart(out, path, static_cast<std::size_t>(previous - path) + 1);
}

char* MsDOSPath2UnixPath(const char* path) {
    return convert(path, '\\', '/');
}
char* UnixPath2MsDOSPath(const char* path) {
    return convert(path, '/', '\\');
}
