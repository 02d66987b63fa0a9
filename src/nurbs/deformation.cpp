// Free-form deformation: the points of an object tree embedded in a lattice (a volume, or a patch when the tree
// is flat along one axis), located once by a cell search and a Newton inversion, and moved with the lattice.
//
// An NFFD holds the addresses of the points it deforms and of their mark bytes: those points and marks must
// outlive it (same objects, same arrays). A point of a leaf without mark bytes has no mark address; the tag
// operations pass over it.
#include <algorithm>
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/measures.h"
#include "dalvex/messages.h"
#include "dalvex/scene.h"
#include "dalvex/selection.h"
#include "dalvex/topology.h"
#include "garbymgr/guards.h"
#include "geometry/spatial_index.h"
#include "geometry/tracked_buffer.h"
#include "nurbs/nurbs_internal.h"
#include "nurbs/volume_internal.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"
#include "scene/walk.h"

using namespace dalvex;
using namespace dalvex::volumes;
using dalvex::nurbs::newArray;
using dalvex::nurbs::V3;
using dalvex::nurbs::v3;

namespace {

constexpr double kFlat = 0.0001;
constexpr double kCellMargin = 0.0001;
constexpr double kPlacedResidual = 0.001;
constexpr uint8_t kTag = 0x10;

bool isVolume(const NFFD& f) {
    return f.kind == NFFD_VOLUME && f.lattice;
}
PATCH3* volumeOf(const NFFD& f) {
    return f.kind == NFFD_VOLUME ? static_cast<PATCH3*>(f.lattice) : nullptr;
}
Patch_NURBS* patchOf(const NFFD& f) {
    return f.kind == NFFD_PATCH ? static_cast<Patch_NURBS*>(f.lattice) : nullptr;
}

/// Calls visit(leaf) for every shape, curve, camera and spot of the tree, in walk order.
template <class Visit>
void forEachLeaf(GEN3D* tree, Visit&& visit) {
    walkTree(tree, [&](GEN3D* node) {
        if (!isGroup(*node)) visit(*node);
        return false;
    });
}

int32_t selectedCount(const GEN3D& leaf) {
    if (isShapeOrCurve(leaf)) return leaf.mesh.selection.count;
    if (isCameraOrSpot(leaf)) return leaf.camera.selectedCount;
    return 0;
}

/// The address of mark byte i of a leaf, NULL when the leaf keeps no marks.
uint8_t* markAddress(GEN3D& leaf, int32_t i) {
    if (isShapeOrCurve(leaf)) return leaf.mesh.selection.marks ? leaf.mesh.selection.marks + i : nullptr;
    if (isCameraOrSpot(leaf)) return i < 3 ? leaf.camera.marks + i : nullptr;
    return nullptr;
}

/// The points to deform: every markable point, or only the selected ones when some leaf has a selection.
void gatherPoints(GEN3D* tree, TrackedBuffer<NFFDPOINT>& out) {
    bool anySelected = false;
    forEachLeaf(tree, [&](GEN3D& leaf) { anySelected = anySelected || selectedCount(leaf) > 0; });
    forEachLeaf(tree, [&](GEN3D& leaf) {
        const int32_t n = occurGetMax(&leaf);
        for (int32_t i = 0; i < n; ++i) {
            uint8_t* mark = markAddress(leaf, i);
            if (anySelected && !(mark && (*mark & OCCUR_SELECTED))) continue;
            NFFDPOINT p{};
            p.point = occurGetPoint(&leaf, i);
            p.mark = mark;
            out.push_back(p);
        }
    });
}

/// The patch lattice over a box flat along one axis: rows along the first non-flat axis, columns along the other.
Patch_NURBS* flatLattice(const BOX& box, int32_t plane, int32_t pu, int32_t pv, int32_t nu, int32_t nv) {
    TrackedBuffer<POINT4D> cells(nu * nv);
    TrackedBuffer<POINT4D*> rows(nu);
    const double dx = double(box.xmax) - box.xmin, dy = double(box.ymax) - box.ymin, dz = double(box.zmax) - box.zmin;
    for (int32_t r = 0; r < nu; ++r) {
        rows[r] = cells.data() + r * nv;
        const double a = double(r) / (nu - 1);
        for (int32_t c = 0; c < nv; ++c) {
            const double b = double(c) / (nv - 1);
            POINT4D& q = rows[r][c];
            if (plane == PLANE_XY)
                q = {float(box.xmin + a * dx), float(box.ymin + b * dy), box.zmin, 1};
            else if (plane == PLANE_XZ)
                q = {float(box.xmin + a * dx), box.ymin, float(box.zmin + b * dz), 1};
            else
                q = {box.xmin, float(box.ymin + a * dy), float(box.zmin + b * dz), 1};
        }
    }
    return Creer_Patch_NURBS(pu, pv, rows.data(), nu, nv);
}

/// Whether q lies in the sample cell with the given corners: inside their box with a margin, and not more than
/// the margin outside any face plane.
bool insideCell(const POINT3D corner[8], const POINT3D& q) {
    BOX box;
    Limites_3D_liste(&box, corner, 8);
    if (q.x < box.xmin - kCellMargin || q.x > box.xmax + kCellMargin || q.y < box.ymin - kCellMargin ||
        q.y > box.ymax + kCellMargin || q.z < box.zmin - kCellMargin || q.z > box.zmax + kCellMargin)
        return false;
    // Corners numbered by bits (a, b, c) = 4a + 2b + c; each face is three of its corners.
    static const int32_t faces[6][3] = {{0, 1, 2}, {4, 5, 6}, {0, 1, 4}, {2, 3, 6}, {0, 2, 4}, {1, 3, 5}};
    V3 centre;
    for (int32_t i = 0; i < 8; ++i) centre += v3(corner[i]);
    centre = centre / 8;
    for (const auto& f : faces) {
        const V3 a = v3(corner[f[0]]);
        V3 n = cross(v3(corner[f[1]]) - a, v3(corner[f[2]]) - a);
        const double len = length(n);
        if (!(len > 0)) continue;
        n = n / len;
        if (dot(n, centre - a) > 0) n = n * -1.0;
        if (dot(n, v3(q) - a) > kCellMargin) return false;
    }
    return true;
}

/// Sample cells indexed by their boxes; the first cell (in index order) that holds a point.
struct CellIndex {
    BoxTree tree;
    TrackedBuffer<int32_t> found;
    explicit CellIndex(const TrackedBuffer<BOX>& boxes) { tree.build(boxes.data(), boxes.size()); }
    /// The lowest cell index whose box meets q and for which holds(cell) is true, -1 when none.
    template <class Holds>
    int32_t first(const POINT3D& q, Holds&& holds) {
        tree.overlappingInOrder(BOX{q.x, q.x, q.y, q.y, q.z, q.z}, found);
        for (const int32_t e : found)
            if (holds(e)) return e;
        return -1;
    }
};

/// For each point, the first sample cell that holds it (-1 when none), handed to place with the point. corners(e,
/// out) writes the K corners of cell e; holds(out, q) tests a point against them.
template <int K, class Corners, class Holds, class Place>
void eachPointInCells(int32_t cellCount, Corners&& corners, Holds&& holds, NFFDPOINT* points, int32_t count,
                      ProgressDisplay& progress, Place&& place) {
    TrackedBuffer<BOX> boxes(cellCount);
    for (int32_t e = 0; e < cellCount; ++e) {
        POINT3D c[K];
        corners(e, c);
        Limites_3D_liste(&boxes[e], c, K);
    }
    CellIndex cells(boxes);
    for (int32_t n = 0; n < count; ++n) {
        progress.step(n);
        NFFDPOINT& p = points[n];
        const POINT3D q = *p.point;
        const int32_t cell = cells.first(q, [&](int32_t e) {
            POINT3D c[K];
            corners(e, c);
            return holds(c, q);
        });
        place(p, q, cell);
    }
}

/// Solves the D x D system A x = b by elimination with partial pivoting; false when it is singular.
template <int D>
bool solveSmall(double (&A)[D][D], double (&b)[D], double (&x)[D]) {
    for (int32_t k = 0; k < D; ++k) {
        int32_t best = k;
        for (int32_t r = k + 1; r < D; ++r)
            if (std::fabs(A[r][k]) > std::fabs(A[best][k])) best = r;
        if (!(std::fabs(A[best][k]) > 0)) return false;
        std::swap(A[k], A[best]);
        std::swap(b[k], b[best]);
        for (int32_t r = k + 1; r < D; ++r) {
            const double f = A[r][k] / A[k][k];
            for (int32_t c = k; c < D; ++c) A[r][c] -= f * A[k][c];
            b[r] -= f * b[k];
        }
    }
    for (int32_t r = D - 1; r >= 0; --r) {
        double sum = b[r];
        for (int32_t c = r + 1; c < D; ++c) sum -= A[r][c] * x[c];
        x[r] = sum / A[r][r];
    }
    return std::isfinite(x[0]);
}

/// Newton steps that carry an inversion to the precision of the lattice: the solvers stop once a point is within a
/// fixed 0.001 (0.0001 on a patch) per axis, a large part of a small cell. `residual(x, out)` writes the point at
/// the parameters x minus the target and the derivative along each parameter; `clamp(x)` keeps x in range. The
/// steps go on while they bring the point closer, until it is within the rounding of the target's floats; the
/// parameters of the closest point are kept. Returns that point's distance to the target.
template <int D, class Residual, class Clamp>
double refine(double (&x)[D], const POINT3D& target, Residual&& residual, Clamp&& clamp) {
    constexpr int32_t kMostSteps = 40, kStalls = 2;
    // A point within a few units in the last place of the target's largest coordinate is as close as floats get.
    const double enough =
        4 * 1.1920929e-7 * std::max({std::fabs(target.x), std::fabs(target.y), std::fabs(target.z), 1e-30f});
    double best[D], bestDistance = 1e300;
    std::copy(x, x + D, best);
    int32_t stalls = 0;
    for (int32_t step = 0; step < kMostSteps && stalls < kStalls; ++step) {
        clamp(x);
        double r[3], J[3][D];
        residual(x, r, J);
        const double distance = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        if (distance < bestDistance) {
            bestDistance = distance;
            std::copy(x, x + D, best);
            stalls = 0;
            if (distance <= enough) break;
        } else {
            ++stalls;
        }
        // Least squares step: (J^T J) dx = -J^T r.
        double A[D][D] = {}, b[D] = {};
        for (int32_t i = 0; i < D; ++i) {
            for (int32_t k = 0; k < 3; ++k) b[i] -= J[k][i] * r[k];
            for (int32_t j = 0; j < D; ++j)
                for (int32_t k = 0; k < 3; ++k) A[i][j] += J[k][i] * J[k][j];
        }
        double dx[D];
        if (!solveSmall<D>(A, b, dx)) break;
        for (int32_t i = 0; i < D; ++i) x[i] += dx[i];
    }
    std::copy(best, best + D, x);
    return bestDistance;
}

/// Locates every point in the volume: the first containing sample cell in (i, j, k) order, else the middle cell;
/// spans from the cell, Newton from the middle of the spans.
void placeInVolume(const PATCH3& volume, NFFDPOINT* points, int32_t count, ProgressDisplay& progress) {
    VolumeSamples s;
    Sample_PATCH3(&volume, 1, 1, 1, s);
    const int32_t ca = s.na - 1, cb = s.nb - 1, cc = s.nc - 1;
    // Cell e is (i, j, k) in that order of nesting.
    auto corners = [&](int32_t e, POINT3D out[8]) {
        const int32_t i = e / (cb * cc), j = e / cc % cb, k = e % cc;
        for (int32_t bit = 0; bit < 8; ++bit) out[bit] = s.at(i + (bit >> 2 & 1), j + (bit >> 1 & 1), k + (bit & 1));
    };
    auto holds = [](const POINT3D* c, const POINT3D& q) { return insideCell(c, q); };
    eachPointInCells<8>(
        ca * cb * cc, corners, holds, points, count, progress, [&](NFFDPOINT& p, const POINT3D& q, int32_t cell) {
            const int32_t ci = cell < 0 ? ca / 2 : cell / (cb * cc), cj = cell < 0 ? cb / 2 : cell / cc % cb,
                          ck = cell < 0 ? cc / 2 : cell % cc;
            const int32_t si = volume.degreeU + ci, sj = volume.degreeV + cj, sk = volume.degreeW + ck;
            double u = (volume.knotsU[si] + volume.knotsU[si + 1]) / 2,
                   v = (volume.knotsV[sj] + volume.knotsV[sj + 1]) / 2,
                   w = (volume.knotsW[sk] + volume.knotsW[sk + 1]) / 2;
            const bool found = NewtonOnVolumePt(&volume, &q, &u, &v, &w);
            double x[3] = {u, v, w};
            const double distance = refine<3>(
                x, q,
                [&](const double* t, double* r, double(*J)[3]) {
                    double at[4][3];
                    pointAndTangents(volume, t[0], t[1], t[2], at);
                    const double target[3] = {q.x, q.y, q.z};
                    for (int32_t e = 0; e < 3; ++e) {
                        r[e] = at[0][e] - target[e];
                        for (int32_t d = 0; d < 3; ++d) J[e][d] = at[1 + d][e];
                    }
                },
                [&](double* t) {
                    t[0] = std::clamp(t[0], volume.knotsU[volume.degreeU], volume.knotsU[volume.countU]);
                    t[1] = std::clamp(t[1], volume.knotsV[volume.degreeV], volume.knotsV[volume.countV]);
                    t[2] = std::clamp(t[2], volume.knotsW[volume.degreeW], volume.knotsW[volume.countW]);
                });
            if (found || distance <= kPlacedResidual) {
                u = x[0], v = x[1], w = x[2];
                p.u = u, p.v = v, p.w = w;
                p.spanU = Indice_Segment(volume.knotsU, u, volume.degreeU, volume.countU);
                p.spanV = Indice_Segment(volume.knotsV, v, volume.degreeV, volume.countV);
                p.spanW = Indice_Segment(volume.knotsW, w, volume.degreeW, volume.countW);
            } else {
                p.spanU = -1;
            }
        });
}

/// Locates every point on the patch: the first quad cell (row-major) that holds it, else the middle one; Newton
/// in the lattice's plane. A point the inversion leaves more than 0.001 away is not placed.
void placeOnPatch(const Patch_NURBS& patch, int32_t plane, NFFDPOINT* points, int32_t count,
                  ProgressDisplay& progress) {
    Axis a, b;
    sampleAxis(patch.knotsU, patch.degreeU, patch.rowCount, 1, a);
    sampleAxis(patch.knotsV, patch.degreeV, patch.rowLength, 1, b);
    const int32_t na = int32_t(a.t.size()), nb = int32_t(b.t.size());
    TrackedBuffer<POINT3D> grid(na * nb);
    for (int32_t i = 0; i < na; ++i)
        for (int32_t j = 0; j < nb; ++j)
            Calcul_Point_Patch_NURBS(&patch, a.span[size_t(i)], b.span[size_t(j)], a.t[size_t(i)], b.t[size_t(j)],
                                     &grid[i * nb + j]);
    const int32_t ca = na - 1, cb = nb - 1;
    // Cell e is (i, j), row-major.
    auto quad = [&](int32_t e, POINT3D out[4]) {
        const int32_t i = e / cb, j = e % cb;
        out[0] = grid[i * nb + j];
        out[1] = grid[(i + 1) * nb + j];
        out[2] = grid[(i + 1) * nb + j + 1];
        out[3] = grid[i * nb + j + 1];
    };
    auto holds = [](const POINT3D* c, const POINT3D& q) { return Pt3dInsideConvexFace(&q, c, 4); };
    eachPointInCells<4>(
        ca * cb, quad, holds, points, count, progress, [&](NFFDPOINT& p, const POINT3D& q, int32_t cell) {
            const int32_t ci = cell < 0 ? ca / 2 : cell / cb, cj = cell < 0 ? cb / 2 : cell % cb;
            const int32_t si = patch.degreeU + ci, sj = patch.degreeV + cj;
            double u = (patch.knotsU[si] + patch.knotsU[si + 1]) / 2, v = (patch.knotsV[sj] + patch.knotsV[sj + 1]) / 2;
            NewtonOnPatchPt(&patch, &q, &u, &v, plane);
            // Carried on in the plane of the lattice: the coordinate across it is not the patch's to meet.
            const int32_t a0 = plane == PLANE_YZ ? 1 : 0, a1 = plane == PLANE_XY ? 1 : 2;
            double x[2] = {u, v};
            refine<2>(
                x, q,
                [&](const double* t, double* r, double(*J)[2]) {
                    const int32_t i = Indice_Segment(patch.knotsU, t[0], patch.degreeU, patch.rowCount);
                    const int32_t j = Indice_Segment(patch.knotsV, t[1], patch.degreeV, patch.rowLength);
                    POINT3D at, du, dv;
                    Calcul_Point_Patch_NURBS(&patch, i, j, t[0], t[1], &at);
                    Calcul_Tan_Patch_NURBS(&patch, i, j, t[0], t[1], 2, &du);
                    Calcul_Tan_Patch_NURBS(&patch, i, j, t[0], t[1], 3, &dv);
                    const float* a = &at.x;
                    const float *pu = &du.x, *pv = &dv.x, *target = &q.x;
                    r[0] = double(a[a0]) - target[a0], r[1] = double(a[a1]) - target[a1], r[2] = 0;
                    J[0][0] = pu[a0], J[0][1] = pv[a0], J[1][0] = pu[a1], J[1][1] = pv[a1], J[2][0] = J[2][1] = 0;
                },
                [&](double* t) {
                    t[0] = std::clamp(t[0], patch.knotsU[patch.degreeU], patch.knotsU[patch.rowCount]);
                    t[1] = std::clamp(t[1], patch.knotsV[patch.degreeV], patch.knotsV[patch.rowLength]);
                });
            u = x[0], v = x[1];
            const int32_t su = Indice_Segment(patch.knotsU, u, patch.degreeU, patch.rowCount);
            const int32_t sv = Indice_Segment(patch.knotsV, v, patch.degreeV, patch.rowLength);
            POINT3D at;
            Calcul_Point_Patch_NURBS(&patch, su, sv, u, v, &at);
            const bool placed = std::fabs(at.x - q.x) <= kPlacedResidual && std::fabs(at.y - q.y) <= kPlacedResidual &&
                                std::fabs(at.z - q.z) <= kPlacedResidual;
            p.u = u, p.v = v, p.w = -1.0;
            p.spanU = placed ? su : -1;
            p.spanV = sv;
            p.spanW = 0;
        });
}

void writeLatticePoint(const NFFD& f, NFFDPOINT& p) {
    if (p.spanU < 0) return;
    if (const PATCH3* b = volumeOf(f))
        Calcul_Point_PATCH3(p.point, b, p.spanU, p.spanV, p.spanW, p.u, p.v, p.w);
    else if (const Patch_NURBS* s = patchOf(f))
        Calcul_Point_Patch_NURBS(s, p.spanU, p.spanV, p.u, p.v, p.point);
}

/// The lattice indices of net point `index`, false when out of range.
bool controlIndices(const NFFD& f, int32_t index, int32_t& i, int32_t& j, int32_t& k) {
    if (const PATCH3* b = volumeOf(f)) {
        if (index < 0 || index >= b->countU * b->countV * b->countW) return false;
        i = index / (b->countV * b->countW);
        j = index % (b->countV * b->countW) / b->countW;
        k = index % b->countW;
        return true;
    }
    if (const Patch_NURBS* s = patchOf(f)) {
        if (index < 0 || index >= s->rowCount * s->rowLength) return false;
        i = index / s->rowLength;
        j = index % s->rowLength;
        k = 0;
        return true;
    }
    return false;
}

/// Span ranges a control point influences, per direction.
struct SpanRange {
    int32_t first[3] = {0, 0, 0}, last[3] = {-1, -1, -1};
    bool holds(const NFFDPOINT& p, bool volume) const {
        if (p.spanU < 0) return false;
        const int32_t s[3] = {p.spanU, p.spanV, p.spanW};
        for (int32_t d = 0; d < (volume ? 3 : 2); ++d)
            if (s[d] < first[d] || s[d] > last[d]) return false;
        return true;
    }
};

SpanRange influence(const NFFD& f, int32_t i, int32_t j, int32_t k) {
    SpanRange r;
    if (const PATCH3* b = volumeOf(f)) {
        IndiceModif(i, b->countU, b->degreeU, &r.first[0], &r.last[0]);
        IndiceModif(j, b->countV, b->degreeV, &r.first[1], &r.last[1]);
        IndiceModif(k, b->countW, b->degreeW, &r.first[2], &r.last[2]);
    } else if (const Patch_NURBS* s = patchOf(f)) {
        IndiceModif(i, s->rowCount, s->degreeU, &r.first[0], &r.last[0]);
        IndiceModif(j, s->rowLength, s->degreeV, &r.first[1], &r.last[1]);
    }
    return r;
}

void tagWithin(NFFD& f, const SpanRange* ranges, int32_t count) {
    const bool volume = isVolume(f);
    for (int32_t n = 0; n < f.count; ++n) {
        NFFDPOINT& p = f.points[n];
        if (!p.mark) continue;
        for (int32_t r = 0; r < count; ++r)
            if (ranges[r].holds(p, volume)) {
                *p.mark |= kTag;
                break;
            }
    }
}

/// A new curve object with the given points and edges, its projection array sized and its box updated.
GEN3D* newNetObject(uint32_t kind, const POINT3D* points, int32_t pointCount, const EDGE* edges, int32_t edgeCount) {
    GEN3D* object = Init_GEN3D(kind, nullptr);
    resizePoints(*object, pointCount);
    std::copy(points, points + pointCount, object->mesh.points);
    resizeEdges(*object, edgeCount);
    std::copy(edges, edges + edgeCount, object->mesh.edges);
    sizeProjected(*object);
    Update_Box_GEN3D(object);
    return object;
}

/// The lattice graph of an (na x nb x nc) grid of points: edges to the i, j and k neighbours, point by point.
void latticeEdges(int32_t na, int32_t nb, int32_t nc, TrackedBuffer<EDGE>& edges) {
    edges.clear();
    auto index = [&](int32_t i, int32_t j, int32_t k) { return (i * nb + j) * nc + k; };
    for (int32_t i = 0; i < na; ++i)
        for (int32_t j = 0; j < nb; ++j)
            for (int32_t k = 0; k < nc; ++k) {
                const int32_t here = index(i, j, k);
                if (i + 1 < na) edges.push_back({here, index(i + 1, j, k)});
                if (j + 1 < nb) edges.push_back({here, index(i, j + 1, k)});
                if (k + 1 < nc) edges.push_back({here, index(i, j, k + 1)});
            }
}

}  // namespace

