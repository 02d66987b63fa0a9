// The boolean engine's own records and geometry, tested directly: cells and pools, copies, conversion, the face
// plane, the double-precision kit, the point-in-face crossing count, twin edges and the face/face intersection.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "boolean/bool_solid.h"
#include "boolean/internal_raises.h"
#include "boolean/shapes.h"
#include "dalvex.h"
#include "geometry/matrix44.h"
#include "host/host.h"
#include "runtime/message_ids.h"

namespace {

// A null message becomes an empty string, because building a std::string from a null pointer is
// undefined behaviour. The tests of raises compare this text with the text of the outcome, so they
// check which message was raised and not merely that something was.
std::string textOf(MessageId id) {
    const char* text = msgGetMessage(id);
    return text != nullptr ? text : "";
}
}  // namespace

using namespace dalvex;

namespace {

// Each test body runs between NewBoolPools and FreeBoolPools, so the tests make vertices, faces
// and solids freely and release none of the cells one by one. Segment lists are treated apart:
// tests that end up with segments hand them to FreeSegmentLists before the pools go.
class BoolReading : public dvxtest::HostTest {
  protected:
    // The host comes up before the pools are made, and TearDown takes them down in the opposite
    // order, so the pools exist only while the host does.
    void SetUp() override {
        dvxtest::HostTest::SetUp();
        NewBoolPools();
    }
    void TearDown() override {
        FreeBoolPools();
        dvxtest::HostTest::TearDown();
    }
    /// Runs a command that makes its own pools; the pools of the fixture come back afterwards.
    dvxtest::Outcome runWithPools(const std::function<void()>& body) {
        // The fixture's pools go first because the body runs on a set of its own. Cells a test
        // made before this call must not be used after it: the pools made at the end are new and
        // empty. Callers therefore use it as their last step with cells, and pass in only data
        // that lives outside the pools, such as a point array or a GEN3D.
        FreeBoolPools();
        const dvxtest::Outcome outcome = run([&] {
            NewBoolPools();
            body();
            FreeBoolPools();
        });
        if (outcome.raised) ++dalvex::testRaisesSeen;
        NewBoolPools();
        return outcome;
    }
    // The new face goes in front of the list it is given, so a list built by repeated calls comes
    // out in the reverse of the order of the calls. The points need a direction: BuildBoolFace
    // raises for a collinear ring, so tests of degenerate rings use ringWith, or move the vertices
    // after building.
    static BoolFace* face(std::vector<Point3d> points, BoolFace* list = nullptr) {
        return BuildBoolFace(points.data(), static_cast<int32_t>(points.size()), list);
    }
    /// A ring through the points, with no face nor plane made for it.
    static BoolVertex* ringWith(const std::vector<Point3d>& points) {
        BoolVertex* head = nullptr;
        // Runs from the last point to the first, since every new vertex is put before the current
        // head. The head returned therefore holds points[0], and following next gives the points
        // in their given order.
        for (size_t k = points.size(); k-- > 0;) {
            head = NewBoolVertex(0, 0, nullptr, head);
            head->p = points[k];
        }
        // Finds the tail and ties it to the head, which turns the open chain into a ring. The
        // points must not be empty, as the search starts by reading head->next.
        BoolVertex* last = head;
        while (last->next != nullptr) last = last->next;
        last->next = head;
        return head;
    }
    // Index k is the k-th vertex from the head. The vector is a snapshot of pointers, so a test
    // can take it before an operation relinks the ring and still reach the same vertices
    // afterwards.
    static std::vector<BoolVertex*> ringOf(BoolFace* f) {
        std::vector<BoolVertex*> ring;
        forRing(f->ring, [&](BoolVertex* v) { ring.push_back(v); });
        return ring;
    }
    static std::vector<BoolSegment*> segmentsOf(BoolFace* f) {
        std::vector<BoolSegment*> list;
        for (auto* s = static_cast<BoolSegment*>(f->segments); s != nullptr; s = s->next) list.push_back(s);
        return list;
    }
    // A tolerance of 0 demands equal coordinates. Tests pass it where a result must be a plain
    // copy of an input or exactly on an end, and leave the default where arithmetic may round.
    static void expectNear(const Point3d& p, const Point3d& q, double tolerance = 1e-9) {
        EXPECT_NEAR(p.x, q.x, tolerance);
        EXPECT_NEAR(p.y, q.y, tolerance);
        EXPECT_NEAR(p.z, q.z, tolerance);
    }
};

// A square of side s in the plane z = h, counter-clockwise seen from +z.
std::vector<Point3d> square(double x0, double y0, double s, double h = 0) {
    return {{x0, y0, h}, {x0 + s, y0, h}, {x0 + s, y0 + s, h}, {x0, y0 + s, h}};
}

}  // namespace

TEST_F(BoolReading, CellsAreMadeWithTheirFieldsAndListsAreWalked) {
    BoolVertex* next = NewBoolVertex(0, 0, nullptr, nullptr);
    BoolVertex* v = NewBoolVertex(7, kVertexCut, nullptr, next);
    EXPECT_EQ(v->edgeByte, 7);
    EXPECT_EQ(v->flags, kVertexCut);
    EXPECT_EQ(v->next, next);
    EXPECT_EQ(v->p.x, 0.0);
    EXPECT_EQ(v->n.z, 0.0);
    BoolFace* f = NewBoolFace(1, kFaceKept, v, nullptr);
    EXPECT_EQ(f->copyByte, 1);
    EXPECT_EQ(f->flags, kFaceKept);
    EXPECT_EQ(f->segments, nullptr);
    EXPECT_EQ(f->a, 0.0);
    BoolSolid* s = NewBoolSolid();
    EXPECT_EQ(s->refCount, 1);
    EXPECT_EQ(s->kind, kBoolVolume);
    EXPECT_EQ(s->faces, nullptr);

    // Made from last to first because each face is put before the list passed in: the order in the
    // list is a, b, c.
    BoolFace* c = face(square(0, 0, 1));
    BoolFace* b = face(square(0, 0, 1, 1), c);
    BoolFace* a = face(square(0, 0, 1, 2), b);
    EXPECT_EQ(LastBoolFace(a), c);
    EXPECT_EQ(LastBoolFace(nullptr), nullptr);
    EXPECT_EQ(PreviousBoolFace(a, c), b);
    EXPECT_EQ(PreviousBoolFace(a, nullptr), c);  // no face given: the last
    EXPECT_EQ(PreviousBoolFace(a, a), nullptr);
    EXPECT_EQ(PreviousBoolFace(nullptr, a), nullptr);
    EXPECT_EQ(PreviousBoolFace(b, a), nullptr);  // not in the list
    EXPECT_EQ(CountBoolRing(a->ring), 4);

    BoolSolid* solid = MakeBoolSolid(a);
    // With a count of 2 the first release only lowers the count and leaves the faces alone. The
    // second, made at a count of 1, takes the faces off the solid. The call with null shows that a
    // missing solid is accepted.
    solid->refCount = 2;
    ReleaseBoolSolid(solid);
    EXPECT_EQ(solid->refCount, 1);
    EXPECT_EQ(solid->faces, a);
    ReleaseBoolSolid(solid);
    EXPECT_EQ(solid->faces, nullptr);
    ReleaseBoolSolid(nullptr);
}

