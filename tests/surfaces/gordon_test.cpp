// Boolean sums of patches: P1 + P2 - P12 whatever the way P2 and P12 run.
#include <random>

#include "nurbs/support.h"

using namespace nurbs_test;

namespace {

using Gordon = NurbsTest;

/// A 3 x 4 net of degrees 2 x 3 over a wavy sheet, lifted by dz but for its corners (which the patches share).
Patch sheet(float dz) {
    std::vector<POINT4D> cells;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            cells.push_back(
                {float(2 * i), float(3 * j + i),
                 float(((i + j) % 2) * 1.5 + 0.3 * i * j) + ((i == 0 || i == 2) && (j == 0 || j == 3) ? 0 : dz), 1.0f});
    std::vector<POINT4D*> rows{&cells[0], &cells[4], &cells[8]};
    const double ku[] = {0, 0, 0, 1, 1, 1}, kv[] = {0, 0, 0, 0, 1, 1, 1, 1};
    return Patch(Editer_Patch_NURBS(2, 3, rows.data(), 3, 4, ku, kv));
}

/// Largest distance between the two surfaces over a grid of their parameter ranges, the second one read at
/// the parameters that `map` gives.
template <class Map>
double gap(const Patch_NURBS* s, const Patch_NURBS* t, Map map) {
    double worst = 0;
    for (int a = 0; a <= 10; ++a)
        for (int b = 0; b <= 10; ++b) {
            const double u = a / 10.0, v = b / 10.0;
            const auto [tu, tv] = map(u, v);
            const double su = s->knotsU[0] + u * (s->knotsU[s->knotCountU - 1] - s->knotsU[0]);
            const double sv = s->knotsV[0] + v * (s->knotsV[s->knotCountV - 1] - s->knotsV[0]);
            const double ou = t->knotsU[0] + tu * (t->knotsU[t->knotCountU - 1] - t->knotsU[0]);
            const double ov = t->knotsV[0] + tv * (t->knotsV[t->knotCountV - 1] - t->knotsV[0]);
            worst = std::max(worst, dist(patchAt(s, su, sv), patchAt(t, ou, ov)));
        }
    return worst;
}

/// The same surface with u and v exchanged: row i, entry j of the new net is row j, entry i of the old one.
Patch transposed(const Patch_NURBS* s) {
    std::vector<POINT4D> cells;
    for (int j = 0; j < s->rowLength; ++j)
        for (int i = 0; i < s->rowCount; ++i) {
            const POINT3D& q = s->controls[i][j];
            cells.push_back({q.x, q.y, q.z, float(s->weights[i][j])});
        }
    std::vector<POINT4D*> rows;
    for (int j = 0; j < s->rowLength; ++j) rows.push_back(&cells[size_t(j) * size_t(s->rowCount)]);
    return Patch(
        Editer_Patch_NURBS(s->degreeV, s->degreeU, rows.data(), s->rowLength, s->rowCount, s->knotsV, s->knotsU));
}

TEST_F(Gordon, BooleanSumAddsPatchesWhateverTheirDirection) {
    const Patch p = sheet(0), lifted = sheet(2);
    auto same = [](double u, double v) { return std::pair{u, v}; };
    {
        const Patch s(BooleanSum(p.get(), p.get(), p.get()));
        ASSERT_NE(s, nullptr);
        EXPECT_LT(gap(s.get(), p.get(), same), 1e-4);
    }
    // P2 = the sheet lifted inside, P12 = the sheet: the sum is the lifted sheet, for each way P2 and P12 may run.
    for (int code = 0; code < 8; ++code) {
        SCOPED_TRACE(code);
        Patch b(Affecter_Patch_NURBS(lifted.get())), c(Affecter_Patch_NURBS(p.get()));
        if (code & 1) Renverser_Patch_NURBS_En_U(b.get());
        if (code & 2) Renverser_Patch_NURBS_En_V(b.get());
        if (code & 4) Renverser_Patch_NURBS_En_U(c.get());
        if (code & 4) Renverser_Patch_NURBS_En_V(c.get());
        const Patch before(Affecter_Patch_NURBS(b.get()));
        const Patch s(BooleanSum(p.get(), b.get(), c.get()));
        ASSERT_NE(s, nullptr);
        EXPECT_LT(gap(s.get(), lifted.get(), same), 1e-3);
        EXPECT_LT(gap(b.get(), before.get(), same), 1e-9);  // the inputs stay as they were
    }
    // P2 and P12 running v along u as well, turned back by a transposition before they are added.
    for (int code = 0; code < 4; ++code) {
        SCOPED_TRACE(code);
        Patch b = transposed(lifted.get()), c = transposed(p.get());
        if (code & 1) Renverser_Patch_NURBS_En_U(b.get());
        if (code & 2) Renverser_Patch_NURBS_En_V(c.get());
        const Patch s(BooleanSum(p.get(), b.get(), c.get()));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->rowCount, p->rowCount);
        EXPECT_LT(gap(s.get(), lifted.get(), same), 1e-3);
    }
    EXPECT_EQ(BooleanSum(p.get(), nullptr, p.get()), nullptr);
}

}  // namespace

