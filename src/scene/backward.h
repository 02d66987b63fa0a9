// Functions of the later layers that the scene objects call back: the NURBS records and the NURBS-driven shapes
// (selection seams, reversal, borders), point removal, the circles and orientation of the camera and spot icons,
// the derived-data cache, projection and the clock.
#pragma once

#include "dalvex/cache.h"
#include "dalvex/nurbs.h"
#include "dalvex/nurbs_shapes.h"
#include "dalvex/system.h"
#include "dalvex/types.h"
#include "dalvex/view.h"

extern "C" {
void RemoveOnePoint(GEN3D* mesh, int32_t index);
POINT3D* Creer_cercle(const POINT3D* centre, const POINT3D* normal, double radius, int32_t count);
bool Orienter_liste_vector(POINT3D* points, int32_t count, const POINT3D* centre, const POINT3D* from,
                           const POINT3D* to, const POINT3D* axis);
}
