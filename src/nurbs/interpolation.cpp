// Interpolation: curves through points (with first derivatives when given), bicubic patches through lines of
// weighted points by C2 cubic splines with Bessel ends, and patches of chosen degrees through lattices and lines.
//
// Every system is a collocation matrix: row k holds the basis functions that are non-zero at one parameter, on
// the span that holds it, so it is banded. It is stored as a band, factored once by Gaussian elimination with
// row pivoting inside the band, and solved for every right-hand side: memory and time grow with the count.
#include <algorithm>
#include <climits>
#include <cstring>

#include "nurbs/nurbs_internal.h"

using namespace dalvex::nurbs;

namespace {

constexpr double kPivot = 0.0001;  // chords and weights too small to count
constexpr int32_t kStride = NURBS_BASIS_STRIDE;

/// A count of entries for a tracked block; a count beyond what a block can hold is passed on as a request that
/// cannot be granted, which raises as an exhausted memory does.
int32_t blockCount(int64_t count, int64_t size) {
    return count * size > INT32_MAX ? -1 : int32_t(count);
}

enum RowKind { kPointRow, kStartSlope, kEndSlope, kInnerSlope };

/// The collocation system of n unknowns of degree p over knots U: row r is, by `kinds[r]`, the basis values at
/// `params[r]` (a point), their first derivatives there (an inner slope), or the first difference of the first or
/// last two control points (an end slope). Values are those of the span that holds the parameter, computed
/// without a tolerance: a term vanishes only for equal knots. With `normalise` a row of values is divided by its
/// sum. The spans are found once; the values of a row are computed when the band is filled.
struct Collocation {
    int32_t n, p;
    const double *U, *params;
    const int32_t* kinds;
    bool normalise;
    Work<int32_t> first;
    Collocation(int32_t count, int32_t degree, const double* knots, const double* rowParams, const int32_t* rowKinds,
                bool normalised)
        : n(count), p(degree), U(knots), params(rowParams), kinds(rowKinds), normalise(normalised), first(count) {
        int32_t previous = p;  // rows mostly run in increasing parameter: the search starts from the last span
        for (int32_t r = 0; r < n; ++r) {
            if (kind(r) == kStartSlope) {
                first[r] = 0;
                continue;
            }
            if (kind(r) == kEndSlope) {
                first[r] = n - 2;
                continue;
            }
            const double u = inRange(U, params[r], p, n);
            int32_t guess = u >= U[previous] ? previous : -1;
            while (guess >= 0 && guess < n - 1 && U[guess + 1] <= u) ++guess;
            previous = evaluationSpan(U, guess, u, p, n);
            first[r] = previous - p;
        }
    }
    /// No kinds: every row is a point row.
    int32_t kind(int32_t r) const { return kinds ? kinds[r] : int32_t(kPointRow); }
    int32_t width(int32_t r) const { return kind(r) == kStartSlope || kind(r) == kEndSlope ? 2 : p + 1; }
    /// The values of row r from its first column on.
    void row(int32_t r, double* out) const {
        if (kind(r) == kStartSlope || kind(r) == kEndSlope) {
            const double f = kind(r) == kStartSlope ? p / (U[p + 1] - U[0]) : p / (U[n + p] - U[n - 1]);
            out[0] = -f, out[1] = f;
            return;
        }
        const double u = inRange(U, params[r], p, n);
        const int32_t span = first[r] + p;
        if (kind(r) == kInnerSlope) {
            double D[2 * kStride];
            DersBasisFuns(span, u, p, 1, U, D);
            for (int32_t j = 0; j <= p; ++j) out[j] = D[kStride + j];
            return;
        }
        basisValues(span, u, p, U, out);
        double sum = 0;
        for (int32_t j = 0; j <= p; ++j) sum += out[j];
        if (normalise && sum != 0)
            for (int32_t j = 0; j <= p; ++j) out[j] /= sum;
    }
};

/// LU factors of a banded system, with row exchanges when it has slope rows (the elimination of LAPACK's band
/// solver): row r of the band holds columns r - kl .. r + kl + ku, room for the fill that exchanges bring, or
/// r - kl .. r + ku without exchanges. Rows are scaled to a
/// largest entry of 1 first, so that a pivot is judged against its own row. A pivot that vanishes at the
/// working precision makes the system singular: nothing is solved.
class BandSolver {
  public:
    explicit BandSolver(const Collocation& sys) : n_(sys.n), kl_(0), ku_(0), scale_(sys.n), pivot_(sys.n) {
        for (int32_t r = 0; r < n_; ++r) {
            kl_ = std::max(kl_, r - sys.first[r]);
            ku_ = std::max(ku_, sys.first[r] + sys.width(r) - 1 - r);
        }
        // A system of point rows alone is totally positive (a B-spline collocation matrix that meets the
        // Schoenberg-Whitney conditions): elimination needs no exchanges and brings no fill. Slope rows do.
        bool slopes = false;
        for (int32_t r = 0; r < n_ && !slopes; ++r) slopes = sys.kind(r) != kPointRow;
        reach_ = slopes ? kl_ + ku_ : ku_;
        exchanges_ = slopes;
        width_ = kl_ + reach_ + 1;
        band_ = newArray<double>(blockCount(int64_t(n_) * width_, sizeof(double)));
        double v[kStride];
        for (int32_t r = 0; r < n_; ++r) {
            const int32_t w = sys.width(r);
            sys.row(r, v);
            double largest = 0;
            for (int32_t c = 0; c < w; ++c) largest = std::max(largest, std::fabs(v[c]));
            scale_[r] = largest > 0 && std::isfinite(largest) ? 1 / largest : 1;
            for (int32_t c = 0; c < w; ++c) at(r, sys.first[r] + c) = v[c] * scale_[r];
        }
        factor();
    }
    ~BandSolver() { Free(band_); }
    BandSolver(const BandSolver&) = delete;
    BandSolver& operator=(const BandSolver&) = delete;

