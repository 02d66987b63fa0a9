// Whole commands of every subsystem, each run with its n-th allocation refused for good, for every n (evenly
// sampled where a command makes many): the raise reaches the host (or the command refuses cleanly), the flush
// leaves no block behind, the objects the command read are unchanged and sound, no descriptor stays open, and
// the command then succeeds with a result checked against an independent truth.
#include <gtest/gtest.h>
#include <tcl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "boolean/shapes.h"
#include "dalvex.h"
#include "fetch/peers.h"
#include "garbymgr/garby.h"
#include "host/host.h"
#include "host/mesh_checker.h"
#include "media/media_support.h"
#include "mesh/repair_fixtures.h"
#include "mesh/shapes.h"
#include "modelling/fixtures.h"
#include "plixovem.h"

namespace {

using modelling_test::leaves;
using modelling_test::makeCurve;
using modelling_test::polygon;

/// At most this many refusals are tried per command; above it the positions are spread evenly over the run.
constexpr int32_t kMostRuns = 4000;

/// The keys of the stamp every operand carries ("DVXT").
constexpr int32_t kStampKey = 0x44565854;

/// What the caller can see of an object: its points, facet list and edges (a group's: those of its shapes and curves
/// in turn), which of them hold a NURBS record and selection marks, and the reference counts of its stamps (a copy
/// left behind by a raise would hold a reference). Compared before and after.
struct Snapshot {
    std::vector<POINT3D> points;
    std::vector<int32_t> facets;
    std::vector<int32_t> edges;
    std::vector<int32_t> references;
    std::vector<int32_t> bodies;  // per shape or curve: point, facet and edge counts, NURBS and mark presence
    std::vector<uint8_t> breaks;  // the break records, of 3 bytes with a level, else of 2

