// The route map's tables and the strip arithmetic: scale captions and distances, the strip's
// units per second, and where a strip window may stand on the trip's days.
#include "map/MapTables.h"

#include <gtest/gtest.h>

TEST(MapTables, ScaleTextsDistancesAndArrows)
{
    EXPECT_EQ(MapScaleStatusText(0), QStringLiteral("縮尺[1/1280万]"));
    EXPECT_EQ(MapScaleStatusText(10), QStringLiteral("縮尺[1/12500]"));
    EXPECT_EQ(MapScaleStatusText(16), QStringLiteral("縮尺[1/1000]"));
    EXPECT_EQ(PanDistance(0), 102400);
    EXPECT_EQ(PanDistance(10), 100);
    EXPECT_EQ(PanDistance(15), 12);
    EXPECT_EQ(PanDistance(16), 8);   // beyond 15: 8 m
    EXPECT_EQ(WebZoomOf(10), 15);
    EXPECT_EQ(WebZoomOf(16), 20);
    EXPECT_EQ(ArrowLengthFor(10), 80);
    EXPECT_EQ(ArrowLengthFor(11), 40);
    EXPECT_EQ(ArrowLengthFor(12), 19);
    EXPECT_EQ(ArrowLengthFor(14), 13);
    EXPECT_EQ(ArrowLengthFor(16), 6);
    EXPECT_EQ(ArrowLengthFor(-1), 40);
    EXPECT_EQ(TimeScaleStatusText(0), QStringLiteral("グラフ [ 24時間 ]"));
    EXPECT_EQ(TimeScaleStatusText(9), QStringLiteral("グラフ [ 1分 ]"));
}

TEST(MapTables, StripUnitsPerSecondOfTheTenSpans)
{
    const int expected[10] = {1, 2, 3, 6, 12, 24, 48, 144, 288, 1440};
    for (int i = 0; i < 10; ++i) {
        const int span = MapTimeScaleTable()[size_t(i)].Span;
        EXPECT_EQ(UnitsPerSecond(span), expected[i]) << span;
        // x of a second and back.
        EXPECT_EQ(StripSecondsAt(StripXOf(37, span), span), 37) << span;
    }
    // 600 seconds across: one second is 144 units.
    EXPECT_EQ(StripXOf(1, 600) - StripXOf(0, 600), 144);
    EXPECT_EQ(StripSecondsAt(3000 + 143, 600), 0);
    EXPECT_EQ(StripSecondsAt(3000 + 144, 600), 1);
}

TEST(MapTables, ClampChartCenterRoundsToTheMinuteAndStaysOnTheTripDays)
{
    const QDateTime start(QDate(2021, 3, 4), QTime(8, 0, 0));
    const QDateTime end(QDate(2021, 3, 6), QTime(17, 0, 0));
    struct Case {
        QDateTime centre;
        int span;
        QDateTime expected;
    };
    const Case cases[] = {
        {QDateTime(QDate(2021, 3, 5), QTime(12, 10, 29)), 3600, QDateTime(QDate(2021, 3, 5), QTime(12, 10))},
        {QDateTime(QDate(2021, 3, 5), QTime(12, 10, 30)), 3600, QDateTime(QDate(2021, 3, 5), QTime(12, 11))},
        {QDateTime(QDate(2021, 3, 5), QTime(12, 10, 59, 900)), 3600, QDateTime(QDate(2021, 3, 5), QTime(12, 11))},
        // Before the first midnight: the window starts there.
        {QDateTime(QDate(2021, 3, 4), QTime(0, 10)), 3600, QDateTime(QDate(2021, 3, 4), QTime(0, 30))},
        // After the last day's end: the window ends there.
        {QDateTime(QDate(2021, 3, 6), QTime(23, 50)), 3600, QDateTime(QDate(2021, 3, 6), QTime(23, 30))},
        // A span longer than the trip's days ends at the last midnight.
        {QDateTime(QDate(2021, 3, 5), QTime(12, 0)), 86400 * 4,
         QDateTime(QDate(2021, 3, 7), QTime(0, 0)).addSecs(-86400 * 2)},
        // Exactly at the first midnight: unchanged.
        {QDateTime(QDate(2021, 3, 4), QTime(0, 30)), 3600, QDateTime(QDate(2021, 3, 4), QTime(0, 30))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClampChartCenter(c.centre, c.span, start, end), c.expected) << c.centre.toString().toStdString();
}
