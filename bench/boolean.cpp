// The boolean engine on whole families of operands, each result judged against a truth that does not come from
// the engine: closed-form volumes (box relations, nested and apart solids, the drilled plates, a moved box, thin
// overlaps), the volumes of a solid clipped by a plane computed here (plane cuts), or the identities
// vol(A u B) + vol(A n B) = vol(A) + vol(B) and vol(A - B) = vol(A) - vol(A n B). Each case is right, raised (the
// engine refused it) or wrong. The families: random solids, box relations, nested and apart shells, the plate
// drilled 100 times, irregular meshes against a turned copy, the plate and a 20-thick one turned at random and
// drilled, chains of 50 unions of turned boxes, solids against themselves a hair off, plane cuts, overlaps
// thinner than the clean-up. Then the timings: sphere minus sphere at two sizes, nearly coincident spheres and the
// drilled plate. Release build, one core, a tracking table current.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "bench_host.h"
#include "boolean/shapes.h"
#include "dalvex.h"
#include "garbymgr/garby.h"

using namespace booltest;

namespace {

using benchhost::Host;

// A call as a host command: a table of its own current and a recovery point set; NULL with *raised set when it
// raised.
template <class Result, class Body>
Result hostCommand(Body&& body, bool* raised) {
    GarbyTable* const outer = gGarbage;
    GarbyTable* const table = garbyNew();
    gGarbage = table;
    Result volatile result = nullptr;
    *raised = false;
    if (setjmp(gGarbyJumping) == 0) {
        result = body();
        garbyMergeTables(table, outer);
        garbyRemove(table);
    } else {
        *raised = true;
        garbyFlushMemory(table);
    }
    gGarbage = outer;
    return result;
}

// One boolean as a host command.
GEN3D* command(const GEN3D* a, const GEN3D* b, uint32_t code, bool* raised) {
    return hostCommand<GEN3D*>([&] { return boolGEN3DwithGEN3D2(a, b, code); }, raised);
}

// Signed volume by the divergence theorem over a fan of each facet.
double volume(const GEN3D* shape) {
    if (shape == nullptr) return 0;
    double v = 0;
    const int32_t* f = shape->mesh.facets;
    for (int32_t k = 0; k < shape->mesh.facetCount; ++k) {
        const int32_t n = *f++;
        const POINT3D& p0 = shape->mesh.points[f[0]];
        for (int32_t i = 1; i + 1 < n; ++i) {
            const POINT3D& p1 = shape->mesh.points[f[i]];
            const POINT3D& p2 = shape->mesh.points[f[i + 1]];
            v += (double(p0.x) * (double(p1.y) * p2.z - double(p1.z) * p2.y) -
                  double(p0.y) * (double(p1.x) * p2.z - double(p1.z) * p2.x) +
                  double(p0.z) * (double(p1.x) * p2.y - double(p1.y) * p2.x)) /
                 6;
        }
        f += n;
    }
    return v;
}

// Closed and wound, with facets.
bool closedAndWound(const GEN3D* shape) {
    return shape->mesh.facetCount > 0 && sidesBalanced(shape);
}

// Sum of the facet areas.
double surfaceArea(const GEN3D* shape) {
    double area = 0;
    const int32_t* f = shape->mesh.facets;
    for (int32_t k = 0; k < shape->mesh.facetCount; ++k) {
        const int32_t n = *f++;
        double s[3] = {0, 0, 0};
        for (int32_t i = 0; i < n; ++i) {
            const POINT3D& p = shape->mesh.points[f[i]];
            const POINT3D& q = shape->mesh.points[f[(i + 1) % n]];
            s[0] += double(p.y) * q.z - double(p.z) * q.y;
            s[1] += double(p.z) * q.x - double(p.x) * q.z;
            s[2] += double(p.x) * q.y - double(p.y) * q.x;
        }
        area += std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) / 2;
        f += n;
    }
    return area;
}

struct Tally {
    int right = 0, raised = 0, wrong = 0;
    void print(const char* name) const {
        const int total = right + raised + wrong;
        std::printf("%-40s %6d cases: right %6d (%.1f %%), raised %5d, wrong %5d\n", name, total, right,
                    total ? 100.0 * right / total : 0.0, raised, wrong);
    }
};

