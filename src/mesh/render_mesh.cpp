// The render mesh record: freeing what it holds, and leaving to the derived-data cache what the cache owns.
#include "dalvex/memory.h"
#include "dalvex/nurbs.h"
#include "dalvex/surfaces.h"

extern "C" {

void Generate_Close(Generate* record) {
    if (!record) return;
    if (!record->cached) {
        Free(record->points);
        Free(record->facets);
        Free(record->facetNormals);
        Free(record->vertexNormals);
    }
    Free(record->edges);
    Free(record->pointMap);
    Free_NURBS(record->nurbs);
    Free_Patch_NURBS(record->patch);
    Free(record);
}

}  // extern "C"
