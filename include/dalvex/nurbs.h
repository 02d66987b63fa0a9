/* NURBS curves and patches: their records and sample tables, basis functions, knot vectors, evaluation and
 * sampling, curve and patch constructors and editors, interpolation and Bezier conversion.
 *
 * Every record made here comes from the tracked allocator (dalvex/memory.h) and belongs to the caller, who frees
 * it with the matching Free_ function. Degrees run from 0 to NURBS_MAX_DEGREE; a constructor asked for a higher
 * degree answers NULL. Knots and parameters are equal within 0.001, points within 0.0001 on each axis. A call that
 * allocates raises when memory runs out (see dalvex/memory.h); every other failure is answered as its declaration
 * says. */
#ifndef DALVEX_NURBS_H
#define DALVEX_NURBS_H

#include "dalvex/export.h"
#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/** The highest degree of a curve, patch or basis function; work tables have rows of NURBS_BASIS_STRIDE. */
#define NURBS_MAX_DEGREE 9
#define NURBS_BASIS_STRIDE 10

/** A block callback of the memory manager, applied to every block of a record (the record itself last). */
typedef void* (*NURBSBlockCallback)(void* block);

/* ---------------------------------------------------------------- curve records */

/** New empty curve of degree p: no control points, knot count p + 1, every array NULL. NULL when p is outside
 *  0 .. NURBS_MAX_DEGREE. Free with Free_NURBS. */
DALVEX_API NURBS* New_NURBS(int32_t degree);
/** New curve with n control points of degree p, every array allocated at its size and zero-filled. NULL when p is
 *  outside 0 .. NURBS_MAX_DEGREE or n is negative. Free with Free_NURBS. */
DALVEX_API NURBS* Allouer_NURBS(int32_t controlCount, int32_t degree);
/** New curve of degree p through the n control points given (copied), all weights 1, the clamped integer knot
 *  vector 0 .. 0 1 2 .. n-p .. n-p. NULL as Allouer_NURBS, and for fewer than p + 1 points (no span: no point
 *  could be computed on the record). Free with Free_NURBS. */
DALVEX_API NURBS* Creer_NURBS(int32_t degree, const POINT3D* points, int32_t controlCount);
/** New deep copy of a curve (NULL arrays stay NULL); NULL for NULL. Free with Free_NURBS. */
DALVEX_API NURBS* Affecter_NURBS(const NURBS* curve);
/** Frees the curve's arrays and the record. NULL does nothing. */
DALVEX_API void Free_NURBS(NURBS* curve);
/** Calls the callback on the knots, weights, control points, points at knots and last on the record. */
DALVEX_API void Validate_NURBS(NURBS* curve, NURBSBlockCallback callback);
/** True when both curves exist and have the same counts and bit-identical arrays (points at knots included). */
DALVEX_API bool Equal_NURBS(const NURBS* a, const NURBS* b);

/* ---------------------------------------------------------------- patch records */

/** New empty patch of degrees pu, pv: no rows, knot counts pu + 1 and pv + 1, every array NULL. NULL when a
 *  degree is outside 0 .. NURBS_MAX_DEGREE. Free with Free_Patch_NURBS. */
DALVEX_API Patch_NURBS* New_Patch_NURBS(int32_t degreeU, int32_t degreeV);
/** New patch of nu rows of nv points, every row and knot vector allocated and zero. NULL as New_Patch_NURBS or for
 *  a negative count. Free with Free_Patch_NURBS. */
DALVEX_API Patch_NURBS* Allouer_Patch_NURBS(int32_t rowCount, int32_t rowLength, int32_t degreeU, int32_t degreeV);
/** New patch from nu rows of nv weighted points (x, y, z, weight) with clamped uniform knots on [0, 1] in both
 *  directions. NULL as Allouer_Patch_NURBS, and for no more than pu rows or pv points per row. Free with
 *  Free_Patch_NURBS. */
DALVEX_API Patch_NURBS* Creer_Patch_NURBS(int32_t degreeU, int32_t degreeV, POINT4D* const* rows, int32_t rowCount,
                                          int32_t rowLength);
/** New deep copy of a patch; NULL for NULL. Free with Free_Patch_NURBS. */
DALVEX_API Patch_NURBS* Affecter_Patch_NURBS(const Patch_NURBS* patch);
/** Frees every row, both knot vectors and the record. NULL does nothing. */
DALVEX_API void Free_Patch_NURBS(Patch_NURBS* patch);
/** Calls the callback on weight row i and point row i for each row, then on the two row arrays, the u knots, the
 *  v knots and last the record. NULL does nothing. */
DALVEX_API void Validate_PATCH_NURBS(Patch_NURBS* patch, NURBSBlockCallback callback);
/** True when both patches exist and have the same counts and bit-identical knots, weights and points. */
DALVEX_API bool Equal_PATCH_NURBS(const Patch_NURBS* a, const Patch_NURBS* b);

/* ---------------------------------------------------------------- sample tables */

