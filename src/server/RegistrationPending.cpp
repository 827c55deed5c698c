// The accounting CSV, not written by this server yet: nothing happens when it is switched off;
// when it is on, the log says that it was skipped, so that nobody waits for a file that never
// comes. The module that writes the CSV replaces this file.
#include "server/DataIO.h"
#include "server/Registration.h"

#include "server/ServerLog.h"
#include "server/readers/ServerConfig.h"

namespace kvx {

void OutputCsv(RegistrationEnv env, const ReadRequest& request, const EventItems& events)
{
    if (env.Config.CsvType != 1 || (request.DataKind != 0 && request.DataKind != 1))
        return;
    WriteLog(request.TruckID, QStringLiteral("OutputCsv:0:the accounting CSV of trip %1 was not written "
                                             "(not available in this server)")
                                  .arg(request.Ops.empty() ? 0 : request.Ops.front().GeneralID));
}

} // namespace kvx