enum Verdict { kRight, kRaised, kWrong };

// Winding number of a closed mesh about a point (1 inside, 0 outside), summed over a fan of each facet.
double windingNumber(const GEN3D* shape, const double q[3]) {
    if (shape == nullptr) return 0;
    double w = 0;
    const int32_t* f = shape->mesh.facets;
    for (int32_t k = 0; k < shape->mesh.facetCount; ++k) {
        const int32_t n = *f++;
        auto rel = [&](int32_t i, double out[3]) {
            const POINT3D& p = shape->mesh.points[f[i]];
            out[0] = p.x - q[0], out[1] = p.y - q[1], out[2] = p.z - q[2];
        };
        double a[3], b[3], c[3];
        rel(0, a);
        for (int32_t i = 1; i + 1 < n; ++i) {
            rel(i, b);
            rel(i + 1, c);
            const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
            const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
            const double lc = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
            const double det = a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                               a[2] * (b[0] * c[1] - b[1] * c[0]);
            const double ab = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
            const double bc = b[0] * c[0] + b[1] * c[1] + b[2] * c[2];
            const double ca = c[0] * a[0] + c[1] * a[1] + c[2] * a[2];
            w += 2 * std::atan2(det, la * lb * lc + ab * lc + bc * la + ca * lb);
        }
        f += n;
    }
    return w / (4 * M_PI);
}

// A lower bound of the distance from a point to a mesh's surface (the least distance to a side or to a facet's
// plane), enough to leave out points too near a surface to be judged.
double nearSurface(const GEN3D* shape, const double q[3]) {
    double best = 1e30;
    const int32_t* f = shape->mesh.facets;
    for (int32_t k = 0; k < shape->mesh.facetCount; ++k) {
        const int32_t n = *f++;
        for (int32_t i = 0; i < n; ++i) {
            const POINT3D& p = shape->mesh.points[f[i]];
            const POINT3D& r = shape->mesh.points[f[(i + 1) % n]];
            // Distance to the side (p, r): the nearest point of a facet lies on a side or inside it.
            const double d[3] = {double(r.x) - p.x, double(r.y) - p.y, double(r.z) - p.z};
            const double e[3] = {q[0] - p.x, q[1] - p.y, q[2] - p.z};
            const double l2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            double t = l2 > 0 ? (e[0] * d[0] + e[1] * d[1] + e[2] * d[2]) / l2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double g[3] = {e[0] - t * d[0], e[1] - t * d[1], e[2] - t * d[2]};
            best = std::min(best, std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]));
        }
        const POINT3D& p0 = shape->mesh.points[f[0]];
        const POINT3D& p1 = shape->mesh.points[f[1]];
        const POINT3D& p2 = shape->mesh.points[f[2]];
        const double u[3] = {double(p1.x) - p0.x, double(p1.y) - p0.y, double(p1.z) - p0.z};
        const double v[3] = {double(p2.x) - p0.x, double(p2.y) - p0.y, double(p2.z) - p0.z};
        double nrm[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double ln = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
        if (ln > 0) {
            const double h = std::fabs((q[0] - p0.x) * nrm[0] + (q[1] - p0.y) * nrm[1] + (q[2] - p0.z) * nrm[2]) / ln;
            best = std::min(best, h);
        }
        f += n;
    }
    return best;
}

// The four results of union, intersection and both differences (NULL when empty), or false after a raise.
bool fourResults(const GEN3D* a, const GEN3D* b, GEN3D* r[4]) {
    const uint32_t codes[4] = {BOOL_UNION, BOOL_INTERSECTION, BOOL_FIRST_MINUS_SECOND, BOOL_SECOND_MINUS_FIRST};
    bool anyRaised = false;
    for (int k = 0; k < 4; ++k) {
        bool raised;
        r[k] = command(a, b, codes[k], &raised);
        anyRaised |= raised;
    }
    return !anyRaised;
}

void freeResults(GEN3D* r[4]) {
    for (int k = 0; k < 4; ++k)
        if (r[k] != nullptr) Free_GEN3D(r[k]);
}

