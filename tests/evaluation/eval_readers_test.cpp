// The evaluation's readers and the engine on a real database: a small fleet with five drivers
// (one retired, one without belong row), three vehicles on two templates and one without,
// trips in January and February, a two-driver trip, a trip over midnight at the month's end,
// a manual trip and a soft-deleted driver link.
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/ValueConverters.h"
#include "evaluation/EvalEngine.h"
#include "evaluation/EvalReaders.h"
#include "evaluation/EvalScoring.h"
#include "fixtures/StoredTrip.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// With the time arguments left out this is midnight, so At(2026, 1, 1) is the first moment of that
// day and can serve as the start of a period.
QDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

// A template's values, written to Criterion and to the snapshots of the trips that use it.
struct TemplateSpec {
    const char* name;
    // The keys are column names and go into the SQL text as they stand, so a misspelt key makes
    // the INSERT fail. In a pair such as WaveValue0 and WaveValue100, the first is the value that
    // scores 0 and the second the value that scores full marks.
    QVariantMap values;
};

// The distribution shares add up to 1 per group: SpdLo 0.1 + 0.2 + 0.3 + 0.2 + 0.2, SpdHi 0.5 +
// 0.5 and RevPk 0.5 + 0.5. The overlap expected in ItemChoiceOfBothModels and the thresholds 1/5
// and 0.01/0.1 in the run tests are worked out from these figures, so a change here must be
// carried over there.
const TemplateSpec kTplA{"TPL_A",
                         {{"Mil0", 3}, {"Mil100", 5}, {"Revex0", 50}, {"Revex100", 10}, {"WaveValue0", 5}, {"WaveValue100", 1},
                          {"AcDeValue0", 10}, {"AcDeValue100", 1}, {"AcDeDistValue0", 100}, {"AcDeDistValue100", 100},
                          {"IdlValue0", 40}, {"IdlValue100", 5}, {"SpdLo0", 0.1}, {"SpdLo10", 0.2}, {"SpdLo20", 0.3},
                          {"SpdLo30", 0.2}, {"SpdLo40", 0.2}, {"SpdHi80", 0.5}, {"SpdHi90", 0.5}, {"RevPk0", 0.5},
                          {"RevPk500", 0.5}}};
// Its wave and acc/dec limits differ from those of TPL_A, so a trip scored with the wrong template
// gives another total. The expected values for jEnd use 2/8 and 0.02/0.2 from here.
const TemplateSpec kTplB{"TPL_B",
                         {{"Mil0", 2}, {"Mil100", 6}, {"WaveValue0", 8}, {"WaveValue100", 2}, {"AcDeValue0", 20},
                          {"AcDeValue100", 2}, {"AcDeDistValue0", 100}, {"AcDeDistValue100", 100}, {"IdlValue0", 30},
                          {"IdlValue100", 10}, {"SpdLo50", 1}}};

// One stored trip as the tests describe it. AddTrip writes one General row from it and, depending
// on the last two fields, the rows that hang on that row's ID.
struct TripSpec {
    qint32 truck = 1;
    std::vector<qint32> drivers;
    QDateTime start, end;
    float distance = 0;
    QVariantMap general;
    // Null writes no CriterionHistory row, which leaves the trip without a template of its own.
    // The pointer is not owned; the template has to live until AddTrip has returned.
    const TemplateSpec* snapshot = nullptr;
    // False leaves out the CruisingSpeed, RevValue and PeakOfRev rows, so that a reader has to
    // cope with a trip that has no distributions at all.
    bool distributions = true;
};

