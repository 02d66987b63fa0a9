// Stamps, attribute chunks and layers.
#include <cstring>
#include <string>

#include "fixtures.h"

using namespace scene_test;

namespace {

// Covers data attached to objects: stamps, blocks found by two keys and shared by reference count;
// attribute chunks, lists of code, class and value stored as one such stamp; and layer names. The
// helpers build chunks from short literals, set them on an object and look a pair up again. The
// tests follow a stamp from insertion to its last release, merge and remove attributes, refuse
// allocations one after another to see that objects stay unchanged, and check what moves between
// members and group.
const int32_t kAttr1 = STAMP_ATTR_KEY1, kAttr2 = STAMP_ATTR_KEY2;

// Twenty bytes, the largest size attrGetSizeofType reports in the rows below ('strg'), so a value
// read by the size of its code stays inside.
struct Value {
    float v[5] = {};
};

// Builds a chunk from code, class and first float; the rest of the value is zero. attrAddAttribute
// starts from null and hands back the chunk to go on with, so its result replaces the pointer at
// each step. The caller frees the chunk, and an empty list gives null.
AttrChunk* chunkOf(std::initializer_list<std::tuple<const char*, const char*, float>> entries) {
    AttrChunk* chunk = nullptr;
    for (const auto& [code, klass, x] : entries) {
        Value value;
        value.v[0] = x;
        chunk = attrAddAttribute(chunk, DALVEX_FOURCC(code[0], code[1], code[2], code[3]),
                                 DALVEX_FOURCC(klass[0], klass[1], klass[2], klass[3]), &value);
    }
    return chunk;
}

// Reads four characters, so a shorter code is padded with a blank, as in 'fov '.
int32_t code(const char* s) {
    return DALVEX_FOURCC(s[0], s[1], s[2], s[3]);
}

// Tells whether the object's own stamp holds the pair. An object without attributes gives a null
// chunk, which counts as not found.
bool has(const GEN3D* object, const char* c, const char* k) {
    AttrChunk* chunk = attrGetAttribute_GEN3D(object, kAttr1, kAttr2);
    // A value pointer leads into the chunk, so it is reduced to a yes or no before the chunk is
    // freed.
    const bool found = attrGetAttributeValue(chunk, code(c), code(k)) != nullptr;
    Free(chunk);
    return found;
}

// Takes over the chunk and frees it, so a test can pass the result of chunkOf directly. The object
// keeps its own data.
void setChunk(GEN3D* object, AttrChunk* chunk) {
    attrSetAttribute_GEN3D(object, chunk, kAttr1, kAttr2);
    Free(chunk);
}

}  // namespace

TEST_F(Scene, StampBlocksAreSharedAndFreedWithTheirLastReference) {
    GEN3D* a = Init_GEN3D(0, nullptr);
    GEN3D* b = Init_GEN3D(0, nullptr);
    GEN3D* both[3] = {a, b, nullptr};
    // The length 4 includes the terminating zero, which lets the data be read back as a string.
    stampInsertToArray(both, fourcc("anim"), fourcc("data"), "abc", 4);
    STAMP* block = stampFind(a, fourcc("anim"), fourcc("data"));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block, stampFind(b, fourcc("anim"), fourcc("data")));
    EXPECT_EQ(block->refCount, 2);
    Free_GEN3D(a);
    // b still holds the block, so it can be read after a is gone.
    EXPECT_EQ(block->refCount, 1);
    EXPECT_STREQ(static_cast<char*>(stampGetData(b, fourcc("anim"), fourcc("data"))), "abc");
    // A second insertion under the same keys replaces the block.
    stampInsert(b, fourcc("anim"), fourcc("data"), "xyz", 4);
    int32_t count = 0;
    // The stamp list ends with a null.
    for (STAMP** s = b->stamps; *s; ++s) ++count;
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(static_cast<char*>(stampGetData(b, fourcc("anim"), fourcc("data"))), "xyz");
    // Setting the block already held changes nothing; the unchecked append allows a duplicate.
    STAMP* held = stampFind(b, fourcc("anim"), fourcc("data"));
    stampSet(b, held);
    EXPECT_EQ(held->refCount, 1);
    // The list of b now names the block twice, with one reference for each; stampFree3 gives one
    // of them back.
    stampSet2(b, held);
    EXPECT_EQ(held->refCount, 2);
    stampFree3(b, held);
    EXPECT_EQ(held->refCount, 1);
    struct Visit {
        int calls = 0;
    } visit;
    // The callback answers false for a length of 4, which ends the walk, and the traversal passes
    // that false on.
    EXPECT_FALSE(stampTraversal(
        b,
        [](void* user, int32_t, int32_t, int32_t length, void*) {
            ++static_cast<Visit*>(user)->calls;
            return length != 4;
        },
        &visit));
    EXPECT_EQ(visit.calls, 1);
    stampFree(b, fourcc("anim"), fourcc("data"));
    // With the last stamp gone no empty list is kept: the pointer is null again.
    EXPECT_EQ(b->stamps, nullptr);
    Free_GEN3D(b);
}