    bool solvable() const { return solvable_; }

    /// Solves in place for `count` right-hand sides, each a block of n values; false when a solution is not
    /// finite (or the system is singular).
    bool solve(double* b, int32_t count) const {
        if (!solvable_) return false;
        const size_t n = size_t(n_);
        for (int32_t r = 0; r < n_; ++r)
            for (int32_t e = 0; e < count; ++e) b[e * n + r] *= scale_[r];
        // Every right-hand side goes through each row at once: their chains of dependent operations overlap.
        for (int32_t k = 0; k < n_; ++k) {
            const int32_t last = std::min(n_ - 1, k + kl_);
            for (int32_t e = 0; e < count; ++e) {
                double* x = b + e * n;
                std::swap(x[k], x[pivot_[k]]);
                for (int32_t r = k + 1; r <= last; ++r) x[r] -= at(r, k) * x[k];
            }
        }
        for (int32_t r = n_ - 1; r >= 0; --r) {
            const int32_t last = std::min(n_ - 1, r + reach_);
            const double* row = &at(r, r);
            for (int32_t e = 0; e < count; ++e) {
                double* x = b + e * n;
                double sum = x[r];
                for (int32_t c = r + 1; c <= last; ++c) sum -= row[c - r] * x[c];
                x[r] = sum * inverse_[r];
            }
        }
        for (size_t k = 0; k < n * size_t(count); ++k)
            if (!std::isfinite(b[k])) return false;
        return true;
    }

  private:
    double& at(int32_t r, int32_t c) const { return band_[size_t(r) * width_ + (c - r + kl_)]; }

    void factor() {
        // Gaussian elimination loses at most a growth of 2^kl per row: a pivot below this, after scaling, is
        // rounding noise.
        constexpr double kSingular = 1e-13;
        for (int32_t k = 0; k < n_; ++k) {
            const int32_t last = std::min(n_ - 1, k + kl_);
            int32_t best = k;
            for (int32_t r = k + 1; exchanges_ && r <= last; ++r)
                if (std::fabs(at(r, k)) > std::fabs(at(best, k))) best = r;
            pivot_[k] = best;
            if (!(std::fabs(at(best, k)) > kSingular)) {
                solvable_ = false;
                return;
            }
            const int32_t right = std::min(n_ - 1, k + reach_);
            if (best != k)
                for (int32_t c = k; c <= right; ++c) std::swap(at(k, c), at(best, c));
            const double pivot = at(k, k);
            inverse_[k] = 1 / pivot;
            for (int32_t r = k + 1; r <= last; ++r) {
                // The multiplier stays in the place it eliminates: later exchanges move only the columns to the
                // right of their own step.
                const double factor = at(r, k) / pivot;
                at(r, k) = factor;
                if (factor != 0)
                    for (int32_t c = k + 1; c <= right; ++c) at(r, c) -= factor * at(k, c);
            }
        }
    }

