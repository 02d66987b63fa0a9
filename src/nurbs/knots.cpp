// Reading knot vectors: knot tests, the span search, closedness of curves and patches, the spans that a control
// point influences, and the parameters of sampled patch points.
#include <algorithm>

#include "nurbs/nurbs_internal.h"

using namespace dalvex::nurbs;

namespace {

// The scan starts at from, or at 0 when from is negative, and gives the lowest matching index from
// there on. The result count means no match, and a null vector gives it too, so a caller must
// compare before using the result as an index.
int32_t firstKnotFrom(const double* knots, int32_t from, int32_t count, double u) {
    if (!knots) return count;
    for (int32_t k = std::max(from, 0); k < count; ++k)
        if (sameKnot(knots[k], u)) return k;
    return count;
}

// The null test has to come first, because Double_Existe reads the array without checking it.
bool anyKnot(const double* knots, int32_t count, double u) {
    return knots && Double_Existe(u, knots, count);
}

}  // namespace

namespace dalvex::nurbs {

// Tolerant span search whose answer lies in p..n-1 whenever n > p. It reads U[p] to U[n], so the
// vector must reach at least index n.
int32_t spanOf(const double* U, double u, int32_t p, int32_t n) {
    // With at most one span there is nothing to search, and U is not read at all.
    if (n - 1 <= p) return p;
    if (!(u >= U[p] - kKnot)) return p;  // below the range, or NaN
    // The end of the range has no span starting there, so it is given to the last one.
    if (std::fabs(U[n] - u) < kKnot || u > U[n]) return n - 1;
    // The last span whose start is within 0.001 above u: a parameter just below an inner knot belongs to the span
    // that starts there, and empty spans are never the answer.
    int32_t low = p, high = n - 1;
    while (low < high) {
        // Rounding up keeps the loop finite: with low = 3 and high = 4, rounding down would give
        // mid = 3 and low = mid would change nothing.
        const int32_t mid = (low + high + 1) / 2;
        // With p = 3, n = 5 and knots 0 0 0 0 1 2 2 2 2, u = 0.9995 gives mid = 4 and 1 - 0.9995 =
        // 0.0005, so the answer is span 4, although u lies just before its start.
        if (U[mid] - u <= kKnot)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

// Unlike spanOf, the comparison is exact: for the knots 0 0 0 0 1 2 2 2 2 with p = 3 and n = 5, u
// = 0.9995 stays in span 3, the one that really contains it.
int32_t searchEvaluationSpan(const double* U, double u, int32_t p, int32_t n) {
    // The last span that starts at or before u, then back over empty spans (the end of the range) or forward
    // over them (the start of an unclamped vector whose first spans are empty).
    int32_t low = p, high = n - 1;
    while (low < high) {
        const int32_t mid = (low + high + 1) / 2;
        if (U[mid] <= u)
            low = mid;
        else
            high = mid - 1;
    }
    // The backward walk may reach p without meeting a span of positive width, so the starting
    // point is kept for the forward walk.
    const int32_t found = low;
    while (low > p && !(U[low + 1] > U[low])) --low;
    if (U[low + 1] > U[low]) return low;
    low = found;
    while (low < n - 1 && !(U[low + 1] > U[low])) ++low;
    // When no span from p to n - 1 has any width, this is n - 1, so the index stays in range but
    // the span is empty.
    return low;
}

}  // namespace dalvex::nurbs

bool Est_Noeud(const NURBS* curve, double u) {
    return anyKnot(curve->knots, curve->knotCount, u);
}
bool Est_Noeud_U(const Patch_NURBS* patch, double u) {
    return anyKnot(patch->knotsU, patch->knotCountU, u);
}
bool Est_Noeud_V(const Patch_NURBS* patch, double v) {
    return anyKnot(patch->knotsV, patch->knotCountV, v);
}

// Starting at the degree skips the leading knots: for degree 3 and knots 0 0 0 0 1 2 2 2 2, u = 0
// gives 3, u = 2 gives 5, the first of the end knots, and u = 7 gives 9, the knot count, for no
// match.
int32_t Indice_Noeud(const NURBS* curve, double u) {
    return firstKnotFrom(curve->knots, curve->degree, curve->knotCount, u);
}
int32_t Indice_Noeud_En_U(const Patch_NURBS* patch, double u) {
    return firstKnotFrom(patch->knotsU, patch->degreeU, patch->knotCountU, u);
}
int32_t Indice_Noeud_En_V(const Patch_NURBS* patch, double v) {
    return firstKnotFrom(patch->knotsV, patch->degreeV, patch->knotCountV, v);
}

// Matches are counted over the whole array within the knot tolerance, so knots that differ
// slightly count as one repeated knot.
int32_t Multiplicite_Noeud(double u, const double* knots, int32_t count) {
    int32_t s = 0;
    for (int32_t k = 0; k < count; ++k)
        if (sameKnot(knots[k], u)) ++s;
    return s;
}

bool Double_Existe(double value, const double* values, int32_t count) {
    for (int32_t k = 0; k < count; ++k)
        if (sameKnot(values[k], value)) return true;
    return false;
}

// A null array counts as empty, so a list that has not been allocated yet can be searched.
bool Int_Existe(int32_t value, const int32_t* values, int32_t count) {
    return values && std::find(values, values + count, value) != values + count;
}

// Pairs lie flat in the array and count is the number of pairs, not of integers. Order matters:
// (2, 3) does not match (3, 2).
bool Paire_Int_Existe(int32_t a, int32_t b, const int32_t* pairs, int32_t count) {
    for (int32_t k = 0; k < count; ++k)
        if (pairs[2 * k] == a && pairs[2 * k + 1] == b) return true;
    return false;
}

int32_t Egalite_Noeuds(const double* a, int32_t countA, const double* b, int32_t countB) {
    if (countA != countB) return 0;
    for (int32_t k = 0; k < countA; ++k)
        if (!sameKnot(a[k], b[k])) return 0;
    return 1;
}

// Each step is compared with the first one, not with its neighbour, so small differences cannot
// add up along the vector. Repeated end knots followed by wider spans make the answer false, since
// the first step is then 0.
bool Est_Uniforme(const NURBS* curve) {
    const double* U = curve->knots;
    if (!U || curve->knotCount < 2) return true;
    const double first = U[1] - U[0];
    for (int32_t k = 2; k < curve->knotCount; ++k)
        if (!sameKnot(U[k] - U[k - 1], first)) return false;
    return true;
}

int32_t Indice_Segment(const double* knots, double u, int32_t degree, int32_t controlCount) {
    return spanOf(knots, u, degree, controlCount);
}

bool Est_Ferme(const NURBS* curve) {
    const int32_t n = curve->controlCount, p = curve->degree;
    const POINT3D* P = curve->controls;
    if (n <= 0 || !P) return false;
    // A uniform curve can close without its end controls meeting, when its last p controls repeat
    // its first p. For p = 3 and n = 7, P0, P1, P2 are compared with P4, P5, P6. The test p < n
    // keeps a control from being compared with itself.
    if (p < n && Est_Uniforme(curve)) {
        bool wrapped = true;
        for (int32_t k = 0; k < p && wrapped; ++k) wrapped = samePoint(P[k], P[n - p + k]);
        if (wrapped) return true;
    }
    return samePoint(P[0], P[n - 1]);
}

// Compares the first and last control of each row, so it tests the two ends of the second index,
// the one that goes with degreeV. That is why Est_Ouvert_En_V relies on it, and Est_Ouvert_En_U on
// Egalite_V0_V1. An empty net answers false and so counts as open both ways.
bool Egalite_U0_U1(const Patch_NURBS* s) {
    if (s->rowCount <= 0 || s->rowLength <= 0) return false;
    for (int32_t i = 0; i < s->rowCount; ++i)
        if (!samePoint(s->controls[i][0], s->controls[i][s->rowLength - 1])) return false;
    return true;
}

bool Egalite_V0_V1(const Patch_NURBS* s) {
    if (s->rowCount <= 0 || s->rowLength <= 0) return false;
    for (int32_t j = 0; j < s->rowLength; ++j)
        if (!samePoint(s->controls[0][j], s->controls[s->rowCount - 1][j])) return false;
    return true;
}

bool Est_Ouvert_En_U(const Patch_NURBS* patch) {
    return !Egalite_V0_V1(patch);
}
bool Est_Ouvert_En_V(const Patch_NURBS* patch) {
    return !Egalite_U0_U1(patch);
}

// Each flag asks that one boundary of the control net collapse to a single point; a boundary whose
// flag is false is not examined. The v flags select the first and last columns, the u flags the
// first and last rows. An empty net passes only when nothing is asked.
bool Frontieres_Degenerees(const Patch_NURBS* s, bool vStart, bool vEnd, bool uStart, bool uEnd) {
    if (s->rowCount <= 0 || s->rowLength <= 0) return !(vStart || vEnd || uStart || uEnd);
    const int32_t nu = s->rowCount, nv = s->rowLength;
    auto column = [&](int32_t j) {
        for (int32_t i = 0; i < nu; ++i)
            if (!samePoint(s->controls[i][j], s->controls[0][j])) return false;
        return true;
    };
    auto row = [&](int32_t i) {
        for (int32_t j = 0; j < nv; ++j)
            if (!samePoint(s->controls[i][j], s->controls[i][0])) return false;
        return true;
    };
    return (!vStart || column(0)) && (!vEnd || column(nv - 1)) && (!uStart || row(0)) && (!uEnd || row(nu - 1));
}

// One pair of opposite boundaries must coincide, and the other pair must either coincide too, as
// on a torus, or shrink to points, as at the poles of a sphere. A tube with open ends fails.
bool Est_Ferme_Patch(const Patch_NURBS* s) {
    if (Egalite_U0_U1(s)) return Frontieres_Degenerees(s, false, false, true, true) || Egalite_V0_V1(s);
    // The first pair does not coincide here, so only the collapsed columns can close the patch.
    return Egalite_V0_V1(s) && Frontieres_Degenerees(s, true, true, false, false);
}

// A control acts on spans index to index + degree, clipped to degree..controlCount - 1, both ends
// included. With degree 3 and 7 controls, index 1 gives 3..4 and index 5 gives 5..6.
void IndiceModif(int32_t index, int32_t controlCount, int32_t degree, int32_t* first, int32_t* last) {
    *first = std::max(index, degree);
    *last = index == 0 ? degree : std::min(index + degree, controlCount - 1);
}

void Indice_de_Modif(const NURBS* curve, int32_t index, int32_t* first, int32_t* last) {
    IndiceModif(index, curve->controlCount, curve->degree, first, last);
}

void Indices_de_Modif_Patch(const Patch_NURBS* patch, int32_t i, int32_t j, int32_t* firstU, int32_t* firstV,
                            int32_t* lastU, int32_t* lastV) {
    IndiceModif(i, patch->rowCount, patch->degreeU, firstU, lastU);
    IndiceModif(j, patch->rowLength, patch->degreeV, firstV, lastV);
}

namespace {

// The count is in pairs, while the array holds twice as many integers.
void appendPair(int32_t** list, int32_t* count, int32_t a, int32_t b) {
    resizeArray(*list, 2 * (*count + 1));
    (*list)[2 * *count] = a;
    (*list)[2 * *count + 1] = b;
    ++*count;
}

}  // namespace

// Accumulates over calls: the lists and counts passed in are extended, and an index already listed
// is not added twice.
void Intervalles_de_Modif_2(const NURBS* curve, int32_t index, int32_t** ranges, int32_t* rangeCount, int32_t** indices,
                            int32_t* indexCount) {
    if (!Int_Existe(index, *indices, *indexCount)) {
        resizeArray(*indices, *indexCount + 1);
        (*indices)[(*indexCount)++] = index;
    }
    int32_t first, last;
    Indice_de_Modif(curve, index, &first, &last);
    bool merged = false;
    // The loop goes on after a match, so one new range can widen several stored ones. They are not
    // joined: with 3..4 and 5..6 stored, 4..5 turns them into 3..5 and 4..6, so readers must
    // accept overlapping ranges.
    for (int32_t k = 0; k < *rangeCount; ++k) {
        int32_t* r = *ranges + 2 * k;
        const bool holds = (r[0] <= first && first <= r[1]) || (r[0] <= last && last <= r[1]);
        if (!holds) continue;
        r[0] = std::min(first, r[0]);
        r[1] = std::max(last, r[1]);
        merged = true;
    }
    if (!merged) appendPair(ranges, rangeCount, first, last);
}

void Intervalles_de_Modif_Patch(const Patch_NURBS* patch, int32_t i, int32_t j, int32_t** spanPairs,
                                int32_t* spanPairCount, int32_t** indexPairs, int32_t* indexPairCount) {
    // A listed pair has already added its spans, so the two lists must be kept and passed together
    // from call to call.
    if (Paire_Int_Existe(i, j, *indexPairs, *indexPairCount)) return;
    appendPair(indexPairs, indexPairCount, i, j);
    int32_t firstU, firstV, lastU, lastV;
    Indices_de_Modif_Patch(patch, i, j, &firstU, &firstV, &lastU, &lastV);
    // The affected cells are the product of the two span ranges; neighbouring controls share many
    // of them, hence the search before each append.
    for (int32_t a = firstU; a <= lastU; ++a)
        for (int32_t b = firstV; b <= lastV; ++b)
            if (!Paire_Int_Existe(a, b, *spanPairs, *spanPairCount)) appendPair(spanPairs, spanPairCount, a, b);
}

namespace {

/// Visits the samples of a grid of grids in the order v span, row, u span, sample; stops when visit answers true.
template <class Visit>
void visitGrids(const MAT_MAT* g, Visit&& visit) {
    if (g->rows <= 0) return;
    for (int32_t c = 0; c < g->columns; ++c) {
        // The rows of a v span are those of its fullest grid: the grid of a u span too short to sample is empty.
        int32_t rows = 0;
        for (int32_t r = 0; r < g->rows; ++r) rows = std::max(rows, g->grids[r][c].rows);
        for (int32_t row = 0; row < rows; ++row) {
            // Taking the same row from each u span in turn walks one sample line across the whole
            // patch before moving to the next.
            for (int32_t r = 0; r < g->rows; ++r) {
                const MAT& grid = g->grids[r][c];
                if (row >= grid.rows) continue;
                for (int32_t k = 0; k < grid.columns; ++k)
                    if (visit(grid.cells[row][k])) return;
            }
        }
    }
}

template <class Visit>
void visitGrid(const MAT* grid, Visit&& visit) {
    for (int32_t row = 0; row < grid->rows; ++row)
        for (int32_t k = 0; k < grid->columns; ++k)
            if (visit(grid->cells[row][k])) return;
}

bool matches(const POINT5D& s, const POINT3D& p) {
    return samePoint({s.x, s.y, s.z}, p);
}

// Walks the samples twice, first to count and then to fill, so both walks must visit the same
// samples. The visitor answers false to keep the scan going to the end. The count is in doubles:
// three matches give 6, stored as u, v, u, v, u, v. The caller receives the array, or null with a
// count of 0.
template <class Walk>
double* collectParams(Walk&& walk, const POINT3D* point, int32_t* count) {
    int32_t found = 0;
    walk([&](const POINT5D& s) {
        if (matches(s, *point)) ++found;
        return false;
    });
    *count = 2 * found;
    if (found == 0) return nullptr;
    double* params = newArray<double>(2 * found);
    int32_t k = 0;
    walk([&](const POINT5D& s) {
        if (matches(s, *point)) {
            params[k++] = s.u;
            params[k++] = s.v;
        }
        return false;
    });
    return params;
}

}  // namespace

// Stops at the first match in row order; both parameters stay at -1 when no sample matches. A
// point sampled at several parameters, such as one on a seam, needs All_Params_Pt_MAT to get them
// all.
void Params_Pt_MAT(const MAT* grid, const POINT3D* point, double* u, double* v) {
    *u = *v = -1.0;
    visitGrid(grid, [&](const POINT5D& s) {
        if (!matches(s, *point)) return false;
        *u = s.u;
        *v = s.v;
        return true;
    });
}

void Params_Pt_MAT_MAT(const MAT_MAT* grids, const POINT3D* point, double* u, double* v) {
    *u = *v = -1.0;
    visitGrids(grids, [&](const POINT5D& s) {
        if (!matches(s, *point)) return false;
        *u = s.u;
        *v = s.v;
        return true;
    });
}

double* All_Params_Pt_MAT(const MAT* grid, const POINT3D* point, int32_t* count) {
    return collectParams([&](auto&& visit) { visitGrid(grid, visit); }, point, count);
}

double* All_Params_Pt_MAT_MAT(const MAT_MAT* grids, const POINT3D* point, int32_t* count) {
    return collectParams([&](auto&& visit) { visitGrids(grids, visit); }, point, count);
}
