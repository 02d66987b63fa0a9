// Speed of mesh repair: topology cleaning, cleaned copies, welds, facet orientation, open sections and their
// closing, convex splits and triangulated copies, from 1,000 to 100,000 facets; the coplanar merge of a flat
// 100 x 100 grid; a capped extrusion of an outline of 1,600 and 16,000 points and a sweep of a section of 102 and
// 1,024 points. Ten times the mesh should cost about ten times the time. Release build, one core, a tracking
// table current.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_host.h"
#include "dalvex.h"
#include "scene/grid.h"

namespace {

using benchhost::Host;

// A shape of the given points and facets, with its edges.
GEN3D* shapeOf(const std::vector<POINT3D>& points, const std::vector<std::vector<int32_t>>& facets) {
    GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, nullptr);
    REP3D& mesh = shape->mesh;
    mesh.pointCount = static_cast<int32_t>(points.size());
    mesh.points = static_cast<POINT3D*>(Alloc(mesh.pointCount > 0 ? mesh.pointCount : 1, sizeof(POINT3D)));
    std::copy(points.begin(), points.end(), mesh.points);
    std::vector<int32_t> list;
    for (const auto& f : facets) {
        list.push_back(static_cast<int32_t>(f.size()));
        list.insert(list.end(), f.begin(), f.end());
    }
    mesh.facets = static_cast<int32_t*>(Alloc(static_cast<int32_t>(list.size()), sizeof(int32_t)));
    std::copy(list.begin(), list.end(), mesh.facets);
    mesh.facetListLength = static_cast<int32_t>(list.size());
    mesh.facetCount = static_cast<int32_t>(facets.size());
    Cree_aretes_forme(shape);
    Update_Box_GEN3D(shape);
    return shape;
}

// A closed box whose six faces are n x n grids of quads, turned off the axes. With `loose`, every face has its
// own points (the seams are coincident points, as a boolean leaves them); `reversed` winds every other quad the
// wrong way.
GEN3D* gridBox(int64_t quads, bool loose, bool reversed) {
    const int n = static_cast<int>(std::lround(std::sqrt(double(quads) / 6)));
    GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, nullptr);
    ADDFACES* builder = loose ? nullptr : dataBeginAddFaces(shape);
    std::vector<POINT3D> points;
    std::vector<std::vector<int32_t>> looseFacets;
    const auto turned = [](double x, double y, double z) {
        // A fixed turn about (1, 2, 3), so that nothing lies along an axis.
        const double c = std::cos(0.7), s = std::sin(0.7), l = std::sqrt(14.0);
        const double kx = 1 / l, ky = 2 / l, kz = 3 / l, d = kx * x + ky * y + kz * z;
        const double cx = ky * z - kz * y, cy = kz * x - kx * z, cz = kx * y - ky * x;
        return POINT4D{float(x * c + cx * s + kx * d * (1 - c)), float(y * c + cy * s + ky * d * (1 - c)),
                       float(z * c + cz * s + kz * d * (1 - c)), 1};
    };
    for (int face = 0; face < 6; ++face) {
        const int axis = face / 2;
        const bool high = face % 2 == 1;
        const auto at = [&](int i, int j) {
            double p[3];
            p[axis] = high ? n : 0;
            p[(axis + 1) % 3] = high ? i : j;
            p[(axis + 2) % 3] = high ? j : i;
            return turned(p[0], p[1], p[2]);
        };
        const int32_t base = static_cast<int32_t>(points.size());
        if (loose)
            for (int i = 0; i <= n; ++i)
                for (int j = 0; j <= n; ++j) {
                    const POINT4D q = at(i, j);
                    points.push_back({q.x, q.y, q.z});
                }
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                POINT4D quad[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
                int32_t index[4] = {base + i * (n + 1) + j, base + (i + 1) * (n + 1) + j,
                                    base + (i + 1) * (n + 1) + j + 1, base + i * (n + 1) + j + 1};
                if (reversed && (i + j) % 2 == 1) {
                    std::swap(quad[1], quad[3]);
                    std::swap(index[1], index[3]);
                }
                if (loose) {
                    looseFacets.push_back({index[0], index[1], index[2], index[3]});
                } else {
                    dataAddFaces(builder, quad, 4);
                }
            }
    }
    if (!loose) {
        dataCloseAddFaces(builder, nullptr);
        return shape;
    }
    Free_GEN3D(shape);
    return shapeOf(points, looseFacets);
}

