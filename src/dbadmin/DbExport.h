#pragma once
// The database export. It reads every table in one REPEATABLE READ transaction, so the files
// hold one moment of the database, and marks the folder complete only at the end.
#include "dbadmin/DbJob.h"
#include "dbadmin/ExportFolder.h"
#include "dbadmin/PgEndpoint.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// Writes the export of `tables` into `folder`; with `pack` the loose files become "DBBackup"
// once the archive lists them all. `jobName` is "エクスポート" or "バックアップ".
JobResult ExportDatabase(const PgEndpoint& endpoint, const QStringList& tables, const QString& folder, bool pack,
                         const QDateTime& now, const QString& jobName, const JobProgress& progress = {});
