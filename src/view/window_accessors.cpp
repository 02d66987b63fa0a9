// Small accessors through which the host and the tools read the current window and its view: the scene split by
// visibility, the current object, the mouse record, eye, target, working plane and front flag.
#include "dalvex/memory.h"
#include "view/view_internal.h"

namespace {

/// The last arrays handed out; each is freed at the next call of its function, or by the clean-up at shut-down.
GEN3D** shownScene = nullptr;
GEN3D** hiddenScene = nullptr;
int32_t shownRegistered = 0;
int32_t hiddenRegistered = 0;

void winFreeScenes() {
    FreeSafe(shownScene);
    FreeSafe(hiddenScene);
    shownScene = hiddenScene = nullptr;
}

/// An untracked array of the window's top-level objects whose GEN3D_SHOWN bit equals shown; NULL when none.
GEN3D** sceneWhere(bool shown) {
    GEN3D** scene = gWindow ? gWindow->scene : nullptr;
    if (!scene) return nullptr;
    int32_t count = 0, total = 0;
    for (; scene[total]; ++total) count += ((scene[total]->flags & GEN3D_SHOWN) != 0) == shown;
    if (count == 0) return nullptr;
    auto* result = static_cast<GEN3D**>(AllocSafe(count + 1, sizeof(GEN3D*)));
    // The allocation may have flushed caches but never touches the scene, so the count still holds.
    int32_t k = 0;
    for (int32_t i = 0; i < total; ++i) {
        if (((scene[i]->flags & GEN3D_SHOWN) != 0) == shown) result[k++] = scene[i];
    }
    return result;
}

GEN3D** keptScene(GEN3D**& kept, int32_t& registered, bool shown) {
    if (!registered) TrashRegister(winFreeScenes, &registered);
    FreeSafe(kept);
    kept = nullptr;
    kept = sceneWhere(shown);
    return kept;
}

}  // namespace

using namespace dalvex;

GEN3D** winGetScene(void) {
    return keptScene(shownScene, shownRegistered, true);
}

GEN3D** winGetHidedScene(void) {
    return keptScene(hiddenScene, hiddenRegistered, false);
}

GEN3D* winGetCurrent(void) {
    if (!gWindow || !gWindow->current) return nullptr;
    return (gWindow->current->flags & GEN3D_SHOWN) ? gWindow->current : nullptr;
}

WINMOUSE* winGetMouse(void) {
    return &gWindow->mouse;
}
POINT3D* winGetEye(void) {
    return &currentView().eye;
}
POINT3D* winGetTarget(void) {
    return &currentView().target;
}
int32_t winGetPlane(void) {
    return currentView().plane;
}
bool winGetFront(void) {
    return currentView().front != 0;
}
uint8_t winNurbsMode(void) {
    return gWindow->nurbsMode;
}

int32_t windGetWindIndex(int32_t id) {
    if (!gZorvi || !gZorvi->windowIds) return -1;
    for (int32_t i = 0; i < gZorvi->windowCount; ++i) {
        if (gZorvi->windowIds[i] == id) return i;
    }
    return -1;
}
