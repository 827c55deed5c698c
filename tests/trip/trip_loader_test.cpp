// Loading stored trips from the real test database: both column layouts and every data kind,
// the header, drivers, paired events, strips and roll calls, and the failures that must leave
// the cleared model.
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "fixtures/StoredTrip.h"
#include "support/TestDb.h"
#include "trip/DistanceTotal.h"
#include "trip/EventStrips.h"
#include "trip/TenkoQuestions.h"
#include "trip/TripLoader.h"

#include <gtest/gtest.h>

namespace {

// Members are destroyed in reverse order of declaration, so the connection goes before the TestDb
// it was opened on. Keep testDb declared ahead of db.
class TripLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(testDb);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // closed connection.
        ASSERT_TRUE(db.open(testDb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
    }

    // Returns the ID of the stored trip. A failed write is reported here with the database's
    // message, but the test goes on with the ID it got, because ASSERT cannot be used in a
    // function that returns a value.
    qint32 Write(const StoredTrip& trip)
    {
        QString error;
        const qint32 id = WriteStoredTrip(db, trip, &error);
        EXPECT_GT(id, 0) << error.toStdString();
        return id;
    }

    // Each load starts from a cleared model, also when the same record is used again. The ID has
    // to be set after ClearOpData, which resets it to 0, and LoadOpData does nothing for ID 0.
    bool Load(qint32 id, TripRecords& trip, const TripLoadSettings& settings = {}, QString* error = nullptr)
    {
        ClearOpData(trip);
        trip.General.ID = id;
        return LoadOpData(db, settings, trip.General, trip.OpDataPages, trip.TripEvents, trip.TenkoRecords, error);
    }

    TestDb testDb;
    DbConnection db;
    ScopedDialogService dialogs;
};

// Compares a loaded column, which has a default element at index 0, with stored samples counted
// from 0. Stored values are converted to the loaded type first, as the two may differ. The size is
// asserted before the loop so that loaded[k + 1] stays in range; a failure leaves only this
// helper, not the calling test.
template <class T, class U>
void ExpectSamples(const std::vector<T>& loaded, const std::vector<U>& stored, const char* what)
{
    ASSERT_EQ(loaded.size(), stored.size() + 1) << what;
    EXPECT_EQ(loaded[0], T()) << what;
    for (size_t k = 0; k < stored.size(); ++k)
        ASSERT_EQ(loaded[k + 1], T(stored[k])) << what << " sample " << k + 1;
}

TEST_F(TripLoaderTest, BothLayoutsOfEveryKindLoadTheStoredSamples)
{
    struct Case {
        qint32 kind;
        bool older;
    };
    const Case cases[] = {{0, false}, {0, true}, {1, false}, {1, true}, {90, false}, {100, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.older ? " older" : " newer"));
        // Two days: an evening and a short full day, enough to cross midnight and pages.
        StoredTrip stored = SyntheticTrip(c.kind, 2, c.older, QDateTime(QDate(2026, 5, 11), QTime(18, 0)));
        // Ends the second page on the last second of its day. With a start at midnight that second
        // is sample 86400, the last index read below.
        stored.Pages[1].End = QDateTime(stored.Pages[1].Start.date(), QTime(23, 59, 59));
        const qint32 id = Write(stored);
        TripRecords trip;
        ASSERT_TRUE(Load(id, trip));
        ASSERT_EQ(Ubound(trip.OpDataPages), 2);
        EXPECT_EQ(trip.General.flgOrvane, c.kind);
        EXPECT_EQ(trip.General.CurrentPage, 1);
        for (int p = 1; p <= 2; ++p) {
            // Stored pages count from 0, loaded pages from 1.
            const StoredTripPage& s = stored.Pages[size_t(p - 1)];
            const OpDataPage& page = trip.OpDataPages[size_t(p)];
            EXPECT_EQ(page.PageStart, s.Start);
            EXPECT_EQ(page.PageEnd, s.End);
            ExpectSamples(page.Speed, s.Speed, "Speed");
            ExpectSamples(page.Distance, s.Distance, "Distance");
            ExpectSamples(page.Revolution, s.Revolution, "Revolution");
            ExpectSamples(page.AccFlow, s.AccFlow, "AccFlow");
            ExpectSamples(page.Temp1, s.Temp1, "Temp1");
            ExpectSamples(page.Temp3, s.Temp3, "Temp3");
            ExpectSamples(page.GSenY, s.GSenY, "GSenY");
            if (c.kind < 90) {
                // Card tracks with a fix every second are left as recorded.
                ExpectSamples(page.Latitude, s.Latitude, "Latitude");
                ExpectSamples(page.Direction, s.Direction, "Direction");
            } else {
                // For kinds 90 and 100 only the number of headings is checked, not their values.
                EXPECT_EQ(Ubound(page.Direction), qsizetype(s.Direction.size()));
            }
            // Derived columns must be as long as Speed, so that one sample index is valid in all
            // of them.
            EXPECT_EQ(page.IdealSpeed.size(), page.Speed.size());
            EXPECT_EQ(page.RestStrip.size(), page.Speed.size());
        }
        // The rest of 12:00 to 12:45 on the second day.
        if (c.kind < 90) {
            // Index i is the second i - 1 after midnight. 43200 is 11:59:59, still 0, and 43201 is
            // 12:00:00, the first second of rest. 45900 is 12:44:59, the last one, and 45901 is
            // 12:45:00, already 0: the start second belongs to the rest, the end second does not.
            const auto& rest = trip.OpDataPages[2].RestStrip;
            EXPECT_EQ(rest[12 * 3600], 0);
            EXPECT_EQ(rest[12 * 3600 + 1], 1);
            EXPECT_EQ(rest[12 * 3600 + 45 * 60], 1);
            EXPECT_EQ(rest[12 * 3600 + 45 * 60 + 1], 0);
            EXPECT_EQ(trip.OpDataPages[2].LoadRateStrip[86400], 3);
        }
        EXPECT_TRUE(dialogs->entries.isEmpty());
    }
}

