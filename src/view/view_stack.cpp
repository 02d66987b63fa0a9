// The window's stack of views: the host pushes a view before a temporary change and pulls it afterwards; the top
// entry is the current view. The stack is one untracked block of eight records, made at the first push and freed
// when the last view is pulled.
#include <cstring>

#include "dalvex/memory.h"
#include "view/view_internal.h"

namespace {
constexpr int32_t kStackDepth = 8;
}

VIEW* PUSH_VIEW(void) {
    WINDOW* window = gWindow;
    if (!window || window->viewCount >= kStackDepth || window->viewCount < 0) return nullptr;
    if (!window->views) {
        window->views = static_cast<VIEW*>(AllocSafe(kStackDepth, sizeof(VIEW)));
        window->viewCount = 0;
    }
    VIEW* top = window->views + window->viewCount;
    if (window->viewCount > 0) {
        std::memcpy(top, top - 1, sizeof(VIEW));
    } else {
        std::memset(top, 0, sizeof(VIEW));
    }
    ++window->viewCount;
    return top;
}

VIEW* PULL_VIEW(void) {
    WINDOW* window = gWindow;
    if (!window || window->viewCount <= 0) return nullptr;
    if (--window->viewCount > 0) return window->views + window->viewCount - 1;
    FreeSafe(window->views);
    window->views = nullptr;
    return nullptr;
}

VIEW* GET_VIEW(void) {
    const WINDOW* window = gWindow;
    if (!window || !window->views || window->viewCount <= 0) return nullptr;
    return window->views + window->viewCount - 1;
}
