// Modelling commands on NURBS-driven shapes: local refinement at picked points, sampling counts, reversal and
// restart, pieces, sub-patches, iso-curves and borders, joins, caps, extrusion, skins, interpolation through a
// shape's points, Bezier spans and points placed by arc length. Picked points are matched against the shape's
// samples to find their parameters.
#include <algorithm>
#include <cstring>

#include "dalvex/memory.h"
#include "dalvex/nurbs_shapes.h"
#include "dalvex/scene.h"
#include "dalvex/selection.h"
#include "nurbs/nurbs_internal.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"

using namespace dalvex::nurbs;

namespace dalvex::nurbs {
// Carries out modelling commands on shapes that hold a NURBS curve or patch. A command first
// checks its input with hasCurve or hasPatch where it needs one. Commands that take picked points
// sample the geometry again at the shape's own uCount and vCount, match the picks to those samples
// and move the parameters found back onto exact knots with snapped. Then a command either edits
// the shape's geometry in place and calls rebuildShape, or builds a new curve or patch and wraps
// it through curveObject or meshObject. Because picks match samples rather than the exact surface,
// they must come from the current sampling counts.
void rebuildShape(GEN3D* object);
}

namespace {

// Either flag is enough; whether the shape counts as a curve or a patch is decided by which
// geometry can be evaluated.
bool hasCurve(const GEN3D* o) {
    return o && (o->flags & (GEN3D_CURVE | GEN3D_SHAPE)) && evaluable(o->mesh.nurbs);
}
bool hasPatch(const GEN3D* o) {
    return o && (o->flags & (GEN3D_CURVE | GEN3D_SHAPE)) && evaluable(o->mesh.patch);
}

/// A parameter read from a float sample, moved onto the knot that narrows to the same float: on knots that end
/// at 42000 a float is off by up to 0.002.
double snapped(double u, const double* knots, int32_t count) {
    // Compares as floats because the sample was stored as one: 0.1 comes back as about
    // 0.1000000015 and is returned as the knot's own 0.1. A parameter that fits no knot is
    // returned unchanged.
    for (int32_t k = 0; k < count; ++k)
        if (float(knots[k]) == float(u)) return knots[k];
    return u;
}

/// The (u, v) range of every sample matching the picks; false when none matches.
struct Range {
    // The bounds mean something only once matches is above zero, because emptyRange starts them
    // the wrong way round.
    double umin, umax, vmin, vmax;
    int32_t matches = 0;
    void add(double u, double v) {
        umin = std::min(umin, u), umax = std::max(umax, u);
        vmin = std::min(vmin, v), vmax = std::max(vmax, v);
        ++matches;
    }
    bool flatU() const { return std::fabs(umax - umin) < kKnot; }
    bool flatV() const { return std::fabs(vmax - vmin) < kKnot; }
};

Range emptyRange(const Patch_NURBS* s) {
    // Minimum and maximum start swapped, so the first add sets both. On knots from 0 to 1 the
    // range starts as 1 to 0, and a sample at 0.4 makes it 0.4 to 0.4.
    return {s->knotsU[s->knotCountU - 1], s->knotsU[0], s->knotsV[s->knotCountV - 1], s->knotsV[0]};
}

/// A sample of the whole-patch grid filed under its cell.
struct SampleCell {
    PointCell cell;
    // Points into the grid's rows, so the grid must outlive the cells.
    const POINT5D* sample;
};

/// Collects the parameters of every sample of the whole-patch grid matching each pick. The samples are indexed
/// by cell once, so that each pick looks only at the samples around it.
Range pickedRange(GEN3D* o, const POINT3D* picks, int32_t count) {
    const Patch_NURBS* s = o->mesh.patch;
    Range r = emptyRange(s);
    MAT grid;
    // Uses the shape's own counts, since a pick can only match a point that this sampling
    // produces.
    Calcul_Whole_Patch_NURBS(&grid, s, o->mesh.uCount, o->mesh.vCount);
    Work<SampleCell> cells(grid.rows * grid.columns);
    int32_t filed = 0;
    for (int32_t row = 0; row < grid.rows; ++row)
        for (int32_t k = 0; k < grid.columns; ++k) {
            const POINT5D& q = grid.cells[row][k];
            cells[filed++] = {cellOf(POINT3D{q.x, q.y, q.z}), &q};
        }
    const auto less = [](const SampleCell& a, const SampleCell& b) { return a.cell < b.cell; };
    std::sort(cells.data(), cells.data() + filed, less);
    for (int32_t k = 0; k < count; ++k) {
        const PointCell home = cellOf(picks[k]);
        // Looks at the 27 cells around the pick, because a matching sample may lie just across a
        // cell border. The cells only narrow the search; samePoint decides.
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    const SampleCell key{{home.x + dx, home.y + dy, home.z + dz}, nullptr};
                    const auto [from, to] = std::equal_range(cells.data(), cells.data() + filed, key, less);
                    for (const SampleCell* c = from; c != to; ++c) {
                        const POINT5D& q = *c->sample;
                        if (!samePoint(POINT3D{q.x, q.y, q.z}, picks[k])) continue;
                        // Every match widens the range. A pick on a closed seam matches samples at
                        // both ends, so it alone can stretch the range over the whole direction.
                        r.add(snapped(q.u, s->knotsU, s->knotCountU), snapped(q.v, s->knotsV, s->knotCountV));
                    }
                }
    }
    Free_Matrice_MAT(&grid);
    return r;
}