// Compares every listed column and strip in full, lengths included, so a leftover tail shows up as
// well as a wrong value. A column added to OpDataPage is covered only once it is listed here.
void ExpectSamePages(const OpDataPageArray& loaded, const OpDataPageArray& expected)
{
    ASSERT_EQ(loaded.size(), expected.size());
    for (size_t p = 1; p < loaded.size(); ++p) {
        SCOPED_TRACE(testing::Message() << "page " << p);
        const OpDataPage& a = loaded[p];
        const OpDataPage& b = expected[p];
        EXPECT_EQ(a.PageStart, b.PageStart);
        EXPECT_EQ(a.PageEnd, b.PageEnd);
        EXPECT_EQ(a.IdealSpeed, b.IdealSpeed);
        EXPECT_EQ(a.Speed, b.Speed);
        EXPECT_EQ(a.Revolution, b.Revolution);
        EXPECT_EQ(a.Distance, b.Distance);
        EXPECT_EQ(a.AccFlow, b.AccFlow);
        EXPECT_EQ(a.Latitude, b.Latitude);
        EXPECT_EQ(a.Longitude, b.Longitude);
        EXPECT_EQ(a.Direction, b.Direction);
        EXPECT_EQ(a.Temp1, b.Temp1);
        EXPECT_EQ(a.Temp2, b.Temp2);
        EXPECT_EQ(a.Temp3, b.Temp3);
        EXPECT_EQ(a.Temp4, b.Temp4);
        EXPECT_EQ(a.GSenX, b.GSenX);
        EXPECT_EQ(a.GSenY, b.GSenY);
        EXPECT_EQ(a.GSenZ, b.GSenZ);
        EXPECT_EQ(a.Mileage, b.Mileage);
        EXPECT_EQ(a.GBaseX, b.GBaseX);
        EXPECT_EQ(a.GBaseZ, b.GBaseZ);
        // StripOf returns a pointer, so both sides are dereferenced to compare the contents and
        // not the addresses.
        for (int kind : kStripKinds)
            EXPECT_EQ(*StripOf(a, kind), *StripOf(b, kind)) << "strip " << kind;
    }
}

