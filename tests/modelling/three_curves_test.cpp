// Three-curve shapes, section lofts, the two-polyline loft and the double-profile sweep.
#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "fixtures.h"

using namespace modelling_test;

namespace {

struct Stations {
    std::vector<int32_t> index;
    std::vector<float> distance;
};

Stations listOf(const PSC_STATION* node) {
    Stations s;
    for (; node; node = node->next) s.index.push_back(node->station), s.distance.push_back(node->distance);
    return s;
}

int32_t entryCount(GEN3D* const* curves) {
    int32_t n = 0;
    while (curves && curves[n]) ++n;
    return n;
}

void freeList(PSC_STATION* node) {
    while (node) {
        PSC_STATION* next = node->next;
        Free(node);
        node = next;
    }
}

void freeRecord(infos_psc& infos) {
    freeList(infos.stations);
    if (infos.stationCurves) {
        Free_Array_GEN3D(infos.stationCurves);
        Free(infos.stationCurves);
    }
    infos = infos_psc{};
}

std::vector<POINT3D> xs(std::initializer_list<float> values, float y = 0, float z = 0) {
    std::vector<POINT3D> p;
    for (float x : values) p.push_back({x, y, z});
    return p;
}

// A station curve along x, a width curve at the level z = 2 whose y is a tent 1 - 2 - 1 with its peak at
// x = 1.5 (between stations, so a station must be inserted there) and a closed unit square section across x.
// The shape is the prism under the tent: volume = height 2 x the tent's area 6.
// The width curve may be given running backwards (it is turned to start at the station curve's start).
struct Prism {
    explicit Prism(POINT3D at = {0, 0, 0}, bool backwards = false) : at(at), backwards(backwards) {}
    std::vector<POINT3D> moved(std::vector<POINT3D> p) const {
        for (POINT3D& q : p) q = POINT3D{q.x + at.x, q.y + at.y, q.z + at.z};
        return p;
    }
    std::vector<POINT3D> widthPoints() const {
        std::vector<POINT3D> p = moved({{0, 1, 2}, {1.5f, 2, 2}, {4, 1, 2}});
        if (backwards) std::reverse(p.begin(), p.end());
        return p;
    }
    POINT3D at;
    bool backwards;
    GEN3D* stations = makeCurve(moved(xs({0, 1, 2, 3, 4})), true);
    GEN3D* width = makeCurve(widthPoints(), true);
    GEN3D* section = makeCurve(moved({{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}), false);
    static constexpr double kVolume = 12;
    ~Prism() {
        for (GEN3D* c : {stations, width, section}) Free_GEN3D(c);
    }
};

double absVolume(const GEN3D* shape) {
    return std::fabs(dvxtest::signedVolume(shape));
}

bool hasPoint(const GEN3D* object, const POINT3D& p, double tolerance = 1e-4) {
    for (int32_t i = 0; i < object->mesh.pointCount; ++i)
        if (dist(object->mesh.points[i], p) < tolerance) return true;
    return false;
}

// Closed and consistently wound, the repeated apex of a fan facet ([4, a, b, apex, apex]) aside: every other
// directed side occurs once and its reverse once.
bool closedApartFromApexes(const GEN3D* shape) {
    std::vector<std::pair<int32_t, int32_t>> directed;
    const int32_t* f = shape->mesh.facets;
    for (const int32_t* end = f + shape->mesh.facetListLength; f < end; f += 1 + f[0])
        for (int i = 0; i < f[0]; ++i)
            if (f[1 + i] != f[1 + (i + 1) % f[0]]) directed.push_back({f[1 + i], f[1 + (i + 1) % f[0]]});
    std::sort(directed.begin(), directed.end());
    if (std::adjacent_find(directed.begin(), directed.end()) != directed.end()) return false;
    for (const auto& [a, b] : directed)
        if (!std::binary_search(directed.begin(), directed.end(), std::make_pair(b, a))) return false;
    return true;
}

}  // namespace

TEST_F(Modelling, InterpoleXCourbeInsertsInsideSegmentsOnly) {
    struct Case {
        const char* name;
        std::vector<POINT3D> reference, curve;
        std::vector<float> outX;
        std::vector<int32_t> index;
        std::vector<float> distance;
    };
    const Case cases[] = {
        {"two stations in one segment, equal distances in insertion order",
         xs({0, 1, 2, 3}),
         xs({0, 3}),
         {0, 1, 2, 3},
         {1, 2},
         {1, 1}},
        {"a reference x on a curve point inserts nothing", xs({0, 1.00005f, 2}), xs({0, 1, 2}), {0, 1, 2}, {}, {}},
        {"sorted by distance to the nearer end",
         xs({0, 0.5f, 2.8f}),
         xs({0, 3}),
         {0, 0.5f, 2.8f, 3},
         {2, 1},
         {0.2f, 0.5f}},
        // Reference points before the segment's start would be extrapolated: they are passed over.
        {"a reference running backwards is passed over", xs({0, -1, -2}), xs({0, 3}), {0, 3}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GEN3D* reference = makeCurve(c.reference, true);
        std::vector<POINT3D> curvePoints = c.curve;
        for (POINT3D& p : curvePoints) p.y = 2 * p.x, p.z = 1 - p.x;  // a line, so inserted points lie on it
        GEN3D* curve = makeCurve(curvePoints, true);
        GEN3D* out = Init_GEN3D(GEN3D_CURVE | GEN3D_OPEN, nullptr);
        PSC_STATION* list = Interpole_X_courbe(reference, curve, out);
        ASSERT_EQ(out->mesh.pointCount, int32_t(c.outX.size()));
        for (size_t i = 0; i < c.outX.size(); ++i) {
            const POINT3D& p = out->mesh.points[i];
            EXPECT_NEAR(p.x, c.outX[i], 1e-5);
            EXPECT_NEAR(p.y, 2 * p.x, 1e-5);
            EXPECT_NEAR(p.z, 1 - p.x, 1e-5);
        }
        EXPECT_TRUE(dvxtest::meshIsSound(out));
        const Stations s = listOf(list);
        EXPECT_EQ(s.index, c.index);
        ASSERT_EQ(s.distance.size(), c.distance.size());
        for (size_t i = 0; i < s.distance.size(); ++i) EXPECT_NEAR(s.distance[i], c.distance[i], 1e-5);
        EXPECT_EQ(list == nullptr, c.index.empty());
        freeList(list);
        for (GEN3D* o : {reference, curve, out}) Free_GEN3D(o);
    }
}

TEST_F(Modelling, LoftDegreeStepsAndNeverFallsBelowOne) {
    int32_t d = BaisserDegreInter();
    while (d > 1) d = BaisserDegreInter();
    EXPECT_EQ(BaisserDegreInter(), 1);
    AugmenterDegreInter();
    AugmenterDegreInter();
    EXPECT_EQ(BaisserDegreInter(), 2);  // back at the value it has at load
}

TEST_F(Modelling, AjusterCourbesTurnsACurveToRunWithThePreviousOne) {
    const auto square = polygon(4, 1, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    // A closed curve runs backwards from the same first point.
    auto reversed = [](std::vector<POINT3D> p, bool open) {
        std::reverse(p.begin() + (open ? 0 : 1), p.end());
        return p;
    };
    struct Case {
        const char* name;
        std::vector<POINT3D> previous;
        bool previousOpen;
        std::vector<POINT3D> curve;
        bool curveOpen, reverses;
    };
    const Case cases[] = {
        {"closed curves of opposite normals", square, false,
         reversed(polygon(4, 2, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}), false), false, true},
        {"closed curves of one normal", square, false, polygon(4, 2, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}), false, false},
        {"open curves, start nearer the other's end", xs({0, 1, 2}), true, xs({2, 1, 0}, 1), true, true},
        {"open curves running alike", xs({0, 1, 2}), true, xs({0, 1, 2}, 1), true, false},
        {"an open and a closed curve", xs({0, 1, 2}), true, square, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GEN3D* previous = makeCurve(tilted(c.previous), c.previousOpen);
        GEN3D* curve = makeCurve(tilted(c.curve), c.curveOpen);
        const std::vector<POINT3D> before = pointsOf(curve);
        Ajuster_courbes(previous, curve);
        EXPECT_TRUE(samePoints(pointsOf(curve), c.reverses ? reversed(before, c.curveOpen) : before));
        Free_GEN3D(previous);
        Free_GEN3D(curve);
    }
}

TEST_F(Modelling, ConstruitGeodeLoftsSectionsOrientedAlike) {
    // Three octagons standing over each other, the middle one running the other way: once oriented, the open
    // loft is a consistently wound tube whose area is the octagon's perimeter times the height.
    std::vector<GEN3D*> curves;
    for (int l = 0; l < 3; ++l) {
        auto ring = polygon(8, 1, {0, 0, float(l)}, {1, 0, 0}, {0, 1, 0});
        if (l == 1) std::reverse(ring.begin() + 1, ring.end());
        curves.push_back(makeCurve(tilted(ring), false));
    }
    curves.push_back(nullptr);
    GEN3D* loft = Construit_geode(curves.data(), nullptr, 2, nullptr);
    ASSERT_NE(loft, nullptr);
    EXPECT_EQ(loft->mesh.pointCount, 24);
    EXPECT_EQ(loft->mesh.facetCount, 16);
    EXPECT_TRUE(dvxtest::meshIsSound(loft, {false, true}));
    EXPECT_NEAR(dvxtest::surfaceArea(loft), 8 * 2 * std::sin(kPi / 8) * 2, 1e-3);
    Free_GEN3D(loft);

    // A curve with fewer points is resampled to the largest count.
    GEN3D* hexagon = makeCurve(tilted(polygon(6, 1, {0, 0, 3}, {1, 0, 0}, {0, 1, 0})), false);
    GEN3D* mixed[] = {curves[0], hexagon, nullptr};
    const std::vector<POINT3D> hexagonBefore = pointsOf(hexagon);
    loft = Construit_geode(mixed, nullptr, 2, nullptr);
    ASSERT_NE(loft, nullptr);
    EXPECT_EQ(loft->mesh.pointCount, 16);
    EXPECT_TRUE(dvxtest::meshIsSound(loft, {false, true}));
    EXPECT_EQ(hexagon->mesh.pointCount, 6);
    Free_GEN3D(loft);

    // Mode 1 turns the last section against the one before it; keep = 2 leaves it as it is.
    GEN3D* pair[] = {curves[0], curves[2], nullptr};
    const std::vector<POINT3D> last = pointsOf(curves[2]);
    const int32_t keep[] = {0, 2};
    loft = Construit_geode(pair, nullptr, 1, keep);
    EXPECT_TRUE(samePoints(pointsOf(curves[2]), last));
    Free_GEN3D(loft);
    loft = Construit_geode(pair, nullptr, 1, nullptr);
    EXPECT_FALSE(samePoints(pointsOf(curves[2]), last));
    Free_GEN3D(loft);

    // One section is no loft.
    GEN3D* single[] = {curves[0], nullptr};
    EXPECT_EQ(Construit_geode(single, nullptr, 2, nullptr), nullptr);
    for (GEN3D* c : curves)
        if (c) Free_GEN3D(c);
    Free_GEN3D(hexagon);
    (void)hexagonBefore;
}

TEST_F(Modelling, OrthoGeodeJoinsTheFirstCurveToItsFeetOnTheSecond) {
    // The feet of (0.5, 1), (1.5, 1), (2.5, 1) on the segment from (0, 0) to (3, 0): the loft is the trapezoid
    // between the two lines, of area (2 + 3) / 2.
    struct Case {
        const char* name;
        bool tiltIt;
    };
    for (const Case& c : {Case{"in the xy plane", false}, Case{"tilted and away from the origin", true}}) {
        SCOPED_TRACE(c.name);
        auto place = [&](std::vector<POINT3D> p) { return c.tiltIt ? tilted(p) : p; };
        GEN3D* first = makeCurve(place(xs({0.5f, 1.5f, 2.5f}, 1)), true);
        GEN3D* second = makeCurve(place(xs({0, 3})), true);
        const std::vector<POINT3D> before = pointsOf(second);
        GEN3D* loft = Ortho_Geode_REP3D(first, second);
        ASSERT_NE(loft, nullptr);
        EXPECT_TRUE(dvxtest::meshIsSound(loft, {false, true}));
        EXPECT_NEAR(dvxtest::surfaceArea(loft), 2.5, 1e-3);
        for (float x : {0.5f, 1.5f, 2.5f}) EXPECT_TRUE(hasPoint(loft, place(xs({x}))[0], 1e-3)) << x;
        EXPECT_TRUE(samePoints(pointsOf(second), before));
        Free_GEN3D(loft);
        Free_GEN3D(first);
        Free_GEN3D(second);
    }
    // Feet taken in any order go onto the edges that hold them, in order along the second curve: its line in the
    // loft runs straight from one end to the other through every foot.
    struct Backwards {
        const char* name;
        std::vector<float> second;
    };
    for (const Backwards& c :
         {Backwards{"each foot on its own edge", {0, 1, 2, 3}}, Backwards{"every foot on one edge", {0, 3}}}) {
        for (bool tiltIt : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (tiltIt ? ", tilted" : ""));
            auto place = [&](POINT3D p) { return tiltIt ? tilt(p) : p; };
            std::vector<POINT3D> firstPts, secondPts;
            for (float x : {2.5f, 1.5f, 0.5f}) firstPts.push_back(place({x, 1, 0}));
            for (float x : c.second) secondPts.push_back(place({x, 0, 0}));
            GEN3D* first = makeCurve(firstPts, true);
            GEN3D* second = makeCurve(secondPts, true);
            GEN3D* loft = Ortho_Geode_REP3D(first, second);
            ASSERT_NE(loft, nullptr);
            EXPECT_TRUE(dvxtest::meshIsSound(loft));
            const int32_t v = loft->mesh.pointsPerRow;
            ASSERT_EQ(v, int32_t(c.second.size()) + 3);
            const POINT3D start = place({0, 0, 0}), end = place({3, 0, 0});
            double previous = -1;
            for (int32_t k = 0; k < v; ++k) {
                const POINT3D& q = loft->mesh.points[v + k];
                const double along = dist(q, start);
                EXPECT_NEAR(along + dist(q, end), 3, 1e-4) << k;  // on the second curve
                EXPECT_GT(along, previous) << k;                  // and in order along it
                previous = along;
            }
            for (float x : {0.5f, 1.5f, 2.5f}) EXPECT_TRUE(hasPoint(loft, place({x, 0, 0}), 1e-4)) << x;
            for (GEN3D* o : {first, second, loft}) Free_GEN3D(o);
        }
    }
    // A corner of the inner square is as near the bottom edge as the left one: the earlier edge takes the foot,
    // and the closed second curve restarts at that first foot.
    GEN3D* inner = makeCurve({{0.4f, 0.4f, 0}, {0.6f, 0.4f, 0}, {0.6f, 0.6f, 0}, {0.4f, 0.6f, 0}}, false);
    GEN3D* outer = makeCurve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, false);
    GEN3D* ring = Ortho_Geode_REP3D(inner, outer);
    ASSERT_NE(ring, nullptr);
    ASSERT_EQ(ring->mesh.pointCount, 16);
    EXPECT_LT(dist(ring->mesh.points[8], {0.4f, 0, 0}), 1e-5);
    EXPECT_TRUE(dvxtest::meshIsSound(ring));
    for (GEN3D* o : {inner, outer, ring}) Free_GEN3D(o);

