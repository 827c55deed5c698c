#include "core/DbConnection.h"

#include "core/DbFailure.h"
#include "core/DbRowArray.h"
#include "core/DbSocketProbe.h"
#include "core/OdbcConnectionString.h"
#include "core/SqlReadOnly.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <algorithm>

#include <sql.h>
#include <sqlext.h>

// ---------------------------------------------------------------------------------------
// Reader

struct DbReader::Impl {
    QSqlQuery query;
    std::shared_ptr<QSqlQuery> prepared;   // a prepared statement's, read in place of query
    QSqlRecord record;
    QString error;
    bool ok = false;
    std::unique_ptr<DbRowArray> rows;   // reads query's statement a block at a time; goes first
};

DbReader::DbReader() : d(std::make_unique<Impl>()) {}
DbReader::DbReader(DbReader&&) noexcept = default;
DbReader& DbReader::operator=(DbReader&&) noexcept = default;
DbReader::~DbReader() = default;

bool DbReader::ok() const { return d && d->ok; }
const QString& DbReader::error() const
{
    static const QString none;
    return d ? d->error : none;
}
bool DbReader::next()
{
    if (!d || !d->ok)
        return false;
    if (d->rows)
        return d->rows->next();
    return d->prepared ? d->prepared->next() : d->query.next();
}
int DbReader::columnCount() const { return d ? d->record.count() : 0; }
QString DbReader::columnName(int index) const { return d ? d->record.fieldName(index) : QString(); }
QVariant DbReader::value(int index) const
{
    if (!d || !d->ok || index < 0 || index >= d->record.count())
        return {};
    if (d->rows)
        return d->rows->value(index);
    return d->prepared ? d->prepared->value(index) : d->query.value(index);
}
QVariant DbReader::value(const QString& column) const
{
    if (!d)
        return {};
    return value(d->record.indexOf(column));   // QSqlRecord looks names up without regard to case
}
void DbReader::close()
{
    if (d) {
        d->rows.reset();
        d->query.finish();
        d->query = QSqlQuery();
        if (d->prepared)
            d->prepared->finish();
        d->prepared.reset();
        d->ok = false;
    }
}

// ---------------------------------------------------------------------------------------
// Connection

namespace {
// Each opening of a connection gets its own number, so a prepared statement sees when the
// connection it was prepared on has been replaced.
QAtomicInteger<quint64> gConnectionGeneration;
} // namespace

struct DbPrepared::Impl {
    DbConnection* connection = nullptr;
    QString sql;
    std::shared_ptr<QSqlQuery> query;   // shared with the reader of the last run
    quint64 generation = 0;   // of the connection the statement is prepared on; 0: not prepared
    bool readsOnly = false;
};

struct DbConnection::Impl {
    QString name;
    quint64 generation = 0;
    QString connectionString;
    QSqlDatabase db;
    DbEngine engine = DbEngine::SqlServer;
    int timeout = 180;
    bool rowArrays = true;
    QString lastError;
    QString lastCode;
    QString lastState;
    bool lastTimeout = false;
    bool lastLost = false;
    bool lastUnknown = false;   // the last failure lost the answer to a write or a commit
    bool inTransaction = false;
    bool transactionLost = false;   // the connection went while a transaction was open
    DbSocketProbe probe;

