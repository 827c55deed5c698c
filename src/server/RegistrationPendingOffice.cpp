// The office, cost and calendar rows of a card trip, not written by this server yet: nothing
// happens when the database has none of their tables; otherwise the log says that they were
// skipped, so that nobody takes the trip for complete. The module that writes these tables
// replaces this file.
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

} // namespace kvx
