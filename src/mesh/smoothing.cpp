// Smoothing of polygon meshes by Bezier subdivision: every smooth edge becomes a cubic Bezier sampled at the
// mesh's level, every facet a grid of small facets (a bicubic Coons patch for quadrilaterals, a cubic triangular
// patch for triangles, strips and polygons where only some sides are curved, corner patches for larger facets at
// level 2). The result can carry 2-byte break flags for its own edges.
#include <cmath>
#include <cstring>

#include "dalvex/geometry.h"
#include "dalvex/host.h"
#include "dalvex/memory.h"
#include "dalvex/modelling.h"
#include "dalvex/scene.h"
#include "dalvex/surfaces.h"
#include "dalvex/topology.h"
#include "garbymgr/guards.h"
#include "garbymgr/scratch.h"
#include "geometry/vector.h"
#include "mesh/bezier.h"
#include "runtime/message_ids.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"

using namespace dalvex;

namespace {

constexpr double kThird = 0.3333333333333333;

// What the smoothing appends to a result mesh: points, facets, and (when flags are made) edges with their 2-byte
// flags. Works in growing storage and writes the mesh's arrays once, at the end.
struct Sink {
    GEN3D& mesh;
    bool makeFlags;
    Scratch<POINT3D> points;
    Scratch<EDGE> edges;
    Scratch<uint8_t> flags;
    FacetListBuilder facets;
    Scratch<int32_t> kept;  // working storage of addPolygon

    // Continues what the mesh (and the flag array, 2 bytes per edge, when given) already holds.
    Sink(GEN3D& m, bool withFlags, const uint8_t* oldFlags) : mesh(m), makeFlags(withFlags), facets(m.mesh) {
        const REP3D& r = m.mesh;
        points.assign(r.points, r.points + countOf(r.pointCount));
        if (makeFlags) {
            edges.assign(r.edges, r.edges + countOf(r.edgeCount));
            flags.assign(2 * countOf(r.edgeCount), 0);
            if (oldFlags) std::memcpy(flags.data(), oldFlags, flags.size());
        }
    }

    int32_t addPoint(const POINT3D& p) {
        points.push_back(p);
        return int32_t(points.size()) - 1;
    }
    void addEdge(int32_t a, int32_t b, uint8_t f0, uint8_t f1) {
        if (!makeFlags) return;
        edges.push_back(EDGE{a, b});
        flags.push_back(f0);
        flags.push_back(f1);
    }
    // A facet of the patch rules: consecutive repeated indices (collapsed sides) are dropped, and what keeps fewer
    // than 3 points is no facet.
    void addPolygon(const int32_t* indices, int32_t n, bool reversed = false) {
        kept.clear();
        for (int32_t i = 0; i < n; ++i) {
            const int32_t v = indices[reversed ? n - 1 - i : i];
            if (kept.empty() || kept.back() != v) kept.push_back(v);
        }
        while (kept.size() > 1 && kept.back() == kept.front()) kept.pop_back();
        if (kept.size() >= 3) facets.add(int32_t(kept.size()), kept.data());
    }
    void addQuad(int32_t a, int32_t b, int32_t c, int32_t d, bool reversed) {
        const int32_t q[4] = {a, b, c, d};
        addPolygon(q, 4, reversed);
    }

