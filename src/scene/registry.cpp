// The registry of live objects, with an index from object record to the window it joined, and an index from
// (window, id) to the window's live objects of that id in registration order, so that finding an object by id
// costs no scan of the registry.
#include "scene/registry.h"

#include <cstring>

#include "dalvex/host.h"
#include "dalvex/memory.h"
#include "dalvex/stamps.h"
#include "garbymgr/garby.h"
#include "scene/backward.h"

namespace dalvex {

namespace {

// Open-addressing map from object record to window, in untracked memory.
struct Slot {
    const void* key;  // NULL: empty; kTombstone: removed
    WINDOW* window;
    bool leaving;  // removed during a batch, still listed in its registry
    bool indexed;  // listed in the id index under `id`
    int32_t id;
    uint64_t order;         // registration number: the registry lists objects in this order
    const GEN3D* previous;  // neighbours among the window's live objects of the same id
    const GEN3D* following;
};

// A sentinel address that no object can have.
const void* const kTombstone = reinterpret_cast<const void*>(uintptr_t(1));  // NOLINT(performance-no-int-to-ptr)

struct Index {
    Slot* slots = nullptr;
    size_t capacity = 0, used = 0, live = 0;
};
Index gIndex;
uint64_t gRegistrations = 0;
// Set when a request for the indexes' storage failed inside the registry's safe bracket, even where the index
// could still take the entry: the command that asked is then failed like any other.
bool gShortOfMemory = false;

// Open-addressing map from (window, id) to the first and last live object of that id, in untracked memory.
struct IdCell {
    WINDOW* window;
    int32_t id;
    int32_t state;  // 0 empty, 1 used, 2 removed
    const GEN3D* first;
    const GEN3D* last;
};
struct IdIndex {
    IdCell* cells = nullptr;
    size_t capacity = 0, used = 0, live = 0;
};
IdIndex gIds;

// Length and room of each window's registry array, so that appending costs no scan. The entries the host sees
// start `offset` slots into the allocated block: removing the oldest object only moves that start.
struct WindowRegistry {
    WINDOW* window;
    GEN3D** base;  // the allocated block
    int32_t offset, count, capacity;
    GEN3D** at() const { return base + offset; }
};
WindowRegistry* gWindows = nullptr;
int32_t gWindowCount = 0, gWindowRoom = 0;
int32_t gBatchDepth = 0;
uint32_t gBatchRaises = 0;  // the raise count when the outermost batch began
bool gBatchDirty = false;

size_t hashOf(const void* key) {
    uint64_t x = reinterpret_cast<uintptr_t>(key);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return static_cast<size_t>(x);
}

Slot* findSlot(const void* key) {
    if (gIndex.capacity == 0 || key == nullptr) return nullptr;
    size_t i = hashOf(key) & (gIndex.capacity - 1);
    while (gIndex.slots[i].key != nullptr) {
        if (gIndex.slots[i].key == key) return &gIndex.slots[i];
        i = (i + 1) & (gIndex.capacity - 1);
    }
    return nullptr;
}

// Inside the registry's safe bracket a failed request does not jump: the host's emergency exit answers and the
// request gives NULL. Every table here then stays as it was, and the caller does without the new entry.
bool rehash(size_t capacity) {
    Slot* old = gIndex.slots;
    const size_t oldCapacity = gIndex.capacity;
    auto* slots = static_cast<Slot*>(AllocSafe(static_cast<int32_t>(capacity), sizeof(Slot)));
    if (slots == nullptr) {
        gShortOfMemory = true;
        return false;
    }
    gIndex.slots = slots;
    gIndex.capacity = capacity;
    gIndex.used = gIndex.live;
    for (size_t k = 0; k < oldCapacity; ++k) {
        const Slot& s = old[k];
        if (s.key == nullptr || s.key == kTombstone) continue;
        size_t i = hashOf(s.key) & (capacity - 1);
        while (slots[i].key != nullptr) i = (i + 1) & (capacity - 1);
        slots[i] = s;
    }
    FreeSafe(old);
    return true;
}

// Indexes a new key; false when the index could not make room (an empty slot must always remain).
bool insertKey(const void* key, WINDOW* window) {
    if ((gIndex.used + 1) * 2 > gIndex.capacity &&
        !rehash(gIndex.capacity == 0                ? 64
                : gIndex.live * 4 > gIndex.capacity ? gIndex.capacity * 2
                                                    : gIndex.capacity) &&
        gIndex.used + 2 > gIndex.capacity)
        return false;
    size_t i = hashOf(key) & (gIndex.capacity - 1);
    size_t tomb = SIZE_MAX;
    while (gIndex.slots[i].key != nullptr) {
        if (gIndex.slots[i].key == kTombstone && tomb == SIZE_MAX) tomb = i;
        i = (i + 1) & (gIndex.capacity - 1);
    }
    if (tomb != SIZE_MAX)
        i = tomb;
    else
        ++gIndex.used;
    gIndex.slots[i] = {key, window, false, false, 0, ++gRegistrations, nullptr, nullptr};
    ++gIndex.live;
    return true;
}

size_t idHash(const WINDOW* window, int32_t id) {
    // The mixed bits are only hashed, never dereferenced.
    return hashOf(
        reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(window) ^  // NOLINT(performance-no-int-to-ptr)
                                      (uint64_t(uint32_t(id)) * 0x9E3779B97F4A7C15ULL)));
}

IdCell* findIdCell(const WINDOW* window, int32_t id) {
    if (gIds.capacity == 0) return nullptr;
    for (size_t i = idHash(window, id) & (gIds.capacity - 1);; i = (i + 1) & (gIds.capacity - 1)) {
        IdCell& cell = gIds.cells[i];
        if (cell.state == 0) return nullptr;
        if (cell.state == 1 && cell.window == window && cell.id == id) return &cell;
    }
}

bool rehashIds(size_t capacity) {
    IdCell* old = gIds.cells;
    const size_t oldCapacity = gIds.capacity;
    auto* cells = static_cast<IdCell*>(AllocSafe(static_cast<int32_t>(capacity), sizeof(IdCell)));
    if (cells == nullptr) {
        gShortOfMemory = true;
        return false;
    }
    for (size_t k = 0; k < oldCapacity; ++k) {
        if (old[k].state != 1) continue;
        size_t i = idHash(old[k].window, old[k].id) & (capacity - 1);
        while (cells[i].state != 0) i = (i + 1) & (capacity - 1);
        cells[i] = old[k];
    }
    gIds.cells = cells;
    gIds.capacity = capacity;
    gIds.used = gIds.live;
    FreeSafe(old);
    return true;
}

// The cell of (window, id), made empty when absent; NULL when the index could not make room. May allocate
// (before anything changes).
IdCell* idCellFor(WINDOW* window, int32_t id) {
    if (IdCell* cell = findIdCell(window, id)) return cell;
    if ((gIds.used + 1) * 2 > gIds.capacity &&
        !rehashIds(gIds.capacity == 0              ? 64
                   : gIds.live * 4 > gIds.capacity ? gIds.capacity * 2
                                                   : gIds.capacity) &&
        gIds.used + 2 > gIds.capacity)
        return nullptr;
    size_t i = idHash(window, id) & (gIds.capacity - 1);
    while (gIds.cells[i].state == 1) i = (i + 1) & (gIds.capacity - 1);
    if (gIds.cells[i].state == 0) ++gIds.used;
    gIds.cells[i] = {window, id, 1, nullptr, nullptr};
    ++gIds.live;
    return &gIds.cells[i];
}

// Lists a registered object under its current id, among the others of that id in registration order (it is
// almost always the newest, so the walk from the end stops at once).
// False when there was no room: the object then stays unindexed, and the search by id finds it by its scan.
bool linkId(const GEN3D* object) {
    Slot* slot = findSlot(object);
    if (slot == nullptr || slot->window == nullptr || slot->leaving || slot->indexed) return true;
    WINDOW* window = slot->window;
    const int32_t id = object->id;
    IdCell* cell = idCellFor(window, id);
    if (cell == nullptr) return false;
    slot = findSlot(object);
    const GEN3D* after = cell->last;
    while (after != nullptr && findSlot(after)->order > slot->order) after = findSlot(after)->previous;
    const GEN3D* before = after != nullptr ? findSlot(after)->following : cell->first;
    slot->previous = after;
    slot->following = before;
    slot->indexed = true;
    slot->id = id;
    if (after != nullptr)
        findSlot(after)->following = object;
    else
        cell->first = object;
    if (before != nullptr)
        findSlot(before)->previous = object;
    else
        cell->last = object;
    return true;
}

// Takes an object out of the id index. Allocates nothing: a flush calls it.
void unlinkId(Slot* slot) {
    if (slot == nullptr || !slot->indexed) return;
    slot->indexed = false;
    IdCell* cell = findIdCell(slot->window, slot->id);
    if (cell == nullptr) return;
    if (slot->previous != nullptr)
        findSlot(slot->previous)->following = slot->following;
    else
        cell->first = slot->following;
    if (slot->following != nullptr)
        findSlot(slot->following)->previous = slot->previous;
    else
        cell->last = slot->previous;
    slot->previous = slot->following = nullptr;
    if (cell->first == nullptr) {
        cell->state = 2;
        --gIds.live;
    }
}

void eraseSlot(Slot* slot) {
    unlinkId(slot);
    slot->key = kTombstone;
    slot->window = nullptr;
    slot->leaving = false;
    --gIndex.live;
}

void adopt(WindowRegistry& r, GEN3D** registry) {
    // A registry this index did not make (or lost track of) is taken as it stands.
    r.base = registry;
    r.offset = 0;
    r.count = 0;
    if (registry)
        while (registry[r.count]) ++r.count;
    r.capacity = r.count + (registry ? 1 : 0);
}

// The registry record of a window, made when the window is new; NULL when there was no room for it.
WindowRegistry* registryOf(WINDOW* window) {
    for (int32_t k = 0; k < gWindowCount; ++k) {
        WindowRegistry& r = gWindows[k];
        if (r.window != window) continue;
        if ((r.base == nullptr ? nullptr : r.at()) != window->registry) adopt(r, window->registry);
        return &r;
    }
    if (gWindowCount == gWindowRoom) {
        const int32_t room = gWindowRoom == 0 ? 4 : gWindowRoom * 2;
        auto* grown =
            static_cast<WindowRegistry*>(ReallocSafe(gWindows, room * static_cast<int32_t>(sizeof(WindowRegistry))));
        if (grown == nullptr) return nullptr;
        gWindows = grown;
        gWindowRoom = room;
    }
    WindowRegistry& r = gWindows[gWindowCount++];
    r.window = window;
    adopt(r, window->registry);
    return &r;
}

// An empty registry is freed and its window forgotten: the host may drop a window once its objects are gone.
void release(WindowRegistry& r) {
    FreeSafe(r.base);
    r.window->registry = nullptr;
    r = gWindows[--gWindowCount];
}

// Removes entry i, moving the shorter side of the array.
void removeAt(WindowRegistry& r, int32_t i) {
    GEN3D** entries = r.at();
    if (i < r.count - 1 - i) {
        std::memmove(entries + 1, entries, static_cast<size_t>(i) * sizeof(GEN3D*));
        ++r.offset;
    } else {
        std::memmove(entries + i, entries + i + 1, static_cast<size_t>(r.count - i) * sizeof(GEN3D*));
    }
    --r.count;
    if (r.count == 0) return release(r);
    r.window->registry = r.at();
}

// Where an object stands in its window's registry, -1 when it is not listed. Entries are appended in
// registration order and removals keep that order, so the array is sorted by registration number and a binary
// search finds any entry, the middle ones included, in logarithmic time. An entry the index does not know (a
// registry the host built or edited) breaks that order: the search then falls back to a scan from both ends.
int32_t positionOf(const WindowRegistry& r, const GEN3D* object, uint64_t order) {
    GEN3D* const* entries = r.at();
    int32_t lo = 0, hi = r.count - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (entries[mid] == object) return mid;
        const Slot* slot = findSlot(entries[mid]);
        if (slot == nullptr || slot->key == kTombstone) break;
        if (slot->order < order)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    for (int32_t first = 0, last = r.count - 1; first <= last; ++first, --last) {
        if (entries[last] == object) return last;
        if (entries[first] == object) return first;
    }
    return -1;
}

// Drops every entry whose object left during a batch, in one pass per window.
void compactAll() {
    for (int32_t k = gWindowCount - 1; k >= 0; --k) {
        WindowRegistry& r = gWindows[k];
        if (r.base == nullptr) continue;
        if (r.at() != r.window->registry) adopt(r, r.window->registry);
        GEN3D** entries = r.at();
        int32_t kept = 0;
        for (int32_t i = 0; i < r.count; ++i) {
            Slot* slot = findSlot(entries[i]);
            if (slot != nullptr && slot->leaving && slot->window == r.window) {
                eraseSlot(slot);
                continue;
            }
            entries[kept++] = entries[i];
        }
        entries[kept] = nullptr;
        r.count = kept;
        if (kept == 0) release(r);
    }
    // Leaving entries of windows no longer known are dropped from the index too.
    for (size_t i = 0; i < gIndex.capacity; ++i) {
        Slot& s = gIndex.slots[i];
        if (s.key != nullptr && s.key != kTombstone && s.leaving) eraseSlot(&s);
    }
    gBatchDirty = false;
}

}  // namespace

