/* Shapes that follow their NURBS: curve objects that own a NURBS curve and mesh objects that own a patch, their
 * points always a sampling of the record, and the modelling commands that act on them through their records.
 *
 * A maker takes over the record it is given (the shape frees it with Free_GEN3D, which also frees a record that
 * no shape can be made from). New objects belong to the caller (Free_GEN3D; arrays of objects also with Free). A
 * call that allocates raises when memory runs out (see dalvex/memory.h); every other failure is answered as its
 * declaration says. */
#ifndef DALVEX_NURBS_SHAPES_H
#define DALVEX_NURBS_SHAPES_H

#include "dalvex/export.h"
#include "dalvex/nurbs.h"
#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/* ---------------------------------------------------------------- making shapes */

/** New curve object sampled from the curve with N steps per span (a count below 1 counts as 1); it takes over
 *  the curve. NULL (the curve freed) when the curve has fewer than degree + 1 control points. */
DALVEX_API GEN3D* NURBS_to_REP3D_2(NURBS* curve, int32_t steps);
/** The same, its points taken from the given table (which stays the caller's). */
DALVEX_API GEN3D* NURBS_to_REP3D(NURBS* curve, const TAB* table, int32_t steps);
/** New mesh object of quads sampled from the patch; it takes over the patch. NULL (the patch freed) when the
 *  patch cannot be evaluated. */
DALVEX_API GEN3D* PATCH_NURBS_to_REP3D_2(Patch_NURBS* patch, int32_t stepsU, int32_t stepsV);
/** Sphere mesh object with N x N samples per span pair. */
DALVEX_API GEN3D* Update_Sphere_To_NURBS(const POINT3D* centre, double radius, int32_t steps);
/** Closed box mesh object, facets turned outward. */
DALVEX_API GEN3D* Update_Brique_To_NURBS(const POINT3D* a, const POINT3D* b);
/** Planar grid mesh object; NULL when nu < 3 or nv < 3. */
DALVEX_API GEN3D* Update_Grille_To_NURBS(const POINT3D* origin, double stepU, double stepV, int32_t rowCount,
                                         int32_t rowLength, int32_t plane);
/** Circle curve object. */
DALVEX_API GEN3D* Cercle_NURBS_to_REP3D(const POINT3D* centre, const POINT3D* point, int32_t steps, int32_t plane);
/** Arc curve object (arguments of Arc_NURBS, then the steps). */
DALVEX_API GEN3D* Arc_NURBS_to_REP3D(const POINT3D* centre, int32_t unused1, int32_t unused2, const POINT3D* start,
                                     const POINT3D* end, double sweep, int32_t plane, int32_t steps);
/** Rectangle curve object. */
DALVEX_API GEN3D* Rectangle_NURBS_to_REP3D(const POINT3D* a, const POINT3D* b, int32_t steps, int32_t plane);

/* ---------------------------------------------------------------- keeping shapes in step */

/** Recomputes the points of every NURBS-driven shape of the tree after its control points moved (a sampling of
 *  another size rebuilds the shape). Returns false. */
DALVEX_API bool Update_Forme(GEN3D* object);
/** Recomputes the curve's points at knots p .. n. */
DALVEX_API void Update_Points_Noeuds(NURBS* curve);
/** Copies given samples into the object's points (a curve from the table, a mesh from the grid of grids). */
DALVEX_API void Update_Points_Forme(GEN3D* object, const TAB* table, const MAT_MAT* grids);
/** Rebuilds every NURBS-driven shape of the tree from its record (new point, edge and facet counts); the
 *  selection is dropped when the number of selectable points changes. Returns false. */
DALVEX_API bool Update_Forme_Topo_Diff(GEN3D* object);

/* ---------------------------------------------------------------- control points and selection */

/** Address of control point k: of a curve, point k; of a patch with nu rows, point (k mod nu, k div nu). NULL
 *  outside or when the object owns no record. */
DALVEX_API POINT3D* GetCtrlPtREP3D(GEN3D* object, int32_t k);
/** New array of c new arrays of d points: point k of the object to array k mod c at k div c (at most c x d
 *  points are read). Free with FreeDblArray(array, c). */
DALVEX_API POINT3D** REP3D_to_POINT3D(int32_t c, int32_t d, const GEN3D* object);
/** The spans (span pairs) that a move of the selected control points changes, and the selected indices; both
 *  lists grow with Realloc and the counts are reset first. Nothing when the control points are not the
 *  selectable points. */
DALVEX_API void Update_Occur_Limit(GEN3D* object, int32_t** ranges, int32_t* rangeCount, int32_t** indices,
                                   int32_t* indexCount);
