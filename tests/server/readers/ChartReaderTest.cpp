#include "ReaderTestSupport.h"
#include "server/readers/ChartFiles.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>

namespace {
const QDateTime kStart = WallTime(2019, 4, 1, 8);
const QDateTime kEnd = WallTime(2019, 4, 1, 8, 59, 59);

struct ChartRun {
    CardFolder folder;
    ReadRequest request;
    SamplePages pages;
    AlldataWarnItems warnings{1};
    ServerConfig config;
    QString message;
    bool ok = false;

    explicit ChartRun(int kind = 0, QDateTime start = kStart, QDateTime end = kEnd)
        : request(MakeRequest(folder.path(), kind, start, end)) {}
    void chart(int page, const std::vector<cardgen::Sample>& samples)
    {
        QByteArray b;
        for (const auto& s : samples)
            b += request.DataKind == 0 ? cardgen::EncodeChart20(s) : cardgen::EncodeChart32(s);
        const QString name = request.DataKind == 0 ? QString::number(page) : QStringLiteral("%1").arg(page, 2, 10, QLatin1Char('0'));
        folder.bytes(QStringLiteral("chart/Data") + name + QStringLiteral(".dat"), b);
    }
    bool read1()
    {
        pages.assign(size_t(request.Ops[0].DayCount) + 1, SamplePage{});
        ok = ReadChartData1(request, config, pages, warnings, message);
        return ok;
    }
    const SamplePage& page(int n = 1) const { return pages[size_t(n)]; }
    // A kind-1 run of one page whose one-second channel recorded every second: false if the
    // page could not be set up.
    bool recordedPage()
    {
        pages.resize(2);
        if (!AllocateOpData(request, 0, pages[1], 1))
            return false;
        std::fill(pages[1].Coverage.begin() + 1, pages[1].Coverage.end(), cover::Recorded);
        return true;
    }
    // Page n's ten-second file: a record every ten seconds of [0, to) from the page's start,
    // none over [offFrom, offTo), each holding counter(t).
    template <class Counter>
    void tenSecond(int n, int to, Counter counter, int offFrom = 0, int offTo = 0)
    {
        QByteArray b;
        for (int t = 0; t < to; t += 10) {
            if (t >= offFrom && t < offTo)
                continue;
            cardgen::TenRecord r;
            r.Time = pages[size_t(n)].RecStart.addSecs(t);
            r.Distance = counter(t);
            b += cardgen::EncodeTen(r);
        }
        folder.bytes(QStringLiteral("chart/Data10_%1.dat").arg(n, 2, 10, QLatin1Char('0')), b);
    }
};

std::vector<int> Speeds(const SamplePage& p, int from, int to)
{
    std::vector<int> v;
    for (int i = from; i <= to; ++i)
        v.push_back(p.Speed[size_t(i)]);
    return v;
}

std::vector<int> Fuel(const SamplePage& p, int from, int to)
{
    std::vector<int> v;
    for (int i = from; i <= to; ++i)
        v.push_back(p.AccFlow[size_t(i)]);
    return v;
}
// The speed at second `i` of drives at 72 km/h over (from, to] each, reached and left at 8 km/h
// a second.
int RampedSpeed(int i, std::initializer_list<std::pair<int, int>> drives)
{
    int v = 0;
    for (const auto& [from, to] : drives)
        if (i > from && i <= to)
            v = std::max(v, std::min({72, 8 * (i - from), 8 * (to - i + 1)}));
    return v;
}

} // namespace

TEST(ReadChartData1, GapFillTables)
{
    {   // Gap 2 after a 1-second step: the second between takes the later record's speed and
        // the values before it; each record keeps its own second. The fuel counter counts from
        // the trip's first record (980).
        ChartRun run;
        run.chart(1, {At(kStart, 98, 10, 980, 48), At(kStart, 99, 10, 990, 49), At(kStart, 100, 20, 1000, 50),
                      At(kStart, 102, 30, 1020, 52)});
        ASSERT_TRUE(run.read1()) << run.message.toStdString();
        EXPECT_EQ(Speeds(run.page(), 99, 102), (std::vector<int>{10, 20, 30, 30}));
        EXPECT_EQ(Fuel(run.page(), 99, 102), (std::vector<int>{10, 20, 20, 40}));
        EXPECT_EQ(run.page().Temp1[100], 50);
        EXPECT_EQ(run.page().Temp1[101], 50);
        EXPECT_EQ(run.page().Temp1[102], 52);
        // Tail: fuel counter and temperatures carried to the page's end, speed 0.
        EXPECT_EQ(run.page().AccFlow[3600], 40);
        EXPECT_EQ(run.page().Temp2[3600], 52);
        EXPECT_EQ(run.page().Speed[3600], 0);
    }
    {   // Twelve seconds without a record: the recorder off. The seconds between have no speed
        // and no engine speed and carry the fuel counter, which counts nothing over them; 100
        // and 113 keep their own records.
        ChartRun run;
        run.chart(1, {At(kStart, 98, 10, 980), At(kStart, 99, 10, 990), At(kStart, 100, 20, 1000), At(kStart, 113, 50, 1100)});
        ASSERT_TRUE(run.read1());
        EXPECT_EQ(Speeds(run.page(), 99, 114), (std::vector<int>{10, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50, 0}));
        EXPECT_EQ(run.page().Revolution[105], 0);
        EXPECT_EQ(run.page().AccFlow[112], 20);
        EXPECT_EQ(run.page().AccFlow[113], 20);
        EXPECT_EQ(run.page().Coverage[105], cover::RecorderOff);
    }
    {   // Ten seconds missing while the vehicle moves, the fuel as an engine burns it: covered
        // as a gap of one or two, the later record's speed and the counters carried; the fuel
        // over the gap is counted at the record.
        ChartRun run;
        run.chart(1, {At(kStart, 98, 10, 980), At(kStart, 99, 10, 990), At(kStart, 100, 20, 1000), At(kStart, 111, 50, 1100)});
        ASSERT_TRUE(run.read1());
        EXPECT_EQ(Speeds(run.page(), 99, 112), (std::vector<int>{10, 20, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 0}));
        EXPECT_EQ(run.page().Revolution[105], 50);
        EXPECT_EQ(run.page().AccFlow[110], 20);
        EXPECT_EQ(run.page().AccFlow[111], 120);
        EXPECT_EQ(run.page().Coverage[105], cover::Recorded);
    }
    {   // The same gap standing (speed 0 on both sides) is the recorder off; with more fuel than
        // an engine burns in those seconds the record is damaged, and skipped.
        ChartRun run;
        run.chart(1, {At(kStart, 100, 0, 1000), At(kStart, 111, 0, 1000)});
        ASSERT_TRUE(run.read1());
        EXPECT_EQ(run.page().Coverage[105], cover::RecorderOff);
        ChartRun spike;
        spike.chart(1, {At(kStart, 100, 20, 1000), At(kStart, 110, 50, 1000 + 10 * 100 + 11), At(kStart, 111, 50, 1100)});
        ASSERT_TRUE(spike.read1());
        EXPECT_EQ(Speeds(spike.page(), 100, 111), (std::vector<int>{20, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50}));
        EXPECT_EQ(spike.page().AccFlow[110], 0);
        EXPECT_EQ(spike.page().AccFlow[111], 100);
    }
    {   // First record at second 3: seconds 1..3 take its speed; 2 repeats 1's other values.
        ChartRun run;
        run.chart(1, {At(kStart, 3, 15, 300)});
        ASSERT_TRUE(run.read1());
        EXPECT_EQ(Speeds(run.page(), 1, 4), (std::vector<int>{15, 15, 15, 0}));
        EXPECT_EQ(Fuel(run.page(), 1, 3), (std::vector<int>{0, 0, 0}));
    }
    {   // First record at second 8: seconds 1..7 the recorder off, 8 is the record's own.
        ChartRun run;
        run.chart(1, {At(kStart, 8, 15, 800)});
        ASSERT_TRUE(run.read1());
        EXPECT_EQ(Speeds(run.page(), 1, 8), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 15}));
        EXPECT_EQ(Fuel(run.page(), 1, 8), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0}));
    }
}

TEST(ReadChartData1, RecordedSeconds)
{
    // Records at seconds 3, 4, 6 and 20, then nothing to the page's end: the page's first
    // seconds and second 5 are covered by the records next to them (a second or two late); the
    // 13 seconds before 20 and the tail are the recorder off on this sound card, no hole.
    ChartRun run;
    run.chart(1, {At(kStart, 3, 10), At(kStart, 4, 10), At(kStart, 6, 10), At(kStart, 20, 10)});
    ASSERT_TRUE(run.read1());
    std::vector<int> coverage;
    for (int i = 1; i <= 22; ++i)
        coverage.push_back(run.page().Coverage[size_t(i)]);
    EXPECT_EQ(coverage, (std::vector<int>{1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 2, 2}));
    EXPECT_EQ(run.page().Coverage.size(), run.page().Speed.size());
    EXPECT_EQ(run.page().Coverage.back(), cover::RecorderOff);
    EXPECT_FALSE(HasRecord(run.page(), 3601));
}