    // No point of the first curve has a foot on the second: the loft is of the curves as they are.
    GEN3D* far = makeCurve(xs({5, 6}, 1), true);
    GEN3D* second = makeCurve(xs({0, 3}), true);
    GEN3D* loft = Ortho_Geode_REP3D(far, second);
    ASSERT_NE(loft, nullptr);
    EXPECT_EQ(loft->mesh.pointCount, 4);
    Free_GEN3D(loft);
    Free_GEN3D(far);
    Free_GEN3D(second);
}

TEST_F(Modelling, OrthoGeodeTakesEachFootAsTheScanInEdgeOrderDoes) {
    // Every point's foot is the one the plain scan of the second curve's edges in order picks: the least
    // distance, a later edge winning only when nearer by more than 0.0001. Curves on a coarse grid (exact ties)
    // and the same curves jittered by less than the tolerance (near ties); the second curve's line in the loft
    // holds its own points and exactly those feet.
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24);
    };
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const double jitter = round % 2 ? 0.00004 : 0;
        auto gridPoint = [&] {
            return POINT3D{float(std::round(8 * next()) / 2 + jitter * next()),
                           float(std::round(8 * next()) / 2 + jitter * next()), float(jitter * next())};
        };
        std::vector<POINT3D> a, b;
        for (int i = 0; i < 12; ++i) a.push_back(gridPoint());
        for (int i = 0; i < 30; ++i) b.push_back(gridPoint());
        std::vector<POINT3D> expected = b;
        for (const POINT3D& p : a) {
            double best = 1e10;
            POINT3D chosen{};
            bool found = false;
            for (size_t k = 0; k + 1 < b.size(); ++k) {
                POINT3D f{};
                const double d = DistancePointEdge(&p, &b[k], &b[k + 1], &f);
                if (d <= -1.0 || !(d < best - 0.0001)) continue;
                best = d, chosen = f, found = true;
            }
            if (found) expected.push_back(chosen);
        }
        GEN3D* first = makeCurve(a, true);
        GEN3D* second = makeCurve(b, true);
        GEN3D* loft = Ortho_Geode_REP3D(first, second);
        ASSERT_NE(loft, nullptr);
        const int32_t v = loft->mesh.pointsPerRow;
        ASSERT_EQ(v, int32_t(expected.size()));
        std::vector<POINT3D> line(loft->mesh.points + v, loft->mesh.points + 2 * v);
        auto order = [](const POINT3D& p, const POINT3D& q) {
            return std::tie(p.x, p.y, p.z) < std::tie(q.x, q.y, q.z);
        };
        std::sort(line.begin(), line.end(), order);
        std::sort(expected.begin(), expected.end(), order);
        EXPECT_TRUE(samePoints(line, expected));
        for (GEN3D* o : {first, second, loft}) Free_GEN3D(o);
    }
}

