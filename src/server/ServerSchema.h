#pragma once
// The import server's schema checks: once per run, right after the connection opens, the
// outdated DriversTime column is renamed, the system version switch SysVer is read, and the
// optional tables and columns found are recorded in ServerConfig, so that registration and
// deletion write only what the schema holds.
//
// The checks both programs make are the analysis program's own (core/SchemaCheck.h); a check
// that cannot run reports through the dialog service, which the server points at its log,
// and gives False. Only the cost-line check is the server's alone.
#include <QString>
#include <QStringList>

class DbConnection;
struct ServerConfig;

namespace kvx {

// The driver column of TruckCost (cost lines per driver).
bool CheckTruckCost(DbConnection& db);

// SysVer and every Has… flag of the record.
void CheckVersion(DbConnection& db, ServerConfig& config);

} // namespace kvx
