#pragma once
// The rows that both programs change for every trip they register, recalculate or delete: the
// vehicles' month cost totals (TruckCostJisseki), the drivers' working days (WorkingMng), and the
// month calendars of vehicles (TruckCalendar) and drivers (DrvCalendar). Each is read and written
// under a lock held to the end of the transaction, so two writers of the same row wait for one
// another; two writers that took their locks in different orders would each wait for the other
// for good. Every writer (the import, the recalculation's write-back, the trip list's deletion,
// the import server's removal) therefore gathers what it changes in one SharedRowChanges and
// writes it with apply(), which takes the locks in one order:
//   1. month costs, by vehicle, then month;
//   2. working days, by driver, then date;
//   3. vehicle calendars, by vehicle, then month;
//   4. driver calendars, by driver, then month.
// A writer applies its changes once per transaction, after its other rows; the caller checks
// which tables exist and leaves out the parts whose table is missing. The transaction runs at
// READ COMMITTED (UseReadCommitted, its first statement) whatever the database's default: what
// is looked for after a lock is granted must show what the lock's holder committed, or a
// database without our unique keys gets a second row and one with them refuses the write.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class DbConnection;
class KeyedRow;

// The parts in their lock order.
enum class SharedRowsPart { MonthCosts, WorkingDays, TruckCalendar, DriverCalendar };

// The table of a part: "TruckCostJisseki", "WorkingMng", "TruckCalendar", "DrvCalendar".
QString SharedRowsTable(SharedRowsPart part);

class SharedRowChanges {
public:
    // A registered trip's tolls added to the vehicle's month (a month without a row gets one).
    void addMonthCosts(int32_t truckId, const QDate& month, double quantity2, qint64 cost2);
    // The vehicle's month set again from its live cost lines (all thirty kinds); a month row
    // without any live line left is set to zeros, and a month with neither is left alone.
    void recountMonthCosts(int32_t truckId, const QDate& month);
    // A working day of kind 0: added unless there, otherwise WorkKind set back to 0, so that
    // the times the office entered stay.
    void markWorkingDay(int32_t belongId, int32_t driverId, const QDate& date);
    // The driver's working-day row of the date goes, whichever office it was written under.
    void removeWorkingDay(int32_t driverId, const QDate& date);
    // The removed working days of a driver stay where a card trip of the driver other than the
    // `deleted` ones covers the date. Looked for once the rows are locked, so that a trip whose
    // registration held them meanwhile is seen and keeps its days.
    void keepWorkingDaysOfOtherTrips(std::vector<qint32> deleted);
    // `calendar` is TruckCalendar or DriverCalendar. Each day first..last counts one more (a
    // month without a row gets one), or `count` fewer (never below 0; a month without a row is
    // left alone). Kadou is recounted.
    void addCalendarDays(SharedRowsPart calendar, int32_t id, const QDate& first, const QDate& last);
    void removeCalendarDays(SharedRowsPart calendar, int32_t id, const QDate& day, int count = 1);

    bool isEmpty() const;

    // Writes every change in the lock order above inside the caller's transaction, stamping
    // REC_NewDate and REC_UpDate with `stamp` (null: the database server's clock). False when a
    // statement failed; `failed` (may be null) then names the part, and the connection's last
    // error tells why.
    bool apply(DbConnection& db, const QVariant& stamp, SharedRowsPart* failed = nullptr) const;

private:
    struct MonthCost {
        bool recount = false;
        double quantity2 = 0;
        qint64 cost2 = 0;
    };
    using Key = std::pair<int32_t, QDate>;
    std::map<Key, MonthCost> costs_;
    std::map<Key, std::optional<int32_t>> workingDays_;   // the office when marked, none when removed
    std::optional<std::vector<qint32>> keepFor_;          // see keepWorkingDaysOfOtherTrips
    std::map<int32_t, std::map<QDate, int>> truckDays_, driverDays_;   // a day's change of count
};

// The sixty columns of the month cost totals: Quantity1, Cost1 … Quantity30, Cost30.
const QStringList& CostPairColumns();
// The vehicle's month row of cost totals keyed by vehicle and month, every sum zero: what a
// writer adds when the month has no row yet.
KeyedRow TruckCostMonthRow(int32_t truckId, const QVariant& month);