void CleanTopology(benchmark::State& state) {
    Host host;
    for (auto _ : state) {
        state.PauseTiming();
        GEN3D* shape = gridBox(state.range(0), true, false);
        state.ResumeTiming();
        cleanTopology(shape, 0, 0.001);
        benchmark::DoNotOptimize(shape->mesh.pointCount);
        state.PauseTiming();
        Free_GEN3D(shape);
        state.ResumeTiming();
    }
}
BENCHMARK(CleanTopology)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void OrientFacetsOutward(benchmark::State& state) {
    Host host;
    GEN3D* shape = gridBox(state.range(0), false, true);
    for (auto _ : state) {
        Invert_Faces_GEN3D(shape);
        Orient_Facets_GEN3D(shape, -1, nullptr);
        benchmark::DoNotOptimize(shape->mesh.facets[1]);
    }
    Free_GEN3D(shape);
}
BENCHMARK(OrientFacetsOutward)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void KillCoplanarEdgesFlatGrid(benchmark::State& state) {
    Host host;
    for (auto _ : state) {
        state.PauseTiming();
        GEN3D* shape = scene_test::makeGrid(100, 100);
        state.ResumeTiming();
        KillCoplanarEdges(shape);
        benchmark::DoNotOptimize(shape->mesh.facetCount);
        state.PauseTiming();
        Free_GEN3D(shape);
        state.ResumeTiming();
    }
}
BENCHMARK(KillCoplanarEdgesFlatGrid)->Unit(benchmark::kMillisecond);

bool closedAndWound(const GEN3D* shape);

// The loose box (every face its own points) as a cleaned copy: the seams' coincident points merged.
void CleanedCopy(benchmark::State& state) {
    Host host;
    GEN3D* shape = gridBox(state.range(0), true, false);
    for (auto _ : state) {
        GEN3D* clean = CleanUp_forme(shape, 0);
        benchmark::DoNotOptimize(clean->mesh.pointCount);
        Free_GEN3D(clean);
    }
    Free_GEN3D(shape);
}
BENCHMARK(CleanedCopy)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The two halves of a sphere of radius 0.1 (facets of every size down to a few millionths of a square unit)
// welded into one closed sphere.
void WeldSphereHalves(benchmark::State& state) {
    Host host;
    // Creer_sphere(r, a) has (2a - 2)^2 / 2 facets.
    const int32_t a = static_cast<int32_t>(std::lround(std::sqrt(2.0 * double(state.range(0))) / 2 + 1));
    const POINT3D centre{0, 0, 0};
    GEN3D* sphere = Creer_sphere(0.1, a, &centre, 4);
    const REP3D& mesh = sphere->mesh;
    const std::vector<POINT3D> points(mesh.points, mesh.points + mesh.pointCount);
    std::vector<std::vector<int32_t>> parts[2];
    for (int32_t at = 0, f = 0; f < mesh.facetCount; ++f, at += 1 + mesh.facets[at])
        parts[f < mesh.facetCount / 2 ? 0 : 1].emplace_back(mesh.facets + at + 1,
                                                            mesh.facets + at + 1 + mesh.facets[at]);
    GEN3D* halves[2] = {shapeOf(points, parts[0]), shapeOf(points, parts[1])};
    int32_t facets = 0, closed = 0;
    for (auto _ : state) {
        GEN3D** weld = Weld_REP3D(halves, 2);
        facets = weld[0]->mesh.facetCount;
        state.PauseTiming();
        closed = closedAndWound(weld[0]);
        state.ResumeTiming();
        Free_GEN3D(weld[0]);
        Free(weld);
    }
    // Near the poles the rings' points come closer than the weld's 0.0003 and merge: the facets between them fold.
    state.counters["facets"] = facets;
    state.counters["input"] = mesh.facetCount;
    state.counters["closed"] = closed;
    for (GEN3D* half : halves) Free_GEN3D(half);
    Free_GEN3D(sphere);
}
BENCHMARK(WeldSphereHalves)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A box of quads whose top face has a diagonal chain of holes, each touching the next at a corner: the open
// sections listed and all closed.
GEN3D* boxWithTouchingHoles(int64_t quads) {
    GEN3D* box = gridBox(quads, false, false);
    const int n = static_cast<int>(std::lround(std::sqrt(double(quads) / 6)));
    // The last face built is the high z face; its quads come last, n x n of them, row by row.
    const REP3D& mesh = box->mesh;
    std::vector<std::vector<int32_t>> kept;
    const int32_t top = mesh.facetCount - n * n;
    for (int32_t at = 0, f = 0; f < mesh.facetCount; ++f, at += 1 + mesh.facets[at]) {
        const int32_t cell = f - top, row = cell / n;
        if (cell >= 0 && row == cell % n && row % 2 == 0 && row > 0 && row < n - 1) continue;
        kept.emplace_back(mesh.facets + at + 1, mesh.facets + at + 1 + mesh.facets[at]);
    }
    GEN3D* shape = shapeOf({mesh.points, mesh.points + mesh.pointCount}, kept);
    Free_GEN3D(box);
    return shape;
}

