/*
 * Opens the libpq connection that administration jobs use beside the program's own, and holds the
 * helpers that run statements and build SQL text for it. Connect returns an owning pointer, while
 * the helpers only borrow the raw connection. Failures come back as null or false, with the reason
 * put in the caller's error string when one is given.
 */
#include "dbadmin/PgSession.h"

namespace dbadmin {

PgConn Connect(const PgEndpoint& e, QString* error)
{
    // These byte arrays must live until PQconnectdbParams returns, because values holds bare
    // pointers into them.
    const QByteArray host = e.Host.toUtf8(), port = e.Port > 0 ? QByteArray::number(e.Port) : QByteArray(),
                     db = e.Database.toUtf8(), user = e.User.toUtf8(), pwd = e.Password.toUtf8();
    const char* keys[] = {"host", "port", "dbname", "user", "password", "client_encoding", "application_name", nullptr};
    // libpq skips a keyword whose value is null and applies its own default, so port 0 or an empty
    // host goes in as null.
    const char* values[] = {host.isEmpty() ? nullptr : host.constData(),
                            port.isEmpty() ? nullptr : port.constData(),
                            db.constData(),
                            user.isEmpty() ? nullptr : user.constData(),
                            pwd.isEmpty() ? nullptr : pwd.constData(),
                            "UTF8",
                            "zizodazuda-export",
                            nullptr};
    PgConn conn(PQconnectdbParams(keys, values, 0));
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK) {
        if (error)
            *error = conn ? QString::fromUtf8(PQerrorMessage(conn.get())).trimmed() : QStringLiteral("out of memory");
        return nullptr;
    }
    // A failed query leaves started empty, which cannot equal the expected text, so the connection
    // is refused then too.
    if (!e.ServerStarted.isEmpty()) {
        PgResult r(PQexec(conn.get(), "SELECT CAST(pg_postmaster_start_time() AS text)"));
        const QString started = PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) == 1
                                    ? QString::fromUtf8(PQgetvalue(r.get(), 0, 0))
                                    : QString();
        if (started != e.ServerStarted) {
            if (error)
                *error = QStringLiteral("%1:%2 はプログラムの接続先と別のデータベースサーバーです。")
                             .arg(e.Host.isEmpty() ? QStringLiteral("(既定)") : e.Host)
                             .arg(e.Port);
            return nullptr;
        }
    }
    return conn;
}

QString ConnError(PGconn* c)
{
    return QString::fromUtf8(PQerrorMessage(c)).trimmed();
}

bool Exec(PGconn* c, const QString& sql, QString* error)
{
    // Rows are discarded, and a COPY counts as failure because its status is neither of the two
    // accepted.
    PgResult r(PQexec(c, sql.toUtf8().constData()));
    const ExecStatusType s = PQresultStatus(r.get());
    if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK)
        return true;
    if (error)
        *error = QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed();
    return false;
}

QString Ident(PGconn* c, const QString& name)
{
    // A quoted identifier is no longer folded by the server, so the name is lowered first:
    // GeneralID becomes "generalid".
    const QByteArray n = name.toLower().toUtf8();
    char* q = PQescapeIdentifier(c, n.constData(), size_t(n.size()));
    const QString out = q ? QString::fromUtf8(q) : QString();
    PQfreemem(q);
    return out;
}

QString SerialColumnsSql(const QStringList& tables)
{
    QStringList lower;
    for (const QString& t : tables)
        lower << u'\'' + QString(t).toLower().replace(u'\'', QLatin1String("''")) + u'\'';
    // An empty list becomes IN (''), since IN () is a syntax error.
    return QStringLiteral(
               "SELECT table_name, column_name, pg_get_serial_sequence(quote_ident(table_name), column_name) "
               "FROM information_schema.columns WHERE table_schema=current_schema() AND table_name IN (%1) "
               "AND pg_get_serial_sequence(quote_ident(table_name), column_name) IS NOT NULL "
               "ORDER BY table_name, column_name")
        .arg(lower.isEmpty() ? QStringLiteral("''") : lower.join(u','));
}

QString SqlText(const QString& s)
{
    return u'\'' + QString(s).replace(u'\'', QLatin1String("''")) + u'\'';
}

} // namespace dbadmin
