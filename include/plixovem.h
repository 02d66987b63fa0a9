/* PLIXOVEM: the bridge through which plug-in tools reach the host's functions and share its tables.
 *
 * The host calls `ToolsImport` once at start-up with its function table; each function it names is then found in
 * the slot `_PXOV_<name>`. The library never calls a slot: a tool casts the slot to the host function's real type
 * and calls it without a test, so the host must provide every name its tools use. Beside the slots the library
 * exports variables that the host fills and the tools read; the library itself neither reads nor writes them after
 * load. */
#ifndef PLIXOVEM_H
#define PLIXOVEM_H

#include <stdint.h>

/** Marks a function or variable of libplixovem's plain C interface. */
#ifdef PLIXOVEM_BUILDING
#define PLIXOVEM_API __attribute__((visibility("default")))
#else
#define PLIXOVEM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

struct Tcl_HashTable;

/** The type of every slot and printing hook: the address of one of the host's functions. Its real argument list
 *  is the host's; a caller casts to it before calling. */
typedef void (*PLIXOVEM_FUNCTION)(void);

/** The slots that `ToolsImport` binds, in the order it looks them up: X(name) for the slot `_PXOV_name`, which
 *  receives the host's function "name". Expand it with your own X to walk the slots. */
// clang-format off
#define PLIXOVEM_BOUND_SLOTS(X)                                                                                        \
    /* alerts */                                                                                                       \
    X(alrtMakeAlert1) X(alrtMakeAlert2)                                                                                \
    /* tool registry */                                                                                                \
    X(extFindRealNameById) X(extFindToolId) X(extFindToolByName) X(extFindTool) X(extSaveIOToolConfig)                 \
    /* scene object check-in and check-out */                                                                          \
    X(CheckInQuiet_Array) X(CheckIn_GEN3D) X(CheckOut_GEN3D)                                                           \
    /* tool context and its printing */                                                                                \
    X(ctxtTransformIO) X(ctxtPrintBegin) X(ctxtPrintDo) X(ctxtPrintEnd) X(ctxtRefreshScreen) X(ctxtGetInfos)           \
    /* command protocol */                                                                                             \
    X(protoGetResult) X(protoAppendResult) X(protoReturn) X(protoMatch) X(protoAppendCmd) X(protoAppendString)         \
    X(protoAppendVarString) X(protoAppendVarCmd) X(protoSetResult) X(protoSetCmd) X(protoMatchOption)                  \
    X(protoMatchString) X(protoSend)                                                                                   \
    /* widgets, then the tool context's grab */                                                                        \
    X(widgetSetClass) X(ctxtGrabReturn)                                                                                \
    /* dialogs */                                                                                                      \
    X(ndlgNewDialog) X(ctxtOpenDialogPtr) X(ctxtOpenDialog) X(ctxtCloseDialog) X(ndlgEndModalDialog)                   \
    X(ndlgModalDialog) X(ndlgActivateItem) X(ndlgIsActivateItem) X(ndlgSetDialogTitle) X(ndlgSetTextItem)              \
    X(ndlgToggleItem) X(ndlgAddItem) X(ndlgMakeEditTextEdited) X(ndlgDeactivateItem) X(ndlgEnableItem)                 \
    X(ndlgDisableItem) X(ndlgSetOkButton) X(ndlgGetTextItem) X(ndlgSpecialItem) X(ndlgAttachBitmapUserItem)            \
    X(ndlgAttachMethodUserItem) X(ndlgInvalItem) X(ndlgSetScrollValue) X(ndlgSetScrollLimits)                          \
    X(ndlgGetScrollValue) X(ndlgGetPopupChoice) X(ndlgSetPopupChoice) X(ndlgSetPopupList) X(ndlgSetTextFloat)          \
    X(ndlgSetTextInteger) X(ndlgSetTextWorld) X(ndlgSetTextPOINT3D) X(ndlgSetTextROT3D) X(ndlgSetTextAngle)            \
    X(ndlgVerifyFloat) X(ndlgVerifyWorld) X(ndlgVerifyShort) X(ndlgVerifyInt) X(ndlgVerifyAngle)                       \
    X(ndlgVerifyCoordXYZ) X(ndlgVerifyRotXYZ)                                                                          \
    /* preferences */                                                                                                  \
    X(Pref_SavePrefs)                                                                                                  \
    /* materials */                                                                                                    \
    X(rendu_libere_matiere) X(rendu_nouvelle_matiere) X(rendu_cherche_matiere)                                         \
    /* colours */                                                                                                      \
    X(zrvColorRecToColor) X(zrvColorToColorRec)                                                                        \
    /* lights, cameras and views */                                                                                    \
    X(Get_angle_SPOT3D) X(Get_lights) X(Get_angle_CAMERA3D) X(Get_current_view) X(Get_cameras)                         \
    X(Set_angle_SPOT3D) X(Set_angle_CAMERA3D)                                                                          \
    /* printing */                                                                                                     \
    X(devPrintScaleLine) X(printSpoolAll) X(printGetPage) X(printSetPrivateInfo) X(printGetPrivateInfo)                \
    /* catalogue temporary directories */                                                                              \
    X(catFlushTmpDir) X(catCreateTmpDir)                                                                               \
    /* menus */                                                                                                        \
    X(menuToggleLang)                                                                                                  \
    /* device output and text measurement */                                                                           \
    X(devGetBmapRow24b) X(devMeasureText) X(devMeasureHText)                                                           \
    /* mouse cursor */                                                                                                 \
    X(ShowSouris) X(HideSouris)
