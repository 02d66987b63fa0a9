// Patch editing: control columns, reversal, joining two patches along a common border, capping the closed ends of
// a tube, and cutting a sub-patch between parameters. Every operation in u and in v is one function with a
// direction.
#include <algorithm>
#include <cstring>

#include "dalvex/geometry.h"
#include "nurbs/nurbs_internal.h"
#include "nurbs/refinement.h"

using namespace dalvex::nurbs;

namespace {

// Reshapes patches in place (adding or dropping a control column, reversing) or on private copies
// (joining, capping, cutting). Joining compares extracted border curves to find a common one,
// balances the copies along it, turns one where needed and lays the two control nets end to end
// with the shared line kept once. Capping lofts a rim to its centre and hands the loft to the
// join. Cutting refines at the four limits and copies the control block between them. Patches
// returned by the last three are new, and the caller frees them.
Dir other(Dir d) {
    return d == Dir::U ? Dir::V : Dir::U;
}

void reverse(Patch_NURBS* s, Dir d) {
    if (!s) return;
    double* K = knotsOf(s, d);
    const int32_t m = knotCountOf(s, d), n = countOf(s, d);
    if (K && m > 0) {
        // Reversing the order alone would leave the knots decreasing, so each is also subtracted
        // from the old last knot: {0,0,0,1,3,3,3} becomes {0,0,0,2,3,3,3}. A vector that did not
        // start at 0 does so afterwards.
        const double last = K[m - 1];
        std::reverse(K, K + m);
        for (int32_t k = 0; k < m; ++k) K[k] = last - K[k];
    }
    if (!s->controls || !s->weights) return;
    if (d == Dir::U) {
        std::reverse(s->controls, s->controls + n);
        std::reverse(s->weights, s->weights + n);
    } else {
        for (int32_t i = 0; i < s->rowCount; ++i) {
            std::reverse(s->controls[i], s->controls[i] + n);
            std::reverse(s->weights[i], s->weights[i] + n);
        }
    }
}

/// Degrees and knots of the two patches made equal along one direction of each (a border that they share).
void matchAlong(Patch_NURBS* a, Dir da, Patch_NURBS* b, Dir db) {
    while (degreeOf(a, da) < degreeOf(b, db) && degreeOf(a, da) < kMaxDegree)
        da == Dir::U ? Augmenter_Degre_Patch_En_U(a) : Augmenter_Degre_Patch_En_V(a);
    while (degreeOf(b, db) < degreeOf(a, da) && degreeOf(b, db) < kMaxDegree)
        db == Dir::U ? Augmenter_Degre_Patch_En_U(b) : Augmenter_Degre_Patch_En_V(b);
    rescaleKnots(knotsOf(a, da), knotCountOf(a, da));
    rescaleKnots(knotsOf(b, db), knotCountOf(b, db));
    // Each receives the interior knots it lacks, with the other's multiplicities.
    auto complete = [](Patch_NURBS* to, Dir dt, const Patch_NURBS* from, Dir df) {
        const int32_t nf = countOf(from, df);
        Work<double> wanted(nf + 1);
        const int32_t count = missingKnots(knotsOf(from, df), degreeOf(from, df), nf, knotsOf(to, dt), degreeOf(to, dt),
                                           countOf(to, dt), wanted.data());
        refinePatchMany(to, dt, wanted.data(), count);
    };
    // Both passes are needed: the first gives a the knots found only in b, the second gives b
    // those found only in a.
    complete(a, da, b, db);
    complete(b, db, a, da);
}

/// Q joined after P: P's direction dp continues with Q's direction dq (Q's first line is P's last). The other
/// direction keeps P's knots.
Patch_NURBS* joinAlong(Patch_NURBS* P, Dir dp, Patch_NURBS* Q, Dir dq) {
    matchAlong(P, dp == Dir::U ? Dir::V : Dir::U, Q, dq == Dir::U ? Dir::V : Dir::U);
    while (degreeOf(P, dp) < degreeOf(Q, dq))
        dp == Dir::U ? Augmenter_Degre_Patch_En_U(P) : Augmenter_Degre_Patch_En_V(P);
    while (degreeOf(Q, dq) < degreeOf(P, dp))
        dq == Dir::U ? Augmenter_Degre_Patch_En_U(Q) : Augmenter_Degre_Patch_En_V(Q);
    const int32_t across = acrossOf(P, dp);
    // The nets fit together only with equal control counts across the join and one degree along
    // it. Nothing has been allocated yet at this point.
    if (acrossOf(Q, dq) != across || degreeOf(P, dp) != degreeOf(Q, dq)) return nullptr;
    const int32_t np = countOf(P, dp), nq = countOf(Q, dq), p = degreeOf(P, dp);
    const int32_t n = np + nq - 1;
    const bool rows = dp == Dir::U;
    Patch_NURBS* R = rows ? Allouer_Patch_NURBS(n, across, P->degreeU, P->degreeV)
                          : Allouer_Patch_NURBS(across, n, P->degreeU, P->degreeV);
    for (int32_t line = 0; line < across; ++line) {
        for (int32_t k = 0; k < np; ++k) {
            controlAt(R, dp, k, line) = controlAt(P, dp, k, line);
            weightAt(R, dp, k, line) = weightAt(P, dp, k, line);
        }
        for (int32_t k = 1; k < nq; ++k) {
            controlAt(R, dp, np - 1 + k, line) = controlAt(Q, dq, k, line);
            weightAt(R, dp, np - 1 + k, line) = weightAt(Q, dq, k, line);
        }
    }
    const double* KP = knotsOf(P, dp);
    const double* KQ = knotsOf(Q, dq);
    double* K = knotsOf(R, dp);
    const int32_t mp = knotCountOf(P, dp), mq = knotCountOf(Q, dq), m = knotCountOf(R, dp);
    // P gives all its knots but the last, and Q those after its first p + 1, shifted to begin
    // where P ends. With p = 2 and {0,0,0,1,1,1} on both sides the result is {0,0,0,1,1,2,2,2}: 8
    // knots for 5 control points, the seam knot having multiplicity p.
    std::copy(KP, KP + mp - 1, K);
    for (int32_t j = p + 1, at = mp - 1; j < mq && at < m; ++j, ++at) K[at] = KP[mp - 1] + (KQ[j] - KQ[0]);
    const Dir crosswise = other(dp);
    std::copy(knotsOf(P, crosswise), knotsOf(P, crosswise) + knotCountOf(P, crosswise), knotsOf(R, crosswise));
    Remove_Knots_Patch(R, rows ? 0 : 1);
    return R;
}

/// Border k of a patch: 0 column 0, 1 last column (both along u), 2 row 0, 3 last row (along v).
NURBS* border(const Patch_NURBS* s, int32_t k) {
    switch (k) {
        case 0:
            return Ligne_Patch(s, 0);
        case 1:
            return Ligne_Patch(s, s->rowLength - 1);
        case 2:
            return Colonne_Patch(s, 0);
        default:
            return Colonne_Patch(s, s->rowCount - 1);
    }
}
Dir borderDirection(int32_t k) {
    return k < 2 ? Dir::U : Dir::V;
}

/// 1 when border j of A equals border k of B once the two are balanced, 2 when it does reversed, else 0.
int32_t bordersMatch(const Patch_NURBS* A, int32_t j, const Patch_NURBS* B, int32_t k) {
    // The curves are extracted again for each pass, since the first pass may have altered them by
    // balancing. A border that reads the same both ways gives 1.
    for (int32_t code = 1; code <= 2; ++code) {
        CurveHolder a(border(A, j)), b(border(B, k));
        if (!evaluable(a.get()) || !evaluable(b.get())) return 0;
        if (code == 2) Renverser_NURBS(a.get());
        Equilibrer_Noeuds(a.get(), b.get());
        if (Egalite_NURBS(a.get(), b.get()) == 1) return code;
    }
    return 0;
}

}  // namespace

