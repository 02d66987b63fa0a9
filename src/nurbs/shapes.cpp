// NURBS-driven shapes: scene objects whose mesh is a sampling of the curve or patch they own. They are made here,
// refreshed in place when control points move, rebuilt when their point count changes, and they expose their
// control points to the selection and as control polygons and nets for display.
#include <algorithm>
#include <cstring>

#include "dalvex/containers.h"
#include "dalvex/nurbs_shapes.h"
#include "dalvex/scene.h"
#include "dalvex/selection.h"
#include "dalvex/topology.h"
#include "nurbs/nurbs_internal.h"
#include "nurbs/sampling.h"
#include "scene/body_copy.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"

using namespace dalvex::nurbs;

namespace {

bool ownsRecord(const GEN3D* o) {
    return o && (o->flags & (GEN3D_CURVE | GEN3D_SHAPE)) && (o->mesh.nurbs || o->mesh.patch);
}

void setOpen(GEN3D* o, bool open) {
    if (open)
        o->flags |= GEN3D_OPEN;
    else
        o->flags &= ~GEN3D_OPEN;
}

/// Points and edges of a curve object from a table of samples: edges (i, i + 1), one point per sample.
void curveFromSamples(GEN3D* o, const TAB& t) {
    REP3D& mesh = o->mesh;
    dalvex::resizePoints(*o, t.count);
    for (int32_t k = 0; k < t.count; ++k) mesh.points[k] = {t.samples[k].x, t.samples[k].y, t.samples[k].z};
    dalvex::sizeProjected(*o);
    const int32_t edges = std::max(t.count - 1, 0);
    dalvex::resizeEdges(*o, edges);
    for (int32_t k = 0; k < edges; ++k) mesh.edges[k] = {k, k + 1};
    mesh.pointsPerRow = t.count;
    setOpen(o, !Est_Ferme(mesh.nurbs));
}

/// Gives a mesh the quads of a grid of `rows` rows of `columns` points stored row after row, in place of its
/// facet list.
void gridQuads(REP3D& mesh, int32_t rows, int32_t columns) {
    const int32_t quads = dalvex::countOrRaise(int64_t{std::max(rows - 1, 0)} * std::max(columns - 1, 0));
    const int32_t length = dalvex::countOrRaise(5 * int64_t{quads});
    int32_t* const old = mesh.facets;
    mesh.facets = newArray<int32_t>(length);
    mesh.facetCount = quads;
    mesh.facetListLength = length;
    dalvex::freeOwned(old);
    int32_t* f = mesh.facets;
    for (int32_t r = 0; r + 1 < rows; ++r)
        for (int32_t c = 0; c + 1 < columns; ++c) {
            *f++ = 4;
            *f++ = r * columns + c;
            *f++ = r * columns + c + 1;
            *f++ = (r + 1) * columns + c + 1;
            *f++ = (r + 1) * columns + c;
        }
}

/// Points, quads and edges of a mesh object from a whole-patch grid (rows of v, samples along u).
void meshFromGrid(GEN3D* o, const MAT& grid) {
    REP3D& mesh = o->mesh;
    const int32_t R = grid.rows, C = grid.columns;
    dalvex::resizePoints(*o, dalvex::countOrRaise(int64_t{R} * C));
    for (int32_t r = 0; r < R; ++r)
        for (int32_t c = 0; c < C; ++c) {
            const POINT5D& q = grid.cells[r][c];
            mesh.points[r * C + c] = {q.x, q.y, q.z};
        }
    dalvex::sizeProjected(*o);
    mesh.pointsPerRow = C;
    gridQuads(mesh, R, C);
    Cree_aretes_forme(o);
    setOpen(o, !Est_Ferme_Patch(mesh.patch));
}

void sampleCurve(GEN3D* o, TAB& t) {
    Init_TAB(&t);
    Calcul2_NURBS_Par_Segments(o->mesh.nurbs, o->mesh.uCount, &t);
}

// The rebuild itself, on the object's own arrays.
void rebuildBody(GEN3D* o) {
    REP3D& mesh = o->mesh;
    const int32_t before = dalvex::selectableCount(*o);
    if (mesh.patch) {
        if (!evaluable(mesh.patch)) return;
        MAT grid;
        Calcul_Whole_Patch_NURBS(&grid, mesh.patch, mesh.uCount, mesh.vCount);
        meshFromGrid(o, grid);
        Free_Matrice_MAT(&grid);
    } else {
        if (!evaluable(mesh.nurbs)) return;
        TAB t;
        sampleCurve(o, t);
        curveFromSamples(o, t);
        Free_Tab_TAB(&t);
    }
    if (dalvex::selectableCount(*o) != before) Libere_occur(o);
}

/// Rebuilds a shape from its record; a record that no evaluator accepts leaves it unchanged. The selection is
/// dropped when the number of selectable points changes.
void rebuild(GEN3D* o) {
    if (!ownsRecord(o)) return;
    // The points, edges and facets are replaced one array after another, with allocations in between: the work
    // is done on a copy, so that a raise leaves the object as it was.
    dalvex::editOnCopy(*o, [](GEN3D& work) { rebuildBody(&work); });
}

/// Refresh in place: the same point count, new coordinates. A sampling of another count rebuilds instead.
void refresh(GEN3D* o) {
    if (!ownsRecord(o)) return;
    REP3D& mesh = o->mesh;
    if (mesh.patch) {
        if (!evaluable(mesh.patch)) return;
        MAT grid;
        Calcul_Whole_Patch_NURBS(&grid, mesh.patch, mesh.uCount, mesh.vCount);
        if (int64_t{grid.rows} * grid.columns != mesh.pointCount || grid.columns != mesh.pointsPerRow) {
            Free_Matrice_MAT(&grid);
            rebuild(o);
            return;
        }
        for (int32_t r = 0; r < grid.rows; ++r)
            for (int32_t c = 0; c < grid.columns; ++c) {
                const POINT5D& q = grid.cells[r][c];
                mesh.points[r * grid.columns + c] = {q.x, q.y, q.z};
            }
        setOpen(o, !Est_Ferme_Patch(mesh.patch));
        Free_Matrice_MAT(&grid);
    } else {
        if (!evaluable(mesh.nurbs)) return;
        TAB t;
        sampleCurve(o, t);
        if (t.count != mesh.pointCount) {
            Free_Tab_TAB(&t);
            rebuild(o);
            return;
        }
        for (int32_t k = 0; k < t.count; ++k) mesh.points[k] = {t.samples[k].x, t.samples[k].y, t.samples[k].z};
        setOpen(o, !Est_Ferme(mesh.nurbs));
        Update_Points_Noeuds(mesh.nurbs);
        Free_Tab_TAB(&t);
    }
}

/// Applies `step` to every object of a tree (a lone object: to itself).
void eachNode(GEN3D* tree, void (*step)(GEN3D*)) {
    if (tree)
        Search_Group_REP3D(
            tree,
            [](GEN3D* node, void* user) {
                (*static_cast<void (**)(GEN3D*)>(user))(node);
                return false;
            },
            &step);
}

GEN3D* newCurveObject(NURBS* curve, int32_t steps) {
    if (!evaluable(curve)) {
        Free_NURBS(curve);
        return nullptr;
    }
    GEN3D* o = Init_GEN3D(GEN3D_CURVE, nullptr);
    o->mesh.nurbs = curve;
    o->mesh.uCount = std::max(steps, 1);
    return o;
}

}  // namespace

