// The scene object record: construction, copies, destruction, the registry, status and boxes.
#include <cmath>
#include <cstring>

#include "fixtures.h"

using namespace scene_test;

namespace {

bool sameBytes(const void* a, const void* b, size_t n) {
    return (a == nullptr && b == nullptr) || (a && b && std::memcmp(a, b, n) == 0);
}

// Deep equality of two trees, apart from ids, creation dates and addresses.
void expectSameTree(const GEN3D* a, const GEN3D* b) {
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->flags, b->flags);
    EXPECT_STREQ(a->name, b->name);
    EXPECT_EQ(a->modified, b->modified);
    EXPECT_EQ(0, std::memcmp(a->color, b->color, 3));
    if (a->flags & GEN3D_GROUP) {
        const GEN3D* y = b->firstChild;
        for (const GEN3D* x = a->firstChild; x; x = x->next, y = y->next) {
            ASSERT_NE(y, nullptr);
            expectSameTree(x, y);
        }
        EXPECT_EQ(y, nullptr);
        return;
    }
    const REP3D &m = a->mesh, &n = b->mesh;
    ASSERT_EQ(m.pointCount, n.pointCount);
    ASSERT_EQ(m.edgeCount, n.edgeCount);
    ASSERT_EQ(m.facetListLength, n.facetListLength);
    EXPECT_EQ(m.facetCount, n.facetCount);
    EXPECT_TRUE(sameBytes(m.points, n.points, sizeof(POINT3D) * m.pointCount));
    EXPECT_TRUE(sameBytes(m.edges, n.edges, sizeof(EDGE) * m.edgeCount));
    EXPECT_TRUE(sameBytes(m.facets, n.facets, sizeof(int32_t) * m.facetListLength));
    if (m.pointCount > 0) {
        EXPECT_NE(m.points, n.points);
    }
}

}  // namespace

TEST_F(Scene, ConstructionNormalisesTheKindAndNumbersObjects) {
    GEN3D* shape = Init_GEN3D(0, nullptr);
    GEN3D* group = Init_GEN3D(GEN3D_GROUP | GEN3D_OPEN, nullptr);
    EXPECT_EQ(shape->flags, GEN3D_SHAPE | GEN3D_SHOWN);
    EXPECT_EQ(group->flags, GEN3D_GROUP | GEN3D_SHOWN);
    EXPECT_EQ(Init_GEN3D(GEN3D_SHAPE | GEN3D_CURVE, nullptr), nullptr);
    EXPECT_EQ(group->id, shape->id + 1);
    // Dates strictly increase even within one clock tick.
    EXPECT_GT(group->created, shape->created);
    EXPECT_EQ(shape->modified, shape->created);
    // A new body has the identity frame.
    EXPECT_EQ(shape->mesh.frame[1].x, 1.0f);
    EXPECT_EQ(shape->mesh.frame[3].z, 1.0f);
    Free_GEN3D(shape);
    Free_GEN3D(group);
}

TEST_F(Scene, ColoursFollowTheWindowRamp) {
    struct Case {
        uint8_t base;
        int32_t length, count;
        std::vector<int> expected;
    };
    const Case cases[] = {{16, 8, 4, {16, 24, 32, 40, 16}}, {7, 5, 0, {7, 7, 7}}, {250, 10, 3, {250, 4, 14, 250}}};
    for (const Case& c : cases) {
        gWindow->rampBase = c.base;
        gWindow->rampLength = c.length;
        gWindow->rampCount = c.count;
        for (int k = 0; k < 256; ++k) gWindow->palette[k][0] = static_cast<uint8_t>(k);
        // The ramp step is taken from the colour counter, which runs on: start each case at a cycle boundary.
        std::vector<GEN3D*> made;
        GEN3D* probe = Init_GEN3D(0, nullptr);
        int guard = 0;
        while (c.count > 0 && probe->colorIndex != c.base && guard++ < 10) {
            Free_GEN3D(probe);
            probe = Init_GEN3D(0, nullptr);
        }
        made.push_back(probe);
        for (size_t k = 1; k < c.expected.size(); ++k) made.push_back(Init_GEN3D(0, nullptr));
        for (size_t k = 0; k < made.size(); ++k) {
            EXPECT_EQ(made[k]->colorIndex, c.expected[k]) << "case base " << int(c.base) << " object " << k;
            EXPECT_EQ(made[k]->color[0], made[k]->colorIndex);
        }
        for (GEN3D* o : made) Free_GEN3D(o);
    }
}

