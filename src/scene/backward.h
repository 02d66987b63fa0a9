// Functions of the later layers that the scene objects call back: the NURBS records that an object owns, the
// refresh of NURBS-driven points and selections, point removal, circles and orientation for the icons, the
// derived-data cache and projection. They are declared here once, as their families export them.
#pragma once

#include "dalvex/types.h"

extern "C" {
NURBS* Affecter_NURBS(const NURBS* curve);
Patch_NURBS* Affecter_Patch_NURBS(const Patch_NURBS* patch);
void Free_NURBS(NURBS* curve);
void Free_Patch_NURBS(Patch_NURBS* patch);
void Validate_NURBS(NURBS* curve, void* (*fn)(void*));
void Validate_PATCH_NURBS(Patch_NURBS* patch, void* (*fn)(void*));
POINT3D* GetCtrlPtREP3D(GEN3D* object, int32_t k);
void Update_NURBS_Selection(GEN3D* object);
bool Inverser_NURBS(GEN3D* curve);
GEN3D** Frontieres_Patch_REP3D(GEN3D* shape);
void RemoveOnePoint(GEN3D* mesh, int32_t index);
void tmpNotifyFree(GEN3D* object);
void Project_GEN3D(GEN3D* object);
uint32_t devClock(void);
}
