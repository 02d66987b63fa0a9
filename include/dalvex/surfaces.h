/* Where curves, patches and lines meet, the Newton solvers behind them, direct manipulation of curve and patch
 * points, and trivariate volumes. Hit arrays are tracked blocks freed with Free; the count is the result and the
 * array is NULL when nothing meets. Intersections work on the samples of the operands (five per span) refined by
 * Newton steps on the exact geometry; curve against curve and curve against line meet in the x-y plane. A call
 * that allocates raises when memory runs out (see dalvex/memory.h); every other failure is answered as its
 * declaration says. */
#ifndef DALVEX_SURFACES_H
#define DALVEX_SURFACES_H

#include "dalvex/modelling.h"
#include "dalvex/triangulation.h"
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

/** Lattice kinds of an NFFD. */
enum { NFFD_PATCH = 0, NFFD_VOLUME = 1 };

/** A point embedded in a deformation lattice. */
typedef struct NFFDPOINT {
    double u, v, w;              /**< lattice parameters (w is -1 on a patch lattice) */
    int32_t spanU, spanV, spanW; /**< spanU is -1 when the point could not be located: it never moves */
    POINT3D* point;              /**< the point inside its scene object */
    uint8_t* mark;               /**< its mark byte (0x10 tags it for a partial update), NULL when it has none */
} NFFDPOINT;

/** A free-form deformation: the lattice (a PATCH3 or a Patch_NURBS by kind) and the embedded points. Held by the
 *  caller, filled by NFFDInit, emptied by NFFDFree. The points and mark bytes it refers to must outlive it. */
typedef struct NFFD {
    int32_t kind;
    void* lattice;
    NFFDPOINT* points;
    int32_t count;
} NFFD;

/** A polyline of a LINES_UV record: its points are owned by the record once added. */
typedef struct LINE_UV {
    int32_t count;
    POINT3D* points;
} LINE_UV;

/** The u and v polylines of a surface, filled and freed by the host. */
typedef struct LINES_UV {
    int32_t uCount;
    LINE_UV* uLines;
    int32_t vCount;
    LINE_UV* vLines;
} LINES_UV;

/** A render mesh, in this order of fields. When `cached` is 1 the points, the facet list and both normal arrays
 *  belong to the derived-data cache. */
typedef struct Generate {
    int32_t reserved; /**< always 0 */
    int32_t* facets;  /**< facet list: per facet its side count, then its point indices */
    int32_t facetCount;
    int32_t facetListLength;
    POINT3D* points;
    int32_t pointCount;
    uint8_t smoothShading; /**< 1: shade with the vertex normals; 0: flat facets */
    uint8_t cached;
    EDGE* edges;
    int32_t edgeCount;
    POINT3D* vertexNormals; /**< one per point, or NULL */
    POINT3D* facetNormals;  /**< one per facet, or NULL */
    NURBS* nurbs;
    Patch_NURBS* patch;
    int32_t* pointMap; /**< per-point map of the triangulation, or NULL */
} Generate;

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

/* ---------------------------------------------------------------- grid shapes and free-form deformation */

/// New grid shape of rowCount rows of `columns` points (copied row by row, points per row = columns):
/// (rowCount - 1)(columns - 1) quads, its edges, projected points and boxes made. The rows stay the caller's. Free
/// with Free_GEN3D; NULL for no row or column.
DALVEX_API GEN3D* RectMeshREP3D(POINT3D* const* rows, int32_t rowCount, int32_t columns);
/// Embeds the points of the tree (its selected points when any leaf has some) in a lattice over the tree's
/// selection box: a volume of degrees (pu, pv, pw) and counts (nu, nv, nw) (its control points taken from `points`
/// when given, at most nu nv nw of them), or a patch of degrees (pu, pv) and counts (nu, nv) when the box is flat
/// along one axis. Each point is located by a cell search and a Newton inversion carried on to the precision of
/// its floats, whatever the size of the lattice's cells. The record is cleared first and
/// stays empty (NULL result) when the box is flat along two axes or a count does not exceed its degree. Returns the
/// point array; free everything with NFFDFree.
DALVEX_API NFFDPOINT* NFFDInit(NFFD* nffd, const POINT3D* points, int32_t count, GEN3D* tree, int32_t pu, int32_t pv,
                               int32_t pw, int32_t nu, int32_t nv, int32_t nw);