TEST(ReadChartData1, RecordsSkippedInAPauseLeaveItsOtherSecondsToTheCounters)
{
    // Idling at 100 and 101, five records written next (moving a little) but dated a hundred
    // seconds late or a day early, then the sound records from 200 on. The five are skipped (off
    // the file's timeline, or off the page): as many seconds of the pause are unknown, next to
    // the side that moves (the one before when neither does); the rest is the recorder off
    // unless the counters across the pause moved further than five seconds could move them.
    struct Case {
        const char* what;
        int daysEarly, speedAfter, fuelAfter, distanceAfter;
        int unknownFrom, unknownTo;   // the pause's unknown seconds; the others of 102..199 are off
    };
    for (const Case c : {Case{"counters still", 0, 0, 1010, 0, 102, 106},
                         Case{"dated a day early", 1, 0, 1010, 0, 102, 106},
                         Case{"moving after the pause", 0, 20, 1010, 0, 195, 199},
                         Case{"fuel beyond five seconds", 0, 0, 1010 + 5 * 100 + 11, 0, 102, 199},
                         Case{"distance beyond five seconds", 0, 0, 1010, 7, 102, 199}}) {
        SCOPED_TRACE(c.what);
        ChartRun run;
        std::vector<cardgen::Sample> s{At(kStart, 100, 0, 1000), At(kStart, 101, 0, 1010)};
        for (int i = 0; i < 5; ++i) {
            s.push_back(At(kStart, 202 + i, 5, 1010));
            s.back().Time = s.back().Time.addDays(-c.daysEarly);
        }
        for (int i = 200; i <= 215; ++i) {
            s.push_back(At(kStart, i, c.speedAfter, c.fuelAfter));
            s.back().Distance = c.distanceAfter;
        }
        run.chart(1, s);
        ASSERT_TRUE(run.read1()) << run.message.toStdString();
        for (int i = 102; i <= 199; ++i) {
            const bool unknown = i >= c.unknownFrom && i <= c.unknownTo;
            ASSERT_EQ(int(run.page().Coverage[size_t(i)]), int(unknown ? cover::Unknown : cover::RecorderOff)) << i;
        }
        EXPECT_EQ(run.page().Coverage[200], cover::Recorded);
        EXPECT_EQ(Speeds(run.page(), 200, 202), std::vector<int>(3, c.speedAfter));
        // The skipped records are told.
        EXPECT_TRUE(run.request.ReaderNotice.contains(QStringLiteral("記録が5件")))
            << run.request.ReaderNotice.toStdString();
    }
}

TEST(ReadChartData1, ABlockSwappedBeforeAPauseCostsItsOwnSeconds)
{
    // Driving at 20 km/h over 100..149, then the recorder off: the records of 130..149 written
    // before those of 100..129. The longer run stays; the block is skipped, and the seconds its
    // records name are unknown. The pause after them is the recorder off, the same day or over
    // the night: the counters moved across it no more than the block's seconds could move them.
    struct Case {
        const char* what;
        int page, second;   // of the standing records after the pause
    };
    for (const Case c : {Case{"later the same day", 1, 1000}, Case{"the next morning", 2, 100}}) {
        SCOPED_TRACE(c.what);
        ChartRun run(0, kStart, kStart.addDays(1).addSecs(3599));
        const auto drive = [](int i) {
            cardgen::Sample s = At(kStart, i, 20, 1000 + 10 * (i - 100));
            s.Distance = (i - 100) / 18;
            return s;
        };
        std::vector<cardgen::Sample> day1, day2;
        for (int i = 130; i <= 149; ++i)
            day1.push_back(drive(i));
        for (int i = 100; i <= 129; ++i)
            day1.push_back(drive(i));
        for (int i = c.second; i <= c.second + 10; ++i) {
            cardgen::Sample s = At(c.page == 1 ? kStart : kStart.addDays(1).addSecs(-8 * 3600), i, 0, 1500);
            s.Distance = 2;
            (c.page == 1 ? day1 : day2).push_back(s);
        }
        run.chart(1, day1);
        run.chart(2, day2);
        ASSERT_TRUE(run.read1()) << run.message.toStdString();
        EXPECT_EQ(run.page().Coverage[129], cover::Recorded);
        for (int i = 130; i <= 149; ++i)
            ASSERT_EQ(int(run.page().Coverage[size_t(i)]), int(cover::Unknown)) << i;
        const int end = c.page == 1 ? c.second - 1 : run.page().seconds();
        for (int i = 150; i <= end; ++i)
            ASSERT_EQ(int(run.page().Coverage[size_t(i)]), int(cover::RecorderOff)) << i;
        for (int i = 1; c.page == 2 && i < c.second; ++i)
            ASSERT_EQ(int(run.page(2).Coverage[size_t(i)]), int(cover::RecorderOff)) << i;
        EXPECT_EQ(run.page(c.page).Coverage[size_t(c.second)], cover::Recorded);
        EXPECT_TRUE(run.request.ReaderNotice.contains(QStringLiteral("記録が20件"))) << run.request.ReaderNotice.toStdString();
    }
}

TEST(ReadChartData1, RecordsDatedOnAnotherDayOfTheTripAreTold)
{
    // A two-day trip: five records among the first day's, dated on the second day, are skipped
    // as misdated, and told.
    ChartRun run(0, kStart, kStart.addDays(1).addSecs(3599));
    std::vector<cardgen::Sample> s;
    for (int i = 100; i <= 120; ++i) {
        s.push_back(At(kStart, i, 20, 1000 + 10 * i));
        if (i >= 110 && i < 115)
            s.back().Time = s.back().Time.addDays(1);
    }
    run.chart(1, s);
    ASSERT_TRUE(run.read1()) << run.message.toStdString();
    EXPECT_TRUE(run.request.ReaderNotice.contains(QStringLiteral("日時の順序が乱れた記録が5件")))
        << run.request.ReaderNotice.toStdString();
}

TEST(ReadChartData1, RecordsUnderAStuckDateLeaveTheirSecondsUnknown)
{
    // Driving at 20 km/h, the records of 111..150 all dated 110 (their counters going on as the
    // vehicle drove): copies of a second whose counters moved are no copies; their seconds are
    // records lost while moving, unknown, never the recorder off, and no fuel or distance is
    // counted over them.
    ChartRun run;
    std::vector<cardgen::Sample> s;
    for (int i = 100; i <= 170; ++i) {
        s.push_back(At(kStart, i, 20, 1000 + 10 * (i - 100)));
        s.back().Distance = (i - 100) / 18;
        if (i > 110 && i <= 150)
            s.back().Time = kStart.addSecs(110 - 1);
    }
    run.chart(1, s);
    ASSERT_TRUE(run.read1()) << run.message.toStdString();
    for (int i = 111; i <= 150; ++i)
        ASSERT_EQ(int(run.page().Coverage[size_t(i)]), int(cover::Unknown)) << i;
    EXPECT_EQ(run.page().Coverage[151], cover::Recorded);
    std::vector<int> fuel(42, 100);
    fuel.push_back(110);
    EXPECT_EQ(Fuel(run.page(), 110, 152), fuel);
    EXPECT_EQ(run.page().Distance[151], run.page().Distance[110]);
}

TEST(ReadChartData1, RecordsMisdatedAcrossAMovingGapLeaveItUnknown)
{
    // Driving at 20 km/h up to 105, standing at 106, then the recorder off. The records of
    // 103..105 are dated ten seconds late and outnumber the one at 106 that follows them in the
    // file: the timeline keeps them, and the ten seconds before them are no records lost while
    // moving (a record off the timeline is dated inside): unknown, not driven.
    ChartRun run;
    std::vector<cardgen::Sample> s;
    for (int i = 95; i <= 106; ++i) {
        s.push_back(At(kStart, i, i <= 105 ? 20 : 0, 1000 + 10 * (i - 95)));
        if (i >= 103 && i <= 105)
            s.back().Time = s.back().Time.addSecs(10);
    }
    for (int i = 300; i <= 305; ++i)
        s.push_back(At(kStart, i, 0, 1110));
    run.chart(1, s);
    ASSERT_TRUE(run.read1()) << run.message.toStdString();
    for (int i = 103; i <= 112; ++i)
        ASSERT_EQ(int(run.page().Coverage[size_t(i)]), int(cover::Unknown)) << i;
    EXPECT_EQ(Speeds(run.page(), 101, 116), (std::vector<int>{20, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 20, 20, 0}));
}

TEST(ReadChartData1, RecordsLostBeforeAPauseCostTheSecondsTheirCountersNeed)
{
    // Records at 100 and 101, the records after them lost, the recorder off, records again from
    // 600: the distance counter moved across. Where the vehicle stood on both sides, the lost
    // records drove right after 101 over the fewest seconds the top speed needs (15 for 1 km);
    // the rest of the pause is the recorder off. So where it drove on both sides but the
    // counter moved less than driving throughout would; where it moved as much, the vehicle
    // may have driven throughout: the pause is unknown.
    struct Case {
        const char* what;
        int speed, distance, unknownTo;
    };
    for (const Case c : {Case{"standing on both sides", 0, 10, 116}, Case{"driving, the counter behind", 20, 10, 116},
                         Case{"driving throughout", 20, 27, 599}}) {
        SCOPED_TRACE(c.what);
        ChartRun run;
        std::vector<cardgen::Sample> s{At(kStart, 100, c.speed, 1000), At(kStart, 101, c.speed, 1000)};
        for (int i = 600; i <= 610; ++i) {
            s.push_back(At(kStart, i, c.speed, 1100));
            s.back().Distance = c.distance;
        }
        run.chart(1, s);
        ASSERT_TRUE(run.read1()) << run.message.toStdString();
        for (int i = 102; i <= 599; ++i)
            ASSERT_EQ(int(run.page().Coverage[size_t(i)]), int(i <= c.unknownTo ? cover::Unknown : cover::RecorderOff)) << i;
        EXPECT_FALSE(run.request.ReaderNotice.isEmpty());
    }
}

