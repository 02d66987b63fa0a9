// Free-hand axes and slice meshes: rings of points that the host adds one by one and the library joins by quads.
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/memory.h"
#include "dalvex/modelling.h"
#include "dalvex/view.h"
#include "geometry/vector.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"

using namespace dalvex;

namespace {

// Chooses the two drawing axes and the fixed one for free-hand points, then grows or shrinks a
// mesh made of equal rings. initFreeHandAxes hands the point to one of three readers, by view, by
// curve normal or by axis direction, and each fills an Axes or refuses. addSlice counts in the
// ring the host has already written, joins it to the one before and makes room for the next, while
// subSlice takes the last ring back. Both depend on getting the same slice mesh at every call,
// because its edge count tells how many edges and quads a ring owns.
struct Axes {
    // first counts from 1, second and fixed from 0: {3, 1, 0} means z, then y, with x fixed.
    int32_t first, second, fixed;
};

bool given(float c) {
    return c != NO_COORD;
}
bool reaches(double v) {
    return std::fabs(v) >= kPointTolerance;
}

// One coordinate given, read from the top view.
bool fromView(int axis, bool vertical, bool front, Axes& out) {
    // The order of the tests matters when both flags are set: vertical decides for x and z, and
    // refuses y.
    switch (axis) {
        case 0:
            if (vertical) return out = {3, 1, 0}, true;
            if (front) return out = {2, 2, 0}, true;
            return false;
        case 1:
            if (vertical) return false;
            return out = front ? Axes{1, 2, 1} : Axes{3, 0, 1}, true;
        default:
            if (vertical) return out = {1, 1, 2}, true;
            if (front) return false;
            return out = {2, 0, 2}, true;
    }
}

// One coordinate given, read from the reference polyline's normal.
bool fromCurve(int axis, const POINT3D& n, Axes& out) {
    // NO_COORD marks a component the normal does not have. Kind A has all three and is judged by
    // their sizes; the other kinds are judged by which components are present.
    const bool nx = n.x == NO_COORD, ny = n.y == NO_COORD, nz = n.z == NO_COORD;
    char kind;
    if (!nx && !ny && !nz)
        kind = 'A';
    else if (ny && nz && !nx)
        kind = 'B';
    else if (nx && nz)
        kind = 'C';
    else if (nx && ny && !nz)
        kind = 'D';
    else
        return false;
    switch (axis) {
        case 0:
            if (kind == 'A') {
                // A normal that reaches along the fixed axis is refused. Otherwise first is an
                // axis across the normal: (0, 1, 0) with x fixed gives {3, 1, 0}, so z comes
                // first.
                if (reaches(n.x)) return false;
                return out = reaches(n.y) ? Axes{3, 1, 0} : Axes{2, 2, 0}, true;
            }
            // Outside kind A the choice turns round: first is the axis whose component is present,
            // so kind D puts z first. The fixed axis cannot be that one, hence the refusal.
            if (kind == 'B') return false;
            return out = kind == 'C' ? Axes{2, 2, 0} : Axes{3, 1, 0}, true;
        case 1:
            if (kind == 'A') {
                if (reaches(n.y)) return false;
                return out = reaches(n.x) ? Axes{3, 0, 1} : Axes{1, 2, 1}, true;
            }
            if (kind == 'C') return false;
            return out = kind == 'B' ? Axes{1, 2, 1} : Axes{3, 0, 1}, true;
        default:
            if (kind == 'A') {
                if (reaches(n.z)) return false;
                return out = reaches(n.x) ? Axes{2, 0, 2} : Axes{1, 1, 2}, true;
            }
            if (kind == 'D') return false;
            return out = kind == 'B' ? Axes{1, 1, 2} : Axes{2, 0, 2}, true;
    }
}

// All three given: the point is read as an axis direction.
bool fromAxis(const POINT3D& p, bool useCurve, bool vertical, bool front, Axes& out) {
    // An axis direction may reach the tolerance on one component only; a slanted one is refused.
    if (reaches(p.x)) {
        if (reaches(p.y) || reaches(p.z)) return false;
        if (vertical) return out = {1, 1, 2}, true;
        if (useCurve || front) return out = {1, 2, 1}, true;
        return false;
    }
    if (reaches(p.y)) {
        if (reaches(p.z)) return false;
        if (!useCurve && vertical) return false;
        return out = front ? Axes{2, 2, 0} : Axes{2, 0, 2}, true;
    }
    // Neither x nor y reaches the tolerance here and z is not tested, so a null direction is read
    // as z too.
    if (!useCurve && front) {
        if (vertical) return out = {3, 1, 0}, true;
        return false;
    }
    return out = vertical ? Axes{3, 1, 0} : Axes{3, 0, 1}, true;
}

}  // namespace

