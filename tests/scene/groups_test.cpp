// Group trees: grouping, ungrouping, extraction, positions, walks and content tests.
#include <cstring>

#include "fixtures.h"

using namespace scene_test;

namespace {

GEN3D* named(const char* name, uint32_t kind = GEN3D_SHAPE) {
    GEN3D* o = Init_GEN3D(kind, nullptr);
    std::strcpy(o->name, name);
    return o;
}

// A space follows each name, the last one too, so two objects give "a b ". A null array gives an
// empty string.
std::string names(GEN3D* const* array) {
    std::string out;
    for (int32_t i = 0; array && array[i]; ++i) out += std::string(array[i]->name) + " ";
    return out;
}

// Writes a tree as nested parentheses by calling itself on each child: a group of a and a subgroup
// of b and c gives "(a (b c))". A null tree gives "-" and a group without children "()", so the
// two can be told apart.
std::string leafNames(const GEN3D* tree) {
    if (tree == nullptr) return "-";
    if (!(tree->flags & GEN3D_GROUP)) return tree->name;
    std::string out = "(";
    for (const GEN3D* c = tree->firstChild; c; c = c->next) out += leafNames(c) + (c->next ? " " : "");
    return out + ")";
}

}  // namespace

TEST_F(Scene, GroupThenUngroupGivesBackTheMembers) {
    GEN3D* a = named("a");
    GEN3D* b = makeBox(1, 1, 1);
    std::strcpy(b->name, "b");
    GEN3D* single = makeGroup({a});
    EXPECT_FALSE(single->flags & GEN3D_GROUP);  // one object: its copy
    EXPECT_STREQ(single->name, "a");
    GEN3D* group = makeGroup({a, b});
    ASSERT_TRUE(group->flags & GEN3D_GROUP);
    EXPECT_EQ(GroupSize_GEN3D(group), 2);
    // The parts are objects of their own, with new ids, so they are freed here apart from both the
    // group and the originals.
    GEN3D** parts = Ungroup_GEN3D(group);
    EXPECT_EQ(names(parts), "a b ");
    EXPECT_NEAR(dvxtest::signedVolume(parts[1]), 1.0, 1e-9);
    EXPECT_NE(parts[1]->id, b->id);
    EXPECT_EQ(Ungroup_GEN3D(a), nullptr);
    EXPECT_EQ(Group_GEN3D(nullptr), nullptr);
    // Two releases are needed: this one frees the objects in the array, the next the array block
    // itself.
    Free_Array_GEN3D(parts);
    Free(parts);
    for (GEN3D* o : {a, b, single, group}) Free_GEN3D(o);
}

TEST_F(Scene, FlatteningAndAppendingTrees) {
    GEN3D* a = named("a");
    GEN3D* b = named("b");
    GEN3D* c = named("c");
    GEN3D* inner = makeGroup({b, c});
    GEN3D* tree = makeGroup({a, inner});
    clearSlotCalls();
    GEN3D** leaves = Ungroup_All_GEN3D(tree, true);
    EXPECT_EQ(names(leaves), "a b c ");
    EXPECT_EQ(slotCallCount("AnimDeleteAllAnimStamp"), 2);  // once per group level
    Free_Array_GEN3D(leaves);
    Free(leaves);
    // With false the array holds the tree's own nodes instead of copies. Only the array is freed,
    // because the nodes still belong to the tree.
    leaves = Ungroup_All_GEN3D(tree, false);
    EXPECT_EQ(leaves[0], tree->firstChild);
    Free(leaves);
    // Appending to a group adds a member at its top level and leaves the subgroup nested;
    // appending to a leaf makes a new group of the two.
    GEN3D* appended = Append_GEN3D(tree, a);
    EXPECT_EQ(leafNames(appended), "(a (b c) a)");
    GEN3D* pair = Append_GEN3D(a, b);
    EXPECT_EQ(leafNames(pair), "(a b)");
    GEN3D* wide = makeGroup({a, b, c});
    // The last member is split off: three members give a group of the first two, then the third
    // alone.
    GEN3D** split = Extract_GEN3D(wide);
    ASSERT_EQ(items(split).size(), 2u);
    EXPECT_EQ(leafNames(split[0]), "(a b)");
    EXPECT_EQ(leafNames(split[1]), "c");
    Free_Array_GEN3D(split);
    Free(split);
    for (GEN3D* o : {a, b, c, inner, tree, appended, pair, wide}) Free_GEN3D(o);
}

