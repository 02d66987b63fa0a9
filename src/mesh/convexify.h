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

/// How near two points of these coordinates may be and still be told apart: a few units in the last place of the
/// largest coordinate of the n points (indices into `points`, or the first n points when NULL).
double coordinatePrecision(const POINT3D* points, const int32_t* indices, int32_t n);

/// Puts every point from `firstNew` on that lies inside a side of a facet (within the precision of the
/// coordinates) into that side, in every facet that has it, so that facets split by new points still meet their
/// neighbours side to side. The edges are rebuilt when a facet changed.
void conformNewPoints(GEN3D& object, int32_t firstNew);

/// Ends an edit that changed a mesh's points and facets: drops the NURBS record when the point count changed,
/// re-projects, drops the break bytes and rebuilds the edges.
void finishPointEdit(GEN3D& object, int32_t pointsBefore);

}  // namespace dalvex
