// Whether a facet is planar: every corner's turn agrees with the facet's normal.
#include <cmath>

#include "dalvex/geometry.h"
#include "geometry/vector.h"
#include "mesh/skew_facets.h"

using namespace dalvex;

// Takes the facet's overall normal, then tests corner after corner against it; the first corner
// whose direction neither matches, opposes nor vanishes ends the loop with 0.
extern "C" int32_t IsNotFacetteGauche(const POINT3D* points, const int32_t* facet) {
    const int32_t n = facet[0];
    if (n < 3) return -1;
    POINT3D normal{};
    Normal_facet(&normal, points, facet);
    if (!std::isfinite(normal.x) || normal.x == NO_COORD || length(normal) < kPointTolerance) return -1;
    const int32_t* index = facet + 1;  // index[k - 1] is position k; position 0 stands for position n
    auto at = [&](int32_t position) -> const POINT3D& { return points[index[(position == 0 ? n : position) - 1]]; };
    // Stops at n - 2 so that k + 2 stays within the facet.
    for (int32_t k = 1; k <= n - 2; ++k) {
        POINT3D c = cross(at(k + 1) - at(k), at(k + 2) - at(k));
        POINT3D m{};
        Normale(&m, &at(k - 1), &at(k), &at(k + 1));
        if (Egal_POINT3D(&m, &normal)) continue;
        // Cut before scaling to unit length, so the limit is absolute: perpendicular sides of 0.01
        // give 0.0001, which becomes 0.
        for (int axis = 0; axis < 3; ++axis)
            if (std::fabs(component(c, axis)) < 0.001) component(c, axis) = 0;
        c = normalised(c);
        const POINT3D origin{};
        // A zero sum means c opposes the normal, as at a concave corner, which is still planar.
        const POINT3D sum = normal + c;
        if (Egal_POINT3D(&sum, &origin) || Egal_POINT3D(&c, &origin) || Egal_POINT3D(&c, &normal)) continue;
        return 0;
    }
    return 1;
}
