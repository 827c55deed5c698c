// Recalculation of trips stored in the real test database: the figures of an untouched trip
// follow by hand from the legs it was written with, and the write-back's rows (General,
// distributions, calendars across a month end, working days, rebuilt logger events) commit
// together or not at all.
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/ValueConverters.h"
#include "fixtures/StoredTrip.h"
#include "support/TestDb.h"
#include "trip/RecalcOpData.h"
#include "trip/StatsWriteBack.h"
#include "trip/TripLoader.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

qint64 NzLong(const QVariant& v)
{
    return qint64(NzNumber(v));
}

class WriteBackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(testDb);
        ASSERT_TRUE(db.open(testDb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
        ASSERT_TRUE(WriteStoredDriver(db, 5, QStringLiteral("運転者A"), 11, QStringLiteral("第一"), nullptr));
        ASSERT_TRUE(WriteStoredDriver(db, 6, QStringLiteral("運転者B"), 12, QStringLiteral("第二"), nullptr));
        settings.Preference.DeadZone = 15;
        settings.Preference.SpeedLimit = 8;
        settings.Preference.UnitTime = 2;
        settings.Preference.IdleStart = 1;
        settings.AccumRevoEx.ARFlag = 1;
        settings.AccumRevoEx.ARSpeed = 20;
        settings.AccumRevoEx.ARTime = 60;
        settings.AccumRevoEx.AROver = 10;
        settings.AccumRevoEx.Enginebrake = 1;
        settings.HasMileage = true;
    }

    qint32 Store(StoredTrip trip)
    {
        QString error;
        const qint32 id = WriteStoredTrip(db, trip, &error);
        EXPECT_GT(id, 0) << error.toStdString();
        EXPECT_TRUE(db.execute(QStringLiteral("INSERT INTO CruisingSpeed (GeneralID) VALUES (?)"), {id}));
        EXPECT_TRUE(db.execute(QStringLiteral("INSERT INTO RevValue (GeneralID) VALUES (?)"), {id}));
        return id;
    }

    void Load(qint32 id, TripRecords& trip)
    {
        ClearOpData(trip);
        trip.General.ID = id;
        TripLoadSettings ls;
        ls.HasMileage = true;
        ASSERT_TRUE(LoadOpData(db, ls, trip.General, trip.OpDataPages, trip.TripEvents, trip.TenkoRecords));
    }

    QVariantMap Row(const QString& sql, const QVariantList& params)
    {
        QVariantMap m;
        DbReader r = db.query(sql, params);
        EXPECT_TRUE(r.ok()) << db.lastError().toStdString();
        if (r.next())
            for (int c = 0; c < r.columnCount(); ++c) m.insert(r.columnName(c).toLower(), r.value(c));
        return m;
    }
    QVariantMap General(qint32 id) { return Row(QStringLiteral("SELECT * FROM General WHERE ID=?"), {id}); }

    TestDb testDb;
    DbConnection db;
    ScopedDialogService dialogs;
    RecalcSettings settings;
};

// A trip told as legs of constant speed, from 08:00, with the engine running throughout: each
// figure the recalculation stores follows from the legs by hand. 36 km/h is 10 m and 72 km/h
// 20 m a second; the distance counter (0.1 km) is kept per second, or per 10-second slot (the
// value at the slot's first second) for kind 1 and the older card layout.
struct Leg {
    int seconds, speed;
};
const Leg kLegs[] = {{50, 0}, {300, 36}, {300, 72}, {300, 36}, {200, 0}, {10, 36}, {50, 0}};

StoredTrip ScriptedTrip(qint32 kind, bool older)
{
    StoredTrip t;
    t.DataKind = kind;
    t.LockFlag = older ? 3 : 5;
    t.StartTime = QDateTime(QDate(2026, 5, 11), QTime(8, 0));
    t.DriverIDs = {5};
    const bool perTen = kind == 1 || (kind == 0 && older);
    StoredTripPage page;
    page.Start = t.StartTime;
    qint64 metres = 0;
    int second = 0;
    for (const Leg& leg : kLegs) {
        for (int i = 0; i < leg.seconds; ++i, ++second) {
            metres += leg.speed * 1000 / 3600;
            page.Speed.push_back(quint8(leg.speed));
            if (!perTen || second % 10 == 0) page.Distance.push_back(qint16(metres / 100));
            if (kind < 100) {
                page.Revolution.push_back(quint8(leg.speed == 0 ? 43 : 40 + leg.speed / 2));
                page.AccFlow.push_back(qint32(second + 1));   // 1/1000 litre a second
            }
            // Heading north; card data keep a position every 10 seconds.
            if (kind >= 100 || second % 10 == 0) {
                page.Direction.push_back(0);
                page.Latitude.push_back(2100000 + qint32(metres / 2));
                page.Longitude.push_back(8340000);
            }
        }
    }
    page.End = t.StartTime.addSecs(second - 1);
    t.EndTime = page.End;
    t.Pages.push_back(page);
    t.Events.push_back({1, t.StartTime, 1, 5});
    return t;
}

