// Removing facets, and removing or replacing points of a mesh through a point map, with the facets renumbered.
#include <cstring>

#include "dalvex/host.h"
#include "dalvex/mesh.h"
#include "dalvex/scene.h"
#include "dalvex/topology.h"
#include "dalvex/view.h"
#include "garbymgr/scratch.h"
#include "mesh/mesh_edits.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"

namespace {

using namespace dalvex;

// A facet left with two points or fewer takes its first two points along when no other facet uses them.
void killStrandedPoints(GEN3D& mesh, int32_t* map) {
    int32_t** vertexFacets = Cree_pts_facettes(&mesh);
    for (ConstFacet facet : facets(std::as_const(mesh.mesh))) {
        int32_t alive = 0;
        for (int32_t p : facet) alive += map[p] != POINT_KILLED ? 1 : 0;
        if (alive > 2) continue;
        for (int32_t k = 0; k < 2 && k < facet.size(); ++k)
            if (vertexFacets[facet[k]][0] <= 1) map[facet[k]] = POINT_KILLED;
    }
    FreeDblArray(reinterpret_cast<void**>(vertexFacets), mesh.mesh.pointCount);
}

// Projection needs a view; without one the projected points keep their values.
void projectWhenViewed(GEN3D& mesh) {
    if (gWindow != nullptr && GET_VIEW() != nullptr) Project_GEN3D(&mesh);
}

// Gives the mesh the list, built in its old numbering, then keeps the points marked in `keep`, renumbering the
// list, and rebuilds the edges. The edges are dropped first, so that no step meets an edge of a lost point.
void installAndCompact(GEN3D& mesh, FacetListBuilder& list, const uint8_t* keep) {
    resizeEdges(mesh, 0);
    replaceFacets(mesh.mesh, list);
    compactPoints(mesh, keep);
    Cree_aretes_forme(&mesh);
    projectWhenViewed(mesh);
}

// The removal itself, on the mesh's own arrays.
void killPoints(GEN3D* mesh, const int32_t* indices, const int32_t* values, int32_t k) {
    REP3D& body = mesh->mesh;
    const int32_t n = body.pointCount;
    Scratch<int32_t> map(countOf(n));
    for (int32_t i = 0; i < n; ++i) map[i] = i;
    for (int32_t pair = 0; pair < k; ++pair)
        if (indices[pair] >= 0 && indices[pair] < n) map[indices[pair]] = values[pair];
    if (body.facetCount > 0) killStrandedPoints(*mesh, map.data());
    // The list is built in the old numbering (a replaced point becomes its target) and installed with the edges
    // dropped before the points close up: compactPoints renumbers it.
    Scratch<uint8_t> keep(countOf(n), 0);
    for (int32_t i = 0; i < n; ++i) keep[i] = map[i] == i ? 1 : 0;
    const auto survivor = [&](int32_t p) {
        if (p < 0 || p >= n || map[p] == POINT_KILLED) return -1;
        const int32_t target = map[p];
        // A target that does not stay has no new index: the index goes as a killed one would.
        return target >= 0 && target < n && keep[target] ? target : -1;
    };
    FacetListBuilder list;
    for (ConstFacet facet : facets(std::as_const(body))) {
        int32_t alive = 0;
        for (int32_t p : facet) alive += survivor(p) >= 0 ? 1 : 0;
        if (alive <= 2) continue;
        int32_t* slots = list.open(alive);
        for (int32_t p : facet)
            if (survivor(p) >= 0) *slots++ = survivor(p);
    }
    installAndCompact(*mesh, list, keep.data());
}

}  // namespace

extern "C" {

DALVEX_API void KillFacetsREP3D(GEN3D* mesh, int32_t* const* doomed, int32_t count) {
    if (mesh == nullptr || doomed == nullptr || count <= 0 || mesh->mesh.facets == nullptr) return;
    REP3D& body = mesh->mesh;
    // The facets go by their offsets in the list: one mark per int, no search per facet.
    Scratch<uint8_t> gone(countOf(body.facetListLength), 0);
    for (int32_t i = 0; i < count; ++i) {
        const std::ptrdiff_t at = doomed[i] - body.facets;
        if (at >= 0 && at < body.facetListLength) gone[static_cast<size_t>(at)] = 1;
    }
    // On a copy, whose list has the same offsets: a raise leaves the mesh with its own list.
    editOnCopy(*mesh, [&gone](GEN3D& work) {
        REP3D& copy = work.mesh;
        FacetListBuilder list;
        for (const auto entry : facets(std::as_const(copy)))
            if (!gone[static_cast<size_t>(entry.entry - copy.facets)]) list.add(entry.size(), entry.begin());
        replaceFacets(copy, list);
    });
}

DALVEX_API POINT3D* KillPoints(const POINT3D* points, int32_t n, const int32_t* list, int32_t k) {
    if (n - k <= 0) return nullptr;
    auto* kept = static_cast<POINT3D*>(Alloc(n - k, sizeof(POINT3D)));
    int32_t next = 0, out = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (next < k && list[next] == i) {
            ++next;
            continue;
        }
        if (out < n - k) kept[out++] = points[i];
    }
    return kept;
}