void Ajouter_Ligne_Ctrl_Patch(const POINT3D* points, const double* weights, Patch_NURBS* s) {
    const int32_t nv = s->rowLength + 1;
    resizePatch(s, Dir::V, nv);
    for (int32_t i = 0; i < s->rowCount; ++i) {
        s->controls[i][nv - 1] = points[i];
        s->weights[i][nv - 1] = weights[i];
    }
    // After growth the old end knots sit at indices that are now interior, so the end is
    // rewritten. At degree 2, going from 4 to 5 columns turns {0,0,0,1,2,2,2} into
    // {0,0,0,1,2,3,3,3}.
    clampEnds(s->knotsV, nv, s->degreeV);
}

int32_t Retirer_Ligne_Ctrl_Patch(Patch_NURBS* s) {
    if (s->rowLength <= 0) return 0;
    resizePatch(s, Dir::V, s->rowLength - 1);
    if (s->knotsV) clampEnds(s->knotsV, s->rowLength, s->degreeV);
    return 1;
}

void Renverser_Patch_NURBS_En_U(Patch_NURBS* patch) {
    reverse(patch, Dir::U);
}
void Renverser_Patch_NURBS_En_V(Patch_NURBS* patch) {
    reverse(patch, Dir::V);
}

// With one patch missing, the result is a copy of the other. A is not changed, but B is: its
// degrees are raised to those of its working copy, even if the join returns null.
Patch_NURBS* Concat_Patch_NURBS(const Patch_NURBS* A, Patch_NURBS* B) {
    if (!A || !B) return Affecter_Patch_NURBS(A ? A : B);
    if (!evaluable(A) || !evaluable(B)) return nullptr;
    int32_t j = 0, k = 0, code = 0;
    for (j = 0; j < 4 && !code; ++j)
        for (k = 0; k < 4 && !code; ++k) code = bordersMatch(A, j, B, k);
    if (!code) return nullptr;
    // Both loops step once more after a match, so one found at j = 1, k = 2 leaves 2 and 3 here.
    --j, --k;
    PatchHolder a(Affecter_Patch_NURBS(A)), b(Affecter_Patch_NURBS(B));
    // Reversing along the border lines up its points without changing which border of A it is.
    if (code == 2) reverse(a.get(), borderDirection(j));
    // The shared border gets one degree and one knot vector on the records that are joined.
    matchAlong(a.get(), borderDirection(j), b.get(), borderDirection(k));
    const bool flip = (j + k) % 2 == 0;  // like borders meet: A is turned so that its end meets B's start
    // Turning A across the border moves that border to A's opposite end. For j = 0 and k = 2 both
    // borders are starts; afterwards A's is an end and A can come first.
    if (flip) reverse(a.get(), other(borderDirection(j)));
    const Dir dj = other(borderDirection(j)), dk = other(borderDirection(k));
    // A's end along dj meets B's start along dk, or B's end meets A's start.
    const bool aFirst = k % 2 == 0;
    Patch_NURBS* joined = aFirst ? joinAlong(a.get(), dj, b.get(), dk) : joinAlong(b.get(), dk, a.get(), dj);
    // B keeps the degrees the join gave it.
    while (B->degreeU < b->degreeU && B->degreeU < kMaxDegree) Augmenter_Degre_Patch_En_U(B);
    while (B->degreeV < b->degreeV && B->degreeV < kMaxDegree) Augmenter_Degre_Patch_En_V(B);
    return joined;
}

