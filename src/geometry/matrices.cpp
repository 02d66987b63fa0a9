// 4x4 matrices of the boolean face geometry.
#include <cmath>
#include <utility>

#include "geometry/matrix44.h"

namespace dalvex {

MATRIX44* Identity_MATRIX44(MATRIX44* m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m->m[r][c] = r == c ? 1.0 : 0.0;
    return m;
}

double* Transform_MATRIX44(double dst[3], const double p[3], const MATRIX44* m) {
    double out[4];
    for (int c = 0; c < 4; ++c) out[c] = p[0] * m->m[0][c] + p[1] * m->m[1][c] + p[2] * m->m[2][c] + m->m[3][c];
    const double w = out[3] == 0 ? 1e-6 : out[3];
    dst[0] = out[0] / w;
    dst[1] = out[1] / w;
    dst[2] = out[2] / w;
    return dst;
}

namespace {

// row i -= factor * row k, in both matrices.
void eliminate(MATRIX44& a, MATRIX44& inverse, int i, int k, double factor) {
    for (int c = 0; c < 4; ++c) {
        a.m[i][c] -= factor * a.m[k][c];
        inverse.m[i][c] -= factor * inverse.m[k][c];
    }
}

}  // namespace

int32_t Inverse_MATRIX44(const MATRIX44* src, MATRIX44* dst) {
    MATRIX44 a = *src;
    MATRIX44 inverse;
    Identity_MATRIX44(&inverse);
    for (int k = 0; k < 4; ++k) {
        int pivot = k;
        for (int r = k + 1; r < 4; ++r)
            if (std::fabs(a.m[r][k]) > std::fabs(a.m[pivot][k])) pivot = r;
        // The largest entry left in the column is 0: the matrix is singular. Dividing by it would turn the rest
        // into NaN, which no later test recognises.
        if (a.m[pivot][k] == 0) return 0;
        std::swap(a.m[k], a.m[pivot]);
        std::swap(inverse.m[k], inverse.m[pivot]);
        for (int i = k + 1; i < 4; ++i) eliminate(a, inverse, i, k, a.m[i][k] / a.m[k][k]);
    }
    for (int k = 3; k >= 0; --k) {
        if (a.m[k][k] == 0) return 0;
        for (int i = 0; i < k; ++i) eliminate(a, inverse, i, k, a.m[i][k] / a.m[k][k]);
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) inverse.m[r][c] /= a.m[r][r];
    *dst = inverse;
    return 1;
}

}  // namespace dalvex
