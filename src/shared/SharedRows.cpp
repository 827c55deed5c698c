#include "shared/SharedRows.h"

#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/LockedRows.h"
#include "core/ValueConverters.h"
#include "shared/WorkingCalendar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// A date as the day and month keys are stored: midnight, the wall time it reads.
QVariant DayKey(const QDate& d) { return QDateTime(d, QTime(0, 0), Qt::UTC); }
QDate FirstOfMonth(const QDate& d) { return QDate(d.year(), d.month(), 1); }

// The database server's clock to the second (this machine's when it gives none).
QVariant ServerStamp(DbConnection& db)
{
    QDateTime t = QDateTime::currentDateTime();
    if (const std::optional<QDateTime> server = ParseDateTimeText(GetServerDateTime(db)))
        t = *server;
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()), Qt::UTC);
}

QString Marks(qsizetype n)
{
    QStringList m;
    for (qsizetype i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return u'(' + m.join(u',') + u')';
}

// ---- Month costs ------------------------------------------------------------------------------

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

bool RecountMonth(DbConnection& db, int32_t truckId, const QDate& month)
{
    const KeyedRow added = TruckCostMonthRow(truckId, DayKey(month));
    // The month row is locked before the cost lines are summed, so that an import adding its
    // tolls meanwhile is either in the sums or adds its share after this write.
    bool exists = false;
    if (!LockedRowThere(db, added, exists))
        return false;
    std::vector<QVariant> values(60, QVariant(0));
    bool anySum = false;
    if (!SumTruckCost(db, truckId, month, values, anySum))
        return false;
    if (!anySum && !exists)
        return true;
    if (!exists) {
        // Added as zeros unless an import has added it meanwhile, then locked and summed again.
        if (!InsertUnlessThere(db, added) || !LockedRowThere(db, added, exists) ||
            !SumTruckCost(db, truckId, month, values, anySum))
            return false;
    }
    const QStringList& pairs = CostPairColumns();
    QStringList sets;
    QVariantList params;
    for (int k = 0; k < 60; ++k) {
        sets << pairs[k] + QStringLiteral("=?");
        params << values[size_t(k)];
    }
    params += added.keyValues();
    return db.execute(QStringLiteral("UPDATE TruckCostJisseki WITH(ROWLOCK) SET ") + sets.join(u',') +
                          QStringLiteral(" WHERE ") + added.where(),
                      params);
}

bool AddToMonth(DbConnection& db, int32_t truckId, const QDate& month, double quantity2, qint64 cost2)
{
    // This share is added to what is stored now, under the row's lock: another import or a
    // removal may have changed the month since the header was read. A missing month gets a
    // row of zeros first, which a second writer finds and adds to.
    const KeyedRow added = TruckCostMonthRow(truckId, DayKey(month));
    // The quantity is a single-precision column: stored as its seven significant digits.
    const float single = float(quantity2);
    QVariantList params{std::isfinite(single) ? QString::number(double(single), 'g', 7).toDouble() : double(single), cost2};
    params += added.keyValues();
    return InsertUnlessThere(db, added) &&
           db.execute(QStringLiteral("UPDATE TruckCostJisseki WITH(ROWLOCK) SET Quantity2=COALESCE(Quantity2,0)+?,"
                                     "Cost2=COALESCE(Cost2,0)+? WHERE ") +
                          added.where(),
                      params);
}

// ---- Working days -----------------------------------------------------------------------------

bool MarkWorkingDay(DbConnection& db, int32_t belongId, int32_t driverId, const QDate& date, const QVariant& stamp)
{
    KeyedRow row(QStringLiteral("WorkingMng"));
    row.key(QStringLiteral("BelongID"), belongId).key(QStringLiteral("DriverID"), driverId).key(QStringLiteral("WorkDate"), DayKey(date));
    row.set(QStringLiteral("WorkKind"), 0);
    for (const char* time : {"StartTime", "EndTime", "TotalTime", "OverTime"})
        row.set(QLatin1String(time), QStringLiteral(""));
    row.set(QStringLiteral("REC_NewDate"), stamp).set(QStringLiteral("REC_UpDate"), stamp).set(QStringLiteral("REC_DelFlag"), 0);
    QVariantList params{stamp};
    params += row.keyValues();
    // A row found there may be going: a deletion of the day that holds it uncommitted. The
    // update then waits for it and finds no row once it has committed, and the row is added
    // again. A second such turn needs a second deletion of the same day at the same moment.
    for (int turn = 0; turn < 3; ++turn) {
        bool inserted = false;
        if (!InsertUnlessThere(db, row, &inserted))
            return false;
        if (inserted)
            return true;
        qint64 updated = 0;
        if (!db.execute(QStringLiteral("UPDATE WorkingMng WITH(ROWLOCK) SET WorkKind=0,REC_UpDate=? WHERE ") + row.where(),
                        params, &updated))
            return false;
        if (updated > 0)
            return true;
    }
    return false;
}

// The dates of `dates` that a card trip of the driver other than the `deleted` ones covers.
bool CoveredDates(DbConnection& db, int32_t driverId, const std::vector<QDate>& dates, const std::vector<qint32>& deleted,
                  std::vector<QDate>& covered)
{
    QVariantList params{driverId, DayKey(dates.back().addDays(1)), DayKey(dates.front())};
    QString others;
    if (!deleted.empty()) {
        others = QStringLiteral(" AND General.ID NOT IN ") + Marks(qsizetype(deleted.size()));
        for (const qint32 id : deleted)
            params << id;
    }
    DbReader r = db.query(QStringLiteral("SELECT General.StartTime,General.EndTime FROM DriversOfOp INNER JOIN General "
                                         "ON General.ID=DriversOfOp.GeneralID WHERE DriversOfOp.DriverID=? AND "
                                         "General.flgOrvane IN (0,1) AND General.StartTime<? AND General.EndTime>=?") +
                              others,
                          params);
    if (!r.ok())
        return false;
    while (r.next())
        for (const QDate& d : OperationDates(NzDate(r.value(0)), NzDate(r.value(1))))
            if (std::binary_search(dates.begin(), dates.end(), d))
                covered.push_back(d);
    return true;
}

// The driver's rows of the dates (in date order), locked in that order before they go (a
// statement that deletes several rows locks them in whatever order it finds them); with
// `keepFor`, the dates another card trip covers stay, looked for after the locks.
bool RemoveWorkingDays(DbConnection& db, int32_t driverId, std::vector<QDate> dates,
                       const std::optional<std::vector<qint32>>& keepFor)
{
    if (dates.empty())
        return true;
    auto lockOrDelete = [&](const std::vector<QDate>& days, bool remove) {
        QVariantList params{driverId};
        for (const QDate& d : days)
            params << DayKey(d);
        const QString where = QStringLiteral("DriverID=? AND WorkDate IN ") + Marks(qsizetype(days.size()));
        if (remove)
            return db.execute(QStringLiteral("DELETE FROM WorkingMng WHERE ") + where, params);
        DbReader r = db.query(SelectForUpdate(db.engine(), QStringLiteral("WorkDate"), QStringLiteral("WorkingMng"),
                                              where + QStringLiteral(" ORDER BY WorkDate")),
                              params);
        if (!r.ok())
            return false;
        while (r.next()) {
        }
        return true;
    };
    if (!lockOrDelete(dates, false))
        return false;
    if (keepFor) {
        // A registration that held a row has committed by now, and this statement sees its trip.
        std::vector<QDate> covered;
        if (!CoveredDates(db, driverId, dates, *keepFor, covered))
            return false;
        std::erase_if(dates, [&](const QDate& d) { return std::find(covered.begin(), covered.end(), d) != covered.end(); });
        if (dates.empty())
            return true;
    }
    return lockOrDelete(dates, true);
}

// ---- Calendars --------------------------------------------------------------------------------

struct CalendarMonth {
    bool exists = false;
    std::array<qint64, 32> D{};    // 1..31
    std::array<qint64, 32> MD{};
};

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
// those stored plus or minus this writer's, whoever else changes the same month.
bool ReadMonth(DbConnection& db, const QString& table, int32_t id, const QDate& month, CalendarMonth& row)
{
    DbReader r = db.query(SelectForUpdate(db.engine(), DayColumns(), table, QStringLiteral("ID=? AND Years=?")),
                          {id, DayKey(month)});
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

// One month of one owner: the days' changes of count, all in the month.
bool ChangeMonth(DbConnection& db, const QString& table, int32_t id, const QDate& month,
                 const std::vector<std::pair<QDate, int>>& changes, const QVariant& stamp)
{
    bool adds = false;
    for (const auto& change : changes)
        adds = adds || change.second > 0;
    if (adds) {
        // A month without a row gets an empty one first, which a second writer of the same
        // month finds and adds to.
        KeyedRow added(table);
        added.key(QStringLiteral("ID"), id)
            .key(QStringLiteral("Years"), DayKey(month))
            .set(QStringLiteral("REC_NewDate"), stamp)
            .set(QStringLiteral("REC_UpDate"), stamp);
        if (!InsertUnlessThere(db, added))
            return false;
    }
    CalendarMonth row;
    if (!ReadMonth(db, table, id, month, row))
        return false;
    if (!row.exists)
        return true;
    QStringList sets;
    QVariantList values;
    for (const auto& [day, change] : changes) {
        qint64& c = row.D[size_t(day.day())];
        c = std::max<qint64>(0, std::max<qint64>(0, c) + change);
        sets << QStringLiteral("D%1=?").arg(day.day());
        values << c;
    }
    qint64 kadou = 0;
    for (size_t n = 1; n <= 31; ++n)
        kadou += row.D[n] + row.MD[n] > 0 ? 1 : 0;
    sets << QStringLiteral("Kadou=?") << QStringLiteral("REC_UpDate=?");
    values << kadou << stamp << id << DayKey(month);
    return db.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" WITH(ROWLOCK) SET ") + sets.join(u',') +
                          QStringLiteral(" WHERE ID=? AND Years=?"),
                      values);
}