TEST_F(WriteBackTest, UntouchedTripRecalculatesToTheFiguresOfItsLegs)
{
    struct Case {
        qint32 kind;
        bool older;
    } cases[] = {{0, false}, {0, true}, {1, true}, {100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.older ? " older layout" : ""));
        const StoredTrip stored = ScriptedTrip(c.kind, c.older);
        const qint32 id = Store(stored);
        TripRecords trip;
        Load(id, trip);
        ASSERT_TRUE(RecalcOpData(db, settings, trip.General, trip.OpDataPages, trip.TripEvents));
        ASSERT_TRUE(dialogs->entries.isEmpty()) << dialogs->entries[0].text.toStdString();
        const bool gps = c.kind >= 100;
        const QVariantMap g = General(id);
        // 610 s at 36 km/h and 300 s at 72 km/h: 12.1 km in 910 s.
        EXPECT_FLOAT_EQ(g["distance"].toFloat(), 12.1f);
        EXPECT_EQ(g["drvtime"].toString(), SecToHms(910));
        EXPECT_DOUBLE_EQ(g["lowdist"].toDouble(), 12.1);   // no expressway on the trip
        EXPECT_DOUBLE_EQ(g["energylosslow"].toDouble(), 72);
        EXPECT_DOUBLE_EQ(g["energylosshigh"].toDouble(), 0);
        // Standing with the engine on for more than the minute: only the 200-second stop (the
        // first standing second opens a stop, the first moving one closes and counts).
        EXPECT_EQ(g["idlingtime"].toString(), SecToHms(200));
        EXPECT_EQ(g["ptoidltime"].toString(), SecToHms(0));
        if (!gps) {
            EXPECT_DOUBLE_EQ(g["accflowwhileidle"].toDouble(), 0.2);
        }
        // The count is stored for logger data; card trips outside the mileage group keep 0.
        EXPECT_EQ(g["cntidling"].toInt(), gps ? 1 : 0);
        EXPECT_EQ(g["lockflag"].toInt(), stored.LockFlag);   // already 3 or more: unchanged
        EXPECT_EQ(g["rec_update"].toDateTime().time().msec(), 0) << "whole seconds";

        // Seconds of 3 km/h and more by speed band; logger data count in the expressway set.
        const QVariantMap cs = Row(QStringLiteral("SELECT * FROM CruisingSpeed WHERE GeneralID=?"), {id});
        EXPECT_EQ(cs[gps ? "high40" : "low40"].toInt(), 610);
        EXPECT_EQ(cs[gps ? "high80" : "low80"].toInt(), 300);
        EXPECT_EQ(cs[gps ? "low40" : "high40"].toInt(), 0);
        if (!gps) {
            // Engine speed while moving: 36 km/h is 58 x 14 = 812 rpm, 72 km/h 76 x 14 = 1064 rpm.
            const QVariantMap rv = Row(QStringLiteral("SELECT * FROM RevValue WHERE GeneralID=?"), {id});
            EXPECT_EQ(rv["low900"].toInt(), 610);
            EXPECT_EQ(rv["low1100"].toInt(), 300);
        }

        // The steps from 36 to 72 km/h and back are sudden changes for a limit below 36 km/h
        // (two seconds each on card data, one run each on logger data), none above it.
        const auto changes = [&] {
            const QVariantMap row = General(id);
            return row["acceleration"].toInt() + row["deceleration"].toInt();
        };
        const int loose = changes();
        RecalcSettings strict = settings;
        strict.Preference.SpeedLimit = 40;
        TripRecords again;
        Load(id, again);
        ASSERT_TRUE(RecalcOpData(db, strict, again.General, again.OpDataPages, again.TripEvents));
        EXPECT_EQ(loose, gps ? 2 : 4);
        EXPECT_EQ(changes(), 0);
    }
}

