// Stamps: keyed, reference-counted blocks in an object's stamp array. Blocks and arrays are untracked: they are
// shared between objects and outlive commands.
#include "dalvex/stamps.h"

#include <cstring>

#include "scene/backward.h"
#include "scene/mesh.h"

namespace dalvex {

namespace {

// The entries before the closing NULL; an array of n entries therefore fills n + 1 pointers.
int32_t stampCount(const GEN3D* object) {
    return entryCount(object->stamps);
}

// Removes entry i of the object's array (the array is freed when it empties).
void removeEntry(GEN3D* object, int32_t i) {
    // The block's reference count is not touched here, so the caller releases the block itself.
    const int32_t n = stampCount(object);
    // Moves the later entries and the terminator: with n = 3 and i = 1, two pointers move, entry 2
    // and the NULL.
    std::memmove(object->stamps + i, object->stamps + i + 1, static_cast<size_t>(n - i) * sizeof(STAMP*));
    if (n - 1 == 0) {
        FreeSafe(object->stamps);
        object->stamps = nullptr;
    } else if (auto* shrunk =
                   static_cast<STAMP**>(ReallocSafe(object->stamps, n * static_cast<int32_t>(sizeof(STAMP*))))) {
        object->stamps = shrunk;  // else the larger block stays: it still holds the entries and their end
    }
}

// Untracked requests that fail with no table current give NULL once the host's emergency exit has answered:
// the object's array then stays as it was.
void append(GEN3D* object, STAMP* block) {
    // Makes room for the n old entries, the new one and the terminator. No key is compared, so a
    // caller that wants one entry per key searches first, as stampSet does.
    const int32_t n = stampCount(object);
    auto* grown = static_cast<STAMP**>(ReallocSafe(object->stamps, (n + 2) * static_cast<int32_t>(sizeof(STAMP*))));
    if (grown == nullptr) return;
    object->stamps = grown;
    object->stamps[n] = block;
    object->stamps[n + 1] = nullptr;
    // Counted only once the array holds the block, so a failed append leaves the count as it was;
    // stampInsert relies on that.
    ++block->refCount;
}

// The first match wins when several entries carry the same pair of keys.
int32_t indexOf(const GEN3D* object, int32_t key1, int32_t key2) {
    if (object == nullptr || object->stamps == nullptr) return -1;
    for (int32_t i = 0; object->stamps[i] != nullptr; ++i)
        if (object->stamps[i]->key1 == key1 && object->stamps[i]->key2 == key2) return i;
    return -1;
}

}  // namespace

// Does the part of a set that can fail, so that placeReservedStamp can then store a block of these
// keys without allocating. Room is for one entry: two reservations in a row do not add up, and
// removing an entry in between shrinks the array again.
bool reserveStamp(GEN3D& object, int32_t key1, int32_t key2) {
    // A block of the same keys will be replaced in place, which needs no room.
    if (indexOf(&object, key1, key2) >= 0) return true;
    const int32_t n = stampCount(&object);
    // Room for one more entry beyond the terminator; the entries and their end are unchanged.
    auto* grown = static_cast<STAMP**>(ReallocSafe(object.stamps, (n + 2) * static_cast<int32_t>(sizeof(STAMP*))));
    if (grown == nullptr) return false;
    // An object that had no array has no terminator yet, so this slot must be written too.
    grown[n] = nullptr;
    grown[n + 1] = nullptr;
    object.stamps = grown;
    return true;
}

// Needs a successful reserveStamp for the same keys, with the array unchanged since; the writes
// past the last entry count on that room.
void placeReservedStamp(GEN3D& object, STAMP* block) {
    const int32_t at = indexOf(&object, block->key1, block->key2);
    if (at >= 0) {
        STAMP* old = object.stamps[at];
        if (old == block) return;
        ++block->refCount;
        object.stamps[at] = block;
        stampFree2(old);
        return;
    }
    const int32_t n = stampCount(&object);
    object.stamps[n] = block;
    object.stamps[n + 1] = nullptr;
    ++block->refCount;
}

}  // namespace dalvex

using namespace dalvex;

// The payload lies in the same allocation, right after the header, and the data is copied into it.
// The count starts at 0 because it counts the arrays that hold the block, not the caller's
// pointer.
STAMP* stampNew(int32_t key1, int32_t key2, const void* data, int32_t length) {
    if (length < 0) length = 0;
    auto* block = static_cast<STAMP*>(AllocSafe(1, static_cast<int32_t>(sizeof(STAMP)) + length));
    if (block == nullptr) return nullptr;
    block->key1 = key1;
    block->key2 = key2;
    block->length = length;
    block->created = devClock();
    block->refCount = 0;
    if (data != nullptr && length > 0) std::memcpy(block->payload, data, static_cast<size_t>(length));
    return block;
}

// Gives back one reference. A block held by two objects goes from 2 to 1 at the first release and
// is freed at the second, so the pointer must not be used afterwards.
void stampFree2(STAMP* block) {
    if (block == nullptr) return;
    // A block no array holds any more is freed; a release of a block never set frees it too.
    if (block->refCount <= 1) {
        FreeSafe(block);
        return;
    }
    --block->refCount;
}

