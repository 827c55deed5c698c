// The office, cost, payment and calendar rows of a card import and their removal, against a real
// database: a trip across a month end under system versions 5 and 6, and the removal of that
// trip bringing every office table back to what it held before.
#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "server/ImportDbFixture.h"
#include "fixtures/CardGenerator.h"
#include "server/DataIO.h"
#include "server/ServerStartup.h"
#include "server/OfficeTables.h"
#include "server/Registration.h"
#include "server/RemoveOperation.h"
#include "server/readers/CardReaders.h"
#include "server/readers/ServerConfig.h"
#include "support/LockWaits.h"
#include "support/TestDb.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <map>
#include <thread>

using namespace kvx;

void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

namespace {

QDateTime W(int y, int mo, int d, int h = 0, int mi = 0) { return WallTime(y, mo, d, h, mi); }

class OfficeTest : public ImportDbFixture {
protected:
    void Exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(db.execute(sql, params)) << sql.toStdString() << ": " << db.lastError().toStdString();
    }

    // Vehicle 15 of office 7, drivers 201 (office 3) and 202 (office 4); 31 January 22:00 to
    // 1 February 06:00 with three toll-gate passages: an entry without toll, 1200 in January
    // and 850 in February.
    void MakeTrip(int dataKind = 0)
    {
        request = ReadRequest{};
        request.DataKind = dataKind;
        request.TruckID = 15;
        request.BelongID = 7;
        request.Drivers[0] = ImportDriver{201, 3, QStringLiteral("運転 太郎"), 11, 60, 40, 1500};
        request.Drivers[1] = ImportDriver{202, 4, QStringLiteral("運転 次郎"), 12, 50, 50, 0};
        request.ImportTime = W(2024, 2, 2, 9);
        OperationDay& op = request.Ops[0];
        op.StartTime = W(2024, 1, 31, 22);
        op.EndTime = W(2024, 2, 1, 6);
        op.Date = WallTime(op.EndTime.date());
        op.FirstPage = 1;
        for (int p = 1; p <= 2; ++p) {
            SamplePage page;
            ASSERT_TRUE(AllocateOpData(request, 0, page, p));
            arrays.Pages.push_back(page);
        }
        op.LastPage = 2;
        AddToll(W(2024, 1, 31, 23, 0), 0);
        AddToll(W(2024, 1, 31, 23, 40), 1200);
        AddToll(W(2024, 2, 1, 1, 10), 850);
        request.EtcCount = 2;
        request.EtcTotal = 2050;
        // The month entries as the readers fill them: the stored totals plus this import's share.
        ReadTruckCostJisseki(db, request, config);
        if (request.MonthCosts.size() == 3) {
            request.MonthCosts[1].Quantity2 += 1;
            request.MonthCosts[1].Cost2 += 1200;
            request.MonthCosts[2].Quantity2 += 1;
            request.MonthCosts[2].Cost2 += 850;
        }
    }

    // Driver 201 alone in vehicle 16, without tolls: a trip of the driver beside vehicle 15's.
    void MakeOtherVehiclesTrip(const QDateTime& start, const QDateTime& end)
    {
        ResetImportArrays(arrays, config);
        request = ReadRequest{};
        request.TruckID = 16;
        request.BelongID = 7;
        request.Drivers[0] = ImportDriver{201, 3, QStringLiteral("運転 太郎"), 11, 60, 40, 1500};
        request.ImportTime = W(2024, 2, 2, 9);
        OperationDay& op = request.Ops[0];
        op.StartTime = start;
        op.EndTime = end;
        op.Date = WallTime(end.date());
        op.FirstPage = op.LastPage = 1;
        SamplePage page;
        ASSERT_TRUE(AllocateOpData(request, 0, page, 1));
        arrays.Pages.push_back(page);
    }

    void AddToll(const QDateTime& t, int toll)
    {
        EventItem e;
        e.Date = t;
        e.EventNo = 62;
        e.PlaceID = 5;
        e.OperationID = toll;
        arrays.Events.push_back(e);
    }

