// Sorting by the kernel's tolerant orders. Those orders (points equal within a sum of 0.0003, distances equal
// within 0.0001) are not strict weak orders, and std::sort may then run off the ends of its range. A bottom-up
// merge sort only ever compares two elements inside their runs, so it stays in bounds whatever the comparator
// answers; with a consistent order it gives the sorted array.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "geometry/tracked_buffer.h"

namespace dalvex {

/// Sorts count values by a three-way comparison compare(a, b) (negative: a first, 0: either, positive: b
/// first). Equal values keep their order. The work buffer is tracked memory.
template <class T, class Compare>
void sortTolerant(T* values, int32_t count, Compare compare) {
    static_assert(std::is_trivially_copyable_v<T>, "sorts plain records");
    if (count < 2) return;
    TrackedBuffer<T> buffer(count);
    T* from = values;
    T* to = buffer.data();
    for (int32_t width = 1; width < count; width *= 2) {
        for (int32_t start = 0; start < count; start += 2 * width) {
            const int32_t middle = start + width < count ? start + width : count;
            const int32_t stop = middle + width < count ? middle + width : count;
            int32_t i = start, j = middle, k = start;
            while (i < middle && j < stop) to[k++] = compare(from[j], from[i]) < 0 ? from[j++] : from[i++];
            while (i < middle) to[k++] = from[i++];
            while (j < stop) to[k++] = from[j++];
        }
        T* swap = from;
        from = to;
        to = swap;
        if (width > INT32_MAX / 2) break;
    }
    // NOLINTNEXTLINE(bugprone-sizeof-expression): T may be a pointer type
    if (from != values) std::memcpy(static_cast<void*>(values), from, sizeof(T) * count);
}

/// The same over an array of any element size with a C comparator of two pointers, for the exported sorts.
void sortTolerantBytes(void* values, int32_t count, int32_t size, int (*compare)(const void*, const void*));

}  // namespace dalvex
