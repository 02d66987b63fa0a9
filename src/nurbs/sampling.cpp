// Sampling curves and patches with a fixed number of equal parameter steps per knot span. A curve sampler also
// records the curve point at each knot that starts a span it samples.
#include <algorithm>
#include <cstring>

#include "nurbs/nurbs_internal.h"
#include "nurbs/sampling.h"

using namespace dalvex::nurbs;

namespace dalvex::nurbs {

// Turns NURBS curves into TAB tables and patches into MAT grids by stepping through their knot
// spans. The curve entry points empty the table, open a TableWriter on it and work down through
// sampleSpan to sampleInterval, which appends the points. The patch entry points feed a RowBuilder
// instead, one row for each v. Both collectors grow their arrays ahead of need, so an array has
// its exact length only once finish has run. Where spans meet, a span usually leaves its end to
// the next one, and sampleBetween is the exception.
void TableWriter::grow() {
    capacity_ = grownCapacity(capacity_);
    resizeArray(table_->samples, capacity_);
}

TableWriter::~TableWriter() {
    finish();
}

// Clearing table_ makes a second call harmless, so the destructor may follow an explicit finish.
// No append may come after it, because append reads table_ unchecked. An empty table keeps
// whatever array it had.
void TableWriter::finish() {
    if (!table_) return;
    if (table_->count > 0) resizeArray(table_->samples, table_->count);
    table_ = nullptr;
}

namespace {

POINT3D curvePoint(const NURBS* c, int32_t span, double u) {
    POINT3D q;
    Calcul_Point_Segment_NURBS(c, span, u, &q);
    return q;
}

// Does nothing when the curve keeps no knot points or k is out of range, so callers can pass span
// + 1 unchecked.
void setKnotPoint(NURBS* c, int32_t k, const POINT3D& q) {
    if (c->knotPoints && k >= 0 && k < c->knotCount) c->knotPoints[k] = q;
}

}  // namespace

void sampleInterval(NURBS* c, double u0, double u1, int32_t span, int32_t steps, TableWriter& out, bool withEnd,
                    bool recordKnots) {
    steps = std::max(steps, 1);
    // From 0 to 1 with 4 steps this is 0.25: the loop below gives 0.25, 0.5 and 0.75 after the
    // first point, and the end is added separately.
    double step = (u1 - u0) / steps;
    const POINT3D first = curvePoint(c, span, u0);
    const bool lastSpan = span == c->controlCount - 1;
    // A step under 0.001 means a repeated knot or a very fine division. If the two ends differ as
    // points, the step is raised to 0.001, so a span 0.01 wide asked for 20 steps gets about 10.
    if (step < kKnot) {
        const POINT3D last = curvePoint(c, span, u1);
        if (samePoint(first, last)) {
            // An empty span gives nothing, except that the curve's end is never lost.
            if (withEnd && lastSpan && recordKnots) {
                out.append(last, u1);
                setKnotPoint(c, span + 1, last);
            }
            return;
        }
        step = kKnot;
    }
    if (recordKnots) setKnotPoint(c, span, first);
    out.append(first, u0);
    // Stopping more than 0.001 short of u1 keeps rounding in the summed u from placing a sample
    // almost on top of the end.
    for (double u = u0 + step; u1 - u > kKnot; u += step) out.append(curvePoint(c, span, u), u);
    if (withEnd) {
        const POINT3D last = curvePoint(c, span, u1);
        out.append(last, u1);
        if (recordKnots) setKnotPoint(c, span + 1, last);
    }
}

void sampleSpan(NURBS* c, int32_t span, int32_t steps, TableWriter& out, bool withEnd) {
    sampleInterval(c, c->knots[span], c->knots[span + 1], span, steps, out, withEnd, true);
}

void sampleSpans(NURBS* c, int32_t first, int32_t last, int32_t steps, TableWriter& out) {
    if (!evaluable(c)) return;
    // Spans below the degree or above controlCount - 1 lie outside the curve's parameter range, so
    // a request reaching past it is cut down.
    first = std::max(first, c->degree);
    last = std::min(last, c->controlCount - 1);
    // With degree 3 and 6 control points the spans are 3, 4 and 5, and only 5 writes its end. A
    // range stopping at span 4 therefore has no sample at the knot that closes it.
    for (int32_t i = first; i <= last; ++i) sampleSpan(c, i, steps, out, i == c->controlCount - 1);
}

void sampleBetween(NURBS* c, double u0, int32_t s0, double u1, int32_t s1, int32_t steps, TableWriter& out) {
    if (!evaluable(c)) return;
    // Passes recordKnots as false because a or b may lie inside the span, and recording would
    // store that point as the one at a knot.
    auto partial = [&](double a, double b, int32_t span) {
        // Only intervals of at least 0.0001 are sampled; a partial span writes no point at a knot.
        if (a - b > kPoint || std::fabs(a - b) < kPoint) return;
        sampleInterval(c, a, b, span, steps, out, true, false);
    };
    s0 = std::clamp(s0, c->degree, c->controlCount - 1);
    s1 = std::clamp(s1, c->degree, c->controlCount - 1);
    if (s1 == s0) {
        partial(u0, u1, s0);
        return;
    }
    // From span 3 to span 5 this gives the rest of 3, the whole of 4 and the start of 5. Each
    // piece writes its end, so the knot between two sampled pieces appears twice in the table.
    partial(u0, c->knots[s0 + 1], s0);
    for (int32_t i = s0 + 1; i < s1; ++i) sampleSpan(c, i, steps, out, true);
    partial(c->knots[s1], u1, s1);
}

}  // namespace dalvex::nurbs