TEST_F(Modelling, MakeFormePscFillsThePrismUnderTheWidthCurve) {
    struct Case {
        const char* name;
        POINT3D at;
        bool backwards;
    };
    for (const Case& c : {Case{"at the origin", {0, 0, 0}, false}, Case{"away from the origin", {5, -3, 2}, false},
                          Case{"width curve given backwards", {5, -3, 2}, true}}) {
        SCOPED_TRACE(c.name);
        const POINT3D at = c.at;
        Prism p(at, c.backwards);
        // A selected point of the section must not limit the stretching of its copies.
        ASSERT_TRUE(occurAddByIndex(p.section, 2));
        infos_psc infos{};
        GEN3D* shape = Make_forme_psc(&infos, p.width, p.section, p.stations);
        ASSERT_NE(shape, nullptr);
        EXPECT_NEAR(absVolume(shape), Prism::kVolume, 1e-3);
        EXPECT_NEAR(shape->box.zmax, at.z + 2, 1e-5);
        EXPECT_NEAR(shape->box.ymax, at.y + 2, 1e-5);
        Free_GEN3D(shape);
        freeRecord(infos);
    }
    Prism p;
    infos_psc infos{};
    GEN3D* shape = Make_forme_psc(&infos, p.width, p.section, p.stations);
    ASSERT_NE(shape, nullptr);
    // Six stations (the tent's peak inserted), flat caps over the closed section.
    EXPECT_EQ(infos.pointedStart, 0);
    EXPECT_EQ(infos.pointedEnd, 0);
    EXPECT_EQ(entryCount(infos.stationCurves), 6);
    EXPECT_EQ(listOf(infos.stations).index, std::vector<int32_t>{2});
    EXPECT_TRUE(dvxtest::meshIsSound(shape, {true, true}));
    EXPECT_NEAR(absVolume(shape), Prism::kVolume, 1e-3);
    EXPECT_NEAR(shape->box.zmax, 2, 1e-5);  // every section reaches the width curve's level
    EXPECT_NEAR(shape->box.ymax, 2, 1e-5);  // and its width at the peak

    // Rebuilt with no station left out: the same mesh. Leaving out the inserted peak loses its volume.
    GEN3D* same = Regler_maillage(&infos, 0, p.section, p.stations);
    ASSERT_NE(same, nullptr);
    EXPECT_TRUE(samePoints(pointsOf(same), pointsOf(shape)));
    EXPECT_EQ(same->mesh.facetCount, shape->mesh.facetCount);
    GEN3D* fewer = Regler_maillage(&infos, 1, p.section, p.stations);
    ASSERT_NE(fewer, nullptr);
    EXPECT_EQ(fewer->mesh.pointCount, shape->mesh.pointCount - 4);
    EXPECT_TRUE(dvxtest::meshIsSound(fewer, {true, true}));
    // Without the peak the width runs straight between the stations' widths 1, 5/3, 9/5, 7/5 and 1.
    const double widths[] = {1, 5.0 / 3, 9.0 / 5, 7.0 / 5, 1};
    double area = 0;
    for (int i = 0; i < 4; ++i) area += (widths[i] + widths[i + 1]) / 2;
    EXPECT_NEAR(absVolume(fewer), 2 * area, 1e-3);
    for (GEN3D* o : {shape, same, fewer}) Free_GEN3D(o);
    freeRecord(infos);
}

