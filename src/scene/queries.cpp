// Flat queries over object trees (nodes, points, edges and facets in pre-order) and small shape edits.
#include <algorithm>
#include <cstring>
#include <utility>

#include "dalvex/geometry.h"
#include "dalvex/host.h"
#include "dalvex/messages.h"
#include "dalvex/scene.h"
#include "dalvex/selection.h"
#include "dalvex/topology.h"
#include "geometry/vector.h"
#include "runtime/message_ids.h"
#include "scene/backward.h"
#include "scene/builders.h"
#include "scene/hash_index.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"
#include "scene/mesh_check.h"
#include "scene/objects.h"
#include "scene/registry.h"
#include "scene/walk.h"

namespace dalvex {

namespace {

// Running counters of the point and facet searches (module-wide, as the searches always kept them).
int32_t gSearchCount = 0;

// Reads the mark of selectable point i, numbered as in selectableCount, so i must lie below that
// count.
bool nodeSelected(const GEN3D& node, int32_t i) {
    return (markOf(node, i) & OCCUR_SELECTED) != 0;
}

// Appends the matching nodes of one tree in walk order. The callback returns false, so the walk
// never stops early. Take the returned array in place of the one passed in, since appending may
// hand back another block; count and room carry its state from one tree to the next.
template <typename Pred>
GEN3D** collect(GEN3D* tree, Pred&& pred, GEN3D** array, int32_t& count, int32_t& room) {
    walkTree(tree, [&](GEN3D* node) {
        if (pred(*node)) array = appendObject(array, count, room, node);
        return false;
    });
    return array;
}

// Runs one growing array through the trees in list order, then has it cut to its entries. With no
// match, or an empty list, the result is NULL rather than an array holding only the terminator.
template <typename Pred>
GEN3D** collectAll(GEN3D* const* objects, Pred&& pred) {
    int32_t count = 0, room = 0;
    GEN3D** array = nullptr;
    for (GEN3D* tree : entries(objects)) array = collect(tree, pred, array, count, room);
    return finishObjectArray(array, count);
}

// Adds up fn over the nodes of the tree, the root included. The result is an int32_t, so the sum
// must fit in one.
template <typename Fn>
int32_t sumOver(const GEN3D* tree, Fn&& fn) {
    int32_t total = 0;
    walkTree(tree, [&](const GEN3D* node) {
        total += fn(*node);
        return false;
    });
    return total;
}

// A later date for a changed object: the clock, or one tick past the old date when the clock is not later (the
// dates wrap, so "later" is decided on the difference).
uint32_t laterDate(uint32_t old) {
    const uint32_t now = devClock();
    // The signed difference keeps the test right across the wrap: with old 0xFFFFFFFF and now 5,
    // now - old is 6, so 5 counts as later. With now equal to old the difference is 0 and the
    // result is old + 1, so two changes within one clock tick still get different dates.
    return static_cast<int32_t>(now - old) > 0 ? now : old + 1;
}

// An entry is its point count followed by that many point indices. The first index stays in place
// and the rest turn round: {4, a, b, c, d} becomes {4, a, d, c, b}. This reverses the winding
// while the facet keeps its starting point. Entries of two points or fewer stay as they are.
void reverseFacet(int32_t* entry) {
    const int32_t n = entry[0];
    if (n > 2) std::reverse(entry + 2, entry + 1 + n);
}

// Tells by address alone whether the pointer falls inside the shape's facet list. It does not
// prove that the pointer is the start of an entry; dataGetIndexFacet compares the starts for that.
bool ownsEntry(const GEN3D& shape, const int32_t* facet) {
    const REP3D& mesh = shape.mesh;
    return mesh.facets != nullptr && facet >= mesh.facets && facet < mesh.facets + mesh.facetListLength;
}

// Hands the node and the blocks of its mesh to fn, one by one. The node is read after it has
// itself been passed, and what fn returns is ignored, so fn must leave the memory readable and at
// the same address. It must also accept NULL, since a mesh need not have all these arrays.
void moveBlocks(GEN3D& node, void* (*fn)(void*)) {
    fn(&node);
    if (!isShapeOrCurve(node)) return;
    REP3D& mesh = node.mesh;
    fn(mesh.breaks);
    fn(mesh.points);
    fn(mesh.projected);
    fn(mesh.edges);
    fn(mesh.facets);
    Validate_NURBS(mesh.nurbs, fn);
    Validate_PATCH_NURBS(mesh.patch, fn);
    // Any mark array moves, with or without selected points: one left behind would be freed by a flush.
    fn(mesh.selection.marks);
}

// The shape holding global facet n; the facets of the shapes before it are left counted in gSearchCount.
GEN3D* shapeOfFacet(GEN3D* tree, int32_t n) {
    // With shapes of 6 and 4 facets and n = 7, the first shape fails 7 - 0 < 6 and raises the
    // counter to 6; the second passes 7 - 6 < 4. The caller then gets the facet's number within
    // the shape as n - gSearchCount, here 1, and must read it before another search resets the
    // counter.
    gSearchCount = 0;
    GEN3D* found = nullptr;
    if (n < 0) return nullptr;
    walkTree(tree, [&](GEN3D* node) {
        if (!isShape(*node)) return false;
        if (n - gSearchCount < node->mesh.facetCount) {
            found = node;
            return true;
        }
        gSearchCount += node->mesh.facetCount;
        return false;
    });
    return found;
}

// Takes a block out of the table that gGarbage points to at the time of the call; NULL passes
// through.
void* dropFromCurrent(void* block) {
    return block == nullptr ? nullptr : garbyFree(block);
}
// Enters a block in the table that gGarbage points to at the time of the call; NULL passes
// through.
void* addToCurrent(void* block) {
    return block == nullptr ? nullptr : garbyAlloc(block);
}

// Drops the arrays and sets pointers and counts to zero together, so that no count is left
// describing a freed array. The records in mesh.nurbs and mesh.patch are not touched.
void emptyMesh(GEN3D& shape) {
    REP3D& mesh = shape.mesh;
    freeOwned(mesh.points);
    freeOwned(mesh.edges);
    freeOwned(mesh.facets);
    freeOwned(mesh.projected);
    freeOwned(mesh.breaks);
    freeOwned(mesh.selection.marks);
    mesh.points = nullptr;
    mesh.edges = nullptr;
    mesh.facets = nullptr;
    mesh.projected = nullptr;
    mesh.breaks = nullptr;
    mesh.selection = {0, nullptr};
    mesh.pointCount = mesh.edgeCount = mesh.facetCount = mesh.facetListLength = 0;
}

}  // namespace

}  // namespace dalvex

