#include "core/Coordinates.h"

#include <gtest/gtest.h>

namespace {
// "DDMM.mmmm" of a milli-minute value, the text the degrees must agree with.
QString ddmmText(int32_t milliMinutes)
{
    const double v = double(milliMinutes / 60000) * 100 + double(milliMinutes % 60000) / 1000;
    return QString::number(v, 'f', 4);
}
}

TEST(Coordinates, DmsTextBothWays)
{
    struct Case { int32_t milli; const char* text; };
    const Case cases[] = {
        {2130418, "35.302508"}, {2130005, "35.300030"}, {2100000, "35.000000"},
        {0, "0.000000"},        {2124242, "35.241452"}, {2100005, "35.000030"},
        {8385335, "139.452010"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDmsText(c.milli), QString::fromLatin1(c.text)) << c.milli;

    struct Back { double dms; int32_t milli; };
    const Back back[] = {
        {35.302508, 2130418}, {35.0, 2100000}, {139.452011, 8385335},
        // Binary floors: 1.17 lies just below 1 deg 17 min and loses that minute.
        {1.17, 76000},
    };
    for (const Back& b : back)
        EXPECT_EQ(DmsToMilliMinutes(b.dms), b.milli) << b.dms;
    EXPECT_EQ(DmsToMilliMinutes(1e12), 0);
}

TEST(Coordinates, ServerDmsTextWithHemisphereLetter)
{
    struct Case { const char* text; int32_t milli; };
    const Case cases[] = {
        {"N35.404032", 35 * 60000 + 40 * 1000 + 672},
        {"E139.461429", 139 * 60000 + 46 * 1000 + 238},
        {"", 0}, {"N", 0}, {"Nabc", 0}, {"N99999999.0", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DmsTextToMilliMinutes(QString::fromLatin1(c.text)), c.milli) << c.text;
    // The first character always goes, letter or digit.
    EXPECT_EQ(DmsTextToMilliMinutes(QStringLiteral("35.404032")), DmsTextToMilliMinutes(QStringLiteral("N5.404032")));
    // What FormatDmsText writes reads back to the same value.
    for (int32_t m : {2130418, 8385335, 2100000, 2140672})
        EXPECT_EQ(DmsTextToMilliMinutes(QStringLiteral("N") + FormatDmsText(m)), m) << m;
}

TEST(Coordinates, DdmmAndDegreeForms)
{
    EXPECT_EQ(DegreesToDdmmText(35.5, false), QStringLiteral("3530.000000"));
    EXPECT_EQ(DegreesToDdmmText(35.5, true), QStringLiteral("35.300000"));
    EXPECT_EQ(DegreesToDdmmText(35.50696666666667, true), QStringLiteral("35.302508"));
    EXPECT_EQ(DdmmToMilliMinutes(3530.4185), 2130418);
    EXPECT_NEAR(MilliMinutesToDegrees(2130418), 35 + 30.418 / 60, 1e-12);
    EXPECT_NEAR(DdmmTextToDegrees(QStringLiteral("3530.418")), 35.5069666666, 1e-9);
    EXPECT_NEAR(DdmmTextToDegrees(QStringLiteral("3559.6")), 35 + 59.6 / 60, 1e-9);
    for (const char* bad : {"", "abc", "35N", "1,5"})
        EXPECT_EQ(DdmmTextToDegrees(QString::fromLatin1(bad)), 0.0) << bad;
}

TEST(Coordinates, DegreesWithoutTheTextMatchTheTextRoundTrip)
{
    // The degrees of a milli-minute value are computed without formatting the DDMM text; they
    // must be the very same doubles that reading that text back gives.
    auto check = [](int32_t m) {
        const double viaText = DdmmTextToDegrees(ddmmText(m));
        EXPECT_EQ(MilliMinutesToDegrees(m), viaText) << m;
        return MilliMinutesToDegrees(m) == viaText;
    };
    for (int32_t m = -200000; m <= 11000000; m += 331)
        if (!check(m))
            return;
    for (int32_t m = 2099000; m <= 2101000; ++m)
        if (!check(m))
            return;
}

TEST(Coordinates, CalcDistance)
{
    const double lat = 2100000, lon = 8340000;   // 35 N, 139 E in milli-minutes
    EXPECT_EQ(CalcDistance(lon, lat, lon, lat, true), 0.0);
    EXPECT_EQ(CalcDistance(139.0, 35.0, 139.0, 35.0, false), 0.0);
    // Fractions of a milli-minute are rounded (half to even) before anything else.
    EXPECT_EQ(CalcDistance(lon, 2130418.5, lon, 2130418, true), 0.0);
    EXPECT_EQ(CalcDistance(lon, 2130419.5, lon, 2130420, true), 0.0);

    // One minute of latitude near 35 N is about 1.85 km.
    EXPECT_NEAR(CalcDistance(lon, lat, lon, lat + 1000, true), 1.849, 0.005);
    EXPECT_NEAR(CalcDistance(139.0, 35.0, 139.0, 35.0 + 1.0 / 60, false), 1.849, 0.005);

    // The Tokyo-datum shift: two Tokyo-datum points about 400 km apart measure as their
    // WGS84 equivalents (worked out by hand from the shift formulas) do.
    const double tLat1 = 35 * 60000 + 40000, tLon1 = 139 * 60000 + 46000;   // 35d40' 139d46'
    const double tLat2 = 34 * 60000 + 42000, tLon2 = 135 * 60000 + 30000;   // 34d42' 135d30'
    auto shiftLat = [](double lat, double lon) { return lat - 0.00010695 * lat + 0.000017464 * lon + 0.0046017; };
    auto shiftLon = [](double lat, double lon) { return lon - 0.000046038 * lat - 0.000083043 * lon + 0.01004; };
    const double la1 = 35 + 40.0 / 60, lo1 = 139 + 46.0 / 60, la2 = 34.7, lo2 = 135.5;
    const double expected = CalcDistance(shiftLon(la1, lo1), shiftLat(la1, lo1),
                                         shiftLon(la2, lo2), shiftLat(la2, lo2), false);
    const double shifted = CalcDistance(tLon1, tLat1, tLon2, tLat2, true);
    EXPECT_NEAR(shifted, expected, 0.001);
    EXPECT_GT(shifted, 390.0);
    EXPECT_LT(shifted, 410.0);
    // Without the shift the same points measure tens of metres differently.
    EXPECT_GT(std::abs(CalcDistance(lo1, la1, lo2, la2, false) - shifted), 0.005);
    EXPECT_EQ(CalcDistance(1e20, lat, lon, lat, true), 0.0);
}
