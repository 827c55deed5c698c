// Start-up steps of the import server against a real database: the schema checks, the
// settings record read from the settings file, the INI files and the Preference row, the
// marker files of the program folder and the database login of each start mode.
#include "core/ConfigLoader.h"
#include "core/DbConnection.h"
#include "core/GlobalConfig.h"
#include "core/RankThreshold.h"
#include "core/SettingsStore.h"
#include "platform/Cp932.h"
#include "platform/IniFile.h"
#include "server/ServerLog.h"
#include "server/ServerSchema.h"
#include "server/ServerSettings.h"
#include "server/ServerStartup.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvx;

namespace {

// Settings file, program folder, documents and common application-data folders in one
// scratch folder.
class ServerConfigTest : public ::testing::Test {
protected:
    // Runs before each test. The environment variables are process-wide, so they have to point
    // into the scratch folder before InitSettingsLocation settles where settings live. A failed
    // ASSERT here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        home_ = dir_.filePath("home");
        QDir().mkpath(home_ + "/Documents");
        oldHome_ = qgetenv("HOME");
        qputenv("HOME", home_.toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_ + "/.config").toUtf8());
        qputenv("ZZ_SETTINGS_DIR", dir_.filePath("settings").toUtf8());
        ASSERT_TRUE(InitSettingsLocation());
        program_ = dir_.filePath("program");
        common_ = dir_.filePath("common");
        QDir().mkpath(program_);
        QDir().mkpath(common_);
        SetProgramFolder(program_);
        SetCommonAppDataFolder(common_);
    }
    void TearDown() override
    {
        qunsetenv("ZZ_SETTINGS_DIR");
        qunsetenv("XDG_CONFIG_HOME");
        qputenv("HOME", oldHome_);
        // The settings location and the two folder overrides are globals of the process; left set,
        // they would point the next test at a scratch folder that is already gone.
        TheConfig().SettingsLocation = {};
        SetProgramFolder(QString());
        SetCommonAppDataFolder(QString());
    }

    // Creates missing parent folders, replaces earlier content and stores the text as CP932, so
    // Japanese text reaches the readers in that encoding. A failed ASSERT leaves only this helper;
    // the calling test carries on.
    void writeFile(const QString& path, const QString& text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ToCp932(text));
    }
    QString programFile(const QString& name) const { return program_ + "/" + name; }
    // The related product's INI where the server's settings reader looks when the documents
    // folder has no "QUORBA".
    QString quorbaIni() const { return common_ + "/QUORBA/QUORBA.INI"; }

    void open(DbConnection& db, TestDb& testDb)
    {
        ASSERT_TRUE(db.open(testDb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
    }

    // googletest builds a new fixture object for each test, and QTemporaryDir deletes its folder
    // when destroyed, so files and settings stored by one test do not reach the next.
    QTemporaryDir dir_;
    QString home_, program_, common_;
    QByteArray oldHome_;
};

} // namespace

