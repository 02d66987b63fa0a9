// The scene object record: its one constructor, its copies, its destructor, its status and boxes.
#include <cstdio>
#include <cstring>

#include "dalvex/host.h"
#include "dalvex/scene.h"
#include "dalvex/selection.h"
#include "dalvex/stamps.h"
#include "dalvex/topology.h"
#include "scene/backward.h"
#include "scene/body_copy.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"
#include "scene/objects.h"
#include "scene/point_math.h"
#include "scene/registry.h"

namespace dalvex {

namespace {

// Library-wide counters, never reset.
int32_t gIdCounter = 0;
uint32_t gLastCreated = 0;
uint32_t gColourCounter = 0;

int32_t kindCount(uint32_t flags) {
    return __builtin_popcount(flags & GEN3D_KIND_MASK);
}

template <typename T>
T* copyArray(const T* source, int32_t count) {
    if (source == nullptr || count <= 0) return nullptr;
    T* copy = static_cast<T*>(Alloc(count, static_cast<int32_t>(sizeof(T))));
    std::memcpy(static_cast<void*>(copy), source, static_cast<size_t>(count) * sizeof(T));
    return copy;
}

void initBody(GEN3D& object) {
    if ((object.flags & GEN3D_SPOT) != 0) {
        object.spot.one = 1.0f;
        object.spot.extra[0] = object.spot.extra[1] = object.spot.extra[2] = 1.0f;
        object.spot.type = 1;
        object.spot.five = 5;
        object.spot.oneInt = 1;
    } else if ((object.flags & GEN3D_CAMERA) != 0) {
        object.camera.one = 1.0f;
    } else if (isShapeOrCurve(object)) {
        object.mesh.frame[1] = {1, 0, 0};
        object.mesh.frame[2] = {0, 1, 0};
        object.mesh.frame[3] = {0, 0, 1};
    }
}

void pickColour(GEN3D& object, WINDOW* window) {
    object.colorIndex = 0;
    if (window == nullptr) return;
    const uint32_t n = gColourCounter++;
    uint8_t index = window->rampBase;
    if (window->rampCount > 0) {
        // The product is formed on the low bytes, as the palette ramps always were.
        const auto step = static_cast<uint8_t>(n % static_cast<uint32_t>(window->rampCount));
        index = static_cast<uint8_t>(window->rampBase +
                                     static_cast<uint8_t>(static_cast<uint8_t>(window->rampLength) * step));
    }
    object.colorIndex = index;
    std::memcpy(object.color, window->palette[index], 3);
}

GEN3D* copyNode(const GEN3D& source, bool mirror);

void copyMeshBody(GEN3D& copy, const GEN3D& source) {
    const REP3D& from = source.mesh;
    REP3D& to = copy.mesh;
    to.points = copyArray(from.points, from.pointCount);
    to.projected = copyArray(from.projected, from.pointCount);
    to.edges = copyArray(from.edges, from.edgeCount);
    to.facets = copyArray(from.facets, from.facetListLength);
    to.breaks = copyArray(from.breaks, from.edgeCount * breakStride(from));
    to.nurbs = from.nurbs ? Affecter_NURBS(from.nurbs) : nullptr;
    to.patch = from.patch ? Affecter_Patch_NURBS(from.patch) : nullptr;
    // A mark array without selected points (visited bits, all unmarked) is not carried over.
    to.selection = {0, nullptr};
    if (from.selection.count > 0 && from.selection.marks != nullptr) Dupliquer_occur(&copy, &source);
}

// The mirror copy keeps the source's id and creation date. The choice travels down the copy rather than living
// in a module flag, which a raise in the middle of a copy would leave set.
GEN3D* copyNode(const GEN3D& source, bool mirror) {
    GEN3D* copy = Init_GEN3D(source.flags & GEN3D_KIND_MASK, nullptr);
    const int32_t id = copy->id;
    const uint32_t created = copy->created;
    STAMP** stamps = copy->stamps;
    std::memcpy(static_cast<void*>(copy), &source, sizeof(GEN3D));
    if (!mirror) {
        copy->id = id;
        copy->created = created;
    }
    // A mirror copy joined the registry under a fresh id and now bears its source's.
    reindexObject(copy);
    copy->next = nullptr;
    copy->stamps = stamps;
    stampFlush(copy);
    copy->stamps = stampDuplicate(source.stamps);
    if (isGroup(source)) {
        copy->firstChild = nullptr;
        GEN3D** link = &copy->firstChild;
        for (const GEN3D* child : children(source)) {
            *link = copyNode(*child, mirror);
            link = &(*link)->next;
        }
    } else if (isShapeOrCurve(source)) {
        copyMeshBody(*copy, source);
    }
    return copy;
}

void freeNode(GEN3D* object) {
    if (isGroup(*object)) {
        for (GEN3D* child : children(*object)) freeNode(child);
        object->firstChild = nullptr;
    } else if (isShapeOrCurve(*object)) {
        freeMeshBody(*object);
    }
    stampFlush(object);
    tmpNotifyFree(object);
    unregisterObject(object);
    Free(object);
}

// Box of the selected points of a shape or curve; empty when none is selected.
BOX selectedBox(GEN3D& object) {
    BOX box = scene::emptyBox();
    const OCCUR& selection = object.mesh.selection;
    if (selection.count <= 0 || selection.marks == nullptr) return box;
    const int32_t n = selectableCount(object);
    for (int32_t i = 0; i < n; ++i) {
        if ((selection.marks[i] & OCCUR_SELECTED) == 0) continue;
        if (const POINT3D* p = selectablePoint(object, i)) scene::growBox(box, *p);
    }
    return box;
}

BOX pointsBox(std::span<const POINT3D> pts) {
    BOX box = scene::emptyBox();
    for (const POINT3D& p : pts) scene::growBox(box, p);
    return box;
}

BOX cameraBox(const GEN3D& object) {
    BOX box;
    if (displayBox(object, box)) return box;
    // Without the window's templates: the box of the three points.
    box = scene::emptyBox();
    scene::growBox(box, object.camera.eye);
    scene::growBox(box, object.camera.target);
    scene::growBox(box, object.camera.third);
    return box;
}

void updateBoxes(GEN3D& object) {
    if (isGroup(object)) {
        object.box = object.selectionBox = scene::emptyBox();
        for (GEN3D* child : children(object)) {
            updateBoxes(*child);
            scene::growBox(object.box, child->box);
            scene::growBox(object.selectionBox, child->selectionBox);
        }
    } else if (isShapeOrCurve(object)) {
        object.box = pointsBox(points(object.mesh));
        const BOX selected = selectedBox(object);
        object.selectionBox = scene::boxIsEmpty(selected) ? object.box : selected;
    } else if (isCameraOrSpot(object)) {
        object.box = object.selectionBox = cameraBox(object);
    }
    object.centre = scene::boxMiddle(object.selectionBox);
}

// Union of the selection boxes of the shapes and curves that have selected points.
bool selectedLeavesBox(GEN3D& tree, BOX& box) {
    bool any = false;
    if (isGroup(tree)) {
        for (GEN3D* child : children(tree)) any = selectedLeavesBox(*child, box) || any;
    } else if (isShapeOrCurve(tree) && tree.mesh.selection.count > 0) {
        scene::growBox(box, tree.selectionBox);
        any = true;
    }
    return any;
}

// The closing repeat of the first point of a closed sampled curve goes once the curve is no longer sampled.
void dropClosingPoint(GEN3D& object) {
    RemoveOnePoint(&object, object.mesh.pointCount - 1);
}

}  // namespace

void freeMeshBody(GEN3D& object) {
    REP3D& mesh = object.mesh;
    Free(mesh.selection.marks);
    mesh.selection = {0, nullptr};
    // Only the records are freed: the destructor must not edit points or project (it runs without a view too).
    Free_NURBS(mesh.nurbs);
    Free_Patch_NURBS(mesh.patch);
    mesh.nurbs = nullptr;
    mesh.patch = nullptr;
    Free(mesh.breaks);
    Free(mesh.points);
    Free(mesh.projected);
    Free(mesh.edges);
    Free(mesh.facets);
    mesh.breaks = nullptr;
    mesh.points = nullptr;
    mesh.projected = nullptr;
    mesh.edges = nullptr;
    mesh.facets = nullptr;
    mesh.pointCount = mesh.edgeCount = mesh.facetCount = mesh.facetListLength = 0;
}

POINT3D* selectablePoint(GEN3D& object, int32_t i) {
    if (i < 0) return nullptr;
    if (isCameraOrSpot(object)) {
        switch (i) {
            case 0:
                return &object.camera.eye;
            case 1:
                return &object.camera.target;
            case 2:
                return &object.camera.third;
            default:
                return nullptr;
        }
    }
    if (!isShapeOrCurve(object)) return nullptr;
    REP3D& mesh = object.mesh;
    if ((object.flags & GEN3D_CTRL_POINTS) != 0) {
        if (mesh.nurbs != nullptr) return i < mesh.nurbs->controlCount ? &mesh.nurbs->controls[i] : nullptr;
        if (mesh.patch != nullptr) {
            const int32_t rows = mesh.patch->rowCount;
            if (rows <= 0 || i >= rows * mesh.patch->rowLength) return nullptr;
            return &mesh.patch->controls[i % rows][i / rows];
        }
    }
    return i < mesh.pointCount ? &mesh.points[i] : nullptr;
}

BOX treeBox(const GEN3D& tree) {
    BOX box = scene::emptyBox();
    if (isGroup(tree)) {
        for (const GEN3D* child : children(tree)) scene::growBox(box, treeBox(*child));
    } else if (isShapeOrCurve(tree)) {
        box = pointsBox(points(tree.mesh));
    } else if (isCameraOrSpot(tree)) {
        box = cameraBox(tree);
    }
    return box;
}

GEN3D** newObjectArray(GEN3D* const* objects, int32_t count) {
    if (count <= 0) return nullptr;
    auto** array = static_cast<GEN3D**>(Alloc(count + 1, static_cast<int32_t>(sizeof(GEN3D*))));
    if (objects != nullptr)
        std::memcpy(static_cast<void*>(array), objects, static_cast<size_t>(count) * sizeof(GEN3D*));
    return array;
}

GEN3D** appendObject(GEN3D** array, int32_t& count, int32_t& room, GEN3D* object) {
    if (count + 1 >= room) {
        room = room < 8 ? 8 : room * 2;
        array = static_cast<GEN3D**>(Realloc(array, room * static_cast<int32_t>(sizeof(GEN3D*))));
    }
    array[count++] = object;
    array[count] = nullptr;
    return array;
}

GEN3D** finishObjectArray(GEN3D** array, int32_t count) {
    if (count == 0) {
        Free(array);
        return nullptr;
    }
    return static_cast<GEN3D**>(Realloc(array, (count + 1) * static_cast<int32_t>(sizeof(GEN3D*))));
}

GEN3D** sceneObjects(const WINDOW* window, bool shown) {
    if (window == nullptr || window->scene == nullptr) return nullptr;
    int32_t count = 0, room = 0;
    GEN3D** array = nullptr;
    for (GEN3D* object : entries(window->scene))
        if (((object->flags & GEN3D_SHOWN) != 0) == shown) array = appendObject(array, count, room, object);
    return finishObjectArray(array, count);
}

}  // namespace dalvex

