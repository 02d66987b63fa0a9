// Pointer arrays and chunked lists, checked against the plain definitions of the operations.
#include <algorithm>
#include <random>
#include <vector>

#include "garbymgr/garby.h"
#include "host/host.h"

namespace {

using Arrays = dvxtest::HostTest;
using Lists = dvxtest::HostTest;
using Ids = std::vector<int32_t>;

// Array entries in these tests are addresses inside this pool, and an id is the offset from its
// start. That makes every entry non-null, so none can be mistaken for the terminator, and lets
// results be turned back into ids by subtraction. The numbers stored here are never read.
int32_t gPool[64];
void* entry(int32_t id) {
    return &gPool[id];
}

// An empty id list gives a null array, the form in which the operations represent "no entries".
// The caller frees the result.
void** makeArray(const Ids& ids) {
    std::vector<void*> pointers;
    for (int32_t id : ids) pointers.push_back(entry(id));
    return ListToArray(static_cast<int32_t>(pointers.size()), pointers.data());
}

// The ids of an array; also checks that it is terminated and never empty.
Ids idsOf(void** array) {
    Ids ids;
    if (array == nullptr) return ids;
    for (int32_t i = 0; array[i] != nullptr; ++i) ids.push_back(static_cast<int32_t*>(array[i]) - gPool);
    EXPECT_FALSE(ids.empty()) << "an array is never stored empty";
    return ids;
}

// The definitions: one entry at a time, as the operations are specified.
Ids withoutFirst(Ids a, int32_t id) {
    const auto at = std::find(a.begin(), a.end(), id);
    if (at != a.end()) a.erase(at);
    return a;
}
// Each entry of b cancels one equal entry of a, so repeats count: {1, 1, 2} less {1} leaves {1,
// 2}, where difference below leaves {2}.
Ids subtracted(Ids a, const Ids& b) {
    for (int32_t id : b) a = withoutFirst(a, id);
    return a;
}
// Drops every occurrence of an id found in b and keeps the order and the repeats of the rest.
Ids difference(const Ids& a, const Ids& b) {
    Ids kept;
    for (int32_t id : a) {
        if (std::find(b.begin(), b.end(), id) == b.end()) kept.push_back(id);
    }
    return kept;
}

TEST_F(Arrays, OperationsMatchTheirDefinitionsOnSmallAndLargeArrays) {
    // A fixed seed, so a failing round number reproduces the same arrays on the next run.
    std::mt19937 random(7);
    for (int32_t round = 0; round < 300; ++round) {
        // Sizes on both sides of the point where lookups switch from a scan to a hash; few distinct ids, so
        // entries repeat.
        const auto randomIds = [&](int32_t most) {
            // Sizes run from 0 to most inclusive, so null arrays also take part.
            Ids ids(random() % (most + 1));
            for (int32_t& id : ids) id = static_cast<int32_t>(random() % 24);
            return ids;
        };
        // The two conditions have different periods, so over six rounds each small or large limit
        // for a meets each limit for b.
        const Ids a = randomIds(round % 2 == 0 ? 8 : 40), b = randomIds(round % 3 == 0 ? 6 : 30);
        SCOPED_TRACE(round);

        void** arrayA = makeArray(a);
        void** arrayB = makeArray(b);
        void** diff = arrayDiff(arrayA, arrayB);
        EXPECT_EQ(idsOf(diff), a.empty() ? Ids{} : difference(a, b));
        // Equality ignores order and repeats; it asks whether both arrays hold the same distinct
        // ids.
        const bool equal = difference(a, b).empty() && difference(b, a).empty();
        EXPECT_EQ(arrayEqual(arrayA, arrayB), equal);
        EXPECT_EQ(arraySize(arrayA), static_cast<int32_t>(a.size()));
        // Covers the whole range ids are drawn from, so absent entries are looked up as well as
        // present ones. A repeated entry must report its first position.
        for (int32_t id = 0; id < 24; ++id) {
            const auto at = std::find(a.begin(), a.end(), id);
            EXPECT_EQ(arrayGetIndex(arrayA, entry(id)), at == a.end() ? -1 : at - a.begin());
        }
        // arrayAddArray takes over its first argument, hence the copy: arrayA is still needed
        // below. When a is empty the sum must still be a separate array, because arrayB and sum
        // are both freed.
        void** sum = arrayAddArray(arrayCopy(arrayA), arrayB);
        Ids joined = a;
        joined.insert(joined.end(), b.begin(), b.end());
        EXPECT_EQ(idsOf(sum), joined);
        // arrayA is consumed here and is not freed again; rest is what remains of it, or null when
        // nothing does.
        void** rest = arraySubArray(arrayA, arrayB);
        EXPECT_EQ(idsOf(rest), subtracted(a, b));
        Free(rest);
        Free(arrayB);
        Free(diff);
        Free(sum);
    }
}

TEST_F(Arrays, EdgeCasesOfTheDefinitions) {
    void** xxy = makeArray({1, 1, 2});
    void** yx = makeArray({2, 1});
    EXPECT_TRUE(arrayEqual(xxy, yx));
    EXPECT_EQ(arrayDiff(xxy, xxy), nullptr);
    EXPECT_EQ(arrayDiff(nullptr, yx), nullptr);
    void** copy = arrayDiff(xxy, nullptr);
    EXPECT_EQ(idsOf(copy), (Ids{1, 1, 2}));
    EXPECT_TRUE(arrayEqual(nullptr, nullptr));
    EXPECT_FALSE(arrayEqual(xxy, nullptr));
    EXPECT_EQ(arrayGetIndex(xxy, nullptr), -1);
    EXPECT_EQ(arrayGetIndex(nullptr, entry(1)), -1);
    EXPECT_FALSE(arrayIsInArray(nullptr, entry(1)));
    EXPECT_TRUE(arrayIsInArray(xxy, entry(2)));
    EXPECT_EQ(arraySize(nullptr), 0);
    EXPECT_EQ(ListToArray(0, nullptr), nullptr);
    EXPECT_EQ(arrayCopy(nullptr), nullptr);
    EXPECT_EQ(arraySubArray(nullptr, yx), nullptr);
    // With a null second operand the array itself comes back, not a copy, so yx still needs just
    // one Free.
    EXPECT_EQ(arraySubArray(yx, nullptr), yx);
    EXPECT_EQ(arrayAddArray(yx, nullptr), yx);
    EXPECT_EQ(arrayAddEntry(yx, nullptr), yx);
    EXPECT_EQ(arraySubEntry(nullptr, entry(1)), nullptr);

    void** one = makeArray({5});
    // Removing an absent entry must leave the block where it is, as the next line goes on using
    // the old pointer.
    EXPECT_EQ(idsOf(arraySubEntry(one, entry(6))), Ids{5});
    EXPECT_EQ(arraySubEntry(one, entry(5)), nullptr);  // freed

    void** grown = arrayAddEntry(arrayAddEntry(nullptr, entry(3)), entry(4));
    arrayReverse(grown);
    EXPECT_EQ(idsOf(grown), (Ids{4, 3}));
    Free(grown);
    Free(xxy);
    Free(yx);
    Free(copy);
}

TEST_F(Arrays, AnArrayCombinedWithItselfIsReadBeforeItMoves) {
    // Ids(30, 9) with parentheses is thirty nines, not the pair 30 and 9.
    for (const Ids& ids : {Ids{1}, Ids{1, 2, 3}, Ids(30, 9)}) {
        void** a = makeArray(ids);
        // Both arguments are the same block, so growing the first may move the second. The size
        // and entries have to be taken in a way that survives this: {1, 2, 3} must become {1, 2,
        // 3, 1, 2, 3}.
        a = arrayAddArray(a, a);
        Ids twice = ids;
        twice.insert(twice.end(), ids.begin(), ids.end());
        EXPECT_EQ(idsOf(a), twice);
        EXPECT_EQ(arraySubArray(a, a), nullptr);
    }
    EXPECT_EQ(garbyRecordCount(testTable()), 0);  // each array freed once
}

// A global, because arrayFunc passes its callback nothing but the entry.
std::vector<int32_t> gSeen;
void see(void* p) {
    gSeen.push_back(static_cast<int32_t*>(p) - gPool);
}

TEST_F(Arrays, EntriesAreVisitedInOrderAndFreedWithTheArray) {
    void** a = makeArray({3, 1, 2});
    gSeen.clear();
    arrayFunc(a, see);
    EXPECT_EQ(gSeen, (Ids{3, 1, 2}));
    Free(a);

    void* blocks[3] = {Alloc(1, 8), Alloc(1, 8), Alloc(1, 8)};
    void** owned = ListToArray(3, blocks);
    // Three blocks plus the array that points to them. arrayFreeArray must release all four,
    // whereas Free would release the array alone.
    EXPECT_EQ(garbyRecordCount(testTable()), 4);
    arrayFreeArray(owned);
    EXPECT_EQ(garbyRecordCount(testTable()), 0);
}

TEST_F(Lists, CellsAreCountedAcrossChunksAndNeverMove) {
    // Chunks of 20 cells, so 45 cells fill two chunks and leave 5 in a third.
    LIST* list = listNew(sizeof(int32_t) * 3, 20);
    std::vector<int32_t*> cells;
    for (int32_t i = 0; i < 45; ++i) {
        auto* cell = static_cast<int32_t*>(listAddCell(list));
        // The OR is 0 only if all three fields are, so new cells arrive zeroed.
        EXPECT_EQ(cell[0] | cell[1] | cell[2], 0);
        cell[0] = i;
        cells.push_back(cell);
    }
    EXPECT_EQ(listGetNumOfCells(list), 45);
    EXPECT_EQ(list->fullChunks, 2);
    for (int32_t i = 0; i < 45; ++i) EXPECT_EQ(cells[i][0], i);  // earlier cells did not move

    std::vector<int32_t> visited;
    listTraversal(
        list,
        [](void* cell, void* user) {
            static_cast<std::vector<int32_t>*>(user)->push_back(*static_cast<int32_t*>(cell));
        },
        &visited);
    ASSERT_EQ(visited.size(), 45u);
    for (int32_t i = 0; i < 45; ++i) EXPECT_EQ(visited[i], i);

    int32_t tested = 0;
    const auto isTwentyTwo = [](void* cell, void* user) {
        ++*static_cast<int32_t*>(user);
        return *static_cast<int32_t*>(cell) == 22;
    };
    EXPECT_TRUE(listExist(list, isTwentyTwo, &tested));
    // Cells 0 to 22 make 23 calls.
    EXPECT_EQ(tested, 23);  // stopped at the first match
    EXPECT_FALSE(listExist(
        list, [](void* cell, void*) { return *static_cast<int32_t*>(cell) < 0; }, nullptr));

    EXPECT_EQ(listGetFirst(list), nullptr);
    // The list merely hands this pointer back. It addresses a local variable, so listFree must not
    // try to release it.
    listSetFirst(list, &tested);
    EXPECT_EQ(listGetFirst(list), &tested);
    listFree(list);
    EXPECT_EQ(garbyRecordCount(testTable()), 0);
}

}  // namespace
