// Break bytes of the edges, which smoothing reads: per edge a state (0 straight, 1 smooth, 2 other) and one
// continuity flag per end (1 continuous through that end, 0 a break). The older form kept two bytes, non-zero
// for a break at each end.
#include <cstring>

#include "dalvex/topology.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"

namespace dalvex {

namespace {

// Both tables hold rows that begin with their own length, with the entries from index 1 on.
// sides() gives 0 for a facet number outside the mesh and facet() gives -1 past the end of a row,
// so the result of one can be passed to the other unchecked. The edge number itself is not tested:
// callers pass valid ones.
struct Tables {
    const REP3D& mesh;
    int32_t* const* facetEdges;
    int32_t* const* edgeFacets;

    int32_t sides(int32_t f) const { return f < 0 || f >= mesh.facetCount ? 0 : facetEdges[f][0]; }
    int32_t facetsOf(int32_t e) const { return edgeFacets[e][0]; }
    int32_t facet(int32_t e, int32_t k) const { return k < facetsOf(e) ? edgeFacets[e][1 + k] : -1; }
};

// Valid only for the three-byte form: byte 0 is the state, byte 1 the flag at edge.first, byte 2
// the flag at edge.second.
uint8_t* recordOf(REP3D& mesh, int32_t e) {
    return mesh.breaks + 3 * e;
}

/// Sets the end flags of the facet's other edges at the ends they share with edge e.
void setSharedEnds(REP3D& mesh, const Tables& t, int32_t f, int32_t e, uint8_t value) {
    if (f < 0 || f >= mesh.facetCount) return;
    const EDGE& edge = mesh.edges[e];
    const int32_t* row = t.facetEdges[f];
    for (int32_t k = 1; k <= row[0]; ++k) {
        const int32_t x = row[k];
        if (x < 0 || x == e || x >= mesh.edgeCount) continue;  // a side without edge
        const EDGE& other = mesh.edges[x];
        // Neighbours may run either way round, so both of their ends are compared. With e = (4,
        // 7), a neighbour (7, 9) gets byte 1 set and keeps its flag at 9.
        for (const int32_t p : {edge.first, edge.second}) {
            if (other.first == p) recordOf(mesh, x)[1] = value;
            if (other.second == p) recordOf(mesh, x)[2] = value;
        }
    }
}

// A uCount of 3 marks the three-byte form; 0 stands for the older two-byte one.
void defaultRecords(GEN3D& object) {
    object.mesh.uCount = 3;
    resetBreaks(object);
}

// Within one call every end flag written gets the same value, so the order of the edges does not
// affect the result.
void selectionEdit(GEN3D* object, int32_t* const* facetEdges, int32_t* const* edgeFacets, const uint8_t* marks,
                   bool put) {
    if (object == nullptr || marks == nullptr || facetEdges == nullptr || edgeFacets == nullptr) return;
    REP3D& mesh = object->mesh;
    if (mesh.breaks == nullptr || mesh.uCount == 0) return;
    const Tables t{mesh, facetEdges, edgeFacets};
    // Putting breaks clears the continuity flags, taking them away sets them again.
    const uint8_t value = put ? 0 : 1;
    for (int32_t e = 0; e < mesh.edgeCount; ++e) {
        const EDGE& edge = mesh.edges[e];
        // Only a mark of exactly 1 selects a point; an end outside the point array counts as
        // unselected.
        const bool a = edge.first >= 0 && edge.first < mesh.pointCount && marks[edge.first] == 1;
        const bool b = edge.second >= 0 && edge.second < mesh.pointCount && marks[edge.second] == 1;
        // 1 means only the first end is selected, 2 only the second, 3 both.
        const int32_t s = (a ? 1 : 0) + (b ? 2 : 0);
        uint8_t* record = recordOf(mesh, e);
        if (s == 1) record[1] = value;
        if (s == 2) record[2] = value;
        // Removing breaks leaves the state byte as it was.
        if (s > 0 && put) record[0] = 1;
        if (s != 3) continue;
        // A border edge carries the break itself. Between facets, its own flags stay and the break
        // goes to the edges that meet it, through its first two facets and only where these have
        // one to four sides.
        if (t.facetsOf(e) == 1) {
            record[1] = record[2] = value;
        } else if (t.facetsOf(e) >= 2) {
            for (int32_t k = 0; k < 2; ++k) {
                const int32_t f = t.facet(e, k);
                if (t.sides(f) >= 1 && t.sides(f) <= 4) setSharedEnds(mesh, t, f, e, value);
            }
        }
    }
}

}  // namespace

}  // namespace dalvex

using namespace dalvex;

