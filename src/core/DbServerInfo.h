#pragma once
// Facts about the database server and how full the database is, for the usage gauge of
// the import, backup and maintenance windows. Sizes are bytes.
#include "core/DbConnection.h"

#include <QString>
#include <QVariant>
#include <array>


// A folder setting (backups, photos, consulting data).
struct BackupConfig {
    bool Enable = false;
    QString Dir;
    int BackupMode = 0;
    int BackupComp = 0;
    QString DirEx;
};

struct DbServerInfo {
    QString ServerName;        // what SQL Server calls itself; empty on PostgreSQL
    QString ComputerName;      // this computer
    bool IsLocalServer = false;
    QString IpAddress;         // this computer's IPv4 address
    QString VersionText;       // first line of the version banner
    QString EditionText;       // SQL Server edition; empty on PostgreSQL
    int MajorVersion = 0;
    double SizeLimit = 0;      // largest database the edition allows; 0 for none
    QString DataFilePath;      // first data file (SQL Server) or data directory (PostgreSQL)
    QString DatabaseName;
    double DiskTotal = 0;      // bytes of the drive holding DataFilePath; -1 unknown or remote
    double UsageThreshold = 0; // free space that should stay available; 0 when remote
    BackupConfig Backup;
    double TotalSize = 0;      // bytes of the database files
    double UsedSize = 0;       // used bytes of the database files
};

// ---- Gathering the facts ------------------------------------------------------------------

// Fills every member except TotalSize and UsedSize. Each step answers with its fallback when
// its statement fails, so a failing step never leaves the others unread.
void LoadDbServerInfo(DbConnection& db, DbServerInfo& info);

// The server's major version (0 on failure); on SQL Server it also keeps the version's parts,
// which tell the edition.
int GetServerMajorVersion(DbConnection& db);
// Sets ComputerName and IsLocalServer; the name SQL Server gives itself (empty on PostgreSQL).
QString GetServerName(DbConnection& db, DbServerInfo& info);
// First line of the version banner; "SQL Server" on failure.
QString GetServerVersionText(DbConnection& db);
// Sets EditionText and SizeLimit (both empty/0 on PostgreSQL).
void GetServerEdition(DbConnection& db, DbServerInfo& info);
QString GetDataFilePath(DbConnection& db);
QString GetDatabaseName(DbConnection& db);
double GetUsageThreshold(const DbServerInfo& info);
// Bytes of the volume holding DataFilePath: kind 0 total, 1 free; -1 when the server is not on
// this computer, the path names no readable volume, or the kind is unknown.
double GetDiskSpace(const DbServerInfo& info, int kind);

// Sets TotalSize and UsedSize from the server (both 0 when the statement fails).
void GetDbFileStats(DbConnection& db, DbServerInfo& info);
// The size the usage bar stands for, and its used part; -1 when they cannot be known.
double GetDbCapacity(const DbServerInfo& info);
double GetDbUsedSpace(const DbServerInfo& info);
// The same with the free bytes of the data volume given (-1: unknown).
double DbCapacityWithFree(const DbServerInfo& info, double freeBytes);
double DbUsedSpaceWithFree(const DbServerInfo& info, double freeBytes);

// ---- Pieces that decide from what the server answered -------------------------------------

enum class ServerFact { MajorVersion, ServerName, VersionBanner, Edition, DataFile, DatabaseName, FileSizes };
// The statement that reads a fact; empty where the engine has none.
QString ServerFactSql(ServerFact fact, DbEngine engine, int majorVersion);
// False when the host part of a (named-instance) server name is another computer.
bool ServerIsOnComputer(const QString& serverName, const QString& computerName);
// Edition and size limit from SERVERPROPERTY('Edition') and ('EngineEdition') (version 8 on),
// or from the version banner (before 8).
void ApplyServerEdition(DbServerInfo& info, const QVariant& edition, const QVariant& engineEdition,
                        const std::array<int, 4>& versionParts);
void ApplyServerEditionFromBanner(DbServerInfo& info, const QString& banner);
// Parts of a dotted version text, rounded to whole numbers; missing parts are 0.
std::array<int, 4> ParseVersionParts(const QString& text);