// Nothing of the trip loaded before stays behind: after a longer Orvane trip with every column,
// a logger trip and an older-layout card trip (whose mileage is derived) load exactly as into a
// fresh process.
TEST_F(TripLoaderTest, TripAfterALongerFullerOneLoadsAsIfFirst)
{
    // Three pages in the newer layout, against two pages for each trip loaded after it, so that
    // leftover pages or longer columns would be noticed.
    StoredTrip fuller = SyntheticTrip(1, 3, false, QDateTime(QDate(2026, 5, 11), QTime(6, 0)));
    const qint32 fullerId = Write(fuller);
    struct Case {
        qint32 kind;
        bool older;
    };
    for (const Case& c : {Case{100, false}, Case{0, true}}) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        StoredTrip next = SyntheticTrip(c.kind, 2, c.older, QDateTime(QDate(2026, 5, 20), QTime(20, 0)));
        next.Pages[1].End = QDateTime(next.Pages[1].Start.date(), QTime(9, 30));
        const qint32 id = Write(next);

        // The reference goes into a new record, and in the first case before the fuller trip has
        // been loaded at all. Loading it later would let state kept outside the record spoil both
        // sides alike.
        TripRecords first;
        ASSERT_TRUE(Load(id, first));
        TripRecords trip;
        ASSERT_TRUE(Load(fullerId, trip));
        ASSERT_TRUE(Load(id, trip));   // over the fuller trip
        EXPECT_EQ(trip.General.BandWaveIndex, first.General.BandWaveIndex);
        EXPECT_EQ(trip.General.WaveDistance, first.General.WaveDistance);
        ExpectSamePages(trip.OpDataPages, first.OpDataPages);
    }
    EXPECT_TRUE(dialogs->entries.isEmpty());
}

// A ten-minute trip with one day page, which the tests alter before writing. It has no drivers,
// events or roll calls of its own.
StoredTrip SmallTrip()
{
    StoredTrip t;
    t.DataKind = 0;
    t.LockFlag = 5;
    t.StartTime = QDateTime(QDate(2026, 6, 1), QTime(8, 0));
    t.EndTime = QDateTime(QDate(2026, 6, 1), QTime(8, 10));
    t.Distance = 12.5f;
    t.AccFlow = 3.0f;
    // The driving time is stored as text and may exceed 24 hours, so it cannot be read as a time
    // of day: 100:02:03 has to become 360123 seconds.
    t.General = {{QStringLiteral("DrvTime"), QStringLiteral("100:02:03")},
                 {QStringLiteral("MaxSpeed"), 88},
                 {QStringLiteral("Dist20"), 4.5}};
    StoredTripPage page;
    page.Start = t.StartTime;
    page.End = t.EndTime;
    // 601 samples cover 8:00:00 to 8:10:00 with both ends included. Positions come only every
    // tenth second, which makes 61 of them.
    for (int s = 0; s < 601; ++s) {
        page.Speed.push_back(quint8(s % 70));
        page.Distance.push_back(qint16(s / 3));
        page.AccFlow.push_back(s * 5);
        if (s % 10 == 0) {
            page.Latitude.push_back(2100000 + s);
            page.Longitude.push_back(8340000);
            page.Direction.push_back(900);
        }
    }
    t.Pages.push_back(page);
    return t;
}

