// Coons meshes of curve objects: a triangle of three curves, a quad of four, a closed curve cut in four, n curves
// around a centre, and the facets of more than four points of a mesh filled one by one.
//
// Every construction works on copies; the caller's curves are never changed. Curves that do not chain end to end
// into a closed loop give NULL.
#include <algorithm>
#include <array>

#include "dalvex/containers.h"
#include "dalvex/geometry.h"
#include "dalvex/nurbs.h"
#include "dalvex/nurbs_shapes.h"
#include "dalvex/scene.h"
#include "dalvex/surfaces.h"
#include "dalvex/topology.h"
#include "dalvex/welding.h"
#include "garbymgr/scratch.h"
#include "nurbs/coons_internal.h"
#include "nurbs/nurbs_internal.h"
#include "scene/mesh_arrays.h"

using namespace dalvex::nurbs;
using dalvex::Scratch;

namespace {

/// Curve objects owned by a construction, freed at its end.
struct Curves {
    Scratch<GEN3D*> items;
    ~Curves() {
        for (GEN3D* c : items)
            if (c) Free_GEN3D(c);
    }
    GEN3D*& operator[](size_t i) { return items[i]; }
    size_t size() const { return items.size(); }
};

bool isCurve(const GEN3D* c) {
    return c && (c->flags & GEN3D_CURVE) && c->mesh.pointCount >= 2;
}
const POINT3D& firstOf(const GEN3D* c) {
    return c->mesh.points[0];
}
const POINT3D& lastOf(const GEN3D* c) {
    return c->mesh.points[c->mesh.pointCount - 1];
}

/// Orders the curves end to end, reversing those that run backwards; whether they close into a loop.
bool Chainer_Courbes(Curves& curves) {
    const size_t n = curves.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        bool found = false;
        for (size_t j = i + 1; j < n && !found; ++j) {
            if (Egal_POINT3D(&firstOf(curves[j]), &lastOf(curves[i]))) {
                found = true;
            } else if (Egal_POINT3D(&lastOf(curves[j]), &lastOf(curves[i]))) {
                Inverser_courbe(curves[j]);
                found = true;
            }
            if (found) std::swap(curves[i + 1], curves[j]);
        }
        if (!found) return false;
    }
    return Egal_POINT3D(&firstOf(curves[0]), &lastOf(curves[n - 1]));
}

/// A copy of the curve with n points: a plain copy at its own count, else resampled.
GEN3D* curveWith(const GEN3D* c, int32_t n) {
    return c->mesh.pointCount == n ? Copy_GEN3D(c) : Fixer_nb_points_courbe(c, n);
}

/// Replaces curve i by its resampling to n points (nothing when it already has n).
void resample(Curves& curves, size_t i, int32_t n) {
    if (curves[i]->mesh.pointCount == n) return;
    GEN3D* fresh = Fixer_nb_points_courbe(curves[i], n);
    Free_GEN3D(curves[i]);
    curves[i] = fresh;
}

/// A new shape of the given points and facets, with its edges, projected points and boxes.
GEN3D* meshOf(const POINT3D* points, int32_t count, Scratch<int32_t>& facets, int32_t facetCount) {
    GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, nullptr);
    dalvex::resizePoints(*shape, count);
    std::copy(points, points + count, shape->mesh.points);
    shape->mesh.facetCount = facetCount;
    shape->mesh.facetListLength = int32_t(facets.size());
    shape->mesh.facets = newArray<int32_t>(int32_t(facets.size()));
    std::copy(facets.begin(), facets.end(), shape->mesh.facets);
    Cree_aretes_forme(shape);
    dalvex::sizeProjected(*shape);
    Update_Box_GEN3D(shape);
    return shape;
}

void freeRows(POINT3D** rows, int32_t r) {
    for (int32_t i = 0; i < r; ++i) Free(rows[i]);
    Free(rows);
}

/// The grid shape of a row array, which is freed.
GEN3D* gridShape(POINT3D** rows, int32_t r, int32_t c) {
    if (!rows) return nullptr;
    GEN3D* shape = RectMeshREP3D(rows, r, c);
    freeRows(rows, r);
    return shape;
}

