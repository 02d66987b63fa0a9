// The u and v polylines record that the host fills and frees; the library only keeps it.
#include <cstring>

#include "dalvex/memory.h"
#include "dalvex/surfaces.h"

namespace {

// Copies the struct but not its points array, which from then on is freed with the record. The
// same array must therefore not be appended twice or freed by the host.
void appendLine(LINE_UV*& lines, int32_t& count, const LINE_UV* line) {
    lines = static_cast<LINE_UV*>(Realloc(lines, int32_t(sizeof(LINE_UV)) * (count + 1)));
    lines[count++] = *line;
}

void freePoints(LINE_UV* lines, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        Free(lines[i].points);
        lines[i] = {0, nullptr};
    }
}

LINE_UV* emptyLines(int32_t count) {
    if (count <= 0) return nullptr;
    auto* lines = static_cast<LINE_UV*>(Alloc(count, int32_t(sizeof(LINE_UV))));
    // Zeroed lines have no points and a null array, so a record can be reset or freed before the
    // host fills it.
    std::memset(lines, 0, sizeof(LINE_UV) * size_t(count));
    return lines;
}

}  // namespace

extern "C" {

// The requested lines exist at once as empty entries, and appending goes after them: with uCount =
// 3 the first added u line lands at index 3.
LINES_UV* New_LINES_UV(int32_t uCount, int32_t vCount) {
    auto* record = static_cast<LINES_UV*>(Alloc(1, int32_t(sizeof(LINES_UV))));
    *record = {0, nullptr, 0, nullptr};
    record->uLines = emptyLines(uCount);
    record->uCount = uCount > 0 ? uCount : 0;
    record->vLines = emptyLines(vCount);
    record->vCount = vCount > 0 ? vCount : 0;
    return record;
}

void Ajouter_Line_U(const LINE_UV* line, LINES_UV* record) {
    if (line && record) appendLine(record->uLines, record->uCount, line);
}

void Ajouter_Line_V(const LINE_UV* line, LINES_UV* record) {
    if (line && record) appendLine(record->vLines, record->vCount, line);
}

void Reset_LINES_UV(LINES_UV* record) {
    if (!record) return;
    freePoints(record->uLines, record->uCount);
    freePoints(record->vLines, record->vCount);
    // The line arrays themselves stay allocated for later appends or Free_LINES_UV.
    record->uCount = record->vCount = 0;
}

void Free_LINES_UV(LINES_UV* record) {
    if (!record) return;
    // Must come first, since the points are reached through the line arrays freed next.
    Reset_LINES_UV(record);
    Free(record->uLines);
    Free(record->vLines);
    Free(record);
}

}  // extern "C"