/** New table record that takes over an array of count samples (a tracked block). Free with Free_TAB. */
DALVEX_API TAB* New_TAB(int32_t count, POINT4D* samples);
/** Empties a caller-held table record without freeing anything: count 0, array NULL. */
DALVEX_API void Init_TAB(TAB* table);
/** Copies the source's samples into the destination (its array reallocated); an empty source only sets the
 *  destination's count to 0. */
DALVEX_API void Affecter_TAB(TAB* destination, const TAB* source);
/** Appends a copy of a sample. */
DALVEX_API void Ajouter_TAB(const POINT4D* sample, TAB* table);
/** Appends a point with its parameter (stored as a float). */
DALVEX_API void Ajouter_POINT3D_TAB(const POINT3D* point, double parameter, TAB* table);
/** Drops the last sample; an empty table is left as it is. The array stays allocated at count 0. */
DALVEX_API void Retirer_TAB(TAB* table);
/** destination := a followed by b. destination may be a or b (or both). */
DALVEX_API void Concat_TAB(TAB* destination, const TAB* a, const TAB* b);
/** Frees the table's array only (the record is the caller's); count 0. NULL does nothing. */
DALVEX_API void Free_Tab_TAB(TAB* table);
/** Frees the table's array and the record. NULL does nothing. */
DALVEX_API void Free_TAB(TAB* table);
/** New table of the first k samples (all when k exceeds the count, none when k <= 0). Free with Free_TAB. */
DALVEX_API TAB* Debut_TAB(const TAB* table, int32_t k);
/** New table of the last k samples (all when k exceeds the count, none when k <= 0). Free with Free_TAB. */
DALVEX_API TAB* Queue_TAB(const TAB* table, int32_t k);
/** Replaces samples i .. j (inclusive) of the table by every sample of the replacement. Nothing when the range is
 *  not inside the table. */
DALVEX_API void Remplacer_Tab_Ds_TAB(const TAB* replacement, TAB* table, int32_t first, int32_t last);
/** Index of the first sample whose parameter is not below t; count - 1 when all are below; -1 when empty. */
DALVEX_API int32_t Indice_Pt_Au_Tps(double t, const TAB* table);
/** For each of the count given tables in turn, replaces the samples of the table between the parameters of its
 *  first and last samples by it. Empty tables are skipped. The second argument is not read. */
DALVEX_API void Remplacer_Intervalles_Tab_Ds_TAB(const TAB* pieces, void* unused, int32_t count, TAB* table);
/** Parameter of the first sample within 0.001 of the point on each axis; -1.0 when none. */
DALVEX_API double Tps_TAB(const POINT3D* point, const TAB* table);
/** Fills *parameters (reallocated; it may be NULL) from index 0 with the parameter of every sample within 0.001
 *  of the point on each axis, in table order; returns how many. The caller frees the array with Free. */
DALVEX_API int32_t All_Tps_TAB(const POINT3D* point, const TAB* table, double** parameters);
/** Reallocates *points to the table's count and copies x, y, z of every sample into it; stores the count.
 *  Returns 0. */
DALVEX_API int32_t TAB_To_Float(const TAB* table, int32_t* count, POINT3D** points);

/* ---------------------------------------------------------------- conversions and measures */

/** (x, y, z, 1.0). Returns out. */
DALVEX_API POINT4D* POINT3D_To_POINT4D(const POINT3D* point, POINT4D* out);
/** x, y, z into the point, the fourth value into *fourth. Returns out. */
DALVEX_API POINT3D* POINT4D_To_POINT3D(const POINT4D* point, POINT3D* out, double* fourth);
/** x, y, z of a patch sample. Returns out. */
DALVEX_API POINT3D* POINT5D_To_POINT3D(const POINT5D* point, POINT3D* out);
/** Euclidean distance between two points. */
DALVEX_API double Module3D(const POINT3D* a, const POINT3D* b);
/** The screen projection of a point in the current view (needs gWindow). Returns out. */
DALVEX_API PROJPOINT* POINT3D_2_PROJ(PROJPOINT* out, const POINT3D* point);

/* ---------------------------------------------------------------- sample grids */

/** Empties a caller-held grid record without freeing: 0 columns, 0 rows, no row array. */
DALVEX_API void Init_MAT(MAT* grid);
/** Appends a row of grid->columns samples (copied); grid->columns must be set first. The row array grows to the
 *  new row count when capacity is below it. */
DALVEX_API void Ajouter_Ligne_MAT(const POINT5D* row, MAT* grid, int32_t capacity);
/** Frees every row and the row array of a grid (not the record); the grid is left empty. */
DALVEX_API void Free_Matrice_MAT(MAT* grid);
/** New record holding rows x columns grids (the array of row arrays is taken over). Free with Free_MAT_MAT. */
DALVEX_API MAT_MAT* New_MAT_MAT(int32_t rows, int32_t columns, MAT** grids);
/** New record of rows x columns empty grids. Free with Free_MAT_MAT. */
DALVEX_API MAT_MAT* Creer_MAT_MAT(int32_t rows, int32_t columns);
/** Frees every grid, their arrays and the record. NULL does nothing. */
DALVEX_API void Free_MAT_MAT(MAT_MAT* grids);
/** Total sample rows (rows of the grids of the first row of grids) and total samples along u (columns of the
 *  first grid of every row of grids). */
