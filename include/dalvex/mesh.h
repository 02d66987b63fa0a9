/* Mesh repair: facet utilities (counted index lists, facets with holes, corner sectors), removal of facets and
 * points, holed facets from nested curves, merging of coplanar facets and of straight sides, adjacency queries,
 * facet orientation by traversal, turning geometry from one direction onto another, topology cleaning (merging
 * points, closing T-junctions) and division of facets crossed by other meshes.
 *
 * Positions inside a facet are 1-based (position 1 is the first index after the count); array indices are 0-based.
 * Every array or object returned is new tracked memory owned by the caller (Free, Free_GEN3D); any call that
 * allocates can raise through the recovery point of the current command. *
 * The repairs (CanonizeFacets, KillCoplanarEdges, KillColinearEdges, KillRedundantPtInFacets, cleanTopology,
 * CleanTopologyMesh) raise message 48899 for a tree holding a mesh whose body is not sound (see REP3D) and
 * change nothing. */
#ifndef DALVEX_MESH_H
#define DALVEX_MESH_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/** The removal mark of a point map: the point goes. It never stands in a stored facet list. */
#define POINT_KILLED ((int32_t)0xFAB00007u)

/** One facet around a vertex. */
typedef struct VERTEXSTARENTRY {
    int32_t facet;      /**< facet number */
    int32_t offset;     /**< the facet's offset in the facet list */
    int32_t firstEdge;  /**< first edge of the facet at the vertex */
    int32_t secondEdge; /**< second edge of the facet at the vertex */
    int32_t mark;       /**< the caller's mark; ResetAllGS sets -1 */
} VERTEXSTARENTRY;

/** The facets around one vertex, built by the caller: a count, then that many entries. */
typedef struct VERTEXSTAR {
    int32_t count;
    VERTEXSTARENTRY entries[1]; /**< `count` entries follow in the same block */
} VERTEXSTAR;

/* ---------------------------------------------------------------- counted lists and facets */

/** Index of the first element equal to value among count ints; -1 when absent. */
DALVEX_API int32_t IntExiste(int32_t value, const int32_t* array, int32_t count);
/** Index of the first element equal to value met from start (modulo n) forwards and wrapping, testing at most
 *  `tested` elements; -1 when absent or when tested is 0 or less. */
DALVEX_API int32_t CyclicIntExiste(int32_t value, const int32_t* array, int32_t n, int32_t tested, int32_t start);
/** 1-based position of point in the facet [n, indices], searched cyclically from position start over the whole
 *  facet; 0 when absent. */
DALVEX_API int32_t CyclicFacExiste(int32_t point, const int32_t* facet, int32_t start);
/** Offset in ints of facet k of a facet list. */
DALVEX_API int32_t OffsetFacet(const int32_t* list, int32_t k);
/** The point after position p of a facet seen as a polygon with holes (a bridge is stepped over) in *out; true when
 *  the step crossed a bridge. A side from a point to itself leaves *out as it was and answers false. */
DALVEX_API bool SuccPtInFac(int32_t position, const int32_t* facet, int32_t* out);
/** The point before position p, the mirror of SuccPtInFac. */
DALVEX_API bool PrecPtInFac(int32_t position, const int32_t* facet, int32_t* out);
/** True when the facet carries at least one bridge (it has holes). */
DALVEX_API bool HoledFacet(const POINT3D* points, const int32_t* facet);
/** True when p lies in the corner sector of the facet at its vertex a (the two last words are not read). */
DALVEX_API bool PtInsidePortionFacet(const POINT3D* points, const int32_t* facet, const POINT3D* p, int32_t a,
                                     int32_t unused1, int32_t unused2);
/** Facet number of the first facet of the star of vertex a whose corner sector at a holds p; -1 when none. */
DALVEX_API int32_t AroundFacesPtInside(const GEN3D* mesh, const POINT3D* p, int32_t a, const VERTEXSTAR* star);
/** The point at distance d from point a, perpendicular to the line a-b in the facet's plane, on the inner side of
 *  the facet, in *out. */
DALVEX_API void OrthoPointAtDistance(const GEN3D* mesh, int32_t a, int32_t b, const int32_t* facet, double d,
                                     POINT3D* out);
/** Sets the mark of every entry of count stars to -1. */
DALVEX_API void ResetAllGS(VERTEXSTAR** stars, int32_t count);