void CloseTouchingHoles(benchmark::State& state) {
    Host host;
    GEN3D* shape = boxWithTouchingHoles(state.range(0));
    int32_t sections = 0;
    for (auto _ : state) {
        GEN3D** open = getOpenSections(shape);
        GEN3D** closed = nullptr;
        sections = 0;
        while (open && open[sections]) ++sections;
        GEN3D* capped = closeAllSections(shape, &open, &closed);
        freeOpenSections(&open, &closed);
        benchmark::DoNotOptimize(capped->mesh.facetCount);
        Free_GEN3D(capped);
    }
    state.counters["sections"] = sections;
    Free_GEN3D(shape);
}
BENCHMARK(CloseTouchingHoles)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A closed prism over a star of n points (radii 1 and 0.5 in turn), height 1.
GEN3D* starPrism(int32_t n) {
    std::vector<POINT3D> points;
    for (int32_t level = 0; level < 2; ++level)
        for (int32_t k = 0; k < n; ++k) {
            const double a = 6.283185307179586 * k / n, r = k % 2 ? 0.5 : 1.0;
            points.push_back({float(r * std::cos(a)), float(r * std::sin(a)), float(level)});
        }
    std::vector<std::vector<int32_t>> facets(2);
    for (int32_t k = 0; k < n; ++k) {
        facets[0].push_back(n - 1 - k);
        facets[1].push_back(n + k);
    }
    for (int32_t k = 0; k < n; ++k) facets.push_back({k, (k + 1) % n, (k + 1) % n + n, k + n});
    return shapeOf(points, facets);
}

