#include "server/WorkingCalendar.h"

#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "server/OfficeTables.h"
#include "server/ServerLog.h"
#include "server/readers/ServerConfig.h"

#include <array>

namespace kvx {

namespace {

struct CalendarMonth {
    bool exists = false;
    std::array<qint64, 32> D{};    // 1..31
    std::array<qint64, 32> MD{};
};

QVariant MonthKey(const QDate& d) { return value::Date(WallTime(QDate(d.year(), d.month(), 1))); }

QString DayColumns()
{
    QStringList c;
    for (int n = 1; n <= 31; ++n)
        c << QStringLiteral("D%1").arg(n);
    for (int n = 1; n <= 31; ++n)
        c << QStringLiteral("MD%1").arg(n);
    return c.join(u',');
}

bool ReadMonth(DbConnection& db, const QString& table, int32_t id, const QDate& month, CalendarMonth& row)
{
    // table is one of the two calendar names fixed by the callers, never outside text.
    DbReader r = db.query(QStringLiteral("SELECT ") + DayColumns() + QStringLiteral(" FROM ") + table +
                              QStringLiteral(" WHERE ID=? AND Years=?"),
                          {id, MonthKey(month)});
    if (!r.ok())
        return false;
    row = CalendarMonth{};
    if (r.next()) {
        row.exists = true;
        for (int n = 1; n <= 31; ++n) {
            row.D[size_t(n)] = NzInteger(r.value(n - 1));
            row.MD[size_t(n)] = NzInteger(r.value(30 + n));
        }
    }
    return true;
}

qint64 Kadou(const CalendarMonth& row)
{
    qint64 k = 0;
    for (size_t n = 1; n <= 31; ++n)
        k += row.D[n] + row.MD[n] > 0 ? 1 : 0;
    return k;
}

// Writes the day counts `days` of the month and the recounted Kadou.
bool SaveMonth(DbConnection& db, const QString& table, int32_t id, const QDate& month, const CalendarMonth& row,
               const std::vector<int>& days, const QVariant& stamp)
{
    if (!row.exists) {
        RowInsert insert(table);
        insert.add(QStringLiteral("ID"), id).add(QStringLiteral("Years"), MonthKey(month));
        for (int n : days)
            insert.add(QStringLiteral("D%1").arg(n), row.D[size_t(n)]);
        insert.add(QStringLiteral("Kadou"), Kadou(row))
            .add(QStringLiteral("REC_NewDate"), stamp)
            .add(QStringLiteral("REC_UpDate"), stamp);
        return db.execute(insert.sql(), insert.values());
    }
    QStringList sets;
    QVariantList values;
    for (int n : days) {
        sets << QStringLiteral("D%1=?").arg(n);
        values << row.D[size_t(n)];
    }
    sets << QStringLiteral("Kadou=?") << QStringLiteral("REC_UpDate=?");
    values << Kadou(row) << stamp << id << MonthKey(month);
    return db.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" WITH(ROWLOCK) SET ") + sets.join(u',') +
                          QStringLiteral(" WHERE ID=? AND Years=?"),
                      values);
}

// The dates grouped by month, in order.
std::vector<std::vector<QDate>> ByMonth(const std::vector<QDate>& dates)
{
    std::vector<std::vector<QDate>> months;
    for (const QDate& d : dates) {
        if (months.empty() || months.back().front().month() != d.month() || months.back().front().year() != d.year())
            months.emplace_back();
        months.back().push_back(d);
    }
    return months;
}

} // namespace

std::vector<QDate> OperationDates(const QDateTime& start, const QDateTime& end)
{
    std::vector<QDate> dates;
    for (QDate d = start.date(); d.isValid() && d <= end.date(); d = d.addDays(1))
        dates.push_back(d);
    return dates;
}

