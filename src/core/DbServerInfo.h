#pragma once
// Facts about the database server and how full the database is, for the usage gauge of
// the import, backup and maintenance windows. Sizes are bytes.
#include <QString>
#include <array>

class DbConnection;
class QPainter;
class QRectF;
struct LoginInfo;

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
