// The curve and patch records: constructors, copies, equality, frees and the walks of the memory manager.
#include <algorithm>
#include <cstring>

#include "nurbs/nurbs_internal.h"

using namespace dalvex::nurbs;

namespace dalvex::nurbs {

// Creates, resizes, copies, compares and frees curve and patch records, which own their arrays as
// separate blocks. The allocators and resizers keep one rule: the knot count is the control count
// plus the degree plus 1. A patch holds its weights and controls as tables of row pointers, each
// row a block of its own. The resizers set sizes and counts only, leaving new control values and
// the end knots to their callers. An array added to a record has to be handled in its copy, free,
// equality and walk functions alike.
void fillDefaultKnots(double* knots, int32_t degree, int32_t controlCount) {
    const int32_t m = controlCount + degree + 1;
    for (int32_t k = 0; k < m; ++k) {
        // For degree 2 and 5 control points this gives {0,0,0,1,2,3,3,3}.
        if (k <= degree)
            knots[k] = 0;
        else if (k >= controlCount)
            knots[k] = controlCount - degree;
        else
            knots[k] = k - degree;
    }
}

// Sets the first p + 1 knots to 0 and the last p + 1 to one end value, leaving the interior as it
// is. That value is n - p unless the last interior knot has reached it: with n = 4, p = 2 and K[3]
// = 2.5, the end becomes 3.5 instead of 2, so the knots do not decrease there.
void clampEnds(double* K, int32_t n, int32_t p) {
    const int32_t m = n + p + 1;
    for (int32_t k = 0; k <= p && k < m; ++k) K[k] = 0;
    const double before = n - 1 > p ? K[n - 1] : 0.0;
    double end = n - p;
    if (!(end > before)) end = before + 1;
    for (int32_t k = std::max(n, p + 1); k < m; ++k) K[k] = end;
}

void resizeCurve(NURBS* curve, int32_t controlCount) {
    const int32_t oldN = curve->controlCount, oldM = curve->knotCount;
    const int32_t m = controlCount + curve->degree + 1;
    // A missing array counts as having nothing to keep. Weights are kept only if the controls
    // exist too, since keptN depends on those.
    const int32_t keptM = curve->knots ? oldM : 0, keptN = curve->controls ? oldN : 0;
    resizeArray(curve->knots, m, keptM);
    resizeArray(curve->knotPoints, m, curve->knotPoints ? oldM : 0);
    resizeArray(curve->weights, controlCount, curve->weights ? keptN : 0);
    resizeArray(curve->controls, controlCount, keptN);
    curve->controlCount = controlCount;
    curve->knotCount = m;
}

// Line numbers count across d, so a line along u is a column. An index outside the net gives null.
NURBS* patchLine(const Patch_NURBS* patch, Dir d, int32_t line) {
    if (!patch || line < 0 || line >= acrossOf(patch, d)) return nullptr;
    const int32_t n = countOf(patch, d);
    NURBS* curve = Allouer_NURBS(n, degreeOf(patch, d));
    if (!curve) return nullptr;
    if (knotsOf(patch, d)) std::memcpy(curve->knots, knotsOf(patch, d), sizeof(double) * size_t(curve->knotCount));
    for (int32_t k = 0; k < n; ++k) {
        curve->controls[k] = controlAt(patch, d, k, line);
        curve->weights[k] = weightAt(patch, d, k, line);
    }
    return curve;
}

void resizePatch(Patch_NURBS* patch, Dir d, int32_t count) {
    const int32_t old = countOf(patch, d);
    if (d == Dir::U) {
        // Surplus rows are freed before the tables shrink, because their pointers are lost
        // afterwards. Going from 5 rows to 3 frees rows 3 and 4.
        for (int32_t i = count; i < old; ++i) {
            Free(patch->weights[i]);
            Free(patch->controls[i]);
        }
        resizeArray(patch->weights, count, old);
        resizeArray(patch->controls, count, old);
        for (int32_t i = old; i < count; ++i) {
            patch->weights[i] = newArray<double>(patch->rowLength);
            patch->controls[i] = newArray<POINT3D>(patch->rowLength);
        }
        patch->rowCount = count;
        patch->knotCountU = count + patch->degreeU + 1;
        // The old knot count is worked out again from old, since knotCountU has just been
        // overwritten.
        resizeArray(patch->knotsU, patch->knotCountU, patch->knotsU ? old + patch->degreeU + 1 : 0);
    } else {
        // Each row is a separate block, so a change in v has to resize every one of them.
        for (int32_t i = 0; i < patch->rowCount; ++i) {
            resizeArray(patch->weights[i], count, old);
            resizeArray(patch->controls[i], count, old);
        }
        patch->rowLength = count;
        patch->knotCountV = count + patch->degreeV + 1;
        resizeArray(patch->knotsV, patch->knotCountV, patch->knotsV ? old + patch->degreeV + 1 : 0);
    }
}

}  // namespace dalvex::nurbs

