// Internals shared by the scene object files.
#pragma once

#include "dalvex/types.h"

namespace dalvex {

/// Geometric box of a tree, computed from its points (cameras and spots by their stored box).
BOX treeBox(const GEN3D& tree);
/// Frees the body arrays and NURBS records of a shape or curve, leaving the record.
void freeMeshBody(GEN3D& object);
/// The window's top-level objects with (`shown`) or without GEN3D_SHOWN, as a new tracked array (NULL when none).
/// Private to the library: it leaves the arrays of winGetScene and winGetHidedScene alone.
GEN3D** sceneObjects(const WINDOW* window, bool shown);
/// Address of selectable point i of an object, or NULL.
POINT3D* selectablePoint(GEN3D& object, int32_t i);
/// Box of the display points of a camera or spot (its window template and icon); false without a template.
bool displayBox(const GEN3D& object, BOX& box);
/// New NULL-terminated tracked array holding `count` entries.
GEN3D** newObjectArray(GEN3D* const* objects, int32_t count);
/// Appends an entry to a tracked NULL-terminated array of `count` entries with room `room`; returns the array.
GEN3D** appendObject(GEN3D** array, int32_t& count, int32_t& room, GEN3D* object);
/// Cuts a growing array to its entries (NULL when empty).
GEN3D** finishObjectArray(GEN3D** array, int32_t count);

/// First half of a stamp change that touches several objects at once: gives the object's stamp array room for
/// the block of (key1, key2) if it has none yet. May raise; the object's stamps stay what they were. False when
/// an untracked request failed with no table current.
bool reserveStamp(GEN3D& object, int32_t key1, int32_t key2);
/// Second half: puts the block in place of the object's block of the same keys, or in the room reserveStamp
/// made. Allocates nothing, so it cannot raise.
void placeReservedStamp(GEN3D& object, STAMP* block);

}  // namespace dalvex
