// The repairs of the neighbouring mesh modules that this module's editors end with, and the re-projection of an
// edited mesh.
#pragma once

#include "dalvex/mesh.h"
#include "dalvex/types.h"
#include "dalvex/view.h"

namespace dalvex {

inline void orientFacetsFromFirst(GEN3D* mesh) {
    Orient_Facets_GEN3D(mesh, 0, nullptr);
}
inline void cleanMeshTopology(GEN3D* mesh, double tolerance) {
    CleanTopologyMesh(mesh, 0, tolerance);
}
inline void cleanTreeTopology(GEN3D* tree, double tolerance) {
    cleanTopology(tree, 0, tolerance);
}
inline void killColinearEdges(GEN3D* tree) {
    KillColinearEdges(tree);
}
inline void killRedundantIndices(GEN3D* tree) {
    KillRedundantPtInFacets(tree);
}

/// Projects an edited mesh into its projected points when a view is current (a tree edited before any window has
/// a view keeps its projected points for the next projection).
inline void reproject(GEN3D* object) {
    if (object->mesh.projected != nullptr && GET_VIEW() != nullptr) Project_GEN3D(object);
}

}  // namespace dalvex