TEST_F(Modelling, MakeFormePscPointsItsEndsWhereTheCurvesMeet) {
    // A keel dipping to z = -1 under a deck outline at z = 0 that meets it at both ends: pointed ends, and the
    // stations are the keel's inner points.
    GEN3D* keel = makeCurve({{0, 0, 0}, {1, 0, -0.8f}, {2, 0, -1}, {3, 0, -0.8f}, {4, 0, 0}}, true);
    GEN3D* deck = makeCurve({{0, 0, 0}, {1, 0.8f, 0}, {2, 1, 0}, {3, 0.8f, 0}, {4, 0, 0}}, true);
    GEN3D* section = makeCurve({{0, -1, 0}, {0, 0, -1}, {0, 1, 0}}, true);
    infos_psc infos{};
    infos.sectionStart = 1;
    GEN3D* hull = Make_forme_psc(&infos, deck, section, keel);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(infos.pointedStart, 1);
    EXPECT_EQ(infos.pointedEnd, 1);
    EXPECT_EQ(entryCount(infos.stationCurves), 3);
    // Three rings of three points, two quads per gap, two apex facets at each end.
    EXPECT_EQ(hull->mesh.pointCount, 3 * 3 + 2);
    EXPECT_EQ(hull->mesh.facetCount, 2 * 2 + 2 * 2);
    EXPECT_TRUE(dvxtest::meshIsSound(hull));
    EXPECT_TRUE(hasPoint(hull, {0, 0, 0}));
    EXPECT_TRUE(hasPoint(hull, {4, 0, 0}));
    // Each fan joins one end ring (points 0-2 or 6-8) to the apex after the rings (9 or 10).
    int apexFacets = 0;
    for (const int32_t* f = hull->mesh.facets; f < hull->mesh.facets + hull->mesh.facetListLength; f += 1 + f[0]) {
        if (f[0] != 4 || f[3] != f[4]) continue;
        ++apexFacets;
        const bool start = f[3] == 9;
        EXPECT_TRUE(start || f[3] == 10);
        for (int i : {1, 2}) EXPECT_TRUE(start ? f[i] < 3 : (f[i] >= 6 && f[i] < 9)) << f[i];
    }
    EXPECT_EQ(apexFacets, 4);
    // The fans are wound with the loft: apart from the repeated apex, no directed side occurs twice.
    std::vector<std::pair<int32_t, int32_t>> directed;
    for (const int32_t* f = hull->mesh.facets; f < hull->mesh.facets + hull->mesh.facetListLength; f += 1 + f[0])
        for (int i = 0; i < f[0]; ++i)
            if (f[1 + i] != f[1 + (i + 1) % f[0]]) directed.push_back({f[1 + i], f[1 + (i + 1) % f[0]]});
    std::sort(directed.begin(), directed.end());
    EXPECT_EQ(std::adjacent_find(directed.begin(), directed.end()), directed.end());
    // The middle station spans the deck's width at the keel's depth.
    const GEN3D* middle = infos.stationCurves[1];
    EXPECT_NEAR(middle->box.ymax, 1, 1e-4);
    EXPECT_NEAR(middle->box.ymin, -1, 1e-4);
    EXPECT_NEAR(middle->box.zmin, -1, 1e-4);
    Free_GEN3D(hull);
    freeRecord(infos);
    for (GEN3D* c : {keel, deck, section}) Free_GEN3D(c);
}