// A card trip from 23:00 on 31 January to 01:00 on 1 February, loaded with LockFlag 2.
StoredTrip MonthEndTrip()
{
    StoredTrip t = SyntheticTrip(0, 2, true, QDateTime(QDate(2026, 1, 31), QTime(23, 0)));
    t.LockFlag = 2;
    t.EndTime = QDateTime(QDate(2026, 2, 1), QTime(1, 0));
    t.DriverIDs = {5, 6};
    return t;
}

TEST_F(WriteBackTest, CalendarsAndWorkingDaysAcrossAMonthEnd)
{
    settings.HasWorkingMng = true;
    const qint32 id = Store(MonthEndTrip());
    // January already counted another trip on the 31st and a second count on the 5th.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO TruckCalendar (ID,Years,D31,MD5) VALUES (1,?,2,1)"),
                           {QDateTime(QDate(2026, 1, 1), QTime(0, 0))}));
    TripRecords trip;
    Load(id, trip);
    ASSERT_TRUE(RecalcOpData(db, settings, trip.General, trip.OpDataPages, trip.TripEvents));
    EXPECT_EQ(trip.General.LockFlag, 2);
    EXPECT_EQ(General(id)["lockflag"].toInt(), 3);

    auto month = [&](const char* table, qint32 subject, int m) {
        return Row(QStringLiteral("SELECT * FROM ") + QLatin1String(table) + QStringLiteral(" WHERE ID=? AND Years=?"),
                   {subject, QDateTime(QDate(2026, m, 1), QTime(0, 0))});
    };
    const QVariantMap jan = month("TruckCalendar", 1, 1);
    EXPECT_EQ(jan["d31"].toInt(), 3);
    EXPECT_EQ(jan["kadou"].toInt(), 2);   // the 5th (MD) and the 31st
    const QVariantMap feb = month("TruckCalendar", 1, 2);
    EXPECT_EQ(feb["d1"].toInt(), 1);
    EXPECT_EQ(feb["d2"].toInt(), 0);
    EXPECT_EQ(feb["kadou"].toInt(), 1);
    for (qint32 driver : {5, 6}) {
        EXPECT_EQ(month("DrvCalendar", driver, 1)["d31"].toInt(), 1);
        EXPECT_EQ(month("DrvCalendar", driver, 2)["d1"].toInt(), 1);
    }
    EXPECT_EQ(NzLong(db.scalar(QStringLiteral("SELECT COUNT(*) FROM WorkingMng"))), 4);
    EXPECT_EQ(NzLong(db.scalar(QStringLiteral("SELECT COUNT(*) FROM WorkingMng WHERE BelongID=12 AND DriverID=6 "
                                              "AND WorkDate=?"),
                               {QDateTime(QDate(2026, 2, 1), QTime(0, 0))})),
              1);

    // Recalculated again (now stored with 3 but loaded as 3): no calendar change, working days
    // marked again without new rows.
    TripRecords again;
    Load(id, again);
    ASSERT_TRUE(RecalcOpData(db, settings, again.General, again.OpDataPages, again.TripEvents));
    EXPECT_EQ(month("TruckCalendar", 1, 1)["d31"].toInt(), 3);
    EXPECT_EQ(NzLong(db.scalar(QStringLiteral("SELECT COUNT(*) FROM WorkingMng"))), 4);
}

