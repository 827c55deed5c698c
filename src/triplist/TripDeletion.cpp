#include "triplist/TripDeletion.h"

#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/LockedRows.h"
#include "core/ValueConverters.h"
#include "shared/RemoveOperation.h"
#include "shared/WorkingCalendar.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <set>

namespace {

// How many errors the deletion steps have shown, so that a failure no step reported gets a
// message of its own.
int& ShownErrors()
{
    static int shown = 0;
    return shown;
}

void ShowError(const QString& what, const QString& title, const QString& description)
{
    ++ShownErrors();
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
            ShowError(QStringLiteral("CheckOfficeでエラーが発生しました"), QStringLiteral("Office稼働チェック"), db_.lastError());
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
        Dialogs().message(DialogIcon::Information, QStringLiteral("データ削除"),
                          QStringLiteral("検収が行われているので、削除できません。"));
    return refused;
}

bool TripDeletion::DeleteTrips(const std::vector<DeletedTrip>& trips, const std::function<void(qint32)>& progress)
{
    ReadTables();
    // A trip appears once however many of its rows were selected.
    std::vector<DeletedTrip> unique;
    for (const DeletedTrip& t : trips)
        if (std::none_of(unique.begin(), unique.end(), [&](const DeletedTrip& u) { return u.ID == t.ID; }))
            unique.push_back(t);
    // Every failure below ends with a message: the step's own, or this one. Nothing of the
    // deletion stays, the transaction being rolled back.
    const int shownBefore = ShownErrors();
    auto failed = [&] {
        const QString why = db_.lastError();
        if (db_.inTransaction())
            db_.rollback();
        if (ShownErrors() == shownBefore)
            ShowError(QStringLiteral("運行データを削除できませんでした。データは削除されていません。"), QStringLiteral("データ削除"),
                      why);
        return false;
    };
    if (!db_.beginTransaction())
        return failed();
    std::vector<qint32> ids;
    for (const DeletedTrip& t : unique)
        ids.push_back(t.ID);
    if (CheckOffice(ids)) {
        db_.rollback();
        return false;
    }
    // Statement by statement over a chunk of trips rather than trip by trip: a deletion of many
    // trips would otherwise wait on thousands of round trips.
    for (size_t first = 0; first < unique.size(); first += kChunk) {
        const std::vector<DeletedTrip> chunk(unique.begin() + qsizetype(first),
                                             unique.begin() + qsizetype(std::min(unique.size(), first + kChunk)));
        if (progress)
            for (const DeletedTrip& t : chunk)
                progress(t.ID);
        if (!DeleteChunk(chunk))
            return failed();
    }
    if (!db_.commit())
        return failed();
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

bool TripDeletion::DeleteChunk(const std::vector<DeletedTrip>& trips)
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
        ShowError(QStringLiteral("DeleteTenkoでエラーが発生しました"), QStringLiteral("点呼データ削除"), db_.lastError());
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
    if (!DeleteOfficeData(trips, in, ids))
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

bool TripDeletion::DeleteOfficeData(const std::vector<DeletedTrip>& trips, const QString& in, const QVariantList& ids)
{
    const QDateTime now = ServerNow(db_);
    QVariantList stamped{now};
    stamped << ids;
    auto fail = [this] {
        ShowError(QStringLiteral("DeleteOfficeDataでエラーが発生しました"), QStringLiteral("QUORBA Officeデータ削除"),
                  db_.lastError());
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
    if (!UndoTripCalendars(cards, drivers))
        return false;
    if (!RecalcMonthlyCosts(trips))
        return false;
    if (flags_.HasWorkingMng && !DeleteWorkingMng(cards, drivers, ids))
        return false;
    if (tables_.EntrysNew &&
        !Exec(QStringLiteral("UPDATE EntrysNew SET GeneralID=0,REC_UpDate=? WHERE GeneralID IN ") + in, stamped))
        return fail();
    return true;
}

bool TripDeletion::UndoTripCalendars(const std::vector<DeletedTrip>& trips, const std::multimap<qint32, qint32>& drivers)
{
    // Days to take off per calendar row owner: each trip takes one off each of its days.
    std::map<qint32, std::map<QDate, int>> vehicles, persons;
    for (const DeletedTrip& t : trips)
        for (const QDate& day : OperationDates(t.StartTime, t.EndTime)) {
            ++vehicles[t.TruckID][day];
            const auto range = drivers.equal_range(t.ID);
            for (auto it = range.first; it != range.second; ++it)
                ++persons[it->second][day];
        }
    const QDateTime now = ServerNow(db_);
    auto undo = [&](const QString& table, const std::map<qint32, std::map<QDate, int>>& owners) {
        for (const auto& [id, days] : owners)
            if (!TakeCalendarDays(table, id, days, now)) {
                ShowError(QStringLiteral("DeleteCalendarDataでエラーが発生しました"), u'[' + table + QStringLiteral("]データ削除"),
                          db_.lastError());
                return false;
            }
        return true;
    };
    return (!tables_.TruckCalendar || undo(QStringLiteral("TruckCalendar"), vehicles)) &&
           (!tables_.DrvCalendar || undo(QStringLiteral("DrvCalendar"), persons));
}

bool TripDeletion::TakeCalendarDays(const QString& table, qint32 identifier, const std::map<QDate, int>& days,
                                    const QDateTime& stamp)
{
    if (days.empty())
        return true;
    // Each month row loses only its own days; a month without a row is left alone, and a day
    // count never goes below 0. Kadou is recounted as the import server counts it.
    QStringList columns;
    for (int n = 1; n <= 31; ++n)
        columns << QStringLiteral("D%1").arg(n);
    for (int n = 1; n <= 31; ++n)
        columns << QStringLiteral("MD%1").arg(n);
    const QDate first = days.begin()->first, last = days.rbegin()->first;
    struct Row {
        QDate Month;
        std::array<qint64, 32> D{}, MD{};
    };
    std::vector<Row> rows;
    {
        // Locked until the commit: an import adding to these months meanwhile waits, and adds
        // to the counts written here.
        DbReader r = db_.query(SelectForUpdate(db_.engine(), QStringLiteral("Years,") + columns.join(u','), table,
                                               QStringLiteral("ID=? AND Years>=? AND Years<=?")),
                               {identifier, DayStart(QDate(first.year(), first.month(), 1)),
                                DayStart(QDate(last.year(), last.month(), 1))});
        if (!r.ok())
            return false;
        while (r.next()) {
            Row row;
            row.Month = NzDate(r.value(0)).date();
            for (int n = 1; n <= 31; ++n) {
                row.D[size_t(n)] = NzInteger(r.value(n));
                row.MD[size_t(n)] = NzInteger(r.value(31 + n));
            }
            rows.push_back(row);
        }
    }
    for (Row& row : rows) {
        QStringList sets;
        QVariantList params;
        for (const auto& [day, count] : days) {
            if (day.year() != row.Month.year() || day.month() != row.Month.month())
                continue;
            qint64& c = row.D[size_t(day.day())];
            c = std::max<qint64>(0, c - count);
            sets << QStringLiteral("D%1=?").arg(day.day());
            params << c;
        }
        if (sets.isEmpty())
            continue;
        qint64 kadou = 0;
        for (size_t n = 1; n <= 31; ++n)
            kadou += row.D[n] + row.MD[n] > 0 ? 1 : 0;
        params << kadou << stamp << identifier << DayStart(row.Month);
        if (!Exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(u',') +
                      QStringLiteral(",Kadou=?,REC_UpDate=? WHERE ID=? AND Years=?"),
                  params))
            return false;
    }
    return true;
}

bool TripDeletion::RecalcMonthlyCosts(const std::vector<DeletedTrip>& trips)
{
    if (!tables_.TruckCostJisseki)
        return true;
    // Each vehicle month the trips touch, once.
    std::set<std::pair<qint32, QDate>> months;
    for (const DeletedTrip& t : trips)
        for (QDate m(t.StartTime.date().year(), t.StartTime.date().month(), 1); m <= t.EndTime.date(); m = m.addMonths(1))
            months.emplace(t.TruckID, m);
    for (const auto& [truck, month] : months) {
        RemovedTrip span;
        span.TruckID = truck;
        span.StartTime = DayStart(month);
        span.EndTime = DayStart(month);
        if (!RecalcTruckCostJisseki(db_, span)) {
            ShowError(QStringLiteral("車両経費実績データ更新エラー"), QStringLiteral("[TruckCostJisseki]データ更新"),
                      db_.lastError());
            return false;
        }
    }
    return true;
}

bool TripDeletion::DeleteWorkingMng(const std::vector<DeletedTrip>& trips, const std::multimap<qint32, qint32>& drivers,
                                    const QVariantList& ids)
{
    auto fail = [this] {
        ShowError(QStringLiteral("DeleteWorkingMngでエラーが発生しました"), QStringLiteral("[DeleteWorkingMng]データ削除"),
                  db_.lastError());
        return false;
    };
    // The work days of the trips' drivers, per driver.
    std::map<qint32, std::set<QDate>> days;
    QDate first, last;
    for (const DeletedTrip& t : trips) {
        const auto range = drivers.equal_range(t.ID);
        for (const QDate& day : OperationDates(t.StartTime, t.EndTime)) {
            for (auto it = range.first; it != range.second; ++it)
                days[it->second].insert(day);
            first = first.isValid() ? std::min(first, day) : day;
            last = last.isValid() ? std::max(last, day) : day;
        }
    }
    if (days.empty())
        return true;
    // A work day stays while another card trip of the driver, not deleted now, covers the date.
    QVariantList params;
    QStringList driverMarks;
    for (const auto& entry : days) {
        params << entry.first;
        driverMarks << QStringLiteral("?");
    }
    params << DayStart(last.addDays(1)) << DayStart(first) << ids;
    {
        DbReader r = db_.query(QStringLiteral("SELECT DriversOfOp.DriverID,General.StartTime,General.EndTime FROM DriversOfOp "
                                              "INNER JOIN General ON General.ID=DriversOfOp.GeneralID WHERE DriversOfOp.DriverID IN (") +
                                   driverMarks.join(u',') +
                                   QStringLiteral(") AND General.flgOrvane IN (0,1) AND General.StartTime<? AND General.EndTime>=? "
                                                  "AND General.ID NOT IN ") +
                                   Marks(int(ids.size())),
                               params);
        if (!r.ok())
            return fail();
        while (r.next()) {
            auto it = days.find(qint32(NzInteger(r.value(0))));
            if (it == days.end())
                continue;
            for (const QDate& d : OperationDates(NzDate(r.value(1)), NzDate(r.value(2))))
                it->second.erase(d);
        }
    }
    // By driver and date whatever office the driver belongs to now, as the import server
    // removes them: the row was written under the office of the import.
    for (const auto& [driver, dates] : days) {
        if (dates.empty())
            continue;
        QVariantList p{driver};
        for (const QDate& d : dates)
            p << DayStart(d);
        if (!Exec(QStringLiteral("DELETE FROM WorkingMng WHERE DriverID=? AND WorkDate IN ") + Marks(int(dates.size())), p))
            return fail();
    }
    return true;
}
