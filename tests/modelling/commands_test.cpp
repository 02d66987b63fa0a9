// Arcs, cutting, splitting, thickness and slices.
#include <algorithm>
#include <cmath>

#include "fixtures.h"

using namespace modelling_test;

// Unit legs along x and y with radius 1 put the circle's centre at (1, 1), so the arc has to run
// from (1, 0) to (0, 1). tilt moves the whole figure, and distances to the tilted centre are
// compared.
TEST_F(Modelling, AFilletOfPerpendicularLegsIsAQuarterCircle) {
    Init_lissage(9);  // the shared table's step count must not matter to the arc
    const POINT3D corner = tilt({0, 0, 0});
    // Legs are directions, so the tilted corner is subtracted from each tilted end and any shift
    // in tilt drops out.
    const POINT3D x = POINT3D{tilt({1, 0, 0}).x - corner.x, tilt({1, 0, 0}).y - corner.y, tilt({1, 0, 0}).z - corner.z};
    const POINT3D y = POINT3D{tilt({0, 1, 0}).x - corner.x, tilt({0, 1, 0}).y - corner.y, tilt({0, 1, 0}).z - corner.z};
    const POINT3D centre = tilt({1, 1, 0});
    for (int n : {0, 1, 4}) {
        SCOPED_TRACE(n);
        POINT3D control[4];
        POINT3D* arc = Creer_Arc_sp(&corner, 1.0, &x, &y, n, control);
        ASSERT_NE(arc, nullptr);
        // With no steps only the two ends come back. Otherwise there are 2n + 1 points: 3 for n =
        // 1 and 9 for n = 4.
        const int count = n == 0 ? 2 : 2 * n + 1;
        EXPECT_LT(dist(arc[0], tilt({1, 0, 0})), 1e-5);
        EXPECT_LT(dist(arc[count - 1], tilt({0, 1, 0})), 1e-5);
        // The cubic arc stays within a thousandth of the circle of radius 1 about (1, 1).
        for (int i = 0; i < count; ++i) EXPECT_NEAR(dist(arc[i], centre), 1, 2e-3);
        // The first handle of the control polygon is 1.3333 * 0.7071 / 1.7071 = 0.5523 long, the
        // usual cubic handle for a quarter of a unit circle.
        EXPECT_NEAR(dist(control[0], control[1]), 1.3333 * std::sin(kPi / 4) / (1 + std::sin(kPi / 4)), 1e-5);
        Free(arc);
    }
}

