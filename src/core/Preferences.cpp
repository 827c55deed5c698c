/*
 * Fills the program's settings structures from database tables and ini settings, and falls back to
 * fixed values when the database gives nothing usable. The table readers build a copy and assign
 * it to the caller's structure only at the end; a value out of range throws NoFit, which the same
 * reader catches. A bad column therefore cannot leave a half-read mixture. The administrator
 * account is read without this scheme, since its values are plain text.
 */
#include "core/Preferences.h"

#include "core/DbConnection.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "core/StartupFlags.h"
#include "core/ValueConverters.h"

#include <QDir>
#include <optional>

namespace {

const QString kVantelo = QStringLiteral("Vantelo");

// A database value narrowed to a member's width; nullopt when it does not fit.
std::optional<qint64> fit(const QVariant& v, qint64 lo, qint64 hi)
{
    // Rounding comes before the range test: with an upper bound of 32767, 32767.4 is accepted as
    // 32767 and 32767.6 is refused.
    const double rounded = RoundHalfEven(NzNumber(v));
    if (rounded < static_cast<double>(lo) || rounded > static_cast<double>(hi))
        return std::nullopt;
    return static_cast<qint64>(rounded);
}

// Reads a row of the table into typed members; any value that does not fit throws this.
struct NoFit {};
// Throwing lets a reader list its columns without a test after each. Call it only inside a try
// block that catches NoFit.
qint64 need(const QVariant& v, qint64 lo, qint64 hi)
{
    const auto r = fit(v, lo, hi);
    if (!r)
        throw NoFit{};
    return *r;
}

// A stored drive path names nothing here; the folder would otherwise be created in the
// working folder under a name holding a colon and backslashes.
QString withoutDrivePath(const QString& path)
{
    // Looks only at the second and third characters: "D:\data" becomes empty, while "/srv/csv" is
    // returned as it is.
    if (path.size() >= 3 && path[1] == u':' && path[2] == u'\\')
        return QString();
    return path;
}

// The layouts are tried in order, so "2024/3/5" is left to the one without leading zeros. A text
// with a time of day loses the time; one that fits no layout gives an invalid date, which the
// caller must replace.
QDate parseDate(const QString& text)
{
    for (const char* format : {"yyyy/MM/dd", "yyyy/M/d", "yyyy-MM-dd", "yyyy/MM/dd hh:mm:ss"}) {
        const QDate d = QDate::fromString(text.trimmed(), QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    const QDateTime dt = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    return dt.date();
}

// Sets only the members listed here; the others, such as CsvFolder and DeadZoneRadius, keep what
// the caller passed in. MonCalc becomes true here, whereas a missing setting in a normal read
// gives false.
void preferenceFallback(PreferenceConfig& p)
{
    p.DeadZone = 15;
    p.SpeedLimit = 20;
    p.UnitTime = 2;
    p.IdleStart = 5;
    p.EcoLimit = 15;
    p.WaveLikeLimitHigh = 1;
    p.SpdDist8 = false;
    p.CsvType = 0;
    p.NaviFlg = false;
    p.MonCalc = true;
}

// The two id lists pair up by index, as DetectLoggerComPort expects. LoggerKind is not touched, so
// a kind set earlier survives a reset to the defaults.
void gpsLoggerDefaults(GpsLoggerConfig& g)
{
    g.LoggerComPort = 0;
    g.LoggerVidList = {QStringLiteral("0E8D"), QStringLiteral("10C4")};
    g.LoggerPidList = {QStringLiteral("3329"), QStringLiteral("EA60")};
    g.RegFormat = 0x6103F;
    g.OverSpeed = 100;
    g.OverTime = 1;
    g.IdlingSpeed = 3;
    g.IdlingTime = 300;
    g.AccSpeed = 20;
    g.AccTime = 2;
    g.DecSpeed = 20;
    g.DecTime = 2;
}

} // namespace

// A failed query answers false, just like a missing table. The schema is not part of the
// condition, so a table of that name in any schema the query can see counts.
bool TableExists(DbConnection& db, const char* table)
{
    const QString name = QString::fromLatin1(table);
    bool ok = false;
    QVariant v;
    if (db.engine() == DbEngine::PostgreSql) {
        // PostgreSQL folds unquoted names to lower case, so the catalogue holds the table name
        // that way.
        v = db.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                     "WHERE table_catalog = current_database() AND table_name = ?"),
                      {name.toLower()}, &ok);
    } else {
        v = db.scalar(QStringLiteral("SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = ?"),
                      {name}, &ok);
    }
    return ok && NzNumber(v) > 0;
}

