/*
 * Reads and writes the program's settings in one INI file and turns stored text into numbers,
 * flags and trimmed strings. A section name is made of user part, application and section, and
 * IsPathSetting decides whether the user part is the Windows user or the shared "AllUser". The
 * typed readers go through GetIniSetting, which supplies the default, and then through a parsing
 * rule that falls back to that default again. The file's location is worked out on first use and
 * kept in the global configuration. Folder overrides take precedence over the system's folders
 * until they are set to an empty text.
 */
#include "core/SettingsStore.h"

#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTime>
#include <cmath>

namespace {

const QString kVantelo = QStringLiteral("Vantelo");

QString& programFolderOverride()
{
    static QString dir;
    return dir;
}

QString& commonAppDataOverride()
{
    static QString dir;
    return dir;
}

QString sectionName(const QString& userPart, const QString& app, const QString& section)
{
    // For the shared user, application "Vantelo" and section "Login" this gives
    // "AllUser\Vantelo\Login".
    return userPart + u'\\' + app + u'\\' + section;
}

const SettingsLocation& location()
{
    // Makes the first reader or writer set up the location, so no explicit start-up call is
    // required.
    if (!TheConfig().SettingsLocation.Initialized)
        InitSettingsLocation();
    return TheConfig().SettingsLocation;
}

QString userPartFor(const QString& app, const QString& section, const QString& key)
{
    const SettingsLocation& loc = location();
    // Folder choices are kept per Windows user, the remaining settings are shared. Reading and
    // writing both come through here, so a value is looked up where it was saved.
    return IsPathSetting(app, section, key) ? loc.WindowsUser : loc.SettingsUser;
}

// A folder on a Windows drive ("C:\…"): no such path exists here, so it reads as a drive
// that has gone away. A lower-case "a:" was never tested by the system either.
bool looksLikeDrivePath(const QString& text)
{
    if (text.size() < 3 || text[1] != u':' || text[2] != u'\\')
        return false;
    const QChar c = text[0];
    return (c >= u'b' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

std::optional<qint64> inRange(double rounded, qint64 lo, qint64 hi)
{
    // The finite test and the range test must come before the cast, since converting NaN or an
    // oversized double to an integer is undefined in C++.
    if (!std::isfinite(rounded) || rounded < static_cast<double>(lo) || rounded > static_cast<double>(hi))
        return std::nullopt;
    return static_cast<qint64>(rounded);
}

} // namespace

// ---- Location ---------------------------------------------------------------------------

QString DefaultSettingsDir()
{
    return QDir::homePath() + QStringLiteral("/Documents/ZozevuzevaZar");
}

bool InitSettingsLocation()
{
    // Goes to the configuration directly; calling location() here would start this function again,
    // because Initialized is not set yet.
    SettingsLocation& loc = TheConfig().SettingsLocation;
    loc.SettingsUser = QStringLiteral("AllUser");
    // USER is this system's name for what Windows keeps in USERNAME.
    loc.WindowsUser = qEnvironmentVariable("USERNAME", qEnvironmentVariable("USER"));
    const QString overridden = qEnvironmentVariable("ZZ_SETTINGS_DIR");
    loc.SettingsDir = overridden.isEmpty() ? DefaultSettingsDir() : overridden;
    loc.SettingsFile = QStringLiteral("ZizodAzuda.int");
    // Set even if the folder cannot be created below, so location() does not repeat the attempt;
    // only a direct caller sees the failure in the return value.
    loc.Initialized = true;
    return QDir().mkpath(loc.SettingsDir);
}

QString SettingsFilePath()
{
    const SettingsLocation& loc = location();
    return loc.SettingsDir + u'/' + loc.SettingsFile;
}

QString ProgramFolder()
{
    if (!programFolderOverride().isEmpty())
        return programFolderOverride();
    // Qt knows the program's folder only once the application object exists; before that the
    // current directory stands in.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void SetProgramFolder(const QString& dir)
{
    programFolderOverride() = dir;
}

QString CommonAppDataFolder()
{
    if (!commonAppDataOverride().isEmpty())
        return commonAppDataOverride();
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return dir.isEmpty() ? ProgramFolder() : dir;
}

void SetCommonAppDataFolder(const QString& dir)
{
    commonAppDataOverride() = dir;
}

QString MyDocumentsFolder()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return dir.isEmpty() ? ProgramFolder() : dir;
}

// ---- Reading and writing ------------------------------------------------------------------

QString SettingText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        // Written with capitals, as "True" and "False", whereas QVariant's own conversion gives
        // lower case.
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is stored as 0.3.
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.isValid() ? value.toString() : QString();
    }
}