void ConvexifyStarPrism(benchmark::State& state) {
    Host host;
    GEN3D* prism = starPrism(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        GEN3D* copy = Copy_GEN3D(prism);
        state.ResumeTiming();
        Convexify_GEN3D(copy, 0);
        benchmark::DoNotOptimize(copy->mesh.facetCount);
        state.PauseTiming();
        Free_GEN3D(copy);
        state.ResumeTiming();
    }
    Free_GEN3D(prism);
}
BENCHMARK(ConvexifyStarPrism)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void TriangulateStarPrism(benchmark::State& state) {
    Host host;
    GEN3D* prism = starPrism(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        GEN3D* triangles = Trianguler_forme(prism, nullptr, nullptr, 0, 0);
        benchmark::DoNotOptimize(triangles->mesh.facetCount);
        Free_GEN3D(triangles);
    }
    Free_GEN3D(prism);
}
BENCHMARK(TriangulateStarPrism)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// A closed outline of n points (a circle with a ripple) extruded 1 along z with both ends capped.
void ExtrudeCapped(benchmark::State& state) {
    Host host;
    const int32_t n = static_cast<int32_t>(state.range(0));
    std::vector<POINT3D> outline;
    for (int32_t k = 0; k < n; ++k) {
        const double a = 6.283185307179586 * k / n, r = 1 + 0.05 * std::sin(40 * a);
        outline.push_back({float(r * std::cos(a)), float(r * std::sin(a)), 0});
    }
    GEN3D* curve = Cree_forme_courbe(outline.data(), n, 2);
    for (auto _ : state) {
        GEN3D* solid = Extrude(curve, 1, 3, 1);
        benchmark::DoNotOptimize(solid->mesh.facetCount);
        Free_GEN3D(solid);
    }
    Free_GEN3D(curve);
}
BENCHMARK(ExtrudeCapped)->Arg(1600)->Arg(16000)->Unit(benchmark::kMillisecond);

// A closed section of n points swept along a straight path of 64 points, plain or with frames (flags 4).
void SweepWideSection(benchmark::State& state, uint8_t flags) {
    Host host;
    const int32_t n = static_cast<int32_t>(state.range(0));
    std::vector<POINT3D> ring, path;
    for (int32_t k = 0; k < n; ++k) {
        const double a = 6.283185307179586 * k / n;
        ring.push_back({float(0.3 * std::cos(a)), 0, float(0.3 * std::sin(a))});
    }
    for (int32_t i = 0; i < 64; ++i) path.push_back({0, float(0.1 * i), 0});
    GEN3D* section = Cree_forme_courbe(ring.data(), n, 2);
    GEN3D* guide = Cree_forme_courbe(path.data(), 64, 1);
    for (auto _ : state) {
        GEN3D* swept = Sweep_GEN3D(section, guide, flags, 1.0);
        benchmark::DoNotOptimize(swept->mesh.facetCount);
        Free_GEN3D(swept);
    }
    Free_GEN3D(guide);
    Free_GEN3D(section);
}
void SweepWideSectionPlain(benchmark::State& state) {
    SweepWideSection(state, 0);
}
void SweepWideSectionFrames(benchmark::State& state) {
    SweepWideSection(state, 0x4);
}
BENCHMARK(SweepWideSectionPlain)->Arg(102)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(SweepWideSectionFrames)->Arg(102)->Arg(1024)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- meshes nobody here made

// The OFF meshes of Debian's libcgal-demo (scripts/packages.txt installs it): extracted from its data archive
// into a temporary directory, or read from DALVEX_OFF_DIR. Each mesh is held to the repair's truths: a weld of
// its two halves loses no facet and keeps a closed mesh closed; its facet soup, cleaned at 0.0001 and oriented,
// is closed and outward again, and so is the mesh as given, cleaned and oriented; its triangulated copy is closed
// when it is. The counters give how many meshes
// hold each truth. One pass, timed as a whole.
struct OffMesh {
    std::string name;
    std::vector<POINT3D> points;
    std::vector<std::vector<int32_t>> facets;
};

bool readOff(const std::string& path, OffMesh& mesh) {
    std::ifstream in(path);
    std::string word;
    const auto next = [&](std::string& w) {
        while (in >> w) {
            if (w[0] != '#') return true;
            std::string rest;
            std::getline(in, rest);
        }
        return false;
    };
    if (!next(word) || word.find("OFF") == std::string::npos) return false;
    long nv = 0, nf = 0, ne = 0;
    std::string a, b, c;
    if (!next(a) || !next(b) || !next(c)) return false;
    nv = std::stol(a), nf = std::stol(b), ne = std::stol(c);
    (void)ne;
    for (long i = 0; i < nv; ++i) {
        double x, y, z;
        if (!(in >> x >> y >> z)) return false;
        std::string rest;
        std::getline(in, rest);
        mesh.points.push_back({float(x), float(y), float(z)});
    }
    for (long f = 0; f < nf; ++f) {
        long n;
        if (!(in >> n)) return false;
        std::vector<int32_t> facet(static_cast<size_t>(n));
        for (auto& index : facet) in >> index;
        std::string rest;
        std::getline(in, rest);
        bool valid = n >= 3;
        for (int32_t index : facet) valid = valid && index >= 0 && index < nv;
        if (valid) mesh.facets.push_back(facet);
    }
    return !mesh.points.empty() && !mesh.facets.empty();
}

