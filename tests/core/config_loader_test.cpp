// LoadConfig and its loaders against an empty settings file, a real database and small
// fixtures of the related product's INI file and the program folder.
#include "core/ChartColors.h"
#include "core/ConfigLoader.h"
#include "core/DbConnection.h"
#include "core/GlobalConfig.h"
#include "core/MapConfig.h"
#include "core/Preferences.h"
#include "core/RankThreshold.h"
#include "core/ScratchSettingsTest.h"
#include "core/SettingsStore.h"
#include "core/TollGates.h"
#include "platform/Cp932.h"
#include "platform/IniFile.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Shared ground for the loader tests. A test stores values with SaveIniSetting, runs one loader or
// the whole of LoadConfig, and then looks at the filled config. quorba() gives write access to the
// related product's INI file, and stored() shows what a loader has written back to the settings
// file.
class ConfigTest : public ScratchSettingsTest {
protected:
    // The QUORBA folder is made before the IniFile is handed out, so that the writes of a test
    // have a folder to land in. mkpath also succeeds when the folder is already there, so calling
    // this twice does no harm.
    IniFile quorba()
    {
        QDir(common_.path()).mkpath("QUORBA");
        return IniFile(common_.filePath("QUORBA/QUORBA.INI"));
    }
    // Reads the settings file directly, so the section has to be spelled as it stands in the file:
    // what SaveIniSetting addresses as "Vantelo", "FlashData" is "AllUser\Vantelo\FlashData" here.
    // The "<missing>" text keeps an absent key apart from one that is stored empty.
    QString stored(const QString& section, const QString& key)
    {
        return IniFile(SettingsFilePath()).value(section, key).value_or(QStringLiteral("<missing>"));
    }
};

class ConfigDbTest : public ConfigTest {
protected:
    // The base SetUp runs first, and the database check comes before testDb_ is asked for its
    // connection string. A failed ASSERT here is fatal in SetUp, so GoogleTest does not run the
    // test body on a closed connection.
    void SetUp() override
    {
        ConfigTest::SetUp();
        ZZ_REQUIRE_TEST_DB(testDb_);
        ASSERT_TRUE(db_.open(testDb_.connectionString(), DbEngine::PostgreSql)) << db_.lastError().toStdString();
        config_.LoginInfo.DBEngine = 1;
    }
    // Members are destroyed in reverse order, so db_ goes before the testDb_ it was opened from.
    // Keep testDb_ declared first.
    TestDb testDb_;
    DbConnection db_;
    GlobalConfig config_;
    RankThresholdTable ranks_;
};

} // namespace