bool IsPathSetting(const QString& app, const QString& section, const QString& key)
{
    if (app != kVantelo)
        return false;
    // Compared with exact case. Adding or removing a pair changes the user part of that key, so
    // values saved earlier under the other user part are no longer found.
    static const char* const pairs[][2] = {
        {"BkUp", "DIR"}, {"Consulting", "DIR"}, {"CSV", "DIR"},
        {"DB", "DIR"},   {"DB", "DIRex"},       {"FindSettings", "KairiOutPath"},
    };
    for (const auto& p : pairs) {
        if (section == QLatin1String(p[0]) && key == QLatin1String(p[1]))
            return true;
    }
    return false;
}

bool IsBackupDirSetting(const QString& app, const QString& section, const QString& key)
{
    return app == kVantelo && section == QLatin1String("BkUp") && key == QLatin1String("DIR");
}

QString GetIniSetting(const QString& app, const QString& section, const QString& key, const QVariant& defaultValue)
{
    const QString user = userPartFor(app, section, key);
    std::optional<QString> stored = IniFile(SettingsFilePath()).value(sectionName(user, app, section), key, 1023);
    QString result;
    if (stored) {
        result = *stored;
        // Text after an embedded NUL is dropped, as a C string would end there.
        const qsizetype nul = result.indexOf(QChar(0));
        if (nul >= 0)
            result.truncate(nul);
    }
    // An empty stored value counts as missing, so a setting cannot be kept deliberately empty when
    // its default is not.
    if (result.isEmpty())
        result = SettingText(defaultValue);
    // Tested after the default has been applied, so a default such as "C:\Data" is replaced too:
    // by the documents folder for the backup directory, by an empty text for other keys.
    if (looksLikeDrivePath(result))
        result = IsBackupDirSetting(app, section, key) ? MyDocumentsFolder() : QString();
    return result;
}

bool SaveIniSetting(const QString& app, const QString& section, const QString& key, const QVariant& value)
{
    return SaveIniSettingForUser(userPartFor(app, section, key), app, section, key, value);
}

bool SaveIniSettings(const QString& app, const QString& section, const QList<QPair<QString, QString>>& values)
{
    // Nothing to write is a success; the test also protects values.first(), which needs a
    // non-empty list.
    if (values.isEmpty())
        return true;
    // One file section per write: keys that live under different user parts cannot go together.
    const QString user = userPartFor(app, section, values.first().first);
    // In section "CSV" of Vantelo, "DIR" belongs to the Windows user and other keys to "AllUser";
    // such a mix is refused before anything is written.
    for (const auto& v : values)
        if (userPartFor(app, section, v.first) != user)
            return false;
    return IniFile(SettingsFilePath()).writeMany(sectionName(user, app, section), values);
}

bool SaveIniSettingForUser(const QString& userPart, const QString& app, const QString& section,
                           const QString& key, const QVariant& value)
{
    return IniFile(SettingsFilePath()).write(sectionName(userPart, app, section), key, SettingText(value));
}

bool ClearIniSetting(const QString& app, const QString& section, const QString& key)
{
    // The key is overwritten with an empty text, which GetIniSetting treats as missing, so the
    // next read returns the caller's default.
    return SaveIniSetting(app, section, key, QString());
}

bool MarkSettingsFile()
{
    return IniFile(SettingsFilePath()).write(QStringLiteral("Config"), QStringLiteral("ZozevuzevaZar"),
                                             QStringLiteral("True"));
}

bool IsSettingsFile(const QString& path)
{
    // Looks for the entry that MarkSettingsFile writes; any non-empty value is accepted, not just
    // "True".
    const auto v = IniFile(path).value(QStringLiteral("Config"), QStringLiteral("ZozevuzevaZar"));
    return v && !v->isEmpty();
}

// ---- Write test ---------------------------------------------------------------------------

bool SettingsWriteTest()
{
    const QString now = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    const QString login = QStringLiteral("Login");
    const QString test = QStringLiteral("TEST");
    // The results of the saves are not needed: if the write fails, the value read back differs
    // from the current time and the comparison reports it.
    SaveIniSetting(kVantelo, login, test, now);
    const QString back = GetIniSetting(kVantelo, login, test, QString());
    // Empties the test entry again, whatever the outcome.
    SaveIniSetting(kVantelo, login, test, QString());
    return back == now;
}