using namespace dalvex;

GEN3D* Find_GEN3DById(int32_t id) {
    // Only the objects registered with the current window are searched. An unknown id tries to
    // raise an error; where that call returns, the caller gets NULL and has to test for it.
    GEN3D* found = findRegistered(gWindow, id);
    if (found == nullptr) garbyTryToRaise(msgGetMessage(kObjectNotFound));
    return found;
}

// Compares the creation date, not the date of the last change, and accepts a node of whatever
// kind. When several nodes share the date, the first in scene and walk order wins; NULL when none
// has it.
GEN3D* dataGetShapeByDate(uint32_t date) {
    GEN3D* found = nullptr;
    for (GEN3D* tree : entries(gWindow->scene))
        if (walkTree(tree, [&](GEN3D* node) {
                if (node->created != date) return false;
                found = node;
                return true;
            }))
            break;
    return found;
}

// The decor list ends at decorCount or at its first NULL entry, whichever comes first. One shown
// object is enough.
bool dataDecorIsVisible(void) {
    for (int32_t i = 0; gWindow->decor != nullptr && i < gWindow->decorCount && gWindow->decor[i] != nullptr; ++i)
        if ((gWindow->decor[i]->flags & GEN3D_SHOWN) != 0) return true;
    return false;
}

// Not the opposite of dataDecorIsVisible: it asks whether at least one decor object is hidden.
// With one shown and one hidden object both return true, and with no decor both return false.
bool dataDecorIsNotVisible(void) {
    for (int32_t i = 0; gWindow->decor != nullptr && i < gWindow->decorCount && gWindow->decor[i] != nullptr; ++i)
        if ((gWindow->decor[i]->flags & GEN3D_SHOWN) == 0) return true;
    return false;
}