// Nothing is stored beforehand, so each value below is a loader's own default or comes from the
// rows that a fresh database holds. Changing a default means changing it here too.
TEST_F(ConfigDbTest, EmptySettingsAndFreshDatabaseGiveTheDefaults)
{
    LoadConfig(config_, db_, ranks_);
    const GlobalConfig& c = config_;
    EXPECT_TRUE(c.ExcelAvailable);
    EXPECT_EQ(c.DBPort, 18500);
    EXPECT_TRUE(c.DBREAD);
    EXPECT_TRUE(c.MainResize);
    EXPECT_FALSE(c.MainFull);
    EXPECT_EQ(c.DispAddress, 1);
    EXPECT_EQ(c.FlashDataConfig.DataSep, 28800);
    EXPECT_EQ(c.FlashDataConfig.DataSize, 65536);
    EXPECT_EQ(c.FlashDataConfig.RetryCount, 3);
    EXPECT_EQ(c.FlashDataConfig.HardType, 1);
    EXPECT_TRUE(c.FlashDataConfig.DReport && c.FlashDataConfig.Eject && c.FlashDataConfig.GPSClear);
    EXPECT_TRUE(c.IODataConfig.ExportEject);
    // Held in seconds, although the setting itself is typed in minutes; the ARTime cases further
    // down show the conversion.
    EXPECT_EQ(c.AccumRevoExConfig.ARTime, 300);
    EXPECT_EQ(c.AccumRevoExConfig.ARSpeed, 20);
    EXPECT_EQ(c.AccumRevoExConfig.AROver, 30);
    EXPECT_EQ(c.CardDataBackup.Dir, MyDocumentsFolder());
    EXPECT_EQ(c.ImageConfig.Dir, MyDocumentsFolder());
    EXPECT_EQ(c.ConsultingConfig.Dir, MyDocumentsFolder());
    EXPECT_EQ(c.ConsultingConfig.Input, MyDocumentsFolder());

    // ChartColors and ChartColorSlots share one index order, so slot i of the table describes
    // colour i of the config. The key is printed on failure because the index alone says little.
    for (size_t i = 0; i < 52; ++i)
        EXPECT_EQ(c.ColorConfig.ChartColors[i], ChartColorSlots()[i].Default) << ChartColorSlots()[i].Key;
    // These two are written out as literals, so a changed default in the slot table is noticed;
    // the loop above compares against that same table and would follow the change.
    EXPECT_EQ(c.ColorConfig.ChartColors[0], 0x004000);
    // -2147483648 + 18 = -2147483630: the top bit marks a system colour and the low part is its
    // number, which makes the value negative as a signed 32-bit integer.
    EXPECT_EQ(c.ColorConfig.ChartColors[43], -2147483630);   // system colour 18
    EXPECT_FALSE(c.ColorConfig.WindowRounding);
    EXPECT_EQ(c.MapConfig.MapVersion, 2);
    EXPECT_EQ(c.MapConfig.Radius, 300);
    EXPECT_EQ(c.MapConfig.ViewPlace, (std::array<bool, 3>{false, true, true}));
    EXPECT_TRUE(c.MapConfig.ViewChart);

    // The Preference row of the fresh database, and the settings beside it.
    const PreferenceConfig& p = c.PreferenceConfig;
    // Comparing arrays checks the six values in one expectation, with both sides in the same
    // order. A missing row gives the same six numbers, so it is DeadZoneRadius and MonCalc below
    // that tell that the row was found: 500 and false here, 0 and true without it.
    EXPECT_EQ((std::array<int, 6>{p.DeadZone, p.SpeedLimit, p.UnitTime, p.IdleStart, p.EcoLimit, p.WaveLikeLimitHigh}),
              (std::array<int, 6>{15, 20, 2, 5, 15, 1}));
    EXPECT_EQ(p.DeadZoneRadius, 500);
    EXPECT_FALSE(p.MonCalc);
    EXPECT_EQ(p.SpdDist8Date, QDate(1900, 1, 1));
    EXPECT_TRUE(p.CsvFolder.isEmpty());   // the "C:\…" default names nothing here

    // The database holds this as hexadecimal text, so a column of '1F' reads as 0x1F.
    EXPECT_EQ(c.GpsLoggerConfig.RegFormat, 0x6103F);
    EXPECT_EQ(c.GpsLoggerConfig.OverSpeed, 100);
    EXPECT_EQ(c.GpsLoggerConfig.IdlingTime, 300);
    EXPECT_EQ(c.GpsLoggerConfig.LoggerVidList[1], "10C4");
    EXPECT_EQ(c.AdminAccount.ID, "qelto");
    // The fallback account carries the same ID, so Exists is what shows that the account was found
    // in the Drivers table.
    EXPECT_TRUE(c.AdminAccount.Exists);
    // The list always starts with one built-in entry, which is what remains when there is no toll
    // gate file.
    EXPECT_EQ(TollGates().size(), 1);
    // Without CriterionHistory known to exist, the thresholds and their settings stay zero.
    EXPECT_EQ(c.TensuHaibun01, 0);
    EXPECT_TRUE(ranks_.DefaultCriterionID.isEmpty());
}

