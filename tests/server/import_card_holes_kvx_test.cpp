// Holes in one channel of a card, through the real import server over TCP with the rows read
// back: each channel keeps the records it holds soundly, a second without a record has no
// speed, no distance is counted over a hole or before the trip's first record, no slot after
// the route's end has a position, and a card is told cut only on evidence.
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "fixtures/CardGenerator.h"
#include "KvxImportFixture.h"
#include "ImportRequest.h"
#include "RegisteredTrip.h"
#include "support/ImportServer.h"
#include "support/TestDb.h"

#include <QFile>
#include <QTcpSocket>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>

namespace {

// One registered day page.
struct Page {
    // Wall time of the page's first second. The checks below place a time on a page by its
    // distance from this, so day 1 counts from the trip's start and not from midnight.
    QDateTime Start;
    // One byte per second, byte i being Start + i seconds. The bytes are unsigned, so read them
    // through uint8_t: a plain char may be signed and would turn 130 into a negative number.
    QByteArray Speed, Revolution;
    // One value per 10 seconds, at index (seconds since Start) / 10. On a page starting at
    // midnight, 11:59:50 is index 43190 / 10 = 4319.
    std::vector<int16_t> Distance, Direction;
    std::vector<int32_t> Latitude;
};

// Unpacks a blob of little-endian integers whatever the byte order of the host. The division drops
// a trailing part of a value, so 9 bytes of int16_t give 4 values, and an empty blob gives an
// empty vector.
template <typename T> std::vector<T> Values(const QByteArray& b)
{
    std::vector<T> v(size_t(b.size()) / sizeof(T));
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = qFromLittleEndian<T>(b.constData() + i * sizeof(T));
    return v;
}

class ImportCardHolesTest : public KvxImportFixture {
protected:
    // Reads the trip's day pages straight from OpData. ORDER BY Page matters: the tests take the
    // vector index as the number of days since the trip began.
    std::vector<Page> Pages(int id)
    {
        std::vector<Page> pages;
        // The columns stand in the order of Page's members, since each row fills a Page by
        // position. Change one and the other has to follow.
        DbReader r = db.query(QStringLiteral("SELECT RecStart, Speed, Revolution, Distance, Direction, Latitude FROM OpData "
                                             "WHERE GeneralID=? ORDER BY Page"),
                              {id});
        while (r.next())
            pages.push_back({RegisteredTrip::Wall(r.value(0)), r.value(1).toByteArray(), r.value(2).toByteArray(),
                             Values<int16_t>(r.value(3).toByteArray()), Values<int16_t>(r.value(4).toByteArray()),
                             Values<int32_t>(r.value(5).toByteArray())});
        return pages;
    }
};

} // namespace

