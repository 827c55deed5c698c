#pragma once
// The backup file of the database and its name.
#include "dbadmin/DbJob.h"
#include "dbadmin/PgEndpoint.h"

#include <QDateTime>
#include <QString>

// The backup file name: database, "_", yyyyMMddhhmmss, ".bkf".
QString BackupFileName(const QString& database, const QDateTime& now);
// Dumps the database into `folder` with pg_dump's custom format under a temporary name, checks
// it with pg_restore --list and only then gives it its name, so that a dump cut off by any
// means never lies there as a backup; a failure removes the partial file.
JobResult BackupDatabaseFile(const PgEndpoint& endpoint, const QString& folder, const QDateTime& now,
                             QString* filePath = nullptr, const JobProgress& progress = {});
// The dump program ("pg_dump" on the PATH unless set; for tests).
void SetPgDumpProgram(const QString& program);
