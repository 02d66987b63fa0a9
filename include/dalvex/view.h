/* The camera of a window and what depends on it: the view record and the window's view stack, camera moves and
 * framing, projection of points and object trees to the screen and back, picking of the point nearest to the
 * eye, the accessors of the current window and view, and the axes of the working plane. Every function works on
 * the current view: the top of the view stack of `gWindow`. A call that allocates raises when memory runs out (see
 * dalvex/memory.h); every other failure is answered as its declaration says. */
#ifndef DALVEX_VIEW_H
#define DALVEX_VIEW_H

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/** Orthographic orientations, named for the horizontal direction of the line of sight: level views (1 to 4)
 *  and views that look mostly up or down (11 to 14). */
enum {
    VIEW_ALONG_MINUS_Z = 1,
    VIEW_ALONG_PLUS_X = 2,
    VIEW_ALONG_PLUS_Z = 3,
    VIEW_ALONG_MINUS_X = 4,
    VIEW_VERTICAL_MINUS_Z = 11,
    VIEW_VERTICAL_PLUS_X = 12,
    VIEW_VERTICAL_PLUS_Z = 13,
    VIEW_VERTICAL_MINUS_X = 14
};

/** Camera moves of `Move3D`. */
enum {
    MOVE3D_ORBIT_LEFT = 1,   /**< perspective only: orbit about the vertical through the target */
    MOVE3D_ORBIT_RIGHT = 2,  /**< perspective only: the other way */
    MOVE3D_RAISE = 3,        /**< perspective only: the eye climbs its vertical circle by pi/16 */
    MOVE3D_LOWER = 4,        /**< perspective only: the eye goes down by pi/16 */
    MOVE3D_FROM_MINUS_X = 5, /**< the eye goes to -x of the target at the same distance */
    MOVE3D_FROM_PLUS_X = 6,
    MOVE3D_FROM_MINUS_Z = 7,
    MOVE3D_FROM_PLUS_Z = 8,
    MOVE3D_TOP = 9,       /**< the eye goes above the target */
    MOVE3D_DOLLY_IN = 10, /**< the eye moves a step towards the target */
    MOVE3D_DOLLY_OUT = 11,
    MOVE3D_PAN_LEFT = 12, /**< eye and target move sideways together */
    MOVE3D_PAN_RIGHT = 13,
    MOVE3D_PAN_DOWN = 14, /**< eye and target move up or down the screen together */
    MOVE3D_PAN_UP = 15,
    MOVE3D_QUARTER_TURN = 16,      /**< the view turns to the next axis: -z, +x, +z, -x */
    MOVE3D_QUARTER_TURN_BACK = 17, /**< the other way: -z, -x, +z, +x */
    MOVE3D_LEVEL = 18,             /**< the eye goes to the target's height, same distance */
    MOVE3D_TOP_OR_LEVEL = 19       /**< top view when looking down or level, else level view */
};

/** Feedback colour codes of the working-plane axes. */
enum { FEEDBACK_X = 11, FEEDBACK_Y = 0x11, FEEDBACK_Z = 0x10 };

/** The camera of a window. Fields lie in this order. The view's basis is the unit view direction, the right axis
 *  and the down axis (view direction x right: eye-space y grows towards the bottom of the screen). */
struct VIEW {
    double reserved1[9];
    double right[3];     /**< unit, horizontal: normalise(-F.z, 0, F.x) */
    double down[3];      /**< F x right */
    double direction[3]; /**< F: unit vector from eye to target */
    double reserved2[3];
    double nearDistance;     /**< perspective clipping plane (0.1) */
    double clipPoint[3];     /**< scratch of the segment clipper */
    double lastProjected[3]; /**< eye-space x, y, scaled depth (perspective) or truncated screen x, y, depth */
    double reserved3;
    double stepFactor;         /**< fraction of the eye-target vector moved by one dolly step (0.1) */
    double horizontalDistance; /**< horizontal eye-target distance, at least 0.0001 */
    double distance;           /**< eye-target distance, at least 0.0001 */
    double horizontalStep[2];  /**< x and z of a horizontal step along the view */
    double dollyStep[3];       /**< step factor x speed x (target - eye) */
    double orbitCosine;        /**< cos(pi/16) */
    double orbitSine;          /**< sin(pi/16) */
    double eyeToTarget[3];     /**< target - eye, refreshed by every move */
    double fullViewport[2];    /**< width, height */
    double viewport[2];        /**< width W, height H in pixels */
    double viewportOrigin[2];  /**< 0, 0 */
    double viewportCentre[2];  /**< W / 2, H / 2 */
    POINT3D eye;
    POINT3D target;
    POINT3D up;               /**< (0, 1, 0); kept, not read by the libraries */
    double perspectiveFactor; /**< multiplies the eye-space depth (0.6) */
    uint8_t looksVertical;    /**< 1 when the view looks mostly up or down */
    uint8_t front;            /**< 1 when the horizontal part of the view direction lies mostly along z */
    int32_t orientation;      /**< VIEW_ALONG_MINUS_Z ... VIEW_VERTICAL_MINUS_X */
    uint8_t perspective;      /**< 1 perspective, 0 orthographic */
    double orthoScale;        /**< pixels per world unit in orthographic views */
    int32_t plane;            /**< working plane: PLANE_XY, PLANE_XZ or PLANE_YZ */
    int32_t verticalAxis;     /**< axis shown vertically: AXIS_X, AXIS_Y or AXIS_Z */
    int32_t horizontalAxis;   /**< axis shown horizontally */
    uint32_t timeStamp;       /**< clock ticks at the last Init_view */
};

