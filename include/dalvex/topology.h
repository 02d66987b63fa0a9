/* Mesh topology and builders: adding points, edges and facets, rebuilding edges from facets, the face builder,
 * adjacency tables, facet and vertex normals, break bytes and walks of edge chains into curves. Every table is new
 * tracked memory freed by the caller with Free (tables of blocks as stated). A call that allocates raises when
 * memory runs out (see dalvex/memory.h); every other failure is answered as its declaration says. */
#ifndef DALVEX_TOPOLOGY_H
#define DALVEX_TOPOLOGY_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/** Index of the first point equal to `point` within 0.0001 per axis; else the point is appended. */
DALVEX_API int32_t Cree_point_forme(GEN3D* mesh, const POINT3D* point);
/** Appends the edge (a, b) unless an edge joins a and b in either direction, or a equals b. */
DALVEX_API void Cree_arete_forme(GEN3D* mesh, int32_t a, int32_t b);
/** Appends the facet [n, indices] and the edges of its sides (the closing side last). */
DALVEX_API void Cree_facette_forme(GEN3D* mesh, int32_t n, const int32_t* indices);
/** Rebuilds a polyline's edges (i, i + 1), with the closing edge unless GEN3D_OPEN is set. */
DALVEX_API void Cree_aretes_courbe(GEN3D* curve);
/** Rebuilds all edges from the facets, in order of first use; a curve goes to Cree_aretes_courbe. */
DALVEX_API void Cree_aretes_forme(GEN3D* mesh);
/** New curve holding a copy of the points: type 1 open, type 2 closed. */
DALVEX_API GEN3D* Cree_forme_courbe(const POINT3D* points, int32_t n, int32_t type);
/** Removes point i; indices above i go down by one. */
DALVEX_API void Supprime_point_forme(GEN3D* mesh, int32_t i);
/** Removes the first edge joining a and b in either direction. */
DALVEX_API void Supprime_arete_forme(GEN3D* mesh, int32_t a, int32_t b);
/** Copy of the tree whose shapes and curves lost the points that end no edge and are no facet's corner. */
DALVEX_API GEN3D* removeUnusedVertices(const GEN3D* object);

/** Vertex to facets: one block per point, its count then its facets in increasing order. Free with
 *  FreeDblArray(table, point count). */
DALVEX_API int32_t** Cree_pts_facettes(const GEN3D* mesh);
/** Vertex to edges: one block per point, its count then its edges in increasing order; NULL for a point without
 *  edge. Free with FreeDblArray(table, point count). */
DALVEX_API int32_t** Cree_pts_aretes(const GEN3D* mesh);
/** Two ints per edge: its first and second facet, -1 when absent. */
DALVEX_API int32_t* Cree_aretes_facettes(const GEN3D* mesh, int32_t* const* vertexEdges);
/** Side count of each facet. */
DALVEX_API int32_t* Cree_facettes_nbaretes(const GEN3D* mesh);
/** Address of each facet's entry in the facet list. */
DALVEX_API int32_t** Cree_tab_Facettes(GEN3D* mesh);
/** Per facet one block of signed edges: edge + 1 along the side, ~edge against it. Free with FreeDblArray(table,
 *  facet count). */
DALVEX_API int32_t** Cree_fac_aretes(const GEN3D* mesh, int32_t* const* vertexEdges);
/** Per point its count then (edge, other point) pairs, each edge listed at its first point. One block holds all
 *  lists: free table[0] (when there are points), then the table. */
DALVEX_API int32_t** Graphe_forme(const GEN3D* mesh);
/** As Graphe_forme with one block per point: free with FreeDblArray(table, point count). */
DALVEX_API int32_t** Graphe_forme_old(const GEN3D* mesh);
/** The edge joining a and b in a graph of Graphe_forme, -1 when none. */
DALVEX_API int32_t Num_arete(int32_t a, int32_t b, int32_t* const* graph);
/** Facet edges (per facet: n, its n side edges or -1, the facet's position in the list) and edge facets (per edge:
 *  its count, then its facets). Each table is one block of lists: free table[0] (when not empty), then the
 *  table. */
