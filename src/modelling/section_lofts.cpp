// Lofts through ordered section curves: the curves are turned to run alike, resampled to one point count and
// joined by quads, or skinned by patches of the loft degree when they carry NURBS curves. Also the loft between
// two polylines through the feet of the first one's points on the second.
#include <algorithm>
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/modelling.h"
#include "dalvex/nurbs_shapes.h"
#include "dalvex/scene.h"
#include "dalvex/selection.h"
#include "dalvex/topology.h"
#include "garbymgr/scratch.h"
#include "geometry/tolerant_sort.h"
#include "geometry/vector.h"
#include "mesh/modelling_internal.h"
#include "modelling/sweep_internal.h"
#include "scene/mesh.h"

using namespace dalvex;

namespace {

// The degree of the patches of section lofts, a setting the host steps up and down.
int32_t gLoftDegree = 2;

bool isOpen(const GEN3D& c) {
    return (c.flags & GEN3D_OPEN) != 0;
}

// Dot product of the two curves' normals; an axis along which a straight curve's normal is undefined counts 0.
double normalsDot(const GEN3D& a, const GEN3D& b) {
    POINT3D na{}, nb{};
    Normale_liste(&na, a.mesh.points, a.mesh.pointCount);
    Normale_liste(&nb, b.mesh.points, b.mesh.pointCount);
    double sum = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const float u = component(na, axis), v = component(nb, axis);
        if (u != NO_COORD && v != NO_COORD) sum += double(u) * v;
    }
    return sum;
}

// ---------------------------------------------------------------- nearest foot on a polyline's edges

