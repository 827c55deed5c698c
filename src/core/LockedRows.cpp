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
    if (engine == DbEngine::PostgreSql)
        return QStringLiteral("INSERT INTO ") + table_ + QStringLiteral(" (") + columns + QStringLiteral(") VALUES (") +
               marks.join(u',') + QStringLiteral(") ON CONFLICT DO NOTHING");
    // The range lock on the key is held to the end of the transaction: a second writer's look
    // waits until the first has committed, and then finds its row.
    return QStringLiteral("INSERT INTO ") + table_ + QStringLiteral(" WITH (ROWLOCK) (") + columns +
           QStringLiteral(") SELECT ") + marks.join(u',') + QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM ") + table_ +
           QStringLiteral(" WITH (UPDLOCK, HOLDLOCK) WHERE ") + where() + u')';
}

QVariantList KeyedRow::insertValues(DbEngine engine) const
{
    QVariantList params = keyValues_ + values_;
    if (engine != DbEngine::PostgreSql)
        params += keyValues_;
    return params;
}

bool InsertUnlessThere(DbConnection& db, const KeyedRow& row, bool* inserted)
{
    qint64 rows = 0;
    const bool ok = db.execute(row.insertSql(db.engine()), row.insertValues(db.engine()), &rows);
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
