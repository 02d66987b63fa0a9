// Triangulation of polygons: index polygons whose geometry a callback gives (`triangul`) and planar 3D
// polygons (`Trianguler`), by ear clipping.
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/measures.h"
#include "dalvex/memory.h"
#include "dalvex/mesh.h"
#include "dalvex/scaling.h"
#include "dalvex/triangulation.h"
#include "garbymgr/scratch.h"
#include "geometry/vector.h"
#include "runtime/tolerances.h"

namespace dalvex {
namespace {

// ---------------------------------------------------------------- index polygons

// The ring of corners of an index polygon during ear clipping, with each corner's stored turn.
struct CornerRing {
    Scratch<int32_t> next, prev;
    Scratch<double> turn;

    explicit CornerRing(int32_t m) : next(m), prev(m), turn(m) {
        for (int32_t k = 0; k < m; ++k) {
            next[k] = (k + 1) % m;
            prev[k] = (k + m - 1) % m;
        }
    }
    void unlink(int32_t k) {
        next[prev[k]] = next[k];
        prev[next[k]] = prev[k];
    }
};

// Removes the degenerate corners (turn 0), rescanning from the start after each; stores the turns of what
// remains. Returns the corner count; allPositive tells whether every turn left is positive.
int32_t dropDegenerateCorners(int32_t* indices, int32_t n, Scratch<double>& turns, TriangulTurn turn,
                              bool& allPositive) {
    int32_t m = n;
    bool restart = true;
    while (restart && m >= 3) {
        restart = false;
        allPositive = true;
        for (int32_t k = 0; k < m; ++k) {
            turns[k] = turn(indices[(k + m - 1) % m], indices[k], indices[(k + 1) % m]);
            if (turns[k] == 0) {
                for (int32_t j = k; j + 1 < m; ++j) indices[j] = indices[j + 1];
                --m;
                restart = true;
                break;
            }
            if (turns[k] < 0) allPositive = false;
        }
    }
    return m;
}

int32_t clipEars(const int32_t* idx, int32_t m, const Scratch<double>& turns, int32_t* out, TriangulTurn turn) {
    CornerRing ring(m);
    for (int32_t k = 0; k < m; ++k) ring.turn[k] = turns[k];
    int32_t count = m, made = 0;
    int32_t a = 1 % m, b = 2 % m, c = 3 % m;
    auto isEar = [&]() {
        if (!(ring.turn[b] > 0)) return false;
        for (int32_t h = ring.next[c]; h != a; h = ring.next[h]) {
            if (idx[h] == idx[a] || idx[h] == idx[b] || idx[h] == idx[c]) continue;
            if (!(turn(idx[a], idx[b], idx[h]) < 0 || turn(idx[b], idx[c], idx[h]) < 0 ||
                  turn(idx[c], idx[a], idx[h]) < 0))
                return false;
        }
        return true;
    };
    auto removeCorner = [&](int32_t k) {
        ring.unlink(k);
        --count;
    };
    while (count >= 3) {
        bool found = false;
        for (int32_t tries = 0; tries < count && !found; ++tries) {
            const bool ear = isEar();
            if (ear) {
                out[3 * made] = idx[a];
                out[3 * made + 1] = idx[b];
                out[3 * made + 2] = idx[c];
                ++made;
            }
            if (ear || ring.turn[b] == 0) {
                found = true;
                removeCorner(b);
                const int32_t previous = ring.prev[a];
                if (!(ring.turn[a] > 0)) ring.turn[a] = turn(idx[previous], idx[a], idx[c]);
                if (!(ring.turn[c] > 0)) ring.turn[c] = turn(idx[a], idx[c], idx[ring.next[c]]);
                b = c;
                // Corners left flat by the cut go too, while a polygon remains.
                if (ring.turn[a] == 0 && count > 2) {
                    removeCorner(a);
                    a = ring.prev[b];
                }
                if (ring.turn[b] == 0 && count > 2) {
                    removeCorner(b);
                    b = ring.next[a];
                }
                c = ring.next[b];
            } else {
                a = b;
                b = c;
                c = ring.next[c];
            }
        }
        // No ear within a lap (a polygon that crosses itself): give up one corner and go on.
        if (!found) --count;
    }
    return made;
}

// ---------------------------------------------------------------- 3D polygons

constexpr double kTolerance = 0.0001;
// Relative gap beyond which two segments' boxes share no crossing, with room for the rounding of float
// coordinates (a few units in the last place) and the tolerance.
constexpr double kBoxGap = 1e-5;

double cross2(const POINT3D& o, const POINT3D& a, const POINT3D& b) {
    return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

// Leaves out the repeated points and those on a straight side, keeping at least three; the positions follow.
bool RemoveFlatCorners(Scratch<POINT3D>& pts, Scratch<int32_t>& positions) {
    bool removed = false;
    for (size_t k = 0; k < pts.size() && pts.size() > 3;) {
        const size_t n = pts.size();
        const POINT3D& p = pts[(k + n - 1) % n];
        const POINT3D& q = pts[k];
        const POINT3D& r = pts[(k + 1) % n];
        const POINT3D u = q - p, v = r - q;
        if (Egal_POINT3D(&q, &p) || ColinearVec(&u, &v, kTolerance)) {
            pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(k));
            positions.erase(positions.begin() + static_cast<std::ptrdiff_t>(k));
            removed = true;
            if (k > 0) --k;  // the corner before now has a new next point
        } else {
            ++k;
        }
    }
    return removed;
}

// Whether the line p0 p2 separates p1 and p3 by more than the tolerance (points in the XY plane).
bool diagonalSeparates(const POINT3D* p) {
    if (std::fabs(double(p[2].x) - p[0].x) >= kTolerance) {
        const double slope = (double(p[2].y) - p[0].y) / (double(p[2].x) - p[0].x);
        const double intercept = p[0].y - slope * p[0].x;
        const double r1 = p[1].y - (slope * p[1].x + intercept), r3 = p[3].y - (slope * p[3].x + intercept);
        return -(r3 * r1) > kTolerance;
    }
    return -((double(p[3].x) - p[0].x) * (double(p[1].x) - p[0].x)) > kTolerance;
}

// Minimum and maximum of coordinates, which are never NaN here (std::fmin and std::fmax are calls into the
// mathematics library).
inline double lower(double a, double b) {
    return b < a ? b : a;
}
inline double upper(double a, double b) {
    return b > a ? b : a;
}

// The cells of a grid named by column and row ranges: [i0, i1] x [j0, j1].
struct CellRect {
    int32_t i0, i1, j0, j1;
    bool meets(const CellRect& r) const { return i0 <= r.i1 && r.i0 <= i1 && j0 <= r.j1 && r.j0 <= j1; }
};

// A uniform grid over the polygon of a pass, so that the ear tests look only near the ear instead of at the whole
// outline. The tests ask the edges (and points) whose box, widened by the tolerance, shares a cell with the box
// of the side (or ear) widened alike: each item keeps that cell rectangle of its box. The grid lists an edge in the
// cells along it and a point in the cells of its widened box, and a test reads the cells along its side or over
// its ear, widened by more than any item it must meet can lie away; it then keeps the items whose rectangle
// meets its own, which are the ones the boxes would give.
struct OutlineGrid {
    double x0 = 0, y0 = 0, cell = 1;
    double reach = 0;  // the largest coordinate magnitude
    int32_t size = 1;
    Scratch<int32_t> edgeStart, edgeList, pointStart, pointList;
    Scratch<CellRect> edgeRect, pointRect;
    mutable Scratch<int32_t> seen;
    mutable int32_t stamp = 0;

