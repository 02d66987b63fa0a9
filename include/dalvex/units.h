/* Units of length and angle. World lengths are in 1/10 inch. The preferences record chooses the display unit
 * (lengthUnit), its precision (unitPrecision, 0-4; values outside count as the nearest) and the angle unit
 * (angleUnit); its language chooses the decimal separator (a comma for language 0). Before a world length is
 * shown it is divided by the window's worldScale (0 counts as 1); a parsed length is multiplied by it. Numbers are
 * written and read the same whatever the process's locale. A call that allocates raises when memory runs out (see
 * dalvex/memory.h); every other failure is answered as its declaration says. */
#ifndef DALVEX_UNITS_H
#define DALVEX_UNITS_H

#include "dalvex/export.h"

DALVEX_BEGIN_DECLS

/** Display units of length. Any other value, negative ones included, converts every value to 0. */
typedef enum UNIT_CODE {
    UNIT_WORLD = 0,        /**< world units, no suffix */
    UNIT_FEET_INCHES = 1,  /**< feet, inches and binary fractions: 5'3"1/2 */
    UNIT_FEET_DECIMAL = 2, /**< feet and decimal inches: 5'3.500" */
    UNIT_MILLIMETRE = 3,   /**< " mm" */
    UNIT_CENTIMETRE = 4,   /**< " cm" */
    UNIT_METRE = 5,        /**< " m" */
    UNIT_PIXEL = 6         /**< 72 per inch, "pix" */
} UNIT_CODE;

/** Display units of angle. */
typedef enum ANGLE_UNIT_CODE {
    ANGLE_DEGREES = 0, /**< radians shown as degrees, suffix " o" */
    ANGLE_STORED = 1   /**< the stored value as it is, suffix " '" */
} ANGLE_UNIT_CODE;

/** A world length in the current display unit, rounded to single precision. */
DALVEX_API float unitWorldToUnit(double world);
/** A length in the current display unit as a world length, rounded to single precision. */
DALVEX_API float unitUnitToWorld(double length);
/** A world length in the given unit; 0 for an unknown unit. */
DALVEX_API float unitConvertToUnit(int32_t unit, double world);
/** A length in the given unit as a world length; 0 for an unknown unit. */
DALVEX_API float unitConvertUnit(int32_t unit, double length);
/** A length converted from one unit to another through world units. */
DALVEX_API float unitConvertUnitToUnit(int32_t from, int32_t to, double length);

/** A world length as text in the display unit, in a buffer of the library that the next call overwrites. An
 *  unknown unit leaves the buffer as it was. */
DALVEX_API const char* unitWorldToUnitString(double world);
/** A world area as text, followed by " 2" (same buffer). */
DALVEX_API const char* unitWorldToUnitString2(double area);
/** A world volume as text, followed by " 3" (same buffer). */
DALVEX_API const char* unitWorldToUnitString3(double volume);
/** Reads a length typed in the display unit ("," or "." as decimal separator; in units 1 and 2 the feet-inch
 *  notation, e.g. 5'3"1/2, -2', 3.5"); the unit's own suffix may follow. True with the world length in *out;
 *  false, *out unchanged, when the text is not such a length, holds anything more, or is not finite. */
DALVEX_API bool unitUnitStringToWorld(const char* text, float* out);
/** Sets lengthUnit and unitPrecision and the window's unit cache to 0; returns the unit. */
DALVEX_API int32_t unitChangeUnit(int32_t unit, int32_t precision);

/** An angle in radians as text in the angle unit (degrees from -180 to 180 for unit 0), in a buffer of the
 *  library that the next call overwrites. An unknown unit leaves the buffer as it was. */
DALVEX_API const char* unitAngleToUnitString(double angle);
/** Reads an angle typed in the angle unit. True with the angle in radians (unit 0) or as typed (unit 1) in *out;
 *  false, *out unchanged, for a text that is not a finite number, and for an unknown angle unit. */
DALVEX_API bool unitUnitStringToAngle(const char* text, float* out);
/** Sets angleUnit; returns it. */
DALVEX_API int32_t unitChangeAngle(int32_t unit);

DALVEX_END_DECLS

#endif