TEST_F(Modelling, CircleArcsRefuseWhatHasNoArc) {
    const POINT3D centre{0, 0, 0}, p1{1, 0, 0}, p2{0, 1, 0};
    POINT3D* inner = Creer_Arc_cercle(&centre, &p1, &p2, 1.0, 3);
    ASSERT_NE(inner, nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(dist(inner[i], centre), 1, 1e-3);
    Free(inner);
    // Zero steps are refused here, whereas Creer_Arc_sp answers them with the two end points.
    EXPECT_EQ(Creer_Arc_cercle(&centre, &p1, &p2, 1.0, 0), nullptr);
    // Equal end points span no angle, so null is expected.
    EXPECT_EQ(Creer_Arc_cercle(&centre, &p1, &p1, 1.0, 2), nullptr);
    const POINT3D p{0, 0, 0}, dir{1, 0, 0}, a{0, 1, 0}, b{0, 0, 1};
    // The direction x is perpendicular to both a and b, and this layout must also give null.
    EXPECT_EQ(Creer_Arc_scercle(&p, &dir, &a, &b, 1.0, 2), nullptr);
}

TEST_F(Modelling, RationalArcsThroughACornerLieOnTheirCircle) {
    // The tangents at (1, 0) and (0, 1) meet in the corner (1, 1), so the only circle touching
    // both legs there is the unit circle about the origin. A rational quadratic can follow a
    // circle exactly, hence the tighter tolerance of 1e-4.
    const POINT3D p0{1, 0, 0}, corner{1, 1, 0}, p2{0, 1, 0}, centre{0, 0, 0};
    POINT3D* arc = Creer_Arc(&p0, &corner, &p2, 0, 3);
    ASSERT_NE(arc, nullptr);
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(dist(arc[i], centre), 1, 1e-4);
    Free(arc);
}

// One arc between points 3 and 7, whose first index is 20, is stored in two tables and then looked
// up in both directions, through a negative end, and with an end that was never stored.
TEST_F(Modelling, ArcTablesFindArcsEitherWay) {
    int32_t* rowsA[1] = {static_cast<int32_t*>(Alloc(1, sizeof(int32_t)))};
    int32_t* rowsB[1] = {static_cast<int32_t*>(Alloc(1, sizeof(int32_t)))};
    Put_arc_facs(0, 3, 7, 20, rowsA);
    Put_arc_facs(0, 3, 7, 20, rowsB);
    struct Case {
        uint8_t second;
        int32_t a, b;
        int32_t found, first, next;
    };
    // Asking for 3 to 7 gives 20 then 21, and 7 to 3 gives the same pair swapped. With second set,
    // 7 to 3 reads 20 then 21. The end -4 finds the same arc as 3, which equals -(3 + 1). Point 5
    // has no arc.
    const Case cases[] = {
        {0, 3, 7, 1, 20, 21}, {0, 7, 3, 1, 21, 20}, {1, 7, 3, 1, 20, 21}, {0, -4, 7, 1, 20, 21}, {0, 5, 7, 0, 0, 0}};
    for (const Case& c : cases) {
        int32_t out[3] = {};
        EXPECT_EQ(Get_Arc(c.second, 0, c.a, c.b, out, rowsA, rowsB, 2), c.found);
        // The indices are compared only for a found arc; for a miss only the return value counts.
        if (c.found) {
            EXPECT_EQ(out[1], c.first);
            EXPECT_EQ(out[2], c.next);
        }
    }
    // The row is freed through the array, because Put_arc_facs was handed the array and may have
    // put another block in it.
    Free(rowsA[0]);
    Free(rowsB[0]);
}

namespace {

// Summed length of the pieces of a cut.
double totalLength(GEN3D** pieces) {
    double sum = 0;
    for (GEN3D** p = pieces; p && *p; ++p) {
        // A piece can hold several curves, so it is flattened to its leaves before measuring.
        std::vector<const GEN3D*> list;
        leaves(*p, list);
        // Only segments between consecutive points are summed, with no closing one. That suits cut
        // pieces, which are open: half of the square below is 1 + 2 + 1 = 4 long, and its side
        // along the plane must not count.
        for (const GEN3D* c : list)
            for (int32_t i = 0; i + 1 < c->mesh.pointCount; ++i) sum += dist(c->mesh.points[i], c->mesh.points[i + 1]);
    }
    return sum;
}

// The array ends with a null entry. The objects go first, then the array that lists them.
void freePieces(GEN3D** pieces) {
    for (GEN3D** p = pieces; p && *p; ++p) Free_GEN3D(*p);
    Free(pieces);
}

}  // namespace

// Each curve is cut by one plane, then the number of pieces, their point counts and their total
// length are checked, and the source must come out unchanged.
TEST_F(Modelling, ThePiecesOfACutCurveAddUpToTheCurve) {
    // The plane x = 1, tilted with the curves.
    const POINT3D a = tilt({1, 0, 0}), b = tilt({1, 1, 0}), c = tilt({1, 0, 1});
    struct Case {
        const char* name;
        std::vector<POINT3D> pts;
        bool open;
        size_t pieces;
        std::vector<size_t> sizes;
        double length;
    };
    // In the first case (0.5, 1) to (2, 1) crosses the plane at (1, 1); that point ends one piece
    // and starts the next, giving 3 and 2 points. A point already on the plane is shared without
    // being doubled, giving 2 and 2. Touching the plane only with an end leaves one piece. The
    // square is cut at (1, 0) and (1, 2), so each half has two corners and both cut points.
    const Case cases[] = {
        {"crossing inside the second segment", {{0, 0, 0}, {0.5f, 1, 0}, {2, 1, 0}}, true, 2, {3, 2}, 0},
        {"middle point on the plane", {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, true, 2, {2, 2}, 0},
        {"last point on the plane", {{0, 0, 0}, {0.5f, 1, 0}, {1, 2, 0}}, true, 1, {3}, 0},
        {"first point on the plane", {{1, 0, 0}, {2, 1, 0}, {3, 0, 0}}, true, 1, {3}, 0},
        {"closed square cut twice", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, false, 2, {4, 4}, 8},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GEN3D* curve = makeCurve(tilted(k.pts), k.open);
        // A copy is taken before the cut, since comparing the curve with itself afterwards would
        // show nothing.
        const std::vector<POINT3D> before = pointsOf(curve);
        GEN3D** pieces = Couper(curve, &a, &b, &c);
        ASSERT_NE(pieces, nullptr);
        size_t count = 0;
        while (pieces[count]) ++count;
        ASSERT_EQ(count, k.pieces);
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(size_t(pieces[i]->mesh.pointCount), k.sizes[i]);
            EXPECT_TRUE(dvxtest::meshIsSound(pieces[i]));
        }
        double whole = 0;
        // An open curve stops one segment early, while a closed one wraps round: with 4 points the
        // last segment runs from 3 to (3 + 1) % 4 = 0.
        for (size_t i = 0; i + (k.open ? 1 : 0) < before.size(); ++i)
            whole += dist(before[i], before[(i + 1) % before.size()]);
        EXPECT_NEAR(totalLength(pieces), whole, 1e-4);
        EXPECT_TRUE(samePoints(pointsOf(curve), before));
        freePieces(pieces);
        Free_GEN3D(curve);
    }
}

namespace {

// Builds one shape from two unit boxes, the second shifted by 3 along x. They share no point, so
// they are separate parts of a single mesh.
GEN3D* twoBoxes() {
    std::vector<POINT3D> pts;
    std::vector<std::vector<int32_t>> facets;
    for (int b = 0; b < 2; ++b) {
        // Index of this box's first point, 0 and then 8, added to each facet corner below.
        const int32_t o = int32_t(pts.size());
        // The bits of i are the corner's x, y and z: i = 5 is binary 101 and gives (1, 0, 1).
        for (int i = 0; i < 8; ++i)
            pts.push_back(tilt({float((i & 1) + 3 * b), float((i >> 1) & 1), float((i >> 2) & 1)}));
        // Before tilting, the faces are wound outward, so neighbours walk their common edge in
        // opposite directions. The signed volumes of the tests rely on this winding.
        const int32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : faces) facets.push_back({o + f[0], o + f[1], o + f[2], o + f[3]});
    }
    return makeShape(pts, facets);
}

}  // namespace

