#include "triplist/TripDeletion.h"

#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/DbDeletionFailure.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/LockedRows.h"
#include "core/ValueConverters.h"
#include "shared/RemoveOperation.h"
#include "shared/SharedRows.h"
#include "shared/WorkingCalendar.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <set>

namespace {

// Why the connection's last statement failed, in the user's words (by its SQLSTATE): taken
// before a rollback, which clears it.
QString FailureReason(const DbConnection& db)
{
    // A refusal is told as the deletion's; the connection's own words (lost, timed out) stand.
    const QString reason = db.lastFailureReason();
    if (reason.isEmpty() || reason == DbFailureReasonText(db.lastSqlState(), DbFailureKind::Other))
        return DbDeletionFailureReasonText(db.lastSqlState(), DbFailureKind::Other);
    return reason;
}

// The database server's clock (this machine's when it gives none).
QDateTime ServerNow(DbConnection& db)
{
    if (const std::optional<QDateTime> t = ParseDateTimeText(GetServerDateTime(db)))
        return *t;
    return QDateTime::currentDateTime();
}

bool IsCard(const DeletedTrip& trip) { return trip.DataKind == 0 || trip.DataKind == 1; }

// Trips handled by one statement: well below the engines' limits on bound values.
constexpr size_t kChunk = 200;

// "(?,?,…)" for n values.
QString Marks(int n)
{
    QString s(QStringLiteral("("));
    for (int i = 0; i < n; ++i)
        s += i ? QStringLiteral(",?") : QStringLiteral("?");
    return s + u')';
}

} // namespace

TripDeletionFlags TripDeletionFlags::FromConfig()
{
    const GlobalConfig& c = TheConfig();
    const FeatureFlags& f = c.FeatureFlags;
    TripDeletionFlags d;
    d.SystemModel = c.LoginInfo.SystemModel;
    d.HasGSensorAv = f.HasGSensorAv;
    d.HasTenko = f.HasTenko;
    d.HasAlldataWarn = f.HasAlldataWarn;
    d.HasNP = f.HasNP;
    d.HasMi = f.HasMi;
    d.HasJL = f.HasJL;
    d.HasWorkingMng = f.HasWorkingMng;
    d.HasCriterionHistory = f.HasCriterionHistory;
    d.HasDeliveryResults = f.HasDeliveryResults;
    d.HasHighwayDistance = f.HasHighwayDistance;
    d.HasSupplyFuel = f.HasSupplyFuel;
    d.HasConsumpFuel = f.HasConsumpFuel;
    return d;
}

TripDeletion::TripDeletion(DbConnection& db, const TripDeletionFlags& flags) : db_(db), flags_(flags) {}

// A message kept for a transaction the caller ends (DeleteTenko) is never lost.
TripDeletion::~TripDeletion() { ShowPending(); }

void TripDeletion::Tell(DialogIcon icon, const QString& title, const QString& text)
{
    // Inside the deletion's transaction the message waits for its end: a box waiting for the
    // user must not hold the rows the import server needs.
    if (db_.inTransaction()) {
        if (!pending_)
            pending_ = PendingMessage{icon, title, text};
        return;
    }
    Dialogs().message(icon, title, text);
}

void TripDeletion::ShowError(const QString& what, const QString& title)
{
    Tell(DialogIcon::Critical, title, what + u'\n' + FailureReason(db_));
}

void TripDeletion::ShowPending()
{
    if (std::optional<PendingMessage> m = std::exchange(pending_, std::nullopt))
        Dialogs().message(m->Icon, m->Title, m->Text);
}

void TripDeletion::ReadTables()
{
    if (tablesRead_)
        return;
    // Asked once per deletion, not once per trip and statement.
    tables_.OpDataSub = ExistsTable(db_, QStringLiteral("OpDataSub"));
    tables_.QevuGeneralCheck = ExistsTable(db_, QStringLiteral("QEVU_GeneralCheck"));
    tables_.QevuTenkoLog = ExistsTable(db_, QStringLiteral("QEVU_TenkoLog"));
    tables_.TruckExpDetails = ExistsTable(db_, QStringLiteral("TruckExpDetails"));
    tables_.TruckCost = ExistsTable(db_, QStringLiteral("TruckCost"));
    tables_.GeneralCost = ExistsTable(db_, QStringLiteral("GeneralCost"));
    tables_.EntrysNew = ExistsTable(db_, QStringLiteral("EntrysNew"));
    tables_.TruckCalendar = ExistsTable(db_, QStringLiteral("TruckCalendar"));
    tables_.DrvCalendar = ExistsTable(db_, QStringLiteral("DrvCalendar"));
    tables_.TruckCostJisseki = ExistsTable(db_, QStringLiteral("TruckCostJisseki"));
    tablesRead_ = true;
}

