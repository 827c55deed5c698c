// The analysis program's recalculation and trip deletion change the month calendars, the month
// cost totals and the working days while the real import server registers a card of the same
// driver or vehicle and month. The import is held at its COMMIT with its rows written; the
// analysis program's step runs on a connection of its own meanwhile, and the import is let go
// once that step waits for it (or has finished without waiting). Both changes must count, and
// give the rows that the two one after the other give: on our schema and on a database made
// before its unique keys (the import then logged in as a clerk who may not add them), also
// where the database's own isolation is repeatable read.
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "coregui/ScriptedDialogService.h"
#include "fixtures/CardGenerator.h"
#include "fixtures/StoredTrip.h"
#include "platform/IniFile.h"
#include "server/ImportRequest.h"
#include "support/ImportServer.h"
#include "support/LockWaits.h"
#include "support/OldDatabase.h"
#include "support/TestDb.h"
#include "trip/RecalcOpData.h"
#include "trip/StatsWriteBack.h"
#include "trip/TripLoader.h"
#include "triplist/TripDeletion.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

class RowsSharedWithImportTest : public ::testing::Test {
protected:
    TestDb tdb;
    DbConnection db;
    DbConnection gate;
    ScopedDialogService dialogs;

    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
        ASSERT_NO_FATAL_FAILURE(Masters(db));
    }

    static void Masters(DbConnection& c)
    {
        ASSERT_TRUE(c.execute(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber) VALUES (101, 7, ?), (102, 8, ?)"),
                              {QStringLiteral("品川100あ1"), QStringLiteral("品川100あ2")}));
        ASSERT_TRUE(c.execute(QStringLiteral("INSERT INTO Drivers (ID, Name, BelongID) VALUES (201, ?, 1)"),
                              {QStringLiteral("運転 太郎")}));
    }

    qint64 Count(const QString& sql, const QVariantList& params = {})
    {
        bool ok = false;
        const QVariant v = db.scalar(sql, params, &ok);
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << db.lastError().toStdString();
        return NzInteger(v);
    }

    // Imports the card to the end; the registered trip's identity.
    qint32 Import(ImportServer& server, const cardgen::Script& script)
    {
        QTcpSocket client;
        EXPECT_TRUE(server.start(client)) << server.log().toStdString();
        cardgen::WriteCardFolder(script, server.workFolder());
        const QStringList done = ImportFinalRecord(client, {QStringLiteral("read"), server.workFolder(), QStringLiteral("0")});
        EXPECT_EQ(done.value(0), QStringLiteral("I")) << done.join(u' ').toStdString() << server.log().toStdString();
        server.process().kill();
        server.process().waitForFinished(5000);
        return done.value(1).toInt();
    }

    // The rows both programs share, each as its columns without the stamps, table by table, one
    // a line.
    static std::string SharedRowsOf(DbConnection& c)
    {
        QStringList rows;
        for (const char* table : {"TruckCostJisseki", "WorkingMng", "TruckCalendar", "DrvCalendar"}) {
            DbReader r = c.query(QStringLiteral("SELECT (to_jsonb(t) - 'rec_newdate' - 'rec_update')::text FROM ") +
                                 QLatin1String(table) + QStringLiteral(" t ORDER BY 1"));
            EXPECT_TRUE(r.ok()) << table << ": " << c.lastError().toStdString();
            while (r.next())
                rows << QLatin1String(table) + u' ' + r.value(0).toString();
        }
        return rows.join(u'\n').toStdString();
    }

    // Sends the card and holds its registration at the COMMIT (or, with `holdTable`, right after
    // it has added or changed a row of that table), runs `step` on a connection of its own (the step
    // opens and ends its transaction), lets the registration go once the step waits for a lock
    // (or is done), and waits for both. The step's result.
    bool WhileImportCommits(ImportServer& server, const cardgen::Script& script,
                            const std::function<bool(DbConnection&)>& step, const QString& holdTable = {})
    {
        // Only the import is held: the analysis program's session is marked.
        EXPECT_TRUE(db.execute(QStringLiteral("CREATE OR REPLACE FUNCTION zz_held_commit() RETURNS trigger AS $$ BEGIN "
                                              "IF COALESCE(current_setting('zz.analysis', true), '') = '' THEN "
                                              "PERFORM pg_advisory_xact_lock_shared(4242); END IF; RETURN NULL; END $$ "
                                              "LANGUAGE plpgsql")));
        const QString held = holdTable.isEmpty() ? QStringLiteral("General") : holdTable;
        EXPECT_TRUE(db.execute(holdTable.isEmpty()
                                   ? QStringLiteral("CREATE CONSTRAINT TRIGGER zz_held_commit AFTER INSERT ON General "
                                                    "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION zz_held_commit()")
                                   : QStringLiteral("CREATE TRIGGER zz_held_commit AFTER INSERT OR UPDATE ON ") + holdTable +
                                         QStringLiteral(" FOR EACH ROW EXECUTE FUNCTION zz_held_commit()")));
        EXPECT_TRUE(gate.open(tdb.connectionString(), DbEngine::PostgreSql));
        EXPECT_TRUE(gate.execute(QStringLiteral("SELECT pg_advisory_lock(4242)")));
        QTcpSocket client;
        EXPECT_TRUE(server.start(client)) << server.log().toStdString();
        cardgen::WriteCardFolder(script, server.workFolder());
        WriteImportRequest(client, {QStringLiteral("read"), server.workFolder(), QStringLiteral("0")});
        EXPECT_TRUE(WaitUntil([&] { return SessionsWaitingForLock(db) == 1; })) << server.log().toStdString();

        std::atomic<bool> done{false};
        bool result = false;
        const QString connection = tdb.connectionString();
        std::thread analysis([&] {
            DbConnection own;
            result = own.open(connection, DbEngine::PostgreSql) && own.execute(QStringLiteral("SET zz.analysis = 'on'")) &&
                     step(own);
            done = true;
        });
        EXPECT_TRUE(WaitUntil([&] { return done || SessionsWaitingForLock(db) == 2; }));
        gate.close();
        analysis.join();
        const QList<QStringList> records = CollectImportRecords(client);
        EXPECT_EQ(records.isEmpty() ? QString() : records.back().value(0), QStringLiteral("I")) << server.log().toStdString();
        EXPECT_TRUE(db.execute(QStringLiteral("DROP TRIGGER zz_held_commit ON ") + held));
        return result;
    }

};

