// Groups of points that a tolerance makes equal. A sort by a tolerant order only brings equal points next to each
// other when the order is transitive, which a tolerance never is: a point between two copies of one position can
// keep them apart. Here a grid of cells the tolerance's size lists, for each point, every point that may be equal
// to it, so points at one position always meet; a point equal to any member of a group joins the group.
#pragma once

#include <cstdint>

#include "dalvex/types.h"
#include "garbymgr/scratch.h"
#include "geometry/spatial_index.h"
#include "scene/mesh.h"

namespace dalvex {

/// For each point i, first[i] is the member of i's group that comes first in `order` (a permutation of the n
/// points): i itself when it is alone or first. `equal(a, b)` is the equality on point indices; it never holds
/// for points further apart than `reach` on some axis. `byPosition`: the equality depends on the positions alone,
/// so that a point at the very place of one already listed need not be listed itself.
template <class Equal>
void tolerantGroups(const POINT3D* points, const int32_t* order, int32_t n, double reach, Equal equal,
                    Scratch<int32_t>& first, bool byPosition = true) {
    // A union of ranks in `order`; the root of a group is its smallest rank.
    Scratch<int32_t> parent(countOf(n));
    for (int32_t s = 0; s < n; ++s) parent[s] = s;
    const auto root = [&](int32_t s) {
        while (parent[s] != s) s = parent[s] = parent[parent[s]];
        return s;
    };
    PointGrid grid(reach);
    for (int32_t s = 0; s < n; ++s) {
        const POINT3D& p = points[order[s]];
        bool twin = false;
        grid.near(p, reach, [&](int32_t r, const POINT3D& q, int32_t) {
            if (!equal(order[s], order[r])) return;
            const int32_t a = root(s), b = root(r);
            if (a != b) parent[a > b ? a : b] = a < b ? a : b;
            // A listed point at the very same place stands for this one's neighbourhood (and keeps a pile of
            // copies of one point from being compared with each other).
            twin = twin || (byPosition && q.x == p.x && q.y == p.y && q.z == p.z);
        });
        if (!twin) grid.add(p, s);
    }
    first.assign(countOf(n), 0);
    for (int32_t s = 0; s < n; ++s) first[order[s]] = order[root(s)];
}

}  // namespace dalvex
