// The files, sockets and directory listings that vandrel holds open while it allocates. A raise jumps past the code
// that would close them; the next entry into the library closes them instead.
#include <unistd.h>

#include "internal.h"

namespace vandrel {

namespace {

// A fetch holds at most a control and a data connection, a cache file and a listing at once.
constexpr int kMaxHandles = 16;
int gHandles[kMaxHandles] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
DVX_DIR* gListings[4] = {};

}  // namespace

void KeepHandle(int fd) {
    for (int& slot : gHandles) {
        if (slot < 0) {
            slot = fd;
            return;
        }
    }
}

void CloseHandle(int fd) {
    if (fd < 0) return;
    for (int& slot : gHandles) {
        if (slot == fd) slot = -1;
    }
    close(fd);
}

DVX_DIR* OpenListing(const char* path) {
    DVX_DIR* listing = dirOpenListing(path);
    if (listing == nullptr) return nullptr;
    for (DVX_DIR*& slot : gListings) {
        if (slot == nullptr) {
            slot = listing;
            break;
        }
    }
    return listing;
}

void CloseListing(DVX_DIR* listing) {
    for (DVX_DIR*& slot : gListings) {
        if (slot == listing) slot = nullptr;
    }
    dvx_closedir(listing);
}

void CloseLeftovers() {
    for (int& slot : gHandles) {
        if (slot >= 0) NetClose(slot);
        slot = -1;
    }
    for (DVX_DIR*& slot : gListings) {
        if (slot != nullptr) dvx_closedir(slot);
        slot = nullptr;
    }
}

}  // namespace vandrel