// A drive from 22:00 past midnight with one toll gate on the way.
cardgen::Script Card(int truck, const QDateTime& start)
{
    cardgen::Script s;
    s.TruckID = truck;
    s.Start = start;
    s.stop(300).drive(80, 0, 80).drive(1200, 80, 80).toll(12, 1, 1500).drive(7200, 80, 80).drive(80, 80, 0).stop(300);
    return s;
}

// The recalculation of a trip of vehicle 102 marks the driver's days 1 and 2 of April while the
// import registers vehicle 101's card of the same days: with the driver's month row not there
// yet, and there already.
TEST_F(RowsSharedWithImportTest, RecalculationMarksTheDaysOnceBesideTheImport)
{
    GeneralData header;
    header.TruckID = 102;
    header.LockFlag = 0;
    header.StartTime = cardgen::Wall(2019, 4, 1, 22);
    header.EndTime = cardgen::Wall(2019, 4, 2, 8);
    header.Drivers[0].DriverID = 201;
    header.Drivers[0].BelongID = 1;
    RecalcSettings settings;
    settings.HasWorkingMng = true;
    for (const bool rowThere : {false, true}) {
        SCOPED_TRACE(rowThere ? "month row there" : "no month row yet");
        for (const char* table : {"General", "DrvCalendar", "TruckCalendar", "WorkingMng"})
            ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table)));
        if (rowThere) {
            ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO DrvCalendar (ID, Years, Kadou) VALUES (201, '2019-04-01', 0)")));
        }
        ImportServer server(tdb, QCoreApplication::applicationDirPath() + QStringLiteral("/KVX"));
        IniFile(server.settingsFile()).write(QStringLiteral("AllUser\\RegDlent\\Login"), QStringLiteral("SysVer"), QStringLiteral("5"));
        EXPECT_TRUE(WhileImportCommits(server, Card(101, cardgen::Wall(2019, 4, 1, 22)), [&](DbConnection& own) {
            return own.beginTransaction() && UpdateSharedRows(own, settings, header) &&
                   own.commit();
        })) << dialogs->messages().join(u'|').toStdString();

        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DrvCalendar WHERE ID=201")), 1);
        EXPECT_EQ(Count(QStringLiteral("SELECT COALESCE(SUM(D1 + D2), 0) FROM DrvCalendar WHERE ID=201")), 4);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM WorkingMng WHERE DriverID=201")), 2);
    }
}