// Starts from the complete schema, where every flag but one is true, then takes away one table or
// column at a time and expects the matching flag to fall.
TEST_F(ServerConfigTest, SchemaFlagsFollowTheTablesAndColumnsPresent)
{
    TestDb testDb;
    ZZ_REQUIRE_TEST_DB(testDb);
    DbConnection db;
    open(db, testDb);
    SaveIniSetting("RegDlent", "Login", "SysVer", "6");

    ServerConfig full;
    CheckVersion(db, full);
    EXPECT_EQ(full.SysVer, 6);
    for (bool flag : {full.HasMileage, full.HasTenko, full.HasGSensorAv, full.HasNP, full.HasMi,
                      full.HasTruckCostDriver, full.HasJL, full.HasWorkingMng, full.HasCriterionHistory})
        EXPECT_TRUE(flag);
    EXPECT_FALSE(full.HasAlldataWarn) << "no nimbrel.ini in the program folder";

    // HasAlldataWarn needs both this file and the AlldataWarn table. The file stays in place for
    // the loop below, so there the flag can only turn false through the dropped table.
    writeFile(programFile("nimbrel.ini"), "[Values]\r\nBreakTime=30\r\n");
    ServerConfig withIni;
    CheckVersion(db, withIni);
    EXPECT_TRUE(withIni.HasAlldataWarn);

    struct Case {
        const char* sql;
        // A pointer to member lets each row name the flag it affects; config.*c.flag reads it from
        // the record of that round.
        bool ServerConfig::*flag;
    };
    const Case cases[] = {
        {"ALTER TABLE General DROP COLUMN PreSteering", &ServerConfig::HasMileage},
        {"ALTER TABLE OpData DROP COLUMN Mileage", &ServerConfig::HasMileage},
        {"DROP TABLE TenkoAns", &ServerConfig::HasTenko},
        {"DROP TABLE GSensorAv", &ServerConfig::HasGSensorAv},
        {"DROP TABLE NP_ZissekiShobun", &ServerConfig::HasNP},
        {"DROP TABLE Mi_EventOpt", &ServerConfig::HasMi},
        {"ALTER TABLE TruckCost DROP COLUMN DriverID", &ServerConfig::HasTruckCostDriver},
        {"DROP TABLE JL_Payment", &ServerConfig::HasJL},
        {"DROP TABLE AlldataWarn", &ServerConfig::HasAlldataWarn},
        {"DROP TABLE WorkingMng", &ServerConfig::HasWorkingMng},
        {"DROP TABLE CriterionHistory", &ServerConfig::HasCriterionHistory},
    };
    // The drops add up, since nothing restores the schema between rounds: each case runs on what
    // the earlier ones left. A new ServerConfig per round keeps flags from being carried over.
    for (const Case& c : cases) {
        ASSERT_TRUE(db.execute(QString::fromUtf8(c.sql))) << c.sql << db.lastError().toStdString();
        ServerConfig config;
        CheckVersion(db, config);
        EXPECT_FALSE(config.*c.flag) << c.sql;
    }
    // Missing tables and columns are no failure: nothing was logged.
    EXPECT_FALSE(QFile::exists(ServerLogPath()));
}