/** Modes of Remplacer. */
#define REPLACE_BEFORE 0 /**< the m ints go before the value */
#define REPLACE_AFTER 1  /**< the m ints go after the value */
#define REPLACE_VALUE 2  /**< the value is replaced by the m ints (any other mode does the same) */
/** In the counted list *list ([count, x1 ...], reallocated in place), the first occurrence of value is joined by
 *  (modes 0 and 1) or replaced with (other modes) the m ints of source. Nothing happens when value is absent. */
DALVEX_API void Remplacer(int32_t value, int32_t** list, const int32_t* source, int32_t m, int32_t mode);

/* ---------------------------------------------------------------- removing facets and points */

/** Removes the given distinct facets (addresses of entries in the mesh's facet list); the list becomes NULL when
 *  nothing is left. */
DALVEX_API void KillFacetsREP3D(GEN3D* mesh, int32_t* const* facets, int32_t count);
/** New array of the n - k points whose index is not in the ascending list of k indices, in order; NULL when n
 *  equals k. */
DALVEX_API POINT3D* KillPoints(const POINT3D* points, int32_t n, const int32_t* list, int32_t k);
/** Replaces (value: another point that stays) or removes (value POINT_KILLED) k points of a mesh, renumbering the
 *  facets; facets left with 2 points or fewer go. Does nothing on a NURBS-backed shape or when k is 0. */
DALVEX_API void KillPtsREP3D(GEN3D* mesh, const int32_t* indices, const int32_t* values, int32_t k);
/** Removes one point as KillPtsREP3D with the pair (index, POINT_KILLED). */
DALVEX_API void RemoveOnePoint(GEN3D* mesh, int32_t index);
/** Removes k points together with every facet using them and closes the hole with one new facet along its
 *  border (none when the border has fewer than 3 points). Does nothing without facets or with a NURBS patch. */
DALVEX_API void KillPtsGenFacetsREP3D(GEN3D* mesh, const int32_t* indices, int32_t k);
/** Rewrites every facet of every shape of the tree in the canonical holed form (shortest bridges), then rebuilds
 *  the edges. */
DALVEX_API void CanonizeFacets(GEN3D* tree);

/* ---------------------------------------------------------------- holed facets, merging, adjacency */

/** New pointer array of new shapes, each with one holed facet made from nested closed curves (islands give further
 *  shapes); one closed curve alone gives a copy of it, still a curve, carrying one facet. The inputs are not
 *  changed; NULL when no object has three points. */
DALVEX_API GEN3D** MakeGeneralizedFacets(GEN3D* const* curves, int32_t count);
/** Merges neighbouring coplanar facets of every shape of the tree into one (holed where it encloses others). */
DALVEX_API void KillCoplanarEdges(GEN3D* tree);
/** Removes from every shape of the tree the points without edge and those that only split a straight side. */
DALVEX_API void KillColinearEdges(GEN3D* tree);
/** Removes from every facet of every shape of the tree each index equal to the one after it (cyclically). No
 *  facet is dropped; a facet of one index repeated keeps that index once. */
DALVEX_API void KillRedundantPtInFacets(GEN3D* tree);
/** True when two facets of the star are not coplanar (the first word is not read). */
DALVEX_API bool NotCoplanarVertex(int32_t unused, const VERTEXSTAR* star, const GEN3D* mesh);
/** Facet number of the first star entry whose two edges are {a, b}, its offset in *offset; -1 when none. */
DALVEX_API int32_t FacetWithVertexAndEdges(const VERTEXSTAR* star, int32_t a, int32_t b, int32_t* offset);
/** The facet of edge e1 that edge e2 also has (e1's first facet when e2 lists it, else e1's second), from an
 *  edge-to-facets table (per edge: count, then facets). */
DALVEX_API int32_t Facette_commune(int32_t* const* edgeFacets, int32_t e1, int32_t e2);
/** First edge with exactly two facets, {f1, f2} in either order; -1 when none. */
DALVEX_API int32_t NumCommonEdge(int32_t* const* edgeFacets, int32_t edgeCount, int32_t f1, int32_t f2);
/** First facet of the list (count, then facets) that is neither a nor b; a when none. */
DALVEX_API int32_t FirstOtherFacet(const int32_t* list, int32_t a, int32_t b);
/** True when the far ends of the first edge of each of the star's first three entries are all selected; false
 *  without a mark array. */
