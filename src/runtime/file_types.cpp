// File types by extension.
#include <strings.h>

#include "dalvex/files.h"

namespace {

// Turns an extension into a type number by walking a fixed table from the top until a row's text
// matches. The table is constant, so a lookup changes no state, and a new type needs a row there
// to be found.
struct Extension {
    const char* text;
    int32_t type;
};

// The first matching row wins. Type 19 repeats ".db", which type 8 takes first, so no extension gives 19.
constexpr Extension kExtensions[] = {
    {".x", FILETYPE_X},       {".2D", FILETYPE_2D},     {".xsh", FILETYPE_XSH},   {".list", FILETYPE_LIST},
    {".f", FILETYPE_F},       {".db", FILETYPE_DB},     {".dxf", FILETYPE_DXF},   {".tcl", FILETYPE_TCL},
    {".3dgf", FILETYPE_3DGF}, {".pict", FILETYPE_PICT}, {".ai", FILETYPE_AI},     {".eps", FILETYPE_EPS},
    {".xtcl", FILETYPE_XTCL}, {".igs", FILETYPE_IGS},   {".stl", FILETYPE_STL},   {".xx", FILETYPE_XX},
    {".db", FILETYPE_DB2},    {".tds", FILETYPE_TDS},   {".hpl", FILETYPE_HPL},   {".rd3", FILETYPE_RD3},
    {".rib", FILETYPE_RIB},   {".k3D", FILETYPE_K3D},   {".fact", FILETYPE_FACT}, {".b3d", FILETYPE_B3D},
    {".dll", FILETYPE_DLL},   {".mov", FILETYPE_MOV},   {".mv", FILETYPE_MV},
};

}  // namespace

int32_t ioExtToFiletype(const char* extension) {
    if (extension == nullptr) return FILETYPE_NONE;
    for (const Extension& row : kExtensions) {
        // The whole text must match, dot included but case ignored: ".TCL" gives FILETYPE_TCL,
        // "tcl" gives FILETYPE_NONE.
        if (strcasecmp(row.text, extension) == 0) return row.type;
    }
    return FILETYPE_NONE;
}