    // Keeps a failure with its meaning, read from the diagnostic record on the ODBC handle the
    // failing call used (a statement's, or the connection's for the transaction calls).
    void setError(const QSqlError& e, const QVariant& handle, bool connectionHandle)
    {
        setError(e, OdbcSqlState(handle, connectionHandle));
    }
    void setError(const QSqlError& e, const QString& sqlState)
    {
        lastError = e.text().trimmed();
        if (lastError.isEmpty())
            lastError = QStringLiteral("unknown database error");
        // Qt's driver gives the driver's own number here, which the logs carry.
        lastCode = e.nativeErrorCode();
        lastState = sqlState;
        const DbFailureKind kind = ClassifyDbFailure(sqlState, e.text());
        lastTimeout = kind == DbFailureKind::Timeout;
        lastLost = kind == DbFailureKind::ConnectionLost;
        lastUnknown = false;
    }
    void setStatementError(const QSqlQuery& q)
    {
        setError(q.lastError(), q.result() ? q.result()->handle() : QVariant(), false);
    }
    void setConnectionError()
    {
        setError(db.lastError(), db.driver() ? db.driver()->handle() : QVariant(), true);
    }
    void clearError()
    {
        lastError.clear();
        lastCode.clear();
        lastState.clear();
        lastTimeout = false;
        lastLost = false;
        lastUnknown = false;
    }
    // Opens the same data source again in place of the dead connection.
    bool reconnect()
    {
        db.close();
        generation = ++gConnectionGeneration;
        return openWatchingSocket() && applySessionTimeout();
    }
    bool openWatchingSocket()
    {
        probe.forget();
        if (engine != DbEngine::PostgreSql)
            return db.open();
        return probe.watchOpening([this] { return db.open(); });
    }
    // Outside a transaction, a connection found dead before the statement is sent is opened
    // again: nothing of the statement can have reached the server. Where the socket is not known,
    // a write is preceded by a read that finds out (a read is simply run again when lost).
    template <class ReadsOnly>
    bool replaceIfDead(const ReadsOnly& readsOnly)
    {
        bool dead = !db.isOpen();
        if (!dead) {
            const DbSocketProbe::Liveness state = probe.liveness();
            if (state == DbSocketProbe::Liveness::Unknown && !readsOnly()) {
                QSqlQuery ping(db);
                if (!ping.exec(QStringLiteral("SELECT 1"))) {
                    const QString sqlState = OdbcSqlState(ping.result()->handle(), false);
                    dead = ClassifyDbFailure(sqlState, ping.lastError().text()) == DbFailureKind::ConnectionLost;
                }
            } else {
                dead = state == DbSocketProbe::Liveness::Dead;
            }
        }
        if (!dead || reconnect())
            return true;
        lastError = DbReconnectFailedText() + QLatin1Char('\n') + db.lastError().text().trimmed();
        lastCode.clear();
        lastState.clear();
        lastTimeout = false;
        lastLost = true;
        lastUnknown = false;
        return false;
    }
    // The connection is gone: outside a transaction it is opened again at once (the caller may
    // run its statement again); inside one the transaction is lost and stays so until it ends.
    // The reason is told in Japanese, the driver's own text on the line below.
    bool recoverLostConnection()
    {
        const QString detail = lastError;
        if (inTransaction) {
            transactionLost = true;
            lastError = DbTransactionLostText() + QLatin1Char('\n') + detail;
            return false;
        }
        if (reconnect())
            return true;
        lastError = DbReconnectFailedText() + QLatin1Char('\n') + detail;
        lastLost = true;
        return false;
    }
    bool notOpen()
    {
        if (db.isValid() && db.isOpen())
            return false;
        lastError = DbNotConnectedText();
        lastTimeout = false;
        return true;
    }
    // A savepoint name is spliced into the statement, so only a plain identifier is taken; and
    // a savepoint exists only inside a transaction.
    bool savepointUsable(const QString& name)
    {
        static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,30}$"));
        if (!ident.match(name).hasMatch()) {
            lastError = QStringLiteral("invalid savepoint name");
            return false;
        }
        return needTransaction();
    }
    // Ending a transaction: a fresh error state, an open connection and a transaction to end.
    bool transactionOpen()
    {
        clearError();
        return !notOpen() && needTransaction();
    }
    bool needTransaction()
    {
        if (inTransaction)
            return true;
        lastError = QStringLiteral("no transaction is open");
        return false;
    }
    // Runs one statement. Outside a transaction, a connection found dead beforehand is opened
    // again first, and a read lost on the way is run once more on a new connection. A write lost
    // on the way is not: the server finishes and commits a statement it has received even when
    // the client is gone, so it fails with the outcome unknown (the next statement gets a new
    // connection). Inside a transaction nothing is replayed: what ran before is gone.
    bool run(QSqlQuery& q, const QString& sql, const QVariantList& params, bool forwardOnly)
    {
        // Whether the statement only reads is asked only on the rare roads that need it.
        return withRecovery([&] { return IsReadOnlySql(sql); },
                            [&] { return runOnce(q, sql, params, forwardOnly); });
    }
    bool runPrepared(DbPrepared::Impl& p, const QVariantList& params)
    {
        return withRecovery([&] { return p.readsOnly; }, [&] { return runPreparedOnce(p, params); });
    }
    template <class ReadsOnly, class Once>
    bool withRecovery(const ReadsOnly& readsOnly, const Once& once)
    {
        if (db.isValid() && !inTransaction && !connectionString.isEmpty() && !replaceIfDead(readsOnly))
            return false;
        if (once())
            return true;
        if (!lastLost)
            return false;
        if (!inTransaction && !readsOnly()) {
            const QString detail = lastError;
            reconnect();
            lastError = DbOutcomeUnknownText() + QLatin1Char('\n') + detail;
            lastLost = true;
            lastUnknown = true;
            return false;
        }
        if (!recoverLostConnection())
            return false;
        return once();
    }
    bool readyToRun()
    {
        clearError();
        if (notOpen())
            return false;
        if (transactionLost) {
            lastError = DbTransactionLostText();
            lastLost = true;
            return false;
        }
        return true;
    }
    // Prepares p's statement when this connection has not yet, binds the values and runs it.
    bool runPreparedOnce(DbPrepared::Impl& p, const QVariantList& params)
    {
        if (!readyToRun())
            return false;
        if (p.generation != generation || !p.query) {
            p.query = std::make_shared<QSqlQuery>(db);
            p.query->setForwardOnly(true);
            if (!p.query->prepare(RewriteSql(p.sql, engine))) {
                setStatementError(*p.query);
                p.generation = 0;
                return false;
            }
            if (engine == DbEngine::SqlServer)
                applyStatementTimeout(*p.query);
            p.generation = generation;
        }
        for (qsizetype i = 0; i < params.size(); ++i)
            p.query->bindValue(int(i), params[i]);
        if (!p.query->exec()) {
            setStatementError(*p.query);
            return false;
        }
        return true;
    }
    // Prepares (when there are parameters) and runs one statement on q.
    bool runOnce(QSqlQuery& q, const QString& sql, const QVariantList& params, bool forwardOnly)
    {
        if (!readyToRun())
            return false;
        q = QSqlQuery(db);
        q.setForwardOnly(forwardOnly);
        const QString text = RewriteSql(sql, engine);
        bool ok;
        if (params.isEmpty() && engine == DbEngine::PostgreSql) {
            ok = q.exec(text);
        } else {
            ok = q.prepare(text);
            if (ok) {
                if (engine == DbEngine::SqlServer)
                    applyStatementTimeout(q);
                for (const QVariant& p : params)
                    q.addBindValue(p);
                ok = q.exec();
            }
        }
        if (!ok)
            setStatementError(q);
        return ok;
    }
    void applyStatementTimeout(QSqlQuery& q)
    {
        const QVariant h = q.result() ? q.result()->handle() : QVariant();
        if (!h.isValid() || !h.constData())
            return;
        SQLHANDLE stmt = *static_cast<SQLHANDLE const*>(h.constData());
        if (stmt)
            SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeout)), 0);
    }
    int lockWait() const
    {
        const qint64 limit = timeout > 0 ? qint64(timeout) * 1000 : 0;
        qint64 wait = limit > 0 ? std::min<qint64>(60000, limit * 2 / 3) : 60000;
        bool ok = false;
        const qint64 asked = qEnvironmentVariableIntValue("ZZ_DB_LOCK_WAIT_MS", &ok);
        if (ok && asked > 0 && asked < wait)
            wait = asked;
        return int(std::max<qint64>(1, wait));
    }
    bool applySessionTimeout()
    {
        // PostgreSQL enforces the time-out itself; SQL Server gets it on each statement. The
        // lock wait ends first, so that a lock held by another program reads as 55P03.
        if (engine != DbEngine::PostgreSql)
            return true;
        QSqlQuery q(db);
        return q.exec(QStringLiteral("SET statement_timeout = %1").arg(qint64(timeout) * 1000)) &&
               q.exec(QStringLiteral("SET lock_timeout = %1").arg(lockWait()));
    }
};

