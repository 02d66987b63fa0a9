// Group trees: walks, grouping and ungrouping, extraction, positions and content tests.
#include <cstring>

#include "dalvex/host.h"
#include "dalvex/scene.h"
#include "dalvex/selection.h"
#include "dalvex/stamps.h"
#include "scene/hash_index.h"
#include "scene/mesh.h"
#include "scene/objects.h"
#include "scene/walk.h"

namespace dalvex {

namespace {

// Counter of the position searches and of dataReplaceREP3DinGroup.
int32_t gPosition = 0;

// Compares only the nesting: which nodes are groups and how many children each has. Leaves of
// different kinds, such as a curve and a camera, still match.
bool sameStructure(const GEN3D* a, const GEN3D* b) {
    if (isGroup(*a) != isGroup(*b)) return false;
    if (!isGroup(*a)) return true;
    // Equal child counts keep y from running out before x in the loop below.
    if (GroupSize_GEN3D(a) != GroupSize_GEN3D(b)) return false;
    const GEN3D* y = b->firstChild;
    for (const GEN3D* x : children(*a)) {
        if (!sameStructure(x, y)) return false;
        y = y->next;
    }
    return true;
}

// Visits a node pair before its children and stops at the first true answer. It moves through b
// without any check, so both trees must have passed sameStructure.
bool pairWalk(GEN3D* a, GEN3D* b, GEN3DPairWalk fn, void* user) {
    if (fn(a, b, user)) return true;
    if (!isGroup(*a)) return false;
    GEN3D* y = b->firstChild;
    for (GEN3D* x : children(*a)) {
        if (pairWalk(x, y, fn, user)) return true;
        y = y->next;
    }
    return false;
}

// The group's attribute chunk merged over the child's: the child keeps its own entries unless the group holds the
// same (code, class) or a rival class.
void inheritAttributes(GEN3D* child, const STAMP* groupChunk) {
    const auto* group = reinterpret_cast<const AttrChunk*>(groupChunk->payload);
    AttrChunk* own = attrGetAttribute_GEN3D(child, STAMP_ATTR_KEY1, STAMP_ATTR_KEY2);
    AttrChunk* merged = attrAddChunk(own, group);
    stampInsert(child, STAMP_ATTR_KEY1, STAMP_ATTR_KEY2, merged, merged->size);
    Free(merged);
}

// Copies the direct children only; a nested group stays a group. Since the parent disappears, each
// copy takes over the parent's stamps: attributes are merged if the copy has its own, other blocks
// are set as they are.
GEN3D** ungroupCopies(const GEN3D& group, int32_t& count) {
    count = 0;
    int32_t room = 0;
    GEN3D** result = nullptr;
    for (const GEN3D* child : children(group)) {
        GEN3D* copy = Copy_GEN3D(child);
        for (STAMP* block : entries(group.stamps)) {
            if (block->key1 == STAMP_ATTR_KEY1 && block->key2 == STAMP_ATTR_KEY2 &&
                stampFind(copy, STAMP_ATTR_KEY1, STAMP_ATTR_KEY2) != nullptr)
                inheritAttributes(copy, block);
            else
                stampSet(copy, block);
        }
        // This comes after the stamps are handed down, so that animation stamps taken over from
        // the group go as well.
        _DVEX_AnimDeleteAllAnimStamp(copy);
        result = appendObject(result, count, room, copy);
    }
    return result;
}

// Appends the leaves of all levels to one array; count and room run on through the recursion.
// Without copy the entries are the tree's own nodes and still belong to it.
void flattenLeaves(GEN3D& group, bool copy, GEN3D**& result, int32_t& count, int32_t& room) {
    const int32_t first = count;
    for (GEN3D* child : children(group)) {
        if (isGroup(*child))
            flattenLeaves(*child, copy, result, count, room);
        else
            result = appendObject(result, count, room, copy ? Copy_GEN3D(child) : child);
    }
    // The first leaf found under each group level loses its animation stamps. Without copy, this
    // changes the node in the tree itself.
    if (count > first) _DVEX_AnimDeleteAllAnimStamp(result[first]);
}

// The tree rebuilt without the removed members: every group level takes its source as model; a group left with
// one child becomes that child, with none it disappears.
GEN3D* without(const GEN3D& node, const scene::KeyIndex& removed) {
    // Members are matched by address, and a removed group takes its whole subtree with it.
    if (removed.find(reinterpret_cast<uintptr_t>(&node)) >= 0) return nullptr;
    if (!isGroup(node)) return Copy_GEN3D(&node);
    GEN3D* first = nullptr;
    // link points at the slot for the next kept child: first the local head, then the next field
    // of the child just added. No group is created until the number of survivors is known.
    GEN3D** link = &first;
    int32_t count = 0;
    for (const GEN3D* child : children(node)) {
        GEN3D* kept = without(*child, removed);
        if (kept == nullptr) continue;
        *link = kept;
        link = &kept->next;
        ++count;
    }
    if (count == 0) return nullptr;
    // From (A, (B, C)), removing B gives (A, C), as the inner group shrinks to C. Removing A and B
    // leaves C alone.
    if (count == 1) return first;
    GEN3D* group = Init_GEN3D(GEN3D_GROUP, &node);
    group->firstChild = first;
    return group;
}

// Rebuilds the group with leaf n exchanged. gPosition numbers the leaves across all levels and
// must be 0 at the outermost call: in (A, (B, C)) A is 0, B is 1 and C is 2.
GEN3D* replaceLeaf(const GEN3D& group, GEN3D* replacement, int32_t n, bool& used) {
    int32_t count = 0, room = 0;
    GEN3D** parts = nullptr;
    for (const GEN3D* child : children(group)) {
        GEN3D* part;
        if (isGroup(*child)) {
            // An empty nested group is copied as it is and takes no position.
            part = child->firstChild == nullptr ? Copy_GEN3D(child) : replaceLeaf(*child, replacement, n, used);
        } else if (gPosition++ == n) {
            part = replacement;
            used = true;
        } else {
            part = Copy_GEN3D(child);
        }
        parts = appendObject(parts, count, room, part);
    }
    if (count == 0) return Copy_GEN3D(&group);
    GEN3D* rebuilt = Group_GEN3D(parts);
    // Group_GEN3D has copied the parts, so they can go. The replacement is spared here because
    // dataReplaceREP3DinGroup frees it at the end.
    for (GEN3D* part : entries(parts))
        if (part != replacement) Free_GEN3D(part);
    Free(parts);
    return rebuilt;
}

// Gives the group the layer name that occurs most often among all nodes of its members, then
// removes the layer stamps below it. Nodes without a name have no vote, and if no node has one,
// nothing changes.
void inheritLayer(GEN3D* group, GEN3D* const* members) {
    int32_t count = 0, room = 0;
    const char** names = nullptr;
    for (GEN3D* member : entries(members))
        walkTree(member, [&](GEN3D* node) {
            const char* name = layerGetName(node);
            if (name == nullptr) return false;
            if (count + 1 >= room) {
                room = room < 8 ? 8 : room * 2;
                names = static_cast<const char**>(Realloc(names, room * static_cast<int32_t>(sizeof(char*))));
            }
            names[count++] = name;
            return false;
        });
    if (count == 0) return;
    // Sorting brings equal names together, so that one pass over the runs finds the most frequent.
    std::qsort(names, static_cast<size_t>(count), sizeof(char*), [](const void* a, const void* b) {
        return std::strcmp(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
    });
    int32_t best = 0, bestRun = 0;
    for (int32_t i = 0; i < count;) {
        int32_t j = i;
        while (j < count && std::strcmp(names[j], names[i]) == 0) ++j;
        // The strict comparison lets the first run win a tie: among a, b, b, c, c the choice is b.
        if (j - i > bestRun) {
            bestRun = j - i;
            best = i;
        }
        i = j;
    }
    // The name lives in a member's stamp, which the group's copies share: keep a copy before dropping stamps.
    const size_t length = std::strlen(names[best]) + 1;
    char* chosen = static_cast<char*>(Alloc(static_cast<int32_t>(length), 1));
    std::memcpy(chosen, names[best], length);
    Free(names);
    // The stamps must go before the name is set, as the walk covers the group node too and would
    // remove the new one.
    walkTree(group, [](GEN3D* node) {
        stampFree(node, STAMP_LAYER_KEY1, STAMP_LAYER_KEY2);
        return false;
    });
    layerSetName(group, chosen);
    Free(chosen);
}

}  // namespace

}  // namespace dalvex

using namespace dalvex;

bool Search_Group_GEN3D(GEN3D* tree, GEN3DWalk fn, void* user) {
    return walkTree(tree, [&](GEN3D* node) { return fn(node, user); });
}

// Calls fn for shapes and curves only; other nodes are passed over and the walk goes on.
bool Search_Group_REP3D(GEN3D* tree, GEN3DWalk fn, void* user) {
    return walkTree(tree, [&](GEN3D* node) { return isShapeOrCurve(*node) && fn(node, user); });
}

// Answers 1 if fn stopped the walk, 0 if it ran to the end, and 255 if the trees differ in
// structure or just one is null. Two null trees count as equal and give 0. fn is not called before
// the whole structure has been compared.
int32_t Search_Group_GEN3D2(GEN3D* a, GEN3D* b, GEN3DPairWalk fn, void* user) {
    if (a == nullptr || b == nullptr) return a == b ? 0 : 255;
    if (!sameStructure(a, b)) return 255;
    return pairWalk(a, b, fn, user) ? 1 : 0;
}

// The members are copied and remain the caller's. A group node is made only for two or more
// objects: one gives a plain copy, none gives null.
GEN3D* Group_GEN3D(GEN3D* const* objects) {
    const int32_t n = entryCount(objects);
    if (n == 0) return nullptr;
    if (n == 1) return Copy_GEN3D(objects[0]);
    GEN3D* group = Init_GEN3D(GEN3D_GROUP, nullptr);
    GEN3D** link = &group->firstChild;
    for (GEN3D* object : entries(objects)) {
        *link = Copy_GEN3D(object);
        link = &(*link)->next;
    }
    // Inheritance needs the children already linked, because it walks the new tree to strip their
    // layer stamps.
    Group_Inherit(group, objects);
    return group;
}

GEN3D** Ungroup_GEN3D(const GEN3D* group) {
    if (group == nullptr || !isGroup(*group)) return nullptr;
    int32_t count = 0;
    GEN3D** result = ungroupCopies(*group, count);
    return finishObjectArray(result, count);
}

// The caller owns the returned objects only when copy is true.
GEN3D** Ungroup_All_GEN3D(GEN3D* group, bool copy) {
    if (group == nullptr || !isGroup(*group)) return nullptr;
    int32_t count = 0, room = 0;
    GEN3D** result = nullptr;
    flattenLeaves(*group, copy, result, count, room);
    return finishObjectArray(result, count);
}

// A group as first object is opened, so (A, B) with C gives (A, B, C) and not ((A, B), C). The
// other object is added whole, even if it is a group.
GEN3D* Append_GEN3D(const GEN3D* object, const GEN3D* other) {
    if (object == nullptr || other == nullptr) return nullptr;
    int32_t count = 0, room = 0;
    GEN3D** parts = nullptr;
    if (isGroup(*object)) {
        parts = ungroupCopies(*object, count);
        room = count + 1;
    } else {
        parts = appendObject(parts, count, room, Copy_GEN3D(object));
    }
    parts = appendObject(parts, count, room, Copy_GEN3D(other));
    GEN3D* group = Group_GEN3D(parts);
    Free_Array_GEN3D(parts);
    Free(parts);
    return group;
}

// Splits off the last child: (A, B, C, D) gives the pair (A, B, C) and D. With two children or
// fewer the ungrouped result is returned directly.
GEN3D** Extract_GEN3D(const GEN3D* group) {
    GEN3D** parts = Ungroup_GEN3D(group);
    const int32_t n = entryCount(parts);
    if (n <= 2) return parts;
    GEN3D* last = parts[n - 1];
    // Ends the list one entry early, which keeps the last object out of the rest and out of the
    // freeing below.
    parts[n - 1] = nullptr;
    GEN3D* rest = Group_GEN3D(parts);
    Free_Array_GEN3D(parts);
    Free(parts);
    GEN3D* pair[2] = {rest, last};
    return newObjectArray(pair, 2);
}

// The result is a new tree, and the source keeps its member. It is null when the member is the
// tree itself.
GEN3D* Extract_Group_GEN3D(const GEN3D* tree, const GEN3D* member) {
    if (tree == nullptr) return nullptr;
    scene::KeyIndex removed(4);
    // Only the key matters; the stored 0 just makes find answer something other than -1.
    if (member != nullptr) removed.insert(reinterpret_cast<uintptr_t>(member), 0);
    GEN3D* result = without(*tree, removed);
    // KeyIndex has no destructor, so its tables must be released by hand.
    removed.release();
    return result;
}

GEN3D* Extract_Array_GEN3D(const GEN3D* tree, GEN3D* const* members) {
    if (tree == nullptr) return nullptr;
    scene::KeyIndex removed(entryCount(members) + 1);
    // A member listed twice does no harm, as insert keeps the existing entry.
    for (GEN3D* member : entries(members)) removed.insert(reinterpret_cast<uintptr_t>(member), 0);
    GEN3D* result = without(*tree, removed);
    removed.release();
    return result;
}

// Takes ownership of the replacement in every case, even when the first argument is not a group;
// the result holds a copy of it. If no leaf has number n, the result is the rebuilt group without
// it.
GEN3D* dataReplaceREP3DinGroup(const GEN3D* group, GEN3D* replacement, int32_t n) {
    if (group == nullptr || !isGroup(*group)) {
        Free_GEN3D(replacement);
        return nullptr;
    }
    gPosition = 0;
    bool used = false;
    GEN3D* result = replaceLeaf(*group, replacement, n, used);
    Free_GEN3D(replacement);
    return result;
}

void Group_Inherit(GEN3D* group, GEN3D* const* members) {
    if (group == nullptr || entryCount(members) < 2) return;
    inheritLayer(group, members);
    attrInherit(group, members);
}

int32_t GroupSize_GEN3D(const GEN3D* object) {
    int32_t n = 0;
    if (object != nullptr)
        for ([[maybe_unused]] const GEN3D* child : children(*object)) ++n;
    return n;
}

// Counts every node, groups included. The three numberings here differ: for one group of a camera
// and two curves, this one and Location_To_Shape use 0 to 3, findREP3DbyIndex 0 to 2 and
// ShapeAtIndex 0 to 1.
int32_t Shape_To_Location(const GEN3D* tree, const GEN3D* member) {
    gPosition = 0;
    const bool found = walkTree(tree, [&](const GEN3D* node) {
        if (node == member) return true;
        ++gPosition;
        return false;
    });
    return found ? gPosition : -1;
}

GEN3D* Location_To_Shape(GEN3D* tree, int32_t position) {
    gPosition = 0;
    GEN3D* found = nullptr;
    walkTree(tree, [&](GEN3D* node) {
        if (gPosition++ != position) return false;
        found = node;
        return true;
    });
    return found;
}

GEN3D* ShapeAtIndex(GEN3D* tree, int32_t n) {
    gPosition = 0;
    GEN3D* found = nullptr;
    walkTree(tree, [&](GEN3D* node) {
        // The order of the tests matters: the counter advances only on shapes and curves.
        if (!isShapeOrCurve(*node) || gPosition++ != n) return false;
        found = node;
        return true;
    });
    return found;
}

// A tree that is a single leaf is returned whatever n is.
GEN3D* findREP3DbyIndex(GEN3D* tree, int32_t n) {
    if (tree == nullptr) return nullptr;
    if (!isGroup(*tree)) return tree;
    gPosition = 0;
    GEN3D* found = nullptr;
    walkTree(tree, [&](GEN3D* node) {
        if (isGroup(*node) || gPosition++ != n) return false;
        found = node;
        return true;
    });
    return found;
}

// Copies the tree and moves *member from the original node to its counterpart, found by its
// position in the walk. If the member is not in the tree, the answer is null and *member keeps its
// value.
GEN3D* Copy_Group_GEN3D(const GEN3D* tree, GEN3D** member) {
    if (tree == nullptr || member == nullptr) return nullptr;
    const int32_t position = Shape_To_Location(tree, *member);
    if (position < 0) return nullptr;
    GEN3D* copy = Copy_GEN3D(tree);
    *member = Location_To_Shape(copy, position);
    return copy;
}

bool dataGroupHasNURBS(const GEN3D* tree) {
    return anyNode(tree, [](const GEN3D& n) { return isShapeOrCurve(n) && (n.mesh.nurbs || n.mesh.patch); });
}
bool dataGroupHasNurbs(const GEN3D* tree) {
    return anyNode(tree, [](const GEN3D& n) { return isShapeOrCurve(n) && n.mesh.nurbs; });
}
bool dataGroupHasPatch(const GEN3D* tree) {
    return anyNode(tree, [](const GEN3D& n) { return isShapeOrCurve(n) && n.mesh.patch; });
}
bool dataGroupHasCurve(const GEN3D* tree) {
    return anyNode(tree, [](const GEN3D& n) { return isCurve(n); });
}
bool dataGroupHasShape(const GEN3D* tree) {
    return anyNode(tree, [](const GEN3D& n) { return isShape(n); });
}
bool dataGroupHasCamera(const GEN3D* tree) {
    return anyNode(tree, [](const GEN3D& n) { return (n.flags & GEN3D_CAMERA) != 0; });
}
bool dataGroupHasSpot(const GEN3D* tree) {
    return anyNode(tree, [](const GEN3D& n) { return (n.flags & GEN3D_SPOT) != 0; });
}
bool dataGroupSmoothInfos(const GEN3D* tree) {
    return anyNode(tree, [](const GEN3D& n) { return isShapeOrCurve(n) && n.mesh.breaks && n.mesh.uCount > 0; });
}
bool dataGroupHasOccur(const GEN3D* tree) {
    return anyNode(tree, [](const GEN3D& n) {
        if (isShapeOrCurve(n)) return n.mesh.selection.count > 0;
        if (isCameraOrSpot(n)) return n.camera.selectedCount > 0;
        return false;
    });
}
// One node must carry all the bits: for bits 6, a node with 2 and another with 4 are not enough.
// Bits 0 match any node.
bool dataGroupHasStatus(const GEN3D* tree, uint32_t bits) {
    return anyNode(tree, [bits](const GEN3D& n) { return (n.flags & bits) == bits; });
}
bool dataShapeIsInGroup(const GEN3D* tree, const GEN3D* object) {
    return object != nullptr && anyNode(tree, [object](const GEN3D& n) { return &n == object; });
}
// Stricter than dataGroupHasNurbs: every leaf has to be a curve with nurbs data, so one plain
// curve or one shape makes it false.
bool dataGroupIsNurbs(const GEN3D* tree) {
    return tree != nullptr && everyLeaf(tree, [](const GEN3D& n) { return isCurve(n) && n.mesh.nurbs; });
}
bool dataGroupIsPatch(const GEN3D* tree) {
    return tree != nullptr && everyLeaf(tree, [](const GEN3D& n) { return isShape(n) && n.mesh.patch; });
}
bool dataGroupIsCurve(const GEN3D* tree) {
    return tree != nullptr && everyLeaf(tree, [](const GEN3D& n) { return isCurve(n); });
}
bool dataGroupIsShape(const GEN3D* tree) {
    return tree != nullptr && everyLeaf(tree, [](const GEN3D& n) { return isShape(n); });
}