// The deletion of vehicle 101's trip of 1 and 2 April while the import registers the same
// vehicle's card of 10 and 11 April: the month keeps the second trip's days, working-day count
// and tolls.
TEST_F(RowsSharedWithImportTest, DeletionLeavesTheMonthOfTheTripImportedMeanwhile)
{
    ImportServer first(tdb, QCoreApplication::applicationDirPath() + QStringLiteral("/KVX"));
    IniFile(first.settingsFile()).write(QStringLiteral("AllUser\\RegDlent\\Login"), QStringLiteral("SysVer"), QStringLiteral("6"));
    const qint32 id = Import(first, Card(101, cardgen::Wall(2019, 4, 1, 22)));
    ASSERT_GT(id, 0);
    ASSERT_GT(Count(QStringLiteral("SELECT SUM(Cost2) FROM TruckCostJisseki WHERE VehicleID=101")), 0);

    TripDeletionFlags flags;
    flags.HasWorkingMng = true;
    DbReader g = db.query(QStringLiteral("SELECT StartTime, EndTime FROM General WHERE ID=?"), {id});
    ASSERT_TRUE(g.ok() && g.next());
    const DeletedTrip trip{id, 101, 0, NzDate(g.value(0)), NzDate(g.value(1))};
    g.close();
    ImportServer second(tdb, QCoreApplication::applicationDirPath() + QStringLiteral("/KVX"));
    IniFile(second.settingsFile()).write(QStringLiteral("AllUser\\RegDlent\\Login"), QStringLiteral("SysVer"), QStringLiteral("6"));
    EXPECT_TRUE(WhileImportCommits(second, Card(101, cardgen::Wall(2019, 4, 10, 22)), [&](DbConnection& own) {
        TripDeletion deletion(own, flags);
        return deletion.DeleteTrips({trip});
    })) << dialogs->messages().join(u'|').toStdString();

    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General")), 1);
    for (const char* table : {"TruckCalendar", "DrvCalendar"}) {
        SCOPED_TRACE(table);
        const QString row = QStringLiteral(" FROM %1 WHERE Years='2019-04-01'").arg(QLatin1String(table));
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*)") + row), 1);
        EXPECT_EQ(Count(QStringLiteral("SELECT COALESCE(D1,0) + COALESCE(D2,0)") + row), 0);
        EXPECT_EQ(Count(QStringLiteral("SELECT D10 + D11") + row), 2);
        EXPECT_EQ(Count(QStringLiteral("SELECT Kadou") + row), 2);
    }
    const qint64 tolls = Count(QStringLiteral("SELECT SUM(Kingaku) FROM TruckCost WHERE VehicleID=101 AND REC_DelFlag=0"));
    EXPECT_GT(tolls, 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT Cost2 FROM TruckCostJisseki WHERE VehicleID=101 AND VDate='2019-04-01'")), tolls);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TruckCostJisseki")), 1);
}

