// Internals shared by the modelling commands.
#pragma once

#include <cstdint>

#include "dalvex/types.h"

namespace dalvex {

/// New curve made with `model` (its name, colour and stamps) holding `count` points, its edges built (closed
/// unless `open`), a projected point array and its box.
GEN3D* newCurve(const GEN3D* model, const POINT3D* points, int32_t count, bool open);

/// New tracked array (freed with Free) of the facet count of every edge of a mesh.
int32_t* edgeFacetCounts(const GEN3D& mesh);

/// Frees every object of a NULL-terminated array, then the array.
void freeObjects(GEN3D** objects);

/// Copy of a tree whose shapes and curves lost their selection.
GEN3D* copyWithoutSelection(const GEN3D* tree);

}  // namespace dalvex

#include "garbymgr/scratch.h"

namespace dalvex {

/// Joins results as Group_GEN3D does, but takes them over instead of copying: none gives NULL, one is returned
/// itself, several become the children of a new group that inherits their common layer and attributes.
GEN3D* groupTaking(Scratch<GEN3D*>& members);

/// Takes the members of a group made by a command out of it, in order, and frees the empty group; a result
/// that is no group is taken itself. Nothing for NULL.
void takeMembers(GEN3D* made, Scratch<GEN3D*>& members);

/// The shapes and curves of a tree in walk order (the tree itself when it is one).
void collectLeaves(GEN3D* tree, Scratch<GEN3D*>& leaves);

}  // namespace dalvex

namespace dalvex {

/// The plane normal of a polyline: its Newell normal, or, where that vanishes for a polyline that is not
/// straight (a planar zigzag or S-bend encloses no area), the normal at its first corner that has one. False for
/// a straight polyline (every corner flat), out then untouched.
bool pathPlaneNormal(const POINT3D* points, int32_t count, POINT3D& out);

}  // namespace dalvex
