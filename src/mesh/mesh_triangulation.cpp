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

void clipFacet(TriangleSink& sink, const int32_t* facet);

// A convex facet is fanned about its centre. A facet that is not convex is cut into triangles between its own
// points: a convex split would put points on its rim that the facets across lack, and the copy would open there.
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
    clipFacet(sink, facet);
}

// The triangles of a facet by ear clipping, as facet positions. The clipping leaves out the corners that lie on a
// straight side; each is put back by splitting the one triangle on that side into a fan from its opposite corner,
// so that the triangles have every point of the facet's rim (as the neighbours across it do) and cover the facet
// as before. A facet the clipping fails on is fanned from its first corner.
void clipTriangles(const POINT3D* all, const int32_t* facet, Scratch<int32_t>& out) {
    const int32_t n = facet[0];
    out.clear();
    Scratch<POINT3D> corners(countOf(n));
    for (int32_t k = 0; k < n; ++k) corners[k] = all[facet[1 + k]];
    int32_t count = 0;
    int32_t* map = nullptr;
    int32_t* triangles = Trianguler(corners.data(), n, &count, &map);
    for (int32_t t = 0; t < count; ++t)
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t position = triangles[3 * t + k];
            out.push_back(map ? map[position] : position);
        }
    Free(triangles);
    Free(map);
    if (count <= 0) {
        for (int32_t k = 1; k + 1 < n; ++k) out.insert(out.end(), {0, k, k + 1});
        return;
    }
    Scratch<uint8_t> used(countOf(n), 0);
    for (int32_t position : out) used[position] = 1;
    for (int32_t from = 0; from < n; ++from) {
        if (!used[from]) continue;
        int32_t to = (from + 1) % n;
        while (!used[to]) to = (to + 1) % n;
        if (to == (from + 1) % n) continue;
        // Positions from + 1 .. to - 1 lie on the side (from, to): the triangle that has that side takes them.
        // The fan keeps the triangle's winding, whichever way it walks the side.
        for (size_t t = 0; t < out.size(); t += 3)
            for (int32_t k = 0; k < 3; ++k) {
                const bool forward = out[t + k] == from && out[t + (k + 1) % 3] == to;
                if (!forward && !(out[t + k] == to && out[t + (k + 1) % 3] == from)) continue;
                const int32_t apex = out[t + (k + 2) % 3];
                out[t + (k + 1) % 3] = forward ? (from + 1) % n : (to + n - 1) % n;
                for (int32_t a = (from + 1) % n; a != (to + n - 1) % n; a = (a + 1) % n) {
                    const int32_t b = (a + 1) % n;
                    out.insert(out.end(), {forward ? a : b, forward ? b : a, apex});
                }
                const int32_t last = (to + n - 1) % n;
                if (forward)
                    out.insert(out.end(), {last, to, apex});
                else
                    out.insert(out.end(), {(from + 1) % n, from, apex});
                t = out.size();
                break;
            }
    }
}

void clipFacet(TriangleSink& sink, const int32_t* facet) {
    Scratch<int32_t> triangles;
    clipTriangles(sink.result.mesh.points, facet, triangles);
    for (size_t t = 0; t < triangles.size(); t += 3) {
        const int32_t a = facet[1 + triangles[t]], b = facet[1 + triangles[t + 1]], c = facet[1 + triangles[t + 2]];
        // A triangle over a repeated index has no area and sides that pair off: it goes. One over three points
        // stays, however small: its sides are its neighbours' too.
        if (a == b || b == c || a == c) continue;
        sink.triangle(facet, a, b, c);
    }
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
    return object ? triangulateNode(*object, keep, edgeFlags, noConvexify != 0, marks) : nullptr;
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