GEN3D* curveObject(NURBS* curve, int32_t steps) {
    return curve ? NURBS_to_REP3D_2(curve, steps) : nullptr;
}
GEN3D* meshObject(Patch_NURBS* patch, int32_t stepsU, int32_t stepsV) {
    return patch ? PATCH_NURBS_to_REP3D_2(patch, stepsU, stepsV) : nullptr;
}

/// A NULL-terminated array of the non-null objects given.
GEN3D** objectArray(GEN3D* const* objects, int32_t count) {
    int32_t made = 0;
    for (int32_t k = 0; k < count; ++k)
        if (objects[k]) ++made;
    if (made == 0) return nullptr;
    GEN3D** array = newArray<GEN3D*>(made + 1);
    for (int32_t k = 0, at = 0; k < count; ++k)
        if (objects[k]) array[at++] = objects[k];
    return array;
}

// Chooses where to insert from the shape of the range. One pick refines at its lowest parameters,
// a box at two opposite corners, and a line at its constant parameter and both its ends. A line
// running from border to border gets only its constant parameter: picks at (0.5, 0) and (0.5, 1)
// on a unit patch insert u = 0.5 and nothing in v.
void insertAround(Patch_NURBS* s, const Range& r, int32_t count) {
    const double u0 = s->knotsU[0], u1 = s->knotsU[s->knotCountU - 1];
    const double v0 = s->knotsV[0], v1 = s->knotsV[s->knotCountV - 1];
    if (count == 1) {
        Raffiner_Patch_NURBS(s, r.umin, r.vmin);
    } else if (r.flatU()) {
        if (!sameKnot(r.vmin, v0) || !sameKnot(r.vmax, v1)) {
            Raffiner_Patch_NURBS(s, r.umin, r.vmin);
            Raffiner_Patch_NURBS_En_V(s, r.vmax);
        } else {
            Raffiner_Patch_NURBS_En_U(s, r.umin);
        }
    } else if (!r.flatV()) {
        Raffiner_Patch_NURBS(s, r.umin, r.vmin);
        Raffiner_Patch_NURBS(s, r.umax, r.vmax);
    } else if (!sameKnot(r.umin, u0) || !sameKnot(r.umax, u1)) {
        Raffiner_Patch_NURBS(s, r.umin, r.vmin);
        Raffiner_Patch_NURBS_En_U(s, r.umax);
    } else {
        Raffiner_Patch_NURBS_En_V(s, r.vmin);
    }
}

}  // namespace

void Raffiner_Patch_REP3D(GEN3D* o, const POINT3D* picks, int32_t count) {
    if (count <= 0 || !hasPatch(o)) return;
    Libere_occur(o);
    const Range r = pickedRange(o, picks, count);
    // With no match the range is still inverted and must not be used; the shape is rebuilt all the
    // same.
    if (r.matches > 0) insertAround(o->mesh.patch, r, count);
    rebuildShape(o);
}

