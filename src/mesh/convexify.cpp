// The convex split of float facets: at a reflex corner the side arriving there is extended until it meets the
// opposite boundary, and the pieces are split again until none has a reflex corner that can be cut.
#include <cfloat>
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/memory.h"
#include "dalvex/nurbs.h"
#include "dalvex/topology.h"
#include "dalvex/triangulation.h"
#include "dalvex/view.h"
#include "garbymgr/scratch.h"
#include "geometry/spatial_index.h"
#include "geometry/tolerant_sort.h"
#include "geometry/vector.h"
#include "mesh/convexify.h"
#include "mesh/mesh_edits.h"
#include "mesh/peer_calls.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"
#include "scene/mesh_check.h"

namespace dalvex {
namespace {

constexpr double kCornerTolerance = 0.001;

using Piece = Scratch<int32_t>;  // the indices of one piece, without count

// The working state of one facet split: the growing points and, when asked, marks that grow with them.
struct SplitState {
    Scratch<POINT3D>& points;
    Scratch<uint8_t>* marks;
    Point3d normal;
    double precision;  // how far apart two points of the facet's coordinates can be told

    Point3d at(int32_t index) const { return toDouble(points[static_cast<size_t>(index)]); }
    int32_t addPoint(const Point3d& p) {
        points.push_back(toFloat(p));
        if (marks) marks->push_back(0);
        return static_cast<int32_t>(points.size()) - 1;
    }
};

Point3d unitIfLong(const Point3d& v) {
    const double l = length(v);
    return l > kPointTolerance ? v / l : v;
}

// A reflex corner at Q (between P and R): not on the segment P R, not straight, turning against the normal.
bool isReflex(const SplitState& state, int32_t p, int32_t q, int32_t r) {
    const Point3d P = state.at(p), Q = state.at(q), R = state.at(r);
    const Point3d PR = R - P;
    const double along = dot(Q - P, PR), span = dot(PR, PR);
    if (span > 0 && along >= 0 && along <= span && length(Q - (P + PR * (along / span))) <= state.precision)
        return false;
    const Point3d turn = cross(unitIfLong(Q - P), unitIfLong(R - Q));
    return length(turn) >= kCornerTolerance && dot(turn, state.normal) < 0;
}

// Where the ray from Q (corner j) along the arriving side first crosses the boundary of the piece: the side it
// crosses and the parameter of the crossing on that side (0 or 1 when it passes through a vertex). The crossing
// is found in the facet's plane by the side of the ray each end of a side lies on, so a side the ray passes near
// is not taken for one it crosses, whatever the size of the facet. Sides that touch Q are left out.
bool FindCutTarget(const SplitState& state, const Piece& piece, size_t j, size_t& target, double& along) {
    const size_t n = piece.size();
    const int32_t q = piece[j], p = piece[(j + n - 1) % n];
    const Point3d Q = state.at(q), direction = unitIfLong(Q - state.at(p));
    const double eps = state.precision;
    double best = 0;
    target = n;
    for (size_t k = 0; k < n; ++k) {
        const int32_t c = piece[k], e = piece[(k + 1) % n];
        if (c == q || e == q) continue;
        const Point3d C = state.at(c), E = state.at(e);
        // Signed distances of the ends from the ray's line, in the plane.
        const double sc = dot(cross(direction, C - Q), state.normal), se = dot(cross(direction, E - Q), state.normal);
        if ((sc > eps && se > eps) || (sc < -eps && se < -eps)) continue;
        double t;
        if (std::fabs(sc) <= eps && std::fabs(se) <= eps)
            t = dot(C - Q, direction) <= dot(E - Q, direction) ? 0 : 1;  // along the ray: its nearer end
        else if (std::fabs(sc) <= eps)
            t = 0;
        else if (std::fabs(se) <= eps)
            t = 1;
        else
            t = sc / (sc - se);
        const double s = dot(C + (E - C) * t - Q, direction);
        if (s <= eps || (target != n && s >= best)) continue;
        best = s;
        target = k;
        along = t;
    }
    return target != n;
}

// Splits the piece at its corner j by the ray from Q along the arriving side; false when there is no cut.
bool CutFacetAtReflex(SplitState& state, const Piece& piece, size_t j, Piece& first, Piece& second) {
    const size_t n = piece.size();
    const int32_t q = piece[j];
    size_t target = n;
    double t = 0;
    if (!FindCutTarget(state, piece, j, target, t)) return false;
    const size_t start = target, stop = (target + 1) % n;
    if (piece[start] == q || piece[stop] == q) return false;

    // The cut end, the position of the first vertex after it and of the last vertex before it. The cut ends on a
    // vertex when it passes through one, else on a new point of the side.
    const Point3d C = state.at(piece[start]), E = state.at(piece[stop]);
    const Point3d hit = C + (E - C) * t;
    int32_t cutEnd;
    size_t after, before;
    if (t <= 0 || distance(hit, C) <= state.precision) {
        cutEnd = piece[start];
        after = stop;
        before = (start + n - 1) % n;
    } else if (t >= 1 || distance(hit, E) <= state.precision) {
        cutEnd = piece[stop];
        after = (stop + 1) % n;
        before = start;
    } else {
        cutEnd = state.addPoint(hit);
        if (state.marks) {
            (*state.marks)[static_cast<size_t>(cutEnd)] = OCCUR_SELECTED;
            (*state.marks)[static_cast<size_t>(q)] = OCCUR_SELECTED;
        }
        after = stop;
        before = start;
    }
    if (cutEnd == q) return false;
    first.clear();
    second.clear();
    first.push_back(cutEnd);
    for (size_t k = after; piece[k] != q || k != j; k = (k + 1) % n) {
        first.push_back(piece[k]);
        if (first.size() > n + 1) return false;
    }
    first.push_back(q);
    for (size_t k = j;; k = (k + 1) % n) {
        second.push_back(piece[k]);
        if (k == before || second.size() > n + 1) break;
    }
    second.push_back(cutEnd);
    return true;
}

// The vertex of the facet that is extreme along an axis lying in its plane is convex: turns the facet's order
// (and its normal) when that corner runs against the normal.
void OrientFacetByExtreme(SplitState& state, Piece& facet) {
    const Point3d nrm = state.normal;
    const int axis = std::fabs(nrm.x) - std::fabs(nrm.z) > kPointTolerance   ? 2
                     : std::fabs(nrm.x) - std::fabs(nrm.y) > kPointTolerance ? 1
                                                                             : 0;
    const size_t n = facet.size();
    size_t extreme = 0;
    for (size_t k = 1; k < n; ++k) {
        const double v = component(state.at(facet[k]), axis), best = component(state.at(facet[extreme]), axis);
        if (axis == 0 ? v < best - kPointTolerance : v > best - kPointTolerance) extreme = k;
    }
    // Along a flat stretch the corner is its last vertex; one lap at most, as every vertex may be level.
    for (size_t steps = 0; steps < n; ++steps) {
        const size_t next = (extreme + 1) % n;
        if (std::fabs(component(state.at(facet[next]), axis) - component(state.at(facet[extreme]), axis)) >=
            kPointTolerance)
            break;
        extreme = next;
    }
    const Point3d P = state.at(facet[extreme]), prev = state.at(facet[(extreme + n - 1) % n]),
                  next = state.at(facet[(extreme + 1) % n]);
    if (dot(cross(P - prev, next - P), nrm) < -kPointTolerance) {
        for (size_t a = 0, b = n - 1; a < b; ++a, --b) std::swap(facet[a], facet[b]);
        state.normal = -nrm;
    }
}

// Splits one facet until no piece has a reflex corner that can be cut.
void splitPieces(SplitState& state, Piece facet, Scratch<Piece>& pieces) {
    OrientFacetByExtreme(state, facet);
    pieces.clear();
    pieces.push_back(facet);
    Piece first, second;
    // A facet of n points is cut at most n times over when each cut takes a reflex corner away; a cut that gives
    // a piece back as large as the one it cut (points within the tolerance of each other) can come again for
    // ever, so the cuts stop at a bound far above what a facet needs, leaving the pieces as they are.
    const size_t cutBound = 8 * facet.size() + 16;
    size_t cuts = 0;
    // Pieces before the current one have no corner left to cut, and cuts never change them, so the search goes
    // on from the current piece instead of from the first one.
    for (size_t i = 0; i < pieces.size() && cuts < cutBound;) {
        bool replaced = false;
        const size_t n = pieces[i].size();
        for (size_t j = 0; j < n && !replaced; ++j) {
            const Piece& piece = pieces[i];
            if (!isReflex(state, piece[(j + n - 1) % n], piece[j], piece[(j + 1) % n])) continue;
            if (!CutFacetAtReflex(state, piece, j, first, second)) continue;
            if (first.size() < 3 && second.size() < 3) continue;
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));
            if (first.size() >= 3) pieces.push_back(first);
            if (second.size() >= 3) pieces.push_back(second);
            replaced = true;
            ++cuts;
        }
        if (!replaced) ++i;
    }
}

