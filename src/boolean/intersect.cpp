// Twin edges and the face/face intersection of two boolean solids: every ring edge learns the face across it,
// and every face of the first solid records the segments along which faces of the second cut it.
#include <algorithm>
#include <cmath>

#include "boolean/bool_solid.h"
#include "dalvex/triangulation.h"
#include "garbymgr/guards.h"
#include "garbymgr/scratch.h"
#include "geometry/spatial_index.h"

namespace dalvex {

namespace {
// Turned by every pass of every sweep and reset by each operation, so that an operation's passes take the same
// axes whatever ran before it: its result, and whether it refuses, depend on its operands alone.
uint32_t sweepAxisCounter = 0;
int sweepAxis = 0;

// Internal face mark: a non-planar face that could not be split into triangles is intersected as it is.
constexpr uint8_t kFaceTreatedPlanar = 0x08;

// Points equal within the engine's tolerance share a cell of this grid or lie in neighbouring cells, both then
// within the tolerance of the boundary between them; the cell is only an index, equality is always decided with
// the tolerance.
struct PointKey {
    int64_t x, y, z;
    bool operator==(const PointKey&) const = default;
};
struct PointKeyHash {
    size_t operator()(const PointKey& k) const {
        uint64_t h = static_cast<uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(k.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= static_cast<uint64_t>(k.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return static_cast<size_t>(h);
    }
};
constexpr double kCellsPerUnit = 1000.0;  // cells of 0.001
/// The nearest whole number (halves away from zero), without a call into the maths library.
int64_t nearestCell(double scaled) {
    if (!(std::fabs(scaled) < 4e18)) return 0;  // beyond any model, or not a number: one cell for all
    int64_t c = static_cast<int64_t>(scaled);
    const double rest = scaled - static_cast<double>(c);
    if (rest >= 0.5)
        ++c;
    else if (rest <= -0.5)
        --c;
    return c;
}
PointKey keyOf(const Point3d& p) {
    return {nearestCell(p.x * kCellsPerUnit), nearestCell(p.y * kCellsPerUnit), nearestCell(p.z * kCellsPerUnit)};
}
/// The cells that a point within the tolerance of p may have: its own first, then those across the cell
/// boundaries it lies near. Returns their number (1 to 8).
int32_t cellsNear(const Point3d& p, PointKey* out) {
    const PointKey home = keyOf(p);
    int64_t across[3] = {0, 0, 0};
    const double scaled[3] = {p.x * kCellsPerUnit, p.y * kCellsPerUnit, p.z * kCellsPerUnit};
    const int64_t cell[3] = {home.x, home.y, home.z};
    for (int k = 0; k < 3; ++k) {
        const double offset = scaled[k] - static_cast<double>(cell[k]);
        if (offset > 0.5 - BOOL_TOLERANCE * kCellsPerUnit) across[k] = 1;
        if (offset < -0.5 + BOOL_TOLERANCE * kCellsPerUnit) across[k] = -1;
    }
    int32_t count = 0;
    for (int mask = 0; mask < 8; ++mask) {
        if (((mask & 1) && across[0] == 0) || ((mask & 2) && across[1] == 0) || ((mask & 4) && across[2] == 0))
            continue;
        out[count++] = {home.x + ((mask & 1) ? across[0] : 0), home.y + ((mask & 2) ? across[1] : 0),
                        home.z + ((mask & 4) ? across[2] : 0)};
    }
    return count;
}
bool lessKey(const PointKey& a, const PointKey& b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.z < b.z;
}

Point3d unitDirection(const Point3d& from, const Point3d& to) {
    Point3d d = to - from;
    NormalizeDouble3(&d);
    return d;
}
bool sameDirection(const Point3d& d0, const Point3d& d1) {
    return std::fabs(dot(d0, d1) - 1) < 0.0001;
}

/// Whether the edge C→D runs along the edge A→B from an end they share (the second pass of twin linking): the
/// cases are tested in this order, the first that applies decides.
bool runsAlong(const Point3d& A, const Point3d& B, const Point3d& C, const Point3d& D) {
    if (sameDouble3(A, C)) return sameDirection(unitDirection(B, A), unitDirection(D, C));
    if (!sameDouble3(A, D)) {
        if (sameDouble3(B, C)) return sameDirection(unitDirection(A, B), unitDirection(D, C));
        if (sameDouble3(B, D)) return sameDirection(unitDirection(A, B), unitDirection(C, D));
        return false;
    }
    return sameDirection(unitDirection(B, A), unitDirection(C, D));
}

/// The edge hash of twin linking, for one call of LinkBoolTwins: every ring edge of a solid under the cells of
/// its two ends, and, for the second pass, each edge left without a partner under the cell of each of its ends.
/// Entries are numbered in ring order, face by face; each search answers the first partner in that order, in
/// the cells of the edge's own ends before those across a cell boundary.
class BoolEdgeHash {
  public:
    explicit BoolEdgeHash(BoolSolid* solid) : pairs_(static_cast<size_t>(edgeCount(solid))) {
        for (BoolFace* f = solid->faces; f != nullptr; f = f->next)
            forRing(f->ring, [&](BoolVertex* v) { entries_.push_back({f, v, false}); });
        const int32_t count = static_cast<int32_t>(entries_.size());
        groupOf_.resize(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            groupOf_[i] = groupInsert(keyOf(entries_[i].v->p), keyOf(entries_[i].v->next->p));
        }
        // Each group lists its entries in entry order.
        const int32_t groups = pairs_.size();
        groupStart_.assign(static_cast<size_t>(groups) + 1, 0);
        for (int32_t i = 0; i < count; ++i) ++groupStart_[static_cast<size_t>(groupOf_[i]) + 1];
        for (int32_t g = 0; g < groups; ++g) groupStart_[g + 1] += groupStart_[g];
        order_.resize(static_cast<size_t>(count));
        Scratch<int32_t> fill(groupStart_.begin(), groupStart_.end() - 1);
        for (int32_t i = 0; i < count; ++i) order_[fill[groupOf_[i]]++] = i;
    }

    int32_t size() const { return static_cast<int32_t>(entries_.size()); }

    /// First pass: the first unsettled edge with the same two ends as edge i, in the same or the reverse order,
    /// within the tolerance; -1 when there is none.
    int32_t samePartner(int32_t i) const {
        const Point3d& A = entries_[i].v->p;
        const Point3d& B = entries_[i].v->next->p;
        const int32_t home = firstSameIn(groupOf_[i], A, B);
        if (home >= 0) return home;
        PointKey nearA[8], nearB[8];
        const int32_t na = cellsNear(A, nearA), nb = cellsNear(B, nearB);
        int32_t best = -1;
        for (int32_t ka = 0; ka < na; ++ka)
            for (int32_t kb = 0; kb < nb; ++kb) {
                if (ka == 0 && kb == 0) continue;
                const int32_t group = groupFind(nearA[ka], nearB[kb]);
                if (group < 0) continue;
                const int32_t j = firstSameIn(group, A, B);
                if (j >= 0 && (best < 0 || j < best)) best = j;
            }
        return best;
    }

    /// Puts the edges left without a partner by the first pass under the cells of their two ends, unsettled.
    void gatherUnmatched() {
        for (int32_t i : unmatched_) {
            entries_[i].done = false;
            byPoint_[keyOf(entries_[i].v->p)].push_back(i);
            byPoint_[keyOf(entries_[i].v->next->p)].push_back(i);
        }
    }
    const Scratch<int32_t>& unmatched() const { return unmatched_; }

    /// Second pass: the first unsettled edge that shares an end with edge i and runs along it (an edge split
    /// by a T-junction); -1 when there is none. The edges at i's start are searched before those at its end.
    int32_t collinearPartner(int32_t i) const {
        const Point3d& A = entries_[i].v->p;
        const Point3d& B = entries_[i].v->next->p;
        for (const Point3d* end : {&A, &B}) {
            PointKey near[8];
            const int32_t n = cellsNear(*end, near);
            int32_t best = -1;
            for (int32_t k = 0; k < n; ++k) {
                const auto found = byPoint_.find(near[k]);
                if (found == byPoint_.end()) continue;
                for (int32_t j : found->second) {
                    if (entries_[j].done || (best >= 0 && j >= best)) continue;
                    if (runsAlong(A, B, entries_[j].v->p, entries_[j].v->next->p)) best = j;
                }
            }
            if (best >= 0) return best;
        }
        return -1;
    }

    bool settled(int32_t i) const { return entries_[i].done; }
    void settle(int32_t i) { entries_[i].done = true; }
    /// Each edge's face becomes the other's twin, and both are settled.
    void link(int32_t i, int32_t j) {
        EdgeEntry& r = entries_[i];
        EdgeEntry& s = entries_[j];
        r.done = s.done = true;
        r.v->twin = s.face;
        s.v->twin = r.face;
    }
    /// Edge i has no partner with the same ends: no twin for now.
    void unlink(int32_t i) {
        entries_[i].v->twin = nullptr;
        unmatched_.push_back(i);
    }

  private:
    static int32_t edgeCount(BoolSolid* solid) {
        int32_t n = 0;
        for (BoolFace* f = solid->faces; f != nullptr; f = f->next) n += CountBoolRing(f->ring);
        return n;
    }
    struct EdgeEntry {
        BoolFace* face;
        BoolVertex* v;  // the edge runs from v to its successor
        bool done;
    };
    static void pairKey(PointKey a, PointKey b, double* key) {
        if (lessKey(b, a)) std::swap(a, b);
        const double k[6] = {double(a.x), double(a.y), double(a.z), double(b.x), double(b.y), double(b.z)};
        for (int m = 0; m < 6; ++m) key[m] = k[m];
    }
    int32_t groupInsert(const PointKey& a, const PointKey& b) {
        double key[6];
        pairKey(a, b, key);
        return pairs_.insert(key);
    }
    int32_t groupFind(const PointKey& a, const PointKey& b) const {
        double key[6];
        pairKey(a, b, key);
        return pairs_.find(key);
    }
    int32_t firstSameIn(int32_t group, const Point3d& A, const Point3d& B) const {
        for (int32_t m = groupStart_[group]; m < groupStart_[group + 1]; ++m) {
            const int32_t j = order_[m];
            const EdgeEntry& s = entries_[j];
            if (s.done) continue;
            const Point3d& C = s.v->p;
            const Point3d& D = s.v->next->p;
            if ((sameDouble3(A, C) && sameDouble3(B, D)) || (sameDouble3(A, D) && sameDouble3(B, C))) return j;
        }
        return -1;
    }

    ExactKeyTable<6> pairs_;  // the cells of an edge's two ends, lesser first
    Scratch<EdgeEntry> entries_;
    Scratch<int32_t> groupOf_, groupStart_, order_;
    Scratch<int32_t> unmatched_;
    ScratchMap<PointKey, Scratch<int32_t>, PointKeyHash> byPoint_;
};
}  // namespace

void LinkBoolTwins(BoolSolid* solid) {
    if (solid == nullptr || solid->kind == kBoolCurves || solid->twinsLinked) return;
    solid->twinsLinked = 1;
    BoolEdgeHash hash(solid);
    // First pass: edges with the same two ends.
    for (int32_t i = 0; i < hash.size(); ++i) {
        if (hash.settled(i)) continue;
        hash.settle(i);
        const int32_t j = hash.samePartner(i);
        if (j >= 0)
            hash.link(i, j);
        else
            hash.unlink(i);
    }
    // Second pass: an edge split by a T-junction meets a collinear edge that shares one end with it.
    hash.gatherUnmatched();
    for (int32_t i : hash.unmatched()) {
        if (hash.settled(i)) continue;
        hash.settle(i);
        const int32_t j = hash.collinearPartner(i);
        if (j >= 0) hash.link(i, j);
    }
}

void ResetBoolSweepAxis() {
    sweepAxisCounter = 0;
}

BOX IndexBoxOfFace(const double* box) {
    constexpr double margin = 0.001;
    return BOX{static_cast<float>(box[0] - margin), static_cast<float>(box[3] + margin),
               static_cast<float>(box[1] - margin), static_cast<float>(box[4] + margin),
               static_cast<float>(box[2] - margin), static_cast<float>(box[5] + margin)};
}

void BoolFaceBox(BoolFace* face) {
    if (face->flags & kFaceBoxValid) return;
    double* box = face->box;
    box[0] = box[1] = box[2] = 1e6;
    box[3] = box[4] = box[5] = -1e6;
    forRing(face->ring, [&](BoolVertex* v) {
        for (int k = 0; k < 3; ++k) {
            box[k] = std::min(box[k], component(v->p, k));
            box[k + 3] = std::max(box[k + 3], component(v->p, k));
        }
    });
    face->flags |= kFaceBoxValid;
}

void SortBoolFaces(BoolSolid* solid) {
    Scratch<BoolFace*> faces;
    for (BoolFace* f = solid->faces; f != nullptr; f = f->next) {
        f->flags &= ~kFaceCoplanar;
        BoolFaceBox(f);
        faces.push_back(f);
    }
    const int axis = sweepAxis;
    std::sort(faces.begin(), faces.end(), [axis](BoolFace* x, BoolFace* y) { return x->box[axis] < y->box[axis]; });
    BoolFace* head = nullptr;
    for (size_t k = faces.size(); k-- > 0;) {
        faces[k]->next = head;
        head = faces[k];
    }
    solid->faces = head;
}

int32_t ClassifyPointOnSegment(const Point3d* p, const Point3d* a, const Point3d* b) {
    if (distance(*p, *a) < BOOL_TOLERANCE) return 1;
    if (distance(*p, *b) < BOOL_TOLERANCE) return 2;
    const Point3d ab = *b - *a;
    const double l2 = lengthSquared(ab);
    if (!(l2 > 0)) return 0;
    const double s = dot(*p - *a, ab) / l2;
    if (s < -BOOL_TOLERANCE || s > 1 + BOOL_TOLERANCE) return 0;
    // The crossings on an edge are computed on its line, so the engine's distance tells which edge holds a point:
    // beside a sliver's sharp corner a point on one edge lies within a looser distance of the other.
    return distance(*p, *a + ab * s) < BOOL_TOLERANCE ? 3 : 0;
}

int32_t LocateSegmentOnRing(const Point3d* start, const Point3d* end, BoolFace* face, BoolVertex** first,
                            BoolVertex** second) {
    BoolVertex* f = nullptr;
    BoolVertex* s = nullptr;
    // Both ends on one edge first: the walk below pairs end points at the corners of different edges.
    forRing(face->ring, [&](BoolVertex* v) {
        if (f == nullptr && ClassifyPointOnSegment(start, &v->p, &v->next->p) != 0 &&
            ClassifyPointOnSegment(end, &v->p, &v->next->p) != 0)
            f = v;
    });
    if (f != nullptr) {
        if (first) *first = f;
        if (second) *second = f;
        return 1;
    }
    forRing(face->ring, [&](BoolVertex* v) {
        if (f == nullptr && (ClassifyPointOnSegment(start, &v->p, &v->next->p) == 1 ||
                             ClassifyPointOnSegment(end, &v->p, &v->next->p) == 1))
            f = v;
    });
    if (f != nullptr) {
        const Point3d& other = ClassifyPointOnSegment(start, &f->p, &f->next->p) == 1 ? *end : *start;
        forRing(face->ring, [&](BoolVertex* v) {
            if (s == nullptr && ClassifyPointOnSegment(&other, &v->p, &v->next->p) == 2) s = v;
        });
    }
    if (f == nullptr || s == nullptr) {
        f = s = nullptr;
        BoolVertex* v = face->ring;
        do {
            const int32_t cs = ClassifyPointOnSegment(start, &v->p, &v->next->p);
            const int32_t ce = ClassifyPointOnSegment(end, &v->p, &v->next->p);
            const bool holdsStart = cs == 1 || cs == 3, holdsEnd = ce == 2 || ce == 3;
            if (holdsStart) f = v;
            if (holdsEnd) s = v;
            if (holdsStart && holdsEnd) break;
            v = v->next;
        } while (v != face->ring);
    }
    if (first) *first = f;
    if (second) *second = s;
    if (f == nullptr || s == nullptr) return 0;
    if (f == s) return 1;
    auto straightRun = [](BoolVertex* from, BoolVertex* to) {
        Point3d d0 = from->next->p - from->p;
        NormalizeDouble3Zero(&d0);
        for (BoolVertex* v = from->next; v != to->next; v = v->next) {
            if (v == from) return false;
            Point3d d = v->next->p - v->p;
            NormalizeDouble3Zero(&d);
            if (!sameDouble3(d, d0)) return false;
        }
        return true;
    };
    if (straightRun(f, s)) return 2;
    return straightRun(s, f) ? 2 : 0;
}

namespace {
// Where the edge (v, w) crosses a plane: 1 with the point, 0 when it does not, 2 when both ends lie on the plane.
// Each end is on the plane, or on one side of it, by its own distance, whatever edge is asked about: a corner a
// hair from the plane is the crossing of every edge through it, or of none, so the faces around the corner, and
// the other solid's faces crossing them, find the very same points. A crossing between the ends is computed from
// the lesser end point whichever way the edge is walked. The parameter t runs from v to w.
int32_t crossEdgeWithPlane(const Point3d& v, const Point3d& w, const BoolFace* plane, Point3d* out, double* t) {
    const double hv = planeValue(*plane, v), hw = planeValue(*plane, w);
    const bool onV = std::fabs(hv) < BOOL_TOLERANCE, onW = std::fabs(hw) < BOOL_TOLERANCE;
    if (onV && onW) return 2;
    if (onV || onW) {
        *out = onV ? v : w;
        *t = onV ? 0 : 1;
        return 1;
    }
    if ((hv > 0) == (hw > 0)) return 0;
    const bool flip = w.x < v.x || (w.x == v.x && (w.y < v.y || (w.y == v.y && w.z < v.z)));
    const Point3d& from = flip ? w : v;
    const Point3d& to = flip ? v : w;
    const double hFrom = flip ? hw : hv, hTo = flip ? hv : hw;
    const double u = hFrom / (hFrom - hTo);
    *out = from + (to - from) * u;
    *t = flip ? 1 - u : u;
    return 1;
}
}  // namespace

BoolSegment* ClipSegmentToFaces(BoolFace* a, BoolFace* b, const Point3d* P, const Point3d* Q) {
    const Point3d dir = *Q - *P;
    struct Crossing {
        Point3d p;
        double t;
        BoolVertex* v;
    } found[2];
    // A cut through a corner can cross the two edges there at points a hair apart: of all the crossings, those
    // lowest and highest along the cut bound the segment (the face is convex); with two crossings these are
    // the two.
    int32_t count = 0;
    const double span = length(dir);
    forRing(a->ring, [&](BoolVertex* v) {
        BoolVertex* w = v->next;
        const Point3d edge = w->p - v->p;
        // Closest points of the cut line and the edge's line; the lines are parallel when the sine of their
        // angle is below the tolerance, however short either is.
        const double dd = dot(dir, dir), de = dot(dir, edge), ee = dot(edge, edge);
        const Point3d r = *P - v->p;
        const double denominator = dd * ee - de * de;
        const bool parallel = !(denominator > BOOL_TOLERANCE * BOOL_TOLERANCE * dd * ee);
        if (!parallel) {
            // The point where the edge crosses b's plane: the same point b finds on this edge, and every face of
            // a through the same corner.
            Point3d point;
            double along, t;
            const int32_t crossing = crossEdgeWithPlane(v->p, w->p, b, &point, &along);
            if (crossing == 0) return;
            if (crossing == 1) {
                t = dot(point - *P, dir) / dd;
            } else {
                // The edge lies in b's plane though not along the cut: where the lines meet.
                t = (de * dot(edge, r) - ee * dot(dir, r)) / denominator;
                const double u = (dd * dot(edge, r) - de * dot(dir, r)) / denominator;
                if (!(u > -BOOL_TOLERANCE && u < 1 + BOOL_TOLERANCE)) return;
                point = std::fabs(u) < BOOL_TOLERANCE ? v->p : std::fabs(u - 1) < BOOL_TOLERANCE ? w->p : *P + dir * t;
            }
            if (count == 1 && sameDouble3(point, found[0].p)) return;
            if (count < 2) {
                found[count++] = {point, t, v};
            } else if (sameDouble3(point, found[0].p) || sameDouble3(point, found[1].p)) {
                return;
            } else {
                const int lo = found[1].t < found[0].t ? 1 : 0, hi = 1 - lo;
                if (t < found[lo].t)
                    found[lo] = {point, t, v};
                else if (t > found[hi].t)
                    found[hi] = {point, t, v};
            }
            return;
        }
        if (DistancePointLineDouble(P, &v->p, &edge) < BOOL_TOLERANCE && distance(v->p, *P) < span + BOOL_TOLERANCE &&
            distance(v->p, *Q) < span + BOOL_TOLERANCE && distance(w->p, *P) < span + BOOL_TOLERANCE &&
            distance(w->p, *Q) < span + BOOL_TOLERANCE) {
            // The edge lies along the cut: the two sides are no longer joined across it.
            if (v->twin != nullptr) {
                bool cleared = false;
                forRing(v->twin->ring, [&](BoolVertex* x) {
                    if (!cleared && x->twin == a) x->twin = nullptr, cleared = true;
                });
            }
            v->twin = nullptr;
        }
    });
    if (count != 2) return nullptr;
    const Crossing& low = found[1].t < found[0].t ? found[1] : found[0];
    const Crossing& high = &low == &found[0] ? found[1] : found[0];
    const double lo = low.t, hi = high.t;
    // The engine's distance along the cut, as a parameter: an end of the cut stands for a crossing of a's ring
    // only that near it, however long the cut (a crossing taken for the end must still lie on its edge).
    const double near = span > 0 ? BOOL_TOLERANCE / span : BOOL_TOLERANCE;
    if (!(lo < 1 - near && hi > 0 && hi >= near)) return nullptr;
    auto* s = static_cast<BoolSegment*>(Alloc(1, sizeof(BoolSegment)));
    *s = BoolSegment{};
    s->other = b;
    if (std::fabs(lo) < near)
        s->start = *P, s->startVertex = low.v;
    else if (lo < 0)
        s->start = *P, s->startVertex = nullptr;
    else
        s->start = low.p, s->startVertex = low.v;
    if (std::fabs(hi - 1) < near)
        s->end = *Q, s->endVertex = high.v;
    else if (hi > 1)
        s->end = *Q, s->endVertex = nullptr;
    else
        s->end = high.p, s->endVertex = high.v;
    // Along a run of b's edges the segment is recorded as along one of them: the vertices that split a straight
    // side of b (where its neighbours were split) do not change where b meets a.
    if (LocateSegmentOnRing(&s->start, &s->end, a, nullptr, nullptr) == 2) {
        FreeSafe(s);
        return nullptr;
    }
    for (Point3d* p : {&s->start, &s->end}) {
        if (std::fabs(p->x) < BOOL_TOLERANCE) p->x = 0;
        if (std::fabs(p->y) < BOOL_TOLERANCE) p->y = 0;
        if (std::fabs(p->z) < BOOL_TOLERANCE) p->z = 0;
    }
    if (sameDouble3(s->start, s->end)) {
        FreeSafe(s);
        return nullptr;
    }
    return s;
}

namespace {
// Distance of a point to the segment (a, b).
double distanceToEdge(const Point3d& p, const Point3d& a, const Point3d& b) {
    const Point3d ab = b - a;
    const double l2 = lengthSquared(ab);
    const double s = l2 > 0 ? std::clamp(dot(p - a, ab) / l2, 0.0, 1.0) : 0.0;
    return distance(p, a + ab * s);
}
bool lessPoint(const Point3d& u, const Point3d& v) {
    if (u.x != v.x) return u.x < v.x;
    if (u.y != v.y) return u.y < v.y;
    return u.z < v.z;
}
// Edges of the two solids passing nearer than this cross at one point.
constexpr double kEdgesMeet = 5e-4;
// Where the edge (p0, p1) passes within kEdgesMeet of the edge (q0, q1), strictly between the ends of both: the
// point of the first edge nearest the second, the same whichever way each edge runs.
bool edgesMeet(Point3d p0, Point3d p1, Point3d q0, Point3d q1, Point3d* out) {
    if (lessPoint(p1, p0)) std::swap(p0, p1);
    if (lessPoint(q1, q0)) std::swap(q0, q1);
    const Point3d d0 = p1 - p0, d1 = q1 - q0, r = p0 - q0;
    const double a = dot(d0, d0), b = dot(d0, d1), c = dot(d1, d1), d = dot(d0, r), e = dot(d1, r);
    const double den = a * c - b * b;
    if (!(den > 1e-12 * a * c)) return false;
    const double s = (b * e - c * d) / den, t = (a * e - b * d) / den;
    if (!(s > 0 && s < 1 && t > 0 && t < 1)) return false;
    const Point3d x = p0 + d0 * s, y = q0 + d1 * t;
    if (!(distance(x, y) < kEdgesMeet)) return false;
    *out = x;
    return true;
}
// An end of a's segment from b where an edge of a and an edge of b pass within a hair of each other: the faces
// along a's edge take the one point of that edge nearest b's (a corner of either face stays as it is), so the
// cut crosses both edges at once.
void snapToMeetingEdges(Point3d* x, BoolVertex** vertex, BoolFace* a, BoolFace* b) {
    bool corner = false;
    for (BoolFace* f : {a, b}) forRing(f->ring, [&](BoolVertex* v) { corner = corner || sameDouble3(*x, v->p); });
    if (corner) return;
    // An edge in the other face's plane meets that face's edges where the planes say.
    auto inPlane = [](const BoolVertex* v, const BoolFace* f) {
        return std::fabs(planeValue(*f, v->p)) < BOOL_TOLERANCE &&
               std::fabs(planeValue(*f, v->next->p)) < BOOL_TOLERANCE;
    };
    Point3d meet;
    BoolVertex* edge = nullptr;
    forRing(a->ring, [&](BoolVertex* v) {
        if (edge != nullptr || distanceToEdge(*x, v->p, v->next->p) > kEdgesMeet || inPlane(v, b)) return;
        forRing(b->ring, [&](BoolVertex* w) {
            if (edge == nullptr && distanceToEdge(*x, w->p, w->next->p) <= kEdgesMeet && !inPlane(w, a) &&
                edgesMeet(v->p, v->next->p, w->p, w->next->p, &meet))
                edge = v;
        });
    });
    if (edge == nullptr) return;
    *x = meet;
    *vertex = edge;
}
/// The segments recorded on one face during a sweep. Past a few, they are put under the cells of their two ends,
/// so that a new segment finds the one it repeats without a walk of the face's whole list (a cutting plane may
/// put every segment of a fine mesh on one face). It answers what the walk from the head of the list would: the
/// latest equal segment.
class SegmentIndex {
  public:
    /// Starts over for the segments of another face.
    void reset(BoolFace* face) {
        face_ = face;
        count_ = 0;
        if (!nodes_.empty()) {
            heads_.clear();
            nodes_.clear();
        }
    }
    BoolFace* face() const { return face_; }
    /// The latest segment of the face with the same ends as s, either way round, within the tolerance.
    BoolSegment* equalTo(const BoolSegment& s) const {
        if (nodes_.empty()) {
            for (auto* old = static_cast<BoolSegment*>(face_->segments); old != nullptr; old = old->next)
                if (sameSegment(*old, s)) return old;
            return nullptr;
        }
        PointKey nearStart[8], nearEnd[8];
        const int32_t ns = cellsNear(s.start, nearStart), ne = cellsNear(s.end, nearEnd);
        int32_t best = -1;
        for (int32_t i = 0; i < ns; ++i)
            for (int32_t j = 0; j < ne; ++j) {
                const auto found = heads_.find(keyOf(nearStart[i], nearEnd[j]));
                for (int32_t n = found == heads_.end() ? -1 : found->second; n > best; n = nodes_[n].next)
                    if (sameSegment(*nodes_[n].segment, s)) {
                        best = n;
                        break;
                    }
            }
        return best >= 0 ? nodes_[best].segment : nullptr;
    }
    /// A segment just put at the head of the face's list.
    void add(BoolSegment* s) {
        if (++count_ < kIndexedFrom) return;
        if (count_ == kIndexedFrom) {
            // The face's list, oldest first.
            Scratch<BoolSegment*> list;
            for (auto* old = static_cast<BoolSegment*>(face_->segments); old != nullptr; old = old->next)
                list.push_back(old);
            for (size_t k = list.size(); k-- > 0;) put(list[k]);
            return;
        }
        put(s);
    }
    static bool sameSegment(const BoolSegment& x, const BoolSegment& y) {
        return (sameDouble3(x.start, y.start) && sameDouble3(x.end, y.end)) ||
               (sameDouble3(x.start, y.end) && sameDouble3(x.end, y.start));
    }