// The four volumes of union, intersection and both differences, or a raise.
bool fourVolumes(const GEN3D* a, const GEN3D* b, double v[4]) {
    GEN3D* r[4];
    const bool ok = fourResults(a, b, r);
    for (int k = 0; k < 4; ++k) v[k] = volume(r[k]);
    freeResults(r);
    return ok;
}

// Points sampled in and around both operands, each classed by the operands and by each result: inside the union
// when inside either, the intersection when inside both, a difference when inside the first only.
bool samplesAgree(const GEN3D* a, const GEN3D* b, GEN3D* const r[4], std::mt19937& rng, int samples) {
    auto boxOf = [](const GEN3D* g) {
        BOX bx{1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
        for (int32_t i = 0; i < g->mesh.pointCount; ++i) {
            const POINT3D& p = g->mesh.points[i];
            bx.xmin = std::min(bx.xmin, p.x), bx.xmax = std::max(bx.xmax, p.x);
            bx.ymin = std::min(bx.ymin, p.y), bx.ymax = std::max(bx.ymax, p.y);
            bx.zmin = std::min(bx.zmin, p.z), bx.zmax = std::max(bx.zmax, p.z);
        }
        return bx;
    };
    const BOX boxes[2] = {boxOf(a), boxOf(b)};
    for (int s = 0; s < samples; ++s) {
        const BOX& bx = boxes[s % 2];
        std::uniform_real_distribution<double> x(bx.xmin - 5, bx.xmax + 5), y(bx.ymin - 5, bx.ymax + 5),
            z(bx.zmin - 5, bx.zmax + 5);
        const double q[3] = {x(rng), y(rng), z(rng)};
        if (nearSurface(a, q) < 0.01 || nearSurface(b, q) < 0.01) continue;
        const bool inA = windingNumber(a, q) > 0.5, inB = windingNumber(b, q) > 0.5;
        const bool expected[4] = {inA || inB, inA && inB, inA && !inB, inB && !inA};
        for (int k = 0; k < 4; ++k) {
            const double w = windingNumber(r[k], q);
            if ((std::fabs(w - 1) < 1e-3) != expected[k] || (std::fabs(w) >= 1e-3 && std::fabs(w - 1) >= 1e-3))
                return false;
        }
    }
    return true;
}

Verdict judgeIdentities(const GEN3D* a, const GEN3D* b, std::mt19937* sampler = nullptr) {
    GEN3D* r[4];
    if (!fourResults(a, b, r)) {
        freeResults(r);
        return kRaised;
    }
    double v[4];
    for (int k = 0; k < 4; ++k) v[k] = volume(r[k]);
    const double va = volume(a), vb = volume(b), tolerance = 1e-4 * std::max(v[0], 1e-9);
    bool ok = std::fabs(v[0] + v[1] - va - vb) < tolerance && std::fabs(v[2] - (va - v[1])) < tolerance &&
              std::fabs(v[3] - (vb - v[1])) < tolerance;
    if (ok && sampler != nullptr) ok = samplesAgree(a, b, r, *sampler, 24);
    freeResults(r);
    return ok ? kRight : kWrong;
}

Verdict judgeKnown(const GEN3D* a, const GEN3D* b, const double truth[4]) {
    double v[4];
    if (!fourVolumes(a, b, v)) return kRaised;
    for (int k = 0; k < 4; ++k)
        if (std::fabs(v[k] - truth[k]) > 1e-4 * std::max(truth[0], 1e-9)) return kWrong;
    return kRight;
}

void count(Tally& t, Verdict v) {
    (v == kRight ? t.right : v == kRaised ? t.raised : t.wrong)++;
}

void randomFamily(int cases) {
    std::mt19937 rng(2026), sampler(7);
    Tally t;
    for (int k = 0; k < cases; ++k) {
        GEN3D* a = randomSolid(rng, static_cast<int>(rng() % 4));
        GEN3D* b = randomSolid(rng, static_cast<int>(rng() % 4));
        const Verdict verdict = judgeIdentities(a, b, &sampler);
        if (verdict != kRight && std::getenv("BOOL_BENCH_LIST") != nullptr)
            std::printf("  random case %d: %s\n", k, verdict == kRaised ? "raised" : "wrong");
        count(t, verdict);
        Free_GEN3D(a);
        Free_GEN3D(b);
    }
    t.print("random boxes, prisms, stars, spheres");
}

void boxRelations() {
    // The 13 relations of an interval to [0, 20].
    const double intervals[13][2] = {{-15, -5}, {-10, 0}, {-10, 10}, {-10, 20}, {-10, 30}, {0, 10}, {0, 20},
                                     {0, 30},   {5, 15},  {10, 20},  {10, 30},  {20, 30},  {25, 35}};
    Tally t;
    GEN3D* a = box(0, 0, 0, 20, 20, 20);
    for (int i = 0; i < 13; ++i)
        for (int j = 0; j < 13; ++j)
            for (int k = 0; k < 13; ++k) {
                const double* x = intervals[i];
                const double* y = intervals[j];
                const double* z = intervals[k];
                GEN3D* b = box(x[0], y[0], z[0], x[1], y[1], z[1]);
                auto overlap = [](const double* s) {
                    return std::max(0.0, std::min(20.0, s[1]) - std::max(0.0, s[0]));
                };
                const double vi = overlap(x) * overlap(y) * overlap(z);
                const double va = 8000, vb = (x[1] - x[0]) * (y[1] - y[0]) * (z[1] - z[0]);
                const double truth[4] = {va + vb - vi, vi, va - vi, vb - vi};
                const Verdict verdict = judgeKnown(a, b, truth);
                if (verdict != kRight && std::getenv("BOOL_BENCH_LIST") != nullptr)
                    std::printf("  %s: B = [%g,%g]x[%g,%g]x[%g,%g]\n", verdict == kRaised ? "raised" : "wrong", x[0],
                                x[1], y[0], y[1], z[0], z[1]);
                count(t, verdict);
                Free_GEN3D(b);
            }
    Free_GEN3D(a);
    t.print("axis-aligned boxes, 13 x 13 x 13 relations");
}

double groupVolume(const GEN3D* g) {
    double v = 0;
    for (const GEN3D* c = g->firstChild; c != nullptr; c = c->next) v += volume(c);
    return v;
}

void nestedApartShells() {
    Tally t;
    struct Case {
        double a[6], b[6];
    };
    const Case cases[] = {{{0, 0, 0, 100, 100, 100}, {20, 20, 20, 60, 60, 60}},
                          {{20, 20, 20, 60, 60, 60}, {0, 0, 0, 100, 100, 100}},
                          {{0, 0, 0, 50, 50, 50}, {80, 80, 80, 120, 120, 120}},
                          {{0, 0, 0, 100, 100, 100}, {10, 10, 10, 90, 90, 90}}};
    for (const Case& c : cases) {
        GEN3D* a = box(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5]);
        GEN3D* b = box(c.b[0], c.b[1], c.b[2], c.b[3], c.b[4], c.b[5]);
        double vi = 1;
        for (int k = 0; k < 3; ++k) vi *= std::max(0.0, std::min(c.a[k + 3], c.b[k + 3]) - std::max(c.a[k], c.b[k]));
        const double va = volume(a), vb = volume(b);
        const double truth[4] = {va + vb - vi, vi, va - vi, vb - vi};
        count(t, judgeKnown(a, b, truth));
        Free_GEN3D(a);
        Free_GEN3D(b);
    }
    // Several shells: two boxes in a group, one crossed by B, one apart from it; and one inside it.
    for (int placement = 0; placement < 3; ++placement) {
        GEN3D* a = dvxtest::groupOf({box(0, 0, 0, 40, 40, 40), box(100, 0, 0, 140, 40, 40)});
        GEN3D* b = placement == 0   ? box(20, 20, 20, 60, 60, 60)
                   : placement == 1 ? box(-10, -10, -10, 150, 50, 50)
                                    : box(90, -10, -10, 150, 50, 50);
        double truth[4];
        const double va = groupVolume(a), vb = volume(b);
        const double vi = placement == 0 ? 8000 : placement == 1 ? va : 64000;
        truth[0] = va + vb - vi, truth[1] = vi, truth[2] = va - vi, truth[3] = vb - vi;
        count(t, judgeKnown(a, b, truth));
        Free_GEN3D(a);
        Free_GEN3D(b);
    }
    t.print("nested, apart, several shells");
}

