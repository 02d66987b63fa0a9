/* The example's renderer: the library projects, this file fills pixels. Facets are split into fans of triangles
 * and filled with a depth test; each gets the object's colour lit by a light at the eye, so a facet facing the
 * camera is brightest. Curves and the edges of shapes are drawn as lines clipped by the library. */
#include "render.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Draws object trees into an RGB buffer paired with a depth buffer of the same size, then hands
// the pixels on as a picture file or a DIB. drawScene clears both buffers and walks each tree;
// shapes and curves end up as triangles and lines whose pixels all pass through plot, where the
// nearest depth wins. One array of projected points is shared by the whole walk and grows as
// needed. Rows are stored top first without padding, and a new image holds no defined pixels until
// drawScene has run.
Image* newImage(int32_t width, int32_t height) {
    Image* image = calloc(1, sizeof *image);
    if (image == NULL) return NULL;
    image->width = width;
    image->height = height;
    image->rgb = malloc((size_t)width * height * 3);
    image->depth = malloc((size_t)width * height * sizeof(float));
    if (image->rgb == NULL || image->depth == NULL) {
        freeImage(image);
        return NULL;
    }
    return image;
}

void freeImage(Image* image) {
    // Also takes a half-built image from newImage: calloc left the unset pointers null, and free
    // ignores those.
    if (image == NULL) return;
    free(image->rgb);
    free(image->depth);
    free(image);
}

static void clear(Image* image) {
    for (int32_t y = 0; y < image->height; ++y) {
        // A vertical gradient, lighter at the top.
        const uint8_t shade = (uint8_t)(238 - 40 * y / image->height);
        for (int32_t x = 0; x < image->width; ++x) {
            uint8_t* pixel = image->rgb + 3 * ((size_t)y * image->width + x);
            pixel[0] = shade;
            pixel[1] = shade;
            pixel[2] = (uint8_t)(shade + 10 > 255 ? 255 : shade + 10);
            // Infinity is farther than any finite depth, so the first thing drawn on a pixel
            // replaces the background.
            image->depth[(size_t)y * image->width + x] = INFINITY;
        }
    }
}

static void plot(Image* image, int32_t x, int32_t y, float depth, const uint8_t rgb[3]) {
    if (x < 0 || y < 0 || x >= image->width || y >= image->height) return;
    const size_t at = (size_t)y * image->width + x;
    // Smaller is nearer. At equal depth the earlier pixel stays, so drawing order decides ties.
    if (depth >= image->depth[at]) return;
    image->depth[at] = depth;
    memcpy(image->rgb + 3 * at, rgb, 3);
}

// Twice the signed area of the triangle a, b, (x, y); the sign tells on which side of the line ab
// the point lies.
static float edgeFunction(const SCREENPOINTF* a, const SCREENPOINTF* b, float x, float y) {
    return (b->x - a->x) * (y - a->y) - (b->y - a->y) * (x - a->x);
}

// Fills a screen triangle with a depth interpolated across it (barycentric weights at pixel centres).
static void fillTriangle(Image* image, const SCREENPOINTF* a, const SCREENPOINTF* b, const SCREENPOINTF* c,
                         const uint8_t rgb[3]) {
    const float area = edgeFunction(a, b, c->x, c->y);
    // A triangle seen edge-on covers no pixels, and its area would be a division by almost zero
    // below.
    if (fabsf(area) < 1e-6f) return;
    // The bounding box is clamped to the image. For a triangle wholly outside, the minimum exceeds
    // the maximum and the loops do nothing.
    const int32_t xmin = (int32_t)fmaxf(0, floorf(fminf(a->x, fminf(b->x, c->x))));
    const int32_t xmax = (int32_t)fminf((float)image->width - 1, ceilf(fmaxf(a->x, fmaxf(b->x, c->x))));
    const int32_t ymin = (int32_t)fmaxf(0, floorf(fminf(a->y, fminf(b->y, c->y))));
    const int32_t ymax = (int32_t)fminf((float)image->height - 1, ceilf(fmaxf(a->y, fmaxf(b->y, c->y))));
    for (int32_t y = ymin; y <= ymax; ++y) {
        for (int32_t x = xmin; x <= xmax; ++x) {
            const float px = (float)x + 0.5f, py = (float)y + 0.5f;
            // Dividing by the signed area makes inside weights positive for either winding. With a
            // (0,0), b (4,0), c (0,4) the area is 16, and pixel (1,1), sampled at (1.5,1.5), gets
            // wa 4/16 = 0.25, wb 6/16 = 0.375 and wc 0.375.
            const float wa = edgeFunction(b, c, px, py) / area;
            const float wb = edgeFunction(c, a, px, py) / area;
            const float wc = 1.0f - wa - wb;
            if (wa < 0 || wb < 0 || wc < 0) continue;
            plot(image, x, y, wa * a->depth + wb * b->depth + wc * c->depth, rgb);
        }
    }
}

