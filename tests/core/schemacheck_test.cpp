// The schema check on real databases where the deciding tables and columns were removed.
#include "core/DatabaseServices.h"
#include "coregui/ScriptedDialogService.h"
#include "core/SchemaCheck.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Compares the generated SQL texts without a database, then runs the schema check against
// PostgreSQL databases that the tests damage step by step. The fixture opens a database holding
// the optional tables and columns and prepares folders for the marker files. A test changes the
// schema with run() or a marker with touch(), calls check(), and reads the outcome from login,
// flags and the messages recorded in dialogs. Damage adds up within a test, so the order of the
// steps matters. Some checks also change the database and delete the marker that asked for it.
TEST(SchemaCheckSql, SqlServerStatementTexts)
{
    EXPECT_EQ(CountUserViewsSql(),
              QStringLiteral("SELECT COUNT(*) FROM sysobjects WHERE xtype='v' AND OBJECTPROPERTY(id, N'IsMSShipped')=0"));
    EXPECT_EQ(RenameMainteTimeSql(), QStringLiteral("sp_rename 'DriversTime.MainteTime', 'MaintTime', 'Column'"));
    // The whole text is compared, so the run of spaces after ADD counts as well.
    EXPECT_EQ(AddLevelFiveColumnsSql(DbEngine::SqlServer),
              QStringLiteral("ALTER TABLE Company ADD   BID int DEFAULT 0 NOT NULL ,SID int DEFAULT 0 NOT NULL"));
    // Only the beginning and the end of the statement are compared, which fixes the first two and
    // the last two column names.
    const QString mileage = ColumnCountSql(QStringLiteral("General"), MileageColumns(), DbEngine::SqlServer);
    EXPECT_TRUE(mileage.startsWith(QStringLiteral(
        "SELECT COUNT(id) FROM syscolumns WHERE id=object_id(N'[General]') AND name IN('MileageFlg','CntStart',")));
    EXPECT_TRUE(mileage.endsWith(QStringLiteral("'PreMaxG','PreSteering')")));
    EXPECT_EQ(TmpAddColumns().size(), 16);
    // The dummy masters take the server's clock on either engine.
    for (const QString& sql : BatchReadMasterInserts()) {
        // The texts are written for SQL Server, with GETDATE() for both stamps. RewriteSql has to
        // replace every occurrence before PostgreSQL sees them, as PostgreSQL has no such
        // function.
        EXPECT_TRUE(sql.contains(QStringLiteral("GETDATE(), GETDATE()")));
        EXPECT_FALSE(RewriteSql(sql, DbEngine::PostgreSql).contains(QStringLiteral("GETDATE")));
    }
}

// Members are destroyed in reverse order, so db goes before the tdb it is connected to. Everything
// a check reads or fills is a member, which lets check() run repeatedly on the same state.
class SchemaCheckTest : public ::testing::Test {
protected:
    TestDb tdb;
    DbConnection db;
    // Records what the checks report. An empty entries list shows that a missing table or column
    // was treated as normal and not as an error.
    ScopedDialogService dialogs;
    SchemaCheckPaths paths;
    LoginInfo login;
    FeatureFlags flags;

    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
        // The folders carry the database name, so marker files belong to the database under test.
        const QString base = TestDb::scratchDir() + QLatin1Char('/') + tdb.name();
        paths.ProgramFolder = base + QStringLiteral("/program");
        paths.CommonAppDataDir = base + QStringLiteral("/common");
        QDir().mkpath(paths.ProgramFolder);
        // Both folders have to exist beforehand, because opening a file for writing in touch()
        // does not create directories.
        QDir().mkpath(paths.CommonAppDataDir + QStringLiteral("/QUORBA"));
        // Every optional table and column present, whatever the schema of the day holds.
        run("CREATE TABLE IF NOT EXISTS Mi_EventOpt (ID integer)");
        run("CREATE TABLE IF NOT EXISTS Mi_NinushiMst (ID integer)");
        run("CREATE TABLE IF NOT EXISTS DeliveryResults (GeneralID integer)");
        run("ALTER TABLE Rank ADD COLUMN IF NOT EXISTS DefaultCriterionID varchar(32)");
    }
    // ASSERT_TRUE leaves only this helper. The test is marked as failed, but its body goes on with
    // the next line.
    void run(const char* sql) { ASSERT_TRUE(db.execute(QString::fromUtf8(sql))) << sql << db.lastError().toStdString(); }
    // Leaves an empty file behind and truncates one that is already there.
    static void touch(const QString& path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Starts from fresh login and flags, so a value left from an earlier call cannot pass for a
    // new result. The paths are kept.
    void check()
    {
        login = LoginInfo();
        flags = FeatureFlags();
        CheckDatabase(db, login, flags, paths);
    }
    qint64 count(const char* sql) { return db.scalar(QString::fromUtf8(sql)).toLongLong(); }
};

