// Shapes from three curves: a section stood on every station of a station curve, its height stretched from the
// station to the width curve's level and its width matched to the width curve, then lofted and capped. The
// record `infos_psc` keeps the placed sections so that the mesh can be rebuilt with fewer stations.
#include <cmath>
#include <cstring>

#include "dalvex/geometry.h"
#include "dalvex/memory.h"
#include "dalvex/modelling.h"
#include "dalvex/moves.h"
#include "dalvex/nurbs.h"
#include "dalvex/nurbs_shapes.h"
#include "dalvex/scaling.h"
#include "dalvex/scene.h"
#include "dalvex/selection.h"
#include "dalvex/topology.h"
#include "garbymgr/scratch.h"
#include "geometry/tolerant_sort.h"
#include "geometry/vector.h"
#include "mesh/modelling_internal.h"
#include "modelling/sweep_internal.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"

using namespace dalvex;

namespace {

bool isUsableCurve(const GEN3D* c) {
    return c != nullptr && isCurve(*c) && c->mesh.pointCount >= 2;
}

// ---------------------------------------------------------------- resampling at the reference's x positions

struct Inserted {
    int32_t index;
    float distance;
};

// The walk of the reference's points along the curve's segments: a point goes in where a reference x falls
// strictly inside a segment (never before its start: a reference running backwards would extrapolate).
void insertAtReferenceX(const GEN3D& reference, const GEN3D& curve, Scratch<POINT3D>& out, Scratch<Inserted>& added) {
    const POINT3D* c = curve.mesh.points;
    const POINT3D* ref = reference.mesh.points;
    const int32_t n = curve.mesh.pointCount, m = reference.mesh.pointCount;
    out.push_back(c[0]);
    int32_t r = 1;
    for (int32_t j = 1; j < n; ++j) {
        const POINT3D& a = c[j - 1];
        const POINT3D& b = c[j];
        const double span = double(b.x) - a.x;
        for (; r < m; ++r) {
            const POINT3D& q = ref[r];
            const double fromA = std::fabs(double(q.x) - a.x);
            if (fromA <= kPointTolerance) continue;
            if (std::fabs(span) <= fromA) break;
            const double toB = std::fabs(double(q.x) - b.x);
            const double t = (double(q.x) - a.x) / span;
            if (toB <= kPointTolerance || t <= 0) continue;
            out.push_back(point(q.x, a.y + t * (double(b.y) - a.y), a.z + t * (double(b.z) - a.z)));
            added.push_back({static_cast<int32_t>(out.size()) - 1, static_cast<float>(std::fmin(fromA, toB))});
        }
        out.push_back(b);
    }
}

void setCurvePoints(GEN3D& curve, const Scratch<POINT3D>& pts) {
    resizePoints(curve, static_cast<int32_t>(pts.size()));
    if (!pts.empty()) std::memcpy(curve.mesh.points, pts.data(), pts.size() * sizeof(POINT3D));
    Cree_aretes_courbe(&curve);
    sizeProjected(curve);
    Update_Box_GEN3D(&curve);
}

// Nodes allocated one by one in insertion order, then linked by distance; the merge sort keeps equal distances
// in insertion order, as inserting each before the first greater one does.
PSC_STATION* stationList(Scratch<Inserted>& added) {
    sortTolerant(added.data(), static_cast<int32_t>(added.size()), [](const Inserted& a, const Inserted& b) {
        return a.distance < b.distance ? -1 : a.distance > b.distance ? 1 : 0;
    });
    PSC_STATION* head = nullptr;
    PSC_STATION** link = &head;
    for (const Inserted& s : added) {
        auto* node = static_cast<PSC_STATION*>(Alloc(1, sizeof(PSC_STATION)));
        *node = PSC_STATION{s.index, s.distance, nullptr};
        *link = node;
        link = &node->next;
    }
    return head;
}

void forgetRecord(infos_psc& infos) {
    freeChain(infos.stations);
    infos.stations = nullptr;
    freeObjects(infos.stationCurves);
    infos.stationCurves = nullptr;
}

// ---------------------------------------------------------------- placing the section on a station

// What every station shares: the width curve as aligned, the section's extents and the level it stretches to.
struct Placement {
    const GEN3D* width;  // aligned width curve
    POINT3D q;           // the section point that stands on each station
    double base, span;   // the section's z that goes onto the station, and its height (signed)
    double stretch;      // E: 2 when the reference level cuts the section, else 1
    double z0;           // the reference level: z of the width curve's first point
    double dy;           // the section's y extent
    double tolerance;
};

Placement placementFor(const GEN3D& width, const GEN3D& section, const POINT3D& q, const GEN3D& stations,
                       double tolerance) {
    Placement p{};
    p.width = &width;
    p.q = q;
    p.z0 = width.mesh.points[0].z;
    POINT3D extent{};
    Dimensions(&extent, &section);
    p.dy = extent.y;
    // The boxes of the points themselves, as the extents are: a stale stored box cannot leave the height zero.
    BOX own{}, run{};
    Limit_GEN3D(&own, &section);
    Limit_GEN3D(&run, &stations);
    const double zmin3 = own.zmin, zmax3 = own.zmax;
    const double zmin2 = run.zmin, zmax2 = run.zmax;
    if (std::fabs(zmin2 - p.z0) < std::fabs(zmax2 - p.z0)) {
        p.base = zmax3;
        p.span = zmin3 - zmax3;
    } else {
        p.base = zmin3;
        p.span = zmax3 - zmin3;
    }
    p.stretch = (zmin3 < p.z0 && p.z0 < zmax3) ? 2.0 : 1.0;
    p.tolerance = tolerance;
    return p;
}

// Stands a copy of the section on station s and sizes it; false when the section has no usable width there.
bool placeSection(GEN3D& c, const POINT3D& s, const Placement& p) {
    const POINT3D offset = point(double(s.x) - p.q.x, double(s.y) - p.q.y, double(s.z) - p.base);
    Move_GEN3D(&c, &offset);
    const POINT3D height = point(1, 1, (p.z0 - s.z) * p.stretch / p.span);
    Expand_GEN3D(&c, &s, &height);
    float ys[2] = {0, 0}, yw[2] = {0, 0};
    const int32_t cz = Get_Y_zcourbe(p.z0, c.mesh.points, c.mesh.pointCount, s.y, ys);
    const int32_t cx = Get_Y_xcourbe(s.x, p.width->mesh.points, p.width->mesh.pointCount, s.y, yw);
    if (cz < 2) ys[1] = ys[0];
    if (cx < 2) yw[1] = yw[0];
    const double t = p.tolerance;
    const double d1 = double(ys[0]) - s.y, d2 = double(ys[1]) - s.y;
    auto ratio = [&](double y, double d) {
        if (std::fabs(d) >= t) return (y - s.y) / d;
        return p.dy != 0 ? (y - s.y) / p.dy : 0.0;
    };
    if (cz == 1) {
        double m;
        if (std::fabs(d1) >= t)
            m = (double(yw[0]) - s.y) / d1;
        else if (std::fabs(p.dy) >= t)
            m = (double(yw[0]) - s.y) / p.dy + 1.0;
        else
            return false;
        const POINT3D across = point(1, std::fabs(m), 1);
        Expand_GEN3D(&c, &s, &across);
        return true;
    }
    double lo, hi;
    if (cx == 1) {
        const double a = ratio(yw[0], d1), b = ratio(yw[0], d2);
        lo = d1 < 0 ? std::fabs(a) : std::fabs(b);
        hi = d1 < 0 ? std::fabs(b) : std::fabs(a);
    } else {
        // The side test reads Yw[0] x d1 as the reference program did, without taking p.y off Yw[0].
        const bool same = double(yw[0]) * d1 > 0;
        const double a = same ? ratio(yw[0], d1) : ratio(yw[0], d2);
        const double b = same ? ratio(yw[1], d2) : ratio(yw[1], d1);
        lo = s.y > yw[0] ? std::fabs(a) : std::fabs(b);
        hi = s.y > yw[0] ? std::fabs(b) : std::fabs(a);
    }
    for (POINT3D& v : points(c.mesh)) v.y = static_cast<float>(s.y + (double(v.y) - s.y) * (v.y <= s.y ? lo : hi));
    Update_Box_GEN3D(&c);
    return true;
}

// W reversed to start at the station curve's start, slid in x onto it and stretched to its x extent. False when
// the stretch would divide by a width curve without x extent.
bool alignWidth(GEN3D& w, const GEN3D& stations, double tolerance) {
    const POINT3D& s0 = stations.mesh.points[0];
    const int32_t n = w.mesh.pointCount;
    if (lengthSquared(s0 - w.mesh.points[n - 1]) < lengthSquared(s0 - w.mesh.points[0])) {
        // A NURBS-driven width curve is reversed in its record, which then gives its samples again.
        if (w.mesh.nurbs != nullptr)
            Inverser_NURBS(&w);
        else
            Inverser_courbe(&w);
    }
    const POINT3D slide = point(double(s0.x) - w.mesh.points[0].x, 0, 0);
    Move_GEN3D(&w, &slide);
    POINT3D dw{}, ds{};
    Dimensions(&dw, &w);
    Dimensions(&ds, &stations);
    if (std::fabs(double(dw.x) - ds.x) >= tolerance) {
        if (std::fabs(dw.x) < kPointTolerance) return false;
        const POINT3D first = w.mesh.points[0];
        const POINT3D factors = point(double(ds.x) / dw.x, 1, 1);
        Expand_GEN3D(&w, &first, &factors);
    }
    return true;
}

void quarterTurn(GEN3D* curve, int32_t axis) {
    if (curve == nullptr || !isShapeOrCurve(*curve)) return;
    const POINT3D origin{};
    Rotation_liste(curve->mesh.points, curve->mesh.pointCount, &origin, -1.0, 0.0, axis);
    Update_Box_GEN3D(curve);
}

// The record's quarter turns: turn 2 first, then turn 1.
void applyQuarterTurns(const infos_psc& infos, GEN3D* const* curves, int32_t count) {
    const struct {
        uint8_t set;
        int32_t axis;
    } turns[2] = {{infos.quarterTurn2, infos.axis2}, {infos.quarterTurn1, infos.axis1}};
    for (const auto& turn : turns)
        if (turn.set)
            for (int32_t i = 0; i < count; ++i) quarterTurn(curves[i], turn.axis);
}

GEN3D** nullTerminated(Scratch<GEN3D*>& curves) {
    auto** array = static_cast<GEN3D**>(Alloc(static_cast<int32_t>(curves.size()) + 1, sizeof(GEN3D*)));
    for (size_t i = 0; i < curves.size(); ++i) array[i] = curves[i];
    array[curves.size()] = nullptr;
    curves.clear();
    return array;
}

// ---------------------------------------------------------------- end caps

void appendApexFan(GEN3D& m, FacetListBuilder& facets, int32_t ring, int32_t apex, int32_t n, bool open, bool forward) {
    const int32_t k = open ? n - 1 : n;
    for (int32_t i = 0; i < k; ++i) {
        const int32_t a = ring + i, b = ring + (i + 1) % n;
        const int32_t quad[4] = {forward ? a : b, forward ? b : a, apex, apex};
        facets.add(4, quad);
    }
    const int32_t e = m.mesh.edgeCount;
    resizeEdges(m, e + n);
    for (int32_t i = 0; i < n; ++i) m.mesh.edges[e + i] = EDGE{ring + i, apex};
}

void appendFlatCap(FacetListBuilder& facets, int32_t ring, int32_t n, bool forward) {
    int32_t* cap = facets.open(n);
    for (int32_t i = 0; i < n; ++i) cap[i] = forward ? ring + i : ring + n - 1 - i;
}

// The ends of a three-curve loft: a fan to the station curve's end point where it meets the width curve, else
// a flat facet over a closed section's ring. The rings are the loft's first and last n points.
void Fermer_Psc_REP3D(const infos_psc& infos, GEN3D& m, const GEN3D& section, const GEN3D& stations) {
    const int32_t n = section.mesh.pointCount;
    const bool open = (section.flags & GEN3D_OPEN) != 0;
    const int32_t g = m.mesh.pointCount;  // before any apex is added
    const int32_t r = g - n;
    if (n < 2 || r < 0) return;
    const bool wound = infos.winding != 0;
    FacetListBuilder facets(m.mesh);
    auto addApex = [&](const POINT3D& p) {
        const int32_t at = m.mesh.pointCount;
        resizePoints(m, at + 1);
        m.mesh.points[at] = p;
        return at;
    };
    if (infos.pointedStart)
        appendApexFan(m, facets, 0, addApex(stations.mesh.points[0]), n, open, wound);
    else if (!open)
        appendFlatCap(facets, 0, n, wound);
    if (infos.pointedEnd)
        appendApexFan(m, facets, r, addApex(stations.mesh.points[stations.mesh.pointCount - 1]), n, open, !wound);
    else if (!open)
        appendFlatCap(facets, r, n, !wound);
    facets.finish(m.mesh);
    sizeProjected(m);
}

// The loft of the station curves (the same as Geode of a group of them), capped unless it is a patch mesh.
GEN3D* loftStations(infos_psc& infos, GEN3D* const* lines, int32_t count, const GEN3D& section, const GEN3D& stations) {
    GEN3D* m = loftLines(lines, count, 1, &infos.winding);
    if (m == nullptr) return nullptr;
    if (lines[0]->mesh.nurbs == nullptr && isShape(*m)) Fermer_Psc_REP3D(infos, *m, section, stations);
    Update_Box_GEN3D(m);
    return m;
}

bool meetsAt(const POINT3D& s, const POINT3D& w) {
    return !(lengthSquared(s - w) > kPointTolerance && std::fabs(double(s.z) - w.z) >= kPointTolerance);
}

}  // namespace

