// Binding the host's functions from its Tcl hash table, and the guards over the slots and brackets.
#include <tcl.h>

#include "garbymgr/garby.h"
#include "garbymgr/guards.h"
#include "garbymgr/scratch.h"
#include "host/host.h"

namespace {

using HostBinding = dvxtest::HostTest;

int32_t gCalled = 0;
void replacementDoWait(int32_t step) {
    gCalled = step;
}
void replacementCloseWait() {
    gCalled = -1;
}

TEST_F(HostBinding, ImportBindsTheNamesFoundAndLeavesTheOthers) {
    // Start-up bound every slot; here a table names only two of them.
    auto* const initWait = _DVEX_InitWait;
    auto* const emergency = _DVEX_Emergency_exit;
    ASSERT_NE(initWait, nullptr);
    Tcl_HashTable table;
    Tcl_InitHashTable(&table, TCL_STRING_KEYS);
    int isNew = 0;
    Tcl_SetHashValue(Tcl_CreateHashEntry(&table, "DoWait", &isNew), reinterpret_cast<void*>(replacementDoWait));
    Tcl_SetHashValue(Tcl_CreateHashEntry(&table, "CloseWait", &isNew), reinterpret_cast<void*>(replacementCloseWait));
    Tcl_SetHashValue(Tcl_CreateHashEntry(&table, "SetWaitPosition", &isNew),
                     reinterpret_cast<void*>(replacementDoWait));
    ZorviImport(&table);
    EXPECT_EQ(_DVEX_DoWait, replacementDoWait);
    EXPECT_EQ(_DVEX_CloseWait, replacementCloseWait);
    EXPECT_EQ(_DVEX_InitWait, initWait);
    EXPECT_EQ(_DVEX_Emergency_exit, emergency);
    EXPECT_EQ(_DVEX_SetWaitPosition, nullptr);  // never bound
    ZorviImport(nullptr);
    EXPECT_EQ(_DVEX_DoWait, replacementDoWait);
    Tcl_DeleteHashTable(&table);
}

TEST_F(HostBinding, AProgressDisplayClosesOnceForItsOpening) {
    {
        dalvex::ProgressDisplay counted(3, 2051, 1);
        for (int32_t step = 1; step <= 3; ++step) counted.step(step);
    }
    { dalvex::ProgressDisplay openEnded(0); }
    ASSERT_EQ(slotCalls().size(), 7u);
    EXPECT_EQ(slotCalls()[0].numbers, (std::vector<long long>{2051, 1, 3, 1}));
    EXPECT_EQ(slotCalls()[3].numbers, std::vector<long long>{3});
    EXPECT_EQ(slotCalls()[5].numbers, (std::vector<long long>{0, 0, 0, 0}));
    EXPECT_EQ(slotCallCount("InitWait"), slotCallCount("CloseWait"));
}

TEST_F(HostBinding, WorkingStorageLivesInTheCurrentTableAndASafeBracketSuspendsIt) {
    const dvxtest::Outcome outcome = run([] {
        dalvex::Scratch<int32_t> numbers(1000, 7);
        dalvex::ScratchString text("a text too long for the small-string buffer");
        dalvex::ScratchMap<int32_t, int32_t> squares;
        for (int32_t i = 0; i < 100; ++i) squares[i] = i * i;
        EXPECT_GE(garbyRecordCount(gGarbage), 3);
        {
            dalvex::SafeBracket bracket;
            EXPECT_EQ(gGarbage, nullptr);
            const int32_t before = garbyRecordCount(nullptr);
            dalvex::Scratch<int32_t> untracked(10);
            EXPECT_EQ(garbyRecordCount(nullptr), before);
        }
        EXPECT_NE(gGarbage, nullptr);
        garbyTryToRaise("abandoned");  // skips the destructors: the flush reclaims the storage
    });
    EXPECT_TRUE(outcome.raised);
    EXPECT_EQ(garbyRecordCount(nullptr), 0);
}

}  // namespace
