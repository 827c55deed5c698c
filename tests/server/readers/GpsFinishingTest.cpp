/*
 * Tests the steps that turn a GPS track with known operations into day pages and events: cleaning
 * the speeds, summing the distance, placing button presses and writing the debug log. Some tests
 * call a single step on hand-made data, others read a generated logger folder. The latter call
 * ReadMtkHeader before ReadGpsLoggerData, because the header pass finds the operations in Ops that
 * the data pass samples into pages and events. Pages, events and the seconds of a page are counted
 * from 1, so containers start with a slot 0 that the checks pass over.
 */
#include "fixtures/LoggerGenerator.h"
#include "platform/Cp932.h"
#include "server/readers/GpsFinishing.h"
#include "server/readers/GpsLoggerHeader.h"
#include "server/readers/ServerConfig.h"
#include "../../core/ScratchSettingsTest.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(GpsFinishing, SpeedTraceCleaning)
{
    struct Case { const char* name; std::vector<double> in; std::vector<double> out; };
    const Case blips[] = {
        {"a short slow run goes", {0, 3, 4, 3, 0}, {0, 0, 0, 0, 0}},
        {"three at 6 stay", {0, 6, 6, 6, 0}, {0, 6, 6, 6, 0}},
        {"one above 10 stays", {0, 11, 0}, {0, 11, 0}},
        {"a run at the array's end is judged too", {0, 20, 0, 2, 2}, {0, 20, 0, 0, 0}},
    };
    for (const Case& c : blips) {
        SCOPED_TRACE(c.name);
        std::vector<double> s = c.in;
        RemoveSpeedBlips(s);
        EXPECT_EQ(s, c.out);
    }
    // The peak's 48 becomes the mean of its neighbours, (40 + 41) / 2 = 40.5. A middle value that
    // lies between its neighbours is no peak and keeps its value.
    const Case peaks[] = {
        {"a one-second peak is flattened", {40, 48, 41}, {40, 40.5, 41}},
        {"a monotonic rise stays", {40, 41, 42}, {40, 41, 42}},
    };
    for (const Case& c : peaks) {
        SCOPED_TRACE(c.name);
        std::vector<double> s = c.in;
        FlattenSpeedPeaks(s, std::vector<int16_t>(s.size(), 900));
        EXPECT_EQ(s, c.out);
        std::vector<int16_t> noHeading(s.size(), 900);
        // One second without a heading, here the one after the peak, is enough to keep the three
        // values from being changed.
        noHeading[2] = 3600;
        std::vector<double> kept = c.in;
        FlattenSpeedPeaks(kept, noHeading);
        EXPECT_EQ(kept, c.in);
    }
    {
        SCOPED_TRACE("a gap without heading is bridged");
        std::vector<double> s(20, 30);
        std::vector<int16_t> h(20, 900);
        s[0] = s[1] = 5;   // too slow to open a bridge of their own
        s[2] = 50;
        // Seconds 3 to 13 have no heading, which leaves 2 and 14 as the ends of the bridge, 12
        // seconds apart.
        for (int k = 3; k <= 13; ++k)
            h[size_t(k)] = 3600;
        s[14] = 70;
        BridgeHeadingGaps(s, h);
        // The bridge rises from 50 to 70 in whole numbers, since the division drops the fraction:
        // k = 1 gives 51, k = 5 gives 58 (100 / 12 = 8) and k = 11 gives 68. The 30 stored in the
        // gap before must be gone.
        for (int k = 1; k <= 11; ++k)
            EXPECT_EQ(s[size_t(2 + k)], 50 + (k * 20) / 12) << k;
    }
}

