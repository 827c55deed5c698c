#pragma once
// The jobs' libpq connection and the few statements they build on it.
#include "dbadmin/PgEndpoint.h"

#include <QString>
#include <QStringList>

#include <libpq-fe.h>

#include <memory>

namespace dbadmin {

struct PgConnDeleter {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using PgConn = std::unique_ptr<PGconn, PgConnDeleter>;
struct PgResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

// Opens a connection to the endpoint; a server started at another moment than the program's
// own is refused. Null with the reason in `error` when it does not open.
PgConn Connect(const PgEndpoint& e, QString* error);
// The connection's last error, trimmed.
QString ConnError(PGconn* c);
// Runs a statement; false with the server's reason in `error`.
bool Exec(PGconn* c, const QString& sql, QString* error);
// A table or column name as the catalogue folds it, quoted as an identifier.
QString Ident(PGconn* c, const QString& name);
// A text literal.
QString SqlText(const QString& s);
// The identity and serial columns of `tables` with their sequences: table, column, sequence.
QString SerialColumnsSql(const QStringList& tables);

} // namespace dbadmin
