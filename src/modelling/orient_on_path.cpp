// Copies of an object turned to follow a path: along the tangents, the osculating planes or the path's plane, as
// mitred corners or as projections onto the planes across the path; or set on the facets of a surface along
// their normals.
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/measures.h"
#include "dalvex/memory.h"
#include "dalvex/mesh.h"
#include "dalvex/modelling.h"
#include "dalvex/moves.h"
#include "dalvex/scaling.h"
#include "dalvex/scene.h"
#include "dalvex/topology.h"
#include "garbymgr/scratch.h"
#include "geometry/vector.h"
#include "mesh/modelling_internal.h"
#include "modelling/sweep_internal.h"
#include "scene/mesh.h"

using namespace dalvex;

namespace {

constexpr int32_t kMitre = 0x2, kFrame = 0x4, kFollow = 0x10;

bool hasValue(const POINT3D& v) {
    return v.x != NO_COORD && v.y != NO_COORD && v.z != NO_COORD && std::isfinite(v.x) && std::isfinite(v.y) &&
           std::isfinite(v.z);
}
bool usableNormal(const POINT3D& v) {
    return hasValue(v) && !isNull(v);
}

POINT3D unitAxis(int32_t type) {
    switch (type) {
        case 1:
            return {1, 0, 0};
        case 2:
            return {0, 1, 0};
        case 3:
            return {0, 0, 1};
        default:
            return {};
    }
}

// v laid into the plane normal to n, normalised.
POINT3D inPlane(const POINT3D& v, const POINT3D& n) {
    const double nn = dot(n, n);
    return normalised(nn > 0 ? v - n * (dot(v, n) / nn) : v);
}

POINT3D bisector(const POINT3D& a, const POINT3D& b, const POINT3D& c) {
    return normalised(normalised(a - b) + normalised(c - b));
}

// The unit vector perpendicular to segment c in the plane of the segment and a further point of the path.
bool perpendicular(const POINT3D* p, int32_t count, int32_t c, POINT3D& out) {
    if (count < 3) return false;
    const int32_t c1 = (c + 1) % count;
    for (int32_t k = (c + 2) % count; k != c1; k = (k + 1) % count) {
        POINT3D n{};
        Normale(&n, &p[c], &p[c1], &p[k]);
        if (!usableNormal(n)) continue;
        // Turned so that the plane lies flat, the perpendicular is the segment turned a quarter turn.
        POINT3D three[3] = {p[c], p[c1], p[k]};
        const POINT3D centre = (three[0] + three[1] + three[2]) / 3.0;
        const POINT3D up{0, 0, 50};
        Orienter_liste(three, 3, &centre, &n, &up);
        const double dx = double(three[1].x) - three[0].x, dy = double(three[1].y) - three[0].y;
        POINT3D tip[1] = {point(three[0].x + dy, three[0].y - dx, centre.z)};
        POINT3D start[1] = {three[0]};
        Orienter_liste(tip, 1, &centre, &up, &n);
        Orienter_liste(start, 1, &centre, &up, &n);
        out = normalised(tip[0] - start[0]);
        return true;
    }
    return false;
}

// In-plane normals of a path for a section without normal (q: the section's second point); false when the
// straight path's plane cannot be found.
bool pathNormals(const GEN3D& path, const POINT3D& q, Scratch<POINT3D>& t) {
    const POINT3D* p = path.mesh.points;
    const int32_t n = path.mesh.pointCount;
    const bool closed = (path.flags & GEN3D_OPEN) == 0;
    t.assign(countOf(n), POINT3D{});
    if (n < 2) return false;
    POINT3D pn{};
    Normale_liste(&pn, p, n);
    if (!hasValue(pn)) {
        const POINT3D three[3] = {p[0], p[1], q};
        POINT3D perp{};
        if (!perpendicular(three, 3, 0, perp)) return false;
        for (POINT3D& v : t) v = perp;
        return true;
    }
    auto perpOf = [&](int32_t c) {
        POINT3D v{};
        perpendicular(p, n, c, v);
        return v;
    };
    t[0] = closed ? bisector(p[n - 1], p[0], p[1]) : perpOf(0);
    if (-dot(t[0], q - p[0]) > kPointTolerance) t[0] = -t[0];
    for (int32_t i = 1; i < n; ++i) {
        if (i < n - 1) {
            t[i] = bisector(p[i - 1], p[i], p[i + 1]);
            if (isNull(t[i])) t[i] = perpOf(i);
        } else {
            t[i] = closed ? bisector(p[n - 2], p[n - 1], p[0]) : perpOf(n - 2);
        }
        if (-dot(t[i], t[i - 1]) > kPointTolerance) t[i] = -t[i];
    }
    return true;
}

// Restarts a closed copy at the point that best lines up with the previous copy's first point.
void alignSeam(const GEN3D& prev, GEN3D& copy) {
    const int32_t n = copy.mesh.pointCount;
    if (n < 2 || prev.mesh.pointCount != n) return;
    POINT3D a{}, b{};
    for (int32_t j = 0; j < n; ++j) {
        a += copy.mesh.points[j] / double(n);
        b += prev.mesh.points[j] / double(n);
    }
    const POINT3D d = a - b;
    double best = 0;
    int32_t shift = 0;
    // Each term is at most 1, so a shift whose sum so far cannot pass the best even with every term left at 1 is
    // given up: the answer is the scan's, and a copy that lines up at one shift costs about n terms, not n^2.
    const double slack = 1e-9 * n;
    for (int32_t s = 0; s < n; ++s) {
        double sum = 0;
        bool beaten = false;
        for (int32_t j = 0; j < n && !beaten; ++j) {
            const POINT3D v = copy.mesh.points[(s + j) % n] - prev.mesh.points[j];
            sum += std::fabs(cosRAngle(&d, &v));
            beaten = sum + double(n - 1 - j) + slack <= best;
        }
        if (!beaten && sum > best) best = sum, shift = s;
    }
    if (shift != 0) Change_ordre(&copy, shift);
}

// Applies an affine map of space to every point of a tree. A NURBS-driven leaf has its control points and knot
// points moved the same way, so that its samples stay the record's: later steps that work from the record (a
// scaling, the NURBS loft) then see the copy where it is.
template <class Map>
void mapPoints(GEN3D* tree, Map map) {
    const auto apply = [&](POINT3D* q, int32_t count) {
        for (int32_t k = 0; q != nullptr && k < count; ++k) map(q[k]);
    };
    Scratch<GEN3D*> list;
    collectLeaves(tree, list);
    for (GEN3D* leaf : list) {
        apply(leaf->mesh.points, leaf->mesh.pointCount);
        if (NURBS* curve = leaf->mesh.nurbs) {
            apply(curve->controls, curve->controlCount);
            apply(curve->knotPoints, curve->knotCount);
        }
        if (Patch_NURBS* patch = leaf->mesh.patch)
            for (int32_t i = 0; patch->controls != nullptr && i < patch->rowCount; ++i)
                apply(patch->controls[i], patch->rowLength);
        Update_Box_GEN3D(leaf);
    }
    Update_Box_GEN3D(tree);
}

// Every point of the tree moved along e onto the plane through p with normal n (an affine map).
void projectAlong(GEN3D* tree, const POINT3D& p, const POINT3D& n, const POINT3D& e) {
    mapPoints(tree, [&](POINT3D& q) {
        POINT3D x{};
        if (Intersect_droite_plan(&e, &n, &q, &p, &x) != 0) q = x;
    });
}

// Turns a copy by the one rotation that Orienter_liste takes from `from` onto `to`, the rotation that turned
// the corner's legs: the axis-by-axis path that Orient_GEN3D takes for objects not yet drawn reaches the same
// direction with another roll, and the mitre would then be stretched across the wrong axis.
void turnAsList(GEN3D* copy, const POINT3D& centre, const POINT3D& from, const POINT3D& to) {
    const uint32_t drawn = copy->flags & GEN3D_VISIBLE;
    copy->flags |= GEN3D_VISIBLE;
    Orient_GEN3D(copy, &centre, &from, &to);
    copy->flags = (copy->flags & ~GEN3D_VISIBLE) | drawn;
}

struct Placement {
    int32_t flags, type, d;
    double scale;
};

constexpr int32_t kFindStart = -1;      // a start index to be found: 0, or the first shared point for type 5
constexpr int32_t kOsculatingType = 5;  // types from here use osculating planes where lower ones use the path's plane

/// One placement along a curve path: working copies of the path and of the object (placed at the start), and
/// the frames the copies are turned by.
struct CurveRun {
    Placement pl{};
    GEN3D* path = nullptr;
    GEN3D* object = nullptr;
    int32_t n = 0;
    bool openPath = false, curveObject = false, follow = false;
    bool sectionNormal = false;  // the object is a curve with a usable normal
    bool straight = false;       // the path has no plane
    Scratch<POINT3D> tangents;   // a unit tangent per path point (in-plane normals for a section without normal)
    Scratch<POINT3D> osculating;
    POINT3D pathNormal{};  // the path's plane, (0, 1, 0) when straight
    POINT3D reference{};   // the section's reference direction
    POINT3D origin{};      // the point of the placed object that goes onto each path point
    double mitreWidth = 0;

