// Preferences files: the raw image of a fixed-size record, kept in the installation directory. The hidden
// attribute that marks the file between uses has no counterpart here.
#include <cstdio>
#include <cstring>

#include "dalvex/files.h"
#include "dalvex/memory.h"
#include "platform/platform.h"

namespace {

// The preferences file's path: "\" + name, the root being the installation directory.
bool preferencesPath(const char* name, char* path, std::size_t capacity) {
    if (name == nullptr || *name == '\0') return false;
    const int written = std::snprintf(path, capacity, "\\%s", name);
    return written > 0 && static_cast<std::size_t>(written) < capacity;
}

bool writeRecord(const char* path, int32_t size, const void* record) {
    std::FILE* file = dalvex::platform::openFile(path, "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(record, 1, static_cast<std::size_t>(size), file) == static_cast<std::size_t>(size);
    return std::fclose(file) == 0 && written;
}

}  // namespace

bool ioGetPrefsFile(const char* name, int32_t size, void* record, void (*defaults)(void* record)) {
    char path[dalvex::platform::kPathCapacity];
    if (record == nullptr || size <= 0 || !preferencesPath(name, path, sizeof path)) return false;
    dirRestoreZorviWD();
    int64_t found = -1;
    if (dalvex::platform::fileSize(path, found) && found == size &&
        dalvex::platform::readRange(path, 0, static_cast<char*>(record), size) == size) {
        return true;
    }
    if (defaults != nullptr) {
        defaults(record);
    } else {
        std::memset(record, 0, static_cast<std::size_t>(size));
    }
    writeRecord(path, size, record);
    return false;
}

bool ioSavePrefsFile(const char* name, int32_t size, const void* record) {
    char path[dalvex::platform::kPathCapacity];
    if (record == nullptr || size <= 0 || !preferencesPath(name, path, sizeof path)) return false;
    dirRestoreZorviWD();
    return writeRecord(path, size, record);
}

void* ioLoadPrefsFile(const char* name) {
    char path[dalvex::platform::kPathCapacity];
    if (!preferencesPath(name, path, sizeof path)) return nullptr;
    dirRestoreZorviWD();
    return ioGetFileContent(path);
}
