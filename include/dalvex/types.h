/* The records that every part of DALVEX, the host and the plug-in tools share: points, boxes, matrices, the scene
 * object and its bodies, the NURBS records and their sample tables, and the host's window, preferences, tool
 * context and application records. Fields lie in the stated order; a field that holds a pointer or a handle is as
 * wide as a pointer. */
#ifndef DALVEX_TYPES_H
#define DALVEX_TYPES_H

#include "dalvex/export.h"
#include "dalvex/platform.h"

DALVEX_BEGIN_DECLS

/* ---------------------------------------------------------------- points, edges, boxes, matrices */

/** A point or vector in world units. Two points are equal when each coordinate differs by less than 0.0001. */
typedef struct POINT3D {
    float x, y, z;
} POINT3D;

/** A point with a fourth value: the curve parameter of a sample, or the weight of a control or Bezier point. */
typedef struct POINT4D {
    float x, y, z, t;
} POINT4D;

/** A sampled patch point with the (u, v) parameters at which it was computed. */
typedef struct POINT5D {
    float x, y, z, u, v;
} POINT5D;

/** An edge: two indices into a point array. (a, b) and (b, a) are different edges for comparisons. */
typedef struct EDGE {
    int32_t first, second;
} EDGE;

/** An integer screen point in pixels, y growing downwards. */
typedef struct SCREENPOINT {
    int32_t x, y;
} SCREENPOINT;

/** A projected point: integer screen position and depth. */
typedef struct PROJPOINT {
    int32_t x, y;
    float depth;
} PROJPOINT;

/** A screen point before rounding: x, y in pixels and the depth. */
typedef struct SCREENPOINTF {
    float x, y, depth;
} SCREENPOINTF;

/** An axis-aligned box. The empty box has every minimum at 3.4028235e38 and every maximum at -3.4028235e38. Its
 *  corners are numbered 0 (xmin, ymax, zmax), 1 (xmax, ymax, zmax), 2 (xmax, ymax, zmin), 3 (xmin, ymax, zmin),
 *  4 (xmin, ymin, zmax), 5 (xmax, ymin, zmax), 6 (xmax, ymin, zmin), 7 (xmin, ymin, zmin). */
typedef struct BOX {
    float xmin, xmax, ymin, ymax, zmin, zmax;
} BOX;

/** A screen rectangle; a point is inside when xmin <= x < xmax and ymin <= y < ymax. */
typedef struct BOITE_2D {
    int16_t xmin, ymin, xmax, ymax;
} BOITE_2D;

/** A 4x4 matrix in the row-vector convention: a point is multiplied from the left, the translation lies in the
 *  last row. */
typedef struct MATRIX44 {
    double m[4][4];
} MATRIX44;

/** Coordinate or normal component that has no value. */
#define NO_COORD (-32000.0f)

/** Working planes and axes. */
enum { PLANE_XY = 4, PLANE_XZ = 5, PLANE_YZ = 6 };
enum { AXIS_X = 1, AXIS_Y = 2, AXIS_Z = 3 };

/* ---------------------------------------------------------------- NURBS records and sample tables */

/** A rational B-spline curve. It owns its four arrays. Knot count is always controlCount + degree + 1. */
typedef struct NURBS {
    int32_t degree;       /**< p, at most 9 */
    int32_t controlCount; /**< n */
    int32_t knotCount;    /**< m = n + p + 1 */
    double* knots;        /**< m non-decreasing values */
    double* weights;      /**< n weights */
    POINT3D* controls;    /**< n control points */
    POINT3D* knotPoints;  /**< m points: entry k is the curve point at knot k (entries p to n are meaningful) */
} NURBS;

/** A rational B-spline surface. Control point (i, j) is entry j of row i: i runs along u, j along v. The record
 *  owns every row and array. */
typedef struct Patch_NURBS {
    int32_t degreeU, degreeV;
    int32_t rowCount;   /**< nu: control rows along u */
    int32_t rowLength;  /**< nv: control points per row, along v */
    int32_t knotCountU; /**< nu + pu + 1 */
    int32_t knotCountV; /**< nv + pv + 1 */
    double* knotsU;
    double* knotsV;
    double** weights;   /**< nu rows of nv weights */
    POINT3D** controls; /**< nu rows of nv control points */
} Patch_NURBS;

/** A table of curve samples (x, y, z, parameter). */
typedef struct TAB {
    int32_t count;
    POINT4D* samples;
} TAB;

/** A grid of patch samples: rows of `columns` points each. */
typedef struct MAT {
    int32_t columns;
    int32_t rows;
    POINT5D** cells;
} MAT;