/** Extends the selection of control points to the points that coincide with them across a closed curve's seam
 *  or a patch's closed or collapsed borders. */
DALVEX_API void Update_NURBS_Selection(GEN3D* object);
/** New display object(s) of the control polygons and nets of a tree (a group for a group); NULL when none. */
DALVEX_API GEN3D* Poly_Ctrl(GEN3D* object);

/* ---------------------------------------------------------------- commands on NURBS-driven shapes */

/** Inserts knots around the picked points' (u, v) range, clears the selection and rebuilds. */
DALVEX_API void Raffiner_Patch_REP3D(GEN3D* object, const POINT3D* picks, int32_t count);
/** Inserts knots around the picked points' parameter range, clears the selection and rebuilds. Picks that match
 *  no sample are skipped. */
DALVEX_API void Raffiner_Local_NURBS(GEN3D* object, const POINT3D* picks, int32_t count);
/** Sets the u and v sample counts (below 1 counts as 1) and rebuilds. Returns false. */
DALVEX_API bool Discretise_Patch_REP3D(GEN3D* object, int32_t stepsU, int32_t stepsV);
/** Sets the sample count (below 1 counts as 1) and rebuilds. Returns false. */
DALVEX_API bool Discretise_NURBS_REP3D(GEN3D* object, int32_t steps);
/** Reverses the object's curve and rebuilds. Returns false. */
DALVEX_API bool Inverser_NURBS(GEN3D* object);
/** Restarts the object's closed curve at the picked sample and rebuilds. */
DALVEX_API void Changer_Fermeture_NURBS_REP3D(GEN3D* object, const POINT3D* pick);
/** New curve object of the iso-curve through the picked points, or NULL. */
DALVEX_API GEN3D* New_Ligne3D_Patch_REP3D(GEN3D* object, const POINT3D* picks, int32_t count);
/** New mesh object of the sub-patch over the picks' range (an iso-curve object when the range is flat in one
 *  direction); NULL for fewer than two picks. */
DALVEX_API GEN3D* Sous_Patch_NURBS(GEN3D* object, const POINT3D* picks, int32_t count);
/** New NULL-terminated array of curve objects: the pieces covered by runs of picked samples; NULL when none. */
DALVEX_API GEN3D** Sous_NURBS_2(GEN3D* object, const POINT3D* picks, int32_t count);
/** New NULL-terminated array of the four border curve objects of the object's patch. */
DALVEX_API GEN3D** Frontieres_Patch_REP3D(GEN3D* object);
/** New mesh object of the object's patch with the chosen ends capped, or NULL. */
DALVEX_API GEN3D* Fermer_Patch_REP3D(GEN3D* object, bool vStart, bool vEnd, bool uStart, bool uEnd);
/** New mesh object of a patch interpolating the grid of the object's points; NULL for a non-mesh object or no
 *  rows. */
DALVEX_API GEN3D* Interpol_Lattice_Patch_REP3D(GEN3D* object, int32_t degreeU, int32_t degreeV);
/** New curve object interpolating the object's points with degree p (the first point repeated when the object
 *  is closed). */
DALVEX_API GEN3D* Interpol_NURBS_REP3D(GEN3D* object, int32_t degree, bool refine);
/** New cubic curve object whose spans are the Bezier segments of the object's points. NULL for fewer than four
 *  points (a closed object counts its first point twice). */
DALVEX_API GEN3D* Bezier2NURBS(GEN3D* object);
/** New curve object joining the curves of two objects; NULL when they do not join. */
DALVEX_API GEN3D* Souder_NURBS(GEN3D* a, GEN3D* b);
/** New mesh object joining the patches of two objects; NULL without a common border. */
DALVEX_API GEN3D* Souder_Patch_NURBS(GEN3D* a, GEN3D* b);
/** Extruded patch meshes of a section along a path through a net of control points (groups child by child). */
DALVEX_API GEN3D* Creer_Extrusion_Patch(GEN3D* section, GEN3D* path, GEN3D* net);
/** Skin mesh through section objects (restarted at the seam points when given); NULL for count < 2. */
DALVEX_API GEN3D* Geode2_Patch_REP3D(GEN3D* const* sections, int32_t count, const POINT3D* seams, int32_t degree);
/** New curve object of count points placed along the curve by arc length, distributed by the profile's y. It
 *  takes over the curve. */
DALVEX_API GEN3D* Path_NURBS_to_REP3D(NURBS* curve, NURBS* profile, int32_t count);

DALVEX_END_DECLS

#endif
