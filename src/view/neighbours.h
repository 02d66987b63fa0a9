// Functions of neighbouring families that the view, moves and notification code call. Declared here until their
// public headers exist.
#pragma once

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

DALVEX_API bool Update_Forme(GEN3D* object);
DALVEX_API BOX* Limit_Array_GEN3D(BOX* dst, GEN3D* const* objects, int32_t n);
DALVEX_API uint32_t devClock(void);

DALVEX_END_DECLS