NURBS* New_NURBS(int32_t degree) {
    if (!validDegree(degree)) return nullptr;
    NURBS* curve = newArray<NURBS>(1);
    curve->degree = degree;
    // Follows the general knot count rule for zero control points; no knot array is allocated
    // here.
    curve->knotCount = degree + 1;
    return curve;
}

// Zero control points are accepted, a negative count is not. Knots, weights and points still have
// to be written by the caller.
NURBS* Allouer_NURBS(int32_t controlCount, int32_t degree) {
    if (!validDegree(degree) || controlCount < 0) return nullptr;
    NURBS* curve = New_NURBS(degree);
    curve->controlCount = controlCount;
    curve->knotCount = controlCount + degree + 1;
    curve->knots = newArray<double>(curve->knotCount);
    curve->weights = newArray<double>(controlCount);
    curve->controls = newArray<POINT3D>(controlCount);
    curve->knotPoints = newArray<POINT3D>(curve->knotCount);
    return curve;
}

NURBS* Creer_NURBS(int32_t degree, const POINT3D* points, int32_t controlCount) {
    // Fewer than p + 1 control points make no span: a record that no point can be computed on.
    if (controlCount <= degree || !points) return nullptr;
    NURBS* curve = Allouer_NURBS(controlCount, degree);
    if (!curve) return nullptr;
    for (int32_t i = 0; i < controlCount; ++i) {
        curve->controls[i] = points[i];
        curve->weights[i] = 1.0;
    }
    // These knots run from 0 to controlCount - degree in steps of 1, whereas Creer_Patch_NURBS
    // spreads its knots over 0 to 1.
    fillDefaultKnots(curve->knots, degree, controlCount);
    return curve;
}

NURBS* Affecter_NURBS(const NURBS* curve) {
    if (!curve) return nullptr;
    NURBS* copy = newArray<NURBS>(1);
    *copy = *curve;
    // The record was copied with the source's pointers, so each one has to be replaced; otherwise
    // both records would own the same arrays and free them twice.
    copy->knots = copyArray(curve->knots, curve->knotCount);
    copy->weights = copyArray(curve->weights, curve->controlCount);
    copy->controls = copyArray(curve->controls, curve->controlCount);
    copy->knotPoints = copyArray(curve->knotPoints, curve->knotCount);
    return copy;
}

void Free_NURBS(NURBS* curve) {
    if (!curve) return;
    Free(curve->knots);
    Free(curve->weights);
    Free(curve->controls);
    Free(curve->knotPoints);
    Free(curve);
}

// Passes the callback the same blocks that Free_NURBS releases, skipping absent ones, with the
// record itself last.
void Validate_NURBS(NURBS* curve, NURBSBlockCallback callback) {
    if (!curve || !callback) return;
    if (curve->knots) callback(curve->knots);
    if (curve->weights) callback(curve->weights);
    if (curve->controls) callback(curve->controls);
    if (curve->knotPoints) callback(curve->knotPoints);
    callback(curve);
}

