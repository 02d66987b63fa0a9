// Convex copies through the boolean engine: an object tree, or one facet, is read into double-precision faces,
// every face with a reflex corner is split until none has one, and the result is written back as new meshes. The
// originals are never changed.
#include "boolean/bool_solid.h"
#include "dalvex/scene.h"
#include "dalvex/triangulation.h"
#include "garbymgr/guards.h"
#include "garbymgr/scratch.h"
#include "scene/mesh.h"
#include "scene/mesh_check.h"

namespace dalvex {

namespace {

// The convex copy of one node; the engine's pools are alive. NULL when a mesh leaves no face.
GEN3D* convexCopyOf(const GEN3D& object) {
    if (isGroup(object)) {
        GEN3D* first = nullptr;
        GEN3D** link = &first;
        for (const GEN3D* child : children(object)) {
            GEN3D* copy = convexCopyOf(*child);
            if (copy == nullptr) continue;
            *link = copy;
            link = &copy->next;
        }
        GEN3D* group = Init_GEN3D(GEN3D_GROUP, &object);
        group->firstChild = first;
        Update_Box_GEN3D(group);
        return group;
    }
    // A curve has no faces to split, and a straight one would be refused by the engine: it comes back as it is.
    if (isCurve(object) || !isShapeOrCurve(object)) return Copy_GEN3D(&object);
    BoolSolid* solid = GEN3DToBoolSolid(&object);
    ConvexifyBoolSolid(solid);
    GEN3D* copy = BoolSolidToGEN3D(solid, false);
    ReleaseBoolSolid(solid);
    return copy;
}

}  // namespace

}  // namespace dalvex

using namespace dalvex;

static GEN3D* convexCopy(const GEN3D* object) {
    if (object == nullptr || !soundOrRaise(object)) return nullptr;
    NewBoolPools();
    GEN3D* copy = convexCopyOf(*object);
    FreeBoolPools();
    return copy;
}

static GEN3D* convexFacet(const GEN3D* mesh, const int32_t* facet) {
    if (mesh == nullptr || facet == nullptr || !isShapeOrCurve(*mesh) || mesh->mesh.points == nullptr) return nullptr;
    const int32_t n = facet[0];
    if (n < 3) return nullptr;
    // A repeated index (the closing pair included) would give an edge of length zero: it is read once.
    Scratch<Point3d> ring;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t index = facet[k + 1];
        if (index < 0 || index >= mesh->mesh.pointCount) return nullptr;
        if (index != facet[(k + 1) % n + 1]) ring.push_back(toDouble(mesh->mesh.points[index]));
    }
    if (ring.size() < 3) return nullptr;
    NewBoolPools();
    BoolSolid* solid = MakeBoolSolid(BuildBoolFace(ring.data(), static_cast<int32_t>(ring.size()), nullptr));
    ConvexifyBoolSolid(solid);
    GEN3D* copy = BoolSolidToGEN3D(solid, false);
    ReleaseBoolSolid(solid);
    FreeBoolPools();
    return copy;
}

// Outside a command a raise of the engine's convexifier ends the copy with NULL (see endsCleanly).

GEN3D* Convex_GEN3D(const GEN3D* object) {
    return endsCleanly<GEN3D*>(nullptr, [&] { return convexCopy(object); });
}

GEN3D* Convex_Facet(const GEN3D* mesh, const int32_t* facet) {
    return endsCleanly<GEN3D*>(nullptr, [&] { return convexFacet(mesh, facet); });
}