TEST_F(Scene, AStampThatFindsNoMemoryOutsideACommandIsLeftOut) {
    // With no table current a failed untracked request does not jump: the host's emergency exit answers and the
    // stamp is simply not set, whichever of its two blocks could not be had.
    GEN3D* object = Init_GEN3D(0, nullptr);
    stampInsert(object, fourcc("host"), fourcc("keep"), "1234", 4);
    for (int32_t n : {1, 2}) {
        SCOPED_TRACE(n);
        GarbyTable* table = gGarbage;
        gGarbage = nullptr;
        // Armed right before the insertion, so that its first or second request is the one
        // refused.
        failAllocation(n);
        EXPECT_EQ(stampInsert(object, fourcc("host"), fourcc("lost"), "5678", 4), nullptr);
        // The table is current again before the checks and the next round.
        gGarbage = table;
        EXPECT_EQ(stampFind(object, fourcc("host"), fourcc("lost")), nullptr);
        ASSERT_NE(stampFind(object, fourcc("host"), fourcc("keep")), nullptr);
        // The four characters are stored without a terminating zero, so they are compared as
        // bytes.
        EXPECT_EQ(std::memcmp(stampGetData(object, fourcc("host"), fourcc("keep")), "1234", 4), 0);
    }
    Free_GEN3D(object);
}

TEST_F(Scene, AttributeChunksKeepSizesAndRivalry) {
    AttrChunk* chunk = chunkOf({{"colo", "WOOD", 1}});
    // The header, two 32-bit numbers, takes 8 bytes. The remaining 24 hold the entry with its
    // 12-byte colour.
    EXPECT_EQ(chunk->size, 32);
    EXPECT_EQ(chunk->count, 1);
    AttrChunk* marble = chunkOf({{"diff", "MARB", 2}});
    // MARB is a rival of WOOD, so merging drops the WOOD entry and the chunk shrinks to 24 bytes.
    // marble is merely read and stays the test's to free.
    chunk = attrAddChunk(chunk, marble);
    Free(marble);
    EXPECT_EQ(chunk->size, 24);
    EXPECT_EQ(chunk->count, 1);
    EXPECT_FALSE(attrHasClass(chunk, code("WOOD")));
    EXPECT_TRUE(attrHasClass(chunk, code("MARB")));
    Free(chunk);
    struct Row {
        const char* code;
        int32_t size, type;
    };
    // The code 'zzzz' is an unknown one and gets the same size and type as 'enu4'.
    for (const Row& r : {Row{"colo", 12, 5}, Row{"enu4", 4, 3}, Row{"fov ", 4, 2}, Row{"trsl", 12, 0},
                         Row{"rota", 12, 1}, Row{"date", 4, 6}, Row{"strg", 20, 4}, Row{"zzzz", 4, 3}}) {
        EXPECT_EQ(attrGetSizeofType(code(r.code)), r.size) << r.code;
        EXPECT_EQ(attrGetOpcodeType(code(r.code)), r.type) << r.code;
    }
}

