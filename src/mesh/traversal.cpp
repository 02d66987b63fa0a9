// Breadth-first traversal of the facets of a mesh over its edges: the ring of facet numbers, the traversal tables
// and the neighbour iteration.
#include <cstring>

#include "dalvex/host.h"
#include "dalvex/memory.h"
#include "dalvex/mesh.h"
#include "dalvex/topology.h"
#include "runtime/message_ids.h"

namespace {

// Allocates at least one element, so n <= 0 still gives a block that can be freed like the others.
int32_t* zeroedInts(int32_t n) {
    auto* ints = static_cast<int32_t*>(Alloc(n > 0 ? n : 1, sizeof(int32_t)));
    std::memset(ints, 0, sizeof(int32_t) * static_cast<size_t>(n > 0 ? n : 1));
    return ints;
}

int32_t* filledInts(int32_t n, int32_t value) {
    int32_t* ints = zeroedInts(n);
    for (int32_t i = 0; i < n; ++i) ints[i] = value;
    return ints;
}

// The neighbour iteration in progress. It is visible to callers only through the slots that nextVoisin returns,
// which is why it is held once for the library: a caller continues an iteration by handing back its slot.
struct NeighbourIteration {
    int32_t sideCount = 0;
    const int32_t* edges = nullptr;
    int32_t slot = 0;
};
// Resuming reads the row loaded by the latest start, so a caller must finish one facet's iteration
// before starting another's.
NeighbourIteration gNeighbours;

constexpr MessageId kTraversalProgress = dalvex::messageId(266, 3);

}  // namespace