TEST(GpsFinishing, DistanceCounterAndOperationDistance)
{
    ReadRequest r;
    r.DataKind = 100;
    OperationDay& op = r.Ops[0];
    op.StartTime = WallTime(2024, 3, 4, 8);
    op.EndTime = op.StartTime.addSecs(3600);
    op.DayCount = 1;
    op.FirstPage = op.LastPage = 1;
    SamplePages pages(2);
    ASSERT_TRUE(AllocateOpData(r, 0, pages[1], 1));
    // Both the first and the last second have a sample, so an hour takes 3601 and not 3600.
    ASSERT_EQ(pages[1].seconds(), 3601);
    for (int j = 1; j <= 3601; ++j) {
        // 36 km/h is 10 m a second, or 0.1 in the distance's unit of a tenth of a km. 3601 seconds
        // therefore add up to 360.1.
        pages[1].Speed[size_t(j)] = 36;
        pages[1].Direction[size_t(j)] = j == 100 ? 3600 : 900;
    }
    CalcGpsDayDistance(r, 0, pages);
    // Every stored second counts, the first and the one filled in without a heading of its own
    // too: the distance is that of the stored speeds, as the driving time and the bands are.
    EXPECT_NEAR(r.Ops[0].Distance, 360.1, 1e-3);
    // The counter holds whole tenths of a km: the 0.1 of the first second still reads 0, and the
    // 360.1 at the end reads 360.
    EXPECT_EQ(pages[1].Distance[3601], 360);
    EXPECT_EQ(pages[1].Distance[1], 0);
}

class GpsLoggerData : public ScratchSettingsTest {};

TEST_F(GpsLoggerData, GeneratedDriveBecomesDayPagesAndEvents)
{
    QTemporaryDir dir;
    loggergen::WriteTrackFolder(loggergen::DemoScript(3), dir.path());
    ASSERT_TRUE(SaveIniSetting(QStringLiteral("Vantelo"), QStringLiteral("Login"), QStringLiteral("EngineON_OFF_USE"), 1));
    for (const char* key : {"UmiHoseiSW", "HaneHoseiSW", "HaneMiHoseiSW", "SaihosokuHoseiSW"})
        SaveIniSetting(QStringLiteral("Vantelo"), QStringLiteral("Login"), QString::fromLatin1(key), 1);
    ReadRequest r;
    r.Folder = dir.path();
    r.DataKind = 100;
    r.TruckID = 3;
    r.Drivers[0].DriverID = 9;
    ServerConfig config;
    QString msg;
    int noData = 0;
    ASSERT_TRUE(ReadMtkHeader(r, config, msg, noData)) << msg.toStdString();
    SamplePages pages(1);
    EventItems events(1);
    ASSERT_TRUE(ReadGpsLoggerData(r, config, pages, events, msg, noData)) << msg.toStdString();
    ASSERT_EQ(r.Ops.size(), 3u);
    // Slot 0 plus one page for each of the three days.
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(GetIniSetting(QStringLiteral("Vantelo"), QStringLiteral("Login"), QStringLiteral("OptLimitSpeed")),
              QStringLiteral("3"));
    for (int d = 0; d < 3; ++d) {
        SCOPED_TRACE(d);
        const OperationDay& op = r.Ops[size_t(d)];
        const SamplePage& page = pages[size_t(op.FirstPage)];
        EXPECT_EQ(page.RecStart, op.StartTime);
        EXPECT_EQ(page.RecEnd, op.EndTime);
        // About 11 km at 40 km/h, 18 at 50 and 26.5 at 60 a day (tenths of a km), the first day longer.
        EXPECT_GT(op.Distance, 540);
        EXPECT_LT(op.Distance, 640);
        // The last second's counter must agree with the operation's total rounded to a whole
        // number. Both sides are compared as unsigned 16-bit values, so a counter stored with a
        // sign would still match.
        EXPECT_EQ(uint16_t(page.Distance[size_t(page.seconds())]), uint16_t(std::nearbyint(op.Distance)));
        std::vector<int> codes;
        for (size_t e = 1; e < events.size(); ++e)
            if (events[e].DayIndex == d)
                codes.push_back(events[e].EventNo);
        std::sort(codes.begin(), codes.end());
        // Repeated codes are merged, so this checks which kinds of event a day has and not how
        // many of each.
        codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
        EXPECT_EQ(codes, (std::vector<int>{1, 3, 51, 103, 104, 105, 106}));
    }
    // The sea excursion of the first day is gone from its positions.
    const OperationDay& first = r.Ops[0];
    for (int j = 1; j <= pages[size_t(first.FirstPage)].seconds(); ++j)
        EXPECT_GT(pages[size_t(first.FirstPage)].Latitude[size_t(j)], 2100000);
}