TEST_F(BoolReading, TheFacePlaneKeepsTheTrueDirectionOfASmallFace) {
    // The small face: a Newell sum of (9e-5, 0, 2e-4) must give its own direction, not (0, 0, 1).
    const double theta = std::atan2(9.0, 20.0), side = std::sqrt(std::hypot(9e-5, 2e-4));
    // u and w are perpendicular unit vectors in the tilted plane and u x w = (sin theta, 0, cos
    // theta), the expected normal. With both edges of length side, the sum has length side * side
    // = hypot(9e-5, 2e-4), about 2.19e-4, hence the components 9e-5 and 2e-4. Clearing the 9e-5 as
    // negligible before scaling to unit length would leave (0, 0, 1).
    const Point3d u{std::cos(theta), 0, -std::sin(theta)}, w{0, 1, 0}, at{10, 20, 30};
    BoolFace* f = face({at, at + u * side, at + w * side});
    const Point3d expected{std::sin(theta), 0, std::cos(theta)};
    expectNear(normalOf(*f), expected, 1e-9);
    // A point p of the plane satisfies n . p + d = 0, so d is minus the dot product of the normal
    // with the corner at.
    EXPECT_NEAR(f->d, -dot(expected, at), 1e-9);
    EXPECT_TRUE(f->flags & kFacePlaneSet);

    struct Case {
        const char* name;
        std::vector<Point3d> ring;
        int32_t result;
        Point3d normal;
    };
    // For a triangle the sum is the cross product of two edges, twice the area. The second case
    // gives 2e-4 * 1e-4 = 2e-8 and has a direction; the third gives 1e-4 * 0.9e-4 = 9e-9 and has
    // none.
    const Case cases[] = {
        {"counter-clockwise seen from +z", square(0, 0, 10), 1, {0, 0, 1}},
        {"a sum just above 1e-8", {{0, 0, 0}, {2e-4, 0, 0}, {0, 1e-4, 0}}, 1, {0, 0, 1}},
        {"a sum just below 1e-8", {{0, 0, 0}, {1e-4, 0, 0}, {0, 0.9e-4, 0}}, 0, {}},
        {"collinear", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point3d n;
        // The rings come from ringWith because face() would raise on the last two before
        // RingNormal could answer 0. The normal is compared only on success, so nothing is assumed
        // about the output otherwise.
        EXPECT_EQ(RingNormal(ringWith(c.ring), &n), c.result);
        if (c.result == 1) expectNear(n, c.normal);
    }
    Point3d n;
    EXPECT_EQ(RingNormal(nullptr, &n), 0);

    // A ring without a direction raises 48899.
    const Point3d line[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const dvxtest::Outcome outcome = runWithPools([&] { BuildBoolFace(line, 3, nullptr); });
    EXPECT_TRUE(outcome.raised);
    EXPECT_EQ(outcome.text, textOf(dalvex::kBooleanInconsistent));
}

TEST_F(BoolReading, ReversingARingKeepsItsHeadAndCarriesEachEdgesData) {
    BoolFace* f = face(square(0, 0, 1));
    BoolFace* other = face(square(0, 0, 1, 5));
    std::vector<BoolVertex*> before = ringOf(f);
    // An edge's byte and flags are stored on the vertex where it starts. Each edge gets a byte of
    // its own here, 10 to 13, so that the test can follow it to its new start vertex.
    for (size_t k = 0; k < before.size(); ++k) before[k]->edgeByte = static_cast<uint8_t>(10 + k);
    before[1]->flags = kVertexBridge;
    before[2]->twin = other;
    // The head stays first and the others change direction: 0, 1, 2, 3 becomes 0, 3, 2, 1. Each
    // edge now starts at its former end, so its data must move along by one vertex: byte 10 goes
    // from vertex 0 to vertex 1, and byte 13 from vertex 3 to the head. The bridge flag moves from
    // vertex 1 to vertex 2 in the same way.
    ReverseBoolRing(f);
    std::vector<BoolVertex*> after = ringOf(f);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[3]);
    EXPECT_EQ(after[3], before[1]);
    // The edge that ran from before[k] to before[k + 1] now starts at before[k + 1].
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(before[(k + 1) % 4]->edgeByte, 10 + k);
    EXPECT_EQ(before[2]->flags, kVertexBridge);
    EXPECT_EQ(before[1]->flags, 0);
    EXPECT_EQ(before[2]->twin, other);  // twins stay on their vertices
}

TEST_F(BoolReading, ARingThatLoopsWithoutItsHeadIsRefusedNotWalkedForEver) {
    // head -> v1 -> ... -> v_k -> v_j: a loop that leaves the head out, of every length up to 40 and entered at
    // every place, and one of 1,000: each walk raises 48899 instead of going round for ever. A true ring counts.
    for (const int32_t length : {1, 2, 3, 7, 40, 1000}) {
        // Loops of up to 40 vertices are entered at every vertex. The loop of 1,000 is entered at
        // every 97th, from 0 to 970, which keeps it to 11 entries.
        for (int32_t entry = 0; entry<length; entry += length> 40 ? 97 : 1) {
            SCOPED_TRACE(testing::Message() << length << " entered at " << entry);
            std::vector<BoolVertex*> loop;
            for (int32_t k = 0; k < length; ++k) loop.push_back(NewBoolVertex(0, 0, nullptr, nullptr));
            for (int32_t k = 0; k < length; ++k) loop[k]->next = loop[(k + 1) % length];
            // The head points into the loop but no vertex points back to it, so a walk that stops
            // only on meeting its head again would never stop.
            BoolVertex* head = NewBoolVertex(0, 0, nullptr, loop[entry]);
            // Plain run is used, not runWithPools, because the loop lives in the fixture's pools
            // and is counted again two lines further down.
            const dvxtest::Outcome outcome = run([&] { CountBoolRing(head); });
            EXPECT_TRUE(outcome.raised);
            // Started on a vertex of the loop itself, the same links form a proper ring and give
            // the full length, down to a single vertex that is its own follower. The guard must
            // therefore not refuse a long ring just for its length.
            EXPECT_EQ(CountBoolRing(loop[0]), length);
        }
    }
}

TEST_F(BoolReading, CopiesClonesAndComplements) {
    BoolFace* b = face(square(0, 0, 1, 1));
    BoolFace* a = face(square(0, 0, 1), b);
    // Two values to tell the rule for copies apart: CopyBoolFaces turns a copyByte of 0 into 1 and
    // passes 7 on unchanged.
    a->copyByte = 0, b->copyByte = 7;
    // Sets kFaceBoxValid on the source, so that the checks below can see the flag dropped by
    // CopyBoolFaces and kept by CloneBoolSolid.
    BoolFaceBox(a);
    a->flags |= kFaceConvex;
    ringOf(a)[0]->twin = b;
    ringOf(b)[2]->twin = a;
    ringOf(b)[3]->twin = face(square(5, 5, 1));  // outside the list
    ringOf(a)[1]->n = Point3d{0, 0, 1};
    auto* segment = static_cast<BoolSegment*>(Alloc(1, sizeof(BoolSegment)));
    segment->start = Point3d{0.5, 0, 0}, segment->end = Point3d{0.5, 1, 0};
    // These vertices do not sit at the segment's ends, and need not: they serve to check that a
    // clone's segment refers to the clone's own ring, at the same places 0 and 2.
    segment->startVertex = ringOf(a)[0], segment->endVertex = ringOf(a)[2];
    segment->positive = 1, segment->negative = 2;
    a->segments = segment;
    BoolSolid* solid = MakeBoolSolid(a);

    // A plain copy keeps the plane, the vertex normals and the other flags, but drops what ties a
    // face to its surroundings: twins, segments and the validity of the box. Code that needs those
    // links in the copy must clone the solid instead.
    BoolFace* copy = CopyBoolFaces(a);
    ASSERT_EQ(CountBoolFaces(copy), 2);
    EXPECT_EQ(copy->copyByte, 1);
    EXPECT_EQ(copy->next->copyByte, 7);
    EXPECT_EQ(copy->flags, (a->flags & ~kFaceBoxValid));
    EXPECT_EQ(copy->segments, nullptr);
    EXPECT_EQ(copy->d, a->d);
    for (BoolVertex* v : ringOf(copy)) EXPECT_EQ(v->twin, nullptr);
    EXPECT_EQ(ringOf(copy)[1]->n.z, 1.0);
    EXPECT_EQ(CopyBoolFaces(nullptr), nullptr);
    EXPECT_EQ(CopyBoolRing(nullptr), nullptr);

    // The clone keeps boxes, segments and twins, with each pointer translated to the matching
    // copy. A twin that is not among the solid's own faces has no copy to point to and becomes
    // null, as for vertex 3 of b.
    BoolSolid* clone = CloneBoolSolid(solid);
    BoolFace* ca = clone->faces;
    BoolFace* cb = ca->next;
    EXPECT_EQ(ca->box[3], 1.0);
    EXPECT_TRUE(ca->flags & kFaceBoxValid);
    EXPECT_EQ(ringOf(ca)[0]->twin, cb);  // remapped to the copies
    EXPECT_EQ(ringOf(cb)[2]->twin, ca);
    EXPECT_EQ(ringOf(cb)[3]->twin, nullptr);
    std::vector<BoolSegment*> segments = segmentsOf(ca);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0]->startVertex, ringOf(ca)[0]);
    EXPECT_EQ(segments[0]->endVertex, ringOf(ca)[2]);
    EXPECT_EQ(segments[0]->negative, 2);
    // The clone's segment list is its own: freeing it here and the original's on the next line
    // would otherwise release the same segment twice.
    FreeSegmentLists(ca);
    FreeSegmentLists(a);
    EXPECT_EQ(a->segments, nullptr);

    // Copying a solid onto itself must leave it as it is. Were the target emptied first, the
    // source would be lost too, and the next copy would not find two faces in it.
    EXPECT_EQ(CopyBoolSolid(solid, solid), solid);
    BoolSolid* target = MakeBoolSolid(face(square(9, 9, 1)));
    target->kind = kBoolCurves;
    EXPECT_EQ(CopyBoolSolid(target, solid), target);
    EXPECT_EQ(CountBoolFaces(target->faces), 2);
    EXPECT_EQ(target->kind, kBoolVolume);

    // The complement negates all of the plane, d included, since changing the sign of the normal
    // alone would move the plane to the other side of the origin. Vertex normals turn as well, and
    // kFaceConvex is cleared.
    BoolSolid* turned = ComplementBoolSolid(solid);
    BoolFace* t = turned->faces;
    EXPECT_EQ(t->c, -a->c);
    EXPECT_EQ(t->d, -a->d);
    EXPECT_FALSE(t->flags & kFaceConvex);
    EXPECT_EQ(ringOf(t)[1]->n.z, -1.0);
    // The ring itself is not reversed: the x values stay 0, 1, 1, 0, where a reversal around the
    // head would give 0, 0, 1, 1. After a complement the plane, not the sense of the ring, tells
    // which way the face looks.
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(ringOf(t)[k]->p.x, ringOf(a)[k]->p.x);
    solid->kind = kBoolCurves;
    EXPECT_EQ(ComplementBoolSolid(solid)->faces, nullptr);
}

