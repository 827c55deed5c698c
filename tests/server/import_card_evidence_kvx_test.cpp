// What a card's own files show, through the real import server over TCP with the rows read back:
// a card is told cut only when one of its files ends inside a record or a line, so an event
// pressed after the engine went off, a counter jump, day files swapped and stray bytes before the
// first record leave an intact card intact; a rest open when the event file was cut keeps its
// time to the last whole line; a toll field that is no number is a damaged line; every notice is
// logged once.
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

class ImportCardEvidenceTest : public KvxImportFixture {};

// Driving until 19:59:59 of the first day, the engine off over the night with an event pressed
// at 20:03 and its end at 05:58, and two hours of driving from 06:00 of the second day.
cardgen::Script Night(int kind, int startCode)
{
    cardgen::Script s;
    s.DataKind = kind;
    s.Start = cardgen::Wall(2024, 8, 1, 6);
    while (s.totalSeconds() < 13 * 3600)
        s.stop(120).drive(60, 0, 70).drive(1500, 70, 70, 900).drive(40, 70, 0).stop(300);
    s.stop(int(s.now().secsTo(cardgen::Wall(2024, 8, 1, 20))));
    s.gap(180).event(startCode);
    s.gap(int(s.now().secsTo(cardgen::Wall(2024, 8, 2, 5, 58)))).event(startCode + 1);
    s.gap(120).stop(60).drive(60, 0, 70).drive(6900, 70, 70).drive(40, 70, 0).stop(60);
    return s;
}

// Three and a half hours of driving from 06:00, the recorder off until 08:00 of the next day,
// two hours of driving then.
cardgen::Script MorningAndNextDay(int kind)
{
    cardgen::Script s;
    s.DataKind = kind;
    s.Start = cardgen::Wall(2024, 8, 10, 6);
    while (s.totalSeconds() < 3 * 3600)
        s.stop(120).drive(60, 0, 70).drive(1500, 70, 70).drive(40, 70, 0).stop(300);
    s.gap(int(s.now().secsTo(cardgen::Wall(2024, 8, 11, 8))));
    s.stop(60).drive(60, 0, 70).drive(6900, 70, 70).drive(40, 70, 0).stop(60);
    return s;
}

// Adds `by` to the 16-bit distance counter at `at` of every record from record `from` on.
void ShiftCounters(const QString& path, int recordSize, int at, qsizetype from, int by)
{
    QByteArray b = ReadBytes(path);
    for (qsizetype r = from; (r + 1) * recordSize <= b.size(); ++r) {
        char* p = b.data() + r * recordSize + at;
        qToLittleEndian<uint16_t>(uint16_t(qFromLittleEndian<uint16_t>(p) + by), p);
    }
    WriteBytes(path, b);
}

void Swap(const QString& a, const QString& b)
{
    const QByteArray x = ReadBytes(a), y = ReadBytes(b);
    WriteBytes(a, y);
    WriteBytes(b, x);
}

qint64 Span(const RegisteredTrip& t)
{
    return t.Start.secsTo(t.End);
}

} // namespace