TEST(ReadChartData1, ACounterStuckAtItsLimitWhileStandingLeavesThePauseAfterItStanding)
{
    // Standing at 100..120 with the counter at 500, which the records of 105..120 read as 65535
    // (a run that agrees with itself, taken as the counter moving); after the recorder off the
    // counter reads 500 again. The run was the damage: the pause is the recorder off, and no
    // distance is counted over it.
    ChartRun run;
    std::vector<cardgen::Sample> s;
    for (int i = 100; i <= 602; i = i == 120 ? 600 : i + 1) {
        s.push_back(At(kStart, i, 0, 1000));
        s.back().Distance = i >= 105 && i <= 120 ? 65535 : 500;
    }
    run.chart(1, s);
    ASSERT_TRUE(run.read1()) << run.message.toStdString();
    for (int i = 121; i <= 599; ++i)
        ASSERT_EQ(int(run.page().Coverage[size_t(i)]), int(cover::RecorderOff)) << i;
    EXPECT_EQ(run.page().Distance[602], run.page().Distance[104]);
}

TEST(ReadChartData1, ACounterAtItsLimitOverStandingRecordsThenBackCountsNothing)
{
    // Standing over 1..2000 with the counter at 65530, which four records from `from` read as
    // 65535 before it reads 65530 again. After a long stand the judge's slack lets a jump of five
    // counts pass, at once or on the run's third record: the step back proves the jump damage,
    // and neither the distance nor any second's counter holds it.
    for (const int from : {1078, 1200}) {
        SCOPED_TRACE(from);
        ChartRun run;
        std::vector<cardgen::Sample> s;
        for (int i = 1; i <= 2000; ++i) {
            s.push_back(At(kStart, i, 0, 1000));
            s.back().Distance = i >= from && i < from + 4 ? 65535 : 65530;
        }
        run.chart(1, s);
        ASSERT_TRUE(run.read1()) << run.message.toStdString();
        EXPECT_EQ(run.request.Ops[0].Distance, 0);
        for (int i = 2; i <= 2000; ++i)
            ASSERT_EQ(run.page().Distance[size_t(i)], run.page().Distance[1]) << i;
    }
}

TEST(ReadChartData1, ACounterStuckAtItsLimitThatTheDriveReachesStaysDamage)
{
    // Standing at 1..400, driving at 72 km/h over 401..600 (reached and left at 8 km/h a
    // second), the recorder off or on to 1200, driving again over 1201..1300. The distance
    // counter reads 65535 over 450..600 while the real one counts on below it. Where the drive
    // brings the real counter up to 65535, the stuck value comes within the speeds' slack of
    // what they drove since its last sound value: it is the damage all the same (it stood while
    // they drove), and the drive under it goes by the speeds, not by the stuck value taken early.
    const auto speedAt = [](int i) { return RampedSpeed(i, {{400, 600}, {1200, 1300}}); };
    struct Case {
        const char* what;
        int counter;   // the real counter at the start
        bool pause;
    };
    for (const Case c : {Case{"reaching the limit late in the run", 65500, false}, Case{"reaching it early", 65520, false},
                         Case{"reaching it before a pause", 65500, true}, Case{"staying below it", 65400, true}}) {
        SCOPED_TRACE(c.what);
        ChartRun run;
        std::vector<cardgen::Sample> s;
        int64_t driven = int64_t(c.counter) * 360, speeds = 0;
        for (int i = 1; i <= 1400; ++i) {
            driven += speedAt(i);
            if (c.pause && i > 600 && i < 1200)
                continue;
            speeds += speedAt(i);
            s.push_back(At(kStart, i, speedAt(i), 1000 + int(s.size())));
            s.back().Distance = int16_t(i >= 450 && i <= 600 ? 65535 : int(driven / 360) & 0xFFFF);
        }
        run.chart(1, s);
        ASSERT_TRUE(run.read1()) << run.message.toStdString();
        EXPECT_NEAR(run.page().Distance[600] - run.page().Distance[1], 38, 1);
        EXPECT_NEAR(run.request.Ops[0].Distance, double(speeds / 360), 1);
        for (int i = 601; c.pause && i < 1200; ++i)
            ASSERT_EQ(int(run.page().Coverage[size_t(i)]), int(cover::RecorderOff)) << i;
    }
}

TEST(ReadChartData1, ACounterStuckAcrossAPauseCountsItsDriveOnce)
{
    // Driving at 8 km/h over 1..1000, the recorder off over 1001..1599 (standing), crawling at
    // 1 km/h from `setOff` to 3000. The distance counter holds its value of 800 from there to
    // 2500, across the pause, then reads its own again: a jump of all that was driven under it,
    // small enough over those seconds to be taken as it stands. The speeds carry the stuck
    // records; the jump must not count the drive before the pause a second time, whether the
    // records after the pause stand long enough to be taken as the counter moving or not.
    struct Case {
        const char* what;
        int setOff;
    };
    for (const Case c : {Case{"crawling on after the pause", 1600}, Case{"standing a while after it", 1650}}) {
        SCOPED_TRACE(c.what);
        const auto speedAt = [&](int i) { return i <= 1000 ? 8 : i >= c.setOff ? 1 : 0; };
        ChartRun run;
        std::vector<cardgen::Sample> s;
        int64_t driven = 1000 * 360;
        int16_t held = 0;
        for (int i = 1; i <= 3000; ++i) {
            driven += speedAt(i);
            if (i > 1000 && i < 1600)
                continue;
            s.push_back(At(kStart, i, speedAt(i), 1000 + int(s.size())));
            if (i == 800)
                held = int16_t(driven / 360);
            s.back().Distance = i >= 800 && i <= 2500 ? held : int16_t(driven / 360);
        }
        run.chart(1, s);
        ASSERT_TRUE(run.read1()) << run.message.toStdString();
        EXPECT_NEAR(run.request.Ops[0].Distance, double(driven / 360 - 1000), 1);
    }
}

TEST(ReadChartData1, ACounterAtItsLimitRightAfterAPauseLeavesThePauseStanding)
{
    // Driving over 101..300, standing, the recorder off over 601..1199, standing again, driving
    // over 1251..1400; the fuel counter stood across the pause (the engine idling up to it, or
    // off from 500 to 1220). The distance counter reads 65535 over the first records after the
    // pause: a value it did not count its way to, however many records hold it. The pause stays
    // the recorder off, and the distance is the speeds'.
    const auto speedAt = [](int i) { return RampedSpeed(i, {{100, 300}, {1250, 1400}}); };
    struct Case {
        const char* what;
        int atLimit;   // records after the pause at the limit
        bool engineOff;
    };
    for (const Case c : {Case{"two records", 2, false}, Case{"twenty records", 20, false},
                         Case{"twenty records, the engine off", 20, true}}) {
        SCOPED_TRACE(c.what);
        ChartRun run;
        std::vector<cardgen::Sample> s;
        int64_t driven = 1000 * 360;
        int fuel = 5000;
        for (int i = 1; i <= 1500; ++i) {
            driven += speedAt(i);
            if (i > 600 && i < 1200)
                continue;
            const bool engine = !(c.engineOff && i > 500 && i < 1220);
            fuel += engine ? speedAt(i) > 0 ? 5 : 1 : 0;
            s.push_back(At(kStart, i, speedAt(i), fuel));
            s.back().Revolution = engine ? 50 : 0;
            s.back().Distance = int16_t(i >= 1200 && i < 1200 + c.atLimit ? 65535 : int(driven / 360) & 0xFFFF);
        }
        run.chart(1, s);
        ASSERT_TRUE(run.read1()) << run.message.toStdString();
        for (int i = 601; i < 1200; ++i)
            ASSERT_EQ(int(run.page().Coverage[size_t(i)]), int(cover::RecorderOff)) << i;
        EXPECT_NEAR(run.request.Ops[0].Distance, double(driven / 360 - 1000), 1);
    }
}

TEST(ReadChartData1, AFuelCounterStuckAtItsLimitCostsOnlyItsSeconds)
{
    // Idling, then driving over 101..600 (7 ml a second, 1 idling), the recorder off over
    // 651..1149, driving again over 1201..1500. The fuel counter reads its limit over a run of
    // records (the card's first ones too): a counter stuck there, not one that stood and owes
    // what the engine burnt when it lets go. The trip's fuel is the intact card's less at most
    // what the run's own seconds burnt.
    const auto speedAt = [](int i) { return RampedSpeed(i, {{100, 600}, {1200, 1500}}); };
    const auto read = [&](int kind, int from, int count, int32_t limit) {
        ChartRun run(kind);
        std::vector<cardgen::Sample> s;
        int fuel = 5000;
        for (int i = 1; i <= 1600; ++i) {
            if (i > 650 && i < 1150)
                continue;
            fuel += speedAt(i) > 0 ? 7 : 1;
            s.push_back(At(kStart, i, speedAt(i), i >= from && i < from + count ? limit : fuel));
        }
        run.chart(1, s);
        EXPECT_TRUE(run.read1()) << run.message.toStdString();
        return run.page().AccFlow[1600];
    };
    for (const int kind : {0, 1}) {
        const int intact = read(kind, 0, 0, 0);
        for (const int32_t limit : {INT32_MAX, INT32_MIN})
            for (const int from : {1, 200, 590, 1150})
                for (const int count : {3, 50}) {
                    SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << limit << " over " << count << " records from " << from);
                    const int fuel = read(kind, from, count, limit);
                    EXPECT_LE(fuel, intact + 1);
                    EXPECT_GE(fuel, intact - 7 * count - 7);
                }
    }
}

