// The fuzz targets' host. It does what a host does around the library, no more: the readers need their slots,
// the message files (a raise reads the out-of-memory text) and a recovery point.
#include "harness.h"

#include <fcntl.h>
#include <tcl.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "dalvex.h"
#include "garbymgr/garby.h"

namespace fuzzhost {
namespace {

// Filled once by makeInstallation and left unchanged afterwards, because hInstZorvi keeps a bare
// pointer to gModule's characters; reassigning gModule could leave that pointer dangling.
std::string gInstallation;
std::string gModule;
WINDOW gHostWindow{};
PREFS gHostPrefs{};
TOOLCONTEXT gHostTop{};
ZORVIAPP gHostApplication{};
Tcl_HashTable gFunctions;

void initWait(MessageId, int32_t, int32_t, int32_t) {}
void doWait(int32_t) {}
void closeWait() {}
int32_t alert(MessageId) {
    return 0;
}
int32_t emergencyExit(const char*, int32_t, const char*) {
    return 0;
}
void invalidateScene() {}

// Files each stub under its slot name as an untyped pointer, so a stub's signature must match its
// slot by hand: the casts silence the compiler.
void bindSlots() {
    Tcl_InitHashTable(&gFunctions, TCL_STRING_KEYS);
    const struct {
        const char* name;
        void* function;
    } slots[] = {
        {"InitWait", reinterpret_cast<void*>(initWait)},
        {"DoWait", reinterpret_cast<void*>(doWait)},
        {"CloseWait", reinterpret_cast<void*>(closeWait)},
        {"alrtAlert", reinterpret_cast<void*>(alert)},
        {"Emergency_exit", reinterpret_cast<void*>(emergencyExit)},
        {"dataInvalScene", reinterpret_cast<void*>(invalidateScene)},
    };
    for (const auto& slot : slots) {
        int isNew = 0;
        // The table has string keys, which Tcl copies into the entry, so the local slots array may
        // go out of scope after the import.
        Tcl_SetHashValue(Tcl_CreateHashEntry(&gFunctions, slot.name, &isNew), slot.function);
    }
    ZorviImport(&gFunctions);
}

void makeInstallation() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/dalvex-fuzz-XXXXXX";
    // mkdtemp replaces the six X characters in place, so pattern holds the real path afterwards.
    // The length test keeps room for the terminator that strcpy adds: a path of sizeof QUELPATH -
    // 1 characters still fits.
    if (mkdtemp(pattern.data()) == nullptr || pattern.size() >= sizeof QUELPATH) {
        std::perror("dalvex fuzz: installation directory");
        std::abort();
    }
    gInstallation = pattern;
    gModule = pattern + "/module";
    std::filesystem::create_directories(gModule + "/QUEL");
    std::strcpy(QUELPATH, gInstallation.c_str());
    hInstZorvi = gModule.c_str();
    // Runs at normal exit only; std::abort skips atexit handlers, so after a failed check the
    // directory and its last input stay on disk. The error_code overload keeps a failed removal
    // from throwing.
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(gInstallation, ignored);
    });
}

void publishRecords() {
    gWindow = &gHostWindow;
    gPrefsPtr = &gHostPrefs;
    gTopContext = &gHostTop;
    gTargetContext = nullptr;
    gZorvi = &gHostApplication;
    hWndZorvi = reinterpret_cast<DVX_WINDOW>(&gHostWindow);
}

// The host's message files: one entry each, the out-of-memory text (message 2051) in "newmsg.dv".
void startMessages() {
    const struct {
        const char* name;
        const char* content;
    } files[] = {
        {"newmsg.dv", "@@%8@@US@@Out of memory@@\n"}, {"help.dv", "@@%1@@US@@Help@@\n"},
        {"intermsg.dv", "@@%1@@US@@Internal@@\n"},    {"zrvmenus.dv", "@@%1@@US@@Menu@@\n"},
        {"local.dv", "@@%1@@US@@Local@@\n"},
    };
    for (const auto& file : files) {
        const std::string path = gModule + "/QUEL/" + file.name;
        writeFile(path, reinterpret_cast<const uint8_t*>(file.content), std::strlen(file.content));
    }
    // The files are written first, and under gModule, so makeInstallation must have run before
    // this function.
    if (msgMgr_Init() != 0) {
        std::fprintf(stderr, "dalvex fuzz: the messages did not start\n");
        std::abort();
    }
    notifyInit();
}

// The lowest free descriptor: a descriptor left open by a reader moves it.
int lowestFreeDescriptor() {
    // dup returns the lowest unused number, and closing it at once leaves the process as it was.
    // With 0 to 4 open the answer is 5; if a reader then leaves 5 open, the next answer is 6.
    const int fd = dup(0);
    if (fd >= 0) close(fd);
    return fd;
}

}  // namespace

void start() {
    static bool started = false;
    if (started) return;
    started = true;
    bindSlots();
    makeInstallation();
    publishRecords();
    startMessages();
}

const std::string& installation() {
    return gInstallation;
}

const std::string& module() {
    return gModule;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    // An empty input skips fwrite and still leaves an empty file. The result of fclose counts too,
    // since buffered bytes may reach the disk only then.
    if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
        std::perror(("dalvex fuzz: " + path).c_str());
        std::abort();
    }
}

bool runCommand(void (*body)(void*), void* context) {
    const int freeBefore = lowestFreeDescriptor();
    GarbyTable* const table = garbyNew();
    gGarbage = table;
    // Volatile: read after the longjmp.
    volatile bool raised = false;
    // setjmp gives 0 on the direct call and nonzero when a raise jumps back here, so the body runs
    // once at most.
    if (setjmp(gGarbyJumping) == 0) {
        body(context);
    } else {
        raised = true;
    }
    // A raise cuts the reader off before its own clean-up, so leftovers are expected: they are
    // flushed and the checks are skipped.
    if (raised) {
        garbyFlushMemory(table);
    } else {
        // Counted before the flush, so that the number is what the body left behind.
        const int32_t left = garbyRecordCount(table);
        garbyFlushMemory(table);
        if (left != 0) {
            std::fprintf(stderr, "dalvex fuzz: the reader left %d tracked blocks behind\n", left);
            std::abort();
        }
        if (garbySafeDepth() != 0) {
            std::fprintf(stderr, "dalvex fuzz: the reader left a safe bracket open\n");
            std::abort();
        }
        if (lowestFreeDescriptor() != freeBefore) {
            std::fprintf(stderr, "dalvex fuzz: the reader left a file descriptor open\n");
            std::abort();
        }
    }
    gGarbage = nullptr;
    return raised;
}

}  // namespace fuzzhost
