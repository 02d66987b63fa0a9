// The axes of the working plane as the screen shows them: which coordinates run along u and v and which is the
// normal, and the feedback colours of the two in-plane axes. These differ from the fixed (u, v) pairs of the angle
// and arc functions: in the XZ plane seen from the side, u is z.
#include "geometry/plane_axes.h"
#include "view/view_internal.h"

using namespace dalvex;

namespace {

float* coordinate(POINT3D* p, int32_t axis) {
    return axis == 0 ? &p->x : (axis == 1 ? &p->y : &p->z);
}

int32_t feedbackColour(int32_t axis) {
    return axis == 0 ? FEEDBACK_X : (axis == 1 ? FEEDBACK_Y : FEEDBACK_Z);
}

}  // namespace

void getWorkingAxes(int32_t* u, int32_t* v, int32_t* normal, int32_t plane, bool front) {
    PlaneAxes axes;
    if (!workingAxes(plane, front, &axes)) return;
    *u = axes.u;
    *v = axes.v;
    *normal = axes.normal;
}

void getCurWorkingAxes(int32_t* u, int32_t* v, int32_t* normal) {
    const VIEW& view = currentView();
    getWorkingAxes(u, v, normal, view.plane, view.front != 0);
}

void getWorkingCoords(POINT3D* point, float** u, float** v, float** normal, int32_t plane, bool front) {
    PlaneAxes axes;
    if (!workingAxes(plane, front, &axes)) return;
    *u = coordinate(point, axes.u);
    *v = coordinate(point, axes.v);
    *normal = coordinate(point, axes.normal);
}

void getCurWorkingCoords(POINT3D* point, float** u, float** v, float** normal) {
    const VIEW& view = currentView();
    getWorkingCoords(point, u, v, normal, view.plane, view.front != 0);
}

int32_t feedGetUColor(int32_t plane, bool front) {
    PlaneAxes axes{0, 1, 2};
    workingAxes(plane, front, &axes);
    return feedbackColour(axes.u);
}

int32_t feedGetVColor(int32_t plane, bool front) {
    PlaneAxes axes{0, 1, 2};
    workingAxes(plane, front, &axes);
    return feedbackColour(axes.v);
}
