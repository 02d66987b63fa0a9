// Functions of neighbouring families that the view, moves and notification code call. Declared here until their
// public headers exist.
#pragma once

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

DALVEX_API void Update_Box_GEN3D(GEN3D* object);
DALVEX_API GEN3D* Copy_GEN3D(GEN3D* object);
DALVEX_API int32_t occurGetMax(const GEN3D* object);
DALVEX_API POINT3D* occurGetPoint(GEN3D* object, int32_t index);
DALVEX_API bool dataGroupHasOccur(const GEN3D* tree);
DALVEX_API bool Update_Forme(GEN3D* object);
DALVEX_API BOX* Limit_Array_GEN3D(BOX* box, GEN3D** objects, int32_t n);
DALVEX_API uint32_t devClock(void);

DALVEX_END_DECLS
