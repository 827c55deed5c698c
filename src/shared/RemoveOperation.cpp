#include "shared/RemoveOperation.h"

#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/LockedRows.h"
#include "core/ValueConverters.h"
#include "shared/WorkingCalendar.h"

#include <QVariant>
#include <algorithm>
#include <vector>

namespace {

// A wall time to the second, stored as it reads (no time-zone conversion).
QDateTime WallSecond(const QDate& date, const QTime& time)
{
    return QDateTime(date, QTime(time.hour(), time.minute(), time.second()), Qt::UTC);
}

// The database server's clock, read anew for each stamp (this machine's when it gives none).
QVariant Now(DbConnection& db)
{
    if (const std::optional<QDateTime> t = ParseDateTimeText(GetServerDateTime(db)))
        return WallSecond(t->date(), t->time());
    const QDateTime now = QDateTime::currentDateTime();
    return WallSecond(now.date(), now.time());
}

// A date as the day keys are stored: midnight of the day.
QVariant DayKey(const QDate& d) { return QDateTime(d, QTime(0, 0), Qt::UTC); }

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

bool IsCard(const RemovedTrip& trip) { return trip.DataKind == 0 || trip.DataKind == 1; }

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
    // Ascending, the order every writer locks drivers' rows in.
    std::sort(drivers.begin(), drivers.end());
    return true;
}

QDate FirstOfMonth(const QDate& d) { return QDate(d.year(), d.month(), 1); }

// Locks the row of the key until the transaction ends; `exists` tells whether it is there.
bool LockedRowThere(DbConnection& db, const KeyedRow& row, bool& exists)
{
    DbReader r = db.query(SelectForUpdate(db.engine(), QStringLiteral("1"), row.table(), row.where()), row.keyValues());
    if (!r.ok())
        return false;
    exists = r.next();
    return true;
}

// The vehicle's cost lines of the month summed by kind: kinds 1..30 into `values` (quantity,
// cost, pair by pair); `any` when the month has a line of any kind.
bool SumTruckCost(DbConnection& db, int32_t truckId, const QDate& month, std::vector<QVariant>& values, bool& any)
{
    // Half-open window, so that a cost line stamped later on the month's last day counts.
    DbReader sums = db.query(QStringLiteral("SELECT Kubun,SUM(Quantity) AS Quantity,SUM(Kingaku) AS Kingaku FROM TruckCost "
                                            "WHERE VehicleID=? AND REC_DelFlag=0 AND Date>=? AND Date<? GROUP BY Kubun"),
                             {truckId, DayKey(month), DayKey(month.addMonths(1))});
    if (!sums.ok())
        return false;
    values.assign(60, QVariant(0));
    any = false;
    while (sums.next()) {
        any = true;
        const qint64 kind = NzInteger(sums.value(0));
        if (kind < 1 || kind > 30)
            continue;
        values[size_t(2 * (kind - 1))] = NzNumber(sums.value(1));
        values[size_t(2 * (kind - 1) + 1)] = NzInteger(sums.value(2));
    }
    return true;
}

} // namespace

const QStringList& CostPairColumns()
{
    static const QStringList columns = [] {
        QStringList c;
        for (int n = 1; n <= 30; ++n)
            c << QStringLiteral("Quantity%1").arg(n) << QStringLiteral("Cost%1").arg(n);
        return c;
    }();
    return columns;
}

KeyedRow TruckCostMonthRow(int32_t truckId, const QVariant& month)
{
    const QStringList& pairs = CostPairColumns();
    KeyedRow row(QStringLiteral("TruckCostJisseki"));
    row.key(QStringLiteral("VehicleID"), truckId).key(QStringLiteral("VDate"), month);
    for (int k = 0; k < pairs.size(); k += 2)
        row.set(pairs[k], 0.0).set(pairs[k + 1], 0);
    return row;
}

bool RemoveTripRows(DbConnection& db, const RemovalTables& tables, const RemovedTrip& trip)
{
    const qint64 generalId = trip.GeneralID;
    for (const char* table : {"EventLog", "OpData"})
        if (!DeleteBy(db, QLatin1String(table), QStringLiteral("GeneralID"), generalId))
            return false;
    if (ExistsTable(db, QStringLiteral("OpDataSub")) &&
        !DeleteBy(db, QStringLiteral("OpDataSub"), QStringLiteral("GeneralID"), generalId))
        return false;
    for (const char* table : {"CruisingSpeed", "PeakOfRev", "RevValue"})
        if (!DeleteBy(db, QLatin1String(table), QStringLiteral("GeneralID"), generalId))
            return false;
    if (tables.HasGSensorAv && !DeleteBy(db, QStringLiteral("GSensorAv"), QStringLiteral("GeneralID"), generalId))
        return false;
    if (!DeleteTenko(db, tables, generalId))
        return false;
    if (tables.HasAlldataWarn &&
        !db.execute(QStringLiteral("DELETE FROM AlldataWarn WHERE TruckID=? AND StartTime=? AND EndTime=?"),
                    {trip.TruckID, WallSecond(trip.StartTime.date(), trip.StartTime.time()),
                     WallSecond(trip.EndTime.date(), trip.EndTime.time())}))
        return false;
    if (tables.HasNP) {
        for (const char* table : {"NP_Zisseki", "NP_ZissekiShobun"})
            if (!DeleteBy(db, QLatin1String(table), QStringLiteral("GeneralID"), generalId))
                return false;
    }
    if (tables.HasMi && !DeleteBy(db, QStringLiteral("Mi_EventOpt"), QStringLiteral("GeneralID"), generalId))
        return false;
    if (!DeleteOfficeData(db, tables, trip))
        return false;
    if (tables.HasCriterionHistory &&
        !DeleteBy(db, QStringLiteral("CriterionHistory"), QStringLiteral("GeneralID"), generalId))
        return false;
    return DeleteBy(db, QStringLiteral("DriversOfOp"), QStringLiteral("GeneralID"), generalId) &&
           DeleteBy(db, QStringLiteral("General"), QStringLiteral("ID"), generalId);
}

