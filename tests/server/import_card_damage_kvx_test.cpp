// Damaged records and shapes an intact card can take, through the real import server over TCP
// with the rows read back: a damaged record (out of order, a counter the speeds cannot explain)
// loses only itself and the trip is that of the intact twin holding exactly the records kept; a
// shape an intact card has is never told as a cut; what a file states beyond any bound (a toll,
// a verification header's distance, a header end past the card's days) is told and bounded.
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

#include <algorithm>
#include <functional>

namespace {

// Three days of 08:00 to 16:00, 08:00 to 16:00 and 08:00 to 10:00, the recorder off between.
// `rolling`: each day ends at 100 km/h (the recorder stops while the vehicle still rolls).
// `tail`: seconds the operation runs on after the last record (the record end comes later).
cardgen::Script Days(int kind, bool rolling = false, int tail = 0)
{
    cardgen::Script s;
    s.DataKind = kind;
    s.Start = cardgen::Wall(2024, 7, 1, 8);
    for (int d = 0; d < 3; ++d) {
        const int seconds = (d < 2 ? 8 : 2) * 3600;
        s.stop(60).drive(60, 0, 100).event(65).drive(seconds - 120 - (rolling ? 0 : 60), 100, 100);
        if (!rolling)
            s.drive(60, 100, 0);
        if (d < 2)
            s.gap(int(s.now().secsTo(cardgen::Wall(2024, 7, 2 + d, 8))));
    }
    if (tail > 0)
        s.gap(tail);
    return s;
}

void Append(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append)) << path.toStdString();
    f.write(bytes);
}

// The records `from`..`to` (from 0) of a file of `size`-byte records.
struct Records {
    int Size;
    int From, To;
};

// Reverses the order of the records.
void Reverse(const QString& path, Records r)
{
    QByteArray b = ReadBytes(path);
    const QByteArray block = b.mid(qsizetype(r.From) * r.Size, qsizetype(r.To - r.From + 1) * r.Size);
    for (int k = 0; k <= r.To - r.From; ++k)
        b.replace(qsizetype(r.From + k) * r.Size, r.Size, block.mid(qsizetype(r.To - r.From - k) * r.Size, r.Size));
    WriteBytes(path, b);
}

// Leaves the records out.
void Remove(const QString& path, Records r)
{
    QByteArray b = ReadBytes(path);
    b.remove(qsizetype(r.From) * r.Size, qsizetype(r.To - r.From + 1) * r.Size);
    WriteBytes(path, b);
}

// Writes `bytes` over the file at `offset`.
void Overwrite(const QString& path, qint64 offset, const QByteArray& bytes)
{
    QByteArray b = ReadBytes(path);
    b.replace(offset, bytes.size(), bytes);
    WriteBytes(path, b);
}

class ImportCardDamageTest : public KvxImportFixture {
protected:
    // The registered figures that must be those of the twin, and the day pages' samples.
    struct Figures {
        QStringList General;
        std::vector<QByteArray> Speed, Distance;
    };
    Figures Read(int id)
    {
        Figures f;
        DbReader g = db.query(QStringLiteral("SELECT Distance, DrvTime, MaxSpeed, LowDist, HighDist, Dist0, Dist20, Dist40, "
                                             "Dist60, Dist80, Waiting, IdlingTime, EndTime FROM General WHERE ID=?"),
                              {id});
        EXPECT_TRUE(g.next());
        for (int c = 0; c < g.columnCount(); ++c)
            f.General << g.value(c).toString();
        DbReader p = db.query(QStringLiteral("SELECT Speed, Distance FROM OpData WHERE GeneralID=? ORDER BY Page"), {id});
        while (p.next()) {
            f.Speed.push_back(p.value(0).toByteArray());
            f.Distance.push_back(p.value(1).toByteArray());
        }
        return f;
    }
};

} // namespace

