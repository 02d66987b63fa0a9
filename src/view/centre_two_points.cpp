// The centre of a circle of given radius through two points, in the working plane of the current view.
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/view.h"
#include "geometry/vector.h"

using namespace dalvex;

extern "C" POINT3D* Centre_2points_rad(POINT3D* dst, const POINT3D* a, const POINT3D* b, double radius,
                                       const POINT3D* ref) {
    const VIEW* view = GET_VIEW();
    const POINT3D middle = midpoint(*a, *b);
    POINT3D bisector;
    BissecteurPOINT3D(&bisector, a, b, view->plane, view->front);
    const double half = distance(middle, *a);
    // A radius below half the chord has no circle: the nearest one is centred on the chord.
    const double offset = radius > half ? std::sqrt(radius * radius - half * half) : 0;
    // The centre on ref's side of the chord: the side of the bisector that ref's offset from the middle leans to.
    const POINT3D across = normalised(bisector - middle);
    const double side = dot(*ref - middle, across) > 0 ? 1 : -1;
    return &(*dst = middle + across * (side * offset));
}
