// The 2D boolean of two coplanar face rings, worked in the frame of their plane: the points where the two
// boundaries meet cut each ring into pieces, the pieces on the asked side of the other ring are kept and joined
// end to start into closed rings. Every point where the boundaries meet is found, touching ones included (a
// vertex of one ring on the other, the ends of a stretch both rings share), so that faces with one outline or
// with part of a side in common come out right; a piece that starts where the rings really cross is sided by the
// turn of the two edges there, any other by a point of it tested against the other ring.
#include <algorithm>
#include <cmath>

#include "boolean/bool_solid.h"
#include "dalvex/memory.h"
#include "garbymgr/scratch.h"

namespace dalvex {

namespace {

double cross2(const Point3d& u, const Point3d& v) {
    return u.x * v.y - u.y * v.x;
}
double length2(const Point3d& v) {
    return std::hypot(v.x, v.y);
}
bool samePlanePoint(const Point3d& a, const Point3d& b) {
    return std::fabs(a.x - b.x) < BOOL_TOLERANCE && std::fabs(a.y - b.y) < BOOL_TOLERANCE;
}

// Distance in the plane from p to the segment [a, b]; *t receives the parameter of the foot.
double segmentDistance(const Point3d& p, const Point3d& a, const Point3d& b, double* t) {
    const Point3d d = b - a;
    const double l2 = d.x * d.x + d.y * d.y;
    double s = l2 > 0 ? ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / l2 : 0;
    s = s < 0 ? 0 : s > 1 ? 1 : s;
    *t = s;
    return std::hypot(p.x - (a.x + s * d.x), p.y - (a.y + s * d.y));
}

// Whether p lies on the segment [a, b] within the tolerance, an end counting as near by the same measure as
// equal points.
bool onSegment(const Point3d& p, const Point3d& a, const Point3d& b, double* t) {
    if (samePlanePoint(p, a)) return *t = 0, true;
    if (samePlanePoint(p, b)) return *t = 1, true;
    return segmentDistance(p, a, b, t) < BOOL_TOLERANCE;
}

void ringVertices(BoolVertex* ring, Scratch<BoolVertex*>& out) {
    out.clear();
    forRing(ring, [&](BoolVertex* v) { out.push_back(v); });
}

// The distance from p to the nearest edge of a ring, and that edge's start.
double ringDistance(const Scratch<BoolVertex*>& ring, const Point3d& p, BoolVertex** edge) {
    double best = HUGE_VAL;
    for (size_t j = 0, m = ring.size(); j < m; ++j) {
        double t;
        const double d = segmentDistance(p, ring[j]->p, ring[(j + 1) % m]->p, &t);
        if (d < best) best = d, *edge = ring[j];
    }
    return best;
}

BoolCrossing* addCrossing(BoolCrossing* list, BoolVertex* onA, BoolVertex* onB, double positionA, double positionB,
                          const Point3d& p, bool proper) {
    // Two meetings within the tolerance are one, where the rings only touch: a ring that dips across the other's
    // edge and back by less than the tolerance touches it. Each point may lie a tolerance off the other ring, so
    // points twice that near (one vertex of a ring found near two places of the other) are one.
    for (BoolCrossing* c = list; c != nullptr; c = c->next)
        if (samePlanePoint(c->p, p) || length2(c->p - p) < 2 * BOOL_TOLERANCE) {
            c->proper = 0;
            return list;
        }
    auto* c = static_cast<BoolCrossing*>(Alloc(1, sizeof(BoolCrossing)));
    c->onA = onA, c->onB = onB;
    c->positionA = positionA, c->positionB = positionB;
    c->p = p;
    c->proper = proper ? 1 : 0;
    InterpolatePointNormal(&c->p, &c->n, onA, onA->next);
    c->next = list;
    return c;
}

// A vertex of a piece being gathered.
struct PieceVertex {
    Point3d p, n;
    uint8_t edgeByte, flags;
};

// Appends a vertex; one that repeats the last point merges into it, which then starts the later edge.
void pushPieceVertex(Scratch<PieceVertex>& piece, const Point3d& p, const Point3d& n, uint8_t edgeByte, uint8_t flags,
                     bool end) {
    if (!piece.empty() && samePlanePoint(piece.back().p, p)) {
        if (!end) piece.back().edgeByte = edgeByte, piece.back().flags = flags;
        return;
    }
    piece.push_back(PieceVertex{p, n, edgeByte, flags});
}

enum class PieceSide { outside, inside, sameWay, otherWay };

// The side of y on which a piece from c to n lies: where it starts at a true crossing, the side the turn there
// gives (`turned`); otherwise the point of the piece farthest from y's boundary is tested. A piece that nowhere leaves
// that boundary runs along one edge of y, from c to n on y too when y's shorter way between the two runs that way
// (judged by where c and n lie on y, so that both rings agree however near the points are).
PieceSide sideOfPiece(const Scratch<PieceVertex>& piece, BoolFace* y, const Scratch<BoolVertex*>& ring,
                      const BoolCrossing* c, const BoolCrossing* n, bool xIsA, const PieceSide* turned) {
    double farthest = -1;
    Point3d sample{};
    Scratch<double> cuts;
    for (size_t i = 0; i + 1 < piece.size(); ++i) {
        // An edge of the piece runs along y where it runs along the edges of y between the vertices of y next to
        // it; its distance from one straight edge of y is greatest at an end. So the edge is tested midway between
        // the feet of those vertices: a vertex of y just too far to count as touching, where y turns away from the
        // piece, is no longer taken for a stretch along y.
        const Point3d p = piece[i].p, q = piece[i + 1].p;
        cuts.clear();
        cuts.push_back(0);
        cuts.push_back(1);
        for (BoolVertex* v : ring) {
            double t;
            if (segmentDistance(v->p, p, q, &t) < 2 * BOOL_TOLERANCE && t > 0 && t < 1) cuts.push_back(t);
        }
        std::sort(cuts.begin(), cuts.end());
        for (size_t k = 0; k + 1 < cuts.size(); ++k) {
            const Point3d m = p + (q - p) * ((cuts[k] + cuts[k + 1]) * 0.5);
            BoolVertex* edge = nullptr;
            const double d = ringDistance(ring, m, &edge);
            if (d > farthest) farthest = d, sample = m;
        }
    }
    // The ends of a piece lie on y's boundary within the tolerance on each coordinate, up to 1.5 times the
    // tolerance away: a piece runs along y when no point tested is farther.
    if (farthest < 2 * BOOL_TOLERANCE) {
        const double count = static_cast<double>(ring.size());
        const double from = xIsA ? c->positionB : c->positionA, to = xIsA ? n->positionB : n->positionA;
        const double forward = std::fmod(to - from + 2 * count, count);
        return forward < count - forward ? PieceSide::sameWay : PieceSide::otherWay;
    }
    if (turned != nullptr) return *turned;
    return CountRingCrossings(y->ring, &sample, 0) % 2 == 1 ? PieceSide::inside : PieceSide::outside;
}

// A ring piece: a face on the plane it was taken from whose vertex list is open (the last has no successor).
BoolFace* newPieceFace(BoolVertex* ring, const BoolFace* plane, BoolFace* next) {
    BoolFace* f = NewBoolFace(0, 0, ring, next);
    f->a = plane->a, f->b = plane->b, f->c = plane->c, f->d = plane->d;
    return f;
}

// A copy of a face with its copy byte, flags and plane; its box is not copied, so it is not claimed valid.
BoolFace* copyFace(BoolFace* face) {
    BoolFace* c = NewBoolFace(face->copyByte, face->flags & ~kFaceBoxValid, CopyBoolRing(face->ring), nullptr);
    c->a = face->a, c->b = face->b, c->c = face->c, c->d = face->d;
    return c;
}

// Whether ring x lies inside ring y, judged at x's first vertex off y's boundary (beyond what two points within
// the tolerance of it may stray); none means not.
bool ringInside(BoolFace* x, BoolFace* y) {
    Scratch<BoolVertex*> ring;
    ringVertices(y->ring, ring);
    BoolVertex* probe = nullptr;
    forRing(x->ring, [&](BoolVertex* v) {
        BoolVertex* edge;
        if (probe == nullptr && ringDistance(ring, v->p, &edge) >= 2 * BOOL_TOLERANCE) probe = v;
    });
    return probe != nullptr && CountRingCrossings(y->ring, &probe->p, 0) % 2 == 1;
}

// Joined rings that run clockwise are holes: each goes into the smallest counter-clockwise ring holding it.
BoolFace* placeHoles(BoolFace* rings) {
    BoolFace* outers = nullptr;
    BoolFace* holes = nullptr;
    forFaces(rings, [&](BoolFace* f) {
        BoolFace*& list = RingAreaInPlane(f->ring) < 0 ? holes : outers;
        f->next = list;
        list = f;
    });
    forFaces(holes, [&](BoolFace* hole) {
        hole->next = nullptr;
        ReverseBoolRing(hole);
        BoolFace* best = nullptr;
        double bestArea = HUGE_VAL;
        for (BoolFace* f = outers; f != nullptr; f = f->next) {
            const double area = RingAreaInPlane(f->ring);
            if (area < bestArea && ringInside(hole, f)) best = f, bestArea = area;
        }
        // A ring wound backwards that nothing holds cannot be a face of the result.
        if (best == nullptr) raiseCoplanarFault();
        AddHoleToBoolFace(best, hole);
    });
    // Back in the order the rings were joined.
    BoolFace* result = nullptr;
    forFaces(outers, [&](BoolFace* f) {
        f->next = result;
        result = f;
    });
    return result;
}

void setPlane(BoolFace* list, const BoolFace* plane) {
    for (BoolFace* f = list; f != nullptr; f = f->next)
        f->a = plane->a, f->b = plane->b, f->c = plane->c, f->d = plane->d;
}

}  // namespace

double RingAreaInPlane(BoolVertex* ring) {
    double s = 0;
    forRing(ring, [&](BoolVertex* v) { s += v->p.x * v->next->p.y - v->next->p.x * v->p.y; });
    return s / 2;
}

BoolFace* TransformBoolFaces(BoolFace* faces, bool copy, const MATRIX44* matrix) {
    // A moved face no longer has the box it had.
    auto transform = [&](BoolFace* f) {
        f->flags &= ~kFaceBoxValid;
        forRing(f->ring, [&](BoolVertex* v) {
            Point3d moved = v->p + v->n;
            Transform_MATRIX44(&v->p.x, &v->p.x, matrix);
            Transform_MATRIX44(&moved.x, &moved.x, matrix);
            v->n = moved - v->p;
            NormalizeDouble3(&v->n);
        });
    };
    if (faces == nullptr) return nullptr;
    if (copy) {
        BoolFace* c = copyFace(faces);
        transform(c);
        return c;
    }
    BoolFace* reversed = nullptr;
    forFaces(faces, [&](BoolFace* f) {
        transform(f);
        f->next = reversed;
        reversed = f;
    });
    return reversed;
}

BoolCrossing* FindRingCrossings(BoolFace* a, BoolFace* b) {
    Scratch<BoolVertex*> A, B;
    ringVertices(a->ring, A);
    ringVertices(b->ring, B);
    const size_t n = A.size(), m = B.size();
    BoolCrossing* list = nullptr;
    for (size_t i = 0; i < n; ++i) {
        const Point3d& P = A[i]->p;
        const Point3d& P2 = A[(i + 1) % n]->p;
        const Point3d da = P2 - P;
        const double la = length2(da);
        if (!(la > 0)) continue;
        for (size_t j = 0; j < m; ++j) {
            const Point3d& Q = B[j]->p;
            const Point3d& Q2 = B[(j + 1) % m]->p;
            if (std::fmin(P.x, P2.x) > std::fmax(Q.x, Q2.x) + BOOL_TOLERANCE ||
                std::fmin(Q.x, Q2.x) > std::fmax(P.x, P2.x) + BOOL_TOLERANCE ||
                std::fmin(P.y, P2.y) > std::fmax(Q.y, Q2.y) + BOOL_TOLERANCE ||
                std::fmin(Q.y, Q2.y) > std::fmax(P.y, P2.y) + BOOL_TOLERANCE)
                continue;
            const Point3d db = Q2 - Q;
            const double lb = length2(db);
            if (!(lb > 0)) continue;
            bool touching = false;
            double t, u;
            // The end of a's edge on b's edge (the start of b's edge belongs to b's previous edge).
            if (onSegment(P2, Q, Q2, &u) && !samePlanePoint(P2, Q)) {
                if (samePlanePoint(P2, Q2)) u = 1;
                list = addCrossing(list, A[i], B[j], double(i) + 1, double(j) + u, P2, false);
                touching = true;
            }
            // The end of b's edge on a's edge; the point is taken on a's edge.
            if (onSegment(Q2, P, P2, &t) && !samePlanePoint(Q2, P)) {
                if (samePlanePoint(Q2, P2)) t = 1;
                list = addCrossing(list, A[i], B[j], double(i) + t, double(j) + 1, t == 1 ? P2 : P + da * t, false);
                touching = true;
            }
            if (touching) continue;
            // Two edges crossing inside both, away from every end. An edge that starts on the other edge meets it
            // there, at a point its previous edge holds: two straight edges meet once.
            if (onSegment(P, Q, Q2, &t) || onSegment(Q, P, P2, &u)) continue;
            const double den = cross2(da, db);
            if (std::fabs(den) <= 1e-12 * la * lb) continue;
            const Point3d qp = Q - P;
            t = cross2(qp, db) / den;
            u = cross2(qp, da) / den;
            if (t * la > BOOL_TOLERANCE && (1 - t) * la > BOOL_TOLERANCE && u * lb > BOOL_TOLERANCE &&
                (1 - u) * lb > BOOL_TOLERANCE)
                list = addCrossing(list, A[i], B[j], double(i) + t, double(j) + u, P + da * t, true);
        }
    }
    // A single point of contact divides nothing.
    if (list != nullptr && list->next == nullptr) {
        FreeRingCrossings(list);
        return nullptr;
    }
    return list;
}

void FreeRingCrossings(BoolCrossing* list) {
    freeChain(list);
}

BoolCrossing* SortRingCrossings(BoolCrossing* list, bool byA) {
    // A merge sort of the list: stable, equal positions keep their order.
    if (list == nullptr || list->next == nullptr) return list;
    BoolCrossing* slow = list;
    for (BoolCrossing* fast = list->next; fast != nullptr && fast->next != nullptr; fast = fast->next->next)
        slow = slow->next;
    BoolCrossing* second = slow->next;
    slow->next = nullptr;
    BoolCrossing* x = SortRingCrossings(list, byA);
    BoolCrossing* y = SortRingCrossings(second, byA);
    BoolCrossing head{};
    BoolCrossing* tail = &head;
    auto key = [&](const BoolCrossing* c) { return byA ? c->positionA : c->positionB; };
    while (x != nullptr && y != nullptr) {
        if (key(y) < key(x))
            tail->next = y, y = y->next;
        else
            tail->next = x, x = x->next;
        tail = tail->next;
    }
    tail->next = x != nullptr ? x : y;
    return head.next;
}

BoolFace* TraceRingPieces(BoolFace* x, BoolFace* y, BoolCrossing** crossings, bool xIsA, bool keepOutside,
                          AlongOther along) {
    *crossings = SortRingCrossings(*crossings, xIsA);
    Scratch<BoolVertex*> ring;
    ringVertices(y->ring, ring);
    Scratch<PieceVertex> piece;
    BoolFace* pieces = nullptr;
    // Where the rings only cross, each has pieces on both sides of the other; where they also touch, a side may
    // hold none.
    bool crossedOnly = true;
    for (BoolCrossing* c = *crossings; c != nullptr; c = c->next) {
        BoolCrossing* n = c->next != nullptr ? c->next : *crossings;
        BoolVertex* start = xIsA ? c->onA : c->onB;
        BoolVertex* end = xIsA ? n->onA : n->onB;
        const double from = xIsA ? c->positionA : c->positionB;
        const double to = xIsA ? n->positionA : n->positionB;
        // The vertices of x from c to n: none after c's edge start when n follows c on that edge, the whole ring
        // when the walk comes round to that edge again.
        piece.clear();
        pushPieceVertex(piece, c->p, c->n, start->edgeByte, start->flags, false);
        if (start != end || to < from)
            for (BoolVertex* v = start->next;; v = v->next) {
                pushPieceVertex(piece, v->p, v->n, v->edgeByte, v->flags, false);
                if (v == end) break;
            }
        pushPieceVertex(piece, n->p, n->n, end->edgeByte, end->flags, true);
        if (piece.size() < 2) continue;
        PieceSide turned = PieceSide::outside;
        if (c->proper) {
            BoolVertex* other = xIsA ? c->onB : c->onA;
            const double z = cross2(start->next->p - start->p, other->next->p - other->p);
            turned = z >= 0 ? PieceSide::outside : PieceSide::inside;
        }
        const PieceSide side = sideOfPiece(piece, y, ring, c, n, xIsA, c->proper ? &turned : nullptr);
        if (side != turned || !c->proper) crossedOnly = false;
        const bool keep = side == PieceSide::outside   ? keepOutside
                          : side == PieceSide::inside  ? !keepOutside
                          : side == PieceSide::sameWay ? along == AlongOther::sameWay
                                                       : along == AlongOther::otherWay;
        if (!keep) continue;
        BoolVertex* head = nullptr;
        BoolVertex* last = nullptr;
        for (const PieceVertex& pv : piece) {
            BoolVertex* v = NewBoolVertex(pv.edgeByte, pv.flags, nullptr, nullptr);
            v->p = pv.p, v->n = pv.n;
            AppendCell(head, last, v);
        }
        pieces = newPieceFace(head, x, pieces);
    }
    if (pieces == nullptr && crossedOnly && *crossings != nullptr) raiseBooleanFault();
    return pieces;
}

BoolFace* ReverseRingPieces(BoolFace* pieces) {
    Scratch<BoolVertex*> list;
    for (BoolFace* f = pieces; f != nullptr; f = f->next) {
        list.clear();
        for (BoolVertex* v = f->ring; v != nullptr; v = v->next) list.push_back(v);
        if (list.empty()) continue;
        // The edge from list[i] to list[i + 1] now runs from list[i + 1]: that vertex takes its data.
        for (size_t i = list.size() - 1; i > 0; --i) {
            list[i]->edgeByte = list[i - 1]->edgeByte;
            list[i]->flags = list[i - 1]->flags;
            list[i]->next = list[i - 1];
        }
        list[0]->next = nullptr;
        f->ring = list.back();
    }
    return pieces;
}

BoolFace* JoinRingPieces(BoolFace* p, BoolFace* q) {
    if (p == nullptr)
        p = q;
    else
        LastBoolFace(p)->next = q;
    // The turn from the direction d into the first edge of a piece: the larger, the further to the left.
    auto turn = [](const Point3d& d, BoolVertex* first) {
        const Point3d e = first->next->p - first->p;
        return std::atan2(cross2(d, e), d.x * e.x + d.y * e.y);
    };
    BoolFace* result = nullptr;
    while (p != nullptr) {
        BoolFace* piece = p;
        p = p->next;
        piece->next = nullptr;
        BoolVertex* before = nullptr;
        BoolVertex* last = piece->ring;
        while (last->next != nullptr) before = last, last = last->next;
        for (;;) {
            // Where several pieces go on from the point reached, the kept side lies on the left of each: the one
            // turning furthest left closes the smallest ring, and coming back onto the first vertex counts as one
            // of them. Ties go to closing, then to list order.
            const Point3d d = last->p - before->p;
            const bool closes = samePlanePoint(last->p, piece->ring->p);
            double best = closes ? turn(d, piece->ring) : -HUGE_VAL;
            BoolFace* found = nullptr;
            BoolFace* foundBefore = nullptr;
            for (BoolFace *f = p, *fBefore = nullptr; f != nullptr; fBefore = f, f = f->next) {
                if (!samePlanePoint(f->ring->p, last->p)) continue;
                const double t = turn(d, f->ring);
                if (t > best + 1e-12) best = t, found = f, foundBefore = fBefore;
            }
            if (found == nullptr && closes) {
                // Closed: the last vertex takes the first one's place as ring head.
                last->next = piece->ring->next;
                piece->ring = last;
                if (CountBoolRing(piece->ring) >= 3) {
                    piece->next = result;
                    result = piece;
                }
                break;
            }
            if (found == nullptr) raiseCoplanarFault();
            (foundBefore == nullptr ? p : foundBefore->next) = found->next;
            last->next = found->ring->next;
            while (last->next != nullptr) before = last, last = last->next;
        }
    }
    return result;
}

void AddHoleToBoolFace(BoolFace* face, BoolFace* hole) {
    ReverseBoolRing(hole);
    // The first vertex of largest x from the ring head; x below -1,000,000 is not considered.
    auto rightmost = [](BoolVertex* ring) {
        BoolVertex* best = nullptr;
        forRing(ring, [&](BoolVertex* v) {
            if (v->p.x >= -1000000.0 && (best == nullptr || v->p.x > best->p.x)) best = v;
        });
        return best;
    };
    BoolVertex* f = rightmost(face->ring);
    BoolVertex* h = rightmost(hole->ring);
    if (f == nullptr || h == nullptr) return;
    // f -> copy of h -> around the hole -> h -> copy of f -> f's old successor. Each copy starts the edge its
    // original started; f and h start the two bridge edges.
    BoolVertex* hCopy = NewBoolVertex(h->edgeByte, 0, nullptr, h->next);
    hCopy->p = h->p, hCopy->n = h->n;
    BoolVertex* fCopy = NewBoolVertex(f->edgeByte, 0, f->twin, f->next);
    fCopy->p = f->p, fCopy->n = f->n;
    f->next = hCopy;
    h->next = fCopy;
    f->edgeByte = h->edgeByte = 0;
    f->twin = h->twin = nullptr;
    f->flags |= kVertexBridge;
    h->flags |= kVertexBridge;
    hole->ring = nullptr;
    face->flags &= ~kFaceConvex;
}

BoolFace* CombineCoplanarFaces(BoolFace* a, BoolFace* b, int32_t type) {
    if (type < 1 || type > 3) raiseBooleanFault();
    BoolCrossing* crossings = FindRingCrossings(a, b);
    BoolFace* result = nullptr;
    if (crossings != nullptr) {
        BoolFace *p, *q;
        if (type == 1) {
            p = TraceRingPieces(a, b, &crossings, true, true, AlongOther::sameWay);
            q = TraceRingPieces(b, a, &crossings, false, true, AlongOther::none);
        } else if (type == 2) {
            p = TraceRingPieces(a, b, &crossings, true, false, AlongOther::sameWay);
            q = TraceRingPieces(b, a, &crossings, false, false, AlongOther::none);
        } else {
            p = TraceRingPieces(a, b, &crossings, true, true, AlongOther::otherWay);
            q = ReverseRingPieces(TraceRingPieces(b, a, &crossings, false, false, AlongOther::none));
        }
        FreeRingCrossings(crossings);
        result = placeHoles(JoinRingPieces(p, q));
    } else {
        const bool bInA = ringInside(b, a);
        const bool aInB = !bInA && ringInside(a, b);
        if (type == 1 && (bInA || aInB))
            result = copyFace(bInA ? a : b);
        else if (type == 2 && (bInA || aInB))
            result = copyFace(bInA ? b : a);
        else if (type == 3 && bInA) {
            result = copyFace(a);
            AddHoleToBoolFace(result, copyFace(b));
        }
        if (result != nullptr) result->next = nullptr;
    }
    setPlane(result, a);
    return result;
}

BoolFace* CombineCoplanarBoolPair(BoolFace* a, BoolFace* b, int32_t mode) {
    bool opposite = false;
    if (!PlanesCoincide(*a, *b, &opposite)) return nullptr;
    const bool equal = !opposite;
    if (mode < 1 || mode > 3) raiseBooleanFault();
    if (!equal && mode != 1) return nullptr;
    // The combination of x and y (y reversed when it faces the other way) in x's frame, brought back.
    auto inFrameOf = [&](BoolFace* x, BoolFace* y, int32_t type, bool reverse) {
        MATRIX44 frame, inverse;
        FrameOfBoolPlane(&frame, x);
        BoolFace* xs = TransformBoolFaces(x, true, &frame);
        BoolFace* ys = TransformBoolFaces(y, true, &frame);
        if (reverse) ReverseBoolRing(ys);
        if (!Inverse_MATRIX44(&frame, &inverse)) raiseBooleanFault();
        return TransformBoolFaces(CombineCoplanarFaces(xs, ys, type), false, &inverse);
    };
    if (equal) return inFrameOf(a, b, mode, false);
    // Opposite planes: what each face keeps of itself, the second one in b's own frame so that it keeps b's side.
    BoolFace* first = inFrameOf(a, b, 3, true);
    BoolFace* second = inFrameOf(b, a, 3, true);
    if (first == nullptr) return second;
    LastBoolFace(first)->next = second;
    return first;
}

}  // namespace dalvex
