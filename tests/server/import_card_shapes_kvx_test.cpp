// Generated cards of the shapes a card can take, intact and damaged, imported by the real import
// server over TCP: an intact card is registered whole without a word, a damaged one registers
// what is sound and names each short or missing file, and in every case the trip's distance,
// driving time, maximum speed, speed bands and sudden accelerations agree with the samples and
// events registered; the intact days of a damaged card keep the figures of the uncut card.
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
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

class ImportCardShapesTest : public KvxImportFixture {};

// A cycle of driving with a sudden acceleration in it, from 20:00 over midnight into day 2.
cardgen::Script TwoDays(int kind, int startDistance = 0)
{
    cardgen::Script s;
    s.DataKind = kind;
    s.Start = cardgen::Wall(2024, 5, 6, 20);
    s.StartDistance = startDistance;
    while (s.totalSeconds() < 8 * 3600)
        s.stop(120).drive(60, 0, 70).event(65).drive(1500, 70, 70).drive(40, 70, 0).stop(300);
    return s;
}

// A morning drive ending at a crawl, the recorder off from 08:05 to 17:00, an evening drive.
cardgen::Script OffForHours(int kind)
{
    cardgen::Script s;
    s.DataKind = kind;
    s.Start = cardgen::Wall(2024, 5, 8, 7);
    s.stop(60).drive(60, 0, 60).drive(3420, 60, 60).drive(157, 60, 2).drive(3, 2, 0);
    s.gap(int(s.now().secsTo(cardgen::Wall(2024, 5, 8, 17))));
    s.drive(60, 0, 60).event(65).drive(1800, 60, 60).drive(60, 60, 0).stop(60);
    return s;
}

// The figures of each day page: driving time and distance.
std::vector<std::pair<qint64, double>> DayFigures(DbConnection& db, int id)
{
    std::vector<std::pair<qint64, double>> days;
    DbReader r = db.query(QStringLiteral("SELECT DrvTime, Distance FROM OpDataSub WHERE GeneralID=? ORDER BY Page"), {id});
    while (r.next())
        days.emplace_back(r.value(0).toLongLong(), NzNumber(r.value(1)));
    return days;
}

} // namespace

