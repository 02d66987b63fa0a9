// Units of length and angle: conversion between world units (1/10 inch) and the display unit, formatting with
// the chosen precision, and parsing of typed values. Numbers are written with std::to_chars and read with
// std::from_chars, which know no locale.
#include "dalvex/units.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dalvex/host.h"
#include "dalvex/memory.h"
#include "dalvex/strings.h"

namespace {

struct Unit {
    double toUnit, toWorld;
    const char* suffix;
};
constexpr Unit kUnits[] = {
    {1, 1, ""},
    {0.1, 10, ""},
    {0.1, 10, ""},
    {2.54, 0.39370078740157477, " mm"},
    {0.254, 3.937007874015748, " cm"},
    {0.00254, 393.7007874015748, " m"},
    {7.2, 0.1388888888888889, "pix"},
};
constexpr int32_t kUnitCount = 7;

struct Precision {
    int digits;
    float nudge;  // added with the value's sign before formatting
    int largestDenominator;
};
constexpr Precision kPrecisions[] = {
    {2, 0.0049f, 4}, {3, 0.00049f, 8}, {4, 0.000049f, 16}, {5, 0.0000049f, 32}, {6, 0.00000049f, 64},
};

constexpr double kDegreesPerRadian = 57.29577951308239;
constexpr double kRadiansPerDegree = 0.017453292519943278;
constexpr const char* kDegreeSuffix = " o";
constexpr const char* kStoredAngleSuffix = " '";

// Room for any float in any format, with feet, fraction and suffix.
constexpr std::size_t kTextCapacity = 160;
char lengthText[kTextCapacity];
char angleText[kTextCapacity];

// A bounded text being written.
struct Text {
    char buffer[kTextCapacity];
    std::size_t length = 0;

    Text() { buffer[0] = '\0'; }
    Text& operator<<(const char* part) {
        const std::size_t count = std::min(std::strlen(part), kTextCapacity - 1 - length);
        std::memcpy(buffer + length, part, count);
        length += count;
        buffer[length] = '\0';
        return *this;
    }
    bool operator==(const char* other) const { return std::strcmp(buffer, other) == 0; }
};

int32_t lengthUnit() {
    return gPrefsPtr != nullptr ? gPrefsPtr->lengthUnit : int32_t{UNIT_WORLD};
}
int32_t angleUnit() {
    return gPrefsPtr != nullptr ? gPrefsPtr->angleUnit : int32_t{ANGLE_DEGREES};
}
bool knownUnit(int32_t unit) {
    return unit >= 0 && unit < kUnitCount;
}

const Precision& precision() {
    const int32_t value = gPrefsPtr != nullptr ? gPrefsPtr->unitPrecision : 0;
    return kPrecisions[std::clamp(value, 0, 4)];
}

// American (language 0) shows a decimal comma.
bool decimalComma() {
    return gPrefsPtr == nullptr || gPrefsPtr->language == 0;
}

double worldScale() {
    const float scale = gWindow != nullptr ? gWindow->worldScale : 1.0f;
    return scale == 0.0f || !std::isfinite(scale) ? 1.0 : scale;
}

// Rounds to single precision; values beyond the float range become infinite.
float toFloat(double value) {
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX) return value > 0 ? INFINITY : -INFINITY;
    return static_cast<float>(value);
}

void appendFixed(Text& text, double value, int digits) {
    char number[kTextCapacity];
    const auto result = std::to_chars(number, number + sizeof number - 1, value, std::chars_format::fixed, digits);
    *result.ptr = '\0';
    text << number;
}

void appendInteger(Text& text, double value) {
    appendFixed(text, value, 0);
}

// The value moved away from zero by the precision's amount, in its format, with the language's separator.
void unitFormatNumber(Text& text, double value) {
    const Precision& p = precision();
    const float x = toFloat(value);
    const float nudged = x >= 0 ? x + p.nudge : x - p.nudge;
    const std::size_t start = text.length;
    appendFixed(text, nudged, p.digits);
    if (decimalComma()) std::replace(text.buffer + start, text.buffer + text.length, '.', ',');
}

