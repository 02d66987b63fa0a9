/* Scene objects: construction, copies and destruction of shapes, curves, groups, cameras and spots; group trees
 * and their walks; flat queries over trees and small shape edits. The records are in dalvex/types.h. Every object
 * returned here is new and owned by the caller, who frees it with Free_GEN3D; every array returned is a new
 * NULL-terminated array in tracked memory, freed with Free (its objects, when they are copies, with
 * Free_Array_GEN3D first). A call that allocates raises when memory runs out (see dalvex/memory.h); every other
 * failure is answered as its declaration says. */
#ifndef DALVEX_SCENE_H
#define DALVEX_SCENE_H

#include "dalvex/memory.h"
#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/* ---------------------------------------------------------------- objects */

/** New object of the kind in `flags` (no kind bit: a shape), with the other bits of `flags` (a group keeps none),
 *  a new id and creation date, listed in gWindow's registry, coloured from the window's ramp. With a model, its
 *  name, colour and model byte are copied and its stamps shared. NULL when `flags` holds two kind bits. */
DALVEX_API GEN3D* Init_GEN3D(uint32_t flags, const GEN3D* model);
/** New shape made with the model (or none), named with at most 20 characters of `name` (or unnamed). */
DALVEX_API GEN3D* Init_REP3D2(const GEN3D* model, const char* name);
/** Sets (`on`) or clears the bits, then normalises the kind: no kind bit gives a shape; a shape bit beside another
 *  kind bit is dropped. The kind changes only between shape and curve, which share their body: a change that
 *  would give a group, camera or spot another kind, or make a shape or curve one of those, keeps the old kind
 *  (the other bits still change). Returns the new flags. */
DALVEX_API uint32_t dataSetGEN3DStatus(GEN3D* object, uint32_t bits, bool on);
/** Recomputes the geometric and selection boxes and the centre of the object (a group from its children). */
DALVEX_API void Update_Box_GEN3D(GEN3D* object);
/** Deep copy of a tree: new ids and creation dates, the same names, flags, colours and modification dates; NURBS
 *  records and selections copied, stamps shared. NULL for NULL. */
DALVEX_API GEN3D* Copy_GEN3D(const GEN3D* object);
/** As Copy_GEN3D, but every copy keeps its source's id and creation date. */
DALVEX_API GEN3D* Mirror_Copy_GEN3D(const GEN3D* object);
/** Copy of the selected part: for a mesh, a shape of the facets whose points are all selected, else an open curve
 *  through the selected points; groups copy their children's parts. The point map (one int per source point: new
 *  index, 0 when unselected; freed by the caller with Free) is stored through `map` when not NULL. NULL when
 *  nothing qualifies (fewer than two selected points, NURBS-driven objects, other kinds). */
DALVEX_API GEN3D* Copy_Sel_GEN3D(const GEN3D* object, int32_t** map);
/** Frees an object and its whole tree, releasing its stamps and derived data and leaving the registry it joined.
 *  NULL does nothing. */
DALVEX_API void Free_GEN3D(GEN3D* object);
/** Free_GEN3D on each object of a NULL-terminated array; the array itself stays. */
DALVEX_API void Free_Array_GEN3D(GEN3D** objects);
/** Drops the NURBS curve and patch of every shape and curve of the tree; a closed curve loses its closing point. */
DALVEX_API void Libere_nurbs(GEN3D* object);
/** Frees every object of gWindow's scene and the scene array; scene and count become NULL and 0, and a current
 *  object that was freed is cleared. */
DALVEX_API void Libere_scene(void);
/** New spot of type 1 to 4 placed over gWindow's shown scene, named "Spot%d". An aimed spot of type 4 has its
 *  third point beyond the aim, as far from it as the aim is from the position, so that its ring is visible. */
DALVEX_API GEN3D* New_SPOT3D(int32_t type);
/** New camera placed in front of gWindow's shown scene, named "Camera%d". */
DALVEX_API GEN3D* New_CAMERA3D(void);
/** New shape: the display mesh of a spot (the window's template and an icon). NULL when the template is absent
 *  or too small. */