// Keeps one entry per key pair: a block of the same keys is replaced where it stands, otherwise
// the new one is appended.
void stampSet(GEN3D* object, STAMP* block) {
    if (object == nullptr || block == nullptr) return;
    const int32_t at = indexOf(object, block->key1, block->key2);
    if (at < 0) return append(object, block);
    STAMP* old = object->stamps[at];
    // The array already holds this block, so its single reference stays counted once.
    if (old == block) return;
    ++block->refCount;
    object->stamps[at] = block;
    stampFree2(old);
}

STAMP* stampInsert(GEN3D* object, int32_t key1, int32_t key2, const void* data, int32_t length) {
    STAMP* block = stampNew(key1, key2, data, length);
    stampSet(object, block);
    // A count still at 0 covers both a null object and an array that could not grow.
    if (block != nullptr && block->refCount == 0) {
        // No array could take it: nothing holds the block.
        FreeSafe(block);
        return nullptr;
    }
    return block;
}

// All the objects share one block: set on three different objects, it ends with a count of 3. An
// object listed twice counts once, since stampSet finds the block already there.
void stampInsertToArray(GEN3D* const* objects, int32_t key1, int32_t key2, const void* data, int32_t length) {
    if (objects == nullptr || objects[0] == nullptr) return;
    STAMP* block = stampNew(key1, key2, data, length);
    if (block == nullptr) return;
    for (GEN3D* object : entries(objects)) stampSet(object, block);
    if (block->refCount == 0) FreeSafe(block);
}

STAMP* stampFind(const GEN3D* object, int32_t key1, int32_t key2) {
    const int32_t at = indexOf(object, key1, key2);
    return at < 0 ? nullptr : object->stamps[at];
}

// The pointer leads into the shared block, so a write through it shows in every object that holds
// the stamp, and it lasts only as long as the block.
void* stampGetData(const GEN3D* object, int32_t key1, int32_t key2) {
    STAMP* block = stampFind(object, key1, key2);
    return block == nullptr ? nullptr : block->payload;
}

void stampFree(GEN3D* object, int32_t key1, int32_t key2) {
    const int32_t at = indexOf(object, key1, key2);
    if (at < 0) return;
    // Taken before removeEntry, which overwrites the entry or frees the array.
    STAMP* block = object->stamps[at];
    removeEntry(object, at);
    stampFree2(block);
}

// Matches the block itself and not its keys, and removes only the first entry that holds it.
void stampFree3(GEN3D* object, STAMP* block) {
    if (object == nullptr || object->stamps == nullptr || block == nullptr) return;
    for (int32_t i = 0; object->stamps[i] != nullptr; ++i) {
        if (object->stamps[i] != block) continue;
        removeEntry(object, i);
        stampFree2(block);
        return;
    }
}

// Appends without a search by key, so an earlier entry of the same keys stays and is the one
// stampFind returns.
void stampSet2(GEN3D* object, STAMP* block) {
    if (object != nullptr && block != nullptr) append(object, block);
}

// Shares the block with the destination and copies no payload.
bool stampCopy(const GEN3D* source, GEN3D* destination, int32_t key1, int32_t key2) {
    STAMP* block = stampFind(source, key1, key2);
    if (block == nullptr || destination == nullptr) return false;
    append(destination, block);
    return true;
}

// Copies the array, not the blocks, each of which gains a reference.
STAMP** stampDuplicate(STAMP* const* stamps) {
    const int32_t n = entryCount(stamps);
    if (n == 0) return nullptr;
    // The extra pointer is the terminator. The loop does not write it, so it relies on AllocSafe
    // giving zeroed storage.
    auto* copy = static_cast<STAMP**>(AllocSafe(n + 1, static_cast<int32_t>(sizeof(STAMP*))));
    if (copy == nullptr) return nullptr;
    for (int32_t i = 0; i < n; ++i) {
        copy[i] = stamps[i];
        ++copy[i]->refCount;
    }
    return copy;
}

void stampFlush(GEN3D* object) {
    if (object == nullptr || object->stamps == nullptr) return;
    STAMP** stamps = object->stamps;
    // Detached first, so the object never shows blocks being released, and a second flush finds
    // nothing to do.
    object->stamps = nullptr;
    for (int32_t i = 0; stamps[i] != nullptr; ++i) stampFree2(stamps[i]);
    FreeSafe(stamps);
}

// Visits the stamps in array order until the callback returns true, and gives back its last
// answer.
bool stampTraversal(GEN3D* object, StampVisit fn, void* user) {
    bool answer = false;
    if (object == nullptr || object->stamps == nullptr || fn == nullptr) return false;
    // The array is read anew at each step because the callback may free stamps, and removing the
    // last one sets it to null.
    for (int32_t i = 0; object->stamps != nullptr && object->stamps[i] != nullptr; ++i) {
        STAMP* s = object->stamps[i];
        answer = fn(user, s->key1, s->key2, s->length, s->payload);
        if (answer) break;
    }
    return answer;
}
