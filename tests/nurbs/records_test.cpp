// Curve and patch records, sample tables and grids.
#include <cstring>

#include "support.h"

using namespace nurbs_test;

using Conversions = NurbsTest;
using CurveRecords = NurbsTest;
using PatchRecords = NurbsTest;
using SampleGrids = NurbsTest;
using SampleTables = NurbsTest;

namespace {

// The heights run 0, 1, 1, 0, 1, 1 and so on, so the points are not collinear despite the name.
std::vector<POINT3D> line(int n) {
    std::vector<POINT3D> points;
    for (int i = 0; i < n; ++i) points.push_back({float(i), float(i * i % 3), 0});
    return points;
}

}  // namespace

TEST_F(CurveRecords, DefaultKnotsAreClampedIntegerSteps) {
    struct Case {
        int p, n;
        std::vector<double> knots;
    } cases[] = {{3, 4, {0, 0, 0, 0, 1, 1, 1, 1}}, {1, 3, {0, 0, 1, 2, 2}}, {2, 5, {0, 0, 0, 1, 2, 3, 3, 3}}};
    for (const Case& c : cases) {
        Curve curve = makeCurve(c.p, line(c.n));
        EXPECT_EQ(knotsOf(curve.get()), c.knots);
        for (int i = 0; i < c.n; ++i) EXPECT_EQ(curve->weights[i], 1.0);
        double* quasi = Noeuds_Quasi_Uniformes(c.p, c.n);
        EXPECT_EQ(std::vector<double>(quasi, quasi + c.n + c.p + 1), c.knots);
        // The vector was allocated by the library for the caller, who releases it.
        Free(quasi);
    }
}

TEST_F(CurveRecords, DegreeAboveTheLimitIsRefused) {
    // Twelve points are enough for degree 10, so the refusals of high degrees come from the limit
    // and not from a shortage of points. Degree 9 is the highest accepted.
    POINT3D pts[12] = {};
    EXPECT_EQ(New_NURBS(10), nullptr);
    EXPECT_EQ(Allouer_NURBS(12, 10), nullptr);
    EXPECT_EQ(Creer_NURBS(-1, pts, 12), nullptr);
    EXPECT_EQ(New_Patch_NURBS(2, 10), nullptr);
    EXPECT_NE(Curve(Creer_NURBS(9, pts, 12)), nullptr);
}

TEST_F(CurveRecords, CopyIsEqualAndEveryDifferenceShows) {
    Curve a = makeCurve(2, line(5));
    Curve b(Affecter_NURBS(a.get()));
    EXPECT_TRUE(Equal_NURBS(a.get(), b.get()));
    uint64_t bits;
    std::memcpy(&bits, &b->weights[2], 8);
    // Flipping the lowest bit turns the weight 1.0 into the next double, about 2e-16 away. The
    // comparison has no tolerance, so even this must show.
    bits ^= 1;
    std::memcpy(&b->weights[2], &bits, 8);
    EXPECT_FALSE(Equal_NURBS(a.get(), b.get()));
    Curve c(Affecter_NURBS(a.get()));
    c->knotPoints[3].x = 1;  // one sampled, one not
    EXPECT_FALSE(Equal_NURBS(a.get(), c.get()));
    EXPECT_FALSE(Equal_NURBS(a.get(), nullptr));
}

TEST_F(CurveRecords, EmptyRecordsCopyAndCompare) {
    // A new record has a degree but no arrays yet. Copying must keep the null pointers, and
    // comparing must not read through them.
    Curve empty(New_NURBS(3));
    Curve copy(Affecter_NURBS(empty.get()));
    EXPECT_EQ(copy->knots, nullptr);
    EXPECT_TRUE(Equal_NURBS(empty.get(), copy.get()));
    Patch patch(New_Patch_NURBS(2, 3));
    Patch patchCopy(Affecter_Patch_NURBS(patch.get()));
    EXPECT_TRUE(Equal_PATCH_NURBS(patch.get(), patchCopy.get()));
}

