/* Selection marks: one mark byte per selectable point of an object (OCCUR_SELECTED 0x1, OCCUR_VISITED 0x2) and the
 * count of selected points. The selectable points of a shape or curve are its mesh points, or the control points of
 * its NURBS when GEN3D_CTRL_POINTS is set; a camera or spot has three (eye or position, target or aim, third). A
 * call that allocates raises when memory runs out (see dalvex/memory.h); every other failure is answered as its
 * declaration says. */
#ifndef DALVEX_SELECTION_H
#define DALVEX_SELECTION_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/** Number of selectable points: control points, rows x points per row, mesh points, 3 (camera, spot) or 0. */
DALVEX_API int32_t occurGetMax(const GEN3D* object);
/** Selection index of a selectable point given its address (-1 when it is not one). */
DALVEX_API int32_t occurGetIndex(const GEN3D* object, const POINT3D* point);
/** Selection index of the address, or -1 when it is not one of the object's selectable points. */
DALVEX_API int32_t occurPointBelongs(const GEN3D* object, const void* address);
/** Address of selectable point i, or NULL (groups, out of range). */
DALVEX_API POINT3D* occurGetPoint(GEN3D* object, int32_t i);
/** Count 0 and no mark array; the old array is not freed. */
DALVEX_API void Init_occur(GEN3D* mesh);
/** Clears the selection of every node of the tree (shapes and curves free their mark arrays). */
DALVEX_API void Libere_occur(GEN3D* tree);
/** The copy gets the source's count and a copy of its mark array (NULL when it has none). */
DALVEX_API void Dupliquer_occur(GEN3D* copy, const GEN3D* source);
/** A block-ownership callback such as garbyFree or garbyAlloc. */
typedef void* (*OccurOwner)(void* block);
/** Passes the mesh's mark array to the callback. */
DALVEX_API void Validate_Occur(GEN3D* mesh, OccurOwner fn);
/** When none of the bits is set in mark i: sets them and counts one more selected point. */
DALVEX_API void MarkOccur(OCCUR* occur, int32_t i, uint8_t bits);
/** When any of the bits is set in mark i: clears them and counts one less. */
DALVEX_API void UnmarkOccur(OCCUR* occur, int32_t i, uint8_t bits);
/** Sets mark i to 0; the count is not changed. */
DALVEX_API void ResetOccur(OCCUR* occur, int32_t i);
/** Whether point i is selected. */
DALVEX_API bool occurIsPtOccur(const GEN3D* object, int32_t i);
/** Whether both ends of edge i are selected. */
DALVEX_API bool Is_Occur(int32_t i, const GEN3D* mesh);
/** Whether at least one end of edge i is selected. */
DALVEX_API bool Is_in_Occur(int32_t i, const GEN3D* mesh);
/** Whether some shape of the tree has a facet whose points are all selected. */
DALVEX_API bool occurHasFacet(const GEN3D* tree);
/** Selects the point at that address; false when it is not a selectable point of the object. */
DALVEX_API bool Ajoute_point_occur(GEN3D* object, const POINT3D* point);
/** Selects the point at global index n (nodes in pre-order); false when n is out of range. */
DALVEX_API bool occurAddByIndex(GEN3D* tree, int32_t n);
/** Unselects the point at that address (the selection is freed at the last); false when it is not one. */
DALVEX_API bool Supprime_point_occur(GEN3D* object, const POINT3D* point);

DALVEX_END_DECLS

#endif
