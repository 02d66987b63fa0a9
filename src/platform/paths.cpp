// Library paths and files over POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

#include "dalvex/host.h"
#include "platform/platform.h"

// The installation directory, which the host fills: every path of the installation's drive starts there.
extern "C" {
char QUELPATH[256] = {};
}

namespace dalvex::platform {

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// Appends text to out[length...] when it fits with a NUL.
bool append(char* out, std::size_t capacity, std::size_t& length, const char* text, std::size_t count) {
    if (length + count + 1 > capacity) return false;
    std::memcpy(out + length, text, count);
    length += count;
    out[length] = '\0';
    return true;
}

// The installation directory without its trailing separators, in native form.
std::size_t installationRoot(char* out, std::size_t capacity) {
    const std::size_t length = strnlen(QUELPATH, sizeof QUELPATH);
    if (length + 1 > capacity) return 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < length; ++i) out[n++] = QUELPATH[i] == '\\' ? '/' : QUELPATH[i];
    while (n > 1 && out[n - 1] == '/') --n;
    out[n] = '\0';
    return n;
}

bool exists(const char* path) {
    struct stat status;
    return ::stat(path, &status) == 0;
}

// The entry of directory whose name equals name without regard to ASCII case, copied into out.
bool findCaseless(const char* directory, const char* name, std::size_t nameLength, char* out, std::size_t capacity) {
    DIR* dir = ::opendir(*directory ? directory : ".");
    if (dir == nullptr) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strlen(entry->d_name) == nameLength && strncasecmp(entry->d_name, name, nameLength) == 0) {
            found = nameLength + 1 <= capacity;
            if (found) std::memcpy(out, entry->d_name, nameLength + 1);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace

bool nativePath(const char* path, char* out, std::size_t capacity) {
    if (path == nullptr || *path == '\0' || capacity == 0) return false;
    std::size_t length = 0;
    out[0] = '\0';
    const char* rest = path;
    // "C:" followed by a separator, or a leading backslash, names the root of the installation's drive.
    bool rooted = false;
    if (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        rest = path + 2;
        rooted = isSeparator(*rest);
    } else {
        rooted = path[0] == '\\';
    }
    if (rooted) {
        char root[kPathCapacity];
        const std::size_t rootLength = installationRoot(root, sizeof root);
        // A path already spelled from the installation directory is left as it is.
        bool spelledOut = rootLength > 1;
        for (std::size_t i = 0; spelledOut && i < rootLength; ++i) {
            const char c = rest[i] == '\\' ? '/' : rest[i];
            spelledOut = c == root[i];
        }
        spelledOut = spelledOut && (rest[rootLength] == '\0' || isSeparator(rest[rootLength]));
        if (!spelledOut) {
            if (rootLength > 0) {
                if (!(rootLength == 1 && root[0] == '/') && !append(out, capacity, length, root, rootLength)) {
                    return false;
                }
            } else {
                // Without an installation directory the current directory stands for it.
                while (isSeparator(*rest)) ++rest;
            }
        }
    }
    for (const char* c = rest; *c; ++c) {
        const char converted = *c == '\\' ? '/' : *c;
        if (!append(out, capacity, length, &converted, 1)) return false;
    }
    return length > 0;
}

bool existingPath(const char* path, char* out, std::size_t capacity) {
    char native[kPathCapacity];
    if (!nativePath(path, native, sizeof native)) return false;
    if (exists(native)) {
        const std::size_t length = std::strlen(native);
        if (length + 1 > capacity) return false;
        std::memcpy(out, native, length + 1);
        return true;
    }
    // Walk the components, taking for each the exact name or else the one that differs only in case.
    std::size_t length = 0;
    out[0] = '\0';
    const char* c = native;
    if (*c == '/') {
        if (!append(out, capacity, length, "/", 1)) return false;
        while (*c == '/') ++c;
    }
    while (*c) {
        const char* end = std::strchr(c, '/');
        const std::size_t count = end ? static_cast<std::size_t>(end - c) : std::strlen(c);
        const std::size_t before = length;
        if (!append(out, capacity, length, c, count)) return false;
        if (!exists(out)) {
            char name[kPathCapacity];
            out[before] = '\0';
            if (!findCaseless(out, c, count, name, sizeof name)) return false;
            length = before;
            if (!append(out, capacity, length, name, count)) return false;
        }
        c += count;
        while (*c == '/') ++c;
        if (*c && !append(out, capacity, length, "/", 1)) return false;
    }
    return length > 0;
}

int32_t changeDirectory(const char* path) {
    char native[kPathCapacity];
    if (!existingPath(path, native, sizeof native)) return -1;
    return ::chdir(native) == 0 ? 0 : -1;
}

bool currentDirectory(char* out, std::size_t capacity) {
    return ::getcwd(out, capacity) != nullptr;
}

bool absolutePath(const char* path, char* out, std::size_t capacity) {
    char native[kPathCapacity];
    if (!nativePath(path, native, sizeof native)) return false;
    if (native[0] == '/') {
        const std::size_t length = std::strlen(native);
        if (length + 1 > capacity) return false;
        std::memcpy(out, native, length + 1);
        return true;
    }
    if (!currentDirectory(out, capacity)) return false;
    std::size_t length = std::strlen(out);
    if (length == 0 || out[length - 1] != '/') {
        if (!append(out, capacity, length, "/", 1)) return false;
    }
    return append(out, capacity, length, native, std::strlen(native));
}

bool creationPath(const char* path, char* out, std::size_t capacity) {
    if (existingPath(path, out, capacity)) return true;
    if (!nativePath(path, out, capacity)) return false;
    char* slash = std::strrchr(out, '/');
    if (slash == nullptr || slash == out) return true;
    char directory[kPathCapacity];
    *slash = '\0';
    const bool found = existingPath(out, directory, sizeof directory);
    *slash = '/';
    const std::size_t length = found ? std::strlen(directory) : 0;
    const std::size_t nameLength = std::strlen(slash);
    if (found && length + nameLength + 1 <= capacity) {
        // The name, terminator included, moves up first; the directory goes in front of it.
        std::memmove(out + length, slash, nameLength + 1);
        std::memcpy(out, directory, length);  // NOLINT(bugprone-not-null-terminated-result)
    }
    return true;
}

std::FILE* openFile(const char* path, const char* mode) {
    char native[kPathCapacity];
    char closeOnExec[8];
    const std::size_t modeLength = std::strlen(mode);
    if (modeLength + 2 > sizeof closeOnExec) return nullptr;
    // "e" brings the terminator.
    std::memcpy(closeOnExec, mode, modeLength);  // NOLINT(bugprone-not-null-terminated-result)
    std::memcpy(closeOnExec + modeLength, "e", 2);
    const bool found =
        mode[0] == 'r' ? existingPath(path, native, sizeof native) : creationPath(path, native, sizeof native);
    return found ? std::fopen(native, closeOnExec) : nullptr;
}

bool fileSize(const char* path, int64_t& size) {
    char native[kPathCapacity];
    if (!existingPath(path, native, sizeof native)) return false;
    const int fd = ::open(native, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status;
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    ::close(fd);
    if (regular) size = status.st_size;
    return regular;
}

int64_t readRange(const char* path, int64_t offset, char* out, int64_t length) {
    char native[kPathCapacity];
    if (!existingPath(path, native, sizeof native)) return -1;
    const int fd = ::open(native, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    int64_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, out + done, static_cast<std::size_t>(length - done), offset + done);
        if (got <= 0) break;
        done += got;
    }
    ::close(fd);
    return done;
}

FileIdentity identify(std::FILE* file) {
    FileIdentity identity;
    identity.stream = file;
    struct stat status;
    if (file != nullptr && ::fstat(::fileno(file), &status) == 0) {
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
    }
    return identity;
}

}  // namespace dalvex::platform
