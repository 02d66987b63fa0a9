// Shapes that follow their NURBS, and the commands on them.
#include <cstring>

#include "support.h"

using namespace nurbs_test;

using Shapes = NurbsTest;
using ShapeCommands = NurbsTest;

namespace {

using dvxtest::Object;

// A cubic needs four control points for its first span and one more for each further span, so six
// points give 6 - 3 = 3 spans. The sample counts in the tests follow from this: n samples per span
// give 3n + 1 points. Callers pass the new record straight to NURBS_to_REP3D_2 and never free it
// themselves.
NURBS* threeSpanCubic() {
    const POINT3D points[6] = {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {4, 3, 0}, {5, 0, 2}, {7, 1, 1}};
    return Creer_NURBS(3, points, 6);
}

// Control point (i, j) sits at x = i, y = j with weight 1, so no two control points coincide and
// no side is closed. A mark on one point therefore has no seam partner. There are nu - 3 spans in
// u and nv - 3 in v.
Patch_NURBS* bicubic(int nu, int nv) {
    return patchOf(3, 3, nu, nv, [](int i, int j) { return POINT4D{float(i), float(j), float((i * j) % 3), 1}; });
}

/// The shape's points are the sampling of its record at its counts.
void expectInStep(const GEN3D* o) {
    // An object carries either a curve record or a patch record; a null curve pointer selects the
    // patch branch.
    if (o->mesh.nurbs) {
        TAB t;
        Init_TAB(&t);
        // The record is sampled again at the count stored in the object, so a stale mesh shows up
        // as a different point count or a nonzero distance. The comparison is exact, since both
        // sides should come from the same calculation.
        Calcul2_NURBS_Par_Segments(o->mesh.nurbs, o->mesh.uCount, &t);
        // The counts must agree before the loop indexes the object's points by the sampling's
        // length. A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(t.count, o->mesh.pointCount);
        for (int k = 0; k < t.count; ++k)
            EXPECT_EQ(dist(o->mesh.points[k], POINT3D{t.samples[k].x, t.samples[k].y, t.samples[k].z}), 0) << k;
        Free_Tab_TAB(&t);
    } else {
        MAT m;
        Calcul_Whole_Patch_NURBS(&m, o->mesh.patch, o->mesh.uCount, o->mesh.vCount);
        // The mesh keeps the grid in one flat array, row after row: cell (r, c) is point r *
        // columns + c.
        ASSERT_EQ(m.rows * m.columns, o->mesh.pointCount);
        for (int r = 0; r < m.rows; ++r)
            for (int c = 0; c < m.columns; ++c)
                EXPECT_EQ(
                    dist(o->mesh.points[r * m.columns + c], POINT3D{m.cells[r][c].x, m.cells[r][c].y, m.cells[r][c].z}),
                    0);
        Free_Matrice_MAT(&m);
    }
}

}  // namespace

TEST_F(Shapes, CurveAndMeshObjectsSampleTheirRecords) {
    Object curve(NURBS_to_REP3D_2(threeSpanCubic(), 5));
    ASSERT_NE(curve, nullptr);
    EXPECT_TRUE(curve->flags & GEN3D_CURVE);
    // Three spans of 5 steps share their joints: 3 * 5 + 1 = 16 points, and an open run of 16
    // points has 15 edges.
    EXPECT_EQ(curve->mesh.pointCount, 16);
    EXPECT_EQ(curve->mesh.edgeCount, 15);
    EXPECT_EQ(curve->mesh.pointsPerRow, 16);
    EXPECT_TRUE(curve->flags & GEN3D_OPEN);
    EXPECT_NE(curve->mesh.projected, nullptr);
    expectInStep(curve.get());
    Object circle(Cercle_NURBS_to_REP3D(ptr(POINT3D{0, 0, 0}), ptr(POINT3D{3, 0, 0}), 5, PLANE_XY));
    // Four spans of 5 steps give 4 * 5 + 1 = 21 points. The last one repeats the first, so a
    // closed curve still stores its seam twice.
    EXPECT_EQ(circle->mesh.pointCount, 21);
    EXPECT_EQ(circle->mesh.edgeCount, 20);
    EXPECT_FALSE(circle->flags & GEN3D_OPEN);
    EXPECT_LT(dist(circle->mesh.points[0], circle->mesh.points[20]), 1e-5);
    for (int k = 0; k < 21; ++k) EXPECT_NEAR(dist(circle->mesh.points[k], POINT3D{0, 0, 0}), 3, 1e-4);
    Object mesh(PATCH_NURBS_to_REP3D_2(bicubic(4, 4), 5, 5));
    // Four control points per direction make a single cubic span, so 5 steps give 6 samples each
    // way: 6 * 6 = 36 points and 5 * 5 = 25 facets. The facet list holds 125 / 25 = 5 entries per
    // facet.
    EXPECT_EQ(mesh->mesh.pointCount, 36);
    EXPECT_EQ(mesh->mesh.pointsPerRow, 6);
    EXPECT_EQ(mesh->mesh.facetCount, 25);
    EXPECT_EQ(mesh->mesh.facetListLength, 125);
    EXPECT_GT(mesh->mesh.edgeCount, 0);
    expectInStep(mesh.get());
    Object sphere(Update_Sphere_To_NURBS(ptr(POINT3D{0, 0, 0}), 2, 4));
    for (int k = 0; k < sphere->mesh.pointCount; ++k)
        EXPECT_NEAR(dist(sphere->mesh.points[k], POINT3D{0, 0, 0}), 2, 1e-4);
    EXPECT_FALSE(sphere->flags & GEN3D_OPEN);
    EXPECT_EQ(Update_Grille_To_NURBS(ptr(POINT3D{0, 0, 0}), 1, 1, 2, 4, PLANE_XY), nullptr);
    Object box(Update_Brique_To_NURBS(ptr(POINT3D{0, 0, 0}), ptr(POINT3D{1, 1, 1})));
    EXPECT_NE(box, nullptr);
}

