// NULL-terminated pointer arrays. Every result that gathers several entries is built once, and the comparisons
// of one array with another look entries up in a hash of addresses, so that nothing costs the product of the
// two sizes.
#include <algorithm>
#include <cstring>

#include "garbymgr/garby.h"
#include "garbymgr/pointer_map.h"
#include "runtime/containers.h"

namespace dalvex {

namespace {

// Bytes of an array of n entries and its terminator.
int32_t arrayBytes(size_t n) {
    if (n >= static_cast<size_t>(INT32_MAX) / sizeof(void*)) raiseOutOfMemory();
    return static_cast<int32_t>((n + 1) * sizeof(void*));
}

size_t sizeOf(void* const* array) {
    size_t n = 0;
    if (array != nullptr) {
        while (array[n] != nullptr) ++n;
    }
    return n;
}

// Below this many entries a scan is cheaper than building a hash.
constexpr size_t kScanLimit = 8;

// How many times each entry of an array occurs.
class Occurrences {
  public:
    explicit Occurrences(void* const* array) : array_(array), size_(sizeOf(array)) {
        if (size_ <= kScanLimit) return;
        for (size_t i = 0; i < size_; ++i) {
            if (int32_t* count = counts_.find(array[i])) {
                ++*count;
            } else {
                counts_.insert(array[i], 1);
            }
        }
    }

    bool contains(const void* p) {
        if (size_ > kScanLimit) return counts_.find(p) != nullptr;
        return std::find(array_, array_ + size_, p) != array_ + size_;
    }

    /// Uses up one occurrence of p; false when none is left.
    bool take(const void* p) {
        if (size_ > kScanLimit) {
            int32_t* count = counts_.find(p);
            if (count == nullptr || *count == 0) return false;
            --*count;
            return true;
        }
        for (size_t i = 0; i < size_; ++i) {
            if (array_[i] == p && !(used_ & (1u << i))) {
                used_ |= 1u << i;
                return true;
            }
        }
        return false;
    }

  private:
    void* const* array_;
    size_t size_;
    uint32_t used_ = 0;
    PointerMap<int32_t, ScratchMemory> counts_;
};

// Whether every entry of a is an entry of b.
bool within(void* const* a, void* const* b) {
    Occurrences inB(b);
    for (size_t i = 0, n = sizeOf(a); i < n; ++i) {
        if (!inB.contains(a[i])) return false;
    }
    return true;
}

// Shrinks an array to its first n entries: freed when none remain.
void** shrink(void** array, size_t n) {
    if (n == 0) {
        Free(array);
        return nullptr;
    }
    array[n] = nullptr;
    return static_cast<void**>(Realloc(array, arrayBytes(n)));
}

}  // namespace

void** makeArray(void* const* pointers, size_t n) {
    if (n == 0) return nullptr;
    auto** array = static_cast<void**>(Alloc(arrayBytes(n), 1));
    std::memcpy(array, pointers, n * sizeof(void*));
    return array;
}

void** ArrayBuilder::finish() const {
    return makeArray(entries_.data(), entries_.size());
}

}  // namespace dalvex

using namespace dalvex;

int32_t arraySize(void* const* array) {
    return static_cast<int32_t>(sizeOf(array));
}

void** arrayAddEntry(void** array, void* p) {
    if (p == nullptr) return array;
    const size_t n = sizeOf(array);
    array = static_cast<void**>(Realloc(array, arrayBytes(n + 1)));
    array[n] = p;
    array[n + 1] = nullptr;
    return array;
}

void** arraySubEntry(void** array, void* p) {
    const size_t n = sizeOf(array);
    void** const end = array + n;
    void** const at = array == nullptr ? end : std::find(array, end, p);
    if (at == end) return array;
    std::memmove(at, at + 1, (end - at - 1) * sizeof(void*));
    return shrink(array, n - 1);
}

void** arrayDiff(void* const* a, void* const* b) {
    if (a == nullptr) return nullptr;
    Occurrences inB(b);
    ArrayBuilder kept;
    for (void* entry : entries<void>(a)) {
        if (!inB.contains(entry)) kept.add(entry);
    }
    return kept.finish();
}

int32_t arrayGetIndex(void* const* array, const void* p) {
    if (array == nullptr || p == nullptr) return -1;
    for (int32_t i = 0; array[i] != nullptr; ++i) {
        if (array[i] == p) return i;
    }
    return -1;
}

bool arrayIsInArray(void* const* array, const void* p) {
    return arrayGetIndex(array, p) >= 0;
}

void** arrayCopy(void* const* array) {
    return makeArray(array, sizeOf(array));
}

void** arrayAddArray(void** a, void* const* b) {
    if (b == nullptr) return a;
    if (a == nullptr) return arrayCopy(b);
    const size_t na = sizeOf(a), nb = sizeOf(b);
    if (nb == 0) return a;
    // Appending an array to itself reads its entries from the new block: the old one is gone.
    const bool self = a == b;
    a = static_cast<void**>(Realloc(a, arrayBytes(na + nb)));
    std::memcpy(a + na, self ? a : b, nb * sizeof(void*));
    a[na + nb] = nullptr;
    return a;
}

void** arraySubArray(void** a, void* const* b) {
    if (b == nullptr || a == nullptr) return a;
    if (a == b) return shrink(a, 0);
    // Removing each entry of b in turn takes, for each address, its first occurrences in a: as many as b holds.
    Occurrences toRemove(b);
    const size_t n = sizeOf(a);
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!toRemove.take(a[i])) a[kept++] = a[i];
    }
    return kept == n ? a : shrink(a, kept);
}

bool arrayEqual(void* const* a, void* const* b) {
    return within(a, b) && within(b, a);
}

void arrayReverse(void** array) {
    std::reverse(array, array + sizeOf(array));
}

void** ListToArray(int32_t n, void* const* pointers) {
    if (n <= 0 || pointers == nullptr) return nullptr;
    ArrayBuilder array(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) array.add(pointers[i]);
    return array.finish();
}

void arrayFreeArray(void** array) {
    if (array == nullptr) return;
    for (size_t i = 0; array[i] != nullptr; ++i) Free(array[i]);
    Free(array);
}

void arrayFunc(void* const* array, ArrayEntryFunc fn) {
    if (array == nullptr || fn == nullptr) return;
    for (void* entry : entries<void>(array)) fn(entry);
}
