// The files, sockets and directory listings that vandrel holds open while it allocates. A raise jumps past the code
// that would close them; the next entry into the library closes them instead.
#include <unistd.h>

#include "internal.h"

namespace vandrel {

namespace {

// A fetch holds at most a control and a data connection, a cache file and a listing at once.
constexpr int kMaxHandles = 16;
int gHandles[kMaxHandles] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
DIR* gListings[4] = {};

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

DIR* OpenListing(const char* path) {
    DIR* listing = opendir(path);
    if (listing == nullptr) return nullptr;
    for (DIR*& slot : gListings) {
        if (slot == nullptr) {
            slot = listing;
            break;
        }
    }
    return listing;
}

void CloseListing(DIR* listing) {
    for (DIR*& slot : gListings) {
        if (slot == listing) slot = nullptr;
    }
    closedir(listing);
}

void CloseLeftovers() {
    for (int& slot : gHandles) {
        if (slot >= 0) NetClose(slot);
        slot = -1;
    }
    for (DIR*& slot : gListings) {
        if (slot != nullptr) closedir(slot);
        slot = nullptr;
    }
}

}  // namespace vandrel