/* ---------------------------------------------------------------- the view stack and the camera */

/** Pushes a view on the current window's stack (made, untracked, at the first push) and returns it: a copy of
 *  the view below it, or a zero-filled record on an empty stack, to be filled with New_view. NULL without a
 *  window or when the stack already holds 8 views. */
DALVEX_API VIEW* PUSH_VIEW(void);
/** Pops the current view; returns the new current view, or NULL when the stack is empty (it is then freed) or
 *  was empty already. */
DALVEX_API VIEW* PULL_VIEW(void);
/** The current view of the current window; NULL without window or without a stack. */
DALVEX_API VIEW* GET_VIEW(void);
/** Fills the current view with a copy of model, or with the default camera when model is NULL (eye
 *  (-90, 230, 450), target (0, 50, 0), perspective), sets its viewport to width x height pixels and derives the
 *  rest (Init_view). */
DALVEX_API void New_view(int32_t width, int32_t height, const VIEW* model);
/** Recomputes the current view's basis, classification (working plane, orientation, screen axes) and, in
 *  orthographic mode, the scale that shows the same width at the target as the perspective view. */
DALVEX_API void Init_view(void);
/** Frames an array of objects: the target goes to the centre of their box and the eye follows, at 3.535 times
 *  the box's largest extent from the target. A NULL array restores the default view. Objects without points
 *  change nothing; a box of zero extent keeps the eye's distance. */
DALVEX_API void Make_recul(GEN3D** objects);
/** One camera move of the current view (MOVE3D_...). Other kinds do nothing; the orbits and the raise and lower
 *  moves do nothing in orthographic views. */
DALVEX_API void Move3D(int32_t kind);
/** Move3D scaled by speed: steps, orbit angles and pans are multiplied by it (the raise and lower moves keep
 *  their step). */
DALVEX_API void SlowMove3D(int32_t kind, double speed);
/** World units per pixel at the current view's target; 0 without a current view or with an empty viewport. */
DALVEX_API double Rapport_2D_3D(void);

/* ---------------------------------------------------------------- projection and picking */

/** Projects a world point with the current view into a screen point (pixels and depth); also stored in the
 *  view's last projected point. In perspective a point in the eye's plane gets depth +0.0001. */
DALVEX_API void Project_world(const POINT3D* point, SCREENPOINTF* out);
/** As Project_world, the screen position truncated toward zero (and held within the int range); returns out. */
DALVEX_API PROJPOINT* Project_POINT3D(PROJPOINT* out, const POINT3D* point);
/** Projects an edge and clips it to the view: returns a buffer of two projected points (a's, then b's) for the
 *  visible part, or NULL when nothing of it is visible. The buffer belongs to the library and is overwritten by
 *  the next call. */
DALVEX_API PROJPOINT* Project_vertex(const POINT3D* a, const POINT3D* b);
/** The point of the plane X = x that projects to the screen point (sx, sy), clamped to the viewport; returns
 *  out. Undefined for a plane that contains the line of sight. */
DALVEX_API POINT3D* Inverse_ptX(POINT3D* out, int32_t sx, int32_t sy, double x);
/** The point of the plane Y = y that projects to (sx, sy); returns out. */
DALVEX_API POINT3D* Inverse_ptY(POINT3D* out, int32_t sx, int32_t sy, double y);
/** The point of the plane Z = z that projects to (sx, sy); returns out. */
DALVEX_API POINT3D* Inverse_ptZ(POINT3D* out, int32_t sx, int32_t sy, double z);
/** Unprojects a screen point onto the current view's working plane through ref; returns out. */
DALVEX_API POINT3D* Inverse_pt3d(const SCREENPOINT* screen, POINT3D* out, const POINT3D* ref);
/** Unprojects a screen point onto the working plane of the given code (PLANE_XY: Z = ref.z, PLANE_YZ:
 *  X = ref.x, any other: Y = ref.y); returns out. */
