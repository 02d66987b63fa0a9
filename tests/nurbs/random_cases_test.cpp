// Points of curves and patches held against the textbook rational de Boor evaluator of support.h, on seeded
// random records: degrees 1 to 5, spans from 1e-5 to 10, clamped and uniform vectors, repeated inner knots,
// weights from 0.1 to 10, parameters drawn at random and at every knot, exactly and 1e-4 either side.
#include <random>

#include "support.h"

using namespace nurbs_test;

using RandomRecords = NurbsTest;

namespace {

struct Draw {
    std::mt19937 rng;
    explicit Draw(unsigned seed) : rng(seed) {}
    double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
    double logUniform(double a, double b) { return std::exp(uniform(std::log(a), std::log(b))); }
    int integer(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); }
};

/// A knot vector of n + p + 1 entries: clamped with random spans (some inner knots repeated up to p times), or
/// uniform with one random step.
std::vector<double> randomKnots(Draw& d, int p, int n, bool clamped) {
    std::vector<double> U;
    double t = d.uniform(-5, 5);
    if (!clamped) {
        const double h = d.logUniform(1e-5, 10);
        for (int k = 0; k < n + p + 1; ++k) U.push_back(t + k * h);
        return U;
    }
    for (int k = 0; k <= p; ++k) U.push_back(t);
    int multiplicity = 0;
    for (int k = p + 1; k < n; ++k) {
        const bool repeat = multiplicity > 0 && multiplicity < p && d.integer(0, 3) == 0;
        if (repeat) {
            ++multiplicity;
        } else {
            t += d.logUniform(1e-5, 10);
            multiplicity = 1;
        }
        U.push_back(t);
    }
    t += d.logUniform(1e-5, 10);
    for (int k = 0; k <= p; ++k) U.push_back(t);
    return U;
}

POINT3D randomPoint(Draw& d) {
    return {float(d.uniform(-10, 10)), float(d.uniform(-10, 10)), float(d.uniform(-10, 10))};
}

/// Random parameters in [lo, hi], every knot there, and the knots moved by 1e-4 either way when still inside.
std::vector<double> parametersOf(Draw& d, const double* U, int count, double lo, double hi) {
    std::vector<double> u;
    for (int k = 0; k < 12; ++k) u.push_back(d.uniform(lo, hi));
    for (int k = 0; k < count; ++k)
        for (double t : {U[k] - 1e-4, U[k], U[k] + 1e-4})
            if (t >= lo && t <= hi) u.push_back(t);
    return u;
}

Curve randomCurve(Draw& d) {
    const int p = d.integer(1, 5), n = p + 1 + d.integer(0, 8);
    std::vector<POINT3D> points;
    for (int k = 0; k < n; ++k) points.push_back(randomPoint(d));
    std::vector<double> weights;
    for (int k = 0; k < n; ++k) weights.push_back(d.logUniform(0.1, 10));
    return makeCurve(p, points, randomKnots(d, p, n, d.integer(0, 2) != 0), weights);
}

P3 libraryPoint(const NURBS* c, double u) {
    POINT3D q;
    Calcul_Point_Segment_NURBS(c, Indice_Segment(c->knots, u, c->degree, c->controlCount), u, &q);
    return p3(q);
}

// Single precision results of coordinates up to 10.
constexpr double kFloatTolerance = 2e-5;

}  // namespace

TEST_F(RandomRecords, CurvePointsAreTheDeBoorPoints) {
    Draw d(20261229);
    double worst = 0;
    for (int trial = 0; trial < 400; ++trial) {
        Curve c = randomCurve(d);
        const int p = c->degree, n = c->controlCount;
        for (double u : parametersOf(d, c->knots, c->knotCount, c->knots[p], c->knots[n])) {
            const double e = dist(libraryPoint(c.get(), u), deBoor(c.get(), u));
            worst = std::max(worst, e);
            ASSERT_LT(e, kFloatTolerance) << "trial " << trial << " degree " << p << " u " << u;
        }
    }
    RecordProperty("worst", std::to_string(worst));
}

TEST_F(RandomRecords, PatchPointsAreTheDeBoorPoints) {
    Draw d(4104);
    for (int trial = 0; trial < 150; ++trial) {
        const int pu = d.integer(1, 5), pv = d.integer(1, 5);
        const int nu = pu + 1 + d.integer(0, 5), nv = pv + 1 + d.integer(0, 5);
        Patch s(patchOf(pu, pv, nu, nv, [&](int, int) {
            const POINT3D q = randomPoint(d);
            return POINT4D{q.x, q.y, q.z, float(d.logUniform(0.1, 10))};
        }));
        const std::vector<double> U = randomKnots(d, pu, nu, d.integer(0, 2) != 0);
        const std::vector<double> V = randomKnots(d, pv, nv, d.integer(0, 2) != 0);
        std::copy(U.begin(), U.end(), s->knotsU);
        std::copy(V.begin(), V.end(), s->knotsV);
        // Weights as the record holds them (doubles): the evaluator reads the same values.
        const std::vector<double> us = parametersOf(d, s->knotsU, s->knotCountU, U[pu], U[nu]);
        const std::vector<double> vs = parametersOf(d, s->knotsV, s->knotCountV, V[pv], V[nv]);
        for (size_t a = 0; a < us.size(); ++a) {
            const double u = us[a], v = vs[(a * 7) % vs.size()];
            const double e = dist(patchAt(s.get(), u, v), deBoorPatch(s.get(), u, v));
            ASSERT_LT(e, kFloatTolerance)
                << "trial " << trial << " degrees " << pu << " " << pv << " at " << u << ", " << v;
        }
    }
}

TEST_F(RandomRecords, PointsJustBeforeAKnotStayOnTheirSpan) {
    struct Case {
        const char* name;
        Curve curve;
        double u;
        P3 expected;
    };
    Case cases[] = {
        {"polyline corner", makeCurve(1, {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}}), 0.9995, {99.95, 0, 0}},
        {"short quadratic spans",
         makeCurve(2, {{0, 0, 0}, {1, 7, 0}, {3, -2, 5}, {80, 3, 1}, {90, 90, 0}},
                   {0, 0, 0, 0.003, 0.003, 1.003, 1.003, 1.003}),
         0.002428,
         {}},
    };
    cases[1].expected = deBoor(cases[1].curve.get(), cases[1].u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(dist(libraryPoint(c.curve.get(), c.u), c.expected), 1e-4);
        // Whatever span the caller hands in, the point is that of the span holding the parameter.
        for (int span = c.curve->degree; span < c.curve->controlCount; ++span) {
            POINT3D q;
            Calcul_Point_Segment_NURBS(c.curve.get(), span, c.u, &q);
            EXPECT_LT(dist(p3(q), c.expected), 1e-4) << span;
        }
    }
    // A bilinear patch of 3 x 2 points on [0, 1] x [0, 1], knots 0 0 0.5 1 1 in u: u = 0.4995 is on the first span.
    Patch s(patchOf(1, 1, 3, 2, [](int i, int j) {
        return POINT4D{float(i == 2 ? 10 : 10 * i), float(i == 2 ? 10 : 0) + float(j), 0, 1};
    }));
    EXPECT_LT(dist(patchAt(s.get(), 0.4995, 0.5), deBoorPatch(s.get(), 0.4995, 0.5)), 1e-5);
}