void ReadPreferenceConfig(PreferenceConfig& prefs, DbConnection& db, int dbEngine)
{
    try {
        DbReader r = db.query(QStringLiteral("SELECT * FROM Preference"));
        // A failed query and an empty table are treated alike, and the ini settings below are then
        // not read either.
        if (!r.ok() || !r.next()) {
            preferenceFallback(prefs);
            return;
        }
        // Starting from the caller's values keeps the members that no line below sets.
        PreferenceConfig p = prefs;
        p.DeadZone = static_cast<qint16>(need(r.value(QStringLiteral("DeadZone")), -32768, 32767));
        // LIMIT is a reserved word in PostgreSQL, so the column has another name there.
        const QVariant limit = r.value(dbEngine == 1 ? QStringLiteral("SpeedLimit") : QStringLiteral("Limit"));
        p.SpeedLimit = static_cast<qint16>(need(limit, -32768, 32767));
        // A stored 0 or negative limit becomes 30, not the 20 used when there is no row at all.
        if (p.SpeedLimit < 1)
            p.SpeedLimit = 30;
        p.UnitTime = static_cast<qint16>(need(r.value(QStringLiteral("UnitTime")), -32768, 32767));
        p.IdleStart = static_cast<qint16>(need(r.value(QStringLiteral("IdleStart")), -32768, 32767));
        // Held to the 16-bit range although the member is wider: 40000 sends the whole read to the
        // fallback.
        p.EcoLimit = static_cast<qint32>(need(r.value(QStringLiteral("EcoLimit")), -32768, 32767));
        p.WaveLikeLimitHigh = static_cast<qint16>(need(r.value(QStringLiteral("WaveLikeLimitHigh")), -32768, 32767));
        r.close();

        // The related product's values: one that cannot be read keeps its default.
        const QString ini = RelatedProductIniPath();
        const QString config = QStringLiteral("Config");
        auto iniValue = [&](const char* key, const QString& def) {
            return ReadIniValue(ini, config, QString::fromLatin1(key), def);
        };
        const QDate date = parseDate(iniValue("SpdDist8Date", QStringLiteral("1900/01/01")));
        p.SpdDist8Date = date.isValid() ? date : QDate(1900, 1, 1);
        p.SpdDist8 = ParseBooleanText(iniValue("SpdDist8", QStringLiteral("0"))).value_or(false);
        p.CsvType = static_cast<qint32>(ParseIntegerText(iniValue("CsvType", QStringLiteral("0")),
                                                         -2147483648LL, 2147483647LL).value_or(0));
        // The default is itself a drive path, so a missing setting ends as an empty folder and no
        // directory is made below.
        p.CsvFolder = withoutDrivePath(TrimNull(iniValue("CsvFolder", QStringLiteral("C:\\QUORBACSV"))));
        if (p.CsvType > 0 && !p.CsvFolder.isEmpty())
            QDir().mkpath(p.CsvFolder);
        p.IconType = static_cast<qint32>(ParseIntegerText(iniValue("IconType", QStringLiteral("0")),
                                                          -2147483648LL, 2147483647LL).value_or(0));
        // The range is the member's own: 256 gives 0 through the default, not through wrapping.
        // Unlike a bad table column, a bad ini value costs only itself.
        p.MileConvert = static_cast<quint8>(ParseIntegerText(iniValue("MileConvert", QStringLiteral("0")), 0, 255).value_or(0));

        p.NaviFlg = IniFlag(kVantelo, QStringLiteral("FlashData"), QStringLiteral("NaviFlg"), false);
        const QString login = QStringLiteral("Login");
        p.MonCalc = IniBoolText(kVantelo, login, QStringLiteral("MonCalc"), false);
        p.OptLimit = IniBoolText(kVantelo, login, QStringLiteral("OptLimit"), false);
        p.DeadZoneRadius = static_cast<qint32>(IniIntegerText(kVantelo, login, QStringLiteral("DeadZoneRadius"), 500));
        p.HihyoukaCircle = static_cast<qint32>(IniIntegerText(kVantelo, login, QStringLiteral("HihyoukaCircle"), 0));
        prefs = p;
    } catch (const NoFit&) {
        preferenceFallback(prefs);
    }
}

