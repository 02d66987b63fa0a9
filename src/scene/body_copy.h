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

/// A working copy of the object for editOnCopy: a record of the current table holding its own copies of the
/// arrays (the NURBS records shared).
GEN3D* workingCopy(const GEN3D& object);
/// Ends editOnCopy: the object takes the edited record, its blocks move to the object's home table (see homeOf),
/// its old arrays and any NURBS record the edit dropped are freed, and so is the working record. Nothing here
/// allocates.
void commitCopy(GEN3D& object, GEN3D* work);

/// Runs edit(copy) on a copy of the object and gives the object the edited record only once the edit is done.
/// The editors replace a body's arrays one after another and allocate in between: run on the object itself, a
/// raise would leave it half rebuilt. The copy's blocks belong to the command until the commit, which gives them
/// to the object's own table, so that a later raise of the same command leaves the object as this edit left it.
/// The copy shares the object's NURBS records; one that the edit dropped is freed with the old arrays.
template <class Edit>
void editOnCopy(GEN3D& object, Edit edit) {
    GEN3D* work = workingCopy(object);
    edit(*work);
    commitCopy(object, work);
}

}  // namespace dalvex