    // What the office and the earlier imports left: a January month total matching the live cost
    // lines (tolls and one line of kind 5), a January vehicle calendar, a working day on another
    // date, and delivery entries of which only the first and the last may be linked.
    void SeedOffice(bool everyMonth)
    {
        Exec(QStringLiteral("INSERT INTO TruckCost (VehicleID,CostBelong,Date,Kubun,SubKubun,Quantity,Price,Kingaku,GeneralID,REC_DelFlag) "
                            "VALUES (15,7,'2024-01-10',2,47,1,500,500,900,0),(15,7,'2024-01-12',5,0,2,150,300,0,0),"
                            "(15,7,'2024-01-13',2,47,1,999,999,901,1)"));
        Exec(QStringLiteral("INSERT INTO TruckCostJisseki (VehicleID,VDate,Quantity2,Cost2,Quantity5,Cost5) "
                            "VALUES (15,'2024-01-01',1,500,2,300)"));
        Exec(QStringLiteral("INSERT INTO TruckCalendar (ID,Years,D31,MD5,Kadou) VALUES (15,'2024-01-01',2,1,2)"));
        // A day marked only by the office; for the import alone also a negative count, which
        // the import turns into 1 (so no removal can give it back).
        Exec(QStringLiteral("INSERT INTO DrvCalendar (ID,Years,D31,MD2,Kadou) VALUES (201,'2024-01-01',?,1,?)"),
             {everyMonth ? 1 : -2, everyMonth ? 2 : 1});
        if (everyMonth) {
            Exec(QStringLiteral("INSERT INTO TruckCalendar (ID,Years,D3,Kadou) VALUES (15,'2024-02-01',1,1)"));
            Exec(QStringLiteral("INSERT INTO DrvCalendar (ID,Years,Kadou) VALUES (201,'2024-02-01',0),"
                                "(202,'2024-01-01',0),(202,'2024-02-01',0)"));
            Exec(QStringLiteral("INSERT INTO TruckCostJisseki (VehicleID,VDate) VALUES (15,'2024-02-01')"));
        }
        Exec(QStringLiteral("INSERT INTO WorkingMng (BelongID,WorkDate,DriverID,StartTime) VALUES (3,'2024-01-30',201,'08:00')"));
        Exec(QStringLiteral("INSERT INTO EntrysNew (GeneralID,VehicleID,OtherTruck,HatuDate,TyakuDate,REC_DelFlag) VALUES "
                            "(0,15,0,'2024-01-30','2024-01-31',0),(0,15,1,'2024-01-31','2024-01-31',0),"
                            "(77,15,0,'2024-01-31','2024-01-31',0),(0,15,0,'2024-01-31','2024-01-31',1),"
                            "(0,15,0,'2024-02-02','2024-02-03',0),(0,15,0,'2024-02-01 10:00','2024-02-01 18:00',0)"));
    }

    bool Register(QString* message = nullptr)
    {
        QString m;
        const bool ok = InsertDatabase({db, config}, request, arrays.lists(), m);
        if (message)
            *message = m;
        return ok;
    }

    // The rows of a query as sorted text lines ("|"-joined values), time stamps of the record
    // left out.
    QStringList Rows(const QString& sql)
    {
        QStringList rows;
        DbReader r = db.query(sql);
        EXPECT_TRUE(r.ok()) << sql.toStdString() << ": " << r.error().toStdString();
        while (r.next()) {
            QStringList values;
            for (int c = 0; c < r.columnCount(); ++c) {
                const QString name = r.columnName(c).toLower();
                if (name == QLatin1String("rec_newdate") || name == QLatin1String("rec_update"))
                    continue;
                values << name + u'=' + NzText(r.value(c));
            }
            rows << values.join(u'|');
        }
        rows.sort();
        return rows;
    }

    // Every table the import and the removal touch; the tables whose rows the removal only
    // marks deleted by their live rows.
    std::map<QString, QStringList> Snapshot()
    {
        std::map<QString, QStringList> all;
        for (const char* t : {"General", "DriversOfOp", "EventLog", "OpData", "OpDataSub", "CruisingSpeed", "RevValue",
                              "PeakOfRev", "GSensorAV", "CriterionHistory", "GeneralCost", "JL_Payment", "WorkingMng",
                              "TruckCalendar", "DrvCalendar", "TruckCostJisseki", "EntrysNew"})
            if (ExistsTable(db, QLatin1String(t)))
                all[QLatin1String(t)] = Rows(QStringLiteral("SELECT * FROM ") + QLatin1String(t));
        for (const char* t : {"TruckCost", "TruckExpDetails", "DriversTime"})
            all[QLatin1String(t)] = Rows(QStringLiteral("SELECT * FROM ") + QLatin1String(t) + QStringLiteral(" WHERE REC_DelFlag=0"));
        return all;
    }

