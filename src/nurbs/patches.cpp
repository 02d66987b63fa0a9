// Patch construction: the generic builder, the sphere, box and grid primitives, tensor products, lofts and skins
// through curves, and the curves taken out of patches (control lines, iso-curves, borders).
#include <algorithm>
#include <cstring>

#include "nurbs/nurbs_internal.h"

using namespace dalvex::nurbs;

// Builds patches by filling a control net, its weights and two knot vectors, and reads curves back
// out of them. In each builder the rows follow u and the points within a row follow v. The
// primitives write quadratic nets, while the lofts through a list of curves first balance copies
// of them, so that control points of equal index can be paired. Curves are taken from a control
// line directly, or from a copy refined at the wanted parameter. Patches and curves returned here
// are new and belong to the caller.
Patch_NURBS* Editer_Patch_NURBS(int32_t degreeU, int32_t degreeV, POINT4D* const* rows, int32_t rowCount,
                                int32_t rowLength, const double* knotsU, const double* knotsV) {
    Patch_NURBS* s = Allouer_Patch_NURBS(rowCount, rowLength, degreeU, degreeV);
    if (!s) return nullptr;
    for (int32_t i = 0; i < rowCount; ++i)
        for (int32_t j = 0; j < rowLength; ++j) POINT4D_To_POINT3D(&rows[i][j], &s->controls[i][j], &s->weights[i][j]);
    // The arrays passed in must hold rowCount + degreeU + 1 and rowLength + degreeV + 1 knots.
    std::copy(knotsU, knotsU + s->knotCountU, s->knotsU);
    std::copy(knotsV, knotsV + s->knotCountV, s->knotsV);
    return s;
}

// A half circle from pole to pole in u (two quarter arcs) is swept round a full circle in v (four
// quarter arcs), with y as the axis. The double interior knots are where arcs meet.
Patch_NURBS* Sphere_NURBS(const POINT3D* centre, double radius) {
    Patch_NURBS* s = Allouer_Patch_NURBS(5, 9, 2, 2);
    const double U[] = {0, 0, 0, 0.5, 0.5, 1, 1, 1};
    const double V[] = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
    std::copy(U, U + 8, s->knotsU);
    std::copy(V, V + 12, s->knotsV);
    const double cx = centre->x, cy = centre->y, cz = centre->z, r = radius;
    const double square[9][2] = {{r, 0}, {r, -r}, {0, -r}, {-r, -r}, {-r, 0}, {-r, r}, {0, r}, {r, r}, {r, 0}};
    const double heights[5] = {r, r, 0, -r, -r};
    constexpr double h = 0.707106781185;
    for (int32_t i = 0; i < 5; ++i) {
        const bool pole = i == 0 || i == 4, middle = i == 2;
        for (int32_t j = 0; j < 9; ++j) {
            const double x = pole ? 0 : square[j][0], z = pole ? 0 : square[j][1];
            s->controls[i][j] = {float(cx + x), float(cy + heights[i]), float(cz + z)};
            const double ring = j % 2 == 0 ? 1 : h;  // the weights of a circle through the square
            // Each weight is the product of those of the two circles, so row 1, column 1 has h *
            // h, about 0.5. The poles keep the ring pattern although their nine points coincide,
            // because the product has to hold over the whole net.
            s->weights[i][j] = (pole || middle) ? ring : ring * h;
        }
    }
    return s;
}

Patch_NURBS* Brique_NURBS(const POINT3D* a, const POINT3D* b) {
    Patch_NURBS* s = Allouer_Patch_NURBS(7, 9, 2, 2);
    // Three spans in u cover the face at a's height, the sides and the face at b's height; four
    // spans in v go round the sides. The double interior knots make the surface pass through the
    // control lines there, which keeps the edges sharp.
    const double U[] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 3};
    const double V[] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4};
    std::copy(U, U + 10, s->knotsU);
    std::copy(V, V + 12, s->knotsV);
    const double mx = (double(a->x) + b->x) / 2, my = (double(a->y) + b->y) / 2, mz = (double(a->z) + b->z) / 2;
    const double ring[9][2] = {{a->x, a->z}, {a->x, mz},   {a->x, b->z}, {mx, b->z},  {b->x, b->z},
                               {b->x, mz},   {b->x, a->z}, {mx, a->z},   {a->x, a->z}};
    const double heights[7] = {a->y, a->y, a->y, my, b->y, b->y, b->y};
    for (int32_t i = 0; i < 7; ++i) {
        for (int32_t j = 0; j < 9; ++j) {
            double x = ring[j][0], z = ring[j][1];
            if (i == 0 || i == 6) x = mx, z = mz;  // the centres of the two faces
            // Rows halfway between centre and rim keep the quadratic spans of the two faces linear
            // in u.
            if (i == 1 || i == 5) x = (x + mx) / 2, z = (z + mz) / 2;
            s->controls[i][j] = {float(x), float(heights[i]), float(z)};
            s->weights[i][j] = 1;
        }
    }
    return s;
}