TEST_F(Scene, ModelGivesNameColourAndSharedStamps) {
    GEN3D* model = Init_GEN3D(0, nullptr);
    std::strcpy(model->name, "model");
    model->color[1] = 77;
    stampInsert(model, fourcc("abcd"), fourcc("efgh"), "xy", 3);
    GEN3D* shape = Init_REP3D2(model, "a long name of more than twenty characters");
    EXPECT_STREQ(shape->name, "a long name of more ");
    EXPECT_EQ(shape->color[1], 77);
    EXPECT_EQ(stampFind(shape, fourcc("abcd"), fourcc("efgh")), stampFind(model, fourcc("abcd"), fourcc("efgh")));
    EXPECT_EQ(stampFind(shape, fourcc("abcd"), fourcc("efgh"))->refCount, 2);
    Free_GEN3D(model);
    EXPECT_STREQ(static_cast<const char*>(stampGetData(shape, fourcc("abcd"), fourcc("efgh"))), "xy");
    Free_GEN3D(shape);
}

TEST_F(Scene, StatusChangesKeepOneKind) {
    GEN3D* shape = Init_GEN3D(0, nullptr);
    EXPECT_EQ(dataSetGEN3DStatus(shape, GEN3D_CURVE, true) & GEN3D_KIND_MASK, GEN3D_CURVE);
    EXPECT_EQ(dataSetGEN3DStatus(shape, GEN3D_CURVE, false) & GEN3D_KIND_MASK, GEN3D_SHAPE);
    EXPECT_TRUE(dataSetGEN3DStatus(shape, GEN3D_OPEN, true) & GEN3D_OPEN);
    Free_GEN3D(shape);
}

// The body is read by the kind, so a change between bodies that are not the same record must not happen: the
// destructor of each object below would read a camera, a spot or a group as a mesh, or the reverse.
TEST_F(Scene, StatusChangesNeverGiveAnObjectAnotherBody) {
    struct Case {
        uint32_t kind, bits;
        bool on;
        uint32_t expected;
    } const cases[] = {
        {GEN3D_CAMERA, GEN3D_CURVE, true, GEN3D_CAMERA}, {GEN3D_CAMERA, GEN3D_CAMERA, false, GEN3D_CAMERA},
        {GEN3D_SPOT, GEN3D_SHAPE, true, GEN3D_SPOT},     {GEN3D_SPOT, GEN3D_SPOT, false, GEN3D_SPOT},
        {GEN3D_GROUP, GEN3D_CURVE, true, GEN3D_GROUP},   {GEN3D_GROUP, GEN3D_GROUP, false, GEN3D_GROUP},
        {GEN3D_SHAPE, GEN3D_CAMERA, true, GEN3D_SHAPE},  {GEN3D_SHAPE, GEN3D_GROUP, true, GEN3D_SHAPE},
        {GEN3D_CURVE, GEN3D_SPOT, true, GEN3D_CURVE},    {GEN3D_SHAPE, GEN3D_CURVE, true, GEN3D_CURVE},
        {GEN3D_CURVE, GEN3D_CURVE, false, GEN3D_SHAPE},  {GEN3D_CAMERA, GEN3D_OPEN, true, GEN3D_CAMERA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.kind << " bits " << c.bits << " on " << c.on);
        GEN3D* object = Init_GEN3D(c.kind, nullptr);
        if (c.kind == GEN3D_GROUP) {
            GEN3D* parts[] = {makeBox(1, 1, 1), makeBox(2, 2, 2), nullptr};
            Free_GEN3D(object);
            object = Group_GEN3D(parts);
            Free_GEN3D(parts[0]);
            Free_GEN3D(parts[1]);
            ASSERT_EQ(object->flags & GEN3D_KIND_MASK, GEN3D_GROUP);
        }
        const uint32_t flags = dataSetGEN3DStatus(object, c.bits, c.on);
        EXPECT_EQ(flags & GEN3D_KIND_MASK, c.expected);
        EXPECT_EQ(object->flags, flags);
        if (c.bits == GEN3D_OPEN) {
            EXPECT_TRUE(flags & GEN3D_OPEN);
        }
        Free_GEN3D(object);
    }
}