TEST_F(Modelling, MakeFormePscBuildsClosedSolidsOfTheExpectedVolume) {
    std::vector<POINT3D> keel, deck;
    for (float x : {0.0f, 0.5f, 1.0f, 1.5f, 2.0f}) {
        const float w = 1 - std::fabs(x - 1);
        keel.push_back({x, 0, -w});
        deck.push_back({x, w, 0});
    }
    struct Case {
        const char* name;
        std::vector<POINT3D> stations, width, section;
        double volume;
        uint8_t pointed;
        int32_t stationCount, points, facets;
        BOX box;  // ymin and ymax, zmin and zmax are read
    };
    const Case cases[] = {
        // A keel dipping to z = -1 at x = 1 under a deck outline of half-width 1 - |x - 1| at z = 0, meeting it
        // at both ends, and a closed rectangular section standing on its bottom middle: every station is the
        // rectangle of half-width w and depth w (w = 1 - |x - 1|), so the rings and the apex fans make two
        // pyramids with their apexes at the ends and a common base of area 2 at x = 1: volume 2 x 2 / 3.
        {"pointed ends close two pyramids",
         keel,
         deck,
         {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, -1, 1}, {0, -1, 0}},
         4.0 / 3,
         1,
         3,
         3 * 5 + 2,
         2 * 5 + 2 * 5,
         BOX{0, 0, -1, 1, -1, 0}},
        // Stations along x at z = -1, the tent-shaped width curve (half-width 1 - 2 - 1, peak at x = 1.5) at the
        // level z = 0, and a square section from z = -1 to 1 standing on its bottom middle: the level cuts it,
        // so it is stretched to twice the station's depth and its sides are moved out to the width curve. A
        // prism of height 2 and width twice the tent, with flat caps: volume 2 x 2 x 6.
        {"a section the level cuts spans twice the depth",
         xs({0, 1, 2, 3, 4}, 0, -1),
         {{0, 1, 0}, {1.5f, 2, 0}, {4, 1, 0}},
         {{0, 0, -1}, {0, 1, -1}, {0, 1, 1}, {0, -1, 1}, {0, -1, -1}},
         24,
         0,
         6,
         6 * 5,
         5 * 5 + 2,
         BOX{0, 0, -2, 2, -1, 1}},
    };
    // The construction reads the axes (stations along x, the level in z), so each case is also built moved away
    // from the origin, without turning it.
    for (const Case& c : cases) {
        for (const POINT3D at : {POINT3D{0, 0, 0}, POINT3D{5, -3, 2}}) {
            SCOPED_TRACE(std::string(c.name) + (at.x != 0 ? ", moved" : ""));
            auto place = [&](std::vector<POINT3D> p) {
                for (POINT3D& q : p) q = POINT3D{q.x + at.x, q.y + at.y, q.z + at.z};
                return p;
            };
            GEN3D* stations = makeCurve(place(c.stations), true);
            GEN3D* width = makeCurve(place(c.width), true);
            GEN3D* section = makeCurve(place(c.section), false);
            infos_psc infos{};
            GEN3D* shape = Make_forme_psc(&infos, width, section, stations);
            ASSERT_NE(shape, nullptr);
            EXPECT_EQ(infos.pointedStart, c.pointed);
            EXPECT_EQ(infos.pointedEnd, c.pointed);
            EXPECT_EQ(entryCount(infos.stationCurves), c.stationCount);
            EXPECT_EQ(shape->mesh.pointCount, c.points);
            EXPECT_EQ(shape->mesh.facetCount, c.facets);
            EXPECT_TRUE(dvxtest::meshIsSound(shape));
            EXPECT_TRUE(closedApartFromApexes(shape));
            EXPECT_NEAR(absVolume(shape), c.volume, 1e-4);
            EXPECT_NEAR(shape->box.ymin - at.y, c.box.ymin, 1e-5);
            EXPECT_NEAR(shape->box.ymax - at.y, c.box.ymax, 1e-5);
            EXPECT_NEAR(shape->box.zmin - at.z, c.box.zmin, 1e-5);
            EXPECT_NEAR(shape->box.zmax - at.z, c.box.zmax, 1e-5);
            // Rebuilt from the record with every station: the same solid.
            GEN3D* again = Regler_maillage(&infos, 0, section, stations);
            ASSERT_NE(again, nullptr);
            EXPECT_NEAR(dvxtest::signedVolume(again), dvxtest::signedVolume(shape), 1e-6);
            Free_GEN3D(again);
            Free_GEN3D(shape);
            freeRecord(infos);
            for (GEN3D* o : {stations, width, section}) Free_GEN3D(o);
        }
    }
}

