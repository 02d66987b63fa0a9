// The convex split of facets, for the triangulators of this module.
#pragma once

#include <cstdint>

#include "dalvex/types.h"
#include "garbymgr/scratch.h"

namespace dalvex {

/// Whether the facet [n, indices...] is convex; a convex facet that turns against its normal is reversed.
bool isConvexFacet(int32_t* facet, const POINT3D* points);

/// Splits the facet into convex pieces (index lists without count); new points go to the end of `points`, with
/// their marks when `marks` is given (the new points and their reflex corners selected). Returns the count.
int32_t splitFacet(const int32_t* facet, Scratch<POINT3D>& points, Scratch<uint8_t>* marks,
                   Scratch<Scratch<int32_t>>& pieces);

/// Ends an edit that changed a mesh's points and facets: drops the NURBS record when the point count changed,
/// re-projects, drops the break bytes and rebuilds the edges.
void finishPointEdit(GEN3D& object, int32_t pointsBefore);

}  // namespace dalvex
