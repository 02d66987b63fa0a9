// What the view, projection and picking files share: double vectors for the camera basis, the current view, the
// eye-space transform, the orthographic table, and the readers of a mesh's side arrays that never run past them.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "dalvex/geometry.h"
#include "dalvex/host.h"
#include "dalvex/nurbs_shapes.h"
#include "dalvex/scene.h"
#include "dalvex/selection.h"
#include "dalvex/system.h"
#include "dalvex/view.h"
#include "geometry/vector.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"
#include "scene/walk.h"

namespace dalvex {

/// A vector of the camera basis, as the view record keeps it.
inline Point3d toDouble(const double (&v)[3]) {
    return {v[0], v[1], v[2]};
}
inline void store(double (&dst)[3], const Point3d& v) {
    dst[0] = v.x;
    dst[1] = v.y;
    dst[2] = v.z;
}

/// The current view; callers have checked that there is one.
inline VIEW& currentView() {
    return gWindow->views[gWindow->viewCount - 1];
}

/// A real screen coordinate as an int: truncated toward zero, held within the int range, 0 for NaN, so that a
/// point beside the eye gives a far-off pixel instead of an undefined conversion.
inline int32_t screenInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

/// The same within 16 bits, for the coordinates that the host's drawing keeps as shorts.
inline int32_t screenShort(double value) {
    const int32_t v = screenInt(value);
    return v > 32767 ? 32767 : (v < -32768 ? -32768 : v);
}

/// Eye-space coordinates of a world point in a perspective view: along the right and down axes, and the depth
/// along the view direction scaled by the perspective factor.
inline Point3d eyeSpace(const VIEW& view, const POINT3D& p) {
    const Point3d d = toDouble(p) - toDouble(view.eye);
    return {dot(d, toDouble(view.right)), dot(d, toDouble(view.down)),
            dot(d, toDouble(view.direction)) * view.perspectiveFactor};
}

/// Horizontal, vertical and depth offsets of a world point in an orthographic orientation, before scaling.
Point3d orthographicOffsets(const VIEW& view, const POINT3D& p);

/// Squared distance from a point to the current view's eye.
inline double squaredDistanceToEye(const VIEW& view, const POINT3D& p) {
    const Point3d d = toDouble(p) - toDouble(view.eye);
    return dot(d, d);
}

/// Width of the world seen across the viewport at the target, measured on the plane through the target that the
/// view faces most.
double screenWorldWidth();

}  // namespace dalvex
