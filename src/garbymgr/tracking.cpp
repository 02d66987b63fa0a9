// Tracking tables. One index, keyed by block address, holds every record of every table, so that a block has at
// most one record and freeing or moving a block can drop its record whichever table holds it. Each table threads
// its records on a list through the index, which makes a flush one pass without searching.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "garbymgr/garby.h"

struct GarbyTable {
    uint32_t head;  // newest record, or kNone
    int32_t count;
};

namespace dalvex {
namespace {

constexpr uint32_t kNone = UINT32_MAX;

struct Record {
    const void* block;
    GarbyTable* table;
    uint32_t prev, next;  // neighbours in the table's list; next also chains the free records
};

// Open addressing with linear probing; key 0 marks an empty slot. Slots keep the key next to the record number
// so that a probe touches one cache line.
struct Slot {
    uintptr_t key;
    uint32_t record;
};

struct Index {
    Record* records = nullptr;
    uint32_t recordCapacity = 0;
    uint32_t recordsUsed = 0;  // high-water mark of the record array
    uint32_t freeRecord = kNone;
    Slot* slots = nullptr;
    uint32_t slotBits = 0;
    size_t live = 0;
};

Index gIndex;
int32_t gTableCount = 0;

size_t slotCount() {
    return gIndex.slots == nullptr ? 0 : size_t{1} << gIndex.slotBits;
}

size_t home(uintptr_t key) {
    return (key * 0x9E3779B97F4A7C15ull) >> (64 - gIndex.slotBits);
}

constexpr size_t kNoSlot = SIZE_MAX;

size_t findKey(uintptr_t key) {
    if (gIndex.live == 0 || key == 0) return kNoSlot;
    const size_t mask = slotCount() - 1;
    for (size_t i = home(key);; i = (i + 1) & mask) {
        if (gIndex.slots[i].key == key) return i;
        if (gIndex.slots[i].key == 0) return kNoSlot;
    }
}

size_t findSlot(const void* block) {
    return findKey(reinterpret_cast<uintptr_t>(block));
}

void placeSlot(uintptr_t key, uint32_t record) {
    const size_t mask = slotCount() - 1;
    size_t i = home(key);
    while (gIndex.slots[i].key != 0) i = (i + 1) & mask;
    gIndex.slots[i] = {key, record};
}

// Backward-shift deletion: later members of the probe run move up so that no search stops early.
void eraseSlot(size_t hole) {
    const size_t mask = slotCount() - 1;
    for (size_t j = (hole + 1) & mask; gIndex.slots[j].key != 0; j = (j + 1) & mask) {
        const size_t k = home(gIndex.slots[j].key);
        const bool staysPut = hole <= j ? (hole < k && k <= j) : (hole < k || k <= j);
        if (staysPut) continue;
        gIndex.slots[hole] = gIndex.slots[j];
        hole = j;
    }
    gIndex.slots[hole].key = 0;
    --gIndex.live;
}

void growSlots() {
    const uint32_t bits = gIndex.slots == nullptr ? 10 : gIndex.slotBits + 1;
    Slot* fresh = static_cast<Slot*>(internalRequest(nullptr, sizeof(Slot) << bits));
    Slot* old = gIndex.slots;
    const size_t oldCount = slotCount();
    gIndex.slots = fresh;
    gIndex.slotBits = bits;
    for (size_t i = 0; i < oldCount; ++i) {
        if (old[i].key != 0) placeSlot(old[i].key, old[i].record);
    }
    std::free(old);
}

void link(uint32_t index, GarbyTable* table) {
    Record& r = gIndex.records[index];
    r.table = table;
    r.prev = kNone;
    r.next = table->head;
    if (table->head != kNone) gIndex.records[table->head].prev = index;
    table->head = index;
    ++table->count;
}

void unlink(uint32_t index) {
    Record& r = gIndex.records[index];
    if (r.prev != kNone) {
        gIndex.records[r.prev].next = r.next;
    } else {
        r.table->head = r.next;
    }
    if (r.next != kNone) gIndex.records[r.next].prev = r.prev;
    --r.table->count;
    r.table = nullptr;
}

void releaseRecord(uint32_t index) {
    gIndex.records[index].next = gIndex.freeRecord;
    gIndex.freeRecord = index;
}

uint32_t takeRecord() {
    if (gIndex.freeRecord != kNone) {
        const uint32_t index = gIndex.freeRecord;
        gIndex.freeRecord = gIndex.records[index].next;
        return index;
    }
    return gIndex.recordsUsed++;
}

// Drops the record held in a slot: out of its table, out of the index.
void dropAt(size_t slot) {
    const uint32_t index = gIndex.slots[slot].record;
    unlink(index);
    eraseSlot(slot);
    releaseRecord(index);
}

// Drops every record of a table, freeing each block first when asked.
void emptyTable(GarbyTable* table, bool freeBlocks) {
    for (uint32_t index = table->head; index != kNone;) {
        const Record r = gIndex.records[index];
        eraseSlot(findSlot(r.block));
        releaseRecord(index);
        if (freeBlocks) std::free(const_cast<void*>(r.block));
        index = r.next;
    }
    table->head = kNone;
    table->count = 0;
}

}  // namespace

void reserveRecord() {
    if (gIndex.freeRecord == kNone && gIndex.recordsUsed == gIndex.recordCapacity) {
        const uint32_t capacity = gIndex.recordCapacity == 0 ? 256 : gIndex.recordCapacity * 2;
        gIndex.records = static_cast<Record*>(internalRequest(gIndex.records, sizeof(Record) * capacity));
        gIndex.recordCapacity = capacity;
    }
    if ((gIndex.live + 1) * 2 > slotCount()) growSlots();
}

GarbyTable* recordOf(const void* block) {
    const size_t slot = block == nullptr ? kNoSlot : findSlot(block);
    return slot == kNoSlot ? nullptr : gIndex.records[gIndex.slots[slot].record].table;
}

void record(void* block, GarbyTable* table) {
    if (block == nullptr) return;
    const size_t slot = findSlot(block);
    if (slot != kNoSlot) {
        const uint32_t index = gIndex.slots[slot].record;
        if (gIndex.records[index].table == table) return;
        if (table == nullptr) {
            dropAt(slot);
        } else {
            unlink(index);
            link(index, table);
        }
        return;
    }
    if (table == nullptr) return;
    reserveRecord();
    const uint32_t index = takeRecord();
    gIndex.records[index].block = block;
    placeSlot(reinterpret_cast<uintptr_t>(block), index);
    ++gIndex.live;
    link(index, table);
}

void forgetAddress(uintptr_t address) {
    const size_t slot = findKey(address);
    if (slot != kNoSlot) dropAt(slot);
}

}  // namespace dalvex