bool TripDeletion::Exec(const QString& sql, const QVariantList& params) { return db_.execute(sql, params); }

bool TripDeletion::CheckOffice(qint32 id) { return CheckOffice(std::vector<qint32>{id}); }

bool TripDeletion::CheckOffice(const std::vector<qint32>& ids)
{
    ReadTables();
    if (!tables_.QevuGeneralCheck || ids.empty())
        return false;
    bool refused = false;
    for (size_t first = 0; first < ids.size() && !refused; first += kChunk) {
        QVariantList chunk;
        for (size_t i = first; i < std::min(ids.size(), first + kChunk); ++i)
            chunk << ids[i];
        DbReader r = db_.query(QStringLiteral("SELECT GeneralID,Check1,Check2 FROM QEVU_GeneralCheck WHERE GeneralID IN ") +
                                   Marks(int(chunk.size())),
                               chunk);
        if (!r.ok()) {
            ShowError(QStringLiteral("CheckOfficeでエラーが発生しました"), QStringLiteral("Office稼働チェック"));
            return true;
        }
        // The first row of each trip decides, as a trip's own check reads it.
        std::set<qint64> seen;
        while (r.next()) {
            if (!seen.insert(NzInteger(r.value(0))).second)
                continue;
            const QVariant c1 = r.value(1), c2 = r.value(2);
            if ((!c1.isNull() && NzInteger(c1) == 1) || (!c2.isNull() && NzInteger(c2) == 1))
                refused = true;
        }
    }
    if (refused)
        Tell(DialogIcon::Information, QStringLiteral("データ削除"), QStringLiteral("検収が行われているので、削除できません。"));
    return refused;
}

bool TripDeletion::DeleteTrips(const std::vector<DeletedTrip>& trips, const std::function<void(qint32)>& progress,
                               const std::function<void()>& ended)
{
    ReadTables();
    // A trip appears once however many of its rows were selected.
    std::vector<DeletedTrip> unique;
    for (const DeletedTrip& t : trips)
        if (std::none_of(unique.begin(), unique.end(), [&](const DeletedTrip& u) { return u.ID == t.ID; }))
            unique.push_back(t);
    // Every failure below ends with a message: the step's own, or this one, shown once the
    // transaction is rolled back (its locks gone). Nothing of the deletion stays.
    pending_.reset();
    auto failed = [&] {
        if (!pending_)
            pending_ = PendingMessage{DialogIcon::Critical, QStringLiteral("データ削除"),
                                      QStringLiteral("運行データを削除できませんでした。データは削除されていません。\n") +
                                          FailureReason(db_)};
        if (db_.inTransaction())
            db_.rollback();
        if (ended)
            ended();
        ShowPending();
        return false;
    };
    // READ COMMITTED, whatever the database's default: the shared rows are changed from what is
    // committed, and the working days kept for trips registered meanwhile are looked for once
    // their rows are locked.
    if (!db_.beginTransaction() || !UseReadCommitted(db_))
        return failed();
    std::vector<qint32> ids;
    for (const DeletedTrip& t : unique)
        ids.push_back(t.ID);
    if (CheckOffice(ids)) {
        db_.rollback();
        if (ended)
            ended();
        ShowPending();
        return false;
    }
    if (!LockTrips(ids))
        return failed();
    // Statement by statement over a chunk of trips rather than trip by trip: a deletion of many
    // trips would otherwise wait on thousands of round trips. The shared rows of every chunk are
    // gathered and written once, after them, in the one lock order of every writer: written
    // chunk by chunk, a later chunk's month costs would be locked after an earlier one's
    // calendars.
    SharedRowChanges shared;
    // A work day stays while another card trip of the driver, not deleted now, covers the date:
    // looked for under the rows' locks, so that a trip an import registers meanwhile counts.
    if (flags_.HasWorkingMng)
        shared.keepWorkingDaysOfOtherTrips(ids);
    for (size_t first = 0; first < unique.size(); first += kChunk) {
        const std::vector<DeletedTrip> chunk(unique.begin() + qsizetype(first),
                                             unique.begin() + qsizetype(std::min(unique.size(), first + kChunk)));
        if (progress)
            for (const DeletedTrip& t : chunk)
                progress(t.ID);
        if (!DeleteChunk(chunk, shared))
            return failed();
    }
    if (!ApplySharedRows(shared))
        return failed();
    if (!db_.commit())
        return failed();
    if (ended)
        ended();
    return true;
}

