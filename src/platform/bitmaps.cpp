// Device bitmaps, the screen size and the surfaces that the host supplies for its windows' pixels.
#include <cstdlib>

#include "platform/screen.h"

namespace {

struct WindowSurface {
    DVX_WINDOW window;
    const DVX_BITMAP* surface;
};

// A handful of windows at most: a short list searched in order is the right index.
struct SurfaceList {
    WindowSurface* entries = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};
SurfaceList surfaces;
int32_t screenWidth = 0, screenHeight = 0;

WindowSurface* find(DVX_WINDOW window) {
    for (int32_t i = 0; i < surfaces.count; ++i) {
        if (surfaces.entries[i].window == window) return &surfaces.entries[i];
    }
    return nullptr;
}

}  // namespace

DVX_BITMAP* dvxNewBitmap(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || width > INT32_MAX / 4) return nullptr;
    auto* bitmap = static_cast<DVX_BITMAP*>(std::calloc(1, sizeof(DVX_BITMAP)));
    if (bitmap == nullptr) return nullptr;
    bitmap->pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(width) * 4, static_cast<size_t>(height)));
    if (bitmap->pixels == nullptr) {
        std::free(bitmap);
        return nullptr;
    }
    bitmap->width = width;
    bitmap->height = height;
    bitmap->stride = width * 4;
    return bitmap;
}

void dvxFreeBitmap(DVX_BITMAP* bitmap) {
    if (bitmap == nullptr) return;
    std::free(bitmap->pixels);
    std::free(bitmap);
}

bool dvxSetWindowSurface(DVX_WINDOW window, const DVX_BITMAP* surface) {
    if (WindowSurface* known = find(window)) {
        if (surface != nullptr) {
            known->surface = surface;
        } else {
            *known = surfaces.entries[--surfaces.count];
        }
        return true;
    }
    if (surface == nullptr) return true;
    if (surfaces.count == surfaces.capacity) {
        const int32_t capacity = surfaces.capacity == 0 ? 4 : surfaces.capacity * 2;
        auto* grown = static_cast<WindowSurface*>(std::realloc(surfaces.entries, sizeof(WindowSurface) * capacity));
        if (grown == nullptr) return false;
        surfaces.entries = grown;
        surfaces.capacity = capacity;
    }
    surfaces.entries[surfaces.count++] = {window, surface};
    return true;
}

const DVX_BITMAP* dvxWindowSurface(DVX_WINDOW window) {
    const WindowSurface* known = find(window);
    return known == nullptr ? nullptr : known->surface;
}

void dvxSetScreenSize(int32_t width, int32_t height) {
    screenWidth = width > 0 ? width : 0;
    screenHeight = height > 0 ? height : 0;
}

namespace dalvex::platform {

void screenSize(int32_t& width, int32_t& height) {
    width = screenWidth;
    height = screenHeight;
}

}  // namespace dalvex::platform
