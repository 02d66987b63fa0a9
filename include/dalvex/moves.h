/* Rigid changes of points and scene objects: translations of point arrays, boxes, object trees and their
 * selected points, rotations about an axis-parallel line or any axis, and series of moved and rotated copies.
 * Moving an object carries along everything that belongs to it: mesh and curve points, NURBS control points (the
 * shape is then resampled), the three points of spots and cameras, the local frame of meshes, and the boxes. No
 * function here changes an object's modification date. A rotation by a positive angle turns v towards u in the
 * plane of the two coordinates it changes. A call that allocates raises when memory runs out (see
 * dalvex/memory.h); every other failure is answered as its declaration says. */
#ifndef DALVEX_MOVES_H
#define DALVEX_MOVES_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/** Codes of Faire_tourner_forme. */
enum { SWAP_Y_Z = 5, SWAP_X_Z = 6 };

/** Rotates n points about the line through centre parallel to an axis (AXIS_X, AXIS_Y, AXIS_Z), given the sine
 *  s and cosine c of the angle: with (u, v) = (y, z), (x, z) or (x, y), u' = c.u + s.v and v' = c.v - s.u about
 *  the centre. Does nothing for another axis code or when |s| or |c| exceeds 2. */
DALVEX_API void Rotation_liste(POINT3D* points, int32_t n, const POINT3D* centre, double s, double c, int32_t axis);
/** Rotates n points by angle (radians, right-handed) about the line through centre along axis (normalised
 *  here). */
DALVEX_API void AxisRotationPts(POINT3D* points, int32_t n, double angle, const POINT3D* centre, const POINT3D* axis);
/** Rotates an object tree as Rotation_liste does points: only the selected points when some node has a
 *  selection, else everything, local frames included; then refreshes the boxes. */
DALVEX_API void Rotate_GEN3D(GEN3D* object, const POINT3D* centre, double s, double c, int32_t axis);
/** SWAP_Y_Z swaps y and z of every point of a shape or curve, SWAP_X_Z swaps x and z; other codes do
 *  nothing. */
DALVEX_API void Faire_tourner_forme(GEN3D* shape, int32_t code);
/** Adds (dx, dy, dz) to n points. */
DALVEX_API void Deplace_liste(POINT3D* points, int32_t n, double dx, double dy, double dz);
/** Translates a box by v; returns box. */
DALVEX_API BOX* Deplace_boite(BOX* box, const POINT3D* v);
/** Translates a whole tree by v, with its control points, camera and spot points and local frames. */
DALVEX_API void Move_GEN3D(GEN3D* object, const POINT3D* v);
/** Translates only the selected points of every node of a tree by v, then resamples and refreshes the boxes. */
DALVEX_API void Move_Occur(GEN3D* object, const POINT3D* v);
/** Move_Occur when some node of the tree has selected points, else Move_GEN3D. */
DALVEX_API void Offset_GEN3D(GEN3D* object, const POINT3D* v);
/** Adds (dx, dy) to the projected points of a shape or curve (nothing when it has none). */
DALVEX_API void Move_2D_REP3D(GEN3D* shape, int32_t dx, int32_t dy);
/** New array of n + 1 objects: a copy of object, then copies each moved by v and turned about centre by
 *  angles[0] about X, angles[1] about Y and angles[2] about Z relative to the one before (copy k is moved and
 *  turned k times). Shows progress through the host. The caller owns the array and the copies. */
DALVEX_API GEN3D** Move_Rotate(GEN3D* object, int32_t n, const POINT3D* v, const float angles[3],
                               const POINT3D* centre);

DALVEX_END_DECLS

#endif