TEST_F(Modelling, SplittingSeparatesTheEdgeConnectedParts) {
    GEN3D* boxes = twoBoxes();
    GEN3D** parts = Split_GEN3D(boxes);
    ASSERT_NE(parts, nullptr);
    ASSERT_NE(parts[0], nullptr);
    ASSERT_NE(parts[1], nullptr);
    // The result is a list closed by a null entry, so exactly two parts were found.
    EXPECT_EQ(parts[2], nullptr);
    // Signed volumes are added without taking absolute values, so a part that came back with its
    // winding flipped would be subtracted and the sum would miss.
    double volume = 0;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(parts[i]->mesh.pointCount, 8);
        EXPECT_EQ(parts[i]->mesh.facetCount, 6);
        EXPECT_TRUE(dvxtest::meshIsSound(parts[i], {true, true}));
        // Renumbered from 0 in first-use order.
        EXPECT_EQ(parts[i]->mesh.facets[1], 0);
        // Slot 0 of the facet list holds the corner count, so slots 1 and 2 are the first two
        // corners. The second box starts with facet 8, 10, 11, 9 in the source and must start with
        // 0, 1 here.
        EXPECT_EQ(parts[i]->mesh.facets[2], 1);
        volume += dvxtest::signedVolume(parts[i]);
    }
    EXPECT_NEAR(volume, dvxtest::signedVolume(boxes), 1e-4);
    freePieces(parts);
    // The same split delivered as one group object, which is freed as a whole instead of piece by
    // piece.
    GEN3D* group = Split_Group_GEN3D(boxes);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(GroupSize_GEN3D(group), 2);
    Free_GEN3D(group);
    // Two facets that share a point but no edge are two parts.
    GEN3D* bow = makeShape({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}, {{0, 1, 2}, {0, 3, 4}});
    parts = Split_GEN3D(bow);
    ASSERT_NE(parts, nullptr);
    EXPECT_NE(parts[1], nullptr);
    freePieces(parts);
    Free_GEN3D(bow);
    Free_GEN3D(boxes);
}

// Thickens a flat grid to either side and expects a closed slab, whatever the sign of the
// thickness.
TEST_F(Modelling, AShellOfAGridIsClosedAndConsistentlyWound) {
    for (double thickness : {0.25, -0.25}) {
        SCOPED_TRACE(thickness);
        GEN3D* grid = makeGrid(2, 2);
        const std::vector<POINT3D> before = pointsOf(grid);
        GEN3D* shell = Thick_GEN3D(grid, thickness, 0, 1);
        ASSERT_NE(shell, nullptr);
        // A 2 x 2 grid has 9 points and 4 facets. The shell doubles the points to 18 and has 4 + 4
        // facets for the two layers plus 8 sides, one per border edge, which makes 16.
        EXPECT_EQ(shell->mesh.pointCount, 18);
        EXPECT_EQ(shell->mesh.facetCount, 16);
        EXPECT_TRUE(dvxtest::meshIsSound(shell, {true, true}));
        // A slab of 2 x 2 x |thickness|, wound outward either way.
        EXPECT_NEAR(dvxtest::signedVolume(shell), 4 * std::fabs(thickness), 1e-4);
        EXPECT_TRUE(samePoints(pointsOf(grid), before));
        Free_GEN3D(shell);
        Free_GEN3D(grid);
    }
}

TEST_F(Modelling, AShellsSidesFollowTheBorderEdgesAsTheirFacetsWalkThem) {
    // A grid, and the same grid with every facet reversed (its stored edges then run against its facets): one
    // side per border edge, in edge order, walking the edge as the source facet does.
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        GEN3D* grid = makeGrid(2, 2);
        if (reversed) Invert_Faces_GEN3D(grid);
        // The offset copy of source point i is shell point i + n.
        const int32_t n = grid->mesh.pointCount;
        GEN3D* shell = Thick_GEN3D(grid, 0.25, 0, 1);
        ASSERT_NE(shell, nullptr);
        std::vector<std::vector<int32_t>> source, result;
        // Facets are packed as a corner count followed by the corners, so a quad takes 5 integers.
        // The list has no end mark, and the loop stops on the facet count.
        for (const int32_t* f = grid->mesh.facets; int32_t(source.size()) < grid->mesh.facetCount; f += f[0] + 1)
            source.emplace_back(f + 1, f + 1 + f[0]);
        for (const int32_t* f = shell->mesh.facets; int32_t(result.size()) < shell->mesh.facetCount; f += f[0] + 1)
            result.emplace_back(f + 1, f + 1 + f[0]);
        // True when some source facet goes directly from a to b, including the step from its last
        // corner back to its first.
        auto walks = [&](int32_t a, int32_t b) {
            for (const auto& f : source)
                for (size_t k = 0; k < f.size(); ++k)
                    if (f[k] == a && f[(k + 1) % f.size()] == b) return true;
            return false;
        };
        // Sides come after both layers, so with 4 source facets they are results 8 to 15.
        size_t side = 2 * source.size();
        int32_t* counts = nullptr;
        // The call also fills counts, indexed by edge. Both arrays belong to the test and are
        // freed below.
        POINT3D* normals = Calcul_normale_sommets(grid, &counts);
        for (int32_t e = 0; e < grid->mesh.edgeCount; ++e) {
            // An edge counted once has a facet on one side only and is a border edge. Inner edges
            // get no side.
            if (counts[e] != 1) continue;
            // Checked before indexing, so a shell with too few sides fails here instead of reading
            // past the end.
            ASSERT_LT(side, result.size());
            const std::vector<int32_t>& q = result[side++];
            ASSERT_EQ(q.size(), 4u);
            const EDGE& edge = grid->mesh.edges[e];
            EXPECT_TRUE((q[0] == edge.first && q[1] == edge.second) || (q[0] == edge.second && q[1] == edge.first));
            EXPECT_TRUE(walks(q[0], q[1])) << e;
            // A side reads a, b, b + n, a + n: along the source edge, across to the offset layer
            // and back.
            EXPECT_EQ(q[2], q[1] + n);
            EXPECT_EQ(q[3], q[0] + n);
        }
        // No facet may be left over, so there is exactly one side for each border edge.
        EXPECT_EQ(side, result.size());
        EXPECT_TRUE(dvxtest::meshIsSound(shell, {true, true}));
        Free(normals);
        Free(counts);
        Free_GEN3D(shell);
        Free_GEN3D(grid);
    }
}