DALVEX_API void Col_Lig(const MAT_MAT* grids, int32_t* rowTotal, int32_t* columnTotal);

/* ---------------------------------------------------------------- basis functions */

/** N[0 .. p] := the non-zero basis functions of degree p at u in span i (functions i - p .. i). Writes nothing
 *  for a degree outside 0 .. NURBS_MAX_DEGREE. */
DALVEX_API void BasisFuns(int32_t span, double u, int32_t degree, const double* knots, double* values);
/** ders[10 k + j] := k-th derivative at u of basis function i - p + j, for k = 0 .. order and j = 0 .. p (rows
 *  above the degree are zero). The caller supplies order + 1 rows of 10 doubles. Writes nothing for a degree or
 *  an order outside 0 .. NURBS_MAX_DEGREE. The span must have positive length. */
DALVEX_API void DersBasisFuns(int32_t span, double u, int32_t degree, int32_t order, const double* knots, double* ders);
/** Value at u of the single basis function N(i, p) (Cox-de Boor; a knot difference below 0.001 is a zero term).
 *  Reads only knots i .. i + p + 1. 0 for a degree outside 0 .. NURBS_MAX_DEGREE. */
DALVEX_API double B(int32_t index, int32_t degree, double u, const double* knots);

/* ---------------------------------------------------------------- knot tests and searches */

/** True when a knot of the curve lies within 0.001 of u. */
DALVEX_API bool Est_Noeud(const NURBS* curve, double u);
/** The same on the patch's u knots. */
DALVEX_API bool Est_Noeud_U(const Patch_NURBS* patch, double u);
/** The same on the patch's v knots. */
DALVEX_API bool Est_Noeud_V(const Patch_NURBS* patch, double v);
/** Index of the first knot from index p on within 0.001 of u; the knot count when none. */
DALVEX_API int32_t Indice_Noeud(const NURBS* curve, double u);
/** The same on the u knots from pu on. */
DALVEX_API int32_t Indice_Noeud_En_U(const Patch_NURBS* patch, double u);
/** The same on the v knots from pv on. */
DALVEX_API int32_t Indice_Noeud_En_V(const Patch_NURBS* patch, double v);
/** Number of knots within 0.001 of u. */
DALVEX_API int32_t Multiplicite_Noeud(double u, const double* knots, int32_t count);
/** True when an entry lies within 0.001 of the value. */
DALVEX_API bool Double_Existe(double value, const double* values, int32_t count);
/** True when the value is in the array. */
DALVEX_API bool Int_Existe(int32_t value, const int32_t* values, int32_t count);
/** True when the pair (a, b) is among count pairs of ints. */
DALVEX_API bool Paire_Int_Existe(int32_t a, int32_t b, const int32_t* pairs, int32_t count);
/** 1 when both vectors have the same count and agree entry by entry within 0.001; else 0. */
DALVEX_API int32_t Egalite_Noeuds(const double* a, int32_t countA, const double* b, int32_t countB);
/** True when every knot interval equals the first within 0.001. */
DALVEX_API bool Est_Uniforme(const NURBS* curve);
/** Span index of u in the knots for degree p and n control points: p <= result <= n - 1. Below the range (or NaN)
 *  gives p, above gives n - 1; a parameter within 0.001 below an inner knot belongs to the span it starts. */
DALVEX_API int32_t Indice_Segment(const double* knots, double u, int32_t degree, int32_t controlCount);

/* ---------------------------------------------------------------- closedness */

/** True when the curve is closed: uniform knots with its first p control points equal to its last p, or else its
 *  first and last control points equal. */
DALVEX_API bool Est_Ferme(const NURBS* curve);
/** True when every control row starts and ends at the same point (closed in v). */
DALVEX_API bool Egalite_U0_U1(const Patch_NURBS* patch);
/** True when the first and last control rows coincide (closed in u). */
DALVEX_API bool Egalite_V0_V1(const Patch_NURBS* patch);
/** Not Egalite_V0_V1. */
DALVEX_API bool Est_Ouvert_En_U(const Patch_NURBS* patch);
/** Not Egalite_U0_U1. */
DALVEX_API bool Est_Ouvert_En_V(const Patch_NURBS* patch);
/** True when every border whose flag is set collapses to one point: column 0 (v start), column nv - 1 (v end),
 *  row 0 (u start), row nu - 1 (u end). True when no flag is set. */
DALVEX_API bool Frontieres_Degenerees(const Patch_NURBS* patch, bool vStart, bool vEnd, bool uStart, bool uEnd);
/** True when the patch is a closed surface. */
DALVEX_API bool Est_Ferme_Patch(const Patch_NURBS* patch);

/* ---------------------------------------------------------------- insertion, removal, balancing */

/** Inserts the knot u once, leaving the curve where it was. False, curve unchanged, when u is not more than 0.001
 *  inside the end knots or already has multiplicity p. A u within 0.001 of a knot is that knot. */
