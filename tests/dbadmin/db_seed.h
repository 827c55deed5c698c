/*
 * Fills a database that has the schema but none of these IDs, and reduces each table to one
 * comparable string. Seed writes the masters, then for each entry of kTrips a General row and the
 * rows that hang on it, nearly all through Exec, which fails the running test with the SQL and the
 * driver's error. Tests call Take before and after a job and compare the two maps. They also loop
 * over kTripTables, the list Seed fills, so a table added there is both seeded and checked.
 */
#pragma once
// A database with two months of trips and rows in every per-trip table, and a digest of every
// table, shared by the database job and window tests.
#include "dbadmin/ExportFolder.h"

#include "core/DbConnection.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

using Snapshot = QMap<QString, QString>;

// Every table's row count and a digest of its rows in a fixed order.
inline Snapshot Take(DbConnection& db)
{
    Snapshot s;
    for (const QString& t : SchemaTables(db)) {
        // Sorting by the row text makes the digest independent of the order in which rows are
        // stored. string_agg gives NULL for an empty table, which would blank the whole result;
        // COALESCE keeps it at "0:" and a digest.
        const QString sql = QStringLiteral(
            "SELECT CAST(COUNT(*) AS text) || ':' || md5(COALESCE(string_agg(CAST(x AS text), '|' ORDER BY CAST(x AS text)), '')) "
            "FROM %1 x").arg(t);
        s.insert(t.toLower(), db.scalar(sql).toString());
    }
    return s;
}

// A failed ASSERT returns from Exec alone: the test is marked failed, but the caller carries on
// with its next statement.
inline void Exec(DbConnection& db, const QString& sql, const QVariantList& params = {})
{
    ASSERT_TRUE(db.execute(sql, params)) << sql.toStdString() << ": " << db.lastError().toStdString();
}

struct Trip {
    int id;
    int truck;
    const char* start;
    const char* end;
};
// Trips 101 and 102 lie on either side of midnight on 1 May, one second apart, and 101 ends in
// May: the purge tests need both edges.
const Trip kTrips[] = {
    {100, 1, "2023-04-10 08:00:00", "2023-04-10 17:00:00"},
    {101, 2, "2023-04-30 23:59:59", "2023-05-01 03:00:00"},
    {102, 1, "2023-05-01 00:00:00", "2023-05-01 09:00:00"},
    {103, 2, "2023-05-20 08:00:00", "2023-05-20 18:30:00"},
};

const QStringList kTripTables = {
    QStringLiteral("EventLog"), QStringLiteral("OpDataSub"), QStringLiteral("DriversTime"),
    QStringLiteral("CruisingSpeed"), QStringLiteral("PeakOfRev"), QStringLiteral("RevValue"),
    QStringLiteral("GSensorAV"), QStringLiteral("NP_Zisseki"), QStringLiteral("NP_ZissekiShobun"),
    QStringLiteral("Mi_EventOpt"), QStringLiteral("JL_Payment"), QStringLiteral("GeneralCost"),
    QStringLiteral("CriterionHistory"), QStringLiteral("DriversOfOp"), QStringLiteral("DeliveryResults"),
    QStringLiteral("HighwayDistance"), QStringLiteral("ConsumpFuel"), QStringLiteral("SupplyFuel")};

// Two months of trips with rows in every per-trip table, roll calls, data-check warnings,
// delivery entries, costs and calendars, and masters with Japanese text.
inline void Seed(DbConnection& db)
{
    Exec(db, QStringLiteral("INSERT INTO Belongs (ID,Name) VALUES (1,'東京営業所')"));
    Exec(db, QStringLiteral("INSERT INTO Trucks (ID,RegNumber,BelongID) VALUES (1,'品川 100 あ 12-34',1),(2,'練馬 800 か 56-78',1)"));
    Exec(db, QStringLiteral("INSERT INTO Drivers (ID,Name,BelongID) VALUES (5,'山田　太郎',1)"));
    Exec(db, QStringLiteral("INSERT INTO Places (ID,Name,Kana) VALUES (1,'本社・第１倉庫','ﾎﾝｼｬ')"));
    Exec(db, QStringLiteral("INSERT INTO TruckCalendar (ID,Years,D1) VALUES (1,'2023-04-01',1)"));
    Exec(db, QStringLiteral("INSERT INTO DrvCalendar (ID,Years,D2) VALUES (5,'2023-05-01',1)"));
    for (const Trip& t : kTrips) {
        const QString id = QString::number(t.id);
        Exec(db, QStringLiteral("INSERT INTO General (ID,TruckID,StartTime,EndTime,Date,Distance) VALUES (%1,%2,'%3','%4','%3',12.5)")
                     .arg(id).arg(t.truck).arg(QLatin1String(t.start), QLatin1String(t.end)));
        // Byte i is (7i + ID) mod 256: trip 100 begins 100, 107, 114 and wraps to 5 at i = 23. All
        // byte values occur, zero included, so a binary column that is altered on the way shows in
        // the digest.
        QByteArray series(3456, '\0');
        for (int i = 0; i < series.size(); ++i)
            series[i] = char((i * 7 + t.id) & 0xff);
        Exec(db, QStringLiteral("INSERT INTO OpData (GeneralID,Page,Speed) VALUES (?,1,?)"), {t.id, series});
        for (const QString& table : kTripTables)
            Exec(db, QStringLiteral("INSERT INTO %1 (GeneralID) VALUES (%2)").arg(table, id));
        const qint64 log = db.insertReturningId(
            QStringLiteral("INSERT INTO TenkoLog (GeneralID,TruckID) VALUES (%1,%2)").arg(id).arg(t.truck), QStringLiteral("TenkoLogID"));
        ASSERT_GT(log, 0) << db.lastError().toStdString();
        Exec(db, QStringLiteral("INSERT INTO TenkoAns (TenkoLogID,SeqNo,Ans) VALUES (%1,1,1),(%1,2,0)").arg(log));
        // This table gets no trip ID; a warning belongs to a trip by its truck and times.
        Exec(db, QStringLiteral("INSERT INTO AlldataWarn (TruckID,StartTime,EndTime,DrName) VALUES (%1,'%2','%3','山田')")
                     .arg(t.truck).arg(QLatin1String(t.start), QLatin1String(t.end)));
        Exec(db, QStringLiteral("INSERT INTO TruckExpDetails (ID,HighwayCredit) VALUES (%1,500)").arg(id));
        Exec(db, QStringLiteral("INSERT INTO EntrysNew (GeneralID,VehicleID) VALUES (%1,%2)").arg(id).arg(t.truck));
    }
    // A warning of another vehicle at the same time belongs to no trip.
    Exec(db, QStringLiteral("INSERT INTO AlldataWarn (TruckID,StartTime,EndTime) VALUES (9,'2023-04-10 08:00:00','2023-04-10 17:00:00')"));
}

} // namespace