    explicit Snapshot(const GEN3D* object) {
        for (STAMP* const* stamp = object->stamps; stamp != nullptr && *stamp != nullptr; ++stamp)
            references.push_back((*stamp)->refCount);
        std::vector<const GEN3D*> shapes;
        leaves(object, shapes);
        for (const GEN3D* shape : shapes) {
            const REP3D& mesh = shape->mesh;
            bodies.insert(bodies.end(), {mesh.pointCount, mesh.facetListLength, mesh.edgeCount,
                                         mesh.nurbs != nullptr || mesh.patch != nullptr,
                                         mesh.selection.marks != nullptr, mesh.selection.count});
            if (mesh.breaks != nullptr)
                breaks.insert(breaks.end(), mesh.breaks, mesh.breaks + mesh.edgeCount * (mesh.uCount != 0 ? 3 : 2));
            if (mesh.points != nullptr) points.insert(points.end(), mesh.points, mesh.points + mesh.pointCount);
            if (mesh.facets != nullptr) facets.insert(facets.end(), mesh.facets, mesh.facets + mesh.facetListLength);
            if (mesh.edges != nullptr) {
                for (int32_t e = 0; e < mesh.edgeCount; ++e) {
                    edges.push_back(mesh.edges[e].first);
                    edges.push_back(mesh.edges[e].second);
                }
            }
        }
    }
    bool operator==(const Snapshot& other) const {
        auto same = [](const POINT3D& a, const POINT3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
        return std::equal(points.begin(), points.end(), other.points.begin(), other.points.end(), same) &&
               facets == other.facets && edges == other.edges && references == other.references &&
               bodies == other.bodies && breaks == other.breaks;
    }
};

std::vector<const void*> gBlocks;
void* noteBlock(void* block) {
    if (block != nullptr) gBlocks.push_back(block);
    return block;
}

/// Every block an object tree holds: its records, the arrays of its shapes and curves, their NURBS records and the
/// arrays of those.
std::vector<const void*> blocksOf(const GEN3D* tree) {
    gBlocks.clear();
    std::vector<const GEN3D*> nodes = {tree};
    for (size_t i = 0; i < nodes.size(); ++i) {
        const GEN3D* node = nodes[i];
        noteBlock(const_cast<GEN3D*>(node));
        for (const GEN3D* child = (node->flags & GEN3D_GROUP) != 0 ? node->firstChild : nullptr; child != nullptr;
             child = child->next)
            nodes.push_back(child);
        if ((node->flags & (GEN3D_SHAPE | GEN3D_CURVE)) == 0) continue;
        const REP3D& mesh = node->mesh;
        for (void* array : {static_cast<void*>(mesh.points), static_cast<void*>(mesh.projected),
                            static_cast<void*>(mesh.edges), static_cast<void*>(mesh.facets),
                            static_cast<void*>(mesh.breaks), static_cast<void*>(mesh.selection.marks)})
            noteBlock(array);
        Validate_NURBS(mesh.nurbs, noteBlock);
        Validate_PATCH_NURBS(mesh.patch, noteBlock);
    }
    return gBlocks;
}

/// One of the scene's objects holds no block that a table records, so that no flush frees what it holds.
::testing::AssertionResult outsideEveryTable(const GEN3D* tree) {
    int32_t recorded = 0;
    for (const void* block : blocksOf(tree)) recorded += garbyTableOf(block) != nullptr;
    if (recorded == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << recorded << " of its blocks are recorded in a table";
}

/// One command of the table, made by its row's builder in the test's fixture.
struct Command {
    std::function<void()> body;             ///< the whole command: makes, uses and frees what it needs
    std::vector<const GEN3D*> operands;     ///< the scene's objects it reads, which must come through unchanged
    std::function<void()> expectSucceeded;  ///< checks what the last run without refusal gave
    std::function<void()> afterRaise;       ///< what the host does at its recovery point, besides the flush
    std::function<void()> reset;            ///< puts back what a command changes in place, before each run
    std::vector<const GEN3D*> changed;      ///< the scene's objects changed in place, kept outside every table
    /// With one changed object: for each of its shapes and curves, the states a raise may leave it in.
    std::vector<std::vector<Snapshot>> stages;
    bool raisesWithOutOfMemory = true;  ///< the raise carries the out-of-memory text
};

class Faults : public peers::FetchTest {
  public:
    using HostTest::failAllocation;
    using HostTest::host;
    using HostTest::run;
    using HostTest::setToolRecord;
    using HostTest::testTable;
    using HostTest::writeFile;

    peers::TempDir files;

    /// Runs the command plainly twice, then with each of its allocations refused in turn (a plain run after each
    /// raise), then plainly once more.
    void prove(Command& command) {
        // The scene's objects belong to no command: nothing a command puts in them may stay in its table.
        auto once = [&] {
            if (command.reset) command.reset();
            const dvxtest::Outcome outcome = run(command.body);
            for (const GEN3D* object : command.changed) EXPECT_TRUE(outsideEveryTable(object));
            return outcome;
        };
        // Every operand carries a stamp, as the scene's objects do: copies share it by reference.
        for (const GEN3D* operand : command.operands) {
            stampInsert(const_cast<GEN3D*>(operand), kStampKey, kStampKey, "operand", 8);
        }
        // A first run grows the library's own tables (registries, caches), which later runs reuse.
        ASSERT_FALSE(once().raised) << eventerror;
        const int32_t start = allocationCount();
        ASSERT_FALSE(once().raised) << eventerror;
        ASSERT_NO_FATAL_FAILURE(command.expectSucceeded());
        const int32_t total = allocationCount() - start;
        ASSERT_GT(total, 0) << "the command allocates nothing";
        std::vector<Snapshot> before;
        for (const GEN3D* operand : command.operands) before.emplace_back(operand);

        const int32_t runs = std::min(total, kMostRuns);
        RecordProperty("allocations", total);
        RecordProperty("refusals", runs);
        int32_t raised = 0;
        for (int32_t k = 0; k < runs; ++k) {
            // Evenly spread over 1 .. total, both ends included.
            const int32_t n = runs == total ? k + 1 : 1 + static_cast<int32_t>(int64_t(k) * (total - 1) / (runs - 1));
            SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total));
            if (command.reset) command.reset();
            abortAfter(20000);
            const int32_t descriptors = peers::openDescriptors();
            const int32_t records = garbyRecordCount(nullptr), tables = garbyTableCount();
            failAllocation(n);
            const dvxtest::Outcome outcome = run(command.body);
            const bool pending = refusalPending();
            stopFailing();
            EXPECT_TRUE(outcome.raised || pending) << "the refusal was swallowed";
            if (outcome.raised) {
                ++raised;
                if (command.raisesWithOutOfMemory) {
                    EXPECT_EQ(outcome.text, DVXTEST_OUT_OF_MEMORY);
                }
                if (command.afterRaise) command.afterRaise();
            }
            EXPECT_EQ(outcome.kept, 0) << "the command left blocks in its table";
            EXPECT_EQ(garbyRecordCount(nullptr), records) << "tracked blocks left behind";
            EXPECT_EQ(garbyTableCount(), tables) << "tracking tables left behind";
            EXPECT_EQ(garbySafeDepth(), 0) << "a safe bracket left open";
            EXPECT_EQ(peers::openDescriptors(), descriptors) << "a descriptor was lost";
            for (size_t i = 0; i < command.operands.size(); ++i) {
                EXPECT_TRUE(Snapshot(command.operands[i]) == before[i]) << "operand " << i << " changed";
                EXPECT_TRUE(dvxtest::meshIsSound(command.operands[i])) << "operand " << i;
            }
            for (const GEN3D* object : command.changed) {
                EXPECT_TRUE(outsideEveryTable(object));
                EXPECT_TRUE(dvxtest::meshIsSound(object));
            }
            if (outcome.raised && !command.stages.empty()) {
                std::vector<const GEN3D*> parts;
                leaves(command.changed.front(), parts);
                ASSERT_EQ(parts.size(), command.stages.size());
                for (size_t i = 0; i < parts.size(); ++i) {
                    const std::vector<Snapshot>& states = command.stages[i];
                    EXPECT_TRUE(std::find(states.begin(), states.end(), Snapshot(parts[i])) != states.end())
                        << "a raise left part " << i << " between two edits";
                }
            }
            // Nothing the raise left behind (a module's state, a file, a cache entry) spoils the next command.
            if (outcome.raised) {
                EXPECT_FALSE(once().raised) << "after the raise: " << eventerror;
                command.expectSucceeded();
            }
            if (HasFailure()) return;  // one position is enough to tell what went wrong
        }
        EXPECT_GT(raised, 0);
        ASSERT_FALSE(once().raised) << eventerror;
        command.expectSucceeded();
    }
};

// ---------------------------------------------------------------- the table

using Builder = void (*)(Faults& test);
struct Row {
    const char* name;
    Builder build;
};

/// One of the scene's objects, made outside every command and freed when the row ends.
struct Owned {
    GEN3D* object = nullptr;
    explicit Owned(GEN3D* made) : object(made) {}
    ~Owned() { Free_GEN3D(object); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
};

/// Frees one of the scene's objects that a row keeps out of every table: its blocks go back into the test's table
/// first, since Free leaves alone a block that the current table does not record.
void freeSceneObject(Faults& test, GEN3D* object) {
    if (object == nullptr) return;
    garbyValidGEN3D(object, nullptr, test.testTable());
    Free_GEN3D(object);
}

double volumeOfTree(const GEN3D* tree) {
    std::vector<const GEN3D*> shapes;
    leaves(tree, shapes);
    double volume = 0;
    for (const GEN3D* shape : shapes) volume += dvxtest::signedVolume(shape);
    return volume;
}

/// What a command's result tree holds: its shapes and curves, their facets, and whether every one of them is
/// sound under the checks (false for an empty tree).
struct Leaves {
    int32_t count = 0, facets = 0;
    bool sound = false;
};

Leaves leavesOf(const GEN3D* tree, dvxtest::MeshChecks checks) {
    std::vector<const GEN3D*> found;
    leaves(tree, found);
    Leaves out;
    out.count = static_cast<int32_t>(found.size());
    out.sound = !found.empty();
    for (const GEN3D* leaf : found) {
        out.facets += leaf->mesh.facetCount;
        out.sound = out.sound && dvxtest::meshIsSound(leaf, checks);
    }
    return out;
}

// Two overlapping boxes: A = [0, 2]^3 and B = [1, 3] x [0.5, 2.5] x [0.25, 2.25], sharing 1 x 1.5 x 1.75.
void booleanOf(Faults& test, uint32_t code, double expected) {
    const Owned a(booltest::box(0, 0, 0, 2, 2, 2)), b(booltest::box(1, 0.5, 0.25, 3, 2.5, 2.25));
    double volume = 0;
    bool closed = false;
    Command command;
    command.body = [&] {
        GEN3D* result = boolGEN3DwithGEN3D2(a.object, b.object, code);
        closed = result != nullptr && dvxtest::meshIsSound(result, {true, true});
        volume = result != nullptr ? volumeOfTree(result) : 0;
        Free_GEN3D(result);
    };
    command.operands = {a.object, b.object};
    command.expectSucceeded = [&] {
        EXPECT_TRUE(closed);
        EXPECT_NEAR(volume, expected, 1e-4);
    };
    test.prove(command);
}

void booleanUnion(Faults& test) {
    booleanOf(test, BOOL_UNION, 8 + 8 - 2.625);
}

void booleanDifference(Faults& test) {
    booleanOf(test, BOOL_FIRST_MINUS_SECOND, 8 - 2.625);
}

// The interactive boolean in its two steps: the five parts, then the union of the outer parts.
void interactiveBoolean(Faults& test) {
    const Owned a(booltest::box(0, 0, 0, 2, 2, 2)), b(booltest::box(1, 0.5, 0.25, 3, 2.5, 2.25));
    double volume = 0;
    int32_t parts = 0;
    Command command;
    command.body = [&] {
        int32_t count = 0;
        GEN3D** pieces = boolGEN3DwithGEN3D(a.object, b.object, &count);
        parts = count;
        for (int32_t i = 0; pieces != nullptr && i < count; ++i) Free_GEN3D(pieces[i]);
        Free(pieces);
        GEN3D* curves = nullptr;
        GEN3D* joined = boolREP3DdoIT(BOOL_PART_A_OUTSIDE_B, BOOL_PART_B_OUTSIDE_A, &curves);
        volume = joined != nullptr ? volumeOfTree(joined) : 0;
        Free_GEN3D(joined);
        Free_GEN3D(curves);
    };
    command.operands = {a.object, b.object};
    command.expectSucceeded = [&] {
        EXPECT_EQ(parts, 5);
        EXPECT_NEAR(volume, 16 - 2.625, 1e-4);
    };
    test.prove(command);
}

// A box cut by the plane z = 0.5: the pieces share its volume.
void planeCut(Faults& test) {
    const Owned box(booltest::box(0, 0, 0, 2, 2, 2));
    const POINT3D p0{0, 0, 0.5f}, p1{1, 0, 0.5f}, p2{0, 1, 0.5f};
    double total = 0;
    int32_t pieces = 0;
    Command command;
    command.body = [&] {
        GEN3D** cut = Couper(box.object, &p0, &p1, &p2);
        total = 0;
        pieces = 0;
        for (int32_t i = 0; cut != nullptr && cut[i] != nullptr; ++i) {
            total += std::fabs(volumeOfTree(cut[i]));
            ++pieces;
            Free_GEN3D(cut[i]);
        }
        Free(cut);
    };
    command.operands = {box.object};
    command.expectSucceeded = [&] {
        EXPECT_EQ(pieces, 2);
        EXPECT_NEAR(total, 8, 1e-4);
    };
    test.prove(command);
}

// Two of the scene's objects grouped, the group copied and the copy taken apart again: two members, whose
// stamps the operands share by reference.
void grouping(Faults& test) {
    const Owned cube(booltest::box(0, 0, 0, 1, 1, 1)),
        ring(makeCurve(polygon(5, 1, {3, 0, 0}, {1, 0, 0}, {0, 1, 0}), false));
    int32_t members = 0;
    Command command;
    command.body = [&] {
        GEN3D* const objects[] = {cube.object, ring.object, nullptr};
        GEN3D* group = Group_GEN3D(objects);
        GEN3D* copy = Copy_GEN3D(group);
        GEN3D** parts = Ungroup_GEN3D(copy);
        members = 0;
        for (int32_t i = 0; parts != nullptr && parts[i] != nullptr; ++i) {
            ++members;
            Free_GEN3D(parts[i]);
        }
        Free(parts);
        Free_GEN3D(copy);
        Free_GEN3D(group);
    };
    command.operands = {cube.object, ring.object};
    command.expectSucceeded = [&] { EXPECT_EQ(members, 2); };
    test.prove(command);
}

// A copy of a sphere framed by the view and projected: every point in sight, and the point nearest the eye
// used by some facets.
void viewFraming(Faults& test) {
    ASSERT_NE(PUSH_VIEW(), nullptr);
    New_view(640, 480, nullptr);
    const Owned sphere(booltest::sphere(2, 12, 6, booltest::Pose{{0, 0, 0}, {10, -4, 3}}));
    bool inSight = false;
    int32_t nearFacets = 0;
    Command command;
    command.body = [&] {
        GEN3D* copy = Copy_GEN3D(sphere.object);
        GEN3D* framed[] = {copy, nullptr};
        Make_recul(framed);
        Project_GEN3D(copy);
        inSight = true;
        for (int32_t i = 0; i < copy->mesh.pointCount; ++i)
            inSight = inSight && Is_point_visible(&copy->mesh.points[i]);
        int32_t* near = Proche_F_O(copy);
        nearFacets = near != nullptr ? near[0] : 0;
        Free(near);
        Free_GEN3D(copy);
    };
    command.operands = {sphere.object};
    command.expectSucceeded = [&] {
        EXPECT_TRUE(inSight);
        EXPECT_GE(nearFacets, 3);
    };
    test.prove(command);
    PULL_VIEW();
}

// A capped straight extrusion of a closed square of side 2 by 3: a prism of volume 12.
void extrusion(Faults& test) {
    const Owned square(makeCurve({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, false));
    double volume = 0;
    Command command;
    command.body = [&] {
        GEN3D* prism = Extrude(square.object, 3.0, AXIS_Z, 1);
        volume = prism != nullptr ? std::fabs(volumeOfTree(prism)) : 0;
        Free_GEN3D(prism);
    };
    command.operands = {square.object};
    command.expectSucceeded = [&] { EXPECT_NEAR(volume, 12, 1e-3); };
    test.prove(command);
}

// A closed section carried along an open path by `carry`: a consistently wound surface of at least `facets`
// facets.
void carriedSection(Faults& test, const std::vector<POINT3D>& outline, const std::vector<POINT3D>& along,
                    GEN3D* (*carry)(const GEN3D*, const GEN3D*), int32_t facets) {
    const Owned section(makeCurve(outline, false)), path(makeCurve(along, true));
    Leaves surface;
    Command command;
    command.body = [&] {
        GEN3D* result = carry(section.object, path.object);
        surface = leavesOf(result, {false, true});
        Free_GEN3D(result);
    };
    command.operands = {section.object, path.object};
    command.expectSucceeded = [&] {
        EXPECT_TRUE(surface.sound);
        EXPECT_GE(surface.facets, facets);
    };
    test.prove(command);
}

// A hexagon swept along a bent path with mitred frames, growing to twice its size: 6 quads per segment.
void sweep(Faults& test) {
    carriedSection(
        test, polygon(6, 1, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}), {{0, 0, 0}, {0, 0, 2}, {1, 0, 4}, {3, 0, 5}},
        [](const GEN3D* section, const GEN3D* path) { return Sweep_GEN3D(section, path, 0x2, 2.0); }, 6 * 3);
}

// A square section carried along a guide that widens it: 4 quads per segment at least.
void guidedExtrusion(Faults& test) {
    carriedSection(
        test, {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}, {{1, 0, 0}, {1.5f, 0, 1}, {2, 0, 2}},
        [](const GEN3D* section, const GEN3D* guide) { return Extrude_GEN3D(section, guide, nullptr); }, 4 * 2);
}

// The closed shell between a flat 3 x 2 grid and its offset by 0.5: volume 3.
void thickness(Faults& test) {
    const Owned grid(modelling_test::makeGrid(3, 2));
    double volume = 0;
    Leaves shell;
    Command command;
    command.body = [&] {
        GEN3D* result = Thick_GEN3D(grid.object, 0.5, 0, 1);
        shell = leavesOf(result, {true, true});
        volume = result != nullptr ? std::fabs(volumeOfTree(result)) : 0;
        Free_GEN3D(result);
    };
    command.operands = {grid.object};
    command.expectSucceeded = [&] {
        EXPECT_EQ(shell.count, 1);
        EXPECT_TRUE(shell.sound);
        EXPECT_NEAR(volume, 3, 1e-4);
    };
    test.prove(command);
}

// Three closed squares stacked along z, lofted as an open sequence: a tube of 3 x 4 points and 2 x 4 quads.
void loft(Faults& test) {
    GEN3D* rings[4] = {};
    for (int k = 0; k < 3; ++k) {
        rings[k] = makeCurve(polygon(4, 1 + 0.2 * k, {0, 0, float(k)}, {1, 0, 0}, {0, 1, 0}), false);
    }
    const Owned group(Group_GEN3D(rings));
    for (int k = 0; k < 3; ++k) Free_GEN3D(rings[k]);
    int32_t points = 0, facets = 0;
    bool wound = false;
    Command command;
    command.body = [&] {
        uint8_t winding = 0;
        GEN3D* tube = Geode(group.object, 1, &winding);
        points = tube != nullptr ? tube->mesh.pointCount : 0;
        facets = tube != nullptr ? tube->mesh.facetCount : 0;
        wound = tube != nullptr && dvxtest::meshIsSound(tube, {false, true});
        Free_GEN3D(tube);
    };
    command.operands = {group.object};
    command.expectSucceeded = [&] {
        EXPECT_EQ(points, 12);
        EXPECT_EQ(facets, 8);
        EXPECT_TRUE(wound);
    };
    test.prove(command);
}

// Two unit cubes side by side welded into one mesh: their shared face's points are merged, 12 points in all.
void weld(Faults& test) {
    const Owned left(booltest::box(0, 0, 0, 1, 1, 1)), right(booltest::box(1, 0, 0, 2, 1, 1));
    int32_t points = 0;
    Command command;
    command.body = [&] {
        GEN3D* objects[] = {left.object, right.object};
        GEN3D** welded = Weld_REP3D(objects, 2);
        points = welded != nullptr && welded[0] != nullptr ? welded[0]->mesh.pointCount : 0;
        for (int32_t i = 0; welded != nullptr && welded[i] != nullptr; ++i) Free_GEN3D(welded[i]);
        Free(welded);
    };
    command.operands = {left.object, right.object};
    command.expectSucceeded = [&] { EXPECT_EQ(points, 12); };
    test.prove(command);
}

// The unit cube, each face with its own four points (24 in all) when `apart`, faces 1 and 4 turned inside out
// when `reversed`.
GEN3D* cubeToRepair(bool apart, bool reversed) {
    std::vector<POINT3D> points;
    std::vector<std::vector<int32_t>> facets;
    if (!apart) {
        for (int i = 0; i < 8; ++i) points.push_back(repair_test::cubeCorner(i));
    }
    for (int f = 0; f < 6; ++f) {
        const int* corners = repair_test::cubeFaces()[f];
        std::vector<int32_t> facet;
        for (int k = 0; k < 4; ++k) {
            if (apart) {
                facet.push_back(static_cast<int32_t>(points.size()));
                points.push_back(repair_test::cubeCorner(corners[k]));
            } else {
                facet.push_back(corners[k]);
            }
        }
        if (reversed && (f == 1 || f == 4)) std::reverse(facet.begin(), facet.end());
        facets.push_back(facet);
    }
    return repair_test::makeShape(points, facets);
}

// An edit of one of the scene's objects in place: the object is made again before each run (outside every table,
// as the scene's objects are), must be sound after a raise, and passes `check` after a whole run.
void editInPlace(Faults& test, GEN3D* (*make)(), void (*edit)(GEN3D*), std::function<void(const GEN3D*)> check) {
    GEN3D* object = nullptr;
    Command command;
    command.reset = [&] {
        freeSceneObject(test, object);
        object = make();
        garbyValidGEN3D(object, test.testTable(), nullptr);
        command.changed = {object};
    };
    command.body = [&] { edit(object); };
    command.expectSucceeded = [&] { check(object); };
    test.prove(command);
    freeSceneObject(test, object);
}

using Edit = std::function<void(GEN3D*)>;

// Edits made in turn, in one command, on one of the scene's objects (made again before each run, outside every
// table): after a raise the object holds no block of any table, and each of its shapes and curves is as it was
// before the command or as one of the edits that finished left it; a whole run leaves it as the edits made one
// command each do, and passes `check`.
void editsInOneCommand(Faults& test, GEN3D* (*make)(), const std::vector<Edit>& edits,
                       const std::function<void(const GEN3D*)>& check) {
    GEN3D* object = nullptr;
    Command command;
    const auto remake = [&] {
        freeSceneObject(test, object);
        object = make();
        garbyValidGEN3D(object, test.testTable(), nullptr);
        command.changed = {object};
    };
    // The states each shape or curve passes through, the edits made one command each.
    const auto noteStage = [&] {
        std::vector<const GEN3D*> parts;
        leaves(object, parts);
        command.stages.resize(parts.size());
        for (size_t i = 0; i < parts.size(); ++i) command.stages[i].emplace_back(parts[i]);
    };
    remake();
    noteStage();
    for (const Edit& edit : edits) {
        ASSERT_FALSE(test.run([&] { edit(object); }).raised) << eventerror;
        ASSERT_TRUE(outsideEveryTable(object));
        noteStage();
    }
    const Snapshot expected(object);
    command.reset = remake;
    command.body = [&] {
        for (const Edit& edit : edits) edit(object);
    };
    command.expectSucceeded = [&] {
        EXPECT_TRUE(Snapshot(object) == expected) << "one command gave another result than several";
        check(object);
    };
    test.prove(command);
    freeSceneObject(test, object);
}

// The mesh builders on the cube: a point selected (its marks made), a point added, a triangle on it (two new edges)
// and an edge of its own, all in one command.
void meshBuildersInPlace(Faults& test) {
    editsInOneCommand(
        test, [] { return cubeToRepair(false, false); },
        {[](GEN3D* cube) { EXPECT_TRUE(Ajoute_point_occur(cube, &cube->mesh.points[3])); },
         [](GEN3D* cube) {
             const POINT3D apex{0.5, 0.5, 3};
             EXPECT_EQ(Cree_point_forme(cube, &apex), 8);
         },
         [](GEN3D* cube) {
             const int32_t triangle[] = {0, 1, 8};
             Cree_facette_forme(cube, 3, triangle);
         },
         [](GEN3D* cube) { Cree_arete_forme(cube, 2, 8); }},
        [](const GEN3D* cube) {
            EXPECT_EQ(cube->mesh.pointCount, 9);
            EXPECT_EQ(cube->mesh.facetCount, 7);
            EXPECT_EQ(cube->mesh.edgeCount, 12 + 3);
            EXPECT_EQ(cube->mesh.selection.count, 1);
            EXPECT_TRUE(dvxtest::meshIsSound(cube));
        });
}

// A group of two NURBS curves, a circle and an open curve, sampled at 4 steps a span.
GEN3D* twoNurbsCurves() {
    const POINT3D centre{0, 0, 0}, start{2, 0, 0};
    const std::vector<POINT3D> controls = {{0, 0, 1}, {1, 2, 1}, {3, 2, 2}, {4, 0, 2}, {6, 1, 3}};
    GEN3D* const curves[] = {Cercle_NURBS_to_REP3D(&centre, &start, 4, PLANE_XY),
                             NURBS_to_REP3D_2(Creer_NURBS(3, controls.data(), 5), 4), nullptr};
    GEN3D* group = Group_GEN3D(curves);
    Free_GEN3D(curves[0]);
    Free_GEN3D(curves[1]);
    return group;
}

GEN3D* secondChild(GEN3D* group) {
    return group->firstChild->next;
}

// The shapes that follow their NURBS records, edited in place: both sampled again at another density (Update_Forme
// rebuilds when the count changes, Update_Forme_Topo_Diff always), a control point selected, then the circle cut
// loose from its record (its closing repeat goes) and the marks of the two given by the deformation tools.
void nurbsShapesInPlace(Faults& test) {
    editsInOneCommand(
        test, twoNurbsCurves,
        {[](GEN3D* group) {
             for (GEN3D* c = group->firstChild; c != nullptr; c = c->next) c->mesh.uCount = 6;
             Update_Forme(group);
         },
         [](GEN3D* group) {
             for (GEN3D* c = group->firstChild; c != nullptr; c = c->next) c->mesh.uCount = 3;
             Update_Forme_Topo_Diff(group);
         },
         [](GEN3D* group) { EXPECT_TRUE(Ajoute_point_occur(group->firstChild, &group->firstChild->mesh.points[2])); },
         [](GEN3D* group) { Libere_nurbs(group->firstChild); },
         [](GEN3D* group) { EXPECT_NE(NFFDAllocTags(group), nullptr); }},
        [](const GEN3D* group) {
            const GEN3D* circle = group->firstChild;
            const GEN3D* open = secondChild(const_cast<GEN3D*>(group));
            EXPECT_EQ(circle->mesh.nurbs, nullptr);
            EXPECT_NE(open->mesh.nurbs, nullptr);
            // Four quarter spans of three steps: 12 samples once the closing repeat is gone.
            EXPECT_EQ(circle->mesh.pointCount, 12);
            for (int32_t k = 0; k < circle->mesh.pointCount; ++k)
                EXPECT_NEAR(std::hypot(circle->mesh.points[k].x, circle->mesh.points[k].y), 2, 1e-5);
            EXPECT_EQ(open->mesh.pointCount, 2 * 3 + 1);
            EXPECT_NE(open->mesh.selection.marks, nullptr);
            EXPECT_TRUE(dvxtest::meshIsSound(group));
        });
}

// A repair in place: afterwards `points` points and `facets` facets (0: any number), closed, consistently wound
// and enclosing `volume`.
void repairInPlace(Faults& test, GEN3D* (*make)(), void (*repair)(GEN3D*), int32_t points, int32_t facets,
                   double volume) {
    editInPlace(test, make, repair, [=](const GEN3D* shape) {
        if (points > 0) {
            EXPECT_EQ(shape->mesh.pointCount, points);
        }
        if (facets > 0) {
            EXPECT_EQ(shape->mesh.facetCount, facets);
        }
        EXPECT_TRUE(dvxtest::meshIsSound(shape, {true, true}));
        EXPECT_NEAR(dvxtest::signedVolume(shape), volume, 1e-5);
    });
}

// Merging the coincident points of a cube stored face by face closes it.
void topologyCleaning(Faults& test) {
    repairInPlace(
        test, [] { return cubeToRepair(true, false); }, [](GEN3D* cube) { cleanTopology(cube, 0, 1e-4); }, 8, 6, 1);
}

// Orienting the facets of a cube with two faces inside out turns them back.
void facetOrientation(Faults& test) {
    repairInPlace(
        test, [] { return cubeToRepair(false, true); }, [](GEN3D* cube) { Orient_Facets_GEN3D(cube, -1, nullptr); }, 8,
        6, 1);
}

// The unit cube with every face cut in two triangles along a diagonal.
GEN3D* triangulatedCube() {
    std::vector<POINT3D> points;
    for (int i = 0; i < 8; ++i) points.push_back(repair_test::cubeCorner(i));
    std::vector<std::vector<int32_t>> facets;
    for (const auto& c : repair_test::cubeFaces()) {
        facets.push_back({c[0], c[1], c[2]});
        facets.push_back({c[0], c[2], c[3]});
    }
    return repair_test::makeShape(points, facets);
}

// Merging coplanar neighbours gives the cube its six square faces back.
void coplanarMerge(Faults& test) {
    repairInPlace(test, triangulatedCube, KillCoplanarEdges, 8, 6, 1);
}

// The unit cube with a point in the middle of each side of its top face, in both facets along that side.
GEN3D* cubeWithSidePoints() {
    std::vector<POINT3D> points;
    for (int i = 0; i < 8; ++i) points.push_back(repair_test::cubeCorner(i));
    // Top face corners 4, 5, 7, 6; the middles of sides 4-5, 5-7, 7-6, 6-4 are points 8 to 11.
    const int top[4] = {4, 5, 7, 6};
    for (int k = 0; k < 4; ++k) {
        const POINT3D a = points[top[k]], b = points[top[(k + 1) % 4]];
        points.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2});
    }
    std::vector<std::vector<int32_t>> facets = {{0, 2, 3, 1}, {4, 8, 5, 9, 7, 10, 6, 11}};
    // The sides: 0-1-5-4 holds 4-5 (middle 8), 1-3-7-5 holds 5-7 (9), 3-2-6-7 holds 7-6 (10), 2-0-4-6 holds 6-4 (11).
    facets.push_back({0, 1, 5, 8, 4});
    facets.push_back({1, 3, 7, 9, 5});
    facets.push_back({3, 2, 6, 10, 7});
    facets.push_back({2, 0, 4, 11, 6});
    return repair_test::makeShape(points, facets);
}

