// The daily report's rows, events, samples and comments: stored trips in the real database and
// tables of the figures the rows derive.
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/SettingsStore.h"
#include "fixtures/StoredTrip.h"
#include "platform/Cp932.h"
#include "reports/daily/ReportRunState.h"
#include "reports/daily/ReportSamples.h"
#include "reports/daily/ReportTrip.h"
#include "support/TestDb.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace DailyReport;

namespace {

TEST(DailyReportState, TripListIsReadAsWholeNumbers)
{
    // One bad part refuses the whole list, and a refusal (nullopt) is not the same as an empty
    // list. Blanks around a number are accepted. The last case does not fit a qint32, which ends
    // at 2147483647.
    const struct {
        const char* text;
        std::optional<QList<qint32>> ids;
    } cases[] = {
        {"12", QList<qint32>{12}},
        {" 3 , 4,5", QList<qint32>{3, 4, 5}},
        {"", std::nullopt},
        {"1,,2", std::nullopt},
        {"1) OR (1=1", std::nullopt},
        {"1.5", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseReportIdList(QString::fromUtf8(c.text)), c.ids) << c.text;
    }
    EXPECT_EQ(ReportIdListText({3, 4, 5}), QStringLiteral("3,4,5"));
    // The IDs become part of the SQL text itself, which is why the parser lets nothing but whole
    // numbers through. The order by driver and then by trip is the one the row tests below rely
    // on.
    EXPECT_TRUE(ReportTripSql({3, 4}, {}).contains(QStringLiteral(" WHERE G.ID IN(3,4) ORDER BY D.ID,G.ID")));
}

TEST(DailyReportState, TemplateKindAndCoachName)
{
    // The leading number counts and the rest is ignored, so "1EX" is 1, while text without one
    // gives 0. Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    const struct {
        const char* a1;
        qint32 kind;
    } kinds[] = {{"0", 0}, {"1", 1}, {"2", 2}, {" 2.5", 2}, {"3.5", 4}, {"-1", -1}, {"1EX", 1}, {"EX", 0}, {"", 0}, {"&H10", 0}};
    for (const auto& k : kinds)
        EXPECT_EQ(ReportKindFromText(QString::fromUtf8(k.a1)), k.kind) << k.a1;

    // The folder does not matter and both .xls and .xlsx are accepted, but upper and lower case
    // must match.
    EXPECT_TRUE(IsDrivingCoachTemplatePath(QStringLiteral("/opt/zz/RUZORED UZAVO.xlsx")));
    EXPECT_TRUE(IsDrivingCoachTemplatePath(QStringLiteral("RUZORED UZAVO.xls")));
    EXPECT_FALSE(IsDrivingCoachTemplatePath(QStringLiteral("/opt/zz/Ruzored Uzavo.xlsx")));
    EXPECT_FALSE(IsDrivingCoachTemplatePath(QStringLiteral("/opt/zz/日報_GPS.xlsx")));

    // A single report after an ideal-speed batch: the switches are off, the ranges stay.
    IdealSpeedReportSettings s;
    s.IdealSpeedReportMode = true;
    s.GraphChoice = 3;
    s.IdealGraphWanted = true;
    s.WorstTotalFlg = true;
    s.KairiHabaLow = 5;
    s.KairiHabaHigh = 20;
    s.Scale = 5;
    s.Address = true;
    // GraphChoice goes back to 0 along with the three flags. Address is a bool as well but counts
    // among the settings that stay.
    ClearIdealSpeedSwitches(s);
    EXPECT_FALSE(s.IdealSpeedReportMode);
    EXPECT_EQ(s.GraphChoice, 0);
    EXPECT_FALSE(s.IdealGraphWanted);
    EXPECT_FALSE(s.WorstTotalFlg);
    EXPECT_EQ(s.KairiHabaLow, 5);
    EXPECT_EQ(s.KairiHabaHigh, 20);
    EXPECT_EQ(s.Scale, 5);
    EXPECT_TRUE(s.Address);
}

