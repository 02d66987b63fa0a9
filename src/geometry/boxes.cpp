// World boxes: growth, corners, containment and overlap, the boxes and centres of point arrays, facets and
// object trees; screen rectangles.
#include <cmath>

#include "dalvex/geometry.h"
#include "geometry/box_ops.h"
#include "geometry/facet_points.h"
#include "geometry/spatial_index.h"
#include "scene/mesh.h"

using namespace dalvex;

namespace {

// Corner k of a box: x from xmin or xmax, y from ymax (corners 0-3) or ymin (4-7), z from zmax or zmin.
constexpr bool kCornerXMax[8] = {false, true, true, false, false, true, true, false};
constexpr bool kCornerZMax[8] = {true, true, false, false, true, true, false, false};

// Indices follow the corner order of cornerOf: four sides of the ymax face, four edges along y,
// then four sides of the ymin face.
const EDGE kBoxEdges[12] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 5},
                            {2, 6}, {3, 7}, {4, 5}, {5, 6}, {6, 7}, {7, 4}};

// Six facet entries of the form [4, i1, i2, i3, i4], in the order zmax, xmax, zmin, xmin, ymax,
// ymin. Each runs counter-clockwise seen from outside, so a Newell sum over it points out of the
// box; keep that order when editing.
const int32_t kBoxFaces[30] = {4, 0, 4, 5, 1, 4, 1, 5, 6, 2, 4, 2, 6, 7, 3,
                               4, 3, 7, 4, 0, 4, 0, 1, 2, 3, 4, 4, 7, 6, 5};

POINT3D cornerOf(const BOX& box, int32_t k) {
    return POINT3D{kCornerXMax[k] ? box.xmax : box.xmin, k < 4 ? box.ymax : box.ymin,
                   kCornerZMax[k] ? box.zmax : box.zmin};
}

// A null facet or a count of 0 or less reads no point and leaves the empty box.
BOX facetBox(const FacetPoints& corners) {
    BOX box = emptyBox();
    for (int32_t k = 0; k < corners.count; ++k) extend(box, corners[k]);
    return box;
}

// The facet's indices name corners of the selection box, not mesh points. The mask keeps them
// within the eight entries of the corner tables, so 9 is read as corner 1.
BOX selectionCornerBox(const GEN3D& object, const int32_t* facet) {
    BOX box = emptyBox();
    const int32_t n = facet && facet[0] > 0 ? facet[0] : 0;
    for (int32_t k = 0; k < n; ++k) extend(box, cornerOf(object.selectionBox, facet[1 + k] & 7));
    return box;
}

// The box of one object tree, from its points; spots and cameras give their stored box.
void extendByTree(BOX& box, const GEN3D& object) {
    // Groups add nothing of their own, only their children, to any depth. An object with none of
    // the tested flags leaves the box unchanged.
    if (object.flags & GEN3D_GROUP) {
        for (const GEN3D* child : children(object)) extendByTree(box, *child);
    } else if (object.flags & (GEN3D_SHAPE | GEN3D_CURVE)) {
        for (const POINT3D& p : points(object.mesh)) extend(box, p);
    } else if (object.flags & (GEN3D_SPOT | GEN3D_CAMERA)) {
        extend(box, object.box);
    }
}

}  // namespace