    int32_t column(double v, double origin) const {
        const double c = std::floor((v - origin) / cell);
        return !(c >= 0) ? 0 : c >= size ? size - 1 : static_cast<int32_t>(c);  // NaN (points beyond float) to 0
    }
    CellRect rectOf(double xmin, double xmax, double ymin, double ymax) const {
        return {column(xmin - kTolerance, x0), column(xmax + kTolerance, x0), column(ymin - kTolerance, y0),
                column(ymax + kTolerance, y0)};
    }

    void build(const Scratch<POINT3D>& pts) {
        const size_t n = pts.size();
        double xmin = pts[0].x, xmax = xmin, ymin = pts[0].y, ymax = ymin;
        for (const POINT3D& p : pts) {
            xmin = lower(xmin, p.x);
            xmax = upper(xmax, p.x);
            ymin = lower(ymin, p.y);
            ymax = upper(ymax, p.y);
        }
        reach = upper(upper(std::fabs(xmin), std::fabs(xmax)), upper(std::fabs(ymin), std::fabs(ymax)));
        size = static_cast<int32_t>(std::ceil(std::sqrt(double(n))));
        if (size < 1) size = 1;
        const double extent = upper(xmax - xmin, ymax - ymin);
        cell = extent > 0 ? extent / size * (1 + 1e-9) : 1;
        x0 = xmin;
        y0 = ymin;
        edgeRect.resize(n);
        pointRect.resize(n);
        for (size_t k = 0; k < n; ++k) {
            const POINT3D &p = pts[k], &q = pts[(k + 1) % n];
            edgeRect[k] = rectOf(lower(p.x, q.x), upper(p.x, q.x), lower(p.y, q.y), upper(p.y, q.y));
            pointRect[k] = rectOf(p.x, p.x, p.y, p.y);
        }
        const size_t cellCount = static_cast<size_t>(size) * static_cast<size_t>(size);
        // Each item is listed in the cells that cellsOf(k, visit) names.
        auto fill = [&](Scratch<int32_t>& start, Scratch<int32_t>& list, auto cellsOf) {
            start.assign(cellCount + 1, 0);
            for (size_t k = 0; k < n; ++k) cellsOf(k, [&](int32_t c) { ++start[static_cast<size_t>(c) + 1]; });
            for (size_t c = 0; c < cellCount; ++c) start[c + 1] += start[c];
            list.assign(static_cast<size_t>(start[cellCount]), 0);
            Scratch<int32_t> at(start.begin(), start.end() - 1);
            for (size_t k = 0; k < n; ++k) cellsOf(k, [&](int32_t c) { list[at[c]++] = static_cast<int32_t>(k); });
        };
        fill(edgeStart, edgeList, [&](size_t k, auto&& visit) {
            const POINT3D* ends[2] = {&pts[k], &pts[(k + 1) % n]};
            over(ends, 2, kTolerance, [&](int32_t c) {
                visit(c);
                return false;
            });
        });
        fill(pointStart, pointList, [&](size_t k, auto&& visit) {
            const CellRect& r = pointRect[k];
            for (int32_t j = r.j0; j <= r.j1; ++j)
                for (int32_t i = r.i0; i <= r.i1; ++i) visit(j * size + i);
        });
        seen.assign(n, -1);
    }

