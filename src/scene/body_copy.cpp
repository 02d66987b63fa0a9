// Copies of a body's arrays, for the editors that work on a copy of a shape or curve.
#include "scene/body_copy.h"

#include <cstring>

#include "dalvex/memory.h"
#include "dalvex/nurbs.h"
#include "garbymgr/guards.h"

#include "scene/mesh_arrays.h"

namespace dalvex {
namespace {

template <typename T>
void ownCopy(T*& array, int32_t count) {
    if (array == nullptr || count <= 0) return;
    T* made = static_cast<T*>(Alloc(count, static_cast<int32_t>(sizeof(T))));
    std::memcpy(static_cast<void*>(made), array, sizeof(T) * static_cast<size_t>(count));
    array = made;
}

}  // namespace

void copyBodyArrays(GEN3D& object) {
    REP3D& body = object.mesh;
    ownCopy(body.selection.marks, selectableCount(object));
    ownCopy(body.points, body.pointCount);
    ownCopy(body.projected, body.pointCount);
    ownCopy(body.edges, body.edgeCount);
    ownCopy(body.facets, body.facetListLength);
    ownCopy(body.breaks, body.edgeCount * breakStride(body));
}

void freeBodyArrays(const REP3D& body) {
    // The arrays are the object's own, whichever table records them: a scene object that the host keeps out of
    // every table is edited inside a command's table, where Free would leave its old arrays allocated.
    FreeSafe(body.selection.marks);
    FreeSafe(body.points);
    FreeSafe(body.projected);
    FreeSafe(body.edges);
    FreeSafe(body.facets);
    FreeSafe(body.breaks);
}

GEN3D* workingCopy(const GEN3D& object) {
    auto* work = static_cast<GEN3D*>(Alloc(1, static_cast<int32_t>(sizeof(GEN3D))));
    *work = object;
    copyBodyArrays(*work);
    return work;
}

void commitCopy(GEN3D& object, GEN3D* work) {
    const REP3D old = object.mesh;
    object = *work;
    placeBody(object);
    freeBodyArrays(old);
    freeDroppedRecords(old, object.mesh);
    FreeSafe(work);
}

void freeDroppedRecords(const REP3D& old, const REP3D& kept) {
    if (old.nurbs == kept.nurbs && old.patch == kept.patch) return;
    // With no table current, Free frees a block whichever table records it.
    SafeBracket untracked;
    if (old.nurbs != kept.nurbs) Free_NURBS(old.nurbs);
    if (old.patch != kept.patch) Free_Patch_NURBS(old.patch);
}

}  // namespace dalvex
