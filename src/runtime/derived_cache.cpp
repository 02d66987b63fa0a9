// The derived-data cache. Entries are keyed by two four-character codes and by an object's id and modification
// date; they are filed by id in a hash of chains, newest first within each chain, so that a lookup or the removal
// of one object's entries costs the entries of that id's bucket, not the whole cache. Everything is untracked.
// The allocators call tmpFlush when memory runs out, from inside any allocation, this file's own included: every
// function here reads the module state again after each allocation.
#include "dalvex/cache.h"

#include "dalvex/memory.h"
#include "dalvex/notify.h"
#include "garbymgr/garby.h"

namespace {

struct TmpEntry {
    int32_t key1, key2;
    uint32_t modified;
    int32_t id;
    void* data;  // untracked, owned by the entry
    int32_t value;
    TmpEntry* next;  // next entry of the same bucket
};

/// The buckets; their number is a power of two, 1 << bucketBits, and grows with the entries.
TmpEntry** buckets = nullptr;
int32_t bucketBits = 0;
int32_t entryCount = 0;
/// The id of the cache's notification callback, -1 while none is registered.
int32_t registration = -1;

/// Fibonacci hashing: the top bits of the product, so that doubling the buckets splits bucket b into 2b, 2b + 1.
uint32_t bucketOf(int32_t id, int32_t bits) {
    return bits ? (uint32_t(id) * 2654435769u) >> (32 - bits) : 0;
}

void freeEntry(TmpEntry* entry) {
    FreeSafe(entry->data);
    FreeSafe(entry);
}

void freeEntriesOf(int32_t id) {
    if (!buckets) return;
    TmpEntry** link = &buckets[bucketOf(id, bucketBits)];
    while (TmpEntry* entry = *link) {
        if (entry->id == id) {
            *link = entry->next;
            freeEntry(entry);
            --entryCount;
        } else {
            link = &entry->next;
        }
    }
}

/// A changed or deleted object takes its entries with it. Never stops the pass.
bool onSceneChange(const NOTIFYEVENT* event, intptr_t) {
    if (event->kind != NOTIFY_CREATED) freeEntriesOf(event->id);
    return false;
}

/// Doubles the buckets, keeping the order of every chain (newest first).
void growBuckets() {
    const int32_t bits = bucketBits ? bucketBits + 1 : 4;
    // NOLINTNEXTLINE(bugprone-sizeof-expression): an array of pointers, sized by the pointer
    auto* grown = static_cast<TmpEntry**>(AllocSafe(1 << bits, sizeof(TmpEntry*)));
    // The allocation may have flushed the cache: take the buckets as they are now.
    if (buckets) {
        const int32_t oldCount = 1 << bucketBits;
        for (int32_t b = 0; b < oldCount; ++b) {
            TmpEntry** tails[2] = {&grown[2 * b], &grown[2 * b + 1]};
            for (TmpEntry* entry = buckets[b]; entry;) {
                TmpEntry* next = entry->next;
                TmpEntry**& tail = tails[bucketOf(entry->id, bits) & 1];
                entry->next = nullptr;
                *tail = entry;
                tail = &entry->next;
                entry = next;
            }
        }
        FreeSafe(buckets);
    }
    buckets = grown;
    bucketBits = bits;
}

/// Takes a block out of whichever tracking table records it (the current one, a tool context's or another), so
/// that no flush of that table frees it under the cache.
void untrack(void* block) {
    if (GarbyTable* table = dalvex::recordOf(block)) garbyValid(block, table, nullptr);
}

}  // namespace

void tmpNew(const GEN3D* object, int32_t key1, int32_t key2, void* data, int32_t value) {
    auto* entry = static_cast<TmpEntry*>(AllocSafe(1, sizeof(TmpEntry)));
    *entry = {key1, key2, object->modified, object->id, data, value, nullptr};
    // Registration and growth both allocate, and a flush inside either undoes what came before: repeat until
    // both hold at once.
    for (;;) {
        if (registration < 0) {
            const int32_t id = notifyGlobalCommit(onSceneChange, 0);
            registration = id;
        }
        if (entryCount >= (bucketBits ? 1 << bucketBits : 0)) {
            growBuckets();
            continue;
        }
        if (registration >= 0) break;
    }
    TmpEntry*& head = buckets[bucketOf(entry->id, bucketBits)];
    entry->next = head;
    head = entry;
    ++entryCount;
    untrack(data);
}

void* tmpGet(const GEN3D* object, int32_t key1, int32_t key2, int32_t* value) {
    if (!buckets) return nullptr;
    for (TmpEntry* entry = buckets[bucketOf(object->id, bucketBits)]; entry; entry = entry->next) {
        if (entry->id == object->id && entry->key1 == key1 && entry->key2 == key2 &&
            entry->modified == object->modified) {
            if (value) *value = entry->value;
            return entry->data;
        }
    }
    return nullptr;
}

void tmpNotifyFree(const GEN3D* object) {
    freeEntriesOf(object->id);
}

void tmpFlush(void) {
    if (buckets) {
        const int32_t count = 1 << bucketBits;
        for (int32_t b = 0; b < count; ++b) {
            for (TmpEntry* entry = buckets[b]; entry;) {
                TmpEntry* next = entry->next;
                freeEntry(entry);
                entry = next;
            }
        }
        FreeSafe(buckets);
    }
    buckets = nullptr;
    bucketBits = 0;
    entryCount = 0;
    if (registration >= 0) {
        const int32_t id = registration;
        registration = -1;
        notifyGlobalUncommit(id);
    }
}
