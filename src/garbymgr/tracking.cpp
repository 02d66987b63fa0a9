// Tracking tables. One index, keyed by block address, holds every record of every table, so that a block has at
// most one record and freeing or moving a block can drop its record whichever table holds it. Each table threads
// its records on a list through the index, which makes a flush one pass without searching.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "garbymgr/garby.h"
#include "garbymgr/pointer_map.h"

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

// The index's own memory comes from the system: it is never recorded.
struct SystemMemory {
    static void* request(size_t bytes) { return internalRequest(nullptr, bytes); }
    static void release(void* block) { std::free(block); }
};

using Map = PointerMap<uint32_t, SystemMemory>;

struct Index {
    Record* records = nullptr;
    uint32_t recordCapacity = 0;
    uint32_t recordsUsed = 0;  // high-water mark of the record array
    uint32_t freeRecord = kNone;
    Map byAddress;
};

Index gIndex;
int32_t gTableCount = 0;
FlushObserver gFlushObserver = nullptr;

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

// Drops every record of a table, freeing each block first when asked. The head is taken afresh each time: the
// flush observer may free other blocks of the same table, which leave its list as they go.
void emptyTable(GarbyTable* table, bool freeBlocks) {
    while (table->head != kNone) {
        const uint32_t index = table->head;
        void* const block = const_cast<void*>(gIndex.records[index].block);
        unlink(index);
        gIndex.byAddress.erase(block);
        releaseRecord(index);
        if (freeBlocks) {
            if (gFlushObserver != nullptr) gFlushObserver(block);
            std::free(block);
        }
    }
}

}  // namespace

void setFlushObserver(FlushObserver observer) {
    gFlushObserver = observer;
}

void reserveRecord() {
    if (gIndex.freeRecord == kNone && gIndex.recordsUsed == gIndex.recordCapacity) {
        const uint32_t capacity = gIndex.recordCapacity == 0 ? 256 : gIndex.recordCapacity * 2;
        gIndex.records = static_cast<Record*>(internalRequest(gIndex.records, sizeof(Record) * capacity));
        gIndex.recordCapacity = capacity;
    }
    gIndex.byAddress.reserveOne();
}

GarbyTable* recordOf(const void* block) {
    const size_t slot = gIndex.byAddress.locate(block);
    return slot == Map::kNoSlot ? nullptr : gIndex.records[gIndex.byAddress.valueAt(slot)].table;
}

void record(void* block, GarbyTable* table) {
    if (block == nullptr) return;
    if (table == nullptr) {
        forget(block);
        return;
    }
    reserveRecord();
    bool added = false;
    const size_t slot = gIndex.byAddress.claim(block, 0, added);
    if (added) {
        const uint32_t index = takeRecord();
        gIndex.records[index].block = block;
        gIndex.byAddress.valueAt(slot) = index;
        link(index, table);
        return;
    }
    const uint32_t index = gIndex.byAddress.valueAt(slot);
    if (gIndex.records[index].table == table) return;
    unlink(index);
    link(index, table);
}

bool release(const void* block, const GarbyTable* current) {
    const size_t slot = gIndex.byAddress.locate(block);
    if (slot == Map::kNoSlot) return current == nullptr;
    const uint32_t index = gIndex.byAddress.valueAt(slot);
    if (current != nullptr && gIndex.records[index].table != current) return false;
    unlink(index);
    gIndex.byAddress.eraseAt(slot);
    releaseRecord(index);
    return true;
}

void forgetAddress(uintptr_t address) {
    // The address is looked up in the table, never dereferenced.
    release(reinterpret_cast<const void*>(address), nullptr);  // NOLINT(performance-no-int-to-ptr)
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
    return release(block, gGarbage) ? block : nullptr;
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
    return table == nullptr ? static_cast<int32_t>(gIndex.byAddress.size()) : table->count;
}

int32_t garbyTableCount(void) {
    return gTableCount;
}

void garbyMergeTables(GarbyTable* from, GarbyTable* to) {
    if (from == nullptr || to == nullptr || from == to) return;
    while (from->head != kNone) {
        const uint32_t index = from->head;
        unlink(index);
        link(index, to);
    }
}
