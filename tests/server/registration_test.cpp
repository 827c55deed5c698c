// The registration of an import against a real database: the rows of every table, their values,
// and that a failure anywhere leaves nothing of the import behind.
#include "server/ImportDbFixture.h"
#include "core/DbConnection.h"
#include "platform/Cp932.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "server/DataIO.h"
#include "server/Registration.h"
#include "server/ServerLog.h"
#include "server/readers/ServerConfig.h"
#include "support/CuttingProxy.h"
#include "support/TestDb.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kvx;

namespace {

// Builds a synthetic import in memory, passes it to InsertDatabase and reads the PostgreSQL rows
// back with plain SQL to compare them with the input. AddDay and AddEvent fill the request and the
// arrays, Register runs the import, and the GeneralID of each day is then read from request.Ops to
// find its rows. Failures are provoked with CHECK constraints, a series of the wrong length and a
// proxy that cuts the connection. Settings and the data kind have to be in place before AddDay,
// because pages are sized from the request.
QDateTime W(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return WallTime(y, mo, d, h, mi, s); }

// A series pattern that reaches every byte of an element, negative values included.
template <typename T>
void Fill(std::vector<T>& v, int salt)
{
    // Starts at 1 because element 0 is not part of the stored series; Bytes skips it as well. The
    // cast to T keeps the low bits, so with salt 1 the first element of a one-byte signed series
    // is 2654436738 mod 256 = 130, which reads as -126. An empty series passes through unchanged.
    for (size_t k = 1; k < v.size(); ++k)
        v[k] = T(int64_t(k) * 2654435761LL + salt * 977);
}

// Gives the bytes expected in a series column: elements from index 1 on, lowest byte first,
// without header or padding.
template <typename T>
QByteArray Bytes(const std::vector<T>& v)
{
    QByteArray out;
    // Widening through int64_t extends the sign before the shifts, so a four-byte -2 becomes FE FF
    // FF FF.
    for (size_t k = 1; k < v.size(); ++k)
        for (size_t b = 0; b < sizeof(T); ++b)
            out.append(char((uint64_t(int64_t(v[k])) >> (8 * b)) & 0xFF));
    return out;
}

// Holds one import that every test starts from and changes as needed. The request carries the
// truck, the drivers and the days, while arrays holds pages, events, warnings and calls, tied to a
// day by page range or day index.
class RegistrationTest : public ImportDbFixture {
protected:
    void Configure() override
    {
        // These are the defaults of the tests, and some tests change them afterwards. The warnings
        // are written with a BreakTime of 30; the warning test sets -1 to show that they are then
        // left out.
        config.HasNP = true;
        config.UseTemporarilyStop = true;
        config.BreakTime = 30;
    }

    void SetUp() override
    {
        // The base fixture has to be set up first, since the lines below only replace the request.
        ImportDbFixture::SetUp();
        request = ReadRequest{};
        request.TruckID = 15;
        request.RegNumber = QStringLiteral("品川100あ1234");
        // Only the first driver gets a name. The warning test expects 201 and this name in its row
        // although the warning itself carries neither.
        request.Drivers[0].DriverID = 201;
        request.Drivers[0].Name = QStringLiteral("運転 太郎");
        request.Drivers[1].DriverID = 202;
        request.ImportTime = W(2024, 3, 7, 9, 0, 0);
        // AddDay takes the index of a day from the size of this list, so it must start empty for
        // the first day to be 0.
        request.Ops.clear();
    }

