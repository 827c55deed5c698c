#pragma once
// The database import. It checks every file before it empties anything, then empties and
// loads every table in one transaction: it completes or leaves the database as it was.
#include "dbadmin/DbJob.h"
#include "dbadmin/ExportFolder.h"
#include "dbadmin/PgEndpoint.h"

#include <QString>
#include <QStringList>
#include <functional>

// What an export folder holds: loose (the description file present), packed (only "DBBackup"),
// or nothing importable.
enum class ExportForm { None, Loose, Packed };
struct ExportFolderInfo {
    ExportForm Form = ExportForm::None;
    QString ExportDate;   // first field of the description file
};
// Looks at the folder; a packed export's description file is unpacked into `tempFolder`.
ExportFolderInfo CheckExportData(const QString& folder, const QString& tempFolder);

// Loads an export into the database in place of every table of `tables`. `stopImportServer`
// runs once every file has passed its check, before anything is emptied.
JobResult ImportDatabase(const PgEndpoint& endpoint, const QStringList& tables, const QString& folder,
                         const QString& tempFolder, const std::function<void()>& stopImportServer,
                         const JobProgress& progress = {});