// The trip list's deletion of vehicle 101's trip of 1 and 2 April beside the import of the same
// vehicle's and driver's card of 10 and 11 April, the import caught after it has changed the
// month's cost total (holding that row) and before its working days and calendars: the deletion,
// which takes the same rows, waits for the import in the same order instead of taking the
// calendars first, so neither is given up as a deadlock, and the month holds the second trip.
TEST_F(RowsSharedWithImportTest, DeletionBesideAnImportOfTheSameVehicleAndDriverDoesNotDeadlock)
{
    ImportServer first(tdb, QCoreApplication::applicationDirPath() + QStringLiteral("/KVX"));
    IniFile(first.settingsFile()).write(QStringLiteral("AllUser\\RegDlent\\Login"), QStringLiteral("SysVer"), QStringLiteral("5"));
    const qint32 id = Import(first, Card(101, cardgen::Wall(2019, 4, 1, 22)));
    ASSERT_GT(id, 0);
    ASSERT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM WorkingMng WHERE DriverID=201")), 2);
    ASSERT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TruckCostJisseki WHERE VehicleID=101")), 1);

    TripDeletionFlags flags;
    flags.HasWorkingMng = true;
    DbReader g = db.query(QStringLiteral("SELECT StartTime, EndTime FROM General WHERE ID=?"), {id});
    ASSERT_TRUE(g.ok() && g.next());
    const DeletedTrip trip{id, 101, 0, NzDate(g.value(0)), NzDate(g.value(1))};
    g.close();
    ImportServer second(tdb, QCoreApplication::applicationDirPath() + QStringLiteral("/KVX"));
    IniFile(second.settingsFile()).write(QStringLiteral("AllUser\\RegDlent\\Login"), QStringLiteral("SysVer"), QStringLiteral("5"));
    EXPECT_TRUE(WhileImportCommits(
        second, Card(101, cardgen::Wall(2019, 4, 10, 22)),
        [&](DbConnection& own) {
            TripDeletion deletion(own, flags);
            return deletion.DeleteTrips({trip});
        },
        QStringLiteral("TruckCostJisseki")))
        << dialogs->messages().join(u'|').toStdString();
    EXPECT_TRUE(dialogs->entries.isEmpty()) << dialogs->messages().join(u'|').toStdString();

    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General")), 1);
    for (const char* table : {"TruckCalendar", "DrvCalendar"}) {
        SCOPED_TRACE(table);
        const QString row = QStringLiteral(" FROM %1 WHERE Years='2019-04-01'").arg(QLatin1String(table));
        EXPECT_EQ(Count(QStringLiteral("SELECT COALESCE(D1,0) + COALESCE(D2,0)") + row), 0);
        EXPECT_EQ(Count(QStringLiteral("SELECT D10 + D11") + row), 2);
        EXPECT_EQ(Count(QStringLiteral("SELECT Kadou") + row), 2);
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM WorkingMng WHERE DriverID=201 AND WorkDate<'2019-04-05'")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM WorkingMng WHERE DriverID=201 AND WorkDate>'2019-04-05'")), 2);
    const qint64 tolls = Count(QStringLiteral("SELECT SUM(Kingaku) FROM TruckCost WHERE VehicleID=101 AND REC_DelFlag=0"));
    EXPECT_GT(tolls, 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT Cost2 FROM TruckCostJisseki WHERE VehicleID=101 AND VDate='2019-04-01'")), tolls);
}

// The other way round: the trip list's deletion of vehicle 101's and driver 201's trip of 1 and 2
// April has removed the driver's working days and is held there, uncommitted, while the import
// registers vehicle 102's card of the same driver on 2 April and runs into the removed row. Once
// the deletion commits, the import's day is there all the same.
TEST_F(RowsSharedWithImportTest, ImportMarksAWorkingDayThatADeletionRemovedMeanwhile)
{
    ImportServer first(tdb, QCoreApplication::applicationDirPath() + QStringLiteral("/KVX"));
    IniFile(first.settingsFile()).write(QStringLiteral("AllUser\\RegDlent\\Login"), QStringLiteral("SysVer"), QStringLiteral("5"));
    const qint32 id = Import(first, Card(101, cardgen::Wall(2019, 4, 1, 22)));
    ASSERT_GT(id, 0);
    ASSERT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM WorkingMng WHERE DriverID=201")), 2);
    DbReader g = db.query(QStringLiteral("SELECT StartTime, EndTime FROM General WHERE ID=?"), {id});
    ASSERT_TRUE(g.ok() && g.next());
    const DeletedTrip trip{id, 101, 0, NzDate(g.value(0)), NzDate(g.value(1))};
    g.close();

    ASSERT_TRUE(db.execute(QStringLiteral("CREATE FUNCTION zz_held_deletion() RETURNS trigger AS $$ BEGIN "
                                          "IF current_setting('zz.analysis', true) = 'on' THEN "
                                          "PERFORM pg_advisory_xact_lock_shared(4242); END IF; RETURN NULL; END $$ "
                                          "LANGUAGE plpgsql")));
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE TRIGGER zz_held_deletion AFTER DELETE ON WorkingMng "
                                          "FOR EACH STATEMENT EXECUTE FUNCTION zz_held_deletion()")));
    ASSERT_TRUE(gate.open(tdb.connectionString(), DbEngine::PostgreSql));
    ASSERT_TRUE(gate.execute(QStringLiteral("SELECT pg_advisory_lock(4242)")));
    bool deleted = false;
    const QString connection = tdb.connectionString();
    std::thread analysis([&] {
        DbConnection own;
        TripDeletionFlags flags;
        flags.HasWorkingMng = true;
        TripDeletion deletion(own, flags);
        deleted = own.open(connection, DbEngine::PostgreSql) && own.execute(QStringLiteral("SET zz.analysis = 'on'")) &&
                  deletion.DeleteTrips({trip});
    });
    EXPECT_TRUE(WaitUntil([&] { return SessionsWaitingForLock(db) == 1; }));

    ImportServer second(tdb, QCoreApplication::applicationDirPath() + QStringLiteral("/KVX"));
    IniFile(second.settingsFile()).write(QStringLiteral("AllUser\\RegDlent\\Login"), QStringLiteral("SysVer"), QStringLiteral("5"));
    QTcpSocket client;
    ASSERT_TRUE(second.start(client)) << second.log().toStdString();
    cardgen::WriteCardFolder(Card(102, cardgen::Wall(2019, 4, 2, 6)), second.workFolder());
    WriteImportRequest(client, {QStringLiteral("read"), second.workFolder(), QStringLiteral("0")});
    EXPECT_TRUE(WaitUntil([&] { return SessionsWaitingForLock(db) == 2; })) << second.log().toStdString();
    gate.close();
    analysis.join();
    const QList<QStringList> records = CollectImportRecords(client);
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.back().value(0), QStringLiteral("I")) << records.back().join(u'|').toStdString();
    EXPECT_TRUE(deleted) << dialogs->messages().join(u'|').toStdString();

    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM WorkingMng WHERE DriverID=201")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM WorkingMng WHERE DriverID=201 AND WorkDate='2019-04-02'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT D1 * 10 + D2 FROM DrvCalendar WHERE ID=201")), 1);
}

