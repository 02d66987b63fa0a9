// Gordon surfaces: the Boolean sum of patches, P1 + P2 - P12, after turning P2 and P12 to run as P1 does.
#include <algorithm>

#include "dalvex/geometry.h"
#include "dalvex/nurbs.h"
#include "dalvex/surfaces.h"
#include "garbymgr/scratch.h"
#include "nurbs/nurbs_internal.h"

using namespace dalvex::nurbs;
using dalvex::Scratch;

namespace {

bool usable(const Patch_NURBS* s) {
    return s && s->rowCount > 0 && s->rowLength > 0 && s->controls && s->weights && s->knotsU && s->knotsV;
}

/// Exchanges u and v: new row i, entry j is old row j, entry i.
void transpose(Patch_NURBS* s) {
    const int32_t nu = s->rowCount, nv = s->rowLength;
    Scratch<POINT4D> cells(size_t(nu) * size_t(nv));
    Scratch<POINT4D*> rows(static_cast<size_t>(nv));
    for (int32_t i = 0; i < nv; ++i) {
        rows[size_t(i)] = &cells[size_t(i) * size_t(nu)];
        for (int32_t j = 0; j < nu; ++j) {
            const POINT3D& p = s->controls[j][i];
            rows[size_t(i)][j] = {p.x, p.y, p.z, float(s->weights[j][i])};
        }
    }
    Patch_NURBS* t = Editer_Patch_NURBS(s->degreeV, s->degreeU, rows.data(), nv, nu, s->knotsV, s->knotsU);
    std::swap(*s, *t);
    Free_Patch_NURBS(t);
}

/// The corner points of a patch in the order (0, 0), (0, last), (last, 0), (last, last).
void corners(const Patch_NURBS* s, POINT3D out[4]) {
    const int32_t a = s->rowCount - 1, b = s->rowLength - 1;
    out[0] = s->controls[0][0];
    out[1] = s->controls[0][b];
    out[2] = s->controls[a][0];
    out[3] = s->controls[a][b];
}

/// The corners of B after an orientation: bit 0 reverse in u, bit 1 reverse in v, bit 2 transpose (last).
void cornersAfter(const POINT3D c[4], int32_t code, POINT3D out[4]) {
    for (int32_t k = 0; k < 4; ++k) {
        int32_t i = k >> 1, j = k & 1;  // corner (i, j) of the result
        if (code & 4) std::swap(i, j);
        if (code & 1) i = 1 - i;
        if (code & 2) j = 1 - j;
        out[k] = c[i * 2 + j];
    }
}

/// The end relation of two curves on their control points (0 to 6).
int32_t compareEnds(const NURBS* c1, const NURBS* c2) {
    const POINT3D &f1 = c1->controls[0], &l1 = c1->controls[c1->controlCount - 1], &f2 = c2->controls[0],
                  &l2 = c2->controls[c2->controlCount - 1];
    int32_t r = 0;
    if (Egal_POINT3D(&f1, &f2)) r = 1;
    if (Egal_POINT3D(&f1, &l2)) r = 2;
    if (Egal_POINT3D(&l1, &f2)) return r + 3;
    if (Egal_POINT3D(&l1, &l2)) return r + 4;
    return r;
}

/// The orientation code given by the border table, for when the corners do not settle it.
int32_t tableOrientation(const Patch_NURBS* a, const Patch_NURBS* b) {
    NURBS *a0, *a1, *a2, *a3, *b0, *b1, *b2, *b3;
    Frontieres_Patch(a, &a0, &a1, &a2, &a3);
    Frontieres_Patch(b, &b0, &b1, &b2, &b3);
    int32_t code = 0;
    switch (compareEnds(a0, b0)) {
        case 0: {
            const int32_t r2 = compareEnds(a3, b0);
            code = r2 == 5 ? 2 : r2 == 6 ? 3 : 0;
            break;
        }
        case 1:
            code = 4;
            break;
        case 2:
            code = 4 | 1;
            break;
        case 3:
            code = 4 | 2;
            break;
        case 4:
            code = 4 | 3;
            break;
        case 6:
            code = 2;
            break;
        default:
            code = 0;
            break;
    }
    for (NURBS* c : {a0, a1, a2, a3, b0, b1, b2, b3}) Free_NURBS(c);
    return code;
}

/// Turns B in place so that its corners match A's: the one orientation whose four corners all match, else the
/// border table.
void orient(const Patch_NURBS* a, Patch_NURBS* b) {
    POINT3D ca[4], cb[4], turned[4];
    corners(a, ca);
    corners(b, cb);
    int32_t found = -1, matches = 0;
    for (int32_t code = 0; code < 8; ++code) {
        cornersAfter(cb, code, turned);
        bool all = true;
        for (int32_t k = 0; k < 4 && all; ++k) all = Egal_POINT3D(&ca[k], &turned[k]);
        if (all && matches++ == 0) found = code;
    }
    const int32_t code = matches == 1 ? found : tableOrientation(a, b);
    if (code & 1) Renverser_Patch_NURBS_En_U(b);
    if (code & 2) Renverser_Patch_NURBS_En_V(b);
    if (code & 4) transpose(b);
}

void equalise(Patch_NURBS* x, Patch_NURBS* y) {
    Equilibrer_Degre_Patch_En_U(x, y);
    Equilibrer_Degre_Patch_En_V(x, y);
    Equilibrer_Noeuds_En_U(x, y);
    Equilibrer_Noeuds_En_V(x, y);
}

}  // namespace

extern "C" {

Patch_NURBS* BooleanSum(const Patch_NURBS* p1, const Patch_NURBS* p2, const Patch_NURBS* p12) {
    if (!usable(p1) || !usable(p2) || !usable(p12)) return nullptr;
    PatchHolder a(Affecter_Patch_NURBS(p1)), b(Affecter_Patch_NURBS(p2)), c(Affecter_Patch_NURBS(p12));
    orient(a.patch, b.patch);
    orient(a.patch, c.patch);
    equalise(a.patch, b.patch);
    equalise(a.patch, c.patch);
    equalise(b.patch, c.patch);
    const Patch_NURBS *A = a.patch, *B = b.patch, *C = c.patch;
    const int32_t nu = A->rowCount, nv = A->rowLength;
    if (B->rowCount != nu || C->rowCount != nu || B->rowLength != nv || C->rowLength != nv) return nullptr;
    Scratch<POINT4D> cells(size_t(nu) * size_t(nv));
    Scratch<POINT4D*> rows(static_cast<size_t>(nu));
    for (int32_t i = 0; i < nu; ++i) {
        rows[size_t(i)] = &cells[size_t(i) * size_t(nv)];
        for (int32_t j = 0; j < nv; ++j) {
            const V3 p = v3(B->controls[i][j]) - v3(C->controls[i][j]) + v3(A->controls[i][j]);
            const double w = B->weights[i][j] - C->weights[i][j] + A->weights[i][j];
            const POINT3D q = point(p);
            rows[size_t(i)][j] = {q.x, q.y, q.z, float(w)};
        }
    }
    return Editer_Patch_NURBS(A->degreeU, A->degreeV, rows.data(), nu, nv, A->knotsU, A->knotsV);
}

}  // extern "C"
