#pragma once
// Removal of an earlier registration of a trip that is imported again (a General row without
// DriversOfOp rows: the earlier import did not complete): the shared removal of the trip's rows
// (shared/RemoveOperation.h), in one transaction of its own, before the new registration begins.
#include "server/readers/ServerTrip.h"

#include <QString>

class DbConnection;
struct ServerConfig;

namespace kvx {

// Removes General row `generalId` and everything that hangs on it; `day` is the operation of
// the request with the row's start and end. An identity of 0 or below does nothing and
// succeeds. On a failure the transaction is rolled back (the earlier registration stays
// whole), the error is logged and `message` holds the client's text: the import must stop,
// or it would register a second copy of the trip.
bool DeleteOperationData(DbConnection& db, const ServerConfig& config, qint64 generalId, const ReadRequest& request,
                         int day, QString& message);

} // namespace kvx
