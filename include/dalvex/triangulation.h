/* Polygon triangulation, the scan-line inside test of a 2D outline, and the convex split of facets. A call that
 * allocates raises when memory runs out (see dalvex/memory.h); every other failure is answered as its declaration
 * says. Trianguler_forme, Convexify_GEN3D and Convex_GEN3D raise message 48899 for a tree holding a mesh whose
 * body is not sound (see REP3D), before anything is changed. */
#ifndef DALVEX_TRIANGULATION_H
#define DALVEX_TRIANGULATION_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/* ---------------------------------------------------------------- scan-line inside test */

/** Makes the current outline (one at a time, module-wide) from n points given as pairs of ints (x, y): edge i
 *  runs from point i to point i + 1, the last back to point 0. Replaces the previous outline; n <= 0 gives an
 *  empty outline, in which nothing is inside. */
DALVEX_API void Make_seg_list(const int32_t* points, int32_t n);
/** As Make_seg_list from the x and y of n points. */
DALVEX_API void Make_seg_list_POINT3D(const POINT3D* points, int32_t n);
/** Frees the current outline; it is empty afterwards. */
DALVEX_API void Release_seg_list(void);
/** 1 when (x, y) lies inside the current outline or on its boundary within 0.0001, else 0. */
DALVEX_API uint8_t Inside_seg_list_FLOAT(double x, double y);
/** Inside_seg_list_FLOAT of a point given as two ints (x, y). */
DALVEX_API uint8_t Inside_seg_list(const int32_t* point);

/* ---------------------------------------------------------------- triangulation */

/** The turn of the corner a, b, c of an index polygon, given by the caller of triangul: positive when the corner
 *  turns the polygon's way, 0 when it is degenerate (collinear or repeated points), negative when reflex. */
typedef double (*TriangulTurn)(int32_t a, int32_t b, int32_t c);

/** Triangulates the polygon of n index values (the geometry is known only through `turn`). Writes triples of
 *  index values into `triangles` (room for n - 2 triangles) and returns their number; -1 when fewer than three
 *  usable corners remain. The index array is compacted in place: degenerate corners are removed. A convex
 *  polygon becomes a fan from its first index. */
DALVEX_API int32_t triangul(int32_t* indices, int32_t n, int32_t* triangles, TriangulTurn turn);

/** Triangulates one planar 3D polygon of n points (not changed). Returns a new tracked array of three positions
 *  per triangle, which the caller frees with Free also on failure; *count receives the number of triangles, -1
 *  on failure (fewer than three points, three with two equal, or no triangulation found). When redundant points
 *  (repeated or on a straight side) were left out, *map receives a new array (freed with Free) giving for each
 *  position the point's index among the n given, else NULL. The triangles cover the polygon exactly once, for
 *  outlines that enter holes along bridges as well. */
DALVEX_API int32_t* Trianguler(const POINT3D* points, int32_t n, int32_t* count, int32_t** map);

/** A choice of the facets that Trianguler_forme keeps as they are: sets *keep non-zero for a facet to keep.
 *  facet points at the facet's entry [n, indices...] of the mesh, number is its rank. */
typedef int32_t (*FacetKeepTest)(const GEN3D* mesh, const int32_t* facet, int32_t number, uint8_t* keep);

/** A triangulated copy of an object tree (freed with Free_GEN3D). Facets that `keep` (may be NULL) chooses stay as
 *  they are; the others become triangles. noConvexify 0: the copy is first convexified (Convexify_GEN3D with
 *  `marks`) and the facets triangulated by Trianguler; otherwise they are fanned by FanTriangulateFacet. When
 *  edgeFlags is given it receives a new array (Free) of one byte per corner of the top mesh's result facets: 1
 *  where the side from that corner is a side of the source facet (0 for kept facets), NULL for a group. A mesh
 *  with a NURBS patch, and anything but a mesh, comes back as a plain copy. The result has no edges. A facet that
 *  cannot be triangulated is left out. */
