// Changing knot vectors: insertion (Boehm's rule), removal (Piegl and Tiller, The NURBS Book, A5.8), both on
// homogeneous points, for curves and for patches in either direction, and the rescaling and balancing of knot
// vectors before curves or patches are joined or lofted.
#include <algorithm>
#include <cstring>

#include "dalvex/nurbs_shapes.h"
#include "nurbs/nurbs_internal.h"
#include "nurbs/refinement.h"

using namespace dalvex::nurbs;

namespace dalvex::nurbs {

// Refines, coarsens and matches knot vectors without leaving control points, weights and knots out
// of step. A curve or patch is loaded into a LineSet of homogeneous lines, the line routines
// change points and knots together, and the result is stored back once the owner has its new size.
// Insertion comes one value at a time or as a sorted batch; removal is tried on every line before
// any line is written. Balancing matches the degrees, rescales both vectors to the same range,
// lists what each lacks and inserts it. The line routines may reallocate the knot array, so sizes
// and pointers read earlier go stale.
void rescaleKnots(double* U, int32_t count) {
    if (count <= 0 || !U) return;
    const double first = U[0], last = U[count - 1];
    // A vector already on the target range is left untouched, so repeated balancing adds no
    // rounding to it.
    if (sameKnot(first, 0) && sameKnot(last, kBalancedEnd)) return;
    // Written as a negated comparison so that a range holding a NaN is refused along with an empty
    // or reversed one; the division below needs a positive length.
    if (!(last - first > 0)) return;
    for (int32_t k = 0; k < count; ++k) U[k] = (U[k] - first) / (last - first) * kBalancedEnd;
}

// The parameter u is a reference: the caller's value is moved onto the knot it nearly equals, and
// the caller must go on with that value. End knots are refused, since the span search and the
// blend need knots on both sides of u.
bool insertable(const double* U, int32_t p, int32_t n, double& u, bool checkMultiplicity) {
    if (!(u - U[p] > kKnot) || !(U[n] - u > kKnot)) return false;
    // A value within 0.001 of a knot is that knot: the vector stays non-decreasing.
    for (int32_t k = p + 1; k < n; ++k)
        if (sameKnot(U[k], u)) {
            u = U[k];
            break;
        }
    // Runs after the snapping, so the multiplicity counted is that of the exact knot. With p = 3,
    // a knot present twice is accepted and one present three times is refused.
    return !checkMultiplicity || Multiplicite_Noeud(u, U, n + p + 1) < p;
}

// Here m is the number of knots before the insertion. The new knot lands at k + 1, after any knots
// equal to it, and refineCurve relies on that position to place its point. All lines use the same
// ratios, because they share the knot vector.
void insertKnotInLines(LineSet& lines, double*& U, int32_t p, double u, int32_t span) {
    const int32_t n = lines.count, m = n + p + 1;
    const int32_t k = span >= 0 ? span : spanOf(U, u, p, n);
    lines.grow(n + 1);
    for (int32_t l = 0; l < lines.lineCount; ++l) {
        H4* P = lines.line(l);
        // From the end down, so that every old point is read before it is overwritten.
        P[n] = P[n - 1];
        for (int32_t i = n - 1; i >= 1; --i) {
            double alpha;
            if (i <= k - p)
                alpha = 1;
            else if (i > k)
                alpha = 0;
            else {
                // Only the p points with k - p < i <= k are blended. With p = 2, knots 0 0 0 42000
                // 42000 42000 and u = 10500, k is 2 and alpha is 0.25 for i = 2 and i = 1: the new
                // points are P0, 0.25 P1 + 0.75 P0, 0.25 P2 + 0.75 P1 and P2.
                const double den = U[i + p] - U[i];
                // A collapsed interval has no ratio; alpha 0 then takes the preceding point
                // instead of dividing by zero.
                alpha = den == 0 ? 0 : (u - U[i]) / den;
            }
            P[i] = alpha * P[i] + (1 - alpha) * P[i - 1];
        }
    }
    // The array changes only after all lines are done, since every ratio above is read from the
    // old knots.
    resizeArray(U, m + 1);
    std::memmove(U + k + 2, U + k + 1, sizeof(double) * size_t(m - k - 1));
    U[k + 1] = u;
}

// X must be sorted and already snapped, as acceptedValues delivers it. Unlike in
// insertKnotInLines, n and m here are the last indices of points and knots, not their counts.
void insertKnotsInLines(LineSet& lines, double*& U, int32_t p, const double* X, int32_t count, int32_t* placed) {
    if (count <= 0) return;
    const int32_t n = lines.count - 1, m = n + p + 1, r = count - 1;
    // The span of a value strictly inside the range: the last index from p on whose knot does not exceed it.
    auto span = [&](double x) { return int32_t(std::upper_bound(U + p, U + n + 1, x) - U) - 1; };
    // Knots up to a and from b + p on are unaffected apart from their shift by count, so they are
    // copied at once. The loop below fills the stretch between them from the top down.
    const int32_t a = span(X[0]), b = span(X[r]) + 1;
    Work<H4> old(lines.stride);
    Work<double> Ubar(m + count + 1);
    for (int32_t j = 0; j <= a; ++j) Ubar[j] = U[j];
    for (int32_t j = b + p; j <= m; ++j) Ubar[j + r + 1] = U[j];
    if (placed) {
        for (int32_t j = 0; j <= a; ++j) placed[j] = j;
        for (int32_t j = b + p; j <= m; ++j) placed[j + r + 1] = j;
    }
    lines.grow(lines.count + count);
    for (int32_t l = 0; l < lines.lineCount; ++l) {
        H4* Q = lines.line(l);
        // The old points are read from a copy because the line is rewritten in place. The leading
        // points that do not change already stand where they belong.
        std::copy(Q, Q + n + 1, old.data());
        const H4* P = old.data();
        for (int32_t j = b - 1; j <= n; ++j) Q[j + r + 1] = P[j];
        int32_t i = b + p - 1, k = b + p + r;
        for (int32_t j = r; j >= 0; --j) {
            // Moves up the old knots and points that lie at or above the value to insert. The
            // bound i > a stops it at the part already copied.
            while (X[j] <= U[i] && i > a) {
                Q[k - p - 1] = P[i - p - 1];
                // The new knots are the same for every line, so the first line writes them and the
                // later ones only read them in the ratios.
                if (l == 0) {
                    Ubar[k] = U[i];
                    if (placed) placed[k] = i;
                }
                --k, --i;
            }
            Q[k - p - 1] = Q[k - p];
            for (int32_t t = 1; t <= p; ++t) {
                const int32_t ind = k - p + t;
                // Ubar[k + t] is already filled for t >= 1, because k runs downwards. A zero
                // difference means the new value equals that knot, and the point is then copied
                // without a division.
                double alpha = Ubar[k + t] - X[j];
                if (alpha == 0.0) {
                    Q[ind - 1] = Q[ind];
                } else {
                    alpha /= Ubar[k + t] - U[i - p + t];
                    Q[ind - 1] = alpha * Q[ind - 1] + (1 - alpha) * Q[ind];
                }
            }
            if (l == 0) {
                Ubar[k] = X[j];
                if (placed) placed[k] = -1;
            }
            --k;
        }
    }
    resizeArray(U, m + count + 1);
    std::copy(Ubar.data(), Ubar.data() + m + count + 1, U);
    if (!placed) return;
    // One insertion at a time puts a value after the knots equal to it: within every run of equal knots the old
    // entries come first.
    for (int32_t from = 0, total = m + count + 1; from < total;) {
        int32_t to = from;
        while (to < total && U[to] == U[from]) ++to;
        // The pass above can put an inserted value before old knots equal to it. A run marked -1,
        // 4, 5 becomes 4, 5, -1; the knot values are equal, so only the marks move. Writing in
        // place works because at never passes k.
        int32_t at = from;
        for (int32_t k = from; k < to; ++k)
            if (placed[k] >= 0) placed[at++] = placed[k];
        for (; at < to; ++at) placed[at] = -1;
        from = to;
    }
}

namespace {

/// The values one insertion at a time would accept, snapped onto knots within 0.001 and sorted.
int32_t acceptedValues(const double* U, int32_t p, int32_t n, const double* values, int32_t count, double* out) {
    int32_t kept = 0;
    for (int32_t k = 0; k < count; ++k) {
        double u = values[k];
        if (insertable(U, p, n, u, false)) out[kept++] = u;
    }
    std::sort(out, out + kept);
    return kept;
}

}  // namespace

void refineCurveMany(NURBS* c, const double* values, int32_t count) {
    if (!evaluable(c) || count <= 0) return;
    // Sizes are taken first: insertKnotsInLines replaces c->knots while the counts in the curve
    // still describe the old state.
    const int32_t p = c->degree, n = c->controlCount, m = c->knotCount;
    Work<double> X(count);
    const int32_t r = acceptedValues(c->knots, p, n, values, count, X.data());
    if (r == 0) return;
    LineSet lines(1, n, n + r);
    loadCurve(lines, c);
    Work<int32_t> placed(m + r);
    insertKnotsInLines(lines, c->knots, p, X.data(), r, placed.data());
    resizeArray(c->weights, n + r);
    resizeArray(c->controls, n + r);
    // storeCurve runs over controlCount, so the count must be raised before the points are written
    // back.
    c->controlCount = n + r;
    c->knotCount = m + r;
    storeCurve(lines, c);
    if (!c->knotPoints) {
        c->knotPoints = newArray<POINT3D>(m + r);
        std::memset(c->knotPoints, 0, sizeof(POINT3D) * size_t(m + r));
        // Without earlier points there is nothing to carry over. Old knots are marked -2 so that
        // the last loop skips them and their points stay zero; inserted knots keep -1 and are
        // computed.
        for (int32_t k = 0; k < m + r; ++k) placed[k] = placed[k] < 0 ? -1 : -2;
    } else {
        // Old entries move to higher indices, so they are read from a copy rather than from the
        // array being filled.
        Work<POINT3D> before(m);
        std::copy(c->knotPoints, c->knotPoints + m, before.data());
        resizeArray(c->knotPoints, m + r);
        for (int32_t k = 0; k < m + r; ++k)
            if (placed[k] >= 0) c->knotPoints[k] = before[placed[k]];
    }
    // The knot at k closes segment k - 1, the same pairing as in refineCurve, where the knot at k
    // + 1 goes with segment k. The points and counts must already be stored, as the evaluation
    // reads the curve.
    for (int32_t k = 0; k < m + r; ++k)
        if (placed[k] == -1) Calcul_Point_Segment_NURBS(c, k - 1, c->knots[k], &c->knotPoints[k]);
}

void refinePatchMany(Patch_NURBS* s, Dir d, const double* values, int32_t count) {
    if (!evaluable(s) || count <= 0) return;
    const int32_t p = degreeOf(s, d), n = countOf(s, d);
    Work<double> X(count);
    const int32_t r = acceptedValues(knotsOf(s, d), p, n, values, count, X.data());
    if (r == 0) return;
    LineSet lines(acrossOf(s, d), n, n + r);
    loadPatch(lines, s, d);
    // The refined vector is built in a copy and replaces the patch's own only after resizePatch.
    // storePatch comes last because it writes n + r points along d.
    double* knots = copyArray(knotsOf(s, d), n + p + 1);
    insertKnotsInLines(lines, knots, p, X.data(), r);
    resizePatch(s, d, n + r);
    Free(knotsOf(s, d));
    knotsOf(s, d) = knots;
    storePatch(lines, s, d);
}

// Owns one block in which line l starts at l * stride. The stride is the capacity, not the count,
// so lines can lengthen without moving until the room is used up.
LineSet::LineSet(int32_t lines, int32_t count, int32_t capacity)
    : data(newArray<H4>(lines * capacity)), lineCount(lines), count(count), stride(capacity) {}
LineSet::~LineSet() {
    Free(data);
}

// Pointers obtained from line() are invalid after a growth. The added points are not given values
// here; the caller fills them.
void LineSet::grow(int32_t newCount) {
    if (newCount > stride) {
        const int32_t newStride = std::max(newCount, 2 * stride);
        H4* wider = newArray<H4>(lineCount * newStride);
        for (int32_t l = 0; l < lineCount; ++l)
            std::memcpy(wider + l * newStride, data + l * stride, sizeof(H4) * size_t(count));
        Free(data);
        data = wider;
        stride = newStride;
    }
    count = newCount;
}

void loadCurve(LineSet& lines, const NURBS* c) {
    for (int32_t k = 0; k < c->controlCount; ++k) lines.line(0)[k] = homogeneous(c->controls[k], c->weights[k]);
}

// Loops over the curve's controlCount, not the line's count, so the curve must have its new size
// before this is called.
void storeCurve(const LineSet& lines, NURBS* c) {
    for (int32_t k = 0; k < c->controlCount; ++k) {
        const H4& h = lines.line(0)[k];
        c->controls[k] = euclidean(h);
        c->weights[k] = h.w;
    }
}

void loadPatch(LineSet& lines, const Patch_NURBS* s, Dir d) {
    for (int32_t l = 0; l < lines.lineCount; ++l)
        for (int32_t k = 0; k < lines.count; ++k)
            lines.line(l)[k] = homogeneous(controlAt(s, d, k, l), weightAt(s, d, k, l));
}

// Loops over lines.count, so the patch must already have been resized to that many points along d.
void storePatch(const LineSet& lines, Patch_NURBS* s, Dir d) {
    for (int32_t l = 0; l < lines.lineCount; ++l)
        for (int32_t k = 0; k < lines.count; ++k) {
            const H4& h = lines.line(l)[k];
            controlAt(s, d, k, l) = euclidean(h);
            weightAt(s, d, k, l) = h.w;
        }
}

namespace {

/// Equality of the removal test: the points' tolerance, widened by what the float storage of the points allows.
/// The points that an insertion made are stored as floats, and the removal divides their rounding by the
/// insertion's ratios and weights again: `slack` is that rounding, so that a removal right after an insertion
/// is accepted whatever the weights.
bool sameHomogeneous(const H4& a, const H4& b, double slack) {
    const POINT3D pa = euclidean(a), pb = euclidean(b);
    const double tolerance = kPoint + slack;
    return std::fabs(pa.x - pb.x) < tolerance && std::fabs(pa.y - pb.y) < tolerance &&
           std::fabs(pa.z - pb.z) < tolerance && std::fabs(a.w - b.w) < kKnot + slack;
}

/// The rounding of floats over the points first .. last of a line, amplified by their spread of weights.
double floatSlack(const H4* P, int32_t first, int32_t last) {
    double size = 0, lightest = 1e300, heaviest = 0;
    for (int32_t k = first; k <= last; ++k) {
        const double w = std::fabs(P[k].w);
        // A zero or NaN weight allows no such estimate; the test then falls back to the plain
        // tolerances.
        if (!(w > 0)) return 0;
        size = std::max({size, std::fabs(P[k].x / w), std::fabs(P[k].y / w), std::fabs(P[k].z / w), w});
        lightest = std::min(lightest, w);
        heaviest = std::max(heaviest, w);
    }
    constexpr double kFloatRounding = 16 * 1.1920929e-7;  // a few units in the last place of a float
    // With coordinates up to 100 and weights from 1 to 4, the slack is about 1.9e-6 * 100 * 4 =
    // 7.6e-4.
    return kFloatRounding * size * heaviest / lightest;
}

}  // namespace

// Here m counts the knots. U is compacted in place but not reallocated, so the caller trims the
// array. When 0 is returned, neither the knots nor the points have changed.
int32_t removeKnotFromLines(LineSet& lines, double* U, int32_t p, double u, int32_t times) {
    const int32_t n = lines.count, m = n + p + 1;
    int32_t index = m;
    for (int32_t k = p; k < m; ++k)
        if (sameKnot(U[k], u)) {
            index = k;
            break;
        }
    if (index >= m || sameKnot(u, U[p]) || sameKnot(u, U[n])) return 0;  // no knot, or an end knot
    // Takes the stored knot instead of the caller's approximate value, so that the ratios below
    // are exact for this vector.
    u = U[index];
    int32_t s = 0;
    while (index + s < m && sameKnot(U[index + s], u)) ++s;
    times = std::min(times, s);
    const int32_t r = index + s - 1;
    // These are the first and last points that removing one copy affects; the window widens by one
    // on each side per further copy. The next test ensures a fixed neighbour at both ends.
    int32_t first = r - p, last = r - s;
    if (first < 1 || last + 1 > n - 1) return 0;
    const int32_t width = 2 * p + 4;
    // Each line keeps its trial points here until all lines have passed, so a refusal by a later
    // line leaves the earlier ones unchanged.
    Work<H4> temp(lines.lineCount * width);
    int32_t t = 0;
    for (; t < times; ++t) {
        const int32_t off = first - 1;
        bool removable = true;
        int32_t ii = 0, jj = 0;
        for (int32_t l = 0; l < lines.lineCount && removable; ++l) {
            const H4* P = lines.line(l);
            H4* T = temp.data() + l * width;
            T[0] = P[off];
            T[last + 1 - off] = P[last + 1];
            int32_t i = first, j = last;
            ii = 1;
            jj = last - off;
            // Undoes the insertion blend from both ends towards the middle: each old point follows
            // from the stored point and the neighbour just solved. U still holds all its knots,
            // and the offsets by t account for the copies already removed.
            while (j - i > t) {
                const double ai = (u - U[i]) / (U[i + p + 1 + t] - U[i]);
                const double aj = (u - U[j - t]) / (U[j + p + 1] - U[j - t]);
                T[ii] = (P[i] - (1 - ai) * T[ii - 1]) / ai;
                T[jj] = (P[j] - aj * T[jj + 1]) / (1 - aj);
                ++i, ++ii, --j, --jj;
            }
            const double slack = floatSlack(P, first - 1, last + 1);
            // With p = 2 and a single knot, both sides have solved the same point, T[1] from the
            // left and T[2] from the right, and they must agree. With p = 3 one stored point is
            // left in the middle, and it must equal the blend of its solved neighbours.
            if (j - i < t) {
                removable = sameHomogeneous(T[ii - 1], T[jj + 1], slack);
            } else {
                const double ai = (u - U[i]) / (U[i + p + 1 + t] - U[i]);
                removable = sameHomogeneous(P[i], ai * T[ii + t + 1] + (1 - ai) * T[ii - 1], slack);
            }
        }
        if (!removable) break;
        for (int32_t l = 0; l < lines.lineCount; ++l) {
            H4* P = lines.line(l);
            const H4* T = temp.data() + l * width;
            for (int32_t i = first, j = last; j - i > t; ++i, --j) {
                P[i] = T[i - off];
                P[j] = T[j - off];
            }
        }
        --first;
        ++last;
    }
    if (t == 0) return 0;
    // Closes the gap by shifting the knots after the last copy down by t, which leaves s - t
    // copies of u.
    for (int32_t k = r + 1; k < m; ++k) U[k - t] = U[k];
    // Finds the t points that drop out, widening alternately right and left from the middle. With
    // r = 5, s = 2 and p = 3 the middle is 2: one removal drops P2, two drop P2 and P3.
    int32_t j = (2 * r - s - p) / 2, i = j;
    for (int32_t k = 1; k < t; ++k) {
        if (k % 2 == 1)
            ++i;
        else
            --j;
    }
    for (int32_t l = 0; l < lines.lineCount; ++l) {
        H4* P = lines.line(l);
        for (int32_t k = i + 1, to = j; k < n; ++k, ++to) P[to] = P[k];
    }
    lines.count = n - t;
    return t;
}

int32_t missingKnots(const double* from, int32_t fromP, int32_t fromN, const double* to, int32_t toP, int32_t toN,
                     double* out) {
    // Both vectors are sorted: one walk over each.
    int32_t count = 0, j = toP + 1;
    // Works by runs of equal knots. With interior knots 10 10 20 in from and 10 30 in to, it
    // writes 10 and 20: one copy of 10 is already there, and 20 is absent.
    for (int32_t k = fromP + 1; k < fromN;) {
        const double u = from[k];
        int32_t s = 0;
        while (k < fromN && sameKnot(from[k], u)) ++s, ++k;
        while (j < toN && to[j] <= u - kKnot) ++j;
        int32_t have = 0;
        while (j + have < toN && sameKnot(to[j + have], u)) ++have;
        for (; have < s; ++have) out[count++] = u;
    }
    return count;
}

}  // namespace dalvex::nurbs

