/* A small software renderer for the example host: it projects scene objects through the library's current view
 * and fills an RGB image with flat-shaded facets and curve lines. A real host draws into its own window; the
 * example draws into memory and hands the rows to the library's picture and movie writers. */
#ifndef EXAMPLE_RENDER_H
#define EXAMPLE_RENDER_H

#include <stdbool.h>

#include "dalvex.h"

/** An RGB image, top row first, three bytes a pixel, with a depth per pixel. */
typedef struct Image {
    int32_t width, height;
    uint8_t* rgb;
    float* depth;
} Image;

/** A new image of the size, or NULL when memory runs out (untracked: it outlives commands). */
Image* newImage(int32_t width, int32_t height);
void freeImage(Image* image);

/** Clears the image to the background and draws every object of a NULL-terminated array, groups included,
 *  through the current view (GET_VIEW). */
void drawScene(Image* image, GEN3D* const* objects);

/** Writes the image as a picture file of a format (PICINFO_BMP, PICINFO_PICT, PICINFO_TGA). */
bool writePicture(const Image* image, const char* path, int32_t format);

/** Copies the image into a new 24-bit device-independent bitmap, or NULL (free with dvxFreeMemory). */
DVX_MEMORY imageToDIB(const Image* image);

#endif