TEST_F(ImportCardShapesTest, IntactCardsWholeDamagedOnesToldFiguresAgree)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    const auto file = [&work](const char* name) { return work + u'/' + QLatin1String(name); };

    struct Case {
        const char* what;
        cardgen::Script script;
        std::function<void()> damage;
        QStringList told;      // what the "W" record names; empty: no "W" record
        int lostPage;          // the page that keeps less than the card holds (0: none)
        int touchedPage = 0;   // the page of a damaged file: the others keep the uncut card's figures
        const char* uncut = nullptr;   // with touchedPage, the script's name: cases of one script share its uncut card
    } cases[] = {
        {"kind 1, 3 days, a stray byte after the first day's records", cardgen::DemoScript(1, 3),
         [&] {
             QFile f(file("chart/Data01.dat"));
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("\x01", 1);
         },
         {}, 0},
        {"kind 0, 1 day, seven stray bytes", cardgen::DemoScript(0, 1),
         [&] {
             QFile f(file("chart/Data1.dat"));
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("1234567", 7);
         },
         {}, 0},
        {"kind 0, 3 days, a day beginning with the recorder off", cardgen::DemoScript(0, 3), [] {}, {}, 0},
        {"kind 1, 3 days, the second day's 10-second file empty", cardgen::DemoScript(1, 3),
         [&] { Resize(file("chart/Data10_02.dat"), 0); },
         {QStringLiteral("chart/Data10_02.datが空です"), QStringLiteral("の走行距離は速度の記録から求めます")}, 0, 2,
         "DemoScript(1, 3)"},
        {"kind 1, 3 days, no 10-second file of the first day", cardgen::DemoScript(1, 3),
         [&] { QFile::remove(file("chart/Data10_01.dat")); },
         {QStringLiteral("chart/Data10_01.datがありません")}, 0, 1, "DemoScript(1, 3)"},
        {"kind 0, 2 days, no chart file of the second day", TwoDays(0),
         [&] { QFile::remove(file("chart/Data2.dat")); },
         {QStringLiteral("chart/Data2.datがありません。2024/05/07 の運行データは記録がないものとして登録します")}, 2, 2,
         "TwoDays(0)"},
        {"kind 0, 2 days, the first day cut inside a record", TwoDays(0),
         [&] { Resize(file("chart/Data1.dat"), 7200 * 20 + 7); },
         {QStringLiteral("chart/Data1.datが途中で切れています。2024/05/06 21:59:59 より後の 2時間0分0秒（日付が変わるまで）"
                         "は記録がないものとして登録します")},
         1, 1, "TwoDays(0)"},
        {"kind 1, 2 days, the first day cut inside a record", TwoDays(1),
         [&] { Resize(file("chart/Data01.dat"), 7200 * 32 + 9); },
         {QStringLiteral("chart/Data01.datが途中で切れています。2024/05/06 21:59:59 より後の 2時間0分0秒（日付が変わるまで）"
                         "は記録がないものとして登録します")},
         1, 1, "TwoDays(1)"},
        // However few bytes of the record begun there are, they continue the last whole one (the
        // vehicle at 70 km/h): a cut, not stray bytes.
        {"kind 0, 2 days, the first day cut one byte into a record", TwoDays(0),
         [&] { Resize(file("chart/Data1.dat"), 7200 * 20 + 1); },
         {QStringLiteral("chart/Data1.datが途中で切れています。2024/05/06 21:59:59 より後の 2時間0分0秒（日付が変わるまで）"
                         "は記録がないものとして登録します")},
         1, 1, "TwoDays(0)"},
        {"kind 0, 2 days, the first day cut three bytes into a record", TwoDays(0),
         [&] { Resize(file("chart/Data1.dat"), 7200 * 20 + 3); },
         {QStringLiteral("chart/Data1.datが途中で切れています。2024/05/06 21:59:59 より後の")}, 1, 1, "TwoDays(0)"},
        {"kind 1, 2 days, the first day cut one byte into a record", TwoDays(1),
         [&] { Resize(file("chart/Data01.dat"), 7200 * 32 + 1); },
         {QStringLiteral("chart/Data01.datが途中で切れています。2024/05/06 21:59:59 より後の")}, 1, 1, "TwoDays(1)"},
        {"kind 1, 2 days, the first day cut seven bytes into a record", TwoDays(1),
         [&] { Resize(file("chart/Data01.dat"), 7200 * 32 + 7); },
         {QStringLiteral("chart/Data01.datが途中で切れています。2024/05/06 21:59:59 より後の")}, 1, 1, "TwoDays(1)"},
        {"kind 1, 2 days, the first day's 10-second file cut one byte into a record", TwoDays(1),
         [&] { Resize(file("chart/Data10_01.dat"), 360 * 16 + 1); },
         {QStringLiteral("chart/Data10_01.datが途中で切れています。2024/05/06 20:59:50 より後の走行距離は速度の記録から求めます")},
         0, 1, "TwoDays(1)"},
        {"kind 0, 1 day, the recorder off for nine hours within it", OffForHours(0), [] {}, {}, 0},
        {"kind 1, 2 days, the counter starting near its wrap", TwoDays(1, 65530), [] {}, {}, 0},
        {"kind 1, 2 days, the first day's 10-second file cut inside a record", TwoDays(1),
         [&] { Resize(file("chart/Data10_01.dat"), 360 * 16 + 9); },
         {QStringLiteral("chart/Data10_01.datが途中で切れています。2024/05/06 20:59:50 より後の走行距離は速度の記録から求めます")},
         0, 1, "TwoDays(1)"},
    };
    // The uncut card's figures of each day, by script, to compare the intact days of a damaged
    // one with.
    std::map<std::string, std::vector<std::pair<qint64, double>>> uncutFigures;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM General")));
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM OpData")));
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM EventLog")));
        if (c.touchedPage) {
            ASSERT_NE(c.uncut, nullptr);
            if (!uncutFigures.count(c.uncut)) {
                cardgen::WriteCardFolder(c.script, work);
                const QStringList done = ImportFinalRecord(client, {QStringLiteral("read"), work, QStringLiteral("0")});
                ASSERT_EQ(done.value(0), QStringLiteral("I")) << done.join(u' ').toStdString();
                uncutFigures[c.uncut] = DayFigures(db, done.value(1).toInt());
                ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM General")));
            }
        }
        const cardgen::Written w = cardgen::WriteCardFolder(c.script, work);
        c.damage();

        const QList<QStringList> records = SendImportRequest(client, {QStringLiteral("read"), work, QStringLiteral("0")});
        ASSERT_FALSE(records.isEmpty());
        ASSERT_EQ(records.back().value(0), QStringLiteral("I")) << records.back().join(u' ').toStdString();
        const QString told = ImportWarnings(records).join(QStringLiteral("。"));   // one "W" record a notice
        if (c.told.isEmpty()) {
            EXPECT_TRUE(told.isEmpty()) << told.toStdString();
        }
        for (const QString& t : c.told) {
            EXPECT_TRUE(told.contains(t)) << told.toStdString();
            EXPECT_TRUE(server.log().contains(t));
        }

        // The registered speeds: every page the card holds whole, but the damaged one.
        const int id = records.back().value(1).toInt();
        DbReader pages = db.query(QStringLiteral("SELECT Page, RecStart, Speed FROM OpData WHERE GeneralID=? ORDER BY Page"), {id});
        int drv = 0, maxSpeed = 0, pageCount = 0;
        double km = 0;
        size_t k = 0;
        while (pages.next()) {
            ++pageCount;
            const QDateTime start = RegisteredTrip::Wall(pages.value(1));
            const QByteArray speed = pages.value(2).toByteArray();
            bool whole = true;
            for (qsizetype i = 0; i < speed.size(); ++i) {
                const int v = uint8_t(speed[i]);
                const QDateTime t = start.addSecs(i);
                while (k < w.Samples.size() && w.Samples[k].Time < t)
                    ++k;
                const bool sample = k < w.Samples.size() && w.Samples[k].Time == t;
                if (sample && w.Samples[k].Speed != v) {
                    ASSERT_EQ(v, 0) << "a speed the card does not hold at " << t.toString(Qt::ISODate).toStdString();
                    whole = false;
                }
                // A second without a record (the recorder off) has no speed.
                if (!sample) {
                    ASSERT_EQ(v, 0) << "a speed where the card has no record at " << t.toString(Qt::ISODate).toStdString();
                }
                drv += v > 0;
                maxSpeed = std::max(maxSpeed, v);
                km += v / 3600.0;
            }
            EXPECT_EQ(whole, pageCount != c.lostPage) << "page " << pageCount;
        }
        EXPECT_EQ(pageCount, w.Pages);

        DbReader g = db.query(QStringLiteral("SELECT Distance, DrvTime, MaxSpeed, Acceleration, "
                                             "Dist0 + Dist20 + Dist40 + Dist60 + Dist80 FROM General WHERE ID=?"),
                              {id});
        ASSERT_TRUE(g.next());
        // The distance is counted from the trip's first record, whatever the card's counter showed.
        EXPECT_NEAR(NzNumber(g.value(0)), km, 0.35);
        EXPECT_EQ(RegisteredTrip::Hms(g.value(1)), drv);
        EXPECT_EQ(g.value(2).toInt(), maxSpeed);
        EXPECT_NEAR(NzNumber(g.value(4)), km, 0.01);
        // The event file is a channel of its own: every sudden acceleration it holds is
        // registered and counted, whatever the chart files lost.
        EXPECT_EQ(g.value(3).toInt(), RegisteredTrip::One(db, QStringLiteral("SELECT COUNT(*) FROM EventLog WHERE "
                                                                             "GeneralID=? AND EventNo=65"), {id}));
        EXPECT_EQ(g.value(3).toInt(),
                  std::count_if(w.Events.begin(), w.Events.end(), [](const cardgen::EventLine& e) { return e.Code == 65; }));
        if (c.touchedPage) {
            const std::vector<std::pair<qint64, double>>& uncut = uncutFigures.at(c.uncut);
            const std::vector<std::pair<qint64, double>> days = DayFigures(db, id);
            ASSERT_EQ(days.size(), uncut.size());
            for (size_t d = 0; d < days.size(); ++d) {
                if (int(d) + 1 == c.touchedPage)
                    continue;
                EXPECT_EQ(days[d].first, uncut[d].first) << "day " << d + 1;
                // Within the distance of one 10-second record: on the uncut card a day's first
                // record also counts what was driven since the day before's last one.
                EXPECT_NEAR(days[d].second, uncut[d].second, 0.25) << "day " << d + 1;
            }
        }
    }
}

