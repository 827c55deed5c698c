// Generated cards of the shapes a card can take, intact and damaged, imported by the real import
// server over TCP: an intact card is registered whole without a word, a damaged one registers
// what is sound and names each short or missing file, and in every case the trip's distance,
// driving time, maximum speed, speed bands and sudden accelerations agree with the samples and
// events registered.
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
cardgen::Script TwoDays(int kind)
{
    cardgen::Script s;
    s.DataKind = kind;
    s.Start = cardgen::Wall(2024, 5, 6, 20);
    while (s.totalSeconds() < 8 * 3600)
        s.stop(120).drive(60, 0, 70).event(65).drive(1500, 70, 70).drive(40, 70, 0).stop(300);
    return s;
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
        bool counterFromSpeeds = false;   // the first day's counter file is missing: it starts at 0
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
         {QStringLiteral("chart/Data10_02.datが空です"), QStringLiteral("の走行距離は速度の記録から求めます")}, 0},
        {"kind 1, 3 days, no 10-second file of the first day", cardgen::DemoScript(1, 3),
         [&] { QFile::remove(file("chart/Data10_01.dat")); },
         {QStringLiteral("chart/Data10_01.datがありません")}, 0, true},
        {"kind 0, 2 days, no chart file of the second day", TwoDays(0),
         [&] { QFile::remove(file("chart/Data2.dat")); },
         {QStringLiteral("chart/Data2.datがありません。2024/05/07 の運行データは記録がないものとして登録します")}, 2},
        {"kind 0, 2 days, the first day cut on a record boundary", TwoDays(0),
         [&] { Resize(file("chart/Data1.dat"), 7200 * 20); },
         {QStringLiteral("chart/Data1.datが途中で切れています。2024/05/06 21:59:59 より後の 2時間0分0秒（日付が変わるまで）"
                         "は記録がないものとして登録します")},
         1},
        {"kind 1, 2 days, the first day cut inside a record", TwoDays(1),
         [&] { Resize(file("chart/Data01.dat"), 7200 * 32 + 9); },
         {QStringLiteral("chart/Data01.datが途中で切れています。2024/05/06 21:59:59 より後の 2時間0分0秒（日付が変わるまで）"
                         "は記録がないものとして登録します"),
          QStringLiteral("記録がない間のイベント")},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM General")));
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM OpData")));
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM EventLog")));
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
                if (k < w.Samples.size() && w.Samples[k].Time == t && w.Samples[k].Speed != v) {
                    ASSERT_EQ(v, 0) << "a speed the card does not hold at " << t.toString(Qt::ISODate).toStdString();
                    whole = false;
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
        // The distance counter goes on from where the card's starts.
        const double origin = c.counterFromSpeeds ? 0 : w.Samples.front().Distance / 10.0;
        EXPECT_NEAR(NzNumber(g.value(0)) - origin, km, 0.35);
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
        if (c.lostPage == 0) {
            EXPECT_EQ(acc, std::count_if(w.Events.begin(), w.Events.end(), [](const cardgen::EventLine& e) { return e.Code == 65; }));
        }
    }
}