// Removing the points that only split a straight side leaves the eight corners.
void straightSidePoints(Faults& test) {
    repairInPlace(test, cubeWithSidePoints, KillColinearEdges, 8, 6, 1);
}

// An L-shaped prism (outline of area 3, height 1) whose two L faces are not convex.
GEN3D* lPrism() {
    return booltest::prism({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 0, 1);
}

// Splitting the L faces into convex pieces keeps the volume.
void convexSplit(Faults& test) {
    repairInPlace(
        test, lPrism, [](GEN3D* prism) { Convexify_GEN3D(prism, 0); }, 0, 0, 3);
}

// A square of side 10 with a triangular hole of area 1, held by one facet that reaches the hole by a long bridge.
GEN3D* squareWithHole() {
    return meshtest::makeShape({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {6, 6, 0}, {7, 6, 0}, {8, 8, 0}},
                               {{0, 4, 6, 5, 4, 0, 1, 2, 3}});
}

// Rewriting the holed facet with its shortest bridge keeps its area.
void canonicalHoledFacets(Faults& test) {
    editInPlace(test, squareWithHole, CanonizeFacets, [](const GEN3D* square) {
        EXPECT_EQ(square->mesh.facetCount, 1);
        EXPECT_NEAR(dvxtest::surfaceArea(square), 99, 1e-4);
        EXPECT_TRUE(dvxtest::meshIsSound(square));
    });
}

// The unit cube and one point that no facet uses.
GEN3D* cubeWithStrayPoint() {
    GEN3D* cube = cubeToRepair(false, false);
    const POINT3D stray{5, 5, 5};
    Cree_point_forme(cube, &stray);
    return cube;
}

// Removing the stray point leaves the cube.
void pointRemoval(Faults& test) {
    repairInPlace(
        test, cubeWithStrayPoint, [](GEN3D* cube) { RemoveOnePoint(cube, 8); }, 8, 6, 1);
}

// Removing the top face of the cube leaves an open box of five faces.
void facetRemoval(Faults& test) {
    editInPlace(
        test, [] { return cubeToRepair(false, false); },
        [](GEN3D* cube) {
            int32_t* top = cube->mesh.facets + 5;  // the second facet, {4, 5, 7, 6}
            KillFacetsREP3D(cube, &top, 1);
        },
        [](const GEN3D* box) {
            EXPECT_EQ(box->mesh.facetCount, 5);
            EXPECT_TRUE(dvxtest::meshIsSound(box, {false, true}));
        });
}

// Removing a corner of the cube with its three faces closes the hole with one facet along its six-point border.
void cornerRemoval(Faults& test) {
    editInPlace(
        test, [] { return cubeToRepair(false, false); },
        [](GEN3D* cube) {
            const int32_t corner = 7;
            KillPtsGenFacetsREP3D(cube, &corner, 1);
        },
        [](const GEN3D* cube) {
            EXPECT_EQ(cube->mesh.pointCount, 7);
            EXPECT_EQ(cube->mesh.facetCount, 4);
            EXPECT_TRUE(dvxtest::meshIsSound(cube, {true, false}));
        });
}

// The edges of a cube whose edge list was dropped, built again from its facets: twelve.
void edgeRebuild(Faults& test) {
    editInPlace(
        test,
        [] {
            GEN3D* cube = cubeToRepair(false, false);
            Free(cube->mesh.edges);
            cube->mesh.edges = nullptr;
            cube->mesh.edgeCount = 0;
            return cube;
        },
        Cree_aretes_forme,
        [](const GEN3D* cube) {
            EXPECT_EQ(cube->mesh.edgeCount, 12);
            EXPECT_TRUE(dvxtest::meshIsSound(cube, {true, true}));
        });
}

// Rebuilding the edges of a cube that has them: the new list replaces the old one, which the scene's object owns
// outside every table.
void edgeRebuildInPlace(Faults& test) {
    editInPlace(
        test, [] { return cubeToRepair(false, false); }, Cree_aretes_forme,
        [](const GEN3D* cube) {
            EXPECT_EQ(cube->mesh.edgeCount, 12);
            EXPECT_TRUE(dvxtest::meshIsSound(cube, {true, true}));
        });
}

// A flat NURBS grid merged into one facet loses its straight-side points: the patch no longer describes the points
// and is dropped, its record freed though the scene's object is outside every table.
void nurbsGridFlattening(Faults& test) {
    editInPlace(
        test,
        [] {
            const POINT3D origin{0, 0, 0};
            GEN3D* grid = Update_Grille_To_NURBS(&origin, 1, 1, 3, 3, PLANE_XY);
            KillCoplanarEdges(grid);
            EXPECT_NE(grid->mesh.patch, nullptr) << "the merge keeps the points, and the patch with them";
            return grid;
        },
        KillColinearEdges,
        [](const GEN3D* grid) {
            EXPECT_EQ(grid->mesh.patch, nullptr);
            EXPECT_EQ(grid->mesh.facetCount, 1);
            EXPECT_NEAR(dvxtest::surfaceArea(grid), 4, 1e-4);
        });
}

// The crease flags of the cube at 30 degrees, then their transfer to the 3-byte records of the smoothing, in one
// command: every edge of a cube is a crease.
void creaseFlags(Faults& test) {
    editsInOneCommand(
        test, [] { return cubeToRepair(false, false); },
        {[](GEN3D* cube) {
             Smooth_angle(cube, M_PI - 30 * M_PI / 180);
             ASSERT_NE(cube->mesh.breaks, nullptr);
             for (int32_t e = 0; e < cube->mesh.edgeCount; ++e) {
                 EXPECT_EQ(cube->mesh.breaks[2 * e], 1) << e;
                 EXPECT_EQ(cube->mesh.breaks[2 * e + 1], 1) << e;
             }
         },
         [](GEN3D* cube) {
             int32_t** facetEdges = nullptr;
             int32_t** edgeFacets = nullptr;
             Voisinage_aretes_facettes(cube, &facetEdges, &edgeFacets);
             Transfert_cassures(cube, facetEdges, edgeFacets);
             for (int32_t** table : {facetEdges, edgeFacets}) {
                 if (table != nullptr) Free(table[0]);
                 Free(table);
             }
         }},
        [](const GEN3D* cube) {
            EXPECT_EQ(cube->mesh.uCount, 3);
            ASSERT_NE(cube->mesh.breaks, nullptr);
            // Every corner's three edges are creases: each edge keeps its record's first byte and breaks at both
            // ends.
            for (int32_t e = 0; e < cube->mesh.edgeCount; ++e) {
                EXPECT_EQ(cube->mesh.breaks[3 * e], 2) << e;
                EXPECT_EQ(cube->mesh.breaks[3 * e + 1], 0) << e;
                EXPECT_EQ(cube->mesh.breaks[3 * e + 2], 0) << e;
            }
            EXPECT_TRUE(dvxtest::meshIsSound(cube, {true, true}));
        });
}

// A smoothed copy of a cube without crease records, at level 3: each face becomes 3 x 3 facets of a closed,
// consistently wound surface that still passes through the corners and bulges between them, enclosing more than
// the cube and less than the sphere through its corners.
void smoothing(Faults& test) {
    const Owned cube(booltest::box(-1, -1, -1, 1, 1, 1));
    double volume = 0;
    int32_t facets = 0, corners = 0;
    bool closed = false;
    Command command;
    command.body = [&] {
        GEN3D* smooth = Smooth_GEN3D(cube.object, 3);
        closed = smooth != nullptr && dvxtest::meshIsSound(smooth, {true, true});
        facets = smooth != nullptr ? smooth->mesh.facetCount : 0;
        corners = 0;
        for (int32_t i = 0; smooth != nullptr && i < smooth->mesh.pointCount; ++i) {
            const POINT3D& p = smooth->mesh.points[i];
            corners +=
                std::fabs(std::fabs(p.x) - 1) + std::fabs(std::fabs(p.y) - 1) + std::fabs(std::fabs(p.z) - 1) < 1e-5;
        }
        volume = smooth != nullptr ? std::fabs(dvxtest::signedVolume(smooth)) : 0;
        Free_GEN3D(smooth);
    };
    command.operands = {cube.object};
    command.expectSucceeded = [&] {
        EXPECT_TRUE(closed);
        EXPECT_EQ(facets, 6 * 9);
        EXPECT_EQ(corners, 8);
        EXPECT_GT(volume, 8);
        EXPECT_LT(volume, 4.0 / 3.0 * M_PI * std::pow(3.0, 1.5));
    };
    test.prove(command);
}

// The mesh that `make` builds from the operands: `count` checks its point count, and every point lies on the
// surface from which `distance` measures it.
void meshOnSurface(Faults& test, const std::function<GEN3D*()>& make,
                   const std::function<double(const POINT3D&)>& distance, const std::function<void(int32_t)>& count,
                   std::vector<const GEN3D*> operands = {}) {
    int32_t points = 0;
    double farthest = 1e9;
    Command command;
    command.body = [&] {
        GEN3D* mesh = make();
        points = mesh != nullptr ? mesh->mesh.pointCount : 0;
        farthest = 0;
        for (int32_t i = 0; i < points; ++i) farthest = std::max(farthest, distance(mesh->mesh.points[i]));
        Free_GEN3D(mesh);
    };
    command.operands = std::move(operands);
    command.expectSucceeded = [&] {
        count(points);
        EXPECT_LT(farthest, 1e-4);
    };
    test.prove(command);
}

// A Coons mesh of four straight sides of the rectangle [0, 4] x [0, 3] at z = 5: 5 x 4 points in that plane.
void coonsSurface(Faults& test) {
    auto side = [](POINT3D from, POINT3D to, int count) {
        std::vector<POINT3D> points;
        for (int k = 0; k < count; ++k) {
            const float t = float(k) / float(count - 1);
            points.push_back(
                {from.x + t * (to.x - from.x), from.y + t * (to.y - from.y), from.z + t * (to.z - from.z)});
        }
        return makeCurve(points, true);
    };
    const POINT3D a{0, 0, 5}, b{4, 0, 5}, c{4, 3, 5}, d{0, 3, 5};
    const Owned ab(side(a, b, 5)), bc(side(b, c, 4)), cd(side(c, d, 5)), da(side(d, a, 4));
    GEN3D* curves[] = {ab.object, bc.object, cd.object, da.object};
    meshOnSurface(
        test, [&] { return Forme_Coons(curves, 4, 1, 1); }, [](const POINT3D& p) { return std::fabs(p.z - 5.0); },
        [](int32_t points) { EXPECT_EQ(points, 5 * 4); }, {ab.object, bc.object, cd.object, da.object});
}

// A NURBS sphere sampled into a mesh: every sample lies on the sphere.
void nurbsSampling(Faults& test) {
    const POINT3D centre{1, -2, 3};
    meshOnSurface(
        test, [&] { return Update_Sphere_To_NURBS(&centre, 2.5, 3); },
        [&](const POINT3D& p) { return std::fabs(modelling_test::dist(p, centre) - 2.5); },
        [](int32_t points) { EXPECT_GT(points, 20); });
}

// A NURBS curve object sampled again at another density, in place: its samples stay on the curve, whose ends
// they keep.
void nurbsResampling(Faults& test) {
    GEN3D* curve = nullptr;
    const std::vector<POINT3D> controls = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 1}, {6, 1, 2}};
    Command command;
    command.reset = [&] {
        freeSceneObject(test, curve);
        curve = NURBS_to_REP3D_2(Creer_NURBS(3, controls.data(), 5), 4);
        garbyValidGEN3D(curve, test.testTable(), nullptr);
        command.changed = {curve};
    };
    command.body = [&] { Discretise_NURBS_REP3D(curve, 9); };
    command.expectSucceeded = [&] {
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->mesh.pointCount, 2 * 9 + 1) << "two spans of nine steps";
        const POINT3D& first = curve->mesh.points[0];
        const POINT3D& last = curve->mesh.points[curve->mesh.pointCount - 1];
        EXPECT_LT(modelling_test::dist(first, controls.front()), 1e-5);
        EXPECT_LT(modelling_test::dist(last, controls.back()), 1e-5);
    };
    test.prove(command);
    freeSceneObject(test, curve);
}

