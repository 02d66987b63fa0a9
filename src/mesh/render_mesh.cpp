// The render mesh record: any scene object as a mesh ready to show or export, under option bits, with the result
// of the usual mode kept in the derived-data cache until the object changes; and freeing what the record holds,
// leaving to the cache what the cache owns.
#include <cstring>

#include "dalvex/cache.h"
#include "dalvex/host.h"
#include "dalvex/memory.h"
#include "dalvex/mesh.h"
#include "dalvex/nurbs.h"
#include "dalvex/scene.h"
#include "dalvex/selection.h"
#include "dalvex/surfaces.h"
#include "dalvex/topology.h"
#include "dalvex/triangulation.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"

using namespace dalvex;

namespace {

// Puts the first character in the top byte, so 'S','M','O','O' gives 0x534D4F4F. The cast through
// uint8_t stops a negative char from spreading its sign bits over the other bytes.
constexpr int32_t fourcc(char a, char b, char c, char d) {
    return int32_t((uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
                   uint32_t(uint8_t(d)));
}
// First key of all four cache entries; the constants below it are the second key that tells them
// apart.
constexpr int32_t kSmoo = fourcc('S', 'M', 'O', 'O');
constexpr int32_t kPoints = fourcc('S', 'M', 'P', 'T');
constexpr int32_t kFacets = fourcc('S', 'M', 'F', 'A');
constexpr int32_t kVertexNormals = fourcc('S', 'M', 'N', 'O');
constexpr int32_t kFacetNormals = fourcc('S', 'M', 'N', 'F');
constexpr double kDegree = 0.017453292519943278;
constexpr double kPi = 3.14159265358979;

// What one lookup yields. The blocks stay the cache's property. smooth and flat are not sizes: the
// count slot of the two normal entries carries the shading flag and its inverse.
struct Cached {
    void* points;
    void* facets;
    void* vertexNormals;
    void* facetNormals;
    int32_t pointCount, facetCount, smooth, flat;
};

// The four entries of the object as it is now; false unless all four are there.
bool lookUp(const GEN3D& object, Cached& c) {
    c.points = tmpGet(&object, kSmoo, kPoints, &c.pointCount);
    c.facets = tmpGet(&object, kSmoo, kFacets, &c.facetCount);
    c.vertexNormals = tmpGet(&object, kSmoo, kVertexNormals, &c.smooth);
    c.facetNormals = tmpGet(&object, kSmoo, kFacetNormals, &c.flat);
    // Even one absent entry makes the lookup a miss, so a record is never put together from cached
    // and fresh arrays.
    return c.points && c.facets && c.vertexNormals && c.facetNormals;
}

// Takes over next and frees the mesh it displaces. The identity test matters: freeing first would
// destroy the very mesh that is to be kept.
void replace(GEN3D*& working, GEN3D* next) {
    if (next == working) return;
    Free_GEN3D(working);
    working = next;
}

// Every facet with its own copies of its points, in facet order.
GEN3D* unsharedCopy(const GEN3D& object) {
    // Two triangles sharing a side have 4 points; the copy has 6, and room for 8 list entries is
    // reserved, one per corner plus one per facet.
    GEN3D* copy = Init_GEN3D(GEN3D_SHAPE, &object);
    const REP3D& m = object.mesh;
    int32_t total = 0;
    for (ConstFacet f : facets(m)) total += f.size() > 0 ? f.size() : 0;
    resizePoints(*copy, total);
    FacetListBuilder list;
    list.reserve(total + m.facetCount);
    int32_t next = 0;
    for (ConstFacet f : facets(m)) {
        int32_t* slots = list.open(f.size() > 0 ? f.size() : 0);
        for (int32_t i = 0; i < f.size(); ++i) {
            const int32_t p = f[i];
            // An index outside the point array becomes the origin, not a skipped corner, so next
            // still ends at total and the facet keeps its size.
            copy->mesh.points[next] = p >= 0 && p < m.pointCount ? m.points[p] : POINT3D{0, 0, 0};
            slots[i] = next++;
        }
    }
    list.finish(copy->mesh);
    sizeProjected(*copy);
    Cree_aretes_forme(copy);
    return copy;
}

// breaks holds two bytes per edge, hence the doubled bound. With no edges the answer is true for
// either value, so the caller tests edgeCount first. breaks must not be null.
bool allFlags(const GEN3D& mesh, uint8_t value) {
    for (int32_t i = 0; i < 2 * mesh.mesh.edgeCount; ++i)
        if (mesh.mesh.breaks[i] != value) return false;
    return true;
}

// Works on a private copy, then moves its arrays into the record. mode is rewritten on the way,
// and the later comparisons with GENERATE_USUAL see the rewritten value.
Generate* build(const GEN3D& object, int32_t mode, FacetKeepTest predicate, GeneratePointCallback callback,
                bool mayCache) {
    auto* record = static_cast<Generate*>(Alloc(1, sizeof(Generate)));
    // The zero fill is what makes the early return valid: null arrays, zero counts and cached at
    // 0.
    std::memset(record, 0, sizeof(Generate));
    // Groups, cameras and spots have no mesh to show.
    if (!isShapeOrCurve(object)) return record;
    const PREFS* prefs = gPrefsPtr;
    const bool byAngle = prefs && prefs->smoothByAngle;
    float angle = float((prefs ? prefs->smoothAngle : 0) * kDegree);
    // A point callback changes the mesh for this caller only: the cache is neither read nor filled.
    const bool useCache = mayCache && callback == nullptr;
    // Needs the exact mode, not just its bits. A hit fills in the four arrays and their counts
    // only; edges, pointMap and facetListLength are not filed and stay zero.
    if (mode == GENERATE_USUAL && useCache) {
        Cached c{};
        if (lookUp(object, c)) {
            record->points = static_cast<POINT3D*>(c.points);
            record->pointCount = c.pointCount;
            record->facets = static_cast<int32_t*>(c.facets);
            record->facetCount = c.facetCount;
            record->vertexNormals = static_cast<POINT3D*>(c.vertexNormals);
            record->facetNormals = static_cast<POINT3D*>(c.facetNormals);
            record->smoothShading = c.smooth == 1;
            record->cached = 1;
            return record;
        }
    }
    const REP3D& m = object.mesh;
    // First guess at the shading, which the smoothing by angle may raise to 1 below.
    uint8_t smooth = (m.breaks != nullptr || m.uCount != 0) ? 1 : 0;
    if (const TOOLCONTEXT* context = gTargetContext ? gTargetContext : gTopContext) {
        if ((context->flags & TOOLCONTEXT_RENDER_OPTIONS) && context->renderOptions) {
            const auto* options = static_cast<const GENERATE_OPTIONS*>(context->renderOptions);
            if (options->enable) {
                // The tool's angle replaces the preference and is taken unscaled, whereas the
                // preference was converted from degrees above.
                if (options->smooth && byAngle) {
                    mode |= GENERATE_SMOOTH_BY_ANGLE;
                    angle = options->angle;
                }
                if (options->merge) mode |= GENERATE_MERGE_COPLANAR;
            }
        }
    }
    // Remembered first because the next line may overwrite mode. A curve loses all other bits, so
    // it is never triangulated and gets no normals. A shape with neither nurbs nor patch keeps its
    // mode.
    const bool nurbsAsked = (mode & GENERATE_NURBS) != 0;
    if (isCurve(object)) mode = (m.nurbs && nurbsAsked) ? GENERATE_NURBS : 0;
    if (nurbsAsked && (m.nurbs || m.patch)) mode = GENERATE_NURBS;

    GEN3D* working = nullptr;
    if (mode != GENERATE_NURBS) {
        if ((mode & GENERATE_CREASES) && m.breaks) {
            if (m.uCount != 0) {
                // After smoothing, the cut uses the smoothed mesh's own flags: they run two per
                // edge of the mesh they belong to, so the object's would not match.
                GEN3D* smoothed = Lisser_forme(&object, 0);
                working = smoothed;
                if (smoothed && smoothed->mesh.breaks) replace(working, Casser(smoothed, smoothed->mesh.breaks));
            } else {
                working = Casser(&object, m.breaks);
            }
        }
        // Flags already set on the object win over the angle. The angle passed on is the
        // supplement: 60 degrees becomes 120, about 2.094 radians.
        if ((mode & GENERATE_SMOOTH_BY_ANGLE) && !m.breaks && byAngle) {
            if (!working) working = Copy_GEN3D(&object);
            Smooth_angle(working, kPi - angle);
            // Three outcomes. Flags all 1, or none, are dropped with no cut and smooth keeps its
            // first guess, except that a mesh without edges sets it. Flags all 0 mean smooth
            // throughout with nothing to cut. A mixture is cut along its flags and shaded smooth.
            if (working->mesh.edgeCount == 0 || !working->mesh.breaks || allFlags(*working, 1)) {
                Free(working->mesh.breaks);
                working->mesh.breaks = nullptr;
                working->mesh.uCount = 0;
                if (working->mesh.edgeCount == 0) smooth = 1;
            } else if (allFlags(*working, 0)) {
                smooth = 1;
            } else {
                replace(working, Casser(working, working->mesh.breaks));
                smooth = 1;
            }
        }
        // Starts again from the object, so a mesh made by the steps above is dropped, though the
        // smooth flag they set remains.
        if (mode & GENERATE_UNSHARED) replace(working, unsharedCopy(object));
    }
    // Also reached when a step above gave null. From here on working is never the caller's object,
    // so points may be moved and arrays taken out.
    if (!working) working = Copy_GEN3D(&object);
    // Runs before merging, triangulation and normals, so that these are worked out from the points
    // as the callback left them.
    if (callback)
        for (int32_t i = 0, n = occurGetMax(working); i < n; ++i)
            if (POINT3D* p = occurGetPoint(working, i)) callback(p);
    if (mode != GENERATE_NURBS) {
        if (mode & GENERATE_MERGE_COPLANAR) {
            KillCoplanarEdges(working);
            KillColinearEdges(working);
        }
        if (mode & GENERATE_TRIANGULATE) {
            // The usual mode ignores the caller's predicate and uses a fixed one, so the result
            // that goes into the cache does not depend on who asked first.
            const bool usual = mode == GENERATE_USUAL;
            uint8_t* corners = nullptr;
            GEN3D* triangulated =
                Trianguler_forme(working, usual ? Trianguler_faces_a_N_points : predicate, &corners, usual ? 1 : 0, 0);
            if (triangulated) {
                replace(working, triangulated);
                Cree_aretes_forme(working);
                // One entry per corner of the result's facets: 1 where the side from it is a source side.
                const int32_t n = working->mesh.facetListLength - working->mesh.facetCount;
                if (corners && n > 0) {
                    record->pointMap = static_cast<int32_t*>(Alloc(n, sizeof(int32_t)));
                    for (int32_t i = 0; i < n; ++i) record->pointMap[i] = corners[i];
                }
            }
            Free(corners);
        }
        // Facet normals come first because the vertex normals are computed with them as input.
        if (mode & GENERATE_FACET_NORMALS) record->facetNormals = dataComputeFacetNormals(working, false);
        if (mode & GENERATE_VERTEX_NORMALS)
            record->vertexNormals = dataComputeVertexNormals(working, false, record->facetNormals);
    }
    REP3D& w = working->mesh;
    record->points = w.points;
    record->pointCount = w.pointCount;
    record->facets = w.facets;
    record->facetCount = w.facetCount;
    record->facetListLength = w.facetListLength;
    record->edges = w.edges;
    record->edgeCount = w.edgeCount;
    record->smoothShading = smooth;
    // The arrays now belong to the record. Without these nulls, freeing the working copy would
    // leave the record pointing at released memory.
    w.points = nullptr;
    w.facets = nullptr;
    w.edges = nullptr;
    w.pointCount = w.facetCount = w.facetListLength = w.edgeCount = 0;
    if (mode & GENERATE_NURBS) {
        record->nurbs = w.nurbs;
        record->patch = w.patch;
        w.nurbs = nullptr;
        w.patch = nullptr;
    }
    Free_GEN3D(working);
    // Options from the tool context that added a bit to mode keep the result out of the cache
    // here. All four arrays must exist, since lookUp treats fewer as a miss.
    if (mode == GENERATE_USUAL && useCache && record->points && record->facets && record->vertexNormals &&
        record->facetNormals) {
        // Smooth shading files 1 here and 0 with the facet normals, flat shading 0 and 1; a later
        // hit reads smoothShading back from the first.
        tmpNew(&object, kSmoo, kVertexNormals, record->vertexNormals, smooth);
        tmpNew(&object, kSmoo, kFacetNormals, record->facetNormals, smooth ? 0 : 1);
        tmpNew(&object, kSmoo, kPoints, record->points, record->pointCount);
        tmpNew(&object, kSmoo, kFacets, record->facets, record->facetCount);
        record->cached = 1;
        // Filing allocates, and running out of memory discards the whole cache with the blocks just filed: the
        // record may only point at them while all four are still there.
        Cached c{};
        if (!lookUp(object, c) || c.points != record->points || c.facets != record->facets ||
            c.vertexNormals != record->vertexNormals || c.facetNormals != record->facetNormals) {
            // Only what was never handed to the cache is freed; the four filed blocks are the
            // cache's to release. The retry passes mayCache as false, so it neither looks up nor
            // files, and the recursion stops after one level.
            Free(record->edges);
            Free(record->pointMap);
            Free(record);
            return build(object, mode, predicate, callback, false);
        }
    }
    return record;
}

}  // namespace

extern "C" {

Generate* Generate_New(const GEN3D* object, int32_t mode, FacetKeepTest predicate, GeneratePointCallback callback) {
    // A null object gives an empty record with zero counts, not a null result, just as a group
    // does.
    if (!object) {
        auto* record = static_cast<Generate*>(Alloc(1, sizeof(Generate)));
        std::memset(record, 0, sizeof(Generate));
        return record;
    }
    return build(*object, mode, predicate, callback, true);
}

void Generate_Close(Generate* record) {
    if (!record) return;
    // A cached record only borrows these four arrays, and freeing them would break later hits.
    // Edges and pointMap are never filed, so they belong to the record either way.
    if (!record->cached) {
        Free(record->points);
        Free(record->facets);
        Free(record->facetNormals);
        Free(record->vertexNormals);
    }
    Free(record->edges);
    Free(record->pointMap);
    Free_NURBS(record->nurbs);
    Free_Patch_NURBS(record->patch);
    Free(record);
}

}  // extern "C"