    // Calls visit(k) once for every item listed in the cells within `widen` of the polygon of m corners (a
    // segment for two), until visit returns true.
    template <typename Visit>
    bool any(const Scratch<int32_t>& start, const Scratch<int32_t>& list, const POINT3D* const* corners, int32_t m,
             double widen, Visit&& visit) const {
        ++stamp;
        return over(corners, m, widen, [&](int32_t c) {
            for (int32_t at = start[c]; at < start[c + 1]; ++at) {
                const int32_t k = list[at];
                if (seen[k] == stamp) continue;
                seen[k] = stamp;
                if (visit(k)) return true;
            }
            return false;
        });
    }

    // Calls visit(c) for every cell holding a point within `widen` (on each axis) of a point of the convex polygon
    // of m corners (a segment for two), column by column, until visit returns true.
    template <typename Visit>
    bool over(const POINT3D* const* corners, int32_t m, double widen, Visit&& visit) const {
        double xmin = corners[0]->x, xmax = xmin, ymin = corners[0]->y, ymax = ymin;
        for (int32_t k = 1; k < m; ++k) {
            xmin = lower(xmin, corners[k]->x);
            xmax = upper(xmax, corners[k]->x);
            ymin = lower(ymin, corners[k]->y);
            ymax = upper(ymax, corners[k]->y);
        }
        const int32_t sidesCount = m == 2 ? 1 : m;
        const int32_t i0 = column(xmin - widen, x0), i1 = column(xmax + widen, x0);
        for (int32_t i = i0; i <= i1; ++i) {
            // The polygon's heights over the column's x range widened (the whole range at the grid's edges, where
            // the columns are clamped), widened in turn: over a slab, a convex polygon spans what its sides span.
            double low = ymin, high = ymax;
            if (i > 0 && i < size - 1) {
                const double a = x0 + i * cell - widen, b = x0 + (i + 1) * cell + widen;
                low = HUGE_VAL;
                high = -HUGE_VAL;
                for (int32_t k = 0; k < sidesCount; ++k) {
                    const POINT3D &p = *corners[k], &q = *corners[(k + 1) % m];
                    const double px = p.x, py = p.y, qx = q.x, qy = q.y;
                    const double from = upper(a, lower(px, qx)), to = lower(b, upper(px, qx));
                    if (from > to) continue;
                    double ya = py, yb = qy;
                    if (qx != px) {
                        ya = py + (from - px) * (qy - py) / (qx - px);
                        yb = py + (to - px) * (qy - py) / (qx - px);
                    }
                    low = lower(low, upper(lower(ya, yb), lower(py, qy)));
                    high = upper(high, lower(upper(ya, yb), upper(py, qy)));
                }
                if (low > high) continue;
            }
            const int32_t j0 = column(low - widen, y0), j1 = column(high + widen, y0);
            for (int32_t j = j0; j <= j1; ++j)
                if (visit(j * size + i)) return true;
        }
        return false;
    }
};

struct EarPass {
    const Scratch<POINT3D>& pts;    // the polygon of the pass, in the XY plane
    Scratch<int32_t>& ring;         // positions still in the polygon
    const Scratch<uint8_t>& alive;  // per position: still in the polygon
    const OutlineGrid& grid;
    double orientation;  // sign of the polygon's area
    // The answers of `crossesOutline` for the last two segments asked from each position (the far position, or
    // -1): a side of the ring is asked again by each window that holds it, and a cut diagonal becomes a side.
    mutable Scratch<int32_t> askedTo;
    mutable Scratch<uint8_t> askedCrosses;

