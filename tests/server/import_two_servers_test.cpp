// Two import servers on one database register cards of two vehicles driven by one driver over the
// same seven days at the same moment: the rows both add to (the driver's month calendar, the
// driver's working days) count both trips once each. Both registrations are held where they first
// write a driver's calendar until both have got that far, so the two always meet there. Two
// drivers entered in opposite slots on the two cards must not make the servers wait on each
// other for good.
#include "core/DbConnection.h"
#include "core/SharedRowsSchema.h"
#include "core/ValueConverters.h"
#include "fixtures/CardGenerator.h"
#include "ImportRequest.h"
#include "KvxImportFixture.h"
#include "platform/IniFile.h"
#include "support/ImportServer.h"
#include "support/LockWaits.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

#include <memory>

namespace {

class TwoServersTest : public KvxImportFixture {
protected:
    DbConnection gate;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(KvxImportFixture::SetUp());
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber) VALUES (102, 8, ?)"),
                               {QStringLiteral("品川100あ2")}));
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Drivers (ID, Name) VALUES (202, ?)"), {QStringLiteral("運転 次郎")}));
        ASSERT_TRUE(db.execute(QStringLiteral("UPDATE Drivers SET BelongID=1 WHERE ID IN (201, 202)")));
        // Every write of a driver's calendar waits while the test holds the gate.
        ASSERT_TRUE(db.execute(QStringLiteral("CREATE FUNCTION zz_gate() RETURNS trigger AS $$ BEGIN "
                                              "PERFORM pg_advisory_xact_lock_shared(4242); RETURN NEW; END $$ LANGUAGE plpgsql")));
        ASSERT_TRUE(db.execute(QStringLiteral("CREATE TRIGGER zz_gate BEFORE INSERT OR UPDATE ON DrvCalendar "
                                              "FOR EACH ROW EXECUTE FUNCTION zz_gate()")));
    }

    qint64 Count(const QString& sql)
    {
        bool ok = false;
        const QVariant v = db.scalar(sql, {}, &ok);
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << db.lastError().toStdString();
        return NzInteger(v);
    }
};