DALVEX_API bool ThreeEdgesInOccur(const GEN3D* mesh, int32_t v, const VERTEXSTAR* star);
/** Shortest and longest edge lengths (3.4028235e38 and 0 without edges, and for a mesh whose body is not sound:
 *  a facet or edge naming a point it does not have, a coordinate that is not a finite number). */
DALVEX_API void MinMaxEdge(const GEN3D* mesh, float* shortest, float* longest);

/* ---------------------------------------------------------------- traversal and facet orientation */

/** A ring of ints. Empty when read equals write; an index that passes capacity wraps to 0. */
typedef struct FIFO {
    int32_t* items;  /**< capacity + 1 ints */
    int32_t* spare1; /**< zero-filled, not used */
    int32_t* spare2; /**< zero-filled, not used */
    int32_t capacity;
    int32_t read;
    int32_t write;
} FIFO;

/** New empty ring of the given capacity; free with closeFIFO. */
DALVEX_API FIFO* openFIFO(int32_t capacity);
/** Frees the ring and its arrays (NULL: nothing). */
DALVEX_API void closeFIFO(FIFO* fifo);
/** Appends value (no overflow check). */
DALVEX_API void writeFIFO(FIFO* fifo, int32_t value);
/** The oldest value; the caller checks emptiness first. */
DALVEX_API int32_t readFIFO(FIFO* fifo);
/** True when the ring is empty. */
DALVEX_API bool isEmptyFIFO(const FIFO* fifo);

/** The traversal tables of one mesh, stale once the mesh changes. */
typedef struct TablesParcours {
    int32_t** facets;     /**< per facet the address of its entry in the facet list */
    int32_t* sideCounts;  /**< per facet its side count */
    int32_t** facetEdges; /**< per facet its side edges, +(e + 1) along the side, -(e + 1) against it */
    int32_t* edgeFacets;  /**< per edge its two facets, -1 where there is none */
    int32_t* parent;      /**< per facet the facet it was reached from, -1 for a start facet */
    int32_t* parentSlot;  /**< per facet the slot in the parent's edge list it was reached through, or -1 */
    int32_t* parentEdge;  /**< per facet the number of that edge */
    int32_t facetCount;
    int32_t edgeCount;
} TablesParcours;

/** Called on a facet about to be reversed (after 0) and just reversed (after 1). */
typedef void (*FACETCHANGE)(GEN3D* mesh, int32_t* facet, int32_t after);
/** Decides whether a traversal accepts the facet it reached. */
typedef bool (*FACETVISIT)(GEN3D* mesh, int32_t facet, TablesParcours* tables, FACETCHANGE user);

/** New traversal tables of a mesh; free with libereTablesParcours. */
DALVEX_API TablesParcours* prepareTablesParcours(GEN3D* mesh);
/** Frees traversal tables (NULL: nothing). */
DALVEX_API void libereTablesParcours(TablesParcours* tables, GEN3D* mesh);
/** The next neighbour of facet f across an edge not marked 1 in borders (NULL: none marked), continuing after the
 *  slot `previous` (-1 to start); its slot and edge in *slot and *edge. -1 (slot -1) when there is none. Only one
 *  neighbour iteration may be under way at a time. */
DALVEX_API int32_t nextVoisin(int32_t f, int32_t previous, int32_t* slot, int32_t* edge, TablesParcours* tables,
                              const uint8_t* borders);
/** Breadth-first walk of the facets reachable from start; returns the number of facets visited (accepted).
 *  marks: one int per facet (0 unvisited, -1 queued, > 0 visit order, below -1 the caller's; -2 - stop is never
 *  entered). The ring must hold the facet count. */
DALVEX_API int32_t ExplorerConnexe(GEN3D* mesh, int32_t start, FACETVISIT visit, FACETCHANGE user, FIFO* fifo,
                                   int32_t* marks, TablesParcours* tables, int32_t stop, const uint8_t* borders);
/** Makes the facets of each connected part of one shape of the tree wind alike: the shape holding global facet
 *  k, taking that facet as reference; with k = -1 the first shape, each part first turned outward. change (or
 *  NULL) hears of every reversal. A k that names no facet, or a tree holding a mesh whose body is not sound (a
 *  facet or edge naming a point it does not have, a coordinate that is not a finite number), changes nothing. */
