// The engine's cells forget pools that a raise flushed by counting raises. In this test binary, which compiles
// the engine's sources itself, the count is the number of raised commands the fixtures have seen.
#pragma once

#include <cstdint>

namespace dalvex {
extern uint32_t testRaisesSeen;
}  // namespace dalvex