TEST(DailyReportRows, BandRuleAndWaveIndices)
{
    ReportTrip t;
    // An index is the band's loss divided by its distance: band 20 gives 10 / 5 = 2 and band 60
    // gives 30 / 10 = 3. The negative loss of band 40 makes both its loss and its distance 0, and
    // band 80 has no distance, so both get -1 for "no index".
    t.EnergyLoss20 = 10;
    t.Dist20 = 5;
    t.EnergyLoss40 = -1;
    t.Dist40 = 12.5;
    t.EnergyLoss60 = 30;
    t.Dist60 = 10;
    t.EnergyLoss80 = 0;
    t.Dist80 = 0;
    t.AvgMileage = 7;
    t.Dist0 = 0;
    DeriveWaveFigures(t, true);
    EXPECT_EQ(t.EnergyLoss40, 0);
    EXPECT_EQ(t.Dist40, 0);
    EXPECT_EQ(t.WaveIndex[2], -1);
    EXPECT_DOUBLE_EQ(t.WaveIndex[1], 2.0);
    EXPECT_DOUBLE_EQ(t.WaveIndex[3], 3.0);
    EXPECT_EQ(t.WaveIndex[4], -1);
    // Slot 0 takes the bands together: (10 + 30) / (5 + 10). If the 12.5 of band 40 were still in
    // the sum, the result would be too low.
    EXPECT_DOUBLE_EQ(t.WaveIndex[0], 40.0 / 15.0);   // band 40 left out
    EXPECT_EQ(t.WaveIndex[5], -1);                    // Dist0 0, whatever AvgMileage is
    EXPECT_DOUBLE_EQ(t.RawEnergyLoss[0], 40.0);
    EXPECT_DOUBLE_EQ(t.RawEnergyLoss[1], 10.0);
    EXPECT_EQ(t.RawEnergyLoss[2], 0);
    EXPECT_EQ(t.RawEnergyLoss[5], 0);

    // Slot 5 is AvgMileage / Dist0, here 6 / 3. No other band has a distance, so slot 0 stays at
    // -1 even though slot 5 has a value.
    ReportTrip band0;
    band0.AvgMileage = 6;
    band0.Dist0 = 3;
    DeriveWaveFigures(band0, false);
    EXPECT_DOUBLE_EQ(band0.WaveIndex[5], 2.0);
    EXPECT_EQ(band0.WaveIndex[0], -1);   // band 0 never enters slot 0
    EXPECT_EQ(band0.RawEnergyLoss[5], 0);
}

TEST(DailyReportSamples, HeadingsTakeOverTheLastOne)
{
    std::vector<ReportSampleSet> sets(3);
    // Index 0 of the sets and of each series is a placeholder, so that set i belongs to row i and
    // samples count from 1.
    sets[1].GeneralID = 1;
    sets[1].Speed = {0, 30, 30, 0, 0, 0, 10};
    sets[1].Direction = {0, 9999, 1800, 2700, 9999, 3650, 900};
    // Set 2 holds nothing (its row has no pages) and is passed over.
    FixSampleDirections(sets);
    // Sample 1 has no earlier heading to take over and keeps 9999. Sample 2 is moving and sets the
    // heading to 1800. Samples 3 to 5 stand still and take it over: 2700 becomes 1800, 9999
    // becomes 1800 + 10000 and 3650 becomes -1800. Sample 6 moves again and keeps its own 900.
    const std::vector<qint16> expected{0, 9999, 1800, 1800, 11800, -1800, 900};
    EXPECT_EQ(sets[1].Direction, expected);
    EXPECT_TRUE(sets[2].Direction.empty());

    // A first heading beyond the coded range stops the rewriting without harm.
    std::vector<ReportSampleSet> odd(2);
    odd[1].Speed = {0, 0, 0, 0};
    // Adding 10000 to this heading would give 40000, more than a qint16 can hold (32767), so the
    // series has to come back unchanged.
    odd[1].Direction = {0, 30000, 9999, 100};
    FixSampleDirections(odd);
    EXPECT_EQ(odd[1].Direction, (std::vector<qint16>{0, 30000, 9999, 100}));
}

