// Facet orientation: the ray-parity inside test, the breadth-first pass that makes every connected part of a
// shape wind alike (turned outward first on request), and turning a facet towards the eye.
#include <cmath>
#include <cstring>

#include "dalvex/geometry.h"
#include "dalvex/host.h"
#include "dalvex/mesh.h"
#include "dalvex/scene.h"
#include "dalvex/view.h"
#include "garbymgr/scratch.h"
#include "geometry/spatial_index.h"
#include "geometry/tolerant_sort.h"
#include "mesh/facet_geometry.h"
#include "scene/mesh.h"

namespace dalvex {
namespace {

// What the ray test needs of one facet, found once: its plane and the axis it is flattened along.
struct FacetPlane {
    const int32_t* entry;
    Point3d normal;
    Point3d origin;
    int drop;
};

// The facets of a mesh indexed by their extent across the ray (y and z), so that a ray meets only the facets
// whose box it passes through. A box that holds the ray within 0.0001 is a candidate, as in a scan.
class RayTarget {
  public:
    /// Indexes the facets of the mesh (none when `build` is false: every ray then meets nothing).
    explicit RayTarget(const GEN3D& mesh, bool build = true) : mesh_(mesh) {
        if (!build) return;
        const int32_t n = mesh.mesh.facetCount;
        Scratch<BOX> boxes;
        boxes.reserve(countOf(n));
        planes_.reserve(countOf(n));
        for (ConstFacet facet : facets(mesh.mesh)) {
            BOX box;
            Limit_Facet_REP3D(&box, &mesh, facet.entry);
            box.xmin = box.xmax = 0;  // only the extent across the ray counts
            boxes.push_back(box);
            FacetPlane plane{facet.entry, newellNormal(mesh.mesh.points, facet.entry), {}, 0};
            plane.origin = facet.size() > 0 ? toDouble(mesh.mesh.points[facet[0]]) : Point3d{};
            plane.drop = dominantAxis(plane.normal);
            planes_.push_back(plane);
        }
        tree_.build(boxes.data(), static_cast<int32_t>(boxes.size()));
    }

    /// Whether p is inside, by the parity of the distinct hits; facets whose `part` entry equals `exclude` are left
    /// out (part NULL: none).
    bool inside(const POINT3D& p, const int32_t* part = nullptr, int32_t exclude = -1) const {
        const BOX query{0, 0, p.y, p.y, p.z, p.z};
        Scratch<double> hits;
        const Point3d from = toDouble(p);
        tree_.overlapping(query, [&](int32_t f) {
            const FacetPlane& plane = planes_[f];
            if (plane.entry[0] < 3 || (part != nullptr && part[f] == exclude)) return;
            // The ray from + t (1, 0, 0) meets the plane where normal . (from + t x - origin) = 0.
            const double nx = plane.normal.x;
            if (std::fabs(nx) < 1e-12 * length(plane.normal) || length(plane.normal) < 1e-18) return;
            const double t = dot(plane.normal, plane.origin - from) / nx;
            if (!(t > kPointTolerance)) return;
            const Point3d hit{from.x + t, from.y, from.z};
            if (insideOutline(mesh_.mesh.points, plane.entry, hit, plane.drop, kPointTolerance)) hits.push_back(hit.x);
        });
        // Hits within 0.0001 of one another are one crossing (a ray through a shared edge or vertex).
        const int32_t n = static_cast<int32_t>(hits.size());
        sortTolerant(hits.data(), n, [](double a, double b) { return a < b ? -1 : a > b ? 1 : 0; });
        int32_t distinct = 0;
        double last = 0;
        for (int32_t i = 0; i < n; ++i)
            if (distinct == 0 || hits[i] - last >= kPointTolerance) {
                ++distinct;
                last = hits[i];
            }
        return distinct % 2 == 1;
    }