class EvalDbTest : public ::testing::Test {
protected:
    TestDb tdb;
    DbConnection db;
    ScopedDialogService dialogs;
    EvaluationContext ctx;
    // Filled by AddTrip. Lookups use operator[], so a name that was never added yields 0 and also
    // leaves an entry with ID 0 behind.
    std::map<QString, qint32> ids;   // trip name -> General ID

    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
        // These flags tell the readers which tables and columns they may use, so they must agree
        // with the schema. A test that changes the schema has to change the flag as well, as
        // CriteriaFromSnapshotsOrVehicles does after dropping CriterionHistory.
        ctx.HasCriterionHistory = true;
        ctx.HasTmpAddColumns = true;
        ctx.HasCo2Column = true;
        ctx.HasIdlCut = true;
        ctx.HasMileage = true;
        // Seed writes no template of this name. A trip with neither snapshot nor vehicle template
        // therefore falls back to a default that cannot be found, which
        // MissingTemplateGivesNoPeriod relies on.
        ctx.DefaultCriterionID = QStringLiteral("MODEL_GPS");
        Seed();
    }

    // The ASSERT leaves this helper alone, not the test that called it: after a failed statement
    // the test is marked as failed but runs on, so later failures may just be the result of the
    // first one.
    void Exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(db.execute(sql, params)) << sql.toStdString() << ": " << db.lastError().toStdString();
    }

    // Writes the same values either as a master row or as a trip's snapshot. A generalId of 0
    // means a row for Criterion without GeneralID; another value adds that column for
    // CriterionHistory. Columns and values are collected side by side, so their order must stay
    // equal for the placeholders to match.
    void InsertTemplate(const char* table, const TemplateSpec& t, qint32 generalId)
    {
        QStringList cols{QStringLiteral("CriterionID")};
        QVariantList vals{QString::fromLatin1(t.name)};
        if (generalId) {
            cols << QStringLiteral("GeneralID");
            vals << generalId;
        }
        for (auto it = t.values.begin(); it != t.values.end(); ++it) {
            cols << it.key();
            vals << it.value();
        }
        // The list constructor repeats "?" once per column. TPL_A has 21 values, which with
        // CriterionID makes 22 placeholders, or 23 with GeneralID. Table and column names cannot
        // be bound as parameters and are therefore put into the text.
        Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(QString::fromLatin1(table), cols.join(','), QStringList(cols.size(), QStringLiteral("?")).join(',')),
             vals);
    }

    // Writes the trip first, because its new General ID is the key of the snapshot and of the
    // three distribution rows. If that write fails, the ASSERT returns before the name is entered
    // in ids.
    void AddTrip(const QString& name, const TripSpec& s)
    {
        StoredTrip t;
        t.TruckID = s.truck;
        // The vehicles are already there: Seed inserts them with the template name and tonnage
        // that the tests check.
        t.WriteTruck = false;
        t.StartTime = s.start;
        t.EndTime = s.end;
        t.Distance = s.distance;
        // A fixed quarter of the distance, so the figure can be told from the distance itself: f0
        // with 20 km gets 5.
        t.AccFlow = s.distance / 4;
        t.DriverIDs = s.drivers;
        t.General = s.general;
        QString e;
        const qint32 id = WriteStoredTrip(db, t, &e);
        ASSERT_GT(id, 0) << e.toStdString();
        ids[name] = id;
        if (s.snapshot)
            InsertTemplate("CriterionHistory", *s.snapshot, id);
        if (!s.distributions)
            return;
        // Ordinary-road bins deliberately differ from the expressway bins: only the latter count.
        const int high[15] = {0, 10, 20, 30, 20, 10, 5, 0, 0, 0, 1, 1, 1, 1, 1};
        QStringList cols{QStringLiteral("GeneralID")};
        QVariantList vals{id};
        const char* hi[] = {"High10", "High20", "High30", "High40", "High50", "High60", "High70", "High80",
                            "High90", "High100", "High110", "High120", "High130", "High140", "High140Over"};
        // The 15 values add up to 100, so a bin reads directly as a percentage. High110 to
        // High140Over hold 1 each and fold into the last of the 11 low bins as 5, which is the
        // distribution TripsReadAsRecords expects.
        for (int i = 0; i < 15; ++i) {
            cols << QString::fromLatin1(hi[i]);
            vals << high[i];
        }
        cols << QStringLiteral("Low10") << QStringLiteral("Low100Over");
        vals << 99 << 99;
        Exec(QStringLiteral("INSERT INTO CruisingSpeed (%1) VALUES (%2)")
                 .arg(cols.join(','), QStringList(cols.size(), QStringLiteral("?")).join(',')),
             vals);
        Exec(QStringLiteral("INSERT INTO RevValue (GeneralID,Low500,Low700,High500) VALUES (?,?,?,?)"), {id, 30, 10, 4});
        // The last column, over2500, arrives as index 11 of the record's 12 peak values.
        Exec(QStringLiteral("INSERT INTO PeakOfRev (GeneralID,under500,under700,over2500) VALUES (?,?,?,?)"),
             {id, 6, 2, 2});
    }

    // Builds the General columns of a trip. Waiting is a text in h:mm:ss that is read back as
    // seconds, and Idling is a percentage of it: "0:20:00" with 5 gives 1200 seconds of waiting
    // and 60 of idling.
    static QVariantMap Figures(double el20, double d20, double el40, double d40, int acc, int dec, const char* waiting,
                               double idling)
    {
        return {{"EnergyLoss20", el20}, {"Dist20", d20}, {"EnergyLoss40", el40}, {"Dist40", d40},
                {"Acceleration", acc},  {"Deceleration", dec}, {"Waiting", QString::fromLatin1(waiting)},
                {"Idling", idling},     {"LowDist", 10},       {"HighDist", 3}};
    }

    // Writes drivers, then vehicles and templates, then the trips that refer to them. Many
    // expected lists in the tests follow from exactly these rows, so an added trip in January or
    // February changes the orders and trip counts.
    void Seed()
    {
        QString e;
        ASSERT_TRUE(WriteStoredDriver(db, 1, QStringLiteral("運転手A"), 1, QStringLiteral("第一営業所"), &e)) << e.toStdString();
        ASSERT_TRUE(WriteStoredDriver(db, 2, QStringLiteral("運転手B"), 1, QStringLiteral("第一営業所"), &e));
        ASSERT_TRUE(WriteStoredDriver(db, 3, QStringLiteral("運転手C"), 2, QStringLiteral("第二営業所"), &e));
        ASSERT_TRUE(WriteStoredDriver(db, 4, QStringLiteral("退職者D"), 2, QStringLiteral("第二営業所"), &e));
        ASSERT_TRUE(WriteStoredDriver(db, 5, QString(), 2, QStringLiteral("第二営業所"), &e));
        // Driver 4 is soft-deleted but keeps trip f3. The readers must still return that trip,
        // with Retired set.
        Exec(QStringLiteral("UPDATE Drivers SET REC_DelFlag=1 WHERE ID=4"));
        Exec(QStringLiteral("UPDATE Drivers SET BelongID=9 WHERE ID=5"));   // no Belongs row 9
        // The lower-case "tpl_a" checks that names taken from a vehicle are upper-cased, tonnage 7
        // is read as weight class 0, and the empty template name leaves vehicle 3 without
        // criteria.
        const struct {
            int id;
            const char* tpl;
            int ton;
        } trucks[] = {{1, "tpl_a", 2}, {2, "TPL_B", 7}, {3, "", 1}};
        for (const auto& t : trucks)
            Exec(QStringLiteral("INSERT INTO Trucks (ID,TruckNo,RegNumber,H_RES_01,H_TON) VALUES (?,?,?,?,?)"),
                 {t.id, 100 + t.id, QStringLiteral("品川%1").arg(t.id), QString::fromLatin1(t.tpl), t.ton});
        InsertTemplate("Criterion", kTplA, 0);
        InsertTemplate("Criterion", kTplB, 0);

        AddTrip("j1", {1, {1}, At(2026, 1, 10, 8), At(2026, 1, 10, 10), 50, Figures(20, 10, 30, 10, 1, 1, "1:00:00", 20), &kTplA});
        AddTrip("j2", {2, {3}, At(2026, 1, 20, 9), At(2026, 1, 20, 11), 30, Figures(10, 5, 0, 0, 0, 2, "0:30:00", 10), &kTplB});
        // Starts on January 31st at 22:00 and ends on February 1st at 02:00, so it changes month
        // with the basis: January by start time, February by end time.
        AddTrip("jEnd", {2, {3}, At(2026, 1, 31, 22), At(2026, 2, 1, 2), 40, Figures(12, 6, 0, 0, 1, 0, "0:10:00", 0), &kTplB});
        // Two drivers on one General row give two records with the same ID, one per driver, and
        // the trip counts for both of them.
        AddTrip("f1", {1, {1, 2}, At(2026, 2, 3, 8), At(2026, 2, 3, 12), 80, Figures(30, 20, 40, 20, 3, 2, "2:00:00", 30), &kTplA});
        // Stored after f1 but started two hours before it. The expected lists name f0 first, so an
        // order by ID instead of by time would show.
        AddTrip("f0", {1, {1}, At(2026, 2, 3, 6), At(2026, 2, 3, 7), 20, Figures(4, 2, 6, 2, 0, 0, "0:20:00", 5), &kTplA});
        AddTrip("f2", {1, {1}, At(2026, 2, 5, 9), At(2026, 2, 5, 10), 30, Figures(50, 10, 0, 0, 4, 4, "0:40:00", 50), &kTplA});
        TripSpec manual{1, {1}, At(2026, 2, 6, 9), At(2026, 2, 6, 10), 30, Figures(1, 1, 0, 0, 0, 0, "0:00:00", 0), &kTplA};
        // The flag keeps this trip out of the trips read for February, although its driver,
        // vehicle and period would fit.
        manual.general.insert(QStringLiteral("ManualFlag"), 1);
        AddTrip("manual", manual);
        AddTrip("dellink", {1, {2}, At(2026, 2, 7, 9), At(2026, 2, 7, 10), 30, Figures(1, 1, 0, 0, 0, 0, "0:00:00", 0), &kTplA});
        // The trip itself stays valid and just its link to driver 2 is deleted. As this is the one
        // driver it has, no record of the trip may come back.
        Exec(QStringLiteral("UPDATE DriversOfOp SET REC_DelFlag=1 WHERE GeneralID=?"), {ids["dellink"]});
        AddTrip("f3", {3, {4}, At(2026, 2, 8, 9), At(2026, 2, 8, 10), 25, Figures(5, 5, 0, 0, 0, 0, "0:00:00", 0), nullptr});
        // The first two bands have a loss of 5 but distance 0 and must not count. The 60 band
        // added below is the valid one, so the sums become loss 7 over distance 3.
        TripSpec bands{2, {5}, At(2026, 2, 9, 9), At(2026, 2, 9, 10), 15, Figures(5, 0, 5, 0, 0, 0, "0:00:00", 0), &kTplB, false};
        bands.general.insert(QStringLiteral("EnergyLoss60"), 7);
        bands.general.insert(QStringLiteral("Dist60"), 3);
        AddTrip("f4", bands);
    }

    // The period runs from midnight of the first day to 23:59:59 of the last, found by going one
    // month ahead and one day back: for February 2026 that is the 28th. A belong of 0 does not
    // filter.
    QueryCondition Month(int month, qint32 belong = 0) const
    {
        QueryCondition c;
        ClearQueryCondition(c);
        c.BelongID = belong;
        c.FromDate = At(2026, month, 1);
        c.ToDate = QDateTime(QDate(2026, month, 1).addMonths(1).addDays(-1), QTime(23, 59, 59));
        return c;
    }

    // Runs the generated SQL through the reader. A failed read is reported together with the
    // dialog texts, but the vector is returned all the same, so callers that index into it should
    // check its size first.
    QVector<EvalTripRecord> Read(const QueryCondition& c, bool startBasis)
    {
        QVector<EvalTripRecord> trips;
        EXPECT_TRUE(P_ReadGeneral(db, GetGeneralSql(c, startBasis, ctx), ctx, trips)) << dialogs->messages().join('|').toStdString();
        return trips;
    }

    // Turns records into "name/driver" texts, so that one comparison covers the choice of trips,
    // their order and the split by driver. It starts at 1 because element 0 is an empty record,
    // and shows "?" for an ID that AddTrip did not enter.
    QStringList Order(const QVector<EvalTripRecord>& trips) const
    {
        QStringList out;
        for (int i = 1; i < trips.size(); ++i) {
            QString name = QStringLiteral("?");
            for (const auto& [n, id] : ids)
                if (id == trips[i].ID)
                    name = n;
            out << name + QLatin1Char('/') + QString::number(trips[i].DriverID);
        }
        return out;
    }
};

