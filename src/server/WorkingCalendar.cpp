#include "server/WorkingCalendar.h"

#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "server/OfficeTables.h"
#include "server/ServerLog.h"
#include "server/readers/ServerConfig.h"

#include <algorithm>

namespace kvx {

namespace {
// Every writer of the shared month and work rows (both import servers, the recalculation, the
// removal) locks a day's drivers in ascending ID order, so two of them never wait on each other.
std::vector<const ImportDriver*> DriversInLockOrder(const ReadRequest& request)
{
    std::vector<const ImportDriver*> drivers;
    for (const ImportDriver& d : request.Drivers)
        if (d.DriverID > 0)
            drivers.push_back(&d);
    std::stable_sort(drivers.begin(), drivers.end(),
                     [](const ImportDriver* a, const ImportDriver* b) { return a->DriverID < b->DriverID; });
    return drivers;
}
} // namespace

bool InsertWorkingMng(RegistrationEnv env, const ReadRequest& request, int day, const QString& recordTime,
                      QString& message)
{
    if (env.Config.SysVer != 5 || !env.Config.HasWorkingMng)
        return true;
    const OperationDay& op = request.Ops.at(size_t(day));
    const QVariant stamp = RecordStamp(recordTime);
    DbConnection& db = env.Db;
    const std::vector<const ImportDriver*> drivers = DriversInLockOrder(request);
    for (const QDate& date : OperationDates(op.StartTime, op.EndTime)) {
        const QVariant workDate = value::Date(WallTime(date));
        for (const ImportDriver* d : drivers) {
            if (!MarkWorkingDay(db, d->BelongID, d->DriverID, workDate, stamp)) {
                LogDbError(request.TruckID, QStringLiteral("InsertWorkingMng"), db);
                message = QStringLiteral("WorkingMngテーブルに追加できません");
                return false;
            }
        }
    }
    return true;
}

bool UpDateCalendar(RegistrationEnv env, const ReadRequest& request, int day, const QString& recordTime,
                    QString& message)
{
    // Any failure fails the registration (a lock waited for past the time-out included): a trip
    // reported registered without its days could never be counted again, where a refused card
    // is simply sent again. The caller adds the database's reason and rolls back.
    auto update = [&](const QString& table, int32_t id) {
        if (UpDateCalendarData(env, table, request, day, id, recordTime))
            return true;
        message = table + QStringLiteral("テーブルを更新できません");
        return false;
    };
    // A look at the catalogue that fails is no proof the table is missing.
    auto there = [&](const QString& table, bool& yes) {
        const QString sql = ExistsTableSql(table, env.Db.engine());
        bool ok = sql.isEmpty();
        const QVariant n = ok ? QVariant(0) : env.Db.scalar(sql, {}, &ok);
        yes = ok && NzInteger(n) > 0;
        if (!ok) {
            LogDbError(request.TruckID, QStringLiteral("UpDateCalendar"), env.Db);
            message = table + QStringLiteral("テーブルを更新できません");
        }
        return ok;
    };
    bool truck = false, drivers = false;
    if (!there(QStringLiteral("TruckCalendar"), truck) || (truck && !update(QStringLiteral("TruckCalendar"), request.TruckID)))
        return false;
    if (!there(QStringLiteral("DrvCalendar"), drivers))
        return false;
    if (drivers) {
        for (const ImportDriver* d : DriversInLockOrder(request))
            if (!update(QStringLiteral("DrvCalendar"), d->DriverID))
                return false;
    }
    return true;
}

bool UpDateCalendarData(RegistrationEnv env, const QString& table, const ReadRequest& request, int day,
                        int32_t identifier, const QString& recordTime)
{
    const OperationDay& op = request.Ops.at(size_t(day));
    if (!AddCalendarDays(env.Db, table, identifier, op.StartTime.date(), op.EndTime.date(), RecordStamp(recordTime))) {
        LogDbError(request.TruckID, QStringLiteral("UpDateCalendarData"), env.Db);
        return false;
    }
    return true;
}

} // namespace kvx
