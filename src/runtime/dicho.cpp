// Sorted sets. The records are kept in sorted order, each next to its number, in blocks of about a page, and a
// Fenwick tree of the block sizes finds the block of a position: reading the record at a position costs a
// logarithm and one cache line, and an insertion shifts one block, so n records cost n log^2 n to insert where
// one shifted array costs n^2. The search probes the positions that a binary search over one sorted array would,
// in the same order, so the numbers it answers are the same.
#include <cstring>

#include "runtime/containers.h"

namespace {

constexpr int32_t kBlockBytes = 4096;

// A block: its count, then `capacity` items of `stride` bytes, each the record followed by its number.
struct Block {
    int32_t count;
    int32_t pad[3];
    alignas(16) unsigned char items[];
};

}  // namespace

struct DICHO {
    int32_t recordSize;
    int32_t growthStep;
    int32_t count;
    DichoCompare compare;
    int32_t numberOffset;  // where an item's number lies, after the record
    int32_t stride;        // bytes per item, a multiple of the record's alignment
    int32_t capacity;      // items per block
    Block** blocks;
    int32_t blockCount;
    int32_t blockCapacity;
    int32_t* fenwick;  // blockCapacity + 1 sums, entry k covering the blocks (k - lowbit(k), k]
};

namespace dalvex {
namespace {

int32_t roundUp(int32_t n, int32_t to) {
    return (n + to - 1) / to * to;
}

unsigned char* itemOf(const DICHO* set, const Block* block, int32_t offset) {
    return const_cast<unsigned char*>(block->items) + static_cast<size_t>(offset) * static_cast<size_t>(set->stride);
}

int32_t numberOf(const DICHO* set, const unsigned char* item) {
    int32_t number;
    std::memcpy(&number, item + set->numberOffset, sizeof number);
    return number;
}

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

void addBlock(DICHO* set, int32_t where) {
    if (set->blockCount == set->blockCapacity) {
        const int32_t capacity = set->blockCapacity == 0 ? 8 : set->blockCapacity * 2;
        // NOLINTNEXTLINE(bugprone-sizeof-expression): an array of pointers, sized by the pointer
        set->blocks = static_cast<Block**>(Realloc(set->blocks, static_cast<int32_t>(sizeof(Block*)) * capacity));
        set->fenwick =
            static_cast<int32_t*>(Realloc(set->fenwick, static_cast<int32_t>(sizeof(int32_t)) * (capacity + 1)));
        set->blockCapacity = capacity;
    }
    Block* block = static_cast<Block*>(Alloc(1, static_cast<int32_t>(sizeof(Block)) + set->capacity * set->stride));
    // NOLINTNEXTLINE(bugprone-sizeof-expression): an array of pointers, sized by the pointer
    std::memmove(set->blocks + where + 1, set->blocks + where, sizeof(Block*) * (set->blockCount - where));
    set->blocks[where] = block;
    ++set->blockCount;
}

// Moves the upper half of a full block into a new block after it.
void split(DICHO* set, int32_t full) {
    addBlock(set, full + 1);
    Block* lower = set->blocks[full];
    Block* upper = set->blocks[full + 1];
    const int32_t half = set->capacity / 2;
    std::memcpy(upper->items, itemOf(set, lower, half), static_cast<size_t>(set->capacity - half) * set->stride);
    upper->count = set->capacity - half;
    lower->count = half;
    fenwickRebuild(set);
}

// Copies a record and its new number in at a place of the order: a block and an offset up to its count.
int32_t store(DICHO* set, Place p, const void* record) {
    if (set->blocks[p.block]->count == set->capacity) {
        split(set, p.block);
        if (p.offset > set->capacity / 2) {
            ++p.block;
            p.offset -= set->capacity / 2;
        }
    }
    Block* block = set->blocks[p.block];
    unsigned char* item = itemOf(set, block, p.offset);
    std::memmove(item + set->stride, item, static_cast<size_t>(block->count - p.offset) * set->stride);
    std::memcpy(item, record, static_cast<size_t>(set->recordSize));
    std::memcpy(item + set->numberOffset, &set->count, sizeof set->count);
    ++block->count;
    fenwickAdd(set, p.block, 1);
    return set->count++;
}

// A position of the search, where it lies in the order and its item.
struct Probe {
    int32_t position;
    Place place;
    const unsigned char* item;
};

}  // namespace
}  // namespace dalvex

