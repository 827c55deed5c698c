// The ten-second chart reader: its slots, stuck counters, lost and misdated records and a cut
// last record.
#include "ChartRunSupport.h"

#include <functional>
#include <gtest/gtest.h>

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

TEST(ReadChartData10, ACounterStuckAtItsLimitAheadOfADriveStaysDamageWhenTheDriveNearsIt)
{
    // The one-second channel recorded every second: 72 km/h (a count every 5 s) over 1..1500,
    // standing after. The ten-second counter counts on from 65300, passing its limit at 1175 s,
    // but reads 65535 from 100 s up to `to` (stuck at its limit under the drive). Some 850 s on,
    // the drive since the last sound value comes within the speeds' slack of the limit: the
    // records there are still the stuck ones, not a counter that caught up with them. The
    // distance is the speeds'.
    for (const int to : {1000, 1400}) {
        SCOPED_TRACE(to);
        ChartRun run(1, WallTime(2019, 4, 1, 9), WallTime(2019, 4, 1, 9, 59, 59));
        ASSERT_TRUE(run.recordedPage());
        SamplePage& p1 = run.pages[1];
        std::fill(p1.Speed.begin() + 1, p1.Speed.begin() + 1501, uint8_t(72));
        run.tenSecond(1, 3600, [&](int t) { return t >= 100 && t < to ? 65535 : (65300 + std::min(t, 1500) / 5) % 65536; });
        ASSERT_TRUE(ReadChartData10(run.request, run.config, run.pages, run.warnings, run.message));
        EXPECT_NEAR(run.request.Ops[0].Distance, 300, 1);
    }
}

