// Whole commands of every subsystem, each run with its n-th allocation refused for good, for every n (evenly
// sampled where a command makes many): the raise reaches the host (or the command refuses cleanly), the flush
// leaves no block behind, the objects the command read are unchanged and sound, no descriptor stays open, and
// the command then succeeds with a result checked against an independent truth.
#include <gtest/gtest.h>
#include <tcl.h>

#include <chrono>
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
#include "mesh/repair_fixtures.h"
#include "modelling/fixtures.h"
#include "plixovem.h"

namespace {

using modelling_test::leaves;
using modelling_test::makeCurve;
using modelling_test::polygon;

/// At most this many refusals are tried per command; above it the positions are spread evenly over the run.
constexpr int32_t kMostRuns = 1000;

/// The keys of the stamp every operand carries ("DVXT").
constexpr int32_t kStampKey = 0x44565854;

/// What the caller can see of an object: its points, facet list and edges, and the reference counts of its
/// stamps (a copy left behind by a raise would hold a reference). Compared before and after.
struct Snapshot {
    std::vector<POINT3D> points;
    std::vector<int32_t> facets;
    std::vector<int32_t> edges;
    std::vector<int32_t> references;

    explicit Snapshot(const GEN3D* object) {
        for (STAMP* const* stamp = object->stamps; stamp != nullptr && *stamp != nullptr; ++stamp)
            references.push_back((*stamp)->refCount);
        const REP3D& mesh = object->mesh;
        if (mesh.points != nullptr) points.assign(mesh.points, mesh.points + mesh.pointCount);
        if (mesh.facets != nullptr) facets.assign(mesh.facets, mesh.facets + mesh.facetListLength);
        if (mesh.edges != nullptr) {
            for (int32_t e = 0; e < mesh.edgeCount; ++e) {
                edges.push_back(mesh.edges[e].first);
                edges.push_back(mesh.edges[e].second);
            }
        }
    }
    bool operator==(const Snapshot& other) const {
        auto same = [](const POINT3D& a, const POINT3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
        return std::equal(points.begin(), points.end(), other.points.begin(), other.points.end(), same) &&
               facets == other.facets && edges == other.edges && references == other.references;
    }
};

/// One command of the table, made by its row's builder in the test's fixture.
struct Command {
    std::function<void()> body;             ///< the whole command: makes, uses and frees what it needs
    std::vector<const GEN3D*> operands;     ///< the scene's objects it reads, which must come through unchanged
    std::function<void()> expectSucceeded;  ///< checks what the last run without refusal gave
    std::function<void()> afterRaise;       ///< what the host does at its recovery point, besides the flush
    std::function<void()> reset;            ///< puts back what a command changes in place, before each run
    std::vector<const GEN3D*> changed;      ///< objects changed in place: sound after a raise, maybe not unchanged
    bool raisesWithOutOfMemory = true;      ///< the raise carries the out-of-memory text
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

