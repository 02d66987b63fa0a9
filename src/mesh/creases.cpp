// Creases: break flags derived from the angle between neighbouring facets, the per-edge smoothness rule read
// from 3-byte break records, dropping crease data, and proposed crease angles.
//
// Break data of a mesh: at level 0 two bytes per edge (byte k = 1: the mesh breaks at end k); at a non-zero level
// three (state, continuity at end 0, continuity at end 1).
#include <algorithm>
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/memory.h"
#include "dalvex/modelling.h"
#include "dalvex/stamps.h"
#include "dalvex/surfaces.h"
#include "dalvex/topology.h"
#include "garbymgr/scratch.h"
#include "mesh/creases.h"
#include "scene/body_copy.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"
#include "scene/walk.h"

namespace dalvex {
namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kFlatAngle = 0.0001;
constexpr double kStartAngle = 3.1415927;
constexpr double kAngleMargin = 0.1;
constexpr int32_t kBigFacet = 4;

int32_t sideCount(int32_t* const* facetEdges, int32_t f) {
    return facetEdges[f][0];
}

/// Byte offsets of a 3-byte record: the state, then the continuity at the end that is the given point.
uint8_t& stateOf(GEN3D& mesh, int32_t edge) {
    return mesh.mesh.breaks[3 * edge];
}
uint8_t& continuityAt(GEN3D& mesh, int32_t edge, int32_t point) {
    return mesh.mesh.breaks[3 * edge + (mesh.mesh.edges[edge].first == point ? 1 : 2)];
}

bool endsAt(const GEN3D& mesh, int32_t edge, int32_t point) {
    return mesh.mesh.edges[edge].first == point || mesh.mesh.edges[edge].second == point;
}

/// The neighbour of `edge` at its end `point` in facet f: the side after it in the facet's edge list when that
/// side has the point as an end, else the side before it (sides without edge are passed over). -1 when none.
int32_t neighbourAt(const GEN3D& mesh, int32_t* const* facetEdges, int32_t f, int32_t edge, int32_t point) {
    const int32_t* list = facetEdges[f];
    const int32_t n = list[0];
    int32_t at = -1;
    for (int32_t k = 0; k < n && at < 0; ++k)
        if (list[1 + k] == edge) at = k;
    if (at < 0) return -1;
    auto step = [&](int32_t direction) {
        for (int32_t s = 1; s < n; ++s) {
            const int32_t e = list[1 + ((at + direction * s) % n + n) % n];
            if (e >= 0 && e != edge) return e;
        }
        return -1;
    };
    const int32_t after = step(1);
    if (after >= 0 && endsAt(mesh, after, point)) return after;
    return step(-1);
}

}  // namespace

void writeAroundEdge(GEN3D& mesh, int32_t* const* facetEdges, int32_t f, int32_t edge, bool smooth, uint8_t edgeState) {
    const EDGE e = mesh.mesh.edges[edge];
    const int32_t* list = facetEdges[f];
    for (int32_t k = 0; k < list[0]; ++k) {
        const int32_t side = list[1 + k];
        if (side < 0 || side == edge) continue;
        for (const int32_t end : {e.first, e.second}) {
            if (!endsAt(mesh, side, end)) continue;
            continuityAt(mesh, side, end) = smooth ? 1 : 0;
            stateOf(mesh, side) = edgeState == 0 ? 2 : 1;
        }
    }
}

