// New curves from curves: Bezier splitting of the knots, joining, cutting pieces, comparison and the balancing of
// a family of curves to one degree and one knot vector.
#include <algorithm>
#include <cstring>

#include "nurbs/nurbs_internal.h"
#include "nurbs/refinement.h"

using namespace dalvex::nurbs;

namespace {

/// Distinct interior knot values of a curve (indices p + 1 .. n - 1) with their multiplicities.
struct KnotRun {
    double value;
    int32_t multiplicity;
};
// Closes a run at the first knot that differs from the run's first value, so a run cannot drift
// through a chain of nearly equal knots. out needs room for one entry per interior knot. Degree 2
// with knots {0,0,0,1,1,2,3,3,3} has six controls, so indices 3 to 5 are read and give {1,2} and
// {2,1}.
int32_t interiorRuns(const NURBS* c, KnotRun* out) {
    int32_t count = 0;
    for (int32_t k = c->degree + 1; k < c->controlCount;) {
        const double u = c->knots[k];
        int32_t s = 0;
        while (k < c->controlCount && sameKnot(c->knots[k], u)) ++s, ++k;
        out[count++] = {u, s};
    }
    return count;
}

}  // namespace

// Both curves must have the same degree and clamped ends, and b must start where a ends, because
// b's first control is dropped in favour of a's last. The caller owns the result.
NURBS* dalvex::nurbs::appendCurve(const NURBS* a, const NURBS* b) {
    const int32_t p = a->degree, na = a->controlCount, nb = b->controlCount, ma = a->knotCount, mb = b->knotCount;
    NURBS* joined = Allouer_NURBS(na + nb - 1, p);
    // One common factor on b's weights leaves its shape alone and makes its first weight equal a's
    // last, so the shared control serves both sides.
    const double scale = b->weights[0] != 0 ? a->weights[na - 1] / b->weights[0] : 1.0;
    for (int32_t k = 0; k < na; ++k) {
        joined->controls[k] = a->controls[k];
        joined->weights[k] = a->weights[k];
    }
    for (int32_t k = 1; k < nb; ++k) {
        joined->controls[na - 1 + k] = b->controls[k];
        joined->weights[na - 1 + k] = b->weights[k] * scale;
    }
    std::copy(a->knots, a->knots + ma - 1, joined->knots);
    const double joint = a->knots[ma - 1], bStart = b->knots[0];
    // a gives up its last knot and b its first p + 1, which leaves the joint with multiplicity p.
    // With p = 2, {0,0,0,1,1,1} and {0,0,0,2,2,2} become {0,0,0,1,1,3,3,3}: eight knots for five
    // controls.
    for (int32_t k = p + 1; k < mb; ++k) joined->knots[ma - 1 + k - p - 1] = joint + (b->knots[k] - bStart);
    return joined;
}

NURBS* NURBS_To_Bezier2(const NURBS* curve) {
    NURBS* copy = Affecter_NURBS(curve);
    if (!evaluable(copy)) return copy;
    Work<KnotRun> runs(copy->controlCount + 1);
    const int32_t count = interiorRuns(copy, runs.data());
    Work<double> values(count + 1);
    for (int32_t k = 0; k < count; ++k) values[k] = runs[k].value;
    refineCurveMany(copy, values.data(), count);
    return copy;
}