TEST(ReadChartData1, GapOverMidnight)
{
    // Driving at 30 km/h (engine speed byte 100) up to 23:59:59, the recorder off over midnight,
    // then driving on. The new day's page starts in the gap: when its first record comes more
    // than 11 s after the day before's last, the seconds before it are the recorder off (no
    // speed, no engine speed) that carry the counters of the day before, so the distance counter
    // does not drop to 0 (a wrap to the statistics); the record keeps its own second. Within
    // 11 s while moving the record covers the seconds since the last one, across midnight as
    // within a day.
    struct Case {
        int gap;
        int second;   // of the first record on day 2
        bool held;
    };
    for (const Case c : {Case{600, 601, true}, Case{12, 13, true}, Case{10, 11, false}, Case{4, 5, false},
                       Case{2, 3, false}, Case{1, 2, false}}) {
        SCOPED_TRACE(c.gap);
        cardgen::Script script;
        script.Start = WallTime(2019, 4, 1, 23, 50);
        script.drive(600, 30, 30).gap(c.gap).drive(5, 30, 30);
        ChartRun run(0, script.Start, script.Start.addSecs(script.totalSeconds() - 1));
        const cardgen::Written w = cardgen::WriteCardFolder(script, run.folder.path());
        ASSERT_TRUE(run.read1()) << run.message.toStdString();
        const cardgen::Sample& first = w.Samples[600];
        ASSERT_EQ(run.page(2).RecStart.secsTo(first.Time) + 1, c.second);
        ASSERT_EQ(first.Revolution, 100);
        const SamplePage& p = run.page(2);
        const auto i = size_t(c.second);
        EXPECT_EQ(run.page(1).Revolution[600], 100);
        std::vector<int> speeds(size_t(c.second), c.held ? 0 : 30);
        speeds.back() = 30;
        EXPECT_EQ(Speeds(p, 1, c.second), speeds);
        EXPECT_EQ(p.Revolution[1], c.held ? 0 : 100);
        EXPECT_EQ(p.Revolution[i], 100);
        // The fuel counter counts from the trip's first record, and not over the recorder off.
        EXPECT_EQ(p.AccFlow[i], w.Samples[599].Fuel - w.Samples[0].Fuel + (c.held ? 0 : first.Fuel - w.Samples[599].Fuel));
        EXPECT_EQ(p.Temp1[i], first.Temp1);
        if (c.held) {
            const SamplePage& day1 = run.page(1);
            for (size_t j : {size_t(1), i - 1}) {
                EXPECT_EQ(p.Distance[j], day1.Distance[600]) << j;
                EXPECT_EQ(p.AccFlow[j], day1.AccFlow[600]) << j;
                EXPECT_EQ(p.Temp1[j], day1.Temp1[600]) << j;
            }
        }
        // The next second is the record's own.
        EXPECT_EQ(p.Speed[i + 1], 30);
        EXPECT_EQ(p.Revolution[i + 1], 100);
    }
}

TEST(ReadChartData1, SpikeRuleEngineSpeedAndInvalidTimes)
{
    ChartRun run;
    std::vector<cardgen::Sample> s{At(kStart, 1, 20), At(kStart, 2, 60), At(kStart, 3, 59), At(kStart, 4, 80),
                                   At(kStart, 5, 0)};
    s[2].Revolution = 10;
    s[3].Revolution = 11;
    auto bad = At(kStart, 6, 99);
    bad.Time = WallTime(2019, 4, 1, 8, 0, 5);
    QByteArray raw = cardgen::EncodeChart20(bad);
    raw[15] = 13;   // month 13: the record is ignored
    QByteArray file;
    for (const auto& x : s)
        file += cardgen::EncodeChart20(x);
    file += raw;
    run.folder.bytes(QStringLiteral("chart/Data1.dat"), file + QByteArray(7, '\0'));   // trailing bytes ignored
    ASSERT_TRUE(run.read1());
    // Each speed is judged by the records on both sides of it: the first record's 20 departs
    // from the 60 after it by more than a vehicle accelerates, and the last one's 0 from the 80
    // before it by more than it brakes; both are skipped, the 60 after the first covering the
    // trip's start. A rise of 40 the records after keep is the vehicle's.
    EXPECT_EQ(Speeds(run.page(), 1, 6), (std::vector<int>{60, 60, 59, 80, 0, 0}));
    EXPECT_EQ(run.page().Revolution[3], 0);
    EXPECT_EQ(run.page().Revolution[4], 11);
    EXPECT_EQ(run.page().Coverage[5], cover::RecorderOff);
}

// Two minutes of the engine speed read 138 (1,932 rpm) while the engine idles over midnight at
// 50, reached by a rise no engine makes: a run of bytes set to one value, its seconds' engine
// speed unknown and told on both days, the idling around it kept. The first day's damaged minute
// lends the second day's no time to climb to it.
TEST(ReadChartData1, ARunOfEngineSpeedsSetToOneValueOverMidnightIsUnknown)
{
    cardgen::Script script;
    script.Start = WallTime(2019, 4, 1, 23, 50);
    script.stop(1200).drive(60, 0, 30);
    ChartRun run(0, script.Start, script.Start.addSecs(script.totalSeconds() - 1));
    cardgen::WriteCardFolder(script, run.folder.path());
    for (const auto& [page, from] : {std::pair{1, 540}, std::pair{2, 0}}) {
        const QString name = QStringLiteral("chart/Data%1.dat").arg(page);
        QFile f(run.folder.path() + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray b = f.readAll();
        f.close();
        for (int i = from; i < from + 60; ++i)
            b[i * 20 + 1] = char(138);
        run.folder.bytes(name, b);
    }
    ASSERT_TRUE(run.read1()) << run.message.toStdString();
    const SamplePage& day1 = run.page(1);
    const SamplePage& day2 = run.page(2);
    ASSERT_FALSE(day1.RevolutionUnknown.empty());
    ASSERT_FALSE(day2.RevolutionUnknown.empty());
    // 23:58:59 is second 540 of the first page, 00:01:00 second 61 of the second.
    EXPECT_EQ(day1.Revolution[540], 50);
    EXPECT_EQ(day1.RevolutionUnknown[540], 0);
    for (size_t i : {size_t(541), size_t(600)}) {
        EXPECT_EQ(day1.Revolution[i], 0) << i;
        EXPECT_EQ(day1.RevolutionUnknown[i], 1) << i;
    }
    for (size_t i : {size_t(1), size_t(60)}) {
        EXPECT_EQ(day2.Revolution[i], 0) << i;
        EXPECT_EQ(day2.RevolutionUnknown[i], 1) << i;
    }
    EXPECT_EQ(day2.Revolution[61], 50);
    EXPECT_EQ(day2.RevolutionUnknown[61], 0);
    const QString& notice = run.request.ReaderNotice;
    EXPECT_TRUE(notice.contains(QStringLiteral("chart/Data1.datに読めないか車両の速度と合わないエンジン回転数の記録が60件")))
        << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("chart/Data2.datに読めないか車両の速度と合わないエンジン回転数の記録が60件")))
        << notice.toStdString();
}

TEST(ReadChartData1, LongGapDoesNotLockTheSpeed)
{
    // Stopped, recorder off for a minute, then driving at 50: the record closing the gap
    // becomes the spike rule's reference, so the drive after it is kept.
    ChartRun run;
    std::vector<cardgen::Sample> s{At(kStart, 1, 0), At(kStart, 2, 0)};
    for (int i = 62; i <= 70; ++i)
        s.push_back(At(kStart, i, 50));
    run.chart(1, s);
    ASSERT_TRUE(run.read1());
    EXPECT_EQ(Speeds(run.page(), 3, 61), std::vector<int>(59, 0));   // the hole has no speed
    EXPECT_EQ(Speeds(run.page(), 62, 70), std::vector<int>(9, 50));
}

TEST(ReadChartData1, GSensorOfOrvaneRecords)
{
    ChartRun run(1);
    std::vector<cardgen::Sample> s;
    const int gx[] = {-700, -600, 0, 50, 0};
    const int gz[] = {0, 0, 98, 98, 98};
    for (int i = 0; i < 5; ++i) {
        auto x = At(kStart, i + 1, i >= 2 ? 10 : 0);
        x.GX = gx[i];
        x.GY = 0;
        x.GZ = gz[i];
        s.push_back(x);
    }
    run.chart(1, s);
    ASSERT_TRUE(run.read1());
    EXPECT_EQ(run.page().GSenX[1], 0);
    EXPECT_EQ(run.page().GSenX[2], 0);
    EXPECT_EQ(run.page().GSenX[3], 600);
    EXPECT_EQ(run.page().GSenX[4], 650);
    const auto& av = run.request.Ops[0].GSensorAV;
    EXPECT_EQ(av[0][0], 2);    // seconds 3 and 5 at 600
    EXPECT_EQ(av[0][10], 1);   // 650 counts into x_gt_50
    EXPECT_EQ(av[2][0], 3);    // Z of 698 counts into z_le_05
    EXPECT_EQ(run.page().GSenZ[3600], 698) << "tail carries the last Z";
    EXPECT_EQ(run.page().GSenX[3600], 600);
}

