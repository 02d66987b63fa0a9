// Small geometric routines shared by the smoothing, the sweeps, lofts, arcs and cuts: polyline tangents, arc
// handles, slopes, bicubic nets, plane crossings of polylines, planes, vertex normals and the transfer of one
// planar curve onto another.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dalvex/geometry.h"
#include "dalvex/host.h"
#include "dalvex/linalg.h"
#include "dalvex/measures.h"
#include "dalvex/memory.h"
#include "dalvex/modelling.h"
#include "dalvex/moves.h"
#include "dalvex/scene.h"
#include "dalvex/topology.h"
#include "garbymgr/lasting.h"
#include "garbymgr/scratch.h"
#include "geometry/vector.h"
#include "mesh/modelling_internal.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"

using namespace dalvex;

namespace {

// The bisector direction of the corner prev, p, next; null when it cannot be formed.
POINT3D cornerDirection(const POINT3D& prev, const POINT3D& p, const POINT3D& next) {
    POINT3D out{};
    Direction(&out, &prev, &p, &next);
    // One NaN or infinite component discards the whole vector, so callers get either finite
    // coordinates or the null vector.
    if (!std::isfinite(out.x) || !std::isfinite(out.y) || !std::isfinite(out.z)) return POINT3D{};
    return out;
}

}  // namespace

// out is cleared before the checks, so fewer than two points or an index outside 0 to count - 1
// yields the null vector. The ends of an open curve have one neighbour and take the direction of
// their single segment. Every other point uses both neighbours, with indices that wrap: point 0 of
// a closed curve of 4 points reads points 3, 0 and 1.
extern "C" POINT3D* Tangente_POINT3D(POINT3D* out, const POINT3D* points, int32_t count, int32_t i, uint8_t open) {
    *out = POINT3D{};
    if (count < 2 || i < 0 || i >= count) return out;
    if (open && i == 0) {
        *out = normalised(points[1] - points[0]);
    } else if (open && i == count - 1) {
        *out = normalised(points[count - 1] - points[count - 2]);
    } else {
        *out = cornerDirection(points[(i + count - 1) % count], points[i], points[(i + 1) % count]);
    }
    return out;
}

// Returns one tangent per point in a new array that the caller owns and releases with Free. Null,
// a group or a curve without points gives null.
extern "C" POINT3D* Tangentes(const GEN3D* curve) {
    if (curve == nullptr || !isShapeOrCurve(*curve) || curve->mesh.pointCount <= 0) return nullptr;
    const int32_t n = curve->mesh.pointCount;
    auto* tangents = static_cast<POINT3D*>(Alloc(n, sizeof(POINT3D)));
    const uint8_t open = (curve->flags & GEN3D_OPEN) != 0;
    for (int32_t i = 0; i < n; ++i) Tangente_POINT3D(&tangents[i], curve->mesh.points, n, i, open);
    return tangents;
}

// For a circular arc this is the usual cubic handle length: length runs from the arc's end to
// where its two end tangents meet, and angle is a right angle less the one between tangent and
// chord. A quarter circle of radius 1 has length 1 and angle 0.7854, so s = 0.7071 and the result
// is about 0.5523. A sine of -1 would divide by zero; Tangente_arc passes positive angles.
extern "C" double Norme_tg_arc(double length, double angle) {
    const double s = std::sin(angle);
    return 1.3333 * s / (s + 1) * length;
}

extern "C" double Tangente_arc(const POINT3D* p, const POINT3D* q, const POINT3D* t) {
    const POINT3D chord = *q - *p;
    const double a = 1.5708 - RAngle(t, &chord);
    // A positive a means that the tangent leans towards q, so its line meets the plane halfway
    // along the chord ahead of p. At a right angle or more there is no such meeting point, and the
    // handle falls back to 2/7 of the chord: 2 for a chord of 7.
    if (a > kPointTolerance) {
        const POINT3D middle = midpoint(*p, *q);
        POINT3D x{};
        if (Intersect_droite_plan(t, &chord, p, &middle, &x) != 0) return Norme_tg_arc(distance(x, *p), a);
    }
    return length(chord) * 0.2857142857142857;
}