NURBS* Concat_NURBS(const NURBS* A, const NURBS* B) {
    if (!A || !B) return Affecter_NURBS(A ? A : B);
    if (!evaluable(A) || !evaluable(B)) return nullptr;
    const POINT3D &a0 = A->controls[0], &a1 = A->controls[A->controlCount - 1];
    const POINT3D &b0 = B->controls[0], &b1 = B->controls[B->controlCount - 1];
    // The end pairings are tried in a fixed order and the first match wins, which settles the
    // direction when the curves touch at both ends. When A's start meets B's end, both are
    // reversed, so the result begins at A's old end.
    bool reverseA = false, reverseB = false;
    if (samePoint(a1, b1))
        reverseB = true;
    else if (samePoint(a0, b0))
        reverseA = true;
    else if (samePoint(b1, a0))
        reverseA = reverseB = true;
    else if (!samePoint(a1, b0))
        return nullptr;
    CurveHolder a(Affecter_NURBS(A)), b(Affecter_NURBS(B));
    Equilibrer_Degre_NURBS(a.get(), b.get());
    if (reverseA) Renverser_NURBS(a.get());
    if (reverseB) Renverser_NURBS(b.get());
    // appendCurve takes the degree from its first curve alone, so unequal degrees must stop here.
    if (a->degree != b->degree) return nullptr;
    NURBS* joined = appendCurve(a.get(), b.get());
    const int32_t p = joined->degree;
    // Read after any reversal, since Renverser_NURBS rewrites the knots. appendCurve keeps a's
    // knots unshifted, so this value also marks the joint in the result.
    const double joint = a->knots[a->knotCount - 1];
    // The joint has multiplicity p, so p - 1 removals would leave a simple knot; at degree 1 there
    // is nothing to take out.
    if (p > 1) Remove_Knot_NURBS(joined, joint, p - 1);
    return joined;
}

NURBS* Cut_Piece_NURBS(const NURBS* curve, double u0, double u1) {
    if (!evaluable(curve)) return nullptr;
    const int32_t p = curve->degree;
    const double first = curve->knots[p], last = curve->knots[curve->controlCount];
    if (std::fabs(u0 - u1) < kKnot) return nullptr;
    // Written as a negated range test so that a NaN parameter is refused too.
    if (!(u0 >= first - kKnot && u0 <= last + kKnot && u1 >= first - kKnot && u1 <= last + kKnot)) return nullptr;
    if (u0 > u1) {
        if (!Est_Ferme(curve)) return nullptr;
        // Through the seam: the piece to the end, then the piece from the start.
        CurveHolder tail(Cut_Piece_NURBS(curve, u0, last)), head(Cut_Piece_NURBS(curve, first, u1));
        if (!tail.get() || !head.get()) return nullptr;
        NURBS* joined = Concat_NURBS(tail.get(), head.get());
        if (joined) Translater_Noeuds(joined);
        return joined;
    }
    CurveHolder copy(Affecter_NURBS(curve));
    // Refining at both cuts makes the piece's controls one contiguous run of the copy. U and m are
    // read only afterwards, because refinement can change the knot array and its length.
    Raffiner_NURBS_Max(copy.get(), u0);
    Raffiner_NURBS_Max(copy.get(), u1);
    const double* U = copy->knots;
    const int32_t m = copy->knotCount;
    // i stops at the first knot clearly after u0 and j at the first one not clearly before u1.
    // With degree 2 and refined knots {0,0,0,1,1,2,3,3,4,4,4}, a cut from 1 to 3 gives i = 5 and j
    // = 6, hence one inner knot and four controls.
    int32_t i = 0, j = 0;
    while (i < m && U[i] - u0 < kKnot) ++i;
    while (j < m && U[j] < u1 - kKnot) ++j;
    // j can fall below i when the cuts are less than two tolerances apart and a knot lies near
    // both.
    const int32_t inner = std::max(j - i, 0), n = p + 1 + inner;
    const int32_t start = sameKnot(u0, copy->knots[0]) || sameKnot(u0, first) ? 0 : Indice_Noeud(copy.get(), u0) - 1;
    if (start < 0 || start + n > copy->controlCount) return nullptr;
    NURBS* piece = Allouer_NURBS(n, p);
    // The piece gets clamped ends and a domain from 0 to u1 - u0. The cut from 1 to 3 above yields
    // {0,0,0,1,2,2,2}.
    for (int32_t k = 0; k <= p; ++k) {
        piece->knots[k] = 0;
        piece->knots[p + 1 + inner + k] = u1 - u0;
    }
    for (int32_t k = 0; k < inner; ++k) piece->knots[p + 1 + k] = U[i + k] - u0;
    std::copy(copy->controls + start, copy->controls + start + n, piece->controls);
    std::copy(copy->weights + start, copy->weights + start + n, piece->weights);
    return piece;
}

