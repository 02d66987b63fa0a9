// The host's start-up, in its order. Shut-down runs the stop steps in reverse, so the clean-up registry runs
// after every subsystem listed below it has stopped, as a host does it. Add a subsystem's start and stop at the
// end of the list, in the order the host starts them. The document fetcher's steps (InitCache, CleanCache,
// winCloseQuorlix) belong to its own tests, which link it.
#include <tcl.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host.h"
#include "slots.h"

namespace dvxtest {
namespace {

void bindSlots(HostState&) {
    ZorviImport(slotTable());
}

void unbindSlots(HostState&) {
    _DVEX_InitWait = nullptr;
    _DVEX_DoWait = nullptr;
    _DVEX_CloseWait = nullptr;
    _DVEX_AnimDeleteAllAnimStamp = nullptr;
    _DVEX_alrtAlert = nullptr;
    _DVEX_Emergency_exit = nullptr;
    _DVEX_dataInvalScene = nullptr;
    _DVEX_extFindToolById = nullptr;
}

void makeInstallation(HostState& host) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/dalvex-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    ASSERT_LT(pattern.size(), sizeof QUELPATH);
    host.installation = pattern;
    host.module = pattern + "/module";
    std::filesystem::create_directory(host.module);
    std::strcpy(QUELPATH, host.installation.c_str());
    hInstZorvi = host.module.c_str();
}

void removeInstallation(HostState& host) {
    std::error_code ignored;
    std::filesystem::remove_all(host.installation, ignored);
    QUELPATH[0] = '\0';
    hInstZorvi = nullptr;
}

void publishRecords(HostState& host) {
    host.window = {};
    host.prefs = {};
    host.topContext = {};
    host.application = {};
    gWindow = &host.window;
    gPrefsPtr = &host.prefs;
    gTopContext = &host.topContext;
    gTargetContext = nullptr;
    gZorvi = &host.application;
    hWndZorvi = reinterpret_cast<DVX_WINDOW>(&host.window);
}

void withdrawRecords(HostState&) {
    gWindow = nullptr;
    gPrefsPtr = nullptr;
    gTopContext = nullptr;
    gTargetContext = nullptr;
    gZorvi = nullptr;
    hWndZorvi = nullptr;
}

void runCleanUps(HostState&) {
    TrashRegister(nullptr, nullptr);
}

// The host ships its message files: one entry each, and in "newmsg.dv" the out-of-memory text and the text of
// inconsistent geometry.
void startMessages(HostState& host) {
    const struct {
        const char* name;
        const char* content;
    } files[] = {
        {"newmsg.dv", "@@%8@@US@@" DVXTEST_OUT_OF_MEMORY "@@\n@@%191@@US@@" DVXTEST_INCONSISTENT_GEOMETRY "@@\n"},
        {"help.dv", "@@%1@@US@@Help@@\n"},
        {"intermsg.dv", "@@%1@@US@@Internal@@\n"},
        {"zrvmenus.dv", "@@%1@@US@@Menu@@\n"},
        {"local.dv", "@@%1@@US@@Local@@\n"},
    };
    for (const auto& file : files) {
        const std::filesystem::path path = std::filesystem::path(host.module) / "QUEL" / file.name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << file.content;
    }
    EXPECT_EQ(msgMgr_Init(), 0) << "the messages did not start";
}

void stopMessages(HostState&) {
    msgFreeMessages();
}

void startNotification(HostState&) {
    notifyInit();
}

void stopNotification(HostState& host) {
    // A test may have pointed gWindow elsewhere, or cleared it: the host's own window is the one to close.
    gWindow = &host.window;
    notifyExit();
}

}  // namespace

const HostStep kHostSteps[] = {
    {"host slots", bindSlots, unbindSlots},
    {"installation directory", makeInstallation, removeInstallation},
    {"host records", publishRecords, withdrawRecords},
    {"clean-up registry", nullptr, runCleanUps},
    {"messages", startMessages, stopMessages},
    {"notification", startNotification, stopNotification},
};
const int32_t kHostStepCount = sizeof kHostSteps / sizeof kHostSteps[0];

}  // namespace dvxtest
