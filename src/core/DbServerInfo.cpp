/*
 * Asks the connected server for a fixed set of facts, stores the answers in a DbServerInfo and
 * works out from the sizes what the usage gauge shows. ServerFactSql picks the statement by engine
 * and version, the Get functions run it, and the Apply and Parse functions interpret the answer
 * without touching the connection. LoadDbServerInfo calls them in an order where later steps read
 * what earlier ones stored. GetDbFileStats runs separately and, on PostgreSQL, needs DatabaseName
 * filled first.
 */
#include "core/DbServerInfo.h"

#include "core/DatabaseServices.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QStorageInfo>
#include <cmath>

namespace {

// One array for the whole process, not one per connection: GetServerMajorVersion writes it and
// GetServerEdition reads it, so asking another server's version in between would replace the
// parts.
std::array<int, 4>& versionParts()
{
    static std::array<int, 4> parts{0, 0, 0, 0};
    return parts;
}

QString localIpAddress()
{
    // The first match in Qt's order wins, so a computer with several network cards reports just
    // one of its addresses.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return QStringLiteral("127.0.0.1");
}

// First column of the first row, or an invalid value (with *ok false on failure).
QVariant firstValue(DbConnection& db, const QString& sql, bool* ok, const QVariantList& params = {})
{
    DbReader r = db.query(sql, params);
    *ok = r.ok();
    // Stays invalid when the statement succeeds but returns no row; *ok is still true then, since
    // it speaks for the statement and not for the value.
    QVariant v;
    if (r.ok() && r.next())
        v = r.value(0);
    CloseRecordset(r);
    return v;
}

constexpr double GiB = 1024.0 * 1024.0 * 1024.0;

} // namespace

// majorVersion matters only for ServerName and Edition on SQL Server, which is why callers asking
// for other facts pass 0. GetServerName and GetServerEdition return before sending the empty
// PostgreSQL text.
QString ServerFactSql(ServerFact fact, DbEngine engine, int majorVersion)
{
    const bool pg = engine == DbEngine::PostgreSql;
    switch (fact) {
    case ServerFact::MajorVersion:
        return pg ? QStringLiteral("SELECT setting FROM pg_settings WHERE name='server_version'")
                  : QStringLiteral("sp_server_info 500");
    case ServerFact::ServerName:
        if (pg)
            return QString();
        return majorVersion >= 8 ? QStringLiteral("SELECT SERVERPROPERTY('ServerName')") : QStringLiteral("SELECT @@SERVERNAME");
    case ServerFact::VersionBanner:
        return pg ? QStringLiteral("SELECT VERSION()") : QStringLiteral("SELECT @@VERSION");
    case ServerFact::Edition:
        if (pg)
            return QString();
        // Two columns from version 8 on, one before. GetServerEdition tests the same boundary
        // before it reads column 1, so both places must change together.
        return majorVersion >= 8 ? QStringLiteral("SELECT SERVERPROPERTY('Edition'),SERVERPROPERTY('EngineEdition')")
                                 : QStringLiteral("SELECT @@VERSION");
    case ServerFact::DataFile:
        return pg ? QStringLiteral("SELECT setting FROM pg_settings WHERE name='data_directory'")
                  : QStringLiteral("SELECT filename from sysfiles");
    case ServerFact::DatabaseName:
        return pg ? QStringLiteral("SELECT current_database()") : QStringLiteral("SELECT DB_NAME()");
    case ServerFact::FileSizes:
        // The database name travels as a parameter, never inside the text.
        return pg ? QStringLiteral("SELECT * FROM pg_database_size(?)") : QStringLiteral("DBCC showfilestats");
    }
    return QString();
}

std::array<int, 4> ParseVersionParts(const QString& text)
{
    std::array<int, 4> parts{0, 0, 0, 0};
    const QStringList pieces = text.split(QLatin1Char('.'));
    // Pieces after the fourth are ignored: "10.50.1600.1" gives {10, 50, 1600, 1} and "15.4" gives
    // {15, 4, 0, 0}.
    for (int i = 0; i < 4 && i < pieces.size(); ++i)
        parts[i] = ToLong(Val(pieces[i]));
    return parts;
}

int GetServerMajorVersion(DbConnection& db)
{
    // Cleared before the query, so a failure cannot leave the parts of a server asked earlier. On
    // PostgreSQL they stay zero, as only the major number is returned.
    versionParts() = {0, 0, 0, 0};
    const bool pg = db.engine() == DbEngine::PostgreSql;
    DbReader r = db.query(ServerFactSql(ServerFact::MajorVersion, db.engine(), 0));
    if (!r.ok())
        return 0;
    QString text;
    if (r.next())
        text = NzText(r.value(pg ? QStringLiteral("setting") : QStringLiteral("attribute_value")));
    CloseRecordset(r);
    const std::array<int, 4> parts = ParseVersionParts(text);
    if (!pg)
        versionParts() = parts;
    return parts[0];
}

