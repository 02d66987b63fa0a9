// Internals of the repeats, sweeps and extrusions.
#pragma once

#include <cstdint>

#include "dalvex/types.h"

namespace dalvex {

/// The size factor that grows along a path's run: 1 at the start, `scale` at the end of the path's length (the
/// closing segment of a closed path counts in the length but is never run).
struct RunScale {
    explicit RunScale(const GEN3D& path);
    /// Scales copy i about path point i: by the factor f itself (relative) or by f over the previous factor,
    /// for a copy made from the previous copy. Then runs on to the next point.
    void apply(GEN3D* copy, int32_t i, double scale, const GEN3D& path, bool relative);

    float total = 0, run = 0, current = 1, previous = 1;
};

/// The loft mesh of l line bodies of equal point and edge counts, all open or all closed, or NULL: the mesher
/// behind geodeMesh, for lines that are no objects.
GEN3D* loftBodies(const REP3D* const* lines, int32_t l, bool open, int32_t mode, uint8_t* winding);

/// The loft of n rings of a line's points laid one after the other in rings (n times the line's point count),
/// every ring taking the line's edges, as Geode lofts copies of the line; NULL for fewer than two rings.
GEN3D* loftRings(const GEN3D& line, const POINT3D* rings, int32_t n, int32_t mode);

/// One loft mesh from l lines of equal point count, edge count and open status, or NULL.
GEN3D* geodeMesh(GEN3D* const* lines, int32_t l, int32_t mode, uint8_t* winding);

/// The loft that Geode makes of one level of lines (shapes or curves): a mesh of quads, or through
/// Geode2_Patch_REP3D of the given degree across the lines when the first line carries a NURBS curve. NULL for
/// fewer than two lines or lines that do not match. The lines stay the caller's.
GEN3D* loftLines(GEN3D* const* lines, int32_t l, int32_t mode, uint8_t* winding, int32_t degreeAcross = 2);

/// Geode with the degree of its NURBS skins across the lines: 2 as Geode has it, 1 for copies placed at the
/// corners of a polyline, which a smooth skin would carry past the corners.
GEN3D* geodeAcross(const GEN3D* group, int32_t mode, uint8_t* winding, int32_t degreeAcross);

}  // namespace dalvex