TEST_F(Shapes, RecordsThatCannotBeSampledGiveNoShape) {
    const POINT3D two[2] = {{0, 0, 0}, {1, 0, 0}};
    // Two control points cannot carry a cubic, which needs at least degree + 1 = 4.
    NURBS* shortCurve = Creer_NURBS(3, two, 2);
    EXPECT_EQ(NURBS_to_REP3D_2(shortCurve, 5), nullptr);  // the record is freed: the leak check sees it
    EXPECT_EQ(NURBS_to_REP3D_2(nullptr, 5), nullptr);
    EXPECT_EQ(PATCH_NURBS_to_REP3D_2(New_Patch_NURBS(3, 3), 5, 5), nullptr);
}

TEST_F(Shapes, MovingControlPointsRefreshesOnlyCoordinates) {
    Object curve(NURBS_to_REP3D_2(threeSpanCubic(), 5));
    // The object owns the record it shows, so the control point is edited in place. The samples
    // stay at their old positions until Update_Forme runs.
    curve->mesh.nurbs->controls[2].z += 3;
    Update_Forme(curve.get());
    EXPECT_EQ(curve->mesh.pointCount, 16);
    EXPECT_EQ(curve->mesh.edgeCount, 15);
    expectInStep(curve.get());
    Object mesh(PATCH_NURBS_to_REP3D_2(bicubic(5, 4), 4, 3));
    // Taken before the edit: moving a control point may change coordinates but not the facets.
    const int facets = mesh->mesh.facetCount;
    mesh->mesh.patch->controls[2][1].y -= 2;
    Update_Forme(mesh.get());
    EXPECT_EQ(mesh->mesh.facetCount, facets);
    expectInStep(mesh.get());
    // A change of the sampling's size rebuilds instead of copying a wrong count.
    Raffiner_NURBS(curve->mesh.nurbs, 1.5);
    // The same call as for a moved point must notice that the refined record now gives another
    // number of samples, and rebuild points and edges together.
    Update_Forme(curve.get());
    expectInStep(curve.get());
    EXPECT_EQ(curve->mesh.edgeCount, curve->mesh.pointCount - 1);
}

TEST_F(Shapes, RebuildFollowsNewCountsAndDropsAStaleSelection) {
    Object curve(NURBS_to_REP3D_2(threeSpanCubic(), 5));
    // Without GEN3D_CTRL_POINTS a mark refers to a sample. Index 15 is the last of the 16, and the
    // rebuild below has to drop the mark.
    Ajoute_point_occur(curve.get(), &curve->mesh.points[15]);
    ASSERT_EQ(curve->mesh.selection.count, 1);
    // The count is written directly, so nothing changes until the rebuild. Then 3 spans of 10
    // steps give 31 points and 30 edges.
    curve->mesh.uCount = 10;
    Update_Forme_Topo_Diff(curve.get());
    EXPECT_EQ(curve->mesh.pointCount, 31);
    EXPECT_EQ(curve->mesh.edgeCount, 30);
    EXPECT_EQ(curve->mesh.selection.count, 0);
    EXPECT_EQ(curve->mesh.selection.marks, nullptr);
    expectInStep(curve.get());
    // A count below 1 is reported with false but still applied as 1, so the object stays valid: 3
    // * 1 + 1 = 4 points.
    EXPECT_FALSE(Discretise_NURBS_REP3D(curve.get(), -3));
    EXPECT_EQ(curve->mesh.uCount, 1);
    EXPECT_EQ(curve->mesh.pointCount, 4);
    Object mesh(PATCH_NURBS_to_REP3D_2(bicubic(4, 4), 5, 5));
    // Here 0 becomes 1 while the valid 2 is kept, so the single span in each direction gives (1 +
    // 1) * (2 + 1) = 6 points.
    EXPECT_FALSE(Discretise_Patch_REP3D(mesh.get(), 0, 2));
    EXPECT_EQ(mesh->mesh.pointCount, 2 * 3);
    expectInStep(mesh.get());
}

