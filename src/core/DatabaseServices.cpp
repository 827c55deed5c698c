/*
 * Builds connection strings and catalogue statements as plain texts and runs them through
 * DbConnection. The statement builders answer a name they refuse with an empty text, which the
 * counting and existence tests turn into -1 or false before anything is sent. The engine fixed
 * when the connection is opened selects the SQL dialect of every later call, so opening comes
 * first.
 */
#include "core/DatabaseServices.h"

#include "core/DialogService.h"
#include "core/LoginInfo.h"
#include "core/OdbcConnectionString.h"
#include "core/ValueConverters.h"

#include <QRegularExpression>

QString BuildConnectionString(const LoginInfo& login, bool hostedServerMode)
{
    const auto q = [](const QString& v) { return QuoteOdbcValue(v); };
    if (hostedServerMode) {
        return QStringLiteral("Driver={SQL Server};Server=") + q(login.DSN) + QStringLiteral(";UID=") + q(login.UID)
            + QStringLiteral(";PWD=") + q(login.PWD) + QStringLiteral(";Database=") + q(login.DBN) + QLatin1Char(';');
    }
    // A provider prefix in the stored settings has no meaning to the ODBC driver manager.
    QString s = QStringLiteral("DSN=") + q(login.DSN) + QStringLiteral(";UID=") + q(login.UID) + QStringLiteral(";PWD=")
        + q(login.PWD) + QLatin1Char(';');
    if (!login.DBN.isEmpty())
        s += QStringLiteral("Database=") + q(login.DBN) + QLatin1Char(';');
    return s;
}

int OpenDbConnection(DbConnection& db, const LoginInfo& login, bool hostedServerMode)
{
    // Hosted mode forces SQL Server even when DBEngine is 1, to agree with the driver named in the
    // connection string.
    const DbEngine engine = login.DBEngine == 1 && !hostedServerMode ? DbEngine::PostgreSql : DbEngine::SqlServer;
    // Set before opening because open() applies the limit to a PostgreSQL session itself: 180
    // becomes a statement_timeout of 180000 ms.
    db.setCommandTimeout(180);
    if (db.open(BuildConnectionString(login, hostedServerMode), engine))
        return 0;
    const QString reason = db.lastError();
    if (!reason.isEmpty())
        Dialogs().message(DialogIcon::Critical, QStringLiteral("DB接続エラー"),
                          QStringLiteral("データベースに接続できません\n") + reason);
    db.close();
    return 1;
}

void CloseRecordset(DbReader& reader)
{
    reader.close();
}

bool IsSqlIdentifier(const QString& name)
{
    // One leading character plus up to 127 more allows 128 in all. A schema-qualified name such as
    // "dbo.trips" fails on its dot.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,127}$"));
    return ident.match(name).hasMatch();
}

// The PostgreSQL form has no schema filter, so a table name present in two schemas counts 2; test
// the result with > 0, not == 1.
QString ExistsTableSql(const QString& table, DbEngine engine)
{
    if (!IsSqlIdentifier(table))
        return QString();
    if (engine == DbEngine::PostgreSql)
        return QStringLiteral("SELECT COUNT(tablename) FROM pg_tables WHERE tablename='") + table.toLower()
            + QLatin1Char('\'');
    return QStringLiteral("SELECT COUNT(id) FROM sysobjects WHERE id=object_id(N'[") + table + QStringLiteral("]')");
}

// A single bad column name rejects the whole list. For PostgreSQL, {"ID"} ends the statement with
// ='id' and {"ID", "Name"} with IN('id','name').
QString ColumnCountSql(const QString& table, const QStringList& columns, DbEngine engine)
{
    if (!IsSqlIdentifier(table) || columns.isEmpty())
        return QString();
    for (const QString& c : columns)
        if (!IsSqlIdentifier(c))
            return QString();
    const bool pg = engine == DbEngine::PostgreSql;
    QString list;
    if (columns.size() == 1) {
        list = QStringLiteral("='") + (pg ? columns[0].toLower() : columns[0]) + QLatin1Char('\'');
    } else {
        QStringList quoted;
        for (const QString& c : columns)
            quoted << QLatin1Char('\'') + (pg ? c.toLower() : c) + QLatin1Char('\'');
        list = QStringLiteral(" IN(") + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    if (pg) {
        // The current database rather than the login's name: that may be empty (the data
        // source's default) or differ in case from what the server stores.
        return QStringLiteral("SELECT COUNT(column_name) FROM information_schema.columns"
                              " WHERE table_catalog=current_database() AND table_name='")
            + table.toLower() + QStringLiteral("' AND column_name") + list;
    }
    // For a missing table object_id gives NULL, which equals no id, so the count is 0 and not an
    // error.
    return QStringLiteral("SELECT COUNT(id) FROM syscolumns WHERE id=object_id(N'[") + table
        + QStringLiteral("]') AND name") + list;
}

// Catalogue rows are counted, not list entries: a column listed twice counts once, so compare the
// result with the number of distinct names.
int CountColumns(DbConnection& db, const QString& table, const QStringList& columns)
{
    const QString sql = ColumnCountSql(table, columns, db.engine());
    if (sql.isEmpty())
        return -1;
    bool ok = false;
    const QVariant v = db.scalar(sql, {}, &ok);
    if (!ok)
        return -1;
    return int(NzInteger(v));
}

bool ExistsTable(DbConnection& db, const QString& table)
{
    const QString sql = ExistsTableSql(table, db.engine());
    if (sql.isEmpty())
        return false;
    bool ok = false;
    const QVariant v = db.scalar(sql, {}, &ok);
    return ok && NzNumber(v) > 0;
}

bool ExistsColumn(DbConnection& db, const QString& table, const QString& column)
{
    if (column.isEmpty() || !ExistsTable(db, table))
        return false;
    // A failed count is -1, so it reads as false here, just like a missing column.
    return CountColumns(db, table, {column}) > 0;
}

// Inside a PostgreSQL transaction CURRENT_TIMESTAMP stays at the transaction's start, so repeated
// reads there return the same time.
QString ServerTimeSql(DbEngine engine)
{
    return engine == DbEngine::PostgreSql ? QStringLiteral("SELECT CURRENT_TIMESTAMP") : QStringLiteral("SELECT GETDATE()");
}

QString GetServerDateTime(DbConnection& db)
{
    // Serves a query that succeeds but yields no row or no valid date. The failure branch reads
    // the clock again, after the message call has returned.
    const QString fallback = FormatDateTimeText(QDateTime::currentDateTime());
    DbReader r = db.query(ServerTimeSql(db.engine()));
    if (!r.ok()) {
        Dialogs().message(DialogIcon::Warning, QStringLiteral("DB日時取得"),
                          db.lastErrorCode() + QStringLiteral("\nDBサーバー日時取得エラー\n") + db.lastError());
        CloseRecordset(r);
        return FormatDateTimeText(QDateTime::currentDateTime());
    }
    QString result = fallback;
    if (r.next()) {
        const QVariant v = r.value(0);
        const QDateTime t = v.typeId() == QMetaType::QDateTime ? v.toDateTime() : NzDate(v);
        if (t.isValid())
            result = FormatDateTimeText(t);
    }
    CloseRecordset(r);
    return result;
}
