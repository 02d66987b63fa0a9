// Cutting faces along their intersection segments, nesting closed cuts as holes, and choosing the side: each cut
// face is split by its chains, the pieces on the wanted side of the other solid are kept, and the choice spreads
// over the uncut faces through the twin links.
#include <algorithm>
#include <cmath>
#include <optional>

#include "boolean/bool_solid.h"
#include "dalvex/memory.h"
#include "garbymgr/pointer_map.h"
#include "garbymgr/scratch.h"
#include "geometry/spatial_index.h"

namespace dalvex {

namespace {

struct BoolChain {
    BoolSegment* first;
    BoolSegment* extreme;
    BoolChain* next;
};

struct BoolCut {
    BoolSegment* segments;
    int32_t zero;
    BoolCut* next;
};

BoolChain* newChain(BoolSegment* first, BoolChain* next) {
    auto* c = static_cast<BoolChain*>(Alloc(1, sizeof(BoolChain)));
    *c = BoolChain{first, nullptr, next};
    return c;
}

BoolSegment* lastSegment(BoolSegment* s) {
    while (s != nullptr && s->next != nullptr) s = s->next;
    return s;
}

int32_t countSegments(BoolSegment* s) {
    int32_t n = 0;
    for (; s != nullptr; s = s->next) ++n;
    return n;
}

void ReverseBoolSegment(BoolSegment* s) {
    std::swap(s->start, s->end);
    std::swap(s->startVertex, s->endVertex);
}

void ReverseBoolChain(BoolChain* chain) {
    BoolSegment* reversed = nullptr;
    for (BoolSegment* s = chain->first; s != nullptr;) {
        BoolSegment* next = s->next;
        ReverseBoolSegment(s);
        s->next = reversed;
        reversed = s;
        s = next;
    }
    chain->first = reversed;
}

void FreeBoolChains(BoolChain* chain) {
    while (chain != nullptr) {
        BoolChain* next = chain->next;
        FreeBoolSegments(chain->first);
        FreeSafe(chain);
        chain = next;
    }
}

// Frees the chains of a list that the test picks.
template <class Test>
void dropChainsWhere(BoolChain** list, Test&& test) {
    for (BoolChain** link = list; *link != nullptr;) {
        BoolChain* chain = *link;
        if (test(chain)) {
            *link = chain->next;
            chain->next = nullptr;
            FreeBoolChains(chain);
        } else {
            link = &chain->next;
        }
    }
}

BoolSegment* CopySegmentList(BoolSegment* list) {
    BoolSegment* head = nullptr;
    BoolSegment* last = nullptr;
    for (BoolSegment* s = list; s != nullptr; s = s->next) {
        auto* c = static_cast<BoolSegment*>(Alloc(1, sizeof(BoolSegment)));
        *c = *s;
        c->positive = c->negative = 0;
        c->next = nullptr;
        AppendCell(head, last, c);
    }
    return head;
}

void KeepBoolCut(BoolChain* chain, BoolCut** cuts) {
    auto* cut = static_cast<BoolCut*>(Alloc(1, sizeof(BoolCut)));
    *cut = BoolCut{CopySegmentList(chain->first), 0, *cuts};
    *cuts = cut;
}

BoolSolid* CutsToBoolSolid(BoolCut* cuts) {
    BoolSolid* solid = NewBoolSolid();
    solid->kind = kBoolCurves;
    BoolFace* last = nullptr;
    while (cuts != nullptr) {
        BoolCut* next = cuts->next;
        BoolVertex* head = nullptr;
        BoolVertex* tail = nullptr;
        auto add = [&](const Point3d& p) {
            BoolVertex* v = NewBoolVertex(0, 0, nullptr, nullptr);
            v->p = p;
            AppendCell(head, tail, v);
        };
        for (BoolSegment* s = cuts->segments; s != nullptr; s = s->next) add(s->start);
        if (BoolSegment* end = lastSegment(cuts->segments)) add(end->end);
        if (tail != nullptr) {
            tail->next = head;
            BoolFace* face = NewBoolFace(0, 0, head, nullptr);
            if (last == nullptr)
                solid->faces = face;
            else
                last->next = face;
            last = face;
        }
        FreeBoolSegments(cuts->segments);
        FreeSafe(cuts);
        cuts = next;
    }
    return solid;
}

// ---------------------------------------------------------------- where segments lie on a ring

// Whether a point that the ring test puts strictly inside an edge lies on the edge's line within the engine's
// tolerance: the ring test's looser distance lets a short cut across a corner sit on both edges of the corner.
bool onEdgeLine(const Point3d& p, int32_t where, const BoolVertex* v) {
    if (where != 3) return where != 0;
    const Point3d edge = v->next->p - v->p;
    return DistancePointLineDouble(&p, &v->p, &edge) < BOOL_TOLERANCE;
}

// The ring test's class of a point on the edge that starts at v, reaching inside the edge as far as the clean-up
// distance: a point that near an edge becomes a point of it when the result is cleaned.
int32_t classNearEdge(const Point3d& p, const BoolVertex* v) {
    const int32_t c = ClassifyPointOnSegment(&p, &v->p, &v->next->p);
    if (c != 0) return c;
    const Point3d edge = v->next->p - v->p;
    const double l2 = lengthSquared(edge);
    if (!(l2 > 0)) return 0;
    const double s = dot(p - v->p, edge) / l2;
    return s > 0 && s < 1 && DistancePointLineDouble(&p, &v->p, &edge) < kBooleanCleanTolerance ? 3 : 0;
}

bool LocateSegmentOnEdge(const Point3d& start, const Point3d& end, BoolFace* face, int32_t* code) {
    BoolVertex* v = face->ring;
    do {
        const int32_t cs = ClassifyPointOnSegment(&start, &v->p, &v->next->p);
        const int32_t ce = ClassifyPointOnSegment(&end, &v->p, &v->next->p);
        if (onEdgeLine(start, cs, v) && onEdgeLine(end, ce, v)) {
            if (cs == 1 && ce == 2)
                *code = 1;
            else if (cs == 2 && ce == 1)
                *code = 2;
            else if (cs == 1 || ce == 2)
                *code = 4;
            else if (ce == 1 || cs == 2)
                *code = 8;
            else
                *code = 0;
            return true;
        }
        v = v->next;
    } while (v != face->ring);
    return false;
}

bool ClassifyChainOnRing(BoolSegment* list, BoolFace* face) {
    for (BoolSegment* s = list; s != nullptr; s = s->next) {
        int32_t code;
        if (!LocateSegmentOnEdge(s->start, s->end, face, &code)) return false;
    }
    return true;
}

bool RemoveSegmentsOnEdges(BoolChain* chain, BoolFace* face, int32_t mask) {
    bool removed = false;
    for (BoolSegment** link = &chain->first; *link != nullptr;) {
        BoolSegment* s = *link;
        int32_t code;
        if (LocateSegmentOnEdge(s->start, s->end, face, &code) && (code & mask) != 0) {
            *link = s->next;
            FreeSafe(s);
            removed = true;
        } else {
            link = &s->next;
        }
    }
    return removed;
}

// Whether a point lies on a segment between its ends. The ring test also takes a point a hair beyond an end of a
// long segment as inside it: a short segment that the chain continues straight from is no fold.
bool betweenEnds(const Point3d& p, const Point3d& a, const Point3d& b) {
    if (ClassifyPointOnSegment(&p, &a, &b) != 3) return false;
    const double s = dot(p - a, b - a);
    return s > 0 && s < lengthSquared(b - a);
}

void RepairChainFolds(BoolSegment* first) {
    for (BoolSegment* p = first; p != nullptr && p->next != nullptr; p = p->next) {
        BoolSegment* q = p->next;
        if (betweenEnds(p->start, q->start, q->end)) {
            ReverseBoolSegment(p);
            q->start = p->start;
            q->startVertex = p->startVertex;
        } else if (betweenEnds(q->end, p->start, p->end)) {
            p->end = q->end;
            p->endVertex = q->endVertex;
            ReverseBoolSegment(q);
        }
    }
}

// Whether a segment runs along a face's boundary. On one edge by the loose distance of the ring test, a short
// segment may still leave the edge: it runs along the edge only when both its ends lie on the edge's line.
bool liesAlongRing(BoolSegment* s, BoolFace* face, BoolVertex** first = nullptr, BoolVertex** second = nullptr) {
    BoolVertex* f = nullptr;
    BoolVertex* g = nullptr;
    const int32_t where = LocateSegmentOnRing(&s->start, &s->end, face, &f, &g);
    if (first != nullptr) *first = f, *second = g;
    if (where == 1 && f != nullptr) {
        const Point3d edge = f->next->p - f->p;
        return DistancePointLineDouble(&s->start, &f->p, &edge) < BOOL_TOLERANCE &&
               DistancePointLineDouble(&s->end, &f->p, &edge) < BOOL_TOLERANCE;
    }
    return where == 2;
}

// The segment list of one face, in list order, with the segments' ends in a grid: a search visits only the ends
// near the point and finds what a scan of the segments not yet taken finds. A cutting plane can hold every
// segment of a cut.
class SegmentEnds {
  public:
    explicit SegmentEnds(BoolSegment* list) : grid_(4 * BOOL_TOLERANCE) {
        for (BoolSegment* s = list; s != nullptr; s = s->next) {
            const int32_t i = static_cast<int32_t>(order_.size());
            order_.push_back(s);
            grid_.add(toFloat(s->start), 2 * i);
            grid_.add(toFloat(s->end), 2 * i + 1);
        }
        taken_.assign(order_.size(), 0);
    }
    /// The first segment not taken, or NULL.
    BoolSegment* first() {
        while (next_ < order_.size() && taken_[next_]) ++next_;
        return next_ < order_.size() ? order_[next_] : nullptr;
    }
    /// The index of the first segment not taken with an end at the point, or size().
    size_t firstAt(const Point3d& p) {
        size_t best = order_.size();
        visitNear(p, [&](size_t i, bool) {
            if (i < best) best = i;
        });
        return best;
    }
    /// The number of segments other than `self`, not taken, with an end at the point.
    int32_t meeting(const Point3d& p, size_t self) {
        int32_t count = 0;
        visitNear(p, [&](size_t i, bool atStart) {
            // A segment with both ends at the point counts once, at its start.
            if (i != self && (atStart || !sameDouble3(order_[i]->start, p))) ++count;
        });
        return count;
    }
    size_t size() const { return order_.size(); }
    BoolSegment* at(size_t i) const { return order_[i]; }
    /// Marks segment i taken; false when it already was.
    bool markTaken(size_t i) {
        if (taken_[i]) return false;
        taken_[i] = 1;
        return true;
    }