GEN3D** dataGetAllGEN3D(GEN3D* tree) {
    // Wraps the single tree as a NULL-terminated list, the form collectAll reads.
    GEN3D* one[2] = {tree, nullptr};
    return collectAll(one, [](const GEN3D&) { return true; });
}

GEN3D** dataGetGEN3DArray(GEN3D* const* objects) {
    return objects == nullptr ? nullptr : collectAll(objects, [](const GEN3D&) { return true; });
}

GEN3D** dataGetAllShapes(GEN3D* tree) {
    GEN3D* one[2] = {tree, nullptr};
    return collectAll(one, [](const GEN3D& n) { return isShapeOrCurve(n); });
}

GEN3D** dataGetShapesArray(GEN3D* const* objects) {
    return objects == nullptr ? nullptr : collectAll(objects, [](const GEN3D& n) { return isShapeOrCurve(n); });
}

int32_t dataGetNumShapes(const GEN3D* tree) {
    return sumOver(tree, [](const GEN3D& n) { return isShapeOrCurve(n) ? 1 : 0; });
}

// Counts selectable points on nodes of every kind, whereas the edge count takes only shapes and
// curves and the facet count only shapes.
int32_t dataGetNumPoints(const GEN3D* tree) {
    return sumOver(tree, [](const GEN3D& n) { return selectableCount(n); });
}

int32_t dataGetNumShapeEdges(const GEN3D* tree) {
    return sumOver(tree, [](const GEN3D& n) { return isShapeOrCurve(n) ? n.mesh.edgeCount : 0; });
}

int32_t dataGetNumFacets(const GEN3D* tree) {
    return sumOver(tree, [](const GEN3D& n) { return isShape(n) ? n.mesh.facetCount : 0; });
}

// Counts first, allocates once, then copies the points in walk order. The result holds copies, so
// changing them leaves the tree alone. Without points the result is NULL and the count 0.
POINT3D* dataGetAllVertex(const GEN3D* tree, int32_t* count) {
    const int32_t n = dataGetNumPoints(tree);
    if (count != nullptr) *count = n;
    if (n == 0) return nullptr;
    auto* result = static_cast<POINT3D*>(Alloc(n, sizeof(POINT3D)));
    int32_t at = 0;
    walkTree(const_cast<GEN3D*>(tree), [&](GEN3D* node) {
        const int32_t here = selectableCount(*node);
        for (int32_t i = 0; i < here; ++i)
            if (const POINT3D* p = selectablePoint(*node, i)) result[at++] = *p;
        return false;
    });
    // The count is set again because nodes whose selectablePoint gave NULL were skipped, which can
    // leave fewer points than were allocated for.
    if (count != nullptr) *count = at;
    return result;
}

int32_t dataGetNumPointsOccur(const GEN3D* tree) {
    // With nothing selected in the tree, all points count. Once something is selected anywhere, a
    // node without selected points adds nothing.
    if (!dataGroupHasOccur(tree)) return dataGetNumPoints(tree);
    return sumOver(tree, [](const GEN3D& n) {
        int32_t selected = 0;
        for (int32_t i = 0, m = selectableCount(n); i < m; ++i) selected += nodeSelected(n, i) ? 1 : 0;
        return selected;
    });
}