Patch_NURBS* Grille_NURBS(const POINT3D* origin, double du, double dv, int32_t nu, int32_t nv, int32_t plane) {
    // Degree 2 needs at least 3 control points in each direction.
    if (nu < 3 || nv < 3) return nullptr;
    Work<POINT4D> cells(nu * nv);
    Work<POINT4D*> rows(nu);
    const double ox = origin->x, oy = origin->y, oz = origin->z;
    for (int32_t i = 0; i < nu; ++i) {
        rows[i] = cells.data() + i * nv;
        for (int32_t j = 0; j < nv; ++j) {
            POINT4D& q = rows[i][j];
            // A plane value outside the three cases leaves the points at (0, 0, 0), not at origin.
            // In PLANE_YZ, u advances along z and v along y.
            q = {0, 0, 0, 1};
            if (plane == PLANE_XY)
                q = {float(ox + du * i), float(oy + dv * j), float(oz), 1};
            else if (plane == PLANE_XZ)
                q = {float(ox + du * i), float(oy), float(oz + dv * j), 1};
            else if (plane == PLANE_YZ)
                q = {float(ox), float(oy + dv * j), float(oz + du * i), 1};
        }
    }
    return Creer_Patch_NURBS(2, 2, rows.data(), nu, nv);
}

// points must hold one row per control point of cu, each as long as cv's control count. The curves
// supply degrees, weights and knots; their own control points are not read.
Patch_NURBS* Extrude_Patch_NURBS(const NURBS* cu, const NURBS* cv, POINT3D* const* points) {
    if (!cu || !cv) return nullptr;
    Patch_NURBS* s = Allouer_Patch_NURBS(cu->controlCount, cv->controlCount, cu->degree, cv->degree);
    if (!s) return nullptr;
    for (int32_t i = 0; i < s->rowCount; ++i) {
        for (int32_t j = 0; j < s->rowLength; ++j) {
            s->weights[i][j] = cu->weights[i] * cv->weights[j];
            s->controls[i][j] = points[i][j];
        }
    }
    std::copy(cu->knots, cu->knots + s->knotCountU, s->knotsU);
    std::copy(cv->knots, cv->knots + s->knotCountV, s->knotsV);
    return s;
}

// steps is both the degree in v and the number of column intervals between neighbouring curves: 3
// curves with steps 2 give 5 columns, the curves lying in columns 0, 2 and 4. Only the first
// curve's knots are used, so the curves should share one knot vector beforehand, as Geode_Patch
// arranges.
Patch_NURBS* Creer_Patch_Geode(NURBS* const* curves, int32_t count, int32_t steps) {
    if (count < 2 || steps < 1 || steps > kMaxDegree || !evaluable(curves[0])) return nullptr;
    const NURBS* c0 = curves[0];
    const int32_t n = c0->controlCount, p = c0->degree, nv = steps * (count - 1) + 1;
    for (int32_t k = 1; k < count; ++k)
        if (!curves[k] || curves[k]->controlCount < n) return nullptr;  // every curve is read with the first's count
    Patch_NURBS* s = Allouer_Patch_NURBS(n, nv, p, steps);
    std::copy(c0->knots, c0->knots + s->knotCountU, s->knotsU);
    fillDefaultKnots(s->knotsV, steps, nv);
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t k = 0; k < count; ++k) {
            const V3 from = v3(curves[k]->controls[i]);
            s->controls[i][k * steps] = curves[k]->controls[i];
            s->weights[i][k * steps] = curves[k]->weights[i];
            if (k + 1 == count) break;
            const V3 step = (v3(curves[k + 1]->controls[i]) - from) / steps;
            for (int32_t t = 1; t < steps; ++t) {
                s->controls[i][k * steps + t] = point(from + step * t);
                // Weights are not blended between two curves; the columns in between repeat that
                // of the earlier curve.
                s->weights[i][k * steps + t] = curves[k]->weights[i];
            }
        }
    }
    return s;
}

namespace {

// Releases the array along with the curves, so it suits the list made by BalanceCurves, not the
// one a caller passed in.
void freeCurves(NURBS** curves, int32_t count) {
    for (int32_t k = 0; k < count; ++k) Free_NURBS(curves[k]);
    Free(curves);
}

}  // namespace

Patch_NURBS* Geode_Patch(NURBS* const* curves, int32_t count, int32_t steps) {
    if (count < 2) return nullptr;
    // Every curve is given the highest degree and the union of the knots, so that all share one vector.
    int32_t degree = 0;
    NURBS** balanced = BalanceCurves(curves, count, &degree);
    Patch_NURBS* s = Creer_Patch_Geode(balanced, count, steps);
    freeCurves(balanced, count);
    return s;
}

