#pragma once
// The import server's log "KVXlog.txt". The server has no window to show a message in: what
// it cannot tell a client goes here, one line per event.
#include <QString>
#include <cstdint>

namespace kvx {

// The log file: "KVX/KVXlog.txt" under the "QUORBA" folder of the documents folder when that
// folder exists, else under "QUORBA" of the common application-data folder.
QString ServerLogPath();

// Appends "yyyy/mm/dd hh:mm:ss,<vehicle right-aligned in 8>, <text>" and CR LF, in CP932.
// Missing folders are created; a failure is swallowed (the caller cannot do better).
void WriteLog(int32_t truckId, const QString& text);

// The line of a trapped error: procedure, number and description joined by colons.
void WriteErrorLog(int32_t truckId, const QString& procedure, int number, const QString& description);

// Routes the readers' log lines into this log.
void InstallReaderLogSink();

} // namespace kvx
