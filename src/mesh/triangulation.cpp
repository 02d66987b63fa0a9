// Triangulation of polygons: index polygons whose geometry a callback gives (`triangul`) and planar 3D
// polygons (`Trianguler`), by ear clipping.
#include <cmath>
#include <utility>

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
// One walk: a point left out sends the walk back to the corner before it, which has a new next point. The points
// kept so far are packed at the front; the one under test and those still to come are at the back, so that going
// back puts the last kept point before them again.
bool RemoveFlatCorners(Scratch<POINT3D>& pts, Scratch<int32_t>& positions) {
    const size_t n = pts.size();
    size_t kept = 0, at = 0;  // pts[0, kept) kept, pts[at, n) the point under test and those after it
    const auto size = [&] { return kept + (n - at); };
    const auto point = [&](size_t k) -> const POINT3D& { return k < kept ? pts[k] : pts[at + (k - kept)]; };
    bool removed = false;
    while (at < n && size() > 3) {
        const size_t m = size();
        const POINT3D& p = point((kept + m - 1) % m);
        const POINT3D& q = pts[at];
        const POINT3D& r = point((kept + 1) % m);
        const POINT3D u = q - p, v = r - q;
        if (Egal_POINT3D(&q, &p) || ColinearVec(&u, &v, kTolerance)) {
            removed = true;
            ++at;
            if (kept > 0) {
                --kept;
                --at;
                pts[at] = pts[kept];
                positions[at] = positions[kept];
            }
        } else {
            pts[kept] = pts[at];
            positions[kept] = positions[at];
            ++kept;
            ++at;
        }
    }
    if (!removed) return false;
    for (; at < n; ++at, ++kept) {
        pts[kept] = pts[at];
        positions[kept] = positions[at];
    }
    pts.resize(kept);
    positions.resize(kept);
    return true;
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

// A uniform grid over the polygon of a pass, so that the ear tests look only near the ear instead of at the whole
// outline: each point is listed in the cell that holds it, each edge in every cell that it passes within the
// tolerance of. A question about a triangle reads the cells under its box; one about a segment the cells that
// come within a given distance of it, column by column.
struct OutlineGrid {
    struct Ends {
        float ax, ay, bx, by;
    };
    double x0 = 0, y0 = 0, cell = 1, perCell = 1;
    double reach = 0;  // the largest coordinate magnitude
    int32_t size = 1;
    Scratch<int32_t> edgeStart, edgeList;  // per cell, the edges listed there
    Scratch<int32_t> pointStart;           // per cell, its points in pointAt, pointX, pointY
    Scratch<int32_t> pointAt;
    Scratch<float> pointX, pointY;
    Scratch<Ends> ends;  // per edge k, from point k to point k + 1
    mutable Scratch<int32_t> seen;
    mutable int32_t stamp = 0;

    int32_t column(double v, double origin) const {
        const double c = std::floor((v - origin) * perCell);
        return !(c >= 0) ? 0 : c >= size ? size - 1 : static_cast<int32_t>(c);  // NaN (points beyond float) to 0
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
        perCell = 1 / cell;
        x0 = xmin;
        y0 = ymin;
        const size_t cellCount = static_cast<size_t>(size) * static_cast<size_t>(size);
        ends.resize(n);
        for (size_t k = 0; k < n; ++k) {
            const POINT3D &p = pts[k], &q = pts[k + 1 < n ? k + 1 : 0];
            ends[k] = {p.x, p.y, q.x, q.y};
        }
        // Counted, then filled: the cells' lists one after another.
        edgeStart.assign(cellCount + 1, 0);
        for (size_t k = 0; k < n; ++k)
            cellsAlong(ends[k], kTolerance, [&](int32_t c) {
                ++edgeStart[static_cast<size_t>(c) + 1];
                return false;
            });
        for (size_t c = 0; c < cellCount; ++c) edgeStart[c + 1] += edgeStart[c];
        edgeList.assign(static_cast<size_t>(edgeStart[cellCount]), 0);
        Scratch<int32_t> at(edgeStart.begin(), edgeStart.end() - 1);
        for (size_t k = 0; k < n; ++k)
            cellsAlong(ends[k], kTolerance, [&](int32_t c) {
                edgeList[static_cast<size_t>(at[c]++)] = static_cast<int32_t>(k);
                return false;
            });
        pointStart.assign(cellCount + 1, 0);
        Scratch<int32_t> cellOf(n);
        for (size_t k = 0; k < n; ++k) {
            cellOf[k] = column(pts[k].y, y0) * size + column(pts[k].x, x0);
            ++pointStart[static_cast<size_t>(cellOf[k]) + 1];
        }
        for (size_t c = 0; c < cellCount; ++c) pointStart[c + 1] += pointStart[c];
        pointAt.resize(n);
        pointX.resize(n);
        pointY.resize(n);
        at.assign(pointStart.begin(), pointStart.end() - 1);
        for (size_t k = 0; k < n; ++k) {
            const int32_t slot = at[static_cast<size_t>(cellOf[k])]++;
            pointAt[slot] = static_cast<int32_t>(k);
            pointX[slot] = pts[k].x;
            pointY[slot] = pts[k].y;
        }
        seen.assign(n, -1);
    }

    // Calls visit(c) for every cell holding a point within `widen` (on each axis) of the segment, column by
    // column, until visit returns true.
    template <typename Visit>
    bool cellsAlong(const Ends& s, double widen, Visit&& visit) const {
        const double px = s.ax, py = s.ay, qx = s.bx, qy = s.by;
        const double xmin = lower(px, qx), xmax = upper(px, qx);
        const int32_t i0 = column(xmin - widen, x0), i1 = column(xmax + widen, x0);
        for (int32_t i = i0; i <= i1; ++i) {
            // The segment's heights over the column's x range widened (the whole range at the grid's edges,
            // where the columns are clamped), widened in turn.
            double low = lower(py, qy), high = upper(py, qy);
            if (i > 0 && i < size - 1 && qx != px) {
                const double from = upper(x0 + i * cell - widen, xmin), to = lower(x0 + (i + 1) * cell + widen, xmax);
                if (from > to) continue;
                const double slope = (qy - py) / (qx - px);
                const double ya = py + (from - px) * slope, yb = py + (to - px) * slope;
                low = upper(lower(ya, yb), low);
                high = lower(upper(ya, yb), high);
            }
            const int32_t j0 = column(low - widen, y0), j1 = column(high + widen, y0);
            for (int32_t j = j0; j <= j1; ++j)
                if (visit(j * size + i)) return true;
        }
        return false;
    }

    // Calls visit(k) once for every edge listed in the cells within `widen` of the segment, until visit returns
    // true.
    template <typename Visit>
    bool edgesNear(const POINT3D& p, const POINT3D& q, double widen, Visit&& visit) const {
        ++stamp;
        return cellsAlong(Ends{p.x, p.y, q.x, q.y}, widen, [&](int32_t c) {
            for (int32_t at = edgeStart[c]; at < edgeStart[c + 1]; ++at) {
                const int32_t k = edgeList[at];
                if (seen[k] == stamp) continue;
                seen[k] = stamp;
                if (visit(k)) return true;
            }
            return false;
        });
    }

    // Calls visit(k) for every point within `widen` (on each axis) of the triangle, among those in the cells
    // that come that near it, until visit returns true: column by column, over the triangle's heights there.
    template <typename Visit>
    bool pointsNear(const POINT3D& a, const POINT3D& b, const POINT3D& c, double widen, Visit&& visit) const {
        const double xmin = lower(a.x, lower(b.x, c.x)) - widen, xmax = upper(a.x, upper(b.x, c.x)) + widen;
        const double ymin = lower(a.y, lower(b.y, c.y)) - widen, ymax = upper(a.y, upper(b.y, c.y)) + widen;
        const POINT3D* corners[3] = {&a, &b, &c};
        const int32_t i0 = column(xmin, x0), i1 = column(xmax, x0);
        for (int32_t i = i0; i <= i1; ++i) {
            // Over a slab, a triangle spans what its sides span there.
            double low = ymin, high = ymax;
            if (i > i0 && i < i1) {
                const double from = x0 + i * cell - widen, to = x0 + (i + 1) * cell + widen;
                low = HUGE_VAL;
                high = -HUGE_VAL;
                for (int32_t k = 0; k < 3; ++k) {
                    const POINT3D &p = *corners[k], &q = *corners[k == 2 ? 0 : k + 1];
                    const double px = p.x, py = p.y, qx = q.x, qy = q.y;
                    const double f = upper(from, lower(px, qx)), t = lower(to, upper(px, qx));
                    if (f > t) continue;
                    double ya = py, yb = qy;
                    if (qx != px) {
                        ya = py + (f - px) * (qy - py) / (qx - px);
                        yb = py + (t - px) * (qy - py) / (qx - px);
                    }
                    low = lower(low, upper(lower(ya, yb), lower(py, qy)));
                    high = upper(high, lower(upper(ya, yb), upper(py, qy)));
                }
                if (low > high) continue;
                low -= widen;
                high += widen;
            }
            const int32_t j0 = column(low, y0), j1 = column(high, y0);
            for (int32_t j = j0; j <= j1; ++j) {
                const int32_t cellAt = j * size + i;
                for (int32_t at = pointStart[cellAt]; at < pointStart[cellAt + 1]; ++at)
                    if (pointX[at] >= xmin && pointX[at] <= xmax && pointY[at] >= low && pointY[at] <= high &&
                        visit(pointAt[at]))
                        return true;
            }
        }
        return false;
    }
};

struct EarPass {
    const Scratch<POINT3D>& pts;    // the polygon of the pass, in the XY plane
    const Scratch<uint8_t>& alive;  // per position: still in the polygon
    const OutlineGrid& grid;
    double orientation;  // sign of the polygon's area
    // The answers of `crossesOutline` for the last two segments asked from each position (the far position, or
    // -1): a side of the ring is asked again by each window that holds it, and a cut diagonal becomes a side.
    mutable Scratch<int32_t> askedTo;
    mutable Scratch<uint8_t> askedCrosses;
    // Per corner, the last window asked there (its first and last position), whether it was refused for good, and
    // the vertex found inside it (-1 for none).
    mutable Scratch<int32_t> windowFrom, windowTo, witness;
    mutable Scratch<uint8_t> refused;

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
    // The vertex found in the triangle, or -1.
    int32_t vertexInside(int32_t c0, int32_t c1, int32_t c2) const {
        const POINT3D &a = pts[c0], &b = pts[c1], &c = pts[c2];
        const double scale = upper(std::fabs(cross2(a, b, c)), 1e-30) * 1e-9;
        // A vertex that passes lies in the triangle or within scale / side of it, a few billionths of its size.
        const double widen = 2 * kTolerance + 1e-8 * grid.reach;
        int32_t found = -1;
        grid.pointsNear(a, b, c, widen, [&](int32_t h) {
            if (!alive[h] || h == c0 || h == c1 || h == c2) return false;
            const POINT3D& p = pts[h];
            if (samePoint(p, a) || samePoint(p, b) || samePoint(p, c)) return false;
            const double d0 = orientation * cross2(a, b, p), d1 = orientation * cross2(b, c, p),
                         d2 = orientation * cross2(c, a, p);
            if (d0 >= -scale && d1 >= -scale && d2 >= -scale) found = h;
            return found >= 0;
        });
        return found;
    }

    // Whether the segment p q meets an edge of the outline (`Intersection_3D` with 0, 1, 1). The crossing it
    // reports lies in both segments' boxes widened by the tolerance (less after its own rescaling of short
    // segments, which only enlarges distances), so it lies within a few tolerances of both segments. An edge
    // clearly farther than that (its box apart, or both ends on one side of the line p q) has none, whatever the
    // rounding; nor has an edge with an end at p or q, which the intersection takes for a touch at an end: only
    // the other edges near the segment are asked.
    bool crossesOutline(const POINT3D& p, const POINT3D& q) const {
        const size_t n = pts.size();
        const double xmin = lower(p.x, q.x), xmax = upper(p.x, q.x);
        const double ymin = lower(p.y, q.y), ymax = upper(p.y, q.y);
        const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
        const double chord = std::sqrt(dx * dx + dy * dy);
        const double margin = 4 * kTolerance + kBoxGap * grid.reach;
        const auto endOf = [&](float x, float y) { return (x == p.x && y == p.y) || (x == q.x && y == q.y); };
        return grid.edgesNear(p, q, margin, [&](int32_t k) {
            const OutlineGrid::Ends& e = grid.ends[k];
            if (lower(e.ax, e.bx) - xmax > margin || xmin - upper(e.ax, e.bx) > margin ||
                lower(e.ay, e.by) - ymax > margin || ymin - upper(e.ay, e.by) > margin)
                return false;
            if (endOf(e.ax, e.ay) || endOf(e.bx, e.by)) return false;
            const POINT3D &a = pts[k], &b = pts[k + 1 < static_cast<int32_t>(n) ? k + 1 : 0];
            const double sa = cross2(p, q, a), sb = cross2(p, q, b);
            if ((sa > margin * chord && sb > margin * chord) || (sa < -margin * chord && sb < -margin * chord))
                return false;
            POINT3D at = {0, 0, 0};
            return Intersection_3D(&p, &q, &a, &b, &at, false, true, true);
        });
    }

    // The corner of positions i0, i1, i2 (consecutive in the polygon that remains). The plain questions go
    // first and those that read the outline last; all must hold. The window passes every corner many times over:
    // what it learnt there is kept while the corner has the same neighbours. Only the vertices inside can change,
    // as they are cut away, so a refusal on any other ground stands, and one on a vertex inside stands while that
    // vertex remains.
    bool IsEarXY(int32_t i0, int32_t i1, int32_t i2) const {
        if (windowFrom[i1] == i0 && windowTo[i1] == i2) {
            if (refused[i1] || (witness[i1] >= 0 && alive[witness[i1]])) return false;
        } else {
            windowFrom[i1] = i0;
            windowTo[i1] = i2;
            refused[i1] = 0;
        }
        witness[i1] = -1;
        const POINT3D &p0 = pts[i0], &p1 = pts[i1], &p2 = pts[i2];
        // An ear turns the polygon's way and holds no other vertex: without these a vertex on the diagonal or a
        // hole inside the ear goes unseen and the triangles overlap.
        if (orientation * cross2(p0, p1, p2) <= 0 || flat(p0, p1, p2)) {
            refused[i1] = 1;
            return false;
        }
        witness[i1] = vertexInside(i0, i1, i2);
        if (witness[i1] >= 0) return false;
        const bool ear =
            !crossesBetween(i0, i1) && !crossesBetween(i1, i2) && !crossesBetween(i0, i2) &&
            Inside_seg_list_FLOAT((double(p0.x) + p1.x) / 4 + p2.x / 2.0, (double(p0.y) + p1.y) / 4 + p2.y / 2.0) &&
            Inside_seg_list_FLOAT((double(p0.x) + p2.x) / 2, (double(p0.y) + p2.y) / 2);
        refused[i1] = ear ? 0 : 1;
        return ear;
    }
};

// Ear clipping of the points (in the XY plane). The window of three corners stays where it cut an ear and moves
// on by one corner otherwise; a lap without an ear ends a pass. A pass that ends early leaves the ring where it
// stopped: its ears are sound at any scale (they turn the polygon's way and hold no vertex), so the pass after a
// dilation takes up the corners that remain.
struct EarClipping {
    CornerRing ring;
    Scratch<uint8_t> alive;
    Scratch<int32_t> triangles;
    int32_t count, window = 0, start = 0;

    static constexpr double kUnknown = -HUGE_VAL;  // a turn not yet known

    explicit EarClipping(int32_t n) : ring(n), alive(static_cast<size_t>(n), 1), count(n) {}

    void remove(int32_t k) {
        ring.unlink(k);
        ring.turn[ring.prev[k]] = ring.turn[ring.next[k]] = kUnknown;
        alive[k] = 0;
        --count;
    }

    // Cuts can leave corners on a straight line to the precision of the coordinates: a point that lies on a
    // diagonal, or a spike out and back along one, which enclose nothing and which no ear can take (the window
    // refuses a flat corner). Drops them, the test made again at the corner before each; true when one went.
    bool dropDegenerateCorners(const Scratch<POINT3D>& pts, double reach) {
        bool dropped = false;
        int32_t k = window;
        for (int32_t steps = count; steps > 0 && count >= 3;) {
            const int32_t before = ring.prev[k], after = ring.next[k];
            const POINT3D &p = pts[before], &q = pts[k], &r = pts[after];
            const double sides =
                std::hypot(double(q.x) - p.x, double(q.y) - p.y) + std::hypot(double(r.x) - q.x, double(r.y) - q.y);
            if (std::fabs(cross2(p, q, r)) <= 1e-6 * reach * sides) {
                if (k == window) window = after;
                remove(k);
                dropped = true;
                k = before;
                ++steps;
            } else {
                k = after;
                --steps;
            }
        }
        return dropped;
    }

    // One pass over the corners that remain, against the whole outline of pts; false when no ear is left before
    // the end.
    bool pass(const Scratch<POINT3D>& pts) {
        const int32_t n = static_cast<int32_t>(pts.size());
        double area = 0;
        for (int32_t k = 0; k < n; ++k) area += cross2(POINT3D{0, 0, 0}, pts[k], pts[(k + 1) % n]);
        OutlineGrid grid;
        grid.build(pts);
        const EarPass ears{pts,
                           alive,
                           grid,
                           area >= 0 ? 1.0 : -1.0,
                           Scratch<int32_t>(2 * pts.size(), -1),
                           Scratch<uint8_t>(2 * pts.size()),
                           Scratch<int32_t>(pts.size(), -1),
                           Scratch<int32_t>(pts.size(), -1),
                           Scratch<int32_t>(pts.size(), -1),
                           Scratch<uint8_t>(pts.size())};
        // The turn of each corner, kept until a cut gives the corner a new neighbour: most windows fail on a
        // corner that turns the wrong way, and the window passes every corner many times over.
        for (double& t : ring.turn) t = kUnknown;
        const auto turns = [&](int32_t k) {
            double& t = ring.turn[k];
            if (t == kUnknown) t = ears.orientation * cross2(pts[ring.prev[k]], pts[k], pts[ring.next[k]]);
            return t > 0;
        };
        Make_seg_list_POINT3D(pts.data(), n);
        bool ok = true;
        int32_t& i = window;
        while (count >= 3) {
            const int32_t i1 = ring.next[i], i2 = ring.next[i1];
            if (turns(i1) && ears.IsEarXY(i, i1, i2)) {
                triangles.push_back(i);
                triangles.push_back(i1);
                triangles.push_back(i2);
                remove(i1);
                start = i;
                continue;
            }
            i = ring.next[i];
            if (i == start) {
                if (dropDegenerateCorners(pts, grid.reach)) {
                    start = i;
                    continue;
                }
                ok = false;
                break;
            }
        }
        Release_seg_list();
        return ok;
    }
};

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
            // Three points on a line (within the tolerance, as the flat corners removed above) enclose nothing.
            const POINT3D u = pts[1] - pts[0], v = pts[2] - pts[1];
            if (Egal_POINT3D(&pts[0], &pts[1]) || Egal_POINT3D(&pts[1], &pts[2]) || Egal_POINT3D(&pts[0], &pts[2]) ||
                ColinearVec(&u, &v, kTolerance))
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
        EarClipping clipping(static_cast<int32_t>(m));
        ok = clipping.pass(pts);
        if (!ok) {
            // Too thin at its own scale: once more a thousand times larger about the centre of its box.
            POINT3D centre;
            Centre_geometrique_liste(&centre, pts.data(), static_cast<int32_t>(m));
            const POINT3D factors = {1000, 1000, 1000};
            Dilate_liste(pts.data(), static_cast<int32_t>(m), &centre, &factors);
            ok = clipping.pass(pts);
        }
        triangles = std::move(clipping.triangles);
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