  private:
    static constexpr int32_t kIndexedFrom = 32;
    struct EndsKey {
        PointKey lo, hi;
        bool operator==(const EndsKey&) const = default;
    };
    struct EndsKeyHash {
        size_t operator()(const EndsKey& k) const {
            const PointKeyHash h;
            return h(k.lo) * 0x9E3779B97F4A7C15ull ^ h(k.hi);
        }
    };
    static EndsKey keyOf(const PointKey& a, const PointKey& b) { return lessKey(b, a) ? EndsKey{b, a} : EndsKey{a, b}; }
    void put(BoolSegment* s) {
        const EndsKey key = keyOf(dalvex::keyOf(s->start), dalvex::keyOf(s->end));
        const auto found = heads_.find(key);
        nodes_.push_back({s, found == heads_.end() ? -1 : found->second});
        heads_[key] = static_cast<int32_t>(nodes_.size()) - 1;
    }
    struct Node {
        BoolSegment* segment;
        int32_t next;  // the earlier segment under the same cells, or -1
    };
    BoolFace* face_ = nullptr;
    int32_t count_ = 0;
    ScratchMap<EndsKey, int32_t, EndsKeyHash> heads_;
    Scratch<Node> nodes_;
};

void intersectFaces(BoolFace* a, BoolFace* b, SegmentIndex* index);
}  // namespace

void IntersectBoolFaces(BoolFace* a, BoolFace* b) {
    intersectFaces(a, b, nullptr);
}

namespace {
// The intersection of two faces, its equal segments found through the index of a's segments when one is given.
void intersectFaces(BoolFace* a, BoolFace* b, SegmentIndex* index) {
    bool opposite = false;
    const bool coincide = PlanesCoincide(*a, *b, &opposite);
    if (coincide) {
        a->flags |= kFaceCoplanar;
        b->flags |= kFaceCoplanar;
        return;
    }
    // b's ring crosses a's plane along one line (b is convex). A corner of b a hair from the plane can give two
    // crossings a hair apart: of all the crossings, the two farthest apart bound the cut; with two, these are
    // the two.
    Point3d crossing[2];
    int32_t count = 0;
    BoolVertex* v = b->ring;
    do {
        Point3d p;
        double t;
        if (crossEdgeWithPlane(v->p, v->next->p, a, &p, &t) == 1) {
            if (count == 0 || (count == 1 && !sameDouble3(p, crossing[0]))) {
                crossing[count++] = p;
            } else if (count == 2 && !sameDouble3(p, crossing[0]) && !sameDouble3(p, crossing[1])) {
                const double span = distance(crossing[0], crossing[1]);
                const double to0 = distance(p, crossing[0]), to1 = distance(p, crossing[1]);
                if (to0 > span && to0 >= to1)
                    crossing[1] = p;
                else if (to1 > span)
                    crossing[0] = p;
            }
        }
        v = v->next;
    } while (v != b->ring);
    if (count < 2) return;
    BoolSegment* s = ClipSegmentToFaces(a, b, &crossing[0], &crossing[1]);
    if (s == nullptr) return;
    if (s->startVertex != nullptr && s->startVertex == s->endVertex) {
        FreeSafe(s);
        return;
    }
    snapToMeetingEdges(&s->start, &s->startVertex, a, b);
    snapToMeetingEdges(&s->end, &s->endVertex, a, b);
    if (sameDouble3(s->start, s->end)) {
        FreeSafe(s);
        return;
    }
    const Point3d centre{(b->box[0] + b->box[3]) / 2, (b->box[1] + b->box[4]) / 2, (b->box[2] + b->box[5]) / 2};
    const bool negative = planeValue(*a, centre) <= 0;
    SegmentIndex own;
    if (index == nullptr || index->face() != a) {
        own.reset(a);
        index = &own;
    }
    if (BoolSegment* same = index->equalTo(*s)) {
        ++(negative ? same->negative : same->positive);
        FreeSafe(s);
        return;
    }
    s->positive = negative ? 0 : 1;
    s->negative = negative ? 1 : 0;
    s->next = static_cast<BoolSegment*>(a->segments);
    a->segments = s;
    index->add(s);
}
}  // namespace

int32_t IsNonPlanarBoolFace(BoolFace* face) {
    if (face->flags & kFaceTreatedPlanar) return 0;
    const int32_t n = CountBoolRing(face->ring);
    if (n <= 3) return 0;  // a triangle is always planar, so that restarts end
    // Non-planar when a corner lies off the face's plane by the engine's distance. The turn of each corner would
    // not do: where a corner is nearly straight (a point splitting a side, a float a hair off the line), the
    // direction of its turn is the rounding's, and a face turned to a general orientation, planar to the last
    // float, would be taken for non-planar and cut into triangles of three points in a row.
    bool off = false;
    forRing(face->ring, [&](BoolVertex* v) { off = off || std::fabs(planeValue(*face, v->p)) >= BOOL_TOLERANCE; });
    return off ? 1 : 0;
}

BoolFace* TriangulateBoolFace(BoolFace* face) {
    // The triangulation works on float points; the triangles take the face's own double positions, so that they
    // meet the neighbouring faces where the face did (far from the origin a float is farther than the tolerance
    // from its double).
    Scratch<Point3d> corners;
    Scratch<POINT3D> ring;
    forRing(face->ring, [&](BoolVertex* v) {
        corners.push_back(v->p);
        ring.push_back(toFloat(v->p));
    });
    int32_t count = 0;
    int32_t* map = nullptr;
    int32_t* triangles = Trianguler(ring.data(), static_cast<int32_t>(ring.size()), &count, &map);
    BoolFace* list = nullptr;
    for (int32_t t = 0; t < count; ++t) {
        Point3d triangle[3];
        for (int k = 0; k < 3; ++k) {
            int32_t i = triangles[3 * t + k];
            if (map != nullptr) i = map[i];
            triangle[k] = corners[i];
        }
        // Three points in a row (a point splitting a side) make no triangle: the others cover the face.
        if (length(cross(triangle[1] - triangle[0], triangle[2] - triangle[0])) < BOOL_TOLERANCE * BOOL_TOLERANCE)
            continue;
        list = BuildBoolFace(triangle, 3, list);
    }
    if (triangles != nullptr) Free(triangles);
    if (map != nullptr) Free(map);
    return list;
}

void FreeSegmentLists(BoolFace* list) {
    for (BoolFace* f = list; f != nullptr; f = f->next) {
        FreeBoolSegments(static_cast<BoolSegment*>(f->segments));
        f->segments = nullptr;
    }
}

void SpliceTriangleFaces(BoolSolid* solid) {
    solid->twinsLinked = 0;
    BoolFace* previous = nullptr;
    for (BoolFace* f = solid->faces; f != nullptr;) {
        BoolFace* next = f->next;
        auto* triangles = static_cast<BoolFace*>(f->segments);
        if (triangles != nullptr) {
            f->segments = nullptr;
            BoolFace* last = LastBoolFace(triangles);
            last->next = next;
            if (previous == nullptr)
                solid->faces = triangles;
            else
                previous->next = triangles;
            FreeBoolFace(f);
            previous = last;
        } else {
            previous = f;
        }
        f = next;
    }
}

bool IntersectBoolSolids(BoolSolid* A, BoolSolid* B) {
    // Cutting A drops twin links along the cuts.
    A->twinsLinked = 0;
    for (;;) {
        sweepAxis = static_cast<int>(sweepAxisCounter % 3);
        ++sweepAxisCounter;
        SortBoolFaces(A);
        SortBoolFaces(B);
        // Faces of B apart from the box of all of A are apart from each face of A by the same test as below:
        // they are left out of the index (which keeps the others in list order).
        double reach[6] = {1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
        bool ordered = true;
        for (BoolFace* a = A->faces; a != nullptr && ordered; a = a->next)
            for (int k = 0; k < 3; ++k) {
                if (!(a->box[k] == a->box[k]) || !(a->box[k + 3] == a->box[k + 3])) ordered = false;
                reach[k] = std::min(reach[k], a->box[k]);
                reach[k + 3] = std::max(reach[k + 3], a->box[k + 3]);
            }
        auto apartFromA = [&](const BoolFace* b) {
            if (!ordered) return false;
            for (int k = 0; k < 3; ++k)
                if (b->box[k] - reach[k + 3] > BOOL_TOLERANCE || reach[k] - b->box[k + 3] > BOOL_TOLERANCE) return true;
            return false;
        };
        Scratch<BoolFace*> others;
        Scratch<BOX> boxes;
        for (BoolFace* b = B->faces; b != nullptr; b = b->next) {
            if (apartFromA(b)) continue;
            others.push_back(b);
            boxes.push_back(IndexBoxOfFace(b->box));
        }
        BoxTree tree;
        tree.build(boxes.data(), static_cast<int32_t>(boxes.size()));
        TrackedBuffer<int32_t> found;
        SegmentIndex segments;
        // Whether each face of B is non-planar (-1: not asked yet), asked once a pass.
        Scratch<int8_t> bNonPlanar(others.size(), -1);
        bool restart = false;
        {
            ProgressDisplay progress(CountBoolFaces(A->faces), 0, 1);
            int32_t number = 0;
            for (BoolFace* a = A->faces; a != nullptr; a = a->next, ++number) {
                progress.step(number);
                if (!restart) a->segments = nullptr;
                segments.reset(a);
                int8_t aNonPlanar = -1;  // whether a is non-planar, once it meets a face of B
                const BOX query = IndexBoxOfFace(a->box);
                tree.overlappingInOrder(query, found);
                for (int32_t index : found) {
                    BoolFace* b = others[index];
                    bool apart = false;
                    for (int k = 0; k < 3; ++k)
                        if (b->box[k] - a->box[k + 3] > BOOL_TOLERANCE || a->box[k] - b->box[k + 3] > BOOL_TOLERANCE)
                            apart = true;
                    if (apart) continue;
                    for (int8_t* known : {&aNonPlanar, &bNonPlanar[index]}) {
                        BoolFace* face = known == &aNonPlanar ? a : b;
                        if (*known < 0) *known = IsNonPlanarBoolFace(face) ? 1 : 0;
                        if (*known == 0) continue;
                        if (!restart) {
                            FreeSegmentLists(A->faces);
                            FreeSegmentLists(B->faces);
                            restart = true;
                        }
                        if (face->segments == nullptr) {
                            face->segments = TriangulateBoolFace(face);
                            // Left as it is, the face is intersected as planar from the next pass on.
                            if (face->segments == nullptr) face->flags |= kFaceTreatedPlanar, *known = 0;
                        }
                    }
                    if (!restart) intersectFaces(a, b, &segments);
                }
            }
        }
        if (!restart) {
            for (BoolFace* a = A->faces; a != nullptr; a = a->next)
                if (a->segments != nullptr) return true;
            return false;
        }
        SpliceTriangleFaces(A);
        SpliceTriangleFaces(B);
        LinkBoolTwins(A);
    }
}

}  // namespace dalvex
