// Byte files over POSIX descriptors.
#include "platform/binary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dalvex::platform {
namespace {

constexpr size_t kPathRoom = 4096;

// Copies a path with "\" read as "/"; false when it does not fit.
bool nativePath(const char* path, char (&out)[kPathRoom]) {
    if (path == nullptr) return false;
    const size_t length = std::strlen(path);
    if (length == 0 || length >= kPathRoom) return false;
    for (size_t i = 0; i <= length; ++i) out[i] = path[i] == '\\' ? '/' : path[i];
    return true;
}

DVX_FILE openNative(const char* path, int flags) {
    int file;
    do {
        file = ::open(path, flags | O_CLOEXEC, 0666);
    } while (file < 0 && errno == EINTR);
    return file;
}

// Replaces the component [start, end) of `path` by the entry of its directory that matches it without regard to
// case; false when none does.
bool matchComponent(char* path, size_t start, size_t end) {
    const char saved = path[start];
    path[start] = '\0';
    DIR* directory = ::opendir(start == 0 ? "." : path);
    path[start] = saved;
    if (directory == nullptr) return false;
    bool found = false;
    const size_t length = end - start;
    while (const dirent* entry = ::readdir(directory)) {
        if (std::strlen(entry->d_name) == length && ::strncasecmp(entry->d_name, path + start, length) == 0) {
            std::memcpy(path + start, entry->d_name, length);
            found = true;
            break;
        }
    }
    ::closedir(directory);
    return found;
}

}  // namespace

DVX_FILE openForReading(const char* path) {
    char native[kPathRoom];
    return nativePath(path, native) ? openNative(native, O_RDONLY) : -1;
}

DVX_FILE createForWriting(const char* path) {
    char native[kPathRoom];
    return nativePath(path, native) ? openNative(native, O_WRONLY | O_CREAT | O_TRUNC) : -1;
}

DVX_FILE createForUpdating(const char* path) {
    char native[kPathRoom];
    return nativePath(path, native) ? openNative(native, O_RDWR | O_CREAT | O_TRUNC) : -1;
}

DVX_FILE openModuleFile(DVX_MODULE module, const char* resource) {
    if (module == nullptr || resource == nullptr) return -1;
    char path[kPathRoom];
    const size_t moduleLength = std::strlen(module), resourceLength = std::strlen(resource);
    if (moduleLength + 1 + resourceLength >= kPathRoom || resourceLength == 0) return -1;
    std::memcpy(path, module, moduleLength);
    path[moduleLength] = '/';
    std::memcpy(path + moduleLength + 1, resource, resourceLength + 1);
    for (char* c = path; *c; ++c) {
        if (*c == '\\') *c = '/';
    }
    const DVX_FILE exact = openNative(path, O_RDONLY);
    if (exact >= 0) return exact;
    // Match each component of the resource part in turn.
    size_t start = moduleLength + 1;
    while (path[start] != '\0') {
        size_t end = start;
        while (path[end] != '\0' && path[end] != '/') ++end;
        if (end > start && !matchComponent(path, start, end)) return -1;
        start = path[end] == '/' ? end + 1 : end;
    }
    return openNative(path, O_RDONLY);
}

void closeFile(DVX_FILE file) {
    if (file >= 0) ::close(file);
}

int64_t fileLength(DVX_FILE file) {
    struct stat status;
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
    return status.st_size;
}

int64_t filePosition(DVX_FILE file) {
    return ::lseek(file, 0, SEEK_CUR);
}

bool setFileLength(DVX_FILE file, int64_t length) {
    return ::ftruncate(file, length) == 0;
}

int64_t readAt(DVX_FILE file, int64_t offset, void* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(file, static_cast<char*>(bytes) + done, count - done, offset + done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

bool writeAll(DVX_FILE file, const void* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t put = ::write(file, static_cast<const char*>(bytes) + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

bool writeAt(DVX_FILE file, int64_t offset, const void* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t put = ::pwrite(file, static_cast<const char*>(bytes) + done, count - done, offset + done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

}  // namespace dalvex::platform
