// Selection marks of meshes, curves, NURBS control points, cameras and spots.
#include "dalvex/nurbs.h"
#include "fixtures.h"

using namespace scene_test;

// Exercises selection marks, kept in an array beside a mesh or in the camera itself, together with
// a count of marked points. Points are selected by address or by an index that runs through a
// tree, and both ways refuse what is not a selectable point. For a curve with NURBS the flag
// GEN3D_CTRL_POINTS decides whether control points are the selectable ones, so switching it off or
// dropping the NURBS discards the marks. On a closed curve whose last control point repeats the
// first, the two ends can be marked together.
TEST_F(Scene, SelectingTwiceCountsOnceAndTheLastUnselectFreesTheMarks) {
    GEN3D* box = makeBox(1, 1, 1);
    POINT3D* p = &box->mesh.points[2];
    EXPECT_FALSE(occurIsPtOccur(box, 2));  // no mark array yet
    EXPECT_TRUE(Ajoute_point_occur(box, p));
    // Selecting a marked point again succeeds but leaves the count at 1.
    EXPECT_TRUE(Ajoute_point_occur(box, p));
    EXPECT_EQ(box->mesh.selection.count, 1);
    EXPECT_TRUE(occurIsPtOccur(box, 2));
    EXPECT_TRUE(dvxtest::meshIsSound(box));
    EXPECT_TRUE(Supprime_point_occur(box, p));
    EXPECT_EQ(box->mesh.selection.marks, nullptr);
    EXPECT_EQ(box->mesh.selection.count, 0);
    Free_GEN3D(box);
}

TEST_F(Scene, ForeignAddressesSelectNothing) {
    GEN3D* box = makeBox(1, 1, 1);
    POINT3D outside{0, 0, 0};
    // Four bytes into point 1: inside the array but not at the start of a point, so dividing the
    // offset by the point size would wrongly give 1.
    const auto* inside = reinterpret_cast<const char*>(&box->mesh.points[1]) + 4;
    EXPECT_EQ(occurPointBelongs(box, &box->centre), -1);
    EXPECT_EQ(occurPointBelongs(box, inside), -1);
    EXPECT_EQ(occurPointBelongs(box, &box->mesh.points[5]), 5);
    EXPECT_FALSE(Ajoute_point_occur(box, &outside));
    EXPECT_FALSE(Supprime_point_occur(box, &outside));
    EXPECT_EQ(box->mesh.selection.marks, nullptr);
    EXPECT_FALSE(occurAddByIndex(box, -1));
    // The box has points 0 to 7, so 8 is the first index out of range.
    EXPECT_FALSE(occurAddByIndex(box, 8));
    // Edge tests without marks see nothing selected.
    EXPECT_FALSE(Is_Occur(0, box));
    EXPECT_FALSE(Is_in_Occur(0, box));
    Free_GEN3D(box);
}

