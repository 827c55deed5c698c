#pragma once
// The shape of an export: a folder of one binary COPY file per table (T.data), the columns each
// file holds "Columns.txt", the identity counters "Sequences.txt", the description file
// "BackupInfo.txt" that marks it complete, and optionally the one password-protected 7z archive
// "DBBackup" in place of the loose files. An older export without the counters or the columns
// file still imports. Also the tables an export holds.
#include <QString>
#include <QStringList>

class DbConnection;

constexpr auto kBackupInfoFile = "BackupInfo.txt";
// One line per identity or serial column: table, column and the next value its sequence would
// issue ("General,ID,105"), so that an import never hands out an ID the source already used,
// even one whose rows were deleted.
constexpr auto kSequenceFile = "Sequences.txt";
// One line per table: the table and the columns its data file holds, in their order
// ("OpData,GeneralID,Page,…"), so that an import loads them by name into a database whose table
// has its columns in another order or has more of them (a column added since, as OpData.Holes).
constexpr auto kColumnFile = "Columns.txt";
constexpr auto kArchiveName = "DBBackup";

// The data file of one table in the folder.
QString ExportDataFile(const QString& folder, const QString& table);

// The tables the system has always exported, in their order (19 to 21).
QStringList ClassicExportTables(bool hasHighwayDistance, bool hasSupplyFuel);
// Every table of `schemaTables` (any case): the classic ones first in their order, then the
// others by name, each in the system's spelling where it is known.
QStringList ExportTableList(const QStringList& schemaTables);
// The tables of the database's own schema.
QStringList SchemaTables(DbConnection& db);
