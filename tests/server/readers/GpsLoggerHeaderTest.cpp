#include "fixtures/LoggerGenerator.h"
#include "server/readers/GpsLoggerHeader.h"
#include "server/readers/ReaderSupport.h"
#include "server/readers/ServerConfig.h"
#include "../../core/ScratchSettingsTest.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

const int64_t kT0 = WallSeconds(WallTime(2024, 3, 4, 8, 0, 0));

TrackPoint Fix(int64_t seconds, int speed, float distance = -1, int heading = 900)
{
    TrackPoint p;
    p.Time = DateValueOf(seconds);
    p.Latitude = 2130000;
    p.Longitude = 8380000;
    p.Speed = uint8_t(speed);
    p.Heading = int16_t(heading);
    p.Distance = distance >= 0 ? distance : float(speed / 3.6);
    return p;
}

// `count` fixes one second apart from `start` at `speed`.
void AddRun(Track& t, int64_t start, int count, int speed)
{
    for (int i = 0; i < count; ++i)
        t.push_back(Fix(start + i, speed));
}

void WriteRecords(const QString& folder, const Track& track, bool sat)
{
    QFile f(QDir(folder).filePath(TrackFileName(sat)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (const TrackPoint& p : track) {
        char b[kTrackRecordSizeSat];
        EncodeTrackRecord(p, sat, b);
        f.write(b, sat ? kTrackRecordSizeSat : kTrackRecordSize);
    }
}

ReadRequest Request(const QString& folder)
{
    ReadRequest r;
    r.Folder = folder;
    r.DataKind = 100;
    r.TruckID = 101;
    r.Drivers[0].DriverID = 201;
    return r;
}

}

TEST(GpsLoggerSplit, GapsDaysAndShortSpans)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int64_t, int>> runs;   // start offset, points
        int64_t dataSep;
        bool dayMode;
        std::vector<std::pair<int, int>> spans;
    };
    const Case cases[] = {
        {"exactly DataSep apart splits", {{0, 200}, {199 + 600, 200}}, 600, false, {{0, 199}, {200, 399}}},
        {"one second less does not", {{0, 200}, {199 + 599, 200}}, 600, false, {{0, 399}}},
        {"DataSep 0 never splits", {{0, 200}, {100000, 200}}, 0, false, {{0, 399}}},
        {"a short first span is dropped", {{0, 180}, {10000, 200}}, 600, false, {{180, 379}}},
        {"a short last span is dropped", {{0, 200}, {10000, 180}}, 600, false, {{0, 199}}},
        {"a single short span stays", {{0, 50}}, 600, false, {{0, 49}}},
        {"day mode splits at midnight without a pause", {{16 * 3600 - 200, 400}}, 600, true, {{0, 199}, {200, 399}}},
        {"a point earlier than its predecessor splits", {{5000, 200}, {0, 200}}, 600, false, {{0, 199}, {200, 399}}},
        {"day mode ignores gaps", {{0, 200}, {5000, 200}}, 600, true, {{0, 399}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Track t;
        for (const auto& [offset, n] : c.runs)
            AddRun(t, kT0 + offset, n, 30);
        const std::vector<TrackSpan> spans = SplitTrack(t, c.dataSep, c.dayMode);
        ASSERT_EQ(spans.size(), c.spans.size());
        for (size_t i = 0; i < spans.size(); ++i) {
            EXPECT_EQ(spans[i].First, c.spans[i].first);
            EXPECT_EQ(spans[i].Last, c.spans[i].second);
        }
    }
}

TEST(GpsLoggerRead, FixesOutOfOrderAreLeftOutAndARestartIsKept)
{
    // Seconds (from 8:00) of the fixes in file order, and those kept.
    struct Case {
        const char* name;
        std::vector<int64_t> times;
        std::vector<int64_t> kept;
        int64_t after;   // the last sound second before the first one left out
        std::pair<size_t, size_t> copyOf{1, 0};   // file positions of the fixes written again
    };
    auto run = [](int64_t from, int64_t to) {
        std::vector<int64_t> v;
        for (int64_t t = from; t <= to; ++t)
            v.push_back(t);
        return v;
    };
    auto cat = [](std::vector<int64_t> a, const std::vector<int64_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<int64_t> longRun = run(1000, 1020), earlier = run(0, 20);
    const Case cases[] = {
        {"in order", {0, 1, 1, 2, 5}, {0, 1, 1, 2, 5}, 0},
        {"two swapped: the later one, logged first, stays", {0, 1, 3, 2, 4}, {0, 1, 3, 4}, 3},
        {"five reversed", {0, 5, 4, 3, 2, 1, 6}, {0, 5, 6}, 5},
        {"one dated early", {0, 1, 2, -7200, 3, 4}, {0, 1, 2, 3, 4}, 2},
        {"one dated late", {0, 1, 2, 7200, 3, 4}, {0, 1, 2, 3, 4}, 2},
        {"the first dated late", {7200, 0, 1, 2}, {0, 1, 2}, 0},
        {"a stretch logged again", {0, 1, 2, 3, 4, 5, 6, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 6, 7}, 6},
        // A block written again byte for byte is a copy: however long, it costs only itself
        // (its records are told apart from a clock set back by being the same fixes).
        {"a block written twice", cat(cat(run(0, 299), run(100, 299)), run(300, 500)), run(0, 500), 0, {100, 299}},
        {"one fix written twice", {0, 1, 2, 2, 3}, {0, 1, 2, 3}, 0, {2, 2}},
        {"a wrapped log starts a new run", cat(longRun, earlier), cat(longRun, earlier), 0},
        {"a clock reset years back", cat(longRun, run(-400000000, -399999990)), cat(longRun, run(-400000000, -399999990)), 0},
        {"the last fix late", {0, 1, 2, 3, 1}, {0, 1, 2, 3}, 3},
        // However many fixes are dated ahead, they lose only themselves; a step back with a
        // trip's worth on each side is a clock set back, kept for the split.
        {"twelve dated an hour ahead", cat(cat(run(0, 199), run(3800, 3811)), run(212, 400)),
         cat(run(0, 199), run(212, 400)), 199},
        {"the clock set back an hour after two", cat(run(0, 7199), run(3601, 7160)), cat(run(0, 7199), run(3601, 7160)), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every fix at a position of its own, as a driving logger writes them; the copied ones
        // repeat the fixes they copy byte for byte.
        Track t;
        for (size_t i = 0; i < c.times.size(); ++i) {
            t.push_back(Fix(kT0 + c.times[i], 30));
            t.back().Longitude += int32_t(i);
        }
        const size_t copied = c.copyOf.second + 1 - c.copyOf.first;
        for (size_t i = 0; i < copied; ++i)
            t[c.copyOf.second + 1 + i] = t[c.copyOf.first + i];
        const OutOfOrderFixes dropped = DropOutOfOrderFixes(t);
        EXPECT_EQ(dropped.Copies, int(copied));
        std::vector<int64_t> kept;
        for (const TrackPoint& p : t)
            kept.push_back(TrackSeconds(p.Time) - kT0);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(dropped.Count + dropped.Copies, int(c.times.size() - c.kept.size()));
        if (dropped.Count > 0) {
            EXPECT_EQ(dropped.After - kT0, c.after);
        }
    }
}

TEST(GpsLoggerRead, ACopyCostsOnlyItselfAndGivesBackWhatItsOriginalLost)
{
    // Runs of fixes in file order: seconds from 8:00, first to last, the log they belong to (a
    // fix is the same fix wherever it is written only within one log), and how many seconds
    // late their time reads.
    struct Piece {
        int64_t from, to;
        int log = 0;
        int64_t late = 0;
    };
    struct Case {
        const char* name;
        std::vector<Piece> file;
        std::vector<Piece> kept;
        int copies;
    };
    const Case cases[] = {
        // The original lost 120..219 (a tunnel) after the block was copied: the copy's fixes of
        // the gap go back into it, not a second log dated over the first.
        {"the gap inside the block", {{0, 119}, {220, 299}, {0, 299}, {300, 500}}, {{0, 500}}, 200},
        {"the gap at the copy's start", {{0, 99}, {150, 299}, {100, 299}, {300, 500}}, {{0, 500}}, 150},
        {"two gaps", {{0, 49}, {60, 199}, {250, 299}, {0, 299}, {300, 400}}, {{0, 400}}, 240},
        // Fixes dated into a gap with no copy around them are no copy's: the timeline judges them.
        {"the gap's seconds alone", {{0, 119}, {220, 299}, {120, 159}, {300, 500}}, {{0, 119}, {220, 500}}, 0},
        // A clock set back over a pause writes fixes of its own: never put into the pause.
        // A copy's fixes dated late, past the original's end: the same fixes all the same, not
        // a run that holds the timeline against the sound fixes after the copy.
        {"a copy's stretch dated late", {{0, 299}, {0, 149}, {150, 176, 0, 400}, {177, 299}, {300, 320}}, {{0, 320}}, 300},
        {"a clock set back into a pause", {{0, 299}, {1000, 1499}, {400, 700, 1}, {701, 1200, 1}},
         {{0, 299}, {1000, 1499}, {400, 1200, 1}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fixes = [](const std::vector<Piece>& pieces) {
            Track t;
            for (const Piece& p : pieces)
                for (int64_t s = p.from; s <= p.to; ++s) {
                    t.push_back(Fix(kT0 + s + p.late, 30));
                    t.back().Longitude += int32_t(s + 100000 * p.log);
                }
            return t;
        };
        Track t = fixes(c.file);
        const OutOfOrderFixes dropped = DropOutOfOrderFixes(t);
        EXPECT_EQ(dropped.Copies, c.copies);
        const Track expected = fixes(c.kept);
        ASSERT_EQ(t.size(), expected.size());
        for (size_t i = 0; i < t.size(); ++i)
            ASSERT_TRUE(t[i].Time == expected[i].Time && t[i].Longitude == expected[i].Longitude) << "fix " << i;
    }
}

TEST(GpsLoggerRead, AFixLyingWhereTheVehicleWasAtAnotherSecondIsMarked)
{
    // North at 72 km/h (20 m a second): fixes at 0..9 and 40..49 s, and between the two gaps
    // `count` fixes from 20 s on, their positions those the drive reaches from `placedAt` s on.
    struct Case {
        const char* name;
        int64_t placedAt;
        int speed;
        int count;
        bool marked;
    };
    const Case cases[] = {
        {"where the drive puts it", 20, 72, 1, false},
        // Its gaps would be filled as a stop and a spurt past 100 km/h that never were.
        {"where it was 11 s before", 9, 72, 1, true},
        {"where it was to be 15 s later", 35, 72, 1, true},
        {"three where they were 11 s before", 9, 72, 3, true},
        // Its speed shows the vehicle slowed down past it: the positions may well be so.
        {"a slow fix where it was 8 s before", 12, 30, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto at = [](int64_t second, int64_t placedAt, int speed) {
            TrackPoint p = Fix(kT0 + second, speed);
            p.Latitude += int32_t(std::lround(double(placedAt) * 20 / 1.852));   // a thousandth of a minute: 1.852 m
            p.SatellitesSeen = p.SatellitesUsed = 8;
            return p;
        };
        Track t;
        for (int64_t s = 0; s < 10; ++s)
            t.push_back(at(s, s, 72));
        for (int k = 0; k < c.count; ++k)
            t.push_back(at(20 + k, c.placedAt + k, c.speed));
        for (int64_t s = 40; s < 50; ++s)
            t.push_back(at(s, s, 72));
        OutOfOrderFixes judged;
        MarkImplausibleFixes(t, judged);
        EXPECT_EQ(judged.Implausible, c.marked ? c.count : 0);
        for (size_t i = 0; i < t.size(); ++i)
            EXPECT_EQ(t[i].Heading == kTrackNoFix, c.marked && i >= 10 && i < size_t(10 + c.count)) << "fix " << i;
    }
}

TEST(GpsLoggerSplit, TrimsToSustainedMovement)
{
    const ReadRequest r = Request(QString());
    struct Case {
        const char* name;
        int jumpAt;          // index among the moving points given a 60 m jump, -1 none
        int expectFirst;
    };
    // 30 standing points, then 400 at 40 km/h, then 40 standing.
    const Case cases[] = {
        {"standing points fall away", -1, 29},
        {"a jump among the first four fast points restarts", 2, 32},
        {"a jump after the fourth does not", 5, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Track t;
        AddRun(t, kT0, 30, 0);
        AddRun(t, kT0 + 30, 400, 40);
        AddRun(t, kT0 + 430, 40, 0);
        t[5].Heading = 3600 + kTrackButtonFlag;
        t[100].Heading = 900 + kTrackButtonFlag;
        if (c.jumpAt >= 0)
            t[size_t(30 + c.jumpAt)].Distance = 60;
        int first = -1, last = -1;
        ASSERT_TRUE(CheckMtkData(r, t, TrackSpan{0, int(t.size()) - 1}, first, last));
        EXPECT_EQ(first, c.expectFirst);
        EXPECT_EQ(last, 430);
        EXPECT_EQ(t[100].Heading, 900);   // the button flag is cleared in this copy
    }
}

TEST(GpsLoggerSplit, AGapDrivenThroughMovesNoTripEnd)
{
    const ReadRequest r = Request(QString());
    const int64_t lateEvening = WallSeconds(WallTime(2024, 3, 4, 23, 50, 0));
    // A drive north along a meridian: runs of seconds at a speed, with the positions the speeds
    // drive; a gap's fixes are left out (the logger lost the sky, the vehicle drove on).
    struct Run {
        int seconds;
        int speed;
        bool gap;
    };
    const auto build = [&](const std::vector<Run>& runs) {
        Track t;
        int64_t at = lateEvening;
        double km = 0;
        for (const Run& run : runs)
            for (int i = 0; i < run.seconds; ++i, ++at) {
                km += run.speed / 3600.0;
                if (run.gap)
                    continue;
                TrackPoint p = Fix(at, run.speed);
                p.Latitude = 2130000 + int32_t(std::lround(km * 1000 / 1.852));
                t.push_back(p);
            }
        return t;
    };
    struct Case {
        const char* name;
        std::vector<Run> runs;
        int landingDistance;   // metres the fix after the first gap logs (a logger's own), -1 as driven
        bool noFixGap;         // the gap's fixes kept, marked without a fix
        int expectFirst, expectLast;
    };
    const Case cases[] = {
        // The trip starts at its last standing fix whether or not midnight falls into the gap.
        {"a long gap over midnight soon after the start", {{30, 0, false}, {100, 40, false}, {600, 40, true}, {400, 40, false}, {40, 0, false}},
         -1, false, 29, 530},
        {"a gap after two fast fixes, the fix after it logging the distance over it", {{30, 0, false}, {2, 40, false}, {180, 40, true}, {400, 40, false}, {40, 0, false}},
         2000, false, 29, 419},   // its last 13 s past midnight fall away, as without the gap
        {"fixes without a fix after two fast ones", {{30, 0, false}, {2, 40, false}, {10, 40, true}, {400, 40, false}, {40, 0, false}},
         -1, true, 29, 442},
        // The trip ends at its first standing fix whether or not midnight falls into the gap.
        {"a long gap over midnight shortly before the end", {{30, 0, false}, {450, 40, false}, {300, 40, true}, {20, 40, false}, {40, 0, false}},
         -1, false, 29, 500},
        // Too few fast seconds before (or after) a midnight inside the gap: the trip restarts (or
        // ends) there, at a fix, so at the first fix after the gap (or the last before it).
        {"a gap over the midnight the trip restarts at", {{440, 0, false}, {100, 40, false}, {120, 40, true}, {400, 40, false}, {40, 0, false}},
         -1, false, 540, 940},
        {"a gap over the midnight the trip ends at", {{30, 0, false}, {450, 40, false}, {130, 40, true}, {15, 40, false}, {40, 0, false}},
         -1, false, 29, 479},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Run> runs = c.runs;
        if (c.noFixGap)
            for (Run& run : runs)
                run.gap = false;
        Track t = build(runs);
        if (c.noFixGap) {
            // The gap's fixes are the third run's: marked as the reader marks a fix without one.
            const int from = c.runs[0].seconds + c.runs[1].seconds;
            for (int i = from; i < from + c.runs[2].seconds; ++i) {
                t[size_t(i)].Speed = 0;
                t[size_t(i)].Heading = kTrackNoFix;
            }
        }
        if (c.landingDistance >= 0)
            t[size_t(c.runs[0].seconds + c.runs[1].seconds)].Distance = float(c.landingDistance);
        int first = -1, last = -1;
        ASSERT_TRUE(CheckMtkData(r, t, TrackSpan{0, int(t.size()) - 1}, first, last));
        EXPECT_EQ(first, c.expectFirst);
        EXPECT_EQ(last, c.expectLast);
    }
}

TEST(GpsLoggerRead, FilesRollOverAndEmptyTracks)
{
    SetTrackToday([] { return QDate(2024, 6, 1); });
    ServerConfig config;
    {
        SCOPED_TRACE("MtkDataSat wins and is taken as it is");
        QTemporaryDir dir;
        Track sat, plain;
        AddRun(sat, WallSeconds(WallTime(2031, 1, 1)), 3, 20);
        AddRun(plain, kT0, 5, 20);
        WriteRecords(dir.path(), sat, true);
        WriteRecords(dir.path(), plain, false);
        Track t;
        QString msg;
        ASSERT_TRUE(ReadMtkFile(Request(dir.path()), config, t, msg));
        ASSERT_EQ(t.size(), 3u);
        EXPECT_EQ(TrackTime(t[0].Time), WallTime(2031, 1, 1));
    }
    struct Case { const char* name; QDateTime in; QDateTime out; };
    const QDateTime old = WallTime(QDate(2024, 6, 1).addDays(-7168 - 3), QTime(10, 0));
    const Case cases[] = {
        {"2031 moves back 7168 days", WallTime(2031, 1, 1, 10), WallTime(QDate(2031, 1, 1).addDays(-7168), QTime(10, 0))},
        {"7168 days old moves forward", old, WallTime(QDate(2024, 5, 29), QTime(10, 0))},
        {"a recent time stays", WallTime(2024, 5, 1, 10), WallTime(2024, 5, 1, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        Track in;
        AddRun(in, WallSeconds(c.in), 1, 20);
        WriteRecords(dir.path(), in, false);
        Track t;
        QString msg;
        ASSERT_TRUE(ReadMtkFile(Request(dir.path()), config, t, msg));
        EXPECT_EQ(TrackTime(t[0].Time), c.out);
        EXPECT_EQ(t[0].SatellitesSeen, 255);
        EXPECT_EQ(t[0].SatellitesUsed, 255);
    }
    {
        SCOPED_TRACE("the debug shift moves plain-file times");
        QTemporaryDir dir;
        Track in;
        AddRun(in, kT0, 1, 20);
        WriteRecords(dir.path(), in, false);
        ServerConfig shifted;
        shifted.Debug12hSeconds = 43200;
        Track t;
        QString msg;
        ASSERT_TRUE(ReadMtkFile(Request(dir.path()), shifted, t, msg));
        EXPECT_EQ(TrackSeconds(t[0].Time), kT0 + 43200);
    }
    for (const QByteArray& bytes : {QByteArray(), QByteArray(22, '\1')}) {
        QTemporaryDir dir;
        QFile f(QDir(dir.path()).filePath(QStringLiteral("MtkData")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        Track t;
        QString msg;
        EXPECT_FALSE(ReadMtkFile(Request(dir.path()), config, t, msg));
        EXPECT_EQ(msg, QStringLiteral("GPSデータが空です"));
    }
    QTemporaryDir none;
    Track t;
    QString msg;
    EXPECT_FALSE(ReadMtkFile(Request(none.path()), config, t, msg));
    EXPECT_EQ(msg, QStringLiteral("GPSデータが空です"));
    SetTrackToday(nullptr);
}

TEST(GpsLoggerRead, DamagedDatesAreRefusedAndEveryConversionIsSafe)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double damaged[] = {-9e18, 9e18, std::nan(""), inf, -inf, -1e308, 1e308, 1, 200000};
    {
        SCOPED_TRACE("conversions take any double");
        for (double v : damaged) {
            SCOPED_TRACE(v);
            const int64_t s = TrackSeconds(v);
            EXPECT_LE(std::abs(s), int64_t(1e15));
            EXPECT_LE(std::abs(TrackDay(s) * 86400 - s), 86400);
            EXPECT_FALSE(IsLoggerTime(v));
        }
        EXPECT_EQ(TrackSeconds(std::nan("")), 0);
        EXPECT_EQ(TrackDay(std::numeric_limits<int64_t>::min()), std::numeric_limits<int64_t>::min() / 86400 - 1);
        EXPECT_EQ(TrackDay(-1), -1);
        EXPECT_EQ(TrackDay(-86400), -1);
        EXPECT_EQ(TrackDay(86399), 0);
    }
    {
        SCOPED_TRACE("the roll-over is worked out, however many periods it takes");
        const QDate today(2024, 6, 1);
        const double recent = DateValueOf(WallSeconds(WallTime(2024, 5, 1, 10)));
        const int64_t expected = TrackSeconds(recent);
        EXPECT_EQ(TrackSeconds(RollOverTrackTime(recent, today)), expected);
        EXPECT_EQ(TrackSeconds(RollOverTrackTime(recent - 3 * 7168, today)), expected);
        EXPECT_EQ(TrackSeconds(RollOverTrackTime(recent + 4 * 7168, today)), expected);
        EXPECT_EQ(TrackSeconds(RollOverTrackTime(recent - 1000000 * 7168.0, today)), expected);
        // Values no logger holds are refused before the roll-over; it still returns at once.
        for (double far : damaged)
            (void)RollOverTrackTime(far, today);
    }

    SetTrackToday([] { return QDate(2024, 6, 1); });
    std::vector<QString> log;
    SetReaderLogSink([&](int32_t, const QString& line) { log.push_back(line); });
    for (bool sat : {false, true}) {
        SCOPED_TRACE(sat ? "MtkDataSat" : "MtkData");
        QTemporaryDir dir;
        Track sound;
        AddRun(sound, kT0, 6, 20);
        Track in = sound;
        for (size_t k = 0; k < std::size(damaged); ++k) {
            TrackPoint bad = Fix(kT0, 20);
            bad.Time = damaged[k];
            in.insert(in.begin() + std::ptrdiff_t(k % 2 == 0 ? 0 : in.size()), bad);
        }
        WriteRecords(dir.path(), in, sat);
        log.clear();
        Track t;
        QString msg;
        ASSERT_TRUE(ReadMtkFile(Request(dir.path()), ServerConfig{}, t, msg)) << msg.toStdString();
        ASSERT_EQ(t.size(), sound.size());
        for (size_t i = 0; i < t.size(); ++i)
            EXPECT_EQ(TrackSeconds(t[i].Time), kT0 + int64_t(i));
        ASSERT_EQ(log.size(), std::size(damaged));
        EXPECT_TRUE(log[0].startsWith(QStringLiteral("ReadMtkFile:6:記録 1 の日時"))) << log[0].toStdString();
        EXPECT_TRUE(log[0].contains(QStringLiteral("読み飛ばしました")));
    }
    {
        SCOPED_TRACE("nothing sound: a clear refusal, many refusals summed up in one line");
        QTemporaryDir dir;
        Track in;
        for (int i = 0; i < 30; ++i) {
            TrackPoint bad = Fix(kT0, 20);
            bad.Time = -9e18;
            in.push_back(bad);
        }
        WriteRecords(dir.path(), in, false);
        log.clear();
        Track t;
        QString msg;
        EXPECT_FALSE(ReadMtkFile(Request(dir.path()), ServerConfig{}, t, msg));
        EXPECT_EQ(msg, QStringLiteral("GPSデータファイルに異常があります"));
        ASSERT_EQ(log.size(), 11u);
        EXPECT_TRUE(log.back().contains(QStringLiteral("30 件"))) << log.back().toStdString();
    }
    SetReaderLogSink(nullptr);
    SetTrackToday(nullptr);
}

class GpsLoggerHeader : public ScratchSettingsTest {};

TEST_F(GpsLoggerHeader, GeneratedDriveGivesOneOperationPerDay)
{
    QTemporaryDir dir;
    const loggergen::Written w = loggergen::WriteTrackFolder(loggergen::DemoScript(3), dir.path());
    ReadRequest r = Request(dir.path());
    ServerConfig config;
    QString msg;
    int noData = 0;
    ASSERT_TRUE(ReadMtkHeader(r, config, msg, noData)) << msg.toStdString();
    ASSERT_EQ(r.Ops.size(), 3u);
    for (int d = 0; d < 3; ++d) {
        const OperationDay& op = r.Ops[size_t(d)];
        // The standing minute at the yard and the closing stop fall away; the ramp's first
        // two seconds are still below 1 km/h.
        EXPECT_EQ(op.StartTime, WallTime(2024, 3, 4 + d, 8, 1, 2));
        EXPECT_EQ(op.Date, WallTime(2024, 3, 4 + d));
        EXPECT_EQ(op.DayCount, 1);
        EXPECT_EQ(w.Records[size_t(op.FirstPoint)].Speed, 0);
        EXPECT_GT(w.Records[size_t(op.FirstPoint) + 1].Speed, 0);
        EXPECT_EQ(w.Records[size_t(op.LastPoint)].Speed, 0);
        EXPECT_GT(w.Records[size_t(op.LastPoint) - 1].Speed, 0);
        EXPECT_GT(op.EndTime, op.StartTime.addSecs(3 * 3600));
    }
    EXPECT_LT(r.Ops[0].LastPoint, r.Ops[1].FirstPoint);
}

TEST_F(GpsLoggerHeader, RefusesWhatHoldsNoOperation)
{
    QTemporaryDir shortDir;
    Track t;
    AddRun(t, kT0, 10, 0);
    AddRun(t, kT0 + 10, 170, 40);
    WriteRecords(shortDir.path(), t, true);
    // Enough fast fixes, fewer than a trip's before midnight: the trip restarts there and ends
    // 127 s later (a log cut short).
    QTemporaryDir midnightDir;
    const int64_t midnight = WallSeconds(WallTime(2024, 3, 5));
    Track m;
    AddRun(m, midnight - 100, 100, 20);
    AddRun(m, midnight, 127, 40);
    WriteRecords(midnightDir.path(), m, true);
    QTemporaryDir emptyDir;
    struct Case { const char* name; QString folder; int driver; QString message; int noData; };
    const Case cases[] = {
        {"all within 180 s", shortDir.path(), 201, QStringLiteral("GPSロガーに有効データが記録されていません"), -1},
        {"127 s past the midnight the trip restarts at", midnightDir.path(), 201, QStringLiteral("GPSロガーに有効データが記録されていません"), -1},
        {"no driver", shortDir.path(), 0, QStringLiteral("選択された乗務員IDがゼロです"), 0},
        {"no track", emptyDir.path(), 201, QStringLiteral("GPSデータが空です"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadRequest r = Request(c.folder);
        r.Drivers[0].DriverID = c.driver;
        ServerConfig config;
        QString msg;
        int noData = 0;
        EXPECT_FALSE(ReadMtkHeader(r, config, msg, noData));
        EXPECT_EQ(msg, c.message);
        EXPECT_EQ(noData, c.noData);
    }
}