    // One operation day with its pages sized by the readers' own rule and filled with patterns.
    OperationDay& AddDay(const QDateTime& start, const QDateTime& end)
    {
        OperationDay op;
        op.StartTime = start;
        op.EndTime = end;
        // A trip over midnight is dated by its end: 22:00 on 4 March to 01:00 on 5 March gives 5
        // March at 00:00.
        op.Date = WallTime(end.date());
        op.DrvTime = 600;
        op.Distance = 42.5f;
        request.Ops.push_back(op);
        const int day = int(request.Ops.size()) - 1;
        // This reference, also the return value, points into request.Ops. Use it before the next
        // AddDay, whose push_back may move the elements.
        OperationDay& d = request.Ops.back();
        d.FirstPage = int(arrays.Pages.size());
        // Counts calendar days with both ends included, not hours: 22:00 to 01:00 the next day is
        // three hours but two pages.
        const int pages = int(start.date().daysTo(end.date())) + 1;
        for (int p = 1; p <= pages; ++p) {
            SamplePage page;
            // Must come before Fill, which only overwrites the elements that are already there. It
            // receives the request, so DataKind and MileageFlg have to be set before AddDay is
            // called.
            EXPECT_TRUE(AllocateOpData(request, day, page, p));
            // Gives each page its own pattern, so a page stored under the wrong day or number does
            // not match. Day 0 uses salts 1 and 2, day 1 uses 11, and each series of a page adds
            // its own offset.
            const int salt = day * 10 + p;
            Fill(page.Speed, salt);
            Fill(page.Revolution, salt + 1);
            Fill(page.Distance, salt + 2);
            Fill(page.AccFlow, salt + 3);
            Fill(page.Latitude, salt + 4);
            Fill(page.Longitude, salt + 5);
            Fill(page.Direction, salt + 6);
            Fill(page.Temp1, salt + 7);
            Fill(page.Temp2, salt + 8);
            Fill(page.Temp3, salt + 9);
            Fill(page.Temp4, salt + 10);
            Fill(page.GSenX, salt + 11);
            Fill(page.GSenY, salt + 12);
            Fill(page.GSenZ, salt + 13);
            Fill(page.Mileage, salt + 14);
            page.DrvTime = 1500;
            page.Waiting = 2099;
            page.PageDistance = 12.34f;
            page.PageAccFlow = 3.5f;
            page.AccFlowWhileIdle = 1234;
            page.Location = QStringLiteral("東京");
            arrays.Pages.push_back(page);
        }
        // FirstPage and LastPage are zero-based indexes into arrays.Pages, both included.
        // ThreeDays gives 0 to 1, 2 to 2 and 3 to 3.
        d.LastPage = int(arrays.Pages.size()) - 1;
        return d;
    }

    // The day is the zero-based index in request.Ops. PlaceID is derived from the code, so code 62
    // must come back with place 620.
    void AddEvent(int day, const QDateTime& t, int code)
    {
        EventItem e;
        e.DayIndex = day;
        e.Date = t;
        e.EventNo = code;
        e.DriverID = 201;
        e.PlaceID = code * 10;
        arrays.Events.push_back(e);
    }

    // Runs the import over the fixture's own connection. The message is handed out on success too,
    // so a test can print it or check that it is empty.
    bool Register(QString* message = nullptr)
    {
        QString m;
        const bool ok = InsertDatabase({db, config}, request, arrays.lists(), m);
        if (message)
            *message = m;
        return ok;
    }

    // Reads any single number, not just a COUNT. A failed query marks the test as failed with its
    // SQL text and the database error, but the test goes on.
    qint64 Count(const QString& sql, const QVariantList& params = {})
    {
        bool ok = false;
        const QVariant v = db.scalar(sql, params, &ok);
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << db.lastError().toStdString();
        return NzInteger(v);
    }

    QVariant Value(const QString& sql, const QVariantList& params = {}) { return db.scalar(sql, params); }

    // Adds up the rows of all tables an import may write. No count can be negative, so a total of
    // 0 means that each table is empty. It needs every listed table to exist, so it does not suit
    // a test that drops one.
    qint64 RowsOfImport()
    {
        qint64 n = Count(QStringLiteral("SELECT COUNT(*) FROM General"));
        for (const char* t : {"OpData", "OpDataSub", "EventLog", "DriversOfOp", "CruisingSpeed", "RevValue",
                              "PeakOfRev", "GSensorAV", "DriversTime", "TenkoLog", "TenkoAns", "CriterionHistory",
                              "AlldataWarn", "NP_Zisseki", "NP_ZissekiShobun"})
            n += Count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(t));
        return n;
    }

    // Returns an empty text when the log cannot be opened, so a check for an entry then fails
    // instead of passing unnoticed.
    QString Log()
    {
        QFile f(ServerLogPath());
        return f.open(QIODevice::ReadOnly) ? FromCp932(f.readAll()) : QString();
    }

    // Three days: the first spans midnight (two pages), the others one page each.
    void ThreeDays()
    {
        AddDay(W(2024, 3, 4, 22, 0, 0), W(2024, 3, 5, 1, 0, 0));
        AddDay(W(2024, 3, 5, 8, 0, 0), W(2024, 3, 5, 9, 0, 0));
        AddDay(W(2024, 3, 6, 8, 0, 0), W(2024, 3, 6, 8, 30, 0));
    }
};