// The straight NURBS curve from a through its middle to b, of the given degree.
NURBS* straightCurve(POINT3D a, POINT3D b, int32_t degree) {
    const POINT3D points[3] = {a, {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}, b};
    return Creer_NURBS(degree, points, 3);
}

// The patch that `make` builds, sampled into a mesh: more than 3 x 3 samples, all in the plane z = height.
void patchInPlane(Faults& test, const std::function<Patch_NURBS*()>& make, double height) {
    meshOnSurface(
        test, [&] { return PATCH_NURBS_to_REP3D_2(make(), 4, 4); },
        [height](const POINT3D& p) { return std::fabs(p.z - height); }, [](int32_t points) { EXPECT_GT(points, 9); });
}

// A Coons patch of four NURBS sides of the rectangle [0, 4] x [0, 3] at z = 2.
void coonsPatch(Faults& test) {
    const POINT3D a{0, 0, 2}, b{4, 0, 2}, c{4, 3, 2}, d{0, 3, 2};
    NURBS* sides[4] = {straightCurve(a, b, 2), straightCurve(b, c, 2), straightCurve(d, c, 2), straightCurve(a, d, 2)};
    patchInPlane(
        test, [&] { return Patch_Coons(sides[0], sides[1], sides[2], sides[3], COONS_LINEAR, COONS_LINEAR); }, 2);
    for (NURBS* curve : sides) Free_NURBS(curve);
}