DbConnection::DbConnection() : d(std::make_unique<Impl>())
{
    static QAtomicInt seq;
    d->name = QStringLiteral("zz_db_%1").arg(seq.fetchAndAddRelaxed(1));
}

DbConnection::~DbConnection() { close(); }

void DbConnection::swap(DbConnection& other) noexcept { d.swap(other.d); }

bool DbConnection::open(const QString& connectionString, DbEngine engine)
{
    close();
    d->clearError();
    d->engine = engine;
    d->db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), d->name);
    if (!d->db.isValid()) {
        d->lastError = QStringLiteral("the ODBC database driver is not available");
        close();
        return false;
    }
    d->connectionString = connectionString;
    d->generation = ++gConnectionGeneration;
    d->db.setDatabaseName(QodbcDatabaseName(connectionString));
    if (!d->openWatchingSocket()) {
        d->setError(d->db.lastError(), QString());
        close();
        return false;
    }
    if (!d->applySessionTimeout()) {
        d->lastError = QStringLiteral("the statement time-out could not be set");
        close();
        return false;
    }
    return true;
}

void DbConnection::close()
{
    d->inTransaction = false;
    d->transactionLost = false;
    d->probe.forget();
    if (d->db.isValid()) {
        d->db.close();
        d->db = QSqlDatabase();
        QSqlDatabase::removeDatabase(d->name);
    }
}

