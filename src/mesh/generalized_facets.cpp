// Holed facets from nested closed curves: the curves are arranged in a containment tree, and each curve with the
// curves directly inside it becomes one shape of one facet with holes; curves inside those holes start new shapes.
#include <cmath>

#include "dalvex/containers.h"
#include "dalvex/geometry.h"
#include "dalvex/mesh.h"
#include "dalvex/scene.h"
#include "dalvex/topology.h"
#include "garbymgr/scratch.h"
#include "geometry/tolerant_sort.h"
#include "mesh/facet_geometry.h"
#include "mesh/holed_facets.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"

namespace dalvex {
namespace {

struct Outline {
    GEN3D* curve;
    Scratch<int32_t> entry;  // the curve as one facet [n, 0 .. n - 1]
    POINT3D normal;
    Point3d plane;  // Newell normal, for the inside test in the curve's own plane
    int drop;
    BOX box;
};

struct Node {
    int32_t outline;  // -1 for the root
    Scratch<int32_t> children;
};

void describe(GEN3D* curve, Outline& outline) {
    outline.curve = curve;
    const int32_t n = curve->mesh.pointCount;
    outline.entry.assign(1, n);
    for (int32_t i = 0; i < n; ++i) outline.entry.push_back(i);
    Normale_liste(&outline.normal, curve->mesh.points, n);
    outline.plane = newellNormal(curve->mesh.points, outline.entry.data());
    outline.drop = dominantAxis(outline.plane);
    Limites_3D_liste(&outline.box, curve->mesh.points, n);
}

bool parallel(const POINT3D& a, const POINT3D& b) {
    return samePoint(a, b) || samePoint(a, -b);
}

// C lies in K: K's box holds C's, their planes are parallel, and every point of C is inside K. The inside test
// runs in K's own plane, so that curves in a plane x = const are seen as well as any other.
bool contains(const Outline& k, const Outline& c) {
    if (!IncludeBox(&k.box, &c.box) || !parallel(k.normal, c.normal)) return false;
    for (int32_t i = 0; i < c.curve->mesh.pointCount; ++i)
        if (!insideOutline(k.curve->mesh.points, k.entry.data(), toDouble(c.curve->mesh.points[i]), k.drop, 0))
            return false;
    return true;
}

void insert(Scratch<Node>& nodes, int32_t at, int32_t outline, const Scratch<Outline>& outlines) {
    for (int32_t child : nodes[at].children)
        if (contains(outlines[nodes[child].outline], outlines[outline])) return insert(nodes, child, outline, outlines);
    // The sort puts containers first, but it cannot when boxes tie (curves in a plane x = const): siblings that
    // the new curve contains go under it.
    Node node;
    node.outline = outline;
    Scratch<int32_t> stay;
    for (int32_t child : nodes[at].children)
        (contains(outlines[outline], outlines[nodes[child].outline]) ? node.children : stay).push_back(child);
    nodes[at].children = std::move(stay);
    nodes.push_back(std::move(node));
    nodes[at].children.push_back(static_cast<int32_t>(nodes.size() - 1));
}

GEN3D* shapeOf(const Scratch<Node>& nodes, int32_t at, const Scratch<Outline>& outlines) {
    GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, nullptr);
    Scratch<POINT3D> points;
    Loop outer;
    Loops holes;
    const auto take = [&](const GEN3D* curve, Loop& loop) {
        for (int32_t i = 0; i < curve->mesh.pointCount; ++i) {
            loop.push_back(static_cast<int32_t>(points.size()));
            points.push_back(curve->mesh.points[i]);
        }
    };
    take(outlines[nodes[at].outline].curve, outer);
    for (int32_t child : nodes[at].children) {
        holes.emplace_back();
        take(outlines[nodes[child].outline].curve, holes.back());
    }
    resizePoints(*shape, static_cast<int32_t>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) shape->mesh.points[i] = points[i];
    sizeProjected(*shape);
    Loop facet;
    BridgeHoles(shape->mesh.points, outer, holes, facet);
    FacetListBuilder list;
    list.add(static_cast<int32_t>(facet.size()), facet.data());
    list.finish(shape->mesh);
    Cree_aretes_forme(shape);
    Update_Box_GEN3D(shape);
    return shape;
}

// A node's shape, then, for each of its holes in order, the shapes of the islands inside that hole.
void emit(const Scratch<Node>& nodes, int32_t at, const Scratch<Outline>& outlines, GEN3D**& result) {
    result = reinterpret_cast<GEN3D**>(arrayAddEntry(reinterpret_cast<void**>(result), shapeOf(nodes, at, outlines)));
    for (int32_t hole : nodes[at].children)
        for (int32_t island : nodes[hole].children) emit(nodes, island, outlines, result);
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

extern "C" DALVEX_API GEN3D** MakeGeneralizedFacets(GEN3D* const* curves, int32_t count) {
    if (curves == nullptr || count <= 0) return nullptr;
    // One closed curve stays a curve and carries its one facet; any other single object is shaped as below.
    const GEN3D* only = count == 1 ? curves[0] : nullptr;
    if (only != nullptr && isCurve(*only) && (only->flags & GEN3D_OPEN) == 0 && only->mesh.pointCount >= 1) {
        GEN3D* copy = Copy_GEN3D(only);
        Scratch<int32_t> all;
        for (int32_t i = 0; i < copy->mesh.pointCount; ++i) all.push_back(i);
        Free(copy->mesh.facets);
        copy->mesh.facets = nullptr;
        FacetListBuilder list;
        list.add(copy->mesh.pointCount, all.data());
        list.finish(copy->mesh);
        return reinterpret_cast<GEN3D**>(arrayAddEntry(nullptr, copy));
    }
    Scratch<GEN3D*> copies;
    for (int32_t i = 0; i < count; ++i)
        if (curves[i] != nullptr && isShapeOrCurve(*curves[i]) && curves[i]->mesh.pointCount >= 3)
            copies.push_back(Copy_GEN3D(curves[i]));
    if (copies.empty()) return nullptr;
    // Containers first: by the greatest x of their points' box, largest first.
    const auto greatestX = [](const GEN3D* curve) {
        BOX box;
        Limites_3D_liste(&box, curve->mesh.points, curve->mesh.pointCount);
        return box.xmax;
    };
    sortTolerant(copies.data(), static_cast<int32_t>(copies.size()), [&](GEN3D* a, GEN3D* b) {
        const float xa = greatestX(a), xb = greatestX(b);
        return xa > xb ? -1 : xa < xb ? 1 : 0;
    });
    POINT3D first;
    Normale_liste(&first, copies[0]->mesh.points, copies[0]->mesh.pointCount);
    Scratch<Outline> outlines(copies.size());
    for (size_t i = 0; i < copies.size(); ++i) {
        POINT3D normal;
        Normale_liste(&normal, copies[i]->mesh.points, copies[i]->mesh.pointCount);
        if (i > 0 && samePoint(normal, -first)) Inverser_courbe(copies[i]);
        describe(copies[i], outlines[i]);
    }
    Scratch<Node> nodes(1);
    nodes[0].outline = -1;
    for (size_t i = 0; i < copies.size(); ++i) insert(nodes, 0, static_cast<int32_t>(i), outlines);
    GEN3D** result = nullptr;
    for (int32_t top : nodes[0].children) emit(nodes, top, outlines, result);
    for (GEN3D* copy : copies) Free_GEN3D(copy);
    return result;
}