TEST_F(GpsLoggerData, AnOperationThatCannotBeSampledLeavesWithItsPages)
{
    QTemporaryDir dir;
    loggergen::Script script = loggergen::DemoScript(3, false);
    const int32_t day2 = loggergen::JapanTime(2024, 3, 5);
    // The range is half open, so the first fix at the next midnight already belongs to the third
    // day and keeps its satellites.
    for (LogPoint& p : script.Points)
        if (p.UtcSeconds >= day2 && p.UtcSeconds < day2 + 86400)
            p.SatInUse = 2;   // too few satellites all day
    loggergen::WriteTrackFolder(script, dir.path());
    ReadRequest r;
    r.Folder = dir.path();
    r.DataKind = 100;
    r.TruckID = 3;
    r.Drivers[0].DriverID = 9;
    ServerConfig config;
    config.UseSatLimit = 4;
    QString msg;
    int noData = 0;
    ASSERT_TRUE(ReadMtkHeader(r, config, msg, noData)) << msg.toStdString();
    // The header pass still finds all three days; the one with 2 satellites against a limit of 4
    // is dropped only when the data is read.
    ASSERT_EQ(r.Ops.size(), 3u);
    SamplePages pages(1);
    EventItems events(1);
    ASSERT_TRUE(ReadGpsLoggerData(r, config, pages, events, msg, noData)) << msg.toStdString();
    ASSERT_EQ(r.Ops.size(), 2u);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(r.Ops[0].StartTime.date(), QDate(2024, 3, 4));
    EXPECT_EQ(r.Ops[1].StartTime.date(), QDate(2024, 3, 6));
    // The third day moves up into the place of the dropped one, so its page number and the day
    // index of its events have to be renumbered with it. A stale index would pair an event with an
    // operation of another date.
    EXPECT_EQ(r.Ops[1].FirstPage, 2);
    EXPECT_EQ(pages[2].RecStart, r.Ops[1].StartTime);
    for (size_t e = 1; e < events.size(); ++e)
        EXPECT_EQ(events[e].Date.date(), r.Ops[size_t(events[e].DayIndex)].StartTime.date());

    // Every operation failing: refused with the no-data flag.
    config.UseSatLimit = 20;
    ReadRequest all;
    all.Folder = dir.path();
    all.DataKind = 100;
    all.TruckID = 3;
    all.Drivers[0].DriverID = 9;
    ASSERT_TRUE(ReadMtkHeader(all, config, msg, noData));
    SamplePages none(1);
    EventItems noEvents(1);
    // Cleared after the header pass, so that the -1 expected below can only come from
    // ReadGpsLoggerData.
    noData = 0;
    EXPECT_FALSE(ReadGpsLoggerData(all, config, none, noEvents, msg, noData));
    EXPECT_EQ(msg, QStringLiteral("GPSデータに有効な捕捉データが存在しません。"));
    EXPECT_EQ(noData, -1);
}

