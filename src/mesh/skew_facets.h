// Whether a facet is planar.
#pragma once

#include "dalvex/export.h"
#include "dalvex/types.h"

/// -1 for a degenerate facet (under 3 points, or no normal), 0 for a skew one, 1 for a planar one.
extern "C" DALVEX_API int32_t IsNotFacetteGauche(const POINT3D* points, const int32_t* facet);