TEST_F(EvalDbTest, TripsReadAsRecords)
{
    QVector<EvalTripRecord> feb = Read(Month(2), true);
    EXPECT_EQ(Order(feb), (QStringList{"f0/1", "f1/1", "f1/2", "f2/1", "f3/4", "f4/5"}));
    // Six records plus the empty element. This has to be an ASSERT, since the indexes up to 6
    // below would otherwise run past the end.
    ASSERT_EQ(feb.size(), 7);
    EXPECT_EQ(feb[0].ID, 0);   // the empty element 0

    const EvalTripRecord& f0 = feb[1];
    EXPECT_EQ(f0.TemplateName, QStringLiteral("TPL_A"));
    EXPECT_EQ(f0.WeightClass, 2);
    EXPECT_EQ(f0.MaxRev, 1);
    EXPECT_EQ(f0.BelongName, QStringLiteral("第一営業所"));
    // Bands 20 and 40 of f0 together: loss 4 + 6 and distance 2 + 2.
    EXPECT_FLOAT_EQ(f0.EnergyLossSum, 10);
    EXPECT_FLOAT_EQ(f0.DistSum, 4);
    EXPECT_FLOAT_EQ(f0.Waiting, 1200);
    EXPECT_FLOAT_EQ(f0.IdlingSeconds, 60);
    EXPECT_FLOAT_EQ(f0.AccFlow, 5);
    // Folded from the expressway bins; the stored ordinary-road bins are not used.
    EXPECT_EQ(f0.CruisingLow, (std::array<float, 11>{0, 10, 20, 30, 20, 10, 5, 0, 0, 0, 5}));
    EXPECT_FLOAT_EQ(f0.RevValueLow[0], 30);
    EXPECT_FLOAT_EQ(f0.PeakOfRev[11], 2);
    EXPECT_EQ(f0.HiFreqOpAcc, 0);

    const EvalTripRecord& f3 = feb[5];
    EXPECT_TRUE(f3.Retired);
    EXPECT_EQ(f3.TemplateName, QString());   // no snapshot
    const EvalTripRecord& f4 = feb[6];
    EXPECT_EQ(f4.BelongID, 0);
    EXPECT_EQ(f4.BelongName, QString());
    EXPECT_EQ(f4.WeightClass, 0);   // H_TON 7
    // A band without distance is marked -1 when it is the first one and 0 otherwise, hence the
    // difference from EnergyLoss40 two lines on. Neither goes into the sums.
    EXPECT_FLOAT_EQ(f4.EnergyLoss20, -1);
    EXPECT_FLOAT_EQ(f4.Dist20, 0);
    EXPECT_FLOAT_EQ(f4.EnergyLoss40, 0);
    EXPECT_FLOAT_EQ(f4.Dist40, 0);
    EXPECT_FLOAT_EQ(f4.EnergyLossSum, 7);
    EXPECT_FLOAT_EQ(f4.DistSum, 3);
    EXPECT_EQ(f4.CruisingHigh, (std::array<float, 15>{}));
    EXPECT_EQ(f4.PeakOfRev, (std::array<float, 12>{}));

    // End-time basis: the trip over midnight at January's end belongs to February.
    EXPECT_EQ(Order(Read(Month(2), false)), (QStringList{"jEnd/3", "f0/1", "f1/1", "f1/2", "f2/1", "f3/4", "f4/5"}));
    EXPECT_EQ(Order(Read(Month(1), false)), (QStringList{"j1/1", "j2/3"}));
    // Belong 2: each driver of a trip passes the filter on its own.
    EXPECT_EQ(Order(Read(Month(2, 2), false)), (QStringList{"jEnd/3", "f3/4"}));
    EXPECT_EQ(Order(Read(Month(2, 1), true)), (QStringList{"f0/1", "f1/1", "f1/2", "f2/1"}));
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

TEST_F(EvalDbTest, GpsLoggerModelAndStopCounts)
{
    // Vehicle 2 becomes the one motorcycle. Its single February trip by start time is f4, so
    // BBMode decides whether f4 is left out, stands alone or joins the others.
    Exec(QStringLiteral("UPDATE Trucks SET Type=1 WHERE ID=2"));
    Exec(QStringLiteral("UPDATE General SET HiFreqOpAcc=3, HiFreqOpDec=1 WHERE ID=?"), {ids["f2"]});
    ctx.SystemModel = 1;
    ctx.UseTemporarilyStop = true;
    const struct {
        qint16 bb;
        QStringList trips;
    } cases[] = {
        {0, {"f0/1", "f1/1", "f1/2", "f2/1", "f3/4"}},   // trucks only
        {1, {"f4/5"}},                                    // business motorcycles only
        {2, {"f0/1", "f1/1", "f1/2", "f2/1", "f3/4", "f4/5"}},
    };
    for (const auto& c : cases) {
        ctx.BBMode = c.bb;
        const QVector<EvalTripRecord> trips = Read(Month(2), true);
        EXPECT_EQ(Order(trips), c.trips) << c.bb;
        for (int i = 1; i < trips.size(); ++i) {
            EXPECT_EQ(trips[i].IsBike, trips[i].TruckID == 2) << c.bb;
            // f2 has one driver and so one record. The other trips must stay at 0, which shows
            // that the counts are not carried over from record to record.
            const bool stops = trips[i].ID == ids["f2"];
            EXPECT_EQ(trips[i].HiFreqOpAcc, stops ? 3 : 0);
            EXPECT_EQ(trips[i].HiFreqOpDec, stops ? 1 : 0);
        }
    }
    // The classic model reads no vehicle type; without stop checking the counts stay 0.
    ctx.SystemModel = 0;
    // The stored counts 3 and 1 and the vehicle type 1 are still in the database at this point.
    // The zeros and false values expected below therefore come from the context's settings, not
    // from missing data.
    ctx.UseTemporarilyStop = false;
    ctx.BBMode = 2;
    for (const EvalTripRecord& t : Read(Month(2), true)) {
        EXPECT_FALSE(t.IsBike);
        EXPECT_EQ(t.HiFreqOpAcc, 0);
    }
}

TEST_F(EvalDbTest, CriteriaFromSnapshotsOrVehicles)
{
    QVector<EvalCriterion> criteria;
    ASSERT_TRUE(ReadCriterion(db, Month(2), true, ctx, criteria));
    QStringList names;
    for (const EvalCriterion& c : criteria)
        names << c.Name;
    // The reader's order of templates is not part of what is checked, so the names are sorted
    // before the comparison.
    names.sort();
    EXPECT_EQ(names, (QStringList{"TPL_A", "TPL_B"}));   // one record per distinct snapshot
    // The lookup ignores case: the stored name is TPL_A.
    const int a = FindCriterion(criteria, QStringLiteral("tpl_a"));
    ASSERT_GE(a, 0);
    EXPECT_FLOAT_EQ(criteria[a].WaveValue100, 1);
    // Array index and column name go together in steps: SpdLo20 is index 2, SpdHi80 index 8 and
    // RevPk500 index 1.
    EXPECT_FLOAT_EQ(criteria[a].SpdLo[2], 0.3f);
    EXPECT_FLOAT_EQ(criteria[a].SpdHi[8], 0.5f);
    EXPECT_FLOAT_EQ(criteria[a].RevPk[1], 0.5f);
    EXPECT_FLOAT_EQ(criteria[a].TmpStopValue100, 0);   // stop members only in stop mode
    EXPECT_EQ(FindCriterion({}, QStringLiteral("TPL_A")), -1);

    // Temporary-stop mode: a template never set up for stops gets 100/0 and weights 1.
    ctx.UseTemporarilyStop = true;
    ASSERT_TRUE(ReadCriterion(db, Month(2), true, ctx, criteria));
    // This refers to an element of criteria, which the next ReadCriterion call fills anew. It must
    // not be used after that call.
    const EvalCriterion& sa = criteria[FindCriterion(criteria, QStringLiteral("TPL_A"))];
    EXPECT_FLOAT_EQ(sa.TmpStopValue100, 100);
    EXPECT_FLOAT_EQ(sa.SpdHiWeight[14], 1);
    ctx.UseTemporarilyStop = false;

    // Without the snapshot table: the vehicles' templates, one record per vehicle.
    Exec(QStringLiteral("DROP TABLE CriterionHistory"));
    ctx.HasCriterionHistory = false;
    ASSERT_TRUE(ReadCriterion(db, Month(2), true, ctx, criteria));
    names.clear();
    for (const EvalCriterion& c : criteria)
        names << c.Name;
    names.sort();
    // The empty name comes from vehicle 3. That there are three names and not more also shows that
    // ReadCriterion replaces the list from the earlier calls instead of adding to it.
    EXPECT_EQ(names, (QStringList{"", "TPL_A", "TPL_B"}));
    const QVector<EvalTripRecord> feb = Read(Month(2), true);
    EXPECT_EQ(feb[1].TemplateName, QStringLiteral("TPL_A"));   // from the vehicle, upper-cased
    EXPECT_EQ(feb[5].TemplateName, QString());
}

TEST_F(EvalDbTest, DriverListsAndSelections)
{
    const QueryCondition feb = Month(2);
    // The trips are read from January on, as the ranking reads the month and the month before.
    auto list = [&](bool startBasis) {
        QVector<EvalTripRecord> trips = Read(QueryCondition{0, At(2026, 1, 1), feb.ToDate}, startBasis);
        QVector<EvalDriver> drivers;
        EXPECT_TRUE(P_GetDriverList(trips, drivers, feb.FromDate, feb.ToDate, startBasis));
        QList<QPair<qint32, qint32>> out;
        for (int i = 1; i < drivers.size(); ++i)
            out << qMakePair(drivers[i].DriverID, drivers[i].TripCount);
        return out;
    };
    using L = QList<QPair<qint32, qint32>>;
    // Driver 1 has f0, f1 and f2; his January trip j1 was read but is not counted. Driver 2 has f1
    // alone, as his link to the other trip is deleted.
    EXPECT_EQ(list(true), (L{{1, 3}, {2, 1}, {4, 1}, {5, 1}}));
    EXPECT_EQ(list(false), (L{{1, 3}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}));   // the month-boundary trip's driver

    // One driver's trips of a period, by either basis, with and without the index.
    QVector<EvalTripRecord> both = Read(QueryCondition{0, At(2026, 1, 1), feb.ToDate}, false);
    const TripIndexByDriver index = BuildTripIndexByDriver(both);
    EvalDriver d3;
    d3.DriverID = 3;
    // The same checks run once without and once with the index, so both ways must give the same
    // trips in the same order. The cast is needed because a bare nullptr has another type than
    // &index and the list's element type could not be deduced.
    for (const TripIndexByDriver* ix : {static_cast<const TripIndexByDriver*>(nullptr), &index}) {
        QVector<EvalTripRecord> sel;
        EXPECT_TRUE(FilterDriverTrips(d3, both, sel, feb.FromDate, feb.ToDate, false, ix));
        EXPECT_EQ(Order(sel), QStringList{"jEnd/3"});
        // No trip of driver 3 starts in February, so the result is false and sel shrinks to the
        // empty element. The earlier jEnd must be gone although the same vector is passed again.
        EXPECT_FALSE(FilterDriverTrips(d3, both, sel, feb.FromDate, feb.ToDate, true, ix));
        EXPECT_EQ(sel.size(), 1);
        EXPECT_TRUE(FilterDriverTrips(d3, both, sel, Month(1).FromDate, Month(1).ToDate, true, ix));
        EXPECT_EQ(Order(sel), (QStringList{"j2/3", "jEnd/3"}));
    }

    // Pick lists.
    auto texts = [](const QList<PickItem>& items) {
        QStringList out;
        for (const PickItem& p : items)
            out << p.Text + QLatin1Char('=') + QString::number(p.Data);
        return out;
    };
    // A belong without a name is listed under its ID, hence "3=3" in the expected list. The
    // unnamed driver 5 likewise becomes "5乗務員".
    Exec(QStringLiteral("INSERT INTO Belongs (ID,Name) VALUES (3,NULL)"));
    EXPECT_EQ(texts(FillBelongCombo(db)), (QStringList{"全所属=0", "第一営業所=1", "第二営業所=2", "3=3"}));
    EXPECT_EQ(texts(FillDriverCombo(db, feb, true)), (QStringList{"運転手A=1", "運転手B=2", "退職者D=4", "5乗務員=5"}));
    // Compared with the list above, driver 3 is added. His trip jEnd starts in January and ends in
    // February.
    EXPECT_EQ(texts(FillDriverCombo(db, feb, false)),
              (QStringList{"運転手A=1", "運転手B=2", "運転手C=3", "退職者D=4", "5乗務員=5"}));
    EXPECT_EQ(texts(FillDriverCombo(db, Month(2, 2), true)), (QStringList{"退職者D=4"}));
    // Without a driver in the period the list is not empty but holds one placeholder with the data
    // value -1, which is no driver ID.
    EXPECT_EQ(texts(FillDriverCombo(db, Month(3), true)), (QStringList{"-----=-1"}));
    EXPECT_EQ(GetWeekdayKanji(QStringLiteral("2026/02/01")), QStringLiteral("日"));
    EXPECT_EQ(GetWeekdayKanji(QStringLiteral("2026/02/03 08:00:00")), QStringLiteral("火"));
    // A text that is not a date gives an empty string and no message.
    EXPECT_EQ(GetWeekdayKanji(QStringLiteral("x")), QString());
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

TEST_F(EvalDbTest, BadInputKeepsNothing)
{
    QVector<EvalTripRecord> trips = Read(Month(2), true);
    const int before = static_cast<int>(trips.size());
    // No trip lies in May. The reader then returns false, shows "No Data" and leaves the earlier
    // trips in the vector as they were.
    EXPECT_FALSE(P_ReadGeneral(db, GetGeneralSql(Month(5), true, ctx), ctx, trips));
    EXPECT_EQ(trips.size(), before);
    QVector<EvalCriterion> criteria;
    EXPECT_FALSE(ReadCriterion(db, Month(5), true, ctx, criteria));
    EXPECT_TRUE(criteria.isEmpty());
    ASSERT_EQ(dialogs->entries.size(), 2);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("No Data"));
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("運行データがありません。"));
    EXPECT_EQ(dialogs->entries[1].title, QStringLiteral("No Template"));
    EXPECT_EQ(dialogs->entries[1].text, QStringLiteral("評価基準テンプレートがありません。"));

    // Removing a column the query needs forces a database error. Unlike the empty month above,
    // this cuts the vector back to the single empty element.
    Exec(QStringLiteral("ALTER TABLE General DROP COLUMN Acceleration"));
    EXPECT_FALSE(P_ReadGeneral(db, GetGeneralSql(Month(2), true, ctx), ctx, trips));
    EXPECT_EQ(trips.size(), 1);
    ASSERT_EQ(dialogs->entries.size(), 3);
    EXPECT_EQ(dialogs->entries[2].title, QStringLiteral("ロダミナ"));
    // Just the start of the text is compared, because what follows the line break is the error's
    // own detail.
    EXPECT_TRUE(dialogs->entries[2].text.startsWith(QStringLiteral("P_ReadGeneral でエラーが発生しました\n")))
        << dialogs->entries[2].text.toStdString();
}

