// Vector arithmetic, distances, normalisation, tolerant equality and order of points and edges, and the two
// helpers on point arrays.
#include <cmath>
#include <cstring>

#include "dalvex/geometry.h"
#include "dalvex/memory.h"
#include "geometry/vector.h"

using namespace dalvex;

extern "C" {

// Shared null vector: the facet centres return it when there is no corner to average, and the
// normals compare their sums with it before normalising.
const POINT3D zero3D = {0.0f, 0.0f, 0.0f};

POINT3D* Add3D(POINT3D* dst, const POINT3D* a, const POINT3D* b) {
    return &(*dst = *a + *b);
}
POINT3D* Sub3D(POINT3D* dst, const POINT3D* a, const POINT3D* b) {
    return &(*dst = *a - *b);
}
POINT3D* Mul3D(POINT3D* dst, const POINT3D* v, double s) {
    return &(*dst = *v * s);
}
POINT3D* Div3D(POINT3D* dst, const POINT3D* v, double s) {
    return &(*dst = *v / s);
}
POINT3D* Neg3D(POINT3D* dst, const POINT3D* v) {
    return &(*dst = -*v);
}
POINT3D* AddSelf3D(POINT3D* a, const POINT3D* b) {
    return &(*a += *b);
}
POINT3D* SubSelf3D(POINT3D* a, const POINT3D* b) {
    return &(*a -= *b);
}
POINT3D* MulSelf3D(POINT3D* v, double s) {
    return &(*v *= s);
}
POINT3D* DivSelf3D(POINT3D* v, double s) {
    return &(*v /= s);
}
double Scalaire_POINTS3D(const POINT3D* a, const POINT3D* b) {
    return dot(*a, *b);
}
double Norme_POINT3D(const POINT3D* v) {
    return length(*v);
}
POINT3D* Cross_POINTS3D(POINT3D* dst, const POINT3D* a, const POINT3D* b) {
    return &(*dst = cross(*a, *b));
}
POINT3D* Produit_vect_brut(POINT3D* dst, const POINT3D* a, const POINT3D* b) {
    return &(*dst = cross(*a, *b));
}
// Unlike Produit_vect_brut, this gives only the direction: the length of the product, twice the
// triangle's area, is lost.
POINT3D* Produit_vect(POINT3D* dst, const POINT3D* a, const POINT3D* b) {
    return &(*dst = normalised(cross(*a, *b)));
}
POINT3D* MiddlePOINT3D(POINT3D* dst, const POINT3D* a, const POINT3D* b) {
    return &(*dst = midpoint(*a, *b));
}

// The sums run in double so that adding many float coordinates costs little precision before the
// one division. n is the divisor, so it must be at least 1.
POINT3D* Centre_gravite_liste(POINT3D* dst, const POINT3D* points, int32_t n) {
    double x = 0, y = 0, z = 0;
    for (int32_t i = 0; i < n; ++i) {
        x += points[i].x;
        y += points[i].y;
        z += points[i].z;
    }
    *dst = point(x / n, y / n, z / n);
    return dst;
}

// Zero counts as positive, so the result is never 0 and can be used directly as a factor.
double Signe_float(double x) {
    return x < 0 ? -1.0 : 1.0;
}

// The search starts from 0, so an empty list or one holding only negative values gives 0: {-5, -2}
// yields 0, not -2.
int32_t MAX_liste(const int32_t* values, int32_t n) {
    int32_t largest = 0;
    for (int32_t i = 0; i < n; ++i)
        if (values[i] > largest) largest = values[i];
    return largest;
}

double Distance3D(const POINT3D* a, const POINT3D* b) {
    return distance(*a, *b);
}
double Distance3D_ABS(const POINT3D* a, const POINT3D* b) {
    return manhattan(*a, *b);
}
double Distance2D(const SCREENPOINT* p, const SCREENPOINT* q) {
    const double dx = double(p->x) - q->x, dy = double(p->y) - q->y;
    return std::sqrt(dx * dx + dy * dy);
}
double Distance2D_ABS(const SCREENPOINT* p, const SCREENPOINT* q) {
    // In 64-bit integers, so that no pair of screen points overflows.
    const int64_t dx = int64_t(p->x) - q->x, dy = int64_t(p->y) - q->y;
    return double((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy));
}

POINT3D* Vecteur_norme(POINT3D* dst, double x, double y, double z) {
    double l = std::sqrt(x * x + y * y + z * z);
    // A vector shorter than the tolerance is left at its own length instead of being blown up by a
    // tiny divisor; a null vector thus stays null and gives no NaN.
    if (l < kPointTolerance) l = 1;
    *dst = point(x / l, y / l, z / l);
    return dst;
}
POINT3D* Vecteur_norme3D(POINT3D* dst, const POINT3D* v) {
    return Vecteur_norme(dst, v->x, v->y, v->z);
}
// Working in place is fine because the coordinates are passed by value, before v is written.
POINT3D* Normalize_POINT3D(POINT3D* v) {
    return Vecteur_norme(v, v->x, v->y, v->z);
}

bool Egal_POINT3D(const POINT3D* a, const POINT3D* b) {
    return samePoint(*a, *b);
}
bool Egal_POINT3D_xx(const POINT3D* a, const POINT3D* b, double tolerance) {
    return samePoint(*a, *b, tolerance);
}
// Direction matters: (1, 2) and (2, 1) are different edges here, unlike in a lookup by unordered
// point pair.
bool Egal_EDGE(const EDGE* a, const EDGE* b) {
    return a->first == b->first && a->second == b->second;
}

int32_t Compare_POINT3D(const void* a, const void* b) {
    return comparePoints(*static_cast<const POINT3D*>(a), *static_cast<const POINT3D*>(b));
}

// Orders by first, then by second. Comparing rather than subtracting keeps extreme indices from
// overflowing.
int32_t Compare_EDGE(const void* a, const void* b) {
    const EDGE& e = *static_cast<const EDGE*>(a);
    const EDGE& f = *static_cast<const EDGE*>(b);
    if (e.first != f.first) return e.first < f.first ? -1 : 1;
    if (e.second != f.second) return e.second < f.second ? -1 : 1;
    return 0;
}

// Finds the factor k that should carry u onto v, then compares k * u with v. For u = (2, 0, 4) and
// v = (1, 0, 2), k is 0.5 and the scaled vector matches. Opposite directions count too, with a
// negative k. The comparison happens at the scale of v, so swapping the arguments can change a
// borderline answer.
bool ColinearVec(const POINT3D* u, const POINT3D* v, double tolerance) {
    // A null vector is colinear with nothing, so Barycenter_Facet_REP3D keeps a corner that
    // coincides with its neighbour.
    if (isNull(*u) || isNull(*v)) return false;
    float k;
    if (std::fabs(u->x) >= kPointTolerance)
        k = static_cast<float>(double(v->x) / u->x);
    else if (std::fabs(u->y) >= kPointTolerance)
        k = static_cast<float>(double(v->y) / u->y);
    else
        k = static_cast<float>(double(v->z) / u->z);
    const POINT3D scaled = *u * k;
    return samePoint(scaled, *v, tolerance);
}

// Reversing an edge only flips the sign of its vector, which ColinearVec accepts, so the order of
// an edge's ends has no effect.
bool ColinearEdges(const POINT3D* points, const EDGE* a, const EDGE* b, double tolerance) {
    const POINT3D u = points[a->first] - points[a->second];
    const POINT3D v = points[b->first] - points[b->second];
    return ColinearVec(&u, &v, tolerance);
}

}  // extern "C"

