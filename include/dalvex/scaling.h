/* Scaling of point arrays about a centre. */
#ifndef DALVEX_SCALING_H
#define DALVEX_SCALING_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/// Scales count points in place about centre, per axis: p = (p - centre) * factors + centre, component by
/// component ("dilate a list").
DALVEX_API void Dilate_liste(POINT3D* points, int32_t count, const POINT3D* centre, const POINT3D* factors);

/* ---------------------------------------------------------------- scaling objects */

/** Scales an object tree in place about `centre` by the per-axis `factors`: when some node of the tree has
 *  selected points, only the selected points; otherwise every point (the control points of NURBS-driven shapes,
 *  the points of cameras and spots). Then the shapes follow their NURBS again and the boxes are recomputed. */
DALVEX_API void Expand_GEN3D(GEN3D* tree, const POINT3D* centre, const POINT3D* factors);

DALVEX_END_DECLS

#endif