void Raffiner_Local_NURBS(GEN3D* o, const POINT3D* picks, int32_t count) {
    if (count <= 0 || !hasCurve(o)) return;
    Libere_occur(o);
    NURBS* c = o->mesh.nurbs;
    TAB* table = Calcul_NURBS_Par_Segments(c, o->mesh.uCount);
    // Starts swapped, as in emptyRange, so the first matched pick sets both ends.
    double umin = c->knots[c->knotCount - 1], umax = c->knots[0];
    int32_t matched = 0;
    for (int32_t k = 0; k < count; ++k) {
        const double t = Tps_TAB(&picks[k], table);
        if (t < 0) continue;  // a pick that lies on no sample says nothing
        const double u = snapped(t, c->knots, c->knotCount);
        umin = std::min(umin, u), umax = std::max(umax, u);
        ++matched;
    }
    Free_TAB(table);
    if (matched == 0) return;
    if (count == 1 || matched == 1) {
        Raffiner_NURBS(c, umin);
    } else {
        // The spans are looked up before any insertion, because inserting a knot shifts the
        // indices after it.
        const int32_t g = Indice_Segment(c->knots, umin, c->degree, c->controlCount);
        const int32_t h = Indice_Segment(c->knots, umax, c->degree, c->controlCount);
        Raffiner_NURBS(c, umin);
        Raffiner_NURBS(c, umax);
        if (g == h) {
            // Both picks lie in one span, so its middle is refined too: picks at 0.2 and 0.8 also
            // insert 0.4 and 0.6. Picks two or more spans apart get only their own two knots.
            Raffiner_NURBS(c, umin + (umax - umin) / 3);
            Raffiner_NURBS(c, (umin + 2 * umax) / 3);
        } else if (h == g + 1) {
            // For neighbouring spans, finds the first knot past umin and splits the wider side of
            // it. With picks at 0.2 and 0.8 and a knot at 0.6, the midpoint 0.5 lies below the
            // knot, so 0.4 is inserted.
            int32_t k = 0;
            while (k < c->knotCount && c->knots[k] <= umin + kKnot) ++k;
            if (k < c->knotCount) {
                const double next = c->knots[k];
                Raffiner_NURBS(c, (umin + umax) / 2 >= next ? (umax + next) / 2 : (umin + next) / 2);
            }
        }
    }
    rebuildShape(o);
}

bool Discretise_Patch_REP3D(GEN3D* o, int32_t stepsU, int32_t stepsV) {
    if (!o) return false;
    // The counts are stored even when the shape has no patch, and later picks are matched at them.
    // Both paths return false, so the result does not tell success from a null shape.
    o->mesh.uCount = std::max(stepsU, 1);
    o->mesh.vCount = std::max(stepsV, 1);
    rebuildShape(o);
    return false;
}

bool Discretise_NURBS_REP3D(GEN3D* o, int32_t steps) {
    if (!o) return false;
    o->mesh.uCount = std::max(steps, 1);
    rebuildShape(o);
    return false;
}

bool Inverser_NURBS(GEN3D* o) {
    if (!hasCurve(o)) return false;
    Renverser_NURBS(o->mesh.nurbs);
    rebuildShape(o);
    return false;
}

void Changer_Fermeture_NURBS_REP3D(GEN3D* o, const POINT3D* pick) {
    if (!hasCurve(o)) return;
    NURBS* c = o->mesh.nurbs;
    TAB* table = Calcul_NURBS_Par_Segments(c, o->mesh.uCount);
    const double t = Tps_TAB(pick, table);
    Free_TAB(table);
    // A pick that lies on no sample leaves the curve as it was.
    if (t < 0) return;
    Changer_Fermeture_NURBS(c, snapped(t, c->knots, c->knotCount));
    rebuildShape(o);
}