TEST_F(Scene, GlobalIndicesRunThroughTheTreeInPreOrder) {
    GEN3D* four = makeGrid(1, 1);
    GEN3D* three = makeCurve({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, true);
    GEN3D* group = makeGroup({four, three});
    // The grid takes indices 0 to 3, so 5 is point 5 - 4 = 1 of the curve.
    EXPECT_TRUE(occurAddByIndex(group, 5));
    GEN3D* second = group->firstChild->next;
    EXPECT_TRUE(occurIsPtOccur(second, 1));
    EXPECT_EQ(dataGetNumPointsOccur(group), 1);
    EXPECT_TRUE(dataGroupHasOccur(group));
    // Edge 0 joins points 0 and 1, and just point 1 is marked: Is_in_Occur accepts one marked end,
    // Is_Occur needs both.
    EXPECT_TRUE(Is_in_Occur(0, second));
    EXPECT_FALSE(Is_Occur(0, second));
    Libere_occur(group);
    EXPECT_FALSE(dataGroupHasOccur(group));
    for (GEN3D* o : {four, three, group}) Free_GEN3D(o);
}

TEST_F(Scene, CamerasSelectTheirThreePoints) {
    GEN3D* camera = Init_GEN3D(GEN3D_CAMERA, nullptr);
    EXPECT_EQ(occurGetMax(camera), 3);
    EXPECT_EQ(occurGetPoint(camera, 1), &camera->camera.target);
    EXPECT_TRUE(Ajoute_point_occur(camera, &camera->camera.third));
    EXPECT_EQ(camera->camera.selectedCount, 1);
    // The points are numbered eye 0, target 1, third 2. Masking keeps other bits of the mark out
    // of the comparison.
    EXPECT_EQ(camera->camera.marks[2] & OCCUR_SELECTED, OCCUR_SELECTED);
    EXPECT_EQ(dataGetNumPointsOccur(camera), 1);
    EXPECT_TRUE(Supprime_point_occur(camera, &camera->camera.third));
    EXPECT_EQ(camera->camera.selectedCount, 0);
    GEN3D* group = Init_GEN3D(GEN3D_GROUP, nullptr);
    // A group has no points of its own to select.
    EXPECT_EQ(occurGetMax(group), 0);
    EXPECT_EQ(occurGetPoint(group, 0), nullptr);
    Free_GEN3D(camera);
    Free_GEN3D(group);
}

TEST_F(Scene, ControlPointsAreTheSelectablePointsOfNurbsCurves) {
    const POINT3D controls[7] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}, {5, 1, 0}, {6, 0, 0}};
    // Two curve points against seven control points, so an index above 1 shows which set is meant.
    GEN3D* curve = makeCurve({{0, 0, 0}, {3, 0, 0}}, true);
    curve->mesh.nurbs = Creer_NURBS(3, controls, 7);
    curve->flags |= GEN3D_CTRL_POINTS;
    EXPECT_EQ(occurGetMax(curve), 7);
    EXPECT_EQ(occurGetPoint(curve, 6), &curve->mesh.nurbs->controls[6]);
    EXPECT_TRUE(Ajoute_point_occur(curve, &curve->mesh.nurbs->controls[6]));
    EXPECT_TRUE(dvxtest::meshIsSound(curve));
    // Boxes and walks index marks by their own points only.
    Update_Box_GEN3D(curve);
    // The selected control point lies at x = 6, while the curve's own points end at x = 3 and have
    // no index 6.
    EXPECT_EQ(curve->selectionBox.xmin, 6);
    EXPECT_EQ(curve->box.xmax, 3);
    // Switching the selectable points drops a selection that meant the others.
    dataSetGEN3DStatus(curve, GEN3D_CTRL_POINTS, false);
    EXPECT_EQ(curve->mesh.selection.marks, nullptr);
    GEN3D* copy = Copy_GEN3D(curve);
    // The copy has its own NURBS block, so the two curves can be freed independently.
    EXPECT_NE(copy->mesh.nurbs, curve->mesh.nurbs);
    EXPECT_EQ(copy->mesh.nurbs->controlCount, 7);
    Free_GEN3D(copy);
    Free_GEN3D(curve);
}

TEST_F(Scene, DroppingTheNurbsOfAClosedCurveDropsItsClosingPoint) {
    const POINT3D ring[5] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    const auto sampled = [&] {
        // Built as open, the five points get four edges. Clearing the flag then declares the curve
        // closed, with the last point repeating the first.
        GEN3D* curve = makeCurve(std::vector<POINT3D>(ring, ring + 5), true);
        curve->flags &= ~GEN3D_OPEN;
        curve->mesh.nurbs = Creer_NURBS(2, ring, 5);
        curve->mesh.uCount = 4;
        curve->flags |= GEN3D_CTRL_POINTS;
        Ajoute_point_occur(curve, &curve->mesh.nurbs->controls[4]);
        return curve;
    };
    GEN3D* curve = sampled();
    Libere_nurbs(curve);
    EXPECT_EQ(curve->mesh.nurbs, nullptr);
    EXPECT_EQ(curve->mesh.uCount, 0);
    // The repeated fifth point goes and a plain closed curve remains, four points with four edges.
    EXPECT_EQ(curve->mesh.pointCount, 4);
    EXPECT_EQ(curve->mesh.edgeCount, 4);
    EXPECT_EQ(curve->mesh.selection.marks, nullptr);  // the marks stood for control points
    EXPECT_TRUE(dvxtest::meshIsSound(curve));
    Free_GEN3D(curve);
    // The destructor only frees the records: it edits no point and needs no window.
    curve = sampled();
    freeUnderNoWindow(curve);
    EXPECT_EQ(gWindow->registry, nullptr);
}

TEST_F(Scene, TheEndsOfAClosedCurveAreSelectedTogether) {
    const POINT3D ring[5] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    GEN3D* curve = makeCurve(std::vector<POINT3D>(ring, ring + 5), true);
    curve->flags &= ~GEN3D_OPEN;
    curve->mesh.nurbs = Creer_NURBS(2, ring, 5);
    curve->flags |= GEN3D_CTRL_POINTS;
    Ajoute_point_occur(curve, &curve->mesh.nurbs->controls[0]);
    EXPECT_TRUE(occurIsPtOccur(curve, 4));
    // Control points 0 and 4 share their coordinates, and both are counted.
    EXPECT_EQ(curve->mesh.selection.count, 2);
    Libere_occur(curve);
    // With a middle point already selected, marking the first does not mark the last.
    Ajoute_point_occur(curve, &curve->mesh.nurbs->controls[2]);
    Ajoute_point_occur(curve, &curve->mesh.nurbs->controls[4]);
    // Marking the last does reach the first, so points 2, 4 and 0 make three.
    EXPECT_TRUE(occurIsPtOccur(curve, 0));
    EXPECT_EQ(curve->mesh.selection.count, 3);
    Free_GEN3D(curve);
}
