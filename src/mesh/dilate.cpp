// Scaling of point arrays about a centre.
#include "dalvex/scaling.h"

extern "C" void Dilate_liste(POINT3D* points, int32_t count, const POINT3D* centre, const POINT3D* factors) {
    for (int32_t i = 0; i < count; ++i) {
        POINT3D& p = points[i];
        p.x = static_cast<float>((double(p.x) - centre->x) * factors->x + centre->x);
        p.y = static_cast<float>((double(p.y) - centre->y) * factors->y + centre->y);
        p.z = static_cast<float>((double(p.z) - centre->z) * factors->z + centre->z);
    }
}