GEN3D* New_Ligne3D_Patch_REP3D(GEN3D* o, const POINT3D* picks, int32_t count) {
    if (count <= 0 || !hasPatch(o)) return nullptr;
    const Patch_NURBS* s = o->mesh.patch;
    MAT grid;
    Calcul_Whole_Patch_NURBS(&grid, s, o->mesh.uCount, o->mesh.vCount);
    Range r = emptyRange(s);
    double u = 0, v = 0;
    int32_t n = 0;
    double* first = All_Params_Pt_MAT(&grid, &picks[0], &n);
    // The array holds n doubles as u, v pairs. The first pick may match several samples, as on a
    // seam, and each widens the range, while u and v keep the last pair for the next pick to
    // continue from.
    for (int32_t i = 0; i + 1 < n; i += 2) {
        u = snapped(first[i], s->knotsU, s->knotCountU);
        v = snapped(first[i + 1], s->knotsV, s->knotCountV);
        r.add(u, v);
    }
    Free(first);
    bool ok = r.matches > 0;
    // Each following pick continues along an iso-line of the one before it.
    for (int32_t k = 1; k < count && ok; ++k) {
        double pu, pv;
        Params_Pt_MAT(&grid, &picks[k], &pu, &pv);
        if (pu < 0) {
            ok = false;
            break;
        }
        pu = snapped(pu, s->knotsU, s->knotCountU);
        pv = snapped(pv, s->knotsV, s->knotCountV);
        // Only neighbouring picks are compared here. Picks at (0, 0), (0.5, 0) and (0.5, 1) pass
        // each step but turn a corner, and they are refused below because the range then has
        // extent in both directions.
        ok = sameKnot(pu, u) || sameKnot(pv, v);
        u = pu, v = pv;
        r.add(u, v);
    }
    Free_Matrice_MAT(&grid);
    if (!ok) return nullptr;
    if (!r.flatU()) {
        if (!r.flatV()) return nullptr;
        return curveObject(Ligne2_Patch(s, v, r.umin, r.umax), o->mesh.uCount);
    }
    // With u constant, the curve runs along v and so takes the sampling count of that direction.
    return curveObject(Colonne2_Patch(s, u, r.vmin, r.vmax), o->mesh.vCount);
}

GEN3D* Sous_Patch_NURBS(GEN3D* o, const POINT3D* picks, int32_t count) {
    if (count <= 1 || !hasPatch(o)) return nullptr;
    const Range r = pickedRange(o, picks, count);
    if (r.matches == 0) return nullptr;
    if (!r.flatU() && !r.flatV())
        return meshObject(Cut_Piece_Patch_NURBS(o->mesh.patch, r.umin, r.umax, r.vmin, r.vmax), o->mesh.uCount,
                          o->mesh.vCount);
    // Picks on one line bound no area, so they give an iso-curve instead. That call matches them
    // again and also requires each pick to continue from the one before.
    return New_Ligne3D_Patch_REP3D(o, picks, count);
}

GEN3D** Sous_NURBS_2(GEN3D* o, const POINT3D* picks, int32_t count) {
    if (count <= 1 || !hasCurve(o)) return nullptr;
    NURBS* c = o->mesh.nurbs;
    TAB* table = Calcul_NURBS_Par_Segments(c, o->mesh.uCount);
    // Every matching parameter, sorted; values within 0.001 of the one kept before them count as one.
    int32_t total = 0;
    Work<double*> found(count);
    Work<int32_t> foundCount(count);
    for (int32_t k = 0; k < count; ++k) {
        found[k] = nullptr;
        // Takes every matching parameter, so a pick on the closing point of a curve brings in both
        // its start and its end. The arrays received are freed when they are merged below.
        foundCount[k] = All_Tps_TAB(&picks[k], table, &found[k]);
        total += foundCount[k];
    }
    Work<double> params(total + 1);
    int32_t distinct = 0;
    for (int32_t k = 0; k < count; ++k) {
        for (int32_t i = 0; i < foundCount[k]; ++i) params[distinct++] = found[k][i];
        Free(found[k]);
    }
    std::sort(params.data(), params.data() + distinct);
    int32_t kept = 0;
    // Compares with the last value kept, not the last one seen: of 0, 0.0008 and 0.0016, the first
    // and third remain.
    for (int32_t i = 0; i < distinct; ++i)
        if (kept == 0 || !sameKnot(params[kept - 1], params[i])) params[kept++] = params[i];
    distinct = kept;
    // Each sorted parameter to its sample: the parameters and the samples both increase, so one cursor serves.
    int32_t cursor = 0;
    // Must be called with parameters that do not decrease, since the cursor never goes back. It
    // gives -1 when no sample lies within 0.0001.
    auto sampleOf = [&](double t) {
        while (cursor < table->count && table->samples[cursor].t <= t - kPoint) ++cursor;
        return cursor < table->count && std::fabs(table->samples[cursor].t - t) < kPoint ? cursor : -1;
    };
    Work<GEN3D*> pieces(distinct + 1);
    int32_t made = 0;
    // Groups parameters whose samples follow each other directly. Samples 3, 4, 5, 9 and 10 give
    // one piece from 3 to 5 and another from 9 to 10, while a lone sample gives none.
    for (int32_t start = 0; start < distinct;) {
        int32_t end = start, at = sampleOf(params[start]);
        while (end + 1 < distinct && at >= 0 && sampleOf(params[end + 1]) == at + 1) ++end, ++at;
        const double b = snapped(params[start], c->knots, c->knotCount),
                     e = snapped(params[end], c->knots, c->knotCount);
        if (end > start && std::fabs(e - b) >= kKnot)
            pieces[made++] = curveObject(Cut_Piece_NURBS(c, b, e), o->mesh.uCount);
        start = end + 1;
    }
    Free_TAB(table);
    return objectArray(pieces.data(), made);
}

