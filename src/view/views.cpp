// The camera of the current view: its defaults, the derived basis and classification, framing and the camera
// moves of the host's navigation commands.
#include <cmath>
#include <cstring>

#include "runtime/tolerances.h"
#include "view/view_internal.h"

namespace dalvex {
namespace {

constexpr double kOrbitStep = 0.19634954084936188;  // pi / 16
constexpr double kFramingFactor = 3.5349999999999997;
constexpr double kHalfRootTwo = 1.4142135623730951 * 0.5;

/// The speed factor of SlowMove3D; 1.0 at every other time.
double moveSpeed = 1.0;

void setDefaults(VIEW& view) {
    std::memset(&view, 0, sizeof(VIEW));
    view.nearDistance = 0.1;
    view.stepFactor = 0.1;
    view.orbitCosine = std::cos(kOrbitStep);
    view.orbitSine = std::sin(kOrbitStep);
    view.eye = {-90.0f, 230.0f, 450.0f};
    view.target = {0.0f, 50.0f, 0.0f};
    view.up = {0.0f, 1.0f, 0.0f};
    view.perspectiveFactor = 0.6;
    view.perspective = 1;
    view.orthoScale = 1.0;
    view.plane = PLANE_XY;
    view.verticalAxis = AXIS_Y;
    view.horizontalAxis = AXIS_X;
}

/// Looking mostly up or down, or mostly along z, and from that the working plane, the screen axes and the
/// orthographic orientation.
void classify(VIEW& view) {
    const Point3d d = toDouble(view.eye) - toDouble(view.target);
    const double horizontal = std::sqrt(d.x * d.x + d.z * d.z);
    view.looksVertical = horizontal / length(d) < kHalfRootTwo;
    view.front = horizontal > 0 && std::fabs(d.z / horizontal) >= kHalfRootTwo;
    const bool eyeBeyondZ = view.eye.z > view.target.z, eyeBeyondX = view.eye.x > view.target.x;
    if (view.looksVertical) {
        view.plane = PLANE_XZ;
        view.horizontalAxis = view.front ? AXIS_X : AXIS_Z;
        view.verticalAxis = view.front ? AXIS_Z : AXIS_X;
        view.orientation = view.front ? (eyeBeyondZ ? VIEW_VERTICAL_MINUS_Z : VIEW_VERTICAL_PLUS_Z)
                                      : (eyeBeyondX ? VIEW_VERTICAL_MINUS_X : VIEW_VERTICAL_PLUS_X);
    } else {
        view.plane = view.front ? PLANE_XY : PLANE_YZ;
        view.horizontalAxis = view.front ? AXIS_X : AXIS_Z;
        view.verticalAxis = AXIS_Y;
        view.orientation = view.front ? (eyeBeyondZ ? VIEW_ALONG_MINUS_Z : VIEW_ALONG_PLUS_Z)
                                      : (eyeBeyondX ? VIEW_ALONG_MINUS_X : VIEW_ALONG_PLUS_X);
    }
}

/// The orthographic scale that shows across the viewport the width the perspective view shows at the target.
void matchOrthographicScale(VIEW& view) {
    view.perspective = 1;
    const double perspectiveWidth = screenWorldWidth();
    view.perspective = 0;
    view.orthoScale = 1.0;
    const double orthographicWidth = screenWorldWidth();
    if (perspectiveWidth > 0 && std::isfinite(perspectiveWidth)) view.orthoScale = orthographicWidth / perspectiveWidth;
}

/// Unprojects a screen point onto the plane through the target that the view faces most.
POINT3D facedPlanePoint(const VIEW& view, int32_t sx, int32_t sy) {
    POINT3D p;
    if (view.looksVertical) return *Inverse_ptY(&p, sx, sy, view.target.y);
    if (view.front) return *Inverse_ptZ(&p, sx, sy, view.target.z);
    return *Inverse_ptX(&p, sx, sy, view.target.x);
}

struct MoveSteps {
    Point3d v;    // target - eye
    double hd;    // horizontal distance
    double dist;  // full distance
    double c, s;  // orbit cosine and sine
};

/// Stores the eye-target vector and the horizontal and dolly steps of the coming move.
MoveSteps prepareMove(VIEW& view) {
    MoveSteps m;
    m.v = toDouble(view.target) - toDouble(view.eye);
    store(view.eyeToTarget, m.v);
    const double step = view.stepFactor * moveSpeed;
    m.hd = std::fmax(std::sqrt(m.v.x * m.v.x + m.v.z * m.v.z), kPointTolerance);
    view.horizontalDistance = m.hd;
    view.horizontalStep[0] = m.v.x / m.hd * step;
    view.horizontalStep[1] = m.v.z / m.hd * step;
    m.dist = std::fmax(length(m.v), kPointTolerance);
    view.distance = m.dist;
    store(view.dollyStep, step * m.v);
    m.c = moveSpeed == 1.0 ? view.orbitCosine : std::cos(moveSpeed * kOrbitStep);
    m.s = moveSpeed == 1.0 ? view.orbitSine : std::sin(moveSpeed * kOrbitStep);
    return m;
}

/// The eye's climb or descent on its vertical circle; refused when it would pass over the vertical through the
/// target or land on it.
bool tilt(VIEW& view, const MoveSteps& m, bool raise) {
    const POINT3D t = view.target;
    const double c = view.orbitCosine, s = view.orbitSine;
    const Point3d v = m.v;
    const double y = raise ? t.y + m.hd * s - c * v.y : t.y - (m.hd * s + c * v.y);
    const double h = raise ? m.hd * c + s * v.y : m.hd * c - s * v.y;
    const double nx = -h * v.x / m.hd, nz = -h * v.z / m.hd;
    const double ox = -v.x, oz = -v.z;
    const bool allowed =
        (std::fabs(ox) >= kPointTolerance || oz * nz >= 0) && (std::fabs(oz) >= kPointTolerance || ox * nx >= 0) &&
        (std::fabs(nx) >= kPointTolerance || std::fabs(nz) >= kPointTolerance) && (oz * nz >= 0 || ox * nx >= 0);
    if (!allowed) return false;
    view.eye = toFloat({t.x + nx, y, t.z + nz});
    return true;
}

/// The horizontal offset of the eye from the target after a quarter turn towards the next axis of the cycle
/// -z, +x, +z, -x (forward) or -z, -x, +z, +x (backward), given the line of sight v.
void quarterTurn(VIEW& view, const MoveSteps& m, bool forward) {
    const double vx = m.v.x, vz = m.v.z, hd = m.hd;
    double ox = 0, oz = 0;  // new eye - target, horizontally
    if (forward) {
        if (vx < 0) {
            if (vz > 0)
                ox = hd;
            else
                oz = hd;
        } else if (vx > 0) {
            if (vz < 0)
                ox = -hd;
            else
                oz = -hd;
        } else {
            ox = vz <= 0 ? -hd : hd;
        }
    } else if (vx == 0) {
        ox = vz <= 0 ? hd : -hd;
    } else if (vz == 0) {
        oz = vx > 0 ? hd : -hd;
    } else if (vx < 0) {
        if (vz > 0)
            oz = -hd;
        else
            ox = hd;
    } else {
        if (vz < 0)
            oz = hd;
        else
            ox = -hd;
    }
    view.eye.x = float(view.target.x + ox);
    view.eye.z = float(view.target.z + oz);
}

void topView(VIEW& view, const MoveSteps& m) {
    const double k = std::fmax(std::fabs(m.v.x), std::fabs(m.v.z));
    const POINT3D t = view.target;
    // A view straight down or up has no horizontal direction to keep: the eye steps aside along x, as Init_view
    // does for such a view, rather than dividing by zero.
    const double a = k > 0 ? m.v.x / k : -1.0, b = k > 0 ? m.v.z / k : 0.0;
    view.eye = toFloat({t.x - a, t.y + m.dist, t.z - b});
}

void levelView(VIEW& view, const MoveSteps& m) {
    const POINT3D t = view.target;
    view.eye = toFloat({t.x - m.v.x * m.dist / m.hd, t.y, t.z - m.v.z * m.dist / m.hd});
}

/// Moves eye and target together by w along one axis.
void pan(VIEW& view, int axis, double w) {
    float* e = axis == 0 ? &view.eye.x : (axis == 1 ? &view.eye.y : &view.eye.z);
    float* t = axis == 0 ? &view.target.x : (axis == 1 ? &view.target.y : &view.target.z);
    *e = float(*e + w);
    *t = float(*t + w);
}

void sidewaysPan(VIEW& view, const MoveSteps& m, int32_t kind) {
    const double w = screenWorldWidth() * moveSpeed * 0.1;
    const bool left = kind == MOVE3D_PAN_LEFT;
    if (view.front) {
        const bool minus = (m.v.z < 0 && left) || (m.v.z > 0 && !left);
        pan(view, 0, minus ? -w : w);
    } else {
        const bool plus = (m.v.x < 0 && left) || (m.v.x > 0 && !left);
        pan(view, 2, plus ? w : -w);
    }
}

void verticalPan(VIEW& view, const MoveSteps& m, int32_t kind) {
    const double w = screenWorldWidth() * moveSpeed * 0.1;
    const bool up = kind == MOVE3D_PAN_UP;
    if (!view.looksVertical) {
        pan(view, 1, up ? w : -w);
    } else if (view.front) {
        const bool minus = (m.v.z < 0 && up) || (m.v.z > 0 && !up);
        pan(view, 2, minus ? -w : w);
    } else {
        const bool plus = (m.v.x < 0 && !up) || (m.v.x > 0 && up);
        pan(view, 0, plus ? w : -w);
    }
}

/// Applies one move; false when the move changes nothing (and Init_view is skipped).
bool applyMove(VIEW& view, int32_t kind) {
    if (kind < MOVE3D_ORBIT_LEFT || kind > MOVE3D_TOP_OR_LEVEL) return false;
    if (kind <= MOVE3D_LOWER && !view.perspective) return false;
    const MoveSteps m = prepareMove(view);
    const POINT3D t = view.target;
    const Point3d v = m.v;
    switch (kind) {
        case MOVE3D_ORBIT_LEFT:
            view.eye.x = float(t.x + m.s * v.z - m.c * v.x);
            view.eye.z = float(t.z - (m.s * v.x + m.c * v.z));
            return true;
        case MOVE3D_ORBIT_RIGHT:
            view.eye.x = float(t.x - (m.s * v.z + m.c * v.x));
            view.eye.z = float(t.z + (m.s * v.x - m.c * v.z));
            return true;
        case MOVE3D_RAISE:
            return tilt(view, m, true);
        case MOVE3D_LOWER:
            return tilt(view, m, false);
        case MOVE3D_FROM_MINUS_X:
            view.eye = toFloat({t.x - m.dist, t.y, t.z});
            return true;
        case MOVE3D_FROM_PLUS_X:
            view.eye = toFloat({t.x + m.dist, t.y, t.z});
            return true;
        case MOVE3D_FROM_MINUS_Z:
            view.eye = toFloat({t.x, t.y, t.z - m.dist});
            return true;
        case MOVE3D_FROM_PLUS_Z:
            view.eye = toFloat({t.x, t.y, t.z + m.dist});
            return true;
        case MOVE3D_TOP:
            topView(view, m);
            return true;
        case MOVE3D_DOLLY_IN:
            view.eye = toFloat(toDouble(view.eye) + toDouble(view.dollyStep));
            return true;
        case MOVE3D_DOLLY_OUT:
            view.eye = toFloat(toDouble(view.eye) - toDouble(view.dollyStep));
            return true;
        case MOVE3D_PAN_LEFT:
        case MOVE3D_PAN_RIGHT:
            sidewaysPan(view, m, kind);
            return true;
        case MOVE3D_PAN_DOWN:
        case MOVE3D_PAN_UP:
            verticalPan(view, m, kind);
            return true;
        case MOVE3D_QUARTER_TURN:
            quarterTurn(view, m, true);
            return true;
        case MOVE3D_QUARTER_TURN_BACK:
            quarterTurn(view, m, false);
            return true;
        case MOVE3D_LEVEL:
            levelView(view, m);
            return true;
        default:
            if (v.y <= 0)
                topView(view, m);
            else
                levelView(view, m);
            return true;
    }
}

}  // namespace

double screenWorldWidth() {
    const VIEW& view = currentView();
    const int32_t middle = int32_t(view.viewport[1] / 2);
    const POINT3D a = facedPlanePoint(view, 0, middle);
    const POINT3D b = facedPlanePoint(view, int32_t(view.viewport[0]), middle);
    return std::fmax(std::fabs(double(a.x) - b.x),
                     std::fmax(std::fabs(double(a.y) - b.y), std::fabs(double(a.z) - b.z)));
}

}  // namespace dalvex

