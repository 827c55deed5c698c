// The wave ranking's readers against a real database: the corrected bands, the snapshot
// names, the order, the drivers, the vehicle type, the logger model, the organisation
// pattern, the button counts, and the messages for no data and for a failing query.
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "evaluation/WaveRankingInputs.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

using namespace WaveRanking;

namespace {

// Runs the trip and criterion readers against a small set of organisations, trucks and drivers,
// and checks which trips come back, in what order and with which corrected values. Each test
// inserts trips through the fixture, sets the shared condition and options, then calls read(),
// which builds the SQL from their current state. Trip rows come back with an empty element 0 and
// one row per trip and driver, so real data starts at index 1. Criteria have no such element. The
// rows then feed the driver list and the grouping by driver.
QDateTime At(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// The defaults describe an ordinary trip whose 20 and 40 bands have a loss but no distance, which
// the reader treats as invalid. That leaves a loss of 3 + 2 = 5 over 10 + 20 = 30.
struct TripSpec {
    qint32 id;
    const char* start;
    qint32 truck = 1;
    double distance = 100;
    std::array<double, 4> loss{5, 5, 3, 2};
    std::array<double, 4> dist{0, 0, 10, 20};
    int flgOrvane = 0;
    int manual = 0;
};

// The condition covers May 2026 and can be changed between reads, since the query is built anew
// each time.
class WaveInputsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(testDb_);
        ASSERT_TRUE(db_.open(testDb_.connectionString(), DbEngine::PostgreSql)) << db_.lastError().toStdString();
        // The belong IDs are chosen for the six-digit organisation codes: 30101 stands for 030101,
        // 30000 ends in four zeros, and 9999 begins with 00 when padded.
        exec("INSERT INTO Belongs (ID, Name) VALUES (10, '本社'), (30101, '東京'), (30000, '関東'), (9999, '旧')");
        // Truck 2 has no type and must still count as an ordinary vehicle; type 1 is the
        // motorcycle.
        exec("INSERT INTO Trucks (ID, TruckNo, Type) VALUES (1, 1, 0), (2, 2, NULL), (3, 3, 1)");
        // Driver 2 is soft-deleted, and driver 4 points to belong 99, which has no row.
        exec("INSERT INTO Drivers (ID, Name, BelongID, REC_DelFlag) VALUES (1, '一郎', 10, 0), (2, '二郎', 10, 1),"
             " (3, '三郎', 10, 0), (4, '四郎', 99, 0), (5, '五郎', 30101, 0), (6, '六郎', 30000, 0), (7, '七郎', 9999, 0)");
        condition_.FromDate = At("2026-05-01T00:00:00");
        condition_.ToDate = At("2026-05-31T23:59:59");
    }
    // A failed ASSERT leaves only this function: the failure is recorded, but the calling test
    // runs on.
    void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(db_.execute(sql, params)) << db_.lastError().toStdString() << "\n" << sql.toStdString();
    }
    void trip(const TripSpec& t, std::initializer_list<int> drivers, const char* snapshot = nullptr)
    {
        // The end is one hour after the start. Dist0, Acceleration and Deceleration are fixed at
        // 0, 2 and 3 for each trip.
        exec("INSERT INTO General (ID, TruckID, StartTime, EndTime, Distance, EnergyLoss20, EnergyLoss40, EnergyLoss60,"
             " EnergyLoss80, Dist0, Dist20, Dist40, Dist60, Dist80, Acceleration, Deceleration, flgOrvane, ManualFlag)"
             " VALUES (?,?,?,?,?,?,?,?,?,0,?,?,?,?,2,3,?,?)",
             {t.id, t.truck, At(t.start), At(t.start).addSecs(3600), t.distance, t.loss[0], t.loss[1], t.loss[2],
              t.loss[3], t.dist[0], t.dist[1], t.dist[2], t.dist[3], t.flgOrvane, t.manual});
        // One link per driver, so a trip with two drivers is read as two rows.
        for (int d : drivers)
            exec("INSERT INTO DriversOfOp (GeneralID, DriverID) VALUES (?, ?)", {t.id, d});
        // Without a snapshot name there is no CriterionHistory row, and the trip has no template
        // of its own.
        if (snapshot)
            exec("INSERT INTO CriterionHistory (GeneralID, CriterionID, WaveValue0, WaveValue100, Wave20Value0)"
                 " VALUES (?, ?, 0.5, 0.1, 0.7)",
                 {t.id, QString::fromUtf8(snapshot)});
    }
    bool read(QVector<WaveTripRow>& rows)
    {
        return ReadGeneral(db_, GetGeneralSql(condition_, options_), options_, rows);
    }
    TestDb testDb_;
    DbConnection db_;
    BatchCondition condition_;
    WaveReadOptions options_;
};

} // namespace