// Each way the two programs meet: where the import is held (at its COMMIT, or right after it
// has added or changed a row of the table), the schema, and the database's own isolation.
struct BesideCase {
    const char* name;
    const char* hold;         // empty: at the COMMIT
    bool oldDatabase;         // without our unique keys, the import logged in as a clerk
    const char* isolation;    // the database's default; empty: the server's own
};

class WriterBesideImport : public RowsSharedWithImportTest, public ::testing::WithParamInterface<BesideCase> {
protected:
    std::unique_ptr<ClerkRole> clerk;

    // The database as the case has it, before the import server starts.
    void Prepare()
    {
        const BesideCase& c = GetParam();
        if (c.oldDatabase) {
            ASSERT_NO_FATAL_FAILURE(MakeOldDatabase(db));
            clerk = std::make_unique<ClerkRole>(tdb, db);
            ASSERT_NO_FATAL_FAILURE(clerk->create());
        }
        if (*c.isolation) {
            ASSERT_TRUE(db.execute(QStringLiteral("ALTER DATABASE ") + tdb.name() +
                                   QStringLiteral(" SET default_transaction_isolation = '") + QLatin1String(c.isolation) +
                                   u'\''));
        }
    }

    // An import server of the case's login with the working days on.
    std::unique_ptr<ImportServer> Server(const TestDb& on)
    {
        auto server = std::make_unique<ImportServer>(on, QCoreApplication::applicationDirPath() + QStringLiteral("/KVX"));
        IniFile ini(server->settingsFile());
        ini.write(QStringLiteral("AllUser\\RegDlent\\Login"), QStringLiteral("SysVer"), QStringLiteral("5"));
        if (clerk && &on == &tdb)
            ini.write(QStringLiteral("AllUser\\Vantelo\\Login"), QStringLiteral("UID"), clerk->name());
        return server;
    }

    static DeletedTrip Deleted(DbConnection& c, qint32 id)
    {
        DbReader g = c.query(QStringLiteral("SELECT StartTime, EndTime FROM General WHERE ID=?"), {id});
        EXPECT_TRUE(g.ok() && g.next());
        return {id, 101, 0, NzDate(g.value(0)), NzDate(g.value(1))};
    }

    // Vehicle 101's and driver 201's trip of 1 and 2 April of an older import, whose days the
    // first recalculation counts.
    static qint32 OlderTrip(DbConnection& c)
    {
        StoredTrip t = SyntheticTrip(0, 1, false, QDateTime(QDate(2019, 4, 1), QTime(0, 0)));
        t.TruckID = 101;
        t.WriteTruck = false;
        t.LockFlag = 2;
        t.DriverIDs = {201};
        QString error;
        const qint32 id = WriteStoredTrip(c, t, &error);
        EXPECT_GT(id, 0) << error.toStdString();
        EXPECT_TRUE(c.execute(QStringLiteral("INSERT INTO CruisingSpeed (GeneralID) VALUES (?)"), {id}));
        EXPECT_TRUE(c.execute(QStringLiteral("INSERT INTO RevValue (GeneralID) VALUES (?)"), {id}));
        return id;
    }

