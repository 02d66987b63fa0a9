// The refresh of NURBS-driven shapes, which moves call back after their control points moved. Its family
// declares it in no public header yet.
#pragma once

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

DALVEX_API bool Update_Forme(GEN3D* object);

DALVEX_END_DECLS
