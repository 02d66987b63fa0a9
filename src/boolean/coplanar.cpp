// The share of coplanar faces in a boolean result. Faces of the two operands that lie in one plane give no
// segments; the split leaves out every piece that lies on the other operand's surface, and the areas where
// such faces overlap come back here, each exactly once: a face of A and a face of B overlap in one convex
// region, and the faces of one operand do not overlap each other.
#include <cmath>

#include "boolean/bool_solid.h"
#include "garbymgr/scratch.h"
#include "geometry/spatial_index.h"

namespace dalvex {

namespace {

struct Point2 {
    double x, y;
};

double cross2(const Point2& o, const Point2& a, const Point2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double area2(const Scratch<Point2>& poly) {
    double s = 0;
    for (size_t i = 0, n = poly.size(); i < n; ++i)
        s += poly[i].x * poly[(i + 1) % n].y - poly[(i + 1) % n].x * poly[i].y;
    return s / 2;
}

// Keeps the part of a convex polygon on the left of the directed line (p, q), within the tolerance.
void clipLeft(const Scratch<Point2>& in, const Point2& p, const Point2& q, Scratch<Point2>& out) {
    out.clear();
    const double len = std::hypot(q.x - p.x, q.y - p.y);
    if (!(len > 0)) {
        out = in;
        return;
    }
    auto side = [&](const Point2& x) { return cross2(p, q, x) / len; };
    for (size_t i = 0, n = in.size(); i < n; ++i) {
        const Point2& a = in[i];
        const Point2& b = in[(i + 1) % n];
        const double sa = side(a), sb = side(b);
        const bool ina = sa > -BOOL_TOLERANCE, inb = sb > -BOOL_TOLERANCE;
        if (ina) out.push_back(a);
        if (ina != inb && std::fabs(sa - sb) > 0) {
            const double t = sa / (sa - sb);
            if (t > 0 && t < 1) out.push_back(Point2{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        }
    }
}

void ringTo2d(BoolVertex* ring, const MATRIX44& frame, Scratch<Point2>& out, double* z) {
    out.clear();
    forRing(ring, [&](BoolVertex* v) {
        Point3d p = v->p;
        Transform_MATRIX44(&p.x, &p.x, &frame);
        out.push_back(Point2{p.x, p.y});
        *z = p.z;
    });
    if (area2(out) < 0) std::reverse(out.begin(), out.end());
}

// The overlap of two coplanar convex faces as a face on `plane`, or NULL when they only touch.
BoolFace* overlapFace(BoolFace* a, BoolFace* b, const BoolFace* plane) {
    MATRIX44 frame, inverse;
    FrameOfBoolPlane(&frame, a);
    if (!Inverse_MATRIX44(&frame, &inverse)) raiseBooleanFault();
    Scratch<Point2> pa, pb, work, next;
    double z = 0;
    ringTo2d(a->ring, frame, pa, &z);
    ringTo2d(b->ring, frame, pb, &z);
    work = pa;
    for (size_t i = 0, n = pb.size(); i < n && work.size() >= 3; ++i) {
        clipLeft(work, pb[i], pb[(i + 1) % n], next);
        work.swap(next);
    }
    // Drop repeated points, then require an area above the tolerance's scale.
    Scratch<Point2> clean;
    for (const Point2& p : work)
        if (clean.empty() || std::fabs(p.x - clean.back().x) >= BOOL_TOLERANCE ||
            std::fabs(p.y - clean.back().y) >= BOOL_TOLERANCE)
            clean.push_back(p);
    while (clean.size() > 1 && std::fabs(clean.front().x - clean.back().x) < BOOL_TOLERANCE &&
           std::fabs(clean.front().y - clean.back().y) < BOOL_TOLERANCE)
        clean.pop_back();
    if (clean.size() < 3 || area2(clean) < BOOL_TOLERANCE * BOOL_TOLERANCE * 10) return nullptr;
    // Wind the ring with the plane it is given.
    const bool flip = dot(normalOf(*plane), normalOf(*a)) < 0;
    if (flip) std::reverse(clean.begin(), clean.end());
    Scratch<Point3d> world;
    for (const Point2& p : clean) {
        Point3d q{p.x, p.y, z};
        Transform_MATRIX44(&q.x, &q.x, &inverse);
        world.push_back(q);
    }
    BoolFace* face = BuildBoolFace(world.data(), static_cast<int32_t>(world.size()), nullptr);
    face->a = plane->a, face->b = plane->b, face->c = plane->c, face->d = plane->d;
    face->flags |= kFaceCoplanar;
    RepairBoolNormals(face, a);
    return face;
}

}  // namespace

BoolFace* CombineCoplanarFaces(BoolFace* a, BoolFace* b, int32_t type) {
    if (type < 1 || type > 4) raiseBooleanFault();
    return overlapFace(a, b, type == 4 ? b : a);
}

BoolSolid* CombineCoplanarBoolFaces(BoolSolid* A, BoolSolid* B, int32_t mode) {
    if (mode < 1 || mode > 4) raiseBooleanFault();
    BoolFace* result = nullptr;
    if (A == nullptr || B == nullptr) return MakeBoolSolid(nullptr);
    Scratch<BoolFace*> others;
    Scratch<BOX> boxes;
    for (BoolFace* b = B->faces; b != nullptr; b = b->next) {
        b->flags &= ~kFaceBoxValid;
        BoolFaceBox(b);
        others.push_back(b);
        boxes.push_back(IndexBoxOfFace(b->box));
    }
    BoxTree tree;
    tree.build(boxes.data(), static_cast<int32_t>(boxes.size()));
    TrackedBuffer<int32_t> found;
    auto close = [](double x, double y) { return std::fabs(x - y) < BOOL_TOLERANCE; };
    for (BoolFace* a = A->faces; a != nullptr; a = a->next) {
        a->flags &= ~kFaceBoxValid;
        BoolFaceBox(a);
        tree.overlappingInOrder(IndexBoxOfFace(a->box), found);
        for (int32_t index : found) {
            BoolFace* b = others[index];
            const bool equal = close(a->a, b->a) && close(a->b, b->b) && close(a->c, b->c) && close(a->d, b->d);
            const bool opposite = close(a->a, -b->a) && close(a->b, -b->b) && close(a->c, -b->c) && close(a->d, -b->d);
            // Modes 1 and 2 (union, intersection) take the overlaps of faces facing one way; 3 and 4 (the
            // differences) those of faces facing each other, on the first or on the second operand's side.
            if (mode <= 2 ? !equal : !opposite) continue;
            if (BoolFace* face = CombineCoplanarFaces(a, b, mode)) {
                face->next = result;
                result = face;
            }
        }
    }
    return MakeBoolSolid(result);
}

}  // namespace dalvex