namespace dalvex::nurbs {

void rebuildShape(GEN3D* object) {
    rebuild(object);
}

}  // namespace dalvex::nurbs

GEN3D* NURBS_to_REP3D_2(NURBS* curve, int32_t steps) {
    GEN3D* o = newCurveObject(curve, steps);
    if (o) rebuild(o);
    return o;
}

GEN3D* NURBS_to_REP3D(NURBS* curve, const TAB* table, int32_t steps) {
    GEN3D* o = newCurveObject(curve, steps);
    if (!o) return nullptr;
    curveFromSamples(o, *table);
    return o;
}

GEN3D* PATCH_NURBS_to_REP3D_2(Patch_NURBS* patch, int32_t stepsU, int32_t stepsV) {
    if (!evaluable(patch)) {
        Free_Patch_NURBS(patch);
        return nullptr;
    }
    GEN3D* o = Init_GEN3D(GEN3D_SHAPE, nullptr);
    o->mesh.patch = patch;
    o->mesh.uCount = std::max(stepsU, 1);
    o->mesh.vCount = std::max(stepsV, 1);
    rebuild(o);
    return o;
}

GEN3D* Update_Sphere_To_NURBS(const POINT3D* centre, double radius, int32_t steps) {
    return PATCH_NURBS_to_REP3D_2(Sphere_NURBS(centre, radius), steps, steps);
}

