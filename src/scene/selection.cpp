// Selection marks: one byte per selectable point and the count of selected points.
#include "dalvex/selection.h"

#include <cstring>

#include "dalvex/memory.h"
#include "dalvex/scene.h"
#include "scene/backward.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"
#include "scene/objects.h"

namespace dalvex {

namespace {

// Running total of occurAddByIndex.
int32_t gIndexTotal = 0;

// Finds the number of a selectable point from its address, or -1. Mesh and control points are
// located by arithmetic on the address, so nothing is read through the pointer and any address may
// be asked about.
int32_t indexOfAddress(const GEN3D& object, const void* address) {
    const int32_t n = selectableCount(object);
    auto& mutableObject = const_cast<GEN3D&>(object);
    if (isCameraOrSpot(object)) {
        for (int32_t i = 0; i < 3; ++i)
            if (selectablePoint(mutableObject, i) == address) return i;
        return -1;
    }
    if (!isShapeOrCurve(object) || n <= 0) return -1;
    const REP3D& mesh = object.mesh;
    const auto at = reinterpret_cast<uintptr_t>(address);
    // The addresses are compared as integers because the pointer may belong to another array
    // altogether, where ordering pointers has no defined meaning.
    const auto inArray = [&](const POINT3D* base, int32_t count) -> int32_t {
        if (base == nullptr || count <= 0) return -1;
        const auto start = reinterpret_cast<uintptr_t>(base);
        if (at < start || at >= start + static_cast<uintptr_t>(count) * sizeof(POINT3D)) return -1;
        // An address inside a point, such as that of its second coordinate, is not the point
        // itself and is refused.
        if ((at - start) % sizeof(POINT3D) != 0) return -1;
        return static_cast<int32_t>((at - start) / sizeof(POINT3D));
    };
    // Here the marks number the control points and not the mesh points, so the address is looked
    // up among the control points.
    if (!marksFollowPoints(object)) {
        if (mesh.nurbs != nullptr) return inArray(mesh.nurbs->controls, mesh.nurbs->controlCount);
        const Patch_NURBS& patch = *mesh.patch;
        for (int32_t row = 0; row < patch.rowCount; ++row) {
            const int32_t position = inArray(patch.controls[row], patch.rowLength);
            // Each row is its own array, and numbers run down the rows first: with 4 rows,
            // position 2 of row 1 is 1 + 4 x 2 = 9.
            if (position >= 0) return row + patch.rowCount * position;
        }
        return -1;
    }
    return inArray(mesh.points, mesh.pointCount);
}

// Clears this node alone; Libere_occur does the walk over children. The count and the marks go
// together, since null marks stand for an empty selection.
void clearSelection(GEN3D& node) {
    if (isShapeOrCurve(node)) {
        freeOwned(node.mesh.selection.marks);
        node.mesh.selection = {0, nullptr};
    } else if (isCameraOrSpot(node)) {
        node.camera.marks[0] = node.camera.marks[1] = node.camera.marks[2] = 0;
        node.camera.selectedCount = 0;
    }
}

// Marks point i and counts it once, however often it is asked for. The index is not checked here:
// callers pass one from indexOfAddress or one already found below selectableCount.
void selectIndex(GEN3D& object, int32_t i) {
    if (isCameraOrSpot(object)) {
        if ((object.camera.marks[i] & OCCUR_SELECTED) == 0) {
            object.camera.marks[i] |= OCCUR_SELECTED;
            ++object.camera.selectedCount;
        }
        return;
    }
    OCCUR& selection = object.mesh.selection;
    // Mark bytes are made at the first selection, one per selectable point, so an object with no
    // selection carries none.
    if (selection.marks == nullptr) {
        selection.marks = placed(object, static_cast<uint8_t*>(Alloc(selectableCount(object), 1)));
        selection.count = 0;
    }
    // Leaving here for a point already selected also spares the NURBS update below.
    if ((selection.marks[i] & OCCUR_SELECTED) != 0) return;
    MarkOccur(&selection, i, OCCUR_SELECTED);
    if (object.mesh.nurbs != nullptr || object.mesh.patch != nullptr) Update_NURBS_Selection(&object);
}

// Depth-first walk, parent before children, in which gIndexTotal holds the points numbered before
// this node. With 4 points in the parent and 8 and 5 in its children, n = 14 passes totals 4 and
// 12 and selects point 2 of the second child.
bool addByIndex(GEN3D& node, int32_t n) {
    const int32_t here = selectableCount(node);
    if (n - gIndexTotal < here) {
        selectIndex(node, n - gIndexTotal);
        return true;
    }
    gIndexTotal += here;
    for (GEN3D* child : children(node))
        if (addByIndex(*child, n)) return true;
    return false;
}

bool facetAllSelected(const GEN3D& shape, ConstFacet facet) {
    // Without this test an empty facet would pass the loop and count as selected.
    if (facet.size() <= 0) return false;
    for (int32_t index : facet)
        if ((markOf(shape, index) & OCCUR_SELECTED) == 0) return false;
    return true;
}

// An edge number out of range, or a mesh without marks, answers false, so callers need not check
// either. End 0 is the edge's first point, any other value its second.
bool endSelected(const GEN3D& mesh, int32_t edge, int32_t end) {
    if (edge < 0 || edge >= mesh.mesh.edgeCount || mesh.mesh.selection.marks == nullptr) return false;
    const EDGE& e = mesh.mesh.edges[edge];
    return (markOf(mesh, end == 0 ? e.first : e.second) & OCCUR_SELECTED) != 0;
}

}  // namespace

}  // namespace dalvex

