// The test host: what a real host does around the library, for every test binary. Derive a fixture from
// dvxtest::HostTest (or alias it) to get, for each test:
//  - the start-up of a host, in its order (slots bound by ZorviImport from a Tcl hash table, an installation
//    directory in QUELPATH, zeroed window, preferences and tool records, then each subsystem's start), and the
//    shut-down in reverse, ending with the clean-up registry;
//  - a tracking table current during the test body, which must record nothing at the end (leak check);
//  - every call of a host slot recorded;
//  - run(): a command under its own table and recovery point, telling whether it raised and with what text;
//  - failAllocation(): the n-th system allocation from now refused.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "dalvex.h"
#include "host/objects.h"

/// The out-of-memory text (message 2051) of the host's message files.
#define DVXTEST_OUT_OF_MEMORY "Out of memory"
/// The text of inconsistent geometry (message 48899): a boolean that cannot close, a mesh that cannot be read.
#define DVXTEST_INCONSISTENT_GEOMETRY "Inconsistent geometry"

namespace dvxtest {

/// One call of a host slot: its name, its integer arguments and its text argument.
struct SlotCall {
    std::string slot;
    std::vector<long long> numbers;
    std::string text;
};

/// What a command did.
struct Outcome {
    bool raised = false;  ///< it raised to the host's recovery point
    std::string text;     ///< eventerror after the raise
    int32_t kept = 0;     ///< blocks still recorded in its table when it returned (moved to the test's table)
};

/// The deleter of Object: Free_GEN3D.
struct ObjectFree {
    void operator()(GEN3D* object) const { Free_GEN3D(object); }
};
/// A scene object tree that a test owns, freed with Free_GEN3D when it goes. Not for code inside a command: a
/// raise skips its destructor.
using Object = std::unique_ptr<GEN3D, ObjectFree>;

/// The host's own records and files, which the library reaches through its exported pointers.
struct HostState {
    WINDOW window{};
    PREFS prefs{};
    TOOLCONTEXT topContext{};
    ZORVIAPP application{};
    std::string installation;  ///< QUELPATH, a fresh directory
    std::string module;        ///< hInstZorvi: "<installation>/module", where resources go as <type>/<name>
};

class HostTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    /// Runs a command the way the host does: a fresh table current and gGarbyJumping set. After a raise the
    /// table is flushed; after a return what it still records moves to the test's table, so the leak check at
    /// the end sees it. The previous table and recovery point come back afterwards.
    template <typename Body>
    Outcome run(Body&& body) {
        using Callable = std::remove_reference_t<Body>;
        return runCommand([](void* context) { (*static_cast<Callable*>(context))(); },
                          const_cast<void*>(static_cast<const void*>(&body)));
    }

    /// The proof of a command under faults: runs it plainly (so that the library's lasting tables exist), counts
    /// the allocations of a second plain run, runs it with each of them refused in turn (each run must raise,
    /// unless the refusal was never reached) and plainly once more. Returns the count. The leak check at the end of
    /// the test sees any block a raise left behind.
    template <typename Body>
    int32_t refuseEachAllocation(Body&& body) {
        EXPECT_FALSE(run(body).raised) << eventerror;
        const int32_t start = allocationCount();
        EXPECT_FALSE(run(body).raised) << eventerror;
        const int32_t total = allocationCount() - start;
        for (int32_t n = 1; n <= total; ++n) {
            failAllocation(n);
            const bool raised = run(body).raised;
            EXPECT_TRUE(raised || refusalPending()) << "allocation " << n << " of " << total;
            stopFailing();
        }
        EXPECT_FALSE(run(body).raised) << eventerror;
        return total;
    }

    /// Makes the n-th system allocation from now (1: the next) fail, and its retry after the cache flush too,
    /// unless `retrySucceeds`. The allocation then raises (or, with retrySucceeds, only flushes the cache).
    void failAllocation(int32_t n, bool retrySucceeds = false);
    /// Stops refusing allocations.
    void stopFailing();
    /// Whether the allocation chosen by failAllocation has not been asked for yet. A command's allocations vary a
    /// little from run to run (a library table grows once, then has room), so a sweep over n that runs past the
    /// last allocation of this run sees a command that did not raise because nothing was refused: check
    /// `outcome.raised || refusalPending()`.
    bool refusalPending() const;
    /// System allocations asked for since the test began (retries not counted).
    int32_t allocationCount() const;

    /// Every slot call since the test began (or since clearSlotCalls), in order.
    const std::vector<SlotCall>& slotCalls() const;
    /// How many times a slot ("InitWait", "DoWait", ...) was called.
    int32_t slotCallCount(const std::string& slot) const;
    void clearSlotCalls();
    /// What the emergency exit slot answers (0 by default).
    void setEmergencyResult(int32_t result);
    /// What extFindToolById answers (NULL by default).
    void setToolRecord(TOOLRECORD* record);

    /// The test's installation directory (QUELPATH), and a file written under it; returns the file's path.
    std::string installation() const;
    std::string writeFile(const std::string& relativePath, const std::string& content);

    /// The test's own tracking table: current during the test body.
    GarbyTable* testTable() const { return table_; }
    /// The host's records, as start-up left them.
    HostState& host() { return state_; }

  private:
    Outcome runCommand(void (*body)(void*), void* context);

    HostState state_;
    int32_t started_ = 0;
    GarbyTable* table_ = nullptr;
    int32_t tablesBefore_ = 0;
    int32_t recordsBefore_ = 0;
};

/// One step of the host's start-up and its matching shut-down step (either may be NULL). The steps run in order
/// at start-up and in reverse at shut-down; add a subsystem's start and stop to the list in steps.cpp.
struct HostStep {
    const char* name;
    void (*start)(HostState& host);
    void (*stop)(HostState& host);
};
extern const HostStep kHostSteps[];
extern const int32_t kHostStepCount;

}  // namespace dvxtest