namespace {

// The registration itself, inside the safe bracket, where a failed request gives NULL instead of jumping.
// Whatever cannot be had leaves the registry as it was; false then.
bool enter(GEN3D* object, WINDOW* window) {
    // Without a window the object is listed nowhere, but indexed, so that a flush of its record still gives back
    // its stamps.
    if (window == nullptr) return insertKey(object, nullptr);
    WindowRegistry* known = registryOf(window);
    if (known == nullptr) return false;
    WindowRegistry& r = *known;
    if (r.offset + r.count + 1 >= r.capacity) {
        if (r.offset > r.count) {
            // Half the block lies before the entries: slide them back rather than grow.
            std::memmove(r.base, r.at(), static_cast<size_t>(r.count + 1) * sizeof(GEN3D*));
            r.offset = 0;
        } else {
            const int32_t capacity = r.capacity < 16 ? 16 : r.capacity * 2;
            auto** grown = static_cast<GEN3D**>(ReallocSafe(r.base, capacity * static_cast<int32_t>(sizeof(GEN3D*))));
            if (grown == nullptr) return false;
            r.base = grown;
            r.capacity = capacity;
        }
    }
    if (!insertKey(object, window)) {
        window->registry = r.at();
        return false;
    }
    const bool indexed = linkId(object);
    GEN3D** entries = r.at();
    entries[r.count++] = object;
    entries[r.count] = nullptr;
    window->registry = r.at();
    return indexed;
}

// A raise inside a batch skips its end: the next call into the registry ends it instead, so that objects that
// left during it are dropped and later frees leave at once again.
void settleAbandonedBatch() {
    if (gBatchDepth == 0 || gBatchRaises == garbyRaiseCount()) return;
    gBatchDepth = 0;
    if (gBatchDirty) compactAll();
}

int32_t gCleanUpRegistered = 0;

// The shut-down's clean-up: the indexes' storage goes once no object is left in them (a host that keeps objects
// past shut-down keeps them findable).
void freeEmptyIndexes() {
    settleAbandonedBatch();
    if (gIndex.live == 0) {
        FreeSafe(gIndex.slots);
        gIndex = Index{};
    }
    if (gIds.live == 0) {
        FreeSafe(gIds.cells);
        gIds = IdIndex{};
    }
    if (gWindowCount == 0) {
        FreeSafe(gWindows);
        gWindows = nullptr;
        gWindowRoom = 0;
    }
}

}  // namespace