  private:
    // Calls visit(index, at start) for every end of a segment not taken that equals p.
    template <class Visit>
    void visitNear(const Point3d& p, Visit&& visit) {
        // The grid holds float ends: the search reaches past the tolerance by their rounding.
        const double reach = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z), 1.0});
        grid_.near(toFloat(p), BOOL_TOLERANCE + 1e-6 * reach, [&](int32_t id, const POINT3D&, int32_t) {
            const size_t i = static_cast<size_t>(id / 2);
            if (taken_[i]) return;
            const bool atStart = id % 2 == 0;
            if (sameDouble3(atStart ? order_[i]->start : order_[i]->end, p)) visit(i, atStart);
        });
    }
    Scratch<BoolSegment*> order_;
    Scratch<uint8_t> taken_;
    PointGrid grid_;
    size_t next_ = 0;
};

// Takes segment i out of the segments; one already taken is not among them.
void UnlinkBoolSegment(size_t i, SegmentEnds& ends) {
    if (!ends.markTaken(i)) raiseBooleanFault();
}

// Takes out the first segment whose start, else whose end (it is then reversed), equals the point; NULL when none.
BoolSegment* TakeSegmentAt(const Point3d& point, SegmentEnds& ends) {
    const size_t i = ends.firstAt(point);
    if (i == ends.size()) return nullptr;
    BoolSegment* s = ends.at(i);
    UnlinkBoolSegment(i, ends);
    if (!sameDouble3(s->start, point)) ReverseBoolSegment(s);
    s->next = nullptr;
    return s;
}

// Joins the segments end to end into chains, closed or open.
void chainSegments(SegmentEnds& ends, BoolChain** closed, BoolChain** open) {
    while (BoolSegment* first = ends.first()) {
        BoolSegment* head = TakeSegmentAt(first->end, ends);
        BoolSegment* tail = head;
        for (;;) {
            if (BoolSegment* s = TakeSegmentAt(tail->end, ends)) {
                tail->next = s;
                tail = s;
                continue;
            }
            if (BoolSegment* s = TakeSegmentAt(head->start, ends)) {
                ReverseBoolSegment(s);
                s->next = head;
                head = s;
                continue;
            }
            break;
        }
        RepairChainFolds(head);
        BoolSegment* last = lastSegment(head);
        if (sameDouble3(last->end, head->start)) {
            *closed = newChain(head, *closed);
        } else {
            *open = newChain(head, *open);
        }
    }
}

void ChainBoolSegments(BoolFace* face, BoolChain** closed, BoolChain** open) {
    *closed = *open = nullptr;
    auto* list = static_cast<BoolSegment*>(face->segments);
    face->segments = nullptr;
    if (!ClassifyChainOnRing(list, face)) {
        for (BoolSegment** link = &list; *link != nullptr;) {
            BoolSegment* s = *link;
            BoolVertex* first = nullptr;
            BoolVertex* second = nullptr;
            if (liesAlongRing(s, face, &first, &second)) {
                for (BoolVertex* v : {first, second})
                    if (v != nullptr && (sameDouble3(v->p, s->start) || sameDouble3(v->p, s->end))) v->twin = nullptr;
                *link = s->next;
                FreeSafe(s);
            } else {
                link = &s->next;
            }
        }
    }
    // Where the other solid's surface passes a hair from one of its own edges or corners, a sliver face of it can
    // add a short spur: a segment from a point of the cut to a point inside the face that no other segment
    // reaches. The spur encloses nothing, but taken first where it meets the cut it breaks the cut in two.
    SegmentEnds ends(list);
    for (size_t i = 0; i < ends.size(); ++i) {
        BoolSegment* s = ends.at(i);
        const bool spur =
            (s->startVertex == nullptr && ends.meeting(s->start, i) == 0 && ends.meeting(s->end, i) >= 2) ||
            (s->endVertex == nullptr && ends.meeting(s->end, i) == 0 && ends.meeting(s->start, i) >= 2);
        if (spur) {
            UnlinkBoolSegment(i, ends);
            FreeSafe(s);
        }
    }
    chainSegments(ends, closed, open);
}

// Position of a point on the ring: the number of the edge starting at v, plus the fraction along it.
double ringPosition(BoolFace* face, BoolVertex* v, const Point3d& p) {
    int32_t index = 0;
    BoolVertex* x = face->ring;
    while (x != v) {
        x = x->next;
        ++index;
        if (x == face->ring) raiseBooleanFault();
    }
    const double edge = distance(v->p, v->next->p);
    return index + (edge > 0 ? distance(p, v->p) / edge : 0);
}

// The ring vertex whose edge holds the end p of a cut (at its start or inside it, else at its end), or NULL. Where
// the other solid's edge crosses this face's edge a hair inside the face, the piece of cut between the two
// crossings is shorter than the intersection keeps, and the cut of this face starts at the other's edge: within
// the clean-up distance of the ring it still starts on the ring, as it does in the neighbouring face. A cut
// whose segment runs on along that edge (to q) lies on the boundary, and stays as it is.
BoolVertex* ringEdgeHolding(BoolFace* face, const Point3d& p, const Point3d& q) {
    BoolVertex* found[3] = {};  // at an edge's start, inside it, at its end
    BoolVertex* v = face->ring;
    do {
        const int32_t c = classNearEdge(p, v);
        const Point3d edge = v->next->p - v->p;
        if (c != 0 && DistancePointLineDouble(&q, &v->p, &edge) < kBooleanCleanTolerance) return nullptr;
        const int32_t k = c == 1 ? 0 : c == 3 ? 1 : 2;
        if (c != 0 && found[k] == nullptr) found[k] = c == 2 ? v->next : v;
        v = v->next;
    } while (v != face->ring);
    return found[0] != nullptr ? found[0] : found[1] != nullptr ? found[1] : found[2];
}

// Where a chain meets the ring: its position there and the chain.
struct BoolChainEnd {
    double position;
    BoolChain* chain;
};

// Inserts after every end of greater position, before those of equal or smaller position: the list stays in
// descending position.
void InsertChainEnd(Scratch<BoolChainEnd>& ends, double position, BoolChain* chain) {
    size_t at = 0;
    while (at < ends.size() && ends[at].position > position) ++at;
    ends.insert(ends.begin() + static_cast<std::ptrdiff_t>(at), BoolChainEnd{position, chain});
}

// Whether some segment of a chain runs off the edges of the face of the other solid that made it.
bool crossesItsCuttingFaces(BoolSegment* chain) {
    for (BoolSegment* s = chain; s != nullptr; s = s->next)
        if (s->other != nullptr && !liesAlongRing(s, s->other)) return true;
    return false;
}

