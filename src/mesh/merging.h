// Merging two neighbouring facets into one, for the coplanar clean-up and its callers.
#pragma once

#include "mesh/holed_facets.h"

namespace dalvex {

/// The union of two facets (either may have holes) in canonical holed form, in `merged` (indices only). False
/// when they share no run of sides walked in opposite directions, nor sit one in the other's hole.
bool MergeFacets(const POINT3D* points, const int32_t* facetA, const int32_t* facetB, Loop& merged);

/// Planar facets of the shape whose normals are equal within 0.0001 per axis: the facets the coplanar merge joins.
bool coplanarPair(const GEN3D& shape, const int32_t* a, const int32_t* b);

}  // namespace dalvex
