// Exact degree elevation of curves and patches (Piegl and Tiller, The NURBS Book, A5.9, with t = 1) on
// homogeneous points: every interior knot gains one multiplicity, both ends gain one, the curve does not move.
#include <algorithm>

#include "nurbs/nurbs_internal.h"
#include "nurbs/refinement.h"

using namespace dalvex::nurbs;

namespace {

double binomial(int32_t n, int32_t k) {
    if (k < 0 || k > n) return 0;
    double r = 1;
    for (int32_t i = 1; i <= k; ++i) r = r * (n - k + i) / i;
    return r;
}

/// Elevates one control line of `count` points of degree p over knots U by one degree. Writes the new points to
/// Qw and the new knots to Uh; returns the new point count.
int32_t elevateLine(const H4* Pw, int32_t count, int32_t p, const double* U, H4* Qw, double* Uh) {
    constexpr int32_t t = 1;
    const int32_t n = count - 1, m = n + p + 1, ph = p + t, ph2 = ph / 2;
    double bezalfs[kMaxDegree + 2][kMaxDegree + 1] = {};
    H4 bpts[kMaxDegree + 1], ebpts[kMaxDegree + 2], nextbpts[kMaxDegree + 1];
    double alfs[kMaxDegree + 1];
    auto knot = [Uh](int32_t k, double value) { Uh[k] = value; };
    auto uhRead = [Uh](int32_t k) { return Uh[k]; };
    bezalfs[0][0] = bezalfs[ph][p] = 1.0;
    for (int32_t i = 1; i <= ph2; ++i) {
        const double inv = 1.0 / binomial(ph, i);
        for (int32_t j = std::max(0, i - t); j <= std::min(p, i); ++j)
            bezalfs[i][j] = inv * binomial(p, j) * binomial(t, i - j);
    }
    for (int32_t i = ph2 + 1; i <= ph - 1; ++i)
        for (int32_t j = std::max(0, i - t); j <= std::min(p, i); ++j) bezalfs[i][j] = bezalfs[ph - i][p - j];
    int32_t mh = ph, kind = ph + 1, r = -1, a = p, b = p + 1, cind = 1;
    double ua = U[0];
    Qw[0] = Pw[0];
    for (int32_t i = 0; i <= ph; ++i) knot(i, ua);
    for (int32_t i = 0; i <= p; ++i) bpts[i] = Pw[i];
    while (b < m) {
        const int32_t i0 = b;
        while (b < m && U[b] == U[b + 1]) ++b;
        const int32_t mul = b - i0 + 1;
        mh += mul + t;
        const double ub = U[b];
        const int32_t oldr = r;
        r = p - mul;
        const int32_t lbz = oldr > 0 ? (oldr + 2) / 2 : 1;
        const int32_t rbz = r > 0 ? ph - (r + 1) / 2 : ph;
        if (r > 0) {
            const double numer = ub - ua;
            for (int32_t k = p; k > mul; --k) alfs[k - mul - 1] = numer / (U[a + k] - ua);
            for (int32_t j = 1; j <= r; ++j) {
                const int32_t save = r - j, s = mul + j;
                for (int32_t k = p; k >= s; --k) bpts[k] = alfs[k - s] * bpts[k] + (1 - alfs[k - s]) * bpts[k - 1];
                nextbpts[save] = bpts[p];
            }
        }
        for (int32_t i = lbz; i <= ph; ++i) {
            ebpts[i] = {};
            for (int32_t j = std::max(0, i - t); j <= std::min(p, i); ++j)
                ebpts[i] = ebpts[i] + bezalfs[i][j] * bpts[j];
        }
        if (oldr > 1) {
            int32_t first = kind - 2, last = kind;
            const double den = ub - ua;
            const double bet = (ub - uhRead(kind - 1)) / den;
            for (int32_t tr = 1; tr < oldr; ++tr) {
                int32_t i = first, j = last, kj = j - kind + 1;
                while (j - i > tr) {
                    if (i < cind) {
                        const double alf = (ub - uhRead(i)) / (ua - uhRead(i));
                        Qw[i] = alf * Qw[i] + (1 - alf) * Qw[i - 1];
                    }
                    if (j >= lbz) {
                        if (j - tr <= kind - ph + oldr) {
                            const double gam = (ub - uhRead(j - tr)) / den;
                            ebpts[kj] = gam * ebpts[kj] + (1 - gam) * ebpts[kj + 1];
                        } else {
                            ebpts[kj] = bet * ebpts[kj] + (1 - bet) * ebpts[kj + 1];
                        }
                    }
                    ++i, --j, --kj;
                }
                --first, ++last;
            }
        }
        if (a != p)
            for (int32_t i = 0; i < ph - oldr; ++i) knot(kind++, ua);
        for (int32_t j = lbz; j <= rbz; ++j) Qw[cind++] = ebpts[j];
        if (b < m) {
            for (int32_t j = 0; j < r; ++j) bpts[j] = nextbpts[j];
            for (int32_t j = r; j <= p; ++j) bpts[j] = Pw[b - p + j];
            a = b;
            ++b;
            ua = ub;
        } else {
            for (int32_t i = 0; i <= ph; ++i) knot(kind + i, ub);
        }
    }
    return mh - ph;
}

/// Elevates every line of a set; the knots come from the first line. Returns the new count.
int32_t elevateLines(const LineSet& in, int32_t p, const double* U, LineSet& out, double* Uh) {
    int32_t count = 0;
    for (int32_t l = 0; l < in.lineCount; ++l) count = elevateLine(in.line(l), in.count, p, U, out.line(l), Uh);
    out.count = count;
    return count;
}

bool clamped(const double* U, int32_t p, int32_t n) {
    for (int32_t k = 1; k <= p; ++k)
        if (U[k] != U[0] || U[n + p - k] != U[n + p]) return false;
    return true;
}

/// Clamps the start of the lines at U[p]: the value is inserted up to multiplicity p (Boehm's rule in the span
/// that starts at its last copy) and what lies before it is dropped; the curve does not move.
void clampStart(LineSet& lines, double*& U, int32_t p) {
    const double a = U[p];
    for (;;) {
        int32_t last = -1, s = 0;
        for (int32_t k = 0; k < lines.count + p + 1; ++k)
            if (U[k] == a) ++s, last = k;
        if (s >= p) break;
        insertKnotInLines(lines, U, p, a, last);
    }
    int32_t first = 0;
    while (U[first] != a) ++first;
    const int32_t drop = std::max(first - 1, 0);
    const int32_t m = lines.count + p + 1;
    for (int32_t l = 0; l < lines.lineCount; ++l)
        std::copy(lines.line(l) + drop, lines.line(l) + lines.count, lines.line(l));
    std::copy(U + drop, U + m, U);
    lines.count -= drop;
    U[0] = a;
}

/// Mirrors lines and knots (the curve reversed), so that the end can be clamped as a start.
void mirror(LineSet& lines, double* U, int32_t p) {
    const int32_t m = lines.count + p + 1;
    const double last = U[m - 1];
    std::reverse(U, U + m);
    for (int32_t k = 0; k < m; ++k) U[k] = last - U[k];
    for (int32_t l = 0; l < lines.lineCount; ++l) std::reverse(lines.line(l), lines.line(l) + lines.count);
}

/// Clamps both ends of the domain [U[p], U[n]]; knot values are kept.
void clampLines(LineSet& lines, double*& U, int32_t p) {
    clampStart(lines, U, p);
    const double start = U[0];
    mirror(lines, U, p);
    clampStart(lines, U, p);
    mirror(lines, U, p);
    const double shift = start - U[0];
    for (int32_t k = 0; k < lines.count + p + 1; ++k) U[k] += shift;
}

/// Room for the elevated form: one more point per span and one more knot per knot.
int32_t elevatedCapacity(int32_t count, int32_t p) {
    return 2 * count + p + 2;
}

}  // namespace