    int32_t n_, kl_, ku_, reach_ = 0, width_ = 1;  // reach: the last column of a row past its diagonal
    bool exchanges_ = false;
    double* band_ = nullptr;
    Work<double> scale_;
    Work<int32_t> pivot_;
    Work<double> inverse_{n_};
    bool solvable_ = true;
};

double centripetal(const V3& a, const V3& b) {
    return std::sqrt(length(a - b));
}

/// How the step of a chord too short to count is taken, before the parameters are checked.
enum class ShortChords {
    kOneOverTotal,      // one curve: the step of a chord below 0.0001 becomes 1 / total
    kOneBeforeDividing  // several lines: a chord below 0.0001 counts 1 before the division by its line's total
};

/// Centripetal parameters of one or several lines of n points on [0, 1], averaged over the lines. A chord below
/// 0.0001 counts 1/n in its line's total. When the steps of short chords make the parameters fail to increase
/// strictly up to 1 (coincident points), they are recomputed with a step of (1/n) / total for those chords.
template <class PointOf>
void centripetalParameters(int32_t lines, int32_t n, PointOf&& pointOf, double* u, ShortChords rule) {
    Work<double> chords(n);
    auto fill = [&](bool fallback) {
        std::fill(u, u + n, 0.0);
        u[n - 1] = 1;
        for (int32_t l = 0; l < lines; ++l) {
            double total = 0;
            for (int32_t k = 1; k < n; ++k) {
                const double d = chords[k] = centripetal(pointOf(l, k), pointOf(l, k - 1));
                total += d < kPivot ? 1.0 / n : d;
            }
            double running = 0;
            for (int32_t k = 1; k < n - 1; ++k) {
                const double d = chords[k];
                double step;
                if (fallback)
                    step = (d < kPivot ? 1.0 / n : d) / total;
                else if (rule == ShortChords::kOneOverTotal)
                    // The chord, not its ratio to the total, decides: past 10,000 points every ratio is below
                    // 0.0001, and the parameters would no longer follow the points.
                    step = d < kPivot ? 1.0 / total : d / total;
                else
                    step = (d < kPivot ? 1.0 : d) / total;
                running += step;
                u[k] += running / lines;
            }
        }
    };
    fill(false);
    for (int32_t k = 1; k < n; ++k)
        if (!(u[k] > u[k - 1])) {
            fill(true);
            return;
        }
}

/// Knots by averaging p consecutive parameters; the ends clamped at 0 and 1.
void averagedKnots(double* U, const double* u, int32_t count, int32_t p) {
    for (int32_t k = 0; k <= p; ++k) {
        U[k] = 0;
        U[count + k] = 1;
    }
    for (int32_t j = 1; j <= count - p - 1; ++j) {
        double sum = 0;
        for (int32_t i = j; i < j + p; ++i) sum += u[i];
        U[p + j] = sum / p;
    }
}

/// One interpolation direction: n data (points and optional end slopes) of degree p at the given parameters.
/// Knots are written to U (n + p + 1).
struct Direction {
    int32_t n, p;
    Work<double> params;
    Work<int32_t> kinds;
    Direction(int32_t count, int32_t degree) : n(count), p(degree), params(count), kinds(count) {}
};

/// Sets up the rows of n data of which the first and last may be followed / preceded by slopes.
void layoutRows(Direction& d, const double* dataParams, int32_t points, bool slopes) {
    int32_t r = 0;
    for (int32_t k = 0; k < points; ++k) {
        d.params[r] = dataParams[k];
        d.kinds[r++] = kPointRow;
        if (slopes && k == 0) {
            d.params[r] = dataParams[0];
            d.kinds[r++] = kStartSlope;
        }
        if (slopes && k == points - 2) {
            d.params[r] = dataParams[points - 1];
            d.kinds[r++] = kEndSlope;
        }
    }
}

/// Knots for a layout with end slopes: the averaging of the parameters with both ends doubled.
void knotsWithEndSlopes(double* U, const double* u, int32_t points, int32_t p) {
    Work<double> doubled(points + 2);
    doubled[0] = u[0];
    for (int32_t k = 0; k < points; ++k) doubled[k + 1] = u[k];
    doubled[points + 1] = u[points - 1];
    averagedKnots(U, doubled.data(), points + 2, p);
}

/// The curve as New_NURBS makes it: of its degree, with no control points. The answer to data that no curve of
/// that degree passes through.
void emptyCurve(NURBS* curve) {
    for (void* block : {static_cast<void*>(curve->knots), static_cast<void*>(curve->weights),
                        static_cast<void*>(curve->controls), static_cast<void*>(curve->knotPoints)})
        Free(block);
    curve->knots = nullptr;
    curve->weights = nullptr;
    curve->controls = nullptr;
    curve->knotPoints = nullptr;
    curve->controlCount = 0;
    curve->knotCount = curve->degree + 1;
}

int32_t lowered(int32_t degree, int32_t count) {
    return std::clamp(degree, 1, std::min(kMaxDegree, count - 1));
}

}  // namespace

