// Sizes of requests made from counts: an array whose bytes do not fit the allocator's 32-bit size is a request
// that can never be granted, never a smaller block that a wrapped product would give.
#pragma once

#include <cstdint>
#include <limits>

#include "garbymgr/garby.h"

namespace dalvex {

/// The bytes of `count` items of `size` bytes, for Realloc; -1, which the allocator refuses by raising out of
/// memory, when the product is negative or beyond 32 bits.
inline int32_t requestSize(int64_t count, int64_t size) {
    if (count < 0 || size < 0) return -1;
    if (size != 0 && count > std::numeric_limits<int32_t>::max() / size) return -1;
    return static_cast<int32_t>(count * size);
}

/// A count worked out in 64 bits, as the 32-bit count of an array. Beyond 32 bits the array is memory no system
/// gives: raises out of memory, and answers 0 when the raise returns.
inline int32_t countOrRaise(int64_t count) {
    if (count >= 0 && count <= std::numeric_limits<int32_t>::max()) return static_cast<int32_t>(count);
    raiseOutOfMemory();
    return 0;
}

}  // namespace dalvex
