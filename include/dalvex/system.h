/* System services: the clock, the Escape test, directory listings, the process functions the Tcl library
 * imports, and byte-order reversal for big-endian file formats. The nine names the C library owns carry the
 * prefix dvx_ so that loading the library replaces nothing in the process. */
#ifndef DALVEX_SYSTEM_H
#define DALVEX_SYSTEM_H

#include "dalvex/export.h"

DALVEX_BEGIN_DECLS

/* ---------------------------------------------------------------- clock and Escape test */

/** The time in ticks of 1/60 second: seconds since 1970 x 60 + milliseconds x 60 / 1000, wrapping at 32 bits.
 *  Compare ticks as unsigned differences. */
DALVEX_API uint32_t devClock(void);

/** Takes one keyboard event from the queue of the host's main window hWndZorvi (see dvxPostKey) and answers
 *  true when it was the Escape key going down. False when the queue is empty. */
DALVEX_API bool devAbortIsInQueue(void);

/* ---------------------------------------------------------------- directory listings */

/** A directory listing in progress (opaque). */
typedef struct DVX_DIR DVX_DIR;

/** Changes the current directory to the path and starts listing it. NULL, with the current directory left as it
 *  was, when the directory cannot be entered or listed. Read with dvx_readdir, end with dvx_closedir. */
DALVEX_API DVX_DIR* dvx_opendir(const char* path);

/** Starts listing the directory at the path without changing the current directory (a relative path is taken
 *  from the current directory). NULL when it cannot be listed. Read with dvx_readdir, end with dvx_closedir;
 *  any number of listings may run at once. */
DALVEX_API DVX_DIR* dirOpenListing(const char* path);

/** The next entry's name, "." and ".." included, in the system's order; the text belongs to the listing and
 *  stays valid until the next call on it. NULL when no entry is left or for NULL. */
DALVEX_API const char* dvx_readdir(DVX_DIR* listing);

/** Ends a listing and frees it. 0; -1 for NULL. */
DALVEX_API int32_t dvx_closedir(DVX_DIR* listing);

/* ---------------------------------------------------------------- process stubs */

/* The libraries run no processes: these stand in for the system's calls and answer -1 (dvx_execvp does nothing),
 * so a script that asks for the process id gets -1. None touches its arguments. */
/** Would start a child process: always -1 (no process is made). */
DALVEX_API int32_t dvx_fork(void);
/** Would wait for a child: always -1; `status` is not written. */
DALVEX_API int32_t dvx_waitpid(int32_t pid, int32_t* status, int32_t options);
/** Would open a pipe: always -1; `descriptors` is not written and no descriptor is opened. */
DALVEX_API int32_t dvx_pipe(int32_t descriptors[2]);
/** The process id: always -1. */
DALVEX_API int32_t dvx_getpid(void);
/** The effective user id: always -1. */
DALVEX_API int32_t dvx_geteuid(void);
/** Would replace the process with a program: does nothing and returns. */
DALVEX_API void dvx_execvp(const char* file, char* const arguments[]);

/* ---------------------------------------------------------------- byte order */

/** Reverses in place the bytes of each of count consecutive elements of size bytes. Returns 0. */
DALVEX_API int32_t Reverse_byte_order(void* array, int32_t count, int32_t size);
/** The same, after reading a big-endian array. Returns 0. */
DALVEX_API int32_t Reverse_read(void* array, int32_t count, int32_t size);
/** Copies count x size bytes into __dosBuf (grown as needed) and reverses each element there, for the caller to
 *  write out. Returns 0. Raises when memory runs out. */
DALVEX_API int32_t Reverse_write(const void* source, int32_t count, int32_t size);

/** The output buffer of Reverse_write, owned by the library (NULL until the first call and after shut-down). */
extern DALVEX_API uint8_t* __dosBuf;
/** Exported for the host; not used by the libraries. */
extern DALVEX_API void* __dosRes;

DALVEX_END_DECLS

#endif
