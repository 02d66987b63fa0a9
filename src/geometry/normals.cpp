// Normals of triangles, facets, polylines and object trees; centres of facets; the per-vertex normals of a
// polyline.
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/memory.h"
#include "geometry/facet_points.h"
#include "geometry/vector.h"
#include "scene/mesh.h"
#include "scene/mesh_check.h"

using namespace dalvex;

namespace {

POINT3D zeroTiny(POINT3D v) {
    for (int axis = 0; axis < 3; ++axis)
        if (std::fabs(component(v, axis)) < kPointTolerance) component(v, axis) = 0;
    return v;
}

POINT3D triangleProduct(const POINT3D& a, const POINT3D& b, const POINT3D& c) {
    return cross(zeroTiny(b - a), zeroTiny(c - a));
}

// A null sum keeps its raw value on the axes along which the polygon's first side varies and is marked on the
// others: that is all a degenerate polygon says about its plane.
POINT3D markAlongStill(const POINT3D& sum, const POINT3D& firstSide) {
    POINT3D out = sum;
    for (int axis = 0; axis < 3; ++axis)
        if (std::fabs(component(firstSide, axis)) < kPointTolerance) component(out, axis) = NO_COORD;
    return out;
}

const POINT3D kAllMarked = {NO_COORD, NO_COORD, NO_COORD};

bool hasSizeableComponent(const POINT3D& v) {
    return !isNull(v);
}

}  // namespace

extern "C" {

POINT3D* Normale(POINT3D* dst, const POINT3D* a, const POINT3D* b, const POINT3D* c) {
    const POINT3D n = triangleProduct(*a, *b, *c);
    *dst = samePoint(n, zero3D) ? n : normalised(n);
    return dst;
}

POINT3D* ProduitVectorielTriangle(POINT3D* dst, const POINT3D* a, const POINT3D* b, const POINT3D* c) {
    return &(*dst = triangleProduct(*a, *b, *c));
}

POINT3D* Normal_facet(POINT3D* dst, const POINT3D* points, const int32_t* facet) {
    POINT3D sum;
    Newell_facette(&sum, points, facet);
    *dst = samePoint(sum, zero3D) ? sum : zeroTiny(normalised(sum));
    return dst;
}

POINT3D* Normal_facet_REP3D(POINT3D* dst, const GEN3D* shape, const int32_t* facet) {
    // A facet naming a point the mesh does not have, or a point that is no number, has no direction either.
    if (meshPoints(shape) == nullptr || !soundFacet(shape->mesh, facet)) return &(*dst = kAllMarked);
    const FacetPoints corners(meshPoints(shape), facet);
    // A facet of fewer than two points has no side to tell a direction by.
    if (corners.count < 2 || !corners.points) return &(*dst = kAllMarked);
    POINT3D sum;
    Newell_facette(&sum, corners.points, facet);
    *dst = samePoint(sum, zero3D) ? markAlongStill(sum, corners[1] - corners[0]) : normalised(sum);
    return dst;
}

POINT3D* Normale_liste(POINT3D* dst, const POINT3D* points, int32_t n) {
    if (n <= 1) return &(*dst = kAllMarked);
    POINT3D sum = zero3D;
    if (n >= 3) sum = toFloat(newellSum(n, [&](int32_t k) -> const POINT3D& { return points[k]; }));
    *dst = samePoint(sum, zero3D) ? markAlongStill(sum, points[1] - points[0]) : normalised(sum);
    return dst;
}

}  // extern "C"

namespace {

// The accumulator of Normale_GEN3D lives in the walk, not in the module: the walk is then reentrant.
void Cumul_normales_GEN3D(const GEN3D& node, Point3d& sum) {
    if (node.flags & GEN3D_GROUP) {
        for (const GEN3D* child : children(node)) Cumul_normales_GEN3D(*child, sum);
        return;
    }
    if (node.flags & GEN3D_CURVE) {
        if (!node.mesh.points) return;
        POINT3D n;
        Normale_liste(&n, node.mesh.points, node.mesh.pointCount);
        if (!isMarked(n)) sum += toDouble(n);
    } else if (node.flags & GEN3D_SHAPE) {
        for (ConstFacet facet : facets(node.mesh)) {
            POINT3D n;
            Normal_facet_REP3D(&n, &node, facet.entry);
            if (!isMarked(n)) sum += toDouble(n);
        }
    }
}

}  // namespace

extern "C" {

POINT3D* Normale_GEN3D(POINT3D* dst, const GEN3D* object) {
    Point3d sum;
    if (object) Cumul_normales_GEN3D(*object, sum);
    POINT3D total = toFloat(sum);
    return &(*dst = *Normalize_POINT3D(&total));
}

POINT3D* Normal_BOX_GEN3D(POINT3D* dst, const GEN3D* object, const int32_t* facet) {
    POINT3D corners[8];
    BOXtoPOINT3D(&object->selectionBox, corners);
    const int32_t n = facet && facet[0] > 0 ? facet[0] : 0;
    POINT3D* listed = n ? static_cast<POINT3D*>(Alloc(n, sizeof(POINT3D))) : nullptr;
    for (int32_t k = 0; k < n; ++k) listed[k] = corners[facet[1 + k] & 7];
    Normale_liste(dst, listed, n);
    Free(listed);
    return dst;
}

bool Facette_vers(const POINT3D* p, const GEN3D* shape, const int32_t* facet) {
    POINT3D centre, normal;
    GC_Facet_REP3D(&centre, shape, facet);
    Normal_facet_REP3D(&normal, shape, facet);
    return dot(normalised(*p - centre), normal * 20.0) > 0;
}

POINT3D* Centre_gravite_facette(POINT3D* dst, const GEN3D* shape, const int32_t* facet) {
    const FacetPoints corners(meshPoints(shape), facet);
    if (corners.count == 0 || !corners.points) return &(*dst = zero3D);
    Point3d sum;
    for (int32_t k = 0; k < corners.count; ++k) sum += toDouble(corners[k]);
    return &(*dst = toFloat(sum / corners.count));
}

}  // extern "C"

