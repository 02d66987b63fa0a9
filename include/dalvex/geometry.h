/* Geometric primitives: vector arithmetic, distances, angles in a working plane, tolerant point equality and
 * order, normals, centres, arcs and circles, projections on lines and planes, world boxes and screen
 * rectangles.
 *
 * Conventions. Functions with a destination write it and return it; the destination may be one of the operands.
 * Scalars are doubles and results are rounded to float when stored. The geometric tolerance is 0.0001. Angles
 * are radians. Working planes are 4 (XY: u = x, v = y), 5 (XZ: u = x, v = z) and 6 (YZ: u = y, v = z); a
 * positive arc angle carries a point from v towards u. A facet is a pointer to [n, i1, ..., in] in a facet list.
 * A component equal to NO_COORD (-32000) marks a normal that could not be found. A call that allocates raises when
 * memory runs out (see dalvex/memory.h); every other failure is answered as its declaration says. */
#ifndef DALVEX_GEOMETRY_H
#define DALVEX_GEOMETRY_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/* ---------------------------------------------------------------- vector arithmetic */

/** The origin (0, 0, 0). */
extern DALVEX_API const POINT3D zero3D;

/// dst = a + b; returns dst.
DALVEX_API POINT3D* Add3D(POINT3D* dst, const POINT3D* a, const POINT3D* b);
/// dst = a - b; returns dst.
DALVEX_API POINT3D* Sub3D(POINT3D* dst, const POINT3D* a, const POINT3D* b);
/// dst = v * s; returns dst.
DALVEX_API POINT3D* Mul3D(POINT3D* dst, const POINT3D* v, double s);
/// dst = v / s (s is not tested); returns dst.
DALVEX_API POINT3D* Div3D(POINT3D* dst, const POINT3D* v, double s);
/// dst = -v; returns dst.
DALVEX_API POINT3D* Neg3D(POINT3D* dst, const POINT3D* v);
/// a += b; returns a.
DALVEX_API POINT3D* AddSelf3D(POINT3D* a, const POINT3D* b);
/// a -= b; returns a.
DALVEX_API POINT3D* SubSelf3D(POINT3D* a, const POINT3D* b);
/// v *= s; returns v.
DALVEX_API POINT3D* MulSelf3D(POINT3D* v, double s);
/// v /= s (s is not tested); returns v.
DALVEX_API POINT3D* DivSelf3D(POINT3D* v, double s);
/// Dot product ("scalar product").
DALVEX_API double Scalaire_POINTS3D(const POINT3D* a, const POINT3D* b);
/// Length of a vector ("norm").
DALVEX_API double Norme_POINT3D(const POINT3D* v);
/// dst = a x b (cross product); returns dst.
DALVEX_API POINT3D* Cross_POINTS3D(POINT3D* dst, const POINT3D* a, const POINT3D* b);
/// dst = a x b, the same as Cross_POINTS3D ("raw vector product"); returns dst.
DALVEX_API POINT3D* Produit_vect_brut(POINT3D* dst, const POINT3D* a, const POINT3D* b);
/// dst = a x b normalised as by Normalize_POINT3D ("vector product"); returns dst.
DALVEX_API POINT3D* Produit_vect(POINT3D* dst, const POINT3D* a, const POINT3D* b);
/// dst = (a + b) / 2; returns dst.
DALVEX_API POINT3D* MiddlePOINT3D(POINT3D* dst, const POINT3D* a, const POINT3D* b);
/// dst = mean of n points ("centre of gravity of a list"); n must be at least 1. Returns dst.
DALVEX_API POINT3D* Centre_gravite_liste(POINT3D* dst, const POINT3D* points, int32_t n);
/// -1 when x < 0, else 1 (zero gives 1).
DALVEX_API double Signe_float(double x);
/// Largest of n integers, never below 0 (the maximum starts at 0).
DALVEX_API int32_t MAX_liste(const int32_t* values, int32_t n);

/* ---------------------------------------------------------------- distances */

