/* Small dense linear algebra: Gaussian elimination of square float systems with a float or a point right-hand
 * side, back substitution, least squares, inversion and pseudo-inversion of double matrices, and a matrix times
 * a column of points. Matrices are row-major: element (r, c) of an R x C matrix at r * C + c.
 *
 * The float solvers keep their work arrays in buffers of the library that grow and are released at shut-down
 * (TrashRegister(NULL)); they are not reentrant. Nothing here raises for a singular system: the results say so. */
#ifndef DALVEX_LINALG_H
#define DALVEX_LINALG_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/// Brings the n x n system a x = b to upper triangular form in place (a pivot below 0.0001 is replaced by the
/// first row below with an entry of 0.0001 or more; no other row exchange). True when every diagonal element has
/// magnitude at least 0.00001.
DALVEX_API bool Triangularise_matrice(float* a, float* b, int32_t n);
/// Back substitution of a triangular system. Returns the library's solution buffer of n floats, overwritten by
/// the next call. *ok is false when a diagonal element has magnitude below 0.0001 (or the last one is 0); the
/// buffer then holds only the rows solved so far.
DALVEX_API float* Resoud_matrice(const float* a, const float* b, int32_t n, bool* ok);
/// Triangularise_matrice with n points as right-hand side (three systems at once).
DALVEX_API void Triangularise_Pmatrice(float* a, POINT3D* b, int32_t n);
/// Back substitution with points. A new tracked array of n points, freed with Free. *ok is false when the last
/// diagonal element is 0 (the array is all zero) or another has magnitude below 0.0001 (the rows above it stay
/// zero).
DALVEX_API POINT3D* Resoud_Pmatrice(const float* a, const POINT3D* b, int32_t n, bool* ok);
/// Least-squares solution of the m x n system a x = b through the normal equations ("least squares"); with
/// m = n the caller's a and b are triangulated in place. A new tracked array of n points, freed with Free. A
/// failed solve is not reported: the array is then partly filled.
DALVEX_API POINT3D* Moindre_carres(int32_t m, int32_t n, float* a, POINT3D* b);
/// Inverse of the n x n matrix a, by Gauss-Jordan with column pivoting; a is destroyed. A new tracked matrix
/// freed with Free, or NULL when a pivot is 0.0001 or less in magnitude.
DALVEX_API double* Inverse_Matrix(double* a, int32_t n);
/// Right pseudo-inverse A^T (A A^T)^-1 (cols x rows) of the rows x cols matrix a, entries below 0.0001 zeroed; a
/// is kept. For a square matrix, Inverse_Matrix (a destroyed). A new tracked matrix freed with Free, or NULL when
/// singular.
DALVEX_API double* PseudoInverse(double* a, int32_t cols, int32_t rows);
/// The rows x cols matrix m times a column of cols points. A new tracked array of rows points, freed with Free.
DALVEX_API POINT3D* MulMatVec(const double* m, int32_t rows, int32_t cols, const POINT3D* v);
/// Swaps entries first .. width - 1 of rows i and j of a float matrix with rows of width entries ("swap rows").
/// Nothing when i = j.
DALVEX_API void Permut_lignes(float* m, int32_t n, int32_t width, int32_t i, int32_t j, int32_t first);
/// Swaps entries i and j of a point array.
DALVEX_API void Permut_POINT3D(POINT3D* v, int32_t i, int32_t j);

DALVEX_END_DECLS

#endif