namespace {

/// Inserts u into a curve; the range is tested, the multiplicity only when asked.
bool refineCurve(NURBS* c, double u, bool checkMultiplicity) {
    if (!evaluable(c)) return false;
    const int32_t p = c->degree, n = c->controlCount;
    if (!insertable(c->knots, p, n, u, checkMultiplicity)) return false;
    // The span is taken on the old vector and kept, because it also tells where the new point at a
    // knot goes once the arrays have grown.
    const int32_t k = spanOf(c->knots, u, p, n);
    LineSet lines(1, n, n + 1);
    loadCurve(lines, c);
    insertKnotInLines(lines, c->knots, p, u);
    resizeArray(c->weights, n + 1);
    resizeArray(c->controls, n + 1);
    c->controlCount = n + 1;
    c->knotCount = n + p + 2;
    storeCurve(lines, c);
    // The points at knots follow their knots; the new knot's point is computed on the refined curve.
    const int32_t m = c->knotCount;
    // When the curve had no such points, the old length is given as 0, so nothing is read from a
    // null array.
    resizeArray(c->knotPoints, m, c->knotPoints ? m - 1 : 0);
    std::memmove(c->knotPoints + k + 2, c->knotPoints + k + 1, sizeof(POINT3D) * size_t(m - k - 2));
    Calcul_Point_Segment_NURBS(c, k, u, &c->knotPoints[k + 1]);
    return true;
}

/// Inserts into a patch along direction d: every control line across is refined at once; nothing when refused.
bool refinePatch(Patch_NURBS* s, Dir d, double u, bool checkMultiplicity = true) {
    if (!evaluable(s)) return false;
    const int32_t p = degreeOf(s, d), n = countOf(s, d);
    if (!insertable(knotsOf(s, d), p, n, u, checkMultiplicity)) return false;
    LineSet lines(acrossOf(s, d), n, n + 1);
    loadPatch(lines, s, d);
    double* knots = copyArray(knotsOf(s, d), n + p + 1);
    insertKnotInLines(lines, knots, p, u);
    resizePatch(s, d, n + 1);
    Free(knotsOf(s, d));
    knotsOf(s, d) = knots;
    storePatch(lines, s, d);
    return true;
}

void refinePatchMax(Patch_NURBS* s, Dir d, double u) {
    if (!evaluable(s)) return;
    const int32_t p = degreeOf(s, d);
    // A knot already present needs at most p - 1 more copies to reach multiplicity p. If it is
    // present more than once, the surplus insertions are refused by the multiplicity test and do
    // nothing.
    const int32_t times = Double_Existe(u, knotsOf(s, d), knotCountOf(s, d)) ? p - 1 : p;
    for (int32_t k = 0; k < times; ++k) refinePatch(s, d, u);
}

int32_t removePatchKnots(Patch_NURBS* s, Dir d) {
    if (!evaluable(s)) return 0;
    const int32_t p = degreeOf(s, d), n0 = countOf(s, d);
    // With 2p + 2 knots or fewer there is no interior knot to remove.
    if (knotCountOf(s, d) <= 2 * p + 2) return 0;
    LineSet lines(acrossOf(s, d), n0, n0);
    loadPatch(lines, s, d);
    double* U = knotsOf(s, d);
    int32_t removed = 0;
    for (int32_t k = p + 1; k < lines.count;) {
        const double u = U[k];
        // The length passed follows lines.count, which shrinks with each removal; entries beyond
        // it are leftovers. The index k stays put: if all copies went, the next knot has moved
        // into its place, otherwise the loop below steps over the remaining ones.
        const int32_t s0 = Multiplicite_Noeud(u, U, lines.count + p + 1);
        removed += removeKnotFromLines(lines, U, p, u, s0);
        while (k < lines.count && U[k] <= u + kKnot) ++k;
    }
    if (removed == 0) return 0;
    // The knots were compacted in the patch's own array, so the resize comes after the last
    // removal, and the points are written back after the resize.
    resizePatch(s, d, lines.count);
    storePatch(lines, s, d);
    return removed;
}

/// Gives two knot holders one vector: both rescaled to [0, 42000], then each receives the other's missing knots.
template <class KnotsOf, class Insert>
int32_t balance(KnotsOf&& knotsOf, Insert&& insert) {
    auto [Ua, pa, na] = knotsOf(0);
    auto [Ub, pb, nb] = knotsOf(1);
    rescaleKnots(Ua, na + pa + 1);
    rescaleKnots(Ub, nb + pb + 1);
    if (Egalite_Noeuds(Ua, na + pa + 1, Ub, nb + pb + 1)) return 1;
    // Both lists are complete before the first insertion, because inserting replaces the knot
    // array that Ua or Ub points to. Each list is bounded by the interior knots of the other
    // vector.
    Work<double> forA(nb + 1), forB(na + 1);
    const int32_t countA = missingKnots(Ub, pb, nb, Ua, pa, na, forA.data());
    const int32_t countB = missingKnots(Ua, pa, na, Ub, pb, nb, forB.data());
    insert(0, forA.data(), countA);
    insert(1, forB.data(), countB);
    auto [U, p, n] = knotsOf(1);
    (void)U;
    return n + p + 1 - p;
}

// A borrowed snapshot: the pointer and count hold only until the next insertion, so balance asks
// for a new one afterwards.
struct KnotView {
    double* knots;
    int32_t degree, count;
};

}  // namespace

