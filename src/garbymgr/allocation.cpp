// The two allocation families over the system allocator. A request the system refuses is retried once after the
// derived-data cache is dropped, and then raises. Each block carries its record in a header in front of it, so a
// block is recorded, with nothing further to allocate, once the system has granted it: a raise never strands a
// granted block.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dalvex/cache.h"
#include "garbymgr/garby.h"

namespace dalvex {
namespace {

GarbyRequestHook gRequestHook = nullptr;
void* gRequestHookUser = nullptr;

void dropDerivedData() {
    tmpFlush();
}

void* ask(void* old, size_t bytes, bool clear) {
    return clear ? std::calloc(1, bytes) : std::realloc(old, bytes);
}

// Bytes of count x size, or 0 when the request is negative or does not fit with its header: such a request can
// never be granted.
size_t requestBytes(int32_t count, int32_t size) {
    size_t bytes = 0;
    if (count < 0 || size < 0) return 0;
    if (__builtin_mul_overflow(static_cast<size_t>(count), static_cast<size_t>(size), &bytes)) return 0;
    if (bytes > SIZE_MAX - kHeaderBytes) return 0;
    return bytes;
}

void* allocate(int32_t count, int32_t size, bool tracked) {
    if (count == 0 || size == 0) return nullptr;
    const size_t bytes = requestBytes(count, size);
    if (bytes == 0) {
        raiseOutOfMemory();
        return nullptr;
    }
    void* base = systemRequest(nullptr, bytes, true);
    if (base == nullptr) return nullptr;
    void* block = startBlock(base, bytes);
    if (tracked && gGarbage != nullptr) record(block, gGarbage);
    return block;
}

// A block resized, made (from NULL) or freed (to size 0), tracked in the current table or untracked.
void* resize(void* block, int32_t size, bool tracked) {
    if (block == nullptr) return allocate(1, size, tracked);
    if (size == 0) {
        if (tracked)
            Free(block);
        else
            FreeSafe(block);
        return nullptr;
    }
    GarbyTable* const table = tracked ? gGarbage : nullptr;
    void* base = nullptr;
    if (size > 0) {
        base = systemRequest(baseOf(block), static_cast<size_t>(size), false);
    } else {
        raiseOutOfMemory();
    }
    if (base == nullptr) {
        // The raise returned: the old block stays allocated, but the current table lets go of it.
        if (table != nullptr && recordOf(block) == table) record(block, nullptr);
        return nullptr;
    }
    const bool moved = base != baseOf(block);
    void* resized = resizedBlock(base, static_cast<size_t>(size));
    if (moved) record(resized, table);
    return resized;
}

}  // namespace

void* systemRequest(void* oldBase, size_t bytes, bool clear) {
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
        const bool refused = gRequestHook != nullptr && gRequestHook(bytes, attempt, gRequestHookUser);
        void* block = refused ? nullptr : ask(oldBase, bytes + kHeaderBytes, clear);
        if (block != nullptr) return block;
        dropDerivedData();
    }
    raiseOutOfMemory();
    return nullptr;
}

void* internalRequest(void* old, size_t bytes) {
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
        void* block = ask(old, bytes, old == nullptr);
        if (block != nullptr) return block;
        dropDerivedData();
    }
    raiseOutOfMemory();
    return nullptr;
}

void raiseOutOfMemory() {
    garbyTryToRaise(garbyOutOfMemoryText());
}

}  // namespace dalvex

using namespace dalvex;

void garbySetRequestHook(GarbyRequestHook hook, void* user) {
    gRequestHook = hook;
    gRequestHookUser = user;
}

void* Alloc(int32_t count, int32_t size) {
    return allocate(count, size, true);
}

void* AllocSafe(int32_t count, int32_t size) {
    return allocate(count, size, false);
}

void* Realloc(void* block, int32_t size) {
    return resize(block, size, true);
}

void* ReallocSafe(void* block, int32_t size) {
    return resize(block, size, false);
}

void Free(void* block) {
    if (isBlock(block) && release(block, gGarbage)) freeBlock(block);
}

void FreeSafe(void* block) {
    if (isBlock(block)) freeBlock(block);
}

int32_t FreeDblArray(void** array, int32_t n) {
    if (array == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) Free(array[i]);
    Free(array);
    return 0;
}
