// Functions of the later layers that the scene objects call back: the selection seams, reversal and borders of
// NURBS-driven objects, point removal, and the circles and orientation of the camera and spot icons. The NURBS
// records, the derived-data cache, projection and the clock come from their public headers.
//
// The reversal and the borders of NURBS-driven objects come with the commands on them; until they are linked in,
// these two references are weak and their callers test the address first.
#pragma once

#include "dalvex/cache.h"
#include "dalvex/nurbs.h"
#include "dalvex/system.h"
#include "dalvex/types.h"
#include "dalvex/view.h"

extern "C" {
void Update_NURBS_Selection(GEN3D* object);
__attribute__((weak)) bool Inverser_NURBS(GEN3D* curve);
__attribute__((weak)) GEN3D** Frontieres_Patch_REP3D(GEN3D* shape);
void RemoveOnePoint(GEN3D* mesh, int32_t index);
POINT3D* Creer_cercle(const POINT3D* centre, const POINT3D* normal, double radius, int32_t count);
bool Orienter_liste_vector(POINT3D* points, int32_t count, const POINT3D* centre, const POINT3D* from,
                           const POINT3D* to, const POINT3D* axis);
}
