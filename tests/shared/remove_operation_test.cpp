// The removal of a trip's rows keyed by the trip alone, as the analysis program calls it: a
// stored card trip and its calendar days go, another trip of the same days stays whole.
#include "core/DbConnection.h"
#include "fixtures/StoredTrip.h"
#include "shared/RemoveOperation.h"
#include "shared/SharedRows.h"
#include "shared/WorkingCalendar.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

namespace {

// Two trips that differ in their ID and by one second in their start are stored for one driver and
// counted on the vehicle's and the driver's calendars. One is then removed inside a transaction,
// and the row counts and calendar cells show what went and what stayed. The second test needs no
// database and checks the list of dates a trip covers.
TEST(RemoveTripRows, ATripGoesWithItsRowsAndCalendarDays)
{
    TestDb testDb;
    ZZ_REQUIRE_TEST_DB(testDb);
    DbConnection db;
    ASSERT_TRUE(db.open(testDb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
    ASSERT_TRUE(WriteStoredDriver(db, 5, QStringLiteral("運転者A"), 11, QStringLiteral("第一"), nullptr));
    const QDateTime start(QDate(2026, 1, 31), QTime(22, 0));
    StoredTrip stored = SyntheticTrip(0, 2, false, start);
    stored.DriverIDs = {5};
    QString error;
    const qint32 removed = WriteStoredTrip(db, stored, &error);
    ASSERT_GT(removed, 0) << error.toStdString();
    stored.StartTime = start.addSecs(1);   // another trip of the same days
    const qint32 kept = WriteStoredTrip(db, stored, &error);
    ASSERT_GT(kept, 0) << error.toStdString();
    // Both trips counted on the vehicle's and the driver's calendars, 31 January and 1 February.
    const QVariant stamp = QDateTime(QDate(2026, 2, 2), QTime(9, 0), Qt::UTC);
    // Each pass adds one count per day, so every day stands at 2 before the removal.
    for (int i = 0; i < 2; ++i) {
        SharedRowChanges marks;
        marks.addCalendarDays(SharedRowsPart::TruckCalendar, stored.TruckID, QDate(2026, 1, 31), QDate(2026, 2, 1));
        marks.addCalendarDays(SharedRowsPart::DriverCalendar, 5, QDate(2026, 1, 31), QDate(2026, 2, 1));
        ASSERT_TRUE(marks.apply(db, stamp)) << db.lastError().toStdString();
    }

    // No driver is given here, yet the driver's calendar is expected to drop as well, so the
    // removal has to find driver 5 by itself.
    RemovedTrip trip;
    trip.GeneralID = removed;
    trip.TruckID = stored.TruckID;
    trip.DataKind = 0;
    trip.StartTime = start;
    trip.EndTime = stored.EndTime;
    // The caller opens and commits the transaction around the removal.
    ASSERT_TRUE(db.beginTransaction());
    ASSERT_TRUE(RemoveTripRows(db, RemovalTables{}, trip)) << db.lastError().toStdString();
    ASSERT_TRUE(db.commit());

    auto count = [&](const char* sql, qint32 id) {
        return db.scalar(QString::fromLatin1(sql), {id}).toLongLong();
    };
    for (qint32 id : {removed, kept}) {
        SCOPED_TRACE(id == removed ? "removed" : "kept");
        const qint64 expected = id == removed ? 0 : 1;
        EXPECT_EQ(count("SELECT COUNT(*) FROM General WHERE ID=?", id), expected);
        EXPECT_EQ(count("SELECT COUNT(*) FROM DriversOfOp WHERE GeneralID=?", id), expected);
        // The number of these rows depends on the trip's data, so only their presence is compared,
        // unlike the single General and DriversOfOp rows.
        EXPECT_EQ(count("SELECT COUNT(*) FROM OpData WHERE GeneralID=?", id) > 0, expected > 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM EventLog WHERE GeneralID=?", id) > 0, expected > 0);
    }
    // One count left on each day of each calendar.
    for (const char* table : {"TruckCalendar", "DrvCalendar"}) {
        SCOPED_TRACE(table);
        const qint32 id = QLatin1String(table) == QLatin1String("TruckCalendar") ? stored.TruckID : 5;
        // A calendar row is keyed by the first of its month, with one column per day. 31 January
        // is therefore D31 of the row for 2026-01-01, and 1 February is D1 of the row for
        // 2026-02-01. Each falls from 2 to 1.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT D31 FROM %1 WHERE ID=? AND Years=?").arg(QLatin1String(table)),
                            {id, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)}).toInt(), 1);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT D1 FROM %1 WHERE ID=? AND Years=?").arg(QLatin1String(table)),
                            {id, QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC)}).toInt(), 1);
    }
}

TEST(OperationDates, FromTheStartDateToTheEndDate)
{
    // Dates count, not hours: little more than 24 hours give three dates, and an end at exactly
    // midnight still includes its own day.
    const auto dates = OperationDates(QDateTime(QDate(2026, 2, 27), QTime(23, 59)), QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    EXPECT_EQ(dates, (std::vector<QDate>{QDate(2026, 2, 27), QDate(2026, 2, 28), QDate(2026, 3, 1)}));
    // An end before the start gives an empty list.
    EXPECT_TRUE(OperationDates(QDateTime(QDate(2026, 3, 2), QTime(0, 0)), QDateTime(QDate(2026, 3, 1), QTime(0, 0))).empty());
}

} // namespace