TEST_F(Scene, CopiesEqualTheirSourcesAndOwnTheirArrays) {
    GEN3D* box = makeBox(1, 2, 3);
    GEN3D* curve = makeCurve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true);
    std::strcpy(curve->name, "wire");
    GEN3D* tree = makeGroup({box, curve});
    for (GEN3D* copy : {Copy_GEN3D(tree), Mirror_Copy_GEN3D(tree)}) {
        expectSameTree(tree, copy);
        EXPECT_TRUE(dvxtest::meshIsSound(copy));
        Free_GEN3D(copy);
    }
    GEN3D* copy = Copy_GEN3D(tree);
    GEN3D* mirror = Mirror_Copy_GEN3D(tree);
    EXPECT_NE(copy->firstChild->id, tree->firstChild->id);
    EXPECT_EQ(mirror->firstChild->id, tree->firstChild->id);
    EXPECT_EQ(mirror->firstChild->created, tree->firstChild->created);
    EXPECT_EQ(copy->firstChild->next->next, nullptr);
    // The mirror shares the id: the registry answers the first registered.
    EXPECT_EQ(Find_GEN3DById(tree->firstChild->id), tree->firstChild);
    Free_GEN3D(mirror);
    Free_GEN3D(copy);
    Free_GEN3D(tree);
    Free_GEN3D(box);
    Free_GEN3D(curve);
}

TEST_F(Scene, ACopyDoesNotShareAMarkArrayWithoutSelectedPoints) {
    GEN3D* box = makeBox(1, 1, 1);
    ASSERT_TRUE(Ajoute_point_occur(box, &box->mesh.points[0]));
    UnmarkOccur(&box->mesh.selection, 0, OCCUR_SELECTED);  // marks left, count 0
    ASSERT_NE(box->mesh.selection.marks, nullptr);
    GEN3D* copy = Copy_GEN3D(box);
    EXPECT_EQ(copy->mesh.selection.marks, nullptr);
    EXPECT_EQ(copy->mesh.selection.count, 0);
    Free_GEN3D(copy);
    Free_GEN3D(box);
}

TEST_F(Scene, BreakBytesCopyWithTheirMesh) {
    GEN3D* grid = makeGrid(2, 2);
    int32_t **fe, **ef;
    Voisinage_aretes_facettes(grid, &fe, &ef);
    Init_repture(grid, fe, ef);
    Free(fe[0]);
    Free(fe);
    Free(ef[0]);
    Free(ef);
    // An added edge gets the default record, so the copy reads no further than the block.
    Cree_arete_forme(grid, 0, 8);
    GEN3D* copy = Copy_GEN3D(grid);
    EXPECT_TRUE(dvxtest::meshIsSound(copy));
    const int32_t last = grid->mesh.edgeCount - 1;
    EXPECT_EQ(copy->mesh.breaks[3 * last], 2);
    EXPECT_EQ(copy->mesh.breaks[3 * last + 1], 1);
    Free_GEN3D(copy);
    Free_GEN3D(grid);
}

TEST_F(Scene, TheRegistryFollowsEveryRelease) {
    GEN3D* kept = Init_GEN3D(0, nullptr);
    int32_t lost = 0;
    // A command that makes an object and raises: the flush frees the record, which leaves the registry.
    const auto outcome = run([&] {
        GEN3D* doomed = Init_GEN3D(0, nullptr);
        lost = doomed->id;
        stampInsert(doomed, fourcc("host"), fourcc("data"), "12345678", 8);
        garbyTryToRaise("stop");
    });
    EXPECT_TRUE(outcome.raised);
    EXPECT_EQ(Find_GEN3DById(kept->id), kept);
    EXPECT_TRUE(run([&] { Find_GEN3DById(lost); }).raised);
    // Freed under no window, the object still leaves the registry it joined.
    freeUnderNoWindow(kept);
    EXPECT_EQ(gWindow->registry, nullptr);
}

