// Cursor trees: shape, walks, deletion, sorting and copying of families.
#include <string>
#include <vector>

#include "garbymgr/garby.h"
#include "host/host.h"

namespace {

using Trees = dvxtest::HostTest;

// Elements in these trees are single int32_t blocks, and tests name a node by its value. The
// helpers build one sample tree, print it as text and walk it, so each test can compare whole
// shapes after an operation instead of following links.
int32_t valueOf(const void* element) {
    return *static_cast<const int32_t*>(element);
}

// The tree as text: each node's value, its sons in brackets, brothers in order.
std::string shape(const TREENODE* node) {
    std::string text;
    for (; node != nullptr; node = node->nextBrother) {
        if (!text.empty()) text += ' ';
        text += std::to_string(valueOf(node->element));
        if (node->firstSon != nullptr) text += '(' + shape(node->firstSon) + ')';
    }
    return text;
}

// A son of the cursor holding a value.
void* son(TREE* tree, int32_t value) {
    auto* element = static_cast<int32_t*>(treeCreateSoon(tree));
    *element = value;
    return element;
}

// 0(1(11 12) 2 3(31(311))) with every brother list in increasing order (sons are made first, so made last).
TREE* sampleTree(TreeElementFunc callback = nullptr) {
    // Nobody writes the root's value; the 0 in the shapes is what its element starts with.
    TREE* tree = treeNew(sizeof(int32_t), callback);
    son(tree, 3);
    son(tree, 2);
    son(tree, 1);
    treeGoOnFirstSoon(tree);  // 1
    son(tree, 12);
    son(tree, 11);
    treeGoOnNextBrother(tree);
    treeGoOnNextBrother(tree);  // 3
    // Creating a son does not enter it, so the cursor is moved to 31 explicitly before 311 is made
    // below it.
    treeGoOnElement(tree, son(tree, 31));
    son(tree, 311);
    treeGoOnRoot(tree);
    return tree;
}

// treeUnfold advances the cursor and returns null at the end of the walk, so the start is set to
// the root first. The root itself is not reported. A depth of -1 sets no limit.
std::vector<int32_t> walk(TREE* tree, intptr_t depth) {
    std::vector<int32_t> seen;
    treeGoOnRoot(tree);
    while (void* element = treeUnfold(tree, treeDepthMethod, depth)) seen.push_back(valueOf(element));
    return seen;
}

TEST_F(Trees, NewSonsComeFirstAndDepthsFollowTheShape) {
    TREE* tree = sampleTree();
    EXPECT_EQ(shape(tree->root), "0(1(11 12) 2 3(31(311)))");
    EXPECT_EQ(tree->nodeCount, 8);
    EXPECT_EQ(treeMaxDepth(tree), 3);
    EXPECT_EQ(treeCreateBrother(tree), nullptr);  // at the root
    EXPECT_EQ(valueOf(treeGoOnFirstSoon(tree)), 1);
    EXPECT_EQ(treeGoOnPreviousBrother(tree), nullptr);
    EXPECT_EQ(valueOf(treeGetCurrentElement(tree)), 1);  // an impossible move leaves the cursor
    *static_cast<int32_t*>(treeCreateBrother(tree)) = 4;
    EXPECT_EQ(valueOf(treeGetCurrentElement(tree)), 4);
    EXPECT_EQ(shape(tree->root), "0(4 1(11 12) 2 3(31(311)))");
    EXPECT_EQ(treeGetElementDepth(tree), 1);
    EXPECT_FALSE(treeHavePreviousBrother(tree));
    EXPECT_TRUE(treeHaveNextBrother(tree));
    EXPECT_FALSE(treeHaveSoon(tree));
    // Brother 4 was made later, yet 311 is returned: making a brother does not change which node
    // counts as last made.
    EXPECT_EQ(valueOf(treeGoOnLastMakedElement(tree)), 311);
    EXPECT_EQ(valueOf(treeGoOnFather(tree)), 31);
    // Depth counts from 0 at the root, so 31 under 3 is at 2.
    EXPECT_EQ(treeGetCurrentElementPtr(tree)->depth, 2);
    treeFree(tree);
}

TEST_F(Trees, WalksGoInPreOrderAndStopAtADepth) {
    TREE* tree = sampleTree();
    EXPECT_EQ(walk(tree, -1), (std::vector<int32_t>{1, 11, 12, 2, 3, 31, 311}));
    EXPECT_EQ(walk(tree, 1), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(walk(tree, 2), (std::vector<int32_t>{1, 11, 12, 2, 3, 31}));
    EXPECT_TRUE(walk(tree, 0).empty());  // the predicate is false at the root itself
    EXPECT_EQ(treeGetCurrentElement(tree), tree->root->element);

    int32_t outside = 0;
    EXPECT_EQ(valueOf(treeGoOnElement(tree, tree->root->firstSon->element)), 1);
    EXPECT_EQ(treeGoOnElement(tree, &outside), nullptr);
    // A failed search by element sends the cursor from 1 back to the root, whereas a failed step
    // to a brother leaves it in place.
    EXPECT_EQ(treeGetCurrentElementPtr(tree), tree->root);
    EXPECT_EQ(treeGoOnElement(tree, nullptr), nullptr);
    treeFree(tree);
}

std::vector<int32_t> gFreed;
void noteFreed(void* element) {
    gFreed.push_back(valueOf(element));
}

bool sonsBeforeFathers(const std::vector<int32_t>& order) {
    // A value's father is the value with its last digit removed (0 for the top digits).
    for (size_t i = 0; i < order.size(); ++i) {
        for (size_t j = i + 1; j < order.size(); ++j) {
            // Fails when a father precedes its son: {1, 11} gives 11 / 10 == 1 and is rejected,
            // {11, 1} passes.
            if (order[j] / 10 == order[i]) return false;
        }
    }
    return true;
}

TEST_F(Trees, DeletingAFamilyFreesSonsFirstAndMovesTheCursor) {
    TREE* tree = sampleTree(noteFreed);
    gFreed.clear();
    treeGoOnElement(tree, tree->root->firstSon->nextBrother->nextBrother->element);  // 3
    // The return value is the element under the new cursor, here 2.
    EXPECT_EQ(valueOf(treeDeleteElement(tree)), 2);                                  // to the previous brother
    EXPECT_EQ(gFreed, (std::vector<int32_t>{311, 31, 3}));
    EXPECT_EQ(shape(tree->root), "0(1(11 12) 2)");
    // The deepest node, 311, went with the family, so the maximum drops from 3 to 2.
    EXPECT_EQ(treeMaxDepth(tree), 2);
    EXPECT_EQ(treeGoOnLastMakedElement(tree), nullptr);  // the last made node went with its family

    treeGoOnElement(tree, tree->root->firstSon->firstSon->element);  // 11
    EXPECT_EQ(valueOf(treeDeleteElement(tree)), 1);                  // no previous brother: to the father
    EXPECT_EQ(shape(tree->root), "0(1(12) 2)");

    gFreed.clear();
    treeGoOnRoot(tree);
    EXPECT_EQ(treeDeleteElement(tree), nullptr);
    EXPECT_TRUE(sonsBeforeFathers(gFreed));
    // Nodes 0, 1, 12 and 2 were left, and the root's own element is reported as well.
    EXPECT_EQ(gFreed.size(), 4u);
    EXPECT_EQ(tree->root, nullptr);
    EXPECT_EQ(treeGoOnRoot(tree), nullptr);
    EXPECT_EQ(treeGoOnLastMakedElement(tree), nullptr);
    EXPECT_EQ(treeCreateSoon(tree), nullptr);
    EXPECT_EQ(treeGetElementDepth(tree), -1);
    treeFree(tree);  // accepts the empty tree
}

// True when the element belongs before this brother, which puts larger values first.
bool descending(const void* brother, const void* element) {
    return valueOf(element) > valueOf(brother);
}

TEST_F(Trees, SortingPlacesBeforeTheFirstBrotherThatOrdersAfter) {
    TREE* tree = sampleTree();
    // The element pointer is kept across both sorts: moving a node must not move its element.
    void* two = tree->root->firstSon->nextBrother->element;
    // 2 exceeds the first brother, 1, so it goes in front of it.
    treeSortElement(tree, two, descending);
    EXPECT_EQ(shape(tree->root), "0(2 1(11 12) 3(31(311)))");
    treeSortElement(tree, two, nullptr);  // nothing orders after it: to the end
    EXPECT_EQ(shape(tree->root), "0(1(11 12) 3(31(311)) 2)");
    EXPECT_EQ(treeGetCurrentElementPtr(tree), tree->root);

    TREE* sorted = treeSort(tree, descending);
    // Every brother list is sorted, not just the top one: 11 12 under node 1 becomes 12 11.
    EXPECT_EQ(shape(sorted->root), "0(3(31(311)) 2 1(12 11))");
    EXPECT_EQ(treeGetCurrentElementPtr(sorted), sorted->root);
    EXPECT_EQ(treeMaxDepth(sorted), 3);
    treeFree(sorted);
}

TEST_F(Trees, CopiedAndMovedFamiliesKeepTheirShape) {
    TREE* tree = sampleTree();
    void* one = tree->root->firstSon->element;
    void* two = tree->root->firstSon->nextBrother->element;
    void* three = tree->root->firstSon->nextBrother->nextBrother->element;
    void* thirtyOne = tree->root->firstSon->nextBrother->nextBrother->firstSon->element;
    EXPECT_TRUE(treeCopyFamily(tree, three, two, nullptr));
    // The copy becomes a son of the target and leaves the source in place: 8 nodes plus the 3 in
    // the family of 3 make 11, and the copied 311 sits at depth 4.
    EXPECT_EQ(shape(tree->root), "0(1(11 12) 2(3(31(311))) 3(31(311)))");
    EXPECT_EQ(treeMaxDepth(tree), 4);
    EXPECT_EQ(tree->nodeCount, 11);

    int32_t outside = 0;
    EXPECT_FALSE(treeCopyFamily(tree, &outside, two, nullptr));
    EXPECT_FALSE(treeCopyFamily(tree, one, &outside, nullptr));
    // 31 lies below 3, so the copy would have to contain its own destination.
    EXPECT_FALSE(treeCopyFamily(tree, three, thirtyOne, nullptr));  // into itself

    // Puts the cursor outside the family about to move, to check that it is kept.
    treeGoOnElement(tree, two);
    EXPECT_TRUE(treeMoveFamily(tree, one, thirtyOne, descending));
    // The order applies at the target and inside the family: 1 lands after 311, and its sons turn
    // from 11 12 to 12 11. thirtyOne is the original node, so the copy below 2 is unchanged.
    EXPECT_EQ(shape(tree->root), "0(2(3(31(311))) 3(31(311 1(12 11))))");
    EXPECT_EQ(treeGetCurrentElement(tree), two);
    EXPECT_EQ(treeMaxDepth(tree), 4);
    treeFree(tree);
    EXPECT_EQ(garbyRecordCount(testTable()), 0);
}

}  // namespace
