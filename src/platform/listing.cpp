// Directory listings over POSIX.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/platform.h"

namespace dalvex::platform {

struct Listing {
    DIR* dir;
};

Listing* openListing(const char* path) {
    char native[kPathCapacity] = ".";
    if (path != nullptr && !existingPath(path, native, sizeof native)) return nullptr;
    DIR* dir = ::opendir(native);
    if (dir == nullptr) return nullptr;
    auto* listing = static_cast<Listing*>(std::malloc(sizeof(Listing)));
    if (listing == nullptr) {
        ::closedir(dir);
        return nullptr;
    }
    listing->dir = dir;
    return listing;
}

const char* nextEntry(Listing* listing, EntryKind* kind) {
    const dirent* entry = ::readdir(listing->dir);
    if (entry == nullptr) return nullptr;
    if (kind != nullptr) {
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat status;
            type = ::fstatat(::dirfd(listing->dir), entry->d_name, &status, 0) != 0 ? DT_UNKNOWN
                   : S_ISREG(status.st_mode)                                        ? DT_REG
                   : S_ISDIR(status.st_mode)                                        ? DT_DIR
                                                                                    : DT_UNKNOWN;
        }
        *kind = type == DT_REG ? EntryKind::kFile : type == DT_DIR ? EntryKind::kDirectory : EntryKind::kOther;
    }
    return entry->d_name;
}

void closeListing(Listing* listing) {
    if (listing == nullptr) return;
    ::closedir(listing->dir);
    std::free(listing);
}

}  // namespace dalvex::platform
