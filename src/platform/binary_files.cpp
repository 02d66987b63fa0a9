// Byte files over POSIX descriptors.
#include "platform/binary_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace dalvex::platform {
namespace {

constexpr size_t kPathRoom = kPathCapacity;

DVX_FILE openNative(const char* path, int flags) {
    int file;
    do {
        file = ::open(path, flags | O_CLOEXEC, 0666);
    } while (file < 0 && errno == EINTR);
    return file;
}

}  // namespace

DVX_FILE openForReading(const char* path) {
    char native[kPathRoom];
    return existingPath(path, native, sizeof native) ? openNative(native, O_RDONLY) : -1;
}

DVX_FILE createForWriting(const char* path) {
    char native[kPathRoom];
    return creationPath(path, native, sizeof native) ? openNative(native, O_WRONLY | O_CREAT | O_TRUNC) : -1;
}

DVX_FILE createForUpdating(const char* path) {
    char native[kPathRoom];
    return creationPath(path, native, sizeof native) ? openNative(native, O_RDWR | O_CREAT | O_TRUNC) : -1;
}

bool removeFile(const char* path) {
    char native[kPathRoom];
    struct stat status;
    return existingPath(path, native, sizeof native) && ::lstat(native, &status) == 0 && S_ISREG(status.st_mode) &&
           ::unlink(native) == 0;
}

DVX_FILE openModuleFile(DVX_MODULE module, const char* resource) {
    if (module == nullptr || resource == nullptr || *resource == '\0') return -1;
    char path[kPathRoom], native[kPathRoom];
    const int written = std::snprintf(path, sizeof path, "%s/%s", module, resource);
    if (written < 0 || static_cast<size_t>(written) >= sizeof path) return -1;
    return existingPath(path, native, sizeof native) ? openNative(native, O_RDONLY) : -1;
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
        const ssize_t got =
            ::pread(file, static_cast<char*>(bytes) + done, count - done, offset + static_cast<int64_t>(done));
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
        const ssize_t put =
            ::pwrite(file, static_cast<const char*>(bytes) + done, count - done, offset + static_cast<int64_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

}  // namespace dalvex::platform