void testAngleWith(GEN3D& mesh, const CreaseContext& c, int32_t edge) {
    const int32_t* facets = c.edgeFacets[edge];
    const int32_t count = facets[0];
    const bool selected = mesh.mesh.selection.count != 0;
    auto big = [&](int32_t f) { return sideCount(c.facetEdges, f) > kBigFacet; };
    auto bigAlone = [&](int32_t f) { return big(f) && !selected; };
    bool smooth = count > 1 && !bigAlone(facets[1]);
    if (smooth && count == 2) {
        const double a = RAngle(&c.facetNormals[facets[1]], &c.facetNormals[facets[2]]);
        smooth = !bigAlone(facets[2]) && kPi - a > c.creaseAngle && a >= kFlatAngle;
    }
    if (count != 2) return;
    const int32_t f1 = facets[1], f2 = facets[2];
    if (big(f1) && big(f2)) return;
    if (!big(f1) && (!big(f2) || selected)) writeAroundEdge(mesh, c.facetEdges, f2, edge, smooth, c.edgeState);
    if (!big(f2) && !bigAlone(f1)) writeAroundEdge(mesh, c.facetEdges, f1, edge, smooth, c.edgeState);
}

/// The facet normals and adjacency tables a crease pass reads, freed with the holder.
struct CreaseTables {
    int32_t** facetEdges = nullptr;
    int32_t** edgeFacets = nullptr;
    POINT3D* normals = nullptr;
    explicit CreaseTables(const GEN3D& mesh) {
        Voisinage_aretes_facettes(&mesh, &facetEdges, &edgeFacets);
        normals = dataComputeFacetNormals(&mesh, false);
    }
    ~CreaseTables() {
        for (int32_t** t : {facetEdges, edgeFacets}) {
            if (!t) continue;
            FreeSafe(t[0]);
            FreeSafe(t);
        }
        FreeSafe(normals);
    }
};

}  // namespace dalvex

using namespace dalvex;

