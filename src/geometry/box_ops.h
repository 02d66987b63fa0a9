// Box arithmetic shared inside the library.
#pragma once

#include <algorithm>

#include "dalvex/types.h"
#include "runtime/tolerances.h"

namespace dalvex {

inline BOX emptyBox() {
    return BOX{kHugeFloat, -kHugeFloat, kHugeFloat, -kHugeFloat, kHugeFloat, -kHugeFloat};
}

inline void extend(BOX& box, const BOX& b) {
    box.xmin = std::min(box.xmin, b.xmin);
    box.xmax = std::max(box.xmax, b.xmax);
    box.ymin = std::min(box.ymin, b.ymin);
    box.ymax = std::max(box.ymax, b.ymax);
    box.zmin = std::min(box.zmin, b.zmin);
    box.zmax = std::max(box.zmax, b.zmax);
}

inline void extend(BOX& box, const POINT3D& p) {
    extend(box, BOX{p.x, p.x, p.y, p.y, p.z, p.z});
}

/// The centre of a box; the empty box has its centre at the origin.
inline POINT3D centreOf(const BOX& b) {
    return POINT3D{static_cast<float>((double(b.xmin) + b.xmax) / 2), static_cast<float>((double(b.ymin) + b.ymax) / 2),
                   static_cast<float>((double(b.zmin) + b.zmax) / 2)};
}

/// Centre_BOX(box, dst): centreOf into a destination, which it returns.
inline POINT3D* Centre_BOX(const BOX* box, POINT3D* dst) {
    *dst = centreOf(*box);
    return dst;
}

}  // namespace dalvex
