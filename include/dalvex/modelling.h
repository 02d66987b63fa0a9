/* Modelling commands on meshes and polylines: geometric helpers, Bezier smoothing of polylines, extrusion,
 * lofts, repeats and sweeps along paths, slices, arcs, cutting, splitting and thickness. Builders copy their
 * inputs and return new objects the caller frees with Free_GEN3D (arrays of objects: each object, then the array
 * with Free); failure is a NULL result, also for thickness and splitting of a tree holding a mesh whose body is
 * not sound (see REP3D). Allocation failure raises. */
#ifndef DALVEX_MODELLING_H
#define DALVEX_MODELLING_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/* ---------------------------------------------------------------- geometric helpers */

/// Writes to *out the unit tangent of a polyline at point i: the corner's bisector direction, or along the first
/// or last segment at the ends of an open polyline (open non-zero). Returns out.
DALVEX_API POINT3D* Tangente_POINT3D(POINT3D* out, const POINT3D* points, int32_t count, int32_t i, uint8_t open);
/// New array (freed with Free) of the unit tangents of a curve, one per point; NULL for an object without points.
DALVEX_API POINT3D* Tangentes(const GEN3D* curve);
/// Length of the Bezier handle at p, along tangent t, for the cubic arc from p to q that is tangent to t.
DALVEX_API double Tangente_arc(const POINT3D* p, const POINT3D* q, const POINT3D* t);
/// Handle length of a circle arc: 1.3333 * sin(angle) / (sin(angle) + 1) * length.
DALVEX_API double Norme_tg_arc(double length, double angle);
/// Writes to *out the unit slope at s towards t, laid into the plane perpendicular to the normal n. Returns out.
DALVEX_API POINT3D* Pente1(POINT3D* out, const POINT3D* s, const POINT3D* t, const POINT3D* n);
/// Writes to *out the unit tangent at s of the path c, s, t. Returns out.
DALVEX_API POINT3D* Pente2(POINT3D* out, const POINT3D* c, const POINT3D* s, const POINT3D* t);
/// Evaluates a bicubic Bezier net (16 points, row-major 4 x 4) on the (n + 1) x (n + 1) grid of the second
/// Bernstein table (Init_lissage3D). Returns a library buffer, valid until the next call; NULL without a table.
DALVEX_API POINT3D* Carr_B3D(const POINT3D* net);
/// Fills the inner points of the net from its boundary rows, evaluates it on the grid of n steps and writes the
/// grid to out: row 0, row n, column 0 and column n without corners, then the inner rows. The second table is set
/// to n when it holds another step count.
DALVEX_API void Creer_nuage_4(POINT3D* out, POINT3D* net, int32_t n);
/// Replaces the four inner points of a bicubic net by the least-squares solution that flattens the patch's
/// higher-degree terms.
DALVEX_API void Moindre_degre(POINT3D* net);
/// The y values at which a polyline crosses z = c: 1 or 2 values in out (see the manual); out[1] is set to
/// out[0] when no crossing lies on the other side of reference. Returns how many.
DALVEX_API int32_t Get_Y_zcourbe(double c, const POINT3D* points, int32_t count, double reference, float* out);
/// As Get_Y_zcourbe for the plane x = c.
DALVEX_API int32_t Get_Y_xcourbe(double c, const POINT3D* points, int32_t count, double reference, float* out);
/// Plane through a, b, c: *normal and *d with normal . X = d.
DALVEX_API void Make_equation_plan(const POINT3D* a, const POINT3D* b, const POINT3D* c, POINT3D* normal, float* d);
/// New array of vertex normals of a mesh (freed with Free); *edgeFacets receives a new array of the facet count
/// of every edge (1 on a border, 2 inside; freed with Free).
DALVEX_API POINT3D* Calcul_normale_sommets(const GEN3D* mesh, int32_t** edgeFacets);
/// True when two projected points have the same x and y and depths closer than 0.0001.
DALVEX_API bool Equal_proj(const PROJPOINT* a, const PROJPOINT* b);
/// Value at p interpolated between a (at point pa) and b (at point pb) of the screen.
DALVEX_API double Intepole_lum(const PROJPOINT* pa, const PROJPOINT* pb, const PROJPOINT* p, double a, double b);
/// New curve along c2 at the feet of the normals of c1 (c1 lying in a coordinate plane that c2 crosses), or NULL.
DALVEX_API GEN3D* Interpole_C1_on_C2(const GEN3D* c1, const GEN3D* c2);