/// Euclidean distance of two points.
DALVEX_API double Distance3D(const POINT3D* a, const POINT3D* b);
/// |dx| + |dy| + |dz| of two points.
DALVEX_API double Distance3D_ABS(const POINT3D* a, const POINT3D* b);
/// Euclidean distance of two integer screen points.
DALVEX_API double Distance2D(const SCREENPOINT* p, const SCREENPOINT* q);
/// |dx| + |dy| of two integer screen points, computed in integers.
DALVEX_API double Distance2D_ABS(const SCREENPOINT* p, const SCREENPOINT* q);

/* ---------------------------------------------------------------- normalisation */

/// dst = (x, y, z) / L with L its length; a vector shorter than 0.0001 is stored unchanged. Returns dst.
DALVEX_API POINT3D* Vecteur_norme(POINT3D* dst, double x, double y, double z);
/// dst = v normalised as by Vecteur_norme ("normed vector"); returns dst.
DALVEX_API POINT3D* Vecteur_norme3D(POINT3D* dst, const POINT3D* v);
/// Normalises v in place as by Vecteur_norme; returns v.
DALVEX_API POINT3D* Normalize_POINT3D(POINT3D* v);

/* ---------------------------------------------------------------- angles */

/// Arc tangent of y/x with a tolerance: 0 when both are below 0.0001 in magnitude, a signed quarter turn when only
/// x is, else atan2(y, x).
DALVEX_API double Satan2(double y, double x);
/// Satan2 brought into [0, 2 pi): plus a full turn when y < 0 or the angle is negative.
DALVEX_API double atan2PI(double y, double x);
/// Angle from vector a to vector b in a working plane, turning u towards v, in [0, full turn). 0 for an unknown
/// plane.
DALVEX_API double Angle_2D(const POINT3D* a, const POINT3D* b, int32_t plane);
/// Opening angle of an arc about centre: the angle that carries p to q turning v towards u, in [0, full turn).
DALVEX_API double Angle_ouverture_arc(const POINT3D* p, const POINT3D* q, const POINT3D* centre, int32_t plane);
/// Cosine of the angle of two vectors, clamped to [-1, 1]; 1 when either is (nearly) null.
DALVEX_API double cosRAngle(const POINT3D* a, const POINT3D* b);
/// Unsigned angle of two vectors, in [0, pi].
DALVEX_API double RAngle(const POINT3D* a, const POINT3D* b);
/// dst = unit direction through the corner b of the path a, b, c (normalise(c - b) - normalise(a - b), normalised).
DALVEX_API POINT3D* Direction(POINT3D* dst, const POINT3D* a, const POINT3D* b, const POINT3D* c);
/// dst = v turned about the origin by angle in the working plane: (u cos + v sin, v cos - u sin). An unknown plane
/// copies v. Returns dst.
DALVEX_API POINT3D* Vect_angle_2D(POINT3D* dst, const POINT3D* v, double angle, int32_t plane);

/* ---------------------------------------------------------------- equality and order */

/// True when every coordinate differs by less than 0.0001.
DALVEX_API bool Egal_POINT3D(const POINT3D* a, const POINT3D* b);
/// True when every coordinate differs by less than tolerance.
DALVEX_API bool Egal_POINT3D_xx(const POINT3D* a, const POINT3D* b, double tolerance);
/// True when both indices of the edges are equal, in order.
DALVEX_API bool Egal_EDGE(const EDGE* a, const EDGE* b);
/// Sort order of points (two POINT3D pointers), -1, 0 or 1: equal when |dx| + |dy| + |dz| < 0.0003 in single
/// precision, else by x, then y, then z, a coordinate deciding only when it differs by 0.0001 or more. It is not
/// a strict order near the tolerance: sort with a routine that tolerates that.
DALVEX_API int32_t Compare_POINT3D(const void* a, const void* b);
/// Sort order of edges (two EDGE pointers) by first index, then second; -1, 0 or 1.
DALVEX_API int32_t Compare_EDGE(const void* a, const void* b);
/// True when v is a multiple of u (either sense) within tolerance per axis; false when either is null.
DALVEX_API bool ColinearVec(const POINT3D* u, const POINT3D* v, double tolerance);
/// ColinearVec of the vectors of two edges of a point array.
DALVEX_API bool ColinearEdges(const POINT3D* points, const EDGE* a, const EDGE* b, double tolerance);

