// A database made before this system's additions (no unique keys on the shared rows, no
// OpData.Holes), holding rows of earlier imports with the duplicates the writers of that time
// left: opened by a program, it gets the column and the keys, its duplicates merged without
// losing what either row held; opened by a clerk who may not change tables, its duplicates are
// merged all the same, the administrator is told what is missing, and two writers adding the
// same month row at once still make one row.
#include "core/DatabaseServices.h"
#include "core/LockedRows.h"
#include "core/SchemaCheck.h"
#include "core/SharedRowsSchema.h"
#include "core/ValueConverters.h"
#include "coregui/ScriptedDialogService.h"
#include "support/LockWaits.h"
#include "support/OldDatabase.h"
#include "support/TestDb.h"

#include <QDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

class OldDatabaseTest : public OldDatabaseFixture {
protected:
    // Three card trips of driver 201 registered earlier (vehicles 101 and 102 on 3 February,
    // 101 again on the 10th), one deleted since and one logger trip, which mark no calendar;
    // and the shared rows as the writers of that time left them: the driver's February in three
    // rows (the first of them with the office's mark on the 5th and a day of a trip purged since),
    // vehicle 101's February in two rows that both lost the 3rd, the working day of the 3rd twice
    // (the office's times in the older row), and the month costs twice, behind their cost lines.
    void SeedEarlierImports()
    {
        Exec(QStringLiteral("INSERT INTO General (ID,TruckID,StartTime,EndTime,flgOrvane,REC_DelFlag) VALUES "
                            "(1,101,'2024-02-03 08:00','2024-02-03 17:00',0,0),(2,102,'2024-02-03 18:00','2024-02-03 22:00',1,0),"
                            "(3,101,'2024-02-10 08:00','2024-02-10 17:00',0,0),(4,101,'2024-02-12 08:00','2024-02-12 17:00',0,1),"
                            "(5,101,'2024-02-14 08:00','2024-02-14 17:00',100,0)"));
        Exec(QStringLiteral("INSERT INTO DriversOfOp (GeneralID,DriverID) VALUES (1,201),(2,201),(3,201),(4,201),(5,201)"));
        Exec(QStringLiteral("INSERT INTO DrvCalendar (ID,Years,D3,D10,D20,MD5,Kadou,REC_NewDate) VALUES "
                            "(201,'2024-02-01',2,1,1,1,4,'2024-02-03'),(201,'2024-02-01',2,1,0,0,2,'2024-02-04'),"
                            "(201,'2024-02-01',0,1,0,0,1,'2024-02-10'),(201,'2024-01-01',0,0,0,0,0,'2024-01-05')"));
        Exec(QStringLiteral("INSERT INTO TruckCalendar (ID,Years,D10,Kadou,REC_NewDate) VALUES "
                            "(101,'2024-02-01',1,1,'2024-02-03'),(101,'2024-02-01',1,1,'2024-02-10')"));
        Exec(QStringLiteral("INSERT INTO WorkingMng (BelongID,DriverID,WorkDate,WorkKind,StartTime,EndTime,REC_NewDate) VALUES "
                            "(1,201,'2024-02-03',0,'08:00','17:30','2024-02-03'),(1,201,'2024-02-03',0,'','','2024-02-04')"));
        Exec(QStringLiteral("INSERT INTO TruckCost (VehicleID,Date,Kubun,SubKubun,Quantity,Kingaku,GeneralID,REC_DelFlag) VALUES "
                            "(101,'2024-02-03',2,47,1,1200,1,0),(101,'2024-02-10',2,47,1,850,3,0),(101,'2024-02-20',5,0,2,300,0,0)"));
        Exec(QStringLiteral("INSERT INTO TruckCostJisseki (VehicleID,VDate,Quantity2,Cost2,Quantity5,Cost5,REC_NewDate) VALUES "
                            "(101,'2024-02-01',1,1200,2,300,'2024-02-03'),(101,'2024-02-01',1,850,0,0,'2024-02-10')"));
    }

    // What the merge makes of them: every day the trips and the office marked, once.
    void ExpectMerged()
    {
        EXPECT_EQ(Text(QStringLiteral("SELECT Years,D3,D5,D10,D12,D14,D20,MD5,Kadou FROM DrvCalendar WHERE ID=201 ORDER BY Years")),
                  QStringLiteral("2024/01/01|0|0|0|0|0|0|0|0/2024/02/01|2|0|1|0|0|1|1|4"));
        EXPECT_EQ(Text(QStringLiteral("SELECT D3,D10,Kadou FROM TruckCalendar WHERE ID=101")), QStringLiteral("1|1|2"));
        EXPECT_EQ(Text(QStringLiteral("SELECT WorkKind,StartTime,EndTime FROM WorkingMng")), QStringLiteral("0|08:00|17:30"));
        EXPECT_EQ(Text(QStringLiteral("SELECT Quantity2,Cost2,Quantity5,Cost5 FROM TruckCostJisseki")), QStringLiteral("2|2050|2|300"));
        EXPECT_EQ(Text(QStringLiteral("SELECT REC_NewDate FROM DrvCalendar WHERE Years='2024-02-01'")),
                  QStringLiteral("2024/02/03"));
    }
};

