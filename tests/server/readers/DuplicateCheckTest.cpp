// Duplicate check and master lookups against the real test database.
#include "ReaderTestSupport.h"

#include "core/DbConnection.h"
#include "core/DbFailure.h"
#include "server/readers/ReaderSupport.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

namespace {
struct DbFixture {
    TestDb testDb;
    DbConnection db;
    bool open() { return db.open(testDb.connectionString(), DbEngine::PostgreSql); }
    int64_t insertTrip(int truck, const QDateTime& start, const QDateTime& end)
    {
        return db.insertReturningId(QStringLiteral("INSERT INTO General (TruckID,StartTime,EndTime) VALUES (?,?,?)"),
                                    QStringLiteral("ID"), {truck, start, end});
    }
};

OperationDay Day(const QDateTime& start, const QDateTime& end)
{
    OperationDay d;
    d.StartTime = start;
    d.EndTime = end;
    return d;
}
} // namespace

TEST(CheckDataExist, NewPartlyAndFullyRegisteredTrips)
{
    DbFixture f;
    ZZ_REQUIRE_TEST_DB(f.testDb);
    ASSERT_TRUE(f.open()) << f.db.lastError().toStdString();
    const QDateTime s1 = WallTime(2019, 4, 1, 8), e1 = WallTime(2019, 4, 1, 18, 30, 15);
    const QDateTime s2 = WallTime(2019, 4, 2, 7), e2 = WallTime(2019, 4, 2, 17);

    ReadRequest fresh;
    fresh.TruckID = 101;
    fresh.Ops = {Day(s1, e1), Day(s2, e2)};
    QString message;
    EXPECT_FALSE(CheckDataExist(f.db, fresh, message));
    EXPECT_EQ(fresh.Ops.size(), 2u);
    EXPECT_TRUE(message.isEmpty());

    // The first day registered (a trip without drivers is still a complete trip): only the second is kept.
    const int64_t id1 = f.insertTrip(101, s1, e1);
    ASSERT_GT(id1, 0) << f.db.lastError().toStdString();
    f.insertTrip(102, s2, e2);   // another vehicle's trip at the same times does not count
    ReadRequest partly = fresh;
    EXPECT_FALSE(CheckDataExist(f.db, partly, message));
    ASSERT_EQ(partly.Ops.size(), 1u);
    EXPECT_EQ(partly.Ops[0].StartTime, s2);
    EXPECT_TRUE(message.isEmpty());

    const int64_t id2 = f.insertTrip(101, s2, e2);
    ASSERT_TRUE(f.db.execute(QStringLiteral("INSERT INTO DriversOfOp (GeneralID,DriverID) VALUES (?,?)"), {qint64(id2), 201}));
    ReadRequest full = fresh;
    EXPECT_TRUE(CheckDataExist(f.db, full, message));
    EXPECT_EQ(message, QStringLiteral("すでに運行ID:%1,%2として記録されています").arg(id1).arg(id2));
    // Nothing was deleted to be imported again.
    EXPECT_EQ(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM General WHERE TruckID=101")).toInt(), 2);
}

// A card is known by its vehicle and start, as the registration looks for it: the steps after
// the header may have moved the registered end (a record end a day before the header's; a
// header end of 2099 ended with the records). Other kinds are known by their end too.
TEST(CheckDataExist, ACardIsKnownByItsStartWhateverEndWasRegistered)
{
    DbFixture f;
    ZZ_REQUIRE_TEST_DB(f.testDb);
    ASSERT_TRUE(f.open()) << f.db.lastError().toStdString();
    const QDateTime start = WallTime(2019, 4, 1, 22), registeredEnd = WallTime(2019, 4, 2, 9, 59, 59);
    const int64_t id = f.insertTrip(101, start, registeredEnd);
    ASSERT_GT(id, 0) << f.db.lastError().toStdString();
    const struct {
        int dataKind;
        QDateTime headerEnd;
        bool duplicate;
    } cases[] = {
        {0, WallTime(2019, 4, 3, 9, 59, 59), true},
        {1, WallTime(2099, 1, 1), true},
        {0, registeredEnd, true},
        {100, WallTime(2019, 4, 3, 9, 59, 59), false},
        {100, registeredEnd, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1, end %2").arg(c.dataKind).arg(c.headerEnd.toString(Qt::ISODate)).toStdString());
        ReadRequest r;
        r.DataKind = c.dataKind;
        r.TruckID = 101;
        r.Ops = {Day(start, c.headerEnd)};
        QString message;
        EXPECT_EQ(CheckDataExist(f.db, r, message), c.duplicate);
        EXPECT_EQ(message, c.duplicate ? QStringLiteral("すでに運行ID:%1として記録されています").arg(id) : QString());
    }
}

TEST(CheckDataExist, DatabaseErrorStopsTheImportAndIsNamed)
{
    // A missing table, and a database that cannot be reached at all: the import stops, and the
    // reply names the database's reason in Japanese on one line rather than a duplicate; the
    // driver's own text goes to the log.
    for (bool unreachable : {false, true}) {
        SCOPED_TRACE(unreachable ? "unreachable" : "no General table");
        DbFixture f;
        ZZ_REQUIRE_TEST_DB(f.testDb);
        ASSERT_TRUE(f.open());
        if (unreachable)
            f.db.close();
        else
            ASSERT_TRUE(f.db.execute(QStringLiteral("DROP TABLE General")));
        ReadRequest r;
        r.TruckID = 101;
        r.Ops = {Day(WallTime(2019, 4, 1, 8), WallTime(2019, 4, 1, 9))};
        QString message;
        QStringList log;
        SetReaderLogSink([&](int32_t, const QString& line) { log << line; });
        EXPECT_TRUE(CheckDataExist(f.db, r, message));
        SetReaderLogSink({});
        EXPECT_EQ(message, QStringLiteral("二重取り込みエラー（%1）")
                               .arg(unreachable ? DbNotConnectedText()
                                                : QStringLiteral("データベースに必要な表または列がないため、処理を中止しました。")));
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].startsWith(QStringLiteral("CheckDataExist:3146:")));
        if (!unreachable) {
            EXPECT_TRUE(log[0].contains(QStringLiteral("general"), Qt::CaseInsensitive)) << log[0].toStdString();
        }
    }
}