TEST_F(Scene, AttributeValuesOverwriteInPlaceAndCopy) {
    AttrChunk* chunk = chunkOf({{"spec", "GENE", 1}, {"spec", "GENE", 5}});
    // The same code and class twice make one entry, which holds the later value, 5.
    EXPECT_EQ(chunk->count, 1);
    float out = 0;
    // The value travels from the chunk to out, not the other way.
    EXPECT_TRUE(attrUpdtAttributeValue(chunk, code("spec"), code("GENE"), &out));
    EXPECT_EQ(out, 5);
    AttrChunk* copy = attrAddChunk(nullptr, chunk);
    AttrChunk* same = attrCopyChunk(chunk);
    EXPECT_EQ(copy->size, same->size);
    // Merging into null and copying must agree byte for byte, as the whole block is compared.
    EXPECT_EQ(0, std::memcmp(copy, same, static_cast<size_t>(copy->size)));
    EXPECT_EQ(attrCopyChunk(nullptr), nullptr);
    Free(copy);
    Free(same);
    Free(chunk);
}

TEST_F(Scene, SettingAndRemovingAttributesDecidesByCodeAndClass) {
    GEN3D* object = Init_GEN3D(0, nullptr);
    setChunk(object, chunkOf({{"colo", "GENE", 1}}));
    // Another class holding the same code is no rival of GENE: both entries stay.
    setChunk(object, chunkOf({{"colo", "WOOD", 2}}));
    EXPECT_TRUE(has(object, "colo", "GENE"));
    EXPECT_TRUE(has(object, "colo", "WOOD"));
    // A rival class replaces: MARB drops WOOD.
    setChunk(object, chunkOf({{"diff", "MARB", 3}}));
    EXPECT_FALSE(has(object, "colo", "WOOD"));
    EXPECT_TRUE(has(object, "colo", "GENE"));
    // Removing ('colo', 'GENE') leaves the other pair.
    AttrChunk* gone = chunkOf({{"colo", "GENE", 0}});
    GEN3D* one[2] = {object, nullptr};
    attrSubAttribute_GEN3DArray(one, gone, kAttr1, kAttr2);
    EXPECT_FALSE(has(object, "colo", "GENE"));
    EXPECT_TRUE(has(object, "diff", "MARB"));
    // Removing the last entries leaves no attribute stamp at all.
    Free(gone);
    gone = chunkOf({{"diff", "MARB", 0}});
    attrSubAttribute_GEN3DArray(one, gone, kAttr1, kAttr2);
    EXPECT_EQ(stampFind(object, kAttr1, kAttr2), nullptr);
    Free(gone);
    Free_GEN3D(object);
}

TEST_F(Scene, AStampTooShortForItsChunkIsNoChunk) {
    // Stamp bytes come from the host: a chunk header whose size runs past the stamp, or is smaller than a header,
    // is read as no chunk at all (the sanitized run sees any read past the stamp).
    for (const int32_t stated : {64, 1000000, 3, -8}) {
        SCOPED_TRACE(stated);
        GEN3D* object = Init_GEN3D(0, nullptr);
        // The stamp is just a header of 8 bytes: 64 and 1000000 run past it, 3 and -8 are smaller
        // than it.
        const int32_t header[2] = {stated, 1};
        stampInsert(object, kAttr1, kAttr2, header, sizeof header);
        AttrChunk* copy = attrGetAttribute_GEN3D(object, kAttr1, kAttr2);
        EXPECT_EQ(copy, nullptr);
        Free(copy);
        // The unreadable stamp must not stand in the way of attributes set afterwards.
        setChunk(object, chunkOf({{"colo", "GENE", 1}}));
        EXPECT_TRUE(has(object, "colo", "GENE"));
        Free_GEN3D(object);
    }
    const AttrChunk shortHeader{2, 0};
    AttrChunk* copy = attrCopyChunk(&shortHeader);
    ASSERT_NE(copy, nullptr);
    // A stated size of 2 is raised to that of a header, with no entry behind it.
    EXPECT_EQ(copy->size, static_cast<int32_t>(sizeof(AttrChunk)));
    EXPECT_EQ(copy->count, 0);
    Free(copy);
}

