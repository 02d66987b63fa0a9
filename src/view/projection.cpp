// World to screen and back through the current view: perspective and the eight orthographic orientations, the
// clipped projection of an edge, unprojection onto an axis plane and the visibility test of a point.
#include <cmath>

#include "view/view_internal.h"

namespace dalvex {
namespace {

constexpr double kNearestDepth = 0.0001;

/// The three axes of a plane X = c (axis 0), Y = c (1) or Z = c (2): the fixed one and the two free ones.
struct PlaneAxes {
    int fixed, first, second;
};
constexpr PlaneAxes kPlaneAxes[3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}};

/// The screen point relative to the viewport centre, per unit of the view's scale (the width in perspective,
/// pixels per world unit in orthographic views), after clamping it to the viewport.
void screenOffsets(const VIEW& view, int32_t sx, int32_t sy, double& u, double& v) {
    const double x = std::fmin(std::fmax(double(sx), 0.0), view.viewport[0]);
    const double y = std::fmin(std::fmax(double(sy), 0.0), view.viewport[1]);
    const double k = view.perspective ? view.viewport[0] : view.orthoScale;
    u = (x - view.viewportCentre[0]) / k;
    v = (y - view.viewportCentre[1]) / k;
}

/// Orthographic unprojection: inverts the orientation table for the views that look along the plane's normal.
void orthographicInverse(const VIEW& view, int axis, double u, double v, double c, POINT3D& out) {
    const POINT3D& t = view.target;
    const int32_t o = view.orientation;
    switch (axis) {
        case 0:
            out = {float(c), float(t.y - v), float(o == VIEW_ALONG_MINUS_X ? t.z - u : t.z + u)};
            return;
        case 2:
            out = {float(o == VIEW_ALONG_MINUS_Z ? t.x + u : t.x - u), float(t.y - v), float(c)};
            return;
        default:
            switch (o) {
                case VIEW_VERTICAL_MINUS_Z:
                    out = {float(t.x + u), float(c), float(t.z + v)};
                    return;
                case VIEW_VERTICAL_PLUS_X:
                    out = {float(t.x - v), float(c), float(t.z + u)};
                    return;
                case VIEW_VERTICAL_PLUS_Z:
                    out = {float(t.x - u), float(c), float(t.z - v)};
                    return;
                case VIEW_VERTICAL_MINUS_X:
                    out = {float(t.x + v), float(c), float(t.z - u)};
                    return;
                default:
                    out = {t.x, float(c), t.z};
                    return;
            }
    }
}

/// Perspective unprojection onto the plane whose coordinate `axis` is c: the point d from the eye, with its fixed
/// component t, on which x_e = u.z_e and y_e = v.z_e, that is (R - u.p.F).d = 0 and (D - v.p.F).d = 0.
void perspectiveInverse(const VIEW& view, int axis, double u, double v, double c, POINT3D& out) {
    const PlaneAxes a = kPlaneAxes[axis];
    const Point3d e = toDouble(view.eye), tg = toDouble(view.target);
    const Point3d r = toDouble(view.right), dn = toDouble(view.down), f = toDouble(view.direction);
    const double p = view.perspectiveFactor;
    const double t = c - component(e, a.fixed);
    out = view.eye;
    component(out, a.fixed) = float(c);
    if (component(tg, a.first) == component(e, a.first) && component(tg, a.second) == component(e, a.second)) {
        // Looking straight along the normal: z (or x for the plane X = c) runs along the right axis, y (or z for
        // the plane Y = c) along the down axis.
        const double fn = component(f, a.fixed);
        const int horizontal = axis == 0 ? 2 : 0, vertical = axis == 1 ? 2 : 1;
        component(out, horizontal) = float(component(e, horizontal) + t * p * fn * u / component(r, horizontal));
        component(out, vertical) = float(component(e, vertical) + t * p * fn * v / component(dn, vertical));
        return;
    }
    const Point3d rowU = r - (u * p) * f, rowV = dn - (v * p) * f;
    const double a1 = component(rowU, a.first), b1 = component(rowU, a.second), c1 = component(rowU, a.fixed);
    const double a2 = component(rowV, a.first), b2 = component(rowV, a.second), c2 = component(rowV, a.fixed);
    const double det = a1 * b2 - a2 * b1;
    const double d1 = (-c1 * t * b2 + c2 * t * b1) / det;
    const double d2 = (-a1 * c2 * t + a2 * c1 * t) / det;
    component(out, a.first) = float(component(e, a.first) + d1);
    component(out, a.second) = float(component(e, a.second) + d2);
}

POINT3D* inverseOnPlane(POINT3D* out, int32_t sx, int32_t sy, double c, int axis) {
    const VIEW& view = currentView();
    double u, v;
    screenOffsets(view, sx, sy, u, v);
    if (view.perspective) {
        perspectiveInverse(view, axis, u, v, c, *out);
    } else {
        orthographicInverse(view, axis, u, v, c, *out);
    }
    return out;
}

// ------------------------------------------------------------------ edge clipping

PROJPOINT edgeBuffer[2];

/// Orthographic clipping of the two projected ends to [0, W-1] x [0, H-1], x sides first, end 1 before end 2.
bool clipToScreen(PROJPOINT& p1, PROJPOINT& p2, int32_t width, int32_t height) {
    const auto clipX = [&](PROJPOINT& end, int32_t bound) {
        const double slope = double(p2.y - p1.y) / double(p2.x - p1.x);
        end.y = screenInt(p1.y + slope * (bound - p1.x) + 0.49);
        end.x = bound;
    };
    const auto clipY = [&](PROJPOINT& end, int32_t bound) {
        if (p1.x != p2.x) {
            const double slope = double(p2.y - p1.y) / double(p2.x - p1.x);
            end.x = screenInt((bound - (p1.y - slope * p1.x)) / slope);
        }
        end.y = bound;
    };
    // One side of the viewport: NULL when both ends lie beyond it, else each end beyond it moves onto it.
    const auto side = [&](auto beyond, auto clip, int32_t bound) {
        if (beyond(p1) && beyond(p2)) return false;
        if (beyond(p1)) clip(p1, bound);
        if (beyond(p2)) clip(p2, bound);
        return true;
    };
    const int32_t right = width - 1, bottom = height - 1;
    return side([](const PROJPOINT& p) { return p.x < 0; }, clipX, 0) &&
           side([&](const PROJPOINT& p) { return p.x > right; }, clipX, right) &&
           side([](const PROJPOINT& p) { return p.y < 0; }, clipY, 0) &&
           side([&](const PROJPOINT& p) { return p.y > bottom; }, clipY, bottom);
}

/// The five limits of the perspective frustum in eye space; a point lies beyond one when `beyond` answers true.
enum class Limit { Near, Right, Left, Bottom, Top };
constexpr Limit kLimits[5] = {Limit::Near, Limit::Right, Limit::Left, Limit::Bottom, Limit::Top};

bool beyond(Limit limit, Point3d p, double nearDistance) {
    switch (limit) {
        case Limit::Near:
            return p.z < nearDistance;
        case Limit::Right:
            return p.x > p.z;
        case Limit::Left:
            return p.x < -p.z;
        case Limit::Bottom:
            return p.y > p.z;
        default:
            return p.y < -p.z;
    }
}

/// Where the segment from e to o meets a limit plane: z = near, x = g.z or y = g.z.
Point3d meet(Limit limit, Point3d e, Point3d o, double nearDistance) {
    if (limit == Limit::Near) {
        const double m = (nearDistance - e.z) / (o.z - e.z);
        return {e.x + m * (o.x - e.x), e.y + m * (o.y - e.y), nearDistance};
    }
    const double g = (limit == Limit::Right || limit == Limit::Bottom) ? 1.0 : -1.0;
    if (limit == Limit::Right || limit == Limit::Left) {
        const double m = (g * e.z - e.x) / ((o.x - e.x) - g * (o.z - e.z));
        const double x = e.x + m * (o.x - e.x);
        return {x, e.y + m * (o.y - e.y), g * x};
    }
    const double m = (g * e.z - e.y) / ((o.y - e.y) - g * (o.z - e.z));
    const double y = e.y + m * (o.y - e.y);
    return {e.x + m * (o.x - e.x), y, g * y};
}

/// Clips one end of the segment against every limit in turn; false when both ends lie beyond the same one.
bool clipEnd(Point3d& end, Point3d other, double nearDistance, bool& moved) {
    for (const Limit limit : kLimits) {
        if (!beyond(limit, end, nearDistance)) continue;
        if (beyond(limit, other, nearDistance)) return false;
        end = meet(limit, end, other, nearDistance);
        moved = true;
    }
    return true;
}

void reproject(const VIEW& view, Point3d eye, PROJPOINT& out) {
    const double w = view.viewport[0];
    out.x = screenInt(screenShort(w * eye.x / eye.z) + view.viewportCentre[0]);
    out.y = screenInt(screenShort(w * eye.y / eye.z) + view.viewportCentre[1]);
    out.depth = float(eye.z);
}

}  // namespace