/* ---------------------------------------------------------------- point arrays */

/// Inserts p into an array kept sorted by x, then y (points agreeing within 0.0001 in x and y form a run, newest
/// first), unless a point equal to p is already present. The array must have room for one more point. Returns
/// the index of p (found or inserted); *count grows by one on insertion; *moved is 1 when points were shifted.
DALVEX_API int32_t Insere_point_trie(POINT3D* array, const POINT3D* p, bool* moved, int32_t* count);
/// Rotates the point array of a shape or curve so that point first comes first ("change order"); edges and
/// facets are not renumbered. Nothing when first is out of range or the object has no points.
DALVEX_API void Change_ordre(GEN3D* object, int32_t first);

/* ---------------------------------------------------------------- normals */

/// Unit normal of the triangle a, b, c ((b - a) x (c - a), components below 0.0001 of the sides zeroed first);
/// a null product is returned as it is. Returns dst.
DALVEX_API POINT3D* Normale(POINT3D* dst, const POINT3D* a, const POINT3D* b, const POINT3D* c);
/// (b - a) x (c - a) with the same zeroing, not normalised ("triangle vector product"). Returns dst.
DALVEX_API POINT3D* ProduitVectorielTriangle(POINT3D* dst, const POINT3D* a, const POINT3D* b, const POINT3D* c);
/// Unit Newell normal of a facet of a point array, components below 0.0001 zeroed; a degenerate facet gives its
/// tiny raw sum. Returns dst.
DALVEX_API POINT3D* Normal_facet(POINT3D* dst, const POINT3D* points, const int32_t* facet);
/// Unit Newell normal of a facet of a shape. A degenerate facet gives NO_COORD on each axis along which its first
/// edge does not vary (all three for a facet of fewer than two points, and for a facet that names a point the
/// shape does not have or a point whose coordinates are not finite). Returns dst.
DALVEX_API POINT3D* Normal_facet_REP3D(POINT3D* dst, const GEN3D* shape, const int32_t* facet);
/// Unit normal of a polyline closed back to its first point. Fewer than 2 points: all NO_COORD; a straight
/// polyline: NO_COORD on each axis along which its first side does not vary. Returns dst.
DALVEX_API POINT3D* Normale_liste(POINT3D* dst, const POINT3D* points, int32_t n);
/// Normal of a scene object tree: the sum of its curves' and facets' normals (marked ones left out),
/// normalised. Spots and cameras add nothing. Returns dst.
DALVEX_API POINT3D* Normale_GEN3D(POINT3D* dst, const GEN3D* object);
/// Normale_liste of the corners of the object's selection box named by a facet [n, corner...]. Returns dst.
DALVEX_API POINT3D* Normal_BOX_GEN3D(POINT3D* dst, const GEN3D* object, const int32_t* facet);
/// True when p lies on the side the facet's normal points to, seen from the centre of the facet's box.
DALVEX_API bool Facette_vers(const POINT3D* p, const GEN3D* shape, const int32_t* facet);

/* ---------------------------------------------------------------- centres and per-vertex normals */

/// Mean of the facet's points ("centre of gravity of a facet"). Returns dst.
DALVEX_API POINT3D* Centre_gravite_facette(POINT3D* dst, const GEN3D* shape, const int32_t* facet);
/// Mean of the facet's true corners (points colinear with their neighbours left out); the plain mean when every
/// point is colinear. Returns dst.
DALVEX_API POINT3D* Barycenter_Facet_REP3D(POINT3D* dst, const GEN3D* shape, const int32_t* facet);
/// One normal per point of a curve (of its osculating plane), oriented alike. A new tracked array of the curve's
/// point count, freed with Free by the caller; NULL for a curve without points.
DALVEX_API POINT3D* OsculatorPlanes(const GEN3D* curve);

