/* Where curves, patches and lines meet, the Newton solvers behind them, direct manipulation of curve and patch
 * points, and trivariate volumes. Hit arrays are tracked blocks freed with Free; the count is the result and the
 * array is NULL when nothing meets. Intersections work on the samples of the operands (five per span) refined by
 * Newton steps on the exact geometry; curve against curve and curve against line meet in the x-y plane. */
#ifndef DALVEX_SURFACES_H
#define DALVEX_SURFACES_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/* ---------------------------------------------------------------- records */

/** A curve hit: the point and the parameters on the two operands (curve and curve, or curve and line). */
typedef struct CURVE_HIT {
    float x, y, z;
    float first, second;
} CURVE_HIT;

/** A patch hit: the point, the patch parameters (u, v) and the parameter t on the curve or the line. */
typedef struct PATCH_HIT {
    double x, y, z;
    double u, v, t;
} PATCH_HIT;

/** A trivariate rational B-spline volume. Control point (i, j, k) is controls[i][j][k], its fourth value the
 *  weight. The record and each of its arrays are tracked blocks. */
typedef struct PATCH3 {
    int32_t degreeU, degreeV, degreeW;
    int32_t countU, countV, countW;             /**< control points along u, v, w */
    int32_t knotCountU, knotCountV, knotCountW; /**< count + degree + 1 in each direction */
    double* knotsU;
    double* knotsV;
    double* knotsW;
    POINT4D*** controls;
} PATCH3;

/** Constraint kinds of the direct manipulation records. */
enum {
    MODIF_POSITION = 1,     /**< the point */
    MODIF_DERIVATIVE_U = 2, /**< first derivative (along u for a patch or volume) */
    MODIF_DERIVATIVE_V = 3, /**< first derivative along v */
    MODIF_DERIVATIVE_UV = 4 /**< mixed second derivative of a patch; derivative along w of a volume */
};

/** A curve constraint: the value of the given kind at u moves by the displacement. */
typedef struct MODIF_NURBS {
    int32_t kind;
    double u;
    POINT3D displacement;
} MODIF_NURBS;

/** A patch or volume constraint: the value of the given kind at (u, v[, w]) moves by the displacement. */
typedef struct MODIF_PATCH {
    int32_t kind;
    double u, v, w;
    POINT3D displacement;
} MODIF_PATCH;

/** A function of one real for newton1 and deriv_f1. */
typedef double (*NewtonFunction1)(double x);
/** A function of two reals for newton2; it may read and change both. */
typedef double (*NewtonFunction2)(double* u, double* v);

/* ---------------------------------------------------------------- intersections */

/// Crossings of two curves in the x-y plane: every pair of sample segments that cross starts a Newton run; each
/// run that converges adds a hit (point on c1, parameters on c1 and c2). Hits are not merged. The array is new and
/// tracked (free with Free), NULL with 0 when there is none.
DALVEX_API int32_t Intersection_NURBS(NURBS* c1, NURBS* c2, CURVE_HIT** hits);
/// Crossings of a curve with the segment a b in the x-y plane (parameters on the curve and on the line a + t (b - a)).
/// Array as for Intersection_NURBS.
DALVEX_API int32_t Intersection_NURBS_Line(NURBS* curve, const POINT3D* a, const POINT3D* b, CURVE_HIT** hits);
/// Points where a curve pierces a patch (point on the curve, patch u and v, curve parameter). Array as above.
DALVEX_API int32_t Intersection_Patch_Curve(const Patch_NURBS* patch, NURBS* curve, PATCH_HIT** hits);
/// Points where the line a + t (b - a) pierces a patch. A non-zero segment flag bounds the line to a b (and tests
/// boxes first). Array as above.
DALVEX_API int32_t Intersection_Patch_Line(const Patch_NURBS* patch, const POINT3D* a, const POINT3D* b,
                                           PATCH_HIT** hits, int32_t segment);

/* ---------------------------------------------------------------- Newton solvers (six steps at most) */

/// Refines a crossing of two curves in the x-y plane from (u, v). 1 with the hit filled when they meet within
/// 0.0001 per axis, 0 otherwise (the hit is then unchanged).
DALVEX_API int32_t NewtonOnCurves(const NURBS* c1, const NURBS* c2, double u, double v, CURVE_HIT* hit);
/// Refines a crossing of a curve with the line a + t l in the x-y plane from (u, t). As NewtonOnCurves.
DALVEX_API int32_t NewtonOnCurveLine(const NURBS* curve, const POINT3D* a, const POINT3D* l, double u, double t,
                                     CURVE_HIT* hit);
