// The screen as the platform layer knows it: its size, and the surfaces the host gave for its windows.
#pragma once

#include "dalvex/platform.h"

namespace dalvex::platform {

/// The screen size set by the host; 0 x 0 when it set none.
void screenSize(int32_t& width, int32_t& height);

}  // namespace dalvex::platform