TEST_F(TripLoaderTest, HeaderDriversEventsAndRollCalls)
{
    ASSERT_TRUE(WriteStoredDriver(db, 11, QStringLiteral("山田太郎"), 5, QStringLiteral("本社")));
    // Registered, but with an empty name and no office; the loader has to show 未登録 for both, not
    // empty text.
    ASSERT_TRUE(WriteStoredDriver(db, 12, QString(), 0, QString()));
    StoredTrip t = SmallTrip();
    t.DriverIDs = {11, 12};
    const QDateTime s = t.StartTime;
    t.Events = {
        {1, s.addSecs(-60), 24},                  // before the trip: not read
        {2, s.addSecs(30), 7},                    // rest start ...
        {3, s.addSecs(20), 1},                    // log-on, not first by SeqNo
        {4, s, 26},                               // same second as the log-on: dropped
        {5, s, 103},                              // ... unless engine on
        {6, s.addSecs(90), 8},                    // ... rest end
        {7, s.addSecs(120), 10},                  // end without start: dropped
        {8, s.addSecs(150), 24, 0, 0, 0, 0, 0, 0, 1},   // deleted
    };
    // Index 2 is the log-on with SeqNo 3. Its driver must still be there after the loader has
    // moved the record to the front.
    t.Events[2].DriverID = 11;
    // The answers are stored in the order 2, 1, 3 and are expected back sorted by SeqNo. Driver 12
    // is the trip's second driver, hence slot 1; driver 99 is not on the trip.
    t.RollCalls = {{s.addSecs(5), 12, 3, 3, 0, 1, 2100000, 8340000, {{2, 20}, {1, 10}, {3, 30}}},
                   {s.addSecs(500), 99, 3, 0, 1, 0, 0, 0, {}}};
    const qint32 id = Write(t);

    TripRecords trip;
    TripLoadSettings settings;
    settings.HasTenko = true;
    ASSERT_TRUE(Load(id, trip, settings));
    const GeneralData& h = trip.General;
    EXPECT_EQ(h.ID, id);
    EXPECT_EQ(h.TruckNo, 101);
    EXPECT_EQ(h.RegNumber, QStringLiteral("品川100あ1234"));
    EXPECT_EQ(h.Drivers[0].DriverName, QStringLiteral("山田太郎"));
    EXPECT_EQ(h.Drivers[0].BelongName, QStringLiteral("本社"));
    EXPECT_EQ(h.Drivers[1].DriverID, 12);
    EXPECT_EQ(h.Drivers[1].DriverName, QStringLiteral("未登録"));
    EXPECT_EQ(h.Drivers[1].BelongName, QStringLiteral("未登録"));
    // Date is the day of the start with the time cut off, while StartTime keeps it.
    EXPECT_EQ(h.Date, QDateTime(QDate(2026, 6, 1), QTime(0, 0)));
    EXPECT_EQ(h.StartTime, t.StartTime);
    EXPECT_EQ(h.DrvTime, 100 * 3600 + 2 * 60 + 3);
    EXPECT_EQ(h.MaxSpeed, 88);
    EXPECT_FLOAT_EQ(h.Distance, 12.5f);
    EXPECT_EQ(h.Dist20, 4.5);
    // This is the only trip of the vehicle, so the mean is its own 12.5 / 3.0.
    EXPECT_DOUBLE_EQ(h.VehicleMeanMileage, 12.5 / 3.0);
    EXPECT_EQ(h.OptionNames[2], QStringLiteral("3オプション"));
    // The range is in degrees: the stored latitudes run from 2100000 / 60000 = 35.0 to 2100600 /
    // 60000 = 35.01.
    EXPECT_GT(h.LatitudeRange[0], 35.0);

    std::vector<int> seqs;
    for (qsizetype i = 1; i <= Ubound(trip.TripEvents); ++i)
        seqs.push_back(trip.TripEvents[size_t(i)].SeqNo);
    // The log-on comes first although it was stored 20 seconds into the trip; the rest follow by
    // SeqNo, not by time, so the engine-on event at the start (5) stands after the rest start 30
    // seconds later (2).
    EXPECT_EQ(seqs, (std::vector<int>{3, 2, 5, 6}));
    EXPECT_EQ(trip.TripEvents[1].Date, t.StartTime);   // the log-on carries the trip's start
    EXPECT_EQ(trip.TripEvents[1].DriverID, 11);
    // The rest runs from second 30 to second 90. Second 30 is index 31, so index 30 is still 0,
    // and index 91 is the end second, which no longer counts.
    EXPECT_EQ(trip.OpDataPages[1].RestStrip[30], 0);
    EXPECT_EQ(trip.OpDataPages[1].RestStrip[31], 1);
    EXPECT_EQ(trip.OpDataPages[1].RestStrip[91], 0);

    ASSERT_EQ(Ubound(trip.TenkoRecords), 2);
    const TenkoData& first = trip.TenkoRecords[1];
    EXPECT_EQ(first.DriverSlot, 1);
    EXPECT_EQ(first.TenkoID, 3);
    EXPECT_EQ(first.EventSeqNo, 3);
    EXPECT_EQ(first.AlclAns, 1);
    EXPECT_EQ(first.RCDate, s.addSecs(5));
    ASSERT_EQ(Ubound(first.Answers), 3);
    EXPECT_EQ(first.Answers[1].SeqNo, 1);
    EXPECT_EQ(first.Answers[3].Ans, 30);
    EXPECT_EQ(trip.TenkoRecords[2].DriverSlot, 0);   // driver of neither slot
    EXPECT_EQ(Ubound(trip.TenkoRecords[2].Answers), 0);
    EXPECT_EQ(trip.TenkoRecords[2].ReverseFlg, 1);

    // Without the roll-call tables the list is not touched.
    TripRecords other;
    ClearOpData(other);
    // A marker record that the load has to leave in place. LoadOpData is called directly because
    // the Load helper would clear the list first.
    other.TenkoRecords.emplace_back();
    other.General.ID = id;
    ASSERT_TRUE(LoadOpData(db, {}, other.General, other.OpDataPages, other.TripEvents, other.TenkoRecords));
    EXPECT_EQ(Ubound(other.TenkoRecords), 1);
}