TEST_F(Shapes, ControlPointsAreTheMarkablePoints) {
    Object mesh(PATCH_NURBS_to_REP3D_2(bicubic(3 + 1, 5), 3, 3));
    Patch_NURBS* s = mesh->mesh.patch;
    // Control points are numbered with the u index running fastest: k stands for controls[k %
    // nu][k / nu]. With nu = 4, index 7 is controls[3][1].
    EXPECT_EQ(GetCtrlPtREP3D(mesh.get(), 7), &s->controls[7 % 4][7 / 4]);
    // The 4 x 5 net has indices 0 to 19, so 20 is the first one out of range and gives null.
    EXPECT_EQ(GetCtrlPtREP3D(mesh.get(), 20), nullptr);
    Object curve(NURBS_to_REP3D_2(threeSpanCubic(), 5));
    EXPECT_EQ(GetCtrlPtREP3D(curve.get(), 5), &curve->mesh.nurbs->controls[5]);
    POINT3D** arrays = REP3D_to_POINT3D(6, 3, curve.get());  // 16 points into 6 x 3: two extra stay zero
    // The first index runs fastest in this layout: entry (i, j) is point i + 6 * j, so (1, 2) is
    // point 13. Entry (5, 2) would be point 17, past the last point 15, and stays zero.
    EXPECT_EQ(dist(arrays[1][2], curve->mesh.points[13]), 0);
    EXPECT_EQ(dist(arrays[5][2], POINT3D{0, 0, 0}), 0);
    FreeDblArray(reinterpret_cast<void**>(arrays), 6);
}

TEST_F(Shapes, SelectionCrossesTheSeamOfClosedCurvesAndPatches) {
    Object circle(Cercle_NURBS_to_REP3D(ptr(POINT3D{0, 0, 0}), ptr(POINT3D{3, 0, 0}), 5, PLANE_XY));
    circle->flags |= GEN3D_CTRL_POINTS;
    // Control points 0 and 6 are the two coincident ends of the closed circle. Marking one must
    // mark the other, or moving the selection would tear the curve open at the seam. The second
    // circle checks the opposite direction.
    Ajoute_point_occur(circle.get(), GetCtrlPtREP3D(circle.get(), 0));
    EXPECT_TRUE(occurIsPtOccur(circle.get(), 6));
    Object other(Cercle_NURBS_to_REP3D(ptr(POINT3D{0, 0, 0}), ptr(POINT3D{3, 0, 0}), 5, PLANE_XY));
    other->flags |= GEN3D_CTRL_POINTS;
    Ajoute_point_occur(other.get(), GetCtrlPtREP3D(other.get(), 6));
    EXPECT_TRUE(occurIsPtOccur(other.get(), 0));
    Object open(NURBS_to_REP3D_2(threeSpanCubic(), 5));
    open->flags |= GEN3D_CTRL_POINTS;
    Ajoute_point_occur(open.get(), GetCtrlPtREP3D(open.get(), 0));
    // The ends of an open curve do not coincide, so the mark stays alone.
    EXPECT_EQ(open->mesh.selection.count, 1);
    // Without the control-point bit the marks are samples: nothing is added.
    Object samples(Cercle_NURBS_to_REP3D(ptr(POINT3D{0, 0, 0}), ptr(POINT3D{3, 0, 0}), 5, PLANE_XY));
    Ajoute_point_occur(samples.get(), &samples->mesh.points[0]);
    EXPECT_EQ(samples->mesh.selection.count, 1);
    // A sphere's rows are closed in v: marking P(2, 0) marks P(2, nv - 1).
    Object sphere(Update_Sphere_To_NURBS(ptr(POINT3D{0, 0, 0}), 1, 3));
    sphere->flags |= GEN3D_CTRL_POINTS;
    // These are the strides of the control point numbering: P(i, j) has index j * nu + i.
    const int nu = sphere->mesh.patch->rowCount, nv = sphere->mesh.patch->rowLength;
    Ajoute_point_occur(sphere.get(), GetCtrlPtREP3D(sphere.get(), 0 * nu + 2));
    EXPECT_TRUE(occurIsPtOccur(sphere.get(), (nv - 1) * nu + 2));
    // A pole: every point of the collapsed row follows.
    Ajoute_point_occur(sphere.get(), GetCtrlPtREP3D(sphere.get(), 0));
    // Row 0 of the net collapses to one point, so a mark on P(0, 0) must reach P(0, j) for each j,
    // at index j * nu.
    for (int j = 0; j < nv; ++j) EXPECT_TRUE(occurIsPtOccur(sphere.get(), j * nu)) << j;
    int32_t *ranges = nullptr, *indices = nullptr, rangeCount = 0, indexCount = 0;
    Update_Occur_Limit(circle.get(), &ranges, &rangeCount, &indices, &indexCount);
    // The two indices are the marked control point and its partner across the seam.
    EXPECT_EQ(indexCount, 2);
    EXPECT_GE(rangeCount, 1);
    Free(ranges);
    Free(indices);
    // Free leaves the pointers holding old addresses; they are cleared so that the next call
    // starts from null like the first. The counts are left as they were, so the zeros expected
    // below must be written by the call.
    ranges = indices = nullptr;
    Update_Occur_Limit(samples.get(), &ranges, &rangeCount, &indices, &indexCount);
    EXPECT_EQ(rangeCount, 0);
    EXPECT_EQ(indexCount, 0);
}

