#pragma once
// The small database services every part leans on: opening the connection from the login,
// closing a reader, catalogue tests for tables and columns, and the server's clock.
#include "core/DbConnection.h"

#include <QString>
#include <QStringList>

struct LoginInfo;

// The connection string of a login. Hosted-server mode names the SQL Server driver and the
// server; otherwise the data source, with the database only when one is given. Every value is
// quoted by ODBC's rules, so a password holding ';' cannot end early or add attributes.
QString BuildConnectionString(const LoginInfo& login, bool hostedServerMode);
// Opens `db` from the login (command time-out 180 s): 0 on success, 1 on failure after the
// message "データベースに接続できません" with the driver's reason. A failed open leaves it closed.
int OpenDbConnection(DbConnection& db, const LoginInfo& login, bool hostedServerMode = false);
// Releases the reader's cursor; harmless on a closed one.
void CloseRecordset(DbReader& reader);

// True for a plain table or column name (letters, digits, '_'), the only names the catalogue
// tests put into their statements.
bool IsSqlIdentifier(const QString& name);
// The catalogue statements, per engine; empty when a name is not an identifier.
// PostgreSQL keeps unquoted names in lower case, so the names are lower-cased there.
QString ExistsTableSql(const QString& table, DbEngine engine);
QString ColumnCountSql(const QString& table, const QStringList& columns, DbEngine engine);
// How many of the columns the table has; -1 when the statement failed (the reason is in
// db.lastError()) or a name is not an identifier.
int CountColumns(DbConnection& db, const QString& table, const QStringList& columns);

// False for an empty name, a failure or a missing table.
bool ExistsTable(DbConnection& db, const QString& table);
bool ExistsColumn(DbConnection& db, const QString& table, const QString& column);

// The server's clock as "yyyy/mm/dd hh:nn:ss"; on a failure the local clock, after the
// "DBサーバー日時取得エラー" message.
QString GetServerDateTime(DbConnection& db);
// The statement that reads the server's clock.
QString ServerTimeSql(DbEngine engine);