/// Refines a point where a curve meets a patch from (*u, *v, *t), which are updated. True when they meet within
/// 0.0001 per axis, with the curve point in *out.
DALVEX_API bool NewtonOnPatchCurve(const Patch_NURBS* patch, const NURBS* curve, double* u, double* v, double* t,
                                   POINT3D* out);
/// The same for the line a + t l; *out is the line point.
DALVEX_API bool NewtonOnPatchLine(const Patch_NURBS* patch, const POINT3D* a, const POINT3D* l, double* u, double* v,
                                  double* t, POINT3D* out);
/// Parameters of the point q on a patch, solved in the coordinate plane given (PLANE_XY, PLANE_XZ or PLANE_YZ);
/// true when S(*u, *v) equals q in all three coordinates. False for any other plane code.
DALVEX_API bool NewtonOnPatchPt(const Patch_NURBS* patch, const POINT3D* q, double* u, double* v, int32_t plane);
/// Parameters of the point q in a volume; true when the volume point equals q within 0.001 per axis.
DALVEX_API bool NewtonOnVolumePt(const PATCH3* volume, const POINT3D* q, double* u, double* v, double* w);
/// Newton iteration on f from x until |f| < 0.1 or |f'| < 0.1, at most 100 steps. Returns the last x.
DALVEX_API double newton1(NewtonFunction1 f, NewtonFunction1 derivative, double x);
/// Central difference of f at x with the step 0.01.
DALVEX_API double deriv_f1(NewtonFunction1 f, double x);
/// Newton iteration on the system f = g = 0 in (*u, *v), which are updated; true when |f| < 0.25 and |g| < 0.1
/// within six steps, false then or when the Jacobian's determinant falls below 0.0001.
DALVEX_API bool newton2(NewtonFunction2 f, NewtonFunction2 g, NewtonFunction2 fu, NewtonFunction2 fv,
                        NewtonFunction2 gu, NewtonFunction2 gv, double* u, double* v);

/* ---------------------------------------------------------------- direct manipulation (records changed in place) */

/// The first derivative of the curve at u, evaluated in the span of u. Returns out.
DALVEX_API POINT3D* Tangente_NURBS(POINT3D* out, const NURBS* curve, double u);
/// Moves the control points of the span of u so that C(u) moves by dq and C'(u) by dt (least-norm change). Nothing
/// moves when the two conditions are dependent.
DALVEX_API void Modify_Pt_Tan_NURBS(NURBS* curve, double u, const POINT3D* dq, const POINT3D* dt);
/// Least-norm change of the control points that moves C(u) by the displacement at each of the count parameters.
/// Only the local control indices 0 .. limit and p of each span take part (limit >= p: all). Nothing moves when the
/// system is singular or count <= 0.
DALVEX_API void Modify_Pts_NURBS(NURBS* curve, const double* parameters, int32_t count, const POINT3D* displacement,
                                 int32_t limit);
/// Least-norm change of the control points that moves S(u, v) by the displacement at each of the count (u, v)
/// pairs (2 count doubles). The constraints are solved on the control points of the last pair's spans. Nothing
/// moves when the system is singular or count <= 0. The last argument is not read.
DALVEX_API void Modify_Pts_Patch_NURBS(Patch_NURBS* patch, const double* pairs, int32_t count,
                                       const POINT3D* displacement, int32_t unused);
/// Moves S(u, v) by dq and both S_u(u, v) and S_v(u, v) by dt (pair = u, v). The two ints are not read.
DALVEX_API void Modify_Pt_Tan_Patch_NURBS(Patch_NURBS* patch, const double* pair, int32_t unused1, const POINT3D* dq,
                                          const POINT3D* dt, int32_t unused2);

/* ---------------------------------------------------------------- volumes */

/// The volume point at (u, v, w) evaluated in spans (i, j, k); returns out. A rational denominator below 0.001 in
/// magnitude is not divided by. Spans outside their ranges are replaced by the span search.
DALVEX_API POINT3D* Calcul_Point_PATCH3(POINT3D* out, const PATCH3* volume, int32_t i, int32_t j, int32_t k, double u,
                                        double v, double w);
/// Kind 1: the point; 2, 3, 4: the first derivative along u, v or w (the system's rational form: each basis
/// derivative less the basis value times the derivative of the weight sum, over the weight sum), the zero vector
/// when that sum is below 0.001 in magnitude. Returns out.
DALVEX_API POINT3D* Calcul_Tan_PATCH3(POINT3D* out, const PATCH3* volume, int32_t i, int32_t j, int32_t k, double u,
                                      double v, double w, int32_t kind);

DALVEX_END_DECLS

#endif