// A line between two projected points, drawn slightly in front so that edges show on their own facets.
static void drawLine(Image* image, const PROJPOINT* a, const PROJPOINT* b, const uint8_t rgb[3]) {
    // Stepping along the longer axis leaves no gaps: (0,0) to (6,3) takes 6 steps and plots 7
    // points. Equal ends give 0 steps and a single point.
    const int32_t steps = abs(b->x - a->x) > abs(b->y - a->y) ? abs(b->x - a->x) : abs(b->y - a->y);
    for (int32_t i = 0; i <= steps; ++i) {
        const float t = steps == 0 ? 0.0f : (float)i / (float)steps;
        const float depth = (a->depth + t * (b->depth - a->depth)) * 0.995f;
        plot(image, (int32_t)lroundf(a->x + t * (float)(b->x - a->x)),
             (int32_t)lroundf(a->y + t * (float)(b->y - a->y)), depth, rgb);
    }
}

// Newell's normal of a facet (unnormalised): robust for non-planar and concave polygons.
static void facetNormal(const POINT3D* points, const int32_t* facet, double normal[3]) {
    normal[0] = normal[1] = normal[2] = 0;
    const int32_t n = facet[0];
    // A facet is its corner count followed by that many point indices; the modulo closes the loop
    // from last corner to first. A unit square in the xy plane, counter-clockwise, sums to (0, 0,
    // 2), twice its area.
    for (int32_t i = 0; i < n; ++i) {
        const POINT3D* p = &points[facet[1 + i]];
        const POINT3D* q = &points[facet[1 + (i + 1) % n]];
        normal[0] += ((double)p->y - q->y) * ((double)p->z + q->z);
        normal[1] += ((double)p->z - q->z) * ((double)p->x + q->x);
        normal[2] += ((double)p->x - q->x) * ((double)p->y + q->y);
    }
}

/* A triangle or a quad is filled as a fan; a larger facet, which may be concave or enter holes along bridges, is
 * triangulated by the library. */
static void fillFacet(Image* image, const REP3D* mesh, const int32_t* facet, const SCREENPOINTF* screen,
                      const uint8_t rgb[3]) {
    const int32_t n = facet[0];
    if (n <= 4) {
        // Every triangle shares the first corner: {4, 7, 8, 9, 10} gives 7 8 9 and 7 9 10.
        for (int32_t k = 2; k < n; ++k)
            fillTriangle(image, &screen[facet[1]], &screen[facet[k]], &screen[facet[k + 1]], rgb);
        return;
    }
    POINT3D* corners = Alloc(n, sizeof(POINT3D));
    for (int32_t k = 0; k < n; ++k) corners[k] = mesh->points[facet[1 + k]];
    int32_t count = 0;
    int32_t* map = NULL;
    int32_t* triangles = Trianguler(corners, n, &count, &map);
    for (int32_t t = 0; t < count; ++t) {
        int32_t at[3];
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t position = triangles[3 * t + k];
            // Goes from the library's corner position, through the map when there is one, to the
            // mesh point index, because screen is indexed by mesh points and not by the facet's
            // corners.
            at[k] = facet[1 + (map != NULL ? map[position] : position)];
        }
        fillTriangle(image, &screen[at[0]], &screen[at[1]], &screen[at[2]], rgb);
    }
    Free(map);
    Free(triangles);
    Free(corners);
}

static void drawShape(Image* image, const GEN3D* shape, SCREENPOINTF* screen) {
    const REP3D* mesh = &shape->mesh;
    const VIEW* view = GET_VIEW();
    for (int32_t i = 0; i < mesh->pointCount; ++i) Project_world(&mesh->points[i], &screen[i]);
    const int32_t* facet = mesh->facets;
    // Facets are packed one after another with varying lengths. The advance sits in the loop
    // header so that a skipped facet still moves on to the next.
    for (int32_t f = 0; f < mesh->facetCount; ++f, facet += facet[0] + 1) {
        bool behind = false;
        // One corner at or behind the eye drops the whole facet, as filled triangles are not
        // clipped in depth.
        for (int32_t k = 1; k <= facet[0]; ++k) behind = behind || screen[facet[k]].depth <= 0;
        if (behind || facet[0] < 3) continue;
        double normal[3];
        facetNormal(mesh->points, facet, normal);
        const double length = sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        // The absolute value lights a facet alike whichever way it is wound. A zero-length normal
        // counts as edge-on, which avoids dividing by zero.
        const double facing = length > 0 ? fabs(normal[0] * view->direction[0] + normal[1] * view->direction[1] +
                                                normal[2] * view->direction[2]) /
                                               length
                                         : 0;
        // Light runs from 0.3 edge-on to 1 face-on, so a channel of 200 becomes 60 to 200. This
        // relies on view->direction having unit length; a longer one could push a channel past
        // 255.
        const double light = 0.3 + 0.7 * facing;
        const uint8_t rgb[3] = {(uint8_t)(shape->color[0] * light), (uint8_t)(shape->color[1] * light),
                                (uint8_t)(shape->color[2] * light)};
        fillFacet(image, mesh, facet, screen, rgb);
    }
}