// A record dated before the one before it, or with a counter the speeds around it cannot
// drive, is damaged: it is skipped and told, and the trip is that of the twin card without it.
TEST_F(ImportCardDamageTest, ADamagedRecordLosesOnlyItself)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    const auto path = [&work](const char* name) { return work + u'/' + QLatin1String(name); };
    const QString order = QStringLiteral("に日時の順序が乱れた記録が");
    const QString counter = QStringLiteral("に速度の記録と合わない走行距離の記録が");

    // Records dated `by` seconds off, from the first at `from` on: one-second records of kind
    // 1 (32 bytes, the time at 26) or 10-second records (16 bytes, the time at 10).
    const auto misdate = [&](const char* file, int size, const std::vector<QDateTime>& times, const QDateTime& from,
                             int count, int by) {
        const auto first = std::find(times.begin(), times.end(), from);
        ASSERT_NE(first, times.end());
        for (auto t = first; t != first + count; ++t)
            Overwrite(path(file), qint64(t - times.begin()) * size + size - 6, cardgen::EncodeRecordTime(t->addSecs(by)));
    };
    const auto secondTimes = [](const cardgen::Written& w) {
        std::vector<QDateTime> v;
        for (const cardgen::Sample& s : w.Samples)
            v.push_back(s.Time);
        return v;
    };
    const auto tenTimes = [](const cardgen::Written& w) {
        std::vector<QDateTime> v;
        for (const cardgen::TenRecord& r : w.TenSeconds)
            v.push_back(r.Time);
        return v;
    };
    // The three hours' drive at 70 km/h from 08:00, and its records of 09:23:00.
    const QDateTime at0923 = cardgen::Wall(2024, 6, 1, 9, 23);
    const cardgen::Written drive = cardgen::Simulate(DriveHours(1, cardgen::Wall(2024, 6, 1, 8), 3));
    const std::vector<QDateTime> driveSeconds = secondTimes(drive), driveTens = tenTimes(drive);
    const int i1 = int(std::find(driveSeconds.begin(), driveSeconds.end(), at0923) - driveSeconds.begin());
    const int i10 = int(std::find(driveTens.begin(), driveTens.end(), at0923) - driveTens.begin());
    ASSERT_LT(i1 + 5, int(driveSeconds.size()));
    ASSERT_LT(i10 + 5, int(driveTens.size()));
    ASSERT_EQ(drive.Samples[size_t(i1)].Speed, 70);

    struct Case {
        const char* what;
        cardgen::Script script;
        std::function<void(const cardgen::Written&)> damage;   // the damaged card from the uncut one
        std::function<void()> twin;                            // the intact twin from the uncut one
        QString told;   // notes, split by '|'
    } cases[] = {
        // Records dated late are damage, not the sound records after them, however many.
        {"kind 1, five records of each chart file dated an hour late", DriveHours(1, cardgen::Wall(2024, 6, 1, 8), 3),
         [&](const cardgen::Written& w) {
             misdate("chart/Data01.dat", 32, secondTimes(w), at0923, 5, 3600);
             misdate("chart/Data10_01.dat", 16, tenTimes(w), at0923, 5, 3600);
         },
         [&] {
             Remove(path("chart/Data01.dat"), {32, i1, i1 + 4});
             Remove(path("chart/Data10_01.dat"), {16, i10, i10 + 4});
         },
         QStringLiteral("chart/Data01.dat") + order + QStringLiteral("5件あります（最初は 2024/06/01 10:23:00 と記された記録）|")
             + QStringLiteral("chart/Data10_01.dat") + order + QStringLiteral("5件あります（最初は 2024/06/01 10:23:00 と記された記録）")},
        {"kind 1, two one-second records dated an hour late", DriveHours(1, cardgen::Wall(2024, 6, 1, 8), 3),
         [&](const cardgen::Written& w) { misdate("chart/Data01.dat", 32, secondTimes(w), at0923, 2, 3600); },
         [&] { Remove(path("chart/Data01.dat"), {32, i1, i1 + 1}); },
         QStringLiteral("chart/Data01.dat") + order + QStringLiteral("2件")},
        {"kind 1, three one-second records dated three minutes late", DriveHours(1, cardgen::Wall(2024, 6, 1, 8), 3),
         [&](const cardgen::Written& w) { misdate("chart/Data01.dat", 32, secondTimes(w), at0923, 3, 180); },
         [&] { Remove(path("chart/Data01.dat"), {32, i1, i1 + 2}); },
         QStringLiteral("chart/Data01.dat") + order + QStringLiteral("3件あります（最初は 2024/06/01 09:26:00 と記された記録）")},
        {"kind 1, a one-second record dated two hours early", DriveHours(1, cardgen::Wall(2024, 6, 1, 8), 6),
         [&](const cardgen::Written& w) {
             Overwrite(path("chart/Data01.dat"), 10900 * 32 + 26, cardgen::EncodeRecordTime(w.Samples[10900].Time.addSecs(-7200)));
         },
         [&] { Remove(path("chart/Data01.dat"), {32, 10900, 10900}); },
         QStringLiteral("chart/Data01.dat") + order + QStringLiteral("1件あります（最初は 2024/06/01 09:01:40 と記された記録）")},
        // Of records in reverse order the first written stays.
        {"kind 0, ten one-second records in reverse order", DriveHours(0, cardgen::Wall(2024, 6, 1, 8), 3),
         [&](const cardgen::Written&) { Reverse(path("chart/Data1.dat"), {20, 5000, 5009}); },
         [&] { Remove(path("chart/Data1.dat"), {20, 5000, 5008}); },
         QStringLiteral("chart/Data1.dat") + order + QStringLiteral("9件")},
        {"kind 1, ten 10-second records in reverse order", DriveHours(1, cardgen::Wall(2024, 6, 1, 8), 3),
         [&](const cardgen::Written&) { Reverse(path("chart/Data10_01.dat"), {16, 500, 509}); },
         [&] { Remove(path("chart/Data10_01.dat"), {16, 500, 508}); },
         QStringLiteral("chart/Data10_01.dat") + order + QStringLiteral("9件")},
        {"kind 1, a 10-second record whose counter reads 0x8080", DriveHours(1, cardgen::Wall(2024, 6, 1, 8), 3),
         [&](const cardgen::Written&) { Overwrite(path("chart/Data10_01.dat"), 600 * 16, QByteArray("\x80\x80", 2)); },
         [&] { Remove(path("chart/Data10_01.dat"), {16, 600, 600}); },
         QStringLiteral("chart/Data10_01.dat") + counter + QStringLiteral("1件あります（最初は 2024/06/01 09:40:00 の記録）")},
        {"kind 0, a one-second record whose counter reads 0x8080", DriveHours(0, cardgen::Wall(2024, 6, 1, 8), 3),
         [&](const cardgen::Written&) { Overwrite(path("chart/Data1.dat"), 6000 * 20 + 2, QByteArray("\x80\x80", 2)); },
         [&] { Remove(path("chart/Data1.dat"), {20, 6000, 6000}); },
         QStringLiteral("chart/Data1.dat") + counter + QStringLiteral("1件")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto import = [&](const std::function<void(const cardgen::Written&)>& edit, QStringList& told) {
            ClearTrips();
            const cardgen::Written w = cardgen::WriteCardFolder(c.script, work);
            edit(w);
            const QList<QStringList> records = SendImportRequest(client, {QStringLiteral("read"), work, QStringLiteral("0")});
            EXPECT_FALSE(records.isEmpty());
            if (records.isEmpty() || records.back().value(0) != QLatin1String("I")) {
                ADD_FAILURE() << (records.isEmpty() ? std::string() : records.back().join(u' ').toStdString());
                return Figures{};
            }
            told = ImportWarnings(records);
            return Read(records.back().value(1).toInt());
        };
        QStringList told, twinTold, uncutTold;
        const Figures uncut = import([](const cardgen::Written&) {}, uncutTold);
        const Figures damaged = import(c.damage, told);
        const Figures twin = import([&](const cardgen::Written&) { c.twin(); }, twinTold);
        for (const QString& part : c.told.split(u'|'))   // each of the notes, wherever told
            EXPECT_TRUE(told.join(u'\n').contains(part)) << told.join(u'\n').toStdString();
        EXPECT_TRUE(twinTold.isEmpty()) << twinTold.join(u'\n').toStdString();
        EXPECT_EQ(damaged.General, twin.General);
        EXPECT_TRUE(damaged.Speed == twin.Speed);
        EXPECT_TRUE(damaged.Distance == twin.Distance);
        // Against the uncut card: no distance made up.
        ASSERT_FALSE(uncut.General.isEmpty());
        ASSERT_FALSE(damaged.General.isEmpty());
        EXPECT_LE(damaged.General[0].toDouble(), uncut.General[0].toDouble() + 0.1);
        EXPECT_GT(damaged.General[0].toDouble(), uncut.General[0].toDouble() - 2.0);
    }
}

