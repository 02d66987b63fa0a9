// AVI movies: our own RIFF writer with one video stream, an index, and two codecs (frames kept as they are, or
// compressed as JPEG).
//
// Layout: "RIFF" "AVI " { "LIST" "hdrl" { "avih", "LIST" "strl" { "strh", "strf" } }, "JUNK" up to a fixed
// offset, "LIST" "movi" { one chunk per frame }, "idx1" }. The headers take a fixed area and are written again
// when the movie closes, so frames are appended as they come, in any order. Readers expect the chunks in frame
// order (they take the first index entry for the first chunk), so closing puts them in that order when they came
// otherwise, with an empty chunk for each frame never written.
#include <algorithm>
#include <cstring>

#include "dalvex/host.h"
#include "dalvex/memory.h"
#include "dalvex/movie.h"
#include "media/bmp_pixels.h"
#include "media/dib_access.h"
#include "media/jpeg_frames.h"
#include "media/movie_limits.h"
#include "platform/binary_files.h"
#include "runtime/message_ids.h"

namespace dalvex {
namespace {

enum class Codec { Uncompressed, Jpeg };

struct IndexEntry {
    int64_t offset;  // of the chunk header; 0 until the frame is written
    uint32_t size;   // bytes of frame data
};

constexpr int64_t kMoviListAt = 2036;  // the first frame chunk lands at 2048
constexpr int64_t kFirstChunkAt = kMoviListAt + 12;
constexpr int32_t kLargestFormat = 40 + 256 * 4;
constexpr size_t kBufferLength = 1 << 16;
constexpr int64_t kDefaultFileLimit = 0x7FFFFFFF;  // readers take RIFF sizes as signed 32-bit numbers
constexpr uint32_t kKeyFrame = 0x10;
constexpr uint32_t kHasIndex = 0x10;
int64_t fileLimit = kDefaultFileLimit;

constexpr uint32_t fourcc(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}

}  // namespace
}  // namespace dalvex

struct MovieState {
    DVX_FILE file;
    dalvex::Codec codec;
    uint32_t handler;
    int32_t rate;
    int32_t quality;  // 0 to 100
    bool formatWritten;
    int32_t formatLength;
    uint8_t format[dalvex::kLargestFormat];  // the stream format: the first frame's header and palette
    DVX_MEMORY indexBlock;                   // plain memory: growing it fails rather than raises
    dalvex::IndexEntry* index;               // by frame number, the block's bytes
    int32_t indexCapacity;
    int32_t length;  // frames in the stream: the highest number written + 1, or more
    int32_t lastNumber;
    bool outOfOrder;
    int64_t end;  // where the next chunk goes
    uint32_t largestChunk;
    uint8_t* row;     // JPEG: one row of BGRX pixels
    uint8_t* buffer;  // JPEG output, and copies when closing
    int32_t written;  // frames written (a frame written again counts once)
};

namespace dalvex {
namespace {

struct Out {
    uint8_t* at;
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) *at++ = static_cast<uint8_t>(v >> 8 * i);
    }
    void u16(uint32_t v) { *at++ = static_cast<uint8_t>(v), *at++ = static_cast<uint8_t>(v >> 8); }
    void bytes(const void* from, size_t n) {
        std::memcpy(at, from, n);
        at += n;
    }
};

uint32_t chunkId(const MovieState& s) {
    return s.codec == Codec::Jpeg ? fourcc("00dc") : fourcc("00db");
}

// The format a movie announces before its first frame.
void provisionalFormat(MovieState& s, int32_t width, int32_t height) {
    DIBHEADER header{};
    header.size = 40;
    header.width = width;
    header.height = height;
    header.planes = 1;
    header.bitCount = 24;
    header.compression = s.codec == Codec::Jpeg ? MOVIE_CODEC_MJPG : DIB_RGB;
    header.imageSize = static_cast<uint32_t>(dibStride(width, 24) * height);
    std::memcpy(s.format, &header, sizeof header);
    s.formatLength = 40;
}