// The wait start (9) is cut off by the second log-on and its end (10) then finds nothing open, so
// both are dropped. The codes are read from the whole list, where an emptied slot left behind
// would appear as an extra entry.
TEST_F(TripLoaderTest, SeveralLogOnsLeaveNoEmptyRecord)
{
    StoredTrip t = SmallTrip();
    const QDateTime s = t.StartTime;
    t.Events = {{1, s, 1}, {2, s.addSecs(60), 9}, {3, s.addSecs(120), 1}, {4, s.addSecs(180), 10},
                {5, s.addSecs(240), 24}};
    const qint32 id = Write(t);
    TripRecords trip;
    ASSERT_TRUE(Load(id, trip));
    std::vector<int> codes;
    for (qsizetype i = 1; i <= Ubound(trip.TripEvents); ++i)
        codes.push_back(trip.TripEvents[size_t(i)].EventNo);
    // The second log-on restarts the pairing: the wait before it can no longer be closed.
    EXPECT_EQ(codes, (std::vector<int>{1, 1, 24}));
}

TEST_F(TripLoaderTest, OptionNamesByModel)
{
    StoredTrip t = SmallTrip();
    const qint32 id = Write(t);
    // An empty name, the text 'untitled' and a column left NULL, such as the sixth, all count as
    // unnamed and give the numbered default.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO OptionName (VehicleID,Opt1Name,Opt2Name,Opt3Name) "
                                          "VALUES (1,'ドア','','untitled')")));
    TripRecords trip;
    ASSERT_TRUE(Load(id, trip));
    EXPECT_EQ(trip.General.OptionNames[0], QStringLiteral("ドア"));
    EXPECT_EQ(trip.General.OptionNames[1], QStringLiteral("2オプション"));
    EXPECT_EQ(trip.General.OptionNames[2], QStringLiteral("3オプション"));
    EXPECT_EQ(trip.General.OptionNames[5], QStringLiteral("6オプション"));

    // Model 1 keys the names by the main driver and leaves unnamed inputs empty; the
    // business-motorcycle flag comes from the vehicle.
    ASSERT_TRUE(WriteStoredDriver(db, 21, QStringLiteral("佐藤"), 0, QString()));
    // The driver is attached after the trip was written. The names are now looked up under driver
    // ID 21 and no longer under vehicle ID 1.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO DriversOfOp (GeneralID,DriverID) VALUES (?,21)"), {id}));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO OptionName (VehicleID,Opt1Name,Opt3Name) VALUES (21,'A','untitled')")));
    ASSERT_TRUE(db.execute(QStringLiteral("UPDATE Trucks SET Type=1 WHERE ID=1")));
    TripLoadSettings model1;
    model1.SystemModel = 1;
    ASSERT_TRUE(Load(id, trip, model1));
    EXPECT_EQ(trip.General.OptionNames[0], QStringLiteral("A"));
    EXPECT_EQ(trip.General.OptionNames[2], QString());
    EXPECT_TRUE(trip.General.IsBusinessBike);
    // Same record, default settings: the flag set by the load before must be gone again.
    ASSERT_TRUE(Load(id, trip));
    EXPECT_FALSE(trip.General.IsBusinessBike);   // model 0 does not read it
}