bool ChangeCalendar(DbConnection& db, const QString& table, const std::map<int32_t, std::map<QDate, int>>& owners,
                    const QVariant& stamp)
{
    for (const auto& [id, days] : owners) {
        std::vector<std::pair<QDate, int>> month;
        for (auto it = days.begin(); it != days.end(); ++it) {
            if (it->second != 0)
                month.emplace_back(it->first, it->second);
            const auto next = std::next(it);
            if (next == days.end() || FirstOfMonth(next->first) != FirstOfMonth(it->first)) {
                if (!month.empty() && !ChangeMonth(db, table, id, FirstOfMonth(it->first), month, stamp))
                    return false;
                month.clear();
            }
        }
    }
    return true;
}

} // namespace

QString SharedRowsTable(SharedRowsPart part)
{
    switch (part) {
    case SharedRowsPart::MonthCosts:
        return QStringLiteral("TruckCostJisseki");
    case SharedRowsPart::WorkingDays:
        return QStringLiteral("WorkingMng");
    case SharedRowsPart::TruckCalendar:
        return QStringLiteral("TruckCalendar");
    case SharedRowsPart::DriverCalendar:
        return QStringLiteral("DrvCalendar");
    }
    return {};
}

void SharedRowChanges::addMonthCosts(int32_t truckId, const QDate& month, double quantity2, qint64 cost2)
{
    MonthCost& c = costs_[{truckId, FirstOfMonth(month)}];
    c.quantity2 += quantity2;
    c.cost2 += cost2;
}

