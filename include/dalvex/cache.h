/* The derived-data cache: data computed from scene objects and kept until memory runs short. */
#ifndef DALVEX_CACHE_H
#define DALVEX_CACHE_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/** Frees every cache entry and its data and empties the cache. The allocators call it when the system refuses a
 *  request, before they try once more. Never fails. */
DALVEX_API void tmpFlush(void);

DALVEX_END_DECLS

#endif