    const POINT3D& at(int32_t i) const { return path->mesh.points[i]; }
    bool frame() const { return (pl.flags & kFrame) != 0; }
    bool mitre() const { return (pl.flags & kMitre) != 0; }
};

int32_t startIndex(const GEN3D* object, const GEN3D* path, const Placement& pl) {
    if (pl.d != kFindStart) return pl.d;
    int32_t ia = -1, ib = -1;
    if (pl.type == kOsculatingType && CommonPtGEN3D(const_cast<GEN3D*>(object), const_cast<GEN3D*>(path), &ia, &ib) &&
        ib >= 0 && ib < path->mesh.pointCount)
        return ib;
    return 0;
}

void computeTangents(CurveRun& run) {
    POINT3D* raw = Tangentes(run.path);
    run.tangents.assign(raw, raw + run.n);
    Free(raw);
}

// The tangents, or the in-plane normals for a section without normal; a section that faces against the path at
// the start reverses the path (or, at index 0, the section).
void frameSection(CurveRun& run) {
    if (!run.curveObject) return computeTangents(run);
    POINT3D ns{};
    Normale_liste(&ns, run.object->mesh.points, run.object->mesh.pointCount);
    run.sectionNormal = usableNormal(ns);
    if (!run.sectionNormal) {
        if (run.object->mesh.pointCount < 2 || !pathNormals(*run.path, run.object->mesh.points[1], run.tangents))
            computeTangents(run);
        return;
    }
    computeTangents(run);
    if (dot(run.tangents[run.pl.d], ns) >= 0.0) return;
    if (run.pl.d == 0) {
        Inverser_courbe(run.object);
        return;
    }
    Inverser_courbe(run.path);
    run.pl.d = run.openPath ? run.n - 1 - run.pl.d : run.n - run.pl.d;
    computeTangents(run);
}

void framePath(CurveRun& run) {
    Normale_liste(&run.pathNormal, run.path->mesh.points, run.n);
    run.straight = !usableNormal(run.pathNormal);
    if (run.straight) run.pathNormal = POINT3D{0, 1, 0};
    POINT3D* planes = OsculatorPlanes(run.path);
    run.osculating.assign(planes, planes + run.n);
    Free(planes);
}

// The section's own normal for curve sections placed with flags, else the axis of the type; turned to face along
// the path at the start.
void chooseReference(CurveRun& run) {
    const GEN3D* o = run.object;
    run.reference = unitAxis(run.pl.type);
    if (dataGroupIsCurve(o) && run.pl.flags != 0) {
        Normale_GEN3D(&run.reference, const_cast<GEN3D*>(o));
        if (!usableNormal(run.reference))
            run.reference =
                run.curveObject && o->mesh.pointCount >= 2 ? o->mesh.points[1] - o->mesh.points[0] : POINT3D{0, 1, 0};
    }
    if (!(run.curveObject && run.pl.flags == 0) && -dot(run.tangents[run.pl.d], run.reference) > kPointTolerance)
        run.reference = -run.reference;
}

void placeStart(CurveRun& run, const POINT3D& ref) {
    run.origin = ref;
    if (run.follow) {
        const POINT3D& p0 = run.at(0);
        const POINT3D offset = p0 - ref;
        Move_GEN3D(run.object, &offset);
        run.origin = p0;
        const POINT3D e = run.n > 1 ? run.at(1) - p0 : run.tangents[0];
        Orient_GEN3D(run.object, &p0, &run.reference, &e);
        projectAlong(run.object, p0, run.tangents[0], e);
    } else if (run.frame() && run.sectionNormal) {
        Orient_GEN3D(run.object, &ref, &run.reference, &run.tangents[run.pl.d]);
    } else if ((!run.frame() && run.pl.type != kOsculatingType) || run.straight) {
        run.reference = inPlane(run.reference, run.pathNormal);
    }
}

// The copy at path point i: the object moved there, or for a followed curve the previous copy carried along the
// segment onto the plane across the path at i.
GEN3D* copyAt(const CurveRun& run, int32_t i, const GEN3D* previous) {
    if (run.curveObject && run.follow && i > 0) {
        GEN3D* copy = Copy_GEN3D(previous);
        projectAlong(copy, run.at(i), run.tangents[i], run.at(i) - run.at(i - 1));
        return copy;
    }
    GEN3D* copy = Copy_GEN3D(run.object);
    const POINT3D offset = run.at(i) - run.origin;
    Move_GEN3D(copy, &offset);
    return copy;
}

// Turns the copy at i about its path point onto the frame there.
void turnCopy(CurveRun& run, GEN3D* copy, int32_t i, const GEN3D* previous) {
    const POINT3D& c = run.at(i);
    const int32_t d = run.pl.d;
    const POINT3D* t = run.tangents.data();
    const POINT3D* oc = run.osculating.data();
    const auto inPathPlane = [&] {
        run.tangents[i] = inPlane(run.tangents[i], run.pathNormal);
        Orient_GEN3D_Trihedron(copy, &c, &run.reference, &run.pathNormal, &c, &run.tangents[i], &run.pathNormal);
    };
    if (!run.curveObject) {
        if (run.pl.type < kOsculatingType)
            inPathPlane();
        else if (!run.straight)
            Orient_GEN3D_Trihedron(copy, &c, &t[d], &oc[d], &c, &t[i], &oc[i]);
        return;
    }
    if (run.follow) return;
    // A straight stretch turns by the tangents alone, framed or not; otherwise a frame with section normals, or a
    // path of the osculating types, carries the whole trihedron.
    if (run.straight)
        Orient_GEN3D(copy, &c, &t[d], &t[i]);
    else if ((run.frame() && run.sectionNormal) || run.pl.type >= kOsculatingType)
        Orient_GEN3D_Trihedron(copy, &c, &t[d], &oc[d], &c, &t[i], &oc[i]);
    else
        inPathPlane();
    if (i > 0 && (run.object->flags & GEN3D_OPEN) == 0) alignSeam(*previous, *copy);
}

// Stretches a curve copy at corner i in the corner's plane into its mitre. The drawn section is the bars'
// cross-section on a closed path as on an open one: every corner of a closed path, the first included, is
// stretched; an open path's ends are cut square.
void mitreCopy(CurveRun& run, GEN3D* copy, int32_t i) {
    const int32_t n = run.n;
    const POINT3D& c = run.at(i);
    const POINT3D& next = i == n - 1 ? run.at(0) : run.at(i + 1);
    const POINT3D& prev = i == 0 ? run.at(n - 1) : run.at(i - 1);
    POINT3D turned[3] = {prev - c, next - c, run.tangents[i]};
    const POINT3D origin{};
    POINT3D l{};
    Normale(&l, &turned[0], &origin, &turned[1]);
    if (!usableNormal(l)) l = run.pathNormal;
    const POINT3D down{0, -1, 0};
    Orienter_liste(turned, 3, &origin, &l, &down);
    turnAsList(copy, c, l, down);
    const double a = Angle_2D(&turned[1], &turned[0], PLANE_XZ);
    const double half = std::sin(a * 0.5);
    if (i == 0) {
        POINT3D dims0{};
        Dimensions(&dims0, copy);
        run.mitreWidth = std::sqrt(double(dims0.z) * dims0.z + double(dims0.x) * dims0.x);
    }
    if (i > 0 || !run.openPath) {
        // A hairpin has no mitre: the copy keeps its width there.
        const double w0 = run.mitreWidth;
        const double w = (run.openPath && i == n - 1) || std::fabs(half) < kPointTolerance ? w0 : w0 / half;
        const POINT3D xAxis{1, 0, 0};
        const double phi = Angle_2D(&xAxis, &turned[2], PLANE_XZ) - kQuarterTurn;
        const double wx = run.sectionNormal ? w * std::cos(phi) : w * std::sin(phi);
        const double wz = run.sectionNormal ? w * std::sin(phi) : w * std::cos(phi);
        POINT3D dims{};
        Dimensions(&dims, copy);
        const POINT3D factors = point(dims.x >= kPointTolerance ? std::fabs(wx) / dims.x : 1.0, 1.0,
                                      dims.z >= kPointTolerance ? std::fabs(wz) / dims.z : 1.0);
        Expand_GEN3D(copy, &c, &factors);
    }
    turnAsList(copy, c, down, l);
}

// The copies along a curve path, in path order.
void orientOnCurve(const GEN3D* object, const GEN3D* path, const POINT3D& ref, Placement pl, Scratch<GEN3D*>& out) {
    if (pl.flags & kMitre) pl.flags |= kFrame;
    pl.d = startIndex(object, path, pl);
    CurveRun run;
    run.pl = pl;
    run.path = Copy_GEN3D(path);
    run.object = copyWithoutSelection(object);
    run.follow = (pl.flags & kFollow) != 0;
    run.n = run.path->mesh.pointCount;
    if (run.pl.d < 0 || run.pl.d >= run.n) run.pl.d = 0;
    run.openPath = (run.path->flags & GEN3D_OPEN) != 0;
    run.curveObject = isCurve(*run.object);
    frameSection(run);
    framePath(run);
    chooseReference(run);
    placeStart(run, ref);
    RunScale scale(*run.path);
    for (int32_t i = 0; i < run.n; ++i) {
        const GEN3D* previous = out.empty() ? nullptr : out.back();
        GEN3D* copy = copyAt(run, i, previous);
        turnCopy(run, copy, i, previous);
        // A copy made from the object carries the whole factor; one made from the previous copy (a curve in
        // follow mode) grows by the step from the previous factor.
        const bool mitred = run.curveObject && run.mitre();
        if (!mitred) scale.apply(copy, i, run.pl.scale, *run.path, !(run.curveObject && run.follow));
        if (mitred && !run.straight) mitreCopy(run, copy, i);
        out.push_back(copy);
    }
    Free_GEN3D(run.object);
    Free_GEN3D(run.path);
}

GEN3D* orientOnSurface(const GEN3D* object, const GEN3D* surface, const POINT3D& ref, const POINT3D& direction,
                       int32_t sizeMode, int32_t start, uint8_t relative) {
    GEN3D* copies = Repeat_On_GEN3D(object, surface, &ref, 1.0, relative, 1);
    if (copies == nullptr) return nullptr;
    Scratch<const int32_t*> list;
    for (ConstFacet facet : facets(surface->mesh)) list.push_back(facet.entry);
    double reference = -1.0;
    if (sizeMode == 1) {
        // The placed object's own facet area: each copy then takes the area of its facet.
        Scratch<GEN3D*> shapes;
        collectLeaves(const_cast<GEN3D*>(object), shapes);
        reference = 0;
        for (const GEN3D* shape : shapes) reference += AireDeveloppeeForme(shape);
    }
    if (sizeMode == 2) reference = 32000.0;
    if (sizeMode == 3) reference = 0;
    for (std::size_t k = 0; k < list.size(); ++k) {
        const double area = AireFormeFacette(surface, list[k]);
        if (sizeMode == 2 && area < reference) reference = area;
        if (sizeMode == 3 && area > reference) reference = area;
        if (sizeMode == 4 && int32_t(k) == start) reference = area;
    }
    // A surface of one facet gives its copy alone rather than a group.
    Scratch<GEN3D*> placed;
    if (isGroup(*copies)) {
        for (GEN3D* c : children(*copies)) placed.push_back(c);
    } else {
        placed.push_back(copies);
    }
    for (std::size_t k = 0; k < list.size() && k < placed.size(); ++k) {
        POINT3D centre{}, m{};
        GC_Facet_REP3D(&centre, surface, list[k]);
        Normal_facet_REP3D(&m, surface, list[k]);
        Orient_GEN3D(placed[k], &centre, &direction, &m);
        const double area = AireFormeFacette(surface, list[k]);
        if (sizeMode > 0 && area > 0) Expand_Surface_GEN3D(placed[k], &centre, reference / area);
    }
    Update_Box_GEN3D(copies);
    return copies;
}

}  // namespace

