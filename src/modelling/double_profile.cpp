// The double-profile sweep: a section carried along a first rail, each copy turned and stretched so that the
// section spans the gap to the second rail at the same rail point, then lofted.
#include <algorithm>
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/measures.h"
#include "dalvex/mesh.h"
#include "dalvex/modelling.h"
#include "dalvex/scaling.h"
#include "dalvex/scene.h"
#include "dalvex/selection.h"
#include "dalvex/topology.h"
#include "garbymgr/scratch.h"
#include "geometry/vector.h"
#include "mesh/modelling_internal.h"
#include "modelling/sweep_internal.h"
#include "scene/mesh.h"

using namespace dalvex;

namespace {

constexpr int32_t kHeaderCentre = -2;

bool isOpen(const GEN3D& c) {
    return (c.flags & GEN3D_OPEN) != 0;
}

POINT3D tangentAt(const GEN3D& rail, int32_t i) {
    POINT3D t{};
    Tangente_POINT3D(&t, rail.mesh.points, rail.mesh.pointCount, i, isOpen(rail) ? 1 : 0);
    return t;
}

// The normal of an object, an axis along which it has no value (a straight section) counting 0.
POINT3D normalOf(const GEN3D* object) {
    POINT3D n{};
    Normale_GEN3D(&n, object);
    for (int axis = 0; axis < 3; ++axis)
        if (component(n, axis) == NO_COORD) component(n, axis) = 0;
    return n;
}

// Sign of a dot product, counted positive only above the point tolerance.
int signOf(double d) {
    return d > kPointTolerance ? 1 : -1;
}

// The section point that touches a rail, as the section's own point number (kHeaderCentre for its header
// centre), with the rail's index; false when they share no point.
struct Touch {
    int32_t section = -1, rail = -1;
    POINT3D at{};
};

bool touch(GEN3D* section, GEN3D* rail, Touch& out) {
    int32_t ia = -1, ib = -1;
    const POINT3D* shared = CommonPtGEN3D(section, rail, &ia, &ib);
    if (shared == nullptr || ib < 0) return false;
    out.at = *shared;
    out.rail = ib;
    out.section = ia == kHeaderCentre ? kHeaderCentre : dataGetVertexIndex(section, shared);
    return out.section != -1;
}

// Point number s of an object (counted over its shapes and curves).
POINT3D pointOf(GEN3D* object, int32_t s) {
    const POINT3D* p = dataGetVertexPoint(object, s);
    return p != nullptr ? *p : object->centre;
}

// Puts the shared point of a rail at its start: an open rail that touches at its last point is reversed, a
// closed one restarted there. An open rail touched inside keeps its index.
void startAtTouch(GEN3D& rail, int32_t& i) {
    if (i == 0) return;
    const int32_t n = rail.mesh.pointCount;
    if (isOpen(rail)) {
        if (i != n - 1) return;
        Inverser_courbe(&rail);
    } else {
        Change_ordre(&rail, i);
        Cree_aretes_courbe(&rail);
    }
    i = 0;
}

// The copies turned along the first rail stand on its points in the order that Orient_On_GEN3D chose: it turns
// the rail round when the section's normal runs against it there, which it does after the rails were made to
// run alike by turning the first one round. Each copy is paired with the rail point it stands on, so the copies
// are put back in the rail's order when copy 0 stands on its last point.
void followRail(Scratch<GEN3D*>& copies, const GEN3D& rail, int32_t touching) {
    const int32_t n = rail.mesh.pointCount;
    if (n < 2 || static_cast<int32_t>(copies.size()) != n) return;
    GEN3D* first = copies[0];
    const POINT3D at = touching == kHeaderCentre ? first->centre : pointOf(first, touching);
    if (distance(at, rail.mesh.points[n - 1]) < distance(at, rail.mesh.points[0]))
        std::reverse(copies.begin(), copies.end());
}

GEN3D* loftCopies(const GEN3D& section, Scratch<GEN3D*>& copies, int32_t mode) {
    uint8_t winding = 0;
    const int32_t n = static_cast<int32_t>(copies.size());
    if (!isGroup(section)) return loftLines(copies.data(), n, mode, &winding);
    GEN3D* columns = LineArrayToColumnGroup(copies.data(), n);
    GEN3D* loft = Geode(columns, mode, &winding);
    Free_GEN3D(columns);
    return loft;
}

}  // namespace