using namespace dalvex;

GEN3D* Init_GEN3D(uint32_t flags, const GEN3D* model) {
    if ((flags & GEN3D_KIND_MASK) == 0) flags |= GEN3D_SHAPE;
    if (kindCount(flags) > 1) return nullptr;
    auto* object = static_cast<GEN3D*>(Alloc(1, static_cast<int32_t>(sizeof(GEN3D))));
    object->flags = (flags & GEN3D_GROUP) != 0 ? GEN3D_GROUP : flags;
    initBody(*object);
    object->next = nullptr;
    object->id = ++gIdCounter;
    uint32_t created = devClock();
    if (created <= gLastCreated) created = gLastCreated + 1;
    gLastCreated = created;
    object->created = object->modified = created;
    registerObject(object);
    object->flags |= GEN3D_SHOWN;
    pickColour(*object, gWindow);
    if (model != nullptr) {
        std::memcpy(object->name, model->name, sizeof(object->name));
        object->name[sizeof(object->name) - 1] = '\0';
        std::memcpy(object->color, model->color, sizeof(object->color));
        object->modelByte = model->modelByte;
        object->stamps = stampDuplicate(model->stamps);
    }
    return object;
}

GEN3D* Init_REP3D2(const GEN3D* model, const char* name) {
    GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, model);
    if (name != nullptr) {
        std::memset(shape->name, 0, sizeof(shape->name));
        std::strncpy(shape->name, name, 20);
    }
    return shape;
}

