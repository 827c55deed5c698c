/*
 * Moves one stored trip to another driver, vehicle or both, and supplies the lists to choose from.
 * LoadRepairList fills a list whose entry numbers are what ExecRepair takes, 0 meaning no change.
 * ExecRepair does its lookups first, the vehicle's ID and then its template through
 * ReadTruckCriterion, and opens the transaction only when both succeeded. Inside it the vehicle's
 * rows are written, WriteCriterionHistory replaces the trip's template snapshot, and the driver's
 * rows follow; a failed step rolls everything back. RepairTemplateColumns fixes the column order
 * that reading and writing the template both rely on.
 */
#include "triplist/TripCorrection.h"

#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"

#include <QDateTime>
#include <cmath>

namespace {
const QString kProgramTitle = QStringLiteral("ロダミナ");
const QString kUpdateError = QStringLiteral("データ更新エラー");
} // namespace

RepairListOptions RepairListOptions::FromConfig()
{
    const GlobalConfig& c = TheConfig();
    RepairListOptions o;
    o.SystemModel = c.LoginInfo.SystemModel;
    o.BBMode = c.BBMode;
    o.KeepCurrent = c.KeepCurrentInRepairList;
    return o;
}

RepairList LoadRepairList(DbConnection& db, int which, qint32 current, const RepairListOptions& options)
{
    RepairList list;
    list.Entries.push_back({QStringLiteral("未選択"), 0});
    QString sql;
    if (which == 0) {
        sql = QStringLiteral("SELECT ID,Name FROM Drivers WHERE ID>0 AND REC_DelFlag=0 ORDER BY ID");
    } else {
        sql = QStringLiteral("SELECT TruckNo AS ID,RegNumber AS Name,Type FROM Trucks WHERE DisusedDate IS NULL");
        // Only model 1 filters by type: mode 0 keeps vehicles with no type or type 0, mode 1 keeps
        // type 1, and another mode such as 2 lists them all, with type 1 marked in the text below.
        if (options.SystemModel == 1) {
            if (options.BBMode == 0)
                sql += QStringLiteral(" AND (Type IS NULL OR TYPE = 0)");
            else if (options.BBMode == 1)
                sql += QStringLiteral(" AND Type = 1");
        }
        sql += QStringLiteral(" AND REC_DelFlag=0 ORDER BY TruckNo");
    }
    DbReader r = db.query(sql);
    if (!r.ok())
        return list;
    // Rows are collected apart from the list, so a read that breaks off halfway still returns
    // "未選択" alone.
    std::vector<RepairListEntry> rows;
    QString currentText;
    while (r.next()) {
        const qint32 number = qint32(std::llround(NzNumber(r.value(0))));
        QString text = NzText(r.value(1));
        // A nameless row stays selectable by its number: 12 is shown as "12:名称未定義".
        if (text.isEmpty())
            text = QString::number(number) + QStringLiteral(":名称未定義");
        // The vehicle test comes first because the drivers' query has no third column to read.
        if (which == 1 && options.BBMode == 2 && NzNumber(r.value(2)) == 1)
            text += QStringLiteral(" (BB)");
        // Taken before the filter below, so the caller gets the current name even when the entry
        // itself is left out.
        if (number == current)
            currentText = text;
        if (number != current || options.KeepCurrent)
            rows.push_back({text, number});
    }
    // next() also ends the loop on a read error, so the state is asked again before the rows are
    // accepted.
    if (!r.ok())
        return list;
    list.Entries.insert(list.Entries.end(), rows.begin(), rows.end());
    list.CurrentText = currentText;
    return list;
}