TEST_F(Modelling, MakeFormePscRefusesWhatItCannotBuild) {
    Prism p;
    struct Case {
        const char* name;
        std::vector<POINT3D> stations, width, section;
    };
    const Case cases[] = {
        {"a section without height", xs({0, 2, 4}), {{0, 1, 2}, {4, 1, 2}}, {{0, 0, 0}, {0, 1, 0}, {0, 1, 0.00001f}}},
        {"a width curve without x extent to stretch",
         xs({0, 2, 4}),
         {{0, 1, 2}, {0, 2, 2}},
         {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}}},
        // One station: the loft of a single section is nothing.
        {"one station", xs({0, 4}), {{0, 1, 0}, {4, 1, 2}}, {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GEN3D* stations = makeCurve(c.stations, true);
        GEN3D* width = makeCurve(c.width, true);
        GEN3D* section = makeCurve(c.section, false);
        infos_psc infos{};
        EXPECT_EQ(Make_forme_psc(&infos, width, section, stations), nullptr);
        EXPECT_EQ(infos.stations, nullptr);
        EXPECT_EQ(infos.stationCurves, nullptr);
        for (GEN3D* o : {stations, width, section}) Free_GEN3D(o);
    }
}

TEST_F(Modelling, MakeFormePscTurnsItsCurvesAQuarter) {
    // The quarter turn about z takes (x, y) to (-y, x): the given curves turn in place, the volume stays.
    Prism p;
    infos_psc infos{};
    infos.quarterTurn2 = 1;
    infos.axis2 = AXIS_Z;
    GEN3D* shape = Make_forme_psc(&infos, p.width, p.section, p.stations);
    ASSERT_NE(shape, nullptr);
    EXPECT_NEAR(absVolume(shape), Prism::kVolume, 1e-3);
    EXPECT_NEAR(p.width->mesh.points[1].x, -2, 1e-5);
    EXPECT_NEAR(p.width->mesh.points[1].y, 1.5, 1e-5);
    EXPECT_NEAR(shape->box.ymax, 4, 1e-4);
    EXPECT_NEAR(shape->box.xmin, -2, 1e-4);
    Free_GEN3D(shape);
    freeRecord(infos);
}

TEST_F(Modelling, MakeFormePscNurbsStandsTheControlPolygonOnEverySample) {
    // Straight degree-1 curves sample to polylines: the patch mesh spans the stations' x and reaches the level.
    const POINT3D stationPts[] = {{0, 0, 0}, {4, 0, 0}};
    // The width narrows from 1 at x = 0 to 0.5 at x = 4, and may be given running either way: each station's
    // section spans the width at its x.
    const POINT3D widthPts[] = {{0, 1, 2}, {4, 0.5f, 2}};
    const POINT3D backPts[] = {{4, 0.5f, 2}, {0, 1, 2}};
    const POINT3D squarePts[] = {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {0, 0, 0}};
    GEN3D* stations = NURBS_to_REP3D_2(Creer_NURBS(1, stationPts, 2), 4);
    GEN3D* width = NURBS_to_REP3D_2(Creer_NURBS(1, widthPts, 2), 4);
    GEN3D* back = NURBS_to_REP3D_2(Creer_NURBS(1, backPts, 2), 4);
    GEN3D* section = NURBS_to_REP3D_2(Creer_NURBS(1, squarePts, 5), 1);
    ASSERT_TRUE(stations && width && back && section);
    infos_psc infos{};
    for (GEN3D* w : {width, back}) {
        SCOPED_TRACE(w == width ? "width curve forwards" : "width curve backwards");
        GEN3D* shape = Make_Forme_Psc_NURBS(&infos, w, section, stations);
        ASSERT_NE(shape, nullptr);
        const int32_t count = entryCount(infos.stationCurves);
        EXPECT_GE(count, 2);
        for (int32_t i = 0; i < count; ++i) {
            const GEN3D* c = infos.stationCurves[i];
            ASSERT_NE(c->mesh.nurbs, nullptr);
            EXPECT_EQ(c->mesh.nurbs->controlCount, 5);
            EXPECT_NEAR(c->box.zmax, 2, 1e-4);
            EXPECT_NEAR(c->box.ymax, 1 - c->box.xmin / 8, 1e-4);
        }
        EXPECT_NEAR(shape->box.xmin, 0, 1e-3);
        EXPECT_NEAR(shape->box.xmax, 4, 1e-3);
        EXPECT_NEAR(shape->box.zmax, 2, 1e-3);
        EXPECT_TRUE(dvxtest::meshIsSound(shape));
        Free_GEN3D(shape);
        freeRecord(infos);
    }
    Free_GEN3D(back);
    // A closed NURBS section: closed station curves of its control count, lofted into a tube.
    const POINT3D centre{0, 0.5f, 0.5f}, rim{0, 1, 0.5f};
    GEN3D* circle = Cercle_NURBS_to_REP3D(&centre, &rim, 4, PLANE_YZ);
    ASSERT_NE(circle, nullptr);
    GEN3D* shape = Make_Forme_Psc_NURBS(&infos, width, circle, stations);
    ASSERT_NE(shape, nullptr);
    EXPECT_TRUE(dvxtest::meshIsSound(shape));
    ASSERT_GE(entryCount(infos.stationCurves), 2);
    EXPECT_EQ(infos.stationCurves[0]->flags & GEN3D_OPEN, 0u);
    EXPECT_EQ(infos.stationCurves[0]->mesh.nurbs->controlCount, circle->mesh.nurbs->controlCount);
    EXPECT_NEAR(shape->box.xmax, 4, 1e-3);
    Free_GEN3D(shape);
    freeRecord(infos);
    Free_GEN3D(circle);
    // A polyline section carries no NURBS curve: nothing is made.
    GEN3D* plain = makeCurve({{0, 0, 0}, {0, 1, 0}, {0, 1, 1}}, false);
    EXPECT_EQ(Make_Forme_Psc_NURBS(&infos, width, plain, stations), nullptr);
    for (GEN3D* o : {stations, width, section, plain}) Free_GEN3D(o);
}

TEST_F(Modelling, DoubleProfileSpansTheGapBetweenTheRails) {
    struct Case {
        const char* name;
        bool tiltIt;
        int32_t scaleMode, flags;
    };
    for (const Case& c : {Case{"uniform", false, 1, 0}, Case{"per axis", false, 0, 0}, Case{"tilted", true, 1, 0},
                          Case{"copies turned along the rail", true, 1, 0x4}}) {
        SCOPED_TRACE(c.name);
        auto place = [&](std::vector<POINT3D> p) { return c.tiltIt ? tilted(p) : p; };
        // A square standing across x with two opposite corners on the rails' first points; the second rail
        // moves away from the first.
        const std::vector<POINT3D> r1 = place(xs({0, 1, 2, 3, 4}));
        const std::vector<POINT3D> r2 = place({{0, 2, 0}, {1, 2.5f, 0}, {2, 3, 0}, {3, 3.5f, 0}, {4, 4, 0}});
        GEN3D* rail1 = makeCurve(r1, true);
        GEN3D* rail2 = makeCurve(r2, true);
        GEN3D* section = makeCurve(place({{0, 0, 0}, {0, 1, 1}, {0, 2, 0}, {0, 1, -1}}), false);
        // A selected point must not keep the other points from being stretched.
        ASSERT_TRUE(occurAddByIndex(section, 1));
        const std::vector<POINT3D> before = pointsOf(section);
        GEN3D* loft = Double_profile_prepare(section, rail1, rail2, c.scaleMode, c.flags);
        ASSERT_NE(loft, nullptr);
        EXPECT_EQ(loft->mesh.pointCount, 20);
        EXPECT_EQ(loft->mesh.facetCount, 16);
        EXPECT_TRUE(dvxtest::meshIsSound(loft, {false, true}));
        // Ring k runs through both rails' point k.
        for (int k = 0; k < 5; ++k) {
            const std::vector<POINT3D> ring(loft->mesh.points + 4 * k, loft->mesh.points + 4 * k + 4);
            auto onRing = [&](const POINT3D& p) {
                for (const POINT3D& q : ring)
                    if (dist(p, q) < 1e-3) return true;
                return false;
            };
            EXPECT_TRUE(onRing(r1[k])) << k;
            EXPECT_TRUE(onRing(r2[k])) << k;
        }
        EXPECT_TRUE(samePoints(pointsOf(section), before));
        Free_GEN3D(loft);
        for (GEN3D* o : {rail1, rail2, section}) Free_GEN3D(o);
    }
}

TEST_F(Modelling, DoubleProfileStartsEachRailAtTheSection) {
    // The section is a square across x with its corners (0, 0, 0) and (0, 2, 0) on the rails. A rail touched at
    // its last point is turned round, a closed one restarted at the touch, an open one touched inside kept as it
    // is; rails running against each other turn the first one (touched inside) round. Ring k then runs through
    // point k of each rail as it ends up. The open second rails draw away from the first (y = 2 + x / 4).
    auto line = [](float from, float to, float y) {
        std::vector<POINT3D> p;
        for (float x = from;; x += from < to ? 1 : -1) {
            p.push_back({x, y == 0 ? 0 : y + x / 4, 0});
            if (x == to) break;
        }
        return p;
    };
    auto loop = [](std::initializer_list<POINT3D> corners, float y) {
        std::vector<POINT3D> p(corners);
        for (POINT3D& q : p) q.y = y;
        return p;
    };
    struct Case {
        const char* name;
        std::vector<POINT3D> rail1, rail2;
        bool closed;
        int32_t flags;
        std::vector<POINT3D> ends1, ends2;  // the rails as the loft follows them
    };
    const Case cases[] = {
        {"first rail backwards", line(4, 0, 0), line(0, 4, 2), false, 0, line(0, 4, 0), line(0, 4, 2)},
        {"second rail backwards", line(0, 4, 0), line(4, 0, 2), false, 0, line(0, 4, 0), line(0, 4, 2)},
        {"both touched inside", line(-2, 4, 0), line(-2, 4, 2), false, 0, line(-2, 4, 0), line(-2, 4, 2)},
        {"both touched inside, copies turned along the rail", line(-2, 4, 0), line(-2, 4, 2), false, 0x4,
         line(-2, 4, 0), line(-2, 4, 2)},
        {"touched inside, running against each other", line(-2, 4, 0), line(4, -2, 2), false, 0x4, line(4, -2, 0),
         line(4, -2, 2)},
        {"closed rails restarted at the touch", loop({{4, 0, 4}, {0, 0, 4}, {0, 0, 0}, {4, 0, 0}}, 0),
         loop({{4, 0, 4}, {0, 0, 4}, {0, 0, 0}, {4, 0, 0}}, 2), true, 0,
         loop({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}}, 0), loop({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}}, 2)},
    };
    GEN3D* section = makeCurve({{0, 0, 0}, {0, 1, 1}, {0, 2, 0}, {0, 1, -1}}, false);
    const std::vector<POINT3D> before = pointsOf(section);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GEN3D* rail1 = makeCurve(c.rail1, !c.closed);
        GEN3D* rail2 = makeCurve(c.rail2, !c.closed);
        GEN3D* loft = Double_profile_prepare(section, rail1, rail2, 1, c.flags);
        ASSERT_NE(loft, nullptr);
        EXPECT_TRUE(dvxtest::meshIsSound(loft));
        const int32_t rings = int32_t(c.ends1.size());
        ASSERT_EQ(loft->mesh.pointCount, 4 * rings);
        EXPECT_EQ(loft->mesh.facetCount, 4 * (c.closed ? rings : rings - 1));
        for (int32_t k = 0; k < rings; ++k) {
            const std::vector<POINT3D> ring(loft->mesh.points + 4 * k, loft->mesh.points + 4 * k + 4);
            auto onRing = [&](const POINT3D& p) {
                for (const POINT3D& q : ring)
                    if (dist(p, q) < 1e-3) return true;
                return false;
            };
            EXPECT_TRUE(onRing(c.ends1[k])) << k;
            EXPECT_TRUE(onRing(c.ends2[k])) << k;
        }
        EXPECT_TRUE(samePoints(pointsOf(rail1), c.rail1));
        Free_GEN3D(loft);
        Free_GEN3D(rail1);
        Free_GEN3D(rail2);
    }
    EXPECT_TRUE(samePoints(pointsOf(section), before));
    Free_GEN3D(section);
}

