// The change notification: events exactly for the objects created, deleted and changed between two passes.
#include <algorithm>

#include "view_fixture.h"

using namespace viewtest;

namespace {

struct Recorder {
    std::vector<NOTIFYEVENT> events;
    int32_t stopAfter = -1;  // answer true at this event (0-based), -1 never
};

bool record(const NOTIFYEVENT* event, intptr_t user) {
    auto* r = reinterpret_cast<Recorder*>(user);
    r->events.push_back(*event);
    return r->stopAfter >= 0 && int32_t(r->events.size()) > r->stopAfter;
}

class Notification : public SceneWindow {
  protected:
    static std::vector<std::pair<int32_t, int32_t>> kindsAndIds(const Recorder& r) {
        std::vector<std::pair<int32_t, int32_t>> v;
        for (const NOTIFYEVENT& e : r.events) v.push_back({e.kind, e.id});
        return v;
    }
};

}  // namespace

TEST_F(Notification, EventsNameExactlyTheObjectsCreatedDeletedAndChanged) {
    Recorder r;
    notifyCommit(record, reinterpret_cast<intptr_t>(&r));
    GEN3D* a = add(makeCube({0, 0, 0}, 1));
    GEN3D* b = add(makeCube({3, 0, 0}, 1));
    GEN3D* c = add(makeCube({6, 0, 0}, 1));
    GEN3D* group = add(dvxtest::groupOf({makeCube({9, 0, 0}, 1), makeCube({12, 0, 0}, 1)}));
    pass();
    // Every node, groups and their children included, is new.
    ASSERT_EQ(r.events.size(), 6u);
    for (const NOTIFYEVENT& e : r.events) EXPECT_EQ(e.kind, NOTIFY_CREATED);

    r.events.clear();
    remove(b);
    c->modified += 5;
    group->firstChild->next->modified += 1;
    a->flags ^= GEN3D_PROJECT_POINTS;  // a flag alone is no change
    GEN3D* d = add(makeCube({20, 0, 0}, 1));
    pass();
    const auto got = kindsAndIds(r);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], std::make_pair(NOTIFY_CREATED, d->id));
    EXPECT_EQ(got[1].first, NOTIFY_DELETED);
    EXPECT_EQ(got[2].first, NOTIFY_CHANGED);
    EXPECT_EQ(got[3].first, NOTIFY_CHANGED);
    std::vector<int32_t> changed = {got[2].second, got[3].second};
    std::sort(changed.begin(), changed.end());
    std::vector<int32_t> expected = {c->id, group->firstChild->next->id};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(changed, expected);
    for (const NOTIFYEVENT& e : r.events) {
        if (e.id == c->id) {
            EXPECT_EQ(e.modified, c->modified);  // the new date
        }
    }
}

TEST_F(Notification, DeletedEventsCarryTheLastKnownDate) {
    Recorder r;
    notifyCommit(record, reinterpret_cast<intptr_t>(&r));
    GEN3D* a = add(makeCube({0, 0, 0}, 1));
    const int32_t id = a->id;
    const uint32_t date = a->modified;
    pass();
    r.events.clear();
    remove(a);
    pass();
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].kind, NOTIFY_DELETED);
    EXPECT_EQ(r.events[0].id, id);
    EXPECT_EQ(r.events[0].modified, date);
}

TEST_F(Notification, NothingHappensWithoutANewChangeDate) {
    Recorder r;
    notifyCommit(record, reinterpret_cast<intptr_t>(&r));
    GEN3D* a = add(makeCube({0, 0, 0}, 1));
    notifyLoop();  // the change date is still 0: the first pass has nothing to report
    EXPECT_TRUE(r.events.empty());
    pass();
    ASSERT_EQ(r.events.size(), 1u);
    r.events.clear();
    a->modified += 1;
    notifyLoop();  // same date as the last pass
    EXPECT_TRUE(r.events.empty());
    GEN3D* b = add(makeCube({1, 0, 0}, 1));
    remove(b);  // created and freed between two passes
    pass();
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].kind, NOTIFY_CHANGED);
    EXPECT_EQ(r.events[0].id, a->id);
}

TEST_F(Notification, TouchReportsOneChangeWithTheNewDate) {
    Recorder r;
    notifyCommit(record, reinterpret_cast<intptr_t>(&r));
    GEN3D* a = add(makeCube({0, 0, 0}, 1));
    pass();
    r.events.clear();
    const uint32_t before = a->modified;
    Touch_GEN3D(a, false);
    ASSERT_NE(a->modified, before);
    pass();
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].kind, NOTIFY_CHANGED);
    EXPECT_EQ(r.events[0].modified, a->modified);
}