extern "C" GEN3D* Orient_On_GEN3D(const GEN3D* object, const GEN3D* path, const POINT3D* ref, int32_t flags,
                                  int32_t start, int32_t type, double scale, int32_t sizeMode, const int32_t* facet,
                                  const POINT3D* direction, uint8_t relative, uint8_t columns) {
    if (object == nullptr || path == nullptr || ref == nullptr) return nullptr;
    if (isGroup(*path)) {
        GEN3D* group = Init_GEN3D(GEN3D_GROUP, path);
        GEN3D** link = &group->firstChild;
        for (const GEN3D* member : children(*path)) {
            GEN3D* r = Orient_On_GEN3D(object, member, ref, flags, start, type, scale, sizeMode, facet, direction,
                                       relative, columns);
            if (r == nullptr) continue;
            *link = r;
            link = &r->next;
        }
        Update_Box_GEN3D(group);
        return group;
    }
    if (isCurve(*path)) {
        if (path->mesh.pointCount <= 0) return nullptr;
        Scratch<GEN3D*> copies;
        orientOnCurve(object, path, *ref, Placement{flags, type, start, scale}, copies);
        if (columns) {
            GEN3D* result = LineArrayToColumnGroup(copies.data(), int32_t(copies.size()));
            for (GEN3D* c : copies) Free_GEN3D(c);
            return result;
        }
        return groupTaking(copies);
    }
    if (!isShape(*path)) return nullptr;
    POINT3D dir = direction ? *direction : POINT3D{};
    int32_t startFacet = 0;
    if (!isNull(dir)) {
        int32_t k = 0;
        for (ConstFacet f : facets(path->mesh)) {
            if (f.entry == facet) startFacet = k;
            ++k;
        }
    } else {
        dir = unitAxis(type);
    }
    return orientOnSurface(object, path, *ref, dir, sizeMode, startFacet, relative);
}