TEST_F(ServerConfigTest, ACheckThatCannotRunIsLoggedAndGivesFalse)
{
    TestDb testDb;
    ZZ_REQUIRE_TEST_DB(testDb);
    DbConnection db;
    open(db, testDb);
    // The shared checks report through the dialog service; the server points it at its log.
    auto previous = SetDialogService(std::make_unique<LogDialogService>());
    // Closing the connection makes the checks themselves fail, which differs from a missing table:
    // the flags are false in both cases, but only a failed check leaves a log entry.
    db.close();
    ServerConfig config;
    CheckVersion(db, config);
    // Put back before the assertions, because the ASSERT on the log file can leave the test early
    // and would otherwise leave the log service installed for later tests.
    SetDialogService(std::move(previous));
    EXPECT_FALSE(config.HasMileage);
    EXPECT_FALSE(config.HasTruckCostDriver);
    QFile log(ServerLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = FromCp932(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("CheckMileage"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("CheckTruckCost"))) << text.toStdString();
}

TEST_F(ServerConfigTest, PreferenceRowAndRelatedProductIni)
{
    TestDb testDb;
    ZZ_REQUIRE_TEST_DB(testDb);
    DbConnection db;
    open(db, testDb);
    // Every value differs from the defaults checked further down (15, 30, 2, 5 and 1), so a reader
    // that fell back to defaults could not pass as one that read the row.
    ASSERT_TRUE(db.execute("UPDATE Preference SET DeadZone=12, SpeedLimit=40, UnitTime=3, IdleStart=6, "
                           "WaveLikeLimitHigh=0"));

    ServerConfig config;
    // Set by hand because no login is read in this test.
    config.DBEngine = 1;
    ReadPreference(db, config);
    EXPECT_EQ(config.DeadZone, 12);
    EXPECT_EQ(config.Limit, 40) << "PostgreSQL keeps the limit in SpeedLimit";
    EXPECT_EQ(config.UnitTime, 3);
    EXPECT_EQ(config.IdleStart, 6);
    EXPECT_EQ(config.WaveLikeLimitHigh, 0);
    EXPECT_FALSE(config.SpdDist8);

    // Written only after the first read, which therefore covers the case without the INI, where
    // SpdDist8 stays false.
    writeFile(quorbaIni(), "[Config]\r\nSpdDist8Date=2019/04/01\r\nSpdDist8=True\r\nCsvType=1\r\n"
                           "CsvFolder=" + dir_.filePath("csv") + "\r\n");
    ReadPreference(db, config);
    EXPECT_EQ(config.SpdDist8Date, QDate(2019, 4, 1));
    EXPECT_TRUE(config.SpdDist8);
    // Checked before ReadCsvConfig is called, so it is ReadPreference that has created the folder
    // named in the INI.
    EXPECT_TRUE(QDir(dir_.filePath("csv")).exists()) << "the CSV folder is created at start-up";
    ReadCsvConfig(config);
    EXPECT_EQ(config.CsvType, 1);
    EXPECT_EQ(config.CsvFolder, dir_.filePath("csv"));

    // An unreadable date is an error: every Preference member falls back to its default.
    writeFile(quorbaIni(), "[Config]\r\nSpdDist8Date=someday\r\n");
    // The row still holds 12 and 40. The bad date in the INI discards them as well, giving 15 and
    // 30, so no mix of stored and default values remains.
    ReadPreference(db, config);
    EXPECT_EQ(config.DeadZone, 15);
    EXPECT_EQ(config.Limit, 30);

    ASSERT_TRUE(db.execute("DELETE FROM Preference"));
    // The record already holds the defaults from the previous read. These odd values show that a
    // missing row resets the members instead of leaving them as they were.
    config.DeadZone = 99;
    config.SpdDist8 = true;
    ReadPreference(db, config);
    EXPECT_EQ(config.DeadZone, 15);
    EXPECT_EQ(config.Limit, 30);
    EXPECT_EQ(config.UnitTime, 2);
    EXPECT_EQ(config.IdleStart, 5);
    EXPECT_EQ(config.WaveLikeLimitHigh, 1);
    EXPECT_FALSE(config.SpdDist8);
}

TEST_F(ServerConfigTest, SettingsFileReaders)
{
    ServerConfig config;
    ReadCsvConfig(config);
    EXPECT_EQ(config.CsvType, 0);
    EXPECT_EQ(config.CsvFolder, "C:\\QUORBACSV");

    struct ImageCase { const char* stored; bool on; };
    for (const ImageCase& c : {ImageCase{"True", true}, {"1", true}, {"-1", true}, {"False", false}, {"0", false},
                               {"", false}}) {
        SaveIniSetting("Vantelo", "Image", "ENABLE", QString::fromUtf8(c.stored));
        ReadImageFolder(config);
        EXPECT_EQ(config.ImageEnabled, c.on) << c.stored;
    }
    SaveIniSetting("Vantelo", "Image", "ENABLE", "maybe");
    ReadImageFolder(config);
    EXPECT_FALSE(config.ImageEnabled);
    EXPECT_EQ(config.ImageDir, programFile("Tmp"));

    struct TimeCase { const char* stored; QTime start; };
    // Seconds are cut off: 22:30:59 becomes 22:30. The record is reused, so 22:00 after the
    // unreadable text is the default and not the start time of the round before. The end time has
    // no stored value and stays at 5:00.
    for (const TimeCase& c : {TimeCase{"22:30:59", QTime(22, 30)}, {"not a time", QTime(22, 0)}, {"", QTime(22, 0)},
                              {"1:05", QTime(1, 5)}}) {
        SaveIniSetting("RegReptTime", "UserSection", "MidNightStart", QString::fromUtf8(c.stored));
        ReadMidNightTimes(config);
        EXPECT_EQ(config.MidNightStart, c.start) << c.stored;
        EXPECT_EQ(config.MidNightEnd, QTime(5, 0));
    }

    ReadMapSettings(config);
    EXPECT_EQ(config.Radius, 500);
    EXPECT_EQ(config.DefaultLatitude, 2140672);
    EXPECT_EQ(config.DefaultLongitude, 8386238);
    EXPECT_EQ(config.MapKind, 0);
    SaveIniSetting("regRadius", "RadiusSection", "Radius", "wide");
    // Has no effect while the radius is unreadable: DefaultLatitude stays at 2140672, whereas 35
    // degrees would be 2100000 in the same units.
    SaveIniSetting("Reglongtitude", "UserSection", "Longitude", "N35.000000");
    ReadMapSettings(config);
    EXPECT_EQ(config.Radius, 500) << "a radius that is no number stops the reader";
    EXPECT_EQ(config.DefaultLatitude, 2140672);

    struct PortCase { const char* first; const char* second; int mode; quint16 port; };
    // Mode 0 takes the first key and defaults to 18500; mode 1 takes the second and defaults to
    // 18400. 70000 is above the port limit of 65535, so mode 0 gets its default and not the valid
    // 2000 of the other key.
    for (const PortCase& c : {PortCase{"", "", 0, 18500}, {"", "", 1, 18400}, {"40123", "2000", 0, 40123},
                              {"40123", "2000", 1, 2000}, {"70000", "2000", 0, 18500}}) {
        SaveIniSetting("Vantelo", "Login", "DBPort", QString::fromUtf8(c.first));
        SaveIniSetting("PXRLan", "SectSet", "DBPort", QString::fromUtf8(c.second));
        ReadPorts(config);
        config.StartMode = c.mode;
        EXPECT_EQ(ListeningPort(config), c.port) << c.first << " " << c.mode;
    }

    SaveIniSetting("veRedurUvo", "AccumRevoEx", "ARTime", "7");
    ReadAccumRevoExConfig(config);
    // ARTime is stored in minutes and kept in seconds in the third slot: 7 * 60 = 420. The other
    // slots hold their defaults.
    EXPECT_EQ(config.AccumRevoExConfig, (std::array<int16_t, 5>{0, 20, 420, 30, 0}));
    SaveIniSetting("veRedurUvo", "AccumRevoEx", "ARTime", "600");   // 36000 s do not fit
    ReadAccumRevoExConfig(config);
    // The slot is an int16_t with a maximum of 32767, so 546 minutes (32760 s) is the most it can
    // hold. The oversized value gives the default 300, not the 420 read before.
    EXPECT_EQ(config.AccumRevoExConfig, (std::array<int16_t, 5>{0, 20, 300, 30, 0}));
}

TEST_F(ServerConfigTest, BothProgramsReadTheSamePortFromDBPort)
{
    // The analysis program connects where the server listens, for every value of the key.
    struct Case { const char* stored; quint16 port; };
    // The values sit on the edges of the range: 1 and 65535 are the ends, 32768 would turn
    // negative in a signed 16-bit field, and 0, 65536 and -1 lie just outside and give 18500.
    const Case cases[] = {{"40000", 40000}, {"65535", 65535}, {"32768", 32768}, {"1", 1},   {"18600", 18600},
                          {"0", 18500},     {"65536", 18500}, {"-1", 18500},    {"", 18500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SaveIniSetting("Vantelo", "Login", "DBPort", QString::fromUtf8(c.stored));
        // Differs from every expected port, so a reader that took the second key by mistake would
        // show up.
        SaveIniSetting("PXRLan", "SectSet", "DBPort", "18400");
        ServerConfig server;
        ReadPorts(server);
        server.StartMode = 0;
        EXPECT_EQ(ListeningPort(server), c.port);
        // Never opened: LoadConfig has to deliver DBPort from the settings even without a
        // database.
        DbConnection closed;
        GlobalConfig analysis;
        RankThresholdTable ranks;
        LoadConfig(analysis, closed, ranks);
        EXPECT_EQ(analysis.DBPort, c.port);
    }
}

TEST_F(ServerConfigTest, ABadPortKeyCostsOnlyItsOwnPort)
{
    // The analysis program reads the first key only; the server must listen where it connects
    // whatever the second key holds.
    struct Case { const char* first; const char* second; quint16 mode0; quint16 mode1; };
    const Case cases[] = {
        {"40001", "2000", 40001, 2000},    // both valid
        {"70000", "2000", 18500, 2000},    // first bad
        {"40001", "port", 40001, 18400},   // second bad
        {"40001", "1e10", 40001, 18400},   // second beyond 32 bits
        {"0", "65536", 18500, 18400},      // both bad
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        SaveIniSetting("Vantelo", "Login", "DBPort", QString::fromUtf8(c.first));
        SaveIniSetting("PXRLan", "SectSet", "DBPort", QString::fromUtf8(c.second));
        ServerConfig server;
        // One call reads both ports; afterwards StartMode alone decides which of them
        // ListeningPort returns, so the mode can change without a second read.
        ReadPorts(server);
        server.StartMode = 0;
        EXPECT_EQ(ListeningPort(server), c.mode0);
        server.StartMode = 1;
        EXPECT_EQ(ListeningPort(server), c.mode1);
        DbConnection closed;
        GlobalConfig analysis;
        RankThresholdTable ranks;
        LoadConfig(analysis, closed, ranks);
        EXPECT_EQ(analysis.DBPort, c.mode0);
    }
}

// ReadBreakTime relies on HasAlldataWarn, so at start-up the schema check has to come first. The
// file is there both times; with the flag off its 30 is ignored and BreakTime is -1.
TEST_F(ServerConfigTest, BreakTimeNeedsTheWarningTable)
{
    writeFile(programFile("nimbrel.ini"), "[Values]\r\nBreakTime=30\r\n");
    ServerConfig config;
    config.HasAlldataWarn = false;
    ReadBreakTime(config);
    EXPECT_EQ(config.BreakTime, -1);
    config.HasAlldataWarn = true;
    ReadBreakTime(config);
    EXPECT_EQ(config.BreakTime, 30);
}

TEST_F(ServerConfigTest, TollGateAndCsvPlaceLists)
{
    // With both files present only ryokinjo2.dat counts: ID 1 from this one does not appear in the
    // list.
    writeFile(programFile("ryokinjo.dat"), "1,old\r\n");
    // Lines without a comma or with an ID of zero or below are dropped. With two fields the second
    // is the name and the prefix becomes 未取得; with three or more they are prefix and name, trimmed
    // outside but not inside, and further fields are ignored.
    writeFile(programFile("ryokinjo2.dat"),
              "12,東名 東京\r\n0,zero\r\nno comma\r\n1003, 首都高 , 箱崎 ,extra\r\n-5,neg\r\n");
    TollGateList gates;
    ReadTollGates(gates);
    // One placeholder, 未登録, at index 0 plus the two usable lines; real gates start at index 1.
    ASSERT_EQ(gates.size(), 3u);
    EXPECT_EQ(gates[0].Name, "未登録");
    EXPECT_EQ(gates[1].ID, 12);
    EXPECT_EQ(gates[1].NamePrefix, "未取得");
    EXPECT_EQ(gates[1].Name, "東名 東京");
    EXPECT_EQ(gates[2].ID, 1003);
    EXPECT_EQ(gates[2].NamePrefix, "首都高");
    EXPECT_EQ(gates[2].Name, "箱崎");

    TestDb testDb;
    ZZ_REQUIRE_TEST_DB(testDb);
    DbConnection db;
    open(db, testDb);
    ASSERT_TRUE(db.execute("DELETE FROM Places"));
    ASSERT_TRUE(db.execute("INSERT INTO Places (ID, Name, Latitude, Longitude, REC_DelFlag) VALUES "
                           "(7, '本社', 'N35.404032', 'E139.461429', 0), (8, '削除', 'N35.0', 'E139.0', 1), "
                           "(9, '非評価 車庫', 'N', '', 0)"));
    PlaceList places;
    ReadCsvPlaces(db, places);
    // The placeholder plus IDs 7 and 9. The row with REC_DelFlag 1 is left out, while the one with
    // unusable coordinates stays.
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0].Name, "未登録");
    EXPECT_EQ(places[1].ID, 7);
    // The text is degrees, then minutes and seconds as digits, and the result is in thousandths of
    // a minute: N35.404032 is 35° 40' 40.32", so 2100 + 40.672 = 2140.672 minutes, stored as
    // 2140672.
    EXPECT_EQ(places[1].Latitude, 2140672);
    EXPECT_EQ(places[1].Longitude, 8386238);
    // A bare N has no digits and gives 0 without costing the place its entry.
    EXPECT_EQ(places[2].Latitude, 0);

    PlaceList nonEval;
    LoadNonEvalPlaces(db, nonEval);
    // ID 9, whose name begins with 非評価, follows one leading entry; ID 7 is not taken.
    ASSERT_EQ(nonEval.size(), 2u);
    EXPECT_EQ(nonEval[1].ID, 9);
}