const QStringList& RepairTemplateColumns()
{
    // Position is the contract: column i belongs to Values[i], and the loops over 29 values here
    // must match this list's length.
    static const QStringList columns{
        QStringLiteral("Wave20Value0"),   QStringLiteral("Wave20Value100"), QStringLiteral("Wave40Value0"),
        QStringLiteral("Wave40Value100"), QStringLiteral("Wave60Value0"),   QStringLiteral("Wave60Value100"),
        QStringLiteral("Wave80Value0"),   QStringLiteral("Wave80Value100"), QStringLiteral("WaveValue0"),
        QStringLiteral("WaveValue100"),   QStringLiteral("AcDeValue0"),     QStringLiteral("AcDeValue100"),
        QStringLiteral("AcDeDistValue0"), QStringLiteral("AcDeDistValue100"), QStringLiteral("SpdHi0"),
        QStringLiteral("SpdHi10"),        QStringLiteral("SpdHi20"),        QStringLiteral("SpdHi30"),
        QStringLiteral("SpdHi40"),        QStringLiteral("SpdHi50"),        QStringLiteral("SpdHi60"),
        QStringLiteral("SpdHi70"),        QStringLiteral("SpdHi80"),        QStringLiteral("SpdHi90"),
        QStringLiteral("SpdHi100"),       QStringLiteral("SpdHi110"),       QStringLiteral("SpdHi120"),
        QStringLiteral("SpdHi130"),       QStringLiteral("SpdHi140")};
    return columns;
}