// A Gordon patch through three straight u curves and three straight v curves of the square [0, 2]^2 at z = 1.
// The curves are of degree 1, so that the middle crossing lies at a knot of both.
void gordonSurface(Faults& test) {
    NURBS* u[3];
    NURBS* v[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = straightCurve({0, float(k), 1}, {2, float(k), 1}, 1);
        v[k] = straightCurve({float(k), 0, 1}, {float(k), 2, 1}, 1);
    }
    patchInPlane(
        test, [&] { return Gordon_Surface(u, 3, v, 3); }, 1);
    for (int k = 0; k < 3; ++k) {
        Free_NURBS(u[k]);
        Free_NURBS(v[k]);
    }
}

// The render mesh of a fresh copy of a cube in the usual mode, which the derived-data cache keeps: facets
// covering the six faces, area 6.
void renderMesh(Faults& test) {
    const Owned cube(booltest::box(0, 0, 0, 1, 1, 1));
    double area = 0;
    Command command;
    command.body = [&] {
        GEN3D* copy = Copy_GEN3D(cube.object);
        Generate* mesh = Generate_New(copy, GENERATE_USUAL, nullptr, nullptr);
        area = 0;
        for (int32_t at = 0, f = 0; mesh != nullptr && f < mesh->facetCount; ++f) {
            // Each facet as a fan about its first point.
            const int32_t n = mesh->facets[at];
            const POINT3D& o = mesh->points[mesh->facets[at + 1]];
            for (int32_t k = 2; k < n; ++k) {
                const POINT3D& p = mesh->points[mesh->facets[at + k]];
                const POINT3D& q = mesh->points[mesh->facets[at + k + 1]];
                const double u[3] = {p.x - o.x, p.y - o.y, p.z - o.z}, v[3] = {q.x - o.x, q.y - o.y, q.z - o.z};
                const double c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
                area += std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) / 2;
            }
            at += 1 + n;
        }
        Generate_Close(mesh);
        Free_GEN3D(copy);
    };
    command.operands = {cube.object};
    command.expectSucceeded = [&] { EXPECT_NEAR(area, 6, 1e-5); };
    test.prove(command);
}