DALVEX_API bool Raffiner_NURBS(NURBS* curve, double u);
/** Inserts u without the multiplicity test (the range test still applies). */
DALVEX_API void Raffiner_NURBS_Avec_Trous(NURBS* curve, double u);
/** Inserts u p times, or p - 1 times when it already is a knot; 0 as soon as one insertion is refused, else 1. */
DALVEX_API int32_t Raffiner_NURBS_Max(NURBS* patch, double u);
/** Inserts u into the u knots (one more row); nothing when any column refuses. */
DALVEX_API void Raffiner_Patch_NURBS_En_U(Patch_NURBS* patch, double u);
/** Inserts v into the v knots (one more point in every row); nothing when any row refuses. */
DALVEX_API void Raffiner_Patch_NURBS_En_V(Patch_NURBS* patch, double v);
/** Raffiner_Patch_NURBS_En_U (u), then Raffiner_Patch_NURBS_En_V (v). */
DALVEX_API void Raffiner_Patch_NURBS(Patch_NURBS* patch, double u, double v);
/** Inserts u pu times into the u knots, or pu - 1 times when it already is a knot. */
DALVEX_API void Raffiner_Patch_NURBS_Max_En_U(Patch_NURBS* patch, double u);
/** Inserts v pv times into the v knots, or pv - 1 times when it already is a knot. */
DALVEX_API void Raffiner_Patch_NURBS_Max_En_V(Patch_NURBS* patch, double v);
/** Removes the interior knot u up to min(times, its multiplicity) times, stopping at the first removal that would
 *  move the curve by 0.0001 or change a weight. Nothing for an end knot or a value that is no knot. */
DALVEX_API void Remove_Knot_NURBS(NURBS* curve, double u, int32_t times);
/** Removes every removable interior knot in u (direction 0) or v (non-zero); returns the number removed. */
DALVEX_API int32_t Remove_Knots_Patch(Patch_NURBS* patch, int32_t direction);
/** Shifts the knots so that the first is 0. */
DALVEX_API void Translater_Noeuds(NURBS* curve);
/** Rescales a knot vector so that its last entry becomes 42000: every entry becomes entry / last x 42000. It is
 *  not shifted first, so a vector that does not start at 0 starts at first / last x 42000. Nothing when the last
 *  entry already is within 0.001 of 42000, is 0, or when count <= 0. */
DALVEX_API void Reduire_Noeuds(double* knots, int32_t count);
/** Gives two curves of equal degree one knot vector on [0, 42000] by knot insertion. Returns 1 when the vectors
 *  already agreed after rescaling, else the final m_B - p_B. Curves of different degrees are first raised. */
DALVEX_API int32_t Equilibrer_Noeuds(NURBS* a, NURBS* b);
/** The same on the u knot vectors of two patches. */
DALVEX_API int32_t Equilibrer_Noeuds_En_U(Patch_NURBS* a, Patch_NURBS* b);
/** The same on the v knot vectors of two patches. */
DALVEX_API int32_t Equilibrer_Noeuds_En_V(Patch_NURBS* a, Patch_NURBS* b);
/** New array of n + p + 1 knots: the clamped integer knot vector. Free with Free. */
DALVEX_API double* Noeuds_Quasi_Uniformes(int32_t degree, int32_t controlCount);

/* ---------------------------------------------------------------- influence of control points */

/** Spans first .. last that control point i of n (degree p) influences: first = max(i, p), last =
 *  min(i + p, n - 1), except last = p for i = 0. */
DALVEX_API void IndiceModif(int32_t index, int32_t controlCount, int32_t degree, int32_t* first, int32_t* last);
/** IndiceModif for a curve. */
DALVEX_API void Indice_de_Modif(const NURBS* curve, int32_t index, int32_t* first, int32_t* last);
/** IndiceModif in both directions of a patch for control point (i, j). */
DALVEX_API void Indices_de_Modif_Patch(const Patch_NURBS* patch, int32_t i, int32_t j, int32_t* firstU, int32_t* firstV,
                                       int32_t* lastU, int32_t* lastV);
/** Adds control point i's span range to a list of ranges (pairs of ints, *rangeCount pairs), widening a listed
 *  range that holds one of its ends, and i to a list of indices when absent. Both lists grow with Realloc. */
DALVEX_API void Intervalles_de_Modif_2(const NURBS* curve, int32_t index, int32_t** ranges, int32_t* rangeCount,
                                       int32_t** indices, int32_t* indexCount);
/** Adds control point (i, j) to a list of index pairs and every span pair it influences to a list of span pairs
 *  (counts in pairs); nothing when (i, j) is listed already. */
DALVEX_API void Intervalles_de_Modif_Patch(const Patch_NURBS* patch, int32_t i, int32_t j, int32_t** spanPairs,
                                           int32_t* spanPairCount, int32_t** indexPairs, int32_t* indexPairCount);

/* ---------------------------------------------------------------- parameters of sampled patch points */

