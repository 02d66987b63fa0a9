// The test host: recorders behind the host's slots, the fixture's start-up and shut-down, commands under a
// recovery point, refused allocations and the leak check.
#include "host.h"

#include <tcl.h>

#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "garbymgr/garby.h"
#include "slots.h"

namespace dvxtest {
namespace {

// The slots are plain functions with no fixture to reach, so their records and answers live in
// globals that SetUp resets for each test.
std::vector<SlotCall> gCalls;
int32_t gEmergencyResult = 0;
TOOLRECORD* gToolRecord = nullptr;

void note(const char* slot, std::vector<long long> numbers = {}, const char* text = nullptr) {
    gCalls.push_back({slot, std::move(numbers), text != nullptr ? text : ""});
}

void initWait(MessageId title, int32_t mode, int32_t total, int32_t flag) {
    note("InitWait", {title, mode, total, flag});
}
void doWait(int32_t step) {
    note("DoWait", {step});
}
void closeWait() {
    note("CloseWait");
}
// A null object is recorded as id -1.
void animDeleteAllAnimStamp(GEN3D* object) {
    note("AnimDeleteAllAnimStamp", {object != nullptr ? object->id : -1});
}
int32_t alrtAlert(MessageId message) {
    note("alrtAlert", {message});
    return 0;
}
int32_t emergencyExit(const char* text, int32_t line, const char* module) {
    note("Emergency_exit", {line}, text);
    // The module is joined to the text after a bar, and a null module leaves nothing after it.
    gCalls.back().text += std::string("|") + (module != nullptr ? module : "");
    return gEmergencyResult;
}
void dataInvalScene() {
    note("dataInvalScene");
    if (gWindow != nullptr) ++gWindow->changeDate;
}
TOOLRECORD* extFindToolById(int32_t toolId) {
    note("extFindToolById", {toolId});
    return gToolRecord;
}

// Refusing the n-th allocation: counts first requests; the chosen one and, unless told otherwise, its retry fail.
struct Refusal {
    int32_t requests = 0;
    int32_t failAt = 0;  // 0: refuse nothing
    bool retrySucceeds = false;
    bool refusing = false;  // the chosen request failed and its retry is next
};
Refusal gRefusal;

// Attempt 0 is a new request and later attempts are its retries. With failAt = 3, requests 1 and 2
// pass and the third is refused. Its retry is then refused as well, unless retrySucceeds is set.
bool refuse(size_t, int32_t attempt, void*) {
    if (attempt == 0) {
        ++gRefusal.requests;
        gRefusal.refusing = gRefusal.failAt != 0 && gRefusal.requests == gRefusal.failAt;
        // Clearing failAt makes the refusal happen once and tells refusalPending() that it was
        // reached.
        if (gRefusal.refusing) gRefusal.failAt = 0;
        return gRefusal.refusing;
    }
    const bool fail = gRefusal.refusing && !gRefusal.retrySucceeds;
    gRefusal.refusing = false;
    return fail;
}

}  // namespace

Tcl_HashTable* slotTable() {
    // The table is filled on the first call and kept for the whole process, so later tests share
    // it.
    static Tcl_HashTable table;
    static bool made = false;
    if (!made) {
        Tcl_InitHashTable(&table, TCL_STRING_KEYS);
        // The casts drop the signatures, so the compiler cannot notice a recorder whose parameters
        // differ from those the library passes to its slot.
        const struct {
            const char* name;
            void* function;
        } entries[] = {
            {"InitWait", reinterpret_cast<void*>(initWait)},
            {"DoWait", reinterpret_cast<void*>(doWait)},
            {"CloseWait", reinterpret_cast<void*>(closeWait)},
            {"AnimDeleteAllAnimStamp", reinterpret_cast<void*>(animDeleteAllAnimStamp)},
            {"alrtAlert", reinterpret_cast<void*>(alrtAlert)},
            {"Emergency_exit", reinterpret_cast<void*>(emergencyExit)},
            {"dataInvalScene", reinterpret_cast<void*>(dataInvalScene)},
            {"extFindToolById", reinterpret_cast<void*>(extFindToolById)},
        };
        for (const auto& entry : entries) {
            int isNew = 0;
            Tcl_HashEntry* slot = Tcl_CreateHashEntry(&table, entry.name, &isNew);
            Tcl_SetHashValue(slot, entry.function);
        }
        made = true;
    }
    return &table;
}

void HostTest::SetUp() {
    gCalls.clear();
    gEmergencyResult = 0;
    gToolRecord = nullptr;
    gRefusal = {};
    // The hook goes in before the start-up steps, so their allocations are counted too.
    garbySetRequestHook(refuse, nullptr);
    // The member itself is the loop counter. If step 2 fails fatally, started_ stays at 2 and
    // TearDown stops steps 1 and 0 but not the failed one.
    for (started_ = 0; started_ < kHostStepCount; ++started_) {
        if (kHostSteps[started_].start != nullptr) kHostSteps[started_].start(state_);
        if (HasFatalFailure()) return;
    }
    // The counts are taken after start-up and before the test's table exists, so that TearDown can
    // expect the same numbers once that table is gone.
    tablesBefore_ = garbyTableCount();
    recordsBefore_ = garbyRecordCount(nullptr);
    table_ = garbyNew();
    gGarbage = table_;
}

void HostTest::TearDown() {
    // The table is null when start-up failed, and then there is nothing to check for leaks.
    if (table_ != nullptr) {
        EXPECT_EQ(gGarbage, table_) << "the test's table is no longer current";
        EXPECT_EQ(garbySafeDepth(), 0) << "a safe bracket is still open";
        EXPECT_EQ(garbyRecordCount(table_), 0) << "tracked blocks left over";
        // The flush must also remove the table itself, since the table count is compared next. The
        // expectations above do not stop the function, so the clean-up goes on after a failure.
        garbyFlushMemory(table_);
        table_ = nullptr;
        gGarbage = nullptr;
        EXPECT_EQ(garbyTableCount(), tablesBefore_) << "tracking tables left over";
        EXPECT_EQ(garbyRecordCount(nullptr), recordsBefore_) << "tracked blocks left over in other tables";
    }
    gGarbage = nullptr;
    gStrataUse = 0;
    for (int32_t i = started_ - 1; i >= 0; --i) {
        if (kHostSteps[i].stop != nullptr) kHostSteps[i].stop(state_);
    }
    started_ = 0;
    // The hook is removed last, so allocations made by the stop steps still pass through it.
    garbySetRequestHook(nullptr, nullptr);
}

Outcome HostTest::runCommand(void (*body)(void*), void* context) {
    GarbyTable* const outer = gGarbage;
    jmp_buf outerPoint;
    // jmp_buf is an array type and cannot be assigned, hence the copy. Saving the outer recovery
    // point and table lets one command run inside another.
    std::memcpy(outerPoint, gGarbyJumping, sizeof(jmp_buf));
    GarbyTable* const table = garbyNew();
    gGarbage = table;
    Outcome outcome;
    // setjmp returns 0 when first called and another value after a raise. The locals used in the
    // second branch are set before this point and not changed by the body, so they are still valid
    // after the jump.
    if (setjmp(gGarbyJumping) == 0) {
        body(context);
        // Counted before the merge, which hands the records to the outer table.
        outcome.kept = garbyRecordCount(table);
        garbyMergeTables(table, outer);
        garbyRemove(table);
    } else {
        outcome.raised = true;
        // The text is copied at once, before another command can overwrite eventerror.
        outcome.text = eventerror;
        garbyFlushMemory(table);
    }
    gGarbage = outer;
    std::memcpy(gGarbyJumping, outerPoint, sizeof(jmp_buf));
    return outcome;
}

void HostTest::failAllocation(int32_t n, bool retrySucceeds) {
    // refuse() compares against the running total: after 12 requests, n = 1 selects request 13.
    gRefusal.failAt = gRefusal.requests + n;
    gRefusal.retrySucceeds = retrySucceeds;
}

void HostTest::stopFailing() {
    gRefusal.failAt = 0;
}

bool HostTest::refusalPending() const {
    return gRefusal.failAt != 0;
}

int32_t HostTest::allocationCount() const {
    return gRefusal.requests;
}

const std::vector<SlotCall>& HostTest::slotCalls() const {
    return gCalls;
}

int32_t HostTest::slotCallCount(const std::string& slot) const {
    int32_t n = 0;
    for (const SlotCall& call : gCalls) n += call.slot == slot;
    return n;
}

void HostTest::clearSlotCalls() {
    gCalls.clear();
}

void HostTest::setEmergencyResult(int32_t result) {
    gEmergencyResult = result;
}

void HostTest::setToolRecord(TOOLRECORD* record) {
    gToolRecord = record;
}

std::string HostTest::installation() const {
    return state_.installation;
}

std::string HostTest::writeFile(const std::string& relativePath, const std::string& content) {
    const std::filesystem::path path = std::filesystem::path(state_.installation) / relativePath;
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps line ends as given. The temporary stream closes at the end of this
    // statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
}

}  // namespace dvxtest