// The mean is total distance over total fuel, not the mean of the single ratios: (30 + 10) / (6 +
// 4) = 4.0, where averaging 5.0 and 2.5 would give 3.75. The first trip has no fuel; counting its
// 12.5 km would give 5.25.
TEST_F(TripLoaderTest, MeanMileageCountsOnlyTripsWithDistanceAndFuel)
{
    StoredTrip a = SmallTrip();
    a.AccFlow = 0;
    const qint32 id = Write(a);
    TripRecords trip;
    ASSERT_TRUE(Load(id, trip));
    EXPECT_EQ(trip.General.VehicleMeanMileage, 0);

    StoredTrip b = SmallTrip();
    b.Distance = 30;
    b.AccFlow = 6;
    Write(b);
    StoredTrip c = SmallTrip();
    c.Distance = 10;
    c.AccFlow = 4;
    Write(c);
    ASSERT_TRUE(Load(id, trip));
    EXPECT_DOUBLE_EQ(trip.General.VehicleMeanMileage, 4.0);
}

TEST_F(TripLoaderTest, FailuresLeaveTheClearedModel)
{
    // ID 0: nothing happens.
    TripRecords trip;
    // With ID 0 the call returns false before touching the model, so TruckNo keeps its 5 and no
    // dialog appears. The failures below differ: they show a dialog and clear the model.
    ClearOpData(trip);
    trip.General.TruckNo = 5;
    EXPECT_FALSE(LoadOpData(db, {}, trip.General, trip.OpDataPages, trip.TripEvents, trip.TenkoRecords));
    EXPECT_EQ(trip.General.TruckNo, 5);
    EXPECT_TRUE(dialogs->entries.isEmpty());

    // A trip whose vehicle row is gone.
    StoredTrip noTruck = SmallTrip();
    // The trip refers to vehicle 77 and no such row is written, so reading the header finds no
    // record.
    noTruck.TruckID = 77;
    noTruck.WriteTruck = false;
    const qint32 orphan = Write(noTruck);
    QString error;
    EXPECT_FALSE(Load(orphan, trip, {}, &error));
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("運行データ読込エラー"));
    EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Critical);
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("[General]データ読込エラー：0\n"));
    // The caller's error text and the dialog carry the same message.
    EXPECT_EQ(error, dialogs->entries[0].text);
    EXPECT_EQ(trip.General.ID, 0);

    // A day page whose speeds are missing: the earlier steps' results do not survive.
    StoredTrip broken = SmallTrip();
    broken.DriverIDs = {11};
    ASSERT_TRUE(WriteStoredDriver(db, 11, QStringLiteral("山田"), 0, QString()));
    broken.Events = {{1, broken.StartTime, 1}, {2, broken.StartTime.addSecs(9), 24}};
    // Header, driver and events of this trip are complete; only the day page fails. The checks
    // below would find driver 11 and two events if the results of those steps were kept.
    broken.Pages[0].Speed.clear();
    const qint32 bad = Write(broken);
    EXPECT_FALSE(Load(bad, trip));
    ASSERT_EQ(dialogs->entries.size(), 2);
    EXPECT_TRUE(dialogs->entries[1].text.startsWith(QStringLiteral("[OpData]データ読込エラー：")));
    EXPECT_EQ(trip.General.ID, 0);
    EXPECT_EQ(trip.General.Drivers[0].DriverID, 0);
    // Cleared names are the numbered defaults, not empty text.
    EXPECT_EQ(trip.General.OptionNames[0], QStringLiteral("1オプション"));
    EXPECT_EQ(Ubound(trip.TripEvents), 0);
    EXPECT_EQ(Ubound(trip.OpDataPages), 0);
    EXPECT_EQ(Ubound(trip.TenkoRecords), 0);
}