void OrderCutsAlongRing(BoolFace* face, BoolChain** open) {
    Scratch<BoolChainEnd> ends;  // descending position
    for (BoolChain* chain = *open; chain != nullptr;) {
        BoolChain* next = chain->next;
        chain->next = nullptr;
        BoolSegment* s1 = chain->first;
        BoolSegment* sn = lastSegment(s1);
        if (s1->startVertex == nullptr) s1->startVertex = ringEdgeHolding(face, s1->start, s1->end);
        if (sn->endVertex == nullptr) sn->endVertex = ringEdgeHolding(face, sn->end, sn->start);
        bool keep = s1->startVertex != nullptr && sn->endVertex != nullptr;
        // Along an edge of the cutting face the chain is a cut when the other solid's surface goes on across
        // the face (faces on both sides), or when the cutting face is the only one counted and a face of the
        // other solid lies in this face's plane: the chain then borders that contact.
        // A chain of which some segment crosses its cutting face (off that face's edges) is a cut all the same:
        // the other solid's surface may run along one of its own edges for a short stretch of a cut.
        const bool borderOfContact = (face->flags & kFaceCoplanar) && sn->positive + sn->negative == 1;
        if (keep && !(sn->positive != 0 && sn->negative != 0) && !borderOfContact)
            keep = !liesAlongRing(sn, s1->other) || crossesItsCuttingFaces(s1);
        if (!keep) {
            FreeBoolChains(chain);
        } else {
            const double from = ringPosition(face, s1->startVertex, s1->start);
            const double to = ringPosition(face, sn->endVertex, sn->end);
            InsertChainEnd(ends, from, chain);
            InsertChainEnd(ends, to, chain);
            if (to < from) ReverseBoolChain(chain);
        }
        chain = next;
    }
    BoolChain* output = nullptr;
    BoolChain* outputTail = nullptr;
    int32_t passes = 0;
    bool swappedFirst = false;
    while (!ends.empty()) {
        size_t found = ends.size();
        for (size_t k = 0; k + 1 < ends.size(); ++k)
            if (ends[k].chain == ends[k + 1].chain) {
                found = k;
                break;
            }
        if (found < ends.size()) {
            BoolChain* chain = ends[found].chain;
            ends.erase(ends.begin() + static_cast<std::ptrdiff_t>(found),
                       ends.begin() + static_cast<std::ptrdiff_t>(found) + 2);
            if (outputTail == nullptr)
                output = chain;
            else
                outputTail->next = chain;
            outputTail = chain;
            passes = 0;
            continue;
        }
        if (++passes > 10) raiseBooleanFault();
        // Ends at one position may come in either order; swap a tied pair and try again.
        if (!swappedFirst && ends.size() >= 2 && std::fabs(ends[0].position - ends[1].position) < BOOL_TOLERANCE) {
            std::swap(ends[0], ends[1]);
            swappedFirst = true;
            continue;
        }
        swappedFirst = false;
        for (size_t k = 1; k + 1 < ends.size(); ++k)
            if (std::fabs(ends[k].position - ends[k + 1].position) < BOOL_TOLERANCE) {
                std::swap(ends[k], ends[k + 1]);
                break;
            }
    }
    *open = output;
}

// ---------------------------------------------------------------- splitting one face

int32_t SideOfCutPlane(BoolVertex* vertex, BoolFace* cutting, int32_t mode, BoolVertex* stop = nullptr) {
    BoolVertex* v = vertex;
    while (v != nullptr) {
        const double s = planeValue(*cutting, v->p);
        if (std::fabs(s) >= BOOL_TOLERANCE) return mode == 1 ? (s > 0) : (s <= 0);
        if (v == stop) break;
        v = v->next;
        if (v == vertex) break;
    }
    return mode == 0 ? 1 : 0;
}

BoolVertex* RingFromChain(BoolSegment* list) {
    BoolVertex* head = NewBoolVertex(0, 0, nullptr, nullptr);
    head->p = list->start;
    BoolVertex* tail = head;
    for (BoolSegment* s = list; s != nullptr; s = s->next) {
        BoolVertex* v = NewBoolVertex(0, 0, nullptr, nullptr);
        v->p = s->end;
        tail->next = v;
        tail = v;
    }
    return head;
}

BoolVertex* ClosedRingOfChain(BoolSegment* list) {
    if (countSegments(list) < 3) return nullptr;
    BoolVertex* head = RingFromChain(list);
    BoolVertex* v = head;
    while (v->next->next != nullptr) v = v->next;
    v->next = head;  // the last vertex repeats the first
    return head;
}

BoolVertex* lastOf(BoolVertex* list) {
    BoolVertex* v = list;
    while (v->next != nullptr && v->next != list) v = v->next;
    return v;
}

BoolVertex* ReverseVertexList(BoolVertex* list) {
    const bool ring = lastOf(list)->next == list;
    BoolVertex* reversed = nullptr;
    BoolVertex* last = nullptr;
    forRing(list, [&](BoolVertex* v) {
        BoolVertex* c = NewBoolVertex(0, 0, nullptr, reversed);
        c->p = v->p;
        c->n = v->n;
        if (last == nullptr) last = c;
        reversed = c;
    });
    if (ring && last != nullptr) last->next = reversed;
    return reversed;
}

int32_t RingsDiffer(BoolVertex* a, BoolVertex* b) {
    if (CountBoolRing(a) != CountBoolRing(b)) return 1;
    BoolVertex* start = nullptr;
    forRing(a, [&](BoolVertex* v) {
        if (start == nullptr && sameDouble3(v->p, b->p)) start = v;
    });
    if (start == nullptr) return 1;
    BoolVertex* x = start;
    BoolVertex* y = b;
    do {
        if (!sameDouble3(x->p, y->p)) return 1;
        x = x->next;
        y = y->next;
    } while (y != b);
    return 0;
}

void setFacePlane(BoolFace* face, const BoolFace* reference) {
    face->a = reference->a, face->b = reference->b, face->c = reference->c, face->d = reference->d;
    face->flags |= kFacePlaneSet;
}

void takeEdgeData(BoolVertex* to, const BoolVertex* from) {
    to->edgeByte = from->edgeByte;
    to->flags = from->flags;
    to->twin = from->twin;
}

// Removes consecutive repeated points of a ring; the vertex kept starts the follower's edge, so it takes the
// follower's edge data. Returns the head.
BoolVertex* collapseRing(BoolVertex* head) {
    int32_t n = CountBoolRing(head);
    BoolVertex* v = head;
    for (int32_t steps = 0; n > 1 && steps < n;) {
        BoolVertex* w = v->next;
        if (sameDouble3(v->p, w->p)) {
            takeEdgeData(v, w);
            v->next = w->next;
            if (w == head) head = v;
            --n;
            steps = 0;
        } else {
            v = w;
            ++steps;
        }
    }
    return head;
}

// The chain's vertices before its last, which carries the edge that continues the ring.
void clearChainFlags(BoolVertex* from, BoolVertex* last) {
    for (BoolVertex* v = from; v != nullptr && v != last; v = v->next) v->flags = 0;
}

// Whether a chain runs along the face's boundary: every segment on one ring edge, or its one segment along the
// ring.
bool ChainLiesAlongRing(BoolChain* K, BoolFace* F) {
    if (ClassifyChainOnRing(K->first, F)) return true;
    return K->first->next == nullptr && liesAlongRing(K->first, F);
}

// The side of the piece that lies to the right of the chain (seen from the outside of F), judged at the chain
// itself by the face of the other solid that made a segment there: the piece lies on the positive side of that
// face when the direction from the segment into the piece points along its normal. The far corners of a piece
// may lie beyond the cutting face, where its plane no longer bounds the other solid. Answers 1 positive, -1
// negative, 0 when no segment decides (each runs along its cutting face's normal).
int32_t sideOfPieceAtChain(BoolFace* F, BoolSegment* chain) {
    const Point3d n = normalOf(*F);
    double best = 0, bestAny = 0;
    for (BoolSegment* s = chain; s != nullptr; s = s->next) {
        Point3d d = s->end - s->start;
        const double l = length(d);
        if (l < BOOL_TOLERANCE || s->other == nullptr) continue;
        const Point3d into = cross(d, n) / l;  // to the right of the chain, within F's plane
        const double v = dot(normalOf(*s->other), into);
        // A segment made by one cutting face speaks for the other solid there; one on an edge of it may not.
        if (s->positive + s->negative == 1 && std::fabs(v) > std::fabs(best)) best = v;
        if (std::fabs(v) > std::fabs(bestAny)) bestAny = v;
    }
    const double v = std::fabs(best) > 1e-6 ? best : bestAny;
    if (std::fabs(v) < 1e-9) return 0;
    return v > 0 ? 1 : -1;
}

// Whether every closed chain of a face encloses a part of it that lies outside the other solid (where the other
// solid's surface dips into the face, rather than passing through it). The part inside a chain lies to its
// left when the chain runs counter-clockwise about the face normal.
bool loopsLieOutside(BoolFace* F, BoolChain* chains) {
    bool any = false;
    for (BoolChain* c = chains; c != nullptr; c = c->next) {
        Point3d area;
        for (BoolSegment* s = c->first; s != nullptr; s = s->next) area = area + cross(s->start, s->end);
        const double turn = dot(area, normalOf(*F));
        const int32_t right = sideOfPieceAtChain(F, c->first);
        if (right == 0 || std::fabs(turn) < 1e-12) return false;
        const int32_t inner = turn > 0 ? -right : right;
        if (inner < 0) return false;
        any = true;
    }
    return any;
}