TEST(ReadChartData10, ACounterAtItsLimitRightAfterAPauseLeavesThePauseStanding)
{
    // The one-second channel: standing at 1..300, the recorder off over 301..3000 (its fuel
    // stood), standing again after it up to a drive at 36 km/h (a count every 10 s) to the
    // page's end. The ten-second counter reads 65450 before the pause and 65535 over the first
    // records after it: a move across the pause the top speed could drive, but one the counter
    // did not count its way to, however many records hold it and whether or not a record after
    // them says where it stands. The pause stays the recorder off, and the distance is the
    // speeds'.
    struct Case {
        const char* what;
        int to;          // the file's end
        int atLimit;     // records after the pause at the limit
        int driveFrom;   // the drive's start
    };
    for (const Case c : {Case{"the page's last two records, the vehicle driving off", 3020, 2, 3000},
                         Case{"twenty records, the vehicle standing under them", 3600, 20, 3300}}) {
        SCOPED_TRACE(c.what);
        ChartRun run(1, WallTime(2019, 4, 1, 9), WallTime(2019, 4, 1, 9, 59, 59));
        ASSERT_TRUE(run.recordedPage());
        SamplePage& p1 = run.pages[1];
        std::fill(p1.Coverage.begin() + 301, p1.Coverage.begin() + 3001, cover::RecorderOff);
        std::fill(p1.Speed.begin() + c.driveFrom + 1, p1.Speed.end(), uint8_t(36));
        run.tenSecond(
            1, c.to,
            [&](int t) {
                return t >= 3000 && t < 3000 + 10 * c.atLimit ? 65535 : 65450 + std::max(t - c.driveFrom, 0) / 10;
            },
            300, 3000);
        ASSERT_TRUE(ReadChartData10(run.request, run.config, run.pages, run.warnings, run.message));
        for (int i = 301; i <= 3000; ++i)
            ASSERT_EQ(int(p1.Coverage[size_t(i)]), int(cover::RecorderOff)) << i;
        EXPECT_NEAR(run.request.Ops[0].Distance, (3600 - c.driveFrom) / 10, 1);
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

TEST(ReadChartData10, TheLastRecordMovedAcrossASecondPauseLeavesBothPausesTheRecorderOff)
{
    // The card's last page, standing throughout: the recorder off over 301..2000 and 2011..3000,
    // on for the ten seconds between them. The ten-second records go on to 290, then one at
    // 2000 (the counter stood, or crept a count, its rounding) and the file's last at 3000, its
    // counter 12.8 km on (a high bit damaged), which no record after it says where it stands.
    // That move is the record's damage, as it would be right after the first pause: neither
    // pause is made unknown.
    for (const int crept : {0, 1}) {
        SCOPED_TRACE(crept);
        ChartRun run(1, WallTime(2019, 4, 1, 9), WallTime(2019, 4, 1, 9, 59, 59));
        ASSERT_TRUE(run.recordedPage());
        SamplePage& p1 = run.pages[1];
        std::fill(p1.Coverage.begin() + 301, p1.Coverage.begin() + 2001, cover::RecorderOff);
        std::fill(p1.Coverage.begin() + 2011, p1.Coverage.begin() + 3001, cover::RecorderOff);
        QByteArray file;
        const auto record = [&](int t, int counter) {
            cardgen::TenRecord r;
            r.Time = p1.RecStart.addSecs(t);
            r.Distance = counter;
            file += cardgen::EncodeTen(r);
        };
        for (int t = 0; t < 300; t += 10)
            record(t, 500);
        record(2000, 500 + crept);
        record(3000, 500 + crept + 128);
        run.folder.bytes(QStringLiteral("chart/Data10_01.dat"), file);
        ASSERT_TRUE(ReadChartData10(run.request, run.config, run.pages, run.warnings, run.message));
        for (int i = 301; i <= 3000; ++i)
            ASSERT_EQ(int(p1.Coverage[size_t(i)]), int(i > 2000 && i <= 2010 ? cover::Recorded : cover::RecorderOff)) << i;
        EXPECT_LE(run.request.Ops[0].Distance, 1);
    }
}

TEST(ReadChartData10, ARecordLostWhileMovingHasItsSlotCountedAsTheSpeedsDrove)
{
    // Driving at 72 km/h (two counts a record) all hour, the record of 100 lost while the
    // one-second channel recorded every second. Its slot holds what the speeds drove up to it:
    // a state pressed there takes none of the drive after it, nor all of the drive before.
    struct Case {
        const char* what;
        bool stoodBefore;   // stood over 91..100, the seconds the lost record counted
        int lostSlot;       // counts over the slot of 90
    };
    for (const Case c : {Case{"driving on", false, 2}, Case{"stood up to the lost record", true, 0}}) {
        SCOPED_TRACE(c.what);
        ChartRun run(1, WallTime(2019, 4, 1, 9), WallTime(2019, 4, 1, 9, 59, 59));
        ASSERT_TRUE(run.recordedPage());
        SamplePage& p1 = run.pages[1];
        std::fill(p1.Speed.begin() + 1, p1.Speed.end(), uint8_t(72));
        if (c.stoodBefore)
            std::fill(p1.Speed.begin() + 92, p1.Speed.begin() + 102, uint8_t(0));
        run.tenSecond(
            1, 3600, [&](int t) { return 500 + t / 5 - (c.stoodBefore && t >= 100 ? 2 : 0); }, 100, 110);
        ASSERT_TRUE(ReadChartData10(run.request, run.config, run.pages, run.warnings, run.message));
        EXPECT_EQ(p1.Distance[11] - p1.Distance[10], c.lostSlot);
        EXPECT_EQ(p1.Distance[12] - p1.Distance[10], c.lostSlot + 2);
    }
}

TEST(ReadChartData10, ARecordWhoseTimeNamesNoSecondIsToldAndCostsOnlyItself)
{
    // Driving at 72 km/h all hour (two counts a record), the temperatures rising a tenth a
    // record. A record whose seconds byte reads past 59 (a bit flipped) names no second: one
    // amid the drive is skipped as damaged and told, after the record before it; the distance
    // is the intact file's in every slot, the temperatures too but in its own. Bytes naming no
    // second before the file's first dated record or after its last are stray: nothing told.
    struct Case {
        const char* what;
        int undated;   // the record of this second names none (-10: one before the first, 3600: after the last)
        bool told;
    };
    const QDateTime start = WallTime(2019, 4, 1, 9);
    auto file = [&](int undated) {
        QByteArray b;
        for (int t = -10; t <= 3600; t += 10) {
            if ((t < 0 || t >= 3600) && t != undated)
                continue;
            cardgen::TenRecord r;
            r.Time = start.addSecs(std::clamp(t, 0, 3590));
            r.Distance = 500 + t / 5;
            for (int& x : r.Temps)
                x = 600 + t / 10;
            QByteArray rec = cardgen::EncodeTen(r);
            if (t == undated)
                rec[15] = char(61);
            b += rec;
        }
        return b;
    };
    auto read = [&](ChartRun& run, const QByteArray& bytes) {
        ASSERT_TRUE(run.recordedPage());
        std::fill(run.pages[1].Speed.begin() + 1, run.pages[1].Speed.end(), uint8_t(72));
        run.folder.bytes(QStringLiteral("chart/Data10_01.dat"), bytes);
        ASSERT_TRUE(ReadChartData10(run.request, run.config, run.pages, run.warnings, run.message));
    };
    ChartRun twin(1, start, WallTime(2019, 4, 1, 9, 59, 59));
    read(twin, file(-100));
    for (const Case c : {Case{"amid the drive", 1000, true}, Case{"before the first record", -10, false},
                         Case{"after the last record", 3600, false}}) {
        SCOPED_TRACE(c.what);
        ChartRun run(1, start, WallTime(2019, 4, 1, 9, 59, 59));
        read(run, file(c.undated));
        const SamplePage &p = run.page(), &q = twin.page();
        for (size_t s = 1; s < p.Distance.size(); ++s) {
            ASSERT_EQ(p.Distance[s], q.Distance[s]) << s;
            if (int(s) != c.undated / 10 + 1) {
                ASSERT_EQ(p.Temp1[s], q.Temp1[s]) << s;
            }
        }
        EXPECT_EQ(run.request.Ops[0].Distance, twin.request.Ops[0].Distance);
        const QString& notice = run.request.ReaderNotice;
        EXPECT_EQ(notice.contains(QStringLiteral("日時の読めない")), c.told) << notice.toStdString();
        if (c.told) {
            EXPECT_TRUE(notice.contains(QStringLiteral("日時の読めない記録が1件あります（最初は 2019/04/01 09:16:30 の記録の後）")))
                << notice.toStdString();
        }
    }
}

TEST(ReadChartData10, ADaysLastRecordsLostWhileMovingLeaveTheCounterToCountAcrossMidnight)
{
    // Driving at 72 km/h (two counts a record) from 23:50 to 00:10, the one-second channel
    // recording every second, the ten-second records at five past each ten seconds. The day's
    // last records lost, its file ends more than a record before midnight, and its page's tail is
    // left to the speeds as after a file's end; the next day's first record, its counter's step
    // from the last record taken one the speeds explain, counts the distance across midnight as
    // within a day: the next day's counter is the intact card's (taken afresh from the speeds'
    // count, it lost what they drove up to that record and their rounding), and the day before's
    // tail holds the step as the speeds drove it.
    const QDateTime start = WallTime(2019, 4, 1, 23, 50);
    const auto read = [&](int lost, SamplePages& pages) {
        ChartRun run(1, start, start.addSecs(1199));
        run.pages.resize(3);
        for (int p = 1; p <= 2; ++p) {
            SamplePage& page = run.pages[size_t(p)];
            if (!AllocateOpData(run.request, 0, page, p))
                return false;
            std::fill(page.Coverage.begin() + 1, page.Coverage.end(), cover::Recorded);
            std::fill(page.Speed.begin() + 1, page.Speed.end(), uint8_t(72));
        }
        QByteArray day1, day2;
        for (int t = 5; t < 1200; t += 10) {
            if (t < 600 && t >= 600 - 10 * lost)
                continue;
            cardgen::TenRecord r;
            r.Time = start.addSecs(t);
            r.Distance = 500 + t / 5;
            (t < 600 ? day1 : day2) += cardgen::EncodeTen(r);
        }
        run.folder.bytes(QStringLiteral("chart/Data10_01.dat"), day1);
        run.folder.bytes(QStringLiteral("chart/Data10_02.dat"), day2);
        if (!ReadChartData10(run.request, run.config, run.pages, run.warnings, run.message))
            return false;
        pages = run.pages;
        return true;
    };
    SamplePages intact;
    ASSERT_TRUE(read(0, intact));
    for (const int lost : {1, 2, 5}) {
        SCOPED_TRACE(lost);
        SamplePages pages;
        ASSERT_TRUE(read(lost, pages));
        EXPECT_EQ(pages[2].Distance, intact[2].Distance);
        const std::vector<int16_t>& day1 = pages[1].Distance;
        for (size_t slot = 2; slot < day1.size(); ++slot) {
            EXPECT_GE(day1[slot], day1[slot - 1]) << slot;
            EXPECT_LE(std::abs(day1[slot] - intact[1].Distance[slot]), 1) << slot;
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

// A page recorded at `speed` from `start` up to `seconds`, and its ten-second records, the k-th
// (of second t) dated `dated(k, t)` s from `start`: the run has read them. `driven`: what the
// speeds drove, in counts.
static void ReadDated(ChartRun& run, const QDateTime& start, int seconds, const std::function<int(int)>& speed,
                      const std::function<int(int k, int t)>& dated, int& driven)
{
    ASSERT_TRUE(run.recordedPage());
    SamplePage& p1 = run.pages[1];
    QByteArray b;
    int sum = 0;   // km/h over seconds up to t
    for (int t = 0, k = 0; t <= seconds; ++t) {
        p1.Speed[size_t(t) + 1] = uint8_t(speed(t));
        if (t % 10 == 0) {
            cardgen::TenRecord r;
            r.Time = start.addSecs(dated(k, t));
            r.Distance = sum / 360;
            b += cardgen::EncodeTen(r);
            ++k;
        }
        sum += speed(t);
    }
    driven = sum / 360;
    run.folder.bytes(QStringLiteral("chart/Data10_01.dat"), b);
    ASSERT_TRUE(ReadChartData10(run.request, run.config, run.pages, run.warnings, run.message));
}

// Standing up to 100 s, 72 km/h (a count every 5 s) up to 1,900 s, standing up to 2,200 s, then
// 36 km/h to the end at 4,000 s: 54 km, from `start`. The ten-second records whose index `aside`
// names are dated `shift` s aside; the run has read them.
static void ReadDatedAside(ChartRun& run, const QDateTime& start, const std::function<bool(int)>& aside, int shift)
{
    const auto speed = [](int t) { return t < 100 ? 0 : t < 1900 ? 72 : t < 2200 ? 0 : 36; };
    int driven = 0;
    ReadDated(run, start, 4000, speed, [&](int k, int t) { return aside(k) ? t + shift : t; }, driven);
}

TEST(ReadChartData10, ABlockOfRecordsDatedAsideCostsOnlyItselfAndTheSpeedsHoldItsDistance)
{
    // The file's records from `from` on are dated `shift` s aside: those of a block that steps
    // back at other seconds of each ten than the sound ones go off the timeline whole, and a file
    // whose every counter follows the speeds only moved by minutes is misdated whole. Either way
    // the trip's distance is what the speeds drive, never the counter's lead again.
    struct Case {
        int from, shift;
    };
    for (const Case c : {Case{0, -300}, Case{0, -87}, Case{40, -268}, Case{40, -568}}) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << ", " << c.shift << " s");
        const QDateTime start = WallTime(2019, 4, 1, 9);
        ChartRun run(1, start, start.addSecs(4000));
        ReadDatedAside(run, start, [&](int k) { return k >= c.from; }, c.shift);
        EXPECT_NEAR(run.request.Ops[0].Distance, 540, 1);
    }
}

TEST(ReadChartData10, ABlockDatedAsideInTheFileCostsOnlyItsOwnRecords)
{
    // Records `from`..`to` are dated `shift` s aside as one block, the rest on time. Its counter
    // follows the speeds only moved back into the seconds it left: the block goes off the
    // timeline whole (told, each of its records once), the sound records it overlapped are
    // taken, and the speeds hold its distance. Where it stands, on the grid of ten or off it, its
    // counter would count the drive under the stop and again after it.
    struct Case {
        int from, to, shift;
    };
    for (const Case c : {Case{150, 261, -60}, Case{100, 199, 470}, Case{100, 199, 468}, Case{120, 300, -600}}) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to << ", " << c.shift << " s");
        const QDateTime start = WallTime(2019, 4, 1, 9);
        ChartRun run(1, start, start.addSecs(4000));
        ReadDatedAside(run, start, [&](int k) { return k >= c.from && k <= c.to; }, c.shift);
        EXPECT_NEAR(run.request.Ops[0].Distance, 540, 1);
        EXPECT_TRUE(run.request.ReaderNotice.contains(QStringLiteral("日時の順序が乱れた記録が%1件").arg(c.to - c.from + 1)))
            << run.request.ReaderNotice.toStdString();
    }
}

TEST(ReadChartData10, MinutesOfRecordsSwappedInPairsLeaveTheirDistanceToTheSpeeds)
{
    // A drive speeding up slowly from 60 s on, to the end at 2,400 s. The first `swapped` records
    // have the low bit of their minute flipped: an even minute's records are dated a minute late,
    // an odd one's a minute early, so the file reads minutes 1, 0, 3, 2 ... The timeline keeps
    // one minute of each pair, every one of them misdated, their counter a minute's drive ahead
    // of the speeds or behind them in turn: the trip's distance is what the speeds drive, not
    // what the counter lost and gained at each turn.
    const auto speed = [](int t) { return t < 60 ? 0 : std::min(10 + (t - 60) / 30, 80); };
    for (const int swapped : {115, 60, 200}) {
        SCOPED_TRACE(testing::Message() << swapped << " records swapped");
        const QDateTime start = WallTime(2019, 4, 1, 9);
        ChartRun run(1, start, start.addSecs(2400));
        int driven = 0;
        ReadDated(
            run, start, 2400, speed, [&](int k, int t) { return k < swapped ? t + (t / 60 % 2 == 0 ? 60 : -60) : t; },
            driven);
        EXPECT_NEAR(run.request.Ops[0].Distance, driven, 1);
    }
}

TEST(ReadChartData10, ADriveDatedOntoAStandCountsNoDistanceThere)
{
    // A drive at `speed` km/h from 100 s to `to` and one at 36 from 7,700 s to 8,300 s, the
    // vehicle standing between them and after to the end at 9,000 s. The file's first two blocks
    // of `block` s change places (the low bit of their hour, or of their ten minutes, flipped): it
    // reads the drive's records a block late, where the vehicle stood, before the second block's.
    // The timeline keeps the drive's block, the speeds hold the drive, and its counter creeps on a
    // count or two a record over the stand: beyond a count for its rounding over the whole stand,
    // no vehicle moves it there, and the trip's distance is what the speeds drive, not the drive
    // counted twice. So too where the drive still runs where the block dated late lands (the
    // speeds fill the record that jumps there, and the counter no longer lies behind them), or
    // runs on into the second block; and at a slow drive, whose creeping counter goes to the
    // speeds a record at a time, and which the track after those jumps must not catch up with.
    struct Case {
        int speed, to, block;
    };
    for (const Case c : {Case{36, 500, 3600}, Case{54, 500, 3600}, Case{18, 500, 3600}, Case{36, 700, 600},
                         Case{18, 3700, 3600}}) {
        SCOPED_TRACE(testing::Message() << c.speed << " km/h to " << c.to << " s, blocks of " << c.block << " s");
        const QDateTime start = WallTime(2019, 4, 1, 0);
        ChartRun run(1, start, start.addSecs(9000));
        int driven = 0;
        ReadDated(
            run, start, 9000, [&](int t) { return t >= 100 && t < c.to ? c.speed : t >= 7700 && t < 8300 ? 36 : 0; },
            [&](int, int t) { return t < 2 * c.block ? t + (t / c.block % 2 == 0 ? c.block : -c.block) : t; },
            driven);
        EXPECT_NEAR(run.request.Ops[0].Distance, driven, 1);
    }
}

TEST(ReadChartData10, SoundRecordsBetweenTwoStrayOnesStayOnTheTimeline)
{
    // Two records twenty apart dated ten minutes early: the sound run between them steps from
    // the record before it and on to the one after as the speeds drive, so only the two strays
    // are out of order.
    const QDateTime start = WallTime(2019, 4, 1, 9);
    ChartRun run(1, start, start.addSecs(4000));
    ReadDatedAside(run, start, [](int k) { return k == 100 || k == 120; }, -600);
    EXPECT_NEAR(run.request.Ops[0].Distance, 540, 1);
    EXPECT_TRUE(run.request.ReaderNotice.contains(QStringLiteral("日時の順序が乱れた記録が2件"))) << run.request.ReaderNotice.toStdString();
}

TEST(ReadChartData10, ALastByteIsARecordBegunOnlyWhereTheSpeedsLetItsCounterGoThere)
{
    // The ten-second records up to 10 s before the one-second channel stops recording, then one
    // byte: the low byte of the counter of a record begun, or a stray one. The recorder is off
    // after. The record due next comes 10 s on, or within 10 s of the recorder running again
    // that day: its counter can have moved only what the speeds drive till then (a quarter more,
    // two counts of rounding), however far a counter may step in 10 s at any speed. Seconds
    // recorded standing add nothing, and over a stand throughout the counter stood but for a
    // count: a long stand lets no stray byte pass for a counter some counts on.
    struct Case {
        const char* what;
        int speed;      // km/h from the first second
        int driven;     // for this many seconds, then standing
        int recorded;   // the seconds the one-second channel recorded
        int resumes;    // the second the recorder runs again at 180 km/h (0: not that day)
        int tail;       // counts the byte is on from the last record's counter
        bool cut;
    };
    for (const Case c : {Case{"standing, a count on", 0, 300, 300, 0, 1, true},
                         Case{"standing, 2 counts on", 0, 300, 300, 0, 2, false},
                         Case{"standing, 10 counts on", 0, 300, 300, 0, 10, false},
                         Case{"at 72 km/h, 2 counts on", 72, 300, 300, 0, 2, true},
                         Case{"at 72 km/h, 10 counts on", 72, 300, 300, 0, 10, false},
                         Case{"at 30 km/h for 5 s, then standing 40 min, 2 counts on", 30, 5, 2400, 0, 2, true},
                         Case{"at 30 km/h for 5 s, then standing 40 min, 5 counts on", 30, 5, 2400, 0, 5, false},
                         Case{"running again at 1001 s, 10 counts on", 0, 300, 300, 1001, 10, true},
                         Case{"running again at 1001 s, 15 counts on", 0, 300, 300, 1001, 15, false}}) {
        SCOPED_TRACE(c.what);
        const QDateTime start = WallTime(2019, 4, 1, 9);
        ChartRun run(1, start, WallTime(2019, 4, 1, 9, 59, 59));
        run.pages.resize(2);
        ASSERT_TRUE(AllocateOpData(run.request, 0, run.pages[1], 1));
        SamplePage& p1 = run.pages[1];
        std::fill(p1.Coverage.begin() + 1, p1.Coverage.end(), cover::RecorderOff);
        std::fill(p1.Coverage.begin() + 1, p1.Coverage.begin() + 1 + c.recorded, cover::Recorded);
        std::fill(p1.Speed.begin() + 1, p1.Speed.begin() + 1 + c.driven, uint8_t(c.speed));
        if (c.resumes > 0) {
            std::fill(p1.Coverage.begin() + c.resumes, p1.Coverage.end(), cover::Recorded);
            std::fill(p1.Speed.begin() + c.resumes, p1.Speed.end(), uint8_t(180));
        }
        const int last = c.recorded - 10;
        QByteArray b;
        for (int t = 0; t <= last; t += 10) {
            cardgen::TenRecord r;
            r.Time = start.addSecs(t);
            r.Distance = 0x50 - c.speed * (std::min(last, c.driven) - std::min(t, c.driven)) / 360;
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

TEST(ReadChartData10, ANextDaysFileOfOneByteIsARecordBegunOnlyWhereThatDaysSpeedsLetItsCounterGoThere)
{
    // The first day's ten-second records over 300 s standing, the recorder off after; the next
    // day's file holds one byte and no whole record: the low byte of the counter of that day's
    // first record begun, or a stray one. That record is due within ten seconds of the recorder
    // first running that day: the counter is held to the speeds up to there, or to the day's
    // end where the recorder never runs that day (a count of rounding over a stand throughout).
    struct Case {
        const char* what;
        uint8_t coverage;   // the next day's one-second channel
        int speed;          // at this speed throughout where it recorded
        int tail;           // counts the byte is on from the first day's last counter
        bool cut;
    };
    for (const Case c : {Case{"the recorder off all day, a count on", cover::RecorderOff, 0, 1, true},
                         Case{"the recorder off all day, 2 counts on", cover::RecorderOff, 0, 2, false},
                         Case{"the recorder off all day, 10 counts on", cover::RecorderOff, 0, 10, false},
                         Case{"standing all day, 2 counts on", cover::Recorded, 0, 2, false},
                         Case{"driving at 72 km/h from the day's start, 10 counts on", cover::Recorded, 72, 10, true},
                         Case{"the day's speeds lost, 10 counts on", cover::Unknown, 0, 10, true}}) {
        SCOPED_TRACE(c.what);
        const QDateTime start = WallTime(2019, 4, 1, 9);
        ChartRun run(1, start, WallTime(2019, 4, 2, 9, 59, 59));
        run.pages.resize(3);
        for (int p = 1; p <= 2; ++p)
            ASSERT_TRUE(AllocateOpData(run.request, 0, run.pages[size_t(p)], p));
        SamplePage& p1 = run.pages[1];
        SamplePage& p2 = run.pages[2];
        std::fill(p1.Coverage.begin() + 1, p1.Coverage.end(), cover::RecorderOff);
        std::fill(p1.Coverage.begin() + 1, p1.Coverage.begin() + 301, cover::Recorded);
        std::fill(p2.Coverage.begin() + 1, p2.Coverage.end(), c.coverage);
        if (c.coverage == cover::Recorded)
            std::fill(p2.Speed.begin() + 1, p2.Speed.end(), uint8_t(c.speed));
        run.tenSecond(1, 300, [](int) { return 0x50; });
        run.folder.bytes(QStringLiteral("chart/Data10_02.dat"), QByteArray(1, char(0x50 + c.tail)));
        ChartCoverage coverage;
        ASSERT_TRUE(ReadChartData10(run.request, run.config, run.pages, run.warnings, run.message, &coverage));
        ASSERT_EQ(coverage.TenSecond.size(), 3u);
        EXPECT_EQ(coverage.TenSecond[2].EndsInsideRecord, c.cut);
    }
}
