// Raises, safe brackets, the clean-up registry and the last error text.
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "dalvex/host.h"
#include "dalvex/messages.h"
#include "garbymgr/garby.h"

extern "C" {
GarbyTable* gGarbage = nullptr;
jmp_buf gGarbyJumping;
jmp_buf gStrataJumping;
int32_t gStrataUse = 0;
int32_t strataCaptureFlag = 0;
void* strataAllocFunc = nullptr;
void* strataFreeFunc = nullptr;
void* strataTrowFunc = nullptr;
char eventerror[256] = {};
}

namespace dalvex {
namespace {

/// The line and module name the host's emergency exit receives.
constexpr int32_t kRaiseLine = 590;
constexpr const char* kModuleName = "garbymgr";

char gOutOfMemory[256] = {};
char gRaiseText[256] = {};  // the text of the latest raise, for an operation that caught it on its own point

// The safe stack starts inline, so that the usual shallow nesting never allocates.
GarbyTable* gInlineStack[16];
GarbyTable** gSafeStack = gInlineStack;
int32_t gSafeCapacity = 16;
int32_t gSafeDepth = 0;
uint32_t gRaises = 0;

struct TrashEntry {
    TrashCallback callback;
    int32_t* flag;
};
TrashEntry* gTrash = nullptr;
int32_t gTrashCount = 0;
int32_t gTrashCapacity = 0;

void copyText(char* to, const char* text) {
    const size_t n = text == nullptr ? 0 : strnlen(text, 255);
    if (n != 0) std::memmove(to, text, n);
    to[n] = '\0';
}

void growSafeStack() {
    const int32_t capacity = gSafeCapacity * 2;
    void* old = gSafeStack == gInlineStack ? nullptr : gSafeStack;
    auto* grown = static_cast<GarbyTable**>(internalRequest(old, sizeof(GarbyTable*) * capacity));
    if (old == nullptr) std::memcpy(grown, gInlineStack, sizeof gInlineStack);
    gSafeStack = grown;
    gSafeCapacity = capacity;
}

// A raise leaves every open bracket: the table the outermost one suspended is current again, so that the rest of
// the command (after a catch through the alternative point) is tracked as it was before the brackets opened.
void closeBrackets() {
    if (gSafeDepth > 0) gGarbage = gSafeStack[0];
    gSafeDepth = 0;
}

}  // namespace

void garbySetOutOfMemoryText(const char* text) {
    copyText(gOutOfMemory, text);
}

const char* garbyOutOfMemoryText() {
    return gOutOfMemory;
}

uint32_t garbyRaiseCount() {
    return gRaises;
}

bool noRecoveryPoint() {
    return (gStrataUse & 0xff) == 0 && gGarbage == nullptr;
}

void beginOwnRecovery(OwnRecovery& own) {
    own.safeDepth = gSafeDepth;
    std::memcpy(own.outer, gGarbyJumping, sizeof(jmp_buf));
    own.table = standInTable();
    gGarbage = own.table;
}

void endOwnRecovery(const OwnRecovery& own) {
    gGarbage = nullptr;
    garbyRemove(own.table);
    std::memcpy(gGarbyJumping, own.outer, sizeof(jmp_buf));
}

void failOwnRecovery(const OwnRecovery& own) {
    // The raise closed every bracket; the caller's own ones (the stack below its depth is untouched) open again,
    // with no table current, as they were.
    gSafeDepth = own.safeDepth;
    gGarbage = nullptr;
    garbyFlushMemory(own.table);
    std::memcpy(gGarbyJumping, own.outer, sizeof(jmp_buf));
    if (_DVEX_Emergency_exit == nullptr) std::abort();
    _DVEX_Emergency_exit(gRaiseText, kRaiseLine, kModuleName);
}

}  // namespace dalvex

using namespace dalvex;

int32_t garbyTryToRaise(const char* text) {
    copyText(gRaiseText, text);
    if ((gStrataUse & 0xff) != 0) {
        closeBrackets();
        ++gRaises;
        longjmp(gStrataJumping, 1);
    }
    if (gGarbage != nullptr) {
        closeBrackets();
        ++gRaises;
        errSetStrError(text);
        longjmp(gGarbyJumping, 1);
    }
    if (_DVEX_Emergency_exit == nullptr) std::abort();
    return _DVEX_Emergency_exit(text, kRaiseLine, kModuleName);
}

GarbyTable* garbyEnterSafe(void) {
    if (gSafeDepth == gSafeCapacity) growSafeStack();
    GarbyTable* const suspended = gGarbage;
    gSafeStack[gSafeDepth++] = suspended;
    gGarbage = nullptr;
    return suspended;
}

GarbyTable* garbyGoOutSafe(void) {
    if (gSafeDepth > 0) gGarbage = gSafeStack[--gSafeDepth];
    return gGarbage;
}

int32_t garbySafeDepth(void) {
    return gSafeDepth;
}

int32_t* TrashRegister(TrashCallback callback, int32_t* flag) {
    if (callback != nullptr) {
        bool known = false;
        for (int32_t i = 0; i < gTrashCount && !known; ++i) known = gTrash[i].callback == callback;
        if (!known) {
            if (gTrashCount == gTrashCapacity) {
                const int32_t capacity = gTrashCapacity == 0 ? 16 : gTrashCapacity * 2;
                gTrash = static_cast<TrashEntry*>(internalRequest(gTrash, sizeof(TrashEntry) * capacity));
                gTrashCapacity = capacity;
            }
            gTrash[gTrashCount++] = {callback, flag};
        }
        if (flag != nullptr) *flag = 1;
        return flag;
    }
    // A callback may register another one: the count is read again after each call.
    for (int32_t i = 0; i < gTrashCount; ++i) {
        const TrashEntry entry = gTrash[i];
        entry.callback();
        if (entry.flag != nullptr) *entry.flag = 0;
    }
    std::free(gTrash);
    gTrash = nullptr;
    gTrashCount = 0;
    gTrashCapacity = 0;
    return nullptr;
}

char* errSetError(MessageId message) {
    return errSetStrError(msgGetMessage(message));
}

char* errSetStrError(const char* text) {
    copyText(eventerror, text);
    return eventerror;
}