std::vector<OffMesh> offMeshes() {
    std::string dir = std::getenv("DALVEX_OFF_DIR") ? std::getenv("DALVEX_OFF_DIR") : "";
    const char* archive = "/usr/share/doc/libcgal-dev/data.tar.gz";
    if (dir.empty() && std::filesystem::exists(archive)) {
        char temp[] = "/tmp/dalvex-off-XXXXXX";
        if (mkdtemp(temp) == nullptr) return {};
        dir = temp;
        const std::string command = std::string("tar xzf ") + archive + " -C " + dir + " --wildcards '*.off'";
        if (std::system(command.c_str()) != 0) return {};
    }
    std::vector<OffMesh> meshes;
    if (dir.empty() || !std::filesystem::exists(dir)) return meshes;
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.path().extension() == ".off") paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
        OffMesh mesh;
        mesh.name = std::filesystem::path(path).filename().string();
        if (readOff(path, mesh)) meshes.push_back(std::move(mesh));
    }
    return meshes;
}

// Every side paired once with its reverse (sides from a point to itself are none).
bool closedAndWound(const GEN3D* shape) {
    std::map<std::pair<int32_t, int32_t>, int32_t> directed;
    const REP3D& m = shape->mesh;
    for (int32_t at = 0, f = 0; f < m.facetCount; ++f, at += 1 + m.facets[at]) {
        const int32_t n = m.facets[at];
        for (int32_t k = 0; k < n; ++k) {
            const int32_t a = m.facets[at + 1 + k], b = m.facets[at + 1 + (k + 1) % n];
            if (a != b) ++directed[{a, b}];
        }
    }
    for (const auto& [side, count] : directed) {
        const auto back = directed.find({side.second, side.first});
        if (count != 1 || back == directed.end() || back->second != 1) return false;
    }
    return true;
}

double volumeOf(const GEN3D* shape) {
    double volume = 0;
    const REP3D& m = shape->mesh;
    for (int32_t at = 0, f = 0; f < m.facetCount; ++f, at += 1 + m.facets[at]) {
        const int32_t n = m.facets[at];
        const POINT3D& a = m.points[m.facets[at + 1]];
        for (int32_t k = 1; k + 1 < n; ++k) {
            const POINT3D& b = m.points[m.facets[at + 1 + k]];
            const POINT3D& c = m.points[m.facets[at + 2 + k]];
            volume += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                       double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                       double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
                      6.0;
        }
    }
    return volume;
}