    QStringList Calendar(const QString& table, int id)
    {
        // Only the day columns that can be non-zero here, and Kadou.
        return Rows(QStringLiteral("SELECT Years,D31,D1,D3,MD2,MD5,Kadou FROM ") + table +
                    QStringLiteral(" WHERE ID=") + QString::number(id));
    }
};

struct SysVerCase {
    int sysVer;
    bool hasWorkingMng;
    bool hasJL;
    bool hasTruckCostDriver;
};

class OfficeBySysVer : public OfficeTest, public ::testing::WithParamInterface<SysVerCase> {};

TEST_P(OfficeBySysVer, CardTripAcrossMonthEndWritesEveryOfficeRow)
{
    const SysVerCase c = GetParam();
    config.SysVer = c.sysVer;
    config.HasWorkingMng = c.hasWorkingMng;
    config.HasJL = c.hasJL;
    config.HasTruckCostDriver = c.hasTruckCostDriver;
    SeedOffice(false);
    MakeTrip();
    ASSERT_EQ(request.MonthCosts.size(), 3u);
    QString message;
    ASSERT_TRUE(Register(&message)) << message.toStdString();
    const QString id = QString::number(request.Ops[0].GeneralID);
    const QString driver = c.hasTruckCostDriver ? QStringLiteral("201") : QStringLiteral("0");

    EXPECT_EQ(Rows(QStringLiteral("SELECT ID,Date,HighwayCredit,REC_DelFlag FROM TruckExpDetails")),
              QStringList{QStringLiteral("id=%1|date=2024/02/01|highwaycredit=2050|rec_delflag=0").arg(id)});
    EXPECT_EQ(Rows(QStringLiteral("SELECT VehicleID,CostBelong,Date,Kubun,SubKubun,Quantity,Price,Kingaku,Note,MakerID,DriverID "
                                  "FROM TruckCost WHERE GeneralID=") + id),
              (QStringList{QStringLiteral("vehicleid=15|costbelong=7|date=2024/01/31|kubun=2|subkubun=47|quantity=1|price=1200|kingaku=1200|note=|makerid=0|driverid=") + driver,
                           QStringLiteral("vehicleid=15|costbelong=7|date=2024/02/01|kubun=2|subkubun=47|quantity=1|price=850|kingaku=850|note=|makerid=0|driverid=") + driver}));
    // January adds to the stored totals and keeps the other kinds; February is a new row.
    EXPECT_EQ(Rows(QStringLiteral("SELECT VDate,Quantity2,Cost2,Quantity5,Cost5,Quantity1+Quantity30 AS q,Cost1+Cost30 AS c FROM TruckCostJisseki")),
              (QStringList{QStringLiteral("vdate=2024/01/01|quantity2=2|cost2=1700|quantity5=2|cost5=300|q=0|c=0"),
                           QStringLiteral("vdate=2024/02/01|quantity2=1|cost2=850|quantity5=0|cost5=0|q=0|c=0")}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT Quantity2,Cost2,Quantity1,Cost30 FROM GeneralCost WHERE GeneralID=") + id),
              QStringList{QStringLiteral("quantity2=2|cost2=2050|quantity1=0|cost30=0")});

    const QStringList payment = Rows(QStringLiteral("SELECT DriverCount,D1_DriverID,D1_RatioCode,D1_Ratio1,D1_Ratio2,D1_Nittou,"
                                                    "D2_DriverID,D2_RatioCode,D2_Ratio1,D2_Ratio2,D2_Nittou FROM JL_Payment"));
    if (c.sysVer == 6 && c.hasJL)
        EXPECT_EQ(payment, QStringList{QStringLiteral("drivercount=2|d1_driverid=201|d1_ratiocode=11|d1_ratio1=60|d1_ratio2=40|d1_nittou=1500|"
                                                      "d2_driverid=202|d2_ratiocode=12|d2_ratio1=50|d2_ratio2=50|d2_nittou=0")});
    else
        EXPECT_TRUE(payment.isEmpty());

    QStringList working{QStringLiteral("belongid=3|workdate=2024/01/30|driverid=201|workkind=0|starttime=08:00")};
    if (c.sysVer == 5 && c.hasWorkingMng) {
        for (const char* row : {"belongid=3|workdate=2024/01/31|driverid=201", "belongid=3|workdate=2024/02/01|driverid=201",
                                "belongid=4|workdate=2024/01/31|driverid=202", "belongid=4|workdate=2024/02/01|driverid=202"})
            working << QLatin1String(row) + QStringLiteral("|workkind=0|starttime=");
        working.sort();
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT BelongID,WorkDate,DriverID,WorkKind,StartTime FROM WorkingMng")), working);

    // Both months of each calendar; Kadou recounted from D and MD.
    EXPECT_EQ(Calendar(QStringLiteral("TruckCalendar"), 15),
              (QStringList{QStringLiteral("years=2024/01/01|d31=3|d1=0|d3=0|md2=0|md5=1|kadou=2"),
                           QStringLiteral("years=2024/02/01|d31=0|d1=1|d3=0|md2=0|md5=0|kadou=1")}));
    EXPECT_EQ(Calendar(QStringLiteral("DrvCalendar"), 201),
              (QStringList{QStringLiteral("years=2024/01/01|d31=1|d1=0|d3=0|md2=1|md5=0|kadou=2"),
                           QStringLiteral("years=2024/02/01|d31=0|d1=1|d3=0|md2=0|md5=0|kadou=1")}));
    EXPECT_EQ(Calendar(QStringLiteral("DrvCalendar"), 202).size(), 2);

    // Only the unlinked, own, live entries whose dates overlap the trip are linked, one that
    // leaves later on the trip's last day included.
    EXPECT_EQ(Rows(QStringLiteral("SELECT HatuDate FROM EntrysNew WHERE GeneralID=") + id),
              (QStringList{QStringLiteral("hatudate=2024/01/30"), QStringLiteral("hatudate=2024/02/01 10:00:00")}));
}

INSTANTIATE_TEST_SUITE_P(SysVer, OfficeBySysVer,
                         ::testing::Values(SysVerCase{5, true, false, false}, SysVerCase{6, false, true, true}),
                         [](const auto& info) { return "SysVer" + std::to_string(info.param.sysVer); });

TEST_F(OfficeTest, OtherSystemsAndKindsWriteOnlyWhatTheyShould)
{
    // SysVer 0: toll total, calendars and delivery links only.
    config.SysVer = 0;
    config.HasWorkingMng = config.HasJL = true;
    MakeTrip();
    ASSERT_TRUE(Register());
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) AS n FROM TruckExpDetails")), QStringList{QStringLiteral("n=1")});
    for (const char* t : {"TruckCost", "TruckCostJisseki", "GeneralCost", "JL_Payment", "WorkingMng"})
        EXPECT_TRUE(Rows(QStringLiteral("SELECT * FROM ") + QLatin1String(t)).isEmpty()) << t;
    EXPECT_EQ(Calendar(QStringLiteral("TruckCalendar"), 15).size(), 2);

    // A GPS-logger trip of other times touches no office table at all.
    const auto before = Snapshot();
    config.SysVer = 5;
    ResetImportArrays(arrays, config);
    MakeTrip(100);
    request.Ops[0].StartTime = W(2024, 3, 1, 8);
    request.Ops[0].EndTime = W(2024, 3, 1, 9);
    request.Ops[0].Date = W(2024, 3, 1);
    ASSERT_TRUE(Register());
    const auto after = Snapshot();
    for (const char* t : {"TruckCost", "TruckExpDetails", "TruckCostJisseki", "GeneralCost", "JL_Payment", "WorkingMng",
                          "TruckCalendar", "DrvCalendar", "EntrysNew"})
        EXPECT_EQ(after.at(QLatin1String(t)), before.at(QLatin1String(t))) << t;
}

TEST_F(OfficeTest, LinkFailureCostsOnlyItselfButACalendarOrInsertFailureRollsBack)
{
    config.SysVer = 5;
    MakeTrip();
    // PostgreSQL aborts a transaction at its first error: the ignored link step must not take
    // the registration with it.
    Exec(QStringLiteral("DROP TABLE EntrysNew"));
    QString message;
    ASSERT_TRUE(Register(&message)) << message.toStdString();
    EXPECT_EQ(Calendar(QStringLiteral("TruckCalendar"), 15).size(), 2);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) AS n FROM GeneralCost")), QStringList{QStringLiteral("n=1")});

    // A calendar that cannot be written fails the registration: a trip is never registered
    // without its days. So does a row that cannot be added.
    const struct {
        const char* breaks;
        const char* repairs;
        const char* message;
    } cases[] = {
        {"ALTER TABLE DrvCalendar DROP COLUMN Kadou", "ALTER TABLE DrvCalendar ADD Kadou int",
         "DrvCalendarテーブルを更新できません（データベースに必要な表または列がないため、処理を中止しました。）"},
        {"ALTER TABLE GeneralCost DROP COLUMN Cost30", "ALTER TABLE GeneralCost ADD Cost30 int",
         "GeneralCostテーブルに追加できません（データベースに必要な表または列がないため、処理を中止しました。）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.breaks);
        Exec(QString::fromUtf8(c.breaks));
        MakeTrip();
        request.Ops[0].StartTime = W(2024, 3, 1, 8);
        request.Ops[0].EndTime = W(2024, 3, 1, 9);
        EXPECT_FALSE(Register(&message));
        EXPECT_EQ(message, QString::fromUtf8(c.message));
        EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) AS n FROM General")), QStringList{QStringLiteral("n=1")});
        EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) AS n FROM TruckCost")), QStringList{QStringLiteral("n=2")});
        EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) AS n FROM TruckCalendar WHERE Years='2024-03-01'")),
                  QStringList{QStringLiteral("n=0")});
        Exec(QString::fromUtf8(c.repairs));
    }
}