bool DeleteTenko(DbConnection& db, const RemovalTables& tables, qint64 generalId)
{
    if (!tables.HasTenko)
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

bool DeleteOfficeData(DbConnection& db, const RemovalTables& tables, const RemovedTrip& trip)
{
    const qint64 generalId = trip.GeneralID;
    if (!MarkDeleted(db, QStringLiteral("DriversTime"), QStringLiteral("GeneralID"), generalId))
        return false;
    if (tables.HasJL && !DeleteBy(db, QStringLiteral("JL_Payment"), QStringLiteral("GeneralID"), generalId))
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
    // take off the marks of the card trips of the same days. The month costs, the working days
    // and the calendars are locked in the order an import locks them, so neither waits on the
    // other for good.
    if (!RecalcTruckCostJisseki(db, trip))
        return false;
    if (IsCard(trip) && tables.HasWorkingMng && !DeleteWorkingMng(db, trip))
        return false;
    if (IsCard(trip) && !DeleteCalendar(db, trip))
        return false;
    if (ExistsTable(db, QStringLiteral("EntrysNew")) &&
        !db.execute(QStringLiteral("UPDATE EntrysNew SET GeneralID=0,REC_UpDate=? WHERE GeneralID=?"),
                    {Now(db), generalId}))
        return false;
    return true;
}

bool DeleteCalendar(DbConnection& db, const RemovedTrip& trip)
{
    const qint64 generalId = trip.GeneralID;
    const QDate first = trip.StartTime.date(), last = trip.EndTime.date();
    if (ExistsTable(db, QStringLiteral("TruckCalendar")) &&
        !RemoveCalendarDays(db, QStringLiteral("TruckCalendar"), trip.TruckID, first, last, Now(db)))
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

bool RecalcTruckCostJisseki(DbConnection& db, const RemovedTrip& trip)
{
    if (!ExistsTable(db, QStringLiteral("TruckCostJisseki")))
        return true;
    const QStringList& pairs = CostPairColumns();
    for (QDate month = FirstOfMonth(trip.StartTime.date()); month <= trip.EndTime.date(); month = month.addMonths(1)) {
        const QVariant vdate = DayKey(month);
        const KeyedRow added = TruckCostMonthRow(trip.TruckID, vdate);
        // The month row is locked before the cost lines are summed, so that an import adding
        // its tolls meanwhile is either in the sums or adds its share after this write.
        bool exists = false;
        if (!LockedRowThere(db, added, exists))
            return false;
        std::vector<QVariant> values(60, QVariant(0));
        bool anySum = false;
        if (!SumTruckCost(db, trip.TruckID, month, values, anySum))
            return false;
        if (!anySum && !exists)
            continue;
        if (!exists) {
            // Added as zeros unless an import has added it meanwhile, then locked and summed again.
            if (!InsertUnlessThere(db, added) || !LockedRowThere(db, added, exists) ||
                !SumTruckCost(db, trip.TruckID, month, values, anySum))
                return false;
        }
        QStringList sets;
        QVariantList params;
        for (int k = 0; k < 60; ++k) {
            sets << pairs[k] + QStringLiteral("=?");
            params << values[size_t(k)];
        }
        params += added.keyValues();
        if (!db.execute(QStringLiteral("UPDATE TruckCostJisseki WITH(ROWLOCK) SET ") + sets.join(u',') +
                            QStringLiteral(" WHERE ") + added.where(),
                        params))
            return false;
    }
    return true;
}

bool DeleteWorkingMng(DbConnection& db, const RemovedTrip& trip)
{
    std::vector<int32_t> drivers;
    if (!TripDrivers(db, trip.GeneralID, drivers))
        return false;
    // By driver and date whatever office the driver belongs to now: the row was written under
    // the office of the import, which may since have changed.
    for (const QDate& date : OperationDates(trip.StartTime, trip.EndTime))
        for (int32_t id : drivers)
            if (!db.execute(QStringLiteral("DELETE FROM WorkingMng WHERE WorkDate=? AND DriverID=?"),
                            {DayKey(date), id}))
                return false;
    return true;
}

