#pragma once
// Statements are written in SQL Server dialect, as the system has always written them; for
// PostgreSQL they are rewritten before sending.
#include <QString>

enum class DbEngine : int { SqlServer = 0, PostgreSql = 1 };

// The statement as it is sent to the given engine. Only the code between literals is
// rewritten: lock hints are dropped, GETDATE() becomes CURRENT_TIMESTAMP, CROSS APPLY a
// lateral join and DATALENGTH octet_length.
QString RewriteSql(const QString& sql, DbEngine engine);
