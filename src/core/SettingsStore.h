#pragma once
// The settings store of both programs: one INI file ("ZizodAzuda.int") shared by every
// user of the machine and by the import server. Sections join user part, application and
// section with backslashes; the user part is "AllUser" except for six per-user folder settings of
// Vantelo, which live under the user's own name. Every call goes to the file.
//
// The folder is ~/Documents/ZozevuzevaZar unless ZZ_SETTINGS_DIR names another one.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// ---- Location -------------------------------------------------------------------------
// Fixes SettingsLocation of TheConfig() and creates the folder; false when the folder
// could not be created (the write test then fails too).
bool InitSettingsLocation();
QString DefaultSettingsDir();
// Full path of the settings file (initialises the location on first use).
QString SettingsFilePath();

// Folders the settings and loaders refer to. The program folder is the executable's
// folder; tests point these at scratch folders.
QString ProgramFolder();
void SetProgramFolder(const QString& dir);
QString CommonAppDataFolder();
void SetCommonAppDataFolder(const QString& dir);
QString MyDocumentsFolder();

// ---- Reading and writing ----------------------------------------------------------------
// The text form of a value as the store writes it: Booleans "True"/"False", numbers as
// decimal text.
QString SettingText(const QVariant& value);

// One setting; a missing or empty value gives `defaultValue` as text. A stored drive path
// ("C:\…") names nothing on this system and reads as empty (My Documents for the card-data
// backup folder). Empty text on a read error.
QString GetIniSetting(const QString& app, const QString& section, const QString& key,
                      const QVariant& defaultValue = QString());
// Return false when the file could not be written; callers other than the write test ignore it.
bool SaveIniSetting(const QString& app, const QString& section, const QString& key, const QVariant& value);
// Several keys of one section in one locked write: all of them are written, or none (false).
bool SaveIniSettings(const QString& app, const QString& section, const QList<QPair<QString, QString>>& values);
bool SaveIniSettingForUser(const QString& userPart, const QString& app, const QString& section,
                           const QString& key, const QVariant& value);
bool ClearIniSetting(const QString& app, const QString& section, const QString& key);
bool MarkSettingsFile();
bool IsSettingsFile(const QString& path);
bool IsPathSetting(const QString& app, const QString& section, const QString& key);
bool IsBackupDirSetting(const QString& app, const QString& section, const QString& key);

// ---- Write test of start-up ---------------------------------------------------------------
// Writes the time to Vantelo/Login/TEST, reads it back and empties it again. False when
// the settings cannot be written.
bool SettingsWriteTest();
QString SettingsWriteTestMessage();

// ---- One-time migration of the older registry settings -------------------------------------
// There is no registry here: the migration finds nothing and only marks itself done.
void MigrateRegistrySettings();
QString GetRegistryAppNames();
bool IsSettingMigrated();
void SetSettingMigrated();
void ReadRegistryValues(const QString& app, QStringList& apps, QStringList& sections, QStringList& keys);

// ---- Reading rules ------------------------------------------------------------------------
// Numbers are read with Val and rounded with RoundHalfEven (core/ValueConverters.h).
// number: the leading number rounded; nullopt when outside [lo, hi].
std::optional<qint64> ParseNumberRule(const QString& text, qint64 lo, qint64 hi);
// Boolean text: "True"/"False" in any case, or a number (not 0 is True); nullopt otherwise.
std::optional<bool> ParseBooleanText(const QString& text);
// integer text: the whole text must be a number; rounded; nullopt when not or out of range.
std::optional<qint64> ParseIntegerText(const QString& text, qint64 lo, qint64 hi);
// text: cut at the first NUL and trimmed of blanks (TrimNull).
QString CutAndTrim(const QString& text);

// A setting read by one rule. A value that cannot be parsed or does not fit the member
// gives the default instead of an error.
qint64 IniNumber(const QString& app, const QString& section, const QString& key, qint64 defaultValue,
                 qint64 lo = -2147483648LL, qint64 hi = 2147483647LL);
bool IniFlag(const QString& app, const QString& section, const QString& key, bool defaultValue);
bool IniBoolText(const QString& app, const QString& section, const QString& key, bool defaultValue);
qint64 IniIntegerText(const QString& app, const QString& section, const QString& key, qint64 defaultValue,
                      qint64 lo = -2147483648LL, qint64 hi = 2147483647LL);
QString IniText(const QString& app, const QString& section, const QString& key,
                const QString& defaultValue = QString());