// All cases share one server, one connection and one work folder. Each writes its whole card,
// damages it, imports it and compares the registered pages second by second with the samples the
// card was generated from; only then come the checks of its own.
TEST_F(ImportCardHolesTest, EachChannelKeepsItsSoundRecordsAndNothingCrossesAHole)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    // Names are relative to the card's root, so chart files need their "chart/" prefix here, while
    // route1.dat has none.
    const auto path = [&work](const char* name) { return work + u'/' + QLatin1String(name); };

    // A recorder off from 08:05 to 17:00, its last records slowing to 2, 1 and 0 km/h.
    cardgen::Script off;
    // The kind decides the chart files: kind 0 has Data1.dat and so on with 20-byte records, kind
    // 1 has Data01.dat with 32-byte one-second records and Data10_01.dat with 16-byte 10-second
    // ones.
    off.DataKind = 0;
    off.Start = cardgen::Wall(2024, 6, 3, 8);
    // 60 + 237 + 3 = 300 seconds, so the last record before the gap is 08:04:59, and 8 h 55 min
    // after 08:05:00 the records resume at 17:00:00. The falling speeds at the end make a value
    // held over the gap, or shifted by a second, visible.
    off.stop(60).drive(237, 0, 2).drive(3, 2, 0).gap(8 * 3600 + 55 * 60).drive(600, 0, 60).drive(60, 60, 0);

    // Day 2 recorded until 17:59:59, the recorder off until day 3 begins at 00:00:00.
    cardgen::Script lateOff = DriveHours(1, cardgen::Wall(2024, 6, 10, 20), 4);
    lateOff.gap(int(lateOff.now().secsTo(cardgen::Wall(2024, 6, 11, 6))));
    // 600 + 42000 + 600 = 43200 seconds, exactly 12 hours from 06:00, which puts the day's last
    // record at 17:59:59.
    lateOff.drive(600, 0, 60).drive(42000, 60, 60).drive(600, 60, 0);
    lateOff.gap(int(lateOff.now().secsTo(cardgen::Wall(2024, 6, 12))));
    lateOff.drive(600, 0, 60).drive(1800, 60, 0);

    // Records from the page's first second on: the trip's start and midnight.
    cardgen::Script midnight;
    midnight.DataKind = 1;
    // Ten seconds before midnight: samples 0 to 9 fall on day 1 and sample 10 is 00:00:00 of day
    // 2. The speed climbs through that moment, so that a page off by one second shows.
    midnight.Start = cardgen::Wall(2024, 6, 14, 23, 59, 50);
    midnight.drive(20, 30, 49).drive(1800, 49, 49);

    // Driving from 20:00 to 22:00 the next day, the recorder off over midnight, day 3 from 00:30.
    cardgen::Script offOverMidnight = DriveHours(0, cardgen::Wall(2024, 6, 4, 20), 26);
    offOverMidnight.gap(int(offOverMidnight.now().secsTo(cardgen::Wall(2024, 6, 6, 0, 30))));
    offOverMidnight.drive(600, 0, 60).drive(6000, 60, 60).drive(60, 60, 0);

    // The distance counter has 16 bits and counts 0.1 km. From 65000 it has 65536 - 65000 = 536
    // counts left, so it starts again from 0 after 53.6 km, well within the eight hours. The
    // distances must come out as if it had not.
    cardgen::Script counted = DriveHours(1, cardgen::Wall(2024, 6, 20, 20), 8);
    counted.StartDistance = 65000;   // 6,500.0 km: the counter wraps on the way

    struct Case {
        const char* what;
        cardgen::Script script;
        std::function<void(const cardgen::Written&)> damage;
        // Each text has to occur somewhere in the joined warnings, so a fragment is enough. An
        // empty list means that no warning at all may come.
        QStringList told;                                   // the "W" texts
        // Applies to seconds the generated card did hold but the damage took away: they must be
        // registered with speed 0. Left empty, every sample is expected back.
        std::function<bool(const QDateTime&)> lost = {};    // seconds whose records are not registered
        std::function<void(const cardgen::Written&, const std::vector<Page>&)> more = {};
    } cases[] = {
        {"a 10-second file without one whole record", DriveHours(1, cardgen::Wall(2024, 6, 1, 8), 2),
         [&](const cardgen::Written&) { Resize(path("chart/Data10_01.dat"), 10); },
         {QStringLiteral("chart/Data10_01.datが途中で切れています。2024/06/01 の走行距離は速度の記録から求めます")}},
        {"a 10-second file cut inside a record on the second of three days", DriveHours(1, cardgen::Wall(2024, 6, 1, 20), 30),
         [&](const cardgen::Written& w) {
             // Counts the second day's records only, because Data10_02.dat holds just that day.
             // With one every 10 seconds from 00:00:00 to 07:33:50 that is 27240 / 10 = 2724.
             qint64 kept = 0;
             for (const cardgen::TenRecord& r : w.TenSeconds)
                 kept += r.Time.date() == QDate(2024, 6, 2) && r.Time.time() < QTime(7, 34);
             // The 9 bytes beyond the whole 16-byte records are the start of one more. That torn
             // record is the evidence of a cut, which a file ending on a record boundary would not
             // give.
             Resize(path("chart/Data10_02.dat"), kept * 16 + 9);
         },
         {QStringLiteral("chart/Data10_02.datが途中で切れています。2024/06/02 07:33:50 より後の走行距離は速度の記録から求めます")}},
        {"kind 0 without route1.dat, the second of three days cut inside a record", offOverMidnight,
         [&](const cardgen::Written& w) {
             QFile::remove(path("route1.dat"));
             qint64 kept = 0;
             // One record a second from midnight to 08:59:59 makes 32400. The loss told is the 15
             // hours from there to midnight, although the script stops driving at 22:00.
             for (const cardgen::Sample& s : w.Samples)
                 kept += s.Time.date() == QDate(2024, 6, 5) && s.Time.time() < QTime(9, 0);
             Resize(path("chart/Data2.dat"), kept * 20 + 7);
         },
         {QStringLiteral("chart/Data2.datが途中で切れています。2024/06/05 08:59:59 より後の 15時間0分0秒（日付が変わるまで）"
                         "は記録がないものとして登録します")},
         [](const QDateTime& t) { return t > cardgen::Wall(2024, 6, 5, 8, 59, 59) && t.date() == QDate(2024, 6, 5); }},
        {"the recorder off for hours within a day", off, [](const cardgen::Written&) {}, {}, {},
         [](const cardgen::Written& w, const std::vector<Page>& pages) {
             // The recorder stands still from index 300 on, 299 being 08:04:59. The shared check
             // looks at speeds only, so the revolutions of the gap are checked here.
             const Page& p = pages.at(0);
             const int last = int(w.Start.secsTo(cardgen::Wall(2024, 6, 3, 8, 4, 59)));
             EXPECT_EQ(uint8_t(p.Speed[last]), 0) << "the last record's own speed";
             EXPECT_EQ(uint8_t(p.Speed[last - 1]), 1);
             for (int i = last + 1; i < last + 8 * 3600 + 55 * 60; ++i) {
                 ASSERT_EQ(uint8_t(p.Speed[i]), 0) << i;
                 ASSERT_EQ(uint8_t(p.Revolution[i]), 0) << i;
             }
         }},
        {"a day ending at 18:00, the next one beginning at midnight", lateOff, [](const cardgen::Written&) {}, {}},
        {"a route ending on the second of three days", DriveHours(0, cardgen::Wall(2024, 6, 16, 20), 30),
         [&](const cardgen::Written& w) {
             // The route is one file for the whole trip, so the points of both days before noon
             // are counted, without the filter by date the chart files need.
             qint64 kept = 0;
             for (const cardgen::RoutePoint& r : w.Route)
                 kept += r.Time < cardgen::Wall(2024, 6, 17, 12);
             // Cut between two records: the route is expected to be told as ending early, not as
             // torn.
             Resize(path("route1.dat"), kept * 16);
         },
         {QStringLiteral("route1.datの記録は途中で終わっています。2024/06/17 11:59:50 より後の ")}, {},
         [](const cardgen::Written& w, const std::vector<Page>& pages) {
             // Up to the route's last record (11:59:50, slot 4320 of day 2) its own headings.
             for (const cardgen::RoutePoint& r : w.Route) {
                 if (r.Time >= cardgen::Wall(2024, 6, 17, 12))
                     break;
                 // Page 0 is the trip's first day, so the days between the dates give the index.
                 const size_t page = size_t(w.Start.date().daysTo(r.Time.date()));
                 const size_t slot = size_t(pages.at(page).Start.secsTo(r.Time) / 10);
                 ASSERT_EQ(pages.at(page).Direction.at(slot), r.Heading) << page << ' ' << slot;
             }
             // Day 1 lies wholly before the end of the route and is left out. On day 2 the first
             // slot without a point is 12 * 360 = 4320, which is 12:00:00; on day 3 it is slot 0.
             for (size_t p = 1; p < pages.size(); ++p)
                 for (size_t slot = p == 1 ? 12 * 360 : 0; slot < pages[p].Direction.size(); ++slot) {
                     // A slot without a position is expected to hold heading 3600 and latitude 0.
                     // Heading 0 would not do as the mark, being a direction itself.
                     ASSERT_EQ(pages[p].Direction[slot], 3600) << p << ' ' << slot;
                     ASSERT_EQ(pages[p].Latitude[slot], 0) << p << ' ' << slot;
                 }
         }},
        {"a route intact beside a chart cut", DriveHours(1, cardgen::Wall(2024, 6, 18, 8), 3),
         [&](const cardgen::Written&) { Resize(path("chart/Data01.dat"), 3600 * 32 + 9); },
         {QStringLiteral("chart/Data01.datが途中で切れています。2024/06/18 08:59:59 より後の ")},
         [](const QDateTime& t) { return t > cardgen::Wall(2024, 6, 18, 8, 59, 59); },
         [](const cardgen::Written& w, const std::vector<Page>& pages) {
             // Goes through the points after 08:59:59 too: losing the chart records must not take
             // the positions with them. The trip stays within one day, so page 0 and w.Start serve
             // for all slots.
             for (const cardgen::RoutePoint& r : w.Route) {
                 const size_t slot = size_t(w.Start.secsTo(r.Time) / 10);
                 ASSERT_EQ(pages.at(0).Direction.at(slot), r.Heading) << slot;
                 ASSERT_EQ(pages.at(0).Latitude.at(slot), r.Latitude) << slot;
             }
         }},
        {"records on the page's first second", midnight, [](const cardgen::Written&) {}, {}, {},
         [](const cardgen::Written& w, const std::vector<Page>& pages) {
             EXPECT_EQ(uint8_t(pages.at(0).Speed[0]), w.Samples[0].Speed);
             EXPECT_EQ(uint8_t(pages.at(1).Speed[0]), w.Samples[10].Speed);
             // Makes sure the check above can fail: with equal neighbours, a page starting one
             // second late would pass.
             EXPECT_NE(w.Samples[10].Speed, w.Samples[11].Speed);
             // Slot 1 of day 2 is the 10-second record of 00:00:00, counted from the trip's first.
             const cardgen::TenRecord& first = w.TenSeconds[0];
             ASSERT_EQ(w.TenSeconds[1].Time, cardgen::Wall(2024, 6, 15));
             // The subtraction is cut back to 16 bits, as the counter is, so it also holds across
             // a wrap. The base is the trip's first record, not the page's.
             EXPECT_EQ(uint16_t(pages.at(1).Distance.at(0)), uint16_t(w.TenSeconds[1].Distance - first.Distance));
             EXPECT_NE(w.TenSeconds[1].Distance, w.TenSeconds[2].Distance);
         }},
        {"a counter starting at 6,500.0 km", counted, [](const cardgen::Written&) {}, {}},
    };
    // One case at a time, so that a failing case does not hide the others.
    const auto check = [&](const Case& c) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM General")));
        // The returned samples describe the card before the damage and serve as the expected
        // values, so the damage has to come after this call.
        const cardgen::Written w = cardgen::WriteCardFolder(c.script, work);
        c.damage(w);

        const QList<QStringList> records = SendImportRequest(client, {QStringLiteral("read"), work, QStringLiteral("0")});
        ASSERT_FALSE(records.isEmpty());
        ASSERT_EQ(records.back().value(0), QStringLiteral("I")) << records.back().join(u' ').toStdString();
        const QStringList told = ImportWarnings(records);
        if (c.told.isEmpty()) {
            EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
        }
        for (const QString& t : c.told)
            EXPECT_TRUE(told.join(u'\n').contains(t)) << told.join(u'\n').toStdString();
        // The reply ends with an "I" record whose second field is the ID of the registered trip.
        const int id = records.back().value(1).toInt();

        // Every registered second holds the card's record, or nothing where the card has none.
        const std::vector<Page> pages = Pages(id);
        ASSERT_EQ(int(pages.size()), w.Pages);
        qint64 driving = 0, banded = 0, samplesDriving = 0;
        double km = 0;
        // Runs on through all pages without being reset. Pages and samples are both in time order,
        // so one pass is enough, and samples falling between two pages are skipped by the inner
        // loop.
        size_t k = 0;
        for (const Page& p : pages)
            for (qsizetype i = 0; i < p.Speed.size(); ++i) {
                const int v = uint8_t(p.Speed[i]);
                const QDateTime t = p.Start.addSecs(i);
                while (k < w.Samples.size() && w.Samples[k].Time < t)
                    ++k;
                // False for a second inside a gap: the cursor then already stands on the first
                // sample after it, and the registered speed has to be 0.
                const bool sample = k < w.Samples.size() && w.Samples[k].Time == t;
                const bool lost = c.lost && c.lost(t);
                if (sample && !lost) {
                    ASSERT_EQ(v, w.Samples[k].Speed) << t.toString(Qt::ISODate).toStdString();
                } else {
                    ASSERT_EQ(v, 0) << "a speed the card does not hold at " << t.toString(Qt::ISODate).toStdString();
                }
                samplesDriving += sample && !lost && w.Samples[k].Speed > 0;
                driving += v > 0;
                // The cruising speed bands are expected to start at 3 km/h: seconds at 1 or 2 km/h
                // count as driving but belong to no band.
                banded += v >= 3;
                // One second at v km/h covers v / 3600 km, so a minute at 60 km/h adds 1 km. The
                // sum is built from the registered speeds, which leaves out whatever the damage
                // lost.
                km += v / 3600.0;
            }
        EXPECT_EQ(driving, samplesDriving);

        // The figures are those of the registered speeds.
        DbReader g = db.query(QStringLiteral("SELECT Distance, DrvTime, LowDist + HighDist, Dist0 + Dist20 + Dist40 + Dist60 + Dist80 "
                                             "FROM General WHERE ID=?"),
                              {id});
        ASSERT_TRUE(g.next());
        // Keeps the comparisons below from passing on a trip where everything is zero.
        EXPECT_GT(km, 1.0);
        EXPECT_NEAR(NzNumber(g.value(0)), km, 0.35);
        EXPECT_EQ(RegisteredTrip::Hms(g.value(1)), driving);
        EXPECT_NEAR(NzNumber(g.value(2)), km, 0.35);
        EXPECT_NEAR(NzNumber(g.value(3)), km, 0.35);
        DbReader bands = db.query(QStringLiteral("SELECT * FROM CruisingSpeed WHERE GeneralID=?"), {id});
        ASSERT_TRUE(bands.next());
        qint64 bandSeconds = 0;
        // Sums every column after the first, so the query's column order matters: the first one
        // must not be a band.
        for (int f = 1; f < bands.columnCount(); ++f)
            bandSeconds += bands.value(f).toLongLong();
        EXPECT_EQ(bandSeconds, banded);
        if (c.more)
            c.more(w, pages);
    };
    // A failed ASSERT returns from the function it stands in. Inside the lambda that ends one
    // case, and the loop goes on with the next.
    for (const Case& c : cases)
        check(c);
}

