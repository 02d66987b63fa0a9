// The host's function slots and the variables it fills, and their binding by name.
#include <tcl.h>

#include "dalvex/host.h"

extern "C" {
// Holds function pointers and variables shared with the host, and fills function slots from a Tcl
// hash table by name. They start null, and a name missing from the table leaves its slot as it
// was, so a slot can still be null after an import.
void (*_DVEX_InitWait)(MessageId, int32_t, int32_t, int32_t) = nullptr;
void (*_DVEX_DoWait)(int32_t) = nullptr;
void (*_DVEX_CloseWait)(void) = nullptr;
void (*_DVEX_SetWaitPosition)(int32_t) = nullptr;
void (*_DVEX_AnimDeleteAllAnimStamp)(GEN3D*) = nullptr;
int32_t (*_DVEX_alrtAlert)(MessageId) = nullptr;
void (*_DVEX_dataInvalScene)(void) = nullptr;
TOOLRECORD* (*_DVEX_extFindToolById)(int32_t) = nullptr;

DVX_MODULE hInstZorvi = nullptr;
DVX_WINDOW hWndZorvi = nullptr;
void* hPalZorvi = nullptr;
WINDOW* gWindow = nullptr;
// While this is null, the message code works in American.
PREFS* gPrefsPtr = nullptr;
TOOLCONTEXT* gTopContext = nullptr;
// Its toolId marks the cached texts of a tool's own messages; with no target they are stored
// without an owner.
TOOLCONTEXT* gTargetContext = nullptr;
TOOLCONTEXT* gPrevContext = nullptr;
void* gGrabTools = nullptr;
void* gTargetGrab = nullptr;
int32_t gNumGrabTools = 0;
ZORVIAPP* gZorvi = nullptr;
}

namespace {

// Stores the address found under `name` in `slot`; a missing name leaves the slot alone.
template <typename Slot>
void bind(Tcl_HashTable* table, const char* name, Slot& slot) {
    Tcl_HashEntry* entry = Tcl_FindHashEntry(table, name);
    // The cast checks nothing: the address stored under a name must be a function with exactly the
    // slot's signature.
    if (entry != nullptr) slot = reinterpret_cast<Slot>(Tcl_GetHashValue(entry));
}

}  // namespace

void ZorviImport(Tcl_HashTable* table) {
    if (table == nullptr) return;
    bind(table, "InitWait", _DVEX_InitWait);
    bind(table, "DoWait", _DVEX_DoWait);
    bind(table, "CloseWait", _DVEX_CloseWait);
    bind(table, "AnimDeleteAllAnimStamp", _DVEX_AnimDeleteAllAnimStamp);
    bind(table, "alrtAlert", _DVEX_alrtAlert);
    bind(table, "Emergency_exit", _DVEX_Emergency_exit);
    bind(table, "dataInvalScene", _DVEX_dataInvalScene);
    bind(table, "extFindToolById", _DVEX_extFindToolById);
}
