#pragma once
// Removal of an earlier registration of a trip that is imported again (a General row without
// DriversOfOp rows: the earlier import did not complete): its child rows are deleted, its
// effects on the office tables are backed out, and the General row goes; all of it in one
// transaction of its own, before the new registration begins.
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

// Steps of the removal, each inside the caller's transaction; false when a statement failed.
bool DeleteTenko(DbConnection& db, const ServerConfig& config, qint64 generalId);
bool DeleteOfficeData(DbConnection& db, const ServerConfig& config, qint64 generalId, const ReadRequest& request,
                      int day);
bool DeleteCalendar(DbConnection& db, qint64 generalId, const ReadRequest& request, int day);
// Every month of the operation set again from the vehicle's live cost lines (all thirty kinds);
// a month row without any live line left is set to zeros, not deleted.
bool RecalcTruckCostJisseki(DbConnection& db, const ReadRequest& request, int day);
bool DeleteWorkingMng(DbConnection& db, qint64 generalId, const ReadRequest& request, int day);

} // namespace kvx