// The side of a face whose cut runs along its boundary, judged beside the cut: moving from the edge into the
// face, along or against the normal of the face that made the segment. A corner of the face a hair beyond that
// face's plane does not decide. 1 positive, -1 negative, 0 undecided.
int32_t sideOfFaceAlongChain(BoolFace* F, BoolSegment* chain) {
    const Point3d n = normalOf(*F);
    double best = 0;
    for (BoolSegment* s = chain; s != nullptr; s = s->next) {
        if (s->other == nullptr) continue;
        BoolVertex* v = F->ring;
        do {
            if (ClassifyPointOnSegment(&s->start, &v->p, &v->next->p) != 0 &&
                ClassifyPointOnSegment(&s->end, &v->p, &v->next->p) != 0)
                break;
            v = v->next;
        } while (v != F->ring);
        const Point3d d = v->next->p - v->p;
        const double l = length(d);
        if (l < BOOL_TOLERANCE) continue;
        const double value = dot(normalOf(*s->other), cross(n, d) / l);  // into the face, off that edge
        if (std::fabs(value) > std::fabs(best)) best = value;
    }
    if (std::fabs(best) < 1e-6) return 0;
    return best > 0 ? 1 : -1;
}

bool keptBySide(int32_t side, int32_t mode) {
    return mode == 1 ? side > 0 : side < 0;
}

BoolFace* SplitFaceByCut(BoolFace* F, BoolChain* K, int32_t mode, bool* alongOut) {
    const bool along = ChainLiesAlongRing(K, F);
    *alongOut = along;
    bool removed = false;
    if (!along) {
        removed = RemoveSegmentsOnEdges(K, F, 15);
        if (K->first == nullptr) return nullptr;
    }
    BoolFace* cutting = K->first->other;
    // Points are looked for on the edges whose line they lie on first: by the ring test's looser distance a
    // point near a corner is also on the corner's other edge.
    auto startVertexOf = [&](const Point3d& start) {
        for (const bool tight : {true, false}) {
            BoolVertex* w = nullptr;
            forRing(F->ring, [&](BoolVertex* v) {
                if (w != nullptr) return;
                const int32_t c = classNearEdge(start, v);
                if ((c == 2 || c == 3) && (!tight || onEdgeLine(start, c, v))) w = v;
            });
            if (w != nullptr) return w;
        }
        return static_cast<BoolVertex*>(nullptr);
    };
    BoolVertex* w = startVertexOf(K->first->start);
    if (w == nullptr) {
        BoolSegment* last = lastSegment(K->first);
        w = last->startVertex != nullptr ? last->startVertex : F->ring;
    }
    auto endVertexFrom = [&](BoolVertex* from, const Point3d& start, const Point3d& end) {
        for (const bool tight : {true, false}) {
            BoolVertex* v = from;
            do {
                const int32_t c = classNearEdge(end, v);
                if (!sameDouble3(v->p, start) && c != 0 && (!tight || onEdgeLine(end, c, v))) return v;
                v = v->next;
            } while (v != from);
        }
        return from;
    };
    BoolVertex* e =
        along ? lastSegment(K->first)->endVertex : endVertexFrom(w, K->first->start, lastSegment(K->first)->end);
    if (w == nullptr || e == nullptr) raiseBooleanFault();
    if (w == e && !along && ClassifyPointOnSegment(&lastSegment(K->first)->end, &w->p, &w->next->p) == 0 &&
        sameDouble3(w->next->p, K->first->start) &&
        ClassifyPointOnSegment(&lastSegment(K->first)->end, &w->next->p, &w->next->next->p) != 0) {
        // The chain starts at a corner and comes back onto the edge that leaves that corner: a pocket on that
        // edge.
        w = e = w->next;
    }
    if (w == e && !along && distance(w->p, K->first->start) > distance(w->p, lastSegment(K->first)->end)) {
        // The chain comes back nearer the edge's start than it left: walk it the other way.
        ReverseBoolChain(K);
    }
    const Point3d start = K->first->start, end = lastSegment(K->first)->end;

    BoolFace* savedW = nullptr;
    BoolFace* savedE = nullptr;
    if (mode == 1 && (along || removed)) savedW = w->twin, savedE = e->twin;

    BoolVertex* piece = nullptr;
    bool kept;
    if (along) {
        const int32_t side = sideOfFaceAlongChain(F, K->first);
        kept = side != 0 ? keptBySide(side, mode) : SideOfCutPlane(w->next, cutting, mode, e);
        FreeBoolSegments(K->first);
        K->first = nullptr;
        if (!kept) {
            if (mode == 1) F->ring->flags |= kVertexCut;
            return nullptr;
        }
        BoolFace* whole = NewBoolFace(0, F->flags & kFaceCoplanar, F->ring, nullptr);
        setFacePlane(whole, F);
        if (mode == 0) ClearRingTwins(whole->ring);
        return whole;
    }
    const int32_t side = sideOfPieceAtChain(F, K->first);
    BoolVertex* L = RingFromChain(K->first);
    BoolVertex* Lend = lastOf(L);
    FreeBoolSegments(K->first);
    K->first = nullptr;
    BoolVertex* w1 = w->next;
    BoolVertex* reversedFirst = nullptr;  // of the kept piece: the chain's end
    if (w == e) {
        // The chain leaves and rejoins one edge: the pocket between them is the piece, judged at the chain.
        if (side != 0) {
            kept = keptBySide(side, mode);
        } else {
            const double s = planeValue(*cutting, end) - planeValue(*cutting, start);
            kept = std::fabs(s) >= BOOL_TOLERANCE ? (mode == 1 ? s > 0 : s <= 0) : mode == 0;
        }
        if (kept) {
            piece = ReverseVertexList(L);  // end ... start, then along the edge back to end
            reversedFirst = piece;
            BoolVertex* startCopy = lastOf(piece);
            takeEdgeData(startCopy, w);
            startCopy->next = piece;
        }
        takeEdgeData(Lend, w);
        BoolVertex* Lhead = L;
        if (sameDouble3(L->p, w->p)) Lhead = L->next;
        w->next = Lhead;
        Lend->next = w1;
        if (!kept) clearChainFlags(Lhead, Lend);
    } else {
        kept = side != 0 ? keptBySide(side, mode) : SideOfCutPlane(w1, cutting, mode, e);
        BoolVertex* e1 = e->next;
        if (kept) {
            // The kept piece: w1 ... e, then the chain backwards from its end to its start.
            BoolVertex* back = ReverseVertexList(L);
            reversedFirst = back;
            BoolVertex* startCopy = lastOf(back);
            takeEdgeData(startCopy, w);
            e->next = back;
            startCopy->next = w1;
            piece = w1;
        }
        // F: w, the chain, then what followed e.
        BoolVertex* Lhead = L;
        if (sameDouble3(L->p, w->p)) {
            Lhead = L->next;
            w->flags = 0;
            w->twin = nullptr;
        }
        w->next = Lhead;
        takeEdgeData(Lend, e);
        if (e1 != w && sameDouble3(e1->p, Lend->p)) {
            takeEdgeData(Lend, e1);
            Lend->next = e1->next;
        } else {
            Lend->next = e1;
        }
        if (!kept) clearChainFlags(Lhead, Lend);
    }
    if (removed) {
        if (mode == 1) {
            if (kept) {
                // Across the edges of the cut that lay on F's boundary: the faces beyond w's and e's edges.
                reversedFirst->flags |= kVertexCut;
                reversedFirst->twin = savedE;
                lastOf(piece)->twin = savedW;
            } else
                Lend->flags |= kVertexCut;
        } else if (!kept) {
            w->twin = nullptr;
        }
    }
    F->ring = collapseRing(w);
    if (!kept) return nullptr;
    piece = collapseRing(piece);
    BoolFace* face = NewBoolFace(0, F->flags & kFaceCoplanar, piece, nullptr);
    setFacePlane(face, F);
    if (removed) {
        if (mode == 0) ClearRingTwins(piece);
    }
    return face;
}

// ---------------------------------------------------------------- holes

double ringArea2d(BoolVertex* ring) {
    double area = 0;
    forRing(ring, [&](BoolVertex* v) { area += v->p.x * v->next->p.y - v->next->p.x * v->p.y; });
    return area / 2;
}

void reverseRingInPlace(BoolVertex*& ring) {
    BoolFace holder{};
    holder.ring = ring;
    ReverseBoolRing(&holder);
    ring = holder.ring;
}

