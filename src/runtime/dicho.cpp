// Sorted sets. The pairs {record, number} are kept in sorted order in blocks of bounded size, found by position
// through a Fenwick tree of the block sizes: reading the pair at a position costs a logarithm and an insertion
// shifts one block only, so a set of n records costs n log^2 n to fill where one shifted array costs n^2. The
// search itself probes the positions that a binary search over one sorted array would, in the same order.
#include <cstring>

#include "runtime/containers.h"

namespace {

struct Item {
    void* record;
    int32_t number;
};

constexpr int32_t kBlockItems = 256;

struct Block {
    int32_t count;
    Item items[kBlockItems];
};

}  // namespace

struct DICHO {
    int32_t recordSize;
    int32_t growthStep;
    int32_t count;
    Block** blocks;
    int32_t blockCount;
    int32_t blockCapacity;
    int32_t* fenwick;  // blockCapacity + 1 sums, entry k covering the blocks (k - lowbit(k), k]
    LIST* pool;
    DichoCompare compare;
};

namespace dalvex {
namespace {

void fenwickAdd(DICHO* set, int32_t block, int32_t delta) {
    for (int32_t k = block + 1; k <= set->blockCount; k += k & -k) set->fenwick[k] += delta;
}

void fenwickRebuild(DICHO* set) {
    std::memset(set->fenwick, 0, sizeof(int32_t) * (set->blockCount + 1));
    for (int32_t k = 1; k <= set->blockCount; ++k) {
        set->fenwick[k] += set->blocks[k - 1]->count;
        const int32_t up = k + (k & -k);
        if (up <= set->blockCount) set->fenwick[up] += set->fenwick[k];
    }
}

struct Place {
    int32_t block;
    int32_t offset;
};

// The block and offset of a position below the count.
Place locate(const DICHO* set, int32_t position) {
    int32_t k = 0, rest = position;
    int32_t step = 1;
    while (step * 2 <= set->blockCount) step *= 2;
    for (; step > 0; step /= 2) {
        if (k + step <= set->blockCount && set->fenwick[k + step] <= rest) {
            k += step;
            rest -= set->fenwick[k];
        }
    }
    return {k, rest};
}

const Item& at(const DICHO* set, int32_t position) {
    const Place p = locate(set, position);
    return set->blocks[p.block]->items[p.offset];
}

void addBlock(DICHO* set, int32_t where) {
    if (set->blockCount == set->blockCapacity) {
        const int32_t capacity = set->blockCapacity == 0 ? 8 : set->blockCapacity * 2;
        set->blocks = static_cast<Block**>(Realloc(set->blocks, static_cast<int32_t>(sizeof(Block*) * capacity)));
        set->fenwick =
            static_cast<int32_t*>(Realloc(set->fenwick, static_cast<int32_t>(sizeof(int32_t) * (capacity + 1))));
        set->blockCapacity = capacity;
    }
    Block* block = static_cast<Block*>(Alloc(1, sizeof(Block)));
    std::memmove(set->blocks + where + 1, set->blocks + where, sizeof(Block*) * (set->blockCount - where));
    set->blocks[where] = block;
    ++set->blockCount;
}

// Moves the upper half of a full block into a new block after it.
void split(DICHO* set, int32_t full) {
    addBlock(set, full + 1);
    Block* lower = set->blocks[full];
    Block* upper = set->blocks[full + 1];
    const int32_t half = kBlockItems / 2;
    std::memcpy(upper->items, lower->items + half, sizeof(Item) * (kBlockItems - half));
    upper->count = kBlockItems - half;
    lower->count = half;
    fenwickRebuild(set);
}

void insertAt(DICHO* set, int32_t position, Item item) {
    if (set->blockCount == 0) {
        addBlock(set, 0);
        fenwickRebuild(set);
    }
    Place p = position == set->count ? Place{set->blockCount - 1, set->blocks[set->blockCount - 1]->count}
                                     : locate(set, position);
    if (set->blocks[p.block]->count == kBlockItems) {
        split(set, p.block);
        if (p.offset > kBlockItems / 2) {
            ++p.block;
            p.offset -= kBlockItems / 2;
        }
    }
    Block* block = set->blocks[p.block];
    std::memmove(block->items + p.offset + 1, block->items + p.offset, sizeof(Item) * (block->count - p.offset));
    block->items[p.offset] = item;
    ++block->count;
    fenwickAdd(set, p.block, 1);
}

int32_t store(DICHO* set, int32_t position, const void* record) {
    void* copy = listAddCell(set->pool);
    std::memcpy(copy, record, static_cast<size_t>(set->recordSize));
    insertAt(set, position, {copy, set->count});
    return set->count++;
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

DICHO* dichoNew(int32_t recordSize, int32_t growthStep, DichoCompare compare) {
    auto* set = static_cast<DICHO*>(Alloc(1, sizeof(DICHO)));
    set->recordSize = recordSize < 0 ? 0 : recordSize;
    set->growthStep = growthStep < 1 ? 1 : growthStep;
    set->compare = compare;
    // The pool's chunks hold at least a few dozen records, however small the step.
    set->pool = listNew(set->recordSize < 1 ? 1 : set->recordSize, set->growthStep < 64 ? 64 : set->growthStep);
    return set;
}

int32_t dichoInsert(DICHO* set, const void* record) {
    if (set->count == 0) return store(set, 0, record);
    const auto compareAt = [&](int32_t position) { return set->compare(at(set, position).record, record); };
    int32_t lo = 0, hi = set->count - 1;
    int32_t atLo = compareAt(lo), atHi = compareAt(hi);
    for (;;) {
        const int32_t mid = (lo + hi) / 2;
        const int32_t atMid = compareAt(mid);
        if (atLo == 0) return at(set, lo).number;
        if (atHi == 0) return at(set, hi).number;
        if (atHi < 0) return store(set, hi + 1, record);
        if (atLo > 0) return store(set, lo, record);
        if (mid == lo) return store(set, hi, record);
        if (atMid == 0) return at(set, mid).number;
        if (atMid < 0) {
            lo = mid;
            atLo = compareAt(lo);
        } else {
            hi = mid;
            atHi = compareAt(hi);
        }
    }
}

void* dichoClose(DICHO* set, int32_t* count) {
    if (set == nullptr) {
        if (count != nullptr) *count = 0;
        return nullptr;
    }
    unsigned char* records = nullptr;
    if (set->count > 0 && set->recordSize > 0) {
        const size_t size = static_cast<size_t>(set->recordSize);
        records = static_cast<unsigned char*>(Alloc(set->count, set->recordSize));
        for (int32_t b = 0; b < set->blockCount; ++b) {
            const Block* block = set->blocks[b];
            for (int32_t i = 0; i < block->count; ++i) {
                std::memcpy(records + block->items[i].number * size, block->items[i].record, size);
            }
        }
    }
    if (count != nullptr) *count = set->count;
    for (int32_t b = 0; b < set->blockCount; ++b) Free(set->blocks[b]);
    Free(set->blocks);
    Free(set->fenwick);
    listFree(set->pool);
    Free(set);
    return records;
}
