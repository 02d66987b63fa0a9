// Dense solvers: Gaussian elimination of float systems, back substitution, least squares, inversion and
// pseudo-inversion of double matrices.
//
// The float solvers keep their work arrays in buffers of the module that grow and never shrink: they are
// untracked (a raise leaves them to the next call) and released by the clean-up registered with TrashRegister.
#include <cmath>
#include <cstring>
#include <utility>

#include "dalvex/geometry.h"
#include "dalvex/linalg.h"
#include "dalvex/memory.h"
#include "geometry/tracked_buffer.h"
#include "geometry/vector.h"

using namespace dalvex;

namespace {

// Below kUsablePivot a pivot is exchanged, or its column is left without elimination; the smaller
// kNonSingular is only for the check of the finished diagonal.
constexpr float kUsablePivot = 0.0001f;
constexpr float kNonSingular = 0.00001f;

// Capacity counts elements, not bytes, and there is no destructor: the memory lives until release.
// A pointer from ensure holds only until a later call that has to grow the same buffer.
template <class T>
struct GrowingBuffer {
    T* data = nullptr;
    int32_t capacity = 0;

    T* ensure(int32_t count);
    void release() {
        FreeSafe(data);
        data = nullptr;
        capacity = 0;
    }
};

void Libere_tampons_matrice();

int32_t gCleanupRegistered = 0;
GrowingBuffer<float> gRow, gSolution, gNormalMatrix;
GrowingBuffer<POINT3D> gNormalRight;

template <class T>
T* GrowingBuffer<T>::ensure(int32_t count) {
    // Registration waits for the first use of any buffer, and the shared flag keeps later calls
    // from repeating it.
    if (!gCleanupRegistered) TrashRegister(Libere_tampons_matrice, &gCleanupRegistered);
    // At least one element is always provided, which Resoud_matrice needs when it clears x for an
    // n of 0.
    if (count < 1) count = 1;
    if (count > capacity) {
        data = static_cast<T*>(ReallocSafe(data, count * static_cast<int32_t>(sizeof(T))));
        capacity = count;
    }
    return data;
}

// The clean-up of the module's buffers (run at shut-down by TrashRegister(NULL)).
void Libere_tampons_matrice() {
    gRow.release();
    gSolution.release();
    gNormalMatrix.release();
    gNormalRight.release();
}

// The elimination shared by the float and the point forms: the right-hand side is any value with -= and *.
template <class Right>
void triangulate(float* a, Right* b, int32_t n) {
    auto at = [&](int32_t r, int32_t c) -> float& { return a[int64_t(r) * n + c]; };
    // The last row has nothing below it to eliminate, so its pivot is never examined here; the
    // callers check it.
    for (int32_t k = 0; k + 1 < n; ++k) {
        if (std::fabs(at(k, k)) < kUsablePivot) {
            // Only a pivot too small to use is exchanged, for the first usable one below it.
            for (int32_t j = k + 1; j < n; ++j) {
                if (std::fabs(at(j, k)) >= kUsablePivot) {
                    // Columns before k are already zero in both rows, so the exchange can start at
                    // k. The right-hand side has to follow, or the equations would no longer
                    // match.
                    Permut_lignes(a, n, n, k, j, k);
                    const Right swap = b[k];
                    b[k] = b[j];
                    b[j] = swap;
                    break;
                }
            }
        }
        const float pivot = at(k, k);
        // When no usable pivot exists the rows are not combined, but the column below is still
        // cleared. The small value left on the diagonal is what later reveals the failure.
        const bool usable = std::fabs(pivot) >= kUsablePivot;
        for (int32_t r = k + 1; r < n; ++r) {
            if (usable) {
                const float factor = at(r, k) / pivot;
                // Column k itself is skipped, as it is set to exactly 0 below instead of to a
                // rounding remainder. With pivot row (2,4) and row (1,5) the factor is 0.5 and the
                // 5 becomes 3.
                for (int32_t c = k + 1; c < n; ++c) at(r, c) -= factor * at(k, c);
                b[r] = b[r] - b[k] * factor;
            }
            at(r, k) = 0;
        }
    }
}

}  // namespace