// The headers, the filler and the opening of the frame list: exactly kFirstChunkAt bytes.
bool writeHeaders(const Movie& movie, const MovieState& s, int64_t riffEnd) {
    uint8_t area[kFirstChunkAt] = {};
    Out o{area};
    const uint32_t hdrlLength = 4 + (8 + 56) + 12 + (8 + 56) + 8 + static_cast<uint32_t>(s.formatLength);
    o.u32(fourcc("RIFF")), o.u32(static_cast<uint32_t>(riffEnd - 8)), o.u32(fourcc("AVI "));
    o.u32(fourcc("LIST")), o.u32(hdrlLength), o.u32(fourcc("hdrl"));
    o.u32(fourcc("avih")), o.u32(56);
    o.u32(static_cast<uint32_t>((1000000 + s.rate / 2) / s.rate));
    o.u32(static_cast<uint32_t>(std::min<int64_t>(int64_t{s.largestChunk} * s.rate, UINT32_MAX)));
    o.u32(0);
    o.u32(kHasIndex);
    o.u32(static_cast<uint32_t>(s.length));
    o.u32(0), o.u32(1);
    o.u32(s.largestChunk + 8);
    o.u32(static_cast<uint32_t>(movie.width)), o.u32(static_cast<uint32_t>(movie.height));
    o.u32(0), o.u32(0), o.u32(0), o.u32(0);
    o.u32(fourcc("LIST")), o.u32(4 + (8 + 56) + 8 + static_cast<uint32_t>(s.formatLength)), o.u32(fourcc("strl"));
    o.u32(fourcc("strh")), o.u32(56);
    o.u32(fourcc("vids")), o.u32(s.handler);
    o.u32(0), o.u16(0), o.u16(0), o.u32(0);
    o.u32(1), o.u32(static_cast<uint32_t>(s.rate));
    o.u32(0);  // the stream starts with frame 0, at time 0
    o.u32(static_cast<uint32_t>(s.length));
    o.u32(s.largestChunk + 8);
    o.u32(static_cast<uint32_t>(s.quality * 100));
    o.u32(0);
    o.u16(0), o.u16(0), o.u16(static_cast<uint32_t>(movie.width)), o.u16(static_cast<uint32_t>(movie.height));
    o.u32(fourcc("strf")), o.u32(static_cast<uint32_t>(s.formatLength));
    o.bytes(s.format, static_cast<size_t>(s.formatLength));
    const int64_t junk = kMoviListAt - (o.at - area) - 8;
    o.u32(fourcc("JUNK")), o.u32(static_cast<uint32_t>(junk));
    o.at += junk;
    o.u32(fourcc("LIST")), o.u32(static_cast<uint32_t>(s.end - kMoviListAt - 8)), o.u32(fourcc("movi"));
    return platform::writeAt(s.file, 0, area, sizeof area);
}

// What the file will need beyond its current end to close with `length` frames: the index and one empty chunk
// per frame not written.
int64_t closingBytes(int32_t length) {
    return 8 + int64_t{length} * (16 + 8);
}

bool growIndex(MovieState& s, int32_t frameNumber) {
    if (frameNumber < s.indexCapacity) return true;
    int64_t capacity = std::max<int64_t>(int64_t{s.indexCapacity} * 2, int64_t{frameNumber} + 1);
    capacity = std::min<int64_t>(capacity, INT32_MAX / static_cast<int64_t>(sizeof(IndexEntry)));
    if (frameNumber >= capacity) return false;
    // With the file open, a raise here would lose it: the index grows in plain memory, which can only fail.
    dvxUnlockMemory(s.indexBlock);
    const bool grown = dvxResizeMemory(s.indexBlock, static_cast<size_t>(capacity) * sizeof(IndexEntry));
    s.index = static_cast<IndexEntry*>(dvxLockMemory(s.indexBlock));
    if (grown) s.indexCapacity = static_cast<int32_t>(capacity);
    return grown;
}

// Writes one chunk's frame data at the end of the file; its size, or -1. The chunk header follows once the size
// is known.
int64_t writeFrameData(MovieState& s, const DibView& frame) {
    const int64_t at = s.end + 8;
    if (s.codec == Codec::Jpeg) {
        // The quality is the preferences' at the time of each frame.
        if (gPrefsPtr != nullptr) s.quality = std::clamp(gPrefsPtr->movieQuality, 0, 100);
        return writeJpegFrame(s.file, at, frame, std::max(s.quality, 1), s.row, s.buffer, kBufferLength);
    }
    const int64_t size = frame.stride * frame.header.height;
    return platform::writeAt(s.file, at, frame.bits, static_cast<size_t>(size)) ? size : -1;
}

bool frameFits(const Movie& movie, const MovieState& s, const DibView& frame) {
    if (frame.header.width != movie.width || frame.header.height != movie.height) return false;
    if (frame.header.compression != DIB_RGB) return false;
    if (s.codec == Codec::Uncompressed && s.formatWritten) {
        DIBHEADER format;
        std::memcpy(&format, s.format, sizeof format);
        if (format.bitCount != frame.header.bitCount) return false;
    }
    return true;
}

