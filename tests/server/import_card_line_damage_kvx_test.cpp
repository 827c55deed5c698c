// Cards whose event, toll or roll-call lines or route records were written twice, out of time
// order or with values beyond their fields, imported by the real import server over TCP: each
// damaged line costs itself alone and is told; a line written again to the byte is registered
// once, however often it is repeated.
#include "core/DbConnection.h"
#include "fixtures/CardGenerator.h"
#include "KvxImportFixture.h"
#include "ImportRequest.h"
#include "RegisteredTrip.h"
#include "support/ImportServer.h"
#include "support/TestDb.h"

#include <QTcpSocket>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A file of CR LF lines, read and written back.
QList<QByteArray> Lines(const QString& path)
{
    QList<QByteArray> lines = ReadBytes(path).split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

void WriteLines(const QString& path, const QList<QByteArray>& lines)
{
    WriteBytes(path, lines.join('\n') + '\n');
}

class ImportCardLineDamageTest : public KvxImportFixture {
protected:
    struct Import {
        RegisteredTrip Trip;
        QStringList Told;
        qint64 Acceleration = -1;
    };

    // Writes the script's card, damages it and imports it.
    Import Read(QTcpSocket& client, const QString& work, const cardgen::Script& script, const std::function<void()>& damage)
    {
        Import out;
        ClearTrips();
        cardgen::WriteCardFolder(script, work);
        damage();
        const QList<QStringList> records = SendImportRequest(client, {QStringLiteral("read"), work, QStringLiteral("0")});
        if (records.isEmpty() || records.back().value(0) != QLatin1String("I")) {
            ADD_FAILURE() << (records.isEmpty() ? std::string("no reply") : records.back().join(u' ').toStdString());
            return out;
        }
        const int id = records.back().value(1).toInt();
        out.Trip = RegisteredTrip::Read(db, id);
        out.Told = ImportWarnings(records);
        out.Acceleration = RegisteredTrip::One(db, QStringLiteral("SELECT Acceleration FROM General WHERE ID=?"), {id});
        return out;
    }

    // Every figure the event, toll and roll-call files make.
    static void ExpectSameLines(const Import& got, const Import& twin)
    {
        EXPECT_EQ(got.Trip.Events, twin.Trip.Events);
        EXPECT_EQ(got.Trip.RollCalls, twin.Trip.RollCalls);
        EXPECT_EQ(got.Trip.TollRows, twin.Trip.TollRows);
        EXPECT_EQ(got.Trip.TollSum, twin.Trip.TollSum);
        for (qint64 figure : {got.Trip.TruckCostSum, got.Trip.HighwayCredit, got.Trip.MonthCostSum, got.Trip.GeneralCost2})
            EXPECT_EQ(figure, twin.Trip.TollSum);
        EXPECT_EQ(got.Trip.Rest, twin.Trip.Rest);
        EXPECT_EQ(got.Trip.HighDist, twin.Trip.HighDist);
        EXPECT_EQ(got.Acceleration, twin.Acceleration);
    }
};

} // namespace

