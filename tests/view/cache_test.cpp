// The derived-data cache: an entry lives until its object changes, is deleted or freed, or memory runs out.
#include "view_fixture.h"

using namespace viewtest;

namespace {

constexpr int32_t kMesh = DALVEX_FOURCC('r', 'm', 's', 'h');
constexpr int32_t kSmooth = DALVEX_FOURCC('s', 'm', 't', 'h');

class DerivedCache : public SceneWindow {
  protected:
    static void* block(int32_t tag) {
        auto* b = static_cast<int32_t*>(AllocSafe(4, sizeof(int32_t)));
        b[0] = tag;
        return b;
    }
    static int32_t tagOf(void* b) { return b ? static_cast<int32_t*>(b)[0] : -1; }
};

}  // namespace

TEST_F(DerivedCache, AnEntrySurvivesPassesUntilItsObjectChanges) {
    GEN3D* a = add(makeCube({0, 0, 0}, 1));
    GEN3D* b = add(makeCube({3, 0, 0}, 1));
    pass();
    tmpNew(a, kMesh, kSmooth, block(1), 77);
    tmpNew(b, kMesh, kSmooth, block(2), 88);
    int32_t value = 0;
    EXPECT_EQ(tagOf(tmpGet(a, kMesh, kSmooth, &value)), 1);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(tmpGet(a, kSmooth, kMesh, nullptr), nullptr);  // the keys are ordered

    pass();
    b->modified += 1;  // changed, not yet reported
    pass();
    EXPECT_EQ(tagOf(tmpGet(a, kMesh, kSmooth, nullptr)), 1);
    EXPECT_EQ(tmpGet(b, kMesh, kSmooth, nullptr), nullptr);
    b->modified -= 1;  // even with the old date back, the entry went with the change
    EXPECT_EQ(tmpGet(b, kMesh, kSmooth, nullptr), nullptr);
}

TEST_F(DerivedCache, ATouchHidesTheEntryBeforeAnyPass) {
    GEN3D* a = add(makeCube({0, 0, 0}, 1));
    tmpNew(a, kMesh, kSmooth, block(1), 0);
    Touch_GEN3D(a, false);
    EXPECT_EQ(tmpGet(a, kMesh, kSmooth, nullptr), nullptr);
}

TEST_F(DerivedCache, TheNewestEntryOfAKeyPairWins) {
    GEN3D* a = add(makeCube({0, 0, 0}, 1));
    tmpNew(a, kMesh, kSmooth, block(1), 1);
    tmpNew(a, kMesh, kSmooth, block(2), 2);
    tmpNew(a, kMesh, kMesh, block(3), 3);
    int32_t value = 0;
    EXPECT_EQ(tagOf(tmpGet(a, kMesh, kSmooth, &value)), 2);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(tagOf(tmpGet(a, kMesh, kMesh, nullptr)), 3);
}

TEST_F(DerivedCache, DeletingOrFreeingAnObjectDropsItsEntriesOnly) {
    GEN3D* a = add(makeCube({0, 0, 0}, 1));
    GEN3D* b = add(makeCube({3, 0, 0}, 1));
    GEN3D* c = add(makeCube({6, 0, 0}, 1));
    pass();
    tmpNew(a, kMesh, kSmooth, block(1), 0);
    tmpNew(b, kMesh, kSmooth, block(2), 0);
    tmpNew(c, kMesh, kSmooth, block(3), 0);
    tmpNotifyFree(a);
    EXPECT_EQ(tmpGet(a, kMesh, kSmooth, nullptr), nullptr);
    // b leaves the scene: the next pass reports it deleted.
    scene.erase(scene.begin() + 1);
    pass();
    EXPECT_EQ(tmpGet(b, kMesh, kSmooth, nullptr), nullptr);
    EXPECT_EQ(tagOf(tmpGet(c, kMesh, kSmooth, nullptr)), 3);
}

TEST_F(DerivedCache, ManyObjectsKeepTheirOwnEntries) {
    std::vector<GEN3D*> objects;
    for (int i = 0; i < 300; ++i) {
        objects.push_back(keep(makeMesh({{float(i), 0, 0}}, {}, GEN3D_CURVE)));
        tmpNew(objects.back(), kMesh, kSmooth, block(i), i);
    }
    for (int i = 0; i < 300; i += 3) tmpNotifyFree(objects[i]);
    for (int i = 0; i < 300; ++i) {
        int32_t value = -1;
        void* data = tmpGet(objects[i], kMesh, kSmooth, &value);
        if (i % 3 == 0) {
            EXPECT_EQ(data, nullptr);
        } else {
            EXPECT_EQ(tagOf(data), i);
            EXPECT_EQ(value, i);
        }
    }
}