extern "C" {

GEN3D* RectMeshREP3D(POINT3D* const* rows, int32_t rowCount, int32_t columns) {
    if (!rows || rowCount < 1 || columns < 1) return nullptr;
    GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, nullptr);
    resizePoints(*shape, rowCount * columns);
    for (int32_t i = 0; i < rowCount; ++i) std::copy(rows[i], rows[i] + columns, shape->mesh.points + i * columns);
    shape->mesh.pointsPerRow = columns;
    const int32_t quads = (rowCount - 1) * (columns - 1);
    shape->mesh.facetCount = quads;
    shape->mesh.facetListLength = 5 * quads;
    shape->mesh.facets = newArray<int32_t>(5 * quads);
    int32_t* f = shape->mesh.facets;
    for (int32_t i = 0; i + 1 < rowCount; ++i)
        for (int32_t j = 0; j + 1 < columns; ++j) {
            *f++ = 4;
            *f++ = i * columns + j;
            *f++ = i * columns + j + 1;
            *f++ = (i + 1) * columns + j + 1;
            *f++ = (i + 1) * columns + j;
        }
    Cree_aretes_forme(shape);
    sizeProjected(*shape);
    Update_Box_GEN3D(shape);
    return shape;
}

NFFDPOINT* NFFDInit(NFFD* f, const POINT3D* points, int32_t count, GEN3D* tree, int32_t pu, int32_t pv, int32_t pw,
                    int32_t nu, int32_t nv, int32_t nw) {
    *f = {};
    if (!tree) return nullptr;
    const BOX box = tree->selectionBox;
    const double extent[3] = {double(box.xmax) - box.xmin, double(box.ymax) - box.ymin, double(box.zmax) - box.zmin};
    const bool flat[3] = {std::fabs(extent[0]) < kFlat, std::fabs(extent[1]) < kFlat, std::fabs(extent[2]) < kFlat};
    const int32_t flats = int32_t(flat[0]) + int32_t(flat[1]) + int32_t(flat[2]);
    if (flats > 1 || !(extent[0] >= 0)) return nullptr;
    const int32_t plane = flat[2] ? PLANE_XY : flat[1] ? PLANE_XZ : PLANE_YZ;
    if (flats == 0) {
        PATCH3* lattice =
            points ? Points_PATCH3(points, count, pu, pv, pw, nu, nv, nw) : Grid_PATCH3(&box, pu, pv, pw, nu, nv, nw);
        if (!lattice) return nullptr;
        f->kind = NFFD_VOLUME;
        f->lattice = lattice;
    } else {
        if (!nurbs::validDegree(pu) || !nurbs::validDegree(pv) || nu <= pu || nv <= pv) return nullptr;
        f->kind = NFFD_PATCH;
        f->lattice = flatLattice(box, plane, pu, pv, nu, nv);
    }
    TrackedBuffer<NFFDPOINT> taken;
    gatherPoints(tree, taken);
    f->count = taken.size();
    if (f->count > 0) {
        f->points = newArray<NFFDPOINT>(f->count);
        std::copy(taken.begin(), taken.end(), f->points);
    }
    ProgressDisplay progress(f->count, msgAddTempMessage("NFFD Init."));
    if (PATCH3* b = volumeOf(*f))
        placeInVolume(*b, f->points, f->count, progress);
    else
        placeOnPatch(*patchOf(*f), plane, f->points, f->count, progress);
    return f->points;
}

