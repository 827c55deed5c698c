/*
 * Fills the program's configuration from stored settings, mostly through small typed readers that
 * pair a key with its default and, for 16-bit values, a range. LoadConfig runs the readers in a
 * fixed order over one GlobalConfig, so a step may use members set before it, and LoginInfo has to
 * hold the system model and database engine by then. Some steps also write to the settings store:
 * a forced day split, the printer name and the motorcycle mode. The speed bands are loaded apart
 * from this by LoadWaveConfig, which BikeModeScope calls on entry and again on exit.
 */
#include "core/ConfigLoader.h"

#include "core/ChartColors.h"
#include "core/DbConnection.h"
#include "core/DvrPlayer.h"
#include "core/GlobalConfig.h"
#include "core/MapConfig.h"
#include "core/Preferences.h"
#include "core/RankThreshold.h"
#include "core/ServerPort.h"
#include "core/SettingsStore.h"
#include "core/TollGates.h"

#include <QFileInfo>

namespace {
QString (*defaultPrinterNameQuery)() = nullptr;
} // namespace

// Has to be called before LoadConfig to have an effect, since the pointer is tested and called
// there.
void SetDefaultPrinterNameQuery(QString (*query)()) { defaultPrinterNameQuery = query; }

namespace {

const QString kVantelo = QStringLiteral("Vantelo");
constexpr qint64 kInt16Min = -32768;
constexpr qint64 kInt16Max = 32767;

// Takes the application name because ReadAccumRevoExConfig reads under another one than kVantelo.
// The cast relies on the 16-bit limits handed to IniNumber.
qint16 int16Number(const QString& app, const QString& section, const char* key, qint16 def)
{
    return static_cast<qint16>(IniNumber(app, section, QString::fromLatin1(key), def, kInt16Min, kInt16Max));
}

qint32 int32Number(const QString& section, const char* key, qint32 def)
{
    return static_cast<qint32>(IniNumber(kVantelo, section, QString::fromLatin1(key), def));
}

bool flag(const QString& section, const char* key, bool def)
{
    return IniFlag(kVantelo, section, QString::fromLatin1(key), def);
}

// A logger read gathers its chunks into 64 KB sectors; a chunk size that does not divide 65,536
// would start the sectors off the flash's boundaries, so a typed value is taken down to the
// power of two below it (32 to 65,536, the sizes the settings dialog offers).
qint32 LoggerChunkSize(qint32 typed)
{
    // Leaves 1 to 65,535 for the loop below, so its doubling cannot overflow.
    if (typed <= 0 || typed >= 65536)
        return 65536;
    // For 5000 the size doubles from 32 up to 4096 and stops, as 8192 would exceed it. Values from
    // 1 to 31 come out as 32, the smallest size.
    qint32 size = 32;
    while (size * 2 <= typed)
        size *= 2;
    return size;
}

} // namespace

// LoadConfig keeps the result in ExcelAvailable, which lets OpenExcelFile go on and makes
// StartAutoReport append "1" to its argument.
bool CheckExcelAvailable()
{
    return true;
}

bool CheckDvrPlayer()
{
    return !DvrPlayerProgram().isEmpty();
}

// LoadConfig passes a member of config as flash, so both references reach the same object.
// HasHighwayDistance and LoggerDllPresent must be set before the call.
void ReadFlashDataConfig(FlashDataConfig& flash, GlobalConfig& config)
{
    const QString s = QStringLiteral("FlashData");
    flash.Drive = int32Number(s, "Drive", 0);
    flash.DReport = flag(s, "DReport", true);
    flash.Eject = flag(s, "Eject", true);
    flash.HardType = int32Number(s, "HardType", 1);
    flash.GPSClear = flag(s, "GPSClear", true);
    flash.RetryCount = int32Number(s, "RetryCount", 3);
    flash.DebugLebel = int32Number(s, "DebugLebel", 0);
    flash.OutputText_Flg = flag(s, "OutputText_Flg", false);
    flash.DataSep = int32Number(s, "DataSep", 28800);
    if (config.FeatureFlags.HasHighwayDistance) {
        // Highway-distance databases always split at midnight.
        flash.DataSepDayFlg = true;
        // Overwrites a stored 0, so the settings agree with the value forced in memory.
        SaveIniSetting(kVantelo, s, QStringLiteral("DataSepDayFlg"), QStringLiteral("1"));
    } else {
        flash.DataSepDayFlg = flag(s, "DataSepDayFlg", false);
    }
    flash.UseComDLL = flag(s, "UseComDLL", true);
    // Needs UseComDLL from the line above: the DLL is used when it is both present and switched
    // on.
    config.LoggerDllSwitches.UseLoggerDll = config.LoggerDllSwitches.LoggerDllPresent && flash.UseComDLL;
    flash.DataSize = LoggerChunkSize(int32Number(s, "DataSize", 65536));
}

