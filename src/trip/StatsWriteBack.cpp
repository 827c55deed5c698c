#include "trip/StatsWriteBack.h"

#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/LockedRows.h"
#include "core/ValueConverters.h"
#include "shared/TripDistance.h"
#include "shared/WorkingCalendar.h"

#include <QDate>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace {
// The update stamp in whole seconds, as the import stores it ("yyyy/mm/dd hh:nn:ss").
QDateTime StampNow() {
    const QDateTime now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec());
}

const QString kUpdateTitle = QStringLiteral("運行データ更新エラー");

// A statement that failed: the driver's error code and text.
struct DbStepError : std::runtime_error {
    int number;
    DbStepError(int n, const QString& text) : std::runtime_error(text.toStdString()), number(n) {}
};

[[noreturn]] void throwDb(DbConnection& db) {
    bool ok = false;
    int n = db.lastErrorCode().toInt(&ok);
    if (!ok) n = -2147467259;   // the generic provider error number
    throw DbStepError(n, db.lastError());
}

void run(DbConnection& db, const QString& sql, const QVariantList& params = {}) {
    if (!db.execute(sql, params)) throwDb(db);
}

template <class F>
bool trappedUpdate(const QString& lead, F&& body) {
    try {
        body();
        return true;
    } catch (const DbStepError& e) {
        Dialogs().message(DialogIcon::Critical, kUpdateTitle,
                          lead + QString::number(e.number) + QLatin1Char('\n') + QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        ShowRecalcError(kUpdateTitle, lead, e);
    }
    return false;
}

// The stored forms of the figures, the same as the import server registers them, so that a
// recalculation with unchanged settings stores the very values the import stored: fixed three
// decimals rounded half to even, doubles to 15 and singles to 7 significant digits.
double round3(double v) {
    return RoundTo(v, 3);
}

double double15(double v) {
    return std::isfinite(v) ? QString::number(v, 'g', 15).toDouble() : v;
}

double single7(float v) {
    return std::isfinite(v) ? QString::number(double(v), 'g', 7).toDouble() : double(v);
}

QString assignments(const QStringList& columns) {
    QStringList parts;
    for (const QString& c : columns) parts << c + QStringLiteral("=?");
    return parts.join(QLatin1Char(','));
}

QString dayColumn(const char* prefix, int n) { return QLatin1String(prefix) + QString::number(n); }

int monthsBetween(const QDate& a, const QDate& b) {
    return (b.year() - a.year()) * 12 + (b.month() - a.month());
}
}  // namespace

double WaveLossOf(double distance, double factor) {
    return (factor < 0 || !(distance > 0)) ? -1.0 : distance * factor;
}