DALVEX_API GEN3D* Get_spot_REP3D(const GEN3D* spot);
/** New shape: the display mesh of a camera. NULL when the template is absent or too small. */
DALVEX_API GEN3D* Get_camera_REP3D(const GEN3D* camera);

/* ---------------------------------------------------------------- group trees */

/** A callback of the walks; a true answer stops the walk. */
typedef bool (*GEN3DWalk)(GEN3D* node, void* user);
/** A callback of the paired walk. */
typedef bool (*GEN3DPairWalk)(GEN3D* a, GEN3D* b, void* user);

/** Calls `fn` on every node in pre-order (a group before its children); true as soon as `fn` answers true. */
DALVEX_API bool Search_Group_GEN3D(GEN3D* tree, GEN3DWalk fn, void* user);
/** As Search_Group_GEN3D over the shapes and curves only. */
DALVEX_API bool Search_Group_REP3D(GEN3D* tree, GEN3DWalk fn, void* user);
/** Walks two trees in step on pairs of groups and leaves: 1 when `fn` answered true, 255 when the group
 *  structures differ, 0 otherwise. */
DALVEX_API int32_t Search_Group_GEN3D2(GEN3D* a, GEN3D* b, GEN3DPairWalk fn, void* user);
/** One object: its copy. Several: a new group of copies in array order, inheriting their common layer and
 *  attributes. NULL for an empty array. */
DALVEX_API GEN3D* Group_GEN3D(GEN3D* const* objects);
/** Copies of a group's children, each given the group's stamps (its attributes merged over the child's), as a new
 *  array; NULL for a non-group. */
DALVEX_API GEN3D** Ungroup_GEN3D(const GEN3D* group);
/** The leaves of a tree in pre-order (copies when `copy`), as a new array; NULL for a non-group. */
DALVEX_API GEN3D** Ungroup_All_GEN3D(GEN3D* group, bool copy);
/** New group: the children of `object` (as Ungroup_GEN3D gives them) or a copy of it, then a copy of `other`. */
DALVEX_API GEN3D* Append_GEN3D(const GEN3D* object, const GEN3D* other);
/** The children as Ungroup_GEN3D gives them; with more than two, two entries: a group of all but the last, and
 *  the last. */
DALVEX_API GEN3D** Extract_GEN3D(const GEN3D* group);
/** Copy of the tree without `member`; a group left with one child becomes that child. NULL when nothing is left. */
DALVEX_API GEN3D* Extract_Group_GEN3D(const GEN3D* tree, const GEN3D* member);
/** Copy of the tree without every object of `members`; NULL when nothing is left. */
DALVEX_API GEN3D* Extract_Array_GEN3D(const GEN3D* tree, GEN3D* const* members);
/** Copy of a group tree whose n-th leaf is replaced by `replacement`, which is consumed (freed). */
DALVEX_API GEN3D* dataReplaceREP3DinGroup(const GEN3D* group, GEN3D* replacement, int32_t n);
/** Moves the members' commonest layer and their common attributes to the group. */
DALVEX_API void Group_Inherit(GEN3D* group, GEN3D* const* members);
/** Number of direct children; 0 for a non-group. */
DALVEX_API int32_t GroupSize_GEN3D(const GEN3D* object);
/** Node position (pre-order, root 0) of `member` in the tree, -1 when absent. */
DALVEX_API int32_t Shape_To_Location(const GEN3D* tree, const GEN3D* member);
/** Node at a node position, or NULL. */
DALVEX_API GEN3D* Location_To_Shape(GEN3D* tree, int32_t position);
/** The n-th shape or curve of the tree (from 0), or NULL. */
DALVEX_API GEN3D* ShapeAtIndex(GEN3D* tree, int32_t n);
/** A non-group tree itself; else the n-th leaf (from 0) or NULL. */
DALVEX_API GEN3D* findREP3DbyIndex(GEN3D* tree, int32_t n);
/** Copy of the tree; *member becomes the copy's node at the member's position. NULL (and *member unchanged) when
 *  the member is not in the tree. */
