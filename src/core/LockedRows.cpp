#include "core/LockedRows.h"

#include "core/DbConnection.h"

KeyedRow& KeyedRow::key(const QString& column, const QVariant& value)
{
    keyColumns_ << column;
    keyValues_ << value;
    return *this;
}

KeyedRow& KeyedRow::set(const QString& column, const QVariant& value)
{
    columns_ << column;
    expressions_ << QStringLiteral("?");
    values_ << value;
    return *this;
}

KeyedRow& KeyedRow::setExpr(const QString& column, const QString& expression)
{
    columns_ << column;
    expressions_ << expression;
    return *this;
}

QString KeyedRow::where() const
{
    QStringList terms;
    for (const QString& c : keyColumns_)
        terms << c + QStringLiteral("=?");
    return terms.join(QStringLiteral(" AND "));
}

QString KeyedRow::insertSql(DbEngine engine) const
{
    QStringList marks;
    for (qsizetype i = 0; i < keyColumns_.size(); ++i)
        marks << QStringLiteral("?");
    marks << expressions_;
    const QString columns = (keyColumns_ + columns_).join(u',');
    // The look for the row holds without a unique key on the table (a database made before it):
    // on PostgreSQL the key's lock taken before (LockKey) keeps a second writer out until the
    // first has committed, and the conflict clause covers a writer that takes no such lock; on
    // SQL Server the range lock on the key is held to the end of the transaction, so a second
    // writer's look waits until the first has committed, and then finds its row (without an
    // index on the key the lock covers the table: coarser, as right).
    if (engine == DbEngine::PostgreSql)
        return QStringLiteral("INSERT INTO ") + table_ + QStringLiteral(" (") + columns + QStringLiteral(") SELECT ") +
               marks.join(u',') + QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM ") + table_ + QStringLiteral(" WHERE ") +
               where() + QStringLiteral(") ON CONFLICT DO NOTHING");
    return QStringLiteral("INSERT INTO ") + table_ + QStringLiteral(" WITH (ROWLOCK) (") + columns +
           QStringLiteral(") SELECT ") + marks.join(u',') + QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM ") + table_ +
           QStringLiteral(" WITH (UPDLOCK, HOLDLOCK) WHERE ") + where() + u')';
}

QVariantList KeyedRow::insertValues(DbEngine) const
{
    return keyValues_ + values_ + keyValues_;
}

QString KeyedRow::lockName() const
{
    QStringList parts{table_.toLower()};
    for (const QVariant& v : keyValues_) {
        // A month or a day is one key whether it comes as a date or as its midnight.
        if (v.typeId() == QMetaType::QDate)
            parts << v.toDate().toString(Qt::ISODate) + QStringLiteral("T00:00:00");
        else if (v.typeId() == QMetaType::QDateTime)
            parts << v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        else
            parts << v.toString();
    }
    return parts.join(u'|');
}

qint64 KeyedRow::lockId() const
{
    // FNV-1a over the name: the same number in every process and program of any version.
    quint64 h = 14695981039346656037ull;
    for (const char c : lockName().toUtf8()) {
        h ^= quint8(c);
        h *= 1099511628211ull;
    }
    return qint64(h);
}

bool LockKey(DbConnection& db, const KeyedRow& row)
{
    if (db.engine() != DbEngine::PostgreSql)
        return true;   // the insert's own range lock does it
    return db.execute(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {row.lockId()});
}

bool InsertUnlessThere(DbConnection& db, const KeyedRow& row, bool* inserted)
{
    qint64 rows = 0;
    // The lock first, in a statement of its own: the look that follows then sees what the
    // lock's last holder committed.
    const bool ok = LockKey(db, row) && db.execute(row.insertSql(db.engine()), row.insertValues(db.engine()), &rows);
    if (inserted)
        *inserted = ok && rows > 0;
    return ok;
}

QString SelectForUpdate(DbEngine engine, const QString& columns, const QString& table, const QString& condition)
{
    if (engine == DbEngine::PostgreSql)
        return QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + condition +
               QStringLiteral(" FOR UPDATE");
    return QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table +
           QStringLiteral(" WITH (UPDLOCK, HOLDLOCK) WHERE ") + condition;
}

bool UseReadCommitted(DbConnection& db)
{
    return db.execute(QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"));
}