DALVEX_API POINT3D* Inverse_pt_plane(const SCREENPOINT* screen, POINT3D* out, const POINT3D* ref, int32_t plane);
/** Whether a world point lies in the view: in perspective inside the frustum |x| <= z, |y| <= z beyond the near
 *  distance, in orthographic views within the viewport (borders included). */
DALVEX_API bool Is_point_visible(const POINT3D* point);
/** Index of the visible point of a shape or curve nearest to the eye, among its selected points when it has a
 *  selection; the first candidate when none is visible; 0 for an object without points. */
DALVEX_API int32_t Proche_S_O(const GEN3D* shape);
/** New list [k, f1 ... fk] of the indices of the facets that use the point Proche_S_O picks ([0] when none).
 *  The caller frees it with Free. */
DALVEX_API int32_t* Proche_F_O(const GEN3D* shape);
/** The shape or curve of the tree holding the visible point nearest to the eye (among selected points in the
 *  objects that have a selection); that point's address goes to *point. NULL, *point unchanged, when no point
 *  is visible. */
DALVEX_API GEN3D* Nearest_GEN3D(GEN3D* object, POINT3D** point);
/** Projects a tree into its meshes' projected points: refreshes the boxes, classifies each shape and curve as
 *  GEN3D_VISIBLE, GEN3D_PARTLY_VISIBLE (its edges are clipped) or GEN3D_OUTSIDE (left as it was), and stores
 *  minimum depth and depth step on every shape, curve and group. */
DALVEX_API void Project_GEN3D(GEN3D* object);
/** Re-projects the selected points of the tree's shapes and curves that have a selection and no NURBS; returns
 *  false. */
DALVEX_API bool Project_occur(GEN3D* object);
/** For every edge whose flag byte is non-zero, sets the mark bytes of its two points to 1; returns the second
 *  point of the last such edge, or 0. */
DALVEX_API int32_t Mark_change(const GEN3D* shape, uint8_t* marks, const uint8_t* flags);

/* ---------------------------------------------------------------- the current window */

/** Array of the window's top-level objects that are shown (GEN3D_SHOWN), or NULL without window or when none
 *  is. The library owns it: valid until the next winGetScene. */
DALVEX_API GEN3D** winGetScene(void);
/** Array of the window's top-level objects that are hidden, or NULL; valid until the next winGetHidedScene. */
DALVEX_API GEN3D** winGetHidedScene(void);
/** The window's current object when it is shown, else NULL (also without window). */
DALVEX_API GEN3D* winGetCurrent(void);
/** Address of the window's mouse record. Needs a window. */
DALVEX_API WINMOUSE* winGetMouse(void);
/** Address of the current view's eye. Needs a current view. */
DALVEX_API POINT3D* winGetEye(void);
/** Address of the current view's target. Needs a current view. */
DALVEX_API POINT3D* winGetTarget(void);
/** The current view's working plane (PLANE_XY, PLANE_XZ or PLANE_YZ). Needs a current view. */
DALVEX_API int32_t winGetPlane(void);
/** Whether the current view looks mostly along z. Needs a current view. */
DALVEX_API bool winGetFront(void);
/** The window's NURBS-mode byte. Needs a window. */
DALVEX_API uint8_t winNurbsMode(void);
/** Index of a window id among the application's windows (gZorvi), or -1. */
DALVEX_API int32_t windGetWindIndex(int32_t id);

/* ---------------------------------------------------------------- the working plane */

/** Coordinate indices (0 x, 1 y, 2 z) of the u, v and normal axes of a working plane as the screen shows them;
 *  another plane code writes nothing. */
DALVEX_API void getWorkingAxes(int32_t* u, int32_t* v, int32_t* normal, int32_t plane, bool front);
/** getWorkingAxes for the current view. */
DALVEX_API void getCurWorkingAxes(int32_t* u, int32_t* v, int32_t* normal);
/** Addresses of the u, v and normal coordinates of a point for a working plane; another plane code writes
 *  nothing. */
DALVEX_API void getWorkingCoords(POINT3D* point, float** u, float** v, float** normal, int32_t plane, bool front);
/** getWorkingCoords for the current view. */
DALVEX_API void getCurWorkingCoords(POINT3D* point, float** u, float** v, float** normal);
/** Feedback colour of a working plane's u axis: FEEDBACK_X, FEEDBACK_Y or FEEDBACK_Z. */
DALVEX_API int32_t feedGetUColor(int32_t plane, bool front);
/** Feedback colour of a working plane's v axis. */
DALVEX_API int32_t feedGetVColor(int32_t plane, bool front);

DALVEX_END_DECLS

#endif
