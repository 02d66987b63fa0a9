// Directory listings for vandrel and the host: one that enters the directory, as the Tcl library expects, and
// one that leaves the current directory alone.
#include <cstdlib>
#include <cstring>

#include "dalvex/system.h"
#include "platform/platform.h"

struct DVX_DIR {
    dalvex::platform::Listing* listing;
    char name[256];
};

namespace {

DVX_DIR* startListing(const char* where) {
    dalvex::platform::Listing* listing = dalvex::platform::openListing(where);
    if (listing == nullptr) return nullptr;
    auto* handle = static_cast<DVX_DIR*>(std::malloc(sizeof(DVX_DIR)));
    if (handle == nullptr) {
        dalvex::platform::closeListing(listing);
        return nullptr;
    }
    handle->listing = listing;
    handle->name[0] = '\0';
    return handle;
}

}  // namespace

DVX_DIR* dvx_opendir(const char* path) {
    if (path == nullptr) return nullptr;
    // Entering first and coming back on failure: a directory that cannot be listed leaves the current one.
    char previous[dalvex::platform::kPathCapacity];
    const bool known = dalvex::platform::currentDirectory(previous, sizeof previous);
    if (dalvex::platform::changeDirectory(path) != 0) return nullptr;
    DVX_DIR* handle = startListing(nullptr);
    if (handle == nullptr && known) dalvex::platform::changeDirectory(previous);
    return handle;
}

DVX_DIR* dirOpenListing(const char* path) {
    return path != nullptr ? startListing(path) : nullptr;
}

const char* dvx_readdir(DVX_DIR* handle) {
    if (handle == nullptr) return nullptr;
    const char* name = dalvex::platform::nextEntry(handle->listing, nullptr);
    if (name == nullptr) return nullptr;
    const std::size_t length = strnlen(name, sizeof handle->name - 1);
    std::memcpy(handle->name, name, length);
    handle->name[length] = '\0';
    return handle->name;
}

int32_t dvx_closedir(DVX_DIR* handle) {
    if (handle == nullptr) return -1;
    dalvex::platform::closeListing(handle->listing);
    std::free(handle);
    return 0;
}
