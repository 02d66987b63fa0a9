/* Booleans of polygon meshes: union, intersection and differences of two objects, the interactive boolean in
 * two steps (five parts, then a combination of two), and punches by a profile or a plane. Every object returned
 * is new and owned by the caller (Free_GEN3D); arrays of objects are freed with Free after their objects.
 * Inconsistent geometry raises message 48899 (or 49155 for coplanar faces that do not close) to the host's
 * recovery point, and so does an operand holding a mesh whose body is not sound (see REP3D); the operands are
 * never changed. */
#ifndef DALVEX_BOOLEAN_H
#define DALVEX_BOOLEAN_H

#include <stdint.h>

#include "dalvex/export.h"
#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/** Operation codes of boolGEN3DwithGEN3D2. */
#define BOOL_UNION 0u               /**< A and B together */
#define BOOL_INTERSECTION 1u        /**< the space inside both */
#define BOOL_SECOND_MINUS_FIRST 2u  /**< B without A */
#define BOOL_FIRST_INSIDE 3u        /**< the surface of A inside B (nothing when they do not cross) */
#define BOOL_MERGE 4u               /**< the facets of A and of B in one mesh, nothing intersected */
#define BOOL_FIRST_OUTSIDE 10u      /**< the surface of A outside B (all of A when they do not cross) */
#define BOOL_FIRST_MINUS_SECOND 11u /**< A without B */

/** Indices of the five parts of boolGEN3DwithGEN3D. */
#define BOOL_PART_NONE (-1)
#define BOOL_PART_A_INSIDE_B 0
#define BOOL_PART_B_INSIDE_A 1
#define BOOL_PART_A_OUTSIDE_B 2
#define BOOL_PART_B_OUTSIDE_A 3
#define BOOL_PART_CURVES 4

/** The boolean `code` of objects a and b (meshes, curves or groups of them): a new mesh (or curves for a union of
 *  curves), or NULL when the result is empty or the code unknown. Raises 48899 when the result of two closed
 *  operands would not be closed. */
DALVEX_API GEN3D* boolGEN3DwithGEN3D2(const GEN3D* a, const GEN3D* b, uint32_t code);

/** First step of the interactive boolean: a new array of 5 objects (A inside B, B inside A, A outside B, B outside
 *  A, the intersection curves; NULL for an empty part) and their count in *count, or NULL (count 0) when nothing
 *  can be combined. Where the operands lie on each other (a shared floor, a contact) the faces belong to no part;
 *  boolREP3DdoIT gives them back as its combination needs them. Operands that do not cross give A outside B and
 *  B outside A only, as they are. The caller owns the array and its objects. Must be followed by boolREP3DdoIT. */
DALVEX_API GEN3D** boolGEN3DwithGEN3D(const GEN3D* a, const GEN3D* b, int32_t* count);

/** Second step: the combination of parts i and j (BOOL_PART_* or -1): (2, 3) union, (0, 1) intersection, (1, 2)
 *  A minus B, (0, 3) B minus A, (k, k) or (k, -1) part k alone; a new mesh or NULL (also for (-1, -1) and indices
 *  outside -1..4). When i is not -1 and i or j names the curves, *curves receives them (new, owned by the caller,
 *  NULL when the operands did not cross) and the combination is the other part; (-1, 4) gives the curves as the
 *  combination and leaves *curves alone, as does every other pair. Ends the interactive boolean: a second call
 *  answers NULL. */
DALVEX_API GEN3D* boolREP3DdoIT(int32_t i, int32_t j, GEN3D** curves);

/** Punches target with the ruled tool made from profile (through the target's box): a new NULL-terminated array
 *  of the pieces, per mesh of the target (a group: each member in turn): for a closed mesh the remainder, then the
 *  punched piece; for a closed mesh of which only some facets are selected, the punched piece, then the remainder
 *  welded to the facets that were not selected; for an open mesh the part outside the tool, then the part inside.
 *  NULL when no tool can be made. The caller owns the array and the objects. */
DALVEX_API GEN3D** BoolPunch2REP3D(const GEN3D* target, const GEN3D* profile);

/** Cuts target by the plane through p0, p1 and p2 (a quad in that plane reaching past the target's box, however
 *  near the points lie to each other): a new NULL-terminated array of the pieces, per mesh: the part on the side
 *  that (p1 - p0) x (p2 - p0) points to, then the part behind the plane; the pieces of a closed mesh are closed,
 *  or the cut raises. NULL when the points are collinear (the sine of their angle below 0.0001). The caller owns
 *  the array and the objects. */
DALVEX_API GEN3D** BoolPunchWithPlane(const GEN3D* target, const POINT3D* p0, const POINT3D* p1, const POINT3D* p2);

/** The tool of a punch: profile (a curve, or a group of curves whose tools are united) swept straight along its
 *  normal (a two-point profile: across the top view's working plane) through the target of box `box` and centre
 *  `centre`, closed at both ends for a closed profile. A new mesh owned by the caller, or NULL (fewer than two
 *  points, a straight profile, a two-point profile without a window or with a view plane other than PLANE_XY,
 *  PLANE_XZ or PLANE_YZ, no curve). */
DALVEX_API GEN3D* Boolean_ruled_prepare(const GEN3D* profile, const BOX* box, const POINT3D* centre);

DALVEX_END_DECLS

#endif