/** A grid of sample grids, one `MAT` per pair of patch spans (rows along u, columns along v). */
typedef struct MAT_MAT {
    int32_t rows;
    int32_t columns;
    MAT** grids;
} MAT_MAT;

/* ---------------------------------------------------------------- the scene object */

/** Kind bits: exactly one is set in a scene object's flags. */
#define GEN3D_KIND_MASK 0xd280u
#define GEN3D_SPOT 0x80u
#define GEN3D_CAMERA 0x200u
#define GEN3D_GROUP 0x1000u
#define GEN3D_SHAPE 0x4000u
#define GEN3D_CURVE 0x8000u

/** Status bits. */
#define GEN3D_VISIBLE 0x1u
#define GEN3D_PARTLY_VISIBLE 0x2u
#define GEN3D_OUTSIDE 0x4u
#define GEN3D_OPEN 0x8u
#define GEN3D_CTRL_POINTS 0x10u
#define GEN3D_SHOWN 0x20u
#define GEN3D_PROJECT_POINTS 0x100u

/** Selection mark bits of a point. */
#define OCCUR_SELECTED 0x1u
#define OCCUR_VISITED 0x2u

/** The selection of a shape or curve: the number of selected points and one mark byte per selectable point
 *  (NULL until something is selected). */
typedef struct OCCUR {
    int32_t count;
    uint8_t* marks;
} OCCUR;

/** A keyed, reference-counted data block of a scene object (untracked memory). */
typedef struct STAMP {
    int32_t key1, key2; /**< four-character codes */
    int32_t length;     /**< payload bytes */
    uint32_t created;   /**< clock ticks at creation */
    int32_t refCount;   /**< one per stamp array holding the block */
    unsigned char payload[];
} STAMP;

/** The mesh body of shapes (polygon meshes) and curves (polylines). Every array is owned by the object and comes
 *  from the tracked allocator. A body is sound when no count is negative, each array holds its count, the facet
 *  list holds facetCount entries of at least one side, every facet index and edge end names one of its
 *  points and every coordinate is a finite number. The builders keep a body sound; the functions that read facets
 *  or edges refuse a body that is not (a host that writes bodies itself, from an imported file, may make one), as
 *  their declarations say. */
typedef struct REP3D {
    int32_t pointCount;
    int32_t edgeCount;
    int32_t facetCount;
    POINT3D* points;
    EDGE* edges;
    uint8_t* breaks;         /**< per edge 2 bytes, or 3 when uCount is non-zero */
    int32_t facetListLength; /**< ints in `facets` */
    int32_t* facets;         /**< per facet: side count n, then n point indices */
    PROJPOINT* projected;    /**< one per point */
    OCCUR selection;
    NURBS* nurbs;       /**< owned curve, or NULL */
    Patch_NURBS* patch; /**< owned patch, or NULL */
    int32_t pointsPerRow;
    int32_t uCount; /**< samples per span, or subdivision level of a smoothed mesh */
    int32_t vCount;
    POINT3D frame[5]; /**< local frame: origin, tips of the X, Y and Z axes, and one more point */
} REP3D;

/** The body of a camera. */
typedef struct CAMERA3D {
    POINT3D eye;
    POINT3D target;
    float one;     /**< 1.0 at birth */
    POINT3D third; /**< distance to the target: icon radius; direction: icon roll */
    int32_t selectedCount;
    uint8_t marks[3]; /**< eye, target, third point */
} CAMERA3D;

/** The body of a spot: the camera's fields, then its own. */
typedef struct SPOT3D {
    POINT3D position;
    POINT3D aim;
    float one;
    POINT3D third;
    int32_t selectedCount;
    uint8_t marks[3];
    float extra[3];       /**< 1.0 at birth, not interpreted */
    int32_t type;         /**< 1 to 4 */
    int32_t five, oneInt; /**< 5 and 1 at birth, not interpreted */
} SPOT3D;

/** A scene object: shape, curve, group, camera or spot. Made only by `Init_GEN3D`. */
typedef struct GEN3D {
    uint32_t flags;
    int32_t id;
    uint32_t created;   /**< clock ticks of 1/60 s, strictly increasing over all objects */
    uint32_t modified;  /**< set again by Touch_GEN3D */
    struct GEN3D* next; /**< next sibling within a group */
    STAMP** stamps;     /**< NULL-terminated array of stamp blocks, or NULL */
    uint8_t colorIndex;
    uint8_t modelByte;
    uint8_t color[3]; /**< R, G, B */
    char name[23];
    POINT3D centre;
    BOX selectionBox;
    BOX box;
    float depthStep;
    float minDepth;
    union {
        REP3D mesh;               /**< shapes and curves */
        struct GEN3D* firstChild; /**< groups */
        CAMERA3D camera;
        SPOT3D spot;
    };
} GEN3D;