TEST(ReadChartData1, MissingEmptyAndShortFiles)
{
    const QDateTime end = WallTime(2019, 4, 3, 10);
    {   // Page 1 missing fails the step with the file's name.
        ChartRun run(1, kStart, end);
        EXPECT_FALSE(run.read1());
        EXPECT_EQ(run.message, QStringLiteral("data01.datがありません"));
    }
    {   // Page 1 shorter than one record is there but damaged.
        ChartRun run(0, kStart, end);
        run.folder.bytes(QStringLiteral("chart/Data1.dat"), QByteArray(19, '\1'));
        EXPECT_FALSE(run.read1());
        EXPECT_EQ(run.message, QStringLiteral("data1.datファイルに異常があります"));
    }
    {   // A missing later page is allocated and filled like an empty one; reading goes on.
        ChartRun run(0, kStart, end);
        run.config.BreakTime = 1000;
        run.chart(1, {At(kStart, 1, 10, 500, 45)});
        run.chart(3, {At(WallTime(2019, 4, 3), 3, 30, 900, 47)});
        ASSERT_TRUE(run.read1()) << run.message.toStdString();
        ASSERT_EQ(run.page(2).seconds(), 86400);
        EXPECT_EQ(run.page(2).AccFlow[1], 0) << "counted from the trip's first record";
        EXPECT_EQ(run.page(2).Coverage[1], cover::Unknown);
        EXPECT_EQ(run.page(2).Temp1[86400], 45);
        EXPECT_EQ(run.page(2).Distance[86400], 0) << "counted from the trip's first record";
        EXPECT_EQ(run.page(3).Speed[3], 30);
        ASSERT_EQ(run.warnings.size(), 2u);
        EXPECT_EQ(run.warnings[1].Warning, 2);
        EXPECT_EQ(run.warnings[1].Sensor, 2);
    }
    {   // A later file shorter than one record is an empty file, not a failed import.
        ChartRun run(0, kStart, end);
        run.chart(1, {At(kStart, 1, 10, 500, 45)});
        run.folder.bytes(QStringLiteral("chart/Data2.dat"), QByteArray(5, '\1'));
        run.chart(3, {At(WallTime(2019, 4, 3), 3, 30, 900, 47)});
        EXPECT_TRUE(run.read1());
        EXPECT_EQ(run.page(2).AccFlow[100], 0);
    }
}

TEST(ReadChartData1, GapWarningsOncePerImport)
{
    ChartRun run;
    run.config.BreakTime = 5;
    std::vector<cardgen::Sample> s;
    for (int i = 1; i <= 100; ++i)
        s.push_back(At(kStart, i, 0));
    for (int i = 100 + 370; i <= 1000; ++i)   // 6 min 10 s later
        s.push_back(At(kStart, i, 0));
    for (int i = 1000 + 900; i <= 3600; ++i)  // a second long gap
        s.push_back(At(kStart, i, 0));
    run.chart(1, s);
    ASSERT_TRUE(run.read1());
    ASSERT_EQ(run.warnings.size(), 2u);
    EXPECT_EQ(run.warnings[1].Warning, 3);
    EXPECT_FLOAT_EQ(run.warnings[1].WarnValue, 6);

    ChartRun off;
    off.chart(1, s);
    ASSERT_TRUE(off.read1());
    EXPECT_EQ(off.warnings.size(), 1u);
}

TEST(ReadChartData10, SlotFills)
{
    const QDateTime start = WallTime(2019, 4, 1, 9);
    auto rec = [](const QDateTime& t, int dist, int temp) {
        cardgen::TenRecord r;
        r.Time = t;
        r.Distance = dist;
        for (int& x : r.Temps)
            x = temp;
        return cardgen::EncodeTen(r);
    };
    // Page 2 with an empty file, or with none: it carries the values, so its distance counter
    // does not drop to 0 (which the statistics would read as a wrap of the counter).
    for (bool emptyFile : {true, false}) {
        ChartRun run(1, start, WallTime(2019, 4, 2, 9));
        run.config.BreakTime = 1000;
        run.pages.resize(3);
        for (int p = 1; p <= 2; ++p)
            ASSERT_TRUE(AllocateOpData(run.request, 0, run.pages[size_t(p)], p));
        // The one-second channel recorded every second of page 1, driving at 100 km/h between
        // the two records and standing otherwise.
        std::fill(run.pages[1].Coverage.begin() + 1, run.pages[1].Coverage.end(), cover::Recorded);
        std::fill(run.pages[1].Speed.begin() + 7, run.pages[1].Speed.begin() + 19, uint8_t(100));
        run.folder.bytes(QStringLiteral("chart/Data10_01.dat"),
                         rec(start.addSecs(5), 100, 450) + rec(start.addSecs(17), 105, 460));
        if (emptyFile)
            run.folder.bytes(QStringLiteral("chart/Data10_02.dat"), {});
        ASSERT_TRUE(ReadChartData10(run.request, run.config, run.pages, run.warnings, run.message));
        // The counter counts from the trip's first record; the first record keeps slot 1, the
        // second (12 s later, a record late) fills the slot after it up to its own.
        const SamplePage& p1 = run.page(1);
        EXPECT_EQ(p1.Distance[1], 0);
        EXPECT_EQ(p1.Temp4[1], 450);
        EXPECT_EQ(p1.Distance[2], 5);
        EXPECT_EQ(p1.Temp4[2], 460);
        EXPECT_EQ(p1.Distance[6], 5) << "tail carries the last values";
        EXPECT_EQ(run.page(2).Temp1[1], 460);
        EXPECT_EQ(run.page(2).Distance[3241], 5);
        ASSERT_EQ(run.warnings.size(), 2u);
        EXPECT_EQ(run.warnings[1].Warning, 4);
        EXPECT_EQ(run.warnings[1].Sensor, 2);
    }

    // First record 25 s after the page start fills slots 1 to 3; no file for page 1 warns once.
    ChartRun second(1, start, WallTime(2019, 4, 1, 10));
    second.config.BreakTime = 1000;
    second.pages.resize(2);
    ASSERT_TRUE(AllocateOpData(second.request, 0, second.pages[1], 1));
    second.folder.bytes(QStringLiteral("CHART/data10_01.DAT"), rec(start.addSecs(25), 7, 300));
    ASSERT_TRUE(ReadChartData10(second.request, second.config, second.pages, second.warnings, second.message));
    EXPECT_EQ(second.page().Temp1[3], 300);
    EXPECT_EQ(second.page().Temp1[1], 300);
    EXPECT_EQ(second.page().Temp1[4], 300) << "tail";
    ChartRun none(1, start, WallTime(2019, 4, 1, 10));
    none.config.BreakTime = 1000;
    none.pages.resize(2);
    ASSERT_TRUE(AllocateOpData(none.request, 0, none.pages[1], 1));
    ASSERT_TRUE(ReadChartData10(none.request, none.config, none.pages, none.warnings, none.message));
    ASSERT_EQ(none.warnings.size(), 2u);
    EXPECT_EQ(none.warnings[1].Warning, 4);
    EXPECT_EQ(none.warnings[1].Sensor, 1);
}

namespace {
struct RouteRun : ChartRun {
    RouteRun(QDateTime start, QDateTime end) : ChartRun(0, start, end)
    {
        pages.resize(size_t(request.Ops[0].DayCount) + 1);
        for (int p = 1; p <= request.Ops[0].DayCount; ++p)
            AllocateOpData(request, 0, pages[size_t(p)], p);
        config.BreakTime = 10;
    }
    void route(const std::vector<cardgen::RoutePoint>& pts)
    {
        QByteArray b;
        for (const auto& p : pts)
            b += cardgen::EncodeRoute(p);
        folder.bytes(QStringLiteral("route1.dat"), b);
    }
    bool read() { return ReadGpsData(request, config, pages, warnings, message); }
};
} // namespace

TEST(ReadChartData10, ACounterStuckAtItsLimitWhileStandingLeavesThePauseAfterItStanding)
{
    // The one-second channel: standing at 1..300, the recorder off, standing again from 3001.
    // The ten-second counter reads 500, then 65535 from 50 s on (a run that agrees with itself,
    // taken as the counter moving), and 500 again after the pause: the run was the damage, and
    // the pause stays the recorder off.
    ChartRun run(1, WallTime(2019, 4, 1, 9), WallTime(2019, 4, 1, 9, 59, 59));
    ASSERT_TRUE(run.recordedPage());
    SamplePage& p1 = run.pages[1];
    std::fill(p1.Coverage.begin() + 301, p1.Coverage.begin() + 3001, cover::RecorderOff);
    run.tenSecond(1, 3600, [](int t) { return t >= 50 && t < 300 ? 65535 : 500; }, 300, 3000);
    ASSERT_TRUE(ReadChartData10(run.request, run.config, run.pages, run.warnings, run.message));
    for (int i = 301; i <= 3000; ++i)
        ASSERT_EQ(int(p1.Coverage[size_t(i)]), int(cover::RecorderOff)) << i;
    EXPECT_EQ(p1.Distance[360], p1.Distance[5]);
}