TEST_F(Shapes, ControlPolygonsAndNetsCarryTheMarks) {
    Object curve(NURBS_to_REP3D_2(threeSpanCubic(), 5));
    curve->flags |= GEN3D_CTRL_POINTS;
    Ajoute_point_occur(curve.get(), GetCtrlPtREP3D(curve.get(), 3));
    Object polygon(Poly_Ctrl(curve.get()));
    ASSERT_NE(polygon, nullptr);
    EXPECT_TRUE(polygon->flags & GEN3D_CURVE);
    EXPECT_TRUE(polygon->flags & GEN3D_OPEN);
    EXPECT_TRUE(polygon->flags & GEN3D_PROJECT_POINTS);
    EXPECT_EQ(polygon->mesh.pointCount, 6);
    EXPECT_EQ(polygon->mesh.edgeCount, 5);
    EXPECT_NE(polygon->mesh.projected, nullptr);
    // The polygon has one point per control point, so a mark on control point 3 becomes a mark on
    // polygon point 3.
    EXPECT_TRUE(occurIsPtOccur(polygon.get(), 3));
    Object mesh(PATCH_NURBS_to_REP3D_2(bicubic(4, 5), 3, 3));
    Object net(Poly_Ctrl(mesh.get()));
    // Each control point becomes a net point, 4 * 5 = 20, and each cell between them a facet, 3 *
    // 4 = 12.
    EXPECT_EQ(net->mesh.pointCount, 20);
    EXPECT_EQ(net->mesh.facetCount, 12);
    Object copy(Copy_GEN3D(net.get()));
    EXPECT_EQ(copy->mesh.pointCount, 20);
    GEN3D* camera = New_CAMERA3D();
    // Group_GEN3D receives no count; the null entry ends the list.
    GEN3D* members[3] = {curve.get(), camera, nullptr};
    Object group(Group_GEN3D(members));
    Object shown(Poly_Ctrl(group.get()));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->flags & GEN3D_CURVE);  // a group of one display object is that object
    Free_GEN3D(camera);
}

TEST_F(ShapeCommands, LocalRefinementAtPickedSamples) {
    struct Case {
        std::vector<int> picks;
        // With 5 steps per span, samples 5 and 10 are the joints. Sample 7 lies inside the middle
        // span and adds 1 control point; 2 and 12 lie in different spans and add 1 each; 6 and 8
        // share the middle span and add 4.
        int inserted;
    } cases[] = {{{7}, 1}, {{6, 8}, 4}, {{2, 12}, 2}};
    for (const Case& c : cases) {
        Object curve(NURBS_to_REP3D_2(threeSpanCubic(), 5));
        // The command changes the object's own record, so a separate copy is needed to compare
        // sizes and shape afterwards.
        Curve before(Affecter_NURBS(curve->mesh.nurbs));
        std::vector<POINT3D> picks;
        // Points are copied by value because the refinement rebuilds the array they come from.
        for (int k : c.picks) picks.push_back(curve->mesh.points[k]);
        Raffiner_Local_NURBS(curve.get(), picks.data(), int32_t(picks.size()));
        EXPECT_EQ(curve->mesh.nurbs->controlCount, before->controlCount + c.inserted);
        // Refinement adds control points without moving the curve, so the old and new records must
        // agree at equal fractions of their ranges.
        EXPECT_LT(greatestDistance(curve->mesh.nurbs, before.get()), 1e-4);
        expectInStep(curve.get());
    }
    Object curve(NURBS_to_REP3D_2(threeSpanCubic(), 5));
    const POINT3D nowhere{50, 50, 50};
    // A pick that matches no sample inserts nothing and leaves the six control points alone.
    Raffiner_Local_NURBS(curve.get(), &nowhere, 1);
    EXPECT_EQ(curve->mesh.nurbs->controlCount, 6);
}