TEST_F(CurveRecords, ValidateVisitsEveryBlockAndTheRecordLast) {
    // The callback is a plain function pointer, so its lambda cannot capture and needs a static
    // list. The list outlives the test body, hence the clear before each use.
    static std::vector<void*> seen;
    seen.clear();
    Curve a = makeCurve(2, line(5));
    Validate_NURBS(a.get(), [](void* block) -> void* {
        seen.push_back(block);
        return block;
    });
    // The record comes after its arrays because its fields are needed to find them. The callback
    // returns each block unchanged, so the curve stays usable afterwards.
    EXPECT_EQ(seen, (std::vector<void*>{a->knots, a->weights, a->controls, a->knotPoints, a.get()}));
    seen.clear();
    Patch s(Sphere_NURBS(ptr(POINT3D{0, 0, 0}), 1));
    Validate_PATCH_NURBS(s.get(), [](void* block) -> void* {
        seen.push_back(block);
        return block;
    });
    // Each row contributes a weight block and a control block, in that order, and five more blocks
    // follow, ending with the record.
    ASSERT_EQ(int(seen.size()), 2 * s->rowCount + 5);
    EXPECT_EQ(seen[0], s->weights[0]);
    EXPECT_EQ(seen[1], s->controls[0]);
    EXPECT_EQ(seen.back(), s.get());
}