// ---------------------------------------------------------------- sorted insertion

namespace {

// The order of the sorted array: a coordinate is before another when it is smaller by more than the tolerance,
// and they agree when they differ by less.
bool before(float a, float b) {
    return double(b) - a > kPointTolerance;
}
bool agree(float a, float b) {
    return std::fabs(double(a) - b) < kPointTolerance;
}

// Searches the run of points whose x and y agree with p's around position at. Returns the index of a point equal
// to p, or -1 and the run's first index in *runStart.
int32_t searchRun(const POINT3D* array, int32_t count, const POINT3D& p, int32_t at, int32_t* runStart) {
    // Points in a run are not ordered by z, so the run has to be walked one by one: forwards from
    // at, then backwards, which also finds where it starts.
    int32_t k = at;
    while (k < count && agree(array[k].x, p.x) && agree(array[k].y, p.y)) {
        if (samePoint(array[k], p)) return k;
        ++k;
    }
    k = at;
    while (k >= 0 && agree(array[k].x, p.x) && agree(array[k].y, p.y)) {
        if (samePoint(array[k], p)) return k;
        --k;
    }
    *runStart = k + 1;
    return -1;
}

// Where p goes relative to the point at m: 1 after it, -1 before it, 0 in its run.
int32_t sideOf(const POINT3D& p, const POINT3D& at) {
    // x decides first and y only when x does not; z is ignored, so 0 does not mean that the points
    // are equal.
    if (before(at.x, p.x)) return 1;
    if (before(p.x, at.x)) return -1;
    if (before(at.y, p.y)) return 1;
    if (before(p.y, at.y)) return -1;
    return 0;
}

}  // namespace