// Three loads follow one stored name through the cases: no query set, a query that returns an
// empty name, and a query that returns a real one. Only the last may replace the stored name.
TEST_F(ConfigDbTest, DefaultPrinterNameComesFromTheQueryTheProgramSets)
{
    // Reads the setting anew on each call, so each check sees what the latest LoadConfig left
    // behind.
    const auto deviceName = [] {
        return GetIniSetting(QStringLiteral("veRedurUvo"), QStringLiteral("sectPrint"), QStringLiteral("DeviceName"));
    };
    SaveIniSetting(QStringLiteral("veRedurUvo"), QStringLiteral("sectPrint"), QStringLiteral("DeviceName"), QStringLiteral("Kept"));
    // Without a query (the import server, the tools) there is no printer: the name stays.
    LoadConfig(config_, db_, ranks_);
    EXPECT_EQ(deviceName(), "Kept");
    // An empty name counts as having no printer and must not blank the stored setting.
    SetDefaultPrinterNameQuery([] { return QString(); });
    LoadConfig(config_, db_, ranks_);
    EXPECT_EQ(deviceName(), "Kept");
    SetDefaultPrinterNameQuery([] { return QStringLiteral("Office-PDF"); });
    LoadConfig(config_, db_, ranks_);
    // The query is kept outside the fixture and would outlive this test. It is cleared before the
    // last check, so that later LoadConfig calls in the same process do not write this printer
    // name into their settings.
    SetDefaultPrinterNameQuery(nullptr);
    EXPECT_EQ(deviceName(), "Office-PDF");
}

// Covers three kinds of absence in one load: a table without rows, a single missing row and a
// table that does not exist. Each loader has to give its own fallback without stopping the ones
// after it.
TEST_F(ConfigDbTest, MissingRowsAndTablesGiveTheFallbacks)
{
    ASSERT_TRUE(db_.execute("DELETE FROM Preference"));
    ASSERT_TRUE(db_.execute("DELETE FROM Drivers WHERE ID=-1"));
    ASSERT_TRUE(db_.execute("DROP TABLE GpsPreference"));
    SaveIniSetting("Vantelo", "Login", "DeadZoneRadius", "800");   // not read without the row
    LoadConfig(config_, db_, ranks_);
    const PreferenceConfig& p = config_.PreferenceConfig;
    EXPECT_EQ((std::array<int, 6>{p.DeadZone, p.SpeedLimit, p.UnitTime, p.IdleStart, p.EcoLimit, p.WaveLikeLimitHigh}),
              (std::array<int, 6>{15, 20, 2, 5, 15, 1}));
    // The row of a fresh database gives false, so true shows that the fallback set was used.
    EXPECT_TRUE(p.MonCalc);
    // Neither the stored 800 nor the 500 that applies when the row exists: the setting is
    // consulted only after the row has been found, so the member keeps 0.
    EXPECT_EQ(p.DeadZoneRadius, 0);
    EXPECT_EQ(config_.AdminAccount.ID, "qelto");
    EXPECT_EQ(config_.AdminAccount.Password, "qelto");
    // Callers can tell the built-in account from one in the database by this flag, as the ID is
    // the same in both cases.
    EXPECT_FALSE(config_.AdminAccount.Exists);
    EXPECT_EQ(config_.GpsLoggerConfig.RegFormat, 0x6103F);
    EXPECT_EQ((std::array<int, 4>{config_.GpsLoggerConfig.OverSpeed, config_.GpsLoggerConfig.OverTime,
                                  config_.GpsLoggerConfig.DecSpeed, config_.GpsLoggerConfig.DecTime}),
              (std::array<int, 4>{100, 1, 20, 2}));
}

