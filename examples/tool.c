/* A plug-in tool: a module the host loads at run time. It links only the bridge and the kernel, and reaches the
 * host through the bridge's slots, each cast to the host function's own type. This one draws a ring around the
 * scene and hands it to the host. */
#include "dalvex.h"
#include "plixovem.h"

/* The host's functions as this tool knows them: the types are the host's, published with its tool kit. */
typedef const TOOLRECORD* (*FindToolByName)(const char* name);
typedef int32_t (*MakeAlert)(const char* text);
typedef void (*CheckIn)(GEN3D* object);

/** The tool's entry point, found by the host by name. Answers 0 on success. */
__attribute__((visibility("default"))) int32_t exampleToolRun(float radius);

int32_t exampleToolRun(float radius) {
    const TOOLRECORD* self = ((FindToolByName)_PXOV_extFindToolByName)("ring");
    if (self == NULL) return 1;
    const POINT3D centre = {0, 0, 0}, onRing = {radius, 0, 0};
    GEN3D* ring = Cercle_NURBS_to_REP3D(&centre, &onRing, 16, PLANE_XZ);
    if (ring == NULL) return 1;
    ring->color[0] = 200;
    ring->color[1] = 60;
    ring->color[2] = 40;
    ((CheckIn)_PXOV_CheckIn_GEN3D)(ring);
    ((MakeAlert)_PXOV_alrtMakeAlert1)(self->name);
    return 0;
}
