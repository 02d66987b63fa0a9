// The profile extrusion: a section carried along a guide polyline whose distance from the section's axis sets
// the section's size at every guide point.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "dalvex/geometry.h"
#include "dalvex/measures.h"
#include "dalvex/memory.h"
#include "dalvex/modelling.h"
#include "dalvex/moves.h"
#include "dalvex/nurbs_shapes.h"
#include "dalvex/scaling.h"
#include "dalvex/scene.h"
#include "dalvex/sections.h"
#include "dalvex/topology.h"
#include "garbymgr/scratch.h"
#include "geometry/vector.h"
#include "mesh/modelling_internal.h"
#include "modelling/sweep_internal.h"
#include "runtime/message_ids.h"
#include "scene/mesh.h"

using namespace dalvex;

namespace {

// The section's axis (through its centre along its normal) and the point of the section that runs on the guide.
struct Axis {
    POINT3D normal;
    POINT3D centre;
    POINT3D attach;
    bool keepSize = false;  // a straight extrusion: every copy keeps the section's size

    /// The size of the copy at guide point p: its distance from the axis over the attach point's (a).
    float sizeAt(const POINT3D& p, double a) const {
        return keepSize ? 1.0f : static_cast<float>(distance(p, foot(p)) / a);
    }

    POINT3D foot(const POINT3D& p) const {
        const POINT3D tip = centre + normal;
        POINT3D f{};
        OrthoProjOnLine(&f, &p, &centre, &tip);
        return f;
    }
};

// Every point of the guide's curves, in walk order.
void guidePoints(GEN3D* guide, Scratch<const POINT3D*>& out) {
    Scratch<GEN3D*> leaves;
    collectLeaves(guide, leaves);
    for (GEN3D* leaf : leaves)
        for (const POINT3D& p : points(leaf->mesh)) out.push_back(&p);
}

// Finds the attach point and moves the guide onto the section where needed.
POINT3D placeGuide(GEN3D* section, GEN3D* guide, const POINT3D* attach) {
    Scratch<const POINT3D*> gp;
    guidePoints(guide, gp);
    if (gp.empty()) return attach ? *attach : section->centre;
    if (attach != nullptr) {
        double least = Distance3D(gp[0], attach);
        const POINT3D* nearest = gp[0];
        for (const POINT3D* p : gp) {
            const double d = Distance3D(p, attach);
            if (d < least) least = d, nearest = p;
        }
        if (least >= kPointTolerance) {
            const POINT3D offset = *attach - *nearest;
            Move_GEN3D(guide, &offset);
        }
        return *attach;
    }
    int32_t ia = -1, ib = -1;
    if (const POINT3D* shared = CommonPtGEN3D(section, guide, &ia, &ib); shared != nullptr && ia >= 0) return *shared;
    // No point in common: the guide point nearest an edge line of the section moves onto it.
    Scratch<GEN3D*> leaves;
    collectLeaves(section, leaves);
    double least = 3.4028234663852886e38;
    POINT3D best = section->centre;
    const POINT3D* from = gp[0];
    for (const POINT3D* p : gp) {
        for (GEN3D* leaf : leaves) {
            for (const EDGE& e : edges(leaf->mesh)) {
                POINT3D foot{};
                OrthoProjOnLine(&foot, p, &leaf->mesh.points[e.first], &leaf->mesh.points[e.second]);
                const double d = distance(foot, *p);
                if (d < least) least = d, best = foot, from = p;
            }
        }
    }
    if (least >= kPointTolerance && least < 3.4028234663852886e38) {
        const POINT3D offset = best - *from;
        Move_GEN3D(guide, &offset);
    }
    return best;
}

GEN3D* extrudeAlong(const GEN3D* section, const GEN3D* guide, const Axis& axis);

// A single line without NURBS: the copies that Repeat_On_GEN3D makes (each the previous one moved on to the next
// guide point) are scaled and read into rings one at a time, so that two copies live at once whatever the
// guide's length, and the rings are lofted as they lie.
GEN3D* loftScaledRings(const GEN3D& slid, const GEN3D& guide, const POINT3D& start, const Axis& axis, double a,
                       int32_t mode) {
    const POINT3D* p = guide.mesh.points;
    const int32_t n = guide.mesh.pointCount, v = slid.mesh.pointCount;
    Scratch<POINT3D> rings(countOf(n) * countOf(v));
    GEN3D* running = copyWithoutSelection(&slid);
    for (int32_t i = 0; i < n; ++i) {
        const POINT3D offset = i == 0 ? p[0] - start : p[i] - p[i - 1];
        Move_GEN3D(running, &offset);
        GEN3D* copy = Copy_GEN3D(running);
        const float s = axis.sizeAt(p[i], a);
        const POINT3D factors{s, s, s};
        Expand_GEN3D(copy, &p[i], &factors);
        std::copy(copy->mesh.points, copy->mesh.points + v, rings.begin() + std::ptrdiff_t(i) * v);
        Free_GEN3D(copy);
    }
    Free_GEN3D(running);
    return loftRings(slid, rings.data(), n, mode);
}

GEN3D* extrudeControls(const GEN3D* shape, const GEN3D* guide, const Axis& axis) {
    GEN3D* sectionPolygon = Poly_Ctrl(const_cast<GEN3D*>(shape));
    GEN3D* guidePolygon = Poly_Ctrl(const_cast<GEN3D*>(guide));
    GEN3D* result = nullptr;
    if (sectionPolygon != nullptr && guidePolygon != nullptr) {
        GEN3D* net = extrudeAlong(sectionPolygon, guidePolygon, axis);
        if (net != nullptr) {
            result = Creer_Extrusion_Patch(const_cast<GEN3D*>(shape), const_cast<GEN3D*>(guide), net);
            Free_GEN3D(net);
        }
    }
    if (sectionPolygon) Free_GEN3D(sectionPolygon);
    if (guidePolygon) Free_GEN3D(guidePolygon);
    return result;
}

// One guide curve: a copy of the section per guide point, slid along the axis to the guide's level and scaled
// by the guide point's distance from the axis, then lofted.
GEN3D* extrudeAlong(const GEN3D* section, const GEN3D* guide, const Axis& axis) {
    if (!isCurve(*guide) || guide->mesh.pointCount < 1) return nullptr;
    const double a = distance(axis.attach, axis.centre);
    if (a < kPointTolerance) {
        errSetError(kAttachOnCentre);
        return nullptr;
    }
    const POINT3D* p = guide->mesh.points;
    const int32_t n = guide->mesh.pointCount;
    GEN3D* slid = copyWithoutSelection(section);
    const POINT3D f0 = axis.foot(p[0]);
    const POINT3D slide = f0 - axis.centre;
    Move_GEN3D(slid, &slide);
    const POINT3D r = axis.attach + slide;
    const int32_t mode = (guide->flags & GEN3D_OPEN) ? 1 : 2;
    const bool patches = guide->mesh.nurbs != nullptr && dataGroupHasNurbs(section);
    if (!patches && n > 1 && isShapeOrCurve(*slid) && slid->mesh.nurbs == nullptr && slid->mesh.patch == nullptr) {
        GEN3D* result = loftScaledRings(*slid, *guide, r, axis, a, mode);
        Free_GEN3D(slid);
        return result;
    }
    GEN3D* repeated = Repeat_On_GEN3D(slid, guide, &r, 1.0, 0, 0);
    // The copies are taken out of their group rather than copied out of it.
    Scratch<GEN3D*> copies;
    if (repeated != nullptr && isGroup(*repeated) && n > 1)
        takeMembers(repeated, copies);
    else if (repeated != nullptr)
        copies.push_back(repeated);
    for (int32_t i = 0; i < n && i < int32_t(copies.size()); ++i) {
        const float s = axis.sizeAt(p[i], a);
        const POINT3D factors{s, s, s};
        Expand_GEN3D(copies[i], &p[i], &factors);
    }
    uint8_t winding = 0;
    if (!patches && !copies.empty() && isShapeOrCurve(*copies[0])) {
        // A single line: its copies are the one level to loft, with no column group made of them.
        GEN3D* result = loftLines(copies.data(), int32_t(copies.size()), mode, &winding);
        for (GEN3D* c : copies) Free_GEN3D(c);
        Free_GEN3D(slid);
        return result;
    }
    GEN3D* columns = LineArrayToColumnGroup(copies.data(), int32_t(copies.size()));
    GEN3D* result = nullptr;
    if (!patches) {
        result = columns ? Geode(columns, mode, &winding) : nullptr;
    } else if (!isGroup(*section)) {
        // The patch branch slides its own polygons: it is given the section as it came.
        result = extrudeControls(section, guide, axis);
    } else if (columns != nullptr) {
        Scratch<GEN3D*> results;
        int32_t j = 0;
        auto one = [&](GEN3D* column) {
            GEN3D* shape = ShapeAtIndex(const_cast<GEN3D*>(section), j++);
            GEN3D* part = nullptr;
            if (shape != nullptr && dataGroupHasNurbs(column))
                part = extrudeControls(shape, guide, axis);
            else if (isGroup(*column))
                part = Geode(column, mode, &winding);
            if (part != nullptr) results.push_back(part);
        };
        if (isGroup(*columns) && isGroup(*columns->firstChild)) {
            for (GEN3D* column : children(*columns)) one(column);
        } else {
            one(columns);
        }
        result = groupTaking(results);
    }
    if (columns) Free_GEN3D(columns);
    for (GEN3D* c : copies) Free_GEN3D(c);
    Free_GEN3D(slid);
    return result;
}

GEN3D* extrudeOnGuide(const GEN3D* section, const GEN3D* guide, const POINT3D* attach, bool keepSize) {
    if (section == nullptr || guide == nullptr) return nullptr;
    GEN3D* g = copyWithoutSelection(guide);
    GEN3D* s = copyWithoutSelection(section);
    Axis axis{};
    Normale_GEN3D(&axis.normal, s);
    const POINT3D origin{};
    if (Egal_POINT3D(&axis.normal, &origin) || axis.normal.x == NO_COORD || axis.normal.y == NO_COORD ||
        axis.normal.z == NO_COORD)
        axis.normal = POINT3D{0, 1, 0};
    GC_GEN3D(&axis.centre, s);
    axis.attach = placeGuide(s, g, attach);
    axis.keepSize = keepSize;
    GEN3D* result;
    if (isGroup(*g)) {
        Scratch<GEN3D*> results;
        for (GEN3D* member : children(*g))
            if (GEN3D* r = extrudeAlong(s, member, axis)) results.push_back(r);
        result = groupTaking(results);
    } else {
        result = extrudeAlong(s, g, axis);
    }
    Free_GEN3D(s);
    Free_GEN3D(g);
    return result;
}

}  // namespace

