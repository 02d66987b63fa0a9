// A flat grid of unit quads built through the face builder, shared by the scene tests and the scene bench.
#pragma once

#include "dalvex.h"

namespace scene_test {

/// A flat grid of n x m unit quads in the z = 0 plane.
inline GEN3D* makeGrid(int n, int m) {
    GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, nullptr);
    ADDFACES* builder = dataBeginAddFaces(shape);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
            const POINT4D quad[4] = {{float(i), float(j), 0, 1},
                                     {float(i + 1), float(j), 0, 1},
                                     {float(i + 1), float(j + 1), 0, 1},
                                     {float(i), float(j + 1), 0, 1}};
            dataAddFaces(builder, quad, 4);
        }
    dataCloseAddFaces(builder, nullptr);
    return shape;
}

}  // namespace scene_test