TEST_F(RegistrationTest, ThreeDaysGetAscendingTripsEachWithItsOwnRows)
{
    ThreeDays();
    // The events are added out of time order, and day 1 gets none, so both the sorting and the
    // split by day show in the rows.
    AddEvent(0, W(2024, 3, 4, 23, 0, 0), 65);
    AddEvent(0, W(2024, 3, 4, 23, 0, 0), 44);   // same second: the lower code comes first
    AddEvent(0, W(2024, 3, 4, 22, 30, 0), 1);
    AddEvent(2, W(2024, 3, 6, 8, 10, 0), 62);
    request.TemplateName = QStringLiteral("STANDARD");
    request.Criterion.CriterionID = QStringLiteral("210305_STANDARD");
    request.Criterion.Mil0 = 3.25f;
    request.Criterion.x[10] = 7.5f;
    request.Criterion.IdlCut = 12;
    // Only the middle day gets these counts, each with a different number. A value written to the
    // wrong day or the wrong column is therefore noticed when they are read back below.
    request.Ops[1].CruisingSpeed[25] = 9;
    request.Ops[1].RevValue[1][11] = 8;
    request.Ops[1].PeakOfRev[11] = 7;
    request.Ops[1].GSensorAV[2][0] = 6;
    request.Ops[1].DriverTimes[1].FerryTime = 321;

    ASSERT_TRUE(Register());
    // The registration writes the new key of each day back into the request; all later queries
    // depend on it.
    const int id0 = request.Ops[0].GeneralID, id1 = request.Ops[1].GeneralID, id2 = request.Ops[2].GeneralID;
    EXPECT_GT(id0, 0);
    EXPECT_LT(id0, id1);
    EXPECT_LT(id1, id2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General WHERE TruckID=15")), 3);

    // Pages numbered per day, each under its own trip; the series byte for byte.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM OpData WHERE GeneralID=?"), {id0}), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT MAX(Page) FROM OpData WHERE GeneralID=?"), {id0}), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM OpData WHERE GeneralID=?"), {id2}), 1);
    for (int p = 1; p <= 2; ++p) {
        // Page numbers in the table start at 1 for each day, while the array index starts at 0 and
        // runs on over all days.
        const SamplePage& page = arrays.Pages[size_t(request.Ops[0].FirstPage + p - 1)];
        DbReader r = db.query(QStringLiteral("SELECT Speed, Distance, AccFlow, Latitude, Direction, Temp2, RecStart, "
                                             "RecEnd, RecDate, Temp3 FROM OpData WHERE GeneralID=? AND Page=?"),
                              {id0, p});
        ASSERT_TRUE(r.next()) << r.error().toStdString();
        SCOPED_TRACE(p);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing thousands of bytes.
        EXPECT_TRUE(r.value(0).toByteArray() == Bytes(page.Speed));
        EXPECT_TRUE(r.value(1).toByteArray() == Bytes(page.Distance));
        EXPECT_TRUE(r.value(2).toByteArray() == Bytes(page.AccFlow));
        EXPECT_TRUE(r.value(3).toByteArray() == Bytes(page.Latitude));
        EXPECT_TRUE(r.value(4).toByteArray() == Bytes(page.Direction));
        EXPECT_TRUE(r.value(5).toByteArray() == Bytes(page.Temp2));
        // The ISO text of the page's time ends in one more character than the value read back, the
        // Z that Qt adds to UTC times, so it is cut off before comparing.
        EXPECT_EQ(r.value(6).toDateTime().toString(Qt::ISODate), page.RecStart.toString(Qt::ISODate).chopped(1));
        EXPECT_EQ(r.value(7).toDateTime().toString(Qt::ISODate), page.RecEnd.toString(Qt::ISODate).chopped(1));
        // Each page carries its own calendar date, so page 2 is dated 5 March although the trip
        // began on the 4th.
        EXPECT_EQ(r.value(8).toDateTime().date(), page.RecStart.date());
        EXPECT_TRUE(r.value(9).isNull());   // kind 0 has no third temperature
    }
    // Page 1 runs from 22:00:00 to 23:59:59, which is 7200 seconds at one byte each.
    EXPECT_EQ(Count(QStringLiteral("SELECT length(Speed) FROM OpData WHERE GeneralID=? AND Page=1"), {id0}), 7200);
    // Page 2 runs from 00:00:00 to 01:00:00 with both ends included. One position every ten
    // seconds gives 360 + 1 = 361 values of four bytes.
    EXPECT_EQ(Count(QStringLiteral("SELECT length(Latitude) FROM OpData WHERE GeneralID=? AND Page=2"), {id0}), 4 * 361);

    // Events of each day in time order, same-second events by code.
    DbReader ev = db.query(QStringLiteral("SELECT SeqNo, EventNo, VehicleID FROM EventLog WHERE GeneralID=? ORDER BY SeqNo"),
                           {id0});
    std::vector<std::pair<int, int>> seq;
    while (ev.next()) {
        seq.emplace_back(ev.value(0).toInt(), ev.value(1).toInt());
        EXPECT_EQ(ev.value(2).toInt(), 15);
    }
    EXPECT_EQ(seq, (std::vector<std::pair<int, int>>{{1, 1}, {2, 44}, {3, 65}}));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM EventLog WHERE GeneralID=?"), {id1}), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT PlaceID FROM EventLog WHERE GeneralID=?"), {id2}), 620);

    // One row per day in each statistics table, with the day's own counts.
    for (const char* t : {"CruisingSpeed", "RevValue", "PeakOfRev", "GSensorAV", "CriterionHistory"})
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(t) + QStringLiteral(" WHERE GeneralID IN (?,?,?)"),
                        {id0, id1, id2}),
                  3)
            << t;
    EXPECT_EQ(Count(QStringLiteral("SELECT High140Over FROM CruisingSpeed WHERE GeneralID=?"), {id1}), 9);
    EXPECT_EQ(Count(QStringLiteral("SELECT High2500Over FROM RevValue WHERE GeneralID=?"), {id1}), 8);
    EXPECT_EQ(Count(QStringLiteral("SELECT over2500 FROM PeakOfRev WHERE GeneralID=?"), {id1}), 7);
    EXPECT_EQ(Count(QStringLiteral("SELECT z_le_05 FROM GSensorAV WHERE GeneralID=?"), {id1}), 6);

    // Two drivers: two DriversOfOp and DriversTime rows per day, the latter with one record time.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DriversOfOp WHERE GeneralID=?"), {id1}), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(DISTINCT REC_NewDate) FROM DriversTime WHERE GeneralID=?"), {id1}), 1);
    // DriverTimes runs parallel to Drivers: index 1 holds the times of the second driver, 202.
    EXPECT_EQ(Count(QStringLiteral("SELECT FerryTime FROM DriversTime WHERE GeneralID=? AND DriverID=202"), {id1}), 321);

    // Page sub-totals: 12.34 km as 12.3, 1234 ml of idling fuel as 1.234 l, the address text.
    DbReader sub = db.query(QStringLiteral("SELECT Distance, AccFlow, AccFlowWhileIdle, Waiting, Location FROM OpDataSub "
                                           "WHERE GeneralID=? AND Page=2"),
                            {id0});
    ASSERT_TRUE(sub.next());
    EXPECT_FLOAT_EQ(NzSingle(sub.value(0)), 12.3f);
    EXPECT_FLOAT_EQ(NzSingle(sub.value(1)), 3.5f);
    EXPECT_FLOAT_EQ(NzSingle(sub.value(2)), 1.234f);
    EXPECT_EQ(sub.value(3).toInt(), 2099);
    EXPECT_EQ(sub.value(4).toString(), QStringLiteral("東京"));

    // The criteria in force, copied for every day.
    DbReader ch = db.query(QStringLiteral("SELECT CriterionID, Mil0, x_gt_50, IdlCut FROM CriterionHistory WHERE GeneralID=?"),
                           {id2});
    ASSERT_TRUE(ch.next());
    EXPECT_EQ(ch.value(0).toString(), QStringLiteral("210305_STANDARD"));
    EXPECT_FLOAT_EQ(NzSingle(ch.value(1)), 3.25f);
    EXPECT_FLOAT_EQ(NzSingle(ch.value(2)), 7.5f);
    EXPECT_EQ(ch.value(3).toInt(), 12);
}