bool TripDeletion::DeleteTenko(qint32 id)
{
    RemovalTables t;
    t.HasTenko = flags_.HasTenko;
    if (::DeleteTenko(db_, t, id))
        return true;
    ShowError(QStringLiteral("DeleteTenkoでエラーが発生しました"), QStringLiteral("点呼データ削除"));
    return false;
}

bool TripDeletion::LockTrips(std::vector<qint32> ids)
{
    std::sort(ids.begin(), ids.end());
    for (size_t first = 0; first < ids.size(); first += kChunk) {
        QVariantList chunk;
        for (size_t i = first; i < std::min(ids.size(), first + kChunk); ++i)
            chunk << ids[i];
        DbReader r = db_.query(SelectForUpdate(db_.engine(), QStringLiteral("ID"), QStringLiteral("General"),
                                               QStringLiteral("ID IN ") + Marks(int(chunk.size())) +
                                                   QStringLiteral(" ORDER BY ID")),
                               chunk);
        if (!r.ok())
            return false;
        while (r.next()) {
        }
    }
    return true;
}

bool TripDeletion::DeleteChunk(const std::vector<DeletedTrip>& trips, SharedRowChanges& changes)
{
    QVariantList ids;
    for (const DeletedTrip& t : trips)
        ids << t.ID;
    const QString in = Marks(int(ids.size()));
    auto del = [&](const char* table) {
        return Exec(QStringLiteral("DELETE FROM ") + QLatin1String(table) + QStringLiteral(" WHERE GeneralID IN ") + in, ids);
    };
    if (!del("EventLog") || !del("OpData"))
        return false;
    if (tables_.OpDataSub && !del("OpDataSub"))
        return false;
    if (!del("CruisingSpeed") || !del("PeakOfRev") || !del("RevValue"))
        return false;
    if (flags_.HasGSensorAv && !del("GSensorAv"))
        return false;
    if (flags_.HasTenko &&
        (!Exec(QStringLiteral("DELETE FROM TenkoAns WHERE TenkoLogID IN (SELECT TenkoLogID FROM TenkoLog WHERE GeneralID IN ") +
                   in + u')',
               ids) ||
         !del("TenkoLog"))) {
        ShowError(QStringLiteral("DeleteTenkoでエラーが発生しました"), QStringLiteral("点呼データ削除"));
        return false;
    }
    if (flags_.HasAlldataWarn) {
        QStringList terms;
        QVariantList params;
        for (const DeletedTrip& t : trips) {
            terms << QStringLiteral("(TruckID=? AND StartTime=? AND EndTime=?)");
            params << t.TruckID << t.StartTime << t.EndTime;
        }
        if (!Exec(QStringLiteral("DELETE FROM AlldataWarn WHERE ") + terms.join(QStringLiteral(" OR ")), params))
            return false;
    }
    if (flags_.HasNP && (!del("NP_Zisseki") || !del("NP_ZissekiShobun")))
        return false;
    if (flags_.HasMi && !del("Mi_EventOpt"))
        return false;
    // Before the trips' drivers go: the calendars and work days find them through DriversOfOp.
    if (!DeleteOfficeData(trips, in, ids, changes))
        return false;
    if (flags_.HasCriterionHistory && !del("CriterionHistory"))
        return false;
    if (!del("DriversOfOp"))
        return false;
    if (flags_.HasDeliveryResults && !del("DeliveryResults"))
        return false;
    if (flags_.HasHighwayDistance && !del("HighwayDistance"))
        return false;
    if (flags_.HasSupplyFuel && !del("SupplyFuel"))
        return false;
    if (flags_.HasConsumpFuel && !del("ConsumpFuel"))
        return false;
    // The office's marks go with the trip (only unaccepted ones are left here): a later trip
    // must never find a deleted trip's mark under its key.
    if (tables_.QevuGeneralCheck && !del("QEVU_GeneralCheck"))
        return false;
    if (tables_.QevuTenkoLog && !del("QEVU_TenkoLog"))
        return false;
    return Exec(QStringLiteral("DELETE FROM General WHERE ID IN ") + in, ids);
}