TEST_F(BoolReading, ConcatenationCleansAndAppends) {
    // A face with a repeated follower, one whose last vertex repeats the head, and one that collapses.
    BoolFace* collapsed = face({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    for (BoolVertex* v : ringOf(collapsed)) v->p = Point3d{3, 3, 3};
    BoolFace* wrapped = face({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1.00001}}, collapsed);
    BoolFace* repeated = face({{0, 0, 2}, {1, 0, 2}, {1, 0.00005, 2}, {1, 1, 2}}, wrapped);
    BoolFace* list = repeated;
    // Fetched before the cleaning, which moves the head of this ring and so changes what index 4
    // would mean.
    BoolVertex* lastOfWrapped = ringOf(wrapped)[4];
    // Takes the address of the list pointer so that it can drop the first face as well. In each
    // pair of near-equal neighbours the follower goes. In wrapped the last vertex, 1e-5 from the
    // head, is followed by the head, so the head is the one removed and the ring starts at that
    // last vertex from then on.
    RemoveDuplicateVertices(&list);
    EXPECT_EQ(CountBoolFaces(list), 2);
    EXPECT_EQ(list, repeated);
    EXPECT_EQ(CountBoolRing(repeated->ring), 3);
    EXPECT_EQ(ringOf(repeated)[1]->p.y, 0.0);  // the earlier vertex stays
    EXPECT_EQ(CountBoolRing(wrapped->ring), 4);
    EXPECT_EQ(wrapped->ring, lastOfWrapped);  // the head was the follower
    // The collapsed face, already out of the first list, now forms a list alone, so that removing
    // it has to leave the caller's pointer null.
    BoolFace* only = collapsed;
    RemoveDuplicateVertices(&only);
    EXPECT_EQ(only, nullptr);  // the list head follows

    BoolSolid* b = MakeBoolSolid(face(square(0, 0, 1)));
    EXPECT_EQ(ConcatBoolSolids(nullptr, b, nullptr), b);
    EXPECT_EQ(ConcatBoolSolids(nullptr, nullptr, nullptr), nullptr);
    BoolSolid* a = MakeBoolSolid(face(square(0, 0, 1, 1)));
    BoolSolid* c = MakeBoolSolid(face(square(0, 0, 1, 2)));
    BoolFace* cFace = c->faces;
    // The first solid that is not null receives the faces of the ones after it and is returned.
    // The faces are moved, not copied: cFace itself is now the second face of a, and c is left
    // without any, so that no face belongs to two solids.
    EXPECT_EQ(ConcatBoolSolids(a, nullptr, c), a);
    EXPECT_EQ(CountBoolFaces(a->faces), 2);
    EXPECT_EQ(a->faces->next, cFace);
    EXPECT_EQ(c->faces, nullptr);
    BoolSolid* empty = NewBoolSolid();
    // A solid without faces is still a valid target: it takes the two faces now in a and the one
    // in b.
    EXPECT_EQ(ConcatBoolSolids(empty, a, b), empty);
    EXPECT_EQ(CountBoolFaces(empty->faces), 3);
}

TEST_F(BoolReading, CurvesAndMeshesConvertBothWays) {
    // A closed curve of n points: n + 1 vertices, the last equal to the first; back: a closed curve of n points.
    GEN3D* closed = booltest::closedCurve({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    GEN3D* open = booltest::closedCurve({{0, 0, 5}, {10, 0, 5}, {10, 10, 5}});
    // Built like the closed curve and then marked open. The flag alone decides that no closing
    // vertex is added: three points give a ring of 3 here, against 4 for the closed curve.
    dataSetGEN3DStatus(open, GEN3D_OPEN, true);
    BoolSolid* curves = GEN3DToBoolSolid(closed);
    EXPECT_EQ(curves->kind, kBoolCurves);
    ASSERT_EQ(CountBoolFaces(curves->faces), 1);
    std::vector<BoolVertex*> ring = ringOf(curves->faces);
    ASSERT_EQ(ring.size(), 4u);
    expectNear(ring[3]->p, ring[0]->p, 0);
    // On the way back the repeated last vertex must go again, or a closed curve would gain a point
    // on every round trip.
    GEN3D* back = BoolSolidToGEN3D(curves, true);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->flags & GEN3D_CURVE);
    EXPECT_FALSE(back->flags & GEN3D_OPEN);
    EXPECT_EQ(back->mesh.pointCount, 3);
    Free_GEN3D(back);

    BoolSolid* openSolid = GEN3DToBoolSolid(open);
    EXPECT_EQ(CountBoolRing(openSolid->faces->ring), 3);
    back = BoolSolidToGEN3D(openSolid, false);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->flags & GEN3D_OPEN);
    EXPECT_EQ(back->mesh.pointCount, 3);
    Free_GEN3D(back);

    // A mesh: facets of two points or fewer, or without a direction, give no face; the faces come in reverse
    // facet order; repeated consecutive indices go.
    GEN3D* mesh = Init_GEN3D(GEN3D_SHAPE, nullptr);
    REP3D& m = mesh->mesh;
    // Init_GEN3D has filled in arrays of its own; they are freed before the pointers are replaced,
    // as they would leak otherwise.
    Free(m.points);
    Free(m.facets);
    const POINT3D points[5] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {20, 0, 0}, {0, 0, 10}};
    // Each facet is a count followed by that many point indices: (0, 1, 2), (0, 1, 3), (0, 4) and
    // (0, 4, 4, 1). Points 0, 1 and 3 all lie on the x axis, so the second has no direction, and
    // the third has two points. The fourth loses its repeated 4 and becomes the triangle 0, 4, 1.
    // Two faces remain.
    const int32_t facets[] = {3, 0, 1, 2, 3, 0, 1, 3, 2, 0, 4, 4, 0, 4, 4, 1};
    m.pointCount = 5;
    m.points = static_cast<POINT3D*>(Alloc(5, sizeof(POINT3D)));
    for (int k = 0; k < 5; ++k) m.points[k] = points[k];
    m.facetCount = 4;
    m.facetListLength = static_cast<int32_t>(sizeof facets / sizeof facets[0]);
    m.facets = static_cast<int32_t*>(Alloc(m.facetListLength, sizeof(int32_t)));
    for (int32_t k = 0; k < m.facetListLength; ++k) m.facets[k] = facets[k];
    BoolSolid* solid = GEN3DToBoolSolid(mesh);
    EXPECT_EQ(solid->kind, kBoolVolume);
    ASSERT_EQ(CountBoolFaces(solid->faces), 2);
    EXPECT_EQ(CountBoolRing(solid->faces->ring), 3);  // the last facet, without its repeated 4
    EXPECT_NEAR(solid->faces->b, 1.0, 1e-12);         // 0, 4, 1 turns about +y
    EXPECT_NEAR(solid->faces->next->c, 1.0, 1e-12);   // the first facet

    // A group of a mesh and a curve is a set of curves that holds the mesh's faces too.
    GEN3D* members[3] = {mesh, closed, nullptr};
    GEN3D* group = Group_GEN3D(members);
    // One curve among the members is enough to make the whole result kBoolCurves. The three faces
    // are the two from the mesh and the one from the curve.
    BoolSolid* mixed = GEN3DToBoolSolid(group);
    EXPECT_EQ(mixed->kind, kBoolCurves);
    EXPECT_EQ(CountBoolFaces(mixed->faces), 3);
    EXPECT_EQ(BoolSolidToGEN3D(NewBoolSolid(), true), nullptr);
    EXPECT_EQ(BoolSolidToGEN3D(nullptr, true), nullptr);

    // An open curve of two points has no area: 48899.
    GEN3D* two = booltest::closedCurve({{0, 0, 0}, {10, 0, 0}});
    dataSetGEN3DStatus(two, GEN3D_OPEN, true);
    const dvxtest::Outcome outcome = runWithPools([&] { GEN3DToBoolSolid(two); });
    EXPECT_TRUE(outcome.raised);
    EXPECT_EQ(outcome.text, textOf(dalvex::kBooleanInconsistent));
    for (GEN3D* g : {closed, open, mesh, group, two}) Free_GEN3D(g);
}

