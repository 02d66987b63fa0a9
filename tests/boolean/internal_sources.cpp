// The library exports only its C interface, so the parts of the boolean engine that the coplanar tests reach
// directly (cells and pools, face geometry, the 2D boolean of rings) are compiled into the test binary as well.
#include "boolean/convex_solid.cpp"
#include "boolean/face_geometry.cpp"
#include "boolean/ring_boolean.cpp"
#include "boolean/solid.cpp"
#include "geometry/matrices.cpp"
#include "geometry/spatial_index.cpp"
