// Meshes that a host writes from an imported file: a facet naming a point that does not exist, a negative side
// count, an edge to a missing point, a coordinate that is not a number. Every entry point that reads facets or
// edges refuses them (its documented failure, or a raise of message 48899) instead of reading past the arrays,
// and the object it was given is left as it was.
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "dalvex.h"
#include "host/host.h"
#include "shapes.h"

namespace {

using HostileMeshes = dvxtest::HostTest;

/// A closed cube of side 2 with its edges, then one fault written into its body.
struct Hostile {
    const char* name;
    // Writes one fault into an otherwise sound body. The lambdas below capture nothing, which is
    // what lets them convert to this plain function pointer.
    void (*spoil)(REP3D& mesh);
};

// NaN makes each ordered comparison false, so a range test written as a rejection lets it through.
// The infinities do compare, and are therefore separate cases.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// The positions rely on the layout of the sound cube: 8 points, 12 edges and 6 facets of 5
// entries, a count and four indices. Counts sit at 0, 5, 10, 15, 20 and 25, so entry 7 is the
// second index of the second facet, entry 10 the count of the third, and entry 29 the last index.
const Hostile kHostile[] = {
    {"index -1", [](REP3D& m) { m.facets[2] = -1; }},
    {"index equal to the point count", [](REP3D& m) { m.facets[7] = m.pointCount; }},
    {"huge index", [](REP3D& m) { m.facets[12] = std::numeric_limits<int32_t>::max(); }},
    {"most negative index", [](REP3D& m) { m.facets[m.facetListLength - 1] = std::numeric_limits<int32_t>::min(); }},
    {"negative side count", [](REP3D& m) { m.facets[5] = -4; }},
    {"huge side count", [](REP3D& m) { m.facets[10] = std::numeric_limits<int32_t>::max(); }},
    // Found by the geometry fuzzer: a facet of no side sent the orientation and the five-part split past its entry.
    {"facet of no side",
     [](REP3D& m) {
         // The last facet keeps its count entry but loses its four indices, and the length drops
         // from 30 to 25 + 1. List and counts still agree, so the zero count is the only fault.
         m.facets[25] = 0;
         m.facetListLength = 26;
     }},
    {"more facets than the list holds", [](REP3D& m) { m.facetCount += 3; }},
    {"edge to a missing point", [](REP3D& m) { m.edges[4].second = m.pointCount + 5; }},
    {"edge from a negative point", [](REP3D& m) { m.edges[m.edgeCount - 1].first = -7; }},
    {"negative point count", [](REP3D& m) { m.pointCount = -8; }},
    {"NaN coordinate", [](REP3D& m) { m.points[3].y = kNaN; }},
    {"infinite coordinate", [](REP3D& m) { m.points[6].x = kInfinity; }},
    {"minus infinite coordinate", [](REP3D& m) { m.points[0].z = -kInfinity; }},
};

// The side is 2, so cubes made with shifts 0 and 1 overlap by 1 along each axis, which gives the
// operations on two objects something to intersect.
GEN3D* soundCube(float shift) {
    const POINT3D base{shift, shift, shift};
    GEN3D* cube = Creer_cube(2, 2, 2, &base);
    // The edge faults write into the edge array, so it has to exist before the cube is spoiled.
    // The box is likewise computed while the cube is still sound.
    Cree_aretes_forme(cube);
    Update_Box_GEN3D(cube);
    return cube;
}

/// What an entry point does with the hostile object; answers true when it gave its documented failure. An editor
/// in place refuses by leaving the body as it was.
struct EntryPoint {
    const char* name;
    std::function<bool(GEN3D* hostile, GEN3D* sound)> call;
    // When set, the answer of call carries no information, since those lambdas return true in any
    // case; the test compares the body's bytes before and after instead.
    bool inPlace = false;
};

// Releases whatever came back, so that an entry point which wrongly accepts the mesh does not leak
// its result, and answers true only for NULL.
bool freed(GEN3D* result) {
    Free_GEN3D(result);
    return result == nullptr;
}
// Only NULL counts as a refusal: an array that exists but holds no object is taken as acceptance.
// The objects are released before the array that lists them.
bool freedArray(GEN3D** result) {
    if (result == nullptr) return true;
    Free_Array_GEN3D(result);
    Free(result);
    return false;
}

/// The body's bytes, to see that a refused edit left it alone.
std::vector<uint8_t> bytesOf(const REP3D& m) {
    // The sizes are those of the sound cube, not the counts in the body, because a spoiled count
    // such as -8 points could not be used as a length. Bytes are compared rather than floats,
    // since a NaN differs from itself and an untouched body would seem changed.
    std::vector<uint8_t> out(4 * sizeof(int32_t) + 8 * sizeof(POINT3D) + 12 * sizeof(EDGE) + 30 * sizeof(int32_t));
    size_t at = 0;
    auto add = [&](const void* p, size_t n) {
        // A missing array leaves zeros but still takes up its room, so the parts after it keep
        // their offsets.
        if (p != nullptr) std::memcpy(out.data() + at, p, n);
        at += n;
    };
    add(&m.pointCount, sizeof m.pointCount);
    add(&m.edgeCount, sizeof m.edgeCount);
    add(&m.facetCount, sizeof m.facetCount);
    add(&m.facetListLength, sizeof m.facetListLength);
    add(m.points, 8 * sizeof(POINT3D));
    add(m.edges, 12 * sizeof(EDGE));
    add(m.facets, 30 * sizeof(int32_t));
    return out;
}

// The list is built on the first call and then kept, so the parameter range, the test body and the
// test names all index the same entries.
const std::vector<EntryPoint>& entryPoints() {
    static const std::vector<EntryPoint> list = {
        {"VolumeForme", [](GEN3D* h, GEN3D*) { return VolumeForme(h) == 0; }},
        {"PerimetreForme", [](GEN3D* h, GEN3D*) { return PerimetreForme(h) == 0; }},
        {"AireDeveloppeeForme", [](GEN3D* h, GEN3D*) { return AireDeveloppeeForme(h) == 0; }},
        // The functions of one facet answer for that facet: a finite area, or the degenerate facet's markers.
        {"AireFormeFacette",
         [](GEN3D* h, GEN3D*) {
             // The loop steps by the cube's own 5 entries instead of reading the counts, so a
             // spoiled count cannot lead the test itself astray. A NaN area fails the isfinite
             // test.
             bool finite = true;
             for (int32_t at = 0, f = 0; f < 6; ++f, at += 5) {
                 const double area = AireFormeFacette(h, h->mesh.facets + at);
                 finite = finite && std::isfinite(area) && area >= 0;
             }
             return finite;
         }},
        {"IsClosed", [](GEN3D* h, GEN3D*) { return !IsClosed(h); }},
        {"MinMaxEdge",
         [](GEN3D* h, GEN3D*) {
             float shortest = 0, longest = 0;
             MinMaxEdge(h, &shortest, &longest);
             // The expected pair is an untouched search range: the largest finite float and 0.
             // Since shortest starts at 0, a call that writes nothing fails here.
             return shortest == 3.4028235e38f && longest == 0;
         }},
        {"Normal_facet_REP3D",
         [](GEN3D* h, GEN3D*) {
             bool answered = true;
             for (int32_t at = 0, f = 0; f < 6; ++f, at += 5) {
                 // The normal starts as zero, so a call that leaves it unwritten is neither marked
                 // nor of length 1 and fails. A normal with a NaN in it fails as well, because the
                 // comparison with 1e-6 is then false.
                 POINT3D n{};
                 Normal_facet_REP3D(&n, h, h->mesh.facets + at);
                 const bool marked = n.x == NO_COORD && n.y == NO_COORD && n.z == NO_COORD;
                 const double length = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
                 answered = answered && (marked || std::fabs(length - 1) < 1e-6);
             }
             return answered;
         }},
        {"PtInsideVolume",
         [](GEN3D* h, GEN3D*) {
             const POINT3D p{0, 1, 0};
             return !PtInsideVolume(&p, h);
         }},
        {"dataComputeFacetNormals",
         [](GEN3D* h, GEN3D*) {
             POINT3D* normals = dataComputeFacetNormals(h, false);
             Free(normals);
             return normals == nullptr;
         }},
        {"dataComputeVertexNormals",
         [](GEN3D* h, GEN3D*) {
             POINT3D* normals = dataComputeVertexNormals(h, false, nullptr);
             Free(normals);
             return normals == nullptr;
         }},
        {"Cree_ligne3d_bord", [](GEN3D* h, GEN3D*) { return freedArray(Cree_ligne3d_bord(h, nullptr, 0)); }},
        {"removeUnusedVertices", [](GEN3D* h, GEN3D*) { return freed(removeUnusedVertices(h)); }},
        {"Orient_Facets_GEN3D",
         [](GEN3D* h, GEN3D*) {
             Orient_Facets_GEN3D(h, -1, nullptr);
             return true;
         },
         true},
        {"CleanUp_forme", [](GEN3D* h, GEN3D*) { return freed(CleanUp_forme(h, 0)); }},
        {"CleanTopologyMesh",
         [](GEN3D* h, GEN3D*) {
             CleanTopologyMesh(h, 0, 0.001);
             return true;
         },
         true},
        {"CanonizeFacets",
         [](GEN3D* h, GEN3D*) {
             CanonizeFacets(h);
             return true;
         },
         true},
        {"KillCoplanarEdges",
         [](GEN3D* h, GEN3D*) {
             KillCoplanarEdges(h);
             return true;
         },
         true},
        {"KillColinearEdges",
         [](GEN3D* h, GEN3D*) {
             KillColinearEdges(h);
             return true;
         },
         true},
        {"KillRedundantPtInFacets",
         [](GEN3D* h, GEN3D*) {
             KillRedundantPtInFacets(h);
             return true;
         },
         true},
        {"Convexify_GEN3D",
         [](GEN3D* h, GEN3D*) {
             Convexify_GEN3D(h, 0);
             return true;
         },
         true},
        {"infoFacets",
         [](GEN3D* h, GEN3D*) {
             // These two calls return nothing that is checked, so the entry passes when they come
             // back, or when they raise the expected message.
             infos_forme infos;
             Init_infos_forme(&infos);
             infoFacets(h, &infos);
             infoCommonPoints(h, &infos);
             Libere_infos_forme(&infos);
             return true;
         }},
        {"getOpenSections",
         [](GEN3D* h, GEN3D*) {
             GEN3D** open = getOpenSections(h);
             GEN3D** closed = nullptr;
             // The answer is taken before freeOpenSections, which receives the address of the
             // pointer. The closed list stays NULL because getOpenSections gives only the open
             // one.
             const bool none = open == nullptr;
             freeOpenSections(&open, &closed);
             return none;
         }},
        {"Trianguler_forme", [](GEN3D* h, GEN3D*) { return freed(Trianguler_forme(h, nullptr, nullptr, 0, 0)); }},
        {"Trianguler_forme fans", [](GEN3D* h, GEN3D*) { return freed(Trianguler_forme(h, nullptr, nullptr, 1, 0)); }},
        {"TesselateGEN3D", [](GEN3D* h, GEN3D*) { return freed(TesselateGEN3D(h, 1, 4)); }},
        {"Lisser_forme", [](GEN3D* h, GEN3D*) { return freed(Lisser_forme(h, 0)); }},
        {"Smooth_GEN3D", [](GEN3D* h, GEN3D*) { return freed(Smooth_GEN3D(h, 2)); }},
        {"Generate_New",
         [](GEN3D* h, GEN3D*) {
             Generate* g = Generate_New(h, GENERATE_USUAL, nullptr, nullptr);
             // Either no generator or one without points and facets counts as a refusal. The
             // counts are read before the generator is closed.
             const bool empty = g == nullptr || (g->pointCount == 0 && g->facetCount == 0);
             Generate_Close(g);
             return empty;
         }},
        {"Thick_GEN3D", [](GEN3D* h, GEN3D*) { return freed(Thick_GEN3D(h, 0.25, 0, 1)); }},
        {"Split_GEN3D", [](GEN3D* h, GEN3D*) { return freedArray(Split_GEN3D(h)); }},
        {"Weld_REP3D",
         [](GEN3D* h, GEN3D* s) {
             // The hostile mesh comes second, so checking only the first object of the array would
             // not be enough.
             GEN3D* objects[] = {s, h};
             return freedArray(Weld_REP3D(objects, 2));
         }},
        {"DivideIntersectedFacets",
         [](GEN3D* h, GEN3D* s) {
             GEN3D* objects[] = {s, h};
             return freedArray(DivideIntersectedFacets(objects, 2));
         }},
        {"union", [](GEN3D* h, GEN3D* s) { return freed(boolGEN3DwithGEN3D2(h, s, BOOL_UNION)); }},
        {"difference", [](GEN3D* h, GEN3D* s) { return freed(boolGEN3DwithGEN3D2(s, h, BOOL_FIRST_MINUS_SECOND)); }},
        {"merge", [](GEN3D* h, GEN3D* s) { return freed(boolGEN3DwithGEN3D2(h, s, BOOL_MERGE)); }},
        {"five parts",
         [](GEN3D* h, GEN3D* s) {
             int32_t count = 0;
             return freedArray(boolGEN3DwithGEN3D(s, h, &count));
         }},
        {"punch with a plane",
         [](GEN3D* h, GEN3D*) {
             // The three points span the plane y = 1, which is itself sound; the fault is in the
             // mesh alone.
             const POINT3D p0{-5, 1, -5}, p1{5, 1, -5}, p2{5, 1, 5};
             return freedArray(BoolPunchWithPlane(h, &p0, &p1, &p2));
         }},
    };
    return list;
}

// The parameter is an index into entryPoints(), so each entry point is reported as a test of its
// own, and the faults are told apart by the trace inside it.
class EveryEntryPoint : public dvxtest::HostTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(EveryEntryPoint, RefusesAHostileMeshWithoutReadingPastItsArrays) {
    const EntryPoint& entry = entryPoints()[GetParam()];
    for (const Hostile& hostile : kHostile) {
        SCOPED_TRACE(hostile.name);
        // Both cubes are made afresh for each fault, so neither the previous fault nor an edit
        // made by the call carries over.
        GEN3D* object = soundCube(0);
        GEN3D* sound = soundCube(1);
        hostile.spoil(object->mesh);
        bool refused = false;
        // The bytes are taken after the fault is written: an editor that refuses must leave the
        // fault in place too, not repair it.
        const std::vector<uint8_t> before = bytesOf(object->mesh);
        // If the call raises, the assignment never happens and refused stays false, which is why
        // it is looked at only when nothing was raised.
        const dvxtest::Outcome outcome = run([&] { refused = entry.call(object, sound); });
        if (entry.inPlace) {
            // This is checked before the outcome is examined, so an editor that raises halfway
            // through its work fails if it has already changed something.
            EXPECT_EQ(bytesOf(object->mesh), before) << "the body was changed";
        }
        if (outcome.raised) {
            EXPECT_EQ(outcome.text, DVXTEST_INCONSISTENT_GEOMETRY);
        } else {
            EXPECT_TRUE(refused) << "the entry point took the mesh as sound";
        }
        object->mesh.pointCount = 8;  // so that the object can be freed
        Free_GEN3D(object);
        Free_GEN3D(sound);
    }
}

INSTANTIATE_TEST_SUITE_P(, EveryEntryPoint, ::testing::Range<size_t>(0, entryPoints().size()), [](const auto& info) {
    std::string name = entryPoints()[info.param].name;
    // Test names may hold only letters, digits and underscores, so "five parts" becomes
    // five_parts. Two entries must not end up with the same name after this.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

}  // namespace
