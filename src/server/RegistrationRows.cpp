// Rows that tie people, events and field records to an operation day: DriversOfOp, EventLog,
// TenkoLog / TenkoAns, NP_Zisseki and NP_ZissekiShobun.
#include "server/Registration.h"

#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "server/ServerLog.h"
#include "server/readers/ServerConfig.h"

namespace kvx {

// Turns drivers, events, roll calls and the two kinds of field record into rows tied to an
// operation day through its GeneralID. Small sets go row by row through InsertRow, while events
// and roll calls are gathered first and sent together through InsertRows. Event, call, answer and
// record lists are read from index 1, but the driver list from its start. A false result stops the
// function at once, and no function here undoes the rows it has already written.
bool InsertDriversOfOp(RegistrationEnv env, const ReadRequest& request, int day, QString& message)
{
    const OperationDay& op = request.Ops.at(size_t(day));
    for (const ImportDriver& driver : request.Drivers) {
        // A driver with an ID of zero or less gets no row, so a trip without such IDs writes
        // nothing and still succeeds.
        if (driver.DriverID <= 0)
            continue;
        RowInsert row(QStringLiteral("DriversOfOp"));
        row.add(QStringLiteral("GeneralID"), op.GeneralID)
            .add(QStringLiteral("DriverID"), driver.DriverID)
            .add(QStringLiteral("ManualFlag"), 0)
            .add(QStringLiteral("REC_NewDate"), value::LocalStamp())
            .add(QStringLiteral("REC_UpDate"), value::LocalStamp())
            .add(QStringLiteral("REC_DelFlag"), 0);
        if (!InsertRow(env, request.TruckID, row,
                       QStringLiteral("InsertDriversOfOp"), QStringLiteral("DriversOfOp"), message))
            return false;
    }
    return true;
}

// Stores the events that GetDayEvents picks for this day out of the whole trip's list. The rows
// are built completely before anything is sent, so the column check and the selection are done
// before the first insert.
bool InsertEventLog(RegistrationEnv env, const ReadRequest& request, int day, const EventItems& events,
                    QString& message)
{
    const OperationDay& op = request.Ops.at(size_t(day));
    // Kinds below 100 take the VehicleID column as present without asking. From 100 upwards the
    // table is asked, and the column is left out when it does not exist.
    bool withVehicle = true;
    if (request.DataKind >= 100) {
        const int n = CountColumns(env.Db, QStringLiteral("EventLog"), {QStringLiteral("VehicleID")});
        if (n < 0) {
            LogDbError(request.TruckID, QStringLiteral("InsertEventLog"), env.Db);
            message = QStringLiteral("EventLogテーブルに追加できません");
            return false;
        }
        withVehicle = n != 0;
    }
    EventItems dayEvents;
    GetDayEvents(day, events, dayEvents);
    std::vector<RowInsert> rows;
    rows.reserve(dayEvents.size());
    // k is the position in the day's own list, so SeqNo starts again at 1 for each day. A list
    // with no element beyond index 0 produces no rows.
    for (int k = 1; k < int(dayEvents.size()); ++k) {
        const EventItem& e = dayEvents[size_t(k)];
        RowInsert row(QStringLiteral("EventLog"));
        // The flag is settled before the loop, so every row of the call has the same set of
        // columns.
        if (withVehicle)
            row.add(QStringLiteral("VehicleID"), request.TruckID);
        row.add(QStringLiteral("Date"), value::DateTime(e.Date))
            .add(QStringLiteral("SeqNo"), k)
            .add(QStringLiteral("GeneralID"), op.GeneralID)
            .add(QStringLiteral("EventNo"), e.EventNo)
            .add(QStringLiteral("Latitude"), e.Latitude)
            .add(QStringLiteral("Longitude"), e.Longitude)
            .add(QStringLiteral("DriverID"), e.DriverID)
            .add(QStringLiteral("CurrentDist"), e.CurrentDist)
            .add(QStringLiteral("PlaceID"), e.PlaceID)
            .add(QStringLiteral("OperationID"), e.OperationID)
            .add(QStringLiteral("REC_NewDate"), value::LocalStamp())
            .add(QStringLiteral("REC_UpDate"), value::LocalStamp())
            .add(QStringLiteral("REC_DelFlag"), 0);
        rows.push_back(std::move(row));
    }
    // A day holds a thousand events and more: they go in a few statements, not one each.
    return InsertRows(env, request.TruckID, rows, QStringLiteral("InsertEventLog"), QStringLiteral("EventLog"), message);
}

namespace {

// Identities for `count` new TenkoLog rows. PostgreSQL hands them out from the column's own
// sequence in one statement, so the rows and their answers can then go in a few statements of
// many rows each; SQL Server reads each row's identity back as it is inserted (empty here).
std::vector<qint64> ReserveCallIds(DbConnection& db, size_t count, bool& ok)
{
    std::vector<qint64> ids;
    ok = true;
    // An empty list with ok still true tells the caller to let the insert create the identities;
    // it is not an error.
    if (db.engine() != DbEngine::PostgreSql)
        return ids;
    // generate_series returns one row per wanted identity and nextval runs for each: 3 calls give
    // 3 values. PostgreSQL does not take sequence values back on a rollback, so a failed import
    // leaves gaps in TenkoLogID.
    DbReader r = db.query(QStringLiteral("SELECT nextval(pg_get_serial_sequence('tenkolog', 'tenkologid')) "
                                         "FROM generate_series(1, ?)"),
                          {qint64(count)});
    ok = r.ok();
    while (ok && r.next())
        ids.push_back(r.value(0).toLongLong());
    // A short result counts as a failure, because the caller indexes the list once per call
    // without checking its length.
    ok = ok && ids.size() == count;
    return ids;
}

} // namespace

// Writes each roll call to TenkoLog and its answers to TenkoAns, linked by TenkoLogID. With
// reserved identities both tables are written at the end. Without them each log row is inserted
// inside the loop, and only the answers wait.
bool InsertCallEvent(RegistrationEnv env, const ReadRequest& request, int day, const CallItems& calls,
                     QString& message)
{
    // Fewer than two elements means that there is no call beyond the unused index 0. Leaving here
    // also keeps size() - 1 below from wrapping round to a huge unsigned count when the list is
    // empty.
    if (!env.Config.HasTenko || calls.size() < 2)
        return true;
    const OperationDay& op = request.Ops.at(size_t(day));
    bool ok = false;
    const std::vector<qint64> ids = ReserveCallIds(env.Db, calls.size() - 1, ok);
    if (!ok) {
        LogDbError(request.TruckID, QStringLiteral("InsertCallEvent"), env.Db);
        message = QStringLiteral("TenkoLogテーブルに追加できません");
        return false;
    }
    // Kept apart because of the order at the end: the logs go first, and && skips the answers if
    // the logs fail, so no answer is sent for a roll call that was not stored.
    std::vector<RowInsert> logs;
    std::vector<RowInsert> answers;
    for (size_t i = 1; i < calls.size(); ++i) {
        const CallItem& call = calls[i];
        RowInsert log(QStringLiteral("TenkoLog"));
        // Calls count from 1 and identities from 0, so call 1 takes ids[0]. TenkoLogID is named in
        // the row only when its value was reserved; otherwise the server assigns it.
        if (!ids.empty())
            log.add(QStringLiteral("TenkoLogID"), ids[i - 1]);
        log.add(QStringLiteral("GeneralID"), op.GeneralID)
            .add(QStringLiteral("RCDate"), value::DateTime(call.RCDate))
            .add(QStringLiteral("TruckID"), request.TruckID)
            .add(QStringLiteral("DriverID"), call.DriverID)
            .add(QStringLiteral("EventSeqNo"), call.EventSeqNo)
            .add(QStringLiteral("ReverseFlg"), call.ReverseFlg)
            .add(QStringLiteral("TenkoID"), call.TenkoID)
            .add(QStringLiteral("AlclAns"), call.AlclAns)
            .add(QStringLiteral("Latitude"), call.Latitude)
            .add(QStringLiteral("Longitude"), call.Longitude)
            .add(QStringLiteral("REC_NewDate"), value::LocalStamp());
        qint64 logId = 0;
        if (!ids.empty()) {
            logId = ids[i - 1];
            logs.push_back(std::move(log));
        } else {
            // The answers must carry the identity of this very row: it is read back by the insert.
            logId = env.Db.insertReturningId(log.sql(), QStringLiteral("TenkoLogID"), log.values());
            // An identity of zero or less means that the insert failed. Log rows of earlier calls
            // have already been sent by then, whereas no answers have.
            if (logId <= 0) {
                LogDbError(request.TruckID, QStringLiteral("InsertCallEvent"), env.Db);
                message = QStringLiteral("TenkoLogテーブルに追加できません");
                return false;
            }
        }
        // Answers also start at index 1; a call without any still keeps its TenkoLog row.
        for (size_t a = 1; a < call.Answers.size(); ++a) {
            RowInsert ans(QStringLiteral("TenkoAns"));
            ans.add(QStringLiteral("TenkoLogID"), logId)
                .add(QStringLiteral("TenkoID"), call.TenkoID)
                .add(QStringLiteral("SeqNo"), call.Answers[a].SeqNo)
                .add(QStringLiteral("Ans"), call.Answers[a].Ans);
            answers.push_back(std::move(ans));
        }
    }
    // Every answer already knows its roll call's identity: they all go in a few statements.
    return InsertRows(env, request.TruckID, logs, QStringLiteral("InsertCallEvent"), QStringLiteral("TenkoLog"),
                      message)
        && InsertRows(env, request.TruckID, answers, QStringLiteral("InsertCallEvent"), QStringLiteral("TenkoAns"),
                      message);
}

bool InsertCollect(RegistrationEnv env, const ReadRequest& request, int day, const CollectItems& items,
                   QString& message)
{
    const OperationDay& op = request.Ops.at(size_t(day));
    for (size_t i = 1; i < items.size(); ++i) {
        const CollectItem& c = items[i];
        RowInsert row(QStringLiteral("NP_Zisseki"));
        // Date is the day on which the operation started, even for a record whose own StTime falls
        // after midnight. SeqNo comes from the record itself, while REC_ViewNo is its position in
        // the list, starting at 1.
        row.add(QStringLiteral("VID"), request.TruckID)
            .add(QStringLiteral("Date"), value::Date(op.StartTime))
            .add(QStringLiteral("SeqNo"), c.SeqNo)
            .add(QStringLiteral("GeneralID"), op.GeneralID)
            .add(QStringLiteral("PlaceID"), c.PlaceID)
            .add(QStringLiteral("SID"), request.SID)
            .add(QStringLiteral("HinmokuID"), c.HinmokuID)
            .add(QStringLiteral("Value"), value::Single(c.Value))
            .add(QStringLiteral("VFlg"), int(c.VFlg))
            .add(QStringLiteral("MFlg"), int(c.MFlg))
            .add(QStringLiteral("StTime"), value::DateTime(c.StTime))
            .add(QStringLiteral("EdTime"), value::DateTime(c.EdTime))
            .add(QStringLiteral("REC_NewDate"), value::LocalStamp())
            .add(QStringLiteral("REC_UpDate"), value::LocalStamp())
            .add(QStringLiteral("REC_ViewNo"), int(i));
        // The first failing row ends the loop, so later records are not tried.
        if (!InsertRow(env, request.TruckID, row,
                       QStringLiteral("InsertCollect"), QStringLiteral("NP_Zisseki"), message))
            return false;
    }
    return true;
}

bool InsertDisposal(RegistrationEnv env, const ReadRequest& request, int day, const DisposalItems& items,
                    QString& message)
{
    const OperationDay& op = request.Ops.at(size_t(day));
    for (size_t i = 1; i < items.size(); ++i) {
        const DisposalItem& d = items[i];
        RowInsert row(QStringLiteral("NP_ZissekiShobun"));
        // Unlike in InsertCollect, SeqNo is the position in the list, so the order of items
        // decides the stored numbers: the first record, at index 1, gets 1.
        row.add(QStringLiteral("VID"), request.TruckID)
            .add(QStringLiteral("Date"), value::Date(op.StartTime))
            .add(QStringLiteral("SeqNo"), int(i))
            .add(QStringLiteral("GeneralID"), op.GeneralID)
            .add(QStringLiteral("Latitude"), d.Latitude)
            .add(QStringLiteral("Longitude"), d.Longitude)
            .add(QStringLiteral("Houkou"), int(d.Houkou))
            .add(QStringLiteral("Value"), value::Single(d.Value))
            .add(QStringLiteral("StTime"), value::DateTime(d.StTime))
            .add(QStringLiteral("EdTime"), value::DateTime(d.EdTime))
            .add(QStringLiteral("REC_NewDate"), value::LocalStamp())
            .add(QStringLiteral("REC_UpDate"), value::LocalStamp());
        if (!InsertRow(env, request.TruckID, row,
                       QStringLiteral("InsertDisposal"), QStringLiteral("NP_ZissekiShobun"), message))
            return false;
    }
    return true;
}

} // namespace kvx