using namespace dalvex;

void New_view(int32_t width, int32_t height, const VIEW* model) {
    VIEW* view = GET_VIEW();
    if (!view) return;
    if (model) {
        std::memmove(view, model, sizeof(VIEW));
    } else {
        setDefaults(*view);
    }
    view->fullViewport[0] = view->viewport[0] = width;
    view->fullViewport[1] = view->viewport[1] = height;
    view->viewportOrigin[0] = view->viewportOrigin[1] = 0;
    view->viewportCentre[0] = width / 2.0;
    view->viewportCentre[1] = height / 2.0;
    Init_view();
}

void Init_view(void) {
    VIEW* found = GET_VIEW();
    if (!found) return;
    VIEW& view = *found;
    view.timeStamp = devClock();
    Point3d f = toDouble(view.target) - toDouble(view.eye);
    if (std::fabs(f.x) < kPointTolerance && std::fabs(f.z) < kPointTolerance) {
        // Straight up or down has no horizontal right axis: step the eye aside and tilt the direction.
        const bool down = f.y <= 0;
        view.eye.x = view.target.x + (down ? 1.0f : -1.0f);
        f.z = down ? 1.0 : -1.0;
    }
    f = (1.0 / std::fmax(length(f), kPointTolerance)) * f;
    const Point3d right = (1.0 / std::sqrt(f.z * f.z + f.x * f.x)) * Point3d{-f.z, 0.0, f.x};
    store(view.direction, f);
    store(view.right, right);
    store(view.down, cross(f, right));
    classify(view);
    if (!view.perspective) matchOrthographicScale(view);
}

