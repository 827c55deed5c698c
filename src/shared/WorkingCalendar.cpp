#include "shared/WorkingCalendar.h"

#include "core/DbConnection.h"
#include "core/LockedRows.h"
#include "core/ValueConverters.h"

#include <array>

namespace {

struct CalendarMonth {
    bool exists = false;
    std::array<qint64, 32> D{};    // 1..31
    std::array<qint64, 32> MD{};
};

// The month's key, its first day at midnight (stored as the wall time it reads).
QVariant MonthKey(const QDate& d) { return QDateTime(QDate(d.year(), d.month(), 1), QTime(0, 0), Qt::UTC); }

QString DayColumns()
{
    QStringList c;
    for (int n = 1; n <= 31; ++n)
        c << QStringLiteral("D%1").arg(n);
    for (int n = 1; n <= 31; ++n)
        c << QStringLiteral("MD%1").arg(n);
    return c.join(u',');
}

// Reads the month row and locks it until the transaction ends: the counts written back are
// those stored plus or minus this trip's, whoever else is registering or removing a trip of
// the same month.
bool ReadMonth(DbConnection& db, const QString& table, int32_t id, const QDate& month, CalendarMonth& row)
{
    DbReader r = db.query(SelectForUpdate(db.engine(), DayColumns(), table, QStringLiteral("ID=? AND Years=?")),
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

std::vector<QDate> DatesBetween(const QDate& first, const QDate& last)
{
    std::vector<QDate> dates;
    for (QDate d = first; d.isValid() && d <= last; d = d.addDays(1))
        dates.push_back(d);
    return dates;
}

} // namespace

std::vector<QDate> OperationDates(const QDateTime& start, const QDateTime& end)
{
    return DatesBetween(start.date(), end.date());
}

bool AddCalendarDays(DbConnection& db, const QString& table, int32_t identifier, const QDate& first,
                     const QDate& last, const QVariant& stamp)
{
    for (const std::vector<QDate>& month : ByMonth(DatesBetween(first, last))) {
        // A month without a row gets an empty one first, which a second writer of the same
        // month finds and adds to.
        KeyedRow added(table);
        added.key(QStringLiteral("ID"), identifier)
            .key(QStringLiteral("Years"), MonthKey(month.front()))
            .set(QStringLiteral("REC_NewDate"), stamp)
            .set(QStringLiteral("REC_UpDate"), stamp);
        CalendarMonth row;
        if (!InsertUnlessThere(db, added) || !ReadMonth(db, table, identifier, month.front(), row))
            return false;
        std::vector<int> days;
        for (const QDate& d : month) {
            qint64& c = row.D[size_t(d.day())];
            c = c > 0 ? c + 1 : 1;
            days.push_back(d.day());
        }
        if (!SaveMonth(db, table, identifier, month.front(), row, days, stamp))
            return false;
    }
    return true;
}

bool RemoveCalendarDays(DbConnection& db, const QString& table, int32_t identifier, const QDate& first,
                        const QDate& last, const QVariant& stamp)
{
    for (const std::vector<QDate>& month : ByMonth(DatesBetween(first, last))) {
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

bool MarkWorkingDay(DbConnection& db, int32_t belongId, int32_t driverId, const QVariant& workDate,
                    const QVariant& stamp)
{
    KeyedRow row(QStringLiteral("WorkingMng"));
    row.key(QStringLiteral("BelongID"), belongId).key(QStringLiteral("DriverID"), driverId).key(QStringLiteral("WorkDate"), workDate);
    row.set(QStringLiteral("WorkKind"), 0);
    for (const char* time : {"StartTime", "EndTime", "TotalTime", "OverTime"})
        row.set(QLatin1String(time), QStringLiteral(""));
    const QString now = stamp.isNull() ? QStringLiteral("GETDATE()") : QStringLiteral("?");
    QVariantList params;
    if (stamp.isNull()) {
        row.setExpr(QStringLiteral("REC_NewDate"), now).setExpr(QStringLiteral("REC_UpDate"), now);
    } else {
        row.set(QStringLiteral("REC_NewDate"), stamp).set(QStringLiteral("REC_UpDate"), stamp);
        params << stamp;
    }
    row.set(QStringLiteral("REC_DelFlag"), 0);
    bool inserted = false;
    if (!InsertUnlessThere(db, row, &inserted))
        return false;
    params += row.keyValues();
    return inserted ||
           db.execute(QStringLiteral("UPDATE WorkingMng WITH(ROWLOCK) SET WorkKind=0,REC_UpDate=") + now +
                          QStringLiteral(" WHERE ") + row.where(),
                      params);
}
