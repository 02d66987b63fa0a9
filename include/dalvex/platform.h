/* What a host hands to the libraries in place of operating-system objects: module handles, window handles and
 * their key queues, global memory blocks, palettes, device bitmaps and window surfaces. */
#ifndef DALVEX_PLATFORM_H
#define DALVEX_PLATFORM_H

#include "dalvex/export.h"

/** A module handle names a directory: the module's resources are the files `<type>/<name>` inside it. The host
 *  passes the directory's path; NULL names no module. */
typedef const char* DVX_MODULE;

/** A window handle: any address the host chooses to identify one of its windows. Each handle has its own
 *  keyboard queue, which the host posts to. NULL is no window. */
typedef struct DVX_WINDOW_* DVX_WINDOW;

DALVEX_BEGIN_DECLS

/* ---------------------------------------------------------------- keyboard queues */

/** Kinds of keyboard event a host posts to a window's queue. */
typedef enum DVX_KEY_EVENT { DVX_KEY_DOWN = 1, DVX_KEY_UP = 2, DVX_KEY_CHAR = 3 } DVX_KEY_EVENT;

/** Key code of the Escape key, the one key the libraries look for. */
#define DVX_KEY_ESCAPE 27

/** Appends a keyboard event (a DVX_KEY_EVENT and a key code) to the window's queue; the libraries take events
 *  from the front (`devAbortIsInQueue` polls the queue of `hWndZorvi`). Safe to call from any thread. False when
 *  the window is NULL, the event kind is unknown, the queue already holds 64 events, or 64 windows already have
 *  a queue. */
DALVEX_API bool dvxPostKey(DVX_WINDOW window, int32_t event, int32_t key);

/** Number of events waiting in the window's queue; 0 for NULL or a window that never had one. */
DALVEX_API int32_t dvxPendingKeys(DVX_WINDOW window);

/** Empties the window's queue and gives its place back, for a window the host closes. NULL does nothing. */
DALVEX_API void dvxDropKeys(DVX_WINDOW window);

DALVEX_END_DECLS

#endif
