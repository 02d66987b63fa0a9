// Extents of objects on the screen and of the screen in the world, through the current view.
#include <algorithm>
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/view.h"
#include "geometry/box_ops.h"
#include "scene/mesh.h"

using namespace dalvex;

namespace {

constexpr BOITE_2D kNoExtent = {32000, 32000, -32000, -32000};

// Screen coordinates beyond the 16 bits of a rectangle are held at its limits rather than wrapped.
int16_t clamp16(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

void extend(BOITE_2D& r, int32_t x, int32_t y) {
    if (x < r.xmin) r.xmin = clamp16(x);
    if (y < r.ymin) r.ymin = clamp16(y);
    if (x > r.xmax) r.xmax = clamp16(x);
    if (y > r.ymax) r.ymax = clamp16(y);
}

POINT3D lastProjected(const VIEW& view) {
    return POINT3D{static_cast<float>(view.lastProjected[0]), static_cast<float>(view.lastProjected[1]),
                   static_cast<float>(view.lastProjected[2])};
}

}  // namespace

extern "C" {

BOITE_2D Limit_2D_Array(GEN3D* const* objects, int32_t n) {
    BOITE_2D r = kNoExtent;
    for (int32_t i = 0; i < n; ++i) {
        const GEN3D* object = objects[i];
        if (!object || !(object->flags & (GEN3D_SHAPE | GEN3D_CURVE)) || !object->mesh.projected) continue;
        for (int32_t k = 0; k < object->mesh.pointCount; ++k)
            extend(r, object->mesh.projected[k].x, object->mesh.projected[k].y);
    }
    return r;
}

BOITE_2D Limit_2D_GEN3D(const GEN3D* object) {
    BOX box;
    POINT3D corners[8];
    BOXtoPOINT3D(Limit_GEN3D(&box, object), corners);
    BOITE_2D r = kNoExtent;
    // An object without points has the empty box, whose corners lie at the largest float: nothing to show.
    if (box.xmin > box.xmax) return r;
    for (const POINT3D& c : corners) {
        PROJPOINT p;
        Project_POINT3D(&p, &c);
        extend(r, p.x, p.y);
    }
    return r;
}

BOX* Limites_Obs_scene(BOX* dst, GEN3D* const* objects, int32_t n) {
    BOX box = emptyBox();
    const VIEW* view = GET_VIEW();
    for (int32_t i = 0; i < n; ++i) {
        if (!objects[i] || !(objects[i]->flags & GEN3D_SHOWN)) continue;
        POINT3D corners[8];
        BOXtoPOINT3D(&objects[i]->box, corners);
        for (const POINT3D& c : corners) {
            PROJPOINT p;
            Project_POINT3D(&p, &c);
            extend(box, lastProjected(*view));
        }
    }
    return &(*dst = box);
}

BOX* Limites_ecran(BOX* dst, int32_t margin) {
    const VIEW* view = GET_VIEW();
    const int32_t w = static_cast<int32_t>(view->viewport[0]), h = static_cast<int32_t>(view->viewport[1]);
    const SCREENPOINT screen[4] = {{margin, h / 2}, {w - margin, h / 2}, {w / 2, margin}, {w / 2, h - margin}};
    // The plane through the target across the view's dominant axis.
    float seen[4][2];
    for (int k = 0; k < 4; ++k) {
        POINT3D world;
        if (view->looksVertical)
            Inverse_ptY(&world, screen[k].x, screen[k].y, view->target.y);
        else if (view->front)
            Inverse_ptZ(&world, screen[k].x, screen[k].y, view->target.z);
        else
            Inverse_ptX(&world, screen[k].x, screen[k].y, view->target.x);
        PROJPOINT p;
        Project_POINT3D(&p, &world);
        seen[k][0] = static_cast<float>(view->lastProjected[0]);
        seen[k][1] = static_cast<float>(view->lastProjected[1]);
    }
    *dst = BOX{seen[0][0], seen[1][0], seen[2][1], seen[3][1], 0, 0};
    return dst;
}

}  // extern "C"
