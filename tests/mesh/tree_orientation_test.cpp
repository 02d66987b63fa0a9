// Turning geometry: one direction lands on the other for every pair of small integer directions, on either path
// (objects projected or not), and the lay-on placement puts one facet onto another.
#include <cmath>

#include "repair_fixtures.h"

using namespace repair_test;

namespace {

std::vector<POINT3D> smallDirections() {
    std::vector<POINT3D> directions;
    for (int x = -2; x <= 2; ++x)
        for (int y = -2; y <= 2; ++y)
            for (int z = -2; z <= 2; ++z)
                if (x || y || z) directions.push_back({float(x), float(y), float(z)});
    return directions;
}

double gap(const POINT3D& a, const POINT3D& b) {
    return std::sqrt(double(a.x - b.x) * (a.x - b.x) + double(a.y - b.y) * (a.y - b.y) +
                     double(a.z - b.z) * (a.z - b.z));
}

}  // namespace

TEST_F(Repair, OrientTakesFromOntoToForEverySmallIntegerPair) {
    const POINT3D centre{3, -2, 5};
    const std::vector<POINT3D> directions = smallDirections();
    int failures = 0;
    for (const bool projected : {false, true}) {
        for (const POINT3D& from : directions)
            for (const POINT3D& to : directions) {
                const double lf =
                    std::sqrt(double(from.x) * from.x + double(from.y) * from.y + double(from.z) * from.z);
                const double lt = std::sqrt(double(to.x) * to.x + double(to.y) * to.y + double(to.z) * to.z);
                // A point at centre + from, and one off the axis to see that the turn is rigid.
                const POINT3D points[2] = {{centre.x + from.x, centre.y + from.y, centre.z + from.z},
                                           {centre.x + 1, centre.y + 2, centre.z + 3}};
                GEN3D* curve = Cree_forme_courbe(points, 2, 1);
                if (projected)
                    curve->flags |= GEN3D_VISIBLE;
                else
                    curve->flags &= ~GEN3D_VISIBLE;
                Orient_GEN3D(curve, &centre, &from, &to);
                const POINT3D expected{float(centre.x + to.x * lf / lt), float(centre.y + to.y * lf / lt),
                                       float(centre.z + to.z * lf / lt)};
                if (gap(curve->mesh.points[0], expected) > 1e-4 * (1 + lf) ||
                    std::fabs(gap(curve->mesh.points[1], centre) - std::sqrt(14.0)) > 1e-4 ||
                    std::fabs(gap(curve->mesh.points[0], curve->mesh.points[1]) - gap(points[0], points[1])) > 1e-4) {
                    if (++failures < 5)
                        ADD_FAILURE() << (projected ? "projected " : "") << "from (" << from.x << ", " << from.y << ", "
                                      << from.z << ") to (" << to.x << ", " << to.y << ", " << to.z << ")";
                }
                Free_GEN3D(curve);
            }
    }
    EXPECT_EQ(failures, 0);
}

TEST_F(Repair, OrienterListeTurnsHalfAroundForOppositeDirections) {
    POINT3D points[2] = {{2, 0, 0}, {1, 1, 0}};
    const POINT3D centre{1, 0, 0}, from{1, 0, 0}, back{-1, 0, 0}, same{2, 0, 0};
    EXPECT_TRUE(Orienter_liste(points, 2, &centre, &from, &back));
    EXPECT_NEAR(points[0].x, 0, 1e-6);
    EXPECT_NEAR(points[1].y, -1, 1e-6);  // half a turn about z through the centre
    EXPECT_NEAR(points[1].z, 0, 1e-6);
    const POINT3D before = points[0];
    EXPECT_FALSE(Orienter_liste(points, 2, &centre, &from, &same));
    EXPECT_EQ(points[0].x, before.x);
    // Short directions a quarter turn apart turn the points a quarter turn: x onto y about the centre.
    POINT3D turned[1] = {{2, 0, 0}};
    const POINT3D shortX{0.005f, 0, 0}, shortY{0, 0.005f, 0};
    EXPECT_TRUE(Orienter_liste(turned, 1, &centre, &shortX, &shortY));
    EXPECT_NEAR(turned[0].x, 1, 1e-6);
    EXPECT_NEAR(turned[0].y, 1, 1e-6);
}

TEST_F(Repair, TheTrihedronTurnTakesBothDirectionsOver) {
    const POINT3D c{0, 0, 0}, d1{1, 0, 0}, e1{0, 1, 0}, d2{0, 0, 1}, e2{1, 0, 0};
    const POINT3D points[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    GEN3D* curve = Cree_forme_courbe(points, 3, 1);
    Orient_GEN3D_Trihedron(curve, &c, &d1, &e1, &c, &d2, &e2);
    EXPECT_LT(gap(curve->mesh.points[0], d2), 1e-5);
    EXPECT_LT(gap(curve->mesh.points[1], e2), 1e-5);
    EXPECT_LT(gap(curve->mesh.points[2], POINT3D{0, 1, 0}), 1e-5);  // d2 x e2, as d1 x e1 was z
    Free_GEN3D(curve);
}

TEST_F(Repair, LayingOnPutsOneFacetOntoTheOther) {
    GEN3D* a = makeCube(Placement());
    GEN3D* b = makeCube(Placement{{1, 1, 0}, 0.6, 2, {10, 0, 0}});
    const int32_t* top = a->mesh.facets + 5;     // z = 1 of a, normal +z
    const int32_t* facet = b->mesh.facets + 10;  // a side of b
    POINT3D translation, centre, d1, d2;
    ASSERT_TRUE(Compute_Layon(a, top, b, facet, &translation, &centre, &d1, &d2));
    Layon_GEN3D(a, &translation, &centre, &d1, &d2, 1);
    POINT3D ca, na, cb, nb;
    GC_Facet_REP3D(&ca, a, top);
    Normal_facet_REP3D(&na, a, top);
    GC_Facet_REP3D(&cb, b, facet);
    Normal_facet_REP3D(&nb, b, facet);
    EXPECT_LT(gap(ca, cb), 1e-4);
    EXPECT_LT(gap(na, POINT3D{-nb.x, -nb.y, -nb.z}), 1e-4);  // face to face
    EXPECT_NEAR(dvxtest::signedVolume(a), 1.0, 1e-4);
    // A facet without a normal gives no placement.
    GEN3D* flat = makeShape({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 2}});
    EXPECT_FALSE(Compute_Layon(flat, flat->mesh.facets, b, facet, &translation, &centre, &d1, &d2));
    Free_GEN3D(flat);
    Free_GEN3D(a);
    Free_GEN3D(b);
}

