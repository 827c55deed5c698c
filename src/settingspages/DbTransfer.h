#pragma once
// The database export and import, the emptying jobs, the backup file and the purge of old
// trips, without their windows. An export is a folder of one binary COPY file per table
// (T.data), the identity counters "Sequences.txt", the description file "BackupInfo.txt" that
// marks it complete, and optionally the one password-protected 7z archive "DBBackup" in place
// of the loose files. An older export without the counters file still imports.
//
// Every job either completes or leaves the database as it was: the export reads every table in
// one REPEATABLE READ transaction, the import checks every file before it empties anything and
// then empties and loads in one transaction, the deletions and the purge run in one transaction.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class DbConnection;

// Where the program's connection leads, for the connection and the programs beside it.
struct PgEndpoint {
    QString Host;       // host name, address or socket folder; empty: libpq's default
    int Port = 0;       // 0: libpq's default
    QString Database;
    QString User;
    QString Password;   // handed over in PGPASSWORD or as a connection value, never on a command line
    // When the server started, as the program's own connection read it: a second connection
    // that reaches a server started at another moment reaches another server, and is refused.
    QString ServerStarted;
};
// The host (or socket folder) and port of the program's own connection settings: the
// connection string's values, else its data source's in odbc.ini (psqlODBC's keys), the port
// 5432 when neither gives one, as the driver does.
void EndpointFromConnectionString(const QString& connectionString, PgEndpoint& out);
// The endpoint of the open connection: host and port from its settings (the server cannot
// tell its address over a Unix socket), database and user as the server names them.
bool ReadPgEndpoint(DbConnection& db, const QString& password, PgEndpoint& out, QString* error = nullptr);
// Whether a second connection to the endpoint opens ("can the bulk copy start").
bool TestPgEndpoint(const PgEndpoint& endpoint, QString* error = nullptr);

// SQL Server's bulk-copy command line of one table, as the system passed it to bcp.
QString BcpCommandLine(const QString& database, const QString& table, bool exportJob, const QString& dataFolder,
                       const QString& uid, const QString& pwd, const QString& serverName,
                       const QString& extraImportOptions = QString());
// SQL Server's backup statement of the classic model.
QString SqlServerBackupSql(const QString& database, const QString& file);

// The tables the system has always exported, in their order (19 to 21).
QStringList ClassicExportTables(bool hasHighwayDistance, bool hasSupplyFuel);
// Every table of `schemaTables` (any case): the classic ones first in their order, then the
// others by name, each in the system's spelling where it is known.
QStringList ExportTableList(const QStringList& schemaTables);
// The tables of the database's own schema.
QStringList SchemaTables(DbConnection& db);

constexpr auto kBackupInfoFile = "BackupInfo.txt";
// One line per identity or serial column: table, column and the next value its sequence would
// issue ("General,ID,105"), so that an import never hands out an ID the source already used,
// even one whose rows were deleted.
constexpr auto kSequenceFile = "Sequences.txt";
constexpr auto kArchiveName = "DBBackup";

// Progress of a job: the message the spinner repeats, and the bar (step of total).
struct JobProgress {
    std::function<void(const QString& message)> Message;
    std::function<void(int step, int total)> Bar;
    void message(const QString& m) const
    {
        if (Message)
            Message(m);
    }
    void bar(int step, int total) const
    {
        if (Bar)
            Bar(step, total);
    }
};

// The outcome of a job: its message box text (the system's wording) and whether it completed.
struct JobResult {
    bool Ok = false;
    QString Message;
    QString Reason;   // what failed, for the log and the message's second line
};

// Writes the export of `tables` into `folder`; with `pack` the loose files become "DBBackup"
// once the archive lists them all. `jobName` is "エクスポート" or "バックアップ".
JobResult ExportDatabase(const PgEndpoint& endpoint, const QStringList& tables, const QString& folder, bool pack,
                         const QDateTime& now, const QString& jobName, const JobProgress& progress = {});

// What an export folder holds: loose (the description file present), packed (only "DBBackup"),
// or nothing importable.
enum class ExportForm { None, Loose, Packed };
struct ExportFolderInfo {
    ExportForm Form = ExportForm::None;
    QString ExportDate;   // first field of the description file
};
// Looks at the folder; a packed export's description file is unpacked into `tempFolder`.
ExportFolderInfo CheckExportData(const QString& folder, const QString& tempFolder);

// Loads an export into the database in place of every table of `tables`. `stopImportServer`
// runs once every file has passed its check, before anything is emptied.
JobResult ImportDatabase(const PgEndpoint& endpoint, const QStringList& tables, const QString& folder,
                         const QString& tempFolder, const std::function<void()>& stopImportServer,
                         const JobProgress& progress = {});

// Empties every table of `tables` ("全削除").
JobResult DeleteAllTables(DbConnection& db, const QStringList& tables);

// Deletes every trip that started before `cutoff` (every trip when it is not valid) with its rows
// in every per-trip table; delivery entries are detached (GeneralID 0). `tripCount` receives how
// many trips went. `jobTitle` words the failure: the purge's "データ削除に失敗しました。" or the
// export window's "削除中に、エラーが発生しました。".
JobResult PurgeTrips(DbConnection& db, const QDateTime& cutoff, int* tripCount = nullptr,
                     const JobProgress& progress = {});
// The tables the purge deletes from, in order, among those that exist (General last).
QStringList PurgeCascade(DbConnection& db);
// "yyyy/MM/01 00:00:00" of the month picked: the first instant that is kept.
QDateTime PurgeCutoff(const QDate& picked);

// The backup file name: database, "_", yyyyMMddhhmmss, ".bkf".
QString BackupFileName(const QString& database, const QDateTime& now);
// Dumps the database into `folder` with pg_dump's custom format under a temporary name, checks
// it with pg_restore --list and only then gives it its name, so that a dump cut off by any
// means never lies there as a backup; a failure removes the partial file.
JobResult BackupDatabaseFile(const PgEndpoint& endpoint, const QString& folder, const QDateTime& now,
                             QString* filePath = nullptr, const JobProgress& progress = {});
// The dump and list programs ("pg_dump", "pg_restore" on the PATH unless set; for tests).
void SetPgDumpProgram(const QString& program);
void SetPgRestoreProgram(const QString& program);

// The disk information panel of the two database windows.
struct DiskPanel {
    QString TotalCaption, UsedCaption, PercentCaption;
    QString Total, Used, Percent;
    bool PercentVisible = false;
    bool Alert = false;
};
DiskPanel DiskPanelFigures(bool isLocal, double sizeLimit, double capacity, double used, double freeSpaceLimit);
