/* Scaling of point arrays about a centre. */
#ifndef DALVEX_SCALING_H
#define DALVEX_SCALING_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/// Scales count points in place about centre, per axis: p = (p - centre) * factors + centre, component by
/// component ("dilate a list").
DALVEX_API void Dilate_liste(POINT3D* points, int32_t count, const POINT3D* centre, const POINT3D* factors);

DALVEX_END_DECLS

#endif