TEST_F(Repair, NurbsDrivenObjectsKeepTheirTurn) {
    // A quarter turn about z: every point (x, y, z) goes to (-y, x, z), and stays there once the samples are
    // computed again from the control points.
    const POINT3D origin{0, 0, 0}, from{1, 0, 0}, to{0, 1, 0};
    // Edited by its control points or not, on screen or partly off: each combination turns once.
    for (const int32_t mode : {0, 1, 2, 3}) {
        const bool projected = (mode & 1) != 0, controls = (mode & 2) != 0;
        const POINT3D centre{5, 1, 2}, rim{6, 1, 2};
        GEN3D* objects[] = {Update_Sphere_To_NURBS(&centre, 1, 4), Cercle_NURBS_to_REP3D(&centre, &rim, 4, 1)};
        for (GEN3D* object : objects) {
            ASSERT_NE(object, nullptr);
            if (projected)
                object->flags |= GEN3D_VISIBLE;
            else
                object->flags &= ~GEN3D_VISIBLE;
            if (controls) object->flags |= GEN3D_CTRL_POINTS;
            const std::vector<POINT3D> before(object->mesh.points, object->mesh.points + object->mesh.pointCount);
            Orient_GEN3D(object, &origin, &from, &to);
            Update_Forme(object);
            ASSERT_EQ(object->mesh.pointCount, static_cast<int32_t>(before.size()));
            double worst = 0;
            for (size_t i = 0; i < before.size(); ++i)
                worst = std::fmax(worst, gap(object->mesh.points[i], POINT3D{-before[i].y, before[i].x, before[i].z}));
            EXPECT_LT(worst, 1e-4) << (projected ? "projected" : "not projected")
                                   << (controls ? ", by control points" : "");
            Free_GEN3D(object);
        }
    }
}

TEST_F(Repair, OnlySelectedPointsTurn) {
    const POINT3D points[3] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    GEN3D* curve = Cree_forme_courbe(points, 3, 1);
    curve->mesh.selection.marks = static_cast<uint8_t*>(Alloc(3, 1));
    curve->mesh.selection.marks[0] = 0;
    curve->mesh.selection.marks[1] = OCCUR_SELECTED;
    curve->mesh.selection.marks[2] = 0;
    curve->mesh.selection.count = 1;
    const POINT3D origin{0, 0, 0}, from{1, 0, 0}, to{0, 0, 1};
    Orient_Occur(curve, &origin, &from, &to);
    EXPECT_LT(gap(curve->mesh.points[0], points[0]), 1e-6);
    EXPECT_LT(gap(curve->mesh.points[1], POINT3D{0, 0, 2}), 1e-5);
    EXPECT_LT(gap(curve->mesh.points[2], points[2]), 1e-6);
    Free_GEN3D(curve);
}

TEST_F(Repair, AFacetIsTurnedTowardsTheEye) {
    ASSERT_NE(PUSH_VIEW(), nullptr);
    New_view(400, 300, nullptr);  // the default eye lies towards +z
    GEN3D* square = makeShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}, {0, 3, 2, 1}});
    int32_t* facing = square->mesh.facets;
    int32_t* away = square->mesh.facets + 5;
    EXPECT_TRUE(Oriente_facette_vers_oeil(square, facing));
    EXPECT_EQ(std::vector<int32_t>(facing, facing + 5), (std::vector<int32_t>{4, 0, 1, 2, 3}));
    EXPECT_FALSE(Oriente_facette_vers_oeil(square, away));
    EXPECT_EQ(std::vector<int32_t>(away, away + 5), (std::vector<int32_t>{4, 0, 1, 2, 3}));  // first index kept
    Free_GEN3D(square);
    PULL_VIEW();
}

TEST_F(Repair, TheWorkingPlaneMoveIsUndoneByItsInverse) {
    host().window.planeFrame[0] = POINT3D{0, 0, 1};
    host().window.planeFrame[1] = POINT3D{1, 1, 1};
    host().window.planeFrame[2] = POINT3D{1, 0, 0};
    const POINT3D points[2] = {{1, 1, 3}, {4, 5, 6}};
    GEN3D* curve = Cree_forme_courbe(points, 2, 1);
    Orienter_forme_PlanW(curve);
    EXPECT_LT(gap(curve->mesh.points[0], POINT3D{3, 1, 1}), 1e-5);  // (0, 0, 2) from the centre becomes (2, 0, 0)
    DesOrienter_forme_PlanW(curve);
    EXPECT_LT(gap(curve->mesh.points[0], points[0]), 1e-5);
    EXPECT_LT(gap(curve->mesh.points[1], points[1]), 1e-5);
    Free_GEN3D(curve);
}