// Run with each calendar state: the driver's month row not there yet, and there already with
// no day marked. With the working days on (SysVer 5), each of the seven dates gets one row.
TEST_F(TwoServersTest, CardsOfTwoVehiclesOfOneDriverSentAtOnceCountBothInOneRow)
{
    struct Server {
        std::unique_ptr<ImportServer> process;
        QTcpSocket client;
    };
    // The working days go first and would put the two in a row, so the cases of two drivers run
    // without them, where the two meet at the calendars.
    struct Case {
        const char* name;
        bool rowThere;
        int drivers[2][2];   // each card's driver slots 1 and 2
        bool workingDays;    // SysVer 5
    };
    const Case cases[] = {
        {"one driver, no month row yet", false, {{201, 0}, {201, 0}}, true},
        {"one driver, month row there", true, {{201, 0}, {201, 0}}, true},
        {"two drivers in opposite slots", false, {{201, 202}, {202, 201}}, false},
        {"two drivers in opposite slots, month row there", true, {{201, 202}, {202, 201}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool rowThere = c.rowThere;
        const bool twoDrivers = c.drivers[0][1] != 0;
        ClearTrips();
        for (const char* table : {"DrvCalendar", "TruckCalendar", "WorkingMng", "DriversOfOp"})
            ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table)));
        if (rowThere) {
            ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO DrvCalendar (ID, Years, Kadou) VALUES (201, '2019-04-01', 0)")));
            if (twoDrivers) {
                ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO DrvCalendar (ID, Years, Kadou) VALUES (202, '2019-04-01', 0)")));
            }
        }
        ASSERT_TRUE(gate.open(tdb.connectionString(), DbEngine::PostgreSql));
        ASSERT_TRUE(gate.execute(QStringLiteral("SELECT pg_advisory_lock(4242)")));

        Server servers[2];
        for (int i = 0; i < 2; ++i) {
            servers[i].process = std::make_unique<ImportServer>(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
            IniFile(servers[i].process->settingsFile())
                .write(QStringLiteral("AllUser\\RegDlent\\Login"), QStringLiteral("SysVer"),
                       c.workingDays ? QStringLiteral("5") : QStringLiteral("0"));
            ASSERT_TRUE(servers[i].process->start(servers[i].client)) << servers[i].process->log().toStdString();
            cardgen::Script script = cardgen::DemoScript(0, 7);
            script.TruckID = 101 + i;
            script.Driver1 = c.drivers[i][0];
            script.Driver2 = c.drivers[i][1];
            cardgen::WriteCardFolder(script, servers[i].process->workFolder());
        }
        for (Server& s : servers)
            WriteImportRequest(s.client, {QStringLiteral("read"), s.process->workFolder(), QStringLiteral("0")});
        // Both registrations are inside their transactions, one at the gate and the other at the
        // gate too or at a lock the first holds; or one has committed past a missing lock.
        ASSERT_TRUE(WaitUntil([&] { return SessionsWaitingForLock(db) == 2 || Count(QStringLiteral("SELECT COUNT(*) FROM General")) > 0; }));
        gate.close();
        for (Server& s : servers) {
            const QList<QStringList> records = CollectImportRecords(s.client);
            ASSERT_FALSE(records.isEmpty());
            EXPECT_EQ(records.back().value(0), QStringLiteral("I"))
                << records.back().join(u'|').toStdString() << s.process->log().toStdString();
        }

        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General")), 2);
        for (const int driver : {201, 202}) {
            if (driver == 202 && !twoDrivers) break;
            SCOPED_TRACE(driver);
            const QString id = QString::number(driver);
            EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DrvCalendar WHERE ID=") + id), 1);
            EXPECT_EQ(Count(QStringLiteral("SELECT COALESCE(SUM(D1+D2+D3+D4+D5+D6+D7), 0) FROM DrvCalendar WHERE ID=") + id), 14);
            EXPECT_EQ(Count(QStringLiteral("SELECT MIN(Kadou) FROM DrvCalendar WHERE ID=") + id), 7);
            const int days = c.workingDays ? 7 : 0;
            EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM WorkingMng WHERE DriverID=") + id), days);
            EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(DISTINCT WorkDate) FROM WorkingMng WHERE DriverID=") + id), days);
        }
    }
}

} // namespace

namespace {

// Another program holds the driver's month row and then waits for the vehicle's, which the
// registration holds: the database gives up the registration's calendar write. That write is
// not left out of a trip reported as registered: the card is refused, to be sent again, and then
// counts.
TEST_F(TwoServersTest, ACalendarWriteGivenUpForAnotherProgramIsNotLostWithoutAWord)
{
    // The registration's session is the one the database gives up: it looks for a deadlock
    // once, after it has waited a while, by when the test's session waits too.
    ASSERT_TRUE(db.execute(QStringLiteral("ALTER DATABASE ") + tdb.name() + QStringLiteral(" SET deadlock_timeout = '2s'")));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO DrvCalendar (ID, Years, Kadou) VALUES (201, '2019-04-01', 0)")));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO TruckCalendar (ID, Years, Kadou) VALUES (101, '2019-04-01', 0)")));
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    cardgen::WriteCardFolder(cardgen::DemoScript(0, 3), server.workFolder());

    DbConnection other;
    ASSERT_TRUE(other.open(tdb.connectionString(), DbEngine::PostgreSql));
    ASSERT_TRUE(other.execute(QStringLiteral("SET deadlock_timeout = '60s'")));
    ASSERT_TRUE(other.beginTransaction());
    ASSERT_TRUE(other.execute(QStringLiteral("SELECT D1 FROM DrvCalendar WHERE ID=201 FOR UPDATE")));
    const QStringList request{QStringLiteral("read"), server.workFolder(), QStringLiteral("0")};
    WriteImportRequest(client, request);
    ASSERT_TRUE(WaitUntil([&] { return SessionsWaitingForLock(db) == 1; }));
    // Waits until the registration has ended, one way or the other.
    ASSERT_TRUE(other.execute(QStringLiteral("SELECT D1 FROM TruckCalendar WHERE ID=101 FOR UPDATE")));
    ASSERT_TRUE(other.rollback());
    const QList<QStringList> refused = CollectImportRecords(client);
    ASSERT_FALSE(refused.isEmpty());
    EXPECT_NE(refused.back().value(0), QStringLiteral("I")) << refused.back().join(u'|').toStdString()
                                                            << server.log().toStdString();
    EXPECT_TRUE(refused.back().join(u'|').contains(QStringLiteral("DrvCalendarテーブルを更新できません（ほかの処理と競合したため")))
        << refused.back().join(u'|').toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General")), 0);

    cardgen::WriteCardFolder(cardgen::DemoScript(0, 3), server.workFolder());
    const QList<QStringList> registered = SendImportRequest(client, request);
    ASSERT_FALSE(registered.isEmpty());
    EXPECT_EQ(registered.back().value(0), QStringLiteral("I")) << registered.back().join(u'|').toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT D1+D2+D3 FROM DrvCalendar WHERE ID=201")), 3);
    EXPECT_EQ(Count(QStringLiteral("SELECT D1+D2+D3 FROM TruckCalendar WHERE ID=101")), 3);
}

} // namespace

