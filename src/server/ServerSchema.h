#pragma once
// The import server's schema checks: once per run, right after the connection opens, the
// outdated DriversTime column is renamed, the system version switch SysVer is read, and the
// optional tables and columns found are recorded in ServerConfig, so that registration and
// deletion write only what the schema holds.
//
// A check that cannot run is logged (the server has nobody to show a box to) and gives False.
// The catalogue queries are the shared ones (ExistsTable, CountColumns of core).
#include <QString>
#include <QStringList>

class DbConnection;
struct ServerConfig;

namespace kvx {

// On SQL Server, renames DriversTime.MainteTime to MaintTime when the old name is still there.
void CheckDriversTimeColumn(DbConnection& db);
bool CheckMileage(DbConnection& db);
bool CheckTenko(DbConnection& db);
bool CheckGSensor(DbConnection& db);
bool CheckNP(DbConnection& db);
bool CheckMi(DbConnection& db);
bool CheckTruckCost(DbConnection& db);
bool CheckJL(DbConnection& db);
// "nimbrel.ini" in the program folder and the table AlldataWarn.
bool CheckAlldataWarn(DbConnection& db);
bool CheckWorkingMng(DbConnection& db);
bool CheckCriterionHistory(DbConnection& db);

// SysVer and every Has… flag of the record.
void CheckVersion(DbConnection& db, ServerConfig& config);

} // namespace kvx