DALVEX_API void KillPtsREP3D(GEN3D* shape, const int32_t* indices, const int32_t* values, int32_t k) {
    if (shape == nullptr || k <= 0 || shape->mesh.nurbs != nullptr || shape->mesh.patch != nullptr) return;
    if (shape->mesh.pointCount <= 0) return;
    // The steps replace the arrays one after another: on a copy, so that a raise leaves the mesh whole.
    editOnCopy(*shape, [&](GEN3D& work) { killPoints(&work, indices, values, k); });
}

DALVEX_API void RemoveOnePoint(GEN3D* mesh, int32_t index) {
    const int32_t killed = POINT_KILLED;
    KillPtsREP3D(mesh, &index, &killed, 1);
}

DALVEX_API void KillPtsGenFacetsREP3D(GEN3D* mesh, const int32_t* indices, int32_t k) {
    if (mesh == nullptr || indices == nullptr || k <= 0) return;
    REP3D& body = mesh->mesh;
    if (body.facetCount <= 0 || body.patch != nullptr || body.pointCount <= 0) return;
    const int32_t n = body.pointCount;
    Scratch<uint8_t> killed(countOf(n), 0);
    for (int32_t i = 0; i < k; ++i)
        if (indices[i] >= 0 && indices[i] < n) killed[indices[i]] = 1;
    // Edges: 1 at a removed point (or used by the chain), 2 on the border of the hole.
    int32_t** vertexEdges = Cree_pts_aretes(mesh);
    int32_t** facetEdges = Cree_fac_aretes(mesh, vertexEdges);
    Scratch<uint8_t> edgeMark(countOf(body.edgeCount), 0);
    for (int32_t e = 0; e < body.edgeCount; ++e)
        if (killed[body.edges[e].first] || killed[body.edges[e].second]) edgeMark[e] = 1;
    int32_t f = 0;
    for (ConstFacet facet : facets(std::as_const(body))) {
        bool marked = false;
        for (int32_t p : facet) marked = marked || killed[p];
        if (marked)
            for (int32_t s = 0; s < facet.size(); ++s) {
                const int32_t signedEdge = facetEdges[f][s];
                if (signedEdge == 0) continue;
                const int32_t e = (signedEdge > 0 ? signedEdge : -signedEdge) - 1;
                if (edgeMark[e] != 1) edgeMark[e] = 2;
            }
        ++f;
    }
    FreeDblArray(reinterpret_cast<void**>(facetEdges), body.facetCount);
    const auto edgeCountAt = [&](int32_t p) { return vertexEdges[p] != nullptr ? vertexEdges[p][0] : 0; };
    const auto onBorder = [&](int32_t p) {
        for (int32_t i = 1; i <= edgeCountAt(p); ++i)
            if (edgeMark[vertexEdges[p][i]] == 2) return true;
        return false;
    };
    const auto farEnd = [&](int32_t e, int32_t p) {
        return body.edges[e].first == p ? body.edges[e].second : body.edges[e].first;
    };
    // The start: the first surviving far end with exactly two edges; else the far end of the last edge examined;
    // either only when it survives on the border, else the first surviving border point met.
    int32_t start = -1, last = -1, firstBorder = -1;
    for (int32_t i = 0; i < k && start < 0; ++i) {
        const int32_t p = indices[i];
        if (p < 0 || p >= n) continue;
        for (int32_t j = 1; j <= edgeCountAt(p) && start < 0; ++j) {
            const int32_t q = farEnd(vertexEdges[p][j], p);
            last = q;
            if (killed[q] || !onBorder(q)) continue;
            if (firstBorder < 0) firstBorder = q;
            if (edgeCountAt(q) == 2) start = q;
        }
    }
    if (start < 0) start = last >= 0 && !killed[last] && onBorder(last) ? last : firstBorder;
    Scratch<int32_t> chain;
    if (start >= 0) {
        chain.push_back(start);
        for (;;) {
            const int32_t p = chain.back();
            int32_t next = -1;
            for (int32_t j = 1; j <= edgeCountAt(p) && next < 0; ++j) {
                const int32_t e = vertexEdges[p][j];
                if (edgeMark[e] != 2) continue;
                edgeMark[e] = 1;
                next = farEnd(e, p);
            }
            if (next < 0) break;
            chain.push_back(next);
        }
        if (chain.size() > 1 && chain.back() == chain.front()) chain.pop_back();
    }
    FreeDblArray(reinterpret_cast<void**>(vertexEdges), n);
    // The list is built in the old numbering and installed before the points close up (see KillPtsREP3D).
    Scratch<uint8_t> keep(countOf(n), 0);
    for (int32_t i = 0; i < n; ++i) keep[i] = killed[i] ? 0 : 1;
    FacetListBuilder list;
    for (ConstFacet facet : facets(std::as_const(body))) {
        bool whole = true;
        for (int32_t p : facet) whole = whole && !killed[p];
        if (!whole) continue;
        int32_t* slots = list.open(facet.size());
        for (int32_t p : facet) *slots++ = p;
    }
    // A border of fewer than three points closes nothing.
    if (chain.size() >= 3) {
        int32_t* slots = list.open(static_cast<int32_t>(chain.size()));
        for (int32_t p : chain) *slots++ = p;
    }
    // On a copy, so that a raise leaves the mesh whole.
    editOnCopy(*mesh, [&](GEN3D& work) { installAndCompact(work, list, keep.data()); });
}
}
