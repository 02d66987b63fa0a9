// The loft builder: joins equally sized polylines by quads. It is the mesher behind every extrusion, sweep and
// loft.
#include <cfloat>
#include <cmath>
#include <cstddef>

#include "dalvex/geometry.h"
#include "dalvex/modelling.h"
#include "dalvex/nurbs_shapes.h"
#include "dalvex/scene.h"
#include "garbymgr/scratch.h"
#include "geometry/vector.h"
#include "mesh/modelling_internal.h"
#include "modelling/sweep_internal.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"

using namespace dalvex;

namespace {

POINT3D boxCentre(const REP3D& line) {
    POINT3D low{kHugeFloat, kHugeFloat, kHugeFloat}, high{-kHugeFloat, -kHugeFloat, -kHugeFloat};
    for (const POINT3D& p : points(line)) {
        for (int axis = 0; axis < 3; ++axis) {
            component(low, axis) = std::min(component(low, axis), component(p, axis));
            component(high, axis) = std::max(component(high, axis), component(p, axis));
        }
    }
    return midpoint(low, high);
}

// 1 when the second line lies behind the first one's normal.
uint8_t windingOf(const REP3D& first, const REP3D& second) {
    POINT3D n{};
    Normale_liste(&n, first.points, first.pointCount);
    return dot(boxCentre(second) - boxCentre(first), n) < 0.0 ? 1 : 0;
}

void addQuad(FacetListBuilder& facets, uint8_t winding, int32_t b0, int32_t b1, int32_t c0, int32_t c1) {
    int32_t* q = facets.open(4);
    q[0] = b0;
    if (winding == 0) {
        q[1] = b1, q[2] = c1, q[3] = c0;
    } else {
        q[1] = c0, q[2] = c1, q[3] = b1;
    }
}

// Point k of every line in turn: ring k. Line 0's edges are read as chains; a ring is joined to the ring of its
// edge's end, and an open chain adds the ring of its last points.
void ringLayout(GEN3D& mesh, const REP3D* const* lines, int32_t l, uint8_t winding, FacetListBuilder& facets) {
    const REP3D& line0 = *lines[0];
    const int32_t v = line0.pointCount, e = line0.edgeCount;
    mesh.mesh.pointsPerRow = l;
    for (int32_t k = 0; k < v; ++k)
        for (int32_t j = 0; j < l; ++j) mesh.mesh.points[k * l + j] = lines[j]->points[k];
    int32_t edge = 0;
    auto ring = [&](int32_t k) {
        for (int32_t j = 0; j < l; ++j) mesh.mesh.edges[edge++] = EDGE{k * l + j, k * l + (j + 1) % l};
    };
    int32_t chainStart = e > 0 ? line0.edges[0].first : 0;
    for (int32_t k = 0; k < e; ++k) {
        const EDGE& d = line0.edges[k];
        ring(d.first);
        for (int32_t j = 0; j < l; ++j) mesh.mesh.edges[edge++] = EDGE{d.first * l + j, d.second * l + j};
        for (int32_t j = 0; j < l; ++j)
            addQuad(facets, winding, d.first * l + j, d.first * l + (j + 1) % l, d.second * l + j,
                    d.second * l + (j + 1) % l);
        const bool last = k == e - 1;
        const bool jump = !last && d.second < line0.edges[k + 1].first;
        if (!last && !jump) continue;
        const bool closesChain = d.second == chainStart;
        const bool backwards = last && d.first >= d.second;
        if (!closesChain && !backwards) ring(d.second);
        if (!last) chainStart = line0.edges[k + 1].first;
    }
    // Edge slots the chains did not fill (irregular line edges) are dropped.
    resizeEdges(mesh, edge);
}

void plainLayout(GEN3D& mesh, const REP3D* const* lines, int32_t l, int32_t gaps, uint8_t winding,
                 FacetListBuilder& facets) {
    const REP3D& line0 = *lines[0];
    const int32_t v = line0.pointCount, e = line0.edgeCount;
    mesh.mesh.pointsPerRow = v;
    int32_t edge = 0;
    for (int32_t g = 0; g < l; ++g) {
        const REP3D& line = *lines[g];
        for (int32_t k = 0; k < v; ++k) mesh.mesh.points[g * v + k] = line.points[k];
        for (int32_t k = 0; k < e; ++k)
            mesh.mesh.edges[edge++] = EDGE{line.edges[k].first + g * v, line.edges[k].second + g * v};
        if (g < gaps) {
            const int32_t next = (g + 1) % l;
            for (int32_t k = 0; k < v; ++k) mesh.mesh.edges[edge++] = EDGE{g * v + k, next * v + k};
        }
    }
    for (int32_t g = 0; g < gaps; ++g) {
        const int32_t next = (g + 1) % l;
        for (int32_t k = 0; k < e; ++k) {
            const EDGE& d = line0.edges[k];
            addQuad(facets, winding, d.first + g * v, d.second + g * v, d.first + next * v, d.second + next * v);
        }
    }
}

// A line whose points all stand at one place (a section carried onto its axis, scaled to nothing) is one point
// of the loft: its quads meet at its first point, its own edges go, and the open section that would be left there
// (a ring of sides of no length that no facet crosses) is not.
void collapseLinesAtOnePoint(GEN3D& mesh, const REP3D* const* lines, int32_t l, bool rings) {
    const int32_t v = lines[0]->pointCount;
    const auto at = [&](int32_t line, int32_t k) { return rings ? k * l + line : line * v + k; };
    Scratch<int32_t> map;
    for (int32_t j = 0; j < l; ++j) {
        // One place: the line's points differ by no more than the rounding of their coordinates.
        const POINT3D* p = lines[j]->points;
        double largest = 0, spread = 0;
        for (int32_t k = 0; k < v; ++k)
            for (int axis = 0; axis < 3; ++axis) {
                largest = std::fmax(largest, std::fabs(component(p[k], axis)));
                spread = std::fmax(spread, std::fabs(double(component(p[k], axis)) - component(p[0], axis)));
            }
        if (v < 2 || spread > 16 * double(FLT_EPSILON) * largest) continue;
        if (map.empty()) {
            map.resize(countOf(mesh.mesh.pointCount));
            for (int32_t i = 0; i < mesh.mesh.pointCount; ++i) map[i] = i;
        }
        for (int32_t k = 1; k < v; ++k) map[at(j, k)] = at(j, 0);
    }
    if (map.empty()) return;
    REP3D& body = mesh.mesh;
    for (int32_t i = 0, n = 0; i < body.facetListLength; i += 1 + n) {
        n = body.facets[i];
        for (int32_t k = 1; k <= n; ++k) body.facets[i + k] = map[body.facets[i + k]];
    }
    int32_t kept = 0;
    for (int32_t e = 0; e < body.edgeCount; ++e) {
        const EDGE edge{map[body.edges[e].first], map[body.edges[e].second]};
        if (edge.first != edge.second) body.edges[kept++] = edge;
    }
    resizeEdges(mesh, kept);
}

}  // namespace