    bool crossesBetween(int32_t from, int32_t to) const {
        const size_t at = 2 * static_cast<size_t>(from);
        for (size_t way = at; way < at + 2; ++way)
            if (askedTo[way] == to) return askedCrosses[way] != 0;
        const bool crosses = crossesOutline(pts[from], pts[to]);
        askedTo[at + 1] = askedTo[at];
        askedCrosses[at + 1] = askedCrosses[at];
        askedTo[at] = to;
        askedCrosses[at] = crosses ? 1 : 0;
        return crosses;
    }

    bool flat(const POINT3D& p0, const POINT3D& p1, const POINT3D& p2) const {
        if (std::fabs(double(p1.x) - p0.x) >= kTolerance) {
            const double slope = (double(p1.y) - p0.y) / (double(p1.x) - p0.x);
            const double intercept = p0.y - slope * p0.x;
            return std::fabs(p2.y - (slope * p2.x + intercept)) < kTolerance;
        }
        return std::fabs(double(p0.x) - p2.x) < kTolerance;
    }

    // A remaining vertex, other than the corners themselves, inside the triangle or on its boundary.
    bool holdsAnotherVertex(int32_t c0, int32_t c1, int32_t c2) const {
        const POINT3D &a = pts[c0], &b = pts[c1], &c = pts[c2];
        const double scale = upper(std::fabs(cross2(a, b, c)), 1e-30) * 1e-9;
        const CellRect box = grid.rectOf(lower(a.x, lower(b.x, c.x)), upper(a.x, upper(b.x, c.x)),
                                         lower(a.y, lower(b.y, c.y)), upper(a.y, upper(b.y, c.y)));
        // A vertex that passes lies in the triangle or within scale / side of it, a few billionths of its size.
        const POINT3D* corners[3] = {&a, &b, &c};
        return grid.any(grid.pointStart, grid.pointList, corners, 3, 2 * kTolerance + 1e-8 * grid.reach,
                        [&](int32_t h) {
                            if (!alive[h] || h == c0 || h == c1 || h == c2 || !grid.pointRect[h].meets(box))
                                return false;
                            const POINT3D& p = pts[h];
                            if (samePoint(p, a) || samePoint(p, b) || samePoint(p, c)) return false;
                            const double d0 = orientation * cross2(a, b, p), d1 = orientation * cross2(b, c, p),
                                         d2 = orientation * cross2(c, a, p);
                            return d0 >= -scale && d1 >= -scale && d2 >= -scale;
                        });
    }

