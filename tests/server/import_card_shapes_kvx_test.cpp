// Generated cards of the shapes a card can take, intact and damaged, imported by the real import
// server over TCP: an intact card is registered whole without a word, a damaged one registers
// what is sound and names each short or missing file, and in every case the trip's distance,
// driving time, maximum speed, speed bands and sudden accelerations agree with the samples and
// events registered; the intact days of a damaged card keep the figures of the uncut card.
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "fixtures/CardGenerator.h"
#include "ImportRequest.h"
#include "support/ImportServer.h"
#include "support/TestDb.h"

#include <QFile>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <functional>

namespace {

class ImportCardShapesTest : public ::testing::Test {
protected:
    TestDb tdb;
    DbConnection db;

    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Trucks (ID, TruckNo) VALUES (101, 7)")));
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Drivers (ID, Name) VALUES (201, 'A')")));
    }
};

void Resize(const QString& path, qint64 size)
{
    QFile f(path);
    ASSERT_TRUE(f.resize(size)) << path.toStdString();
}

qint64 Seconds(const QString& hms)
{
    const QStringList p = hms.split(u':');
    return p.value(0).toLongLong() * 3600 + p.value(1).toLongLong() * 60 + p.value(2).toLongLong();
}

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
         {QStringLiteral("chart/Data10_02.datが空です"), QStringLiteral("の走行距離は速度の記録から求めます")}, 0, 2},
        {"kind 1, 3 days, no 10-second file of the first day", cardgen::DemoScript(1, 3),
         [&] { QFile::remove(file("chart/Data10_01.dat")); },
         {QStringLiteral("chart/Data10_01.datがありません")}, 0, 1},
        {"kind 0, 2 days, no chart file of the second day", TwoDays(0),
         [&] { QFile::remove(file("chart/Data2.dat")); },
         {QStringLiteral("chart/Data2.datがありません。2024/05/07 の運行データは記録がないものとして登録します")}, 2, 2},
        {"kind 0, 2 days, the first day cut on a record boundary", TwoDays(0),
         [&] { Resize(file("chart/Data1.dat"), 7200 * 20); },
         {QStringLiteral("chart/Data1.datが途中で切れています。2024/05/06 21:59:59 より後の 2時間0分0秒（日付が変わるまで）"
                         "は記録がないものとして登録します")},
         1, 1},
        {"kind 1, 2 days, the first day cut inside a record", TwoDays(1),
         [&] { Resize(file("chart/Data01.dat"), 7200 * 32 + 9); },
         {QStringLiteral("chart/Data01.datが途中で切れています。2024/05/06 21:59:59 より後の 2時間0分0秒（日付が変わるまで）"
                         "は記録がないものとして登録します"),
          QStringLiteral("記録がない間のイベント")},
         1, 1},
        {"kind 0, 1 day, the recorder off for nine hours within it", OffForHours(0), [] {}, {}, 0},
        {"kind 1, 2 days, the counter starting near its wrap", TwoDays(1, 65530), [] {}, {}, 0},
        {"kind 1, 2 days, the first day's 10-second file cut inside a record", TwoDays(1),
         [&] { Resize(file("chart/Data10_01.dat"), 360 * 16 + 9); },
         {QStringLiteral("chart/Data10_01.datが途中で切れています。2024/05/06 20:59:50 より後の走行距離は速度の記録から求めます")},
         0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM General")));
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM OpData")));
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM EventLog")));
        // The uncut card's figures of each day, to compare the intact days of a damaged one with.
        std::vector<std::pair<qint64, double>> uncut;
        if (c.touchedPage) {
            cardgen::WriteCardFolder(c.script, work);
            const QStringList done = ImportFinalRecord(client, {QStringLiteral("read"), work, QStringLiteral("0")});
            ASSERT_EQ(done.value(0), QStringLiteral("I")) << done.join(u' ').toStdString();
            uncut = DayFigures(db, done.value(1).toInt());
            ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM General")));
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
        std::vector<std::pair<QDateTime, QByteArray>> registered;
        while (pages.next()) {
            ++pageCount;
            const QDateTime start = WallTime(pages.value(1).toDateTime().date(), pages.value(1).toDateTime().time());
            const QByteArray speed = pages.value(2).toByteArray();
            registered.emplace_back(start, speed);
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
        EXPECT_EQ(Seconds(NzText(g.value(1))), drv);
        EXPECT_EQ(g.value(2).toInt(), maxSpeed);
        EXPECT_NEAR(NzNumber(g.value(4)), km, 0.01);
        // Each sudden acceleration registered lies on a registered second of driving.
        qint64 acc = 0;
        DbReader events = db.query(QStringLiteral("SELECT Date FROM EventLog WHERE GeneralID=? AND EventNo=65"), {id});
        while (events.next()) {
            ++acc;
            const QDateTime t = WallTime(events.value(0).toDateTime().date(), events.value(0).toDateTime().time());
            int v = 0;
            for (const auto& [start, speed] : registered)
                if (start <= t && start.secsTo(t) < speed.size())
                    v = uint8_t(speed[start.secsTo(t)]);
            EXPECT_GT(v, 0) << t.toString(Qt::ISODate).toStdString();
        }
        EXPECT_EQ(g.value(3).toInt(), acc);
        if (c.touchedPage) {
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
        if (c.lostPage == 0) {
            EXPECT_EQ(acc, std::count_if(w.Events.begin(), w.Events.end(), [](const cardgen::EventLine& e) { return e.Code == 65; }));
        }
    }
}
