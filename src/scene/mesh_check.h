// The check that a mesh body from outside can be read: a host writes bodies from the files it imports, and a
// facet or edge naming a point that is not there would send every reader past the point array. The entry points
// that read facet lists or edges run it once, before anything else; the walks inside them then trust the body.
#pragma once

#include <cstdint>

#include "dalvex/types.h"

namespace dalvex {

/// Whether all three coordinates are finite numbers.
bool finitePoint(const POINT3D& point);
/// Whether the n points are all finite.
bool finitePoints(const POINT3D* points, int32_t n);

/// Whether a body can be read as it stands: no count is negative and each array holds its count; the facet list
/// holds exactly `facetCount` entries of at least one side within `facetListLength` ints; every facet
/// index and every edge end names a point; every coordinate is finite. One pass over the body.
bool soundMesh(const REP3D& mesh);

/// soundMesh of every shape and curve of a tree (groups walked); true for NULL and for other kinds.
bool soundTree(const GEN3D* tree);

/// Whether an index names a point of the mesh.
inline bool namesPoint(const REP3D& mesh, int32_t index) {
    return index >= 0 && index < mesh.pointCount;
}

/// Whether one facet entry [n, indices] has at least one side and names only points of the mesh, each
/// finite. For the functions of one facet, which run once per facet inside the walks of whole meshes.
bool soundFacet(const REP3D& mesh, const int32_t* facet);

/// A builder's refusal of what the mesh could not be read with: the reason (message 48899) goes to eventerror.
void noteUnsound();
template <typename T>
T refuseUnsound(T failure) {
    noteUnsound();
    return failure;
}

/// soundTree, raising message 48899 (inconsistent geometry) when it refuses the tree. Answers false only when
/// the raise came back (no recovery point): the caller then gives its failure value.
bool soundOrRaise(const GEN3D* tree);

}  // namespace dalvex