    // Whether the segment p q meets an edge of the outline (`Intersection_3D` with 0, 1, 1). The crossing it
    // reports lies in both segments' boxes widened by the tolerance (less after its own rescaling of short
    // segments, which only enlarges distances), so it lies within a few tolerances of both segments. An edge
    // clearly farther than that (its box apart, or both ends on one side of the line p q) has none, whatever the
    // rounding: only the edges near the segment are asked.
    bool crossesOutline(const POINT3D& p, const POINT3D& q) const {
        const size_t n = pts.size();
        const double xmin = lower(p.x, q.x), xmax = upper(p.x, q.x);
        const double ymin = lower(p.y, q.y), ymax = upper(p.y, q.y);
        const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
        const double chord = std::sqrt(dx * dx + dy * dy);
        const double margin = 4 * kTolerance + kBoxGap * grid.reach;
        const CellRect box = grid.rectOf(xmin, xmax, ymin, ymax);
        const POINT3D* ends[2] = {&p, &q};
        return grid.any(grid.edgeStart, grid.edgeList, ends, 2, margin, [&](int32_t k) {
            if (!grid.edgeRect[k].meets(box)) return false;
            const POINT3D &a = pts[k], &b = pts[(k + 1) % n];
            if (lower(a.x, b.x) - xmax > margin || xmin - upper(a.x, b.x) > margin || lower(a.y, b.y) - ymax > margin ||
                ymin - upper(a.y, b.y) > margin)
                return false;
            const double sa = cross2(p, q, a), sb = cross2(p, q, b);
            if ((sa > margin * chord && sb > margin * chord) || (sa < -margin * chord && sb < -margin * chord))
                return false;
            POINT3D at = {0, 0, 0};
            return Intersection_3D(&p, &q, &a, &b, &at, false, true, true);
        });
    }