/* ---------------------------------------------------------------- arcs and circles */

/// count points from start about centre in a working plane, each turned from the previous by angle / (count - 1)
/// when last is 1 (the arc's end is included) and angle / count otherwise. A new tracked array freed with Free;
/// NULL when count <= 0. An unknown plane repeats start.
DALVEX_API POINT3D* Get_arc3D(const POINT3D* centre, const POINT3D* start, double angle, int32_t count, int32_t plane,
                              int32_t last);
/// count points of the full circle about centre through start, without repeated end. As Get_arc3D.
DALVEX_API POINT3D* Get_cercle3D(const POINT3D* centre, const POINT3D* start, int32_t count, int32_t plane);
/// count points of the circle of a radius about centre: type 1 in YZ, 2 in ZX, 3 in XY; another type gives
/// zeros. A new tracked array freed with Free; NULL when count <= 0.
DALVEX_API POINT3D* Get_cercle(const POINT3D* centre, double radius, int32_t count, int32_t type);
/// The arc from p1 to p2 about centre, with count points. *angle 0 on entry: the shorter way, the signed sweep
/// stored in *angle and its sense in *direction (1 or -1); otherwise the sense is taken from *direction. As
/// Get_arc3D for the array.
DALVEX_API POINT3D* Get_arc3D_Centre_2Points(const POINT3D* p1, const POINT3D* p2, const POINT3D* centre, int32_t count,
                                             int32_t plane, float* angle, int32_t* direction);
/// The arc from p1 through p2 to p3, with count points; writes its centre, its signed sweep and a direction (-1
/// when p2 lies more than a half turn from p1). NULL, writing nothing, when the points are colinear.
DALVEX_API POINT3D* Get_arc3D_3Points(const POINT3D* p1, const POINT3D* p2, const POINT3D* p3, int32_t count,
                                      int32_t plane, POINT3D* centre, float* angle, int32_t* direction);

/* ---------------------------------------------------------------- construction points in the working plane */

/// A point of the perpendicular bisector of a and b in the working plane (plane code and front flag as for
/// getWorkingCoords): the midpoint moved by half the chord turned a quarter turn. Returns dst.
DALVEX_API POINT3D* BissecteurPOINT3D(POINT3D* dst, const POINT3D* a, const POINT3D* b, int32_t plane, int32_t front);
/// The point at a distance from a along the line a -> b in the working plane, towards ref. Returns dst.
DALVEX_API POINT3D* pointOnSeg(POINT3D* dst, const POINT3D* a, const POINT3D* b, double distance, int32_t plane,
                               int32_t front, const POINT3D* ref);
/// Centre of the circle of a radius through a and b in the working plane of the current view, on the side of ref
/// (the centre and ref on the same side of the chord). Needs the current window. Returns dst.
DALVEX_API POINT3D* Centre_2points_rad(POINT3D* dst, const POINT3D* a, const POINT3D* b, double radius,
                                       const POINT3D* ref);

/* ---------------------------------------------------------------- projections */

/// Orthogonal projection of p on the line a b. Returns dst.
DALVEX_API POINT3D* OrthoProjOnLine(POINT3D* dst, const POINT3D* p, const POINT3D* a, const POINT3D* b);
/// Orthogonal projection of p on the plane through origin with the normal. Returns dst.
DALVEX_API POINT3D* OrthoProjOnPlane(POINT3D* dst, const POINT3D* p, const POINT3D* origin, const POINT3D* normal);
/// Projection of p on the line a b along direction (Intersect_2_Droites); dst is left as it was when the lines
/// do not meet. Returns dst.
DALVEX_API POINT3D* ParallelProjOnLine(POINT3D* dst, const POINT3D* p, const POINT3D* a, const POINT3D* b,
                                       const POINT3D* direction);
/// ParallelProjOnLine on the line of an edge of a point array. Returns dst.
DALVEX_API POINT3D* ParallelProjOnSegment(const POINT3D* points, const POINT3D* p, const EDGE* edge,
                                          const POINT3D* direction, POINT3D* dst);
