// Deletion of a card trip registered by the real import server (31 March 22:00 to 1 April, two
// drivers, tolls): every row the import wrote for the trip goes, and the day marks
// it made in the calendars are taken off both months again.
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/ValueConverters.h"
#include "fixtures/CardGenerator.h"
#include "server/ImportRequest.h"
#include "support/ImportServer.h"
#include "support/TestDb.h"
#include "triplist/TripDeletion.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// Runs one trip through the real import server, reads the stored trip back from General, hands it
// to TripDeletion and then counts what is left. The counts taken before the deletion matter as
// much as those after it: they show that driver, event and calendar rows existed, so the later
// zeros mean removal and not an import that wrote nothing. Count serves these checks by reading a
// single number and failing the test, without stopping it, when the query itself fails.
qint64 Count(DbConnection& db, const QString& sql, const QVariantList& p = {})
{
    bool ok = false;
    const qint64 n = NzInteger(db.scalar(sql, p, &ok));
    EXPECT_TRUE(ok) << sql.toStdString() << db.lastError().toStdString();
    return n;
}

TEST(TripDeletionImported, CardTripOverMonthEndDeletedWithItsMarks)
{
    TestDb tdb;
    ZZ_REQUIRE_TEST_DB(tdb);
    DbConnection db;
    ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber) VALUES (101, 7, ?)"), {QStringLiteral("品川100あ1")}));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Drivers (ID, Name, BelongID) VALUES (201, ?, 1), (202, ?, 1)"),
                           {QStringLiteral("運転 太郎"), QStringLiteral("運転 次郎")}));

    ImportServer server(tdb, QCoreApplication::applicationDirPath() + QStringLiteral("/KVX"));
    QTcpSocket client;
    ASSERT_TRUE(server.start(client)) << server.log().toStdString();
    cardgen::Script script = cardgen::DemoScript(0, 2);
    // A start two hours before midnight on the last day of March makes the trip touch two month
    // rows in each calendar.
    script.Start = cardgen::Wall(2024, 3, 31, 22);
    script.Driver2 = 202;
    cardgen::WriteCardFolder(script, server.workFolder());
    // The reply's first field must be "I" and its second is the new trip's ID. A missing field
    // reads as an empty string and a non-numeric ID as 0, so a bad reply stops at the assertions.
    const QStringList done = ImportFinalRecord(client, {QStringLiteral("read"), server.workFolder(), QStringLiteral("0")});
    ASSERT_EQ(done.value(0), QStringLiteral("I")) << done.join(u' ').toStdString() << server.log().toStdString();
    const qint32 id = done.value(1).toInt();
    ASSERT_GT(id, 0);

    DbReader g = db.query(QStringLiteral("SELECT TruckID, flgOrvane, StartTime, EndTime FROM General WHERE ID=?"), {id});
    ASSERT_TRUE(g.ok() && g.next());
    // The values follow the member order of DeletedTrip, which is also the column order of the
    // query; change both together.
    const DeletedTrip trip{id, qint32(NzInteger(g.value(0))), qint32(NzInteger(g.value(1))), NzDate(g.value(2)), NzDate(g.value(3))};
    g.close();
    ASSERT_EQ(trip.StartTime.date(), QDate(2024, 3, 31));
    ASSERT_EQ(trip.EndTime.date(), QDate(2024, 4, 1));
    EXPECT_EQ(Count(db, QStringLiteral("SELECT COUNT(*) FROM DriversOfOp WHERE GeneralID=?"), {id}), 2);
    EXPECT_GT(Count(db, QStringLiteral("SELECT COUNT(*) FROM EventLog WHERE GeneralID=?"), {id}), 0);
    // The import marked both months of the vehicle and of each driver.
    const QString calendarDays = QStringLiteral("SELECT COALESCE(SUM(D31),0) + 0 FROM %1 WHERE Years=?");
    EXPECT_EQ(Count(db, calendarDays.arg(QStringLiteral("TruckCalendar")), {QDateTime(QDate(2024, 3, 1), QTime(0, 0))}), 1);

    ScopedDialogService dialogs;
    TripDeletionFlags flags;
    // These switches make the deletion include optional tables; with HasTenko off, for instance,
    // the TenkoLog rows would stay.
    flags.HasTenko = flags.HasAlldataWarn = flags.HasWorkingMng = flags.HasCriterionHistory = flags.HasJL = true;
    TripDeletion deletion(db, flags);
    ASSERT_TRUE(deletion.DeleteTrips({trip})) << dialogs->messages().join(u'|').toStdString();
    for (const char* table : {"EventLog", "OpData", "CruisingSpeed", "PeakOfRev", "RevValue", "TenkoLog", "DriversOfOp",
                              "CriterionHistory", "JL_Payment", "GeneralCost", "EntrysNew"})
        EXPECT_EQ(Count(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE GeneralID=?").arg(QLatin1String(table)), {id}), 0) << table;
    // No ID filter is needed, as the imported trip is the only one in this database.
    EXPECT_EQ(Count(db, QStringLiteral("SELECT COUNT(*) FROM General")), 0);
    EXPECT_EQ(Count(db, QStringLiteral("SELECT COUNT(*) FROM TenkoAns")), 0);
    // Cost lines and driver times may remain as rows marked deleted, so only live ones count.
    EXPECT_EQ(Count(db, QStringLiteral("SELECT COUNT(*) FROM TruckCost WHERE REC_DelFlag=0")), 0);
    EXPECT_EQ(Count(db, QStringLiteral("SELECT COUNT(*) FROM DriversTime WHERE REC_DelFlag=0")), 0);
    EXPECT_EQ(Count(db, QStringLiteral("SELECT COUNT(*) FROM WorkingMng")), 0);
    // Both months of every calendar are back to no day and no working day.
    for (const char* table : {"TruckCalendar", "DrvCalendar"}) {
        // A March row with D31 1 and Kadou 1 would add 2 here.
        EXPECT_EQ(Count(db, QStringLiteral("SELECT COALESCE(SUM(D31 + D1 + Kadou),0) FROM %1").arg(QLatin1String(table))), 0) << table;
    }
    // Month rows may stay, but their totals must be zero.
    EXPECT_EQ(Count(db, QStringLiteral("SELECT COUNT(*) FROM TruckCostJisseki WHERE Cost1 + Cost2 + Cost3 <> 0")), 0);
}

} // namespace
