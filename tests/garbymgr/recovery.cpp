// Raises, safe brackets, the clean-up registry and the error text.
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "garbymgr/garby.h"
#include "host/host.h"

namespace {

using Recovery = dvxtest::HostTest;

TEST_F(Recovery, ARaiseReachesTheRecoveryPointThatApplies) {
    // Through the host's per-command point: the text goes to eventerror.
    errSetStrError("before");
    dvxtest::Outcome outcome = run([] { garbyTryToRaise("it failed"); });
    EXPECT_TRUE(outcome.raised);
    EXPECT_EQ(outcome.text, "it failed");

    // Through the alternative point: eventerror is left alone and the per-command point is not used.
    errSetStrError("before");
    bool caught = false;
    outcome = run([&] {
        gStrataUse = 0x100 | 1;  // only the low byte counts
        if (setjmp(gStrataJumping) == 0) {
            garbyTryToRaise("strata");
        } else {
            caught = true;
        }
        gStrataUse = 0;
    });
    EXPECT_TRUE(caught);
    EXPECT_FALSE(outcome.raised);
    EXPECT_STREQ(eventerror, "before");

    // With no table current the host's emergency exit answers, with the line and the module name.
    setEmergencyResult(42);
    gGarbage = nullptr;
    EXPECT_EQ(garbyTryToRaise("no point"), 42);
    gGarbage = testTable();
    ASSERT_EQ(slotCallCount("Emergency_exit"), 1);
    EXPECT_EQ(slotCalls().back().text, "no point|garbymgr");
    EXPECT_EQ(slotCalls().back().numbers, std::vector<long long>{590});
}

TEST_F(Recovery, ARaiseClosesEveryOpenBracket) {
    for (int32_t point = 0; point < 2; ++point) {
        SCOPED_TRACE(point == 0 ? "per-command point" : "alternative point");
        const dvxtest::Outcome outcome = run([&] {
            if (point == 0) {
                garbyEnterSafe();
                garbyEnterSafe();
                gGarbage = testTable();  // as a tool may do inside a bracket
                garbyEnterSafe();
                gGarbage = testTable();
                garbyTryToRaise("deep");
            }
            gStrataUse = 1;
            if (setjmp(gStrataJumping) == 0) {
                garbyEnterSafe();
                garbyEnterSafe();
                garbyTryToRaise("deep");
            }
            gStrataUse = 0;
        });
        EXPECT_EQ(garbySafeDepth(), 0);
        EXPECT_EQ(outcome.raised, point == 0);
    }
}

TEST_F(Recovery, BracketsNestWithoutBoundAndAnExtraCloseChangesNothing) {
    std::vector<GarbyTable*> tables;
    for (int32_t depth = 0; depth < 40; ++depth) {
        tables.push_back(garbyNew());
        gGarbage = tables.back();
        EXPECT_EQ(garbyEnterSafe(), tables.back());
        EXPECT_EQ(gGarbage, nullptr);
    }
    EXPECT_EQ(garbySafeDepth(), 40);
    void* untracked = Alloc(1, 8);
    EXPECT_EQ(garbyRecordCount(nullptr), 0);
    FreeSafe(untracked);
    for (int32_t depth = 39; depth >= 0; --depth) {
        EXPECT_EQ(garbyGoOutSafe(), tables[depth]);
        EXPECT_EQ(gGarbage, tables[depth]);
        garbyRemove(tables[depth]);
        gGarbage = depth > 0 ? tables[depth - 1] : testTable();
    }
    EXPECT_EQ(garbyGoOutSafe(), testTable());
    EXPECT_EQ(gGarbage, testTable());
    EXPECT_EQ(garbySafeDepth(), 0);
}

TEST_F(Recovery, ExhaustedMemoryRetriesOnceThenRaises) {
    // The retry after the cache flush succeeds: no raise.
    failAllocation(1, true);
    dvxtest::Outcome outcome = run([] { Free(Alloc(1, 64)); });
    EXPECT_FALSE(outcome.raised);

    // Both requests refused: the allocation raises and the command's blocks are flushed.
    failAllocation(3);
    outcome = run([] {
        Alloc(1, 8);
        Alloc(1, 8);
        Alloc(1, 8);
        ADD_FAILURE() << "the third allocation returned";
    });
    EXPECT_TRUE(outcome.raised);
    EXPECT_EQ(outcome.text, DVXTEST_OUT_OF_MEMORY);

    // Inside a safe bracket there is no table, so the emergency exit answers and the allocation gives NULL,
    // even though the host has a table outside the bracket.
    outcome = run([&] {
        garbyEnterSafe();
        failAllocation(1);
        EXPECT_EQ(AllocSafe(1, 8), nullptr);
        EXPECT_EQ(garbySafeDepth(), 1);
        garbyGoOutSafe();
    });
    EXPECT_FALSE(outcome.raised);
    EXPECT_EQ(slotCallCount("Emergency_exit"), 1);
}

// The out-of-memory raise reads the text the messages pinned and nothing else: with the messages freed it raises
// with the empty text rather than load a file, which would allocate.
TEST_F(Recovery, TheOutOfMemoryTextComesFromTheCacheOnly) {
    msgFreeMessages();
    failAllocation(1);
    dvxtest::Outcome outcome = run([] { Alloc(1, 8); });
    EXPECT_TRUE(outcome.raised);
    EXPECT_EQ(outcome.text, "");
    ASSERT_EQ(msgMgr_Init(), 0);
    failAllocation(1);
    outcome = run([] { Alloc(1, 8); });
    EXPECT_EQ(outcome.text, DVXTEST_OUT_OF_MEMORY);
}

TEST_F(Recovery, ARefusedRequestDropsTheDerivedDataBeforeTheRetry) {
    GEN3D object{};
    object.id = 7;
    object.modified = 1;
    const int32_t key1 = DALVEX_FOURCC('t', 'e', 's', 't'), key2 = DALVEX_FOURCC('d', 'a', 't', 'a');
    tmpNew(&object, key1, key2, AllocSafe(1, 16), 5);
    ASSERT_NE(tmpGet(&object, key1, key2, nullptr), nullptr);
    failAllocation(1, true);
    void* block = Alloc(1, 8);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(tmpGet(&object, key1, key2, nullptr), nullptr);
    Free(block);
}

TEST_F(Recovery, AResizeThatFailsWithoutARecoveryPointLeavesTheBlock) {
    auto* block = static_cast<char*>(Alloc(1, 16));
    std::strcpy(block, "kept");
    gGarbage = nullptr;  // no table: the raise goes to the emergency exit, which returns
    for (const bool tracked : {true, false}) {
        failAllocation(1);
        EXPECT_EQ(tracked ? Realloc(block, 1 << 20) : ReallocSafe(block, 1 << 20), nullptr);
        EXPECT_STREQ(block, "kept");
    }
    gGarbage = testTable();
    EXPECT_EQ(slotCallCount("Emergency_exit"), 2);
    EXPECT_EQ(garbyRecordCount(testTable()), 1);  // the table that records it was not current
    Free(block);
}

TEST_F(Recovery, EveryAllocationOfACommandCanFailWithoutLeaking) {
    const auto command = [] {
        void** list = static_cast<void**>(Alloc(4, sizeof(void*)));
        for (int32_t i = 0; i < 4; ++i) list[i] = Alloc(1, 100 * (i + 1));
        list[1] = Realloc(list[1], 5000);
        FreeDblArray(list, 4);
    };
    const int32_t start = allocationCount();
    ASSERT_FALSE(run(command).raised);
    const int32_t requests = allocationCount() - start;
    EXPECT_EQ(requests, 6);
    for (int32_t n = 1; n <= requests; ++n) {
        SCOPED_TRACE(n);
        failAllocation(n);
        EXPECT_TRUE(run(command).raised);
        EXPECT_EQ(garbyRecordCount(nullptr), 0);
    }
}

// A tool catches a raise through the alternative point from inside safe brackets: the brackets close and the table
// they suspended is current again, so that what the command allocates next is tracked and a later raise reaches
// the host's recovery point instead of its emergency exit.
TEST_F(Recovery, ACatchInsideABracketGivesTheCommandItsTableBack) {
    GarbyTable* command = nullptr;
    GarbyTable* afterCatch = nullptr;
    void* later = nullptr;
    bool caught = false;
    const dvxtest::Outcome outcome = run([&] {
        command = gGarbage;
        gStrataUse = 1;
        if (setjmp(gStrataJumping) == 0) {
            garbyEnterSafe();
            garbyEnterSafe();
            failAllocation(1);
            AllocSafe(1, 8);
        } else {
            caught = true;
        }
        gStrataUse = 0;
        afterCatch = gGarbage;
        later = Alloc(1, 8);
        EXPECT_EQ(garbyTableOf(later), command);
        garbyTryToRaise("later");
    });
    EXPECT_TRUE(caught);
    EXPECT_EQ(afterCatch, command);
    EXPECT_EQ(garbySafeDepth(), 0);
    EXPECT_TRUE(outcome.raised);
    EXPECT_EQ(outcome.text, "later");
    EXPECT_EQ(slotCallCount("Emergency_exit"), 0);
}

int32_t gCleanUps[4];
std::vector<int32_t> gOrder;
void cleanUpA() {
    gOrder.push_back(0);
}
void cleanUpB() {
    gOrder.push_back(1);
}
void cleanUpLate() {
    gOrder.push_back(3);
}
void cleanUpC() {
    gOrder.push_back(2);
    TrashRegister(cleanUpLate, &gCleanUps[3]);  // registered during the clean-up: it runs too
}

TEST_F(Recovery, TheCleanUpRegistryRunsEachCallbackOnceInOrder) {
    EXPECT_EQ(TrashRegister(nullptr, nullptr), nullptr);  // clears whatever start-up registered
    gOrder.clear();
    int32_t second = 0;
    EXPECT_EQ(TrashRegister(cleanUpA, &gCleanUps[0]), &gCleanUps[0]);
    EXPECT_EQ(TrashRegister(cleanUpB, &gCleanUps[1]), &gCleanUps[1]);
    EXPECT_EQ(TrashRegister(cleanUpA, &second), &second);
    EXPECT_EQ(TrashRegister(cleanUpC, &gCleanUps[2]), &gCleanUps[2]);
    EXPECT_EQ(gCleanUps[0], 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(TrashRegister(nullptr, nullptr), nullptr);
    EXPECT_EQ(gOrder, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(gCleanUps[0], 0);
    EXPECT_EQ(second, 1);  // only the first registration's flag is cleared
    EXPECT_EQ(gCleanUps[2], 0);
    EXPECT_EQ(gCleanUps[3], 0);
    gOrder.clear();
    EXPECT_EQ(TrashRegister(nullptr, nullptr), nullptr);
    EXPECT_TRUE(gOrder.empty());
}

TEST_F(Recovery, TheErrorTextHoldsAtMost255Characters) {
    const std::string longText(300, 'x');
    EXPECT_EQ(errSetStrError(longText.c_str()), eventerror);
    EXPECT_EQ(std::string(eventerror), longText.substr(0, 255));
    errSetStrError(eventerror + 10);  // its own tail
    EXPECT_EQ(std::string(eventerror), longText.substr(0, 245));
    EXPECT_EQ(errSetError(0), eventerror);
    EXPECT_STREQ(eventerror, "");
    EXPECT_STREQ(errSetError(2051), DVXTEST_OUT_OF_MEMORY);
}

// The host's whole life: start-up, commands that fill the library's lasting tables (the registry of objects) and
// use its work buffers (an interpolation), and the documented shut-down, which leaves no block of either family
// behind.
TEST(ShutDown, LeavesNoBlockBehind) {
    const int32_t before = garbyBlockCount();
    dvxtest::HostState host;
    for (int32_t i = 0; i < dvxtest::kHostStepCount; ++i)
        if (dvxtest::kHostSteps[i].start != nullptr) dvxtest::kHostSteps[i].start(host);
    GarbyTable* command = garbyNew();
    gGarbage = command;
    std::vector<GEN3D*> objects;
    for (int32_t i = 0; i < 300; ++i) objects.push_back(Init_GEN3D(GEN3D_SHAPE, nullptr));
    std::vector<POINT3D> points;
    for (int32_t i = 0; i < 200; ++i) points.push_back({float(i), float(i % 7), 0});
    NURBS* curve = New_NURBS(3);
    Interpoler_NURBS(curve, points.data(), 3, 200, nullptr, false);
    Free_NURBS(curve);
    for (GEN3D* object : objects) Free_GEN3D(object);
    gGarbage = nullptr;
    garbyFlushMemory(command);
    EXPECT_GT(garbyBlockCount(), before) << "the library keeps its lasting tables between commands";
    for (int32_t i = dvxtest::kHostStepCount - 1; i >= 0; --i)
        if (dvxtest::kHostSteps[i].stop != nullptr) dvxtest::kHostSteps[i].stop(host);
    EXPECT_EQ(garbyBlockCount(), before);
}

}  // namespace