TEST_F(Scene, SettingAttributesOnSeveralObjectsChangesAllOrNone) {
    // Two objects kept outside every table, the first with an entry of its own (so it gets a merged chunk) and
    // the second with none (so it shares the new chunk): after any refused allocation both are as before.
    GEN3D* first = Init_GEN3D(0, nullptr);
    GEN3D* second = Init_GEN3D(0, nullptr);
    setChunk(first, chunkOf({{"date", "ALGO", 7}}));
    garbyValidGEN3D(first, testTable(), nullptr);
    garbyValidGEN3D(second, testTable(), nullptr);
    GEN3D* both[3] = {first, second, nullptr};
    const auto command = [&] {
        AttrChunk* chunk = chunkOf({{"colo", "GENE", 1}, {"spec", "GENE", 2}});
        attrSetAttribute_GEN3DArray(both, chunk, kAttr1, kAttr2);
        Free(chunk);
        // Undo, so that every run starts from the same objects.
        AttrChunk* gone = chunkOf({{"colo", "GENE", 0}, {"spec", "GENE", 0}});
        attrSubAttribute_GEN3DArray(both, gone, kAttr1, kAttr2);
        Free(gone);
    };
    // First without a failure, to show that the command goes through.
    EXPECT_FALSE(run(command).raised);
    int32_t refusals = 0;
    // Refuses the first request, then the second and so on, until a run makes fewer than n
    // requests and completes. The limit of 40 keeps the loop finite if that does not happen.
    for (int32_t n = 1; n <= 40; ++n) {
        failAllocation(n);
        const bool raised = run([&] {
                                AttrChunk* chunk = chunkOf({{"colo", "GENE", 1}, {"spec", "GENE", 2}});
                                attrSetAttribute_GEN3DArray(both, chunk, kAttr1, kAttr2);
                                Free(chunk);
                            }).raised;
        // The checks call has, which gets its own copy of the chunk, so requests must succeed
        // again first.
        stopFailing();
        if (!raised) {
            EXPECT_TRUE(has(first, "colo", "GENE"));
            EXPECT_TRUE(has(second, "colo", "GENE"));
            // Sets the two pairs once more and takes them off, which leaves the objects as they
            // were before the loop.
            run(command);
            break;
        }
        ++refusals;
        // Equal answers rule out a half-done change; the next check rules out that both objects
        // were changed.
        EXPECT_EQ(has(first, "colo", "GENE"), has(second, "colo", "GENE")) << "allocation " << n;
        EXPECT_FALSE(has(first, "colo", "GENE")) << "allocation " << n;
        EXPECT_TRUE(has(first, "date", "ALGO")) << "allocation " << n;
    }
    // At least three requests must have been refused, so a loop that completes too early does not
    // pass.
    EXPECT_GT(refusals, 2);
    // Both objects go back to the test's table before they are freed.
    garbyValidGEN3D(first, nullptr, testTable());
    garbyValidGEN3D(second, nullptr, testTable());
    Free_GEN3D(first);
    Free_GEN3D(second);
}

TEST_F(Scene, GroupingMovesCommonAttributesUpAndUngroupingBringsThemBack) {
    std::vector<GEN3D*> members;
    for (float colour : {1.0f, 2.0f, 3.0f}) {
        GEN3D* o = Init_GEN3D(0, nullptr);
        // The 'spec' value is common to the three members, while the colour differs.
        setChunk(o, chunkOf({{"spec", "GENE", 7}, {"colo", "WOOD", colour}}));
        members.push_back(o);
    }
    GEN3D* group = makeGroup(members);
    AttrChunk* top = attrGetAttribute_GEN3D(group, kAttr1, kAttr2);
    ASSERT_NE(top, nullptr);
    // Just the shared 'spec' moved up, since three different colours have no common value.
    EXPECT_EQ(top->count, 1);
    EXPECT_NE(attrGetAttributeValue(top, code("spec"), code("GENE")), nullptr);
    Free(top);
    for (const GEN3D* child = group->firstChild; child; child = child->next) {
        EXPECT_FALSE(has(child, "spec", "GENE"));
        EXPECT_TRUE(has(child, "colo", "WOOD"));
    }
    // Group then ungroup gives each member back its own attributes.
    GEN3D** parts = Ungroup_GEN3D(group);
    ASSERT_EQ(items(parts).size(), 3u);
    for (int k = 0; k < 3; ++k) {
        AttrChunk* chunk = attrGetAttribute_GEN3D(parts[k], kAttr1, kAttr2);
        const float* colour = static_cast<float*>(attrGetAttributeValue(chunk, code("colo"), code("WOOD")));
        const float* specular = static_cast<float*>(attrGetAttributeValue(chunk, code("spec"), code("GENE")));
        ASSERT_NE(colour, nullptr);
        ASSERT_NE(specular, nullptr);
        EXPECT_EQ(*colour, float(k + 1));
        EXPECT_EQ(*specular, 7);
        Free(chunk);
    }
    // One call for each of the three parts.
    EXPECT_EQ(slotCallCount("AnimDeleteAllAnimStamp"), 3);
    // This frees the objects and the next call the array. The group outlives its ungrouping and is
    // freed on its own.
    Free_Array_GEN3D(parts);
    Free(parts);
    Free_GEN3D(group);
    for (GEN3D* m : members) Free_GEN3D(m);
}

