// Open sections: the border loops of the shapes and curves of a tree, listed as curves, which the host closes one
// by one or all at once, and reopens. A border of a NURBS patch is capped by the patch's own closing; the copy
// taken before is kept so that the closing can be undone.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dalvex/geometry.h"
#include "dalvex/memory.h"
#include "dalvex/nurbs.h"
#include "dalvex/nurbs_shapes.h"
#include "dalvex/scene.h"
#include "dalvex/sections.h"
#include "dalvex/topology.h"
#include "dalvex/view.h"
#include "garbymgr/guards.h"
#include "garbymgr/scratch.h"
#include "geometry/spatial_index.h"
#include "mesh/peer_calls.h"
#include "runtime/tolerances.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"

namespace dalvex {
namespace {

// The copies of patch meshes taken before their borders were capped, each tied to the section it closed, so that
// undoing restores the right patch whatever the order of the closings. The list outlives the command that made
// it, so it lives in untracked memory (a flush after a raise leaves it whole) and its copies are untracked too.
struct UndoEntry {
    const GEN3D* section;
    GEN3D* copy;
};
UndoEntry* gUndo = nullptr;
int32_t gUndoCount = 0, gUndoRoom = 0;

void freeUndoList() {
    SafeBracket safe;
    for (int32_t i = 0; i < gUndoCount; ++i) Free_GEN3D(gUndo[i].copy);
    FreeSafe(gUndo);
    gUndo = nullptr;
    gUndoCount = gUndoRoom = 0;
}

void pushUndo(const GEN3D* section, const GEN3D& before) {
    SafeBracket safe;
    if (gUndoCount == gUndoRoom) {
        gUndoRoom = gUndoRoom < 8 ? 8 : 2 * gUndoRoom;
        gUndo = static_cast<UndoEntry*>(ReallocSafe(gUndo, gUndoRoom * static_cast<int32_t>(sizeof(UndoEntry))));
    }
    gUndo[gUndoCount++] = UndoEntry{section, Copy_GEN3D(&before)};
}

// The copy taken before the section was closed, as a tracked object of the command; NULL when there is none.
GEN3D* popUndo(const GEN3D* section) {
    for (int32_t i = gUndoCount - 1; i >= 0; --i) {
        if (gUndo[i].section != section) continue;
        GEN3D* restored = Copy_GEN3D(gUndo[i].copy);
        {
            SafeBracket safe;
            Free_GEN3D(gUndo[i].copy);
        }
        for (int32_t j = i; j + 1 < gUndoCount; ++j) gUndo[j] = gUndo[j + 1];
        --gUndoCount;
        return restored;
    }
    return nullptr;
}

int32_t leafIndexOf(const GEN3D& section) {
    return section.mesh.uCount;
}

// ---------------------------------------------------------------- section arrays

int32_t arrayCount(GEN3D** array) {
    return entryCount(array);
}

void appendTo(GEN3D**& array, GEN3D* section) {
    const int32_t n = arrayCount(array);
    array = static_cast<GEN3D**>(Realloc(array, (n + 2) * static_cast<int32_t>(sizeof(GEN3D*))));
    array[n] = section;
    array[n + 1] = nullptr;
}

void removeAt(GEN3D**& array, int32_t at) {
    const int32_t n = arrayCount(array);
    for (int32_t i = at; i < n; ++i) array[i] = array[i + 1];
    if (n - 1 == 0) {
        Free(array);
        array = nullptr;
    }
}

// ---------------------------------------------------------------- listing

// Which of a patch's four borders are sections: the seam of a closed direction is not, nor a border collapsed to
// a pole across it.
void patchBorders(const Patch_NURBS* patch, bool keep[4]) {
    const bool closedU = Egalite_U0_U1(patch), closedV = Egalite_V0_V1(patch);
    for (int32_t b = 0; b < 4; ++b) keep[b] = true;
    auto collapsed = [&](int32_t b) { return Frontieres_Degenerees(patch, b == 0, b == 1, b == 2, b == 3); };
    if (closedU) {
        keep[0] = keep[1] = false;
        for (int32_t b : {2, 3})
            if (collapsed(b)) keep[b] = false;
    }
    if (closedV) {
        keep[2] = keep[3] = false;
        for (int32_t b : {0, 1})
            if (collapsed(b)) keep[b] = false;
    }
}

void listSections(GEN3D& node, int32_t& leaf, GEN3D**& result) {
    if (isGroup(node)) {
        for (GEN3D* child : children(node)) listSections(*child, leaf, result);
        return;
    }
    const int32_t index = leaf++;
    if (!isShapeOrCurve(node) || (node.flags & GEN3D_OPEN)) return;
    GEN3D** borders = Cree_ligne3d_bord(&node, nullptr, 0);
    if (borders == nullptr) return;
    bool keep[4] = {true, true, true, true};
    const Patch_NURBS* patch = isShape(node) ? node.mesh.patch : nullptr;
    if (patch) patchBorders(patch, keep);
    for (int32_t b = 0; borders[b]; ++b) {
        GEN3D* section = borders[b];
        if (patch && (b > 3 || !keep[b])) {
            Free_GEN3D(section);
            continue;
        }
        section->mesh.uCount = index;
        if (patch) section->mesh.pointsPerRow = b;
        appendTo(result, section);
    }
    Free(borders);
}

// ---------------------------------------------------------------- closing

// A facet over the section's points, as dataAddFaceInRep3D adds it (each point the first equal point of the mesh,
// else a new point; the sides that are no edge yet become edges, in order), with the points found through a grid
// and the edges through a set, so that a cap of many points costs what its points and the mesh's do.
void addCapFacet(GEN3D& shape, const GEN3D& section) {
    REP3D& mesh = shape.mesh;
    const int32_t n = section.mesh.pointCount;
    // Only points within the tolerance of the section's box can be its points.
    POINT3D low{kHugeFloat, kHugeFloat, kHugeFloat}, high{-kHugeFloat, -kHugeFloat, -kHugeFloat};
    for (int32_t k = 0; k < n; ++k)
        for (int axis = 0; axis < 3; ++axis) {
            const float v = component(section.mesh.points[k], axis);
            component(low, axis) = std::fmin(component(low, axis), v);
            component(high, axis) = std::fmax(component(high, axis), v);
        }
    const auto nearBox = [&](const POINT3D& p) {
        for (int axis = 0; axis < 3; ++axis)
            if (double(component(p, axis)) <= double(component(low, axis)) - kPointTolerance ||
                double(component(p, axis)) >= double(component(high, axis)) + kPointTolerance)
                return false;
        return true;
    };
    Scratch<uint8_t> candidate(countOf(mesh.pointCount), 0);
    PointGrid grid(kPointTolerance);
    for (int32_t i = 0; i < mesh.pointCount; ++i)
        if (nearBox(mesh.points[i])) {
            candidate[i] = 1;
            grid.add(mesh.points[i], i);
        }
    Scratch<int32_t> indices(countOf(n));
    Scratch<POINT3D> added;
    for (int32_t k = 0; k < n; ++k) {
        const POINT3D& p = section.mesh.points[k];
        int32_t index = grid.find(p);
        if (index < 0) {
            index = mesh.pointCount + static_cast<int32_t>(added.size());
            added.push_back(p);
            grid.add(p, index);
        }
        indices[k] = index;
    }
    const int32_t first = mesh.pointCount;
    if (!added.empty()) {
        resizePoints(shape, first + static_cast<int32_t>(added.size()));
        for (size_t i = 0; i < added.size(); ++i) mesh.points[first + static_cast<int32_t>(i)] = added[i];
    }
    FacetListBuilder list(mesh);
    list.add(n, indices.data());
    list.finish(mesh);
    const auto key = [](int32_t a, int32_t b) {
        return a < b ? uint64_t(uint32_t(a)) << 32 | uint32_t(b) : uint64_t(uint32_t(b)) << 32 | uint32_t(a);
    };
    Scratch<uint64_t> known;
    known.reserve(countOf(mesh.edgeCount));
    for (const EDGE& e : edges(std::as_const(mesh)))
        if (e.first >= 0 && e.first < first && e.second >= 0 && e.second < first && candidate[e.first] &&
            candidate[e.second])
            known.push_back(key(e.first, e.second));
    std::sort(known.begin(), known.end());
    // The new sides in facet order, each once (a side the facet walks twice, a bridge, makes one edge).
    struct NewSide {
        uint64_t key;
        int32_t order;
    };
    Scratch<NewSide> fresh;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t a = indices[k], b = indices[(k + 1) % n];
        if (a != b && !std::binary_search(known.begin(), known.end(), key(a, b))) fresh.push_back({key(a, b), k});
    }
    std::sort(fresh.begin(), fresh.end(),
              [](const NewSide& x, const NewSide& y) { return x.key != y.key ? x.key < y.key : x.order < y.order; });
    Scratch<uint8_t> firstOfSide(countOf(n), 0);
    for (size_t i = 0; i < fresh.size(); ++i)
        if (i == 0 || fresh[i].key != fresh[i - 1].key) firstOfSide[fresh[i].order] = 1;
    Scratch<EDGE> sides;
    for (int32_t k = 0; k < n; ++k)
        if (firstOfSide[k]) sides.push_back(EDGE{indices[k], indices[(k + 1) % n]});
    if (!sides.empty()) {
        const int32_t at = mesh.edgeCount;
        resizeEdges(shape, at + static_cast<int32_t>(sides.size()));
        for (size_t i = 0; i < sides.size(); ++i) mesh.edges[at + static_cast<int32_t>(i)] = sides[i];
    }
}

GEN3D* Fermer_Section_REP3D(const GEN3D& owner, const GEN3D& section) {
    GEN3D* s = Copy_GEN3D(&owner);
    GEN3D* result = s;
    if (isShape(owner) && owner.mesh.patch != nullptr) {
        const int32_t b = section.mesh.pointsPerRow;
        GEN3D* capped = Fermer_Patch_REP3D(s, b == 0, b == 1, b == 2, b == 3);
        pushUndo(&section, *s);
        if (capped != nullptr) {
            Free_GEN3D(s);
            result = capped;
        }
        Update_Box_GEN3D(result);
    } else {
        if (isCurve(*s)) s->flags = (s->flags & ~(GEN3D_CURVE | GEN3D_OPEN)) | GEN3D_SHAPE;
        addCapFacet(*s, section);
        orientFacetsFromFirst(s);
    }
    reproject(result);
    return result;
}

// The tree with its leaf `index` replaced (the replacement consumed), or the replacement for a non-group tree.
GEN3D* withLeafReplaced(GEN3D* tree, GEN3D* replacement, int32_t index) {
    if (!isGroup(*tree)) return replacement;
    return dataReplaceREP3DinGroup(tree, replacement, index);
}

double screenDistance(const GEN3D& section, const int32_t* point) {
    if (point == nullptr || GET_VIEW() == nullptr) return 0;
    POINT3D centre;
    GC_GEN3D(&centre, &section);
    PROJPOINT screen;
    Project_POINT3D(&screen, &centre);
    const double dx = double(screen.x) - point[0], dy = double(screen.y) - point[1];
    return std::floor(std::sqrt(dx * dx + dy * dy));
}

// The last facet of a closed mesh taken off again; a curve closed into its only facet becomes a curve again.
GEN3D* reopened(const GEN3D& owner, const GEN3D& section) {
    GEN3D* copy = Copy_GEN3D(&owner);
    REP3D& mesh = copy->mesh;
    if (!isShape(*copy) || mesh.facetCount <= 0) return copy;
    const int32_t span = section.mesh.pointCount + 1;
    mesh.facetListLength = mesh.facetListLength >= span ? mesh.facetListLength - span : 0;
    --mesh.facetCount;
    if (mesh.facetCount == 0) {
        Free(mesh.facets);
        mesh.facets = nullptr;
        mesh.facetListLength = 0;
        copy->flags = (copy->flags & ~GEN3D_SHAPE) | GEN3D_CURVE;
    }
    Free(mesh.breaks);
    mesh.breaks = nullptr;
    Cree_aretes_forme(copy);
    Update_Box_GEN3D(copy);
    return copy;
}

GEN3D* closeAllInTree(GEN3D& node, int32_t& leaf, GEN3D** open) {
    if (isGroup(node)) {
        Scratch<GEN3D*> members;
        for (GEN3D* child : children(node)) members.push_back(closeAllInTree(*child, leaf, open));
        members.push_back(nullptr);
        GEN3D* group = Group_GEN3D(members.data());
        for (GEN3D* member : members)
            if (member) Free_GEN3D(member);
        return group;
    }
    const int32_t index = leaf++;
    GEN3D* result = Copy_GEN3D(&node);
    if (!isShapeOrCurve(node)) return result;
    if (isShape(node) && node.mesh.patch != nullptr) {
        for (int32_t i = 0; open && open[i]; ++i) {
            if (leafIndexOf(*open[i]) != index) continue;
            GEN3D* next = Fermer_Section_REP3D(*result, *open[i]);
            Free_GEN3D(result);
            result = next;
        }
        return result;
    }
    // Closing the sections one after the other orients the whole mesh after each cap. A consistent orientation
    // from facet 0 is one and the same whichever caps came first, so every cap goes on and the mesh is oriented
    // once: the result of the closings in turn, at the cost of one.
    int32_t caps = 0;
    for (int32_t i = 0; open && open[i]; ++i) {
        if (leafIndexOf(*open[i]) != index) continue;
        if (isCurve(*result)) result->flags = (result->flags & ~(GEN3D_CURVE | GEN3D_OPEN)) | GEN3D_SHAPE;
        addCapFacet(*result, *open[i]);
        ++caps;
    }
    if (caps > 0) {
        orientFacetsFromFirst(result);
        reproject(result);
    }
    return result;
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

GEN3D** getOpenSections(GEN3D* tree) {
    freeUndoList();
    if (tree == nullptr) return nullptr;
    GEN3D** result = nullptr;
    int32_t leaf = 0;
    listSections(*tree, leaf, result);
    return result;
}

GEN3D* closeNearestSection(GEN3D* tree, GEN3D*** open, GEN3D*** closed, const int32_t* point) {
    if (tree == nullptr) return nullptr;
    if (open == nullptr || closed == nullptr || arrayCount(*open) == 0) return Copy_GEN3D(tree);
    double best = kHugeFloat;
    int32_t chosen = 0;
    for (int32_t i = 0; (*open)[i]; ++i) {
        const double d = screenDistance(*(*open)[i], point);
        if (d < best) {
            best = d;
            chosen = i;
        }
    }
    GEN3D* section = (*open)[chosen];
    const int32_t index = leafIndexOf(*section);
    GEN3D* owner = findREP3DbyIndex(tree, index);
    if (owner == nullptr) return Copy_GEN3D(tree);
    GEN3D* result = withLeafReplaced(tree, Fermer_Section_REP3D(*owner, *section), index);
    removeAt(*open, chosen);
    appendTo(*closed, section);
    return result;
}

GEN3D* uncloseLastSection(GEN3D* tree, GEN3D*** open, GEN3D*** closed) {
    if (tree == nullptr) return nullptr;
    if (open == nullptr || closed == nullptr || arrayCount(*closed) == 0) return Copy_GEN3D(tree);
    const int32_t last = arrayCount(*closed) - 1;
    GEN3D* section = (*closed)[last];
    const int32_t index = leafIndexOf(*section);
    GEN3D* owner = findREP3DbyIndex(tree, index);
    if (owner == nullptr) return Copy_GEN3D(tree);
    // A capped patch comes back as the copy taken before its capping; a patch whose copy is not there is left
    // as it is; any other closing loses its facet again.
    GEN3D* restored = popUndo(section);
    if (restored == nullptr && isShape(*owner) && owner->mesh.patch != nullptr) return Copy_GEN3D(tree);
    if (restored == nullptr) restored = reopened(*owner, *section);
    GEN3D* result = withLeafReplaced(tree, restored, index);
    removeAt(*closed, last);
    appendTo(*open, section);
    return result;
}

GEN3D* closeAllSections(GEN3D* tree, GEN3D*** open, GEN3D*** closed) {
    if (tree == nullptr) return nullptr;
    GEN3D** sections = open ? *open : nullptr;
    int32_t leaf = 0;
    // With nothing open the tree is copied as it stands (a group of one member stays a group).
    GEN3D* result = arrayCount(sections) == 0 ? Copy_GEN3D(tree) : closeAllInTree(*tree, leaf, sections);
    if (open && closed) {
        for (int32_t i = 0; sections && sections[i]; ++i) appendTo(*closed, sections[i]);
        Free(*open);
        *open = nullptr;
    }
    return result;
}

void freeOpenSections(GEN3D*** open, GEN3D*** closed) {
    for (GEN3D*** list : {open, closed}) {
        if (list == nullptr || *list == nullptr) continue;
        for (int32_t i = 0; (*list)[i]; ++i) Free_GEN3D((*list)[i]);
        Free(*list);
        *list = nullptr;
    }
    freeUndoList();
}
