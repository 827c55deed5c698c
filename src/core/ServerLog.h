#pragma once
// The import server's log file and its database connection. The server has no operator
// at its screen: what goes wrong is appended to "KVXlog.txt" (CP932, CR LF), one line per
// entry, and a failed open of the database is logged rather than shown.
#include "core/DbConnection.h"

#include <QString>

// Folders the log is looked for in: "QUORBA" under My Documents when that exists, else
// "QUORBA" under the common application-data folder. Empty texts restore the defaults
// (the settings store's folders); tests point them at scratch folders.
void SetServerLogFolders(const QString& myDocuments, const QString& commonAppData);
// The log file the next line would go to; empty when neither product folder exists.
QString ServerLogFilePath();
// "yyyy/mm/dd hh:mm:ss," + the vehicle ID right-aligned in 8 characters + ", " + message, each
// line break of the message (CR LF, a lone CR or LF, or another separator) written as a space.
QString FormatServerLogLine(const QDateTime& time, qint32 truckId, const QString& message);
// Appends one line; never fails outward (the entry is lost when the file cannot be written).
void WriteLog(qint32 truckId, const QString& message);

// Opens the server's connection (command time-out 180 s): 0 when open, 1 on failure (logged
// as "OpenDatabase").
int OpenDatabase(DbConnection& db, const QString& connectionString, DbEngine engine);
// Closes the connection when open; always 0.
int CloseConnection(DbConnection& db);
