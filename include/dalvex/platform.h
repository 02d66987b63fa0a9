/* What a host hands to the libraries in place of operating-system objects: module handles, window handles and
 * their key queues, global memory blocks, palettes, device bitmaps and window surfaces. */
#ifndef DALVEX_PLATFORM_H
#define DALVEX_PLATFORM_H

#include "dalvex/export.h"

/** A module handle names a directory: the module's resources are the files `<type>/<name>` inside it, both
 *  names matched without regard to case. The host passes the directory's path, best absolute since the libraries
 *  change the current directory; NULL names no module. */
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

/* ---------------------------------------------------------------- memory blocks, palettes, bitmaps, surfaces
 * Pictures move between the host and the library as plain memory: movable memory blocks holding packed
 * device-independent bitmaps, palette records, device bitmaps of 32-bit pixels, and the pixels of a window,
 * which the host supplies as a surface. */

/** A movable memory block (a packed device-independent bitmap, for instance). Its bytes are reached through
 *  `dvxLockMemory`; NULL is no block. */
typedef struct DVX_MEMORY_* DVX_MEMORY;

/** New zero-filled block of `size` bytes (at least 1). NULL when memory runs out; never raises. The caller frees
 *  it with `dvxFreeMemory`. */
DALVEX_API DVX_MEMORY dvxNewMemory(size_t size);
/** Changes the size of a block; bytes added are zero. An address from an earlier lock is invalid afterwards. false
 *  (the block unchanged) when memory runs out. */
DALVEX_API bool dvxResizeMemory(DVX_MEMORY block, size_t size);
/** The block's bytes, valid until it is resized or freed; NULL for a NULL block. Locks nest; each lock is ended by
 *  `dvxUnlockMemory`. */
DALVEX_API void* dvxLockMemory(DVX_MEMORY block);
/** Ends one lock of the block. */
DALVEX_API void dvxUnlockMemory(DVX_MEMORY block);
/** Size of the block in bytes; 0 for NULL. */
DALVEX_API size_t dvxMemorySize(DVX_MEMORY block);
/** Frees the block. NULL does nothing. */
DALVEX_API void dvxFreeMemory(DVX_MEMORY block);

/** One colour of a palette. */
typedef struct DVX_PALETTEENTRY {
    uint8_t red, green, blue;
    uint8_t flags; /**< not read by the library */
} DVX_PALETTEENTRY;

/** A logical palette, supplied by the host: `count` entries (at most 256) are meaningful. */
typedef struct DVX_PALETTE {
    int32_t count;
    DVX_PALETTEENTRY entries[256];
} DVX_PALETTE;

/** A device bitmap, in the screen's format: `width` x `height` pixels of 4 bytes each (blue, green, red, unused),
 *  rows top row first, `stride` bytes apart (at least 4 x width). The host may fill one of its own to hand in; the
 *  library makes its own with `dvxNewBitmap`. */
typedef struct DVX_BITMAP {
    int32_t width;
    int32_t height;
    int32_t stride;
    uint8_t* pixels;
} DVX_BITMAP;

/** New black device bitmap (stride 4 x width), or NULL when a side is 0 or less or memory runs out. Freed with
 *  `dvxFreeBitmap`. */
DALVEX_API DVX_BITMAP* dvxNewBitmap(int32_t width, int32_t height);
/** Frees a device bitmap made by the library, with its pixels. NULL does nothing. */
DALVEX_API void dvxFreeBitmap(DVX_BITMAP* bitmap);

/** Gives the pixels of a window: the library reads `surface` (kept by address, owned by the host, same layout as a
 *  device bitmap, top-left pixel at the window's origin) whenever it copies from the window's screen area. NULL
 *  removes the window's surface. false when memory runs out. */
DALVEX_API bool dvxSetWindowSurface(DVX_WINDOW window, const DVX_BITMAP* surface);
/** The surface given for a window, or NULL. */
DALVEX_API const DVX_BITMAP* dvxWindowSurface(DVX_WINDOW window);
/** The size of the screen in pixels, to which screen copies are clipped. 0 x 0 (at load) means that a copy is
 *  clipped to the window's surface alone. */
DALVEX_API void dvxSetScreenSize(int32_t width, int32_t height);

/** A rectangle in pixels: left and top inside, right and bottom outside. */
typedef struct DVX_RECT {
    int32_t left, top, right, bottom;
} DVX_RECT;

/** An open file: a POSIX file descriptor; -1 is none. */
typedef int32_t DVX_FILE;

/** A resource of a module: the relative path "<type>/<name>" of its file inside the module's directory, matched
 *  without regard to case. */
typedef const char* DVX_RESOURCE;

DALVEX_END_DECLS

#endif
