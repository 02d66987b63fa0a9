// The repairs of the neighbouring mesh modules that this module's editors end with, and the re-projection of an
// edited mesh.
#pragma once

#include "dalvex/mesh.h"
#include "dalvex/types.h"
#include "dalvex/view.h"

// Not every neighbouring repair is in every build yet: these two are referenced weakly and stood in for here.
#pragma weak KillColinearEdges
#pragma weak KillRedundantPtInFacets

namespace dalvex {

/// Drops from every facet of the shapes of a tree each index equal to the one after it (cyclically); facets and
/// their count stay. The stand-in of KillRedundantPtInFacets.
void dropRepeatedIndices(GEN3D& tree);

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
    if (KillColinearEdges) KillColinearEdges(tree);
}
inline void killRedundantIndices(GEN3D* tree) {
    if (KillRedundantPtInFacets)
        KillRedundantPtInFacets(tree);
    else
        dropRepeatedIndices(*tree);
}

/// Projects an edited mesh into its projected points when a view is current (a tree edited before any window has
/// a view keeps its projected points for the next projection).
inline void reproject(GEN3D* object) {
    if (object->mesh.projected != nullptr && GET_VIEW() != nullptr) Project_GEN3D(object);
}

}  // namespace dalvex
