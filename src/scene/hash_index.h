// Call-local hash indexes in tracked memory: edges by their end points, and points by a grid of cells, so that
// the builders find an existing edge or an equal point without scanning the mesh.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "dalvex/memory.h"
#include "dalvex/types.h"
#include "scene/point_math.h"

namespace dalvex::scene {

inline uint64_t mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

/// A map from 64-bit keys to int values (the first value stored for a key stays). Tracked memory: a raise
/// leaves it to the flush; `release` frees it otherwise.
class KeyIndex {
  public:
    explicit KeyIndex(int32_t expected = 16) { rebuild(capacityFor(expected)); }
    void release() {
        Free(keys_);
        Free(values_);
        keys_ = nullptr;
        values_ = nullptr;
        capacity_ = size_ = 0;
    }

    /// The value stored for the key, or -1.
    int32_t find(uint64_t key) const {
        const uint64_t stored = key + 1;
        for (size_t i = mix(key) & (capacity_ - 1);; i = (i + 1) & (capacity_ - 1)) {
            if (keys_[i] == 0) return -1;
            if (keys_[i] == stored) return values_[i];
        }
    }
    /// Stores the value unless the key is present; answers the value now stored.
    int32_t insert(uint64_t key, int32_t value) {
        if ((size_ + 1) * 2 > capacity_) grow();
        const uint64_t stored = key + 1;
        size_t i = mix(key) & (capacity_ - 1);
        for (;; i = (i + 1) & (capacity_ - 1)) {
            if (keys_[i] == 0) break;
            if (keys_[i] == stored) return values_[i];
        }
        keys_[i] = stored;
        values_[i] = value;
        ++size_;
        return value;
    }
    int32_t size() const { return static_cast<int32_t>(size_); }

  private:
    static size_t capacityFor(int32_t expected) {
        size_t c = 16;
        while (c < static_cast<size_t>(expected > 0 ? expected : 1) * 2) c *= 2;
        return c;
    }
    void rebuild(size_t capacity) {
        keys_ = static_cast<uint64_t*>(Alloc(static_cast<int32_t>(capacity), sizeof(uint64_t)));
        values_ = static_cast<int32_t*>(Alloc(static_cast<int32_t>(capacity), sizeof(int32_t)));
        capacity_ = capacity;
        size_ = 0;
    }
    void grow() {
        uint64_t* oldKeys = keys_;
        int32_t* oldValues = values_;
        const size_t oldCapacity = capacity_;
        rebuild(oldCapacity * 2);
        for (size_t i = 0; i < oldCapacity; ++i)
            if (oldKeys[i] != 0) insert(oldKeys[i] - 1, oldValues[i]);
        Free(oldKeys);
        Free(oldValues);
    }

    uint64_t* keys_ = nullptr;  // key + 1, 0 for an empty slot
    int32_t* values_ = nullptr;
    size_t capacity_ = 0, size_ = 0;
};

/// Key of an edge regardless of its direction.
inline uint64_t unorderedKey(int32_t a, int32_t b) {
    const uint32_t lo = static_cast<uint32_t>(a < b ? a : b), hi = static_cast<uint32_t>(a < b ? b : a);
    return (uint64_t(lo) << 32) | hi;
}
/// Key of an edge in its direction.
inline uint64_t orderedKey(int32_t a, int32_t b) {
    return (uint64_t(uint32_t(a)) << 32) | uint32_t(b);
}

/// Finds the lowest-numbered point equal to a given one within the point tolerance per axis, through a hash of
/// grid cells; each cell keeps a chain of its points in increasing order.
class PointGrid {
  public:
    explicit PointGrid(int32_t expected) : cells_(expected) {
        room_ = expected > 16 ? expected : 16;
        next_ = static_cast<int32_t*>(Alloc(room_, sizeof(int32_t)));
        pts_ = static_cast<POINT3D*>(Alloc(room_, sizeof(POINT3D)));
        tails_ = static_cast<int32_t*>(Alloc(room_, sizeof(int32_t)));
    }
    void release() {
        cells_.release();
        Free(next_);
        Free(pts_);
        Free(tails_);
        next_ = tails_ = nullptr;
        pts_ = nullptr;
    }

    /// The lowest index of an added point equal to p, or -1.
    int32_t find(const POINT3D& p) const {
        int32_t best = -1;
        const int64_t cx = cell(p.x), cy = cell(p.y), cz = cell(p.z);
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    const int32_t head = cells_.find(cellKey(cx + dx, cy + dy, cz + dz));
                    for (int32_t i = head; i >= 0; i = next_[i]) {
                        if (best >= 0 && i > best) break;
                        if (samePoint(pts_[i], p)) {
                            best = i;
                            break;
                        }
                    }
                }
        return best;
    }
    /// Adds a point with the next index (indices are given in increasing order).
    void add(const POINT3D& p) {
        if (count_ == room_) {
            room_ *= 2;
            next_ = static_cast<int32_t*>(Realloc(next_, room_ * static_cast<int32_t>(sizeof(int32_t))));
            pts_ = static_cast<POINT3D*>(Realloc(pts_, room_ * static_cast<int32_t>(sizeof(POINT3D))));
            tails_ = static_cast<int32_t*>(Realloc(tails_, room_ * static_cast<int32_t>(sizeof(int32_t))));
        }
        const int32_t i = count_++;
        pts_[i] = p;
        next_[i] = -1;
        tails_[i] = i;
        const uint64_t key = cellKey(cell(p.x), cell(p.y), cell(p.z));
        const int32_t head = cells_.insert(key, i);
        if (head != i) {
            // Chains grow at their tail, kept at the head's slot, so that they stay in increasing order.
            next_[tails_[head]] = i;
            tails_[head] = i;
        }
    }

  private:
    static constexpr double kCell = 0.001;
    static int64_t cell(float v) {
        const double c = std::floor(double(v) / kCell);
        if (!(c > -4.0e15)) return INT64_MIN / 2;
        if (!(c < 4.0e15)) return INT64_MAX / 2;
        return static_cast<int64_t>(c);
    }
    static uint64_t cellKey(int64_t x, int64_t y, int64_t z) {
        return mix(uint64_t(x) * 0x9E3779B97F4A7C15ULL ^ mix(uint64_t(y)) * 31 ^ uint64_t(z) * 0xC2B2AE3D27D4EB4FULL);
    }

    KeyIndex cells_;
    int32_t* next_ = nullptr;
    int32_t* tails_ = nullptr;
    POINT3D* pts_ = nullptr;
    int32_t count_ = 0, room_ = 0;
};

}  // namespace dalvex::scene
