// Tracking tables. Every block of both families starts with a header that says which table records it, and the
// headers of a table's blocks are linked in a list, newest first. Recording, forgetting and moving a block
// between tables touch only its header and its two neighbours, whatever the number of live blocks; a flush walks
// the list once.
#include <cstdint>
#include <cstdlib>

#include "garbymgr/garby.h"

struct GarbyTable {
    dalvex::BlockHeader* head;  // newest record, or NULL
    int32_t count;
    bool standsForNone;  // Free frees any block while it is current, as with no table (see standInTable)
};

namespace dalvex {
namespace {

// Written in the header of every live block and cleared when it is freed: a pointer whose header does not hold
// it is no block of this manager (or one freed already), and the calls that take a block leave it alone.
constexpr uint32_t kLiveMark = 0x6b6c6267u;
constexpr uint32_t kFreedMark = 0x2d2d2d2du;

int32_t gTableCount = 0;
int64_t gRecordCount = 0;
int64_t gBlockCount = 0;  // live blocks of both families
FlushObserver gFlushObserver = nullptr;

BlockHeader* headerOf(const void* block) {
    return static_cast<BlockHeader*>(const_cast<void*>(block)) - 1;
}

void* blockOf(BlockHeader* header) {
    return header + 1;
}

void link(BlockHeader* header, GarbyTable* table) {
    header->table = table;
    header->newer = nullptr;
    header->older = table->head;
    if (table->head != nullptr) table->head->newer = header;
    table->head = header;
    ++table->count;
    ++gRecordCount;
}

void unlink(BlockHeader* header) {
    GarbyTable* const table = header->table;
    if (header->newer != nullptr) {
        header->newer->older = header->older;
    } else {
        table->head = header->older;
    }
    if (header->older != nullptr) header->older->newer = header->newer;
    header->table = nullptr;
    header->newer = header->older = nullptr;
    --table->count;
    --gRecordCount;
}

// Drops every record of a table, freeing each block first when asked. The head is taken afresh each time: the
// flush observer may free other blocks of the same table, which leave its list as they go.
void emptyTable(GarbyTable* table, bool freeBlocks) {
    while (table->head != nullptr) {
        BlockHeader* const header = table->head;
        unlink(header);
        if (freeBlocks) {
            if (gFlushObserver != nullptr) gFlushObserver(blockOf(header));
            header->mark = kFreedMark;
            --gBlockCount;
            std::free(header);
        }
    }
}

}  // namespace

void setFlushObserver(FlushObserver observer) {
    gFlushObserver = observer;
}

void* startBlock(void* base, size_t bytes) {
    auto* header = static_cast<BlockHeader*>(base);
    header->newer = header->older = nullptr;
    header->table = nullptr;
    header->mark = kLiveMark;
    header->bytes = static_cast<uint32_t>(bytes);
    ++gBlockCount;
    return blockOf(header);
}

void* baseOf(void* block) {
    return headerOf(block);
}

void* resizedBlock(void* base, size_t bytes) {
    auto* header = static_cast<BlockHeader*>(base);
    header->bytes = static_cast<uint32_t>(bytes);
    // After a move the neighbours still point at the header's old place.
    if (header->table != nullptr) {
        if (header->newer != nullptr) {
            header->newer->older = header;
        } else {
            header->table->head = header;
        }
        if (header->older != nullptr) header->older->newer = header;
    }
    return blockOf(header);
}

bool isBlock(const void* block) {
    return block != nullptr && headerOf(block)->mark == kLiveMark;
}

GarbyTable* recordOf(const void* block) {
    return isBlock(block) ? headerOf(block)->table : nullptr;
}

void record(void* block, GarbyTable* table) {
    if (!isBlock(block)) return;
    BlockHeader* const header = headerOf(block);
    if (header->table == table) return;
    if (header->table != nullptr) unlink(header);
    if (table != nullptr) link(header, table);
}

bool release(const void* block, const GarbyTable* current) {
    BlockHeader* const header = headerOf(block);
    const bool anyBlock = current == nullptr || current->standsForNone;
    if (header->table == nullptr) return anyBlock;
    if (!anyBlock && header->table != current) return false;
    unlink(header);
    return true;
}

void freeBlock(void* block) {
    BlockHeader* const header = headerOf(block);
    if (header->table != nullptr) unlink(header);
    header->mark = kFreedMark;
    --gBlockCount;
    std::free(header);
}

}  // namespace dalvex

using namespace dalvex;

GarbyTable* garbyNew(void) {
    auto* table = static_cast<GarbyTable*>(internalRequest(nullptr, sizeof(GarbyTable)));
    table->head = nullptr;
    table->count = 0;
    table->standsForNone = false;
    ++gTableCount;
    return table;
}

GarbyTable* dalvex::standInTable() {
    GarbyTable* table = garbyNew();
    table->standsForNone = true;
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
    if (!isBlock(block)) return nullptr;
    return release(block, gGarbage) ? block : nullptr;
}

void* garbyRealloc(void* oldBlock, void* newBlock) {
    garbyFree(oldBlock);
    return garbyAlloc(newBlock);
}

void* garbyValid(void* block, GarbyTable* from, GarbyTable* to) {
    if (block == nullptr) return block;
    if (from != nullptr && recordOf(block) == from) record(block, nullptr);
    if (to != nullptr) record(block, to);
    return block;
}

int32_t garbyRecordCount(const GarbyTable* table) {
    return table == nullptr ? static_cast<int32_t>(gRecordCount) : table->count;
}

int32_t garbyBlockCount(void) {
    return static_cast<int32_t>(gBlockCount);
}

int32_t garbyTableCount(void) {
    return gTableCount;
}

GarbyTable* garbyTableOf(const void* block) {
    return recordOf(block);
}

size_t garbyBlockBytes(const void* block) {
    return isBlock(block) ? headerOf(block)->bytes : 0;
}

void garbyMergeTables(GarbyTable* from, GarbyTable* to) {
    if (from == nullptr || to == nullptr || from == to) return;
    while (from->head != nullptr) {
        BlockHeader* const header = from->head;
        unlink(header);
        link(header, to);
    }
}
