// Convex faces for the boolean engine: a face with a reflex corner is split by extending the edge that arrives
// at the corner until it meets the opposite boundary, and the pieces are split again until none has one. The
// points where cuts end inside an edge are then put into the neighbouring face too, so that the solid stays
// closed.
#include <cmath>

#include "boolean/bool_solid.h"
#include "garbymgr/guards.h"
#include "garbymgr/scratch.h"
#include "geometry/spatial_index.h"

namespace dalvex {

namespace {

Point3d unitOrSame(Point3d v) {
    if (length(v) > BOOL_TOLERANCE) v = v / length(v);
    return v;
}

double turnAt(const BoolVertex* v, const BoolVertex* w, const BoolVertex* x, const Point3d& normal, double* size) {
    const Point3d u = unitOrSame(w->p - v->p), t = unitOrSame(x->p - w->p);
    const Point3d c = cross(u, t);
    *size = length(c);
    return dot(c, normal);
}

BoolVertex* copyVertex(const BoolVertex* v, const Point3d& p) {
    BoolVertex* c = NewBoolVertex(v->edgeByte, v->flags, v->twin, nullptr);
    c->p = p;
    c->n = v->n;
    return c;
}

BoolFace* faceOf(Scratch<BoolVertex*>& ring, const BoolFace* model) {
    for (size_t k = 0; k < ring.size(); ++k) ring[k]->next = ring[(k + 1) % ring.size()];
    BoolFace* f = NewBoolFace(model->copyByte, 0, ring[0], nullptr);
    f->a = model->a, f->b = model->b, f->c = model->c, f->d = model->d;
    f->flags |= kFacePlaneSet | (model->flags & kFaceCoplanar);
    return f;
}

// Splits the face at the reflex corner w = v->next; false when the extended edge meets no edge.
bool SplitBoolFaceAtReflex(BoolFace* face, BoolVertex* v, BoolFace** first, BoolFace** second,
                           Scratch<Point3d>& insideEdges) {
    BoolVertex* w = v->next;
    const Point3d dir = w->p - v->p;
    Scratch<BoolVertex*> ring;  // from w around to v
    for (BoolVertex* x = w;;) {
        ring.push_back(x);
        x = x->next;
        if (x == w) break;
    }
    const size_t n = ring.size();
    double best = 1000000.0;
    size_t hitEdge = n;
    Point3d hit;
    for (size_t k = 1; k + 1 < n; ++k) {  // edges (ring[k], ring[k+1]) that do not touch w
        const BoolVertex* a = ring[k];
        const BoolVertex* b = ring[k + 1];
        const Point3d edge = b->p - a->p;
        if (DistancePointLineDouble(&w->p, &a->p, &edge) <= BOOL_TOLERANCE) continue;
        Point3d c0, c1;
        double t = 0, u = 0;
        if (!ClosestPointsOfLines(&w->p, &dir, &a->p, &edge, &c0, &t, &c1, &u)) continue;
        if (distance(c0, c1) > 10 * BOOL_TOLERANCE) continue;
        if (!(t > BOOL_TOLERANCE && t < best)) continue;
        if (u < -BOOL_TOLERANCE || u > 1 + BOOL_TOLERANCE) continue;
        best = t, hitEdge = k, hit = c1;
    }
    if (hitEdge == n) return false;
    BoolVertex* a = ring[hitEdge];
    BoolVertex* b = ring[hitEdge + 1];
    Scratch<BoolVertex*> one, two;
    BoolVertex* wCopy = copyVertex(w, w->p);
    if (sameDouble3(hit, a->p)) {
        if (hitEdge == 1) return false;  // the cut would run along an edge
        for (size_t k = 0; k <= hitEdge; ++k) one.push_back(ring[k]);
        BoolVertex* aCopy = copyVertex(a, a->p);
        two.push_back(aCopy);
        for (size_t k = hitEdge + 1; k < n; ++k) two.push_back(ring[k]);
        two.push_back(wCopy);
        a->twin = nullptr, a->edgeByte = 0;
    } else if (sameDouble3(hit, b->p)) {
        if (hitEdge + 1 == n - 1) return false;
        for (size_t k = 0; k <= hitEdge + 1; ++k) one.push_back(ring[k]);
        BoolVertex* bCopy = copyVertex(b, b->p);
        two.push_back(bCopy);
        for (size_t k = hitEdge + 2; k < n; ++k) two.push_back(ring[k]);
        two.push_back(wCopy);
        b->twin = nullptr, b->edgeByte = 0;
    } else {
        for (size_t k = 0; k <= hitEdge; ++k) one.push_back(ring[k]);
        BoolVertex* h1 = copyVertex(a, hit);
        h1->twin = nullptr, h1->edgeByte = 0;
        InterpolateEdgeNormal(h1, a, b);
        one.push_back(h1);
        BoolVertex* h2 = copyVertex(a, hit);
        h2->n = h1->n;
        two.push_back(h2);
        for (size_t k = hitEdge + 1; k < n; ++k) two.push_back(ring[k]);
        two.push_back(wCopy);
        insideEdges.push_back(hit);
    }
    // The cut edge starts at the last vertex of the first piece and at the copy of w in the second.
    one.back()->flags |= kVertexBridge;
    wCopy->flags |= kVertexBridge;
    w->flags |= kVertexBridge;
    wCopy->twin = nullptr;
    *first = faceOf(one, face);
    *second = faceOf(two, face);
    one.back()->twin = *second;
    wCopy->twin = *first;
    return true;
}

}  // namespace

namespace {
// Puts the given points that lie strictly inside an edge chosen by `examine` into that edge. `examine` is called
// with the edge's start and its place among the ring vertices as they were on entry (faces in order, each ring
// from its first vertex), or -1 for a vertex put in here.
template <class Examine>
void conformEdges(BoolSolid* solid, const Scratch<Point3d>& points, Examine&& examine) {
    if (points.empty()) return;
    Scratch<BOX> boxes;
    for (const Point3d& p : points) {
        constexpr double m = 0.001;
        boxes.push_back(BOX{static_cast<float>(p.x - m), static_cast<float>(p.x + m), static_cast<float>(p.y - m),
                            static_cast<float>(p.y + m), static_cast<float>(p.z - m), static_cast<float>(p.z + m)});
    }
    BoxTree tree;
    tree.build(boxes.data(), static_cast<int32_t>(boxes.size()));
    TrackedBuffer<int32_t> found;
    int32_t ordinal = -1;
    for (BoolFace* f = solid->faces; f != nullptr; f = f->next) {
        BoolVertex* v = f->ring;
        int32_t place = ++ordinal;
        BoolVertex* followingOriginal = v->next;  // vertices put in come before it
        // On to the next edge of the ring; false after the last. An original vertex takes the next ordinal, one
        // put in has none.
        auto advance = [&](BoolVertex* next) {
            v = next;
            if (v == f->ring) return false;
            if (v == followingOriginal) {
                place = ++ordinal;
                followingOriginal = v->next;
            } else {
                place = -1;
            }
            return true;
        };
        for (;;) {
            BoolVertex* w = v->next;
            if (!examine(v, place)) {
                if (!advance(w)) break;
                continue;
            }
            constexpr double m = 0.001;
            const BOX query{
                static_cast<float>(std::min(v->p.x, w->p.x) - m), static_cast<float>(std::max(v->p.x, w->p.x) + m),
                static_cast<float>(std::min(v->p.y, w->p.y) - m), static_cast<float>(std::max(v->p.y, w->p.y) + m),
                static_cast<float>(std::min(v->p.z, w->p.z) - m), static_cast<float>(std::max(v->p.z, w->p.z) + m)};
            tree.overlappingInOrder(query, found);
            // The nearest point on the edge goes in first; the edge then continues from it.
            int32_t nearest = -1;
            double nearestDistance = 1e300;
            for (int32_t i : found) {
                const Point3d& p = points[i];
                if (sameDouble3(p, v->p) || sameDouble3(p, w->p)) continue;
                // Strictly between the ends by more than the tolerance, and on the edge's line.
                const Point3d edge = w->p - v->p;
                const double len = length(edge);
                if (!(len > 2 * BOOL_TOLERANCE)) continue;
                const double along = dot(p - v->p, edge) / len;
                if (along <= BOOL_TOLERANCE || along >= len - BOOL_TOLERANCE) continue;
                if (DistancePointLineDouble(&p, &v->p, &edge) > BOOL_TOLERANCE) continue;
                const double d = distance(p, v->p);
                if (d < nearestDistance) nearestDistance = d, nearest = i;
            }
            if (nearest >= 0) {
                BoolVertex* x = copyVertex(v, points[nearest]);
                InterpolateEdgeNormal(x, v, w);
                x->next = w;
                v->next = x;
                place = -1;  // v's edge is no longer the one it had on entry
                continue;    // the new edge from v to x is examined again
            }
            if (!advance(w)) break;
        }
    }
}

}  // namespace

void ConformBoolEdges(BoolSolid* solid, const Scratch<Point3d>& points) {
    conformEdges(solid, points, [](const BoolVertex*, int32_t) { return true; });
}

void ConformUnpairedEdges(BoolSolid* solid) {
    int32_t count = 0;
    for (BoolFace* f = solid->faces; f != nullptr; f = f->next) count += CountBoolRing(f->ring);
    // Positions numbered by their exact coordinates, and directed edges by the numbers of their ends. Each ring
    // vertex keeps its position's number, so that whether an edge has its reverse is looked up once.
    ExactKeyTable<3> points(static_cast<size_t>(count));
    ExactKeyTable<2> edges(static_cast<size_t>(count));
    Scratch<int32_t> numbers;
    numbers.reserve(static_cast<size_t>(count));
    Scratch<int32_t> ringStart;  // where each ring's numbers start, in face order
    for (BoolFace* f = solid->faces; f != nullptr; f = f->next) {
        const size_t first = numbers.size();
        ringStart.push_back(static_cast<int32_t>(first));
        forRing(f->ring, [&](BoolVertex* v) {
            const double key[3] = {v->p.x, v->p.y, v->p.z};
            numbers.push_back(points.insert(key));
        });
        const size_t n = numbers.size() - first;
        for (size_t k = 0; k < n; ++k) {
            const double key[2] = {double(numbers[first + k]), double(numbers[first + (k + 1) % n])};
            edges.insert(key);
        }
    }
    ringStart.push_back(static_cast<int32_t>(numbers.size()));
    auto hasReverse = [&](int32_t from, int32_t to) {
        const double key[2] = {double(to), double(from)};
        return edges.find(key) >= 0;
    };
    // Whether the edge from each ring vertex to its successor has its reverse, by ring vertex.
    Scratch<uint8_t> paired(numbers.size(), 0);
    Scratch<Point3d> corners;
    size_t ring = 0;
    for (BoolFace* f = solid->faces; f != nullptr; f = f->next, ++ring) {
        const size_t first = static_cast<size_t>(ringStart[ring]);
        const size_t n = static_cast<size_t>(ringStart[ring + 1]) - first;
        size_t k = 0;
        forRing(f->ring, [&](BoolVertex* v) {
            paired[first + k] = hasReverse(numbers[first + k], numbers[first + (k + 1) % n]) ? 1 : 0;
            if (!paired[first + k]) corners.push_back(v->p), corners.push_back(v->next->p);
            ++k;
        });
    }
    // A vertex put in while conforming is looked up by its coordinates.
    auto pairedBack = [&](const BoolVertex* v) {
        const double from[3] = {v->next->p.x, v->next->p.y, v->next->p.z}, to[3] = {v->p.x, v->p.y, v->p.z};
        const int32_t a = points.find(from), b = points.find(to);
        if (a < 0 || b < 0) return false;
        const double key[2] = {double(a), double(b)};
        return edges.find(key) >= 0;
    };
    conformEdges(solid, corners, [&](const BoolVertex* v, int32_t place) {
        return place >= 0 ? !paired[static_cast<size_t>(place)] : !pairedBack(v);
    });
}

int32_t IsConvexBoolFace(BoolFace* face) {
    if (face->flags & kFaceConvex) return 1;
    const Point3d normal = normalOf(*face);
    double reference = 0;
    bool bad = false;
    forRing(face->ring, [&](BoolVertex* v) {
        double size;
        const double turn = turnAt(v, v->next, v->next->next, normal, &size);
        if (size < BOOL_TOLERANCE) return;
        if (reference == 0)
            reference = turn;
        else if ((turn > 0) != (reference > 0))
            bad = true;
    });
    if (bad) {
        face->flags &= ~kFaceConvex;
        return 0;
    }
    face->flags |= kFaceConvex;
    if (reference < 0) ReverseBoolRing(face);
    return 1;
}

namespace {
BoolFace* splitFaceConvex(BoolFace* face, Scratch<Point3d>& insideEdges) {
    const Point3d normal = normalOf(*face);
    // A face wound against its plane (its reflex corners would be its convex ones) is turned first.
    Point3d ringNormal;
    if (RingNormal(face->ring, &ringNormal) && dot(ringNormal, normal) < 0) ReverseBoolRing(face);
    BoolFace* result = nullptr;
    Scratch<BoolFace*> work;
    BoolFace* start = NewBoolFace(face->copyByte, face->flags & ~kFaceConvex, face->ring, nullptr);
    start->a = face->a, start->b = face->b, start->c = face->c, start->d = face->d;
    work.push_back(start);
    int32_t guard = 0;
    while (!work.empty()) {
        BoolFace* f = work.back();
        work.pop_back();
        BoolVertex* reflex = nullptr;
        BoolVertex* v = f->ring;
        do {
            double size;
            const double turn = turnAt(v, v->next, v->next->next, normal, &size);
            if (size >= BOOL_TOLERANCE && turn < 0) {
                BoolFace* one;
                BoolFace* two;
                if (++guard < 10000 && SplitBoolFaceAtReflex(f, v, &one, &two, insideEdges)) {
                    work.push_back(one);
                    work.push_back(two);
                    reflex = v;
                    break;
                }
            }
            v = v->next;
        } while (v != f->ring);
        if (reflex != nullptr) continue;
        f->flags |= kFaceConvex;
        f->next = result;
        result = f;
    }
    return result;
}
}  // namespace

BoolFace* SplitBoolFaceConvex(BoolFace* face) {
    Scratch<Point3d> unused;
    return splitFaceConvex(face, unused);
}

void ConvexifyBoolSolid(BoolSolid* solid) {
    if (solid == nullptr || solid->kind == kBoolCurves) return;
    solid->twinsLinked = 0;
    ProgressDisplay progress(CountBoolFaces(solid->faces), 0, 1);
    Scratch<Point3d> insideEdges;
    BoolFace* previous = nullptr;
    int32_t number = 0;
    for (BoolFace* f = solid->faces; f != nullptr; ++number) {
        progress.step(number);
        BoolFace* next = f->next;
        if (IsConvexBoolFace(f)) {
            previous = f;
            f = next;
            continue;
        }
        BoolFace* pieces = splitFaceConvex(f, insideEdges);
        RemoveDuplicateVertices(&pieces);
        if (pieces == nullptr) {
            if (previous == nullptr)
                solid->faces = next;
            else
                previous->next = next;
        } else {
            BoolFace* last = LastBoolFace(pieces);
            last->next = next;
            if (previous == nullptr)
                solid->faces = pieces;
            else
                previous->next = pieces;
            previous = last;
        }
        f = next;
    }
    ConformBoolEdges(solid, insideEdges);
}

}  // namespace dalvex
