// A growable array of trivially copyable values over the tracked allocator. Leaving the scope frees it; after a
// raise the flush of the command's table does, so it is safe to keep alive across calls that can raise.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "dalvex/memory.h"

namespace dalvex {

template <class T>
class TrackedBuffer {
    static_assert(std::is_trivially_copyable_v<T>, "tracked buffers hold plain records");

  public:
    TrackedBuffer() = default;
    explicit TrackedBuffer(int32_t count) { resize(count); }
    // Always freed, whichever table records the block (the table may have changed since it was allocated).
    ~TrackedBuffer() { FreeSafe(data_); }
    TrackedBuffer(const TrackedBuffer&) = delete;
    TrackedBuffer& operator=(const TrackedBuffer&) = delete;

    T* data() { return data_; }
    const T* data() const { return data_; }
    int32_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](int32_t i) { return data_[i]; }
    const T& operator[](int32_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& back() { return data_[size_ - 1]; }

    /// Grows the storage geometrically so that `count` values fit.
    void reserve(int32_t count) {
        if (count <= capacity_) return;
        int32_t grown = capacity_ < 8 ? 8 : capacity_;
        while (grown < count) grown = grown > INT32_MAX / 2 ? count : grown * 2;
        // NOLINTNEXTLINE(bugprone-sizeof-expression): T may be a pointer type
        data_ = static_cast<T*>(Realloc(data_, static_cast<int32_t>(sizeof(T)) * grown));
        capacity_ = grown;
    }
    /// New values are zero-filled.
    void resize(int32_t count) {
        reserve(count);
        // NOLINTNEXTLINE(bugprone-sizeof-expression): T may be a pointer type
        if (count > size_) std::memset(static_cast<void*>(data_ + size_), 0, sizeof(T) * (count - size_));
        size_ = count;
    }
    void push_back(const T& value) {
        if (size_ == capacity_) {
            const T copy = value;  // value may live in the block that moves
            reserve(size_ + 1);
            data_[size_++] = copy;
            return;
        }
        data_[size_++] = value;
    }
    void clear() { size_ = 0; }
    /// Fills every value with zero bytes.
    void zero() {
        if (size_) std::memset(static_cast<void*>(data_), 0, sizeof(T) * size_);
    }

  private:
    T* data_ = nullptr;
    int32_t size_ = 0;
    int32_t capacity_ = 0;
};

}  // namespace dalvex