// Objects that already have break bytes are left alone. Otherwise breaks are set around facets of
// more than four sides: on a prism with hexagonal caps, the upright edges lose continuity at both
// ends while the cap rims keep theirs.
void Init_repture(GEN3D* object, int32_t* const* facetEdges, int32_t* const* edgeFacets) {
    if (object == nullptr || object->mesh.breaks != nullptr) return;
    defaultRecords(*object);
    if (facetEdges == nullptr || edgeFacets == nullptr || object->mesh.breaks == nullptr) return;
    REP3D& mesh = object->mesh;
    const Tables t{mesh, facetEdges, edgeFacets};
    for (int32_t f = 0; f < mesh.facetCount; ++f) {
        if (t.sides(f) <= 4) continue;
        for (int32_t k = 1; k <= facetEdges[f][0]; ++k) {
            const int32_t e = facetEdges[f][k];
            if (e < 0 || e >= mesh.edgeCount) continue;  // a side without edge
            int32_t g = -1;
            // Takes the first facet on the other side; a border edge finds none and keeps its
            // defaults.
            for (int32_t j = 0; j < t.facetsOf(e) && g < 0; ++j)
                if (t.facet(e, j) != f) g = t.facet(e, j);
            if (g < 0) continue;
            if (t.sides(g) > 4) recordOf(mesh, e)[1] = recordOf(mesh, e)[2] = 0;
            setSharedEnds(mesh, t, g, e, 0);
        }
    }
}

// Converts the two-byte form to the three-byte one; a non-zero uCount means there is nothing to
// convert. Without old bytes the result is simply the default records.
void Transfert_cassures(GEN3D* object, int32_t* const* facetEdges, int32_t* const* edgeFacets) {
    if (object == nullptr || object->mesh.uCount != 0 || facetEdges == nullptr || edgeFacets == nullptr) return;
    REP3D& mesh = object->mesh;
    // The old bytes stay the object's until everything the transfer needs is allocated.
    uint8_t* const old = mesh.breaks;
    const auto oldMark = [&](int32_t e, int32_t end) { return old != nullptr && old[2 * e + end] != 0; };
    // Per point, degree counts the edge ends that meet there and marked those with an old break.
    // At least one element is requested even for a mesh without points.
    auto* degree = static_cast<int32_t*>(Alloc(mesh.pointCount > 0 ? mesh.pointCount : 1, sizeof(int32_t)));
    auto* marked = static_cast<int32_t*>(Alloc(mesh.pointCount > 0 ? mesh.pointCount : 1, sizeof(int32_t)));
    const auto valid = [&](int32_t p) { return p >= 0 && p < mesh.pointCount; };
    for (int32_t e = 0; e < mesh.edgeCount; ++e) {
        const EDGE& edge = mesh.edges[e];
        if (valid(edge.first)) {
            ++degree[edge.first];
            if (oldMark(e, 0)) ++marked[edge.first];
        }
        if (valid(edge.second)) {
            ++degree[edge.second];
            if (oldMark(e, 1)) ++marked[edge.second];
        }
    }
    uint8_t* const fresh = defaultBreaks(mesh.edgeCount, 3);
    // The array and uCount change together, after the last allocation, since uCount tells readers
    // which layout the bytes have.
    mesh.breaks = placed(*object, fresh);
    mesh.uCount = 3;
    const Tables t{mesh, facetEdges, edgeFacets};
    // An edge broken at both ends was a crease along its length: it passes to the neighbouring
    // edges in facets of up to four sides, or makes the edge straight when both facets are larger.
    for (int32_t e = 0; e < mesh.edgeCount; ++e) {
        if (!oldMark(e, 0) || !oldMark(e, 1)) continue;
        const int32_t f = t.facet(e, 0), g = t.facet(e, 1);
        if (f < 0) continue;  // an edge of no facet has nothing to carry the break to
        if (g >= 0) {
            if (t.sides(g) > 4) {
                if (t.sides(f) > 4) recordOf(mesh, e)[0] = 0;
            } else {
                setSharedEnds(mesh, t, g, e, 0);
            }
        }
        if (t.sides(f) <= 4) setSharedEnds(mesh, t, f, e, 0);
    }
    for (int32_t e = 0; e < mesh.edgeCount; ++e) {
        const EDGE& edge = mesh.edges[e];
        const int32_t ends[2] = {edge.first, edge.second};
        for (int32_t k = 0; k < 2; ++k) {
            const int32_t p = ends[k];
            if (!valid(p)) continue;
            // A point breaks all its edges when every one was marked there, or when more than four
            // meet and at least one was. Three marks out of four change nothing; one out of six is
            // enough.
            if (degree[p] == marked[p] || (degree[p] > 4 && marked[p] > 0)) recordOf(mesh, e)[1 + k] = 0;
        }
    }
    Free(degree);
    Free(marked);
    freeOwned(old);  // the object's own bytes, whichever table records them
}

void Put_cassures(GEN3D* object, int32_t* const* facetEdges, int32_t* const* edgeFacets, const uint8_t* marks) {
    selectionEdit(object, facetEdges, edgeFacets, marks, true);
}

void Get_cassures(GEN3D* object, int32_t* const* facetEdges, int32_t* const* edgeFacets, const uint8_t* marks) {
    selectionEdit(object, facetEdges, edgeFacets, marks, false);
}