static void drawEdges(Image* image, const GEN3D* object, const uint8_t rgb[3]) {
    const REP3D* mesh = &object->mesh;
    for (int32_t e = 0; e < mesh->edgeCount; ++e) {
        // A null result means there is no segment to draw, so the edge is skipped.
        const PROJPOINT* ends =
            Project_vertex(&mesh->points[mesh->edges[e].first], &mesh->points[mesh->edges[e].second]);
        if (ends != NULL) drawLine(image, &ends[0], &ends[1], rgb);
    }
}

// Walks a tree (a group's children are chained from its first child) and draws its shapes and curves.
static void drawTree(Image* image, const GEN3D* object, SCREENPOINTF** screen, int32_t* capacity) {
    if ((object->flags & GEN3D_GROUP) != 0) {
        for (const GEN3D* child = object->firstChild; child != NULL; child = child->next)
            drawTree(image, child, screen, capacity);
        return;
    }
    if ((object->flags & (GEN3D_SHAPE | GEN3D_CURVE)) == 0) return;
    if (object->mesh.pointCount > *capacity) {
        // The result goes to a separate pointer so that a failed realloc keeps the old array for
        // later objects; only this object is left out.
        SCREENPOINTF* grown = realloc(*screen, sizeof **screen * (size_t)object->mesh.pointCount);
        if (grown == NULL) return;
        *screen = grown;
        *capacity = object->mesh.pointCount;
    }
    if ((object->flags & GEN3D_SHAPE) != 0) {
        // Needs room for every mesh point in screen, which the growth step above ensures.
        drawShape(image, object, *screen);
        const uint8_t dark[3] = {(uint8_t)(object->color[0] * 2 / 3), (uint8_t)(object->color[1] * 2 / 3),
                                 (uint8_t)(object->color[2] * 2 / 3)};
        drawEdges(image, object, dark);
    } else {
        drawEdges(image, object, object->color);
    }
}

void drawScene(Image* image, GEN3D* const* objects) {
    clear(image);
    SCREENPOINTF* screen = NULL;
    int32_t capacity = 0;
    // The list ends at a null entry, and a null list leaves just the background. The walk may move
    // screen, hence its address is passed.
    for (int32_t i = 0; objects != NULL && objects[i] != NULL; ++i) drawTree(image, objects[i], &screen, &capacity);
    free(screen);
}

bool writePicture(const Image* image, const char* path, int32_t format) {
    PicSpool* spool = SpoolBeginPICINFO(path, format, image->width, image->height);
    if (spool == NULL) return false;
    bool written = true;
    // The row call stands before && so that every row is still submitted after a failure, and the
    // spool is closed in either case.
    for (int32_t y = 0; y < image->height; ++y)
        written = SpoolRowPICINFO(spool, image->rgb + 3 * (size_t)y * image->width) && written;
    return SpoolClosePICINFO(spool) && written;
}

DVX_MEMORY imageToDIB(const Image* image) {
    DVX_MEMORY dib = CreateDIB(image->width, image->height, 24, NULL);
    if (dib == NULL) return NULL;
    uint8_t* bytes = dvxLockMemory(dib);
    const DIBHEADER* header = (const DIBHEADER*)bytes;
    uint8_t* pixels = bytes + header->size + PaletteSize(header);
    // DIB rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets 16.
    const size_t stride = ((size_t)image->width * 3 + 3) & ~(size_t)3;
    // A DIB runs bottom row first, blue, green, red.
    for (int32_t y = 0; y < image->height; ++y) {
        const uint8_t* from = image->rgb + 3 * (size_t)y * image->width;
        uint8_t* to = pixels + stride * (size_t)(image->height - 1 - y);
        for (int32_t x = 0; x < image->width; ++x) {
            to[3 * x] = from[3 * x + 2];
            to[3 * x + 1] = from[3 * x + 1];
            to[3 * x + 2] = from[3 * x];
        }
    }
    dvxUnlockMemory(dib);
    return dib;
}