TEST_F(ShapeCommands, PatchRefinementAlongAnIsoLine) {
    Object mesh(PATCH_NURBS_to_REP3D_2(bicubic(5, 5), 4, 4));
    const int C = mesh->mesh.pointsPerRow;
    std::vector<POINT3D> picks;
    // Two spans of 4 steps give 9 samples per row. Column 3 of each row has the same u while v
    // varies, so the nine picks call for one new knot in u and none in v: rowCount goes from 5 to
    // 6 and rowLength stays 5.
    for (int r = 0; r * C < mesh->mesh.pointCount; ++r) picks.push_back(mesh->mesh.points[r * C + 3]);  // one u
    Patch before(Affecter_Patch_NURBS(mesh->mesh.patch));
    Raffiner_Patch_REP3D(mesh.get(), picks.data(), int32_t(picks.size()));
    EXPECT_EQ(mesh->mesh.patch->rowCount, before->rowCount + 1);
    EXPECT_EQ(mesh->mesh.patch->rowLength, before->rowLength);
    expectInStep(mesh.get());
}

TEST_F(ShapeCommands, PiecesSubPatchesAndIsoCurves) {
    Object curve(NURBS_to_REP3D_2(threeSpanCubic(), 5));
    const POINT3D* pts = curve->mesh.points;
    // Samples 3, 4 and 5 are neighbours and form one piece running from the first to the last of
    // them. Sample 9 stands alone and yields no piece.
    const POINT3D picks[4] = {pts[3], pts[4], pts[5], pts[9]};
    GEN3D** pieces = Sous_NURBS_2(curve.get(), picks, 4);
    ASSERT_NE(pieces, nullptr);
    ASSERT_NE(pieces[0], nullptr);
    EXPECT_EQ(pieces[1], nullptr);
    EXPECT_LT(dist(pieces[0]->mesh.points[0], pts[3]), 1e-4);
    EXPECT_LT(dist(pieces[0]->mesh.points[pieces[0]->mesh.pointCount - 1], pts[5]), 1e-4);
    // Both the pieces and the null-terminated array that lists them belong to the caller.
    Free_GEN3D(pieces[0]);
    Free(pieces);
    Object mesh(PATCH_NURBS_to_REP3D_2(bicubic(5, 5), 4, 4));
    const int C = mesh->mesh.pointsPerRow;
    // Both picks lie in sample row 2, so v is the same and the result is a curve. The corners used
    // further down differ in row and column and give a patch instead.
    const POINT3D sameV[2] = {mesh->mesh.points[2 * C + 1], mesh->mesh.points[2 * C + 6]};
    Object iso(Sous_Patch_NURBS(mesh.get(), sameV, 2));
    ASSERT_NE(iso, nullptr);
    EXPECT_TRUE(iso->flags & GEN3D_CURVE);
    const POINT3D corners[2] = {mesh->mesh.points[C + 1], mesh->mesh.points[5 * C + 6]};
    Object sub(Sous_Patch_NURBS(mesh.get(), corners, 2));
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->flags & GEN3D_SHAPE);
    EXPECT_LT(dist(sub->mesh.points[0], corners[0]), 1e-4);
    const POINT3D nowhere[2] = {{90, 90, 90}, {91, 91, 91}};
    EXPECT_EQ(Sous_Patch_NURBS(mesh.get(), nowhere, 2), nullptr);
    EXPECT_EQ(New_Ligne3D_Patch_REP3D(mesh.get(), nowhere, 1), nullptr);
    EXPECT_EQ(New_Ligne3D_Patch_REP3D(mesh.get(), nowhere, 0), nullptr);
    GEN3D** borders = Frontieres_Patch_REP3D(mesh.get());
    int n = 0;
    while (borders[n]) Free_GEN3D(borders[n++]);
    // The array ends with a null entry; the loop frees each border as it counts, which leaves only
    // the array to release.
    EXPECT_EQ(n, 4);
    Free(borders);
}

TEST_F(ShapeCommands, JoinsReversalAndRestart) {
    // Segment a ends at (1, 0, 0), where b begins, so those two can be joined. Segment c touches
    // neither.
    const POINT3D a[2] = {{0, 0, 0}, {1, 0, 0}}, b[2] = {{1, 0, 0}, {2, 1, 0}}, c[2] = {{5, 5, 5}, {6, 6, 6}};
    Object A(NURBS_to_REP3D_2(Creer_NURBS(1, a, 2), 2)), B(NURBS_to_REP3D_2(Creer_NURBS(1, b, 2), 3)),
        C(NURBS_to_REP3D_2(Creer_NURBS(1, c, 2), 2));
    Object AB(Souder_NURBS(A.get(), B.get()));
    ASSERT_NE(AB, nullptr);
    // The inputs have 2 and 3 steps per span; the joined curve takes 3.
    EXPECT_EQ(AB->mesh.uCount, 3);
    EXPECT_EQ(Souder_NURBS(A.get(), C.get()), nullptr);
    // A refused join must leave its first input as it was.
    EXPECT_EQ(A->mesh.nurbs->controlCount, 2);
    Inverser_NURBS(AB.get());
    EXPECT_LT(dist(AB->mesh.points[0], POINT3D{2, 1, 0}), 1e-5);
    Object circle(Cercle_NURBS_to_REP3D(ptr(POINT3D{0, 0, 0}), ptr(POINT3D{3, 0, 0}), 5, PLANE_XY));
    // Copied by value, since the restart recomputes the samples it is taken from. Afterwards the
    // closed curve begins at this point, so sample 0 has to land on it.
    const POINT3D seam = circle->mesh.points[7];
    Changer_Fermeture_NURBS_REP3D(circle.get(), &seam);
    EXPECT_LT(dist(circle->mesh.points[0], seam), 1e-3);
    expectInStep(circle.get());
}

