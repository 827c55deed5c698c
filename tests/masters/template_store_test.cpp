// The evaluation templates on a real database (list, load, insert, update, delete, names with a
// quote, the temporary-stop columns), the positional insert of the motorcycle template landing
// each value in its column, and the curve maths of the speed-distribution canvases.
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "masters/DrawGraph.h"
#include "masters/TemplateStore.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture object for each TEST_F, and the expected lists hold only if the
// Criterion table starts out unaltered: one test adds MODEL_GPS_BB, another drops the table.
class TemplateStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can
        // take an open connection for granted.
        ZZ_REQUIRE_TEST_DB(tdb);
        ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
    }
    void Exec(const QString& sql, const QVariantList& params = {})
    {
        // ASSERT_TRUE returns from this helper only. The failure is recorded, but the calling test
        // carries on with its next statement.
        ASSERT_TRUE(db.execute(sql, params)) << sql.toStdString() << ": " << db.lastError().toStdString();
    }
    double Column(const QString& name, const QString& column)
    {
        // A column name can't be a bound parameter, so it is spliced into the text and callers
        // pass literals; the template name is bound and may hold a quote. ASSERT_* needs a void
        // function, hence EXPECT_TRUE here: after a failed query a number is still returned.
        bool ok = false;
        const QVariant v =
            db.scalar(QStringLiteral("SELECT %1 FROM Criterion WHERE CriterionID=?").arg(column), {name}, &ok);
        EXPECT_TRUE(ok) << db.lastError().toStdString();
        return NzNumber(v);
    }
    static CriterionTemplate Sample(const QString& name)
    {
        // The values differ from bin to bin within each array, so a swapped or shifted column
        // shows up. The halves are exact in binary, which lets the tests compare them with
        // EXPECT_EQ.
        CriterionTemplate t;
        t.Name = name;
        for (int i = 0; i < 16; ++i)
            t.ItemValues[i] = float(i) + 0.5f;
        // Index 16 is stored in IdlCut, a 0/1 setting, so it stays out of the i + 0.5 pattern.
        t.ItemValues[16] = 1;
        for (int i = 0; i < 11; ++i)
            t.SpdLoValues[i] = float(i) / 10.0f;
        for (int i = 0; i < 15; ++i)
            t.SpdHiValues[i] = float(15 - i) / 100.0f;
        t.StopRate100 = 90;
        t.StopRate0 = 10;
        for (int i = 0; i < 11; ++i)
            t.StopLoFactors[i] = 1.5f + float(i);
        for (int i = 0; i < 15; ++i)
            t.StopHiFactors[i] = 2.5f + float(i);
        return t;
    }

    // Members are destroyed in reverse order, so db goes before tdb. Keep this order, or the
    // connection would outlive the database object it was opened from.
    TestDb tdb;
    DbConnection db;
};

// The motorcycle template's values as the main window inserts them positionally.
QString BbValues()
{
    // The values are joined as raw SQL, so text needs its own quotes, and no value may contain a
    // comma because the test counts them by splitting on commas.
    QStringList v{QStringLiteral("'MODEL_GPS_BB'")};
    for (int i = 0; i < 5; ++i)
        v << QStringLiteral("0");   // Mil0 .. AveMileage
    // Five pairs of 25 and 10; Wave20, Wave80 and Wave are among them, each with its Value0 column
    // before its Value100 column.
    for (int i = 0; i < 5; ++i)
        v << QStringLiteral("25") << QStringLiteral("10");
    v << QStringLiteral("10") << QStringLiteral("1") << QStringLiteral("100") << QStringLiteral("100");
    v << QStringLiteral("40") << QStringLiteral("5") << QStringLiteral("1");
    // The eleven SpdLo bins: these four values fill SpdLo0 to SpdLo30, and the seven zeros after
    // them run to SpdLo100.
    v << QStringLiteral("1") << QStringLiteral("1") << QStringLiteral("1") << QStringLiteral("0.1514286");
    for (int i = 0; i < 7; ++i)
        v << QStringLiteral("0");
    // The fifteen SpdHi bins: three ones, then twelve zeros up to SpdHi140.
    v << QStringLiteral("1") << QStringLiteral("1") << QStringLiteral("1");
    for (int i = 0; i < 12; ++i)
        v << QStringLiteral("0");
    // The engine-speed columns, from RevLo0 onwards. A save with temporary-stop checking re-uses
    // part of them.
    for (int i = 0; i < 36; ++i)
        v << QStringLiteral("0");
    // GETDATE() is not a PostgreSQL built-in, so this insert depends on the connection or the test
    // schema providing it. The closing 0 is REC_DelFlag, a live row.
    v << QStringLiteral("GETDATE()") << QStringLiteral("GETDATE()") << QStringLiteral("0");
    return v.join(QLatin1Char(','));
}