// Fixes the stream's format with the first frame: its own header and palette, or the JPEG header.
void setFormat(Movie& movie, MovieState& s, const DibView& frame) {
    if (s.codec == Codec::Jpeg) {
        provisionalFormat(s, movie.width, movie.height);
    } else {
        DIBHEADER header = frame.header;
        header.imageSize = static_cast<uint32_t>(frame.stride * frame.header.height);
        std::memcpy(s.format, &header, sizeof header);
        std::memcpy(s.format + 40, frame.palette, static_cast<size_t>(frame.colors) * 4);
        s.formatLength = 40 + frame.colors * 4;
    }
    s.formatWritten = true;
}

bool writeFrame(Movie& movie, MovieState& s, const MOVIEFRAME* picture, int32_t frameNumber) {
    if (s.file < 0 || picture == nullptr || frameNumber < 0 || frameNumber == INT32_MAX) return false;
    DibView frame;
    if (!openDib(picture->dib, frame)) return false;
    bool written = false;
    const int32_t length = std::max(s.length, frameNumber + 1);
    if (frameFits(movie, s, frame) && growIndex(s, frameNumber)) {
        const int64_t size = writeFrameData(s, frame);
        const int64_t padded = size + (size & 1);
        const int64_t newEnd = s.end + 8 + padded;
        uint8_t header[9] = {};
        Out o{header};
        o.u32(chunkId(s)), o.u32(static_cast<uint32_t>(size));
        if (size >= 0 && size <= UINT32_MAX && newEnd + closingBytes(length) <= fileLimit &&
            platform::writeAt(s.file, s.end, header, 8) &&
            (padded == size || platform::writeAt(s.file, s.end + 8 + size, header + 8, 1))) {
            if (!s.formatWritten) setFormat(movie, s, frame);
            if (s.index[frameNumber].offset == 0) ++s.written;
            s.index[frameNumber] = {s.end, static_cast<uint32_t>(size)};
            s.end = newEnd;
            s.largestChunk = std::max(s.largestChunk, static_cast<uint32_t>(size));
            s.outOfOrder |= frameNumber != s.lastNumber + 1;
            s.lastNumber = frameNumber;
            s.length = length;
            written = true;
        } else {
            // Whatever was put past the last whole chunk goes, so that the movie so far stays whole.
            platform::setFileLength(s.file, s.end);
        }
    }
    closeDib(frame);
    return written;
}

// Copies bytes within the file, front to back, so that a destination before the source may overlap it.
bool copyWithin(MovieState& s, int64_t from, int64_t to, int64_t count) {
    for (int64_t done = 0; done < count;) {
        const size_t piece = static_cast<size_t>(std::min<int64_t>(kBufferLength, count - done));
        if (platform::readAt(s.file, from + done, s.buffer, piece) != static_cast<int64_t>(piece) ||
            !platform::writeAt(s.file, to + done, s.buffer, piece)) {
            return false;
        }
        done += static_cast<int64_t>(piece);
    }
    return true;
}

// Lays the chunks out again in frame order, an empty chunk standing for each frame never written: first after
// the end of the file, then back in place of the old ones.
void putInFrameOrder(MovieState& s) {
    const int64_t tail = s.end;
    int64_t at = tail;
    for (int32_t n = 0; n < s.length; ++n) {
        IndexEntry& entry = s.index[n];
        const int64_t chunk = 8 + entry.size + (entry.size & 1);
        if (entry.offset != 0) {
            copyWithin(s, entry.offset, at, chunk);
        } else {
            uint8_t empty[8];
            Out o{empty};
            o.u32(chunkId(s)), o.u32(0);
            platform::writeAt(s.file, at, empty, 8);
        }
        entry.offset = kFirstChunkAt + (at - tail);
        at += chunk;
    }
    copyWithin(s, tail, kFirstChunkAt, at - tail);
    s.end = kFirstChunkAt + (at - tail);
    platform::setFileLength(s.file, s.end);
}

