// Scaling object trees: every point or only the selected ones, with NURBS-driven shapes following their records.
#include <vector>

#include "dalvex/nurbs.h"
#include "dalvex/nurbs_shapes.h"
#include "dalvex/scaling.h"
#include "dalvex/scene.h"
#include "dalvex/selection.h"
#include "host/host.h"

namespace {

using Expand = dvxtest::HostTest;

// The centre is off the origin and the three factors differ, so a dropped offset or swapped axes
// would show; the negative z factor also mirrors.
const POINT3D kCentre = {1, 1, 1}, kFactors = {2, 3, -1};

POINT3D scaled(const POINT3D& p) {
    return {(p.x - kCentre.x) * kFactors.x + kCentre.x, (p.y - kCentre.y) * kFactors.y + kCentre.y,
            (p.z - kCentre.z) * kFactors.z + kCentre.z};
}

// A group of a plain polyline and a curve that follows its NURBS.
GEN3D* makeTree() {
    const POINT3D corners[4] = {{0, 0, 0}, {4, 1, 2}, {5, 3, -1}, {1, 6, 0}};
    GEN3D* plain = Init_GEN3D(GEN3D_CURVE, nullptr);
    plain->mesh.pointCount = 4;
    plain->mesh.points = static_cast<POINT3D*>(Alloc(4, sizeof(POINT3D)));
    for (int i = 0; i < 4; ++i) plain->mesh.points[i] = corners[i];
    GEN3D* driven = NURBS_to_REP3D_2(Creer_NURBS(2, corners, 4), 4);
    // The null entry ends the list handed to Group_GEN3D.
    GEN3D* objects[3] = {plain, driven, nullptr};
    GEN3D* tree = Group_GEN3D(objects);
    // The tree is still read after both sources are freed, so callers must reach its members
    // through firstChild and next, not through these pointers.
    Free_GEN3D(plain);
    Free_GEN3D(driven);
    return tree;
}

// Returns a copy, so a snapshot keeps its old values when the object's points are scaled in place.
std::vector<POINT3D> pointsOf(const GEN3D* object) {
    return {object->mesh.points, object->mesh.points + object->mesh.pointCount};
}

void expectNear(const POINT3D& a, const POINT3D& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}

TEST_F(Expand, WithoutSelectionEveryPointAndEverySampleIsScaled) {
    GEN3D* tree = makeTree();
    GEN3D* plain = tree->firstChild;
    GEN3D* driven = plain->next;
    const std::vector<POINT3D> plainBefore = pointsOf(plain), drivenBefore = pointsOf(driven);
    // More points than the four controls shows that the mesh holds curve samples, not the control
    // points themselves.
    ASSERT_GT(drivenBefore.size(), 4u);
    Expand_GEN3D(tree, &kCentre, &kFactors);
    for (size_t i = 0; i < plainBefore.size(); ++i) expectNear(plain->mesh.points[i], scaled(plainBefore[i]));
    // Scaling is affine: the samples of the scaled control points are the scaled samples.
    ASSERT_EQ(pointsOf(driven).size(), drivenBefore.size());
    for (size_t i = 0; i < drivenBefore.size(); ++i) expectNear(driven->mesh.points[i], scaled(drivenBefore[i]));
    // The top corner has y = 6, which becomes (6 - 1) * 3 + 1 = 16.
    EXPECT_NEAR(plain->box.ymax, scaled({0, 6, 0}).y, 1e-4) << "the boxes follow";
    Free_GEN3D(tree);
}

TEST_F(Expand, WithASelectionOnlyTheSelectedPointsMove) {
    GEN3D* tree = makeTree();
    GEN3D* plain = tree->firstChild;
    GEN3D* driven = plain->next;
    // Selects on the tree's own member, before scaling; this one point restricts the whole tree.
    ASSERT_TRUE(Ajoute_point_occur(plain, &plain->mesh.points[1]));
    const std::vector<POINT3D> plainBefore = pointsOf(plain), drivenBefore = pointsOf(driven);
    Expand_GEN3D(tree, &kCentre, &kFactors);
    for (size_t i = 0; i < plainBefore.size(); ++i) {
        // Point 1 goes from (4, 1, 2) to (7, 1, 0): its y equals the centre's and so stays.
        expectNear(plain->mesh.points[i], i == 1 ? scaled(plainBefore[i]) : plainBefore[i]);
    }
    // The curve has no selected point of its own, yet must stay put because its sibling has one.
    for (size_t i = 0; i < drivenBefore.size(); ++i) expectNear(driven->mesh.points[i], drivenBefore[i]);
    Free_GEN3D(tree);
}

}  // namespace