void Calcul2_Segment_NURBS(NURBS* curve, int32_t span, int32_t steps, TAB* table, bool withEnd) {
    // Must come before the writer is made, since the writer takes count as its capacity. It also
    // leaves the table empty when the span is refused.
    table->count = 0;
    if (!evaluable(curve) || span < curve->degree || span > curve->controlCount - 1) return;
    TableWriter out(table);
    sampleSpan(curve, span, steps, out, withEnd);
}

void Calcul2_Intervalle_NURBS(NURBS* curve, int32_t firstSpan, int32_t lastSpan, int32_t steps, TAB* table) {
    table->count = 0;
    TableWriter out(table);
    sampleSpans(curve, firstSpan, lastSpan, steps, out);
}

void Calcul2_NURBS_Par_Segments(NURBS* curve, int32_t steps, TAB* table) {
    Calcul2_Intervalle_NURBS(curve, curve->degree, curve->controlCount - 1, steps, table);
}

// The caller owns the returned table, which is empty rather than null for a span out of range. The
// curve itself must not be null, as controlCount is read before it is checked.
TAB* Calcul_Segment_NURBS(NURBS* curve, int32_t span, int32_t steps) {
    TAB* table = New_TAB(0, nullptr);
    Calcul2_Segment_NURBS(curve, span, steps, table, span == curve->controlCount - 1);
    return table;
}

TAB* Calcul_Intervalle_NURBS(NURBS* curve, int32_t firstSpan, int32_t lastSpan, int32_t steps) {
    TAB* table = New_TAB(0, nullptr);
    Calcul2_Intervalle_NURBS(curve, firstSpan, lastSpan, steps, table);
    return table;
}

TAB* Calcul_NURBS_Par_Segments(NURBS* curve, int32_t steps) {
    return Calcul_Intervalle_NURBS(curve, curve->degree, curve->controlCount - 1, steps);
}

namespace {

/// One row of patch samples, built in a reused buffer and then appended to the grid.
class RowBuilder {
  public:
    explicit RowBuilder(MAT* grid) : grid_(grid) {}
    ~RowBuilder() { Free(row_); }
    RowBuilder(const RowBuilder&) = delete;
    RowBuilder& operator=(const RowBuilder&) = delete;
    void add(const Patch_NURBS* s, int32_t i, int32_t j, double u, double v) {
        if (count_ == capacity_) {
            capacity_ = grownCapacity(capacity_);
            resizeArray(row_, capacity_);
        }
        POINT3D q;
        Calcul_Point_Patch_NURBS(s, i, j, u, v, &q);
        row_[count_++] = {q.x, q.y, q.z, float(u), float(v)};
    }
    // Stores a copy of the buffer as the next grid row and empties the buffer for reuse. The
    // column count is overwritten each time, so every row of a grid must have the same length.
    void close() {
        if (rows_ == rowCapacity_) {
            rowCapacity_ = grownCapacity(rowCapacity_);
            resizeArray(grid_->cells, rowCapacity_);
        }
        grid_->columns = count_;
        grid_->cells[rows_] = copyArray(row_, count_);
        grid_->rows = ++rows_;
        count_ = 0;
    }
    void finish() {
        if (rows_ > 0) resizeArray(grid_->cells, rows_);
    }