void NFFDFree(NFFD* f) {
    if (!f) return;
    Free(f->points);
    if (PATCH3* b = volumeOf(*f)) Free_PATCH3(b);
    if (Patch_NURBS* s = patchOf(*f)) Free_Patch_NURBS(s);
    f->points = nullptr;
    f->lattice = nullptr;
    f->count = 0;
}

GEN3D* NFFDCtrlNet(const NFFD* f) {
    if (!f) return nullptr;
    if (const PATCH3* b = volumeOf(*f)) {
        TrackedBuffer<POINT3D> points(b->countU * b->countV * b->countW);
        int32_t e = 0;
        for (int32_t i = 0; i < b->countU; ++i)
            for (int32_t j = 0; j < b->countV; ++j)
                for (int32_t k = 0; k < b->countW; ++k)
                    POINT4D_To_POINT3D(&b->controls[i][j][k], &points[e++], nullptr);
        TrackedBuffer<EDGE> edges;
        latticeEdges(b->countU, b->countV, b->countW, edges);
        GEN3D* net = newNetObject(GEN3D_CURVE, points.data(), points.size(), edges.data(), edges.size());
        net->mesh.uCount = b->countU;
        net->mesh.vCount = b->countV;
        net->mesh.pointsPerRow = b->countW;
        return net;
    }
    if (const Patch_NURBS* s = patchOf(*f)) return RectMeshREP3D(s->controls, s->rowCount, s->rowLength);
    return nullptr;
}