// Gives the addresses of the selected points, or of all points when nothing is selected, and
// through copies their present values in the same order. The addresses point into the objects
// themselves, so they hold only as long as the point arrays are not moved or freed, while the
// values can serve to restore or compare.
POINT3D** dataGetAllVertexOccur(GEN3D* tree, POINT3D** copies, int32_t* count) {
    const bool selection = dataGroupHasOccur(tree);
    const int32_t n = dataGetNumPointsOccur(tree);
    if (count != nullptr) *count = 0;
    if (copies != nullptr) *copies = nullptr;
    if (n == 0) return nullptr;
    auto** addresses = static_cast<POINT3D**>(Alloc(n + 1, sizeof(POINT3D*)));
    auto* values = static_cast<POINT3D*>(Alloc(n, sizeof(POINT3D)));
    int32_t at = 0;
    walkTree(tree, [&](GEN3D* node) {
        // The selection test has to match the one in dataGetNumPointsOccur, which sized both
        // arrays; at < n keeps the writes inside them in any case.
        for (int32_t i = 0, m = selectableCount(*node); i < m && at < n; ++i) {
            if (selection && !nodeSelected(*node, i)) continue;
            POINT3D* p = selectablePoint(*node, i);
            if (p == nullptr) continue;
            addresses[at] = p;
            values[at++] = *p;
        }
        return false;
    });
    if (count != nullptr) *count = at;
    if (copies != nullptr)
        *copies = values;
    else
        Free(values);
    return addresses;
}

// Puts the edges of all shapes and curves into one numbering. If the first node has 8 points, edge
// {0, 1} of the second becomes {8, 9}. Nodes that have points but no edges still move the offset.
EDGE* dataGetAllEdges(const GEN3D* tree, int32_t* count) {
    const int32_t n = dataGetNumShapeEdges(tree);
    if (count != nullptr) *count = n;
    if (n == 0) return nullptr;
    auto* result = static_cast<EDGE*>(Alloc(n, sizeof(EDGE)));
    int32_t at = 0, offset = 0;
    walkTree(tree, [&](const GEN3D* node) {
        if (isShapeOrCurve(*node))
            for (const EDGE& e : edges(node->mesh)) result[at++] = {e.first + offset, e.second + offset};
        // Edges index the combined points of dataGetAllVertex: each node shifts them by the points it gave.
        offset += selectableCount(*node);
        return false;
    });
    return result;
}

// Turns a point of the tree into its number in walk order: the selectable points of the nodes
// before it, plus its index in its own node. Returns -1 when no node claims the point.
int32_t dataGetVertexIndex(const GEN3D* tree, const POINT3D* point) {
    gSearchCount = 0;
    int32_t found = -1;
    walkTree(tree, [&](const GEN3D* node) {
        const int32_t i = occurPointBelongs(node, point);
        if (i >= 0) {
            found = gSearchCount + i;
            return true;
        }
        gSearchCount += selectableCount(*node);
        return false;
    });
    return found;
}

// Numbers only the points of shapes and curves, in walk order; other nodes are passed over without
// counting. A negative or too large n gives NULL. The address points into the object's own
// storage.
POINT3D* dataGetVertexPoint(GEN3D* tree, int32_t n) {
    gSearchCount = 0;
    POINT3D* found = nullptr;
    if (n < 0) return nullptr;
    walkTree(tree, [&](GEN3D* node) {
        if (!isShapeOrCurve(*node)) return false;
        const int32_t here = selectableCount(*node);
        if (n - gSearchCount < here) {
            found = selectablePoint(*node, n - gSearchCount);
            return true;
        }
        gSearchCount += here;
        return false;
    });
    return found;
}

int32_t dataGetIndexFacet(const GEN3D* tree, const int32_t* facet) {
    gSearchCount = 0;
    int32_t found = -1;
    walkTree(tree, [&](const GEN3D* node) {
        if (!isShape(*node)) return false;
        // The address range rules out most shapes cheaply, and only the owner's list is walked.
        // Entries vary in length, so the facet's number can only be found by counting from the
        // start. An address inside the list but not at the start of an entry ends as -1.
        if (ownsEntry(*node, facet)) {
            int32_t k = 0;
            for (ConstFacet f : facets(node->mesh)) {
                if (f.entry == facet) {
                    found = gSearchCount + k;
                    return true;
                }
                ++k;
            }
        }
        gSearchCount += node->mesh.facetCount;
        return false;
    });
    return found;
}

