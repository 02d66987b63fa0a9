// Scene-change notification by snapshots. Operations on objects tell nobody; each object carries an id and a
// modification date, and when the window's change date has moved on, a pass compares the scene with the last
// snapshot (both sorted by id, merged in one walk) and hands the differences to the registered callbacks.
#include <algorithm>
#include <cstring>

#include "dalvex/host.h"
#include "dalvex/memory.h"
#include "dalvex/notify.h"
#include "scene/mesh.h"

namespace {

struct SnapshotEntry {
    uint32_t id;  // compared as unsigned
    uint32_t modified;
    uint32_t flags;
};

struct CallbackEntry {
    NotifyCallback function;
    intptr_t user;
    int32_t id;
};

/// A growable list of callbacks in registration order (untracked).
struct CallbackList {
    CallbackEntry* entries;
    int32_t count;
    int32_t capacity;
};

}  // namespace

struct NOTIFYSTATE {
    uint32_t lastDate;
    int32_t snapshotCount;
    SnapshotEntry* snapshot;  // sorted by id
    CallbackList callbacks;
    int32_t snapshotCapacity;
    SnapshotEntry* spare;  // the next snapshot is taken here; the two blocks swap after each pass
    int32_t spareCapacity;
    // The events of a pass that a raising callback cut short, kept (untracked) for the callbacks that had not had
    // them yet: their ids in delivery order and the index of the next one. Null when every event was delivered.
    NOTIFYEVENT* missedEvents;
    int32_t missedCount;
    int32_t* missedCallbacks;
    int32_t missedCallbackCount;
    int32_t nextMissed;
};

namespace {

CallbackList globalCallbacks = {nullptr, 0, 0};
int32_t globalCleanupRegistered = 0;
int32_t nextCallbackId = 0;

/// Appends a callback. The larger block is allocated before the list is read again: memory running out there
/// flushes the derived-data cache, which withdraws its own callback from this very list.
int32_t appendCallback(CallbackList& list, NotifyCallback function, intptr_t user) {
    if (list.count == list.capacity) {
        const int32_t capacity = list.capacity ? list.capacity * 2 : 4;
        auto* grown = static_cast<CallbackEntry*>(AllocSafe(capacity, sizeof(CallbackEntry)));
        if (list.count > 0) std::memcpy(grown, list.entries, list.count * sizeof(CallbackEntry));
        FreeSafe(list.entries);
        list.entries = grown;
        list.capacity = capacity;
    }
    const int32_t id = nextCallbackId++;
    list.entries[list.count++] = {function, user, id};
    return id;
}

/// Removes a callback, shifting the later ones down; an emptied list gives its block back. Allocates nothing, so
/// it is safe inside a flush.
void removeCallback(CallbackList& list, int32_t id) {
    for (int32_t i = 0; i < list.count; ++i) {
        if (list.entries[i].id != id) continue;
        std::memmove(list.entries + i, list.entries + i + 1, (list.count - i - 1) * sizeof(CallbackEntry));
        if (--list.count == 0) {
            FreeSafe(list.entries);
            list = {nullptr, 0, 0};
        }
        return;
    }
}

void freeGlobalCallbacks() {
    FreeSafe(globalCallbacks.entries);
    globalCallbacks = {nullptr, 0, 0};
}

/// Calls f on a node and its subtree in pre-order. Groups nest only as deep as the user built them.
template <class F>
void forEachTreeNode(GEN3D* node, F& f) {
    f(*node);
    for (GEN3D* child : dalvex::children(*node)) forEachTreeNode(child, f);
}

/// Calls f on every node of every tree of the scene, groups included.
template <class F>
void forEachSceneNode(GEN3D** scene, F&& f) {
    if (!scene) return;
    for (GEN3D** top = scene; *top; ++top) forEachTreeNode(*top, f);
}

bool byId(const SnapshotEntry& a, const SnapshotEntry& b) {
    return a.id != b.id ? a.id < b.id : a.modified < b.modified;
}

/// Sorts a snapshot by id, then date, in linear time: four stable byte passes of a radix sort over the id through
/// room for as many entries, then the short runs of one id (a mirror copy shares its source's id) by date. A
/// snapshot walked in the order of creation is often sorted already.
void sortSnapshot(SnapshotEntry* entries, int32_t n, SnapshotEntry* room) {
    if (std::is_sorted(entries, entries + n, byId)) return;
    SnapshotEntry* from = entries;
    SnapshotEntry* to = room;
    for (int shift = 0; shift < 32; shift += 8) {
        int32_t start[257] = {};
        for (int32_t i = 0; i < n; ++i) ++start[((from[i].id >> shift) & 255) + 1];
        for (int b = 0; b < 256; ++b) start[b + 1] += start[b];
        for (int32_t i = 0; i < n; ++i) to[start[(from[i].id >> shift) & 255]++] = from[i];
        std::swap(from, to);
    }
    for (int32_t i = 0; i < n;) {
        int32_t j = i + 1;
        while (j < n && entries[j].id == entries[i].id) ++j;
        if (j - i > 1) std::sort(entries + i, entries + j, byId);
        i = j;
    }
}

/// Walks two sorted snapshots together and reports each difference: an id only in the new one is created, only
/// in the old one deleted, in both with another date changed.
template <class F>
void compareSnapshots(const SnapshotEntry* old, int32_t oldCount, const SnapshotEntry* now, int32_t nowCount, F&& f) {
    int32_t i = 0, j = 0;
    while (i < oldCount || j < nowCount) {
        if (j == nowCount || (i < oldCount && old[i].id < now[j].id)) {
            f(NOTIFY_DELETED, old[i++]);
        } else if (i == oldCount || now[j].id < old[i].id) {
            f(NOTIFY_CREATED, now[j++]);
        } else {
            if (old[i].modified != now[j].modified) f(NOTIFY_CHANGED, now[j]);
            ++i;
            ++j;
        }
    }
}

/// Doubles the spare snapshot block, keeping its first `used` entries.
void growSpare(NOTIFYSTATE& state, int32_t used) {
    const int32_t capacity = state.spareCapacity ? state.spareCapacity * 2 : 256;
    auto* grown = static_cast<SnapshotEntry*>(AllocSafe(capacity, sizeof(SnapshotEntry)));
    if (used > 0) std::memcpy(grown, state.spare, used * sizeof(SnapshotEntry));
    FreeSafe(state.spare);
    state.spare = grown;
    state.spareCapacity = capacity;
}

/// Passes the events to one callback until it answers true.
void deliver(const CallbackEntry& callback, const NOTIFYEVENT* events, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
        if (callback.function(&events[k], callback.user)) return;
    }
}

