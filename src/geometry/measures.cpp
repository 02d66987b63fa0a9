// Measures of meshes and polylines: border length, facet and total area, volume, curve length, closedness and
// the principal plane of a triangle.
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/measures.h"
#include "geometry/facet_points.h"
#include "geometry/tracked_buffer.h"
#include "geometry/vector.h"
#include "scene/mesh.h"
#include "scene/mesh_check.h"

using namespace dalvex;

namespace {

// How many facets use each edge of a shape, by the rule of the edge-to-facet table: a side (a, b) belongs to the
// lowest-numbered edge joining a and b, in either order; a side without edge, or from a point to itself, belongs
// to none; an edge keeps at most two facets. Edges are found through a hash of their point pairs.
class EdgeFacetCounts {
  public:
    explicit EdgeFacetCounts(const REP3D& mesh) : mesh_(mesh) {
        const int32_t n = mesh.edges && mesh.edgeCount > 0 ? mesh.edgeCount : 0;
        counts_.resize(n);
        int32_t capacity = 16;
        while (capacity < 2 * n) capacity *= 2;
        slots_.resize(capacity);
        for (int32_t& slot : slots_) slot = -1;
        for (int32_t e = 0; e < n; ++e) insert(e);
        for (ConstFacet facet : facets(mesh))
            for (Side side : sides(facet)) {
                if (side.from == side.to) continue;
                const int32_t e = find(side.from, side.to);
                if (e >= 0 && counts_[e] < 2) ++counts_[e];
            }
    }
    int32_t edgeCount() const { return counts_.size(); }
    bool isBorder(int32_t e) const { return counts_[e] < 2; }

  private:
    static uint64_t keyOf(int32_t a, int32_t b) {
        const uint32_t lo = uint32_t(a < b ? a : b), hi = uint32_t(a < b ? b : a);
        return (uint64_t(lo) << 32) | hi;
    }
    uint32_t slotFor(uint64_t key) const {
        uint64_t h = key * 0x9e3779b97f4a7c15ull;
        return uint32_t(h >> 32) & uint32_t(slots_.size() - 1);
    }
    void insert(int32_t e) {
        const EDGE& edge = mesh_.edges[e];
        const uint64_t key = keyOf(edge.first, edge.second);
        for (uint32_t s = slotFor(key);; s = (s + 1) & uint32_t(slots_.size() - 1)) {
            const int32_t held = slots_[int32_t(s)];
            if (held < 0) {
                slots_[int32_t(s)] = e;
                return;
            }
            const EDGE& other = mesh_.edges[held];
            if (keyOf(other.first, other.second) == key) return;  // the lower number keeps the pair
        }
    }
    int32_t find(int32_t a, int32_t b) const {
        const uint64_t key = keyOf(a, b);
        for (uint32_t s = slotFor(key);; s = (s + 1) & uint32_t(slots_.size() - 1)) {
            const int32_t held = slots_[int32_t(s)];
            if (held < 0) return -1;
            const EDGE& other = mesh_.edges[held];
            if (keyOf(other.first, other.second) == key) return held;
        }
    }

    const REP3D& mesh_;
    TrackedBuffer<int32_t> counts_;
    TrackedBuffer<int32_t> slots_;
};

// A shape or curve whose body can be read; a mesh that names points it does not have, or holds a coordinate that
// is no number, measures 0.
bool isShapeWithMesh(const GEN3D* shape) {
    return shape && (shape->flags & (GEN3D_SHAPE | GEN3D_CURVE)) && shape->mesh.points && soundMesh(shape->mesh);
}

// The area of a facet of a mesh already checked.
double facetArea(const GEN3D& shape, const int32_t* facet) {
    POINT3D n;
    Normal_facet_REP3D(&n, &shape, facet);
    // A degenerate facet's normal carries the marker: it has no area to speak of, and the marker would swamp it.
    if (isMarked(n)) return 0;
    const FacetPoints corners(shape.mesh.points, facet);
    Point3d sum;
    for (int32_t k = 0; k < corners.count; ++k) sum += toDouble(cross(corners[k], corners.next(k)));
    return std::fabs(dot(toDouble(n), sum)) * 0.5;
}

}  // namespace

extern "C" {

float PerimetreForme(const GEN3D* shape) {
    if (!isShapeWithMesh(shape)) return 0;
    const EdgeFacetCounts neighbours(shape->mesh);
    double perimeter = 0;
    for (int32_t e = 0; e < neighbours.edgeCount(); ++e) {
        if (!neighbours.isBorder(e)) continue;
        const EDGE& edge = shape->mesh.edges[e];
        const int32_t n = shape->mesh.pointCount;
        if (edge.first < 0 || edge.first >= n || edge.second < 0 || edge.second >= n) continue;
        perimeter += distance(shape->mesh.points[edge.first], shape->mesh.points[edge.second]);
    }
    return static_cast<float>(perimeter);
}

bool IsClosed(const GEN3D* shape) {
    if (!isShapeWithMesh(shape)) return false;
    const EdgeFacetCounts neighbours(shape->mesh);
    for (int32_t e = 0; e < neighbours.edgeCount(); ++e)
        if (neighbours.isBorder(e)) return false;
    return true;
}

double AireFormeFacette(const GEN3D* shape, const int32_t* facet) {
    if (!shape || !(shape->flags & (GEN3D_SHAPE | GEN3D_CURVE)) || !soundFacet(shape->mesh, facet)) return 0;
    return facetArea(*shape, facet);
}

float AireDeveloppeeForme(const GEN3D* shape) {
    if (!isShapeWithMesh(shape)) return 0;
    double total = 0;
    for (ConstFacet facet : facets(shape->mesh)) total += facetArea(*shape, facet.entry);
    return static_cast<float>(total);
}

// Divergence theorem: each facet adds its area times the distance of its plane from the origin.
double VolumeForme(const GEN3D* shape) {
    if (!isShapeWithMesh(shape)) return 0;
    double sum = 0;
    for (ConstFacet facet : facets(shape->mesh)) {
        if (facet.size() <= 0) continue;
        POINT3D n;
        Normal_facet_REP3D(&n, shape, facet.entry);
        if (isMarked(n)) continue;
        sum += dot(shape->mesh.points[facet[0]], n) * facetArea(*shape, facet.entry);
    }
    return std::fabs(sum) * 0.3333333333333333;
}

double Longueur_courbe(const POINT3D* points, int32_t n, bool closed) {
    if (n < 2) return 0;
    double total = 0;
    for (int32_t k = 0; k + 1 < n; ++k) total += distance(points[k + 1], points[k]);
    if (closed) total += distance(points[0], points[n - 1]);
    return total;
}

void Determine_plan_plus_perp(const POINT3D* p1, const POINT3D* p2, const POINT3D* p3, int32_t* plane) {
    const POINT3D three[3] = {*p1, *p2, *p3};
    POINT3D n;
    Normale_liste(&n, three, 3);
    int32_t code = PRINCIPAL_PLANE_YZ;
    double largest = std::fabs(n.x);
    if (std::fabs(n.y) > largest) {
        code = PRINCIPAL_PLANE_XZ;
        largest = std::fabs(n.y);
    }
    if (std::fabs(n.z) > largest) code = PRINCIPAL_PLANE_XY;
    const bool against = (code == PRINCIPAL_PLANE_XY && n.z < 0) || (code == PRINCIPAL_PLANE_XZ && n.y > 0) ||
                         (code == PRINCIPAL_PLANE_YZ && n.x < 0);
    *plane = against ? -code : code;
}

}  // extern "C"