bool UpdateGeneralRow(DbConnection& db, const RecalcSettings& settings, GeneralData& header) {
    return trappedUpdate(QStringLiteral("[General]更新エラー："), [&] {
        const auto& wd = header.WaveDistance;
        const auto& wi = header.BandWaveIndex;
        header.AvgMileage = WaveLossOf(wd[0], wi[5]);
        header.EnergyLoss20 = WaveLossOf(wd[1], wi[1]);
        header.EnergyLoss40 = WaveLossOf(wd[2], wi[2]);
        header.EnergyLoss60 = WaveLossOf(wd[3], wi[3]);
        header.EnergyLoss80 = WaveLossOf(wd[4], wi[4]);
        header.Dist0 = wd[0];
        header.Dist20 = wd[1];
        header.Dist40 = wd[2];
        header.Dist60 = wd[3];
        header.Dist80 = wd[4];
        if (UsesBandDistance(header.flgOrvane, settings.HasHighwayDistance && settings.SystemModel == 1))
            header.Distance = float(BandDistanceSum(wd));

        QStringList cols;
        QVariantList vals;
        auto set = [&](const char* c, const QVariant& v) {
            cols << QLatin1String(c);
            vals << v;
        };
        set("DrvTime", SecToHms(header.DrvTime));
        set("Waiting", SecToHms(header.Waiting));
        set("IdlingTime", SecToHms(header.IdlingTime));
        set("Idling", round3(double(header.Idling)));
        set("AccumRevo", round3(header.AccumRevo));
        set("AccFlowWhileIdle", double15(header.AccFlowWhileIdle));
        set("EmptyLoadDist", double15(header.EmptyLoadDist));
        set("EnergyLossLow", double15(header.EnergyLossLow));
        set("EnergyLossHigh", double15(header.EnergyLossHigh));
        set("LowDist", double15(header.LowDist));
        set("HighDist", double15(header.HighDist));
        set("LowAccFlow", double15(header.LowAccFlow));
        set("HighAccFlow", double15(header.HighAccFlow));
        set("AccumRevoEx", round3(header.AccumRevoEx));
        set("PtoIdlTime", SecToHms(header.PtoIdlTime));
        set("FlowWhileIdlPto", double15(header.FlowWhileIdlPto));
        set("Avgmileage", double15(header.AvgMileage));
        set("EnergyLoss20", double15(header.EnergyLoss20));
        set("EnergyLoss40", double15(header.EnergyLoss40));
        set("EnergyLoss60", double15(header.EnergyLoss60));
        set("EnergyLoss80", double15(header.EnergyLoss80));
        set("Dist0", double15(header.Dist0));
        set("Dist20", double15(header.Dist20));
        set("Dist40", double15(header.Dist40));
        set("Dist60", double15(header.Dist60));
        set("Dist80", double15(header.Dist80));
        set("Distance", single7(header.Distance));
        if (settings.UseTemporarilyStop) {
            set("HiFreqOpAcc", header.HiFreqOpAcc);
            set("HiFreqOpDec", header.HiFreqOpDec);
        }
        if (header.LockFlag < 3) set("LockFlag", 3);
        if (header.MileageFlg != 1) {
            set("Acceleration", qint32(header.Acceleration));
            set("Deceleration", qint32(header.Deceleration));
        }
        if (settings.HasMileage) set("CntIdling", header.CntIdling);
        set("REC_Update", StampNow());
        vals << header.ID;
        run(db, QStringLiteral("UPDATE General SET ") + assignments(cols) + QStringLiteral(" WHERE ID=?"), vals);
    });
}

bool UpdateCruisingSpeedRow(DbConnection& db, qint32 generalId, const SpeedBandArray& counters) {
    return trappedUpdate(QStringLiteral("[CruisingSpeed]更新エラー："), [&] {
        QStringList cols;
        for (int k = 1; k <= 10; ++k) cols << dayColumn("Low", k * 10);
        cols << QStringLiteral("Low100Over");
        for (int k = 1; k <= 14; ++k) cols << dayColumn("High", k * 10);
        cols << QStringLiteral("High140Over");
        QVariantList vals;
        for (qint32 c : counters) vals << c;
        vals << generalId;
        run(db, QStringLiteral("UPDATE CruisingSpeed SET ") + assignments(cols) + QStringLiteral(" WHERE GeneralID=?"),
            vals);
    });
}

bool UpdateRevValueRow(DbConnection& db, qint32 generalId, const RevBandArray& counters) {
    return trappedUpdate(QStringLiteral("[RevValue]更新エラー："), [&] {
        QStringList cols;
        for (const char* road : {"Low", "High"}) {
            for (int k = 0; k <= 10; ++k) cols << dayColumn(road, 500 + 200 * k);
            cols << QLatin1String(road) + QStringLiteral("2500Over");
        }
        QVariantList vals;
        for (qint32 c : counters) vals << c;
        vals << generalId;
        run(db, QStringLiteral("UPDATE RevValue SET ") + assignments(cols) + QStringLiteral(" WHERE GeneralID=?"), vals);
    });
}

namespace {
// The trip's drivers in ascending ID order, the order every writer locks their rows in.
std::vector<TripDriver> DriversInLockOrder(const GeneralData& header) {
    std::vector<TripDriver> drivers;
    for (const TripDriver& d : header.Drivers)
        if (d.DriverID > 0) drivers.push_back(d);
    std::stable_sort(drivers.begin(), drivers.end(),
                     [](const TripDriver& a, const TripDriver& b) { return a.DriverID < b.DriverID; });
    return drivers;
}
}  // namespace