int32_t* dataGetPtrFacet(GEN3D* tree, int32_t n) {
    GEN3D* shape = shapeOfFacet(tree, n);
    if (shape == nullptr) return nullptr;
    // Uses the counter as shapeOfFacet left it, so no other search may come between the two lines.
    int32_t k = n - gSearchCount;
    for (Facet f : facets(shape->mesh))
        if (k-- == 0) return f.entry;
    return nullptr;
}

GEN3D* dataGetFacetShape(GEN3D* tree, int32_t n) {
    return shapeOfFacet(tree, n);
}

// Gives each touched node a date later than its own old one, then invalidates the scene once for
// the whole call. A NULL object changes nothing, the scene included.
void Touch_GEN3D(GEN3D* object, bool recursive) {
    if (object == nullptr) return;
    if (recursive)
        walkTree(object, [](GEN3D* node) {
            node->modified = laterDate(node->modified);
            return false;
        });
    else
        object->modified = laterDate(object->modified);
    _DVEX_dataInvalScene();
}

// Moves the tracking of a whole tree from one table to another without copying the objects. A NULL
// from skips the removal, for blocks no table holds yet; a NULL to leaves the blocks untracked.
// Both passes work through gGarbage, which is why it is switched for each and put back at the end.
GEN3D* garbyValidGEN3D(GEN3D* tree, GarbyTable* from, GarbyTable* to) {
    if (tree == nullptr) return tree;
    GarbyTable* current = gGarbage;
    gGarbage = from;
    if (from != nullptr)
        walkTree(tree, [](GEN3D* node) {
            moveBlocks(*node, dropFromCurrent);
            return false;
        });
    gGarbage = to;
    if (to != nullptr)
        walkTree(tree, [](GEN3D* node) {
            moveBlocks(*node, addToCurrent);
            return false;
        });
    gGarbage = current;
    return tree;
}

int32_t* dataAddFaceInRep3D(GEN3D* shape, const POINT3D* pts, int32_t first, int32_t n) {
    if (shape == nullptr || pts == nullptr || n < 0) return nullptr;
    // The points are checked before the shape is touched, so a refused facet leaves no stray
    // points behind.
    if (!finitePoints(pts + first, n)) return refuseUnsound<int32_t*>(nullptr);
    auto* indices = static_cast<int32_t*>(Alloc(n > 0 ? n : 1, sizeof(int32_t)));
    for (int32_t i = 0; i < n; ++i) indices[i] = Cree_point_forme(shape, &pts[first + i]);
    // The entry's position is kept as an offset because adding the facet may move the list; the
    // address is formed from it afterwards. The returned pointer in turn lasts only until the list
    // moves again.
    const int32_t at = shape->mesh.facetListLength;
    Cree_facette_forme(shape, n, indices);
    Free(indices);
    return shape->mesh.facets + at;
}

// Appends the points as new ones without looking for equal points already in the shape, and reads
// them from pts[0], as the third argument is not used. With 8 points present and n = 3, the new
// entry is {3, 8, 9, 10} and the list grows by 4. It makes no edges itself.
int32_t* dataAddFaceInRep3D2(GEN3D* shape, const POINT3D* pts, int32_t, int32_t n) {
    if (shape == nullptr || pts == nullptr || n < 0) return nullptr;
    if (!finitePoints(pts, n)) return refuseUnsound<int32_t*>(nullptr);
    REP3D& mesh = shape->mesh;
    const int32_t p = mesh.pointCount;
    // The side arrays grow with the points, so that projection and selection never read past them.
    // The facet's room first: the points' count changes only once their side arrays have grown.
    int32_t* entry = reserveFacets(*shape, 1 + n);
    resizePoints(*shape, p + n);
    std::memcpy(mesh.points + p, pts, static_cast<size_t>(n) * sizeof(POINT3D));
    entry[0] = n;
    for (int32_t i = 0; i < n; ++i) entry[1 + i] = p + i;
    mesh.facetListLength += 1 + n;
    ++mesh.facetCount;
    return entry;
}

