// Internals of the memory manager shared by its source files, and the few hooks that tests and the message
// module use. Nothing here is part of the public interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dalvex/memory.h"

extern "C" {
/// Consulted before every system request for a block (attempt 0, and 1 for the retry after the cache flush):
/// answering true makes that request fail as if memory had run out. For tests only; NULL removes it.
typedef bool (*GarbyRequestHook)(size_t bytes, int32_t attempt, void* user);
DALVEX_API void garbySetRequestHook(GarbyRequestHook hook, void* user);
/// Blocks recorded in a table, or in every table for NULL.
DALVEX_API int32_t garbyRecordCount(const GarbyTable* table);
/// Tables made by garbyNew and not yet removed or flushed.
DALVEX_API int32_t garbyTableCount(void);
/// Depth of the safe-bracket stack.
DALVEX_API int32_t garbySafeDepth(void);
/// Moves every record of one table into another (for a host that keeps all a command made).
DALVEX_API void garbyMergeTables(GarbyTable* from, GarbyTable* to);
}

namespace dalvex {

/// Keeps a copy of the out-of-memory text, which the allocator raises with. The message module calls it when it
/// pins that text and with NULL when it frees its texts; the raise then reads only this copy, so it needs neither
/// memory nor files.
void garbySetOutOfMemoryText(const char* text);
/// The text the allocator raises with: the copy above, or the empty text.
const char* garbyOutOfMemoryText();

/// Number of raises so far. A module whose state spans calls that may raise compares it to learn that a raise
/// abandoned what it had begun (a destructor does not run across a raise).
uint32_t garbyRaiseCount();

/// Asks the system for memory (calloc when `clear`, else realloc of `old`), flushing the derived-data cache and
/// asking once more on failure, then raising with the out-of-memory text. Answers NULL only when the raise
/// returns. Tracks nothing.
void* systemRequest(void* old, size_t bytes, bool clear);
/// As systemRequest for memory the manager keeps for itself (tracking index, safe stack, registry): it is not
/// subject to the test hook.
void* internalRequest(void* old, size_t bytes);
/// Raises for a request that can never succeed, or after the system refused one.
void raiseOutOfMemory();

// The tracking index: at most one record per block, across every table.

/// The table that records the block, or NULL.
GarbyTable* recordOf(const void* block);
/// Records the block in the table, moving any record it has elsewhere. Table NULL: drops its record.
void record(void* block, GarbyTable* table);
/// Drops the block's record when the current table holds it, or whichever table holds it when no table is
/// current; answers whether the block may be freed: true unless another table than the current one holds it.
bool release(const void* block, const GarbyTable* current);
/// Drops the record of the block at an address, whichever table has it.
void forgetAddress(uintptr_t address);
inline void forget(const void* block) {
    forgetAddress(reinterpret_cast<uintptr_t>(block));
}
/// Makes room for one more record, so that recording after a successful system request cannot raise.
void reserveRecord();

/// Called with each block that a flush frees, just before it is freed, so that the owner of an index pointing at
/// such blocks can forget them (the scene's registry of live objects). It must not allocate. NULL removes it.
using FlushObserver = void (*)(void* block);
void setFlushObserver(FlushObserver observer);

}  // namespace dalvex