TEST_F(WriteBackTest, AFailureInTheMiddleLeavesRowsAndHeaderAsTheyWere)
{
    settings.HasWorkingMng = true;
    const qint32 id = Store(MonthEndTrip());
    ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE WorkingMng")));
    const QVariantMap before = General(id);
    TripRecords trip;
    Load(id, trip);
    const GeneralData loaded = trip.General;
    // The box comes after the rollback (no lock held while it waits), and says why in Japanese.
    bool unlocked = false;
    dialogs->onMessage = [&](const ScriptedDialogService::Entry&) { unlocked = !db.inTransaction(); };
    EXPECT_FALSE(RecalcOpData(db, settings, trip.General, trip.OpDataPages, trip.TripEvents));
    dialogs->onMessage = nullptr;
    EXPECT_TRUE(unlocked);
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, "運行データ更新エラー");
    EXPECT_TRUE(dialogs->entries[0].text.startsWith("[WorkingMng]更新エラー："));
    EXPECT_TRUE(dialogs->entries[0].text.endsWith(QStringLiteral("\nデータベースに必要な表または列がないため、処理を中止しました。")))
        << dialogs->entries[0].text.toStdString();

    const QVariantMap after = General(id);
    for (const char* col : {"drvtime", "idlingtime", "accumrevo", "lockflag", "acceleration", "dist20", "distance"})
        EXPECT_EQ(after[col], before[col]) << col;
    EXPECT_EQ(NzLong(db.scalar(QStringLiteral("SELECT COUNT(*) FROM TruckCalendar"))), 0);
    EXPECT_EQ(NzLong(db.scalar(QStringLiteral("SELECT SUM(Low50) FROM CruisingSpeed WHERE GeneralID=?"), {id})), 0);
    EXPECT_EQ(trip.General.DrvTime, loaded.DrvTime);
    EXPECT_EQ(trip.General.Acceleration, loaded.Acceleration);
    EXPECT_EQ(trip.General.EnergyLoss20, loaded.EnergyLoss20);
    EXPECT_EQ(trip.General.Distance, loaded.Distance);
    EXPECT_EQ(trip.General.LockFlag, 2);
}

// Another session holds a month row past the time the connection waits for a lock (its own,
// below the command time-out; the database has none): a row the write-back changes fails it whole, with the
// reason in Japanese by the state code, told once it has rolled back (a fourth session takes
// every row it had changed, without waiting, while the box is up); a month cost row, which the
// recalculation does not write, does not hold it up.
TEST_F(WriteBackTest, MonthRowHeldPastTheTimeOutFailsTheWriteBackWholeAndTellsWhyAfterwards)
{
    settings.HasWorkingMng = true;
    const qint32 id = Store(MonthEndTrip());
    const QDateTime january(QDate(2026, 1, 1), QTime(0, 0));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO DrvCalendar (ID,Years,D5,Kadou) VALUES (5,?,1,1)"), {january}));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO WorkingMng (BelongID,DriverID,WorkDate) VALUES (11,5,?)"),
                           {QDateTime(QDate(2026, 1, 31), QTime(0, 0))}));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO TruckCostJisseki (VehicleID,VDate) VALUES (1,?)"), {january}));
    const QString general = QStringLiteral("General WHERE ID=%1").arg(id);
    const QString speeds = QStringLiteral("CruisingSpeed WHERE GeneralID=%1").arg(id);
    const QString revs = QStringLiteral("RevValue WHERE GeneralID=%1").arg(id);
    const struct {
        const char* held;
        const char* table;   // the failing step's; empty: the write-back goes through
        QStringList changedBefore;
    } cases[] = {
        {"DrvCalendar WHERE ID=5", "DrvCalendar",
         {general, speeds, revs, QStringLiteral("WorkingMng WHERE DriverID IN (5, 6)"), QStringLiteral("TruckCalendar WHERE ID=1")}},
        {"WorkingMng WHERE DriverID=5", "WorkingMng", {general, speeds, revs}},
        {"TruckCostJisseki WHERE VehicleID=1", "", {}},
    };
    auto rows = [&] {
        QStringList all;
        for (const char* table : {"General", "CruisingSpeed", "RevValue", "EventLog", "WorkingMng", "TruckCalendar",
                                  "DrvCalendar", "TruckCostJisseki"}) {
            DbReader r = db.query(QStringLiteral("SELECT t::text FROM ") + QLatin1String(table) + QStringLiteral(" t ORDER BY 1"));
            EXPECT_TRUE(r.ok()) << table;
            while (r.next()) all << QLatin1String(table) + u' ' + r.value(0).toString();
        }
        return all.join(u'\n').toStdString();
    };
    db.setCommandTimeout(3);   // the connection's lock wait by the same rule: two seconds
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        const std::string before = rows();
        DbConnection third, fourth;
        ASSERT_TRUE(third.open(testDb.connectionString(), DbEngine::PostgreSql));
        ASSERT_TRUE(fourth.open(testDb.connectionString(), DbEngine::PostgreSql));
        ASSERT_TRUE(third.beginTransaction());
        ASSERT_TRUE(third.execute(QStringLiteral("SELECT 1 FROM ") + QLatin1String(c.held) + QStringLiteral(" FOR UPDATE")));
        TripRecords trip;
        Load(id, trip);
        dialogs->entries.clear();
        bool checked = false;
        dialogs->onMessage = [&](const ScriptedDialogService::Entry&) {
            checked = true;
            EXPECT_FALSE(db.inTransaction());
            EXPECT_TRUE(fourth.beginTransaction());
            for (const QString& row : c.changedBefore)
                EXPECT_TRUE(fourth.execute(QStringLiteral("SELECT 1 FROM ") + row + QStringLiteral(" FOR UPDATE NOWAIT")))
                    << row.toStdString() << ": " << fourth.lastError().toStdString();
            EXPECT_TRUE(fourth.rollback());
        };
        const bool written = RecalcOpData(db, settings, trip.General, trip.OpDataPages, trip.TripEvents);
        dialogs->onMessage = nullptr;
        ASSERT_TRUE(third.rollback());
        if (!*c.table) {
            EXPECT_TRUE(written) << dialogs->messages().join(u'|').toStdString();
            EXPECT_TRUE(dialogs->entries.isEmpty());
            EXPECT_EQ(General(id)["lockflag"].toInt(), 3);
            continue;
        }
        EXPECT_FALSE(written);
        EXPECT_TRUE(checked);
        ASSERT_EQ(dialogs->entries.size(), 1);
        EXPECT_EQ(dialogs->entries[0].title, "運行データ更新エラー");
        const QRegularExpression text(u'^' + QRegularExpression::escape(u'[' + QLatin1String(c.table) + u']') +
                                      QStringLiteral("更新エラー：-?[0-9]+\nほかの処理が同じデータを使用中のため、処理を中止しました。"
                                                     "もう一度実行してください。$"));
        EXPECT_TRUE(text.match(dialogs->entries[0].text).hasMatch()) << dialogs->entries[0].text.toStdString();
        EXPECT_EQ(rows(), before);
        EXPECT_EQ(trip.General.LockFlag, 2);
    }
}

