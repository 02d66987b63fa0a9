/* Text resources of type "QUEL": files `QUEL/<name>` in the directory a module handle names (found without regard
 * to case), searched in the host's module hInstZorvi, then in the current tool's module. */
#ifndef DALVEX_RESOURCES_H
#define DALVEX_RESOURCES_H

#include "dalvex/export.h"

DALVEX_BEGIN_DECLS

/** Size in bytes of the resource; 0 when neither module holds it. */
DALVEX_API int32_t rsrcGetResourceSize(const char* name);

/** The resource's bytes in a new tracked block with a NUL added (freed with Free); NULL when neither module holds
 *  a readable one. Raises when memory runs out. */
DALVEX_API char* rsrcGetResource(const char* name);

/** Start of the next line: past the first carriage return or line feed and one more right after it (so an empty
 *  line after a bare line feed is skipped too). NULL when that is the end of the text, when the text ends before
 *  any line end, or for NULL. */
DALVEX_API char* rsrcGotoNextLine(const char* text);

/** Reads the big-endian 32-bit integer at source into *destination; returns source + 4. */
DALVEX_API const uint8_t* rsrcGetInt(const void* source, int32_t* destination);

DALVEX_END_DECLS

#endif
