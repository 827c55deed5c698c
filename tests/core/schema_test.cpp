// The database as db/postgres/schema.sql creates it: the rows the programs expect, the
// identity read-back, binary series, and the statement forms the registration sends.
#include "support/TestDb.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

// Checks a freshly created PostgreSQL test database through Qt's ODBC driver. SetUp registers a
// named connection to the database held by testDb_, and db() looks that connection up again by
// name. The tests send their SQL through run() or, for a single value, through scalar(), which
// builds on run(), so a refused statement is reported with its text and the server's message.
// TearDown closes and unregisters the connection before the fixture's members are destroyed. Tests
// that insert rows count on finding their tables as the schema leaves them.
class SchemaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before conn_ is set, so if SetUp ends here TearDown finds an empty name and has
        // nothing to close.
        ZZ_REQUIRE_TEST_DB(testDb_);
        // The connection name is built from the database name, which keeps it apart from Qt's
        // default connection.
        conn_ = QStringLiteral("schema_%1").arg(testDb_.name());
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), conn_);
        // mid(4) cuts the first four characters without looking at them, so the connection string
        // has to start with exactly "DSN=".
        db.setDatabaseName(testDb_.connectionString().mid(4)); // Qt adds "DSN=" itself
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    }

    void TearDown() override
    {
        // googletest calls TearDown even when SetUp stopped early, and then there is no connection
        // under this name.
        if (conn_.isEmpty())
            return;
        // The false argument keeps Qt from reopening the connection just to close it. The handle
        // is a temporary that is gone before the next line, because removeDatabase warns and
        // leaves queries broken when a handle is still in use.
        QSqlDatabase::database(conn_, false).close();
        QSqlDatabase::removeDatabase(conn_);
    }

    // Returns a handle that shares the named connection. Holding one in a member would keep the
    // connection in use when TearDown removes it.
    QSqlDatabase db() const { return QSqlDatabase::database(conn_, false); }

    // Runs a statement; fails the test with the server's message when it does not run.
    QSqlQuery run(const QString& sql, const QVariantList& params = {})
    {
        QSqlQuery q(db());
        // Has to be set before the statement executes. Rows can then be read only in order with
        // next(), which is how the tests read them.
        q.setForwardOnly(true);
        bool ok = false;
        // Without parameters the text goes straight to exec(), with no prepare step, so a literal
        // statement reaches the driver in one piece.
        if (params.isEmpty()) {
            ok = q.exec(sql);
        } else {
            // Values are bound by position: the first list entry fills the first question mark. If
            // prepare fails, ok stays false and exec is skipped, so lastError() still describes
            // the failed prepare.
            ok = q.prepare(sql);
            for (const QVariant& p : params)
                q.addBindValue(p);
            ok = ok && q.exec();
        }
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns a query. The caller gets the query back even after a failure, and
        // its next() is then false.
        EXPECT_TRUE(ok) << sql.toStdString() << "\n" << q.lastError().text().toStdString();
        return q;
    }

    QVariant scalar(const QString& sql, const QVariantList& params = {})
    {
        // Takes the first column of the first row. No row or a failed statement gives an invalid
        // QVariant, which reads as 0 or as empty text; a failed statement has already been
        // reported by run().
        QSqlQuery q = run(sql, params);
        return q.next() ? q.value(0) : QVariant();
    }

    // As a member it outlives TearDown, so the connection is closed before this object is
    // destroyed.
    TestDb testDb_;
    QString conn_;
};