// A logger trip of one short page: a log-on, an old sudden acceleration, and speeds that
// give one new acceleration run.
StoredTrip LoggerTrip(bool withLogOn)
{
    StoredTrip t;
    t.DataKind = 100;
    t.LockFlag = 5;
    t.StartTime = QDateTime(QDate(2026, 4, 1), QTime(9, 0));
    t.EndTime = t.StartTime.addSecs(9);
    t.DriverIDs = {5};
    StoredTripPage p;
    p.Start = t.StartTime;
    p.End = t.EndTime;
    p.Speed = {20, 25, 31, 36, 36, 36, 36, 36, 36, 36};
    for (int i = 0; i < 10; ++i) {
        p.Distance.push_back(qint16(i));
        p.Direction.push_back(900);
        p.Latitude.push_back(2100000 + i);
        p.Longitude.push_back(8340000 + i);
    }
    t.Pages.push_back(p);
    if (withLogOn) t.Events.push_back({4, t.StartTime, 1, 5});
    t.Events.push_back({7, t.StartTime.addSecs(5), 65, 5});
    return t;
}

TEST_F(WriteBackTest, LoggerEventsAreRebuiltWithSequenceNumbersContinuing)
{
    settings.Preference.SpeedLimit = 10;
    for (bool withLogOn : {true, false}) {
        SCOPED_TRACE(withLogOn ? "after the log-on" : "no other event");
        const qint32 id = Store(LoggerTrip(withLogOn));
        TripRecords trip;
        Load(id, trip);
        ASSERT_TRUE(RecalcOpData(db, settings, trip.General, trip.OpDataPages, trip.TripEvents));
        DbReader r = db.query(QStringLiteral("SELECT SeqNo,EventNo,Date,PlaceID,OperationID,CurrentDist,Latitude,DriverID "
                                             "FROM EventLog WHERE GeneralID=? AND EventNo=65"),
                              {id});
        ASSERT_TRUE(r.next());
        EXPECT_EQ(NzLong(r.value(0)), withLogOn ? 5 : 0);
        EXPECT_EQ(NzDate(r.value(2)), QDateTime(QDate(2026, 4, 1), QTime(9, 0, 3)));
        EXPECT_EQ(NzLong(r.value(3)), 3);
        EXPECT_EQ(NzLong(r.value(4)), 16);
        EXPECT_EQ(NzLong(r.value(5)), 20);
        EXPECT_EQ(NzLong(r.value(6)), 2100003);
        EXPECT_EQ(NzLong(r.value(7)), 5);
        EXPECT_FALSE(r.next());   // the old event 65 is gone
        EXPECT_EQ(trip.General.Acceleration, 1);
        // The list is sorted by time after the rebuild.
        for (qsizetype k = 2; k <= Ubound(trip.TripEvents); ++k)
            EXPECT_LE(trip.TripEvents[size_t(k - 1)].Date, trip.TripEvents[size_t(k)].Date);
    }
}

