// Adjacency tables of a mesh: vertex to facets and to edges, edge to facets, facet to edges, the vertex graph
// and the flux of edges at each vertex. An edge joining two points is found through a hash of the mesh's edges,
// which gives the same edge as the search along the first point's list, at a cost independent of its degree.
#include <cstring>

#include "dalvex/host.h"
#include "dalvex/topology.h"
#include "garbymgr/scratch.h"
#include "scene/builders.h"
#include "scene/hash_index.h"
#include "scene/mesh.h"

namespace dalvex {

namespace {

/// Message 32 of kind 3: building the vertex graph. Message 33: matching facets and edges.
constexpr MessageId kGraphProgress = 0x2003;
constexpr MessageId kFacetEdgeProgress = 0x2103;

int32_t* newInts(int32_t n) {
    return static_cast<int32_t*>(Alloc(n > 0 ? n : 1, sizeof(int32_t)));
}
int32_t** newTable(int32_t n) {
    return static_cast<int32_t**>(Alloc(n > 0 ? n : 1, sizeof(int32_t*)));
}

bool inRange(const REP3D& mesh, int32_t p);

/// The lowest-numbered edge between two points, in either direction or in a given one. Edges are listed at
/// their first point in edge order; a point of high degree (a pole, the centre of a fan) is looked up through a
/// hash instead, so that no search costs more than a few entries.
struct EdgeLookup {
    static constexpr int32_t kShortList = 16;
    const REP3D& mesh;
    int32_t* start;   // pointCount + 1 offsets into `listed`
    int32_t* listed;  // edge numbers by first point
    scene::KeyIndex ordered;