/* ---------------------------------------------------------------- the host's records */

/** The memory manager's tracking table (opaque). */
typedef struct GarbyTable GarbyTable;

/** Events of the change notification. */
#define NOTIFY_CREATED 1
#define NOTIFY_DELETED 2
#define NOTIFY_CHANGED 4

/** One event of the change notification. */
typedef struct NOTIFYEVENT {
    int32_t kind;
    int32_t id;
    uint32_t modified;
    uint32_t flags;
} NOTIFYEVENT;

/** A window's notification state (owned by the library). */
typedef struct NOTIFYSTATE NOTIFYSTATE;

/** The camera of a window; see `dalvex/view.h`. */
typedef struct VIEW VIEW;

/** The host's record of its catalogue directory. */
typedef struct CATALOGUE {
    int32_t notEntered; /**< non-zero: the catalogue directory is not entered */
    int32_t reserved[2];
    char* directory; /**< directory path */
} CATALOGUE;

/** The host's mouse state of a window (the host's own record; `winGetMouse` returns its address). */
typedef struct WINMOUSE {
    int32_t x, y;
    int32_t buttons;
    int32_t modifiers;
} WINMOUSE;

/** The host's window record, published through `gWindow`. A window filled with zeros is safe to start from. The
 *  host may embed it at the start of a larger record of its own. */
typedef struct WINDOW {
    int32_t sceneCount;
    GEN3D** scene; /**< NULL-terminated array of top-level objects, NULL when empty */
    GEN3D* current;
    CATALOGUE* catalogue;
    uint8_t nurbsMode;
    GEN3D** registry;  /**< every live object of the window (untracked) */
    int32_t viewCount; /**< at most 8 */
    VIEW* views;       /**< 8 records, allocated at the first push */
    WINMOUSE mouse;
    int32_t decorCount;
    GEN3D** decor;
    GEN3D** templates; /**< display meshes: 0 camera, 1 to 3 spot types 1 to 3 (type 4 uses 3) */
    int32_t unitCache;
    float* bernstein; /**< (steps - 1) rows of 4 cubic Bernstein weights */
    int32_t bernsteinSteps;
    float* bernstein3D; /**< the second table, same layout */
    int32_t bernstein3DSteps;
    uint8_t palette[256][3];
    uint8_t rampBase;
    int32_t rampCount;
    int32_t rampLength;
    uint32_t changeDate;
    POINT3D planeFrame[3]; /**< a world direction, the centre, the working plane's direction */
    float worldScale;      /**< 0 counts as 1 */
    void** pending;        /**< blocks owned by the window, freed by notifyExit */
    NOTIFYSTATE* notify;
} WINDOW;

/** Length units, language codes and other values of the preferences record are described by their families. A
 *  preferences record filled with zeros is safe to start from. The host may embed it at the start of a larger
 *  record; the preferences file stores the whole record. */
typedef struct PREFS {
    int16_t lengthUnit;
    int16_t unitPrecision; /**< 0 to 4 */
    int16_t angleUnit;
    char currentDirectory[256];
    int32_t language;        /**< 0 American, 1 French, 2 Spanish, 3 Japanese */
    int32_t movieRate;       /**< frames per second */
    int32_t movieQuality;    /**< 0 to 100 */
    int32_t movieCompressor; /**< four-character code */
    uint8_t smoothByAngle;
    double smoothAngle; /**< degrees */
} PREFS;

/** A tool context (`gTargetContext`, `gTopContext`). The host may embed it at the start of a larger record. */
typedef struct TOOLCONTEXT {
    int32_t toolId;
    void* renderOptions;
    GarbyTable* garbage; /**< the tool's tracking table */
    uint32_t flags;      /**< TOOLCONTEXT_RENDER_OPTIONS */
} TOOLCONTEXT;

/** The context carries render options. */
#define TOOLCONTEXT_RENDER_OPTIONS 0x10u

/** The host's application record (`gZorvi`). */
typedef struct ZORVIAPP {
    int32_t windowCount;
    int32_t* windowIds;
} ZORVIAPP;

/** The host's record of a tool, as `_DVEX_extFindToolById` returns it. */
typedef struct TOOLRECORD {
    const char* name;
    const char* modulePath; /**< or NULL */
    DVX_MODULE instance;
} TOOLRECORD;

/** A numbered message: (number << 8) | kind. */
typedef int32_t MessageId;

DALVEX_END_DECLS

#endif