GEN3D* Update_Brique_To_NURBS(const POINT3D* a, const POINT3D* b) {
    GEN3D* o = PATCH_NURBS_to_REP3D_2(Brique_NURBS(a, b), 5, 5);
    if (o) Invert_Faces_GEN3D(o);
    return o;
}

GEN3D* Update_Grille_To_NURBS(const POINT3D* origin, double du, double dv, int32_t nu, int32_t nv, int32_t plane) {
    Patch_NURBS* grid = Grille_NURBS(origin, du, dv, nu, nv, plane);
    return grid ? PATCH_NURBS_to_REP3D_2(grid, 5, 5) : nullptr;
}

GEN3D* Cercle_NURBS_to_REP3D(const POINT3D* centre, const POINT3D* point, int32_t steps, int32_t plane) {
    return NURBS_to_REP3D_2(Cercle_NURBS(centre, point, plane), steps);
}

GEN3D* Arc_NURBS_to_REP3D(const POINT3D* centre, int32_t unused1, int32_t unused2, const POINT3D* start,
                          const POINT3D* end, double sweep, int32_t plane, int32_t steps) {
    return NURBS_to_REP3D_2(Arc_NURBS(centre, unused1, unused2, start, end, sweep, plane), steps);
}

GEN3D* Rectangle_NURBS_to_REP3D(const POINT3D* a, const POINT3D* b, int32_t steps, int32_t plane) {
    return NURBS_to_REP3D_2(Rectangle_NURBS(a, b, plane), steps);
}

bool Update_Forme(GEN3D* object) {
    eachNode(object, refresh);
    return false;
}

void Update_Points_Noeuds(NURBS* c) {
    if (!evaluable(c) || !c->knotPoints) return;
    const int32_t p = c->degree, n = c->controlCount;
    for (int32_t i = p; i < n; ++i) Calcul_Point_Noeud(c, i, &c->knotPoints[i]);
    Calcul_Point_Segment_NURBS(c, n - 1, c->knots[n], &c->knotPoints[n]);
}

void Update_Points_Forme(GEN3D* o, const TAB* table, const MAT_MAT* grids) {
    if (!ownsRecord(o)) return;
    REP3D& mesh = o->mesh;
    if (mesh.nurbs && table) {
        const int32_t count = std::min(mesh.pointCount, table->count);
        for (int32_t k = 0; k < count; ++k)
            mesh.points[k] = {table->samples[k].x, table->samples[k].y, table->samples[k].z};
        setOpen(o, !Est_Ferme(mesh.nurbs));
    } else if (mesh.patch && grids && grids->rows > 0) {
        int32_t at = 0;
        for (int32_t c = 0; c < grids->columns; ++c)
            for (int32_t row = 0; row < grids->grids[0][c].rows; ++row)
                for (int32_t r = 0; r < grids->rows; ++r) {
                    const MAT& g = grids->grids[r][c];
                    if (row >= g.rows) continue;
                    for (int32_t k = 0; k < g.columns && at < mesh.pointCount; ++k, ++at) {
                        const POINT5D& q = g.cells[row][k];
                        mesh.points[at] = {q.x, q.y, q.z};
                    }
                }
        setOpen(o, !Est_Ferme_Patch(mesh.patch));
    }
}