// Returns 0 for different curves or a null argument, 1 for the same controls in the same order,
// and 2 for the controls in reverse order.
int32_t Egalite_NURBS(const NURBS* a, const NURBS* b) {
    if (!a || !b || a->degree != b->degree || a->controlCount != b->controlCount) return 0;
    if (a->knotCount != b->knotCount) return 0;
    for (int32_t k = 0; k < a->knotCount; ++k)
        if (!sameKnot(a->knots[k], b->knots[k])) return 0;
    const int32_t n = a->controlCount;
    bool same = true, reversed = true;
    for (int32_t j = 0; j < n && same; ++j)
        same = samePoint(a->controls[j], b->controls[j]) && sameKnot(a->weights[j], b->weights[j]);
    // A control net that reads the same both ways reports 1, as the forward match is settled
    // first.
    if (same) return 1;
    for (int32_t j = 0; j < n && reversed; ++j)
        reversed = samePoint(a->controls[n - 1 - j], b->controls[j]) && sameKnot(a->weights[n - 1 - j], b->weights[j]);
    return reversed ? 2 : 0;
}

// The result keeps the input order, one entry per curve, and the caller owns both the array and
// the copies. Entries that cannot be evaluated stay in place but are neither raised nor refined.
NURBS** BalanceCurves(NURBS* const* curves, int32_t count, int32_t* degree) {
    NURBS** copies = newArray<NURBS*>(count);
    int32_t q = 0;
    for (int32_t k = 0; k < count; ++k) {
        copies[k] = Affecter_NURBS(curves[k]);
        if (copies[k]) q = std::max(q, copies[k]->degree);
    }
    int32_t totalKnots = 0;
    for (int32_t k = 0; k < count; ++k) {
        if (!evaluable(copies[k])) continue;
        while (copies[k]->degree < q) Augmenter_Degre_NURBS(copies[k]);
        // Knot values of different curves can be matched only once they share a range. The degree
        // is raised first because that changes the multiplicities to be merged.
        rescaleKnots(copies[k]->knots, copies[k]->knotCount);
        totalKnots += copies[k]->knotCount;
    }
    // The union of the interior knots, each value with the largest multiplicity any curve gives it, is inserted
    // once into every curve: the same vector as merging the curves pair by pair. The runs of all curves are
    // sorted and merged, and each curve is walked along the union once.
    Work<KnotRun> all(totalKnots + 1);
    int32_t runCount = 0;
    for (int32_t k = 0; k < count; ++k)
        if (evaluable(copies[k])) runCount += interiorRuns(copies[k], all.data() + runCount);
    // Sorting puts equal values from different curves side by side, so the merge only has to look
    // at the last union entry.
    std::sort(all.data(), all.data() + runCount, [](const KnotRun& a, const KnotRun& b) { return a.value < b.value; });
    int32_t unionCount = 0;
    for (int32_t r = 0; r < runCount; ++r) {
        if (unionCount > 0 && sameKnot(all[unionCount - 1].value, all[r].value))
            all[unionCount - 1].multiplicity = std::max(all[unionCount - 1].multiplicity, all[r].multiplicity);
        else
            all[unionCount++] = all[r];
    }
    for (int32_t k = 0; k < count; ++k) {
        NURBS* c = copies[k];
        if (!evaluable(c)) continue;
        // totalKnots is enough room: the largest multiplicity of a value never exceeds the sum of
        // its multiplicities over the curves.
        Work<double> wanted(totalKnots + 1);
        int32_t wantedCount = 0;
        const double* U = c->knots;
        const int32_t end = c->controlCount;
        for (int32_t r = 0, j = c->degree + 1; r < unionCount; ++r) {
            while (j < end && U[j] <= all[r].value - kKnot) ++j;
            int32_t have = 0;
            while (j + have < end && sameKnot(U[j + have], all[r].value)) ++have;
            // Only the shortfall is listed, in ascending order. If one curve has 0.5 once and
            // another has it twice plus 0.75, the first is given 0.5 and 0.75 and the second
            // nothing.
            for (int32_t s = have; s < all[r].multiplicity; ++s) wanted[wantedCount++] = all[r].value;
        }
        refineCurveMany(c, wanted.data(), wantedCount);
    }
    if (degree) *degree = q;
    return copies;
}
