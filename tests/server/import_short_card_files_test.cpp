// Card files damaged in ways the chart cut detection does not see, through the real import
// server over TCP: an event or route file cut while being written registers its sound part and
// is told; a chart file too short for one record is told as damaged; and a server ended while
// deleting the work folder of a registered card leaves a folder still known as registered.
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "fixtures/CardGenerator.h"
#include "KvxImportFixture.h"
#include "ImportRequest.h"
#include "server/KvxProtocol.h"
#include "support/ImportServer.h"
#include "support/TestDb.h"

#include <QDirIterator>
#include <QFile>
#include <QTcpSocket>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace kvx;

namespace {

QList<QStringList> Import(QTcpSocket& client, const QString& folder)
{
    return SendImportRequest(client, {QStringLiteral("read"), folder, QStringLiteral("0")});
}

QString Stamp(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

// Two hours of driving with expressway entries and exits and sudden accelerations spread over
// it, so that a cut anywhere leaves events on both sides.
cardgen::Script EventfulDrive(int kind, const QDateTime& start)
{
    cardgen::Script s;
    s.DataKind = kind;
    s.Start = start;
    s.stop(60);
    for (int i = 0; i < 6; ++i) {
        s.event(24).drive(600, 0, 60, i * 600);
        s.event(65).drive(300, 60, 0, i * 600);
        s.event(25).stop(120);
    }
    return s;
}

class ImportShortCardFilesTest : public KvxImportFixture {
protected:
    qint64 Count(const QString& sql, const QVariantList& params = {})
    {
        return NzInteger(db.scalar(sql, params));
    }
};

} // namespace

TEST_F(ImportShortCardFilesTest, EventAndRouteFilesCutShortRegisterTheirSoundPartAndAreTold)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    const QString tail = QStringLiteral("（運行終了まで）は位置の記録がないものとして登録します");

    struct Case {
        const char* what;
        int kind;
        bool cutEvents;   // event.dat cut inside the distance field of a line of event 65
        bool cutRoute;    // route1.dat cut inside the record at half its length
    } cases[] = {
        {"event.dat cut inside a line", 1, true, false},
        {"route1.dat cut at half", 0, false, true},
        {"both cut", 1, true, true},
    };
    int day = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const cardgen::Written w = cardgen::WriteCardFolder(EventfulDrive(c.kind, cardgen::Wall(2019, 5, day++, 8)), work);
        QStringList expectedNotes;

        // Lines before the cut one are whole; the cut line keeps all its fields, its last one short.
        size_t wholeLines = w.Events.size();
        if (c.cutEvents) {
            QFile f(work + QStringLiteral("/events/event.dat"));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            f.close();
            const auto third65 = [&] {
                int seen = 0;
                for (size_t i = 0; i < w.Events.size(); ++i)
                    if (w.Events[i].Code == 65 && ++seen == 3)
                        return i;
                return size_t(0);
            }();
            ASSERT_GT(third65, 0u);
            qsizetype lineEnd = -1;
            for (size_t i = 0; i <= third65; ++i)
                lineEnd = bytes.indexOf("\r\n", lineEnd + 1);
            ASSERT_NO_FATAL_FAILURE(Resize(f.fileName(), lineEnd - 1));
            wholeLines = third65;
            expectedNotes << QStringLiteral("events/event.datが途中で切れています。") + Stamp(w.Events[third65 - 1].Time) +
                                 QStringLiteral(" より後のイベントは記録がないものとして登録します");
        }
        size_t routeKept = w.Route.size();
        if (c.cutRoute) {
            const qint64 half = qint64(w.Route.size()) / 2 * 16;
            ASSERT_NO_FATAL_FAILURE(Resize(work + QStringLiteral("/route1.dat"), half + 9));
            routeKept = size_t(half / 16);
            const QDateTime last = w.Route[routeKept - 1].Time;
            const qint64 missing = last.secsTo(w.End);
            ASSERT_LT(missing, 3600);
            expectedNotes << QStringLiteral("route1.datが途中で切れています。") + Stamp(last) + QStringLiteral(" より後の ") +
                                 QStringLiteral("%1分%2秒").arg(missing / 60).arg(missing % 60) + tail;
        }

        const QList<QStringList> records = Import(client, work);
        ASSERT_EQ(ImportCodes(records, false), (QStringList{"2", "3", "4", "5", "6", "I"})) << server.log().toStdString();
        EXPECT_EQ(ImportWarnings(records).join(u'\n').toStdString(), expectedNotes.join(u'\n').toStdString());
        for (const QString& note : expectedNotes)
            EXPECT_TRUE(server.log().contains(note)) << note.toStdString();
        const int id = records.back().value(1).toInt();

        // The recorder's events of the whole lines, and nothing of the cut one.
        QStringList expectedEvents;
        int accelerations = 0;
        for (size_t i = 0; i < wholeLines; ++i) {
            expectedEvents << QString::number(w.Events[i].Code) + u' ' + Stamp(w.Events[i].Time);
            accelerations += w.Events[i].Code == 65;
        }
        QStringList events;
        DbReader r = db.query(QStringLiteral("SELECT EventNo, Date FROM EventLog WHERE GeneralID=? AND EventNo IN (1,3,24,25,65) "
                                             "ORDER BY Date, EventNo"),
                              {id});
        while (r.next())
            events << QString::number(r.value(0).toInt()) + u' ' + Stamp(r.value(1).toDateTime());
        EXPECT_EQ(events.join(u'\n').toStdString(), expectedEvents.join(u'\n').toStdString());
        EXPECT_EQ(Count(QStringLiteral("SELECT Acceleration FROM General WHERE ID=?"), {id}), accelerations);