/// Frees the point array and the lattice and clears the record.
DALVEX_API void NFFDFree(NFFD* nffd);
/// New scene object showing the lattice: a curve object joining each control point to its i, j and k neighbours
/// (point (i, j, k) at index (i nv + j) nw + k), or the grid shape of a patch lattice. Freed with Free_GEN3D.
DALVEX_API GEN3D* NFFDCtrlNet(const NFFD* nffd);
/// Moves every located point to its lattice position. The first argument is not read.
DALVEX_API void NFFDUpdateCoord(void* unused, NFFD* nffd);
/// The same for the points tagged 0x10.
DALVEX_API void NFFDUpdateCoordPart(void* unused, NFFD* nffd);
/// Copies net point `index` into the lattice (weight 1 in a volume). Nothing for an index out of range.
DALVEX_API void NFFDUpdateOneCtrl(GEN3D* net, int32_t index, NFFD* nffd);
/// Copies every net point into the lattice.
DALVEX_API void NFFDUpdateCtrl(GEN3D* net, NFFD* nffd);
/// Copies the selected net points into the lattice.
DALVEX_API void NFFDUpdateCtrlPart(GEN3D* net, NFFD* nffd);
/// Sets the tag 0x10 of every embedded point that has a mark byte.
DALVEX_API void NFFDMarkPts(NFFD* nffd);
/// Clears it.
DALVEX_API void NFFDUnmarkPts(NFFD* nffd);
/// Tags the points whose spans lie within those that control point `index` influences.
DALVEX_API void NFFDMarkPtByCtrl(NFFD* nffd, int32_t index);
/// NFFDMarkPtByCtrl for every selected net point.
DALVEX_API void NFFDMarkPtsByCtrl(NFFD* nffd, GEN3D* net);
/// Least-norm move of the lattice that moves its point at (u, v, w) ((u, v) on a patch) by the displacement.
DALVEX_API void NFFDDirectPoint(NFFD* nffd, double u, double v, double w, const POINT3D* displacement);
/// Gives one tracked mark byte per selectable point to every shape and curve of the tree that has no selection and
/// no mark array (an existing array is kept). Returns the last array given, or NULL.
DALVEX_API uint8_t* NFFDAllocTags(GEN3D* tree);
/// Frees the mark arrays of the shapes and curves of the tree that have no selected point.
DALVEX_API void NFFDFreeTags(GEN3D* tree);
/// Index of the point at that address over the selectable points of the whole tree, -1 when absent.
DALVEX_API int32_t ExtendedIndex(GEN3D* tree, const POINT3D* address);
/// The selectable point of that index over the whole tree, NULL when absent.
DALVEX_API POINT3D* ExtendedPoint(GEN3D* tree, int32_t index);
/// A demonstration: a 3 x 3 x 3 lattice of degree 2 over the object's selection box, its centre lifted by 100 in
/// y, sampled 5 times per span; the samples as a new shape whose edges join neighbouring samples.
DALVEX_API GEN3D* Test_PATCH3(GEN3D* object);

/* ---------------------------------------------------------------- creases */