TEST_F(ServerConfigTest, StartupMarkersOfTheProgramFolder)
{
    struct Case { const char* content; bool ok; int seconds; };
    // No file means 0, while an empty file or 0 means twelve hours, 12 * 3600 = 43200. Otherwise
    // the leading number counts, sign included, up to a comma or line end. Text that is no number
    // makes the call fail with a message.
    const Case cases[] = {{nullptr, true, 0}, {"", true, 43200}, {"0", true, 43200},
                          {"3600\r\n", true, 3600}, {"-600,5", true, -600}, {"soon", false, 0}};
    for (const Case& c : cases) {
        QFile::remove(programFile("Debug12h.txt"));
        if (c.content)
            writeFile(programFile("Debug12h.txt"), QString::fromUtf8(c.content));
        ServerConfig config;
        QString error;
        EXPECT_EQ(ReadStartupMarkers(config, &error), c.ok) << (c.content ? c.content : "(none)");
        if (c.ok)
            EXPECT_EQ(config.Debug12hSeconds, c.seconds) << (c.content ? c.content : "(none)");
        else
            EXPECT_FALSE(error.isEmpty());
    }
    // The last round left the text "soon" behind, which would make the next ReadStartupMarkers
    // fail.
    QFile::remove(programFile("Debug12h.txt"));
    // Its presence is enough to set the flag; the file is empty.
    writeFile(programFile("DebugBeforeCSV.txt"), "");
    ServerConfig config;
    ASSERT_TRUE(ReadStartupMarkers(config, nullptr));
    EXPECT_TRUE(config.DebugBeforeCsv);
    EXPECT_FALSE(config.DebugAfterCsv);
    EXPECT_FALSE(config.HostedServerMode);
}

