/* Memory and recovery. Two families of allocation share one contract: the tracked family (Alloc, Realloc, Free)
 * records its blocks in the current tracking table `gGarbage`, so that the host frees everything a failed command
 * allocated with one call; the untracked family (AllocSafe, ReallocSafe, FreeSafe) serves data that outlives a
 * command. Exhaustion is never returned: the allocator flushes the derived-data cache, retries once, then raises
 * (a longjmp to the host's recovery point). */
#ifndef DALVEX_MEMORY_H
#define DALVEX_MEMORY_H

#include <setjmp.h>

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/** Zero-filled block of count x size bytes, recorded in the current table (unrecorded with no table). NULL,
 *  without allocating, when count or size is 0. Freed with Free. Raises when memory runs out; a negative count
 *  or size is a request that cannot be granted and raises the same way. */
DALVEX_API void* Alloc(int32_t count, int32_t size);
/** Resizes a tracked block; bytes added are not cleared. NULL block: Alloc(1, size). Size 0: Free(block), result
 *  NULL. A block that moves loses its old record, whichever table held it, and is recorded at its new address in
 *  the current table. Raises when memory runs out or the size is negative. */
DALVEX_API void* Realloc(void* block, int32_t size);
/** Frees a block. With a table current, only a block that this table records is freed; any other block is left
 *  allocated. With no table current the block is freed, and any table that recorded it forgets it. NULL does
 *  nothing. */
DALVEX_API void Free(void* block);
/** As Alloc, never recorded: for data that outlives a command. Freed with FreeSafe. */
DALVEX_API void* AllocSafe(int32_t count, int32_t size);
/** As Realloc, never recorded: a block that moves loses the record it had. */
DALVEX_API void* ReallocSafe(void* block, int32_t size);
/** Always frees the block (untracked family); any table that recorded it forgets it. NULL does nothing. */
DALVEX_API void FreeSafe(void* block);
/** Frees the first n entries of a pointer array with Free, then the array. Returns 0. */
DALVEX_API int32_t FreeDblArray(void** array, int32_t n);

/** New empty tracking table (untracked). It is not made current: the host stores it in gGarbage. */
DALVEX_API GarbyTable* garbyNew(void);
/** Frees the table; every block it recorded stays allocated, now unrecorded. */
DALVEX_API void garbyRemove(GarbyTable* table);
/** Frees every block the table records, then the table. gGarbage is not changed. */
DALVEX_API void garbyFlushMemory(GarbyTable* table);
/** Records a block in the current table (nothing with no table or a NULL block); returns the block. A block has
 *  at most one record: one that another table records moves to the current table. */
DALVEX_API void* garbyAlloc(void* block);
/** Removes the block's record from the current table and returns the block; NULL when a table is current and
 *  does not record it; the block unchanged when there is no table. */
DALVEX_API void* garbyFree(void* block);
/** garbyFree(old) then garbyAlloc(new); returns the new block. */
DALVEX_API void* garbyRealloc(void* oldBlock, void* newBlock);
/** Moves a block's record from one table to another (NULL: untracked); returns the block. A block that `from`
 *  does not record keeps its record unless `to` is a table, which then records it once. */
DALVEX_API void* garbyValid(void* block, GarbyTable* from, GarbyTable* to);
/** Raises with a text: to gStrataJumping when gStrataUse is set, else to gGarbyJumping when a table is current
 *  (the text goes to eventerror), else calls the host's emergency exit and returns its result. With that slot
 *  unbound the process aborts. */
DALVEX_API int32_t garbyTryToRaise(const char* text);
/** Opens a safe bracket: suspends the current table (allocations are untracked until the bracket closes);
 *  returns the suspended table. Brackets nest to any depth; a raise closes them all. */
DALVEX_API GarbyTable* garbyEnterSafe(void);
/** Closes the innermost safe bracket and makes its table current again; returns it. At depth 0 nothing
 *  changes. */
DALVEX_API GarbyTable* garbyGoOutSafe(void);

/** A clean-up callback run at shut-down. */
typedef void (*TrashCallback)(void);
/** With a callback: registers it once (later registrations only set *flag) and sets *flag to 1; returns flag.
 *  With NULL: runs every callback in order of registration, clears each registered flag, empties the registry;
 *  returns NULL. */
DALVEX_API int32_t* TrashRegister(TrashCallback callback, int32_t* flag);

/** Copies the text of a message into eventerror; returns eventerror. */
DALVEX_API char* errSetError(MessageId message);
/** Copies a text (at most 255 characters) into eventerror; returns eventerror. */
DALVEX_API char* errSetStrError(const char* text);

/** The current tracking table, or NULL for no tracking. Set by the host. */
extern DALVEX_API GarbyTable* gGarbage;
/** The host's per-command recovery point. */
extern DALVEX_API jmp_buf gGarbyJumping;
/** An alternative recovery point, used while the low byte of gStrataUse is non-zero. */
extern DALVEX_API jmp_buf gStrataJumping;
/** While its low byte is non-zero, a raise goes to gStrataJumping instead of gGarbyJumping. 0 at load. */
extern DALVEX_API int32_t gStrataUse;
/* The next four are for the host and plug-in tools; the libraries never read them. */
/** A flag the host may set for its tools; 0 at load. */
extern DALVEX_API int32_t strataCaptureFlag;
/** An allocation function the host may publish for its tools; NULL at load. */
extern DALVEX_API void* strataAllocFunc;
/** The matching free function the host may publish; NULL at load. */
extern DALVEX_API void* strataFreeFunc;
/** A raise function the host may publish; NULL at load. */
extern DALVEX_API void* strataTrowFunc;
/** The last error text, at most 255 characters. */
extern DALVEX_API char eventerror[256];

DALVEX_END_DECLS

#endif
