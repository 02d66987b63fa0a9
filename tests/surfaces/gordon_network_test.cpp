// Gordon surfaces of curve networks: the surface passes through its curves and moves with them; networks that do
// not hold together give NULL and leave the curves as they were.
#include <cmath>
#include <map>

#include "host/mesh_checker.h"
#include "nurbs/support.h"

using namespace nurbs_test;
using dvxtest::meshIsSound;

namespace {

using GordonNetwork = NurbsTest;

using dvxtest::Object;

/// The height of the test network over (x, y): neither a plane nor a sum of one-variable terms.
double height(double x, double y, double lift) {
    return 0.1 * x * y + 0.2 * x - 0.3 * y + lift * std::sin(M_PI * x / 8) * std::sin(M_PI * y / 6);
}

/// An interpolating cubic through (x, y, height) at the given steps of x (a u curve) or of y (a v curve); every
/// data point is a knot, so the curves of the network cross at knots.
Curve networkCurve(bool alongX, double fixed, const std::vector<double>& steps, double lift = 0) {
    std::vector<POINT3D> pts;
    for (double t : steps) {
        const double x = alongX ? t : fixed, y = alongX ? fixed : t;
        pts.push_back({float(x), float(y), float(height(x, y, lift))});
    }
    Curve c(New_NURBS(3));
    Interpoler_NURBS(c.get(), pts.data(), 3, int32_t(pts.size()), nullptr, true);
    return c;
}

/// The patch point over (x, y): a Newton search in the x-y plane from the nearest point of a sampling grid.
bool surfaceOver(const Patch_NURBS* s, double x, double y, P3& out) {
    const double u0 = s->knotsU[0], u1 = s->knotsU[s->knotCountU - 1], v0 = s->knotsV[0],
                 v1 = s->knotsV[s->knotCountV - 1];
    double bu = u0, bv = v0, best = 1e300;
    for (int a = 0; a <= 40; ++a)
        for (int b = 0; b <= 40; ++b) {
            const double u = u0 + (u1 - u0) * a / 40, v = v0 + (v1 - v0) * b / 40;
            const P3 q = patchAt(s, u, v);
            const double d = std::hypot(q.x - x, q.y - y);
            if (d < best) best = d, bu = u, bv = v;
        }
    for (int step = 0; step < 30; ++step) {
        // One-sided differences that stay inside the parameter ranges.
        const double hu = (bu + (u1 - u0) * 1e-6 > u1 ? -1 : 1) * (u1 - u0) * 1e-6;
        const double hv = (bv + (v1 - v0) * 1e-6 > v1 ? -1 : 1) * (v1 - v0) * 1e-6;
        const P3 q = patchAt(s, bu, bv), qu = patchAt(s, bu + hu, bv), qv = patchAt(s, bu, bv + hv);
        const double a = (qu.x - q.x) / hu, b = (qv.x - q.x) / hv, c = (qu.y - q.y) / hu, d = (qv.y - q.y) / hv;
        const double det = a * d - b * c, ex = x - q.x, ey = y - q.y;
        if (std::fabs(det) < 1e-300) break;
        bu = std::clamp(bu + (d * ex - b * ey) / det, u0, u1);
        bv = std::clamp(bv + (a * ey - c * ex) / det, v0, v1);
    }
    out = patchAt(s, bu, bv);
    return std::hypot(out.x - x, out.y - y) < 1e-4;
}

/// Largest height difference between the surface and the curves, over dense samples of every curve.
double gapToCurves(const Patch_NURBS* s, const std::vector<const NURBS*>& curves) {
    double worst = 0;
    for (const NURBS* c : curves)
        for (int k = 0; k <= 40; ++k) {
            const P3 q = at(c, k / 40.0);
            P3 on;
            if (!surfaceOver(s, q.x, q.y, on)) std::printf("xy miss %g %g -> %g %g %g\n", q.x, q.y, on.x, on.y, on.z);
            worst = std::max(worst, std::fabs(on.z - q.z));
        }
    return worst;
}

/// The network over x steps and y steps: u curves along x at each y, v curves along y at each x.
struct Network {
    std::vector<Curve> u, v;
    std::vector<NURBS*> pu, pv;
    std::vector<const NURBS*> all;
    Network(const std::vector<double>& xs, const std::vector<double>& ys, double lift) {
        for (double y : ys) u.push_back(networkCurve(true, y, xs, lift));
        for (double x : xs) v.push_back(networkCurve(false, x, ys, lift));
    }
    void gather() {
        pu.clear(), pv.clear(), all.clear();
        for (auto& c : u) pu.push_back(c.get()), all.push_back(c.get());
        for (auto& c : v) pv.push_back(c.get()), all.push_back(c.get());
    }
    Patch gordon() {
        gather();
        return Patch(Gordon_Surface(pu.data(), int32_t(pu.size()), pv.data(), int32_t(pv.size())));
    }
};

const std::vector<double> kXs{0, 2, 4, 6, 8}, kYs{0, 3, 6};

TEST_F(GordonNetwork, PatchPassesThroughItsCurvesAndMovesWithThem) {
    // A ruled network (straight lines evenly crossed) is reproduced exactly; a bent one within the agreement of
    // the skins' and the lattice's parametrisations, and the surface rises with the lifted curves.
    struct Case {
        double lift, tolerance;
    };
    for (const Case c : {Case{0.0, 1e-4}, Case{1.5, 0.05 * 1.5}}) {
        SCOPED_TRACE(c.lift);
        Network n(kXs, kYs, c.lift);
        // Given out of order: the network order is found from the crossings.
        std::swap(n.u[0], n.u[2]);
        std::swap(n.v[1], n.v[3]);
        const Curve before(Affecter_NURBS(n.u[1].get()));
        const Patch s = n.gordon();
        ASSERT_NE(s, nullptr);
        EXPECT_LT(gapToCurves(s.get(), n.all), c.tolerance);
        P3 middle;
        ASSERT_TRUE(surfaceOver(s.get(), 4, 3, middle));
        EXPECT_NEAR(middle.z, height(4, 3, c.lift), c.tolerance);
        EXPECT_LT(greatestDistance(before.get(), n.u[1].get()), 1e-9);  // the curves are not changed
    }
}

TEST_F(GordonNetwork, PatchOfANetworkThatDoesNotHoldTogetherIsNull) {
    Network n(kXs, kYs, 0.5);
    n.gather();
    EXPECT_EQ(Gordon_Surface(n.pu.data(), 1, n.pv.data(), 5), nullptr);  // a family of one curve
    EXPECT_EQ(Gordon_Surface(n.pu.data(), 3, n.pv.data(), 1), nullptr);
    EXPECT_EQ(Gordon_Surface(nullptr, 3, n.pv.data(), 5), nullptr);
    // A v curve lifted off the network by 0.01 meets no u curve.
    Curve lifted(Affecter_NURBS(n.v[2].get()));
    for (int k = 0; k < lifted->controlCount; ++k) lifted->controls[k].z += 0.01f;
    std::vector<NURBS*> pv = n.pv;
    pv[2] = lifted.get();
    EXPECT_EQ(Gordon_Surface(n.pu.data(), 3, pv.data(), 5), nullptr);
    // The middle u curve alone (the others cut away) is no network either: every v curve must start on one curve.
    std::vector<NURBS*> pu{n.pu[1], n.pu[2]};
    EXPECT_EQ(Gordon_Surface(pu.data(), 2, n.pv.data(), 5), nullptr);
}

/// A polyline object through (x, y, f(x, y)) at the steps, along x or along y.
Object polyline(bool alongX, double fixed, const std::vector<double>& steps, double lift = 0, bool closed = false) {
    std::vector<POINT3D> pts;
    for (double t : steps) {
        const double x = alongX ? t : fixed, y = alongX ? fixed : t;
        pts.push_back({float(x), float(y), float(height(x, y, lift))});
    }
    return Object(Cree_forme_courbe(pts.data(), int32_t(pts.size()), closed ? 2 : 1));
}

/// A NULL-terminated pointer array of the objects.
std::vector<GEN3D*> family(const std::vector<Object>& curves) {
    std::vector<GEN3D*> out;
    for (const Object& c : curves) out.push_back(c.get());
    out.push_back(nullptr);
    return out;
}

std::vector<POINT3D> pointsOf(const GEN3D* g) {
    return {g->mesh.points, g->mesh.points + g->mesh.pointCount};
}
bool unchanged(const GEN3D* g, const std::vector<POINT3D>& before) {
    if (g->mesh.pointCount != int32_t(before.size())) return false;
    for (size_t k = 0; k < before.size(); ++k)
        if (dist(g->mesh.points[k], before[k]) != 0) return false;
    return true;
}
bool hasPoint(const GEN3D* g, const POINT3D& p, double tolerance = 1e-4) {
    for (int i = 0; i < g->mesh.pointCount; ++i)
        if (dist(g->mesh.points[i], p) < tolerance) return true;
    return false;
}

/// Three u polylines (y = 0, 2, 4) crossing three v polylines (x = 0, 2, 4) at shared points, 5 points each.
void polylineNetwork(std::vector<Object>& u, std::vector<Object>& v, double lift = 0) {
    const std::vector<double> steps{0, 1, 2, 3, 4}, at{0, 2, 4};
    for (double y : at) u.push_back(polyline(true, y, steps, lift));
    for (double x : at) v.push_back(polyline(false, x, steps, lift));
}

TEST_F(GordonNetwork, MeshOfPolylinesHoldsEveryCurvePointAndMovesWithThem) {
    // Three u polylines crossing three v polylines at shared points: a 2 x 2 arrangement of Coons cells.
    for (const double lift : {0.0, 2.0}) {
        SCOPED_TRACE(lift);
        std::vector<Object> u, v;
        polylineNetwork(u, v, lift);
        Inverser_courbe(u[1].get());  // one curve runs the other way, and the families are shuffled
        std::swap(v[0], v[2]);
        const auto before = pointsOf(u[1].get());
        const auto fu = family(u), fv = family(v);
        const Object g(Forme_Gordon(fu.data(), fv.data(), 1, 1));
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(meshIsSound(g.get()));
        EXPECT_EQ(g->mesh.pointCount, 25);
        EXPECT_EQ(g->mesh.facetCount, 16);
        for (const auto* f : {&u, &v})
            for (const Object& c : *f)
                for (int k = 0; k < c->mesh.pointCount; ++k) EXPECT_TRUE(hasPoint(g.get(), c->mesh.points[k]));
        EXPECT_TRUE(unchanged(u[1].get(), before));
        // Inner points of the cells are blended from their borders: on a flat network they lie in its plane.
        if (lift == 0)
            for (int i = 0; i < g->mesh.pointCount; ++i) {
                const POINT3D& p = g->mesh.points[i];
                EXPECT_NEAR(p.z, height(p.x, p.y, 0), 1e-4) << i;
            }
    }
}

TEST_F(GordonNetwork, MeshOfNurbsCurvesIsTheSampledGordonPatch) {
    std::vector<Object> u, v;
    for (double y : kYs) u.push_back(Object(NURBS_to_REP3D_2(networkCurve(true, y, kXs).release(), 4)));
    for (double x : kXs) v.push_back(Object(NURBS_to_REP3D_2(networkCurve(false, x, kYs).release(), 4)));
    Inverser_courbe(v[3].get());  // the mesh function turns the curves to one sense first
    const auto fu = family(u), fv = family(v);
    const Object g(Forme_Gordon(fu.data(), fv.data(), 1, 1));
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(meshIsSound(g.get()));
    ASSERT_NE(g->mesh.patch, nullptr);
    for (int i = 0; i < g->mesh.pointCount; ++i) {
        const POINT3D& p = g->mesh.points[i];
        EXPECT_NEAR(p.z, height(p.x, p.y, 0), 1e-3) << i;
    }
    for (const POINT3D& corner : {POINT3D{0, 0, 0}, POINT3D{8, 0, 1.6f}, POINT3D{0, 6, -1.8f}, POINT3D{8, 6, 4.6f}})
        EXPECT_TRUE(hasPoint(g.get(), corner, 1e-3));
}

TEST_F(GordonNetwork, NetworksThatDoNotHoldTogetherGiveNullAndStayUnchanged) {
    std::vector<Object> u, v;
    polylineNetwork(u, v);
    // A u curve that crosses x = 4 before x = 2: crossings out of order along it.
    const std::vector<POINT3D> zigzag{
        {0, 2, float(height(0, 2, 0))}, {4, 2, float(height(4, 2, 0))}, {2, 2, float(height(2, 2, 0))}};
    const Object back(Cree_forme_courbe(zigzag.data(), 3, 1));
    const Object far = polyline(true, 2, {0, 1, 2, 3, 4}, 3.0);  // lifted by up to 3 at x = 2: misses by more than 1
    struct Case {
        const char* name;
        std::vector<GEN3D*> u, v;
    };
    const std::vector<Case> cases = {
        {"one u curve", {u[0].get(), nullptr}, family(v)},
        {"no v curve", family(u), {nullptr}},
        {"crossings out of order", {u[0].get(), back.get(), u[2].get(), nullptr}, family(v)},
        {"a curve that misses", {u[0].get(), far.get(), u[2].get(), nullptr}, family(v)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<POINT3D>> before;
        for (GEN3D* g : c.u)
            if (g) before.push_back(pointsOf(g));
        EXPECT_EQ(Forme_Gordon(c.u.data(), c.v.data(), 1, 1), nullptr);
        size_t k = 0;
        for (GEN3D* g : c.u)
            if (g) {
                EXPECT_TRUE(unchanged(g, before[k++]));
            }
    }
    EXPECT_EQ(Forme_Gordon(nullptr, family(v).data(), 1, 1), nullptr);
}

TEST_F(GordonNetwork, NearMissIsSnappedOnTheSecondPass) {
    std::vector<Object> u, v;
    polylineNetwork(u, v);
    u[1]->mesh.points[2].z += 0.3f;  // misses the middle v curve by 0.3
    const auto before = pointsOf(u[1].get());
    const auto fu = family(u), fv = family(v);
    const Object g(Forme_Gordon(fu.data(), fv.data(), 1, 1));
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(meshIsSound(g.get()));
    EXPECT_EQ(g->mesh.pointCount, 25);
    EXPECT_TRUE(unchanged(u[1].get(), before));
}

TEST_F(GordonNetwork, ClosedFamilyIsOpenedIntoATube) {
    // Three rings (closed polylines of 8 points) at heights 0, 1, 2 crossed by 8 straight generators.
    const int sides = 8;
    auto rim = [&](int k, float z) {
        const double a = 2 * M_PI * k / sides;
        return POINT3D{float(3 * std::cos(a)), float(3 * std::sin(a)), z};
    };
    std::vector<Object> rings, lines;
    for (float z : {0.0f, 1.0f, 2.0f}) {
        std::vector<POINT3D> pts;
        for (int k = 0; k < sides; ++k) pts.push_back(rim(k, z));
        rings.push_back(Object(Cree_forme_courbe(pts.data(), sides, 2)));
    }
    for (int k = 0; k < sides; ++k) {
        const std::vector<POINT3D> pts{rim(k, 0), rim(k, 1), rim(k, 2)};
        lines.push_back(Object(Cree_forme_courbe(pts.data(), 3, 1)));
    }
    Inverser_courbe(rings[1].get());  // one ring runs the other way round
    const auto fu = family(rings), fv = family(lines);
    const Object g(Forme_Gordon(fu.data(), fv.data(), 1, 1));
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(meshIsSound(g.get()));
    EXPECT_EQ(g->mesh.pointCount, 3 * sides);
    EXPECT_EQ(g->mesh.facetCount, 2 * sides);
    for (const Object& r : rings)
        for (int k = 0; k < sides; ++k) EXPECT_TRUE(hasPoint(g.get(), r->mesh.points[k]));
}

}  // namespace

namespace {

TEST_F(GordonNetwork, AFailedAllocationAnywhereLeavesNothingBehind) {
    std::vector<Object> u, v;
    polylineNetwork(u, v, 1.0);
    const auto fu = family(u), fv = family(v);
    Network n(kXs, kYs, 0.5);
    n.gather();
    const auto both = [&] {
        Free_GEN3D(Forme_Gordon(fu.data(), fv.data(), 3, 3));
        Free_Patch_NURBS(Gordon_Surface(n.pu.data(), 3, n.pv.data(), 5));
    };
    ASSERT_FALSE(run(both).raised);  // the interpolation keeps a work matrix from its first use on
    const int32_t start = allocationCount();
    ASSERT_FALSE(run(both).raised);
    for (int32_t k = 1, total = allocationCount() - start; k <= total; ++k) {
        failAllocation(k);
        // Either the refused allocation raises, or this run asked for fewer blocks than the counted one (a block
        // grown in place by the system is no request) and the refusal was never reached.
        const bool raised = run(both).raised;
        EXPECT_TRUE(raised || refusalPending()) << k << " of " << total;
        stopFailing();
    }
}

}  // namespace

namespace {

TEST_F(GordonNetwork, ClosedNurbsFamilyGivesATube) {
    // Three circles (radius 3, 2, 3 at heights 0, 2, 4) crossed by curves through their points at the knots: the
    // first of those is repeated to close the network, and its crossings are taken at the circles' ends.
    std::vector<Object> rings, lines;
    const float radius[3] = {3, 2, 3};
    for (int r = 0; r < 3; ++r) {
        const POINT3D centre{0, 0, float(2 * r)}, rim{radius[r], 0, float(2 * r)};
        rings.push_back(Object(Cercle_NURBS_to_REP3D(&centre, &rim, 4, PLANE_XY)));
        ASSERT_NE(rings.back()->mesh.nurbs, nullptr);
    }
    NURBS* first = rings[0]->mesh.nurbs;
    if (!first->knotPoints) GTEST_SKIP() << "no points at the knots";
    Update_Points_Noeuds(first);
    for (int k = first->degree; k < first->controlCount; ++k) {
        const POINT3D q = first->knotPoints[k];
        if (k > first->degree && dist(q, first->knotPoints[k - 1]) < 1e-4) continue;
        std::vector<POINT3D> pts;
        for (int r = 0; r < 3; ++r) {
            const double s = radius[r] / 3.0;
            pts.push_back({float(q.x * s), float(q.y * s), float(2 * r)});
        }
        Curve c(New_NURBS(2));
        Interpoler_NURBS(c.get(), pts.data(), 2, 3, nullptr, true);
        lines.push_back(Object(NURBS_to_REP3D_2(c.release(), 4)));
    }
    const auto fu = family(rings), fv = family(lines);
    const Object g(Forme_Gordon(fu.data(), fv.data(), 1, 1));
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(meshIsSound(g.get()));
    std::map<int, std::pair<double, double>> byHeight;  // radius range per height (hundredths)
    for (int i = 0; i < g->mesh.pointCount; ++i) {
        const POINT3D& p = g->mesh.points[i];
        auto [it, fresh] = byHeight.try_emplace(int(std::lround(p.z * 100)), 1e9, -1e9);
        it->second.first = std::min(it->second.first, std::hypot(double(p.x), double(p.y)));
        it->second.second = std::max(it->second.second, std::hypot(double(p.x), double(p.y)));
    }
    // The rings are met within the agreement of the rational skins with the polynomial lattice patch (the sum is
    // taken on control points and weights), and the tube narrows between them.
    ASSERT_TRUE(byHeight.count(0) && byHeight.count(200) && byHeight.count(400));
    for (const auto& [h, wanted] : {std::pair{0, 3.0}, std::pair{200, 2.0}, std::pair{400, 3.0}}) {
        EXPECT_NEAR(byHeight[h].first, wanted, 0.05 * wanted) << h;
        EXPECT_NEAR(byHeight[h].second, wanted, 0.05 * wanted) << h;
    }
    for (const auto& [h, r] : byHeight) EXPECT_LT(r.second, 3.2) << h;
}

}  // namespace
