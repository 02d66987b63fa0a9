/* Measures of meshes and polylines, intersections of lines, segments and planes, the point-in-convex-polygon
 * test, the search for a point shared by two objects, and the snapping together of nearby points of meshes. A call
 * that allocates raises when memory runs out (see dalvex/memory.h); every other failure is answered as its
 * declaration says. */
#ifndef DALVEX_MEASURES_H
#define DALVEX_MEASURES_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/** Principal planes of Determine_plan_plus_perp (negated when the normal points the other way). */
enum { PRINCIPAL_PLANE_XY = 4, PRINCIPAL_PLANE_XZ = 5, PRINCIPAL_PLANE_YZ = 6 };

/* The mesh measures below read a shape only when its body is sound: every facet and edge names a point of it,
 * and every coordinate is a finite number. A shape that is not measures 0 (and is not closed). */

/** Results of Intersect_arete_plan. */
enum {
    EDGE_PLANE_NONE = 0,     /**< both ends on one side, or both on the plane */
    EDGE_PLANE_FIRST = 1,    /**< the first end lies on the plane */
    EDGE_PLANE_SECOND = 2,   /**< the second end lies on the plane */
    EDGE_PLANE_CROSSING = 3, /**< the ends lie on opposite sides; the crossing is written */
};

/// Summed length of the border of a shape: the edges that have fewer than two facets. 0 for a closed shape.
DALVEX_API float PerimetreForme(const GEN3D* shape);
/// Area of a facet of a shape (a facet is [n, i1, ..., in] in its facet list); 0 for a degenerate facet, and for
/// one that names a point the shape does not have.
DALVEX_API double AireFormeFacette(const GEN3D* shape, const int32_t* facet);
/// Summed area of all the facets of a shape ("developed area").
DALVEX_API float AireDeveloppeeForme(const GEN3D* shape);
/// Volume enclosed by a shape's facets (the absolute value of the divergence sum; meaningful for a closed,
/// consistently wound mesh).
DALVEX_API double VolumeForme(const GEN3D* shape);
/// Length of a polyline of n points, closed back to its first point when closed is true. 0 below two points.
DALVEX_API double Longueur_courbe(const POINT3D* points, int32_t n, bool closed);
/// True when every edge of the shape has two facets (false for a shape whose body is not sound).
DALVEX_API bool IsClosed(const GEN3D* shape);
/// Writes to *plane the principal plane (4 XY, 5 XZ, 6 YZ) most facing the triangle, negated when its normal
/// points against the plane's positive orientation (for 4: -z, for 5: +y, for 6: -x).
DALVEX_API void Determine_plan_plus_perp(const POINT3D* p1, const POINT3D* p2, const POINT3D* p3, int32_t* plane);

/// Edge a-b against the plane n.p = d (q a point of it): one of EDGE_PLANE_*; for a crossing the point is in
/// *out (EDGE_PLANE_NONE when it could not be found).
DALVEX_API int32_t Intersect_arete_plan(const POINT3D* n, double d, const POINT3D* q, const POINT3D* a,
                                        const POINT3D* b, POINT3D* out);
/// Line through p0 along direction against the plane through q with normal n: 1 and the point in *out, or 0.
DALVEX_API int32_t Intersect_droite_plan(const POINT3D* direction, const POINT3D* n, const POINT3D* p0,
                                         const POINT3D* q, POINT3D* out);
/// Lines a1 -> a2 and b1 -> b2: 1 with *out = a1 + t (a2 - a1) and the parameters *t and *u on the two lines, or
/// 0 when the directions are equal or no coordinate plane separates them. For skew lines out lies on the first.
DALVEX_API int32_t Intersect_2_Droites(const POINT3D* a1, const POINT3D* a2, const POINT3D* b1, const POINT3D* b2,
                                       POINT3D* out, double* t, double* u);
/// Segments a1-a2 and b1-b2 intersected in the XY plane (z is ignored). touch: an end lying inside the other
/// segment is an intersection; noEnds: a crossing at an end point is not; inside: the crossing must lie on
/// segment a too (otherwise a is taken as an infinite line). True with the crossing in *out (its z is left as it
/// was unless an end point is returned); false, with out x and y at -3.4028235e38 when no crossing exists.
DALVEX_API bool Intersection_3D(const POINT3D* a1, const POINT3D* a2, const POINT3D* b1, const POINT3D* b2,
                                POINT3D* out, bool touch, bool noEnds, bool inside);
/// Intersection_3D of four integer screen points with every option off; the crossing in *out (z = 0).
DALVEX_API bool Intersection_2D(const SCREENPOINT* a1, const SCREENPOINT* a2, const SCREENPOINT* b1,
                                const SCREENPOINT* b2, POINT3D* out);
/// True when p is a vertex of the convex polygon of n points, or lies inside it (the angles seen from p add up
/// to a full turn within 0.01).
DALVEX_API bool Pt3dInsideConvexFace(const POINT3D* p, const POINT3D* polygon, int32_t n);
/// The first point shared by two object trees: for each markable point of b in order, a's centre and then a's
/// markable points are tried. Returns the address of a's point (its centre field when *ia is -2), with the
/// indices of the two points in *ia and *ib; NULL and -1, -1 when there is none.
DALVEX_API POINT3D* CommonPtGEN3D(GEN3D* a, GEN3D* b, int32_t* ia, int32_t* ib);
/// Moves points of n meshes that lie within tolerance (per axis, chained) of points of other meshes to their
/// common mean, so that the meshes meet. Reports progress to the host.
DALVEX_API void AutoSnapping(GEN3D** shapes, int32_t n, double tolerance);

DALVEX_END_DECLS

#endif
