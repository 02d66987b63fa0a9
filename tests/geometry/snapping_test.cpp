// Snapping of nearby points of several meshes, against a plain full-sort implementation of the same rule.
#include <gtest/gtest.h>

#include "host/host.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "dalvex/geometry.h"
#include "dalvex/measures.h"
#include "meshes.h"

using geometry_test::TestMesh;

namespace {

// The rule written out plainly: for each point in its first order, sort every point by distance to it (its own
// first, ties by order), take the chain of points each within the tolerance of the one before, and move the
// first point and the nearest chain point of every other mesh to their mean.
void snapByFullSort(std::vector<std::vector<POINT3D>*> meshes, double tolerance) {
    struct Entry {
        int mesh;
        POINT3D* p;
    };
    std::vector<Entry> entries;
    for (size_t m = 0; m < meshes.size(); ++m)
        for (POINT3D& p : *meshes[m]) entries.push_back({int(m), &p});
    for (size_t k = 0; k < entries.size(); ++k) {
        const POINT3D r = *entries[k].p;
        std::vector<std::pair<double, size_t>> order;
        for (size_t e = 0; e < entries.size(); ++e) order.push_back({e == k ? -1.0 : Distance3D(entries[e].p, &r), e});
        std::sort(order.begin(), order.end());
        std::vector<size_t> chain = {order[0].second};
        for (size_t i = 1; i < order.size(); ++i) {
            if (!Egal_POINT3D_xx(entries[chain.back()].p, entries[order[i].second].p, tolerance)) break;
            chain.push_back(order[i].second);
        }
        std::vector<size_t> members;
        for (size_t e : chain) {
            bool taken = false;
            for (size_t m : members) taken = taken || entries[m].mesh == entries[e].mesh;
            if (!taken) members.push_back(e);
        }
        if (members.size() < 2) continue;
        double x = 0, y = 0, z = 0;
        for (size_t m : members) x += entries[m].p->x, y += entries[m].p->y, z += entries[m].p->z;
        const POINT3D mean{float(x / members.size()), float(y / members.size()), float(z / members.size())};
        for (size_t m : members) *entries[m].p = mean;
    }
}

}  // namespace

using Snapping = dvxtest::HostTest;

TEST_F(Snapping, MovesPointsOfDifferentMeshesToTheirMean) {
    TestMesh a(GEN3D_SHAPE, {{0, 0, 0}, {5, 5, 5}});
    TestMesh b(GEN3D_SHAPE, {{0.004f, 0.002f, 0}, {9, 9, 9}});
    TestMesh c(GEN3D_SHAPE, {{1, 1, 1}, {1.002f, 1, 1}});  // near points of one mesh
    GEN3D* shapes[3] = {a.get(), b.get(), c.get()};
    AutoSnapping(shapes, 3, 0.01);
    EXPECT_FLOAT_EQ(a.points[0].x, 0.002f);
    EXPECT_FLOAT_EQ(a.points[0].y, 0.001f);
    EXPECT_EQ(a.points[0].x, b.points[0].x);
    EXPECT_EQ(a.points[0].y, b.points[0].y);
    EXPECT_EQ(a.points[1].x, 5);
    EXPECT_EQ(c.points[0].x, 1);
    EXPECT_EQ(c.points[1].x, 1.002f);
    // One counted display over the six points, a step before each, then closed.
    ASSERT_EQ(slotCallCount("InitWait"), 1);
    ASSERT_EQ(slotCallCount("CloseWait"), 1);
    std::vector<long long> steps;
    for (const dvxtest::SlotCall& call : slotCalls()) {
        if (call.slot == "InitWait") {
            ASSERT_EQ(call.numbers.size(), 4u);
            EXPECT_NE(call.numbers[0], 0);  // the temporary message "AutoSnapping"
            EXPECT_EQ(call.numbers[1], 1);
            EXPECT_EQ(call.numbers[2], 6);
            EXPECT_EQ(call.numbers[3], 0);
        }
        if (call.slot == "DoWait") steps.push_back(call.numbers.at(0));
    }
    EXPECT_EQ(steps, (std::vector<long long>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(slotCalls().back().slot, "CloseWait");
}

TEST_F(Snapping, GivesWhatTheFullSortGives) {
    std::mt19937 rng(77);
    for (double tolerance : {0.01, 0.05}) {
        SCOPED_TRACE(tolerance);
        // Clustered points, with chains of near points that reach well beyond one tolerance.
        std::uniform_int_distribution<int> cell(0, 6);
        std::uniform_real_distribution<float> jitter(-0.02f, 0.02f);
        std::vector<TestMesh> meshes;
        std::vector<std::vector<POINT3D>> copies, original;
        for (int m = 0; m < 4; ++m) {
            std::vector<POINT3D> pts;
            for (int i = 0; i < 120; ++i)
                pts.push_back({cell(rng) * 0.1f + jitter(rng), cell(rng) * 0.1f + jitter(rng), jitter(rng)});
            meshes.emplace_back(GEN3D_SHAPE, pts);
            copies.push_back(pts);
            original.push_back(pts);
        }
        std::vector<GEN3D*> shapes;
        for (TestMesh& m : meshes) shapes.push_back(m.get());
        AutoSnapping(shapes.data(), int32_t(shapes.size()), tolerance);
        std::vector<std::vector<POINT3D>*> reference;
        for (auto& c : copies) reference.push_back(&c);
        snapByFullSort(reference, tolerance);
        int moved = 0;
        for (size_t m = 0; m < meshes.size(); ++m)
            for (size_t i = 0; i < copies[m].size(); ++i) {
                ASSERT_EQ(meshes[m].points[i].x, copies[m][i].x) << m << " " << i;
                ASSERT_EQ(meshes[m].points[i].y, copies[m][i].y);
                ASSERT_EQ(meshes[m].points[i].z, copies[m][i].z);
                moved += !Egal_POINT3D_xx(&meshes[m].points[i], &original[m][i], 1e-7);
            }
        EXPECT_GT(moved, 100);  // the case is not vacuous
    }
}