TEST_F(Modelling, GivenNormalsAreKeptWithoutTheirBorderCounts) {
    // Slanted normals (0.6, 0, 0.8) on a flat grid: each point runs along its normal to the facet plane raised
    // by the thickness, so it moves by (0.75 a, 0, a). The shell then closes the same way.
    GEN3D* grid = makeGrid(2, 2);
    // With this value each point moves by (0.3, 0, 0.4): it travels 0.4 / 0.8 = 0.5 along its
    // normal, not 0.4, because the thickness is measured across the facet plane.
    const double a = 0.4;
    std::vector<POINT3D> normals(grid->mesh.pointCount, POINT3D{0.6f, 0, 0.8f});
    // The last argument would carry the border counts and is null here. The normals stay owned by
    // the vector and serve the second call too.
    GEN3D* offset = Thick_REP3D(grid, a, 0, 0, normals.data(), nullptr);
    ASSERT_NE(offset, nullptr);
    for (int32_t i = 0; i < grid->mesh.pointCount; ++i) {
        const POINT3D& p = grid->mesh.points[i];
        const POINT3D expected{float(p.x + 0.75 * a), p.y, float(p.z + a)};
        EXPECT_NEAR(dist(offset->mesh.points[i], expected), 0, 1e-5) << i;
    }
    // Closing needs the border edges, which have to be found without given counts; 16 facets again
    // means 8 for the layers and 8 sides.
    GEN3D* shell = Thick_REP3D(grid, a, 0, 1, normals.data(), nullptr);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->mesh.facetCount, 16);
    EXPECT_TRUE(dvxtest::meshIsSound(shell, {true, true}));
    EXPECT_NEAR(dvxtest::signedVolume(shell), 4 * a, 1e-4);  // a slanted slab keeps its height
    Free_GEN3D(shell);
    Free_GEN3D(offset);
    Free_GEN3D(grid);
}

TEST_F(Modelling, AnOffsetSurfaceMovesEveryPointAlongItsNormal) {
    GEN3D* grid = makeGrid(3, 2);
    // The last argument 0 leaves the shell open: only the moved surface comes back, with as many
    // points and facets as the grid.
    GEN3D* offset = Thick_GEN3D(grid, 0.5, 0, 0);
    ASSERT_NE(offset, nullptr);
    ASSERT_EQ(offset->mesh.pointCount, grid->mesh.pointCount);
    // The side to which the surface moves is left open, hence the absolute value.
    for (int32_t i = 0; i < grid->mesh.pointCount; ++i) EXPECT_NEAR(std::fabs(offset->mesh.points[i].z), 0.5, 1e-5);
    EXPECT_EQ(offset->mesh.facetCount, grid->mesh.facetCount);
    Free_GEN3D(offset);
    Free_GEN3D(grid);
}

TEST_F(Modelling, SlicesAddAndRemoveRings) {
    GEN3D* slice = makeCurve(polygon(4, 1, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}), false);
    // The slice mesh starts as ring 0 with room for one more ring.
    GEN3D* mesh = makeCurve(polygon(4, 1, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}), false);
    // makeCurve built a closed curve, so its kind is switched to a shape with rows of 4 points
    // before slices are added.
    mesh->flags = (mesh->flags & ~GEN3D_CURVE) | GEN3D_SHAPE;
    mesh->mesh.pointsPerRow = 4;
    mesh->mesh.points = static_cast<POINT3D*>(Realloc(mesh->mesh.points, 8 * sizeof(POINT3D)));
    // The projected points are resized together with the points, so both arrays hold 8 entries.
    mesh->mesh.projected = static_cast<PROJPOINT*>(Realloc(mesh->mesh.projected, 8 * sizeof(PROJPOINT)));
    // A value that is neither 0 nor 1, so the check after the loop shows that addSlice wrote to
    // it.
    uint8_t winding = 9;
    for (int ring = 1; ring <= 3; ++ring) {
        for (int i = 0; i < 4; ++i) {
            // The new ring is written just past the current points before addSlice takes it in.
            // Ring 2 goes to entries 8 to 11, beyond the 8 allotted above, so each call must leave
            // room for the next ring.
            mesh->mesh.points[4 * ring + i] = slice->mesh.points[i];
            mesh->mesh.points[4 * ring + i].z = float(ring);
        }
        addSlice(mesh, slice, &winding);
        EXPECT_EQ(mesh->mesh.pointCount, 4 * (ring + 1));
        // Each added ring brings 4 edges of its own and 4 joining it to the ring before, with 4
        // quads between them. After three rings that is 28 edges and 12 facets.
        EXPECT_EQ(mesh->mesh.edgeCount, 4 + 8 * ring);
        EXPECT_EQ(mesh->mesh.facetCount, 4 * ring);
    }
    EXPECT_LE(winding, 1);
    // The tube is open at both ends, so the first flag is false here, while the closed shells
    // above pass true.
    EXPECT_TRUE(dvxtest::meshIsSound(mesh, {false, true}));
    // A square inscribed in a circle of radius 1 has sides of sqrt(2). Three rings of 4 walls,
    // each of height 1, give about 16.97.
    EXPECT_NEAR(dvxtest::surfaceArea(mesh), 3 * 4 * std::sqrt(2.0), 1e-4);
    // The return value is the change in the point count: one ring of 4 goes, from 16 points to 12.
    EXPECT_EQ(subSlice(mesh, slice), -4);
    EXPECT_EQ(mesh->mesh.pointCount, 12);
    EXPECT_EQ(mesh->mesh.facetCount, 8);
    EXPECT_EQ(subSlice(mesh, slice), -4);
    EXPECT_EQ(subSlice(mesh, slice), -4);
    EXPECT_EQ(subSlice(mesh, slice), 0);  // ring 0 stays
    EXPECT_EQ(mesh->mesh.edgeCount, 4);
    Free_GEN3D(mesh);
    Free_GEN3D(slice);
}

