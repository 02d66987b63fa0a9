// The cubic Bernstein weight tables of a window, the inner points of a cubic Bezier segment, and the smoothing of
// polylines by one cubic Bezier segment per edge.
#include <cmath>
#include <cstring>

#include "dalvex/geometry.h"
#include "dalvex/host.h"
#include "dalvex/memory.h"
#include "dalvex/modelling.h"
#include "dalvex/scene.h"
#include "dalvex/topology.h"
#include "garbymgr/guards.h"
#include "garbymgr/scratch.h"
#include "geometry/vector.h"
#include "mesh/bezier.h"
#include "mesh/modelling_internal.h"
#include "runtime/message_ids.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"

using namespace dalvex;

namespace dalvex {

void bernsteinRow(double t, float* row) {
    const double s = 1 - t;
    row[0] = static_cast<float>(s * s * s);
    row[1] = static_cast<float>(3 * t * s * s);
    row[2] = static_cast<float>(3 * t * t * s);
    row[3] = static_cast<float>(t * t * t);
}

int32_t bezierInnerPoints(const POINT3D* controls, int32_t steps, POINT3D* out) {
    for (int32_t i = 0; i + 1 < steps; ++i) {
        float w[4];
        bernsteinRow(double(i + 1) / steps, w);
        double x = 0, y = 0, z = 0;
        for (int j = 0; j < 4; ++j) {
            x += w[j] * double(controls[j].x);
            y += w[j] * double(controls[j].y);
            z += w[j] * double(controls[j].z);
        }
        out[i] = point(x, y, z);
    }
    return steps > 1 ? steps - 1 : 0;
}

}  // namespace dalvex

namespace {

int32_t tablesCleanUp = 0;

// The tables are the window's, in untracked memory: released with the library's other long-lived buffers.
void freeTables() {
    if (WINDOW* w = gWindow) {
        FreeSafe(w->bernstein);
        FreeSafe(w->bernstein3D);
        w->bernstein = w->bernstein3D = nullptr;
        w->bernsteinSteps = w->bernstein3DSteps = 0;
    }
}

// A table of (n - 1) rows of the four weights at t = (i + 1) / n, in untracked memory so that it outlives the
// command (a raise must not take the window's table).
float* newTable(float* old, int32_t n) {
    if (tablesCleanUp == 0) TrashRegister(freeTables, &tablesCleanUp);
    auto* table = static_cast<float*>(ReallocSafe(old, (n - 1) * 4 * int32_t(sizeof(float))));
    for (int32_t i = 0; i + 1 < n; ++i) bernsteinRow(double(i + 1) / n, table + 4 * i);
    return table;
}

}  // namespace

extern "C" void Init_lissage(int32_t n) {
    WINDOW* w = gWindow;
    if (w == nullptr) return;
    if (n == w->bernsteinSteps && w->bernstein != nullptr) return;
    FreeSafe(w->bernstein);
    w->bernstein = nullptr;
    w->bernsteinSteps = n;
    if (n > 1) w->bernstein = newTable(nullptr, n);
}

extern "C" void Init_lissage3D(int32_t n) {
    WINDOW* w = gWindow;
    if (w == nullptr) return;
    w->bernstein3DSteps = n;
    if (n > 1) w->bernstein3D = newTable(w->bernstein3D, n);
}

extern "C" int32_t Points_Bezier_courbe(const POINT3D* controls, int32_t k, POINT3D* out) {
    const WINDOW* w = gWindow;
    if (w == nullptr || w->bernstein == nullptr || w->bernsteinSteps <= 1) return 0;
    const int32_t n = w->bernsteinSteps;
    for (int32_t i = 0; i + 1 < n; ++i) {
        const float* row = w->bernstein + k * i;
        double x = 0, y = 0, z = 0;
        for (int32_t j = 0; j < k; ++j) {
            x += row[j] * double(controls[j].x);
            y += row[j] * double(controls[j].y);
            z += row[j] * double(controls[j].z);
        }
        out[i] = point(x, y, z);
    }
    return n - 1;
}