TEST_F(SchemaTest, RowsTheProgramsExpectExist)
{
    struct Case { const char* sql; const char* expected; };
    // Counts and texts share one table because every result is compared as a string. A missing row
    // reads as empty text, which matches none of the expected values. A count of "1" means exactly
    // one row, so a duplicate fails as well.
    const Case cases[] = {
        {"SELECT COUNT(*) FROM Rank WHERE ID=1", "1"},
        {"SELECT DefaultCriterionID FROM Rank WHERE ID=1", "MODEL_GPS"},
        {"SELECT COUNT(*) FROM Criterion WHERE CriterionID='MODEL_GPS' AND REC_DelFlag=0", "1"},
        {"SELECT QUIVeID FROM Drivers WHERE ID=-1", "qelto"},
        {"SELECT QUIVePW FROM Drivers WHERE ID=-1", "qelto"},
        {"SELECT COUNT(*) FROM Drivers WHERE ID>0", "0"},
        {"SELECT COUNT(*) FROM Preference", "1"},
        {"SELECT COUNT(*) FROM GpsPreference", "1"},
        {"SELECT RegFormat FROM GpsPreference", "6103F"},
        {"SELECT COUNT(*) FROM Company", "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scalar(QString::fromUtf8(c.sql)).toString(), QString::fromUtf8(c.expected)) << c.sql;
}

// Every optional table and column is there, as the schema checks look for them, so a fresh
// database switches every feature on; tests wanting less drop what they do not want.
TEST_F(SchemaTest, SchemaChecksFindEveryOptionalTableAndColumn)
{
    const QStringList tables = {
        "DeliveryResults", "HighwayDistance", "SupplyFuel", "ConsumpFuel", "Company", "TenkoMst",
        "TenkoLog", "TenkoAns", "GSensorAv", "NP_Zisseki", "NP_ZissekiShobun", "Mi_EventOpt",
        "Mi_NinushiMst", "JL_Payment", "AlldataWarn", "WorkingMng", "CriterionHistory", "CriterionG",
        "OpDataSub", "TruckExpDetails", "TruckCost", "TruckCostJisseki", "GeneralCost",
        "TruckCalendar", "DrvCalendar", "EntrysNew", "JL_Ratio", "QEVU_GeneralCheck", "QEVU_TenkoLog"};
    // PostgreSQL folds unquoted names to lower case, so DrvCalendar is listed in pg_tables as
    // drvcalendar and the name is lowered before the comparison. pg_tables covers all schemas, so
    // a second table of the same name elsewhere would give 2 and fail.
    for (const QString& t : tables)
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM pg_tables WHERE tablename='%1'")
                             .arg(t.toLower())).toInt(), 1) << t.toStdString();

    // columns is a ready-quoted list that is pasted into IN(...), and count is the number of names
    // in it. Both have to be changed together when a column is added.
    struct ColumnTest { const char* table; const char* columns; int count; };
    const ColumnTest columnTests[] = {
        {"General", "'MileageFlg','CntStart','CntLowSpdOv','CntHighSpdOv','CntIdling','PreLowLimit',"
                    "'PreLowReset','PreHighLimit','PreHighReset','PreStart','PreAcc','PreDec',"
                    "'PreDeadZone','PreMaxG','PreSteering'", 15},
        {"OpData", "'Mileage'", 1},
        {"Company", "'BID','SID'", 2},
        {"JL_Payment", "'GeneralID'", 1},
        {"TruckCost", "'DriverID'", 1},
        {"EventLog", "'VehicleID'", 1},
        {"Rank", "'DefaultCriterionID'", 1},
        {"TenkoMst", "'CheckAlc'", 1},
        {"Criterion", "'AveMileage','IdlCut'", 2},
        {"Criterion", "'Wave20Value0','Wave20Value100','Wave40Value0','Wave40Value100',"
                      "'Wave60Value0','Wave60Value100','Wave80Value0','Wave80Value100','WaveValue0',"
                      "'WaveValue100','AcDeValue0','AcDeValue100','AcDeDistValue0',"
                      "'AcDeDistValue100','IdlValue0','IdlValue100'", 16},
    };
    // toLower() runs after the names are filled in, so it lowers the catalogue name too. The
    // comparison is case-sensitive, so the test database itself needs a lower-case name. A result
    // of 14 where 15 is expected means one column is missing, without telling which.
    for (const ColumnTest& c : columnTests) {
        // The programs' own catalogue test, lower-cased as they send it.
        const QString sql = QStringLiteral("SELECT COUNT(column_name) FROM information_schema.columns"
                                           " WHERE table_catalog='%1' AND table_name='%2'"
                                           " AND column_name IN(%3)")
                                .arg(testDb_.name(), QString::fromUtf8(c.table),
                                     QString::fromUtf8(c.columns)).toLower();
        EXPECT_EQ(scalar(sql).toInt(), c.count) << c.table << " " << c.columns;
    }
}

