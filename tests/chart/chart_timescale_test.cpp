// The chart's time scales: the table, the first visible second centred on the cursor, the
// scroll bar, the label's singular and plural, and the scroll value back to the left edge.
#include "chart/ChartTimeScale.h"

#include <gtest/gtest.h>

namespace {

struct Row {
    int index;
    qint32 span;
    double margin;
    qint32 step;
    int scrollMax;
    int largeChange;
    const char* label;
};

TEST(ChartTimeScale, TableRowsGiveSpanMarginStepScrollBarAndLabel)
{
    const Row rows[] = {
        {0, 86400, 150, 60, 1, 1440, "24 Hours"},   {1, 43200, 75, 30, 720, 720, "12 Hours"},
        {2, 28800, 50, 20, 960, 480, "8 Hours"},    {3, 14400, 25, 10, 1200, 240, "4 Hours"},
        {4, 7200, 12.5, 5, 1320, 120, "2 Hours"},   {5, 3600, 6.25, 2, 1380, 60, "1 Hour"},
        {6, 1800, 3.125, 1, 1410, 30, "30 Minutes"}, {7, 600, 150.0 / 144, 1, 1430, 10, "10 Minutes"},
        {8, 300, 150.0 / 288, 1, 1435, 5, "5 Minutes"}, {9, 60, 150.0 / 1440, 1, 1439, 1, "1 Minute"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        ChartTimeScale scale;
        ASSERT_TRUE(scale.select(r.index, 43200));
        const ChartScaleState& s = scale.state();
        EXPECT_EQ(s.Index, r.index);
        EXPECT_EQ(s.VisibleSpan, r.span);
        EXPECT_DOUBLE_EQ(s.ScaleWidth, r.span + r.margin);
        EXPECT_EQ(s.SampleStep, r.step);
        EXPECT_EQ(s.ScrollMax, r.scrollMax);
        EXPECT_EQ(s.ScrollLargeChange, r.largeChange);
        EXPECT_EQ(s.ScrollEnabled, r.index != 0);
        EXPECT_EQ(s.Label, QString::fromLatin1(r.label));
        EXPECT_EQ(s.ScrollValue, qRound(s.ScaleLeft / 60));
    }
}

TEST(ChartTimeScale, FirstVisibleSecondCentresOnTheCursorWithinTheDay)
{
    struct Case {
        int index;
        qint32 cursor;
        double left;
    } cases[] = {
        {0, 50000, 0},        // 24 hours: always 0
        {7, 180, 0},          // 00:03:00 at 10 minutes: left of midnight
        {5, 86340, 82800},    // 23:59:00 at 1 hour: kept within the day
        {9, 43240, 43200},    // 12:00:40 at 1 minute: 43210 rounds down
        {9, 43270, 43260},    // 12:01:10: 43240 rounds up
        {5, 36000, 34200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor);
        ChartTimeScale scale;
        ASSERT_TRUE(scale.select(c.index, c.cursor));
        EXPECT_DOUBLE_EQ(scale.state().ScaleLeft, c.left);
    }
}

TEST(ChartTimeScale, IndexOutsideTheTableChangesNothing)
{
    ChartTimeScale scale;
    ASSERT_TRUE(scale.select(5, 36000));
    const ChartScaleState before = scale.state();
    EXPECT_FALSE(scale.select(10, 0));
    EXPECT_FALSE(scale.select(-1, 0));
    EXPECT_EQ(scale.state().VisibleSpan, before.VisibleSpan);
    EXPECT_DOUBLE_EQ(scale.state().ScaleLeft, before.ScaleLeft);
}

TEST(ChartTimeScale, ScrollValueMovesTheLeftEdgeByMinutes)
{
    ChartTimeScale scale;
    ASSERT_TRUE(scale.select(5, 0));   // 1 hour, Max 1380
    scale.scrollTo(600);
    EXPECT_DOUBLE_EQ(scale.state().ScaleLeft, 36000);
    scale.scrollTo(1380);
    EXPECT_DOUBLE_EQ(scale.state().ScaleLeft, 82800);
    // The map window is told the centre of the range from the left label's text.
    EXPECT_EQ(ChartTimeScale::CentreSecond(QStringLiteral("10:00:00"), 3600), 37800);
}

TEST(ChartTimeScale, SampleStepOfSpans)
{
    EXPECT_EQ(SampleStepOf(1800), 1);
    EXPECT_EQ(SampleStepOf(3600), 2);
    EXPECT_EQ(SampleStepOf(1439), 1);
    EXPECT_EQ(SampleStepOf(86400), 60);
}

} // namespace