// The u flags count only when the patch is closed in v, and the v flags only when it is closed in
// u. Null comes back when there is no rim to cap or the last join fails.
Patch_NURBS* Fermer_Patch_NURBS(const Patch_NURBS* s, bool vStart, bool vEnd, bool uStart, bool uEnd) {
    if (!evaluable(s)) return nullptr;
    const double u0 = s->knotsU[0], u1 = s->knotsU[s->knotCountU - 1];
    const double v0 = s->knotsV[0], v1 = s->knotsV[s->knotCountV - 1];
    CurveHolder first(nullptr), second(nullptr);
    // When the patch is closed in both directions a slot can be filled twice; the v rim then
    // replaces the u rim, which is freed.
    auto take = [](CurveHolder& slot, NURBS* curve) {
        Free_NURBS(slot.curve);
        slot.curve = curve;
    };
    if (!Est_Ouvert_En_V(s)) {
        if (uStart) take(first, Colonne2_Patch(s, u0, v0, v1));
        if (uEnd) take(second, Colonne2_Patch(s, u1, v0, v1));
    }
    if (!Est_Ouvert_En_U(s)) {
        if (vStart) take(first, Ligne2_Patch(s, v0, u0, u1));
        if (vEnd) take(second, Ligne2_Patch(s, v1, u0, u1));
    }
    // A cap is the loft from the border to the centre of its control points.
    auto cap = [](const NURBS* rim) -> Patch_NURBS* {
        // The centre curve keeps the rim's degree, knots and weights but has all its control
        // points in one place, so the loft closes to a point.
        CurveHolder centre(Affecter_NURBS(rim));
        POINT3D middle;
        Centre_geometrique_liste(&middle, rim->controls, rim->controlCount);
        for (int32_t k = 0; k < centre->controlCount; ++k) centre->controls[k] = middle;
        NURBS* pair[2] = {const_cast<NURBS*>(rim), centre.get()};
        return Geode_Patch(pair, 2, rim->degree);
    };
    PatchHolder copy(Affecter_Patch_NURBS(s));
    PatchHolder result(nullptr);
    if (first.get()) {
        PatchHolder c(cap(first.get()));
        result.patch = Concat_Patch_NURBS(c.get(), copy.get());
    }
    if (second.get()) {
        PatchHolder c(cap(second.get()));
        Patch_NURBS* base = result.get() ? result.get() : copy.get();
        // The join reads base, which may be the current result, so that result is freed only
        // afterwards.
        Patch_NURBS* joined = Concat_Patch_NURBS(base, c.get());
        Free_Patch_NURBS(result.release());
        result.patch = joined;
    }
    return result.release();
}

