// The selection of a NURBS-driven shape across its seams: on a closed curve the first and last control points are
// one point, and on a closed or collapsed patch border the coincident control points go together.
#include <cmath>

#include "dalvex/nurbs.h"
#include "dalvex/selection.h"
#include "geometry/vector.h"

namespace {

bool marked(const OCCUR& s, int32_t k) {
    return (s.marks[k] & OCCUR_SELECTED) != 0;
}

void mark(OCCUR& s, int32_t k) {
    MarkOccur(&s, k, OCCUR_SELECTED);
}

void curveSeam(GEN3D& object) {
    OCCUR& s = object.mesh.selection;
    const int32_t n = object.mesh.nurbs->controlCount;
    if ((object.flags & GEN3D_OPEN) != 0 || n < 2 || !(marked(s, 0) || marked(s, n - 1))) return;
    int32_t highest = -1;
    for (int32_t k = n - 1; k >= 0 && highest < 0; --k)
        if (marked(s, k)) highest = k;
    mark(s, highest == 0 ? n - 1 : 0);
}

void patchSeams(GEN3D& object) {
    const Patch_NURBS& p = *object.mesh.patch;
    OCCUR& s = object.mesh.selection;
    const bool c = Egalite_U0_U1(&p), d = Egalite_V0_V1(&p);
    if (!c && !d) return;
    const int32_t nu = p.rowCount, nv = p.rowLength;
    const bool row0 = d || Frontieres_Degenerees(&p, false, false, true, false);
    const bool rowLast = d || Frontieres_Degenerees(&p, false, false, false, true);
    const bool column0 = c || Frontieres_Degenerees(&p, true, false, false, false);
    const bool columnLast = c || Frontieres_Degenerees(&p, false, true, false, false);
    // Markable index k is control point (k mod nu, k div nu).
    const auto markEqual = [&](const POINT3D& x, int32_t row, int32_t column) {
        if (row >= 0) {
            for (int32_t j = 0; j < nv; ++j)
                if (dalvex::samePoint(p.controls[row][j], x)) mark(s, row + nu * j);
        } else {
            for (int32_t i = 0; i < nu; ++i)
                if (dalvex::samePoint(p.controls[i][column], x)) mark(s, i + nu * column);
        }
    };
    for (int32_t k = 0, total = nu * nv; k < total; ++k) {
        if (!marked(s, k)) continue;
        const POINT3D x = p.controls[k % nu][k / nu];
        if (row0) markEqual(x, 0, -1);
        if (rowLast) markEqual(x, nu - 1, -1);
        if (column0) markEqual(x, -1, 0);
        if (columnLast) markEqual(x, -1, nv - 1);
    }
}

}  // namespace

// Extends the selection of a NURBS-driven shape to the control points that coincide across its seams. Only
// selections of control points (GEN3D_CTRL_POINTS) have seams.
extern "C" DALVEX_API void Update_NURBS_Selection(GEN3D* object) {
    if (object == nullptr || (object->flags & GEN3D_CTRL_POINTS) == 0 || object->mesh.selection.marks == nullptr)
        return;
    if (object->mesh.nurbs != nullptr)
        curveSeam(*object);
    else if (object->mesh.patch != nullptr)
        patchSeams(*object);
}