void SharedRowChanges::recountMonthCosts(int32_t truckId, const QDate& month)
{
    costs_[{truckId, FirstOfMonth(month)}].recount = true;
}

void SharedRowChanges::markWorkingDay(int32_t belongId, int32_t driverId, const QDate& date)
{
    workingDays_[{driverId, date}] = belongId;
}

void SharedRowChanges::removeWorkingDay(int32_t driverId, const QDate& date)
{
    workingDays_[{driverId, date}] = std::nullopt;
}

void SharedRowChanges::addCalendarDays(SharedRowsPart calendar, int32_t id, const QDate& first, const QDate& last)
{
    auto& days = (calendar == SharedRowsPart::TruckCalendar ? truckDays_ : driverDays_)[id];
    for (QDate d = first; d.isValid() && d <= last; d = d.addDays(1))
        ++days[d];
}

void SharedRowChanges::removeCalendarDays(SharedRowsPart calendar, int32_t id, const QDate& day, int count)
{
    (calendar == SharedRowsPart::TruckCalendar ? truckDays_ : driverDays_)[id][day] -= count;
}

void SharedRowChanges::keepWorkingDaysOfOtherTrips(std::vector<qint32> deleted)
{
    keepFor_ = std::move(deleted);
}

bool SharedRowChanges::isEmpty() const
{
    return costs_.empty() && workingDays_.empty() && truckDays_.empty() && driverDays_.empty();
}

bool SharedRowChanges::apply(DbConnection& db, const QVariant& stamp, SharedRowsPart* failed) const
{
    if (isEmpty())
        return true;
    const QVariant when = stamp.isNull() ? ServerStamp(db) : stamp;
    auto fail = [&](SharedRowsPart part) {
        if (failed)
            *failed = part;
        return false;
    };
    for (const auto& [key, cost] : costs_) {
        const bool ok = cost.recount ? RecountMonth(db, key.first, key.second)
                                     : AddToMonth(db, key.first, key.second, cost.quantity2, cost.cost2);
        if (!ok)
            return fail(SharedRowsPart::MonthCosts);
    }
    // A driver's removals go in one statement, locked in date order; a mark is a row of its own.
    std::vector<QDate> removed;
    int32_t removedDriver = 0;
    auto flush = [&] {
        const bool ok = RemoveWorkingDays(db, removedDriver, removed, keepFor_);
        removed.clear();
        return ok;
    };
    for (const auto& [key, belong] : workingDays_) {
        if (!removed.empty() && (key.first != removedDriver || belong) && !flush())
            return fail(SharedRowsPart::WorkingDays);
        if (belong) {
            if (!MarkWorkingDay(db, *belong, key.first, key.second, when))
                return fail(SharedRowsPart::WorkingDays);
        } else {
            removedDriver = key.first;
            removed.push_back(key.second);
        }
    }
    if (!removed.empty() && !flush())
        return fail(SharedRowsPart::WorkingDays);
    if (!ChangeCalendar(db, SharedRowsTable(SharedRowsPart::TruckCalendar), truckDays_, when))
        return fail(SharedRowsPart::TruckCalendar);
    if (!ChangeCalendar(db, SharedRowsTable(SharedRowsPart::DriverCalendar), driverDays_, when))
        return fail(SharedRowsPart::DriverCalendar);
    return true;
}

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
