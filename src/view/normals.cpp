// Facet and vertex normals of a mesh.
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/host.h"
#include "dalvex/topology.h"
#include "dalvex/view.h"
#include "geometry/vector.h"
#include "scene/builders.h"
#include "scene/mesh.h"
#include "scene/point_math.h"

using namespace dalvex;

POINT3D* dataComputeFacetNormals(const GEN3D* mesh, bool towardsEye) {
    if (mesh == nullptr || mesh->mesh.facetCount <= 0) return nullptr;
    auto* normals = static_cast<POINT3D*>(Alloc(mesh->mesh.facetCount, sizeof(POINT3D)));
    const POINT3D* eye = towardsEye && gWindow != nullptr && GET_VIEW() != nullptr ? winGetEye() : nullptr;
    int32_t f = 0;
    for (ConstFacet facet : facets(mesh->mesh)) {
        POINT3D& n = normals[f++];
        if (facet.size() < 1) {
            n = {NO_COORD, NO_COORD, NO_COORD};
            continue;
        }
        Normal_facet_REP3D(&n, mesh, facet.entry);
        // A missing normal keeps its marker: turning it would make +32000, a value like any other.
        if (eye == nullptr || scene::hasNoCoord(n)) continue;
        const int32_t first = facet[0];
        if (first < 0 || first >= mesh->mesh.pointCount) continue;
        if (dot(n, mesh->mesh.points[first] - *eye) > 0) n = -n;
    }
    return normals;
}

POINT3D* dataComputeVertexNormals(const GEN3D* mesh, bool towardsEye, const POINT3D* facetNormals) {
    if (mesh == nullptr || mesh->mesh.pointCount <= 0) return nullptr;
    const REP3D& body = mesh->mesh;
    POINT3D* own = facetNormals == nullptr ? dataComputeFacetNormals(mesh, towardsEye) : nullptr;
    const POINT3D* normals = own != nullptr ? own : facetNormals;
    // Per point, the distinct normals of its facets are summed once each. They are gathered facet by facet, so a
    // point's list only holds the normals met so far at that point: the cost follows the degree, not the mesh.
    const VertexFacets table = vertexFacets(body);
    auto* result = static_cast<POINT3D*>(Alloc(body.pointCount, sizeof(POINT3D)));
    auto* distinct = static_cast<POINT3D*>(Alloc(1, sizeof(POINT3D)));
    int32_t room = 1;
    for (int32_t p = 0; p < body.pointCount; ++p) {
        const int32_t* around = table.list + table.start[p];
        const int32_t count = table.start[p + 1] - table.start[p];
        if (count > room) {
            room = count;
            distinct = static_cast<POINT3D*>(Realloc(distinct, room * static_cast<int32_t>(sizeof(POINT3D))));
        }
        int32_t kinds = 0;
        Point3d sum;
        for (int32_t k = 0; k < count && normals != nullptr; ++k) {
            const POINT3D& n = normals[around[k]];
            if (scene::hasNoCoord(n)) continue;  // a degenerate facet has no normal to give
            bool seen = false;
            for (int32_t j = 0; j < kinds && !seen; ++j) seen = samePoint(distinct[j], n);
            if (seen) continue;
            distinct[kinds++] = n;
            sum += toDouble(n);
        }
        result[p] = toFloat(length(sum) > 0 ? normalised(sum) : sum);
    }
    Free(distinct);
    Free(table.start);
    Free(table.list);
    Free(own);
    return result;
}