namespace dalvex::nurbs {

bool interpolateBlocks(int32_t n, int32_t p, const double* params, double* knots, double* blocks, int32_t count) {
    if (n < 2 || p < 1 || p >= n) return false;
    const double first = params[0], last = params[n - 1];
    if (!(last > first)) return false;
    Work<double> unit(n);
    for (int32_t k = 0; k < n; ++k) unit[k] = (params[k] - first) / (last - first);
    averagedKnots(knots, unit.data(), n, p);
    for (int32_t k = 0; k < n + p + 1; ++k)
        knots[k] = k <= p ? first : k >= n ? last : first + knots[k] * (last - first);
    const BandSolver lu(Collocation(n, p, knots, params, nullptr, false));
    return lu.solve(blocks, count);
}

}  // namespace dalvex::nurbs

int32_t Free_Interpol_NURBS(void) {
    // Every system lives within its call: there is nothing left to release.
    return 0;
}

void Interpoler_NURBS(NURBS* curve, const POINT3D* Q, int32_t degree, int32_t n, const POINT3D* D, bool refine) {
    if (!curve || n < 2 || !Q) return;
    if (degree <= 1) D = nullptr;  // a polyline has no room for slopes
    const int32_t N = D ? 2 * n : n;
    const int32_t p = lowered(degree, N);
    if (p == 1) D = nullptr;
    const int32_t count = D ? 2 * n : n, m = count + p + 1;
    curve->degree = p;
    curve->controlCount = count;
    curve->knotCount = m;
    resizeArray(curve->knots, m);
    resizeArray(curve->weights, count);
    resizeArray(curve->knotPoints, m);
    std::memset(curve->knotPoints, 0, sizeof(POINT3D) * size_t(m));
    for (int32_t k = 0; k < count; ++k) curve->weights[k] = 1;

    Work<double> u(n);
    centripetalParameters(
        1, n, [&](int32_t, int32_t k) { return v3(Q[k]); }, u.data(), ShortChords::kOneOverTotal);
    Direction dir(D ? count : 0, p);  // the rows of points alone are the parameters themselves
    Work<double> rhs(3 * count);
    auto setRow = [&](int32_t r, const V3& v) { rhs[r] = v.x, rhs[count + r] = v.y, rhs[2 * count + r] = v.z; };
    if (!D) {
        averagedKnots(curve->knots, u.data(), count, p);
        for (int32_t k = 0; k < n; ++k) setRow(k, v3(Q[k]));
    } else {
        // Each point is followed by its slope; the knots alternate between the middle of two parameters and a
        // parameter (degrees 2 and 3), or average the doubled parameters (higher degrees).
        Work<double> doubled(count);
        for (int32_t k = 0; k < n; ++k) doubled[2 * k] = doubled[2 * k + 1] = u[k];
        double* U = curve->knots;
        if (p <= 3) {
            for (int32_t k = 0; k <= p; ++k) U[k] = 0, U[count + k] = 1;
            for (int32_t j = 0; p + 1 + j < count; ++j) {
                const int32_t i = j / 2;
                U[p + 1 + j] = j % 2 == 0 ? (u[i] + u[std::min(i + 1, n - 1)]) / 2 : u[std::min(i + 1, n - 1)];
            }
        } else {
            averagedKnots(U, doubled.data(), count, p);
        }
        for (int32_t k = 0; k < n; ++k) {
            dir.params[2 * k] = dir.params[2 * k + 1] = u[k];
            dir.kinds[2 * k] = kPointRow;
            dir.kinds[2 * k + 1] = k == 0 ? kStartSlope : k == n - 1 ? kEndSlope : kInnerSlope;
            setRow(2 * k, v3(Q[k]));
            setRow(2 * k + 1, v3(D[k]));
        }
        // The end rows are ordered point, slope at the start and slope, point at the end.
        std::swap(dir.kinds[count - 2], dir.kinds[count - 1]);
        const V3 endSlope{rhs[count - 1], rhs[2 * count - 1], rhs[3 * count - 1]};
        setRow(count - 1, v3(Q[n - 1]));
        setRow(count - 2, endSlope);
    }
    const BandSolver lu(
        Collocation(count, p, curve->knots, D ? dir.params.data() : u.data(), D ? dir.kinds.data() : nullptr, false));
    if (!lu.solve(rhs.data(), 3)) {
        emptyCurve(curve);
        return;
    }
    Free(curve->controls);
    curve->controls = newArray<POINT3D>(count);
    for (int32_t k = 0; k < count; ++k) curve->controls[k] = point(V3{rhs[k], rhs[count + k], rhs[2 * count + k]});
    if (refine)
        for (int32_t k = 0; k < n; ++k) Raffiner_NURBS(curve, u[k]);
}