TEST_F(Notification, ACallbackThatAnswersTrueStopsOnlyItself) {
    Recorder first, second, global;
    first.stopAfter = 0;
    const int32_t id1 = notifyCommit(record, reinterpret_cast<intptr_t>(&first));
    const int32_t id2 = notifyCommit(record, reinterpret_cast<intptr_t>(&second));
    const int32_t id3 = notifyGlobalCommit(record, reinterpret_cast<intptr_t>(&global));
    EXPECT_EQ(id2, id1 + 1);
    EXPECT_EQ(id3, id2 + 1);
    add(makeCube({0, 0, 0}, 1));
    add(makeCube({2, 0, 0}, 1));
    add(makeCube({4, 0, 0}, 1));
    pass();
    EXPECT_EQ(first.events.size(), 1u);
    EXPECT_EQ(second.events.size(), 3u);
    EXPECT_EQ(global.events.size(), 3u);

    notifyUncommit(id2);
    notifyGlobalUncommit(id3);
    notifyUncommit(12345);
    scene[0]->modified += 1;
    pass();
    EXPECT_EQ(first.events.size(), 2u);
    EXPECT_EQ(second.events.size(), 3u);
    EXPECT_EQ(global.events.size(), 3u);
}

TEST_F(Notification, WithoutAWindowNothingIsRegisteredOrCompared) {
    gWindow = nullptr;
    Recorder r;
    EXPECT_EQ(notifyCommit(record, reinterpret_cast<intptr_t>(&r)), -1);
    notifyLoop();
    notifyUncommit(0);
    notifyInit();
    notifyExit();
    gWindow = &window;
}

TEST_F(Notification, AfterExitAndInitEverythingIsNewAgain) {
    Recorder r;
    add(makeCube({0, 0, 0}, 1));
    pass();
    notifyExit();
    EXPECT_EQ(window.notify, nullptr);
    notifyInit();
    notifyCommit(record, reinterpret_cast<intptr_t>(&r));
    pass();
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].kind, NOTIFY_CREATED);
}

TEST_F(Notification, PendingBlocksGoWithTheWindow) {
    void** pending = static_cast<void**>(AllocSafe(3, sizeof(void*)));
    pending[0] = AllocSafe(1, 64);
    pending[1] = AllocSafe(1, 16);
    window.pending = pending;
    notifyExit();  // frees both blocks and the array once
    EXPECT_EQ(window.pending, nullptr);
}

TEST_F(Notification, APassCutShortByARaiseIsMadeWholeByTheNext) {
    Recorder r;
    notifyCommit(record, reinterpret_cast<intptr_t>(&r));
    GEN3D* a = add(makeCube({0, 0, 0}, 1));
    pass();
    // Each allocation of a pass fails in turn, until a pass needs no more than those that failed before.
    int32_t raises = 0;
    for (int32_t n = 1; n < 100; ++n) {
        SCOPED_TRACE(n);
        r.events.clear();
        a->modified += 1;
        ++window.changeDate;
        failAllocation(n);
        const bool raised = run([] { notifyLoop(); }).raised;
        stopFailing();
        if (raised) {
            ++raises;
            EXPECT_TRUE(r.events.empty());
            notifyLoop();  // the same change date: the pass that was cut short runs now
        }
        ASSERT_EQ(r.events.size(), 1u);
        EXPECT_EQ(r.events[0].kind, NOTIFY_CHANGED);
        EXPECT_EQ(r.events[0].modified, a->modified);
        if (!raised) break;
    }
    EXPECT_GE(raises, 2);
}

TEST_F(Notification, EventsARaisingCallbackCutShortReachTheLaterCallbacksOnTheNextPass) {
    // The first callback raises on its first event: the second one and the global one (where the derived-data
    // cache sits) still get every event of that pass, once, on the next pass; the raising one is not called again
    // with them.
    Recorder second, global;
    static int32_t calls = 0;
    calls = 0;
    notifyCommit(
        [](const NOTIFYEVENT*, intptr_t) {
            ++calls;
            garbyTryToRaise("a callback gives up");
            return false;
        },
        0);
    notifyCommit(record, reinterpret_cast<intptr_t>(&second));
    const int32_t globalId = notifyGlobalCommit(record, reinterpret_cast<intptr_t>(&global));
    add(makeCube({0, 0, 0}, 1));
    GEN3D* b = add(makeCube({2, 0, 0}, 1));
    ++window.changeDate;
    EXPECT_TRUE(run([] { notifyLoop(); }).raised);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(second.events.empty());
    const int32_t bId = b->id;
    remove(b);  // a change before the next pass comes after what was missed
    ++window.changeDate;
    EXPECT_TRUE(run([] { notifyLoop(); }).raised);  // the first callback raises again, on the deletion
    ASSERT_EQ(second.events.size(), 2u);
    EXPECT_EQ(second.events[0].kind, NOTIFY_CREATED);
    EXPECT_EQ(second.events[1].kind, NOTIFY_CREATED);
    EXPECT_EQ(global.events.size(), 2u);
    EXPECT_EQ(calls, 2);
    notifyLoop();  // the deletion, missed in turn
    ASSERT_EQ(second.events.size(), 3u);
    EXPECT_EQ(second.events[2].kind, NOTIFY_DELETED);
    EXPECT_EQ(second.events[2].id, bId);
    ASSERT_EQ(global.events.size(), 3u);
    EXPECT_EQ(calls, 2);
    notifyGlobalUncommit(globalId);
}