int32_t* packPieces(const Scratch<Piece>& pieces) {
    int32_t ints = 0;
    for (const Piece& piece : pieces) ints += 1 + static_cast<int32_t>(piece.size());
    int32_t* out = static_cast<int32_t*>(Alloc(ints > 0 ? ints : 1, static_cast<int32_t>(sizeof(int32_t))));
    int32_t* at = out;
    for (const Piece& piece : pieces) {
        *at++ = static_cast<int32_t>(piece.size());
        for (int32_t index : piece) *at++ = index;
    }
    return out;
}

// The unit normal of the facet by the Newell sum in double precision, however small the facet; the null vector
// for a facet without area (which then has no reflex corner).
Point3d facetNormal(const Scratch<POINT3D>& points, const int32_t* facet) {
    Point3d sum{0, 0, 0};
    const int32_t n = facet[0];
    for (int32_t k = 0; k < n; ++k) {
        const Point3d a = toDouble(points[facet[1 + k]]), b = toDouble(points[facet[1 + (k + 1) % n]]);
        sum = sum + Point3d{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
    }
    const double l = length(sum);
    return l > 0 ? sum / l : sum;
}

}  // namespace

double coordinatePrecision(const POINT3D* points, const int32_t* indices, int32_t n) {
    double largest = 0;
    for (int32_t k = 0; k < n; ++k) {
        const POINT3D& p = points[indices ? indices[k] : k];
        largest = std::fmax(largest, std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z))));
    }
    // A few units in the last place of the largest coordinate: the rounding of a point computed on a side.
    return std::fmax(8 * double(FLT_EPSILON) * largest, 1e-30);
}

