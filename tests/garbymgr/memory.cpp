// The two allocation families, the tracking tables and the records they keep.
#include <cstring>
#include <vector>

#include "garbymgr/garby.h"
#include "host/host.h"

namespace {

using Memory = dvxtest::HostTest;

bool allZero(const void* block, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < bytes; ++i) {
        if (p[i] != 0) return false;
    }
    return true;
}

TEST_F(Memory, EmptyRequestsGiveNullAndRecordNothing) {
    const int32_t before = garbyRecordCount(testTable());
    EXPECT_EQ(Alloc(0, 8), nullptr);
    EXPECT_EQ(Alloc(8, 0), nullptr);
    EXPECT_EQ(AllocSafe(0, 1), nullptr);
    EXPECT_EQ(AllocSafe(1, 0), nullptr);
    EXPECT_EQ(garbyRecordCount(testTable()), before);
    Free(nullptr);
    FreeSafe(nullptr);
    EXPECT_EQ(FreeDblArray(nullptr, 5), 0);
}

TEST_F(Memory, RequestsThatCannotBeGrantedRaise) {
    void* block = Alloc(1, 16);
    const struct {
        const char* name;
        void (*request)(void* block);
    } cases[] = {
        {"negative count", [](void*) { Alloc(-1, 4); }},
        {"negative size", [](void*) { AllocSafe(4, -1); }},
        {"negative resize", [](void* b) { Realloc(b, -5); }},
        {"negative untracked resize", [](void* b) { ReallocSafe(b, -5); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const dvxtest::Outcome outcome = run([&] { c.request(block); });
        EXPECT_TRUE(outcome.raised);
        EXPECT_EQ(outcome.text, DVXTEST_OUT_OF_MEMORY);
    }
    Free(block);
}

TEST_F(Memory, TrackedBlocksAreClearedAndRecordedInTheCurrentTable) {
    auto* block = static_cast<double*>(Alloc(100, sizeof(double)));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(allZero(block, 100 * sizeof(double)));
    EXPECT_EQ(garbyRecordCount(testTable()), 1);
    void* safe = AllocSafe(10, 10);
    EXPECT_TRUE(allZero(safe, 100));
    EXPECT_EQ(garbyRecordCount(testTable()), 1);
    Free(block);
    EXPECT_EQ(garbyRecordCount(testTable()), 0);
    FreeSafe(safe);
}

TEST_F(Memory, FreeUnderATableFreesOnlyWhatThatTableRecords) {
    auto* safe = static_cast<char*>(AllocSafe(1, 32));
    Free(safe);  // not recorded here: left allocated
    std::memset(safe, 7, 32);
    GarbyTable* other = garbyNew();
    gGarbage = other;
    auto* elsewhere = static_cast<char*>(Alloc(1, 32));
    gGarbage = testTable();
    Free(elsewhere);  // another table's block: left allocated and recorded there
    std::memset(elsewhere, 7, 32);
    EXPECT_EQ(garbyRecordCount(other), 1);
    gGarbage = nullptr;
    Free(safe);  // with no table current, any block is freed
    gGarbage = testTable();
    garbyFlushMemory(other);
}

TEST_F(Memory, ReallocKeepsContentsAndMovesTheRecordToTheCurrentTable) {
    auto* fresh = static_cast<char*>(Realloc(nullptr, 16));
    EXPECT_TRUE(allZero(fresh, 16));
    EXPECT_EQ(garbyRecordCount(testTable()), 1);
    EXPECT_EQ(Realloc(fresh, 0), nullptr);
    EXPECT_EQ(garbyRecordCount(testTable()), 0);

    // An untracked block that moves under a table becomes recorded there.
    auto* block = static_cast<char*>(AllocSafe(1, 16));
    std::strcpy(block, "fifteen letters");
    auto* grown = static_cast<char*>(Realloc(block, 1 << 20));
    EXPECT_STREQ(grown, "fifteen letters");
    EXPECT_EQ(garbyRecordCount(testTable()), grown != block ? 1 : 0);
    FreeSafe(grown);
    EXPECT_EQ(garbyRecordCount(testTable()), 0);
}

// Freeing or moving a block for real drops its record wherever it is, so that no flush frees it a second time
// (the sanitizer build reports a double free).
TEST_F(Memory, FreeingOrMovingABlockDropsItsRecordInAnyTable) {
    const struct {
        const char* name;
        void (*release)(void* block, GarbyTable* owner);
    } cases[] = {
        {"Free with no table",
         [](void* b, GarbyTable*) {
             gGarbage = nullptr;
             Free(b);
         }},
        {"Free inside a safe bracket",
         [](void* b, GarbyTable* owner) {
             gGarbage = owner;
             garbyEnterSafe();
             Free(b);
             garbyGoOutSafe();
         }},
        {"FreeSafe under another table", [](void* b, GarbyTable*) { FreeSafe(b); }},
        {"ReallocSafe that moves",
         [](void* b, GarbyTable*) {
             void* moved = ReallocSafe(b, 1 << 22);
             // Whether or not it moved, the caller owns it now; a move dropped the record.
             if (moved != b)
                 FreeSafe(moved);
             else
                 gGarbage = nullptr, Free(moved);
         }},
        {"Realloc that moves under another table",
         [](void* b, GarbyTable*) {
             void* moved = Realloc(b, 1 << 22);
             if (moved != b)
                 FreeSafe(moved);
             else
                 gGarbage = nullptr, Free(moved);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GarbyTable* owner = garbyNew();
        gGarbage = owner;
        void* block = Alloc(1, 64);
        gGarbage = testTable();
        c.release(block, owner);
        gGarbage = testTable();
        EXPECT_EQ(garbyRecordCount(owner), 0);
        garbyFlushMemory(owner);
    }
}

TEST_F(Memory, ABlockHasAtMostOneRecord) {
    void* block = Alloc(1, 8);
    EXPECT_EQ(garbyAlloc(block), block);
    EXPECT_EQ(garbyValid(block, nullptr, testTable()), block);
    EXPECT_EQ(garbyRecordCount(testTable()), 1);

    // Recording under another table moves the record there.
    GarbyTable* other = garbyNew();
    EXPECT_EQ(garbyValid(block, nullptr, other), block);
    EXPECT_EQ(garbyRecordCount(testTable()), 0);
    EXPECT_EQ(garbyRecordCount(other), 1);
    garbyFlushMemory(other);  // frees it, once
}

TEST_F(Memory, ForgettingAndMovingRecords) {
    void* block = Alloc(1, 8);
    void* unrecorded = AllocSafe(1, 8);
    EXPECT_EQ(garbyFree(unrecorded), nullptr);
    EXPECT_EQ(garbyRecordCount(testTable()), 1);
    EXPECT_EQ(garbyFree(block), block);
    EXPECT_EQ(garbyRecordCount(testTable()), 0);
    EXPECT_EQ(garbyFree(block), nullptr);  // already forgotten
    EXPECT_EQ(garbyAlloc(block), block);
    EXPECT_EQ(garbyRealloc(block, unrecorded), unrecorded);
    EXPECT_EQ(garbyRecordCount(testTable()), 1);
    EXPECT_EQ(garbyFree(unrecorded), unrecorded);

    gGarbage = nullptr;
    EXPECT_EQ(garbyFree(block), block);  // no table: the block comes back unchanged
    EXPECT_EQ(garbyAlloc(block), block);
    EXPECT_EQ(garbyRecordCount(nullptr), 0);
    gGarbage = testTable();

    // A block moved out to NULL survives the flush of its table.
    GarbyTable* command = garbyNew();
    gGarbage = command;
    auto* kept = static_cast<char*>(Alloc(1, 8));
    gGarbage = testTable();
    EXPECT_EQ(garbyValid(kept, command, nullptr), kept);
    EXPECT_EQ(gGarbage, testTable());
    garbyFlushMemory(command);
    kept[0] = 'k';
    FreeSafe(kept);
    FreeSafe(block);
    FreeSafe(unrecorded);
}

TEST_F(Memory, RemovingATableKeepsItsBlocksAndFlushingFreesThem) {
    const int32_t before = garbyRecordCount(nullptr);
    GarbyTable* table = garbyNew();
    gGarbage = table;
    std::vector<void*> blocks;
    for (int32_t i = 0; i < 1000; ++i) blocks.push_back(Alloc(1, 8 + i));
    for (int32_t i = 0; i < 1000; i += 3) Free(blocks[i]);
    EXPECT_EQ(garbyRecordCount(table), 1000 - 334);
    gGarbage = testTable();
    garbyRemove(table);
    EXPECT_EQ(garbyRecordCount(nullptr), before);
    for (int32_t i = 0; i < 1000; ++i) {
        if (i % 3 != 0) FreeSafe(blocks[i]);  // still allocated, now unrecorded
    }

    table = garbyNew();
    gGarbage = table;
    for (int32_t i = 0; i < 1000; ++i) Alloc(1, 8 + i);
    gGarbage = testTable();
    EXPECT_EQ(garbyRecordCount(nullptr), before + 1000);
    garbyFlushMemory(table);
    EXPECT_EQ(garbyRecordCount(nullptr), before);
}

// Each block keeps its record beside it, linked to the other records of its table: a block that the system moves
// while it is resized takes its place in that list with it (the sanitizer build reports any link left pointing at
// the old address), and the table still frees each of its blocks once.
TEST_F(Memory, ABlockThatMovesKeepsItsPlaceInItsTable) {
    GarbyTable* table = garbyNew();
    gGarbage = table;
    std::vector<char*> blocks;
    for (int32_t i = 0; i < 64; ++i) blocks.push_back(static_cast<char*>(Alloc(1, 16)));
    for (int32_t i = 1; i < 64; i += 2) {
        blocks[i][0] = 'm';
        blocks[i] = static_cast<char*>(Realloc(blocks[i], 1 << 16));
        EXPECT_EQ(blocks[i][0], 'm');
        EXPECT_EQ(garbyBlockBytes(blocks[i]), size_t{1} << 16);
        EXPECT_EQ(garbyTableOf(blocks[i]), table);
    }
    EXPECT_EQ(garbyRecordCount(table), 64);
    for (int32_t i = 0; i < 64; i += 4) Free(blocks[i]);
    EXPECT_EQ(garbyRecordCount(table), 48);
    const int32_t live = garbyBlockCount();
    gGarbage = testTable();
    garbyFlushMemory(table);
    EXPECT_EQ(garbyBlockCount(), live - 48);
}

TEST_F(Memory, FreeDblArrayFreesEntriesThenTheArray) {
    auto** array = static_cast<void**>(Alloc(3, sizeof(void*)));
    for (int32_t i = 0; i < 3; ++i) array[i] = Alloc(1, 4);
    EXPECT_EQ(garbyRecordCount(testTable()), 4);
    EXPECT_EQ(FreeDblArray(array, 3), 0);
    EXPECT_EQ(garbyRecordCount(testTable()), 0);
}

}  // namespace
