// Sample tables of curves (TAB), sample grids of patches (MAT, MAT_MAT) and the point conversions they use.
#include <algorithm>
#include <cstring>

#include "dalvex/view.h"
#include "nurbs/nurbs_internal.h"

using namespace dalvex::nurbs;

namespace {

// Keeps growable tables of curve samples, each a position with its parameter t, and nested grids
// of patch samples. Tables own their sample arrays: edits either resize the array or build a
// merged one before freeing the old, which lets several operations take the table itself as input.
// Lookups scan linearly, by parameter or by position within a tolerance on each axis, and interval
// replacement uses the parameter lookup to find the range it swaps. Grids own their rows, and a
// record of grids frees everything below it.
bool nearSample(const POINT4D& s, const POINT3D& p) {
    return std::fabs(s.x - p.x) < kKnot && std::fabs(s.y - p.y) < kKnot && std::fabs(s.z - p.z) < kKnot;
}

/// The table becomes count samples: first the `head` ones of `front`, then `middle`, then `tail` of `back`.
void assemble(TAB* table, const POINT4D* front, int32_t head, const POINT4D* middle, int32_t middleCount,
              const POINT4D* back, int32_t tail) {
    const int32_t count = head + middleCount + tail;
    POINT4D* merged = newArray<POINT4D>(count);
    if (head > 0) std::memcpy(merged, front, sizeof(POINT4D) * size_t(head));
    if (middleCount > 0) std::memcpy(merged + head, middle, sizeof(POINT4D) * size_t(middleCount));
    if (tail > 0) std::memcpy(merged + head + middleCount, back, sizeof(POINT4D) * size_t(tail));
    // Freed only after all three parts are copied, since front, middle and back may point into
    // this very array.
    Free(table->samples);
    table->samples = merged;
    table->count = count;
}

}  // namespace

// Takes over the samples array without copying it; Free_TAB later releases both.
TAB* New_TAB(int32_t count, POINT4D* samples) {
    TAB* table = newArray<TAB>(1);
    table->count = count;
    table->samples = samples;
    return table;
}

// Does not free anything, so it is meant for a table that owns no array yet.
void Init_TAB(TAB* table) {
    table->count = 0;
    table->samples = nullptr;
}

void Affecter_TAB(TAB* destination, const TAB* source) {
    destination->count = source->count;
    // An empty source only sets the count; the destination keeps its array for later use or
    // release.
    if (source->count <= 0) return;
    resizeArray(destination->samples, source->count);
    std::memmove(destination->samples, source->samples, sizeof(POINT4D) * size_t(source->count));
}

void Ajouter_TAB(const POINT4D* sample, TAB* table) {
    const POINT4D copy = *sample;  // the sample may lie in the table itself
    resizeArray(table->samples, table->count + 1);
    table->samples[table->count++] = copy;
}

void Ajouter_POINT3D_TAB(const POINT3D* point, double parameter, TAB* table) {
    // The parameter is narrowed to float here, so reading it back can differ slightly from the
    // double passed in.
    const POINT4D sample{point->x, point->y, point->z, float(parameter)};
    Ajouter_TAB(&sample, table);
}

void Retirer_TAB(TAB* table) {
    if (table->count <= 0) return;
    --table->count;
    // Removing the last remaining sample keeps the array allocated; Free_Tab_TAB or Free_TAB
    // releases it.
    if (table->count > 0) resizeArray(table->samples, table->count);
}

void Concat_TAB(TAB* destination, const TAB* a, const TAB* b) {
    // Appending in place. A table of 3 samples given as destination, a and b ends with 6, because
    // the counts and the tail are taken before the resize.
    if (destination == a) {
        if (b->count <= 0) return;
        // b may be the destination too: read it through a copy taken before the array moves.
        Work<POINT4D> tail(b->count);
        std::memcpy(tail.data(), b->samples, sizeof(POINT4D) * size_t(b->count));
        const int32_t head = a->count, added = b->count;
        resizeArray(destination->samples, head + added);
        std::memcpy(destination->samples + head, tail.data(), sizeof(POINT4D) * size_t(added));
        destination->count = head + added;
        return;
    }
    if (a->count <= 0 && b->count <= 0) {
        Free(destination->samples);
        destination->samples = nullptr;
        destination->count = 0;
        return;
    }
    if (a->count <= 0 || b->count <= 0) {
        Affecter_TAB(destination, a->count <= 0 ? b : a);
        return;
    }
    // The destination may be b here: assemble reads both inputs before it frees the old array.
    assemble(destination, a->samples, a->count, b->samples, b->count, nullptr, 0);
}