// Removes facet n, counted from 1, with the points and edges that only it used. Take triangles 0 1
// 2 and 0 2 3 and remove the second: point 3 goes, and edges 2-3 and 3-0 with it, while edge 0-2
// stays because the first triangle still runs along it. Removing the only facet empties the whole
// mesh, wires included.
void dataSubFaceInRep3D(GEN3D* shape, int32_t n) {
    if (shape == nullptr || !isShapeOrCurve(*shape)) return;
    REP3D& mesh = shape->mesh;
    if (n < 1 || n > mesh.facetCount) return;
    if (mesh.facetCount == 1) return emptyMesh(*shape);
    // Cut the entry out of the list, keeping a copy of it.
    int32_t* removed = nullptr;
    int32_t removedSize = 0;
    {
        FacetListBuilder kept;
        int32_t k = 1;
        for (ConstFacet f : facets(std::as_const(mesh))) {
            if (k++ == n) {
                removedSize = f.size() > 0 ? f.size() : 0;
                // The copy is needed because the old list is freed below, while the points and
                // sides of the removed facet are still to be examined.
                removed = static_cast<int32_t*>(Alloc(removedSize + 1, sizeof(int32_t)));
                std::memcpy(removed, f.entry, static_cast<size_t>(removedSize + 1) * sizeof(int32_t));
                continue;
            }
            kept.add(f.size(), f.begin());
        }
        int32_t* const old = mesh.facets;
        mesh.facets = nullptr;
        kept.finish(mesh);
        freeOwned(old);
    }
    const int32_t points = mesh.pointCount;
    // Only the points in use are written here, so the code counts on Alloc returning zeroed bytes,
    // as it does for inRemoved.
    auto* used = static_cast<uint8_t*>(Alloc(points > 0 ? points : 1, 1));
    // The list length is enough for all sides, since a facet with n sides takes n + 1 places in
    // the list.
    scene::KeyIndex sidesUsed(mesh.facetListLength);
    for (ConstFacet f : facets(std::as_const(mesh))) {
        for (int32_t p : f)
            if (p >= 0 && p < points) used[p] = 1;
        for (const Side s : sides(f)) sidesUsed.insert(scene::unorderedKey(s.from, s.to), 0);
    }
    // Only the removed facet's points can go: a point no facet used before (a wire's end) stays.
    auto* inRemoved = static_cast<uint8_t*>(Alloc(points > 0 ? points : 1, 1));
    for (int32_t p : ConstFacet{removed})
        if (p >= 0 && p < points) inRemoved[p] = 1;
    // After this loop used[p] is 0 only for points that the removed facet had and no remaining
    // facet has.
    for (int32_t p = 0; p < points; ++p)
        if (!inRemoved[p]) used[p] = 1;
    Free(inRemoved);
    const auto flagged = [&](int32_t p) { return p >= 0 && p < points && !used[p]; };
    auto* keepEdge = static_cast<uint8_t*>(Alloc(mesh.edgeCount > 0 ? mesh.edgeCount : 1, 1));
    // An edge ending at a point that is about to go must go too, or it would refer to a point that
    // no longer exists.
    for (int32_t e = 0; e < mesh.edgeCount; ++e)
        keepEdge[e] = !flagged(mesh.edges[e].first) && !flagged(mesh.edges[e].second);
    // A side's edge goes exactly when no remaining facet runs along it, in either direction.
    for (const Side s : sides(ConstFacet{removed})) {
        if (flagged(s.from) || flagged(s.to) || sidesUsed.find(scene::unorderedKey(s.from, s.to)) >= 0) continue;
        for (int32_t e = 0; e < mesh.edgeCount; ++e) {
            const EDGE& edge = mesh.edges[e];
            if (keepEdge[e] &&
                ((edge.first == s.from && edge.second == s.to) || (edge.first == s.to && edge.second == s.from))) {
                keepEdge[e] = 0;
                break;
            }
        }
    }
    sidesUsed.release();
    // Edges go before points: keepEdge and the edge ends are still in the old point numbering, and
    // once this is done no edge refers to a point that compactPoints takes out.
    compactEdges(*shape, keepEdge);
    Free(keepEdge);
    Free(removed);
    bool anyFlagged = false;
    for (int32_t p = 0; p < points && !anyFlagged; ++p) anyFlagged = !used[p];
    if (anyFlagged) compactPoints(*shape, used);
    Free(used);
}