TEST_F(ShapeCommands, InterpolationBezierSpansAndLattices) {
    Object curve(NURBS_to_REP3D_2(threeSpanCubic(), 2));
    Object through(Interpol_NURBS_REP3D(curve.get(), 3, false));
    ASSERT_NE(through, nullptr);
    // Three spans of 2 steps give 7 samples, and this interpolation uses two control points for
    // each: 14.
    EXPECT_EQ(through->mesh.nurbs->controlCount, 2 * curve->mesh.pointCount);
    Object spans(Bezier2NURBS(curve.get()));  // 7 points: two Bezier spans
    ASSERT_NE(spans, nullptr);
    // Seven control points of degree 3 need 7 + 3 + 1 = 11 knots. The inner knot 1 appears three
    // times, which makes the two cubic spans meet at a control point.
    EXPECT_EQ(knotsOf(spans->mesh.nurbs), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}));
    const POINT3D three[3] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    Object tiny(NURBS_to_REP3D_2(Creer_NURBS(1, three, 3), 1));
    // Two linear spans of one step give only 3 points, fewer than the four a cubic Bezier span
    // needs.
    EXPECT_EQ(Bezier2NURBS(tiny.get()), nullptr);
    EXPECT_EQ(Interpol_Lattice_Patch_REP3D(curve.get(), 2, 2), nullptr);
    Object mesh(PATCH_NURBS_to_REP3D_2(bicubic(4, 4), 2, 2));
    Object lattice(Interpol_Lattice_Patch_REP3D(mesh.get(), 3, 3));
    ASSERT_NE(lattice, nullptr);
    EXPECT_TRUE(lattice->flags & GEN3D_SHAPE);
}

TEST_F(ShapeCommands, SkinsExtrusionsCapsAndPaths) {
    std::vector<Object> rings;
    for (int k = 0; k < 3; ++k)
        rings.push_back(
            Object(Cercle_NURBS_to_REP3D(ptr(POINT3D{0, 0, float(k)}), ptr(POINT3D{2, 0, float(k)}), 4, PLANE_XY)));
    // The rings keep ownership; the array only lends their pointers to the skinning calls.
    GEN3D* sections[3] = {rings[0].get(), rings[1].get(), rings[2].get()};
    Object skin(Geode2_Patch_REP3D(sections, 3, nullptr, 2));
    ASSERT_NE(skin, nullptr);
    for (int k = 0; k < skin->mesh.pointCount; ++k) {
        const POINT3D& q = skin->mesh.points[k];
        // All sections are circles of radius 2 about the z axis, so each skin point must lie at
        // that distance from the axis, also between the sections.
        EXPECT_NEAR(std::hypot(q.x, q.y), 2, 1e-3);
    }
    EXPECT_EQ(Geode2_Patch_REP3D(sections, 1, nullptr, 2), nullptr);
    Object tube(Fermer_Patch_REP3D(skin.get(), true, true, false, false));
    EXPECT_NE(tube, nullptr);
    // A straight extrusion of a segment along a segment through a 2 x 2 net.
    const POINT3D s[2] = {{0, 0, 0}, {1, 0, 0}}, p[2] = {{0, 0, 0}, {0, 0, 1}};
    Object section(NURBS_to_REP3D_2(Creer_NURBS(1, s, 2), 2)), path(NURBS_to_REP3D_2(Creer_NURBS(1, p, 2), 2));
    Object net(PATCH_NURBS_to_REP3D_2(Grille_NURBS(ptr(POINT3D{0, 0, 0}), 1, 1, 3, 3, PLANE_XZ), 1, 1));
    Object extruded(Creer_Extrusion_Patch(section.get(), path.get(), net.get()));
    EXPECT_NE(extruded, nullptr);
    GEN3D* pair[3] = {section.get(), path.get(), nullptr};
    Object sectionGroup(Group_GEN3D(pair));
    EXPECT_EQ(Creer_Extrusion_Patch(sectionGroup.get(), path.get(), net.get()), nullptr);  // the net has no children
    // Points by arc length: a straight line of length 10 with a linear profile gives even steps.
    const POINT3D line[2] = {{0, 0, 0}, {10, 0, 0}}, prof[2] = {{0, 0, 0}, {0, 1, 0}};
    // The profile stays owned by the test, while the line record is handed over to the new object.
    Curve profile(Creer_NURBS(1, prof, 2));
    Object placed(Path_NURBS_to_REP3D(Creer_NURBS(1, line, 2), profile.get(), 5));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->mesh.pointCount, 5);
    // Five points on a length of 10 leave four gaps of 10 / 4 = 2.5.
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(placed->mesh.points[k].x, 2.5 * k, 0.02) << k;
    EXPECT_NE(placed->mesh.projected, nullptr);
    Update_Forme(placed.get());  // moving it must not shrink it to its first span
    expectInStep(placed.get());
}