// A plate 200 x 200 x thickness drilled 100 times in turn by 24-sided cylinders, alternately overshooting and
// flush, everything in one pose; each hole is right or wrong, and the holes after a raise count as raised.
// Returns the seconds and the holes made.
double drillPlate(Tally* t, double thickness = 10, const Pose& pose = {}, int* made = nullptr) {
    GEN3D* plate = drilledPlateBlank(thickness, pose);
    const auto start = std::chrono::steady_clock::now();
    int k = 0;
    for (; k < 100; ++k) {
        GEN3D* drill = plateDrill(k, thickness, pose);
        bool raised;
        GEN3D* next = command(plate, drill, BOOL_FIRST_MINUS_SECOND, &raised);
        Free_GEN3D(drill);
        if (next == nullptr) break;
        Free_GEN3D(plate);
        plate = next;
        const double truth = drilledPlateVolume(thickness, k + 1);
        if (t != nullptr) count(*t, std::fabs(volume(plate) - truth) < 1e-4 * truth ? kRight : kWrong);
    }
    if (t != nullptr) t->raised += 100 - k;
    if (made != nullptr) *made = k;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Free_GEN3D(plate);
    return seconds;
}

double drilledPlate(Tally* t) {
    return drillPlate(t);
}

// The plate and a 20-thick one, each turned by seeded random rotations (and moved), drilled 100 times.
void turnedPlates(int poses) {
    for (double thickness : {10.0, 20.0}) {
        std::mt19937 rng(thickness == 10 ? 17 : 18);
        Tally t;
        for (int k = 0; k < poses; ++k) {
            const Pose pose = randomPose(rng, 100);
            int made = 0;
            drillPlate(&t, thickness, pose, &made);
            if (made < 100 && std::getenv("BOOL_BENCH_LIST") != nullptr)
                std::printf("  %g-thick plate, pose %d: raised at hole %d\n", thickness, k, made + 1);
        }
        t.print(thickness == 10 ? "turned plates drilled 100 times (holes)" : "turned 20-thick plates (holes)");
    }
}