TEST_F(OldDatabaseTest, OpeningTheDatabaseMergesTheDuplicatesAndAddsTheColumnAndTheKeys)
{
    SeedEarlierImports();
    const SharedRowsUpgrade up = UpgradeSharedRows(db);
    EXPECT_TRUE(up.Missing.isEmpty()) << up.notice().toStdString();
    EXPECT_TRUE(up.HolesColumn);
    EXPECT_EQ(up.MergedKeys, 4);
    EXPECT_EQ(up.Added, (QStringList{QStringLiteral("OpData.Holes"), QStringLiteral("TruckCostJisseki(VehicleID,VDate)"),
                                     QStringLiteral("WorkingMng(BelongID,DriverID,WorkDate)"),
                                     QStringLiteral("TruckCalendar(ID,Years)"), QStringLiteral("DrvCalendar(ID,Years)")}));
    ExpectMerged();
    EXPECT_EQ(CountColumns(db, QStringLiteral("OpData"), {QStringLiteral("Holes")}), 1);
    for (const SharedRowsTable& t : SharedRowsTables())
        EXPECT_TRUE(HasUniqueKey(db, t.Table, t.Key)) << t.Table.toStdString();
    // The key holds: a second row of a month is refused by the database itself.
    EXPECT_FALSE(db.execute(QStringLiteral("INSERT INTO DrvCalendar (ID,Years) VALUES (201,'2024-02-01')")));

    // Opened again, there is nothing to do.
    const SharedRowsUpgrade again = UpgradeSharedRows(db);
    EXPECT_TRUE(again.Added.isEmpty());
    EXPECT_TRUE(again.Missing.isEmpty());
    EXPECT_EQ(again.MergedKeys, 0);
}

// The analysis program's schema check brings it in too; a clerk's login is told what is missing.
TEST_F(OldDatabaseTest, AClerkWhoMayNotChangeTablesGetsTheRowsMergedAndIsToldWhatIsMissing)
{
    SeedEarlierImports();
    ClerkRole clerk(tdb, db);
    ASSERT_NO_FATAL_FAILURE(clerk.create());
    DbConnection clerkDb;
    ASSERT_TRUE(clerkDb.open(clerk.connectionString(), DbEngine::PostgreSql)) << clerkDb.lastError().toStdString();

    ScopedDialogService dialogs;
    SchemaCheckPaths paths;
    paths.ProgramFolder = TestDb::scratchDir() + u'/' + tdb.name();
    paths.CommonAppDataDir = paths.ProgramFolder;
    QDir().mkpath(paths.ProgramFolder);
    LoginInfo login;
    FeatureFlags flags;
    CheckDatabase(clerkDb, login, flags, paths);
    clerkDb.close();

    ExpectMerged();
    for (const SharedRowsTable& t : SharedRowsTables())
        EXPECT_FALSE(HasUniqueKey(db, t.Table, t.Key)) << t.Table.toStdString();
    ASSERT_EQ(dialogs->entries.size(), 1) << dialogs->messages().join(u'\n').toStdString();
    const ScriptedDialogService::Entry& told = dialogs->entries.front();
    EXPECT_EQ(told.icon, DialogIcon::Warning);
    for (const char* missing : {"OpData.Holes列（データベースの権限が足りないため", "TruckCostJisseki(VehicleID,VDate)の一意キー（",
                                "WorkingMng(BelongID,DriverID,WorkDate)の一意キー", "TruckCalendar(ID,Years)の一意キー",
                                "DrvCalendar(ID,Years)の一意キー", "管理者"})
        EXPECT_TRUE(told.text.contains(QString::fromUtf8(missing))) << missing << "\n" << told.text.toStdString();
    EXPECT_FALSE(told.text.contains(u'\n'));
}