TEST_F(Shapes, InfluenceOfASelectionIsThatOfItsPointsOneByOne) {
    Object mesh(PATCH_NURBS_to_REP3D_2(bicubic(7, 6), 2, 2));
    mesh->flags |= GEN3D_CTRL_POINTS;
    // With 7 control points per u row, index k is P(k % 7, k / 7): 9 is (2, 1), 10 its neighbour
    // (3, 1), 23 is (2, 3), and 0 and 41 are opposite corners. The set thus mixes overlapping
    // influences with distant ones.
    const int picks[] = {0, 9, 10, 23, 41};
    for (int k : picks) Ajoute_point_occur(mesh.get(), GetCtrlPtREP3D(mesh.get(), k));
    int32_t *spans = nullptr, *points = nullptr, spanCount = 0, pointCount = 0;
    Update_Occur_Limit(mesh.get(), &spans, &spanCount, &points, &pointCount);
    int32_t *oneSpans = nullptr, *onePoints = nullptr, oneSpanCount = 0, onePointCount = 0;
    // Each call adds its point's influence to the same arrays and counts, so after the loop they
    // hold the merged result that the single call on the whole selection must reproduce, order
    // included.
    for (int k : picks)
        Intervalles_de_Modif_Patch(mesh->mesh.patch, k % 7, k / 7, &oneSpans, &oneSpanCount, &onePoints,
                                   &onePointCount);
    // The counts are settled first because the vectors below read both arrays with the length of
    // the first one.
    ASSERT_EQ(spanCount, oneSpanCount);
    ASSERT_EQ(pointCount, onePointCount);
    EXPECT_EQ(std::vector<int32_t>(spans, spans + 2 * spanCount),
              std::vector<int32_t>(oneSpans, oneSpans + 2 * spanCount));
    // For a patch each affected point is a pair of numbers, hence twice the count; the curve
    // version lists single indices.
    EXPECT_EQ(std::vector<int32_t>(points, points + 2 * pointCount),
              std::vector<int32_t>(onePoints, onePoints + 2 * pointCount));
    for (int32_t* block : {spans, points, oneSpans, onePoints}) Free(block);
}

TEST_F(ShapeCommands, BezierSpansOfAnyPointCountEndOnTheLastFullSpan) {
    // Points beyond the last group of four leave empty spans; the shape still ends where its last full cubic
    // span ends, and nothing falls to the origin.
    const POINT3D five[5] = {{1, 1, 0}, {2, 3, 0}, {3, 3, 0}, {4, 1, 0}, {6, 2, 0}};
    const POINT3D six[6] = {{1, 1, 0}, {2, 3, 0}, {3, 3, 0}, {4, 1, 0}, {6, 2, 0}, {7, 4, 0}};
    for (const auto& [points, count] : {std::pair{five, 5}, std::pair{six, 6}}) {
        SCOPED_TRACE(count);
        // Degree 1 with one step per span makes the samples equal to the given points, so the
        // conversion sees exactly 5 or 6 points.
        Object polyline(NURBS_to_REP3D_2(Creer_NURBS(1, points, count), 1));
        Object spans(Bezier2NURBS(polyline.get()));
        ASSERT_NE(spans, nullptr);
        ASSERT_EQ(spans->mesh.pointCount, 6);
        // One full cubic uses points 0 to 3; the one or two points left over cannot fill another,
        // so the shape ends at point 3.
        EXPECT_LT(dist(spans->mesh.points[5], points[3]), 1e-5);
        // The smallest x among the inputs is 1, so a sample near 0 would mean that an unset
        // control point had pulled the curve to the origin.
        for (int k = 0; k < spans->mesh.pointCount; ++k) EXPECT_GT(spans->mesh.points[k].x, 0.5f) << k;
    }
}