TEST(DailyReportComments, FileLinesBecomeComments)
{
    QTemporaryDir dir;
    // The program folder is a process-wide setting; it is put back at the end so that later tests
    // do not look into the deleted temporary folder.
    const QString saved = ProgramFolder();
    SetProgramFolder(dir.path());
    // Writes a CP932 file with the given first line and numbered lines after it, so line k holds
    // コメントk and an entry shows which line it came from. The file is closed when the lambda
    // returns, before it is read.
    const auto write = [&](const QString& name, int lines, const QString& first) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QString text = first + QStringLiteral("\r\n");
        for (int k = 2; k <= lines; ++k)
            text += QStringLiteral("コメント%1\r\n").arg(k);
        f.write(ToCp932(text));
    };
    QStringList comments;
    // Without a file the list has a single entry, the notice, and not the 36 entries of a list
    // that was read. Code that indexes into it must allow for that.
    ReadEvalComments(comments, false);
    EXPECT_EQ(comments, QStringList{QStringLiteral("評価コメントが設定されていません。")});

    write(QStringLiteral("comment_gps.txt"), 40, QStringLiteral("良好です,この調子で"));
    ReadEvalComments(comments, false);
    ASSERT_EQ(comments.size(), 36);
    EXPECT_EQ(comments[1], QStringLiteral("良好です\r\nこの調子で"));
    EXPECT_EQ(comments[35], QStringLiteral("コメント35"));

    write(QStringLiteral("comment_gps_BB.txt"), 10, QStringLiteral("二輪"));
    // The same list is passed in again, still filled from the 40-line file. Entries 11 to 35 must
    // come back empty, so a shorter file may not leave old comments behind.
    ReadEvalComments(comments, true);
    ASSERT_EQ(comments.size(), 36);
    EXPECT_EQ(comments[0], QStringLiteral("評価コメントが設定されていません。"));
    EXPECT_EQ(comments[1], QStringLiteral("二輪"));
    EXPECT_EQ(comments[10], QStringLiteral("コメント10"));
    EXPECT_TRUE(comments[11].isEmpty());
    EXPECT_TRUE(comments[35].isEmpty());
    SetProgramFolder(saved);
}

// Three trips and their masters: trip A (two days, drivers 202 and 201), trip B (driver 201),
// trip C (vehicle row missing) and trip D (its only driver link deleted).
struct ReportFixture {
    // The IDs are handed out by the database and stay 0 until a trip is written; write() takes 0
    // as a failure.
    qint32 A = 0, B = 0, C = 0, D = 0;
    QDateTime start{QDate(2026, 3, 2), QTime(8, 0)};

