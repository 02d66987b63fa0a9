// The tool of a punch: a profile swept straight through the target, closed at both ends when the profile is
// closed.
#include <algorithm>
#include <cmath>

#include "dalvex/boolean.h"
#include "dalvex/geometry.h"
#include "dalvex/modelling.h"
#include "dalvex/moves.h"
#include "dalvex/scene.h"
#include "dalvex/sections.h"
#include "dalvex/topology.h"
#include "dalvex/view.h"
#include "geometry/vector.h"
#include "mesh/modelling_internal.h"
#include "scene/mesh.h"

namespace dalvex {
namespace {

// The direction a profile is swept in: a segment, which has no normal of its own, goes across the working plane
// of the top view; any other profile along its normal. False when there is none.
bool sweepDirection(const GEN3D& profile, POINT3D& n) {
    if (profile.mesh.pointCount == 2) {
        const VIEW* view = GET_VIEW();
        if (view == nullptr) return false;
        if (view->plane == PLANE_XY)
            n = POINT3D{0, 0, 1};
        else if (view->plane == PLANE_XZ)
            n = POINT3D{0, 1, 0};
        else if (view->plane == PLANE_YZ)
            n = POINT3D{1, 0, 0};
        else
            return false;
        return true;
    }
    Normale_liste(&n, profile.mesh.points, profile.mesh.pointCount);
    // A straight profile spans no plane to be swept across.
    if (n.x == NO_COORD || n.y == NO_COORD || n.z == NO_COORD || isNull(n)) return false;
    n = normalised(n);
    return true;
}

POINT3D boxCentre(const BOX& b) {
    return point((double(b.xmin) + b.xmax) / 2, (double(b.ymin) + b.ymax) / 2, (double(b.zmin) + b.zmax) / 2);
}

GEN3D* ruledCurveTool(const GEN3D& profile, const BOX& box, const POINT3D& centre) {
    POINT3D n{};
    if (profile.mesh.pointCount < 2 || !sweepDirection(profile, n)) return nullptr;
    GEN3D* c = copyWithoutSelection(&profile);
    Libere_nurbs(c);
    Update_Box_GEN3D(c);
    if (IntersectBox(&c->box, &box)) {
        // Out of the target first, so that the path starts outside it.
        const double extent =
            std::max({double(box.xmax) - box.xmin, double(box.ymax) - box.ymin, double(box.zmax) - box.zmin});
        const POINT3D away = n * (2 * extent);
        Move_GEN3D(c, &away);
        Update_Box_GEN3D(c);
    }
    const POINT3D from = boxCentre(c->box);
    double length = 2 * distance(from, centre);
    if (dot(n, centre - from) < 0) length = -length;
    const POINT3D ends[2] = {from, from + n * length};
    GEN3D* path = Cree_forme_courbe(ends, 2, 1);
    GEN3D* tool = Sweep_GEN3D(c, path, 0, 1.0);
    Free_GEN3D(c);
    Free_GEN3D(path);
    // A sweep that makes nothing leaves nothing to close.
    if (tool == nullptr) return nullptr;
    if ((profile.flags & GEN3D_OPEN) == 0) {
        GEN3D** open = getOpenSections(tool);
        GEN3D** closed = nullptr;
        GEN3D* capped = closeAllSections(tool, &open, &closed);
        freeOpenSections(&open, &closed);
        Free_GEN3D(tool);
        tool = capped;
    }
    if (tool != nullptr) Update_Box_GEN3D(tool);
    return tool;
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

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
            if (joined != nullptr) {
                Free_GEN3D(result);
                result = joined;
            }
        }
        return result;
    }
    if (!isCurve(*profile)) return nullptr;
    return ruledCurveTool(*profile, *box, *centre);
}
