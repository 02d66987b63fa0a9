// JPEG compression of frames through libjpeg, whose output goes to the file through a fixed buffer: nothing is
// allocated from the tracked allocator, and every libjpeg error returns here rather than ending the process.
#include "media/jpeg_frames.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "platform/binary_files.h"

namespace dalvex {
namespace {

// `manager` has to stay the first member: libjpeg hands back only a pointer to it, which
// escapeOnError casts to the whole trap.
struct ErrorTrap {
    jpeg_error_mgr manager;
    jmp_buf escape;
};

// libjpeg requires that this handler never return. The jump lands in the latest setjmp, in
// compress or compressRows, which then returns false.
[[noreturn]] void escapeOnError(j_common_ptr info) {
    longjmp(reinterpret_cast<ErrorTrap*>(info->err)->escape, 1);
}
void ignoreMessage(j_common_ptr) {}

// `manager` comes first here too, for the cast in destinationOf.
struct FileDestination {
    jpeg_destination_mgr manager;
    DVX_FILE file;
    int64_t offset;  // where the next buffer goes
    uint8_t* buffer;
    size_t length;
    bool failed;
};

FileDestination* destinationOf(j_compress_ptr info) {
    return reinterpret_cast<FileDestination*>(info->dest);
}

void startDestination(j_compress_ptr info) {
    FileDestination* d = destinationOf(info);
    d->manager.next_output_byte = d->buffer;
    d->manager.free_in_buffer = d->length;
}

// libjpeg calls this when the buffer is full, and all `length` bytes count whatever
// `free_in_buffer` says. A failed write is only recorded: compression runs on without further
// writes, and writeJpegFrame reports the failure at the end.
boolean flushWholeBuffer(j_compress_ptr info) {
    FileDestination* d = destinationOf(info);
    if (!d->failed && !platform::writeAt(d->file, d->offset, d->buffer, d->length)) d->failed = true;
    d->offset += static_cast<int64_t>(d->length);
    startDestination(info);
    return TRUE;
}

void finishDestination(j_compress_ptr info) {
    FileDestination* d = destinationOf(info);
    // The last buffer is usually part full: with 65536 bytes and 65000 still free, 536 are
    // written.
    const size_t used = d->length - d->manager.free_in_buffer;
    if (!d->failed && !platform::writeAt(d->file, d->offset, d->buffer, used)) d->failed = true;
    d->offset += static_cast<int64_t>(used);
}

// The pixel layout libjpeg reads directly, or JCS_UNKNOWN when rows go through BGRX conversion.
J_COLOR_SPACE directLayout(int32_t bits) {
    switch (bits) {
        case 24:
            return JCS_EXT_BGR;
        case 32:
            return JCS_EXT_BGRX;
        default:
            return JCS_UNKNOWN;
    }
}

// The compression proper, alone in its frame because of setjmp: it changes no local after the setjmp.
bool compress(jpeg_compress_struct& info, ErrorTrap& trap, const DibView& frame, int32_t quality) {
    if (setjmp(trap.escape) != 0) return false;
    jpeg_create_compress(&info);
    info.image_width = static_cast<JDIMENSION>(frame.header.width);
    info.image_height = static_cast<JDIMENSION>(frame.header.height);
    const J_COLOR_SPACE direct = directLayout(frame.header.bitCount);
    // The colour space must be set before jpeg_set_defaults, which derives the JPEG's own settings
    // from it; the quality comes after, since the defaults would overwrite it.
    info.in_color_space = direct == JCS_UNKNOWN ? JCS_EXT_BGRX : direct;
    info.input_components = direct == JCS_EXT_BGR ? 3 : 4;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    return true;
}

bool compressRows(jpeg_compress_struct& info, ErrorTrap& trap, const DibView& frame, uint8_t* row) {
    // The trap is armed again because compress has returned, and jumping into a finished call is
    // undefined.
    if (setjmp(trap.escape) != 0) return false;
    jpeg_start_compress(&info, TRUE);
    const bool convert = directLayout(frame.header.bitCount) == JCS_UNKNOWN;
    while (info.next_scanline < info.image_height) {
        // JPEG rows run from the top and DIB rows from the bottom: at height 480, scanline 0 is
        // stored row 479.
        const int32_t fileRow = frame.header.height - 1 - static_cast<int32_t>(info.next_scanline);
        JSAMPROW line = row;
        if (convert) {
            dibRowToBgrx(frame, fileRow, row);
        } else {
            // No copy is made: libjpeg reads the row from the locked DIB.
            line = frame.bits + fileRow * frame.stride;
        }
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

}  // namespace

int64_t writeJpegFrame(DVX_FILE file, int64_t offset, const DibView& frame, int32_t quality, uint8_t* row,
                       uint8_t* buffer, size_t bufferLength) {
    jpeg_compress_struct info{};
    ErrorTrap trap{};
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = escapeOnError;
    trap.manager.output_message = ignoreMessage;
    FileDestination destination{};
    destination.manager.init_destination = startDestination;
    destination.manager.empty_output_buffer = flushWholeBuffer;
    destination.manager.term_destination = finishDestination;
    destination.file = file;
    destination.offset = offset;
    destination.buffer = buffer;
    destination.length = bufferLength;
    bool done = compress(info, trap, frame, quality);
    if (done) {
        // This waits until compress is done, because jpeg_create_compress clears the struct except
        // for a few fields such as `err`.
        info.dest = &destination.manager;
        done = compressRows(info, trap, frame, row);
    }
    // Reached after success and failure alike, so libjpeg's own memory is released either way.
    jpeg_destroy_compress(&info);
    if (!done || destination.failed) return -1;
    // The offset advanced with each write, so one full 65536-byte buffer and a last 1000 bytes
    // give 66536.
    return destination.offset - offset;
}

}  // namespace dalvex