void forgetMissed(NOTIFYSTATE& state) {
    FreeSafe(state.missedEvents);
    FreeSafe(state.missedCallbacks);
    state.missedEvents = nullptr;
    state.missedCallbacks = nullptr;
    state.missedCount = state.missedCallbackCount = state.nextMissed = 0;
}

/// Keeps a copy of the pass's events and callbacks outside every table before any callback runs, so that a
/// callback that raises leaves them for the ones after it.
void keepUntilDelivered(NOTIFYSTATE& state, const NOTIFYEVENT* events, int32_t count, const CallbackEntry* callbacks,
                        int32_t callbackCount) {
    forgetMissed(state);
    // Each block is the state's as soon as it exists (its count still 0), so a refusal of the second one leaves
    // the first to the next forgetMissed; with no table current a refusal answers NULL and nothing is kept.
    state.missedEvents = static_cast<NOTIFYEVENT*>(AllocSafe(count, sizeof(NOTIFYEVENT)));
    state.missedCallbacks = static_cast<int32_t*>(AllocSafe(callbackCount > 0 ? callbackCount : 1, sizeof(int32_t)));
    if (state.missedEvents == nullptr || state.missedCallbacks == nullptr) return forgetMissed(state);
    std::memcpy(state.missedEvents, events, static_cast<size_t>(count) * sizeof(NOTIFYEVENT));
    for (int32_t i = 0; i < callbackCount; ++i) state.missedCallbacks[i] = callbacks[i].id;
    state.missedCount = count;
    state.missedCallbackCount = callbackCount;
}

const CallbackEntry* findCallback(const NOTIFYSTATE& state, int32_t id) {
    for (const CallbackList* list : {&state.callbacks, static_cast<const CallbackList*>(&globalCallbacks)})
        for (int32_t i = 0; i < list->count; ++i)
            if (list->entries[i].id == id) return &list->entries[i];
    return nullptr;
}

/// Hands the events a raise kept back to the callbacks still waiting for them (those still registered). The
/// index moves past each callback before it runs, so one that raises again is not called with them once more.
void deliverMissed(NOTIFYSTATE& state) {
    while (state.missedEvents != nullptr && state.nextMissed < state.missedCallbackCount) {
        const int32_t id = state.missedCallbacks[state.nextMissed++];
        if (const CallbackEntry* callback = findCallback(state, id)) {
            const CallbackEntry copy = *callback;  // the lists may change under the call
            deliver(copy, state.missedEvents, state.missedCount);
        }
    }
    forgetMissed(state);
}

}  // namespace

void notifyInit(void) {
    WINDOW* window = gWindow;
    if (!window) return;
    NOTIFYSTATE* fresh = static_cast<NOTIFYSTATE*>(AllocSafe(1, sizeof(NOTIFYSTATE)));
    if (window->notify) {
        forgetMissed(*window->notify);
        FreeSafe(window->notify->snapshot);
        FreeSafe(window->notify->spare);
        FreeSafe(window->notify->callbacks.entries);
        FreeSafe(window->notify);
    }
    window->notify = fresh;
    window->pending = nullptr;
}