GEN3D** Frontieres_Patch_REP3D(GEN3D* o) {
    if (!hasPatch(o)) return nullptr;
    NURBS *a, *b, *c, *d;
    Frontieres_Patch(o->mesh.patch, &a, &b, &c, &d);
    // The first two borders are sampled with the U count and the other two with the V count. Null
    // borders are left out of the array, so fewer than four may come back.
    GEN3D* borders[4] = {curveObject(a, o->mesh.uCount), curveObject(b, o->mesh.uCount), curveObject(c, o->mesh.vCount),
                         curveObject(d, o->mesh.vCount)};
    return objectArray(borders, 4);
}

GEN3D* Fermer_Patch_REP3D(GEN3D* o, bool vStart, bool vEnd, bool uStart, bool uEnd) {
    if (!hasPatch(o)) return nullptr;
    // Works on a copy, so the shape's own patch is not handed to the closing call.
    PatchHolder copy(Affecter_Patch_NURBS(o->mesh.patch));
    return meshObject(Fermer_Patch_NURBS(copy.get(), vStart, vEnd, uStart, uEnd), o->mesh.uCount, o->mesh.vCount);
}

GEN3D* Interpol_Lattice_Patch_REP3D(GEN3D* o, int32_t degreeU, int32_t degreeV) {
    if (!o || !(o->flags & GEN3D_SHAPE) || o->mesh.pointsPerRow <= 0) return nullptr;
    // Whole rows only: 13 points at 4 per row give 3 rows, and the last point is not used.
    const int32_t C = o->mesh.pointsPerRow, R = o->mesh.pointCount / C;
    if (R <= 0) return nullptr;
    POINT3D** columns = REP3D_to_POINT3D(C, R, o);
    Patch_NURBS* patch = Interpolate_Lattice(columns, C, R, degreeU, degreeV, nullptr);
    FreeDblArray(reinterpret_cast<void**>(columns), C);
    return meshObject(patch, 5, 5);
}

GEN3D* Interpol_NURBS_REP3D(GEN3D* o, int32_t degree, bool refine) {
    if (!o || !(o->flags & (GEN3D_CURVE | GEN3D_SHAPE)) || o->mesh.pointCount < 2) return nullptr;
    const bool closed = !(o->flags & GEN3D_OPEN);
    // A closed shape does not store its first point twice, so it is repeated here to make the
    // curve return to it: 4 points become 5.
    const int32_t n = o->mesh.pointCount + (closed ? 1 : 0);
    Work<POINT3D> points(n), slopes(n);
    std::copy(o->mesh.points, o->mesh.points + o->mesh.pointCount, points.data());
    if (closed) points[n - 1] = o->mesh.points[0];
    for (int32_t k = 0; k < n; ++k) slopes[k] = {10, 0, 0};
    // The degree is clamped first and then read back from the curve, so the interpolation uses the
    // clamped value.
    NURBS* curve = New_NURBS(std::clamp(degree, 1, kMaxDegree));
    Interpoler_NURBS(curve, points.data(), curve->degree, n, slopes.data(), refine);
    return curveObject(curve, 5);
}