// Finds the direction from s to t as it runs within the plane of normal n. The result is
// perpendicular both to n and to w, the normal of the plane through s, t and s + n, which amounts
// to flattening t - s along n. For s = (0, 0, 0), t = (1, 0, 1) and n = (0, 0, 1) it is (1, 0, 0).
extern "C" POINT3D* Pente1(POINT3D* out, const POINT3D* s, const POINT3D* t, const POINT3D* n) {
    const POINT3D tip = *s + *n;
    POINT3D w{};
    Normale(&w, s, t, &tip);
    const double tol = kPointTolerance;
    POINT3D x{};
    // Each branch divides by a component of n known not to vanish. Here x . n = 0 gives z = a * x
    // + e * y, and putting that into x . w = 0 leaves one equation in x and y.
    if (std::fabs(n->z) >= tol) {
        const double a = -n->x / n->z, e = -n->y / n->z;
        const double divisor = w.y + w.z * e;
        // Without a y term the equation forces x to 0, so y is set to 1 and z follows as e.
        // Otherwise x is set to 1 and y becomes -f.
        if (std::fabs(divisor) < tol) {
            x = point(0, 1, e);
        } else {
            const double f = (w.z * a + w.x) / divisor;
            x = point(1, -f, a - e * f);
        }
    } else if (std::fabs(n->y) >= tol) {
        const double r = -n->x / n->y;
        x = std::fabs(w.z) >= tol ? point(1, r, -(w.y * r + w.x) / w.z) : point(0, 0, 1);
    } else if (std::fabs(n->x) >= tol) {
        x = std::fabs(w.z) >= tol ? point(0, 1, -w.y / w.z) : point(0, 0, 1);
    }
    x = normalised(x);
    // The equations fix a line but not which way along it, so the sign is chosen to point from s
    // towards t.
    if (dot(x, *t - *s) < 0) x = -x;
    *out = x;
    return out;
}

// Both segments are normalised before they are added, so a long one weighs no more than a short
// one. With c = (0, 0, 0), s = (10, 0, 0) and t = (10, 1, 0) the slope is (0.707, 0.707, 0),
// despite the lengths 10 and 1.
extern "C" POINT3D* Pente2(POINT3D* out, const POINT3D* c, const POINT3D* s, const POINT3D* t) {
    *out = normalised(normalised(*s - *c) + normalised(*t - *s));
    return out;
}

// ---------------------------------------------------------------- bicubic nets

namespace {

// This storage is kept between calls and handed out by Carr_B3D itself. The next call overwrites
// it and may replace it, so a caller copies what it needs and must not free it.
POINT3D* gridBuffer = nullptr;
int32_t gridRoom = 0;
int32_t gridCleanUp = 0;

void freeGrid() {
    freeLasting(gridBuffer, gridRoom);
}

POINT3D weighted(const float* w, const POINT3D* a, const POINT3D* b, const POINT3D* c, const POINT3D* d) {
    return point(w[0] * double(a->x) + w[1] * double(b->x) + w[2] * double(c->x) + w[3] * double(d->x),
                 w[0] * double(a->y) + w[1] * double(b->y) + w[2] * double(c->y) + w[3] * double(d->y),
                 w[0] * double(a->z) + w[1] * double(b->z) + w[2] * double(c->z) + w[3] * double(d->z));
}

}  // namespace