// A picture written as BMP row by row and read back: the same pixels.
void pictureFile(Faults& test) {
    const int32_t width = 9, height = 7;
    std::vector<uint8_t> rows(size_t(width) * height * 3);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i * 37 + i / 5);
    const std::string path = test.files / "picture.bmp";
    bool same = false;
    Command command;
    command.body = [&] {
        PicSpool* spool = SpoolBeginPICINFO(path.c_str(), PICINFO_BMP, width, height);
        for (int32_t y = 0; y < height && spool != nullptr; ++y) SpoolRowPICINFO(spool, &rows[size_t(y) * width * 3]);
        if (spool != nullptr) SpoolClosePICINFO(spool);
        PICINFO* picture = OpenPICINFO(path.c_str(), PICINFO_BMP);
        same = picture != nullptr;
        for (int32_t y = 0; y < height && same; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                uint8_t rgb[3];
                GetPICINFO(picture, x, y, rgb);
                same = same && std::equal(rgb, rgb + 3, &rows[(size_t(y) * width + x) * 3]);
            }
        }
        FreePICINFO(picture);
    };
    command.expectSucceeded = [&] { EXPECT_TRUE(same); };
    test.prove(command);
}

// A picture written as TGA and as PICT row by row: ImageMagick reads back the same pixels.
void pictureFormats(Faults& test) {
    const int32_t width = 11, height = 5;
    std::vector<uint8_t> rows(size_t(width) * height * 3);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i < rows.size() / 2 ? 200 : i * 13);
    const std::string tga = test.files / "picture.tga", pict = test.files / "picture.pict";
    bool written = false;
    Command command;
    command.body = [&] {
        written = true;
        // No string is made here: a raise would skip its destructor.
        for (const auto& [path, format] :
             {std::pair{tga.c_str(), PICINFO_TGA}, std::pair{pict.c_str(), PICINFO_PICT}}) {
            PicSpool* spool = SpoolBeginPICINFO(path, format, width, height);
            written = written && spool != nullptr;
            for (int32_t y = 0; y < height && spool != nullptr; ++y) {
                written = SpoolRowPICINFO(spool, &rows[size_t(y) * width * 3]) && written;
            }
            if (spool != nullptr) written = SpoolClosePICINFO(spool) && written;
        }
    };
    command.expectSucceeded = [&] {
        EXPECT_TRUE(written);
        EXPECT_TRUE(media_test::magickPixels(tga) == media_test::Bytes(rows.begin(), rows.end()));
        EXPECT_TRUE(media_test::magickPixels(pict, "PICT") == media_test::Bytes(rows.begin(), rows.end()));
    };
    test.prove(command);
}