namespace {

template <class T>
bool sameBits(const T* a, const T* b, int32_t count) {
    // With nothing to compare, a null array equals an allocated one. Beyond that the comparison is
    // bitwise: 0.0 and -0.0 differ, while NaNs with identical bits are equal.
    if (count <= 0) return true;
    if (!a || !b) return a == b;
    return std::memcmp(a, b, sizeof(T) * size_t(count)) == 0;
}

// Does not check the degrees; both callers do so first.
Patch_NURBS* newPatchRecord(int32_t degreeU, int32_t degreeV) {
    Patch_NURBS* patch = newArray<Patch_NURBS>(1);
    patch->degreeU = degreeU;
    patch->degreeV = degreeV;
    patch->knotCountU = degreeU + 1;
    patch->knotCountV = degreeV + 1;
    return patch;
}

/// p + 1 zeros, k / (n - p) for the interior, p + 1 ones.
void fillUniformUnitKnots(double* knots, int32_t degree, int32_t count) {
    const int32_t m = count + degree + 1;
    // The guard avoids a division by zero when count equals degree. For degree 2 and 5 control
    // points the step is 1/3, giving {0,0,0,1/3,2/3,1,1,1}.
    const double step = count > degree ? 1.0 / (count - degree) : 1.0;
    for (int32_t k = 0; k < m; ++k) {
        if (k <= degree)
            knots[k] = 0;
        else if (k >= count)
            knots[k] = 1;
        else
            knots[k] = (k - degree) * step;
    }
}

}  // namespace

bool Equal_NURBS(const NURBS* a, const NURBS* b) {
    // A null curve equals nothing, not even another null.
    if (!a || !b) return false;
    if (a->degree != b->degree || a->controlCount != b->controlCount || a->knotCount != b->knotCount) return false;
    return sameBits(a->knots, b->knots, a->knotCount) && sameBits(a->weights, b->weights, a->controlCount) &&
           sameBits(a->controls, b->controls, a->controlCount) && sameBits(a->knotPoints, b->knotPoints, a->knotCount);
}

Patch_NURBS* New_Patch_NURBS(int32_t degreeU, int32_t degreeV) {
    if (!validDegree(degreeU) || !validDegree(degreeV)) return nullptr;
    return newPatchRecord(degreeU, degreeV);
}

// Knot vectors and net are allocated but not given their values here. Separate rows let
// resizePatch add or drop one without moving the others.
Patch_NURBS* Allouer_Patch_NURBS(int32_t rowCount, int32_t rowLength, int32_t degreeU, int32_t degreeV) {
    if (!validDegree(degreeU) || !validDegree(degreeV) || rowCount < 0 || rowLength < 0) return nullptr;
    Patch_NURBS* patch = newPatchRecord(degreeU, degreeV);
    patch->rowCount = rowCount;
    patch->rowLength = rowLength;
    patch->knotCountU = rowCount + degreeU + 1;
    patch->knotCountV = rowLength + degreeV + 1;
    patch->knotsU = newArray<double>(patch->knotCountU);
    patch->knotsV = newArray<double>(patch->knotCountV);
    patch->weights = newArray<double*>(rowCount);
    patch->controls = newArray<POINT3D*>(rowCount);
    for (int32_t i = 0; i < rowCount; ++i) {
        patch->weights[i] = newArray<double>(rowLength);
        patch->controls[i] = newArray<POINT3D>(rowLength);
    }
    return patch;
}

Patch_NURBS* Creer_Patch_NURBS(int32_t degreeU, int32_t degreeV, POINT4D* const* rows, int32_t rowCount,
                               int32_t rowLength) {
    // Each direction needs at least degree + 1 control points to form a span.
    if (rowCount <= degreeU || rowLength <= degreeV || !rows) return nullptr;
    Patch_NURBS* patch = Allouer_Patch_NURBS(rowCount, rowLength, degreeU, degreeV);
    if (!patch) return nullptr;
    for (int32_t i = 0; i < rowCount; ++i) {
        for (int32_t j = 0; j < rowLength; ++j) {
            const POINT4D& q = rows[i][j];
            // The coordinates are stored as given, without dividing by t, which becomes the
            // weight.
            patch->controls[i][j] = {q.x, q.y, q.z};
            patch->weights[i][j] = q.t;
        }
    }
    fillUniformUnitKnots(patch->knotsU, degreeU, rowCount);
    fillUniformUnitKnots(patch->knotsV, degreeV, rowLength);
    return patch;
}