void conformNewPoints(GEN3D& object, int32_t firstNew) {
    REP3D& mesh = object.mesh;
    if (firstNew >= mesh.pointCount || mesh.facetCount <= 0) return;
    const double eps = coordinatePrecision(mesh.points, nullptr, mesh.pointCount);
    struct Side {
        int32_t facet, slot, from, to;
    };
    Scratch<Side> sides;
    Scratch<BOX> boxes;
    int32_t number = 0;
    for (ConstFacet facet : facets(std::as_const(mesh))) {
        const int32_t n = facet.size();
        for (int32_t k = 0; k < n; ++k) {
            const int32_t a = facet[k], b = facet[(k + 1) % n];
            if (a == b) continue;
            const POINT3D &A = mesh.points[a], &B = mesh.points[b];
            const auto lo = [&](float u, float v) { return static_cast<float>(std::fmin(u, v) - eps); };
            const auto hi = [&](float u, float v) { return static_cast<float>(std::fmax(u, v) + eps); };
            sides.push_back(Side{number, k, a, b});
            boxes.push_back(BOX{lo(A.x, B.x), hi(A.x, B.x), lo(A.y, B.y), hi(A.y, B.y), lo(A.z, B.z), hi(A.z, B.z)});
        }
        ++number;
    }
    BoxTree tree;
    tree.build(boxes.data(), static_cast<int32_t>(boxes.size()));
    struct Insertion {
        int32_t facet, slot;
        double along;
        int32_t point;
    };
    Scratch<Insertion> insertions;
    for (int32_t c = firstNew; c < mesh.pointCount; ++c) {
        const POINT3D& P = mesh.points[c];
        tree.overlapping(BOX{P.x, P.x, P.y, P.y, P.z, P.z}, [&](int32_t i) {
            const Side& side = sides[i];
            if (side.from == c || side.to == c) return;
            const Point3d A = toDouble(mesh.points[side.from]), AB = toDouble(mesh.points[side.to]) - A;
            const double span = length(AB);
            if (span <= 2 * eps) return;
            const double t = dot(toDouble(P) - A, AB) / (span * span);
            if (t * span <= eps || (1 - t) * span <= eps) return;
            if (distance(toDouble(P), A + AB * t) <= eps) insertions.push_back(Insertion{side.facet, side.slot, t, c});
        });
    }
    if (insertions.empty()) return;
    sortTolerant(insertions.data(), static_cast<int32_t>(insertions.size()),
                 [](const Insertion& a, const Insertion& b) {
                     if (a.facet != b.facet) return a.facet < b.facet ? -1 : 1;
                     if (a.slot != b.slot) return a.slot < b.slot ? -1 : 1;
                     return a.along < b.along ? -1 : a.along > b.along ? 1 : 0;
                 });
    FacetListBuilder list;
    list.reserve(mesh.facetListLength + static_cast<int32_t>(insertions.size()));
    Scratch<int32_t> grown;
    size_t next = 0;
    number = 0;
    for (ConstFacet facet : facets(std::as_const(mesh))) {
        grown.clear();
        const int32_t n = facet.size();
        for (int32_t k = 0; k < n; ++k) {
            grown.push_back(facet[k]);
            for (; next < insertions.size() && insertions[next].facet == number && insertions[next].slot == k; ++next) {
                const int32_t c = insertions[next].point;
                // A point a facet has already, or has just taken, stays where it is.
                bool present = false;
                for (int32_t j = 0; j < n && !present; ++j) present = facet[j] == c;
                if (!present && grown.back() != c) grown.push_back(c);
            }
        }
        list.add(static_cast<int32_t>(grown.size()), grown.data());
        ++number;
    }
    replaceFacetsAndEdges(object, list);
}