TEST(ReadChartData10, ACounterStuckAtItsLimitUpToTheNightCostsOnlyItsRecords)
{
    // The one-second channel: standing at 1..940 on the first day, then 72 km/h (a count every
    // 5 s) to the recorder off at 1000; on the next morning 72 km/h over its first 200 s. The
    // ten-second counter reads 65535 from 30 s to the day's end (taken as the counter moving
    // while the vehicle stood, then stuck under the drive), 12 counts on after the night. The
    // drive under the stuck records goes by the speeds: the trip's distance is the speeds'.
    const QDateTime start = WallTime(2019, 4, 1, 9);
    ChartRun run(1, start, WallTime(2019, 4, 2, 0, 9, 59));
    run.pages.resize(3);
    for (int p = 1; p <= 2; ++p)
        ASSERT_TRUE(AllocateOpData(run.request, 0, run.pages[size_t(p)], p));
    SamplePage& p1 = run.pages[1];
    SamplePage& p2 = run.pages[2];
    std::fill(p1.Coverage.begin() + 1, p1.Coverage.end(), cover::RecorderOff);
    std::fill(p1.Coverage.begin() + 1, p1.Coverage.begin() + 1001, cover::Recorded);
    std::fill(p1.Speed.begin() + 941, p1.Speed.begin() + 1001, uint8_t(72));
    std::fill(p2.Coverage.begin() + 1, p2.Coverage.end(), cover::Recorded);
    std::fill(p2.Speed.begin() + 1, p2.Speed.begin() + 201, uint8_t(72));
    run.tenSecond(1, 1000, [](int t) { return t >= 30 ? 65535 : 500; });
    run.tenSecond(2, 600, [](int t) { return 512 + std::min(t, 200) / 5; });
    ASSERT_TRUE(ReadChartData10(run.request, run.config, run.pages, run.warnings, run.message));
    EXPECT_NEAR(run.request.Ops[0].Distance, 52, 1);
    EXPECT_NEAR(p1.Distance[100], 12, 1);
    EXPECT_EQ(p1.Coverage[2000], cover::RecorderOff);
}

TEST(ReadChartData10, ACounterStuckAtItsLimitThatTheDriveReachesIsNoCatchingUp)
{
    // The one-second channel: standing at 1..800, 72 km/h (a count every 5 s) to the recorder
    // off at 1000, 72 km/h again over its first 200 s after 3000. The ten-second counter reads
    // 65535 from 50 s up to the pause (taken as the counter moving while the vehicle stood, then
    // stuck under the drive), its own value again after it. Where the drive brings the counter up
    // to the stuck value, that value is no counter catching up with the speeds: the drive goes
    // by the speeds, the pause stays the recorder off.
    struct Case {
        const char* what;
        int base;   // the counter before the drive
    };
    for (const Case c : {Case{"reaching the limit at the drive's end", 65500}, Case{"reaching it mid-drive", 65520},
                         Case{"staying below it", 65400}}) {
        SCOPED_TRACE(c.what);
        ChartRun run(1, WallTime(2019, 4, 1, 9), WallTime(2019, 4, 1, 9, 59, 59));
        ASSERT_TRUE(run.recordedPage());
        SamplePage& p1 = run.pages[1];
        std::fill(p1.Coverage.begin() + 1001, p1.Coverage.begin() + 3001, cover::RecorderOff);
        std::fill(p1.Speed.begin() + 801, p1.Speed.begin() + 1001, uint8_t(72));
        std::fill(p1.Speed.begin() + 3001, p1.Speed.begin() + 3201, uint8_t(72));
        run.tenSecond(
            1, 3600,
            [&](int t) {
                const int counter = c.base + std::clamp(t - 800, 0, 200) / 5 + std::clamp(t - 3000, 0, 200) / 5;
                return t >= 50 && t < 1000 ? 65535 : counter;
            },
            1000, 3000);
        ASSERT_TRUE(ReadChartData10(run.request, run.config, run.pages, run.warnings, run.message));
        EXPECT_NEAR(p1.Distance[100], 40, 1);
        EXPECT_NEAR(run.request.Ops[0].Distance, 80, 1);
        for (int i = 1001; i <= 3000; ++i)
            ASSERT_EQ(int(p1.Coverage[size_t(i)]), int(cover::RecorderOff)) << i;
    }
}

TEST(ReadChartData10, RecordsLostBesideAPauseLeaveItTheRecorderOffWhereTheCounterStood)
{
    // The one-second channel: standing at 1..100 and 3101..3600, its records of 101..300 and
    // 3001..3100 lost on each side of the recorder off at 301..3000 (the fuel moved across, so
    // the whole stretch is unknown to it). The ten-second records go on to 291 and again from
    // 3001, the counter moving in the lost seconds before the pause. Where it stood across the
    // pause (or crept a count, its rounding), the step between those records is the recorder
    // off, as a step over seconds the one-second channel holds so; where it moved further, the
    // pause may hold that drive: unknown.
    struct Case {
        const char* what;
        int move;     // counts the counter moved from 291 to 3001
        bool off;     // the pause's middle is the recorder off
    };
    for (const Case c : {Case{"stood", 0, true}, Case{"crept a count", 1, true}, Case{"moved 5 km", 50, false}}) {
        SCOPED_TRACE(c.what);
        ChartRun run(1, WallTime(2019, 4, 1, 9), WallTime(2019, 4, 1, 9, 59, 59));
        ASSERT_TRUE(run.recordedPage());
        SamplePage& p1 = run.pages[1];
        std::fill(p1.Coverage.begin() + 101, p1.Coverage.begin() + 3101, cover::Unknown);
        run.tenSecond(
            1, 3600, [&](int t) { return 500 + 2 * std::clamp((t - 100) / 10, 0, 19) + (t >= 3000 ? c.move : 0); }, 300, 3000);
        ASSERT_TRUE(ReadChartData10(run.request, run.config, run.pages, run.warnings, run.message));
        for (int i = 101; i <= 3100; ++i) {
            const bool off = c.off && i >= 292 && i <= 3001;
            ASSERT_EQ(int(p1.Coverage[size_t(i)]), int(off ? cover::RecorderOff : cover::Unknown)) << i;
        }
    }
}

TEST(ReadChartData10, RecordsDatedEarlyToTheEndCountTheSpeedsAfterThemOnce)
{
    // The one-second channel recorded every second: standing up to 100 s, then 72 km/h (a count
    // every 5 s) to the end at 600 s. Every ten-second record is dated 27 s early, so the file
    // ends 27 s before the speeds do, its counter already holding what they drive after it: the
    // trip's distance is the speeds', not 27 s more.
    const QDateTime start = WallTime(2019, 4, 1, 9);
    ChartRun run(1, start, start.addSecs(600));
    run.pages.resize(2);
    ASSERT_TRUE(AllocateOpData(run.request, 0, run.pages[1], 1));
    SamplePage& p1 = run.pages[1];
    std::fill(p1.Coverage.begin() + 1, p1.Coverage.end(), cover::Recorded);
    std::fill(p1.Speed.begin() + 102, p1.Speed.end(), uint8_t(72));
    QByteArray b;
    for (int t = 0; t <= 600; t += 10) {
        cardgen::TenRecord r;
        r.Time = start.addSecs(t - 27);
        r.Distance = std::max(t - 100, 0) / 5;
        b += cardgen::EncodeTen(r);
    }
    run.folder.bytes(QStringLiteral("chart/Data10_01.dat"), b);
    ASSERT_TRUE(ReadChartData10(run.request, run.config, run.pages, run.warnings, run.message));
    EXPECT_NEAR(run.request.Ops[0].Distance, 100, 1);
}

TEST(ReadChartData10, ABlockOfRecordsDatedAsideCostsOnlyItselfAndTheSpeedsHoldItsDistance)
{
    // Standing up to 100 s, 72 km/h (a count every 5 s) up to 1,900 s, standing up to 2,200 s,
    // then 36 km/h to the end at 4,000 s: 54 km. The file's records from `from` on are dated
    // `shift` s aside: those of a block that steps back at other seconds of each ten than the
    // sound ones go off the timeline whole, and a file whose every counter follows the speeds
    // only moved by minutes is misdated whole. Either way the trip's distance is what the speeds
    // drive, never the counter's lead again.
    struct Case {
        int from, shift;
    };
    const auto speed = [](int t) { return t < 100 ? 0 : t < 1900 ? 72 : t < 2200 ? 0 : 36; };
    for (const Case c : {Case{0, -300}, Case{0, -87}, Case{40, -268}, Case{40, -568}}) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << ", " << c.shift << " s");
        const QDateTime start = WallTime(2019, 4, 1, 9);
        ChartRun run(1, start, start.addSecs(4000));
        run.pages.resize(2);
        ASSERT_TRUE(AllocateOpData(run.request, 0, run.pages[1], 1));
        SamplePage& p1 = run.pages[1];
        std::fill(p1.Coverage.begin() + 1, p1.Coverage.end(), cover::Recorded);
        for (int t = 0; t <= 4000; ++t)
            p1.Speed[size_t(t) + 1] = uint8_t(speed(t));
        QByteArray b;
        int driven = 0;   // km/h over seconds up to t
        for (int t = 0, k = 0; t <= 4000; ++t) {
            if (t % 10 == 0) {
                cardgen::TenRecord r;
                r.Time = start.addSecs(k >= c.from ? t + c.shift : t);
                r.Distance = driven / 360;
                b += cardgen::EncodeTen(r);
                ++k;
            }
            driven += speed(t);
        }
        run.folder.bytes(QStringLiteral("chart/Data10_01.dat"), b);
        ASSERT_TRUE(ReadChartData10(run.request, run.config, run.pages, run.warnings, run.message));
        EXPECT_NEAR(run.request.Ops[0].Distance, 540, 1);
    }
}