bool TripDeletion::DeleteOfficeData(const std::vector<DeletedTrip>& trips, const QString& in, const QVariantList& ids,
                                    SharedRowChanges& changes)
{
    const QDateTime now = ServerNow(db_);
    QVariantList stamped{now};
    stamped << ids;
    auto fail = [this] {
        ShowError(QStringLiteral("DeleteOfficeDataでエラーが発生しました"), QStringLiteral("QUORBA Officeデータ削除"));
        return false;
    };
    if (flags_.SystemModel == 1) {
        if (!Exec(QStringLiteral("DELETE FROM DriversTime WHERE GeneralID IN ") + in, ids))
            return fail();
    } else if (!Exec(QStringLiteral("UPDATE DriversTime SET REC_DelFlag = 1,REC_UpDate=? WHERE GeneralID IN ") + in, stamped)) {
        return fail();
    }
    if (flags_.HasJL && !Exec(QStringLiteral("DELETE FROM JL_Payment WHERE GeneralID IN ") + in, ids))
        return fail();
    if (tables_.TruckExpDetails &&
        !Exec(QStringLiteral("UPDATE TruckExpDetails SET REC_DelFlag = 1,REC_UpDate=? WHERE ID IN ") + in, stamped))
        return fail();
    if (tables_.TruckCost &&
        !Exec(QStringLiteral("UPDATE TruckCost SET REC_DelFlag = 1,REC_UpDate=? WHERE GeneralID IN ") + in, stamped))
        return fail();
    if (tables_.GeneralCost && !Exec(QStringLiteral("DELETE FROM GeneralCost WHERE GeneralID IN ") + in, ids))
        return fail();

    std::multimap<qint32, qint32> drivers;   // trip -> driver
    {
        DbReader r = db_.query(QStringLiteral("SELECT GeneralID,DriverID FROM DriversOfOp WHERE GeneralID IN ") + in, ids);
        if (!r.ok())
            return fail();
        while (r.next())
            if (const qint64 d = NzInteger(r.value(1)); d > 0)
                drivers.emplace(qint32(NzInteger(r.value(0))), qint32(d));
    }
    // Only card imports marked calendars and work days; another kind's deletion must not take
    // the marks of the card trips of the same days away.
    std::vector<DeletedTrip> cards;
    std::copy_if(trips.begin(), trips.end(), std::back_inserter(cards), IsCard);
    if (tables_.TruckCostJisseki)
        for (const DeletedTrip& t : trips)
            for (QDate m(t.StartTime.date().year(), t.StartTime.date().month(), 1); m <= t.EndTime.date(); m = m.addMonths(1))
                changes.recountMonthCosts(t.TruckID, m);
    if (flags_.HasWorkingMng)
        WorkingDaysToRemove(cards, drivers, changes);
    // Each trip takes one off each of its days.
    for (const DeletedTrip& t : cards)
        for (const QDate& day : OperationDates(t.StartTime, t.EndTime)) {
            if (tables_.TruckCalendar)
                changes.removeCalendarDays(SharedRowsPart::TruckCalendar, t.TruckID, day);
            const auto range = drivers.equal_range(t.ID);
            for (auto it = range.first; it != range.second && tables_.DrvCalendar; ++it)
                changes.removeCalendarDays(SharedRowsPart::DriverCalendar, it->second, day);
        }
    if (tables_.EntrysNew &&
        !Exec(QStringLiteral("UPDATE EntrysNew SET GeneralID=0,REC_UpDate=? WHERE GeneralID IN ") + in, stamped))
        return fail();
    return true;
}

bool TripDeletion::ApplySharedRows(const SharedRowChanges& changes)
{
    SharedRowsPart failedPart = SharedRowsPart::MonthCosts;
    if (!changes.apply(db_, ServerNow(db_), &failedPart)) {
        switch (failedPart) {
        case SharedRowsPart::MonthCosts:
            ShowError(QStringLiteral("車両経費実績データ更新エラー"), QStringLiteral("[TruckCostJisseki]データ更新"));
            break;
        case SharedRowsPart::WorkingDays:
            ShowError(QStringLiteral("DeleteWorkingMngでエラーが発生しました"), QStringLiteral("[DeleteWorkingMng]データ削除"));
            break;
        case SharedRowsPart::TruckCalendar:
        case SharedRowsPart::DriverCalendar:
            ShowError(QStringLiteral("DeleteCalendarDataでエラーが発生しました"),
                      u'[' + SharedRowsTable(failedPart) + QStringLiteral("]データ削除"));
            break;
        }
        return false;
    }
    return true;
}

void TripDeletion::WorkingDaysToRemove(const std::vector<DeletedTrip>& trips, const std::multimap<qint32, qint32>& drivers,
                                       SharedRowChanges& changes)
{
    // By driver and date whatever office the driver belongs to now, as the import server
    // removes them: the row was written under the office of the import.
    for (const DeletedTrip& t : trips) {
        const auto range = drivers.equal_range(t.ID);
        for (const QDate& day : OperationDates(t.StartTime, t.EndTime))
            for (auto it = range.first; it != range.second; ++it)
                changes.removeWorkingDay(it->second, day);
    }
}
