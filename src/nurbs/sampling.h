// Internal curve samplers shared by the exported ones, the length measures and the shapes.
#pragma once

#include "nurbs/nurbs_internal.h"

namespace dalvex::nurbs {

/// Appends samples to a table with geometric growth; the array is trimmed to its count when the writer ends.
class TableWriter {
  public:
    explicit TableWriter(TAB* table) : table_(table), capacity_(table->count) {}
    ~TableWriter();
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;
    void append(const POINT3D& q, double t) {
        if (table_->count == capacity_) grow();
        table_->samples[table_->count++] = {q.x, q.y, q.z, float(t)};
    }
    void finish();

  private:
    void grow();
    TAB* table_;
    int32_t capacity_;
};

/// Samples [u0, u1] as lying in `span`: equal steps (at least 0.001), the end when asked. With recordKnots the
/// first and end samples are also the curve's points at knots span and span + 1.
void sampleInterval(NURBS* curve, double u0, double u1, int32_t span, int32_t steps, TableWriter& out, bool withEnd,
                    bool recordKnots);
/// Samples the whole span `span`.
void sampleSpan(NURBS* curve, int32_t span, int32_t steps, TableWriter& out, bool withEnd);
/// Samples spans max(first, p) .. last; the curve's end is added on span n - 1.
void sampleSpans(NURBS* curve, int32_t first, int32_t last, int32_t steps, TableWriter& out);
/// Samples [u0, u1] across spans s0 .. s1, every piece with its end.
void sampleBetween(NURBS* curve, double u0, int32_t s0, double u1, int32_t s1, int32_t steps, TableWriter& out);

}  // namespace dalvex::nurbs
