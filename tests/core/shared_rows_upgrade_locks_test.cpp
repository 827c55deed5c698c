// Bringing an older database up to date beside the writers of the other program: a start never
// waits behind another program's transaction (it looks before it locks, locks only to merge or
// to add a key it may add, and then waits briefly only), and never deadlocks a writer that holds
// a row. And every writer's connection waits on a lock for less than its command time-out, so a
// lock held by another program is told as such.
#include "core/DbFailure.h"
#include "core/SharedRowsSchema.h"
#include "core/ValueConverters.h"
#include "support/LockWaits.h"
#include "support/OldDatabase.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

const QString kBusyText = QStringLiteral("ほかの処理が同じデータを使用中のため、処理を中止しました。もう一度実行してください。");

class UpgradeBesideWritersTest : public OldDatabaseFixture {
protected:
    // A writer of the other program inside its transaction: it has added a row to each of the
    // four tables (as an import does before its COMMIT) and holds them to its end.
    static void HoldAllFour(DbConnection& writer)
    {
        ASSERT_TRUE(writer.beginTransaction());
        for (const char* sql : {"INSERT INTO TruckCostJisseki (VehicleID,VDate) VALUES (8,'2024-03-01')",
                                "INSERT INTO WorkingMng (BelongID,DriverID,WorkDate) VALUES (1,208,'2024-03-01')",
                                "INSERT INTO TruckCalendar (ID,Years) VALUES (8,'2024-03-01')",
                                "INSERT INTO DrvCalendar (ID,Years) VALUES (208,'2024-03-01')"})
            ASSERT_TRUE(writer.execute(QString::fromLatin1(sql))) << sql << ": " << writer.lastError().toStdString();
    }
};

// The clerk's login may never add the keys. On a database without duplicates its start locks
// nothing: started while another program's transaction holds rows of all four tables, it goes
// on at once and tells what is missing for want of the right, not for a wait.
TEST_F(UpgradeBesideWritersTest, AClerksStartLocksNothingWhenThereIsNothingToMerge)
{
    ClerkRole clerk(tdb, db);
    ASSERT_NO_FATAL_FAILURE(clerk.create());
    Exec(db, QStringLiteral("INSERT INTO DrvCalendar (ID,Years,D1,Kadou) VALUES (201,'2024-02-01',1,1)"));
    DbConnection writer, clerkDb;
    ASSERT_TRUE(writer.open(tdb.connectionString(), DbEngine::PostgreSql));
    ASSERT_NO_FATAL_FAILURE(HoldAllFour(writer));
    ASSERT_TRUE(clerkDb.open(clerk.connectionString(), DbEngine::PostgreSql)) << clerkDb.lastError().toStdString();
    // Bounded for the test: a start that queued behind the writer would give up here.
    clerkDb.setCommandTimeout(10);

    const SharedRowsUpgrade up = UpgradeSharedRows(clerkDb);
    EXPECT_TRUE(writer.inTransaction());
    EXPECT_TRUE(up.Postponed.isEmpty()) << up.notice().toStdString();
    ASSERT_EQ(up.Missing.size(), 5) << up.notice().toStdString();
    for (const QString& m : up.Missing)
        EXPECT_TRUE(m.contains(QStringLiteral("データベースの権限が足りないため"))) << m.toStdString();
    EXPECT_TRUE(writer.commit());
}

// Duplicates to merge while another program's transaction holds one of the tables: the start
// waits for that table briefly only and goes on (the other tables merged and keyed), tells the
// administrator that the table is left for a later start, and the next start does it.
TEST_F(UpgradeBesideWritersTest, ATableAnotherProgramHoldsIsLeftForTheNextStart)
{
    Exec(db, QStringLiteral("INSERT INTO DrvCalendar (ID,Years,D1,Kadou,REC_NewDate) VALUES "
                            "(201,'2024-02-01',1,1,'2024-02-01'),(201,'2024-02-01',0,0,'2024-02-02')"));
    Exec(db, QStringLiteral("INSERT INTO TruckCalendar (ID,Years,D1,Kadou,REC_NewDate) VALUES "
                            "(101,'2024-02-01',1,1,'2024-02-01'),(101,'2024-02-01',1,1,'2024-02-02')"));
    DbConnection writer;
    ASSERT_TRUE(writer.open(tdb.connectionString(), DbEngine::PostgreSql));
    ASSERT_TRUE(writer.beginTransaction());
    Exec(writer, QStringLiteral("INSERT INTO DrvCalendar (ID,Years) VALUES (208,'2024-03-01')"));

    const SharedRowsUpgrade up = UpgradeSharedRows(db);
    EXPECT_TRUE(writer.inTransaction());
    EXPECT_EQ(up.Postponed, QStringList{QStringLiteral("DrvCalendar(ID,Years)")});
    EXPECT_TRUE(up.Missing.isEmpty()) << up.notice().toStdString();
    EXPECT_TRUE(up.notice().contains(QStringLiteral("次回の起動時に行います：DrvCalendar(ID,Years)"))) << up.notice().toStdString();
    EXPECT_TRUE(HasUniqueKey(db, QStringLiteral("TruckCalendar"), {QStringLiteral("ID"), QStringLiteral("Years")}));
    EXPECT_FALSE(HasUniqueKey(db, QStringLiteral("DrvCalendar"), {QStringLiteral("ID"), QStringLiteral("Years")}));
    EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM TruckCalendar")), QStringLiteral("1"));
    EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM DrvCalendar")), QStringLiteral("2"));
    ASSERT_TRUE(writer.commit());

    const SharedRowsUpgrade next = UpgradeSharedRows(db);
    EXPECT_TRUE(next.notice().isEmpty()) << next.notice().toStdString();
    EXPECT_EQ(next.Added, QStringList{QStringLiteral("DrvCalendar(ID,Years)")});
    EXPECT_EQ(Text(QStringLiteral("SELECT ID,D1,Kadou FROM DrvCalendar ORDER BY ID")), QStringLiteral("201|1|1/208|0|0"));
}

