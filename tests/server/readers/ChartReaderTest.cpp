// The chart reader's route file and where a chart file ends inside a record.
#include "ChartRunSupport.h"

#include <gtest/gtest.h>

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
    const QByteArray offByte = cardgen::EncodeRoute({start.addSecs(20), 2000000, 8000000 + 0x40, 900});
    const QByteArray minuteOn = cardgen::EncodeRoute({start.addSecs(70), 2000000, 8000000, 900});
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
        // The chart lost its end: the bytes begun date the record (the earliest second they
        // allow) past it, or not.
        {"all but its last time byte, dated past the chart's end", minuteOn.left(15), withinPace, Cut},
        {"its time to the hour, not dated past the chart's end", minuteOn.left(14), withinPace, Nothing},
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
        // Four bytes agreeing do not outweigh one that does not.
        {"its latitude to the byte and a longitude byte off, the vehicle standing", offByte.left(5), hourOn, Ended, true},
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
    // A record's worth of stray bytes on the same pattern: a whole "record" without a time.
    QByteArray strayRecord(20, '\0');
    for (int i = 0; i < strayRecord.size(); ++i)
        strayRecord[i] = char(0x5A + 37 * i);
    cardgen::Sample slowly = s;   // the record before `standing`, at a slow speed
    slowly.Time = kStart;
    slowly.Speed = 30;
    slowly.Revolution = 80;
    slowly.Distance = 500;
    const QByteArray slow = cardgen::EncodeChart20(slowly);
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
        {"a record's worth of stray bytes, the same again after them", whole + strayRecord + stray.left(1), std::nullopt, false},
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
        {"a begun record's speed byte, stopped from a slow speed", slow + standing.left(1), std::nullopt, true},
        {"its speed byte falling as far, not to a stop", slow + QByteArray("\x05", 1), std::nullopt, false},
        {"its speed byte stopped from a speed no vehicle stops from in a second", whole + standing.left(1), std::nullopt, false},
        {"the channel's first bytes, too few for a record", next.left(6), std::nullopt, true},
        {"no whole record, begun after the files before", next.left(6), before, true},
        {"no whole record, stray bytes only", stray.left(6), before, false},
        {"no whole record, a record far from the one before", next.left(6), far, false},
        {"no whole record, the next day's first record, up to its minute", nextDay.left(19), before, true},
        {"no whole record, a time before the files before's last", earlier.left(19), before, false},
        {"the file's own last record counts before the files before", whole + next.left(6), far, true},
        // The files before end in a record's worth of stray bytes: judged by their last dated record.
        {"no whole record, a stray byte after files ending in a stray record", stray.left(1),
         LastDatedRecord(standing + strayRecord, 0, layout), false},
        {"no whole record, begun after files ending in a stray record", next.left(6),
         LastDatedRecord(whole + strayRecord + stray.left(3), 0, layout), true},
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
    EXPECT_EQ(LastDatedRecord(whole + strayRecord + stray.left(3), 0, layout), whole);
    EXPECT_EQ(LastDatedRecord(strayRecord, 0, layout), std::nullopt);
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
    // No whole record: held as far from the files before's last record (at 700) on.
    cardgen::TenRecord begun;
    begun.Time = kStart.addDays(1);
    begun.Distance = 702;
    EXPECT_FALSE(EndsInsideRecord(cardgen::EncodeTen(begun).left(1), 0, ten, tenWhole, allowed(1)));
    EXPECT_EQ(askedFrom, WallSeconds(kStart));
    EXPECT_EQ(askedLast, WallSeconds(kStart));
    EXPECT_TRUE(EndsInsideRecord(cardgen::EncodeTen(begun).left(2), 0, ten, tenWhole, allowed(2)));
}