void ReadIODataConfig(IODataConfig& io)
{
    const QString s = QStringLiteral("IOData");
    io.ExportDrive = int32Number(s, "ExportDrive", 0);
    io.ExportEject = flag(s, "ExportEject", true);
    io.ExportOpData = flag(s, "ExportOpData", false);
}

void ReadBackupConfig(BackupConfig& backup)
{
    const QString s = QStringLiteral("BkUp");
    backup.Enable = flag(s, "ENABLE", false);
    backup.Dir = IniText(kVantelo, s, QStringLiteral("DIR"), MyDocumentsFolder());
}

// Shares the struct of the data backup but reads ENABLE with IniBoolText, where ReadBackupConfig
// uses IniFlag.
void ReadImageConfig(BackupConfig& image)
{
    const QString s = QStringLiteral("Image");
    image.Enable = IniBoolText(kVantelo, s, QStringLiteral("ENABLE"), false);
    image.Dir = IniText(kVantelo, s, QStringLiteral("DIR"), MyDocumentsFolder());
}

void ReadConsultingConfig(ConsultingConfig& consulting)
{
    const QString s = QStringLiteral("Consulting");
    consulting.Dir = IniText(kVantelo, s, QStringLiteral("DIR"));
    // Dir must name an existing folder, else the documents folder replaces it. Input below is
    // replaced just when empty, so a path that no longer exists is kept.
    if (consulting.Dir.isEmpty() || !QFileInfo(consulting.Dir).isDir())
        consulting.Dir = MyDocumentsFolder();
    consulting.Input = IniText(kVantelo, s, QStringLiteral("Input"));
    if (consulting.Input.isEmpty())
        consulting.Input = MyDocumentsFolder();
}

void ReadAccumRevoExConfig(AccumRevoExConfig& accum)
{
    const QString app = QStringLiteral("veRedurUvo");
    const QString s = QStringLiteral("AccumRevoEx");
    const qint16 flagValue = int16Number(app, s, "ARFlag", 0);
    const qint16 speed = int16Number(app, s, "ARSpeed", 20);
    const qint16 minutes = int16Number(app, s, "ARTime", 5);
    const qint16 over = int16Number(app, s, "AROver", 30);
    const qint16 brake = int16Number(app, s, "Enginebrake", 0);
    // Held in seconds as a 16-bit value: more than 546 minutes does not fit and is taken
    // as a broken setting.
    const qint32 seconds = static_cast<qint32>(minutes) * 60;
    // 546 minutes give 32,760 seconds and pass; 547 give 32,820 and fail. The product is 32-bit,
    // so the test sees the true value before it is narrowed. A failure resets all five members,
    // not the time alone; the 300 is the default 5 minutes in seconds.
    if (seconds < kInt16Min || seconds > kInt16Max) {
        accum = AccumRevoExConfig{0, 20, 300, 30, 0};
        return;
    }
    accum = AccumRevoExConfig{flagValue, speed, static_cast<qint16>(seconds), over, brake};
}

// In a system model other than 1 the option is off and the setting is not read.
void ReadRankingOptPrint(bool& rankingOptPrint, int systemModel)
{
    rankingOptPrint = systemModel == 1
        && IniBoolText(kVantelo, QStringLiteral("ReportSet"), QStringLiteral("RankingOptPrint"), false);
}

void ReadMainWindowConfig(GlobalConfig& config)
{
    const QString s = QStringLiteral("Login");
    config.MainResize = IniBoolText(kVantelo, s, QStringLiteral("MainResize"), true);
    config.MainFull = IniBoolText(kVantelo, s, QStringLiteral("MainFull"), false);
}

void LoadConfig()
{
    LoadConfig(TheConfig(), TheDb(), TheRankThresholds());
}

