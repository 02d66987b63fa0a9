// Gordon meshes of curve objects: a network of u curves crossing v curves filled by the Gordon patch of their
// NURBS, or, when some curve has none, by one Coons cell per mesh of the network.
//
// Everything works on copies of the curves. Crossings are found by point equality (0.0001 per axis) through an
// index of the other family's points, never by comparing every pair of points.
#include <algorithm>

#include "dalvex/containers.h"
#include "dalvex/geometry.h"
#include "dalvex/measures.h"
#include "dalvex/nurbs.h"
#include "dalvex/nurbs_shapes.h"
#include "dalvex/scene.h"
#include "dalvex/sections.h"
#include "dalvex/surfaces.h"
#include "dalvex/topology.h"
#include "garbymgr/scratch.h"
#include "geometry/spatial_index.h"
#include "nurbs/nurbs_internal.h"
#include "scene/mesh_arrays.h"

using namespace dalvex::nurbs;
using dalvex::PointGrid;
using dalvex::Scratch;

namespace {

/// The copies of one family, freed at the end.
struct Family {
    Scratch<GEN3D*> curves;
    bool closed = false;
    ~Family() {
        for (GEN3D* c : curves)
            if (c) Free_GEN3D(c);
    }
    int32_t size() const { return int32_t(curves.size()); }
    GEN3D* operator[](int32_t i) const { return curves[size_t(i)]; }
};

bool isCurve(const GEN3D* c) {
    return c && (c->flags & GEN3D_CURVE) && c->mesh.pointCount >= 2 && c->mesh.points;
}

/// Copies of the curves of a NULL-terminated array; false for a curve that is not one.
bool copyFamily(GEN3D* const* given, Family& f) {
    const int32_t n = given ? arraySize(reinterpret_cast<void* const*>(given)) : 0;
    for (int32_t i = 0; i < n; ++i) {
        if (!isCurve(given[i])) return false;
        f.curves.push_back(Copy_GEN3D(given[i]));
        if (!(given[i]->flags & GEN3D_OPEN)) f.closed = true;
    }
    return true;
}

/// The points a curve is met at: its points, or its points at the knots p .. n when the network is NURBS.
Scratch<POINT3D> contactPoints(const GEN3D* c, bool atKnots) {
    if (!atKnots) return Scratch<POINT3D>(c->mesh.points, c->mesh.points + c->mesh.pointCount);
    NURBS* nurbs = c->mesh.nurbs;
    resizeArray(nurbs->knotPoints, nurbs->knotCount);
    Update_Points_Noeuds(nurbs);
    return Scratch<POINT3D>(nurbs->knotPoints + nurbs->degree, nurbs->knotPoints + nurbs->controlCount + 1);
}

/// An index of the contact points of every curve of a family: id = curve * stride + point index.
struct FamilyIndex {
    PointGrid grid{kPoint};
    int32_t stride = 1;
    FamilyIndex(const Family& f, bool atKnots) {
        Scratch<Scratch<POINT3D>> lists;
        for (int32_t j = 0; j < f.size(); ++j) {
            lists.push_back(contactPoints(f[j], atKnots));
            stride = std::max(stride, int32_t(lists.back().size()));
        }
        for (int32_t j = 0; j < f.size(); ++j)
            for (size_t k = 0; k < lists[size_t(j)].size(); ++k) grid.add(lists[size_t(j)][k], j * stride + int32_t(k));
    }
};

/// A contact: index n on the curve, index k on the other curve; -1 when they do not meet.
struct Contact {
    int32_t n = -1, k = -1;
    bool found() const { return n >= 0; }
};

/// For every curve j of the indexed family, the first point n of `points` (n ascending) equal to one of its points,
/// with the lowest such k.
void firstContacts(const POINT3D* points, int32_t count, const FamilyIndex& index, int32_t curves,
                   Scratch<Contact>& out) {
    out.assign(size_t(curves), Contact{});
    for (int32_t n = 0; n < count; ++n) {
        const POINT3D& q = points[n];
        index.grid.near(q, kPoint, [&](int32_t id, const POINT3D& p, int32_t) {
            if (!samePoint(p, q)) return;
            Contact& c = out[size_t(id / index.stride)];
            if (!c.found() || (c.n == n && id % index.stride < c.k)) c = {n, id % index.stride};
        });
    }
}
Contact Premier_Contact(const GEN3D* a, const FamilyIndex& index, int32_t curve, int32_t curves) {
    Scratch<Contact> all;
    firstContacts(a->mesh.points, a->mesh.pointCount, index, curves, all);
    return all[size_t(curve)];
}

/// Whether curve j of the indexed family has a point equal to p.
bool contains(const FamilyIndex& index, int32_t j, const POINT3D& p) {
    bool hit = false;
    index.grid.near(p, kPoint, [&](int32_t id, const POINT3D& q, int32_t) {
        if (id / index.stride == j && samePoint(p, q)) hit = true;
    });
    return hit;
}

const POINT3D& lastPoint(const GEN3D* c) {
    return c->mesh.points[c->mesh.pointCount - 1];
}

/// Turns the curves of P to run one way across Q. An open family: every curve whose last point lies on the first
/// curve of Q holding P0's first point is reversed. A closed one: the sense of each loop about Q0's normal, taken
/// from its centre to its contact with Q0, is made P0's.
bool Orienter_Famille(Family& p, const Family& q, bool atKnots) {
    const FamilyIndex index(q, atKnots);
    if (!p.closed) {
        int32_t holder = -1;
        for (int32_t j = 0; j < q.size() && holder < 0; ++j)
            if (contains(index, j, p[0]->mesh.points[0])) holder = j;
        if (holder < 0) return false;
        for (int32_t i = 0; i < p.size(); ++i)
            if (contains(index, holder, lastPoint(p[i]))) Inverser_courbe(p[i]);
        return true;
    }
    POINT3D normal;
    Normale_liste(&normal, q[0]->mesh.points, q[0]->mesh.pointCount);
    bool positive = false;
    for (int32_t i = 0; i < p.size(); ++i) {
        const Contact c = Premier_Contact(p[i], index, 0, q.size());
        if (!c.found()) return false;
        POINT3D centre, own;
        Centre_geometrique_liste(&centre, p[i]->mesh.points, p[i]->mesh.pointCount);
        Normale_liste(&own, p[i]->mesh.points, p[i]->mesh.pointCount);
        const double x = dot(cross(v3(centre) - v3(p[i]->mesh.points[c.n]), v3(own)), v3(normal));
        if (i == 0)
            positive = x > kPoint;
        else if ((positive && x < -kPoint) || (!positive && x > kPoint))
            Inverser_courbe(p[i]);
    }
    return true;
}

/// Opens a closed curve at point n (points n .. last, then 0 .. n), or doubles point n of an open one.
void Ouvrir_Courbe(int32_t n, GEN3D* c) {
    REP3D& m = c->mesh;
    const int32_t count = m.pointCount;
    const bool closed = !(c->flags & GEN3D_OPEN);
    Scratch<POINT3D> points(m.points, m.points + count);
    Scratch<PROJPOINT> projected;
    if (m.projected) projected.assign(m.projected, m.projected + count);
    dalvex::resizePoints(*c, count + 1);
    auto source = [&](int32_t i) { return closed ? (n + i) % count : i <= n ? i : i - 1; };
    for (int32_t i = 0; i <= count; ++i) {
        m.points[i] = points[size_t(source(i))];
        if (m.projected && !projected.empty()) m.projected[i] = projected[size_t(source(i))];
    }
    c->flags |= GEN3D_OPEN;
    Cree_aretes_courbe(c);
}

/// Opens the curves of a closed family where they meet one curve of Q twice at one pair of points: the copy of
/// Q's first curve that was appended to close the network. False when a curve misses a curve of Q.
bool openFamily(Family& p, const Family& q) {
    if (!p.closed) return true;
    const FamilyIndex index(q, false);
    Scratch<Contact> contacts;
    for (int32_t i = 0; i < p.size(); ++i) {
        firstContacts(p[i]->mesh.points, p[i]->mesh.pointCount, index, q.size(), contacts);
        dalvex::ScratchSet<int64_t> cells;
        int32_t at = -1;
        for (const Contact& c : contacts) {
            if (!c.found()) return false;
            const int64_t cell = int64_t(c.n) * index.stride + c.k;
            if (cells.erase(cell))
                at = c.n;
            else
                cells.insert(cell);
        }
        if (at >= 0) Ouvrir_Courbe(at, p[i]);
    }
    return true;
}

/// The order of Q along `along`: each curve of Q by the index on `along` of their contact; in a closed family of
/// `along` a repeated index stands for the end of the loop. With `alongFirst` the contact is the first point of
/// `along` met by the curve (the v curves along U0); else it is where the curve's own first point on `along` lies,
/// the lowest such index (the u curves along the first v curve).
bool orderAlong(const GEN3D* along, const Family& q, bool closed, bool alongFirst, Scratch<int32_t>& order) {
    Scratch<int32_t> key(static_cast<size_t>(q.size()), -1);
    if (alongFirst) {
        const FamilyIndex index(q, false);
        Scratch<Contact> contacts;
        firstContacts(along->mesh.points, along->mesh.pointCount, index, q.size(), contacts);
        for (int32_t j = 0; j < q.size(); ++j) key[size_t(j)] = contacts[size_t(j)].n;
    } else {
        PointGrid grid(kPoint);
        for (int32_t d = 0; d < along->mesh.pointCount; ++d) grid.add(along->mesh.points[d], d);
        for (int32_t j = 0; j < q.size(); ++j)
            for (int32_t m = 0; m < q[j]->mesh.pointCount && key[size_t(j)] < 0; ++m) {
                const POINT3D& p = q[j]->mesh.points[m];
                grid.near(p, kPoint, [&](int32_t d, const POINT3D& a, int32_t) {
                    if (samePoint(a, p) && (key[size_t(j)] < 0 || d < key[size_t(j)])) key[size_t(j)] = d;
                });
            }
    }
    dalvex::ScratchSet<int32_t> seen;
    for (int32_t j = 0; j < q.size(); ++j) {
        int32_t& k = key[size_t(j)];
        if (k < 0) return false;
        if (!seen.insert(k).second && closed) k = along->mesh.pointCount - 1;
    }
    order.clear();
    for (int32_t j = 0; j < q.size(); ++j) order.push_back(j);
    // Insertion sort: stable, and the families are small.
    for (size_t a = 1; a < order.size(); ++a)
        for (size_t b = a; b > 0 && key[size_t(order[b])] < key[size_t(order[b - 1])]; --b)
            std::swap(order[b], order[b - 1]);
    return true;
}

/// A piece of a curve between two point indices (to its last point when they are equal), resampled to n points.
GEN3D* Morceau_Courbe(const GEN3D* c, int32_t a, int32_t b, int32_t n) {
    if (a == b) b = c->mesh.pointCount - 1;
    GEN3D* piece = Cree_forme_courbe(c->mesh.points + a, b - a + 1, 1);
    if (piece->mesh.pointCount == n) return piece;
    GEN3D* resampled = Fixer_nb_points_courbe(piece, n);
    Free_GEN3D(piece);
    return resampled;
}

/// The Coons grid of the network: the crossings of every ordered u curve m with every ordered v curve e
/// (F along the u curve, G along the v curve), cells sized by the longest piece of their interval.
GEN3D* coonsNetwork(const Family& u, const Family& v, const Scratch<int32_t>& ou, const Scratch<int32_t>& ov,
                    int32_t rowType, int32_t columnType) {
    const int32_t s = u.size(), t = v.size();
    Scratch<int32_t> F(size_t(s) * size_t(t)), G(size_t(s) * size_t(t));
    auto at = [t](int32_t m, int32_t e) { return size_t(m) * size_t(t) + size_t(e); };
    const FamilyIndex index(v, false);
    Scratch<Contact> contacts;
    for (int32_t m = 0; m < s; ++m) {
        const GEN3D* um = u[ou[size_t(m)]];
        firstContacts(um->mesh.points, um->mesh.pointCount, index, t, contacts);
        for (int32_t e = 0; e < t; ++e) {
            const GEN3D* ve = v[ov[size_t(e)]];
            const Contact c = contacts[size_t(ov[size_t(e)])];
            if (!c.found()) return nullptr;
            F[at(m, e)] = e > 0 && c.n == F[at(m, 0)] ? um->mesh.pointCount - 1 : c.n;
            G[at(m, e)] = m > 0 && c.k == G[at(0, e)] ? ve->mesh.pointCount - 1 : c.k;
        }
    }
    // Crossings out of order along a curve would give negative or overlong pieces.
    for (int32_t m = 0; m < s; ++m)
        for (int32_t e = 1; e < t; ++e)
            if (F[at(m, e)] <= F[at(m, e - 1)]) return nullptr;
    for (int32_t e = 0; e < t; ++e)
        for (int32_t m = 1; m < s; ++m)
            if (G[at(m, e)] <= G[at(m - 1, e)]) return nullptr;
    Scratch<int32_t> D(static_cast<size_t>(t - 1)), L(static_cast<size_t>(s - 1)), rowAt(size_t(t), 0),
        columnAt(size_t(s), 0);
    for (int32_t k = 0; k + 1 < t; ++k) {
        int32_t longest = 0;
        for (int32_t m = 0; m < s; ++m) longest = std::max(longest, F[at(m, k + 1)] - F[at(m, k)]);
        D[size_t(k)] = 1 + longest;
        rowAt[size_t(k) + 1] = rowAt[size_t(k)] + longest;
    }
    for (int32_t l = 0; l + 1 < s; ++l) {
        int32_t longest = 0;
        for (int32_t e = 0; e < t; ++e) longest = std::max(longest, G[at(l + 1, e)] - G[at(l, e)]);
        L[size_t(l)] = 1 + longest;
        columnAt[size_t(l) + 1] = columnAt[size_t(l)] + longest;
    }
    const int32_t rows = rowAt[size_t(t) - 1] + 1, columns = columnAt[size_t(s) - 1] + 1;
    Scratch<POINT3D> cells(size_t(rows) * size_t(columns));
    Scratch<POINT3D*> grid(static_cast<size_t>(rows));
    for (int32_t r = 0; r < rows; ++r) grid[size_t(r)] = &cells[size_t(r) * size_t(columns)];
    for (int32_t l = 0; l + 1 < s; ++l)
        for (int32_t k = 0; k + 1 < t; ++k) {
            const int32_t dk = D[size_t(k)], fl = L[size_t(l)];
            const GEN3D *um = u[ou[size_t(l)]], *un = u[ou[size_t(l) + 1]], *vk = v[ov[size_t(k)]],
                        *vn = v[ov[size_t(k) + 1]];
            GEN3D* piece[4] = {Morceau_Courbe(um, F[at(l, k)], F[at(l, k + 1)], dk),
                               Morceau_Courbe(un, F[at(l + 1, k)], F[at(l + 1, k + 1)], dk),
                               Morceau_Courbe(vk, G[at(l, k)], G[at(l + 1, k)], fl),
                               Morceau_Courbe(vn, G[at(l, k + 1)], G[at(l + 1, k + 1)], fl)};
            const bool sized = piece[0]->mesh.pointCount == dk && piece[1]->mesh.pointCount == dk &&
                               piece[2]->mesh.pointCount == fl && piece[3]->mesh.pointCount == fl;
            POINT3D** cell = sized
                                 ? Reseau_Coons_3D(piece[0]->mesh.points, piece[1]->mesh.points, piece[2]->mesh.points,
                                                   piece[3]->mesh.points, dk, fl, rowType, columnType)
                                 : nullptr;
            for (GEN3D* g : piece) Free_GEN3D(g);
            if (!cell) return nullptr;
            for (int32_t i = 0; i < dk; ++i) {
                std::copy(cell[i], cell[i] + fl, grid[rowAt[k] + i] + columnAt[l]);
                Free(cell[i]);
            }
            Free(cell);
        }
    GEN3D* shape = RectMeshREP3D(grid.data(), rows, columns);
    GEN3D* merged = CleanUp_forme(shape, 0);
    Free_GEN3D(shape);
    return merged;
}

/// One attempt at the network. Null when it does not hold together.
GEN3D* gordonPass(Family& u, Family& v, bool nurbs, int32_t rowType, int32_t columnType) {
    if (!Orienter_Famille(u, v, nurbs) || !Orienter_Famille(v, u, nurbs)) return nullptr;
    if (nurbs) {
        Scratch<NURBS*> cu, cv;
        int32_t su = 1, sv = 1;
        for (GEN3D* c : u.curves) cu.push_back(c->mesh.nurbs), su = std::max(su, c->mesh.uCount);
        for (GEN3D* c : v.curves) cv.push_back(c->mesh.nurbs), sv = std::max(sv, c->mesh.uCount);
        Patch_NURBS* patch = Gordon_Surface(cu.data(), u.size(), cv.data(), v.size());
        return patch ? PATCH_NURBS_to_REP3D_2(patch, su, sv) : nullptr;
    }
    if (!openFamily(u, v) || !openFamily(v, u)) return nullptr;
    Scratch<int32_t> ou, ov;
    if (!orderAlong(u[0], v, u.closed, true, ov)) return nullptr;
    if (!orderAlong(v[ov[0]], u, v.closed, false, ou)) return nullptr;
    return coonsNetwork(u, v, ou, ov, rowType, columnType);
}

/// Fresh copies of both families; with a closed family only, the first curve of the other is repeated at the end
/// so that the network closes.
bool prepare(GEN3D* const* uCurves, GEN3D* const* vCurves, Family& u, Family& v, bool& nurbs) {
    if (!copyFamily(uCurves, u) || !copyFamily(vCurves, v) || u.size() < 2 || v.size() < 2) return false;
    nurbs = true;
    for (const Family* f : {&u, &v})
        for (GEN3D* c : f->curves) nurbs = nurbs && evaluable(c->mesh.nurbs);
    if (u.closed && !v.closed) v.curves.push_back(Copy_GEN3D(v[0]));
    if (v.closed && !u.closed) u.curves.push_back(Copy_GEN3D(u[0]));
    if (!nurbs)
        for (const Family* f : {&u, &v})
            for (GEN3D* c : f->curves) Libere_nurbs(c);
    return true;
}

}  // namespace

extern "C" {

GEN3D* Forme_Gordon(GEN3D* const* uCurves, GEN3D* const* vCurves, int32_t rowType, int32_t columnType) {
    bool nurbs = false;
    {
        Family u, v;
        if (!prepare(uCurves, vCurves, u, v, nurbs)) return nullptr;
        if (GEN3D* result = gordonPass(u, v, nurbs, rowType, columnType)) return result;
    }
    // A second pass on fresh copies whose near-misses are snapped together.
    Family u, v;
    prepare(uCurves, vCurves, u, v, nurbs);
    Scratch<GEN3D*> all(u.curves.begin(), u.curves.end());
    all.insert(all.end(), v.curves.begin(), v.curves.end());
    AutoSnapping(all.data(), int32_t(all.size()), 1.0);
    return gordonPass(u, v, nurbs, rowType, columnType);
}

}  // extern "C"