// Expected figures derived from the stored General rows with the scoring formulas written out.
struct DayFigures {
    float loss = 0, dist = 0, acde = 0, distance = 0;
};

class EvalRunTest : public EvalDbTest {
protected:
    // Sums of the valid bands and the acc/dec counts of the given trips, per day of start.
    std::map<QDate, DayFigures> Days(const QStringList& trips)
    {
        std::map<QDate, DayFigures> out;
        for (const QString& t : trips) {
            DbReader r = db.query(QStringLiteral("SELECT StartTime,EnergyLoss20,Dist20,EnergyLoss40,Dist40,EnergyLoss60,"
                                                 "Dist60,EnergyLoss80,Dist80,Acceleration,Deceleration,Distance "
                                                 "FROM General WHERE ID=?"),
                                  {ids[t]});
            EXPECT_TRUE(r.next());
            DayFigures& d = out[NzDate(r.value(0)).date()];
            for (int b = 0; b < 4; ++b) {
                // The query lists loss and distance in pairs after StartTime, so band b has its
                // loss in column 1 + 2b and its distance in 2 + 2b. Band 3, for example, uses 7
                // and 8, which is why 9 to 11 hold the acc/dec counts and the distance.
                const float el = static_cast<float>(NzNumber(r.value(1 + 2 * b)));
                const float di = static_cast<float>(NzNumber(r.value(2 + 2 * b)));
                // The same rule as for the records: a band needs a distance above 0 and a loss
                // that is not negative. For f4 this leaves 7 over 3.
                if (di > 0 && el >= 0) {
                    d.loss += el;
                    d.dist += di;
                }
            }
            d.acde += static_cast<float>(NzNumber(r.value(9)) + NzNumber(r.value(10)));
            d.distance += static_cast<float>(NzNumber(r.value(11)));
        }
        return out;
    }