bool UpdateCalendarTable(DbConnection& db, const QString& table, const GeneralData& header, qint32 id) {
    return trappedUpdate(QLatin1Char('[') + table + QStringLiteral("]更新エラー："), [&] {
        const QDate last = header.EndTime.date();
        QDate day = header.StartTime.date();
        const int months = std::max(0, monthsBetween(day, last));
        QStringList dCols, mdCols;
        for (int n = 1; n <= 31; ++n) {
            dCols << dayColumn("D", n);
            mdCols << dayColumn("MD", n);
        }
        for (int m = 0; m <= months; ++m) {
            const QDateTime years(QDate(day.year(), day.month(), 1), QTime(0, 0));
            std::array<qint64, 32> d{}, md{};
            // The month row is added when missing and read under a lock held to the commit, so
            // that an import adding to the same month meanwhile is neither lost nor doubled.
            KeyedRow added(table);
            added.key(QStringLiteral("ID"), id).key(QStringLiteral("Years"), years).setExpr(QStringLiteral("REC_NewDate"),
                                                                                          QStringLiteral("GETDATE()"));
            if (!InsertUnlessThere(db, added)) throwDb(db);
            {
                DbReader r = db.query(SelectForUpdate(db.engine(), dCols.join(QLatin1Char(',')) + QLatin1Char(',') +
                                                                       mdCols.join(QLatin1Char(',')),
                                                      table, added.where()),
                                      added.keyValues());
                if (!r.ok()) throwDb(db);
                if (r.next()) {
                    for (int n = 1; n <= 31; ++n) {
                        d[size_t(n)] = qint64(NzNumber(r.value(n - 1)));
                        md[size_t(n)] = qint64(NzNumber(r.value(30 + n)));
                    }
                }
            }
            const int month = day.month();
            do {
                qint64& v = d[size_t(day.day())];
                v = v > 0 ? v + 1 : 1;
                day = day.addDays(1);
            } while (day <= last && day.month() == month);
            int kadou = 0;
            for (int n = 1; n <= 31; ++n)
                if (d[size_t(n)] + md[size_t(n)] > 0) ++kadou;
            QVariantList vals;
            for (int n = 1; n <= 31; ++n) vals << d[size_t(n)];
            vals << kadou << id << years;
            run(db, QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + assignments(dCols) +
                        QStringLiteral(",Kadou=?,REC_UpDate=GETDATE() WHERE ID=? AND Years=?"),
                vals);
            if (day > last) break;
        }
    });
}

bool UpdateCalendars(DbConnection& db, const GeneralData& header) {
    if (header.LockFlag >= 3) return true;
    if (ExistsTable(db, QStringLiteral("TruckCalendar")) &&
        !UpdateCalendarTable(db, QStringLiteral("TruckCalendar"), header, header.TruckID))
        return false;
    if (ExistsTable(db, QStringLiteral("DrvCalendar"))) {
        for (const TripDriver& d : DriversInLockOrder(header))
            if (!UpdateCalendarTable(db, QStringLiteral("DrvCalendar"), header, d.DriverID)) return false;
    }
    return true;
}

bool UpdateWorkingMng(DbConnection& db, const RecalcSettings& settings, const GeneralData& header) {
    if (!settings.HasWorkingMng) return true;
    return trappedUpdate(QStringLiteral("[WorkingMng]更新エラー："), [&] {
        const QDate last = header.EndTime.date();
        const std::vector<TripDriver> drivers = DriversInLockOrder(header);
        for (QDate day = header.StartTime.date(); day <= last; day = day.addDays(1)) {
            const QDateTime workDate(day, QTime(0, 0));
            for (const TripDriver& d : drivers) {
                if (!MarkWorkingDay(db, d.BelongID, d.DriverID, workDate, QVariant())) throwDb(db);
            }
        }
    });
}

