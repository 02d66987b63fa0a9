// Spatial indexes that answer exactly what a linear scan answers, faster.
//
// PointGrid: a hash of grid cells over points, for "the first point equal to p within a tolerance per axis"
// (the lowest id among the matches, as a scan from the front finds it) and for gathering the points near p.
// Cells are at least twice the tolerance wide and a query visits every cell that the tolerance box around p
// touches, so no match is missed; the per-axis test itself is `samePoint`.
//
//     PointGrid grid(kPointTolerance);
//     for (int32_t i = 0; i < n; ++i) {
//         const int32_t same = grid.find(points[i]);   // -1, or the lowest id added whose point equals
//         if (same < 0) grid.add(points[i], i);
//     }
//
// BoxTree: a bounding-volume tree over boxes, for "every box that IntersectBox says overlaps the query".
//
//     BoxTree tree;
//     tree.build(boxes, n);
//     tree.overlapping(query, [&](int32_t i) { ... });   // tree order
//     tree.overlappingInOrder(query, found);              // ascending indices, like a scan
//
// Both keep their storage in tracked memory: safe across raises, freed when they leave scope.
#pragma once

#include <cstdint>

#include "dalvex/types.h"
#include "geometry/tracked_buffer.h"
#include "geometry/vector.h"

namespace dalvex {

class PointGrid {
  public:
    /// tolerance: the per-axis equality of `find`; it also sets the cell size.
    explicit PointGrid(double tolerance = kPointTolerance);
    PointGrid(const PointGrid&) = delete;
    PointGrid& operator=(const PointGrid&) = delete;

    /// Stores a point under a caller's id (ids need not be distinct or ascending). Returns the entry number,
    /// for `moveTo`.
    int32_t add(const POINT3D& p, int32_t id);
    /// The lowest id among stored points equal to p within the tolerance on each axis, or -1.
    int32_t find(const POINT3D& p) const;
    /// Moves a stored entry to a new position.
    void moveTo(int32_t entry, const POINT3D& p);
    /// Calls visit(id, point, entry) for every stored point whose coordinates each lie within radius of p's
    /// (cells in no particular order; the caller orders what it gathers).
    template <class Visit>
    void near(const POINT3D& p, double radius, Visit&& visit) const;

    int32_t count() const { return entries_.size(); }
    const POINT3D& pointOf(int32_t entry) const { return entries_[entry].p; }
    void clear();

  private:
    struct Entry {
        POINT3D p;
        int32_t id;
        int32_t next;  // next entry of the same cell, -1 at the end
        int32_t cell;  // slot of the cell in the table
    };
    struct Cell {
        int64_t key[3];
        int32_t head;  // first entry, -1 when none
        int32_t used;  // 0: the slot is free
    };
    int64_t coordinate(double v) const;
    int32_t slotOf(const int64_t key[3]) const;  // the slot holding key, or the free slot where it goes
    int32_t cellFor(const POINT3D& p);           // creates the cell when needed
    void link(int32_t entry);
    void unlink(int32_t entry);
    void grow();

    double tolerance_;
    double cellSize_;
    TrackedBuffer<Entry> entries_;
    TrackedBuffer<Cell> cells_;
    int32_t usedCells_ = 0;
};

template <class Visit>
void PointGrid::near(const POINT3D& p, double radius, Visit&& visit) const {
    if (cells_.empty() || !(radius >= 0)) return;
    int64_t low[3], high[3];
    for (int axis = 0; axis < 3; ++axis) {
        const double v = component(p, axis);
        low[axis] = coordinate(v - radius);
        high[axis] = coordinate(v + radius);
    }
    // A wide radius would visit more empty cells than there are entries: walk the entries instead.
    const double span = double(high[0] - low[0] + 1) * double(high[1] - low[1] + 1) * double(high[2] - low[2] + 1);
    auto inside = [&](const POINT3D& q) {
        return std::fabs(double(q.x) - p.x) <= radius && std::fabs(double(q.y) - p.y) <= radius &&
               std::fabs(double(q.z) - p.z) <= radius;
    };
    if (span > double(entries_.size())) {
        for (int32_t e = 0; e < entries_.size(); ++e)
            if (inside(entries_[e].p)) visit(entries_[e].id, entries_[e].p, e);
        return;
    }
    for (int64_t x = low[0]; x <= high[0]; ++x)
        for (int64_t y = low[1]; y <= high[1]; ++y)
            for (int64_t z = low[2]; z <= high[2]; ++z) {
                const int64_t key[3] = {x, y, z};
                const Cell& cell = cells_[slotOf(key)];
                if (!cell.used) continue;
                for (int32_t e = cell.head; e >= 0; e = entries_[e].next)
                    if (inside(entries_[e].p)) visit(entries_[e].id, entries_[e].p, e);
            }
}

/// The overlap of two boxes with the tolerance of IntersectBox: on every axis one end of either interval lies
/// inside the other, a value being outside [lo, hi] when it is at most lo - 0.0001 or at least hi + 0.0001.
bool boxesOverlap(const BOX& a, const BOX& b);

class BoxTree {
  public:
    BoxTree() = default;
    BoxTree(const BoxTree&) = delete;
    BoxTree& operator=(const BoxTree&) = delete;

    /// Indexes count boxes (copied); index i names boxes[i].
    void build(const BOX* boxes, int32_t count);
    /// Calls visit(index) for every indexed box that overlaps query under `boxesOverlap`, in tree order.
    template <class Visit>
    void overlapping(const BOX& query, Visit&& visit) const;
    /// The same indices, ascending, into found (cleared first).
    void overlappingInOrder(const BOX& query, TrackedBuffer<int32_t>& found) const;
    int32_t count() const { return boxes_.size(); }

  private:
    struct Node {
        BOX bounds;     // every end of every box below, whatever its orientation
        int32_t first;  // leaf: first position in order_; inner: left child (right child is first + 1)
        int32_t count;  // leaf: number of boxes; inner: 0
    };
    static bool mayOverlap(const BOX& bounds, const BOX& query);
    int32_t split(int32_t first, int32_t count, const BOX& bounds);

    struct Keyed {
        double key;  // centre on the split axis
        int32_t index;
    };

    TrackedBuffer<BOX> boxes_;
    TrackedBuffer<int32_t> order_;
    TrackedBuffer<Node> nodes_;
    TrackedBuffer<Keyed> keys_;  // working space of split, reused
};

template <class Visit>
void BoxTree::overlapping(const BOX& query, Visit&& visit) const {
    if (nodes_.empty()) return;
    int32_t stack[128];
    int32_t depth = 0;
    stack[depth++] = 0;
    while (depth > 0) {
        const Node& node = nodes_[stack[--depth]];
        if (!mayOverlap(node.bounds, query)) continue;
        if (node.count > 0) {
            for (int32_t k = node.first; k < node.first + node.count; ++k)
                if (boxesOverlap(boxes_[order_[k]], query)) visit(order_[k]);
        } else {
            stack[depth++] = node.first + 1;
            stack[depth++] = node.first;
        }
    }
}

}  // namespace dalvex
