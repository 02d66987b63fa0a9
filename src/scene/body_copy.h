// Editing a shape or curve in place so that a raise cannot spoil it: the edit runs on a copy of the body, which
// takes the object's place only once the edit is done.
#pragma once

#include "dalvex/types.h"

namespace dalvex {

/// Gives the object's body its own copies of the arrays it shares with the record it was copied from (the NURBS
/// records stay shared: the editors that work on copies read them but do not change them).
void copyBodyArrays(GEN3D& object);
/// Frees the arrays of a body, not its NURBS records, whichever table records them (none, for a scene object).
void freeBodyArrays(const REP3D& body);

/// Frees the NURBS curve and patch of `old` that `kept` no longer holds, whichever table records them.
void freeDroppedRecords(const REP3D& old, const REP3D& kept);

/// Runs edit(copy) on a copy of the object and gives the object the edited record only once the edit is done.
/// The editors replace a body's arrays one after another and allocate in between: run on the object itself, a
/// raise would leave it half rebuilt, or holding arrays of the failed command that its flush frees. The copy
/// shares the object's NURBS records; one that the edit dropped is freed with the old arrays.
template <class Edit>
void editOnCopy(GEN3D& object, Edit edit) {
    GEN3D work = object;
    copyBodyArrays(work);
    edit(work);
    const REP3D old = object.mesh;
    object = work;
    freeBodyArrays(old);
    freeDroppedRecords(old, object.mesh);
}

}  // namespace dalvex