TEST(ReadChartData10, ALastByteIsARecordBegunOnlyWhereTheSpeedsLetItsCounterGoThere)
{
    // The ten-second records of 0..290 s, then one byte: the low byte of the counter of a record
    // begun, or a stray one. The one-second channel recorded 1..300 s, then the recorder is off.
    // The record due next comes 10 s on, or within 10 s of the recorder running again that day:
    // its counter can have moved only what the speeds drive till then (a quarter more, two counts
    // of rounding), however far a counter may step in 10 s at any speed.
    struct Case {
        const char* what;
        int speed;      // km/h over 1..300 s
        int resumes;    // the second the recorder runs again at 180 km/h (0: not that day)
        int tail;       // counts the byte is on from the last record's counter
        bool cut;
    };
    for (const Case c : {Case{"standing, a count on", 0, 0, 1, true}, Case{"standing, 10 counts on", 0, 0, 10, false},
                         Case{"at 72 km/h, 2 counts on", 72, 0, 2, true}, Case{"at 72 km/h, 10 counts on", 72, 0, 10, false},
                         Case{"running again at 1001 s, 10 counts on", 0, 1001, 10, true},
                         Case{"running again at 1001 s, 15 counts on", 0, 1001, 15, false}}) {
        SCOPED_TRACE(c.what);
        const QDateTime start = WallTime(2019, 4, 1, 9);
        ChartRun run(1, start, WallTime(2019, 4, 1, 9, 59, 59));
        run.pages.resize(2);
        ASSERT_TRUE(AllocateOpData(run.request, 0, run.pages[1], 1));
        SamplePage& p1 = run.pages[1];
        std::fill(p1.Coverage.begin() + 1, p1.Coverage.end(), cover::RecorderOff);
        std::fill(p1.Coverage.begin() + 1, p1.Coverage.begin() + 301, cover::Recorded);
        std::fill(p1.Speed.begin() + 1, p1.Speed.begin() + 301, uint8_t(c.speed));
        if (c.resumes > 0) {
            std::fill(p1.Coverage.begin() + c.resumes, p1.Coverage.end(), cover::Recorded);
            std::fill(p1.Speed.begin() + c.resumes, p1.Speed.end(), uint8_t(180));
        }
        QByteArray b;
        for (int t = 0; t <= 290; t += 10) {
            cardgen::TenRecord r;
            r.Time = start.addSecs(t);
            r.Distance = 0x50 - c.speed * (290 - t) / 360;
            b += cardgen::EncodeTen(r);
        }
        b += char(0x50 + c.tail);
        run.folder.bytes(QStringLiteral("chart/Data10_01.dat"), b);
        ChartCoverage coverage;
        ASSERT_TRUE(ReadChartData10(run.request, run.config, run.pages, run.warnings, run.message, &coverage));
        ASSERT_EQ(coverage.TenSecond.size(), 2u);
        EXPECT_EQ(coverage.TenSecond[1].EndsInsideRecord, c.cut);
    }
}

TEST(ReadGpsData, NoPositionAcrossAHole)
{
    // Records 2.5 minutes apart over midnight: the slots between, those before the first record
    // and those more than a minute after the last have no position and no heading.
    RouteRun run(WallTime(2019, 4, 1), WallTime(2019, 4, 2, 6));
    run.route({{WallTime(2019, 4, 1, 23, 58), 1000, 2000, 900}, {WallTime(2019, 4, 2, 0, 0, 30), 1100, 2100, 1800},
               {WallTime(2019, 4, 2, 0, 0, 50), 1200, 2200, 2700}});
    ASSERT_TRUE(run.read());
    const SamplePage& p1 = run.page(1);
    const SamplePage& p2 = run.page(2);
    for (const auto& [page, slot] : std::vector<std::pair<const SamplePage*, int>>{{&p1, 1}, {&p1, 8628}, {&p1, 8630},
                                                                                  {&p1, 8640}, {&p2, 3}, {&p2, 13}, {&p2, 2161}}) {
        EXPECT_EQ(page->Direction[size_t(slot)], 3600) << slot;
        EXPECT_EQ(page->Latitude[size_t(slot)], 0) << slot;
    }
    EXPECT_EQ(p1.Latitude[8629], 1000);
    EXPECT_EQ(p1.Direction[8629], 900);
    EXPECT_EQ(p2.Latitude[4], 1100);
    EXPECT_EQ(p2.Direction[4], 1800);
    // 20 s apart: the slot between takes the later record; the last holds for a minute.
    EXPECT_EQ(p2.Latitude[5], 1200);
    EXPECT_EQ(p2.Direction[6], 2700);
    EXPECT_EQ(p2.Latitude[12], 1200);
    // The long stretch before the first record raises one gap warning.
    ASSERT_EQ(run.warnings.size(), 2u);
    EXPECT_EQ(run.warnings[1].Warning, 7);
}

TEST(ReadGpsData, FallbackPositionsAndHeadingWarning)
{
    const QDateTime start = WallTime(2019, 4, 1, 8);
    {   // No route file: fallback position and no heading everywhere.
        RouteRun run(start, WallTime(2019, 4, 2, 6));
        ASSERT_TRUE(run.read());
        EXPECT_EQ(run.page(2).Latitude[2161], run.config.DefaultLatitude);
        EXPECT_EQ(run.page(1).Longitude[1], run.config.DefaultLongitude);
        EXPECT_EQ(run.page(1).Direction[1], 3600);
        ASSERT_EQ(run.warnings.size(), 2u);
        EXPECT_EQ(run.warnings[1].Warning, 6);
    }
    {   // Records without a fix take the last position; all headings invalid raise warning 8;
        // a two-day trip with records on day 1 only leaves the rest without a position.
        RouteRun run(start, WallTime(2019, 4, 2, 6));
        run.route({{start, -1, 5, 3600}, {start.addSecs(10), 700, 800, 3600}, {start.addSecs(20), 710, -1, 3600}});
        ASSERT_TRUE(run.read());
        EXPECT_EQ(run.page(1).Latitude[1], run.config.DefaultLatitude);
        EXPECT_EQ(run.page(1).Latitude[2], 700);
        EXPECT_EQ(run.page(1).Latitude[3], 700);
        EXPECT_EQ(run.page(1).Latitude[9], 700);
        EXPECT_EQ(run.page(1).Latitude[10], 0);
        EXPECT_EQ(run.page(2).Latitude[1], 0);
        EXPECT_EQ(run.page(2).Direction[1], 3600);
        ASSERT_GE(run.warnings.size(), 2u);
        EXPECT_EQ(run.warnings.back().Warning, 8);
    }
    {   // Records 15 minutes apart on one page: one warning 7 of 15 with the position before it.
        RouteRun run(start, WallTime(2019, 4, 1, 8, 30));
        run.route({{start, 500, 600, 10}, {start.addSecs(900), 520, 620, 10}, {start.addSecs(1799), 530, 630, 10}});
        ASSERT_TRUE(run.read());
        ASSERT_EQ(run.warnings.size(), 2u);
        EXPECT_EQ(run.warnings[1].Warning, 7);
        EXPECT_FLOAT_EQ(run.warnings[1].WarnValue, 15);
        EXPECT_EQ(run.warnings[1].Sensor, 1);
        EXPECT_EQ(run.warnings[1].Latitude, QStringLiteral("N0.003000"));
    }
}