// The inch text of unit 1: whole inches and a binary fraction no finer than the precision allows. A fraction that
// rounds to a whole inch carries into the inches, or into the feet from 11 inches.
void inchesAndFraction(Text& text, double inches, double& feet) {
    double whole = std::trunc(inches);
    const double fraction = inches - whole;
    const int largest = precision().largestDenominator;
    const float tolerance = 1.0f / static_cast<float>(largest);
    int g = 2;
    double h = 0;
    for (;; g *= 2) {
        const double r = g * fraction;
        h = r > 0 ? std::trunc(r + 0.49) : std::trunc(r - 0.49);
        if (std::fabs(r - h) / g < tolerance || g >= largest) break;
    }
    if (h == g) {
        h = 0;
        if (whole == 11) {
            whole = 0;
            feet += 1;
        } else {
            whole += 1;
        }
    }
    char part[64];
    if (whole != 0 && h != 0) {
        std::snprintf(part, sizeof part, "%d\"%d/%d", static_cast<int>(whole), static_cast<int>(h), g);
    } else if (whole != 0) {
        std::snprintf(part, sizeof part, "%d\"", static_cast<int>(whole));
    } else if (h != 0) {
        std::snprintf(part, sizeof part, "%d/%d\"", static_cast<int>(h), g);
    } else {
        std::snprintf(part, sizeof part, "0'");
    }
    text << part;
}

// Feet and inches of a length in inches. A negative length is shown as its size after a minus sign: the feet
// carry the sign, or the inches when there are no feet.
void unitFormatFeetInches(Text& text, double value, int32_t unit) {
    if (!std::isfinite(value)) {
        unitFormatNumber(text, value);
        text << "\"";
        return;
    }
    const double size = std::fabs(value);
    double feet = std::trunc(std::trunc(size) / 12);
    const double inches = size - 12 * feet;
    Text inchText;
    if (unit == UNIT_FEET_DECIMAL) {
        if (inches != 0) {
            unitFormatNumber(inchText, inches);
            inchText << "\"";
        } else {
            inchText << "0'";
        }
    } else {
        inchesAndFraction(inchText, inches, feet);
    }
    Text shown;
    if (feet == 0) {
        shown << inchText.buffer;
    } else {
        appendInteger(shown, feet);
        shown << "'";
        if (!(inchText == "0'")) shown << inchText.buffer;
    }
    if (value < 0 && !(shown == "0'")) text << "-";
    text << shown.buffer;
}

// A length already in the display unit, as text; false for an unknown unit.
bool formatLength(Text& text, double value) {
    const int32_t unit = lengthUnit();
    if (!knownUnit(unit)) return false;
    if (unit == UNIT_FEET_INCHES || unit == UNIT_FEET_DECIMAL) {
        unitFormatFeetInches(text, value, unit);
    } else {
        unitFormatNumber(text, value);
        text << kUnits[unit].suffix;
    }
    return true;
}

const char* publish(char* buffer, const Text& text) {
    std::memcpy(buffer, text.buffer, text.length + 1);
    return buffer;
}

// ---------------------------------------------------------------- reading

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void trim(const char*& begin, const char*& end) {
    while (begin < end && isBlank(*begin)) ++begin;
    while (end > begin && isBlank(end[-1])) --end;
}

bool blank(const char* begin, const char* end) {
    trim(begin, end);
    return begin == end;
}

// A finite decimal number filling [begin, end) but for blanks, as "%f" reads it ("+" allowed).
bool readNumber(const char* begin, const char* end, double& value) {
    trim(begin, end);
    if (begin < end && *begin == '+') ++begin;
    if (begin == end || *begin == '+') return false;
    double read = 0;
    const auto result = std::from_chars(begin, end, read, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(read)) return false;
    value = read;
    return true;
}

