// Tessellation: the chosen facets of a copy of a mesh become a fan of triangles about their centre, or one quad
// per corner through their centre and the midpoints of their sides.
#include "dalvex/geometry.h"
#include "dalvex/memory.h"
#include "dalvex/nurbs.h"
#include "dalvex/scene.h"
#include "dalvex/topology.h"
#include "dalvex/triangulation.h"
#include "dalvex/view.h"
#include "dalvex/welding.h"
#include "garbymgr/scratch.h"
#include "geometry/vector.h"
#include "mesh/convexify.h"
#include "mesh/mesh_edits.h"
#include "mesh/peer_calls.h"
#include "mesh/welding_steps.h"
#include "scene/body_copy.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"
#include "scene/mesh_check.h"

namespace dalvex {
namespace {

// With a selection, the facets whose points are all selected; without, those of at least minSides sides.
struct FacetChoice {
    const REP3D& mesh;
    bool bySelection;
    // Read only when bySelection is false; with a usable selection the side count plays no part.
    int32_t minSides;

    // Under a selection, one unmarked or out-of-range index rules the facet out. A facet without
    // points passes, so both callers also test n < 1.
    bool operator()(ConstFacet facet) const {
        if (!bySelection) return facet.size() >= minSides;
        for (int32_t index : facet)
            if (index < 0 || index >= mesh.pointCount || !(mesh.selection.marks[index] & OCCUR_SELECTED)) return false;
        return true;
    }
};

// The selection counts only if it is non-empty and its marks match the points; otherwise the
// choice falls back to minSides.
FacetChoice choiceFor(const GEN3D& object, int32_t minSides) {
    const REP3D& mesh = object.mesh;
    const bool selected = mesh.selection.count > 0 && mesh.selection.marks != nullptr && marksFollowPoints(object);
    return FacetChoice{mesh, selected, minSides};
}

void Tesselate_Fan_REP3D(GEN3D& object, int32_t minSides) {
    REP3D& mesh = object.mesh;
    const FacetChoice chosen = choiceFor(object, minSides);
    Scratch<POINT3D> centres;
    FacetListBuilder list;
    list.reserve(mesh.facetListLength);
    // New points are numbered from the old point count, so existing indices stay valid.
    const int32_t first = mesh.pointCount;
    for (ConstFacet facet : facets(static_cast<const REP3D&>(mesh))) {
        const int32_t n = facet.size();
        if (!chosen(facet) || n < 1) {
            list.add(n, facet.begin());
            continue;
        }
        POINT3D centre;
        Barycenter_Facet_REP3D(&centre, &object, facet.entry);
        const int32_t c = first + static_cast<int32_t>(centres.size());
        centres.push_back(centre);
        for (int32_t i = 1; i <= n; ++i) {
            // The modulo closes the ring: with n = 4, i = 4 pairs facet[3] with facet[0]. Each
            // triangle keeps the facet's direction of travel.
            const int32_t triangle[3] = {c, facet[i - 1], facet[i % n]};
            list.add(3, triangle);
        }
    }
    replaceFacets(mesh, list);
    // The points grow with their projected points and marks, so no reader meets arrays shorter than the count.
    resizePoints(object, first + static_cast<int32_t>(centres.size()));
    for (size_t i = 0; i < centres.size(); ++i) mesh.points[first + i] = centres[i];
}

// New points come in two runs: one midpoint per edge, in edge order, then one centre per divided
// facet. With 8 points and 12 edges, edge e gets point 8 + e and the first centre is point 20.
void Tesselate_Quads_REP3D(GEN3D& object, int32_t minSides) {
    REP3D& mesh = object.mesh;
    const FacetChoice chosen = choiceFor(object, minSides);
    int32_t** facetEdges = nullptr;
    int32_t** edgeFacets = nullptr;
    Voisinage_aretes_facettes(&object, &facetEdges, &edgeFacets);
    const int32_t first = mesh.pointCount, edgeCount = mesh.edgeCount;
    Scratch<POINT3D> added;
    added.reserve(countOf(edgeCount));
    for (const EDGE& e : edges(mesh)) added.push_back(midpoint(mesh.points[e.first], mesh.points[e.second]));
    FacetListBuilder list;
    list.reserve(mesh.facetListLength);
    int32_t number = 0;
    for (ConstFacet facet : facets(static_cast<const REP3D&>(mesh))) {
        const int32_t n = facet.size();
        const int32_t* sideEdges = facetEdges ? facetEdges[number] + 1 : nullptr;
        // Counts every facet, the ones copied unchanged too, because facetEdges has a row for
        // each.
        ++number;
        if (!chosen(facet) || n < 1 || sideEdges == nullptr) {
            list.add(n, facet.begin());
            continue;
        }
        POINT3D centre;
        Barycenter_Facet_REP3D(&centre, &object, facet.entry);
        const int32_t c = first + static_cast<int32_t>(added.size());
        added.push_back(centre);
        for (int32_t i = 0; i < n; ++i) {
            // Corner i lies between the side arriving at it and the side leaving it; for i = 0 and
            // n = 4 these are sides 3 and 0.
            const int32_t previous = sideEdges[(i + n - 1) % n], side = sideEdges[i];
            // A negative entry names no edge and so no midpoint; the corners at both ends of that
            // side give no quad.
            if (previous < 0 || side < 0) continue;
            const int32_t quad[4] = {c, first + previous, facet[i], first + side};
            list.add(4, quad);
        }
    }
    // Each table's rows are released through row 0, which exists only if the table has rows. This
    // must precede replaceFacets, while facetCount still describes the table.
    if (facetEdges) {
        if (mesh.facetCount > 0) Free(facetEdges[0]);
        Free(facetEdges);
    }
    if (edgeFacets) {
        if (edgeCount > 0) Free(edgeFacets[0]);
        Free(edgeFacets);
    }
    replaceFacets(mesh, list);
    resizePoints(object, first + static_cast<int32_t>(added.size()));
    for (size_t i = 0; i < added.size(); ++i) mesh.points[first + i] = added[i];
}

void dropSelection(GEN3D& object) {
    REP3D& mesh = object.mesh;
    if (mesh.selection.marks == nullptr) return;
    freeOwned(mesh.selection.marks);
    mesh.selection = OCCUR{0, nullptr};
}

void tessellateTree(GEN3D& node, int32_t mode, int32_t minSides) {
    if (isGroup(node)) {
        for (GEN3D* child : children(node)) tessellateTree(*child, mode, minSides);
        return;
    }
    if (!isShape(node)) return;
    REP3D& mesh = node.mesh;
    // Taken before Convexify_GEN3D, so that finishPointEdit receives the count from before the
    // whole edit.
    const int32_t before = mesh.pointCount;
    Convexify_GEN3D(&node, 0);
    if (mode == 1)
        Tesselate_Quads_REP3D(node, minSides);
    else
        Tesselate_Fan_REP3D(node, minSides);
    // The marks are dropped only now because choiceFor reads them during the tessellation.
    const bool hadSelection = mesh.selection.count > 0;
    if (hadSelection) dropSelection(node);
    // Copied after dropSelection, so that held does not carry the freed marks into
    // freeDroppedRecords.
    const REP3D held = mesh;
    finishPointEdit(node, before);
    freeDroppedRecords(held, mesh);
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

// Returns null for a null object, a mode other than 0 or 1, or a tree that soundTree rejects. Mode
// 0 makes fans, mode 1 quads.
GEN3D* TesselateGEN3D(const GEN3D* object, int32_t mode, int32_t minSides) {
    if (object == nullptr || (mode != 0 && mode != 1) || !soundTree(object)) return nullptr;
    GEN3D* copy = Copy_GEN3D(object);
    killRedundantIndices(copy);
    tessellateTree(*copy, mode, minSides);
    // Quads put midpoints on sides that an undivided neighbour may share, hence the extra
    // cleaning. A fan leaves the facet's sides whole and needs none.
    if (mode == 1) {
        killColinearEdges(copy);
        cleanTreeTopology(copy, kPointTolerance);
    }
    Update_Box_GEN3D(copy);
    return copy;
}