namespace {

// Another program holds the driver's month row past the time the registration may wait for a
// lock (the server's own lock wait, the database having none): the card is refused with the
// reason, nothing of it is kept, and sent again after the lock is released it is registered with
// its days.
TEST_F(TwoServersTest, ACalendarRowHeldPastTheLockTimeOutRefusesTheCardToBeSentAgain)
{
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO DrvCalendar (ID, Years, Kadou) VALUES (201, '2019-04-01', 0)")));
    // The server's own lock wait, shortened for the test; the database has none of its own.
    qputenv("ZZ_DB_LOCK_WAIT_MS", "1000");
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    qunsetenv("ZZ_DB_LOCK_WAIT_MS");
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    cardgen::WriteCardFolder(cardgen::DemoScript(0, 3), server.workFolder());

    DbConnection other;
    ASSERT_TRUE(other.open(tdb.connectionString(), DbEngine::PostgreSql));
    ASSERT_TRUE(other.beginTransaction());
    ASSERT_TRUE(other.execute(QStringLiteral("SELECT D1 FROM DrvCalendar WHERE ID=201 FOR UPDATE")));
    const QStringList request{QStringLiteral("read"), server.workFolder(), QStringLiteral("0")};
    const QList<QStringList> refused = SendImportRequest(client, request);
    ASSERT_FALSE(refused.isEmpty());
    const QString answer = refused.back().join(u'|');
    EXPECT_NE(refused.back().value(0), QStringLiteral("I")) << answer.toStdString() << server.log().toStdString();
    EXPECT_TRUE(answer.contains(QStringLiteral("DrvCalendarテーブルを更新できません（ほかの処理が同じデータを使用中のため")))
        << answer.toStdString();
    for (const char* table : {"General", "OpData", "EventLog", "DriversOfOp"})
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)), 0) << table;
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TruckCalendar")), 0);
    ASSERT_TRUE(other.rollback());

    cardgen::WriteCardFolder(cardgen::DemoScript(0, 3), server.workFolder());
    const QList<QStringList> registered = SendImportRequest(client, request);
    ASSERT_FALSE(registered.isEmpty());
    EXPECT_EQ(registered.back().value(0), QStringLiteral("I")) << registered.back().join(u'|').toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT D1+D2+D3 FROM DrvCalendar WHERE ID=201")), 3);
    EXPECT_EQ(Count(QStringLiteral("SELECT D1+D2+D3 FROM TruckCalendar WHERE ID=101")), 3);
}

} // namespace

