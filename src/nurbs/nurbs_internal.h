// The shared vocabulary of the NURBS code: double-precision points for homogeneous arithmetic, tracked arrays,
// the tolerances of knots and points, and small record helpers. Internal to the library.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "dalvex/memory.h"
#include "dalvex/nurbs.h"
#include "runtime/tolerances.h"

namespace dalvex::nurbs {

inline constexpr int32_t kMaxDegree = NURBS_MAX_DEGREE;
inline constexpr double kKnot = kKnotTolerance;    // knots, parameters, weight sums
inline constexpr double kPoint = kPointTolerance;  // coordinates
/// Every knot vector that is balanced against another is rescaled to end here.
inline constexpr double kBalancedEnd = 42000.0;

/// A point in double precision: the working form of control points, weighted or not.
struct V3 {
    double x = 0, y = 0, z = 0;
};
inline V3 v3(const POINT3D& p) {
    return {p.x, p.y, p.z};
}
inline POINT3D point(const V3& v) {
    return {float(v.x), float(v.y), float(v.z)};
}
inline V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 operator*(V3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline V3 operator*(double s, V3 a) {
    return a * s;
}
inline V3 operator/(V3 a, double s) {
    return {a.x / s, a.y / s, a.z / s};
}
inline V3& operator+=(V3& a, V3 b) {
    return a = a + b;
}
inline V3& operator-=(V3& a, V3 b) {
    return a = a - b;
}
inline double dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(V3 a) {
    return std::sqrt(dot(a, a));
}

/// A control point with its weight, in homogeneous form (w x, w y, w z, w).
struct H4 {
    double x = 0, y = 0, z = 0, w = 0;
};
inline H4 homogeneous(const POINT3D& p, double w) {
    return {p.x * w, p.y * w, p.z * w, w};
}
inline H4 operator+(H4 a, H4 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline H4 operator-(H4 a, H4 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline H4 operator*(H4 a, double s) {
    return {a.x * s, a.y * s, a.z * s, a.w * s};
}
inline H4 operator*(double s, H4 a) {
    return a * s;
}
inline H4 operator/(H4 a, double s) {
    return {a.x / s, a.y / s, a.z / s, a.w / s};
}
/// The Euclidean point of a homogeneous one; a vanishing weight leaves the coordinates undivided.
inline POINT3D euclidean(const H4& h) {
    const double w = std::fabs(h.w) > 0 ? h.w : 1.0;
    return {float(h.x / w), float(h.y / w), float(h.z / w)};
}

/// Point equality of the whole system: each coordinate within 0.0001.
inline bool samePoint(const POINT3D& a, const POINT3D& b) {
    return std::fabs(a.x - b.x) < kPoint && std::fabs(a.y - b.y) < kPoint && std::fabs(a.z - b.z) < kPoint;
}
/// The cell of a point in a grid of cells as wide as the point tolerance: a point equal to another lies in its
/// cell or in one of the 26 around it. Used to index points that are matched by equality.
struct PointCell {
    int64_t x, y, z;
    bool operator<(const PointCell& o) const { return x != o.x ? x < o.x : y != o.y ? y < o.y : z < o.z; }
};
inline int64_t cellCoordinate(double v) {
    constexpr double kFar = 1e15;
    const double c = std::floor(v / kPoint);
    return std::isnan(c) ? 0 : int64_t(c < -kFar ? -kFar : c > kFar ? kFar : c);
}
inline PointCell cellOf(const POINT3D& p) {
    return {cellCoordinate(p.x), cellCoordinate(p.y), cellCoordinate(p.z)};
}
inline bool sameKnot(double a, double b) {
    return std::fabs(a - b) < kKnot;
}
inline bool validDegree(int32_t p) {
    return p >= 0 && p <= kMaxDegree;
}

/// Tracked arrays: a count below 1 gives NULL, as the allocator does.
template <class T>
T* newArray(int32_t count) {
    // NOLINTNEXTLINE(bugprone-sizeof-expression): T may be a pointer type
    return static_cast<T*>(Alloc(count, int32_t(sizeof(T))));
}
/// Resizes a tracked array; a count below 1 frees it and gives NULL. Added entries are zero-filled when the old
/// count is given.
template <class T>
void resizeArray(T*& array, int32_t count, int32_t oldCount = -1) {
    if (count <= 0) {
        Free(array);
        array = nullptr;
        return;
    }
    // NOLINTNEXTLINE(bugprone-sizeof-expression): T may be a pointer type
    array = static_cast<T*>(Realloc(array, int32_t(sizeof(T)) * count));
    // NOLINTNEXTLINE(bugprone-sizeof-expression): T may be a pointer type
    if (oldCount >= 0 && oldCount < count) std::memset(array + oldCount, 0, sizeof(T) * size_t(count - oldCount));
}
template <class T>
T* copyArray(const T* source, int32_t count) {
    if (!source || count <= 0) return nullptr;
    T* copy = newArray<T>(count);
    std::memcpy(copy, source, sizeof(T) * size_t(count));
    return copy;
}

/// Working storage from the tracked allocator, freed on leaving the scope (and by the flush after a raise).
template <class T>
class Work {
  public:
    explicit Work(int32_t count) : data_(newArray<T>(count)), count_(count > 0 ? count : 0) {}
    ~Work() { Free(data_); }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;
    T& operator[](int32_t i) { return data_[i]; }
    const T& operator[](int32_t i) const { return data_[i]; }
    T* data() { return data_; }
    int32_t size() const { return count_; }
    /// Hands the block over to the caller.
    T* release() {
        T* d = data_;
        data_ = nullptr;
        return d;
    }

  private:
    T* data_;
    int32_t count_;
};

/// A curve or patch record freed on leaving the scope: the temporaries of the editing steps.
struct CurveHolder {
    NURBS* curve;
    explicit CurveHolder(NURBS* c) : curve(c) {}
    ~CurveHolder() { Free_NURBS(curve); }
    CurveHolder(const CurveHolder&) = delete;
    CurveHolder& operator=(const CurveHolder&) = delete;
    NURBS* operator->() const { return curve; }
    NURBS* get() const { return curve; }
    NURBS* release() {
        NURBS* c = curve;
        curve = nullptr;
        return c;
    }
};
struct PatchHolder {
    Patch_NURBS* patch;
    explicit PatchHolder(Patch_NURBS* p) : patch(p) {}
    ~PatchHolder() { Free_Patch_NURBS(patch); }
    PatchHolder(const PatchHolder&) = delete;
    PatchHolder& operator=(const PatchHolder&) = delete;
    Patch_NURBS* operator->() const { return patch; }
    Patch_NURBS* get() const { return patch; }
    Patch_NURBS* release() {
        Patch_NURBS* p = patch;
        patch = nullptr;
        return p;
    }
};

/// A curve is usable by the evaluators when it has at least p + 1 control points and all its arrays.
inline bool evaluable(const NURBS* c) {
    return c && validDegree(c->degree) && c->controlCount > c->degree && c->knots && c->weights && c->controls &&
           c->knotCount == c->controlCount + c->degree + 1;
}
inline bool evaluable(const Patch_NURBS* s) {
    return s && validDegree(s->degreeU) && validDegree(s->degreeV) && s->rowCount > s->degreeU &&
           s->rowLength > s->degreeV && s->knotsU && s->knotsV && s->weights && s->controls;
}

/// Resizes a curve's four arrays to n control points (degree unchanged); added entries are zero.
void resizeCurve(NURBS* curve, int32_t controlCount);
/// The clamped integer knot vector into an array of n + p + 1 entries.
void fillDefaultKnots(double* knots, int32_t degree, int32_t controlCount);
/// After a change of the control count of a clamped vector: the first p + 1 knots 0 and the knots from index n on
/// n - p, or one more than the knot before them when that would not increase (vectors rescaled to 42000).
void clampEnds(double* knots, int32_t controlCount, int32_t degree);
/// New curve of b appended to a where a's last control point is b's first: b's weights scaled to meet a's last
/// weight and its knots shifted to follow a's. Both must have the same degree.
NURBS* appendCurve(const NURBS* a, const NURBS* b);
/// Shifts a knot vector to start at 0 and rescales it to end at 42000: the form every vector is balanced in,
/// whatever it started at (a piece cut from a curve starts where the cut was).
void rescaleKnots(double* knots, int32_t count);
/// Basis functions at u without the 0.001 guard of the exported form: any non-zero denominator divides.
void basisValues(int32_t span, double u, int32_t degree, const double* knots, double* values);
/// Span of u, never outside p .. n - 1.
int32_t spanOf(const double* knots, double u, int32_t degree, int32_t controlCount);
/// The span a point at u is computed on: the non-empty span [U[i], U[i + 1]) that holds u, exactly (a parameter
/// on an inner knot takes the span that starts there; the end of the range the last non-empty span). `hint` is
/// the caller's span, taken as it is when it holds u. The polynomial of a span is never used outside it.
int32_t searchEvaluationSpan(const double* knots, double u, int32_t degree, int32_t controlCount);
inline int32_t evaluationSpan(const double* U, int32_t hint, double u, int32_t p, int32_t n) {
    if (hint >= p && hint <= n - 1 && U[hint] <= u && (u < U[hint + 1] || (hint == n - 1 && u <= U[n])) &&
        U[hint] < U[hint + 1])
        return hint;
    return searchEvaluationSpan(U, u, p, n);
}
/// u brought into the range [U[p], U[n]] of the knot vector: evaluators never extrapolate.
inline double inRange(const double* U, double u, int32_t p, int32_t n) {
    return u < U[p] ? U[p] : u > U[n] ? U[n] : u;
}

/// Interpolation of `count` blocks of n values each at n increasing parameters with degree p (1 .. n - 1): the
/// knots (n + p + 1) are averaged from the parameters over their own range, and every block is replaced by the
/// control values of its interpolant. False when the system cannot be solved.
bool interpolateBlocks(int32_t n, int32_t p, const double* params, double* knots, double* blocks, int32_t count);

/// Patch directions: one function serves u and v through these accessors.
enum class Dir { U, V };
inline int32_t degreeOf(const Patch_NURBS* s, Dir d) {
    return d == Dir::U ? s->degreeU : s->degreeV;
}
inline int32_t countOf(const Patch_NURBS* s, Dir d) {
    return d == Dir::U ? s->rowCount : s->rowLength;
}
inline int32_t acrossOf(const Patch_NURBS* s, Dir d) {
    return d == Dir::U ? s->rowLength : s->rowCount;
}
inline double*& knotsOf(Patch_NURBS* s, Dir d) {
    return d == Dir::U ? s->knotsU : s->knotsV;
}
inline const double* knotsOf(const Patch_NURBS* s, Dir d) {
    return d == Dir::U ? s->knotsU : s->knotsV;
}
inline int32_t knotCountOf(const Patch_NURBS* s, Dir d) {
    return d == Dir::U ? s->knotCountU : s->knotCountV;
}
/// Control point k along direction d of line `line` across it.
inline POINT3D& controlAt(Patch_NURBS* s, Dir d, int32_t k, int32_t line) {
    return d == Dir::U ? s->controls[k][line] : s->controls[line][k];
}
inline double& weightAt(Patch_NURBS* s, Dir d, int32_t k, int32_t line) {
    return d == Dir::U ? s->weights[k][line] : s->weights[line][k];
}
inline const POINT3D& controlAt(const Patch_NURBS* s, Dir d, int32_t k, int32_t line) {
    return d == Dir::U ? s->controls[k][line] : s->controls[line][k];
}
inline double weightAt(const Patch_NURBS* s, Dir d, int32_t k, int32_t line) {
    return d == Dir::U ? s->weights[k][line] : s->weights[line][k];
}
/// New curve of one control line of the patch along direction d (a column for U, a row for V).
NURBS* patchLine(const Patch_NURBS* patch, Dir d, int32_t line);
/// Resizes a patch to `count` control points along direction d (rows added or dropped, or rows lengthened or
/// shortened); the knot vector of d follows. New entries are zero.
void resizePatch(Patch_NURBS* patch, Dir d, int32_t count);

}  // namespace dalvex::nurbs
