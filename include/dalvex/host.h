/* Binding to the host: the slots through which DALVEX calls the host's functions, and the variables the host
 * fills before use. */
#ifndef DALVEX_HOST_H
#define DALVEX_HOST_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

struct Tcl_HashTable;

/** Binds the host's functions: looks up "InitWait", "DoWait", "CloseWait", "AnimDeleteAllAnimStamp",
 *  "alrtAlert", "Emergency_exit", "dataInvalScene" and "extFindToolById" in the table (a Tcl hash table with
 *  string keys whose values are function addresses) and stores each one found in the slot of that name prefixed
 *  `_DVEX_`. A missing name leaves its slot as it was. A NULL table binds nothing. Call it before anything else:
 *  the library calls its slots without testing them. */
DALVEX_API void ZorviImport(struct Tcl_HashTable* table);

/** Starts a progress display: title (a message id or 0), mode (1 counted, 0 open-ended), total steps, flag. */
extern DALVEX_API void (*_DVEX_InitWait)(MessageId title, int32_t mode, int32_t total, int32_t flag);
/** Advances the progress display to a step. */
extern DALVEX_API void (*_DVEX_DoWait)(int32_t step);
/** Ends the progress display. */
extern DALVEX_API void (*_DVEX_CloseWait)(void);
/** Exported for the host; never bound and never called by the libraries. */
extern DALVEX_API void (*_DVEX_SetWaitPosition)(int32_t position);
/** Drops the host's animation data of an object. */
extern DALVEX_API void (*_DVEX_AnimDeleteAllAnimStamp)(GEN3D* object);
/** Shows an alert with a message text; its result is not used. */
extern DALVEX_API int32_t (*_DVEX_alrtAlert)(MessageId message);
/** Called when a raise finds no recovery point, with the text, the line 590 and the module name; its result is
 *  passed back to the raiser. */
extern DALVEX_API int32_t (*_DVEX_Emergency_exit)(const char* text, int32_t line, const char* module);
/** Tells the host that the scene changed; the host advances the window's change date and later calls
 *  notifyLoop. */
extern DALVEX_API void (*_DVEX_dataInvalScene)(void);
/** The host's record of a tool, or NULL. */
extern DALVEX_API TOOLRECORD* (*_DVEX_extFindToolById)(int32_t toolId);

/** Installation directory (NUL-terminated). */
extern DALVEX_API char QUELPATH[256];
/** Module that holds the message resources. */
extern DALVEX_API DVX_MODULE hInstZorvi;
/** Main window: its keyboard queue answers the Escape test. */
extern DALVEX_API DVX_WINDOW hWndZorvi;
/** Palette of the host; not read by the libraries. */
extern DALVEX_API void* hPalZorvi;
/** Current window record; NULL is accepted only where documented. */
extern DALVEX_API WINDOW* gWindow;
/** Preferences record. */
extern DALVEX_API PREFS* gPrefsPtr;
/** Context of the topmost tool. */
extern DALVEX_API TOOLCONTEXT* gTopContext;
/** Context of the tool being served, or NULL. */
extern DALVEX_API TOOLCONTEXT* gTargetContext;
/** For the host and tools; not read by the libraries. */
extern DALVEX_API TOOLCONTEXT* gPrevContext;
/** For the host and tools; not read by the libraries. */
extern DALVEX_API void* gGrabTools;
/** For the host and tools; not read by the libraries. */
extern DALVEX_API void* gTargetGrab;
/** For the host and tools; not read by the libraries. */
extern DALVEX_API int32_t gNumGrabTools;
/** Application record. */
extern DALVEX_API ZORVIAPP* gZorvi;

DALVEX_END_DECLS

#endif
