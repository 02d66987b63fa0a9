/* Open sections of meshes (their border loops, listed as curves, closed and reopened) and mesh diagnostics:
 * coincident points, degenerate, non-planar and large facets, cleaned copies, comparison of point sets. A call
 * that allocates raises when memory runs out (see dalvex/memory.h); every other failure is answered as its
 * declaration says. A mesh whose body is not sound (see REP3D) gives no section and no cleaned copy (NULL), and
 * raises message 48899 in the diagnostics. */
#ifndef DALVEX_SECTIONS_H
#define DALVEX_SECTIONS_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/** What infoCommonPoints and infoFacets find; cleared by Init_infos_forme, arrays freed by Libere_infos_forme. */
typedef struct infos_forme {
    int32_t commonPoints;     /**< points that belong to a group of equal points, the first included */
    int32_t commonGroups;     /**< groups of equal points */
    int32_t unused;           /**< set by no operation */
    int32_t nonPlanarFacets;  /**< facets whose corners do not all turn about the facet's normal */
    int32_t degenerateFacets; /**< facets without a normal, plus one for each mesh without facets */
    int32_t largeFacets;      /**< facets of more than 4 points */
    uint8_t* nonPlanar;       /**< per facet: 1 for a non-planar facet (the last mesh looked at; else NULL) */
    int32_t* representative;  /**< per point: -1, or the first point of its group (else NULL) */
    uint8_t* degenerate;      /**< per facet: 1 for a degenerate facet (else NULL) */
} infos_forme;

/* ---------------------------------------------------------------- open sections */

/** The border loops of the shapes and curves of a tree as curves (sections), each tagged with its owner's leaf
 *  index (pre-order, every non-group node counting) in its uCount field and, for a patch border, the border
 *  number 0..3 in its pointsPerRow field. A new NULL-terminated array (freed with freeOpenSections), or NULL
 *  when there is none. Empties the undo list of closings. */
DALVEX_API GEN3D** getOpenSections(GEN3D* tree);
/** Closes the open section whose box centre projects nearest the screen point (x, y), moving it from *open to
 *  *closed; returns a new tree (a plain copy when *open is empty), freed with Free_GEN3D. */
DALVEX_API GEN3D* closeNearestSection(GEN3D* tree, GEN3D*** open, GEN3D*** closed, const int32_t* point);
/** Undoes the last closing, moving its section back to *open; returns a new tree (a copy when nothing is
 *  closed). */
DALVEX_API GEN3D* uncloseLastSection(GEN3D* tree, GEN3D*** open, GEN3D*** closed);
/** Closes every open section; afterwards they are all appended to *closed and *open is NULL. Returns a new tree. */
DALVEX_API GEN3D* closeAllSections(GEN3D* tree, GEN3D*** open, GEN3D*** closed);
/** Frees the sections of both arrays and the arrays (set to NULL), and the undo list. */
DALVEX_API void freeOpenSections(GEN3D*** open, GEN3D*** closed);

/* ---------------------------------------------------------------- diagnostics */

/** Clears a record; returns it. */
DALVEX_API infos_forme* Init_infos_forme(infos_forme* infos);
/** Frees the record's three arrays (set to NULL). */
DALVEX_API void Libere_infos_forme(infos_forme* infos);
/** 1 for a planar facet [n, indices...], 0 for a non-planar one, -1 for a degenerate one (fewer than 3 points
 *  or no normal). */
DALVEX_API int32_t IsNotFacetteGauche(const POINT3D* points, const int32_t* facet);
/** Adds the coincident points of the shapes and curves (without NURBS) of a tree to the counts. */
DALVEX_API void infoCommonPoints(GEN3D* tree, infos_forme* infos);
/** Adds the non-planar, degenerate and large facets of the shapes (without NURBS) of a tree to the counts. */
DALVEX_API void infoFacets(GEN3D* tree, infos_forme* infos);
/** A cleaned copy of a tree (freed with Free_GEN3D): equal points merged, repeated neighbouring indices of a
 *  facet dropped, degenerate facets dropped unless keep is non-zero. */
DALVEX_API GEN3D* CleanUp_forme(GEN3D* tree, uint8_t keep);
/** A new array (freed with Free) of count pointers into the points, sorted by Compare_POINT3D. */
DALVEX_API POINT3D** GetSortedPOINT3D(POINT3D* points, int32_t count);
/** Whether every point of the second shape has an equal point of its own among the first's (the first may hold
 *  more). The sorted arrays may be NULL, and are then made inside. */
DALVEX_API uint8_t Correspond_forme(const GEN3D* first, const GEN3D* second, POINT3D** sortedFirst,
                                    POINT3D** sortedSecond);
/** Drops from every facet the indices equal to their cyclic predecessor. The old facet list and its length are
 *  handed back in *oldList and *oldLength (the caller frees the list with Free). */
DALVEX_API void CanoniseFacettesForme(GEN3D* mesh, int32_t** oldList, int32_t* oldLength);

DALVEX_END_DECLS

#endif