void LoadConfig(GlobalConfig& config, DbConnection& db, RankThresholdTable& ranks)
{
    const QString login = QStringLiteral("Login");
    config.ExcelAvailable = CheckExcelAvailable();
    config.DvrPlayerAvailable = CheckDvrPlayer();
    ReadGpsLoggerConfig(config.GpsLoggerConfig, db, config.GpsToolMode);
    ReadCompanyIds(config.CompanyIds, db, config.FeatureFlags);
    ReadMainWindowConfig(config);
    config.DispAddress = int16Number(kVantelo, QStringLiteral("MAP"), "DispAddress", 1);
    ReadFlashDataConfig(config.FlashDataConfig, config);
    ReadIODataConfig(config.IODataConfig);
    ReadColorConfig(config.ColorConfig);
    ReadMapConfig(config.MapConfig, config);
    ReadPreferenceConfig(config.PreferenceConfig, db, config.LoginInfo.DBEngine);
    ReadBackupConfig(config.CardDataBackup);
    config.DBPort = quint16(IniNumber(kVantelo, login, QStringLiteral("DBPort"), kDefaultServerPort, kServerPortMin, kServerPortMax));
    ReadAccumRevoExConfig(config.AccumRevoExConfig);
    config.DBREAD = IniBoolText(kVantelo, login, QStringLiteral("DBREAD"), true);
    ReadImageConfig(config.ImageConfig);
    ReadConsultingConfig(config.ConsultingConfig);
    ReadAdminAccount(config.AdminAccount, db);
    LoadTollGates();
    ReadRankThresholds(ranks, db, config);
    // A machine without a printer is normal: the stored name is then left as it was.
    const QString printer = defaultPrinterNameQuery ? defaultPrinterNameQuery() : QString();
    if (!printer.isEmpty())
        SaveIniSetting(QStringLiteral("veRedurUvo"), QStringLiteral("sectPrint"), QStringLiteral("DeviceName"), printer);
    ReadRankingOptPrint(config.RankingOptPrint, config.LoginInfo.SystemModel);
    // Comes after ReadGpsLoggerConfig, which was given the same struct, so the value from
    // LoggerSettings is the one that stays.
    config.GpsLoggerConfig.LoggerKind = static_cast<qint16>(
        IniIntegerText(kVantelo, QStringLiteral("LoggerSettings"), QStringLiteral("LoggerKind"), 0, kInt16Min, kInt16Max));
}

// The old mode is saved in kept_ before the body overwrites it. The switch goes into the shared
// TheConfig(), so everything that reads it during the run sees the new mode, and the stored 10kSW
// changes as well.
BikeModeScope::BikeModeScope(bool bikes) : kept_(TheConfig().BusinessBikeMode)
{
    TheConfig().BusinessBikeMode = bikes;
    LoadWaveConfig();
}

// The bands are not saved but worked out again from the restored mode, so that assignment must
// come first. For motorcycles the settings are read anew.
BikeModeScope::~BikeModeScope()
{
    TheConfig().BusinessBikeMode = kept_;
    LoadWaveConfig();
}

void LoadWaveConfig()
{
    LoadWaveConfig(TheConfig());
}

void LoadWaveConfig(GlobalConfig& config)
{
    // Must precede the save, so that system model 0 also stores "0".
    if (config.LoginInfo.SystemModel == 0)
        config.BusinessBikeMode = false;
    SaveIniSetting(kVantelo, QStringLiteral("10k"), QStringLiteral("10kSW"),
                   config.BusinessBikeMode ? QStringLiteral("1") : QStringLiteral("0"));
    if (config.BusinessBikeMode) {
        config.BikeBands = true;
        const QString wave = QStringLiteral("WaveDLL");
        auto int16Text = [&](const QString& section, const QString& key, qint16 def) {
            return static_cast<qint16>(IniIntegerText(kVantelo, section, key, def, kInt16Min, kInt16Max));
        };
        config.SpeedSpan = int16Text(wave, QStringLiteral("SpeedSpan"), 20);
        config.SpeedBandLimits[0] = int16Text(wave, QStringLiteral("SpeedLow"), 20);
        for (int k = 1; k <= 3; ++k) {
            // The defaults of 20 and 20 give 40, 60 and 80. The sum is 32-bit and is then clamped:
            // a low of 32,000 with a span of 500 gives 32,500 and then 32,767 twice.
            const qint32 limit = config.SpeedBandLimits[0] + k * config.SpeedSpan;
            config.SpeedBandLimits[k] = static_cast<qint16>(qBound<qint64>(kInt16Min, limit, kInt16Max));
        }
        const qint16 cutDefaults[] = {5, 10, 20, 40};
        for (int k = 0; k < 4; ++k)
            config.CutThreshold[k] = int16Text(wave, QStringLiteral("CutThreshold%1").arg(k), cutDefaults[k]);
        const QString cut = QStringLiteral("CutSpeed");
        config.CutSpeedLow = int16Text(cut, QStringLiteral("CutSpeedLow"), 0);
        config.CutSpeedHigh = int16Text(cut, QStringLiteral("CutSpeedHigh"), 180);
        return;
    }
    // Sets every member the motorcycle branch sets, so nothing from an earlier motorcycle run
    // remains.
    config.BikeBands = false;
    config.SpeedSpan = 20;
    const qint16 limits[] = {20, 40, 60, 80};
    const qint16 cuts[] = {5, 10, 20, 40};
    for (int k = 0; k < 4; ++k) {
        config.SpeedBandLimits[k] = limits[k];
        config.CutThreshold[k] = cuts[k];
    }
    config.CutSpeedLow = 0;
    config.CutSpeedHigh = 180;
}