// Chains of 50 unions of randomly turned boxes, each overlapping the last: every step keeps
// vol(U u B) + vol(U n B) = vol(U) + vol(B); a chain is right when all its steps are.
void turnedBoxChains(int seeds) {
    Tally t;
    for (int seed = 0; seed < seeds; ++seed) {
        std::mt19937 rng(1000 + seed);
        double centre[3] = {0, 0, 0};
        GEN3D* chain = chainBox(rng, centre);
        Verdict verdict = kRight;
        for (int k = 1; k < 50 && verdict == kRight; ++k) {
            GEN3D* next = chainBox(rng, centre);
            bool raisedU, raisedI;
            GEN3D* u = command(chain, next, BOOL_UNION, &raisedU);
            GEN3D* i = command(chain, next, BOOL_INTERSECTION, &raisedI);
            if (raisedU || raisedI || u == nullptr) {
                verdict = raisedU || raisedI ? kRaised : kWrong;
            } else {
                const double vu = volume(u), vi = volume(i), va = volume(chain), vb = volume(next);
                if (std::fabs(vu + vi - va - vb) > 1e-5 * (va + vb)) verdict = kWrong;
            }
            if (i != nullptr) Free_GEN3D(i);
            Free_GEN3D(next);
            if (u != nullptr) {
                Free_GEN3D(chain);
                chain = u;
            }
            if (verdict != kRight && std::getenv("BOOL_BENCH_LIST") != nullptr)
                std::printf("  chain %d: %s at union %d\n", seed, verdict == kRaised ? "raised" : "wrong", k);
        }
        count(t, verdict);
        Free_GEN3D(chain);
    }
    t.print("chains of 50 unions of turned boxes");
}