void Set_Up_System(const double* t, int32_t l, double** alpha, double** beta, double** gamma) {
    double* a = newArray<double>(l + 1);
    double* b = newArray<double>(l + 1);
    double* g = newArray<double>(l + 1);
    auto delta = [&](int32_t i) { return i < 0 || i >= l ? 0.0 : t[i + 1] - t[i]; };
    b[0] = b[l] = 1;
    for (int32_t i = 1; i < l; ++i) {
        const double d2 = delta(i - 2), d1 = delta(i - 1), d0 = delta(i), dn = delta(i + 1);
        a[i] = d0 * d0 / (d2 + d1 + d0) / (d1 + d0);
        b[i] = (d0 * (d2 + d1) / (d2 + d1 + d0) + d1 * (d0 + dn) / (d1 + d0 + dn)) / (d1 + d0);
        g[i] = d1 * d1 / (d1 + d0 + dn) / (d1 + d0);
    }
    *alpha = a, *beta = b, *gamma = g;
}

void LU_System(const double* alpha, const double* beta, const double* gamma, int32_t l, double** up, double** low) {
    double* u = newArray<double>(l + 1);
    double* w = newArray<double>(l + 1);
    u[0] = beta[0];
    for (int32_t i = 1; i <= l; ++i) {
        w[i] = alpha[i] / u[i - 1];
        u[i] = beta[i] - w[i] * gamma[i - 1];
    }
    *up = u, *low = w;
}

namespace {

struct Q4 {
    double v[4];
};
Q4 q4(const POINT4D& p) {
    return {{p.x, p.y, p.z, p.t}};
}
POINT4D p4(const Q4& q) {
    return {float(q.v[0]), float(q.v[1]), float(q.v[2]), float(q.v[3])};
}
template <class F>
Q4 combine(F&& f) {
    Q4 r;
    for (int32_t c = 0; c < 4; ++c) r.v[c] = f(c);
    return r;
}

}  // namespace

void Bessel_Ends_POINT4D(POINT4D* data, const double* t, int32_t l) {
    if (l == 1) {
        const Q4 a = q4(data[0]), b = q4(data[3]);
        data[1] = p4(combine([&](int c) { return (2 * a.v[c] + b.v[c]) / 3; }));
        data[2] = p4(combine([&](int c) { return (a.v[c] + 2 * b.v[c]) / 3; }));
        return;
    }
    const double a = (t[2] - t[1]) / (t[2] - t[0]), b = 1 - a;
    const Q4 Q0 = q4(data[0]), Q1 = q4(data[2]), Q2 = q4(data[l == 2 ? 4 : 3]);
    const Q4 m = combine([&](int c) { return (Q1.v[c] - a * a * Q0.v[c] - b * b * Q2.v[c]) / (2 * a * b); });
    data[1] = p4(combine([&](int c) { return 2.0 / 3 * (b * m.v[c] + a * Q0.v[c]) + Q0.v[c] / 3; }));
    const Q4 last = q4(data[l + 2]);
    if (l == 2) {
        data[3] = p4(combine([&](int c) { return 2.0 / 3 * (a * m.v[c] + b * last.v[c]) + last.v[c] / 3; }));
        return;
    }
    const double ae = (t[l] - t[l - 1]) / (t[l] - t[l - 2]), be = 1 - ae;
    const Q4 inner = q4(data[l]), before = q4(data[l - 1]);
    const Q4 me =
        combine([&](int c) { return (inner.v[c] - ae * ae * before.v[c] - be * be * last.v[c]) / (2 * ae * be); });
    data[l + 1] = p4(combine([&](int c) { return 2.0 / 3 * (ae * me.v[c] + be * last.v[c]) + last.v[c] / 3; }));
}

