#include "server/RemoveOperation.h"

#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "server/OfficeTables.h"
#include "server/Registration.h"
#include "server/ServerLog.h"
#include "server/WorkingCalendar.h"
#include "server/readers/ServerConfig.h"

#include <vector>

namespace kvx {

namespace {

// The database server's clock, read anew for each stamp.
QVariant Now(DbConnection& db) { return RecordStamp(GetServerDateTime(db)); }

bool DeleteBy(DbConnection& db, const QString& table, const QString& column, const QVariant& id)
{
    return db.execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + column + QStringLiteral("=?"),
                      {id});
}

bool MarkDeleted(DbConnection& db, const QString& table, const QString& column, qint64 id)
{
    return db.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET REC_DelFlag = 1,REC_UpDate=? WHERE ") +
                          column + QStringLiteral("=?"),
                      {Now(db), id});
}

bool IsCard(const ReadRequest& request) { return request.DataKind == 0 || request.DataKind == 1; }

// The trip's drivers from its DriversOfOp rows.
bool TripDrivers(DbConnection& db, qint64 generalId, std::vector<int32_t>& drivers)
{
    DbReader r = db.query(QStringLiteral("SELECT DriverID FROM DriversOfOp WHERE GeneralID=?"), {generalId});
    if (!r.ok())
        return false;
    while (r.next()) {
        const qint64 id = NzInteger(r.value(0));
        if (id > 0)
            drivers.push_back(int32_t(id));
    }
    return true;
}

QDate FirstOfMonth(const QDate& d) { return QDate(d.year(), d.month(), 1); }

} // namespace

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
    auto steps = [&] {
        for (const char* table : {"EventLog", "OpData"})
            if (!DeleteBy(db, QLatin1String(table), QStringLiteral("GeneralID"), generalId))
                return false;
        if (ExistsTable(db, QStringLiteral("OpDataSub")) &&
            !DeleteBy(db, QStringLiteral("OpDataSub"), QStringLiteral("GeneralID"), generalId))
            return false;
        for (const char* table : {"CruisingSpeed", "PeakOfRev", "RevValue"})
            if (!DeleteBy(db, QLatin1String(table), QStringLiteral("GeneralID"), generalId))
                return false;
        if (config.HasGSensorAv && !DeleteBy(db, QStringLiteral("GSensorAv"), QStringLiteral("GeneralID"), generalId))
            return false;
        if (!DeleteTenko(db, config, generalId))
            return false;
        if (config.HasAlldataWarn &&
            !db.execute(QStringLiteral("DELETE FROM AlldataWarn WHERE TruckID=? AND StartTime=? AND EndTime=?"),
                        {request.TruckID, value::DateTime(op.StartTime), value::DateTime(op.EndTime)}))
            return false;
        if (config.HasNP) {
            for (const char* table : {"NP_Zisseki", "NP_ZissekiShobun"})
                if (!DeleteBy(db, QLatin1String(table), QStringLiteral("GeneralID"), generalId))
                    return false;
        }
        if (config.HasMi && !DeleteBy(db, QStringLiteral("Mi_EventOpt"), QStringLiteral("GeneralID"), generalId))
            return false;
        if (!DeleteOfficeData(db, config, generalId, request, day))
            return false;
        if (config.HasCriterionHistory &&
            !DeleteBy(db, QStringLiteral("CriterionHistory"), QStringLiteral("GeneralID"), generalId))
            return false;
        return DeleteBy(db, QStringLiteral("DriversOfOp"), QStringLiteral("GeneralID"), generalId) &&
               DeleteBy(db, QStringLiteral("General"), QStringLiteral("ID"), generalId);
    };
    if (!steps() || !db.commit()) {
        LogDbError(request.TruckID, QStringLiteral("DeleteOperationData"), db);
        if (db.inTransaction())
            db.rollback();
        message = QStringLiteral("二重取り込みエラー");
        return false;
    }
    return true;
}

bool DeleteTenko(DbConnection& db, const ServerConfig& config, qint64 generalId)
{
    if (!config.HasTenko)
        return true;
    std::vector<QVariant> logs;
    {
        DbReader r = db.query(QStringLiteral("SELECT TenkoLogID FROM TenkoLog WHERE GeneralID=?"), {generalId});
        if (!r.ok())
            return false;
        while (r.next())
            logs.push_back(r.value(0));
    }
    if (logs.empty())
        return true;
    for (const QVariant& id : logs)
        if (!DeleteBy(db, QStringLiteral("TenkoAns"), QStringLiteral("TenkoLogID"), id))
            return false;
    return DeleteBy(db, QStringLiteral("TenkoLog"), QStringLiteral("GeneralID"), generalId);
}