// A writer holds a month row (SELECT … FOR UPDATE, the first step of a recount) when the other
// program starts on a database with that month twice; the writer then writes the row and
// commits. The start waits for it and merges what it wrote; neither is given up as a deadlock.
TEST_F(UpgradeBesideWritersTest, AWriterHoldingARowWhenTheOtherProgramStartsIsNotDeadlocked)
{
    Exec(db, QStringLiteral("INSERT INTO TruckCostJisseki (VehicleID,VDate,Quantity2,Cost2,REC_NewDate) VALUES "
                            "(101,'2024-02-01',1,1200,'2024-02-03'),(101,'2024-02-01',1,850,'2024-02-10')"));
    DbConnection writer, watch;
    ASSERT_TRUE(writer.open(tdb.connectionString(), DbEngine::PostgreSql));
    ASSERT_TRUE(watch.open(tdb.connectionString(), DbEngine::PostgreSql));
    ASSERT_TRUE(writer.beginTransaction());
    ASSERT_TRUE(writer.execute(QStringLiteral("SELECT Cost2 FROM TruckCostJisseki WHERE VehicleID=101 AND Cost2=850 FOR UPDATE")));

    SharedRowsUpgrade up;
    const QString connection = tdb.connectionString();
    std::thread start([&] {
        DbConnection other;
        // The start is not the one the database would give up: the writer would be.
        if (other.open(connection, DbEngine::PostgreSql) && other.execute(QStringLiteral("SET deadlock_timeout = '60s'")))
            up = UpgradeSharedRows(other);
    });
    const bool waited = WaitUntil([&] { return SessionsWaitingForLock(watch) == 1; });
    const bool wrote = writer.execute(
        QStringLiteral("UPDATE TruckCostJisseki SET Quantity2=3,Cost2=3000 WHERE VehicleID=101 AND Cost2=850"));
    const QString why = writer.lastError();
    const bool committed = wrote && writer.commit();
    if (!committed && writer.inTransaction())
        writer.rollback();
    start.join();
    ASSERT_TRUE(waited);
    EXPECT_TRUE(wrote) << why.toStdString();
    EXPECT_TRUE(committed);
    EXPECT_TRUE(up.Missing.isEmpty() && up.Postponed.isEmpty()) << up.notice().toStdString();
    EXPECT_TRUE(up.Added.contains(QStringLiteral("TruckCostJisseki(VehicleID,VDate)")));
    EXPECT_EQ(Text(QStringLiteral("SELECT Quantity2,Cost2 FROM TruckCostJisseki")), QStringLiteral("3|3000"));
}

// The connection's own lock wait, as both programs open it: below the command time-out, so a
// row another session holds longer ends the statement as 55P03 and is told as the other
// program's use of the data, not as a time-out. No lock_timeout of the server's own.
TEST_F(UpgradeBesideWritersTest, ALockHeldLongerThanTheLockWaitIsToldAsAnotherProgramsUse)
{
    qunsetenv("ZZ_DB_LOCK_WAIT_MS");
    EXPECT_EQ(Text(QStringLiteral("SELECT current_setting('lock_timeout'),current_setting('statement_timeout')")),
              QStringLiteral("1min|3min"));
    Exec(db, QStringLiteral("INSERT INTO DrvCalendar (ID,Years,D1) VALUES (201,'2024-02-01',1)"));
    DbConnection holder;
    ASSERT_TRUE(holder.open(tdb.connectionString(), DbEngine::PostgreSql));
    ASSERT_TRUE(holder.beginTransaction());
    Exec(holder, QStringLiteral("SELECT D1 FROM DrvCalendar WHERE ID=201 FOR UPDATE"));

    // The same rule for a shorter command time-out, so that the test waits seconds.
    db.setCommandTimeout(3);
    EXPECT_EQ(db.lockWaitMs(), 2000);
    EXPECT_FALSE(db.execute(QStringLiteral("UPDATE DrvCalendar SET D1=2 WHERE ID=201")));
    EXPECT_EQ(db.lastSqlState(), QStringLiteral("55P03")) << db.lastError().toStdString();
    EXPECT_FALSE(db.lastErrorWasTimeout());
    EXPECT_EQ(db.lastFailureReason(), kBusyText);
    EXPECT_TRUE(holder.rollback());
    db.setCommandTimeout(180);
    EXPECT_EQ(db.lockWaitMs(), 60000);
}

} // namespace