TEST_F(Scene, FindingAFreedIdRaises) {
    GEN3D* a = Init_GEN3D(0, nullptr);
    const int32_t id = a->id;
    EXPECT_EQ(Find_GEN3DById(id), a);
    Free_GEN3D(a);
    const auto outcome = run([&] { Find_GEN3DById(id); });
    EXPECT_TRUE(outcome.raised);
}

// The truth for a search by id: the first entry of the window's registry that bears it.
GEN3D* firstInRegistry(const WINDOW* window, int32_t id) {
    for (GEN3D** at = window->registry; at && *at; ++at)
        if ((*at)->id == id) return *at;
    return nullptr;
}

TEST_F(Scene, FindingByIdAnswersTheFirstRegisteredObjectOfThatId) {
    // Objects made, copied, mirrored (sharing ids, groups included) and freed one by one or in arrays, in a fixed
    // pseudo-random order; after each step every id ever used is looked up.
    std::vector<GEN3D*> live;
    std::vector<int32_t> ids;
    uint32_t seed = 12345;
    const auto next = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    const auto remember = [&](GEN3D* object) {
        live.push_back(object);
        for (int32_t id : {object->id, object->firstChild ? object->firstChild->id : object->id}) ids.push_back(id);
    };
    for (int step = 0; step < 300; ++step) {
        const uint32_t what = live.empty() ? 0 : next(6);
        if (what == 0) {
            remember(Init_GEN3D(0, nullptr));
        } else if (what == 1) {
            GEN3D* a = Init_GEN3D(0, nullptr);
            GEN3D* b = Init_GEN3D(0, nullptr);
            remember(makeGroup({a, b}));
            Free_GEN3D(a);
            Free_GEN3D(b);
        } else if (what == 2 || what == 3) {
            remember(Mirror_Copy_GEN3D(live[next(uint32_t(live.size()))]));
        } else if (what == 4) {
            remember(Copy_GEN3D(live[next(uint32_t(live.size()))]));
        } else {
            const size_t k = next(uint32_t(live.size()));
            if (next(2) == 0) {
                Free_GEN3D(live[k]);
                live.erase(live.begin() + long(k));
            } else {
                // A batch of two: the registry is compacted once at the end.
                GEN3D* pair[3] = {live[k], nullptr, nullptr};
                live.erase(live.begin() + long(k));
                if (!live.empty()) {
                    const size_t j = next(uint32_t(live.size()));
                    pair[1] = live[j];
                    live.erase(live.begin() + long(j));
                }
                Free_Array_GEN3D(pair);
            }
        }
        for (int32_t id : ids) {
            GEN3D* expected = firstInRegistry(gWindow, id);
            if (expected != nullptr) {
                ASSERT_EQ(Find_GEN3DById(id), expected) << "step " << step << " id " << id;
            } else {
                ASSERT_TRUE(run([&] { Find_GEN3DById(id); }).raised) << "step " << step << " id " << id;
            }
        }
    }
    for (GEN3D* object : live) Free_GEN3D(object);
    EXPECT_EQ(gWindow->registry, nullptr);
}

TEST_F(Scene, FindingByIdLooksOnlyInTheCurrentWindow) {
    GEN3D* source = Init_GEN3D(0, nullptr);
    WINDOW* first = gWindow;
    WINDOW other{};
    gWindow = &other;
    GEN3D* mirror = Mirror_Copy_GEN3D(source);
    EXPECT_EQ(Find_GEN3DById(source->id), mirror);
    gWindow = first;
    EXPECT_EQ(Find_GEN3DById(source->id), source);
    const int32_t id = source->id;
    Free_GEN3D(source);
    EXPECT_TRUE(run([&] { Find_GEN3DById(id); }).raised);
    gWindow = &other;
    EXPECT_EQ(Find_GEN3DById(id), mirror);
    Free_GEN3D(mirror);
    EXPECT_EQ(other.registry, nullptr);
    gWindow = first;
}