Point3d orthographicOffsets(const VIEW& view, const POINT3D& p) {
    const POINT3D& t = view.target;
    const POINT3D& e = view.eye;
    const double x = p.x, y = p.y, z = p.z;
    switch (view.orientation) {
        case VIEW_ALONG_MINUS_Z:
            return {x - t.x, -(y - t.y), -(z - e.z)};
        case VIEW_ALONG_PLUS_X:
            return {z - t.z, -(y - t.y), x - e.x};
        case VIEW_ALONG_PLUS_Z:
            return {-(x - t.x), -(y - t.y), z - e.z};
        case VIEW_ALONG_MINUS_X:
            return {-(z - t.z), -(y - t.y), -(x - e.x)};
        case VIEW_VERTICAL_MINUS_Z:
            return {x - t.x, z - t.z, -(y - e.y)};
        case VIEW_VERTICAL_PLUS_X:
            return {z - t.z, -(x - t.x), -(y - e.y)};
        case VIEW_VERTICAL_PLUS_Z:
            return {-(x - t.x), -(z - t.z), -(y - e.y)};
        case VIEW_VERTICAL_MINUS_X:
            return {-(z - t.z), x - t.x, -(y - e.y)};
        default:
            return {0, 0, 0};
    }
}

}  // namespace dalvex