bool DbConnection::isOpen() const { return d->db.isValid() && d->db.isOpen(); }
DbEngine DbConnection::engine() const { return d->engine; }

void DbConnection::setCommandTimeout(int seconds)
{
    d->timeout = qMax(0, seconds);
    if (isOpen())
        d->applySessionTimeout();
}
int DbConnection::commandTimeout() const { return d->timeout; }
int DbConnection::lockWaitMs() const { return d->lockWait(); }

bool DbConnection::execute(const QString& sql, const QVariantList& params, qint64* rowsAffected)
{
    QSqlQuery q;
    const bool ok = d->run(q, sql, params, true);
    if (rowsAffected)
        *rowsAffected = ok ? q.numRowsAffected() : 0;
    return ok;
}

DbReader DbConnection::query(const QString& sql, const QVariantList& params)
{
    DbReader r;
    r.d->ok = d->run(r.d->query, sql, params, true);
    if (r.d->ok) {
        r.d->record = r.d->query.record();
        if (d->engine == DbEngine::PostgreSql && d->rowArrays)
            r.d->rows = DbRowArray::Start(r.d->query, r.d->record);
    } else {
        r.d->error = d->lastError;
    }
    return r;
}

QVariant DbConnection::scalar(const QString& sql, const QVariantList& params, bool* ok)
{
    QSqlQuery q;
    const bool ran = d->run(q, sql, params, true);
    if (ok)
        *ok = ran;
    if (!ran || !q.next())
        return {};
    return q.value(0);
}

DbPrepared DbConnection::prepare(const QString& sql)
{
    DbPrepared p;
    p.d->connection = this;
    p.d->sql = sql;
    p.d->readsOnly = IsReadOnlySql(sql);
    return p;
}

DbPrepared::DbPrepared() : d(std::make_unique<Impl>()) {}
DbPrepared::DbPrepared(DbPrepared&&) noexcept = default;
DbPrepared& DbPrepared::operator=(DbPrepared&&) noexcept = default;
DbPrepared::~DbPrepared() = default;

DbReader DbPrepared::query(const QVariantList& params)
{
    DbReader r;
    if (!d || !d->connection) {
        r.d->error = QStringLiteral("the statement has no connection");
        return r;
    }
    DbConnection::Impl& c = *d->connection->d;
    r.d->ok = c.runPrepared(*d, params);
    if (r.d->ok) {
        r.d->prepared = d->query;
        r.d->record = d->query->record();
    } else {
        r.d->error = c.lastError;
    }
    return r;
}

qint64 DbConnection::insertReturningId(const QString& insertSql, const QString& idColumn, const QVariantList& params)
{
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!ident.match(idColumn).hasMatch()) {
        d->lastError = QStringLiteral("invalid identity column name");
        return 0;
    }
    QString sql = insertSql.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    QSqlQuery q;
    if (d->engine == DbEngine::PostgreSql) {
        if (!d->run(q, sql + QStringLiteral(" RETURNING ") + idColumn, params, true) || !q.next())
            return 0;
        return q.value(0).toLongLong();
    }
    if (!d->run(q, sql + QStringLiteral("; SELECT CAST(SCOPE_IDENTITY() AS bigint)"), params, true))
        return 0;
    do {
        if (q.isSelect() && q.next())
            return q.value(0).toLongLong();
    } while (q.nextResult());
    return 0;
}

bool DbConnection::beginTransaction()
{
    d->clearError();
    if (d->notOpen())
        return false;
    if (d->inTransaction) {
        d->lastError = QStringLiteral("a transaction is already open");
        return false;
    }
    // Starting a transaction sends nothing to the server; a connection that died while idle
    // would fail the transaction's first statement, which is never replayed. One round trip
    // finds that out here, where reconnecting is still safe.
    QSqlQuery ping;
    if (!d->run(ping, QStringLiteral("SELECT 1"), {}, true))
        return false;
    ping = QSqlQuery();
    if (!d->db.transaction()) {
        d->setConnectionError();
        return false;
    }
    d->inTransaction = true;
    d->transactionLost = false;
    return true;
}

