// Byte-order reversal for big-endian file formats, with the shared output buffer of the picture writers.
#include <algorithm>
#include <cstring>

#include "dalvex/memory.h"
#include "dalvex/system.h"
#include "garbymgr/garby.h"
#include "garbymgr/lasting.h"

extern "C" {
// Holds the reversed copy made by Reverse_write. A later successful call overwrites it, so its
// bytes must be used before then.
uint8_t* __dosBuf = nullptr;
void* __dosRes = nullptr;
}

namespace {

int32_t dosCapacity = 0;
int32_t dosCleanUp = 0;

void freeDosBuffer() {
    dalvex::freeLasting(__dosBuf, dosCapacity);
}

void reverseEach(uint8_t* bytes, int32_t count, int32_t size) {
    // Elements of one byte have no order to reverse, so they are left as they are.
    if (bytes == nullptr || count <= 0 || size <= 1) return;
    for (int32_t i = 0; i < count; ++i) {
        // Widening before the product keeps the offset from overflowing 32 bits in a large array.
        uint8_t* element = bytes + static_cast<std::ptrdiff_t>(i) * size;
        // With size 4, the bytes 01 02 03 04 become 04 03 02 01; the elements themselves keep
        // their places.
        std::reverse(element, element + size);
    }
}

}  // namespace

int32_t Reverse_byte_order(void* array, int32_t count, int32_t size) {
    reverseEach(static_cast<uint8_t*>(array), count, size);
    return 0;
}

int32_t Reverse_read(void* array, int32_t count, int32_t size) {
    reverseEach(static_cast<uint8_t*>(array), count, size);
    return 0;
}

int32_t Reverse_write(const void* source, int32_t count, int32_t size) {
    if (source == nullptr || count <= 0 || size <= 0) return 0;
    // The product needs 64 bits: 70000 elements of 40000 bytes make 2800000000, above INT32_MAX.
    const int64_t bytes = int64_t{count} * size;
    if (bytes > INT32_MAX) {  // a request no block can hold fails as memory running out does
        dalvex::raiseOutOfMemory();
        return 0;
    }
    if (!dalvex::reserveLasting(__dosBuf, dosCapacity, static_cast<int32_t>(bytes), dosCleanUp, freeDosBuffer))
        return 0;
    // Reversing the copy leaves the caller's source untouched. With size 1 the buffer is a plain
    // copy.
    std::memcpy(__dosBuf, source, static_cast<std::size_t>(bytes));
    reverseEach(__dosBuf, count, size);
    return 0;
}