int32_t splitFacet(const int32_t* facet, Scratch<POINT3D>& points, Scratch<uint8_t>* marks,
                   Scratch<Scratch<int32_t>>& pieces) {
    const POINT3D* at = points.data();
    SplitState state{points, marks, facetNormal(points, facet), coordinatePrecision(at, facet + 1, facet[0])};
    splitPieces(state, Piece(facet + 1, facet + 1 + facet[0]), pieces);
    return static_cast<int32_t>(pieces.size());
}

bool isConvexFacet(int32_t* facet, const POINT3D* points) {
    const int32_t n = facet[0];
    if (n <= 3) return true;
    POINT3D normal;
    Normal_facet(&normal, points, facet);
    const Point3d nrm = toDouble(normal);
    int reference = 0;
    for (int32_t k = 0; k < n; ++k) {
        const Point3d P = toDouble(points[facet[1 + k]]), Q = toDouble(points[facet[1 + (k + 1) % n]]),
                      R = toDouble(points[facet[1 + (k + 2) % n]]);
        const Point3d turn = cross(unitIfLong(Q - P), unitIfLong(R - Q));
        if (length(turn) < kCornerTolerance) continue;
        const int sign = dot(turn, nrm) < 0 ? -1 : 1;
        if (reference == 0)
            reference = sign;
        else if (sign != reference)
            return false;
    }
    if (reference < 0)
        for (int32_t a = 1, b = n; a < b; ++a, --b) std::swap(facet[a], facet[b]);
    return true;
}

void finishPointEdit(GEN3D& object, int32_t pointsBefore) {
    REP3D& mesh = object.mesh;
    // A patch or curve that the points followed no longer describes them, and would overrun them when refreshed.
    if (mesh.pointCount != pointsBefore) dropDrivingRecord(object);
    reproject(&object);
    // The edges are renumbered: the old break bytes would describe other edges.
    freeOwned(mesh.breaks);
    mesh.breaks = nullptr;
    Cree_aretes_forme(&object);
}

}  // namespace dalvex

using namespace dalvex;

int32_t MyConvexPolygon(int32_t* facet, const POINT3D* points) {
    return facet && points && isConvexFacet(facet, points) ? 1 : 0;
}