    // データ更新 of the trip, on its own connection, as the trip list's 実行 runs it.
    static bool Recalculate(DbConnection& c, qint32 id)
    {
        TripRecords trip;
        trip.General.ID = id;
        if (!LoadOpData(c, TripLoadSettings{}, trip.General, trip.OpDataPages, trip.TripEvents, trip.TenkoRecords))
            return false;
        RecalcSettings settings;
        settings.Preference.SpeedLimit = 8;
        settings.Preference.IdleStart = 1;
        settings.HasWorkingMng = true;
        return RecalcOpData(c, settings, trip.General, trip.OpDataPages, trip.TripEvents);
    }
};

// The recalculation of an older trip of vehicle 101 and driver 201 on 1 and 2 April, whose
// days it counts for the first time and whose working days it marks, while the import
// registers the same vehicle's and driver's card of the same days.
TEST_P(WriterBesideImport, RecalculationGivesWhatTheTwoGiveOneAfterTheOther)
{
    const cardgen::Script card = Card(101, cardgen::Wall(2019, 4, 1, 22));
    std::string expected;
    {
        TestDb reference;
        ZZ_REQUIRE_TEST_DB(reference);
        DbConnection r;
        ASSERT_TRUE(r.open(reference.connectionString(), DbEngine::PostgreSql));
        ASSERT_NO_FATAL_FAILURE(Masters(r));
        const qint32 id = OlderTrip(r);
        ASSERT_GT(Import(*Server(reference), card), 0);
        ASSERT_TRUE(Recalculate(r, id)) << dialogs->messages().join(u'|').toStdString();
        expected = SharedRowsOf(r);
    }
    ASSERT_EQ(QString::fromStdString(expected).count(QStringLiteral("WorkingMng ")), 2);
    ASSERT_NO_FATAL_FAILURE(Prepare());
    const qint32 id = OlderTrip(db);
    const std::unique_ptr<ImportServer> server = Server(tdb);
    EXPECT_TRUE(WhileImportCommits(
        *server, card, [&](DbConnection& own) { return Recalculate(own, id); }, QLatin1String(GetParam().hold)))
        << dialogs->messages().join(u'|').toStdString();
    EXPECT_TRUE(dialogs->entries.isEmpty()) << dialogs->messages().join(u'|').toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT LockFlag FROM General WHERE ID=?"), {id}), 3);
    EXPECT_EQ(SharedRowsOf(db), expected);
}

// The trip list's deletion of vehicle 101's and driver 201's trip of 1 and 2 April while the
// import registers the same vehicle's and driver's card of 2 April: the 2nd stays a working day
// of the card registered meanwhile, and its days and tolls stay in the month.
TEST_P(WriterBesideImport, DeletionGivesWhatTheTwoGiveOneAfterTheOther)
{
    const cardgen::Script first = Card(101, cardgen::Wall(2019, 4, 1, 22));
    const cardgen::Script second = Card(101, cardgen::Wall(2019, 4, 2, 6));
    TripDeletionFlags flags;
    flags.HasWorkingMng = true;
    std::string expected;
    {
        TestDb reference;
        ZZ_REQUIRE_TEST_DB(reference);
        DbConnection r;
        ASSERT_TRUE(r.open(reference.connectionString(), DbEngine::PostgreSql));
        ASSERT_NO_FATAL_FAILURE(Masters(r));
        const qint32 id = Import(*Server(reference), first);
        ASSERT_GT(id, 0);
        ASSERT_GT(Import(*Server(reference), second), 0);
        TripDeletion deletion(r, flags);
        ASSERT_TRUE(deletion.DeleteTrips({Deleted(r, id)})) << dialogs->messages().join(u'|').toStdString();
        expected = SharedRowsOf(r);
    }
    ASSERT_EQ(QString::fromStdString(expected).count(QStringLiteral("WorkingMng ")), 1);
    ASSERT_NO_FATAL_FAILURE(Prepare());
    const qint32 id = Import(*Server(tdb), first);
    ASSERT_GT(id, 0);
    const DeletedTrip trip = Deleted(db, id);
    const std::unique_ptr<ImportServer> server = Server(tdb);
    EXPECT_TRUE(WhileImportCommits(
        *server, second,
        [&](DbConnection& own) {
            TripDeletion deletion(own, flags);
            return deletion.DeleteTrips({trip});
        },
        QLatin1String(GetParam().hold)))
        << dialogs->messages().join(u'|').toStdString();
    EXPECT_TRUE(dialogs->entries.isEmpty()) << dialogs->messages().join(u'|').toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General")), 1);
    EXPECT_EQ(SharedRowsOf(db), expected);
}