TEST(GpsFinishing, PressesBetweenOperationsMoveToTheNearestBoundary)
{
    const int64_t t0 = WallSeconds(WallTime(2024, 3, 4, 8));
    auto fix = [](int64_t s, int speed, int heading) {
        TrackPoint p;
        p.Time = DateValueOf(s);
        p.Latitude = 2130000;
        p.Longitude = 8380000;
        p.Speed = uint8_t(speed);
        p.Heading = int16_t(heading);
        return p;
    };
    struct Case { const char* name; bool optLimit; int expected; };
    // The presses are 60 seconds apart. Without OptLimit they merge into one event, with it each
    // gives its own.
    const Case cases[] = {{"two presses close together give one event", false, 1}, {"with OptLimit two", true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Track t;
        for (int i = 0; i < 200; ++i)
            t.push_back(fix(t0 + i, 30, 900));
        t.push_back(fix(t0 + 199 + 1800, 0, 900 + kTrackButtonFlag));   // 30 minutes after the end
        t.push_back(fix(t0 + 199 + 1860, 0, 900 + kTrackButtonFlag));
        // The second operation starts almost a day after the presses, while the first ended 30
        // minutes before them, so the end of the first is the nearest boundary for both.
        const int64_t t1 = WallSeconds(WallTime(2024, 3, 5, 8));
        for (int i = 0; i < 200; ++i)
            t.push_back(fix(t1 + i, 30, 900));
        ReadRequest r;
        r.Drivers[0].DriverID = 4;
        r.Ops.resize(2);
        // Points 0 to 199 are the first operation and 202 to 401 the second, which leaves the
        // presses at 200 and 201 outside both.
        r.Ops[0].FirstPoint = 0;
        r.Ops[0].LastPoint = 199;
        r.Ops[0].StartTime = FromWallSeconds(t0);
        r.Ops[0].EndTime = FromWallSeconds(t0 + 199);
        r.Ops[1].FirstPoint = 202;
        r.Ops[1].LastPoint = 401;
        r.Ops[1].StartTime = FromWallSeconds(t1);
        r.Ops[1].EndTime = FromWallSeconds(t1 + 199);
        EventItems events(2);
        events[1].EventNo = 3;
        int last = 1;
        GpsSamplingSettings s;
        s.OptLimit = c.optLimit;
        AssignOuterButtonPresses(r, 0, t, events, s, last);
        // Slot 0 and the event set above were there before the call, so two are taken off the
        // count.
        ASSERT_EQ(int(events.size()) - 2, c.expected);
        for (size_t e = 2; e < events.size(); ++e) {
            EXPECT_EQ(events[e].EventNo, 51);
            EXPECT_EQ(events[e].Date, r.Ops[0].EndTime);
            EXPECT_EQ(events[e].DayIndex, 0);
        }
        // The button flag is taken off the heading once the press is assigned. Otherwise the pass
        // for the second operation would find the same press again and add it twice.
        EXPECT_EQ(t[200].Heading, 900);
        // The next operation's pass finds nothing left before it.
        AssignOuterButtonPresses(r, 1, t, events, s, last);
        EXPECT_EQ(int(events.size()) - 2, c.expected);
    }
}

TEST(GpsFinishing, DebugLogHoldsAHeaderPerOperation)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("GPSLogAfter.CSV"));
    Track t;
    for (int i = 0; i < 4; ++i) {
        TrackPoint p;
        p.Time = DateValueOf(WallSeconds(WallTime(2024, 3, 4, 8, 0, i)));
        p.Latitude = 2130418;
        p.Longitude = 8380000;
        p.Speed = uint8_t(10 * i);
        t.push_back(p);
    }
    ReadRequest r;
    r.Ops.resize(2);
    r.Ops[0].FirstPoint = 0;
    r.Ops[0].LastPoint = 1;
    r.Ops[1].FirstPoint = 2;
    r.Ops[1].LastPoint = 3;
    WriteGpsLog(path, r, 0, t);
    // The second call has to append to the file of the first, with a header line of its own.
    WriteGpsLog(path, r, 1, t);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = FromCp932(f.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 7);   // two headers, four points, the empty rest after the last CR LF
    EXPECT_EQ(lines[0], QStringLiteral("日時,速度,緯度(JGD2000),経度(JGD2000),緯度(WGS84),経度(WGS84)"));
    EXPECT_EQ(lines[3], lines[0]);
    // The raw positions are thousandths of a minute, and the first pair of columns writes them as
    // degrees, a point, then minutes and seconds. 2130418 is 35 degrees and 30.418 minutes, or 30
    // minutes 25.08 seconds, which gives 35.302508.
    EXPECT_EQ(lines[1], QStringLiteral("2024/03/04 8:00:00, 0 ,35.302508,139.400000, 2130418 , 8380000 ,"));
    EXPECT_EQ(lines[5], QStringLiteral("2024/03/04 8:00:03, 30 ,35.302508,139.400000, 2130418 , 8380000 ,"));
}
