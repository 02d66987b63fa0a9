// Cubic Bezier sampling with a step count of the caller's own, independent of the window's shared table.
#pragma once

#include <cstdint>

#include "dalvex/types.h"

namespace dalvex {

/// The cubic Bernstein weights B0..B3 at t.
void bernsteinRow(double t, float* row);

/// Writes the steps - 1 inner points (t = 1/steps .. (steps-1)/steps) of the cubic Bezier of 4 controls; returns
/// how many.
int32_t bezierInnerPoints(const POINT3D* controls, int32_t steps, POINT3D* out);

}  // namespace dalvex
