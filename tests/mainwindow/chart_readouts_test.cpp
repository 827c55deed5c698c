// Texts around the chart: time labels, the cursor's date-time past midnight, the acceleration
// bars, the driver entry, the map trace every 10 seconds of card data, the section captions
// with their "--" rules and a reversed section, and the GPS model's span statistics.
#include "chart/chart_test_pages.h"
#include "mainwindow/ChartReadouts.h"

#include <gtest/gtest.h>

namespace {

TEST(ChartReadouts, TimeLabelsAndCursorDateTime)
{
    // The span is cut in four: 86400 / 4 = 21600 s, so the labels step by six hours. The last one
    // reads 24:00:00 and does not wrap to 00:00:00.
    EXPECT_EQ(ChartTimeLabels(0, 86400),
              (std::array<QString, 5>{"00:00:00", "06:00:00", "12:00:00", "18:00:00", "24:00:00"}));
    // 43200 is noon and 60 / 4 = 15, so label 1 is noon plus 15 seconds.
    EXPECT_EQ(ChartTimeLabels(43200, 60)[1], QStringLiteral("12:00:15"));
    // 600 / 4 = 150; 300 / 4 = 75; 60 / 4 = 15 — a half second only appears at odd spans.
    EXPECT_EQ(ChartTimeLabels(10.5, 0)[0], QStringLiteral("00:00:10"));

    const OpDataPage p = ChartTestPage(QDateTime(QDate(2026, 7, 1), QTime(6, 0)), 100);
    EXPECT_EQ(CursorDateTime(p, 3600 * 7 + 5), QDateTime(QDate(2026, 7, 1), QTime(7, 0, 5)));
    // Seconds count from the midnight of the page's start day. Second 86470 lies 70 s into the
    // next day, yet the result is 00:00:00 and not 00:01:10: past midnight the clock part stays at
    // zero.
    EXPECT_EQ(CursorDateTime(p, 86400 + 70), QDateTime(QDate(2026, 7, 2), QTime(0, 0)));
}

// The sign of the change picks the bar and the other one stays at 0. The bar stops at the limit of
// 30 while its label goes on as a percentage: 45 / 30 gives 150. 22 / 30 rounds to 73 and is not
// red, 23 / 30 rounds to 77 and is.
TEST(ChartReadouts, AccelerationBars)
{
    struct Case {
        qint32 change;
        int acc, dec;
        const char* lblAcc;
        const char* lblDec;
        bool accRed, decRed;
    } cases[] = {
        {0, 0, 0, "0", "0", false, false},
        {-45, 0, 30, "0", "150", false, true},   // beyond the limit: full bar, red
        {15, 15, 0, "50", "0", false, false},
        {22, 22, 0, "73", "0", false, false},
        {23, 23, 0, "77", "0", true, false},
        {-3, 0, 3, "0", "10", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        const auto b = AccelerationBarsFor(c.change, 30);
        ASSERT_TRUE(b.has_value());
        EXPECT_EQ(b->ProgBarAcc, c.acc);
        EXPECT_EQ(b->ProgBarDec, c.dec);
        EXPECT_EQ(b->lblAcc, QString::fromLatin1(c.lblAcc));
        EXPECT_EQ(b->lblDec, QString::fromLatin1(c.lblDec));
        EXPECT_EQ(b->AccRed, c.accRed);
        EXPECT_EQ(b->DecRed, c.decRed);
    }
    // A limit of 0 gives no percentage, so the optional comes back empty and a caller has to test
    // it first.
    EXPECT_FALSE(AccelerationBarsFor(10, 0).has_value());
}

TEST(ChartReadouts, DriverEntry)
{
    EXPECT_EQ(DriverListEntry(1, 1), 0);   // one driver: entry 0 whatever the slot
    // The slot comes first and the number of drivers second: slot 1 is entry 0 with one driver but
    // entry 1 with two. No driver at all gives -1, the index a QComboBox uses for no selection.
    EXPECT_EQ(DriverListEntry(1, 2), 1);
    EXPECT_EQ(DriverListEntry(0, 0), -1);
}

TEST(ChartReadouts, NothingWithoutATripOrWhileOpening)
{
    TripRecords t = ChartTestTrip(1);
    CursorReadoutSettings s;
    // The `true` marks a trip still being opened. The clock text is made even then, but Filled
    // stays false.
    CursorReadouts r = CursorReadoutsAt(t.General, t.OpDataPages, 3600, true, s);
    EXPECT_EQ(r.CurTime, QStringLiteral("01:00:00"));
    EXPECT_FALSE(r.Filled);
    t.General.ID = 0;
    EXPECT_FALSE(CursorReadoutsAt(t.General, t.OpDataPages, 3600, false, s).Filled);
}

// An optional without a value means that the caption is left as it is. Model 0 fills engine speed,
// G and all temperatures; model 1 leaves the first two alone and puts latitude and longitude into
// the first two temperature captions.
TEST(ChartReadouts, ModelDecidesWhichCaptionsAreTouched)
{
    TripRecords t = ChartTestTrip(1);
    CursorReadoutSettings s;
    s.Point.SystemModel = 0;
    const CursorReadouts classic = CursorReadoutsAt(t.General, t.OpDataPages, 3600, false, s);
    ASSERT_TRUE(classic.Filled);
    EXPECT_EQ(classic.SpeedDisp, QStringLiteral("50"));
    EXPECT_TRUE(classic.RevDisp.has_value());
    EXPECT_TRUE(classic.lblGX.has_value());
    EXPECT_TRUE(classic.lblTempVal[3].has_value());
    s.Point.SystemModel = 1;
    const CursorReadouts gps = CursorReadoutsAt(t.General, t.OpDataPages, 3600, false, s);
    EXPECT_FALSE(gps.RevDisp.has_value());
    EXPECT_FALSE(gps.lblGX.has_value());
    ASSERT_TRUE(gps.lblTempVal[0].has_value());
    EXPECT_TRUE(gps.lblTempVal[0]->startsWith(QLatin1Char('N')));
    EXPECT_TRUE(gps.lblTempVal[1]->startsWith(QLatin1Char('E')));
    EXPECT_FALSE(gps.lblTempVal[2].has_value());
    // Past the last page's midnight the readouts are "--".
    const CursorReadouts past = CursorReadoutsAt(t.General, t.OpDataPages, 86400 + 10, false, s);
    EXPECT_EQ(past.CurTime, QStringLiteral("24:00:10"));
    EXPECT_EQ(past.SpeedDisp, QStringLiteral("--"));
}

TEST(ChartReadouts, SectionCaptions)
{
    TripRecords t = ChartTestTrip(0, 3600);
    OpDataPage& p = t.OpDataPages[1];
    for (size_t i = 1; i < p.DistanceTotal.size(); ++i)
        p.DistanceTotal[i] = qint32(i * 5 / 36);   // 50 km/h in tenths of a km
    // Worked values: 10 minutes in, the distance is 3000 / 36 = 83 tenths, 40 minutes in it is
    // 12000 / 36 = 333. The difference of 250 tenths is 25.0 km, over half an hour 50 km/h, and
    // 25.0 / 1.800 gives the mileage 13.889.
    const QDateTime start = SectionTime(p, QStringLiteral("00:10:00"));
    const QDateTime end = SectionTime(p, QStringLiteral("00:40:00"));
    const SectionCaptions c = SectionCaptionsFor(t.General, t.OpDataPages, start, end, 20);
    EXPECT_EQ(c.txtSectAvgSpeed, QStringLiteral("50"));
    EXPECT_EQ(c.txtSectDist, QStringLiteral("25.0"));
    EXPECT_EQ(c.txtSectFlow, QStringLiteral("1.800"));
    EXPECT_EQ(c.txtSectMileage, QStringLiteral("13.889"));
    EXPECT_NE(c.lblSectRev, QStringLiteral("--"));
    // E left of S gives the same section.
    const SectionCaptions reversed = SectionCaptionsFor(t.General, t.OpDataPages, end, start, 20);
    EXPECT_EQ(reversed.txtSectDist, c.txtSectDist);
    EXPECT_EQ(reversed.txtSectAvgSpeed, c.txtSectAvgSpeed);
    // No engine-speed data, no fuel: dashes in their captions.
    t.General.MaxRev = 0;
    // Only the trip's totals are set to 0, the page keeps its samples: the totals decide whether a
    // caption is dashed. Mileage divides by the fuel and so goes with it, while distance needs
    // neither.
    t.General.AccFlow = 0;
    const SectionCaptions bare = SectionCaptionsFor(t.General, t.OpDataPages, start, end, 20);
    EXPECT_EQ(bare.lblSectRev, QStringLiteral("--"));
    EXPECT_EQ(bare.txtSectFlow, QStringLiteral("--"));
    EXPECT_EQ(bare.txtSectMileage, QStringLiteral("--"));
    EXPECT_EQ(bare.txtSectDist, QStringLiteral("25.0"));
}

TEST(ChartReadouts, SpanStatisticsOfTheGpsModelStayOnThePage)
{
    TripRecords t = ChartTestTrip(100, 3600);
    t.OpDataPages[1].PageStart = QDateTime(QDate(2026, 7, 1), QTime(22, 0));
    t.OpDataPages[1].PageEnd = QDateTime(QDate(2026, 7, 1), QTime(22, 59, 59));
    t.General.StartTime = t.OpDataPages[1].PageStart;
    t.General.EndTime = t.OpDataPages[1].PageEnd;
    OpDataPage& p = t.OpDataPages[1];
    for (size_t i = 1; i < p.DistanceTotal.size(); ++i)
        p.DistanceTotal[i] = qint32(i * 5 / 36);
    // 12 hours to midnight and past it: cut to the page's start and end.
    const SpanCaptions whole = SpanCaptionsFor(t.General, t.OpDataPages, p, QStringLiteral("12:00:00"),
                                               QStringLiteral("24:00:00"), 20);
    // This model shows the average speed in RevDisp and the distance in AccFlowDsp. The span
    // shrinks to 22:00:00 - 22:59:59, where the distance runs from 0 to 18000 / 36 = 500 tenths,
    // so 50.0 km.
    EXPECT_EQ(whole.RevDisp, QStringLiteral("50"));
    EXPECT_EQ(whole.AccFlowDsp, QStringLiteral("50.0"));
    const SpanCaptions half = SpanCaptionsFor(t.General, t.OpDataPages, p, QStringLiteral("22:30:00"),
                                              QStringLiteral("23:30:00"), 20);
    // Only the end is cut here: 22:30:00 to 22:59:59 leaves 500 - 250 = 250 tenths.
    EXPECT_EQ(half.AccFlowDsp, QStringLiteral("25.0"));
}

} // namespace
