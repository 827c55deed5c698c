#pragma once
// Which optional tables and columns the connected database has, decided once per run:
// the system model, the feature flags, the one-time rename of an outdated column, the
// five-level organisation columns and the dummy masters of the bulk import of backup data.
// Every check traps its own failure: a message "<Check>：" + the reason, title "エラー",
// and the check counts as False.
#include "core/DbConnection.h"
#include "core/FeatureFlags.h"
#include "core/LoginInfo.h"

#include <QString>
#include <QStringList>

// Where the marker files are looked for.
struct SchemaCheckPaths {
    QString ProgramFolder;      // "nimbrel.ini", "Hierarchy5.INI"
    QString PublicDir;          // the environment variable "public"; usually empty here
    QString CommonAppDataDir;   // its "QUORBA" folder holds "BatchRead.INI" when PublicDir is empty
};
// The program folder, $public and the common application-data folder of the settings store.
SchemaCheckPaths DefaultSchemaCheckPaths();
// PublicDir + "/Documents" when PublicDir is set, else CommonAppDataDir + "/QUORBA".
QString PublicDocumentsDirOf(const SchemaCheckPaths& paths);

// Runs every check in order and fills login.SystemModel and the flags; then brings an older
// database's shared rows and OpData.Holes to what the code needs (SharedRowsSchema.h), telling
// what could not be added in a warning titled SchemaNoticeTitle(); with `notice`, the warning's
// text goes there (empty when there is none) for the caller to show when it may (the start-up
// shows it once its banner has gone).
void CheckDatabase(DbConnection& db, LoginInfo& login, FeatureFlags& flags, const SchemaCheckPaths& paths,
                   QString* notice = nullptr);
QString SchemaNoticeTitle();

// 1 GPS-logger model, 0 classic; sets the four model-table flags (at most one True).
int DetectSystemModel(DbConnection& db, FeatureFlags& flags);
// SQL Server only: renames DriversTime.MainteTime to MaintTime once.
void CheckDriversTimeColumn(DbConnection& db);

bool CheckCompany(DbConnection& db);
bool CheckLevelFive(DbConnection& db, const FeatureFlags& flags);
bool CheckMileage(DbConnection& db);
bool CheckTenko(DbConnection& db);
bool CheckGSensor(DbConnection& db);
bool CheckNP(DbConnection& db);
bool CheckMi(DbConnection& db);
bool CheckJL(DbConnection& db);
bool CheckAlldataWarn(DbConnection& db, const QString& programFolder);
bool CheckWorkingMng(DbConnection& db);
bool CheckRank(DbConnection& db);
bool CheckCo2Column(DbConnection& db);
bool CheckTmpAddColumn(DbConnection& db);
bool CheckIdlCut(DbConnection& db);
bool CheckCriterionHistory(DbConnection& db);

// Adds Company.BID and SID when "Hierarchy5.INI" asks for it (then deletes the marker).
bool ChangeLebelFive(DbConnection& db, FeatureFlags& flags, const QString& programFolder);

// Bulk import of backup data (model 1): dummy vehicle, office and class with ID 9999999.
void CheckBatchReadMain(DbConnection& db, FeatureFlags& flags, const SchemaCheckPaths& paths);
bool CheckBatchReadMstOrg(DbConnection& db);
bool CheckBatchReadMaster(DbConnection& db);
bool InsertBatchReadMaster(DbConnection& db);

// Statement texts that differ by engine.
QString CountUserViewsSql();                  // SQL Server: the database's own views
QString RenameMainteTimeSql();                // SQL Server only
QString AddLevelFiveColumnsSql(DbEngine engine);
QStringList BatchReadMasterInserts();

// The columns the multi-column checks need.
QStringList MileageColumns();
QStringList TmpAddColumns();

// A file of `folder` named `name` without regard to case (names come from Windows); empty when
// there is none.
QString FindFileNoCase(const QString& folder, const QString& name);