    bool write(DbConnection& db, QString* error)
    {
        // Driver 202 has neither a name nor an office, so that the reading has empty texts to
        // replace.
        if (!WriteStoredDriver(db, 201, QStringLiteral("運転 一郎"), 1, QStringLiteral("本社"), error) ||
            !WriteStoredDriver(db, 202, QString(), 0, QString(), error))
            return false;
        StoredTrip a;
        a.TruckID = 1;
        a.RegNumber = QString();
        a.StartTime = start;
        a.EndTime = QDateTime(start.date().addDays(1), QTime(0, 0, 4));
        // The higher driver ID comes first, so a reading that kept the order of the links would
        // not pass the row test.
        a.DriverIDs = {202, 201};
        a.General = {{QStringLiteral("DrvTime"), QStringLiteral("01:00:00")}, {QStringLiteral("MaxSpeed"), 62}};
        StoredTripPage p1;
        p1.Start = start;
        p1.End = start.addSecs(4);
        p1.Speed = {10, 20, 0, 30, 40};
        p1.Direction = {100, 200, 9999, 300, 400};
        // This page starts hours after the first one ends and has no headings, which tests both
        // the joining of pages and the default for a missing heading series.
        StoredTripPage p2;
        p2.Start = QDateTime(start.date().addDays(1), QTime(0, 0));
        p2.End = p2.Start.addSecs(4);
        p2.Speed = {50, 60, 0, 0, 0};
        a.Pages = {p1, p2};
        // Driving start and end, a press, the temporary-stop results, a deleted press.
        const qint32 nos[] = {40, 51, 107, 108, 52, 41};
        for (int k = 0; k < 6; ++k) {
            StoredEvent e;
            e.SeqNo = k + 1;
            e.Date = start.addSecs(k);
            e.EventNo = nos[k];
            e.DelFlag = nos[k] == 52 ? 1 : 0;
            // PlaceID counts from 0 and SeqNo from 1, so event 51, the second one, has place 1.
            // The test uses this to see that the right row was read.
            e.PlaceID = k;
            a.Events.push_back(e);
        }
        A = WriteStoredTrip(db, a, error);

        StoredTrip b;
        b.TruckID = 2;
        b.TruckNo = 102;
        b.StartTime = start.addDays(2);
        b.EndTime = b.StartTime.addSecs(30);
        b.Distance = 12.5f;
        b.DriverIDs = {201};
        // Hours may go beyond 99 and take three digits, so the text cannot be read as a time of
        // day. Waiting is too short to count as a time and reads as 0.
        b.General = {{QStringLiteral("DrvTime"), QStringLiteral("123:04:05")},
                     {QStringLiteral("Waiting"), QStringLiteral("4:05")},
                     {QStringLiteral("EnergyLoss40"), -1},
                     {QStringLiteral("Dist40"), 12.5},
                     {QStringLiteral("EnergyLoss20"), 4},
                     {QStringLiteral("Dist20"), 2},
                     {QStringLiteral("AvgMileage"), 9},
                     {QStringLiteral("Dist0"), 0}};
        // Card data: one heading per 10 s.
        StoredTripPage pb;
        pb.Start = b.StartTime;
        pb.End = b.StartTime.addSecs(24);
        pb.Speed.assign(25, 20);
        // Three headings for 25 samples: the first covers seconds 1 to 10, the second 11 to 20 and
        // the last the five that remain.
        pb.Direction = {900, 1800, 2700};
        b.Pages = {pb};
        B = WriteStoredTrip(db, b, error);

        StoredTrip c;
        c.TruckID = 9;
        // Without a row for vehicle 9 the trip drops out of the report rows.
        c.WriteTruck = false;
        c.StartTime = start.addDays(3);
        c.EndTime = c.StartTime.addSecs(10);
        c.DriverIDs = {201};
        // Trips C and D have pages although they get no report row, so that the sample reading
        // meets pages it has to ignore.
        c.Pages = {pb};
        C = WriteStoredTrip(db, c, error);

        StoredTrip d;
        d.TruckID = 1;
        d.RegNumber = QString();
        d.StartTime = start.addDays(4);
        d.EndTime = d.StartTime.addSecs(10);
        d.DriverIDs = {201};
        d.Pages = {pb};
        D = WriteStoredTrip(db, d, error);
        if (!A || !B || !C || !D)
            return false;
        // The driver link of D is only marked as deleted, not removed. Work times are stored for
        // driver 201 alone, and an option name for vehicle 2 alone, so each reading finds one case
        // with a row and one without.
        return db.execute(QStringLiteral("UPDATE DriversOfOp SET REC_DelFlag=1 WHERE GeneralID=?"), {D}) &&
               db.execute(QStringLiteral("INSERT INTO DriversTime (GeneralID,DriverID,WorkTime,DriveTime) VALUES (?,201,3600,1800)"),
                          {A}) &&
               db.execute(QStringLiteral("INSERT INTO CruisingSpeed (GeneralID,High10,High110,High120,High140Over)"
                                         " VALUES (?,5,1,2,3)"),
                          {B}) &&
               db.execute(QStringLiteral("INSERT INTO OptionName (VehicleID,Opt1Name) VALUES (2,?)"), {QStringLiteral("荷降ろし")});
    }
};

class DailyReportDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestDb::available()) << "no test database: run the tests through scripts/test.sh";
        // The test database is created here and not with the fixture, so that it is not attempted
        // before the check above has passed.
        tdb_ = std::make_unique<TestDb>();
        ASSERT_TRUE(db_.open(tdb_->connectionString(), DbEngine::PostgreSql)) << db_.lastError().toStdString();
        QString error;
        ASSERT_TRUE(fx_.write(db_, &error)) << error.toStdString();
    }
    std::unique_ptr<TestDb> tdb_;
    // Declared after tdb_ and therefore destroyed before it, so the connection is gone before its
    // database is.
    DbConnection db_;
    ReportFixture fx_;
};