const BesideCase kBesideCases[] = {
    {"AtItsCommit", "", false, ""},
    {"AfterTheMonthCosts", "TruckCostJisseki", false, ""},
    {"AfterAWorkingDay", "WorkingMng", false, ""},
    {"AfterTheVehicleCalendar", "TruckCalendar", false, ""},
    {"AfterTheDriverCalendar", "DrvCalendar", false, ""},
    {"RepeatableReadAtItsCommit", "", false, "repeatable read"},
    {"OldDatabaseAtItsCommit", "", true, ""},
    {"OldDatabaseAfterAWorkingDay", "WorkingMng", true, ""},
    {"OldDatabaseRepeatableReadAtItsCommit", "", true, "repeatable read"},
    {"OldDatabaseRepeatableReadAfterTheVehicleCalendar", "TruckCalendar", true, "repeatable read"},
};
INSTANTIATE_TEST_SUITE_P(Meetings, WriterBesideImport, ::testing::ValuesIn(kBesideCases),
                         [](const ::testing::TestParamInfo<BesideCase>& info) { return std::string(info.param.name); });

// A deletion of 250 trips from the list, more than one statement's chunk of 200: driver 201's
// trip of 3 April on vehicle 102 in the first chunk, vehicle 101's trip of 1 and 2 April in the
// second, beside the import of vehicle 101's and driver 201's card of 10 and 11 April caught
// after it has changed the month's cost total. The deletion gathers the shared rows of all its
// chunks and takes them once in the one order (vehicle 101's month costs before driver 201's
// calendar), so it waits for the import rather than holding the driver's calendar the import
// needs next: neither is given up, and the month holds the second trip only.
TEST_F(RowsSharedWithImportTest, ADeletionOfMoreTripsThanAChunkTakesTheSharedRowsOnceInTheOneOrder)
{
    ImportServer first(tdb, QCoreApplication::applicationDirPath() + QStringLiteral("/KVX"));
    IniFile(first.settingsFile()).write(QStringLiteral("AllUser\\RegDlent\\Login"), QStringLiteral("SysVer"), QStringLiteral("5"));
    const qint32 id = Import(first, Card(101, cardgen::Wall(2019, 4, 1, 22)));
    ASSERT_GT(id, 0);
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO General (ID,TruckID,StartTime,EndTime,flgOrvane,REC_DelFlag) VALUES "
                                          "(9000,102,'2019-04-03 08:00','2019-04-03 17:00',0,0)")));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO DriversOfOp (GeneralID,DriverID) VALUES (9000,201)")));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO General (ID,TruckID,StartTime,EndTime,flgOrvane,REC_DelFlag) "
                                          "SELECT 10000+g,300+g,'2019-03-05 08:00','2019-03-05 17:00',0,0 "
                                          "FROM generate_series(1,248) g")));

    DbReader g = db.query(QStringLiteral("SELECT StartTime, EndTime FROM General WHERE ID=?"), {id});
    ASSERT_TRUE(g.ok() && g.next());
    const DeletedTrip imported{id, 101, 0, NzDate(g.value(0)), NzDate(g.value(1))};
    g.close();
    std::vector<DeletedTrip> trips{{9000, 102, 0, QDateTime(QDate(2019, 4, 3), QTime(8, 0)), QDateTime(QDate(2019, 4, 3), QTime(17, 0))}};
    for (int n = 1; n <= 248; ++n) {
        trips.push_back({10000 + n, 300 + n, 0, QDateTime(QDate(2019, 3, 5), QTime(8, 0)), QDateTime(QDate(2019, 3, 5), QTime(17, 0))});
        if (n == 210)
            trips.push_back(imported);
    }
    ASSERT_EQ(trips.size(), 250u);

    TripDeletionFlags flags;
    flags.HasWorkingMng = true;
    ImportServer second(tdb, QCoreApplication::applicationDirPath() + QStringLiteral("/KVX"));
    IniFile(second.settingsFile()).write(QStringLiteral("AllUser\\RegDlent\\Login"), QStringLiteral("SysVer"), QStringLiteral("5"));
    EXPECT_TRUE(WhileImportCommits(
        second, Card(101, cardgen::Wall(2019, 4, 10, 22)),
        [&](DbConnection& own) {
            TripDeletion deletion(own, flags);
            return deletion.DeleteTrips(trips);
        },
        QStringLiteral("TruckCostJisseki")))
        << dialogs->messages().join(u'|').toStdString();
    EXPECT_TRUE(dialogs->entries.isEmpty()) << dialogs->messages().join(u'|').toStdString();

    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General")), 1);
    for (const char* table : {"TruckCalendar", "DrvCalendar"}) {
        SCOPED_TRACE(table);
        const QString row = QStringLiteral(" FROM %1 WHERE Years='2019-04-01' AND ID IN (101,201)").arg(QLatin1String(table));
        EXPECT_EQ(Count(QStringLiteral("SELECT COALESCE(D1,0) + COALESCE(D2,0) + COALESCE(D3,0)") + row), 0);
        EXPECT_EQ(Count(QStringLiteral("SELECT D10 + D11") + row), 2);
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM WorkingMng WHERE DriverID=201 AND WorkDate<'2019-04-05'")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM WorkingMng WHERE DriverID=201 AND WorkDate>'2019-04-05'")), 2);
    const qint64 tolls = Count(QStringLiteral("SELECT SUM(Kingaku) FROM TruckCost WHERE VehicleID=101 AND REC_DelFlag=0"));
    EXPECT_GT(tolls, 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT Cost2 FROM TruckCostJisseki WHERE VehicleID=101 AND VDate='2019-04-01'")), tolls);
}