TEST_F(Scene, AMirrorCopyLostToARaiseLeavesItsSourceFindable) {
    GEN3D* source = Init_GEN3D(0, nullptr);
    const auto outcome = run([&] {
        Mirror_Copy_GEN3D(source);
        garbyTryToRaise("stop");
    });
    EXPECT_TRUE(outcome.raised);
    EXPECT_EQ(Find_GEN3DById(source->id), source);
    GEN3D* mirror = Mirror_Copy_GEN3D(source);
    Free_GEN3D(source);
    EXPECT_EQ(Find_GEN3DById(mirror->id), mirror);
    Free_GEN3D(mirror);
}

TEST_F(Scene, TheRegistryOutlivesEveryFailedAllocationOfACommand) {
    // A command that makes and frees enough objects to grow the registry and its indexes. Wherever memory runs
    // out (inside the registry's safe bracket the host's emergency exit answers instead of a jump), the registry
    // stays whole: every object it lists is found by its id, and it empties when they are freed.
    GEN3D* kept = Init_GEN3D(0, nullptr);
    const auto command = [] {
        GEN3D* made[300];
        for (GEN3D*& object : made) object = Init_GEN3D(0, nullptr);
        for (GEN3D* object : made) Free_GEN3D(object);
    };
    const int32_t start = allocationCount();
    ASSERT_FALSE(run(command).raised);
    for (int32_t n = 1, total = allocationCount() - start; n <= total; ++n) {
        failAllocation(n);
        run(command);
        ASSERT_NE(gWindow->registry, nullptr) << n;
        for (GEN3D** at = gWindow->registry; *at; ++at) ASSERT_EQ(Find_GEN3DById((*at)->id), *at) << n;
        ASSERT_EQ(gWindow->registry[0], kept) << n;
        ASSERT_EQ(gWindow->registry[1], nullptr) << n;
    }
    Free_GEN3D(kept);
    EXPECT_EQ(gWindow->registry, nullptr);
}

TEST_F(Scene, FreeingAnArrayEmptiesTheRegistryInOrder) {
    std::vector<GEN3D*> objects;
    for (int k = 0; k < 50; ++k) objects.push_back(Init_GEN3D(0, nullptr));
    std::vector<GEN3D*> odd;
    for (int k = 1; k < 50; k += 2) odd.push_back(objects[k]);
    odd.push_back(nullptr);
    Free_Array_GEN3D(odd.data());
    int32_t n = 0;
    for (GEN3D** at = gWindow->registry; *at; ++at, ++n) EXPECT_EQ(*at, objects[2 * n]);
    EXPECT_EQ(n, 25);
    for (int k = 0; k < 50; k += 2) Free_GEN3D(objects[k]);
    EXPECT_EQ(gWindow->registry, nullptr);
}

TEST_F(Scene, ReleasingTheSceneClearsItsCurrentObject) {
    GEN3D* a = Init_GEN3D(0, nullptr);
    GEN3D* b = makeGroup({a});
    GEN3D** scene = static_cast<GEN3D**>(Alloc(3, sizeof(GEN3D*)));
    scene[0] = a;
    scene[1] = b;
    gWindow->scene = scene;
    gWindow->sceneCount = 2;
    gWindow->current = b;
    Libere_scene();
    EXPECT_EQ(gWindow->scene, nullptr);
    EXPECT_EQ(gWindow->sceneCount, 0);
    EXPECT_EQ(gWindow->current, nullptr);
    EXPECT_EQ(gWindow->registry, nullptr);
}

TEST_F(Scene, BoxesCoverPointsAndSelection) {
    GEN3D* box = makeBox(2, 3, 4);
    Update_Box_GEN3D(box);
    EXPECT_EQ(box->box.xmax, 2);
    EXPECT_EQ(box->box.zmax, 4);
    EXPECT_EQ(box->centre.y, 1.5f);
    // Selecting one corner: the selection box shrinks to it, the group's to the selected leaves only.
    int32_t far = -1;
    for (int32_t i = 0; i < box->mesh.pointCount; ++i)
        if (box->mesh.points[i].x == 2 && box->mesh.points[i].y == 3 && box->mesh.points[i].z == 4) far = i;
    ASSERT_GE(far, 0);
    GEN3D* other = makeBox(10, 10, 10);
    GEN3D* group = makeGroup({box, other});
    Ajoute_point_occur(group->firstChild, &group->firstChild->mesh.points[far]);
    Update_Box_GEN3D(group);
    EXPECT_EQ(group->box.xmax, 10);
    EXPECT_EQ(group->selectionBox.xmin, 2);
    EXPECT_EQ(group->selectionBox.xmax, 2);
    EXPECT_EQ(group->centre.z, 4);
    Free_GEN3D(group);
    Free_GEN3D(box);
    Free_GEN3D(other);
}