using namespace dalvex;

// Counts the object's own points only; addByIndex adds up the children itself.
int32_t occurGetMax(const GEN3D* object) {
    return object == nullptr ? 0 : selectableCount(*object);
}

int32_t occurGetIndex(const GEN3D* object, const POINT3D* point) {
    return object == nullptr ? -1 : indexOfAddress(*object, point);
}

int32_t occurPointBelongs(const GEN3D* object, const void* address) {
    return object == nullptr ? -1 : indexOfAddress(*object, address);
}

POINT3D* occurGetPoint(GEN3D* object, int32_t i) {
    if (object == nullptr || isGroup(*object)) return nullptr;
    // Control points are numbered as the NURBS-driven shapes number them: curve order, or row + rows x column.
    return selectablePoint(*object, i);
}

// Forgets the marks without freeing them, so it suits a record that owns none; Libere_occur is the
// one that frees.
void Init_occur(GEN3D* mesh) {
    if (mesh != nullptr && isShapeOrCurve(*mesh)) mesh->mesh.selection = {0, nullptr};
}

void Libere_occur(GEN3D* tree) {
    if (tree == nullptr) return;
    clearSelection(*tree);
    for (GEN3D* child : children(*tree)) Libere_occur(child);
}

// Gives the copy its own mark bytes. Only the source's kind is checked, so the copy must be of the
// same kind, and any marks pointer it held is dropped without being freed.
void Dupliquer_occur(GEN3D* copy, const GEN3D* source) {
    if (copy == nullptr || source == nullptr || !isShapeOrCurve(*source)) return;
    const OCCUR& from = source->mesh.selection;
    copy->mesh.selection.count = from.count;
    // Cleared before the allocation, so a copy that began as a plain duplicate of the record no
    // longer points at the source's bytes.
    copy->mesh.selection.marks = nullptr;
    const int32_t n = selectableCount(*source);
    if (from.marks != nullptr && n > 0) {
        auto* marks = static_cast<uint8_t*>(Alloc(n, 1));
        std::memcpy(marks, from.marks, static_cast<size_t>(n));
        copy->mesh.selection.marks = placed(*copy, marks);
    }
}

// The callback receives the marks pointer even when it is null.
void Validate_Occur(GEN3D* mesh, OccurOwner fn) {
    if (mesh != nullptr && fn != nullptr && isShapeOrCurve(*mesh)) fn(mesh->mesh.selection.marks);
}

