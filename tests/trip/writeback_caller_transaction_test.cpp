// A recalculation run inside a transaction of its caller's, on the real test database: its
// write-back joins that transaction (committed or rolled back with the caller's own change),
// a failing step leaves the rolling back to the caller, and the steps whose failure is ignored
// do not spoil the caller's transaction.
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/ValueConverters.h"
#include "fixtures/StoredTrip.h"
#include "support/TestDb.h"
#include "trip/RecalcOpData.h"
#include "trip/TripLoader.h"

#include <gtest/gtest.h>

namespace {

// Stores one trip with LockFlag 2 in the test database and loads it once into memory. The test
// then recalculates it for a series of cases, each inside a transaction that the test opens and
// ends itself. The caller's own Mileage change and the recalculation's LockFlag are read back
// afterwards, so both must share the same fate. The cases share one database, so their order
// matters.
class CallerTransactionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(testDb);
        ASSERT_TRUE(db.open(testDb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
        ASSERT_TRUE(WriteStoredDriver(db, 5, QStringLiteral("運転者A"), 11, QStringLiteral("第一"), nullptr));
        StoredTrip stored = SyntheticTrip(0, 1, false, QDateTime(QDate(2026, 5, 11), QTime(6, 0)));
        stored.LockFlag = 2;
        stored.DriverIDs = {5};
        QString error;
        id = WriteStoredTrip(db, stored, &error);
        ASSERT_GT(id, 0) << error.toStdString();
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO CruisingSpeed (GeneralID) VALUES (?)"), {id}));
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO RevValue (GeneralID) VALUES (?)"), {id}));
        // The ID has to be set before loading, because the header passed to LoadOpData is what
        // names the trip.
        trip.General.ID = id;
        ASSERT_TRUE(LoadOpData(db, TripLoadSettings{}, trip.General, trip.OpDataPages, trip.TripEvents, trip.TenkoRecords));
        settings.Preference.SpeedLimit = 8;
        settings.Preference.IdleStart = 1;
    }
    qint64 Number(const QString& sql) { return qint64(NzNumber(db.scalar(sql, {id}))); }

    TestDb testDb;
    // Declared after testDb, so it is destroyed before it: members are destroyed in reverse order.
    DbConnection db;
    ScopedDialogService dialogs;
    RecalcSettings settings;
    qint32 id = 0;
    TripRecords trip;
};

TEST_F(CallerTransactionTest, WriteBackJoinsTheCallersTransaction)
{
    struct Case {
        const char* name;
        const char* breakStep;   // statement that makes a step fail; empty: none
        bool workingMng, consumpFuel, temporaryStops;
        bool recalculated;       // RecalcOpData's answer
        bool callerCommits;
        // 3 only where the recalculation succeeds and the caller commits; otherwise the 2 set
        // before the transaction remains.
        qint64 lockFlag;         // stored afterwards
    } cases[] = {
        {"committed by the caller", "", false, false, false, true, true, 3},
        {"rolled back by the caller", "", false, false, false, true, false, 2},
        {"failing step", "DROP TABLE WorkingMng", true, false, false, false, false, 2},
        {"ignored fuel copy", "DROP TABLE ConsumpFuel", false, true, false, true, true, 3},
        {"ignored stop places", "ALTER TABLE Places DROP COLUMN H_USR_01", false, false, true, true, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what an earlier committed case left behind (LockFlag 3, Mileage 2).
        ASSERT_TRUE(db.execute(QStringLiteral("UPDATE General SET LockFlag=2, Mileage=1 WHERE ID=?"), {id}));
        if (*c.breakStep) {
            // Runs before the transaction begins, so the caller's rollback does not restore the
            // table or column. Later cases must therefore keep the matching flag off, as those
            // after the WorkingMng drop do.
            ASSERT_TRUE(db.execute(QString::fromLatin1(c.breakStep)));
        }
        settings.HasWorkingMng = c.workingMng;
        settings.HasConsumpFuel = c.consumpFuel;
        settings.UseTemporarilyStop = c.temporaryStops;
        GeneralData header = trip.General;
        header.LockFlag = 2;
        EventDataArray events = trip.TripEvents;

        ASSERT_TRUE(db.beginTransaction());
        ASSERT_TRUE(db.execute(QStringLiteral("UPDATE General SET Mileage=2 WHERE ID=?"), {id}));
        EXPECT_EQ(RecalcOpData(db, settings, header, trip.OpDataPages, events), c.recalculated);
        // Holds for the failing step too: RecalcOpData returns false but must leave the
        // transaction open for the caller to end.
        EXPECT_TRUE(db.inTransaction());
        // PostgreSQL turns the commit of an aborted transaction into a rollback, so the stored
        // values below are the real proof that an ignored failure did no harm.
        if (c.callerCommits)
            EXPECT_TRUE(db.commit()) << db.lastError().toStdString();
        else
            EXPECT_TRUE(db.rollback());
        EXPECT_EQ(Number(QStringLiteral("SELECT LockFlag FROM General WHERE ID=?")), c.lockFlag);
        EXPECT_EQ(Number(QStringLiteral("SELECT Mileage FROM General WHERE ID=?")), c.callerCommits ? 2 : 1);
        if (!c.recalculated) {
            EXPECT_EQ(header.LockFlag, 2);
        }
        dialogs->entries.clear();
    }
}

} // namespace
