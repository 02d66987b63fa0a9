// Facets with holes: one index list that walks the outer loop and enters each hole along a bridge walked once in
// each direction, the hole running against the outer loop. Splitting such a facet into its loops and joining loops
// again by the shortest bridges.
#pragma once

#include <cstdint>

#include "dalvex/types.h"
#include "garbymgr/scratch.h"

namespace dalvex {

/// A loop of point indices (no count in front).
using Loop = Scratch<int32_t>;
using Loops = Scratch<Loop>;

/// The loops of a facet [n, indices], the outer loop (the one whose box holds the others) first. Returns the
/// number of bridges cut.
int32_t SplitHoledFacet(const POINT3D* points, const int32_t* facet, Loops& loops);

/// Moves the outer loop (the last loop, in order, whose box holds the best one so far) to the front.
void putOuterLoopFirst(const POINT3D* points, Loops& loops);

/// Number of bridges of a facet: 0 for a facet without holes.
int32_t countBridges(const int32_t* facet);

/// The outer loop and the holes joined into one facet by the shortest bridges, written to `facet` as its indices
/// (no count in front). A hole whose normal runs with the outer loop's is reversed first.
void BridgeHoles(const POINT3D* points, const Loop& outer, const Loops& holes, Loop& facet);

}  // namespace dalvex
