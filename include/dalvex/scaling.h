/* Scaling of points, boxes and object trees about a centre. A call that allocates raises when memory runs out
 * (see dalvex/memory.h); every other failure is answered as its declaration says. */
#ifndef DALVEX_SCALING_H
#define DALVEX_SCALING_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/// Scales count points in place about centre, per axis: p = (p - centre) * factors + centre, component by
/// component ("dilate a list").
DALVEX_API void Dilate_liste(POINT3D* points, int32_t count, const POINT3D* centre, const POINT3D* factors);

/// Scales a box about centre by factors (its 8 corners scaled, the bounds put back in order, so a negative factor
/// still gives a valid box). Returns box.
DALVEX_API BOX* Expand_BOX(BOX* box, const POINT3D* centre, const POINT3D* factors);
/// Scales an object tree in place about centre by factors, then resamples NURBS-driven shapes and refreshes the
/// boxes. When some node has selected points only those move; else shapes and curves scale their points, the
/// other objects (NURBS-driven shapes, cameras, spots) their markable points.
DALVEX_API void Expand_GEN3D(GEN3D* tree, const POINT3D* centre, const POINT3D* factors);
/// Expand_GEN3D by the uniform factor x^(-1/2) (x = 4 halves the size). Nothing for x <= 0.
DALVEX_API void Expand_Surface_GEN3D(GEN3D* tree, const POINT3D* centre, double x);
/// Expand_GEN3D by the uniform factor x^(-1/3) (x = 8 halves the size). Nothing for x <= 0.
DALVEX_API void Expand_Volume_GEN3D(GEN3D* tree, const POINT3D* centre, double x);
/// Scales the projected screen points of a shape or curve about the screen point centre: x' = fx (x - cx) + cx,
/// y' = fy (y - cy) + cy, rounded towards zero; the depths stay.
DALVEX_API void Expand_2D_REP3D(GEN3D* shape, double fx, double fy, const SCREENPOINT* centre);

DALVEX_END_DECLS

#endif