// A route ending an hour before the chart is told; cut where the bytes after its last whole record
// can begin the record due next, by every byte there is, however few, and however near the chart's
// end the route's last record lies. Bytes far from its position (or from where the chart's records
// drove since), or after a last record that no other followed (the chart ended within its pace),
// are stray.
TEST(ReadGpsData, CutOnlyWhereTheLastBytesBeginARecord)
{
    const QDateTime start = WallTime(2019, 4, 1, 8);
    const cardgen::RoutePoint last{start.addSecs(10), 2000000, 8000000, 900};
    const QByteArray next = cardgen::EncodeRoute({start.addSecs(20), 2000120, 8000090, 900});
    const QByteArray far = cardgen::EncodeRoute({start.addSecs(20), 2000120, 1000, 900});
    const QByteArray farLow = cardgen::EncodeRoute({start.addSecs(20), 2000000 + 30000, 8000090, 900});
    const QByteArray earlier = cardgen::EncodeRoute({start.addSecs(-10), 2000120, 8000090, 900});
    const QByteArray still = cardgen::EncodeRoute({start.addSecs(20), 2000000, 8000000, 900});
    const QDateTime hourOn = WallTime(2019, 4, 1, 9, 59, 59), secondsOn = start.addSecs(25), withinPace = start.addSecs(19);
    enum Told { Nothing, Ended, Cut };
    const struct {
        const char* name;
        QByteArray tail;
        QDateTime chartEnd;
        Told told;
        bool stood = false;   // the chart's records stand still over the pace after the last record
    } cases[] = {
        {"no bytes after", {}, hourOn, Ended},
        {"one byte of the record due", next.left(1), hourOn, Cut},
        {"two bytes of it", next.left(2), hourOn, Cut},
        {"three bytes of it", next.left(3), hourOn, Cut},
        {"its latitude only", next.left(6), hourOn, Cut},
        {"its position", next.left(9), hourOn, Cut},
        {"all but its last time byte", next.left(15), hourOn, Cut},
        {"one byte, the chart ending seconds later", next.left(1), secondsOn, Cut},
        {"its position, the chart ending seconds later", next.left(9), secondsOn, Cut},
        {"one byte, no record due", next.left(1), withinPace, Nothing},
        {"its position, no record due", next.left(9), withinPace, Nothing},
        {"stray bytes reaching the latitude", QByteArray::fromHex("5A7FA4C9EE"), hourOn, Ended},
        {"more stray bytes than a record", QByteArray::fromHex("5A7FA4C9EE13385D82A7CCF1163B6085AA"), hourOn, Ended},
        {"two low latitude bytes far off", farLow.left(2), hourOn, Ended},
        {"a longitude far off", far.left(9), hourOn, Ended},
        {"a heading no record holds", next.left(8) + QByteArray::fromHex("FFFF"), hourOn, Ended},
        {"a time before the last record's", earlier.left(15), hourOn, Ended},
        // Standing, the next record's position is the last one's to the byte.
        {"one byte of the record due, the vehicle standing", still.left(1), hourOn, Cut, true},
        {"one stray byte, the vehicle standing", QByteArray(1, '\x5A'), hourOn, Ended, true},
        {"one byte of a record moved on, the vehicle standing", next.left(1), hourOn, Ended, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RouteRun run(start, WallTime(2019, 4, 1, 10));
        run.request.LastChartRecord = c.chartEnd;
        for (int i = 12; c.stood && i <= 21; ++i) {
            run.pages[1].Coverage[size_t(i)] = cover::Recorded;
            run.pages[1].Speed[size_t(i)] = 0;
        }
        run.folder.bytes(QStringLiteral("route1.dat"),
                         cardgen::EncodeRoute({start, 2000000, 8000000, 900}) + cardgen::EncodeRoute(last) + c.tail);
        ASSERT_TRUE(run.read());
        const QString& notice = run.request.ReaderNotice;
        EXPECT_EQ(notice.contains(QStringLiteral("route1.datが途中で切れています。2019/04/01 08:00:10 より後の ")),
                  c.told == Cut)
            << notice.toStdString();
        EXPECT_EQ(notice.contains(QStringLiteral("route1.datの記録は途中で終わっています。2019/04/01 08:00:10 より後の ")),
                  c.told == Ended)
            << notice.toStdString();
        if (c.told == Nothing) {
            EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
        }
        // After a cut the last position does not hold on: those seconds have none.
        if (c.told == Cut) {
            EXPECT_EQ(run.page(1).Latitude[4], 0);
        }
    }
}

// A file is cut only where its last bytes begin a record that continues the one before it, by
// every byte there is, however few: in the same file, or for a file without a whole record, the
// last one of the files before (the channel's first bytes have none to continue).
TEST(ChartFiles, EndsInsideRecordOnlyWhereTheBytesContinueTheRecordBefore)
{
    const ChartLayout layout = OneSecondLayout(0);   // speed, engine, the distance counter at bytes 2..3
    cardgen::Sample s;
    s.Time = kStart;
    s.Speed = 50;
    s.Revolution = 80;
    s.Distance = 500;
    const QByteArray whole = cardgen::EncodeChart20(s);
    s.Time = kStart.addSecs(1);
    s.Speed = 51;
    s.Distance = 501;
    const QByteArray next = cardgen::EncodeChart20(s);
    s.Speed = 0;
    s.Revolution = 0;
    const QByteArray standing = cardgen::EncodeChart20(s);
    const QByteArray stray = QByteArray::fromHex("5a7fa4c9ee13385d");
    const QByteArray before = whole;
    s.Speed = 90;
    s.Distance = 9000;
    const QByteArray far = cardgen::EncodeChart20(s);
    s = cardgen::Sample{};
    s.Time = kStart.addSecs(-60);
    s.Speed = 51;
    s.Revolution = 80;
    s.Distance = 501;
    const QByteArray earlier = cardgen::EncodeChart20(s);
    s.Time = kStart.addDays(1);   // the next day's first record, the vehicle still as it was
    s.Distance = 500;
    const QByteArray nextDay = cardgen::EncodeChart20(s);
    // A record's counter set to its limit (all bits), as a counter stuck there reads.
    const auto atLimit = [](QByteArray r) { return r.replace(2, 2, QByteArray(2, '\xff')); };
    // Records stuck on the first one's counter while the vehicle drove on (one a second apart).
    QByteArray stuck = whole;
    for (int i = 1; i <= 3; ++i)
        stuck += whole.left(14) + cardgen::EncodeChart20(cardgen::Sample{kStart.addSecs(i)}).mid(14);
    s = cardgen::Sample{};
    s.Time = kStart.addSecs(4);
    s.Speed = 51;
    s.Revolution = 80;
    s.Distance = 508;
    const QByteArray afterStuck = cardgen::EncodeChart20(s);
    s.Distance = 9000;
    const QByteArray farCounter = cardgen::EncodeChart20(s);
    s.Time = kStart.addSecs(2);
    s.Distance = 502;
    const QByteArray twoOn = cardgen::EncodeChart20(s);
    const struct {
        const char* what;
        QByteArray bytes;
        std::optional<QByteArray> before;
        bool cut;
    } cases[] = {
        {"whole records only", whole + next, std::nullopt, false},
        {"a record begun after the last whole one", whole + next.left(6), std::nullopt, true},
        {"stray bytes after the last whole one", whole + stray, std::nullopt, false},
        {"a begun record's speed byte alone", whole + next.left(1), std::nullopt, true},
        {"its speed and engine bytes", whole + next.left(2), std::nullopt, true},
        {"the low byte of its counter too", whole + next.left(3), std::nullopt, true},
        {"all but its last time byte", whole + next.left(19), std::nullopt, true},
        {"a speed the vehicle does not reach in a second", whole + QByteArray("\xff", 1), std::nullopt, false},
        {"a moving vehicle whose engine stands", whole + QByteArray("\x32\x00", 2), std::nullopt, false},
        {"a counter's low byte far from the last one's", whole + next.left(2) + QByteArray("\x10", 1), std::nullopt, false},
        {"a time before the last record's", next + earlier.left(19), std::nullopt, false},
        {"another day's date", whole + next.left(16) + QByteArray("\x09", 1), std::nullopt, false},
        {"after a standing record, a stray speed", standing + stray.left(1), std::nullopt, false},
        {"the channel's first bytes, too few for a record", next.left(6), std::nullopt, true},
        {"no whole record, begun after the files before", next.left(6), before, true},
        {"no whole record, stray bytes only", stray.left(6), before, false},
        {"no whole record, a record far from the one before", next.left(6), far, false},
        {"no whole record, the next day's first record, up to its minute", nextDay.left(19), before, true},
        {"no whole record, a time before the files before's last", earlier.left(19), before, false},
        {"the file's own last record counts before the files before", whole + next.left(6), far, true},
        {"a begun record whose counter reads its limit", whole + atLimit(next).left(4), std::nullopt, true},
        {"after a record whose counter reads its limit", whole + atLimit(next) + twoOn.left(4), std::nullopt, true},
        {"after one at its limit, a counter far from the sound one", whole + atLimit(next) + farCounter.left(4), std::nullopt, false},
        {"after records whose counter stood while the vehicle drove", stuck + afterStuck.left(4), std::nullopt, true},
        {"after them, a counter farther than they could drive", stuck + farCounter.left(4), std::nullopt, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EndsInsideRecord(c.bytes, 0, layout, c.before), c.cut) << c.what;
    EXPECT_EQ(LastWholeRecord(whole + next + stray.left(3), 0, layout), next);
    EXPECT_EQ(LastWholeRecord(stray.left(6), 0, layout), std::nullopt);
    // A ten-second file: one byte of a record, the low byte of its distance counter.
    const ChartLayout ten = TenSecondLayout();
    cardgen::TenRecord r;
    r.Time = kStart;
    r.Distance = 700;
    const QByteArray tenWhole = cardgen::EncodeTen(r);
    r.Distance = 703;
    EXPECT_TRUE(EndsInsideRecord(tenWhole + cardgen::EncodeTen(r).left(1), 0, ten));
    EXPECT_FALSE(EndsInsideRecord(tenWhole + stray.left(1), 0, ten));
    // A byte within the counter's own step of a record that stood (0x5A after 0x50), where what
    // else the card recorded lets it move at most `allowed` since: a record begun only within it.
    QByteArray standingTen;
    r.Distance = 0x50;
    for (int i = 0; i < 3; ++i) {
        r.Time = kStart.addSecs(10 * i);
        standingTen += cardgen::EncodeTen(r);
    }
    int64_t askedFrom = 0, askedLast = 0;
    const auto allowed = [&](int64_t n) {
        return [&askedFrom, &askedLast, n](int64_t from, int64_t last) {
            askedFrom = from;
            askedLast = last;
            return n;
        };
    };
    EXPECT_TRUE(EndsInsideRecord(standingTen + stray.left(1), 0, ten));
    EXPECT_FALSE(EndsInsideRecord(standingTen + stray.left(1), 0, ten, std::nullopt, allowed(2)));
    EXPECT_EQ(askedFrom, WallSeconds(kStart));   // from the first record standing on the value
    EXPECT_EQ(askedLast, WallSeconds(kStart.addSecs(20)));
    r.Distance = 0x52;
    EXPECT_TRUE(EndsInsideRecord(standingTen + cardgen::EncodeTen(r).left(1), 0, ten, std::nullopt, allowed(2)));
    // Allowed more than the counter's own step: the step still bounds it.
    EXPECT_FALSE(EndsInsideRecord(tenWhole + stray.left(1), 0, ten, std::nullopt, allowed(1000)));
}