bool DbConnection::commit()
{
    if (!d->transactionOpen())
        return false;
    if (d->transactionLost) {
        // The server dropped the transaction with the connection; a new one serves what follows.
        const QString why = d->lastError.isEmpty()
            ? DbTransactionLostText()
            : d->lastError;
        d->inTransaction = false;
        d->transactionLost = false;
        d->reconnect();
        d->lastError = why;
        d->lastLost = true;
        return false;
    }
    const bool ok = d->db.commit();
    if (!ok) {
        d->setConnectionError();
        // A failed commit leaves nothing half-written: undo what is left of the transaction.
        d->db.rollback();
        if (d->lastLost) {
            // The COMMIT may have reached the server and been done there before its answer was
            // lost, so the work is neither told undone nor to be run again: the caller checks.
            const QString detail = d->lastError;
            d->inTransaction = false;
            d->reconnect();
            d->lastError = DbOutcomeUnknownText() + QLatin1Char('\n') + detail;
            d->lastLost = true;
            d->lastUnknown = true;
            return false;
        }
    }
    d->inTransaction = false;
    return ok;
}

bool DbConnection::rollback()
{
    if (!d->transactionOpen())
        return false;
    if (d->transactionLost) {
        // Nothing of the transaction survived on the server: the rollback has happened.
        d->inTransaction = false;
        d->transactionLost = false;
        d->db.rollback();
        d->reconnect();
        return true;
    }
    const bool ok = d->db.rollback();
    if (!ok)
        d->setConnectionError();
    d->inTransaction = false;
    return ok;
}

bool DbConnection::inTransaction() const { return d->inTransaction; }

bool DbConnection::savepoint(const QString& name)
{
    if (!d->savepointUsable(name))
        return false;
    return execute(d->engine == DbEngine::PostgreSql ? QStringLiteral("SAVEPOINT ") + name
                                                     : QStringLiteral("SAVE TRANSACTION ") + name);
}

bool DbConnection::rollbackToSavepoint(const QString& name)
{
    if (!d->savepointUsable(name))
        return false;
    return execute(d->engine == DbEngine::PostgreSql ? QStringLiteral("ROLLBACK TO SAVEPOINT ") + name
                                                     : QStringLiteral("ROLLBACK TRANSACTION ") + name);
}

bool DbConnection::releaseSavepoint(const QString& name)
{
    if (!d->savepointUsable(name))
        return false;
    // SQL Server has no release: the savepoint simply lapses with the transaction.
    if (d->engine != DbEngine::PostgreSql)
        return true;
    return execute(QStringLiteral("RELEASE SAVEPOINT ") + name);
}

QString DbConnection::lastError() const { return d->lastError; }
QString DbConnection::lastErrorCode() const { return d->lastCode; }
QString DbConnection::lastSqlState() const { return d->lastState; }

QString DbConnection::lastFailureReason() const
{
    if (d->lastError.isEmpty())
        return {};
    // The connection's own texts already say what happened to the work.
    const QString first = d->lastError.section(u'\n', 0, 0);
    for (const QString* own : {&DbTransactionLostText(), &DbOutcomeUnknownText(), &DbReconnectFailedText(),
                               &DbNotConnectedText()})
        if (first == *own)
            return first;
    const DbFailureKind kind = d->lastLost      ? DbFailureKind::ConnectionLost
                               : d->lastTimeout ? DbFailureKind::Timeout
                                                : DbFailureKind::Other;
    return DbFailureReasonText(d->lastState, kind);
}
bool DbConnection::lastErrorWasTimeout() const { return d->lastTimeout; }
bool DbConnection::lastErrorWasConnectionLoss() const { return d->lastLost; }
bool DbConnection::lastOutcomeUnknown() const { return d->lastUnknown; }
QSqlDatabase DbConnection::database() const { return d->db; }
void DbConnection::setRowArrayFetch(bool on) { d->rowArrays = on; }

QString WithDbFailureReason(const QString& what, const DbConnection& db)
{
    const QString reason = db.lastFailureReason();
    return reason.isEmpty() ? what : what + u'（' + reason + u'）';
}

DbConnection& TheDb()
{
    static DbConnection db;
    // Close before Qt's own registry of connections goes away at exit, not after it.
    static const bool hooked = [] {
        if (!QCoreApplication::instance())
            return false;
        qAddPostRoutine([] { TheDb().close(); });
        return true;
    }();
    (void)hooked;
    return db;
}
