// The boolean engine's boundary representation: a solid is a list of planar faces, each face a circular ring of
// double-precision vertices. Every vertex, face and solid of one operation comes from three chunked pools that
// are freed together, so the per-cell releases below only unlink.
#pragma once

#include <cstdint>

#include "dalvex/types.h"
#include "garbymgr/scratch.h"
#include "geometry/matrix44.h"
#include "geometry/vector.h"
#include "runtime/tolerances.h"

namespace dalvex {

struct BoolFace;

/// Face flag bits.
inline constexpr uint8_t kFaceConvex = 0x01;
inline constexpr uint8_t kFaceBoxValid = 0x02;
inline constexpr uint8_t kFacePlaneSet = 0x04;
inline constexpr uint8_t kFaceUncut = 0x10;
inline constexpr uint8_t kFaceKept = 0x20;
inline constexpr uint8_t kFaceQueued = 0x40;
inline constexpr uint8_t kFaceCoplanar = 0x80;
/// Vertex flag bits.
inline constexpr uint8_t kVertexBridge = 0x01;
inline constexpr uint8_t kVertexCut = 0x10;
/// Solid kinds.
inline constexpr uint32_t kBoolVolume = 0;
inline constexpr uint32_t kBoolCurves = 1;

struct BoolVertex {
    BoolVertex* next;  // circular within a ring; NULL ends an open vertex list
    BoolFace* twin;    // the face across the edge that starts here
    Point3d p;
    Point3d n;
    uint8_t edgeByte;
    uint8_t flags;
};

struct BoolSegment {
    Point3d start, end;
    BoolVertex* startVertex;  // ring vertex whose edge holds the start, NULL inside the face
    BoolVertex* endVertex;
    BoolFace* other;  // face of the other solid that made it
    int32_t positive, negative;
    BoolSegment* next;
};

struct BoolFace {
    BoolFace* next;
    void* segments;  // BoolSegment list; temporarily a face list of triangles, or a chain list, while splitting
    double a, b, c, d;
    double box[6];  // min x y z, max x y z (flag kFaceBoxValid)
    BoolVertex* ring;
    uint8_t copyByte;
    uint8_t flags;
};

struct BoolSolid {
    uint8_t refCount;
    uint32_t kind;
    BoolFace* faces;
    uint8_t open;         // set on an operand whose mesh has a border: nothing lies inside it
    uint8_t twinsLinked;  // the twins of its faces are those LinkBoolTwins finds, so linking again changes nothing
};

inline Point3d normalOf(const BoolFace& f) {
    return {f.a, f.b, f.c};
}
inline double planeValue(const BoolFace& f, const Point3d& p) {
    return f.a * p.x + f.b * p.y + f.c * p.z + f.d;
}
/// Appends `cell` to the singly linked list held by its first and last cells.
template <class Cell>
inline void AppendCell(Cell*& head, Cell*& last, Cell* cell) {
    if (head == nullptr)
        head = cell;
    else
        last->next = cell;
    last = cell;
}
/// Walks a ring (circular) or an open vertex list once.
/// Raises the engine's inconsistent-geometry message (48899).
[[noreturn]] void raiseBooleanFault();
template <class Visit>
inline void forRing(BoolVertex* ring, Visit&& visit) {
    BoolVertex* v = ring;
    if (v == nullptr) return;
    // A ring must come back to its head. One that loops without it (a broken ring) would keep a walk going for
    // ever: a vertex is marked at every power of two of the steps, and meeting the mark again means a loop that
    // leaves the head out (the cycle test of Brent), which the engine refuses as inconsistent geometry.
    BoolVertex* mark = nullptr;
    uint32_t steps = 0, nextMark = 1;
    do {
        BoolVertex* next = v->next;
        visit(v);
        v = next;
        if (v == mark && v != nullptr) raiseBooleanFault();
        if (++steps == nextMark) {
            mark = v;
            nextMark = nextMark < 0x80000000u ? nextMark * 2 : nextMark;
        }
    } while (v != nullptr && v != ring);
}
template <class Visit>
inline void forFaces(BoolFace* list, Visit&& visit) {
    for (BoolFace* f = list; f != nullptr;) {
        BoolFace* next = f->next;
        visit(f);
        f = next;
    }
}

/// Keys of N doubles compared exactly, each numbered in order of first insertion: an open-addressed table of
/// working storage sized for `count` keys.
template <int N>
class ExactKeyTable {
  public:
    explicit ExactKeyTable(size_t count) {
        size_t size = 16;
        while (size < 2 * count) size *= 2;
        slots_.assign(size, -1);
        keys_.reserve(count);
    }
    /// The number of the key, adding it when it is new.
    int32_t insert(const double* key) {
        size_t i = hash(key) & (slots_.size() - 1);
        for (; slots_[i] >= 0; i = (i + 1) & (slots_.size() - 1))
            if (same(keys_[static_cast<size_t>(slots_[i])].v, key)) return slots_[i];
        slots_[i] = static_cast<int32_t>(keys_.size());
        Key k;
        for (int j = 0; j < N; ++j) k.v[j] = key[j];
        keys_.push_back(k);
        return slots_[i];
    }
    /// The number of the key, or -1.
    int32_t find(const double* key) const {
        for (size_t i = hash(key) & (slots_.size() - 1); slots_[i] >= 0; i = (i + 1) & (slots_.size() - 1))
            if (same(keys_[static_cast<size_t>(slots_[i])].v, key)) return slots_[i];
        return -1;
    }
    int32_t size() const { return static_cast<int32_t>(keys_.size()); }
    /// The key numbered i.
    const double* keyOf(int32_t i) const { return keys_[static_cast<size_t>(i)].v; }

