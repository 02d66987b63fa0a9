// The wall clock.
#include <time.h>

#include "platform/platform.h"

namespace dalvex::platform {

int64_t wallClockMilliseconds() {
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace dalvex::platform