void NFFDUpdateCoord(void* /*unused*/, NFFD* f) {
    if (!f || !f->lattice) return;
    for (int32_t n = 0; n < f->count; ++n) writeLatticePoint(*f, f->points[n]);
}

void NFFDUpdateCoordPart(void* /*unused*/, NFFD* f) {
    if (!f || !f->lattice) return;
    for (int32_t n = 0; n < f->count; ++n)
        if (f->points[n].mark && (*f->points[n].mark & kTag)) writeLatticePoint(*f, f->points[n]);
}

void NFFDUpdateOneCtrl(GEN3D* net, int32_t index, NFFD* f) {
    int32_t i, j, k;
    if (!net || !f || !isShapeOrCurve(*net) || index >= net->mesh.pointCount || !controlIndices(*f, index, i, j, k))
        return;
    const POINT3D& q = net->mesh.points[index];
    if (PATCH3* b = volumeOf(*f))
        b->controls[i][j][k] = {q.x, q.y, q.z, 1.0f};
    else
        patchOf(*f)->controls[i][j] = q;
}

void NFFDUpdateCtrl(GEN3D* net, NFFD* f) {
    if (!net || !isShapeOrCurve(*net)) return;
    for (int32_t n = 0; n < net->mesh.pointCount; ++n) NFFDUpdateOneCtrl(net, n, f);
}

