// The one-second chart reader: gap filling, misdated and lost records, stuck counters, spikes
// and the files it is given.
#include "ChartRunSupport.h"

#include <gtest/gtest.h>

#include <QFile>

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
    {   // Ten seconds missing while the vehicle moves, the fuel as an engine burns it: covered,
        // driven at speeds between the two records' (the later record's alone would drive them
        // all at 50) and the counters carried; the fuel over the gap is counted at the record.
        ChartRun run;
        run.chart(1, {At(kStart, 98, 10, 980), At(kStart, 99, 10, 990), At(kStart, 100, 20, 1000), At(kStart, 111, 50, 1100)});
        ASSERT_TRUE(run.read1());
        EXPECT_EQ(Speeds(run.page(), 99, 112), (std::vector<int>{10, 20, 23, 25, 28, 31, 34, 36, 39, 42, 45, 47, 50, 0}));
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
        EXPECT_EQ(Speeds(spike.page(), 100, 111), (std::vector<int>{20, 23, 25, 28, 31, 34, 36, 39, 42, 45, 47, 50}));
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
    // The first record after the pause reading fuel back (a bit of it cleared) is its own
    // damage, undone by the next: the pause stands, and no fuel is counted across it.
    struct Case {
        const char* what;
        int daysEarly, speedAfter, fuelAfter, distanceAfter;
        int unknownFrom, unknownTo;   // the pause's unknown seconds; the others of 102..199 are off
        int firstFuelBack = 0;        // the first record after the pause reads this much less fuel
    };
    for (const Case c : {Case{"counters still", 0, 0, 1010, 0, 102, 106},
                         Case{"dated a day early", 1, 0, 1010, 0, 102, 106},
                         Case{"moving after the pause", 0, 20, 1010, 0, 195, 199},
                         Case{"fuel beyond five seconds", 0, 0, 1010 + 5 * 100 + 11, 0, 102, 199},
                         Case{"distance beyond five seconds", 0, 0, 1010, 7, 102, 199},
                         Case{"the first fuel after the pause a bit back", 0, 0, 1010, 0, 102, 106, 128}}) {
        SCOPED_TRACE(c.what);
        ChartRun run;
        std::vector<cardgen::Sample> s{At(kStart, 100, 0, 1000), At(kStart, 101, 0, 1010)};
        for (int i = 0; i < 5; ++i) {
            s.push_back(At(kStart, 202 + i, 5, 1010));
            s.back().Time = s.back().Time.addDays(-c.daysEarly);
        }
        for (int i = 200; i <= 215; ++i) {
            s.push_back(At(kStart, i, c.speedAfter, c.fuelAfter - (i == 200 ? c.firstFuelBack : 0)));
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
        // What the idling before the pause burnt: a counter that moved across an unknown
        // pause counts nothing over it.
        EXPECT_EQ(run.page().AccFlow[215], 10);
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

TEST(ReadChartData1, ABlockDatedAsideUnderTheTenSecondCountersCostsItsOwnSeconds)
{
    // A kind-1 card drives at 72 km/h and stops; a thousand of its one-second records around the
    // stop are dated aside as one block, the rest on time. The ten-second counters follow the
    // block's speeds only moved back into the seconds it left: the block is damage, off the
    // timeline whole (told), and no speed of it is registered where it stands. Kept there, it
    // would drive under standing counters where the vehicle stood (dated late, the sound records
    // it overlaps lost), or the other way round. Without ten-second counters nothing tells the
    // block: the timeline keeps the longer run.
    struct Case {
        const char* what;
        int first, last;          // the records written, by their own second
        int driveFrom, driveTo;   // the drive, by its own seconds
        int blockFrom, blockTo;   // the block, by its own seconds
        int shift;                // its dates' shift
    };
    for (const Case c : {Case{"dated 53 s late in a drive", 100, 1500, 150, 420, 300, 1299, 53},
                         Case{"the file's first ones dated 700 s early", 800, 2000, 900, 1200, 800, 1799, -700}}) {
        for (const bool counters : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (counters ? "" : ", no ten-second counters"));
            ChartRun run(1);
            const auto speed = [&](int i) { return RampedSpeed(i, {{c.driveFrom, c.driveTo}}); };
            std::vector<cardgen::Sample> s;
            for (int i = c.first; i <= c.last; ++i) {
                s.push_back(At(kStart, i, speed(i), 1000 + i));
                if (i >= c.blockFrom && i <= c.blockTo)
                    s.back().Time = s.back().Time.addSecs(c.shift);
            }
            run.chart(1, s);
            if (counters) {
                ASSERT_TRUE(run.recordedPage());
                run.tenSecond(1, 3600, [&](int t) {
                    int64_t driven = 0;
                    for (int i = 1; i <= t + 1; ++i)
                        driven += speed(i);
                    return int16_t(driven / 360);
                });
            }
            ASSERT_TRUE(run.read1()) << run.message.toStdString();
            const int named = c.blockFrom + c.shift;
            if (!counters) {
                EXPECT_EQ(run.page().Coverage[size_t(named)], cover::Recorded);
                continue;
            }
            // Neither where the block stands nor where it belongs holds its speeds.
            for (int i = std::min(named, c.blockFrom); i <= std::max(named, c.blockFrom) + 999; ++i)
                if (i < c.blockFrom || i > c.blockTo) {
                    if (i >= c.first && i <= c.last)
                        ASSERT_EQ(int(run.page().Coverage[size_t(i)]), int(cover::Recorded)) << i;
                    else
                        ASSERT_NE(int(run.page().Coverage[size_t(i)]), int(cover::Recorded)) << i;
                } else {
                    ASSERT_NE(int(run.page().Coverage[size_t(i)]), int(cover::Recorded)) << i;
                }
            for (int i = c.blockTo + 1; i <= c.last; ++i)
                ASSERT_EQ(int(run.page().Speed[size_t(i)]), speed(i)) << i;
            EXPECT_TRUE(run.request.ReaderNotice.contains(QStringLiteral("日時の順序が乱れた記録が1000件")))
                << run.request.ReaderNotice.toStdString();
        }
    }
}

TEST(ReadChartData1, ARunOfSpeedsAfterAPauseMakesNoBlockDatedAside)
{
    // A kind-1 card idles, the recorder goes off for 30 s (no record in either file), and the
    // vehicle idles on and sets off slowly, to 30 km/h over ten minutes. The first eight records
    // after the pause read 138 km/h. Moved back 30 s into the pause, the block after it would
    // leave those eight records before any ten-second counter, and its slow drive, a few
    // km/h off, within the counters' slack: that proves no misdating, so the eight records
    // cost only themselves, and the rest of the drive keeps its speeds and its fuel.
    ChartRun run(1);
    const auto speed = [](int i) { return i < 200 ? 0 : std::min(30, (i - 200) / 20); };
    const auto fuel = [](int i) { return 1000 + (i < 190 ? i : i - 30) / 2; };
    std::vector<cardgen::Sample> s;
    for (int i = 100; i <= 900; ++i)
        if (i < 160 || i >= 190)
            s.push_back(At(kStart, i, i >= 190 && i < 198 ? 138 : speed(i), fuel(i)));
    run.chart(1, s);
    ASSERT_TRUE(run.recordedPage());
    run.tenSecond(1, 900, [&](int t) {
        int64_t driven = 0;
        for (int i = 1; i <= t + 1; ++i)
            driven += speed(i);
        return int16_t(driven / 360);
    }, 160, 190);
    ASSERT_TRUE(run.read1()) << run.message.toStdString();
    for (int i = 190; i < 198; ++i)
        ASSERT_NE(int(run.page().Coverage[size_t(i)]), int(cover::Recorded)) << i;
    for (int i = 198; i <= 900; ++i) {
        ASSERT_EQ(int(run.page().Coverage[size_t(i)]), int(cover::Recorded)) << i;
        ASSERT_EQ(int(run.page().Speed[size_t(i)]), speed(i)) << i;
    }
    EXPECT_EQ(run.page().AccFlow[900] - run.page().AccFlow[198], fuel(900) - fuel(198));
    EXPECT_FALSE(run.request.ReaderNotice.contains(QStringLiteral("日時の順序が乱れた記録")))
        << run.request.ReaderNotice.toStdString();
    EXPECT_TRUE(run.request.ReaderNotice.contains(QStringLiteral("出せない速度の記録が8件")))
        << run.request.ReaderNotice.toStdString();
}

TEST(ReadChartData1, TenSecondRecordsDatedOnAnotherDayJudgeNoSpeedsThere)
{
    // A kind-1 card over two days, driving from 08:00 each day: at 72 km/h on the first,
    // crawling at 5 km/h on the second, each day's ten-second counters following its own speeds.
    // The first day's ten-second file is dated a day late, whole, onto the crawl: in order and on
    // the grid, it shows its damage only by its day. A day's file holds that day's records alone,
    // so its counters, far ahead of the crawl, condemn none of the second day's speeds, which are
    // registered as read.
    ChartRun run(1, kStart, kStart.addDays(1).addSecs(3599));
    const auto speed = [](int n, int i) { return n == 1 ? RampedSpeed(i, {{100, 2000}}) : i > 100 ? 5 : 0; };
    for (int n = 1; n <= 2; ++n) {
        const QDateTime from = kStart.addDays(n - 1);
        std::vector<cardgen::Sample> s;
        QByteArray ten;
        int64_t driven = 0;
        for (int i = 1; i <= 2100; ++i) {
            driven += speed(n, i);
            s.push_back(At(from, i, speed(n, i), 1000 + i));
            if ((i - 1) % 10 == 0) {
                cardgen::TenRecord r;
                r.Time = from.addSecs(i - 1).addDays(n == 1 ? 1 : 0);
                r.Distance = int16_t(driven / 360);
                ten += cardgen::EncodeTen(r);
            }
        }
        run.chart(n, s);
        run.folder.bytes(QStringLiteral("chart/Data10_%1.dat").arg(n, 2, 10, QLatin1Char('0')), ten);
    }
    ASSERT_TRUE(run.read1()) << run.message.toStdString();
    // The second page starts at midnight: 08:00 is its second 28801.
    const SamplePage& page = run.page(2);
    for (int i = 1; i <= 2100; ++i) {
        ASSERT_EQ(int(page.Coverage[size_t(8 * 3600 + i)]), int(cover::Recorded)) << i;
        ASSERT_EQ(int(page.Speed[size_t(8 * 3600 + i)]), speed(2, i)) << i;
    }
}

TEST(ReadChartData1, TenSecondRunsDatedInEachOthersPlaceJudgeNoSpeeds)
{
    // A kind-1 card drives 560 s at 36 km/h, stands 50 minutes, drives again. Its first 96
    // ten-second records are two runs of eight minutes written in each other's place. With their
    // times exchanged, the counter, written in file order, steps back in time from the second
    // run's end to the first's start: both runs are misdated, and the drive's counts dated over
    // the stand condemn none of its one-second records, registered as read. With the records
    // exchanged whole, their own times kept, the counter goes on in time order and still judges
    // the speeds: a run of the stand's speeds read 36 under it is damage.
    struct Case {
        const char* what;
        bool timesExchanged;
        int damagedFrom, damagedTo;   // one-second speeds read 36 in the stand (none: 0, -1)
    };
    for (const Case c : {Case{"times exchanged", true, 0, -1}, Case{"records exchanged", false, 700, 900}}) {
        SCOPED_TRACE(c.what);
        ChartRun run(1, kStart, kStart.addSecs(4219));
        const auto speed = [](int i) { return i <= 560 ? 36 : i > 3560 && i <= 4160 ? 30 : 0; };
        const auto damaged = [&](int i) { return i >= c.damagedFrom && i <= c.damagedTo; };
        std::vector<cardgen::Sample> s;
        std::vector<cardgen::TenRecord> ten;
        int64_t driven = 0;
        for (int i = 1; i <= 4220; ++i) {
            driven += speed(i);
            s.push_back(At(kStart, i, damaged(i) ? 36 : speed(i), 1000 + i));
            if ((i - 1) % 10 == 0) {
                cardgen::TenRecord r;
                r.Time = kStart.addSecs(i - 1);
                r.Distance = int16_t(driven / 360);
                ten.push_back(r);
            }
        }
        for (size_t k = 0; k < 48; ++k)
            if (c.timesExchanged)
                std::swap(ten[k].Time, ten[k + 48].Time);
            else
                std::swap(ten[k], ten[k + 48]);
        QByteArray tenBytes;
        for (const auto& r : ten)
            tenBytes += cardgen::EncodeTen(r);
        run.chart(1, s);
        run.folder.bytes(QStringLiteral("chart/Data10_01.dat"), tenBytes);
        ASSERT_TRUE(run.read1()) << run.message.toStdString();
        for (int i = 1; i <= 4220; ++i)
            if (damaged(i)) {
                ASSERT_NE(int(run.page().Coverage[size_t(i)]), int(cover::Recorded)) << i;
            } else {
                ASSERT_EQ(int(run.page().Coverage[size_t(i)]), int(cover::Recorded)) << i;
                ASSERT_EQ(int(run.page().Speed[size_t(i)]), speed(i)) << i;
            }
    }
}

TEST(ReadChartData1, TenSecondRecordsPastTheDaysLastOneSecondRecordAreDatedLate)
{
    // A kind-1 card drives 2100 s from 08:00 on its first day, its speed held two minutes at a
    // time, climbing from 80 km/h, the recorder off after it, and drives again the next day. The
    // first day's ten-second records from 08:25 on are dated 40 s late: a hole before them, the
    // grid kept, their last records past the day's last one-second record, where the recorder was
    // off. They are a block dated late, and their counters, 40 s behind the seconds they name,
    // condemn none of the speed held over the hole. With those four records lost instead, the
    // rest at their own seconds, the counters still judge the speeds: a run of them read 0 under
    // the drive is damage. The same on a trip of that one day, the recorder off for 50 s after
    // the drive and on again, standing, for the trip's last 20 s: the trip's end does not close
    // the file before the block's records in the pause, where the recorder was off.
    struct Case {
        const char* what;
        bool lastPage;
        bool datedLate;
        int damagedFrom, damagedTo;   // one-second speeds read 0 in the drive (none: 0, -1)
    };
    for (const Case c : {Case{"dated late", false, true, 0, -1}, Case{"records lost", false, false, 1700, 1800},
                         Case{"dated late, the trip's last page", true, true, 0, -1},
                         Case{"records lost, the trip's last page", true, false, 1700, 1800}}) {
        SCOPED_TRACE(c.what);
        ChartRun run(1, kStart, c.lastPage ? kStart.addSecs(2169) : kStart.addDays(1).addSecs(599));
        const auto speed = [](int n, int i) {
            return n == 1 ? std::max(0, std::min({80 + i / 120, 8 * i, 8 * (2101 - i)})) : i <= 500 ? 30 : 0;
        };
        const auto damaged = [&](int n, int i) { return n == 1 && i >= c.damagedFrom && i <= c.damagedTo; };
        for (int n = 1; n <= (c.lastPage ? 1 : 2); ++n) {
            const QDateTime from = kStart.addDays(n - 1);
            std::vector<cardgen::Sample> s;
            QByteArray ten;
            int64_t driven = 0;
            for (int i = 1; i <= (n == 2 ? 600 : c.lastPage ? 2170 : 2100); ++i) {
                if (i > 2100 && i <= 2150)
                    continue;
                driven += speed(n, i);
                s.push_back(At(from, i, damaged(n, i) ? 0 : speed(n, i), 1000 + i));
                if ((i - 1) % 10 == 0) {
                    cardgen::TenRecord r;
                    r.Time = from.addSecs(i - 1);
                    r.Distance = int16_t(driven / 360);
                    const int k = (i - 1) / 10;
                    if (n == 1 && k >= 150) {
                        if (!c.datedLate && k < 154)
                            continue;
                        if (c.datedLate)
                            r.Time = r.Time.addSecs(40);
                    }
                    ten += cardgen::EncodeTen(r);
                }
            }
            run.chart(n, s);
            run.folder.bytes(QStringLiteral("chart/Data10_%1.dat").arg(n, 2, 10, QLatin1Char('0')), ten);
        }
        ASSERT_TRUE(run.read1()) << run.message.toStdString();
        const SamplePage& page = run.page(1);
        for (int i = 1; i <= 2100; ++i)
            if (damaged(1, i)) {
                ASSERT_NE(int(page.Coverage[size_t(i)]), int(cover::Recorded)) << i;
            } else {
                ASSERT_EQ(int(page.Coverage[size_t(i)]), int(cover::Recorded)) << i;
                ASSERT_EQ(int(page.Speed[size_t(i)]), speed(1, i)) << i;
            }
    }
}

namespace {

// A kind-0 drive of the records of seconds 100..last at speed(i), burning 30 ml a second, its
// distance counter counting what was driven; the records of blockFirst..blockLast dated `late`
// seconds late (early when negative).
template <class Speed>
std::vector<cardgen::Sample> DriveWithBlockDatedLate(Speed speed, int last, int blockFirst, int blockLast, int late)
{
    std::vector<cardgen::Sample> s;
    int64_t driven = 0;
    for (int i = 100; i <= last; ++i) {
        driven += speed(i);
        s.push_back(At(kStart, i, speed(i), 1000 + 30 * (i - 100)));
        s.back().Distance = int16_t(driven / 360);
        if (i >= blockFirst && i <= blockLast)
            s.back().Time = s.back().Time.addSecs(late);
    }
    return s;
}

} // namespace

TEST(ReadChartData1, RecordsAfterABlockDatedLateStepTheCountersOnByTheRecordsSkipped)
{
    // Driving on, burning 30 ml a second: the records of 120..169 dated 40 s late outnumber the
    // sound ones of 170..209 they fall on, and the timeline keeps them. The sound records from
    // 210 on follow the block's last one, whose counters are 40 s behind: the step to 210 is
    // what the skipped records between them in the file counted, none of 210's own damage. Its
    // speed and the next one's are registered at their seconds, and no fuel is counted over the
    // step (its burn is the skipped records'). A skipped record whose own fuel is damaged (the
    // counter going on past it from the one before) does not change that.
    struct Case {
        const char* name;
        int spiked;   // the skipped record whose fuel is off by `by` (0: none)
        int by;
    };
    const auto speed = [](int i) { return i <= 209 ? 36 : i <= 211 ? 40 : 38; };
    for (const Case c : {Case{"the counter going on", 0, 0}, Case{"one a few millilitres up", 190, 40},
                         Case{"one a step too far up", 190, 85}, Case{"one a litre up", 190, 1000},
                         Case{"one a litre down", 190, -1000}, Case{"the last one a litre up", 209, 1000}}) {
        SCOPED_TRACE(c.name);
        ChartRun run;
        std::vector<cardgen::Sample> s = DriveWithBlockDatedLate(speed, 260, 120, 169, 40);
        if (c.spiked)
            s[size_t(c.spiked - 100)].Fuel += c.by;
        run.chart(1, s);
        ASSERT_TRUE(run.read1()) << run.message.toStdString();
        for (int i = 160; i <= 213; ++i)
            ASSERT_EQ(int(run.page().Coverage[size_t(i)]), int(cover::Recorded)) << i;
        EXPECT_EQ(Speeds(run.page(), 209, 213), (std::vector<int>{36, 40, 40, 38, 38}));
        const std::vector<int> fuel = Fuel(run.page(), 209, 212);
        EXPECT_EQ(fuel[1], fuel[0]);
        EXPECT_EQ(fuel[2], fuel[1] + 30);
        EXPECT_EQ(fuel[3], fuel[2] + 30);
    }
}

TEST(ReadChartData1, RecordsAfterABlockDatedLateAreJudgedByTheRecordsSkippedBeforeThem)
{
    // Driving at 100 km/h, braking 8 km/h a second from 180 to a stop at 192, where the recorder
    // goes off: the records of 120..179 dated 10 s late outnumber the sound ones of 180..189 they
    // fall on, and the timeline keeps them. The block's last record, dated 189, reads 100; the record at 190 reads 12, a fall no
    // vehicle makes in a second, but the skipped records the file steps back to brake down to it:
    // the block costs only its own seconds, and the braking after it is registered as driven.
    ChartRun run;
    const auto speed = [](int i) { return i < 180 ? 100 : std::max(0, 100 - 8 * (i - 179)); };
    run.chart(1, DriveWithBlockDatedLate(speed, 192, 120, 179, 10));
    ASSERT_TRUE(run.read1()) << run.message.toStdString();
    for (int i = 190; i <= 192; ++i)
        ASSERT_EQ(int(run.page().Coverage[size_t(i)]), int(cover::Recorded)) << i;
    EXPECT_EQ(Speeds(run.page(), 190, 192), (std::vector<int>{12, 4, 0}));
}

TEST(ReadChartData1, ABlockDatedLateMidDriveIsSpeedJudgedAtTheSecondsItLeft)
{
    // Driving at 78 km/h, then at 79 from 131 to 152 and at 80 after: the records of 126..140
    // dated a few seconds late outnumber the sound ones they fall on, and the timeline keeps
    // them. The run at 79 begins inside the block, whose counters are behind the seconds it names:
    // judged where it stands, the run would count more than it drives and look set over the drive.
    // Moved back by the step, the block fills the hole it left: the sound records after it are
    // registered at their seconds, and the block costs only its own.
    const auto speed = [](int i) { return i <= 130 ? 78 : i <= 152 ? 79 : 80; };
    for (const int late : {5, 10}) {
        SCOPED_TRACE(late);
        ChartRun run;
        run.chart(1, DriveWithBlockDatedLate(speed, 200, 126, 140, late));
        ASSERT_TRUE(run.read1()) << run.message.toStdString();
        for (int i = 141; i <= 200; ++i) {
            ASSERT_EQ(int(run.page().Coverage[size_t(i)]), int(cover::Recorded)) << i;
            ASSERT_EQ(int(run.page().Speed[size_t(i)]), speed(i - (i <= 140 + late ? late : 0))) << i;
        }
    }
}

TEST(ReadChartData1, ABlockDatedEarlyMidDriveIsSpeedJudgedAtTheSecondsItLeft)
{
    // Speeding up by 1 km/h at a time, each speed held a while: the hundred records from three
    // seconds before a step up are dated early and step back onto the sound ones before them,
    // which the timeline keeps. The block's first records name those seconds again, their counters
    // ahead of them: judged there, the speed held before the block would count more than it drives
    // and look set over the drive. Moved on by the step, the block fills the hole it left: the
    // sound records on both sides of it are registered at their seconds.
    struct Case {
        int from, held, early;
    };
    for (const Case c : {Case{13, 130, 50}, Case{30, 60, 10}, Case{30, 130, 20}}) {
        SCOPED_TRACE(testing::Message() << c.from << " km/h, " << c.held << " s, " << c.early << " s early");
        const auto speed = [&](int i) { return c.from + (i - 100) / c.held; };
        const int first = 100 + 4 * c.held - 3, last = first + 99;
        ChartRun run;
        run.chart(1, DriveWithBlockDatedLate(speed, last + 200, first, last, -c.early));
        ASSERT_TRUE(run.read1()) << run.message.toStdString();
        for (int i = 100; i <= last + 200; ++i) {
            if (i >= first && i <= last)
                continue;
            ASSERT_EQ(int(run.page().Coverage[size_t(i)]), int(cover::Recorded)) << i;
            ASSERT_EQ(int(run.page().Speed[size_t(i)]), speed(i)) << i;
        }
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

TEST(ReadChartData1, RecordsWhoseTimeNamesNoSecondLeaveTheirSecondsUnknownAndTold)
{
    // Records whose seconds byte reads 60..63 (a bit flipped) name no second: they are skipped,
    // and where the vehicle set off or stopped across them the seconds they held are unknown,
    // never the recorder off, and told. A standing one inside a pause leaves the pause to the
    // counters (they stood: the recorder off). The counters go on as the vehicle drove.
    struct Case {
        const char* what;
        int badFrom, badTo;         // the records that name no second
        int last;                   // the last record written
        int offFrom, offTo;         // no record written (the recorder off)
        int speedFrom, speedTo;     // 8 km/h a second up from speedFrom, down to speedTo
        uint8_t covered;            // what badFrom..offTo are registered as
    };
    const std::vector<Case> cases = {
        {"setting off", 110, 113, 140, 0, 0, 109, 200, cover::Unknown},
        {"stopping", 110, 113, 140, 0, 0, 0, 114, cover::Unknown},
        {"standing before a pause", 106, 106, 150, 107, 139, 200, 200, cover::RecorderOff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChartRun run;
        QByteArray file;
        int64_t driven = 0;
        int fuel = 1000;
        for (int i = 100; i <= c.last; ++i) {
            const int v = std::clamp(std::min(8 * (i - c.speedFrom), 8 * (c.speedTo - i)), 0, 72);
            driven += v;
            if (i >= c.offFrom && i <= c.offTo)
                continue;
            cardgen::Sample r = At(kStart, i, v, fuel += 5);
            r.Distance = int16_t(driven / 360);
            QByteArray b = cardgen::EncodeChart20(r);
            if (i >= c.badFrom && i <= c.badTo)
                b[19] = char(60 + (i - c.badFrom) % 4);
            file += b;
        }
        run.folder.bytes(QStringLiteral("chart/Data1.dat"), file);
        ASSERT_TRUE(run.read1()) << run.message.toStdString();
        for (int i = c.badFrom; i <= std::max(c.badTo, c.offTo); ++i)
            ASSERT_EQ(int(run.page().Coverage[size_t(i)]), int(c.covered)) << i;
        EXPECT_EQ(run.page().Coverage[size_t(c.badFrom - 1)], cover::Recorded);
        EXPECT_EQ(run.page().Coverage[size_t(std::max(c.badTo, c.offTo) + 1)], cover::Recorded);
        EXPECT_TRUE(run.request.ReaderNotice.contains(
            QStringLiteral("日時の読めない記録が%1件").arg(c.badTo - c.badFrom + 1)))
            << run.request.ReaderNotice.toStdString();
    }
    {   // Bytes before a file's first dated record or after its last that name no second are
        // stray, not records: nothing told, the night between the two days the recorder off.
        ChartRun run(0, kStart, kStart.addDays(1).addSecs(3599));
        QByteArray stray = cardgen::EncodeChart20(At(kStart, 121, 30, 1000));
        stray[19] = char(61);
        for (int n = 1; n <= 2; ++n) {
            QByteArray file;
            for (int i = 100; i <= 120; ++i)
                file += cardgen::EncodeChart20(At(kStart.addDays(n - 1), i, 0, 1000));
            run.folder.bytes(QStringLiteral("chart/Data%1.dat").arg(n), n == 1 ? file + stray + stray : stray + file);
        }
        ASSERT_TRUE(run.read1()) << run.message.toStdString();
        EXPECT_EQ(run.page(1).Coverage[121], cover::RecorderOff);
        EXPECT_EQ(run.page(1).Coverage.back(), cover::RecorderOff);
        EXPECT_EQ(run.page(2).Coverage[99], cover::RecorderOff);
        EXPECT_FALSE(run.request.ReaderNotice.contains(QStringLiteral("日時の読めない")))
            << run.request.ReaderNotice.toStdString();
    }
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
    // Driving at 20 km/h up to the stop, the records of 103 on dated ten seconds late: the
    // timeline keeps them, and the ten seconds before them are no records lost while moving but
    // the seconds they left: unknown, not driven. They are driven where they now stand.
    struct Case {
        const char* Name;
        int Last, Stop;       // the last record, the first standing one
        int BlockLast;        // the records of 103..BlockLast are dated late
        int TripEnd;          // the trip's last second (0: the hour's), the recorder off after Last if later
        std::vector<int> Speeds;   // of 101..116
    };
    const std::vector<Case> cases = {
        // Three records that outnumber the standing one at 106 after them in the file, which
        // is dated inside the step.
        {"a record off the timeline inside the step", 106, 106, 105, 0, {20, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 20, 20, 0}},
        // Ten records as many as the sound ones of 113..122 they fall on: the file steps back
        // onto the block's own seconds after it, and the block moved back by the step fits
        // before them. Nothing off the timeline is dated inside the step.
        {"a step back onto the block after it", 130, 107, 112, 0, {20, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 20, 20, 20}},
        // The block runs to the file's end, its last records past the trip's: moved back by the
        // step, it ends with the trip.
        {"a block past the trip's end", 130, 107, 130, 130, {20, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 20, 20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ChartRun run(0, kStart, c.TripEnd ? kStart.addSecs(c.TripEnd - 1) : kEnd);
        std::vector<cardgen::Sample> s;
        for (int i = 95; i <= c.Last; ++i) {
            s.push_back(At(kStart, i, i < c.Stop ? 20 : 0, 1000 + 10 * (i - 95)));
            if (i >= 103 && i <= c.BlockLast)
                s.back().Time = s.back().Time.addSecs(10);
        }
        for (int i = 300; !c.TripEnd && i <= 305; ++i)
            s.push_back(At(kStart, i, 0, 1000 + 10 * (c.Last - 95)));
        run.chart(1, s);
        ASSERT_TRUE(run.read1()) << run.message.toStdString();
        for (int i = 103; i <= 112; ++i)
            ASSERT_EQ(int(run.page().Coverage[size_t(i)]), int(cover::Unknown)) << i;
        EXPECT_EQ(Speeds(run.page(), 101, 116), c.Speeds);
    }
}

TEST(ReadChartData1, AMovingGapBeforeABlockDatedLateToTheFilesEndIsDrivenWhereALaterHoleHoldsTheOverrun)
{
    // Driving at 20 km/h to the trip's last second, 130: the records of 103..110 lost, those of
    // 120 on dated three seconds late to the file's end. Where the block overruns the trip by
    // just the three seconds of the hole it left, the block begins at that hole: the gap before
    // it is records lost while moving, driven. Where the file is cut inside the block, its
    // overrun tells no hole apart, and the gap may be the one the block left: unknown.
    struct Case {
        const char* Name;
        int Last;   // the last record written
        uint8_t GapCover;
    };
    for (const Case& c : {Case{"the block to the trip's end", 130, cover::Recorded},
                          Case{"the file cut inside the block", 128, cover::Unknown}}) {
        SCOPED_TRACE(c.Name);
        ChartRun run(0, kStart, kStart.addSecs(130 - 1));
        std::vector<cardgen::Sample> s;
        for (int i = 95; i <= c.Last; ++i)
            if (i < 103 || i > 110) {
                s.push_back(At(kStart, i, 20, 1000 + 10 * (i - 95)));
                if (i >= 120)
                    s.back().Time = s.back().Time.addSecs(3);
            }
        run.chart(1, s);
        ASSERT_TRUE(run.read1()) << run.message.toStdString();
        for (int i = 103; i <= 110; ++i)
            ASSERT_EQ(int(run.page().Coverage[size_t(i)]), int(c.GapCover)) << i;
        for (int i = 120; i <= 122; ++i)
            ASSERT_EQ(int(run.page().Coverage[size_t(i)]), int(cover::Unknown)) << i;
        if (c.GapCover == cover::Recorded) {
            EXPECT_EQ(Speeds(run.page(), 101, 119), std::vector<int>(19, 20));
        }
    }
}

TEST(ReadChartData1, ARunWrittenTwiceAfterAMovingGapLeavesTheGapDriven)
{
    // Driving at 20 km/h, the records of 103..110 lost, the first records after the gap written
    // twice in a row: the file steps back onto their seconds as after a block dated late, but the
    // records it steps back to are the same bytes, a copy. The copy costs only itself: the gap is
    // driven as records lost while moving, the fuel counted at the record after it.
    for (const int copies : {1, 2, 3}) {
        SCOPED_TRACE(copies);
        ChartRun run;
        std::vector<cardgen::Sample> s;
        for (int i = 95; i <= 130; ++i)
            if (i < 103 || i > 110)
                s.push_back(At(kStart, i, 20, 1000 + 10 * (i - 95)));
        s.insert(s.begin() + 8 + copies, s.begin() + 8, s.begin() + 8 + copies);
        run.chart(1, s);
        ASSERT_TRUE(run.read1()) << run.message.toStdString();
        for (int i = 103; i <= 110; ++i)
            ASSERT_EQ(int(run.page().Coverage[size_t(i)]), int(cover::Recorded)) << i;
        EXPECT_EQ(Speeds(run.page(), 101, 114), std::vector<int>(14, 20));
        EXPECT_EQ(run.page().AccFlow[111] - run.page().AccFlow[102], 90);
    }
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
    // (a run that agrees with itself while the vehicle stands); after the recorder off the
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

TEST(ReadChartData1, AFuelCounterStuckAcrossAPauseLetsGoAtItsOwnRecords)
{
    // Driving over 1..1000 (7 ml a second), the recorder off over 1001..1599, driving again from
    // 1600 at a speed that climbs a km/h every other second. The fuel counter holds its value
    // from `from` to 1620, across the pause, then reads its own again: a jump of all the engine
    // burnt under it, which the seconds it stood with the engine running on both sides of the
    // pause allow. The records after the stuck run are sound: each keeps its own second and
    // speed, and the jump is counted as it stands (with the first second's burn after the pause,
    // which the intact card's counter steps over the pause, where nothing is counted).
    const auto speedAt = [](int i) { return i <= 1000 ? std::min(8 * i, 72) : 10 + (i - 1600) / 2; };
    const auto read = [&](ChartRun& run, int from) {
        std::vector<cardgen::Sample> s;
        int fuel = 5000, held = 0;
        for (int i = 1; i <= 2000; ++i) {
            if (i > 1000 && i < 1600)
                continue;
            fuel += 7;
            if (i == from - 1)
                held = fuel;
            s.push_back(At(kStart, i, speedAt(i), i >= from && i <= 1620 ? held : fuel));
        }
        run.chart(1, s);
        EXPECT_TRUE(run.read1()) << run.message.toStdString();
    };
    for (const int kind : {0, 1}) {
        ChartRun intact(kind);
        read(intact, 2001);
        for (const int from : {200, 600}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", stuck from " << from);
            ChartRun run(kind);
            read(run, from);
            for (int i = 1621; i <= 1630; ++i) {
                ASSERT_EQ(int(run.page().Coverage[size_t(i)]), int(cover::Recorded)) << i;
                ASSERT_EQ(int(run.page().Speed[size_t(i)]), speedAt(i)) << i;
            }
            EXPECT_EQ(run.page().AccFlow[2000], intact.page().AccFlow[2000] + 7);
        }
    }
}

TEST(ReadChartData1, AValueInsideAStuckCounterTakenBackNeverStepsTheCounterBack)
{
    // Driving at 60 km/h over 1..300, standing to 400. The distance counter holds its first
    // value over 1..250 while the speeds carry it on, one record reading a bit of it set (about
    // what the drive since reached: taken), the record after it the held value again:
    // that value was the damage, and the counter goes on from what the speeds carried it to,
    // never back to the held value (a step back read as a wrap of the whole counter).
    const auto speedAt = [](int i) { return i <= 300 ? 60 : 0; };
    struct Case {
        const char* what;
        int counter;   // the real counter at the start
        int flipped;   // the record whose counter reads a bit set
        int bit;
    };
    for (const Case c : {Case{"at 0, bit 3", 0, 60, 3}, Case{"at 1000, bit 2", 1000, 30, 2},
                         Case{"at 1000, bit 4", 1000, 100, 4}}) {
        SCOPED_TRACE(c.what);
        ChartRun run;
        std::vector<cardgen::Sample> s;
        int64_t driven = int64_t(c.counter) * 360;
        for (int i = 1; i <= 400; ++i) {
            driven += speedAt(i);
            s.push_back(At(kStart, i, speedAt(i), 1000 + 5 * i));
            const int held = i == c.flipped ? c.counter ^ (1 << c.bit) : c.counter;
            s.back().Distance = int16_t(i <= 250 ? held : int(driven / 360) & 0xFFFF);
        }
        run.chart(1, s);
        ASSERT_TRUE(run.read1()) << run.message.toStdString();
        int stepBack = 0;
        for (int i = 2; i <= 400 && stepBack == 0; ++i)
            if (int16_t(uint16_t(run.page().Distance[size_t(i)]) - uint16_t(run.page().Distance[size_t(i - 1)])) < 0)
                stepBack = i;
        EXPECT_EQ(stepBack, 0);
        EXPECT_NEAR(run.request.Ops[0].Distance, double(driven / 360 - c.counter), 2);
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

TEST(ReadChartData1, ACounterStuckAtItsLimitPastItsWrapCountsItsCatchUpFromItsLastSoundValue)
{
    // Driving over 1..300, the distance counter wrapping to 5 by its end; standing over 301..320
    // (the recorder off over 306..`resumes` - 1, or on throughout), driving again over 321..1200.
    // The counter reads 65535 from 305 to 900, standing records among them, then its own again.
    // It did not count its way there: the stuck run is no new origin, however still the vehicle
    // stood, and its catch-up counts from 5, not from 65535 across the wrap (six counts more).
    const auto speedAt = [](int i) { return RampedSpeed(i, {{0, 300}, {320, 1200}}); };
    int64_t firstDrive = 0;
    for (int i = 1; i <= 300; ++i)
        firstDrive += speedAt(i);
    struct Case {
        const char* what;
        int resumes;   // the first record after the recorder off (306: none off)
    };
    for (const Case c : {Case{"the recorder on", 306}, Case{"the recorder off 3 s", 309}, Case{"the recorder off 10 s", 316}}) {
        SCOPED_TRACE(c.what);
        ChartRun run;
        std::vector<cardgen::Sample> s;
        int64_t driven = 65541 * 360 + 180 - firstDrive;
        const int64_t start = driven / 360;
        for (int i = 1; i <= 1300; ++i) {
            driven += speedAt(i);
            if (i >= 306 && i < c.resumes)
                continue;
            s.push_back(At(kStart, i, speedAt(i), 1000 + int(s.size())));
            s.back().Distance = int16_t(i >= 305 && i <= 900 ? 65535 : int(driven / 360) & 0xFFFF);
        }
        ASSERT_EQ(int(s[size_t(303)].Distance), 5);
        run.chart(1, s);
        ASSERT_TRUE(run.read1()) << run.message.toStdString();
        EXPECT_NEAR(run.request.Ops[0].Distance, double(driven / 360 - start), 1);
        for (int i = 306; i < c.resumes; ++i)
            ASSERT_EQ(int(run.page().Coverage[size_t(i)]), int(cover::RecorderOff)) << i;
    }
}

TEST(ReadChartData1, AFuelCounterStuckAtItsLimitCostsOnlyItsSeconds)
{
    // Idling, then driving over 101..600 (7 ml a second, 1 idling), the recorder off over
    // 651..1149, driving again over 1201..1500. The fuel counter reads its limit over a run of
    // records (the card's first ones too): a counter stuck there, not one that stood and owes
    // what the engine burnt when it lets go. The trip's fuel is the intact card's less at most
    // what the run's own seconds burnt, and the counter counted never steps back (a run longer
    // than a step no engine burns when it lets go takes records whose fuel alone is damaged: the
    // sound step before the run is none of theirs).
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
        for (int i = 2; i <= 1600; ++i)
            EXPECT_GE(run.page().AccFlow[size_t(i)], run.page().AccFlow[size_t(i - 1)]) << "second " << i;
        return run.page().AccFlow[1600];
    };
    for (const int kind : {0, 1}) {
        const int intact = read(kind, 0, 0, 0);
        for (const int32_t limit : {INT32_MAX, INT32_MIN})
            for (const int from : {1, 200, 590, 1150})
                for (const int count : {3, 50, 250}) {
                    SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << limit << " over " << count << " records from " << from);
                    const int fuel = read(kind, from, count, limit);
                    EXPECT_LE(fuel, intact + 1);
                    EXPECT_GE(fuel, intact - 7 * count - 7);
                }
    }
}

TEST(ReadChartData1, AFuelCounterStuckAtItsLimitJustAboveItsValueIsNoStoodCounterLettingGo)
{
    // Idling over 1..400 and 600..800, the recorder off between, the fuel counter counting up
    // from `first` a millilitre every other second (it stands a second before each step). From
    // `from` it reads -1, its limit, above its own value: by 120 to 170 mL, a step the second it
    // stood would allow a counter letting go, or by 68 mL, a step a second's burn allows, after
    // which it stands there 100 seconds the engine runs. A value at the limit is what a stuck
    // counter reads: the trip's fuel is the intact card's less at most what the stuck seconds
    // burnt. A sound counter that reaches -1 and counts on, or stands there with the engine off
    // from `off`, is counted as the same counter a litre lower.
    struct Case {
        const char* what;
        int first, from, count, off;
    };
    const auto read = [](int kind, const Case& c) {
        ChartRun run(kind);
        std::vector<cardgen::Sample> s;
        int fuel = c.first;
        for (int i = 1; i <= 800; ++i) {
            if (i > 400 && i < 600)
                continue;
            const bool engine = i < c.off;
            fuel += engine && i % 2 == 0 ? 1 : 0;
            s.push_back(At(kStart, i, 0, i >= c.from && i < c.from + c.count ? -1 : fuel));
            s.back().Revolution = engine ? 50 : 0;
        }
        run.chart(1, s);
        EXPECT_TRUE(run.read1()) << run.message.toStdString();
        return run.page().AccFlow[800];
    };
    for (const int kind : {0, 1}) {
        const int intact = read(kind, Case{"intact", -320, 0, 0, 1000});
        for (const Case c : {Case{"let go after thirty records", -320, 300, 30, 1000},
                             Case{"to the card's end", -320, 300, 1000, 1000},
                             Case{"from the last record before the pause to the card's end", -320, 400, 1000, 1000},
                             Case{"on the last record before the pause", -320, 400, 1, 1000},
                             Case{"a second's burn above, to the card's end", -320, 700, 1000, 1000}}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << c.what);
            const int fuel = read(kind, c);
            EXPECT_LE(fuel, intact + 1);
            EXPECT_GE(fuel, intact - std::min(c.count, 800 - c.from) / 2 - 2);
        }
        for (const Case c : {Case{"a sound counter counting on past -1", -252, 0, 0, 1000},
                             Case{"a sound counter standing on -1 with the engine off", -252, 0, 0, 701}}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << c.what);
            EXPECT_EQ(read(kind, c), read(kind, Case{c.what, c.first - 1000, c.from, c.count, c.off}));
        }
    }
}

// Idling, the fuel counter counting a millilitre every other second onto -1, its limit, at
// second 300, then stuck there while the engine runs. A step onto the limit at the counter's own
// pace is its own value: that record keeps its second, the ones standing on it after are the
// damage. One a second's burn allows but well past the pace (68 mL) is the counter stuck from
// that step: the record is skipped.
TEST(ReadChartData1, FuelOntoLimitAtOwnPace)
{
    for (const int kind : {0, 1}) {
        for (const auto& [jump, kept] : {std::pair{1, true}, std::pair{68, false}}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", step onto the limit " << jump);
            ChartRun run(kind);
            std::vector<cardgen::Sample> s;
            for (int i = 1; i <= 400; ++i) {
                const int fuel = i >= 300 ? -1 : -1 - 150 + i / 2 - (jump - 1);
                s.push_back(At(kStart, i, 0, fuel));
                s.back().Revolution = 50;
            }
            run.chart(1, s);
            ASSERT_TRUE(run.read1()) << run.message.toStdString();
            EXPECT_EQ(run.page().Coverage[300] == cover::Recorded, kept);
        }
    }
}

// Idling over the day's first 400 seconds and again from midnight, the recorder off between, the
// fuel counter counting a millilitre every four seconds and standing across the pause. The day's
// file ends in a step back: its last record reads 4 mL low (a bit cleared; the three records
// before it read its value), or the 15 records before it read 4 mL high (bits set; it reads the
// sound value). Nothing follows in the day's file: the next day's first record tells which side
// is damaged, and the trip's fuel is the intact card's either way.
TEST(ReadChartData1, AFuelStepBackOnTheDaysLastRecordIsJudgedByTheNextDaysFirst)
{
    const QDateTime day2 = kStart.addDays(1).addSecs(-8 * 3600);
    const auto read = [&](int kind, int from, int to, int by) {
        ChartRun run(kind, kStart, day2.addSecs(199));
        std::vector<cardgen::Sample> s1, s2;
        for (int i = 1; i <= 400; ++i)
            s1.push_back(At(kStart, i, 0, 1088 + (i + 3) / 4 + (i >= from && i <= to ? by : 0)));
        for (int i = 1; i <= 200; ++i)
            s2.push_back(At(day2, i, 0, 1188 + i / 4));
        run.chart(1, s1);
        run.chart(2, s2);
        EXPECT_TRUE(run.read1()) << run.message.toStdString();
        return run.page(2).AccFlow[200];
    };
    for (const int kind : {0, 1}) {
        const int intact = read(kind, 0, 0, 0);
        EXPECT_EQ(intact, 149);
        for (const auto& [what, from, to, by] : {std::tuple{"the last record low", 400, 400, -4},
                                                 std::tuple{"the records before it high", 385, 399, 4}}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << what);
            EXPECT_EQ(read(kind, from, to, by), intact);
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

TEST(ReadChartData1, SecondsLostWhileMovingOverMidnightAreDrivenBetweenTheTwoSpeeds)
{
    // Driving at 10 and 20 km/h up to the record at `last`, ten records lost, then 50 km/h from
    // the record after: the lost seconds are driven between the two records' speeds wherever
    // midnight falls among them, as within a day (the later record's speed alone would drive them
    // all at 50, and the distance counter of the ten-second records across them would look
    // further on than the speeds drove).
    const QDateTime start = WallTime(2019, 4, 1, 23, 58);   // second 121 is midnight
    for (const int last : {100, 112, 117, 120}) {
        SCOPED_TRACE(last);
        ChartRun run(0, start, start.addSecs(179));
        std::vector<cardgen::Sample> day1, day2;
        for (const cardgen::Sample& r : {At(start, last - 2, 10, 10 * (last - 2)), At(start, last - 1, 10, 10 * (last - 1)),
                                         At(start, last, 20, 10 * last), At(start, last + 11, 50, 10 * last + 100),
                                         At(start, last + 12, 50, 10 * last + 110)})
            (r.Time.date() == start.date() ? day1 : day2).push_back(r);
        run.chart(1, day1);
        run.chart(2, day2);
        ASSERT_TRUE(run.read1()) << run.message.toStdString();
        std::vector<int> speeds;
        for (int i = last; i <= last + 11; ++i)
            speeds.push_back(i <= 120 ? run.page(1).Speed[size_t(i)] : run.page(2).Speed[size_t(i - 120)]);
        EXPECT_EQ(speeds, (std::vector<int>{20, 23, 25, 28, 31, 34, 36, 39, 42, 45, 47, 50}));
    }
}

TEST(ReadChartData1, AMovingHoleLongerThanTheMovingGapIsDrivenWhereTheCounterShowsIt)
{
    // Driving at 80 km/h from 23:58:00, eleven records lost (a step of 12 s, one past the moving
    // gap). The recorder goes off only with the vehicle standing: where the distance counter moved
    // across the hole as the speeds drive it, the records were lost while it drove on, across
    // midnight as within a day, and the hole is driven and its fuel counted. A counter that stood
    // over the hole (the fuel counter too) shows a stop inside it: the recorder off.
    struct Case {
        const char* what;
        int lostFrom;   // seconds after 23:58:00 of the first record lost
        bool counterStood;
    };
    for (const Case c : {Case{"across midnight", 118, false}, Case{"within a day", 30, false},
                         Case{"across midnight, the counter still", 118, true}}) {
        SCOPED_TRACE(c.what);
        const QDateTime start = WallTime(2019, 4, 1, 23, 58);
        ChartRun run(0, start, start.addSecs(179));
        std::vector<cardgen::Sample> day1, day2;
        const int lostTo = c.lostFrom + 10;
        for (int i = 0; i < 180; ++i) {
            if (i >= c.lostFrom && i <= lostTo)
                continue;
            // A stop inside the hole: the counters go on after it from where they stood.
            const int moved = c.counterStood && i > lostTo ? i - 11 : i;
            cardgen::Sample r = At(start, i + 1, 80, 1000 + 10 * moved);
            r.Distance = int16_t(moved * 80 / 360);
            (i < 120 ? day1 : day2).push_back(r);
        }
        run.chart(1, day1);
        run.chart(2, day2);
        ASSERT_TRUE(run.read1()) << run.message.toStdString();
        auto second = [&](int i) {
            const QDateTime t = start.addSecs(i);
            const int n = i < 120 ? 1 : 2;
            return std::pair<const SamplePage&, size_t>(run.page(n), size_t(run.page(n).RecStart.secsTo(t) + 1));
        };
        for (int i = c.lostFrom; i <= lostTo; ++i) {
            const auto [page, j] = second(i);
            ASSERT_EQ(int(page.Coverage[j]), int(c.counterStood ? cover::RecorderOff : cover::Recorded)) << i;
            EXPECT_EQ(page.Speed[j], c.counterStood ? 0 : 80) << i;
        }
        // The fuel over the hole is counted at the record after it, or not at all over the
        // recorder off.
        const auto [before, b] = second(c.lostFrom - 1);
        const auto [after, a] = second(lostTo + 1);
        EXPECT_EQ(after.AccFlow[a] - before.AccFlow[b], c.counterStood ? 0 : 120);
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