// The shapes an intact card takes beside a missing or short file are no cut: only the file that
// is missing or short is named.
TEST_F(ImportCardDamageTest, NoCutIsToldWhereThereIsNone)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    const auto path = [&work](const char* name) { return work + u'/' + QLatin1String(name); };
    const QByteArray padding("\0\0\0\0\0\0\0\0\x1a", 9);

    struct Case {
        const char* what;
        cardgen::Script script;
        std::function<void()> damage;
        QStringList told;   // all that is told
    } cases[] = {
        {"kind 0, the day before a missing day", Days(0), [&] { QFile::remove(path("chart/Data2.dat")); },
         {QStringLiteral("chart/Data2.datがありません。2024/07/02 の運行データは記録がないものとして登録します")}},
        {"kind 1, the day before a missing day", Days(1),
         [&] {
             QFile::remove(path("chart/Data02.dat"));
             QFile::remove(path("chart/Data10_02.dat"));
         },
         {QStringLiteral("chart/Data02.datがありません。2024/07/02 の運行データは記録がないものとして登録します")}},
        // Ending on a record boundary, the 10-second file shows no cut of its own; its records
        // stop while the one-second ones go on.
        {"kind 1, the day's 10-second file short", Days(1), [&] { Resize(path("chart/Data10_01.dat"), 1440 * 16); },
         {QStringLiteral("chart/Data10_01.datに 2024/07/01 11:59:50 より後の記録がありません。"
                         "その間の走行距離は速度の記録から求めます")}},
        {"kind 1, the next day's 10-second file missing", Days(1), [&] { QFile::remove(path("chart/Data10_02.dat")); },
         {QStringLiteral("chart/Data10_02.datがありません。2024/07/02 の走行距離は速度の記録から求めます")}},
        {"kind 1, the next day's 10-second file empty", Days(1), [&] { Resize(path("chart/Data10_02.dat"), 0); },
         {QStringLiteral("chart/Data10_02.datが空です。2024/07/02 の走行距離は速度の記録から求めます")}},
        {"kind 0, NUL padding and an end-of-file mark after the line files' last lines", Days(0),
         [&] {
             for (const char* name : {"events/event.dat", "events/etcevent.dat", "events/callevent.dat"})
                 Append(path(name), padding);
         },
         {}},
        {"kind 1, the recorder stopping while the vehicle rolls", Days(1, true), [] {}, {}},
        {"kind 0, the record end half an hour after the last record", Days(0, false, 1800), [] {}, {}},
        {"kind 1, the record end half an hour after the last record", Days(1, false, 1800), [] {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearTrips();
        cardgen::WriteCardFolder(c.script, work);
        c.damage();
        const QList<QStringList> records = SendImportRequest(client, {QStringLiteral("read"), work, QStringLiteral("0")});
        ASSERT_FALSE(records.isEmpty());
        ASSERT_EQ(records.back().value(0), QStringLiteral("I")) << records.back().join(u' ').toStdString();
        EXPECT_EQ(ImportWarnings(records), c.told);
    }
}

// Tolls no gate charges are told and left out; a negative toll is taken; every table that sums
// the tolls holds the same sum.
TEST_F(ImportCardDamageTest, TollsBeyondAnyGateAreToldAndLeftOut)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    IniFile(server.settingsFile()).write(QStringLiteral("AllUser\\RegDlent\\Login"), QStringLiteral("SysVer"), QStringLiteral("6"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();

    cardgen::Script s = DriveHours(1, cardgen::Wall(2024, 6, 1, 8), 2);
    s.toll(1, 2, 800);
    for (int k = 0; k < 3; ++k)
        s.stop(60).toll(1, 3 + k, 1000000000);
    s.stop(60).toll(1, 9, -500).stop(60);
    cardgen::WriteCardFolder(s, work);
    const QList<QStringList> records = SendImportRequest(client, {QStringLiteral("read"), work, QStringLiteral("0")});
    ASSERT_FALSE(records.isEmpty());
    ASSERT_EQ(records.back().value(0), QStringLiteral("I")) << records.back().join(u' ').toStdString();
    EXPECT_EQ(ImportWarnings(records),
              QStringList{QStringLiteral("events/etcevent.datに料金所が請求できない料金の通過が3件あります"
                                         "（最初は 2024/06/01 10:15:40 の「1000000000」）。これらの通過は登録しません")});
    const RegisteredTrip t = RegisteredTrip::Read(db, records.back().value(1).toInt());
    EXPECT_EQ(t.TollRows, 2);
    EXPECT_EQ(t.TollSum, 300);
    for (qint64 figure : {t.TruckCostSum, t.HighwayCredit, t.MonthCostSum, t.GeneralCost2})
        EXPECT_EQ(figure, 300);
}

// A verification header's distance beyond what the speeds can drive (or beyond any number) is
// told, and the distance is that of the speeds, as with no header distance.
TEST_F(ImportCardDamageTest, AVerificationHeaderDistanceBeyondAnyDriveIsBounded)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    const cardgen::Script s = DriveHours(90, cardgen::Wall(2024, 6, 1, 8), 2);
    const auto import = [&](const QString& distance, QStringList& told) {
        ClearTrips();
        const cardgen::Written w = cardgen::WriteCardFolder(s, work);
        cardgen::WriteTextLines(work, QStringLiteral("DataHeader.txt"),
                                {w.Start.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")),
                                 w.End.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")), distance});
        const QList<QStringList> records = SendImportRequest(
            client, {QStringLiteral("read"), work, QStringLiteral("101"), QStringLiteral("90"), QStringLiteral("201"),
                     QStringLiteral("0"), QStringLiteral("0")});
        EXPECT_FALSE(records.isEmpty());
        if (records.isEmpty() || records.back().value(0) != QLatin1String("I")) {
            ADD_FAILURE() << distance.toStdString() << ' ' << (records.isEmpty() ? std::string() : records.back().join(u' ').toStdString());
            return -1.0;
        }
        told = ImportWarnings(records);
        return NzNumber(db.scalar(QStringLiteral("SELECT Distance FROM General WHERE ID=?"), {records.back().value(1).toInt()}));
    };
    QStringList told;
    const double speeds = import(QStringLiteral("0"), told);
    EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
    EXPECT_GT(speeds, 100);
    for (const char* distance : {"1e20", "inf", "3.5e38", "4294967296"}) {
        SCOPED_TRACE(distance);
        EXPECT_DOUBLE_EQ(import(QLatin1String(distance), told), speeds);
        EXPECT_EQ(told, QStringList{QStringLiteral("DataHeader.txtの走行距離が速度の記録で走れる距離を超えています。"
                                                   "走行距離は速度の記録から求めます")});
    }
}

// Records dated outside the trip are not the trip's: a card whose header ends on day 2 while its
// day-3 chart files and events go on (the header fixes the trip's span, its days and months), and
// a run of records misdated a week on. Each is told, naming its file; nothing of them is registered.
TEST_F(ImportCardDamageTest, RecordsOutsideTheTripAreToldNotRegistered)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    const QString format = QStringLiteral("yyyy/MM/dd hh:mm:ss");
    const auto import = [&](const cardgen::Script& s, const std::function<void(const cardgen::Written&)>& damage,
                            QStringList& told) {
        ClearTrips();
        const cardgen::Written w = cardgen::WriteCardFolder(s, work);
        damage(w);
        const QList<QStringList> records = SendImportRequest(client, {QStringLiteral("read"), work, QStringLiteral("0")});
        if (records.isEmpty() || records.back().value(0) != QLatin1String("I")) {
            ADD_FAILURE() << (records.isEmpty() ? std::string() : records.back().join(u' ').toStdString());
            return RegisteredTrip{};
        }
        told = ImportWarnings(records);
        return RegisteredTrip::Read(db, records.back().value(1).toInt());
    };

    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        const QDateTime end = cardgen::Wall(2024, 7, 2, 23, 59, 59);
        QStringList told;
        std::vector<cardgen::EventLine> after;
        const RegisteredTrip t = import(Days(kind), [&](const cardgen::Written& w) {
            cardgen::WriteTextLines(work, QStringLiteral("events/header.dat"),
                                    {w.Start.toString(format) + QStringLiteral(",101,201,0"),
                                     end.toString(format) + QStringLiteral(",101,201,0")});
            for (const cardgen::EventLine& e : w.Events)
                if (e.Time > end)
                    after.push_back(e);
        }, told);
        ASSERT_GT(t.Id, 0);
        EXPECT_EQ(t.End, end);
        ASSERT_GE(after.size(), 2u);   // a sudden acceleration and the record end
        const QString past = QStringLiteral("に運行終了日時 2024/07/02 23:59:59 より後の記録が%1件あります"
                                            "（2024/07/03 08:00:00 から %2 まで）。運行の記録として登録しません");
        QStringList expected;
        expected << QStringLiteral("events/event.datに運行の期間（2024/07/01 08:00:00 から 2024/07/02 23:59:59 まで）外の日時の"
                                   "イベントが%1件あります（最初は %2）。運行の記録として登録しません")
                        .arg(after.size())
                        .arg(after.front().Time.toString(format));
        expected << (kind == 0 ? QStringLiteral("chart/Data3.dat") : QStringLiteral("chart/Data03.dat")) +
                        past.arg(7200).arg(QStringLiteral("2024/07/03 09:59:59"));
        if (kind == 1)
            expected << QStringLiteral("chart/Data10_03.dat") + past.arg(720).arg(QStringLiteral("2024/07/03 09:59:50"));
        EXPECT_EQ(told, expected);
    }

    // A hundred records of the first day dated a week on: skipped as damaged and told.
    QStringList told;
    const RegisteredTrip twin = import(Days(0), [](const cardgen::Written&) {}, told);
    EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
    const RegisteredTrip t = import(Days(0), [&](const cardgen::Written& w) {
        const QString path = work + QStringLiteral("/chart/Data1.dat");
        QByteArray b = ReadBytes(path);
        for (int k = 1000; k < 1100; ++k)
            b.replace(k * 20 + 14, 6, cardgen::EncodeRecordTime(w.Samples[size_t(k)].Time.addDays(8)));
        WriteBytes(path, b);
    }, told);
    EXPECT_TRUE(told.contains(QStringLiteral("chart/Data1.datに運行の期間外の日時の記録が100件あります"
                                             "（最初は 2024/07/09 08:16:40 と記された記録）。運行の記録として登録しません")))
        << told.join(u'\n').toStdString();
    EXPECT_LE(t.LowDist + t.HighDist, twin.LowDist + twin.HighDist - 2.5);
}

// Verification speeds no vehicle reaches (0xFFFF) are damaged records, not 255 km/h: told, their
// seconds unknown, the maximum and the speed bands those of the sound records. A speed file that
// ends inside a record is told as cut.
TEST_F(ImportCardDamageTest, VerificationSpeedsNoVehicleReachesAndACutFileAreTold)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    const cardgen::Script s = DriveHours(90, cardgen::Wall(2024, 6, 1, 8), 2);
    struct Figures {
        QStringList told;
        int maxSpeed = -1;
        double distance = -1, bands = -1;
    };
    const auto import = [&](const std::function<void(QByteArray&)>& damage) {
        ClearTrips();
        Figures f;
        cardgen::WriteCardFolder(s, work);
        const QString bin = work + QStringLiteral("/filSpeedInfo.bin");
        QByteArray bytes = ReadBytes(bin);
        damage(bytes);
        WriteBytes(bin, bytes);
        const QList<QStringList> records = SendImportRequest(
            client, {QStringLiteral("read"), work, QStringLiteral("101"), QStringLiteral("90"), QStringLiteral("201"),
                     QStringLiteral("0"), QStringLiteral("0")});
        if (records.isEmpty() || records.back().value(0) != QLatin1String("I")) {
            ADD_FAILURE() << (records.isEmpty() ? std::string() : records.back().join(u' ').toStdString());
            return f;
        }
        f.told = ImportWarnings(records);
        const int id = records.back().value(1).toInt();
        f.maxSpeed = db.scalar(QStringLiteral("SELECT MaxSpeed FROM General WHERE ID=?"), {id}).toInt();
        f.distance = NzNumber(db.scalar(QStringLiteral("SELECT Distance FROM General WHERE ID=?"), {id}));
        const RegisteredTrip t = RegisteredTrip::Read(db, id);
        f.bands = t.LowDist + t.HighDist;
        return f;
    };
    const Figures twin = import([](QByteArray&) {});
    EXPECT_TRUE(twin.told.isEmpty()) << twin.told.join(u'\n').toStdString();
    ASSERT_GT(twin.maxSpeed, 0);
    ASSERT_LT(twin.maxSpeed, 200);

    // Three records at 0xFFFF inside the drive, an hour in.
    const Figures spiked = import([](QByteArray& b) {
        for (int k = 3600; k < 3603; ++k)
            b[k * 4] = b[k * 4 + 1] = char(0xFF);
    });
    EXPECT_EQ(spiked.told, QStringList{QStringLiteral("filSpeedInfo.binに車両が出せない速度の記録が3件あります"
                                                      "（最初は 2024/06/01 09:00:00 の記録）。"
                                                      "壊れた記録として登録せず、その秒は記録がないものとして登録します")});
    EXPECT_EQ(spiked.maxSpeed, twin.maxSpeed);
    EXPECT_LE(spiked.bands, spiked.distance + 0.1);

    // The file ends two bytes into the record of 09:30:00.
    const Figures cut = import([](QByteArray& b) { b.truncate(5400 * 4 + 2); });
    EXPECT_EQ(cut.told, QStringList{QStringLiteral("filSpeedInfo.binが途中で切れています。2024/06/01 09:29:59 より後の "
                                                   "44分40秒（運行終了まで）は記録がないものとして登録します")})
        << cut.told.join(u'\n').toStdString();
    EXPECT_LE(cut.bands, cut.distance + 0.1);
}

