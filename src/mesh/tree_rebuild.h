// Rebuilding object trees node by node: a new group modelled on an old one, its children appended in order.
#pragma once

#include "dalvex/scene.h"
#include "dalvex/types.h"
#include "scene/mesh.h"

namespace dalvex {

/// A new empty group that takes the model's header (name, colour, stamps) as Init_GEN3D gives it.
inline GEN3D* groupLike(const GEN3D& model) {
    return Init_GEN3D(GEN3D_GROUP, &model);
}

/// Appends a child at the end of a group's chain.
inline void appendChild(GEN3D& group, GEN3D*& last, GEN3D* child) {
    if (child == nullptr) return;
    child->next = nullptr;
    if (last == nullptr)
        group.firstChild = child;
    else
        last->next = child;
    last = child;
}

/// A new group modelled on `group` whose children are rebuild(child) of its children, in order.
template <typename Rebuild>
GEN3D* rebuildGroup(const GEN3D& group, Rebuild&& rebuild) {
    GEN3D* copy = groupLike(group);
    GEN3D* last = nullptr;
    for (const GEN3D* child : children(group)) appendChild(*copy, last, rebuild(*child));
    Update_Box_GEN3D(copy);
    return copy;
}

}  // namespace dalvex