TEST_F(WaveInputsTest, TripsCarryTheCorrectedBandsInStartOrder)
{
    trip({11, "2026-05-03T08:00:00"}, {1}, "tmpl_a");
    // Inserted after trip 11, so the insertion order cannot produce the expected result by chance.
    trip({10, "2026-05-03T08:00:00", 2}, {1, 2}, "TMPL_B");   // same start, smaller ID: first
    trip({12, "2026-05-02T07:00:00", 1, 50, {4, 6, 0, 0}, {10, 20, 0, 0}}, {4});   // no snapshot
    // The 20 band has a distance but a negative loss, the other way to be invalid.
    trip({13, "2026-05-04T07:00:00", 1, 50, {-1, 6, 1, 1}, {10, 20, 1, 1}}, {3});
    trip({14, "2026-05-05T07:00:00", 1, 50, {1, 1, 1, 1}, {1, 1, 1, 1}, 0, 1}, {1});   // manual
    trip({15, "2026-05-05T07:00:00", 3}, {1});                                      // motorcycle
    trip({16, "2026-06-01T00:00:00"}, {1});                                         // after the period
    trip({17, "2026-05-06T07:00:00"}, {});
    exec("INSERT INTO DriversOfOp (GeneralID, DriverID, REC_DelFlag) VALUES (17, 3, 1)");   // soft-deleted link
    // Type real lets the columns hold the halves needed for the rounding check below.
    exec("ALTER TABLE General ALTER COLUMN Acceleration TYPE real, ALTER COLUMN Deceleration TYPE real");
    exec("UPDATE General SET Acceleration=2.5, Deceleration=3.5 WHERE ID=11");

    QVector<WaveTripRow> rows;
    ASSERT_TRUE(read(rows));
    ASSERT_EQ(rows.size(), 6);   // element 0 and five records
    EXPECT_EQ(rows[0].ID, 0);
    // Trip 10 appears twice, once for each driver. Trips 14 to 17 are missing: manual, motorcycle,
    // after the period, and without a live driver link.
    const qint32 ids[] = {12, 10, 10, 11, 13};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rows[i + 1].ID, ids[i]) << i;

    const WaveTripRow& a = rows[4];   // trip 11: invalid 20 and 40 bands
    // The snapshot was stored as "tmpl_a"; the reader returns template names in upper case.
    EXPECT_EQ(a.TemplateName, QStringLiteral("TMPL_A"));
    // An invalid 20 band is marked with a loss of -1, while an invalid 40 band simply becomes 0.
    // Code that sums the bands must leave the -1 out, as the total of 5 below does.
    EXPECT_FLOAT_EQ(a.EnergyLoss20, -1);
    EXPECT_FLOAT_EQ(a.Dist20, 0);
    EXPECT_FLOAT_EQ(a.EnergyLoss40, 0);
    EXPECT_FLOAT_EQ(a.Dist40, 0);
    EXPECT_FLOAT_EQ(a.EnergyLoss60, 3);
    EXPECT_FLOAT_EQ(a.Dist80, 20);
    EXPECT_FLOAT_EQ(a.EnergyLossTotal, 5);
    EXPECT_FLOAT_EQ(a.DistTotal, 30);
    // 2.5 gives 2 where rounding halves up would give 3, and 3.5 gives 4 where cutting off would
    // give 3.
    EXPECT_EQ(a.Acceleration, 2);   // 2.5: halves to even
    EXPECT_EQ(a.Deceleration, 4);   // 3.5
    EXPECT_EQ(a.EventCount, 0);
    EXPECT_EQ(a.EndTime, At("2026-05-03T09:00:00"));

    EXPECT_EQ(rows[1].TemplateName, QString());   // no snapshot
    // The trip is kept although belong 99 does not exist; the ID becomes 0 rather than 99.
    EXPECT_EQ(rows[1].BelongID, 0);               // belong row missing
    EXPECT_EQ(rows[1].BelongName, QString());
    EXPECT_FLOAT_EQ(rows[5].EnergyLoss20, -1);    // a negative loss is invalid too
    // 6 + 1 + 1 = 8, without the -1 of the 20 band.
    EXPECT_FLOAT_EQ(rows[5].EnergyLossTotal, 8);
    EXPECT_EQ(rows[2].BelongName, QStringLiteral("本社"));

    QVector<WaveDriver> drivers;
    ASSERT_TRUE(GetDriverList(rows, drivers, condition_.FromDate, condition_.ToDate));
    // Element 0 and four drivers: driver 1 has two trips but is listed once, and the order is by
    // ID although driver 4 comes first in the rows.
    ASSERT_EQ(drivers.size(), 5);
    EXPECT_EQ(drivers[1].DriverID, 1);
    EXPECT_EQ(drivers[2].DriverID, 2);
    // A soft-deleted driver stays in the list and carries the flag.
    EXPECT_TRUE(drivers[2].Rec_DelFlag);
    EXPECT_EQ(drivers[3].DriverID, 3);
    EXPECT_EQ(drivers[4].DriverID, 4);
    // No trip starts in these days, so the call fails and the earlier list is cut back to element
    // 0.
    EXPECT_FALSE(GetDriverList(rows, drivers, At("2026-05-20T00:00:00"), At("2026-05-31T00:00:00")));
    EXPECT_EQ(drivers.size(), 1);

    // The start is moved to 3 May, which drops trip 12 of 2 May. Each driver's list again begins
    // with an empty element 0.
    const auto byDriver = WaveTripsByDriver(rows, At("2026-05-03T00:00:00"), condition_.ToDate);
    EXPECT_FALSE(byDriver.contains(4));   // its only trip starts before
    ASSERT_EQ(byDriver.value(1).size(), 3);
    EXPECT_EQ(byDriver.value(1)[0].ID, 0);
    EXPECT_EQ(byDriver.value(1)[1].ID, 10);
    EXPECT_EQ(byDriver.value(1)[2].ID, 11);
    EXPECT_EQ(byDriver.value(2).size(), 2);

    // Business motorcycles only with the bike bands, and a driver's belong when asked.
    options_.BikeBands = true;
    ASSERT_TRUE(read(rows));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].ID, 15);
    options_.BikeBands = false;
    // The filter uses the driver's own belong number, so 99 finds driver 4 even though that belong
    // has no row and is reported as 0.
    condition_.BelongID = 99;
    ASSERT_TRUE(read(rows));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].DriverID, 4);
}

