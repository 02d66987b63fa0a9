// The u and v polylines record keeps what is added and frees all of it.
#include "nurbs/support.h"

namespace {

using LinesUV = nurbs_test::NurbsTest;

LINE_UV line(int32_t n, float y) {
    LINE_UV l{n, static_cast<POINT3D*>(Alloc(n, sizeof(POINT3D)))};
    for (int32_t i = 0; i < n; ++i) l.points[i] = {float(i), y, 0};
    return l;
}

TEST_F(LinesUV, AddedLinesAreKeptInOrderAndFreedWithTheRecord) {
    LINES_UV* record = New_LINES_UV(2, 0);
    ASSERT_EQ(record->uCount, 2);
    EXPECT_EQ(record->uLines[0].points, nullptr);
    EXPECT_EQ(record->vCount, 0);
    for (int k = 0; k < 3; ++k) {
        const LINE_UV u = line(4 + k, float(k)), v = line(2, -float(k));
        Ajouter_Line_U(&u, record);
        Ajouter_Line_V(&v, record);
    }
    ASSERT_EQ(record->uCount, 5);
    ASSERT_EQ(record->vCount, 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(record->uLines[2 + k].count, 4 + k);
        EXPECT_EQ(record->uLines[2 + k].points[1].y, float(k));
        EXPECT_EQ(record->vLines[k].points[1].y, -float(k));
    }
    Reset_LINES_UV(record);
    EXPECT_EQ(record->uCount, 0);
    EXPECT_EQ(record->vCount, 0);
    const LINE_UV again = line(3, 9);
    Ajouter_Line_U(&again, record);
    EXPECT_EQ(record->uLines[0].points[2].x, 2);
    Free_LINES_UV(record);  // the leak check of the test host sees anything left
}

}  // namespace