using namespace dalvex;

GarbyTable* garbyNew(void) {
    auto* table = static_cast<GarbyTable*>(internalRequest(nullptr, sizeof(GarbyTable)));
    table->head = kNone;
    table->count = 0;
    ++gTableCount;
    return table;
}

void garbyRemove(GarbyTable* table) {
    if (table == nullptr) return;
    emptyTable(table, false);
    std::free(table);
    --gTableCount;
}

void garbyFlushMemory(GarbyTable* table) {
    if (table == nullptr) return;
    emptyTable(table, true);
    std::free(table);
    --gTableCount;
}

void* garbyAlloc(void* block) {
    if (gGarbage != nullptr) record(block, gGarbage);
    return block;
}

void* garbyFree(void* block) {
    if (gGarbage == nullptr || block == nullptr) return block;
    const size_t slot = findSlot(block);
    if (slot == kNoSlot || gIndex.records[gIndex.slots[slot].record].table != gGarbage) return nullptr;
    dropAt(slot);
    return block;
}

void* garbyRealloc(void* oldBlock, void* newBlock) {
    garbyFree(oldBlock);
    return garbyAlloc(newBlock);
}

void* garbyValid(void* block, GarbyTable* from, GarbyTable* to) {
    if (block == nullptr) return block;
    if (from != nullptr && recordOf(block) == from) forget(block);
    if (to != nullptr) record(block, to);
    return block;
}

int32_t garbyRecordCount(const GarbyTable* table) {
    return table == nullptr ? static_cast<int32_t>(gIndex.live) : table->count;
}

int32_t garbyTableCount(void) {
    return gTableCount;
}