void Free_Tab_TAB(TAB* table) {
    if (!table) return;
    Free(table->samples);
    table->samples = nullptr;
    table->count = 0;
}

void Free_TAB(TAB* table) {
    if (!table) return;
    Free(table->samples);
    Free(table);
}

TAB* Debut_TAB(const TAB* table, int32_t k) {
    // Out-of-range requests are clamped: a negative k gives an empty table, and too large a k
    // gives a copy of the whole. The caller owns the result.
    k = std::clamp(k, 0, table->count);
    return New_TAB(k, copyArray(table->samples, k));
}

TAB* Queue_TAB(const TAB* table, int32_t k) {
    k = std::clamp(k, 0, table->count);
    // Copies the last k samples in their original order; with 5 samples and k = 2 these are
    // indices 3 and 4.
    return New_TAB(k, k > 0 ? copyArray(table->samples + table->count - k, k) : nullptr);
}

// Both bounds are inclusive, and an invalid range leaves the table as it is. Replacing 3 to 5 of
// 10 samples by 2 others leaves 3 + 2 + 4 = 9.
void Remplacer_Tab_Ds_TAB(const TAB* replacement, TAB* table, int32_t first, int32_t last) {
    if (first < 0 || last < first || last >= table->count) return;
    // The merged array is built before the old one is freed, so the replacement may share it.
    assemble(table, table->samples, first, replacement->samples, replacement->count, table->samples + last + 1,
             table->count - last - 1);
}

// Returns the first sample whose parameter is not below t, and the last index when all are below.
// For parameters 0, 0.5 and 1, t = 0.6 gives 2 and so does t = 7. Only an empty table gives -1.
int32_t Indice_Pt_Au_Tps(double t, const TAB* table) {
    if (table->count <= 0) return -1;
    for (int32_t i = 0; i < table->count; ++i)
        if (!(table->samples[i].t < t)) return i;
    return table->count - 1;
}

void Remplacer_Intervalles_Tab_Ds_TAB(const TAB* pieces, void*, int32_t count, TAB* table) {
    for (int32_t k = 0; k < count; ++k) {
        const TAB& piece = pieces[k];
        if (piece.count <= 0) continue;
        // Looked up anew for every piece, because the previous replacement may have shifted the
        // indices. If the table is empty the index is -1, and the replacement is refused.
        const int32_t first = Indice_Pt_Au_Tps(piece.samples[0].t, table);
        const int32_t last = Indice_Pt_Au_Tps(piece.samples[piece.count - 1].t, table);
        Remplacer_Tab_Ds_TAB(&piece, table, first, last);
    }
}

// Gives the parameter of the first match in table order, or -1 if no sample is near the point.
double Tps_TAB(const POINT3D* point, const TAB* table) {
    for (int32_t i = 0; i < table->count; ++i)
        if (nearSample(table->samples[i], *point)) return table->samples[i].t;
    return -1.0;
}

// A point can match several samples, for instance where a curve crosses itself. The first pass
// counts and the second fills, so the array is resized once; without a match the caller's array is
// left alone.
int32_t All_Tps_TAB(const POINT3D* point, const TAB* table, double** parameters) {
    int32_t found = 0;
    for (int32_t i = 0; i < table->count; ++i)
        if (nearSample(table->samples[i], *point)) ++found;
    if (found == 0) return 0;
    resizeArray(*parameters, found);
    int32_t k = 0;
    for (int32_t i = 0; i < table->count; ++i)
        if (nearSample(table->samples[i], *point)) (*parameters)[k++] = table->samples[i].t;
    return found;
}

int32_t TAB_To_Float(const TAB* table, int32_t* count, POINT3D** points) {
    // The caller's array is resized, so *points must be null or come from the same allocator. The
    // parameters are dropped.
    resizeArray(*points, table->count);
    for (int32_t i = 0; i < table->count; ++i) {
        const POINT4D& s = table->samples[i];
        (*points)[i] = {s.x, s.y, s.z};
    }
    *count = table->count;
    return 0;
}