/// dst = p + normalise(direction) * distance. Returns dst.
DALVEX_API POINT3D* ParallelPointAtDistance(POINT3D* dst, const POINT3D* p, const POINT3D* direction, double distance);
/// Distance from p to the segment a b, the foot of the perpendicular in *foot; -1 (foot unwritten) when the
/// foot falls beyond an end by more than 0.0001.
DALVEX_API double DistancePointEdge(const POINT3D* p, const POINT3D* a, const POINT3D* b, POINT3D* foot);
/// True when p lies within tolerance of the segment a b (DistancePointEdge).
DALVEX_API bool PointIntoEdge(const POINT3D* p, const POINT3D* a, const POINT3D* b, double tolerance);
/// Mixed product (normalise(a) x normalise(b)) . normalise(c).
DALVEX_API double ProduitMixte(const POINT3D* a, const POINT3D* b, const POINT3D* c);

/* ---------------------------------------------------------------- world boxes */

/// Makes the box empty (minima at the largest float, maxima at its negation). Returns box.
DALVEX_API BOX* InitBOX(BOX* box);
/// Extends box by the point p (point first). Returns box.
DALVEX_API BOX* UpdateBOXbyPOINT3D(const POINT3D* p, BOX* box);
/// Extends box by the box b. Returns box.
DALVEX_API BOX* UpdateBOXbyBox(const BOX* b, BOX* box);
/// Writes the 8 corners of a box in the corner numbering of BOX. Returns corners.
DALVEX_API POINT3D* BOXtoPOINT3D(const BOX* box, POINT3D* corners);
/// The box of 8 corners in the corner numbering of BOX (minima from corner 7, xmax from 6, ymax from 3, zmax from
/// 5). Returns box.
DALVEX_API BOX* POINT3DtoBOX(const POINT3D* corners, BOX* box);
/// The 12 edges of a box as pairs of corner numbers (a static table of the library).
DALVEX_API const EDGE* BOXtoEDGES(void);
/// The 6 faces of a box in facet-list form [4, a, b, c, d], each counter-clockwise seen from outside (a static
/// table of 30 integers of the library).
DALVEX_API const int32_t* BOXtoFACES(void);
/// True when a contains b within 0.0001 on every axis.
DALVEX_API bool IncludeBox(const BOX* a, const BOX* b);
/// True when b lies inside a with more than 0.0001 to spare on every side.
DALVEX_API bool StrictIncludeBox(const BOX* a, const BOX* b);
/// True when the boxes overlap on all three axes; touching and gaps below 0.0001 count as overlapping.
DALVEX_API bool IntersectBox(const BOX* a, const BOX* b);
/// The extents (dx, dy, dz) of Limit_GEN3D(object). Returns dst.
DALVEX_API POINT3D* Dimensions(POINT3D* dst, const GEN3D* object);
/// Box of n points. Returns dst.
DALVEX_API BOX* Limites_3D_liste(BOX* dst, const POINT3D* points, int32_t n);
/// Box of the points of a facet of a point array. Returns dst.
DALVEX_API BOX* Limit_Facet_Box(BOX* dst, const POINT3D* points, const int32_t* facet);
/// Box of the points of a facet of a shape. Returns dst.
DALVEX_API BOX* Limit_Facet_REP3D(BOX* dst, const GEN3D* shape, const int32_t* facet);
/// Box of the corners of the object's selection box named by a facet [n, corner...]. Returns dst.
DALVEX_API BOX* Limit_Facet_Box_GEN3D(BOX* dst, const GEN3D* object, const int32_t* facet);
/// Box of an object tree, from its points (stored boxes only for spots and cameras). Returns dst.
DALVEX_API BOX* Limit_GEN3D(BOX* dst, const GEN3D* object);
/// Box of n object trees, from their points (stored boxes only for spots and cameras). Returns dst.
DALVEX_API BOX* Limit_Array_GEN3D(BOX* dst, GEN3D* const* objects, int32_t n);
/// Box of the selected points of an object; the empty box when none is selected. Returns dst.
DALVEX_API BOX* Limites_3D_occur(BOX* dst, const GEN3D* object);
/// Centre of the base of the object's box: ((xmin + xmax) / 2, ymin, (zmin + zmax) / 2). Returns dst.
DALVEX_API POINT3D* Base_GEN3D(POINT3D* dst, const GEN3D* object);