// A header end far past the card's days ends the operation with its records, and the reply
// says so; with a record end the operation ends there. Neither leaves months or calendar days
// past the records.
TEST_F(ImportCardDamageTest, AHeaderEndPastTheCardsDaysEndsWithTheRecords)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    IniFile(server.settingsFile()).write(QStringLiteral("AllUser\\RegDlent\\Login"), QStringLiteral("SysVer"), QStringLiteral("5"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();

    for (bool recordEnd : {false, true}) {
        SCOPED_TRACE(recordEnd ? "with a record end" : "without a record end");
        cardgen::Script s = Days(0);
        s.AutoLogon = recordEnd;
        if (!recordEnd)
            s.Events.insert(s.Events.begin(), {s.Start, 1, 0, 0, 201, 0});
        const auto import = [&](bool farEnd, QStringList& told) {
            ClearTrips();
            for (const char* table : {"WorkingMng", "TruckCalendar", "DrvCalendar"})
                EXPECT_TRUE(db.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table))) << table;
            cardgen::WriteCardFolder(s, work);
            if (farEnd) {
                cardgen::WriteTextLines(work, QStringLiteral("events/header.dat"),
                                        {QStringLiteral("2024/07/01 08:00:00,101,201,0"), QStringLiteral("2099/01/01 00:00:00,101,201,0")});
            }
            const QList<QStringList> records = SendImportRequest(client, {QStringLiteral("read"), work, QStringLiteral("0")});
            EXPECT_FALSE(records.isEmpty());
            if (records.isEmpty() || records.back().value(0) != QLatin1String("I")) {
                ADD_FAILURE() << (records.isEmpty() ? std::string() : records.back().join(u' ').toStdString())
                              << server.log().toStdString();
                return QStringList{};
            }
            told = ImportWarnings(records);
            const int id = records.back().value(1).toInt();
            QStringList rows;
            rows << RegisteredTrip::Read(db, id).End.toString(Qt::ISODate);
            for (const char* table : {"WorkingMng", "TruckCalendar", "DrvCalendar", "TruckCostJisseki"})
                rows << QString::number(RegisteredTrip::One(db, QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table), {}));
            return rows;
        };
        QStringList twinTold, told;
        const QStringList twin = import(false, twinTold);
        const QStringList far = import(true, told);
        EXPECT_EQ(far, twin);
        ASSERT_EQ(twin.value(0), QStringLiteral("2024-07-03T09:59:59Z"));
        if (!recordEnd) {
            EXPECT_EQ(told, QStringList{QStringLiteral("headerファイルの運行終了日時 2099/01/01 00:00:00 はカードの記録できる日数を超えています。"
                                                       "運行終了日時を最後の記録の日時 2024/07/03 09:59:59 として登録します")});
        }
    }
}