// Mixes usable and unusable values from two sources, the database row and the related product's
// INI file. An unusable preference is replaced by itself, while an unusable logger column discards
// its whole set.
TEST_F(ConfigDbTest, PreferenceRowAndRelatedProductValues)
{
    // A SpeedLimit of 0 is out of range and becomes 30, which is not the 20 given when the row is
    // missing. The two fallbacks are separate and must not be merged.
    ASSERT_TRUE(db_.execute("UPDATE Preference SET DeadZone=10, SpeedLimit=0, EcoLimit=40"));
    ASSERT_TRUE(db_.execute("UPDATE GpsPreference SET RegFormat='1F', OverSpeed=90"));
    // Nothing in this test creates the folder, so the isDir check below proves that reading the
    // preference did. The blank in the name shows that the path is taken whole.
    const QString csv = program_.filePath("csv out");
    IniFile ini = quorba();
    ini.write("Config", "CsvType", "1");
    ini.write("Config", "CsvFolder", csv);
    ini.write("Config", "SpdDist8", "1");
    ini.write("Config", "SpdDist8Date", "2020/04/01");
    ini.write("Config", "MileConvert", "300");   // beyond a byte: default
    ReadPreferenceConfig(config_.PreferenceConfig, db_, 1);
    const PreferenceConfig& p = config_.PreferenceConfig;
    EXPECT_EQ(p.DeadZone, 10);
    EXPECT_EQ(p.SpeedLimit, 30);   // below 1
    EXPECT_EQ(p.EcoLimit, 40);
    EXPECT_EQ(p.CsvType, 1);
    EXPECT_EQ(p.CsvFolder, csv);
    EXPECT_TRUE(QFileInfo(csv).isDir());
    EXPECT_TRUE(p.SpdDist8);
    EXPECT_EQ(p.SpdDist8Date, QDate(2020, 4, 1));
    EXPECT_EQ(p.MileConvert, 0);

    ReadGpsLoggerConfig(config_.GpsLoggerConfig, db_, false);
    EXPECT_EQ(config_.GpsLoggerConfig.RegFormat, 0x1F);
    EXPECT_EQ(config_.GpsLoggerConfig.OverSpeed, 90);
    // 300 is above 255, the largest byte value. The reading then returns the complete default set:
    // RegFormat goes back to 0x6103F although the row still holds the valid '1F' that was read
    // just before.
    ASSERT_TRUE(db_.execute("UPDATE GpsPreference SET OverSpeed=300"));   // does not fit a byte
    ReadGpsLoggerConfig(config_.GpsLoggerConfig, db_, false);
    EXPECT_EQ(config_.GpsLoggerConfig.OverSpeed, 100);
    EXPECT_EQ(config_.GpsLoggerConfig.RegFormat, 0x6103F);
    ReadGpsLoggerConfig(config_.GpsLoggerConfig, db_, true);   // settings tool: defaults only
    EXPECT_EQ(config_.GpsLoggerConfig.RegFormat, 0x6103F);
}

// One row is read under changing switches: first with model 0, then with model 1 and
// UseTemporarilyStop on, and last with a Null among the points.
TEST_F(ConfigDbTest, RankThresholdsComeFromTheRankRow)
{
    // Without this flag ReadRankThresholds leaves the table and the TensuHaibun settings at zero,
    // as the test of the defaults shows.
    config_.FeatureFlags.HasCriterionHistory = true;
    ASSERT_TRUE(db_.execute("UPDATE Rank SET Wave80ExPoint=80.5, Wave20CPoint=1.25, TotalAPoint=66, "
                            "RevPkExPoint=9, DefaultCriterionID='custom_a' WHERE ID=1"));
    // Only the second of the two settings is stored, so the 50 expected for TensuHaibun01 is its
    // default and the 70 is the stored value.
    SaveIniSetting("Vantelo", "Login", "TensuHaibun02", "70");
    ReadRankThresholds(ranks_, db_, config_);
    EXPECT_FLOAT_EQ(ranks_.Wave80.Ex, 80.5f);
    EXPECT_FLOAT_EQ(ranks_.Wave20.C, 1.25f);
    EXPECT_FLOAT_EQ(ranks_.Total.A, 66.0f);
    EXPECT_FLOAT_EQ(ranks_.RevPk.Ex, 0.0f);   // model 0: not read
    // The ID is stored in lower case and comes back in upper case, so comparisons with it have to
    // use the upper-case form.
    EXPECT_EQ(ranks_.DefaultCriterionID, "CUSTOM_A");
    EXPECT_EQ(config_.TensuHaibun01, 50);
    EXPECT_EQ(config_.TensuHaibun02, 70);

    // RevPkExPoint has been 9 in the row since the first update. Only these two switches and the
    // default ID change before the second read, so it is the switches that let the 9 through.
    config_.LoginInfo.SystemModel = 1;
    config_.UseTemporarilyStop = true;
    // An empty ID is not passed on: a built-in one takes its place, MODEL_GPS under the switches
    // set here.
    ASSERT_TRUE(db_.execute("UPDATE Rank SET DefaultCriterionID='' WHERE ID=1"));
    ReadRankThresholds(ranks_, db_, config_);
    EXPECT_FLOAT_EQ(ranks_.RevPk.Ex, 9.0f);
    EXPECT_EQ(ranks_.DefaultCriterionID, "MODEL_GPS");

    // A Null point stops the reading there.
    RankThresholdTable fresh;
    // New objects, because ranks_ and config_ still hold values from the earlier reads, which
    // would hide a point that was never reached.
    GlobalConfig other;
    other.FeatureFlags.HasCriterionHistory = true;
    // The points are read in a fixed order. AcDeExPoint comes before the Null and arrives as 3;
    // SpdLoExPoint comes after it and stays 0 although the row holds 4. The default ID and the
    // TensuHaibun settings come later still, so they keep their initial values too.
    ASSERT_TRUE(db_.execute("UPDATE Rank SET AcDeAPoint=NULL, AcDeExPoint=3, SpdLoExPoint=4 WHERE ID=1"));
    ReadRankThresholds(fresh, db_, other);
    EXPECT_FLOAT_EQ(fresh.AcDe.Ex, 3.0f);
    EXPECT_FLOAT_EQ(fresh.SpdLo.Ex, 0.0f);
    EXPECT_TRUE(fresh.DefaultCriterionID.isEmpty());
    EXPECT_EQ(other.TensuHaibun01, 0);
}