// A solid against itself turned about its centre by 1e-6 to 1e-3 radians, or moved by 1e-6 to 1e-3: union,
// intersection and A minus B. A moved box has closed-form volumes (from its float corners); the others keep the
// identities, with the difference no larger than the surface swept by the move. Tolerances follow from floats
// at the solid's size over its surface.
void nearlyItself() {
    std::mt19937 rng(31);
    Tally t;
    const char* names[3] = {"box", "sphere", "gear"};
    for (int kind = 0; kind < 3; ++kind) {
        GEN3D* a = kind == 0   ? box(-50, -50, -50, 50, 50, 50)
                   : kind == 1 ? sphere(50, 48, 24)
                               : triangulated(2, 64, 50);
        const double va = volume(a), area = surfaceArea(a), radius = 87;
        const double tolerance = area * 50 * 4e-7;
        for (int turned = 0; turned < 2; ++turned)
            for (double amount : {1e-6, 1e-5, 1e-4, 1e-3}) {
                GEN3D* b = Copy_GEN3D(a);
                Pose pose;
                if (turned) {
                    pose = turnBy(rng, amount);
                } else {
                    std::normal_distribution<double> g;
                    double m[3] = {g(rng), g(rng), g(rng)};
                    const double l = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
                    for (int k = 0; k < 3; ++k) pose.move[k] = m[k] / l * amount;
                }
                for (int32_t k = 0; k < b->mesh.pointCount; ++k) {
                    POINT3D& p = b->mesh.points[k];
                    const POINT4D q = pose.apply(p.x, p.y, p.z);
                    p = POINT3D{q.x, q.y, q.z};
                }
                const uint32_t codes[3] = {BOOL_UNION, BOOL_INTERSECTION, BOOL_FIRST_MINUS_SECOND};
                double v[3];
                bool raised = false;
                for (int c = 0; c < 3; ++c) {
                    bool r;
                    GEN3D* result = command(a, b, codes[c], &r);
                    raised |= r;
                    v[c] = volume(result);
                    if (result != nullptr) Free_GEN3D(result);
                }
                Verdict verdict = kRight;
                if (raised) {
                    verdict = kRaised;
                } else if (kind == 0 && !turned) {
                    double vi = 1;
                    for (int axis = 0; axis < 3; ++axis) {
                        float lo = 1e30f, hi = -1e30f;
                        for (int32_t k = 0; k < b->mesh.pointCount; ++k) {
                            const float x = axis == 0   ? b->mesh.points[k].x
                                            : axis == 1 ? b->mesh.points[k].y
                                                        : b->mesh.points[k].z;
                            lo = std::min(lo, x), hi = std::max(hi, x);
                        }
                        vi *= std::min(50.0, double(hi)) - std::max(-50.0, double(lo));
                    }
                    const double truth[3] = {2 * va - vi, vi, va - vi};
                    for (int c = 0; c < 3; ++c)
                        if (std::fabs(v[c] - truth[c]) > tolerance) verdict = kWrong;
                } else {
                    const double swept = area * amount * (turned ? radius : 1);
                    if (std::fabs(v[0] + v[1] - 2 * va) > tolerance || std::fabs(v[2] - (va - v[1])) > tolerance ||
                        v[2] < -tolerance || v[2] > swept + tolerance)
                        verdict = kWrong;
                }
                if (verdict != kRight && std::getenv("BOOL_BENCH_LIST") != nullptr)
                    std::printf("  %s %s by %g: %s (%.4f %.4f %.4f of %.4f)\n", names[kind],
                                turned ? "turned" : "moved", amount, verdict == kRaised ? "raised" : "wrong", v[0],
                                v[1], v[2], va);
                count(t, verdict);
                Free_GEN3D(b);
            }
        Free_GEN3D(a);
    }
    t.print("solids against themselves a hair off");
}

