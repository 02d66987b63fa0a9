// Cameras and spots: their placement over the scene and their display meshes (the window's template with an icon).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dalvex/geometry.h"
#include "dalvex/host.h"
#include "dalvex/scene.h"
#include "dalvex/topology.h"
#include "geometry/vector.h"
#include "scene/backward.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"
#include "scene/objects.h"
#include "scene/point_math.h"

namespace dalvex {

namespace {

int32_t gSpotNames = 0;
int32_t gCameraNames = 0;

constexpr int32_t kRing = 12;

// The box of the shown top-level objects, or the default box of an empty scene.
BOX sceneBox() {
    BOX box = {-100, 100, 0, 100, -100, 100};
    GEN3D** shown = sceneObjects(gWindow, true);
    const int32_t n = entryCount(shown);
    if (n > 0) {
        BOX found;
        Limit_Array_GEN3D(&found, shown, n);
        if (!scene::boxIsEmpty(found)) box = found;
    }
    Free(shown);
    return box;
}

double largestExtent(const BOX& b) {
    double l = double(b.xmax) - b.xmin;
    if (double(b.ymax) - b.ymin > l) l = double(b.ymax) - b.ymin;
    if (double(b.zmax) - b.zmin > l) l = double(b.zmax) - b.zmin;
    return l;
}

struct Icon {
    POINT3D* points = nullptr;
    int32_t pointCount = 0;
    FacetListBuilder facets;
    EDGE edges[2 * kRing + 2] = {};
    int32_t edgeCount = 0;
};

// Adds a ring of 12 points about an axis with its facet and its consecutive edges.
void addRing(Icon& icon, const POINT3D& centre, const POINT3D& normal, double radius) {
    POINT3D* ring = Creer_cercle(&centre, &normal, radius, kRing);
    const int32_t base = icon.pointCount;
    icon.points = static_cast<POINT3D*>(Realloc(icon.points, (base + kRing) * static_cast<int32_t>(sizeof(POINT3D))));
    std::memcpy(icon.points + base, ring, sizeof(POINT3D) * kRing);
    Free(ring);
    icon.pointCount += kRing;
    int32_t* slots = icon.facets.open(kRing);
    for (int32_t i = 0; i < kRing; ++i) {
        slots[i] = base + i;
        icon.edges[icon.edgeCount++] = {base + i, base + (i + 1) % kRing};
    }
}

const GEN3D* templateAt(int32_t index, int32_t needed) {
    if (gWindow == nullptr || gWindow->templates == nullptr) return nullptr;
    const GEN3D* t = gWindow->templates[index];
    if (t == nullptr || !isShapeOrCurve(*t) || t->mesh.pointCount < needed) return nullptr;
    return t;
}

/// The display of a camera or spot: the template's points followed by the icon's, placed in the world, with the
/// icon's facets and edges and the edges that link it to the template.
struct Display {
    const GEN3D* model = nullptr;
    Icon icon;
    POINT3D* points = nullptr;
    int32_t count = 0;
    EDGE links[2] = {};
    int32_t linkCount = 0;

