// Units of length and angle: conversions, formatting and parsing.
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <string>

#include "dalvex/host.h"
#include "dalvex/units.h"
#include "host/host.h"

namespace {

std::string numbered(const char* prefix, int value) {
    std::string text(prefix);
    text += std::to_string(value);
    return text;
}

// Works on the host's own preferences and window records, the same ones that the unit functions
// read and write, so a test can set a value directly and see its effect.
class Units : public dvxtest::HostTest {
  protected:
    void SetUp() override {
        // The base set-up has to come first, since the two values below are changes to the records
        // it prepares.
        HostTest::SetUp();
        prefs_.language = 1;  // a decimal point
        window_.worldScale = 1;
    }
    // Writes the record directly instead of calling unitChangeUnit, so the window's unit cache
    // stays as it was.
    void use(int16_t unit, int16_t precision) {
        prefs_.lengthUnit = unit;
        prefs_.unitPrecision = precision;
    }
    // References, not copies: they still reach the records after a test has set gPrefsPtr or
    // gWindow to null.
    PREFS& prefs_ = host().prefs;
    WINDOW& window_ = host().window;
};

TEST_F(Units, ConversionsGoThroughWorldUnitsOfATenthInch) {
    struct Case {
        int32_t unit;
        double world, shown;
    };
    // Ten world units are one inch, hence 25.4 for unit 3 and 2.54 for unit 4. A shown value of 0
    // marks a unit that does not exist: 7, -1 and 1000 are outside 0 to 6.
    const Case cases[] = {{0, 10, 10},      {1, 10, 1},  {2, 635, 63.5}, {3, 10, 25.4}, {4, 10, 2.54},
                          {5, 10000, 25.4}, {6, 10, 72}, {7, 10, 0},     {-1, 10, 0},   {1000, 10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_FLOAT_EQ(unitConvertToUnit(c.unit, c.world), c.shown);
        if (c.shown != 0) {
            EXPECT_NEAR(unitConvertUnit(c.unit, c.shown), c.world, 1e-3 * c.world);
        }
        // The way back is checked for unknown units too: they must give 0 there as well, and known
        // ones must not.
        EXPECT_EQ(unitConvertUnit(c.unit, 1) == 0, c.shown == 0);
    }
    EXPECT_FLOAT_EQ(unitConvertUnitToUnit(3, 4, 25.4), 2.54f);
    // Unit 1 to unit 3 goes by way of 10 world units, which is where the two factors meet.
    EXPECT_FLOAT_EQ(unitConvertUnitToUnit(1, 3, 1), 25.4f) << "one inch is 25.4 mm";
    use(3, 0);
    EXPECT_FLOAT_EQ(unitWorldToUnit(10), 25.4f);
    EXPECT_FLOAT_EQ(unitUnitToWorld(25.4), 10.0f);
    // An exact comparison on purpose: 0.1 x 2.54 is formed in double and rounded once to float,
    // and a result kept in double would differ.
    EXPECT_EQ(unitWorldToUnit(0.1), static_cast<float>(0.1 * 2.54)) << "rounded to single precision";
}

TEST_F(Units, LengthsAreShownInTheDisplayUnit) {
    struct Case {
        int16_t unit, precision;
        int32_t language;
        double world;
        const char* text;
    };
    // Decimal units show precision + 2 digits. In feet and inches 635 is 63.5 inches, so 5 x 12 +
    // 3 + 1/2. Fractions do not simply go to the nearest quarter at precision 0: 2 world units
    // show as 0', 7 as 1/2" and 7.6 as 1". For 119, 11.9 inches become 12 and are shown as one
    // foot.
    const Case cases[] = {
        {3, 0, 1, 10, "25.40 mm"},
        {3, 0, 0, 10, "25,40 mm"},  // American shows a decimal comma
        {4, 2, 1, 10, "2.5400 cm"},
        {5, 4, 1, 10, "0.025400 m"},
        {6, 0, 1, 10, "72.00pix"},
        {0, 1, 1, -12.5, "-12.500"},
        {0, 0, 1, 1.232, "1.24"},  // the nudge: 1.232 + 0.0049
        {1, 0, 1, 635, "5'3\"1/2"},
        {1, 0, 1, 119, "1'"},  // the fraction carries into a foot
        {1, 0, 1, 2, "0'"},    // rounds to nothing
        {1, 0, 1, 2.5, "1/4\""},
        {1, 0, 1, 7, "1/2\""},  // coarse: 0.7 inch
        {1, 0, 1, 7.6, "1\""},
        {1, 4, 1, 2.5, "1/4\""},
        {1, 4, 1, 1.0 / 64 * 10, "1/64\""},
        {1, 0, 1, 120, "1'"},
        {1, 0, 1, 125, "1'1/2\""},
        {1, 0, 1, 30, "3\""},
        {1, 0, 1, -635, "-5'3\"1/2"},
        {1, 0, 1, -35, "-3\"1/2"},
        {1, 0, 1, -5, "-1/2\""},
        {1, 0, 1, -1, "0'"},
        {2, 1, 1, 635, "5'3.500\""},
        {2, 1, 1, 600, "5'"},
        {2, 1, 1, 35, "3.500\""},
        {2, 1, 0, 35, "3,500\""},
        {1, 9, 1, 2.5, "1/4\""},  // precision above 4 counts as 4
        {0, -3, 1, 1, "1.00"},    // below 0 counts as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        use(c.unit, c.precision);
        // Set for every row, because some rows switch to the decimal comma and would otherwise
        // affect the rows after them.
        prefs_.language = c.language;
        EXPECT_STREQ(unitWorldToUnitString(c.world), c.text);
    }
}

TEST_F(Units, TheWorldScaleDividesLengthsOnceAndZeroCountsAsOne) {
    use(3, 0);
    window_.worldScale = 2;
    EXPECT_STREQ(unitWorldToUnitString(20), "25.40 mm");
    // For areas the scale is applied to the area before the root is taken: 200 / 2 = 100, the root
    // is 10, which is 25.4 mm, and its square is 645.16.
    EXPECT_STREQ(unitWorldToUnitString2(200), "645.16 mm 2") << "an area: (sqrt(200 / 2) x 2.54) squared";
    window_.worldScale = 0;
    EXPECT_STREQ(unitWorldToUnitString(10), "25.40 mm");
    // A missing window counts as a scale of one, like the zero above. It stays missing for the
    // checks that follow.
    gWindow = nullptr;
    EXPECT_STREQ(unitWorldToUnitString(10), "25.40 mm");
    use(1, 0);
    // The root of 14400 is 120, or 12 inches; squared that is 144, which the feet-and-inches
    // format writes as 12 feet.
    EXPECT_STREQ(unitWorldToUnitString2(14400), "12' 2") << "areas in feet-inch notation: 144 square inches";
    use(4, 0);
    // The same way with a cube: the cube root of 1000 is 10, or 2.54 cm, and 2.54 cubed is 16.387,
    // shown with two digits.
    EXPECT_STREQ(unitWorldToUnitString3(1000), "16.39 cm 3");
}

TEST_F(Units, UnknownUnitsLeaveTheTextAsItWas) {
    use(3, 0);
    // Copied into a string, because the returned pointer may lead to the very text under test, and
    // comparing that with itself would prove nothing.
    const std::string before = unitWorldToUnitString(10);
    for (int16_t unit : {7, -1, 300}) {
        use(unit, 0);
        EXPECT_EQ(unitWorldToUnitString(99), before);
        // The area function was not called before in this test, yet it returns the length text, so
        // the two share one text.
        EXPECT_EQ(unitWorldToUnitString2(99), before);
    }
    prefs_.angleUnit = 0;
    const std::string angle = unitAngleToUnitString(1);
    prefs_.angleUnit = 5;
    EXPECT_EQ(unitAngleToUnitString(2), angle);
}

TEST_F(Units, AnyFloatFitsTheTextAndNonFiniteValuesStayReadable) {
    for (int16_t unit : {0, 1, 2, 3, 6}) {
        SCOPED_TRACE(unit);
        use(unit, 4);
        // 3.4e38 lies just below the largest float and needs 39 digits before the point, while
        // 1e300 is far outside the float range. With precision 4 the decimals are at their longest
        // too.
        for (double value : {3.4e38, -3.4e38, 1e300, double{INFINITY}, double{NAN}}) {
            const std::string text = unitWorldToUnitString(value);
            EXPECT_FALSE(text.empty());
            EXPECT_LT(text.size(), 120u);
        }
    }
}

TEST_F(Units, TypedLengthsAreReadInTheDisplayUnit) {
    struct Case {
        int16_t unit;
        const char* text;
        bool read;
        double world;
    };
    // Text left over after the number is refused, except the unit's own suffix. "1e1" in mm is 10
    // x 0.3937 = 3.937 world units. In unit 1 a bare "7" means inches, 1'11"63/64 adds 12 + 11 +
    // 63/64 inches, and 1/131072 is refused although 131072 is a power of two.
    const Case cases[] = {
        {3, "25.4", true, 10},
        {3, "25,4", true, 10},
        {3, " 25.40 mm ", true, 10},  // the unit's own suffix, as shown
        {3, "1e1", true, 10 * 0.39370078740157477},
        {3, "12abc", false, 0},
        {3, "abc", false, 0},
        {3, "", false, 0},
        {3, "nan", false, 0},
        {3, "inf", false, 0},
        {3, "-inf mm", false, 0},
        {3, "1e39", false, 0},  // beyond any float
        {6, "72pix", true, 10},
        {0, "+4.5", true, 4.5},
        {1, "5'3\"1/2", true, 635},
        {1, "1/2\"", true, 5},
        {1, "-2'", true, -240},
        {1, "3\"1/2\"", true, 35},
        {1, "7", true, 70},
        {1, "11\"", true, 110},
        {1, "1'11\"63/64", true, (12 + 11 + 63.0 / 64) * 10},
        {1, "2/2", true, 10},
        {1, "3/3", false, 0},  // 3 is not a power of two
        {1, "3/4/8", false, 0},
        {1, "5/4", false, 0},  // numerator above the denominator
        {1, "1/131072", false, 0},
        {1, "12\"", false, 0},  // whole inches above 11
        {1, "5'3", false, 0},   // the token after the last mark would be dropped
        {1, "1 1/2", false, 0},
        {1, "abc'", false, 0},
        {1, "5''", false, 0},
        {1, "3\"2'", false, 0},
        {1, "5'-3\"", false, 0},
        {1, "3.5\"", false, 0},  // unit 1 reads whole inches
        {1, "3\"4\"", false, 0},
        {1, "3\"\"", true, 30},
        {1, "'", false, 0},
        {1, "", false, 0},
        {2, "5'3.5\"", true, 635},
        {2, "3,5\"", true, 35},
        {2, "11.500\"", true, 115},  // its own format reads back: no five-character limit
        {2, "1/2", true, 5},         // the fraction counts
        {2, "13.25", true, 132.5},
        {2, "inf\"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.unit) + " " + c.text);
        use(c.unit, 0);
        // A value that no row expects, so an output written during a failed parse is noticed.
        float out = -777;
        EXPECT_EQ(unitUnitStringToWorld(c.text, &out), c.read);
        if (c.read) {
            // The tolerance is relative above 1 and absolute below it, so small expected values do
            // not ask for more than a float can hold.
            EXPECT_NEAR(out, c.world, 1e-4 * std::max(1.0, std::fabs(c.world)));
        } else {
            EXPECT_EQ(out, -777) << "a failed parse leaves the output";
        }
    }
    float out = 0;
    // A null text or a null output is a failed parse, not a crash.
    EXPECT_FALSE(unitUnitStringToWorld(nullptr, &out));
    EXPECT_FALSE(unitUnitStringToWorld("1", nullptr));
}

TEST_F(Units, ShownLengthsReadBack) {
    // Covers all seven units with all five precisions, so each format the display can produce must
    // also be accepted by the parser.
    for (int16_t unit = 0; unit <= 6; ++unit) {
        for (int16_t precision = 0; precision <= 4; ++precision) {
            for (double world : {0.0, 10.0, 635.0, 1234.5, 119.0, -63.0, 5000.25}) {
                use(unit, precision);
                const std::string text = unitWorldToUnitString(world);
                SCOPED_TRACE(std::to_string(unit) + numbered("/", precision) + " " + text);
                float out = 0;
                ASSERT_TRUE(unitUnitStringToWorld(text.c_str(), &out));
                // Within one step of the last digit shown, or of the finest binary fraction of an inch for unit 1.
                const double step = unit == 1 ? 1.0 / (4 << precision) : std::pow(10.0, -(precision + 2));
                // The step is turned into world units: for unit 1 at precision 0 it is 1/4 inch,
                // or 2.5. So 119, shown as 1', may come back as 120. The 1.01 and the epsilon term
                // leave room for float rounding, which grows with the value.
                const double tolerance = unitConvertUnit(unit, step) * 1.01 + 4 * FLT_EPSILON * std::fabs(world);
                EXPECT_NEAR(out, world, tolerance);
            }
        }
    }
}

TEST_F(Units, TheWorldScaleMultipliesParsedLengths) {
    use(3, 0);
    window_.worldScale = 4;
    float out = 0;
    ASSERT_TRUE(unitUnitStringToWorld("25.4", &out));
    // 25.4 mm are 10 world units, times the scale of 4. This is the reverse of the division made
    // when a length is shown.
    EXPECT_FLOAT_EQ(out, 40);
}

TEST_F(Units, NumbersIgnoreTheProcessLocale) {
    // These locales write a decimal comma, so formatting or parsing that followed the C library's
    // locale would give "25,40" or stop reading at the point.
    const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (german == nullptr) german = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    use(3, 0);
    EXPECT_STREQ(unitWorldToUnitString(10), "25.40 mm");
    float out = 0;
    ASSERT_TRUE(unitUnitStringToWorld("25.4", &out));
    EXPECT_FLOAT_EQ(out, 10);
    // setlocale acts on the whole process, so it is put back for later tests, and before the skip,
    // which leaves the test at once.
    std::setlocale(LC_NUMERIC, "C");
    if (german == nullptr) GTEST_SKIP() << "no other locale installed to prove it";
}

TEST_F(Units, AnglesAreShownInDegreesBetweenMinusAndPlus180) {
    struct Case {
        int16_t angleUnit;
        double radians;
        const char* text;
    };
    // Angles in unit 0 are brought into one turn: 270 degrees become -90, while 180 stays 180 and
    // does not become -180. Unit 1 shows the radians as they are.
    const Case cases[] = {
        {0, 3 * 3.14159265358979 / 2, "-90.00 o"},
        {0, 3.14159265358979, "180.00 o"},
        {0, -3.14159265358979 / 2, "-90.00 o"},
        {0, 0, "0.00 o"},
        {1, 1.5, "1.50 '"},
    };
    for (const Case& c : cases) {
        prefs_.angleUnit = c.angleUnit;
        EXPECT_STREQ(unitAngleToUnitString(c.radians), c.text);
    }
    prefs_.language = 0;
    // The last row above left the angle unit at 1, so it must be set again for degrees.
    prefs_.angleUnit = 0;
    EXPECT_STREQ(unitAngleToUnitString(3.14159265358979 / 4), "45,00 o");
}

TEST_F(Units, TypedAnglesAreReadInTheAngleUnit) {
    struct Case {
        int16_t angleUnit;
        const char* text;
        bool read;
        double value;
    };
    // Degrees are multiplied by pi / 180, so 90 gives 1.5708, while unit 1 is taken over
    // unchanged. As with lengths, the shown suffix and a decimal comma are accepted.
    const Case cases[] = {
        {0, "90", true, 1.5707963267948966},
        {0, "-90.00 o", true, -1.5707963267948966},
        {0, "45,5", true, 45.5 * 0.017453292519943278},
        {1, "1.25 '", true, 1.25},
        {0, "abc", false, 0},
        {0, "nan", false, 0},
        {0, "", false, 0},
        {2, "90", false, 0},  // an unknown unit is a failure
        {-1, "90", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        prefs_.angleUnit = c.angleUnit;
        float out = -5;
        EXPECT_EQ(unitUnitStringToAngle(c.text, &out), c.read);
        // One check for both outcomes: a failed parse must leave the -5 set above in place.
        EXPECT_FLOAT_EQ(out, c.read ? static_cast<float>(c.value) : -5.0f);
    }
}

TEST_F(Units, ChangingUnitsWritesThePreferencesAndClearsTheUnitCache) {
    // Any non-zero value would do; it lets the later zero prove that the change of unit cleared
    // the cache.
    window_.unitCache = 42;
    EXPECT_EQ(unitChangeUnit(3, 2), 3);
    EXPECT_EQ(prefs_.lengthUnit, 3);
    EXPECT_EQ(prefs_.unitPrecision, 2);
    EXPECT_EQ(window_.unitCache, 0);
    EXPECT_EQ(unitChangeAngle(1), 1);
    EXPECT_EQ(prefs_.angleUnit, 1);
    gPrefsPtr = nullptr;
    gWindow = nullptr;
    // The unit is still returned but stored nowhere, so the next line shows unit 0 with a decimal
    // comma, not unit 2.
    EXPECT_EQ(unitChangeUnit(2, 0), 2) << "no records: nothing to write";
    EXPECT_STREQ(unitWorldToUnitString(10), "10,00") << "no preferences: world units, American";
}

}  // namespace
