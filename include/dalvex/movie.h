/* AVI movies written frame by frame: one video stream whose frames are packed device-independent bitmaps (see
 * dalvex/bitmap.h), each compressed with the codec of the preferences and written as a key frame. The codec is
 * the preferences' `movieCompressor`: MOVIE_CODEC_DIB (or 0) keeps the frames uncompressed, MOVIE_CODEC_MJPG
 * compresses them as JPEG at the preferences' `movieQuality`; no other codec is installed. The frame rate is
 * `movieRate`. Failures are shown through the host's alert slot. */
#ifndef DALVEX_MOVIE_H
#define DALVEX_MOVIE_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/** Codec codes, as four characters with the first in the lowest byte: "DIB " and "MJPG". */
#define MOVIE_CODEC_DIB 0x20424944
#define MOVIE_CODEC_MJPG 0x47504A4D

/** The writer's own state (opaque). */
typedef struct MovieState MovieState;

/** A movie being written (tracked). */
typedef struct Movie {
    int32_t frameCount; /**< frames announced at the opening */
    int32_t width;
    int32_t height;
    char* path; /**< tracked copy of the path */
    MovieState* state;
} Movie;

/** The host's record of a frame: its sixth word holds the packed DIB of the frame, `width` x `height` pixels of 1,
 *  4, 8, 16, 24 or 32 bits, uncompressed. */
typedef struct MOVIEFRAME {
    int32_t reserved[5]; /**< not read */
    DVX_MEMORY dib;
} MOVIEFRAME;

/** Creates the movie file (replacing any file of that name) for frames of width x height pixels; `reserved` is
 *  ignored. Returns the movie, or NULL after an alert: 0x3B05 then 0x15403 for a codec that is not installed,
 *  0x15403 when the file cannot be created, a side is 0 or less, or the preferences have no positive rate. Raises
 *  when memory runs out (before the file is made). Close it with movieCloseMovie. */
DALVEX_API Movie* movieOpenMovie(const char* path, int32_t reserved, int32_t width, int32_t height, int32_t frames);
/** Writes a frame at its number (frames may come in any order; a number written again replaces the frame). The
 *  first frame fixes the stream's format; a later frame must have the same size and, uncompressed, the same bit
 *  count. true on success; false after the alert 0x16B03 when the frame is unusable, cannot be written, or would
 *  take the file past what an AVI file can hold (2 GB): the movie so far stays whole and usable. */
DALVEX_API bool movieWriteFrame(Movie* movie, const MOVIEFRAME* picture, int32_t frameNumber);
/** Finishes the file (a frame never written is an empty frame, which players fill from a neighbour), closes it
 *  and frees the movie. NULL does nothing. */
DALVEX_API void movieCloseMovie(Movie* movie);

DALVEX_END_DECLS

#endif