// Inserts two rows and gets the first number from RETURNING and the second from the sequence. The
// closing count of 2 relies on General being empty at the start.
TEST_F(SchemaTest, GeneralIdentityComesFromItsSequence)
{
    const qint64 first = scalar(QStringLiteral("INSERT INTO General (TruckID) VALUES (7) RETURNING ID")).toLongLong();
    // Also catches a failed insert, because an invalid result converts to 0.
    EXPECT_GT(first, 0);
    // The import server's read-back: the sequence's current value on the same connection.
    run(QStringLiteral("INSERT INTO General (TruckID) VALUES (7)"));
    // currval gives the number last drawn in this session, so other connections cannot disturb it.
    // It raises an error when the session has not yet drawn one, so it must follow an insert.
    const qint64 second = scalar(QStringLiteral("SELECT currval('general_id_seq') AS ID")).toLongLong();
    EXPECT_EQ(second, first + 1);
    // A row inserted without its stamps gets them filled in.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM General WHERE REC_DelFlag=0"
                                    " AND REC_NewDate IS NOT NULL AND REC_UpDate IS NOT NULL")).toInt(), 2);
}

TEST_F(SchemaTest, FullDaySeriesRoundTripsByteForByte)
{
    // 86400 is 24 * 60 * 60, the number of seconds in a day.
    QByteArray series(86400, '\0');
    // 7 is odd, so i * 7 runs through all 256 byte values in each block of 256. The i / 256 part
    // shifts every block by one: index 0 holds 0 and index 256 holds 1793 & 0xFF = 1. Data
    // displaced by a whole block therefore does not compare equal.
    for (int i = 0; i < series.size(); ++i)
        series[i] = char((i * 7 + i / 256) & 0xFF);   // every byte value, NULs included
    // The series is bound as a parameter, so its zero bytes never have to be written into the SQL
    // text.
    run(QStringLiteral("INSERT INTO OpData (GeneralID,Page,RecDate,RecStart,RecEnd,Speed,ManualFlag)"
                       " VALUES (?,?,'2019/04/23','2019/04/23 00:00:00','2019/04/23 23:59:59',?,?)"),
        {1, 1, series, 0});
    const QVariant back = scalar(QStringLiteral("SELECT Speed FROM OpData WHERE GeneralID=1 AND Page=1"));
    // Compared first on its own, so that a series cut short shows up as two readable lengths.
    EXPECT_EQ(back.toByteArray().size(), series.size());
    // EXPECT_TRUE on the comparison keeps a mismatch from printing both whole series.
    EXPECT_TRUE(back.toByteArray() == series);
}

