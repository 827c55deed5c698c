#pragma once
// The one database connection of each program, over Qt SQL's ODBC driver.
//
// Statements are written in SQL Server dialect, as the system has always written them;
// on PostgreSQL the connection rewrites them before sending (RewriteSql, SqlDialect.h).
// Parameters are positional '?' placeholders bound in order; QByteArray values travel as binary.
// A connection lost on the way is opened again for the next statement; a statement is sent
// again only when it reads, and a write or COMMIT whose answer was lost fails with its outcome
// unknown (DbFailure.h holds the rules and the texts).
// Every value read back should go through the null-tolerant converters (NzNumber, NzText…).
#include "core/SqlDialect.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

// A forward-only, read-only cursor over one statement's rows.
class DbReader {
public:
    DbReader();
    DbReader(DbReader&&) noexcept;
    DbReader& operator=(DbReader&&) noexcept;
    ~DbReader();

    bool ok() const;                 // the statement ran
    const QString& error() const;    // why it did not
    bool next();                     // moves to the next row; false at the end
    int columnCount() const;
    QString columnName(int index) const;
    QVariant value(int index) const;
    QVariant value(const QString& column) const;   // case-insensitive
    void close();                    // releases the cursor; also done by the destructor

private:
    friend class DbConnection;
    friend class DbPrepared;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A statement prepared once, on its first run, and run again and again with new values: on
// PostgreSQL each run is then one exchange with the server in place of a prepare, a describe
// and a run. Made by DbConnection::prepare; it must not outlive its connection, and the reader
// of one run must be done with before the next run, as both use the one statement.
class DbPrepared {
public:
    DbPrepared();
    DbPrepared(DbPrepared&&) noexcept;
    DbPrepared& operator=(DbPrepared&&) noexcept;
    ~DbPrepared();

    // Runs the statement with these values, bound in order (check reader.ok()).
    DbReader query(const QVariantList& params);

private:
    friend class DbConnection;
    struct Impl;
    std::unique_ptr<Impl> d;
};

class DbConnection {
public:
    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // Opens from an ODBC connection string in the system's shape ("DSN=…;UID=…;PWD=…;Database=…;"
    // or "Driver={…};Server=…;…"). Returns false and keeps the reason in lastError().
    bool open(const QString& connectionString, DbEngine engine);
    void close();
    // Exchanges the two connections, so that a new one replaces the program's only after it opened.
    void swap(DbConnection& other) noexcept;
    bool isOpen() const;
    DbEngine engine() const;

    // Seconds a statement may run before it is abandoned (180 unless set).
    void setCommandTimeout(int seconds);
    int commandTimeout() const;
    // Milliseconds a statement waits for a lock another session holds before it gives up with
    // 55P03 ("another process is using the data"): below the command time-out, so that a lock
    // held by another program is told as such and not as a time-out. Two thirds of the command
    // time-out, at most a minute; the environment variable ZZ_DB_LOCK_WAIT_MS sets it shorter
    // (for tests). PostgreSQL only: the session's lock_timeout.
    int lockWaitMs() const;

    // Runs a statement that returns no rows.
    bool execute(const QString& sql, const QVariantList& params = {}, qint64* rowsAffected = nullptr);
    // Runs a statement and opens a forward-only reader over its rows (check reader.ok()).
    DbReader query(const QString& sql, const QVariantList& params = {});
    // The first column of the first row; an invalid QVariant when there is none or on failure.
    QVariant scalar(const QString& sql, const QVariantList& params = {}, bool* ok = nullptr);
    // A statement to run many times with different values (see DbPrepared).
    DbPrepared prepare(const QString& sql);
    // Runs an INSERT and returns the identity of the new row (RETURNING on PostgreSQL,
    // SCOPE_IDENTITY() on SQL Server). 0 on failure.
    qint64 insertReturningId(const QString& insertSql, const QString& idColumn, const QVariantList& params = {});

    bool beginTransaction();
    bool commit();
    bool rollback();
    bool inTransaction() const;
    bool savepoint(const QString& name);
    bool rollbackToSavepoint(const QString& name);
    bool releaseSavepoint(const QString& name);

    QString lastError() const;
    // The driver's code of the last error (the SQLSTATE or native number); empty when none.
    QString lastErrorCode() const;
    // The SQLSTATE of the last failure's diagnostic record; empty when none.
    QString lastSqlState() const;
    bool lastErrorWasTimeout() const;
    // Why the last statement failed, in Japanese for the user (DbFailureReasonText, or the
    // connection's own text when the connection went); empty when it did not fail.
    QString lastFailureReason() const;
    // The connection went with the last failure (told by the driver's SQLSTATE).
    bool lastErrorWasConnectionLoss() const;
    // The last failure lost the server's answer to a write or a COMMIT: the server may have
    // done it, so whether it took effect is to be checked, not assumed either way.
    bool lastOutcomeUnknown() const;
    QSqlDatabase database() const;
    // On PostgreSQL, readers fetch their rows a block at a time, bound to arrays, in place of
    // one driver call per value; the values are the same either way. On unless turned off.
    void setRowArrayFetch(bool on);

private:
    friend class DbPrepared;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The program's single connection (each process has its own).
DbConnection& TheDb();

// What failed, for the user, followed by why the connection's last statement failed in
// brackets ("…（データベースに必要な表または列がないため、処理を中止しました。）"): one line in
// Japanese, never the driver's own text. Only `what` when the last statement did not fail.
QString WithDbFailureReason(const QString& what, const DbConnection& db);