    explicit EdgeLookup(const REP3D& m) : mesh(m), ordered(16) {
        const int32_t n = m.pointCount;
        start = newInts(n + 2);
        listed = newInts(m.edgeCount);
        for (const EDGE& e : edges(m))
            if (inRange(m, e.first)) ++start[e.first + 1];
        for (int32_t i = 0; i < n; ++i) start[i + 1] += start[i];
        int32_t* fill = newInts(n);
        int32_t k = 0;
        for (const EDGE& e : edges(m)) {
            if (inRange(m, e.first)) {
                listed[start[e.first] + fill[e.first]++] = k;
                if (start[e.first + 1] - start[e.first] > kShortList)
                    ordered.insert(scene::orderedKey(e.first, e.second), k);
            }
            ++k;
        }
        Free(fill);
    }
    void release() {
        ordered.release();
        Free(start);
        Free(listed);
    }
    /// The lowest edge stored from a to b, or -1.
    int32_t stored(int32_t a, int32_t b) const {
        if (!inRange(mesh, a)) return -1;
        if (start[a + 1] - start[a] > kShortList) return ordered.find(scene::orderedKey(a, b));
        for (int32_t k = start[a]; k < start[a + 1]; ++k)
            if (mesh.edges[listed[k]].second == b) return listed[k];
        return -1;
    }
    int32_t between(int32_t a, int32_t b) const {
        const int32_t x = stored(a, b), y = stored(b, a);
        return x < 0 ? y : (y < 0 || x < y ? x : y);
    }
    /// As `Num_arete`: an edge stored from a to b first, else one stored from b to a.
    int32_t graphEdge(int32_t a, int32_t b) const {
        const int32_t forward = stored(a, b);
        return forward >= 0 ? forward : stored(b, a);
    }
};

bool inRange(const REP3D& mesh, int32_t p) {
    return p >= 0 && p < mesh.pointCount;
}

/// Per point, the edges at it (each edge at both ends, each once), in increasing order, as counts and a flat
/// list.
struct VertexEdges {
    int32_t* start;  // pointCount + 1 offsets
    int32_t* list;
};
VertexEdges vertexEdges(const REP3D& mesh) {
    const int32_t n = mesh.pointCount;
    VertexEdges v{newInts(n + 1), newInts(2 * mesh.edgeCount)};
    for (const EDGE& e : edges(mesh)) {
        if (inRange(mesh, e.first)) ++v.start[e.first + 1];
        if (inRange(mesh, e.second) && e.second != e.first) ++v.start[e.second + 1];
    }
    for (int32_t i = 0; i < n; ++i) v.start[i + 1] += v.start[i];
    int32_t* fill = newInts(n);
    int32_t k = 0;
    for (const EDGE& e : edges(mesh)) {
        if (inRange(mesh, e.first)) v.list[v.start[e.first] + fill[e.first]++] = k;
        if (inRange(mesh, e.second) && e.second != e.first) v.list[v.start[e.second] + fill[e.second]++] = k;
        ++k;
    }
    Free(fill);
    return v;
}

}  // namespace

VertexFacets vertexFacets(const REP3D& mesh) {
    const int32_t n = mesh.pointCount;
    VertexFacets v{newInts(n + 1), nullptr};
    int32_t* last = newInts(n);
    for (int32_t i = 0; i < n; ++i) last[i] = -1;
    // A facet that names a point twice is listed once at it.
    auto eachUse = [&](auto&& use) {
        int32_t f = 0;
        for (ConstFacet facet : facets(mesh)) {
            for (int32_t p : facet)
                if (inRange(mesh, p) && last[p] != f) {
                    last[p] = f;
                    use(p, f);
                }
            ++f;
        }
    };
    eachUse([&](int32_t p, int32_t) { ++v.start[p + 1]; });
    for (int32_t i = 0; i < n; ++i) v.start[i + 1] += v.start[i];
    v.list = newInts(v.start[n]);
    int32_t* fill = newInts(n);
    for (int32_t i = 0; i < n; ++i) last[i] = -1;
    eachUse([&](int32_t p, int32_t f) { v.list[v.start[p] + fill[p]++] = f; });
    Free(fill);
    Free(last);
    return v;
}

namespace {

/// Per point its (edge, other point) pairs for the edges stored from it, in edge order.
struct Graph {
    int32_t** table;
    int32_t* block;
};
Graph vertexGraph(const REP3D& mesh, bool progress) {
    const int32_t n = mesh.pointCount;
    int32_t* counts = newInts(n);
    for (const EDGE& e : edges(mesh))
        if (inRange(mesh, e.first)) ++counts[e.first];
    int32_t total = 0;
    for (int32_t i = 0; i < n; ++i) total += 1 + 2 * counts[i];
    Graph g{newTable(n), newInts(total)};
    int32_t at = 0;
    for (int32_t i = 0; i < n; ++i) {
        g.table[i] = g.block + at;
        at += 1 + 2 * counts[i];
    }
    int32_t k = 0;
    for (const EDGE& e : edges(mesh)) {
        if (progress) _DVEX_DoWait(k);
        if (inRange(mesh, e.first)) {
            int32_t* list = g.table[e.first];
            list[1 + 2 * list[0]] = k;
            list[2 + 2 * list[0]] = e.second;
            ++list[0];
        }
        ++k;
    }
    Free(counts);
    return g;
}

/// Splits a flat table (one block of lists, each its count then items) into the exported form.
int32_t** blockTable(int32_t rows, const int32_t* sizes, int32_t*& block) {
    int32_t total = 0;
    for (int32_t i = 0; i < rows; ++i) total += sizes[i];
    block = newInts(total);
    int32_t** table = newTable(rows);
    int32_t at = 0;
    for (int32_t i = 0; i < rows; ++i) {
        table[i] = block + at;
        at += sizes[i];
    }
    if (rows == 0) {
        Free(block);
        block = nullptr;
    }
    return table;
}

/// Facet edges and edge facets, in one block each or one block per row.
void facetEdgeTables(const REP3D& mesh, int32_t*** facetEdges, int32_t*** edgeFacets, bool oneBlock) {
    const int32_t facetCount = mesh.facetCount, edgeCount = mesh.edgeCount;
    if (oneBlock) {
        _DVEX_InitWait(kGraphProgress, 1, edgeCount, 1);
        for (int32_t e = 0; e < edgeCount; ++e) _DVEX_DoWait(e);
        _DVEX_CloseWait();  // each display opened is closed, so the host's stack of displays stays balanced
        _DVEX_InitWait(kFacetEdgeProgress, 1, 2 * facetCount, 0);
    } else {
        _DVEX_InitWait(kFacetEdgeProgress, 1, facetCount, 1);
    }
    EdgeLookup lookup(mesh);
    int32_t* sides = newInts(facetCount);
    int32_t* perEdge = newInts(edgeCount);
    // The edge of each side, found once and read by the three passes: at the side's place in the facet list.
    Scratch<int32_t> sideEdge(countOf(mesh.facetListLength));
    int32_t f = 0;
    for (auto it = facets(mesh).begin(), end = facets(mesh).end(); it != end; ++it) {
        const ConstFacet facet = *it;
        sides[f++] = facet.size() > 0 ? facet.size() : 0;
        int32_t at = it.offset() + 1;
        for (const Side s : dalvex::sides(facet)) {
            const int32_t e = lookup.graphEdge(s.from, s.to);
            sideEdge[at++] = e;
            if (e >= 0) ++perEdge[e];
        }
    }
    const int32_t listed = f;
    int32_t** fe;
    int32_t** ef;
    int32_t* sizes = newInts(facetCount > edgeCount ? facetCount : edgeCount);
    int32_t* block = nullptr;
    for (int32_t i = 0; i < facetCount; ++i) sizes[i] = 2 + (i < listed ? sides[i] : 0);
    if (oneBlock) {
        fe = blockTable(facetCount, sizes, block);
    } else {
        fe = newTable(facetCount);
        for (int32_t i = 0; i < facetCount; ++i) fe[i] = newInts(sizes[i]);
    }
    for (int32_t e = 0; e < edgeCount; ++e) sizes[e] = 1 + perEdge[e];
    if (oneBlock) {
        ef = blockTable(edgeCount, sizes, block);
    } else {
        ef = newTable(edgeCount);
        for (int32_t e = 0; e < edgeCount; ++e) ef[e] = newInts(sizes[e]);
    }
    f = 0;
    for (auto it = facets(mesh).begin(), end = facets(mesh).end(); it != end; ++it, ++f) {
        if (oneBlock) _DVEX_DoWait(f);
        int32_t* row = fe[f];
        row[0] = sides[f];
        const int32_t* edgesOfSides = sideEdge.data() + it.offset() + 1;
        for (int32_t k = 0; k < sides[f]; ++k) row[1 + k] = edgesOfSides[k];
        row[1 + sides[f]] = it.offset() + 1;  // where the facet's first point index lies in the list
    }
    f = 0;
    for (auto it = facets(mesh).begin(), end = facets(mesh).end(); it != end; ++it, ++f) {
        if (oneBlock) _DVEX_DoWait(2 * f);
        const int32_t* edgesOfSides = sideEdge.data() + it.offset() + 1;
        for (int32_t k = 0; k < sides[f]; ++k) {
            const int32_t e = edgesOfSides[k];
            if (e < 0) continue;  // a side without edge is listed nowhere
            ef[e][1 + ef[e][0]++] = f;
        }
    }
    _DVEX_CloseWait();
    lookup.release();
    Free(sides);
    Free(perEdge);
    Free(sizes);
    *facetEdges = fe;
    *edgeFacets = ef;
}

}  // namespace

}  // namespace dalvex

