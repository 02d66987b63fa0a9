// The directory changes of the libraries: the installation directory, its subdirectories, the user's current
// directory and the catalogue directory.
#include <cstring>

#include "dalvex/files.h"
#include "dalvex/host.h"
#include "dalvex/memory.h"
#include "dalvex/strings.h"
#include "platform/platform.h"

namespace {

// QUELPATH as a bounded text: the host fills it, perhaps without a NUL.
int32_t enterInstallation() {
    char path[sizeof QUELPATH + 1];
    std::memcpy(path, QUELPATH, sizeof QUELPATH);
    path[sizeof QUELPATH] = '\0';
    return dalvex::platform::changeDirectory(path);
}

// A subdirectory of the installation; the first change that fails ends the attempt.
int32_t enterInstallationSubdirectory(const char* name) {
    if (enterInstallation() != 0) return -1;
    return dalvex::platform::changeDirectory(name);
}

}  // namespace

int32_t dirRestoreZorviWD() {
    return enterInstallation();
}
int32_t dirRestorePlugInsWD() {
    return enterInstallationSubdirectory("PLUGINS");
}
int32_t dirRestoreMacrosWD() {
    return enterInstallationSubdirectory("MACROS");
}
int32_t dirRestoreRsrcWD() {
    return enterInstallationSubdirectory("RSRC");
}
int32_t dirRestoreHelpWD() {
    return enterInstallationSubdirectory("help");
}
int32_t dirRestoreTutorialWD() {
    return enterInstallationSubdirectory("TUTORIAL");
}

int32_t dirRestoreCurrentWD() {
    if (gPrefsPtr == nullptr) return -1;
    char path[sizeof gPrefsPtr->currentDirectory + 1];
    std::memcpy(path, gPrefsPtr->currentDirectory, sizeof gPrefsPtr->currentDirectory);
    path[sizeof gPrefsPtr->currentDirectory] = '\0';
    return dalvex::platform::changeDirectory(path);
}

int32_t dirRestoreCatalogWD() {
    if (gWindow == nullptr || gWindow->catalogue == nullptr) return 1;
    CATALOGUE* catalogue = gWindow->catalogue;
    if (catalogue->notEntered != 0) return 1;
    if (catalogue->directory != nullptr && dalvex::platform::changeDirectory(catalogue->directory) == 0) return 0;
    // The catalogue directory is gone: it becomes the installation directory, in memory that outlives the
    // command.
    char installation[sizeof QUELPATH + 1];
    std::memcpy(installation, QUELPATH, sizeof QUELPATH);
    installation[sizeof QUELPATH] = '\0';
    garbyEnterSafe();
    Free(catalogue->directory);
    catalogue->directory = dumpstr(installation);
    garbyGoOutSafe();
    return -1;
}
