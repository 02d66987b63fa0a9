// Movable memory blocks: plain memory behind a handle, so that a block can grow while its handle stays the same.
#include <cstdlib>
#include <cstring>

#include "dalvex/platform.h"

struct DVX_MEMORY_ {
    unsigned char* bytes;
    size_t size;
    int32_t locks;
};

DVX_MEMORY dvxNewMemory(size_t size) {
    if (size == 0) size = 1;
    auto* block = static_cast<DVX_MEMORY_*>(std::calloc(1, sizeof(DVX_MEMORY_)));
    if (block == nullptr) return nullptr;
    block->bytes = static_cast<unsigned char*>(std::calloc(size, 1));
    if (block->bytes == nullptr) {
        std::free(block);
        return nullptr;
    }
    block->size = size;
    return block;
}

bool dvxResizeMemory(DVX_MEMORY block, size_t size) {
    if (block == nullptr) return false;
    if (size == 0) size = 1;
    auto* bytes = static_cast<unsigned char*>(std::realloc(block->bytes, size));
    if (bytes == nullptr) return false;
    if (size > block->size) std::memset(bytes + block->size, 0, size - block->size);
    block->bytes = bytes;
    block->size = size;
    return true;
}

void* dvxLockMemory(DVX_MEMORY block) {
    if (block == nullptr) return nullptr;
    ++block->locks;
    return block->bytes;
}

void dvxUnlockMemory(DVX_MEMORY block) {
    if (block != nullptr && block->locks > 0) --block->locks;
}

size_t dvxMemorySize(DVX_MEMORY block) {
    return block == nullptr ? 0 : block->size;
}

void dvxFreeMemory(DVX_MEMORY block) {
    if (block == nullptr) return;
    std::free(block->bytes);
    std::free(block);
}
