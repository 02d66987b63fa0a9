// The face builder: facets given as coordinates become a shape whose equal points (in the tolerant point order)
// share one index and whose edges are unique. Points go through a sorted set, which numbers them in order of
// first insertion; edges, in order of first use, through a short list of the edges at their lower-numbered point
// (a point's neighbours are added while the facets around it are, so its list is still in the cache), the edges
// beyond a list's room through a hash of unordered pairs.
#include <cstring>

#include "dalvex/containers.h"
#include "dalvex/topology.h"
#include "geometry/vector.h"
#include "scene/hash_index.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"
#include "scene/mesh_check.h"

/// The edges listed at a point: the higher-numbered ends of the first few, and how many there are in all.
struct EdgesAtPoint {
    static constexpr int32_t kRoom = 5;
    int32_t others[kRoom];
    int32_t count;
};

struct ADDFACES {
    DICHO* points;
    dalvex::scene::KeyIndex* edgeIndex;  // the edges beyond a point's room
    EdgesAtPoint* atPoint;
    int32_t atPointRoom;
    EDGE* edges;
    int32_t edgeCount, edgeRoom;
    GEN3D* shape;
    int32_t* facets;
    int32_t listLength, listRoom, facetCount;
};

namespace dalvex {

namespace {

int32_t comparePointRecords(const void* stored, const void* candidate) {
    return comparePoints(*static_cast<const POINT3D*>(stored), *static_cast<const POINT3D*>(candidate));
}

// Whether the edge joining a and b (a < b) is new, recording it when so.
bool newEdge(ADDFACES& b, int32_t low, int32_t high) {
    if (low >= b.atPointRoom) {
        int32_t room = b.atPointRoom < 256 ? 256 : b.atPointRoom;
        while (room <= low) room *= 2;
        b.atPoint = static_cast<EdgesAtPoint*>(Realloc(b.atPoint, room * static_cast<int32_t>(sizeof(EdgesAtPoint))));
        for (int32_t p = b.atPointRoom; p < room; ++p) b.atPoint[p].count = 0;
        b.atPointRoom = room;
    }
    EdgesAtPoint& at = b.atPoint[low];
    const int32_t listed = at.count < EdgesAtPoint::kRoom ? at.count : EdgesAtPoint::kRoom;
    for (int32_t k = 0; k < listed; ++k)
        if (at.others[k] == high) return false;
    if (at.count < EdgesAtPoint::kRoom) {
        at.others[at.count++] = high;
        return true;
    }
    if (b.edgeIndex->insert(scene::unorderedKey(low, high), b.edgeCount) != b.edgeCount) return false;
    ++at.count;
    return true;
}

void addEdge(ADDFACES& b, int32_t from, int32_t to) {
    if (from == to) return;
    if (!newEdge(b, from < to ? from : to, from < to ? to : from)) return;
    if (b.edgeCount == b.edgeRoom) {
        b.edgeRoom = b.edgeRoom < 64 ? 64 : b.edgeRoom * 2;
        b.edges = static_cast<EDGE*>(Realloc(b.edges, b.edgeRoom * static_cast<int32_t>(sizeof(EDGE))));
    }
    b.edges[b.edgeCount++] = {from, to};
}

// The builder's facet list is the target's, kept in step after each addition.
int32_t* openFacet(ADDFACES& b, int32_t n) {
    const int32_t needed = b.listLength + 1 + n;
    if (needed > b.listRoom) {
        int32_t room = b.listRoom < 256 ? 256 : b.listRoom;
        while (room < needed) room *= 2;
        b.facets = static_cast<int32_t*>(Realloc(b.facets, room * static_cast<int32_t>(sizeof(int32_t))));
        b.listRoom = room;
    }
    int32_t* entry = b.facets + b.listLength;
    entry[0] = n;
    b.listLength = needed;
    ++b.facetCount;
    REP3D& mesh = b.shape->mesh;
    mesh.facets = b.facets;
    mesh.facetListLength = b.listLength;
    mesh.facetCount = b.facetCount;
    return entry;
}

}  // namespace

}  // namespace dalvex