TEST_F(WaveInputsTest, ButtonCountsOnlyUndeletedCode51WhenAsked)
{
    trip({20, "2026-05-03T08:00:00"}, {1}, "A");
    // Two live records with code 51, one deleted and one with another code: only the first two
    // count.
    exec("INSERT INTO EventLog (GeneralID, EventNo, REC_DelFlag) VALUES (20, 51, 0), (20, 51, 0), (20, 51, 1), (20, 52, 0)");
    QVector<WaveTripRow> rows;
    options_.RankingOptPrint = true;
    ASSERT_TRUE(read(rows));
    EXPECT_EQ(rows[1].EventCount, 2);
    // The same records give 0 once the option is off.
    options_.RankingOptPrint = false;
    ASSERT_TRUE(read(rows));
    EXPECT_EQ(rows[1].EventCount, 0);
}

TEST_F(WaveInputsTest, LoggerModelLeavesCardTripsOut)
{
    trip({30, "2026-05-03T08:00:00"}, {1}, "CARD");
    // The two trips differ in flgOrvane, 0 against 100, and the logger model keeps the one with
    // 100.
    trip({31, "2026-05-04T08:00:00", 1, 100, {5, 5, 3, 2}, {0, 0, 10, 20}, 100}, {1}, "LOGGER");
    options_.SystemModel = 1;
    QVector<WaveTripRow> rows;
    ASSERT_TRUE(read(rows));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].ID, 31);
    QVector<WaveCriterion> criteria;
    ASSERT_TRUE(ReadCriterion(db_, condition_, options_, criteria));
    // The criteria follow the same model filter as the trips, and the first one is at index 0.
    ASSERT_EQ(criteria.size(), 1);
    EXPECT_EQ(criteria[0].Name, QStringLiteral("LOGGER"));
    EXPECT_FLOAT_EQ(criteria[0].WaveValue0, 0.5f);
    EXPECT_FLOAT_EQ(criteria[0].WaveValue100, 0.1f);
    EXPECT_FLOAT_EQ(criteria[0].Wave20Value0, 0.7f);

    options_.SystemModel = 0;
    ASSERT_TRUE(ReadCriterion(db_, condition_, options_, criteria));
    EXPECT_EQ(criteria.size(), 2);
}

