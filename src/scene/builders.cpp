// Mesh builders: points, edges and facets one at a time, edges rebuilt from facets, curves from points, and the
// removal of points and edges.
#include <algorithm>
#include <cstring>
#include <utility>

#include "dalvex/host.h"
#include "dalvex/scene.h"
#include "dalvex/topology.h"
#include "garbymgr/scratch.h"
#include "scene/builders.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"
#include "scene/mesh_check.h"
#include "scene/objects.h"
#include "scene/point_math.h"

namespace dalvex {

namespace {

/// Message 19 of kind 3: the title of the edge rebuilding progress.
constexpr MessageId kEdgeProgress = 0x1303;

bool hasEdge(const REP3D& mesh, int32_t a, int32_t b) {
    for (const EDGE& e : edges(mesh))
        if ((e.first == a && e.second == b) || (e.first == b && e.second == a)) return true;
    return false;
}

GEN3D* withoutUnusedVertices(const GEN3D& object);

GEN3D* rebuildGroup(const GEN3D& group) {
    int32_t count = 0, room = 0;
    GEN3D** parts = nullptr;
    for (const GEN3D* child : children(group)) parts = appendObject(parts, count, room, withoutUnusedVertices(*child));
    if (count == 0) return Copy_GEN3D(&group);  // an empty subgroup stays as it is
    GEN3D* rebuilt = Group_GEN3D(parts);
    Free_Array_GEN3D(parts);
    Free(parts);
    return rebuilt;
}

GEN3D* withoutUnusedVertices(const GEN3D& object) {
    if (isGroup(object)) return rebuildGroup(object);
    GEN3D* copy = Copy_GEN3D(&object);
    if (!isShapeOrCurve(*copy) || copy->mesh.pointCount == 0) return copy;
    REP3D& mesh = copy->mesh;
    auto* used = static_cast<uint8_t*>(Alloc(mesh.pointCount, 1));
    const auto use = [&](int32_t p) {
        if (p >= 0 && p < mesh.pointCount) used[p] = 1;
    };
    for (const EDGE& e : edges(mesh)) {
        use(e.first);
        use(e.second);
    }
    // A facet's corners are in use too: a shape whose edges were never built keeps its points.
    for (ConstFacet facet : facets(std::as_const(mesh)))
        for (const int32_t p : facet) use(p);
    compactPoints(*copy, used);
    Free(used);
    return copy;
}

}  // namespace

int32_t appendPoint(GEN3D& mesh, const POINT3D& point) {
    const int32_t at = mesh.mesh.pointCount;
    resizePoints(mesh, at + 1);
    mesh.mesh.points[at] = point;
    return at;
}

void rebuildEdges(GEN3D& object, bool progress) {
    REP3D& mesh = object.mesh;
    const int32_t oldCount = mesh.edgeCount;
    // Every side is put in the bucket of its lower end (a counting sort, so the work stays near the points'
    // order instead of hopping through a hash table); sorting each bucket by (other end, position) finds the
    // first occurrence of every edge, and the edges come out in the order of those first occurrences.
    const int32_t pointCount = mesh.pointCount > 0 ? mesh.pointCount : 0;
    Scratch<int32_t> start(static_cast<size_t>(pointCount) + 1, 0);
    int32_t sideCount = 0;
    for (ConstFacet facet : facets(std::as_const(mesh)))
        for (const Side side : sides(facet)) {
            if (side.from == side.to) continue;
            // A side to a point the mesh does not have makes no edge.
            const int32_t lo = side.from < side.to ? side.from : side.to;
            const int32_t hi = side.from < side.to ? side.to : side.from;
            if (lo < 0 || hi >= pointCount) continue;
            ++start[static_cast<size_t>(lo) + 1];
            ++sideCount;
        }
    for (int32_t p = 0; p < pointCount; ++p) start[p + 1] += start[p];
    struct Entry {
        int32_t other, position;
    };
    Scratch<Entry> bucket(static_cast<size_t>(sideCount));
    Scratch<int32_t> fill(start.begin(), start.end() - 1);
    Scratch<EDGE> sidesInOrder(static_cast<size_t>(sideCount));
    if (progress) _DVEX_InitWait(kEdgeProgress, 1, mesh.facetCount, 0);
    int32_t number = 0, position = 0;
    for (ConstFacet facet : facets(std::as_const(mesh))) {
        if (progress) _DVEX_DoWait(number + 1);
        ++number;
        for (const Side side : sides(facet)) {
            if (side.from == side.to) continue;
            const int32_t lo = side.from < side.to ? side.from : side.to;
            const int32_t hi = side.from < side.to ? side.to : side.from;
            if (lo < 0 || hi >= pointCount) continue;
            bucket[static_cast<size_t>(fill[lo]++)] = {hi, position};
            sidesInOrder[static_cast<size_t>(position++)] = {side.from, side.to};
        }
    }
    Scratch<uint8_t> first(static_cast<size_t>(sideCount), 0);
    for (int32_t p = 0; p < pointCount; ++p) {
        Entry* b = bucket.data() + start[p];
        Entry* e = bucket.data() + start[p + 1];
        std::sort(b, e, [](const Entry& x, const Entry& y) {
            return x.other != y.other ? x.other < y.other : x.position < y.position;
        });
        for (Entry* x = b; x < e; ++x)
            if (x == b || x[-1].other != x->other) first[static_cast<size_t>(x->position)] = 1;
    }
    int32_t count = 0;
    for (int32_t k = 0; k < sideCount; ++k) count += first[static_cast<size_t>(k)];
    EDGE* list = count > 0 ? static_cast<EDGE*>(Alloc(count, sizeof(EDGE))) : nullptr;
    for (int32_t k = 0, at = 0; k < sideCount; ++k)
        if (first[static_cast<size_t>(k)]) list[at++] = sidesInOrder[static_cast<size_t>(k)];
    if (progress) _DVEX_CloseWait();
    freeOwned(mesh.edges);
    mesh.edges = placed(object, list);
    mesh.edgeCount = count;
    // The break bytes follow the new count: rebuilt from unchanged facets, the edges come out as they were and
    // keep their records; added edges take the default one.
    resizeBreaks(object, oldCount, count);
}

}  // namespace dalvex