GEN3D* Bezier2NURBS(GEN3D* o) {
    if (!o || o->mesh.pointCount <= 0) return nullptr;
    const bool closed = !(o->flags & GEN3D_OPEN);
    const int32_t n = o->mesh.pointCount + (closed ? 1 : 0);
    Work<POINT3D> points(n);
    std::copy(o->mesh.points, o->mesh.points + o->mesh.pointCount, points.data());
    if (closed) points[n - 1] = o->mesh.points[0];
    NURBS* c = Creer_NURBS(3, points.data(), n);
    if (!c) return nullptr;  // fewer than four points make no cubic span
    const int32_t m = c->knotCount;
    // Gives the inner knots in threes, each group one higher than the last, so that every third
    // control point lies on the curve as between Bezier pieces. For 7 points there are 11 knots;
    // if the first four are 0, the result is 0 0 0 0 1 1 1 2 2 2 2.
    for (int32_t index = 4; index < m - 2; index += 3)
        for (int32_t k = index; k < index + 3 && k < m; ++k) c->knots[k] = c->knots[index - 1] + 1;
    if (m >= 2) c->knots[m - 1] = c->knots[m - 2];
    return curveObject(c, 5);
}

GEN3D* Souder_NURBS(GEN3D* a, GEN3D* b) {
    if (!hasCurve(a) || !hasCurve(b)) return nullptr;
    NURBS* joined = Concat_NURBS(a->mesh.nurbs, b->mesh.nurbs);
    // The joined curve takes the finer of the two sampling counts, so neither part is sampled more
    // coarsely than before.
    return curveObject(joined, std::max(a->mesh.uCount, b->mesh.uCount));
}

GEN3D* Souder_Patch_NURBS(GEN3D* a, GEN3D* b) {
    if (!hasPatch(a) || !hasPatch(b)) return nullptr;
    PatchHolder pa(Affecter_Patch_NURBS(a->mesh.patch)), pb(Affecter_Patch_NURBS(b->mesh.patch));
    return meshObject(Concat_Patch_NURBS(pa.get(), pb.get()), std::max(a->mesh.uCount, b->mesh.uCount),
                      std::max(a->mesh.vCount, b->mesh.vCount));
}

namespace {

GEN3D* extrudeOne(GEN3D* section, GEN3D* path, GEN3D* net) {
    if (!hasCurve(section) || !hasCurve(path) || !net || (net->flags & GEN3D_GROUP)) return nullptr;
    const int32_t ns = section->mesh.nurbs->controlCount, np = path->mesh.nurbs->controlCount;
    // The net must supply one point for each pair of section and path control points: 4 by 5 needs
    // at least 20.
    if (net->mesh.pointCount < ns * np) return nullptr;
    POINT3D** rows = REP3D_to_POINT3D(ns, np, net);
    GEN3D* o = meshObject(Extrude_Patch_NURBS(section->mesh.nurbs, path->mesh.nurbs, rows), section->mesh.uCount,
                          path->mesh.uCount);
    FreeDblArray(reinterpret_cast<void**>(rows), ns);
    if (o) Invert_Faces_GEN3D(o);
    return o;
}

}  // namespace

GEN3D* Creer_Extrusion_Patch(GEN3D* section, GEN3D* path, GEN3D* net) {
    if (!section) return nullptr;
    if (!(section->flags & GEN3D_GROUP)) return extrudeOne(section, path, net);
    int32_t count = 0;
    for (GEN3D* child = section->firstChild; child; child = child->next) ++count;
    Work<GEN3D*> made(count + 1);
    int32_t results = 0;
    // For a group of sections the net must be a group too; otherwise no child gets a net and the
    // result is null.
    GEN3D* netChild = net && (net->flags & GEN3D_GROUP) ? net->firstChild : nullptr;
    for (GEN3D* child : dalvex::children(*section)) {
        // A net with fewer children, or a section child without a curve, gives no result for that child.
        if (GEN3D* o = netChild ? extrudeOne(child, path, netChild) : nullptr) made[results++] = o;
        // Moves on even when the section child gave nothing, so later children still pair with the
        // net in the same position.
        if (netChild) netChild = netChild->next;
    }
    made[results] = nullptr;
    GEN3D* group = results ? Group_GEN3D(made.data()) : nullptr;
    for (int32_t k = 0; k < results; ++k) Free_GEN3D(made[k]);
    return group;
}