// A word set in a TrueType font read for the command: one outline group holding a curve per contour, two
// contours at least for the two letters.
void textShape(Faults& test) {
    const char* font = "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf";
    const POINT3D origin{1, 1, 0}, scale{2, 2, 2};
    int32_t curves = 0;
    Command command;
    command.body = [&] {
        TTFONT* face = Read_TTFONT(font, 3, 1, 0x409);
        GEN3D* text = face != nullptr ? String_2_REP3D(face, "Ag", &origin, &scale) : nullptr;
        std::vector<const GEN3D*> parts;
        leaves(text, parts);
        curves = static_cast<int32_t>(parts.size());
        Free_GEN3D(text);
        Free_TTFONT(face);
    };
    command.expectSucceeded = [&] { EXPECT_GE(curves, 2); };
    test.prove(command);
}

// A movie of three frames in the codec: a RIFF AVI file that ffprobe reads with its three frames.
void movieFile(Faults& test, int32_t codec) {
    test.host().prefs.movieRate = 10;
    test.host().prefs.movieQuality = 80;
    test.host().prefs.movieCompressor = codec;
    const std::string path = test.files / "turntable.avi";
    DVX_MEMORY frame = CreateDIB(16, 8, 24, nullptr);
    auto* bytes = static_cast<uint8_t*>(dvxLockMemory(frame));
    for (int i = 0; i < 16 * 8 * 3; ++i) bytes[40 + i] = static_cast<uint8_t>(i * 7);
    dvxUnlockMemory(frame);
    bool written = false;
    Command command;
    command.body = [&] {
        Movie* movie = movieOpenMovie(path.c_str(), 0, 16, 8, 3);
        written = movie != nullptr;
        for (int32_t n = 0; n < 3 && movie != nullptr; ++n) {
            MOVIEFRAME picture{};
            picture.dib = frame;
            written = movieWriteFrame(movie, &picture, n) && written;
        }
        movieCloseMovie(movie);
    };
    command.expectSucceeded = [&] {
        EXPECT_TRUE(written);
        const std::string probe =
            "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
            "stream=nb_read_frames -of csv=p=0 '" +
            path + "' 2>/dev/null";
        FILE* pipe = popen(probe.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[64] = {};
        const bool got = fgets(line, sizeof line, pipe) != nullptr;
        pclose(pipe);
        ASSERT_TRUE(got);
        EXPECT_EQ(atoi(line), 3);
    };
    test.prove(command);
    dvxFreeMemory(frame);
}

void compressedMovie(Faults& test) {
    movieFile(test, MOVIE_CODEC_MJPG);
}

void uncompressedMovie(Faults& test) {
    movieFile(test, MOVIE_CODEC_DIB);
}

// The document of a URL fetched afresh: the given content. After a raise the host closes what the fetch left
// open, as it does at its recovery point.
void fetchOf(Faults& test, const std::string& url, const std::string& content) {
    std::string body;
    Command command;
    command.body = [&] {
        Document* doc = peers::load(url, 1);
        body = peers::body(doc);
        DestroyDocument(doc);
    };
    command.afterRaise = [] { net_close_opened(); };
    command.expectSucceeded = [&] { EXPECT_TRUE(body == content) << body.size() << " bytes fetched"; };
    test.prove(command);
}

// A local document fetched by its file:// URL.
void fileFetch(Faults& test) {
    const std::string content(3000, 'd');
    peers::writeFile(test.files / "page.txt", content);
    fetchOf(test, "file://" + test.files.path + "/page.txt", content);
}

// A document fetched from a loopback HTTP server, stored in the disk cache and served back from it.
void httpFetchThroughTheCache(Faults& test) {
    peers::HttpServer server;
    ASSERT_GT(server.port, 0);
    const std::string content(5000, 'h');
    peers::writeFile(server.root / "doc.txt", content);
    const std::string url = server.url("/doc.txt");
    std::filesystem::create_directories(test.files / "cache");
    InitCache((test.files / "cache").c_str(), 0, 0, 0, 0, nullptr);
    std::string fetched, cached;
    Command command;
    command.body = [&] {
        Document* doc = peers::load(url, 1);
        fetched = peers::body(doc);
        if (doc != nullptr) WriteCache(doc);
        DestroyDocument(doc);
        URLParts* parts = ParseURL(url.c_str());
        Document* back = ReadCache(parts);
        cached = peers::body(back);
        DestroyDocument(back);
        DestroyURLParts(parts);
    };
    command.afterRaise = [] { net_close_opened(); };
    command.expectSucceeded = [&] {
        EXPECT_TRUE(fetched == content) << fetched.size() << " bytes fetched";
        EXPECT_TRUE(cached == content) << cached.size() << " bytes from the cache";
    };
    test.prove(command);
}

// A document fetched from a loopback FTP server.
void ftpFetch(Faults& test) {
    peers::FtpServer server;
    ASSERT_GT(server.port, 0);
    const std::string content(4000, 'f');
    peers::writeFile(server.root / "file.txt", content);
    fetchOf(test, server.url("/file.txt"), content);
}

// A plug-in tool takes a copy of a scene object through the bridge, moves it and hands it back; the host's
// functions behind the slots are the library's.
GEN3D* hostCheckOut(const GEN3D* object) {
    return Copy_GEN3D(object);
}
int32_t gCheckedInPoints = 0;
void hostCheckIn(GEN3D* object) {
    gCheckedInPoints = object != nullptr ? object->mesh.pointCount : 0;
    Free_GEN3D(object);
}

void bridgeCall(Faults& test) {
    Tcl_HashTable functions;
    Tcl_InitHashTable(&functions, TCL_STRING_KEYS);
    const std::pair<const char*, void*> entries[] = {{"CheckOut_GEN3D", reinterpret_cast<void*>(hostCheckOut)},
                                                     {"CheckIn_GEN3D", reinterpret_cast<void*>(hostCheckIn)}};
    for (const auto& [name, function] : entries) {
        int isNew = 0;
        Tcl_SetHashValue(Tcl_CreateHashEntry(&functions, name, &isNew), function);
    }
    ToolsImport(&functions);
    const Owned scene(booltest::sphere(1.5, 8, 4));
    Command command;
    command.body = [&] {
        // The tool's side: it knows the host's functions only by their slots.
        auto checkOut = reinterpret_cast<GEN3D* (*)(const GEN3D*)>(_PXOV_CheckOut_GEN3D);
        auto checkIn = reinterpret_cast<void (*)(GEN3D*)>(_PXOV_CheckIn_GEN3D);
        gCheckedInPoints = 0;
        GEN3D* mine = checkOut(scene.object);
        GEN3D* smooth = Smooth_GEN3D(mine, 2);
        Free_GEN3D(mine);
        checkIn(smooth);
    };
    command.operands = {scene.object};
    command.expectSucceeded = [&] { EXPECT_GT(gCheckedInPoints, scene.object->mesh.pointCount); };
    test.prove(command);
    _PXOV_CheckOut_GEN3D = nullptr;
    _PXOV_CheckIn_GEN3D = nullptr;
    Tcl_DeleteHashTable(&functions);
}

// The host reloads its message files (a change of language), and a tool's texts come from the tool's own file.
void messageFiles(Faults& test) {
    const std::string module = test.files.path + "/tool";
    test.writeFile("module/QUEL/newmsg.dv", "@@%8@@US@@" DVXTEST_OUT_OF_MEMORY
                                            "@@\n@@%8@@FR@@Plus de memoire@@\n"
                                            "@@%9@@US@@Nine@@\n@@%9@@FR@@Neuf@@\n");
    std::filesystem::create_directories(module + "/QUEL");
    peers::writeFile(module + "/QUEL/bender.dv", "@@%5@@US@@bend@@\n@@%5@@FR@@plier@@\n");
    static TOOLRECORD record;
    record = TOOLRECORD{"Bender", "bender.so", module.c_str()};
    test.setToolRecord(&record);
    TOOLCONTEXT context{};
    context.toolId = 1;
    gTargetContext = &context;
    test.host().prefs.language = 1;
    std::string library, tool;
    int32_t started = -1;
    Command command;
    command.body = [&] {
        msgFreeMessages();
        started = msgMgr_Init();
        library = msgGetMessage((9 << 8) | MSG_KIND_LIBRARY);
        tool = msgGetMessage((5 << 8) | MSG_KIND_TOOL);
    };
    // The raise may come while the out-of-memory text itself is being loaded again.
    command.raisesWithOutOfMemory = false;
    command.expectSucceeded = [&] {
        EXPECT_EQ(started, 0);
        EXPECT_EQ(library, "Neuf");
        EXPECT_EQ(tool, "plier");
        // The raises of later commands carry the text of the language now chosen.
        test.failAllocation(1);
        EXPECT_EQ(test.run([] { Alloc(1, 16); }).text, "Plus de memoire");
    };
    test.prove(command);
    gTargetContext = nullptr;
}

// A catalogue list of the current directory read in the versioned layout: its three entries.
void catalogueList(Faults& test) {
    peers::writeFile(test.files / "CAT.LIS", "#CATLIS\n#VERS 1\nchair\n@table\n@http://host/lamp\n");
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(test.files.path.c_str()), 0);
    int32_t count = 0;
    std::string last;
    Command command;
    command.body = [&] {
        CatListEntry* entries = ioGetCatListContent(&count);
        last = entries != nullptr && count > 0 ? entries[count - 1].name : "";
        Free(entries);
    };
    command.expectSucceeded = [&] {
        EXPECT_EQ(count, 3);
        EXPECT_EQ(last, "http://host/lamp");
    };
    test.prove(command);
    EXPECT_EQ(chdir(previous), 0);
}