  private:
    struct Key {
        double v[N];
    };
    static bool same(const double* a, const double* b) {
        for (int j = 0; j < N; ++j)
            if (a[j] != b[j]) return false;
        return true;
    }
    static size_t hash(const double* key) {
        uint64_t h = 0x9E3779B97F4A7C15ull;
        for (int j = 0; j < N; ++j) {
            uint64_t bits;
            __builtin_memcpy(&bits, &key[j], sizeof bits);
            h = (h ^ bits) * 0x100000001B3ull;
            h ^= h >> 29;
        }
        // Coordinates and small whole numbers leave the low bits of their doubles zero: a full mix spreads them.
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 33;
        return static_cast<size_t>(h);
    }
    Scratch<int32_t> slots_;
    Scratch<Key> keys_;
};

[[noreturn]] void raiseCoplanarFault();

// ---------------------------------------------------------------- pools and cells
void NewBoolPools();
void FreeBoolPools();
bool BoolPoolsAlive();
BoolVertex* NewBoolVertex(uint8_t edgeByte, uint8_t flags, BoolFace* twin, BoolVertex* next);
BoolFace* NewBoolFace(uint8_t copyByte, uint8_t flags, BoolVertex* ring, BoolFace* next);
BoolSolid* NewBoolSolid();
BoolSolid* MakeBoolSolid(BoolFace* faces);
void ReleaseBoolSolid(BoolSolid* solid);
void FreeBoolSolidFaces(BoolSolid* solid);
void FreeBoolFace(BoolFace* face);
void FreeBoolRing(BoolVertex* vertex);
void FreeBoolFaceCells(BoolFace* list);
void FreeBoolRingCells(BoolVertex* ring);

// ---------------------------------------------------------------- lists and rings
BoolFace* LastBoolFace(BoolFace* list);
BoolFace* PreviousBoolFace(BoolFace* list, BoolFace* face);
int32_t CountBoolRing(BoolVertex* ring);
int32_t CountBoolFaces(BoolFace* list);
void ReverseBoolRing(BoolFace* face);
BoolFace* BuildBoolFace(const Point3d* points, int32_t n, BoolFace* list);
void POINT3DToDouble3(const POINT3D* point, Point3d* out);
void Double3ToPOINT3D(const Point3d* point, POINT3D* out);
int32_t RingNormal(BoolVertex* ring, Point3d* out);
void ComputeBoolPlane(BoolFace* face);

// ---------------------------------------------------------------- copies
BoolVertex* CopyBoolRing(BoolVertex* ring);
BoolVertex* CloneBoolRing(BoolVertex* ring);
BoolFace* CopyBoolFaces(BoolFace* list);
BoolFace* CloneBoolFaces(BoolSolid* solid);
void CloneBoolSegments(BoolFace* oldFace, BoolFace* newFace);
BoolSolid* CopyBoolSolid(BoolSolid* target, BoolSolid* source);
BoolSolid* CloneBoolSolid(BoolSolid* solid);
BoolSolid* ComplementBoolSolid(BoolSolid* solid);
BoolSolid* ConcatBoolSolids(BoolSolid* a, BoolSolid* b, BoolSolid* c);
void RemoveDuplicateVertices(BoolFace** list);

// ---------------------------------------------------------------- conversion
BoolSolid* GEN3DToBoolSolid(const GEN3D* object);
BoolSolid* AddGEN3DToBoolSolid(const GEN3D* object, BoolSolid* solid);
void ObjectToBoolFaces(const GEN3D* object, BoolSolid* solid);
BoolFace* FacetToBoolFace(const int32_t* facet, const POINT3D* points, BoolFace* list);
GEN3D* BoolSolidToGEN3D(BoolSolid* solid, bool finish);

// ---------------------------------------------------------------- double-precision face geometry
void CopyDouble3(Point3d* out, const Point3d* v);
double LengthDouble3(const Point3d* v);
void NormalizeDouble3(Point3d* v);
void NormalizeDouble3Zero(Point3d* v);
void CrossDouble3(Point3d* out, const Point3d* u, const Point3d* v);
double DotDouble3(const Point3d* u, const Point3d* v);
double DistanceDouble3(const Point3d* p, const Point3d* q);
void ProjectPointOnLineDouble(const Point3d* p, const Point3d* q, const Point3d* dir, Point3d* out);
double DistancePointLineDouble(const Point3d* p, const Point3d* q, const Point3d* dir);
int32_t IntersectLinePlane(const Point3d* start, const Point3d* dir, const BoolFace* plane, Point3d* out, double* t);
int32_t IntersectSegmentPlane(const Point3d* start, const Point3d* dir, const BoolFace* plane, Point3d* out, double* t);
int32_t ClosestPointsOfLines(const Point3d* p0, const Point3d* d0, const Point3d* q0, const Point3d* d1, Point3d* c0,
                             double* t0, Point3d* c1, double* t1);
int32_t PointOnEdgeDouble(const Point3d* a, const Point3d* p, const Point3d* b);
void FrameOfBoolPlane(MATRIX44* out, const BoolFace* plane);
int32_t CountRingCrossings(BoolVertex* ring, const Point3d* point, int axis);
int32_t PointInBoolFace(BoolFace* face, const Point3d* point, int axis);
void RepairBoolNormals(BoolFace* list, BoolFace* reference);
void SetNormalFromFace(BoolVertex* vertex, BoolFace* face);
void InterpolateEdgeNormal(BoolVertex* vertex, const BoolVertex* v, const BoolVertex* w);
void InterpolatePointNormal(const Point3d* point, Point3d* out, const BoolVertex* v, const BoolVertex* w);
/// Whether two faces lie in one plane, facing the same way or (*opposite) each other: their normals agree within
/// the tolerance and one face's first corner lies on the other's plane.
bool PlanesCoincide(const BoolFace& a, const BoolFace& b, bool* opposite);
inline bool sameDouble3(const Point3d& a, const Point3d& b) {
    return samePoint(a, b, BOOL_TOLERANCE);
}

// ---------------------------------------------------------------- twins and intersection
void LinkBoolTwins(BoolSolid* solid);
/// Starts the sweep axes over: every operation begins on the same axis.
void ResetBoolSweepAxis();
void BoolFaceBox(BoolFace* face);
/// A face box (min x y z, max x y z) as a float box widened past the tolerance, for indexing only: overlaps are
/// decided again in doubles.
BOX IndexBoxOfFace(const double* box);
void SortBoolFaces(BoolSolid* solid);
bool IntersectBoolSolids(BoolSolid* a, BoolSolid* b);
void IntersectBoolFaces(BoolFace* a, BoolFace* b);
BoolSegment* ClipSegmentToFaces(BoolFace* a, BoolFace* b, const Point3d* p, const Point3d* q);
int32_t LocateSegmentOnRing(const Point3d* start, const Point3d* end, BoolFace* face, BoolVertex** first,
                            BoolVertex** second);
int32_t ClassifyPointOnSegment(const Point3d* p, const Point3d* a, const Point3d* b);
int32_t IsNonPlanarBoolFace(BoolFace* face);
BoolFace* TriangulateBoolFace(BoolFace* face);
void FreeSegmentLists(BoolFace* list);
void SpliceTriangleFaces(BoolSolid* solid);

// ---------------------------------------------------------------- cutting and side selection
/// With `decideApart`, operands that do not cross are sorted shell by shell by where they lie; without it the
/// inside part is NULL and the outside part all of a.
BoolSolid* BoolInsidePart(BoolSolid* a, BoolSolid* b, bool decideApart = true);
BoolSolid* BoolOutsidePart(BoolSolid* a, BoolSolid* b, bool decideApart = true);
/// Splits a solid whose faces hold the segments of `other` and keeps the side of mode (0 inside, 1 outside).
/// With `leaveCoplanar`, pieces lying on the other's surface are left out (the coplanar share supplies them).
BoolSolid* SplitBoolSolid(BoolSolid* solid, int32_t mode, bool keepCuts, BoolSolid** curves, BoolSolid* other,
                          bool leaveCoplanar = true);
void FreeBoolSegments(BoolSegment* list);
/// List a followed by list b; returns the head.
BoolFace* AppendBoolFaces(BoolFace* a, BoolFace* b);
/// Sets every twin of a ring (or open vertex list) to NULL.
void ClearRingTwins(BoolVertex* ring);
/// Whether a point lies inside a closed solid (ray parity over its faces).
bool PointInBoolSolid(BoolSolid* solid, const Point3d& p);

// ---------------------------------------------------------------- coplanar faces
/// The overlaps of coplanar faces of two solids, each once: modes 1 and 2 (union, intersection) take faces facing
/// one way, 3 and 4 (the differences) faces facing each other, the overlap lying on the first or on the second
/// operand's face.
BoolSolid* CombineCoplanarBoolFaces(BoolSolid* a, BoolSolid* b, int32_t mode);

/// Where the boundaries of two coplanar rings meet: a crossing of two edges, or a vertex of one ring on the other.
/// A point at an edge's start belongs to the previous edge: positions are an edge's number plus a parameter in
/// (0, 1].
struct BoolCrossing {
    BoolCrossing* next;
    BoolVertex* onA;  // start of A's edge holding the point
    BoolVertex* onB;
    double positionA, positionB;
    Point3d p;
    Point3d n;
    uint8_t proper;  // the edges cross inside both of them (no vertex of either ring there)
};
/// Which pieces lying along the other ring a trace keeps.
enum class AlongOther : uint8_t { none, sameWay, otherWay };

/// With `copy`, a transformed copy of one face; without, every face of the list transformed in place, the list
/// reversed (the new head is returned). Points go through the matrix, normals turn with it; planes stay.
BoolFace* TransformBoolFaces(BoolFace* faces, bool copy, const MATRIX44* matrix);
/// The 2D boolean of two faces given in the coordinates of their common plane, both wound counter-clockwise:
/// type 1 union, 2 intersection, 3 a minus b (another type raises). New closed faces with a's plane, or NULL.
BoolFace* CombineCoplanarFaces(BoolFace* a, BoolFace* b, int32_t type);
/// The faces that one pair of coplanar faces contributes: equal planes give their combination by mode (1, 2, 3),
/// opposite planes a union's share (each face minus the other, each in its own frame), other modes nothing.
BoolFace* CombineCoplanarBoolPair(BoolFace* a, BoolFace* b, int32_t mode);
BoolCrossing* FindRingCrossings(BoolFace* a, BoolFace* b);
BoolCrossing* SortRingCrossings(BoolCrossing* list, bool byA);
void FreeRingCrossings(BoolCrossing* list);
BoolFace* TraceRingPieces(BoolFace* x, BoolFace* y, BoolCrossing** crossings, bool xIsA, bool keepOutside,
                          AlongOther along);
BoolFace* ReverseRingPieces(BoolFace* pieces);
BoolFace* JoinRingPieces(BoolFace* p, BoolFace* q);
void AddHoleToBoolFace(BoolFace* face, BoolFace* hole);
/// The signed area of a ring in its plane coordinates (x, y): positive when it runs counter-clockwise.
double RingAreaInPlane(BoolVertex* ring);

// ---------------------------------------------------------------- convexification of solids
int32_t IsConvexBoolFace(BoolFace* face);
BoolFace* SplitBoolFaceConvex(BoolFace* face);
void ConvexifyBoolSolid(BoolSolid* solid);
/// Puts every given point that lies strictly inside an edge of the solid into that edge's ring, so that faces
/// meet vertex to vertex.
void ConformBoolEdges(BoolSolid* solid, const Scratch<Point3d>& points);
/// The same for the edges that no edge of another face runs back over, with the corners of those edges: where
/// faces meet at points of their own, each takes the other's.
void ConformUnpairedEdges(BoolSolid* solid);

}  // namespace dalvex
