// The entry points of the boolean engine: one boolean of two objects, the interactive boolean in two steps, and
// the punches by a ruled tool or a plane.
#include <algorithm>
#include <cmath>

#include "boolean/bool_solid.h"
#include "dalvex/boolean.h"
#include "dalvex/containers.h"
#include "dalvex/measures.h"
#include "dalvex/memory.h"
#include "dalvex/mesh.h"
#include "dalvex/scaling.h"
#include "dalvex/scene.h"
#include "dalvex/selection.h"
#include "dalvex/topology.h"
#include "dalvex/triangulation.h"
#include "dalvex/welding.h"
#include "garbymgr/guards.h"
#include "garbymgr/scratch.h"
#include "scene/mesh.h"
#include "scene/mesh_check.h"
#include "scene/objects.h"

namespace dalvex {

namespace {

// The five parts of the interactive boolean, valid from boolGEN3DwithGEN3D to boolREP3DdoIT.
BoolSolid* boolParts[5] = {};
bool partsAlive = false;
// The two operands once they crossed: the faces where they lie on each other are left out of the parts and
// given back by the coplanar share of the combination asked for.
BoolSolid* boolOperands[2] = {};

// Parts made before a raise went with the pools that the raise flushed: they are forgotten.
void forgetStaleParts() {
    if (BoolPoolsAlive()) return;
    for (BoolSolid*& part : boolParts) part = nullptr;
    boolOperands[0] = boolOperands[1] = nullptr;
    partsAlive = false;
}

void freePools() {
    for (BoolSolid*& part : boolParts) part = nullptr;
    boolOperands[0] = boolOperands[1] = nullptr;
    partsAlive = false;
    FreeBoolPools();
}

// A copy of a followed by a copy of b's faces.
BoolSolid* bothOf(BoolSolid* a, BoolSolid* b) {
    BoolSolid* r = CopyBoolSolid(nullptr, a);
    r->faces = AppendBoolFaces(r->faces, CopyBoolFaces(b->faces));
    return r;
}

// Decides by the kinds alone: a union of two sets of curves is both, any other operation with curves is empty.
BoolSolid* BoolTrivialCase(BoolSolid* a, BoolSolid* b, int32_t code) {
    if (code < 1 || code > 6) raiseBooleanFault();
    if (code == 1 && a->kind == kBoolCurves && b->kind == kBoolCurves) return bothOf(a, b);
    if (a->kind == kBoolCurves || b->kind == kBoolCurves) return NewBoolSolid();
    return nullptr;
}

BoolSolid* complementOf(BoolSolid* s) {
    if (s == nullptr) return nullptr;
    BoolSolid* c = ComplementBoolSolid(s);
    ReleaseBoolSolid(s);
    return c;
}

using PartOf = BoolSolid* (*)(BoolSolid* kept, BoolSolid* other);

// A result of three pieces, made in this order: the coplanar contacts (share mode), what it keeps of B, what it
// keeps of A; joined as A's, B's, the contacts.
BoolSolid* threePieces(BoolSolid* a, BoolSolid* b, int32_t trivialMode, int32_t shareMode, PartOf keptOfB,
                       PartOf keptOfA) {
    if (BoolSolid* t = BoolTrivialCase(a, b, trivialMode)) return t;
    BoolSolid* c = CombineCoplanarBoolFaces(a, b, shareMode);
    BoolSolid* d = keptOfB(b, a);
    BoolSolid* e = keptOfA(a, b);
    return ConcatBoolSolids(e, d, c);
}

BoolSolid* outsidePart(BoolSolid* kept, BoolSolid* other) {
    return BoolOutsidePart(kept, other);
}

BoolSolid* insidePart(BoolSolid* kept, BoolSolid* other) {
    return BoolInsidePart(kept, other);
}

BoolSolid* BoolUnion(BoolSolid* a, BoolSolid* b) {
    return threePieces(a, b, 1, 1, outsidePart, outsidePart);
}

BoolSolid* BoolIntersection(BoolSolid* a, BoolSolid* b) {
    return threePieces(a, b, 2, 2, insidePart, insidePart);
}

// B minus A: B outside A, A inside B turned inside out, and the contacts where B's faces meet A's from outside.
BoolSolid* BoolSecondMinusFirst(BoolSolid* a, BoolSolid* b) {
    if (BoolSolid* t = BoolTrivialCase(a, b, 3)) return t;
    BoolSolid* c = BoolOutsidePart(b, a);
    BoolSolid* e = CombineCoplanarBoolFaces(a, b, 4);
    BoolSolid* f = complementOf(BoolInsidePart(a, b));
    return ConcatBoolSolids(f, c, e);
}

BoolSolid* BoolFirstInside(BoolSolid* a, BoolSolid* b) {
    if (BoolSolid* t = BoolTrivialCase(a, b, 5)) return t;
    return BoolInsidePart(a, b, false);
}

BoolSolid* BoolMerge(BoolSolid* a, BoolSolid* b) {
    if (BoolSolid* t = BoolTrivialCase(a, b, 6)) return t;
    return bothOf(a, b);
}

BoolSolid* BoolFirstOutside(BoolSolid* a, BoolSolid* b) {
    if (BoolSolid* t = BoolTrivialCase(a, b, 5)) return t;
    return BoolOutsidePart(a, b, false);
}

// A minus B: A outside B, B inside A turned inside out, and the contacts where A's faces meet B's from outside.
BoolSolid* BoolFirstMinusSecond(BoolSolid* a, BoolSolid* b) {
    return threePieces(
        a, b, 2, 3, [](BoolSolid* kept, BoolSolid* other) { return complementOf(BoolInsidePart(kept, other)); },
        outsidePart);
}

// Every side of the mesh is used as often in one direction as in the other: the mesh is closed and wound one
// way. Where two solids touch along an edge the union uses that edge twice each way.
bool closedAndWound(const GEN3D* mesh) {
    if (mesh == nullptr || !isShape(*mesh)) return true;
    Scratch<int64_t> used;
    auto key = [](int32_t from, int32_t to) { return (static_cast<int64_t>(from) << 32) | static_cast<uint32_t>(to); };
    for (ConstFacet facet : facets(mesh->mesh))
        for (const Side side : sides(facet)) used.push_back(key(side.from, side.to));
    std::sort(used.begin(), used.end());
    // Each run of equal sides must be matched by a run of the reversed side of the same length.
    auto runOf = [&](int64_t k) {
        const auto range = std::equal_range(used.begin(), used.end(), k);
        return range.second - range.first;
    };
    for (size_t i = 0; i < used.size();) {
        size_t j = i + 1;
        while (j < used.size() && used[j] == used[i]) ++j;
        const int32_t from = static_cast<int32_t>(used[i] >> 32), to = static_cast<int32_t>(used[i] & 0xffffffff);
        if (runOf(key(to, from)) != static_cast<std::ptrdiff_t>(j - i)) return false;
        i = j;
    }
    return true;
}

// Removes the given facets (indices in facet-list order) from a mesh and rebuilds its edges.
void RemoveFacetsFromMesh(const int32_t* removed, int32_t count, GEN3D* mesh);

// The facets of a closed mesh that lie on the same corners as another: two such facets can only face each other,
// the two sides of a part thinner than the clean-up distance that it made one. They bound nothing. Facet indices
// ascending.
void flatLeftovers(const GEN3D* mesh, Scratch<int32_t>& out) {
    out.clear();
    if (mesh == nullptr || !isShape(*mesh)) return;
    // Facets on the same corners have the same sum and the same exclusive or of their corners mixed: those are
    // sorted together, and facets of equal keys compared corner by corner.
    auto mix = [](uint64_t x) {
        x ^= x >> 33;
        x *= 0xFF51AFD7ED558CCDull;
        x ^= x >> 33;
        return x;
    };
    struct Keyed {
        uint64_t sum, bits;
        int32_t facet;
        const int32_t* corners;  // the count, then the corners
    };
    Scratch<Keyed> keys;
    int32_t number = 0;
    for (ConstFacet facet : facets(mesh->mesh)) {
        Keyed k{0, static_cast<uint64_t>(facet.size()), number++, facet.entry};
        for (const Side side : sides(facet)) {
            const uint64_t m = mix(static_cast<uint64_t>(side.from) + 1);
            k.sum += m;
            k.bits ^= m * 0x9E3779B97F4A7C15ull;
        }
        keys.push_back(k);
    }
    std::sort(keys.begin(), keys.end(), [](const Keyed& x, const Keyed& y) {
        return x.sum != y.sum ? x.sum < y.sum : x.bits != y.bits ? x.bits < y.bits : x.facet < y.facet;
    });
    Scratch<int32_t> x, y;
    auto sameCorners = [&](const Keyed& p, const Keyed& q) {
        if (p.corners[0] != q.corners[0]) return false;
        x.assign(p.corners + 1, p.corners + 1 + p.corners[0]);
        y.assign(q.corners + 1, q.corners + 1 + q.corners[0]);
        std::sort(x.begin(), x.end());
        std::sort(y.begin(), y.end());
        return x == y;
    };
    for (size_t k = 0; k < keys.size();) {
        size_t j = k + 1;
        while (j < keys.size() && keys[j].sum == keys[k].sum && keys[j].bits == keys[k].bits) ++j;
        for (size_t i = k; i < j; ++i)
            for (size_t m = k; m < j; ++m)
                if (m != i && sameCorners(keys[i], keys[m])) {
                    out.push_back(keys[i].facet);
                    break;
                }
        k = j;
    }
    std::sort(out.begin(), out.end());
}

// The volume of a closed solid, its area and its largest coordinate, in doubles: each face counts wound as its
// plane faces (a complemented face keeps its ring and turns its plane).
struct SolidMeasure {
    double volume = 0, area = 0, reach = 0;
};
SolidMeasure measureOf(BoolSolid* solid) {
    SolidMeasure m;
    for (BoolFace* f = solid != nullptr ? solid->faces : nullptr; f != nullptr; f = f->next) {
        Point3d sum, first;
        double v = 0;
        bool started = false;
        forRing(f->ring, [&](BoolVertex* x) {
            const Point3d& p = x->p;
            const Point3d& q = x->next->p;
            sum += cross(p, q);
            if (!started) first = p, started = true;
            v += dot(first, cross(p, q));
            m.reach = std::max({m.reach, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
        });
        m.volume += (dot(sum, normalOf(*f)) < 0 ? -v : v) / 6;
        m.area += length(sum) / 2;
    }
    return m;
}

// Whether a mesh encloses the volume the solid had before the clean-up, up to the floats the mesh is given in:
// a part thinner than the clean-up distance that it flattened is gone from the volume.
bool keepsTheVolume(const SolidMeasure& before, const GEN3D* mesh) {
    double after = 0;
    if (mesh != nullptr && isShape(*mesh))
        for (ConstFacet facet : facets(mesh->mesh)) {
            const POINT3D* points = mesh->mesh.points;
            const Point3d first = toDouble(points[facet[0]]);
            for (const Side side : sides(facet))
                after += dot(first, cross(toDouble(points[side.from]), toDouble(points[side.to]))) / 6;
        }
    // A float lies within half a unit of the last place of its double, 2^-24 of the largest coordinate.
    return std::fabs(after - before.volume) <= before.area * 4 * before.reach * 0x1p-24;
}

// A closed result without the flat leftovers of parts thinner than the clean-up distance: where the volume is as
// it was they only lay on the surface and go; where the clean-up flattened a part of the volume, the result is
// not the solid, and the operation refuses it.
GEN3D* dropFlatLeftovers(GEN3D* object, const SolidMeasure& before) {
    Scratch<int32_t> flat;
    flatLeftovers(object, flat);
    if (flat.empty()) return object;
    if (!keepsTheVolume(before, object)) raiseBooleanFault();
    RemoveFacetsFromMesh(flat.data(), static_cast<int32_t>(flat.size()), object);
    if (object->mesh.facetCount > 0) return object;
    Free_GEN3D(object);
    return nullptr;
}

// Whether every mesh of an object (a group: of each member) is closed and wound.
bool meshesClosed(const GEN3D* object) {
    if (object != nullptr && isGroup(*object)) {
        for (const GEN3D* member : children(*object))
            if (!meshesClosed(member)) return false;
        return true;
    }
    return closedAndWound(object);
}

// Convex faces (the intersection and the coplanar share need them) and whether the operand has a border. A
// closed mesh whose edges do not all meet end to end (one long edge against several short ones) leaves edges
// without a twin, yet bounds a volume.
void prepareOperand(BoolSolid* s, const GEN3D* source) {
    ConvexifyBoolSolid(s);
    if (s->kind == kBoolCurves) return;
    LinkBoolTwins(s);
    bool open = s->faces == nullptr;
    for (BoolFace* f = s->faces; f != nullptr && !open; f = f->next)
        forRing(f->ring, [&](BoolVertex* v) {
            if (v->twin == nullptr) open = true;
        });
    if (open && s->faces != nullptr && meshesClosed(source)) open = false;
    s->open = open ? 1 : 0;
}

// The operation of a code, or NULL for a code that names none.
BoolSolid* (*operationOf(uint32_t code))(BoolSolid*, BoolSolid*) {
    switch (code) {
        case BOOL_UNION:
            return BoolUnion;
        case BOOL_INTERSECTION:
            return BoolIntersection;
        case BOOL_SECOND_MINUS_FIRST:
            return BoolSecondMinusFirst;
        case BOOL_FIRST_INSIDE:
            return BoolFirstInside;
        case BOOL_MERGE:
            return BoolMerge;
        case BOOL_FIRST_OUTSIDE:
            return BoolFirstOutside;
        case BOOL_FIRST_MINUS_SECOND:
            return BoolFirstMinusSecond;
        default:
            return nullptr;
    }
}

bool hasPoints(const GEN3D* object) {
    if (object == nullptr) return false;
    if (!isShapeOrCurve(*object)) return true;
    return object->mesh.pointCount > 0;
}

}  // namespace

}  // namespace dalvex

using namespace dalvex;

static GEN3D* booleanOf(const GEN3D* A, const GEN3D* B, uint32_t code) {
    forgetStaleParts();
    if (A == nullptr || B == nullptr || !soundOrRaise(A) || !soundOrRaise(B)) return nullptr;
    NewBoolPools();
    BoolSolid* a = GEN3DToBoolSolid(A);
    BoolSolid* b = GEN3DToBoolSolid(B);
    prepareOperand(a, A);
    prepareOperand(b, B);
    const bool checked = (code == BOOL_UNION || code == BOOL_INTERSECTION || code == BOOL_SECOND_MINUS_FIRST ||
                          code == BOOL_FIRST_MINUS_SECOND) &&
                         a->kind == kBoolVolume && b->kind == kBoolVolume && !a->open && !b->open;
    BoolSolid* (*const operation)(BoolSolid*, BoolSolid*) = operationOf(code);
    BoolSolid* result = operation != nullptr ? operation(a, b) : nullptr;
    ReleaseBoolSolid(a);
    ReleaseBoolSolid(b);
    const SolidMeasure before = checked ? measureOf(result) : SolidMeasure{};
    GEN3D* object = BoolSolidToGEN3D(result, true);
    if (checked) object = dropFlatLeftovers(object, before);
    if (object != nullptr && !hasPoints(object)) {
        Free_GEN3D(object);
        object = nullptr;
    }
    ReleaseBoolSolid(result);
    freePools();
    // Two closed operands make a closed result; anything else is a failure, never a success.
    if (checked && !closedAndWound(object)) {
        if (object != nullptr) Free_GEN3D(object);
        raiseBooleanFault();
    }
    return object;
}

namespace dalvex {
namespace {

bool BoolComputeParts(BoolSolid* a, BoolSolid* b) {
    for (BoolSolid*& part : boolParts) part = nullptr;
    boolOperands[0] = boolOperands[1] = nullptr;
    if (BoolSolid* r = BoolTrivialCase(a, b, 2)) {
        boolParts[0] = r;
        return true;
    }
    LinkBoolTwins(a);
    if (IntersectBoolSolids(a, b)) {
        BoolSolid* copy = CloneBoolSolid(a);
        boolParts[0] = SplitBoolSolid(a, 0, false, nullptr, b);
        boolParts[2] = SplitBoolSolid(copy, 1, false, nullptr, b);
        LinkBoolTwins(b);
        if (!IntersectBoolSolids(b, a)) return false;
        BoolSolid* copyB = CloneBoolSolid(b);
        boolParts[1] = SplitBoolSolid(b, 0, false, nullptr, a);
        boolParts[3] = SplitBoolSolid(copyB, 1, true, &boolParts[4], a);
        boolOperands[0] = a, boolOperands[1] = b;
        return true;
    }
    boolParts[2] = CloneBoolSolid(a);
    boolParts[3] = CloneBoolSolid(b);
    return true;
}

GEN3D* copyForParts(const GEN3D* object) {
    if (dataGetNumPointsOccur(object) > 0 && occurHasFacet(object)) {
        int32_t* map = nullptr;
        GEN3D* copy = Copy_Sel_GEN3D(object, &map);
        if (map != nullptr) Free(map);
        if (copy != nullptr) return copy;
    }
    return Copy_GEN3D(object);
}

// The coplanar share of the combination of two of the four surface parts (0 A inside B, 1 B inside A, 2 A
// outside B, 3 B outside A): where the operands lie on each other, the union and the intersection hold the faces
// that face one way once, each difference the faces that face each other on its first operand's side, and the
// surface of one operand (its inside and outside parts) both.
BoolSolid* shareOfPair(int32_t i, int32_t j) {
    BoolSolid* a = boolOperands[0];
    BoolSolid* b = boolOperands[1];
    if (a == nullptr || b == nullptr || i == j) return nullptr;
    const int32_t low = std::min(i, j), high = std::max(i, j);
    int32_t modes[2] = {0, 0};
    if (low == 2 && high == 3) modes[0] = 1;                // union
    if (low == 0 && high == 1) modes[0] = 2;                // intersection
    if (low == 1 && high == 2) modes[0] = 3;                // A minus B
    if (low == 0 && high == 3) modes[0] = 4;                // B minus A
    if (low == 0 && high == 2) modes[0] = 1, modes[1] = 3;  // A
    if (low == 1 && high == 3) modes[0] = 1, modes[1] = 4;  // B
    BoolSolid* share = nullptr;
    for (int32_t mode : modes)
        if (mode != 0) share = ConcatBoolSolids(share, CombineCoplanarBoolFaces(a, b, mode), nullptr);
    return share;
}

// Combines parts i and j; the curves part, when asked for, is handed out apart.
BoolSolid* BoolCombineParts(int32_t i, int32_t j, BoolSolid** curves) {
    *curves = nullptr;
    auto part = [](int32_t k) { return boolParts[k]; };
    if (i == -1) return part(j);
    if (j == -1) {
        if (i == 4) {
            *curves = part(4);
            return nullptr;
        }
        return part(i);
    }
    if (i == 4 || j == 4) {
        // The curves are handed out; (4, 4) names them once and leaves nothing to combine.
        *curves = part(4);
        return i == j ? nullptr : part(i == 4 ? j : i);
    }
    if (i == j) return part(i);
    BoolSolid* share = shareOfPair(i, j);
    if (i + j == 3) {
        // The part inside the other operand faces into the difference once turned inside out.
        const int32_t inner = i < 2 ? i : j, outer = i < 2 ? j : i;
        BoolSolid* turned = part(inner) != nullptr ? ComplementBoolSolid(part(inner)) : nullptr;
        return ConcatBoolSolids(part(outer), turned, share);
    }
    return ConcatBoolSolids(part(i), part(j), share);
}

}  // namespace
}  // namespace dalvex

static GEN3D** partsOf(const GEN3D* A, const GEN3D* B, int32_t* count) {
    if (count != nullptr) *count = 0;
    forgetStaleParts();
    if (A == nullptr || B == nullptr || !soundOrRaise(A) || !soundOrRaise(B)) return nullptr;
    NewBoolPools();
    GEN3D* copyA = copyForParts(A);
    GEN3D* copyB = copyForParts(B);
    Convexify_GEN3D(copyA, 0);
    Convexify_GEN3D(copyB, 0);
    BoolSolid* a = GEN3DToBoolSolid(copyA);
    BoolSolid* b = GEN3DToBoolSolid(copyB);
    // Float facets that are convex may still turn a hair the wrong way in doubles, and holed facets are not split
    // by the float pass: the engine's own test has the last word.
    ConvexifyBoolSolid(a);
    ConvexifyBoolSolid(b);
    const bool found = BoolComputeParts(a, b);
    Free_GEN3D(copyA);
    Free_GEN3D(copyB);
    if (!found) {
        ReleaseBoolSolid(a);
        ReleaseBoolSolid(b);
        freePools();
        return nullptr;
    }
    auto** parts = static_cast<GEN3D**>(Alloc(5, sizeof(GEN3D*)));
    int32_t n = 0;
    for (int32_t k = 0; k < 5; ++k) {
        parts[k] = BoolSolidToGEN3D(boolParts[k], true);
        if (parts[k] != nullptr) ++n;
    }
    if (count != nullptr) *count = n;
    // Operands that crossed stay for the coplanar share of the combination (released by it).
    if (boolOperands[0] == nullptr) {
        ReleaseBoolSolid(a);
        ReleaseBoolSolid(b);
    }
    partsAlive = true;
    return parts;
}

static GEN3D* combinationOf(int32_t i, int32_t j, GEN3D** curves) {
    forgetStaleParts();
    if (!partsAlive) return nullptr;
    GEN3D* object = nullptr;
    if ((i != -1 || j != -1) && i >= -1 && i <= 4 && j >= -1 && j <= 4) {
        BoolSolid* curvesPart = nullptr;
        BoolSolid* combined = BoolCombineParts(i, j, &curvesPart);
        // Asked for, the curves are handed out even when there are none (operands that do not cross).
        const bool handsOutCurves = i != -1 && (i == 4 || j == 4);
        if (handsOutCurves && curves != nullptr) *curves = BoolSolidToGEN3D(curvesPart, false);
        object = BoolSolidToGEN3D(combined, true);
        if (object != nullptr && !hasPoints(object)) {
            Free_GEN3D(object);
            object = nullptr;
        }
        ReleaseBoolSolid(combined);
    }
    ReleaseBoolSolid(boolOperands[0]);
    ReleaseBoolSolid(boolOperands[1]);
    freePools();
    return object;
}

namespace dalvex {
namespace {

void addResult(void**& results, GEN3D* object) {
    if (object != nullptr) results = arrayAddEntry(results, object);
}

void RemoveFacetsFromMesh(const int32_t* removed, int32_t count, GEN3D* mesh) {
    if (count <= 0) return;
    int32_t* list = mesh->mesh.facets;
    int32_t read = 0, write = 0, kept = 0, next = 0;
    for (int32_t k = 0; k < mesh->mesh.facetCount; ++k) {
        const int32_t n = list[read] + 1;
        if (next < count && removed[next] == k) {
            ++next;
        } else {
            for (int32_t i = 0; i < n; ++i) list[write + i] = list[read + i];
            write += n;
            ++kept;
        }
        read += n;
    }
    mesh->mesh.facetCount = kept;
    mesh->mesh.facetListLength = write;
    Cree_aretes_forme(mesh);
}

// The object without its selected facets (those whose points are all selected), unselected; NULL without a
// selection.
GEN3D* UnselectedRestOf(const GEN3D* object) {
    if (object == nullptr || !isShape(*object) || object->mesh.selection.count <= 0 ||
        object->mesh.selection.marks == nullptr)
        return nullptr;
    GEN3D* rest = Copy_GEN3D(object);
    Scratch<int32_t> selected;
    int32_t k = 0;
    for (ConstFacet facet : facets(object->mesh)) {
        bool all = true;
        for (const Side side : sides(facet))
            if (!occurIsPtOccur(object, side.from)) all = false;
        if (all) selected.push_back(k);
        ++k;
    }
    RemoveFacetsFromMesh(selected.data(), static_cast<int32_t>(selected.size()), rest);
    Libere_occur(rest);
    Init_occur(rest);
    return rest;
}

// The remainder of a partly selected target joined again to the facets that were not selected; NULL when the
// weld gives nothing.
GEN3D* weldToRest(GEN3D* remainder, const GEN3D* target) {
    GEN3D* rest = UnselectedRestOf(target);
    if (rest == nullptr) return nullptr;
    GEN3D* pair[3] = {remainder, rest, nullptr};
    GEN3D** welded = Souder_G_formes(pair);
    Free_GEN3D(rest);
    if (welded == nullptr) return nullptr;
    GEN3D* result = welded[0];
    for (int32_t i = 1; result != nullptr && welded[i] != nullptr; ++i) Free_GEN3D(welded[i]);
    Free(welded);
    if (result != nullptr) CleanTopologyMesh(result, 0, 0.001);
    return result;
}

// With `wholePieces` (a plane cut) the pieces of a closed target must be closed: a piece that is not raises.
void PunchGEN3D(void**& results, const GEN3D* target, const GEN3D* tool, bool profileIsCurve,
                bool wholePieces = false) {
    if (target == nullptr) return;
    if (isGroup(*target)) {
        for (const GEN3D* member : children(*target)) PunchGEN3D(results, member, tool, profileIsCurve, wholePieces);
        return;
    }
    if (!isShape(*target)) return;
    GEN3D* work = nullptr;
    bool partial = false;
    if (dataGetNumPointsOccur(target) > 0 && target->mesh.selection.count > 0 && occurHasFacet(target)) {
        int32_t* map = nullptr;
        work = Copy_Sel_GEN3D(target, &map);
        if (map != nullptr) Free(map);
        if (work != nullptr) partial = work->mesh.facetCount != target->mesh.facetCount;
    }
    if (work == nullptr) work = Copy_GEN3D(target);
    const bool closed = IsClosed(work);
    Convexify_GEN3D(work, 0);
    GEN3D* d = nullptr;
    if (closed)
        d = !partial || profileIsCurve ? boolGEN3DwithGEN3D2(tool, work, BOOL_SECOND_MINUS_FIRST)
                                       : boolGEN3DwithGEN3D2(work, tool, BOOL_FIRST_MINUS_SECOND);
    else
        d = boolGEN3DwithGEN3D2(work, tool, BOOL_FIRST_OUTSIDE);
    if (d != nullptr) {
        addResult(results, d);
        GEN3D* piece = boolGEN3DwithGEN3D2(work, tool, closed ? BOOL_INTERSECTION : BOOL_FIRST_INSIDE);
        addResult(results, piece);
        if (wholePieces && closed && (!closedAndWound(d) || (piece != nullptr && !closedAndWound(piece))))
            raiseBooleanFault();
        if (partial) {
            if (GEN3D* welded = weldToRest(d, target)) {
                results = arraySubEntry(results, d);
                Free_GEN3D(d);
                addResult(results, welded);
            }
        }
    }
    Free_GEN3D(work);
}

// The quad of a plane cut: in the plane through p0, p1 and p2, wound as p0, p1, p2 (its normal along
// (p1 - p0) x (p2 - p0)), centred on the foot of the box's centre and reaching past the whole box whatever the
// spread of the points, so that it cuts the target through and through.
GEN3D* cuttingQuad(const BOX& box, const POINT3D& p0, const POINT3D& p1, const POINT3D& p2) {
    auto unit = [](const Point3d& w) { return w / length(w); };
    const Point3d a = toDouble(p0), u = unit(toDouble(p1) - a);
    const Point3d n = unit(cross(toDouble(p1) - a, toDouble(p2) - a));
    const Point3d v = cross(n, u);
    Point3d centre = a;
    double reach = 1;
    if (box.xmin <= box.xmax && box.ymin <= box.ymax && box.zmin <= box.zmax) {
        const Point3d low{box.xmin, box.ymin, box.zmin}, high{box.xmax, box.ymax, box.zmax};
        const Point3d middle = (low + high) * 0.5;
        centre = middle - n * dot(middle - a, n);
        reach = 2 * length(high - low) + 1;
    }
    const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    POINT4D ring[4];
    for (int k = 0; k < 4; ++k) {
        const POINT3D c = toFloat(centre + u * (reach * corners[k][0]) + v * (reach * corners[k][1]));
        ring[k] = POINT4D{c.x, c.y, c.z, 0};
    }
    GEN3D* quad = Init_GEN3D(GEN3D_SHAPE, nullptr);
    ADDFACES* builder = dataBeginAddFaces(quad);
    dataAddFaces(builder, ring, 4);
    dataCloseAddFaces(builder, nullptr);
    return quad;
}

}  // namespace
}  // namespace dalvex

static GEN3D** punchedByProfile(const GEN3D* target, const GEN3D* profile) {
    if (target == nullptr || profile == nullptr || !soundOrRaise(target) || !soundOrRaise(profile)) return nullptr;
    GEN3D* tool = Boolean_ruled_prepare(profile, &target->box, &target->centre);
    if (tool == nullptr) return nullptr;
    void** results = nullptr;
    Convexify_GEN3D(tool, 0);
    PunchGEN3D(results, target, tool, dataGroupHasStatus(profile, GEN3D_CURVE));
    Free_GEN3D(tool);
    return reinterpret_cast<GEN3D**>(results);
}

static GEN3D** cutByPlane(const GEN3D* target, const POINT3D* p0, const POINT3D* p1, const POINT3D* p2) {
    if (target == nullptr || p0 == nullptr || p1 == nullptr || p2 == nullptr || !soundOrRaise(target)) return nullptr;
    // Collinear when the sine of the angle at p0 is below the tolerance, however near the points lie to each
    // other (a test of the cross product alone takes points a hundredth apart for collinear).
    const Point3d e1 = toDouble(*p1) - toDouble(*p0), e2 = toDouble(*p2) - toDouble(*p0);
    if (!(length(cross(e1, e2)) > 0.0001 * length(e1) * length(e2))) return nullptr;
    GEN3D* quad = cuttingQuad(treeBox(*target), *p0, *p1, *p2);
    // Each punch starts a new array; the caller's array of a previous punch is theirs.
    void** results = nullptr;
    PunchGEN3D(results, target, quad, false, true);
    Free_GEN3D(quad);
    return reinterpret_cast<GEN3D**>(results);
}

// Outside a command (no table, no alternative point) a raise of the engine comes back from the host's emergency
// exit into code that cannot go on: each entry point then ends with its documented failure.

GEN3D* boolGEN3DwithGEN3D2(const GEN3D* A, const GEN3D* B, uint32_t code) {
    return endsCleanly<GEN3D*>(nullptr, [&] { return booleanOf(A, B, code); });
}

GEN3D** boolGEN3DwithGEN3D(const GEN3D* A, const GEN3D* B, int32_t* count) {
    return endsCleanly<GEN3D**>(nullptr, [&] { return partsOf(A, B, count); });
}

GEN3D* boolREP3DdoIT(int32_t i, int32_t j, GEN3D** curves) {
    return endsCleanly<GEN3D*>(nullptr, [&] { return combinationOf(i, j, curves); });
}

GEN3D** BoolPunch2REP3D(const GEN3D* target, const GEN3D* profile) {
    return endsCleanly<GEN3D**>(nullptr, [&] { return punchedByProfile(target, profile); });
}

GEN3D** BoolPunchWithPlane(const GEN3D* target, const POINT3D* p0, const POINT3D* p1, const POINT3D* p2) {
    return endsCleanly<GEN3D**>(nullptr, [&] { return cutByPlane(target, p0, p1, p2); });
}