// ---------------------------------------------------------------- topology parameters

namespace {

struct Adjacency {
    int32_t* const* facetEdges;
    int32_t* const* edgeFacets;
    int32_t* const* flux;  // per point: count, border mark, then (edge, far point) pairs

    int32_t facetsOf(int32_t e) const { return edgeFacets[e] ? edgeFacets[e][0] : 0; }
    int32_t facet(int32_t e, int32_t k) const { return edgeFacets[e][1 + k]; }
    bool hasFacet(int32_t e, int32_t f) const {
        for (int32_t k = 0; k < facetsOf(e); ++k)
            if (facet(e, k) == f) return true;
        return false;
    }
    bool big(int32_t f) const { return facetEdges[f][0] > 4; }
};

// The point that continues the line of edge e through its end v (see the header for -1 and -2).
int32_t continuation(const Adjacency& a, int32_t e, int32_t v) {
    const int32_t* star = a.flux[v];
    const int32_t valence = star[0];
    auto edgeAt = [&](int32_t k) { return star[2 + 2 * k]; };
    auto farAt = [&](int32_t k) { return star[3 + 2 * k]; };
    const int32_t count = a.facetsOf(e);
    if (count == 0) return -1;
    const int32_t f1 = a.facet(e, 0);
    if (count == 1) {
        if (!(valence == 3 || (valence == 2 && a.big(f1)))) return -1;
        for (int32_t k = 0; k < valence; ++k)
            if (edgeAt(k) != e && a.facetsOf(edgeAt(k)) == 1) return farAt(k);
        return -1;
    }
    const int32_t f2 = a.facet(e, 1);
    if (a.big(f1) && a.big(f2)) return -1;
    if (!a.big(f1) && (!a.big(f2) || valence == 4)) {
        if (valence != 4) return -2;
        for (int32_t k = 0; k < valence; ++k)
            if (!a.hasFacet(edgeAt(k), f1) && !a.hasFacet(edgeAt(k), f2)) return farAt(k);
        return -1;
    }
    const int32_t big = a.big(f1) ? f1 : f2, small = big == f1 ? f2 : f1;
    for (int32_t k = 0; k < valence; ++k)
        if (a.hasFacet(edgeAt(k), big) && !a.hasFacet(edgeAt(k), small)) return farAt(k);
    return -1;
}

void freeBlockTable(int32_t**& table) {
    if (table == nullptr) return;
    Free(table[0]);
    Free(table);
    table = nullptr;
}

}  // namespace

extern "C" void Init_Topo_param(const GEN3D* mesh, Topo_param* p) {
    Voisinage_aretes_facettes(mesh, &p->facetEdges, &p->edgeFacets);
    if (p->normalsGiven) return;
    p->facetNormals = dataComputeFacetNormals(mesh, false);
    p->vertexNormals = dataComputeVertexNormals(mesh, false, p->facetNormals);
    const int32_t edgeCount = mesh->mesh.edgeCount;
    p->continuation = edgeCount > 0 ? static_cast<int32_t*>(Alloc(2 * edgeCount, sizeof(int32_t))) : nullptr;
    int32_t** flux = Flux_sommets(mesh, p->edgeFacets);
    const Adjacency a{p->facetEdges, p->edgeFacets, flux};
    {
        ProgressDisplay progress(edgeCount, messageId(36, 3), 1);
        for (int32_t e = 0; e < edgeCount; ++e) {
            progress.step(e);
            const EDGE& edge = mesh->mesh.edges[e];
            p->continuation[2 * e] = continuation(a, e, edge.first);
            p->continuation[2 * e + 1] = continuation(a, e, edge.second);
        }
    }
    freeBlockTable(flux);
}

