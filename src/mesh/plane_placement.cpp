// Turning a planar point list into the XY plane.
#include "dalvex/geometry.h"
#include "dalvex/mesh.h"
#include "dalvex/types.h"
#include "scene/point_math.h"

using namespace dalvex;

// A list without a normal (fewer than three points, all on a line) is left as it is.
void Placer_liste_planXY(POINT3D* points, int32_t n) {
    if (points == nullptr || n < 1) return;
    POINT3D normal;
    Normale_liste(&normal, points, n);
    if (normal.x == NO_COORD || normal.y == NO_COORD || normal.z == NO_COORD) return;
    BOX box = scene::emptyBox();
    for (int32_t i = 0; i < n; ++i) scene::growBox(box, points[i]);
    const POINT3D centre = scene::boxMiddle(box);
    const POINT3D up = {0, 0, 50};
    Orienter_liste(points, n, &centre, &normal, &up);
}
