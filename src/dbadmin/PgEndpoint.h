#pragma once
// The server the administration jobs reach on a connection of their own: the program's own
// server, found from its connection settings and checked to be the same running server.
#include <QString>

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