uint32_t dataSetGEN3DStatus(GEN3D* object, uint32_t bits, bool on) {
    if (object == nullptr) return 0;
    const bool selectableBefore = marksFollowPoints(*object);
    uint32_t flags = on ? (object->flags | bits) : (object->flags & ~bits);
    if ((flags & GEN3D_KIND_MASK) == 0) flags |= GEN3D_SHAPE;
    if ((flags & GEN3D_SHAPE) != 0 && kindCount(flags) > 1) flags &= ~GEN3D_SHAPE;
    // The body is a union read by the kind: only a shape and a curve share one, so any other change of kind
    // would leave a record that its destructor reads as the wrong body.
    const uint32_t meshKinds = GEN3D_SHAPE | GEN3D_CURVE, oldKind = object->flags & GEN3D_KIND_MASK;
    const uint32_t newKind = flags & GEN3D_KIND_MASK;
    const bool bothMesh = (oldKind & ~meshKinds) == 0 && kindCount(oldKind) == 1 && (newKind & ~meshKinds) == 0 &&
                          kindCount(newKind) == 1;
    if (newKind != oldKind && !bothMesh) flags = (flags & ~GEN3D_KIND_MASK) | oldKind;
    object->flags = flags;
    // A selection of mesh points means nothing for control points and the reverse: it is dropped when the
    // selectable points change, so that the marks never run shorter than the points they stand for.
    if (isShapeOrCurve(*object) && selectableBefore != marksFollowPoints(*object)) {
        freeOwned(object->mesh.selection.marks);
        object->mesh.selection = {0, nullptr};
    }
    return flags;
}

