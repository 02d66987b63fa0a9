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

// The template followed by the icon, whose indices are offset by the template's point count.
GEN3D* displayMesh(const GEN3D& object, const GEN3D* model, Icon& icon, const EDGE* links, int32_t linkCount) {
    const REP3D& t = model->mesh;
    GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, &object);
    const int32_t base = t.pointCount;
    resizePoints(*shape, base + icon.pointCount);
    if (base > 0) std::memcpy(shape->mesh.points, t.points, sizeof(POINT3D) * static_cast<size_t>(base));
    std::memcpy(shape->mesh.points + base, icon.points, sizeof(POINT3D) * static_cast<size_t>(icon.pointCount));
    FacetListBuilder list;
    list.reserve(t.facetListLength + icon.facets.length());
    for (ConstFacet f : facets(t)) list.add(f.size(), f.begin());
    for (ConstFacet f : FacetRange<const int32_t>{icon.facets.data(), icon.facets.length(), icon.facets.count()}) {
        int32_t* slots = list.open(f.size());
        for (int32_t i = 0; i < f.size(); ++i) slots[i] = f[i] + base;
    }
    list.finish(shape->mesh);
    // The template's own length counts, even when its list holds more than its facets use.
    shape->mesh.facetCount = t.facetCount + icon.facets.count();
    const int32_t edgeCount = t.edgeCount + icon.edgeCount + linkCount;
    resizeEdges(*shape, edgeCount);
    int32_t at = 0;
    for (const EDGE& e : edges(t)) shape->mesh.edges[at++] = e;
    for (int32_t k = 0; k < icon.edgeCount; ++k)
        shape->mesh.edges[at++] = {icon.edges[k].first + base, icon.edges[k].second + base};
    for (int32_t k = 0; k < linkCount; ++k) shape->mesh.edges[at++] = {links[k].first, links[k].second + base};
    sizeProjected(*shape);
    Free(icon.points);
    Free(icon.facets.data());
    return shape;
}

void translate(GEN3D& shape, const POINT3D& by) {
    for (POINT3D& p : points(shape.mesh)) p = p + by;
}

const GEN3D* templateAt(int32_t index, int32_t needed) {
    if (gWindow == nullptr || gWindow->templates == nullptr) return nullptr;
    const GEN3D* t = gWindow->templates[index];
    if (t == nullptr || !isShapeOrCurve(*t) || t->mesh.pointCount < needed) return nullptr;
    return t;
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
    }
    std::snprintf(spot->name, sizeof(spot->name), "Spot%d", gSpotNames++);
    Update_Box_GEN3D(spot);
    return spot;
}

GEN3D* Get_camera_REP3D(const GEN3D* camera) {
    if (camera == nullptr || (camera->flags & GEN3D_CAMERA) == 0) return nullptr;
    const GEN3D* model = templateAt(0, 210);
    if (model == nullptr) return nullptr;
    const CAMERA3D& c = camera->camera;
    const double d = distance(c.eye, c.target);
    Icon icon;
    addRing(icon, point(0, 0, -d), point(0, 0, -1), distance(c.third, c.target));
    const EDGE links[2] = {{209, 9}, {2, 3}};
    GEN3D* shape = displayMesh(*camera, model, icon, links, 2);
    // Turned so that the axis (0, 0, -1) points at the target, then rolled after the third point.
    const POINT3D origin{0, 0, 0}, axis{0, 0, -1}, up{0, 1, 0};
    const POINT3D view = c.target - c.eye;
    Orienter_liste_vector(shape->mesh.points, shape->mesh.pointCount, &origin, &axis, &view, &up);
    const POINT3D aim = normalised(view);
    const POINT3D side = c.third - c.target;
    const POINT3D roll = side - aim * dot(side, aim);
    POINT3D turnedUp = up;
    Orienter_liste_vector(&turnedUp, 1, &origin, &axis, &view, &up);
    if (!isNull(roll))
        Orienter_liste_vector(shape->mesh.points, shape->mesh.pointCount, &origin, &turnedUp, &roll, &aim);
    translate(*shape, c.eye);
    return shape;
}

GEN3D* Get_spot_REP3D(const GEN3D* spot) {
    if (spot == nullptr || (spot->flags & GEN3D_SPOT) == 0) return nullptr;
    const SPOT3D& s = spot->spot;
    const int32_t type = s.type;
    const bool aimed = type == 3 || type == 4;
    const GEN3D* model = templateAt(type >= 4 ? 3 : (type < 1 ? 1 : type), aimed ? 30 : 0);
    if (model == nullptr) return nullptr;
    Icon icon;
    EDGE links[2] = {{0, 9}, {29, 3}};
    int32_t linkCount = 0;
    if (aimed) {
        const double d = distance(s.position, s.aim);
        addRing(icon, point(0, -d, 0), point(0, -1, 0), distance(s.third, s.aim));
        linkCount = 2;
    } else {
        const double r = distance(s.third, s.position);
        addRing(icon, point(0, 0, 0), point(0, -1, 0), r);
        addRing(icon, point(0, 0, 0), point(0, 0, -1), r);
    }
    GEN3D* shape = displayMesh(*spot, model, icon, links, linkCount);
    if (type == 3) {
        const POINT3D origin{0, 0, 0}, axis{0, -1, 0}, fallback{1, 0, 0};
        const POINT3D to = s.aim - s.position;
        Orienter_liste_vector(shape->mesh.points, shape->mesh.pointCount, &origin, &axis, &to, &fallback);
    }
    translate(*shape, s.position);
    return shape;
}