TEST_F(Scene, CamerasAndSpotsArePlacedOverAnEmptyScene) {
    GEN3D* camera = New_CAMERA3D();
    EXPECT_EQ(camera->camera.eye.y, 50);
    EXPECT_EQ(camera->camera.eye.z, 300);
    EXPECT_EQ(camera->camera.target.z, -100);
    EXPECT_EQ(camera->camera.third.x, 200);
    EXPECT_EQ(std::strncmp(camera->name, "Camera", 6), 0);
    GEN3D* spot = New_SPOT3D(3);
    EXPECT_EQ(spot->spot.position.y, 300);
    EXPECT_EQ(spot->spot.aim.y, 0);
    EXPECT_EQ(spot->spot.third.x, 200);
    EXPECT_EQ(spot->spot.type, 3);
    EXPECT_EQ(std::strncmp(spot->name, "Spot", 4), 0);
    GEN3D* lamp = New_SPOT3D(1);
    // m = max(L, ymax + L - ymin) = 300: aim and third point beside the position.
    EXPECT_EQ(lamp->spot.aim.x, 300);
    EXPECT_EQ(lamp->spot.aim.y, 300);
    // Type 4 is aimed: its ring, about the aim through the third point, has the radius of the spot's reach.
    GEN3D* aimed = New_SPOT3D(4);
    EXPECT_EQ(aimed->spot.aim.x, 300);
    EXPECT_EQ(aimed->spot.third.x, 600);
    EXPECT_EQ(aimed->spot.third.y, aimed->spot.aim.y);
    Free_GEN3D(camera);
    Free_GEN3D(spot);
    Free_GEN3D(lamp);
    Free_GEN3D(aimed);
}

TEST_F(Scene, ASelectedPartMergesPointsEqualWithinTheTolerance) {
    // Two triangles over separate points, the second's first two lying on (or just off) the first's last two.
    struct Case {
        float offset;
        int32_t points, edges;
    };
    for (const Case c : {Case{0.00005f, 4, 5}, Case{0.00015f, 6, 6}}) {
        SCOPED_TRACE(c.offset);
        GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, nullptr);
        const POINT3D first[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        const POINT3D second[3] = {{1 + c.offset, 0, 0}, {0, 1 - c.offset, 0}, {1, 1, 0}};
        dataAddFaceInRep3D2(shape, first, 0, 3);
        dataAddFaceInRep3D2(shape, second, 0, 3);
        for (int32_t i = 0; i < 6; ++i) Ajoute_point_occur(shape, &shape->mesh.points[i]);
        int32_t* map = nullptr;
        GEN3D* part = Copy_Sel_GEN3D(shape, &map);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->mesh.pointCount, c.points);
        EXPECT_EQ(part->mesh.facetCount, 2);
        EXPECT_EQ(part->mesh.edgeCount, c.edges);
        if (c.points == 4) {
            EXPECT_EQ(map[3], 1);
            EXPECT_EQ(map[4], 2);
            EXPECT_EQ(map[5], 3);
        }
        EXPECT_TRUE(dvxtest::meshIsSound(part));
        Free(map);
        Free_GEN3D(part);
        Free_GEN3D(shape);
    }
}