BoolVertex* FindBridgeTarget(BoolVertex* outer, const Point3d& h) {
    BoolVertex* best = nullptr;
    double bestX = 1000000.0;
    bool bestIsVertex = false;
    Point3d bestPoint;
    forRing(outer, [&](BoolVertex* a) {
        BoolVertex* b = a->next;
        if (std::fabs(a->p.y - h.y) < BOOL_TOLERANCE) {
            if ((a->p.x > h.x || std::fabs(a->p.x - h.x) < BOOL_TOLERANCE) && a->p.x < bestX) {
                bestX = a->p.x, best = a, bestIsVertex = true;
            }
            return;
        }
        if (std::fabs(b->p.y - h.y) < BOOL_TOLERANCE) return;  // counted at b as an edge start
        if ((a->p.y - h.y) * (b->p.y - h.y) < 0) {
            const double f = (h.y - a->p.y) / (b->p.y - a->p.y);
            const double x = a->p.x + f * (b->p.x - a->p.x);
            if (x > h.x && x < bestX) {
                bestX = x, best = a, bestIsVertex = false;
                bestPoint = {x, h.y, a->p.z + f * (b->p.z - a->p.z)};
            }
        }
    });
    if (best == nullptr) return nullptr;
    if (bestIsVertex) {
        BoolVertex* copy = NewBoolVertex(best->edgeByte, best->flags, best->twin, best->next);
        copy->p = best->p;
        best->next = copy;
        best->edgeByte = 0;
        best->flags = 0;
        best->twin = nullptr;
        return best;
    }
    BoolVertex* second = NewBoolVertex(best->edgeByte, best->flags, best->twin, best->next);
    second->p = bestPoint;
    BoolVertex* first = NewBoolVertex(0, 0, nullptr, second);
    first->p = bestPoint;
    best->next = first;
    return first;
}

// Joins hole H into the outer ring R (plane coordinates) along a bridge walked once each way.
bool BridgeHoleToRing(BoolVertex*& H, BoolVertex* R) {
    if ((ringArea2d(H) > 0) == (ringArea2d(R) > 0)) reverseRingInPlace(H);
    {
        BoolVertex* back = ReverseVertexList(H);
        if (!RingsDiffer(back, R)) return false;
    }
    BoolVertex* h = H;
    forRing(H, [&](BoolVertex* v) {
        if (v->p.x > h->p.x) h = v;
    });
    BoolVertex* hPrev = lastOf(h);
    while (hPrev->next != h) hPrev = hPrev->next;
    BoolVertex* t = FindBridgeTarget(R, h->p);
    if (t == nullptr) return false;
    // t is followed by its copy (or by the second crossing vertex), which continues the outer ring.
    BoolVertex* tAfter = t->next;
    if (sameDouble3(h->p, t->p)) {
        t->next = h->next;
        hPrev->next = tAfter;
        return true;
    }
    BoolVertex* hCopy = NewBoolVertex(hPrev->edgeByte, 0, nullptr, tAfter);
    hCopy->p = h->p;
    t->next = h;
    hPrev->next = hCopy;
    t->flags |= kVertexBridge;
    hPrev->flags |= kVertexBridge;
    return true;
}

struct HoleNode {
    BoolVertex* ring;  // closed ring in plane coordinates
    double box[4];     // min x, min y, max x, max y
    Scratch<HoleNode*> children;
};

bool boxInside(const double* inner, const double* outer) {
    return inner[0] >= outer[0] - BOOL_TOLERANCE && inner[1] >= outer[1] - BOOL_TOLERANCE &&
           inner[2] <= outer[2] + BOOL_TOLERANCE && inner[3] <= outer[3] + BOOL_TOLERANCE;
}

void insertHole(HoleNode* node, HoleNode* hole) {
    for (HoleNode* child : node->children)
        if (boxInside(hole->box, child->box)) {
            insertHole(child, hole);
            return;
        }
    node->children.push_back(hole);
}

struct NestState {
    BoolFace* F;
    BoolFace* reference;
    Scratch<BoolFace*> made;
    bool fUsed;
};

// Every child of the node becomes a face with its own children bridged in as holes; their children (islands
// inside the holes) are emitted the same way.
void EmitHoleTree(HoleNode* node, NestState& state) {
    for (HoleNode* child : node->children) {
        BoolVertex* ring = child->ring;
        if (ringArea2d(ring) < 0) reverseRingInPlace(ring);
        bool bridged = true;
        for (HoleNode* hole : child->children)
            if (!BridgeHoleToRing(hole->ring, ring)) bridged = false;
        if (bridged) {
            BoolFace* face;
            if (!state.fUsed) {
                face = state.F;
                face->ring = ring;
                state.fUsed = true;
            } else {
                face = NewBoolFace(0, state.F->flags & kFaceCoplanar, ring, nullptr);
                setFacePlane(face, state.reference);
            }
            state.made.push_back(face);
        }
        for (HoleNode* hole : child->children) EmitHoleTree(hole, state);
    }
}

// Builds the faces of F with its closed chains as holes (mode 1) or as faces (mode 0); each made face is
// appended to `made`. F is marked queued when it is dropped.
void NestHoleRings(BoolFace* F, BoolChain* chains, int32_t mode, BoolFace* reference, Scratch<BoolFace*>& made) {
    MATRIX44 frame, inverse;
    FrameOfBoolPlane(&frame, F);
    if (!Inverse_MATRIX44(&frame, &inverse)) raiseBooleanFault();
    auto toPlane = [&](BoolVertex* ring) {
        forRing(ring, [&](BoolVertex* v) { Transform_MATRIX44(&v->p.x, &v->p.x, &frame); });
    };
    toPlane(F->ring);
    Scratch<HoleNode> nodes;
    nodes.reserve(16);
    for (BoolChain* c = chains; c != nullptr; c = c->next) {
        BoolVertex* ring = ClosedRingOfChain(c->first);
        if (ring == nullptr) continue;
        toPlane(ring);
        HoleNode node{ring, {1e300, 1e300, -1e300, -1e300}, {}};
        forRing(ring, [&](BoolVertex* v) {
            node.box[0] = std::min(node.box[0], v->p.x), node.box[1] = std::min(node.box[1], v->p.y);
            node.box[2] = std::max(node.box[2], v->p.x), node.box[3] = std::max(node.box[3], v->p.y);
        });
        nodes.push_back(std::move(node));
    }
    Scratch<HoleNode*> order;
    for (HoleNode& n : nodes) order.push_back(&n);
    std::sort(order.begin(), order.end(), [](HoleNode* x, HoleNode* y) { return x->box[2] > y->box[2]; });
    HoleNode root{nullptr, {}, {}};
    for (HoleNode* n : order) insertHole(&root, n);
    NestState state{F, reference, {}, false};
    const size_t before = made.size();
    if (mode == 1) {
        bool bridged = true;
        for (HoleNode* top : root.children)
            if (bridged && !BridgeHoleToRing(top->ring, F->ring)) bridged = false;
        if (bridged)
            state.made.push_back(F);
        else
            F->flags |= kFaceQueued;
        state.fUsed = true;
        for (HoleNode* top : root.children) EmitHoleTree(top, state);
    } else {
        F->ring = nullptr;
        EmitHoleTree(&root, state);
        if (!state.fUsed) F->flags |= kFaceQueued;
    }
    for (BoolFace* face : state.made) {
        forRing(face->ring, [&](BoolVertex* v) { Transform_MATRIX44(&v->p.x, &v->p.x, &inverse); });
        face->flags = (face->flags | kFaceKept) & ~kFaceConvex;
        made.push_back(face);
    }
    (void)before;
    FreeBoolChains(chains);
}

// ---------------------------------------------------------------- the split

// The flood fill's stack of faces; working storage, so it goes with the split (or with a raise).
using BoolFaceStack = Scratch<BoolFace*>;

void PushBoolFace(BoolFaceStack& stack, BoolFace* face) {
    stack.push_back(face);
}

// An edge of a piece shorter than the clean-up distance vanishes from the result: where two cuts meet a face's edge
// that close together, the cut may dip into the face across it between them, and that face, its dip too small to
// be cut, is not decided by the piece.
// Likewise a cut that ends inside an edge of a piece goes on into the face across that edge; when that face has no
// cut, the cut in it was too short to keep (a sliver across its corner), and the face lies on either side.
void PushTwinFaces(BoolFace* face, BoolFaceStack& stack) {
    auto cornerOf = [](const BoolFace* f, const Point3d& p) {
        bool found = false;
        forRing(f->ring, [&](BoolVertex* w) { found = found || distance(w->p, p) < kBooleanCleanTolerance; });
        return found;
    };
    const bool piece = !(face->flags & kFaceUncut);
    forRing(face->ring, [&](BoolVertex* v) {
        if (distance(v->p, v->next->p) < kBooleanCleanTolerance) return;
        if (!(v->flags & kVertexCut) || v->twin == nullptr) return;
        if (piece && (v->twin->flags & kFaceUncut) && (!cornerOf(v->twin, v->p) || !cornerOf(v->twin, v->next->p)))
            return;
        PushBoolFace(stack, v->twin);
    });
}

void setBox(BoolFace* face) {
    face->flags &= ~kFaceBoxValid;
    BoolFaceBox(face);
}