void NFFDUpdateCtrlPart(GEN3D* net, NFFD* f) {
    if (!net || !isShapeOrCurve(*net)) return;
    for (int32_t n = 0; n < net->mesh.pointCount; ++n)
        if (markOf(*net, n) & OCCUR_SELECTED) NFFDUpdateOneCtrl(net, n, f);
}

void NFFDMarkPts(NFFD* f) {
    if (!f) return;
    for (int32_t n = 0; n < f->count; ++n)
        if (f->points[n].mark) *f->points[n].mark |= kTag;
}

void NFFDUnmarkPts(NFFD* f) {
    if (!f) return;
    for (int32_t n = 0; n < f->count; ++n)
        if (f->points[n].mark) *f->points[n].mark &= uint8_t(~kTag);
}

void NFFDMarkPtByCtrl(NFFD* f, int32_t index) {
    int32_t i, j, k;
    if (!f || !controlIndices(*f, index, i, j, k)) return;
    const SpanRange range = influence(*f, i, j, k);
    tagWithin(*f, &range, 1);
}

void NFFDMarkPtsByCtrl(NFFD* f, GEN3D* net) {
    if (!f || !net || !isShapeOrCurve(*net)) return;
    // The span ranges of the selected net points first, then one pass over the NFFD points.
    TrackedBuffer<SpanRange> ranges;
    for (int32_t n = 0; n < net->mesh.pointCount; ++n) {
        int32_t i, j, k;
        if ((markOf(*net, n) & OCCUR_SELECTED) && controlIndices(*f, n, i, j, k))
            ranges.push_back(influence(*f, i, j, k));
    }
    if (!ranges.empty()) tagWithin(*f, ranges.data(), ranges.size());
}

