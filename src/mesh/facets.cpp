// Small services on counted index lists and facets: searches, the walk around a facet that carries holes, corner
// sectors and the point beside a side, marks of vertex stars, and splicing values into a counted list.
#include <cmath>
#include <cstring>

#include "dalvex/geometry.h"
#include "dalvex/memory.h"
#include "dalvex/mesh.h"
#include "geometry/vector.h"
#include "mesh/holed_facets.h"
#include "scene/mesh.h"

namespace {

using namespace dalvex;

// Position after / before p in a facet of n indices (1-based, cyclic).
int32_t after(int32_t p, int32_t n) {
    return p % n + 1;
}
int32_t before(int32_t p, int32_t n) {
    return p == 1 ? n : p - 1;
}

bool sameWithin(const POINT3D& a, const POINT3D& b, double tolerance) {
    return samePoint(a, b, tolerance);
}

}  // namespace

extern "C" {

DALVEX_API int32_t IntExiste(int32_t value, const int32_t* array, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (array[i] == value) return i;
    return -1;
}

DALVEX_API int32_t CyclicIntExiste(int32_t value, const int32_t* array, int32_t n, int32_t tested, int32_t start) {
    if (tested <= 0 || n <= 0) return -1;
    int32_t i = start % n;
    if (i < 0) i += n;
    for (int32_t k = 0; k < tested; ++k, i = (i + 1) % n)
        if (array[i] == value) return i;
    return -1;
}

DALVEX_API int32_t CyclicFacExiste(int32_t point, const int32_t* facet, int32_t start) {
    const int32_t n = facet[0];
    if (n <= 0) return 0;
    const int32_t found = CyclicIntExiste(point, facet + 1, n, n, start - 1);
    return found < 0 ? 0 : found + 1;
}

DALVEX_API int32_t OffsetFacet(const int32_t* list, int32_t k) {
    int32_t offset = 0;
    for (int32_t i = 0; i < k; ++i) offset += 1 + (list[offset] > 0 ? list[offset] : 0);
    return offset;
}

namespace {

// The neighbour of position p one way round the facet (forward: the successor), stepping over a bridge side that
// is walked back later; true when the step over a bridge lands elsewhere than the neighbour the other way.
bool neighbourPtInFac(int32_t p, const int32_t* facet, int32_t* out, bool forward) {
    const int32_t n = facet[0];
    auto ahead = [&](int32_t q) { return forward ? after(q, n) : before(q, n); };
    auto behind = [&](int32_t q) { return forward ? before(q, n) : after(q, n); };
    const int32_t nextAt = ahead(p);
    const int32_t v = facet[p], w = facet[nextAt];
    if (w == v) return false;
    const int32_t second = CyclicFacExiste(v, facet, after(p, n));
    if (second == p) {
        *out = w;
        return false;
    }
    const int32_t d = CyclicFacExiste(w, facet, after(nextAt, n));
    if (d != 0 && d != nextAt && facet[ahead(d)] == v) {
        // The side v-w is a bridge walked back at d: step over it.
        *out = facet[ahead(ahead(d))];
        return *out != facet[behind(p)];
    }
    *out = w;
    return false;
}

}  // namespace

DALVEX_API bool SuccPtInFac(int32_t p, const int32_t* facet, int32_t* out) {
    return neighbourPtInFac(p, facet, out, true);
}

DALVEX_API bool PrecPtInFac(int32_t p, const int32_t* facet, int32_t* out) {
    return neighbourPtInFac(p, facet, out, false);
}

DALVEX_API bool HoledFacet(const POINT3D*, const int32_t* facet) {
    return facet != nullptr && countBridges(facet) != 0;
}

DALVEX_API bool PtInsidePortionFacet(const POINT3D* points, const int32_t* facet, const POINT3D* p, int32_t a, int32_t,
                                     int32_t) {
    const int32_t n = facet[0];
    const int32_t at = CyclicFacExiste(a, facet, 1);
    if (n < 3 || at == 0) return false;
    int32_t prev = facet[before(at, n)], next = facet[after(at, n)];
    PrecPtInFac(at, facet, &prev);
    SuccPtInFac(at, facet, &next);
    const POINT3D& v = points[a];
    POINT3D normal;
    Normal_facet(&normal, points, facet);
    const POINT3D in = v - points[prev], out = points[next] - v, toP = *p - v;
    if (!sameWithin(normalised(cross(in, toP)), normal, 0.001)) return false;
    return dot(cross(normal, in), toP) > kPointTolerance && dot(cross(normal, out), toP) > kPointTolerance;
}

DALVEX_API int32_t AroundFacesPtInside(const GEN3D* mesh, const POINT3D* p, int32_t a, const VERTEXSTAR* star) {
    if (mesh == nullptr || star == nullptr) return -1;
    for (int32_t i = 0; i < star->count; ++i) {
        const VERTEXSTARENTRY& entry = star->entries[i];
        if (PtInsidePortionFacet(mesh->mesh.points, mesh->mesh.facets + entry.offset, p, a, 0, 0)) return entry.facet;
    }
    return -1;
}

DALVEX_API void OrthoPointAtDistance(const GEN3D* mesh, int32_t a, int32_t b, const int32_t* facet, double d,
                                     POINT3D* out) {
    const POINT3D& pa = mesh->mesh.points[a];
    const POINT3D& pb = mesh->mesh.points[b];
    POINT3D normal;
    Normal_facet_REP3D(&normal, mesh, facet);
    const POINT3D u = normalised(cross(normal, normalised(pb - pa)));
    // The inner side is on the left of the side a-b as the facet walks it; when b comes before a the facet walks
    // b-a and the inner side is on the other hand.
    const int32_t at = CyclicFacExiste(a, facet, 1);
    const bool bFirst = at != 0 && facet[before(at, facet[0])] == b;
    *out = bFirst ? pa - u * d : pa + u * d;
}

DALVEX_API void ResetAllGS(VERTEXSTAR** stars, int32_t count) {
    for (int32_t s = 0; s < count; ++s) {
        if (stars[s] == nullptr) continue;
        for (int32_t i = 0; i < stars[s]->count; ++i) stars[s]->entries[i].mark = -1;
    }
}

DALVEX_API void Remplacer(int32_t value, int32_t** list, const int32_t* source, int32_t m, int32_t mode) {
    if (list == nullptr || *list == nullptr || m < 0) return;
    const int32_t count = (*list)[0];
    const int32_t found = IntExiste(value, *list + 1, count);
    if (found < 0) return;
    const int32_t i = found + 1;  // position of the value in the list
    const int32_t removed = mode == REPLACE_BEFORE || mode == REPLACE_AFTER ? 0 : 1;
    const int32_t newCount = count + m - removed;
    const int32_t at = mode == REPLACE_AFTER ? i + 1 : i;              // where the source ints go
    const int32_t tail = mode == REPLACE_AFTER ? i + 1 : i + removed;  // first int that moves
    const auto bytes = [](int32_t ints) { return static_cast<int32_t>(sizeof(int32_t)) * (ints + 1); };
    if (newCount > count) *list = static_cast<int32_t*>(Realloc(*list, bytes(newCount)));
    int32_t* l = *list;
    std::memmove(l + at + m, l + tail, sizeof(int32_t) * static_cast<size_t>(count + 1 - tail));
    if (m > 0) std::memcpy(l + at, source, sizeof(int32_t) * static_cast<size_t>(m));
    l[0] = newCount;
    if (newCount < count) *list = static_cast<int32_t*>(Realloc(*list, bytes(newCount)));
}
}