// Unusable settings and a connection that was never opened are met in a single load. The image and
// logger settings must still arrive, which proves that a failing step does not end LoadConfig.
TEST_F(ConfigTest, ABadStepNoLongerSkipsTheStepsAfterIt)
{
    DbConnection closed;   // every table read fails
    GlobalConfig config;
    RankThresholdTable ranks;
    SaveIniSetting("Vantelo", "Login", "DBREAD", "maybe");
    SaveIniSetting("Vantelo", "Login", "DBPort", "99999");
    SaveIniSetting("Vantelo", "Image", "ENABLE", "True");
    SaveIniSetting("Vantelo", "LoggerSettings", "LoggerKind", "1");
    LoadConfig(config, closed, ranks);
    EXPECT_TRUE(config.DBREAD);
    EXPECT_EQ(config.DBPort, 18500);
    EXPECT_TRUE(config.ImageConfig.Enable);
    // The logger kind comes from the settings, so it survives the failed read of the GpsPreference
    // table.
    EXPECT_EQ(config.GpsLoggerConfig.LoggerKind, 1);
    EXPECT_EQ(config.AdminAccount.ID, "qelto");   // never left empty
    EXPECT_EQ(config.PreferenceConfig.DeadZone, 15);
}

// Runs loaders that need no database one after another on the same config. Each block stores its
// own keys before its read, and later blocks do not depend on the values of earlier ones.
TEST_F(ConfigTest, SettingsOnlyLoadersFollowTheirRules)
{
    GlobalConfig config;
    struct ArCase { const char* stored; int seconds; int speed; };
    // Typed in minutes, kept in seconds as a 16-bit number: 10 * 60 = 600, and 546 * 60 = 32760 is
    // the last whole minute below the limit of 32767. 600 * 60 = 36000 overflows and gives the
    // default of 300.
    const ArCase arCases[] = {{"10", 600, 20}, {"546", 32760, 20}, {"600", 300, 20}};
    for (const ArCase& c : arCases) {
        SaveIniSetting("veRedurUvo", "AccumRevoEx", "ARTime", c.stored);
        SaveIniSetting("veRedurUvo", "AccumRevoEx", "ARFlag", "1");
        ReadAccumRevoExConfig(config.AccumRevoExConfig);
        EXPECT_EQ(config.AccumRevoExConfig.ARTime, c.seconds) << c.stored;
        // The overflow gives the whole fallback set, ARFlag included.
        EXPECT_EQ(config.AccumRevoExConfig.ARFlag, c.seconds == 300 ? 0 : 1) << c.stored;
    }

    // With HasHighwayDistance on, a stored 0 does not stand: the loader sets the flag and writes 1
    // back, so this read also changes the settings file.
    SaveIniSetting("Vantelo", "FlashData", "DataSepDayFlg", "0");
    SaveIniSetting("Vantelo", "FlashData", "UseComDLL", "1");
    config.FeatureFlags.HasHighwayDistance = true;
    // UseComDLL is stored as 1 for both reads. The switch follows it only when the DLL is present,
    // so the first read gives false and the second true. The result lands in
    // config.LoggerDllSwitches, outside the FlashDataConfig passed first.
    config.LoggerDllSwitches.LoggerDllPresent = false;
    ReadFlashDataConfig(config.FlashDataConfig, config);
    EXPECT_TRUE(config.FlashDataConfig.DataSepDayFlg);
    EXPECT_EQ(stored("AllUser\\Vantelo\\FlashData", "DataSepDayFlg"), "1");
    EXPECT_FALSE(config.LoggerDllSwitches.UseLoggerDll);
    config.LoggerDllSwitches.LoggerDllPresent = true;
    ReadFlashDataConfig(config.FlashDataConfig, config);
    EXPECT_TRUE(config.LoggerDllSwitches.UseLoggerDll);
    // A typed chunk size that does not divide the 64 KB sector is taken down to one that does.
    const std::pair<const char*, int> chunkCases[] = {
        {"2048", 2048}, {"3000", 2048}, {"65535", 32768}, {"100000", 65536}, {"0", 65536}, {"-5", 65536}, {"7", 32}};
    // 65536 is a power of two, so its divisors are the smaller powers of two: 3000 goes down to
    // 2048 and 65535 to 32768. Larger values are capped at 65536, zero and negative ones give that
    // same default, and 7 is lifted to the minimum of 32.
    for (const auto& [typed, size] : chunkCases) {
        SaveIniSetting("Vantelo", "FlashData", "DataSize", typed);
        ReadFlashDataConfig(config.FlashDataConfig, config);
        EXPECT_EQ(config.FlashDataConfig.DataSize, size) << typed;
    }

    SaveIniSetting("Vantelo", "ReportSet", "RankingOptPrint", true);
    // With 0 as the second argument the result is false even though true is stored; with 1 the
    // stored value counts.
    ReadRankingOptPrint(config.RankingOptPrint, 0);
    EXPECT_FALSE(config.RankingOptPrint);
    ReadRankingOptPrint(config.RankingOptPrint, 1);
    EXPECT_TRUE(config.RankingOptPrint);

    // Both keys hold a path, but only Input names an existing folder. A folder that is gone is
    // replaced by the documents folder, each key for itself.
    SaveIniSetting("Vantelo", "Consulting", "DIR", program_.filePath("gone"));
    SaveIniSetting("Vantelo", "Consulting", "Input", program_.path());
    ReadConsultingConfig(config.ConsultingConfig);
    EXPECT_EQ(config.ConsultingConfig.Dir, MyDocumentsFolder());
    EXPECT_EQ(config.ConsultingConfig.Input, program_.path());

    // Colours are stored as signed decimal numbers, so a system colour is negative in the file.
    // gBack fills slot 0 and gSpeed slot 1, which here keeps its own default.
    SaveIniSetting("Vantelo", "WColorSettin", "gBack", "-2147483630");
    SaveIniSetting("Vantelo", "WColorSettin", "gSpeed", "99999999999");   // beyond 32 bits: default
    SaveIniSetting("Vantelo", "WColorSettin", "rWindow", "True");
    ReadColorConfig(config.ColorConfig);
    EXPECT_EQ(config.ColorConfig.ChartColors[0], SystemColor(18));
    EXPECT_EQ(config.ColorConfig.ChartColors[1], Rgb(85, 255, 49));
    EXPECT_TRUE(config.ColorConfig.WindowRounding);

    // The keys end up in different places: HouseScale goes to the GlobalConfig itself and also
    // turns HouseScaleOn on, while Radius, stored under its own application name, and ViewPlace go
    // to MapConfig. That is why ReadMapConfig is given both objects.
    SaveIniSetting("Vantelo", "MAP", "HouseScale", "3");
    SaveIniSetting("regRadius", "RadiusSection", "Radius", "150");
    SaveIniSetting("Vantelo", "MAP", "ViewPlace_Flg0", "1");
    ReadMapConfig(config.MapConfig, config);
    EXPECT_EQ(config.HouseScale, 3);
    EXPECT_TRUE(config.HouseScaleOn);
    EXPECT_EQ(config.MapConfig.Radius, 150);
    EXPECT_TRUE(config.MapConfig.ViewPlace[0]);
}

