// Turning a planar point list into the XY plane.
#include "dalvex/geometry.h"
#include "dalvex/mesh.h"
#include "dalvex/types.h"

// A list without a normal (fewer than three points, all on a line) is left as it is.
void Placer_liste_planXY(POINT3D* points, int32_t n) {
    if (points == nullptr || n < 1) return;
    POINT3D normal;
    Normale_liste(&normal, points, n);
    if (normal.x == NO_COORD || normal.y == NO_COORD || normal.z == NO_COORD) return;
    BOX box = {points[0].x, points[0].x, points[0].y, points[0].y, points[0].z, points[0].z};
    for (int32_t i = 1; i < n; ++i) {
        const POINT3D& p = points[i];
        if (p.x < box.xmin) box.xmin = p.x;
        if (p.x > box.xmax) box.xmax = p.x;
        if (p.y < box.ymin) box.ymin = p.y;
        if (p.y > box.ymax) box.ymax = p.y;
        if (p.z < box.zmin) box.zmin = p.z;
        if (p.z > box.zmax) box.zmax = p.z;
    }
    const POINT3D centre = {(box.xmin + box.xmax) / 2, (box.ymin + box.ymax) / 2, (box.zmin + box.zmax) / 2};
    const POINT3D up = {0, 0, 50};
    Orienter_liste(points, n, &centre, &normal, &up);
}