extern "C" PSC_STATION* Interpole_X_courbe(const GEN3D* reference, const GEN3D* curve, GEN3D* out) {
    if (reference == nullptr || curve == nullptr || out == nullptr || !isShapeOrCurve(*out)) return nullptr;
    if (!isShapeOrCurve(*reference) || !isShapeOrCurve(*curve) || curve->mesh.pointCount < 1) return nullptr;
    Scratch<POINT3D> pts;
    Scratch<Inserted> added;
    insertAtReferenceX(*reference, *curve, pts, added);
    setCurvePoints(*out, pts);
    return stationList(added);
}

extern "C" GEN3D* Make_forme_psc(infos_psc* infos, GEN3D* width, GEN3D* section, GEN3D* stations) {
    if (infos == nullptr || !isUsableCurve(width) || !isUsableCurve(section) || !isUsableCurve(stations))
        return nullptr;
    infos->stations = nullptr;
    infos->stationCurves = nullptr;
    const int32_t start = infos->sectionStart;
    POINT3D extent{};
    Dimensions(&extent, section);
    if (std::fabs(extent.z) < kPointTolerance || start < 0 || start >= section->mesh.pointCount) return nullptr;

    GEN3D* w = copyWithoutSelection(width);
    if (!alignWidth(*w, *stations, 0.001)) {
        Free_GEN3D(w);
        return nullptr;
    }
    GEN3D* r = Init_GEN3D(GEN3D_CURVE | GEN3D_OPEN, nullptr);
    infos->stations = Interpole_X_courbe(w, stations, r);
    const POINT3D* s = stations->mesh.points;
    const POINT3D* wp = w->mesh.points;
    const int32_t sn = stations->mesh.pointCount, wn = w->mesh.pointCount;
    infos->pointedStart = meetsAt(s[0], wp[0]) ? 1 : 0;
    infos->pointedEnd = meetsAt(s[sn - 1], wp[wn - 1]) ? 1 : 0;
    const int32_t h = r->mesh.pointCount - 2 + (infos->pointedStart ? 0 : 1) + (infos->pointedEnd ? 0 : 1);

    const Placement placement = placementFor(*w, *section, section->mesh.points[start], *stations, kPointTolerance);
    Scratch<GEN3D*> placed;
    bool usable = true;
    for (int32_t i = 0; i < h && usable; ++i) {
        GEN3D* c = copyWithoutSelection(section);
        placed.push_back(c);
        usable = placeSection(*c, r->mesh.points[i + (infos->pointedStart ? 1 : 0)], placement);
    }
    Free_GEN3D(w);
    Free_GEN3D(r);
    infos->stationCurves = nullTerminated(placed);
    if (!usable) {
        forgetRecord(*infos);
        return nullptr;
    }
    GEN3D* given[3] = {width, stations, section};
    applyQuarterTurns(*infos, given, 3);
    applyQuarterTurns(*infos, infos->stationCurves, h);
    GEN3D* m = loftStations(*infos, infos->stationCurves, h, *section, *stations);
    if (m == nullptr) {
        // One station makes no loft: nothing is built and nothing is kept.
        forgetRecord(*infos);
        return nullptr;
    }
    if (infos->pointedStart)
        for (PSC_STATION* node = infos->stations; node; node = node->next) --node->station;
    return m;
}