void dataUpdateEdges(GEN3D* tree) {
    walkTree(tree, [](GEN3D* node) {
        if (!isShapeOrCurve(*node)) return false;
        sizeProjected(*node);
        Cree_aretes_forme(node);
        return false;
    });
}

// Removes edges that join the same two points, in whichever direction. Returns true only if some
// were removed; otherwise the edges keep their order and direction. After a removal they are
// sorted and run from the larger index to the smaller, so edge numbers noted earlier no longer
// hold.
bool SupprimeAretesDoubles(GEN3D* shape) {
    if (shape == nullptr || shape->mesh.edgeCount < 2) return false;
    REP3D& mesh = shape->mesh;
    const int32_t n = mesh.edgeCount;
    auto* sorted = static_cast<EDGE*>(Alloc(n, sizeof(EDGE)));
    for (int32_t e = 0; e < n; ++e) {
        const EDGE& edge = mesh.edges[e];
        // Putting the larger index first makes {1, 2} and {2, 1} equal, so after sorting they
        // stand side by side.
        sorted[e] = edge.first >= edge.second ? edge : EDGE{edge.second, edge.first};
    }
    std::sort(sorted, sorted + n, [](const EDGE& a, const EDGE& b) { return Compare_EDGE(&a, &b) < 0; });
    int32_t kept = 1;
    // Compares with the last edge kept, not the previous one read, so a run of any length shrinks
    // to one: {2, 1}, {2, 1}, {3, 0} leaves kept = 2.
    for (int32_t e = 1; e < n; ++e)
        if (Compare_EDGE(&sorted[e], &sorted[kept - 1]) != 0) sorted[kept++] = sorted[e];
    if (kept == n) {
        Free(sorted);
        return false;
    }
    EDGE* const old = mesh.edges;
    mesh.edges = placed(*shape, static_cast<EDGE*>(Realloc(sorted, kept * static_cast<int32_t>(sizeof(EDGE)))));
    mesh.edgeCount = kept;
    freeOwned(old);
    // The edges changed order: their break records start again from the default.
    if (mesh.breaks != nullptr) resetBreaks(*shape);
    return true;
}

// facet must be the start of an entry, since its first number is read as the point count. Nothing
// happens unless the address lies in the list of a shape in this tree; the walk ends at that
// shape.
void Invert_Facet_GEN3D(GEN3D* tree, int32_t* facet) {
    if (facet == nullptr) return;
    walkTree(tree, [facet](GEN3D* node) {
        if (!isShape(*node) || !ownsEntry(*node, facet)) return false;
        reverseFacet(facet);
        return true;
    });
}

void Invert_Faces_GEN3D(GEN3D* tree) {
    // Every facet as Invert_Facet_GEN3D takes it: only a shape's facets turn, a curve's stay as they are.
    walkTree(tree, [](GEN3D* node) {
        if (isShape(*node))
            for (Facet f : facets(node->mesh)) reverseFacet(f.entry);
        return false;
    });
}

// Turns shapes by their facets and curves by their point order, in one walk over the tree.
void Invert_GEN3D(GEN3D* tree) {
    walkTree(tree, [](GEN3D* node) {
        if (isShape(*node))
            for (Facet f : facets(node->mesh)) reverseFacet(f.entry);
        else if (isCurve(*node))
            Inverser_courbe(node);
        return false;
    });
}