/** (u, v) of the first sample of the grid equal to the point; -1.0, -1.0 when none. */
DALVEX_API void Params_Pt_MAT(const MAT* grid, const POINT3D* point, double* u, double* v);
/** The same over a grid of grids (by v span, then row, then u span, then sample). */
DALVEX_API void Params_Pt_MAT_MAT(const MAT_MAT* grids, const POINT3D* point, double* u, double* v);
/** New array of u, v for every sample equal to the point; *count is the number of doubles. NULL and 0 when none.
 *  Free with Free. */
DALVEX_API double* All_Params_Pt_MAT(const MAT* grid, const POINT3D* point, int32_t* count);
/** The same over a grid of grids. */
DALVEX_API double* All_Params_Pt_MAT_MAT(const MAT_MAT* grids, const POINT3D* point, int32_t* count);

/* ---------------------------------------------------------------- evaluation */

/** Curve point at u. Computed on the span that holds u (a parameter on an inner knot takes the span that starts
 *  there), whatever span i the caller found: i is only a hint. u outside the knot range is taken at its end.
 *  Returns out. */
DALVEX_API POINT3D* Calcul_Point_Segment_NURBS(const NURBS* curve, int32_t span, double u, POINT3D* out);
/** First-derivative vector at u (exact for equal weights), on the span that holds u as for the point. Returns
 *  out. */
DALVEX_API POINT3D* Calcul_Tan_Segment_NURBS(const NURBS* curve, int32_t span, double u, POINT3D* out);
/** Curve point at knot k. Returns out. */
DALVEX_API POINT3D* Calcul_Point_Noeud(const NURBS* curve, int32_t knot, POINT3D* out);
/** Patch point at (u, v), on the spans that hold u and v (spans i and j are hints, as for curves). Returns out. */
DALVEX_API POINT3D* Calcul_Point_Patch_NURBS(const Patch_NURBS* patch, int32_t spanU, int32_t spanV, double u, double v,
                                             POINT3D* out);
/** Kind 1: point; 2: derivative along u; 3: along v; 4: mixed second derivative; other kinds: zero. Returns out. */
DALVEX_API POINT3D* Calcul_Tan_Patch_NURBS(const Patch_NURBS* patch, int32_t spanU, int32_t spanV, double u, double v,
                                           int32_t kind, POINT3D* out);

/* ---------------------------------------------------------------- sampling (a step count below 1 counts as 1) */

/** New table of the samples of span i with N steps; the span's end is added when i = n - 1. Free with Free_TAB. */
DALVEX_API TAB* Calcul_Segment_NURBS(NURBS* curve, int32_t span, int32_t steps);
/** New table of the samples of spans max(a, p) .. b. Free with Free_TAB. */
DALVEX_API TAB* Calcul_Intervalle_NURBS(NURBS* curve, int32_t firstSpan, int32_t lastSpan, int32_t steps);
/** New table of the samples of the whole curve. Free with Free_TAB. */
DALVEX_API TAB* Calcul_NURBS_Par_Segments(NURBS* curve, int32_t steps);
/** Empties the table and fills it with the samples of span i, its end added when the flag is set. */
DALVEX_API void Calcul2_Segment_NURBS(NURBS* curve, int32_t span, int32_t steps, TAB* table, bool withEnd);
/** Empties the table and fills it with the samples of spans max(a, p) .. b (the end added on the last span). */
DALVEX_API void Calcul2_Intervalle_NURBS(NURBS* curve, int32_t firstSpan, int32_t lastSpan, int32_t steps, TAB* table);
/** Empties the table and fills it with the samples of the whole curve: N per non-empty span and the end point. */
DALVEX_API void Calcul2_NURBS_Par_Segments(NURBS* curve, int32_t steps, TAB* table);
/** Fills the caller's grid (emptied first) with the samples of span pair (i, j). Returns grid. */
DALVEX_API MAT* Calcul_Patch_NURBS(MAT* grid, const Patch_NURBS* patch, int32_t spanU, int32_t spanV, int32_t stepsU,
                                   int32_t stepsV);
/** New grid of grids, one per span pair. Free with Free_MAT_MAT. */
DALVEX_API MAT_MAT* Calcul_Les_Patch_NURBS(const Patch_NURBS* patch, int32_t stepsU, int32_t stepsV);
/** Fills the caller's grid (emptied first) with the samples of the whole patch: rows are values of v, samples
 *  along a row advance in u. Returns grid. */
DALVEX_API MAT* Calcul_Whole_Patch_NURBS(MAT* grid, const Patch_NURBS* patch, int32_t stepsU, int32_t stepsV);

/** Length of the curve to within the tolerance: Gauss-Legendre quadrature of the speed on every span, each piece
 *  halved until its estimate and the sum of its halves agree. 0 for a curve that cannot be evaluated. */
DALVEX_API double CurveLength(NURBS* curve, double tolerance);
/** New array of count + 1 parameters: the first knot, then the parameters reached by walking the first count - 1
 *  lengths in turn along the curve, then the last knot. Free with Free. */
DALVEX_API double* ArcLengthCurvePts(NURBS* curve, const double* lengths, int32_t count, double tolerance);

/* ---------------------------------------------------------------- curve constructors (plane codes PLANE_XY ...) */