// A point strictly inside a face: the centroid of its first ear.
Point3d interiorPoint(BoolFace* face) {
    Scratch<BoolVertex*> ring;
    forRing(face->ring, [&](BoolVertex* v) { ring.push_back(v); });
    const Point3d n = normalOf(*face);
    const size_t m = ring.size();
    Point3d fallback = (ring[0]->p + ring[1 % m]->p + ring[2 % m]->p) / 3;
    for (size_t k = 0; k < m; ++k) {
        const Point3d& p = ring[(k + m - 1) % m]->p;
        const Point3d& q = ring[k]->p;
        const Point3d& r = ring[(k + 1) % m]->p;
        const double turn = dot(cross(q - p, r - q), n);
        if (turn <= 1e-9) continue;
        bool empty = true;
        for (size_t j = 0; j < m && empty; ++j) {
            const Point3d& x = ring[j]->p;
            if (sameDouble3(x, p) || sameDouble3(x, q) || sameDouble3(x, r)) continue;
            if (dot(cross(q - p, x - p), n) >= 0 && dot(cross(r - q, x - q), n) >= 0 &&
                dot(cross(p - r, x - r), n) >= 0)
                empty = false;
        }
        if (empty) return (p + q + r) / 3;
    }
    return fallback;
}

double distanceToSegment(const Point3d& p, const Point3d& a, const Point3d& b) {
    const Point3d e = b - a;
    const double l2 = dot(e, e);
    const double u = l2 > 0 ? std::clamp(dot(p - a, e) / l2, 0.0, 1.0) : 0.0;
    return distance(p, a + e * u);
}

// The box of a face's ring, as an index box (its flags are not trusted here).
BOX ringIndexBox(BoolFace* face) {
    double box[6] = {1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
    forRing(face->ring, [&](BoolVertex* v) {
        for (int k = 0; k < 3; ++k) {
            box[k] = std::min(box[k], component(v->p, k));
            box[k + 3] = std::max(box[k + 3], component(v->p, k));
        }
    });
    return IndexBoxOfFace(box);
}

// The faces of the other solid indexed by their boxes: a face of A can only lie on the faces its box meets.
struct OtherSurface {
    Scratch<BoolFace*> faces;
    BoxTree tree;
    explicit OtherSurface(BoolSolid* other) {
        Scratch<BOX> boxes;
        for (BoolFace* b = other != nullptr ? other->faces : nullptr; b != nullptr; b = b->next) {
            faces.push_back(b);
            boxes.push_back(ringIndexBox(b));
        }
        tree.build(boxes.data(), static_cast<int32_t>(boxes.size()));
    }
};

// Whether a face of A lies on a face of B (in its plane and over it): its share of the result is the coplanar
// share's, which holds each such area once. The point tested is one off every edge of the faces in its plane,
// where the crossing count cannot tell; the faces of one plane meet along edges, often through a face's centre.
bool liesOnOtherSurface(BoolFace* face, const OtherSurface& other, TrackedBuffer<int32_t>& found) {
    other.tree.overlappingInOrder(ringIndexBox(face), found);
    Scratch<BoolFace*> inPlane;
    for (int32_t index : found) {
        BoolFace* b = other.faces[index];
        bool opposite;
        if (PlanesCoincide(*face, *b, &opposite)) inPlane.push_back(b);
    }
    if (inPlane.empty()) return false;
    auto onSomeEdge = [&](const Point3d& p) {
        bool near = false;
        for (BoolFace* b : inPlane)
            forRing(b->ring, [&](BoolVertex* v) {
                if (!near && distanceToSegment(p, v->p, v->next->p) < 10 * BOOL_TOLERANCE) near = true;
            });
        return near;
    };
    auto covered = [&](const Point3d& p) {
        for (BoolFace* b : inPlane)
            if (PointInBoolFace(b, &p, 0) % 2 == 1) return true;
        return false;
    };
    const Point3d first = interiorPoint(face);
    if (!onSomeEdge(first)) return covered(first);
    // Other points inside the face: the centres of its fan triangles that turn with the face.
    Scratch<BoolVertex*> ring;
    forRing(face->ring, [&](BoolVertex* v) { ring.push_back(v); });
    const Point3d n = normalOf(*face);
    for (size_t k = 1; k + 1 < ring.size(); ++k) {
        const Point3d& p = ring[0]->p;
        const Point3d& q = ring[k]->p;
        const Point3d& r = ring[k + 1]->p;
        if (dot(cross(q - p, r - p), n) <= 1e-9) continue;
        const Point3d centre = (p + q + r) / 3;
        if (!onSomeEdge(centre)) return covered(centre);
    }
    return covered(first);
}

// The rays of the point-in-solid test: slanted to every axis, so that the faces of most models are not parallel
// to them; a ray that grazes an edge or a face plane is cast again along the next.
const Point3d kRayDirections[] = {{0.5773502691896258, 0.5773502691896257, 0.5773502691896259},
                                  {0.26726124191242440, 0.53452248382484879, 0.80178372573727319},
                                  {-0.7071067811865476, 0.4082482904638631, 0.5773502691896258},
                                  {0.1961161351381840, -0.9805806756909202, 0.0},
                                  {-0.3015113445777636, -0.3015113445777636, 0.9045340337332909}};
constexpr int32_t kRayCount = 5;
// A hit further from a face's box than this is neither on the face nor near it.
constexpr double kHitMargin = 20 * BOOL_TOLERANCE;

// The faces of a solid in a tree of their boxes (widened by the margin of a hit), for casting rays: a ray meets
// only the faces whose boxes it passes through. The faces parallel to a ray, which graze it wherever it starts in
// their plane, are listed apart for each ray.
class BoolRayIndex {
  public:
    explicit BoolRayIndex(BoolSolid* solid) : solid_(solid) {}

    /// Whether p lies inside the solid: the parity of the faces a ray crosses, the first ray that grazes nothing
    /// deciding; false when every ray grazes something.
    bool contains(const Point3d& p) {
        // The first few points walk every face; the tree pays from a few more on.
        if (++asked_ < kTreeFrom) return walkContains(p);
        if (asked_ == kTreeFrom) build();
        Scratch<int32_t> stack;
        for (int32_t r = 0; r < kRayCount; ++r) {
            const Point3d& dir = kRayDirections[r];
            bool grazed = false;
            for (int32_t i : parallel_[r])
                if (std::fabs(planeValue(*faces_[i], p)) < BOOL_TOLERANCE) grazed = true;
            int32_t count = 0;
            stack.clear();
            if (!nodes_.empty()) stack.push_back(root_);
            while (!stack.empty() && !grazed) {
                const Node& node = nodes_[stack.back()];
                stack.pop_back();
                if (!rayMeets(node.bounds, p, dir)) continue;
                if (node.count == 0) {
                    stack.push_back(node.right);
                    stack.push_back(node.left);
                    continue;
                }
                for (int32_t k = node.first; k < node.first + node.count && !grazed; ++k)
                    count += crossing(faces_[order_[k]], &boxes_[order_[k]], p, dir, &grazed);
            }
            if (!grazed) return count % 2 == 1;
        }
        return false;
    }

  private:
    struct Box {
        double low[3], high[3];
    };
    static Box boxOf(BoolFace* f) {
        Box b;
        for (int k = 0; k < 3; ++k) b.low[k] = 1e300, b.high[k] = -1e300;
        forRing(f->ring, [&](BoolVertex* v) {
            for (int k = 0; k < 3; ++k) {
                b.low[k] = std::min(b.low[k], component(v->p, k));
                b.high[k] = std::max(b.high[k], component(v->p, k));
            }
        });
        return b;
    }
    // The faces with their boxes, those parallel to each ray, and the tree.
    void build() {
        for (BoolFace* f = solid_->faces; f != nullptr; f = f->next) {
            faces_.push_back(f);
            boxes_.push_back(boxOf(f));
            for (int32_t r = 0; r < kRayCount; ++r)
                if (std::fabs(dot(normalOf(*f), kRayDirections[r])) < 1e-9)
                    parallel_[r].push_back(static_cast<int32_t>(faces_.size()) - 1);
        }
        order_.resize(faces_.size());
        for (size_t k = 0; k < order_.size(); ++k) order_[k] = static_cast<int32_t>(k);
        if (!faces_.empty()) root_ = build(0, static_cast<int32_t>(faces_.size()));
    }
    // The same answer by a walk of every face in list order.
    bool walkContains(const Point3d& p) const {
        for (const Point3d& dir : kRayDirections) {
            int32_t count = 0;
            bool grazed = false;
            for (BoolFace* f = solid_->faces; f != nullptr && !grazed; f = f->next) {
                if (std::fabs(dot(normalOf(*f), dir)) < 1e-9) {
                    if (std::fabs(planeValue(*f, p)) < BOOL_TOLERANCE) grazed = true;
                    continue;
                }
                count += crossing(f, nullptr, p, dir, &grazed);
            }
            if (!grazed) return count % 2 == 1;
        }
        return false;
    }
    struct Node {
        Box bounds;
        int32_t first, count;  // a leaf: its faces in order_
        int32_t left, right;   // an inner node (count 0): its children
    };

    int32_t build(int32_t from, int32_t count) {
        Node node{};
        for (int k = 0; k < 3; ++k) node.bounds.low[k] = 1e300, node.bounds.high[k] = -1e300;
        for (int32_t i = from; i < from + count; ++i)
            for (int k = 0; k < 3; ++k) {
                node.bounds.low[k] = std::min(node.bounds.low[k], boxes_[order_[i]].low[k] - kHitMargin);
                node.bounds.high[k] = std::max(node.bounds.high[k], boxes_[order_[i]].high[k] + kHitMargin);
            }
        if (count <= 4) {
            node.first = from, node.count = count;
            nodes_.push_back(node);
            return static_cast<int32_t>(nodes_.size()) - 1;
        }
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (node.bounds.high[k] - node.bounds.low[k] > node.bounds.high[axis] - node.bounds.low[axis]) axis = k;
        auto centre = [&](int32_t i) { return boxes_[i].low[axis] + boxes_[i].high[axis]; };
        const int32_t half = count / 2;
        std::nth_element(order_.begin() + from, order_.begin() + from + half, order_.begin() + from + count,
                         [&](int32_t x, int32_t y) { return centre(x) < centre(y); });
        node.left = build(from, half);
        node.right = build(from + half, count - half);
        nodes_.push_back(node);
        return static_cast<int32_t>(nodes_.size()) - 1;
    }

    /// Whether the half line p + t dir (t >= 0, less a hair) passes through the box.
    static bool rayMeets(const Box& b, const Point3d& p, const Point3d& dir) {
        double lo = -BOOL_TOLERANCE, hi = 1e300;
        for (int k = 0; k < 3; ++k) {
            const double o = component(p, k), d = component(dir, k);
            if (d == 0) {
                if (o < b.low[k] || o > b.high[k]) return false;
                continue;
            }
            double t0 = (b.low[k] - o) / d, t1 = (b.high[k] - o) / d;
            if (t0 > t1) std::swap(t0, t1);
            lo = std::max(lo, t0 - BOOL_TOLERANCE);
            hi = std::min(hi, t1 + BOOL_TOLERANCE);
            if (lo > hi) return false;
        }
        return true;
    }

    /// 1 when the ray crosses the face inside it, 0 otherwise (its box given, or worked out when asked for); sets
    /// *grazed when the ray passes too near an edge of the face. Faces parallel to the ray are asked about apart.
    static int32_t crossing(BoolFace* f, const Box* known, const Point3d& p, const Point3d& dir, bool* grazed) {
        const double s = dot(normalOf(*f), dir);
        const double h = planeValue(*f, p);
        if (std::fabs(s) < 1e-9) return 0;  // the parallel faces were asked about before the walk
        const double t = -h / s;
        // A point on the face's plane lies on the surface or beside it, neither in nor out by this face.
        if (t < BOOL_TOLERANCE) return 0;
        const Point3d x = p + dir * t;
        const Box box = known != nullptr ? *known : boxOf(f);
        for (int k = 0; k < 3; ++k)
            if (component(x, k) < box.low[k] - kHitMargin || component(x, k) > box.high[k] + kHitMargin) return 0;
        MATRIX44 frame;
        FrameOfBoolPlane(&frame, f);
        Point3d q = x;
        Transform_MATRIX44(&q.x, &q.x, &frame);
        // Distance of the hit to the ring, in the plane: too near an edge is ambiguous.
        bool inside = false;
        double nearest = 1e300;
        forRing(f->ring, [&](BoolVertex* v) {
            Point3d a = v->p, b = v->next->p;
            Transform_MATRIX44(&a.x, &a.x, &frame);
            Transform_MATRIX44(&b.x, &b.x, &frame);
            if ((a.y > q.y) != (b.y > q.y)) {
                const double cx = a.x + (q.y - a.y) / (b.y - a.y) * (b.x - a.x);
                if (cx > q.x) inside = !inside;
            }
            const double ex = b.x - a.x, ey = b.y - a.y;
            const double l2 = ex * ex + ey * ey;
            double u = l2 > 0 ? ((q.x - a.x) * ex + (q.y - a.y) * ey) / l2 : 0;
            u = std::clamp(u, 0.0, 1.0);
            const double dx = a.x + u * ex - q.x, dy = a.y + u * ey - q.y;
            nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy));
        });
        if (nearest < 10 * BOOL_TOLERANCE) {
            *grazed = true;
            return 0;
        }
        return inside ? 1 : 0;
    }

    BoolSolid* solid_;
    Scratch<BoolFace*> faces_;
    Scratch<Box> boxes_;
    Scratch<int32_t> order_;
    Scratch<Node> nodes_;
    Scratch<int32_t> parallel_[kRayCount];
    int32_t root_ = 0;
    int32_t asked_ = 0;
    static constexpr int32_t kTreeFrom = 4;
};

