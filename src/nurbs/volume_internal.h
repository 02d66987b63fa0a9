// Trivariate volumes inside the library: construction, sampling and the direct move of a volume point.
#pragma once

#include <cstdint>

#include "dalvex/surfaces.h"
#include "garbymgr/scratch.h"

namespace dalvex::volumes {

/// The span a dragged parameter is moved in: the span search, then advanced past following knots equal to the
/// parameter within 0.001 (a parameter on a knot is moved in the span that starts there), never beyond span
/// n - 1 nor the next-to-last knot.
int32_t directSpan(const double* knots, int32_t knotCount, double t, int32_t degree, int32_t count);

/// The least-norm change of `columns` unknowns that moves each of the `rows` constrained values by its
/// displacement, the constraint rows given row-major in `matrix` (rows x columns). False, with `change` empty,
/// when the system is singular or its solution is not finite.
bool leastNormChange(double* matrix, int32_t columns, int32_t rows, const POINT3D* displacements,
                     Scratch<POINT3D>& change);

/// A volume the evaluators can use: degrees in range, more control points than the degree in each direction, and
/// all its arrays.
bool evaluable(const PATCH3* volume);

/// A tracked volume with zeroed control points and the quasi-uniform knots of its degrees and counts; NULL when a
/// degree or a count is out of range (count <= degree, degree above NURBS_MAX_DEGREE).
PATCH3* New_PATCH3(int32_t pu, int32_t pv, int32_t pw, int32_t nu, int32_t nv, int32_t nw);
/// Frees a volume and every array it owns; NULL does nothing.
void Free_PATCH3(PATCH3* volume);
/// A lattice of unit weights spread regularly over the box.
PATCH3* Grid_PATCH3(const BOX* box, int32_t pu, int32_t pv, int32_t pw, int32_t nu, int32_t nv, int32_t nw);
/// A lattice whose control point n (i = n / (nv nw), j = (n mod nv nw) / nw, k = n mod nw) is points[n], weight 1;
/// at most nu nv nw points are read, the rest stay at the origin.
PATCH3* Points_PATCH3(const POINT3D* points, int32_t count, int32_t pu, int32_t pv, int32_t pw, int32_t nu, int32_t nv,
                      int32_t nw);

/// Samples of one direction of a knot vector: `steps` per span of the range p .. n - 1 and the end, with the span
/// each sample is evaluated in.
struct Axis {
    Scratch<double> t;
    Scratch<int32_t> span;
};
void sampleAxis(const double* knots, int32_t degree, int32_t count, int32_t steps, Axis& axis);

/// A grid of volume samples, point (a, b, c) at (a * nb + b) * nc + c.
struct VolumeSamples {
    int32_t na = 0, nb = 0, nc = 0;
    Scratch<POINT3D> points;
    const POINT3D& at(int32_t a, int32_t b, int32_t c) const { return points[(size_t(a) * nb + b) * nc + c]; }
};
/// Sample_PATCH3: `a`, `b`, `c` samples per span in each direction.
void Sample_PATCH3(const PATCH3* volume, int32_t a, int32_t b, int32_t c, VolumeSamples& out);

/// Adds to the control points the least-norm change that moves each constrained value by its displacement. The
/// constraints are evaluated in the spans of the last one. Nothing moves when count <= 0, the system is singular
/// or its solution is not finite. True when the control points moved.
bool DirectMove_PATCH3(PATCH3* volume, const MODIF_PATCH* constraints, int32_t count);

/// The volume point at (u, v, w) (out[0]) and its exact partial derivatives along u, v and w (out[1 .. 3]), in
/// double precision, on the spans that hold the parameters.
void pointAndTangents(const PATCH3& volume, double u, double v, double w, double out[4][3]);

}  // namespace dalvex::volumes