DALVEX_API GEN3D* Trianguler_forme(const GEN3D* object, FacetKeepTest keep, uint8_t** edgeFlags, uint8_t noConvexify,
                                   int32_t marks);

/** Keep test: keeps the planar (and the degenerate) facets; returns IsNotFacetteGauche of the facet. */
DALVEX_API int32_t Trianguler_facettes_gauches(const GEN3D* mesh, const int32_t* facet, int32_t number, uint8_t* keep);
/** Keep test: keeps the facets of fewer than 5 points; returns *keep. */
DALVEX_API int32_t Trianguler_faces_a_N_points(const GEN3D* mesh, const int32_t* facet, int32_t number, uint8_t* keep);
/** Keep test: keeps the planar facets of at most 4 points; returns *keep. */
DALVEX_API int32_t Trianguler_faces_gauches_ou_a_N_points(const GEN3D* mesh, const int32_t* facet, int32_t number,
                                                          uint8_t* keep);

/** Appends the triangles of one facet of `mesh` to the shape `result`, whose points must start with the mesh's:
 *  a triangle as it is, a quad as two triangles, a larger facet split into convex pieces each fanned around its
 *  centre (the centres and the split points appended to the result's points). */
DALVEX_API void FanTriangulateFacet(const GEN3D* mesh, const int32_t* facet, GEN3D* result);

/* ---------------------------------------------------------------- convex split */

/** 1 when the facet [n, indices...] is convex (three points or fewer always are), else 0. A convex facet that
 *  turns against its normal has its index order reversed in place. */
DALVEX_API int32_t MyConvexPolygon(int32_t* facet, const POINT3D* points);

/** Splits a facet at its reflex corners into convex pieces (SplitFacetAtReflexCorners without marks). */
DALVEX_API int32_t SplitNonConvexFac(int32_t* facet, POINT3D** points, int32_t* pointCount, int32_t** pieces);

/** Splits a facet into convex pieces by extending, at each reflex corner, the side arriving there until it meets
 *  the opposite boundary. New points are appended to *points (a tracked block that may move; *pointCount grows).
 *  marks (may be NULL) is a selection of *pointCount marks that grows with the points: the new points and the
 *  reflex corners they start from are marked selected. *pieces receives a new array (Free) of the pieces, each
 *  [n, indices...], one after the other. Returns the number of pieces (1 and the facet itself when it has no
 *  corner that can be cut). The facet's order may be reversed to run with its normal. */
DALVEX_API int32_t SplitFacetAtReflexCorners(int32_t* facet, POINT3D** points, int32_t* pointCount, OCCUR* marks,
                                             int32_t** pieces);

/** Splits every non-convex facet of more than four points of the meshes of an object tree into convex pieces,
 *  in place. With withMarks non-zero the selection of a split mesh becomes the new points and the reflex corners
 *  they start from. The edges of a changed mesh are rebuilt and its break bytes dropped. Returns 0. */
DALVEX_API int32_t Convexify_GEN3D(GEN3D* object, int32_t withMarks);

/** A convex copy of an object tree, the original unchanged: a group becomes a new group of the converted children
 *  in the same order, a mesh a new mesh whose facets are all convex (same surface; a face that cannot be cut
 *  stays whole), a curve or any other object a plain copy. The caller owns the result (Free_GEN3D); NULL for NULL
 *  or a mesh without a usable facet. Inconsistent geometry raises message 48899. */
DALVEX_API GEN3D* Convex_GEN3D(const GEN3D* object);

/** One facet of a mesh ([n, indices...] into its points) as a new mesh of convex facets covering it. The caller
 *  owns the result (Free_GEN3D); NULL when the facet has fewer than three distinct points or an index out of
 *  range. A facet whose points are all on one line raises message 48899. */
DALVEX_API GEN3D* Convex_Facet(const GEN3D* mesh, const int32_t* facet);

DALVEX_END_DECLS

#endif