extern "C" GEN3D* Extrude_GEN3D(const GEN3D* section, const GEN3D* guide, const POINT3D* attach) {
    return extrudeOnGuide(section, guide, attach, false);
}

extern "C" GEN3D* Extrude(const GEN3D* object, double distance, int32_t axis, uint8_t cap) {
    if (object == nullptr) return nullptr;
    const float d = static_cast<float>(distance);
    POINT3D offset{};
    if (axis == AXIS_X) offset.x = d;
    if (axis == AXIS_Y) offset.y = d;
    if (axis == AXIS_Z) offset.z = d;
    // The guide starts on the object's header centre; unless that is one of its points, the extrusion moves it
    // onto the nearest edge line of the object.
    const POINT3D line[2] = {object->centre, object->centre + offset};
    GEN3D* guide = newCurve(nullptr, line, 2, true);
    // A straight extrusion keeps its section: sized by the distance from the section's normal axis, a section
    // tilted to the extrusion axis would taper.
    GEN3D* r = extrudeOnGuide(object, guide, nullptr, true);
    Free_GEN3D(guide);
    // Nothing extruded (an edge line through the centre: message 99331) is nothing to cap.
    if (!cap || r == nullptr) return r;
    GEN3D** open = getOpenSections(r);
    GEN3D** closed = nullptr;
    GEN3D* capped = closeAllSections(r, &open, &closed);
    freeOpenSections(&open, &closed);
    Free_GEN3D(r);
    return capped;
}