extern "C" void Free_Topo_param(const GEN3D*, Topo_param* p) {
    freeBlockTable(p->facetEdges);
    freeBlockTable(p->edgeFacets);
    if (p->normalsGiven) return;
    Free(p->continuation);
    Free(p->vertexNormals);
    Free(p->facetNormals);
    p->continuation = nullptr;
    p->vertexNormals = nullptr;
    p->facetNormals = nullptr;
}

// ---------------------------------------------------------------- smoothing of polylines

extern "C" void Ajuster_bornes(POINT3D* t, const GEN3D* curve) {
    if (!isCurve(*curve) || (curve->flags & GEN3D_OPEN) == 0 || curve->mesh.pointCount < 3) return;
    const POINT3D* p = curve->mesh.points;
    const int32_t m = curve->mesh.pointCount;
    {
        const POINT3D v = p[0] - p[1], w = -t[1];
        const double c = cosRAngle(&v, &w);
        if (c >= 0.01) t[0] = normalised(w * (length(v) * 0.5 / c) - v);
    }
    {
        const POINT3D v = p[m - 1] - p[m - 2], w = t[m - 2];
        const double c = cosRAngle(&v, &w);
        if (c >= 0.01) t[m - 1] = normalised(w * (-(length(v) * 0.5 / c)) + v);
    }
}

namespace {

int32_t segmentCount(const GEN3D& curve) {
    const int32_t m = curve.mesh.pointCount;
    return (curve.flags & GEN3D_OPEN) ? m - 1 : m;
}

// Writes the inner points of the Bezier from p along t0 to r against t1, through the window's table.
POINT3D* bezierSegment(POINT3D* out, const POINT3D& p, const POINT3D& r, const POINT3D& t0, const POINT3D& t1) {
    const POINT3D controls[4] = {p, p + t0 * Tangente_arc(&p, &r, &t0), r + t1 * Tangente_arc(&r, &p, &t1), r};
    return out + Points_Bezier_courbe(controls, 4, out);
}

POINT3D* curvePoints(const GEN3D& curve) {
    auto* copy = static_cast<POINT3D*>(Alloc(curve.mesh.pointCount, sizeof(POINT3D)));
    std::memcpy(copy, curve.mesh.points, sizeof(POINT3D) * countOf(curve.mesh.pointCount));
    return copy;
}

}  // namespace

extern "C" POINT3D* Lissage3D(const GEN3D* curve, int32_t n) {
    if (curve == nullptr || !isCurve(*curve) || curve->mesh.pointCount <= 0) return nullptr;
    // At one step or none a segment has no inner point: the smoothed curve is the curve's own points.
    if (n <= 1) return curvePoints(*curve);
    Init_lissage(n);
    const int32_t m = curve->mesh.pointCount;
    const bool open = (curve->flags & GEN3D_OPEN) != 0;
    // Sized by segments, not by edges: a closed curve may carry one edge less, a smoothed one none.
    const int32_t segments = segmentCount(*curve);
    auto* result = static_cast<POINT3D*>(Alloc(segments * n + 1, sizeof(POINT3D)));
    POINT3D* t = Tangentes(curve);
    Ajuster_bornes(t, curve);
    const POINT3D* p = curve->mesh.points;
    POINT3D* out = result;
    for (int32_t i = 0; i < segments; ++i) {
        const int32_t next = (i + 1) % m;
        *out++ = p[i];
        out = bezierSegment(out, p[i], p[next], t[i], -t[next]);
    }
    if (open || segments == 0) *out++ = p[m - 1];
    Free(t);
    return result;
}

namespace {

// The crease records of a curve, read by segment: state byte and the continuity flag at either end. Segments
// beyond the stored edges count as sharp.
struct Creases {
    const GEN3D& curve;