// Sets values that need rounding, clamping or a special case, and checks how each one arrives in
// the General row.
TEST_F(RegistrationTest, HeaderRowCarriesTheValuesOfTheOldStatementTexts)
{
    OperationDay& op = AddDay(W(2024, 3, 4, 22, 0, 0), W(2024, 3, 5, 1, 0, 5));
    // 90061 seconds, which must be stored as 25:01:01: the hours run past 24 instead of wrapping
    // into a new day. The negative waiting time below is stored as zero.
    op.DrvTime = 25 * 3600 + 61;
    op.Waiting = -5;
    op.Distance = 123.456789f;
    op.AccumRevo = 1234.56789;
    op.Mileage = 4.56789f;
    op.EmptyLoadDist = 1.0 / 3.0;
    op.WaveFactors = {0, -1, 2.5, 1, 0, 0.5};   // bands 20, 40, 60, 80, then 0
    // The distances decide which bands have a result. Band 40 gives 2.5 * 4 = 10 and band 80 gives
    // 0 * 2 = 0, while band 60 has an index but no distance and is stored as -1.
    op.Dist20 = 0;
    op.Dist40 = 4;
    op.Dist60 = 0;
    op.Dist80 = 2;
    op.Dist0 = 3;
    op.MaxSpeed = 92;
    op.HiFreqOpAcc = 2;
    ASSERT_TRUE(Register());

    DbReader r = db.query(QStringLiteral(
        "SELECT DrvTime, Waiting, Distance, AccumRevo, Mileage, EmptyLoadDist, AvgMileage, EnergyLoss20, EnergyLoss40, "
        "EnergyLoss60, EnergyLoss80, LockFlag, MaxSpeed, StartTime, EndTime, Date, InputDate, HiFreqOpAcc, Dist40 "
        "FROM General"));
    ASSERT_TRUE(r.next()) << r.error().toStdString();
    EXPECT_EQ(r.value(0).toString(), QStringLiteral("25:01:01"));
    EXPECT_EQ(r.value(1).toString(), QStringLiteral("00:00:00"));
    EXPECT_FLOAT_EQ(NzSingle(r.value(2)), 123.4568f);   // seven significant digits
    // Both this and the Mileage below come back with three decimals: 1234.56789 as 1234.568 and
    // 4.56789 as 4.568.
    EXPECT_DOUBLE_EQ(NzNumber(r.value(3)), 1234.568);
    EXPECT_FLOAT_EQ(NzSingle(r.value(4)), 4.568f);
    EXPECT_DOUBLE_EQ(NzNumber(r.value(5)), 0.333333333333333);   // fifteen
    EXPECT_DOUBLE_EQ(NzNumber(r.value(6)), 1.5);
    EXPECT_DOUBLE_EQ(NzNumber(r.value(7)), -1);   // negative index
    EXPECT_DOUBLE_EQ(NzNumber(r.value(8)), 10);
    EXPECT_DOUBLE_EQ(NzNumber(r.value(9)), -1);   // no distance
    EXPECT_DOUBLE_EQ(NzNumber(r.value(10)), 0);   // index 0 counts
    EXPECT_EQ(r.value(11).toInt(), 4);
    EXPECT_EQ(r.value(12).toInt(), 92);
    EXPECT_EQ(FormatDateTimeText(r.value(13).toDateTime()), QStringLiteral("2024/03/04 22:00:00"));
    EXPECT_EQ(FormatDateTimeText(r.value(14).toDateTime()), QStringLiteral("2024/03/05 01:00:05"));
    // The midnight of the end day, as AddDay set it; the InputDate that follows is the request's
    // ImportTime.
    EXPECT_EQ(FormatDateTimeText(r.value(15).toDateTime()), QStringLiteral("2024/03/05 00:00:00"));
    EXPECT_EQ(FormatDateTimeText(r.value(16).toDateTime()), QStringLiteral("2024/03/07 09:00:00"));
    EXPECT_EQ(r.value(17).toInt(), 2);
    EXPECT_DOUBLE_EQ(NzNumber(r.value(18)), 4);
}