extern "C" GEN3D* Double_profile_prepare(const GEN3D* section, const GEN3D* rail1, const GEN3D* rail2,
                                         int32_t scaleMode, int32_t flags) {
    if (section == nullptr || rail1 == nullptr || rail2 == nullptr) return nullptr;
    if (!isCurve(*rail1) || !isCurve(*rail2) || rail1->mesh.pointCount < 2 || rail2->mesh.pointCount < 2)
        return nullptr;
    POINT3D n = normalOf(section);
    GEN3D* s = copyWithoutSelection(section);
    const int32_t count = std::max(rail1->mesh.pointCount, rail2->mesh.pointCount);
    auto resampled = [&](const GEN3D* rail) {
        GEN3D* r = rail->mesh.pointCount < count ? Fixer_nb_points_courbe(rail, count) : Copy_GEN3D(rail);
        Libere_occur(r);
        return r;
    };
    GEN3D* r1 = resampled(rail1);
    GEN3D* r2 = resampled(rail2);
    GEN3D* result = nullptr;
    Scratch<GEN3D*> copies;
    POINT3D* tangents = nullptr;
    auto done = [&] {
        for (GEN3D* c : copies) Free_GEN3D(c);
        Free(tangents);
        Free_GEN3D(s);
        Free_GEN3D(r1);
        Free_GEN3D(r2);
        return result;
    };

    Touch a, b;
    if (!touch(s, r1, a) || !touch(s, r2, b) || (a.section == kHeaderCentre && b.section == kHeaderCentre))
        return done();
    POINT3D t1 = tangentAt(*r1, a.rail);
    if (-dot(n, t1) > kPointTolerance) {
        Invert_GEN3D(s);
        n = -n;
        if (!touch(s, r1, a) || !touch(s, r2, b)) return done();
    }
    const POINT3D reference = a.section == kHeaderCentre ? s->centre : a.at;
    startAtTouch(*r1, a.rail);
    t1 = tangentAt(*r1, a.rail);
    startAtTouch(*r2, b.rail);
    const POINT3D t2 = tangentAt(*r2, b.rail);
    if (signOf(dot(n, t1)) != signOf(dot(n, t2))) {
        if (a.rail != 0) {
            // The start index follows the shared point to its place in the reversed rail.
            Inverser_courbe(r1);
            a.rail = r1->mesh.pointCount - 1 - a.rail;
        } else {
            Inverser_courbe(r2);
        }
    }

    const POINT3D origin{};
    takeMembers(flags != 0 ? Orient_On_GEN3D(s, r1, &reference, flags, a.rail, 0, 1.0, 0, nullptr, &origin, 0, 0)
                           : Repeat_On_GEN3D(s, r1, &reference, 1.0, 0, 0),
                copies);
    if (copies.empty()) return done();
    if (flags != 0) followRail(copies, *r1, a.section);
    tangents = Tangentes(r1);
    // A touching header centre is read on the first copy, whose centre stands on the rail.
    auto ends = [&](GEN3D* object, GEN3D* centreOf) {
        const POINT3D g = a.section == kHeaderCentre ? centreOf->centre : pointOf(object, a.section);
        const POINT3D h = b.section == kHeaderCentre ? centreOf->centre : pointOf(object, b.section);
        return h - g;
    };
    POINT3D v = ends(s, copies[0]);
    const double w0 = length(v);
    // Both touching points in one place: the section has no span to stretch.
    if (w0 < kPointTolerance) return done();

    const int32_t k = std::min<int32_t>(static_cast<int32_t>(copies.size()), r1->mesh.pointCount);
    int reference0 = 0;
    for (int32_t i = 0; i < k; ++i) {
        GEN3D* copy = copies[i];
        const POINT3D& base = r1->mesh.points[i];
        const POINT3D gap = r2->mesh.points[i] - base;
        const double u = static_cast<float>(length(gap));
        POINT3D factors = point(u / w0, u / w0, u / w0);
        if (scaleMode == 0)
            for (int axis = 0; axis < 3; ++axis)
                if (std::fabs(component(gap, axis)) < kPointTolerance) component(factors, axis) = 1;
        if (flags != 0) v = ends(copy, copy);
        Orient_GEN3D(copy, &base, &v, &gap);
        Expand_GEN3D(copy, &base, &factors);
        if (flags == 0) {
            const POINT3D normal = normalOf(copy);
            const int side = signOf(dot(normal, tangents[i]));
            if (i == 0)
                reference0 = side;
            else if (side != reference0)
                Invert_GEN3D(copy);
        }
    }
    result = loftCopies(*section, copies, isOpen(*r1) ? 1 : 2);
    return done();
}