TEST_F(Modelling, FreeHandAxesFollowTheGivenCoordinates) {
    PUSH_VIEW();
    New_view(200, 200, nullptr);
    VIEW* view = GET_VIEW();
    ASSERT_NE(view, nullptr);
    // The view decides the axes when no curve is used, so its direction is set by hand.
    view->looksVertical = 1;
    int32_t first = 0, second = 0, fixed = 0, index = 0;
    // NO_COORD marks a coordinate that was not given.
    const POINT3D onlyX{2, NO_COORD, NO_COORD};
    ASSERT_TRUE(initFreeHandAxes(&onlyX, &first, &second, &fixed, &index, 0, nullptr, 0));
    // first counts axes from 1, while second, fixed and index count from 0. So 3, 1, 0 means z, y
    // and the given x, and index 2 is z again.
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(fixed, 0);
    EXPECT_EQ(index, 2);
    const POINT3D xy{2, 3, NO_COORD};
    // A marker value, to show that a refused call leaves its outputs alone. Two given coordinates
    // are refused.
    first = -5;
    EXPECT_FALSE(initFreeHandAxes(&xy, &first, &second, &fixed, &index, 0, nullptr, 0));
    EXPECT_EQ(first, -5);
    // From a curve in the xy plane (normal along z), a given z.
    const std::vector<POINT3D> flat = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    const POINT3D onlyZ{NO_COORD, NO_COORD, 1};
    // The given axis is also the curve's normal, which leaves the second axis without a choice, so
    // the call is refused.
    EXPECT_FALSE(initFreeHandAxes(&onlyZ, &first, &second, &fixed, &index, 1, flat.data(), 3));
    const POINT3D onlyX2{1, NO_COORD, NO_COORD};
    ASSERT_TRUE(initFreeHandAxes(&onlyX2, &first, &second, &fixed, &index, 1, flat.data(), 3));
    EXPECT_EQ(first, 2);
    PULL_VIEW();
}

