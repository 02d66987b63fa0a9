// The one place that keeps a mesh body's side arrays in step with its counts: projected points and selection
// marks follow the point count, break bytes follow the edge count. Every editor that changes a count goes through
// these, so that no reader ever meets an array shorter than its count.
#pragma once

#include <cstdint>

#include "dalvex/memory.h"
#include "dalvex/types.h"

namespace dalvex {

/// Frees an array that an object owns and that an edit drops or replaces, whichever table records it. The host
/// keeps its scene's objects out of every table and edits them inside a command's table, where Free would leave
/// the array allocated for good. Called once the object no longer needs the array, so that a raise before it
/// leaves the object whole.
inline void freeOwned(void* array) {
    FreeSafe(array);
}

/// The table that records an object's record, or NULL when none does: the arrays the object holds belong there,
/// so that a flush frees them with the object or not at all. The object must be a record of the allocator (made
/// by Init_GEN3D or a copy); a record on the stack has no home.
GarbyTable* homeOf(const GEN3D& object);

/// Gives an array that an edit has just put in an object to the object's home table (see homeOf), moving it out of
/// the command's table when the object lives outside it. Never allocates: nothing can raise between putting the
/// array in place and placing it. Returns the array.
void* placeIn(const GEN3D& owner, void* array);
template <typename T>
T* placed(const GEN3D& owner, T* array) {
    return static_cast<T*>(placeIn(owner, array));
}

/// Places every block of the object's body: its arrays and its NURBS curve or patch with theirs.
void placeBody(const GEN3D& object);

/// Bytes of break record per edge: 3 for the current form (chosen by a non-zero u count), 2 for the older one.
inline int32_t breakStride(const REP3D& mesh) {
    return mesh.uCount != 0 ? 3 : 2;
}

/// Number of selectable points of an object (its mark bytes when it has any).
int32_t selectableCount(const GEN3D& object);

/// Whether the selectable points of a shape or curve are its mesh points (not the control points of its NURBS).
bool marksFollowPoints(const GEN3D& object);

/// Mark byte i of a shape, curve, camera or spot; 0 beyond its marks or without any.
uint8_t markOf(const GEN3D& object, int32_t i);

/// Sets the point count: points (new ones at the origin), projected points (when the mesh has them, or when it
/// had no points before) and, when they follow the points, the marks (new ones clear, the selected count lowered
/// by the selected points cut off).
void resizePoints(GEN3D& object, int32_t count);

/// Sets the edge count: edges (new ones (0, 0)) and break bytes when the mesh has them, new edges taking the
/// default record (2, 1, 1) or (0, 0).
void resizeEdges(GEN3D& object, int32_t count);

/// Grows the edge array and the break bytes to hold `count` edges, as resizeEdges does, leaving the edge count as
/// it is: an edit that must allocate everything before it changes the object makes its room first.
void reserveEdges(GEN3D& object, int32_t count);

/// Grows the facet list by `ints` ints at its end, leaving its length and count as they are; returns the first of
/// them.
int32_t* reserveFacets(GEN3D& object, int32_t ints);

/// Resizes the break bytes (when the mesh has them) from one edge count to another: the records of the edges
/// kept stay, added edges take the default record (2, 1, 1) or (0, 0).
void resizeBreaks(GEN3D& object, int32_t oldCount, int32_t newCount);

/// Gives a mesh a projected-point array of its point count (kept when already there and the right size).
void sizeProjected(GEN3D& object);

/// Resizes a mark array from one selectable count to another (new marks clear, count kept in step).
void resizeMarks(GEN3D& object, int32_t oldCount, int32_t newCount);

/// Keeps the points whose `keep` byte is non-zero, in order, with their projected points and marks, and maps
/// every point index of the edges and facets: a kept point to its new index, a dropped one to the number of kept
/// points before it. The caller deals with edges and facets that used dropped points.
void compactPoints(GEN3D& object, const uint8_t* keep);

}  // namespace dalvex

namespace dalvex {
/// Removes edge e with its break record.
void removeEdgeAt(GEN3D& object, int32_t e);
/// Keeps the edges whose `keep` byte is non-zero, in order, with their break records.
void compactEdges(GEN3D& object, const uint8_t* keep);
}  // namespace dalvex

namespace dalvex {
/// Gives every edge the default break record (replacing the mesh's break bytes; none for no edge).
void resetBreaks(GEN3D& object);
/// A new tracked array of `edgeCount` default break records of `stride` bytes; NULL for no edge.
uint8_t* defaultBreaks(int32_t edgeCount, int32_t stride);
}  // namespace dalvex