TEST_F(PatchRecords, DefaultKnotsAreUniformOnTheUnitInterval) {
    Patch s(patchOf(3, 3, 5, 4, [](int, int) { return POINT4D{1, 2, 3, 0.5f}; }));
    // Patches spread their default knots over [0, 1], whereas curves use integer steps. Five rows
    // of degree 3 need 9 knots and leave one inner knot at 0.5; four columns leave none.
    EXPECT_EQ(std::vector<double>(s->knotsU, s->knotsU + 9), (std::vector<double>{0, 0, 0, 0, 0.5, 1, 1, 1, 1}));
    EXPECT_EQ(std::vector<double>(s->knotsV, s->knotsV + 8), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(s->weights[4][3], 0.5);
    Patch copy(Affecter_Patch_NURBS(s.get()));
    EXPECT_TRUE(Equal_PATCH_NURBS(s.get(), copy.get()));
    // Changes the very last control point, so a comparison that stops one row or column early
    // would miss it.
    copy->controls[4][3].z = 3.5f;
    EXPECT_FALSE(Equal_PATCH_NURBS(s.get(), copy.get()));
}

namespace {

// Stores each parameter as the x of its point too, so searches by point and by parameter can be
// checked on the same table. The caller owns the sample array and releases it with Free_Tab_TAB.
TAB table(std::vector<double> params) {
    TAB t;
    Init_TAB(&t);
    for (double u : params) Ajouter_POINT3D_TAB(ptr(POINT3D{float(u), 0, 0}), u, &t);
    return t;
}
std::vector<float> params(const TAB& t) {
    std::vector<float> out;
    for (int i = 0; i < t.count; ++i) out.push_back(t.samples[i].t);
    return out;
}

}  // namespace

TEST_F(SampleTables, ConcatenationCoversEveryAliasing) {
    TAB t = table({1, 2}), empty = table({}), a = table({1}), b = table({2, 3});
    Concat_TAB(&t, &t, &empty);
    EXPECT_EQ(params(t), (std::vector<float>{1, 2}));
    // The destination is also both sources, so its samples and count must be read before they are
    // overwritten; otherwise the copy could run on into its own output.
    Concat_TAB(&t, &t, &t);
    EXPECT_EQ(params(t), (std::vector<float>{1, 2, 1, 2}));
    TAB d = table({7});
    // Two empty sources discard what the destination held and leave it without an array.
    Concat_TAB(&d, &empty, &empty);
    EXPECT_EQ(d.count, 0);
    EXPECT_EQ(d.samples, nullptr);
    Concat_TAB(&d, &a, &b);
    EXPECT_EQ(params(d), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(params(a), (std::vector<float>{1}));
    // Here the destination is the second source, whose samples have to move behind those of the
    // first.
    Concat_TAB(&b, &a, &b);
    EXPECT_EQ(params(b), (std::vector<float>{1, 2, 3}));
    for (TAB* x : {&t, &empty, &a, &b, &d}) Free_Tab_TAB(x);
}

TEST_F(SampleTables, RemovalKeepsTheArrayAndHeadsAndTailsClamp) {
    TAB t = table({1});
    // Taking out the last sample lowers the count but keeps the array, so it still has to be
    // freed.
    Retirer_TAB(&t);
    EXPECT_EQ(t.count, 0);
    EXPECT_NE(t.samples, nullptr);
    Free_Tab_TAB(&t);
    TAB u = table({1, 2, 3});
    // Asking for 10 samples out of 3 gives all 3. A negative length, as for none below, gives an
    // empty table and not a null pointer.
    TAB* head = Debut_TAB(&u, 10);
    TAB* tail = Queue_TAB(&u, 2);
    TAB* none = Queue_TAB(&u, -1);
    EXPECT_EQ(params(*head), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(params(*tail), (std::vector<float>{2, 3}));
    EXPECT_EQ(none->count, 0);
    // These tables were allocated whole, so Free_TAB releases them; u is a local record and gives
    // up only its array.
    for (TAB* x : {head, tail, none}) Free_TAB(x);
    Free_Tab_TAB(&u);
}

TEST_F(SampleTables, ReplacementAndParameterSearch) {
    TAB t = table({0, 1, 2, 3, 4}), r = table({1.5, 2.5});
    // The result is the first sample at or after the parameter: 2.2 lies between samples 2 and 3
    // and gives 3. Beyond the end the last index is returned, and an empty table gives -1.
    EXPECT_EQ(Indice_Pt_Au_Tps(2.2, &t), 3);
    EXPECT_EQ(Indice_Pt_Au_Tps(9, &t), 4);
    TAB empty = table({});
    EXPECT_EQ(Indice_Pt_Au_Tps(1, &empty), -1);
    // The copy in pieces shares its array with r, so that array is freed once, through r. The
    // empty first piece leaves the table as it is.
    TAB pieces[2] = {empty, r};
    Remplacer_Intervalles_Tab_Ds_TAB(pieces, nullptr, 2, &t);  // r replaces samples 2 .. 3
    EXPECT_EQ(params(t), (std::vector<float>{0, 1, 1.5, 2.5, 4}));
    Free_Tab_TAB(&t);
    Free_Tab_TAB(&r);
}

TEST_F(SampleTables, PointsMatchWithinAThousandth) {
    // The point at x = 1 occurs twice, at indexes 1 and 3, for the search that collects all
    // matches.
    TAB t = table({0, 1, 2, 1});
    EXPECT_FLOAT_EQ(Tps_TAB(ptr(POINT3D{1.0005f, 0, 0}), &t), 1);
    EXPECT_EQ(Tps_TAB(ptr(POINT3D{1.0011f, 0, 0}), &t), -1.0);
    double* found = nullptr;
    // Both occurrences are reported although their parameters are equal. The array of results is
    // allocated for the caller.
    EXPECT_EQ(All_Tps_TAB(ptr(POINT3D{1, 0, 0}), &t, &found), 2);
    EXPECT_EQ(found[0], 1);
    EXPECT_EQ(found[1], 1);
    Free(found);
    int32_t count = 0;
    POINT3D* points = nullptr;
    TAB_To_Float(&t, &count, &points);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(points[2].x, 2);
    Free(points);
    Free_Tab_TAB(&t);
}

TEST_F(SampleGrids, TotalsAddTheFirstRowAndColumnOfGrids) {
    MAT_MAT* g = Creer_MAT_MAT(2, 3);
    const int rows[3] = {4, 4, 6}, columns[2] = {5, 7};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            MAT& m = g->grids[r][c];
            // The width has to be set before rows are added, since Ajouter_Ligne_MAT is given only
            // a pointer to the row and no length.
            m.columns = columns[r];
            std::vector<POINT5D> row(m.columns);
            for (int k = 0; k < rows[c]; ++k) Ajouter_Ligne_MAT(row.data(), &m, 0);
        }
    int32_t rowTotal = 0, columnTotal = 0;
    Col_Lig(g, &rowTotal, &columnTotal);
    // Rows are summed across the first row of grids, 4 + 4 + 6 = 14, and columns down the first
    // column of grids, 5 + 7 = 12. Summing over all six grids would count them repeatedly.
    EXPECT_EQ(rowTotal, 14);
    EXPECT_EQ(columnTotal, 12);
    double u, v;
    // No sample lies at this point, which is reported as -1 in both parameters.
    Params_Pt_MAT_MAT(g, ptr(POINT3D{9, 9, 9}), &u, &v);
    EXPECT_EQ(u, -1.0);
    EXPECT_EQ(v, -1.0);
    Free_MAT_MAT(g);
}

TEST_F(Conversions, PointsAndDistances) {
    POINT4D q;
    POINT3D_To_POINT4D(ptr(POINT3D{1, 2, 3}), &q);
    EXPECT_EQ(q.t, 1.0f);
    POINT3D p;
    double w = 0;
    // The weight is split off without dividing by it: z stays 6 and does not become 6 / 0.25 = 24.
    POINT4D_To_POINT3D(ptr(POINT4D{4, 5, 6, 0.25f}), &p, &w);
    EXPECT_EQ(w, 0.25);
    EXPECT_EQ(p.z, 6);
    EXPECT_DOUBLE_EQ(Module3D(ptr(POINT3D{0, 0, 0}), ptr(POINT3D{3, 4, 12})), 13);
}

TEST_F(CurveRecords, RecordsWithoutASpanAreRefused) {
    const POINT3D pts[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // A curve needs at least degree + 1 points, so degree 5 needs 6 and degree 1 needs 2.
    EXPECT_EQ(Creer_NURBS(5, pts, 3), nullptr);
    EXPECT_EQ(Creer_NURBS(1, pts, 1), nullptr);
    EXPECT_EQ(Creer_NURBS(2, nullptr, 3), nullptr);
    EXPECT_EQ(Polygon_2_NURBS(pts, 1, false), nullptr);
    // Closing makes a single point acceptable: the curve exists and stays on that point.
    Curve closedPoint(Polygon_2_NURBS(pts, 1, true));
    ASSERT_NE(closedPoint, nullptr);
    EXPECT_LT(dist(at(closedPoint.get(), 0.5), p3(pts[0])), 1e-6);
    EXPECT_EQ(Patch(patchOf(3, 3, 2, 2, [](int i, int j) { return POINT4D{float(i), float(j), 0, 1}; })), nullptr);
    // One short direction is enough for a refusal: two points suit degree 1 in u but not degree 2
    // in v.
    EXPECT_EQ(Patch(patchOf(1, 2, 2, 2, [](int i, int j) { return POINT4D{float(i), float(j), 0, 1}; })), nullptr);
    EXPECT_NE(Patch(patchOf(1, 1, 2, 2, [](int i, int j) { return POINT4D{float(i), float(j), 0, 1}; })), nullptr);
}

TEST_F(CurveRecords, FewLinesLowerTheDegreeAcrossThem) {
    for (int lines : {2, 3, 4}) {
        SCOPED_TRACE(lines);
        const int a = 5;
        std::vector<std::vector<POINT4D>> data(lines, std::vector<POINT4D>(a));
        for (int l = 0; l < lines; ++l)
            for (int k = 0; k < a; ++k) data[l][k] = {float(k), float(3 * l), float((k * k) % 3 + l), 1};
        std::vector<POINT4D*> rows;
        for (auto& row : data) rows.push_back(row.data());
        // The vector is laid out for a cubic across the lines, with lines + 4 entries. Two lines
        // give 0 0 0 0 2 2, which does not fit the lowered degree 1, yet the patch must still run
        // from u = 0 to u = 2.
        std::vector<double> knotsU(lines + 4, 0.0);
        for (int k = 4; k < lines + 4; ++k) knotsU[k] = 2;
        Patch p(Interpol_Lines_NURBS(rows.data(), lines, a, knotsU.data()));
        ASSERT_NE(p, nullptr);
        // Two lines allow degree 1, three allow 2, and from four on the degree is 3.
        EXPECT_EQ(p->degreeU, std::min(3, lines - 1));
        // The first and last lines are the borders: each passes through its points at the integer parameters.
        for (int k = 0; k < a; ++k) {
            const POINT4D &first = data[0][k], &last = data[lines - 1][k];
            EXPECT_LT(dist(patchAt(p.get(), 0, k), P3{first.x, first.y, first.z}), 1e-4) << k;
            EXPECT_LT(dist(patchAt(p.get(), 2, k), P3{last.x, last.y, last.z}), 1e-4) << k;
        }
    }
}