GEN3D* Geode2_Patch_REP3D(GEN3D* const* sections, int32_t count, const POINT3D* seams, int32_t degree) {
    if (count < 2 || !sections) return nullptr;
    Work<GEN3D*> copies(count);
    Work<NURBS*> curves(count);
    int32_t stepsU = 1;
    bool ok = true;
    for (int32_t k = 0; k < count; ++k) {
        // Converting a polygon and moving a closing point both change the object, so they are done
        // on copies and the caller's sections stay as they are.
        copies[k] = sections[k] ? Copy_GEN3D(sections[k]) : nullptr;
        GEN3D* c = copies[k];
        if (!c || !(c->flags & (GEN3D_CURVE | GEN3D_SHAPE))) {
            ok = false;
            // Goes on after a bad section instead of leaving the loop, so that each entry of
            // copies is set before the loop at the end frees them.
            continue;
        }
        if (!c->mesh.nurbs && c->mesh.pointCount > 0) {
            c->mesh.nurbs = Polygon_2_NURBS(c->mesh.points, c->mesh.pointCount, !(c->flags & GEN3D_OPEN));
            c->mesh.uCount = 1;
        }
        // The curve must exist by now, since the seam is matched against its samples. Open
        // sections ignore their entry in seams.
        if (!(c->flags & GEN3D_OPEN) && seams) Changer_Fermeture_NURBS_REP3D(c, &seams[k]);
        curves[k] = c->mesh.nurbs;
        ok = ok && evaluable(curves[k]);
        stepsU = std::max(stepsU, c->mesh.uCount);
    }
    GEN3D* result = ok ? meshObject(Geode2_Patch(curves.data(), count, degree), stepsU, 5) : nullptr;
    for (int32_t k = 0; k < count; ++k) Free_GEN3D(copies[k]);
    return result;
}

// Takes ownership of curve: it is freed on the failing paths and otherwise becomes part of the
// result. The profile is only read and stays with the caller. The profile's y at equal parameter
// steps decides how the curve's length is shared between the points.
GEN3D* Path_NURBS_to_REP3D(NURBS* curve, NURBS* profile, int32_t count) {
    if (!evaluable(curve) || !evaluable(profile) || count < 2) {
        Free_NURBS(curve);
        return nullptr;
    }
    const double L = CurveLength(curve, 0.01);
    // The profile at count parameters evenly over its range; its y distributes the length.
    Work<double> ys(count);
    const double r0 = profile->knots[profile->degree], r1 = profile->knots[profile->controlCount];
    for (int32_t k = 0; k < count; ++k) {
        // Dividing by count - 1 makes the first and last values fall on the ends of the range: 5
        // points over 0 to 1 give 0, 0.25, 0.5, 0.75 and 1.
        const double r = r0 + (r1 - r0) * k / (count - 1);
        POINT3D q;
        Calcul_Point_Segment_NURBS(profile, Indice_Segment(profile->knots, r, profile->degree, profile->controlCount),
                                   r, &q);
        ys[k] = q.y;
    }
    const double rise = ys[count - 1] - ys[0];
    // The rise is the divisor below, so a profile that ends at the height where it began cannot
    // distribute the length.
    if (std::fabs(rise) < kPoint) {
        Free_NURBS(curve);
        return nullptr;
    }
    Work<double> lengths(count);
    // Each gap gets its share of the rise, and the shares add up to L. For y values 0, 1 and 4 and
    // a length of 8, the gaps are 2 and 6.
    for (int32_t k = 0; k + 1 < count; ++k) lengths[k] = L * (ys[k + 1] - ys[k]) / rise;
    // The count - 1 gaps give count parameters, one for each point read below. The array is freed
    // once the points are placed.
    double* params = ArcLengthCurvePts(curve, lengths.data(), count - 1, 0.01);
    GEN3D* o = Init_GEN3D(GEN3D_CURVE, nullptr);
    o->mesh.nurbs = curve;
    dalvex::resizePoints(*o, count);
    for (int32_t k = 0; k < count; ++k)
        Calcul_Point_Segment_NURBS(curve, Indice_Segment(curve->knots, params[k], curve->degree, curve->controlCount),
                                   params[k], &o->mesh.points[k]);
    Free(params);
    dalvex::sizeProjected(*o);
    dalvex::resizeEdges(*o, count - 1);
    // The edges form an open chain, with no edge from the last point back to the first even when
    // the curve is closed; closure is shown by the flag set below.
    for (int32_t k = 0; k + 1 < count; ++k) o->mesh.edges[k] = {k, k + 1};
    o->mesh.pointsPerRow = count;
    o->mesh.uCount = count;
    if (Est_Ferme(curve))
        o->flags &= ~GEN3D_OPEN;
    else
        o->flags |= GEN3D_OPEN;
    return o;
}