/* ---------------------------------------------------------------- Bernstein tables and curve smoothing */

/// Adjacency, normals and line continuation of a mesh for smoothing; caller-owned, filled by Init_Topo_param.
typedef struct Topo_param {
    uint8_t normalsGiven;   /**< the caller supplies normals and continuation pairs */
    uint8_t selectedOnly;   /**< smooth only the facets of `selection` */
    uint8_t makeFlags;      /**< build the result's edges and edge flags */
    int32_t level;          /**< subdivisions per edge */
    uint8_t* resultFlags;   /**< 2 bytes per edge of the result */
    int32_t* continuation;  /**< per edge, the point continuing its line through end 0 and end 1; -1 none,
                                 -2 irregular vertex */
    POINT3D* vertexNormals; /**< one per point */
    POINT3D* facetNormals;  /**< one per facet */
    int32_t* selection;     /**< count, then ascending facet numbers */
    int32_t edgeCount, facetCount;
    uint8_t edgeState; /**< 0: creases get state 2, else 1 */
    float creaseAngle; /**< radians */
    int32_t** facetEdges;
    int32_t** edgeFacets;
} Topo_param;

/// Fills the window's first cubic Bernstein table with n - 1 rows (t = 1/n .. (n-1)/n); nothing when it already
/// holds n. Needs gWindow.
DALVEX_API void Init_lissage(int32_t n);
/// Stores n and, for n above 1, refills the window's second Bernstein table. Needs gWindow.
DALVEX_API void Init_lissage3D(int32_t n);
/// Writes the n - 1 inner points of the cubic Bezier with k (4) control points, n of the first table; returns
/// n - 1 (0 and nothing written without a table).
DALVEX_API int32_t Points_Bezier_courbe(const POINT3D* controls, int32_t k, POINT3D* out);
/// Fills the adjacency tables of a mesh and, unless normals are given, its facet and vertex normals and the
/// continuation pairs (reports progress). Free with Free_Topo_param.
DALVEX_API void Init_Topo_param(const GEN3D* mesh, Topo_param* parameters);
/// Frees what Init_Topo_param made and clears those fields.
DALVEX_API void Free_Topo_param(const GEN3D* mesh, Topo_param* parameters);
/// Adjusts the first and last tangents of an open curve of at least 3 points.
DALVEX_API void Ajuster_bornes(POINT3D* tangents, const GEN3D* curve);
/// New array (freed with Free) of a curve smoothed by one cubic Bezier per segment with n steps; NULL for no
/// points or a non-curve. Holds n points per segment, plus the last point of an open curve.
DALVEX_API POINT3D* Lissage3D(const GEN3D* curve, int32_t n);
/// As Lissage3D, honouring the curve's crease records (3 break bytes per edge); *count receives the number of
/// points. NULL for no points or a non-curve.
DALVEX_API POINT3D* Lissage3D_flexible(const GEN3D* curve, int32_t* count, int32_t n);
/// Lissage3D of the polyline of count points (open non-zero: open); the caller keeps its array.
DALVEX_API POINT3D* RLissage(POINT3D* points, int32_t count, uint8_t open, int32_t n);

/* ---------------------------------------------------------------- extrusion, scaling and lofts */

/// Carries a section along a guide polyline that also sets its size (its distance from the section's axis).
/// attach: the section point that runs on the guide, or NULL (a shared point or the nearest edge line).
/// New tree, or NULL (message 99331 in eventerror when the attach point lies on the section centre).
DALVEX_API GEN3D* Extrude_GEN3D(const GEN3D* section, const GEN3D* guide, const POINT3D* attach);
/// Straight extrusion of an object by distance along axis 1 (X), 2 (Y) or 3 (Z), its open sections closed when
/// cap is non-zero. New tree, or NULL (message 99331 when an edge line of the object passes through its centre).
DALVEX_API GEN3D* Extrude(const GEN3D* object, double distance, int32_t axis, uint8_t cap);
/// Lofts the lines (shapes or curves of equal point and edge counts) of each level of a group by quads; mode 1
/// an open sequence, 2 a closed one; *winding receives the quad orientation flag. New tree or NULL.
DALVEX_API GEN3D* Geode(const GEN3D* group, int32_t mode, uint8_t* winding);

