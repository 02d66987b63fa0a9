// The crease rules inside the library: the per-edge angle test on tables the caller already holds.
#pragma once

#include <cstdint>

#include "dalvex/types.h"

namespace dalvex {

/// What the angle test reads: facet edges and edge facets (the tables of Voisinage_aretes_facettes), one normal
/// per facet, the edge-state selector (0: creases get state 2, else 1) and the crease angle.
struct CreaseContext {
    int32_t* const* facetEdges;
    int32_t* const* edgeFacets;
    const POINT3D* facetNormals;
    uint8_t edgeState;
    float creaseAngle;
};

/// The angle test of one edge: writes the 3-byte records of the sides around it (the mesh must hold them).
void testAngleWith(GEN3D& mesh, const CreaseContext& context, int32_t edge);

/// Writes the continuity flags and states of the sides of facet f that meet `edge` at its ends.
void writeAroundEdge(GEN3D& mesh, int32_t* const* facetEdges, int32_t f, int32_t edge, bool smooth, uint8_t edgeState);

}  // namespace dalvex
