// Generated cards, in the forms a recorder leaves them, go through the work-folder steps and
// the client dialogue to the real import server and come out as registered trips.
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "fixtures/CardGenerator.h"
#include "import/CardWorkFolder.h"
#include "import/KvxClient.h"
#include "support/ImportServer.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

// Runs the whole chain once per card kind: a generated card is copied into the server's work
// folder, unpacked and checked there, then KvxClient asks the server to read that same folder, and
// the database is queried for the result. A failed ASSERT leaves the function, so a failure with
// kind 0 means kind 1 is not run.
TEST(CardImportServer, CardsOfBothFormsAreRegistered)
{
    for (const int kind : {0, 1}) {
        SCOPED_TRACE(kind == 0 ? "kind 0, folder form" : "kind 1, archive form");
        TestDb tdb;
        ZZ_REQUIRE_TEST_DB(tdb);
        ImportServer server(tdb, QCoreApplication::applicationDirPath() + QStringLiteral("/KVX"));
        {
            // The probe is dropped at the end of this block, before KvxClient makes its own
            // connection.
            QTcpSocket probe;
            ASSERT_TRUE(server.start(probe)) << server.log().toStdString();
            probe.disconnectFromHost();
        }
        // A missing or non-numeric entry makes toUInt give 0, which the check below turns into a
        // failure.
        const auto port = quint16(IniFile(server.settingsFile())
                                      .readString(QStringLiteral("AllUser\\Vantelo\\Login"), QStringLiteral("DBPort"), QString(), 255)
                                      .toUInt());
        ASSERT_GT(port, 0);

        QTemporaryDir card;
        cardgen::Script script = cardgen::DemoScript(kind, 2);
        cardgen::WriteCard(script, card.path());
        CardWorkFolder wf(card.path(), server.workFolder(), false);
        QStringList log;
        wf.setLog([&](const QString& t) { log << t; });
        ASSERT_TRUE(wf.CopyCardToWorkFolder());
        ASSERT_TRUE(wf.ExtractCardArchives());
        ASSERT_TRUE(wf.CheckWorkFolderLayout()) << log.join(u'\n').toStdString();

        KvxClient client(KvxWindowKind::Card);
        client.setConnectDelay(0);
        QObject::connect(&client, &KvxClient::logLine, [&](const QString& t) { log << t; });
        QList<int32_t> ids;
        QObject::connect(&client, &KvxClient::registered, [&](const KvxRegistration& r) { ids = r.Ids; });
        bool done = false;
        KvxClient::Outcome outcome{};
        QObject::connect(&client, &KvxClient::finished, [&](KvxClient::Outcome o, const QString&) {
            done = true;
            outcome = o;
        });
        client.start(port, BuildCardReadRequest(server.workFolder()));
        // qWaitFor keeps the event loop running, so the client's signals can arrive while the test
        // waits, for at most 120000 ms (two minutes).
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 120000)) << log.join(u'\n').toStdString();
        ASSERT_EQ(outcome, KvxClient::Outcome::Registered) << log.join(u'\n').toStdString() << server.log().toStdString();
        ASSERT_FALSE(ids.isEmpty());
        EXPECT_TRUE(log.contains(QStringLiteral("運行データ取込開始")));
        EXPECT_TRUE(log.contains(QStringLiteral("レコードインサート終了")));

        DbConnection db;
        ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql));
        const QVariant kindOf = db.scalar(QStringLiteral("SELECT flgOrvane FROM General WHERE ID=?"), {ids.front()});
        EXPECT_EQ(NzInteger(kindOf), kind);
        // The total must equal the number of reported ids, so a row left over from elsewhere would
        // break it; each pass therefore creates its own TestDb.
        EXPECT_EQ(NzInteger(db.scalar(QStringLiteral("SELECT COUNT(*) FROM General"))), ids.size());
    }
}