namespace {

// The analysis program starts on a database holding duplicates (one whose keys the import
// server's login could not add) while an import waits inside its transaction for a driver's
// month row another session holds: the start does not wait for the import; it goes on after a
// short wait of its own, leaving the tables the import holds for a later start, and the import
// registers once the row is free. The next start merges what was left.
TEST_F(TwoServersTest, AnAnalysisStartBesideAnImportWaitingInItsTransactionGoesOn)
{
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO DrvCalendar (ID, Years, Kadou) VALUES (201, '2019-04-01', 0)")));
    ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    for (const char* sql : {"DROP INDEX ux_truckcostjisseki_vehicleid_vdate", "DROP INDEX ux_workingmng_belongid_driverid_workdate",
                            "DROP INDEX ux_truckcalendar_id_years", "DROP INDEX ux_drvcalendar_id_years",
                            "INSERT INTO TruckCostJisseki (VehicleID, VDate, Cost1) VALUES (105, '2019-04-01', 10), (105, '2019-04-01', 20)",
                            "INSERT INTO WorkingMng (BelongID, DriverID, WorkDate) VALUES (1, 205, '2019-04-03'), (1, 205, '2019-04-03')",
                            "INSERT INTO TruckCalendar (ID, Years, D5) VALUES (105, '2019-04-01', 1), (105, '2019-04-01', 1)",
                            "INSERT INTO DrvCalendar (ID, Years, D5) VALUES (205, '2019-04-01', 1), (205, '2019-04-01', 1)"})
        ASSERT_TRUE(db.execute(QString::fromLatin1(sql))) << sql << ": " << db.lastError().toStdString();
    cardgen::WriteCardFolder(cardgen::DemoScript(0, 3), server.workFolder());

    DbConnection other;
    ASSERT_TRUE(other.open(tdb.connectionString(), DbEngine::PostgreSql));
    ASSERT_TRUE(other.beginTransaction());
    ASSERT_TRUE(other.execute(QStringLiteral("SELECT D1 FROM DrvCalendar WHERE ID=201 FOR UPDATE")));
    const QStringList request{QStringLiteral("read"), server.workFolder(), QStringLiteral("0")};
    WriteImportRequest(client, request);
    ASSERT_TRUE(WaitUntil([&] { return SessionsWaitingForLock(db) == 1; })) << server.log().toStdString();

    DbConnection start;
    ASSERT_TRUE(start.open(tdb.connectionString(), DbEngine::PostgreSql));
    start.setCommandTimeout(20);   // a start queued behind the import would give up here
    const SharedRowsUpgrade up = UpgradeSharedRows(start);
    EXPECT_EQ(SessionsWaitingForLock(db), 1) << "the import no longer waits inside its transaction";
    EXPECT_TRUE(up.Missing.isEmpty()) << up.notice().toStdString();
    for (const char* left : {"TruckCalendar(ID,Years)", "DrvCalendar(ID,Years)"})
        EXPECT_TRUE(up.Postponed.contains(QLatin1String(left))) << left << ": " << up.notice().toStdString();
    ASSERT_TRUE(other.rollback());
    const QList<QStringList> registered = CollectImportRecords(client);
    ASSERT_FALSE(registered.isEmpty());
    EXPECT_EQ(registered.back().value(0), QStringLiteral("I")) << registered.back().join(u'|').toStdString();

    const SharedRowsUpgrade next = UpgradeSharedRows(start);
    EXPECT_TRUE(next.notice().isEmpty()) << next.notice().toStdString();
    for (const SharedRowsTable& t : SharedRowsTables()) {
        EXPECT_TRUE(HasUniqueKey(db, t.Table, t.Key)) << t.Table.toStdString();
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT (") + t.Key.join(u',') + QStringLiteral(")) FROM ") +
                        t.Table),
                  0)
            << t.Table.toStdString();
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT D1+D2+D3 FROM DrvCalendar WHERE ID=201")), 3);
    EXPECT_EQ(Count(QStringLiteral("SELECT D5 FROM DrvCalendar WHERE ID=205")), 1);
}

} // namespace