TEST_F(Scene, GroupsTakeTheCommonestLayer) {
    std::vector<GEN3D*> members;
    // Two against two: the tie goes to A.
    for (const char* layer : {"A", "B", "B", "A"}) {
        GEN3D* o = Init_GEN3D(0, nullptr);
        layerSetName(o, layer);
        members.push_back(o);
    }
    GEN3D* group = makeGroup(members);
    ASSERT_NE(layerGetName(group), nullptr);
    EXPECT_STREQ(layerGetName(group), "A");
    // The children lose their names, those on B included. The members keep theirs, as the group
    // holds copies, so the list below still finds A and B.
    for (const GEN3D* child = group->firstChild; child; child = child->next) EXPECT_EQ(layerGetName(child), nullptr);
    // layerGetLayers takes no count, so the list is ended by a null, which is taken off again
    // before the loop that frees the members.
    members.push_back(nullptr);
    char** names = layerGetLayers(members.data());
    ASSERT_EQ(items(names).size(), 2u);
    EXPECT_STREQ(names[0], "A");
    EXPECT_STREQ(names[1], "B");
    EXPECT_EQ(layerNameIsInList(names, "B"), 1);
    EXPECT_EQ(layerNameIsInList(names, "C"), -1);
    EXPECT_EQ(layerNameIsInList(names, nullptr), -1);
    // Each name is a block of its own beside the array.
    Free(names[0]);
    Free(names[1]);
    Free(names);
    members.pop_back();
    Free_GEN3D(group);
    for (GEN3D* m : members) Free_GEN3D(m);
}

TEST_F(Scene, LayerQueriesFilterTheSceneWithoutTouchingItsArrays) {
    GEN3D* a = Init_GEN3D(0, nullptr);
    GEN3D* b = Init_GEN3D(0, nullptr);
    GEN3D* hidden = Init_GEN3D(0, nullptr);
    hidden->flags &= ~GEN3D_SHOWN;
    GEN3D* list[3] = {b, hidden, nullptr};
    // Counting from here leaves out calls made while the objects were built.
    const int32_t before = slotCallCount("dataInvalScene");
    layerSetShapes("walls", list);
    // One notice for the whole list, not one per object.
    EXPECT_EQ(slotCallCount("dataInvalScene"), before + 1);
    GEN3D* scene[4] = {a, b, hidden, nullptr};
    gWindow->scene = scene;
    gWindow->sceneCount = 3;
    // With true, objects without GEN3D_SHOWN are left out, so hidden appears in the second query
    // but not in this one.
    GEN3D** walls = layerGetShapes("walls", true);
    EXPECT_EQ(items(walls), (std::vector<GEN3D*>{b}));
    Free(walls);
    walls = layerGetShapes("walls", false);
    EXPECT_EQ(items(walls), (std::vector<GEN3D*>{b, hidden}));
    Free(walls);
    // A null name asks for objects on no layer, which leaves a.
    GEN3D** unlayered = layerGetShapes(nullptr, true);
    EXPECT_EQ(items(unlayered), (std::vector<GEN3D*>{a}));
    Free(unlayered);
    // The scene array is local, so the window must not keep its address.
    gWindow->scene = nullptr;
    gWindow->sceneCount = 0;
    for (GEN3D* o : {a, b, hidden}) Free_GEN3D(o);
}
