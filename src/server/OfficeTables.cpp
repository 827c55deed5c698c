/*
 * Writes the cost, payment, calendar and entry-link rows that accompany one operation day of an
 * import, as part of the registration transaction. InsertOfficeDatabase sets the order: the
 * per-trip inserts come first, and one that fails stops the rest and hands back a message. Changes
 * to rows shared with the analysis program are then gathered in one SharedRowChanges and written
 * together, and the entry links follow last. Rows are tied to the trip by the GeneralID in
 * request.Ops at the given day, so that identifier must be set before the call.
 */
#include "server/OfficeTables.h"

#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "server/ServerLog.h"
#include "server/WorkingCalendar.h"
#include "server/readers/ServerConfig.h"

namespace kvx {

namespace {

// Gates TruckCost, GeneralCost and the month costs; InsertJL_Payment tests SysVer 6 by itself, so
// a new version number has to be considered in both places.
bool CostTablesOn(const ServerConfig& config) { return config.SysVer == 5 || config.SysVer == 6; }

// A catalogue test that cannot abort the registration transaction.
bool TableThere(DbConnection& db, const QString& table)
{
    // Callers take false as "nothing to write" and report success, so an absent table does not
    // stop an import.
    return IgnorableStep(db, [&] { return ExistsTable(db, table); });
}

// Returns false in every case, so a caller can return its result directly. The error is read from
// the connection, so call this before another statement runs on env.Db.
bool Failed(RegistrationEnv env, const ReadRequest& request, const QString& step, const QString& table,
            QString& message)
{
    LogDbError(request.TruckID, step, env.Db);
    message = table + QStringLiteral("テーブルに追加できません");
    return false;
}

bool Execute(RegistrationEnv env, const RowInsert& row) { return env.Db.execute(row.sql(), row.values()); }

// Pair 2 (tolls) set, every other pair 0.
void AddCostPairs(RowInsert& row, const QVariant& quantity2, const QVariant& cost2)
{
    // The list alternates quantity and cost names, so k = 2 is the second pair: columns[2] takes
    // quantity2 and columns[3] takes cost2. The list must have an even length, or columns[k + 1]
    // would run past its end.
    const QStringList& columns = CostPairColumns();
    for (int k = 0; k < columns.size(); k += 2) {
        const bool tolls = k == 2;
        row.add(columns[k], tolls ? quantity2 : QVariant(0.0));
        row.add(columns[k + 1], tolls ? cost2 : QVariant(0));
    }
}

} // namespace

QVariant RecordStamp(const QString& recordTime)
{
    // Text that cannot be parsed is not an error; the row gets the local stamp instead.
    const std::optional<QDateTime> parsed = ParseDateTimeText(recordTime);
    return parsed ? value::DateTime(*parsed) : value::LocalStamp();
}

bool InsertOfficeDatabase(RegistrationEnv env, ReadRequest& request, int day, const EventItems& events,
                          const QString& recordTime, QString& message)
{
    // Other data kinds have no office rows, which counts as success.
    if (request.DataKind != 0 && request.DataKind != 1)
        return true;
    if (!InsertTruckExpDetails(env, request, day, recordTime, message)) return false;
    if (!InsertTruckCost(env, request, day, events, recordTime, message)) return false;
    if (!InsertGeneralCost(env, request, day, message)) return false;
    if (!InsertJL_Payment(env, request, day, recordTime, message)) return false;
    // The rows the analysis program writes too (month costs, working days, calendars), all
    // at once in the lock order every writer of them keeps.
    SharedRowChanges shared;
    // Month costs are only collected here; they reach the database through WriteSharedRows, so a
    // return before that call drops them.
    InsertTruckCostJisseki(env, request, shared);
    InsertWorkingMng(env, request, day, shared);
    if (!UpDateCalendar(env, request, day, shared, message)) return false;
    if (!WriteSharedRows(env, request, shared, recordTime, message)) return false;
    UpDateEntrysNew(env, request, day, recordTime);
    return true;
}

bool InsertTruckExpDetails(RegistrationEnv env, const ReadRequest& request, int day, const QString& recordTime,
                           QString& message)
{
    if (!TableThere(env.Db, QStringLiteral("TruckExpDetails")))
        return true;
    const OperationDay& op = request.Ops.at(size_t(day));
    // Taken once, so REC_NewDate and REC_UpDate are equal even when the stamp falls back to the
    // local one.
    const QVariant stamp = RecordStamp(recordTime);
    RowInsert row(QStringLiteral("TruckExpDetails"));
    row.add(QStringLiteral("ID"), op.GeneralID)
        .add(QStringLiteral("Date"), value::Date(op.Date))
        .add(QStringLiteral("HighwayCredit"), request.EtcTotal)
        .add(QStringLiteral("REC_NewDate"), stamp)
        .add(QStringLiteral("REC_UpDate"), stamp)
        .add(QStringLiteral("REC_DelFlag"), 0);
    if (!Execute(env, row))
        return Failed(env, request, QStringLiteral("InsertTruckExpDetails"), QStringLiteral("TruckExpDetails"), message);
    return true;
}

bool InsertTruckCost(RegistrationEnv env, const ReadRequest& request, int day, const EventItems& events,
                     const QString& recordTime, QString& message)
{
    // Element 0 of the event list is an empty placeholder, so a size of 1 means no events.
    if (!CostTablesOn(env.Config) || events.size() <= 1 || request.EtcCount <= 0 ||
        !TableThere(env.Db, QStringLiteral("TruckCost")))
        return true;
    const OperationDay& op = request.Ops.at(size_t(day));
    const QVariant stamp = RecordStamp(recordTime);
    for (size_t i = 1; i < events.size(); ++i) {
        const EventItem& e = events[i];
        // For event 62 OperationID serves as the amount: 1320 gives one row with Quantity 1,
        // Kingaku 1320 and a Price made from the same 1320. A zero amount gives no row.
        if (e.EventNo != 62 || e.OperationID == 0)
            continue;
        RowInsert row(QStringLiteral("TruckCost"));
        row.add(QStringLiteral("VehicleID"), request.TruckID)
            .add(QStringLiteral("CostBelong"), request.BelongID)
            .add(QStringLiteral("Date"), value::Date(e.Date))
            .add(QStringLiteral("Kubun"), 2)
            .add(QStringLiteral("SubKubun"), 47)
            .add(QStringLiteral("Quantity"), 1)
            .add(QStringLiteral("Price"), value::Fixed1(e.OperationID))
            .add(QStringLiteral("Kingaku"), e.OperationID)
            .add(QStringLiteral("Note"), QStringLiteral(""))
            .add(QStringLiteral("MakerID"), 0)
            .add(QStringLiteral("GeneralID"), op.GeneralID);
        // The column is named only when the configuration says it exists; naming an absent one
        // would make the insert fail.
        if (env.Config.HasTruckCostDriver)
            row.add(QStringLiteral("DriverID"), request.Drivers[0].DriverID);
        row.add(QStringLiteral("REC_NewDate"), stamp)
            .add(QStringLiteral("REC_UpDate"), stamp)
            .add(QStringLiteral("REC_DelFlag"), 0);
        // Rows inserted by earlier passes are not removed here; undoing them is left to the
        // transaction.
        if (!Execute(env, row))
            return Failed(env, request, QStringLiteral("InsertTruckCost"), QStringLiteral("TruckCost"), message);
    }
    return true;
}

void InsertTruckCostJisseki(RegistrationEnv env, const ReadRequest& request, SharedRowChanges& changes)
{
    // The month entries exist only when the table does (the readers look it up). This import's
    // share is what it adds to the months as stored when they are written.
    if (!CostTablesOn(env.Config) || request.MonthCosts.size() <= 1)
        return;
    for (size_t k = 1; k < request.MonthCosts.size(); ++k) {
        const MonthCost& month = request.MonthCosts[k];
        // Passes the difference, not the total: with 5000 stored when read and 6320 now, 1320 is
        // added, so a change another writer made in between is kept. Cost2 is widened first so
        // that the subtraction runs in 64 bits.
        changes.addMonthCosts(request.TruckID, month.VDate.date(), month.Quantity2 - month.StoredQuantity2,
                              qint64(month.Cost2) - month.StoredCost2);
    }
}

bool InsertGeneralCost(RegistrationEnv env, const ReadRequest& request, int day, QString& message)
{
    if (!CostTablesOn(env.Config) || request.EtcCount <= 0 || !TableThere(env.Db, QStringLiteral("GeneralCost")))
        return true;
    RowInsert row(QStringLiteral("GeneralCost"));
    row.add(QStringLiteral("GeneralID"), request.Ops.at(size_t(day)).GeneralID);
    // With three tolls totalling 4500, the second pair becomes 3.0 and 4500 and the other pairs
    // stay 0.
    AddCostPairs(row, double(request.EtcCount), request.EtcTotal);
    if (!Execute(env, row))
        return Failed(env, request, QStringLiteral("InsertGeneralCost"), QStringLiteral("GeneralCost"), message);
    return true;
}

bool InsertJL_Payment(RegistrationEnv env, const ReadRequest& request, int day, const QString& recordTime,
                      QString& message)
{
    // Relies on the HasJL setting with no table test, so a failing insert here ends the
    // registration.
    if (env.Config.SysVer != 6 || !env.Config.HasJL)
        return true;
    // Counts filled slots, not their position: driver IDs 0 and 12 give DriverCount 1, with 12
    // stored under D2_.
    int count = 0;
    for (const ImportDriver& d : request.Drivers)
        count += d.DriverID > 0 ? 1 : 0;
    const QVariant stamp = RecordStamp(recordTime);
    RowInsert row(QStringLiteral("JL_Payment"));
    row.add(QStringLiteral("GeneralID"), request.Ops.at(size_t(day)).GeneralID).add(QStringLiteral("DriverCount"), count);
    // Slot 0 always goes to D1_ and slot 1 to D2_, even when slot 0 is empty.
    for (int slot = 0; slot < 2; ++slot) {
        const ImportDriver& d = request.Drivers[size_t(slot)];
        const QString p = QStringLiteral("D%1_").arg(slot + 1);
        row.add(p + QStringLiteral("DriverID"), d.DriverID)
            .add(p + QStringLiteral("RatioCode"), d.RatioCode)
            .add(p + QStringLiteral("Ratio1"), d.Ratio1)
            .add(p + QStringLiteral("Ratio2"), d.Ratio2)
            .add(p + QStringLiteral("Nittou"), d.Nittou);
    }
    row.add(QStringLiteral("REC_NewDate"), stamp).add(QStringLiteral("REC_Update"), stamp).add(QStringLiteral("REC_DelFlag"), 0);
    if (!Execute(env, row))
        return Failed(env, request, QStringLiteral("InsertJL_Payment"), QStringLiteral("JL_Payment"), message);
    return true;
}

void UpDateEntrysNew(RegistrationEnv env, const ReadRequest& request, int day, const QString& recordTime)
{
    const OperationDay& op = request.Ops.at(size_t(day));
    // Entries overlap the trip by date: a departure stamped later on the trip's last day still
    // counts. A missing table or any other failure only costs the links, never the registration.
    IgnorableStep(env.Db, [&] {
        // Only entries still without a trip (GeneralID 0) are linked, so an existing link is not
        // overwritten. For a trip from 3 May 22:00 to 4 May 06:00, the entry must depart before 5
        // May and arrive on 3 May or later.
        const bool ok = env.Db.execute(QStringLiteral("UPDATE EntrysNew WITH(ROWLOCK) SET GeneralID=?,REC_Update=? "
                                                      "WHERE GeneralID=0 AND VehicleID=? AND OtherTruck=0 AND Rec_DelFlag=0 "
                                                      "AND HatuDate<? AND TyakuDate>=?"),
                                       {op.GeneralID, RecordStamp(recordTime), request.TruckID,
                                        value::Date(op.EndTime.addDays(1)), value::Date(op.StartTime)});
        // Logged inside the step, while the connection still holds this statement's error; the
        // returned value then tells IgnorableStep whether it failed.
        if (!ok)
            LogDbError(request.TruckID, QStringLiteral("UpDateEntrysNew"), env.Db);
        return ok;
    });
}

} // namespace kvx