// Evaluates a 4 by 4 control net, stored row by row, at (n + 1) by (n + 1) points, also row by
// row. Returns null when the weight table is absent or has fewer than 2 steps, or when room cannot
// be had.
extern "C" POINT3D* Carr_B3D(const POINT3D* net) {
    if (gWindow == nullptr || gWindow->bernstein3D == nullptr || gWindow->bernstein3DSteps < 2) return nullptr;
    const int32_t n = gWindow->bernstein3DSteps;
    const float* table = gWindow->bernstein3D;
    const int32_t side = n + 1;
    if (!reserveLasting(gridBuffer, gridRoom, side * side, gridCleanUp, freeGrid)) return nullptr;
    POINT3D* g = gridBuffer;
    auto at = [&](int32_t row, int32_t column) -> POINT3D& { return g[row * side + column]; };
    // The table holds four weights for each inner step and none for the ends, so step 1 starts at
    // entry 0 and step 3 at entry 8. Calling this with k = 0 would read before the table.
    auto w = [&](int32_t k) { return table + 4 * (k - 1); };
    at(0, 0) = net[0];
    at(0, n) = net[3];
    at(n, 0) = net[12];
    at(n, n) = net[15];
    for (int32_t k = 1; k < n; ++k) {
        // A border depends on its own four control points alone, so two patches that share these
        // in the same order get identical border points.
        at(0, k) = weighted(w(k), &net[0], &net[1], &net[2], &net[3]);
        at(n, k) = weighted(w(k), &net[12], &net[13], &net[14], &net[15]);
        at(k, 0) = weighted(w(k), &net[0], &net[4], &net[8], &net[12]);
        at(k, n) = weighted(w(k), &net[3], &net[7], &net[11], &net[15]);
    }
    for (int32_t k = 1; k < n; ++k) {
        for (int32_t l = 1; l < n; ++l) {
            // Sum over the rows i of W_k[i] times the row's curve at l.
            POINT3D columnPoints[4];
            for (int32_t i = 0; i < 4; ++i)
                columnPoints[i] = weighted(w(l), &net[4 * i], &net[4 * i + 1], &net[4 * i + 2], &net[4 * i + 3]);
            at(k, l) = weighted(w(k), &columnPoints[0], &columnPoints[1], &columnPoints[2], &columnPoints[3]);
        }
    }
    return g;
}

// out needs room for (n + 1) * (n + 1) points. net is changed: its four inner points are
// overwritten before the evaluation. When the grid cannot be made, out stays unwritten although
// net has changed.
extern "C" void Creer_nuage_4(POINT3D* out, POINT3D* net, int32_t n) {
    // The grid is read with the table's own step count: the table is set to n first when it holds another.
    if (gWindow == nullptr || n < 2) return;
    if (gWindow->bernstein3DSteps != n || gWindow->bernstein3D == nullptr) Init_lissage3D(n);
    const double third = 0.3333333333333333, twoThirds = 0.6666666666666666;
    // Inner points are rebuilt from the right border towards the left, each stepping on from its
    // right neighbour by a blend of the top and bottom row steps. Steps of -3 above and -6 below
    // give -4 in row 1 and -5 in row 2. Column 3 must come first, because the pass for c = 2 reads
    // the points 6 and 10 that it has just written.
    for (int32_t c = 3; c >= 2; --c) {
        const POINT3D d0 = net[c - 1] - net[c], d3 = net[12 + c - 1] - net[12 + c];
        net[4 + c - 1] = net[4 + c] + d3 * third + d0 * twoThirds;
        net[8 + c - 1] = net[8 + c] + d3 * twoThirds + d0 * third;
    }
    const POINT3D* g = Carr_B3D(net);
    if (g == nullptr) return;
    const int32_t side = n + 1;
    int32_t k = 0;
    // The points go out as first row, last row, first column, last column and then the interior,
    // with corners left out of the columns so that none appears twice. For n = 4 that is 5 + 5 + 3
    // + 3 + 9 = 25.
    for (int32_t c = 0; c <= n; ++c) out[k++] = g[c];
    for (int32_t c = 0; c <= n; ++c) out[k++] = g[n * side + c];
    for (int32_t r = 1; r < n; ++r) out[k++] = g[r * side];
    for (int32_t r = 1; r < n; ++r) out[k++] = g[r * side + n];
    for (int32_t r = 1; r < n; ++r)
        for (int32_t c = 1; c < n; ++c) out[k++] = g[r * side + c];
}