void NFFDDirectPoint(NFFD* f, double u, double v, double w, const POINT3D* d) {
    if (!f || !d) return;
    if (PATCH3* b = volumeOf(*f)) {
        const MODIF_PATCH constraint{MODIF_POSITION, u, v, w, *d};
        DirectMove_PATCH3(b, &constraint, 1);
    } else if (Patch_NURBS* s = patchOf(*f)) {
        const double pair[2] = {u, v};
        Modify_Pts_Patch_NURBS(s, pair, 1, d, 0);
    }
}

uint8_t* NFFDAllocTags(GEN3D* tree) {
    uint8_t* last = nullptr;
    forEachLeaf(tree, [&](GEN3D& leaf) {
        if (!isShapeOrCurve(leaf) || leaf.mesh.selection.count != 0 || leaf.mesh.selection.marks) return;
        const int32_t n = occurGetMax(&leaf);
        if (n <= 0) return;
        // The marks go to the leaf's own table at once: a later leaf's allocation may raise.
        leaf.mesh.selection.marks = placed(leaf, newArray<uint8_t>(n));
        last = leaf.mesh.selection.marks;
    });
    return last;
}

void NFFDFreeTags(GEN3D* tree) {
    forEachLeaf(tree, [&](GEN3D& leaf) {
        if (!isShapeOrCurve(leaf) || leaf.mesh.selection.count != 0) return;
        freeOwned(leaf.mesh.selection.marks);
        leaf.mesh.selection.marks = nullptr;
    });
}