TEST_F(RegistrationTest, OptionalColumnGroupsFollowSettingsAndDataKind)
{
    // The first four fields are the input of a case, the others the values expected in its General
    // row.
    struct Case {
        int kind;
        int mileageFlg;
        bool temporaryStops;
        bool highwayTable;
        int hiFreq, flg, cntIdling;
        double preAcc;
        float distance;
    };
    const Case cases[] = {
        {0, 0, false, false, 0, 0, 0, 0, 42.5f},     // neither group
        {1, 1, true, false, 3, 1, 5, 0.25, 42.5f},   // both groups
        {90, 0, true, false, 3, 0, 0, 0, 42.5f},     // verification data: no counters
        {100, 0, false, true, 0, 0, 5, 0, 24.75f},   // logger: the idling count alone, distance from bands
        {1, 0, false, true, 0, 0, 0, 0, 42.5f},      // cards keep the counter's distance in that model too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The queries below have no WHERE clause, so the rows of the case before must be gone.
        for (const char* t : {"General", "OpData", "RevValue"})
            ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM ") + QLatin1String(t)));
        request.Ops.clear();
        // Emptied together with Ops, because the days refer to pages by index and the next AddDay
        // starts again at page 0.
        ResetImportArrays(arrays, config);
        request.DataKind = c.kind;
        // PreAcc is set in every case but expected in the row only where this flag is 1, which
        // shows that the two columns are written together.
        request.MileageFlg = c.mileageFlg;
        request.PreAcc = 0.25;
        config.UseTemporarilyStop = c.temporaryStops;
        config.HighwayDistanceMode = c.highwayTable;
        OperationDay& op = AddDay(W(2024, 3, 5, 8, 0, 0), W(2024, 3, 5, 8, 0, 0));   // one second
        op.HiFreqOpAcc = 3;
        op.CntIdling = 5;
        // The bands add up to 1.5 + 0 + 20.25 + 3 + 0 = 24.75, different from the 42.5 of AddDay,
        // so the stored distance tells which source was used.
        op.Dist0 = 1.5;
        op.Dist20 = 0;
        op.Dist40 = 20.25;
        op.Dist60 = 3;
        op.Dist80 = 0;
        QString message;
        ASSERT_TRUE(Register(&message)) << message.toStdString();
        DbReader r = db.query(QStringLiteral("SELECT HiFreqOpAcc, MileageFlg, CntIdling, PreAcc, Distance, flgOrvane FROM General"));
        ASSERT_TRUE(r.next());
        EXPECT_EQ(r.value(0).toInt(), c.hiFreq);
        EXPECT_EQ(r.value(1).toInt(), c.flg);
        EXPECT_EQ(r.value(2).toInt(), c.cntIdling);
        EXPECT_DOUBLE_EQ(NzNumber(r.value(3)), c.preAcc);
        EXPECT_FLOAT_EQ(NzSingle(r.value(4)), c.distance);
        EXPECT_EQ(r.value(5).toInt(), c.kind);
        // A one-second page: every written series holds exactly one sample.
        EXPECT_EQ(Count(QStringLiteral("SELECT length(Speed) FROM OpData")), 1);
        // COUNT of a column skips NULL, so 1 means that the series was written for this kind and 0
        // that it was left out.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(Revolution) FROM OpData")), c.kind <= 1 ? 1 : 0);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(Latitude) FROM OpData")), c.kind == 90 ? 0 : 1);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(GSenZ) FROM OpData")), c.kind == 1 ? 1 : 0);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(Mileage) FROM OpData")), c.mileageFlg);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM RevValue")), c.kind <= 1 ? 1 : 0);
    }
}

