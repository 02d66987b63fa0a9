// Chunked lists: each chunk is one block, its header followed by its cells.
#include <cstddef>

#include "garbymgr/garby.h"
#include "garbymgr/scratch.h"
#include "runtime/containers.h"

namespace dalvex {

namespace {

// Cells start at the first address after the header that suits any type.
constexpr size_t kCellOffset = (sizeof(LIST) + alignof(max_align_t) - 1) / alignof(max_align_t) * alignof(max_align_t);

// The size is worked out in size_t and checked before it is narrowed to the int32_t that Alloc
// takes. No header field is set here, and used and next are read later without being set, so the
// code counts on a block that starts zeroed.
LIST* newChunk(int32_t cellSize, int32_t cellsPerChunk) {
    const size_t bytes = kCellOffset + static_cast<size_t>(cellSize) * static_cast<size_t>(cellsPerChunk);
    if (bytes > static_cast<size_t>(INT32_MAX)) raiseOutOfMemory();
    return static_cast<LIST*>(Alloc(static_cast<int32_t>(bytes), 1));
}

unsigned char* cellsOf(LIST* chunk) {
    return reinterpret_cast<unsigned char*>(chunk) + kCellOffset;
}

template <typename Visit>
bool anyCell(LIST* list, Visit&& visit) {
    if (list == nullptr) return false;
    // The cell size is stored in the first chunk alone, so a walk has to start from the list
    // itself, not from a later chunk.
    const size_t cellSize = static_cast<size_t>(list->cellSize);
    for (LIST* chunk = list; chunk != nullptr; chunk = chunk->next) {
        unsigned char* cells = cellsOf(chunk);
        // used and next are read afresh as the walk goes on, so cells that a callback adds are
        // visited too.
        for (int32_t i = 0; i < chunk->used; ++i) {
            if (visit(cells + i * cellSize)) return true;
        }
    }
    return false;
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

LIST* listNew(int32_t cellSize, int32_t cellsPerChunk) {
    if (cellSize < 1) cellSize = 1;
    // With room for no cell, listAddCell would hand out an address past the end of the chunk.
    if (cellsPerChunk < 1) cellsPerChunk = 1;
    LIST* list = newChunk(cellSize, cellsPerChunk);
    list->cellsPerChunk = cellsPerChunk;
    list->cellSize = cellSize;
    list->last = list;
    return list;
}

void* listAddCell(LIST* list) {
    LIST* last = list->last;
    if (last->used == list->cellsPerChunk) {
        // The chunk is made before any field changes, so a raise here leaves the list as it was.
        LIST* chunk = newChunk(list->cellSize, list->cellsPerChunk);
        last->next = chunk;
        list->last = chunk;
        ++list->fullChunks;
        last = chunk;
    }
    // The old value of used is the new cell's index. Chunks are linked and not moved, so earlier
    // cell addresses stay valid as the list grows.
    return cellsOf(last) + static_cast<size_t>(last->used++) * static_cast<size_t>(list->cellSize);
}

int32_t listGetNumOfCells(const LIST* list) {
    if (list == nullptr) return 0;
    // fullChunks counts the chunks before the last: with 4 cells per chunk, 9 cells give 4 * 2 +
    // 1.
    return list->cellsPerChunk * list->fullChunks + list->last->used;
}

void listTraversal(LIST* list, ListCellFunc fn, void* user) {
    if (fn == nullptr) return;
    anyCell(list, [&](void* cell) {
        fn(cell, user);
        // False keeps the walk going to the last cell.
        return false;
    });
}

bool listExist(LIST* list, ListCellTest test, void* user) {
    if (test == nullptr) return false;
    return anyCell(list, [&](void* cell) { return test(cell, user); });
}

void* listGetFirst(const LIST* list) {
    // This is the pointer kept by listSetFirst, not the address of the first cell.
    return list == nullptr ? nullptr : list->user;
}

void listSetFirst(LIST* list, void* user) {
    if (list != nullptr) list->user = user;
}

void listFree(LIST* list) {
    freeChain(list);
}