POINT4D* Solve_POINT4D_System(const double* up, const double* low, const double* gamma, int32_t l,
                              const POINT4D* data) {
    POINT4D* result = newArray<POINT4D>(l + 3);
    Work<Q4> aux(l + 1);
    result[0] = data[0];
    result[1] = data[1];
    aux[0] = q4(data[1]);
    for (int32_t i = 1; i <= l; ++i) {
        const Q4 d = q4(data[i + 1]);
        aux[i] = combine([&](int c) { return d.v[c] - low[i] * aux[i - 1].v[c]; });
    }
    Work<Q4> r(l + 3);
    r[l + 1] = combine([&](int c) { return aux[l].v[c] / up[l]; });
    for (int32_t i = l - 1; i >= 1; --i)
        r[i + 1] = combine([&](int c) { return (aux[i].v[c] - gamma[i] * r[i + 2].v[c]) / up[i]; });
    for (int32_t i = 2; i <= l + 1; ++i) result[i] = p4(r[i]);
    result[l + 2] = data[l + 2];
    return result;
}

Patch_NURBS* Interpol_Lines_NURBS(POINT4D* const* lines, int32_t lineCount, int32_t a, const double* knotsU) {
    if (lineCount < 2 || a < 2) return nullptr;
    const int32_t l = a - 1;
    Work<double> t(a);
    for (int32_t i = 0; i < a; ++i) t[i] = i;
    double *alpha, *beta, *gamma, *up, *low;
    Set_Up_System(t.data(), l, &alpha, &beta, &gamma);
    LU_System(alpha, beta, gamma, l, &up, &low);
    Work<POINT4D> cells(lineCount * (a + 2));
    Work<POINT4D*> rows(lineCount);
    Work<POINT4D> data(a + 2);
    for (int32_t k = 0; k < lineCount; ++k) {
        auto homog = [&](const POINT4D& q) { return POINT4D{q.x * q.t, q.y * q.t, q.z * q.t, q.t}; };
        data[0] = homog(lines[k][0]);
        for (int32_t i = 1; i <= a - 2; ++i) data[i + 1] = homog(lines[k][i]);
        data[a + 1] = homog(lines[k][a - 1]);
        Bessel_Ends_POINT4D(data.data(), t.data(), l);
        POINT4D* solved = Solve_POINT4D_System(up, low, gamma, l, data.data());
        rows[k] = cells.data() + k * (a + 2);
        for (int32_t i = 0; i < a + 2; ++i) {
            const POINT4D& h = solved[i];
            const float w = h.t != 0 ? h.t : 1.0f;
            rows[k][i] = {h.x / w, h.y / w, h.z / w, h.t};
        }
        Free(solved);
    }
    Work<double> knotsV(a + 6);
    for (int32_t i = 0; i < 4; ++i) knotsV[i] = 0, knotsV[a + 2 + i] = a - 1;
    for (int32_t i = 1; i <= a - 2; ++i) knotsV[3 + i] = i;
    // Fewer than four lines cannot carry a cubic across them: the degree falls to what the lines allow, on the
    // clamped vector over the range of the caller's knots.
    const int32_t pu = std::min(3, lineCount - 1);
    Work<double> clampedU(lineCount + pu + 1);
    for (int32_t k = 0; k <= pu; ++k) clampedU[k] = knotsU[0], clampedU[lineCount + k] = knotsU[lineCount + 3];
    Patch_NURBS* s =
        Editer_Patch_NURBS(pu, 3, rows.data(), lineCount, a + 2, pu == 3 ? knotsU : clampedU.data(), knotsV.data());
    for (double* block : {alpha, beta, gamma, up, low}) Free(block);
    return s;
}

namespace {

/// Interpolation of many lines of data against one system: `values(line, row, component)` gives the data,
/// `store(line, index, component, value)` receives the solution. `slopes` adds the end slope rows.
struct LineSystem {
    Direction dir;
    Work<double> knots;
    LineSystem(int32_t count, int32_t degree) : dir(count, degree), knots(count + degree + 1) {}
};

/// False when the system cannot be solved.
template <class Values, class Store>
bool solveLines(LineSystem& sys, int32_t lines, int32_t components, Values&& values, Store&& store) {
    const int32_t n = sys.dir.n;
    const BandSolver lu(Collocation(n, sys.dir.p, sys.knots.data(), sys.dir.params.data(), sys.dir.kinds.data(), true));
    Work<double> rhs(blockCount(int64_t(n) * components, sizeof(double)));
    for (int32_t l = 0; l < lines; ++l) {
        for (int32_t k = 0; k < components; ++k)
            for (int32_t r = 0; r < n; ++r) rhs[k * n + r] = values(l, r, k);
        if (!lu.solve(rhs.data(), components)) return false;
        for (int32_t k = 0; k < components; ++k)
            for (int32_t r = 0; r < n; ++r) store(l, r, k, rhs[k * n + r]);
    }
    return true;
}

/// Chord-length parameters along one direction, averaged over the lines that have a length; uniform when none.
template <class PointOf>
void averagedChordParameters(int32_t lines, int32_t n, PointOf&& pointOf, double* u) {
    std::fill(u, u + n, 0.0);
    int32_t counted = 0;
    Work<double> running(n);
    for (int32_t l = 0; l < lines; ++l) {
        running[0] = 0;
        for (int32_t k = 1; k < n; ++k) running[k] = running[k - 1] + length(pointOf(l, k) - pointOf(l, k - 1));
        const double total = running[n - 1];
        if (!(total > kPivot)) continue;  // a collapsed line (a pole) says nothing about the parameters
        for (int32_t k = 1; k < n - 1; ++k) u[k] += running[k] / total;
        ++counted;
    }
    for (int32_t k = 1; k < n - 1; ++k) u[k] = counted ? u[k] / counted : double(k) / (n - 1);
    u[0] = 0;
    u[n - 1] = 1;
}

}  // namespace

