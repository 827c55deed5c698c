#pragma once
// What a failed statement means for the work that sent it: told by the SQLSTATE of the
// driver's diagnostic record, never by words a value in the message might hold. A duplicate
// key whose value reads "08001" is a constraint error, not a lost connection.
#include <QString>
#include <QVariant>

enum class DbFailureKind { Other, Timeout, ConnectionLost };

// The SQLSTATE of the first diagnostic record on an ODBC handle as Qt's driver exposes it
// (QSqlResult::handle() for a statement, QSqlDriver::handle() for the connection); empty when
// the handle holds none.
QString OdbcSqlState(const QVariant& handle, bool connectionHandle);

// Loss: the connection-exception class 08 and the server ending the session (57P01-57P03).
// Time-out: the ODBC time-outs (HYT00, HYT01, S1T00) and PostgreSQL's statement time-out (57014).
// A driver's own failures without a state of their own (none, or the general HY000/S1000) are
// judged by the driver's words for a dead socket or an expired time-out.
DbFailureKind ClassifyDbFailure(const QString& sqlState, const QString& driverText);

// A deadlock or serialization failure: the database gave the statement up for another
// transaction's (PostgreSQL 40P01, 40001; SQL Server tells a deadlock as 40001).
bool IsTransactionConflict(const QString& sqlState);

// What the user is told; the driver's text goes on the line below.
// A statement or commit whose transaction went with the connection: nothing of it was kept.
const QString& DbTransactionLostText();
// A write or a commit whose answer went with the connection: the server may have done it.
const QString& DbOutcomeUnknownText();
// The connection went and could not be opened again.
const QString& DbReconnectFailedText();
// A statement asked of a connection that is not open (the database was down when it opened).
const QString& DbNotConnectedText();

// Why the database refused or abandoned a statement, told to the user in brackets after what
// failed: by the class of the SQLSTATE (a duplicate key, a check, a time-out…), as the driver's
// own text is English and names the server's internals.
QString DbFailureReasonText(const QString& sqlState, DbFailureKind kind);