TEST_F(SchemaCheckTest, SystemModelFromTheFirstModelTableFound)
{
    struct Case {
        QStringList tables;
        int model;
        bool dr, hd, sf, cf;
    };
    // Several tables may exist, but only the first one found sets its flag: with DeliveryResults
    // and ConsumpFuel both present, the model is 1 and HasConsumpFuel stays false. Model 0 needs
    // ConsumpFuel without the other three.
    const Case cases[] = {
        {{"DeliveryResults", "ConsumpFuel"}, 1, true, false, false, false},
        {{"HighwayDistance", "SupplyFuel", "ConsumpFuel"}, 1, false, true, false, false},
        {{"SupplyFuel"}, 1, false, false, true, false},
        {{"ConsumpFuel"}, 0, false, false, false, true},
        {{}, 1, false, false, false, false},   // none of the four, on this engine
    };
    for (const Case& c : cases) {
        // All four are dropped before each case, since SetUp and the previous case leave tables
        // behind. CASCADE also removes views that depend on them.
        for (const char* t : {"DeliveryResults", "HighwayDistance", "SupplyFuel", "ConsumpFuel"})
            ASSERT_TRUE(db.execute(QStringLiteral("DROP TABLE IF EXISTS %1 CASCADE").arg(QString::fromLatin1(t))));
        for (const QString& t : c.tables)
            ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE %1 (GeneralID integer)").arg(t)));
        // A new object per case, so a flag set by the previous one cannot linger.
        FeatureFlags f;
        EXPECT_EQ(DetectSystemModel(db, f), c.model) << c.tables.join(',').toStdString();
        EXPECT_EQ(f.HasDeliveryResults, c.dr);
        EXPECT_EQ(f.HasHighwayDistance, c.hd);
        EXPECT_EQ(f.HasSupplyFuel, c.sf);
        EXPECT_EQ(f.HasConsumpFuel, c.cf);
    }
    EXPECT_TRUE(dialogs->entries.isEmpty());
}

TEST_F(SchemaCheckTest, EachFlagFallsWithItsTableOrColumn)
{
    touch(paths.ProgramFolder + QStringLiteral("/NIMBREL.INI"));   // found without regard to case
    check();
    EXPECT_EQ(login.SystemModel, 1);
    EXPECT_EQ(flags.PublicDocumentsDir, paths.CommonAppDataDir + QStringLiteral("/QUORBA"));

    using Flag = bool FeatureFlags::*;
    // A step names its flag through a pointer to member, so one loop can read a different flag for
    // each entry.
    struct Step {
        const char* breakIt;   // SQL, or "" for the marker file
        Flag flag;
        const char* name;
    };
    // The order is part of the test, as nothing is put back. LevelFive has to come before Company:
    // dropping the table first would take BID and SID along, and the later ALTER TABLE would fail.
    const Step steps[] = {
        {"ALTER TABLE Criterion DROP COLUMN IdlValue100", &FeatureFlags::HasTmpAddColumns, "TmpAdd"},
        {"ALTER TABLE Criterion DROP COLUMN AveMileage", &FeatureFlags::HasCo2Column, "Co2"},
        {"ALTER TABLE Criterion DROP COLUMN IdlCut", &FeatureFlags::HasIdlCut, "IdlCut"},
        {"ALTER TABLE Rank DROP COLUMN DefaultCriterionID", &FeatureFlags::HasRankDefaultCriterion, "Rank"},
        {"DROP TABLE TenkoAns CASCADE", &FeatureFlags::HasTenko, "Tenko"},
        {"DROP TABLE GSensorAV CASCADE", &FeatureFlags::HasGSensorAv, "GSensor"},
        {"DROP TABLE NP_ZissekiShobun CASCADE", &FeatureFlags::HasNP, "NP"},
        {"DROP TABLE Mi_NinushiMst CASCADE", &FeatureFlags::HasMi, "Mi"},
        {"ALTER TABLE JL_Payment DROP COLUMN GeneralID CASCADE", &FeatureFlags::HasJL, "JL"},
        {"", &FeatureFlags::HasAlldataWarn, "AlldataWarn"},
        {"DROP TABLE WorkingMng CASCADE", &FeatureFlags::HasWorkingMng, "WorkingMng"},
        {"DROP TABLE CriterionHistory CASCADE", &FeatureFlags::HasCriterionHistory, "CriterionHistory"},
        {"ALTER TABLE OpData DROP COLUMN Mileage", &FeatureFlags::HasMileage, "Mileage"},
        {"ALTER TABLE Company DROP COLUMN BID, DROP COLUMN SID", &FeatureFlags::HasLevelFive, "LevelFive"},
        {"DROP TABLE Company CASCADE", &FeatureFlags::HasCompany, "Company"},
    };
    // The starting point: each flag must be true before anything is removed, or its later fall
    // would prove nothing.
    for (const Step& s : steps)
        EXPECT_TRUE(flags.*(s.flag)) << s.name;
    // After step i, flags 0 to i must be false and the later ones true. After IdlCut, i = 2, the
    // first three are down and Rank onwards still stand. A break that also felled a later flag
    // would be caught here.
    for (size_t i = 0; i < std::size(steps); ++i) {
        if (*steps[i].breakIt)
            run(steps[i].breakIt);
        else
            QFile::remove(paths.ProgramFolder + QStringLiteral("/NIMBREL.INI"));
        check();
        // The step's flag falls; the flags of the steps still to come stand.
        for (size_t j = 0; j < std::size(steps); ++j)
            EXPECT_EQ(flags.*(steps[j].flag), j > i) << "after " << steps[i].name << ": " << steps[j].name;
    }
    EXPECT_TRUE(dialogs->entries.isEmpty()) << dialogs->messages().join('|').toStdString();
}

