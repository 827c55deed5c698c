#pragma once
// Rows that several writers change at once (month calendars, month cost totals, working days):
// each is read and written under a lock held until the transaction ends, and a row that is not
// there yet is added by an insert that cannot make a second one, so that two programs adding
// to the same month at the same moment both count. Our schema holds a unique key on the columns
// named as the key here; a database made before it may not, and the rows stay one a key all
// the same (see InsertUnlessThere).
#include "core/SqlDialect.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class DbConnection;

// A row to add: its key and the values of its other columns. A value is bound ("?") or an SQL
// expression such as GETDATE().
class KeyedRow {
public:
    explicit KeyedRow(QString table) : table_(std::move(table)) {}
    KeyedRow& key(const QString& column, const QVariant& value);
    KeyedRow& set(const QString& column, const QVariant& value);
    KeyedRow& setExpr(const QString& column, const QString& expression);

    const QString& table() const { return table_; }
    // The condition on the key, with its parameters: "A=? AND B=?".
    QString where() const;
    const QVariantList& keyValues() const { return keyValues_; }
    // The statement that adds the row unless one with the key is there, and its parameters.
    QString insertSql(DbEngine engine) const;
    QVariantList insertValues(DbEngine engine) const;
    // The name of the key's lock ("table|value|value", a date as its midnight) and its number.
    QString lockName() const;
    qint64 lockId() const;

private:
    QString table_;
    QStringList keyColumns_, columns_, expressions_;
    QVariantList keyValues_, values_;
};

// Takes the lock of the row's key until the transaction ends (PostgreSQL: an advisory lock on
// the key's number; SQL Server needs none, see insertSql).
bool LockKey(DbConnection& db, const KeyedRow& row);

// Adds the row unless one with its key is there, with or without a unique key on the table: the
// key's lock is taken first, then the row is looked for. A second writer adding the same key
// waits for the first one's transaction and then adds nothing. `inserted` (may be null) tells whether
// this call added it. False when the statement failed.
bool InsertUnlessThere(DbConnection& db, const KeyedRow& row, bool* inserted = nullptr);

// "SELECT columns FROM table WHERE condition" that locks the rows it reads for update until
// the transaction ends, written for the engine.
QString SelectForUpdate(DbEngine engine, const QString& columns, const QString& table, const QString& condition);

// Sets the open transaction's isolation to READ COMMITTED, whatever the server's or the role's
// default: each statement then sees what is committed when it starts, so a look made after a
// lock is granted sees what its holder committed. The first statement of the transaction.
bool UseReadCommitted(DbConnection& db);