void registerObject(GEN3D* object) {
    settleAbandonedBatch();
    if (object == nullptr) return;
    setFlushObserver(releaseFlushedBlock);
    if (gCleanUpRegistered == 0) TrashRegister(freeEmptyIndexes, &gCleanUpRegistered);
    // Untracked storage: the registry outlives the command, so it is grown inside a safe bracket.
    garbyEnterSafe();
    gShortOfMemory = false;
    const bool entered = enter(object, gWindow) && !gShortOfMemory;
    garbyGoOutSafe();
    // Out of the bracket, a registry that could not grow fails the command like any allocation; the flush of the
    // object's record then takes it out of whatever it joined.
    if (!entered) garbyTryToRaise(garbyOutOfMemoryText());
}

void unregisterObject(const GEN3D* object) {
    settleAbandonedBatch();
    Slot* slot = findSlot(object);
    if (slot == nullptr || slot->leaving) return;
    if (slot->window == nullptr) return eraseSlot(slot);
    if (gBatchDepth > 0) {
        unlinkId(slot);
        slot->leaving = true;
        gBatchDirty = true;
        return;
    }
    WINDOW* window = slot->window;
    const uint64_t order = slot->order;
    eraseSlot(slot);
    WindowRegistry* known = registryOf(window);
    if (known == nullptr) return;
    WindowRegistry& r = *known;
    const int32_t at = positionOf(r, object, order);
    if (at >= 0) removeAt(r, at);
}