TEST_F(Scene, ExtractionRebuildsWhatIsLeft) {
    GEN3D* a = named("a");
    GEN3D* b = named("b");
    GEN3D* c = named("c");
    GEN3D* inner = makeGroup({b, c});
    std::strcpy(inner->name, "inner");
    GEN3D* tree = makeGroup({a, inner});
    struct Case {
        const char* name;
        std::vector<int> removed;  // node positions
        const char* expected;
    };
    // Positions count from the root, parents before children: 0 tree, 1 a, 2 inner, 3 b, 4 c. A
    // group left with one member gives way to that member, so removing b yields "(a c)" and not
    // "(a (c))".
    const Case cases[] = {{"first child", {1}, "(b c)"},
                          {"a leaf of the subgroup", {3}, "(a c)"},
                          {"the subgroup", {2}, "a"},
                          {"everything", {1, 3, 4}, "-"},
                          {"the root", {0}, "-"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<GEN3D*> members;
        // Positions are looked up in the source tree, which every case uses again, so an
        // extraction has to leave it unchanged.
        for (int position : k.removed) members.push_back(Location_To_Shape(tree, position));
        GEN3D* left = nullptr;
        if (members.size() == 1) {
            left = Extract_Group_GEN3D(tree, members[0]);
        } else {
            members.push_back(nullptr);
            left = Extract_Array_GEN3D(tree, members.data());
        }
        EXPECT_EQ(leafNames(left), k.expected);
        // The last two cases arrive here with null.
        Free_GEN3D(left);
    }
    // A rebuilt group takes its source group as model.
    GEN3D* rest = Extract_Group_GEN3D(tree, tree->firstChild);
    EXPECT_STREQ(rest->name, "inner");
    Free_GEN3D(rest);
    for (GEN3D* o : {a, b, c, inner, tree}) Free_GEN3D(o);
}

TEST_F(Scene, PositionsCountNodesLeavesAndShapes) {
    GEN3D* a = named("a");
    GEN3D* camera = named("cam", GEN3D_CAMERA);
    GEN3D* b = named("b", GEN3D_CURVE);
    GEN3D* inner = makeGroup({camera, b});
    GEN3D* tree = makeGroup({a, inner});  // nodes: tree, a, inner, cam, b
    EXPECT_EQ(Shape_To_Location(tree, tree->firstChild->next), 2);
    // The group holds copies of its members, so the original a is not a node of the tree.
    EXPECT_EQ(Shape_To_Location(tree, a), -1);
    EXPECT_STREQ(Location_To_Shape(tree, 3)->name, "cam");
    EXPECT_EQ(Location_To_Shape(tree, 5), nullptr);
    EXPECT_STREQ(ShapeAtIndex(tree, 1)->name, "b");  // the camera is no shape
    // This index counts leaves of every kind: a is 0, cam 1 and b 2. ShapeAtIndex above skips the
    // camera, which makes b number 1.
    EXPECT_STREQ(findREP3DbyIndex(tree, 1)->name, "cam");
    EXPECT_EQ(findREP3DbyIndex(a, 7), a);
    GEN3D* member = Location_To_Shape(tree, 4);
    // The member pointer is passed by address and comes back pointing to the matching node of the
    // copy.
    GEN3D* copy = Copy_Group_GEN3D(tree, &member);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(member, Location_To_Shape(copy, 4));
    EXPECT_TRUE(dataGroupHasCamera(tree));
    EXPECT_TRUE(dataGroupHasCurve(tree));
    EXPECT_FALSE(dataGroupHasSpot(tree));
    EXPECT_FALSE(dataGroupIsCurve(tree));
    EXPECT_TRUE(dataShapeIsInGroup(tree, tree->firstChild));
    EXPECT_FALSE(dataShapeIsInGroup(tree, a));
    EXPECT_TRUE(dataGroupHasStatus(tree, GEN3D_SHOWN));
    GEN3D* empty = Init_GEN3D(GEN3D_GROUP, nullptr);
    GEN3D* curves = makeGroup({b, empty});
    // The empty subgroup does not count against the answer, whereas the shape and camera in the
    // tree above do.
    EXPECT_TRUE(dataGroupIsCurve(curves));
    for (GEN3D* o : {a, camera, b, inner, tree, copy, empty, curves}) Free_GEN3D(o);
}

TEST_F(Scene, PairedWalksCompareStructure) {
    GEN3D* a = named("a");
    GEN3D* two = makeGroup({a, a});
    GEN3D* three = makeGroup({a, a, a});
    struct Count {
        int pairs = 0;
    } count;
    // Returning false lets the walk go on, so the count covers all the pairs visited.
    const auto counter = [](GEN3D*, GEN3D*, void* user) {
        ++static_cast<Count*>(user)->pairs;
        return false;
    };
    EXPECT_EQ(Search_Group_GEN3D2(two, two, counter, &count), 0);
    // The two roots make one pair and their two children two more.
    EXPECT_EQ(count.pairs, 3);
    // 255 reports trees of different structure, here two members against three. The next checks
    // find the same one level down, and for a group against a leaf.
    EXPECT_EQ(Search_Group_GEN3D2(two, three, counter, &count), 255);
    GEN3D* deepTwo = makeGroup({a, two});
    GEN3D* deepThree = makeGroup({a, three});
    EXPECT_EQ(Search_Group_GEN3D2(deepTwo, deepThree, counter, &count), 255);
    EXPECT_EQ(Search_Group_GEN3D2(two, a, counter, &count), 255);
    // The callback is false for the pair of roots and true at the first pair of leaves, which ends
    // the walk with 1.
    EXPECT_EQ(Search_Group_GEN3D2(
                  two, two, [](GEN3D*, GEN3D* b, void*) { return !(b->flags & GEN3D_GROUP); }, nullptr),
              1);
    // Walks stop at the first true answer.
    count.pairs = 0;
    EXPECT_TRUE(Search_Group_GEN3D(
        deepTwo,
        [](GEN3D* node, void* user) {
            ++static_cast<Count*>(user)->pairs;
            // The null check on firstChild must come before its flags are read, since a group may
            // be empty.
            return (node->flags & GEN3D_GROUP) && node->next == nullptr && node->firstChild != nullptr &&
                   !(node->firstChild->flags & GEN3D_GROUP);
        },
        &count));
    for (GEN3D* o : {a, two, three, deepTwo, deepThree}) Free_GEN3D(o);
}

TEST_F(Scene, ReplacingALeafConsumesTheReplacement) {
    GEN3D* a = named("a");
    GEN3D* b = named("b");
    GEN3D* empty = Init_GEN3D(GEN3D_GROUP, nullptr);
    GEN3D* tree = makeGroup({a, empty, b});
    GEN3D* replacement = named("r");
    // Index 1 counts leaves only: a is 0, the empty group is passed over, and b is 1.
    GEN3D* replaced = dataReplaceREP3DinGroup(tree, replacement, 1);
    EXPECT_EQ(leafNames(replaced), "(a () r)");
    // The replacement is left out of this list because it now belongs to the replaced tree; the
    // source tree is still freed separately.
    for (GEN3D* o : {a, b, empty, tree, replaced}) Free_GEN3D(o);
}