bool dalvex::nurbs::refinePatchAny(Patch_NURBS* patch, Dir d, double u) {
    return refinePatch(patch, d, u, false);
}

bool Raffiner_NURBS(NURBS* curve, double u) {
    return refineCurve(curve, u, true);
}

// Without the multiplicity test, u may be repeated beyond the degree. Each such insertion repeats
// a control point and leaves the shape as it was.
void Raffiner_NURBS_Avec_Trous(NURBS* curve, double u) {
    refineCurve(curve, u, false);
}

// Returns 1 only if every insertion goes through; those made before a refusal remain in the curve.
int32_t Raffiner_NURBS_Max(NURBS* curve, double u) {
    if (!evaluable(curve)) return 0;
    const int32_t times = Est_Noeud(curve, u) ? curve->degree - 1 : curve->degree;
    for (int32_t k = 0; k < times; ++k)
        if (!Raffiner_NURBS(curve, u)) return 0;
    return 1;
}

void Raffiner_Patch_NURBS_En_U(Patch_NURBS* patch, double u) {
    refinePatch(patch, Dir::U, u);
}
void Raffiner_Patch_NURBS_En_V(Patch_NURBS* patch, double v) {
    refinePatch(patch, Dir::V, v);
}

// The two insertions are independent: a value refused in one direction does not stop the other.
void Raffiner_Patch_NURBS(Patch_NURBS* patch, double u, double v) {
    refinePatch(patch, Dir::U, u);
    refinePatch(patch, Dir::V, v);
}