// Intact cards, or cards whose damage keeps every record: nothing is told as a cut, every second
// the card recorded is registered as the intact twin registers it, and the seconds without
// records are the recorder off, counted as standing (Waiting is the span less the driving).
TEST_F(ImportCardEvidenceTest, NoCutWithoutAFileEndingInsideARecord)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    const auto path = [&work](const char* name) { return work + u'/' + QLatin1String(name); };

    struct Case {
        const char* what;
        cardgen::Script script;
        std::function<void()> damage;   // empty: the intact card itself
        qint64 rest = -1;               // RecessTime expected (-1: not looked at)
        bool sameCounters = true;       // the distance is the twin's
    } cases[] = {
        {"kind 1, a night's rest pressed after the engine went off", Night(1, 7), {}, 9 * 3600 + 55 * 60},
        {"kind 0, a night's rest pressed after the engine went off", Night(0, 7), {}, 9 * 3600 + 55 * 60},
        {"kind 1, waiting for cargo pressed after the engine went off", Night(1, 9), {}},
        {"kind 0, the distance counter jumping by 100 km once on day 1", MorningAndNextDay(0),
         [&] {
             ShiftCounters(path("chart/Data1.dat"), 20, 2, 5000, 1000);
             ShiftCounters(path("chart/Data2.dat"), 20, 2, 0, 1000);
         },
         -1, false},
        {"kind 1, the 10-second distance counter jumping by 100 km once on day 1", MorningAndNextDay(1),
         [&] {
             ShiftCounters(path("chart/Data10_01.dat"), 16, 0, 500, 1000);
             ShiftCounters(path("chart/Data10_02.dat"), 16, 0, 0, 1000);
         },
         -1, false},
        {"kind 1, the one-second files of the two days swapped", MorningAndNextDay(1),
         [&] { Swap(path("chart/Data01.dat"), path("chart/Data02.dat")); }},
        {"kind 1, the 10-second files of the two days swapped", MorningAndNextDay(1),
         [&] { Swap(path("chart/Data10_01.dat"), path("chart/Data10_02.dat")); }},
        {"kind 0, the files of the two days swapped", MorningAndNextDay(0),
         [&] { Swap(path("chart/Data1.dat"), path("chart/Data2.dat")); }},
        {"kind 1, stray bytes before the first record of each file", MorningAndNextDay(1),
         [&] {
             WriteBytes(path("chart/Data01.dat"), QByteArray("\x55\xaa\x01\x02\x03", 5) + ReadBytes(path("chart/Data01.dat")));
             WriteBytes(path("chart/Data10_01.dat"), QByteArray("\xff\x00\x10", 3) + ReadBytes(path("chart/Data10_01.dat")));
         }},
        {"kind 0, stray bytes before the first record and after the last", MorningAndNextDay(0),
         [&] {
             WriteBytes(path("chart/Data2.dat"),
                        QByteArray("\x07\x07\x07\x07\x07\x07\x07", 7) + ReadBytes(path("chart/Data2.dat")) + QByteArray("xyz"));
         }},
    };
    const auto import = [&](const cardgen::Script& script, const std::function<void()>& damage, QStringList& told) {
        ClearTrips();
        cardgen::WriteCardFolder(script, work);
        if (damage)
            damage();
        const QList<QStringList> records = SendImportRequest(client, {QStringLiteral("read"), work, QStringLiteral("0")});
        EXPECT_FALSE(records.isEmpty());
        if (records.isEmpty() || records.back().value(0) != QLatin1String("I")) {
            ADD_FAILURE() << (records.isEmpty() ? std::string() : records.back().join(u' ').toStdString());
            return RegisteredTrip{};
        }
        told = ImportWarnings(records);
        return RegisteredTrip::Read(db, records.back().value(1).toInt());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList told;
        const RegisteredTrip twin = import(c.script, {}, told);
        EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
        const RegisteredTrip t = c.damage ? import(c.script, c.damage, told) : twin;
        for (const QString& line : told)
            EXPECT_FALSE(line.contains(QStringLiteral("途中で切れています")) || line.contains(QStringLiteral("記録がないもの")))
                << line.toStdString();
        ASSERT_EQ(t.Pages.size(), twin.Pages.size());
        for (size_t k = 0; k < t.Pages.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_TRUE(t.Pages[k].Speed == twin.Pages[k].Speed);
        }
        EXPECT_GT(t.DrvTime, 3600);
        EXPECT_EQ(t.DrvTime, twin.DrvTime);
        EXPECT_NEAR(double(t.Waiting), double(Span(t) - t.DrvTime), 1.0);
        EXPECT_EQ(t.IdlingTime, twin.IdlingTime);
        if (c.sameCounters) {
            EXPECT_NEAR(t.LowDist + t.HighDist, twin.LowDist + twin.HighDist, 1e-6);
        } else {
            EXPECT_NEAR(t.LowDist + t.HighDist, twin.LowDist + twin.HighDist, 0.5);
        }
        if (c.rest >= 0) {
            // A rest over midnight loses the day's last second in the replay of the day.
            EXPECT_NEAR(double(t.Rest), double(c.rest), 2.0);
        }
    }
}