  private:
    const GEN3D& mesh_;
    Scratch<FacetPlane> planes_;
    BoxTree tree_;
};

// Whether a facet faces into its solid: a probe just off a point well inside the facet, along its normal, is
// inside. The probe keeps clear of the facet by more than the ray's tolerance at any size of mesh, and stays close
// enough not to pass through a thin wall.
bool facesInward(const GEN3D& shape, const int32_t* facet, const RayTarget& target) {
    Point3d inside;
    double clearance = 0;
    if (!pointInsideFacet(shape.mesh.points, facet, &inside, &clearance)) return false;
    const Point3d normal = normalised(newellNormal(shape.mesh.points, facet));
    const double size = std::fmax(std::fabs(inside.x), std::fmax(std::fabs(inside.y), std::fabs(inside.z)));
    const double offset = std::fmax(0.0005, 1e-5 * size);
    return target.inside(toFloat(inside + normal * offset));
}

// Whether the part of facet `start` faces inward when `start` keeps its winding. A closed part answers by the sign
// of the volume it encloses with every facet wound like `start` (found by a walk that changes nothing), turned
// over when the part lies inside the rest of the shape an odd number of times (a cavity); this holds at any size
// and angle. An open or flat part has no volume to go by and is probed through `start` itself.
bool partFacesInward(const GEN3D& shape, int32_t start, TablesParcours& tables, const RayTarget& target,
                     Scratch<int32_t>& part) {
    const int32_t n = tables.facetCount;
    Scratch<int32_t> queue;
    Scratch<int8_t> parity(countOf(n), 0);
    queue.push_back(start);
    parity[start] = 1;
    part[start] = start;
    bool closed = true;
    const POINT3D* points = shape.mesh.points;
    const Point3d origin = toDouble(points[tables.facets[start][1]]);
    double volume = 0;
    for (size_t head = 0; head < queue.size(); ++head) {
        const int32_t f = queue[head];
        const int32_t* entry = tables.facets[f];
        // Six times the signed volume of the cone from origin over the facet, by a fan from its first point.
        double cone = 0;
        const Point3d a = toDouble(points[entry[1]]) - origin;
        for (int32_t i = 2; i + 1 <= entry[0]; ++i) {
            const Point3d b = toDouble(points[entry[i]]) - origin, c = toDouble(points[entry[i + 1]]) - origin;
            cone += dot(a, cross(b, c));
        }
        volume += parity[f] * cone;
        for (int32_t s = 0; s < tables.sideCounts[f]; ++s) {
            const int32_t signedEdge = tables.facetEdges[f][s];
            if (signedEdge == 0) continue;
            const int32_t e = (signedEdge > 0 ? signedEdge : -signedEdge) - 1;
            const int32_t first = tables.edgeFacets[2 * e], second = tables.edgeFacets[2 * e + 1];
            const int32_t g = first == f ? second : first;
            if (g < 0 || (first == f && second == f)) {
                closed = false;
                continue;
            }
            if (parity[g] != 0) continue;
            int32_t other = 0;
            for (int32_t k = 0; k < tables.sideCounts[g] && other == 0; ++k)
                if (tables.facetEdges[g][k] == signedEdge || tables.facetEdges[g][k] == -signedEdge)
                    other = tables.facetEdges[g][k];
            // Opposite signs: the two walk the edge in opposite directions and wind alike.
            parity[g] = static_cast<int8_t>((other > 0) != (signedEdge > 0) ? parity[f] : -parity[f]);
            part[g] = start;
            queue.push_back(g);
        }
    }
    double scale = 0;
    for (const int32_t f : queue)
        for (int32_t i = 1; i <= tables.facets[f][0]; ++i)
            scale = std::fmax(scale, length(toDouble(points[tables.facets[f][i]]) - origin));
    if (!closed || !(std::fabs(volume) > 1e-9 * scale * scale * scale))
        return facesInward(shape, tables.facets[start], target);
    // The part is nested (a cavity) when it lies inside the rest: points spread over its facets must all be
    // inside. A part that overlaps another has points on both sides and counts as standing on its own, so a
    // closed part wound outward stays so. A point inside a facet keeps the ray off corners.
    if (queue.size() == static_cast<size_t>(n)) return volume < 0;
    constexpr size_t kProbes = 16;
    const size_t probes = queue.size() < kProbes ? queue.size() : kProbes;
    bool nested = true;
    for (size_t i = 0; i < probes && nested; ++i) {
        const int32_t f = queue[i * queue.size() / probes];
        Point3d probe;
        if (!pointInsideFacet(points, tables.facets[f], &probe, nullptr)) probe = toDouble(points[tables.facets[f][1]]);
        nested = target.inside(toFloat(probe), part.data(), start);
    }
    return (volume < 0) != nested;
}

void reverseFacetKeepingFirst(int32_t* facet) {
    for (int32_t i = 2, j = facet[0]; i < j; ++i, --j) {
        const int32_t swap = facet[i];
        facet[i] = facet[j];
        facet[j] = swap;
    }
}

void negateSides(TablesParcours& tables, int32_t f) {
    for (int32_t s = 0; s < tables.sideCounts[f]; ++s) tables.facetEdges[f][s] = -tables.facetEdges[f][s];
}

// A facet reached from its parent winds alike when the two walk their common edge in opposite directions.
bool windLikeParent(GEN3D* mesh, int32_t r, TablesParcours* tables, FACETCHANGE change) {
    const int32_t p = tables->parent[r];
    if (p < 0) return true;
    const int32_t e = tables->parentEdge[r];
    const int32_t along = tables->facetEdges[p][tables->parentSlot[r]];
    int32_t mine = 0;
    for (int32_t s = 0; s < tables->sideCounts[r] && mine == 0; ++s) {
        const int32_t v = tables->facetEdges[r][s];
        if (v == e + 1 || v == -(e + 1)) mine = v;
    }
    if (mine == 0 || (mine > 0) != (along > 0)) return true;
    int32_t* facet = tables->facets[r];
    if (change != nullptr) change(mesh, facet, 0);
    reverseFacetKeepingFirst(facet);
    if (change != nullptr) change(mesh, facet, 1);
    negateSides(*tables, r);
    return true;
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

extern "C" {

DALVEX_API bool PtInsideVolume(const POINT3D* p, const GEN3D* mesh) {
    if (p == nullptr || mesh == nullptr || !isShapeOrCurve(*mesh) || mesh->mesh.facetCount <= 0) return false;
    const RayTarget target(*mesh);
    return target.inside(*p);
}

DALVEX_API void Orient_Facets_GEN3D(GEN3D* tree, int32_t k, FACETCHANGE change) {
    if (tree == nullptr) return;
    const int32_t global = k < 0 ? 0 : k;
    GEN3D* shape = dataGetFacetShape(tree, global);
    if (shape == nullptr || !isShape(*shape) || shape->mesh.facetCount <= 0) return;
    const int32_t c = global - dataGetIndexFacet(tree, shape->mesh.facets);
    const int32_t n = shape->mesh.facetCount;
    if (c < 0 || c >= n) return;
    Scratch<uint8_t> borders(countOf(shape->mesh.edgeCount) + 1, 0);
    Scratch<int32_t> marks(countOf(n), 0);
    FIFO* fifo = openFIFO(n);
    TablesParcours* tables = prepareTablesParcours(shape);
    // The index of the facets is built once: reversals change no plane and no outline.
    const RayTarget target(*shape, k < 0);
    Scratch<int32_t> part(countOf(n), -1);
    for (int32_t step = 0; step < n; ++step) {
        const int32_t i = (c + step) % n;
        if (marks[i] != 0 && marks[i] != -2) continue;
        if (k < 0 && partFacesInward(*shape, i, *tables, target, part)) {
            reverseFacetKeepingFirst(tables->facets[i]);
            negateSides(*tables, i);
        }
        ExplorerConnexe(shape, i, windLikeParent, change, fifo, marks.data(), tables, 0, borders.data());
    }
    libereTablesParcours(tables, shape);
    closeFIFO(fifo);
}

DALVEX_API bool Oriente_facette_vers_oeil(GEN3D* mesh, int32_t* facet) {
    if (mesh == nullptr || facet == nullptr) return false;
    const VIEW* view = gWindow != nullptr ? GET_VIEW() : nullptr;
    if (view == nullptr) return true;
    if (Facette_vers(&view->eye, mesh, facet)) return true;
    reverseFacetKeepingFirst(facet);
    return false;
}
}
