// Steps that every facet editor of the mesh repair shares: walking the shapes of a tree, and installing a new
// facet list with the edges renumbered.
#pragma once

#include "dalvex/memory.h"
#include "dalvex/nurbs.h"
#include "dalvex/topology.h"
#include "scene/body_copy.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"

namespace dalvex {

/// Calls edit(shape) on every shape of the tree, children in order; other objects are passed over.
template <class Edit>
void eachShape(GEN3D* tree, Edit edit) {
    if (tree == nullptr) return;
    if (isGroup(*tree)) {
        for (GEN3D* child : children(*tree)) eachShape(child, edit);
        return;
    }
    if (isShape(*tree)) edit(*tree);
}

/// Gives the mesh the built list in place of its own, which is freed once the new one is in place.
inline void replaceFacets(REP3D& body, FacetListBuilder& list) {
    int32_t* const old = body.facets;
    body.facets = nullptr;
    list.finish(body);
    freeOwned(old);
}

/// Gives the mesh the built list and rebuilds its edges. The edges are numbered anew, so the break records of
/// the old numbering, which would describe other edges, are dropped.
inline void replaceFacetsAndEdges(GEN3D& shape, FacetListBuilder& list) {
    replaceFacets(shape.mesh, list);
    freeOwned(shape.mesh.breaks);
    shape.mesh.breaks = nullptr;
    Cree_aretes_forme(&shape);
}

/// Drops the NURBS curve or patch that an edit has cut the points loose from: refreshed, it would overrun them or
/// put them back where they were. When the editable points were the record's control points, their marks go with
/// it (they named control points) and the points become the editable ones again. The records are only let go:
/// on the copy of editOnCopy they are still the object's, and editOnCopy frees them once the edit is done; any
/// other caller frees them with freeDroppedRecords.
inline void dropDrivingRecord(GEN3D& object) {
    REP3D& mesh = object.mesh;
    if (mesh.patch == nullptr && mesh.nurbs == nullptr) return;
    mesh.patch = nullptr;
    mesh.nurbs = nullptr;
    if ((object.flags & GEN3D_CTRL_POINTS) != 0) {
        freeOwned(mesh.selection.marks);
        mesh.selection = OCCUR{0, nullptr};
        object.flags &= ~GEN3D_CTRL_POINTS;
    }
}

}  // namespace dalvex