// The event file cut inside the line that ends a rest: the rest keeps its time up to the last
// whole line (a PTO event at 17:20), as its twin whose rest ends there does, and its start is
// registered.
TEST_F(ImportCardEvidenceTest, ARestOpenAtAnEventFileCutKeepsItsTimeToTheLastWholeLine)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    const QString events = work + QStringLiteral("/events/event.dat");

    const auto script = [](bool endAtPto) {
        cardgen::Script s;
        s.DataKind = 1;
        s.Start = cardgen::Wall(2024, 8, 20, 16);
        s.stop(60).drive(60, 0, 60).drive(3360, 60, 60).drive(120, 60, 0);   // to 17:00
        s.event(7).stop(1200);
        if (endAtPto)
            s.event(8);
        s.event(26).stop(2400);
        if (!endAtPto)
            s.event(8);
        s.drive(60, 0, 60).drive(3000, 60, 60).drive(60, 60, 0).stop(60);
        return s;
    };
    struct Case {
        const char* what;
        bool endAtPto;
        bool cut;
    } cases[] = {{"the rest ending at 17:20, the file whole", true, false},
                 {"the rest ending at 18:00, the file cut inside that line", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearTrips();
        const cardgen::Written w = cardgen::WriteCardFolder(script(c.endAtPto), work);
        if (c.cut) {
            // Every line up to the PTO event, and 9 bytes of the rest's end.
            size_t lines = 0;
            while (lines < w.Events.size() && w.Events[lines].Code != 8)
                ++lines;
            ASSERT_LT(lines, w.Events.size());
            const QByteArray bytes = ReadBytes(events);
            qsizetype at = 0;
            for (size_t k = 0; k < lines; ++k)
                at = bytes.indexOf("\r\n", at) + 2;
            ASSERT_GT(at, 1);
            Resize(events, at + 9);
        }
        const QList<QStringList> records = SendImportRequest(client, {QStringLiteral("read"), work, QStringLiteral("0")});
        ASSERT_FALSE(records.isEmpty());
        ASSERT_EQ(records.back().value(0), QStringLiteral("I")) << records.back().join(u' ').toStdString();
        EXPECT_EQ(ImportWarnings(records).join(QString()).contains(QStringLiteral("events/event.datが途中で切れています。2024/08/20 17:20:00 より後")),
                  c.cut)
            << ImportWarnings(records).join(u'\n').toStdString();
        const RegisteredTrip t = RegisteredTrip::Read(db, records.back().value(1).toInt());
        EXPECT_EQ(t.Rest, 1200);
        EXPECT_TRUE(std::any_of(t.Events.begin(), t.Events.end(), [](const RegisteredEvent& e) {
            return e.EventNo == 7 && e.Date == cardgen::Wall(2024, 8, 20, 17);
        }));
    }
}