namespace dalvex {

GEN3D* loftBodies(const REP3D* const* lines, int32_t l, bool open, int32_t mode, uint8_t* winding) {
    if (l < 2) return nullptr;
    const REP3D& line0 = *lines[0];
    for (int32_t j = 1; j < l; ++j)
        // Quads read edge e of every line: the lines must agree in edges as well as points.
        if (lines[j]->pointCount != line0.pointCount || lines[j]->edgeCount != line0.edgeCount) return nullptr;
    if (line0.pointCount <= 0) return nullptr;
    const int32_t v = line0.pointCount, e = line0.edgeCount;
    const int32_t gaps = mode == 2 ? l : l - 1;
    *winding = windingOf(line0, *lines[1]);
    GEN3D* mesh = Init_GEN3D(GEN3D_SHAPE | ((open && mode == 1) ? GEN3D_OPEN : 0u), nullptr);
    resizePoints(*mesh, l * v);
    resizeEdges(*mesh, l * e + gaps * v);
    FacetListBuilder facets;
    facets.reserve(5 * gaps * e);
    if (mode == 2 && open)
        ringLayout(*mesh, lines, l, *winding, facets);
    else
        plainLayout(*mesh, lines, l, gaps, *winding, facets);
    facets.finish(mesh->mesh);
    collapseLinesAtOnePoint(*mesh, lines, l, mode == 2 && open);
    sizeProjected(*mesh);
    Update_Box_GEN3D(mesh);
    return mesh;
}

GEN3D* loftRings(const GEN3D& line, const POINT3D* rings, int32_t n, int32_t mode) {
    const int32_t v = line.mesh.pointCount;
    Scratch<REP3D> bodies(countOf(n), line.mesh);
    Scratch<const REP3D*> lines;
    for (int32_t i = 0; i < n; ++i) {
        bodies[i].points = const_cast<POINT3D*>(rings) + std::ptrdiff_t(i) * v;
        lines.push_back(&bodies[i]);
    }
    uint8_t winding = 0;
    return loftBodies(lines.data(), n, (line.flags & GEN3D_OPEN) != 0, mode, &winding);
}

/// One loft mesh from l lines of equal point count, edge count and open status, or NULL.
GEN3D* geodeMesh(GEN3D* const* lines, int32_t l, int32_t mode, uint8_t* winding) {
    if (l < 2) return nullptr;
    const uint32_t open = lines[0]->flags & GEN3D_OPEN;
    Scratch<const REP3D*> bodies;
    for (int32_t j = 0; j < l; ++j) {
        if ((lines[j]->flags & GEN3D_OPEN) != open) return nullptr;
        bodies.push_back(&lines[j]->mesh);
    }
    return loftBodies(bodies.data(), l, open != 0, mode, winding);
}

}  // namespace dalvex