TEST_F(WaveInputsTest, OrganisationModeFiltersBySixDigitBelongCode)
{
    // The first three selections give two digits each, and a 0 becomes "__", which matches any two
    // characters in an SQL LIKE.
    EXPECT_EQ(OrgBelongPattern({3, 0, 0, 0}), QStringLiteral("03____"));
    EXPECT_EQ(OrgBelongPattern({3, 1, 1, 0}), QStringLiteral("030101"));
    EXPECT_EQ(OrgBelongPattern({0, 0, 0, 0}), QStringLiteral("______"));

    trip({40, "2026-05-03T08:00:00"}, {5, 6});
    trip({41, "2026-05-04T08:00:00"}, {7});
    options_.OrganisationMode = true;
    options_.OrgSelectionIds = {3, 0, 0, 0};
    // No driver has belong 1, yet driver 5 is found below: the value is not used as a filter here.
    condition_.BelongID = 1;   // only a switch in this mode
    QVector<WaveTripRow> rows;
    ASSERT_TRUE(read(rows));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].DriverID, 5);   // 030101 passes; 30000 (last four digits 0) and 9999 do not
    options_.OrgSelectionIds = {4, 0, 0, 0};
    // Needed before the next read, which finds nothing for "04____" and reports it in a dialog.
    ScopedDialogService dialogs;
    EXPECT_FALSE(read(rows));
}

TEST_F(WaveInputsTest, NoDataNoTemplateAndFailingQueries)
{
    ScopedDialogService dialogs;
    // Three elements to start with, so that an untouched vector differs from a reset one.
    QVector<WaveTripRow> rows(3);
    EXPECT_FALSE(read(rows));
    EXPECT_EQ(rows.size(), 3);   // left as it was
    QVector<WaveCriterion> criteria(2);
    EXPECT_FALSE(ReadCriterion(db_, condition_, options_, criteria));
    // Unlike the trip rows, the criteria are emptied when nothing is found.
    EXPECT_TRUE(criteria.isEmpty());
    ASSERT_EQ(dialogs->entries.size(), 2);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("No Data"));
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("運行データがありません。"));
    EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Information);
    EXPECT_EQ(dialogs->entries[1].title, QStringLiteral("No Template"));
    EXPECT_EQ(dialogs->entries[1].text, QStringLiteral("評価基準テンプレートがありません。"));

    // With a matching trip present, the failures below come from the missing columns and not from
    // a lack of data.
    trip({50, "2026-05-03T08:00:00"}, {1}, "A");
    exec("ALTER TABLE General DROP COLUMN Dist80");
    exec("ALTER TABLE CriterionHistory DROP COLUMN WaveValue0");
    EXPECT_FALSE(read(rows));
    // A failing query resets the rows, whereas finding no data left the three elements in place.
    ASSERT_EQ(rows.size(), 1);   // the empty element 0
    EXPECT_FALSE(ReadCriterion(db_, condition_, options_, criteria));
    // The two earlier messages are still in the list, so the failures are entries 2 and 3.
    ASSERT_EQ(dialogs->entries.size(), 4);
    EXPECT_TRUE(dialogs->entries[2].text.startsWith(QStringLiteral("ReadGeneral でエラーが発生しました\n")));
    EXPECT_EQ(dialogs->entries[2].title, QStringLiteral("ロダミナ"));
    EXPECT_TRUE(dialogs->entries[3].text.startsWith(QStringLiteral("ReadCriterion でエラーが発生しました\n")));
}
