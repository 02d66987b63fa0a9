// A small closed mesh shared by the crease tests: a hexagonal prism around the z axis.
#pragma once

#include <cmath>
#include <vector>

#include "scene/fixtures.h"

namespace surfaces_test {

/// A hexagonal prism of radius 1 and height 2: caps 0 (bottom) and 1 (top), then six side quads; its box is set.
inline GEN3D* hexagonalPrism() {
    std::vector<POINT3D> pts;
    for (int z = 0; z < 2; ++z)
        for (int k = 0; k < 6; ++k)
            pts.push_back({float(std::cos(k * M_PI / 3)), float(std::sin(k * M_PI / 3)), float(2 * z)});
    std::vector<std::vector<int32_t>> facets = {{5, 4, 3, 2, 1, 0}, {6, 7, 8, 9, 10, 11}};
    for (int k = 0; k < 6; ++k) facets.push_back({k, (k + 1) % 6, 6 + (k + 1) % 6, 6 + k});
    GEN3D* shape = scene_test::makeShape(pts, facets);
    Update_Box_GEN3D(shape);
    return shape;
}

}  // namespace surfaces_test
