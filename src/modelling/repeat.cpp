// Copies of an object along a path: translated onto every point of a polyline with a size that grows along the
// run, or onto the facets of a mesh; the regrouping of copies by shape; and the sweep that lofts them.
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/measures.h"
#include "dalvex/modelling.h"
#include "dalvex/moves.h"
#include "dalvex/nurbs_shapes.h"
#include "dalvex/scaling.h"
#include "dalvex/scene.h"
#include "garbymgr/scratch.h"
#include "geometry/vector.h"
#include "mesh/modelling_internal.h"
#include "modelling/sweep_internal.h"
#include "scene/mesh.h"

using namespace dalvex;

namespace dalvex {

RunScale::RunScale(const GEN3D& path) {
    total = static_cast<float>(Longueur_courbe(path.mesh.points, path.mesh.pointCount, (path.flags & GEN3D_OPEN) == 0));
}

void RunScale::apply(GEN3D* copy, int32_t i, double scale, const GEN3D& path, bool relative) {
    if (scale == 1.0) return;
    const POINT3D& p = path.mesh.points[i];
    if (i == 0) {
        current = 1.0f;
    } else {
        // A path of no length has no run: the copies keep their size.
        const float f = total > 0 ? static_cast<float>(run / total * (scale - 1) + 1.0) : 1.0f;
        const double factor = relative ? f : (previous != 0 ? f / previous : 1.0);
        const POINT3D factors = point(factor, factor, factor);
        Expand_GEN3D(copy, &p, &factors);
        current = f;
    }
    if (i + 1 < path.mesh.pointCount) run += static_cast<float>(distance(p, path.mesh.points[i + 1]));
    if (!relative) previous = current;
}

}  // namespace dalvex

extern "C" GEN3D* LineArrayToColumnGroup(GEN3D* const* copies, int32_t count) {
    if (copies == nullptr || count <= 0) return nullptr;
    // Each copy's leaves are listed once, so that column j is a row read across the lists.
    Scratch<Scratch<GEN3D*>> leaves(countOf(count));
    for (int32_t c = 0; c < count; ++c) collectLeaves(copies[c], leaves[c]);
    const std::size_t shapes = leaves[0].size();
    Scratch<GEN3D*> columns;
    Scratch<GEN3D*> column;
    for (std::size_t j = 0; j < shapes; ++j) {
        column.clear();
        for (int32_t c = 0; c < count; ++c)
            if (j < leaves[c].size()) column.push_back(leaves[c][j]);
        column.push_back(nullptr);
        if (GEN3D* group = Group_GEN3D(column.data())) columns.push_back(group);
    }
    return groupTaking(columns);
}

namespace {

GEN3D* repeatOnCurve(const GEN3D* object, const GEN3D* path, const POINT3D& ref, double scale, bool relative,
                     bool columns) {
    const int32_t n = path->mesh.pointCount;
    if (n <= 0) return nullptr;
    const POINT3D* p = path->mesh.points;
    RunScale state(*path);
    const POINT3D start = relative ? p[0] : ref;
    Scratch<GEN3D*> copies;
    for (int32_t i = 0; i < n; ++i) {
        // Each copy is made from the one before, so that relative factors multiply. The working copies drop the
        // selection, which would otherwise limit the scaling to the selected points.
        GEN3D* copy = i == 0 ? copyWithoutSelection(object) : Copy_GEN3D(copies.back());
        const POINT3D offset = i == 0 ? p[0] - start : p[i] - p[i - 1];
        Move_GEN3D(copy, &offset);
        state.apply(copy, i, scale, *path, relative);
        copies.push_back(copy);
    }
    GEN3D* result;
    if (columns && isGroup(*object)) {
        result = LineArrayToColumnGroup(copies.data(), n);
        for (GEN3D* copy : copies) Free_GEN3D(copy);
    } else {
        // The copies become the group's children: Group_GEN3D would copy them again.
        result = groupTaking(copies);
    }
    return result;
}

GEN3D* repeatOnFacets(const GEN3D* object, const GEN3D* surface, const POINT3D& ref) {
    Scratch<GEN3D*> copies;
    for (ConstFacet facet : facets(surface->mesh)) {
        POINT3D centre{};
        Centre_gravite_facette(&centre, surface, facet.entry);
        GEN3D* copy = copyWithoutSelection(object);
        const POINT3D offset = centre - ref;
        Move_GEN3D(copy, &offset);
        copies.push_back(copy);
    }
    return groupTaking(copies);
}

}  // namespace

extern "C" GEN3D* Repeat_On_GEN3D(const GEN3D* object, const GEN3D* path, const POINT3D* ref, double scale,
                                  uint8_t relative, uint8_t columns) {
    if (object == nullptr || path == nullptr || ref == nullptr) return nullptr;
    if (isGroup(*path)) {
        GEN3D* group = Init_GEN3D(GEN3D_GROUP, path);
        GEN3D** link = &group->firstChild;
        for (const GEN3D* member : children(*path)) {
            GEN3D* result = Repeat_On_GEN3D(object, member, ref, scale, relative, columns);
            if (result == nullptr) continue;
            *link = result;
            link = &result->next;
        }
        Update_Box_GEN3D(group);
        return group;
    }
    if (isCurve(*path)) return repeatOnCurve(object, path, *ref, scale, relative != 0, columns != 0);
    if (isShape(*path)) return repeatOnFacets(object, path, *ref);
    return nullptr;
}
