#include "shared/RemoveOperation.h"

#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "shared/SharedRows.h"
#include "shared/WorkingCalendar.h"

#include <QVariant>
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
    return true;
}

} // namespace

bool RemoveTripRows(DbConnection& db, const RemovalTables& tables, const RemovedTrip& trip)
{
    const qint64 generalId = trip.GeneralID;
    // The General row first, as every writer of a trip takes it (the recalculation's write-back
    // updates it before the trip's speed bands): the rows that hang on it come after.
    {
        DbReader r = db.query(SelectForUpdate(db.engine(), QStringLiteral("ID"), QStringLiteral("General"), QStringLiteral("ID=?")),
                              {generalId});
        if (!r.ok())
            return false;
    }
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
    // take off the marks of the card trips of the same days.
    SharedRowChanges changes;
    const QDate first = trip.StartTime.date(), last = trip.EndTime.date();
    if (ExistsTable(db, QStringLiteral("TruckCostJisseki")))
        for (QDate month(first.year(), first.month(), 1); month <= last; month = month.addMonths(1))
            changes.recountMonthCosts(trip.TruckID, month);
    if (IsCard(trip)) {
        std::vector<int32_t> drivers;
        if (!TripDrivers(db, generalId, drivers))
            return false;
        const bool truckCalendar = ExistsTable(db, QStringLiteral("TruckCalendar"));
        const bool driverCalendar = ExistsTable(db, QStringLiteral("DrvCalendar"));
        for (const QDate& date : OperationDates(trip.StartTime, trip.EndTime)) {
            if (truckCalendar)
                changes.removeCalendarDays(SharedRowsPart::TruckCalendar, trip.TruckID, date);
            for (int32_t id : drivers) {
                // By driver and date whatever office the driver belongs to now: the row was
                // written under the office of the import, which may since have changed.
                if (tables.HasWorkingMng)
                    changes.removeWorkingDay(id, date);
                if (driverCalendar)
                    changes.removeCalendarDays(SharedRowsPart::DriverCalendar, id, date);
            }
        }
        // A working day stays while another card trip of the driver (another vehicle's, or one
        // registered meanwhile) covers the date: looked for once the day's row is locked.
        if (tables.HasWorkingMng)
            changes.keepWorkingDaysOfOtherTrips({qint32(generalId)});
    }
    if (!changes.apply(db, Now(db)))
        return false;
    if (ExistsTable(db, QStringLiteral("EntrysNew")) &&
        !db.execute(QStringLiteral("UPDATE EntrysNew SET GeneralID=0,REC_UpDate=? WHERE GeneralID=?"),
                    {Now(db), generalId}))
        return false;
    return true;
}
