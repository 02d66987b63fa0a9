// Working storage that a raise cannot leak: standard containers over the tracked allocator. Their blocks are
// recorded in the current table, so the host's flush reclaims them when a raise skips their destructors; when
// the container lets go of a block it is always freed, whichever table records it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "dalvex/memory.h"

namespace dalvex {

template <typename T>
struct TrackedAllocator {
    using value_type = T;

    TrackedAllocator() = default;
    template <typename U>
    TrackedAllocator(const TrackedAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        // A count beyond any block is refused as a failed allocation: Alloc raises for a negative count.
        // NOLINTNEXTLINE(bugprone-sizeof-expression): T may be a pointer type
        if (n > static_cast<size_t>(INT32_MAX) / sizeof(T)) return static_cast<T*>(Alloc(-1, 1));
        // NOLINTNEXTLINE(bugprone-sizeof-expression): T may be a pointer type
        return static_cast<T*>(Alloc(static_cast<int32_t>(n), static_cast<int32_t>(sizeof(T))));
    }
    void deallocate(T* block, size_t) noexcept { FreeSafe(block); }

    template <typename U>
    bool operator==(const TrackedAllocator<U>&) const noexcept {
        return true;
    }
};

/// Storage policy of PointerMap for working storage: tracked blocks, always freed.
struct ScratchMemory {
    static void* request(size_t bytes) { return TrackedAllocator<unsigned char>().allocate(bytes); }
    static void release(void* block) { FreeSafe(block); }
};

/// A vector of working storage.
template <typename T>
using Scratch = std::vector<T, TrackedAllocator<T>>;

/// A string of working storage.
using ScratchString = std::basic_string<char, std::char_traits<char>, TrackedAllocator<char>>;

/// A hash map of working storage.
template <typename Key, typename Value, typename Hash = std::hash<Key>, typename Equal = std::equal_to<Key>>
using ScratchMap = std::unordered_map<Key, Value, Hash, Equal, TrackedAllocator<std::pair<const Key, Value>>>;

/// A hash set of working storage.
template <typename Key, typename Hash = std::hash<Key>, typename Equal = std::equal_to<Key>>
using ScratchSet = std::unordered_set<Key, Hash, Equal, TrackedAllocator<Key>>;

/// Frees with Free a chain of cells allocated one by one and linked by their `next` field.
template <class Cell>
void freeChain(Cell* head) {
    while (head != nullptr) {
        Cell* next = head->next;
        Free(head);
        head = next;
    }
}

}  // namespace dalvex