const Row kRows[] = {
    {"Grouping", grouping},
    {"ViewFraming", viewFraming},
    {"BooleanUnionOfTwoBoxes", booleanUnion},
    {"BooleanDifferenceOfTwoBoxes", booleanDifference},
    {"InteractiveBoolean", interactiveBoolean},
    {"PlaneCut", planeCut},
    {"Extrusion", extrusion},
    {"GuidedExtrusion", guidedExtrusion},
    {"Thickness", thickness},
    {"Loft", loft},
    {"Weld", weld},
    {"Sweep", sweep},
    {"TopologyCleaning", topologyCleaning},
    {"FacetOrientation", facetOrientation},
    {"CoplanarFacetMerge", coplanarMerge},
    {"StraightSidePointRemoval", straightSidePoints},
    {"ConvexSplit", convexSplit},
    {"CanonicalHoledFacets", canonicalHoledFacets},
    {"PointRemoval", pointRemoval},
    {"FacetRemoval", facetRemoval},
    {"CornerRemoval", cornerRemoval},
    {"EdgeRebuild", edgeRebuild},
    {"EdgeRebuildInPlace", edgeRebuildInPlace},
    {"MeshBuildersInPlace", meshBuildersInPlace},
    {"NurbsShapesInPlace", nurbsShapesInPlace},
    {"NurbsGridFlattening", nurbsGridFlattening},
    {"CreaseFlags", creaseFlags},
    {"Smoothing", smoothing},
    {"CoonsSurface", coonsSurface},
    {"NurbsSampling", nurbsSampling},
    {"NurbsResampling", nurbsResampling},
    {"CoonsPatch", coonsPatch},
    {"GordonSurface", gordonSurface},
    {"RenderMesh", renderMesh},
    {"BmpPictureWriteAndRead", pictureFile},
    {"TrueTypeTextShape", textShape},
    {"PictureTgaAndPictWrite", pictureFormats},
    {"CompressedMovieWrite", compressedMovie},
    {"UncompressedMovieWrite", uncompressedMovie},
    {"FileUrlFetch", fileFetch},
    {"HttpFetchThroughTheCache", httpFetchThroughTheCache},
    {"FtpFetch", ftpFetch},
    {"BridgeCallFromAPlugInTool", bridgeCall},
    {"MessageFileLoad", messageFiles},
    {"CatalogueList", catalogueList},
};

class EveryCommand : public Faults, public ::testing::WithParamInterface<Row> {};

TEST_P(EveryCommand, SurvivesEachRefusedAllocation) {
    GetParam().build(*this);
}

INSTANTIATE_TEST_SUITE_P(Faults, EveryCommand, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// Outside a command (no table, no alternative point) a geometry raise goes to the host's emergency exit. When the
// exit returns, the operation ends with its documented failure: one call of the exit, no block left behind, no
// bracket or recovery point changed, and the next operation works. An open curve of two points is an operand the
// engine refuses with 48899.
TEST_F(Faults, AGeometryRaiseWhoseEmergencyExitReturnsEndsTheOperation) {
    GEN3D* segment = booltest::closedCurve({{0, 0, 0}, {10, 0, 0}});
    dataSetGEN3DStatus(segment, GEN3D_OPEN, true);
    GEN3D* a = booltest::box(0, 0, 0, 1, 1, 1);
    GEN3D* b = booltest::box(0.5, 0, 0, 1.5, 1, 1);
    const int32_t blocks = garbyBlockCount(), tables = garbyTableCount();
    gGarbage = nullptr;
    clearSlotCalls();
    EXPECT_EQ(boolGEN3DwithGEN3D2(segment, a, BOOL_UNION), nullptr);
    int32_t count = -1;
    EXPECT_EQ(boolGEN3DwithGEN3D(segment, a, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(slotCallCount("Emergency_exit"), 2);
    for (const dvxtest::SlotCall& call : slotCalls()) {
        if (call.slot == "Emergency_exit") {
            EXPECT_EQ(call.text, std::string(msgGetMessage(48899)) + "|garbymgr");
        }
    }
    EXPECT_EQ(gGarbage, nullptr);
    EXPECT_EQ(gStrataUse, 0);
    EXPECT_EQ(garbySafeDepth(), 0);
    EXPECT_EQ(garbyBlockCount(), blocks) << "the failed operations left blocks behind";
    EXPECT_EQ(garbyTableCount(), tables);
    GEN3D* both = boolGEN3DwithGEN3D2(a, b, BOOL_UNION);
    ASSERT_NE(both, nullptr);
    EXPECT_NEAR(dvxtest::signedVolume(both), 1.5, 1e-5);
    Free_GEN3D(both);
    gGarbage = testTable();
    for (GEN3D* object : {segment, a, b}) Free_GEN3D(object);
}

}  // namespace