TEST_F(BoolReading, TheVectorKitSnapsToTheTolerance) {
    Point3d shortVector{5e-5, 0, 0};
    // A vector of length 5e-5 counts as too short to have a direction and is left unscaled, so
    // callers cannot rely on a unit result.
    NormalizeDouble3(&shortVector);
    EXPECT_EQ(shortVector.x, 5e-5);
    Point3d small{1e-6, 0, 1e-6 * 1e-5};
    // This variant does scale a vector of length 1e-6. It then clears components that are still
    // tiny: z becomes 1e-5 after scaling and is set to 0, while x stays at about 1 - 5e-11.
    NormalizeDouble3Zero(&small);
    EXPECT_NEAR(small.x, 1, 1e-9);
    EXPECT_LT(small.x, 1.0);  // not normalised again after the small component is cleared
    EXPECT_EQ(small.z, 0.0);
    Point3d zero;
    // A zero vector comes back as zero, so there is no division by its length.
    NormalizeDouble3Zero(&zero);
    EXPECT_EQ(zero.x, 0.0);
    Point3d u{1, 0, 0}, v{0, 1, 0};
    CrossDouble3(&u, &u, &v);  // the output may alias an input
    expectNear(u, {0, 0, 1}, 0);
    EXPECT_EQ(LengthDouble3(&v), 1.0);
    EXPECT_EQ(DotDouble3(&u, &v), 0.0);
    Point3d copy;
    CopyDouble3(&copy, &v);
    EXPECT_EQ(copy.y, 1.0);
    const Point3d p{3, 4, 0}, q{0, 0, 0}, along{10, 0, 0}, none{};
    EXPECT_EQ(DistanceDouble3(&p, &q), 5.0);
    Point3d foot;
    ProjectPointOnLineDouble(&p, &q, &along, &foot);
    expectNear(foot, {3, 0, 0});
    // A line without a direction has no projection; the foot is then the line's own point q. The
    // regular case before it takes (3, 4, 0) to (3, 0, 0) on the x axis, at the distance 4 checked
    // below.
    ProjectPointOnLineDouble(&p, &q, &none, &foot);
    expectNear(foot, q, 0);
    EXPECT_NEAR(DistancePointLineDouble(&p, &q, &along), 4.0, 1e-12);

    struct PointOnEdge {
        Point3d p;
        int32_t result;
    };
    const Point3d a{0, 0, 0}, b{10, 0, 0};
    // Note the order of the arguments: the point tested stands between the two ends. A deviation
    // of 5e-5 still counts as on the edge, one of 1e-3 does not, and a point on the carrying line
    // but beyond an end is refused.
    for (const PointOnEdge& c : {PointOnEdge{{0, 0.00005, 0}, 1}, PointOnEdge{{5, 0, 0}, 1},
                                 PointOnEdge{{5, 0.001, 0}, 0}, PointOnEdge{{11, 0, 0}, 0}})
        EXPECT_EQ(PointOnEdgeDouble(&a, &c.p, &b), c.result) << c.p.x << " " << c.p.y;
}