TEST_F(Modelling, DoubleProfileOfAGroupLoftsEachCurveOnItsOwn) {
    // The diamond section given as its two halves, each running from the first rail's corner to the second's:
    // one loft per half, every ring of each spanning the gap between the rails at its station.
    const std::vector<POINT3D> r1 = tilted(xs({0, 1, 2, 3, 4}));
    const std::vector<POINT3D> r2 = tilted({{0, 2, 0}, {1, 2.5f, 0}, {2, 3, 0}, {3, 3.5f, 0}, {4, 4, 0}});
    GEN3D* rail1 = makeCurve(r1, true);
    GEN3D* rail2 = makeCurve(r2, true);
    GEN3D* upper = makeCurve(tilted({{0, 0, 0}, {0, 1, 1}, {0, 2, 0}}), true);
    GEN3D* lower = makeCurve(tilted({{0, 0, 0}, {0, 1, -1}, {0, 2, 0}}), true);
    GEN3D* halves[] = {upper, lower, nullptr};
    GEN3D* section = Group_GEN3D(halves);
    Update_Box_GEN3D(section);
    GEN3D* loft = Double_profile_prepare(section, rail1, rail2, 1, 0);
    ASSERT_NE(loft, nullptr);
    std::vector<const GEN3D*> parts;
    leaves(loft, parts);
    ASSERT_EQ(parts.size(), 2u);
    for (const GEN3D* part : parts) {
        ASSERT_EQ(part->mesh.pointCount, 15);
        EXPECT_EQ(part->mesh.facetCount, 8);
        EXPECT_TRUE(dvxtest::meshIsSound(part, {false, true}));
        for (int k = 0; k < 5; ++k) {
            const POINT3D* ring = part->mesh.points + 3 * k;
            auto onRing = [&](const POINT3D& p) {
                for (int i = 0; i < 3; ++i)
                    if (dist(p, ring[i]) < 1e-3) return true;
                return false;
            };
            EXPECT_TRUE(onRing(r1[k])) << k;
            EXPECT_TRUE(onRing(r2[k])) << k;
        }
    }
    for (GEN3D* o : {loft, section, upper, lower, rail1, rail2}) Free_GEN3D(o);
}

TEST_F(Modelling, DoubleProfileRefusesASectionThatDoesNotSpanTheRails) {
    GEN3D* section = makeCurve({{0, 0, 0}, {0, 1, 1}, {0, 2, 0}, {0, 1, -1}}, false);
    struct Case {
        const char* name;
        std::vector<POINT3D> rail2;
    };
    const Case cases[] = {
        {"touches one rail only", {{0, 5, 0}, {4, 5, 0}}},
        // Both rails through the same corner: the section has no span between them.
        {"both rails through one point", {{0, 0, 0}, {4, 3, 0}}},
    };
    GEN3D* rail1 = makeCurve(xs({0, 4}), true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GEN3D* rail2 = makeCurve(c.rail2, true);
        EXPECT_EQ(Double_profile_prepare(section, rail1, rail2, 1, 0), nullptr);
        Free_GEN3D(rail2);
    }
    Free_GEN3D(rail1);
    Free_GEN3D(section);
}

TEST_F(Modelling, ThreeCurveCommandsSurviveEveryFailedAllocation) {
    Prism p;
    GEN3D* rail1 = makeCurve(xs({0, 1, 2, 3, 4}), true);
    GEN3D* rail2 = makeCurve({{0, 2, 0}, {1, 2.5f, 0}, {2, 3, 0}, {3, 3.5f, 0}, {4, 4, 0}}, true);
    GEN3D* square = makeCurve({{0, 0, 0}, {0, 1, 1}, {0, 2, 0}, {0, 1, -1}}, false);
    GEN3D* first = makeCurve(xs({0.5f, 1.5f, 2.5f}, 1), true);
    GEN3D* second = makeCurve(xs({0, 3}), true);
    auto command = [&] {
        infos_psc infos{};
        Free_GEN3D(Make_forme_psc(&infos, p.width, p.section, p.stations));
        Free_GEN3D(Regler_maillage(&infos, 1, p.section, p.stations));
        freeRecord(infos);
        Free_GEN3D(Double_profile_prepare(square, rail1, rail2, 1, 0));
        Free_GEN3D(Ortho_Geode_REP3D(first, second));
    };
    expectEveryFailureHandled(command);
    for (GEN3D* o : {rail1, rail2, square, first, second}) Free_GEN3D(o);
}

