// A checker of mesh bodies for the tests of every subsystem: counts agree with the arrays that hold them, indices
// lie in range, coordinates are finite; on request the mesh is closed (every side shared by exactly two facets)
// and consistently wound (every shared side runs once each way). Its signed volume is the closed-form truth that
// shape tests compare against.
#pragma once

#include <gtest/gtest.h>

#include "dalvex.h"

namespace dvxtest {

struct MeshChecks {
    bool closed = false;  ///< every side belongs to exactly two facets
    bool wound = false;   ///< no directed side occurs twice (with `closed`: every side runs once each way)
};

/// Structural soundness of a shape or curve (a group: of each of its shapes and curves).
::testing::AssertionResult meshIsSound(const GEN3D* object, MeshChecks checks = {});

/// Signed volume enclosed by a shape's facets (positive for outward facets, counter-clockwise seen from
/// outside), by the divergence theorem over a fan of each facet.
double signedVolume(const GEN3D* shape);

/// Summed area of a shape's facets (each facet by its vector area, so planar polygons of any shape).
double surfaceArea(const GEN3D* shape);

}  // namespace dvxtest