// Sets the bits only if none of them is set yet, and then counts one: on a byte of 1, bits 3
// change nothing, while bits 2 give 3 and raise the count. The upper bound of i is the caller's
// duty, as OCCUR holds no length.
void MarkOccur(OCCUR* occur, int32_t i, uint8_t bits) {
    if (occur == nullptr || occur->marks == nullptr || i < 0) return;
    if ((occur->marks[i] & bits) != 0) return;
    occur->marks[i] |= bits;
    ++occur->count;
}

// Clears the bits if at least one is set and lowers the count by one, however many were cleared;
// other bits of the byte stay.
void UnmarkOccur(OCCUR* occur, int32_t i, uint8_t bits) {
    if (occur == nullptr || occur->marks == nullptr || i < 0) return;
    if ((occur->marks[i] & bits) == 0) return;
    occur->marks[i] &= static_cast<uint8_t>(~bits);
    --occur->count;
}

// Zeroes the whole byte but leaves the count alone.
void ResetOccur(OCCUR* occur, int32_t i) {
    if (occur != nullptr && occur->marks != nullptr && i >= 0) occur->marks[i] = 0;
}

bool occurIsPtOccur(const GEN3D* object, int32_t i) {
    return object != nullptr && (markOf(*object, i) & OCCUR_SELECTED) != 0;
}

// True when both ends of edge i are selected; Is_in_Occur asks for one end only.
bool Is_Occur(int32_t i, const GEN3D* mesh) {
    return mesh != nullptr && isShapeOrCurve(*mesh) && endSelected(*mesh, i, 0) && endSelected(*mesh, i, 1);
}

bool Is_in_Occur(int32_t i, const GEN3D* mesh) {
    return mesh != nullptr && isShapeOrCurve(*mesh) && (endSelected(*mesh, i, 0) || endSelected(*mesh, i, 1));
}

bool occurHasFacet(const GEN3D* tree) {
    if (tree == nullptr) return false;
    if (isGroup(*tree)) {
        for (const GEN3D* child : children(*tree))
            if (occurHasFacet(child)) return true;
        return false;
    }
    // A count of zero settles the answer without a walk over the facets.
    if (!isShape(*tree) || tree->mesh.patch != nullptr || tree->mesh.selection.count <= 0) return false;
    for (ConstFacet facet : facets(tree->mesh))
        if (facetAllSelected(*tree, facet)) return true;
    return false;
}

// True means the point belongs to the object, even if it was selected already.
bool Ajoute_point_occur(GEN3D* object, const POINT3D* point) {
    if (object == nullptr || !(isShapeOrCurve(*object) || isCameraOrSpot(*object))) return false;
    const int32_t i = indexOfAddress(*object, point);
    if (i < 0) return false;
    selectIndex(*object, i);
    return true;
}

bool occurAddByIndex(GEN3D* tree, int32_t n) {
    // The total is shared by the whole recursion and kept between calls, so every search must
    // start it at zero.
    gIndexTotal = 0;
    // A negative n would pass the range test in addByIndex and reach selectIndex as a negative
    // index.
    if (tree == nullptr || n < 0) return false;
    return addByIndex(*tree, n);
}

// Answers true for any point of the object, selected or not; false means the address is none of
// its points.
bool Supprime_point_occur(GEN3D* object, const POINT3D* point) {
    if (object == nullptr) return false;
    const int32_t i = indexOfAddress(*object, point);
    if (i < 0) return false;
    if (isCameraOrSpot(*object)) {
        if ((object->camera.marks[i] & OCCUR_SELECTED) != 0) {
            object->camera.marks[i] &= static_cast<uint8_t>(~OCCUR_SELECTED);
            --object->camera.selectedCount;
        }
        return true;
    }
    OCCUR& selection = object->mesh.selection;
    if (selection.marks == nullptr || (selection.marks[i] & OCCUR_SELECTED) == 0) return true;
    UnmarkOccur(&selection, i, OCCUR_SELECTED);
    // Once nothing is selected the mark bytes are freed, and selectIndex makes new ones when
    // needed.
    if (selection.count <= 0) Libere_occur(object);
    return true;
}
