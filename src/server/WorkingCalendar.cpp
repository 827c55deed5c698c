/*
 * Gathers the day marks of one operation into a SharedRowChanges and then writes them to the
 * database. InsertWorkingMng and UpDateCalendar add to that collection without writing a row
 * themselves; WriteSharedRows applies it together with whatever else was gathered there. It
 * therefore has to come last, and the registration fails if it returns false.
 */
#include "server/WorkingCalendar.h"

#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "server/OfficeTables.h"
#include "server/ServerLog.h"
#include "server/readers/ServerConfig.h"

namespace kvx {

void InsertWorkingMng(RegistrationEnv env, const ReadRequest& request, int day, SharedRowChanges& changes)
{
    if (env.Config.SysVer != 5 || !env.Config.HasWorkingMng)
        return;
    // An operation from 22:00 on 30 April to 03:00 on 1 May marks both dates for each driver slot
    // whose DriverID is above 0; an empty slot is passed over.
    const OperationDay& op = request.Ops.at(size_t(day));
    for (const QDate& date : OperationDates(op.StartTime, op.EndTime))
        for (const ImportDriver& d : request.Drivers)
            if (d.DriverID > 0)
                changes.markWorkingDay(d.BelongID, d.DriverID, date);
}

bool UpDateCalendar(RegistrationEnv env, const ReadRequest& request, int day, SharedRowChanges& changes,
                    QString& message)
{
    const OperationDay& op = request.Ops.at(size_t(day));
    const QDate first = op.StartTime.date(), last = op.EndTime.date();
    // A look at the catalogue that fails is no proof the table is missing: it fails the
    // registration, as a failed write of the days would.
    auto there = [&](const QString& table, bool& yes) {
        // An empty statement counts as a table that is not there, which is no failure; a query
        // that fails leaves yes false and sets the client's message.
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
    // Both look-ups come before the first day is added, so a failed one leaves no calendar day in
    // changes.
    if (!there(QStringLiteral("TruckCalendar"), truck) || !there(QStringLiteral("DrvCalendar"), drivers))
        return false;
    if (truck)
        changes.addCalendarDays(SharedRowsPart::TruckCalendar, request.TruckID, first, last);
    if (drivers) {
        for (const ImportDriver& d : request.Drivers)
            if (d.DriverID > 0)
                changes.addCalendarDays(SharedRowsPart::DriverCalendar, d.DriverID, first, last);
    }
    return true;
}

bool WriteSharedRows(RegistrationEnv env, const ReadRequest& request, const SharedRowChanges& changes,
                     const QString& recordTime, QString& message)
{
    SharedRowsPart failed = SharedRowsPart::MonthCosts;
    if (changes.apply(env.Db, RecordStamp(recordTime), &failed))
        return true;
    // Indexed by the value of SharedRowsPart, so the names must stay in the order of its
    // enumerators.
    static const char* const steps[] = {"InsertTruckCostJisseki", "InsertWorkingMng", "UpDateCalendarData",
                                        "UpDateCalendarData"};
    LogDbError(request.TruckID, QLatin1String(steps[int(failed)]), env.Db);
    // The database's reason follows in brackets, added where the registration is rolled back.
    message = SharedRowsTable(failed) + (failed == SharedRowsPart::MonthCosts || failed == SharedRowsPart::WorkingDays
                                             ? QStringLiteral("テーブルに追加できません")
                                             : QStringLiteral("テーブルを更新できません"));
    return false;
}

} // namespace kvx