using namespace dalvex;

int32_t** Cree_pts_facettes(const GEN3D* object) {
    const REP3D& mesh = object->mesh;
    const VertexFacets v = vertexFacets(mesh);
    int32_t** table = newTable(mesh.pointCount);
    for (int32_t i = 0; i < mesh.pointCount; ++i) {
        const int32_t count = v.start[i + 1] - v.start[i];
        table[i] = newInts(1 + count);
        table[i][0] = count;
        std::memcpy(table[i] + 1, v.list + v.start[i], static_cast<size_t>(count) * sizeof(int32_t));
    }
    Free(v.start);
    Free(v.list);
    return table;
}

int32_t** Cree_pts_aretes(const GEN3D* object) {
    const REP3D& mesh = object->mesh;
    const VertexEdges v = vertexEdges(mesh);
    int32_t** table = newTable(mesh.pointCount);
    for (int32_t i = 0; i < mesh.pointCount; ++i) {
        const int32_t count = v.start[i + 1] - v.start[i];
        if (count == 0) continue;
        table[i] = newInts(1 + count);
        table[i][0] = count;
        std::memcpy(table[i] + 1, v.list + v.start[i], static_cast<size_t>(count) * sizeof(int32_t));
    }
    Free(v.start);
    Free(v.list);
    return table;
}

int32_t* Cree_aretes_facettes(const GEN3D* object, int32_t* const* vertexEdges) {
    const REP3D& mesh = object->mesh;
    int32_t* pairs = newInts(2 * mesh.edgeCount);
    for (int32_t k = 0; k < 2 * mesh.edgeCount; ++k) pairs[k] = -1;
    EdgeLookup lookup(mesh);
    int32_t f = 0;
    for (ConstFacet facet : facets(mesh)) {
        for (const Side s : sides(facet)) {
            // A side from a point to itself has no edge, and a point without edges has no list to search.
            if (s.from == s.to || !inRange(mesh, s.from) || vertexEdges == nullptr || vertexEdges[s.from] == nullptr)
                continue;
            const int32_t e = lookup.between(s.from, s.to);
            if (e < 0) continue;
            if (pairs[2 * e] < 0)
                pairs[2 * e] = f;
            else
                pairs[2 * e + 1] = f;  // a third facet takes the second slot
        }
        ++f;
    }
    lookup.release();
    return pairs;
}