    // Writes points, facets and edges back to the mesh; the flags go to *flagArray (replacing what it held).
    void finish(uint8_t** flagArray) {
        resizePoints(mesh, int32_t(points.size()));
        if (!points.empty()) std::memcpy(mesh.mesh.points, points.data(), sizeof(POINT3D) * points.size());
        facets.finish(mesh.mesh);
        if (!makeFlags) return;
        resizeEdges(mesh, int32_t(edges.size()));
        if (!edges.empty()) std::memcpy(mesh.mesh.edges, edges.data(), sizeof(EDGE) * edges.size());
        if (flagArray) {
            Free(*flagArray);
            *flagArray = nullptr;
            if (!flags.empty()) {
                *flagArray = static_cast<uint8_t*>(Alloc(int32_t(flags.size()), 1));
                std::memcpy(*flagArray, flags.data(), flags.size());
            }
        }
    }
};

// ---------------------------------------------------------------- grids

// r x c quadrilaterals over a grid whose rows hold `stride` indices; with flags, the grid's inner edges.
void insertGrid(Sink& sink, const int32_t* g, int32_t r, int32_t c, int32_t stride, bool reversed) {
    auto at = [&](int32_t i, int32_t k) { return g[i * stride + k]; };
    sink.facets.reserve(5 * r * c);
    for (int32_t i = 0; i < r; ++i)
        for (int32_t k = 0; k < c; ++k) sink.addQuad(at(i, k), at(i, k + 1), at(i + 1, k + 1), at(i + 1, k), reversed);
    for (int32_t i = 1; i < r; ++i)
        for (int32_t k = 0; k < c; ++k) sink.addEdge(at(i, k), at(i, k + 1), 0, 0);
    for (int32_t k = 1; k < c; ++k)
        for (int32_t i = 0; i < r; ++i) sink.addEdge(at(i, k), at(i + 1, k), 0, 0);
}

// The cubic triangular patch of one facet: grid rows 0 (side 1, point 1 to 2), column 0 (point 1 to 3) and
// column n (point 2 to 3) hold the border indices.
void triangularPatch(Sink& sink, const POINT3D* s1, const POINT3D* s31, const POINT3D* s2, const int32_t* grid,
                     int32_t n) {
    POINT3D b[4][4] = {};
    for (int32_t j = 0; j < 4; ++j) b[0][j] = s1[j];
    b[1][0] = s31[1];
    b[2][0] = s31[2];
    b[3][0] = s31[3];
    b[1][2] = s2[1];
    b[2][1] = s2[2];
    b[1][1] = (s1[1] + s1[2] + s31[1] + s31[2] + s2[1] + s2[2]) / 6.0;
    static const double kFactorial[4] = {1, 1, 2, 6};
    auto surface = [&](double u, double v) {
        const double w = 1 - u - v;
        POINT3D s{0, 0, 0};
        for (int32_t i = 0; i <= 3; ++i)
            for (int32_t j = 0; i + j <= 3; ++j) {
                const double c = 6.0 / (kFactorial[i] * kFactorial[j] * kFactorial[3 - i - j]) * std::pow(u, i) *
                                 std::pow(v, j) * std::pow(w, 3 - i - j);
                s = s + b[i][j] * c;
            }
        return s;
    };
    // Triangle rows: row i (u = i / n) holds n + 1 - i indices.
    Scratch<int32_t> rowStart(countOf(n + 2));
    Scratch<int32_t> rows;
    rows.reserve(countOf((n + 1) * (n + 2) / 2));
    const int32_t stride = n + 1;
    for (int32_t i = 0; i <= n; ++i) {
        rowStart[size_t(i)] = int32_t(rows.size());
        const int32_t last = n - i;
        for (int32_t j = 0; j <= last; ++j) {
            int32_t index;
            if (i == 0)
                index = grid[j];
            else if (i == n)
                index = grid[n * stride + n];
            else if (j == 0)
                index = grid[i * stride];
            else if (j == last)
                index = grid[i * stride + n];
            else
                index = sink.addPoint(surface(double(i) / n, double(j) / n));
            rows.push_back(index);
        }
    }
    rowStart[n + 1] = int32_t(rows.size());
    auto row = [&](int32_t i, int32_t k) { return rows[rowStart[i] + k]; };
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t k = 0; k <= n - i - 1; ++k) {
            const int32_t t[3] = {row(i + 1, k), row(i, k), row(i, k + 1)};
            sink.addPolygon(t, 3);
        }
        for (int32_t k = 0; k <= n - i - 2; ++k) {
            const int32_t t[3] = {row(i + 1, k), row(i, k + 1), row(i + 1, k + 1)};
            sink.addPolygon(t, 3);
        }
    }
    for (int32_t i = 1; i < n; ++i)
        for (int32_t k = 0; k < n - i; ++k) sink.addEdge(row(i, k), row(i, k + 1), 0, 0);
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t k = 1; k <= n - i - 1; ++k) sink.addEdge(row(i, k), row(i + 1, k), 0, 0);
        for (int32_t k = 0; k <= n - i - 2; ++k) sink.addEdge(row(i, k + 1), row(i + 1, k), 0, 0);
    }
}

