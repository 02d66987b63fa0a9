// The function slots through which plug-in tools call the host, their binding by name, and the shared tables.
#include <tcl.h>

#include <algorithm>
#include <iterator>

#include "plixovem.h"

extern "C" {
#define PLIXOVEM_DEFINE_SLOT(name) PLIXOVEM_FUNCTION _PXOV_##name = nullptr;
PLIXOVEM_BOUND_SLOTS(PLIXOVEM_DEFINE_SLOT)
PLIXOVEM_UNBOUND_SLOTS(PLIXOVEM_DEFINE_SLOT)
#undef PLIXOVEM_DEFINE_SLOT

// The host's own tool names are unknown here: every entry starts empty (filled at load), for the host to fill.
const char* gToolNames[PLIXOVEM_TOOL_NAME_COUNT] = {};
const char* gIOToolNames[3] = {"", "", nullptr};
const char* gDriverToolNames[1] = {nullptr};
const char* gPrefsToolNames[3] = {"", "", nullptr};
const char* gLocalToolNames[1] = {nullptr};
const char* menuLanguage[3] = {"English", "Francais", nullptr};

int32_t p_landscape = 0;
void* printInfos = nullptr;
PLIXOVEM_FUNCTION devprintbmap = nullptr;
PLIXOVEM_FUNCTION devprintfrect = nullptr;
PLIXOVEM_FUNCTION devprinttext = nullptr;
PLIXOVEM_FUNCTION devprintline = nullptr;
PLIXOVEM_FUNCTION devprintshape = nullptr;
PLIXOVEM_FUNCTION devprintcolor = nullptr;
PLIXOVEM_FUNCTION devprintdotlongdotline = nullptr;
PLIXOVEM_FUNCTION devprintdotdotline = nullptr;
PLIXOVEM_FUNCTION devprintrect = nullptr;
void* widgetClasses = nullptr;
int32_t widgetNumClasses = 0;
void* hFontZorvi = nullptr;
void* hDllInstance = nullptr;
}

namespace plixovem {
namespace {

const bool toolNamesEmpty = [] {
    std::fill(std::begin(gToolNames), std::end(gToolNames), "");
    return true;
}();

// Each slot adds one to a sum: the expansion is a bare "+1" by design.
#define PLIXOVEM_COUNT_SLOT(name) +1  // NOLINT(bugprone-macro-parentheses)
static_assert(0 PLIXOVEM_BOUND_SLOTS(PLIXOVEM_COUNT_SLOT) == PLIXOVEM_BOUND_SLOT_COUNT);
static_assert(0 PLIXOVEM_BOUND_SLOTS(PLIXOVEM_COUNT_SLOT)
                  PLIXOVEM_UNBOUND_SLOTS(PLIXOVEM_COUNT_SLOT) == PLIXOVEM_SLOT_COUNT);
#undef PLIXOVEM_COUNT_SLOT

// Stores the address found under `name` in `slot`; a missing name leaves the slot alone.
void bind(Tcl_HashTable* table, const char* name, PLIXOVEM_FUNCTION& slot) {
    Tcl_HashEntry* entry = Tcl_FindHashEntry(table, name);
    if (entry != nullptr) slot = reinterpret_cast<PLIXOVEM_FUNCTION>(Tcl_GetHashValue(entry));
}

}  // namespace
}  // namespace plixovem

void ToolsImport(Tcl_HashTable* table) {
    if (table == nullptr) return;
#define PLIXOVEM_BIND_SLOT(name) plixovem::bind(table, #name, _PXOV_##name);
    PLIXOVEM_BOUND_SLOTS(PLIXOVEM_BIND_SLOT)
#undef PLIXOVEM_BIND_SLOT
}