        // Headings as recorded up to the route's last record; after it no heading of its own.
        DbReader page = db.query(QStringLiteral("SELECT Direction FROM OpData WHERE GeneralID=? AND Page=1"), {id});
        ASSERT_TRUE(page.next());
        const QByteArray dir = page.value(0).toByteArray();
        const int lastSlot = int(w.Start.secsTo(w.Route[routeKept - 1].Time) / 10) + 1;
        ASSERT_GE(dir.size() / 2, lastSlot);
        const auto heading = [&](int slot) { return qFromLittleEndian<qint16>(dir.constData() + (slot - 1) * 2); };
        for (size_t k = 0; k < routeKept; ++k) {
            const int slot = int(w.Start.secsTo(w.Route[k].Time) / 10) + 1;
            ASSERT_EQ(heading(slot), w.Route[k].Heading) << slot;
        }
        if (c.cutRoute) {
            ASSERT_LT(lastSlot, dir.size() / 2);
            for (int slot = lastSlot + 1; slot <= dir.size() / 2; ++slot)
                ASSERT_EQ(heading(slot), 3600) << slot;
        }
    }
}

TEST_F(ImportShortCardFilesTest, ChartFileShorterThanOneRecordIsToldAsDamaged)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    struct Case {
        int kind;
        const char* file;
        qint64 size;
        const char* message;
    } cases[] = {
        {1, "chart/Data01.dat", 31, "data01.datファイルに異常があります"},
        {0, "chart/Data1.dat", 7, "data1.datファイルに異常があります"},
        {1, "chart/Data01.dat", 0, "data01.datがありません"},   // empty: nothing was written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        QDir(work).removeRecursively();
        cardgen::WriteCardFolder(EventfulDrive(c.kind, cardgen::Wall(2019, 6, 1, 8)), work);
        ASSERT_NO_FATAL_FAILURE(Resize(work + u'/' + QLatin1String(c.file), c.size));
        const qsizetype logged = server.log().size();
        const QList<QStringList> records = Import(client, work);
        ASSERT_EQ(ImportCodes(records), (QStringList{"2", "93"})) << server.log().toStdString();
        EXPECT_EQ(records.back().value(2).toStdString(), std::string(c.message));
        EXPECT_EQ(server.log().mid(logged).contains(QStringLiteral("ReadChartData1:62:")), c.size > 0);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General")), 0);
        EXPECT_TRUE(QFileInfo::exists(work + u'/' + QLatin1String(c.file))) << "the card's files stay";
    }
}

// The server is ended (SIGKILL) right after it removed its n-th file of the work folder of a
// committed trip, for every n up to the last file: the folder is then whole or gone, never a
// half that reads as a card without its header, and the client has had its answer already (the
// folder is renamed aside before the answer and deleted after it). The card copied again is
// refused as the registered trip it is, and that request takes away what the ended server left
// aside.
TEST_F(ImportShortCardFilesTest, ServerEndedWhileDeletingTheWorkFolderLeavesItWholeOrGone)
{
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
        const QString work = server.workFolder();
        const QString parent = QFileInfo(work).path();
        const cardgen::Script card = EventfulDrive(1, cardgen::Wall(2019, 7, n, 8));
        cardgen::WriteCardFolder(card, work);
        int files = 0;
        for (QDirIterator it(work, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++files;
        if (n > files)
            break;

        QProcessEnvironment env = server.process().processEnvironment();
        const QProcessEnvironment plain = env;
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZZ_KILL_AFTER_UNLINK));
        env.insert(QStringLiteral("ZZ_KILL_UNDER"), parent + u'/');
        env.insert(QStringLiteral("ZZ_KILL_AFTER"), QString::number(n));
        // A sanitizer build checks that its runtime is loaded first; the preloaded file comes before it.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   (asan.isEmpty() ? QString() : asan + u':') + QStringLiteral("verify_asan_link_order=0"));
        server.process().setProcessEnvironment(env);
        QTcpSocket client;
        ASSERT_TRUE(server.start(client)) << server.log().toStdString();
        const QList<QStringList> records = Import(client, work);
        // The first file removed is the finishing mark, before the folder is set aside and answered.
        QStringList answered{"2", "3", "4", "5", "6"};
        if (n > 1)
            answered << QStringLiteral("I");
        ASSERT_EQ(ImportCodes(records), answered) << server.log().toStdString();
        ASSERT_TRUE(server.process().waitForFinished(10000));
        ASSERT_EQ(server.process().exitStatus(), QProcess::CrashExit);
        ASSERT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General")), n) << "committed before the folder is deleted";
        const QString refused = QStringLiteral("すでに運行ID:%1として記録されています")
                                    .arg(Count(QStringLiteral("SELECT MAX(ID) FROM General")));

        server.process().setProcessEnvironment(plain);
        QTcpSocket again;
        ASSERT_TRUE(server.start(again)) << server.log().toStdString();
        if (QFileInfo::exists(work)) {
            const QList<QStringList> retry = Import(again, work);
            ASSERT_EQ(ImportCodes(retry), (QStringList{"2", "93"})) << server.log().toStdString();
            EXPECT_EQ(retry.back().value(2).toStdString(), refused.toStdString()) << "a folder left is the whole card";
        }
        cardgen::WriteCardFolder(card, work);
        const QList<QStringList> retry = Import(again, work);
        ASSERT_EQ(ImportCodes(retry), (QStringList{"2", "93"})) << server.log().toStdString();
        EXPECT_EQ(retry.back().value(2).toStdString(), refused.toStdString());
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General")), n);
        EXPECT_EQ(QDir(parent).entryList({QStringLiteral(".*deleting*")}, QDir::AllEntries | QDir::Hidden), QStringList())
            << "nothing is left aside";
    }
}