// ---------------------------------------------------------------- edge control blocks

// The source as smoothing reads it: its records (3 bytes per edge) and adjacency.
struct Source {
    const GEN3D& mesh;
    const uint8_t* records;
    const Topo_param& param;
    int32_t n;

    const EDGE& edge(int32_t e) const { return mesh.mesh.edges[e]; }
    const POINT3D& point(int32_t i) const { return mesh.mesh.points[i]; }
    uint8_t state(int32_t e) const { return records ? records[3 * e] : 0; }
    uint8_t continuity(int32_t e, int32_t end) const { return records ? records[3 * e + 1 + end] : 0; }
};

struct Blocks {
    Scratch<POINT3D> controls;  // 4 per edge
    Scratch<int32_t> first;     // first inner index; -1 no block, -2 block without inner points
    bool has(int32_t e) const { return e >= 0 && first[size_t(e)] != -1; }
    const POINT3D* of(int32_t e) const { return controls.data() + 4 * e; }
};

// The slope of edge e at its end `end` (S), towards its other end (T). False when the mesh line has no
// continuation there (the chord direction is written then).
bool endSlope(const Source& s, int32_t e, int32_t end, POINT3D& out) {
    const EDGE& edge = s.edge(e);
    const int32_t si = end == 0 ? edge.first : edge.second, ti = end == 0 ? edge.second : edge.first;
    const POINT3D& S = s.point(si);
    const POINT3D& T = s.point(ti);
    const int32_t c = s.param.continuation ? s.param.continuation[2 * e + end] : -1;
    if (c == -2 && s.param.vertexNormals) {
        Pente1(&out, &S, &T, &s.param.vertexNormals[si]);
        return true;
    }
    if (c >= 0 && c < s.mesh.mesh.pointCount) {
        const POINT3D& C = s.point(c);
        Pente2(&out, &C, &S, &T);
        return true;
    }
    out = normalised(T - S);
    return false;
}

void straightBlock(POINT3D* b, const POINT3D& p0, const POINT3D& p3) {
    const POINT3D d = p3 - p0;
    const double l = length(d);
    const POINT3D u = l > 0 ? d / l : POINT3D{0, 0, 0};
    b[0] = p0;
    b[1] = p0 + u * (l * kThird);
    b[2] = p3 - u * (l * kThird);
    b[3] = p3;
}

void smoothBlock(const Source& s, int32_t e, POINT3D* b) {
    const EDGE& edge = s.edge(e);
    const POINT3D p0 = s.point(edge.first), p3 = s.point(edge.second);
    const POINT3D u = normalised(p3 - p0);
    POINT3D t0 = u, t1 = -u;
    bool sloped0 = false, sloped1 = false;
    if (s.continuity(e, 0)) sloped0 = endSlope(s, e, 0, t0);
    if (s.continuity(e, 1)) sloped1 = endSlope(s, e, 1, t1);
    if (!s.continuity(e, 0)) t0 = u;
    if (!s.continuity(e, 1)) t1 = -u;
    // One sloped end: the other end's tangent follows from it.
    if (sloped0 != sloped1) {
        const POINT3D v = sloped0 ? p3 - p0 : p0 - p3;
        const POINT3D& t = sloped0 ? t0 : t1;
        const double c = cosRAngle(&v, &t);
        if (c >= 0.01) (sloped0 ? t1 : t0) = normalised(t * (length(v) * c * 0.5) - v);
    }
    b[0] = p0;
    b[1] = p0 + t0 * Tangente_arc(&p0, &p3, &t0);
    b[2] = p3 + t1 * Tangente_arc(&p3, &p0, &t1);
    b[3] = p3;
}