bool ReadTruckCriterion(DbConnection& db, qint32 truckId, RepairCriterionRow& row, QString* error)
{
    // Cleared first, so a vehicle without a template leaves an empty HistoryName, not the caller's
    // earlier content.
    row = RepairCriterionRow{};
    QString sql = QStringLiteral("SELECT CR.REC_Update,CR.CriterionID");
    for (const QString& c : RepairTemplateColumns())
        sql += QStringLiteral(",CR.") + c;
    sql += QStringLiteral(" FROM Trucks AS T INNER JOIN Criterion AS CR ON CR.CriterionID=T.H_RES_01 WHERE T.ID=?");
    DbReader r = db.query(sql, {truckId});
    if (!r.ok()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    // The inner join gives no row when the vehicle points to no existing template. That is a
    // success with an empty name, while a failed fetch returns false.
    if (!r.next())
        return r.ok();
    // A template 7 last updated on 5 March 2024 becomes "240305_7", so the snapshot's name tells
    // which state of the template was copied.
    row.HistoryName = NzDate(r.value(0)).toString(QStringLiteral("yyMMdd")) + u'_' + NzText(r.value(1));
    // The values start after REC_Update and CriterionID: i=0 reads column 2, i=28 column 30.
    for (int i = 0; i < 29; ++i)
        row.Values[size_t(i)] = float(NzNumber(r.value(2 + i)));
    return true;
}

TripCorrection::TripCorrection(DbConnection& db, qint32 tripId, qint32 currentDriver)
    : db_(db), tripId_(tripId), currentDriver_(currentDriver)
{
}

// Runs inside ExecRepair's transaction and shows its own error, which is why the caller then fails
// without a second message.
bool TripCorrection::WriteCriterionHistory(const RepairCriterionRow& row)
{
    const QStringList& cols = RepairTemplateColumns();
    bool ok = true;
    if (row.HistoryName.isEmpty()) {
        // Without a template for the new vehicle, the trip must not keep the former vehicle's
        // snapshot.
        ok = db_.execute(QStringLiteral("DELETE FROM CriterionHistory WHERE GeneralID=?"), {tripId_});
    } else {
        const qint64 count =
            NzInteger(db_.scalar(QStringLiteral("SELECT COUNT(GeneralID) FROM CriterionHistory WHERE GeneralID=?"), {tripId_}, &ok));
        // ok separates a failed count from a count of 0, which would otherwise lead to an INSERT.
        if (ok) {
            QVariantList params;
            QString sql;
            if (count > 0) {
                // Parameters are bound by position: here the name, the 29 values and the trip ID
                // last; in the INSERT the trip ID comes first.
                sql = QStringLiteral("UPDATE CriterionHistory SET CriterionID=?");
                params << row.HistoryName;
                for (int i = 0; i < 29; ++i) {
                    sql += u',' + cols[i] + QStringLiteral("=?");
                    params << row.Values[size_t(i)];
                }
                sql += QStringLiteral(" WHERE GeneralID=?");
                params << tripId_;
            } else {
                sql = QStringLiteral("INSERT INTO CriterionHistory (GeneralID,CriterionID,") + cols.join(u',') +
                      QStringLiteral(") VALUES (?,?");
                params << tripId_ << row.HistoryName;
                for (int i = 0; i < 29; ++i) {
                    sql += QStringLiteral(",?");
                    params << row.Values[size_t(i)];
                }
                sql += u')';
            }
            ok = db_.execute(sql, params);
        }
    }
    if (!ok)
        Dialogs().message(DialogIcon::Critical, kUpdateError, db_.lastError());
    return ok;
}

bool TripCorrection::ExecRepair(qint32 newDriver, qint32 newTruckNo)
{
    if (newDriver <= 0 && newTruckNo <= 0) {
        Dialogs().message(DialogIcon::Warning, kProgramTitle, QStringLiteral("乗務員または車両を選択してください。"));
        return false;
    }
    qint32 truckId = 0;
    RepairCriterionRow criterion;
    if (newTruckNo > 0) {
        // Among the live vehicles in service, as the pick list offers them: a number a deleted
        // vehicle once carried must not take the trip.
        bool ok = false;
        truckId = qint32(NzInteger(db_.scalar(QStringLiteral("SELECT ID FROM Trucks WHERE TruckNo=? AND DisusedDate IS NULL "
                                                             "AND REC_DelFlag=0 ORDER BY ID"),
                                              {newTruckNo}, &ok)));
        if (!ok) {
            Dialogs().message(DialogIcon::Critical, kUpdateError, db_.lastError());
            return false;
        }
        // 0 also stands for "vehicle unchanged" further down, so an unresolved number has to stop
        // here or the change would be skipped silently.
        if (truckId < 1) {
            Dialogs().message(DialogIcon::Critical, kUpdateError, QStringLiteral("車両IDを取得できません。"));
            return false;
        }
        // A template that cannot be read is not a missing template: nothing is written.
        QString error;
        if (!ReadTruckCriterion(db_, truckId, criterion, &error)) {
            Dialogs().message(DialogIcon::Critical, kUpdateError, error);
            return false;
        }
    }
    if (!db_.beginTransaction()) {
        Dialogs().message(DialogIcon::Critical, kUpdateError, db_.lastError());
        return false;
    }
    // `shown` is true when the failing step has already told the user. The error text is read
    // before the rollback, which may replace it.
    auto fail = [this](bool shown) {
        if (!shown)
            Dialogs().message(DialogIcon::Critical, kUpdateError, db_.lastError());
        db_.rollback();
        return false;
    };
    // Cuts the milliseconds: 10:15:30.750 is stored as 10:15:30.
    auto now = [] {
        const QDateTime t = QDateTime::currentDateTime();
        return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
    };
    if (truckId > 0) {
        if (!db_.execute(QStringLiteral("UPDATE General SET TruckID=?,REC_Update=? WHERE ID=?"), {truckId, now(), tripId_}))
            return fail(false);
        if (!WriteCriterionHistory(criterion))
            return fail(true);
        if (!db_.execute(QStringLiteral("UPDATE EventLog SET REC_Update=?,VehicleID=? WHERE GeneralID=?"),
                         {now(), truckId, tripId_}))
            return fail(false);
    }
    if (newDriver > 0) {
        // Only the shown driver's rows: a co-driver of the trip keeps his.
        const QVariantList p{newDriver, now(), tripId_, currentDriver_};
        // The three statements share one parameter list, so their placeholders must stay in the
        // same order: new driver, time, trip, current driver. The first failure skips the rest.
        if (!db_.execute(QStringLiteral("UPDATE DriversOfOp SET DriverID=?,REC_Update=? WHERE GeneralID=? AND DriverID=?"), p) ||
            !db_.execute(QStringLiteral("UPDATE EventLog SET DriverID=?,REC_Update=? WHERE GeneralID=? AND DriverID=?"), p) ||
            !db_.execute(QStringLiteral("UPDATE DriversTime SET DriverID=?,REC_Update=? WHERE GeneralID=? AND DriverID=?"), p))
            return fail(false);
    }
    if (!db_.commit())
        return fail(false);
    return true;
}