Patch_NURBS* Geode2_Patch(NURBS* const* curves, int32_t count, int32_t degreeV) {
    if (count < 2) return nullptr;
    int32_t degree = 0;
    NURBS** balanced = BalanceCurves(curves, count, &degree);
    // The packing below reads n control points from each curve, so unequal counts are refused
    // first.
    for (int32_t k = 0; k < count; ++k)
        if (!evaluable(balanced[k]) || balanced[k]->controlCount != balanced[0]->controlCount) {
            freeCurves(balanced, count);
            return nullptr;
        }
    const int32_t n = balanced[0]->controlCount;
    Work<POINT4D> cells(n * count);
    Work<POINT4D*> lines(n);
    for (int32_t i = 0; i < n; ++i) {
        // The net is transposed here: line i gathers control point i of each curve. Coordinates go
        // in as they are, not multiplied by the weight.
        lines[i] = cells.data() + i * count;
        for (int32_t k = 0; k < count; ++k) {
            const POINT3D& q = balanced[k]->controls[i];
            lines[i][k] = {q.x, q.y, q.z, float(balanced[k]->weights[i])};
        }
    }
    Patch_NURBS* s =
        Interpol_Lines_NURBS_Degree(lines.data(), n, count, balanced[0]->knots, degree, degreeV, nullptr, nullptr, 0);
    freeCurves(balanced, count);
    return s;
}

NURBS* Ligne_Patch(const Patch_NURBS* patch, int32_t column) {
    return patchLine(patch, Dir::U, column);
}
NURBS* Colonne_Patch(const Patch_NURBS* patch, int32_t row) {
    return patchLine(patch, Dir::V, row);
}

namespace {

/// The iso-curve at `value` of direction `fixed`, running along the other direction from a to b.
NURBS* isoCurve(const Patch_NURBS* patch, Dir fixed, double value, double a, double b) {
    if (std::fabs(a - b) < kKnot || !evaluable(patch)) return nullptr;
    const Dir along = fixed == Dir::U ? Dir::V : Dir::U;
    const double* K = knotsOf(patch, fixed);
    const int32_t p = degreeOf(patch, fixed), n = countOf(patch, fixed);
    // The negated form also refuses a NaN value, for which both comparisons are false.
    if (!(value >= K[p] - kKnot && value <= K[n] + kKnot)) return nullptr;
    // Refining at value brings a control line onto the iso-curve, which can then be read like any
    // other line. A copy is used so that the caller's patch keeps its knots.
    PatchHolder copy(Affecter_Patch_NURBS(patch));
    if (fixed == Dir::U)
        Raffiner_Patch_NURBS_Max_En_U(copy.get(), value);
    else
        Raffiner_Patch_NURBS_Max_En_V(copy.get(), value);
    const int32_t index = fixed == Dir::U ? Indice_Noeud_En_U(copy.get(), value) : Indice_Noeud_En_V(copy.get(), value);
    // At the start of the knot vector the line is 0, not one derived from the knot index. The
    // clamp below keeps the result within the net.
    const int32_t line = sameKnot(value, knotsOf(copy.get(), fixed)[0]) ? 0 : index - 1;
    NURBS* curve = patchLine(copy.get(), along, std::clamp(line, 0, countOf(copy.get(), fixed) - 1));
    const double* A = curve->knots;
    // The full range needs no cut, so the extracted curve is returned itself; otherwise it is
    // freed once the piece has been taken.
    if (sameKnot(a, A[0]) && sameKnot(b, A[curve->knotCount - 1])) return curve;
    NURBS* piece = Cut_Piece_NURBS(curve, a, b);
    Free_NURBS(curve);
    return piece;
}

}  // namespace

NURBS* Ligne2_Patch(const Patch_NURBS* patch, double v, double ua, double ub) {
    return isoCurve(patch, Dir::V, v, ua, ub);
}

NURBS* Colonne2_Patch(const Patch_NURBS* patch, double u, double va, double vb) {
    return isoCurve(patch, Dir::U, u, va, vb);
}

// The return value is the same pointer as *uEnd, not a fifth curve, and must not be freed twice.
// The patch and the four output pointers must not be null.
NURBS* Frontieres_Patch(const Patch_NURBS* patch, NURBS** vStart, NURBS** vEnd, NURBS** uStart, NURBS** uEnd) {
    *vStart = Ligne_Patch(patch, 0);
    *vEnd = Ligne_Patch(patch, patch->rowLength - 1);
    *uStart = Colonne_Patch(patch, 0);
    *uEnd = Colonne_Patch(patch, patch->rowCount - 1);
    return *uEnd;
}
