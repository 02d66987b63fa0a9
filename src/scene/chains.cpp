// Walks of edge chains into curves: open and closed wires, and the open borders of shapes. The walks mark the
// points they pass with the visited bit of the selection marks.
#include <algorithm>
#include <cstring>

#include "dalvex/scene.h"
#include "dalvex/selection.h"
#include "dalvex/topology.h"
#include "garbymgr/scratch.h"
#include "scene/backward.h"
#include "scene/builders.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"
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

// Where border loops touch at a point, the border walk would meet a branch. The border is walked here as closed
// walks, and every time a walk comes back to a point it has passed, the loop it made since is split off: that
// loop's two edges at each point it shares get a copy of the point of their own. `ends` receives, for each border
// edge (in `borderEdges` order), the walk's point number of each end: the mesh point, or a copy, numbered from
// the mesh's point count on; `copies` receives the source point of each copy.
void splitTouchingLoops(const REP3D& mesh, const Scratch<int32_t>& borderEdges, Scratch<EDGE>& ends,
                        Scratch<int32_t>& copies) {
    const int32_t m = static_cast<int32_t>(borderEdges.size()), n = mesh.pointCount;
    ends.resize(countOf(m));
    Scratch<int32_t> degree(countOf(n) + 1, 0);
    for (int32_t i = 0; i < m; ++i) {
        ends[i] = mesh.edges[borderEdges[i]];
        ++degree[ends[i].first + 1];
        if (ends[i].second != ends[i].first) ++degree[ends[i].second + 1];
    }
    bool branches = false;
    for (int32_t v = 0; v < n; ++v) branches = branches || degree[v + 1] > 2;
    if (!branches) return;
    // The border edges at each point, in edge order.
    Scratch<int32_t> firstAt(degree), incident(countOf(2 * m));
    for (int32_t v = 0; v < n; ++v) firstAt[v + 1] += firstAt[v];
    Scratch<int32_t> fill(firstAt.begin(), firstAt.end() - 1);
    for (int32_t i = 0; i < m; ++i) {
        incident[fill[ends[i].first]++] = i;
        if (ends[i].second != ends[i].first) incident[fill[ends[i].second]++] = i;
    }
    const auto degreeOf = [&](int32_t v) { return firstAt[v + 1] - firstAt[v]; };
    Scratch<uint8_t> used(countOf(m), 0);
    Scratch<int32_t> loopsAt(countOf(n), 0), onPath(countOf(n), -1), nextFree(firstAt.begin(), firstAt.end() - 1);
    Scratch<int32_t> pathPoints, pathEdges;  // pathEdges[k] joins pathPoints[k] and pathPoints[k + 1]
    const auto otherEnd = [&](int32_t edge, int32_t v) {
        const EDGE& e = mesh.edges[borderEdges[edge]];
        return e.first == v ? e.second : e.first;
    };
    const auto give = [&](int32_t edge, int32_t v, int32_t point) {
        EDGE& e = ends[edge];
        const EDGE& at = mesh.edges[borderEdges[edge]];
        if (at.first == v)
            e.first = point;
        else if (at.second == v)
            e.second = point;
    };
    // The loop from path position `from` to the end, closed by `closing`, gets its own copies at shared points.
    const auto splitOff = [&](size_t from, int32_t closing) {
        for (size_t k = from; k < pathPoints.size(); ++k) {
            const int32_t v = pathPoints[k];
            const int32_t before = k == from ? closing : pathEdges[k - 1];
            const int32_t after = k + 1 < pathPoints.size() ? pathEdges[k] : closing;
            if (degreeOf(v) <= 2 || loopsAt[v]++ == 0 || before == after) continue;
            const int32_t copy = n + static_cast<int32_t>(copies.size());
            copies.push_back(v);
            give(before, v, copy);
            give(after, v, copy);
        }
    };
    const auto unusedAt = [&](int32_t v) {
        while (nextFree[v] < firstAt[v + 1] && used[incident[nextFree[v]]]) ++nextFree[v];
        return nextFree[v] < firstAt[v + 1] ? incident[nextFree[v]] : -1;
    };
    for (int32_t startEdge = 0; startEdge < m; ++startEdge) {
        if (used[startEdge]) continue;
        pathPoints.assign(1, ends[startEdge].first);
        pathEdges.clear();
        onPath[pathPoints[0]] = 0;
        for (;;) {
            const int32_t at = pathPoints.back(), edge = unusedAt(at);
            if (edge < 0) break;
            used[edge] = 1;
            const int32_t next = otherEnd(edge, at);
            if (onPath[next] >= 0) {
                const size_t from = static_cast<size_t>(onPath[next]);
                splitOff(from, edge);
                for (size_t k = from + 1; k < pathPoints.size(); ++k) onPath[pathPoints[k]] = -1;
                pathPoints.resize(from + 1);
                pathEdges.resize(from);
            } else {
                onPath[next] = static_cast<int32_t>(pathPoints.size());
                pathEdges.push_back(edge);
                pathPoints.push_back(next);
            }
        }
        // A walk stuck away from where it began is an open chain; it keeps the points it passes.
        for (int32_t v : pathPoints) onPath[v] = -1;
    }
    // Open chains through a point that loops also kept: the ends beyond two go, two by two, to copies.
    Scratch<int32_t> kept(countOf(n), 0), spare(countOf(n), -1);
    for (int32_t i = 0; i < m; ++i)
        for (int32_t* end : {&ends[i].first, &ends[i].second}) {
            const int32_t v = *end;
            if (v >= n || ++kept[v] <= 2) continue;
            if (spare[v] < 0) {
                spare[v] = n + static_cast<int32_t>(copies.size());
                copies.push_back(v);
                *end = spare[v];
            } else {
                *end = spare[v];
                spare[v] = -1;
            }
        }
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
    // An edge is a border when fewer than two facet sides run along it (the second of its facet pairs is -1):
    // the sides are counted through one sorted array of their ends.
    const auto key = [](int32_t a, int32_t b) {
        return a < b ? uint64_t(uint32_t(a)) << 32 | uint32_t(b) : uint64_t(uint32_t(b)) << 32 | uint32_t(a);
    };
    Scratch<uint64_t> sides;
    sides.reserve(countOf(mesh.facetListLength));
    for (ConstFacet facet : facets(std::as_const(mesh)))
        for (int32_t k = 0, n = facet.size(); k < n; ++k)
            if (facet[k] != facet[(k + 1) % n]) sides.push_back(key(facet[k], facet[(k + 1) % n]));
    std::sort(sides.begin(), sides.end());
    Scratch<int32_t> borderEdges;
    for (int32_t e = 0; e < mesh.edgeCount; ++e) {
        const EDGE& edge = mesh.edges[e];
        const auto run = std::equal_range(sides.begin(), sides.end(), key(edge.first, edge.second));
        if (run.second - run.first >= 2) continue;
        if (edge.first < 0 || edge.first >= mesh.pointCount || edge.second < 0 || edge.second >= mesh.pointCount)
            continue;
        // Without marks nothing is marked, so a mask keeps no edge.
        if (mask != 0 && (markOf(object, edge.first) & mask) == 0 && (markOf(object, edge.second) & mask) == 0)
            continue;
        borderEdges.push_back(e);
    }
    Scratch<EDGE> ends;
    Scratch<int32_t> copies;
    splitTouchingLoops(mesh, borderEdges, ends, copies);

    GEN3D* border = Init_GEN3D(GEN3D_SHAPE, &object);
    const int32_t all = mesh.pointCount + static_cast<int32_t>(copies.size());
    int32_t* newIndex = static_cast<int32_t*>(Alloc(all > 0 ? all : 1, sizeof(int32_t)));
    int32_t* source = static_cast<int32_t*>(Alloc(all > 0 ? all : 1, sizeof(int32_t)));
    for (int32_t i = 0; i < all; ++i) newIndex[i] = -1;
    const auto renumber = [&](int32_t p) {
        if (newIndex[p] < 0) {
            const int32_t from = p < mesh.pointCount ? p : copies[p - mesh.pointCount];
            source[border->mesh.pointCount] = from;
            newIndex[p] = appendPoint(*border, mesh.points[from]);
        }
        return newIndex[p];
    };
    for (const EDGE& edge : ends) {
        const int32_t a = renumber(edge.first), b = renumber(edge.second);
        const int32_t at = border->mesh.edgeCount;
        resizeEdges(*border, at + 1);
        border->mesh.edges[at] = {a, b};
    }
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
    if (object == nullptr) return nullptr;
    int32_t count = 0, room = 0;
    GEN3D** result = borders(*object, maps, mask, nullptr, count, room);
    return finishObjectArray(result, count);
}