bool Update_Forme_Topo_Diff(GEN3D* object) {
    eachNode(object, rebuild);
    return false;
}

POINT3D* GetCtrlPtREP3D(GEN3D* o, int32_t k) {
    if (!ownsRecord(o) || k < 0) return nullptr;
    if (const Patch_NURBS* s = o->mesh.patch) {
        if (s->rowCount <= 0 || k >= s->rowCount * s->rowLength) return nullptr;
        return &s->controls[k % s->rowCount][k / s->rowCount];
    }
    const NURBS* c = o->mesh.nurbs;
    return k < c->controlCount ? &c->controls[k] : nullptr;
}

POINT3D** REP3D_to_POINT3D(int32_t c, int32_t d, const GEN3D* o) {
    if (c <= 0 || d < 0) return nullptr;
    POINT3D** arrays = newArray<POINT3D*>(c);
    for (int32_t k = 0; k < c; ++k) arrays[k] = newArray<POINT3D>(d);
    const int32_t count = std::min(o->mesh.pointCount, c * d);
    for (int32_t k = 0; k < count; ++k) arrays[k % c][k / c] = o->mesh.points[k];
    return arrays;
}

void Update_Occur_Limit(GEN3D* o, int32_t** ranges, int32_t* rangeCount, int32_t** indices, int32_t* indexCount) {
    *rangeCount = 0;
    *indexCount = 0;
    // Marks are control indices only when the control points are the selectable ones.
    if (!ownsRecord(o) || !(o->flags & GEN3D_CTRL_POINTS) || !o->mesh.selection.marks) return;
    const int32_t n = dalvex::selectableCount(*o);
    const uint8_t* marks = o->mesh.selection.marks;
    int32_t marked = 0;
    for (int32_t k = 0; k < n; ++k)
        if (marks[k] & OCCUR_SELECTED) ++marked;
    if (marked == 0) return;
    // The lists are those of adding the marked points one by one (Intervalles_de_Modif_2 and _Patch). They are
    // sized once for the most they can hold and trimmed at the end.
    resizeArray(*indices, 2 * marked);
    auto append = [](int32_t* list, int32_t* count, int32_t a, int32_t b) {
        list[2 * *count] = a;
        list[2 * *count + 1] = b;
        ++*count;
    };
    if (const Patch_NURBS* s = o->mesh.patch) {
        // The marked indices are distinct, and the span pairs already listed are kept in a bitmap instead of
        // being searched.
        const int32_t most = std::min(marked * (s->degreeU + 1) * (s->degreeV + 1), s->rowCount * s->rowLength);
        resizeArray(*ranges, 2 * most);
        Work<uint8_t> listed(s->rowCount * s->rowLength);
        for (int32_t k = 0; k < n; ++k) {
            if (!(marks[k] & OCCUR_SELECTED)) continue;
            const int32_t i = k % s->rowCount, j = k / s->rowCount;
            append(*indices, indexCount, i, j);
            int32_t firstU, firstV, lastU, lastV;
            Indices_de_Modif_Patch(s, i, j, &firstU, &firstV, &lastU, &lastV);
            for (int32_t a = firstU; a <= lastU; ++a)
                for (int32_t b = firstV; b <= lastV; ++b) {
                    uint8_t& seen = listed[a * s->rowLength + b];
                    if (seen) continue;
                    seen = 1;
                    append(*ranges, rangeCount, a, b);
                }
        }
        resizeArray(*ranges, 2 * *rangeCount);
        resizeArray(*indices, 2 * *indexCount);
        return;
    }
    // Curve: the indices come in increasing order, so every range starts at or before the new one and the list
    // stays ordered by its ends. The ranges that hold the new first or last index are then exactly those at the
    // end of the list that reach the new first index.
    resizeArray(*ranges, 2 * marked);
    int32_t* list = *indices;
    for (int32_t k = 0; k < n; ++k) {
        if (!(marks[k] & OCCUR_SELECTED)) continue;
        list[(*indexCount)++] = k;
        int32_t first, last;
        Indice_de_Modif(o->mesh.nurbs, k, &first, &last);
        bool merged = false;
        for (int32_t r = *rangeCount - 1; r >= 0; --r) {
            int32_t* range = *ranges + 2 * r;
            const bool holds = (range[0] <= first && first <= range[1]) || (range[0] <= last && last <= range[1]);
            if (!holds) {
                if (range[1] < first) break;
                continue;
            }
            range[0] = std::min(first, range[0]);
            range[1] = std::max(last, range[1]);
            merged = true;
        }
        if (!merged) append(*ranges, rangeCount, first, last);
    }
    resizeArray(*ranges, 2 * *rangeCount);
    resizeArray(*indices, *indexCount);
}