// Plane cuts of boxes, spheres and gears of 1 to 1,000 units by three points 0.01 to 100 apart, the plane
// through the solid at a random slant: both pieces closed and wound, each with the volume of the solid clipped
// to its side in the bench.
void planeCuts() {
    std::mt19937 rng(41);
    Tally t;
    for (double size : {1.0, 10.0, 100.0, 1000.0})
        for (int kind = 0; kind < 3; ++kind) {
            GEN3D* solid = kind == 0   ? box(-size / 2, -size / 3, -size / 4, size / 2, size / 3, size / 4)
                           : kind == 1 ? sphere(size / 2, 32, 16)
                                       : triangulated(2, 40, size / 2);
            for (double spread : {0.01, 0.1, 1.0, 10.0, 100.0}) {
                // The first piece lies on the side the normal points to, the second behind the plane.
                const PlaneCut cut = randomPlaneCut(rng, solid, size, spread);
                const double* truth = cut.truth;
                bool raised;
                GEN3D** pieces =
                    hostCommand<GEN3D**>([&] { return Couper(solid, &cut.p0, &cut.p1, &cut.p2); }, &raised);
                Verdict verdict = kRight;
                const double tolerance = 1e-5 * volume(solid) + 1e-6 * size * size * size;
                int made = 0;
                for (GEN3D** p = pieces; p != nullptr && *p != nullptr; ++p) ++made;
                if (raised) {
                    verdict = kRaised;
                } else if (made != 2) {
                    verdict = kWrong;
                } else {
                    for (int k = 0; k < 2; ++k)
                        if (!closedAndWound(pieces[k]) || std::fabs(volume(pieces[k]) - truth[k]) > tolerance)
                            verdict = kWrong;
                }
                if (verdict != kRight && std::getenv("BOOL_BENCH_LIST") != nullptr)
                    std::printf(
                        "  cut of kind %d, size %g, points %g apart: %s (%d pieces: %.6g, %.6g of %.6g, %.6g)\n", kind,
                        size, spread, verdict == kRaised ? "raised" : "wrong", made, made > 0 ? volume(pieces[0]) : 0.0,
                        made > 1 ? volume(pieces[1]) : 0.0, truth[0], truth[1]);
                for (GEN3D** p = pieces; p != nullptr && *p != nullptr; ++p) Free_GEN3D(*p);
                if (pieces != nullptr) Free(pieces);
                count(t, verdict);
            }
            Free_GEN3D(solid);
        }
    t.print("plane cuts of boxes, spheres, gears");
}

// Overlaps thinner and thicker than the clean-up distance (0.001): the intersection of [0,100]^3 with a box
// flush past one face, turned or not. Right is the slab's volume or an empty result within float precision;
// a raise is honest; a result of another volume, or open, is wrong.
void thinOverlaps() {
    std::mt19937 rng(53);
    Tally t;
    for (int turned = 0; turned < 2; ++turned)
        for (double thickness : {1e-4, 5e-4, 1e-3, 2e-3, 5e-3, 1e-2, 1e-1}) {
            const Pose pose = turned ? randomPose(rng, 50) : Pose{};
            GEN3D* a = box(0, 0, 0, 100, 100, 100, pose);
            GEN3D* b = box(100 - thickness, 10, 10, 200, 90, 90, pose);
            bool raised;
            GEN3D* r = command(a, b, BOOL_INTERSECTION, &raised);
            const double truth = thickness * 6400, tolerance = 6400 * 100 * 1.2e-7 * 4;
            Verdict verdict = kRight;
            if (raised)
                verdict = kRaised;
            else if (r != nullptr && !closedAndWound(r))
                verdict = kWrong;
            else if (std::fabs(volume(r) - truth) > tolerance + 1e-4 * truth)
                verdict = kWrong;
            if (verdict != kRight && std::getenv("BOOL_BENCH_LIST") != nullptr)
                std::printf("  overlap %g thick%s: %s (%.5f of %.5f)\n", thickness, turned ? ", turned" : "",
                            verdict == kRaised ? "raised" : "wrong", volume(r), truth);
            if (r != nullptr) Free_GEN3D(r);
            count(t, verdict);
            Free_GEN3D(a);
            Free_GEN3D(b);
        }
    t.print("overlaps thinner and thicker than 0.001");
}