extern "C" {

DALVEX_API FIFO* openFIFO(int32_t capacity) {
    if (capacity < 0) capacity = 0;
    auto* fifo = static_cast<FIFO*>(Alloc(1, sizeof(FIFO)));
    fifo->items = fifo->spare1 = fifo->spare2 = nullptr;
    // One element more than the capacity keeps a full ring distinct from an empty one. With
    // capacity 3, three writes leave write at 3 and read at 0; a fourth would bring write back to
    // 0, which reads as empty.
    fifo->items = zeroedInts(capacity + 1);
    fifo->spare1 = zeroedInts(capacity + 1);
    fifo->spare2 = zeroedInts(capacity + 1);
    fifo->capacity = capacity;
    fifo->read = fifo->write = 0;
    return fifo;
}

DALVEX_API void closeFIFO(FIFO* fifo) {
    if (fifo == nullptr) return;
    Free(fifo->items);
    Free(fifo->spare1);
    Free(fifo->spare2);
    Free(fifo);
}

// There is no test for a full ring: the caller must keep at most capacity values waiting.
DALVEX_API void writeFIFO(FIFO* fifo, int32_t value) {
    fifo->items[fifo->write] = value;
    if (++fifo->write > fifo->capacity) fifo->write = 0;
}

// Call isEmptyFIFO first, since an empty ring still yields a value and moves read past write.
DALVEX_API int32_t readFIFO(FIFO* fifo) {
    const int32_t value = fifo->items[fifo->read];
    if (++fifo->read > fifo->capacity) fifo->read = 0;
    return value;
}

DALVEX_API bool isEmptyFIFO(const FIFO* fifo) {
    return fifo->read == fifo->write;
}

DALVEX_API TablesParcours* prepareTablesParcours(GEN3D* mesh) {
    auto* tables = static_cast<TablesParcours*>(Alloc(1, sizeof(TablesParcours)));
    std::memset(tables, 0, sizeof(TablesParcours));
    const int32_t facetCount = mesh->mesh.facetCount, edgeCount = mesh->mesh.edgeCount;
    tables->facetCount = facetCount;
    tables->edgeCount = edgeCount;
    tables->facets = Cree_tab_Facettes(mesh);
    tables->sideCounts = Cree_facettes_nbaretes(mesh);
    int32_t** vertexEdges = Cree_pts_aretes(mesh);
    tables->facetEdges = Cree_fac_aretes(mesh, vertexEdges);
    tables->edgeFacets = Cree_aretes_facettes(mesh, vertexEdges);
    // The point-to-edge table serves only to build the two tables above.
    FreeDblArray(reinterpret_cast<void**>(vertexEdges), mesh->mesh.pointCount);
    tables->parent = filledInts(facetCount, -1);
    tables->parentSlot = filledInts(facetCount, -1);
    tables->parentEdge = filledInts(facetCount, -1);
    return tables;
}

DALVEX_API void libereTablesParcours(TablesParcours* tables, GEN3D*) {
    if (tables == nullptr) return;
    Free(tables->facets);
    Free(tables->sideCounts);
    // The row count comes from the tables themselves, so the mesh argument is not needed.
    FreeDblArray(reinterpret_cast<void**>(tables->facetEdges), tables->facetCount);
    Free(tables->edgeFacets);
    Free(tables->parent);
    Free(tables->parentSlot);
    Free(tables->parentEdge);
    Free(tables);
}

// Pass previous = -1 to start on facet f, then the returned slot to continue. At the end both the
// result and the slot are -1, so handing that slot back starts again.
DALVEX_API int32_t nextVoisin(int32_t f, int32_t previous, int32_t* slot, int32_t* edge, TablesParcours* tables,
                              const uint8_t* borders) {
    if (previous < 0) {
        gNeighbours.sideCount = tables->sideCounts[f];
        gNeighbours.edges = tables->facetEdges[f];
        gNeighbours.slot = 0;
    } else {
        gNeighbours.slot = previous + 1;
    }
    for (; gNeighbours.slot < gNeighbours.sideCount; ++gNeighbours.slot) {
        const int32_t signedEdge = gNeighbours.edges[gNeighbours.slot];
        // A side from a point to itself has no edge (signed number 0): it leads nowhere.
        if (signedEdge == 0) continue;
        // Edge numbers are stored from 1 with a sign: 5 and -5 both mean edge 4.
        const int32_t e = (signedEdge > 0 ? signedEdge : -signedEdge) - 1;
        if (e >= tables->edgeCount || (borders != nullptr && borders[e] == 1)) continue;
        const int32_t first = tables->edgeFacets[2 * e];
        // Takes the facet across the edge: for the pair (2, 7), f = 2 gives 7 and f = 7 gives 2. A
        // pair (2, -1) has nothing across and is skipped.
        const int32_t neighbour = first == f ? tables->edgeFacets[2 * e + 1] : first;
        if (neighbour < 0) continue;
        *slot = gNeighbours.slot;
        *edge = e;
        return neighbour;
    }
    *slot = -1;
    return -1;
}

// Returns the number of facets accepted. The caller supplies an empty fifo and prepared marks: 0
// is free, and accepted facets receive 1, 2, 3 in visiting order.
DALVEX_API int32_t ExplorerConnexe(GEN3D* mesh, int32_t start, FACETVISIT visit, FACETCHANGE user, FIFO* fifo,
                                   int32_t* marks, TablesParcours* tables, int32_t stop, const uint8_t* borders) {
    _DVEX_InitWait(kTraversalProgress, 0, 0, 0);
    writeFIFO(fifo, start);
    tables->parent[start] = -1;
    tables->parentSlot[start] = -1;
    int32_t count = 0;
    while (!isEmptyFIFO(fifo)) {
        _DVEX_DoWait(0);
        const int32_t b = readFIFO(fifo);
        // A refused facet gets no number and its neighbours are not reached through it. The visit
        // runs before the neighbour iteration starts, so it may use nextVoisin itself.
        if (visit != nullptr && !visit(mesh, b, tables, user)) continue;
        marks[b] = ++count;
        int32_t slot = -1, edge = -1;
        for (int32_t c = nextVoisin(b, -1, &slot, &edge, tables, borders); c >= 0;
             c = nextVoisin(b, slot, &slot, &edge, tables, borders)) {
            // Marks below -1 are free too, except the one that stop names: stop = 1 bars facets
            // marked -3, while -2 and -4 can be entered.
            if (marks[c] == 0 || (marks[c] < -1 && marks[c] != -2 - stop)) {
                writeFIFO(fifo, c);
                tables->parent[c] = b;
                tables->parentSlot[c] = slot;
                tables->parentEdge[c] = edge;
                // Marks the facet as waiting, so a second neighbour neither queues it again nor
                // replaces its parent, which stays the facet that reached it first.
                marks[c] = -1;
            }
        }
    }
    _DVEX_CloseWait();
    return count;
}
}
