// The one way the media readers take bytes from outside: a bounds-checked reader over a file or a block of
// memory. Every read past the end fails and stays failed; positions are relative to where the reader starts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dalvex/platform.h"

namespace dalvex {

class ByteReader {
  public:
    /// Reads `length` bytes of memory.
    ByteReader(const uint8_t* bytes, int64_t length);
    /// Reads the file from `start` to its end as it is now.
    ByteReader(DVX_FILE file, int64_t start);

    bool ok() const { return !failed_; }
    int64_t position() const { return position_; }
    int64_t length() const { return length_; }
    int64_t remaining() const { return length_ - position_; }

    uint8_t u8() {
        if (const uint8_t* b = inMemory(1)) return b[0];
        return slowU8();
    }
    uint16_t u16();
    uint32_t u32();
    int32_t i32() { return static_cast<int32_t>(u32()); }
    uint16_t u16be() {
        if (const uint8_t* b = inMemory(2)) return static_cast<uint16_t>(b[0] << 8 | b[1]);
        return slowU16be();
    }
    uint32_t u32be();
    int16_t i16be() { return static_cast<int16_t>(u16be()); }

    /// A reader over memory: the next `count` bytes in place, the position moved past them. NULL, the reader
    /// failed, when fewer remain or it reads a file.
    const uint8_t* take(int64_t count) {
        const uint8_t* at = inMemory(count);
        if (at == nullptr) failed_ = true;
        return at;
    }
    /// Reads exactly `count` bytes; on a short read fails and leaves `out` unspecified.
    bool read(void* out, size_t count);
    /// Reads at most `count` bytes, fewer at the end; the count read. Never fails the reader.
    size_t readSome(void* out, size_t count);
    /// Moves forward; fails beyond the end.
    bool skip(int64_t count) { return seek(position_ + count); }
    /// Moves to a position within [0, length]; fails outside.
    bool seek(int64_t position);
    /// Marks the reader failed.
    void fail() { failed_ = true; }

  private:
    // Memory mode, with the bytes there: the next `count` bytes, the position moved past them. Else NULL, and the
    // general path reads (or fails).
    const uint8_t* inMemory(int64_t count) {
        if (!inMemory_ || failed_ || count < 0 || count > length_ - position_) return nullptr;
        const uint8_t* at = memory_ + position_;
        position_ += count;
        return at;
    }
    uint8_t slowU8();
    uint16_t slowU16be();
    bool fill();

    static constexpr size_t kWindow = 16384;
    const uint8_t* memory_ = nullptr;
    bool inMemory_ = false;
    DVX_FILE file_ = -1;
    int64_t start_ = 0;
    int64_t length_ = 0;
    int64_t position_ = 0;
    bool failed_ = false;
    // File mode: the bytes of [windowStart_, windowStart_ + windowLength_).
    int64_t windowStart_ = 0;
    size_t windowLength_ = 0;
    uint8_t window_[kWindow];
};

}  // namespace dalvex