TEST_F(BoolReading, LineAndPlaneIntersectionsSnapToTheEnds) {
    BoolFace plane{};
    plane.c = 1, plane.d = -1;  // z = 1
    struct Case {
        const char* name;
        double startZ, endZ;
        int32_t line, segment;
        double t;
    };
    // A crossing within the tolerance of an end is moved onto it: starting at z = 1.00005 the
    // plane lies 5e-5 behind the start, and t becomes exactly 0. At 1.001 it is too far behind:
    // the line still reports t = -0.001 / 1.999, but the segment reports no hit. In the last case
    // the direction climbs only 1e-5 and counts as parallel.
    const Case cases[] = {
        {"through the middle", 0, 2, 1, 1, 0.5},       {"a hair before the start", 1.00005, 3, 1, 1, 0},
        {"a hair past the end", -1, 0.99998, 1, 1, 1}, {"before the start", 1.001, 3, 1, 0, -0.001 / 1.999},
        {"past the end", -1, 0.99, 1, 0, 2 / 1.99},    {"parallel", 0, 0.00001, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Point3d start{1, 2, c.startZ}, dir{0, 0, c.endZ - c.startZ};
        Point3d out;
        double t = -7;
        EXPECT_EQ(IntersectLinePlane(&start, &dir, &plane, &out, &t), c.line);
        if (c.line) {
            EXPECT_NEAR(t, c.t, 1e-9);
        }
        // Reset so that a segment call that failed to write t would be caught, instead of passing
        // on the value left by the line call.
        t = -7;
        EXPECT_EQ(IntersectSegmentPlane(&start, &dir, &plane, &out, &t), c.segment);
        if (!c.segment) continue;
        EXPECT_NEAR(t, c.t, 1e-12);
        // At a snapped end the point must equal the end exactly, not just nearly, so that
        // neighbouring edges which share that vertex get the same point.
        if (c.t == 0) expectNear(out, start, 0);
        if (c.t == 1) expectNear(out, start + dir, 0);
    }

    // Skew lines meet their common perpendicular; parallel lines give the first point and its foot.
    const Point3d p0{-1, 0, 0}, d0{2, 0, 0}, q0{0.5, -1, 3}, d1{0, 4, 0};
    Point3d c0, c1;
    double t0 = -7, t1 = -7;
    EXPECT_EQ(ClosestPointsOfLines(&p0, &d0, &q0, &d1, &c0, &t0, &c1, &t1), 1);
    expectNear(c0, {0.5, 0, 0});
    expectNear(c1, {0.5, 0, 3});
    EXPECT_NEAR(t0, 0.75, 1e-12);
    EXPECT_NEAR(t1, 0.25, 1e-12);
    const Point3d r0{0, 2, 3}, d2{-6, 0, 0};
    t0 = t1 = -7;
    // For parallel lines the result 0 comes with usable points but with both parameters left
    // untouched, as the -7 shows. Callers must not read t0 and t1 after a 0.
    EXPECT_EQ(ClosestPointsOfLines(&p0, &d0, &r0, &d2, &c0, &t0, &c1, &t1), 0);
    expectNear(c0, p0, 0);
    expectNear(c1, {-1, 2, 3});
    EXPECT_EQ(t0, -7.0);
    EXPECT_EQ(t1, -7.0);
}

TEST_F(BoolReading, TheFrameOfAPlaneLaysItFlat) {
    BoolFace flat{};
    flat.c = 1, flat.d = -5;
    MATRIX44 m;
    FrameOfBoolPlane(&m, &flat);
    // Ties go to the earlier axis: h = x, u = n x h = y, v = u x n = x.
    double p[3] = {2, 3, 5};
    Transform_MATRIX44(p, p, &m);
    EXPECT_NEAR(p[0], 2, 1e-12);
    EXPECT_NEAR(p[1], 3, 1e-12);
    EXPECT_NEAR(p[2], 5, 1e-12);

    BoolFace* tilted = face({{1, 2, 3}, {4, 2, 5}, {1, 7, 3}});
    FrameOfBoolPlane(&m, tilted);
    std::vector<std::array<double, 3>> mapped;
    for (BoolVertex* v : ringOf(tilted)) {
        std::array<double, 3> q{v->p.x, v->p.y, v->p.z};
        Transform_MATRIX44(q.data(), q.data(), &m);
        // Every vertex satisfies n . p = -d, so the whole face lands at one height and can then be
        // handled with the first two coordinates alone.
        EXPECT_NEAR(q[2], -tilted->d, 1e-12);  // the signed distance of the plane from the origin
        mapped.push_back(q);
    }
    // Distances within the plane are kept.
    EXPECT_NEAR(std::hypot(mapped[1][0] - mapped[0][0], mapped[1][1] - mapped[0][1]), std::sqrt(13.0), 1e-12);
    EXPECT_NEAR(std::hypot(mapped[2][0] - mapped[0][0], mapped[2][1] - mapped[0][1]), 5.0, 1e-12);
}

TEST_F(BoolReading, CrossingsOfAHalfLineWithARing) {
    struct Case {
        const char* name;
        std::vector<Point3d> ring;
        Point3d point;
        int axis;
        int32_t crossings;
    };
    // The half line starts at the point and runs towards larger values on the chosen axis; a
    // crossing at the point itself counts, as on the right side. Where the ring touches the line
    // or runs along it, it counts once if it goes on to the other side and not at all if it turns
    // back. This keeps the parity right when the line passes through vertices.
    const std::vector<Point3d> sq = square(0, 0, 10);
    const Case cases[] = {
        {"inside", sq, {5, 5, 0}, 0, 1},
        {"inside along y", sq, {5, 5, 0}, 1, 1},
        {"left of the square", sq, {-5, 5, 0}, 0, 2},
        {"right of the square", sq, {15, 5, 0}, 0, 0},
        {"on the right side", sq, {10, 5, 0}, 0, 1},
        {"on the line of the bottom side, outside", sq, {-5, 0, 0}, 0, 0},
        {"a ring lying on the line", {{0, 5, 0}, {10, 5, 0}, {20, 5, 0}}, {-5, 5, 0}, 0, 0},
        {"a corner touching the line", {{5, 5, 0}, {2, 0, 0}, {8, 0, 0}}, {0, 5, 0}, 0, 0},
        {"a run on the line between the sides counts once",
         {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {12, 5, 0}, {12, 10, 0}, {0, 10, 0}},
         {5, 5, 0},
         0,
         1},
        {"the run counts at its smallest coordinate",
         {{0, 0, 0}, {12, 0, 0}, {12, 5, 0}, {10, 5, 0}, {10, 10, 0}, {0, 10, 0}},
         {11, 5, 0},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the last two cases the run lies from x = 10 to x = 12 and is placed at 10. Seen from
        // x = 5 it is ahead and counts; seen from x = 11, in the middle of the run, it is behind
        // and does not.
        EXPECT_EQ(CountRingCrossings(ringWith(c.ring), &c.point, c.axis), c.crossings);
    }

    // In the frame of a tilted face: odd inside, even outside.
    const Point3d o{1, 2, 3}, u{0.6, 0, 0.8}, w{0, 1, 0};
    BoolFace* f = face({o, o + u * 10, o + u * 10 + w * 10, o + w * 10});
    const Point3d inside = o + u * 3 + w * 4, outside = o + u * 12 + w * 4;
    // Only the parity is checked: the frame's axes may point either way, so from outside the half
    // line may meet no side or two.
    EXPECT_EQ(PointInBoolFace(f, &inside, 0) % 2, 1);
    EXPECT_EQ(PointInBoolFace(f, &outside, 0) % 2, 0);
    EXPECT_EQ(PointInBoolFace(f, &inside, 1) % 2, 1);
}

TEST_F(BoolReading, NewVerticesTakeTheirNormalsFromTheReferenceFace) {
    BoolFace* f = face(square(0, 0, 4));
    std::vector<BoolVertex*> ring = ringOf(f);
    ring[0]->n = Point3d{1, 0, 0};
    ring[1]->n = Point3d{0, 1, 0};
    // Each end's normal weighs by the distance to the other end.
    Point3d n;
    const Point3d quarter{1, 0, 0};
    // The point is 1 from the first end and 3 from the second, so the first normal gets weight 3
    // and the second weight 1: (3, 1, 0), scaled to unit length.
    InterpolatePointNormal(&quarter, &n, ring[0], ring[1]);
    expectNear(n, Point3d{3, 1, 0} / std::sqrt(10.0));

    BoolFace* piece = face({{1, 0, 0}, {2, 2, 0}, {0, 1, 0}});
    std::vector<BoolVertex*> made = ringOf(piece);
    made[2]->n = Point3d{0, 0, -1};  // not zero: kept
    // Only vertices whose normal is still zero are filled in, so a zero normal works as the mark
    // for not yet set. On an edge of the reference face the normal is interpolated between its
    // ends; anywhere else the plane normal serves.
    RepairBoolNormals(piece, f);
    expectNear(made[0]->n, Point3d{3, 1, 0} / std::sqrt(10.0));
    expectNear(made[1]->n, normalOf(*f));  // on no edge of the reference: its plane normal
    expectNear(made[2]->n, {0, 0, -1}, 0);
    BoolVertex* x = NewBoolVertex(0, 0, nullptr, nullptr);
    x->p = Point3d{2, 0, 0};
    SetNormalFromFace(x, f);
    expectNear(x->n, Point3d{1, 1, 0} / std::sqrt(2.0));
}

TEST_F(BoolReading, TwinsAreFoundAcrossSharedAndSplitEdges) {
    // A cube: every edge meets its reverse.
    GEN3D* cube = booltest::box(0, 0, 0, 10, 10, 10);
    BoolSolid* solid = GEN3DToBoolSolid(cube);
    Free_GEN3D(cube);
    // A twin is recorded as the neighbouring face, not as a vertex of it. To check a link, the
    // test has to search the ring of that face for the edge running the other way.
    LinkBoolTwins(solid);
    for (BoolFace* f = solid->faces; f != nullptr; f = f->next)
        for (BoolVertex* v : ringOf(f)) {
            ASSERT_NE(v->twin, nullptr);
            bool reverse = false;
            for (BoolVertex* w : ringOf(v->twin))
                reverse = reverse || (sameDouble3(w->p, v->next->p) && sameDouble3(w->next->p, v->p));
            EXPECT_TRUE(reverse);
        }

    // The top split in two along x = 5: the side edges of full length pair with one half each (one partner per
    // edge); the other two halves' edges stay without twin.
    BoolFace* faces = nullptr;
    faces = face({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}, faces);      // bottom
    faces = face({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, faces);      // front
    faces = face({{10, 10, 0}, {0, 10, 0}, {0, 10, 10}, {10, 10, 10}}, faces);  // back
    faces = face({{0, 0, 0}, {0, 0, 10}, {0, 10, 10}, {0, 10, 0}}, faces);      // left
    faces = face({{10, 0, 0}, {10, 10, 0}, {10, 10, 10}, {10, 0, 10}}, faces);  // right
    faces = face({{0, 0, 10}, {5, 0, 10}, {5, 10, 10}, {0, 10, 10}}, faces);    // top, left half
    faces = face({{5, 0, 10}, {10, 0, 10}, {10, 10, 10}, {5, 10, 10}}, faces);  // top, right half
    BoolSolid* split = MakeBoolSolid(faces);
    LinkBoolTwins(split);
    int32_t without = 0;
    for (BoolFace* f = split->faces; f != nullptr; f = f->next)
        for (BoolVertex* v : ringOf(f)) {
            if (v->twin == nullptr) {
                ++without;
                continue;
            }
            // Links must be mutual: a face named as twin must have at least one edge that names
            // this face in return. Cutting a link later on clears both sides and depends on this.
            int32_t back = 0;
            for (BoolVertex* w : ringOf(v->twin)) back += w->twin == f;
            EXPECT_GE(back, 1);
        }
    EXPECT_EQ(without, 2);

    // Ends equal within the tolerance on both sides of a boundary of the hash's cells.
    BoolFace* first = face({{0.00048, 0, 0}, {1.00048, 1, 0.5}, {0, 1, 3}});
    BoolFace* second = face({{1.00053, 1, 0.5}, {0.00053, 0, 0}, {1, 0, -3}}, first);
    BoolSolid* pair = MakeBoolSolid(second);
    LinkBoolTwins(pair);
    EXPECT_EQ(ringOf(first)[0]->twin, second);
    EXPECT_EQ(ringOf(second)[0]->twin, first);

    // A set of curves gets no twins.
    BoolSolid* curves = MakeBoolSolid(face(square(0, 0, 1), face(square(0, 0, 1))));
    curves->kind = kBoolCurves;
    LinkBoolTwins(curves);
    for (BoolFace* f = curves->faces; f != nullptr; f = f->next)
        for (BoolVertex* v : ringOf(f)) EXPECT_EQ(v->twin, nullptr);
}

TEST_F(BoolReading, PointsAreClassedAndSegmentsLocatedOnRings) {
    const Point3d a{0, 0, 0}, b{10, 0, 0};
    struct Class {
        Point3d p;
        int32_t result;
    };
    // The classes are 1 for the start, 2 for the end, 3 for a place between and 0 for off the
    // segment. The ends take precedence: (0.00005, 0, 0) also lies on the segment but is classed
    // as its start.
    for (const Class& c :
         {Class{{0.00005, 0, 0}, 1}, Class{{10, 0.00005, 0}, 2}, Class{{4, 0.00009, 0}, 3}, Class{{4, 0.0009, 0}, 0},
          Class{{4, 0.002, 0}, 0}, Class{{10.01, 0, 0}, 0}, Class{{-0.01, 0, 0}, 0}})
        EXPECT_EQ(ClassifyPointOnSegment(&c.p, &a, &b), c.result) << c.p.x << " " << c.p.y;

    BoolFace* sq = face(square(0, 0, 10));
    BoolFace* splitSide = face({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    struct Locate {
        const char* name;
        BoolFace* f;
        Point3d start, end;
        int32_t result;
    };
    // The result is the number of ring edges that carry the segment. Having both ends on the
    // boundary is not enough: the third segment runs from the bottom side to the right side
    // through the inside and gives 0.
    const Locate cases[] = {
        {"an edge", sq, {0, 0, 0}, {10, 0, 0}, 1},
        {"inside one edge", sq, {2, 0, 0}, {8, 0, 0}, 1},
        {"across the face", sq, {5, 0, 0}, {10, 5, 0}, 0},
        {"an end inside the face", sq, {5, 5, 0}, {10, 5, 0}, 0},
        {"along two collinear edges", splitSide, {2, 0, 0}, {8, 0, 0}, 2},
        {"along two collinear edges, reversed", splitSide, {8, 0, 0}, {2, 0, 0}, 2},
    };
    for (const Locate& c : cases) {
        SCOPED_TRACE(c.name);
        BoolVertex* first = nullptr;
        BoolVertex* second = nullptr;
        EXPECT_EQ(LocateSegmentOnRing(&c.start, &c.end, c.f, &first, &second), c.result);
        // With a single edge both outputs name the same vertex, so callers may use either. For two
        // edges the test leaves open which one comes first.
        if (c.result == 1) {
            EXPECT_EQ(first, second);
        }
    }
}

TEST_F(BoolReading, FacesCutFacesAlongOneSegmentWithSideCounts) {
    // A rectangle in the plane of constant x. By default it reaches from y = -1 to 11, past both
    // sides of a's 0 to 10, so the cut spans all of a and ends on its boundary.
    auto vertical = [](double x, double z0, double z1, double y0 = -1, double y1 = 11) {
        BoolFace* f = face({{x, y0, z0}, {x, y1, z0}, {x, y1, z1}, {x, y0, z1}});
        BoolFaceBox(f);
        return f;
    };
    {
        SCOPED_TRACE("the same or the opposite plane");
        BoolFace* a = face(square(0, 0, 10));
        BoolFace* same = face(square(5, 5, 10));
        // Its corners run clockwise seen from +z, so the normal is (0, 0, -1). Opposite planes are
        // coplanar all the same.
        BoolFace* opposite = face({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}});
        IntersectBoolFaces(a, same);
        IntersectBoolFaces(a, opposite);
        EXPECT_TRUE(a->flags & kFaceCoplanar);
        EXPECT_TRUE(same->flags & kFaceCoplanar);
        EXPECT_TRUE(opposite->flags & kFaceCoplanar);
        EXPECT_EQ(a->segments, nullptr);
    }
    {
        SCOPED_TRACE("a face touching the plane at one corner");
        BoolFace* a = face(square(0, 0, 10));
        // One corner lies in the plane and the other two at z = 3, so the contact is a point. No
        // segment of zero length may be recorded for it.
        IntersectBoolFaces(a, face({{5, 5, 0}, {6, 5, 3}, {5, 6, 3}}));
        EXPECT_EQ(a->segments, nullptr);
    }
    {
        SCOPED_TRACE("one segment cut by faces on both sides");
        BoolFace* a = face(square(0, 0, 10));
        // The side a cutting face counts on follows the centre of its box: z from -5 to 1 has its
        // centre at -2 and counts as negative, z from -1 to 5 has it at 2 and counts as positive.
        // Both cut a along the same line, so the second only raises a count on the existing
        // segment, whose other face stays the first.
        BoolFace* below = vertical(5, -5, 1);
        IntersectBoolFaces(a, below);
        IntersectBoolFaces(a, vertical(5, -1, 5));
        std::vector<BoolSegment*> s = segmentsOf(a);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0]->positive, 1);
        EXPECT_EQ(s[0]->negative, 1);
        EXPECT_EQ(s[0]->other, below);
        EXPECT_NEAR(std::fabs(s[0]->end.y - s[0]->start.y), 10, 1e-12);
        EXPECT_EQ(s[0]->start.x, 5.0);
        EXPECT_NE(s[0]->startVertex, nullptr);  // both ends on a's boundary
        EXPECT_NE(s[0]->endVertex, nullptr);
        FreeSegmentLists(a);
    }
    {
        SCOPED_TRACE("a segment along one edge of b is recorded");
        BoolFace* a = face(square(0, 0, 10));
        // This face stands on a with its lower edge in the plane instead of passing through it.
        // The contact still cuts a, and the box centre at z = 2.5 puts it on the positive side.
        IntersectBoolFaces(a, vertical(5, 0, 5));
        std::vector<BoolSegment*> s = segmentsOf(a);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0]->positive, 1);
        EXPECT_EQ(s[0]->negative, 0);
        FreeSegmentLists(a);
    }
    {
        SCOPED_TRACE("a segment ending inside a");
        BoolFace* a = face(square(0, 0, 10));
        // It reaches only from y = 2 to 8, so both ends of the cut lie inside a and have no
        // boundary vertex to refer to; null marks that.
        IntersectBoolFaces(a, vertical(5, -5, 5, 2, 8));
        std::vector<BoolSegment*> s = segmentsOf(a);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0]->startVertex, nullptr);
        EXPECT_EQ(s[0]->endVertex, nullptr);
        EXPECT_EQ(s[0]->negative, 1);  // b's box centre lies on a's plane
        FreeSegmentLists(a);
    }
    {
        SCOPED_TRACE("along a's boundary: the link across that edge is cut both ways");
        BoolFace* a = face(square(0, 0, 10));
        BoolFace* neighbour = face({{10, 0, 0}, {10, 10, 0}, {10, 10, -10}, {10, 0, -10}});
        BoolVertex* right = ringOf(a)[1];  // (10, 0) to (10, 10)
        // The links are set by hand on both sides, since LinkBoolTwins works on whole solids and
        // these two faces are on their own.
        right->twin = neighbour;
        ringOf(neighbour)[0]->twin = a;
        IntersectBoolFaces(a, vertical(10, -5, 5));
        EXPECT_EQ(right->twin, nullptr);
        EXPECT_EQ(ringOf(neighbour)[0]->twin, nullptr);
        // Without a twin (an open mesh, or a link already cut) the same cut is harmless.
        IntersectBoolFaces(a, vertical(10, -4, 4));
        EXPECT_EQ(right->twin, nullptr);
        FreeSegmentLists(a);
    }
}

