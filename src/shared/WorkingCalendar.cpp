#include "shared/WorkingCalendar.h"

#include "core/DbConnection.h"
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

bool ReadMonth(DbConnection& db, const QString& table, int32_t id, const QDate& month, CalendarMonth& row)
{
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
        QStringList columns{QStringLiteral("ID"), QStringLiteral("Years")};
        QVariantList values{id, MonthKey(month)};
        for (int n : days) {
            columns << QStringLiteral("D%1").arg(n);
            values << row.D[size_t(n)];
        }
        columns << QStringLiteral("Kadou") << QStringLiteral("REC_NewDate") << QStringLiteral("REC_UpDate");
        values << Kadou(row) << stamp << stamp;
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        return db.execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" WITH(ROWLOCK) (") + columns.join(u',') +
                              QStringLiteral(") VALUES (") + marks.join(u',') + u')',
                          values);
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
        CalendarMonth row;
        if (!ReadMonth(db, table, identifier, month.front(), row))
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