namespace {

// Corner b of the path a, b, c is colinear when the sides before and after it are parallel.
bool Sommet_colineaire(const POINT3D* points, int32_t a, int32_t b, int32_t c) {
    const POINT3D u = points[a] - points[b], v = points[b] - points[c];
    return ColinearVec(&u, &v, kPointTolerance);
}

}  // namespace

extern "C" POINT3D* Barycenter_Facet_REP3D(POINT3D* dst, const GEN3D* shape, const int32_t* facet) {
    const FacetPoints corners(meshPoints(shape), facet);
    if (corners.count == 0 || !corners.points) return &(*dst = zero3D);
    Point3d sum;
    int32_t kept = 0;
    for (int32_t k = 0; k < corners.count; ++k) {
        const int32_t before = corners.indices[k > 0 ? k - 1 : corners.count - 1];
        const int32_t after = corners.indices[k + 1 < corners.count ? k + 1 : 0];
        if (Sommet_colineaire(corners.points, before, corners.indices[k], after)) continue;
        sum += toDouble(corners[k]);
        ++kept;
    }
    // A facet whose corners are all colinear has no true corner: its plain mean stands in.
    if (kept == 0) return Centre_gravite_facette(dst, shape, facet);
    return &(*dst = toFloat(sum / kept));
}

// ---------------------------------------------------------------- osculating planes

namespace {

// The normal at point k of a polyline of n >= 3 points: of its corner, or of the first or last corner at the
// ends of an open one.
POINT3D* Normale_sommet_liste(POINT3D* dst, const POINT3D* p, int32_t n, int32_t k, bool open) {
    if (open && k == 0) return Normale(dst, &p[0], &p[1], &p[2]);
    if (open && k == n - 1) return Normale(dst, &p[n - 3], &p[n - 2], &p[n - 1]);
    return Normale(dst, &p[k > 0 ? k - 1 : n - 1], &p[k], &p[(k + 1) % n]);
}

// Any vector perpendicular to the first side of a straight curve, the same for every point.
POINT3D perpendicularTo(const POINT3D& d) {
    if (std::fabs(d.y) >= kPointTolerance) return POINT3D{-d.y, d.x, 0};
    if (std::fabs(d.z) >= kPointTolerance) return POINT3D{0, -d.z, d.y};
    if (std::fabs(d.x) >= kPointTolerance) return POINT3D{d.z, 0, -d.x};
    return zero3D;
}

// Null normals (straight stretches) take the nearest ones: the first non-null before the curve's first, the
// midpoint of the two around an inner run, the one before a final run.
void fillNullNormals(POINT3D* normals, int32_t n) {
    int32_t first = 0;
    while (first < n && !hasSizeableComponent(normals[first])) ++first;
    if (first == n) return;
    for (int32_t k = 0; k < first; ++k) normals[k] = normals[first];
    for (int32_t k = first + 1; k < n;) {
        if (hasSizeableComponent(normals[k])) {
            ++k;
            continue;
        }
        int32_t after = k;
        while (after < n && !hasSizeableComponent(normals[after])) ++after;
        const POINT3D before = normals[k - 1];
        const POINT3D fill = after < n ? midpoint(before, normals[after]) : before;
        for (; k < after; ++k) normals[k] = fill;
    }
}

}  // namespace

extern "C" POINT3D* OsculatorPlanes(const GEN3D* curve) {
    const POINT3D* p = meshPoints(curve);
    const int32_t n = p ? curve->mesh.pointCount : 0;
    if (n <= 0) return nullptr;
    POINT3D* normals = static_cast<POINT3D*>(Alloc(n, sizeof(POINT3D)));
    if (n < 2) return normals;  // a single point has no direction: a null vector
    POINT3D overall;
    Normale_liste(&overall, p, n);
    if (!hasSizeableComponent(overall) || isMarked(overall)) {
        const POINT3D perpendicular = perpendicularTo(p[1] - p[0]);
        for (int32_t k = 0; k < n; ++k) normals[k] = perpendicular;
        return normals;
    }
    const bool open = (curve->flags & GEN3D_OPEN) != 0;
    for (int32_t k = 0; k < n; ++k) Normale_sommet_liste(&normals[k], p, n, k, open);
    const bool reference = dot(overall, normals[0]) >= 0;
    for (int32_t k = 1; k < n; ++k)
        if ((dot(overall, normals[k]) >= 0) != reference) normals[k] = -normals[k];
    fillNullNormals(normals, n);
    return normals;
}