// The longest prefix that reads as a decimal number, as "%f" does with what follows; false without one.
bool readLeadingNumber(const char* begin, const char* end, double& value) {
    while (begin < end && isBlank(*begin)) ++begin;
    if (begin < end && *begin == '+') ++begin;
    if (begin == end || *begin == '+') return false;
    double read = 0;
    const auto result = std::from_chars(begin, end, read, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(read)) return false;
    value = read;
    return true;
}

// A whole number filling [begin, end) but for blanks, within the int range.
bool readInteger(const char* begin, const char* end, int64_t& value) {
    trim(begin, end);
    bool negative = false;
    if (begin < end && (*begin == '+' || *begin == '-')) negative = *begin++ == '-';
    if (begin == end) return false;
    int64_t read = 0;
    for (const char* c = begin; c < end; ++c) {
        if (*c < '0' || *c > '9') return false;
        read = read * 10 + (*c - '0');
        if (read > INT32_MAX) return false;
    }
    value = negative ? -read : read;
    return true;
}

bool readInches(const char* begin, const char* end, int32_t unit, double& inches) {
    if (unit == UNIT_FEET_DECIMAL) return readNumber(begin, end, inches);
    int64_t whole = 0;
    if (!readInteger(begin, end, whole)) return false;
    inches = static_cast<double>(whole);
    return true;
}

bool powerOfTwo(int64_t n) {
    return n >= 2 && n <= 65536 && (n & (n - 1)) == 0;
}

// Feet-inch notation: [-][feet'][inches"][numerator/denominator["]]. A mark that repeats, comes out of place or
// whose number does not read fails the parse, and so does anything left over.
bool readFeetInches(const char* text, int32_t unit, double& value) {
    const char* end = text + std::strlen(text);
    trim(text, end);
    bool negative = false;
    if (text < end && *text == '-') negative = *text++ == '-';
    const char* token = text;
    bool foot = false, inch = false, slash = false, denominatorRead = false;
    int64_t feet = 0, numerator = 0, denominator = 1;
    double inches = 0;
    const char* p = text;
    for (; p < end; ++p) {
        if (*p == '\'') {
            if (foot || inch || slash || !readInteger(token, p, feet)) return false;
            foot = true;
        } else if (*p == '"' && slash) {
            // The inch mark closing a fraction: the denominator ends here, and so does the text.
            if (!readInteger(token, p, denominator) || !blank(p + 1, end)) return false;
            denominatorRead = true;
            break;
        } else if (*p == '"' && inch) {
            // A second inch mark ends the text.
            if (!blank(token, p) || !blank(p + 1, end)) return false;
            token = end;
            break;
        } else if (*p == '"') {
            if (!readInches(token, p, unit, inches)) return false;
            inch = true;
        } else if (*p == '/') {
            if (slash || !readInteger(token, p, numerator)) return false;
            slash = true;
        } else if (*p == '-') {
            return false;
        } else {
            continue;
        }
        token = p + 1;
    }
    if (slash) {
        if (!denominatorRead && !readInteger(token, end, denominator)) return false;
        if (!powerOfTwo(denominator) || numerator < 0 || denominator < numerator) return false;
    } else if (!foot && !inch) {
        if (!readInches(token, end, unit, inches)) return false;
    } else if (!blank(token, end)) {
        return false;
    }
    if (feet < 0 || inches < 0) return false;
    if (unit == UNIT_FEET_INCHES && inches > 11) return false;
    value = static_cast<double>(feet) * 12 + inches + static_cast<double>(numerator) / static_cast<double>(denominator);
    if (negative) value = -value;
    return true;
}

// The typed text with "," read as ".", in tracked memory.
char* typedCopy(const char* text) {
    char* copy = dumpstr(text);
    std::replace(copy, copy + std::strlen(copy), ',', '.');
    return copy;
}

// Removes a trailing suffix (blanks before it allowed) from [begin, end).
void dropSuffix(const char* begin, const char*& end, const char* suffix) {
    const char* word = suffix;
    while (isBlank(*word)) ++word;
    const std::size_t length = std::strlen(word);
    trim(begin, end);
    if (length > 0 && static_cast<std::size_t>(end - begin) >= length && std::memcmp(end - length, word, length) == 0) {
        end -= length;
    }
}

}  // namespace