// Checks the statement text alone, without running it, for each data kind and for the mileage
// series, which adds one column.
TEST_F(RegistrationTest, OpDataStatementHasOneMarkerPerColumnOfTheKind)
{
    const struct {
        int kind, mileage, columns;
    } cases[] = {{0, 0, 15}, {1, 0, 20}, {1, 1, 21}, {90, 0, 8}, {100, 0, 11}};
    for (const auto& c : cases) {
        request.DataKind = c.kind;
        request.MileageFlg = c.mileage;
        const QString sql = OpDataStatement(request);
        EXPECT_EQ(sql.count(u'?'), c.columns) << sql.toStdString();
        // A column list and a marker list of n entries each hold 2 * (n - 1) commas together, so
        // adding 2 gives 2n. For 15 columns that is 28 + 2 = 30.
        EXPECT_EQ(sql.count(u',') + 2, 2 * c.columns) << sql.toStdString();
    }
}

TEST_F(RegistrationTest, FailureOfTheLastDayRemovesEveryDay)
{
    ThreeDays();
    // Only the last day carries the value that the constraint refuses, so the first two days have
    // nothing wrong with them and must disappear all the same.
    request.Ops[2].CruisingSpeed[0] = 77;
    ASSERT_TRUE(db.execute(QStringLiteral("ALTER TABLE CruisingSpeed ADD CONSTRAINT zz_refuse CHECK (Low10 <> 77)")));
    QString message;
    EXPECT_FALSE(Register(&message));
    // The message names the table and adds the reason in brackets; the log entry checked below
    // names the failing step.
    EXPECT_EQ(message, QStringLiteral("CruisingSpeedテーブルに追加できません（データベースの検査条件に合わないため、登録できませんでした。）"));
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(RowsOfImport(), 0);
    EXPECT_TRUE(Log().contains(QStringLiteral("InsertCruisingSpeed:")));
}