bool ServerIsOnComputer(const QString& serverName, const QString& computerName)
{
    if (serverName.isEmpty())
        return true;
    // Only the part before the backslash names the computer: "PC1\SALES" is compared as "PC1". The
    // comparison is case-sensitive.
    const QString host = serverName.section(QLatin1Char('\\'), 0, 0).trimmed();
    return host == computerName;
}

QString GetServerName(DbConnection& db, DbServerInfo& info)
{
    // The server counts as local until a name it returns shows another host, so PostgreSQL and a
    // failed statement both leave this true.
    info.IsLocalServer = true;
    info.ComputerName = QHostInfo::localHostName();
    if (db.engine() == DbEngine::PostgreSql)
        return QString();
    DbReader r = db.query(ServerFactSql(ServerFact::ServerName, db.engine(), info.MajorVersion));
    if (!r.ok() || !r.next())
        return QString();
    const QString name = TrimNull(r.value(0).toString());
    CloseRecordset(r);
    if (!ServerIsOnComputer(name, info.ComputerName))
        info.IsLocalServer = false;
    return name;
}

QString GetServerVersionText(DbConnection& db)
{
    bool ok = false;
    const QVariant v = firstValue(db, ServerFactSql(ServerFact::VersionBanner, db.engine(), 0), &ok);
    if (!ok)
        return QStringLiteral("SQL Server");
    // A banner without the line break and tab comes back whole, because split always yields at
    // least one piece.
    return NzText(v).split(QStringLiteral("\n\t")).first().trimmed();
}

void ApplyServerEditionFromBanner(DbServerInfo& info, const QString& banner)
{
    for (const QString& line : banner.split(QStringLiteral("\n\t"))) {
        const qsizetype at = line.indexOf(QStringLiteral("Edition"));
        // Keeps the words before "Edition" and drops the rest of the line: "Standard Edition on
        // Windows" becomes "Standard Edition". Without such a line EditionText keeps its value,
        // which GetServerEdition has already cleared.
        if (at >= 0) {
            info.EditionText = line.left(at).trimmed() + QStringLiteral(" Edition");
            return;
        }
    }
}

void ApplyServerEdition(DbServerInfo& info, const QVariant& edition, const QVariant& engineEdition,
                        const std::array<int, 4>& parts)
{
    info.EditionText = edition.isNull() ? QString() : NzText(edition).trimmed();
    // The engine edition arrives as a number or its decimal text, depending on the driver.
    const qint64 kind = edition.isNull() ? 0 : NzInteger(engineEdition);
    // Kinds other than 1 and 4 leave SizeLimit as it was, which is 0 (no limit) when called from
    // GetServerEdition. A null edition is treated as kind 0.
    if (kind == 1) {
        if (info.EditionText.section(QLatin1Char(' '), 0, 0).toUpper() == QLatin1String("DESKTOP"))
            info.SizeLimit = 2.0 * GiB;
    } else if (kind == 4) {
        info.SizeLimit = 4.0 * GiB;
        // The higher limit starts at version 10.50: parts {10, 0} stay at 4 GiB, while {10, 50}
        // and {11, 0} get 10 GiB. All-zero parts, as when the version was never read, also stay at
        // 4 GiB.
        if (parts[0] > 10 || (parts[0] == 10 && parts[1] >= 50))
            info.SizeLimit = 10.0 * GiB;
    }
}

void GetServerEdition(DbConnection& db, DbServerInfo& info)
{
    info.EditionText.clear();
    info.SizeLimit = 0;
    if (db.engine() == DbEngine::PostgreSql)
        return;
    DbReader r = db.query(ServerFactSql(ServerFact::Edition, db.engine(), info.MajorVersion));
    if (!r.ok() || !r.next())
        return;
    // Relies on info.MajorVersion already being set; the banner branch fills only the text and
    // leaves SizeLimit at 0.
    if (info.MajorVersion < 8)
        ApplyServerEditionFromBanner(info, NzText(r.value(0)));
    else
        ApplyServerEdition(info, r.value(0), r.value(1), versionParts());
    CloseRecordset(r);
}

QString GetDataFilePath(DbConnection& db)
{
    bool ok = false;
    return NzText(firstValue(db, ServerFactSql(ServerFact::DataFile, db.engine(), 0), &ok));
}

QString GetDatabaseName(DbConnection& db)
{
    bool ok = false;
    return NzText(firstValue(db, ServerFactSql(ServerFact::DatabaseName, db.engine(), 0), &ok)).trimmed();
}

double GetUsageThreshold(const DbServerInfo& info)
{
    if (!info.IsLocalServer)
        return 0;
    // An edition limit takes precedence over the disk: a 10 GiB limit gives 2.5 GiB. Without a
    // limit, an 8 GiB disk gives 2 GiB and a 500 GiB disk gives the fixed 5 GiB.
    if (info.SizeLimit > 0)
        return info.SizeLimit * 0.25;
    if (info.DiskTotal <= 10.0 * GiB)
        return info.DiskTotal * 0.25;
    return 5.0 * GiB;
}

