// The share of coplanar faces in a boolean result. Faces of the two operands that lie in one plane give no
// segments; the split leaves out every piece that lies on the other operand's surface, and the areas where
// such faces overlap come back here, each exactly once: each pair of a face of A and a face of B gives the
// intersection of their rings, and the faces of one operand do not overlap each other.
#include <cmath>

#include "boolean/bool_solid.h"
#include "garbymgr/scratch.h"
#include "geometry/spatial_index.h"

namespace dalvex {

namespace {

// The overlap of two coplanar faces as faces of `onto` (a or b), worked in the frame of onto's plane: the
// intersection of the two rings there, the other ring reversed when it faces the other way. NULL when they only
// touch.
BoolFace* overlapFaces(BoolFace* a, BoolFace* b, bool opposite, BoolFace* onto) {
    BoolFace* other = onto == a ? b : a;
    MATRIX44 frame, inverse;
    FrameOfBoolPlane(&frame, onto);
    if (!Inverse_MATRIX44(&frame, &inverse)) raiseBooleanFault();
    BoolFace* x = TransformBoolFaces(onto, true, &frame);
    BoolFace* y = TransformBoolFaces(other, true, &frame);
    if (opposite) ReverseBoolRing(y);
    BoolFace* overlap = CombineCoplanarFaces(x, y, 2);
    // Every point is put on onto's plane (the other face's plane agrees only within the tolerance), and slivers
    // are dropped.
    const double z = x->ring->p.z;
    BoolFace* kept = nullptr;
    forFaces(overlap, [&](BoolFace* f) {
        forRing(f->ring, [&](BoolVertex* v) { v->p.z = z; });
        if (RingAreaInPlane(f->ring) < BOOL_TOLERANCE * BOOL_TOLERANCE * 10) return;
        f->next = kept;
        kept = f;
    });
    BoolFace* faces = TransformBoolFaces(kept, false, &inverse);
    for (BoolFace* f = faces; f != nullptr; f = f->next) {
        f->a = onto->a, f->b = onto->b, f->c = onto->c, f->d = onto->d;
        f->flags = kFacePlaneSet | kFaceCoplanar;
        f->copyByte = 0;
        forRing(f->ring, [&](BoolVertex* v) { v->n = Point3d{}; });
        RepairBoolNormals(f, onto);
    }
    return faces;
}

}  // namespace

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
    for (BoolFace* a = A->faces; a != nullptr; a = a->next) {
        a->flags &= ~kFaceBoxValid;
        BoolFaceBox(a);
        tree.overlappingInOrder(IndexBoxOfFace(a->box), found);
        for (int32_t index : found) {
            BoolFace* b = others[index];
            bool opposite = false;
            const bool coincide = PlanesCoincide(*a, *b, &opposite);
            const bool equal = coincide && !opposite;
            opposite = coincide && opposite;
            // Modes 1 and 2 (union, intersection) take the overlaps of faces facing one way; 3 and 4 (the
            // differences) those of faces facing each other, on the first or on the second operand's side.
            if (mode <= 2 ? !equal : !opposite) continue;
            forFaces(overlapFaces(a, b, opposite, mode == 4 ? b : a), [&](BoolFace* face) {
                face->next = result;
                result = face;
            });
        }
    }
    return MakeBoolSolid(result);
}

}  // namespace dalvex