// A tree of boxes over consecutive runs of edges, each box holding its edges' possible feet: a run whose box lies
// no nearer than a distance holds no foot nearer than it and is skipped whole.
class EdgeRuns {
  public:
    explicit EdgeRuns(const GEN3D& curve) : curve_(curve) {
        const int32_t e = curve.mesh.edgeCount;
        leaves_ = 1;
        while (leaves_ < e) leaves_ *= 2;
        boxes_.assign(countOf(2 * leaves_), BOX{1, -1, 1, -1, 1, -1});
        for (int32_t k = 0; k < e; ++k) {
            const POINT3D& a = curve.mesh.points[curve.mesh.edges[k].first];
            const POINT3D& b = curve.mesh.points[curve.mesh.edges[k].second];
            // The foot may lie just beyond an end of the edge; the margin covers that and the rounding.
            const double margin = 0.001 + 1e-6 * std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z),
                                                           std::fabs(b.x), std::fabs(b.y), std::fabs(b.z)});
            BOX& box = boxes_[leaves_ + k];
            box.xmin = float(std::min(a.x, b.x) - margin), box.xmax = float(std::max(a.x, b.x) + margin);
            box.ymin = float(std::min(a.y, b.y) - margin), box.ymax = float(std::max(a.y, b.y) + margin);
            box.zmin = float(std::min(a.z, b.z) - margin), box.zmax = float(std::max(a.z, b.z) + margin);
        }
        for (int32_t node = leaves_ - 1; node >= 1; --node) boxes_[node] = join(boxes_[2 * node], boxes_[2 * node + 1]);
    }

    /// The edge holding the nearest foot of p, as the scan in edge order finds it; -1 when no foot lies on an edge.
    ///
    /// The scan keeps the first of nearly equal distances: a later edge wins only when nearer than the current
    /// best by more than the tolerance. Its winner lies within the tolerance of the least distance m, and only
    /// edges below some bound b > m take part: once the first of them (in edge order) is nearer than b by more
    /// than the tolerance, it replaces whatever farther edge came before it, and no farther edge can replace a
    /// nearer one afterwards. So the scan is run over the edges below b = m + 2 tol, b growing by the tolerance
    /// in the rare case where the first of them lies too close to it.
    int32_t nearest(const POINT3D& p, POINT3D& foot) const {
        const double least = leastDistance(p);
        if (least < 0) return -1;
        for (double bound = least + 2 * kPointTolerance;; bound += kPointTolerance) {
            double best = 1e10, first = -1;
            int32_t winner = -1;
            walkBelow(p, bound, [&](int32_t k, double d, const POINT3D& f) {
                if (first < 0) first = d;
                if (d < best - kPointTolerance) best = d, winner = k, foot = f;
            });
            if (first < bound - kPointTolerance || bound > 1e10) return winner;
        }
    }

  private:
    // The foot of p on edge k and its distance; false when the foot lies beyond the edge.
    bool footOn(int32_t k, const POINT3D& p, double& d, POINT3D& f) const {
        const EDGE& e = curve_.mesh.edges[k];
        d = DistancePointEdge(&p, &curve_.mesh.points[e.first], &curve_.mesh.points[e.second], &f);
        return d > -1.0;
    }

    // The least distance from p to a foot on an edge, nearer runs first; -1 when there is none.
    double leastDistance(const POINT3D& p) const {
        double least = 1e30;
        bool found = false;
        int32_t stack[80];
        int32_t depth = 0;
        stack[depth++] = 1;
        while (depth > 0) {
            const int32_t node = stack[--depth];
            if (!(distanceTo(boxes_[node], p) < least)) continue;
            if (node < leaves_) {
                const int32_t l = 2 * node, r = 2 * node + 1;
                const bool leftFirst = distanceTo(boxes_[l], p) <= distanceTo(boxes_[r], p);
                stack[depth++] = leftFirst ? r : l;
                stack[depth++] = leftFirst ? l : r;
                continue;
            }
            double d = 0;
            POINT3D f{};
            if (footOn(node - leaves_, p, d, f) && d < least) least = d, found = true;
        }
        return found ? least : -1;
    }

    // Calls visit(edge, distance, foot) in edge order for every edge whose foot lies nearer than bound.
    template <class Visit>
    void walkBelow(const POINT3D& p, double bound, Visit visit) const {
        int32_t stack[80];
        int32_t depth = 0;
        stack[depth++] = 1;
        while (depth > 0) {
            const int32_t node = stack[--depth];
            if (!(distanceTo(boxes_[node], p) < bound)) continue;
            if (node < leaves_) {
                stack[depth++] = 2 * node + 1;
                stack[depth++] = 2 * node;
                continue;
            }
            double d = 0;
            POINT3D f{};
            if (footOn(node - leaves_, p, d, f) && d < bound) visit(node - leaves_, d, f);
        }
    }

    static BOX join(const BOX& a, const BOX& b) {
        if (a.xmin > a.xmax) return b;
        if (b.xmin > b.xmax) return a;
        return BOX{std::min(a.xmin, b.xmin), std::max(a.xmax, b.xmax), std::min(a.ymin, b.ymin),
                   std::max(a.ymax, b.ymax), std::min(a.zmin, b.zmin), std::max(a.zmax, b.zmax)};
    }
    static double distanceTo(const BOX& box, const POINT3D& p) {
        if (box.xmin > box.xmax) return 1e30;
        auto gap = [](double v, double lo, double hi) { return v < lo ? lo - v : v > hi ? v - hi : 0.0; };
        const double dx = gap(p.x, box.xmin, box.xmax), dy = gap(p.y, box.ymin, box.ymax),
                     dz = gap(p.z, box.zmin, box.zmax);
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }

    const GEN3D& curve_;
    int32_t leaves_;
    Scratch<BOX> boxes_;
};

// One foot of a point of the first curve on an edge of the second: the edge, how far along it from its start,
// and the order in which the points of the first curve came.
struct Foot {
    int32_t edge;
    double along;
    int32_t order;
    POINT3D at;
};

// The second curve with the feet of the first one's points: each foot splits the edge that receives it, and the
// points are then numbered along the edge chain. Feet sharing an edge follow each other along it, whatever order
// the first curve's points come in (splitting edge e + i in place would put a foot on the wrong edge when the
// first curve runs against the second). A closed curve restarts at the first foot.
GEN3D* withFeet(const GEN3D& first, const GEN3D& second) {
    const EdgeRuns runs(second);
    const POINT3D* pts = second.mesh.points;
    const EDGE* edges = second.mesh.edges;
    Scratch<Foot> feet;
    for (const POINT3D& p : points(first.mesh)) {
        POINT3D foot{};
        const int32_t e = runs.nearest(p, foot);
        if (e < 0) continue;
        feet.push_back(Foot{e, distance(pts[edges[e].first], foot), static_cast<int32_t>(feet.size()), foot});
    }
    sortTolerant(feet.data(), static_cast<int32_t>(feet.size()), [](const Foot& a, const Foot& b) {
        if (a.edge != b.edge) return a.edge < b.edge ? -1 : 1;
        if (a.along != b.along) return a.along < b.along ? -1 : 1;
        return a.order < b.order ? -1 : a.order > b.order ? 1 : 0;
    });
    // Splitting edges of a chain leaves a chain: walking it gives every point once.
    const bool open = isOpen(second);
    Scratch<POINT3D> ordered;
    int32_t restart = 0;
    size_t next = 0;
    for (int32_t k = 0; k < second.mesh.edgeCount; ++k) {
        ordered.push_back(pts[edges[k].first]);
        for (; next < feet.size() && feet[next].edge == k; ++next) {
            if (feet[next].order == 0) restart = static_cast<int32_t>(ordered.size());
            ordered.push_back(feet[next].at);
        }
    }
    if (open && second.mesh.edgeCount > 0) ordered.push_back(pts[edges[second.mesh.edgeCount - 1].second]);
    GEN3D* b = newCurve(&second, ordered.data(), static_cast<int32_t>(ordered.size()), open);
    if (!open && restart > 0) {
        Change_ordre(b, restart);
        Cree_aretes_courbe(b);
    }
    return b;
}

}  // namespace

