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
#include "modelling/modelling_internal.h"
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
    for (int32_t s = 0; s < n; ++s) {
        double sum = 0;
        for (int32_t j = 0; j < n; ++j) {
            const POINT3D v = copy.mesh.points[(s + j) % n] - prev.mesh.points[j];
            sum += std::fabs(cosRAngle(&d, &v));
        }
        if (sum > best) best = sum, shift = s;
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

// The copies along a curve path, in path order.
void orientOnCurve(const GEN3D* object, const GEN3D* path, const POINT3D& ref, Placement pl, Scratch<GEN3D*>& out) {
    if (pl.flags & kMitre) pl.flags |= kFrame;
    if (pl.d == -1) {
        pl.d = 0;
        int32_t ia = -1, ib = -1;
        if (pl.type == 5 && CommonPtGEN3D(const_cast<GEN3D*>(object), const_cast<GEN3D*>(path), &ia, &ib) && ib >= 0 &&
            ib < path->mesh.pointCount)
            pl.d = ib;
    }
    GEN3D* p = Copy_GEN3D(path);
    GEN3D* o = copyWithoutSelection(object);
    const int32_t n = p->mesh.pointCount;
    if (pl.d < 0 || pl.d >= n) pl.d = 0;
    const bool openPath = (p->flags & GEN3D_OPEN) != 0;
    const bool curveObject = isCurve(*o);
    Scratch<POINT3D> t;
    auto tangents = [&] {
        POINT3D* raw = Tangentes(p);
        t.assign(raw, raw + n);
        Free(raw);
    };
    bool sectionNormal = false;
    if (curveObject) {
        POINT3D ns{};
        Normale_liste(&ns, o->mesh.points, o->mesh.pointCount);
        sectionNormal = usableNormal(ns);
        if (sectionNormal) {
            tangents();
            if (dot(t[pl.d], ns) < 0.0) {
                if (pl.d == 0) {
                    Inverser_courbe(o);
                } else {
                    Inverser_courbe(p);
                    pl.d = openPath ? n - 1 - pl.d : n - pl.d;
                    tangents();
                }
            }
        } else if (o->mesh.pointCount < 2 || !pathNormals(*p, o->mesh.points[1], t)) {
            tangents();
        }
    } else {
        tangents();
    }
    const POINT3D* pts = p->mesh.points;
    POINT3D np{};
    Normale_liste(&np, pts, n);
    const bool straight = !usableNormal(np);
    if (straight) np = POINT3D{0, 1, 0};
    POINT3D* osculating = OsculatorPlanes(p);
    Scratch<POINT3D> oc(osculating, osculating + n);
    Free(osculating);
    POINT3D v = unitAxis(pl.type);
    if (dataGroupIsCurve(o) && pl.flags != 0) {
        Normale_GEN3D(&v, o);
        if (!usableNormal(v))
            v = curveObject && o->mesh.pointCount >= 2 ? o->mesh.points[1] - o->mesh.points[0] : POINT3D{0, 1, 0};
    }
    if (!(curveObject && pl.flags == 0) && -dot(t[pl.d], v) > kPointTolerance) v = -v;
    POINT3D r = ref;
    const bool follow = (pl.flags & kFollow) != 0;
    if (follow) {
        const POINT3D offset = pts[0] - ref;
        Move_GEN3D(o, &offset);
        r = pts[0];
        const POINT3D e = n > 1 ? pts[1] - pts[0] : t[0];
        Orient_GEN3D(o, &pts[0], &v, &e);
        projectAlong(o, pts[0], t[0], e);
    } else if ((pl.flags & kFrame) && sectionNormal) {
        Orient_GEN3D(o, &ref, &v, &t[pl.d]);
    } else if ((!(pl.flags & kFrame) && pl.type != 5) || straight) {
        v = inPlane(v, np);
    }
    RunScale run(*p);
    const int32_t d = pl.d;
    const bool closedObject = curveObject && (o->flags & GEN3D_OPEN) == 0;
    double w0 = 0;
    POINT3D dims0{};
    for (int32_t i = 0; i < n; ++i) {
        const POINT3D& c = pts[i];
        GEN3D* copy;
        if (curveObject && follow && i > 0) {
            copy = Copy_GEN3D(out.back());
            const POINT3D e = pts[i] - pts[i - 1];
            projectAlong(copy, c, t[i], e);
        } else {
            copy = Copy_GEN3D(o);
            const POINT3D offset = c - r;
            Move_GEN3D(copy, &offset);
        }
        if (curveObject && !follow) {
            // A straight stretch turns by the tangents alone, framed or not; otherwise a frame with section
            // normals, or a path of type 5 and over, carries the whole trihedron.
            if (straight) {
                Orient_GEN3D(copy, &c, &t[d], &t[i]);
            } else if (((pl.flags & kFrame) && sectionNormal) || pl.type >= 5) {
                Orient_GEN3D_Trihedron(copy, &c, &t[d], &oc[d], &c, &t[i], &oc[i]);
            } else {
                t[i] = inPlane(t[i], np);
                Orient_GEN3D_Trihedron(copy, &c, &v, &np, &c, &t[i], &np);
            }
            if (i > 0 && closedObject) alignSeam(*out.back(), *copy);
        } else if (!curveObject) {
            if (pl.type < 5) {
                t[i] = inPlane(t[i], np);
                Orient_GEN3D_Trihedron(copy, &c, &v, &np, &c, &t[i], &np);
            } else if (!straight) {
                Orient_GEN3D_Trihedron(copy, &c, &t[d], &oc[d], &c, &t[i], &oc[i]);
            }
        }
        // A copy made from the object carries the whole factor; one made from the previous copy (a curve in
        // follow mode) grows by the step from the previous factor.
        if (!(curveObject && (pl.flags & kMitre))) run.apply(copy, i, pl.scale, *p, !(curveObject && follow));
        if (curveObject && (pl.flags & kMitre) && !straight) {
            const POINT3D next = i == n - 1 ? pts[0] : pts[i + 1];
            const POINT3D prev = i == 0 ? pts[n - 1] : pts[i - 1];
            POINT3D turned[3] = {prev - c, next - c, t[i]};
            const POINT3D origin{};
            POINT3D l{};
            Normale(&l, &turned[0], &origin, &turned[1]);
            if (!usableNormal(l)) l = np;
            const POINT3D down{0, -1, 0};
            Orienter_liste(turned, 3, &origin, &l, &down);
            turnAsList(copy, c, l, down);
            const double a = Angle_2D(&turned[1], &turned[0], PLANE_XZ);
            const double half = std::sin(a * 0.5);
            // The drawn section is the bar's cross-section on a closed path as on an open one: every corner of a
            // closed path, the first included, is stretched to its mitre; an open path's ends are cut square.
            if (i == 0) {
                Dimensions(&dims0, copy);
                w0 = std::sqrt(double(dims0.z) * dims0.z + double(dims0.x) * dims0.x);
            }
            if (i > 0 || !openPath) {
                // A hairpin has no mitre: the copy keeps its width there.
                const double w = (openPath && i == n - 1) || std::fabs(half) < kPointTolerance ? w0 : w0 / half;
                const POINT3D xAxis{1, 0, 0};
                const double phi = Angle_2D(&xAxis, &turned[2], PLANE_XZ) - kQuarterTurn;
                const double wx = sectionNormal ? w * std::cos(phi) : w * std::sin(phi);
                const double wz = sectionNormal ? w * std::sin(phi) : w * std::cos(phi);
                POINT3D dims{};
                Dimensions(&dims, copy);
                const POINT3D factors = point(dims.x >= kPointTolerance ? std::fabs(wx) / dims.x : 1.0, 1.0,
                                              dims.z >= kPointTolerance ? std::fabs(wz) / dims.z : 1.0);
                Expand_GEN3D(copy, &c, &factors);
            }
            turnAsList(copy, c, down, l);
        }
        out.push_back(copy);
    }
    Free_GEN3D(o);
    Free_GEN3D(p);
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