    /// Runs the command once plainly, then with each refusal in turn, then plainly again.
    void prove(Command& command) {
        // The scene's objects belong to no command: what a command leaves in them moves out of its table.
        auto keepOutOfTables = [&] {
            for (const GEN3D* object : command.changed)
                garbyValidGEN3D(const_cast<GEN3D*>(object), testTable(), nullptr);
        };
        auto once = [&] {
            if (command.reset) command.reset();
            const dvxtest::Outcome outcome = run(command.body);
            keepOutOfTables();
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
        std::printf("%d allocations, %d refusals tried\n", total, runs);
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
            keepOutOfTables();
            EXPECT_TRUE(outcome.raised || pending) << "the refusal was swallowed";
            if (outcome.raised) {
                ++raised;
                if (command.raisesWithOutOfMemory) {
                    EXPECT_EQ(outcome.text, DVXTEST_OUT_OF_MEMORY);
                }
                if (command.afterRaise) command.afterRaise();
            }
            if (command.changed.empty()) {
                EXPECT_EQ(outcome.kept, 0) << "the command left blocks in its table";
            }
            EXPECT_EQ(garbyRecordCount(nullptr), records) << "tracked blocks left behind";
            EXPECT_EQ(garbyTableCount(), tables) << "tracking tables left behind";
            EXPECT_EQ(garbySafeDepth(), 0) << "a safe bracket left open";
            EXPECT_EQ(peers::openDescriptors(), descriptors) << "a descriptor was lost";
            for (size_t i = 0; i < command.operands.size(); ++i) {
                EXPECT_TRUE(Snapshot(command.operands[i]) == before[i]) << "operand " << i << " changed";
                EXPECT_TRUE(dvxtest::meshIsSound(command.operands[i])) << "operand " << i;
            }
            for (const GEN3D* object : command.changed) EXPECT_TRUE(dvxtest::meshIsSound(object));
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

/// A box [x0, x1] x [y0, y1] x [z0, z1] kept as one of the scene's objects until the test ends.
struct Owned {
    GEN3D* object = nullptr;
    explicit Owned(GEN3D* made) : object(made) {}
    ~Owned() { Free_GEN3D(object); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
};

double volumeOfTree(const GEN3D* tree) {
    std::vector<const GEN3D*> shapes;
    leaves(tree, shapes);
    double volume = 0;
    for (const GEN3D* shape : shapes) volume += dvxtest::signedVolume(shape);
    return volume;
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

// A hexagon swept along a bent path, growing to twice its size: one consistently wound surface.
void sweep(Faults& test) {
    const Owned section(makeCurve(polygon(6, 1, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}), false));
    const Owned path(makeCurve({{0, 0, 0}, {0, 0, 2}, {1, 0, 4}, {3, 0, 5}}, true));
    int32_t facets = 0;
    bool sound = false;
    Command command;
    command.body = [&] {
        GEN3D* swept = Sweep_GEN3D(section.object, path.object, 0x2, 2.0);
        std::vector<const GEN3D*> shapes;
        leaves(swept, shapes);
        facets = 0;
        sound = swept != nullptr;
        for (const GEN3D* shape : shapes) {
            facets += shape->mesh.facetCount;
            sound = sound && dvxtest::meshIsSound(shape, {false, true});
        }
        Free_GEN3D(swept);
    };
    command.operands = {section.object, path.object};
    command.expectSucceeded = [&] {
        EXPECT_TRUE(sound);
        EXPECT_EQ(facets, 6 * 3);
    };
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

// A repair changes the scene's object in place: the object is made again before each run (outside every table,
// as the scene's objects are), must be sound after a raise, and after a whole run is repaired: `points` points
// and `facets` facets (0: any number), closed, consistently wound and enclosing `volume`.
void repairInPlace(Faults& test, GEN3D* (*make)(), void (*repair)(GEN3D*), int32_t points, int32_t facets,
                   double volume) {
    GEN3D* shape = nullptr;
    Command command;
    command.reset = [&] {
        Free_GEN3D(shape);
        shape = make();
        garbyValidGEN3D(shape, test.testTable(), nullptr);
        command.changed = {shape};
    };
    command.body = [&] { repair(shape); };
    command.expectSucceeded = [&] {
        if (points > 0) {
            EXPECT_EQ(shape->mesh.pointCount, points);
        }
        if (facets > 0) {
            EXPECT_EQ(shape->mesh.facetCount, facets);
        }
        EXPECT_TRUE(dvxtest::meshIsSound(shape, {true, true}));
        EXPECT_NEAR(dvxtest::signedVolume(shape), volume, 1e-5);
    };
    test.prove(command);
    Free_GEN3D(shape);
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
    int32_t points = 0;
    double farthest = 1e9;
    Command command;
    command.body = [&] {
        GEN3D* mesh = Forme_Coons(curves, 4, 1, 1);
        points = mesh != nullptr ? mesh->mesh.pointCount : 0;
        farthest = 0;
        for (int32_t i = 0; i < points; ++i) farthest = std::max(farthest, std::fabs(mesh->mesh.points[i].z - 5.0));
        Free_GEN3D(mesh);
    };
    command.operands = {ab.object, bc.object, cd.object, da.object};
    command.expectSucceeded = [&] {
        EXPECT_EQ(points, 5 * 4);
        EXPECT_LT(farthest, 1e-4);
    };
    test.prove(command);
}

// A NURBS sphere sampled into a mesh: every sample lies on the sphere.
void nurbsSampling(Faults& test) {
    const POINT3D centre{1, -2, 3};
    int32_t points = 0;
    double worst = 1e9;
    Command command;
    command.body = [&] {
        GEN3D* sphere = Update_Sphere_To_NURBS(&centre, 2.5, 3);
        points = sphere != nullptr ? sphere->mesh.pointCount : 0;
        worst = 0;
        for (int32_t i = 0; i < points; ++i) {
            const POINT3D& p = sphere->mesh.points[i];
            const double r =
                std::sqrt(double(p.x - centre.x) * (p.x - centre.x) + double(p.y - centre.y) * (p.y - centre.y) +
                          double(p.z - centre.z) * (p.z - centre.z));
            worst = std::max(worst, std::fabs(r - 2.5));
        }
        Free_GEN3D(sphere);
    };
    command.expectSucceeded = [&] {
        EXPECT_GT(points, 20);
        EXPECT_LT(worst, 1e-4);
    };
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

// A movie of three compressed frames: a RIFF AVI file that ffprobe reads with its three frames.
void movieFile(Faults& test) {
    test.host().prefs.movieRate = 10;
    test.host().prefs.movieQuality = 80;
    test.host().prefs.movieCompressor = MOVIE_CODEC_MJPG;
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

// A local document fetched by its file:// URL.
void fileFetch(Faults& test) {
    const std::string content(3000, 'd');
    peers::writeFile(test.files / "page.txt", content);
    const std::string url = "file://" + test.files.path + "/page.txt";
    std::string body;
    Command command;
    command.body = [&] {
        Document* doc = peers::load(url, 1);
        body = peers::body(doc);
        DestroyDocument(doc);
    };
    command.afterRaise = [] { net_close_opened(); };
    command.expectSucceeded = [&] { EXPECT_EQ(body, content); };
    test.prove(command);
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

const Row kRows[] = {
    {"BooleanUnionOfTwoBoxes", booleanUnion},
    {"BooleanDifferenceOfTwoBoxes", booleanDifference},
    {"Extrusion", extrusion},
    {"Sweep", sweep},
    {"TopologyCleaning", topologyCleaning},
    {"FacetOrientation", facetOrientation},
    {"CoplanarFacetMerge", coplanarMerge},
    {"StraightSidePointRemoval", straightSidePoints},
    {"ConvexSplit", convexSplit},
    {"Smoothing", smoothing},
    {"CoonsSurface", coonsSurface},
    {"NurbsSampling", nurbsSampling},
    {"BmpPictureWriteAndRead", pictureFile},
    {"TrueTypeTextShape", textShape},
    {"MovieWrite", movieFile},
    {"FileUrlFetch", fileFetch},
    {"HttpFetchThroughTheCache", httpFetchThroughTheCache},
    {"BridgeCallFromAPlugInTool", bridgeCall},
    {"MessageFileLoad", messageFiles},
};

class EveryCommand : public Faults, public ::testing::WithParamInterface<Row> {};

TEST_P(EveryCommand, SurvivesEachRefusedAllocation) {
    GetParam().build(*this);
}

INSTANTIATE_TEST_SUITE_P(Faults, EveryCommand, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