Patch_NURBS* Interpolate_Lattice(POINT3D* const* rows, int32_t r, int32_t s, int32_t degreeU, int32_t degreeV,
                                 POINT3D* const* tangents) {
    if (r < 2 || s < 2 || !rows) return nullptr;
    // Two rows (or two points per row) become three, the middle one halfway.
    const int32_t R = r == 2 ? 3 : r, S = s == 2 ? 3 : s;
    Work<V3> grid(R * S);
    auto given = [&](int32_t i, int32_t j) {
        const int32_t jj = s == 2 ? (j == 0 ? 0 : j == 2 ? 1 : -1) : j;
        if (jj < 0) return (v3(rows[i][0]) + v3(rows[i][1])) * 0.5;
        return v3(rows[i][jj]);
    };
    for (int32_t i = 0; i < R; ++i)
        for (int32_t j = 0; j < S; ++j) {
            if (r == 2)
                grid[i * S + j] = i == 1 ? (given(0, j) + given(1, j)) * 0.5 : given(i == 0 ? 0 : 1, j);
            else
                grid[i * S + j] = given(i, j);
        }
    const int32_t pu = lowered(degreeU, R);
    const bool slopes = tangents != nullptr && r == R && s == S;
    const int32_t SV = slopes ? S + 2 : S;
    const int32_t pv = lowered(degreeV, SV);
    Work<double> uParams(R), vParams(S);
    averagedChordParameters(
        S, R, [&](int32_t j, int32_t i) { return grid[i * S + j]; }, uParams.data());
    averagedChordParameters(
        R, S, [&](int32_t i, int32_t j) { return grid[i * S + j]; }, vParams.data());

    // Along v: every row, with its end tangents when given.
    LineSystem vs(SV, pv);
    if (slopes)
        knotsWithEndSlopes(vs.knots.data(), vParams.data(), S, pv);
    else
        averagedKnots(vs.knots.data(), vParams.data(), S, pv);
    layoutRows(vs.dir, vParams.data(), S, slopes);
    Work<V3> across(R * SV);
    auto vValue = [&](int32_t i, int32_t row, int32_t k) {
        V3 q;
        if (slopes && row == 1)
            q = v3(tangents[i][0]);
        else if (slopes && row == SV - 2)
            q = v3(tangents[i][1]);
        else
            q = grid[i * S + (slopes ? (row == 0 ? 0 : row == SV - 1 ? S - 1 : row - 1) : row)];
        return k == 0 ? q.x : k == 1 ? q.y : q.z;
    };
    const bool rowsSolved = solveLines(vs, R, 3, vValue, [&](int32_t i, int32_t j, int32_t k, double v) {
        double* c = &across[i * SV + j].x;
        c[k] = v;
    });
    if (!rowsSolved) return nullptr;
    // Along u: every column of those control rows.
    LineSystem us(R, pu);
    averagedKnots(us.knots.data(), uParams.data(), R, pu);
    layoutRows(us.dir, uParams.data(), R, false);
    Work<POINT4D> cells(R * SV);
    Work<POINT4D*> net(R);
    for (int32_t i = 0; i < R; ++i) net[i] = cells.data() + i * SV;
    const bool columnsSolved = solveLines(
        us, SV, 3,
        [&](int32_t j, int32_t i, int32_t k) {
            const V3& q = across[i * SV + j];
            return k == 0 ? q.x : k == 1 ? q.y : q.z;
        },
        [&](int32_t j, int32_t i, int32_t k, double v) {
            float* c = &net[i][j].x;
            c[k] = float(v);
            net[i][j].t = 1;
        });
    if (!columnsSolved) return nullptr;
    return Editer_Patch_NURBS(pu, pv, net.data(), R, SV, us.knots.data(), vs.knots.data());
}