// Returns the index of the point, whether found or inserted; *count grows only on insertion. The
// array must have room for one more point. When *moved is true, the points from the returned index
// on have shifted up by one, so indices held elsewhere need the same shift.
extern "C" int32_t Insere_point_trie(POINT3D* array, const POINT3D* point, bool* moved, int32_t* count) {
    const POINT3D p = *point;
    const int32_t n = *count;
    *moved = false;
    if (n <= 0) {
        array[0] = p;
        *count = 1;
        return 0;
    }
    if (samePoint(p, array[0])) return 0;
    if (samePoint(p, array[n - 1])) return n - 1;

    int32_t position;
    const POINT3D& first = array[0];
    const POINT3D& last = array[n - 1];
    if (before(p.x, first.x) || (agree(first.x, p.x) && !before(first.y, p.y))) {
        position = 0;
    } else if (!before(last.x, p.x) && (!agree(p.x, last.x) || before(p.y, last.y))) {
        int32_t lo = 0, hi = n - 1, previous = -1;
        position = lo;
        // lo and hi move to mid itself, never past it, so the interval stops shrinking at two
        // neighbours; a repeated mid ends the loop. With four points and p between 1 and 2, mid
        // goes 1, 2, 1, 1 and position ends at 1.
        for (;;) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (samePoint(array[mid], p)) return mid;
            position = mid;
            if (mid == previous) break;
            previous = mid;
            const int32_t side = sideOf(p, array[mid]);
            if (side < 0) {
                hi = mid;
            } else if (side > 0) {
                lo = mid;
            } else {
                int32_t runStart = mid;
                const int32_t equal = searchRun(array, n, p, mid, &runStart);
                if (equal >= 0) return equal;
                position = runStart;
                break;
            }
        }
    } else {
        position = n - 1;
    }

    // position is only a neighbour of the final place; the side of p settles whether it goes
    // before or after. Within a run the new point goes to the front, ahead of those inserted
    // earlier.
    int32_t insertAt;
    const int32_t side = sideOf(p, array[position]);
    if (side > 0) {
        insertAt = position + 1;
    } else if (side < 0) {
        insertAt = position;
    } else {
        int32_t runStart = position;
        const int32_t equal = searchRun(array, n, p, position, &runStart);
        if (equal >= 0) return equal;
        insertAt = runStart;
    }
    // An append shifts nothing and leaves *moved false. The ranges overlap, hence memmove.
    if (insertAt < n) {
        std::memmove(array + insertAt + 1, array + insertAt, sizeof(POINT3D) * size_t(n - insertAt));
        *moved = true;
    }
    array[insertAt] = p;
    *count = n + 1;
    return insertAt;
}

// Rotates the points so that number first becomes number 0, keeping their cyclic order: with five
// points and first = 2, 0 1 2 3 4 becomes 2 3 4 0 1. Only mesh.points is rewritten.
extern "C" void Change_ordre(GEN3D* object, int32_t first) {
    if (!object || !(object->flags & (GEN3D_SHAPE | GEN3D_CURVE))) return;
    REP3D& mesh = object->mesh;
    const int32_t n = mesh.pointCount;
    if (!mesh.points || n <= 0 || first <= 0 || first >= n) return;
    // The rotation is built in a scratch array, since each block would overwrite the other in
    // place; copying back keeps the mesh's own buffer and pointer.
    POINT3D* copy = static_cast<POINT3D*>(Alloc(n, sizeof(POINT3D)));
    std::memcpy(copy, mesh.points + first, sizeof(POINT3D) * size_t(n - first));
    std::memcpy(copy + (n - first), mesh.points, sizeof(POINT3D) * size_t(first));
    std::memcpy(mesh.points, copy, sizeof(POINT3D) * size_t(n));
    Free(copy);
}