extern "C" void AugmenterDegreInter(void) {
    ++gLoftDegree;
}

extern "C" int32_t BaisserDegreInter(void) {
    if (gLoftDegree > 1) --gLoftDegree;
    return gLoftDegree;
}

extern "C" void Ajuster_courbes(const GEN3D* previous, GEN3D* curve) {
    if (previous == nullptr || curve == nullptr || !isShapeOrCurve(*previous) || !isShapeOrCurve(*curve)) return;
    if (previous->mesh.pointCount < 1 || curve->mesh.pointCount < 1) return;
    const bool openA = isOpen(*previous), openB = isOpen(*curve);
    if (openA != openB) return;
    if (!openA) {
        if (normalsDot(*previous, *curve) < 0) Inverser_courbe(curve);
        return;
    }
    const POINT3D& start = previous->mesh.points[0];
    const POINT3D* c = curve->mesh.points;
    if (distance(start, c[curve->mesh.pointCount - 1]) < distance(start, c[0])) Inverser_courbe(curve);
}

extern "C" GEN3D* Construit_geode(GEN3D** curves, const POINT3D* seams, int32_t mode, const int32_t* keep) {
    const int32_t size = entryCount(curves);
    if (size < 2) return nullptr;
    for (int32_t i = 0; i < size; ++i)
        if (!isShapeOrCurve(*curves[i])) return nullptr;
    for (int32_t i = 1; i < size; ++i) {
        if (keep != nullptr && keep[i] == 2) continue;
        if (mode == 1 && i == size - 1) {
            // The last section of an open loft faces against the one before it.
            if (normalsDot(*curves[i - 1], *curves[i]) > 0) Inverser_courbe(curves[i]);
        } else {
            Ajuster_courbes(curves[i - 1], curves[i]);
        }
    }
    for (int32_t i = 0; i < size; ++i)
        if (curves[i]->mesh.nurbs != nullptr) return Geode2_Patch_REP3D(curves, size, seams, gLoftDegree);
    Scratch<int32_t> counts;
    for (int32_t i = 0; i < size; ++i) counts.push_back(curves[i]->mesh.pointCount);
    const int32_t c = MAX_liste(counts.data(), size);
    Scratch<GEN3D*> lines;
    for (int32_t i = 0; i < size; ++i) {
        GEN3D* line = counts[i] < c ? Fixer_nb_points_courbe(curves[i], c) : Copy_GEN3D(curves[i]);
        Libere_occur(line);
        lines.push_back(line);
    }
    uint8_t winding = 0;
    GEN3D* loft = loftLines(lines.data(), size, 1, &winding);
    for (GEN3D* line : lines) Free_GEN3D(line);
    return loft;
}

extern "C" GEN3D* Ortho_Geode_REP3D(const GEN3D* first, const GEN3D* second) {
    if (first == nullptr || second == nullptr || !isCurve(*first) || !isCurve(*second)) return nullptr;
    if (first->mesh.pointCount < 1 || second->mesh.pointCount < 2 || second->mesh.edgeCount < 1) return nullptr;
    GEN3D* pair[3] = {copyWithoutSelection(first), withFeet(*first, *second), nullptr};
    Libere_occur(pair[1]);
    GEN3D* loft = Construit_geode(pair, nullptr, 1, nullptr);
    Free_GEN3D(pair[0]);
    Free_GEN3D(pair[1]);
    return loft;
}