// The recalculation's write-back of a trip has written its General row and is about to write the
// trip's speed bands when the trip list's deletion of the same trip starts: the deletion takes
// General first, as the write-back does, so it waits for the write-back rather than holding the
// speed bands the write-back needs next; the write-back commits, then the deletion removes the
// trip.
TEST_F(RowsSharedWithImportTest, WriteBackAndDeletionOfOneTripTakeItsTablesInOneOrder)
{
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO General (ID,TruckID,StartTime,EndTime,flgOrvane,REC_DelFlag,LockFlag) VALUES "
                                          "(9100,101,'2019-04-03 08:00','2019-04-03 17:00',0,0,3)")));
    for (const char* table : {"CruisingSpeed", "RevValue", "PeakOfRev"})
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO %1 (GeneralID) VALUES (9100)").arg(QLatin1String(table))));
    DbConnection writer;
    ASSERT_TRUE(writer.open(tdb.connectionString(), DbEngine::PostgreSql));
    ASSERT_TRUE(writer.beginTransaction());
    RecalcSettings settings;
    GeneralData header;
    header.ID = 9100;
    header.TruckID = 101;
    header.LockFlag = 3;
    ASSERT_TRUE(UpdateGeneralRow(writer, settings, header)) << writer.lastError().toStdString();

    bool deleted = false;
    const QString connection = tdb.connectionString();
    std::thread deletion([&] {
        DbConnection own;
        if (!own.open(connection, DbEngine::PostgreSql))
            return;
        TripDeletion d(own, TripDeletionFlags{});
        deleted = d.DeleteTrips({{9100, 101, 0, QDateTime(QDate(2019, 4, 3), QTime(8, 0)), QDateTime(QDate(2019, 4, 3), QTime(17, 0))}});
    });
    const bool waited = WaitUntil([&] { return SessionsWaitingForLock(db) == 1; });
    const bool bands = UpdateCruisingSpeedRow(writer, 9100, SpeedBandArray{}) && UpdateRevValueRow(writer, 9100, RevBandArray{});
    const QString why = writer.lastError();
    const bool committed = bands && writer.commit();
    if (writer.inTransaction())
        writer.rollback();
    ShowPendingWriteBackFailure();
    deletion.join();
    ASSERT_TRUE(waited);
    EXPECT_TRUE(bands) << why.toStdString() << dialogs->messages().join(u'|').toStdString();
    EXPECT_TRUE(committed);
    EXPECT_TRUE(deleted) << dialogs->messages().join(u'|').toStdString();
    for (const char* table : {"General WHERE ID", "CruisingSpeed WHERE GeneralID", "RevValue WHERE GeneralID"})
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1=9100").arg(QLatin1String(table))), 0) << table;
}

} // namespace