TEST_F(TemplateStoreTest, PositionalInsertOfTheMotorcycleTemplateLandsInItsColumns)
{
    // 1+5+10+4+3+4+7+3+12+36+3 = 88. An INSERT without a column list goes purely by position, so a
    // value added or lost in BbValues should be caught here first.
    ASSERT_EQ(BbValues().split(QLatin1Char(',')).size(), 88);
    Exec(QStringLiteral("INSERT INTO Criterion VALUES (") + BbValues() + QLatin1Char(')'));
    // Many of the columns picked lie where the value changes, so a slip by one place is seen:
    // SpdLo30 would read 1 or 0, its neighbours' values, instead of 0.1514286.
    struct Case {
        const char* column;
        double value;
    } cases[] = {{"Mil0", 0},          {"AveMileage", 0},       {"Wave20Value0", 25},   {"Wave20Value100", 10},
                 {"Wave80Value0", 25}, {"Wave80Value100", 10},  {"WaveValue0", 25},     {"WaveValue100", 10},
                 {"AcDeValue0", 10},   {"AcDeValue100", 1},     {"AcDeDistValue0", 100}, {"AcDeDistValue100", 100},
                 {"IdlValue0", 40},    {"IdlValue100", 5},      {"IdlCut", 1},          {"SpdLo0", 1},
                 {"SpdLo20", 1},       {"SpdLo30", 0.1514286},  {"SpdLo40", 0},         {"SpdLo100", 0},
                 {"SpdHi0", 1},        {"SpdHi20", 1},          {"SpdHi30", 0},         {"SpdHi140", 0},
                 {"RevLo0", 0},        {"RevPk2500", 0},        {"REC_DelFlag", 0}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(float(Column(QStringLiteral("MODEL_GPS_BB"), QLatin1String(c.column))), float(c.value))
            << c.column;
    const QVariant stamp = db.scalar(QStringLiteral("SELECT REC_Update FROM Criterion WHERE CriterionID='MODEL_GPS_BB'"));
    // The time comes from the database clock, so the test can ask only for a valid date, not a
    // particular one.
    EXPECT_TRUE(stamp.toDateTime().isValid());
    // The editor reads it back with the curve the canvases show.
    const auto t = LoadTemplate(db, QStringLiteral("MODEL_GPS_BB"), false);
    ASSERT_TRUE(t);
    EXPECT_FLOAT_EQ(t->SpdLoValues[3], 0.1514286f);
    EXPECT_FLOAT_EQ(t->ItemValues[1], 25);   // Wave80Value0
    EXPECT_FLOAT_EQ(t->ItemValues[10], 1);   // AcDeValue100
}

TEST_F(TemplateStoreTest, InsertUpdateListAndDeleteByBoundName)
{
    // A name holding a quote is saved, listed, found and deleted.
    const QString quoted = QStringLiteral("O'NEIL便");
    CriterionTemplate t = Sample(quoted);
    // The 456 milliseconds are there to be lost: REC_NewDate is expected back as 08:09:10 exactly.
    const QDateTime when(QDate(2026, 3, 5), QTime(8, 9, 10, 456));
    QString error;
    ASSERT_TRUE(InsertTemplate(db, t, false, when, &error)) << error.toStdString();
    EXPECT_TRUE(TemplateExists(db, quoted));
    EXPECT_FALSE(TemplateExists(db, QString()));
    // Names are compared case-sensitively, so the lower-case spelling counts as another template.
    EXPECT_FALSE(TemplateExists(db, QStringLiteral("o'neil便")));
    // MODEL_GPS is not inserted by this test; it is already in the test database.
    EXPECT_EQ(ListTemplateNames(db), (QStringList{QStringLiteral("MODEL_GPS"), quoted}));
    EXPECT_FALSE(db.inTransaction());

    auto loaded = LoadTemplate(db, quoted, false);
    ASSERT_TRUE(loaded);
    // These are exact comparisons, so even values such as 0.1f must come back from the database as
    // the same float.
    EXPECT_EQ(loaded->ItemValues, t.ItemValues);
    EXPECT_EQ(loaded->SpdLoValues, t.SpdLoValues);
    EXPECT_EQ(loaded->SpdHiValues, t.SpdHiValues);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT REC_NewDate FROM Criterion WHERE CriterionID=?"), {quoted}).toDateTime(),
              QDateTime(QDate(2026, 3, 5), QTime(8, 9, 10)));
    // Saved with temporary-stop checking off: the mileage pair and the engine-speed columns keep
    // their defaults, and the row reads back as neutral stop criteria.
    EXPECT_EQ(Column(quoted, QStringLiteral("Mil100")), 0);
    EXPECT_EQ(Column(quoted, QStringLiteral("RevPk2500")), 0);
    loaded = LoadTemplate(db, quoted, true);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->StopRate100, 100);
    EXPECT_EQ(loaded->StopRate0, 0);
    EXPECT_EQ(loaded->StopLoFactors, CriterionTemplate::DefaultFactors<11>());
    EXPECT_EQ(loaded->StopHiFactors, CriterionTemplate::DefaultFactors<15>());

    // Update with temporary-stop checking: the stop criteria go into their re-used columns.
    t.ItemValues[0] = 3.25f;
    t.ItemValues[16] = 0;
    // Set behind the store's back: UpdateTemplate must leave columns it does not own alone, so the
    // 7 has to survive the update below.
    Exec(QStringLiteral("UPDATE Criterion SET Revex0=7 WHERE CriterionID=?"), {quoted});
    ASSERT_TRUE(UpdateTemplate(db, t, true, when.addDays(1), &error)) << error.toStdString();
    EXPECT_EQ(Column(quoted, QStringLiteral("Wave80Value100")), 3.25);
    EXPECT_EQ(Column(quoted, QStringLiteral("IdlCut")), 0);
    EXPECT_EQ(Column(quoted, QStringLiteral("Revex0")), 7);
    // StopRate100 goes to Mil100 and StopRate0 to Mil0. The 11 low-band and 15 high-band factors
    // then run on through the RevLo, RevHi and RevPk columns without a gap, so the high band
    // begins at RevLo2500.
    EXPECT_EQ(Column(quoted, QStringLiteral("Mil100")), 90);
    EXPECT_EQ(Column(quoted, QStringLiteral("Mil0")), 10);
    EXPECT_EQ(Column(quoted, QStringLiteral("RevLo0")), 1.5);      // low-band bin 0
    EXPECT_EQ(Column(quoted, QStringLiteral("RevLo2300")), 11.5);  // low-band bin 10
    EXPECT_EQ(Column(quoted, QStringLiteral("RevLo2500")), 2.5);   // high-band bin 0
    EXPECT_EQ(Column(quoted, QStringLiteral("RevHi2500")), 14.5);  // high-band bin 12
    EXPECT_EQ(Column(quoted, QStringLiteral("RevPk500")), 16.5);   // high-band bin 14
    // This column read 0 after the save without temporary-stop checking; a save with it writes 1.
    EXPECT_EQ(Column(quoted, QStringLiteral("RevPk2500")), 1);
    loaded = LoadTemplate(db, quoted, true);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->StopLoFactors, t.StopLoFactors);
    EXPECT_EQ(loaded->StopHiFactors, t.StopHiFactors);
    EXPECT_EQ(loaded->StopRate100, 90);
    // Without temporary-stop checking the stop values held by the page stay as they were.
    CriterionTemplate keep;
    // The row now stores 90, so a result of 55 can only have come from the template passed in.
    keep.StopRate100 = 55;
    loaded = LoadTemplate(db, quoted, false, keep);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->StopRate100, 55);

    // Vehicles: only live ones count; the list shows the registration number, else the number.
    Exec(QStringLiteral("INSERT INTO Trucks (ID,TruckNo,RegNumber,H_RES_01,REC_DelFlag) VALUES "
                        "(1,11,'品川1',?,1),(2,12,'',?,0),(3,13,'',NULL,0)"),
         {quoted, quoted});
    // Vehicle 1 uses the template but has REC_DelFlag 1, and vehicle 3 has no template, which
    // leaves vehicle 2. The list below leaves out the same two.
    EXPECT_EQ(VehiclesUsingTemplate(db, quoted), 1);
    const QList<TemplateVehicle> vehicles = ListTemplateVehicles(db);
    ASSERT_EQ(vehicles.size(), 1);
    EXPECT_EQ(vehicles[0].ID, 2);
    // Vehicle 2 has an empty RegNumber, so its TruckNo is the caption.
    EXPECT_EQ(vehicles[0].Caption, QStringLiteral("12"));
    EXPECT_EQ(VehicleTemplateName(db, 2).value_or(QStringLiteral("?")), QStringLiteral("O'NEIL便"));

    // Vehicle 2 still refers to the template and the delete goes through all the same. A caller
    // that wants to protect templates in use has to ask VehiclesUsingTemplate first.
    ASSERT_TRUE(DeleteTemplate(db, quoted, &error)) << error.toStdString();
    EXPECT_FALSE(TemplateExists(db, quoted));
    EXPECT_FALSE(LoadTemplate(db, quoted, false));
}

