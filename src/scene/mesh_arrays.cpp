// Side arrays of a mesh body kept in step with its counts.
#include "scene/mesh_arrays.h"

#include <cstring>

#include "dalvex/memory.h"
#include "dalvex/nurbs.h"
#include "garbymgr/garby.h"
#include "garbymgr/request_size.h"
#include "scene/mesh.h"

namespace dalvex {

namespace {

// The array of an object at a new count, in the object's home table. The caller stores the result at once.
template <typename T>
T* resized(const GEN3D& owner, T* block, int32_t oldCount, int32_t newCount) {
    // A count of zero or less leaves no array at all, so callers store NULL rather than an empty
    // block.
    if (newCount <= 0) {
        freeOwned(block);
        return nullptr;
    }
    T* grown = placed(owner, static_cast<T*>(Realloc(block, requestSize(newCount, sizeof(T)))));
    if (newCount > oldCount) {
        // Only the added tail is cleared: growing from 4 to 6 clears elements 4 and 5. A null
        // block has no old contents, so all 6 are cleared whatever oldCount says.
        const int32_t from = oldCount > 0 && block != nullptr ? oldCount : 0;
        std::memset(static_cast<void*>(grown + from), 0, static_cast<std::size_t>(newCount - from) * sizeof(T));
    }
    return grown;
}

GarbyTable* gHome = nullptr;  // the target of placeHere, set by placeBody around one walk that cannot raise

// The NURBS walks take a callback that receives only the block, so the target table has to reach
// it through gHome.
void* placeHere(void* block) {
    record(block, gHome);
    return block;
}

}  // namespace

GarbyTable* homeOf(const GEN3D& object) {
    return recordOf(&object);
}

void* placeIn(const GEN3D& owner, void* array) {
    if (array != nullptr) record(array, homeOf(owner));
    return array;
}

// gHome is shared state that holds a table only during this walk, so the function must not be
// entered again before it returns.
void placeBody(const GEN3D& object) {
    if (!isShapeOrCurve(object)) return;
    const REP3D& mesh = object.mesh;
    gHome = homeOf(object);
    for (void* array :
         {static_cast<void*>(mesh.points), static_cast<void*>(mesh.projected), static_cast<void*>(mesh.edges),
          static_cast<void*>(mesh.facets), static_cast<void*>(mesh.breaks), static_cast<void*>(mesh.selection.marks)})
        placeHere(array);
    Validate_NURBS(mesh.nurbs, placeHere);
    Validate_PATCH_NURBS(mesh.patch, placeHere);
    gHome = nullptr;
}

// With GEN3D_CTRL_POINTS set but neither a curve nor a patch present, the marks still belong to
// the mesh points; selectableCount falls back to pointCount in the same case.
bool marksFollowPoints(const GEN3D& object) {
    if (!isShapeOrCurve(object)) return false;
    if ((object.flags & GEN3D_CTRL_POINTS) == 0) return true;
    return object.mesh.nurbs == nullptr && object.mesh.patch == nullptr;
}

// A patch of 4 rows of 5 control points gives 20. This count is also the bound markOf uses, so
// both must choose between control points and mesh points alike.
int32_t selectableCount(const GEN3D& object) {
    if (isCameraOrSpot(object)) return 3;
    if (!isShapeOrCurve(object)) return 0;
    const REP3D& mesh = object.mesh;
    if ((object.flags & GEN3D_CTRL_POINTS) != 0) {
        if (mesh.nurbs != nullptr) return mesh.nurbs->controlCount;
        if (mesh.patch != nullptr) return mesh.patch->rowCount * mesh.patch->rowLength;
    }
    return mesh.pointCount;
}

uint8_t markOf(const GEN3D& object, int32_t i) {
    if (i < 0) return 0;
    if (isCameraOrSpot(object)) return i < 3 ? object.camera.marks[i] : 0;
    if (!isShapeOrCurve(object) || object.mesh.selection.marks == nullptr) return 0;
    return i < selectableCount(object) ? object.mesh.selection.marks[i] : 0;
}

void resizeMarks(GEN3D& object, int32_t oldCount, int32_t newCount) {
    OCCUR& selection = object.mesh.selection;
    if (selection.marks == nullptr) return;
    // The marks about to be cut are counted off while they can still be read: going from 5 to 3
    // looks at marks 3 and 4. When growing, the loop does not run.
    for (int32_t i = newCount; i < oldCount; ++i)
        if ((selection.marks[i] & OCCUR_SELECTED) != 0) --selection.count;
    if (selection.count < 0) selection.count = 0;
    selection.marks = resized(object, selection.marks, oldCount, newCount);
}

void resizePoints(GEN3D& object, int32_t count) {
    REP3D& mesh = object.mesh;
    if (count < 0) count = 0;
    const int32_t old = mesh.pointCount;
    // An unchanged count is not enough to stop here: a positive count with no point array still
    // has to get one.
    if (count == old && (mesh.points != nullptr || count == 0)) return;
    const bool marks = marksFollowPoints(object);
    mesh.points = resized(object, mesh.points, old, count);
    // A mesh that already had points but no projected array stays without one.
    if (mesh.projected != nullptr || old == 0) mesh.projected = resized(object, mesh.projected, old, count);
    if (marks) resizeMarks(object, old, count);
    // The count is written last, so a raise while growing leaves the old count with arrays at
    // least that long.
    mesh.pointCount = count;
}

void resizeBreaks(GEN3D& object, int32_t oldCount, int32_t newCount) {
    REP3D& mesh = object.mesh;
    if (mesh.breaks == nullptr) return;
    if (oldCount < 0) oldCount = 0;
    if (newCount < 0) newCount = 0;
    const int32_t stride = breakStride(mesh);
    // The array is made of bytes, so the counts are scaled by the stride: 4 to 6 edges at stride 3
    // is 12 to 18 bytes.
    mesh.breaks = resized(object, mesh.breaks, oldCount * stride, newCount * stride);
    // Records of two bytes keep the zeros written by resized; records of three need their default
    // filled in.
    if (stride == 3)
        for (int32_t e = oldCount; e < newCount; ++e) {
            uint8_t* record = mesh.breaks + e * stride;
            record[0] = 2;
            record[1] = 1;
            record[2] = 1;
        }
}

void resizeEdges(GEN3D& object, int32_t count) {
    REP3D& mesh = object.mesh;
    if (count < 0) count = 0;
    const int32_t old = mesh.edgeCount;
    mesh.edges = resized(object, mesh.edges, old, count);
    resizeBreaks(object, old, count);
    mesh.edgeCount = count;
}

// Because the edge count stays put, a later resizeEdges to the same size clears the reserved slots
// again. Edges written into them beforehand would be lost.
void reserveEdges(GEN3D& object, int32_t count) {
    REP3D& mesh = object.mesh;
    const int32_t old = mesh.edgeCount;
    if (count <= old) return;
    mesh.edges = resized(object, mesh.edges, old, count);
    resizeBreaks(object, old, count);
}

// The added ints are not cleared here, unlike in resized. The returned pointer holds only until
// the facet list is next reallocated.
int32_t* reserveFacets(GEN3D& object, int32_t ints) {
    REP3D& mesh = object.mesh;
    const int32_t length = mesh.facetListLength;
    void* grown = Realloc(mesh.facets, (length + ints) * static_cast<int32_t>(sizeof(int32_t)));
    mesh.facets = placed(object, static_cast<int32_t*>(grown));
    return mesh.facets + length;
}

void sizeProjected(GEN3D& object) {
    REP3D& mesh = object.mesh;
    // The array's size is not recorded, so it is made again at the point count.
    PROJPOINT* const old = mesh.projected;
    const int32_t size = static_cast<int32_t>(sizeof(PROJPOINT));
    // The new array is in place before the old one is freed, so a raise in Alloc leaves the mesh
    // as it was. The old contents are not carried over.
    mesh.projected =
        mesh.pointCount > 0 ? placed(object, static_cast<PROJPOINT*>(Alloc(mesh.pointCount, size))) : nullptr;
    freeOwned(old);
}

void compactPoints(GEN3D& object, const uint8_t* keep) {
    REP3D& mesh = object.mesh;
    const int32_t n = mesh.pointCount;
    if (n <= 0) return;
    int32_t* map = static_cast<int32_t*>(Alloc(n, static_cast<int32_t>(sizeof(int32_t))));
    const bool marks = marksFollowPoints(object) && mesh.selection.marks != nullptr;
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {
        // The map is filled for dropped points too: keep bytes 1, 0, 1 give 0, 1, 1. With 1, 1, 0
        // the dropped last point maps to 2, which equals the new count and names no point, so the
        // caller must deal with its users.
        map[i] = kept;
        if (!keep[i]) {
            if (marks && (mesh.selection.marks[i] & OCCUR_SELECTED) != 0) --mesh.selection.count;
            continue;
        }
        // Copying within the same array works because kept never runs ahead of i, so no unread
        // point is overwritten.
        mesh.points[kept] = mesh.points[i];
        if (mesh.projected != nullptr) mesh.projected[kept] = mesh.projected[i];
        if (marks) mesh.selection.marks[kept] = mesh.selection.marks[i];
        ++kept;
    }
    // Indices outside the old point range pass through unchanged instead of reading beyond the
    // map.
    const auto remap = [&](int32_t index) { return index >= 0 && index < n ? map[index] : index; };
    for (EDGE& edge : edges(mesh)) {
        edge.first = remap(edge.first);
        edge.second = remap(edge.second);
    }
    for (Facet facet : facets(mesh))
        for (int32_t& index : facet) index = remap(index);
    // The map is released before the cuts below, which may raise.
    Free(map);
    // Shrink without touching the counts again: the arrays are cut to the kept points. The count goes down first,
    // so that a raise during the cuts leaves arrays longer than the count, never shorter.
    mesh.pointCount = kept;
    const bool hadProjected = mesh.projected != nullptr;
    mesh.points = resized(object, mesh.points, n, kept);
    if (hadProjected) mesh.projected = resized(object, mesh.projected, n, kept);
    if (marks) {
        mesh.selection.marks = resized(object, mesh.selection.marks, n, kept);
        if (mesh.selection.count < 0) mesh.selection.count = 0;
    }
}

}  // namespace dalvex