// Two writers add the same month row at once on a table without its key, one of them binding
// the month as a date and the other as its midnight: the second waits for the first and then
// finds its row.
TEST_F(OldDatabaseTest, TwoWritersAddingOneMonthRowWithoutTheKeyMakeOneRow)
{
    const QVariant asMidnight = QDateTime(QDate(2024, 2, 1), QTime(0, 0), Qt::UTC);
    const QVariant asDate = QDate(2024, 2, 1);
    KeyedRow first(QStringLiteral("DrvCalendar"));
    first.key(QStringLiteral("ID"), 201).key(QStringLiteral("Years"), asMidnight).set(QStringLiteral("Kadou"), 0);
    KeyedRow second(QStringLiteral("DrvCalendar"));
    second.key(QStringLiteral("ID"), 201).key(QStringLiteral("Years"), asDate).set(QStringLiteral("Kadou"), 0);
    EXPECT_EQ(first.lockId(), second.lockId());

    // Watched from a session of its own: a transaction sees the activity as it first read it.
    DbConnection watch;
    ASSERT_TRUE(watch.open(tdb.connectionString(), DbEngine::PostgreSql));
    ASSERT_TRUE(db.beginTransaction());
    bool firstAdded = false;
    ASSERT_TRUE(InsertUnlessThere(db, first, &firstAdded)) << db.lastError().toStdString();
    EXPECT_TRUE(firstAdded);
    bool secondOk = false, secondAdded = true;
    QString secondError;
    std::thread other([&] {
        DbConnection odb;
        if (!odb.open(tdb.connectionString(), DbEngine::PostgreSql) || !odb.beginTransaction() ||
            !UseReadCommitted(odb)) {
            secondError = odb.lastError();
            return;
        }
        secondOk = InsertUnlessThere(odb, second, &secondAdded) && odb.commit();
        secondError = odb.lastError();
    });
    const bool met = WaitUntil([&] { return SessionsWaitingForLock(watch) == 1; });
    EXPECT_TRUE(db.commit());
    other.join();
    ASSERT_TRUE(met);
    EXPECT_TRUE(secondOk) << secondError.toStdString();
    EXPECT_FALSE(secondAdded);
    EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM DrvCalendar")), QStringLiteral("1"));
}

// Each column type of the four tables merged by its own rule: a month cost's quantity (real,
// which the driver reads back as text) comes with its amount (integer) from the row whose pair
// is the highest, amount first; the calendars' counts take the highest; the working day's typed
// times come together from the row that holds most of them; the kind and the deletion mark take
// the lowest; the stamps span the rows.
TEST_F(OldDatabaseTest, EachColumnIsMergedWithTheFiguresItBelongsTo)
{
    // Vehicle 7's February: kind 1 only the newer row holds in full, kind 3 only a quantity in
    // the newer row, kind 4 the same amount with two quantities, kind 5 the older row's amount
    // is the higher one with the lower quantity, kind 6 nowhere.
    Exec(QStringLiteral("INSERT INTO TruckCostJisseki (VehicleID,VDate,Quantity1,Cost1,Quantity3,Cost3,Quantity4,Cost4,"
                        "Quantity5,Cost5,REC_NewDate,REC_UpDate,REC_DelFlag) VALUES "
                        "(7,'2024-02-01',1,100,0,0,1,500,2,900,'2024-02-02','2024-02-05',1),"
                        "(7,'2024-02-01',55.5,8000,3.5,0,2,500,5,300,'2024-02-03','2024-02-04',0)"));
    Exec(QStringLiteral("INSERT INTO TruckCalendar (ID,Years,D1,D2,MD3,Kadou,REC_NewDate) VALUES "
                        "(7,'2024-02-01',1,0,0,1,'2024-02-02'),(7,'2024-02-01',0,2,1,2,'2024-02-03')"));
    // The office typed the day into the newer row; the older holds only a start.
    Exec(QStringLiteral("INSERT INTO WorkingMng (BelongID,DriverID,WorkDate,WorkKind,StartTime,EndTime,TotalTime,OverTime,REC_NewDate) "
                        "VALUES (1,201,'2024-02-03',2,'09:00','','','','2024-02-03'),"
                        "(1,201,'2024-02-03',0,'08:00','17:30','09:30','01:30','2024-02-04')"));
    const SharedRowsUpgrade up = UpgradeSharedRows(db);
    EXPECT_TRUE(up.Missing.isEmpty() && up.Postponed.isEmpty()) << up.notice().toStdString();
    EXPECT_EQ(up.MergedKeys, 3);

    const struct {
        const char* columns;
        const char* table;
        const char* merged;
    } cases[] = {
        {"Quantity1,Cost1", "TruckCostJisseki", "55.5|8000"},
        {"Quantity3,Cost3", "TruckCostJisseki", "3.5|0"},
        {"Quantity4,Cost4", "TruckCostJisseki", "2|500"},
        {"Quantity5,Cost5", "TruckCostJisseki", "2|900"},
        {"Quantity6,Cost6", "TruckCostJisseki", "0|0"},
        {"REC_NewDate,REC_UpDate,REC_DelFlag", "TruckCostJisseki", "2024/02/02|2024/02/05|0"},
        {"D1,D2,MD3,Kadou", "TruckCalendar", "1|2|1|3"},
        {"WorkKind,StartTime,EndTime,TotalTime,OverTime", "WorkingMng", "0|08:00|17:30|09:30|01:30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(c.columns), QLatin1String(c.table))),
                  QString::fromLatin1(c.merged))
            << c.columns;
}

} // namespace