void irregularMeshes(int cases) {
    std::mt19937 rng(99);
    Tally t;
    for (int k = 0; k < cases; ++k) {
        // 500 to 15,000 facets: a bumpy sphere has about 4 n^2 of them, a torus 4 n^2, a gear 8 n.
        const int kind = k % 3;
        const double facets = 500 + static_cast<double>(rng() % 14501);
        const int n = kind == 2 ? static_cast<int>(facets / 8) : static_cast<int>(std::lround(std::sqrt(facets / 4)));
        GEN3D* a = triangulated(kind, n, 60);
        GEN3D* b = turnedCopy(a, rng);
        // BOOL_BENCH_CASE=k: that case alone.
        if (const char* only = std::getenv("BOOL_BENCH_CASE"); only != nullptr && std::atoi(only) != k) {
            Free_GEN3D(a);
            Free_GEN3D(b);
            continue;
        }
        const Verdict verdict = judgeIdentities(a, b);
        if (verdict != kRight && std::getenv("BOOL_BENCH_LIST") != nullptr)
            std::printf("  irregular case %d (kind %d, n %d, %d facets): %s\n", k, kind, n, a->mesh.facetCount,
                        verdict == kRaised ? "raised" : "wrong");
        count(t, verdict);
        Free_GEN3D(a);
        Free_GEN3D(b);
    }
    t.print("bumpy spheres, tori, gears vs turned copy");
}

// One boolean of two spheres of radius 100, `around` x `around / 2` quads, the second moved, timed.
void timeSpheres(benchmark::State& state, double dx, double dy, double dz, uint32_t code) {
    Host host;
    const int around = static_cast<int>(state.range(0)), down = around / 2;
    Pose moved;
    moved.move[0] = dx, moved.move[1] = dy, moved.move[2] = dz;
    GEN3D* a = sphere(100, around, down);
    GEN3D* b = sphere(100, around, down, moved);
    for (auto _ : state) {
        bool raised;
        GEN3D* r = command(a, b, code, &raised);
        if (r != nullptr)
            Free_GEN3D(r);
        else
            state.SkipWithError(raised ? "raised" : "no result");
    }
    Free_GEN3D(a);
    Free_GEN3D(b);
}

// Sphere minus sphere, centres 80 apart.
void SphereMinusSphere(benchmark::State& state) {
    timeSpheres(state, 80, 0, 0, BOOL_FIRST_MINUS_SECOND);
}
BENCHMARK(SphereMinusSphere)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond);

// A sphere united with a copy of itself moved by 1e-5 (the operands nearly coincide everywhere): 1,250 to 50,000
// quads.
void NearlyCoincidentSpheres(benchmark::State& state) {
    const double step = 1e-5 / std::sqrt(3.0);
    timeSpheres(state, step, step, step, BOOL_UNION);
}
BENCHMARK(NearlyCoincidentSpheres)->Arg(50)->Arg(100)->Arg(200)->Arg(316)->Unit(benchmark::kMillisecond)->Iterations(1);

void DrilledPlate(benchmark::State& state) {
    Host host;
    for (auto _ : state) benchmark::DoNotOptimize(drilledPlate(nullptr));
}
BENCHMARK(DrilledPlate)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // BOOL_BENCH_TIMINGS=1: the timings only; BOOL_BENCH_FAMILIES=name,name: those families only.
    if (std::getenv("BOOL_BENCH_TIMINGS") == nullptr) {
        Host host;
        const bool quick = std::getenv("BOOL_BENCH_QUICK") != nullptr;
        const char* only = std::getenv("BOOL_BENCH_FAMILIES");
        auto wanted = [&](const char* name) { return only == nullptr || std::strstr(only, name) != nullptr; };
        if (wanted("random")) randomFamily(quick ? 50 : 1000);
        if (wanted("relations")) boxRelations();
        if (wanted("nested")) nestedApartShells();
        if (wanted("plate")) {
            Tally plate;
            drilledPlate(&plate);
            plate.print("plate drilled 100 times in turn");
        }
        if (wanted("irregular")) irregularMeshes(quick ? 6 : 24);
        if (wanted("turned")) turnedPlates(quick ? 2 : 20);
        if (wanted("chains")) turnedBoxChains(quick ? 3 : 25);
        if (wanted("itself")) nearlyItself();
        if (wanted("cuts")) planeCuts();
        if (wanted("thin")) thinOverlaps();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