TEST_F(DerivedCache, AFlushEmptiesTheCacheAndWithdrawsItsCallback) {
    tmpFlush();  // empty and unregistered: nothing to do
    GEN3D* a = add(makeCube({0, 0, 0}, 1));
    pass();
    tmpNew(a, kMesh, kSmooth, block(1), 0);
    tmpFlush();
    EXPECT_EQ(tmpGet(a, kMesh, kSmooth, nullptr), nullptr);
    // A new entry registers the cache again, so that it still learns of changes.
    tmpNew(a, kMesh, kSmooth, block(2), 0);
    EXPECT_EQ(tagOf(tmpGet(a, kMesh, kSmooth, nullptr)), 2);
    a->modified += 1;
    pass();
    a->modified -= 1;
    EXPECT_EQ(tmpGet(a, kMesh, kSmooth, nullptr), nullptr);
    tmpFlush();
}

TEST_F(DerivedCache, ATrackedBlockIsTakenOutOfWhicheverTableRecordsIt) {
    GEN3D* a = add(makeCube({0, 0, 0}, 1));
    GEN3D* b = add(makeCube({2, 0, 0}, 1));
    GarbyTable* const previous = gGarbage;
    GarbyTable* other = garbyNew();
    gGarbage = other;
    void* inOther = Alloc(1, 32);  // recorded by a table that is not current when the cache takes it
    gGarbage = previous;
    void* inCurrent = Alloc(1, 32);
    tmpNew(a, kMesh, kSmooth, inOther, 0);
    tmpNew(b, kMesh, kSmooth, inCurrent, 0);
    EXPECT_EQ(garbyFree(inCurrent), nullptr);  // no longer recorded by the current table
    garbyFlushMemory(other);                   // must not free the cached block
    EXPECT_EQ(tmpGet(a, kMesh, kSmooth, nullptr), inOther);
    EXPECT_EQ(tmpGet(b, kMesh, kSmooth, nullptr), inCurrent);
    static_cast<char*>(inOther)[31] = 1;  // still ours: the sanitizer build catches a freed block
}

namespace {

bool countEvents(const NOTIFYEVENT*, intptr_t user) {
    ++*reinterpret_cast<int32_t*>(user);
    return false;
}

}  // namespace

TEST_F(DerivedCache, MemoryRunningOutWhileTheCallbackListGrowsKeepsTheListWhole) {
    GEN3D* a = add(makeCube({0, 0, 0}, 1));
    pass();
    tmpNew(a, kMesh, kSmooth, block(1), 0);  // the cache's callback: the first global one
    int32_t counts[4] = {0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) notifyGlobalCommit(countEvents, reinterpret_cast<intptr_t>(&counts[i]));
    // The list is full: the next registration grows it, and that allocation fails once. The flush it triggers
    // takes the cache's callback out of the very list being grown.
    failAllocation(1, true);
    const int32_t id = notifyGlobalCommit(countEvents, reinterpret_cast<intptr_t>(&counts[3]));
    stopFailing();
    EXPECT_GE(id, 0);
    EXPECT_EQ(tmpGet(a, kMesh, kSmooth, nullptr), nullptr);  // flushed
    a->modified += 1;
    pass();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(counts[i], 1) << i;
    // The cache registers again with its next entry and still hears of changes.
    tmpNew(a, kMesh, kSmooth, block(2), 0);
    a->modified += 1;
    pass();
    a->modified -= 1;
    EXPECT_EQ(tmpGet(a, kMesh, kSmooth, nullptr), nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(counts[i], 2) << i;
}

TEST_F(DerivedCache, MemoryRunningOutDuringAPassStillDeliversEveryEvent) {
    GEN3D* a = add(makeCube({0, 0, 0}, 1));
    GEN3D* b = add(makeCube({2, 0, 0}, 1));
    pass();
    tmpNew(a, kMesh, kSmooth, block(1), 0);
    int32_t after = 0;
    notifyGlobalCommit(countEvents, reinterpret_cast<intptr_t>(&after));
    a->modified += 1;
    b->modified += 1;
    // Each allocation of the pass fails once in turn; the flush withdraws the cache's callback mid-pass.
    const int32_t start = allocationCount();
    pass();
    const int32_t allocations = allocationCount() - start;
    ASSERT_GT(allocations, 0);
    for (int32_t n = 1; n <= allocations; ++n) {
        SCOPED_TRACE(n);
        tmpNew(a, kMesh, kSmooth, block(1), 0);
        after = 0;
        a->modified += 1;
        b->modified += 1;
        failAllocation(n, true);
        pass();
        stopFailing();
        EXPECT_EQ(after, 2);
        EXPECT_EQ(tmpGet(a, kMesh, kSmooth, nullptr), nullptr);
    }
}
