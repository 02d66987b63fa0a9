// The vocabulary of the containers inside the library: ranges over pointer arrays and a builder that makes an
// array in one allocation.
#pragma once

#include <cstdint>

#include "dalvex/containers.h"
#include "garbymgr/scratch.h"

namespace dalvex {

/// The entries of a NULL-terminated pointer array, as a range of T*.
template <typename T>
class ArrayEntries {
  public:
    explicit ArrayEntries(void* const* array) : array_(array) {}

    class iterator {
      public:
        explicit iterator(void* const* at) : at_(at) {}
        T* operator*() const { return static_cast<T*>(*at_); }
        iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator!=(const iterator& other) const {
            // The end iterator is NULL: any position holding the terminator equals it.
            const bool atEnd = at_ == nullptr || *at_ == nullptr;
            const bool otherAtEnd = other.at_ == nullptr || *other.at_ == nullptr;
            return atEnd != otherAtEnd || (!atEnd && at_ != other.at_);
        }

      private:
        void* const* at_;
    };

    iterator begin() const { return iterator(array_); }
    iterator end() const { return iterator(nullptr); }

  private:
    void* const* array_;
};

/// for (GEN3D* object : entries<GEN3D>(window->scene)) ...
template <typename T>
ArrayEntries<T> entries(void* const* array) {
    return ArrayEntries<T>(array);
}
template <typename T>
ArrayEntries<T> entries(T* const* array) {
    return ArrayEntries<T>(reinterpret_cast<void* const*>(array));
}

/// Makes a pointer array in one allocation: entries are gathered in working storage, then copied once.
class ArrayBuilder {
  public:
    ArrayBuilder() = default;
    explicit ArrayBuilder(size_t expected) { entries_.reserve(expected); }

    /// Adds an entry; NULL is skipped, since an array holds none.
    void add(void* p) {
        if (p != nullptr) entries_.push_back(p);
    }
    size_t size() const { return entries_.size(); }

    /// The array (a tracked block freed with Free), or NULL when nothing was added.
    void** finish() const;

  private:
    Scratch<void*> entries_;
};

/// A new array of n pointers (none NULL), NULL when n is 0.
void** makeArray(void* const* pointers, size_t n);

}  // namespace dalvex
