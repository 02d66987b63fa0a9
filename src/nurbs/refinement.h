// Internal knot insertion and removal on sets of homogeneous control lines, shared by curves and patches.
#pragma once

#include "nurbs/nurbs_internal.h"

namespace dalvex::nurbs {

/// lineCount control lines of `count` homogeneous points each (room for `stride`), one per curve or per patch
/// line across the direction being changed.
struct LineSet {
    LineSet(int32_t lines, int32_t count, int32_t capacity);
    ~LineSet();
    LineSet(const LineSet&) = delete;
    LineSet& operator=(const LineSet&) = delete;
    H4* line(int32_t l) { return data + l * stride; }
    const H4* line(int32_t l) const { return data + l * stride; }
    void grow(int32_t newCount);
    H4* data;
    int32_t lineCount, count, stride;
};

void loadCurve(LineSet& lines, const NURBS* curve);
void storeCurve(const LineSet& lines, NURBS* curve);
void loadPatch(LineSet& lines, const Patch_NURBS* patch, Dir d);
void storePatch(const LineSet& lines, Patch_NURBS* patch, Dir d);

/// True when u may be inserted: strictly more than 0.001 inside [U[p], U[n]] and, when asked, of multiplicity
/// below p. A u within 0.001 of a knot is replaced by that knot.
bool insertable(const double* knots, int32_t degree, int32_t count, double& u, bool checkMultiplicity);
/// Inserts u once into every line (Boehm's rule) in the given span, or the span found by the span search when
/// it is negative; the knot array is reallocated and grows by one.
void insertKnotInLines(LineSet& lines, double*& knots, int32_t degree, double u, int32_t span = -1);
/// Removes the interior knot u up to `times` times from every line at once (a removal is kept only when every
/// line passes); the knots are compacted in place and lines.count shrinks. Returns the number removed.
int32_t removeKnotFromLines(LineSet& lines, double* knots, int32_t degree, double u, int32_t times);

/// Inserts u along direction d without the multiplicity test; false when out of range.
bool refinePatchAny(Patch_NURBS* patch, Dir d, double u);

/// Inserts the increasing values X[0 .. count - 1] (repeats allowed) into every line in one pass (Piegl and
/// Tiller, A5.4), the same as inserting them one by one. Every value must lie strictly inside [U[p], U[n]] and
/// be either a knot exactly or more than 0.001 from every knot. `placed`, when given, receives for every new
/// knot index the old index it came from, or -1 for an inserted value.
void insertKnotsInLines(LineSet& lines, double*& knots, int32_t degree, const double* X, int32_t count,
                        int32_t* placed = nullptr);
/// Inserts the given values (in any order) into a curve without the multiplicity test, in one pass; values that
/// one insertion would refuse are skipped, and values within 0.001 of a knot become that knot. The points at
/// knots follow their knots and the new ones are computed on the refined curve.
void refineCurveMany(NURBS* curve, const double* values, int32_t count);
/// The same along one direction of a patch.
void refinePatchMany(Patch_NURBS* patch, Dir d, const double* values, int32_t count);
/// The interior knots (indices p + 1 .. n - 1) that vector `to` lacks to hold every interior knot of `from` with
/// at least its multiplicity, in increasing order; `out` needs room for the interior of `from`. Returns the count.
int32_t missingKnots(const double* from, int32_t fromP, int32_t fromN, const double* to, int32_t toP, int32_t toN,
                     double* out);

}  // namespace dalvex::nurbs