TEST_F(DailyReportDb, RowsPerDriverThenTrip)
{
    ScopedDialogService dialogs;
    std::vector<ReportTrip> rows;
    // The IDs are passed in reverse. The rows come by driver and then by trip: (201, A), (201, B),
    // (202, A). Trip A has two drivers and so appears twice.
    ASSERT_TRUE(ReadReportTrips(db_, {fx_.D, fx_.C, fx_.B, fx_.A}, rows, {}))
        << dialogs->messages().join(u'|').toStdString();
    ASSERT_EQ(rows.size(), 4u);   // row 0 and three rows: C has no vehicle, D no live driver link
    EXPECT_EQ(rows[0].ID, 0);
    EXPECT_EQ(rows[1].ID, fx_.A);
    EXPECT_EQ(rows[1].Driver.DriverID, 201);
    EXPECT_EQ(rows[2].ID, fx_.B);
    EXPECT_EQ(rows[2].Driver.DriverID, 201);
    EXPECT_EQ(rows[3].ID, fx_.A);
    EXPECT_EQ(rows[3].Driver.DriverID, 202);

    // Each driver carries their own work times; a driver without a row gets zeros.
    EXPECT_EQ(rows[1].WorkTimes.WorkTime, 3600);
    EXPECT_EQ(rows[1].WorkTimes.DriveTime, 1800);
    EXPECT_EQ(rows[3].WorkTimes.WorkTime, 0);
    // Empty texts read as unregistered; a vehicle without option name gets the default.
    EXPECT_EQ(rows[1].RegNumber, QStringLiteral("未登録"));
    EXPECT_EQ(rows[1].Driver.DriverName, QStringLiteral("運転 一郎"));
    EXPECT_EQ(rows[1].Driver.BelongName, QStringLiteral("本社"));
    EXPECT_EQ(rows[3].Driver.DriverName, QStringLiteral("未登録"));
    EXPECT_EQ(rows[3].Driver.BelongName, QStringLiteral("未登録"));
    EXPECT_EQ(rows[1].Opt1Name, QStringLiteral("オプションボタン"));
    EXPECT_EQ(rows[2].Opt1Name, QStringLiteral("荷降ろし"));
    EXPECT_EQ(rows[1].MaxSpeed, 62);
    // Date is midnight of the day on which the trip starts, also for this trip that ends on the
    // next day.
    EXPECT_EQ(rows[1].Date, QDateTime(fx_.start.date(), QTime(0, 0)));

    const ReportTrip& b = rows[2];
    // 123:04:05 in seconds: 123 * 3600 + 4 * 60 + 5 = 442800 + 245.
    EXPECT_EQ(b.DrvTime, 443045);
    EXPECT_EQ(b.Waiting, 0);   // shorter than six characters
    EXPECT_EQ(b.EnergyLoss40, 0);
    EXPECT_EQ(b.Dist40, 0);
    EXPECT_EQ(b.WaveIndex[2], -1);
    EXPECT_DOUBLE_EQ(b.WaveIndex[1], 2.0);
    // Band 20 is the only one left with a distance, 4 / 2, so the overall index equals its own.
    EXPECT_DOUBLE_EQ(b.WaveIndex[0], 2.0);
    EXPECT_EQ(b.WaveIndex[5], -1);
    EXPECT_FLOAT_EQ(b.SpeedDistHi[0], 5);
    EXPECT_FLOAT_EQ(b.SpeedDistLo[0], 5);
    // The two distributions differ in length: Lo[10] gathers the stored 1, 2 and 3 into 6, while
    // Hi keeps the top band separate as 3 in its slot 14.
    EXPECT_FLOAT_EQ(b.SpeedDistLo[10], 6);
    EXPECT_FLOAT_EQ(b.SpeedDistHi[14], 3);
    EXPECT_EQ(b.DistHigh, 0);
    // No criteria stored: all zero, and with temporary-stop checking the neutral thresholds.
    EXPECT_EQ(b.TripCriterion.WaveValue100, 0);
    EXPECT_EQ(b.TripCriterion.Mil100, 0);

    ReportReadOptions stop;
    stop.UseTemporarilyStop = true;
    ASSERT_TRUE(ReadReportTrips(db_, {fx_.B}, rows, stop));
    // The vector still held four entries. It is refilled and not added to, so one trip with one
    // driver leaves row 0 and one row.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].TripCriterion.Mil100, 100);
    EXPECT_EQ(rows[1].TripCriterion.Mil0, 0);
    EXPECT_EQ(rows[1].TripCriterion.WeightLo[0], 1);
    EXPECT_EQ(rows[1].TripCriterion.WeightHi[14], 1);

    // Both names are left out of the query unless the options say that the table exists, so a
    // database without it can still be read.
    EXPECT_FALSE(ReportTripSql({1}, {}).contains(QStringLiteral("DistHigh")));
    EXPECT_FALSE(ReportTripSql({1}, {}).contains(QStringLiteral("HighwayDistance")));
    ReportReadOptions highway;
    highway.HasHighwayDistance = true;
    EXPECT_TRUE(ReportTripSql({1}, highway).contains(QStringLiteral(" LEFT JOIN HighwayDistance AS HD ON HD.GeneralID=G.ID ")));
}

