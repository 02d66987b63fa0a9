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

#endif