Patch_NURBS* Interpol_Lines_NURBS_Degree(POINT4D* const* lines, int32_t L, int32_t n, const double* knotsU,
                                         int32_t degreeU, int32_t degreeV, const POINT3D* startTangents,
                                         const POINT3D* endTangents, int32_t withTangents) {
    if (n < 2 || L < 1 || !lines) return nullptr;
    const bool straight = n == 2 && degreeV >= 2;
    const bool slopes = withTangents > 0 && startTangents && endTangents && !straight;
    const int32_t points = straight ? std::min(degreeV, kMaxDegree) + 1 : n;
    const int32_t c = slopes ? points + 2 : points;
    const int32_t pv = straight ? points - 1 : lowered(degreeV, c);
    // The data of every line in homogeneous form; a straight line is stepped evenly in homogeneous space, which
    // keeps every point on the segment.
    Work<H4> data(L * points);
    Work<double> boost(points);
    std::fill(boost.data(), boost.data() + points, 1.0);
    auto load = [&]() {
        for (int32_t l = 0; l < L; ++l) {
            for (int32_t k = 0; k < points; ++k) {
                H4 h;
                if (straight) {
                    const double t = double(k) / (points - 1);
                    const POINT4D &a = lines[l][0], &b = lines[l][1];
                    h = (1 - t) * homogeneous({a.x, a.y, a.z}, a.t) + t * homogeneous({b.x, b.y, b.z}, b.t);
                } else {
                    const POINT4D& q = lines[l][k];
                    h = homogeneous({q.x, q.y, q.z}, q.t);
                }
                const double w = h.w * boost[k];
                data[l * points + k] = straight ? h * boost[k] : homogeneous(euclidean(h), w);
            }
        }
    };
    load();
    Work<double> params(points);
    centripetalParameters(
        L, points,
        [&](int32_t l, int32_t k) {
            return V3{data[l * points + k].x, data[l * points + k].y, data[l * points + k].z};
        },
        params.data(), ShortChords::kOneBeforeDividing);
    LineSystem sys(c, pv);
    if (slopes)
        knotsWithEndSlopes(sys.knots.data(), params.data(), points, pv);
    else
        averagedKnots(sys.knots.data(), params.data(), c, pv);
    layoutRows(sys.dir, params.data(), points, slopes);
    Work<POINT4D> cells(L * c);
    Work<POINT4D*> rows(L);
    for (int32_t l = 0; l < L; ++l) rows[l] = cells.data() + l * c;
    auto dataRow = [&](int32_t row) { return slopes ? (row == 0 ? 0 : row == c - 1 ? points - 1 : row - 1) : row; };
    for (int32_t pass = 0; pass < 10; ++pass) {
        const bool solved = solveLines(
            sys, L, 4,
            [&](int32_t l, int32_t row, int32_t k) {
                if (slopes && (row == 1 || row == c - 2)) {
                    // A tangent row: the slope of the homogeneous curve with weight 0.
                    const POINT3D& t = row == 1 ? startTangents[l] : endTangents[l];
                    const double v[4] = {t.x, t.y, t.z, 0};
                    return v[k];
                }
                const H4& h = data[l * points + dataRow(row)];
                const double v[4] = {h.x, h.y, h.z, h.w};
                return v[k];
            },
            [&](int32_t l, int32_t j, int32_t k, double v) {
                float* q = &rows[l][j].x;
                q[k] = float(v);
            });
        if (!solved) return nullptr;
        int32_t failing = -1;
        for (int32_t l = 0; l < L && failing < 0; ++l)
            for (int32_t j = 0; j < c; ++j)
                if (std::fabs(rows[l][j].t) < kPivot) {
                    failing = dataRow(j);
                    break;
                }
        if (failing < 0) {
            for (int32_t l = 0; l < L; ++l)
                for (int32_t j = 0; j < c; ++j) {
                    POINT4D& q = rows[l][j];
                    q = {q.x / q.t, q.y / q.t, q.z / q.t, q.t};
                }
            return Editer_Patch_NURBS(degreeU, pv, rows.data(), L, c, knotsU, sys.knots.data());
        }
        // Retry with the weight of the failing entry raised by a tenth (earlier raises are not kept).
        std::fill(boost.data(), boost.data() + points, 1.0);
        boost[failing] = 1.1;
        load();
    }
    return nullptr;
}