TEST_F(DailyReportDb, NoRowIsReportedAndKeepsTheArray)
{
    ScopedDialogService dialogs;
    std::vector<ReportTrip> rows(3);
    EXPECT_FALSE(ReadReportTrips(db_, {fx_.C, fx_.D}, rows, {}));
    // A failed reading leaves the caller's array at its old size; the three entries put in above
    // are still there.
    EXPECT_EQ(rows.size(), 3u);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages()[0], QStringLiteral("[General]データ読込エラー：0\n"));

    std::vector<ReportSampleSet> sets;
    std::vector<ReportTrip> one(2);
    // D was stored last, so an ID a hundred above it belongs to no trip. The row is filled by hand
    // because ReadReportTrips() would not return one for it.
    one[1].ID = fx_.D + 100;   // no such trip, so no page
    one[1].Driver.DriverID = 201;
    EXPECT_FALSE(ReadReportSamples(db_, {fx_.D + 100}, one, sets, {}));
    ASSERT_EQ(dialogs->messages().size(), 2);
    EXPECT_EQ(dialogs->messages()[1], QStringLiteral("[OpData]データ読込エラー：0\n"));
}

TEST_F(DailyReportDb, EventsCountOnTheLowerDriversRow)
{
    std::vector<ReportTrip> rows;
    ScopedDialogService dialogs;
    ASSERT_TRUE(ReadReportTrips(db_, {fx_.A, fx_.B}, rows, {}));
    std::vector<ReportEvent> events;

    ReadReportEvents(db_, {fx_.A, fx_.B}, rows, events, false);
    // Entry 0 is a placeholder here too, so one event makes a size of 2, and FirstEvent and
    // LastEvent are positions in this list counted from 1.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].EventNo, 51);
    EXPECT_EQ(events[1].PlaceID, 1);
    EXPECT_EQ(rows[1].EventCount, 1);   // trip A, driver 201
    EXPECT_EQ(rows[1].FirstEvent, 1);
    EXPECT_EQ(rows[1].LastEvent, 1);
    // Trip A has a row for each of its two drivers, but its events are counted on one of them
    // only; otherwise they would be listed twice.
    EXPECT_EQ(rows[3].EventCount, 0);   // trip A, driver 202
    EXPECT_EQ(rows[2].EventCount, 0);

    // The figures of the first reading are cleared, so that those checked below come from the
    // second one alone.
    for (ReportTrip& t : rows)
        t.EventCount = t.FirstEvent = t.LastEvent = 0;
    ReadReportEvents(db_, {fx_.A, fx_.B}, rows, events, true);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[2].EventNo, 107);
    EXPECT_EQ(events[3].EventNo, 108);
    EXPECT_EQ(rows[1].EventCount, 3);
    EXPECT_EQ(rows[1].LastEvent, 3);

    // A failed reading leaves no row pointing into the emptied list.
    ASSERT_TRUE(db_.execute(QStringLiteral("DROP TABLE EventLog")));
    ReadReportEvents(db_, {fx_.A, fx_.B}, rows, events, true);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(rows[1].EventCount, 0);
    EXPECT_EQ(rows[1].LastEvent, 0);
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

