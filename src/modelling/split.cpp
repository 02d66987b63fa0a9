// The edge-connected parts of a mesh, each a mesh of its own.
#include "dalvex/containers.h"
#include "dalvex/memory.h"
#include "dalvex/modelling.h"
#include "dalvex/scene.h"
#include "dalvex/topology.h"
#include "garbymgr/guards.h"
#include "garbymgr/scratch.h"
#include "mesh/modelling_internal.h"
#include "runtime/message_ids.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"

using namespace dalvex;

namespace {

// Cuts shapes into their edge-connected parts and hands each part back as a new mesh. labelParts
// floods across shared edges and numbers the facets, and splitMesh sorts them by number and builds
// one piece per part with its own compact point list. splitTree walks groups and gathers the
// pieces of all shapes into one list, which Split_GEN3D returns as an array and Split_Group_GEN3D
// as a group. The source object is only read.
inline constexpr MessageId kSplitSearchProgress = messageId(34, 3);
inline constexpr MessageId kSplitBuildProgress = messageId(35, 3);

// Labels every facet with its part number (1, 2, ...) in the order of each part's first facet; a part reaches
// through the edges that at least two facets share. Answers the number of parts.
int32_t labelParts(const GEN3D& mesh, Scratch<int32_t>& labels, Scratch<int32_t>& sizes) {
    const int32_t facetCount = mesh.mesh.facetCount;
    int32_t** facetEdges = nullptr;
    int32_t** edgeFacets = nullptr;
    // Both tables hold rows that start with a count: a facet's edges, and an edge's facets. They
    // belong to this function, which frees them at the end.
    Voisinage_aretes_facettes(&mesh, &facetEdges, &edgeFacets);
    labels.assign(countOf(facetCount), 0);
    // Slot 0 is a filler, so that sizes can be indexed by part number, which starts at 1.
    sizes.assign(1, 0);
    Scratch<int32_t> stack;
    int32_t parts = 0;
    {
        ProgressDisplay progress(facetCount, kSplitSearchProgress);
        for (int32_t f = 0; f < facetCount; ++f) {
            if (labels[f] != 0) continue;
            progress.step(f);
            const int32_t part = ++parts;
            sizes.push_back(0);
            labels[f] = part;
            stack.push_back(f);
            // An explicit stack: the reach is as deep as the part is large.
            while (!stack.empty()) {
                const int32_t g = stack.back();
                stack.pop_back();
                const int32_t* row = facetEdges[g];
                // The facet's length in a facet list, its corners plus the count slot: 5 for a
                // quad. splitMesh reserves by this sum.
                sizes[part] += row[0] + 1;
                for (int32_t k = 1; k <= row[0]; ++k) {
                    const int32_t e = row[k];
                    // An edge with a single facet is a border and leads nowhere.
                    if (e < 0 || edgeFacets[e][0] < 2) continue;
                    for (int32_t j = 1; j <= edgeFacets[e][0]; ++j) {
                        const int32_t h = edgeFacets[e][j];
                        // Labelling at the push, not at the pop, lets a facet enter the stack only
                        // once.
                        if (labels[h] == 0) {
                            labels[h] = part;
                            stack.push_back(h);
                        }
                    }
                }
            }
        }
    }
    for (int32_t** table : {facetEdges, edgeFacets}) {
        if (table == nullptr) continue;
        Free(table[0]);
        Free(table);
    }
    return parts;
}

void splitMesh(const GEN3D& mesh, Scratch<GEN3D*>& out) {
    Scratch<int32_t> labels, sizes;
    const int32_t parts = labelParts(mesh, labels, sizes);
    if (parts == 0) return;
    // The facets bucketed by part, each bucket in source order.
    Scratch<int32_t> first(countOf(parts + 2), 0), order(labels.size());
    Scratch<int32_t> offsets;
    for (int32_t label : labels) ++first[label + 1];
    for (int32_t p = 1; p <= parts + 1; ++p) first[p] += first[p - 1];
    // The write positions move on in a copy, because first must still give the bucket bounds when
    // the pieces are built.
    Scratch<int32_t> fill(first.begin(), first.end());
    // Facets vary in length, so their places in the list are noted once for access by number.
    for (auto it = facets(mesh.mesh).begin(), end = facets(mesh.mesh).end(); it != end; ++it)
        offsets.push_back(it.offset());
    for (std::size_t f = 0; f < labels.size(); ++f) order[fill[labels[f]]++] = int32_t(f);
    // From source point to piece point, -1 while the current part has not met it; used is the way
    // back. A point where two parts merely touch is copied into both pieces.
    Scratch<int32_t> remap(countOf(mesh.mesh.pointCount), -1);
    Scratch<int32_t> used;
    ProgressDisplay progress(parts + 1, kSplitBuildProgress);
    for (int32_t part = 1; part <= parts; ++part) {
        progress.step(part - 1);
        GEN3D* piece = Init_GEN3D(GEN3D_SHAPE, &mesh);
        FacetListBuilder list;
        list.reserve(sizes[part]);
        used.clear();
        for (int32_t k = first[part]; k < first[part + 1]; ++k) {
            const ConstFacet facet{mesh.mesh.facets + offsets[order[k]]};
            int32_t* slots = list.open(facet.size());
            int32_t i = 0;
            for (const int32_t p : facet) {
                // Points are numbered as they are first met: a first facet 7, 9, 4 becomes 0, 1,
                // 2. Points of no facet never reach a piece.
                if (remap[p] < 0) {
                    remap[p] = int32_t(used.size());
                    used.push_back(p);
                }
                slots[i++] = remap[p];
            }
        }
        list.finish(piece->mesh);
        resizePoints(*piece, int32_t(used.size()));
        for (std::size_t i = 0; i < used.size(); ++i) {
            piece->mesh.points[i] = mesh.mesh.points[used[i]];
            remap[used[i]] = -1;  // only the points this part touched are reset
        }
        sizeProjected(*piece);
        // The edges are made anew from the piece's facets, so this has to follow the facet list
        // and the points.
        Cree_aretes_forme(piece);
        Update_Box_GEN3D(piece);
        out.push_back(piece);
    }
}

// Depth first, so pieces follow the order of the tree. A member that is neither group nor shape,
// such as a curve, adds nothing.
void splitTree(const GEN3D& tree, Scratch<GEN3D*>& out) {
    if (isGroup(tree)) {
        for (const GEN3D* child : children(tree)) splitTree(*child, out);
    } else if (isShape(tree)) {
        splitMesh(tree, out);
    }
}

}  // namespace

// Answers NULL when there is no facet to split. The array and its pieces pass to the caller.
extern "C" GEN3D** Split_GEN3D(const GEN3D* object) {
    if (object == nullptr || !(isShape(*object) || isGroup(*object))) return nullptr;
    Scratch<GEN3D*> parts;
    splitTree(*object, parts);
    if (parts.empty()) return nullptr;
    // One slot more than the parts, for the NULL at which Split_Group_GEN3D stops reading.
    auto** array = static_cast<GEN3D**>(Alloc(int32_t(parts.size()) + 1, sizeof(GEN3D*)));
    for (std::size_t i = 0; i < parts.size(); ++i) array[i] = parts[i];
    return array;
}

extern "C" GEN3D* Split_Group_GEN3D(const GEN3D* object) {
    GEN3D** parts = Split_GEN3D(object);
    if (parts == nullptr) return nullptr;
    Scratch<GEN3D*> members;
    for (GEN3D** p = parts; *p; ++p) members.push_back(*p);
    // Only the array goes; the pieces live on as members of the group.
    Free(parts);
    return groupTaking(members);
}
