#include "server/RemoveOperation.h"

#include "core/DbConnection.h"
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
    if (!db.beginTransaction()) {
        LogDbError(request.TruckID, QStringLiteral("DeleteOperationData"), db);
        message = QStringLiteral("二重取り込みエラー");
        return false;
    }
    const OperationDay& op = request.Ops.at(size_t(day));
    RemovedTrip trip;
    trip.GeneralID = generalId;
    trip.TruckID = request.TruckID;
    trip.DataKind = request.DataKind;
    trip.StartTime = op.StartTime;
    trip.EndTime = op.EndTime;
    RemovalTables tables;
    tables.HasTenko = config.HasTenko;
    tables.HasGSensorAv = config.HasGSensorAv;
    tables.HasNP = config.HasNP;
    tables.HasMi = config.HasMi;
    tables.HasJL = config.HasJL;
    tables.HasAlldataWarn = config.HasAlldataWarn;
    tables.HasWorkingMng = config.HasWorkingMng;
    tables.HasCriterionHistory = config.HasCriterionHistory;
    if (!RemoveTripRows(db, tables, trip) || !db.commit()) {
        LogDbError(request.TruckID, QStringLiteral("DeleteOperationData"), db);
        if (db.inTransaction())
            db.rollback();
        message = QStringLiteral("二重取り込みエラー");
        return false;
    }
    return true;
}

} // namespace kvx
