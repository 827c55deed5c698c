/*
 * Fills the start-up part of GlobalConfig from files in the program folder, the related product's
 * INI file and the program's own settings. LoadStartupFlags() has to run before
 * LoadLoginSettings(), which reads the HostedServerMode and HostedServer it sets to choose where
 * the server and database names come from. Hosted-server values pass through DescrambleIniValue()
 * on the way in; the other INI values are taken as they are written.
 */
#include "core/StartupFlags.h"

#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "platform/Cp932.h"
#include "platform/IniFile.h"

#include <QFileInfo>

namespace {

const QString kVantelo = QStringLiteral("Vantelo");

// Existence is the whole test; what the file contains is not looked at.
bool inProgramFolder(const QString& name)
{
    return QFileInfo::exists(ProgramFolder() + u'/' + name);
}

} // namespace

QString RelatedProductIniPath()
{
    return CommonAppDataFolder() + QStringLiteral("/QUORBA/QUORBA.INI");
}

QString ReadIniValue(const QString& path, const QString& section, const QString& key, const QString& defaultValue)
{
    const auto v = IniFile(path).value(section, key, 255);
    // The default replaces a missing or empty value before trimming, so a value that TrimNull()
    // reduces to nothing comes back empty and not as the default.
    if (!v || v->isEmpty())
        return defaultValue;
    return TrimNull(*v);
}

void LoadStartupFlags(GlobalConfig& config)
{
    config.HouseScaleOn = inProgramFolder(QStringLiteral("DEBUGMAP.txt"));
    config.LoggerDllSwitches.DumpLoggerBin = inProgramFolder(QStringLiteral("DebugLoggerBin.txt"));
    config.WebMapLink = inProgramFolder(QStringLiteral("DebugGoogleMap.txt"));

    config.LoggerDllSwitches.LoggerDllPresent = inProgramFolder(QStringLiteral("LoggerSerial.dll"));
    // Finding the DLL does not switch it on; the two flags are separate.
    config.LoggerDllSwitches.UseLoggerDll = false;

    // Both are reset first, so a repeated call without the file leaves no earlier server behind.
    config.HostedServerMode = false;
    config.HostedServer = {};
    const QString hosted = ProgramFolder() + QStringLiteral("/MIRELKAsv.ini");
    if (QFileInfo::exists(hosted)) {
        config.HostedServerMode = true;
        const QString data = QStringLiteral("Data");
        config.HostedServer.Host = DescrambleIniValue(ReadIniValue(hosted, data, QStringLiteral("Data01"), QString()));
        config.HostedServer.Port = DescrambleIniValue(ReadIniValue(hosted, data, QStringLiteral("Data02"), QString()));
        config.HostedServer.DbName = DescrambleIniValue(ReadIniValue(hosted, data, QStringLiteral("Data03"), QString()));
    }

    config.RouteClickFlag = true;

    const QString quorba = RelatedProductIniPath();
    const QString install = QStringLiteral("Install");
    // Exactly 1 turns it on; 2 or -1 leave it off.
    config.UseTemporarilyStop = Val(ReadIniValue(quorba, install, QStringLiteral("UseTemporarilyStop"), "0")) == 1;
    bool ok = false;
    const qint16 bb = ToInteger(Val(ReadIniValue(quorba, install, QStringLiteral("BBMode"), "0")), &ok);
    // A number outside 16 bits, such as 40000, counts as 0.
    config.BBMode = ok ? bb : 0;

    config.BikeBands = false;
    config.BusinessBikeMode = IniFlag(kVantelo, QStringLiteral("10k"), QStringLiteral("10kSW"), false);

    // A value that is not a number keeps the default rather than stopping the start.
    const QString ts = QStringLiteral("TemporarilyStop");
    // The bounds passed are those of qint16 and have to match the cast.
    auto int16Setting = [&](const char* key, qint16 def) {
        return static_cast<qint16>(IniIntegerText(kVantelo, ts, QString::fromLatin1(key), def, -32768, 32767));
    };
    config.TemporarilyStopConfig.StopTime = int16Setting("StopTime", 2);
    config.TemporarilyStopConfig.StopCont = int16Setting("StopCont", 0);
    config.TemporarilyStopConfig.StopSpeed = int16Setting("StopSpeed", 0);
    config.TemporarilyStopConfig.Radius = int16Setting("Radius", 30);
    config.TemporarilyStopConfig.Angle = int16Setting("Angle", 20);
}

void LoadLoginSettings(GlobalConfig& config)
{
    LoginInfo& login = config.LoginInfo;
    const QString section = QStringLiteral("Login");
    login.ViewLogon = static_cast<quint8>(IniIntegerText(kVantelo, section, QStringLiteral("ViewLogon"), 1, 0, 255));
    if (config.HostedServerMode) {
        login.DBEngine = 0;
        // Builds SQL Server's address form, for example tcp:host,1433; without a usable port it
        // ends after the host.
        login.DSN = QStringLiteral("tcp:") + config.HostedServer.Host;
        // A port that is not a number is left out instead of abandoning the login.
        const auto port = ParseIntegerText(config.HostedServer.Port, -2147483648LL, 2147483647LL);
        if (port && *port > 0)
            login.DSN += u',' + QString::number(*port);
        login.DBN = config.HostedServer.DbName;
    } else {
        login.DBEngine = static_cast<int>(IniNumber(kVantelo, section, QStringLiteral("DBEngine"), 0));
        login.DSN = GetIniSetting(kVantelo, section, QStringLiteral("DSN"));
        login.DBN = GetIniSetting(kVantelo, section, QStringLiteral("DBN"));
    }
    // User and password come from the settings in both modes.
    login.UID = GetIniSetting(kVantelo, section, QStringLiteral("UID"));
    login.PWD = GetIniSetting(kVantelo, section, QStringLiteral("PWD"));
}

QString DescrambleIniValue(const QString& text)
{
    QString result;
    // k counts the groups from 1 and is also the amount taken off each: "073107" gives 73 - 1 = 72
    // and 107 - 2 = 105, which is "Hi". A shorter last group is still read.
    for (qsizetype k = 1; 3 * (k - 1) < text.size(); ++k) {
        const QString group = text.mid(3 * (k - 1), 3);
        qint64 n = 0;
        // Reading stops at the first character that is not a digit and keeps the number so far.
        for (QChar c : group) {
            if (c < u'0' || c > u'9')
                break;
            n = n * 10 + (c.unicode() - u'0');
        }
        n -= k;
        // The remainder keeps the sign in C++, so "000" in first place gives -1, and adding 256
        // makes it 255.
        n %= 256;
        if (n < 0)
            n += 256;
        // Codes above 127 are single bytes of the ANSI code page: half-width katakana
        // in A1..DF, the rest kept as their Latin-1 character.
        if (n >= 0xA1 && n <= 0xDF)
            result += FromCp932(QByteArray(1, static_cast<char>(n)));
        else
            result += QChar(static_cast<char16_t>(n));
    }
    return result;
}