// Moves the four inner points so that the mixed differences of orders 1 to 3 in both directions
// come as near to zero as least squares allows. These differences are proportional to the patch's
// mixed power terms, so the surface loses as much of its mixed degree as its fixed border permits.
extern "C" void Moindre_degre(POINT3D* net) {
    // T[i][j] = (3 - i)! / ((j - i)! (3 - j)!), so C(k, a) = T[3 - k][3 - a] (0 when a > k).
    static const int kTable[4][4] = {{1, 3, 3, 1}, {0, 1, 2, 1}, {0, 0, 1, 1}, {0, 0, 0, 1}};
    auto c = [](int k, int a) -> double {
        if (a > k) return 0;
        const double binomial = kTable[3 - k][3 - a];
        return ((k - a) % 2 == 0) ? binomial : -binomial;
    };
    // The position in this list is also the column in the matrix and the index in the solution, so
    // all three must keep the same order.
    static const int kInner[4] = {5, 6, 9, 10};
    float matrix[9 * 4];
    POINT3D rhs[9];
    int row = 0;
    for (int k = 3; k >= 1; --k) {
        for (int l = 3; l >= 1; --l, ++row) {
            double sx = 0, sy = 0, sz = 0;
            for (int a = 0; a < 4; ++a) {
                for (int b = 0; b < 4; ++b) {
                    const int index = 4 * a + b;
                    const double coefficient = c(k, a) * c(l, b);
                    int inner = -1;
                    for (int q = 0; q < 4; ++q)
                        if (kInner[q] == index) inner = q;
                    // Unknown points fill the matrix, while known border points move to the right
                    // side with their sign turned. Each row meets all four inner indices, zero
                    // coefficients included, so no matrix cell stays unset. The row k = l = 1
                    // reads net[5] = net[1] + net[4] - net[0].
                    if (inner >= 0) {
                        matrix[row * 4 + inner] = static_cast<float>(coefficient);
                    } else {
                        sx -= coefficient * net[index].x;
                        sy -= coefficient * net[index].y;
                        sz -= coefficient * net[index].z;
                    }
                }
            }
            rhs[row] = point(sx, sy, sz);
        }
    }
    POINT3D* solution = Moindre_carres(9, 4, matrix, rhs);
    if (solution == nullptr) return;
    for (int q = 0; q < 4; ++q) net[kInner[q]] = solution[q];
    Free(solution);
}

// ---------------------------------------------------------------- plane crossings of polylines

namespace {

// The crossings of a polyline with the plane where coordinate `axis` equals c, read on coordinate y. The strict
// crossing tests keep a margin of the point tolerance, or none (`margin` 0).
int32_t crossingsOn(int axis, double c, const POINT3D* points, int32_t m, double ref, float* out, double margin) {
    if (m <= 0) return 0;
    Scratch<float> records;
    for (int32_t i = 0; i + 1 < m; ++i) {
        const POINT3D& p = points[i];
        const POINT3D& q = points[i + 1];
        const double pc = component(p, axis), qc = component(q, axis);
        // A vertex on the plane is recorded as the start of its segment, and the last point, which
        // starts none, is tested after the loop.
        if (std::fabs(pc - c) < kPointTolerance) {
            records.push_back(p.y);
        } else if (pc < c - margin && c + margin < qc) {
            // With pc = 0, qc = 4, c = 1 and y going from 10 to 30, the record is 10 + 1/4 * 20 =
            // 15. The strict tests rule out a zero divisor.
            records.push_back(static_cast<float>(p.y + (c - pc) / (qc - pc) * (double(q.y) - p.y)));
        } else if (qc < c - margin && c + margin < pc) {
            records.push_back(static_cast<float>(q.y + (c - qc) / (pc - qc) * (double(p.y) - q.y)));
        }
    }
    const POINT3D& last = points[m - 1];
    if (std::fabs(component(last, axis) - c) < kPointTolerance) records.push_back(last.y);
    // A result of 1 does not prove a crossing: without any record the y of the last point stands
    // in.
    if (records.size() <= 1) {
        out[0] = records.empty() ? last.y : records[0];
        return 1;
    }
    out[0] = records[0];
    bool otherSide = false;
    double best = 0;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const double y = records[r];
        const double d = y - ref, f = out[0] - ref;
        // out[0] moves to the farthest record on its own side of ref, and out[1] takes the
        // farthest on the other. With ref = 5, the records 7, 2, 9, 1 end as 9 and 1.
        if (d * f >= 0) {
            if (std::fabs(d) > std::fabs(f)) out[0] = records[r];
        } else if (std::fabs(d) > best) {
            out[1] = records[r];
            best = std::fabs(d);
            otherSide = true;
        }
    }
    // Callers read two values whenever two are announced: without a crossing on the other side the second is the
    // first.
    if (!otherSide) out[1] = out[0];
    return 2;
}

}  // namespace