namespace {
// Driving with long stops at idle, from 20:00 over midnight into day 2.
cardgen::Script IdlingDays()
{
    cardgen::Script s;
    s.DataKind = 1;
    s.Start = cardgen::Wall(2024, 5, 6, 20);
    while (s.totalSeconds() < 12 * 3600)
        s.drive(60, 0, 60).drive(1200, 60, 60).drive(60, 60, 0).stop(1800);
    return s;
}

// The demo drive with its distance counter starting at 0.
cardgen::Script Demo(int kind, int days)
{
    cardgen::Script s = cardgen::DemoScript(kind, days);
    s.StartDistance = 0;
    return s;
}

// The number of the day's samples (page `page`, from 1) recorded before hh:mm on that day.
qsizetype SamplesBefore(const cardgen::Written& w, int page, int hour, int minute)
{
    const QDate day = w.Start.date().addDays(page - 1);
    const QDateTime until = WallTime(day, QTime(hour, minute));
    return std::count_if(w.Samples.begin(), w.Samples.end(),
                         [&](const cardgen::Sample& x) { return x.Time.date() == day && x.Time < until; });
}
} // namespace

// A hole in one channel (a chart file cut or missing) costs only the seconds it covers: the days
// around it keep their speeds, events and times as on the uncut card; the events, tolls and roll
// calls of the card are all kept; the states (expressway, rest) follow the event file alone, the
// recorder off and the hole in the speeds included; and every figure of the trip (speed bands
// and distances by road, rest and stop times, tolls and costs) is the one its registered rows
// give: the stop time is the span less the driving and the hole.
TEST_F(ImportCardShapesTest, IntactDaysKeepTheirFiguresAcrossAHole)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    IniFile(server.settingsFile()).write(QStringLiteral("AllUser\\RegDlent\\Login"), QStringLiteral("SysVer"), QStringLiteral("6"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    const auto file = [&work](const QString& name) { return work + u'/' + name; };

    struct Case {
        const char* what;
        cardgen::Script script;
        QString chart;                      // the damaged one-second file
        std::function<qint64(const cardgen::Written&)> size;   // its size; -1: removed
        int page;                           // its page
        bool allIdling = false;             // every stop idles: the idling rate is that of the uncut card
    } cases[] = {
        {"kind 1, 5 days, day 3 cut inside a record at 07:34", Demo(1, 5), QStringLiteral("chart/Data03.dat"),
         [](const cardgen::Written& w) { return SamplesBefore(w, 3, 7, 34) * 32 + 9; }, 3},
        {"kind 0, 5 days, no file of day 3", Demo(0, 5), QStringLiteral("chart/Data3.dat"),
         [](const cardgen::Written&) { return qint64(-1); }, 3},
        {"kind 1, 3 days, day 2 cut to 10 bytes", Demo(1, 3), QStringLiteral("chart/Data02.dat"),
         [](const cardgen::Written&) { return qint64(10); }, 2},
        {"kind 1, 2 days idling, day 2 cut in half inside a record", IdlingDays(), QStringLiteral("chart/Data02.dat"),
         [](const cardgen::Written& w) { return SamplesBefore(w, 2, 23, 59) / 2 * 32 + 9; }, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Imports the card, uncut or damaged; what the generator wrote goes to `written` if given.
        const auto import = [&](bool damaged, cardgen::Written* written) {
            ClearTrips();
            cardgen::Written local;
            cardgen::Written& w = written ? *written : local;
            w = cardgen::WriteCardFolder(c.script, work);
            if (damaged) {
                const qint64 size = c.size(w);
                if (size < 0)
                    EXPECT_TRUE(QFile::remove(file(c.chart)));
                else
                    Resize(file(c.chart), size);
            }
            const QList<QStringList> records = SendImportRequest(client, {QStringLiteral("read"), work, QStringLiteral("0")});
            EXPECT_FALSE(records.isEmpty());
            if (records.isEmpty() || records.back().value(0) != QLatin1String("I")) {
                ADD_FAILURE() << (records.isEmpty() ? std::string() : records.back().join(u' ').toStdString());
                return RegisteredTrip{};
            }
            EXPECT_EQ(ImportWarnings(records).join(QString()).contains(c.chart), damaged);
            return RegisteredTrip::Read(db, records.back().value(1).toInt());
        };
        cardgen::Written w;
        const RegisteredTrip uncut = import(false, &w);
        const RegisteredTrip cut = import(true, nullptr);
        ASSERT_EQ(cut.Pages.size(), uncut.Pages.size());

        // The seconds each trip knows: all but the hole (the lost day after its last kept record).
        QDateTime lastKept;
        const QDate lostDay = w.Start.date().addDays(c.page - 1);
        const qint64 keptRecords = std::max<qint64>(c.size(w), 0) / (w.DataKind == 0 ? 20 : 32);
        qint64 n = 0;
        for (const cardgen::Sample& x : w.Samples)
            if (x.Time.date() == lostDay && n++ < keptRecords)
                lastKept = x.Time;
        const auto knownUncut = [](const QDateTime&) { return true; };
        const auto knownCut = [&](const QDateTime& t) {
            return t.date() != lostDay || (lastKept.isValid() && t <= lastKept);
        };

        // The card's passages with a toll, and their sum.
        qint64 tolls = 0, tollSum = 0;
        for (const cardgen::TollLine& x : w.Tolls)
            if (x.Toll != 0) {
                ++tolls;
                tollSum += x.Toll;
            }
        const auto agree = [&](const RegisteredTrip& t, const std::function<bool(const QDateTime&)>& known) {
            EXPECT_EQ(t.HighBands, t.BandSeconds(true));
            EXPECT_EQ(t.LowBands, t.BandSeconds(false));
            qint64 roads = 0;
            for (const RegisteredEvent& e : t.Events)
                roads += e.EventNo == 24;
            EXPECT_NEAR(t.HighDist, t.Km(true), 0.3 + 0.2 * double(roads));
            EXPECT_NEAR(t.LowDist, t.Km(false), 0.3 + 0.2 * double(roads));
            // A rest that spans midnight loses the day's last second in the replay of the day.
            EXPECT_NEAR(double(t.Rest), double(t.RestSeconds([](const QDateTime&) { return true; })),
                        double(t.Pages.size()));
            qint64 knownSeconds = 0;
            for (const RegisteredPage& pg : t.Pages)
                for (qsizetype i = 0; i < pg.Speed.size(); ++i)
                    knownSeconds += known(pg.Start.addSecs(i));
            EXPECT_NEAR(double(t.Waiting), double(knownSeconds - 1 - t.DrvTime), 1.0);
            if (t.Waiting > 0) {
                EXPECT_NEAR(t.Idling, double(t.IdlingTime) / double(t.Waiting) * 100.0, 0.1);
            }
            EXPECT_EQ(t.TollRows, tolls);
            EXPECT_EQ(t.TollSum, tollSum);
            for (qint64 figure : {t.TruckCostSum, t.HighwayCredit, t.MonthCostSum, t.GeneralCost2})
                EXPECT_EQ(figure, t.TollSum);
            EXPECT_EQ(t.RollCalls, qint64(w.Calls.size()));
        };
        {
            SCOPED_TRACE("uncut");
            agree(uncut, knownUncut);
        }
        {
            // Judged by the card's own events, which the hole in the speeds does not touch.
            SCOPED_TRACE("damaged");
            RegisteredTrip judged = cut;
            judged.Events = uncut.Events;
            agree(judged, knownCut);
        }
        // The days around the hole are those of the uncut card, and so are all the card's events.
        EXPECT_TRUE(cut.CardEvents() == uncut.CardEvents());
        for (size_t k = 0; k < cut.Pages.size(); ++k) {
            const RegisteredPage& a = cut.Pages[k];
            const RegisteredPage& b = uncut.Pages[k];
            if (a.Page == c.page)
                continue;
            SCOPED_TRACE(a.Page);
            EXPECT_TRUE(a.Speed == b.Speed);
            EXPECT_EQ(a.DrvTime, b.DrvTime);
            EXPECT_EQ(a.Waiting, b.Waiting);
            if (a.Page != c.page - 1) {
                EXPECT_EQ(a.IdlingTime, b.IdlingTime);
            } else {
                // An idle span running into the hole is judged on its recorded part alone: the
                // day keeps it whole, or loses it when that part is under the 5 minutes (the
                // server's default) an idle stop must last.
                EXPECT_LE(a.IdlingTime, b.IdlingTime);
                EXPECT_LE(b.IdlingTime - a.IdlingTime, 5 * 60);
            }
        }
        if (c.allIdling) {
            // The hole is no stop: the rate stays that of the uncut card.
            EXPECT_NEAR(cut.Idling, uncut.Idling, 1.0);
        }
    }
}