// A toll field that is no number (inf, nan, a number beyond any double) is a damaged line, told
// and left out, not a passage of 0 yen; every notice of an import is logged once, even when the
// card is read twice (a file cut inside a record).
TEST_F(ImportCardEvidenceTest, UnreadableTollsAreToldAndEveryNoticeIsLoggedOnce)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    IniFile(server.settingsFile()).write(QStringLiteral("AllUser\\RegDlent\\Login"), QStringLiteral("SysVer"), QStringLiteral("6"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();

    cardgen::Script s = DriveHours(1, cardgen::Wall(2024, 8, 25, 8), 2);
    s.toll(1, 2, 800);
    s.stop(60).toll(1, 3, 1201).stop(60).toll(1, 4, 1301).stop(60).toll(1, 5, 1401).stop(60);
    cardgen::WriteCardFolder(s, work);
    const QString tolls = work + QStringLiteral("/events/etcevent.dat");
    QByteArray text = ReadBytes(tolls);
    text.replace(",1201,", ",inf,").replace(",1301,", ",nan,").replace(",1401,", ",1e999,");
    WriteBytes(tolls, text);
    // A record dated before the ones around it, and the file cut inside its last record: the
    // chart files are read twice.
    const QString chart = work + QStringLiteral("/chart/Data01.dat");
    QByteArray chartBytes = ReadBytes(chart);
    chartBytes.replace(2000 * 32, 32, chartBytes.mid(100 * 32, 32));
    chartBytes.truncate(3600 * 32 + 9);
    WriteBytes(chart, chartBytes);

    const QList<QStringList> records = SendImportRequest(client, {QStringLiteral("read"), work, QStringLiteral("0")});
    ASSERT_FALSE(records.isEmpty());
    ASSERT_EQ(records.back().value(0), QStringLiteral("I")) << records.back().join(u' ').toStdString();
    const QStringList told = ImportWarnings(records);
    EXPECT_TRUE(told.contains(QStringLiteral("events/etcevent.datに料金が数として読めない通過が3件あります"
                                             "（最初は 2024/08/25 10:15:40 の「inf」）。これらの通過は登録しません")))
        << told.join(u'\n').toStdString();
    const RegisteredTrip t = RegisteredTrip::Read(db, records.back().value(1).toInt());
    EXPECT_EQ(t.TollRows, 1);
    EXPECT_EQ(t.TollSum, 800);
    for (const RegisteredEvent& e : t.Events)
        EXPECT_FALSE(e.EventNo == 62 && e.Date >= cardgen::Wall(2024, 8, 25, 10, 15, 40)) << "no passage of 0 yen";

    ASSERT_GE(told.size(), 3) << told.join(u'\n').toStdString();
    const QString log = server.log();
    for (const QString& notice : told)
        EXPECT_EQ(log.count(notice), 1) << notice.toStdString();
}

// Verification data whose header ends on 9999/12/31 is refused as its header is read, with the
// span checked against the speed records before anything is looked up for the header's months,
// whatever files the folder holds (none of the speed file is no record at all); the server then
// serves the next request.
TEST_F(ImportCardEvidenceTest, AVerificationHeaderEndingIn9999IsRefusedAtOnce)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    const cardgen::Script s = DriveHours(90, cardgen::Wall(2024, 6, 1, 8), 2);
    const QStringList request{QStringLiteral("read"), work, QStringLiteral("101"), QStringLiteral("90"), QStringLiteral("201"),
                              QStringLiteral("0"), QStringLiteral("0")};
    const QString format = QStringLiteral("yyyy/MM/dd hh:mm:ss");
    for (const QString& end : {QStringLiteral("9999/12/31 23:59:59"), QStringLiteral("without speeds"), QString()}) {
        SCOPED_TRACE(end.toStdString());
        ClearTrips();
        const cardgen::Written w = cardgen::WriteCardFolder(s, work);
        const bool withoutSpeeds = end == QLatin1String("without speeds");
        if (withoutSpeeds) {
            ASSERT_TRUE(QFile::remove(work + QStringLiteral("/filSpeedInfo.bin")));
        }
        cardgen::WriteTextLines(work, QStringLiteral("DataHeader.txt"),
                                {w.Start.toString(format),
                                 end.isEmpty() ? w.End.toString(format) : withoutSpeeds ? QStringLiteral("9999/12/31 23:59:59") : end,
                                 QString::number(w.DistanceKm, 'f', 1)});
        const QStringList last = ImportFinalRecord(client, request);
        if (end.isEmpty()) {
            EXPECT_EQ(last.value(0), QStringLiteral("I")) << last.join(u' ').toStdString();
            continue;
        }
        EXPECT_EQ(last.value(0), QStringLiteral("J"));
        EXPECT_EQ(last.value(1), QStringLiteral("93"));
        EXPECT_EQ(last.value(2), QStringLiteral("KRMV検証データヘッダファイルの運行期間がデータと一致しません"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM General")).toInt(), 0);
    }
}