Patch_NURBS* Affecter_Patch_NURBS(const Patch_NURBS* patch) {
    if (!patch) return nullptr;
    Patch_NURBS* copy = newArray<Patch_NURBS>(1);
    *copy = *patch;
    copy->knotsU = copyArray(patch->knotsU, patch->knotCountU);
    copy->knotsV = copyArray(patch->knotsV, patch->knotCountV);
    // The tables copied from the source are dropped first, so a net the source lacks stays null.
    // Copying the tables alone would not do, as the rows would still be shared.
    copy->weights = nullptr;
    copy->controls = nullptr;
    if (patch->weights) {
        copy->weights = newArray<double*>(patch->rowCount);
        for (int32_t i = 0; i < patch->rowCount; ++i) copy->weights[i] = copyArray(patch->weights[i], patch->rowLength);
    }
    if (patch->controls) {
        copy->controls = newArray<POINT3D*>(patch->rowCount);
        for (int32_t i = 0; i < patch->rowCount; ++i)
            copy->controls[i] = copyArray(patch->controls[i], patch->rowLength);
    }
    return copy;
}

void Free_Patch_NURBS(Patch_NURBS* patch) {
    if (!patch) return;
    // Rows go before the tables that point to them. Either table may be missing, hence the two
    // separate tests.
    for (int32_t i = 0; i < patch->rowCount; ++i) {
        if (patch->weights) Free(patch->weights[i]);
        if (patch->controls) Free(patch->controls[i]);
    }
    Free(patch->weights);
    Free(patch->controls);
    Free(patch->knotsU);
    Free(patch->knotsV);
    Free(patch);
}

// Visits the blocks that Free_Patch_NURBS releases, rows before their tables and the record last.
void Validate_PATCH_NURBS(Patch_NURBS* patch, NURBSBlockCallback callback) {
    if (!patch || !callback) return;
    for (int32_t i = 0; i < patch->rowCount; ++i) {
        if (patch->weights && patch->weights[i]) callback(patch->weights[i]);
        if (patch->controls && patch->controls[i]) callback(patch->controls[i]);
    }
    if (patch->weights) callback(patch->weights);
    if (patch->controls) callback(patch->controls);
    if (patch->knotsU) callback(patch->knotsU);
    if (patch->knotsV) callback(patch->knotsV);
    callback(patch);
}

bool Equal_PATCH_NURBS(const Patch_NURBS* a, const Patch_NURBS* b) {
    if (!a || !b) return false;
    if (a->degreeU != b->degreeU || a->degreeV != b->degreeV || a->rowCount != b->rowCount ||
        a->rowLength != b->rowLength || a->knotCountU != b->knotCountU || a->knotCountV != b->knotCountV)
        return false;
    if (!sameBits(a->knotsU, b->knotsU, a->knotCountU) || !sameBits(a->knotsV, b->knotsV, a->knotCountV)) return false;
    // With no rows the tables are not compared, so a missing one equals an empty one.
    if (a->rowCount == 0) return true;
    // Compares presence, not addresses. Once both patches have or lack a table alike, testing a's
    // pointer in the loop is enough for b's as well.
    if (!a->weights != !b->weights || !a->controls != !b->controls) return false;
    for (int32_t i = 0; i < a->rowCount; ++i) {
        if (a->weights && !sameBits(a->weights[i], b->weights[i], a->rowLength)) return false;
        if (a->controls && !sameBits(a->controls[i], b->controls[i], a->rowLength)) return false;
    }
    return true;
}