DALVEX_API GEN3D* Copy_Group_GEN3D(const GEN3D* tree, GEN3D** member);

/** Tree tests; each is false for NULL. Some shape or curve has a NURBS curve or a NURBS patch. */
DALVEX_API bool dataGroupHasNURBS(const GEN3D* tree);
/** Some shape or curve has a NURBS curve. */
DALVEX_API bool dataGroupHasNurbs(const GEN3D* tree);
/** Some shape or curve has a NURBS patch. */
DALVEX_API bool dataGroupHasPatch(const GEN3D* tree);
/** Some node is a curve. */
DALVEX_API bool dataGroupHasCurve(const GEN3D* tree);
/** Some node is a shape. */
DALVEX_API bool dataGroupHasShape(const GEN3D* tree);
/** Some node is a camera. */
DALVEX_API bool dataGroupHasCamera(const GEN3D* tree);
/** Some node is a spot. */
DALVEX_API bool dataGroupHasSpot(const GEN3D* tree);
/** Some shape or curve has break bytes and a u count above 0. */
DALVEX_API bool dataGroupSmoothInfos(const GEN3D* tree);
/** Some node has a selected point. */
DALVEX_API bool dataGroupHasOccur(const GEN3D* tree);
/** Some node has all the given status bits. */
DALVEX_API bool dataGroupHasStatus(const GEN3D* tree, uint32_t bits);
/** `object` is a node of the tree, the root included. */
DALVEX_API bool dataShapeIsInGroup(const GEN3D* tree, const GEN3D* object);
/** Every non-group node is a curve with a NURBS curve. */
DALVEX_API bool dataGroupIsNurbs(const GEN3D* tree);
/** Every non-group node is a shape with a NURBS patch. */
DALVEX_API bool dataGroupIsPatch(const GEN3D* tree);
/** Every non-group node is a curve. */
DALVEX_API bool dataGroupIsCurve(const GEN3D* tree);
/** Every non-group node is a shape. */
DALVEX_API bool dataGroupIsShape(const GEN3D* tree);

/* ---------------------------------------------------------------- queries and edits */

/** The live object of gWindow with that id (the first registered when several share it); raises message 5379
 *  when there is none. */
DALVEX_API GEN3D* Find_GEN3DById(int32_t id);
/** The node of gWindow's scene (groups expanded) created at that date, or NULL. */
DALVEX_API GEN3D* dataGetShapeByDate(uint32_t date);
/** Some decor object of gWindow is shown. */
DALVEX_API bool dataDecorIsVisible(void);
/** Some decor object of gWindow is hidden. */
DALVEX_API bool dataDecorIsNotVisible(void);
/** New array of every node of the tree in pre-order, groups included. */
DALVEX_API GEN3D** dataGetAllGEN3D(GEN3D* tree);
/** dataGetAllGEN3D over each tree of an array, concatenated; NULL for NULL. */
DALVEX_API GEN3D** dataGetGEN3DArray(GEN3D* const* objects);
/** New array of the shapes and curves of the tree in pre-order. */
DALVEX_API GEN3D** dataGetAllShapes(GEN3D* tree);
/** dataGetAllShapes over each tree of an array, concatenated; NULL for NULL. */
DALVEX_API GEN3D** dataGetShapesArray(GEN3D* const* objects);
/** Number of shapes and curves in the tree. */
DALVEX_API int32_t dataGetNumShapes(const GEN3D* tree);
/** Number of selectable points of all nodes. */
DALVEX_API int32_t dataGetNumPoints(const GEN3D* tree);
/** Number of edges of all shapes and curves. */
DALVEX_API int32_t dataGetNumShapeEdges(const GEN3D* tree);
/** Number of facets of all shapes. */
DALVEX_API int32_t dataGetNumFacets(const GEN3D* tree);
/** New array of copies of every selectable point, node after node; the count through `count`. */
DALVEX_API POINT3D* dataGetAllVertex(const GEN3D* tree, int32_t* count);
/** Selected points of the tree when it has a selection, else all selectable points. */
DALVEX_API int32_t dataGetNumPointsOccur(const GEN3D* tree);
/** New array of the addresses of the selected points (all when none is selected); a new array of their copies
 *  through `copies` and their count through `count`. */