namespace {

void loftLevels(GEN3D* first, int32_t mode, uint8_t* winding, int32_t degree, Scratch<GEN3D*>& results) {
    bool loftable = true;
    for (GEN3D* node = first; node; node = node->next)
        if (!isShapeOrCurve(*node)) loftable = false;
    if (!loftable) {
        for (GEN3D* node = first; node; node = node->next)
            if (isGroup(*node)) loftLevels(node->firstChild, mode, winding, degree, results);
        return;
    }
    Scratch<GEN3D*> lines;
    for (GEN3D* node = first; node; node = node->next) lines.push_back(node);
    if (GEN3D* result = loftLines(lines.data(), static_cast<int32_t>(lines.size()), mode, winding, degree))
        results.push_back(result);
}

}  // namespace

namespace dalvex {

GEN3D* loftLines(GEN3D* const* lines, int32_t l, int32_t mode, uint8_t* winding, int32_t degreeAcross) {
    if (l < 2) return nullptr;
    if (lines[0]->mesh.nurbs == nullptr) return geodeMesh(lines, l, mode, winding);
    // A closed sequence of NURBS lines comes back to its first line.
    Scratch<GEN3D*> sections(lines, lines + l);
    if (mode == 2) sections.push_back(lines[0]);
    return Geode2_Patch_REP3D(sections.data(), static_cast<int32_t>(sections.size()), nullptr, degreeAcross);
}

GEN3D* geodeAcross(const GEN3D* group, int32_t mode, uint8_t* winding, int32_t degreeAcross) {
    // Only a group has levels to loft (a single line given alone is no loft).
    if (group == nullptr || !isGroup(*group)) return nullptr;
    uint8_t ignored = 0;
    Scratch<GEN3D*> results;
    loftLevels(group->firstChild, mode, winding ? winding : &ignored, degreeAcross, results);
    return groupTaking(results);
}

}  // namespace dalvex

extern "C" GEN3D* Geode(const GEN3D* group, int32_t mode, uint8_t* winding) {
    return geodeAcross(group, mode, winding, 2);
}