void notifyExit(void) {
    WINDOW* window = gWindow;
    if (!window) return;
    if (NOTIFYSTATE* state = window->notify) {
        window->notify = nullptr;
        forgetMissed(*state);
        FreeSafe(state->snapshot);
        FreeSafe(state->spare);
        FreeSafe(state->callbacks.entries);
        FreeSafe(state);
    }
    if (void** pending = window->pending) {
        window->pending = nullptr;
        // Freed with no table current: each block goes, and so does any record of it.
        garbyEnterSafe();
        for (void** block = pending; *block; ++block) Free(*block);
        Free(pending);
        garbyGoOutSafe();
    }
}

void notifyLoop(void) {
    WINDOW* window = gWindow;
    if (!window || !window->notify) return;
    // What a raising callback kept from the callbacks after it comes first, whatever the change date.
    if (window->notify->missedEvents != nullptr) deliverMissed(*window->notify);
    if (gWindow != window || !window->notify || window->changeDate == window->notify->lastDate) return;
    NOTIFYSTATE& state = *window->notify;
    const int32_t oldCount = state.snapshotCount;

    // One walk over the scene into the spare block, which the state keeps: a raise leaves it owned there.
    int32_t nowCount = 0;
    forEachSceneNode(window->scene, [&](GEN3D& node) {
        if (nowCount == state.spareCapacity) growSpare(state, nowCount);
        state.spare[nowCount++] = {uint32_t(node.id), node.modified, node.flags};
    });

    // Working storage of the pass is tracked, so that a raise in a callback loses nothing. The events' block is
    // also the room of the snapshot's sort, before any event is written.
    static_assert(sizeof(NOTIFYEVENT) >= sizeof(SnapshotEntry) && alignof(NOTIFYEVENT) >= alignof(SnapshotEntry));
    auto* events = static_cast<NOTIFYEVENT*>(Alloc(oldCount + nowCount + 1, sizeof(NOTIFYEVENT)));
    const int32_t callbackRoom = state.callbacks.count + globalCallbacks.count + 1;
    auto* callbacks = static_cast<CallbackEntry*>(Alloc(callbackRoom, sizeof(CallbackEntry)));

    // The callbacks of this pass: a copy, so that the lists may change under it (a flush withdraws the cache).
    int32_t callbackCount = 0;
    for (const CallbackList* list : {&state.callbacks, &globalCallbacks}) {
        for (int32_t i = 0; i < list->count && callbackCount < callbackRoom; ++i) {
            callbacks[callbackCount++] = list->entries[i];
        }
    }

    SnapshotEntry* const now = state.spare;
    sortSnapshot(now, nowCount, reinterpret_cast<SnapshotEntry*>(events));

    // Created, then deleted, then changed: count each kind, then place each event in its kind's run.
    int32_t runs[3] = {0, 0, 0};
    const auto run = [](int32_t kind) { return kind == NOTIFY_CREATED ? 0 : (kind == NOTIFY_DELETED ? 1 : 2); };
    compareSnapshots(state.snapshot, oldCount, now, nowCount,
                     [&](int32_t kind, const SnapshotEntry&) { ++runs[run(kind)]; });
    int32_t next[3] = {0, runs[0], runs[0] + runs[1]};
    const int32_t eventCount = runs[0] + runs[1] + runs[2];
    compareSnapshots(state.snapshot, oldCount, now, nowCount, [&](int32_t kind, const SnapshotEntry& e) {
        events[next[run(kind)]++] = {kind, int32_t(e.id), e.modified, e.flags};
    });

    if (eventCount > 0) keepUntilDelivered(state, events, eventCount, callbacks, callbackCount);
    std::swap(state.snapshot, state.spare);
    std::swap(state.snapshotCapacity, state.spareCapacity);
    state.snapshotCount = nowCount;

    if (eventCount > 0) {
        for (int32_t i = 0; i < callbackCount; ++i) {
            // A raise in this callback leaves the events to the ones after it.
            if (gWindow == window && window->notify == &state) state.nextMissed = i + 1;
            deliver(callbacks[i], events, eventCount);
        }
        if (gWindow == window && window->notify) forgetMissed(*window->notify);
    }
    if (gWindow == window && window->notify) window->notify->lastDate = window->changeDate;
    Free(callbacks);
    Free(events);
}

int32_t notifyCommit(NotifyCallback callback, intptr_t user) {
    if (!gWindow || !gWindow->notify) return -1;
    return appendCallback(gWindow->notify->callbacks, callback, user);
}

void notifyUncommit(int32_t id) {
    if (gWindow && gWindow->notify) removeCallback(gWindow->notify->callbacks, id);
}

int32_t notifyGlobalCommit(NotifyCallback callback, intptr_t user) {
    if (!globalCleanupRegistered) TrashRegister(freeGlobalCallbacks, &globalCleanupRegistered);
    return appendCallback(globalCallbacks, callback, user);
}

void notifyGlobalUncommit(int32_t id) {
    removeCallback(globalCallbacks, id);
}