// A day without records (its chart files empty or missing) across which the counters stood is the
// recorder off, like a night: standing, no hole, and told as such. One across which they moved
// stays a hole. A day's records found in another day's file are registered on their own day.
TEST_F(ImportCardHolesTest, ADayWithoutRecordsAcrossWhichTheCountersStoodIsTheRecorderOff)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    // Unlike the helper of the test above, this one adds the chart folder itself.
    const auto path = [&work](const QString& name) { return work + QStringLiteral("/chart/") + name; };

    // Friday 08:00 to 18:00, parked over Saturday, Sunday 07:00 to 12:00.
    const auto weekend = [](int kind) {
        cardgen::Script s = DriveHours(kind, cardgen::Wall(2024, 6, 7, 8), 10);
        s.gap(int(s.now().secsTo(cardgen::Wall(2024, 6, 9, 7))));
        // 60 seconds up to speed and 60 down average 30 km/h, 0.5 km each, and four hours at 60
        // km/h make 240 km. Sunday therefore has 241 km, the 4 * 60 + 1.0 of the cases that lose
        // it.
        s.stop(60).drive(60, 0, 60).drive(4 * 3600, 60, 60).drive(60, 60, 0).stop(600);
        return s;
    };
    // The same, driving on Saturday from 09:00 to 11:00.
    const auto busy = [](int kind) {
        cardgen::Script s = DriveHours(kind, cardgen::Wall(2024, 6, 7, 8), 10);
        s.gap(int(s.now().secsTo(cardgen::Wall(2024, 6, 8, 9))));
        // 0.5 + 120 + 0.5 = 121 km, the lostKm of the cases without Saturday's drive.
        s.drive(60, 0, 60).drive(7200, 60, 60).drive(60, 60, 0);
        s.gap(int(s.now().secsTo(cardgen::Wall(2024, 6, 9, 7))));
        s.stop(60).drive(60, 0, 60).drive(4 * 3600, 60, 60).drive(60, 60, 0).stop(600);
        return s;
    };
    // Says that distance and fuel did not change between the records before and after, so
    // 2024/06/08 is registered as recorder off and vehicle standing. The cases put in front of it
    // which files were empty or missing.
    const QString parked = QStringLiteral("前後の記録で走行距離と燃料が変わっていないため、2024/06/08 "
                                          "は記録計が切られ車両が停止していたものとして登録します");
    struct Case {
        const char* what;
        cardgen::Script script;
        std::function<void()> damage;
        // Compared with the whole list of warnings, so it must be the one warning and match to the
        // letter.
        QString told;           // all that is told; empty: not checked
        // Counted from 1 like the Page column, while t.Pages counts from 0: page 2 is t.Pages[1].
        int holePage;           // the day that is unknown (0: none)
        // Kilometres on the generated card that must be missing from the trip. A negative value
        // has the loss worked out from day 3's samples instead.
        double lostKm = 0;
    } cases[] = {
        {"kind 0, Saturday's file empty", weekend(0), [] {}, QStringLiteral("chart/Data2.datが空です。") + parked, 0},
        {"kind 0, Saturday's file missing", weekend(0), [&] { QFile::remove(path(QStringLiteral("Data2.dat"))); },
         QStringLiteral("chart/Data2.datがありません。") + parked, 0},
        {"kind 1, Saturday's files empty", weekend(1), [] {},
         QStringLiteral("chart/Data02.datが空です。chart/Data10_02.datが空です。") + parked, 0},
        {"kind 1, Saturday's files missing", weekend(1),
         [&] {
             QFile::remove(path(QStringLiteral("Data02.dat")));
             QFile::remove(path(QStringLiteral("Data10_02.dat")));
         },
         QStringLiteral("chart/Data02.datがありません。chart/Data10_02.datがありません。") + parked, 0},
        {"kind 0, Saturday's drive missing", busy(0), [&] { QFile::remove(path(QStringLiteral("Data2.dat"))); },
         QStringLiteral("chart/Data2.datがありません。2024/06/08 の運行データは記録がないものとして登録します"), 2, 121.0},
        {"kind 1, Saturday's drive missing", busy(1),
         [&] {
             // With both files gone, only the counters of Friday and Sunday can tell of the drive.
             // They differ by Saturday's 121 km, so the day must stay a hole.
             QFile::remove(path(QStringLiteral("Data02.dat")));
             QFile::remove(path(QStringLiteral("Data10_02.dat")));
         },
         QStringLiteral("chart/Data02.datがありません。2024/06/08 の運行データは記録がないものとして登録します"), 2, 121.0},
        // Sunday's one-second file lost: its 10-second records show the distance counter stood
        // over Saturday.
        {"kind 1, Sunday's one-second file missing", weekend(1), [&] { QFile::remove(path(QStringLiteral("Data03.dat"))); },
         {}, 3, 4 * 60 + 1.0},
        // Sunday's file lost, Saturday's written in its place: Saturday is read from it.
        {"kind 0, Saturday's records in Sunday's file", busy(0),
         [&] {
             // The old file has to go first, because QFile::rename does not overwrite an existing
             // one. Sunday's own records are lost by this and Saturday's survive under the other
             // name, hence hole page 3.
             QFile::remove(path(QStringLiteral("Data3.dat")));
             QFile::rename(path(QStringLiteral("Data2.dat")), path(QStringLiteral("Data3.dat")));
         },
         {}, 3, 4 * 60 + 1.0},
        // The same with a drive over both midnights.
        {"kind 0, over midnight, day 2's records in day 3's file", DriveHours(0, cardgen::Wall(2024, 6, 7, 20), 30),
         [&] {
             QFile::remove(path(QStringLiteral("Data3.dat")));
             QFile::rename(path(QStringLiteral("Data2.dat")), path(QStringLiteral("Data3.dat")));
         },
         {}, 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearTrips();
        const cardgen::Written w = cardgen::WriteCardFolder(c.script, work);
        c.damage();
        const QList<QStringList> records = SendImportRequest(client, {QStringLiteral("read"), work, QStringLiteral("0")});
        ASSERT_FALSE(records.isEmpty());
        ASSERT_EQ(records.back().value(0), QStringLiteral("I")) << records.back().join(u' ').toStdString();
        if (!c.told.isEmpty()) {
            EXPECT_EQ(ImportWarnings(records), QStringList{c.told});
        }
        const RegisteredTrip t = RegisteredTrip::Read(db, records.back().value(1).toInt());
        // A day without records still gets its page, so that the days stay in step with the
        // calendar.
        ASSERT_EQ(t.Pages.size(), 3u);
        double km = 0;
        for (const cardgen::Sample& sample : w.Samples)
            km += sample.Speed / 3600.0;
        if (c.lostKm >= 0) {
            EXPECT_NEAR(t.LowDist + t.HighDist, km - c.lostKm, 0.3);
        } else {
            // What day 3 drove is lost.
            double day3 = 0;
            for (const cardgen::Sample& sample : w.Samples)
                day3 += sample.Time.date() == w.End.date() ? sample.Speed / 3600.0 : 0;
            EXPECT_NEAR(t.LowDist + t.HighDist, km - day3, 0.3);
        }
        DbReader holes = db.query(QStringLiteral("SELECT Page, Holes FROM OpData WHERE GeneralID=? ORDER BY Page"), {t.Id});
        // Checks both ways: Holes must be set on the hole page and null on the others. With
        // holePage 0 no page may have it.
        while (holes.next())
            EXPECT_EQ(!holes.value(1).isNull(), holes.value(0).toInt() == c.holePage) << holes.value(0).toInt();
        // Standing is the span less the driving and the unknown day, Saturday's seconds included
        // where it stood.
        const qint64 unknown = c.holePage == 2 ? 86400 : c.holePage == 3 ? t.Pages[2].Start.secsTo(t.End) : 0;
        EXPECT_NEAR(double(t.Waiting), double(t.Start.secsTo(t.End) - t.DrvTime - unknown), 1.0);
        // The cases with the hole on day 3 are left out, since in some of them day 2 was driven. A
        // hole on day 2 gives neither driving nor standing time; a parked day is all standing.
        if (c.holePage != 3) {
            EXPECT_EQ(t.Pages[1].DrvTime, 0);
            EXPECT_EQ(t.Pages[1].Waiting, c.holePage == 2 ? 0 : 86399);   // 00:00:00 to 23:59:59
        }
    }
}