/// The triangular Coons grid of three chained curves of n points each: row i holds n - i points.
void Reseau_TriCoons(const POINT3D* c0, const POINT3D* c1, const POINT3D* c2, int32_t n, int32_t type,
                     Scratch<POINT3D>& points) {
    // Blended relative to the mean of the corners: the quadratic and cubic pairs do not sum to 1 here.
    const V3 origin = (v3(c0[0]) + v3(c1[0]) + v3(c2[0])) / 3;
    auto rel = [&](const POINT3D& p) { return v3(p) - origin; };
    auto ratio = [](double x, double y) { return x + y < 0.0001 ? 1.0 : x / (x + y); };
    points.assign(size_t(n) * size_t(n + 1) / 2, POINT3D{});
    const double e = 1.0 / (n - 1);
    size_t at = 0;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n - i; ++j) {
            const double u = j * e, v = i * e, w = 1 - u - v;
            const Blend b1 = blendOf(type, ratio(u, w)), b2 = blendOf(type, ratio(w, v)),
                        b3 = blendOf(type, ratio(u, v));
            const V3 s1 = rel(c0[i]) * b1.f0 + rel(c1[n - 1 - i]) * b1.f1;
            const V3 s2 = rel(c1[j]) * b2.f0 + rel(c2[n - 1 - j]) * b2.f1;
            const V3 s3 = rel(c0[i + j]) * b3.f0 + rel(c2[n - 1 - i - j]) * b3.f1;
            const V3 kk =
                rel(c2[0]) * blendOf(type, u).f1 + rel(c1[0]) * blendOf(type, v).f1 + rel(c0[0]) * blendOf(type, w).f1;
            points[at++] = point(origin + (s1 + s2 + s3 - kk) / 2);
        }
}

/// The bicubic Hermite grid of four boundaries and their cross-boundary tangents (one vector per side).
POINT3D** Reseau_Coons_Tangentes(const POINT3D* left, const POINT3D* right, const POINT3D* bottom, const POINT3D* top,
                                 int32_t r, int32_t c, const V3& leftT, const V3& rightT, const V3& bottomT,
                                 const V3& topT) {
    POINT3D** rows = Reseau_Coons_3D(left, right, bottom, top, r, c, 1, 1);
    if (!rows) return nullptr;
    auto h = [](double x) {
        const double x2 = x * x, x3 = x2 * x;
        return std::array<double, 4>{2 * x3 - 3 * x2 + 1, x3 - 2 * x2 + x, x3 - x2, -2 * x3 + 3 * x2};
    };
    const V3 zero{};
    const V3 m[4][4] = {{v3(bottom[0]), leftT, rightT, v3(bottom[c - 1])},
                        {bottomT, zero, zero, bottomT},
                        {topT, zero, zero, topT},
                        {v3(top[0]), leftT, rightT, v3(top[c - 1])}};
    for (int32_t i = 1; i < r - 1; ++i) {
        const auto hs = h(double(i) / (r - 1));
        for (int32_t j = 1; j < c - 1; ++j) {
            const auto ht = h(double(j) / (c - 1));
            const V3 across[4] = {v3(bottom[j]), bottomT, topT, v3(top[j])};
            const V3 down[4] = {v3(left[i]), leftT, rightT, v3(right[i])};
            V3 p{};
            for (int a = 0; a < 4; ++a) {
                p += across[a] * hs[size_t(a)] + down[a] * ht[size_t(a)];
                V3 mt{};
                for (int b = 0; b < 4; ++b) mt += m[a][b] * ht[size_t(b)];
                p -= mt * hs[size_t(a)];
            }
            rows[i][j] = point(p);
        }
    }
    return rows;
}

/// The bicubic Hermite grid with the fixed cross-boundary vectors: -10^6 along y on the left and right boundaries,
/// +10^6 along y on the bottom and top.
POINT3D** Reseau_Coons_Hermite(const POINT3D* left, const POINT3D* right, const POINT3D* bottom, const POINT3D* top,
                               int32_t r, int32_t c) {
    return Reseau_Coons_Tangentes(left, right, bottom, top, r, c, {0, -1000000, 0}, {0, -1000000, 0}, {0, 1000000, 0},
                                  {0, 1000000, 0});
}

