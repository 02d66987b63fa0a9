// Pre-order walks of object trees with a callable: a group before its children, children in chain order; the
// walk stops at the first call that answers true.
#pragma once

#include "dalvex/types.h"
#include "scene/mesh.h"

namespace dalvex {

template <typename Node, typename Fn>
bool walkTree(Node* tree, Fn&& fn) {
    if (tree == nullptr) return false;
    if (fn(tree)) return true;
    if (isGroup(*tree))
        for (Node* child : children(*tree))
            if (walkTree(child, fn)) return true;
    return false;
}

/// Calls f(node) on every node of a tree in pre-order, to the end (nothing for NULL).
template <typename F>
void forEachNode(GEN3D* tree, F&& f) {
    walkTree(tree, [&](GEN3D* node) {
        f(*node);
        return false;
    });
}

/// Whether some node satisfies the predicate.
template <typename Pred>
bool anyNode(const GEN3D* tree, Pred&& pred) {
    return walkTree(tree, [&](const GEN3D* node) { return pred(*node); });
}

/// Whether every non-group node satisfies the predicate.
template <typename Pred>
bool everyLeaf(const GEN3D* tree, Pred&& pred) {
    return !walkTree(tree, [&](const GEN3D* node) { return !isGroup(*node) && !pred(*node); });
}

}  // namespace dalvex
