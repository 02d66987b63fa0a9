// Removing and replacing points of a mesh through a point map, with the facets renumbered.
#include <cstring>

#include "dalvex/host.h"
#include "dalvex/scene.h"
#include "dalvex/topology.h"
#include "dalvex/view.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"

namespace {

using namespace dalvex;

constexpr int32_t kPointKilled = static_cast<int32_t>(0xFAB00007u);

// A facet left with two points or fewer takes its first two points along when no other facet uses them.
void killStrandedPoints(GEN3D& mesh, int32_t* map) {
    int32_t** vertexFacets = Cree_pts_facettes(&mesh);
    for (ConstFacet facet : facets(std::as_const(mesh.mesh))) {
        int32_t alive = 0;
        for (int32_t p : facet) alive += map[p] != kPointKilled ? 1 : 0;
        if (alive > 2) continue;
        for (int32_t k = 0; k < 2 && k < facet.size(); ++k)
            if (vertexFacets[facet[k]][0] <= 1) map[facet[k]] = kPointKilled;
    }
    FreeDblArray(reinterpret_cast<void**>(vertexFacets), mesh.mesh.pointCount);
}

}  // namespace

extern "C" {

DALVEX_API void KillPtsREP3D(GEN3D* mesh, const int32_t* indices, const int32_t* values, int32_t k) {
    if (mesh == nullptr || k <= 0 || mesh->mesh.nurbs != nullptr || mesh->mesh.patch != nullptr) return;
    REP3D& body = mesh->mesh;
    const int32_t n = body.pointCount;
    if (n <= 0) return;
    auto* map = static_cast<int32_t*>(Alloc(n, sizeof(int32_t)));
    for (int32_t i = 0; i < n; ++i) map[i] = i;
    for (int32_t pair = 0; pair < k; ++pair)
        if (indices[pair] >= 0 && indices[pair] < n) map[indices[pair]] = values[pair];
    if (body.facetCount > 0) killStrandedPoints(*mesh, map);
    // New indices of the points that stay; a replaced point takes the one's complement of its target.
    auto* keep = static_cast<uint8_t*>(Alloc(n, 1));
    for (int32_t i = 0, next = 0; i < n; ++i) {
        if (map[i] == i) {
            keep[i] = 1;
            map[i] = next++;
        } else if (map[i] != kPointKilled) {
            map[i] = ~map[i];
        }
    }
    const auto renumbered = [&](int32_t p) {
        if (p < 0 || p >= n || map[p] == kPointKilled) return -1;
        return map[p] >= 0 ? map[p] : map[~map[p]];
    };
    FacetListBuilder list;
    for (ConstFacet facet : facets(std::as_const(body))) {
        int32_t alive = 0;
        for (int32_t p : facet) alive += renumbered(p) >= 0 ? 1 : 0;
        if (alive <= 2) continue;
        int32_t* slots = list.open(alive);
        for (int32_t p : facet)
            if (renumbered(p) >= 0) *slots++ = renumbered(p);
    }
    compactPoints(*mesh, keep);
    Free(body.facets);
    body.facets = nullptr;
    list.finish(body);
    Free(keep);
    Free(map);
    Cree_aretes_forme(mesh);
    // Projection needs a view; without one the projected points keep their values.
    if (gWindow != nullptr && GET_VIEW() != nullptr) Project_GEN3D(mesh);
}

DALVEX_API void RemoveOnePoint(GEN3D* mesh, int32_t index) {
    const int32_t killed = kPointKilled;
    KillPtsREP3D(mesh, &index, &killed, 1);
}
}
