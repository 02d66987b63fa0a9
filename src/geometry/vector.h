// The shared vocabulary of point and vector arithmetic inside the kernel: operators on POINT3D, dot, cross,
// length, normalisation, a double-precision point for the algorithms that need the headroom, and the two tolerant
// comparisons of points (per-axis equality, and the sort order used wherever points are sorted or merged).
//
// Everything here is inline and internal. The operators live in namespace dalvex, so code outside it (tests)
// brings them in with `using namespace dalvex;`.
#pragma once

#include <cmath>
#include <cstdint>

#include "dalvex/types.h"
#include "runtime/tolerances.h"

namespace dalvex {

// ---------------------------------------------------------------- single precision, the stored form

inline POINT3D point(double x, double y, double z) {
    return POINT3D{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// Arithmetic is done in double and rounded once when stored, as the exported functions do.
inline POINT3D operator+(const POINT3D& a, const POINT3D& b) {
    return point(double(a.x) + b.x, double(a.y) + b.y, double(a.z) + b.z);
}
inline POINT3D operator-(const POINT3D& a, const POINT3D& b) {
    return point(double(a.x) - b.x, double(a.y) - b.y, double(a.z) - b.z);
}
inline POINT3D operator-(const POINT3D& a) {
    return POINT3D{-a.x, -a.y, -a.z};
}
inline POINT3D operator*(const POINT3D& v, double s) {
    return point(v.x * s, v.y * s, v.z * s);
}
inline POINT3D operator*(double s, const POINT3D& v) {
    return v * s;
}
inline POINT3D operator/(const POINT3D& v, double s) {
    return point(v.x / s, v.y / s, v.z / s);
}
inline POINT3D& operator+=(POINT3D& a, const POINT3D& b) {
    return a = a + b;
}
inline POINT3D& operator-=(POINT3D& a, const POINT3D& b) {
    return a = a - b;
}
inline POINT3D& operator*=(POINT3D& v, double s) {
    return v = v * s;
}
inline POINT3D& operator/=(POINT3D& v, double s) {
    return v = v / s;
}

inline double dot(const POINT3D& a, const POINT3D& b) {
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}
inline POINT3D cross(const POINT3D& a, const POINT3D& b) {
    return point(double(a.y) * b.z - double(a.z) * b.y, double(a.z) * b.x - double(a.x) * b.z,
                 double(a.x) * b.y - double(a.y) * b.x);
}
inline double lengthSquared(const POINT3D& v) {
    return dot(v, v);
}
inline double length(const POINT3D& v) {
    return std::sqrt(dot(v, v));
}
inline double distance(const POINT3D& a, const POINT3D& b) {
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
/// Sum of the absolute coordinate differences (the "ABS" distance of the interface).
inline double manhattan(const POINT3D& a, const POINT3D& b) {
    return std::fabs(double(a.x) - b.x) + std::fabs(double(a.y) - b.y) + std::fabs(double(a.z) - b.z);
}
inline POINT3D midpoint(const POINT3D& a, const POINT3D& b) {
    return point((double(a.x) + b.x) * 0.5, (double(a.y) + b.y) * 0.5, (double(a.z) + b.z) * 0.5);
}

/// The unit vector along v. A vector shorter than the point tolerance comes back unchanged: neither zeroed nor
/// marked, the rule of the exported normalisation, which callers rely on to keep tiny vectors tiny.
inline POINT3D normalised(const POINT3D& v) {
    double l = length(v);
    if (l < kPointTolerance) l = 1;
    return point(v.x / l, v.y / l, v.z / l);
}

/// True when the vector has every component below the point tolerance in magnitude.
inline bool isNull(const POINT3D& v) {
    return std::fabs(v.x) < kPointTolerance && std::fabs(v.y) < kPointTolerance && std::fabs(v.z) < kPointTolerance;
}

inline float component(const POINT3D& p, int axis) {
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}
inline float& component(POINT3D& p, int axis) {
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// ---------------------------------------------------------------- tolerant comparison

/// Per-axis equality: every coordinate differs by less than tolerance (a difference of exactly the tolerance is
/// unequal). This is the equality of the interface (0.0001) and of every "same point" search.
inline bool samePoint(const POINT3D& a, const POINT3D& b, double tolerance = kPointTolerance) {
    return std::fabs(double(a.x) - b.x) < tolerance && std::fabs(double(a.y) - b.y) < tolerance &&
           std::fabs(double(a.z) - b.z) < tolerance;
}

/// The sort order of points: 0 when |dx| + |dy| + |dz| < 0.0003 (the differences formed in single precision),
/// else decided by x, then y, then z, a coordinate deciding only when its difference is at least 0.0001; the
/// last one (z) decides whatever its size. A zero or negative-zero deciding difference gives 1.
/// The order is not transitive near the tolerances, so sort with a three-way quick sort that never reads past
/// its bounds (not std::sort, whose unguarded loops assume a strict weak order).
inline int comparePoints(const POINT3D& a, const POINT3D& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    // The sum is formed in single precision, then compared with the double nearest 0.0003.
    const float sum = std::fabs(dx) + std::fabs(dy) + std::fabs(dz);
    if (double(sum) < 0.0003) return 0;
    float deciding = dz;
    if (std::fabs(dx) >= kPointTolerance)
        deciding = dx;
    else if (std::fabs(dy) >= kPointTolerance)
        deciding = dy;
    return deciding < 0 ? -1 : 1;
}

// ---------------------------------------------------------------- double precision, for the algorithms

/// A point or vector in double precision (solvers, face geometry, intersections).
struct Point3d {
    double x = 0, y = 0, z = 0;
};

inline Point3d toDouble(const POINT3D& p) {
    return Point3d{p.x, p.y, p.z};
}
inline POINT3D toFloat(const Point3d& p) {
    return point(p.x, p.y, p.z);
}

inline Point3d operator+(const Point3d& a, const Point3d& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Point3d operator-(const Point3d& a, const Point3d& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Point3d operator-(const Point3d& a) {
    return {-a.x, -a.y, -a.z};
}
inline Point3d operator*(const Point3d& v, double s) {
    return {v.x * s, v.y * s, v.z * s};
}
inline Point3d operator*(double s, const Point3d& v) {
    return v * s;
}
inline Point3d operator/(const Point3d& v, double s) {
    return {v.x / s, v.y / s, v.z / s};
}
inline Point3d& operator+=(Point3d& a, const Point3d& b) {
    return a = a + b;
}
inline Point3d& operator-=(Point3d& a, const Point3d& b) {
    return a = a - b;
}
inline Point3d& operator*=(Point3d& v, double s) {
    return v = v * s;
}
inline Point3d& operator/=(Point3d& v, double s) {
    return v = v / s;
}

inline double dot(const Point3d& a, const Point3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Point3d cross(const Point3d& a, const Point3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double lengthSquared(const Point3d& v) {
    return dot(v, v);
}
inline double length(const Point3d& v) {
    return std::sqrt(dot(v, v));
}
inline double distance(const Point3d& a, const Point3d& b) {
    return length(a - b);
}
/// Unit vector; a vector shorter than the point tolerance comes back unchanged, as in single precision.
inline Point3d normalised(const Point3d& v) {
    double l = length(v);
    if (l < kPointTolerance) l = 1;
    return v / l;
}
inline bool samePoint(const Point3d& a, const Point3d& b, double tolerance = kPointTolerance) {
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance;
}
inline double component(const Point3d& p, int axis) {
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

}  // namespace dalvex