using namespace dalvex;

void Project_world(const POINT3D* point, SCREENPOINTF* out) {
    VIEW& view = currentView();
    if (view.perspective) {
        Point3d eye = eyeSpace(view, *point);
        if (std::fabs(eye.z) < kNearestDepth) eye.z = kNearestDepth;
        const double w = view.viewport[0];
        *out = {float(eye.x / eye.z * w + view.viewportCentre[0]), float(eye.y / eye.z * w + view.viewportCentre[1]),
                float(eye.z)};
        store(view.lastProjected, eye);
        return;
    }
    const Point3d o = orthographicOffsets(view, *point);
    const double s = view.orthoScale;
    *out = {float(s * o.x + view.viewportCentre[0]), float(s * o.y + view.viewportCentre[1]), float(o.z)};
    store(view.lastProjected, {std::trunc(double(out->x)), std::trunc(double(out->y)), std::trunc(double(out->depth))});
}

PROJPOINT* Project_POINT3D(PROJPOINT* out, const POINT3D* point) {
    SCREENPOINTF screen;
    Project_world(point, &screen);
    *out = {screenInt(screen.x), screenInt(screen.y), screen.depth};
    return out;
}

PROJPOINT* Project_vertex(const POINT3D* a, const POINT3D* b) {
    VIEW& view = currentView();
    Project_POINT3D(&edgeBuffer[0], a);
    Point3d ea = toDouble(view.lastProjected);
    Project_POINT3D(&edgeBuffer[1], b);
    Point3d eb = toDouble(view.lastProjected);
    if (!view.perspective) {
        const bool kept =
            clipToScreen(edgeBuffer[0], edgeBuffer[1], int32_t(view.viewport[0]), int32_t(view.viewport[1]));
        return kept ? edgeBuffer : nullptr;
    }
    bool movedA = false, movedB = false;
    if (!clipEnd(ea, eb, view.nearDistance, movedA) || !clipEnd(eb, ea, view.nearDistance, movedB)) return nullptr;
    if (movedA) reproject(view, ea, edgeBuffer[0]);
    if (movedB) reproject(view, eb, edgeBuffer[1]);
    store(view.clipPoint, movedB ? eb : ea);
    return edgeBuffer;
}

POINT3D* Inverse_ptX(POINT3D* out, int32_t sx, int32_t sy, double x) {
    return inverseOnPlane(out, sx, sy, x, 0);
}
POINT3D* Inverse_ptY(POINT3D* out, int32_t sx, int32_t sy, double y) {
    return inverseOnPlane(out, sx, sy, y, 1);
}
POINT3D* Inverse_ptZ(POINT3D* out, int32_t sx, int32_t sy, double z) {
    return inverseOnPlane(out, sx, sy, z, 2);
}

POINT3D* Inverse_pt_plane(const SCREENPOINT* screen, POINT3D* out, const POINT3D* ref, int32_t plane) {
    if (plane == PLANE_XY) return Inverse_ptZ(out, screen->x, screen->y, ref->z);
    if (plane == PLANE_YZ) return Inverse_ptX(out, screen->x, screen->y, ref->x);
    return Inverse_ptY(out, screen->x, screen->y, ref->y);
}

POINT3D* Inverse_pt3d(const SCREENPOINT* screen, POINT3D* out, const POINT3D* ref) {
    return Inverse_pt_plane(screen, out, ref, currentView().plane);
}

bool Is_point_visible(const POINT3D* point) {
    const VIEW& view = currentView();
    PROJPOINT screen;
    Project_POINT3D(&screen, point);
    if (view.perspective) {
        const Point3d e = toDouble(view.lastProjected);
        return e.z >= view.nearDistance && -e.z <= e.x && e.x <= e.z && -e.z <= e.y && e.y <= e.z;
    }
    return screen.x >= 0 && screen.x <= int32_t(view.viewport[0]) && screen.y >= 0 &&
           screen.y <= int32_t(view.viewport[1]);
}