// Control blocks of the edges and, unless only the controls are asked for, their inner points.
void edgeBlocks(const Source& s, Sink& sink, Blocks& blocks, bool controlsOnly) {
    const REP3D& m = s.mesh.mesh;
    const int32_t edgeCount = m.edgeCount;
    blocks.controls.assign(4 * countOf(edgeCount), POINT3D{0, 0, 0});
    blocks.first.assign(countOf(edgeCount), -1);
    // 0 none, 1 straight, 2 smooth
    Scratch<uint8_t> kind(countOf(edgeCount), 0);
    if (controlsOnly) {
        for (int32_t e = 0; e < edgeCount; ++e) kind[size_t(e)] = s.state(e) ? 2 : 1;
    } else {
        Scratch<uint8_t> allowed;
        if (s.param.selectedOnly && s.param.selection) {
            allowed.assign(countOf(edgeCount), 0);
            const int32_t* sel = s.param.selection;
            for (int32_t k = 0; k < sel[0]; ++k) {
                const int32_t f = sel[1 + k];
                if (f < 0 || f >= m.facetCount) continue;
                const int32_t* fe = s.param.facetEdges[f];
                for (int32_t i = 0; i < fe[0]; ++i)
                    if (fe[1 + i] >= 0) allowed[size_t(fe[1 + i])] = 1;
            }
        }
        for (int32_t e = 0; e < edgeCount; ++e)
            if (s.state(e) && (allowed.empty() || allowed[size_t(e)])) kind[size_t(e)] = 2;
        for (int32_t e = 0; e < edgeCount; ++e) {
            if (kind[size_t(e)] != 2) continue;
            const int32_t* ef = s.param.edgeFacets[e];
            for (int32_t k = 0; k < ef[0]; ++k) {
                const int32_t* fe = s.param.facetEdges[ef[1 + k]];
                const int32_t sides = fe[0];
                if (sides > 4 || sides < 3) continue;
                for (int32_t i = 0; i < sides; ++i) {
                    if (fe[1 + i] != e) continue;
                    const int32_t opposite = fe[1 + (sides == 4 ? (i + 2) % 4 : (i + 2) % 3)];
                    // A side without edge (a repeated point) has nothing to mark.
                    if (opposite >= 0 && kind[size_t(opposite)] != 2) kind[size_t(opposite)] = 1;
                }
            }
        }
    }
    int32_t blocked = 0;
    for (int32_t e = 0; e < edgeCount; ++e) blocked += kind[size_t(e)] != 0;
    if (!controlsOnly) sink.points.reserve(sink.points.size() + countOf(blocked) * countOf(s.n - 1));
    Scratch<POINT3D> inner(countOf(s.n > 1 ? s.n - 1 : 1));
    for (int32_t e = 0; e < edgeCount; ++e) {
        if (kind[size_t(e)] == 0) continue;
        POINT3D* b = blocks.controls.data() + 4 * e;
        if (kind[size_t(e)] == 2)
            smoothBlock(s, e, b);
        else
            straightBlock(b, s.point(s.edge(e).first), s.point(s.edge(e).second));
        if (controlsOnly) {
            blocks.first[size_t(e)] = -2;
            continue;
        }
        blocks.first[size_t(e)] = int32_t(sink.points.size());
        const int32_t count = bezierInnerPoints(b, s.n, inner.data());
        for (int32_t k = 0; k < count; ++k) sink.addPoint(inner[size_t(k)]);
    }
}

// The result's edges from the source edges, in order, with the flags of their smoothness.
void resultEdges(const Source& s, Sink& sink, const Blocks& blocks) {
    const REP3D& m = s.mesh.mesh;
    const int32_t n = s.n;
    for (int32_t e = 0; e < m.edgeCount; ++e) {
        const EDGE& edge = m.edges[e];
        const int32_t smooth = Is_lisse(e, &s.mesh, s.param.facetEdges, s.param.edgeFacets);
        if (!blocks.has(e) || blocks.first[size_t(e)] < 0 || n <= 1) {
            sink.addEdge(edge.first, edge.second, (smooth & 1) ? 0 : 1, (smooth & 2) ? 0 : 1);
            continue;
        }
        const int32_t first = blocks.first[size_t(e)];
        for (int32_t k = 0; k < n; ++k) {
            const int32_t a = k == 0 ? edge.first : first + k - 1;
            const int32_t b = k == n - 1 ? edge.second : first + k;
            uint8_t f0 = 0, f1 = 0;
            switch (smooth) {
                case 0:
                    f0 = f1 = 1;
                    break;
                case 1:
                    f1 = k == n - 1 ? 1 : 0;
                    break;
                case 2:
                    f0 = k == 0 ? 1 : 0;
                    break;
                default:
                    break;
            }
            sink.addEdge(a, b, f0, f1);
        }
    }
}