/** New full circle about the centre through the point, degree 2 with 7 control points, starting at the point. */
DALVEX_API NURBS* Cercle_NURBS(const POINT3D* centre, const POINT3D* point, int32_t plane);
/** New circular arc about the centre from start to end through the signed sweep (radians, positive turns
 *  clockwise in the plane). The two ints are not read. */
DALVEX_API NURBS* Arc_NURBS(const POINT3D* centre, int32_t unused1, int32_t unused2, const POINT3D* start,
                            const POINT3D* end, double sweep, int32_t plane);
/** New closed rectangle of corners a and b, degree 2 with 9 control points. */
DALVEX_API NURBS* Rectangle_NURBS(const POINT3D* a, const POINT3D* b, int32_t plane);
/** New degree-2 arc with control points a, b, c. */
DALVEX_API NURBS* Arc_3_Pts_NURBS(const POINT3D* a, const POINT3D* b, const POINT3D* c);
/** New straight segment of degree p with k + 2 evenly spaced control points; NULL when k < p - 1. */
DALVEX_API NURBS* Droite_NURBS(const POINT3D* p0, const POINT3D* p1, int32_t degree, int32_t count);
/** New degree-1 curve through the points; closed repeats the first point at the end. NULL for no point and for
 *  one point that is not closed. */
DALVEX_API NURBS* Polygon_2_NURBS(const POINT3D* points, int32_t count, bool closed);

/* ---------------------------------------------------------------- curve editing in place */

/** Appends a control point with its weight; the end knots follow. */
DALVEX_API void Ajouter_Pt_Ctrl(const POINT3D* point, double weight, NURBS* curve);
/** Drops the last control point and weight; the end knots follow. Nothing on a curve without control points. */
DALVEX_API void Retirer_Pt_Ctrl(NURBS* curve);
/** Reverses the direction of the curve. */
DALVEX_API void Renverser_NURBS(NURBS* curve);
/** Raises the degree by one, leaving the curve where it was. Nothing at NURBS_MAX_DEGREE. */
DALVEX_API void Augmenter_Degre_NURBS(NURBS* curve);
/** Raises the curve of lower degree until both degrees are equal. */
DALVEX_API void Equilibrer_Degre_NURBS(NURBS* a, NURBS* b);
/** Restarts a closed curve at u; nothing when u is not at least 0.001 inside both end knots. */
DALVEX_API void Changer_Fermeture_NURBS(NURBS* curve, double u);

/* ---------------------------------------------------------------- new curves from curves */

/** New copy with every distinct interior knot inserted once more. Free with Free_NURBS. */
DALVEX_API NURBS* NURBS_To_Bezier2(const NURBS* curve);
/** New curve joining a and b where their end control points meet (either may be reversed); a copy of the other
 *  when one is NULL; NULL when both are NULL or the ends do not meet. Free with Free_NURBS. */
DALVEX_API NURBS* Concat_NURBS(const NURBS* a, const NURBS* b);
/** New piece of the curve between u0 and u1, its knots starting at 0 (through the seam of a closed curve when
 *  u0 > u1). NULL for |u0 - u1| < 0.001, a parameter outside the knots, or u0 > u1 on an open curve. */
DALVEX_API NURBS* Cut_Piece_NURBS(const NURBS* curve, double u0, double u1);
/** 1 when both curves are equal, 2 when equal but reversed, 0 otherwise (knots compared in stored order). */
DALVEX_API int32_t Egalite_NURBS(const NURBS* a, const NURBS* b);
/** New array of count new curves: copies raised to the highest degree (stored in *degree) with one common knot
 *  vector on [0, 42000]. Free each with Free_NURBS and the array with Free. */
DALVEX_API NURBS** BalanceCurves(NURBS* const* curves, int32_t count, int32_t* degree);

/* ---------------------------------------------------------------- interpolation */

/** Kept for hosts that release the interpolation's work memory: every system now lives within its call, so there
 *  is nothing to free. Returns 0. */
DALVEX_API int32_t Free_Interpol_NURBS(void);
/** Fills the curve (from New_NURBS) with the degree-p curve through the n points, with a first derivative at
 *  every point when derivatives is not NULL; when refine is set every data parameter is inserted as a knot. The
 *  degree is lowered to the number of control points - 1 when it is higher. Nothing for fewer than 2 points. Data
 *  that no curve passes through (a system that cannot be solved, points that are not finite) leave the curve
 *  empty: no control points, as New_NURBS made it. Memory and time grow linearly with the count. */
DALVEX_API void Interpoler_NURBS(NURBS* curve, const POINT3D* points, int32_t degree, int32_t count,
                                 const POINT3D* derivatives, bool refine);
/** New bicubic patch through lines of weighted points: C2 cubic splines across each line with Bessel ends; the
 *  caller's u knots (line count + 4 entries). With 2 or 3 lines the degree along u is lowered to 1 or 2 (the
 *  lines are the control rows, on the clamped vector from the first to the last of the caller's knots). NULL for
 *  fewer than 2 lines or 2 points per line. */