using namespace dalvex;

DICHO* dichoNew(int32_t recordSize, int32_t growthStep, DichoCompare compare) {
    auto* set = static_cast<DICHO*>(Alloc(1, sizeof(DICHO)));
    set->recordSize = recordSize < 0 ? 0 : recordSize;
    set->growthStep = growthStep < 1 ? 1 : growthStep;
    set->compare = compare;
    // A record's alignment divides its size; records sit at multiples of the stride, which keeps it.
    int32_t align = 4;
    while (align < 16 && set->recordSize % (align * 2) == 0 && set->recordSize > 0) align *= 2;
    set->numberOffset = roundUp(set->recordSize, 4);
    set->stride = roundUp(set->numberOffset + 4, align);
    set->capacity = kBlockBytes / set->stride < 16 ? 16 : kBlockBytes / set->stride;
    return set;
}

int32_t dichoInsert(DICHO* set, const void* record) {
    if (set->count == 0) {
        if (set->blockCount == 0) {
            addBlock(set, 0);
            fenwickRebuild(set);
        }
        return store(set, {0, 0}, record);
    }
    const auto probe = [&](int32_t position, Place place) {
        return Probe{position, place, itemOf(set, set->blocks[place.block], place.offset)};
    };
    const auto compare = [&](const Probe& p) { return set->compare(p.item, record); };
    const int32_t lastBlock = set->blockCount - 1;
    Probe lo = probe(0, {0, 0});
    Probe hi = probe(set->count - 1, {lastBlock, set->blocks[lastBlock]->count - 1});
    int32_t atLo = compare(lo), atHi = compare(hi);
    for (;;) {
        // Once both bounds lie in one block, so does every later probe: no lookup by position is needed.
        const int32_t mid = (lo.position + hi.position) / 2;
        const Probe at =
            probe(mid, lo.place.block == hi.place.block ? Place{lo.place.block, lo.place.offset + (mid - lo.position)}
                                                        : locate(set, mid));
        const int32_t atMid = compare(at);
        if (atLo == 0) return numberOf(set, lo.item);
        if (atHi == 0) return numberOf(set, hi.item);
        if (atHi < 0) return store(set, {hi.place.block, hi.place.offset + 1}, record);
        if (atLo > 0) return store(set, lo.place, record);
        if (mid == lo.position) return store(set, hi.place, record);
        if (atMid == 0) return numberOf(set, at.item);
        if (atMid < 0) {
            lo = at;
            atLo = compare(lo);
        } else {
            hi = at;
            atHi = compare(hi);
        }
    }
}

void* dichoClose(DICHO* set, int32_t* count) {
    if (set == nullptr) {
        if (count != nullptr) *count = 0;
        return nullptr;
    }
    unsigned char* records = nullptr;
    const size_t size = static_cast<size_t>(set->recordSize);
    if (set->count > 0 && size > 0) {
        records = static_cast<unsigned char*>(Alloc(set->count, set->recordSize));
        for (int32_t b = 0; b < set->blockCount; ++b) {
            for (int32_t i = 0; i < set->blocks[b]->count; ++i) {
                const unsigned char* item = itemOf(set, set->blocks[b], i);
                std::memcpy(records + numberOf(set, item) * size, item, size);
            }
        }
    }
    if (count != nullptr) *count = set->count;
    for (int32_t b = 0; b < set->blockCount; ++b) Free(set->blocks[b]);
    Free(set->blocks);
    Free(set->fenwick);
    Free(set);
    return records;
}