// The connection goes in the middle of the registration: the client is told that it went and
// that nothing was kept. It goes with the answer to the COMMIT: the trip's rows are looked for
// and, as the server did commit, the import is registered, not failed.
TEST_F(RegistrationTest, LostConnectionIsToldAndALostCommitIsCheckedAgainstTheRows)
{
    // The variable holds the port of the real server. A second connection runs through the proxy,
    // while the fixture's own stays direct and can still count rows after the cut.
    CuttingProxy proxy(quint16(qEnvironmentVariableIntValue("ZZ_PGPORT")));
    ASSERT_NE(proxy.port(), 0);
    DbConnection via;
    ASSERT_TRUE(via.open(CuttingProxy::connectionString(tdb.connectionString(), proxy.port()), DbEngine::PostgreSql))
        << via.lastError().toStdString();
    ThreeDays();
    QString message;

    // The cut comes at the answer, so the server has already received the statement when the
    // client loses the connection.
    proxy.cutAtAnswerTo("INSERT INTO OpData (");
    EXPECT_FALSE(InsertDatabase({via, config}, request, arrays.lists(), message));
    EXPECT_EQ(message, QStringLiteral("OpDataテーブルに追加できません"
                                      "（データベースとの接続が切れたため、処理を中止しました。もう一度実行してください。）"));
    // The rows are counted over the other connection, so the server must first have finished with
    // the cut one.
    ASSERT_TRUE(proxy.waitUntilServerDone()) << "the statement was not cut";
    EXPECT_FALSE(via.inTransaction());
    EXPECT_EQ(RowsOfImport(), 0);

    // The text of the first failure must not reach the check for an empty message after the second
    // call.
    message.clear();
    // The COMMIT statement itself (its text ends there), not the registration's READ COMMITTED.
    proxy.cutAtAnswerTo(QByteArray("COMMIT", 7));
    // The test does not reopen the cut connection, so the registration itself has to get it
    // working again.
    EXPECT_TRUE(InsertDatabase({via, config}, request, arrays.lists(), message)) << message.toStdString();
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    ASSERT_TRUE(proxy.waitUntilServerDone()) << "the commit was not cut";
    for (const OperationDay& op : request.Ops)
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM OpData WHERE GeneralID=?"), {op.GeneralID}),
                  op.LastPage - op.FirstPage + 1);
    // Three trips, not six: the first attempt left nothing, and the lost answer did not lead to a
    // second insert.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General")), 3);
    EXPECT_TRUE(Log().contains(QStringLiteral("InsertDatabase:0:the registration is committed")));
}

TEST_F(RegistrationTest, SeriesThatCannotBePackedFailsInsteadOfStoringAWrongValue)
{
    ThreeDays();
    // The length no longer fits the page's time span, so packing fails before the database could
    // refuse anything. That is why the message below has no reason in brackets.
    arrays.Pages[size_t(request.Ops[1].FirstPage)].AccFlow.resize(10);   // a page of 3601 seconds
    QString message;
    EXPECT_FALSE(Register(&message));
    EXPECT_EQ(message, QStringLiteral("OpDataテーブルに追加できません"));
    EXPECT_EQ(RowsOfImport(), 0);
    EXPECT_TRUE(Log().contains(QStringLiteral("ValToArray(3)")));
}

TEST_F(RegistrationTest, FailingWarningIsSkippedAndTheImportStillCommits)
{
    AddDay(W(2024, 3, 5, 8, 0, 0), W(2024, 3, 5, 9, 0, 0));
    // The constraint refuses the middle one of three warnings, so the test can tell apart what
    // happens before, at and after the failure.
    for (int code : {2, 5, 7}) {
        AlldataWarnItem w;
        w.Warning = code;
        w.OcDate = NoDate();
        w.WarnValue = 31.5f;
        arrays.Warnings.push_back(w);
    }
    ASSERT_TRUE(db.execute(QStringLiteral("ALTER TABLE AlldataWarn ADD CONSTRAINT zz_refuse CHECK (Warning <> 5)")));
    ASSERT_TRUE(Register());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM General")), 1);
    DbReader r = db.query(QStringLiteral("SELECT Warning, DriverID, DrName, RegNumber, Latitude, OcDate FROM AlldataWarn"));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toInt(), 2);
    EXPECT_EQ(r.value(1).toInt(), 201);
    EXPECT_EQ(r.value(2).toString(), QStringLiteral("運転 太郎"));
    EXPECT_EQ(r.value(3).toString(), QStringLiteral("品川100あ1234"));
    // No position is stored as an empty text and not as NULL, which takes both checks to tell.
    EXPECT_EQ(r.value(4).toString(), QString());
    EXPECT_FALSE(r.value(4).isNull());
    // The stored form of NoDate; it is one second past midnight, unlike the ZeroDate of the
    // collection test.
    EXPECT_EQ(FormatDateTimeText(r.value(5).toDateTime()), QStringLiteral("1900/01/01 00:00:01"));
    EXPECT_FALSE(r.next());   // the failing warning and the ones after it
    EXPECT_TRUE(Log().contains(QStringLiteral("InsertAlldataWarn:")));

    // With the data check off nothing is written, whatever the list holds.
    ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM AlldataWarn")));
    config.BreakTime = -1;
    // The trip registered above is still in the database, so this one gets a different start. The
    // three warnings are also still in the list, which makes the zero below meaningful.
    request.Ops[0].StartTime = W(2024, 3, 6, 8, 0, 0);
    ASSERT_TRUE(Register());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AlldataWarn")), 0);
}

