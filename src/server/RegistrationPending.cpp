// Steps of the import that this server does not perform yet: the office and cost tables of a
// card trip and the accounting CSV. Each does nothing when its feature is off; when it is on,
// it says in the log that the step was skipped, so that nobody takes the trip for complete.
// The modules that write these tables and the CSV replace this file.
#include "server/DataIO.h"
#include "server/Registration.h"

#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "server/ServerLog.h"
#include "server/readers/ServerConfig.h"

namespace kvx {

bool InsertOfficeDatabase(RegistrationEnv env, ReadRequest& request, int day, const EventItems& events,
                          const QString& recordTime, QString& message)
{
    // Only card data has office rows.
    if (request.DataKind != 0 && request.DataKind != 1)
        return true;
    bool present = env.Config.SysVer == 5 || env.Config.SysVer == 6 || env.Config.HasWorkingMng;
    for (const char* table : {"TruckExpDetails", "TruckCalendar", "DrvCalendar", "EntrysNew"}) {
        if (present)
            break;
        present = IgnorableStep(env.Db, [&] { return ExistsTable(env.Db, QLatin1String(table)); });
    }
    if (present) {
        WriteLog(request.TruckID, QStringLiteral("InsertOfficeDatabase:0:office, cost and calendar rows of trip %1 "
                                                 "were not written (not available in this server)")
                                      .arg(request.Ops.at(size_t(day)).GeneralID));
    }
    return true;
}

void OutputCsv(RegistrationEnv env, const ReadRequest& request, const EventItems& events)
{
    if (env.Config.CsvType != 1 || (request.DataKind != 0 && request.DataKind != 1))
        return;
    WriteLog(request.TruckID, QStringLiteral("OutputCsv:0:the accounting CSV of trip %1 was not written "
                                             "(not available in this server)")
                                  .arg(request.Ops.empty() ? 0 : request.Ops.front().GeneralID));
}

} // namespace kvx