bool InsertWorkingMng(RegistrationEnv env, const ReadRequest& request, int day, const QString& recordTime,
                      QString& message)
{
    if (env.Config.SysVer != 5 || !env.Config.HasWorkingMng)
        return true;
    const OperationDay& op = request.Ops.at(size_t(day));
    const QVariant stamp = RecordStamp(recordTime);
    DbConnection& db = env.Db;
    for (const QDate& date : OperationDates(op.StartTime, op.EndTime)) {
        const QVariant workDate = value::Date(WallTime(date));
        for (const ImportDriver& d : request.Drivers) {
            if (d.DriverID <= 0)
                continue;
            bool ok = false;
            const QVariant n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM WorkingMng WHERE BelongID=? AND DriverID=? AND WorkDate=?"),
                                         {d.BelongID, d.DriverID, workDate}, &ok);
            if (ok && NzInteger(n) > 0) {
                // An existing day keeps the times the office entered.
                ok = db.execute(QStringLiteral("UPDATE WorkingMng WITH(ROWLOCK) SET WorkKind=0,REC_UpDate=? "
                                               "WHERE BelongID=? AND DriverID=? AND WorkDate=?"),
                                {stamp, d.BelongID, d.DriverID, workDate});
            } else if (ok) {
                RowInsert row(QStringLiteral("WorkingMng"));
                row.add(QStringLiteral("BelongID"), d.BelongID)
                    .add(QStringLiteral("WorkDate"), workDate)
                    .add(QStringLiteral("DriverID"), d.DriverID)
                    .add(QStringLiteral("WorkKind"), 0)
                    .add(QStringLiteral("StartTime"), QStringLiteral(""))
                    .add(QStringLiteral("EndTime"), QStringLiteral(""))
                    .add(QStringLiteral("TotalTime"), QStringLiteral(""))
                    .add(QStringLiteral("OverTime"), QStringLiteral(""))
                    .add(QStringLiteral("REC_NewDate"), stamp)
                    .add(QStringLiteral("REC_UpDate"), stamp)
                    .add(QStringLiteral("REC_DelFlag"), 0);
                ok = db.execute(row.sql(), row.values());
            }
            if (!ok) {
                LogDbError(request.TruckID, QStringLiteral("InsertWorkingMng"), db);
                message = QStringLiteral("WorkingMngテーブルに追加できません");
                return false;
            }
        }
    }
    return true;
}

void UpDateCalendar(RegistrationEnv env, const ReadRequest& request, int day, const QString& recordTime)
{
    // Each calendar in a savepoint of its own: one that fails leaves the transaction and the
    // other calendars untouched.
    auto update = [&](const QString& table, int32_t id) {
        IgnorableStep(env.Db, [&] { return UpDateCalendarData(env, table, request, day, id, recordTime); });
    };
    if (IgnorableStep(env.Db, [&] { return ExistsTable(env.Db, QStringLiteral("TruckCalendar")); }))
        update(QStringLiteral("TruckCalendar"), request.TruckID);
    if (IgnorableStep(env.Db, [&] { return ExistsTable(env.Db, QStringLiteral("DrvCalendar")); })) {
        for (const ImportDriver& d : request.Drivers)
            if (d.DriverID > 0)
                update(QStringLiteral("DrvCalendar"), d.DriverID);
    }
}

bool UpDateCalendarData(RegistrationEnv env, const QString& table, const ReadRequest& request, int day,
                        int32_t identifier, const QString& recordTime)
{
    const OperationDay& op = request.Ops.at(size_t(day));
    const QVariant stamp = RecordStamp(recordTime);
    for (const std::vector<QDate>& month : ByMonth(OperationDates(op.StartTime, op.EndTime))) {
        CalendarMonth row;
        std::vector<int> days;
        bool ok = ReadMonth(env.Db, table, identifier, month.front(), row);
        if (ok) {
            for (const QDate& d : month) {
                qint64& c = row.D[size_t(d.day())];
                c = c > 0 ? c + 1 : 1;
                days.push_back(d.day());
            }
            ok = SaveMonth(env.Db, table, identifier, month.front(), row, days, stamp);
        }
        if (!ok) {
            LogDbError(request.TruckID, QStringLiteral("UpDateCalendarData"), env.Db);
            return false;
        }
    }
    return true;
}

bool RemoveCalendarDays(DbConnection& db, const QString& table, int32_t identifier, const QDate& first,
                        const QDate& last, const QVariant& stamp)
{
    std::vector<QDate> dates;
    for (QDate d = first; d.isValid() && d <= last; d = d.addDays(1))
        dates.push_back(d);
    for (const std::vector<QDate>& month : ByMonth(dates)) {
        CalendarMonth row;
        if (!ReadMonth(db, table, identifier, month.front(), row))
            return false;
        if (!row.exists)
            continue;
        std::vector<int> days;
        for (const QDate& d : month) {
            qint64& c = row.D[size_t(d.day())];
            if (c > 0)
                --c;
            days.push_back(d.day());
        }
        if (!SaveMonth(db, table, identifier, month.front(), row, days, stamp))
            return false;
    }
    return true;
}

} // namespace kvx