TEST_F(Modelling, FreeHandAxesFollowTheViewTheCurveOrTheGivenAxis) {
    // Every row of the three decision tables: one coordinate given and read from the top view, one given and
    // read from the reference polyline's normal, all three given and read as an axis.
    constexpr float U = NO_COORD;
    // With one coordinate given, the normal's axis becomes second, the given one fixed and the
    // remaining one first; the view is ignored. For x given and a normal along z this is 2, 2, 0,
    // although looksVertical alone would make second 1. A normal along the given axis is refused.
    const std::vector<POINT3D> inXY{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};  // normal along z
    const std::vector<POINT3D> inXZ{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}};  // normal along y
    const std::vector<POINT3D> inYZ{{0, 0, 0}, {0, 1, 0}, {0, 1, 1}};  // normal along x
    // Straight polylines have no normal. The line's own axis then becomes first, and giving a
    // coordinate on that axis is refused.
    const std::vector<POINT3D> alongX{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const std::vector<POINT3D> alongY{{0, 0, 0}, {0, 1, 0}, {0, 2, 0}};
    const std::vector<POINT3D> alongZ{{0, 0, 0}, {0, 0, 1}, {0, 0, 2}};
    // Three equal points show no direction at all, and with x given the expected axes are those of
    // a line along y.
    const std::vector<POINT3D> onePoint{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    const std::vector<POINT3D> diagonal{{0, 0, 0}, {1, 1, 0}, {2, 2, 0}};  // only z without a value
    struct Case {
        const char* name;
        POINT3D point;
        bool vertical, front, useCurve;
        const std::vector<POINT3D>* curve;
        bool ok;
        // Expected outputs. In each accepted row first - 1, second and fixed are the three
        // different axes 0, 1 and 2; refused rows hold unused zeros.
        int32_t first, second, fixed;
    };
    // Without a curve the view picks second: y when vertical, otherwise z when front, otherwise x.
    // The call is refused if that is already the given axis, as for y with a vertical view. When
    // all three coordinates are given, exactly one must be nonzero; it becomes first, and second
    // follows the same view rule. A curve then gives an answer where the view alone would be
    // refused.
    const Case cases[] = {
        {"view: x, vertical", {1, U, U}, true, false, false, nullptr, true, 3, 1, 0},
        {"view: x, front", {1, U, U}, false, true, false, nullptr, true, 2, 2, 0},
        {"view: x, neither", {1, U, U}, false, false, false, nullptr, false, 0, 0, 0},
        {"view: y, vertical", {U, 1, U}, true, true, false, nullptr, false, 0, 0, 0},
        {"view: y, front", {U, 1, U}, false, true, false, nullptr, true, 1, 2, 1},
        {"view: y, neither", {U, 1, U}, false, false, false, nullptr, true, 3, 0, 1},
        {"view: z, vertical", {U, U, 1}, true, true, false, nullptr, true, 1, 1, 2},
        {"view: z, front", {U, U, 1}, false, true, false, nullptr, false, 0, 0, 0},
        {"view: z, neither", {U, U, 1}, false, false, false, nullptr, true, 2, 0, 2},
        {"curve A: x, normal along x", {1, U, U}, true, true, true, &inYZ, false, 0, 0, 0},
        {"curve A: x, normal along z", {1, U, U}, true, true, true, &inXY, true, 2, 2, 0},
        {"curve A: x, normal along y", {1, U, U}, true, true, true, &inXZ, true, 3, 1, 0},
        {"curve A: y, normal along y", {U, 1, U}, false, false, true, &inXZ, false, 0, 0, 0},
        {"curve A: y, normal along z", {U, 1, U}, false, false, true, &inXY, true, 1, 2, 1},
        {"curve A: y, normal along x", {U, 1, U}, false, false, true, &inYZ, true, 3, 0, 1},
        {"curve A: z, normal along z", {U, U, 1}, false, true, true, &inXY, false, 0, 0, 0},
        {"curve A: z, normal along y", {U, U, 1}, false, true, true, &inXZ, true, 1, 1, 2},
        {"curve A: z, normal along x", {U, U, 1}, false, true, true, &inYZ, true, 2, 0, 2},
        {"curve B: x", {1, U, U}, true, false, true, &alongX, false, 0, 0, 0},
        {"curve B: y", {U, 1, U}, true, false, true, &alongX, true, 1, 2, 1},
        {"curve B: z", {U, U, 1}, true, false, true, &alongX, true, 1, 1, 2},
        {"curve C: x", {1, U, U}, false, false, true, &alongY, true, 2, 2, 0},
        {"curve C: y", {U, 1, U}, false, false, true, &alongY, false, 0, 0, 0},
        {"curve C: z", {U, U, 1}, false, false, true, &alongY, true, 2, 0, 2},
        {"curve C, no axis with a value: x", {1, U, U}, false, false, true, &onePoint, true, 2, 2, 0},
        {"curve D: x", {1, U, U}, false, true, true, &alongZ, true, 3, 1, 0},
        {"curve D: y", {U, 1, U}, false, true, true, &alongZ, true, 3, 0, 1},
        {"curve D: z", {U, U, 1}, false, true, true, &alongZ, false, 0, 0, 0},
        {"curve with one axis without a value", {1, U, U}, false, false, true, &diagonal, false, 0, 0, 0},
        {"axis x, vertical", {1, 0, 0}, true, false, false, nullptr, true, 1, 1, 2},
        {"axis x, front", {1, 0, 0}, false, true, false, nullptr, true, 1, 2, 1},
        {"axis x, curve", {1, 0, 0}, false, false, true, &inXY, true, 1, 2, 1},
        {"axis x, neither", {1, 0, 0}, false, false, false, nullptr, false, 0, 0, 0},
        {"no axis: x and y", {1, 1, 0}, true, false, false, nullptr, false, 0, 0, 0},
        {"axis y, vertical", {0, 1, 0}, true, true, false, nullptr, false, 0, 0, 0},
        {"axis y, vertical, curve, front", {0, 1, 0}, true, true, true, &inXY, true, 2, 2, 0},
        {"axis y, not front", {0, 1, 0}, false, false, false, nullptr, true, 2, 0, 2},
        {"no axis: y and z", {0, 1, 1}, false, false, false, nullptr, false, 0, 0, 0},
        {"axis z, front, vertical", {0, 0, 1}, true, true, false, nullptr, true, 3, 1, 0},
        {"axis z, front", {0, 0, 1}, false, true, false, nullptr, false, 0, 0, 0},
        {"axis z, front, curve", {0, 0, 1}, false, true, true, &inXY, true, 3, 0, 1},
        {"axis z, vertical", {0, 0, 1}, true, false, false, nullptr, true, 3, 1, 0},
        {"axis z, neither", {0, 0, 1}, false, false, false, nullptr, true, 3, 0, 1},
        {"two coordinates given", {1, 1, U}, true, true, false, nullptr, false, 0, 0, 0},
        {"none given", {U, U, U}, true, true, false, nullptr, false, 0, 0, 0},
    };
    PUSH_VIEW();
    New_view(200, 200, nullptr);
    VIEW* view = GET_VIEW();
    ASSERT_NE(view, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->looksVertical = c.vertical;
        view->front = c.front;
        // No valid axis is -7, so an output that was not written can be recognised.
        int32_t first = -7, second = -7, fixed = -7, index = -7;
        const POINT3D* pts = c.curve ? c.curve->data() : nullptr;
        const int32_t count = c.curve ? int32_t(c.curve->size()) : 0;
        ASSERT_EQ(initFreeHandAxes(&c.point, &first, &second, &fixed, &index, c.useCurve, pts, count), c.ok);
        if (!c.ok) {
            EXPECT_EQ(first, -7);  // nothing written
            EXPECT_EQ(index, -7);
            continue;
        }
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
        EXPECT_EQ(fixed, c.fixed);
        EXPECT_EQ(index, c.first - 1);
    }
    PULL_VIEW();
}

// The inputs are built outside the lambda and only read by it, so the failures fall inside the
// commands and the sequence can be run again from the same state.
TEST_F(Modelling, CommandsRaiseCleanlyWhereverMemoryRunsOut) {
    GEN3D* grid = makeGrid(3, 2);
    GEN3D* curve = makeCurve({{0, 0, 0}, {2, 1, 0}, {0, 2, 0}, {2, 3, 1}}, true);
    GEN3D* section = makeCurve(polygon(4, 1, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}), false);
    GEN3D* guide = makeCurve({{1, 0, 0}, {2, 0, 1}, {1, 0, 2}}, true);
    // The plane x = 1 crosses all three segments of the curve, so running out of memory is also
    // met while several pieces are being made.
    const POINT3D a{1, 0, 0}, b{1, 1, 0}, c{1, 0, 1};
    // Each result is freed within the sequence, so a run that completes leaves nothing behind for
    // the next one.
    auto command = [&] {
        Free_GEN3D(Thick_GEN3D(grid, 0.3, 0, 1));
        Free_GEN3D(Split_Group_GEN3D(grid));
        Free_GEN3D(Extrude_GEN3D(section, guide, nullptr));
        Free_GEN3D(Thick_GEN3D(curve, 0.4, 6, 1));
        GEN3D** pieces = Couper(curve, &a, &b, &c);
        for (GEN3D** p = pieces; p && *p; ++p) Free_GEN3D(*p);
        Free(pieces);
        int32_t count = 0;
        Free(Lissage3D_flexible(curve, &count, 4));
    };
    expectEveryFailureHandled(command);
    for (GEN3D* o : {grid, curve, section, guide}) Free_GEN3D(o);
}