TEST_F(Scene, SelectedPartOfAShape) {
    GEN3D* grid = makeGrid(2, 1);  // points 0..5, facets [0 1 2 3] and [1 4 5 2]
    // One selected point: nothing.
    Ajoute_point_occur(grid, &grid->mesh.points[0]);
    EXPECT_EQ(Copy_Sel_GEN3D(grid, nullptr), nullptr);
    // The four points of the first facet: a shape of that facet.
    for (int32_t i = 1; i < 4; ++i) Ajoute_point_occur(grid, &grid->mesh.points[i]);
    int32_t* map = nullptr;
    GEN3D* part = Copy_Sel_GEN3D(grid, &map);
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(part->flags & GEN3D_SHAPE);
    EXPECT_EQ(part->mesh.pointCount, 4);
    EXPECT_EQ(part->mesh.facetCount, 1);
    EXPECT_EQ(part->mesh.edgeCount, 4);
    EXPECT_NEAR(dvxtest::surfaceArea(part), 1.0, 1e-6);
    EXPECT_TRUE(dvxtest::meshIsSound(part));
    EXPECT_EQ(map[3], 3);
    Free(map);
    Free_GEN3D(part);
    // Three points of no common facet: an open curve of three points and two edges.
    Libere_occur(grid);
    for (int32_t i : {0, 2, 5}) Ajoute_point_occur(grid, &grid->mesh.points[i]);
    part = Copy_Sel_GEN3D(grid, nullptr);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->flags & (GEN3D_CURVE | GEN3D_OPEN), GEN3D_CURVE | GEN3D_OPEN);
    EXPECT_EQ(part->mesh.pointCount, 3);
    EXPECT_EQ(part->mesh.edgeCount, 2);
    Free_GEN3D(part);
    Free_GEN3D(grid);
}