TEST_F(BoolReading, ASweepRecordsEachSegmentOnceWithTheCountsOfBothSides) {
    // One face of A cut along 60 lines, each by a face of B below it and one above, and along 20 of them by a
    // third face: more segments than the face's list is walked for.
    BoolSolid* A = MakeBoolSolid(face(square(0, 0, 100)));
    BoolFace* faces = nullptr;
    for (int k = 0; k < 60; ++k) {
        // The lines lie at least 1.5 apart, so no two of them can be taken for the same segment,
        // and the last, at about 89.5, is still inside the square.
        const double x = 1 + k * 1.5 + k * 1e-5;  // a hair off the cells of the grid
        // These faces stand on the plane z = 0 or hang from it, with box centres at z = 1.5 and
        // -1.5: one count for each side.
        for (const double z : {-3.0, 3.0}) faces = face({{x, -1, 0}, {x, 101, 0}, {x, 101, z}, {x, -1, z}}, faces);
        if (k % 3 == 0) faces = face({{x, -2, -1}, {x, 102, -1}, {x, 102, 2}, {x, -2, 2}}, faces);
    }
    BoolSolid* B = MakeBoolSolid(faces);
    EXPECT_TRUE(IntersectBoolSolids(A, B));
    std::vector<BoolSegment*> s = segmentsOf(A->faces);
    // The 140 faces of B leave 60 segments, as the two or three cuts along one line must end up in
    // a single record however many segments the face already has.
    ASSERT_EQ(s.size(), 60u);
    int32_t thirds = 0;
    for (BoolSegment* g : s) {
        EXPECT_NEAR(std::fabs(g->end.y - g->start.y), 100, 1e-9);
        EXPECT_EQ(g->negative, 1);
        EXPECT_GE(g->positive, 1);
        thirds += g->positive == 2;
    }
    EXPECT_EQ(thirds, 20);  // the third face's box centre lies above a's plane
    FreeSegmentLists(A->faces);
}