TEST_F(Modelling, RuledToolIsTheProfileSweptThroughTheTarget) {
    // The path runs from the profile's centre through the target's centre and as far again: the prism's volume
    // is the profile's area times twice that distance.
    // The path runs from the profile's centre through the target's centre and as far again: the tool is a closed
    // prism, wound outwards, of the profile's area times twice that distance, whichever way the profile runs and
    // on whichever side of it the target lies.
    struct Side {
        const char* name;
        bool reversed;
        float z;
    };
    for (const Side& c : {Side{"target ahead", false, 10}, Side{"target behind", false, -10},
                          Side{"clockwise, target ahead", true, 10}, Side{"clockwise, target behind", true, -10}}) {
        SCOPED_TRACE(c.name);
        std::vector<POINT3D> corners{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        if (c.reversed) std::reverse(corners.begin(), corners.end());
        GEN3D* profile = makeCurve(tilted(corners), false);
        const POINT3D target = tilt({0.5f, 0.5f, c.z});
        const BOX near{target.x - 0.5f, target.x + 0.5f, target.y - 0.5f,
                       target.y + 0.5f, target.z - 0.5f, target.z + 0.5f};
        GEN3D* tool = Boolean_ruled_prepare(profile, &near, &target);
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(dvxtest::meshIsSound(tool, {true, true}));
        EXPECT_NEAR(dvxtest::signedVolume(tool), 20, 1e-3);
        // The far end is the profile moved twice as far as the target's centre.
        for (const POINT3D& q : corners) EXPECT_TRUE(hasPoint(tool, tilt({q.x, q.y, 2 * c.z}), 1e-3));
        Free_GEN3D(tool);
        Free_GEN3D(profile);
    }

    const BOX box{0, 1, 0, 1, 9, 11};
    const POINT3D centre{0.5f, 0.5f, 10};
    GEN3D* square = makeCurve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, false);
    GEN3D* tool = Boolean_ruled_prepare(square, &box, &centre);
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(dvxtest::meshIsSound(tool, {true, true}));
    EXPECT_NEAR(dvxtest::signedVolume(tool), 20, 1e-3);
    Free_GEN3D(tool);

    // A group of two profiles gives the union of their two tools: apart, their volumes add up.
    GEN3D* beside = makeCurve({{3, 0, 0}, {4, 0, 0}, {4, 1, 0}, {3, 1, 0}}, false);
    GEN3D* pair[] = {square, beside, nullptr};
    GEN3D* profiles = Group_GEN3D(pair);
    const POINT3D between{2, 0.5f, 10};
    tool = Boolean_ruled_prepare(profiles, &box, &between);
    ASSERT_NE(tool, nullptr);
    // Each tool runs from its own centre through the target's centre and on as far again.
    const double each = 2 * std::sqrt(1.5 * 1.5 + 100);
    EXPECT_NEAR(std::fabs(dvxtest::signedVolume(tool)), 2 * each, 1e-2);
    Free_GEN3D(tool);
    Free_GEN3D(profiles);
    Free_GEN3D(beside);

    // A profile inside the target's box is first moved out of it along its normal; the length stays twice the
    // distance from the moved profile to the target's centre.
    const BOX around{-1, 2, -1, 2, -1, 1};
    const POINT3D middle{0.5f, 0.5f, 0};
    tool = Boolean_ruled_prepare(square, &around, &middle);
    ASSERT_NE(tool, nullptr);
    EXPECT_NEAR(std::fabs(dvxtest::signedVolume(tool)), 2 * 6, 1e-3);
    EXPECT_GT(tool->box.zmax, 5.9);
    Free_GEN3D(tool);

    // A NURBS circle is swept as the polygon of its samples: its area (by the shoelace formula) times the length.
    {
        const POINT3D middle{0.5f, 0.5f, 0}, rim{1, 0.5f, 0};
        GEN3D* circle = Cercle_NURBS_to_REP3D(&middle, &rim, 4, PLANE_XY);
        ASSERT_NE(circle, nullptr);
        ASSERT_NE(circle->mesh.nurbs, nullptr);
        double area = 0;
        const POINT3D* p = circle->mesh.points;
        const int32_t n = circle->mesh.pointCount;
        for (int32_t i = 0; i < n; ++i) area += double(p[i].x) * p[(i + 1) % n].y - double(p[(i + 1) % n].x) * p[i].y;
        area = std::fabs(area) / 2;
        EXPECT_GT(area, 0.7);  // near the circle's 0.785
        tool = Boolean_ruled_prepare(circle, &box, &centre);
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(dvxtest::meshIsSound(tool, {true, true}));
        EXPECT_NEAR(dvxtest::signedVolume(tool), area * 20, 1e-3);
        EXPECT_EQ(circle->mesh.nurbs == nullptr, false);  // the profile keeps its curve
        Free_GEN3D(tool);
        Free_GEN3D(circle);
    }

    // A segment is swept across the working plane of the top view; without a view it gives nothing.
    GEN3D* segment = makeCurve({{0, 0, 0}, {1, 0, 0}}, true);
    EXPECT_EQ(Boolean_ruled_prepare(segment, &box, &centre), nullptr);
    PUSH_VIEW();
    New_view(400, 400, nullptr);
    GET_VIEW()->plane = PLANE_XY;
    tool = Boolean_ruled_prepare(segment, &box, &centre);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->mesh.facetCount, 1);
    const double length = 2 * std::sqrt(0.25 + 100);  // from (0.5, 0, 0) through (0.5, 0.5, 10)
    EXPECT_NEAR(dvxtest::surfaceArea(tool), length, 1e-3);
    EXPECT_NEAR(tool->box.zmax - tool->box.zmin, length, 1e-3);
    Free_GEN3D(tool);
    GET_VIEW()->plane = 7;
    EXPECT_EQ(Boolean_ruled_prepare(segment, &box, &centre), nullptr);
    PULL_VIEW();
    Free_GEN3D(segment);
    Free_GEN3D(square);
}