// ---------------------------------------------------------------- facets

struct GridSide {
    bool present = false;
    bool real = false;  // a real edge (not a repeated point)
    POINT3D block[4];
};

class FacetPatcher {
  public:
    FacetPatcher(const Source& s, Sink& sink, const Blocks& blocks)
        : s_(s),
          sink_(sink),
          blocks_(blocks),
          n_(s.n),
          grid_(countOf((s.n + 1) * (s.n + 1))),
          buffer_(countOf((s.n + 1) * (s.n + 1))) {}

    void patch(int32_t f, ConstFacet facet) {
        const int32_t count = facet.size();
        if (count < 3) {
            sink_.facets.add(count, facet.begin());
            return;
        }
        if (count > 4) return large(f, facet);
        const int32_t n = n_;
        const bool triangle = count == 3;
        const int32_t p1 = facet[0], p2 = facet[1], p3 = facet[2], p4 = triangle ? facet[2] : facet[3];
        at(0, 0) = p1;
        at(0, n) = p2;
        at(n, n) = p3;
        at(n, 0) = p4;
        const int32_t* fe = s_.param.facetEdges[f];
        // Grid sides 1 to 4 and the facet sides they lie on.
        GridSide side[4];
        fillSide(side[0], fe[1], p1, p2, [&](int32_t k) -> int32_t& { return at(0, k); });
        fillSide(side[1], fe[2], p2, p3, [&](int32_t k) -> int32_t& { return at(k, n); });
        if (triangle) {
            side[2].present = true;
            for (int32_t k = 0; k < 4; ++k) side[2].block[k] = s_.point(p3);
            for (int32_t k = 1; k < n; ++k) at(n, k) = p3;
            fillSide(side[3], fe[3], p1, p3, [&](int32_t k) -> int32_t& { return at(k, 0); });
        } else {
            fillSide(side[2], fe[3], p4, p3, [&](int32_t k) -> int32_t& { return at(n, k); });
            fillSide(side[3], fe[4], p1, p4, [&](int32_t k) -> int32_t& { return at(k, 0); });
        }
        const int32_t U = (side[0].present ? 1 : 0) + (side[2].present ? 2 : 0);
        const int32_t V = (side[1].present ? 1 : 0) + (side[3].present ? 2 : 0);
        if (U == 3 && V == 3) {
            if (triangle)
                triangularPatch(sink_, side[0].block, side[3].block, side[1].block, grid_.data(), n);
            else
                coons(side);
        } else if (U == 3) {
            strips(grid_.data(), V, side[1].real, side[3].real, false);
        } else if (V == 3) {
            // Rows and columns exchanged: the strips run between columns 0 and n; the facets are turned back.
            Scratch<int32_t> t(grid_.size());
            for (int32_t i = 0; i <= n; ++i)
                for (int32_t k = 0; k <= n; ++k) t[i * (n + 1) + k] = at(k, i);
            // In that frame column n is side 3 and column 0 side 1.
            const int32_t u = ((U & 1) ? 2 : 0) + ((U & 2) ? 1 : 0);
            strips(t.data(), u, side[2].real, side[0].real, true);
        } else if (U != 0 || V != 0) {
            Scratch<int32_t> polygon;
            auto hasBlock = [&](int32_t i) { return side[i].present; };
            if (hasBlock(0))
                for (int32_t k = 0; k <= n; ++k) polygon.push_back(at(0, k));
            else
                polygon.insert(polygon.end(), {at(0, 0), at(0, n)});
            if (hasBlock(1))
                for (int32_t i = 1; i <= n; ++i) polygon.push_back(at(i, n));
            else
                polygon.push_back(at(n, n));
            if (hasBlock(2) && !triangle)
                for (int32_t k = n - 1; k >= 0; --k) polygon.push_back(at(n, k));
            else
                polygon.push_back(at(n, 0));
            if (hasBlock(3))
                for (int32_t i = n - 1; i >= 1; --i) polygon.push_back(at(i, 0));
            sink_.addPolygon(polygon.data(), int32_t(polygon.size()));
        } else {
            sink_.facets.add(count, facet.begin());
        }
    }