TEST_F(WriteBackTest, TemporaryStopsAreJudgedCountedAndStored)
{
    // A stop place at 35°N 139°E with one approach from the south: radius 50 m, two stopped
    // seconds at 0 km/h, continuous.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Places (ID,Name,Latitude,Longitude,H_USR_01,REC_DelFlag) "
                                          "VALUES (77,?,'N35.000000','E139.000000','000020005020',0)"),
                           {QStringLiteral("一時停止A")}));
    StoredTrip t = LoggerTrip(true);
    StoredTripPage& p = t.Pages[0];
    const int offsets[] = {-60, -40, -10, -10, -10, 40, 80, 120, 160, 200};
    const quint8 speeds[] = {30, 30, 5, 0, 0, 30, 30, 30, 30, 30};   // a standing second has no heading
    for (int i = 0; i < 10; ++i) {
        p.Latitude[size_t(i)] = 2100000 + offsets[i];
        p.Longitude[size_t(i)] = 8340000;
        p.Direction[size_t(i)] = 0;
        p.Speed[size_t(i)] = speeds[i];
    }
    t.Events.push_back({8, t.StartTime.addSecs(6), 108, 5});   // an old judgement, replaced
    const qint32 id = Store(t);
    settings.UseTemporarilyStop = true;
    settings.PlaceRadius = 100;
    TripRecords trip;
    Load(id, trip);
    ASSERT_TRUE(RecalcOpData(db, settings, trip.General, trip.OpDataPages, trip.TripEvents));
    EXPECT_EQ(trip.General.HiFreqOpAcc, 1);
    EXPECT_EQ(trip.General.HiFreqOpDec, 0);
    const QVariantMap g = General(id);
    EXPECT_EQ(g["hifreqopacc"].toInt(), 1);
    EXPECT_EQ(g["hifreqopdec"].toInt(), 0);
    DbReader r = db.query(QStringLiteral("SELECT EventNo,SeqNo,PlaceID,Date FROM EventLog WHERE GeneralID=? "
                                         "AND EventNo IN (107,108) ORDER BY SeqNo"),
                          {id});
    ASSERT_TRUE(r.next());
    EXPECT_EQ(NzLong(r.value(0)), 107);
    EXPECT_EQ(NzLong(r.value(1)), 5);   // after the log-on's 4
    EXPECT_EQ(NzLong(r.value(2)), 77);
    EXPECT_EQ(NzDate(r.value(3)), t.StartTime.addSecs(2));
    EXPECT_FALSE(r.next());
}

TEST_F(WriteBackTest, StatementFormsFollowFlagsAndWaveBands)
{
    StoredTrip stored = LoggerTrip(true);
    stored.DataKind = 90;   // verification data: General and CruisingSpeed only
    stored.General.insert(QStringLiteral("Acceleration"), 9);
    stored.General.insert(QStringLiteral("CntIdling"), 4);
    const qint32 id = Store(stored);
    TripRecords trip;
    Load(id, trip);
    trip.General.MileageFlg = 1;   // as an Orvane unit's trip with the recorder's own counts
    trip.General.WaveDistance = {0, 2.5, 1, 0, 3};
    trip.General.BandWaveIndex = {0, 2, -1, 4, 0.5, 7};
    settings.HasMileage = false;
    ASSERT_TRUE(RecalcOpData(db, settings, trip.General, trip.OpDataPages, trip.TripEvents));
    const QVariantMap g = General(id);
    EXPECT_EQ(g["acceleration"].toInt(), 9);   // MileageFlg 1 keeps the recorder's count
    EXPECT_EQ(g["cntidling"].toInt(), 4);      // not written without HasMileage
    EXPECT_EQ(g["avgmileage"].toDouble(), -1);  // no distance below 20 km/h
    EXPECT_EQ(g["energyloss20"].toDouble(), 5);
    EXPECT_EQ(g["energyloss40"].toDouble(), -1);  // no valid factor
    EXPECT_EQ(g["energyloss60"].toDouble(), -1);
    EXPECT_EQ(g["energyloss80"].toDouble(), 1.5);
    EXPECT_EQ(g["dist20"].toDouble(), 2.5);
    EXPECT_EQ(trip.General.EnergyLoss40, -1);
    EXPECT_EQ(trip.General.Dist80, 3);
    EXPECT_EQ(NzLong(db.scalar(QStringLiteral("SELECT COUNT(*) FROM EventLog WHERE GeneralID=? AND EventNo=65"), {id})),
              1);   // not rebuilt for verification data
}