TEST_F(ServerConfigTest, DatabaseLoginOfEachStartMode)
{
    SaveIniSetting("Vantelo", "Login", "DSN", "zizodazuda");
    SaveIniSetting("Vantelo", "Login", "DBEngine", "1");
    SaveIniSetting("Vantelo", "Login", "DBN", "trips");
    SaveIniSetting("Vantelo", "Login", "UID", "office");
    SaveIniSetting("Vantelo", "Login", "PWD", "a;b");
    SaveIniSetting("Vantelo", "Login", "HostName", "db.example");

    ServerConfig dsn;
    ASSERT_TRUE(ReadDatabaseLogin(dsn, nullptr));
    EXPECT_EQ(dsn.DBEngine, 1);
    EXPECT_EQ(dsn.Server, "zizodazuda");
    // A password with ';' stays one value of the connection string.
    EXPECT_EQ(ServerConnectionString(dsn), "DSN=zizodazuda;UID=office;PWD={a;b};Database=trips;");

    struct Case { const char* portNo; const char* server; };
    // The three forms differ: an empty PortNo gives 22866, 0 leaves the port out of the server
    // name, and another number is used as written.
    for (const Case& c : {Case{"", "tcp:db.example,22866"}, {"0", "tcp:db.example"}, {"1433", "tcp:db.example,1433"}}) {
        SaveIniSetting("Vantelo", "Login", "PortNo", QString::fromUtf8(c.portNo));
        ServerConfig mode3;
        mode3.StartMode = 3;
        mode3.HostedServerMode = true;   // mode 3 ignores the hosted-server file
        ASSERT_TRUE(ReadDatabaseLogin(mode3, nullptr));
        // Mode 3 sets engine 0 although the settings hold DBEngine 1.
        EXPECT_EQ(mode3.DBEngine, 0);
        EXPECT_EQ(mode3.Server, c.server);
        EXPECT_TRUE(ServerConnectionString(mode3).startsWith("Driver={SQL Server};Server=" + QString(c.server)));
    }

    ServerConfig hosted;
    hosted.HostedServerMode = true;
    // Address, port and database name. They take precedence over the stored login: port 1500 over
    // PortNo 1433, and cloud over trips.
    hosted.HostedServer = {"10.0.0.5", "1500", "cloud"};
    ASSERT_TRUE(ReadDatabaseLogin(hosted, nullptr));
    EXPECT_EQ(hosted.DBEngine, 0) << "the hosted server is SQL Server whatever the settings say";
    EXPECT_EQ(hosted.Server, "tcp:10.0.0.5,1500");
    EXPECT_EQ(hosted.DBN, "cloud");
    // An unreadable port of the hosted server is refused with a message; unlike a bad DBPort, it
    // is not replaced by a default.
    hosted.HostedServer.Port = "fifteen";
    QString error;
    EXPECT_FALSE(ReadDatabaseLogin(hosted, &error));
    EXPECT_FALSE(error.isEmpty());

    struct ModeCase { QStringList args; int mode; };
    // No argument and one that is no number both give mode 0.
    for (const ModeCase& c : {ModeCase{{}, 0}, {{"1"}, 1}, {{"2"}, 2}, {{"x"}, 0}, {{"3"}, 3}})
        EXPECT_EQ(ParseStartMode(c.args), c.mode);
}