void Raffiner_Patch_NURBS_Max_En_U(Patch_NURBS* patch, double u) {
    refinePatchMax(patch, Dir::U, u);
}
void Raffiner_Patch_NURBS_Max_En_V(Patch_NURBS* patch, double v) {
    refinePatchMax(patch, Dir::V, v);
}

void Remove_Knot_NURBS(NURBS* c, double u, int32_t times) {
    if (!evaluable(c) || times <= 0) return;
    const int32_t n = c->controlCount, p = c->degree;
    LineSet lines(1, n, n);
    loadCurve(lines, c);
    const int32_t removed = removeKnotFromLines(lines, c->knots, p, u, times);
    if (removed == 0) return;
    // resizeCurve sets the shorter length that storeCurve then loops over, so the two cannot be
    // swapped.
    resizeCurve(c, n - removed);
    storeCurve(lines, c);
    // The points at the knots follow the new vector.
    Update_Points_Noeuds(c);
}

int32_t Remove_Knots_Patch(Patch_NURBS* patch, int32_t direction) {
    return removePatchKnots(patch, direction ? Dir::V : Dir::U);
}

void Translater_Noeuds(NURBS* c) {
    if (!c->knots || c->knotCount <= 0 || sameKnot(c->knots[0], 0)) return;
    // Saved before the loop, whose first step turns knots[0] into zero.
    const double first = c->knots[0];
    for (int32_t k = 0; k < c->knotCount; ++k) c->knots[k] -= first;
}

