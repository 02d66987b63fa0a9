// Boolean solids: the three cell pools, list and ring helpers, copies, the face plane and conversion from and to
// scene objects.
#include <cmath>
#include <cstring>

#include "boolean/bool_solid.h"
#include "dalvex/containers.h"
#include "dalvex/geometry.h"
#include "dalvex/memory.h"
#include "dalvex/messages.h"
#include "dalvex/scene.h"
#include "dalvex/topology.h"
#include "garbymgr/garby.h"
#include "garbymgr/scratch.h"
#include "runtime/message_ids.h"
#include "scene/mesh.h"

namespace dalvex {

namespace {
// The pools of the operation in progress. A raise flushes them with the command's table: handles made before
// the last raise are forgotten, never freed nor read.
LIST* vertexPool = nullptr;
LIST* facePool = nullptr;
LIST* solidPool = nullptr;
uint32_t poolsRaiseCount = 0;

void forgetPoolsAfterRaise() {
    if (vertexPool != nullptr && poolsRaiseCount != garbyRaiseCount()) vertexPool = facePool = solidPool = nullptr;
}
}  // namespace

void raiseBooleanFault() {
    garbyTryToRaise(msgGetMessage(kBooleanInconsistent));
    __builtin_unreachable();
}
void raiseCoplanarFault() {
    garbyTryToRaise(msgGetMessage(kCoplanarNotClosed));
    __builtin_unreachable();
}

void NewBoolPools() {
    // A set left by an interactive boolean that was never finished goes with the new operation.
    FreeBoolPools();
    poolsRaiseCount = garbyRaiseCount();
    ResetBoolSweepAxis();
    vertexPool = listNew(sizeof(BoolVertex), 400);
    facePool = listNew(sizeof(BoolFace), 100);
    solidPool = listNew(sizeof(BoolSolid), 5);
}

void FreeBoolPools() {
    forgetPoolsAfterRaise();
    LIST* lists[3] = {vertexPool, facePool, solidPool};
    vertexPool = facePool = solidPool = nullptr;
    // The pools may have been made by an earlier command than the current one (the interactive boolean):
    // their chunks are freed whichever table records them.
    for (LIST* list : lists)
        while (list != nullptr) {
            LIST* next = list->next;
            FreeSafe(list);
            list = next;
        }
}

bool BoolPoolsAlive() {
    forgetPoolsAfterRaise();
    return vertexPool != nullptr;
}

BoolVertex* NewBoolVertex(uint8_t edgeByte, uint8_t flags, BoolFace* twin, BoolVertex* next) {
    auto* v = static_cast<BoolVertex*>(listAddCell(vertexPool));
    v->edgeByte = edgeByte;
    v->flags = flags;
    v->twin = twin;
    v->next = next;
    return v;
}

BoolFace* NewBoolFace(uint8_t copyByte, uint8_t flags, BoolVertex* ring, BoolFace* next) {
    auto* f = static_cast<BoolFace*>(listAddCell(facePool));
    f->copyByte = copyByte;
    f->flags = flags;
    f->ring = ring;
    f->next = next;
    return f;
}

BoolSolid* NewBoolSolid() {
    auto* s = static_cast<BoolSolid*>(listAddCell(solidPool));
    s->refCount = 1;
    s->kind = kBoolVolume;
    s->faces = nullptr;
    s->open = 0;
    s->twinsLinked = 0;
    return s;
}

BoolSolid* MakeBoolSolid(BoolFace* faces) {
    BoolSolid* s = NewBoolSolid();
    s->faces = faces;
    return s;
}

void ReleaseBoolSolid(BoolSolid* solid) {
    if (solid == nullptr) return;
    if (solid->refCount >= 2) {
        --solid->refCount;
        return;
    }
    FreeBoolSolidFaces(solid);
}

void FreeBoolSolidFaces(BoolSolid* solid) {
    if (solid != nullptr) solid->faces = nullptr, solid->twinsLinked = 0;
}
void FreeBoolFace(BoolFace* face) {
    if (face != nullptr) face->next = nullptr;
}
void FreeBoolRing(BoolVertex* vertex) {
    if (vertex != nullptr) vertex->next = nullptr;
}
void FreeBoolFaceCells(BoolFace*) {}
void FreeBoolRingCells(BoolVertex*) {}

BoolFace* LastBoolFace(BoolFace* list) {
    if (list == nullptr) return nullptr;
    while (list->next != nullptr) list = list->next;
    return list;
}

BoolFace* PreviousBoolFace(BoolFace* list, BoolFace* face) {
    if (list == nullptr || list == face) return nullptr;
    for (BoolFace* f = list; f != nullptr; f = f->next)
        if (f->next == face) return f;
    return nullptr;
}

int32_t CountBoolRing(BoolVertex* ring) {
    int32_t n = 0;
    forRing(ring, [&](BoolVertex*) { ++n; });
    return n;
}

int32_t CountBoolFaces(BoolFace* list) {
    int32_t n = 0;
    for (BoolFace* f = list; f != nullptr; f = f->next) ++n;
    return n;
}

void ReverseBoolRing(BoolFace* face) {
    BoolVertex* head = face->ring;
    if (head == nullptr || head->next == head) return;
    // The edge that starts at v runs to v->next; after reversal it starts at v->next, which takes v's edge data.
    Scratch<BoolVertex*> ring;
    forRing(head, [&](BoolVertex* v) { ring.push_back(v); });
    const size_t n = ring.size();
    Scratch<uint8_t> bytes(n), flags(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = ring[i]->edgeByte, flags[i] = ring[i]->flags;
    for (size_t i = 0; i < n; ++i) {
        BoolVertex* v = ring[i];
        v->next = ring[(i + n - 1) % n];
        const size_t from = (i + n - 1) % n;  // the vertex that started this edge before
        v->edgeByte = bytes[from];
        v->flags = flags[from];
    }
}

BoolFace* BuildBoolFace(const Point3d* points, int32_t n, BoolFace* list) {
    BoolVertex* head = nullptr;
    BoolVertex* last = nullptr;
    for (int32_t i = 0; i < n; ++i) {
        BoolVertex* v = NewBoolVertex(0, 0, nullptr, nullptr);
        v->p = points[i];
        AppendCell(head, last, v);
    }
    if (last != nullptr) last->next = head;
    BoolFace* face = NewBoolFace(0, 0, head, list);
    ComputeBoolPlane(face);
    return face;
}

void POINT3DToDouble3(const POINT3D* point, Point3d* out) {
    *out = toDouble(*point);
}
void Double3ToPOINT3D(const Point3d* point, POINT3D* out) {
    *out = toFloat(*point);
}

int32_t RingNormal(BoolVertex* ring, Point3d* out) {
    if (ring == nullptr) return 0;
    Point3d n;
    forRing(ring, [&](BoolVertex* v) {
        const Point3d& a = v->p;
        const Point3d& b = v->next->p;
        n.x += (b.z + a.z) * (a.y - b.y);
        n.y += (b.x + a.x) * (a.z - b.z);
        n.z += (a.y + b.y) * (a.x - b.x);
    });
    if (length(n) < BOOL_TOLERANCE * BOOL_TOLERANCE) return 0;
    // Normalised before the small components are cleared, so that a small face keeps its true direction.
    n = n / length(n);
    if (std::fabs(n.x) < BOOL_TOLERANCE) n.x = 0;
    if (std::fabs(n.y) < BOOL_TOLERANCE) n.y = 0;
    if (std::fabs(n.z) < BOOL_TOLERANCE) n.z = 0;
    NormalizeDouble3(&n);
    *out = n;
    return 1;
}

void ComputeBoolPlane(BoolFace* face) {
    Point3d n;
    if (!RingNormal(face->ring, &n)) raiseBooleanFault();
    face->a = n.x, face->b = n.y, face->c = n.z;
    face->d = -dot(n, face->ring->p);
    face->flags |= kFacePlaneSet;
}

namespace {
BoolVertex* copyRing(BoolVertex* ring, bool keepTwins) {
    BoolVertex* head = nullptr;
    BoolVertex* last = nullptr;
    forRing(ring, [&](BoolVertex* v) {
        BoolVertex* c = NewBoolVertex(v->edgeByte, v->flags, keepTwins ? v->twin : nullptr, nullptr);
        c->p = v->p;
        c->n = v->n;
        AppendCell(head, last, c);
    });
    // An open list stays open.
    if (last != nullptr && ring != nullptr) {
        BoolVertex* end = ring;
        while (end->next != nullptr && end->next != ring) end = end->next;
        last->next = end->next == nullptr ? nullptr : head;
    }
    return head;
}
}  // namespace

BoolVertex* CopyBoolRing(BoolVertex* ring) {
    return copyRing(ring, false);
}
BoolVertex* CloneBoolRing(BoolVertex* ring) {
    return copyRing(ring, true);
}

BoolFace* CopyBoolFaces(BoolFace* list) {
    BoolFace* head = nullptr;
    BoolFace* last = nullptr;
    for (BoolFace* f = list; f != nullptr; f = f->next) {
        BoolFace* c =
            NewBoolFace(head == nullptr ? 1 : f->copyByte, f->flags & ~kFaceBoxValid, CopyBoolRing(f->ring), nullptr);
        c->a = f->a, c->b = f->b, c->c = f->c, c->d = f->d;
        AppendCell(head, last, c);
    }
    return head;
}

void CloneBoolSegments(BoolFace* oldFace, BoolFace* newFace) {
    Scratch<BoolVertex*> oldRing, newRing;
    forRing(oldFace->ring, [&](BoolVertex* v) { oldRing.push_back(v); });
    forRing(newFace->ring, [&](BoolVertex* v) { newRing.push_back(v); });
    auto remap = [&](BoolVertex* v) -> BoolVertex* {
        if (v == nullptr) return nullptr;
        for (size_t k = 0; k < oldRing.size() && k < newRing.size(); ++k)
            if (oldRing[k] == v) return newRing[k];
        return nullptr;
    };
    BoolSegment* last = nullptr;
    for (auto* s = static_cast<BoolSegment*>(oldFace->segments); s != nullptr; s = s->next) {
        auto* c = static_cast<BoolSegment*>(Alloc(1, sizeof(BoolSegment)));
        *c = *s;
        c->startVertex = remap(s->startVertex);
        c->endVertex = remap(s->endVertex);
        c->next = nullptr;
        if (last == nullptr)
            newFace->segments = c;
        else
            last->next = c;
        last = c;
    }
}

BoolFace* CloneBoolFaces(BoolSolid* solid) {
    if (solid == nullptr) return nullptr;
    BoolFace* head = nullptr;
    BoolFace* last = nullptr;
    ScratchMap<BoolFace*, BoolFace*> copies;
    for (BoolFace* f = solid->faces; f != nullptr; f = f->next) {
        BoolFace* c = NewBoolFace(head == nullptr ? 1 : f->copyByte, f->flags, CloneBoolRing(f->ring), nullptr);
        c->a = f->a, c->b = f->b, c->c = f->c, c->d = f->d;
        for (int k = 0; k < 6; ++k) c->box[k] = f->box[k];
        CloneBoolSegments(f, c);
        copies[f] = c;
        AppendCell(head, last, c);
    }
    for (BoolFace* c = head; c != nullptr; c = c->next)
        forRing(c->ring, [&](BoolVertex* v) {
            if (v->twin == nullptr) return;
            const auto found = copies.find(v->twin);
            v->twin = found == copies.end() ? nullptr : found->second;
        });
    return head;
}

BoolSolid* CopyBoolSolid(BoolSolid* target, BoolSolid* source) {
    if (target == source) return target;
    if (target == nullptr)
        target = NewBoolSolid();
    else
        FreeBoolSolidFaces(target);
    target->faces = CopyBoolFaces(source->faces);
    target->kind = source->kind;
    target->open = source->open;  // a copy of an open operand bounds no more than it does
    target->twinsLinked = 0;
    return target;
}

BoolSolid* CloneBoolSolid(BoolSolid* solid) {
    BoolSolid* s = NewBoolSolid();
    s->faces = CloneBoolFaces(solid);
    s->kind = solid->kind;
    s->open = solid->open;
    return s;
}

BoolSolid* ComplementBoolSolid(BoolSolid* solid) {
    if (solid->kind == kBoolCurves) return NewBoolSolid();
    BoolSolid* c = CopyBoolSolid(nullptr, solid);
    for (BoolFace* f = c->faces; f != nullptr; f = f->next) {
        f->a = -f->a, f->b = -f->b, f->c = -f->c, f->d = -f->d;
        f->flags &= ~kFaceConvex;
        forRing(f->ring, [](BoolVertex* v) { v->n = -v->n; });
    }
    return c;
}

void RemoveDuplicateVertices(BoolFace** list) {
    BoolFace* previous = nullptr;
    for (BoolFace* f = *list; f != nullptr;) {
        BoolFace* next = f->next;
        BoolVertex* v = f->ring;
        int32_t n = CountBoolRing(v);
        // Each step either removes a follower or moves on; a full lap without removal ends it.
        for (int32_t steps = 0; v != nullptr && n > 1 && steps < n;) {
            BoolVertex* w = v->next;
            if (w != v && sameDouble3(v->p, w->p)) {
                v->next = w->next;
                if (w == f->ring) f->ring = v;
                --n;
                steps = 0;
            } else {
                v = w;
                ++steps;
            }
        }
        if (n <= 2) {
            if (previous == nullptr)
                *list = next;
            else
                previous->next = next;
            f->next = nullptr;
        } else {
            previous = f;
        }
        f = next;
    }
}

BoolSolid* ConcatBoolSolids(BoolSolid* a, BoolSolid* b, BoolSolid* c) {
    BoolSolid* present[3];
    int32_t count = 0;
    for (BoolSolid* s : {a, b, c})
        if (s != nullptr) {
            RemoveDuplicateVertices(&s->faces);
            s->twinsLinked = 0;
            present[count++] = s;
        }
    if (count == 0) return nullptr;
    BoolSolid* first = present[0];
    for (int32_t k = 1; k < count; ++k) {
        BoolSolid* s = present[k];
        if (first->faces == nullptr)
            first->faces = s->faces;
        else
            LastBoolFace(first->faces)->next = s->faces;
        s->faces = nullptr;
        ReleaseBoolSolid(s);
    }
    return first;
}

BoolSolid* GEN3DToBoolSolid(const GEN3D* object) {
    return AddGEN3DToBoolSolid(object, NewBoolSolid());
}

BoolSolid* AddGEN3DToBoolSolid(const GEN3D* object, BoolSolid* solid) {
    if (object == nullptr) return solid;
    if (isGroup(*object)) {
        for (const GEN3D* child : children(*object)) AddGEN3DToBoolSolid(child, solid);
    } else if (isShapeOrCurve(*object)) {
        ObjectToBoolFaces(object, solid);
    }
    return solid;
}

namespace {
// A facet as a face, its points in doubles kept in `ring` (working storage reused from facet to facet).
BoolFace* facetToBoolFace(const int32_t* facet, const POINT3D* points, BoolFace* list, Scratch<Point3d>& ring) {
    if (facet[0] <= 2) return nullptr;
    ring.resize(static_cast<size_t>(facet[0]));
    for (int32_t k = 0; k < facet[0]; ++k) ring[k] = toDouble(points[facet[k + 1]]);
    // A facet without a direction is left out. Its normal is judged in doubles, as the face's plane will be: a
    // sliver a boolean left beside a hole has a float normal too short to tell, yet closes its mesh.
    Point3d n;
    for (int32_t k = 0; k < facet[0]; ++k) {
        const Point3d& a = ring[k];
        const Point3d& b = ring[(k + 1) % facet[0]];
        n.x += (b.z + a.z) * (a.y - b.y);
        n.y += (b.x + a.x) * (a.z - b.z);
        n.z += (a.y + b.y) * (a.x - b.x);
    }
    if (length(n) < BOOL_TOLERANCE * BOOL_TOLERANCE) return nullptr;
    return BuildBoolFace(ring.data(), facet[0], list);
}
}  // namespace

BoolFace* FacetToBoolFace(const int32_t* facet, const POINT3D* points, BoolFace* list) {
    Scratch<Point3d> ring;
    return facetToBoolFace(facet, points, list, ring);
}

namespace {
// Facet entries without consecutive repeated indices (the closing pair included); facets left with fewer than
// three points are kept short so that FacetToBoolFace leaves them out.
void withoutRepeatedIndices(const REP3D& mesh, Scratch<int32_t>& out) {
    for (ConstFacet facet : facets(mesh)) {
        const size_t at = out.size();
        out.push_back(0);
        for (const Side side : sides(facet))
            if (side.from != side.to) out.push_back(side.from);
        out[at] = static_cast<int32_t>(out.size() - at - 1);
    }
}
}  // namespace

void ObjectToBoolFaces(const GEN3D* object, BoolSolid* solid) {
    const REP3D& mesh = object->mesh;
    if (isCurve(*object)) {
        const int32_t n = mesh.pointCount;
        const bool closed = (object->flags & GEN3D_OPEN) == 0;
        Scratch<Point3d> ring;
        for (int32_t k = 0; k < n; ++k) ring.push_back(toDouble(mesh.points[k]));
        if (closed && n > 0) ring.push_back(ring.front());
        solid->faces = BuildBoolFace(ring.data(), static_cast<int32_t>(ring.size()), solid->faces);
        solid->kind = kBoolCurves;
        solid->twinsLinked = 0;
        return;
    }
    if (mesh.points == nullptr || mesh.facets == nullptr) return;
    Scratch<int32_t> list;
    withoutRepeatedIndices(mesh, list);
    Scratch<Point3d> ring;
    for (size_t at = 0; at < list.size(); at += static_cast<size_t>(list[at]) + 1) {
        BoolFace* face = facetToBoolFace(&list[at], mesh.points, solid->faces, ring);
        if (face != nullptr) solid->faces = face;
    }
    solid->twinsLinked = 0;
}

namespace {
GEN3D* curvesToGEN3D(BoolSolid* solid) {
    Scratch<GEN3D*> curves;
    for (BoolFace* f = solid->faces; f != nullptr; f = f->next) {
        Scratch<BoolVertex*> ring;
        forRing(f->ring, [&](BoolVertex* v) { ring.push_back(v); });
        if (ring.empty()) continue;
        GEN3D* curve = Init_GEN3D(GEN3D_CURVE, nullptr);
        const bool open = !sameDouble3(ring.back()->p, ring.front()->p);
        if (open) dataSetGEN3DStatus(curve, GEN3D_OPEN, true);
        const int32_t n = static_cast<int32_t>(ring.size()) - (open ? 0 : 1);
        curve->mesh.points = static_cast<POINT3D*>(Alloc(n, sizeof(POINT3D)));
        curve->mesh.pointCount = n;
        for (int32_t k = 0; k < n; ++k) curve->mesh.points[k] = toFloat(ring[k]->p);
        Cree_aretes_forme(curve);
        curves.push_back(curve);
    }
    curves.push_back(nullptr);
    GEN3D* result = curves.size() > 1 ? Group_GEN3D(curves.data()) : nullptr;
    for (GEN3D* c : curves)
        if (c != nullptr) Free_GEN3D(c);
    return result;
}
}  // namespace

namespace {
bool samePosition(const Point3d& a, const Point3d& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The clean-up of the result's topology at 0.001: vertices nearer each other than that, directly or through
// others, take one position, so that the mesh sees each such cluster as one point whatever order its points come
// in; the faces that collapse go.
bool snapNearVertices(BoolSolid* solid) {
    constexpr double reach = 0.001;
    Scratch<BoolVertex*> vertices;
    for (BoolFace* f = solid->faces; f != nullptr; f = f->next)
        forRing(f->ring, [&](BoolVertex* v) { vertices.push_back(v); });
    const int32_t n = static_cast<int32_t>(vertices.size());
    // Each distinct position once: most are shared by several faces.
    ExactKeyTable<3> positions(static_cast<size_t>(n));
    Scratch<int32_t> positionOf(static_cast<size_t>(n));
    Scratch<Point3d> distinct;
    for (int32_t i = 0; i < n; ++i) {
        const Point3d& p = vertices[i]->p;
        const double key[3] = {p.x, p.y, p.z};
        positionOf[i] = positions.insert(key);
        if (positionOf[i] == static_cast<int32_t>(distinct.size())) distinct.push_back(p);
    }
    const int32_t m = static_cast<int32_t>(distinct.size());
    Scratch<int32_t> root(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i) root[i] = i;
    auto find = [&](int32_t i) {
        while (root[i] != i) i = root[i] = root[root[i]];
        return i;
    };
    // Pairs nearer than the reach, found by a sweep along a direction slanted to every axis (faces in planes
    // of constant x, y or z do not crowd it); each cluster ends with its lowest number as root, whatever order
    // its pairs come in.
    constexpr Point3d slant{0.5337208, 0.6722186, 0.5130209};
    Scratch<double> along(static_cast<size_t>(m));
    Scratch<int32_t> order(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i) along[i] = dot(distinct[i], slant), order[i] = i;
    std::sort(order.begin(), order.end(), [&](int32_t x, int32_t y) { return along[x] < along[y]; });
    bool any = false;
    for (int32_t k = 0; k < m; ++k) {
        const int32_t i = order[k];
        const Point3d& p = distinct[i];
        for (int32_t l = k + 1; l < m && along[order[l]] - along[i] < reach; ++l) {
            const int32_t j = order[l];
            if (distance(p, distinct[j]) >= reach) continue;
            const int32_t a = find(i), b = find(j);
            if (a == b) continue;
            root[std::max(a, b)] = std::min(a, b);
            any = true;
        }
    }
    if (!any) return false;
    // Only points that were apart pinch a ring; a ring that already passed twice through a point (a bridged
    // hole) keeps its shape.
    ScratchMap<BoolVertex*, Point3d> before;
    for (int32_t i = 0; i < n; ++i)
        if (find(positionOf[i]) != positionOf[i] || root[positionOf[i]] != positionOf[i])
            before.emplace(vertices[i], vertices[i]->p);
    // Clusters that took in another point: their own points may pinch too.
    Scratch<uint8_t> grown(static_cast<size_t>(m), 0);
    for (int32_t i = 0; i < m; ++i)
        if (find(i) != i) grown[find(i)] = 1;
    for (int32_t i = 0; i < n; ++i)
        if (grown[positionOf[i]]) before.emplace(vertices[i], vertices[i]->p);
    auto original = [&](BoolVertex* v) {
        const auto found = before.find(v);
        return found != before.end() ? found->second : v->p;
    };
    for (int32_t i = 0; i < n; ++i) vertices[i]->p = distinct[find(positionOf[i])];
    // A ring that now passes twice through one point is cut there into loops; loops of fewer than three corners
    // go (a loop of two is a sliver whose two sides cancel).
    BoolFace** link = &solid->faces;
    Scratch<BoolVertex*> ring, stack;
    while (*link != nullptr) {
        BoolFace* f = *link;
        ring.clear();
        forRing(f->ring, [&](BoolVertex* v) {
            if (ring.empty() || !samePosition(ring.back()->p, v->p)) ring.push_back(v);
        });
        while (ring.size() > 1 && samePosition(ring.back()->p, ring.front()->p)) ring.pop_back();
        Scratch<BoolVertex*> loops;  // heads of the loops, the first the face's own
        auto close = [&](size_t from) {
            const size_t count = stack.size() - from;
            if (count >= 3) {
                for (size_t k = from; k + 1 < stack.size(); ++k) stack[k]->next = stack[k + 1];
                stack.back()->next = stack[from];
                loops.push_back(stack[from]);
            }
            stack.resize(from);
        };
        stack.clear();
        for (BoolVertex* v : ring) {
            size_t at = stack.size();
            for (size_t k = stack.size(); before.count(v) != 0 && k-- > 0;)
                if (samePosition(stack[k]->p, v->p) && !samePosition(original(stack[k]), original(v))) {
                    at = k;
                    break;
                }
            if (at < stack.size()) close(at);
            stack.push_back(v);
        }
        close(0);
        if (loops.empty()) {
            *link = f->next;
            continue;
        }
        f->ring = loops[0];
        for (size_t k = 1; k < loops.size(); ++k) {
            BoolFace* extra = NewBoolFace(f->copyByte, f->flags & ~kFaceBoxValid, loops[k], f->next);
            extra->a = f->a, extra->b = f->b, extra->c = f->c, extra->d = f->d;
            f->next = extra;
        }
        for (size_t k = 0; k < loops.size(); ++k) link = &(*link)->next;
    }
    return true;
}
}  // namespace

namespace {
// The mesh of a cleaned result: its positions are exact after the clean-up, so equal points are found by an
// exact table; each facet is wound to agree with its face's plane, which faces out of the result (a complemented
// face keeps its ring and flips its plane).
GEN3D* finishedMesh(BoolSolid* solid) {
    int32_t corners = 0, faces = 0;
    for (BoolFace* f = solid->faces; f != nullptr; f = f->next) {
        const int32_t n = CountBoolRing(f->ring);
        if (n >= 3) corners += n, ++faces;
    }
    ExactKeyTable<3> points(static_cast<size_t>(corners));
    Scratch<int32_t> list;
    list.reserve(static_cast<size_t>(corners) + faces);
    Scratch<int32_t> ring;
    int32_t kept = 0;
    for (BoolFace* f = solid->faces; f != nullptr; f = f->next) {
        ring.clear();
        forRing(f->ring, [&](BoolVertex* v) {
            const POINT3D p = toFloat(v->p);
            const double key[3] = {p.x, p.y, p.z};
            const int32_t index = points.insert(key);
            if (ring.empty() || ring.back() != index) ring.push_back(index);
        });
        while (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
        if (ring.size() < 3) continue;
        Point3d n;
        if (RingNormal(f->ring, &n) && dot(n, normalOf(*f)) < 0) std::reverse(ring.begin(), ring.end());
        list.push_back(static_cast<int32_t>(ring.size()));
        list.insert(list.end(), ring.begin(), ring.end());
        ++kept;
    }
    GEN3D* mesh = Init_GEN3D(GEN3D_SHAPE, nullptr);
    REP3D& m = mesh->mesh;
    Free(m.points);
    Free(m.facets);
    Free(m.projected);
    Free(m.selection.marks);
    m.selection = {0, nullptr};
    m.projected = nullptr;
    m.pointCount = points.size();
    m.points = m.pointCount > 0 ? static_cast<POINT3D*>(Alloc(m.pointCount, sizeof(POINT3D))) : nullptr;
    for (int32_t i = 0; i < m.pointCount; ++i) {
        const double* k = points.keyOf(i);
        m.points[i] = POINT3D{static_cast<float>(k[0]), static_cast<float>(k[1]), static_cast<float>(k[2])};
    }
    m.facetCount = kept;
    m.facetListLength = static_cast<int32_t>(list.size());
    m.facets = list.empty() ? nullptr : static_cast<int32_t*>(Alloc(m.facetListLength, sizeof(int32_t)));
    if (!list.empty()) std::memcpy(m.facets, list.data(), list.size() * sizeof(int32_t));
    Cree_aretes_forme(mesh);
    return mesh;
}
}  // namespace

GEN3D* BoolSolidToGEN3D(BoolSolid* solid, bool finish) {
    if (solid == nullptr || solid->faces == nullptr) return nullptr;
    if (solid->kind == kBoolCurves) return curvesToGEN3D(solid);
    if (finish) {
        // Pieces of neighbouring faces may end inside each other's edges (hole bridges, coplanar pieces): every
        // vertex goes into the edges it lies on, so that the mesh closes. Then the clean-up of near points, which
        // may move a point onto another edge.
        ConformUnpairedEdges(solid);
        if (snapNearVertices(solid)) ConformUnpairedEdges(solid);
        if (solid->faces == nullptr) return nullptr;
    }
    if (finish) return finishedMesh(solid);
    GEN3D* mesh = Init_GEN3D(GEN3D_SHAPE, nullptr);
    ADDFACES* builder = dataBeginAddFaces(mesh);
    Scratch<POINT4D> buffer;
    for (BoolFace* f = solid->faces; f != nullptr; f = f->next) {
        buffer.clear();
        forRing(f->ring, [&](BoolVertex* v) {
            const POINT3D p = toFloat(v->p);
            buffer.push_back(POINT4D{p.x, p.y, p.z, (v->flags & kVertexBridge) ? 1.0f : 0.0f});
        });
        if (buffer.size() < 3) continue;
        dataAddFaces(builder, buffer.data(), static_cast<int32_t>(buffer.size()));
    }
    dataCloseAddFaces(builder, nullptr);
    return mesh;
}

}  // namespace dalvex