// The same stored values are loaded twice, first with model 0 and then with model 1, so the
// difference in the bands comes from the model alone.
TEST_F(ConfigTest, WaveBandsForTrucksAndMotorcycles)
{
    GlobalConfig config;
    SaveIniSetting("Vantelo", "WaveDLL", "SpeedLow", "10");
    SaveIniSetting("Vantelo", "WaveDLL", "SpeedSpan", "15");
    SaveIniSetting("Vantelo", "WaveDLL", "CutThreshold2", "x");   // not a number: default

    // BusinessBikeMode is both input and output of LoadWaveConfig: for model 0 the loader turns it
    // off and stores 10kSW as 0.
    config.BusinessBikeMode = true;
    config.LoginInfo.SystemModel = 0;   // model 0 never uses the motorcycle bands
    LoadWaveConfig(config);
    EXPECT_FALSE(config.BusinessBikeMode);
    EXPECT_FALSE(config.BikeBands);
    EXPECT_EQ(stored("AllUser\\Vantelo\\10k", "10kSW"), "0");
    // The fixed bands in steps of 20. The stored SpeedLow and SpeedSpan have no effect here.
    EXPECT_EQ(config.SpeedBandLimits, (std::array<qint16, 5>{20, 40, 60, 80, 0}));
    EXPECT_EQ(config.CutThreshold, (std::array<qint16, 5>{5, 10, 20, 40, 0}));
    EXPECT_EQ(config.CutSpeedHigh, 180);

    // Has to be set again, because the load above cleared it.
    config.BusinessBikeMode = true;
    config.LoginInfo.SystemModel = 1;
    LoadWaveConfig(config);
    EXPECT_TRUE(config.BikeBands);
    EXPECT_EQ(stored("AllUser\\Vantelo\\10k", "10kSW"), "1");
    // Built from the stored start of 10 and span of 15: 10, 10 + 15 = 25, 40 and 55. The fifth
    // place stays 0 in both band sets.
    EXPECT_EQ(config.SpeedBandLimits, (std::array<qint16, 5>{10, 25, 40, 55, 0}));
    EXPECT_EQ(config.CutThreshold, (std::array<qint16, 5>{5, 10, 20, 40, 0}));
}

