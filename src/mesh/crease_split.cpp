// Splitting the vertices that lie on creases, so that each smooth sector around a vertex gets its own copy of it.
#include <algorithm>

#include "dalvex/memory.h"
#include "dalvex/scene.h"
#include "dalvex/surfaces.h"
#include "dalvex/topology.h"
#include "garbymgr/scratch.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"

namespace dalvex {
namespace {

/// The tables a split reads, freed with the holder.
struct SplitTables {
    int32_t n = 0;
    int32_t** pointFacets = nullptr;
    int32_t** pointEdges = nullptr;
    int32_t** facetEdges = nullptr;
    int32_t** edgeFacets = nullptr;
    int32_t** facetAt = nullptr;
    explicit SplitTables(GEN3D& mesh) : n(mesh.mesh.pointCount) {
        pointFacets = Cree_pts_facettes(&mesh);
        pointEdges = Cree_pts_aretes(&mesh);
        Voisinage_aretes_facettes(&mesh, &facetEdges, &edgeFacets);
        facetAt = Cree_tab_Facettes(&mesh);
    }
    ~SplitTables() {
        if (pointFacets) FreeDblArray(reinterpret_cast<void**>(pointFacets), n);
        if (pointEdges) FreeDblArray(reinterpret_cast<void**>(pointEdges), n);
        for (int32_t** t : {facetEdges, edgeFacets}) {
            if (!t) continue;
            FreeSafe(t[0]);
            FreeSafe(t);
        }
        FreeSafe(facetAt);
    }
};

/// One place of the ring around a point: an edge and the facet between it and the next edge (-1: open there).
struct RingPlace {
    int32_t edge, facet;
};

/// The two edges of facet f at point p (sides from or to p), -1 when missing.
void edgesAt(const GEN3D& mesh, const SplitTables& t, int32_t f, int32_t p, int32_t out[2]) {
    out[0] = out[1] = -1;
    const int32_t* list = t.facetEdges[f];
    int32_t found = 0;
    for (int32_t k = 1; k <= list[0] && found < 2; ++k) {
        const int32_t e = list[k];
        if (e < 0) continue;
        const EDGE& edge = mesh.mesh.edges[e];
        if ((edge.first == p || edge.second == p) && (found == 0 || out[0] != e)) out[found++] = e;
    }
}

/// The facet across edge e from facet f, -1 at a border (or where more than two facets meet).
int32_t across(const SplitTables& t, int32_t e, int32_t f) {
    const int32_t* list = t.edgeFacets[e];
    if (list[0] != 2) return -1;
    return list[1] == f ? list[2] : list[1];
}

/// The edge of facet f at p that is not e.
int32_t otherEdge(const GEN3D& mesh, const SplitTables& t, int32_t f, int32_t p, int32_t e) {
    int32_t two[2];
    edgesAt(mesh, t, f, p, two);
    return two[0] == e ? two[1] : two[0];
}

/// The edge of facet f that ends at p in the facet's walk (the side arriving at p).
int32_t arrivingEdge(const GEN3D& mesh, const SplitTables& t, int32_t f, int32_t p) {
    const int32_t* entry = t.facetAt[f];
    const int32_t n = entry[0];
    for (int32_t k = 0; k < n; ++k)
        if (entry[1 + (k + 1) % n] == p) {
            const int32_t a = entry[1 + k];
            const int32_t* list = t.facetEdges[f];
            for (int32_t s = 1; s <= list[0]; ++s) {
                const int32_t e = list[s];
                if (e < 0) continue;
                const EDGE& edge = mesh.mesh.edges[e];
                if ((edge.first == a && edge.second == p) || (edge.first == p && edge.second == a)) return e;
            }
        }
    return -1;
}

/// The ring around p in rotation order, starting with the edge by which the walk of p's first facet arrives at p.
/// False when the edges and facets around p do not form one fan.
bool ringAround(const GEN3D& mesh, const SplitTables& t, int32_t p, int32_t first, int32_t edgeCount,
                Scratch<RingPlace>& ring) {
    ring.clear();
    const int32_t start = arrivingEdge(mesh, t, first, p);
    if (start < 0) return false;
    int32_t e = start, f = first;
    bool closed = false;
    while (static_cast<int32_t>(ring.size()) <= edgeCount) {
        ring.push_back({e, f});
        e = otherEdge(mesh, t, f, p, e);
        if (e < 0) return false;
        if (e == start) {
            closed = true;
            break;
        }
        f = across(t, e, f);
        if (f < 0) break;
    }
    if (!closed) {
        // Open fan: e is the border edge after the walk; then the gap, then the facets before `start`.
        ring.push_back({e, -1});
        Scratch<RingPlace> before;
        int32_t g = across(t, start, first), edge = start;
        while (g >= 0 && static_cast<int32_t>(before.size()) <= edgeCount) {
            const int32_t next = otherEdge(mesh, t, g, p, edge);
            if (next < 0) return false;
            before.push_back({next, g});
            edge = next;
            g = across(t, edge, g);
        }
        for (auto it = before.rbegin(); it != before.rend(); ++it) ring.push_back(*it);
    }
    return static_cast<int32_t>(ring.size()) == edgeCount;
}

/// A new copy of a point for a set of facets.
struct Copy {
    int32_t point;
    int32_t facets[2];
    int32_t facetCount;
};

void planSplits(GEN3D& mesh, const SplitTables& t, const uint8_t* flags, int32_t p, Scratch<RingPlace>& ring,
                Scratch<int32_t>& facets, Scratch<Copy>& copies) {
    const int32_t* pf = t.pointFacets[p];
    const int32_t* pe = t.pointEdges[p];
    if (!pf || !pe) return;
    facets.clear();
    for (int32_t k = 1; k <= pf[0]; ++k)
        if (facets.empty() || facets.back() != pf[k]) facets.push_back(pf[k]);
    const int32_t facetCount = static_cast<int32_t>(facets.size()), edgeCount = pe[0];
    auto broken = [&](int32_t e) { return flags[2 * e + (mesh.mesh.edges[e].first == p ? 0 : 1)] == 1; };
    int32_t brokenCount = 0, firstBroken = -1;
    for (int32_t k = 1; k <= edgeCount; ++k)
        if (broken(pe[k])) {
            ++brokenCount;
            if (firstBroken < 0) firstBroken = pe[k];
        }
    if (brokenCount == 0 || facetCount == 0) return;
    auto own = [&](int32_t f) { copies.push_back({p, {f, -1}, 1}); };
    if (brokenCount == edgeCount) {
        for (int32_t k = 1; k < facetCount; ++k) own(facets[size_t(k)]);
        return;
    }
    if (facetCount == 2) {
        own(facets[0]);
        return;
    }
    const bool ringCase =
        (facetCount == 3 && ((brokenCount == 2 && edgeCount == 3) || (brokenCount == 1 && edgeCount == 4))) ||
        (facetCount == 4 && edgeCount == 4 && (brokenCount == 2 || brokenCount == 3));
    if (!ringCase || !ringAround(mesh, t, p, facets[0], edgeCount, ring)) return;
    const int32_t n = static_cast<int32_t>(ring.size());
    auto place = [&](int32_t k) -> const RingPlace& { return ring[size_t(((k % n) + n) % n)]; };
    auto placeOf = [&](int32_t e) {
        for (int32_t k = 0; k < n; ++k)
            if (ring[size_t(k)].edge == e) return k;
        return -1;
    };
    if (facetCount == 3 && edgeCount == 3) {
        for (int32_t k = 0; k < n; ++k)
            if (broken(place(k).edge) && broken(place(k + 1).edge)) own(place(k).facet);
    } else if (facetCount == 3) {
        // An open fan: a broken inner edge parts the one facet on its one side from the two on the other. With the
        // two after it, the facet before it gets the copy; with the gap right after it, the facet after it.
        const int32_t k = placeOf(firstBroken);
        const bool before = place(k + 3).facet >= 0, after = place(k).facet >= 0;
        if (before && after && place(k + 1).facet >= 0)
            own(place(k + 3).facet);
        else if (before && after)
            own(place(k).facet);
    } else if (brokenCount == 2) {
        const int32_t k = placeOf(firstBroken);
        if (broken(place(k + 2).edge))
            copies.push_back({p, {place(k).facet, place(k + 1).facet}, 2});  // a crease straight through
        else if (broken(place(k + 1).edge))
            own(place(k).facet);  // a crease turning at the point: the facet inside the turn stands alone
        else
            own(place(k + 3).facet);
    } else {
        int32_t k = 0;
        while (k < n && broken(place(k).edge)) ++k;
        own(place(k + 1).facet);
        own(place(k + 2).facet);
    }
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

extern "C" {

GEN3D* Casser(const GEN3D* shape, const uint8_t* flags) {
    if (!shape) return nullptr;
    GEN3D* copy = Copy_GEN3D(shape);
    if (!copy || !isShapeOrCurve(*copy)) return copy;
    if (flags && copy->mesh.pointCount > 0 && copy->mesh.edgeCount > 0 && copy->mesh.facetCount > 0) {
        const SplitTables tables(*copy);
        Scratch<Copy> copies;
        Scratch<RingPlace> ring;
        Scratch<int32_t> facets;
        for (int32_t p = 0; p < copy->mesh.pointCount; ++p) planSplits(*copy, tables, flags, p, ring, facets, copies);
        const int32_t before = copy->mesh.pointCount;
        resizePoints(*copy, before + static_cast<int32_t>(copies.size()));
        for (size_t c = 0; c < copies.size(); ++c) {
            const Copy& k = copies[c];
            const int32_t index = before + static_cast<int32_t>(c);
            copy->mesh.points[index] = copy->mesh.points[k.point];
            for (int32_t j = 0; j < k.facetCount; ++j) {
                int32_t* entry = tables.facetAt[k.facets[j]];
                for (int32_t s = 1; s <= entry[0]; ++s)
                    if (entry[s] == k.point) entry[s] = index;
            }
        }
    }
    sizeProjected(*copy);
    Cree_aretes_forme(copy);
    Free(copy->mesh.breaks);
    copy->mesh.breaks = nullptr;
    if (!copy->mesh.nurbs && !copy->mesh.patch) copy->mesh.uCount = 0;
    return copy;
}

}  // extern "C"