  private:
    int32_t& at(int32_t i, int32_t k) { return grid_[i * (n_ + 1) + k]; }

    template <typename Line>
    void fillSide(GridSide& side, int32_t e, int32_t from, int32_t to, Line line) {
        const int32_t n = n_;
        if (e < 0) {
            side.present = true;
            for (int32_t k = 0; k < 4; ++k) side.block[k] = s_.point(from);
            for (int32_t k = 1; k < n; ++k) line(k) = from;
            return;
        }
        side.real = true;
        if (!blocks_.has(e) || blocks_.first[size_t(e)] < 0) return;
        side.present = true;
        const bool forward = s_.edge(e).first == from;
        const POINT3D* b = blocks_.of(e);
        for (int32_t k = 0; k < 4; ++k) side.block[k] = b[forward ? k : 3 - k];
        const int32_t first = blocks_.first[size_t(e)];
        for (int32_t k = 1; k < n; ++k) line(k) = forward ? first + k - 1 : first + n - 1 - k;
        (void)to;
    }

    void coons(const GridSide* side) {
        const int32_t n = n_;
        Reseau_Coons_Bezier(buffer_.data(), side[0].block, side[2].block, side[3].block, side[1].block, n + 1, n + 1,
                            COONS_CUBIC, COONS_CUBIC, 1);
        for (int32_t i = 1; i < n; ++i)
            for (int32_t k = 1; k < n; ++k) at(i, k) = sink_.addPoint(buffer_[i * (n + 1) + k]);
        insertGrid(sink_, grid_.data(), n, n, n + 1, false);
    }

    // Strips between row 0 and row n of grid g (rows of n + 1); v: presence of the column-n side (+1) and the
    // column-0 side (+2); realN / real0: those sides are real edges.
    void strips(const int32_t* g, int32_t v, bool realN, bool real0, bool reversed) {
        const int32_t n = n_, stride = n + 1;
        auto G = [&](int32_t i, int32_t k) { return g[i * stride + k]; };
        Scratch<int32_t> two(2 * countOf(stride));
        for (int32_t k = 0; k <= n; ++k) {
            two[size_t(k)] = G(0, k);
            two[stride + k] = G(n, k);
        }
        if ((v == 1 && realN && n > 1) || (v == 2 && real0 && n > 1)) {
            const int32_t from = v == 1 ? 0 : 1;
            Scratch<int32_t> strip(2 * countOf(n));
            for (int32_t k = 0; k < n; ++k) {
                strip[size_t(k)] = G(0, from + k);
                strip[n + k] = G(n, from + k);
            }
            insertGrid(sink_, strip.data(), 1, n - 1, n, reversed);
            Scratch<int32_t> polygon;
            if (v == 1) {
                polygon.push_back(G(0, n - 1));
                for (int32_t i = 0; i <= n; ++i) polygon.push_back(G(i, n));
                polygon.push_back(G(n, n - 1));
                sink_.addEdge(G(0, n - 1), G(n, n - 1), 0, 0);
            } else {
                polygon.push_back(G(0, 1));
                polygon.push_back(G(n, 1));
                for (int32_t i = n; i >= 0; --i) polygon.push_back(G(i, 0));
                sink_.addEdge(G(0, 1), G(n, 1), 0, 0);
            }
            sink_.addPolygon(polygon.data(), int32_t(polygon.size()), reversed);
            return;
        }
        insertGrid(sink_, two.data(), 1, n, stride, reversed);
    }

