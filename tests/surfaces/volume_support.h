// A trivariate lattice built by hand over a box (unit weights, clamped integer knots), for the tests of the
// solvers that take a volume record.
#pragma once

#include "dalvex.h"

namespace surfaces_test {

// Spreads the control points evenly over the box, ends included: with nu = 5 and x from 0 to 1
// they stand at 0, 0.25, 0.5, 0.75 and 1. Each count must be at least 2, since the spacing divides
// by count - 1. A direction with n points gets n + p + 1 knots. The caller releases the result
// with freeLattice.
inline PATCH3* latticeOver(const BOX& box, int32_t p, int32_t nu, int32_t nv, int32_t nw) {
    auto* b = static_cast<PATCH3*>(Alloc(1, sizeof(PATCH3)));
    *b = {p,
          p,
          p,
          nu,
          nv,
          nw,
          nu + p + 1,
          nv + p + 1,
          nw + p + 1,
          Noeuds_Quasi_Uniformes(p, nu),
          Noeuds_Quasi_Uniformes(p, nv),
          Noeuds_Quasi_Uniformes(p, nw),
          nullptr};
    b->controls = static_cast<POINT4D***>(Alloc(nu, sizeof(POINT4D**)));
    for (int32_t i = 0; i < nu; ++i) {
        b->controls[i] = static_cast<POINT4D**>(Alloc(nv, sizeof(POINT4D*)));
        for (int32_t j = 0; j < nv; ++j) {
            b->controls[i][j] = static_cast<POINT4D*>(Alloc(nw, sizeof(POINT4D)));
            for (int32_t k = 0; k < nw; ++k)
                b->controls[i][j][k] = {box.xmin + i * (box.xmax - box.xmin) / (nu - 1),
                                        box.ymin + j * (box.ymax - box.ymin) / (nv - 1),
                                        box.zmin + k * (box.zmax - box.zmin) / (nw - 1), 1.0f};
        }
    }
    return b;
}

// Works from the innermost rows outwards, because each block is reached through one that is freed
// later; the record goes last, as it holds the counts and pointers.
inline void freeLattice(PATCH3* b) {
    for (int32_t i = 0; i < b->countU; ++i) {
        for (int32_t j = 0; j < b->countV; ++j) Free(b->controls[i][j]);
        Free(b->controls[i]);
    }
    Free(b->controls);
    Free(b->knotsU);
    Free(b->knotsV);
    Free(b->knotsW);
    Free(b);
}

}  // namespace surfaces_test