// A line written again to the byte, once, 23 more times or 20,000 times, right after itself or
// with the whole file again after it, is registered once and told once per file.
TEST_F(ImportCardLineDamageTest, ALineWrittenAgainIsRegisteredOnceAndTold)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    IniFile(server.settingsFile()).write(QStringLiteral("AllUser\\RegDlent\\Login"), QStringLiteral("SysVer"), QStringLiteral("6"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    const auto path = [&work](const char* name) { return work + u'/' + QLatin1String(name); };
    const cardgen::Script script = cardgen::DemoScript(0, 2);
    const cardgen::Written w = cardgen::Simulate(script);
    ASSERT_GE(w.Tolls.size(), 3u);
    ASSERT_GE(w.Calls.size(), 3u);
    const auto stamp = [](const QDateTime& t) { return t.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")); };
    const auto told = [](const char* file, qsizetype copies, const QString& first) {
        return QLatin1String(file) + QStringLiteral("に前の行と同じ内容の行が%1行あります（最初は %2 の行）。同じ行は一度だけ登録します")
                                         .arg(copies)
                                         .arg(first);
    };
    const Import twin = Read(client, work, script, [] {});
    ASSERT_TRUE(twin.Told.isEmpty()) << twin.Told.join(u'\n').toStdString();
    ASSERT_GT(twin.Acceleration, 0);

    const auto repeat = [&](const char* file, qsizetype line, int times) {
        QList<QByteArray> lines = Lines(path(file));
        ASSERT_LT(line, lines.size());
        for (int k = 0; k < times; ++k)
            lines.insert(line + 1, lines[line]);
        WriteLines(path(file), lines);
    };
    qsizetype firstAcceleration = -1;
    for (size_t i = 0; i < w.Events.size() && firstAcceleration < 0; ++i)
        if (w.Events[i].Code == 65)
            firstAcceleration = qsizetype(i);
    ASSERT_GE(firstAcceleration, 0);

    struct Case {
        const char* what;
        std::function<void()> damage;
        QString told;
    } cases[] = {
        {"a toll line written twice", [&] { repeat("events/etcevent.dat", 1, 1); },
         told("events/etcevent.dat", 1, stamp(w.Tolls[1].Time))},
        {"every toll line written 24 times", [&] {
             QList<QByteArray> lines;
             for (const QByteArray& l : Lines(path("events/etcevent.dat")))
                 for (int k = 0; k < 24; ++k)
                     lines << l;
             WriteLines(path("events/etcevent.dat"), lines);
         },
         told("events/etcevent.dat", qsizetype(w.Tolls.size()) * 23, stamp(w.Tolls[0].Time))},
        {"the toll file written again after itself", [&] {
             const QList<QByteArray> lines = Lines(path("events/etcevent.dat"));
             WriteLines(path("events/etcevent.dat"), lines + lines);
         },
         told("events/etcevent.dat", qsizetype(w.Tolls.size()), stamp(w.Tolls[0].Time))},
        {"a roll-call line written twice", [&] { repeat("events/callevent.dat", 2, 1); },
         told("events/callevent.dat", 1, stamp(w.Calls[2].Time))},
        {"an acceleration line written 20,000 times", [&] { repeat("events/event.dat", firstAcceleration, 20000); },
         told("events/event.dat", 20000, stamp(w.Events[size_t(firstAcceleration)].Time))},
        {"the event file written again after itself", [&] {
             const QList<QByteArray> lines = Lines(path("events/event.dat"));
             WriteLines(path("events/event.dat"), lines + lines);
         },
         told("events/event.dat", qsizetype(w.Events.size()), stamp(w.Events[0].Time))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Import got = Read(client, work, script, c.damage);
        EXPECT_EQ(got.Told, QStringList{c.told});
        ExpectSameLines(got, twin);
    }
}

// Event lines out of time order: the lines off the file's timeline are damaged, skipped and
// told; every other state and event is registered as the intact card's. A rest's end written
// before its start costs that rest alone, not the rests after it.
TEST_F(ImportCardLineDamageTest, EventLinesOutOfOrderCostThemselvesAlone)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    const QString events = work + QStringLiteral("/events/event.dat");
    const cardgen::Script script = cardgen::DemoScript(0, 2);
    const cardgen::Written w = cardgen::Simulate(script);
    const Import twin = Read(client, work, script, [] {});
    ASSERT_TRUE(twin.Told.isEmpty()) << twin.Told.join(u'\n').toStdString();

    qsizetype start = -1;
    for (size_t i = 0; i < w.Events.size() && start < 0; ++i)
        if (w.Events[i].Code == 7)
            start = qsizetype(i);
    ASSERT_GE(start, 0);
    ASSERT_EQ(w.Events[size_t(start) + 1].Code, 8);
    const QDateTime restStart = w.Events[size_t(start)].Time, restEnd = w.Events[size_t(start) + 1].Time;
    ASSERT_GT(twin.Trip.Rest, restStart.secsTo(restEnd));

    const Import got = Read(client, work, script, [&] {
        QList<QByteArray> lines = Lines(events);
        lines.swapItemsAt(start, start + 1);
        WriteLines(events, lines);
    });
    // Of the two lines, the first in the file stays on the timeline: the start is the damage,
    // and the end without it is no rest.
    EXPECT_EQ(got.Told, QStringList{QStringLiteral("events/event.datに日時の順序が乱れた行が1行あります（最初は %1 と記された行）。"
                                                   "壊れた行として登録しません")
                                        .arg(restStart.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")))});
    EXPECT_EQ(got.Trip.Rest, twin.Trip.Rest - restStart.secsTo(restEnd));
    std::vector<RegisteredEvent> expected;
    for (const RegisteredEvent& e : twin.Trip.Events)
        if (!((e.EventNo == 7 && e.Date == restStart) || (e.EventNo == 8 && e.Date == restEnd)))
            expected.push_back(e);
    EXPECT_EQ(got.Trip.Events, expected);
    EXPECT_EQ(got.Trip.TollSum, twin.Trip.TollSum);
    EXPECT_EQ(got.Trip.HighDist, twin.Trip.HighDist);
}

// A toll line whose gate, position or driver is beyond its field, or whose toll no gate charges,
// is damaged alone: told, left out, and the passages after it are registered.
TEST_F(ImportCardLineDamageTest, ATollLineBeyondItsFieldsCostsItselfAlone)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    IniFile(server.settingsFile()).write(QStringLiteral("AllUser\\RegDlent\\Login"), QStringLiteral("SysVer"), QStringLiteral("6"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    const QString tolls = work + QStringLiteral("/events/etcevent.dat");
    const cardgen::Script script = cardgen::DemoScript(0, 2);
    const cardgen::Written w = cardgen::Simulate(script);
    ASSERT_GE(w.Tolls.size(), 4u);
    const QString second = w.Tolls[1].Time.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    const QString beyond = QStringLiteral("events/etcevent.datに料金所番号・位置・乗務員の値が範囲を超えた通過が1件あります（最初は %1 の行）。"
                                          "これらの通過は登録しません")
                               .arg(second);
    const Import twin = Read(client, work, script, [] {});

    struct Case {
        const char* what;
        int field;
        const char* value;
        QString told;
    } cases[] = {
        {"a gate group beyond any gate code", 3, "99999999", beyond},
        {"a gate number beyond any gate code", 4, "1e12", beyond},
        {"a latitude beyond its field", 5, "4294967296", beyond},
        {"a longitude beyond its field", 6, "-3e9", beyond},
        {"a driver beyond its field", 9, "12345678901", beyond},
        {"a toll of 1e30", 8, "1e30",
         QStringLiteral("events/etcevent.datに料金所が請求できない料金の通過が1件あります（最初は %1 の「1e30」）。これらの通過は登録しません")
             .arg(second)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Import got = Read(client, work, script, [&] {
            QList<QByteArray> lines = Lines(tolls);
            QList<QByteArray> f = lines[1].split(',');
            f[c.field] = c.value;
            lines[1] = f.join(',');
            WriteLines(tolls, lines);
        });
        EXPECT_EQ(got.Told, QStringList{c.told});
        EXPECT_FALSE(server.log().contains(QStringLiteral("オーバーフロー")));
        EXPECT_EQ(got.Trip.TollRows, twin.Trip.TollRows - 1);
        EXPECT_EQ(got.Trip.TollSum, twin.Trip.TollSum - w.Tolls[1].Toll);
        for (qint64 figure : {got.Trip.TruckCostSum, got.Trip.HighwayCredit, got.Trip.MonthCostSum, got.Trip.GeneralCost2})
            EXPECT_EQ(figure, got.Trip.TollSum);
        std::vector<RegisteredEvent> expected;
        for (const RegisteredEvent& e : twin.Trip.Events)
            if (!(e.EventNo == 62 && e.Date == w.Tolls[1].Time))
                expected.push_back(e);
        EXPECT_EQ(got.Trip.Events, expected);
    }
}

// A route record dated an hour back, in the middle of the file, is off the route's timeline:
// told, and the position of the slot it names stays the sound record's.
TEST_F(ImportCardLineDamageTest, ARouteRecordOutOfOrderIsSkippedAndTold)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    const QString route = work + QStringLiteral("/route1.dat");
    const cardgen::Script script = DriveHours(0, cardgen::Wall(2024, 6, 3, 8), 3);
    const cardgen::Written w = cardgen::Simulate(script);
    const size_t moved = 720, back = 360;   // 10-second records: 10:00 dated 09:00
    ASSERT_GT(w.Route.size(), moved + 10);
    ASSERT_NE(w.Route[moved].Latitude, w.Route[moved - back].Latitude);
    ASSERT_EQ(w.Route[moved].Time, cardgen::Wall(2024, 6, 3, 10));

    const auto latitudes = [&](int id) {
        DbReader r = db.query(QStringLiteral("SELECT Latitude FROM OpData WHERE GeneralID=? AND Page=1"), {id});
        std::vector<int32_t> v;
        if (r.next()) {
            const QByteArray b = r.value(0).toByteArray();
            for (qsizetype i = 0; i + 4 <= b.size(); i += 4)
                v.push_back(qFromLittleEndian<int32_t>(b.constData() + i));
        }
        return v;
    };
    const Import twin = Read(client, work, script, [] {});
    const std::vector<int32_t> intact = latitudes(twin.Trip.Id);
    const Import got = Read(client, work, script, [&] {
        QByteArray bytes = ReadBytes(route);
        bytes.replace(qsizetype(moved) * 16 + 10, 6, cardgen::EncodeRecordTime(w.Route[moved - back].Time));
        WriteBytes(route, bytes);
    });
    EXPECT_EQ(got.Told, QStringList{QStringLiteral("route1.datに日時の順序が乱れた記録が1件あります（最初は 2024/06/03 09:00:00 "
                                                   "と記された記録）。壊れた記録として登録しません")});
    const std::vector<int32_t> damaged = latitudes(got.Trip.Id);
    ASSERT_EQ(damaged.size(), intact.size());
    ASSERT_GT(intact.size(), moved);
    for (size_t slot = 0; slot < intact.size(); ++slot) {
        if (slot != moved) {
            EXPECT_EQ(damaged[slot], intact[slot]) << slot;
        }
    }
    // The skipped record's own slot takes the next record's position.
    EXPECT_EQ(damaged[moved], intact[moved + 1]);
}