TEST_F(SchemaCheckTest, MileageNeedsAllFifteenColumnsAndTheSeries)
{
    EXPECT_TRUE(CheckMileage(db));
    // Renaming hides one of the fifteen columns and can be undone. The check is true again before
    // OpData loses its column, so the second failure comes from that column alone.
    run("ALTER TABLE General RENAME COLUMN PreSteering TO PreSteeringOld");
    EXPECT_FALSE(CheckMileage(db));
    run("ALTER TABLE General RENAME COLUMN PreSteeringOld TO PreSteering");
    EXPECT_TRUE(CheckMileage(db));
    run("ALTER TABLE OpData DROP COLUMN Mileage");
    EXPECT_FALSE(CheckMileage(db));
    // The dropped OpData column does not affect this check, which fails only when one of the
    // Criterion columns goes.
    EXPECT_TRUE(CheckTmpAddColumn(db));
    run("ALTER TABLE Criterion DROP COLUMN Wave20Value0");
    EXPECT_FALSE(CheckTmpAddColumn(db));
}

TEST_F(SchemaCheckTest, FailingChecksReportUnderTheirNameAndCountAsAbsent)
{
    // With the connection closed the queries fail, yet check() still returns and the flags read
    // false.
    db.close();
    check();
    EXPECT_FALSE(flags.HasMileage);
    EXPECT_FALSE(flags.HasCriterionHistory);
    const QStringList texts = dialogs->messages();
    // first() must not be called on an empty list, so the test stops here if nothing was reported.
    ASSERT_FALSE(texts.isEmpty());
    // CheckMileage is the first check to report. Only the start is compared: the name, a
    // full-width colon and a line break, followed by the error's own text.
    EXPECT_TRUE(texts.first().startsWith(QStringLiteral("CheckMileage：\n"))) << texts.first().toStdString();
    EXPECT_EQ(dialogs->entries.first().title, QStringLiteral("エラー"));
    EXPECT_EQ(dialogs->entries.first().icon, DialogIcon::Critical);
}