bool DeleteOfficeData(DbConnection& db, const ServerConfig& config, qint64 generalId, const ReadRequest& request,
                      int day)
{
    if (!MarkDeleted(db, QStringLiteral("DriversTime"), QStringLiteral("GeneralID"), generalId))
        return false;
    if (config.HasJL && !DeleteBy(db, QStringLiteral("JL_Payment"), QStringLiteral("GeneralID"), generalId))
        return false;
    if (ExistsTable(db, QStringLiteral("TruckExpDetails")) &&
        !MarkDeleted(db, QStringLiteral("TruckExpDetails"), QStringLiteral("ID"), generalId))
        return false;
    if (ExistsTable(db, QStringLiteral("TruckCost")) &&
        !MarkDeleted(db, QStringLiteral("TruckCost"), QStringLiteral("GeneralID"), generalId))
        return false;
    if (ExistsTable(db, QStringLiteral("GeneralCost")) &&
        !DeleteBy(db, QStringLiteral("GeneralCost"), QStringLiteral("GeneralID"), generalId))
        return false;
    // Only card imports marked calendars and working days; another kind's removal must not
    // take off the marks of the card trips of the same days.
    if (IsCard(request) && !DeleteCalendar(db, generalId, request, day))
        return false;
    if (!RecalcTruckCostJisseki(db, request, day))
        return false;
    if (IsCard(request) && config.HasWorkingMng && !DeleteWorkingMng(db, generalId, request, day))
        return false;
    if (ExistsTable(db, QStringLiteral("EntrysNew")) &&
        !db.execute(QStringLiteral("UPDATE EntrysNew SET GeneralID=0,REC_UpDate=? WHERE GeneralID=?"),
                    {Now(db), generalId}))
        return false;
    return true;
}

bool DeleteCalendar(DbConnection& db, qint64 generalId, const ReadRequest& request, int day)
{
    const OperationDay& op = request.Ops.at(size_t(day));
    const QDate first = op.StartTime.date(), last = op.EndTime.date();
    if (ExistsTable(db, QStringLiteral("TruckCalendar")) &&
        !RemoveCalendarDays(db, QStringLiteral("TruckCalendar"), request.TruckID, first, last, Now(db)))
        return false;
    if (ExistsTable(db, QStringLiteral("DrvCalendar"))) {
        std::vector<int32_t> drivers;
        if (!TripDrivers(db, generalId, drivers))
            return false;
        for (int32_t id : drivers)
            if (!RemoveCalendarDays(db, QStringLiteral("DrvCalendar"), id, first, last, Now(db)))
                return false;
    }
    return true;
}

bool RecalcTruckCostJisseki(DbConnection& db, const ReadRequest& request, int day)
{
    if (!ExistsTable(db, QStringLiteral("TruckCostJisseki")))
        return true;
    const OperationDay& op = request.Ops.at(size_t(day));
    const QStringList& pairs = CostPairColumns();
    for (QDate month = FirstOfMonth(op.StartTime.date()); month <= op.EndTime.date(); month = month.addMonths(1)) {
        const QVariant vdate = value::Date(WallTime(month));
        // Half-open window, so that a cost line stamped later on the month's last day counts.
        DbReader sums = db.query(QStringLiteral("SELECT Kubun,SUM(Quantity) AS Quantity,SUM(Kingaku) AS Kingaku FROM TruckCost "
                                                "WHERE VehicleID=? AND REC_DelFlag=0 AND Date>=? AND Date<? GROUP BY Kubun"),
                                 {request.TruckID, vdate, value::Date(WallTime(month.addMonths(1)))});
        if (!sums.ok())
            return false;
        std::vector<QVariant> values(60, QVariant(0));
        bool anySum = false;
        while (sums.next()) {
            anySum = true;
            const qint64 kind = NzInteger(sums.value(0));
            if (kind < 1 || kind > 30)
                continue;
            values[size_t(2 * (kind - 1))] = NzNumber(sums.value(1));
            values[size_t(2 * (kind - 1) + 1)] = NzInteger(sums.value(2));
        }
        sums.close();
        bool ok = false;
        const qint64 rows = NzInteger(db.scalar(QStringLiteral("SELECT COUNT(*) FROM TruckCostJisseki WHERE VehicleID=? AND VDate=?"),
                                                {request.TruckID, vdate}, &ok));
        if (!ok)
            return false;
        if (!anySum && rows == 0)
            continue;
        if (rows == 0) {
            RowInsert row(QStringLiteral("TruckCostJisseki"));
            row.add(QStringLiteral("VehicleID"), request.TruckID).add(QStringLiteral("VDate"), vdate);
            for (int k = 0; k < 60; ++k)
                row.add(pairs[k], values[size_t(k)]);
            if (!db.execute(row.sql(), row.values()))
                return false;
            continue;
        }
        QStringList sets;
        QVariantList params;
        for (int k = 0; k < 60; ++k) {
            sets << pairs[k] + QStringLiteral("=?");
            params << values[size_t(k)];
        }
        params << request.TruckID << vdate;
        if (!db.execute(QStringLiteral("UPDATE TruckCostJisseki SET ") + sets.join(u',') +
                            QStringLiteral(" WHERE VehicleID=? AND VDate=?"),
                        params))
            return false;
    }
    return true;
}

bool DeleteWorkingMng(DbConnection& db, qint64 generalId, const ReadRequest& request, int day)
{
    std::vector<int32_t> drivers;
    if (!TripDrivers(db, generalId, drivers))
        return false;
    const OperationDay& op = request.Ops.at(size_t(day));
    // By driver and date whatever office the driver belongs to now: the row was written under
    // the office of the import, which may since have changed.
    for (int32_t id : drivers)
        for (const QDate& date : OperationDates(op.StartTime, op.EndTime))
            if (!db.execute(QStringLiteral("DELETE FROM WorkingMng WHERE WorkDate=? AND DriverID=?"),
                            {value::Date(WallTime(date)), id}))
                return false;
    return true;
}

} // namespace kvx