void RepairRealMeshes(benchmark::State& state) {
    Host host;
    const std::vector<OffMesh> meshes = offMeshes();
    if (meshes.empty()) {
        state.SkipWithError("no OFF meshes (install libcgal-demo or set DALVEX_OFF_DIR)");
        return;
    }
    const bool verbose = std::getenv("DALVEX_OFF_VERBOSE") != nullptr;
    int32_t closed = 0, weldKeeps = 0, weldClosed = 0, soupClosedOutward = 0, triangulatedClosed = 0,
            cleanedClosedOutward = 0;
    int64_t facets = 0, weldLost = 0;
    for (auto _ : state) {
        closed = weldKeeps = weldClosed = soupClosedOutward = triangulatedClosed = cleanedClosedOutward = 0;
        facets = weldLost = 0;
        std::mt19937 rng(23);
        for (const OffMesh& off : meshes) {
            GEN3D* shape = shapeOf(off.points, off.facets);
            const bool wasClosed = closedAndWound(shape);
            closed += wasClosed;
            facets += shape->mesh.facetCount;
            const size_t half = off.facets.size() / 2;
            GEN3D* halves[2] = {
                shapeOf(off.points, {off.facets.begin(), off.facets.begin() + static_cast<std::ptrdiff_t>(half)}),
                shapeOf(off.points, {off.facets.begin() + static_cast<std::ptrdiff_t>(half), off.facets.end()})};
            GEN3D** weld = Weld_REP3D(halves, 2);
            const int32_t lost = shape->mesh.facetCount - weld[0]->mesh.facetCount;
            weldLost += lost;
            weldKeeps += lost == 0;
            weldClosed += wasClosed && closedAndWound(weld[0]);
            if (verbose && (lost != 0 || (wasClosed && !closedAndWound(weld[0]))))
                std::fprintf(stderr, "%s: %d facets, weld loses %d, closed %d -> %d\n", off.name.c_str(),
                             shape->mesh.facetCount, lost, wasClosed, closedAndWound(weld[0]));
            Free_GEN3D(weld[0]);
            Free(weld);
            for (GEN3D* h : halves) Free_GEN3D(h);
            if (wasClosed) {
                // The soup: every facet its own points, in a shuffled order.
                std::vector<POINT3D> points;
                std::vector<std::vector<int32_t>> soup;
                std::vector<size_t> order(off.facets.size());
                for (size_t i = 0; i < order.size(); ++i) order[i] = i;
                std::shuffle(order.begin(), order.end(), rng);
                for (size_t i : order) {
                    std::vector<int32_t> facet;
                    for (int32_t index : off.facets[i]) {
                        facet.push_back(static_cast<int32_t>(points.size()));
                        points.push_back(off.points[static_cast<size_t>(index)]);
                    }
                    soup.push_back(facet);
                }
                GEN3D* loose = shapeOf(points, soup);
                cleanTopology(loose, 0, 0.0001);
                Orient_Facets_GEN3D(loose, -1, nullptr);
                const bool soupGood = closedAndWound(loose) && volumeOf(loose) > 0;
                soupClosedOutward += soupGood;
                if (verbose && !soupGood)
                    std::fprintf(stderr, "%s: soup cleaned: closed %d, volume %g (given %g), points %d of %d\n",
                                 off.name.c_str(), closedAndWound(loose), volumeOf(loose), volumeOf(shape),
                                 loose->mesh.pointCount, shape->mesh.pointCount);
                Free_GEN3D(loose);
                GEN3D* cleaned = Copy_GEN3D(shape);
                cleanTopology(cleaned, 0, 0.0001);
                Orient_Facets_GEN3D(cleaned, -1, nullptr);
                const bool cleanGood = closedAndWound(cleaned) && volumeOf(cleaned) > 0;
                cleanedClosedOutward += cleanGood;
                if (verbose && !cleanGood)
                    std::fprintf(stderr, "%s: cleaned as given: closed %d, volume %g (given %g)\n", off.name.c_str(),
                                 closedAndWound(cleaned), volumeOf(cleaned), volumeOf(shape));
                Free_GEN3D(cleaned);
                GEN3D* triangles = Trianguler_forme(shape, nullptr, nullptr, 0, 0);
                triangulatedClosed += closedAndWound(triangles);
                Free_GEN3D(triangles);
            }
            Free_GEN3D(shape);
        }
    }
    state.counters["meshes"] = double(meshes.size());
    state.counters["closed"] = closed;
    state.counters["facets"] = double(facets);
    state.counters["weldKeepsAll"] = weldKeeps;
    state.counters["weldLost"] = double(weldLost);
    state.counters["weldClosed"] = weldClosed;
    state.counters["soupClosedOutward"] = soupClosedOutward;
    state.counters["triangulatedClosed"] = triangulatedClosed;
    state.counters["cleanedClosedOutward"] = cleanedClosedOutward;
}
BENCHMARK(RepairRealMeshes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