TEST_P(OfficeBySysVer, RemovalBringsEveryTableBack)
{
    const SysVerCase c = GetParam();
    config.SysVer = c.sysVer;
    config.HasWorkingMng = c.hasWorkingMng;
    config.HasJL = c.hasJL;
    config.HasTruckCostDriver = c.hasTruckCostDriver;
    SeedOffice(true);
    const auto before = Snapshot();
    MakeTrip();
    ASSERT_TRUE(Register());
    const qint64 id = request.Ops[0].GeneralID;
    ASSERT_NE(Snapshot(), before);

    QString message;
    ASSERT_TRUE(DeleteOperationData(db, config, id, request, 0, message)) << message.toStdString();
    const auto after = Snapshot();
    for (const auto& [table, rows] : before)
        EXPECT_EQ(after.at(table), rows) << table.toStdString();
    // Cost lines and the toll total stay, marked deleted.
    EXPECT_EQ(Rows(QStringLiteral("SELECT REC_DelFlag FROM TruckCost WHERE GeneralID=") + QString::number(id)),
              (QStringList{QStringLiteral("rec_delflag=1"), QStringLiteral("rec_delflag=1")}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT REC_DelFlag FROM TruckExpDetails WHERE ID=") + QString::number(id)),
              QStringList{QStringLiteral("rec_delflag=1")});
}

TEST_F(OfficeTest, FailedRemovalLeavesTheEarlierTripWholeAndStopsTheImport)
{
    config.SysVer = 5;
    SeedOffice(true);
    MakeTrip();
    ASSERT_TRUE(Register());
    // The last step before DriversOfOp fails, after every office table has been backed out.
    Exec(QStringLiteral("DROP TABLE CriterionHistory"));
    const auto registered = Snapshot();
    QString message;
    EXPECT_FALSE(DeleteOperationData(db, config, request.Ops[0].GeneralID, request, 0, message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(Snapshot(), registered);
    // An identity of 0 does nothing and succeeds.
    EXPECT_TRUE(DeleteOperationData(db, config, 0, request, 0, message));
}

TEST_F(OfficeTest, RemovalOfAnotherKindLeavesTheCalendarsOfTheDay)
{
    SeedOffice(true);
    MakeTrip();
    ASSERT_TRUE(Register());   // the card trip marks the days
    const QStringList card = Calendar(QStringLiteral("TruckCalendar"), 15);
    // A logger trip of the same times, left without drivers by an interrupted import.
    MakeTrip(100);
    Exec(QStringLiteral("INSERT INTO General (TruckID,StartTime,EndTime) VALUES (15,?,?)"),
         {request.Ops[0].StartTime, request.Ops[0].EndTime});
    const qint64 logger = NzInteger(db.scalar(QStringLiteral("SELECT MAX(ID) FROM General")));
    QString message;
    ASSERT_TRUE(DeleteOperationData(db, config, logger, request, 0, message));
    EXPECT_EQ(Calendar(QStringLiteral("TruckCalendar"), 15), card);
}

// Driver 201 drives vehicle 15 from 31 January 22:00 to 1 February 06:00 (with driver 202) and
// vehicle 16 on 1 February: the removal of the first trip takes 201's 31 January and 202's days,
// and leaves 201's 1 February, which the other trip still covers.
const QStringList kWorkingDaysLeft{QStringLiteral("belongid=3|workdate=2024/02/01|driverid=201")};

TEST_F(OfficeTest, RemovalKeepsAWorkingDayThatTheDriversOtherTripCovers)
{
    config.SysVer = 5;
    config.HasWorkingMng = true;
    MakeTrip();
    ASSERT_TRUE(Register());
    const ReadRequest removed = request;
    MakeOtherVehiclesTrip(W(2024, 2, 1, 8), W(2024, 2, 1, 10));
    QString message;
    ASSERT_TRUE(Register(&message)) << message.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) AS n FROM WorkingMng")), QStringList{QStringLiteral("n=4")});

    ASSERT_TRUE(DeleteOperationData(db, config, removed.Ops[0].GeneralID, removed, 0, message)) << message.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT BelongID,WorkDate,DriverID FROM WorkingMng")), kWorkingDaysLeft);
    // The calendars count trips, not days: 201's 1 February keeps the other trip's count.
    EXPECT_EQ(Calendar(QStringLiteral("DrvCalendar"), 201),
              (QStringList{QStringLiteral("years=2024/01/01|d31=0|d1=0|d3=0|md2=0|md5=0|kadou=0"),
                           QStringLiteral("years=2024/02/01|d31=0|d1=1|d3=0|md2=0|md5=0|kadou=1")}));
}

// The other trip registered while the removal waits for 201's 1 February, which the
// registration holds: the removal looks for the driver's trips once it has the row, sees the
// trip just committed, and keeps the day, whatever isolation the database's sessions start in.
class RemovalBesideRegistration : public OfficeTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RemovalBesideRegistration, KeepsAWorkingDayOfATripRegisteredWhileItWaits)
{
    ASSERT_TRUE(db.execute(QStringLiteral("ALTER DATABASE ") + tdb.name() +
                           QStringLiteral(" SET default_transaction_isolation = '") + QLatin1String(GetParam()) + u'\''));
    config.SysVer = 5;
    config.HasWorkingMng = true;
    MakeTrip();
    ASSERT_TRUE(Register());
    const ReadRequest removed = request;
    MakeOtherVehiclesTrip(W(2024, 2, 1, 8), W(2024, 2, 1, 10));

    DbConnection remover, watch;
    ASSERT_TRUE(remover.open(tdb.connectionString(), DbEngine::PostgreSql)) << remover.lastError().toStdString();
    ASSERT_TRUE(watch.open(tdb.connectionString(), DbEngine::PostgreSql)) << watch.lastError().toStdString();
    std::atomic<bool> done{false};
    bool removedOk = false;
    QString removalMessage;
    std::thread removal;
    QString message;
    const bool registered = InsertDatabase({db, config}, request, arrays.lists(), message, [&](const ReadRequest&) {
        removal = std::thread([&] {
            removedOk = DeleteOperationData(remover, config, removed.Ops[0].GeneralID, removed, 0, removalMessage);
            done = true;
        });
        EXPECT_TRUE(WaitUntil([&] { return done || SessionsWaitingForLock(watch) == 1; }));
        EXPECT_FALSE(done) << "the removal did not wait for the registration's rows";
    });
    if (removal.joinable())
        removal.join();
    ASSERT_TRUE(registered) << message.toStdString();
    ASSERT_TRUE(removedOk) << removalMessage.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT BelongID,WorkDate,DriverID FROM WorkingMng")), kWorkingDaysLeft);
}

INSTANTIATE_TEST_SUITE_P(Isolation, RemovalBesideRegistration,
                         ::testing::Values("read committed", "repeatable read", "serializable"), [](const auto& info) {
                             std::string name = info.param;
                             std::erase(name, ' ');
                             return name;
                         });

struct SilentSink : KvxReplySink {
    QStringList records;
    void SendReply(const ReadRequest&, const QString& kind, int32_t code, const QString& message, bool) override
    {
        records << kind + QString::number(code) + message;
    }
};

// A generated card read, calculated and registered by the pipeline: a drive from 31 January
// 23:00 to 1 February with a toll on either side of midnight.
TEST_F(OfficeTest, CardImportThroughThePipelineAndItsRemoval)
{
    config.SysVer = 5;
    config.HasWorkingMng = true;
    config.DBEngine = 1;
    SeedOffice(true);
    const auto before = Snapshot();

    cardgen::Script script;
    script.TruckID = 15;
    script.Driver1 = 201;
    script.Start = cardgen::Wall(2024, 1, 31, 23, 0);
    script.stop(120).drive(60, 0, 80).drive(1200, 80, 80).toll(12, 3, 1200).drive(2400, 80, 80);
    script.toll(12, 4, 0).drive(1200, 80, 80).toll(12, 5, 850).drive(60, 80, 0).stop(120);
    QTemporaryDir work;
    cardgen::WriteCardFolder(script, work.path());
    DataIOPipeline pipeline(db, config);
    SilentSink sink;
    ReadRequest imported;
    InitReadRequest(imported);
    imported.Folder = work.path();
    pipeline.DataIO(imported, sink);
    ASSERT_TRUE(!sink.records.isEmpty() && sink.records.back().startsWith(u'I')) << sink.records.join(u';').toStdString();

    const qint64 id = NzInteger(db.scalar(QStringLiteral("SELECT MAX(ID) FROM General")));
    const QString gid = QString::number(id);
    EXPECT_EQ(Rows(QStringLiteral("SELECT Date,Kingaku FROM TruckCost WHERE GeneralID=") + gid),
              (QStringList{QStringLiteral("date=2024/01/31|kingaku=1200"), QStringLiteral("date=2024/02/01|kingaku=850")}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT HighwayCredit FROM TruckExpDetails WHERE ID=") + gid),
              QStringList{QStringLiteral("highwaycredit=2050")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT VDate,Quantity2,Cost2 FROM TruckCostJisseki")),
              (QStringList{QStringLiteral("vdate=2024/01/01|quantity2=2|cost2=1700"),
                           QStringLiteral("vdate=2024/02/01|quantity2=1|cost2=850")}));
    EXPECT_EQ(Calendar(QStringLiteral("TruckCalendar"), 15),
              (QStringList{QStringLiteral("years=2024/01/01|d31=3|d1=0|d3=0|md2=0|md5=1|kadou=2"),
                           QStringLiteral("years=2024/02/01|d31=0|d1=1|d3=1|md2=0|md5=0|kadou=2")}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT WorkDate FROM WorkingMng WHERE DriverID=201 AND StartTime=''")),
              (QStringList{QStringLiteral("workdate=2024/01/31"), QStringLiteral("workdate=2024/02/01")}));

    // The removal as the import of the same trip would run it.
    request = imported;
    request.Ops.resize(1);
    request.Ops[0].StartTime = NzDate(db.scalar(QStringLiteral("SELECT StartTime FROM General WHERE ID=") + gid));
    request.Ops[0].EndTime = NzDate(db.scalar(QStringLiteral("SELECT EndTime FROM General WHERE ID=") + gid));
    QString message;
    ASSERT_TRUE(DeleteOperationData(db, config, id, request, 0, message)) << message.toStdString();
    const auto after = Snapshot();
    for (const auto& [table, rows] : before)
        EXPECT_EQ(after.at(table), rows) << table.toStdString();
}

} // namespace
