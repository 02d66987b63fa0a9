// The library exports only its C interface, so the internal vocabulary (point grid, box tree, tolerant sort,
// 4x4 matrices) is compiled into the test binary as well, to be tested directly.
#include "geometry/matrices.cpp"
#include "geometry/spatial_index.cpp"