DALVEX_API void Orient_Facets_GEN3D(GEN3D* tree, int32_t k, FACETCHANGE change);
/** True when p is inside the closed mesh: a ray along +x meets its facets an odd number of times (hits within
 *  0.0001 of one another count once). False for a mesh whose body is not sound. */
DALVEX_API bool PtInsideVolume(const POINT3D* p, const GEN3D* mesh);
/** True when the facet faces the eye of the current view; otherwise the facet is reversed and false returned. */
DALVEX_API bool Oriente_facette_vers_oeil(GEN3D* mesh, int32_t* facet);

/* ---------------------------------------------------------------- turning geometry */

/** Rotates n points about centre so that direction from lands on to; false (nothing turned) when they are
 *  parallel in the same sense. Opposite directions turn half a turn about a perpendicular of from. */
DALVEX_API bool Orienter_liste(POINT3D* points, int32_t n, const POINT3D* centre, const POINT3D* from,
                               const POINT3D* to);
/** As Orienter_liste with the caller's axis for opposite directions. */
DALVEX_API bool Orienter_liste_vector(POINT3D* points, int32_t n, const POINT3D* centre, const POINT3D* from,
                                      const POINT3D* to, const POINT3D* axis);
/** Turns every object of the tree about centre taking from onto to, then refreshes NURBS-driven points and boxes. */
DALVEX_API void Orient_GEN3D(GEN3D* tree, const POINT3D* centre, const POINT3D* from, const POINT3D* to);
/** Turns the tree so that the direction pair (d1, e1) about c1 lands on (d2, e2) about c2. */
DALVEX_API void Orient_GEN3D_Trihedron(GEN3D* tree, const POINT3D* c1, const POINT3D* d1, const POINT3D* e1,
                                       const POINT3D* c2, const POINT3D* d2, const POINT3D* e2);
/** Turns only the selected points of the tree about centre taking from onto to. */
DALVEX_API void Orient_Occur(GEN3D* tree, const POINT3D* centre, const POINT3D* from, const POINT3D* to);
/** The placement that lays facet fa of a on facet fb of b (a facet address inside BOXtoFACES() names a face of the
 *  object's box): translation, centre and the two directions for Layon_GEN3D. False when a facet has no normal. */
DALVEX_API bool Compute_Layon(const GEN3D* a, const int32_t* fa, const GEN3D* b, const int32_t* fb,
                              POINT3D* translation, POINT3D* centre, POINT3D* direction1, POINT3D* direction2);
/** forward non-zero: moves the tree by translation, then turns it about centre from direction1 to direction2;
 *  zero: the inverse. Only the selected points move when the tree has some. */
DALVEX_API void Layon_GEN3D(GEN3D* tree, const POINT3D* translation, const POINT3D* centre, const POINT3D* direction1,
                            const POINT3D* direction2, uint8_t forward);
/** Turns n points about their box centre so that their normal becomes +z; nothing when they have no normal. */
DALVEX_API void Placer_liste_planXY(POINT3D* points, int32_t n);
/** Turns the tree from the working plane's world direction to its plane direction, about the plane's centre. */
DALVEX_API void Orienter_forme_PlanW(GEN3D* tree);
/** The inverse of Orienter_forme_PlanW. */
DALVEX_API void DesOrienter_forme_PlanW(GEN3D* tree);

/* ---------------------------------------------------------------- topology cleaning and facet division */

/** Merges the points of every shape of the tree that are equal within tolerance per axis and inserts each point
 *  lying inside an edge into the edge's first facet; with flag non-zero only edges whose first end carries the
 *  point mark 0x02 receive points. Curves are left alone. The result carries no information (0). */
DALVEX_API int32_t cleanTopology(GEN3D* object, int32_t flag, double tolerance);
/** cleanTopology of one shape; the result carries no information (0). An unsound mesh raises 48899. */
DALVEX_API int32_t CleanTopologyMesh(GEN3D* mesh, int32_t flag, double tolerance);
/** New pointer array of copies of the n objects (sorted in place, most facets first) in which each facet is cut
 *  where a facet of a later overlapping object crosses it. The caller owns the array and the copies. An unsound
 *  mesh among the objects raises 48899 before anything is changed. */
DALVEX_API GEN3D** DivideIntersectedFacets(GEN3D** objects, int32_t n);

DALVEX_END_DECLS

#endif
