// Movie frames compressed as JPEG images, written straight into the movie file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/dib_access.h"

namespace dalvex {

/// Compresses the DIB (any uncompressed bit count) at a quality of 1 to 100 and writes the JPEG image at `offset`
/// of the file, through `buffer`; `row` holds 4 x width bytes. The bytes written, or -1 on failure.
int64_t writeJpegFrame(DVX_FILE file, int64_t offset, const DibView& frame, int32_t quality, uint8_t* row,
                       uint8_t* buffer, size_t bufferLength);

}  // namespace dalvex