/* ---------------------------------------------------------------- three-curve shapes and section lofts */

/// One inserted station of a three-curve shape: its index in the record's station curves, the distance that
/// ranks it (smallest first) and the next node. Nodes are tracked blocks, each freed with Free.
typedef struct PSC_STATION {
    int32_t station;
    float distance;
    struct PSC_STATION* next;
} PSC_STATION;

/// What a three-curve maker records so that Regler_maillage can rebuild its mesh. The caller owns the record
/// (zero it before use) and, afterwards, the station list and the station curves (Free_Array_GEN3D, then Free).
typedef struct infos_psc {
    PSC_STATION* stations; /**< inserted stations sorted by distance, or NULL */
    GEN3D** stationCurves; /**< NULL-terminated: the placed section of every station, in station order */
    uint8_t pointedStart;  /**< the station and width curves meet at their first points: a pointed start */
    uint8_t pointedEnd;    /**< the same at their last points */
    uint8_t winding;       /**< the loft's quad orientation flag (see Geode) */
    uint8_t quarterTurn1;  /**< turn the curves a quarter about axis1 (set by the caller) */
    uint8_t quarterTurn2;  /**< turn the curves a quarter about axis2, before axis1 (set by the caller) */
    int32_t sectionStart;  /**< the section point placed on each station (set by the caller) */
    int32_t axis1, axis2;  /**< AXIS_X, AXIS_Y or AXIS_Z (set by the caller) */
} infos_psc;

/// Shape from three polylines: a copy of section stands on every station of the station curve, its height
/// stretched from the station to the width curve's level and its width matched to the width curve, and the
/// copies are lofted, with pointed or flat ends. Fills infos (stations, station curves, flags); the three curves
/// are turned in place by the quarter turns the record asks for. New shape, or NULL (infos' list and curves
/// then NULL) for a section without height, a width curve without x extent that must be scaled, a station
/// where the section has no usable width, or fewer than two stations.
DALVEX_API GEN3D* Make_forme_psc(infos_psc* infos, GEN3D* width, GEN3D* section, GEN3D* stations);
/// The same for NURBS-driven curves: the section's control polygon is placed on every sample of the station
/// curve (no pointed ends, no caps, only the station curves turned) and the NURBS station curves are lofted by
/// Geode2_Patch_REP3D. New patch mesh, or NULL (also when a curve carries no NURBS curve).
DALVEX_API GEN3D* Make_Forme_Psc_NURBS(infos_psc* infos, const GEN3D* width, const GEN3D* section,
                                       const GEN3D* stations);
/// Rebuilds the mesh of a three-curve shape from its record, leaving out the stations of the first count nodes
/// of its station list. New shape, or NULL when fewer than two stations remain.
DALVEX_API GEN3D* Regler_maillage(infos_psc* infos, int32_t count, const GEN3D* section, const GEN3D* stations);
/// Fills out (an empty curve) with the points of curve and, inside its segments, a point at the x of every
/// reference point met on the way. Returns the list of inserted points (index in out, distance to the nearer
/// segment end) sorted by distance, equal distances in insertion order; NULL when nothing was inserted.
DALVEX_API PSC_STATION* Interpole_X_courbe(const GEN3D* reference, const GEN3D* curve, GEN3D* out);
/// Loft between two polylines after inserting in the second the foot of every point of the first. New shape,
/// or NULL.
DALVEX_API GEN3D* Ortho_Geode_REP3D(const GEN3D* first, const GEN3D* second);
/// Raises the degree of the patches of section lofts by 1 (2 at load).
DALVEX_API void AugmenterDegreInter(void);
/// Lowers the degree of the patches of section lofts by 1, never below 1; returns it.
DALVEX_API int32_t BaisserDegreInter(void);
/// Reverses curve in place when it runs against previous: two closed curves by their normals, two open ones
/// by their ends. Nothing for an open and a closed curve.
DALVEX_API void Ajuster_courbes(const GEN3D* previous, GEN3D* curve);
/// Lofts a NULL-terminated array of section curves, orienting them in place first (mode 1: the last normal
/// opposes the one before; keep[i] = 2 keeps curve i as it is). Sections with a NURBS curve give a patch mesh
/// of the current loft degree (seams: one restart point per section, or NULL); polylines are resampled to the
/// largest point count and lofted by quads. New shape, or NULL for fewer than two curves or curves that do not
/// match.
DALVEX_API GEN3D* Construit_geode(GEN3D** curves, const POINT3D* seams, int32_t mode, const int32_t* keep);

