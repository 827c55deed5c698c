// Day-page loading and the derived series: the menus by data kind, the fuel scale, the driver
// list, the page captions, the distance counter unwrapped across pages and the long stops of
// GPS-logger trips.
#include "chart/chart_test_pages.h"
#include "mainwindow/ChartDayPage.h"
#include "trip/DistanceTotal.h"

#include <gtest/gtest.h>

namespace {

TEST(ChartDayPage, MenusFollowTheDataKindAndComeBackForCardTrips)
{
    ChartMenuStates m;
    auto row = [&] {
        return std::vector<bool>{m.menPrintPreview1, m.menPrTemp, m.menEventPrint, m.menViewData1, m.menViewData4,
                                 m.menViewData5, m.menViewEventData, m.menChartTemp, m.menViewTempData2,
                                 m.menViewTempData3, m.menChartGSen};
    };
    const std::vector<bool> card0{true, true, true, true, true, true, true, true, false, false, false};
    const std::vector<bool> card1(11, true);
    ApplyMenusByDataKind(m, 0, 0);
    EXPECT_EQ(row(), card0);
    ApplyMenusByDataKind(m, 1, 0);
    EXPECT_EQ(row(), card1);
    // Other kinds hide everything but keep the third and fourth temperature entries as they were.
    ApplyMenusByDataKind(m, 90, 0);
    EXPECT_EQ(row(), (std::vector<bool>{false, false, false, false, false, false, false, false, true, true, false}));
    ApplyMenusByDataKind(m, 100, 0);
    EXPECT_EQ(row(), (std::vector<bool>{false, false, false, false, false, false, false, false, true, true, false}));
    // Back to card trips: the event entries are shown again.
    ApplyMenusByDataKind(m, 0, 0);
    EXPECT_EQ(row(), card0);
    ApplyMenusByDataKind(m, 90, 0);
    ApplyMenusByDataKind(m, 1, 0);
    EXPECT_EQ(row(), card1);
    // The GPS-logger model leaves the menus alone.
    ApplyMenusByDataKind(m, 90, 1);
    EXPECT_EQ(row(), card1);
}

TEST(ChartDayPage, FuelScaleLabels)
{
    EXPECT_EQ(FuelScaleLabels(35), (std::array<QString, 7>{"5", "10", "15", "20", "25", "30", "35"}));
    EXPECT_EQ(FuelScaleLabels(0), (std::array<QString, 7>{"0", "0", "0", "0", "0", "0", "0"}));
    // 1/7 of 3.5 is 0.5: halves go to the even neighbour.
    EXPECT_EQ(FuelScaleLabels(3.5)[0], QStringLiteral("0"));
    EXPECT_EQ(FuelScaleLabels(3.5)[2], QStringLiteral("2"));
}

TEST(ChartDayPage, NewTripFillsHeaderDriversAndPageCaptions)
{
    TripRecords t = ChartTestTrip(1);
    t.OpDataPages.push_back(ChartTestPage(QDateTime(QDate(2026, 7, 2), QTime(0, 0)), 3000));
    t.OpDataPages[1].PageStart = QDateTime(QDate(2026, 7, 1), QTime(22, 15, 30));
    t.OpDataPages[1].PageEnd = QDateTime(QDate(2026, 7, 1), QTime(23, 59, 59));
    t.General.RegNumber = QStringLiteral("品川100あ1");
    t.General.Drivers[1].DriverID = 42;   // the only driver, in slot 1, without a name
    t.General.CurrentPage = 2;
    ChartMenuStates menus;
    DayPageCaptions page;
    TripHeaderCaptions header;
    ASSERT_TRUE(LoadDayPage(t, true, menus, 0, page, header));
    EXPECT_EQ(t.General.CurrentPage, 1);
    EXPECT_EQ(header.txtDate, QStringLiteral("2026/07/01"));
    EXPECT_EQ(header.txtTruckNo, QStringLiteral("品川100あ1"));
    ASSERT_EQ(header.Drivers.size(), 1u);
    EXPECT_EQ(header.Drivers[0].Text, QStringLiteral("42"));
    EXPECT_EQ(header.Drivers[0].DriverID, 42);
    EXPECT_EQ(header.SelectedDriver, 0);
    EXPECT_EQ(header.FlowScale[6], QStringLiteral("40"));
    EXPECT_EQ(page.PageNo, QStringLiteral("1"));
    EXPECT_EQ(page.RecDate, QStringLiteral("2026/07/01"));
    EXPECT_EQ(page.lblPointDay, QStringLiteral("01"));
    EXPECT_EQ(page.RecStart, QStringLiteral("22:15:30"));
    EXPECT_EQ(page.RecEnd, QStringLiteral("23:59:59"));
    EXPECT_EQ(t.General.PageStartSecond, 22 * 3600 + 15 * 60 + 30);

    // A page move: the captions of page 2, the header untouched.
    t.General.CurrentPage = 2;
    TripHeaderCaptions untouched;
    ASSERT_TRUE(LoadDayPage(t, false, menus, 0, page, untouched));
    EXPECT_TRUE(untouched.txtDate.isEmpty());
    EXPECT_EQ(page.RecDate, QStringLiteral("2026/07/02"));
    EXPECT_EQ(page.RecEnd, QStringLiteral("00:49:59"));
    EXPECT_EQ(t.General.PageStartSecond, 0);

    // A trip without drivers loads with an empty list.
    t.General.Drivers[1].DriverID = 0;
    ASSERT_TRUE(LoadDayPage(t, true, menus, 0, page, header));
    EXPECT_TRUE(header.Drivers.empty());
    EXPECT_EQ(header.SelectedDriver, -1);
}

TEST(ChartDayPage, DistanceCounterUnwrapsAcrossPages)
{
    struct Case {
        std::vector<qint16> first, second;
        std::vector<qint32> expected;
    } cases[] = {
        {{-6, -1}, {3, 10}, {65530, 65535, 65539, 65546}},   // 65530, 65535, 3, 10
        {{100}, {99}, {100, 99 + 65536}},                    // any step back is a wrap
        {{-25536, -25535}, {-25530}, {40000, 40001, 40006}}, // 40000 starts without a wrap
    };
    for (const Case& c : cases) {
        OpDataPageArray pages(3);
        pages[1].Distance.insert(pages[1].Distance.end(), c.first.begin(), c.first.end());
        pages[2].Distance.insert(pages[2].Distance.end(), c.second.begin(), c.second.end());
        pages[1].DistanceTotal.resize(pages[1].Distance.size());
        pages[2].DistanceTotal.resize(pages[2].Distance.size());
        FillDistanceTotal(pages);
        std::vector<qint32> got(pages[1].DistanceTotal.begin() + 1, pages[1].DistanceTotal.end());
        got.insert(got.end(), pages[2].DistanceTotal.begin() + 1, pages[2].DistanceTotal.end());
        EXPECT_EQ(got, c.expected);
    }
}

TEST(ChartDayPage, LongStopsOfGpsTrips)
{
    // Runs start at sample 1001 of the first page; the strip is read at the run's first sample
    // and one sample past its end.
    struct Case {
        int length;
        int breakAt;        // a heading of 9999 at this offset into the run, or -1
        bool acrossPages;
        bool marked;
    } cases[] = {
        {301, -1, false, false},   // n - 1 = 300 is not above 5 x 60
        {302, -1, false, true},
        {400, 200, false, false},  // two runs of 200 and 199
        {302, -1, true, true},     // the run goes on over midnight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length * 10 + c.acrossPages);
        TripRecords t = ChartTestTrip(100, 86400);
        t.OpDataPages.push_back(ChartTestPage(QDateTime(QDate(2026, 7, 2), QTime(0, 0)), 3600, 100));
        const qsizetype start = c.acrossPages ? 86400 - 150 : 1001;
        qsizetype p = 1, s = start;
        std::vector<std::pair<qsizetype, qsizetype>> run;
        for (int n = 0; n < c.length; ++n) {
            if (s > 86400 && p == 1) {
                p = 2;
                s = 1;
            }
            OpDataPage& pg = t.OpDataPages[size_t(p)];
            pg.Speed[size_t(s)] = 0;
            if (n == c.breakAt)
                pg.Direction[size_t(s)] = 9999;
            run.emplace_back(p, s);
            ++s;
        }
        MarkGpsLongStops(t.General, t.OpDataPages, 5);
        const auto [fp, fs] = run.front();
        const auto [lp, ls] = run.back();
        EXPECT_EQ(t.OpDataPages[size_t(fp)].RoadStrip[size_t(fs)], c.marked ? 1 : 0);
        EXPECT_EQ(t.OpDataPages[size_t(lp)].RoadStrip[size_t(ls)], c.marked ? 1 : 0);
        EXPECT_EQ(t.OpDataPages[size_t(lp)].RoadStrip[size_t(ls + 1)], 0);
    }
    // Card trips are left alone.
    TripRecords card = ChartTestTrip(1);
    for (qsizetype s = 1; s <= 1000; ++s)
        card.OpDataPages[1].Speed[size_t(s)] = 0;
    MarkGpsLongStops(card.General, card.OpDataPages, 5);
    EXPECT_EQ(card.OpDataPages[1].RoadStrip[500], 0);
}

} // namespace