// out needs room for two values. Because of the margin, a segment that comes from clear of the
// plane and ends within tolerance of it adds no crossing of its own; its end vertex is recorded
// instead.
extern "C" int32_t Get_Y_zcourbe(double c, const POINT3D* points, int32_t count, double reference, float* out) {
    return crossingsOn(2, c, points, count, reference, out, kPointTolerance);
}

extern "C" int32_t Get_Y_xcourbe(double c, const POINT3D* points, int32_t count, double reference, float* out) {
    return crossingsOn(0, c, points, count, reference, out, 0.0);
}

// The plane is stored as normal . x = d, with d on the right side, so a point is tested by
// comparing its dot product with d.
extern "C" void Make_equation_plan(const POINT3D* a, const POINT3D* b, const POINT3D* c, POINT3D* normal, float* d) {
    Normale(normal, a, b, c);
    *d = static_cast<float>(dot(*normal, *a));
}

extern "C" POINT3D* Calcul_normale_sommets(const GEN3D* mesh, int32_t** edgeFacets) {
    POINT3D* normals = dataComputeVertexNormals(mesh, false, nullptr);
    if (edgeFacets != nullptr) *edgeFacets = edgeFacetCounts(*mesh);
    return normals;
}

extern "C" bool Equal_proj(const PROJPOINT* a, const PROJPOINT* b) {
    return a->x == b->x && a->y == b->y && std::fabs(double(a->depth) - b->depth) < kPointTolerance;
}

extern "C" double Intepole_lum(const PROJPOINT* pa, const PROJPOINT* pb, const PROJPOINT* p, double a, double b) {
    // The lengths are taken with the vector (dx, dy, dx), as the shading code has always done.
    const double gx = double(pb->x) - pa->x, gy = double(pb->y) - pa->y;
    const double mx = double(p->x) - pa->x, my = double(p->y) - pa->y;
    const double g = 2 * gx * gx + gy * gy, m = 2 * mx * mx + my * my;
    // Coinciding ends would divide by zero, and a point on pa has nothing to add, so both return
    // a.
    if (std::fabs(g) < kPointTolerance || std::fabs(m) < kPointTolerance) return a;
    return a + (b - a) / g * m;
}

// ---------------------------------------------------------------- curve onto curve

namespace {

// The swap that brings a curve of the given plane normal into the xy plane: 0 none, else the Faire_tourner_forme
// code; -1 when the pair is outside the coordinate-plane cases.
int32_t planeSwap(const POINT3D& n1, const POINT3D& n2) {
    // n1 must lie along one axis, but n2 only needs a component on it, so c2 may be tilted though
    // not edge-on: (0, 0, 1) with (0.6, 0, 0.8) gives 0. A null n1 passes every n1 test, and n2
    // then decides, z before y before x.
    const double t = kPointTolerance;
    if (std::fabs(n1.x) < t && std::fabs(n1.y) < t && std::fabs(n2.z) >= t) return 0;
    if (std::fabs(n1.x) < t && std::fabs(n1.z) < t && std::fabs(n2.y) >= t) return SWAP_Y_Z;
    if (std::fabs(n1.y) < t && std::fabs(n1.z) < t && std::fabs(n2.x) >= t) return SWAP_X_Z;
    return -1;
}

}  // namespace