    // A facet of more than 4 points: its boundary with the inner points of its curved sides.
    void large(int32_t f, ConstFacet facet) {
        const int32_t count = facet.size(), n = n_;
        const int32_t* fe = s_.param.facetEdges[f];
        Scratch<int32_t> boundary;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t from = facet[i];
            boundary.push_back(from);
            const int32_t e = fe[1 + i];
            if (!blocks_.has(e) || blocks_.first[size_t(e)] < 0) continue;
            const bool forward = s_.edge(e).first == from;
            const int32_t first = blocks_.first[size_t(e)];
            for (int32_t k = 1; k < n; ++k) boundary.push_back(forward ? first + k - 1 : first + n - 1 - k);
        }
        // Corner patches only where every side holds exactly one inner point: level 2 with every side curved.
        if (n == 2 && int32_t(boundary.size()) == 2 * count) return corners(boundary, count);
        sink_.facets.add(int32_t(boundary.size()), boundary.data());
    }

    void corners(const Scratch<int32_t>& boundary, int32_t k) {
        Scratch<POINT3D> border(boundary.size());
        for (size_t i = 0; i < boundary.size(); ++i) border[i] = sink_.points[size_t(boundary[i])];
        Init_lissage(n_ / 2);
        POINT3D** grids = NSidedCoons(border.data(), k, n_, COONS_CUBIC, COONS_CUBIC);
        Init_lissage(n_);
        if (!grids) {
            sink_.facets.add(int32_t(boundary.size()), boundary.data());
            return;
        }
        // Each corner grid (2 x 2): row 0 = middle of the side before the corner, the centre; row 1 = the corner,
        // the middle of the side after it. The centre is shared by every corner.
        const int32_t centre = sink_.addPoint(grids[0][1]);
        for (int32_t j = 0; j < k; ++j) {
            const int32_t next = (j + 1) % k;
            const int32_t before = boundary[2 * j + 1], corner = boundary[2 * next], after = boundary[2 * next + 1];
            sink_.addQuad(before, corner, after, centre, false);
            sink_.addEdge(before, centre, 0, 0);
        }
        for (int32_t j = 0; j < k; ++j) Free(grids[j]);
        Free(grids);
    }

    const Source& s_;
    Sink& sink_;
    const Blocks& blocks_;
    int32_t n_;
    Scratch<int32_t> grid_;
    Scratch<POINT3D> buffer_;
};

// The whole smoothing of a source whose records are given apart (they need not be the mesh's own).
GEN3D* smooth(const GEN3D& model, const Source& s, bool controlsOnly, Topo_param& p) {
    GEN3D* result = Init_GEN3D(GEN3D_SHAPE, &model);
    const REP3D& m = s.mesh.mesh;
    Sink sink(*result, p.makeFlags != 0, nullptr);
    sink.points.assign(m.points, m.points + countOf(m.pointCount));
    Blocks blocks;
    edgeBlocks(s, sink, blocks, controlsOnly);
    if (sink.makeFlags) resultEdges(s, sink, blocks);
    FacetPatcher patcher(s, sink, blocks);
    {
        ProgressDisplay progress(m.facetCount, messageId(37, 3), 1);
        const int32_t* sel = p.selectedOnly ? p.selection : nullptr;
        int32_t next = 0, f = 0;
        for (ConstFacet facet : facets(m)) {
            progress.step(f);
            if (sel) {
                while (next < sel[0] && sel[1 + next] < f) ++next;
                if (next >= sel[0]) break;
                if (sel[1 + next] != f) {
                    ++f;
                    continue;
                }
            }
            patcher.patch(f, facet);
            ++f;
        }
    }
    sink.finish(&p.resultFlags);
    result->mesh.uCount = 0;
    return result;
}

Source sourceOf(const GEN3D& mesh, const Topo_param& p) {
    const uint8_t* records = mesh.mesh.breaks && mesh.mesh.uCount != 0 ? mesh.mesh.breaks : nullptr;
    return Source{mesh, records, p, p.level > 0 ? p.level : 1};
}

}  // namespace