void Augmenter_Degre_NURBS(NURBS* c) {
    if (!evaluable(c) || c->degree >= kMaxDegree) return;
    const int32_t n = c->controlCount, p = c->degree;
    LineSet in(1, n, n + 2 * p);
    loadCurve(in, c);
    double* U = copyArray(c->knots, c->knotCount);
    if (!clamped(U, p, n)) clampLines(in, U, p);
    const int32_t capacity = elevatedCapacity(in.count, p);
    LineSet out(1, 0, capacity);
    Work<double> knots(capacity + p + 2);
    const int32_t count = elevateLines(in, p, U, out, knots.data());
    Free(U);
    c->degree = p + 1;
    resizeCurve(c, count);
    std::copy(knots.data(), knots.data() + c->knotCount, c->knots);
    storeCurve(out, c);
}

void Equilibrer_Degre_NURBS(NURBS* a, NURBS* b) {
    if (!evaluable(a) || !evaluable(b)) return;
    while (a->degree < b->degree && a->degree < kMaxDegree) Augmenter_Degre_NURBS(a);
    while (b->degree < a->degree && b->degree < kMaxDegree) Augmenter_Degre_NURBS(b);
}

namespace {

void elevatePatch(Patch_NURBS* s, Dir d) {
    if (!evaluable(s) || degreeOf(s, d) >= kMaxDegree) return;
    const int32_t n = countOf(s, d), p = degreeOf(s, d);
    LineSet in(acrossOf(s, d), n, n + 2 * p);
    loadPatch(in, s, d);
    double* U = copyArray(knotsOf(s, d), knotCountOf(s, d));
    if (!clamped(U, p, n)) clampLines(in, U, p);
    const int32_t capacity = elevatedCapacity(in.count, p);
    LineSet out(acrossOf(s, d), 0, capacity);
    Work<double> knots(capacity + p + 2);
    const int32_t count = elevateLines(in, p, U, out, knots.data());
    Free(U);
    if (d == Dir::U)
        s->degreeU = p + 1;
    else
        s->degreeV = p + 1;
    resizePatch(s, d, count);
    std::copy(knots.data(), knots.data() + knotCountOf(s, d), knotsOf(s, d));
    storePatch(out, s, d);
}

/// Raises the lower of two degrees until they meet.
void matchDegrees(Patch_NURBS* a, Dir da, Patch_NURBS* b, Dir db) {
    if (!evaluable(a) || !evaluable(b)) return;
    while (degreeOf(a, da) < degreeOf(b, db) && degreeOf(a, da) < kMaxDegree) elevatePatch(a, da);
    while (degreeOf(b, db) < degreeOf(a, da) && degreeOf(b, db) < kMaxDegree) elevatePatch(b, db);
}

}  // namespace

void Augmenter_Degre_Patch_En_U(Patch_NURBS* patch) {
    elevatePatch(patch, Dir::U);
}
void Augmenter_Degre_Patch_En_V(Patch_NURBS* patch) {
    elevatePatch(patch, Dir::V);
}
void Equilibrer_Degre_Patch_En_U(Patch_NURBS* a, Patch_NURBS* b) {
    matchDegrees(a, Dir::U, b, Dir::U);
}
void Equilibrer_Degre_Patch_En_V(Patch_NURBS* a, Patch_NURBS* b) {
    matchDegrees(a, Dir::V, b, Dir::V);
}
void Equilibrer_Degre_Patch_En_UV(Patch_NURBS* a, Patch_NURBS* b) {
    matchDegrees(a, Dir::U, b, Dir::V);
}
void Equilibrer_Degre_Patch_En_VU(Patch_NURBS* a, Patch_NURBS* b) {
    matchDegrees(a, Dir::V, b, Dir::U);
}