DALVEX_API void Voisinage_aretes_facettes(const GEN3D* mesh, int32_t*** facetEdges, int32_t*** edgeFacets);
/** As Voisinage_aretes_facettes with one block per facet and per edge: free with FreeDblArray. */
DALVEX_API void Voisinage_aretes_facettes_old(const GEN3D* mesh, int32_t*** facetEdges, int32_t*** edgeFacets);
/** Per point its count, a border mark, then (edge, other point) pairs. One block holds all lists: free table[0],
 *  then the table. */
DALVEX_API int32_t** Flux_sommets(const GEN3D* mesh, int32_t* const* edgeFacets);

/** Next point of a walk from point i (previous point p, -1 at the start), or -1. */
DALVEX_API int32_t Autre_voisin(GEN3D* mesh, int32_t i, int32_t* const* vertexEdges, int32_t previous);
/** One new curve walked along the mesh's edges, or NULL; `map` (point count ints, or NULL) gets each point's index
 *  on the curve, -1 elsewhere. */
DALVEX_API GEN3D* Ordonne_courbe(GEN3D* mesh, bool branching, int32_t* map, int32_t* const* vertexEdges);
/** New array of every curve that can be walked, in order. */
DALVEX_API GEN3D** Ordonne_array(GEN3D* mesh, bool branching);
/** New array of the border curves of the tree; with a non-zero mask only borders with an end whose mark shares a
 *  bit with it. When `maps` is not NULL, each curve appends to *maps an int array of its source points. */
DALVEX_API GEN3D** Cree_ligne3d_bord(GEN3D* object, int32_t*** maps, int32_t mask);

/** New array of one unit normal per facet (NO_COORD for a degenerate facet); with `towardsEye` and a window, each
 *  turned to face the eye of the current view. */
DALVEX_API POINT3D* dataComputeFacetNormals(const GEN3D* mesh, bool towardsEye);
/** New array of one unit normal per point: the normalised sum of the distinct normals of its facets. */
DALVEX_API POINT3D* dataComputeVertexNormals(const GEN3D* mesh, bool towardsEye, const POINT3D* facetNormals);

/** The face builder (opaque). */
typedef struct ADDFACES ADDFACES;
/** Starts a face builder for an empty shape. Finish with dataCloseAddFaces. */
DALVEX_API ADDFACES* dataBeginAddFaces(GEN3D* shape);
/** Adds a facet of n points (equal points share an index). Returns its entry [n, indices], valid until the next
 *  addition. */
DALVEX_API int32_t* dataAddFaces(ADDFACES* builder, const POINT4D* points, int32_t n);
/** Completes the shape's points and edges and frees the builder; the points' fourth values go to *fourth as a new
 *  array (freed by the caller) when `fourth` is not NULL. */
DALVEX_API void dataCloseAddFaces(ADDFACES* builder, float** fourth);

/** Break bytes initialised to 3 bytes per edge (nothing when the mesh has them). */
DALVEX_API void Init_repture(GEN3D* mesh, int32_t* const* facetEdges, int32_t* const* edgeFacets);
/** Converts 2-byte break bytes to the 3-byte form. */
DALVEX_API void Transfert_cassures(GEN3D* mesh, int32_t* const* facetEdges, int32_t* const* edgeFacets);
/** Marks breaks at the selected points (mark byte 1). */
DALVEX_API void Put_cassures(GEN3D* mesh, int32_t* const* facetEdges, int32_t* const* edgeFacets, const uint8_t* marks);
/** Clears breaks at the selected points (mark byte 1). */
DALVEX_API void Get_cassures(GEN3D* mesh, int32_t* const* facetEdges, int32_t* const* edgeFacets, const uint8_t* marks);

DALVEX_END_DECLS

#endif
