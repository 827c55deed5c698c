#include "triplist/TripDeletion.h"

#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "shared/RemoveOperation.h"
#include "shared/WorkingCalendar.h"

namespace {

void ShowError(const QString& what, const QString& title, const QString& description)
{
    Dialogs().message(DialogIcon::Critical, title, what + u'\n' + description);
}

// The database server's clock (this machine's when it gives none).
QDateTime ServerNow(DbConnection& db)
{
    if (const std::optional<QDateTime> t = ParseDateTimeText(GetServerDateTime(db)))
        return *t;
    return QDateTime::currentDateTime();
}

QDateTime DayStart(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

bool IsCard(const DeletedTrip& trip) { return trip.DataKind == 0 || trip.DataKind == 1; }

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

void TripDeletion::ReadTables()
{
    if (tablesRead_)
        return;
    // Asked once per deletion, not once per trip and statement.
    tables_.OpDataSub = ExistsTable(db_, QStringLiteral("OpDataSub"));
    tables_.QevuGeneralCheck = ExistsTable(db_, QStringLiteral("QEVU_GeneralCheck"));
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

bool TripDeletion::CheckOffice(qint32 id)
{
    ReadTables();
    if (!tables_.QevuGeneralCheck)
        return false;
    DbReader r = db_.query(QStringLiteral("SELECT Check1,Check2 FROM QEVU_GeneralCheck WHERE GeneralID=?"), {id});
    if (!r.ok()) {
        ShowError(QStringLiteral("CheckOfficeでエラーが発生しました"), QStringLiteral("Office稼働チェック"), db_.lastError());
        return true;
    }
    bool refused = false;
    if (r.next()) {
        const QVariant c1 = r.value(0), c2 = r.value(1);
        refused = (!c1.isNull() && NzInteger(c1) == 1) || (!c2.isNull() && NzInteger(c2) == 1);
    }
    r.close();
    if (refused)
        Dialogs().message(DialogIcon::Information, QStringLiteral("データ削除"),
                          QStringLiteral("検収が行われているので、削除できません。"));
    return refused;
}

bool TripDeletion::DeleteTrips(const std::vector<DeletedTrip>& trips, const std::function<void(qint32)>& progress)
{
    ReadTables();
    if (!db_.beginTransaction())
        return false;
    for (const DeletedTrip& trip : trips) {
        if (CheckOffice(trip.ID)) {
            db_.rollback();
            return false;
        }
        if (progress)
            progress(trip.ID);
        if (!DeleteOneTrip(trip)) {
            db_.rollback();
            return false;
        }
    }
    if (!db_.commit()) {
        if (db_.inTransaction())
            db_.rollback();
        return false;
    }
    return true;
}

bool TripDeletion::DeleteTenko(qint32 id)
{
    RemovalTables t;
    t.HasTenko = flags_.HasTenko;
    if (::DeleteTenko(db_, t, id))
        return true;
    ShowError(QStringLiteral("DeleteTenkoでエラーが発生しました"), QStringLiteral("点呼データ削除"), db_.lastError());
    return false;
}

bool TripDeletion::DeleteOneTrip(const DeletedTrip& trip)
{
    const QVariantList id{trip.ID};
    auto del = [&](const char* table) {
        return Exec(QStringLiteral("DELETE FROM ") + QLatin1String(table) + QStringLiteral(" WHERE GeneralID=?"), id);
    };
    if (!del("EventLog") || !del("OpData"))
        return false;
    if (tables_.OpDataSub && !del("OpDataSub"))
        return false;
    if (!del("CruisingSpeed") || !del("PeakOfRev") || !del("RevValue"))
        return false;
    if (flags_.HasGSensorAv && !del("GSensorAv"))
        return false;
    if (!DeleteTenko(trip.ID))
        return false;
    if (flags_.HasAlldataWarn &&
        !Exec(QStringLiteral("DELETE FROM AlldataWarn WHERE TruckID=? AND StartTime=? AND EndTime=?"),
              {trip.TruckID, trip.StartTime, trip.EndTime}))
        return false;
    if (flags_.HasNP && (!del("NP_Zisseki") || !del("NP_ZissekiShobun")))
        return false;
    if (flags_.HasMi && !del("Mi_EventOpt"))
        return false;
    // Before the trip's drivers go: the calendars and work days find them through DriversOfOp.
    if (!DeleteOfficeData(trip))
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
    return Exec(QStringLiteral("DELETE FROM General WHERE ID=?"), id);
}

bool TripDeletion::DeleteOfficeData(const DeletedTrip& trip)
{
    const QVariant id = trip.ID;
    const QDateTime now = ServerNow(db_);
    auto fail = [this] {
        ShowError(QStringLiteral("DeleteOfficeDataでエラーが発生しました"), QStringLiteral("QUORBA Officeデータ削除"),
                  db_.lastError());
        return false;
    };
    if (flags_.SystemModel == 1) {
        if (!Exec(QStringLiteral("DELETE FROM DriversTime WHERE GeneralID=?"), {id}))
            return fail();
    } else if (!Exec(QStringLiteral("UPDATE DriversTime SET REC_DelFlag = 1,REC_UpDate=? WHERE GeneralID=?"), {now, id})) {
        return fail();
    }
    if (flags_.HasJL && !Exec(QStringLiteral("DELETE FROM JL_Payment WHERE GeneralID=?"), {id}))
        return fail();
    if (tables_.TruckExpDetails &&
        !Exec(QStringLiteral("UPDATE TruckExpDetails SET REC_DelFlag = 1,REC_UpDate=? WHERE ID=?"), {now, id}))
        return fail();
    if (tables_.TruckCost &&
        !Exec(QStringLiteral("UPDATE TruckCost SET REC_DelFlag = 1,REC_UpDate=? WHERE GeneralID=?"), {now, id}))
        return fail();
    if (tables_.GeneralCost && !Exec(QStringLiteral("DELETE FROM GeneralCost WHERE GeneralID=?"), {id}))
        return fail();

    std::vector<qint32> drivers;
    {
        DbReader r = db_.query(QStringLiteral("SELECT DriverID FROM DriversOfOp WHERE GeneralID=?"), {id});
        if (!r.ok())
            return fail();
        while (r.next())
            if (const qint64 d = NzInteger(r.value(0)); d > 0)
                drivers.push_back(qint32(d));
    }
    // Only card imports marked calendars and work days; another kind's deletion must not take
    // the marks of the card trips of the same days away.
    if (IsCard(trip) && !UndoTripCalendars(trip, drivers))
        return false;
    if (tables_.TruckCostJisseki) {
        RemovedTrip removed;
        removed.GeneralID = trip.ID;
        removed.TruckID = trip.TruckID;
        removed.DataKind = trip.DataKind;
        removed.StartTime = trip.StartTime;
        removed.EndTime = trip.EndTime;
        if (!RecalcTruckCostJisseki(db_, removed)) {
            ShowError(QStringLiteral("車両経費実績データ更新エラー"), QStringLiteral("[TruckCostJisseki]データ更新"),
                      db_.lastError());
            return false;
        }
    }
    if (IsCard(trip) && flags_.HasWorkingMng && !DeleteWorkingMng(trip, drivers))
        return false;
    if (tables_.EntrysNew &&
        !Exec(QStringLiteral("UPDATE EntrysNew SET GeneralID=0,REC_UpDate=? WHERE GeneralID=?"), {now, id}))
        return fail();
    return true;
}

bool TripDeletion::UndoTripCalendars(const DeletedTrip& trip, const std::vector<qint32>& drivers)
{
    const QDate first = trip.StartTime.date(), last = trip.EndTime.date();
    const QDateTime now = ServerNow(db_);
    // Each month row loses only the trip's days of that month; a missing month row leaves the
    // others right, and a day count never goes below 0.
    auto undo = [&](const QString& table, qint32 identifier) {
        if (RemoveCalendarDays(db_, table, identifier, first, last, now))
            return true;
        ShowError(QStringLiteral("DeleteCalendarDataでエラーが発生しました"), u'[' + table + QStringLiteral("]データ削除"),
                  db_.lastError());
        return false;
    };
    if (tables_.TruckCalendar && !undo(QStringLiteral("TruckCalendar"), trip.TruckID))
        return false;
    if (tables_.DrvCalendar)
        for (qint32 d : drivers)
            if (!undo(QStringLiteral("DrvCalendar"), d))
                return false;
    return true;
}

bool TripDeletion::DeleteWorkingMng(const DeletedTrip& trip, const std::vector<qint32>& drivers)
{
    auto fail = [this] {
        ShowError(QStringLiteral("DeleteWorkingMngでエラーが発生しました"), QStringLiteral("[DeleteWorkingMng]データ削除"),
                  db_.lastError());
        return false;
    };
    for (const qint32 driver : drivers) {
        for (const QDate& day : OperationDates(trip.StartTime, trip.EndTime)) {
            // The work day stays while another card trip of the driver still covers the date.
            bool ok = false;
            const qint64 others = NzInteger(db_.scalar(
                QStringLiteral("SELECT COUNT(*) FROM DriversOfOp INNER JOIN General ON General.ID=DriversOfOp.GeneralID "
                               "WHERE DriversOfOp.DriverID=? AND DriversOfOp.GeneralID<>? "
                               "AND General.flgOrvane IN (0,1) AND General.StartTime<? AND General.EndTime>=?"),
                {driver, trip.ID, DayStart(day.addDays(1)), DayStart(day)}, &ok));
            if (!ok)
                return fail();
            if (others > 0)
                continue;
            // By driver and date whatever office the driver belongs to now, as the import
            // server removes them: the row was written under the office of the import.
            if (!Exec(QStringLiteral("DELETE FROM WorkingMng WHERE WorkDate=? AND DriverID=?"), {DayStart(day), driver}))
                return fail();
        }
    }
    return true;
}