TEST(MasterLookups, VehicleDriversCostsAndTemplate)
{
    DbFixture f;
    ZZ_REQUIRE_TEST_DB(f.testDb);
    ASSERT_TRUE(f.open());
    ASSERT_TRUE(f.db.execute(QStringLiteral("INSERT INTO Trucks (ID,TruckNo,RegNumber,BelongID,H_RES_01) VALUES (101,7,'',3,?)"),
                             {QStringLiteral("O'Neil")}));
    ASSERT_TRUE(f.db.execute(QStringLiteral("INSERT INTO Drivers (ID,Name,BelongID) VALUES (201,'',4)")));
    ASSERT_TRUE(f.db.execute(QStringLiteral("INSERT INTO Criterion (CriterionID,Mil0,SpdHi140,RevPk2500,IdlCut,REC_Update) "
                                            "VALUES (?,1.5,2.5,3.5,12,'2019-04-23 10:00:00')"),
                             {QStringLiteral("O'Neil")}));
    ASSERT_TRUE(f.db.execute(QStringLiteral("INSERT INTO TruckCostJisseki (VehicleID,VDate,Quantity2,Cost2) VALUES (101,'2019-02-01',2,3000)")));

    ServerConfig config;
    config.HasCriterionHistory = true;
    config.HasGSensorAv = true;
    config.SysVer = 5;
    ReadRequest r;
    r.TruckID = 101;
    r.Drivers[0].DriverID = 201;
    r.Drivers[1].DriverID = 299;   // no master row
    r.Ops[0] = Day(WallTime(2019, 1, 31, 8), WallTime(2019, 3, 1, 9));
    ReadTruckInfo(f.db, r, config);
    ReadDriverInfo(f.db, r, config);
    ReadTruckCostJisseki(f.db, r, config);
    ReadCriterion(f.db, r, config);
    EXPECT_EQ(r.TruckNo, 7);
    EXPECT_EQ(r.BelongID, 3);
    EXPECT_EQ(r.RegNumber, QStringLiteral("未登録"));
    EXPECT_EQ(r.Drivers[0].Name, QStringLiteral("未登録"));
    EXPECT_EQ(r.Drivers[0].BelongID, 4);
    EXPECT_TRUE(r.Drivers[1].Name.isEmpty());
    ASSERT_EQ(r.MonthCosts.size(), 4u);
    EXPECT_EQ(r.MonthCosts[1].VDate, WallTime(2019, 1, 1));
    EXPECT_EQ(r.MonthCosts[3].VDate, WallTime(2019, 3, 1));
    EXPECT_FALSE(r.MonthCosts[1].Exists);
    EXPECT_TRUE(r.MonthCosts[2].Exists);
    EXPECT_EQ(r.MonthCosts[2].Cost2, 3000);
    // A quote in the template ID is bound, not spliced: the template is found.
    // The history name is the last change as yymmdd, "_" and the template ID, as the analysis
    // program names it.
    EXPECT_EQ(r.Criterion.CriterionID, QStringLiteral("190423_O'Neil"));
    EXPECT_FLOAT_EQ(r.Criterion.Mil0, 1.5f);
    EXPECT_FLOAT_EQ(r.Criterion.SpdHi[14], 2.5f);
    EXPECT_FLOAT_EQ(r.Criterion.RevPk[11], 3.5f);
    EXPECT_EQ(r.Criterion.IdlCut, 12);

    // No vehicle row: the defaults, and no template.
    ReadRequest unknown;
    unknown.TruckID = 555;
    ReadTruckInfo(f.db, unknown, config);
    ReadCriterion(f.db, unknown, config);
    EXPECT_EQ(unknown.TruckNo, 0);
    EXPECT_EQ(unknown.RegNumber, QStringLiteral("未登録"));
    EXPECT_TRUE(unknown.Criterion.CriterionID.isEmpty());

    // A template never stamped with a change date counts as changed on 1900-01-01.
    ASSERT_TRUE(f.db.execute(QStringLiteral("INSERT INTO Criterion (CriterionID,Mil0,REC_Update) VALUES ('PLAIN',4,NULL)")));
    ReadRequest undated;
    undated.TemplateName = QStringLiteral("PLAIN");
    ReadCriterion(f.db, undated, config);
    EXPECT_EQ(undated.Criterion.CriterionID, QStringLiteral("000101_PLAIN"));
    EXPECT_FLOAT_EQ(undated.Criterion.Mil0, 4.0f);
}

