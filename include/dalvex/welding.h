/* Welding separate objects into one (polylines into chains, meshes into one mesh with shared points, NURBS
 * curves and patches by the NURBS welders) and the tessellation of meshes into fans or quads. A call that
 * allocates raises when memory runs out (see dalvex/memory.h); every other failure is answered as its declaration
 * says. An object holding a mesh whose body is not sound (see REP3D) is refused: NULL. */
#ifndef DALVEX_WELDING_H
#define DALVEX_WELDING_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/** Stamp keys of a mesh unfolded from a reference mesh: the int payload names one of the caller's index tables. */
#define WELD_UNFOLD_KEY1 DALVEX_FOURCC('u', 'n', 'f', 'd')
#define WELD_UNFOLD_KEY2 DALVEX_FOURCC('o', 'r', 'i', 'g')

/** Chains the polylines of a NULL-terminated array through their shared end points (equal within 0.0001 per
 *  axis): a new NULL-terminated array of new curves, one per chain, open chains open, a chain that comes back to
 *  its start over an edge closed. Every edge lands in exactly one chain. NULL for no curve. The caller frees the
 *  curves (Free_GEN3D) and the array (Free). */
DALVEX_API GEN3D** NewSouderCourbes(GEN3D** curves);
/** The chains of NewSouderCourbes as one new object (a group of them, or the one chain); NULL for none. */
DALVEX_API GEN3D* NewSouderGrouperCourbes(GEN3D** curves);
/** One new mesh from the meshes of a NULL-terminated array: their facets in order, points equal under
 *  Compare_POINT3D merged, edges unique. With a reference mesh, equal points are kept apart when they come from
 *  different reference points: each mesh's ('unfd', 'orig') stamp holds an int naming one of `tables`, whose entry
 *  k + 1 is the reference point of the mesh's point k (a mesh without a usable entry is compared by position). */
DALVEX_API GEN3D* SouderDepliage(const GEN3D* reference, GEN3D** meshes, int32_t* const* tables);
/** Welds a NULL-terminated array of curves (into chains) or of meshes (into one cleaned, consistently oriented
 *  mesh). A new NULL-terminated array (Free) of new objects; NULL when an object is a group, a camera or a spot,
 *  or the kinds are mixed. */
DALVEX_API GEN3D** Souder_G_formes(GEN3D** objects);
/** Welds count objects into one: NURBS curves by Souder_NURBS, NURBS patches by Souder_Patch_NURBS, anything
 *  else by Souder_G_formes. A new NULL-terminated array (Free) of one new object, or NULL (count below 2, a NULL
 *  array, a NURBS weld that fails, or what Souder_G_formes refuses). The inputs are not changed. */
DALVEX_API GEN3D** Weld_REP3D(GEN3D** objects, int32_t count);
/** A refined copy of a tree (Free_GEN3D): mode 0 replaces each chosen facet by a fan of triangles about its
 *  centre, mode 1 by one quad per corner through the centre and the midpoints of its sides. The chosen facets are
 *  those whose points are all selected, or without a selection those of at least minSides sides. NULL for
 *  another mode. */
DALVEX_API GEN3D* TesselateGEN3D(const GEN3D* object, int32_t mode, int32_t minSides);

DALVEX_END_DECLS

#endif