    const uint8_t* record(int32_t segment) const {
        return segment >= 0 && segment < curve.mesh.edgeCount ? curve.mesh.breaks + 3 * segment : nullptr;
    }
    uint8_t state(int32_t segment) const {
        const uint8_t* r = record(segment);
        return r ? r[0] : 0;
    }
    uint8_t continuityAt(int32_t segment, int32_t pointIndex) const {
        const uint8_t* r = record(segment);
        if (r == nullptr) return 0;
        return curve.mesh.edges[segment].first == pointIndex ? r[1] : r[2];
    }
};

struct EndRule {
    int32_t answer;  // 0 sharp, 1 along `direction`, 2 the curve's tangent
    POINT3D direction;
};

}  // namespace

extern "C" POINT3D* Lissage3D_flexible(const GEN3D* curve, int32_t* count, int32_t n) {
    if (curve == nullptr || !isCurve(*curve) || curve->mesh.pointCount <= 0) return nullptr;
    const int32_t m = curve->mesh.pointCount;
    const int32_t segments = segmentCount(*curve);
    const bool hasCreases = curve->mesh.breaks != nullptr && breakStride(curve->mesh) == 3;
    if (!hasCreases || n <= 1) {
        *count = n <= 1 ? m : segments * n + ((curve->flags & GEN3D_OPEN) || segments == 0 ? 1 : 0);
        return Lissage3D(curve, n);
    }
    // The shared table may hold another step count: the inner points are read with this curve's own.
    Init_lissage(n);
    const bool open = (curve->flags & GEN3D_OPEN) != 0;
    const POINT3D* p = curve->mesh.points;
    const Creases creases{*curve};
    POINT3D* t = Tangentes(curve);
    Ajuster_bornes(t, curve);
    auto* result = static_cast<POINT3D*>(Alloc(segments * n + 1, sizeof(POINT3D)));
    POINT3D* out = result;
    // The rule at point a of segment d, whose other segment at a is e (-1 when none); far: e's other end.
    auto rule = [&](int32_t d, int32_t a, int32_t e, int32_t far) -> EndRule {
        if (creases.state(d) == 0 || creases.continuityAt(d, a) == 0 || e < 0) return {0, {}};
        if (creases.state(e) != 0 && creases.continuityAt(e, a) != 0) return {2, {}};
        return {1, normalised(p[a] - p[far])};
    };
    for (int32_t i = 0; i < segments; ++i) {
        const int32_t next = (i + 1) % m;
        *out++ = p[i];
        const POINT3D chord = p[next] - p[i];
        const double l = length(chord);
        const int32_t before = i > 0 ? i - 1 : (open ? -1 : segments - 1);
        const int32_t after = i + 1 < segments ? i + 1 : (open ? -1 : 0);
        const EndRule start = rule(i, i, before, (i + m - 1) % m);
        const EndRule end = rule(i, next, after, (next + 1) % m);
        if (start.answer != 0 || end.answer != 0) {
            const POINT3D unit = normalised(chord);
            POINT3D t0 = start.answer == 0 ? unit : start.answer == 2 ? t[i] : start.direction;
            POINT3D t1 = end.answer == 0 ? -unit : end.answer == 2 ? -t[next] : end.direction;
            if (open && i == 0) t0 = t[0];
            if (open && i == segments - 1) t1 = -t[m - 1];
            out = bezierSegment(out, p[i], p[next], t0, t1);
        } else if (creases.state(i) != 0 && l != 0) {
            for (int32_t k = 1; k < n; ++k) *out++ = p[i] + chord * (double(k) / n);
        }
    }
    if (open || segments == 0) *out++ = p[m - 1];
    Free(t);
    *count = static_cast<int32_t>(out - result);
    return result;
}

extern "C" POINT3D* RLissage(POINT3D* points, int32_t m, uint8_t open, int32_t n) {
    if (points == nullptr || m <= 0) return nullptr;
    GEN3D* temporary = newCurve(nullptr, points, m, open != 0);
    POINT3D* result = Lissage3D(temporary, n);
    Free_GEN3D(temporary);
    return result;
}