using namespace dalvex;

ADDFACES* dataBeginAddFaces(GEN3D* shape) {
    auto* b = static_cast<ADDFACES*>(Alloc(1, sizeof(ADDFACES)));
    b->points = dichoNew(static_cast<int32_t>(sizeof(POINT4D)), 50, comparePointRecords);
    b->edgeIndex = static_cast<scene::KeyIndex*>(Alloc(1, sizeof(scene::KeyIndex)));
    *b->edgeIndex = scene::KeyIndex(256);
    b->shape = shape;
    // The target starts empty: whatever list it held is given up here.
    freeOwned(shape->mesh.facets);
    shape->mesh.facets = nullptr;
    shape->mesh.facetListLength = shape->mesh.facetCount = 0;
    return b;
}

int32_t* dataAddFaces(ADDFACES* b, const POINT4D* pts, int32_t n) {
    if (b == nullptr || pts == nullptr || n < 1) return nullptr;
    for (int32_t i = 0; i < n; ++i)
        if (!finitePoint({pts[i].x, pts[i].y, pts[i].z})) return refuseUnsound<int32_t*>(nullptr);
    int32_t* entry = openFacet(*b, n);
    for (int32_t i = 0; i < n; ++i) entry[1 + i] = dichoInsert(b->points, &pts[i]);
    for (int32_t i = 0; i + 1 < n; ++i) addEdge(*b, entry[1 + i], entry[2 + i]);
    addEdge(*b, entry[n], entry[1]);
    return entry;
}

void dataCloseAddFaces(ADDFACES* b, float** fourth) {
    if (b == nullptr) return;
    GEN3D& shape = *b->shape;
    REP3D& mesh = shape.mesh;
    int32_t count = 0;
    auto* records = static_cast<POINT4D*>(dichoClose(b->points, &count));
    float* values = count > 0 ? static_cast<float*>(Alloc(count, sizeof(float))) : nullptr;
    POINT3D* const points = count > 0 ? static_cast<POINT3D*>(Alloc(count, sizeof(POINT3D))) : nullptr;
    if (b->edgeCount > 0 && b->edgeCount != b->edgeRoom)
        b->edges = static_cast<EDGE*>(Realloc(b->edges, b->edgeCount * static_cast<int32_t>(sizeof(EDGE))));
    if (b->listLength > 0 && b->listLength != b->listRoom)
        b->facets = static_cast<int32_t*>(Realloc(b->facets, b->listLength * static_cast<int32_t>(sizeof(int32_t))));
    // From here on nothing allocates: the shape's old arrays go, whichever table holds them, and its new ones join
    // the shape's own table.
    freeOwned(mesh.points);
    freeOwned(mesh.projected);
    freeOwned(mesh.selection.marks);
    mesh.selection = {0, nullptr};
    mesh.projected = nullptr;
    mesh.points = placed(shape, points);
    for (int32_t i = 0; i < count; ++i) {
        mesh.points[i] = {records[i].x, records[i].y, records[i].z};
        values[i] = records[i].t;
    }
    mesh.pointCount = count;
    Free(records);
    if (fourth != nullptr)
        *fourth = values;
    else
        Free(values);
    freeOwned(mesh.edges);
    freeOwned(mesh.breaks);
    mesh.breaks = nullptr;
    mesh.edges = b->edgeCount > 0 ? placed(shape, b->edges) : nullptr;
    if (b->edgeCount == 0) Free(b->edges);
    mesh.edgeCount = b->edgeCount;
    mesh.facets = placed(shape, b->facets);
    mesh.facetListLength = b->listLength;
    mesh.facetCount = b->facetCount;
    b->edgeIndex->release();
    Free(b->edgeIndex);
    Free(b->atPoint);
    Free(b);
}