TEST_F(WriteBackTest, OnlyLoggerTripsOfTheHighwayModelTakeTheirBandDistance)
{
    // The import registers the same distance (one shared rule), so a recalculation keeps it.
    struct Case {
        int kind;
        bool highway;
        int systemModel;
        float distance;
    };
    const Case cases[] = {
        {100, true, 1, 6.5f},    // the positive bands 1.5 + 2 + 3
        {100, false, 1, 42.5f},  // other models keep the counter's distance
        {100, true, 0, 42.5f},
        {1, true, 1, 42.5f},     // card trips as well
    };
    const qint32 id = Store(LoggerTrip(true));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 10 + c.highway);
        settings.HasHighwayDistance = c.highway;
        settings.SystemModel = c.systemModel;
        GeneralData h;
        h.ID = id;
        h.flgOrvane = c.kind;
        h.Distance = 42.5f;
        h.WaveDistance = {1.5, 0, 2, -1, 3};
        ASSERT_TRUE(UpdateGeneralRow(db, settings, h));
        EXPECT_FLOAT_EQ(h.Distance, c.distance);
        EXPECT_FLOAT_EQ(NzSingle(General(id)["distance"]), c.distance);
    }
}

TEST_F(WriteBackTest, ConsumpFuelIsCopiedAfterTheCommit)
{
    settings.HasConsumpFuel = true;
    const qint32 id = Store(LoggerTrip(true));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO ConsumpFuel (GeneralID,AccFlow,AccFlowWhileIdle) VALUES (?,12.5,1.25)"),
                           {id}));
    TripRecords trip;
    Load(id, trip);
    ASSERT_TRUE(RecalcOpData(db, settings, trip.General, trip.OpDataPages, trip.TripEvents));
    const QVariantMap g = General(id);
    EXPECT_FLOAT_EQ(g["accflow"].toFloat(), 12.5f);
    EXPECT_DOUBLE_EQ(g["accflowwhileidle"].toDouble(), 1.25);
    // Stamped in whole seconds, as the import stamps its rows.
    EXPECT_EQ(g["rec_update"].toDateTime().time().msec(), 0) << g["rec_update"].toString().toStdString();
    EXPECT_EQ(trip.General.AccFlowWhileIdle, 0);   // the header keeps the recalculated figure
}

TEST(SortRecordsByTime, OrdersARangeAndKeepsEqualTimes)
{
    EventDataArray events = EmptyArray<EventData>();
    const QDateTime t0(QDate(2026, 1, 1), QTime(0, 0));
    for (int s : {5, 1, 3, 1, 9}) {
        EventData e;
        e.Date = t0.addSecs(s);
        e.EventNo = s * 10 + int(events.size());
        events.push_back(e);
    }
    SortRecordsByTime(events, 1, 1, true);
    EXPECT_EQ(events[1].EventNo, 51);
    SortRecordsByTime(events, 1, 5, true);
    std::vector<int> secs;
    for (size_t k = 1; k < events.size(); ++k) secs.push_back(int(t0.secsTo(events[k].Date)));
    EXPECT_EQ(secs, (std::vector<int>{1, 1, 3, 5, 9}));
    SortRecordsByTime(events, 1, 5, false);
    EXPECT_EQ(events[1].Date, t0.addSecs(9));
    EXPECT_EQ(events[5].Date, t0.addSecs(1));
}

}  // namespace