void Update_Box_GEN3D(GEN3D* object) {
    if (object == nullptr) return;
    updateBoxes(*object);
    if (!isGroup(*object)) return;
    BOX box = scene::emptyBox();
    if (selectedLeavesBox(*object, box)) {
        object->selectionBox = box;
        object->centre = scene::boxMiddle(box);
    }
}

GEN3D* Copy_GEN3D(const GEN3D* object) {
    if (object == nullptr) return nullptr;
    return copyNode(*object, false);
}

GEN3D* Mirror_Copy_GEN3D(const GEN3D* object) {
    if (object == nullptr) return nullptr;
    return copyNode(*object, true);
}

void Free_GEN3D(GEN3D* object) {
    if (object != nullptr) freeNode(object);
}

void Free_Array_GEN3D(GEN3D** objects) {
    if (objects == nullptr) return;
    RegistryBatch batch;
    for (GEN3D* object : entries(objects)) Free_GEN3D(object);
}

void Libere_nurbs(GEN3D* object) {
    if (object == nullptr) return;
    if (isGroup(*object)) {
        for (GEN3D* child : children(*object)) Libere_nurbs(child);
        return;
    }
    if (!isShapeOrCurve(*object)) return;
    if (object->mesh.nurbs == nullptr && object->mesh.patch == nullptr) return;
    // Dropping the closing point allocates: the edit runs on a copy, and the records and marks dropped are freed,
    // whichever table holds them, only once it is done.
    editOnCopy(*object, [](GEN3D& work) {
        REP3D& mesh = work.mesh;
        // The marks stood for control points; the selectable points become the mesh points.
        if (!marksFollowPoints(work)) {
            freeOwned(mesh.selection.marks);
            mesh.selection = {0, nullptr};
        }
        if (mesh.nurbs != nullptr) {
            mesh.nurbs = nullptr;
            mesh.uCount = 0;
            if ((work.flags & GEN3D_OPEN) == 0 && mesh.pointCount > 0) dropClosingPoint(work);
        }
        if (mesh.patch != nullptr) {
            mesh.patch = nullptr;
            mesh.uCount = mesh.vCount = 0;
        }
    });
}

void Libere_scene(void) {
    WINDOW* window = gWindow;
    if (window == nullptr) return;
    {
        RegistryBatch batch;
        for (GEN3D* object : entries(window->scene)) {
            if (window->current != nullptr && dataShapeIsInGroup(object, window->current)) window->current = nullptr;
            Free_GEN3D(object);
        }
    }
    Free(window->scene);
    window->scene = nullptr;
    window->sceneCount = 0;
}