TEST_F(BoolReading, NonPlanarFacesAreReplacedByTrianglesAndTheSweepRestarts) {
    const double theta = std::atan2(9.0, 20.0), side = 0.0148;
    const Point3d u{std::cos(theta), 0, -std::sin(theta)}, w{0, 1, 0}, at{10, 20, 30};
    struct Case {
        const char* name;
        std::vector<Point3d> ring;
        int32_t result;
    };
    const Case cases[] = {
        {"a planar quad", square(0, 0, 10), 0},
        {"a reflex corner of a planar face", {{0, 0, 0}, {10, 0, 0}, {5, 2, 0}, {10, 10, 0}, {0, 10, 0}}, 0},
        {"a small planar quad in a tilted plane", {at, at + u * side, at + (u + w) * side, at + w * side}, 0},
        {"a twisted quad", {{0, 0, 0}, {10, 0, 0}, {10, 10, 1}, {0, 10, 0}}, 1},
        {"a triangle", {{0, 0, 0}, {10, 0, 0}, {0, 10, 5}}, 0},
    };
    // Only the quad with a corner lifted by 1 is non-planar. The reflex corner turns against the
    // rest of its ring but stays in the plane, the tiny quad must be judged by its true tilted
    // normal, and three points always share a plane.
    for (const Case& c : cases) EXPECT_EQ(IsNonPlanarBoolFace(face(c.ring)), c.result) << c.name;

    BoolFace* twisted = face({{0, 0, 0}, {10, 0, 0}, {10, 10, 1}, {0, 10, 0}});
    BoolFace* triangles = TriangulateBoolFace(twisted);
    ASSERT_EQ(CountBoolFaces(triangles), 2);
    for (BoolFace* t = triangles; t != nullptr; t = t->next) {
        // The triangles start with no state but their plane: no box, no convexity, no twins, even
        // though they replace a face that may have had them.
        EXPECT_EQ(t->flags, kFacePlaneSet);
        for (BoolVertex* v : ringOf(t)) {
            EXPECT_EQ(v->twin, nullptr);
            bool corner = false;
            for (BoolVertex* q : ringOf(twisted)) corner = corner || sameDouble3(q->p, v->p);
            EXPECT_TRUE(corner);
        }
    }

    // Far from the origin, where floats are coarser than the tolerance, the triangles keep the face's positions.
    const Point3d far{5000.00003, -7000.00007, 3000.00001};
    BoolFace* distant = face({far, far + Point3d{10, 0, 0}, far + Point3d{10, 10, 1}, far + Point3d{0, 10, 0}});
    ASSERT_EQ(IsNonPlanarBoolFace(distant), 1);
    triangles = TriangulateBoolFace(distant);
    ASSERT_EQ(CountBoolFaces(triangles), 2);
    for (BoolFace* t = triangles; t != nullptr; t = t->next)
        for (BoolVertex* v : ringOf(t)) {
            bool corner = false;
            for (BoolVertex* q : ringOf(distant))
                corner = corner || (q->p.x == v->p.x && q->p.y == v->p.y && q->p.z == v->p.z);
            EXPECT_TRUE(corner) << v->p.x << " " << v->p.y << " " << v->p.z;
        }

    // The sweep: the twisted face of A meets B, the pass restarts with A's face replaced by its triangles.
    BoolSolid* A = MakeBoolSolid(face({{0, 0, 0}, {10, 0, 0}, {10, 10, 1}, {0, 10, 0}}));
    BoolSolid* B = MakeBoolSolid(face({{5, -1, -5}, {5, 11, -5}, {5, 11, 5}, {5, -1, 5}}));
    // Forgets the calls recorded so far, so that the displays counted below are those of this
    // sweep alone.
    clearSlotCalls();
    EXPECT_TRUE(IntersectBoolSolids(A, B));
    EXPECT_EQ(CountBoolFaces(A->faces), 2);
    int32_t withSegments = 0;
    for (BoolFace* f = A->faces; f != nullptr; f = f->next) withSegments += f->segments != nullptr;
    EXPECT_GE(withSegments, 1);
    // One progress display per pass, counted by the faces of A, stepped once per face from 0.
    std::vector<std::vector<long long>> opened;
    std::vector<long long> steps;
    for (const dvxtest::SlotCall& call : slotCalls()) {
        if (call.slot == "InitWait") opened.push_back(call.numbers);
        if (call.slot == "DoWait") steps.push_back(call.numbers.at(0));
    }
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], (std::vector<long long>{0, 1, 1, 1}));
    EXPECT_EQ(opened[1], (std::vector<long long>{0, 1, 2, 1}));
    // The first pass handles A's only face at step 0, finds it non-planar and ends. The second
    // starts again at 0 and goes through the two triangles. Each display opened is also closed,
    // including that of the pass that was cut short.
    EXPECT_EQ(steps, (std::vector<long long>{0, 0, 1}));
    EXPECT_EQ(slotCallCount("CloseWait"), 2);
    for (BoolSolid* s : {A, B}) FreeSegmentLists(s->faces);

    // A non-planar face that cannot be split into triangles keeps the restart and is intersected as it is on the
    // next pass, which then ends.
    BoolFace* tangled = face({{0, 0, 0}, {10, 0, 0}, {10, 10, 1}, {0, 10, 0}, {5, 5, 0}, {5, -5, 3}});
    ASSERT_EQ(IsNonPlanarBoolFace(tangled), 1);
    ASSERT_EQ(TriangulateBoolFace(tangled), nullptr);
    BoolSolid* C = MakeBoolSolid(tangled);
    BoolSolid* D = MakeBoolSolid(face({{2.5, -20, -5}, {2.5, 20, -5}, {2.5, 20, 5}, {2.5, -20, 5}}));
    clearSlotCalls();
    IntersectBoolSolids(C, D);
    EXPECT_EQ(slotCallCount("InitWait"), 2);
    ASSERT_EQ(CountBoolFaces(C->faces), 1);
    EXPECT_EQ(C->faces, tangled);
    // The same face answered 1 before the sweep and answers 0 now, though it was neither split nor
    // replaced. The sweep thus settles that it is to be taken as it is; a face that kept answering
    // 1 would restart every pass and the sweep would not end.
    EXPECT_EQ(IsNonPlanarBoolFace(tangled), 0);
    FreeSegmentLists(C->faces);
}