TEST_F(TripLoaderTest, TripWithoutDayPagesHasOneEmptyPage)
{
    StoredTrip t = SmallTrip();
    t.Pages.clear();
    const qint32 id = Write(t);
    TripRecords trip;
    ASSERT_TRUE(Load(id, trip));
    // Code that reads page 1 therefore finds a page even here, one with only the placeholder
    // sample and a start of DayZero().
    ASSERT_EQ(Ubound(trip.OpDataPages), 1);
    EXPECT_EQ(Ubound(trip.OpDataPages[1].Speed), 0);
    EXPECT_EQ(trip.OpDataPages[1].PageStart, DayZero());
    // Wave values from the stored bands: no loss over the 4.5 km of band 20-40, no other band.
    EXPECT_EQ(trip.General.BandWaveIndex, (std::array<double, 6>{0, 0, -1, -1, -1, -1}));
    // Filling the distances of a page without samples must add none.
    FillDistanceTotal(trip.OpDataPages);
    EXPECT_EQ(Ubound(trip.OpDataPages[1].DistanceTotal), 0);
}

TEST_F(TripLoaderTest, RollCallQuestions)
{
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO TenkoMst (TenkoID,SeqNo,Dispdata,CheckAlc) VALUES "
                                          "(2,1,'はい',0),(1,2,'いいえ',1),(1,1,'良好',0)")));
    std::vector<TenkoQuestion> q;
    LoadTenkoQuestions(db, true, q);
    // Three rows plus the placeholder at index 0. They were inserted out of order and come back by
    // TenkoID, then SeqNo: (1,1), (1,2), (2,1).
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[1].TenkoID, 1);
    EXPECT_EQ(q[1].Dispdata, QStringLiteral("良好"));
    EXPECT_EQ(q[2].CheckAlc, 1);
    EXPECT_EQ(q[3].TenkoID, 2);

    // The same vector is passed again, so this also shows that earlier questions are dropped: only
    // the placeholder stays.
    LoadTenkoQuestions(db, false, q);
    EXPECT_EQ(q.size(), 1u);

    // An older table without CheckAlc reads it as 0.
    ASSERT_TRUE(db.execute(QStringLiteral("ALTER TABLE TenkoMst DROP COLUMN CheckAlc")));
    LoadTenkoQuestions(db, true, q);
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[2].CheckAlc, 0);
}

// Cleared lists keep one element, the placeholder at index 0, and are not empty; loops from 1 to
// Ubound then run zero times. The option names count from 1, so index 0 holds 1オプション. No database
// is needed, hence TEST and not the fixture.
TEST(TripRecords, ClearedModel)
{
    TripRecords trip;
    trip.General.ID = 9;
    trip.OpDataPages.resize(3);
    trip.TripEvents.resize(2);
    trip.General.Drivers[1].DriverName = QStringLiteral("x");
    ClearOpData(trip);
    EXPECT_EQ(trip.General.ID, 0);
    EXPECT_TRUE(trip.General.Drivers[1].DriverName.isEmpty());
    EXPECT_EQ(trip.OpDataPages.size(), 1u);
    EXPECT_EQ(trip.TripEvents.size(), 1u);
    EXPECT_EQ(trip.TenkoRecords.size(), 1u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(trip.General.OptionNames[size_t(i)], QString::number(i + 1) + QStringLiteral("オプション"));
}

} // namespace