extern "C" {

GEN3D* Lisser(const GEN3D* mesh, uint8_t controlsOnly, Topo_param* param) {
    if (!mesh || !param || !isShape(*mesh) || !param->facetEdges || !param->edgeFacets) return nullptr;
    const Source s = sourceOf(*mesh, *param);
    Init_lissage(s.n);
    return smooth(*mesh, s, controlsOnly != 0, *param);
}

GEN3D* Lisser_forme(const GEN3D* mesh, uint8_t controlsOnly) {
    if (!mesh || !isShape(*mesh)) return nullptr;
    const REP3D& m = mesh->mesh;
    if (m.edgeCount == 0 && m.facetCount > 0) {
        // The subdivision walks the mesh through its edges: a shape made facet by facet without them (the
        // primitives, say) is smoothed from a copy that has them, never as a flat subdivision.
        GEN3D* withEdges = Copy_GEN3D(mesh);
        Cree_aretes_forme(withEdges);
        GEN3D* result = withEdges->mesh.edgeCount > 0 ? Lisser_forme(withEdges, controlsOnly) : nullptr;
        Free_GEN3D(withEdges);
        return result;
    }
    // Crease data are 3-byte records (a non-zero level); 2-byte flags of an earlier smoothing count as none.
    const bool creases = m.breaks != nullptr && m.uCount != 0;
    Scratch<uint8_t> temporary;
    GEN3D view = *mesh;  // the source read with the temporary records; the source itself is left alone
    if (!creases) {
        temporary.assign(3 * countOf(m.edgeCount), 1);
        view.mesh.breaks = temporary.empty() ? nullptr : temporary.data();
        view.mesh.uCount = 3;
    }
    const int32_t level = view.mesh.uCount;
    Topo_param p{};
    p.makeFlags = 1;
    p.level = level;
    p.edgeCount = m.edgeCount;
    p.facetCount = m.facetCount;
    Init_lissage3D(level);
    Init_lissage(level);
    Init_Topo_param(&view, &p);
    Source s{view, view.mesh.breaks, p, level > 0 ? level : 1};
    if (m.edgeCount == 0) s.records = nullptr;
    GEN3D* result = smooth(*mesh, s, controlsOnly != 0, p);
    Free_Topo_param(&view, &p);
    sizeProjected(*result);
    result->mesh.uCount = 0;
    Free(result->mesh.breaks);
    result->mesh.breaks = p.resultFlags;
    return result;
}

void Info_lissage(const GEN3D* mesh, GEN3D* result, POINT3D* controls, int32_t* firstInner, uint8_t controlsOnly,
                  Topo_param* param) {
    if (!mesh || !result || !param || !param->facetEdges || !param->edgeFacets) return;
    const Source s = sourceOf(*mesh, *param);
    Sink sink(*result, false, nullptr);
    Blocks blocks;
    edgeBlocks(s, sink, blocks, controlsOnly != 0);
    const size_t edgeCount = countOf(mesh->mesh.edgeCount);
    if (controls && edgeCount) std::memcpy(controls, blocks.controls.data(), sizeof(POINT3D) * 4 * edgeCount);
    if (firstInner && edgeCount) std::memcpy(firstInner, blocks.first.data(), sizeof(int32_t) * edgeCount);
    sink.finish(nullptr);
}

void Insert_maillage(const int32_t* grid, int32_t rows, int32_t columns, GEN3D* mesh, uint8_t makeFlags,
                     uint8_t** flags) {
    if (!grid || !mesh || rows <= 0 || columns <= 0) return;
    Sink sink(*mesh, makeFlags != 0, flags ? *flags : nullptr);
    insertGrid(sink, grid, rows, columns, columns + 1, false);
    sink.finish(flags);
}

void Genere_surface_tribezier(const POINT3D* side1, const POINT3D* side31, const POINT3D* side2, const int32_t* grid,
                              GEN3D* result, Topo_param* param) {
    if (!side1 || !side31 || !side2 || !grid || !result || !param || param->level < 1) return;
    Sink sink(*result, param->makeFlags != 0, param->resultFlags);
    triangularPatch(sink, side1, side31, side2, grid, param->level);
    sink.finish(&param->resultFlags);
}

}  // extern "C"