void Make_recul(GEN3D** objects) {
    VIEW* view = GET_VIEW();
    if (!view) return;
    if (!objects) {
        New_view(int32_t(view->viewport[0]), int32_t(view->viewport[1]), nullptr);
        return;
    }
    int32_t n = 0;
    while (objects[n]) ++n;
    BOX box;
    Limit_Array_GEN3D(&box, objects, n);
    if (!(box.xmin <= box.xmax && box.ymin <= box.ymax && box.zmin <= box.zmax)) return;  // nothing to frame
    const Point3d centre{(double(box.xmin) + box.xmax) / 2, (double(box.ymin) + box.ymax) / 2,
                         (double(box.zmin) + box.zmax) / 2};
    const Point3d shift = centre - toDouble(view->target);
    view->target = toFloat(centre);
    Point3d eye = toDouble(view->eye) + shift;
    const double extent =
        std::fmax(double(box.xmax) - box.xmin, std::fmax(double(box.ymax) - box.ymin, double(box.zmax) - box.zmin));
    const Point3d sight = eye - centre;
    const double distance = length(sight);
    if (extent > 0 && distance > 0) eye = centre + (kFramingFactor * extent / distance) * sight;
    view->eye = toFloat(eye);
    Init_view();
}

void Move3D(int32_t kind) {
    VIEW* view = GET_VIEW();
    if (view && applyMove(*view, kind)) Init_view();
}

void SlowMove3D(int32_t kind, double speed) {
    moveSpeed = speed;
    Move3D(kind);
    moveSpeed = 1.0;
}

double Rapport_2D_3D(void) {
    if (GET_VIEW() == nullptr) return 0.0;  // no window or no view: nothing is shown, so there is no ratio
    const VIEW& view = currentView();
    const POINT3D q = facedPlanePoint(view, int32_t(view.viewport[0]), int32_t(view.viewport[1] / 2));
    PROJPOINT a, b;
    Project_POINT3D(&a, &view.target);
    Project_POINT3D(&b, &q);
    const double pixels = std::hypot(double(a.x) - b.x, double(a.y) - b.y);
    // A viewport without width shows nothing: no ratio rather than an infinite one.
    return pixels > 0 ? length(toDouble(q) - toDouble(view.target)) / pixels : 0.0;
}
