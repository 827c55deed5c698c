#pragma once
// Fixture of the tests that send generated cards and logs to the real import server: a fresh
// database with their vehicle (101, truck number 7) and driver (201) and an open connection to
// read the registered rows back.
#include "core/DbConnection.h"
#include "fixtures/CardGenerator.h"
#include "support/TestDb.h"

#include <QFile>
#include <gtest/gtest.h>

// A card file's bytes, to damage them (empty when it cannot be read), and the damaged bytes
// written back.
inline QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// A drive of `hours` from `start`: idling, a ramp up, a long stretch with a sudden acceleration,
// a ramp down, a stop.
inline cardgen::Script DriveHours(int kind, const QDateTime& start, int hours)
{
    cardgen::Script s;
    s.DataKind = kind;
    s.Start = start;
    while (s.totalSeconds() < hours * 3600)
        s.stop(120).drive(60, 0, 70).event(65).drive(1500, 70, 70, 900).drive(40, 70, 0).stop(300);
    return s;
}

class KvxImportFixture : public ::testing::Test {
protected:
    TestDb tdb;
    DbConnection db;

    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber) VALUES (101, 7, ?)"),
                               {QStringLiteral("品川100あ1")}));
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Drivers (ID, Name) VALUES (201, ?)"), {QStringLiteral("運転 太郎")}));
    }

    // Cuts (or lengthens) a file of the card folder to `size` bytes.
    static void Resize(const QString& path, qint64 size)
    {
        QFile f(path);
        ASSERT_TRUE(f.resize(size)) << path.toStdString();
    }

    // Deletes the registered trips and every row they summed into, so that the next card is
    // imported into tables as empty as the first one's.
    void ClearTrips()
    {
        for (const char* table : {"General", "OpData", "OpDataSub", "EventLog", "CruisingSpeed", "DriversTime", "TenkoLog",
                                  "TruckCost", "TruckExpDetails", "TruckCostJisseki", "GeneralCost"})
            ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table))) << table;
    }
};