TEST_F(Modelling, ACappedExtrusionHasItsAreaTimesItsHeight) {
    // A closed square of side 2, turned about z and moved away from the origin: the straight extrusion along z
    // keeps its size, and capped it is a prism of area times height.
    std::vector<POINT3D> corners = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    for (POINT3D& p : corners) p = tilt(p, 0, 0.7);
    GEN3D* square = makeCurve(corners, false);
    const std::vector<POINT3D> before = pointsOf(square);
    GEN3D* prism = Extrude(square, 3.0, AXIS_Z, 1);
    ASSERT_NE(prism, nullptr);
    std::vector<const GEN3D*> list;
    // The result may be a group, so it is flattened; capped, it has to be a single closed mesh.
    leaves(prism, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(dvxtest::meshIsSound(list[0], {true, true}));
    EXPECT_NEAR(std::fabs(dvxtest::signedVolume(list[0])), 4 * 3, 1e-3);
    EXPECT_TRUE(samePoints(pointsOf(square), before));
    Free_GEN3D(prism);
    // A single segment has its edge line through its centre: message 99331, nothing to cap.
    GEN3D* segment = makeCurve({{0, 0, 0}, {1, 0, 0}}, true);
    EXPECT_EQ(Extrude(segment, 2.0, AXIS_Z, 1), nullptr);
    Free_GEN3D(segment);
    Free_GEN3D(square);
}

TEST_F(Modelling, AStraightExtrusionOfATiltedSectionIsAnObliquePrism) {
    // A square of side s tilted by an angle to the extrusion axis, extruded by h: the top is the bottom moved by
    // h along the axis, and the capped prism holds the section's area times its height along the section normal.
    struct Case {
        double side, tilt, height;
        int32_t axis;
    };
    // Sides from 0.01 to 100 show an error that depends on size, -7 extrudes backwards, and the
    // last row uses another axis.
    const Case cases[] = {{1, 30, 7, AXIS_Y},     {2, 45, 3, AXIS_Y},  {0.01, 60, 0.02, AXIS_Y},
                          {100, 15, 250, AXIS_Y}, {1, 30, -7, AXIS_Y}, {3, 20, 5, AXIS_X}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.side << " tilted " << c.tilt << " by " << c.height);
        const double a = c.tilt * kPi / 180;
        // In the plane normal to the axis the square would be flat; it is turned by the tilt about a line
        // normal to the axis, and moved off the origin.
        std::vector<POINT3D> corners;
        // Walks round the unit square, so the corners form a closed loop in order.
        for (const auto& [u, w] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
            const double x = u * c.side, z = w * c.side;
            // The side is turned, not sheared: (x cos a, x sin a) still has length x, so the
            // section remains a true square.
            const double y = x * std::sin(a), xx = x * std::cos(a);
            const double k = c.side;  // moved off the origin in proportion, so that floats hold it alike
            // For an extrusion along x the x and y coordinates swap roles, which keeps the same
            // tilt relative to the axis.
            const POINT3D p = c.axis == AXIS_Y ? POINT3D{float(xx + 5 * k), float(y - 2 * k), float(z + k)}
                                               : POINT3D{float(y - 2 * k), float(xx + 5 * k), float(z + k)};
            corners.push_back(p);
        }
        GEN3D* square = makeCurve(corners, false);
        // Without caps the mesh is just two rings of 4 points, so point 4 + k lies above point k.
        GEN3D* open = Extrude(square, c.height, c.axis, 0);
        ASSERT_NE(open, nullptr);
        std::vector<const GEN3D*> list;
        leaves(open, list);
        ASSERT_EQ(list.size(), 1u);
        ASSERT_EQ(list[0]->mesh.pointCount, 8);
        const POINT3D d = c.axis == AXIS_Y ? POINT3D{0, float(c.height), 0} : POINT3D{float(c.height), 0, 0};
        for (int k = 0; k < 4; ++k) {
            const POINT3D& bottom = list[0]->mesh.points[k];
            const POINT3D& top = list[0]->mesh.points[4 + k];
            // Grows with the coordinates, since float rounding does: 1.7e-5 for side 1 and height
            // 7, but 1.2e-7 for the smallest square.
            const double tol = 1e-6 * (10 * c.side + std::fabs(c.height));
            EXPECT_NEAR(top.x - bottom.x, d.x, tol) << k;
            EXPECT_NEAR(top.y - bottom.y, d.y, tol) << k;
            EXPECT_NEAR(top.z - bottom.z, d.z, tol) << k;
        }
        Free_GEN3D(open);
        GEN3D* prism = Extrude(square, c.height, c.axis, 1);
        ASSERT_NE(prism, nullptr);
        // The list still points into the extrusion freed above, so it is emptied before being used
        // again.
        list.clear();
        leaves(prism, list);
        ASSERT_EQ(list.size(), 1u);
        // The axis makes the tilt angle with the section's normal, so the height across the
        // section is h cos(a): 1 * 7 * cos(30) = 6.06 in the first case.
        const double expected = c.side * c.side * std::fabs(c.height) * std::cos(a);
        // The tolerance is relative because the smallest prism holds only 1e-6; a fixed 1e-3 would
        // accept any result near zero.
        EXPECT_NEAR(std::fabs(dvxtest::signedVolume(list[0])), expected, 1e-5 * expected);
        Free_GEN3D(prism);
        Free_GEN3D(square);
    }
}

