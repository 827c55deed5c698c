// Cards whose event, toll or roll-call file was cut in the middle of a line, imported by the real
// import server over TCP: the line without its end is not registered, the reply names the short
// file, and what the file held before the cut is registered and summed; a state that the cut
// event file left open ends where the file does.
#include "core/DbConnection.h"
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

namespace {

class ImportCardEventFilesTest : public KvxImportFixture {};

// The size that keeps the file's first `lines` lines whole and `more` bytes of the next.
qint64 AfterLines(const QByteArray& bytes, int lines, int more)
{
    qsizetype at = 0;
    for (int k = 0; k < lines; ++k)
        at = bytes.indexOf("\r\n", at) + 2;
    return at + more;
}

} // namespace

TEST_F(ImportCardEventFilesTest, ALineWithoutItsEndIsNotRegisteredAndTheFileIsNamed)
{
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    IniFile(server.settingsFile()).write(QStringLiteral("AllUser\\RegDlent\\Login"), QStringLiteral("SysVer"), QStringLiteral("6"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    const QString work = server.workFolder();
    cardgen::Script script = cardgen::DemoScript(0, 2);
    script.StartDistance = 0;
    const cardgen::Written w = cardgen::Simulate(script);
    ASSERT_GE(w.Tolls.size(), 3u);
    ASSERT_GE(w.Calls.size(), 3u);
    qint64 tollSum = 0;
    for (const cardgen::TollLine& t : w.Tolls)
        tollSum += t.Toll;
    int firstExpressway = 0;   // lines of event.dat up to and with the first expressway event
    while (firstExpressway < int(w.Events.size()) && w.Events[size_t(firstExpressway)].Code != 24)
        ++firstExpressway;
    ++firstExpressway;

    struct Case {
        const char* what;
        QString file;
        std::function<qint64(const QByteArray&)> size;
        std::function<void(const RegisteredTrip&)> check;
    } cases[] = {
        {"the last toll line loses its driver and a digit of its toll", QStringLiteral("events/etcevent.dat"),
         [](const QByteArray& b) { return b.size() - 7; },
         [&](const RegisteredTrip& t) {
             EXPECT_EQ(t.TollRows, qint64(w.Tolls.size()) - 1);
             EXPECT_EQ(t.TollSum, tollSum - w.Tolls.back().Toll);
             for (qint64 figure : {t.TruckCostSum, t.HighwayCredit, t.MonthCostSum, t.GeneralCost2})
                 EXPECT_EQ(figure, t.TollSum);
             EXPECT_EQ(t.RollCalls, qint64(w.Calls.size()));
         }},
        {"the last roll-call line loses its last answer", QStringLiteral("events/callevent.dat"),
         [](const QByteArray& b) { return b.size() - 4; },
         [&](const RegisteredTrip& t) {
             EXPECT_EQ(t.RollCalls, qint64(w.Calls.size()) - 1);
             EXPECT_EQ(std::count_if(t.Events.begin(), t.Events.end(), [](const RegisteredEvent& e) { return e.EventNo == 44; }),
                       qint64(w.Calls.size()) - 1);
             EXPECT_EQ(t.TollSum, tollSum);
             EXPECT_EQ(t.HighwayCredit, tollSum);
         }},
        {"event.dat cut in the line after the first expressway event", QStringLiteral("events/event.dat"),
         [&](const QByteArray& b) { return AfterLines(b, firstExpressway, 12); },
         [&](const RegisteredTrip& t) {
             // The expressway state ends where the file does: it holds the event's own second at most.
             EXPECT_LE(t.HighBands, 1);
             EXPECT_LE(t.HighDist, 0.1 + 1e-6);   // one counter step at most
             EXPECT_EQ(t.HighBands + t.LowBands, t.BandSeconds(true) + t.BandSeconds(false));
             EXPECT_EQ(t.TollSum, tollSum);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(ClearTrips());
        cardgen::WriteCardFolder(script, work);
        const QString path = work + u'/' + c.file;
        Resize(path, c.size(ReadBytes(path)));

        const QList<QStringList> records = SendImportRequest(client, {QStringLiteral("read"), work, QStringLiteral("0")});
        ASSERT_FALSE(records.isEmpty());
        ASSERT_EQ(records.back().value(0), QStringLiteral("I")) << records.back().join(u' ').toStdString();
        const QString told = ImportWarnings(records).join(QStringLiteral("。"));
        EXPECT_TRUE(told.contains(c.file + QStringLiteral("が途中で切れています"))) << told.toStdString();
        EXPECT_TRUE(server.log().contains(c.file + QStringLiteral("が途中で切れています")));
        const RegisteredTrip t = RegisteredTrip::Read(db, records.back().value(1).toInt());
        // Nothing of a cut line is registered: no passage of 150 yen, no driver 0.
        for (const RegisteredEvent& e : t.Events)
            if (e.EventNo == 62 || e.EventNo == 44) {
                EXPECT_EQ(e.DriverID, 201) << e.EventNo;
            }
        for (const RegisteredEvent& e : t.Events)
            if (e.EventNo == 62) {
                EXPECT_EQ(e.OperationID, 1500);
            }
        c.check(t);
    }
}