extern "C" {

int32_t Is_lisse(int32_t edge, const GEN3D* shape, int32_t* const* facetEdges, int32_t* const* edgeFacets) {
    GEN3D& mesh = const_cast<GEN3D&>(*shape);
    const int32_t* facets = edgeFacets[edge];
    if (facets[0] <= 0 || !mesh.mesh.breaks) return 3;
    const EDGE e = mesh.mesh.edges[edge];
    auto small = [&](int32_t f) { return sideCount(facetEdges, f) <= kBigFacet; };
    auto flagOf = [&](int32_t f, int32_t end) {
        const int32_t n = neighbourAt(mesh, facetEdges, f, edge, end);
        return n >= 0 && continuityAt(mesh, n, end) != 0;
    };
    auto stateOfNeighbour = [&](int32_t f, int32_t end) {
        const int32_t n = neighbourAt(mesh, facetEdges, f, edge, end);
        return n >= 0 && stateOf(mesh, n) != 0;
    };
    const bool two = facets[0] >= 2;
    if (!two || small(facets[1]) != small(facets[2])) {
        const int32_t f = !two || small(facets[1]) ? facets[1] : facets[2];
        return int32_t(flagOf(f, e.first)) | int32_t(flagOf(f, e.second)) << 1;
    }
    if (!small(facets[1])) return 0;
    int32_t result = 0;
    for (int32_t bit = 0; bit < 2; ++bit) {
        const int32_t end = bit == 0 ? e.first : e.second;
        const bool states = stateOfNeighbour(facets[1], end) && stateOfNeighbour(facets[2], end);
        if (states && (flagOf(facets[1], end) || flagOf(facets[2], end))) result |= 1 << bit;
    }
    return result;
}

void Smooth_angle(GEN3D* shape, double threshold) {
    if (!shape || !isShapeOrCurve(*shape)) return;
    if (AttrChunk* chunk =
            attrGetAttribute_GEN3D(shape, DALVEX_FOURCC('a', 't', 't', 'r'), DALVEX_FOURCC('t', 'u', 't', 'u'))) {
        float value;
        if (attrUpdtAttributeValue(chunk, DALVEX_FOURCC('a', 's', 'm', 'o'), DALVEX_FOURCC('G', 'E', 'N', 'E'), &value))
            threshold = value;
        Free(chunk);
    }
    // The 3-byte records are made on the way to the flags: on a copy, so that a raise never leaves the shape with
    // them (or with break bytes of the failed command, which its flush frees).
    editOnCopy(*shape, [threshold](GEN3D& work) {
        REP3D& m = work.mesh;
        const CreaseTables tables(work);
        // Always fresh 3-byte records: existing break bytes may be 2-byte flags of an earlier pass.
        Free(m.breaks);
        m.breaks = nullptr;
        m.uCount = 1;
        Init_repture(&work, tables.facetEdges, tables.edgeFacets);
        const CreaseContext context{tables.facetEdges, tables.edgeFacets, tables.normals, 0, float(threshold)};
        for (int32_t e = 0; e < m.edgeCount; ++e) testAngleWith(work, context, e);
        uint8_t* flags = m.edgeCount > 0 ? static_cast<uint8_t*>(Alloc(m.edgeCount, 2)) : nullptr;
        for (int32_t e = 0; e < m.edgeCount; ++e) {
            const int32_t smooth = Is_lisse(e, &work, tables.facetEdges, tables.edgeFacets);
            flags[2 * e] = (smooth & 1) ? 0 : 1;
            flags[2 * e + 1] = (smooth & 2) ? 0 : 1;
        }
        Free(m.breaks);
        m.breaks = flags;
        m.uCount = 0;
    });
}

void Test_angle(GEN3D* shape, Topo_param* param, int32_t edge) {
    // The records written are 3-byte ones: a mesh holding none (or 2-byte flags, level 0) is left alone.
    if (!shape || !param || !shape->mesh.breaks || shape->mesh.uCount == 0 || edge < 0 ||
        edge >= shape->mesh.edgeCount || !param->facetEdges || !param->edgeFacets || !param->facetNormals)
        return;
    const CreaseContext context{param->facetEdges, param->edgeFacets, param->facetNormals, param->edgeState,
                                param->creaseAngle};
    testAngleWith(*shape, context, edge);
}

float Get_angle_optimum(const GEN3D* shape, const Topo_param* param) {
    if (!shape || !param || !param->edgeFacets || !param->facetNormals) return 0;
    double largest = 0;
    for (int32_t e = 0; e < shape->mesh.edgeCount; ++e) {
        const int32_t* facets = param->edgeFacets[e];
        if (facets[0] == 2)
            largest = std::max(largest, RAngle(&param->facetNormals[facets[1]], &param->facetNormals[facets[2]]));
    }
    if (largest == 0) return 0;
    return float(std::max(0.0, kPi - (largest + kAngleMargin)));
}

void Free_Smooth_GEN3D(GEN3D* tree) {
    walkTree(tree, [](GEN3D* node) {
        if (!isShapeOrCurve(*node)) return false;
        freeOwned(node->mesh.breaks);
        node->mesh.breaks = nullptr;
        // On a NURBS-backed object the same field is the samples per span: it stays.
        if (!node->mesh.nurbs && !node->mesh.patch) node->mesh.uCount = 0;
        return false;
    });
}

double Get_angle_optimum_curve(const GEN3D* object, int32_t /*unused*/) {
    if (!object) return 0;
    if (isGroup(*object)) {
        double smallest = kStartAngle;
        for (const GEN3D* child : children(*object)) smallest = std::min(smallest, Get_angle_optimum_curve(child, 0));
        return smallest - kAngleMargin;
    }
    if (!isShapeOrCurve(*object)) return 0;
    const REP3D& m = object->mesh;
    double smallest = kStartAngle;
    for (int32_t i = 1; i + 1 < m.pointCount; ++i) {
        const POINT3D& p = m.points[i];
        const POINT3D back{m.points[i - 1].x - p.x, m.points[i - 1].y - p.y, m.points[i - 1].z - p.z};
        const POINT3D ahead{m.points[i + 1].x - p.x, m.points[i + 1].y - p.y, m.points[i + 1].z - p.z};
        smallest = std::min(smallest, RAngle(&back, &ahead));
    }
    return smallest - kAngleMargin;
}

}  // extern "C"
