/* Scene-change notification. Each scene object carries an id and a modification date; when the host reports that
 * the window's scene changed (its change date moved on), notifyLoop compares a snapshot of the scene with the
 * previous one and sends the differences (objects created, deleted, changed) to the registered callbacks: first
 * those of the window, then the global ones. A call that allocates raises when memory runs out (see
 * dalvex/memory.h); every other failure is answered as its declaration says. */
#ifndef DALVEX_NOTIFY_H
#define DALVEX_NOTIFY_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/** A notification callback: receives one event and the user value given at registration; answering true stops
 *  the pass for this callback (it gets no further event of that pass). The event is valid during the call only.
 *  A callback must not register or remove callbacks. */
typedef bool (*NotifyCallback)(const NOTIFYEVENT* event, intptr_t user);

/** Gives the current window an empty notification state and no pending blocks (nothing without a window). */
DALVEX_API void notifyInit(void);
/** Frees the current window's notification state with its callbacks, and its pending blocks (nothing without a
 *  window). */
DALVEX_API void notifyExit(void);
/** When the window's change date moved on since the last pass: compares the scene (every node of every tree,
 *  groups included) with the last snapshot and passes the events, created first, then deleted, then changed, to
 *  each window callback and then each global callback in order of registration. Nothing without a window. */
DALVEX_API void notifyLoop(void);
/** Registers a callback of the current window; returns its id, or -1 without a window. */
DALVEX_API int32_t notifyCommit(NotifyCallback callback, intptr_t user);
/** Removes the window callback with that id (nothing when absent or without a window). */
DALVEX_API void notifyUncommit(int32_t id);
/** Registers a callback for every window; returns its id. Window and global ids come from one counter. */
DALVEX_API int32_t notifyGlobalCommit(NotifyCallback callback, intptr_t user);
/** Removes the global callback with that id (nothing when absent). */
DALVEX_API void notifyGlobalUncommit(int32_t id);

DALVEX_END_DECLS

#endif