extern "C" {

// Minima start at the largest value and maxima at the lowest, so the first point added sets all
// six bounds. Call this before the UpdateBOX functions when collecting a new box.
BOX* InitBOX(BOX* box) {
    return &(*box = emptyBox());
}

BOX* UpdateBOXbyPOINT3D(const POINT3D* p, BOX* box) {
    extend(*box, *p);
    return box;
}

// Adding an empty box changes nothing, because its reversed bounds lose each min and max.
BOX* UpdateBOXbyBox(const BOX* b, BOX* box) {
    extend(*box, *b);
    return box;
}

// The destination needs room for eight points.
POINT3D* BOXtoPOINT3D(const BOX* box, POINT3D* corners) {
    for (int32_t k = 0; k < 8; ++k) corners[k] = cornerOf(*box, k);
    return corners;
}

// The reverse of BOXtoPOINT3D, and valid only for its corner order: corner 7 holds the three
// minima, while 6, 3 and 5 supply xmax, ymax and zmax. The other corners are not read.
BOX* POINT3DtoBOX(const POINT3D* corners, BOX* box) {
    *box = BOX{corners[7].x, corners[6].x, corners[7].y, corners[3].y, corners[7].z, corners[5].z};
    return box;
}

// The returned table is constant and shared by all callers, so it must not be freed; the same goes
// for BOXtoFACES.
const EDGE* BOXtoEDGES(void) {
    return kBoxEdges;
}
const int32_t* BOXtoFACES(void) {
    return kBoxFaces;
}

// True when b lies in a, where b may stick out of a side by less than the tolerance. Equal boxes
// therefore pass.
bool IncludeBox(const BOX* a, const BOX* b) {
    // The box is walked as six floats in the order xmin, xmax, ymin, ymax, zmin, zmax; a change to
    // the field order of BOX would break both inclusion tests.
    const float* outer = &a->xmin;
    const float* inner = &b->xmin;
    for (int axis = 0; axis < 3; ++axis) {
        if (double(outer[2 * axis]) - inner[2 * axis] >= kPointTolerance) return false;
        if (double(inner[2 * axis + 1]) - outer[2 * axis + 1] >= kPointTolerance) return false;
    }
    return true;
}

// Here b must stay clear of each side of a by more than the tolerance, so equal boxes or a shared
// side fail.
bool StrictIncludeBox(const BOX* a, const BOX* b) {
    const float* outer = &a->xmin;
    const float* inner = &b->xmin;
    for (int axis = 0; axis < 3; ++axis) {
        if (!(double(inner[2 * axis]) - outer[2 * axis] > kPointTolerance)) return false;
        if (!(double(outer[2 * axis + 1]) - inner[2 * axis + 1] > kPointTolerance)) return false;
    }
    return true;
}

bool IntersectBox(const BOX* a, const BOX* b) {
    return boxesOverlap(*a, *b);
}

BOX* Limites_3D_liste(BOX* dst, const POINT3D* points, int32_t n) {
    BOX box = emptyBox();
    for (int32_t i = 0; i < n; ++i) extend(box, points[i]);
    return &(*dst = box);
}

BOX* Limit_Facet_Box(BOX* dst, const POINT3D* points, const int32_t* facet) {
    return &(*dst = facetBox(FacetPoints(points, facet)));
}

// An object that is neither shape nor curve has no points to read and gives the empty box.
BOX* Limit_Facet_REP3D(BOX* dst, const GEN3D* shape, const int32_t* facet) {
    const POINT3D* pts = meshPoints(shape);
    return &(*dst = pts ? facetBox(FacetPoints(pts, facet)) : emptyBox());
}

BOX* Limit_Facet_Box_GEN3D(BOX* dst, const GEN3D* object, const int32_t* facet) {
    return &(*dst = selectionCornerBox(*object, facet));
}

// Null entries are skipped, and an array with no usable object gives the empty box.
BOX* Limit_Array_GEN3D(BOX* dst, GEN3D* const* objects, int32_t n) {
    BOX box = emptyBox();
    for (int32_t i = 0; i < n; ++i)
        if (objects[i]) extendByTree(box, *objects[i]);
    return &(*dst = box);
}

BOX* Limit_GEN3D(BOX* dst, const GEN3D* object) {
    BOX box = emptyBox();
    if (object) extendByTree(box, *object);
    return &(*dst = box);
}

POINT3D* Dimensions(POINT3D* dst, const GEN3D* object) {
    BOX b;
    Limit_GEN3D(&b, object);
    *dst = point(double(b.xmax) - b.xmin, double(b.ymax) - b.ymin, double(b.zmax) - b.zmin);
    return dst;
}

// The base is the middle of the box in x and z at its lowest y, so y is taken as the height.
POINT3D* Base_GEN3D(POINT3D* dst, const GEN3D* object) {
    BOX b;
    Limit_GEN3D(&b, object);
    *dst = point((double(b.xmin) + b.xmax) / 2, b.ymin, (double(b.zmin) + b.zmax) / 2);
    return dst;
}

// This is the centre of the bounding box, not a mean of the points. A null object gives the
// origin, because the bounds of the empty box cancel out.
POINT3D* GC_GEN3D(POINT3D* dst, const GEN3D* object) {
    BOX b;
    return Centre_BOX(Limit_GEN3D(&b, object), dst);
}

POINT3D* GC_Group_GEN3D(POINT3D* dst, GEN3D* const* objects, int32_t n) {
    BOX b;
    return Centre_BOX(Limit_Array_GEN3D(&b, objects, n), dst);
}

// Points at x = 0, 1 and 10 give 5, the middle of their extent; how densely they lie has no
// influence.
POINT3D* Centre_geometrique_liste(POINT3D* dst, const POINT3D* points, int32_t n) {
    BOX b;
    return Centre_BOX(Limites_3D_liste(&b, points, n), dst);
}

POINT3D* GC_Facet_REP3D(POINT3D* dst, const GEN3D* shape, const int32_t* facet) {
    BOX b;
    return Centre_BOX(Limit_Facet_REP3D(&b, shape, facet), dst);
}

POINT3D* Cg_points_forme(POINT3D* dst, const GEN3D* shape, const int32_t* facet) {
    return GC_Facet_REP3D(dst, shape, facet);
}

POINT3D* GC_Facet_Box_GEN3D(POINT3D* dst, const GEN3D* object, const int32_t* facet) {
    const BOX box = selectionCornerBox(*object, facet);
    return Centre_BOX(&box, dst);
}

// ---------------------------------------------------------------- screen rectangles

bool PtInBOITE_2D(const BOITE_2D* r, const SCREENPOINT* p) {
    // The minimum sides belong to the rectangle and the maximum sides do not, so two rectangles
    // side by side never both claim a point on their common border.
    return r->xmin <= p->x && p->x < r->xmax && r->ymin <= p->y && p->y < r->ymax;
}

// Sums are cut back to 16 bits, so the moved rectangle has to stay within the int16_t range.
bool OffsetBOITE_2D(BOITE_2D* r, const SCREENPOINT* v) {
    r->xmin = static_cast<int16_t>(r->xmin + v->x);
    r->xmax = static_cast<int16_t>(r->xmax + v->x);
    r->ymin = static_cast<int16_t>(r->ymin + v->y);
    r->ymax = static_cast<int16_t>(r->ymax + v->y);
    return true;
}

// Positive values shrink and negative ones grow. No check stops the sides from crossing: 0 to 10
// inset by 6 becomes 6 to 4.
bool InsetBOITE_2D(BOITE_2D* r, int32_t dx, int32_t dy) {
    r->xmin = static_cast<int16_t>(r->xmin + dx);
    r->ymin = static_cast<int16_t>(r->ymin + dy);
    r->xmax = static_cast<int16_t>(r->xmax - dx);
    r->ymax = static_cast<int16_t>(r->ymax - dy);
    return true;
}

// Borders count here, unlike in PtInBOITE_2D: 0 to 10 and 10 to 20 do meet.
bool SectBOITE_2D(const BOITE_2D* a, const BOITE_2D* b) {
    return !(a->xmax < b->xmin || b->xmax < a->xmin || a->ymax < b->ymin || b->ymax < a->ymin);
}

// True when b lies within a, common borders included.
bool InBOITE_2D(const BOITE_2D* a, const BOITE_2D* b) {
    return a->xmin <= b->xmin && b->xmax <= a->xmax && b->ymax <= a->ymax && a->ymin <= b->ymin;
}

bool EqualBOITE_2D(const BOITE_2D* a, const BOITE_2D* b) {
    return a->xmin == b->xmin && a->ymin == b->ymin && a->xmax == b->xmax && a->ymax == b->ymax;
}

}  // extern "C"