// Walks along c2 and inserts the points where rays from c1's corners meet it. The result is a new
// curve owned by the caller, made after c1 and open when c1 is; the inputs stay unchanged because
// copies are turned.
extern "C" GEN3D* Interpole_C1_on_C2(const GEN3D* c1, const GEN3D* c2) {
    if (c1 == nullptr || c2 == nullptr || !isShapeOrCurve(*c1) || !isShapeOrCurve(*c2)) return nullptr;
    if (c1->mesh.pointCount < 2 || c2->mesh.pointCount < 2) return nullptr;
    POINT3D n1{}, n2{};
    Normale_liste(&n1, c1->mesh.points, c1->mesh.pointCount);
    Normale_liste(&n2, c2->mesh.points, c2->mesh.pointCount);
    const int32_t swap = planeSwap(n1, n2);
    if (swap < 0) return nullptr;
    GEN3D* a = Copy_GEN3D(c1);
    GEN3D* b = Copy_GEN3D(c2);
    if (swap != 0) {
        Faire_tourner_forme(a, swap);
        Faire_tourner_forme(b, swap);
    }
    const int32_t m = a->mesh.pointCount, k = b->mesh.pointCount;
    const POINT3D* p = a->mesh.points;
    const POINT3D* q = b->mesh.points;
    const bool open = (c1->flags & GEN3D_OPEN) != 0;
    Scratch<POINT3D> result;
    result.push_back(q[0]);
    int32_t segment = 0;  // c2's current segment: q[segment] to q[segment + 1]
    for (int32_t i = 0; i < m; ++i) {
        // The corner's bisector, a quarter turn clockwise in the plane; the ends of an open curve mirror their
        // neighbour.
        const POINT3D prev = (open && i == 0) ? p[0] + (p[0] - p[1]) : p[(i + m - 1) % m];
        const POINT3D next = (open && i == m - 1) ? p[m - 1] + (p[m - 1] - p[m - 2]) : p[(i + 1) % m];
        const POINT3D d = cornerDirection(prev, p[i], next);
        // For d = (1, 0, 0) the tip lies 20 below the corner in y. The factor limits the reach, so
        // a c2 farther off than this segment gives no hit.
        const POINT3D tip = p[i] + point(d.y, -d.x, 0) * 20.0;
        // The c2 points passed during the search are added provisionally. Without a hit they are
        // cut back to this mark and segment stays put, so the next corner searches the same
        // stretch again.
        const std::size_t mark = result.size();
        int32_t s = segment;
        bool hit = false;
        while (s + 1 < k) {
            POINT3D x = q[s];
            if (Intersection_3D(&p[i], &tip, &q[s], &q[s + 1], &x, true, false, false)) {
                // The crossing's height is taken on c2's segment (the plane intersection leaves it unset).
                const double dx = double(q[s + 1].x) - q[s].x, dy = double(q[s + 1].y) - q[s].y;
                const double span = dx * dx + dy * dy;
                // t is the crossing's place along the segment, measured in x and y. Halfway along
                // a segment rising from z = 0 to 10 it sets z to 5; a segment without extent in
                // the plane takes its start height.
                const double t = span > 0 ? ((double(x.x) - q[s].x) * dx + (double(x.y) - q[s].y) * dy) / span : 0;
                x.z = static_cast<float>(q[s].z + t * (double(q[s + 1].z) - q[s].z));
                result.push_back(x);
                hit = true;
                break;
            }
            result.push_back(q[s + 1]);
            ++s;
        }
        if (hit) {
            // The segment itself is kept, not the one after it, so the next corner may hit it too.
            // Earlier segments are not searched again.
            segment = s;
        } else {
            result.resize(mark);
        }
    }
    // The result ends at the end of the last segment hit, and later c2 points are left out.
    // Without any hit it is just q[0] and q[1].
    result.push_back(q[segment + 1 < k ? segment + 1 : k - 1]);
    GEN3D* curve = newCurve(c1, result.data(), int32_t(result.size()), open);
    if (swap != 0) Faire_tourner_forme(curve, swap);
    // newCurve took the box before the axes were swapped back, so it has to be taken again.
    Update_Box_GEN3D(curve);
    Free_GEN3D(a);
    Free_GEN3D(b);
    return curve;
}