namespace {

/// The iso-curve of a patch at a knot of the other direction, computed apart from the library: de Boor on the
/// homogeneous control lines across it gives the homogeneous control points of the curve.
Curve isoCurve(const Patch_NURBS* s, bool alongU, double at) {
    const int n = alongU ? s->rowCount : s->rowLength, lines = alongU ? s->rowLength : s->rowCount;
    const int p = alongU ? s->degreeU : s->degreeV, q = alongU ? s->degreeV : s->degreeU;
    const double* across = alongU ? s->knotsV : s->knotsU;
    const int span = spanHolding(across, q, lines, at);
    std::vector<POINT3D> points;
    std::vector<double> weights;
    for (int k = 0; k < n; ++k) {
        std::vector<H> d(q + 1);
        for (int e = 0; e <= q; ++e) {
            const int line = span - q + e;
            const POINT3D& c = alongU ? s->controls[k][line] : s->controls[line][k];
            const double w = alongU ? s->weights[k][line] : s->weights[line][k];
            d[e] = {c.x * w, c.y * w, c.z * w, w};
        }
        const H h = deBoorHomogeneous(d, across, q, span, at);
        points.push_back({float(h.x / h.w), float(h.y / h.w), float(h.z / h.w)});
        weights.push_back(h.w);
    }
    Curve c = makeCurve(p, points, {}, weights);
    const double* own = alongU ? s->knotsU : s->knotsV;
    std::copy(own, own + c->knotCount, c->knots);
    return c;
}

}  // namespace

TEST_F(Gordon, SurfaceHoldsEveryCurveOfANetworkCutFromOneSheet) {
    struct Case {
        const char* name;
        int degree, size;
        bool rational;
        std::vector<double> uCuts, vCuts;  // knots of the sheet where the network's curves are cut
    };
    const Case cases[] = {
        {"3 x 3 quadratic, polynomial", 2, 10, false, {0, 0.5, 1}, {0, 0.5, 1}},
        {"3 x 3 quadratic, rational", 2, 10, true, {0, 0.5, 1}, {0, 0.5, 1}},
        {"4 x 5 cubic, rational", 3, 9, true, {0, 1 / 6.0, 4 / 6.0, 1}, {0, 2 / 6.0, 3 / 6.0, 5 / 6.0, 1}}};
    std::mt19937 rng(3126);
    std::uniform_real_distribution<double> height(-2, 2), logWeight(std::log(0.5), std::log(2.0));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Patch sheet(patchOf(k.degree, k.degree, k.size, k.size, [&](int i, int j) {
            return POINT4D{float(i), float(j), float(height(rng)), float(k.rational ? std::exp(logWeight(rng)) : 1)};
        }));
        // u curves run along u at the v cuts; v curves along v at the u cuts.
        std::vector<Curve> us, vs;
        for (double v : k.vCuts) us.push_back(isoCurve(sheet.get(), true, v));
        for (double u : k.uCuts) vs.push_back(isoCurve(sheet.get(), false, u));
        std::vector<NURBS*> uPtr, vPtr;
        for (auto& c : us) uPtr.push_back(c.get());
        for (auto& c : vs) vPtr.push_back(c.get());
        Patch g(Gordon_Surface(uPtr.data(), int(uPtr.size()), vPtr.data(), int(vPtr.size())));
        ASSERT_NE(g, nullptr);
        // The surface's parameters follow the sheet's up to a scale.
        auto gordonAt = [&](double u, double v) {
            const double gu = g->knotsU[g->degreeU] + u * (g->knotsU[g->rowCount] - g->knotsU[g->degreeU]);
            const double gv = g->knotsV[g->degreeV] + v * (g->knotsV[g->rowLength] - g->knotsV[g->degreeV]);
            return patchAt(g.get(), gu, gv);
        };
        double worst = 0;
        for (int s = 0; s <= 40; ++s) {
            const double t = s / 40.0;
            for (double v : k.vCuts) worst = std::max(worst, dist(gordonAt(t, v), deBoorPatch(sheet.get(), t, v)));
            for (double u : k.uCuts) worst = std::max(worst, dist(gordonAt(u, t), deBoorPatch(sheet.get(), u, t)));
        }
        EXPECT_LT(worst, 1e-4);
    }
}