// Statements in the exact text forms the registration, the calendars and the start-up send:
// durations beyond 24 hours, empty texts in time columns, dates as quoted text, month keys.
TEST_F(SchemaTest, RegistrationStatementFormsRun)
{
    // The driving time matches the stamps: 08:05:09 plus 25:01:01 is 09:06:10 on the next day. A
    // time-of-day column would refuse that value, and '123:04:05' too.
    run(QStringLiteral(
        "INSERT INTO General (Date,TruckID,StartTime,EndTime,DrvTime,Waiting,IdlingTime,InputDate,LockFlag,"
        "PtoIdlTime,REC_NewDate,REC_UpDate,REC_DelFlag,EnergyLoss20,Dist0,MileageFlg,CntIdling,PreLowLimit)"
        " VALUES ('2019/04/23',7,'2019/04/23 08:05:09','2019/04/24 09:06:10','25:01:01','00:00:00',"
        "'123:04:05','2019/04/24 10:00:00',4,'00:00:00','2019/04/24 10:00:01','2019/04/24 10:00:01',0,-1,"
        "1.5,1,3,0.5)"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT DrvTime FROM General WHERE TruckID=7")).toString(),
              QStringLiteral("25:01:01"));
    // Finds the row by its start and end stamps. It was inserted last, so it has to carry the
    // highest ID.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID FROM General WHERE TruckID=7 AND StartTime='2019/04/23 08:05:09'"
                                    " AND EndTime='2019/04/24 09:06:10'")).toInt(),
              scalar(QStringLiteral("SELECT MAX(ID) FROM General")).toInt());

    // PostgreSQL refuses an empty string for its date and time types, so this insert runs only if
    // the four time columns accept plain text.
    run(QStringLiteral("INSERT INTO WorkingMng (BelongID,WorkDate,DriverID,WorkKind,StartTime,EndTime,TotalTime,"
                       "OverTime,REC_NewDate,REC_UpDate,REC_DelFlag) VALUES (3,'2019/04/23',5,0,'','','','',"
                       "'2019/04/24 10:00:01','2019/04/24 10:00:01',0)"));
    run(QStringLiteral("INSERT INTO NP_Zisseki (VID,Date,SeqNo,GeneralID,PlaceID,SID,HinmokuID,Value,VFlg,MFlg,"
                       "StTime,EdTime,REC_NewDate,REC_UpDate,REC_ViewNo) VALUES (7,'2019/04/23',1,1,2,3,4,"
                       "1.25,0,0,'1899/12/30 00:00:00','1899/12/30 00:00:00','2019/04/24 10:00:01',"
                       "'2019/04/24 10:00:01',1)"));

    // Two rows for the same ID differ in their month key, so ID alone cannot be unique in this
    // table.
    run(QStringLiteral("INSERT INTO TruckCalendar (ID,Years,D30,REC_NewDate) VALUES (7,'2019/06/01',1,"
                       "'2019/07/02 10:00:00')"));
    run(QStringLiteral("INSERT INTO TruckCalendar (ID,Years,D1,D2,REC_NewDate) VALUES (7,'2019/07/01',1,1,"
                       "'2019/07/02 10:00:00')"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TruckCalendar WHERE ID=7 AND Years='2019/07/01'")).toInt(), 1);
    // BETWEEN includes both ends, so the rows for the first of June and the first of July both
    // count.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TruckCalendar WHERE ID=7 AND Years BETWEEN "
                                    "'2019/06/01' AND '2019/07/01'")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Kadou + D3 + MD3 FROM TruckCalendar WHERE ID=7 AND Years='2019/07/01'")).toInt(), 0);
}

// Two tables are written by inserts without a column list: the business-motorcycle template
// and the company code. Their column order and width must hold.
TEST_F(SchemaTest, PositionalInsertsMatchTheColumnOrder)
{
    // Values land in the columns by position. PostgreSQL refuses more values than columns but
    // accepts fewer and fills the rest with defaults, so a successful insert alone does not prove
    // the width; the columns read back below pin the positions.
    run(QStringLiteral(
        "INSERT INTO Criterion VALUES ('MODEL_GPS_BB',0,0,0,0,0,25,10,25,10,25,10,25,10,25,10,10,1,100,100,40,5,1,1,1,1,"
        "0.1514286,0,0,0,0,0,0,0,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
        "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,CURRENT_TIMESTAMP,CURRENT_TIMESTAMP,0)"));
    QSqlQuery q = run(QStringLiteral("SELECT IdlCut,SpdLo20,SpdLo30,SpdLo40,SpdHi20,SpdHi30,AcDeDistValue100,"
                                     "IdlValue100,REC_DelFlag FROM Criterion WHERE CriterionID='MODEL_GPS_BB'"));
    // value() needs a current row, so the test stops here when there is none.
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 1.0);
    // 0.1514286 stands once in the insert, between a 1 and a 0, so moving the columns by one place
    // is noticed here. It has no exact binary form and needs a tolerance, unlike the whole numbers
    // around it.
    EXPECT_NEAR(q.value(2).toDouble(), 0.1514286, 1e-6);
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(q.value(6).toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(q.value(7).toDouble(), 5.0);
    EXPECT_EQ(q.value(8).toInt(), 0);

    // The schema already delivers one Company row. Emptying the table makes the SELECT without a
    // WHERE find the row inserted next.
    run(QStringLiteral("TRUNCATE TABLE Company"));
    run(QStringLiteral("INSERT INTO Company VALUES (12,345678,90,12)"));
    q = run(QStringLiteral("SELECT ID,EID,BID,SID FROM Company"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 12);
    EXPECT_EQ(q.value(1).toInt(), 345678);
    EXPECT_EQ(q.value(2).toInt(), 90);
    EXPECT_EQ(q.value(3).toInt(), 12);
}

} // namespace
