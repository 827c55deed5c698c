#pragma once
// Start-up of the import server: where the settings live and the write test, one instance
// only, the start-up switches and the database login, the connection, the schema checks, the
// settings record and the place lists; then the TCP service runs until an "end" request or
// until the process is terminated.
//
// The server has no window: whatever would need an operator's attention goes to
// "KVXlog.txt", and a start-up that cannot go on ends the process with a status other than 0.
#include "core/Places.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class DbConnection;
struct ServerConfig;
class QCoreApplication;

namespace kvx {

class ImportPipeline;
struct ServerContext;

// Process exit statuses.
enum ServerExit : int {
    ExitNormal = 0,            // "end" request, or a second instance that stepped aside
    ExitSettingsNotWritable = 1,
    ExitDatabase = 2,
    ExitListen = 3,
    ExitStartupError = 4,
};

// The start mode of the command line: the leading number of the arguments, 0 when there is none.
int32_t ParseStartMode(const QStringList& arguments);

// Debug switches and the hosted-server login from the marker files of the program folder.
// False with the reason when a file cannot be taken (such as a "Debug12h.txt" whose first
// value is not a number); the start-up then ends.
bool ReadStartupMarkers(ServerConfig& config, QString* error);

// Server, UID, PWD, DBN and DBEngine by the start mode: mode 3 SQL Server over TCP from the
// settings; the hosted-server file; otherwise the data source name. False with the reason
// when a value cannot be taken (a hosted-server port that is not a number).
bool ReadDatabaseLogin(ServerConfig& config, QString* error);
// The built-in host of mode 3 when the settings name none.
QString DefaultSqlServerHost();

// The ODBC connection string of the login (values braced where ODBC needs it).
QString ServerConnectionString(const ServerConfig& config);
// Opens the connection (command time-out 180 s); a failure is logged as "OpenDatabase".
bool OpenDatabase(DbConnection& db, const ServerConfig& config);

// Places whose name begins with "非評価"; the list is the placeholder alone when there are
// none or on an error.
void LoadNonEvalPlaces(DbConnection& db, PlaceList& places);

// Steps after the connection opened: schema checks, settings record, place lists and the
// flags read with them.
void LoadServerState(DbConnection& db, ServerContext& context);

// The whole program after the informational switches: returns the process exit status.
int RunServer(QCoreApplication& app, std::unique_ptr<ImportPipeline> pipeline);

} // namespace kvx
