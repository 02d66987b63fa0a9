// Bounds-checked reads from memory or from a file through a small window.
#include "media/byte_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/binary_files.h"

namespace dalvex {

// Serves bounded little- and big-endian reads from a memory block or a file, through one position
// and one sticky failure flag. The multi-byte getters go through read, which demands the full
// count, and read goes through readSome, which copies from memory, from the file window that fill
// loads, or straight from the file. A null block or negative length becomes an empty reader, so
// the first read fails.
ByteReader::ByteReader(const uint8_t* bytes, int64_t length)
    : memory_(bytes), inMemory_(true), length_(bytes == nullptr || length < 0 ? 0 : length) {}

ByteReader::ByteReader(DVX_FILE file, int64_t start) : file_(file), start_(start) {
    const int64_t total = platform::fileLength(file);
    if (total < 0 || start < 0 || start > total) {
        failed_ = true;
        return;
    }
    length_ = total - start;
}

// Only the position changes; the window stays loaded, so a later read inside its range needs no
// file access.
bool ByteReader::seek(int64_t position) {
    if (failed_ || position < 0 || position > length_) {
        failed_ = true;
        return false;
    }
    position_ = position;
    return true;
}

// Makes the window hold the byte at the position; false at the end or on a read error.
bool ByteReader::fill() {
    if (position_ >= windowStart_ && position_ < windowStart_ + static_cast<int64_t>(windowLength_)) return true;
    // At the end of the data this is 0. A short read is accepted, and the loop in readSome simply
    // calls again for the rest.
    const size_t want = static_cast<size_t>(std::min<int64_t>(kWindow, length_ - position_));
    if (want == 0) return false;
    const int64_t got = platform::readAt(file_, start_ + position_, window_, want);
    if (got <= 0) return false;
    windowStart_ = position_;
    windowLength_ = static_cast<size_t>(got);
    return true;
}

size_t ByteReader::readSome(void* out, size_t count) {
    if (failed_) return 0;
    count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), remaining()));
    auto* to = static_cast<uint8_t*>(out);
    if (count == 0) return 0;
    if (inMemory_) {
        std::memcpy(to, memory_ + position_, count);
        position_ += static_cast<int64_t>(count);
        return count;
    }
    size_t done = 0;
    // Large requests skip the window and go directly to the caller's buffer. The window still
    // describes its own range and stays valid.
    if (count >= kWindow) {
        const int64_t got = platform::readAt(file_, start_ + position_, to, count);
        done = got > 0 ? static_cast<size_t>(got) : 0;
        position_ += static_cast<int64_t>(done);
        return done;
    }
    while (done < count && fill()) {
        const size_t offset = static_cast<size_t>(position_ - windowStart_);
        const size_t piece = std::min(count - done, windowLength_ - offset);
        std::memcpy(to + done, window_ + offset, piece);
        done += piece;
        position_ += static_cast<int64_t>(piece);
    }
    return done;
}

bool ByteReader::read(void* out, size_t count) {
    // An oversized request is refused before anything is copied, leaving the position where it
    // was.
    if (failed_ || static_cast<int64_t>(count) > remaining() || readSome(out, count) != count) {
        failed_ = true;
        return false;
    }
    return true;
}

uint8_t ByteReader::slowU8() {
    uint8_t b[1] = {0};
    return read(b, 1) ? b[0] : 0;
}

uint16_t ByteReader::u16() {
    uint8_t b[2];
    return read(b, 2) ? static_cast<uint16_t>(b[0] | b[1] << 8) : 0;
}

uint32_t ByteReader::u32() {
    uint8_t b[4];
    // The top byte is widened first, because shifting 128 or more left by 24 would overflow a
    // signed int. A failed read also gives 0, so only ok() tells the two apart.
    return read(b, 4) ? b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24 : 0;
}

uint16_t ByteReader::slowU16be() {
    uint8_t b[2];
    return read(b, 2) ? static_cast<uint16_t>(b[0] << 8 | b[1]) : 0;
}

uint32_t ByteReader::u32be() {
    uint8_t b[4];
    return read(b, 4) ? static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3] : 0;
}

}  // namespace dalvex