// The list is loaded first without a file and then with one that mixes good and bad lines. The
// second load replaces the first result instead of adding to it.
TEST_F(ConfigTest, TollGatesSkipMalformedLinesAndKeepFileOrder)
{
    LoadTollGates();
    ASSERT_EQ(TollGates().size(), 1);
    EXPECT_EQ(TollGates()[0].Name, QStringLiteral("未登録"));

    QFile f(program_.filePath("ryokinjo.dat"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is CP932, so the text is converted before it is written; the full-width tilde is a
    // character that Shift_JIS tables do not map alike. A line counts when its first field is a
    // positive number that fits and a name follows, which drops the heading, 0, the lone 7, the
    // oversized ID and the blank line. Fields after the name are ignored.
    f.write(ToCp932(QStringLiteral("ＩＤ,名称\r\n"
                                   "12,首都高速～入口,third field\r\n"
                                   "0,zero\r\n"
                                   "7\r\n"
                                   "99999999999,too big\r\n"
                                   "\r\n"
                                   "12,重複\n"
                                   " 5 , 料金所５ \r\n")));
    f.close();
    LoadTollGates();
    const QList<IdName>& g = TollGates();
    // The built-in entry at index 0 plus three lines from the file. ID 12 appears twice because
    // duplicates are kept, and 5 comes last because nothing is sorted, so a search by ID can meet
    // more than one entry.
    ASSERT_EQ(g.size(), 4);
    EXPECT_EQ(g[1].ID, 12);
    EXPECT_EQ(g[1].Name, QStringLiteral("首都高速～入口"));
    EXPECT_EQ(g[2].ID, 12);
    EXPECT_EQ(g[2].Name, QStringLiteral("重複"));
    // This line had blanks around both fields; they are trimmed from the number and the name.
    EXPECT_EQ(g[3].ID, 5);
    EXPECT_EQ(g[3].Name, QStringLiteral("料金所５"));
}
