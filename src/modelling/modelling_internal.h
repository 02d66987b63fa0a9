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