/* ---------------------------------------------------------------- centres of boxes */

/// Centre of Limit_GEN3D(object). Returns dst.
DALVEX_API POINT3D* GC_GEN3D(POINT3D* dst, const GEN3D* object);
/// Centre of Limit_Array_GEN3D(objects, n). Returns dst.
DALVEX_API POINT3D* GC_Group_GEN3D(POINT3D* dst, GEN3D* const* objects, int32_t n);
/// Centre of the box of n points ("geometric centre of a list"). Returns dst.
DALVEX_API POINT3D* Centre_geometrique_liste(POINT3D* dst, const POINT3D* points, int32_t n);
/// Centre of the box of a facet of a shape. Returns dst.
DALVEX_API POINT3D* GC_Facet_REP3D(POINT3D* dst, const GEN3D* shape, const int32_t* facet);
/// Centre of the box of a facet of a shape ("centre of the shape's points"), as GC_Facet_REP3D. Returns dst.
DALVEX_API POINT3D* Cg_points_forme(POINT3D* dst, const GEN3D* shape, const int32_t* facet);
/// Centre of Limit_Facet_Box_GEN3D(object, facet). Returns dst.
DALVEX_API POINT3D* GC_Facet_Box_GEN3D(POINT3D* dst, const GEN3D* object, const int32_t* facet);
/// Centre of Limites_3D_occur(object); (0, 0, 0) when nothing is selected. Returns dst.
DALVEX_API POINT3D* Centre_geometrique_occur(POINT3D* dst, const GEN3D* object);

/* ---------------------------------------------------------------- screen extents (current view) */

/// Screen extents of the projected points of n shapes or curves, bounds inclusive, clamped to 16 bits. Starts at
/// (32000, 32000, -32000, -32000), which is also the answer for no points.
DALVEX_API BOITE_2D Limit_2D_Array(GEN3D* const* objects, int32_t n);
/// Screen extents of the 8 projected corners of Limit_GEN3D(object), as Limit_2D_Array.
DALVEX_API BOITE_2D Limit_2D_GEN3D(const GEN3D* object);
/// Box, in the view's projected space, of the projected corners of the boxes of the shown objects. Returns dst.
DALVEX_API BOX* Limites_Obs_scene(BOX* dst, GEN3D* const* objects, int32_t n);
/// The part of the world seen inside the screen inset by margin pixels, in the space of Limites_Obs_scene
/// (x and y bounds; the depth bounds are 0). Returns dst.
DALVEX_API BOX* Limites_ecran(BOX* dst, int32_t margin);

/* ---------------------------------------------------------------- screen rectangles */

/// True when xmin <= p.x < xmax and ymin <= p.y < ymax.
DALVEX_API bool PtInBOITE_2D(const BOITE_2D* r, const SCREENPOINT* p);
/// Moves the rectangle by the vector v. Returns true.
DALVEX_API bool OffsetBOITE_2D(BOITE_2D* r, const SCREENPOINT* v);
/// Shrinks the rectangle by dx on the left and right and dy at the top and bottom (grows it when negative).
/// Returns true.
DALVEX_API bool InsetBOITE_2D(BOITE_2D* r, int32_t dx, int32_t dy);
/// True when the rectangles overlap; rectangles that only touch overlap.
DALVEX_API bool SectBOITE_2D(const BOITE_2D* a, const BOITE_2D* b);
/// True when b lies inside a.
DALVEX_API bool InBOITE_2D(const BOITE_2D* a, const BOITE_2D* b);
/// True when the four bounds are equal.
DALVEX_API bool EqualBOITE_2D(const BOITE_2D* a, const BOITE_2D* b);

DALVEX_END_DECLS

#endif
