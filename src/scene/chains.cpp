// Walks of edge chains into curves: open and closed wires, and the open borders of shapes. The walks mark the
// points they pass with the visited bit of the selection marks.
#include <cstring>

#include "dalvex/scene.h"
#include "dalvex/selection.h"
#include "dalvex/topology.h"
#include "scene/backward.h"
#include "scene/builders.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"
#include "scene/mesh_check.h"
#include "scene/objects.h"

namespace dalvex {

namespace {

int32_t edgeCountAt(int32_t* const* table, int32_t i) {
    return table[i] == nullptr ? 0 : table[i][0];
}

bool hasBranch(const REP3D& mesh, int32_t* const* table) {
    for (int32_t i = 0; i < mesh.pointCount; ++i)
        if (edgeCountAt(table, i) > 2) return true;
    return false;
}

/// One walk's state shared by the exported walks: the table, the marks the walk writes, and where to look for
/// the next start (points before it are all visited).
struct Walk {
    GEN3D* mesh;
    int32_t* const* table;
    uint8_t* marks;
    int32_t openFrom = 0, anyFrom = 0;
};

bool visited(const Walk& w, int32_t p) {
    return (w.marks[p] & OCCUR_VISITED) != 0;
}

int32_t nextPoint(const Walk& w, int32_t i, int32_t previous) {
    const int32_t* list = w.table[i];
    if (list == nullptr || list[0] == 0) return -1;  // an isolated point ends its walk at once
    const EDGE* e = w.mesh->mesh.edges;
    const auto other = [&](int32_t edge) { return e[edge].first == i ? e[edge].second : e[edge].first; };
    if (previous < 0) return other(list[1]);
    for (int32_t k = 1; k <= list[0]; ++k) {
        const EDGE& edge = e[list[k]];
        if (edge.first == previous || edge.second == previous) continue;
        const int32_t p = other(list[k]);
        return p >= 0 && p < w.mesh->mesh.pointCount && visited(w, p) ? -1 : p;
    }
    return -1;
}

/// Walks one curve from the next start; NULL when every point is visited. `sequence` (when not NULL, room for
/// the point count) receives the mesh points in walk order and `length` their count.
GEN3D* walkOne(Walk& w, int32_t* map, int32_t* sequence, int32_t* length) {
    const REP3D& mesh = w.mesh->mesh;
    const int32_t n = mesh.pointCount;
    int32_t start = -1;
    bool open = true;
    for (; w.openFrom < n; ++w.openFrom)
        if (!visited(w, w.openFrom) && edgeCountAt(w.table, w.openFrom) == 1) {
            start = w.openFrom;
            break;
        }
    if (start < 0) {
        for (; w.anyFrom < n; ++w.anyFrom)
            if (!visited(w, w.anyFrom)) {
                start = w.anyFrom;
                break;
            }
        open = false;
    }
    if (start < 0) return nullptr;
    GEN3D* curve = Init_GEN3D(GEN3D_CURVE | GEN3D_OPEN, w.mesh);
    if (!open) curve->flags &= ~GEN3D_OPEN;
    resizePoints(*curve, n);
    int32_t count = 0;
    const auto take = [&](int32_t p) {
        w.marks[p] |= OCCUR_VISITED;
        curve->mesh.points[count] = mesh.points[p];
        if (map != nullptr) map[p] = count;
        if (sequence != nullptr) sequence[count] = p;
        ++count;
    };
    take(start);
    for (int32_t previous = -1, current = start, steps = 0; steps < n - 1; ++steps) {
        const int32_t next = nextPoint(w, current, previous);
        if (next < 0 || next >= n) break;
        take(next);
        previous = current;
        current = next;
    }
    resizePoints(*curve, count);
    if (count > 1) Cree_aretes_courbe(curve);
    sizeProjected(*curve);
    if (length != nullptr) *length = count;
    return curve;
}

/// Marks for a walk: the mesh's own when they stand for its points (so that they keep the visited bits), else a
/// temporary array.
uint8_t* walkMarks(GEN3D& mesh, bool own, bool& temporary) {
    temporary = !own || mesh.mesh.selection.marks == nullptr || !marksFollowPoints(mesh);
    if (!temporary) return mesh.mesh.selection.marks;
    return static_cast<uint8_t*>(Alloc(mesh.mesh.pointCount > 0 ? mesh.mesh.pointCount : 1, 1));
}

// A walk that finds nothing has still made its curve and freed it: the id and colour counters move as they do
// for a walk that finds one.
void spendCurve(const GEN3D& mesh) {
    Free_GEN3D(Init_GEN3D(GEN3D_CURVE | GEN3D_OPEN, &mesh));
}

GEN3D** walkAll(GEN3D& mesh, bool branching, int32_t* const* table, int32_t*** maps, const int32_t* source,
                GEN3D** result, int32_t& count, int32_t& room) {
    if (!branching && hasBranch(mesh.mesh, table)) {
        spendCurve(mesh);
        return result;
    }
    bool temporary = false;
    Walk w{&mesh, table, walkMarks(mesh, false, temporary)};
    int32_t* sequence =
        maps != nullptr ? static_cast<int32_t*>(Alloc(mesh.mesh.pointCount + 1, sizeof(int32_t))) : nullptr;
    int32_t mapCount = maps != nullptr ? entryCount(*maps) : 0, mapRoom = mapCount + 1;
    for (;;) {
        int32_t length = 0;
        GEN3D* curve = walkOne(w, nullptr, sequence, &length);
        if (curve == nullptr) break;
        result = appendObject(result, count, room, curve);
        if (maps != nullptr) {
            auto* own = static_cast<int32_t*>(Alloc(length, sizeof(int32_t)));
            for (int32_t k = 0; k < length; ++k) own[k] = source ? source[sequence[k]] : sequence[k];
            *maps = reinterpret_cast<int32_t**>(
                appendObject(reinterpret_cast<GEN3D**>(*maps), mapCount, mapRoom, reinterpret_cast<GEN3D*>(own)));
        }
    }
    Free(sequence);
    if (temporary) Free(w.marks);
    return result;
}

GEN3D** borders(GEN3D& object, int32_t*** maps, int32_t mask, GEN3D** result, int32_t& count, int32_t& room) {
    if (isGroup(object)) {
        for (GEN3D* child : children(object)) result = borders(*child, maps, mask, result, count, room);
        return result;
    }
    if (isCurve(object)) return appendObject(result, count, room, Copy_GEN3D(&object));
    if (!isShape(object)) return result;
    if (object.mesh.patch != nullptr) {
        GEN3D** frontier = Frontieres_Patch_REP3D(&object);
        for (GEN3D* curve : entries(frontier)) result = appendObject(result, count, room, curve);
        Free(frontier);
        return result;
    }
    REP3D& mesh = object.mesh;
    int32_t** vertexEdges = Cree_pts_aretes(&object);
    int32_t* pairs = Cree_aretes_facettes(&object, vertexEdges);
    FreeDblArray(reinterpret_cast<void**>(vertexEdges), mesh.pointCount);
    GEN3D* border = Init_GEN3D(GEN3D_SHAPE, &object);
    int32_t* newIndex = static_cast<int32_t*>(Alloc(mesh.pointCount > 0 ? mesh.pointCount : 1, sizeof(int32_t)));
    int32_t* source = static_cast<int32_t*>(Alloc(mesh.pointCount > 0 ? mesh.pointCount : 1, sizeof(int32_t)));
    for (int32_t i = 0; i < mesh.pointCount; ++i) newIndex[i] = -1;
    const auto renumber = [&](int32_t p) {
        if (newIndex[p] < 0) {
            source[border->mesh.pointCount] = p;
            newIndex[p] = appendPoint(*border, mesh.points[p]);
        }
        return newIndex[p];
    };
    for (int32_t e = 0; e < mesh.edgeCount; ++e) {
        if (pairs[2 * e + 1] != -1) continue;
        const EDGE& edge = mesh.edges[e];
        if (edge.first < 0 || edge.first >= mesh.pointCount || edge.second < 0 || edge.second >= mesh.pointCount)
            continue;
        // Without marks nothing is marked, so a mask keeps no edge.
        if (mask != 0 && (markOf(object, edge.first) & mask) == 0 && (markOf(object, edge.second) & mask) == 0)
            continue;
        const int32_t a = renumber(edge.first), b = renumber(edge.second);
        const int32_t at = border->mesh.edgeCount;
        resizeEdges(*border, at + 1);
        border->mesh.edges[at] = {a, b};
    }
    Free(pairs);
    Free(newIndex);
    int32_t** table = Cree_pts_aretes(border);
    result = walkAll(*border, false, table, maps, source, result, count, room);
    FreeDblArray(reinterpret_cast<void**>(table), border->mesh.pointCount);
    Free(source);
    Free_GEN3D(border);
    return result;
}

}  // namespace

}  // namespace dalvex