TEST_F(Modelling, ThePiecesOfACutMeshAddUpToTheWhole) {
    std::vector<POINT3D> pts;
    // The same corner numbering as in twoBoxes, but 2 long in x. The cut at x = 0.5 is off centre
    // and should give volumes of 0.5 and 1.5.
    for (int i = 0; i < 8; ++i) pts.push_back(tilt({float(2 * (i & 1)), float((i >> 1) & 1), float((i >> 2) & 1)}));
    GEN3D* box = makeShape(pts, {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}});
    const POINT3D a = tilt({0.5f, 0, 0}), b = tilt({0.5f, 1, 0}), c = tilt({0.5f, 0, 1});
    GEN3D** pieces = Couper(box, &a, &b, &c);
    ASSERT_NE(pieces, nullptr);
    double volume = 0;
    int count = 0;
    for (GEN3D** p = pieces; *p; ++p, ++count) {
        std::vector<const GEN3D*> list;
        leaves(*p, list);
        // Absolute values are taken per mesh, so the winding of a piece does not affect the sum.
        for (const GEN3D* s : list) volume += std::fabs(dvxtest::signedVolume(s));
    }
    EXPECT_EQ(count, 2);
    EXPECT_NEAR(volume, std::fabs(dvxtest::signedVolume(box)), 1e-3);
    freePieces(pieces);
    Free_GEN3D(box);
}

TEST_F(Modelling, FreeingObjectsAnywhereKeepsTheRegistryInOrder) {
    // Temporaries of the commands are freed from the middle of the registry: the entries left keep their order.
    std::vector<GEN3D*> objects;
    for (int i = 0; i < 40; ++i) objects.push_back(makeCurve({{float(i), 0, 0}, {float(i), 1, 0}}, true));
    // Reads the registry afresh up to its null entry, so the list can be taken before and after
    // freeing.
    auto listed = [] {
        std::vector<GEN3D*> out;
        for (GEN3D** at = gWindow->registry; at && *at; ++at) out.push_back(*at);
        return out;
    };
    const std::vector<GEN3D*> before = listed();
    std::vector<GEN3D*> freed;
    // Covers neighbours on both sides of a gap (20, 21, then 19 and 22), the first and last of the
    // new objects, and entries far apart.
    for (int i : {20, 21, 7, 33, 0, 39, 19, 22}) {
        freed.push_back(objects[i]);
        Free_GEN3D(objects[i]);
        // Cleared so that the last loop neither looks up nor frees this object again.
        objects[i] = nullptr;
    }
    std::vector<GEN3D*> expected;
    // Expected entries come from the earlier listing, so objects registered by others are kept
    // too. Freed objects are compared by address only, never read.
    for (GEN3D* o : before)
        if (std::find(freed.begin(), freed.end(), o) == freed.end()) expected.push_back(o);
    EXPECT_EQ(listed(), expected);
    for (GEN3D* o : objects)
        if (o) {
            // The survivors must still be found by id after entries around them have gone.
            EXPECT_EQ(Find_GEN3DById(o->id), o);
            Free_GEN3D(o);
        }
}