void ReadGpsLoggerConfig(GpsLoggerConfig& logger, DbConnection& db, bool gpsToolMode)
{
    // Set first, so that each early return below leaves a complete set of values.
    gpsLoggerDefaults(logger);
    if (gpsToolMode)
        return;
    try {
        // A missing table or an empty one is an ordinary case and keeps the defaults. A query that
        // fails on an existing table goes to the catch block, which also resets LoggerKind.
        if (!TableExists(db, "GpsPreference"))
            return;
        DbReader r = db.query(QStringLiteral("SELECT * FROM GpsPreference"));
        if (!r.ok())
            throw NoFit{};
        if (!r.next())
            return;
        GpsLoggerConfig g = logger;
        const QString reg = NzText(r.value(QStringLiteral("RegFormat"))).trimmed();
        // A blank format in an existing row means 0; the default format stays only when no row is
        // read.
        if (reg.isEmpty()) {
            g.RegFormat = 0;
        } else {
            bool ok = false;
            // Parsed as unsigned hexadecimal so that all 32 bits can be used: "80000000" is
            // accepted here, while a signed parse would refuse it.
            const uint bits = reg.toUInt(&ok, 16);
            if (!ok)
                throw NoFit{};
            g.RegFormat = static_cast<qint32>(bits);
        }
        g.OverSpeed = static_cast<quint8>(need(r.value(QStringLiteral("OverSpeed")), 0, 255));
        g.OverTime = static_cast<qint16>(need(r.value(QStringLiteral("OverTime")), -32768, 32767));
        g.IdlingSpeed = static_cast<quint8>(need(r.value(QStringLiteral("IdlingSpeed")), 0, 255));
        g.IdlingTime = static_cast<qint16>(need(r.value(QStringLiteral("IdlingTime")), -32768, 32767));
        g.AccSpeed = static_cast<quint8>(need(r.value(QStringLiteral("AccSpeed")), 0, 255));
        g.AccTime = static_cast<qint16>(need(r.value(QStringLiteral("AccTime")), -32768, 32767));
        g.DecSpeed = static_cast<quint8>(need(r.value(QStringLiteral("DecSpeed")), 0, 255));
        g.DecTime = static_cast<qint16>(need(r.value(QStringLiteral("DecTime")), -32768, 32767));
        logger = g;
    } catch (const NoFit&) {
        gpsLoggerDefaults(logger);
        logger.LoggerVidList[0] = QStringLiteral("0E8D");
        logger.LoggerPidList[0] = QStringLiteral("3329");
        logger.LoggerKind = 0;
    }
}

// Without HasCompany, or with an empty table, the ids stay as the caller passed them. After a
// failed query or a value out of range, ID and EID become 0 while BID and SID keep their values.
void ReadCompanyIds(CompanyIds& ids, DbConnection& db, const FeatureFlags& flags)
{
    if (!flags.HasCompany)
        return;
    try {
        DbReader r = db.query(QStringLiteral("SELECT * FROM Company"));
        if (!r.ok())
            throw NoFit{};
        if (!r.next())
            return;
        const qint64 lo = -2147483648LL, hi = 2147483647LL;
        CompanyIds c = ids;
        c.ID = static_cast<qint32>(need(r.value(QStringLiteral("ID")), lo, hi));
        c.EID = static_cast<qint32>(need(r.value(QStringLiteral("EID")), lo, hi));
        // Only databases with this flag are asked for the two further ids; otherwise the copy
        // carries the caller's values through.
        if (flags.HasLevelFive) {
            c.BID = static_cast<qint32>(need(r.value(QStringLiteral("BID")), lo, hi));
            c.SID = static_cast<qint32>(need(r.value(QStringLiteral("SID")), lo, hi));
        }
        ids = c;
    } catch (const NoFit&) {
        ids.ID = 0;
        ids.EID = 0;
    }
}

// SupportFlag comes from the settings whichever way the account is found. Exists tells the caller
// whether the account was read from the Drivers row with ID -1.
void ReadAdminAccount(AdminAccount& account, DbConnection& db)
{
    account.SupportFlag = IniBoolText(kVantelo, QStringLiteral("Login"), QStringLiteral("Halcyra"), false);
    DbReader r = db.query(QStringLiteral("SELECT QUIVeID,QUIVePW FROM Drivers WHERE ID=-1"));
    if (r.ok() && r.next()) {
        account.ID = NzText(r.value(0));
        account.Password = NzText(r.value(1));
        account.Exists = true;
        return;
    }
    // No row, or the table could not be read: the built-in account, so that the
    // administrator can always log on.
    account.ID = QStringLiteral("qelto");
    account.Password = QStringLiteral("qelto");
    account.Exists = false;
}
