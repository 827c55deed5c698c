/*
 * Moves the logger read settings between the global configuration, a plain struct the dialog
 * edits, and the settings file. CurrentGpsReadSettings fills the struct from memory;
 * SaveGpsReadSettings updates memory and file together, one value after another. The item lists
 * supply the values that can be chosen, and CheckedRetryText turns an unusable retry entry back
 * into the count in force.
 */
#include "import/GpsReadSettings.h"

#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"

#include <QList>
#include <cmath>

namespace {
const QString kVantelo = QStringLiteral("Vantelo");
const QString kFlashData = QStringLiteral("FlashData");

QString Flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}
// Picks the entry in the vendor and product lists. Any kind other than 1 maps to 0, so the index
// is always 0 or 1.
int LoggerKindIndex()
{
    const int kind = TheConfig().GpsLoggerConfig.LoggerKind;
    return kind == 1 ? 1 : 0;
}
} // namespace

// Values are seconds, 4 hours being 4*3600 = 14400. The "-----" item stores 0, a real choice that
// differs from the -1 of an empty selection.
const QList<GpsSettingItem>& DataSepItems()
{
    static const QList<GpsSettingItem> items = {{QStringLiteral("-----"), 0},
                                                {QStringLiteral("4時間"), 14400},
                                                {QStringLiteral("8時間"), 28800},
                                                {QStringLiteral("12時間"), 43200},
                                                {QStringLiteral("24時間"), 86400}};
    return items;
}

const QList<GpsSettingItem>& DataSizeItems()
{
    // Built once, on the first call, by halving from 65536 down to 32, which gives twelve items.
    // From 1024 up the text is in KByte, so 1024 reads "1KByte" and 512 reads "512Byte"; the
    // stored value is always in bytes.
    static const QList<GpsSettingItem> items = [] {
        QList<GpsSettingItem> list;
        for (int size = 65536; size >= 32; size /= 2)
            list.append({size >= 1024 ? QStringLiteral("%1KByte").arg(size / 1024) : QStringLiteral("%1Byte").arg(size), size});
        return list;
    }();
    return items;
}

GpsReadSettings CurrentGpsReadSettings()
{
    const GlobalConfig& c = TheConfig();
    GpsReadSettings s;
    s.VendorId = c.GpsLoggerConfig.LoggerVidList[LoggerKindIndex()];
    s.ProductId = c.GpsLoggerConfig.LoggerPidList[LoggerKindIndex()];
    s.GPSClear = c.FlashDataConfig.GPSClear;
    s.LoggerAutoSetting = c.LoggerAutoSetting;
    s.RetryText = QString::number(c.FlashDataConfig.RetryCount);
    s.DebugLebel = c.FlashDataConfig.DebugLebel;
    s.OutputText = c.FlashDataConfig.OutputText_Flg;
    s.DataSep = c.FlashDataConfig.DataSep;
    s.DataSepDayFlg = c.FlashDataConfig.DataSepDayFlg;
    s.UseComDLL = c.FlashDataConfig.UseComDLL;
    s.DataSize = c.FlashDataConfig.DataSize;
    return s;
}

// The text is parsed as a decimal and rounded only for the range test; an accepted text comes back
// as typed. "12" is returned as it is, while "31", an empty text or letters give the current
// count.
QString CheckedRetryText(const QString& text)
{
    bool ok = false;
    const double value = TrimNull(text).toDouble(&ok);
    if (ok && std::isfinite(value)) {
        const long long whole = std::llround(value);
        if (whole >= 0 && whole <= 30)
            return text;
    }
    return QString::number(TheConfig().FlashDataConfig.RetryCount);
}

// Expects RetryText to have passed CheckedRetryText, since the 0 to 30 range is not tested again
// here.
void SaveGpsReadSettings(const GpsReadSettings& s)
{
    GlobalConfig& c = TheConfig();
    const int kind = LoggerKindIndex();
    // kept refers to the configuration's own list entry, so a typed identifier changes memory as
    // well as being returned for the file: "abcd" is kept as "ABCD". An empty one writes the
    // previous identifier again.
    auto id = [](const QString& typed, QString& kept) {
        const QString value = TrimNull(typed).toUpper();
        if (!value.isEmpty())
            kept = value;
        return kept;
    };
    SaveIniSetting(kVantelo, kFlashData, QStringLiteral("GPSVID"), id(s.VendorId, c.GpsLoggerConfig.LoggerVidList[kind]));
    SaveIniSetting(kVantelo, kFlashData, QStringLiteral("GPSPID"), id(s.ProductId, c.GpsLoggerConfig.LoggerPidList[kind]));
    c.FlashDataConfig.GPSClear = s.GPSClear;
    SaveIniSetting(kVantelo, kFlashData, QStringLiteral("GPSClear"), Flag(s.GPSClear));
    c.LoggerAutoSetting = s.LoggerAutoSetting;
    // This flag is stored under "Login", unlike the others, which go under "FlashData".
    SaveIniSetting(kVantelo, QStringLiteral("Login"), QStringLiteral("LoggerAutoSetting"), Flag(s.LoggerAutoSetting));
    bool ok = false;
    const double retry = TrimNull(s.RetryText).toDouble(&ok);
    // A text that is no number leaves the count alone, and the line after writes the old count
    // again.
    if (ok && std::isfinite(retry))
        c.FlashDataConfig.RetryCount = qint32(std::llround(retry));
    SaveIniSetting(kVantelo, kFlashData, QStringLiteral("RetryCount"), QString::number(c.FlashDataConfig.RetryCount));
    c.FlashDataConfig.DebugLebel = s.DebugLebel;
    SaveIniSetting(kVantelo, kFlashData, QStringLiteral("DebugLebel"), QString::number(s.DebugLebel));
    c.FlashDataConfig.OutputText_Flg = s.OutputText;
    SaveIniSetting(kVantelo, kFlashData, QStringLiteral("OutputText_Flg"), Flag(s.OutputText));
    // A stored value that matched no item saves the default instead of stopping half-way.
    c.FlashDataConfig.DataSep = s.DataSep >= 0 ? s.DataSep : 28800;
    SaveIniSetting(kVantelo, kFlashData, QStringLiteral("DataSep"), QString::number(c.FlashDataConfig.DataSep));
    c.FlashDataConfig.DataSepDayFlg = s.DataSepDayFlg;
    SaveIniSetting(kVantelo, kFlashData, QStringLiteral("DataSepDayFlg"), Flag(s.DataSepDayFlg));
    c.FlashDataConfig.UseComDLL = s.UseComDLL;
    SaveIniSetting(kVantelo, kFlashData, QStringLiteral("UseComDLL"), Flag(s.UseComDLL));
    // The file keeps the option as ticked, but the switch goes on only when the DLL is present
    // too.
    c.LoggerDllSwitches.UseLoggerDll = c.LoggerDllSwitches.LoggerDllPresent && s.UseComDLL;
    // Here 0 is replaced as well as -1, because no size item has the value 0; for DataSep above, 0
    // is a valid item and is kept.
    c.FlashDataConfig.DataSize = s.DataSize > 0 ? s.DataSize : 65536;
    SaveIniSetting(kVantelo, kFlashData, QStringLiteral("DataSize"), QString::number(c.FlashDataConfig.DataSize));
}