// Uncut faces that the flood fill did not reach, joined through twins into regions: no face of the other solid
// crosses a region, so one point of it off the other's surface decides whether the whole region is kept. A shell
// that nothing cut is one region. Where the other solid is open only its cuts tell the sides apart, so there the
// unreached regions of a cut shell are dropped.
void decideUnreachedRegions(Scratch<BoolFace*>& taken, int32_t mode, BoolSolid* other, BoolFace*& result) {
    const int32_t count = static_cast<int32_t>(taken.size());
    PointerMap<int32_t, ScratchMemory> index;
    for (int32_t k = 0; k < count; ++k) index.insert(taken[k], k);
    // Walks the faces joined to `from` through twins, among those that `joins` accepts; `mark` labels them.
    Scratch<int32_t> stack;
    Scratch<int32_t> members;
    auto gather = [&](int32_t from, Scratch<int32_t>& label, int32_t mark, auto&& joins) {
        members.clear();
        label[from] = mark;
        stack.push_back(from);
        while (!stack.empty()) {
            const int32_t i = stack.back();
            stack.pop_back();
            members.push_back(i);
            forRing(taken[i]->ring, [&](BoolVertex* v) {
                if (v->twin == nullptr) return;
                const int32_t* found = index.find(v->twin);
                if (found == nullptr || label[*found] >= 0 || !joins(*found)) return;
                label[*found] = mark;
                stack.push_back(*found);
            });
        }
    };
    auto reached = [&](int32_t k) { return (taken[k]->flags & (kFaceUncut | kFaceKept)) != kFaceUncut; };
    // Shells: faces joined by a twin link either way (after the split a link may run one way only: a piece's
    // neighbour still names the face that the cut took its edge from). Found when first asked about.
    Scratch<int32_t> shell;
    Scratch<uint8_t> touched;
    auto touchedShell = [&](int32_t face) {
        if (shell.empty()) {
            shell.resize(taken.size());
            for (int32_t k = 0; k < count; ++k) shell[k] = k;
            auto root = [&](int32_t i) {
                while (shell[i] != i) i = shell[i] = shell[shell[i]];
                return i;
            };
            for (int32_t k = 0; k < count; ++k)
                forRing(taken[k]->ring, [&](BoolVertex* v) {
                    const int32_t* found = v->twin != nullptr ? index.find(v->twin) : nullptr;
                    if (found == nullptr) return;
                    const int32_t a = root(k), b = root(*found);
                    if (a != b) shell[std::max(a, b)] = std::min(a, b);
                });
            touched.assign(taken.size(), 0);
            for (int32_t k = 0; k < count; ++k) {
                shell[k] = root(k);
                if (reached(k)) touched[shell[k]] = 1;
            }
        }
        return touched[shell[face]] != 0;
    };
    const bool closedOther = other != nullptr && !other->open;
    std::optional<BoolRayIndex> rays;  // the other solid's faces, indexed at the first region asked about
    Scratch<int32_t> region(taken.size(), -1);
    for (int32_t k = 0; k < count; ++k) {
        if (region[k] >= 0 || reached(k)) continue;
        gather(k, region, k, [&](int32_t i) { return !reached(i); });
        if (!closedOther && touchedShell(k)) continue;
        BoolFace* probe = nullptr;
        for (int32_t i : members)
            if (probe == nullptr && !(taken[i]->flags & kFaceCoplanar)) probe = taken[i];
        // A region lying wholly on the other's surface is left to the coplanar share.
        if (probe == nullptr) {
            if (touchedShell(k)) continue;
            probe = taken[members[0]];
        }
        if (closedOther && !rays) rays.emplace(other);
        const bool inside = closedOther && rays->contains(interiorPoint(probe));
        if (inside != (mode == 0)) continue;
        for (int32_t i : members) {
            BoolFace* f = taken[i];
            f->flags |= kFaceKept;
            f->next = result;
            result = f;
        }
    }
}