QString SettingsWriteTestMessage()
{
    return QStringLiteral("ロダミナの設定書込み権限がありません。\r\r"
                          "Windowsログインユーザーの権限を確認してください。\r\r"
                          "ロダミナを終了します。[OK] を押してください。\r");
}

// ---- Migration ----------------------------------------------------------------------------

QString GetRegistryAppNames()
{
    return QStringLiteral("Vantelo,Gavrel,RegAtlas,RegDlent,RegPrintType,regRadius,RegReptTime,rgReptName,"
                          "veRedurUvo,Reglatitude,Reglongtitude,PXRLan");
}

bool IsSettingMigrated()
{
    // Application and section are empty here, so the flag lies in a section named by the user part
    // and two backslashes. SetSettingMigrated must use the same empty names.
    return Val(GetIniSetting(QString(), QString(), QStringLiteral("CopyFlg"), 0)) == 1;
}

void SetSettingMigrated()
{
    SaveIniSetting(QString(), QString(), QStringLiteral("CopyFlg"), 1);
}

void ReadRegistryValues(const QString&, QStringList&, QStringList&, QStringList&)
{
    // No registry on this system: older installations left nothing to collect.
}

void MigrateRegistrySettings()
{
    if (IsSettingMigrated())
        return;
    QStringList apps, sections, keys;
    // The three lists run in parallel: index i of each describes one setting. With nothing
    // collected they stay empty and the saving loop does not run.
    for (const QString& app : GetRegistryAppNames().split(u','))
        ReadRegistryValues(app, apps, sections, keys);
    for (qsizetype i = 0; i < apps.size(); ++i)
        SaveIniSetting(apps[i], sections[i], keys[i], QString());
    // The flag is set after the loop, so an interrupted run starts over next time.
    SetSettingMigrated();
    MarkSettingsFile();
}

// ---- Reading rules ------------------------------------------------------------------------

std::optional<qint64> ParseNumberRule(const QString& text, qint64 lo, qint64 hi)
{
    // Unlike ParseIntegerText, this does not require the text to be numeric; only a non-finite or
    // out-of-range result gives no value.
    return inRange(RoundHalfEven(Val(text)), lo, hi);
}

std::optional<bool> ParseBooleanText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // Numbers are accepted besides the words: "0" is false and "-1" or "1" is true. Other text
    // gives no value, leaving the choice to the caller.
    if (IsNumericText(t))
        return Val(t) != 0;
    return std::nullopt;
}

std::optional<qint64> ParseIntegerText(const QString& text, qint64 lo, qint64 hi)
{
    if (!IsNumericText(text))
        return std::nullopt;
    return inRange(RoundHalfEven(Val(text)), lo, hi);
}

QString CutAndTrim(const QString& text)
{
    return TrimNull(text);
}

qint64 IniNumber(const QString& app, const QString& section, const QString& key, qint64 defaultValue,
                 qint64 lo, qint64 hi)
{
    // The default is not held to the range: with limits 1 to 10 and default 0, a stored 50 gives
    // 0.
    return ParseNumberRule(GetIniSetting(app, section, key, defaultValue), lo, hi).value_or(defaultValue);
}

bool IniFlag(const QString& app, const QString& section, const QString& key, bool defaultValue)
{
    // The default is passed as 1 or 0 because the result is read as a number; IniBoolText passes a
    // bool, which becomes "True" or "False".
    return Val(GetIniSetting(app, section, key, defaultValue ? 1 : 0)) != 0;
}

bool IniBoolText(const QString& app, const QString& section, const QString& key, bool defaultValue)
{
    return ParseBooleanText(GetIniSetting(app, section, key, defaultValue)).value_or(defaultValue);
}

qint64 IniIntegerText(const QString& app, const QString& section, const QString& key, qint64 defaultValue,
                      qint64 lo, qint64 hi)
{
    // Text that is not a number gives the default here, just as a number outside the limits does.
    return ParseIntegerText(GetIniSetting(app, section, key, defaultValue), lo, hi).value_or(defaultValue);
}

QString IniText(const QString& app, const QString& section, const QString& key, const QString& defaultValue)
{
    return CutAndTrim(GetIniSetting(app, section, key, defaultValue));
}