namespace {

struct BorderCell {
    PointCell cell;
    int32_t index;
};

}  // namespace

void Update_NURBS_Selection(GEN3D* o) {
    if (!ownsRecord(o) || !(o->flags & GEN3D_CTRL_POINTS) || !o->mesh.selection.marks) return;
    OCCUR& occur = o->mesh.selection;
    auto marked = [&](int32_t k) { return (occur.marks[k] & OCCUR_SELECTED) != 0; };
    if (const NURBS* c = o->mesh.patch ? nullptr : o->mesh.nurbs) {
        const int32_t n = c->controlCount;
        if (n <= 0 || (o->flags & GEN3D_OPEN) || !(marked(0) || marked(n - 1))) return;
        // Only whether a point after the first is marked matters: searched from the end, where it usually is.
        int32_t highest = n - 1;
        while (highest > 0 && !marked(highest)) --highest;
        MarkOccur(&occur, highest == 0 ? n - 1 : 0, OCCUR_SELECTED);
        return;
    }
    const Patch_NURBS* s = o->mesh.patch;
    const int32_t nu = s->rowCount, nv = s->rowLength;
    const bool closedRows = Egalite_U0_U1(s), sameEnds = Egalite_V0_V1(s);
    if (!closedRows && !sameEnds) return;
    const bool row0 = sameEnds || Frontieres_Degenerees(s, false, false, true, false);
    const bool rowN = sameEnds || Frontieres_Degenerees(s, false, false, false, true);
    const bool col0 = closedRows || Frontieres_Degenerees(s, true, false, false, false);
    const bool colN = closedRows || Frontieres_Degenerees(s, false, true, false, false);
    // The points of the borders that take part, indexed by a grid of cells as wide as the point tolerance: a
    // point equal to X lies in X's cell or in a neighbouring one. A worklist of marked points: each newly marked
    // one is looked at in turn, until nothing more gets marked.
    const int32_t total = nu * nv;
    Work<BorderCell> cells(2 * (nu + nv));
    int32_t cellCount = 0;
    auto index = [nu](int32_t i, int32_t j) { return j * nu + i; };
    auto addBorder = [&](int32_t i, int32_t j) { cells[cellCount++] = {cellOf(s->controls[i][j]), index(i, j)}; };
    if (row0)
        for (int32_t j = 0; j < nv; ++j) addBorder(0, j);
    if (rowN)
        for (int32_t j = 0; j < nv; ++j) addBorder(nu - 1, j);
    if (col0)
        for (int32_t i = 0; i < nu; ++i) addBorder(i, 0);
    if (colN)
        for (int32_t i = 0; i < nu; ++i) addBorder(i, nv - 1);
    std::sort(cells.data(), cells.data() + cellCount,
              [](const BorderCell& a, const BorderCell& b) { return a.cell < b.cell; });
    Work<int32_t> pending(total);
    int32_t count = 0;
    for (int32_t k = 0; k < total; ++k)
        if (marked(k)) pending[count++] = k;
    for (int32_t at = 0; at < count; ++at) {
        const POINT3D x = s->controls[pending[at] % nu][pending[at] / nu];
        const PointCell home = cellOf(x);
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    const BorderCell key{{home.x + dx, home.y + dy, home.z + dz}, 0};
                    const auto less = [](const BorderCell& a, const BorderCell& b) { return a.cell < b.cell; };
                    const auto [from, to] = std::equal_range(cells.data(), cells.data() + cellCount, key, less);
                    for (const BorderCell* c = from; c != to; ++c) {
                        const int32_t k = c->index;
                        if (marked(k) || !samePoint(s->controls[k % nu][k / nu], x)) continue;
                        MarkOccur(&occur, k, OCCUR_SELECTED);
                        pending[count++] = k;
                    }
                }
    }
}