int32_t* Cree_facettes_nbaretes(const GEN3D* object) {
    int32_t* counts = newInts(object->mesh.facetCount);
    int32_t f = 0;
    for (ConstFacet facet : facets(object->mesh)) counts[f++] = facet.size();
    return counts;
}

int32_t** Cree_tab_Facettes(GEN3D* object) {
    int32_t** table = newTable(object->mesh.facetCount);
    int32_t f = 0;
    for (Facet facet : facets(object->mesh)) table[f++] = facet.entry;
    return table;
}

int32_t** Cree_fac_aretes(const GEN3D* object, int32_t* const* vertexEdges) {
    const REP3D& mesh = object->mesh;
    int32_t** table = newTable(mesh.facetCount);
    EdgeLookup lookup(mesh);
    int32_t f = 0;
    for (ConstFacet facet : facets(mesh)) {
        int32_t* row = newInts(facet.size());
        int32_t k = 0;
        for (const Side s : sides(facet)) {
            int32_t value = 0;  // a side without edge
            const bool listed = inRange(mesh, s.from) && vertexEdges != nullptr && vertexEdges[s.from] != nullptr;
            const int32_t e = listed && s.from != s.to ? lookup.between(s.from, s.to) : -1;
            if (e >= 0) value = mesh.edges[e].first == s.from ? e + 1 : ~e;
            row[k++] = value;
        }
        table[f++] = row;
    }
    lookup.release();
    return table;
}

int32_t** Graphe_forme(const GEN3D* object) {
    const Graph g = vertexGraph(object->mesh, false);
    if (object->mesh.pointCount == 0) Free(g.block);
    return g.table;
}

int32_t** Graphe_forme_old(const GEN3D* object) {
    const REP3D& mesh = object->mesh;
    const Graph g = vertexGraph(mesh, false);
    for (int32_t i = 0; i < mesh.pointCount; ++i) {
        const int32_t size = 1 + 2 * g.table[i][0];
        int32_t* own = newInts(size);
        std::memcpy(own, g.table[i], static_cast<size_t>(size) * sizeof(int32_t));
        g.table[i] = own;
    }
    Free(g.block);
    return g.table;
}

int32_t Num_arete(int32_t a, int32_t b, int32_t* const* graph) {
    if (graph == nullptr || a < 0 || b < 0) return -1;
    for (const int32_t from : {a, b}) {
        const int32_t to = from == a ? b : a;
        const int32_t* list = graph[from];
        if (list == nullptr) continue;
        for (int32_t k = 0; k < list[0]; ++k)
            if (list[2 + 2 * k] == to) return list[1 + 2 * k];
    }
    return -1;
}

void Voisinage_aretes_facettes(const GEN3D* object, int32_t*** facetEdges, int32_t*** edgeFacets) {
    facetEdgeTables(object->mesh, facetEdges, edgeFacets, true);
}

void Voisinage_aretes_facettes_old(const GEN3D* object, int32_t*** facetEdges, int32_t*** edgeFacets) {
    facetEdgeTables(object->mesh, facetEdges, edgeFacets, false);
}

int32_t** Flux_sommets(const GEN3D* object, int32_t* const* edgeFacets) {
    const REP3D& mesh = object->mesh;
    const VertexEdges v = vertexEdges(mesh);
    const int32_t n = mesh.pointCount;
    int32_t* sizes = newInts(n);
    for (int32_t i = 0; i < n; ++i) sizes[i] = 2 + 2 * (v.start[i + 1] - v.start[i]);
    int32_t* block = nullptr;
    int32_t** table = blockTable(n, sizes, block);
    for (int32_t i = 0; i < n; ++i) {
        int32_t* row = table[i];
        row[0] = v.start[i + 1] - v.start[i];
        for (int32_t k = 0; k < row[0]; ++k) {
            const int32_t e = v.list[v.start[i] + k];
            const EDGE& edge = mesh.edges[e];
            row[2 + 2 * k] = e;
            row[3 + 2 * k] = edge.first == i ? edge.second : edge.first;
            if (edgeFacets != nullptr && edgeFacets[e] != nullptr && edgeFacets[e][0] < 2) row[1] = 1;
        }
    }
    Free(sizes);
    Free(v.start);
    Free(v.list);
    return table;
}
