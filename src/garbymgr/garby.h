// Internals of the memory manager shared by its source files, and the few hooks that tests and the message
// module use. Nothing here is part of the public interface.
#pragma once

#include <csetjmp>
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
/// Live blocks of both families, recorded or not.
DALVEX_API int32_t garbyBlockCount(void);
/// Tables made by garbyNew and not yet removed or flushed.
DALVEX_API int32_t garbyTableCount(void);
/// Depth of the safe-bracket stack.
DALVEX_API int32_t garbySafeDepth(void);
/// Moves every record of one table into another (for a host that keeps all a command made).
DALVEX_API void garbyMergeTables(GarbyTable* from, GarbyTable* to);
/// The table that records a block, or NULL for an unrecorded one.
DALVEX_API GarbyTable* garbyTableOf(const void* block);
/// The size a block of either family was last given; 0 for an address that is no live block.
DALVEX_API size_t garbyBlockBytes(const void* block);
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

/// Asks the system for a block of `bytes` with room for its header in front (calloc when `clear`, else realloc
/// of the block whose header is at `oldBase`), flushing the derived-data cache and asking once more on failure,
/// then raising with the out-of-memory text. Answers the new base, or NULL only when the raise returns. Tracks
/// nothing.
void* systemRequest(void* oldBase, size_t bytes, bool clear);
/// As systemRequest for memory the manager keeps for itself (tracking index, safe stack, registry): it is not
/// subject to the test hook.
void* internalRequest(void* old, size_t bytes);
/// Raises for a request that can never succeed, or after the system refused one.
void raiseOutOfMemory();

// The header in front of every block of both families: at most one record per block, across every table.
struct BlockHeader {
    BlockHeader* newer;  // neighbours in the list of the table that records the block
    BlockHeader* older;
    GarbyTable* table;  // NULL: unrecorded
    uint32_t mark;      // tells a live block of this manager from any other address
    uint32_t bytes;     // the size asked for
};
static_assert(sizeof(BlockHeader) % alignof(std::max_align_t) == 0, "blocks keep the system's alignment");
constexpr size_t kHeaderBytes = sizeof(BlockHeader);

/// The block of `bytes` that starts after the header at `base`, fresh from the system: live and unrecorded.
void* startBlock(void* base, size_t bytes);
/// The address the system gave for a block (its header), to resize or free it.
void* baseOf(void* block);
/// The block after the header at `base`, which the system has just resized to `bytes`, maybe moving it from
/// another address with its record: its neighbours in its table's list are then pointed at its new place.
void* resizedBlock(void* base, size_t bytes);
/// Whether the address is a live block of this manager (with either family).
bool isBlock(const void* block);
/// The table that records the block, or NULL.
GarbyTable* recordOf(const void* block);
/// Records the block in the table, moving any record it has elsewhere. Table NULL: drops its record. Never
/// allocates.
void record(void* block, GarbyTable* table);
/// Drops the record of a live block when the current table holds it, or whichever table holds it when no table
/// is current; answers whether the block may be freed: true unless another table than the current one holds it.
bool release(const void* block, const GarbyTable* current);
/// Drops the block's record, whichever table has it, and gives the block back to the system.
void freeBlock(void* block);

/// A table that stands for no table: while it is current, Free frees any block, as with no table current, but
/// what is allocated is recorded in it, so that a flush can free what an abandoned operation made.
GarbyTable* standInTable();

/// What an operation's own recovery point (endsCleanly, guards.h) saves and puts back.
struct OwnRecovery {
    GarbyTable* table;
    int32_t safeDepth;
    jmp_buf outer;
};
/// Whether a raise now would find no recovery point and go to the host's emergency exit.
bool noRecoveryPoint();
/// Makes a stand-in table current, saving the host's recovery point; the caller fills gGarbyJumping.
void beginOwnRecovery(OwnRecovery& own);
/// The operation returned: what it made stays allocated, unrecorded, as with no table; the host's point is back.
void endOwnRecovery(const OwnRecovery& own);
/// After a raise reached the operation's own point: the brackets its caller had open are open again with no
/// table current, what the operation made is freed, the host's point is back, and the host's emergency exit
/// receives the raise's text.
void failOwnRecovery(const OwnRecovery& own);

/// Called with each block that a flush frees, just before it is freed, so that the owner of an index pointing at
/// such blocks can forget them (the scene's registry of live objects). It must not allocate. NULL removes it.
using FlushObserver = void (*)(void* block);
void setFlushObserver(FlushObserver observer);

}  // namespace dalvex