BoolSolid* SplitFacesByCuts(BoolSolid* solid, int32_t mode, bool keepCuts, BoolCut** cuts, BoolSolid* other,
                            bool leaveCoplanar) {
    BoolFace* takenList = solid->faces;
    solid->faces = CopyBoolFaces(takenList);
    solid->twinsLinked = 0;
    Scratch<BoolFace*> taken;
    for (BoolFace* f = takenList; f != nullptr; f = f->next) {
        if (f->segments != nullptr) {
            f->flags &= ~kFaceUncut;
            forRing(f->ring, [](BoolVertex* v) { v->flags |= kVertexCut; });
        } else {
            f->flags = (f->flags | kFaceUncut) & ~(kFaceKept | kFaceQueued);
        }
        taken.push_back(f);
    }
    auto makeUncut = [](BoolFace* f) { f->flags = (f->flags | kFaceUncut) & ~(kFaceKept | kFaceQueued); };
    BoolFace* result = nullptr;
    BoolFaceStack stack;
    // Only a face in the plane of a face of the other solid (marked by the intersection, and its pieces after it)
    // can lie on the other's surface: without such faces the index is not built.
    bool contact = false;
    for (BoolFace* f : taken) contact = contact || (f->flags & kFaceCoplanar) != 0;
    const OtherSurface surface(contact ? other : nullptr);
    TrackedBuffer<int32_t> found;
    // A piece on the other's surface lies on neither side: the faces across its edges are not decided by it.
    auto pushTwins = [&](BoolFace* piece) {
        if (!(piece->flags & kFaceCoplanar) || !liesOnOtherSurface(piece, surface, found)) PushTwinFaces(piece, stack);
    };
    for (BoolFace* F : taken) {
        F->next = nullptr;
        if (F->flags & kFaceUncut) continue;
        BoolChain* closed;
        BoolChain* open;
        ChainBoolSegments(F, &closed, &open);
        if (closed == nullptr && open == nullptr) {
            // Every segment lay along the boundary: nothing of the other solid crosses the face.
            makeUncut(F);
            continue;
        }
        if (keepCuts) {
            for (BoolChain* c = open; c != nullptr; c = c->next) KeepBoolCut(c, cuts);
            for (BoolChain* c = closed; c != nullptr; c = c->next) KeepBoolCut(c, cuts);
        }
        // A closed chain along the boundary only outlines the face: it is no hole and divides nothing.
        dropChainsWhere(&closed, [&](BoolChain* chain) { return ClassifyChainOnRing(chain->first, F); });
        if (closed == nullptr && open == nullptr) {
            makeUncut(F);
            continue;
        }
        BoolFace* R = NewBoolFace(0, F->flags & ~kFaceBoxValid, CopyBoolRing(F->ring), nullptr);
        setFacePlane(R, F);
        Scratch<BoolFace*> pieces;  // front of the piece list first
        if (open != nullptr) {
            OrderCutsAlongRing(F, &open);
            // A chain along the boundary divides nothing: the face is split by the others, or is uncut. Where the
            // other solid's surface leaves the face's edge into one side (not a contact in the face's plane), that
            // side, judged beside the edge, decides the whole face.
            int32_t besideEdge = 0;
            bool agree = true;
            dropChainsWhere(&open, [&](BoolChain* chain) {
                if (!ChainLiesAlongRing(chain, F)) return false;
                const int32_t side = sideOfFaceAlongChain(F, chain->first);
                if (side != 0 && besideEdge != 0 && side != besideEdge) agree = false;
                if (side != 0) besideEdge = side;
                return true;
            });
            if (open == nullptr) {
                if (closed == nullptr) {
                    if (besideEdge != 0 && agree && !(F->flags & kFaceCoplanar)) {
                        if (keptBySide(besideEdge, mode)) {
                            F->flags = (F->flags | kFaceKept) & ~kFaceConvex;
                            pushTwins(F);
                            F->next = result;
                            result = F;
                        }
                        continue;
                    }
                    makeUncut(F);
                    continue;
                }
                pieces.push_back(F);
            } else {
                BoolFace* piece = nullptr;
                bool along = false;
                for (BoolChain* chain = open; chain != nullptr;) {
                    BoolChain* next = chain->next;
                    piece = SplitFaceByCut(F, chain, mode, &along);
                    FreeSafe(chain);
                    chain = next;
                    if (piece != nullptr && CountBoolRing(piece->ring) >= 3) {
                        setFacePlane(piece, R);
                        setBox(piece);
                        pieces.insert(pieces.begin(), piece);
                        pushTwins(piece);
                        if (!RingsDiffer(piece->ring, F->ring)) {
                            FreeBoolChains(chain);
                            chain = nullptr;
                        }
                    }
                }
                if (piece == nullptr && !along) {
                    setFacePlane(F, R);
                    setBox(F);
                    pieces.insert(pieces.begin(), F);
                    pushTwins(F);
                    F->flags = (F->flags | kFaceKept) & ~kFaceConvex;
                }
                for (BoolFace* p : pieces) {
                    p->next = nullptr;
                    RepairBoolNormals(p, R);
                }
            }
        } else {
            pieces.push_back(F);
        }
        if (closed != nullptr) {
            for (BoolFace* p : pieces) p->segments = nullptr;
            Scratch<BoolFace*> extra;
            for (BoolChain* c = closed; c != nullptr;) {
                BoolChain* next = c->next;
                c->next = nullptr;
                BoolFace* home = nullptr;
                for (BoolFace* p : pieces)
                    if (home == nullptr && PointInBoolFace(p, &c->first->start, 0) % 2 == 1) home = p;
                if (home == nullptr) {
                    home = NewBoolFace(0, R->flags & ~kFaceBoxValid, CopyBoolRing(R->ring), nullptr);
                    setFacePlane(home, R);
                    pieces.insert(pieces.begin(), home);
                }
                c->next = static_cast<BoolChain*>(home->segments);
                home->segments = c;
                c = next;
            }
            Scratch<BoolFace*> kept;
            for (BoolFace* p : pieces) {
                auto* holes = static_cast<BoolChain*>(p->segments);
                if (holes == nullptr) {
                    kept.push_back(p);
                    continue;
                }
                p->segments = nullptr;
                Scratch<BoolFace*> made;
                NestHoleRings(p, holes, loopsLieOutside(R, holes) ? 1 - mode : mode, R, made);
                for (BoolFace* m : made) {
                    m->next = nullptr;
                    setBox(m);
                    pushTwins(m);
                    RepairBoolNormals(m, R);
                    kept.push_back(m);
                }
            }
            pieces.swap(kept);
        }
        for (size_t k = pieces.size(); k-- > 0;) {
            BoolFace* p = pieces[k];
            if (p->flags & kFaceQueued) continue;
            p->flags |= kFaceKept;
            p->next = result;
            result = p;
        }
    }
    // Flood fill: uncut faces reached from kept pieces across the edges of cut faces.
    while (!stack.empty()) {
        BoolFace* f = stack.back();
        stack.pop_back();
        if (!(f->flags & kFaceUncut) || (f->flags & kFaceKept)) continue;
        f->flags |= kFaceKept;
        forRing(f->ring, [&](BoolVertex* v) {
            BoolFace* t = v->twin;
            if (t != nullptr && (t->flags & kFaceUncut) && !(t->flags & (kFaceKept | kFaceQueued))) {
                t->flags |= kFaceQueued;
                PushBoolFace(stack, t);
            }
        });
        f->next = result;
        result = f;
    }
    decideUnreachedRegions(taken, mode, other, result);
    // Faces lying on the other's surface are left to the coplanar share.
    const bool filter = leaveCoplanar && other != nullptr && result != nullptr;
    BoolFace** link = &result;
    while (*link != nullptr) {
        BoolFace* f = *link;
        if (f->ring == nullptr || CountBoolRing(f->ring) < 3 ||
            (filter && (f->flags & kFaceCoplanar) && liesOnOtherSurface(f, surface, found)))
            *link = f->next;
        else
            link = &f->next;
    }
    RemoveDuplicateVertices(&result);
    return MakeBoolSolid(result);
}

}  // namespace

BoolFace* AppendBoolFaces(BoolFace* a, BoolFace* b) {
    if (a == nullptr) return b;
    LastBoolFace(a)->next = b;
    return a;
}

void ClearRingTwins(BoolVertex* ring) {
    forRing(ring, [](BoolVertex* v) { v->twin = nullptr; });
}

void FreeBoolSegments(BoolSegment* list) {
    while (list != nullptr) {
        BoolSegment* next = list->next;
        FreeSafe(list);
        list = next;
    }
}

BoolSolid* SplitBoolSolid(BoolSolid* solid, int32_t mode, bool keepCuts, BoolSolid** curves, BoolSolid* other,
                          bool leaveCoplanar) {
    BoolCut* cuts = nullptr;
    BoolSolid* kept = SplitFacesByCuts(solid, mode, keepCuts, &cuts, other, leaveCoplanar);
    if (keepCuts && curves != nullptr) *curves = CutsToBoolSolid(cuts);
    return kept;
}

BoolSolid* BoolInsidePart(BoolSolid* a, BoolSolid* b, bool decideApart) {
    LinkBoolTwins(a);
    if (IntersectBoolSolids(a, b) || decideApart) return SplitBoolSolid(a, 0, false, nullptr, b);
    return nullptr;
}

BoolSolid* BoolOutsidePart(BoolSolid* a, BoolSolid* b, bool decideApart) {
    LinkBoolTwins(a);
    if (IntersectBoolSolids(a, b) || decideApart) return SplitBoolSolid(a, 1, false, nullptr, b);
    return CopyBoolSolid(nullptr, a);
}

bool PointInBoolSolid(BoolSolid* solid, const Point3d& p) {
    return BoolRayIndex(solid).contains(p);
}

}  // namespace dalvex