// Succeeds only for one or three given coordinates. On failure none of the four outputs is
// written, so the caller's values stay.
extern "C" bool initFreeHandAxes(const POINT3D* point, int32_t* first, int32_t* second, int32_t* fixed,
                                 int32_t* firstIndex, uint8_t useCurve, const POINT3D* points, int32_t count) {
    const int givenCount = given(point->x) + given(point->y) + given(point->z);
    const VIEW* view = GET_VIEW();
    // Without a view both flags are false, which still leaves fromView an answer for y and z.
    const bool vertical = view != nullptr && view->looksVertical != 0;
    const bool front = view != nullptr && view->front != 0;
    Axes axes{};
    bool ok = false;
    if (givenCount == 1) {
        const int axis = given(point->x) ? 0 : given(point->y) ? 1 : 2;
        // The reference points are read only in this case; with three coordinates useCurve merely
        // changes which directions fromAxis accepts.
        if (useCurve) {
            POINT3D n{};
            Normale_liste(&n, points, count);
            ok = fromCurve(axis, n, axes);
        } else {
            ok = fromView(axis, vertical, front, axes);
        }
    } else if (givenCount == 3) {
        ok = fromAxis(*point, useCurve != 0, vertical, front, axes);
    }
    if (!ok) return false;
    *first = axes.first;
    *second = axes.second;
    *fixed = axes.fixed;
    *firstIndex = axes.first - 1;
    return true;
}

namespace {

// The point and projected arrays keep room for one ring beyond the count, where the host writes the next one.
void roomFor(GEN3D& mesh, int32_t points) {
    const int32_t bytes = points * int32_t(sizeof(POINT3D));
    mesh.mesh.points = static_cast<POINT3D*>(Realloc(mesh.mesh.points, bytes));
    mesh.mesh.projected = static_cast<PROJPOINT*>(Realloc(mesh.mesh.projected, points * int32_t(sizeof(PROJPOINT))));
}

}  // namespace

// Ring 0 must already be counted in pointCount, and its edges must be the last e of the edge list.
// With r = 4, e = 4 and 4 points, the call leaves 8 points counted, room for 12, and 4 + 4 + 4 =
// 12 edges.
extern "C" void addSlice(GEN3D* mesh, const GEN3D* slice, uint8_t* winding) {
    REP3D& body = mesh->mesh;
    const int32_t r = body.pointsPerRow;
    if (r <= 0 || slice == nullptr) return;
    const int32_t e = slice->mesh.edgeCount;
    const int32_t oldEdges = body.edgeCount, oldPoints = body.pointCount;
    body.pointCount = oldPoints + r;
    roomFor(*mesh, body.pointCount + r);
    if (body.selection.marks != nullptr) resizeMarks(*mesh, oldPoints, body.pointCount);
    resizeEdges(*mesh, oldEdges + r + e);
    const int32_t rings = body.pointCount / r;
    const int32_t p = r * (rings - 2), q = p + r;
    int32_t k = oldEdges;
    // First the r edges between the rings, then the new ring's own edges. The next call looks for
    // the latter at the end of the list, so this order must stay.
    for (int32_t i = 0; i < r; ++i) body.edges[k++] = EDGE{p + i, q + i};
    for (int32_t j = 0; j < e; ++j)
        body.edges[k++] = EDGE{slice->mesh.edges[j].first + q, slice->mesh.edges[j].second + q};
    // The side is settled once, when the second ring shows which way the mesh grows from the
    // first. Later calls reuse the byte, so the caller must keep it between them.
    if (rings == 2) {
        POINT3D n{};
        Normale_liste(&n, body.points, r);
        *winding = dot(body.points[r] - body.points[0], n) < 0 ? 1 : 0;
    }
    FacetListBuilder facets(body);
    for (int32_t j = 0; j < e; ++j) {
        // Edge j of the previous ring. In the example above b is (0, 1) and c is (4, 5), giving
        // the quad 0, 1, 5, 4, or 0, 4, 5, 1 when winding is set.
        const EDGE& b = body.edges[oldEdges - e + j];
        const EDGE c{slice->mesh.edges[j].first + q, slice->mesh.edges[j].second + q};
        int32_t* quad = facets.open(4);
        quad[0] = b.first;
        if (*winding == 0) {
            quad[1] = b.second, quad[2] = c.second, quad[3] = c.first;
        } else {
            quad[1] = c.first, quad[2] = c.second, quad[3] = b.second;
        }
    }
    facets.finish(body);
}

// Undoes one addSlice and answers the change in facet count, -e, or 0 when nothing was taken back.
// The point arrays keep their size; only the count drops.
extern "C" int32_t subSlice(GEN3D* mesh, const GEN3D* slice) {
    REP3D& body = mesh->mesh;
    const int32_t r = body.pointsPerRow;
    // Ring 0 is the slice mesh's start: there is no ring to take back.
    if (r <= 0 || slice == nullptr || body.pointCount <= r) return 0;
    const int32_t e = slice->mesh.edgeCount;
    if (body.facetCount < e || body.edgeCount < e + r) return 0;
    const int32_t oldPoints = body.pointCount;
    body.pointCount -= r;
    if (body.selection.marks != nullptr) resizeMarks(*mesh, oldPoints, body.pointCount);
    resizeEdges(*mesh, body.edgeCount - e - r);
    body.facetCount -= e;
    // Each quad takes five integers in the list, its corner count and four indices. Cutting the
    // tail is enough because addSlice puts its quads last.
    body.facetListLength -= 5 * e;
    if (body.facetCount > 0) {
        body.facets = static_cast<int32_t*>(Realloc(body.facets, body.facetListLength * int32_t(sizeof(int32_t))));
    } else {
        Free(body.facets);
        body.facets = nullptr;
        body.facetListLength = 0;
    }
    return -e;
}