namespace {

/// The source's selected markable points mark the same indices of the display object.
void copyMarks(const GEN3D* source, GEN3D* display) {
    if (!source->mesh.selection.marks) return;
    const int32_t n = std::min(dalvex::selectableCount(*source), display->mesh.pointCount);
    for (int32_t k = 0; k < n; ++k)
        if (source->mesh.selection.marks[k] & OCCUR_SELECTED) Ajoute_point_occur(display, &display->mesh.points[k]);
}

GEN3D* controlPolygon(const GEN3D* source) {
    const NURBS* c = source->mesh.nurbs;
    GEN3D* o = Init_GEN3D(GEN3D_PROJECT_POINTS, nullptr);
    o->flags = (o->flags & ~GEN3D_SHAPE) | GEN3D_CURVE | GEN3D_OPEN;
    const int32_t n = c->controlCount;
    dalvex::resizePoints(*o, n);
    std::copy(c->controls, c->controls + n, o->mesh.points);
    dalvex::sizeProjected(*o);
    dalvex::resizeEdges(*o, std::max(n - 1, 0));
    for (int32_t k = 0; k + 1 < n; ++k) o->mesh.edges[k] = {k, k + 1};
    o->mesh.pointsPerRow = n;
    Update_Box_GEN3D(o);
    return o;
}

GEN3D* controlNet(const GEN3D* source) {
    const Patch_NURBS* s = source->mesh.patch;
    const int32_t nu = s->rowCount, nv = s->rowLength;
    GEN3D* o = Init_GEN3D(GEN3D_SHAPE | GEN3D_PROJECT_POINTS, nullptr);
    dalvex::resizePoints(*o, nu * nv);
    for (int32_t k = 0; k < nu * nv; ++k) o->mesh.points[k] = s->controls[k % nu][k / nu];
    dalvex::sizeProjected(*o);
    gridQuads(o->mesh, nv, nu);
    o->mesh.pointsPerRow = nu;
    Cree_aretes_forme(o);
    Update_Box_GEN3D(o);
    return o;
}

}  // namespace

GEN3D* Poly_Ctrl(GEN3D* object) {
    if (!object) return nullptr;
    if (object->flags & GEN3D_GROUP) {
        int32_t count = 0;
        for (GEN3D* child = object->firstChild; child; child = child->next) ++count;
        Work<GEN3D*> shown(count + 1);
        int32_t made = 0;
        for (GEN3D* child : dalvex::children(*object))
            if (GEN3D* display = Poly_Ctrl(child)) shown[made++] = display;
        shown[made] = nullptr;
        GEN3D* group = made ? Group_GEN3D(shown.data()) : nullptr;
        for (int32_t k = 0; k < made; ++k) Free_GEN3D(shown[k]);
        return group;
    }
    if (!ownsRecord(object)) return nullptr;
    GEN3D* display = nullptr;
    if (object->mesh.patch && evaluable(object->mesh.patch))
        display = controlNet(object);
    else if (object->mesh.nurbs && object->mesh.nurbs->controlCount > 0 && object->mesh.nurbs->controls)
        display = controlPolygon(object);
    if (display) copyMarks(object, display);
    return display;
}