/// Coons mesh of four chained curves (0 A to B, 1 B to C, 2 D to C, 3 A to D after reversal of 2 and 3).
GEN3D* QuadCoons_REP3D(Curves& k, int32_t rowType, int32_t columnType) {
    if (!Chainer_Courbes(k)) return nullptr;
    const bool nurbs = k[0]->mesh.nurbs && k[1]->mesh.nurbs && k[2]->mesh.nurbs && k[3]->mesh.nurbs;
    if (nurbs) {
        NURBS* c2 = Affecter_NURBS(k[2]->mesh.nurbs);
        NURBS* c3 = Affecter_NURBS(k[3]->mesh.nurbs);
        Renverser_NURBS(c2);
        Renverser_NURBS(c3);
        Patch_NURBS* patch = Patch_Coons(k[0]->mesh.nurbs, k[1]->mesh.nurbs, c2, c3, rowType, columnType);
        Free_NURBS(c2);
        Free_NURBS(c3);
        if (!patch) return nullptr;
        return PATCH_NURBS_to_REP3D_2(patch, std::max(k[0]->mesh.uCount, 1), std::max(k[2]->mesh.uCount, 1));
    }
    for (size_t i = 0; i < 4; ++i) Libere_nurbs(k[i]);
    const int32_t r = std::max(k[0]->mesh.pointCount, k[2]->mesh.pointCount);
    const int32_t c = std::max(k[1]->mesh.pointCount, k[3]->mesh.pointCount);
    resample(k, 0, r);
    resample(k, 2, r);
    resample(k, 1, c);
    resample(k, 3, c);
    if (k[0]->mesh.pointCount != r || k[2]->mesh.pointCount != r || k[1]->mesh.pointCount != c ||
        k[3]->mesh.pointCount != c)
        return nullptr;
    Inverser_courbe(k[2]);
    Inverser_courbe(k[3]);
    const POINT3D *left = k[0]->mesh.points, *right = k[2]->mesh.points, *bottom = k[3]->mesh.points,
                  *top = k[1]->mesh.points;
    POINT3D** rows = rowType || columnType ? Reseau_Coons_3D(left, right, bottom, top, r, c, rowType, columnType)
                                           : Reseau_Coons_Hermite(left, right, bottom, top, r, c);
    return gridShape(rows, r, c);
}

/// The first object of the weld of the pieces (which stay the caller's); NULL when the weld fails.
GEN3D* weldPieces(Curves& pieces, int32_t count) {
    GEN3D** welded = Weld_REP3D(pieces.items.data(), count);
    if (!welded) return nullptr;
    GEN3D* result = welded[0];
    for (int32_t i = 1; welded[i]; ++i) Free_GEN3D(welded[i]);
    Free(welded);
    return result;
}

/// The middle parameter of a curve and its point there.
double middleOf(const NURBS* c, POINT3D& at) {
    const double mid = (c->knots[0] + c->knots[c->knotCount - 1]) / 2;
    Calcul_Point_Segment_NURBS(c, Indice_Segment(c->knots, mid, c->degree, c->controlCount), mid, &at);
    return mid;
}

/// The straight curve from a to b.
NURBS* lineCurve(const POINT3D& a, const POINT3D& b) {
    const POINT3D ends[2] = {a, b};
    return Creer_NURBS(1, ends, 2);
}

/// Coons patches of n chained NURBS curves around the mean of their middles: piece i is bounded by the second
/// half of curve i, the first half of curve i + 1 (both as chained, so in loop order and direction) and the
/// straight lines from the centre to the two middles. Each piece is sampled 5 x 5 per span; the sampled pieces are
/// welded as meshes.
GEN3D* nSidedNurbs(Curves& k, int32_t rowType, int32_t columnType) {
    const int32_t count = int32_t(k.size());
    Scratch<double> mid(static_cast<size_t>(count));
    Scratch<POINT3D> middle(static_cast<size_t>(count));
    V3 sum{};
    for (int32_t i = 0; i < count; ++i) {
        mid[size_t(i)] = middleOf(k[size_t(i)]->mesh.nurbs, middle[size_t(i)]);
        sum += v3(middle[size_t(i)]);
    }
    const POINT3D centre = point(sum / count);
    Curves pieces;
    pieces.items.assign(size_t(count) + 1, nullptr);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t next = (i + 1) % count;
        const NURBS *here = k[size_t(i)]->mesh.nurbs, *after = k[size_t(next)]->mesh.nurbs;
        // Corners: centre, middle i, vertex i (the end of curve i), middle i + 1.
        CurveHolder toHere(lineCurve(centre, middle[size_t(i)])), toNext(lineCurve(centre, middle[size_t(next)]));
        CurveHolder secondHalf(Cut_Piece_NURBS(here, mid[size_t(i)], here->knots[here->knotCount - 1]));
        CurveHolder firstHalf(Cut_Piece_NURBS(after, after->knots[0], mid[size_t(next)]));
        if (!secondHalf.get() || !firstHalf.get()) return nullptr;
        Renverser_NURBS(firstHalf.get());  // from the middle of curve i + 1 to the vertex
        Patch_NURBS* patch =
            Patch_Coons(toNext.get(), firstHalf.get(), secondHalf.get(), toHere.get(), rowType, columnType);
        if (!patch) return nullptr;
        pieces[size_t(i)] = PATCH_NURBS_to_REP3D_2(patch, 5, 5);
        if (!pieces[size_t(i)]) return nullptr;
        // Welded as meshes: patches around a centre share no whole border, so a patch join would refuse them.
        Libere_nurbs(pieces[size_t(i)]);
    }
    return weldPieces(pieces, count);
}