void Inverser_courbe(GEN3D* curve) {
    if (curve == nullptr || !isShapeOrCurve(*curve)) return;
    REP3D& mesh = curve->mesh;
    if (mesh.nurbs != nullptr) {
        Inverser_NURBS(curve);
        return;
    }
    const int32_t n = mesh.pointCount;
    if (n < 2) return;
    const bool open = (curve->flags & GEN3D_OPEN) != 0;
    // A closed curve keeps its starting point: p0 p1 p2 p3 becomes p0 p3 p2 p1, and edges joining
    // successive points still join neighbours. An open curve turns completely, to p3 p2 p1 p0.
    const int32_t from = open ? 0 : 1;
    // Marks and projected points travel with their points.
    const bool marks = mesh.selection.marks != nullptr && marksFollowPoints(*curve);
    std::reverse(mesh.points + from, mesh.points + n);
    if (mesh.projected != nullptr) std::reverse(mesh.projected + from, mesh.projected + n);
    if (marks) std::reverse(mesh.selection.marks + from, mesh.selection.marks + n);
    if (open)
        for (int32_t j = 0; j < mesh.edgeCount; ++j) mesh.edges[j] = {j, j + 1};
}

// Returns a new curve with n points, adding points along the edges and keeping the old ones. For
// an open curve of 4 points and 3 edges with n = 8, k is 4: each edge gets 1 extra point and the
// longest a second one. That makes 3 starts, 4 extras and the last point, 8 in all.
GEN3D* Fixer_nb_points_courbe(const GEN3D* curve, int32_t n) {
    if (curve == nullptr) return nullptr;
    const REP3D& mesh = curve->mesh;
    const int32_t edgeCount = mesh.edgeCount, pointCount = mesh.pointCount;
    // Nothing to spread: without edges, or asked for fewer points than it has.
    if (edgeCount <= 0 || n < pointCount) return Copy_GEN3D(curve);
    const int32_t k = n - pointCount;
    auto* extra = static_cast<int32_t*>(Alloc(edgeCount, sizeof(int32_t)));
    auto* order = static_cast<int32_t*>(Alloc(edgeCount, sizeof(int32_t)));
    auto* lengths = static_cast<double*>(Alloc(edgeCount, sizeof(double)));
    for (int32_t e = 0; e < edgeCount; ++e) {
        order[e] = e;
        extra[e] = k / edgeCount;
        const EDGE& edge = mesh.edges[e];
        lengths[e] = distance(mesh.points[edge.first], mesh.points[edge.second]);
    }
    // Longest edges first, so the remainder of k goes where the gaps are widest. Equal lengths
    // fall back on the edge number, which makes the result the same on each run.
    std::sort(order, order + edgeCount,
              [&](int32_t a, int32_t b) { return lengths[a] != lengths[b] ? lengths[a] > lengths[b] : a < b; });
    for (int32_t r = 0; r < k % edgeCount; ++r) ++extra[order[r]];
    GEN3D* result = Init_GEN3D(GEN3D_CURVE | (curve->flags & GEN3D_OPEN), curve);
    // One edge fewer than points marks an open chain, whose last point starts no edge and has to
    // be added by itself. In a closed curve each point starts an edge, so nothing is added.
    const bool endWithLast = edgeCount == pointCount - 1;
    // Room for what the edges give: their start points and extra points, and the last point of an open curve.
    resizePoints(*result, edgeCount + k + 1);
    int32_t at = 0;
    for (int32_t e = 0; e < edgeCount; ++e) {
        const POINT3D a = mesh.points[mesh.edges[e].first], b = mesh.points[mesh.edges[e].second];
        result->mesh.points[at++] = a;
        // Spaces the extra points evenly strictly between the ends: 1 extra falls at 1/2, 3 extras
        // at 1/4, 1/2 and 3/4. The cast to double keeps the division from giving 0.
        for (int32_t j = 1; j <= extra[e]; ++j) result->mesh.points[at++] = a + (b - a) * (double(j) / (extra[e] + 1));
    }
    if (endWithLast) result->mesh.points[at++] = mesh.points[pointCount - 1];
    // Gives back the unused place, one for a closed curve, before the edges and the box are made,
    // so that both see only points that were written.
    resizePoints(*result, at);
    result->mesh.pointsPerRow = at;
    Cree_aretes_courbe(result);
    Update_Box_GEN3D(result);
    Free(extra);
    Free(order);
    Free(lengths);
    return result;
}
