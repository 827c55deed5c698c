#pragma once
// A test database with two vehicles and three drivers, and a one-call writer of list trips:
// each test states the General values that matter to it.
#include "core/DbConnection.h"
#include "fixtures/StoredTrip.h"
#include "support/TestDb.h"
#include "triplist/TripListQuery.h"

#include <QDateTime>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <vector>

inline QDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

class TripListDbTest : public ::testing::Test {
protected:
    TestDb tdb;
    DbConnection db;

    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
        QString e;
        ASSERT_TRUE(WriteStoredTruck(db, 1, 101, QStringLiteral("品川100あ1001"), 0, &e)) << e.toStdString();
        ASSERT_TRUE(WriteStoredTruck(db, 2, 102, QStringLiteral("品川100あ1002"), 0, &e)) << e.toStdString();
        ASSERT_TRUE(WriteStoredDriver(db, 11, QStringLiteral("山田 一郎"), 5, QStringLiteral("東京営業所"), &e));
        ASSERT_TRUE(WriteStoredDriver(db, 12, QStringLiteral("鈴木 次郎"), 5, QStringLiteral("東京営業所"), &e));
        ASSERT_TRUE(WriteStoredDriver(db, 13, QStringLiteral("佐藤 三郎"), 6, QStringLiteral("大阪営業所"), &e));
    }

    // A trip of vehicle row truckId (1 → 101, 2 → 102) with its drivers; general sets further
    // General columns. Returns the General ID.
    qint32 Trip(qint32 truckId, const QDateTime& start, float distance, std::vector<qint32> drivers,
                QVariantMap general = {}, qint32 dataKind = 0, float accFlow = 0)
    {
        StoredTrip t;
        t.TruckID = truckId;
        t.WriteTruck = false;
        t.DataKind = dataKind;
        t.StartTime = start;
        t.EndTime = start.addSecs(9 * 3600);
        t.Distance = distance;
        t.AccFlow = accFlow;
        t.General = general;
        t.DriverIDs = std::move(drivers);
        QString e;
        const qint32 id = WriteStoredTrip(db, t, &e);
        EXPECT_GT(id, 0) << e.toStdString();
        return id;
    }

    void Exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(db.execute(sql, params)) << sql.toStdString() << ": " << db.lastError().toStdString();
    }

    TripRows Load(const TripListOptions& o, const TripPeriod& period, const QString& from = {}, const QString& to = {})
    {
        TripRows rows;
        const TripListResult r = LoadTripRows(db, o, BuildTripListSql(o, {period, from, to}), rows);
        EXPECT_TRUE(r.Ok) << r.Error.toStdString();
        return rows;
    }
};

// The options of each list layout, and the optional tables the layout does not use.
inline TripListOptions ModelOptions(int systemModel)
{
    TripListOptions o;
    o.SystemModel = systemModel;
    o.NaviFlg = true;
    o.BBMode = 2;
    return o;
}
