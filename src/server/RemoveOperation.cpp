/*
 * Clears away what an earlier import left of a trip, so that the same trip can be registered
 * again. The trip's identity and the schema flags go into two records, which the shared
 * RemoveTripRows works from inside one transaction. A failure at the begin, the isolation level,
 * the removal or the commit leaves through the same lambda.
 */
#include "server/RemoveOperation.h"

#include "core/DbConnection.h"
#include "core/LockedRows.h"
#include "server/Registration.h"
#include "server/ServerLog.h"
#include "server/readers/ServerConfig.h"
#include "shared/RemoveOperation.h"

namespace kvx {

bool DeleteOperationData(DbConnection& db, const ServerConfig& config, qint64 generalId, const ReadRequest& request,
                         int day, QString& message)
{
    if (generalId <= 0)
        return true;
    // The reason is taken before the rollback, which starts a fresh error state.
    auto fail = [&] {
        LogDbError(request.TruckID, QStringLiteral("DeleteOperationData"), db);
        message = WithDbFailureReason(QStringLiteral("二重取り込みエラー"), db);
        // When beginTransaction itself failed there may be nothing to roll back, hence the test.
        if (db.inTransaction())
            db.rollback();
        return false;
    };
    // Month rows are changed from what is committed, as the registration changes them.
    if (!db.beginTransaction() || !UseReadCommitted(db))
        return fail();
    const OperationDay& op = request.Ops.at(size_t(day));
    RemovedTrip trip;
    trip.GeneralID = generalId;
    trip.TruckID = request.TruckID;
    trip.DataKind = request.DataKind;
    trip.StartTime = op.StartTime;
    trip.EndTime = op.EndTime;
    // CheckVersion fills these flags, so it must have run on this database before a trip is
    // removed.
    RemovalTables tables;
    tables.HasTenko = config.HasTenko;
    tables.HasGSensorAv = config.HasGSensorAv;
    tables.HasNP = config.HasNP;
    tables.HasMi = config.HasMi;
    tables.HasJL = config.HasJL;
    tables.HasAlldataWarn = config.HasAlldataWarn;
    tables.HasWorkingMng = config.HasWorkingMng;
    tables.HasCriterionHistory = config.HasCriterionHistory;
    if (!RemoveTripRows(db, tables, trip) || !db.commit())
        return fail();
    return true;
}

} // namespace kvx