void Reduire_Noeuds(double* knots, int32_t count) {
    if (count <= 0 || !knots) return;
    const double last = knots[count - 1];
    if (sameKnot(last, kBalancedEnd) || last == 0) return;
    // Scales about zero and does not subtract the first knot: 0 5 10 becomes 0 21000 42000, but a
    // vector from 2 to 10 starts at 8400. Translater_Noeuds brings the start to zero.
    for (int32_t k = 0; k < count; ++k) knots[k] = knots[k] / last * kBalancedEnd;
}

int32_t Equilibrer_Noeuds(NURBS* a, NURBS* b) {
    if (!evaluable(a) || !evaluable(b)) return 0;
    // Degrees come first, because raising a degree also raises knot multiplicities, and the
    // comparison of the vectors depends on those.
    Equilibrer_Degre_NURBS(a, b);
    NURBS* curves[2] = {a, b};
    return balance(
        [&](int k) {
            return KnotView{curves[k]->knots, curves[k]->degree, curves[k]->controlCount};
        },
        [&](int k, const double* values, int32_t count) { refineCurveMany(curves[k], values, count); });
}

namespace {

// Only direction d is matched; the knots of the other direction may still differ afterwards.
int32_t balancePatches(Patch_NURBS* a, Patch_NURBS* b, Dir d) {
    if (!evaluable(a) || !evaluable(b)) return 0;
    if (d == Dir::U)
        Equilibrer_Degre_Patch_En_U(a, b);
    else
        Equilibrer_Degre_Patch_En_V(a, b);
    Patch_NURBS* patches[2] = {a, b};
    return balance(
        [&](int k) {
            return KnotView{knotsOf(patches[k], d), degreeOf(patches[k], d), countOf(patches[k], d)};
        },
        [&](int k, const double* values, int32_t count) { refinePatchMany(patches[k], d, values, count); });
}

}  // namespace

int32_t Equilibrer_Noeuds_En_U(Patch_NURBS* a, Patch_NURBS* b) {
    return balancePatches(a, b, Dir::U);
}
int32_t Equilibrer_Noeuds_En_V(Patch_NURBS* a, Patch_NURBS* b) {
    return balancePatches(a, b, Dir::V);
}

// The caller owns the returned array of controlCount + degree + 1 knots.
double* Noeuds_Quasi_Uniformes(int32_t degree, int32_t controlCount) {
    double* knots = newArray<double>(controlCount + degree + 1);
    fillDefaultKnots(knots, degree, controlCount);
    return knots;
}