TEST(ReadHeaderData, GeneratedCardOnceOnly)
{
    DbFixture f;
    ZZ_REQUIRE_TEST_DB(f.testDb);
    ASSERT_TRUE(f.open());
    ASSERT_TRUE(f.db.execute(QStringLiteral("INSERT INTO Trucks (ID,TruckNo,RegNumber) VALUES (101,7,'品川100あ1')")));
    ASSERT_TRUE(f.db.execute(QStringLiteral("INSERT INTO Drivers (ID,Name) VALUES (201,'山田')")));
    QTemporaryDir card, backup;
    const cardgen::Written w = cardgen::WriteCardFolder(cardgen::DemoScript(1, 2), card.path());
    cardgen::WriteTextLines(card.path(), QStringLiteral("unitinfo.txt"), {"QR-1\t2006070301\tOK"});
    QStringList presets;
    for (int i = 1; i <= 10; ++i)
        presets << QString::number(i);
    cardgen::WriteTextLines(card.path(), QStringLiteral("drvpref.txt"), presets);
    cardgen::WriteFileBytes(card.path(), QStringLiteral("alldata.tar"), "tar");

    ServerConfig config;
    config.HasMileage = true;
    config.BackupEnabled = true;
    config.BackupDir = backup.path();
    ReadRequest r;
    r.Folder = card.path();
    QString message;
    int noData = 0;
    ASSERT_TRUE(ReadHeaderData(r, config, f.db, message, noData)) << message.toStdString();
    EXPECT_EQ(r.DataKind, 1);
    EXPECT_EQ(r.Ops[0].StartTime, w.Start);
    EXPECT_EQ(r.Ops[0].DayCount, 2);
    EXPECT_EQ(r.RegNumber, QStringLiteral("品川100あ1"));
    EXPECT_EQ(r.Drivers[0].Name, QStringLiteral("山田"));
    EXPECT_EQ(r.MileageFlg, 1);
    EXPECT_EQ(r.PreHighLimit, 1);
    EXPECT_EQ(r.PreSteering, 10);
    EXPECT_TRUE(r.ImportTime.isValid());
    const QString month = QStringLiteral("/BKUP") + QDate::currentDate().toString(QStringLiteral("yyyy年MM月"));
    EXPECT_TRUE(QFileInfo::exists(backup.path() + month + QStringLiteral("/品川100あ1_山田_20190401_20190402/alldata.tar")));

    const int64_t id = f.insertTrip(101, w.Start, w.End);
    ReadRequest again;
    again.Folder = card.path();
    message.clear();
    EXPECT_FALSE(ReadHeaderData(again, config, f.db, message, noData));
    EXPECT_EQ(message, QStringLiteral("すでに運行ID:%1として記録されています").arg(id));
}