POINT4D* POINT3D_To_POINT4D(const POINT3D* point, POINT4D* out) {
    *out = {point->x, point->y, point->z, 1.0f};
    return out;
}

POINT3D* POINT4D_To_POINT3D(const POINT4D* point, POINT3D* out, double* fourth) {
    // Copied before writing, so the output may share memory with the input.
    const POINT4D p = *point;
    *out = {p.x, p.y, p.z};
    if (fourth) *fourth = p.t;
    return out;
}

POINT3D* POINT5D_To_POINT3D(const POINT5D* point, POINT3D* out) {
    const POINT5D p = *point;
    *out = {p.x, p.y, p.z};
    return out;
}

double Module3D(const POINT3D* a, const POINT3D* b) {
    // The floats are widened before subtracting, so neither the differences nor their squares are
    // rounded to float.
    const long double dx = (long double)a->x - b->x, dy = (long double)a->y - b->y, dz = (long double)a->z - b->z;
    return double(sqrtl(dx * dx + dy * dy + dz * dz));
}

PROJPOINT* POINT3D_2_PROJ(PROJPOINT* out, const POINT3D* point) {
    // Projected into a local first, so out may overlap the input point.
    PROJPOINT projected;
    Project_POINT3D(&projected, point);
    *out = projected;
    return out;
}

void Init_MAT(MAT* grid) {
    grid->columns = 0;
    grid->rows = 0;
    grid->cells = nullptr;
}

// The capacity is the number of row pointers already allocated. The grid's column count must be
// set beforehand, as it fixes how many points are read from row.
void Ajouter_Ligne_MAT(const POINT5D* row, MAT* grid, int32_t capacity) {
    const int32_t rows = grid->rows + 1;
    if (capacity < rows) {
        resizeArray(grid->cells, rows);
        // A new slot must be null, so that the resize below allocates a row instead of treating
        // leftover bits as one.
        grid->cells[rows - 1] = nullptr;
    }
    grid->rows = rows;
    resizeArray(grid->cells[rows - 1], grid->columns);
    if (grid->columns > 0) std::memcpy(grid->cells[rows - 1], row, sizeof(POINT5D) * size_t(grid->columns));
}

// Releases the contents but not the grid itself, which may be an element of an array, as in
// Free_MAT_MAT.
void Free_Matrice_MAT(MAT* grid) {
    if (!grid) return;
    if (grid->cells)
        for (int32_t r = 0; r < grid->rows; ++r) Free(grid->cells[r]);
    Free(grid->cells);
    grid->cells = nullptr;
    grid->rows = 0;
}

// Takes ownership of the grids array and its rows, which Free_MAT_MAT releases.
MAT_MAT* New_MAT_MAT(int32_t rows, int32_t columns, MAT** grids) {
    MAT_MAT* record = newArray<MAT_MAT>(1);
    record->rows = rows;
    record->columns = columns;
    record->grids = grids;
    return record;
}

MAT_MAT* Creer_MAT_MAT(int32_t rows, int32_t columns) {
    MAT** grids = newArray<MAT*>(rows);
    for (int32_t r = 0; r < rows; ++r) grids[r] = newArray<MAT>(columns);  // zero-filled: every grid empty
    return New_MAT_MAT(rows, columns, grids);
}

void Free_MAT_MAT(MAT_MAT* record) {
    if (!record) return;
    if (record->grids) {
        for (int32_t r = 0; r < record->rows; ++r) {
            // A row without grids is allowed and skipped.
            if (!record->grids[r]) continue;
            for (int32_t c = 0; c < record->columns; ++c) Free_Matrice_MAT(&record->grids[r][c]);
            Free(record->grids[r]);
        }
    }
    Free(record->grids);
    Free(record);
}

// Reads only the first row and first column of grids, so the totals describe the whole record only
// if the other grids agree with them. A record of 2 rows and 3 columns, with grids of 10 rows and
// 5 columns, gives 30 and 10.
void Col_Lig(const MAT_MAT* record, int32_t* rowTotal, int32_t* columnTotal) {
    int32_t rows = 0, columns = 0;
    if (record->rows > 0)
        for (int32_t c = 0; c < record->columns; ++c) rows += record->grids[0][c].rows;
    if (record->columns > 0)
        for (int32_t r = 0; r < record->rows; ++r) columns += record->grids[r][0].columns;
    *rowTotal = rows;
    *columnTotal = columns;
}