void reindexObject(const GEN3D* object) {
    Slot* slot = findSlot(object);
    if (slot == nullptr || slot->window == nullptr || slot->leaving) return;
    if (slot->indexed && slot->id == object->id) return;
    garbyEnterSafe();
    gShortOfMemory = false;
    unlinkId(slot);
    const bool indexed = linkId(object) && !gShortOfMemory;
    garbyGoOutSafe();
    if (!indexed) garbyTryToRaise(garbyOutOfMemoryText());
}

GEN3D* findRegistered(const WINDOW* window, int32_t id) {
    if (window == nullptr || window->registry == nullptr) return nullptr;
    if (const IdCell* cell = findIdCell(window, id))
        for (const GEN3D* object = cell->first; object != nullptr; object = findSlot(object)->following)
            if (object->id == id) return const_cast<GEN3D*>(object);
    // Not indexed under that id: an id written over by the host, or a registry the host replaced. The scan
    // answers for them (a miss raises, so its cost is never paid in a loop).
    for (GEN3D** at = window->registry; *at != nullptr; ++at) {
        const Slot* slot = findSlot(*at);
        if (slot != nullptr && slot->leaving) continue;
        if ((*at)->id == id) return *at;
    }
    return nullptr;
}

bool isRegisteredObject(const void* block) {
    const Slot* slot = findSlot(block);
    return slot != nullptr && !slot->leaving;
}

RegistryBatch::RegistryBatch() {
    settleAbandonedBatch();
    if (gBatchDepth++ == 0) gBatchRaises = garbyRaiseCount();
}
RegistryBatch::~RegistryBatch() {
    if (gBatchDepth > 0 && --gBatchDepth == 0 && gBatchDirty) compactAll();
}

void releaseFlushedBlock(void* block) {
    if (!isRegisteredObject(block)) return;
    auto* object = static_cast<GEN3D*>(block);
    // Only the record itself is read: its other blocks may already be gone in the same flush.
    stampFlush(object);
    tmpNotifyFree(object);
    unregisterObject(object);
}

}  // namespace dalvex