double GetDiskSpace(const DbServerInfo& info, int kind)
{
    // IsLocalServer and DataFilePath must be filled before this call, or the answer is -1.
    if (!info.IsLocalServer || (kind != 0 && kind != 1) || info.DataFilePath.isEmpty())
        return -1;
    // A Windows path of a remote server's file names nothing here.
    static const QRegularExpression drive(QStringLiteral(R"(^[A-Za-z]:)"));
    if (drive.match(info.DataFilePath).hasMatch())
        return -1;
    const QStorageInfo storage(info.DataFilePath);
    if (!storage.isValid() || !storage.isReady())
        return -1;
    return kind == 0 ? double(storage.bytesTotal()) : double(storage.bytesFree());
}

void LoadDbServerInfo(DbConnection& db, DbServerInfo& info)
{
    info.IpAddress = localIpAddress();
    // The order matters from here on: the version selects the name and edition statements, the
    // name decides IsLocalServer, and the disk size needs both that flag and the data file path.
    // The threshold comes last because it reads SizeLimit and DiskTotal.
    info.MajorVersion = GetServerMajorVersion(db);
    info.ServerName = GetServerName(db, info);
    info.VersionText = GetServerVersionText(db);
    GetServerEdition(db, info);
    info.DataFilePath = GetDataFilePath(db);
    info.DatabaseName = GetDatabaseName(db);
    info.DiskTotal = GetDiskSpace(info, 0);
    info.UsageThreshold = GetUsageThreshold(info);

    // These settings do not go through db, so they are read even when every statement above has
    // failed.
    const QString app = QStringLiteral("Vantelo");
    const QString section = QStringLiteral("DB");
    info.Backup.Enable = Val(GetIniSetting(app, section, QStringLiteral("ENABLE"), QStringLiteral("False"))) != 0;
    info.Backup.Dir = GetIniSetting(app, section, QStringLiteral("DIR"), MyDocumentsFolder());
    info.Backup.BackupMode = ToLong(Val(GetIniSetting(app, section, QStringLiteral("DBBackupMode"), 0)));
    info.Backup.BackupComp = ToLong(Val(GetIniSetting(app, section, QStringLiteral("DBBackupComp"), 1)));
    info.Backup.DirEx = GetIniSetting(app, section, QStringLiteral("DIRex"), MyDocumentsFolder());
}

void GetDbFileStats(DbConnection& db, DbServerInfo& info)
{
    info.TotalSize = 0;
    info.UsedSize = 0;
    const bool pg = db.engine() == DbEngine::PostgreSql;
    DbReader r = pg ? db.query(ServerFactSql(ServerFact::FileSizes, db.engine(), 0), {info.DatabaseName})
                    : db.query(ServerFactSql(ServerFact::FileSizes, db.engine(), 0));
    if (!r.ok() || !r.next())
        return;
    if (pg) {
        info.TotalSize = NzNumber(r.value(QStringLiteral("pg_database_size")));
        // PostgreSQL reports one size, so no unused space inside the files is counted.
        info.UsedSize = info.TotalSize;
    } else {
        // Counts are in extents of 64 KiB: 160 extents make 10,485,760 bytes, or 10 MiB.
        info.TotalSize = NzNumber(r.value(QStringLiteral("TotalExtents"))) * 64 * 1024;
        info.UsedSize = NzNumber(r.value(QStringLiteral("UsedExtents"))) * 64 * 1024;
    }
    CloseRecordset(r);
}

double DbCapacityWithFree(const DbServerInfo& info, double freeBytes)
{
    if (!info.IsLocalServer)
        return info.TotalSize;
    if (info.SizeLimit > 0) {
        if (freeBytes < 0)
            return -1;   // the drive could not be measured
        // The files can grow until the drive is full or the edition limit is reached, whichever
        // comes first. With 2 GiB of files and a 10 GiB limit, 3 GiB free gives 5 GiB, and 20 GiB
        // free gives 10 GiB.
        const double s = freeBytes + info.TotalSize;
        return s < info.SizeLimit ? s : info.SizeLimit;
    }
    return info.DiskTotal;
}

double DbUsedSpaceWithFree(const DbServerInfo& info, double freeBytes)
{
    if (info.IsLocalServer && info.SizeLimit <= 0) {
        if (info.DiskTotal < 0 || freeBytes < 0)
            return -1;
        // Here the gauge stands for the whole drive, matching the DiskTotal capacity, and unused
        // space inside the database files counts as available. A 100 GiB drive with 40 GiB free
        // and 10 GiB of files, 6 GiB of them used, gives 100 - 40 - 4 = 56 GiB.
        return info.DiskTotal - freeBytes - (info.TotalSize - info.UsedSize);
    }
    return info.UsedSize;
}

double GetDbCapacity(const DbServerInfo& info)
{
    // The drive is measured only where the free bytes are used; the 0 passed otherwise is never
    // read. GetDbUsedSpace has the opposite SizeLimit test, so for a local server just one of the
    // two measures it.
    return DbCapacityWithFree(info, info.IsLocalServer && info.SizeLimit > 0 ? GetDiskSpace(info, 1) : 0);
}

double GetDbUsedSpace(const DbServerInfo& info)
{
    return DbUsedSpaceWithFree(info, info.IsLocalServer && info.SizeLimit <= 0 ? GetDiskSpace(info, 1) : 0);
}