/// New copy of the mesh whose vertices on creases are split: flags holds two bytes per edge (1: the mesh breaks at
/// that end of the edge). Each smooth sector around a split vertex gets its own copy of it (configurations of up
/// to four facets; others stay shared). The copy's edges are rebuilt and it has no break data. Free with
/// Free_GEN3D.
DALVEX_API GEN3D* Casser(const GEN3D* mesh, const uint8_t* flags);
/// Smoothness of an edge read from the mesh's 3-byte break records: bit 0 smooth at its first point, bit 1 at its
/// second; 3 for an edge without facet. facetEdges and edgeFacets are the tables of Voisinage_aretes_facettes.
DALVEX_API int32_t Is_lisse(int32_t edge, const GEN3D* mesh, int32_t* const* facetEdges, int32_t* const* edgeFacets);
/// Gives the mesh 2-byte break flags (level 0) from the angle between neighbouring facets: an edge breaks where the
/// facets turn by more than pi - threshold (coplanar neighbours break too). The object's 'asmo' attribute of class
/// 'GENE', when present, replaces the threshold. The level is zeroed: on a NURBS-backed object, use a copy.
DALVEX_API void Smooth_angle(GEN3D* mesh, double threshold);
/// The angle test of one edge with two facets: the 3-byte records of the sides around it get continuity 1 where
/// the facets meet smoothly (turning by less than pi - the crease angle, and not coplanar), else 0, and state 2
/// (edge-state selector 0) or 1. The tables come from Init_Topo_param. Nothing on a mesh without 3-byte records.
DALVEX_API void Test_angle(GEN3D* mesh, Topo_param* param, int32_t edge);
/// A proposed crease angle: pi less the largest angle between the facets of an edge and 0.1, at least 0; 0 when no
/// two facets turn. The tables come from Init_Topo_param.
DALVEX_API float Get_angle_optimum(const GEN3D* mesh, const Topo_param* param);
/// Every shape and curve of the tree loses its break data and gets level 0 (NURBS-backed ones keep their samples
/// per span).
DALVEX_API void Free_Smooth_GEN3D(GEN3D* tree);
/// A proposed crease angle for curves: the smallest angle at an inner point between the directions to its
/// neighbours, less 0.1 (pi - 0.1 without inner point); for a group the smallest of its members, less 0.1 again;
/// 0 for other objects. The int is not read.
DALVEX_API double Get_angle_optimum_curve(const GEN3D* object, int32_t unused);

/* ---------------------------------------------------------------- u and v polylines */

/// New record holding uCount empty u lines and vCount empty v lines (tracked). Free with Free_LINES_UV.
DALVEX_API LINES_UV* New_LINES_UV(int32_t uCount, int32_t vCount);
/// Appends a copy of the line to the u lines; its point array (tracked) then belongs to the record.
DALVEX_API void Ajouter_Line_U(const LINE_UV* line, LINES_UV* record);
/// Appends a copy of the line to the v lines; its point array (tracked) then belongs to the record.
DALVEX_API void Ajouter_Line_V(const LINE_UV* line, LINES_UV* record);
/// Frees every line's points and sets both counts to 0 (the line arrays stay allocated).
DALVEX_API void Reset_LINES_UV(LINES_UV* record);
/// Frees the points, the line arrays and the record.
DALVEX_API void Free_LINES_UV(LINES_UV* record);

/* ---------------------------------------------------------------- Coons grids and patches */

/** Blending types of the Coons functions: 1 linear, 2 quadratic, any other value cubic Hermite. */
enum { COONS_LINEAR = 1, COONS_QUADRATIC = 2, COONS_CUBIC = 3 };

/// New grid of r rows of c points filling four boundaries: row 0 is `bottom`, row r - 1 `top` (c points each);
/// the other rows start with left[i] and end with right[i] (r points each). Inner points are blended with the row
/// type down the rows and the column type along them, relative to the mean of the four corners. Free each row and
/// the array with Free; NULL below 2 rows or columns.
DALVEX_API POINT3D** Reseau_Coons_3D(const POINT3D* left, const POINT3D* right, const POINT3D* bottom,
                                     const POINT3D* top, int32_t r, int32_t c, int32_t rowType, int32_t columnType);
