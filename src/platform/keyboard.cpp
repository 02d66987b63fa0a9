// Keyboard queues: one per window handle, filled by the host and emptied by the libraries.
#include <mutex>

#include "platform/platform.h"

namespace dalvex::platform {
namespace {

constexpr int32_t kWindows = 64;
constexpr int32_t kEventsPerWindow = 64;

struct Queue {
    DVX_WINDOW window;
    int32_t first, count;
    KeyEvent events[kEventsPerWindow];
};

std::mutex gate;
Queue queues[kWindows];

Queue* find(DVX_WINDOW window) {
    for (Queue& queue : queues) {
        if (queue.window == window) return &queue;
    }
    return nullptr;
}

}  // namespace

bool takeKey(DVX_WINDOW window, KeyEvent& event) {
    if (window == nullptr) return false;
    const std::lock_guard<std::mutex> lock(gate);
    Queue* queue = find(window);
    if (queue == nullptr || queue->count == 0) return false;
    event = queue->events[queue->first];
    queue->first = (queue->first + 1) % kEventsPerWindow;
    --queue->count;
    return true;
}

}  // namespace dalvex::platform

using namespace dalvex::platform;

bool dvxPostKey(DVX_WINDOW window, int32_t event, int32_t key) {
    if (window == nullptr || event < DVX_KEY_DOWN || event > DVX_KEY_CHAR) return false;
    const std::lock_guard<std::mutex> lock(gate);
    Queue* queue = find(window);
    if (queue == nullptr) queue = find(nullptr);
    if (queue == nullptr || queue->count == kEventsPerWindow) return false;
    if (queue->window == nullptr) *queue = Queue{window, 0, 0, {}};
    queue->events[(queue->first + queue->count) % kEventsPerWindow] = KeyEvent{event, key};
    ++queue->count;
    return true;
}

int32_t dvxPendingKeys(DVX_WINDOW window) {
    if (window == nullptr) return 0;
    const std::lock_guard<std::mutex> lock(gate);
    const Queue* queue = find(window);
    return queue == nullptr ? 0 : queue->count;
}

void dvxDropKeys(DVX_WINDOW window) {
    if (window == nullptr) return;
    const std::lock_guard<std::mutex> lock(gate);
    if (Queue* queue = find(window)) *queue = Queue{};
}