namespace {
// A float right-hand side spelt like a point, so that one elimination serves both forms.
struct FloatValue {
    // This must remain the only member, because Triangularise_matrice views a plain float array as
    // an array of this type.
    float v;
    FloatValue operator-(const FloatValue& o) const { return {v - o.v}; }
    FloatValue operator*(float f) const { return {v * f}; }
};
}  // namespace

extern "C" {

// Exchanges rows i and j from column first onwards; earlier columns are not touched.
void Permut_lignes(float* m, int32_t n, int32_t width, int32_t i, int32_t j, int32_t first) {
    (void)n;
    if (i == j || first >= width) return;
    const int32_t count = width - first;
    float* row = gRow.ensure(width);
    float* ri = m + int64_t(i) * width + first;
    float* rj = m + int64_t(j) * width + first;
    std::memcpy(row, ri, sizeof(float) * size_t(count));
    std::memcpy(ri, rj, sizeof(float) * size_t(count));
    std::memcpy(rj, row, sizeof(float) * size_t(count));
}

void Permut_POINT3D(POINT3D* v, int32_t i, int32_t j) {
    const POINT3D swap = v[i];
    v[i] = v[j];
    v[j] = swap;
}

// Both a and b are changed in place, even when the result is false. True means that each diagonal
// entry reaches kNonSingular.
bool Triangularise_matrice(float* a, float* b, int32_t n) {
    if (n <= 0) return true;
    static_assert(sizeof(FloatValue) == sizeof(float));
    triangulate(a, reinterpret_cast<FloatValue*>(b), n);
    for (int32_t i = 0; i < n; ++i)
        if (std::fabs(a[int64_t(i) * n + i]) < kNonSingular) return false;
    return true;
}

// Reports nothing about singular systems; that shows in the ok of Resoud_Pmatrice.
void Triangularise_Pmatrice(float* a, POINT3D* b, int32_t n) {
    if (n > 0) triangulate(a, b, n);
}

// Expects the upper triangle left by Triangularise_matrice. The result belongs to the module and
// is overwritten by the next call, so it must be neither freed nor kept.
float* Resoud_matrice(const float* a, const float* b, int32_t n, bool* ok) {
    float* x = gSolution.ensure(n);
    std::memset(x, 0, sizeof(float) * size_t(n > 0 ? n : 1));
    *ok = true;
    if (n <= 0) return x;
    auto at = [&](int32_t r, int32_t c) { return a[int64_t(r) * n + c]; };
    // A zero last pivot would give an infinite or NaN solution reported as found.
    if (at(n - 1, n - 1) == 0) {
        *ok = false;
        return x;
    }
    x[n - 1] = b[n - 1] / at(n - 1, n - 1);
    // Works upwards because row i needs the unknowns after it. For rows (2,1) and (0,4) with b =
    // (4,8), x[1] is 2 and x[0] is (4 - 2) / 2 = 1.
    for (int32_t i = n - 2; i >= 0; --i) {
        // On a pivot too small the unknowns already found stay in x, and the others remain 0 from
        // the clearing above.
        if (std::fabs(at(i, i)) < kUsablePivot) {
            *ok = false;
            return x;
        }
        float sum = b[i];
        for (int32_t k = i + 1; k < n; ++k) sum -= at(i, k) * x[k];
        x[i] = sum / at(i, i);
    }
    return x;
}

// Unlike Resoud_matrice this allocates a new array for each call. It is returned even when ok is
// false, so the caller has to release it in that case too; only n of 0 or less gives null.
POINT3D* Resoud_Pmatrice(const float* a, const POINT3D* b, int32_t n, bool* ok) {
    *ok = true;
    if (n <= 0) return nullptr;
    POINT3D* x = static_cast<POINT3D*>(Alloc(n, sizeof(POINT3D)));
    auto at = [&](int32_t r, int32_t c) { return a[int64_t(r) * n + c]; };
    if (at(n - 1, n - 1) == 0) {
        *ok = false;
        return x;
    }
    x[n - 1] = b[n - 1] / double(at(n - 1, n - 1));
    for (int32_t i = n - 2; i >= 0; --i) {
        if (std::fabs(at(i, i)) < kUsablePivot) {
            *ok = false;
            return x;
        }
        POINT3D sum = b[i];
        for (int32_t k = i + 1; k < n; ++k) sum = sum - x[k] * double(at(i, k));
        x[i] = sum / double(at(i, i));
    }
    return x;
}

// The matrix has m rows and n columns, with m points in b. A square system is solved directly and
// overwrites a and b; any other shape goes through the normal equations in the module's buffers
// and leaves both as they were.
POINT3D* Moindre_carres(int32_t m, int32_t n, float* a, POINT3D* b) {
    bool ok;
    if (m == n) {
        Triangularise_Pmatrice(a, b, n);
        return Resoud_Pmatrice(a, b, n, &ok);
    }
    if (n <= 0) return nullptr;
    float* normal = gNormalMatrix.ensure(n * n);
    POINT3D* right = gNormalRight.ensure(n);
    auto in = [&](int32_t r, int32_t c) { return a[int64_t(r) * n + c]; };
    // Builds the transpose of a times a, an n x n matrix. For two rows holding 1 and one column it
    // is 2, the right side becomes b[0] + b[1], and the solution is their mean.
    for (int32_t i = 0; i < n; ++i)
        for (int32_t c = 0; c < n; ++c) {
            float sum = 0;
            for (int32_t k = 0; k < m; ++k) sum += in(k, c) * in(k, i);
            normal[int64_t(i) * n + c] = sum;
        }
    for (int32_t j = 0; j < n; ++j) {
        POINT3D sum = zero3D;
        for (int32_t k = 0; k < m; ++k) sum = sum + b[k] * double(in(k, j));
        right[j] = sum;
    }
    // Row exchanges in here use gRow, a different buffer, so normal and right stay valid.
    Triangularise_Pmatrice(normal, right, n);
    return Resoud_Pmatrice(normal, right, n, &ok);
}

}  // extern "C"