/// Coons mesh of n curves around the mean of their middles: one quad grid per vertex of the loop, welded. With a
/// NURBS on every curve the pieces are NURBS Coons patches of the chained curves.
GEN3D* NSidedCoons_REP3D(GEN3D* const* curves, int32_t count, int32_t rowType, int32_t columnType) {
    bool nurbs = true;
    for (int32_t i = 0; i < count; ++i) nurbs = nurbs && evaluable(curves[i]->mesh.nurbs);
    if (nurbs) {
        Curves k;
        k.items.assign(size_t(count), nullptr);
        for (int32_t i = 0; i < count; ++i) k[size_t(i)] = Copy_GEN3D(curves[i]);
        if (!Chainer_Courbes(k)) return nullptr;
        return nSidedNurbs(k, rowType, columnType);
    }
    int32_t m = 0;
    for (int32_t i = 0; i < count; ++i) m = std::max(m, curves[i]->mesh.pointCount);
    if (m % 2 == 0) ++m;
    Curves k;
    k.items.assign(size_t(count), nullptr);
    for (int32_t i = 0; i < count; ++i) k[size_t(i)] = curveWith(curves[i], m);
    for (size_t i = 0; i < k.size(); ++i)
        if (k[i]->mesh.pointCount != m) return nullptr;
    if (!Chainer_Courbes(k)) return nullptr;
    const int32_t h = m / 2;
    V3 sum{};
    for (size_t i = 0; i < k.size(); ++i) sum += v3(k[i]->mesh.points[h]);
    const POINT3D centre = point(sum / count);
    Curves pieces;
    pieces.items.assign(size_t(count) + 1, nullptr);
    Scratch<POINT3D> left, top;
    for (int32_t i = 0; i < count; ++i) {
        const GEN3D *here = k[size_t(i)], *next = k[size_t((i + 1) % count)];
        Segment_Points(here->mesh.points[h], centre, h, left);
        Segment_Points(centre, next->mesh.points[h], h, top);
        pieces[size_t(i)] = gridShape(Reseau_Coons_3D(left.data(), next->mesh.points, here->mesh.points + h, top.data(),
                                                      h + 1, h + 1, rowType, columnType),
                                      h + 1, h + 1);
    }
    if (count == 1) {
        GEN3D* only = pieces[0];
        pieces[0] = nullptr;
        return only;
    }
    return weldPieces(pieces, count);
}

}  // namespace

