// The library exports only its C interface, so the boolean engine's own sources (all but the entry points) and
// the internal vocabulary they use are compiled into this test binary as well, to be tested directly.
#include "boolean/convex_solid.cpp"
#include "boolean/coplanar.cpp"
#include "boolean/face_geometry.cpp"
#include "boolean/intersect.cpp"
#include "boolean/ring_boolean.cpp"
#include "boolean/solid.cpp"
#include "boolean/split.cpp"
#include "geometry/matrices.cpp"
#include "geometry/spatial_index.cpp"

#include "boolean/internal_raises.h"

namespace dalvex {
uint32_t testRaisesSeen = 0;
uint32_t garbyRaiseCount() {
    return testRaisesSeen;
}
}  // namespace dalvex
