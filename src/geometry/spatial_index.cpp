// The point grid and the box tree.
#include "geometry/spatial_index.h"

#include <algorithm>
#include <cmath>

#include "geometry/box_ops.h"
#include "geometry/tolerant_sort.h"

namespace dalvex {

// ---------------------------------------------------------------- point grid

namespace {

constexpr double kLargestCell = 4611686018427387904.0;  // 2^62: keeps cell numbers and their neighbours in range

uint64_t mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

}  // namespace

PointGrid::PointGrid(double tolerance) : tolerance_(tolerance) {
    // Twice the tolerance: a tolerance box then touches at most two cells per axis.
    cellSize_ = tolerance > 0 ? 2 * tolerance : 2 * kPointTolerance;
}

int64_t PointGrid::coordinate(double v) const {
    const double cell = std::floor(v / cellSize_);
    if (!(cell == cell)) return 0;  // NaN never equals anything; any cell will do
    return static_cast<int64_t>(std::clamp(cell, -kLargestCell, kLargestCell));
}

int32_t PointGrid::slotOf(const int64_t key[3]) const {
    const uint32_t mask = static_cast<uint32_t>(cells_.size() - 1);
    uint64_t h = mix(static_cast<uint64_t>(key[0]) * 0x9e3779b97f4a7c15ull ^ static_cast<uint64_t>(key[1]));
    h = mix(h ^ static_cast<uint64_t>(key[2]));
    for (uint32_t slot = static_cast<uint32_t>(h) & mask;; slot = (slot + 1) & mask) {
        const Cell& cell = cells_[static_cast<int32_t>(slot)];
        if (!cell.used || (cell.key[0] == key[0] && cell.key[1] == key[1] && cell.key[2] == key[2]))
            return static_cast<int32_t>(slot);
    }
}

// Doubles the table (kept at most half full, so probes stay short) and moves every cell to its new slot.
void PointGrid::grow() {
    TrackedBuffer<Cell> old(cells_.size());
    for (int32_t i = 0; i < cells_.size(); ++i) old[i] = cells_[i];
    cells_.resize(cells_.empty() ? 64 : cells_.size() * 2);
    cells_.zero();
    for (const Cell& cell : old) {
        if (!cell.used) continue;
        const int32_t slot = slotOf(cell.key);
        cells_[slot] = cell;
        for (int32_t e = cell.head; e >= 0; e = entries_[e].next) entries_[e].cell = slot;
    }
}

int32_t PointGrid::cellFor(const POINT3D& p) {
    if ((usedCells_ + 1) * 2 > cells_.size()) grow();
    const int64_t key[3] = {coordinate(p.x), coordinate(p.y), coordinate(p.z)};
    const int32_t slot = slotOf(key);
    Cell& cell = cells_[slot];
    if (!cell.used) {
        cell = Cell{{key[0], key[1], key[2]}, -1, 1};
        ++usedCells_;
    }
    return slot;
}

void PointGrid::link(int32_t entry) {
    const int32_t slot = cellFor(entries_[entry].p);
    Entry& e = entries_[entry];
    e.cell = slot;
    e.next = cells_[slot].head;
    cells_[slot].head = entry;
}

void PointGrid::unlink(int32_t entry) {
    Cell& cell = cells_[entries_[entry].cell];
    if (cell.head == entry) {
        cell.head = entries_[entry].next;
        return;
    }
    for (int32_t e = cell.head; e >= 0; e = entries_[e].next) {
        if (entries_[e].next == entry) {
            entries_[e].next = entries_[entry].next;
            return;
        }
    }
}

int32_t PointGrid::add(const POINT3D& p, int32_t id) {
    entries_.push_back(Entry{p, id, -1, -1});
    const int32_t entry = entries_.size() - 1;
    link(entry);
    return entry;
}

void PointGrid::moveTo(int32_t entry, const POINT3D& p) {
    unlink(entry);
    entries_[entry].p = p;
    link(entry);
}

int32_t PointGrid::find(const POINT3D& p) const {
    int32_t best = -1;
    near(p, tolerance_, [&](int32_t id, const POINT3D& q, int32_t) {
        if ((best < 0 || id < best) && samePoint(p, q, tolerance_)) best = id;
    });
    return best;
}

void PointGrid::clear() {
    entries_.clear();
    cells_.zero();
    usedCells_ = 0;
}

// ---------------------------------------------------------------- boxes

namespace {

// v is inside [lo, hi] unless it is at most lo - 0.0001 or at least hi + 0.0001.
bool insideInterval(double v, double lo, double hi) {
    return v > lo - kPointTolerance && v < hi + kPointTolerance;
}

bool intervalsOverlap(float alo, float ahi, float blo, float bhi) {
    return insideInterval(alo, blo, bhi) || insideInterval(ahi, blo, bhi) || insideInterval(blo, alo, ahi) ||
           insideInterval(bhi, alo, ahi);
}

// Bounds that hold both ends of a box on each axis, whichever is larger.
BOX endsOf(const BOX& b) {
    return BOX{std::min(b.xmin, b.xmax), std::max(b.xmin, b.xmax), std::min(b.ymin, b.ymax),
               std::max(b.ymin, b.ymax), std::min(b.zmin, b.zmax), std::max(b.zmin, b.zmax)};
}

double centreOn(const BOX& b, int axis) {
    const float* f = &b.xmin;
    return (double(f[2 * axis]) + f[2 * axis + 1]) * 0.5;
}

constexpr int32_t kLeafSize = 4;

}  // namespace

bool boxesOverlap(const BOX& a, const BOX& b) {
    return intervalsOverlap(a.xmin, a.xmax, b.xmin, b.xmax) && intervalsOverlap(a.ymin, a.ymax, b.ymin, b.ymax) &&
           intervalsOverlap(a.zmin, a.zmax, b.zmin, b.zmax);
}

// Any end that `boxesOverlap` finds inside an interval lies within the tolerance of both the query and the
// bounds of the subtree; twice the tolerance leaves room for the rounding of the sums, so this test never drops a
// box that the exact test keeps.
bool BoxTree::mayOverlap(const BOX& bounds, const BOX& query) {
    const BOX q = endsOf(query);
    constexpr double slack = 2 * kPointTolerance;
    auto axis = [&](float lo, float hi, float qlo, float qhi) {
        return double(qlo) < double(hi) + slack && double(lo) - slack < double(qhi);
    };
    return axis(bounds.xmin, bounds.xmax, q.xmin, q.xmax) && axis(bounds.ymin, bounds.ymax, q.ymin, q.ymax) &&
           axis(bounds.zmin, bounds.zmax, q.zmin, q.zmax);
}

void BoxTree::build(const BOX* boxes, int32_t count) {
    boxes_.resize(count > 0 ? count : 0);
    order_.resize(boxes_.size());
    nodes_.clear();
    for (int32_t i = 0; i < boxes_.size(); ++i) {
        boxes_[i] = boxes[i];
        order_[i] = i;
    }
    if (boxes_.empty()) return;
    // Breadth-first with an explicit queue of (node, first, count): the tree is as deep as log2(n / 4).
    struct Pending {
        int32_t node, first, count;
    };
    TrackedBuffer<Pending> queue;
    nodes_.push_back(Node{});
    queue.push_back(Pending{0, 0, boxes_.size()});
    for (int32_t q = 0; q < queue.size(); ++q) {
        const Pending job = queue[q];
        BOX bounds = endsOf(boxes_[order_[job.first]]);
        for (int32_t k = job.first + 1; k < job.first + job.count; ++k) extend(bounds, endsOf(boxes_[order_[k]]));
        nodes_[job.node].bounds = bounds;
        if (job.count <= kLeafSize) {
            nodes_[job.node].first = job.first;
            nodes_[job.node].count = job.count;
            continue;
        }
        const int32_t half = split(job.first, job.count, bounds);
        const int32_t left = nodes_.size();
        nodes_.push_back(Node{});
        nodes_.push_back(Node{});
        nodes_[job.node].first = left;
        nodes_[job.node].count = 0;
        queue.push_back(Pending{left, job.first, half});
        queue.push_back(Pending{left + 1, job.first + half, job.count - half});
    }
}

// Orders the range by box centre along the longest axis of its bounds and returns the size of the lower half.
int32_t BoxTree::split(int32_t first, int32_t count, const BOX& bounds) {
    const double extent[3] = {double(bounds.xmax) - bounds.xmin, double(bounds.ymax) - bounds.ymin,
                              double(bounds.zmax) - bounds.zmin};
    const int axis = extent[0] >= extent[1] && extent[0] >= extent[2] ? 0 : extent[1] >= extent[2] ? 1 : 2;
    const int32_t half = count / 2;
    int32_t* range = order_.data() + first;
    // A total order (centre, then index) even with NaN centres, so nth_element stays well defined. The centres
    // are read once into a contiguous array: the comparisons then touch no box.
    keys_.resize(count);
    for (int32_t k = 0; k < count; ++k) {
        const double c = centreOn(boxes_[range[k]], axis);
        keys_[k] = Keyed{c == c ? c : 0.0, range[k]};
    }
    std::nth_element(keys_.begin(), keys_.begin() + half, keys_.begin() + count, [](const Keyed& a, const Keyed& b) {
        return a.key < b.key || (a.key == b.key && a.index < b.index);
    });
    for (int32_t k = 0; k < count; ++k) range[k] = keys_[k].index;
    return half;
}

void BoxTree::overlappingInOrder(const BOX& query, TrackedBuffer<int32_t>& found) const {
    found.clear();
    overlapping(query, [&](int32_t i) { found.push_back(i); });
    std::sort(found.begin(), found.end());
}

// ---------------------------------------------------------------- sort for C comparators

void sortTolerantBytes(void* values, int32_t count, int32_t size, int (*compare)(const void*, const void*)) {
    if (count < 2 || size <= 0) return;
    unsigned char* base = static_cast<unsigned char*>(values);
    TrackedBuffer<int32_t> order(count);
    for (int32_t i = 0; i < count; ++i) order[i] = i;
    sortTolerant(order.data(), count,
                 [&](int32_t a, int32_t b) { return compare(base + int64_t(a) * size, base + int64_t(b) * size); });
    TrackedBuffer<unsigned char> copy(count * size);
    std::memcpy(copy.data(), base, size_t(count) * size);
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(base + int64_t(i) * size, copy.data() + int64_t(order[i]) * size, size);
}

}  // namespace dalvex
