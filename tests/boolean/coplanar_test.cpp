// The 2D boolean of coplanar face rings, tested directly: the crossings of two rings, the pieces between them,
// their joining into rings and the holes, judged by shoelace areas and windings worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <random>
#include <vector>

#include "boolean/bool_solid.h"
#include "boolean/internal_raises.h"
#include "dalvex/messages.h"
#include "host/host.h"
#include "runtime/message_ids.h"

using namespace dalvex;

namespace {

struct XY {
    double x, y;
};

class CoplanarRings : public dvxtest::HostTest {
  protected:
    // Runs a body with fresh pools, as one boolean operation does.
    template <class Body>
    dvxtest::Outcome withPools(Body&& body) {
        const dvxtest::Outcome outcome = run([&] {
            NewBoolPools();
            body();
            FreeBoolPools();
        });
        if (outcome.raised) ++dalvex::testRaisesSeen;
        return outcome;
    }
};

// A face on the plane z = 0 (its own plane coordinates), wound as given.
BoolFace* ring(std::initializer_list<XY> points, double z = 0) {
    std::vector<Point3d> p;
    for (const XY& q : points) p.push_back(Point3d{q.x, q.y, z});
    return BuildBoolFace(p.data(), static_cast<int32_t>(p.size()), nullptr);
}
BoolFace* rect(double x0, double y0, double x1, double y1) {
    return ring({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

double shoelace(BoolVertex* head) {
    double s = 0;
    forRing(head, [&](BoolVertex* v) { s += v->p.x * v->next->p.y - v->next->p.x * v->p.y; });
    return s / 2;
}

struct Summary {
    int faces = 0;
    double area = 0;       // signed total
    int clockwise = 0;     // rings of negative area
    bool closed = true;    // every ring circular
    bool planeOfA = true;  // every face has the plane of a
};

Summary summarise(BoolFace* list, const BoolFace* a) {
    Summary s;
    for (BoolFace* f = list; f != nullptr; f = f->next) {
        ++s.faces;
        int32_t n = 0;
        BoolVertex* v = f->ring;
        do {
            v = v->next;
            ++n;
        } while (v != nullptr && v != f->ring && n < 100000);
        s.closed = s.closed && v == f->ring;
        const double area = shoelace(f->ring);
        s.area += area;
        if (area < 0) ++s.clockwise;
        s.planeOfA = s.planeOfA && f->a == a->a && f->b == a->b && f->c == a->c && f->d == a->d;
    }
    return s;
}

// Convex hull of points, counter-clockwise (monotone chain).
std::vector<XY> hull(std::vector<XY> p) {
    std::sort(p.begin(), p.end(), [](const XY& a, const XY& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto turn = [](const XY& o, const XY& a, const XY& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<XY> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && turn(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && turn(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    h.resize(k - 1);
    return h;
}

double polygonArea(const std::vector<XY>& p) {
    double s = 0;
    for (size_t i = 0; i < p.size(); ++i) s += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
    return s / 2;
}

// The intersection of two convex polygons by clipping one by each edge of the other.
double convexOverlapArea(std::vector<XY> a, const std::vector<XY>& b) {
    for (size_t j = 0; j < b.size() && !a.empty(); ++j) {
        const XY p = b[j], q = b[(j + 1) % b.size()];
        auto side = [&](const XY& x) { return (q.x - p.x) * (x.y - p.y) - (q.y - p.y) * (x.x - p.x); };
        std::vector<XY> out;
        for (size_t i = 0; i < a.size(); ++i) {
            const XY u = a[i], v = a[(i + 1) % a.size()];
            const double su = side(u), sv = side(v);
            if (su >= 0) out.push_back(u);
            if ((su > 0 && sv < 0) || (su < 0 && sv > 0)) {
                const double t = su / (su - sv);
                out.push_back({u.x + t * (v.x - u.x), u.y + t * (v.y - u.y)});
            }
        }
        a = out;
    }
    return a.size() >= 3 ? polygonArea(a) : 0;
}

BoolFace* faceOf(const std::vector<XY>& points) {
    std::vector<Point3d> p;
    for (const XY& q : points) p.push_back(Point3d{q.x, q.y, 0});
    return BuildBoolFace(p.data(), static_cast<int32_t>(p.size()), nullptr);
}

// The area two simple polygons share: each polygon is the signed sum of the triangles fanned from its first
// vertex, so the shared area is the signed sum of the overlaps of every pair of those triangles.
double simpleOverlapArea(const std::vector<XY>& a, const std::vector<XY>& b) {
    double total = 0;
    for (size_t i = 1; i + 1 < a.size(); ++i)
        for (size_t j = 1; j + 1 < b.size(); ++j) {
            std::vector<XY> ta{a[0], a[i], a[i + 1]}, tb{b[0], b[j], b[j + 1]};
            double sign = 1;
            if (polygonArea(ta) < 0) std::reverse(ta.begin(), ta.end()), sign = -sign;
            if (polygonArea(tb) < 0) std::reverse(tb.begin(), tb.end()), sign = -sign;
            total += sign * convexOverlapArea(ta, tb);
        }
    return total;
}

// Pairs of rings from `polygon`, each ring started at a turning corner, once exactly on the grid and once turned,
// scaled to the size of ordinary operands and shaken by half the tolerance (more than coordinates that went through
// single precision stray). Each type gives the area of its identity in closed counter-clockwise rings, `overlap`
// giving the true shared area; faces that do not overlap give nothing but their intersection, which is empty.
template <class Pools, class Polygon, class Overlap>
void expectAreaIdentities(Pools&& withPools, uint32_t seed, int trials, Polygon&& polygon, Overlap&& overlap) {
    for (const bool turned : {false, true}) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> shake(-5e-5, 5e-5);
        for (int trial = 0; trial < trials; ++trial) {
            std::vector<XY> pa = polygon(random), pb = polygon(random);
            std::rotate(pa.begin(), pa.begin() + trial % pa.size(), pa.end());
            std::rotate(pb.begin(), pb.begin() + (trial / 3) % pb.size(), pb.end());
            if (turned)
                for (std::vector<XY>* poly : {&pa, &pb})
                    for (XY& q : *poly) {
                        const double c = std::cos(0.3), s = std::sin(0.3);
                        q = XY{37.1 * (c * q.x - s * q.y) + 13.7 + shake(random),
                               37.1 * (s * q.x + c * q.y) - 71.3 + shake(random)};
                    }
            const double A = polygonArea(pa), B = polygonArea(pb), I = overlap(pa, pb);
            const double expected[3] = {A + B - I, I, A - I};
            const double margin = turned ? 0.05 : 1e-9;
            for (int type = 1; type <= 3; ++type) {
                if (I < margin && type != 2) continue;
                SCOPED_TRACE("trial " + std::to_string(trial) + ", type " + std::to_string(type) +
                             (turned ? ", turned" : ""));
                const dvxtest::Outcome outcome = withPools([&] {
                    BoolFace* a = faceOf(pa);
                    const Summary s = summarise(CombineCoplanarFaces(a, faceOf(pb), type), a);
                    EXPECT_NEAR(s.area, expected[type - 1], margin);
                    EXPECT_EQ(s.clockwise, 0);
                    EXPECT_TRUE(s.closed);
                });
                EXPECT_FALSE(outcome.raised) << outcome.text;
            }
        }
    }
}
}  // namespace

TEST_F(CoplanarRings, ConvexPairsOnACoarseGridKeepTheAreaIdentities) {
    // Corners on a 4 x 4 grid: shared corners, corners on sides, shared stretches of sides and equal outlines are
    // the rule here, not the exception.
    auto polygon = [](std::mt19937& random) {
        std::uniform_int_distribution<int> coordinate(0, 3), count(3, 7);
        std::vector<XY> h;
        while (h.size() < 3 || std::fabs(polygonArea(h)) < 0.4) {
            std::vector<XY> p;
            for (int i = count(random); i > 0; --i)
                p.push_back({double(coordinate(random)), double(coordinate(random))});
            h = hull(p);
        }
        return h;
    };
    expectAreaIdentities([&](auto&& body) { return withPools(body); }, 6, 600, polygon, convexOverlapArea);
}

TEST_F(CoplanarRings, SimplePolygonsOnACoarseGridKeepTheAreaIdentities) {
    // Non-convex rings: grid corners taken in turn about a point off the grid. Their unions enclose holes, their
    // intersections fall apart, and a vertex of one ring often lies on the other, or just off it once turned and
    // shaken. The truth comes from the fan triangles of each ring, not from a trace of the boundaries.
    auto polygon = [](std::mt19937& random) {
        std::uniform_int_distribution<int> coordinate(0, 5), count(5, 14);
        const XY centre{2.63, 2.571};
        auto angle = [&](const XY& q) { return std::atan2(q.y - centre.y, q.x - centre.x); };
        for (;;) {
            std::vector<XY> p;
            for (int i = count(random); i > 0; --i) {
                const XY q{double(coordinate(random)), double(coordinate(random))};
                if (std::none_of(p.begin(), p.end(), [&](const XY& r) { return r.x == q.x && r.y == q.y; }))
                    p.push_back(q);
            }
            std::sort(p.begin(), p.end(), [&](const XY& u, const XY& v) { return angle(u) < angle(v); });
            // Every edge turns about the centre the same way: the ring is simple and holds the centre.
            bool starred = p.size() >= 3;
            for (size_t i = 0; i < p.size() && starred; ++i) {
                const XY &u = p[i], &v = p[(i + 1) % p.size()];
                starred = (u.x - centre.x) * (v.y - centre.y) - (u.y - centre.y) * (v.x - centre.x) > 1e-9;
            }
            if (starred && polygonArea(p) > 0.4) return p;
        }
    };
    expectAreaIdentities([&](auto&& body) { return withPools(body); }, 11, 1500, polygon, simpleOverlapArea);
}

TEST_F(CoplanarRings, CombinationsGiveTheAreasOfTheTrue2DBoolean) {
    struct Case {
        const char* name;
        std::vector<XY> a, b;
        // per type 1 (union), 2 (intersection), 3 (a minus b): faces, signed area, clockwise rings
        int faces[3];
        double area[3];
        int clockwise[3];
    };
    const std::vector<XY> square{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const std::vector<XY> ell{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
    const std::vector<XY> yoke{{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
    const Case cases[] = {
        {"equal outlines", square, square, {1, 1, 0}, {4, 4, 0}, {0, 0, 0}},
        {"equal outlines from another vertex",
         square,
         {{2, 2}, {0, 2}, {0, 0}, {2, 0}},
         {1, 1, 0},
         {4, 4, 0},
         {0, 0, 0}},
        {"larger holds smaller",
         {{0, 0}, {4, 0}, {4, 4}, {0, 4}},
         {{1, 1}, {2, 1}, {2, 2}, {1, 2}},
         {1, 1, 1},
         {16, 1, 15},
         {0, 0, 0}},
        {"smaller in larger",
         {{1, 1}, {2, 1}, {2, 2}, {1, 2}},
         {{0, 0}, {4, 0}, {4, 4}, {0, 4}},
         {1, 1, 0},
         {16, 1, 0},
         {0, 0, 0}},
        {"apart", square, {{5, 5}, {6, 5}, {6, 6}, {5, 6}}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {"abutting, only touching", square, {{2, 0.5}, {3, 0.5}, {3, 1.5}, {2, 1.5}}, {1, 0, 1}, {5, 0, 4}, {0, 0, 0}},
        {"abutting, the other way", {{2, 0.5}, {3, 0.5}, {3, 1.5}, {2, 1.5}}, square, {1, 0, 1}, {5, 0, 1}, {0, 0, 0}},
        // One point of contact, at b's first vertex: b is judged by its first vertex off a's boundary.
        {"touching a side from outside",
         {{0, 0}, {4, 0}, {4, 4}, {0, 4}},
         {{4, 2}, {5, 1}, {5, 3}},
         {0, 0, 0},
         {0, 0, 0},
         {0, 0, 0}},
        {"touching a side from inside",
         {{0, 0}, {4, 0}, {4, 4}, {0, 4}},
         {{4, 2}, {3, 3}, {3, 1}},
         {1, 1, 1},
         {16, 1, 15},
         {0, 0, 0}},
        {"sharing part of a side from inside",
         square,
         {{1, 0.5}, {2, 0.5}, {2, 1.5}, {1, 1.5}},
         {1, 1, 1},
         {4, 1, 3},
         {0, 0, 0}},
        {"half overlap", square, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}, {1, 1, 1}, {7, 1, 3}, {0, 0, 0}},
        // b's first edge runs through a's corner (2, 0), where a's second edge starts.
        {"crossing at an edge start", square, {{1, -1}, {3, 1}, {1, 1}}, {1, 1, 1}, {5, 1, 3}, {0, 0, 0}},
        // b runs along a's floor from a's corner (0, 0), but its next vertex lies 1.5 tolerances below that floor
        // (too far to touch it), where b turns away down and back up to a's corner (10, 0): a's floor lies inside
        // b beyond that vertex and along b before it, so no stretch of it is taken for one lying along b.
        {"a vertex just too far to touch",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
         {{-5, 0}, {0, 0}, {5, -1.5e-4}, {12, -5}, {10, 0}, {10, 5}, {-5, 5}},
         {1, 1, 1},
         {137.5009, 50, 50},
         {0, 0, 0}},
        {"an L against a square", ell, {{0.5, 0.5}, {2, 0.5}, {2, 2}, {0.5, 2}}, {1, 1, 1}, {6, 1.25, 3.75}, {0, 0, 0}},
        // A bar across the arms of a U: the union encloses a hole, bridged into it; the intersection is two squares.
        {"a bar across a U", yoke, {{0, 2.5}, {3, 2.5}, {3, 3.5}, {0, 3.5}}, {1, 2, 1}, {9, 1, 6}, {0, 0, 0}},
        {"a U against the bar", {{0, 2.5}, {3, 2.5}, {3, 3.5}, {0, 3.5}}, yoke, {1, 2, 1}, {9, 1, 2}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        for (int type = 1; type <= 3; ++type) {
            SCOPED_TRACE(std::string(c.name) + ", type " + std::to_string(type));
            const dvxtest::Outcome outcome = withPools([&] {
                std::vector<Point3d> pa, pb;
                for (const XY& q : c.a) pa.push_back({q.x, q.y, 0});
                for (const XY& q : c.b) pb.push_back({q.x, q.y, 0});
                BoolFace* a = BuildBoolFace(pa.data(), static_cast<int32_t>(pa.size()), nullptr);
                BoolFace* b = BuildBoolFace(pb.data(), static_cast<int32_t>(pb.size()), nullptr);
                const Summary s = summarise(CombineCoplanarFaces(a, b, type), a);
                EXPECT_EQ(s.faces, c.faces[type - 1]);
                EXPECT_NEAR(s.area, c.area[type - 1], 1e-9);
                EXPECT_EQ(s.clockwise, c.clockwise[type - 1]);
                EXPECT_TRUE(s.closed);
                EXPECT_TRUE(s.planeOfA);
            });
            EXPECT_FALSE(outcome.raised) << outcome.text;
        }
    }
}

TEST_F(CoplanarRings, AHoleIsBridgedAtTheVerticesOfLargestX) {
    withPools([] {
        BoolFace* outer = rect(0, 0, 4, 4);
        BoolFace* inner = rect(1, 1, 2, 2);
        BoolFace* r = CombineCoplanarFaces(outer, inner, 3);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->next, nullptr);
        EXPECT_EQ(CountBoolRing(r->ring), 10);
        // The ring goes from the outer corner (4, 0) to the hole's corner (2, 2), round the hole against the outer
        // ring, and back.
        BoolVertex* f = nullptr;
        forRing(r->ring, [&](BoolVertex* v) {
            if (v->flags & kVertexBridge && v->p.x == 4) f = v;
        });
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->p.y, 0);
        BoolVertex* h = f->next;
        EXPECT_EQ(h->p.x, 2);
        EXPECT_EQ(h->p.y, 2);
        // Round the hole clockwise: (2, 1), (1, 1), (1, 2), back to (2, 2), then to a copy of (4, 0).
        const XY hole[] = {{2, 1}, {1, 1}, {1, 2}, {2, 2}, {4, 0}};
        BoolVertex* v = h->next;
        for (const XY& q : hole) {
            EXPECT_EQ(v->p.x, q.x);
            EXPECT_EQ(v->p.y, q.y);
            v = v->next;
        }
        EXPECT_NEAR(shoelace(r->ring), 15, 1e-12);
        // Only the two ends of the bridge are marked, and the face is no longer known to be convex.
        int marked = 0;
        forRing(r->ring, [&](BoolVertex* w) { marked += w->flags & kVertexBridge; });
        EXPECT_EQ(marked, 2);
        EXPECT_FALSE(h->flags & kVertexBridge);  // the copy of the hole's vertex
        BoolFace* convex = rect(0, 0, 4, 4);
        convex->flags |= kFaceConvex;
        AddHoleToBoolFace(convex, rect(1, 1, 2, 2));
        EXPECT_FALSE(convex->flags & kFaceConvex);
        // An x below -1,000,000 does not count: with no vertex to bridge, the face keeps its ring.
        BoolFace* beyond = rect(-1000009, 0, -1000005, 4);
        AddHoleToBoolFace(beyond, rect(-1000008, 1, -1000007, 2));
        EXPECT_EQ(CountBoolRing(beyond->ring), 4);
    });
}

TEST_F(CoplanarRings, FacesGoIntoTheFrameOfTheirPlaneAndBack) {
    withPools([] {
        // A square on the tilted plane x + y + z = 3, and a second face on the same plane.
        const Point3d p[4] = {{1, 1, 1}, {1, 0, 2}, {2, -1, 2}, {2, 0, 1}};
        BoolFace* first = BuildBoolFace(p, 4, nullptr);
        const Point3d q[3] = {{3, 0, 0}, {0, 3, 0}, {0, 0, 3}};
        BoolFace* second = BuildBoolFace(q, 3, first);
        const Point3d normal = normalOf(*first);
        forRing(first->ring, [&](BoolVertex* v) { v->n = normal; });
        MATRIX44 frame, inverse;
        FrameOfBoolPlane(&frame, first);
        ASSERT_TRUE(Inverse_MATRIX44(&frame, &inverse));
        // A copy goes alone and leaves the original where it was; the box of the original is not the copy's.
        BoolFaceBox(first);
        BoolFaceBox(second);
        BoolFace* copy = TransformBoolFaces(first, true, &frame);
        EXPECT_EQ(copy->next, nullptr);
        EXPECT_EQ(first->ring->p.x, 1);
        EXPECT_TRUE(first->flags & kFaceBoxValid);
        EXPECT_FALSE(copy->flags & kFaceBoxValid);
        BoolFaceBox(copy);
        EXPECT_NEAR(copy->box[2], 3 / std::sqrt(3.0), 1e-12);
        EXPECT_NEAR(copy->box[5], 3 / std::sqrt(3.0), 1e-12);
        forRing(copy->ring, [&](BoolVertex* v) {
            EXPECT_NEAR(v->p.z, 3 / std::sqrt(3.0), 1e-12);  // the plane's distance from the origin
            EXPECT_NEAR(v->n.x, 0, 1e-12);
            EXPECT_NEAR(v->n.y, 0, 1e-12);
            EXPECT_NEAR(v->n.z, 1, 1e-12);
        });
        EXPECT_NEAR(RingAreaInPlane(copy->ring), std::sqrt(3.0), 1e-12);  // |(0,-1,1) x (1,-1,0)|
        // In place, the list comes back reversed; there and back is the identity.
        BoolFace* there = TransformBoolFaces(second, false, &frame);
        EXPECT_EQ(there, first);
        EXPECT_EQ(there->next, second);
        EXPECT_EQ(second->next, nullptr);
        EXPECT_FALSE(first->flags & kFaceBoxValid);
        EXPECT_FALSE(second->flags & kFaceBoxValid);
        BoolFace* back = TransformBoolFaces(there, false, &inverse);
        EXPECT_EQ(back, second);
        int i = 0;
        forRing(first->ring, [&](BoolVertex* v) {
            EXPECT_NEAR(distance(v->p, p[i++]), 0, 1e-12);
            EXPECT_NEAR(distance(v->n, normal), 0, 1e-12);
        });
    });
}

TEST_F(CoplanarRings, CrossingsAtAnEdgeStartBelongToThePreviousEdge) {
    withPools([] {
        BoolFace* a = rect(0, 0, 2, 2);
        // b's first edge passes through a's vertex (2, 0); its second edge crosses a's right side at (2, 1) and its
        // third crosses a's floor at (1, 0).
        BoolFace* b = ring({{1, -1}, {3, 1}, {1, 1}});
        BoolCrossing* list = SortRingCrossings(FindRingCrossings(a, b), true);
        struct Expected {
            double x, y, positionA, positionB;
            bool proper;
        } expected[] = {{1, 0, 0.5, 2.5, true}, {2, 0, 1, 0.5, false}, {2, 1, 1.5, 1.5, true}};
        BoolCrossing* c = list;
        for (const Expected& e : expected) {
            ASSERT_NE(c, nullptr);
            EXPECT_NEAR(c->p.x, e.x, 1e-12);
            EXPECT_NEAR(c->p.y, e.y, 1e-12);
            EXPECT_NEAR(c->positionA, e.positionA, 1e-12);
            EXPECT_NEAR(c->positionB, e.positionB, 1e-12);
            EXPECT_EQ(c->proper != 0, e.proper);
            c = c->next;
        }
        EXPECT_EQ(c, nullptr);
        FreeRingCrossings(list);
        // Equal outlines meet at every corner, each found once.
        BoolCrossing* same = FindRingCrossings(a, rect(0, 0, 2, 2));
        int n = 0;
        for (BoolCrossing* k = same; k != nullptr; k = k->next) {
            ++n;
            EXPECT_FALSE(k->proper);
        }
        EXPECT_EQ(n, 4);
        FreeRingCrossings(same);
        // A single point of contact is no crossing at all.
        EXPECT_EQ(FindRingCrossings(a, ring({{2, 2}, {3, 2}, {3, 3}})), nullptr);
    });
}

TEST_F(CoplanarRings, SortingKeepsTheOrderOfEqualPositions) {
    withPools([] {
        BoolFace* a = rect(0, 0, 2, 2);
        BoolVertex* v = a->ring;
        BoolCrossing cells[5] = {};
        const double positions[5] = {2, 1, 2, 0.5, 1};
        for (int i = 0; i < 5; ++i) {
            cells[i].onA = cells[i].onB = v;
            cells[i].positionA = positions[i];
            cells[i].positionB = -positions[i];
            cells[i].next = i < 4 ? &cells[i + 1] : nullptr;
        }
        BoolCrossing* byA = SortRingCrossings(&cells[0], true);
        const int orderA[5] = {3, 1, 4, 0, 2};
        for (int i = 0; i < 5; ++i, byA = byA->next) EXPECT_EQ(byA, &cells[orderA[i]]);
        for (int i = 0; i < 5; ++i) cells[i].next = i < 4 ? &cells[i + 1] : nullptr;
        BoolCrossing* byB = SortRingCrossings(&cells[0], false);
        const int orderB[5] = {0, 2, 1, 4, 3};
        for (int i = 0; i < 5; ++i, byB = byB->next) EXPECT_EQ(byB, &cells[orderB[i]]);
    });
}

TEST_F(CoplanarRings, PiecesRunBetweenConsecutiveCrossings) {
    withPools([] {
        // c and n on one edge: a's floor holds both crossings with a thin bar standing on it.
        BoolFace* a = rect(0, 0, 4, 2);
        BoolFace* b = rect(1, -1, 2, 1);
        BoolCrossing* crossings = FindRingCrossings(a, b);
        BoolFace* inside = TraceRingPieces(a, b, &crossings, true, false, AlongOther::none);
        ASSERT_NE(inside, nullptr);
        ASSERT_EQ(inside->next, nullptr);
        // From (1, 0) to (2, 0) along the floor: no vertex of a between them.
        EXPECT_EQ(CountBoolRing(inside->ring), 2);
        BoolFace* outside = TraceRingPieces(a, b, &crossings, true, true, AlongOther::none);
        ASSERT_NE(outside, nullptr);
        // From (2, 0) the whole way round to (1, 0): all four corners of a.
        EXPECT_EQ(CountBoolRing(outside->ring), 6);
        BoolVertex* last = outside->ring;
        while (last->next != nullptr) last = last->next;
        EXPECT_EQ(outside->ring->p.x, 2);
        EXPECT_EQ(last->p.x, 1);
        // Reversed, the piece runs back and each vertex starts the edge it now starts.
        outside->ring->edgeByte = 7;
        ReverseRingPieces(outside);
        EXPECT_EQ(outside->ring->p.x, 1);
        BoolVertex* end = outside->ring;
        while (end->next != nullptr) end = end->next;
        EXPECT_EQ(end->p.x, 2);
        BoolVertex* beforeEnd = outside->ring;
        while (beforeEnd->next != end) beforeEnd = beforeEnd->next;
        EXPECT_EQ(beforeEnd->edgeByte, 7);
        FreeRingCrossings(crossings);
    });
}

TEST_F(CoplanarRings, PiecesThatDoNotCloseRaise) {
    const dvxtest::Outcome outcome = withPools([] {
        // Two open pieces that do not meet end to start.
        BoolFace* p = ring({{0, 0}, {1, 0}, {1, 1}});
        BoolFace* q = ring({{5, 5}, {6, 5}, {6, 6}});
        p->ring->next->next->next = nullptr;
        q->ring->next->next->next = nullptr;
        JoinRingPieces(p, q);
    });
    EXPECT_TRUE(outcome.raised);
    EXPECT_EQ(outcome.text, msgGetMessage(kCoplanarNotClosed));
    const dvxtest::Outcome unknown = withPools([] { CombineCoplanarFaces(rect(0, 0, 1, 1), rect(0, 0, 1, 1), 4); });
    EXPECT_TRUE(unknown.raised);
    EXPECT_EQ(unknown.text, msgGetMessage(kBooleanInconsistent));
}

TEST_F(CoplanarRings, FacesOnOppositePlanesGiveEachTheirOwnRemainder) {
    withPools([] {
        // a faces +z, b faces -z, both on z = 5, a world frame away from the origin.
        BoolFace* a = ring({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 5);
        BoolFace* b = ring({{1, 0}, {1, 2}, {3, 2}, {3, 0}}, 5);
        ASSERT_LT(b->c, 0);
        BoolFace* share = CombineCoplanarBoolPair(a, b, 1);
        int n = 0;
        for (BoolFace* f = share; f != nullptr; f = f->next, ++n) {
            Point3d normal;
            ASSERT_EQ(RingNormal(f->ring, &normal), 1);
            double xs = 0, zs = 0;
            int k = 0;
            forRing(f->ring, [&](BoolVertex* v) { xs += v->p.x, zs += v->p.z, ++k; });
            EXPECT_NEAR(zs / k, 5, 1e-9);
            // a keeps [0, 1] x [0, 2] facing up, b keeps [2, 3] x [0, 2] facing down; each ring runs with its plane.
            const bool ofA = xs / k < 1.5;
            EXPECT_NEAR(xs / k, ofA ? 0.5 : 2.5, 1e-9);
            EXPECT_NEAR(normal.z, ofA ? 1 : -1, 1e-12);
            EXPECT_NEAR(f->c, ofA ? 1 : -1, 1e-12);
            EXPECT_NEAR(std::fabs(shoelace(f->ring)), 2, 1e-9);
        }
        EXPECT_EQ(n, 2);
        EXPECT_EQ(CombineCoplanarBoolPair(a, b, 2), nullptr);
        EXPECT_EQ(CombineCoplanarBoolPair(a, b, 3), nullptr);
        // Equal planes: the combination by mode, back in world coordinates.
        BoolFace* c = ring({{1, 1}, {3, 1}, {3, 3}, {1, 3}}, 5);
        const double areas[3] = {7, 1, 3};
        for (int mode = 1; mode <= 3; ++mode) {
            double total = 0;
            for (BoolFace* f = CombineCoplanarBoolPair(a, c, mode); f != nullptr; f = f->next)
                total += shoelace(f->ring);
            EXPECT_NEAR(total, areas[mode - 1], 1e-9) << "mode " << mode;
        }
    });
}

TEST_F(CoplanarRings, EachOverlapOfTwoSolidsFacesComesOnce) {
    // Faces on the floor z = 0 (and one above it). A face wound counter-clockwise from above faces up; `down`
    // reverses it. A face covered by several faces of the other operand gets each part once, on the side the
    // mode asks for: union and intersection where the faces face one way, the differences where they face each
    // other, on the first operand's face (mode 3) or the second's (4).
    using Ring = std::vector<XY>;
    struct Placed {
        Ring ring;
        bool down;
        double z;
    };
    struct Case {
        const char* name;
        std::vector<Placed> a, b;
        double area[4];  // modes 1 to 4
    };
    const Ring big{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const Ring lower{{1, 1}, {3, 1}, {3, 3}}, upper{{1, 1}, {3, 3}, {1, 3}};
    const Ring left{{0, 0}, {2, 0}, {2, 4}, {0, 4}}, right{{2, 0}, {4, 0}, {4, 4}, {2, 4}};
    const Ring middle{{1, 1}, {3, 1}, {3, 3}, {1, 3}};
    const Case cases[] = {
        {"covered by two, one way", {{big, false, 0}}, {{lower, false, 0}, {upper, false, 0}}, {4, 4, 0, 0}},
        {"covered by two, facing", {{big, false, 0}}, {{lower, true, 0}, {upper, true, 0}}, {0, 0, 4, 4}},
        {"covering two", {{left, false, 0}, {right, false, 0}}, {{middle, false, 0}}, {4, 4, 0, 0}},
        {"equal outlines twice",
         {{left, true, 0}, {right, true, 0}},
         {{left, false, 0}, {right, false, 0}},
         {0, 0, 16, 16}},
        {"another plane", {{big, false, 0}}, {{middle, false, 1}, {middle, true, 1}}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        for (int32_t mode = 1; mode <= 4; ++mode) {
            SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
            const dvxtest::Outcome outcome = withPools([&] {
                auto solid = [](const std::vector<Placed>& faces) {
                    BoolFace* list = nullptr;
                    for (const Placed& f : faces) {
                        std::vector<Point3d> p;
                        for (const XY& q : f.ring) p.push_back({q.x, q.y, f.z});
                        if (f.down) std::reverse(p.begin(), p.end());
                        list = BuildBoolFace(p.data(), static_cast<int32_t>(p.size()), list);
                    }
                    return MakeBoolSolid(list);
                };
                BoolSolid* A = solid(c.a);
                BoolSolid* B = solid(c.b);
                const bool down = mode == 4 ? c.b[0].down : c.a[0].down;
                double total = 0;
                for (BoolFace* f = CombineCoplanarBoolFaces(A, B, mode)->faces; f != nullptr; f = f->next) {
                    Point3d normal;
                    ASSERT_EQ(RingNormal(f->ring, &normal), 1);
                    EXPECT_NEAR(normal.z, down ? -1 : 1, 1e-12);
                    EXPECT_NEAR(f->c, down ? -1 : 1, 1e-12);
                    forRing(f->ring, [&](BoolVertex* v) { EXPECT_NEAR(v->p.z, 0, 1e-12); });
                    total += std::fabs(shoelace(f->ring));
                }
                EXPECT_NEAR(total, c.area[mode - 1], 1e-9);
            });
            EXPECT_FALSE(outcome.raised) << outcome.text;
        }
}
