// The refresh of NURBS-driven shapes in place: after their control points moved, the points of every curve or
// mesh of a tree that owns a record are sampled again at the same counts.
#include "dalvex/nurbs.h"
#include "dalvex/scene.h"

namespace {

// Curve points at the knots p .. n, as the sampling of the curve leaves them.
void updateKnotPoints(NURBS& curve) {
    if (curve.knotPoints == nullptr) return;
    const int32_t p = curve.degree, n = curve.controlCount;
    for (int32_t i = p; i < n && i < curve.knotCount; ++i) Calcul_Point_Noeud(&curve, i, &curve.knotPoints[i]);
    if (n >= 1 && n < curve.knotCount) Calcul_Point_Segment_NURBS(&curve, n - 1, curve.knots[n], &curve.knotPoints[n]);
}

void refreshCurve(GEN3D& object) {
    REP3D& mesh = object.mesh;
    TAB* table = Calcul_NURBS_Par_Segments(mesh.nurbs, mesh.uCount);
    const int32_t count = table == nullptr ? 0 : (table->count < mesh.pointCount ? table->count : mesh.pointCount);
    for (int32_t i = 0; i < count; ++i)
        mesh.points[i] = {table->samples[i].x, table->samples[i].y, table->samples[i].z};
    if (Est_Ferme(mesh.nurbs))
        object.flags &= ~GEN3D_OPEN;
    else
        object.flags |= GEN3D_OPEN;
    updateKnotPoints(*mesh.nurbs);
    Free_TAB(table);
}

void refreshMesh(GEN3D& object) {
    REP3D& mesh = object.mesh;
    MAT grid;
    Init_MAT(&grid);
    Calcul_Whole_Patch_NURBS(&grid, mesh.patch, mesh.uCount, mesh.vCount);
    int32_t at = 0;
    for (int32_t r = 0; r < grid.rows; ++r)
        for (int32_t c = 0; c < grid.columns && at < mesh.pointCount; ++c, ++at)
            mesh.points[at] = {grid.cells[r][c].x, grid.cells[r][c].y, grid.cells[r][c].z};
    if (Est_Ferme_Patch(mesh.patch))
        object.flags &= ~GEN3D_OPEN;
    else
        object.flags |= GEN3D_OPEN;
    Free_Matrice_MAT(&grid);
}

bool refresh(GEN3D* object, void*) {
    if (object->mesh.nurbs != nullptr)
        refreshCurve(*object);
    else if (object->mesh.patch != nullptr)
        refreshMesh(*object);
    return false;
}

}  // namespace

extern "C" DALVEX_API bool Update_Forme(GEN3D* object) {
    if (object != nullptr) Search_Group_REP3D(object, refresh, nullptr);
    return false;
}