TEST_F(Scene, DisplayMeshesPutTheIconRingAtTheTarget) {
    GEN3D* model = makeGrid(15, 13);  // 224 points, enough for the icon's links
    GEN3D* templates[4] = {model, model, model, model};
    gWindow->templates = templates;
    struct Case {
        const char* name;
        uint32_t kind;
        int32_t type;
        POINT3D eye, target, third;
        int32_t rings, links;
    };
    const Case cases[] = {
        {"camera", GEN3D_CAMERA, 0, {0, 0, 10}, {3, 4, 10}, {3, 4, 12}, 1, 2},
        {"aimed spot", GEN3D_SPOT, 3, {1, 8, 1}, {1, 2, 5}, {2, 2, 5}, 1, 2},
        {"spot of type 4", GEN3D_SPOT, 4, {0, 5, 0}, {0, 0, 0}, {3, 0, 0}, 1, 2},
        {"point spot", GEN3D_SPOT, 1, {2, 2, 2}, {2, 2, 2}, {2, 4, 2}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GEN3D* object = Init_GEN3D(c.kind, nullptr);
        object->camera.eye = c.eye;
        object->camera.target = c.target;
        object->camera.third = c.third;
        if (c.type) object->spot.type = c.type;
        GEN3D* display = c.kind == GEN3D_CAMERA ? Get_camera_REP3D(object) : Get_spot_REP3D(object);
        ASSERT_NE(display, nullptr);
        EXPECT_TRUE(dvxtest::meshIsSound(display));
        const int32_t base = model->mesh.pointCount;
        EXPECT_EQ(display->mesh.pointCount, base + 12 * c.rings);
        EXPECT_EQ(display->mesh.facetCount, model->mesh.facetCount + c.rings);
        EXPECT_EQ(display->mesh.edgeCount, model->mesh.edgeCount + 12 * c.rings + c.links);
        // Aimed icons ring the target at the radius of the third point; point spots ring their position.
        const bool aimed = c.kind == GEN3D_CAMERA || c.type >= 3;
        const POINT3D& centre = aimed ? c.target : c.eye;
        const double radius = std::sqrt(std::pow(c.third.x - (aimed ? c.target.x : c.eye.x), 2) +
                                        std::pow(c.third.y - (aimed ? c.target.y : c.eye.y), 2) +
                                        std::pow(c.third.z - (aimed ? c.target.z : c.eye.z), 2));
        if (c.type != 4) {  // type 4 keeps its icon unturned below the position
            for (int32_t k = base; k < display->mesh.pointCount; ++k) {
                const POINT3D& p = display->mesh.points[k];
                const double r =
                    std::sqrt(std::pow(p.x - centre.x, 2) + std::pow(p.y - centre.y, 2) + std::pow(p.z - centre.z, 2));
                EXPECT_NEAR(r, radius, 1e-4) << k;
            }
        }
        Free_GEN3D(display);
        // The box comes from the same points, without making an object (no id is spent).
        GEN3D* before = Init_GEN3D(0, nullptr);
        Update_Box_GEN3D(object);
        GEN3D* after = Init_GEN3D(0, nullptr);
        EXPECT_EQ(after->id, before->id + 1);
        Free_GEN3D(before);
        Free_GEN3D(after);
        EXPECT_LE(object->box.xmin, centre.x);
        Free_GEN3D(object);
    }
    // Without a template large enough there is no display mesh.
    GEN3D* small = makeGrid(1, 1);
    templates[0] = small;
    GEN3D* camera = Init_GEN3D(GEN3D_CAMERA, nullptr);
    EXPECT_EQ(Get_camera_REP3D(camera), nullptr);
    gWindow->templates = nullptr;
    for (GEN3D* o : {model, small, camera}) Free_GEN3D(o);
}

TEST_F(Scene, AFailedCopyLeavesNoObjectBehind) {
    GEN3D* box = makeBox(1, 1, 1);
    GEN3D* curve = makeCurve({{0, 0, 0}, {1, 0, 0}}, true);
    stampInsert(curve, fourcc("anim"), fourcc("data"), "1234", 4);
    GEN3D* tree = makeGroup({box, curve});
    const auto registered = [] {
        int32_t n = 0;
        for (GEN3D** at = gWindow->registry; at && *at; ++at) ++n;
        return n;
    };
    const int32_t before = registered();
    const STAMP* shared = stampFind(tree->firstChild->next, fourcc("anim"), fourcc("data"));
    const int32_t references = shared->refCount;
    const int32_t start = allocationCount();
    ASSERT_FALSE(run([&] { Free_GEN3D(Mirror_Copy_GEN3D(tree)); }).raised);
    const int32_t total = allocationCount() - start;
    ASSERT_GT(total, 3);
    for (int32_t n = 1; n <= total; ++n) {
        failAllocation(n);
        const auto outcome = run([&] { Mirror_Copy_GEN3D(tree); });
        EXPECT_TRUE(outcome.raised || refusalPending()) << n;
        // The flush took the half-made copies out of the registry and gave back their stamp references.
        EXPECT_EQ(registered(), before) << n;
        EXPECT_EQ(shared->refCount, references) << n;
    }
    stopFailing();
    // The next copy is an ordinary one again.
    GEN3D* copy = Copy_GEN3D(tree);
    EXPECT_NE(copy->id, tree->id);
    for (GEN3D* o : {copy, tree, box, curve}) Free_GEN3D(o);
}

TEST_F(Scene, SelectedPartsOfAGroupComeFromTheMembersThatHaveThem) {
    GEN3D* a = makeGrid(1, 1);
    GEN3D* b = makeGrid(2, 2);
    GEN3D* group = makeGroup({a, b});
    GEN3D* second = group->firstChild->next;
    for (int32_t i = 0; i < second->mesh.pointCount; ++i) Ajoute_point_occur(second, &second->mesh.points[i]);
    GEN3D* part = Copy_Sel_GEN3D(group, nullptr);
    ASSERT_NE(part, nullptr);
    EXPECT_FALSE(part->flags & GEN3D_GROUP);  // one member qualifies: its part alone
    EXPECT_EQ(part->mesh.facetCount, 4);
    EXPECT_NEAR(dvxtest::surfaceArea(part), 4.0, 1e-6);
    EXPECT_TRUE(dvxtest::meshIsSound(part, {.closed = false, .wound = true}));
    Ajoute_point_occur(group->firstChild, &group->firstChild->mesh.points[0]);
    Ajoute_point_occur(group->firstChild, &group->firstChild->mesh.points[1]);
    GEN3D* both = Copy_Sel_GEN3D(group, nullptr);
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(GroupSize_GEN3D(both), 2);
    EXPECT_TRUE(both->firstChild->flags & GEN3D_CURVE);  // two points, no whole facet
    for (GEN3D* o : {a, b, group, part, both}) Free_GEN3D(o);
}
