// The primitive builders: sphere, box, grid and rectangle meshes, and holes added to a facet or a curve.
#include "dalvex/primitives.h"

#include <cmath>
#include <cstdint>

#include "dalvex/geometry.h"
#include "dalvex/memory.h"
#include "dalvex/moves.h"
#include "dalvex/scene.h"
#include "dalvex/topology.h"
#include "dalvex/view.h"
#include "garbymgr/request_size.h"
#include "garbymgr/scratch.h"
#include "geometry/vector.h"
#include "runtime/tolerances.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"

namespace dalvex {
namespace {

bool isPlaneCode(int32_t plane) {
    return plane == PLANE_XY || plane == PLANE_XZ || plane == PLANE_YZ;
}

// Whether a count worked out in 64 bits fits the 32 bits of a mesh's counts; when it does not, that is memory no
// system gives, and the answer comes after a raise of out of memory (false when the raise returns).
bool fitsCount(int64_t count) {
    return count > 0 && countOrRaise(count) == count;
}

GEN3D* newBody(uint32_t kind, int32_t pointCount) {
    GEN3D* object = Init_GEN3D(kind, nullptr);
    resizePoints(*object, pointCount);
    sizeProjected(*object);
    return object;
}

// The edges of a sphere: along each meridian from pole 0 through its inner points to pole 1, then round each
// latitude from meridian to meridian.
void Aretes_Sphere(GEN3D& sphere, int32_t meridians, int32_t inner) {
    resizeEdges(sphere, (2 * inner + 1) * meridians);
    EDGE* edge = sphere.mesh.edges;
    for (int32_t m = 0; m < meridians; ++m) {
        const int32_t first = 2 + m * inner;
        *edge++ = {0, first};
        for (int32_t i = 0; i + 1 < inner; ++i) *edge++ = {first + i, first + i + 1};
        *edge++ = {first + inner - 1, 1};
    }
    for (int32_t i = 0; i < inner; ++i) {
        for (int32_t m = 0; m < meridians; ++m) *edge++ = {2 + i + m * inner, 2 + i + ((m + 1) % meridians) * inner};
    }
}

// The facets between two neighbouring meridians whose inner points start at p and q: a cap at pole 0 written as
// a quad that repeats the pole, the quads of the band, and the cap at pole 1.
// The facets between two meridians, each written backwards when `reversed`.
void addBand(FacetListBuilder& facets, int32_t p, int32_t q, int32_t inner, bool reversed) {
    const auto add = [&](int32_t a, int32_t b, int32_t c, int32_t d) {
        const int32_t forwards[4] = {a, b, c, d}, backwards[4] = {d, c, b, a};
        facets.add(4, reversed ? backwards : forwards);
    };
    add(0, 0, p, q);
    for (int32_t i = 0; i + 1 < inner; ++i) add(q + i, p + i, p + i + 1, q + i + 1);
    add(q + inner - 1, p + inner - 1, 1, 1);
}

// Sets the working-plane coordinates (u, v) of a point, keeping its normal coordinate; false for an unknown
// plane.
bool placeInPlane(POINT3D& point, double u, double v, int32_t plane, bool front) {
    float *pu = nullptr, *pv = nullptr, *pn = nullptr;
    getWorkingCoords(&point, &pu, &pv, &pn, plane, front);
    if (pu == nullptr || pv == nullptr) return false;
    *pu = static_cast<float>(u);
    *pv = static_cast<float>(v);
    return true;
}

// Working-plane (u, v) coordinates of a point; false for an unknown plane.
bool planeCoords(const POINT3D& point, double& u, double& v, int32_t plane, bool front) {
    POINT3D copy = point;
    float *pu = nullptr, *pv = nullptr, *pn = nullptr;
    getWorkingCoords(&copy, &pu, &pv, &pn, plane, front);
    if (pu == nullptr || pv == nullptr) return false;
    u = *pu;
    v = *pv;
    return true;
}

// Index of the point of `candidates` nearest `target` by the sum of absolute differences (the first of equals).
template <typename IndexOf>
int32_t nearestByAbsoluteDistance(int32_t n, const POINT3D& target, IndexOf pointAt) {
    double best = kHugeFloat;
    int32_t at = 0;
    for (int32_t i = 0; i < n; ++i) {
        const double d = Distance3D_ABS(&pointAt(i), &target);
        if (d < best) {
            best = d;
            at = i;
        }
    }
    return at;
}

int32_t* holeInCurve(GEN3D& curve, const POINT3D* hole, int32_t count) {
    REP3D& mesh = curve.mesh;
    const int32_t n = mesh.pointCount;
    if (n == 0) {
        resizePoints(curve, count);
        for (int32_t i = 0; i < count; ++i) mesh.points[i] = hole[i];
        return nullptr;
    }
    const int32_t k =
        nearestByAbsoluteDistance(n, hole[0], [&](int32_t i) -> const POINT3D& { return mesh.points[i]; });
    // The points shift, so a selection would mark the wrong ones: it is dropped.
    freeOwned(mesh.selection.marks);
    mesh.selection = {0, nullptr};
    Scratch<POINT3D> old(mesh.points, mesh.points + n);
    resizePoints(curve, n + count + 2);
    POINT3D* out = mesh.points;
    for (int32_t i = 0; i <= k; ++i) *out++ = old[i];
    for (int32_t i = 0; i < count; ++i) *out++ = hole[i];
    *out++ = hole[0];
    for (int32_t i = k; i < n; ++i) *out++ = old[i];
    return nullptr;
}

int32_t* holeInShape(GEN3D& shape, int32_t* facet, const POINT3D* hole, int32_t count) {
    REP3D& mesh = shape.mesh;
    if (mesh.pointCount == 0) {
        resizePoints(shape, count);
        for (int32_t i = 0; i < count; ++i) mesh.points[i] = hole[i];
        freeOwned(mesh.facets);
        mesh.facets = nullptr;
        mesh.facetListLength = 0;
        mesh.facetCount = 0;
        FacetListBuilder facets(mesh);
        int32_t* slots = facets.open(count);
        for (int32_t i = 0; i < count; ++i) slots[i] = i;
        facets.finish(mesh);
        return mesh.facets;
    }
    // The facet must be an entry of this shape's facet list.
    int32_t at = -1;
    for (auto it = facets(mesh).begin(); it != facets(mesh).end(); ++it) {
        if ((*it).entry == facet) {
            at = it.offset();
            break;
        }
    }
    if (at < 0 || facet[0] < 1 || at + 1 + facet[0] > mesh.facetListLength) return nullptr;

    const int32_t n = facet[0];
    Scratch<int32_t> entries(facet + 1, facet + 1 + n);
    const int32_t k = nearestByAbsoluteDistance(
        n, hole[0], [&](int32_t i) -> const POINT3D& { return mesh.points[entries[static_cast<size_t>(i)]]; });
    const int32_t first = mesh.pointCount;
    resizePoints(shape, first + count);
    for (int32_t i = 0; i < count; ++i) mesh.points[first + i] = hole[i];

    // The list without the facet, then the facet bridged into the hole at its end.
    const int32_t span = 1 + n, length = mesh.facetListLength;
    int32_t* list = mesh.facets;
    for (int32_t i = at; i + span < length; ++i) list[i] = list[i + span];
    const int32_t kept = length - span;
    const int32_t grown = length + count + 2;
    list = static_cast<int32_t*>(Realloc(list, grown * static_cast<int32_t>(sizeof(int32_t))));
    int32_t* out = list + kept;
    *out++ = n + count + 2;
    for (int32_t i = 0; i <= k; ++i) *out++ = entries[static_cast<size_t>(i)];
    for (int32_t i = 0; i < count; ++i) *out++ = first + i;
    *out++ = first;
    for (int32_t i = k; i < n; ++i) *out++ = entries[static_cast<size_t>(i)];
    mesh.facets = list;
    mesh.facetListLength = grown;
    return list + kept;
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

GEN3D* Creer_sphere(double radius, int32_t a, const POINT3D* centre, int32_t plane) {
    // Below a = 3 a sphere has no inner points and its facets would name points it does not have.
    if (a < 3 || !isPlaneCode(plane)) return nullptr;
    const int64_t wideMeridians = 2 * int64_t{a} - 2, wideInner = wideMeridians / 2 - 1;
    // The point count is tested first: once it fits, the larger products cannot leave 64 bits.
    if (!fitsCount(wideInner * wideMeridians + 2) || !fitsCount((2 * wideInner + 1) * wideMeridians) ||
        !fitsCount(5 * wideMeridians * wideMeridians / 2))
        return nullptr;
    const auto meridians = static_cast<int32_t>(wideMeridians), inner = static_cast<int32_t>(wideInner);
    const float r = static_cast<float>(radius);
    const POINT3D pole =
        plane == PLANE_XZ ? POINT3D{centre->x, centre->y, centre->z + r} : POINT3D{centre->x, centre->y + r, centre->z};
    const int32_t axis = plane == PLANE_XZ ? AXIS_Z : AXIS_Y;

    GEN3D* sphere = newBody(GEN3D_SHAPE, inner * meridians + 2);
    POINT3D* meridian = Get_cercle3D(centre, &pole, meridians, plane);
    POINT3D* points = sphere->mesh.points;
    points[0] = meridian[0];
    points[1] = meridian[inner + 1];
    const double turn = kFullTurn / meridians;
    const float s = static_cast<float>(std::sin(turn)), c = static_cast<float>(std::cos(turn));
    for (int32_t m = 0; m < meridians; ++m) {
        for (int32_t i = 0; i < inner; ++i) points[2 + m * inner + i] = meridian[1 + i];
        // The running copy turns on, so the turns accumulate from meridian to meridian.
        Rotation_liste(meridian, meridians, centre, s, c, axis);
    }
    Free(meridian);

    // The meridians turn one way or the other about the pole's axis depending on the plane (for the XZ plane
    // against the order of the cap's corners): the facets are written so that the sphere faces outward, as its
    // first cap tells.
    const Point3d pole0 = toDouble(points[0]), first = toDouble(points[2]), next = toDouble(points[2 + inner]);
    const Point3d middle = (pole0 + first + next) / 3 - toDouble(*centre);
    const bool inward = dot(cross(first - pole0, next - pole0), middle) < 0;
    FacetListBuilder facets(sphere->mesh);
    facets.reserve(5 * wideMeridians * wideMeridians / 2);
    for (int32_t m = 0; m < meridians; ++m) {
        const int32_t p = 2 + m * inner, q = m + 1 < meridians ? p + inner : 2;
        addBand(facets, p, q, inner, inward);
    }
    facets.finish(sphere->mesh);
    Aretes_Sphere(*sphere, meridians, inner);
    sphere->mesh.pointsPerRow = -a;
    Update_Box_GEN3D(sphere);
    return sphere;
}

GEN3D* Creer_cube(double dx, double dy, double dz, const POINT3D* base) {
    BOX box;
    box.xmin = static_cast<float>(base->x - dx / 2);
    box.xmax = static_cast<float>(base->x + dx / 2);
    box.ymin = base->y;
    box.ymax = static_cast<float>(base->y + dy);
    box.zmin = static_cast<float>(base->z - dz / 2);
    box.zmax = static_cast<float>(base->z + dz / 2);
    GEN3D* cube = newBody(GEN3D_SHAPE, 8);
    BOXtoPOINT3D(&box, cube->mesh.points);
    FacetListBuilder facets(cube->mesh);
    for (int32_t k = 0; k < 4; ++k) {
        const int32_t side[4] = {k, k + 4, (k + 1) % 4 + 4, (k + 1) % 4};
        facets.add(4, side);
    }
    const int32_t top[4] = {0, 1, 2, 3}, bottom[4] = {7, 6, 5, 4};
    facets.add(4, top);
    facets.add(4, bottom);
    facets.finish(cube->mesh);
    Update_Box_GEN3D(cube);
    return cube;
}

GEN3D* Creer_grille(const POINT3D* origin, double du, double dv, int32_t nu, int32_t nv, int32_t plane, bool front) {
    double u0 = 0, v0 = 0;
    if (std::fabs(du) < kPointTolerance || std::fabs(dv) < kPointTolerance || nu <= 0 || nv <= 0) return nullptr;
    if (!planeCoords(*origin, u0, v0, plane, front)) return nullptr;
    const int64_t cells = int64_t{nu} * nv;
    if (!fitsCount((int64_t{nu} + 1) * (int64_t{nv} + 1)) || !fitsCount(2 * cells + nu + nv) || !fitsCount(5 * cells))
        return nullptr;
    GEN3D* grid = newBody(GEN3D_SHAPE, (nu + 1) * (nv + 1));
    POINT3D* point = grid->mesh.points;
    for (int32_t i = 0; i <= nv; ++i) {
        for (int32_t j = 0; j <= nu; ++j, ++point) {
            *point = *origin;
            placeInPlane(*point, u0 + du * j, v0 + dv * i, plane, front);
        }
    }
    FacetListBuilder facets(grid->mesh);
    facets.reserve(5 * cells);
    for (int32_t i = 0; i < nv; ++i) {
        const int32_t r = i * (nu + 1), next = r + nu + 1;
        for (int32_t j = 0; j < nu; ++j) {
            const int32_t quad[4] = {r + j, r + j + 1, next + j + 1, next + j};
            facets.add(4, quad);
        }
    }
    facets.finish(grid->mesh);
    Cree_aretes_forme(grid);
    Update_Box_GEN3D(grid);
    return grid;
}

GEN3D* Creer_rect(const POINT3D* corner, double du, double dv, int32_t plane, bool front) {
    double u0 = 0, v0 = 0;
    if (std::fabs(du) < kPointTolerance || std::fabs(dv) < kPointTolerance) return nullptr;
    if (!planeCoords(*corner, u0, v0, plane, front)) return nullptr;
    GEN3D* rect = newBody(GEN3D_CURVE, 4);
    const double us[4] = {u0, u0 + du, u0 + du, u0}, vs[4] = {v0, v0, v0 + dv, v0 + dv};
    for (int32_t i = 0; i < 4; ++i) {
        rect->mesh.points[i] = *corner;
        placeInPlane(rect->mesh.points[i], us[i], vs[i], plane, front);
    }
    resizeEdges(*rect, 4);
    for (int32_t i = 0; i < 4; ++i) rect->mesh.edges[i] = {i, (i + 1) % 4};
    Update_Box_GEN3D(rect);
    return rect;
}

int32_t* AddHole_REP3D(GEN3D* object, int32_t* facet, const POINT3D* points, int32_t count) {
    if (object == nullptr || points == nullptr || count < 1) return nullptr;
    if (isCurve(*object)) return holeInCurve(*object, points, count);
    if (isShape(*object)) return holeInShape(*object, facet, points, count);
    return nullptr;
}