TEST_F(TemplateStoreTest, ListingUpperCasesAndFailuresAreReported)
{
    // Empty and NULL names are left out of the list. This insert has to come before the trigger
    // below, which refuses every later one.
    Exec(QStringLiteral("INSERT INTO Criterion (CriterionID) VALUES ('zeta'),(''),(NULL)"));
    EXPECT_EQ(ListTemplateNames(db), (QStringList{QStringLiteral("MODEL_GPS"), QStringLiteral("ZETA")}));
    // Stored in lower case, it is not found by its upper-case name.
    EXPECT_FALSE(TemplateExists(db, QStringLiteral("ZETA")));
    // Surrounding blanks are trimmed, the text is cut at the first NUL character, and the rest is
    // upper-cased.
    EXPECT_EQ(NormalizeTemplateName(QStringLiteral("  abc") + QChar(0) + QStringLiteral("zz")), QStringLiteral("ABC"));

    // A failing insert is rolled back and says why.
    Exec(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused by trigger'; END $$ "
                        "LANGUAGE plpgsql"));
    // A row trigger fires only for rows actually touched, so the delete below must name an
    // existing template, MODEL_GPS, to be refused.
    Exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT OR DELETE ON Criterion FOR EACH ROW EXECUTE FUNCTION refuse()"));
    QString error;
    EXPECT_FALSE(InsertTemplate(db, Sample(QStringLiteral("NEW")), false, QDateTime::currentDateTime(), &error));
    EXPECT_TRUE(error.contains(QLatin1String("refused by trigger"))) << error.toStdString();
    // PostgreSQL rejects further statements in a failed transaction until it is rolled back, so
    // one left open here would also spoil the delete that follows.
    EXPECT_FALSE(db.inTransaction());
    error.clear();
    EXPECT_FALSE(DeleteTemplate(db, QStringLiteral("MODEL_GPS"), &error));
    EXPECT_TRUE(error.contains(QLatin1String("refused by trigger"))) << error.toStdString();

    // Starts as true so that the call itself has to clear it. An empty list alone doesn't tell a
    // failed query from an empty table.
    bool ok = true;
    Exec(QStringLiteral("DROP TABLE Criterion"));
    EXPECT_TRUE(ListTemplateNames(db, &ok).isEmpty());
    EXPECT_FALSE(ok);
    // A failed query gives the same false as a missing name.
    EXPECT_FALSE(TemplateExists(db, QStringLiteral("MODEL_GPS")));
    EXPECT_FALSE(LoadTemplate(db, QStringLiteral("MODEL_GPS"), false, {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(DrawGraph, ValueToYClampsAndRoundsHalvesToEven)
{
    // The scale is y = 3980 - 3500 * value, with the value held to 0..1 and NaN drawn as 0. Halves
    // go to the even pixel: 0.125 gives 3542.5 and becomes 3542, while 0.375 gives 2667.5 and
    // becomes 2668.
    struct Case {
        double value;
        int y;
    } cases[] = {{0, 3980},     {1, 480},      {-0.01, 3980}, {1.5, 480},    {0.5, 2230},
                 {0.125, 3542}, {0.375, 2668}, {std::nan(""), 3980}, {1e-9, 3980}};
    for (const Case& c : cases)
        EXPECT_EQ(ValueToY(c.value), c.y) << c.value;
    EXPECT_FLOAT_EQ(YToValue(480), 1.0f);
    EXPECT_FLOAT_EQ(YToValue(3980), 0.0f);
    EXPECT_FLOAT_EQ(YToValue(2230), 0.5f);
    EXPECT_EQ(PercentText(480), QStringLiteral("100.0%"));
    EXPECT_EQ(PercentText(3980), QStringLiteral("0.0%"));
    // (3980 - 3455) / 3500 = 525 / 3500 = 0.15.
    EXPECT_EQ(PercentText(3455), QStringLiteral("15.0%"));
}

TEST(DrawGraph, CurvePassesThroughEveryPointAndOvershootsAlongTheEdges)
{
    const QVector<float> bb = {1, 1, 1, 0.1514286f, 0, 0, 0, 0, 0, 0, 0};
    const QVector<QPoint> samples = SmoothCurveSamples(bb);
    // Eleven points make ten segments of eleven samples each, so segment j starts at index j * 11.
    ASSERT_EQ(samples.size(), 10 * 11);
    for (int j = 0; j < 10; ++j) {
        // The first sample of each segment lies on its point.
        EXPECT_EQ(samples[j * 11], QPoint(DrawGraph::BinX(j), ValueToY(bb[j]))) << j;
        // The last one just short of the next point.
        EXPECT_EQ(samples[j * 11 + 10], QPoint(DrawGraph::BinX(j + 1), ValueToY(bb[j + 1]))) << j;
    }
    bool top = false, bottom = false;
    for (const QPoint& p : samples) {
        // The curve may swing past 0 or 1 between points, but its samples are held to the drawing
        // area.
        EXPECT_GE(p.y(), DrawGraph::kTop);
        EXPECT_LE(p.y(), DrawGraph::kBottom);
        // The strict comparisons leave out the samples on the data points, which lie on the edge
        // anyway; a sample from inside the segment is needed.
        if (p.y() == DrawGraph::kTop && p.x() > DrawGraph::BinX(1) && p.x() < DrawGraph::BinX(2))
            top = true;   // 1, 1, then the fall: the curve swings above 1
        if (p.y() == DrawGraph::kBottom && p.x() > DrawGraph::BinX(4) && p.x() < DrawGraph::BinX(5))
            bottom = true;   // and below 0 after 0.15, 0
    }
    EXPECT_TRUE(top);
    EXPECT_TRUE(bottom);
    EXPECT_EQ(SmoothCurveSamples(QVector<float>(15, 0.5f)).size(), 14 * 11);
}

TEST(DrawGraph, DistributionStatistics)
{
    // Bins are 10 wide and count at their middle: bin 0 as 5, bin 10 as 105. Shares are divided by
    // their sum, so 0.5 and 0.5 give the same as 1 and 1: mean (5 + 15) / 2 = 10, deviation 5. A
    // sum of zero yields 0.0 for both.
    struct Case {
        QVector<float> values;
        const char* text;
    } cases[] = {
        {QVector<float>(11, 0), "平均値：0.0　標準偏差：0.0"},
        {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "平均値：5.0　標準偏差：0.0"},
        {{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "平均値：10.0　標準偏差：5.0"},
        {{0.5f, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "平均値：10.0　標準偏差：5.0"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, "平均値：105.0　標準偏差：0.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDistStats(c.values), QString::fromUtf8(c.text));
}

} // namespace