    bool IsEarXY(size_t i) const {
        const size_t m = ring.size(), i1 = (i + 1) % m, i2 = (i + 2) % m;
        const POINT3D &p0 = pts[ring[i]], &p1 = pts[ring[i1]], &p2 = pts[ring[i2]];
        if (flat(p0, p1, p2)) return false;
        // An ear turns the polygon's way and holds no other vertex: without these a vertex on the diagonal or a
        // hole inside the ear goes unseen and the triangles overlap.
        if (orientation * cross2(p0, p1, p2) <= 0) return false;
        // Every test is a plain question about the outline: the local ones go first, the scan-line ones, which
        // read every edge crossing the line, last.
        if (crossesBetween(ring[i], ring[i1]) || crossesBetween(ring[i1], ring[i2]) ||
            crossesBetween(ring[i], ring[i2]))
            return false;
        if (holdsAnotherVertex(ring[i], ring[i1], ring[i2])) return false;
        return Inside_seg_list_FLOAT((double(p0.x) + p1.x) / 4 + p2.x / 2.0, (double(p0.y) + p1.y) / 4 + p2.y / 2.0) &&
               Inside_seg_list_FLOAT((double(p0.x) + p2.x) / 2, (double(p0.y) + p2.y) / 2);
    }
};

// One ear-clipping pass over the points (in the XY plane); false when no ear is left before the end.
bool clipPass(const Scratch<POINT3D>& pts, Scratch<int32_t>& triangles) {
    triangles.clear();
    double area = 0;
    for (size_t k = 0; k < pts.size(); ++k) area += cross2(POINT3D{0, 0, 0}, pts[k], pts[(k + 1) % pts.size()]);
    Scratch<int32_t> ring(pts.size());
    for (size_t k = 0; k < ring.size(); ++k) ring[k] = static_cast<int32_t>(k);
    Scratch<uint8_t> alive(pts.size(), 1);
    OutlineGrid grid;
    grid.build(pts);
    const EarPass pass{pts,
                       ring,
                       alive,
                       grid,
                       area >= 0 ? 1.0 : -1.0,
                       Scratch<int32_t>(2 * pts.size(), -1),
                       Scratch<uint8_t>(2 * pts.size())};
    Make_seg_list_POINT3D(pts.data(), static_cast<int32_t>(pts.size()));
    size_t i = 0, start = 0;
    bool ok = true;
    while (ring.size() >= 3) {
        if (pass.IsEarXY(i)) {
            const size_t m = ring.size();
            triangles.push_back(ring[i]);
            triangles.push_back(ring[(i + 1) % m]);
            triangles.push_back(ring[(i + 2) % m]);
            const size_t middle = (i + 1) % m;
            alive[static_cast<size_t>(ring[middle])] = 0;
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(middle));
            if (middle < i) --i;
            if (i >= ring.size()) i = 0;
            start = i;
            continue;
        }
        i = (i + 1) % ring.size();
        if (i == start) {
            ok = false;
            break;
        }
    }
    Release_seg_list();
    return ok;
}

int32_t* handOver(const Scratch<int32_t>& triangles, int32_t* count) {
    int32_t* out = static_cast<int32_t*>(
        Alloc(triangles.empty() ? 1 : static_cast<int32_t>(triangles.size()), static_cast<int32_t>(sizeof(int32_t))));
    for (size_t k = 0; k < triangles.size(); ++k) out[k] = triangles[k];
    *count = static_cast<int32_t>(triangles.size() / 3);
    return out;
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

int32_t triangul(int32_t* indices, int32_t n, int32_t* triangles, TriangulTurn turn) {
    if (indices == nullptr || triangles == nullptr || turn == nullptr || n <= 2) return -1;
    if (n == 3) {
        for (int32_t k = 0; k < 3; ++k) triangles[k] = indices[k];
        return 1;
    }
    Scratch<double> turns(static_cast<size_t>(n));
    bool allPositive = true;
    const int32_t m = dropDegenerateCorners(indices, n, turns, turn, allPositive);
    if (m < 3) return -1;
    if (allPositive) {
        for (int32_t k = 1; k + 1 < m; ++k) {
            triangles[3 * (k - 1)] = indices[0];
            triangles[3 * (k - 1) + 1] = indices[k];
            triangles[3 * (k - 1) + 2] = indices[k + 1];
        }
        return m - 2;
    }
    return clipEars(indices, m, turns, triangles, turn);
}

int32_t* Trianguler(const POINT3D* points, int32_t n, int32_t* count, int32_t** map) {
    if (map) *map = nullptr;
    Scratch<int32_t> triangles;
    *count = -1;
    if (points == nullptr || n < 3) {
        int32_t* none = handOver(triangles, count);
        *count = -1;
        return none;
    }
    Scratch<POINT3D> pts(points, points + n);
    Scratch<int32_t> positions(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) positions[k] = k;
    bool reduced = false, placed = false, ok = false;
    for (;;) {
        const size_t m = pts.size();
        if (m < 3) break;
        if (m == 3) {
            if (Egal_POINT3D(&pts[0], &pts[1]) || Egal_POINT3D(&pts[1], &pts[2]) || Egal_POINT3D(&pts[0], &pts[2]))
                break;
            triangles = {0, 1, 2};
            ok = true;
            break;
        }
        if (!reduced && m == 4) {
            reduced = true;
            if (RemoveFlatCorners(pts, positions)) continue;
        }
        if (!placed) {
            Placer_liste_planXY(pts.data(), static_cast<int32_t>(m));
            placed = true;
        }
        if (!reduced) {
            reduced = true;
            if (RemoveFlatCorners(pts, positions)) continue;
        }
        if (m == 4) {
            triangles =
                diagonalSeparates(pts.data()) ? Scratch<int32_t>{0, 1, 2, 0, 2, 3} : Scratch<int32_t>{0, 1, 3, 1, 2, 3};
            ok = true;
            break;
        }
        ok = clipPass(pts, triangles);
        if (!ok) {
            // Too thin at its own scale: try once more a thousand times larger about the centre of its box.
            POINT3D centre;
            Centre_geometrique_liste(&centre, pts.data(), static_cast<int32_t>(m));
            const POINT3D factors = {1000, 1000, 1000};
            Dilate_liste(pts.data(), static_cast<int32_t>(m), &centre, &factors);
            ok = clipPass(pts, triangles);
        }
        break;
    }
    if (!ok) triangles.clear();
    int32_t* out = handOver(triangles, count);
    if (!ok) *count = -1;
    if (ok && map && static_cast<int32_t>(pts.size()) < n) {
        *map =
            static_cast<int32_t*>(Alloc(static_cast<int32_t>(positions.size()), static_cast<int32_t>(sizeof(int32_t))));
        for (size_t k = 0; k < positions.size(); ++k) (*map)[k] = positions[k];
    }
    return out;
}