DALVEX_API Patch_NURBS* Interpol_Lines_NURBS(POINT4D* const* lines, int32_t lineCount, int32_t pointsPerLine,
                                             const double* knotsU);
/** New patch of degrees pu, pv through a lattice of rows; per-row end tangents (start, end) may be given or NULL.
 *  Degrees are lowered to the counts - 1. NULL for fewer than 2 rows or 2 points per row, or when no patch passes
 *  through the lattice (a system that cannot be solved). */
DALVEX_API Patch_NURBS* Interpolate_Lattice(POINT3D* const* rows, int32_t rowCount, int32_t pointsPerRow,
                                            int32_t degreeU, int32_t degreeV, POINT3D* const* tangents);
/** New patch through lines of weighted points, interpolated across each line with degree pv; the caller's u
 *  knots and degree pu. NULL for fewer than 2 points per line, when no non-vanishing weights are found or when
 *  the system cannot be solved. */
DALVEX_API Patch_NURBS* Interpol_Lines_NURBS_Degree(POINT4D* const* lines, int32_t lineCount, int32_t pointsPerLine,
                                                    const double* knotsU, int32_t degreeU, int32_t degreeV,
                                                    const POINT3D* startTangents, const POINT3D* endTangents,
                                                    int32_t withTangents);
/** The three diagonals of the C2 cubic spline system over knots t[0 .. l] (new arrays of l + 1; free with Free). */
DALVEX_API void Set_Up_System(const double* t, int32_t intervals, double** alpha, double** beta, double** gamma);
/** LU factors of that system (new arrays of l + 1; free with Free). */
DALVEX_API void LU_System(const double* alpha, const double* beta, const double* gamma, int32_t intervals, double** up,
                          double** low);
/** Writes the Bessel end conditions into entries 1 and l + 1 of the data (l + 3 entries). */
DALVEX_API void Bessel_Ends_POINT4D(POINT4D* data, const double* t, int32_t intervals);
/** New array of l + 3 control points solving the system for the data. Free with Free. */
DALVEX_API POINT4D* Solve_POINT4D_System(const double* up, const double* low, const double* gamma, int32_t intervals,
                                         const POINT4D* data);

/* ---------------------------------------------------------------- patch construction */

/** New patch from rows of weighted points and the given knot vectors (copied). */
DALVEX_API Patch_NURBS* Editer_Patch_NURBS(int32_t degreeU, int32_t degreeV, POINT4D* const* rows, int32_t rowCount,
                                           int32_t rowLength, const double* knotsU, const double* knotsV);
/** New sphere about the centre: 5 x 9 control points of degrees 2 x 2, poles on the y axis. */
DALVEX_API Patch_NURBS* Sphere_NURBS(const POINT3D* centre, double radius);
/** New closed box of corners a and b: one 7 x 9 patch of degrees 2 x 2. */
DALVEX_API Patch_NURBS* Brique_NURBS(const POINT3D* a, const POINT3D* b);
/** New planar grid of nu x nv control points of degrees 2 x 2; NULL when nu < 3 or nv < 3. */
DALVEX_API Patch_NURBS* Grille_NURBS(const POINT3D* origin, double stepU, double stepV, int32_t rowCount,
                                     int32_t rowLength, int32_t plane);
/** New tensor-product patch with the knots and weights of the two curves and the given control points (nu rows
 *  of nv, nu and nv the curves' control counts). */
DALVEX_API Patch_NURBS* Extrude_Patch_NURBS(const NURBS* curveU, const NURBS* curveV, POINT3D* const* points);
/** New loft through curves that share one knot vector, with `steps` straight steps of degree `steps` between
 *  consecutive curves. NULL for fewer than 2 curves or steps outside 1 .. NURBS_MAX_DEGREE. */
DALVEX_API Patch_NURBS* Creer_Patch_Geode(NURBS* const* curves, int32_t count, int32_t steps);
/** The same loft for any curves: they are first given one degree and one knot vector. NULL for count < 2. */
DALVEX_API Patch_NURBS* Geode_Patch(NURBS* const* curves, int32_t count, int32_t steps);
/** New skin interpolating the curves with degree pv across them. NULL for count < 2. */
DALVEX_API Patch_NURBS* Geode2_Patch(NURBS* const* curves, int32_t count, int32_t degreeV);
/** New curve of control column j (along u). NULL for j outside the row. */
DALVEX_API NURBS* Ligne_Patch(const Patch_NURBS* patch, int32_t column);
/** New curve of control row i (along v). NULL for i outside the rows. */
DALVEX_API NURBS* Colonne_Patch(const Patch_NURBS* patch, int32_t row);
/** New iso-curve at v from ua to ub. NULL when |ua - ub| < 0.001 or v lies outside the v knots. */
DALVEX_API NURBS* Ligne2_Patch(const Patch_NURBS* patch, double v, double ua, double ub);
/** New iso-curve at u from va to vb. NULL when |va - vb| < 0.001 or u lies outside the u knots. */
DALVEX_API NURBS* Colonne2_Patch(const Patch_NURBS* patch, double u, double va, double vb);
/** The four new border curves: v start, v end (along u), u start, u end (along v). Returns the fourth. */
DALVEX_API NURBS* Frontieres_Patch(const Patch_NURBS* patch, NURBS** vStart, NURBS** vEnd, NURBS** uStart,
                                   NURBS** uEnd);