extern "C" GEN3D* Make_Forme_Psc_NURBS(infos_psc* infos, const GEN3D* width, const GEN3D* section,
                                       const GEN3D* stations) {
    if (infos == nullptr || !isUsableCurve(width) || !isUsableCurve(section) || !isUsableCurve(stations))
        return nullptr;
    const NURBS* shape = section->mesh.nurbs;
    if (width->mesh.nurbs == nullptr || stations->mesh.nurbs == nullptr || shape == nullptr) return nullptr;
    infos->stations = nullptr;
    infos->stationCurves = nullptr;
    const int32_t start = infos->sectionStart;
    if (start < 0 || start >= section->mesh.pointCount) return nullptr;
    GEN3D* polygon = Poly_Ctrl(const_cast<GEN3D*>(section));
    POINT3D extent{};
    if (polygon != nullptr) Dimensions(&extent, polygon);
    if (polygon == nullptr || !isCurve(*polygon) || polygon->mesh.pointCount != shape->controlCount ||
        std::fabs(extent.z) < 0.001) {
        Free_GEN3D(polygon);
        return nullptr;
    }
    Libere_occur(polygon);
    GEN3D* w = copyWithoutSelection(width);
    GEN3D* t = copyWithoutSelection(stations);
    Equilibrer_Noeuds(w->mesh.nurbs, t->mesh.nurbs);
    Discretise_NURBS_REP3D(w, 2);
    Discretise_NURBS_REP3D(t, 2);
    GEN3D* w2 = Copy_GEN3D(w);
    Scratch<GEN3D*> placed;
    bool usable = alignWidth(*w2, *t, 0.001);
    const Placement placement = placementFor(*w2, *polygon, section->mesh.points[start], *t, 0.001);
    for (int32_t i = 0; i < t->mesh.pointCount && usable; ++i) {
        GEN3D* c = copyWithoutSelection(polygon);
        placed.push_back(c);
        usable = placeSection(*c, t->mesh.points[i], placement);
    }
    const int32_t count = static_cast<int32_t>(placed.size());
    Free_GEN3D(w2);
    Free_GEN3D(w);
    Free_GEN3D(t);
    Free_GEN3D(polygon);
    infos->stationCurves = nullTerminated(placed);
    if (!usable || count < 2) {
        forgetRecord(*infos);
        return nullptr;
    }
    applyQuarterTurns(*infos, infos->stationCurves, count);
    for (int32_t i = 0; i < count; ++i) {
        // Each placed polygon becomes the control polygon of a curve like the section.
        GEN3D* c = infos->stationCurves[i];
        NURBS* curve = Affecter_NURBS(shape);
        std::memcpy(curve->controls, c->mesh.points, sizeof(POINT3D) * countOf(shape->controlCount));
        c->mesh.nurbs = curve;
        c->mesh.uCount = section->mesh.uCount;
        c->flags = (c->flags & ~GEN3D_OPEN) | (section->flags & GEN3D_OPEN);
        Update_Forme_Topo_Diff(c);
    }
    GEN3D* m = Geode2_Patch_REP3D(infos->stationCurves, count, nullptr, 2);
    if (m == nullptr) {
        forgetRecord(*infos);
        return nullptr;
    }
    Update_Box_GEN3D(m);
    return m;
}

extern "C" GEN3D* Regler_maillage(infos_psc* infos, int32_t count, const GEN3D* section, const GEN3D* stations) {
    if (infos == nullptr || infos->stationCurves == nullptr || !isUsableCurve(section) || !isUsableCurve(stations))
        return nullptr;
    const int32_t total = entryCount(infos->stationCurves);
    Scratch<uint8_t> left(countOf(total), 0);
    int32_t listed = 0;
    for (PSC_STATION* node = infos->stations; node != nullptr && listed < count; node = node->next, ++listed)
        if (node->station >= 0 && node->station < total) left[node->station] = 1;
    Scratch<GEN3D*> kept;
    for (int32_t i = 0; i < total; ++i)
        if (!left[i]) kept.push_back(infos->stationCurves[i]);
    return loftStations(*infos, kept.data(), static_cast<int32_t>(kept.size()), *section, *stations);
}