using namespace dalvex;

int32_t Autre_voisin(GEN3D* mesh, int32_t i, int32_t* const* vertexEdges, int32_t previous) {
    if (mesh == nullptr || vertexEdges == nullptr || i < 0 || i >= mesh->mesh.pointCount) return -1;
    bool temporary = false;
    // The visited bits are read where the walks write them; a mesh without point marks has none set.
    uint8_t* marks = marksFollowPoints(*mesh) ? mesh->mesh.selection.marks : nullptr;
    if (marks == nullptr) {
        marks = static_cast<uint8_t*>(Alloc(mesh->mesh.pointCount, 1));
        temporary = true;
    }
    Walk w{mesh, vertexEdges, marks};
    const int32_t next = nextPoint(w, i, previous);
    if (temporary) Free(marks);
    return next;
}

GEN3D* Ordonne_courbe(GEN3D* mesh, bool branching, int32_t* map, int32_t* const* vertexEdges) {
    if (mesh == nullptr) return nullptr;
    const int32_t n = mesh->mesh.pointCount;
    if (map != nullptr)
        for (int32_t i = 0; i < n; ++i) map[i] = -1;
    int32_t** own = vertexEdges == nullptr ? Cree_pts_aretes(mesh) : nullptr;
    int32_t* const* table = own != nullptr ? own : vertexEdges;
    GEN3D* curve = nullptr;
    if (branching || !hasBranch(mesh->mesh, table)) {
        bool temporary = false;
        Walk w{mesh, table, walkMarks(*mesh, true, temporary)};
        curve = walkOne(w, map, nullptr, nullptr);
        if (temporary) Free(w.marks);
    }
    if (curve == nullptr) spendCurve(*mesh);
    if (own != nullptr) FreeDblArray(reinterpret_cast<void**>(own), n);
    return curve;
}

GEN3D** Ordonne_array(GEN3D* mesh, bool branching) {
    if (mesh == nullptr) return nullptr;
    int32_t** table = Cree_pts_aretes(mesh);
    int32_t count = 0, room = 0;
    // A private mark array: the mesh's selection keeps no visited bits from this walk.
    GEN3D** result = walkAll(*mesh, branching, table, nullptr, nullptr, nullptr, count, room);
    FreeDblArray(reinterpret_cast<void**>(table), mesh->mesh.pointCount);
    return finishObjectArray(result, count);
}

GEN3D** Cree_ligne3d_bord(GEN3D* object, int32_t*** maps, int32_t mask) {
    if (object == nullptr || !soundTree(object)) return nullptr;
    int32_t count = 0, room = 0;
    GEN3D** result = borders(*object, maps, mask, nullptr, count, room);
    return finishObjectArray(result, count);
}