    void release() {
        Free(points);
        Free(icon.points);
        Free(icon.facets.data());
    }
};

void gather(Display& d) {
    const int32_t base = d.model->mesh.pointCount;
    d.count = base + d.icon.pointCount;
    d.points = static_cast<POINT3D*>(Alloc(d.count, sizeof(POINT3D)));
    if (base > 0) std::memcpy(d.points, d.model->mesh.points, sizeof(POINT3D) * static_cast<size_t>(base));
    std::memcpy(d.points + base, d.icon.points, sizeof(POINT3D) * static_cast<size_t>(d.icon.pointCount));
}

void translate(Display& d, const POINT3D& by) {
    for (int32_t k = 0; k < d.count; ++k) d.points[k] = d.points[k] + by;
}

// The camera's icon: one ring about the view axis around the target; the whole is turned from the axis
// (0, 0, -1) onto the view direction, rolled so that the template's up (0, 1, 0) follows the third point, and
// moved to the eye.
bool cameraDisplay(const GEN3D& camera, Display& d) {
    d.model = templateAt(0, 210);
    if (d.model == nullptr) return false;
    const CAMERA3D& c = camera.camera;
    addRing(d.icon, point(0, 0, -distance(c.eye, c.target)), point(0, 0, -1), distance(c.third, c.target));
    d.links[0] = {209, 9};
    d.links[1] = {2, 3};
    d.linkCount = 2;
    gather(d);
    const POINT3D origin{0, 0, 0}, axis{0, 0, -1}, up{0, 1, 0};
    const POINT3D view = c.target - c.eye;
    Orienter_liste_vector(d.points, d.count, &origin, &axis, &view, &up);
    const POINT3D aim = normalised(view);
    const POINT3D side = c.third - c.target;
    const POINT3D roll = side - aim * dot(side, aim);
    POINT3D turnedUp = up;
    Orienter_liste_vector(&turnedUp, 1, &origin, &axis, &view, &up);
    if (!isNull(roll)) Orienter_liste_vector(d.points, d.count, &origin, &turnedUp, &roll, &aim);
    translate(d, c.eye);
    return true;
}

// A spot's icon: aimed spots (types 3 and 4) ring their aim point at the distance of the third point, the others
// carry two rings about their position.
bool spotDisplay(const GEN3D& spot, Display& d) {
    const SPOT3D& s = spot.spot;
    const bool aimed = s.type == 3 || s.type == 4;
    d.model = templateAt(s.type >= 4 ? 3 : (s.type < 1 ? 1 : s.type), aimed ? 30 : 0);
    if (d.model == nullptr) return false;
    if (aimed) {
        addRing(d.icon, point(0, -distance(s.position, s.aim), 0), point(0, -1, 0), distance(s.third, s.aim));
        d.links[0] = {0, 9};
        d.links[1] = {29, 3};
        d.linkCount = 2;
    } else {
        const double r = distance(s.third, s.position);
        addRing(d.icon, point(0, 0, 0), point(0, -1, 0), r);
        addRing(d.icon, point(0, 0, 0), point(0, 0, -1), r);
    }
    gather(d);
    if (s.type == 3) {
        const POINT3D origin{0, 0, 0}, axis{0, -1, 0}, fallback{1, 0, 0};
        const POINT3D to = s.aim - s.position;
        Orienter_liste_vector(d.points, d.count, &origin, &axis, &to, &fallback);
    }
    translate(d, s.position);
    return true;
}

bool display(const GEN3D& object, Display& d) {
    if ((object.flags & GEN3D_CAMERA) != 0) return cameraDisplay(object, d);
    if ((object.flags & GEN3D_SPOT) != 0) return spotDisplay(object, d);
    return false;
}

// The display as a new shape: points, the template's facets then the icon's, edges likewise, then the links.
GEN3D* displayShape(const GEN3D& object, Display& d) {
    const REP3D& t = d.model->mesh;
    GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, &object);
    resizePoints(*shape, d.count);
    std::memcpy(shape->mesh.points, d.points, sizeof(POINT3D) * static_cast<size_t>(d.count));
    const int32_t base = t.pointCount;
    FacetListBuilder list;
    list.reserve(t.facetListLength + d.icon.facets.length());
    for (ConstFacet f : facets(t)) list.add(f.size(), f.begin());
    for (ConstFacet f :
         FacetRange<const int32_t>{d.icon.facets.data(), d.icon.facets.length(), d.icon.facets.count()}) {
        int32_t* slots = list.open(f.size());
        for (int32_t i = 0; i < f.size(); ++i) slots[i] = f[i] + base;
    }
    list.finish(shape->mesh);
    resizeEdges(*shape, t.edgeCount + d.icon.edgeCount + d.linkCount);
    int32_t at = 0;
    for (const EDGE& e : edges(t)) shape->mesh.edges[at++] = e;
    for (int32_t k = 0; k < d.icon.edgeCount; ++k)
        shape->mesh.edges[at++] = {d.icon.edges[k].first + base, d.icon.edges[k].second + base};
    for (int32_t k = 0; k < d.linkCount; ++k) shape->mesh.edges[at++] = {d.links[k].first, d.links[k].second + base};
    sizeProjected(*shape);
    return shape;
}

// The display of a camera or spot as a new shape, NULL when it has none.
GEN3D* displayAsShape(const GEN3D& object) {
    Display d;
    GEN3D* shape = display(object, d) ? displayShape(object, d) : nullptr;
    d.release();
    return shape;
}

}  // namespace

}  // namespace dalvex

using namespace dalvex;

GEN3D* New_CAMERA3D(void) {
    const BOX b = sceneBox();
    const double l = largestExtent(b);
    const double cx = (double(b.xmin) + b.xmax) * 0.5, cy = (double(b.ymin) + b.ymax) * 0.5;
    GEN3D* camera = Init_GEN3D(GEN3D_CAMERA, nullptr);
    camera->camera.eye = point(cx, cy, b.zmax + l);
    camera->camera.target = point(cx, cy, b.zmin);
    camera->camera.third = point(cx + l, cy, b.zmin);
    std::snprintf(camera->name, sizeof(camera->name), "Camera%d", gCameraNames++);
    Update_Box_GEN3D(camera);
    return camera;
}

GEN3D* New_SPOT3D(int32_t type) {
    const BOX b = sceneBox();
    const double l = largestExtent(b);
    const double cx = (double(b.xmin) + b.xmax) * 0.5, cz = (double(b.zmin) + b.zmax) * 0.5;
    GEN3D* spot = Init_GEN3D(GEN3D_SPOT, nullptr);
    spot->spot.type = type;
    spot->spot.position = point(cx, b.ymax + l, cz);
    if (type == 3) {
        spot->spot.aim = point(cx, b.ymin, cz);
        spot->spot.third = point(cx + (double(b.xmax) - b.xmin), b.ymin, cz);
    } else {
        const double m = std::max(l, b.ymax + l - b.ymin);
        spot->spot.aim = spot->spot.third = point(cx + m, b.ymax + l, cz);
        // An aimed spot draws its ring about the aim with the third point on it: a third point on the aim would
        // give a ring of radius 0, so it goes as far beyond the aim as the aim is from the position.
        if (type == 4) spot->spot.third = point(cx + 2 * m, b.ymax + l, cz);
    }
    std::snprintf(spot->name, sizeof(spot->name), "Spot%d", gSpotNames++);
    Update_Box_GEN3D(spot);
    return spot;
}

GEN3D* Get_camera_REP3D(const GEN3D* camera) {
    if (camera == nullptr || (camera->flags & GEN3D_CAMERA) == 0) return nullptr;
    return displayAsShape(*camera);
}

GEN3D* Get_spot_REP3D(const GEN3D* spot) {
    if (spot == nullptr || (spot->flags & GEN3D_SPOT) == 0) return nullptr;
    return displayAsShape(*spot);
}

namespace dalvex {

bool displayBox(const GEN3D& object, BOX& box) {
    Display d;
    const bool made = display(object, d);
    if (made) {
        box = scene::emptyBox();
        for (int32_t k = 0; k < d.count; ++k) scene::growBox(box, d.points[k]);
    }
    d.release();
    return made;
}

}  // namespace dalvex
