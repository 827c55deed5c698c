/*
 * Checks position texts, metre offsets and the map colour editor. Positions go from whole
 * thousandths of a minute to text, to degrees and back to the same text, while offsets are
 * measured again with CalcDistance, so the two must share one idea of a metre. The colour test
 * feeds scripted answers to the dialogs and looks at which colours are kept.
 */
#include "core/Coordinates.h"
#include "coregui/ScriptedDialogService.h"
#include "coregui/MapColorEdit.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(MapCoordinates, TextsRoundTrip)
{
    // 60000 units make a degree. 8399999 is 139 degrees 59.999 minutes, one unit below 140, so a
    // carry lost in the seconds would show here.
    const int32_t lons[] = {0, 1, 8376543, 8399999, 10799999, 7200000};
    const int32_t lats[] = {1, 0, 2130418, 2100000, 5399999, 1440017};
    for (int i = 0; i < 6; ++i) {
        const QString x = MapLonText(lons[i]), y = MapLatText(lats[i]);
        EXPECT_EQ(x, QStringLiteral("E") + FormatDmsText(lons[i]));
        EXPECT_EQ(y, QStringLiteral("N") + FormatDmsText(lats[i]));
        double lon = 0, lat = 0;
        ASSERT_TRUE(ExBearingToFlBearing(x, y, &lon, &lat)) << i;
        EXPECT_NEAR(lon * 60000, lons[i], 1e-6) << i;
        EXPECT_NEAR(lat * 60000, lats[i], 1e-6) << i;
        QString x2, y2;
        // -1 is the success result; refused input gives 0, as checked below.
        EXPECT_EQ(ExFlBearingToBearing(lon, lat, &x2, &y2), -1);
        EXPECT_EQ(x2, x);
        EXPECT_EQ(y2, y);
    }
    double lon = 0, lat = 0;
    // The digits after the point are two of minutes, two of seconds, then decimals of a second:
    // 453012 is 45 minutes 30.12 seconds, not a decimal fraction of a degree.
    ASSERT_TRUE(ExBearingToFlBearing(QStringLiteral("E139.453012"), QStringLiteral("N35.3025"), &lon, &lat));
    EXPECT_NEAR(lon, 139 + 45 / 60.0 + 30.12 / 3600, 1e-12);
    EXPECT_NEAR(lat, 35 + 30 / 60.0 + 25 / 3600.0, 1e-12);
    // The letter last reads the same.
    double lon2 = 0, lat2 = 0;
    ASSERT_TRUE(ExBearingToFlBearing(QStringLiteral("139.453012E"), QStringLiteral("35.3025N"), &lon2, &lat2));
    EXPECT_EQ(lon2, lon);
    EXPECT_EQ(lat2, lat);
    // Not a position text: nothing read, nothing written.
    for (const char* bad : {"", "E", "Eabc", "E139.996000", "E139.45x0", "E1390.0", "139.453012"})
        EXPECT_FALSE(ExBearingToFlBearing(QString::fromLatin1(bad), QStringLiteral("N35.0"), &lon, &lat)) << bad;
    // A refused position must leave the output alone, so the marker text has to survive both a NaN
    // and a longitude beyond 180.
    QString x = QStringLiteral("keep");
    EXPECT_EQ(ExFlBearingToBearing(std::nan(""), 35, &x, nullptr), 0);
    EXPECT_EQ(ExFlBearingToBearing(181, 35, &x, nullptr), 0);
    EXPECT_EQ(x, QStringLiteral("keep"));
}

TEST(MapCoordinates, OffsetMetresAgreeWithCalcDistance)
{
    // CalcDistance cuts degrees to millionths (up to 0.11 m a coordinate), which the short
    // offsets are allowed on top of the 0.05 %.
    const double lon0 = 139.76543, lat0 = 35.68123;
    struct Dir {
        double e, n;
    } dirs[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (double d : {10.0, 100.0, 1000.0, 10000.0, 100000.0}) {
        for (const Dir& dir : dirs) {
            double lon = 0, lat = 0;
            OffsetMetres(lon0, lat0, d * dir.e, d * dir.n, &lon, &lat);
            // Degrees straight (the datum shift moves both points alike) ...
            const double plain = CalcDistance(lon0, lat0, lon, lat, false) * 1000;
            // At 10 m the fixed 0.16 m dominates (0.165 m in all); at 100 km the proportional part
            // does (50.16 m).
            EXPECT_NEAR(plain, d, d * 0.0005 + 0.16) << d << " " << dir.e << "," << dir.n;
            // ... and as the route map measures, milli-minutes with the shift.
            const double shifted =
                CalcDistance(lon0 * 60000, lat0 * 60000, lon * 60000, lat * 60000, true) * 1000;
            EXPECT_NEAR(shifted, d, d * 0.0005 + 2.5) << d;
            // The direction holds: an east offset keeps the latitude, a north one the longitude.
            if (dir.e == 0) {
                // The slack grows with the distance, from about 1e-8 degrees at 10 m to 1e-4 at
                // 100 km.
                EXPECT_NEAR(lon, lon0, 1e-6 * d / 1000 + 1e-9);
            }
            if (dir.n == 0) {
                EXPECT_NEAR(lat, lat0, 2e-6 * d / 1000 + 1e-9);
            }
        }
    }
    double lon = 0, lat = 0;
    OffsetMetres(lon0, lat0, 0, 0, &lon, &lat);
    EXPECT_NEAR(lon, lon0, 1e-12);
    EXPECT_NEAR(lat, lat0, 1e-12);
}

TEST(MapColorEdit, FiveChoicesOrNone)
{
    MapColors colors;
    const MapColors before = colors;
    {
        ScopedDialogService dialogs;
        // One answer per dialog, taken in order; each dialog records the name of the colour it was
        // opened with.
        dialogs->colorAnswers = {QColor(1, 1, 1), QColor(2, 2, 2), QColor(3, 3, 3), QColor(4, 4, 4), QColor(5, 5, 5)};
        EXPECT_TRUE(EditMapColors(colors));
        ASSERT_EQ(dialogs->entries.size(), 5);
        EXPECT_EQ(dialogs->entries[0].kind, QStringLiteral("color"));
        EXPECT_EQ(dialogs->entries[0].text, before.background.name());
        EXPECT_EQ(dialogs->entries[1].text, before.land.name());
        EXPECT_EQ(colors.background, QColor(1, 1, 1));
        EXPECT_EQ(colors.land, QColor(2, 2, 2));
        EXPECT_EQ(colors.graticule, QColor(5, 5, 5));
    }
    {
        ScopedDialogService dialogs;
        // Holds the colours accepted above. The two picks made before the cancel must not reach
        // the caller's colours, so the edit counts as a whole or not at all.
        const MapColors chosen = colors;
        dialogs->colorAnswers = {QColor(9, 9, 9), QColor(8, 8, 8)};   // cancelled at the third
        EXPECT_FALSE(EditMapColors(colors));
        EXPECT_EQ(dialogs->entries.size(), 3);
        EXPECT_EQ(colors, chosen);
    }
}
