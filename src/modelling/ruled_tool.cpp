// The tool of a punch: a profile swept straight through the target. A straight path makes the sweep a prism:
// the profile and its copy moved along the path, joined by one quad per side, and capped when the profile is
// closed.
#include <algorithm>
#include <cmath>

#include "dalvex/boolean.h"
#include "dalvex/geometry.h"
#include "dalvex/scene.h"
#include "dalvex/topology.h"
#include "dalvex/view.h"
#include "garbymgr/scratch.h"
#include "geometry/vector.h"
#include "scene/mesh.h"

namespace dalvex {
namespace {

// The box is seeded from the first point, so the span must hold at least one; ruledCurveTool, the
// caller here, turns away profiles of fewer than two.
BOX boxOfPoints(std::span<const POINT3D> points) {
    BOX b{points[0].x, points[0].x, points[0].y, points[0].y, points[0].z, points[0].z};
    for (const POINT3D& p : points) {
        b.xmin = std::min(b.xmin, p.x), b.xmax = std::max(b.xmax, p.x);
        b.ymin = std::min(b.ymin, p.y), b.ymax = std::max(b.ymax, p.y);
        b.zmin = std::min(b.zmin, p.z), b.zmax = std::max(b.zmax, p.z);
    }
    return b;
}

// Builds the prism for one curve, or returns null when no sweep direction can be found. The
// direction n is settled first, then where the section starts, then the signed length L; the
// facets depend on all three. The caller owns the returned shape.
GEN3D* ruledCurveTool(const GEN3D* curve, const BOX* box, const POINT3D* centre) {
    const std::span<const POINT3D> profile = points(curve->mesh);
    if (profile.size() < 2) return nullptr;
    POINT3D n{};
    if (profile.size() == 2) {
        // A segment has no normal of its own: it is swept across the working plane of the top view.
        const VIEW* view = GET_VIEW();
        if (view == nullptr) return nullptr;
        if (view->plane == PLANE_XY)
            n = POINT3D{0, 0, 1};
        else if (view->plane == PLANE_XZ)
            n = POINT3D{0, 1, 0};
        else if (view->plane == PLANE_YZ)
            n = POINT3D{1, 0, 0};
        else
            return nullptr;
    } else {
        Normale_liste(&n, profile.data(), static_cast<int32_t>(profile.size()));
        // Points in a line give no usable normal, and a null vector could not be normalised below.
        if (n.x == NO_COORD || n.y == NO_COORD || n.z == NO_COORD || isNull(n)) return nullptr;
        // With n of unit length, the multiples of n below are true distances.
        n = normalised(n);
    }
    Scratch<POINT3D> section(profile.begin(), profile.end());
    const BOX own = boxOfPoints(section);
    // A profile lying within the target's box is first backed off along n, so that the sweep does
    // not start inside the target.
    if (IntersectBox(&own, box)) {
        const double extent = std::max({box->xmax - box->xmin, box->ymax - box->ymin, box->zmax - box->zmin});
        for (POINT3D& p : section) p += n * (2 * extent);
    }
    const BOX moved = boxOfPoints(section);
    const POINT3D c =
        point((moved.xmin + moved.xmax) / 2, (moved.ymin + moved.ymax) / 2, (moved.zmin + moved.zmax) / 2);
    // The sweep runs as far past the centre as it starts before it. For a box from -5 to 5 on each
    // axis and a flat profile centred at the origin with n = +z, the section moves to z = 20, L
    // becomes -40 and the prism spans z = 20 to -20.
    double L = 2 * distance(c, *centre);
    if (dot(n, *centre - c) < 0) L = -L;
    const POINT3D step = n * L;
    const bool closed = (curve->flags & GEN3D_OPEN) == 0;
    const size_t m = section.size();
    GEN3D* tool = Init_GEN3D(GEN3D_SHAPE, nullptr);
    ADDFACES* builder = dataBeginAddFaces(tool);
    auto at = [](const POINT3D& p) { return POINT4D{p.x, p.y, p.z, 0}; };
    // The profile turns counter-clockwise about n: moving along +n the facets face out as listed.
    const bool flip = L < 0;
    // The ring is reversed in place, so a caller's array may come back in the other order.
    auto add = [&](POINT4D* ring, size_t count) {
        if (flip) std::reverse(ring, ring + count);
        dataAddFaces(builder, ring, static_cast<int32_t>(count));
    };
    // Four points give four quads when closed, the last joining point 3 to point 0, and three when
    // open.
    for (size_t k = 0; k + (closed ? 0 : 1) < m; ++k) {
        const POINT3D& a = section[k];
        const POINT3D& b = section[(k + 1) % m];
        POINT4D quad[4] = {at(a), at(b), at(b + step), at(a + step)};
        add(quad, 4);
    }
    if (closed) {
        Scratch<POINT4D> cap;
        // The starting cap is listed backwards because it faces against the ending one.
        for (size_t k = m; k-- > 0;) cap.push_back(at(section[k]));
        add(cap.data(), m);
        cap.clear();
        for (size_t k = 0; k < m; ++k) cap.push_back(at(section[k] + step));
        add(cap.data(), m);
    }
    dataCloseAddFaces(builder, nullptr);
    Update_Box_GEN3D(tool);
    return tool;
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

// A group yields the union of its members' tools, nested groups included, and members that give no
// tool are skipped. The result is null when none gives one; otherwise the caller must free it.
GEN3D* Boolean_ruled_prepare(const GEN3D* profile, const BOX* box, const POINT3D* centre) {
    if (profile == nullptr || box == nullptr || centre == nullptr) return nullptr;
    if (isGroup(*profile)) {
        GEN3D* result = nullptr;
        for (const GEN3D* member : children(*profile)) {
            GEN3D* tool = Boolean_ruled_prepare(member, box, centre);
            if (tool == nullptr) continue;
            if (result == nullptr) {
                result = tool;
                continue;
            }
            GEN3D* joined = boolGEN3DwithGEN3D2(result, tool, BOOL_UNION);
            Free_GEN3D(tool);
            // The accumulated tool is released only once the union has succeeded, so a failed
            // union leaves the earlier result intact.
            if (joined != nullptr) {
                Free_GEN3D(result);
                result = joined;
            }
        }
        return result;
    }
    if (!isCurve(*profile)) return nullptr;
    return ruledCurveTool(profile, box, centre);
}
