// The derived-data cache: an entry lives until its object changes, is deleted or freed, or memory runs out.
#include "view_fixture.h"

using namespace viewtest;

namespace {

constexpr int32_t kMesh = DALVEX_FOURCC('r', 'm', 's', 'h');
constexpr int32_t kSmooth = DALVEX_FOURCC('s', 'm', 't', 'h');

class Cache : public ViewWindow {
  protected:
    void SetUp() override {
        ViewWindow::SetUp();
        notifyInit();
        scene.push_back(nullptr);
    }
    void TearDown() override {
        window.scene = nullptr;
        ViewWindow::TearDown();
    }
    GEN3D* add(GEN3D* object) {
        scene.insert(scene.end() - 1, keep(object));
        window.scene = scene.data();
        return object;
    }
    void pass() {
        ++window.changeDate;
        notifyLoop();
    }
    static void* block(int32_t tag) {
        auto* b = static_cast<int32_t*>(AllocSafe(4, sizeof(int32_t)));
        b[0] = tag;
        return b;
    }
    static int32_t tagOf(void* b) { return b ? static_cast<int32_t*>(b)[0] : -1; }

    std::vector<GEN3D*> scene;
};

}  // namespace

TEST_F(Cache, AnEntrySurvivesPassesUntilItsObjectChanges) {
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

TEST_F(Cache, ATouchHidesTheEntryBeforeAnyPass) {
    GEN3D* a = add(makeCube({0, 0, 0}, 1));
    tmpNew(a, kMesh, kSmooth, block(1), 0);
    Touch_GEN3D(a, false);
    EXPECT_EQ(tmpGet(a, kMesh, kSmooth, nullptr), nullptr);
}

TEST_F(Cache, TheNewestEntryOfAKeyPairWins) {
    GEN3D* a = add(makeCube({0, 0, 0}, 1));
    tmpNew(a, kMesh, kSmooth, block(1), 1);
    tmpNew(a, kMesh, kSmooth, block(2), 2);
    tmpNew(a, kMesh, kMesh, block(3), 3);
    int32_t value = 0;
    EXPECT_EQ(tagOf(tmpGet(a, kMesh, kSmooth, &value)), 2);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(tagOf(tmpGet(a, kMesh, kMesh, nullptr)), 3);
}

TEST_F(Cache, DeletingOrFreeingAnObjectDropsItsEntriesOnly) {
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

TEST_F(Cache, ManyObjectsKeepTheirOwnEntries) {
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

TEST_F(Cache, AFlushEmptiesTheCacheAndWithdrawsItsCallback) {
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

TEST_F(Cache, ATrackedBlockIsTakenOutOfItsTable) {
    GEN3D* a = add(makeCube({0, 0, 0}, 1));
    GarbyTable* table = garbyNew();
    gGarbage = table;
    void* data = Alloc(1, 32);
    TOOLCONTEXT tool{};
    gTargetContext = &tool;  // a tool context whose table is another one: the block is still found
    tmpNew(a, kMesh, kSmooth, data, 0);
    gTargetContext = nullptr;
    EXPECT_EQ(garbyFree(data), nullptr);  // no longer recorded
    gGarbage = nullptr;
    garbyFlushMemory(table);  // must not free the cached block
    EXPECT_EQ(tmpGet(a, kMesh, kSmooth, nullptr), data);
    static_cast<char*>(data)[31] = 1;
}
