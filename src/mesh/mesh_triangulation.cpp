// Triangulated copies of meshes: each facet that the caller does not keep becomes triangles, by ear clipping
// after a convex split, or by fans about the centres of convex pieces.
#include "dalvex/geometry.h"
#include "dalvex/memory.h"
#include "dalvex/scene.h"
#include "dalvex/sections.h"
#include "dalvex/triangulation.h"
#include "garbymgr/scratch.h"
#include "geometry/vector.h"
#include "mesh/convexify.h"
#include "mesh/diagnostics.h"
#include "mesh/tree_rebuild.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"
#include "scene/mesh_check.h"

namespace dalvex {
namespace {

// The facets being written into the result, with one edge-flag byte per corner.
struct TriangleSink {
    GEN3D& result;
    FacetListBuilder list;
    Scratch<uint8_t> flags;

    explicit TriangleSink(GEN3D& r) : result(r), list(r.mesh) {}

    void keep(const int32_t* facet) {
        list.add(facet[0], facet + 1);
        flags.insert(flags.end(), countOf(facet[0]), 0);
    }
    // A triangle whose side from a corner to the next is a side of the source facet gets 1 at that corner.
    void triangle(const int32_t* source, int32_t a, int32_t b, int32_t c) {
        const int32_t corners[3] = {a, b, c};
        list.add(3, corners);
        for (int32_t k = 0; k < 3; ++k) flags.push_back(isSide(source, corners[k], corners[(k + 1) % 3]) ? 1 : 0);
    }
    static bool isSide(const int32_t* facet, int32_t u, int32_t v) {
        const int32_t n = facet[0];
        for (int32_t k = 0; k < n; ++k) {
            const int32_t p = facet[1 + k], q = facet[1 + (k + 1) % n];
            if ((p == u && q == v) || (p == v && q == u)) return true;
        }
        return false;
    }
    int32_t appendPoint(const POINT3D& p) {
        const int32_t at = result.mesh.pointCount;
        resizePoints(result, at + 1);
        result.mesh.points[at] = p;
        return at;
    }
    void finish() { list.finish(result.mesh); }
};

// Fans one convex piece about its centre, which becomes a new point.
void fanAboutCentre(TriangleSink& sink, const int32_t* source, const int32_t* piece) {
    POINT3D centre;
    Barycenter_Facet_REP3D(&centre, &sink.result, piece);
    const int32_t c = sink.appendPoint(centre);
    const int32_t n = piece[0];
    for (int32_t k = 0; k < n; ++k) sink.triangle(source, c, piece[1 + k], piece[1 + (k + 1) % n]);
}

void fanFacet(TriangleSink& sink, const int32_t* facet) {
    const int32_t n = facet[0];
    if (n < 3) return;
    if (n == 3) {
        sink.triangle(facet, facet[1], facet[2], facet[3]);
        return;
    }
    if (n == 4) {
        sink.triangle(facet, facet[1], facet[2], facet[3]);
        sink.triangle(facet, facet[3], facet[4], facet[1]);
        return;
    }
    Scratch<int32_t> copy(facet, facet + 1 + n);
    if (isConvexFacet(copy.data(), sink.result.mesh.points)) {
        fanAboutCentre(sink, facet, copy.data());
        return;
    }
    Scratch<POINT3D> points(sink.result.mesh.points, sink.result.mesh.points + countOf(sink.result.mesh.pointCount));
    Scratch<Scratch<int32_t>> pieces;
    splitFacet(copy.data(), points, nullptr, pieces);
    const int32_t before = sink.result.mesh.pointCount;
    resizePoints(sink.result, static_cast<int32_t>(points.size()));
    for (size_t i = static_cast<size_t>(before); i < points.size(); ++i) sink.result.mesh.points[i] = points[i];
    Scratch<int32_t> entry;
    for (const Scratch<int32_t>& piece : pieces) {
        entry.assign(1, static_cast<int32_t>(piece.size()));
        entry.insert(entry.end(), piece.begin(), piece.end());
        fanAboutCentre(sink, facet, entry.data());
    }
}

void clipFacet(TriangleSink& sink, const int32_t* facet) {
    const int32_t n = facet[0];
    const POINT3D* all = sink.result.mesh.points;
    Scratch<POINT3D> corners(countOf(n));
    for (int32_t k = 0; k < n; ++k) corners[k] = all[facet[1 + k]];
    int32_t count = 0;
    int32_t* map = nullptr;
    int32_t* triangles = Trianguler(corners.data(), n, &count, &map);
    for (int32_t t = 0; t < count; ++t) {
        int32_t index[3];
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t position = triangles[3 * t + k];
            index[k] = facet[1 + (map ? map[position] : position)];
        }
        if (Egal_POINT3D(&all[index[0]], &all[index[1]]) || Egal_POINT3D(&all[index[1]], &all[index[2]]) ||
            Egal_POINT3D(&all[index[0]], &all[index[2]]))
            continue;
        sink.triangle(facet, index[0], index[1], index[2]);
    }
    Free(triangles);
    Free(map);
}

GEN3D* triangulateMesh(const GEN3D& source, FacetKeepTest keep, uint8_t** edgeFlags, bool noConvexify, int32_t marks) {
    GEN3D* work = Copy_GEN3D(&source);
    if (work->mesh.patch != nullptr) {
        if (edgeFlags) {
            const int32_t corners = work->mesh.facetListLength - work->mesh.facetCount;
            *edgeFlags = static_cast<uint8_t*>(Alloc(corners > 0 ? corners : 1, 1));
            for (int32_t i = 0; i < corners; ++i) (*edgeFlags)[i] = 0;
        }
        return work;
    }
    if (!noConvexify) Convexify_GEN3D(work, marks);
    GEN3D* result = Copy_GEN3D(work);
    REP3D& body = result->mesh;
    Free(body.facets);
    body.facets = nullptr;
    body.facetCount = body.facetListLength = 0;
    resizeEdges(*result, 0);
    Free(body.breaks);
    body.breaks = nullptr;

    TriangleSink sink(*result);
    int32_t number = 0;
    for (ConstFacet facet : facets(static_cast<const REP3D&>(work->mesh))) {
        uint8_t kept = 0;
        if (keep) keep(work, facet.entry, number, &kept);
        ++number;
        if (kept)
            sink.keep(facet.entry);
        else if (noConvexify)
            fanFacet(sink, facet.entry);
        else
            clipFacet(sink, facet.entry);
    }
    sink.finish();
    if (edgeFlags) {
        *edgeFlags = static_cast<uint8_t*>(Alloc(sink.flags.empty() ? 1 : static_cast<int32_t>(sink.flags.size()), 1));
        for (size_t i = 0; i < sink.flags.size(); ++i) (*edgeFlags)[i] = sink.flags[i];
    }
    Free_GEN3D(work);
    Update_Box_GEN3D(result);
    return result;
}

GEN3D* triangulateNode(const GEN3D& node, FacetKeepTest keep, uint8_t** edgeFlags, bool noConvexify, int32_t marks) {
    if (isGroup(node)) {
        if (edgeFlags) *edgeFlags = nullptr;
        return rebuildGroup(
            node, [&](const GEN3D& child) { return triangulateNode(child, keep, nullptr, noConvexify, marks); });
    }
    if (!isShape(node)) {
        if (edgeFlags) *edgeFlags = nullptr;
        return Copy_GEN3D(&node);
    }
    return triangulateMesh(node, keep, edgeFlags, noConvexify, marks);
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

GEN3D* Trianguler_forme(const GEN3D* object, FacetKeepTest keep, uint8_t** edgeFlags, uint8_t noConvexify,
                        int32_t marks) {
    if (edgeFlags) *edgeFlags = nullptr;
    return object && soundOrRaise(object) ? triangulateNode(*object, keep, edgeFlags, noConvexify != 0, marks)
                                          : nullptr;
}

int32_t Trianguler_facettes_gauches(const GEN3D* mesh, const int32_t* facet, int32_t, uint8_t* keep) {
    const int32_t planar = IsNotFacetteGauche(mesh->mesh.points, facet);
    *keep = planar != 0 ? 1 : 0;
    return planar;
}

int32_t Trianguler_faces_a_N_points(const GEN3D*, const int32_t* facet, int32_t, uint8_t* keep) {
    *keep = facet[0] < 5 ? 1 : 0;
    return *keep;
}

int32_t Trianguler_faces_gauches_ou_a_N_points(const GEN3D* mesh, const int32_t* facet, int32_t, uint8_t* keep) {
    *keep = facet[0] <= 4 && IsNotFacetteGauche(mesh->mesh.points, facet) != 0 ? 1 : 0;
    return *keep;
}

void FanTriangulateFacet(const GEN3D* mesh, const int32_t* facet, GEN3D* result) {
    if (mesh == nullptr || facet == nullptr || result == nullptr) return;
    Scratch<int32_t> copy(facet, facet + 1 + (facet[0] > 0 ? facet[0] : 0));
    TriangleSink sink(*result);
    fanFacet(sink, copy.data());
    sink.finish();
}
