// Welding: polylines into chains through their shared end points, meshes into one mesh whose equal points are
// merged, NURBS curves and patches by the NURBS welders.
#include <cstring>

#include "dalvex/geometry.h"
#include "dalvex/memory.h"
#include "dalvex/nurbs_shapes.h"
#include "dalvex/scene.h"
#include "dalvex/sections.h"
#include "dalvex/stamps.h"
#include "dalvex/topology.h"
#include "dalvex/welding.h"
#include "garbymgr/scratch.h"
#include "geometry/spatial_index.h"
#include "geometry/tolerant_sort.h"
#include "geometry/vector.h"
#include "mesh/diagnostics.h"
#include "mesh/peer_calls.h"
#include "mesh/point_groups.h"
#include "mesh/welding_steps.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"

namespace dalvex {
namespace {

GEN3D** objectArray(const Scratch<GEN3D*>& objects) {
    GEN3D** array = static_cast<GEN3D**>(Alloc(static_cast<int32_t>(objects.size()) + 1, sizeof(GEN3D*)));
    for (size_t i = 0; i < objects.size(); ++i) array[i] = objects[i];
    array[objects.size()] = nullptr;
    return array;
}

// ---------------------------------------------------------------- curves

struct CurveGraph {
    Scratch<POINT3D> points;  // distinct end points, in the sorted order of the insertion
    Scratch<EDGE> edges;      // every input edge, ends renumbered
};

// The end points go into one sorted array, equal ones once (the first inserted stays). The renumbering of the
// edge ends is done once at the end, through a grid, instead of at every insertion.
void mergeEndPoints(GEN3D** curves, CurveGraph& graph) {
    int32_t total = 0;
    for (int32_t c = 0; curves[c]; ++c) total += 2 * curves[c]->mesh.edgeCount;
    graph.points.resize(countOf(total) + 1);
    int32_t count = 0;
    for (int32_t c = 0; curves[c]; ++c) {
        const REP3D& mesh = curves[c]->mesh;
        for (const EDGE& e : edges(mesh)) {
            for (int32_t end : {e.first, e.second}) {
                if (end < 0 || end >= mesh.pointCount) continue;
                bool moved = false;
                Insere_point_trie(graph.points.data(), &mesh.points[end], &moved, &count);
            }
        }
    }
    graph.points.resize(countOf(count));
    PointGrid grid(kPointTolerance);
    for (int32_t i = 0; i < count; ++i) grid.add(graph.points[i], i);
    for (int32_t c = 0; curves[c]; ++c) {
        const REP3D& mesh = curves[c]->mesh;
        for (const EDGE& e : edges(mesh)) {
            if (e.first < 0 || e.first >= mesh.pointCount || e.second < 0 || e.second >= mesh.pointCount) continue;
            graph.edges.push_back(EDGE{grid.find(mesh.points[e.first]), grid.find(mesh.points[e.second])});
        }
    }
}

// Walks the chains: each starts at the first point (in sorted order) with exactly one unused edge, else at the
// first point with any, and follows unused edges in edge order until it is stuck. Every edge is used once, so
// no edge is lost to a point visited before; a chain is closed only when its last edge comes back to its start.
void walkChains(const CurveGraph& graph, Scratch<GEN3D*>& chains) {
    const int32_t n = static_cast<int32_t>(graph.points.size()), m = static_cast<int32_t>(graph.edges.size());
    Scratch<int32_t> firstAt(countOf(n) + 1, 0), incident(countOf(2 * m));
    for (const EDGE& e : graph.edges) {
        ++firstAt[e.first + 1];
        ++firstAt[e.second + 1];
    }
    for (int32_t i = 0; i < n; ++i) firstAt[i + 1] += firstAt[i];
    Scratch<int32_t> fill(firstAt.begin(), firstAt.end() - 1);
    for (int32_t k = 0; k < m; ++k) {
        incident[fill[graph.edges[k].first]++] = k;
        if (graph.edges[k].second != graph.edges[k].first) incident[fill[graph.edges[k].second]++] = k;
    }
    Scratch<uint8_t> used(countOf(m), 0);
    Scratch<int32_t> unusedDegree(countOf(n), 0);
    for (int32_t i = 0; i < n; ++i) unusedDegree[i] = fill[i] - firstAt[i];
    int32_t remaining = m;
    auto nextEdge = [&](int32_t point) {
        for (int32_t k = firstAt[point]; k < fill[point]; ++k)
            if (!used[incident[k]]) return incident[k];
        return -1;
    };
    auto useEdge = [&](int32_t k) {
        used[k] = 1;
        --remaining;
        --unusedDegree[graph.edges[k].first];
        if (graph.edges[k].second != graph.edges[k].first) --unusedDegree[graph.edges[k].second];
    };
    Scratch<POINT3D> chain;
    int32_t scanOpen = 0, scanAny = 0;
    while (remaining > 0) {
        while (scanOpen < n && unusedDegree[scanOpen] != 1) ++scanOpen;
        int32_t start = scanOpen;
        if (start >= n) {
            while (scanAny < n && unusedDegree[scanAny] == 0) ++scanAny;
            start = scanAny;
        }
        // An open end found later may appear once edges are used: rescan from the start of the table then.
        chain.clear();
        chain.push_back(graph.points[start]);
        int32_t at = start;
        bool closed = false;
        for (int32_t k = nextEdge(at); k >= 0; k = nextEdge(at)) {
            useEdge(k);
            at = graph.edges[k].first == at ? graph.edges[k].second : graph.edges[k].first;
            if (at == start) {
                closed = true;
                break;
            }
            chain.push_back(graph.points[at]);
        }
        chains.push_back(Cree_forme_courbe(chain.data(), static_cast<int32_t>(chain.size()), closed ? 2 : 1));
        scanOpen = 0;
    }
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

GEN3D** NewSouderCourbes(GEN3D** curves) {
    if (curves == nullptr || curves[0] == nullptr) return nullptr;
    CurveGraph graph;
    mergeEndPoints(curves, graph);
    Scratch<GEN3D*> chains;
    walkChains(graph, chains);
    return objectArray(chains);
}

GEN3D* NewSouderGrouperCourbes(GEN3D** curves) {
    GEN3D** chains = NewSouderCourbes(curves);
    if (chains == nullptr) return nullptr;
    GEN3D* group = chains[0] ? Group_GEN3D(chains) : nullptr;
    for (int32_t i = 0; chains[i]; ++i) Free_GEN3D(chains[i]);
    Free(chains);
    return group;
}

namespace dalvex {
namespace {

// The reference point of point k of a mesh, or -1 when the mesh names no usable table entry.
int32_t referencePoint(const GEN3D& mesh, int32_t k, const GEN3D* reference, int32_t* const* tables) {
    if (reference == nullptr || tables == nullptr) return -1;
    const STAMP* stamp = stampFind(&mesh, WELD_UNFOLD_KEY1, WELD_UNFOLD_KEY2);
    if (stamp == nullptr || stamp->length < static_cast<int32_t>(sizeof(int32_t))) return -1;
    int32_t table = 0;
    std::memcpy(&table, stamp->payload, sizeof(table));
    if (table < 0 || tables[table] == nullptr) return -1;
    const int32_t point = tables[table][k + 1];
    return point >= 0 && point < reference->mesh.pointCount ? point : -1;
}

}  // namespace

GEN3D* weldMeshes(const GEN3D* reference, GEN3D* const* meshes, int32_t* const* tables) {
    int32_t total = 0, edgeTotal = 0;
    for (int32_t m = 0; meshes[m]; ++m) {
        total += meshes[m]->mesh.pointCount;
        edgeTotal += meshes[m]->mesh.edgeCount;
    }
    struct Source {
        POINT3D p;
        int32_t reference;  // reference point, -1 when none
    };
    Scratch<Source> all(countOf(total));
    Scratch<int32_t> order(countOf(total));
    FacetListBuilder list;
    Scratch<EDGE> edgesOut;
    edgesOut.reserve(countOf(edgeTotal));
    int32_t offset = 0;
    for (int32_t m = 0; meshes[m]; ++m) {
        const REP3D& mesh = meshes[m]->mesh;
        for (int32_t k = 0; k < mesh.pointCount; ++k)
            all[offset + k] = Source{mesh.points[k], referencePoint(*meshes[m], k, reference, tables)};
        for (ConstFacet facet : facets(mesh)) {
            int32_t* slots = list.open(facet.size());
            for (int32_t k = 0; k < facet.size(); ++k) slots[k] = facet[k] + offset;
        }
        for (const EDGE& e : edges(mesh)) edgesOut.push_back(EDGE{e.first + offset, e.second + offset});
        offset += mesh.pointCount;
    }
    for (int32_t i = 0; i < total; ++i) order[i] = i;
    const POINT3D* referencePoints = reference ? reference->mesh.points : nullptr;
    // The point order of the weld: by position, then, for equal points, by their points of the reference mesh.
    const auto Compare_Soudure = [&](int32_t a, int32_t b) {
        const int c = comparePoints(all[a].p, all[b].p);
        if (c != 0 || referencePoints == nullptr) return c;
        const int32_t ra = all[a].reference, rb = all[b].reference;
        if (ra < 0 || rb < 0) return 0;
        return comparePoints(referencePoints[ra], referencePoints[rb]);
    };
    // A stable sort: within a group of equal points the first of the inputs survives. The groups come from a grid
    // of the points, as the order alone can keep equal points apart.
    sortTolerant(order.data(), total, Compare_Soudure);
    Scratch<POINT3D> positions(countOf(total));
    for (int32_t i = 0; i < total; ++i) positions[i] = all[i].p;
    Scratch<int32_t> first;
    tolerantGroups(
        positions.data(), order.data(), total, 0.0003, [&](int32_t a, int32_t b) { return Compare_Soudure(a, b) == 0; },
        first, referencePoints == nullptr);
    Scratch<int32_t> mapTo(countOf(total));
    GEN3D* weld = Init_GEN3D(GEN3D_SHAPE, meshes[0]);
    Scratch<POINT3D> kept;
    for (int32_t k = 0; k < total; ++k) {
        const int32_t i = order[k];
        if (first[i] == i) {
            kept.push_back(all[i].p);
            mapTo[i] = static_cast<int32_t>(kept.size()) - 1;
        } else {
            mapTo[i] = mapTo[first[i]];
        }
    }
    resizePoints(*weld, static_cast<int32_t>(kept.size()));
    for (size_t i = 0; i < kept.size(); ++i) weld->mesh.points[i] = kept[i];
    int32_t* facetList = list.data();
    for (int32_t at = 0; at < list.length(); at += 1 + facetList[at])
        for (int32_t k = 1; k <= facetList[at]; ++k) {
            const int32_t index = facetList[at + k];
            if (index >= 0 && index < total) facetList[at + k] = mapTo[index];
        }
    list.finish(weld->mesh);
    for (EDGE& e : edgesOut) {
        const int32_t a = mapTo[e.first], b = mapTo[e.second];
        e = a >= b ? EDGE{a, b} : EDGE{b, a};
    }
    sortTolerant(edgesOut.data(), static_cast<int32_t>(edgesOut.size()),
                 [](const EDGE& a, const EDGE& b) { return Compare_EDGE(&a, &b); });
    Scratch<EDGE> unique;
    for (const EDGE& e : edgesOut)
        if (unique.empty() || unique.back().first != e.first || unique.back().second != e.second) unique.push_back(e);
    resizeEdges(*weld, static_cast<int32_t>(unique.size()));
    for (size_t i = 0; i < unique.size(); ++i) weld->mesh.edges[i] = unique[i];
    sizeProjected(*weld);
    Update_Box_GEN3D(weld);
    return weld;
}

}  // namespace dalvex

GEN3D* SouderDepliage(const GEN3D* reference, GEN3D** meshes, int32_t* const* tables) {
    if (meshes == nullptr || meshes[0] == nullptr) return nullptr;
    return weldMeshes(reference, meshes, tables);
}

GEN3D** Souder_G_formes(GEN3D** objects) {
    if (objects == nullptr || objects[0] == nullptr) return nullptr;
    int32_t curves = 0, meshes = 0;
    for (int32_t i = 0; objects[i]; ++i) {
        // Groups, cameras and spots have no mesh to weld.
        if (isGroup(*objects[i]) || isCameraOrSpot(*objects[i])) return nullptr;
        (isCurve(*objects[i]) ? curves : meshes) += 1;
    }
    if (curves > 0 && meshes > 0) return nullptr;
    if (curves > 0) return NewSouderCourbes(objects);
    Scratch<GEN3D*> copies;
    for (int32_t i = 0; objects[i]; ++i) {
        GEN3D* clean = cleanedForWeld(*objects[i]);
        killRedundantIndices(clean);
        copies.push_back(clean);
    }
    copies.push_back(nullptr);
    GEN3D* weld = weldMeshes(nullptr, copies.data(), nullptr);
    for (GEN3D* copy : copies)
        if (copy) Free_GEN3D(copy);
    GEN3D* clean = cleanedForWeld(*weld);
    Free_GEN3D(weld);
    orientFacetsFromFirst(clean);
    Scratch<GEN3D*> result{clean};
    return objectArray(result);
}

GEN3D** Weld_REP3D(GEN3D** objects, int32_t count) {
    if (objects == nullptr || count < 2) return nullptr;
    bool allCurves = true, allPatches = true;
    for (int32_t i = 0; i < count; ++i) {
        if (objects[i] == nullptr) return nullptr;
        const bool meshBody = isShapeOrCurve(*objects[i]);
        allCurves = allCurves && meshBody && objects[i]->mesh.nurbs != nullptr;
        allPatches = allPatches && meshBody && objects[i]->mesh.patch != nullptr;
    }
    if (allCurves || allPatches) {
        GEN3D* (*weld)(GEN3D*, GEN3D*) = allCurves ? Souder_NURBS : Souder_Patch_NURBS;
        GEN3D* w = weld(objects[0], objects[1]);
        for (int32_t i = 2; i < count && w; ++i) {
            GEN3D* next = weld(w, objects[i]);
            Free_GEN3D(w);
            w = next;
        }
        if (w == nullptr) return nullptr;
        Scratch<GEN3D*> result{w};
        return objectArray(result);
    }
    // Souder_G_formes reads up to a NULL entry: hand it a terminated copy of the counted array.
    Scratch<GEN3D*> terminated(objects, objects + count);
    terminated.push_back(nullptr);
    return Souder_G_formes(terminated.data());
}