float unitConvertToUnit(int32_t unit, double world) {
    return knownUnit(unit) ? toFloat(world * kUnits[unit].toUnit) : 0.0f;
}

float unitConvertUnit(int32_t unit, double length) {
    return knownUnit(unit) ? toFloat(length * kUnits[unit].toWorld) : 0.0f;
}

float unitConvertUnitToUnit(int32_t from, int32_t to, double length) {
    return unitConvertToUnit(to, unitConvertUnit(from, length));
}

float unitWorldToUnit(double world) {
    return unitConvertToUnit(lengthUnit(), world);
}

float unitUnitToWorld(double length) {
    return unitConvertUnit(lengthUnit(), length);
}

const char* unitWorldToUnitString(double world) {
    Text text;
    if (!formatLength(text, unitWorldToUnit(world / worldScale()))) return lengthText;
    return publish(lengthText, text);
}

const char* unitWorldToUnitString2(double area) {
    Text text;
    const double side = unitWorldToUnit(std::sqrt(area / worldScale()));
    if (!formatLength(text, toFloat(side * side))) return lengthText;
    text << " 2";
    return publish(lengthText, text);
}

const char* unitWorldToUnitString3(double volume) {
    Text text;
    const double side = unitWorldToUnit(std::pow(volume / worldScale(), 0.3333333333333333));
    if (!formatLength(text, toFloat(side * side * side))) return lengthText;
    text << " 3";
    return publish(lengthText, text);
}

bool unitUnitStringToWorld(const char* text, float* out) {
    if (text == nullptr || out == nullptr) return false;
    char* copy = typedCopy(text);
    const int32_t unit = lengthUnit();
    double value = 0;
    bool read = false;
    if (unit == UNIT_FEET_INCHES || unit == UNIT_FEET_DECIMAL) {
        read = readFeetInches(copy, unit, value);
    } else {
        const char* end = copy + std::strlen(copy);
        if (knownUnit(unit)) dropSuffix(copy, end, kUnits[unit].suffix);
        read = readNumber(copy, end, value);
    }
    Free(copy);
    if (!read) return false;
    const float world = toFloat(unitUnitToWorld(value) * worldScale());
    if (!std::isfinite(world)) return false;
    *out = world;
    return true;
}

int32_t unitChangeUnit(int32_t unit, int32_t precision) {
    if (gPrefsPtr != nullptr) {
        gPrefsPtr->lengthUnit = static_cast<int16_t>(unit);
        gPrefsPtr->unitPrecision = static_cast<int16_t>(precision);
    }
    if (gWindow != nullptr) gWindow->unitCache = 0;
    return unit;
}

const char* unitAngleToUnitString(double angle) {
    Text text;
    const int32_t unit = angleUnit();
    if (unit == ANGLE_DEGREES) {
        float degrees = toFloat(angle * kDegreesPerRadian);
        if (degrees > 180) degrees -= 360;
        unitFormatNumber(text, degrees);
        text << kDegreeSuffix;
    } else if (unit == ANGLE_STORED) {
        unitFormatNumber(text, angle);
        text << kStoredAngleSuffix;
    } else {
        return angleText;
    }
    return publish(angleText, text);
}

bool unitUnitStringToAngle(const char* text, float* out) {
    const int32_t unit = angleUnit();
    if (text == nullptr || out == nullptr || (unit != ANGLE_DEGREES && unit != ANGLE_STORED)) return false;
    char* copy = typedCopy(text);
    double value = 0;
    const bool read = readLeadingNumber(copy, copy + std::strlen(copy), value);
    Free(copy);
    if (!read) return false;
    const float angle = toFloat(unit == ANGLE_DEGREES ? value * kRadiansPerDegree : value);
    if (!std::isfinite(angle)) return false;
    *out = angle;
    return true;
}

int32_t unitChangeAngle(int32_t unit) {
    if (gPrefsPtr != nullptr) gPrefsPtr->angleUnit = static_cast<int16_t>(unit);
    return unit;
}