    QVector<EvalTripRecord> DriverTrips(qint32 driver, int month, bool startBasis)
    {
        const QueryCondition c = Month(month);
        // Both months are read whatever month is asked for, and FilterDriverTrips then narrows
        // them down. Its result is not checked here: a driver without trips gets a list with just
        // the empty element, so callers that need trips should check the size.
        QVector<EvalTripRecord> all = Read(QueryCondition{0, At(2026, 1, 1), Month(2).ToDate}, startBasis);
        EvalDriver d;
        d.DriverID = driver;
        QVector<EvalTripRecord> sel;
        FilterDriverTrips(d, all, sel, c.FromDate, c.ToDate, startBasis);
        return sel;
    }
};

TEST_F(EvalRunTest, StandardEvaluationFollowsTheStoredRows)
{
    QVector<EvalCriterion> criteria;
    // The period starts in January because the same criteria serve the evaluation of the previous
    // month further down.
    ASSERT_TRUE(ReadCriterion(db, QueryCondition{0, At(2026, 1, 1), Month(2).ToDate}, true, ctx, criteria));
    ctx.WeightedTotalMode = true;
    // Makes the period's total come from the daily scores instead of from the sums over the whole
    // period.
    ctx.EvalMonCalc = true;
    ctx.TensuHaibun01 = 50;
    ctx.TensuHaibun02 = 50;
    ctx.ItemTable.Total = {0, 0, 0, 0, 0.9f, 0.8f, 0.7f, 0.6f};

    QVector<EvalTripRecord> trips = DriverTrips(1, 2, true);
    QVector<EvalAggregate> aggs;
    ASSERT_TRUE(CalcData(ctx, aggs, trips, criteria, false, true, QDate(2026, 2, 1), true));
    const EvalAggregate& a = aggs[0];

    // TPL_A: wave full marks at 1, none at 5; acc/dec 1 and 10 per 100 km.
    float waveSum = 0, acdeSum = 0;
    int days = 0;
    // February 3rd takes f0 and f1 together: loss 80 over 44 is 1.82, wave 0.795; 5 operations
    // over 100 km give acc/dec 0.556, so the day total is 0.675. On February 5th f2 has loss 5 and
    // 8 operations over 30 km, both beyond the limits, which gives 0.
    for (const auto& [date, d] : Days({"f0", "f1", "f2"})) {
        const float wave = CalcScoreRatio(d.loss / d.dist, 1, 5);
        const float acde = CalcScoreRatio(d.acde / d.distance, 1.0f / 100, 10.0f / 100);
        const float total = static_cast<float>((double(wave) * 50 + double(acde) * 50) / 100);
        // Days are stored by their offset from the base date passed to CalcData, so February 3rd
        // is index 2 and the 5th is index 4.
        const int k = static_cast<int>(QDate(2026, 2, 1).daysTo(date));
        EXPECT_TRUE(a.DayEvaluated[k]) << k;
        EXPECT_FLOAT_EQ(a.DayTotal[k], total) << k;
        waveSum += wave;
        acdeSum += acde;
        ++days;
    }
    EXPECT_EQ(days, 2);
    // The mean of the two days per item, then weighted: about 0.398 and 0.278 give 0.338. That
    // lies below the lowest limit 0.6, so the grade is D.
    const float month = static_cast<float>((double(waveSum / days) * 50 + double(acdeSum / days) * 50) / 100);
    EXPECT_FLOAT_EQ(a.item(EvalItem::Total).Score, month);
    EXPECT_EQ(a.item(EvalItem::Total).GradeText, GetGradeText(0.9f, 0.8f, 0.7f, 0.6f, month));
    EXPECT_EQ(std::count(a.DayEvaluated.begin(), a.DayEvaluated.end(), true), 2);

    // The previous month: period only.
    QVector<EvalTripRecord> jan = DriverTrips(1, 1, true);
    // The false before the base date switches off the records per day, so the count of evaluated
    // days below must be 0 even though aggs still held two from the call before.
    ASSERT_TRUE(CalcData(ctx, aggs, jan, criteria, false, false, QDate(2026, 1, 1), true));
    // Copied, not bound by reference, because the map returned by Days is gone at the end of the
    // statement. For j1 the loss is 50 over 20, or 2.5, which gives wave 0.625; 2 operations over
    // 50 km give acc/dec 0.667.
    const DayFigures j = Days({"j1"}).begin()->second;
    const float jw = CalcScoreRatio(j.loss / j.dist, 1, 5);
    const float ja = CalcScoreRatio(j.acde / j.distance, 0.01f, 0.1f);
    EXPECT_FLOAT_EQ(aggs[0].item(EvalItem::Total).Score, static_cast<float>((double(jw) * 50 + double(ja) * 50) / 100));
    EXPECT_EQ(std::count(aggs[0].DayEvaluated.begin(), aggs[0].DayEvaluated.end(), true), 0);
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

TEST_F(EvalRunTest, ItemChoiceOfBothModels)
{
    QVector<EvalCriterion> criteria;
    ASSERT_TRUE(ReadCriterion(db, QueryCondition{0, At(2026, 1, 1), Month(2).ToDate}, true, ctx, criteria));
    const DayFigures d = Days({"f2"}).begin()->second;
    const float wave = CalcScoreRatio(d.loss / d.dist, 1, 5);
    const float acde = CalcScoreRatio(d.acde / d.distance, 0.01f, 0.1f);

    // Classic model, unweighted, items 1 and 2 chosen by the caller, one value over the period.
    ctx.ItemExcludeFlags.fill(true);
    ctx.ItemExcludeFlags[1] = ctx.ItemExcludeFlags[2] = false;
    QVector<EvalTripRecord> trips = DriverTrips(1, 2, true);
    // Starts with one empty record because CalcData, like the readers' lists, expects the first
    // trip at index 1.
    QVector<EvalTripRecord> one(1);
    one.append(trips.last());   // f2 alone
    QVector<EvalAggregate> aggs;
    ASSERT_TRUE(CalcData(ctx, aggs, one, criteria, false, true, QDate(2026, 2, 1), true));
    // The speed item of the trip's class is switched in by the trip itself.
    const float speed = aggs[0].item(EvalItem::SpeedGeneral).Score;
    EXPECT_FLOAT_EQ(aggs[0].item(EvalItem::Total).Score, (wave + acde + speed) / 3);

    // The overlap of the folded, normalised distribution with SpdLo, written out.
    const float bins[11] = {0, 10, 20, 30, 20, 10, 5, 0, 0, 0, 5};
    const float tpl[11] = {0.1f, 0.2f, 0.3f, 0.2f, 0.2f};
    float overlap = 0;
    // The smaller share of each bin is added: 0 + 0.1 + 0.2 + 0.2 + 0.2 gives 0.7. Bins from index
    // 5 on add nothing because the template has 0 there.
    for (int i = 0; i < 11; ++i)
        overlap += std::min(bins[i] / 100.0f, tpl[i]);
    EXPECT_FLOAT_EQ(speed, overlap);

    // GPS-logger model, EX type: wave, acc/dec, idling and the trip's speed item.
    EvaluationContext gps = ctx;
    gps.SystemModel = 1;
    gps.EvalReportType = 1;
    gps.ItemExcludeFlags.fill(false);
    QVector<EvalTripRecord> all = Read(Month(2), true);
    QVector<EvalTripRecord> f2(1);
    for (const EvalTripRecord& t : all)
        if (t.ID == ids["f2"])
            f2.append(t);
    ASSERT_EQ(f2.size(), 2);
    ASSERT_TRUE(CalcData(gps, aggs, f2, criteria, false, true, QDate(2026, 2, 1), true));
    // 50 % idling is above the 40 % that already scores 0, so this item is 0 but still counts in
    // the divisor of 4 below.
    const float idling = CalcScoreRatio(0.5f, 0.05f, 0.4f);   // Idling 50 % against 5 % / 40 %
    EXPECT_FLOAT_EQ(aggs[0].item(EvalItem::Idling).Score, idling);
    EXPECT_FLOAT_EQ(aggs[0].item(EvalItem::Total).Score, (wave + acde + idling + overlap) / 4);
    EXPECT_FALSE(gps.WeightedTotalMode);

    // Standard type in the GPS-logger model: the weighted total.
    gps.EvalReportType = 0;
    QVector<EvalTripRecord> again(1);
    again.append(f2[1]);
    ASSERT_TRUE(CalcData(gps, aggs, again, criteria, false, true, QDate(2026, 2, 1), true));
    EXPECT_TRUE(gps.WeightedTotalMode);
    EXPECT_FLOAT_EQ(aggs[0].item(EvalItem::Total).Score, static_cast<float>((double(wave) * 50 + double(acde) * 50) / 100));
}

TEST_F(EvalRunTest, MissingTemplateGivesNoPeriod)
{
    QVector<EvalCriterion> criteria;
    ASSERT_TRUE(ReadCriterion(db, Month(2), true, ctx, criteria));
    // The retired driver's vehicle has no template and no snapshot; the default template is
    // not among the snapshots of the period.
    QVector<EvalTripRecord> trips = DriverTrips(4, 2, true);
    // The empty element and f3. The check keeps the test from passing merely because the driver
    // had no trips.
    ASSERT_EQ(trips.size(), 2);
    QVector<EvalAggregate> aggs;
    EXPECT_FALSE(CalcData(ctx, aggs, trips, criteria, false, true, QDate(2026, 2, 1), true));
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("GetCriterionTbl でエラーが発生しました\n運行ID %1: "
                                                              "評価基準テンプレート「MODEL_GPS」が見つかりません。")
                                                   .arg(ids["f3"])});
    EXPECT_TRUE(aggs[0].item(EvalItem::Total).GradeText.isEmpty());
    // f3 runs on February 8th, which is offset 7 from the base date.
    EXPECT_FALSE(aggs[0].DayEvaluated[7]);
}