TEST_F(RegistrationTest, RollCallsCarryTheirOwnIdentityAndOptionalTablesAreTestedFor)
{
    AddDay(W(2024, 3, 5, 8, 0, 0), W(2024, 3, 5, 9, 0, 0));
    // The calls differ in their minute, 10 to 12, and the first two have answers 1 to 3 and 11 to
    // 13. Answer / 10 then equals minute - 10 only if each answer hangs on its own call: 13 / 10 =
    // 1 belongs to 08:11.
    for (int call = 0; call < 3; ++call) {
        CallItem c;
        c.TenkoID = 4;
        c.RCDate = W(2024, 3, 5, 8, 10 + call, 0);
        for (int a = 1; call < 2 && a <= 3; ++a)
            c.Answers.push_back({a, call * 10 + a});
        arrays.Calls.push_back(c);
    }
    CollectItem item;
    item.SeqNo = 7;
    item.StTime = ZeroDate();
    arrays.Collections.push_back(item);
    // The registration has to notice that this table is missing and go on without it.
    ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE OpDataSub")));
    ASSERT_TRUE(Register());

    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TenkoLog")), 3);   // the third without answers
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TenkoAns")), 6);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TenkoAns a JOIN TenkoLog l ON l.TenkoLogID=a.TenkoLogID "
                                   "WHERE a.Ans/10 = EXTRACT(MINUTE FROM l.RCDate) - 10")),
              6);
    EXPECT_EQ(FormatDateTimeText(Value(QStringLiteral("SELECT StTime FROM NP_Zisseki")).toDateTime()),
              QStringLiteral("1899/12/30 00:00:00"));
    // The view number counts from 1 and is independent of the item's SeqNo of 7.
    EXPECT_EQ(Count(QStringLiteral("SELECT REC_ViewNo FROM NP_Zisseki")), 1);
}

TEST_F(RegistrationTest, LoggerEventsOmitAMissingVehicleColumn)
{
    request.DataKind = 100;
    AddDay(W(2024, 3, 5, 8, 0, 0), W(2024, 3, 5, 9, 0, 0));
    AddEvent(0, W(2024, 3, 5, 8, 30, 0), 40);
    // Naming a missing column would make the insert fail, so a successful import shows that the
    // column was left out of the statement.
    ASSERT_TRUE(db.execute(QStringLiteral("ALTER TABLE EventLog DROP COLUMN VehicleID")));
    QString message;
    ASSERT_TRUE(Register(&message)) << message.toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM EventLog WHERE EventNo=40")), 1);
    // Logger data has no roll-call, engine-speed or G-sensor rows.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM RevValue")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GSensorAV")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CruisingSpeed")), 1);
}

} // namespace

TEST_F(RegistrationTest, EventsBeyondOneStatementAreAllWrittenInOrder)
{
    AddDay(W(2024, 3, 5, 8, 0, 0), W(2024, 3, 5, 9, 0, 0));
    // The latest event is added first and each has its own second, from 08:04:59 back to 08:00:00,
    // so the order of reading is the exact reverse of the order expected.
    for (int i = 0; i < 300; ++i)
        AddEvent(0, W(2024, 3, 5, 8, 0, 0).addSecs(299 - i), 60);
    ASSERT_TRUE(Register());
    // Distinct numbers show that the count runs on from one statement to the next instead of
    // starting again.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(DISTINCT SeqNo) FROM EventLog")), 300);
    // SeqNo follows time whatever the order the events were read in.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM EventLog WHERE Date = TIMESTAMP '2024-03-05 08:00:00' + (SeqNo - 1) * INTERVAL '1 second'")),
              300);
}
