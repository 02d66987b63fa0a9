// Call-local hash indexes in tracked memory: edges by their end points, so that the builders find an existing
// edge without scanning the mesh. Equal points are found through the point grid of geometry/spatial_index.h.
#pragma once

#include <cstdint>

#include "dalvex/memory.h"
#include "dalvex/types.h"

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

}  // namespace dalvex::scene