TEST_F(EvalRunTest, EndTimeBasisEvaluatesTheBoundaryTripInItsMonth)
{
    QVector<EvalCriterion> criteria;
    // Read by start time but from January on, so the snapshot of jEnd, which starts on January
    // 31st, is among the criteria.
    ASSERT_TRUE(ReadCriterion(db, QueryCondition{0, At(2026, 1, 1), Month(2).ToDate}, true, ctx, criteria));
    ctx.WeightedTotalMode = true;
    ctx.EvalMonCalc = true;
    QVector<EvalTripRecord> trips = DriverTrips(3, 2, false);
    ASSERT_EQ(trips.size(), 2);
    QVector<EvalAggregate> aggs;
    ASSERT_TRUE(CalcData(ctx, aggs, trips, criteria, false, true, QDate(2026, 2, 1), false));
    EXPECT_TRUE(aggs[0].DayEvaluated[0]);   // counted on February 1st, its end
    const DayFigures d = Days({"jEnd"}).begin()->second;
    // Loss 12 over 6 is 2, exactly the full-marks value, so wave is 1. One operation over 40 km is
    // 0.025 and gives 0.972, for a day total of about 0.986. The weights are not set in this test;
    // the context's defaults of 50 and 50 apply.
    const float wave = CalcScoreRatio(d.loss / d.dist, 2, 8);   // TPL_B
    const float acde = CalcScoreRatio(d.acde / d.distance, 0.02f, 0.2f);
    EXPECT_FLOAT_EQ(aggs[0].DayTotal[0], static_cast<float>((double(wave) * 50 + double(acde) * 50) / 100));
}