DALVEX_API POINT3D** dataGetAllVertexOccur(GEN3D* tree, POINT3D** copies, int32_t* count);
/** New array of the edges of the shapes and curves, each shifted to index the points of dataGetAllVertex; the
 *  count through `count`. */
DALVEX_API EDGE* dataGetAllEdges(const GEN3D* tree, int32_t* count);
/** Position of a selectable point among all nodes' selectable points, -1 when absent. */
DALVEX_API int32_t dataGetVertexIndex(const GEN3D* tree, const POINT3D* point);
/** Address of the n-th selectable point counted over shapes and curves only, or NULL. */
DALVEX_API POINT3D* dataGetVertexPoint(GEN3D* tree, int32_t n);
/** Global number of a facet entry among the shapes' facets, -1 when absent. */
DALVEX_API int32_t dataGetIndexFacet(const GEN3D* tree, const int32_t* facet);
/** Facet entry [n, indices] of global facet n, or NULL. */
DALVEX_API int32_t* dataGetPtrFacet(GEN3D* tree, int32_t n);
/** Shape holding global facet n, or NULL. */
DALVEX_API GEN3D* dataGetFacetShape(GEN3D* tree, int32_t n);
/** Marks the object (every node when `recursive`) as changed: a modification date later than the last one, then
 *  tells the host. */
DALVEX_API void Touch_GEN3D(GEN3D* object, bool recursive);
/** Moves every block of the tree from tracking table `from` to `to` (NULL: untracked). Returns the tree. */
DALVEX_API GEN3D* garbyValidGEN3D(GEN3D* tree, GarbyTable* from, GarbyTable* to);
/** Adds the facet through points[first .. first + n - 1], reusing equal points, with its edges. Returns its entry
 *  in the facet list (valid until the next edit). */
DALVEX_API int32_t* dataAddFaceInRep3D(GEN3D* shape, const POINT3D* points, int32_t first, int32_t n);
/** Appends the n points as they are and the facet over them, without edges. Returns its entry. */
DALVEX_API int32_t* dataAddFaceInRep3D2(GEN3D* shape, const POINT3D* points, int32_t ignored, int32_t n);
/** Removes the n-th facet (from 1), the edges no remaining facet uses and the points left unused. Nothing when n
 *  is out of range. */
DALVEX_API void dataSubFaceInRep3D(GEN3D* shape, int32_t n);
/** Every shape and curve of the tree gets a projected-point array and edges rebuilt from its facets. */
DALVEX_API void dataUpdateEdges(GEN3D* tree);
/** Removes duplicate edges (the list then sorted, larger index first); true when one was removed. */
DALVEX_API bool SupprimeAretesDoubles(GEN3D* shape);
/** Reverses a facet of a shape of the tree, keeping its first index. */
DALVEX_API void Invert_Facet_GEN3D(GEN3D* tree, int32_t* facet);
/** Reverses every facet of every shape and curve of the tree. */
DALVEX_API void Invert_Faces_GEN3D(GEN3D* tree);
/** Shapes: every facet reversed; curves: their point order reversed. */
DALVEX_API void Invert_GEN3D(GEN3D* tree);
/** Reverses a curve's point order (a NURBS-driven curve through its NURBS). */
DALVEX_API void Inverser_courbe(GEN3D* curve);
/** New curve resampled to n points, the extra points spread over the longest edges. A plain copy when the curve
 *  has no edge or n is below its point count. */
DALVEX_API GEN3D* Fixer_nb_points_courbe(const GEN3D* curve, int32_t n);
/** A curve: a copy without NURBS. Otherwise one new open curve holding the points and edges of the tree's shapes
 *  and curves. */
DALVEX_API GEN3D* CurvesGroupToHoledCurve(const GEN3D* object);

DALVEX_END_DECLS

#endif
