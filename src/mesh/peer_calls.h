// Mesh repairs of the neighbouring modules that this module calls: orientation of facets and the clean-up of
// topology. They are referenced weakly so that a library built without them still loads; a call is skipped
// while one is missing.
#pragma once

#include <cstdint>

#include "dalvex/types.h"

extern "C" {
typedef void (*FacetTurnCallback)(GEN3D* mesh, int32_t* facet, int32_t after);
__attribute__((weak)) void Orient_Facets_GEN3D(GEN3D* tree, int32_t facet, FacetTurnCallback callback);
__attribute__((weak)) int32_t CleanTopologyMesh(GEN3D* mesh, int32_t flag, double tolerance);
__attribute__((weak)) int32_t cleanTopology(GEN3D* object, int32_t flag, double tolerance);
__attribute__((weak)) void KillColinearEdges(GEN3D* tree);
__attribute__((weak)) void KillRedundantPtInFacets(GEN3D* tree);
}

namespace dalvex {

inline void orientFacetsFromFirst(GEN3D* mesh) {
    if (Orient_Facets_GEN3D) Orient_Facets_GEN3D(mesh, 0, nullptr);
}
inline void cleanMeshTopology(GEN3D* mesh, double tolerance) {
    if (CleanTopologyMesh) CleanTopologyMesh(mesh, 0, tolerance);
}
inline void cleanTreeTopology(GEN3D* tree, double tolerance) {
    if (cleanTopology) cleanTopology(tree, 0, tolerance);
}
inline void killColinearEdges(GEN3D* tree) {
    if (KillColinearEdges) KillColinearEdges(tree);
}
inline void killRedundantIndices(GEN3D* tree) {
    if (KillRedundantPtInFacets) KillRedundantPtInFacets(tree);
}

}  // namespace dalvex