extern "C" {

GEN3D* TriCoons_REP3D(const GEN3D* a, const GEN3D* b, const GEN3D* c, int32_t type) {
    if (!isCurve(a) || !isCurve(b) || !isCurve(c)) return nullptr;
    const int32_t n = std::max({a->mesh.pointCount, b->mesh.pointCount, c->mesh.pointCount});
    Curves k;
    k.items = {curveWith(a, n), curveWith(b, n), curveWith(c, n)};
    for (size_t i = 0; i < 3; ++i) {
        Libere_nurbs(k[i]);
        if (k[i]->mesh.pointCount != n) return nullptr;
    }
    if (!Chainer_Courbes(k)) return nullptr;
    const int32_t total = n * (n + 1) / 2;
    Scratch<POINT3D> points;
    Reseau_TriCoons(k[0]->mesh.points, k[1]->mesh.points, k[2]->mesh.points, n, type, points);
    Scratch<int32_t> facets;
    facets.reserve(size_t(4) * (n - 1) * (n - 1));
    int32_t start = 0;
    for (int32_t r = 0; r + 1 < n; ++r) {
        const int32_t len = n - r, below = start + len;
        for (int32_t j = 0; j + 1 < len; ++j) facets.insert(facets.end(), {3, start + j, below + j, start + j + 1});
        for (int32_t j = 0; j + 2 < len; ++j) facets.insert(facets.end(), {3, start + j + 1, below + j, below + j + 1});
        start = below;
    }
    return meshOf(points.data(), total, facets, (n - 1) * (n - 1));
}

GEN3D* UniCoons_REP3D(const GEN3D* curve, int32_t rowType, int32_t columnType) {
    if (!isCurve(curve) || (curve->flags & GEN3D_OPEN) || curve->mesh.pointCount < 4) return nullptr;
    if (const NURBS* nurbs = curve->mesh.nurbs) {
        const double first = nurbs->knots[0], q = (nurbs->knots[nurbs->knotCount - 1] - first) * 0.25;
        NURBS* piece[4];
        for (int32_t i = 0; i < 4; ++i) piece[i] = Cut_Piece_NURBS(nurbs, first + i * q, first + (i + 1) * q);
        Patch_NURBS* patch = nullptr;
        if (piece[0] && piece[1] && piece[2] && piece[3]) {
            Renverser_NURBS(piece[2]);
            Renverser_NURBS(piece[3]);
            patch = Patch_Coons(piece[0], piece[1], piece[2], piece[3], rowType, columnType);
        }
        for (NURBS* p : piece)
            if (p) Free_NURBS(p);
        if (!patch) return nullptr;
        const int32_t s = std::max(curve->mesh.uCount, 1);
        return PATCH_NURBS_to_REP3D_2(patch, s, s);
    }
    const int32_t n = curve->mesh.pointCount, c = (n + 1) / 4;
    const POINT3D* p = curve->mesh.points;
    Scratch<POINT3D> last(p + 3 * c, p + n);
    last.push_back(p[0]);
    Curves k;
    k.items = {Cree_forme_courbe(p, c + 1, 1), Cree_forme_courbe(p + c, c + 1, 1),
               Cree_forme_courbe(p + 2 * c, c + 1, 1), Cree_forme_courbe(last.data(), int32_t(last.size()), 1)};
    return QuadCoons_REP3D(k, rowType, columnType);
}

GEN3D* Forme_Coons(GEN3D* const* curves, int32_t count, int32_t rowType, int32_t columnType) {
    if (!curves || count < 1) return nullptr;
    for (int32_t i = 0; i < count; ++i)
        if (!isCurve(curves[i])) return nullptr;
    switch (count) {
        case 1:
            return UniCoons_REP3D(curves[0], rowType, columnType);
        case 3:
            return TriCoons_REP3D(curves[0], curves[1], curves[2], rowType);
        case 4: {
            Curves k;
            k.items = {Copy_GEN3D(curves[0]), Copy_GEN3D(curves[1]), Copy_GEN3D(curves[2]), Copy_GEN3D(curves[3])};
            return QuadCoons_REP3D(k, rowType, columnType);
        }
        default:
            return NSidedCoons_REP3D(curves, count, rowType, columnType);
    }
}

GEN3D** Coonsify_REP3D(const GEN3D* mesh) {
    if (!mesh || !(mesh->flags & GEN3D_SHAPE) || !mesh->mesh.facets) return nullptr;
    Scratch<void*> filledAll;  // collected, then made into one array at the end
    const int32_t* f = mesh->mesh.facets;
    Scratch<POINT3D> ring;
    for (int32_t i = 0; i < mesh->mesh.facetCount; ++i) {
        const int32_t sides = *f++;
        if (sides > 4) {
            ring.resize(size_t(sides));
            for (int32_t s = 0; s < sides; ++s) ring[size_t(s)] = mesh->mesh.points[f[s]];
            GEN3D* loop = Cree_forme_courbe(ring.data(), sides, 2);
            GEN3D* filled = UniCoons_REP3D(loop, 3, 3);
            Free_GEN3D(loop);
            if (filled) filledAll.push_back(filled);
        }
        f += sides;
    }
    return reinterpret_cast<GEN3D**>(ListToArray(int32_t(filledAll.size()), filledAll.data()));
}

}  // extern "C"
