// The clock and the Escape test.
#include "dalvex/host.h"
#include "dalvex/system.h"
#include "platform/platform.h"

uint32_t devClock() {
    const int64_t now = dalvex::platform::wallClockMilliseconds();
    const int64_t seconds = now / 1000, milliseconds = now % 1000;
    return static_cast<uint32_t>(static_cast<uint64_t>(seconds) * 60u +
                                 static_cast<uint64_t>(milliseconds) * 60u / 1000u);
}

bool devAbortIsInQueue() {
    dalvex::platform::KeyEvent event;
    if (!dalvex::platform::takeKey(hWndZorvi, event)) return false;
    return event.event == DVX_KEY_DOWN && event.key == DVX_KEY_ESCAPE;
}