TEST_F(SchemaCheckTest, LevelFiveColumnsAddedOnlyWhenAskedAndMissing)
{
    const QString marker = paths.ProgramFolder + QStringLiteral("/Hierarchy5.INI");
    touch(marker);
    // Fills flags from the database first, because ChangeLebelFive goes by the flags it is given.
    check();
    ASSERT_TRUE(flags.HasLevelFive);
    EXPECT_FALSE(ChangeLebelFive(db, flags, paths.ProgramFolder));   // already there: untouched
    EXPECT_TRUE(QFile::exists(marker));

    run("ALTER TABLE Company DROP COLUMN BID, DROP COLUMN SID");
    check();
    ASSERT_FALSE(flags.HasLevelFive);
    // A copy, so that flags keeps HasCompany for the call that is meant to succeed.
    FeatureFlags noCompany = flags;
    noCompany.HasCompany = false;
    EXPECT_FALSE(ChangeLebelFive(db, noCompany, paths.ProgramFolder));
    // One call adds both columns, sets the flag in the caller's object and deletes the marker.
    EXPECT_TRUE(ChangeLebelFive(db, flags, paths.ProgramFolder));
    EXPECT_TRUE(flags.HasLevelFive);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_TRUE(ExistsColumn(db, QStringLiteral("Company"), QStringLiteral("BID")));
    EXPECT_TRUE(ExistsColumn(db, QStringLiteral("Company"), QStringLiteral("SID")));
    // Reads the flag anew from the database, so it no longer rests on what ChangeLebelFive set.
    check();
    EXPECT_TRUE(flags.HasLevelFive);
    EXPECT_FALSE(ChangeLebelFive(db, flags, paths.ProgramFolder));   // no marker any more
}

TEST_F(SchemaCheckTest, BatchReadDummyMasters)
{
    const QString marker = paths.CommonAppDataDir + QStringLiteral("/QUORBA/BatchRead.INI");
    // Adds three counts into one number: 0 means no dummy master exists and 3 means all are there.
    // The ID has seven nines, the truck number six.
    const char* dummies = "SELECT (SELECT COUNT(*) FROM Trucks WHERE ID=9999999 AND TruckNo=999999 AND H_RES_01='MODEL_GPS')"
                          " + (SELECT COUNT(*) FROM Belongs WHERE ID=9999999) + (SELECT COUNT(*) FROM Class WHERE ID=9999999)";

    // A vehicle already numbered 999999: the bulk import is switched off and the marker stays.
    run("INSERT INTO Trucks (ID, TruckNo, RegNumber) VALUES (5, 999999, 'x')");
    touch(marker);
    check();
    // The number conflict switches the import off without a message. The marker stays, so the next
    // check tries again without a new touch().
    EXPECT_FALSE(flags.BatchReadEnabled);
    EXPECT_TRUE(QFile::exists(marker));
    EXPECT_EQ(count(dummies), 0);

    // Free numbers: the three masters are made and the marker goes.
    run("DELETE FROM Trucks WHERE ID=5");
    check();
    EXPECT_TRUE(flags.BatchReadEnabled);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(count(dummies), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Trucks WHERE ID=9999999 AND RegNumber='【一括取込用】' AND REC_NewDate IS NOT NULL"), 1);

    // Made already: the marker is simply removed.
    touch(marker);
    // The dummy truck itself now has number 999999, and the import still has to come out enabled.
    // The check must tell its own truck from a foreign one with that number.
    check();
    EXPECT_TRUE(flags.BatchReadEnabled);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_TRUE(dialogs->entries.isEmpty());

    // The classic model never looks.
    run("DROP TABLE DeliveryResults CASCADE");
    run("DROP TABLE IF EXISTS HighwayDistance CASCADE");
    run("DROP TABLE IF EXISTS SupplyFuel CASCADE");
    // Leaves ConsumpFuel as the only one of the four model tables, which gives model 0.
    run("CREATE TABLE IF NOT EXISTS ConsumpFuel (GeneralID integer)");
    touch(marker);
    check();
    EXPECT_EQ(login.SystemModel, 0);
    EXPECT_FALSE(flags.BatchReadEnabled);
    EXPECT_TRUE(QFile::exists(marker));
}

TEST_F(SchemaCheckTest, DummyMastersGoInTogetherOrNotAtAll)
{
    // Without Class one of the three inserts must fail, and the counts below show that nothing
    // remains in the other two tables.
    run("DROP TABLE Class CASCADE");
    EXPECT_FALSE(InsertBatchReadMaster(db));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Trucks WHERE ID=9999999"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Belongs WHERE ID=9999999"), 0);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages().first().startsWith(QStringLiteral("InsertBatchReadMaster：\n")));
    // The failed call has to end its own transaction, or later statements on this connection would
    // run inside it.
    EXPECT_FALSE(db.inTransaction());

    // A failing count counts as "taken": the import stays off.
    dialogs->entries.clear();
    EXPECT_TRUE(CheckBatchReadMaster(db));
    // The list was cleared before the call, so the single message belongs to CheckBatchReadMaster.
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages().first().startsWith(QStringLiteral("CheckBatchReadMaster：\n")));
}

} // namespace