/* ---------------------------------------------------------------- patch editing */

/** Appends a control column: point i and weight i at the end of row i. */
DALVEX_API void Ajouter_Ligne_Ctrl_Patch(const POINT3D* points, const double* weights, Patch_NURBS* patch);
/** Removes the last control column; 0 and nothing done when there is none, else 1. */
DALVEX_API int32_t Retirer_Ligne_Ctrl_Patch(Patch_NURBS* patch);
/** Reverses the u direction. */
DALVEX_API void Renverser_Patch_NURBS_En_U(Patch_NURBS* patch);
/** Reverses the v direction. */
DALVEX_API void Renverser_Patch_NURBS_En_V(Patch_NURBS* patch);
/** Raises the u degree by one, leaving the surface where it was. Nothing at NURBS_MAX_DEGREE. */
DALVEX_API void Augmenter_Degre_Patch_En_U(Patch_NURBS* patch);
/** Raises the v degree by one. */
DALVEX_API void Augmenter_Degre_Patch_En_V(Patch_NURBS* patch);
/** Raises the lower u degree of the two until they are equal. */
DALVEX_API void Equilibrer_Degre_Patch_En_U(Patch_NURBS* a, Patch_NURBS* b);
/** Raises the lower v degree of the two until they are equal. */
DALVEX_API void Equilibrer_Degre_Patch_En_V(Patch_NURBS* a, Patch_NURBS* b);
/** Matches a's u degree with b's v degree. */
DALVEX_API void Equilibrer_Degre_Patch_En_UV(Patch_NURBS* a, Patch_NURBS* b);
/** Matches a's v degree with b's u degree. */
DALVEX_API void Equilibrer_Degre_Patch_En_VU(Patch_NURBS* a, Patch_NURBS* b);
/** New patch joining a and b along a common border; b's degree may be raised in place. A copy of the other when
 *  one is NULL; NULL when both are NULL or no border matches. Free with Free_Patch_NURBS. */
DALVEX_API Patch_NURBS* Concat_Patch_NURBS(const Patch_NURBS* a, Patch_NURBS* b);
/** New patch with the chosen closed ends capped; NULL when nothing was capped. */
DALVEX_API Patch_NURBS* Fermer_Patch_NURBS(const Patch_NURBS* patch, bool vStart, bool vEnd, bool uStart, bool uEnd);
/** New sub-patch over [ua, ub] x [va, vb]. NULL when both ranges are under 0.001, when a range is reversed or
 *  outside the knots, or when the piece would have no row or column. */
DALVEX_API Patch_NURBS* Cut_Piece_Patch_NURBS(const Patch_NURBS* patch, double ua, double ub, double va, double vb);

/* ---------------------------------------------------------------- Bezier form */

/** A piecewise Bezier curve: span i is the segment of points p i .. p (i + 1). Owns its points. */
typedef struct Bezier {
    int32_t degree;
    int32_t pointCount; /**< p (n - p) + 1 */
    POINT4D* points;    /**< x, y, z and 1.0 */
} Bezier;

/** A piecewise Bezier patch: rows of rowLength points. Owns its rows. */
typedef struct Bezier_Patch {
    int32_t degreeU, degreeV;
    int32_t rowCount;  /**< pu (nu - pu) + 1 */
    int32_t rowLength; /**< pv (nv - pv) + 1 */
    POINT4D** rows;
} Bezier_Patch;

/** New Bezier form of a clamped cubic curve (the curve is unchanged). The weights are dropped: the Bezier points
 *  come from the control points alone and every fourth value is 1, so a rational curve comes back as the
 *  polynomial curve of its control points. NULL for another degree, fewer than 4 control points or a weight
 *  below 0.0001. Free with Free_Bezier. */
DALVEX_API Bezier* NURBS_To_Bezier(const NURBS* curve);
/** New Bezier form of a bicubic patch; its weights are used along the second direction only (the fourth values
 *  of the converted columns), not along the first. NULL as NURBS_To_Bezier. Free with Free_Bezier_Patch. */
DALVEX_API Bezier_Patch* NURBS_To_Bezier_Patch(const Patch_NURBS* patch);
/** New curve whose spans are the Bezier segments (all weights 1). Free with Free_NURBS. */
DALVEX_API NURBS* Bezier_To_NURBS(const Bezier* bezier);
/** New patch whose span pairs are the Bezier patches (the fourth values become weights). */
DALVEX_API Patch_NURBS* Bezier_To_NURBS_Patch(const Bezier_Patch* bezier);
/** Frees the points and the record. NULL does nothing. */
DALVEX_API void Free_Bezier(Bezier* bezier);
/** Frees the rows and the record. NULL does nothing. */
DALVEX_API void Free_Bezier_Patch(Bezier_Patch* bezier);

DALVEX_END_DECLS

#endif