// With snapshots and the end-time basis, a trip that ended in the period but started before it
// is read with its own snapshot, even when no other trip of the period uses that template.
TEST_F(EvalRunTest, EndTimeBasisReadsTheSnapshotOfATripStartedBeforeThePeriod)
{
    const TemplateSpec tplC{"TPL_C", {{"Mil0", 2}, {"Mil100", 6}, {"WaveValue0", 6}, {"WaveValue100", 2},
                                      {"AcDeValue0", 20}, {"AcDeValue100", 2}, {"AcDeDistValue0", 100},
                                      {"AcDeDistValue100", 100}, {"IdlValue0", 30}, {"IdlValue100", 10}}};
    // Vehicle 3 has no template name, and TPL_C is not written to Criterion. The trip's own
    // snapshot is therefore the one place the criteria can come from.
    AddTrip("jC", {3, {2}, At(2026, 1, 31, 23), At(2026, 2, 1, 1), 35, Figures(8, 4, 0, 0, 1, 0, "0:10:00", 0), &tplC});
    const QueryCondition feb = Month(2);
    QVector<EvalCriterion> criteria;
    ASSERT_TRUE(ReadCriterion(db, feb, false, ctx, criteria));
    EXPECT_GE(FindCriterion(criteria, QStringLiteral("TPL_C")), 0);
    ASSERT_TRUE(ReadCriterion(db, feb, true, ctx, criteria));
    EXPECT_LT(FindCriterion(criteria, QStringLiteral("TPL_C")), 0);   // by start time it lies outside

    // Read once more by end time, since the call before replaced the list with one that lacks
    // TPL_C. CalcData would then fail on trip jC as it does for a missing template.
    ASSERT_TRUE(ReadCriterion(db, feb, false, ctx, criteria));
    QVector<EvalTripRecord> trips = DriverTrips(2, 2, false);
    QVector<EvalAggregate> aggs;
    EXPECT_TRUE(CalcData(ctx, aggs, trips, criteria, false, true, QDate(2026, 2, 1), false));
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join('|').toStdString();
    EXPECT_TRUE(aggs[0].DayEvaluated[0]);   // the boundary trip counts on February 1st
}

} // namespace