  private:
    MAT* grid_;
    POINT5D* row_ = nullptr;
    int32_t count_ = 0, capacity_ = 0, rows_ = 0, rowCapacity_ = 0;
};

}  // namespace

MAT* Calcul_Patch_NURBS(MAT* grid, const Patch_NURBS* s, int32_t i, int32_t j, int32_t stepsU, int32_t stepsV) {
    Init_MAT(grid);
    if (!evaluable(s) || i < s->degreeU || i > s->rowCount - 1 || j < s->degreeV || j > s->rowLength - 1) return grid;
    stepsU = std::max(stepsU, 1);
    stepsV = std::max(stepsV, 1);
    const double *U = s->knotsU, *V = s->knotsV;
    const double du = (U[i + 1] - U[i]) / stepsU, dv = (V[j + 1] - V[j]) / stepsV;
    // Unlike a curve span, a patch cell with too small a step is not sampled at all: a width of
    // 0.005 in 10 steps leaves the grid empty.
    if (du < kKnot || dv < kKnot) return grid;
    RowBuilder rows(grid);
    auto row = [&](double v) {
        for (double u = U[i]; U[i + 1] - u > kKnot; u += du) rows.add(s, i, j, u, v);
        // The far edge belongs to the next cell unless this is the last one. With 4 steps each way
        // an inner cell gives 4 by 4 samples and the last corner cell 5 by 5.
        if (i == s->rowCount - 1) rows.add(s, i, j, U[i + 1], v);
        rows.close();
    };
    for (double v = V[j]; V[j + 1] - v > kKnot; v += dv) row(v);
    if (j == s->rowLength - 1) row(V[j + 1]);
    rows.finish();
    return grid;
}

MAT_MAT* Calcul_Les_Patch_NURBS(const Patch_NURBS* s, int32_t stepsU, int32_t stepsV) {
    if (!evaluable(s)) return Creer_MAT_MAT(0, 0);
    // Indices are shifted by the degrees, so grids[0][0] holds the cell of spans (degreeU,
    // degreeV). Cells of zero width keep their place with an empty grid.
    MAT_MAT* grids = Creer_MAT_MAT(s->rowCount - s->degreeU, s->rowLength - s->degreeV);
    for (int32_t i = s->degreeU; i < s->rowCount; ++i)
        for (int32_t j = s->degreeV; j < s->rowLength; ++j)
            Calcul_Patch_NURBS(&grids->grids[i - s->degreeU][j - s->degreeV], s, i, j, stepsU, stepsV);
    return grids;
}

namespace {

/// Walks the parameters of one direction over the whole knot range: equal steps per span, a span's step found
/// when the walk reaches its start, spans whose step is below 0.001 skipped, and the end parameter last. `take`
/// receives each parameter with its span.
template <class Take>
void walkParameters(const double* U, int32_t p, int32_t n, int32_t steps, Take&& take) {
    int32_t span = p;
    double step = (U[span + 1] - U[span]) / steps;
    for (double u = U[p]; U[n] - u > kKnot; u += step) {
        if (span < n - 1 && std::fabs(u - U[span + 1]) < kKnot) {
            ++span;
            step = (U[span + 1] - U[span]) / steps;
            // The step is near zero here, so u barely moves and the next turn tests the following
            // knot. With degree 3, 2 steps and inner knots 1, 1 between 0 and 2, the walk gives 0,
            // 0.5, 1, 1.5 and 2, with 1 taken once.
            if (step < kKnot) continue;
        }
        take(u, span);
    }
    take(U[n], n - 1);
}

}  // namespace

MAT* Calcul_Whole_Patch_NURBS(MAT* grid, const Patch_NURBS* s, int32_t stepsU, int32_t stepsV) {
    Init_MAT(grid);
    if (!evaluable(s)) return grid;
    stepsU = std::max(stepsU, 1);
    stepsV = std::max(stepsV, 1);
    RowBuilder rows(grid);
    // The outer walk runs over v and the inner one over u. The inner walk depends only on the U
    // knots, which gives each row the same number of columns, as close needs.
    walkParameters(s->knotsV, s->degreeV, s->rowLength, stepsV, [&](double v, int32_t q) {
        walkParameters(s->knotsU, s->degreeU, s->rowCount, stepsU,
                       [&](double u, int32_t span) { rows.add(s, span, q, u, v); });
        rows.close();
    });
    rows.finish();
    return grid;
}