TEST_F(DailyReportDb, SamplesAlignedWithRows)
{
    ScopedDialogService dialogs;
    std::vector<ReportTrip> rows;
    ASSERT_TRUE(ReadReportTrips(db_, {fx_.A, fx_.B, fx_.C, fx_.D}, rows, {}));
    ASSERT_EQ(rows.size(), 4u);
    std::vector<ReportSampleSet> sets;
    // Trip C (no vehicle) and D (no live driver link) have pages but no row: ignored.
    ASSERT_TRUE(ReadReportSamples(db_, {fx_.A, fx_.B, fx_.C, fx_.D}, rows, sets, {}))
        << dialogs->messages().join(u'|').toStdString();
    ASSERT_EQ(sets.size(), rows.size());
    // The two-day trip: one set per driver, at its row's place, holding both pages.
    for (size_t i : {size_t(1), size_t(3)}) {
        const ReportSampleSet& s = sets[i];
        EXPECT_EQ(s.GeneralID, fx_.A);
        EXPECT_EQ(s.DriverID, rows[i].Driver.DriverID);
        EXPECT_EQ(s.RecStart, fx_.start);
        EXPECT_EQ(s.RecEnd, QDateTime(fx_.start.date().addDays(1), QTime(0, 0, 4)));
        // The placeholder and five samples from each page make 11 entries. The hours between the
        // two pages are not filled up: the first second after midnight directly follows the last
        // one of the morning.
        EXPECT_EQ(s.Speed, (std::vector<quint8>{0, 10, 20, 0, 30, 40, 50, 60, 0, 0, 0}));
        // The second page stores no headings: every second counts as having a fix.
        EXPECT_EQ(s.Direction, (std::vector<qint16>{0, 100, 200, 10200, 300, 400, 0, 0, 0, 0, 0}));
        EXPECT_TRUE(s.IdealSpeed.empty());
    }
    // Card data: one heading per 10 s, spread over the seconds.
    const ReportSampleSet& b = sets[2];
    EXPECT_EQ(b.GeneralID, fx_.B);
    // The placeholder and 25 samples. The vehicle moves at 20 throughout, so no heading is
    // replaced by an earlier one.
    ASSERT_EQ(b.Speed.size(), 26u);
    ASSERT_EQ(b.Direction.size(), 26u);
    EXPECT_EQ(b.Direction[1], 900);
    EXPECT_EQ(b.Direction[10], 900);
    EXPECT_EQ(b.Direction[11], 1800);
    EXPECT_EQ(b.Direction[21], 2700);
    EXPECT_EQ(b.Direction[25], 2700);

    // The ideal-speed graph with addresses: the extra series follow the samples.
    SampleReadOptions ideal;
    ideal.IdealGraphWanted = true;
    ideal.Address = true;
    ideal.IdealSpeedReportMode = true;
    ASSERT_TRUE(ReadReportSamples(db_, {fx_.A, fx_.B}, rows, sets, ideal)) << dialogs->messages().join(u'|').toStdString();
    // Each extra series must be as long as Speed, placeholder included, so that one index fits
    // them all.
    EXPECT_EQ(sets[1].IdealSpeed.size(), sets[1].Speed.size());
    EXPECT_EQ(sets[1].Latitude.size(), sets[1].Speed.size());
    EXPECT_EQ(sets[2].TruckID, 2);
    EXPECT_EQ(sets[1].TruckID, 1);
}

TEST_F(DailyReportDb, RowWithoutPagesKeepsAnEmptySet)
{
    ScopedDialogService dialogs;
    // OpData holds the pages. Trip A keeps its two rows in the report but has no samples left.
    ASSERT_TRUE(db_.execute(QStringLiteral("DELETE FROM OpData WHERE GeneralID=?"), {fx_.A}));
    std::vector<ReportTrip> rows;
    ASSERT_TRUE(ReadReportTrips(db_, {fx_.A, fx_.B}, rows, {}));
    std::vector<ReportSampleSet> sets;
    // The reading still succeeds because trip B has pages; it is reported as an error when no page
    // is found at all.
    ASSERT_TRUE(ReadReportSamples(db_, {fx_.A, fx_.B}, rows, sets, {}));
    ASSERT_EQ(sets.size(), 4u);
    // The sets are not moved up to close the gap: 1 and 3 stay empty with ID 0 and B remains at 2,
    // so that sets and rows can still be read with the same index.
    EXPECT_EQ(sets[1].GeneralID, 0);
    EXPECT_TRUE(sets[1].Speed.empty());
    EXPECT_EQ(sets[2].GeneralID, fx_.B);
    EXPECT_EQ(sets[3].GeneralID, 0);
}

} // namespace
