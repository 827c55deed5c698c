#include "dbadmin/PgEndpoint.h"

#include "core/DbConnection.h"
#include "core/OdbcConnectionString.h"
#include "core/ValueConverters.h"
#include "dbadmin/PgSession.h"

#include <QHash>

void EndpointFromConnectionString(const QString& connectionString, PgEndpoint& out)
{
    const QHash<QString, QString> a = ParseOdbcConnectionString(connectionString);
    out.Host = OdbcConnectionSetting(a, {"servername", "server"});
    const QString port = OdbcConnectionSetting(a, {"port"});
    bool ok = false;
    const int p = port.toInt(&ok);
    out.Port = ok && p > 0 && p <= 65535 ? p : 5432;
}

bool ReadPgEndpoint(DbConnection& db, const QString& password, PgEndpoint& out, QString* error)
{
    // The server's own idea of its address (inet_server_addr) is NULL over a Unix socket, and
    // libpq would then fall back to its default socket: possibly another cluster's database of
    // the same name. The program's settings say where its connection went.
    DbReader r = db.query(QStringLiteral(
        "SELECT current_database(), current_user, CAST(pg_postmaster_start_time() AS text)"));
    if (!r.ok() || !r.next()) {
        if (error)
            *error = r.ok() ? QStringLiteral("no row") : r.error();
        return false;
    }
    EndpointFromConnectionString(db.database().databaseName(), out);
    out.Database = NzText(r.value(0));
    out.User = NzText(r.value(1));
    out.ServerStarted = NzText(r.value(2));
    out.Password = password;
    return true;
}

bool TestPgEndpoint(const PgEndpoint& endpoint, QString* error)
{
    return dbadmin::Connect(endpoint, error) != nullptr;
}