TEST_F(Shapes, InfluenceOfACurveSelectionIsThatOfItsPointsOneByOne) {
    std::vector<POINT3D> points;
    // x = k keeps the points distinct and the ends apart, so no seam partner is marked. y cycles
    // through 0, 2, 4, 1, 3.
    for (int k = 0; k < 20; ++k) points.push_back({float(k), float((k * 7) % 5), 0});
    // The sets cover each end alone, runs of neighbours whose influences overlap, and picks spaced
    // 4 or 6 apart, where gaps between influences depend on the degree.
    const std::vector<std::vector<int>> selections = {
        {0}, {19}, {0, 1, 2}, {0, 5, 11, 12, 19}, {3, 9, 15}, {2, 6, 10, 14, 18}, {0, 4, 8, 9, 10, 17, 18, 19}};
    for (int degree : {1, 3}) {
        for (const auto& picks : selections) {
            SCOPED_TRACE(testing::Message() << "degree " << degree << ", " << picks.size() << " picks");
            Object curve(NURBS_to_REP3D_2(Creer_NURBS(degree, points.data(), 20), 2));
            curve->flags |= GEN3D_CTRL_POINTS;
            for (int k : picks) Ajoute_point_occur(curve.get(), GetCtrlPtREP3D(curve.get(), k));
            int32_t *ranges = nullptr, *indices = nullptr, rangeCount = 0, indexCount = 0;
            Update_Occur_Limit(curve.get(), &ranges, &rangeCount, &indices, &indexCount);
            int32_t *oneRanges = nullptr, *oneIndices = nullptr, oneRangeCount = 0, oneIndexCount = 0;
            // The scan reads the marks rather than the picks, so it visits the selected points in
            // ascending order whatever order they were marked in.
            for (int k = 0; k < 20; ++k)
                if (curve->mesh.selection.marks[k] & OCCUR_SELECTED)
                    Intervalles_de_Modif_2(curve->mesh.nurbs, k, &oneRanges, &oneRangeCount, &oneIndices,
                                           &oneIndexCount);
            ASSERT_EQ(rangeCount, oneRangeCount);
            ASSERT_EQ(indexCount, oneIndexCount);
            EXPECT_EQ(std::vector<int32_t>(ranges, ranges + 2 * rangeCount),
                      std::vector<int32_t>(oneRanges, oneRanges + 2 * rangeCount));
            EXPECT_EQ(std::vector<int32_t>(indices, indices + indexCount),
                      std::vector<int32_t>(oneIndices, oneIndices + indexCount));
            for (int32_t* block : {ranges, indices, oneRanges, oneIndices}) Free(block);
        }
    }
}

TEST_F(ShapeCommands, SubPatchCoversEverySampleMatchingThePicks) {
    // On a sphere a pick on the seam or at a pole matches several samples; the sub-patch spans all of them,
    // as the parameters listed for each pick say.
    Object sphere(Update_Sphere_To_NURBS(ptr(POINT3D{1, 2, 3}), 2, 4));
    const int C = sphere->mesh.pointsPerRow, R = sphere->mesh.pointCount / C;
    MAT grid;
    // Sampled with the object's own counts, so a pick copied from the mesh coincides with cells of
    // this grid.
    Calcul_Whole_Patch_NURBS(&grid, sphere->mesh.patch, sphere->mesh.uCount, sphere->mesh.vCount);
    struct Case {
        const char* name;
        int a, b;  // sample indices of the two picks
    };
    // Sample indices are row * C + column: the first picks are column 3 of row 2, column 0 of row
    // 3, and the very first sample.
    const Case cases[] = {{"inner", 2 * C + 3, 4 * C + 9}, {"seam", 3 * C, 5 * C + 7}, {"pole", 0, 3 * C + 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.b, R * C);
        const POINT3D picks[2] = {sphere->mesh.points[c.a], sphere->mesh.points[c.b]};
        // The limits start reversed, so the first parameter found replaces both the minimum and
        // the maximum.
        double umin = 1e9, umax = -1e9, vmin = 1e9, vmax = -1e9;
        for (const POINT3D& pick : picks) {
            int32_t n = 0;
            double* params = All_Params_Pt_MAT(&grid, &pick, &n);
            // The list holds n numbers, not n pairs: u and v alternate, so the loop moves by two.
            // Each match widens the box, which is how a pick found at several parameters enlarges
            // the sub-patch.
            for (int i = 0; i + 1 < n; i += 2) {
                umin = std::min(umin, params[i]), umax = std::max(umax, params[i]);
                vmin = std::min(vmin, params[i + 1]), vmax = std::max(vmax, params[i + 1]);
            }
            Free(params);
        }
        Object sub(Sous_Patch_NURBS(sphere.get(), picks, 2));
        ASSERT_NE(sub, nullptr);
        ASSERT_NE(sub->mesh.patch, nullptr);
        // Cutting the sphere directly at the collected box gives the reference; the command must
        // arrive at the same net of control points.
        Patch expected(Cut_Piece_Patch_NURBS(sphere->mesh.patch, umin, umax, vmin, vmax));
        ASSERT_NE(expected, nullptr);
        // Equal sizes are required before the loops index both nets with the bounds of the
        // expected one.
        ASSERT_EQ(sub->mesh.patch->rowCount, expected->rowCount);
        ASSERT_EQ(sub->mesh.patch->rowLength, expected->rowLength);
        for (int i = 0; i < expected->rowCount; ++i)
            for (int j = 0; j < expected->rowLength; ++j)
                EXPECT_LT(dist(sub->mesh.patch->controls[i][j], expected->controls[i][j]), 1e-5) << i << " " << j;
    }
    Free_Matrice_MAT(&grid);
}
