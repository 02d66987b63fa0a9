/* Primitive builders: circles, spheres, boxes, grids and rectangles, holes added to a facet or a curve, and the
 * segment frames that carry one segment's frame onto another. A call that allocates raises when memory runs out
 * (see dalvex/memory.h); every other failure is answered as its declaration says. */
#ifndef DALVEX_PRIMITIVES_H
#define DALVEX_PRIMITIVES_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/** `count` points of the circle of a radius about a centre, in the plane normal to `normal`. A new tracked
 *  array freed with Free; NULL when count <= 0. */
DALVEX_API POINT3D* Creer_cercle(const POINT3D* centre, const POINT3D* normal, double radius, int32_t count);

/** A sphere mesh of a radius about a centre: 2a - 2 meridians and the poles along Z for the working plane 5 (XZ),
 *  along Y for the others; quads between meridians, the caps as quads that repeat their pole. Its points-per-row
 *  field holds -a. A new shape freed with Free_GEN3D; NULL when a < 3 or the plane code is not 4, 5 or 6. A
 *  sphere too large for the memory (its counts beyond 32 bits included) raises out of memory. */
DALVEX_API GEN3D* Creer_sphere(double radius, int32_t a, const POINT3D* centre, int32_t plane);

/** A box of sizes dx, dy, dz whose bottom face (y minimum) is centred at `base`: 8 points and 6 outward quads,
 *  the top (y maximum) and the bottom last. Its edges are not built (see Cree_aretes_forme). A new shape freed
 *  with Free_GEN3D. */
DALVEX_API GEN3D* Creer_cube(double dx, double dy, double dz, const POINT3D* base);

/** A flat grid of nu x nv quads from `origin` with steps du and dv along the u and v axes of a working plane (as
 *  getWorkingCoords gives them for `plane` and `front`), with its edges. A new shape freed with Free_GEN3D; NULL
 *  when |du| or |dv| is below 0.0001, a count is not positive or the plane code is unknown. A grid too large
 *  for the memory (its counts beyond 32 bits included) raises out of memory. */
DALVEX_API GEN3D* Creer_grille(const POINT3D* origin, double du, double dv, int32_t nu, int32_t nv, int32_t plane,
                               bool front);

/** A closed four-point curve: the corner, then the corner moved by du along u, by du and dv, and by dv along v
 *  (working-plane axes of `plane` and `front`). A new curve freed with Free_GEN3D; NULL when |du| or |dv| is
 *  below 0.0001 or the plane code is unknown. */
DALVEX_API GEN3D* Creer_rect(const POINT3D* corner, double du, double dv, int32_t plane, bool front);

/** Adds the hole outline `points` (count points) to a shape's facet or to a curve. A shape: the outline's points
 *  are appended and the facet, moved to the end of the facet list, enters the hole along a bridge from its point
 *  nearest the outline's first point and comes back; returns the moved facet's entry. A shape without points
 *  takes the outline as its one facet; returns the facet list. A curve: the outline is spliced in after its point
 *  nearest the outline's first point, the selection dropped, the edges left to the caller; returns NULL. NULL,
 *  with nothing changed, for count < 1, a facet pointer outside the shape's facet list, or another kind. */
DALVEX_API int32_t* AddHole_REP3D(GEN3D* object, int32_t* facet, const POINT3D* points, int32_t count);

/** Builds the module-wide segment-frame transform that takes the segment b0-b1 onto the direction of a0-a1 at
 *  a0, with `up` lying in the plane of the first turn. Returns 0. Not re-entrant. */
DALVEX_API int32_t Prepare_trans(const POINT3D* a0, const POINT3D* a1, const POINT3D* b0, const POINT3D* b1,
                                 const POINT3D* up);
/** Applies the last segment-frame transform (the identity before the first) to a shape's points in place. */
DALVEX_API void Transforme(GEN3D* shape);

/** Whether two segments of polygon chains miss each other in the x-z plane (y ignored): segment a-b, with aPrev
 *  the point before a on its chain, and segment c-d, with cPrev the point before c. 1 when they do not cross; 0
 *  when they cross or run over each other in the same direction. */
DALVEX_API uint8_t CheckSegmentsCrossing(const POINT3D* aPrev, const POINT3D* a, const POINT3D* b, const POINT3D* cPrev,
                                         const POINT3D* c, const POINT3D* d);

DALVEX_END_DECLS

#endif
