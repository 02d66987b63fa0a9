// Gordon surfaces: the Boolean sum of patches, P1 + P2 - P12, after turning P2 and P12 to run as P1 does, and
// the Gordon patch of a network of curves (the skins of both families less the patch through their crossings).
#include <algorithm>
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/nurbs.h"
#include "dalvex/nurbs_shapes.h"
#include "dalvex/surfaces.h"
#include "garbymgr/scratch.h"
#include "geometry/spatial_index.h"
#include "nurbs/nurbs_internal.h"

using namespace dalvex::nurbs;
using dalvex::Scratch;

namespace {

bool usable(const Patch_NURBS* s) {
    return s && s->rowCount > 0 && s->rowLength > 0 && s->controls && s->weights && s->knotsU && s->knotsV;
}

/// Exchanges u and v: new row i, entry j is old row j, entry i.
void Transposer_Patch_NURBS(Patch_NURBS* s) {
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
int32_t Comparer_Extremites(const NURBS* c1, const NURBS* c2) {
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
    switch (Comparer_Extremites(a0, b0)) {
        case 0: {
            const int32_t r2 = Comparer_Extremites(a3, b0);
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
void Orienter_Patch(const Patch_NURBS* a, Patch_NURBS* b) {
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
    if (code & 4) Transposer_Patch_NURBS(b);
}

void equalise(Patch_NURBS* x, Patch_NURBS* y) {
    Equilibrer_Degre_Patch_En_U(x, y);
    Equilibrer_Degre_Patch_En_V(x, y);
    Equilibrer_Noeuds_En_U(x, y);
    Equilibrer_Noeuds_En_V(x, y);
}

/// Balanced copies of one family of curves, freed on leaving the scope.
struct Family {
    int32_t degree = 0;  // set by the balancing, so declared before the curves
    NURBS** curves;
    int32_t count;
    Family(NURBS* const* given, int32_t n) : curves(BalanceCurves(given, n, &degree)), count(n) {}
    ~Family() {
        for (int32_t k = 0; k < count; ++k) Free_NURBS(curves[k]);
        Free(curves);
    }
    Family(const Family&) = delete;
    Family& operator=(const Family&) = delete;
    NURBS* operator[](int32_t k) const { return curves[k]; }
};

/// Whether every copy shares one degree and one control count, with its points at the knots computed afresh
/// (degree raising and knot insertion leave them unset).
bool readyFamily(Family& f) {
    for (int32_t k = 0; k < f.count; ++k) {
        NURBS* c = f[k];
        if (!evaluable(c) || c->degree != f[0]->degree || c->controlCount != f[0]->controlCount) return false;
        resizeArray(c->knotPoints, c->knotCount);
        Update_Points_Noeuds(c);
    }
    return true;
}

/// Where a u curve meets a v curve: knot point k of the u curve, knot point l of the v curve (-1 when not).
struct Crossing {
    int32_t k = -1, l = -1;
};

/// A closed curve meets the copy of the other family's first curve, appended to close the network, where it meets
/// that curve: at its start. The later of two crossings at one knot point of a closed curve is taken at its end.
void closeLoops(const Family& u, const Family& v, Scratch<Crossing>& out) {
    const int32_t nU = u[0]->controlCount, nV = v[0]->controlCount;
    auto closed = [](const NURBS* c, int32_t p, int32_t n) { return samePoint(c->knotPoints[p], c->knotPoints[n]); };
    // For each closed curve a of `family`, the later of two equal parameters along it (param(a, b) for the b-th
    // curve of the other family) becomes its end, n.
    auto settle = [&](const Family& family, int32_t n, int32_t others, auto&& param) {
        for (int32_t a = 0; a < family.count; ++a) {
            if (!closed(family[a], family.degree, n)) continue;
            for (int32_t b = 1; b < others; ++b)
                for (int32_t e = 0; e < b; ++e)
                    if (param(a, b) == param(a, e)) param(a, b) = n;
        }
    };
    auto at = [&](int32_t i, int32_t j) -> Crossing& { return out[size_t(i) * size_t(v.count) + size_t(j)]; };
    settle(u, nU, v.count, [&](int32_t i, int32_t j) -> int32_t& { return at(i, j).k; });
    settle(v, nV, u.count, [&](int32_t j, int32_t i) -> int32_t& { return at(i, j).l; });
}

/// For every pair (u curve i, v curve j), the first knot point k of the u curve (k from p upward) equal to a knot
/// point of the v curve, with the lowest such l. The v knot points are indexed once. False when a pair has none.
bool findCrossings(const Family& u, const Family& v, Scratch<Crossing>& out) {
    const int32_t pU = u.degree, nU = u[0]->controlCount, pV = v.degree, nV = v[0]->controlCount;
    const int32_t stride = nV + 1;
    dalvex::PointGrid grid(kPoint);
    for (int32_t j = 0; j < v.count; ++j)
        for (int32_t l = pV; l <= nV; ++l) grid.add(v[j]->knotPoints[l], j * stride + l);
    out.assign(size_t(u.count) * size_t(v.count), Crossing{});
    for (int32_t i = 0; i < u.count; ++i) {
        Crossing* row = &out[size_t(i) * size_t(v.count)];
        for (int32_t k = pU; k <= nU; ++k) {
            const POINT3D& q = u[i]->knotPoints[k];
            grid.near(q, kPoint, [&](int32_t id, const POINT3D& p, int32_t) {
                if (!samePoint(p, q)) return;
                Crossing& c = row[id / stride];
                if (c.k < 0 || (c.k == k && id % stride < c.l)) c = {k, id % stride};
            });
        }
    }
    for (const Crossing& c : out)
        if (c.k < 0) return false;
    closeLoops(u, v, out);
    return true;
}

/// The order of one family along the other: the curves whose crossing sits at the given end index (`atStart`
/// of the crossing's own coordinate), sorted by the other coordinate. False unless every curve appears once.
bool familyOrder(const Scratch<Crossing>& crossings, int32_t uCount, int32_t vCount, bool alongU, int32_t start,
                 Scratch<int32_t>& order) {
    struct Entry {
        int32_t key, curve;
    };
    Scratch<Entry> found;
    for (int32_t i = 0; i < uCount; ++i)
        for (int32_t j = 0; j < vCount; ++j) {
            const Crossing& c = crossings[size_t(i) * size_t(vCount) + size_t(j)];
            if (alongU && c.k == start) found.push_back({c.l, i});
            if (!alongU && c.l == start) found.push_back({c.k, j});
        }
    const int32_t count = alongU ? uCount : vCount;
    if (int32_t(found.size()) != count) return false;
    std::sort(found.begin(), found.end(),
              [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.curve < b.curve; });
    Scratch<uint8_t> seen(size_t(count), 0);
    order.clear();
    for (size_t e = 0; e < found.size(); ++e) {
        if (seen[size_t(found[e].curve)]++ || (e > 0 && found[e].key == found[e - 1].key)) return false;
        order.push_back(found[e].curve);
    }
    return true;
}

constexpr int32_t kStride = NURBS_BASIS_STRIDE;

/// The homogeneous point (w x, w y, w z, w) of a curve at u.
H4 homogeneousAt(const NURBS* c, double u) {
    const int32_t p = c->degree, n = c->controlCount;
    u = inRange(c->knots, u, p, n);
    const int32_t i = evaluationSpan(c->knots, -1, u, p, n);
    double N[kStride];
    basisValues(i, u, p, c->knots, N);
    H4 h;
    for (int32_t k = 0; k <= p; ++k) h = h + homogeneous(c->controls[i - p + k], c->weights[i - p + k]) * N[k];
    return h;
}

/// A control net in homogeneous form, with its degrees and knots: the working form of the three patches of a
/// Gordon surface, so that rational networks add up as they should.
struct Net {
    int32_t degreeU = 0, degreeV = 0, rows = 0, columns = 0;
    Scratch<H4> cells;
    Scratch<double> knotsU, knotsV;
    void size(int32_t r, int32_t c) {
        rows = r, columns = c;
        cells.assign(size_t(r) * size_t(c), H4{});
    }
    H4& at(int32_t i, int32_t j) { return cells[size_t(i) * size_t(columns) + size_t(j)]; }
};

/// Interpolates across `count` items at `params` with the degree given (lowered to count - 1): `value(item,
/// slot)` gives the homogeneous datum of one slot of an item, `store(index, slot, h)` receives the control point
/// `index` of that slot. The knots are written to `knots`. False when the system cannot be solved.
template <class Value, class Store>
bool across(int32_t count, int32_t slots, int32_t degree, const Scratch<double>& params, Scratch<double>& knots,
            Value&& value, Store&& store) {
    const int32_t p = std::min(degree, count - 1);
    knots.assign(size_t(count) + size_t(p) + 1, 0.0);
    Scratch<double> blocks(size_t(count) * size_t(slots) * 4);
    for (int32_t s = 0; s < slots; ++s)
        for (int32_t k = 0; k < count; ++k) {
            const H4 h = value(k, s);
            const double v[4] = {h.x, h.y, h.z, h.w};
            for (int32_t e = 0; e < 4; ++e) blocks[(size_t(s) * 4 + size_t(e)) * size_t(count) + size_t(k)] = v[e];
        }
    if (!interpolateBlocks(count, p, params.data(), knots.data(), blocks.data(), slots * 4)) return false;
    for (int32_t s = 0; s < slots; ++s)
        for (int32_t k = 0; k < count; ++k) {
            const double* b = &blocks[size_t(s) * 4 * size_t(count) + size_t(k)];
            store(k, s, H4{b[0], b[count], b[2 * size_t(count)], b[3 * size_t(count)]});
        }
    return true;
}

/// The record of a homogeneous net; NULL when a weight vanishes.
Patch_NURBS* patchOfNet(const Net& net) {
    Scratch<POINT4D> cells(net.cells.size());
    Scratch<POINT4D*> rows(static_cast<size_t>(net.rows));
    for (int32_t i = 0; i < net.rows; ++i) {
        rows[size_t(i)] = &cells[size_t(i) * size_t(net.columns)];
        for (int32_t j = 0; j < net.columns; ++j) {
            const H4& h = net.cells[size_t(i) * size_t(net.columns) + size_t(j)];
            if (!(std::fabs(h.w) > 1e-12)) return nullptr;
            rows[size_t(i)][j] = {float(h.x / h.w), float(h.y / h.w), float(h.z / h.w), float(h.w)};
        }
    }
    return Editer_Patch_NURBS(net.degreeU, net.degreeV, rows.data(), net.rows, net.columns, net.knotsU.data(),
                              net.knotsV.data());
}

/// A + B - C of three patches of one degree and one knot vector each way, on their homogeneous points.
Patch_NURBS* homogeneousSum(const Patch_NURBS* A, const Patch_NURBS* B, const Patch_NURBS* C) {
    const int32_t nu = A->rowCount, nv = A->rowLength;
    if (B->rowCount != nu || C->rowCount != nu || B->rowLength != nv || C->rowLength != nv) return nullptr;
    Net sum;
    sum.degreeU = A->degreeU, sum.degreeV = A->degreeV;
    sum.size(nu, nv);
    sum.knotsU.assign(A->knotsU, A->knotsU + A->knotCountU);
    sum.knotsV.assign(A->knotsV, A->knotsV + A->knotCountV);
    for (int32_t i = 0; i < nu; ++i)
        for (int32_t j = 0; j < nv; ++j)
            sum.at(i, j) = homogeneous(A->controls[i][j], A->weights[i][j]) +
                           homogeneous(B->controls[i][j], B->weights[i][j]) -
                           homogeneous(C->controls[i][j], C->weights[i][j]);
    return patchOfNet(sum);
}

/// The skin of one family, whose curves run along direction `along` of the net: along it their own degree and
/// knots, across it interpolated at `params` (ordered curve c at params[c]) with `acrossDegree` (lowered to the
/// curve count - 1). `scale`, when given, multiplies each ordered curve's weights. False when the system cannot
/// be solved.
bool skin(const Family& family, const Scratch<int32_t>& order, const Scratch<double>& params, int32_t acrossDegree,
          const Scratch<double>* scale, Dir along, Net& net) {
    const NURBS* first = family[order[0]];
    const int32_t n = first->controlCount, count = family.count;
    const int32_t degree = std::min(acrossDegree, count - 1);
    const bool rows = along == Dir::U;  // the curves' control points index the rows of the net
    net.degreeU = rows ? family.degree : degree;
    net.degreeV = rows ? degree : family.degree;
    net.size(rows ? n : count, rows ? count : n);
    (rows ? net.knotsU : net.knotsV).assign(first->knots, first->knots + first->knotCount);
    return across(
        count, n, acrossDegree, params, rows ? net.knotsV : net.knotsU,
        [&](int32_t c, int32_t k) {
            const NURBS* curve = family[order[size_t(c)]];
            return homogeneous(curve->controls[k], curve->weights[k] * (scale ? (*scale)[size_t(c)] : 1.0));
        },
        [&](int32_t index, int32_t k, const H4& h) {
            if (rows)
                net.at(k, index) = h;
            else
                net.at(index, k) = h;
        });
}

}  // namespace

extern "C" {

Patch_NURBS* Gordon_Surface(NURBS* const* uCurves, int32_t uCount, NURBS* const* vCurves, int32_t vCount) {
    if (!uCurves || !vCurves || uCount < 2 || vCount < 2) return nullptr;
    for (int32_t i = 0; i < uCount; ++i)
        if (!evaluable(uCurves[i])) return nullptr;
    for (int32_t j = 0; j < vCount; ++j)
        if (!evaluable(vCurves[j])) return nullptr;
    Family u(uCurves, uCount), v(vCurves, vCount);
    if (!readyFamily(u) || !readyFamily(v)) return nullptr;
    Scratch<Crossing> crossings;
    if (!findCrossings(u, v, crossings)) return nullptr;
    Scratch<int32_t> orderU, orderV;
    if (!familyOrder(crossings, uCount, vCount, true, u.degree, orderU) ||
        !familyOrder(crossings, uCount, vCount, false, v.degree, orderV))
        return nullptr;
    // The Boolean sum interpolates the network exactly when its three terms agree at the crossings: the skin of
    // the u curves is interpolated across them at the parameters where the v curves cross them, the skin of the v
    // curves likewise, and the tensor patch through the crossings uses the same parameters, degrees and knots
    // across each family. All three are built on homogeneous points, so that rational networks add up too.
    Scratch<double> aParams(static_cast<size_t>(vCount)), bParams(static_cast<size_t>(uCount));
    auto crossing = [&](int32_t r, int32_t c) -> const Crossing& {
        return crossings[size_t(orderU[size_t(c)]) * size_t(vCount) + size_t(orderV[size_t(r)])];
    };
    for (int32_t r = 0; r < vCount; ++r) aParams[size_t(r)] = u[orderU[0]]->knots[crossing(r, 0).k];
    for (int32_t c = 0; c < uCount; ++c) bParams[size_t(c)] = v[orderV[0]]->knots[crossing(0, c).l];
    for (int32_t k = 1; k < vCount; ++k)
        if (!(aParams[size_t(k)] > aParams[size_t(k - 1)])) return nullptr;
    for (int32_t k = 1; k < uCount; ++k)
        if (!(bParams[size_t(k)] > bParams[size_t(k - 1)])) return nullptr;
    const NURBS* uCurve0 = u[orderU[0]];
    // Each v curve is scaled to meet the first u curve with that curve's weight: scaling the weights of a curve
    // does not move it.
    Scratch<double> vScale(static_cast<size_t>(vCount));
    for (int32_t r = 0; r < vCount; ++r) {
        const double wu = homogeneousAt(uCurve0, aParams[size_t(r)]).w;
        const double wv = homogeneousAt(v[orderV[size_t(r)]], bParams[0]).w;
        vScale[size_t(r)] = std::fabs(wv) > 0 ? wu / wv : 1;
    }
    Net p1, p2, p12;
    const bool skinU = skin(u, orderU, bParams, v.degree, nullptr, Dir::U, p1);
    const bool skinV = skin(v, orderV, aParams, u.degree, &vScale, Dir::V, p2);
    if (!skinU || !skinV) return nullptr;
    // P12: the crossings, as the u curves give them, interpolated across both families with the skins' schemes.
    Net rows;
    rows.size(vCount, uCount);
    p12.degreeU = p2.degreeU, p12.degreeV = p1.degreeV;
    p12.size(vCount, uCount);
    const bool alongRows = across(
        uCount, vCount, v.degree, bParams, p12.knotsV,
        [&](int32_t c, int32_t r) { return homogeneousAt(u[orderU[size_t(c)]], aParams[size_t(r)]); },
        [&](int32_t l, int32_t r, const H4& h) { rows.at(r, l) = h; });
    const bool alongColumns = alongRows && across(
                                               vCount, uCount, u.degree, aParams, p12.knotsU,
                                               [&](int32_t r, int32_t l) { return rows.at(r, l); },
                                               [&](int32_t i, int32_t l, const H4& h) { p12.at(i, l) = h; });
    if (!alongColumns) return nullptr;
    PatchHolder a(patchOfNet(p1)), b(patchOfNet(p2)), c(patchOfNet(p12));
    if (!a.get() || !b.get() || !c.get()) return nullptr;
    equalise(a.patch, b.patch);
    equalise(a.patch, c.patch);
    equalise(b.patch, c.patch);
    return homogeneousSum(a.patch, b.patch, c.patch);
}

Patch_NURBS* BooleanSum(const Patch_NURBS* p1, const Patch_NURBS* p2, const Patch_NURBS* p12) {
    if (!usable(p1) || !usable(p2) || !usable(p12)) return nullptr;
    PatchHolder a(Affecter_Patch_NURBS(p1)), b(Affecter_Patch_NURBS(p2)), c(Affecter_Patch_NURBS(p12));
    Orienter_Patch(a.patch, b.patch);
    Orienter_Patch(a.patch, c.patch);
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