/// Fills the caller's grid of b rows of a points: row 0 from `bottom`, row b - 1 from `top` (a points), columns 0
/// and a - 1 of the other rows from `left` and `right` (b points), inner points blended as Reseau_Coons_3D. With
/// the Bezier flag each boundary is instead the four control points of a cubic Bezier, sampled through the
/// window's first Bernstein table (set to the grid's step count; needs gWindow).
DALVEX_API void Reseau_Coons_Bezier(POINT3D* grid, const POINT3D* bottom, const POINT3D* top, const POINT3D* left,
                                    const POINT3D* right, int32_t a, int32_t b, int32_t rowType, int32_t columnType,
                                    uint8_t bezier);
/// Fills a closed border of n sides of a points each (a even; side j is points j a .. j a + a - 1, closed by the
/// first point of side j + 1) with n quad grids of (a / 2 + 1)^2 points meeting at the mean of the side middles:
/// grid j spans from the middle of side j through the vertex after it to the middle of side j + 1. A new array of
/// n new grids (rows of a / 2 + 1 points); free each grid and the array with Free. NULL for an odd a or no side.
DALVEX_API POINT3D** NSidedCoons(const POINT3D* border, int32_t n, int32_t a, int32_t rowType, int32_t columnType);
/// New Coons patch of four curves: c1 and c3 run along u at the start and the end of v, c4 and c2 along v at the
/// start and the end of u (opposite curves are raised to a common degree and their knots balanced on copies). The
/// control net is blended as Reseau_Coons_3D, weights alike. Each copy's end weights are first brought to 1 (its
/// weights scaled and, when the two differ, its parameter remapped rationally), so that the corners agree and the
/// patch holds its four curves. Free with Free_Patch_NURBS; NULL when a curve cannot be evaluated.
DALVEX_API Patch_NURBS* Patch_Coons(const NURBS* c1, const NURBS* c2, const NURBS* c3, const NURBS* c4, int32_t rowType,
                                    int32_t columnType);

/* ---------------------------------------------------------------- Coons meshes of curve objects */

/// New triangular Coons mesh of three curves that chain end to end into a loop: each copy is resampled to the
/// largest point count n, and the n (n + 1) / 2 points are blended with the pairs of `type` (relative to the mean
/// of the three corners) and joined by (n - 1)^2 triangles. The curves are not changed. Free with Free_GEN3D; NULL
/// when a curve has fewer than 2 points or the curves do not close into a loop.
DALVEX_API GEN3D* TriCoons_REP3D(const GEN3D* a, const GEN3D* b, const GEN3D* c, int32_t type);
/// New Coons mesh filling a closed curve cut in four: a curve with a NURBS is cut at the quarters of its knot range
/// and filled by Patch_Coons, sampled at the curve's samples per span; a polyline of n points is cut at multiples
/// of (n + 1) / 4 and its four sides filled by a Coons grid (both types 0: the bicubic Hermite grid). Free with
/// Free_GEN3D; NULL for an open curve or fewer than 4 points.
DALVEX_API GEN3D* UniCoons_REP3D(const GEN3D* curve, int32_t rowType, int32_t columnType);
/// New Coons mesh of count curves that chain end to end into a loop: 1 curve as UniCoons_REP3D, 3 as
/// TriCoons_REP3D (row type), 4 as a quad grid (a patch when all four have NURBS), any other count as one quad
/// grid per loop vertex around the mean of the curves' middles, welded into one mesh. The curves are not changed.
/// Free with Free_GEN3D; NULL for no curve, a curve of fewer than 2 points, curves that do not close, or a weld
/// that fails.
DALVEX_API GEN3D* Forme_Coons(GEN3D* const* curves, int32_t count, int32_t rowType, int32_t columnType);
/// Fills every facet of more than 4 points of a shape with UniCoons_REP3D(its closed outline, 3, 3). A new
/// NULL-terminated array (Free) of new shapes (Free_GEN3D), in facet order; NULL when no facet has more than 4
/// points.
DALVEX_API GEN3D** Coonsify_REP3D(const GEN3D* mesh);

/* ---------------------------------------------------------------- Gordon surfaces */

