// The analyses of the mesh diagnostics, shared with the clean-ups of this module.
#pragma once

#include <cstdint>

#include "dalvex/types.h"
#include "garbymgr/scratch.h"

namespace dalvex {

/// Groups of equal points (equal per axis, directly or through other members): representative[i] is -1 for a
/// point that is unique or first of its group in sorted order, else the group's first point. Returns the points in
/// groups; *groups counts the groups when given.
int32_t coincidentPoints(const REP3D& mesh, Scratch<int32_t>& representative, int32_t* groups);

/// 1 planar, 0 non-planar, -1 degenerate (the rule of IsNotFacetteGauche).
int32_t facetPlanarity(const POINT3D* points, const int32_t* facet);

/// Planarity of every facet, and the number of facets of more than 4 points.
void facetDiagnosis(const REP3D& mesh, Scratch<int8_t>& planarity, int32_t& large);

/// The cleaned copy of a tree that a weld works on: equal points merged as CleanUp_forme merges them, but only the
/// facets folded onto themselves dropped (fewer than three points once merged, or sides that pair off within the
/// facet), whatever their size, so that a closed mesh stays closed.
GEN3D* cleanedForWeld(const GEN3D& tree);

}  // namespace dalvex
