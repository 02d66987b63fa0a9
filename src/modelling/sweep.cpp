// Sweeps: a section attached to a path, its copies placed along the path and lofted, or joined by extrusion
// patches when both carry NURBS curves.
#include <algorithm>
#include <cstddef>

#include "dalvex/geometry.h"
#include "dalvex/measures.h"
#include "dalvex/memory.h"
#include "dalvex/modelling.h"
#include "dalvex/moves.h"
#include "dalvex/nurbs_shapes.h"
#include "dalvex/scene.h"
#include "dalvex/topology.h"
#include "garbymgr/scratch.h"
#include "geometry/vector.h"
#include "mesh/modelling_internal.h"
#include "modelling/sweep_internal.h"
#include "scene/mesh.h"

using namespace dalvex;

namespace {

struct Attachment {
    POINT3D ref;
    int32_t d;  // index of the shared point in the path, -1 when none
};

// The index of the first path point equal to p, -1 when none.
int32_t indexOnPath(const GEN3D& path, const POINT3D& p) {
    for (int32_t i = 0; i < path.mesh.pointCount; ++i)
        if (samePoint(path.mesh.points[i], p)) return i;
    return -1;
}

Attachment attach(const GEN3D* section, const GEN3D* path) {
    int32_t ia = -1, ib = -1;
    const POINT3D* shared = CommonPtGEN3D(const_cast<GEN3D*>(section), const_cast<GEN3D*>(path), &ia, &ib);
    if (shared != nullptr) {
        // The shared point is found among the path's markable points, which for a NURBS-driven path are its
        // control points: its index is worked out again on the path's own points.
        const int32_t d = indexOnPath(*path, *shared);
        if (d >= 0) return {*shared, d};
    }
    POINT3D centre{};
    GC_GEN3D(&centre, section);
    return {centre, -1};
}

// Puts the path in sweeping order: from the end nearer the section, or from the shared point.
void preparePath(GEN3D* p, const GEN3D* section, Attachment& a) {
    const int32_t n = p->mesh.pointCount;
    const bool open = (p->flags & GEN3D_OPEN) != 0;
    if (a.d == -1) {
        POINT3D centre{};
        GC_GEN3D(&centre, section);
        if (n > 1 && distance(p->mesh.points[n - 1], centre) < distance(p->mesh.points[0], centre)) Inverser_courbe(p);
    } else if (a.d > 0) {
        if (open) {
            Inverser_courbe(p);
            a.d = n - 1 - a.d;
        } else {
            if (p->mesh.nurbs != nullptr) {
                Changer_Fermeture_NURBS_REP3D(p, &a.ref);
            } else {
                Change_ordre(p, a.d);
                Cree_aretes_courbe(p);
            }
            a.d = 0;
        }
    }
}

GEN3D* placeCopies(const GEN3D* section, GEN3D* path, uint8_t flags, double scale, const Attachment& a) {
    if (flags != 0) {
        const POINT3D origin{};
        return Orient_On_GEN3D(section, path, &a.ref, flags, a.d, 0, scale, 0, nullptr, &origin, 0, 1);
    }
    return Repeat_On_GEN3D(section, path, &a.ref, scale, 0, 1);
}

GEN3D* sweepPrepared(const GEN3D* section, GEN3D* path, uint8_t flags, double scale, const Attachment& a);

// The plain sweep of a single line without NURBS: the copies that Repeat_On_GEN3D makes (each the previous one
// moved on and grown) are read into rings one at a time, so that two copies live at once whatever the path's
// length, and the rings are lofted as they lie.
GEN3D* sweepRings(const GEN3D& section, const GEN3D& path, double scale, const POINT3D& ref, int32_t mode) {
    const POINT3D* p = path.mesh.points;
    const int32_t n = path.mesh.pointCount, v = section.mesh.pointCount;
    Scratch<POINT3D> rings(countOf(n) * countOf(v));
    RunScale state(path);
    GEN3D* previous = nullptr;
    for (int32_t i = 0; i < n; ++i) {
        GEN3D* copy = i == 0 ? copyWithoutSelection(&section) : Copy_GEN3D(previous);
        const POINT3D offset = i == 0 ? p[0] - ref : p[i] - p[i - 1];
        Move_GEN3D(copy, &offset);
        state.apply(copy, i, scale, path, false);
        std::copy(copy->mesh.points, copy->mesh.points + v, rings.begin() + std::ptrdiff_t(i) * v);
        if (previous != nullptr) Free_GEN3D(previous);
        previous = copy;
    }
    if (previous != nullptr) Free_GEN3D(previous);
    return loftRings(section, rings.data(), n, mode);
}

// The control polygons of a NURBS section shape and path swept alike, then the patch mesh through that net.
GEN3D* sweepControls(const GEN3D* shape, GEN3D* path, uint8_t flags, double scale, const Attachment& sampled) {
    GEN3D* sectionPolygon = Poly_Ctrl(const_cast<GEN3D*>(shape));
    GEN3D* pathPolygon = Poly_Ctrl(path);
    GEN3D* result = nullptr;
    if (sectionPolygon != nullptr && pathPolygon != nullptr) {
        // The path is already in order; a shared point is found again on its shorter control polygon. Without
        // one the polygons are placed by the sampled section's reference point: the polygon's own box centre
        // lies elsewhere for any section that is not symmetric, and the patch would land off the sweep.
        Attachment a = attach(sectionPolygon, pathPolygon);
        if (sampled.d == -1 || a.d == -1) a = Attachment{sampled.ref, -1};
        GEN3D* net = sweepPrepared(sectionPolygon, pathPolygon, flags, scale, a);
        if (net != nullptr) {
            result = Creer_Extrusion_Patch(const_cast<GEN3D*>(shape), path, net);
            Free_GEN3D(net);
        }
    }
    if (sectionPolygon) Free_GEN3D(sectionPolygon);
    if (pathPolygon) Free_GEN3D(pathPolygon);
    return result;
}

GEN3D* sweepPrepared(const GEN3D* section, GEN3D* path, uint8_t flags, double scale, const Attachment& a) {
    if (flags == 0 && isShapeOrCurve(*section) && section->mesh.nurbs == nullptr && section->mesh.patch == nullptr)
        return sweepRings(*section, *path, scale, a.ref, (path->flags & GEN3D_OPEN) ? 1 : 2);
    GEN3D* copies = placeCopies(section, path, flags, scale, a);
    if (copies == nullptr) return nullptr;
    const int32_t mode = (path->flags & GEN3D_OPEN) ? 1 : 2;
    uint8_t winding = 0;
    GEN3D* result = nullptr;
    if (path->mesh.nurbs == nullptr || !dataGroupHasNurbs(section)) {
        // Copies of a NURBS section at the corners of a polyline are joined straight from one to the next, as
        // the polyline is: a smooth skin through them would swing out past the corners.
        result = geodeAcross(copies, mode, &winding, path->mesh.nurbs == nullptr ? 1 : 2);
    } else if (!isGroup(*section)) {
        result = sweepControls(section, path, flags, scale, a);
    } else {
        Scratch<GEN3D*> results;
        int32_t j = 0;
        for (GEN3D* column : children(*copies)) {
            GEN3D* shape = ShapeAtIndex(const_cast<GEN3D*>(section), j++);
            GEN3D* r = nullptr;
            if (shape != nullptr && dataGroupHasNurbs(column))
                r = sweepControls(shape, path, flags, scale, a);
            else if (isGroup(*column))
                r = Geode(column, mode, &winding);
            if (r != nullptr) results.push_back(r);
        }
        result = groupTaking(results);
    }
    Free_GEN3D(copies);
    return result;
}

}  // namespace

extern "C" GEN3D* Sweep_GEN3D(const GEN3D* section, const GEN3D* path, uint8_t flags, double scale) {
    if (section == nullptr || path == nullptr) return nullptr;
    if (isGroup(*path)) {
        // Each member finds its own shared point: an index in one member means nothing in another.
        Scratch<GEN3D*> results;
        for (const GEN3D* member : children(*path))
            if (GEN3D* r = Sweep_GEN3D(section, member, flags, scale)) results.push_back(r);
        return groupTaking(results);
    }
    if (!isCurve(*path) || path->mesh.pointCount < 2) return nullptr;
    Attachment a = attach(section, path);
    GEN3D* p = Copy_GEN3D(path);
    preparePath(p, section, a);
    GEN3D* result = sweepPrepared(section, p, flags, scale, a);
    Free_GEN3D(p);
    return result;
}