// clang-format on

/** The slots that `ToolsImport` never binds: they stay NULL unless the host or a tool stores a function there. */
#define PLIXOVEM_UNBOUND_SLOTS(X) X(devReverseArrayRGB) X(ndlgAttachPopupUserItem)

/** Number of bound slots, and of all slots. */
#define PLIXOVEM_BOUND_SLOT_COUNT 98
#define PLIXOVEM_SLOT_COUNT 100

/** Binds the host's functions: looks up each name of `PLIXOVEM_BOUND_SLOTS`, in that order, with the table's find
 *  operation (a Tcl hash table with string keys whose values are function addresses) and stores each value found
 *  in the slot `_PXOV_<name>`. A name not found leaves its slot as it was, so a second call overwrites only the
 *  names its table has. A NULL table binds nothing. No result. */
PLIXOVEM_API void ToolsImport(struct Tcl_HashTable* table);

/** The function slots: `_PXOV_<name>` holds the host's function "name", or NULL (their value at load) when no
 *  table bound it. */
#define PLIXOVEM_DECLARE_SLOT(name) extern PLIXOVEM_API PLIXOVEM_FUNCTION _PXOV_##name;
PLIXOVEM_BOUND_SLOTS(PLIXOVEM_DECLARE_SLOT)
PLIXOVEM_UNBOUND_SLOTS(PLIXOVEM_DECLARE_SLOT)
#undef PLIXOVEM_DECLARE_SLOT

/** Entries of `gToolNames`: one per tool id. */
#define PLIXOVEM_TOOL_NAME_COUNT 108

/** The internal name of each tool, indexed by tool id; an id without a tool holds the empty string. Every entry is
 *  the empty string at load, for the host to fill with its own names. */
extern PLIXOVEM_API const char* gToolNames[PLIXOVEM_TOOL_NAME_COUNT];
/** The names of the import and export tools, ended by NULL: two empty names and NULL at load. */
extern PLIXOVEM_API const char* gIOToolNames[3];
/** The names of the driver tools, ended by NULL: none. */
extern PLIXOVEM_API const char* gDriverToolNames[1];
/** The names of the preference tools, ended by NULL: two empty names and NULL at load. */
extern PLIXOVEM_API const char* gPrefsToolNames[3];
/** The names of the local tools, ended by NULL: none. */
extern PLIXOVEM_API const char* gLocalToolNames[1];
/** The menu languages, ended by NULL: "English", "Francais". */
extern PLIXOVEM_API const char* menuLanguage[3];

/** Printing orientation: non-zero is landscape. 0 at load. */
extern PLIXOVEM_API int32_t p_landscape;
/** The host's printing information, or NULL (at load). */
extern PLIXOVEM_API void* printInfos;

/* The device printing hooks, which the host fills and the tools call: each is NULL at load, and its argument
 * list is the host's. */
/** Printing hook: draws a bitmap. */
extern PLIXOVEM_API PLIXOVEM_FUNCTION devprintbmap;
/** Printing hook: fills a rectangle. */
extern PLIXOVEM_API PLIXOVEM_FUNCTION devprintfrect;
/** Printing hook: draws a text. */
extern PLIXOVEM_API PLIXOVEM_FUNCTION devprinttext;
/** Printing hook: draws a line. */
extern PLIXOVEM_API PLIXOVEM_FUNCTION devprintline;
/** Printing hook: draws a shape. */
extern PLIXOVEM_API PLIXOVEM_FUNCTION devprintshape;
/** Printing hook: sets the colour. */
extern PLIXOVEM_API PLIXOVEM_FUNCTION devprintcolor;
/** Printing hook: draws a dot-long-dot line. */
extern PLIXOVEM_API PLIXOVEM_FUNCTION devprintdotlongdotline;
/** Printing hook: draws a dot-dot line. */
extern PLIXOVEM_API PLIXOVEM_FUNCTION devprintdotdotline;
/** Printing hook: draws a rectangle's outline. */
extern PLIXOVEM_API PLIXOVEM_FUNCTION devprintrect;

/** The host's table of widget classes, NULL at load; the host owns it. */
extern PLIXOVEM_API void* widgetClasses;
/** The number of entries of widgetClasses, 0 at load. */
extern PLIXOVEM_API int32_t widgetNumClasses;
/** The handle of the host's interface font, NULL at load. */
extern PLIXOVEM_API void* hFontZorvi;
/** A module instance handle, NULL at load. */
extern PLIXOVEM_API void* hDllInstance;

#ifdef __cplusplus
}
#endif

#endif
