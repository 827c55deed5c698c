/*
 * Brings the stored settings into the state start-up expects. Most values are defaults, written
 * only while a key or file that stands for the group is missing, so later choices survive; two
 * switches are instead overwritten on every call. The functions do not call each other and share
 * data only through the settings store, apart from the event switches, which are also copied into
 * GlobalConfig.
 */
#include "mainwindow/MainScreenStartup.h"

#include "core/FileHelpers.h"
#include "core/GlobalConfig.h"
#include "core/SchemaCheck.h"
#include "core/SettingsStore.h"
#include "core/StartupFlags.h"
#include "core/ValueConverters.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kVantelo = QStringLiteral("Vantelo");
const QString kLogin = QStringLiteral("Login");
const QString kRept = QStringLiteral("rgReptName");
const QString kUser = QStringLiteral("UserSection");
} // namespace

bool EnsureRelatedIni(QString* error)
{
    const QString path = RelatedProductIniPath();
    const QString folder = QFileInfo(path).absolutePath();
    // Runs before the existence test, so the subfolder is made even when the ini file is already
    // there. mkpath creates missing parents too, which gives the ini file its own folder.
    QDir().mkpath(folder + QStringLiteral("/Zizodazuda"));
    if (QFileInfo::exists(path))
        return true;
    const QString config = QStringLiteral("Config");
    const QList<QPair<QString, QString>> keys = {
        {QStringLiteral("SpdDist8Date"), QStringLiteral("1900/01/01")},
        {QStringLiteral("SpdDist8"), QStringLiteral("0")},
        {QStringLiteral("CsvType"), QStringLiteral("0")},
        {QStringLiteral("CsvFolder"), QStringLiteral("C:\\QUORBACSV")},
        {QStringLiteral("QevuFlag"), QStringLiteral("0")},
        {QStringLiteral("QevuMonthTemplate"), QString()},
        {QStringLiteral("IconType"), QStringLiteral("0")},
    };
    // Reached only when the file did not exist, so values in an existing file are not reset.
    for (const auto& kv : keys)
        WriteIniString(path, config, kv.first, kv.second);
    // Success is judged by the file being there after the writes, not by each write. The caller
    // may pass a null error pointer.
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("%1 を作成できません。").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

// True only when the defaults were written in this call; a bbMode other than 1 or 2 changes
// nothing.
bool WriteBikeWaveDefaults(int bbMode)
{
    if (bbMode != 1 && bbMode != 2)
        return false;
    const QString wave = QStringLiteral("WaveDLL");
    // 9999 stands for a missing SpeedSpan. That one key decides for the whole group: while it is
    // missing, all eight values are written, and afterwards it reads 10, so the next call leaves
    // them alone.
    if (Val(GetIniSetting(kVantelo, wave, QStringLiteral("SpeedSpan"), 9999)) != 9999)
        return false;
    SaveIniSetting(kVantelo, wave, QStringLiteral("SpeedSpan"), QStringLiteral("10"));
    SaveIniSetting(kVantelo, wave, QStringLiteral("SpeedLow"), QStringLiteral("10"));
    SaveIniSetting(kVantelo, wave, QStringLiteral("CutThreshold0"), QStringLiteral("2"));
    SaveIniSetting(kVantelo, wave, QStringLiteral("CutThreshold1"), QStringLiteral("5"));
    SaveIniSetting(kVantelo, wave, QStringLiteral("CutThreshold2"), QStringLiteral("10"));
    SaveIniSetting(kVantelo, wave, QStringLiteral("CutThreshold3"), QStringLiteral("20"));
    SaveIniSetting(kVantelo, QStringLiteral("CutSpeed"), QStringLiteral("CutSpeedLow"), QStringLiteral("0"));
    SaveIniSetting(kVantelo, QStringLiteral("CutSpeed"), QStringLiteral("CutSpeedHigh"), QStringLiteral("59"));
    return true;
}

void ApplyReportTemplateDefaults(const QString& programFolder, int systemModel, int bbMode)
{
    const QDir dir(programFolder);
    const QString reptKey = QStringLiteral("MirelkaReptName");
    // The template is found as the menus find theirs: either spelling of the name, .xls or .xlsx.
    QString support = FindFileNoCase(programFolder, QStringLiteral("RUZORED UZAVO.xls"));
    if (support.isEmpty())
        support = FindFileNoCase(programFolder, QStringLiteral("RUZORED UZAVO.xlsx"));
    // The limit options are written only together with the template name, so changes made to them
    // later last as long as a name is stored.
    if (!support.isEmpty() && GetIniSetting(kRept, kUser, reptKey).isEmpty()) {
        SaveIniSetting(kRept, kUser, reptKey, QDir::toNativeSeparators(support));
        SaveIniSetting(kVantelo, kLogin, QStringLiteral("OptLimit"), QStringLiteral("True"));
        SaveIniSetting(kVantelo, kLogin, QStringLiteral("OptLimitSpeed"), QStringLiteral("100"));
    }
    // Reads the name again, so a support sheet stored just above takes precedence over the model's
    // default. A stored name also ends the function before the BB name is considered.
    if (systemModel != 1 || !GetIniSetting(kRept, kUser, reptKey).isEmpty())
        return;
    const QString bike = dir.filePath(QStringLiteral("日報_GPS_BusinessBike.xls"));
    const QString truck = dir.filePath(QStringLiteral("日報_GPS.xls"));
    // With bbMode 2 the main name gets the truck sheet and the BB name below gets the bike sheet;
    // with bbMode 1 the main name gets the bike sheet. The paths are stored without checking that
    // the files exist.
    SaveIniSetting(kRept, kUser, reptKey, QDir::toNativeSeparators(bbMode == 1 ? bike : truck));
    const QString bbKey = QStringLiteral("MirelkaReptNameBB");
    if (bbMode == 2 && GetIniSetting(kRept, kUser, bbKey).isEmpty())
        SaveIniSetting(kRept, kUser, bbKey, QDir::toNativeSeparators(bike));
}

// Not defaults: a stored "0" in either key is replaced by "1" at each call.
void ForceStartupSettings()
{
    SaveIniSetting(QStringLiteral("Gavrel"), QStringLiteral("ReptSection"), QStringLiteral("EditRept"), QStringLiteral("1"));
    SaveIniSetting(kVantelo, kLogin, QStringLiteral("Halcyra"), QStringLiteral("1"));
}

void NormaliseEventSwitches(GlobalConfig& config)
{
    // A missing key counts as on. The value is written back as plain "1" or "0", so a stored "5"
    // switches the flag on and becomes "1".
    const auto normalise = [](const QString& key, bool& flag) {
        flag = Val(GetIniSetting(kVantelo, kLogin, key, 1)) != 0;
        SaveIniSetting(kVantelo, kLogin, key, flag ? QStringLiteral("1") : QStringLiteral("0"));
    };
    normalise(QStringLiteral("DispEventEngine"), config.DispEventEngine);
    normalise(QStringLiteral("DispEventIdling"), config.DispEventIdling);
    normalise(QStringLiteral("LoggerAutoSetting"), config.LoggerAutoSetting);
}

// A missing key reads as "0", and text that cannot be parsed as a switch also counts as off.
bool EditReptSwitch()
{
    const QString text = GetIniSetting(QStringLiteral("Gavrel"), QStringLiteral("ReptSection"), QStringLiteral("EditRept"), "0");
    return ParseBooleanText(text).value_or(false);
}