int32_t SplitFacetAtReflexCorners(int32_t* facet, POINT3D** points, int32_t* pointCount, OCCUR* marks,
                                  int32_t** pieces) {
    Scratch<POINT3D> work(*points, *points + *pointCount);
    Scratch<uint8_t> workMarks;
    if (marks) {
        workMarks.assign(static_cast<size_t>(*pointCount), 0);
        if (marks->marks)
            for (int32_t i = 0; i < *pointCount; ++i) workMarks[i] = marks->marks[i];
    }
    Scratch<Piece> list;
    const int32_t made = splitFacet(facet, work, marks ? &workMarks : nullptr, list);
    // The facet keeps the order the split chose for it.
    if (!list.empty() && static_cast<int32_t>(list.size()) == 1 && static_cast<int32_t>(list[0].size()) == facet[0])
        for (int32_t k = 0; k < facet[0]; ++k) facet[1 + k] = list[0][k];
    if (static_cast<int32_t>(work.size()) != *pointCount) {
        *points = static_cast<POINT3D*>(Realloc(*points, static_cast<int32_t>(work.size() * sizeof(POINT3D))));
        for (size_t i = 0; i < work.size(); ++i) (*points)[i] = work[i];
        if (marks) {
            marks->marks = static_cast<uint8_t*>(Realloc(marks->marks, static_cast<int32_t>(workMarks.size())));
            int32_t selected = 0;
            for (size_t i = 0; i < workMarks.size(); ++i) {
                marks->marks[i] = workMarks[i];
                selected += (workMarks[i] & OCCUR_SELECTED) ? 1 : 0;
            }
            marks->count = selected;
        }
        *pointCount = static_cast<int32_t>(work.size());
    }
    *pieces = packPieces(list);
    return made;
}

int32_t SplitNonConvexFac(int32_t* facet, POINT3D** points, int32_t* pointCount, int32_t** pieces) {
    return SplitFacetAtReflexCorners(facet, points, pointCount, nullptr, pieces);
}

namespace dalvex {
namespace {

void convexifyMesh(GEN3D& object, bool withMarks) {
    REP3D& mesh = object.mesh;
    Scratch<POINT3D> points(mesh.points, mesh.points + countOf(mesh.pointCount));
    Scratch<uint8_t> marks;
    if (withMarks) marks.assign(points.size(), 0);
    Scratch<int32_t> list(mesh.facets, mesh.facets + countOf(mesh.facetListLength));
    Scratch<Piece> collected, pieces;
    Scratch<uint8_t> replaced(countOf(mesh.facetCount), 0);
    int32_t number = 0;
    for (auto it = facets(mesh).begin(); it != facets(mesh).end(); ++it, ++number) {
        int32_t* facet = list.data() + it.offset();
        if (facet[0] <= 4 || isConvexFacet(facet, points.data())) continue;
        splitFacet(facet, points, withMarks ? &marks : nullptr, pieces);
        replaced[number] = 1;
        for (Piece& piece : pieces) collected.push_back(piece);
    }
    if (collected.empty()) return;

    FacetListBuilder builder;
    number = 0;
    for (auto it = facets(mesh).begin(); it != facets(mesh).end(); ++it, ++number) {
        const int32_t* facet = list.data() + it.offset();
        if (!replaced[number] && facet[0] >= 3) builder.add(facet[0], facet + 1);
    }
    for (const Piece& piece : collected) builder.add(static_cast<int32_t>(piece.size()), piece.data());
    replaceFacets(mesh, builder);

    // The points grow (new marks clear, projected points with them), and the patch or curve that the points
    // followed no longer describes them.
    const int32_t oldCount = mesh.pointCount;
    resizePoints(object, static_cast<int32_t>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) mesh.points[i] = points[i];
    if (withMarks && marksFollowPoints(object)) {
        uint8_t* const old = mesh.selection.marks;
        mesh.selection.marks = static_cast<uint8_t*>(Alloc(static_cast<int32_t>(marks.size()), 1));
        freeOwned(old);
        int32_t selected = 0;
        for (size_t i = 0; i < marks.size(); ++i) {
            mesh.selection.marks[i] = marks[i];
            selected += (marks[i] & OCCUR_SELECTED) ? 1 : 0;
        }
        mesh.selection.count = selected;
    }
    finishPointEdit(object, oldCount);
    // The new points on a side of a facet are put into every facet that has that side: the neighbours across the
    // rim of the split facet, and the other pieces of a piece that a later cut split.
    conformNewPoints(object, oldCount);
}

void convexifyTree(GEN3D& object, bool withMarks) {
    if (isGroup(object)) {
        for (GEN3D* child : children(object)) convexifyTree(*child, withMarks);
    } else if (isShape(object)) {
        editOnCopy(object, [&](GEN3D& shape) { convexifyMesh(shape, withMarks); });
    }
}

}  // namespace
}  // namespace dalvex

int32_t Convexify_GEN3D(GEN3D* object, int32_t withMarks) {
    if (object && soundOrRaise(object)) convexifyTree(*object, withMarks != 0);
    return 0;
}
