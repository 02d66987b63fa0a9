// Copy of the selected part of an object.
#include <cstring>

#include "dalvex/scene.h"
#include "dalvex/selection.h"
#include "dalvex/topology.h"
#include "geometry/spatial_index.h"
#include "scene/builders.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"
#include "scene/objects.h"

namespace dalvex {

namespace {

bool selectedAt(const GEN3D& object, int32_t p) {
    return (markOf(object, p) & OCCUR_SELECTED) != 0;
}

// Builds the copy in three steps: selected points first, then facets whose corners are all
// selected, then edges. newIndex runs by source point and gives the point's place in the copy. The
// loop writes it for selected points only, so check a point's mark before reading its entry.
GEN3D* selectedMeshPart(const GEN3D& source, int32_t** map) {
    const REP3D& mesh = source.mesh;
    const bool shape = occurHasFacet(&source);
    GEN3D* result = Init_GEN3D(shape ? GEN3D_SHAPE : (GEN3D_CURVE | GEN3D_OPEN), &source);
    auto* newIndex = static_cast<int32_t*>(Alloc(mesh.pointCount > 0 ? mesh.pointCount : 1, sizeof(int32_t)));
    // Equal points merge as Cree_point_forme merges them (the lowest index within the tolerance), found through a
    // grid instead of a scan of the copy.
    PointGrid grid(kPointTolerance);
    // With points 2, 5 and 7 selected and 7 equal to 2, the copy gets two points and newIndex
    // reads 0, 1 and 0 for them.
    for (int32_t p = 0; p < mesh.pointCount; ++p) {
        if (!selectedAt(source, p)) continue;
        int32_t at = grid.find(mesh.points[p]);
        if (at < 0) {
            at = appendPoint(*result, mesh.points[p]);
            grid.add(mesh.points[p], at);
        }
        newIndex[p] = at;
    }
    if (shape) {
        int32_t** atPoint = Cree_pts_facettes(&source);
        auto* taken = static_cast<uint8_t*>(Alloc(mesh.facetCount > 0 ? mesh.facetCount : 1, 1));
        int32_t** entryOf = Cree_tab_Facettes(const_cast<GEN3D*>(&source));
        FacetListBuilder list(result->mesh);
        // Facets are reached through their selected points, so they enter the copy in order of
        // their lowest selected point, not in the source's facet order.
        for (int32_t p = 0; p < mesh.pointCount; ++p) {
            if (!selectedAt(source, p)) continue;
            for (int32_t k = 1; k <= atPoint[p][0]; ++k) {
                const int32_t f = atPoint[p][k];
                // A facet comes up once for each selected corner. It is marked before it is
                // tested, since the verdict is the same from whichever corner it is reached.
                if (taken[f]) continue;
                taken[f] = 1;
                const ConstFacet facet{entryOf[f]};
                bool all = facet.size() > 0;
                for (int32_t q : facet) all = all && selectedAt(source, q);
                if (!all) continue;
                int32_t* slots = list.open(facet.size());
                for (int32_t i = 0; i < facet.size(); ++i) slots[i] = newIndex[facet[i]];
            }
        }
        list.finish(result->mesh);
        // The edges come out as Cree_facette_forme would add them, facet after facet.
        rebuildEdges(*result, false);
        Free(entryOf);
        Free(taken);
        FreeDblArray(reinterpret_cast<void**>(atPoint), mesh.pointCount);
    } else {
        Cree_aretes_courbe(result);
    }
    sizeProjected(*result);
    // The map passes to the caller, who has to Free it.
    if (map != nullptr)
        *map = newIndex;
    else
        Free(newIndex);
    return result;
}

}  // namespace

}  // namespace dalvex

using namespace dalvex;

// A group yields the selected parts of its children, grouped again. Only a single mesh fills *map:
// for a group and on every null return it stays as it was, so the caller should set it beforehand.
GEN3D* Copy_Sel_GEN3D(const GEN3D* object, int32_t** map) {
    if (object == nullptr) return nullptr;
    if (isGroup(*object)) {
        int32_t count = 0, room = 0;
        GEN3D** parts = nullptr;
        for (const GEN3D* child : children(*object)) {
            int32_t* childMap = nullptr;
            GEN3D* part = Copy_Sel_GEN3D(child, &childMap);
            Free(childMap);
            if (part != nullptr) parts = appendObject(parts, count, room, part);
        }
        if (count == 0) return nullptr;
        // Group_GEN3D copies its members, so the parts are freed afterwards. A single part comes
        // back as itself, without a group around it.
        GEN3D* group = Group_GEN3D(parts);
        Free_Array_GEN3D(parts);
        Free(parts);
        return group;
    }
    if (!isShapeOrCurve(*object) || object->mesh.nurbs != nullptr || object->mesh.patch != nullptr) return nullptr;
    // One selected point is not enough for a part; at least two are needed.
    if (object->mesh.selection.count <= 1 || object->mesh.selection.marks == nullptr) return nullptr;
    return selectedMeshPart(*object, map);
}