// The chunks in frame order, the index, and the final headers.
void finish(Movie& movie, MovieState& s) {
    if (s.outOfOrder || s.written != s.length) putInFrameOrder(s);
    const uint32_t id = chunkId(s);
    const int64_t moviData = kMoviListAt + 8;  // index offsets count from the list's "movi"
    uint8_t entry[16];
    Out header{entry};
    header.u32(fourcc("idx1")), header.u32(static_cast<uint32_t>(16 * s.length));
    platform::writeAt(s.file, s.end, entry, 8);
    int64_t at = s.end + 8;
    for (int32_t n = 0; n < s.length; ++n, at += 16) {
        Out o{entry};
        o.u32(id), o.u32(s.index[n].size != 0 ? kKeyFrame : 0);
        o.u32(static_cast<uint32_t>(s.index[n].offset - moviData)), o.u32(s.index[n].size);
        platform::writeAt(s.file, at, entry, 16);
    }
    writeHeaders(movie, s, at);
}

bool codecOf(uint32_t code, Codec& codec) {
    if (code == 0 || code == MOVIE_CODEC_DIB) {
        codec = Codec::Uncompressed;
    } else if (code == MOVIE_CODEC_MJPG) {
        codec = Codec::Jpeg;
    } else {
        return false;
    }
    return true;
}

void freeMovie(Movie* movie) {
    if (MovieState* s = movie->state) {
        dvxFreeMemory(s->indexBlock);
        Free(s->row);
        Free(s->buffer);
        Free(s);
    }
    Free(movie->path);
    Free(movie);
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

void movieSetFileLimit(int64_t bytes) {
    fileLimit = bytes > 0 ? bytes : kDefaultFileLimit;
}

Movie* movieOpenMovie(const char* path, int32_t, int32_t width, int32_t height, int32_t frames) {
    Codec codec;
    if (path == nullptr || std::strlen(path) >= 4096 || width <= 0 || height <= 0 || width > 65535 || height > 65535 ||
        gPrefsPtr == nullptr || gPrefsPtr->movieRate <= 0) {
        _DVEX_alrtAlert(kMovieNotCreated);
        return nullptr;
    }
    if (!codecOf(static_cast<uint32_t>(gPrefsPtr->movieCompressor), codec)) {
        _DVEX_alrtAlert(kCodecNotOpened);
        _DVEX_alrtAlert(kMovieNotCreated);
        return nullptr;
    }
    // Every block is made before the file, so that a raise cannot lose it.
    auto* movie = static_cast<Movie*>(Alloc(1, sizeof(Movie)));
    movie->frameCount = std::max(frames, 0);
    movie->width = width;
    movie->height = height;
    const size_t pathLength = std::strlen(path);
    movie->path = static_cast<char*>(Alloc(1, static_cast<int32_t>(pathLength + 1)));
    std::memcpy(movie->path, path, pathLength);
    MovieState* s = movie->state = static_cast<MovieState*>(Alloc(1, sizeof(MovieState)));
    s->file = -1;
    s->codec = codec;
    s->handler = static_cast<uint32_t>(gPrefsPtr->movieCompressor);
    s->rate = gPrefsPtr->movieRate;
    s->quality = std::clamp(gPrefsPtr->movieQuality, 0, 100);
    s->lastNumber = -1;
    s->end = kFirstChunkAt;
    if (codec == Codec::Jpeg) s->row = static_cast<uint8_t*>(Alloc(width, 4));
    s->buffer = static_cast<uint8_t*>(Alloc(1, kBufferLength));
    // The index is plain memory, which no flush reclaims: it is made after the last tracked block, so that a
    // raise cannot leave it behind.
    s->indexCapacity = std::clamp(movie->frameCount, 1, 1 << 20);
    s->indexBlock = dvxNewMemory(static_cast<size_t>(s->indexCapacity) * sizeof(IndexEntry));
    s->index = static_cast<IndexEntry*>(dvxLockMemory(s->indexBlock));
    provisionalFormat(*s, width, height);
    if (s->index == nullptr || (s->file = platform::createForUpdating(movie->path)) < 0 ||
        !writeHeaders(*movie, *s, s->end)) {
        _DVEX_alrtAlert(kMovieNotCreated);
        movieCloseMovie(movie);
        return nullptr;
    }
    return movie;
}

bool movieWriteFrame(Movie* movie, const MOVIEFRAME* picture, int32_t frameNumber) {
    if (movie != nullptr && movie->state != nullptr && writeFrame(*movie, *movie->state, picture, frameNumber)) {
        return true;
    }
    _DVEX_alrtAlert(kFrameNotWritten);
    return false;
}

void movieCloseMovie(Movie* movie) {
    if (movie == nullptr) return;
    if (MovieState* s = movie->state; s != nullptr && s->file >= 0) {
        finish(*movie, *s);
        platform::closeFile(s->file);
        s->file = -1;
    }
    freeMovie(movie);
}
