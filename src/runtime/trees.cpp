// Cursor trees. Each node and its element are one block. A hash from element to node answers every lookup by
// element, and a count of nodes per depth gives the greatest depth, so that no operation searches from the root
// or recounts depths node by node.
#include <cstring>
#include <memory>

#include "garbymgr/pointer_map.h"
#include "runtime/containers.h"

namespace dalvex {
namespace {

constexpr size_t kElementOffset =
    (sizeof(TREENODE) + alignof(max_align_t) - 1) / alignof(max_align_t) * alignof(max_align_t);

struct TreeImpl {
    TREE tree;  // first, so that a TREE* is a TreeImpl*
    PointerMap<TREENODE*, ScratchMemory> byElement;
    int32_t nodesAtDepth[256];
};

TreeImpl& impl(TREE* tree) {
    return *reinterpret_cast<TreeImpl*>(tree);
}

TreeImpl* newTree(int32_t elementSize, TreeElementFunc callback) {
    auto* t = static_cast<TreeImpl*>(Alloc(1, sizeof(TreeImpl)));
    std::construct_at(t);
    t->tree.elementSize = elementSize < 0 ? 0 : elementSize;
    t->tree.callback = callback;
    return t;
}

void linkFirst(TREENODE* node, TREENODE* father) {
    node->father = father;
    node->previousBrother = nullptr;
    node->nextBrother = father->firstSon;
    if (father->firstSon != nullptr) father->firstSon->previousBrother = node;
    father->firstSon = node;
}

void unlinkNode(TREENODE* node) {
    if (node->previousBrother != nullptr) {
        node->previousBrother->nextBrother = node->nextBrother;
    } else if (node->father != nullptr) {
        node->father->firstSon = node->nextBrother;
    }
    if (node->nextBrother != nullptr) node->nextBrother->previousBrother = node->previousBrother;
    node->previousBrother = node->nextBrother = nullptr;
}

// Links a node among the sons of a father: before `before`, or last when `before` is NULL.
void linkBefore(TREENODE* node, TREENODE* father, TREENODE* before) {
    node->father = father;
    if (before != nullptr) {
        node->nextBrother = before;
        node->previousBrother = before->previousBrother;
        if (before->previousBrother != nullptr) {
            before->previousBrother->nextBrother = node;
        } else {
            father->firstSon = node;
        }
        before->previousBrother = node;
        return;
    }
    TREENODE* last = father->firstSon;
    if (last == nullptr) {
        linkFirst(node, father);
        return;
    }
    while (last->nextBrother != nullptr) last = last->nextBrother;
    last->nextBrother = node;
    node->previousBrother = last;
    node->nextBrother = nullptr;
}

// A new node: the root when father is NULL, else the first son of father.
TREENODE* makeNode(TreeImpl& t, TREENODE* father) {
    t.byElement.reserveOne();
    auto* block = static_cast<unsigned char*>(Alloc(1, static_cast<int32_t>(kElementOffset) + t.tree.elementSize));
    auto* node = reinterpret_cast<TREENODE*>(block);
    node->element = block + kElementOffset;
    if (father != nullptr) {
        node->depth = static_cast<uint8_t>(father->depth + 1);
        linkFirst(node, father);
    }
    t.byElement.insert(node->element, node);
    ++t.tree.nodeCount;
    ++t.nodesAtDepth[node->depth];
    if (node->depth > t.tree.maxDepth) t.tree.maxDepth = node->depth;
    return node;
}

void destroyNode(TreeImpl& t, TREENODE* node) {
    if (t.tree.callback != nullptr) t.tree.callback(node->element);
    t.byElement.erase(node->element);
    if (t.tree.lastMade == node) t.tree.lastMade = nullptr;
    if (t.tree.cursor == node) t.tree.cursor = nullptr;
    --t.tree.nodeCount;
    --t.nodesAtDepth[node->depth];
    Free(node);
}

// Frees a node that is already unlinked from its brothers, and its subtree, sons before their father.
void destroySubtree(TreeImpl& t, TREENODE* top) {
    TREENODE* node = top;
    for (;;) {
        while (node->firstSon != nullptr) node = node->firstSon;
        if (node == top) break;
        TREENODE* father = node->father;
        father->firstSon = node->nextBrother;
        if (node->nextBrother != nullptr) node->nextBrother->previousBrother = nullptr;
        destroyNode(t, node);
        node = father;
    }
    destroyNode(t, top);
}

int32_t greatestDepth(const TreeImpl& t) {
    for (int32_t depth = 255; depth > 0; --depth) {
        if (t.nodesAtDepth[depth] > 0) return depth;
    }
    return 0;
}

TREENODE* nodeOf(TREE* tree, const void* element) {
    if (element == nullptr) return nullptr;
    TREENODE** node = impl(tree).byElement.find(element);
    return node == nullptr ? nullptr : *node;
}

bool within(const TREENODE* node, const TREENODE* top) {
    for (; node != nullptr; node = node->father) {
        if (node == top) return true;
    }
    return false;
}

void sortAmongBrothers(TREENODE* node, TreeOrdered ordered) {
    TREENODE* father = node->father;
    if (father == nullptr) return;
    unlinkNode(node);
    TREENODE* before = father->firstSon;
    while (before != nullptr && !(ordered != nullptr && ordered(before->element, node->element))) {
        before = before->nextBrother;
    }
    linkBefore(node, father, before);
}

// The next node of a pre-order walk of the subtree of top, with the change of depth; NULL at its end.
TREENODE* nextInFamily(TREENODE* node, const TREENODE* top, int32_t& depth) {
    if (node->firstSon != nullptr) {
        ++depth;
        return node->firstSon;
    }
    while (node != top && node->nextBrother == nullptr) {
        node = node->father;
        --depth;
    }
    return node == top ? nullptr : node->nextBrother;
}

// Copies the subtree of top, from one tree into another (or the same), as a son of `under`, or as the root of
// an empty tree when `under` is NULL; each copy is sorted among its brothers. seen(source, copy) is told of each.
template <typename Seen>
TREENODE* copyFamily(TreeImpl& from, TREENODE* top, TreeImpl& to, TREENODE* under, TreeOrdered ordered, Seen&& seen) {
    Scratch<TREENODE*> copyAtDepth;  // the copy of the current node's ancestors, by depth below top
    int32_t depth = 0;
    for (TREENODE* node = top; node != nullptr; node = nextInFamily(node, top, depth)) {
        TREENODE* father = depth == 0 ? under : copyAtDepth[depth - 1];
        TREENODE* copy = makeNode(to, father);
        std::memcpy(copy->element, node->element, static_cast<size_t>(from.tree.elementSize));
        sortAmongBrothers(copy, ordered);
        if (copyAtDepth.size() <= static_cast<size_t>(depth)) copyAtDepth.resize(depth + 1);
        copyAtDepth[depth] = copy;
        seen(node, copy);
    }
    return copyAtDepth.empty() ? nullptr : copyAtDepth[0];
}

void* elementOf(const TREENODE* node) {
    return node == nullptr ? nullptr : node->element;
}

// Moves the cursor to a node when there is one.
void* moveTo(TREE* tree, TREENODE* node) {
    if (node == nullptr) return nullptr;
    tree->cursor = node;
    return node->element;
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

TREE* treeNew(int32_t elementSize, TreeElementFunc callback) {
    TreeImpl* t = newTree(elementSize, callback);
    TREENODE* root = makeNode(*t, nullptr);
    t->tree.root = t->tree.cursor = t->tree.lastMade = root;
    return &t->tree;
}

void* treeCreateSoon(TREE* tree) {
    if (tree->cursor == nullptr) return nullptr;
    tree->lastMade = makeNode(impl(tree), tree->cursor);
    return tree->lastMade->element;
}

void* treeCreateBrother(TREE* tree) {
    if (tree->cursor == nullptr || tree->cursor->father == nullptr) return nullptr;
    return moveTo(tree, makeNode(impl(tree), tree->cursor->father));
}

void* treeGoOnRoot(TREE* tree) {
    return moveTo(tree, tree->root);
}

void* treeGoOnLastMakedElement(TREE* tree) {
    return moveTo(tree, tree->lastMade);
}

void* treeGoOnFather(TREE* tree) {
    return tree->cursor == nullptr ? nullptr : moveTo(tree, tree->cursor->father);
}

void* treeGoOnFirstSoon(TREE* tree) {
    return tree->cursor == nullptr ? nullptr : moveTo(tree, tree->cursor->firstSon);
}

void* treeGoOnPreviousBrother(TREE* tree) {
    return tree->cursor == nullptr ? nullptr : moveTo(tree, tree->cursor->previousBrother);
}

void* treeGoOnNextBrother(TREE* tree) {
    return tree->cursor == nullptr ? nullptr : moveTo(tree, tree->cursor->nextBrother);
}

void* treeGoOnElement(TREE* tree, const void* element) {
    TREENODE* node = nodeOf(tree, element);
    if (node == nullptr) {
        tree->cursor = tree->root;
        return nullptr;
    }
    return moveTo(tree, node);
}

void* treeUnfold(TREE* tree, TreePredicate predicate, intptr_t user) {
    TREENODE* node = tree->cursor;
    if (node == nullptr) return nullptr;
    if (node->firstSon != nullptr && predicate != nullptr && predicate(tree, user)) {
        return moveTo(tree, node->firstSon);
    }
    for (; node != nullptr; node = node->father) {
        if (node->nextBrother != nullptr) return moveTo(tree, node->nextBrother);
    }
    tree->cursor = tree->root;
    return nullptr;
}

bool treeDepthMethod(TREE* tree, intptr_t depth) {
    return tree->cursor != nullptr && tree->cursor->depth != depth;
}

void* treeGetCurrentElement(TREE* tree) {
    return elementOf(tree->cursor);
}

TREENODE* treeGetCurrentElementPtr(TREE* tree) {
    return tree->cursor;
}

int32_t treeGetElementDepth(TREE* tree) {
    return tree->cursor == nullptr ? -1 : tree->cursor->depth;
}

bool treeHaveSoon(TREE* tree) {
    return tree->cursor != nullptr && tree->cursor->firstSon != nullptr;
}

bool treeHaveNextBrother(TREE* tree) {
    return tree->cursor != nullptr && tree->cursor->nextBrother != nullptr;
}

bool treeHavePreviousBrother(TREE* tree) {
    return tree->cursor != nullptr && tree->cursor->previousBrother != nullptr;
}

int32_t treeMaxDepth(TREE* tree) {
    return tree->maxDepth;
}

int32_t treeUpdateMaxDepth(TREE* tree) {
    tree->maxDepth = greatestDepth(impl(tree));
    return tree->maxDepth;
}

void* treeDeleteElement(TREE* tree) {
    TREENODE* node = tree->cursor;
    if (node == nullptr) return nullptr;
    TREENODE* next = node->previousBrother != nullptr ? node->previousBrother : node->father;
    unlinkNode(node);
    destroySubtree(impl(tree), node);
    if (node == tree->root) {
        tree->root = nullptr;
        tree->cursor = nullptr;
        return nullptr;
    }
    tree->cursor = next;
    treeUpdateMaxDepth(tree);
    return next->element;
}

void treeFree(TREE* tree) {
    if (tree == nullptr) return;
    if (tree->root != nullptr) {
        tree->cursor = tree->root;
        treeDeleteElement(tree);
    }
    TreeImpl& t = impl(tree);
    t.byElement.release();
    Free(&t);
}

void treeSortElement(TREE* tree, void* element, TreeOrdered ordered) {
    TREENODE* node = nodeOf(tree, element);
    if (node != nullptr) sortAmongBrothers(node, ordered);
}

bool treeCopyFamily(TREE* tree, void* src, void* dst, TreeOrdered ordered) {
    TREENODE* from = nodeOf(tree, src);
    TREENODE* under = nodeOf(tree, dst);
    // A family copied into itself would grow while it is walked.
    if (from == nullptr || under == nullptr || within(under, from)) return false;
    copyFamily(impl(tree), from, impl(tree), under, ordered, [](TREENODE*, TREENODE*) {});
    treeUpdateMaxDepth(tree);
    return true;
}

bool treeMoveFamily(TREE* tree, void* src, void* dst, TreeOrdered ordered) {
    if (!treeCopyFamily(tree, src, dst, ordered)) return false;
    TREENODE* from = nodeOf(tree, src);
    TREENODE* kept = within(tree->cursor, from) ? nullptr : tree->cursor;
    tree->cursor = from;
    treeDeleteElement(tree);
    if (kept != nullptr) tree->cursor = kept;
    return true;
}

TREE* treeSort(TREE* tree, TreeOrdered ordered) {
    TreeImpl* sorted = newTree(tree->elementSize, tree->callback);
    if (tree->root != nullptr) {
        TREE& to = sorted->tree;
        to.root = copyFamily(impl(tree), tree->root, *sorted, nullptr, ordered, [&](TREENODE* node, TREENODE* copy) {
            if (node == tree->cursor) to.cursor = copy;
            if (node == tree->lastMade) to.lastMade = copy;
        });
    }
    tree->callback = nullptr;
    treeFree(tree);
    return &sorted->tree;
}
