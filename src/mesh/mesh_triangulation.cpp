// Triangulated copies of meshes: each facet that the caller does not keep becomes triangles, by ear clipping
// after a convex split, or by fans about the centres of convex pieces.
#include <algorithm>
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/memory.h"
#include "dalvex/scene.h"
#include "dalvex/sections.h"
#include "dalvex/triangulation.h"
#include "garbymgr/scratch.h"
#include "geometry/vector.h"
#include "mesh/convexify.h"
#include "mesh/diagnostics.h"
#include "mesh/peer_calls.h"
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
    // A triangle whose side from a corner to the next is a side of the source facet gets 1 at that corner. One
    // whose corners lie on a line, to the precision of their coordinates, covers nothing and is left out.
    void triangle(const int32_t* source, int32_t a, int32_t b, int32_t c) {
        const Point3d p = toDouble(result.mesh.points[a]), u = toDouble(result.mesh.points[b]) - p,
                      v = toDouble(result.mesh.points[c]) - p;
        if (!(length(cross(u, v)) > 1e-6 * length(u) * length(v))) return;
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

// The convex split, the clean-up after it and the ear clipping measure in absolute tolerances (0.001, 0.0001)
// that swallow the corners of a polygon smaller than the unit. Such a polygon is worked on a hundred units wide:
// scaled up by a power of two about the origin, which is exact both ways, so that the points that stay are given
// back bit for bit.
int32_t upscaleFor(const POINT3D* points, const int32_t* indices, int32_t n) {
    if (n <= 0) return 0;
    double xmin = HUGE_VAL, xmax = -HUGE_VAL, ymin = HUGE_VAL, ymax = -HUGE_VAL, zmin = HUGE_VAL, zmax = -HUGE_VAL;
    for (int32_t k = 0; k < n; ++k) {
        const POINT3D& p = points[indices ? indices[k] : k];
        xmin = std::min(xmin, double(p.x));
        xmax = std::max(xmax, double(p.x));
        ymin = std::min(ymin, double(p.y));
        ymax = std::max(ymax, double(p.y));
        zmin = std::min(zmin, double(p.z));
        zmax = std::max(zmax, double(p.z));
    }
    const double extent = std::max({xmax - xmin, ymax - ymin, zmax - zmin});
    if (!(extent > 0) || extent >= 1) return 0;
    return std::min(static_cast<int32_t>(std::ceil(std::log2(64 / extent))), 100);
}

void scalePoints(POINT3D* points, int32_t n, int32_t exponent) {
    if (exponent == 0) return;
    for (int32_t k = 0; k < n; ++k)
        points[k] = {std::ldexp(points[k].x, exponent), std::ldexp(points[k].y, exponent),
                     std::ldexp(points[k].z, exponent)};
}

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
    // The split works on the facet's own points, numbered 0 .. n - 1 and scaled up when small; the points it
    // adds are appended to the result's.
    const int32_t exponent = upscaleFor(sink.result.mesh.points, facet + 1, n);
    Scratch<POINT3D> points(countOf(n));
    Scratch<int32_t> local(countOf(n) + 1);
    local[0] = n;
    for (int32_t k = 0; k < n; ++k) {
        points[k] = sink.result.mesh.points[facet[1 + k]];
        local[k + 1] = k;
    }
    scalePoints(points.data(), n, exponent);
    Scratch<Scratch<int32_t>> pieces;
    splitFacet(local.data(), points, nullptr, pieces);
    const int32_t added = static_cast<int32_t>(points.size()) - n;
    scalePoints(points.data() + n, added, -exponent);
    const int32_t before = sink.result.mesh.pointCount;
    resizePoints(sink.result, before + added);
    for (int32_t i = 0; i < added; ++i) sink.result.mesh.points[before + i] = points[n + i];
    Scratch<int32_t> entry;
    for (const Scratch<int32_t>& piece : pieces) {
        entry.assign(1, static_cast<int32_t>(piece.size()));
        for (const int32_t k : piece) entry.push_back(k < n ? facet[1 + k] : before + (k - n));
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
    const int32_t exponent = noConvexify ? 0 : upscaleFor(work->mesh.points, nullptr, work->mesh.pointCount);
    if (!noConvexify) {
        scalePoints(work->mesh.points, work->mesh.pointCount, exponent);
        Convexify_GEN3D(work, marks);
    }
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
    if (exponent != 0) {
        scalePoints(body.points, body.pointCount, -exponent);
        reproject(result);
    }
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