namespace dalvex {

// Survivors slide down in place, in order, and each break record moves with its edge. The slots
// are compared with the old edge count, so keep must hold one byte for each old edge.
void compactEdges(GEN3D& object, const uint8_t* keep) {
    REP3D& mesh = object.mesh;
    const int32_t n = mesh.edgeCount, stride = breakStride(mesh);
    int32_t kept = 0;
    for (int32_t e = 0; e < n; ++e) {
        if (!keep[e]) continue;
        mesh.edges[kept] = mesh.edges[e];
        if (mesh.breaks != nullptr && kept != e)
            std::memmove(mesh.breaks + kept * stride, mesh.breaks + e * stride, static_cast<size_t>(stride));
        ++kept;
    }
    // When nothing was dropped, the arrays already have the right size and are not reallocated.
    if (kept == n) return;
    mesh.edges = resized(object, mesh.edges, n, kept);
    if (mesh.breaks != nullptr) mesh.breaks = resized(object, mesh.breaks, n * stride, kept * stride);
    mesh.edgeCount = kept;
}

void removeEdgeAt(GEN3D& object, int32_t e) {
    REP3D& mesh = object.mesh;
    if (e < 0 || e >= mesh.edgeCount) return;
    const int32_t n = mesh.edgeCount, stride = breakStride(mesh);
    // The tail moves down before the arrays are cut, since the cut discards the last slot. With 5
    // edges and e = 1, edges 2 to 4 move to 1 to 3; for the last edge, nothing moves.
    std::memmove(mesh.edges + e, mesh.edges + e + 1, static_cast<size_t>(n - e - 1) * sizeof(EDGE));
    if (mesh.breaks != nullptr)
        std::memmove(mesh.breaks + e * stride, mesh.breaks + (e + 1) * stride, static_cast<size_t>(n - e - 1) * stride);
    mesh.edges = resized(object, mesh.edges, n, n - 1);
    if (mesh.breaks != nullptr) mesh.breaks = resized(object, mesh.breaks, n * stride, (n - 1) * stride);
    mesh.edgeCount = n - 1;
}

}  // namespace dalvex

namespace dalvex {

// With no edges the result is NULL and the fill loop does not run, so the null pointer is never
// written through.
uint8_t* defaultBreaks(int32_t edgeCount, int32_t stride) {
    uint8_t* const made = edgeCount > 0 ? static_cast<uint8_t*>(Alloc(edgeCount * stride, 1)) : nullptr;
    if (stride == 3)
        for (int32_t e = 0; e < edgeCount; ++e) {
            made[3 * e] = 2;
            made[3 * e + 1] = 1;
            made[3 * e + 2] = 1;
        }
    return made;
}

void resetBreaks(GEN3D& object) {
    REP3D& mesh = object.mesh;
    // The stride comes from the mesh's u count, so that must be set first. Allocating before the
    // free keeps the old records if Alloc raises.
    uint8_t* const made = defaultBreaks(mesh.edgeCount, breakStride(mesh));
    freeOwned(mesh.breaks);
    mesh.breaks = placed(object, made);
}

}  // namespace dalvex
