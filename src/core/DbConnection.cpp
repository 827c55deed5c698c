#include "core/DbConnection.h"

#include "core/DbRowArray.h"
#include "core/OdbcConnectionString.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include <dirent.h>
#include <poll.h>
#include <unistd.h>

#include <sql.h>
#include <sqlext.h>

// ---------------------------------------------------------------------------------------
// Dialect rewriting

namespace {

// Table hints of SQL Server; PostgreSQL has no equivalent and rejects them.
const QRegularExpression& lockHintPattern()
{
    static const QString hint = QStringLiteral(
        "(?:READPAST|ROWLOCK|NOLOCK|UPDLOCK|HOLDLOCK|TABLOCKX?|PAGLOCK|XLOCK|READCOMMITTED(?:LOCK)?"
        "|READUNCOMMITTED|REPEATABLEREAD|SERIALIZABLE|NOWAIT)");
    static const QRegularExpression re(
        QStringLiteral("\\s*\\bWITH\\s*\\(\\s*") + hint + QStringLiteral("(?:\\s*,\\s*") + hint
            + QStringLiteral(")*\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& getDatePattern()
{
    static const QRegularExpression re(QStringLiteral(R"(\bGETDATE\s*\(\s*\))"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// SQL Server's correlated join; PostgreSQL writes it as a lateral join.
const QRegularExpression& crossApplyPattern()
{
    static const QRegularExpression re(QStringLiteral(R"(\bCROSS\s+APPLY\b)"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

// SQL Server's byte length of a value.
const QRegularExpression& dataLengthPattern()
{
    static const QRegularExpression re(QStringLiteral(R"(\bDATALENGTH\s*\()"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString rewriteCode(QString code)
{
    // A dropped hint must not glue its neighbours together ("T WITH(ROWLOCK)SET").
    QString out;
    qsizetype pos = 0;
    auto it = lockHintPattern().globalMatch(code);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(code).mid(pos, m.capturedStart() - pos);
        pos = m.capturedEnd();
        const bool atEnd = pos >= code.size();
        if (!atEnd && !code.at(pos).isSpace() && code.at(pos) != QLatin1Char(')')
            && code.at(pos) != QLatin1Char(';') && code.at(pos) != QLatin1Char(','))
            out += QLatin1Char(' ');
    }
    out += QStringView(code).mid(pos);
    out.replace(getDatePattern(), QStringLiteral("CURRENT_TIMESTAMP"));
    out.replace(crossApplyPattern(), QStringLiteral("CROSS JOIN LATERAL"));
    out.replace(dataLengthPattern(), QStringLiteral("octet_length("));
    return out;
}

} // namespace

namespace {

// Hands a statement over in order as code and as the parts that never change meaning: quoted
// strings, quoted identifiers and comments.
template <class Code, class Verbatim>
void SplitSql(const QString& sql, const Code& onCode, const Verbatim& onVerbatim)
{
    const qsizetype n = sql.size();
    qsizetype codeStart = 0;
    qsizetype i = 0;
    auto verbatim = [&](qsizetype end) {
        if (i > codeStart)
            onCode(QStringView(sql).mid(codeStart, i - codeStart));
        onVerbatim(QStringView(sql).mid(i, end - i));
        i = codeStart = end;
    };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == close) {
                    if (close != QLatin1Char(']') && j + 1 < n && sql.at(j + 1) == close) {
                        j += 2;   // doubled quote inside the literal
                        continue;
                    }
                    break;
                }
                ++j;
            }
            verbatim(qMin(j + 1, n));
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            const qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            verbatim(j < 0 ? n : j);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
            verbatim(j < 0 ? n : j + 2);
        } else {
            ++i;
        }
    }
    if (n > codeStart)
        onCode(QStringView(sql).mid(codeStart, n - codeStart));
}

} // namespace

QString RewriteSql(const QString& sql, DbEngine engine)
{
    if (engine != DbEngine::PostgreSql)
        return sql;
    // Only the code between literals is rewritten: quoted strings, quoted identifiers and
    // comments pass through unchanged.
    QString out;
    out.reserve(sql.size());
    SplitSql(
        sql, [&](QStringView code) { out += rewriteCode(code.toString()); }, [&](QStringView part) { out += part; });
    return out;
}

bool IsReadOnlySql(const QString& sql)
{
    QString code;
    SplitSql(
        sql, [&](QStringView part) { code += part; }, [&](QStringView) { code += QLatin1Char(' '); });
    static const QRegularExpression reads(QStringLiteral(R"(^[\s(]*(?:SELECT|WITH)\b)"),
                                          QRegularExpression::CaseInsensitiveOption);
    // The system's own reads call no function that writes; anything else that could write, lock
    // or draw a number makes the statement a write.
    static const QRegularExpression writes(
        QStringLiteral(R"(\b(?:INTO|INSERT|UPDATE|DELETE|MERGE|TRUNCATE|CREATE|DROP|ALTER|GRANT|LOCK|NEXTVAL|SETVAL|NEXT\s+VALUE|EXEC|EXECUTE|CALL)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return reads.match(code).hasMatch() && !writes.match(code).hasMatch();
}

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

// What a statement or commit says when the connection went while its transaction was open.
const QString kTransactionLostText =
    QStringLiteral("データベースとの接続が切れたため、処理を中止しました。もう一度実行してください。");

// What a write says when the connection went while the server had it: the server may have
// finished it, so it is not sent again and the user checks.
const QString kOutcomeUnknownText = QStringLiteral(
    "データベースとの接続が処理の途中で切れたため、処理が反映されたかどうか分かりません。"
    "データを確認し、反映されていなければもう一度実行してください。");

const QString kReconnectFailedText =
    QStringLiteral("データベースとの接続が切れました。データベースサーバーを確認してください。");

namespace {
// Each opening of a connection gets its own number, so a prepared statement sees when the
// connection it was prepared on has been replaced.
QAtomicInteger<quint64> gConnectionGeneration;

// What /proc says a descriptor of this process is ("socket:[inode]" for a socket).
QByteArray DescriptorLink(int fd)
{
    char path[48];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    char link[96];
    const ssize_t n = readlink(path, link, sizeof link);
    return n > 0 ? QByteArray(link, int(n)) : QByteArray();
}

using SocketList = std::vector<std::pair<int, QByteArray>>;

// The sockets this process holds, each with its link.
SocketList OpenSockets()
{
    SocketList out;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return out;
    while (const dirent* e = readdir(dir)) {
        bool isNumber = false;
        const int fd = QByteArray(e->d_name).toInt(&isNumber);
        if (!isNumber)
            continue;
        QByteArray link = DescriptorLink(fd);
        if (link.startsWith("socket:"))
            out.emplace_back(fd, std::move(link));
    }
    closedir(dir);
    return out;
}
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
    bool lastTimeout = false;
    bool lastLost = false;
    bool inTransaction = false;
    bool transactionLost = false;   // the connection went while a transaction was open
    // The socket the driver talks to the server through, when it could be told apart at the
    // opening (-1: not known), and its link, which tells when the driver has closed it.
    int socketFd = -1;
    QByteArray socketLink;

    void setError(const QSqlError& e)
    {
        lastError = e.text().trimmed();
        if (lastError.isEmpty())
            lastError = QStringLiteral("unknown database error");
        const QString code = e.nativeErrorCode();
        lastCode = code;
        lastTimeout = code.contains(QLatin1String("57014")) || code.contains(QLatin1String("HYT00"))
            || lastError.contains(QLatin1String("statement timeout"), Qt::CaseInsensitive)
            || lastError.contains(QLatin1String("timeout expired"), Qt::CaseInsensitive);
        lastLost = !lastTimeout && IsConnectionLoss(code, lastError);
    }
    void clearError()
    {
        lastError.clear();
        lastCode.clear();
        lastTimeout = false;
        lastLost = false;
    }
    // The SQLSTATE class 08 (connection exception), the server ending the session (57P01-57P03),
    // or the drivers' words for a dead socket.
    static bool IsConnectionLoss(const QString& code, const QString& text)
    {
        static const QRegularExpression state(QStringLiteral("\\b(08[0-9A-Z]{3}|57P0[123])\\b"));
        if (state.match(code).hasMatch() || state.match(text).hasMatch())
            return true;
        for (const char* words : {"server closed the connection", "no connection to the server", "connection is dead",
                                  "could not send data to server", "could not receive data from server",
                                  "terminating connection", "communication link failure", "connection reset",
                                  "broken pipe", "the connection has been lost"})
            if (text.contains(QLatin1String(words), Qt::CaseInsensitive))
                return true;
        return false;
    }
    // Opens the same data source again in place of the dead connection.
    bool reconnect()
    {
        db.close();
        generation = ++gConnectionGeneration;
        return openFindingSocket() && applySessionTimeout();
    }
    // Opens db and notes the one socket the opening added; with none or several (another
    // thread opening one meanwhile) the socket stays unknown.
    bool openFindingSocket()
    {
        socketFd = -1;
        socketLink.clear();
        const bool watch = engine == DbEngine::PostgreSql;
        const SocketList before = watch ? OpenSockets() : SocketList();
        if (!db.open())
            return false;
        if (watch) {
            int added = 0;
            for (auto& s : OpenSockets())
                if (std::find(before.begin(), before.end(), s) == before.end() && ++added == 1) {
                    socketFd = s.first;
                    socketLink = s.second;
                }
            if (added != 1) {
                socketFd = -1;
                socketLink.clear();
            }
        }
        return true;
    }
    enum class Liveness { Alive, Dead, Unknown };
    // Whether the connection is still there before a statement is sent. Between statements the
    // server sends nothing, so anything waiting on the socket is the server's last word or the
    // closed end; a socket the driver has closed is dead too.
    Liveness liveness() const
    {
        if (socketFd < 0)
            return Liveness::Unknown;
        if (DescriptorLink(socketFd) != socketLink)
            return Liveness::Dead;
        pollfd p{socketFd, POLLIN | POLLRDHUP, 0};
        const int n = ::poll(&p, 1, 0);
        if (n < 0)
            return Liveness::Unknown;
        return n == 0 ? Liveness::Alive : Liveness::Dead;
    }
    // Outside a transaction, a connection found dead before the statement is sent is opened
    // again: nothing of the statement can have reached the server. Where the socket is not known,
    // a write is preceded by a read that finds out (a read is simply run again when lost).
    template <class ReadsOnly>
    bool replaceIfDead(const ReadsOnly& readsOnly)
    {
        bool dead = !db.isOpen();
        if (!dead) {
            const Liveness state = liveness();
            if (state == Liveness::Unknown && !readsOnly()) {
                QSqlQuery ping(db);
                dead = !ping.exec(QStringLiteral("SELECT 1"))
                    && IsConnectionLoss(ping.lastError().nativeErrorCode(), ping.lastError().text());
            } else {
                dead = state == Liveness::Dead;
            }
        }
        if (!dead || reconnect())
            return true;
        lastError = kReconnectFailedText + QLatin1Char('\n') + db.lastError().text().trimmed();
        lastCode.clear();
        lastTimeout = false;
        lastLost = true;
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
            lastError = kTransactionLostText + QLatin1Char('\n') + detail;
            return false;
        }
        if (reconnect())
            return true;
        lastError = kReconnectFailedText + QLatin1Char('\n') + detail;
        lastLost = true;
        return false;
    }
    bool notOpen()
    {
        if (db.isValid() && db.isOpen())
            return false;
        lastError = QStringLiteral("the database connection is not open");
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
            lastError = kOutcomeUnknownText + QLatin1Char('\n') + detail;
            lastLost = true;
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
            lastError = kTransactionLostText;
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
                setError(p.query->lastError());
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
            setError(p.query->lastError());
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
            setError(q.lastError());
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
    bool applySessionTimeout()
    {
        // PostgreSQL enforces the time-out itself; SQL Server gets it on each statement.
        if (engine != DbEngine::PostgreSql)
            return true;
        QSqlQuery q(db);
        return q.exec(QStringLiteral("SET statement_timeout = %1").arg(qint64(timeout) * 1000));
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
    if (!d->openFindingSocket()) {
        d->setError(d->db.lastError());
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
    d->socketFd = -1;
    d->socketLink.clear();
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
        d->setError(d->db.lastError());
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
            ? kTransactionLostText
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
        d->setError(d->db.lastError());
        // A failed commit leaves nothing half-written: undo what is left of the transaction.
        d->db.rollback();
        if (d->lastLost) {
            const QString detail = d->lastError;
            d->inTransaction = false;
            d->reconnect();
            d->lastError = kTransactionLostText + QLatin1Char('\n') + detail;
            d->lastLost = true;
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
        d->setError(d->db.lastError());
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
bool DbConnection::lastErrorWasTimeout() const { return d->lastTimeout; }
QSqlDatabase DbConnection::database() const { return d->db; }
void DbConnection::setRowArrayFetch(bool on) { d->rowArrays = on; }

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
