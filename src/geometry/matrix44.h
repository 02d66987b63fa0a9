// 4x4 double matrices in the row-vector convention (a point multiplies from the left; the translation lies in the
// last row), for the double-precision face geometry of the booleans.
#pragma once

#include <cstdint>

#include "dalvex/types.h"

namespace dalvex {

/// Sets m to the identity; returns m.
MATRIX44* Identity_MATRIX44(MATRIX44* m);
/// dst = (p, 1) m with the homogeneous divide; a divisor of exactly 0 counts as 1e-6. dst may be p.
double* Transform_MATRIX44(double dst[3], const double p[3], const MATRIX44* m);
/// Inverse of src into dst by Gauss-Jordan elimination with partial pivoting: 1, or 0 when a pivot is 0 (dst
/// then means nothing). dst may be src.
int32_t Inverse_MATRIX44(const MATRIX44* src, MATRIX44* dst);

}  // namespace dalvex
