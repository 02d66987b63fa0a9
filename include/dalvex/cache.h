/* The derived-data cache: blocks computed from a scene object (a render mesh, say) kept under two four-character
 * keys and the object's id and modification date. An object's entries vanish when it changes (its date moves on;
 * the notification then frees them), is deleted or is freed; the whole cache is discarded when memory runs out.
 * A block obtained from tmpGet is therefore valid only until the next allocation. A call that allocates raises
 * when memory runs out (see dalvex/memory.h); every other failure is answered as its declaration says. */
#ifndef DALVEX_CACHE_H
#define DALVEX_CACHE_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/** Keeps data under (key1, key2) for the object as it is now; the cache owns data from then on and frees it
 *  with FreeSafe. A tracked block is taken out of the tracking table that records it, so that it outlives the
 *  command. An older entry of the same keys stays until the object changes, but tmpGet answers the newest. */
DALVEX_API void tmpNew(const GEN3D* object, int32_t key1, int32_t key2, void* data, int32_t value);
/** The newest block kept under (key1, key2) for the object with its current modification date, its value
 *  written through value when not NULL; NULL when there is none. The cache keeps the block. */
DALVEX_API void* tmpGet(const GEN3D* object, int32_t key1, int32_t key2, int32_t* value);
/** Frees every entry (and its block) of the object's id. */
DALVEX_API void tmpNotifyFree(const GEN3D* object);
/** Frees every entry and block and withdraws the cache from the notification. Called by the allocators when
 *  memory runs out; harmless on an empty cache. */
DALVEX_API void tmpFlush(void);

DALVEX_END_DECLS

#endif
