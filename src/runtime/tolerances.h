// Named tolerances of the kernel. Every comparison of coordinates, knots or parameters uses one of these.
#pragma once

namespace dalvex {

/// Coordinates, lengths and point equality, per axis.
inline constexpr double kPointTolerance = 0.0001;
/// Knots, curve parameters, weight sums and denominators.
inline constexpr double kKnotTolerance = 0.001;
/// Point sorting: two points are the same when |dx| + |dy| + |dz| is below this.
inline constexpr float kSortTolerance = 0.0003f;
/// The boolean engine's one tolerance, in double precision.
inline constexpr double BOOL_TOLERANCE = 0.0001;
/// The boolean engine cleans its results at this distance.
inline constexpr double kBooleanCleanTolerance = 0.001;
/// The largest float, the bound of an empty box.
inline constexpr float kHugeFloat = 3.4028235e38f;

/// The circle constants, stored as these decimals (slightly below the nearest doubles of pi/2, pi and 2 pi).
inline constexpr double kQuarterTurn = 1.570796326794895;
inline constexpr double kHalfTurn = 3.14159265358979;
inline constexpr double kFullTurn = 6.28318530717958;

}  // namespace dalvex
