// The first point shared by two object trees.
#include "dalvex/geometry.h"
#include "dalvex/measures.h"
#include "dalvex/selection.h"
#include "geometry/spatial_index.h"
#include "geometry/vector.h"
#include "scene/mesh.h"

using namespace dalvex;

namespace {

// The search over two trees: a group on either side stands for each of its children in turn (b's children in
// the outer loop when both are groups); each pair of leaves tries b's markable points in order, and for each one
// a's top-level centre first, then a's markable points, the lowest index winning. A point grid over a's leaf
// gives that lowest index without scanning a for every point of b.
struct CommonPointSearch {
    GEN3D* topA;
    int32_t ia = -1, ib = -1;
    POINT3D* found = nullptr;

    bool CommonPt_arbres(GEN3D* a, GEN3D* b) {
        const bool groupA = (a->flags & GEN3D_GROUP) != 0, groupB = (b->flags & GEN3D_GROUP) != 0;
        if (groupA && groupB) {
            for (GEN3D* childB : children(*b))
                for (GEN3D* childA : children(*a))
                    if (CommonPt_arbres(childA, childB)) return true;
            return false;
        }
        if (groupA) {
            for (GEN3D* childA : children(*a))
                if (CommonPt_arbres(childA, b)) return true;
            return false;
        }
        if (groupB) {
            for (GEN3D* childB : children(*b))
                if (CommonPt_arbres(a, childB)) return true;
            return false;
        }
        return CommonPt_noeuds(a, b);
    }

    bool CommonPt_noeuds(GEN3D* a, GEN3D* b) {
        const int32_t countA = occurGetMax(a), countB = occurGetMax(b);
        PointGrid grid;
        for (int32_t i = 0; i < countA; ++i)
            if (const POINT3D* p = occurGetPoint(a, i)) grid.add(*p, i);
        for (int32_t j = 0; j < countB; ++j) {
            const POINT3D* q = occurGetPoint(b, j);
            if (!q) continue;
            if (samePoint(topA->centre, *q)) return stop(-2, j, &topA->centre);
            const int32_t i = grid.find(*q);
            if (i >= 0) return stop(i, j, occurGetPoint(a, i));
        }
        return false;
    }

    bool stop(int32_t i, int32_t j, POINT3D* point) {
        ia = i;
        ib = j;
        found = point;
        return true;
    }
};

}  // namespace

extern "C" POINT3D* CommonPtGEN3D(GEN3D* a, GEN3D* b, int32_t* ia, int32_t* ib) {
    // Without a match, and even without a single pair of leaves to try, both indices answer -1.
    *ia = *ib = -1;
    if (!a || !b) return nullptr;
    CommonPointSearch search{a};
    if (!search.CommonPt_arbres(a, b)) return nullptr;
    *ia = search.ia;
    *ib = search.ib;
    return search.found;
}
