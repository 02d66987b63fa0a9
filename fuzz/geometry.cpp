// Meshes built from outside data, as a host builds them from an imported file: points and facets through the
// builders (Cree_point_forme, Cree_facette_forme, the face builder), or a body written as it stands, then the
// measures, the repairs, smoothing, the render mesh and the booleans. A refusal or a raise of message 48899 is a
// normal outcome; a read past an array, or a body that the builders or a repair made and the readers would
// refuse, is a fault.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dalvex.h"
#include "harness/harness.h"
#include "scene/mesh_check.h"

namespace {

/// The input, read from its front; reads past its end give zeros.
class Bytes {
  public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    int16_t int16() {
        const int32_t low = byte();
        return static_cast<int16_t>(low | (byte() << 8));
    }
    float number() {
        uint32_t bits = 0;
        for (int k = 0; k < 4; ++k) bits |= static_cast<uint32_t>(byte()) << (8 * k);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    bool done() const { return at_ >= size_; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Sizes are kept small so that smoothing and the booleans stay quick.
constexpr int32_t kMaxPoints = 40;
constexpr int32_t kMaxFacets = 40;
constexpr int32_t kMaxSides = 12;

struct Facet {
    int32_t n;
    int32_t index[kMaxSides];
};

/// A point of the input, read either as raw float bits (any value, NaN and infinities included) or as a small
/// integer position on a lattice, which makes shared points and closed meshes likely.
POINT3D readPoint(Bytes& in, bool raw) {
    if (raw) return {in.number(), in.number(), in.number()};
    const auto c = [&] { return static_cast<float>(static_cast<int8_t>(in.byte())) * 0.25f; };
    return {c(), c(), c()};
}

// Whether the results are held to soundness: sizes far beyond any model's (single-precision arithmetic on points
// near 3e38 overflows) are read for safety alone.
bool gModest = true;

void trapUnlessSound(const GEN3D* tree, bool always = false) {
    if ((gModest || always) && !dalvex::soundTree(tree)) __builtin_trap();
}

GEN3D* buildThroughBuilders(const POINT3D* points, int32_t pointCount, const Facet* facets, int32_t facetCount) {
    GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, nullptr);
    int32_t map[kMaxPoints];
    for (int32_t i = 0; i < pointCount; ++i) map[i] = Cree_point_forme(shape, &points[i]);
    for (int32_t f = 0; f < facetCount; ++f) {
        int32_t indices[kMaxSides];
        const int32_t n = facets[f].n;
        for (int32_t k = 0; k < (n > 0 ? n : 0); ++k) {
            const int32_t i = facets[f].index[k];
            // An index of the input's points goes through their map; any other is handed on as it stands.
            indices[k] = i >= 0 && i < pointCount ? map[i] : i;
        }
        Cree_facette_forme(shape, n, indices);
    }
    Update_Box_GEN3D(shape);
    return shape;
}

GEN3D* buildThroughFaceBuilder(const POINT3D* points, int32_t pointCount, const Facet* facets, int32_t facetCount) {
    GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, nullptr);
    ADDFACES* builder = dataBeginAddFaces(shape);
    for (int32_t f = 0; f < facetCount; ++f) {
        POINT4D corners[kMaxSides];
        int32_t n = 0;
        for (int32_t k = 0; k < facets[f].n; ++k) {
            const int32_t i = facets[f].index[k];
            if (i < 0 || i >= pointCount) continue;  // coordinates are given, not indices: only named points
            corners[n++] = {points[i].x, points[i].y, points[i].z, 1.0f};
        }
        dataAddFaces(builder, corners, n);
    }
    dataCloseAddFaces(builder, nullptr);
    Update_Box_GEN3D(shape);
    return shape;
}

// The body written as a host writes it, faults and all.
GEN3D* writeBody(const POINT3D* points, int32_t pointCount, const Facet* facets, int32_t facetCount,
                 int32_t extraCount) {
    GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, nullptr);
    REP3D& mesh = shape->mesh;
    if (pointCount > 0) {
        mesh.points = static_cast<POINT3D*>(Alloc(pointCount, sizeof(POINT3D)));
        std::memcpy(mesh.points, points, sizeof(POINT3D) * static_cast<size_t>(pointCount));
    }
    mesh.pointCount = pointCount;
    int32_t length = 0;
    for (int32_t f = 0; f < facetCount; ++f) length += 1 + (facets[f].n > 0 ? facets[f].n : 0);
    if (length > 0) {
        mesh.facets = static_cast<int32_t*>(Alloc(length, sizeof(int32_t)));
        int32_t* at = mesh.facets;
        for (int32_t f = 0; f < facetCount; ++f) {
            *at++ = facets[f].n;
            for (int32_t k = 0; k < facets[f].n; ++k) *at++ = facets[f].index[k];
        }
    }
    mesh.facetListLength = length;
    // A count that the list may not hold.
    mesh.facetCount = facetCount + extraCount;
    Update_Box_GEN3D(shape);
    return shape;
}

void measure(const GEN3D* shape) {
    VolumeForme(shape);
    PerimetreForme(shape);
    AireDeveloppeeForme(shape);
    IsClosed(shape);
    float shortest = 0, longest = 0;
    MinMaxEdge(shape, &shortest, &longest);
    const POINT3D inside{0, 0, 0};
    PtInsideVolume(&inside, shape);
    const REP3D& mesh = shape->mesh;
    if (mesh.facets != nullptr && mesh.facetListLength > 0 && mesh.facets[0] >= 0 &&
        mesh.facets[0] < mesh.facetListLength) {
        POINT3D n;
        Normal_facet_REP3D(&n, shape, mesh.facets);
        AireFormeFacette(shape, mesh.facets);
    }
    Free(dataComputeVertexNormals(shape, false, nullptr));
}

// Each in-place repair on its own copy. A closed sound mesh stays sound.
void repair(const GEN3D* shape, uint8_t choice) {
    void (*const repairs[])(GEN3D*) = {
        KillRedundantPtInFacets,
        KillColinearEdges,
        KillCoplanarEdges,
        CanonizeFacets,
        [](GEN3D* m) { CleanTopologyMesh(m, 0, 0.001); },
        [](GEN3D* m) { Orient_Facets_GEN3D(m, -1, nullptr); },
        [](GEN3D* m) { Convexify_GEN3D(m, 0); },
    };
    constexpr int32_t count = sizeof repairs / sizeof repairs[0];
    const bool sound = dalvex::soundTree(shape);
    for (int32_t r = 0; r < count; ++r) {
        if ((choice & (1 << (r % 8))) == 0) continue;
        GEN3D* copy = Copy_GEN3D(shape);
        repairs[r](copy);
        if (sound) trapUnlessSound(copy);
        Free_GEN3D(copy);
    }
    GEN3D* cleaned = CleanUp_forme(const_cast<GEN3D*>(shape), choice & 1);
    if (cleaned != nullptr) trapUnlessSound(cleaned);
    Free_GEN3D(cleaned);
}

void smooth(const GEN3D* shape, uint8_t level) {
    GEN3D* smoothed = Smooth_GEN3D(shape, 1 + level % 3);
    if (smoothed != nullptr) trapUnlessSound(smoothed);
    Free_GEN3D(smoothed);
    Generate_Close(Generate_New(shape, GENERATE_USUAL & ~GENERATE_CREASES, nullptr, nullptr));
    GEN3D* triangles = Trianguler_forme(shape, nullptr, nullptr, 1, 0);
    trapUnlessSound(triangles);
    Free_GEN3D(triangles);
}

void combine(const GEN3D* shape, uint8_t code) {
    const POINT3D base{0, -1, 0};
    GEN3D* cube = Creer_cube(2, 2, 2, &base);
    Cree_aretes_forme(cube);
    Update_Box_GEN3D(cube);
    const uint32_t codes[] = {BOOL_UNION, BOOL_INTERSECTION, BOOL_FIRST_MINUS_SECOND, BOOL_SECOND_MINUS_FIRST};
    GEN3D* result = boolGEN3DwithGEN3D2(shape, cube, codes[code % 4]);
    if (result != nullptr) trapUnlessSound(result);
    Free_GEN3D(result);
    Free_GEN3D(cube);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzhost::start();
    return 0;
}

// The first byte chooses how the mesh is built (bits 0-1: builders, face builder, body as it stands), whether
// coordinates are raw floats (bit 2), and the smoothing (bit 3) and boolean (bit 4) steps; the second chooses the
// repairs, the third the smoothing level and boolean code. Then the point count and the points, then facets: a
// signed side count and that many 16-bit signed indices each.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    const uint8_t mode = in.byte(), repairs = in.byte(), level = in.byte();
    const bool raw = (mode & 4) != 0;
    POINT3D points[kMaxPoints];
    const int32_t pointCount = in.byte() % (kMaxPoints + 1);
    gModest = true;
    for (int32_t i = 0; i < pointCount; ++i) {
        points[i] = readPoint(in, raw);
        for (const float c : {points[i].x, points[i].y, points[i].z})
            if (std::isfinite(c) && std::fabs(c) > 1e6f) gModest = false;
    }
    Facet facets[kMaxFacets];
    int32_t facetCount = 0;
    while (!in.done() && facetCount < kMaxFacets) {
        Facet& f = facets[facetCount++];
        f.n = static_cast<int8_t>(in.byte()) % (kMaxSides + 1);
        for (int32_t k = 0; k < (f.n > 0 ? f.n : 0); ++k) f.index[k] = in.int16();
    }
    fuzzhost::run([&] {
        GEN3D* shape = nullptr;
        switch (mode & 3) {
            case 0:
                shape = buildThroughBuilders(points, pointCount, facets, facetCount);
                break;
            case 1:
                shape = buildThroughFaceBuilder(points, pointCount, facets, facetCount);
                break;
            default:
                shape = writeBody(points, pointCount, facets, facetCount, (mode >> 5) & 3);
                break;
        }
        // The builders never make a body that their own readers would refuse.
        if ((mode & 3) < 2) trapUnlessSound(shape, true);
        Cree_aretes_forme(shape);
        if ((mode & 3) < 2) trapUnlessSound(shape, true);
        measure(shape);
        repair(shape, repairs);
        if (mode & 8) smooth(shape, level);
        if (mode & 16) combine(shape, level >> 2);
        Free_GEN3D(shape);
    });
    return 0;
}
