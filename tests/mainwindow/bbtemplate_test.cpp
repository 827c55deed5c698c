// The business-motorcycle template made sure of at start-up, on the real test database: one row
// however often it runs, with the template's values in their columns, and the ranking's
// default template by vehicle mode, a user's own template left alone.
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "mainwindow/BbTemplate.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

namespace {

// Runs EnsureBbTemplate against a database of the test's own and reads the outcome back with plain
// SQL. The fixture opens the connection before each test; SetDefault puts a starting value into
// the Rank row with ID 1, the call works on it, and DefaultCriterion and Number fetch what is
// stored. The Criterion table and that Rank row must already be there when a test begins. One test
// drops Rank on purpose, which the others do not notice because each has its own TestDb.
class BbTemplateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(testDb);
        ASSERT_TRUE(db.open(testDb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
    }
    double Number(const QString& sql, const QVariantList& params = {})
    {
        bool ok = false;
        const QVariant v = db.scalar(sql, params, &ok);
        // Keeps a failed query from passing as a number, which matters where 0 is the expected
        // value.
        EXPECT_TRUE(ok) << db.lastError().toStdString();
        return NzNumber(v);
    }
    QString DefaultCriterion() { return NzText(db.scalar(QStringLiteral("SELECT DefaultCriterionID FROM Rank WHERE ID=1"))); }
    void SetDefault(const QVariant& v)
    {
        ASSERT_TRUE(db.execute(QStringLiteral("UPDATE Rank SET DefaultCriterionID=? WHERE ID=1"), {v}));
    }

    // Declared before db: members are destroyed in reverse order, so the connection goes first,
    // while its database object still exists.
    TestDb testDb;
    DbConnection db;
};

TEST_F(BbTemplateTest, TwiceGivesOneRowWithTheTemplateValues)
{
    EnsureBbTemplate(db, 2);
    // Marks the stored row: a second run that rewrote or replaced it would lose the 7.
    ASSERT_TRUE(db.execute(QStringLiteral("UPDATE Criterion SET Mil0=7 WHERE CriterionID='MODEL_GPS_BB'")));
    EnsureBbTemplate(db, 2);
    EXPECT_EQ(Number(QStringLiteral("SELECT COUNT(*) FROM Criterion WHERE CriterionID='MODEL_GPS_BB'")), 1);
    EXPECT_EQ(Number(QStringLiteral("SELECT Mil0 FROM Criterion WHERE CriterionID='MODEL_GPS_BB'")), 7);
    struct Column {
        const char* name;
        double value;
    } columns[] = {{"Wave20Value0", 25},  {"WaveValue100", 10},        {"AcDeValue0", 10},  {"AcDeDistValue100", 100},
                   {"IdlValue0", 40},     {"IdlValue100", 5},          {"IdlCut", 1},       {"SpdLo20", 1},
                   {"SpdLo30", 0.1514286}, {"SpdLo40", 0},             {"SpdHi20", 1},      {"SpdHi30", 0},
                   {"RevPk2500", 0},      {"REC_DelFlag", 0}};
    // Both sides are narrowed to float, so 0.1514286 matches even if the column keeps single
    // precision.
    for (const Column& c : columns)
        EXPECT_FLOAT_EQ(float(Number(QStringLiteral("SELECT %1 FROM Criterion WHERE CriterionID='MODEL_GPS_BB'")
                                         .arg(QLatin1String(c.name)))),
                        float(c.value))
            << c.name;
    EXPECT_FALSE(db.scalar(QStringLiteral("SELECT REC_NewDate FROM Criterion WHERE CriterionID='MODEL_GPS_BB'")).isNull());
}

TEST_F(BbTemplateTest, DefaultTemplateFollowsTheVehicleMode)
{
    // Mode 0 turns a null, empty or MODEL_GPS_BB default into MODEL_GPS, mode 1 turns an empty one
    // or MODEL_GPS into MODEL_GPS_BB, and mode 2 changes nothing. A user's name such as 配送便 stays
    // in modes 0 and 1.
    struct Case {
        int bbMode;
        QVariant before;
        QString after;
    } cases[] = {
        {0, QVariant(), "MODEL_GPS"},
        {0, "", "MODEL_GPS"},
        {0, "MODEL_GPS_BB", "MODEL_GPS"},
        {0, "MODEL_GPS", "MODEL_GPS"},
        {1, "MODEL_GPS", "MODEL_GPS_BB"},
        {1, "", "MODEL_GPS_BB"},
        {1, "MODEL_GPS_BB", "MODEL_GPS_BB"},
        {2, "", ""},
        {2, "MODEL_GPS", "MODEL_GPS"},
        {2, "MODEL_GPS_BB", "MODEL_GPS_BB"},
        {0, "配送便", "配送便"},
        {1, "配送便", "配送便"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bbMode << " " << c.before.toString().toStdString());
        // The cases share one database, so each has to overwrite the default left by the case
        // before it.
        SetDefault(c.before);
        EnsureBbTemplate(db, c.bbMode);
        EXPECT_EQ(DefaultCriterion(), c.after);
        EXPECT_FALSE(db.inTransaction());
    }
}

TEST_F(BbTemplateTest, AUserTemplateIsUntouchedAndAFailureChangesNothing)
{
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Criterion (CriterionID, Mil0) VALUES ('配送便', 4.5)")));
    SetDefault(QStringLiteral("配送便"));
    EnsureBbTemplate(db, 1);
    EXPECT_EQ(DefaultCriterion(), "配送便");
    EXPECT_EQ(Number(QStringLiteral("SELECT Mil0 FROM Criterion WHERE CriterionID=?"), {QStringLiteral("配送便")}), 4.5);

    // Without the Rank table the template's insert is rolled back with the rest.
    ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM Criterion WHERE CriterionID='MODEL_GPS_BB'")));
    // The row added by the first call is deleted by now, so a count of 1 below could come only
    // from an insert that was kept.
    ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE Rank")));
    EnsureBbTemplate(db, 1);
    // PostgreSQL refuses further queries in a transaction after an error, so a failed transaction
    // left open would make this query fail too.
    EXPECT_EQ(Number(QStringLiteral("SELECT COUNT(*) FROM Criterion WHERE CriterionID='MODEL_GPS_BB'")), 0);
    EXPECT_FALSE(db.inTransaction());
}

} // namespace