namespace {

// Column operations on two n x n double matrices at once.
struct ColumnPair {
    // Applying each step to both matrices keeps one rule: the original matrix times r equals the
    // current a. Once a is diagonal, r is the inverse up to a division of its columns.
    double* a;
    double* r;
    int32_t n;
    double& A(int32_t row, int32_t col) { return a[int64_t(row) * n + col]; }
    double& R(int32_t row, int32_t col) { return r[int64_t(row) * n + col]; }
    void swapColumns(int32_t c1, int32_t c2) {
        for (int32_t row = 0; row < n; ++row) {
            std::swap(A(row, c1), A(row, c2));
            std::swap(R(row, c1), R(row, c2));
        }
    }
    // column c -= factor * column k, in both.
    void reduce(int32_t c, int32_t k, double factor) {
        for (int32_t row = 0; row < n; ++row) {
            A(row, c) -= factor * A(row, k);
            R(row, c) -= factor * R(row, k);
        }
    }
};

void zeroTinyEntries(double* m, int64_t count) {
    for (int64_t i = 0; i < count; ++i)
        if (std::fabs(m[i]) < kPointTolerance) m[i] = 0;
}

}  // namespace

extern "C" {

// Inverts by column operations and overwrites a, which ends up diagonal. The result is a new
// array, or null when n is not positive or no pivot exceeds the tolerance.
double* Inverse_Matrix(double* a, int32_t n) {
    if (n <= 0) return nullptr;
    double* result = static_cast<double*>(Alloc(n * n, sizeof(double)));
    // Only the diagonal is written, so the identity depends on Alloc returning zeroed memory.
    for (int32_t i = 0; i < n; ++i) result[int64_t(i) * n + i] = 1;
    ColumnPair m{a, result, n};
    for (int32_t k = 0; k < n; ++k) {
        int32_t pivot = -1;
        double largest = kPointTolerance;
        // Takes the largest entry of row k among the columns not yet used, which limits the growth
        // of rounding errors. Starting from the tolerance makes a row without a usable entry end
        // in failure.
        for (int32_t c = k; c < n; ++c)
            if (std::fabs(m.A(k, c)) > largest) {
                largest = std::fabs(m.A(k, c));
                pivot = c;
            }
        if (pivot < 0) {
            Free(result);
            return nullptr;
        }
        if (pivot != k) m.swapColumns(k, pivot);
        // Clears row k to the right of the diagonal, so that a is lower triangular after the loop.
        for (int32_t c = k + 1; c < n; ++c) m.reduce(c, k, m.A(k, c) / m.A(k, k));
    }
    // Going from the last row up, column k holds nothing but its diagonal entry by the time it is
    // subtracted, so rows already cleared stay clear.
    for (int32_t k = n - 1; k >= 0; --k)
        for (int32_t c = 0; c < k; ++c) m.reduce(c, k, m.A(k, c) / m.A(k, k));
    for (int32_t c = 0; c < n; ++c) {
        const double diagonal = m.A(c, c);
        for (int32_t row = 0; row < n; ++row) m.R(row, c) /= diagonal;
    }
    return result;
}

// Here a has rows rows and cols columns, and the result is cols x rows: the transpose of a times
// the inverse of (a times its transpose). For the single row (3,4) the product is 25 and the
// result (0.12, 0.16), which times the row gives 1. Only the square case overwrites a.
double* PseudoInverse(double* a, int32_t cols, int32_t rows) {
    if (cols == rows) return Inverse_Matrix(a, rows);
    if (cols <= 0 || rows <= 0) return nullptr;
    auto A = [&](int32_t r, int32_t c) { return a[int64_t(r) * cols + c]; };
    double* normal = static_cast<double*>(Alloc(rows * rows, sizeof(double)));
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < rows; ++j) {
            double sum = 0;
            for (int32_t k = 0; k < cols; ++k) sum += A(i, k) * A(j, k);
            normal[int64_t(i) * rows + j] = sum;
        }
    zeroTinyEntries(normal, int64_t(rows) * rows);
    double* inverse = Inverse_Matrix(normal, rows);
    // Released before the test, so that the failing path does not keep it.
    Free(normal);
    if (!inverse) return nullptr;
    double* result = static_cast<double*>(Alloc(cols * rows, sizeof(double)));
    for (int32_t i = 0; i < cols; ++i)
        for (int32_t j = 0; j < rows; ++j) {
            double sum = 0;
            // The indices of inverse are exchanged, which is allowed because the inverse of a
            // symmetric matrix is symmetric.
            for (int32_t k = 0; k < rows; ++k) sum += A(k, i) * inverse[int64_t(j) * rows + k];
            result[int64_t(i) * rows + j] = sum;
        }
    zeroTinyEntries(result, int64_t(cols) * rows);
    Free(inverse);
    return result;
}

// Each result is a weighted sum of the points of v, one per row of m: the row (0.5, 0.5) gives a
// midpoint. The sums build up in the new array itself, so they depend on Alloc returning zeroed
// memory.
POINT3D* MulMatVec(const double* m, int32_t rows, int32_t cols, const POINT3D* v) {
    if (rows <= 0) return nullptr;
    POINT3D* out = static_cast<POINT3D*>(Alloc(rows, sizeof(POINT3D)));
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t k = 0; k < cols; ++k) {
            POINT3D term;
            Mul3D(&term, &v[k], m[int64_t(i) * cols + k]);
            AddSelf3D(&out[i], &term);
        }
    return out;
}

}  // extern "C"