/* ---------------------------------------------------------------- repeats and sweeps */

/// Copies of object translated onto every point of a path polyline (ref goes onto each point), growing to
/// scale times its size at the path's end (relative: factors multiply), or onto the facet centres of a mesh
/// path. columns: regroup the copies of a group object by shape. New group.
DALVEX_API GEN3D* Repeat_On_GEN3D(const GEN3D* object, const GEN3D* path, const POINT3D* ref, double scale,
                                  uint8_t relative, uint8_t columns);
/// New group holding, for every shape j of copies[0], the group of shape j of every copy in order (a single
/// member stays ungrouped). The caller keeps the copies.
DALVEX_API GEN3D* LineArrayToColumnGroup(GEN3D* const* copies, int32_t count);
/// Copies of object along a path curve, each turned to follow the path (flags: 0x2 mitre, 0x4 frame, 0x10
/// follow; type 1-3 the reference axis, 5 and above osculating planes), or set on the facets of a mesh path
/// along their normals (sizeMode 1 total, 2 least, 3 largest, 4 start facet area as reference). start: the path
/// index the object stands at (-1: find it); relative has no effect. New tree.
DALVEX_API GEN3D* Orient_On_GEN3D(const GEN3D* object, const GEN3D* path, const POINT3D* ref, int32_t flags,
                                  int32_t start, int32_t type, double scale, int32_t sizeMode, const int32_t* facet,
                                  const POINT3D* direction, uint8_t relative, uint8_t columns);
/// Sweeps a section along a path (flags 0 plain translation, else as Orient_On_GEN3D), growing to scale times
/// its size at the end; new tree or NULL.
DALVEX_API GEN3D* Sweep_GEN3D(const GEN3D* section, const GEN3D* path, uint8_t flags, double scale);

/* ---------------------------------------------------------------- double profiles */

/// Sweeps section along rail1 while turning and stretching it so that it spans the gap to rail2 at every rail
/// point (scaleMode 0 per axis, 1 uniform; flags 0 translated copies, else Orient_On_GEN3D flags). The inputs
/// are not changed. New loft, or NULL when the section does not touch both rails (or touches both only at its
/// centre), or when its two touching points coincide.
DALVEX_API GEN3D* Double_profile_prepare(const GEN3D* section, const GEN3D* rail1, const GEN3D* rail2,
                                         int32_t scaleMode, int32_t flags);

/* ---------------------------------------------------------------- free-hand axes and slices */

/// Chooses the free-hand axes from the given coordinates of point (-32000.0 unset), the top view or the
/// reference polyline (useCurve). False, outputs unwritten, when no choice is possible.
DALVEX_API bool initFreeHandAxes(const POINT3D* point, int32_t* first, int32_t* second, int32_t* fixed,
                                 int32_t* firstIndex, uint8_t useCurve, const POINT3D* points, int32_t count);
/// Counts in the ring the host wrote into the spare room of a slice mesh, joining it to the previous ring by
/// quads (edges taken from slice); *winding is set by the second ring. Makes room for a further ring.
DALVEX_API void addSlice(GEN3D* mesh, const GEN3D* slice, uint8_t* winding);
/// Removes the last ring of a slice mesh (none when only ring 0 is left); returns the change of the facet
/// count.
DALVEX_API int32_t subSlice(GEN3D* mesh, const GEN3D* slice);