bool RebuildGpsEvents(DbConnection& db, const RecalcSettings& settings, const GeneralData& header,
                      EventDataArray& events) {
    return trappedUpdate(QStringLiteral("[EventLog]更新エラー："), [&] {
        const bool stops = settings.UseTemporarilyStop;
        auto rebuilt = [&](qint32 no) { return no == 65 || no == 66 || (stops && (no == 107 || no == 108)); };
        run(db,
            QStringLiteral("DELETE FROM EventLog WHERE GeneralID=? AND EventNo IN(") +
                (stops ? QStringLiteral("65,66,107,108)") : QStringLiteral("65,66)")),
            {header.ID});
        if (header.Acceleration < 1 && header.Deceleration < 1 &&
            (!stops || (header.HiFreqOpAcc < 1 && header.HiFreqOpDec < 1)))
            return;
        bool ok = false;
        const QVariant maxSeq =
            db.scalar(QStringLiteral("SELECT MAX(SeqNo) AS MAXSEQ FROM EventLog WHERE GeneralID=?"), {header.ID}, &ok);
        if (!ok) throwDb(db);
        // No row left (a trip whose only events were rebuilt ones): numbering starts at 0.
        qint64 seq = maxSeq.isNull() ? 0 : qint64(NzNumber(maxSeq)) + 1;
        for (size_t i = 1; i < events.size(); ++i) {
            const EventData& e = events[i];
            if (!rebuilt(e.EventNo)) continue;
            run(db,
                QStringLiteral("INSERT INTO EventLog (VehicleID,Date,SeqNo,GeneralID,EventNo,Latitude,Longitude,"
                               "DriverID,CurrentDist,PlaceID,OperationID,REC_NewDate,REC_UpDate,REC_DelFlag)"
                               " VALUES (?,?,?,?,?,?,?,?,?,?,?,GETDATE(),GETDATE(),0)"),
                {header.TruckID, e.Date, seq, header.ID, e.EventNo, e.Latitude, e.Longitude, e.DriverID, e.CurrentDist,
                 e.PlaceID, e.OperationID});
            ++seq;
        }
        SortRecordsByTime(events, 1, qint32(events.size()) - 1, true);
    });
}

bool CopyConsumpFuel(DbConnection& db, const GeneralData& header) {
    const QDateTime now = StampNow();
    if (db.engine() == DbEngine::PostgreSql)
        return db.execute(QStringLiteral("UPDATE General SET AccFlow=CF.AccFlow,AccFlowWhileIdle=CF.AccFlowWhileIdle,"
                                         "REC_UpDate=?,REC_DelFlag=0 FROM ConsumpFuel AS CF"
                                         " WHERE General.ID=CF.GeneralID AND General.ID=?"),
                          {now, header.ID});
    return db.execute(QStringLiteral("UPDATE G SET G.AccFlow=CF.AccFlow,G.AccFlowWhileIdle=CF.AccFlowWhileIdle,"
                                     "G.REC_UpDate=?,G.REC_DelFlag=0 FROM General AS G"
                                     " INNER JOIN ConsumpFuel AS CF ON G.ID=CF.GeneralID WHERE G.ID=?"),
                      {now, header.ID});
}

void SortRecordsByTime(EventDataArray& events, qint32 lo, qint32 hi, bool ascending) {
    if (lo >= hi || lo < 0 || size_t(hi) >= events.size()) return;
    auto first = events.begin() + lo;
    auto last = events.begin() + hi + 1;
    if (ascending)
        std::stable_sort(first, last, [](const EventData& a, const EventData& b) { return a.Date < b.Date; });
    else
        std::stable_sort(first, last, [](const EventData& a, const EventData& b) { return a.Date > b.Date; });
}

bool WriteBackStatistics(DbConnection& db, const RecalcSettings& settings, GeneralData& header,
                         EventDataArray& events, const SpeedBandArray& speedBands, const RevBandArray& revBands) {
    // Inside a transaction the caller opened, the write-back is part of the caller's change:
    // the caller commits it or rolls it back with the rest.
    const bool ownTransaction = !db.inTransaction();
    if (ownTransaction && !db.beginTransaction()) {
        Dialogs().message(DialogIcon::Critical, kUpdateTitle,
                          QStringLiteral("[General]更新エラー：") + QString::number(-2147467259) + QLatin1Char('\n') +
                              db.lastError());
        return false;
    }
    // The header fields the statement stores are put back by the caller on failure; the event
    // order is restored here so that a rolled-back write-back leaves the list as it was.
    const EventDataArray eventsBefore = events;
    bool ok = UpdateGeneralRow(db, settings, header) && UpdateCruisingSpeedRow(db, header.ID, speedBands);
    if (ok) {
        const qint32 kind = header.flgOrvane;
        if (kind == 0 || kind == 1)
            // Working days before calendars, drivers by ascending ID: the order an import locks
            // these rows in.
            ok = UpdateRevValueRow(db, header.ID, revBands) && UpdateWorkingMng(db, settings, header) &&
                 UpdateCalendars(db, header);
        else if (kind >= 100)
            ok = RebuildGpsEvents(db, settings, header, events);
    }
    if (ok && (!ownTransaction || db.commit())) return true;
    if (ownTransaction) db.rollback();
    events = eventsBefore;
    return false;
}