Patch_NURBS* Cut_Piece_Patch_NURBS(const Patch_NURBS* s, double ua, double ub, double va, double vb) {
    if (!evaluable(s)) return nullptr;
    // A range that is empty in one direction alone gets past this test.
    if (std::fabs(ua - ub) < kKnot && std::fabs(va - vb) < kKnot) return nullptr;
    if (ua - ub >= kKnot || va - vb >= kKnot) return nullptr;
    auto inside = [](const Patch_NURBS* p, Dir d, double a, double b) {
        const double* K = knotsOf(p, d);
        // Valid parameters run from knot p to knot n, not over the whole vector.
        const double lo = K[degreeOf(p, d)] - kKnot, hi = K[countOf(p, d)] + kKnot;
        return a >= lo && a <= hi && b >= lo && b <= hi;
    };
    if (!inside(s, Dir::U, ua, ub) || !inside(s, Dir::V, va, vb)) return nullptr;
    PatchHolder copy(Affecter_Patch_NURBS(s));
    // Refinement has to come before anything reads the copy's knots. It brings control lines onto
    // the cut positions, so the piece can take its control points over unchanged.
    Raffiner_Patch_NURBS_Max_En_U(copy.get(), ua);
    Raffiner_Patch_NURBS_Max_En_U(copy.get(), ub);
    Raffiner_Patch_NURBS_Max_En_V(copy.get(), va);
    Raffiner_Patch_NURBS_Max_En_V(copy.get(), vb);
    struct Range {
        int32_t count, start, inner, innerFrom;
    };
    auto range = [&](Dir d, double a, double b) -> Range {
        const double* K = knotsOf(copy.get(), d);
        const int32_t m = knotCountOf(copy.get(), d), p = degreeOf(copy.get(), d);
        int32_t lo = 0, hi = 0;
        while (lo < m && K[lo] - a < kKnot) ++lo;
        while (hi < m && K[hi] < b - kKnot) ++hi;
        const int32_t index = d == Dir::U ? Indice_Noeud_En_U(copy.get(), a) : Indice_Noeud_En_V(copy.get(), a);
        const int32_t start = sameKnot(a, K[0]) || sameKnot(a, K[p]) ? 0 : index - 1;
        return {hi + p - lo + 1, start, std::max(hi - lo, 0), lo};
    };
    const Range ru = range(Dir::U, ua, ub), rv = range(Dir::V, va, vb);
    if (ru.count < 1 || rv.count < 1 || ru.start < 0 || rv.start < 0 || ru.start + ru.count > copy->rowCount ||
        rv.start + rv.count > copy->rowLength)
        return nullptr;
    Patch_NURBS* piece = Allouer_Patch_NURBS(ru.count, rv.count, s->degreeU, s->degreeV);
    auto knots = [&](Dir d, const Range& r, double a, double b) {
        double* K = knotsOf(piece, d);
        const int32_t m = knotCountOf(piece, d), p = degreeOf(piece, d);
        // The piece gets p + 1 knots at a, then the inner ones, then p + 1 at b; the example in
        // range yields {0,0,0,1,1,2,2,2}.
        std::fill(K, K + m, a);
        for (int32_t k = 0; k < r.inner; ++k) K[p + 1 + k] = knotsOf(copy.get(), d)[r.innerFrom + k];
        for (int32_t k = std::max(m - p - 1, 0); k < m; ++k) K[k] = b;
    };
    knots(Dir::U, ru, ua, ub);
    knots(Dir::V, rv, va, vb);
    for (int32_t i = 0; i < ru.count; ++i)
        for (int32_t j = 0; j < rv.count; ++j) {
            piece->controls[i][j] = copy->controls[ru.start + i][rv.start + j];
            piece->weights[i][j] = copy->weights[ru.start + i][rv.start + j];
        }
    return piece;
}