/// New patch P1 + P2 - P12, control point by control point and weight by weight, after P2 and P12 are turned
/// (reversed in u or v, transposed) so that their corners match P1's and all three are raised to common degrees
/// and knot vectors on copies. The inputs are not changed. Free with Free_Patch_NURBS; NULL for a NULL or empty
/// patch or when the nets cannot be made alike.
DALVEX_API Patch_NURBS* BooleanSum(const Patch_NURBS* p1, const Patch_NURBS* p2, const Patch_NURBS* p12);
/// New Gordon patch through a network of uCount u curves crossing vCount v curves: the skins of both families
/// less the patch interpolating their crossings. Copies of the curves are raised to one degree and one knot vector
/// per family, and the curves meet where a point at a knot of a u curve equals one at a knot of a v curve (0.0001
/// per axis). Every u curve must start on the same v curve and every v curve on the same u curve; a closed family
/// is met by the other family's first curve given twice (first and last), and meets its repeat at its end. Each
/// skin is interpolated across its family at the parameters where the other family crosses it, the patch of the
/// crossings with the same parameters, degrees and knots, and the sum is taken on homogeneous points (each v curve's
/// weights scaled to meet the first u curve with its weight): a network whose curves agree at their crossings, as
/// one cut from a rational surface, is held exactly. The curves are not changed. Free with Free_Patch_NURBS; NULL
/// for fewer than 2 curves in a family, a curve that cannot be evaluated, a pair that does not meet, or crossings
/// that do not form a lattice.
DALVEX_API Patch_NURBS* Gordon_Surface(NURBS* const* uCurves, int32_t uCount, NURBS* const* vCurves, int32_t vCount);
/// New mesh through a network of curve objects (NULL-terminated pointer arrays): the Gordon patch, sampled, when
/// every curve has a NURBS curve, else one Coons cell (rowType, columnType as Reseau_Coons_3D) per mesh of the
/// network, merged into one grid mesh. Each family is first turned to run one way; a closed family is opened
/// where it meets the first curve of the other. When the network does not hold together, the curves' copies are
/// snapped (tolerance 1.0) and tried once more. The curves are not changed. Free with Free_GEN3D; NULL for a
/// family of fewer than 2 curves, a curve that misses the other family, or crossings out of order along a curve.
DALVEX_API GEN3D* Forme_Gordon(GEN3D* const* uCurves, GEN3D* const* vCurves, int32_t rowType, int32_t columnType);

/* ---------------------------------------------------------------- render mesh */

/// Frees a render mesh: its edges, point map, NURBS and the record always; its points, facets and normals unless
/// they belong to the cache. NULL does nothing.
DALVEX_API void Generate_Close(Generate* record);

/* ---------------------------------------------------------------- mesh smoothing */

/** Codes of the first inner index of an edge's control block (Info_lissage). */
enum { SMOOTH_NO_BLOCK = -1, SMOOTH_BLOCK_ONLY = -2 };

/// New smoothed copy of a shape: every curved edge becomes a cubic Bezier sampled at the shape's level (3, every
/// edge curved, when the shape has no 3-byte crease records), every facet a grid of small facets. The copy has
/// level 0 and 2 break bytes per edge (1: the mesh breaks at that end). controlsOnly is 0 for every caller.
/// Free with Free_GEN3D; NULL for a non-shape. The source is not changed.
DALVEX_API GEN3D* Lisser_forme(const GEN3D* mesh, uint8_t controlsOnly);
/// The smoothing of Lisser_forme under a caller's parameters (level, selection, tables of Init_Topo_param). With
/// makeFlags the copy gets edges and parameters->resultFlags receives a new array of 2 bytes per edge (the
/// caller frees it). Free the copy with Free_GEN3D; NULL for a non-shape or tables missing.
DALVEX_API GEN3D* Lisser(const GEN3D* mesh, uint8_t controlsOnly, Topo_param* parameters);
/// Control blocks of the edges of a mesh (4 points per edge into controls, edge count x 4) and, unless
/// controlsOnly, their inner points appended to result; firstInner (one per edge) receives the result index of
/// each edge's first inner point, SMOOTH_NO_BLOCK, or SMOOTH_BLOCK_ONLY.
DALVEX_API void Info_lissage(const GEN3D* mesh, GEN3D* result, POINT3D* controls, int32_t* firstInner,
                             uint8_t controlsOnly, Topo_param* parameters);