using namespace dalvex;

int32_t Cree_point_forme(GEN3D* mesh, const POINT3D* point) {
    if (!finitePoint(*point)) return refuseUnsound(-1);
    for (int32_t i = 0; i < mesh->mesh.pointCount; ++i)
        if (scene::samePoint(mesh->mesh.points[i], *point)) return i;
    return appendPoint(*mesh, *point);
}

void Cree_arete_forme(GEN3D* mesh, int32_t a, int32_t b) {
    if (!namesPoint(mesh->mesh, a) || !namesPoint(mesh->mesh, b)) return noteUnsound();
    // A side between a point and itself makes no edge.
    if (a == b || hasEdge(mesh->mesh, a, b)) return;
    const int32_t at = mesh->mesh.edgeCount;
    resizeEdges(*mesh, at + 1);
    mesh->mesh.edges[at] = {a, b};
}

void Cree_facette_forme(GEN3D* mesh, int32_t n, const int32_t* indices) {
    if (n < 1 || indices == nullptr) return noteUnsound();
    for (int32_t i = 0; i < n; ++i)
        if (!namesPoint(mesh->mesh, indices[i])) return noteUnsound();
    REP3D& body = mesh->mesh;
    // The sides that make new edges, each once, in the order Cree_arete_forme would add them.
    Scratch<EDGE> added;
    for (int32_t i = 0; i < n; ++i) {
        const EDGE side{indices[i], indices[(i + 1) % n]};
        if (side.first == side.second || hasEdge(body, side.first, side.second)) continue;
        const bool repeated = std::any_of(added.begin(), added.end(), [&](const EDGE& e) {
            return (e.first == side.first && e.second == side.second) ||
                   (e.first == side.second && e.second == side.first);
        });
        if (!repeated) added.push_back(side);
    }
    // Room first, then the facet and its edges: a raise while the arrays grow leaves the object as it was.
    const int32_t edgesBefore = body.edgeCount;
    reserveEdges(*mesh, edgesBefore + static_cast<int32_t>(added.size()));
    int32_t* entry = reserveFacets(*mesh, 1 + n);
    entry[0] = n;
    if (n > 0) std::memcpy(entry + 1, indices, static_cast<size_t>(n) * sizeof(int32_t));
    body.facetListLength += 1 + n;
    ++body.facetCount;
    for (const EDGE& e : added) body.edges[body.edgeCount++] = e;
}

void Cree_aretes_courbe(GEN3D* curve) {
    const int32_t n = curve->mesh.pointCount;
    int32_t count = (curve->flags & GEN3D_OPEN) != 0 ? n - 1 : n;
    if (count < 0) count = 0;  // an open curve without points has no edge, not -1
    // The edges of a polyline are always (i, i + 1): the break records of the edges kept still hold.
    resizeEdges(*curve, count);
    for (int32_t i = 0; i < count; ++i) curve->mesh.edges[i] = {i, (i + 1) % n};
}

void Cree_aretes_forme(GEN3D* mesh) {
    if (mesh == nullptr) return;
    if (isCurve(*mesh)) return Cree_aretes_courbe(mesh);
    rebuildEdges(*mesh, true);
}

GEN3D* Cree_forme_courbe(const POINT3D* points, int32_t n, int32_t type) {
    if (points != nullptr && !finitePoints(points, n)) return refuseUnsound<GEN3D*>(nullptr);
    GEN3D* curve = Init_GEN3D(GEN3D_CURVE | (type == 1 ? GEN3D_OPEN : 0u), nullptr);
    if (n > 0 && points != nullptr) {
        resizePoints(*curve, n);
        std::memcpy(curve->mesh.points, points, static_cast<size_t>(n) * sizeof(POINT3D));
    }
    curve->mesh.pointsPerRow = n > 0 ? n : 0;
    Cree_aretes_courbe(curve);
    Update_Box_GEN3D(curve);
    return curve;
}

void Supprime_point_forme(GEN3D* mesh, int32_t i) {
    if (mesh == nullptr || i < 0 || i >= mesh->mesh.pointCount) return;
    auto* keep = static_cast<uint8_t*>(Alloc(mesh->mesh.pointCount, 1));
    std::memset(keep, 1, static_cast<size_t>(mesh->mesh.pointCount));
    keep[i] = 0;
    compactPoints(*mesh, keep);
    Free(keep);
}

void Supprime_arete_forme(GEN3D* mesh, int32_t a, int32_t b) {
    if (mesh == nullptr) return;
    for (int32_t e = 0; e < mesh->mesh.edgeCount; ++e) {
        const EDGE& edge = mesh->mesh.edges[e];
        if ((edge.first == a && edge.second == b) || (edge.first == b && edge.second == a))
            return removeEdgeAt(*mesh, e);
    }
}

GEN3D* removeUnusedVertices(const GEN3D* object) {
    return object == nullptr || !soundOrRaise(object) ? nullptr : withoutUnusedVertices(*object);
}