int32_t ExtendedIndex(GEN3D* tree, const POINT3D* address) {
    int32_t before = 0, result = -1;
    walkTree(tree, [&](GEN3D* node) {
        if (isGroup(*node)) return false;
        const int32_t i = occurPointBelongs(node, address);
        if (i >= 0) {
            result = before + i;
            return true;
        }
        before += occurGetMax(node);
        return false;
    });
    return result;
}

POINT3D* ExtendedPoint(GEN3D* tree, int32_t n) {
    if (n < 0) return nullptr;
    POINT3D* result = nullptr;
    int32_t before = 0;
    walkTree(tree, [&](GEN3D* node) {
        if (isGroup(*node)) return false;
        const int32_t here = occurGetMax(node);
        if (n < before + here) {
            result = occurGetPoint(node, n - before);
            return true;
        }
        before += here;
        return false;
    });
    return result;
}

GEN3D* Test_PATCH3(GEN3D* object) {
    if (!object) return nullptr;
    PATCH3* lattice = Grid_PATCH3(&object->selectionBox, 2, 2, 2, 3, 3, 3);
    const MODIF_PATCH lift{MODIF_POSITION, 0.5, 0.5, 0.5, {0, 100, 0}};
    DirectMove_PATCH3(lattice, &lift, 1);
    VolumeSamples samples;
    Sample_PATCH3(lattice, 5, 5, 5, samples);
    Free_PATCH3(lattice);
    TrackedBuffer<EDGE> edges;
    latticeEdges(samples.na, samples.nb, samples.nc, edges);
    return newNetObject(GEN3D_SHAPE, samples.points.data(), int32_t(samples.points.size()), edges.data(), edges.size());
}

}  // extern "C"