/// Appends rows x columns quadrilaterals over a grid of (rows + 1) x (columns + 1) point indices (row-major); with
/// makeFlags also the grid's inner edges, and *flags (2 bytes per edge of the mesh, or NULL) is replaced by a new
/// array with flags 0, 0 for them.
DALVEX_API void Insert_maillage(const int32_t* grid, int32_t rows, int32_t columns, GEN3D* mesh, uint8_t makeFlags,
                                uint8_t** flags);
/// Appends the cubic triangular patch of one facet at parameters->level: the control blocks (4 points each) of
/// side 1 (point 1 to 2), of the third side (point 1 to 3) and of side 2 (point 2 to 3), and the facet grid of
/// (level + 1)^2 indices whose row 0, column 0 and column level hold those sides. With makeFlags the inner edges
/// are appended and parameters->resultFlags replaced by a new array.
DALVEX_API void Genere_surface_tribezier(const POINT3D* side1, const POINT3D* side31, const POINT3D* side2,
                                         const int32_t* grid, GEN3D* result, Topo_param* parameters);

/* ---------------------------------------------------------------- smoothed copies */

/// New smoothed copy of a tree: groups member by member, curves by one Bezier segment per edge honouring their
/// crease records (no edges), shapes by Lisser_forme at level n (0: the shape's own; a shape without crease
/// records is smoothed at level 3), anything else copied. The tree is not changed. Free with Free_GEN3D; NULL for
/// NULL.
DALVEX_API GEN3D* Smooth_GEN3D(const GEN3D* object, int32_t n);

/* ---------------------------------------------------------------- building the render mesh */

/** Mode bits of Generate_New. GENERATE_USUAL is the one mode whose result is cached. */
enum {
    GENERATE_FACET_NORMALS = 0x1,
    GENERATE_VERTEX_NORMALS = 0x2,
    GENERATE_CREASES = 0x4,        /**< split along the object's crease data (smoothing it first at a level) */
    GENERATE_MERGE_COPLANAR = 0x8, /**< merge coplanar facets, then drop straight-side points */
    GENERATE_UNSHARED = 0x10,      /**< every facet gets its own copies of its points */
    GENERATE_SMOOTH_BY_ANGLE = 0x20,
    GENERATE_TRIANGULATE = 0x40,
    GENERATE_NURBS = 0x100, /**< hand the NURBS curve and patch over (then no other bit applies) */
    GENERATE_USUAL = 0x67
};

/** The render options a tool context may carry (renderOptions, with TOOLCONTEXT_RENDER_OPTIONS in its flags). */
typedef struct GENERATE_OPTIONS {
    uint8_t enable; /**< non-zero: the switches below apply */
    uint8_t smooth; /**< smooth by angle (when the preference allows it) with `angle` */
    uint8_t merge;  /**< merge coplanar facets */
    float angle;    /**< radians */
} GENERATE_OPTIONS;

/** Called with the address of every markable point of the working copy; may change the point. */
typedef void (*GeneratePointCallback)(POINT3D* point);

/// New render mesh of an object under the mode bits. predicate chooses the facets that triangulation keeps (modes
/// other than GENERATE_USUAL); callback (or NULL) may move points first, and then the cache is bypassed. In mode
/// GENERATE_USUAL the result is kept in the derived-data cache until the object changes; a later call then
/// answers cached = 1 with the cache's arrays (no edges, list length 0), valid until the next allocation. Groups,
/// cameras and spots give an empty record. Free with Generate_Close.
DALVEX_API Generate* Generate_New(const GEN3D* object, int32_t mode, FacetKeepTest predicate,
                                  GeneratePointCallback callback);

DALVEX_END_DECLS

#endif