/* ---------------------------------------------------------------- arcs */

/// Fillet of radius in the corner between dir1 and dir2: new array (freed with Free) of 2n + 1 points (2 when n
/// is 0); control receives the 4 Bezier control points.
DALVEX_API POINT3D* Creer_Arc_sp(const POINT3D* corner, double radius, const POINT3D* dir1, const POINT3D* dir2,
                                 int32_t n, POINT3D* control);
/// The 2n - 1 inner points of the cubic arc of the circle from p1 to p2 (new array, freed with Free); NULL for
/// n < 1 or coincident ends.
DALVEX_API POINT3D* Creer_Arc_cercle(const POINT3D* centre, const POINT3D* p1, const POINT3D* p2, double radius,
                                     int32_t n);
/// The 2n + 1 samples (2 when n is 0) of the rational arc through the corner from p0 to p2 (new array, freed
/// with Free). r is not read.
DALVEX_API POINT3D* Creer_Arc(const POINT3D* p0, const POINT3D* corner, const POINT3D* p2, double r, int32_t n);
/// Arc between the line (p, dir) and the ends centre + a, centre + b: new array of 2n + 1 points (2 when n is
/// 0), or NULL when dir is nearly perpendicular to b or the system is singular.
DALVEX_API POINT3D* Creer_Arc_scercle(const POINT3D* p, const POINT3D* dir, const POINT3D* a, const POINT3D* b,
                                      double radius, int32_t n);
/// Appends the arc (a, b, first inner point index) to rows[row] (count, then triples), reallocating the row.
DALVEX_API void Put_arc_facs(int32_t row, int32_t a, int32_t b, int32_t first, int32_t** rows);
/// Looks up the arc between a and b in rowsB[row] (second non-zero) or rowsA[row]; writes its m inner point
/// indices to out[1..m]. 1 when found, else 0.
DALVEX_API int32_t Get_Arc(uint8_t second, int32_t row, int32_t a, int32_t b, int32_t* out, int32_t** rowsA,
                           int32_t** rowsB, int32_t m);

/* ---------------------------------------------------------------- cut, split and thickness */

/// Cuts objects by the plane through p0, p1, p2: new NULL-terminated array of new pieces (a group member's pieces
/// grouped). Curves give open pieces (an uncut curve one piece, a closed one a closed copy); shapes the pieces of
/// BoolPunchWithPlane; cameras and spots nothing. NULL when nothing gives a piece.
DALVEX_API GEN3D** Couper(const GEN3D* object, const POINT3D* p0, const POINT3D* p1, const POINT3D* p2);
/// New NULL-terminated array of the edge-connected parts of a mesh (groups: of every member), in the order of
/// each part's first facet; NULL for anything but shapes.
DALVEX_API GEN3D** Split_GEN3D(const GEN3D* object);
/// The parts of Split_GEN3D as one new group (a single part alone), or NULL.
DALVEX_API GEN3D* Split_Group_GEN3D(const GEN3D* object);
/// Thickness. A curve gives its offset curve by thickness in its plane (mode 0) or a tube of `sides` sides and
/// diameter thickness (other modes; normals[0], when given, the start plane's normal). A mesh gives an offset
/// surface along its vertex normals, or in mode 1 the closed shell between the mesh and its offset (wound
/// outward for a positive thickness); normals/borders: vertex normals and per-edge facet counts, or NULL to
/// compute them. Groups give a group of their members' results; cameras and spots a copy. New tree, or NULL
/// for a curve of one point or a tube of fewer than 3 sides.
DALVEX_API GEN3D* Thick_REP3D(const GEN3D* object, double thickness, uint32_t sides, int32_t mode,
                              const POINT3D* normals, const int32_t* borders);
/// Thick_REP3D with the normals computed.
DALVEX_API GEN3D* Thick_GEN3D(const GEN3D* object, double thickness, uint32_t sides, int32_t mode);

DALVEX_END_DECLS

#endif