TEST_F(BoolReading, BoxesAreComputedOnceAndFacesSortedByThem) {
    BoolFace* f = face(square(2, 3, 4, 5));
    BoolFaceBox(f);
    EXPECT_TRUE(f->flags & kFaceBoxValid);
    // The box holds the three minima first, then the three maxima: (2, 3, 5) and (6, 7, 5). A face
    // flat in z has the same value in both.
    const double expected[6] = {2, 3, 5, 6, 7, 5};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(f->box[k], expected[k]);
    // The vertex moves while kFaceBoxValid stays set, so the next call returns at once with the
    // old box. Code that moves vertices has to clear the flag itself if it needs a new box.
    f->ring->p.x = -100;
    BoolFaceBox(f);
    EXPECT_EQ(f->box[0], 2.0);  // computed once

    // Minima in a different order on each axis: the sorted list follows one of them.
    BoolFace* list = face(square(30, 10, 1, 20));
    list = face(square(10, 20, 1, 30), list);
    // The list now reads 20, 10, 30 in x, 30, 20, 10 in y and 10, 30, 20 in z. It is out of order
    // on every axis, so the check below cannot pass unless the sort did its work.
    list = face(square(20, 30, 1, 10), list);
    // A mark as left by an earlier intersection; sorting has to clear it from the faces so that
    // the next sweep starts afresh.
    list->flags |= kFaceCoplanar;
    BoolSolid* s = MakeBoolSolid(list);
    SortBoolFaces(s);
    ASSERT_EQ(CountBoolFaces(s->faces), 3);
    bool sortedOnSomeAxis = false;
    for (int axis = 0; axis < 3; ++axis) {
        bool sorted = true;
        for (BoolFace* g = s->faces; g->next != nullptr; g = g->next)
            sorted = sorted && g->box[axis] <= g->next->box[axis];
        sortedOnSomeAxis = sortedOnSomeAxis || sorted;
    }
    EXPECT_TRUE(sortedOnSomeAxis);
    for (BoolFace* g = s->faces; g != nullptr; g = g->next) EXPECT_FALSE(g->flags & kFaceCoplanar);
}
