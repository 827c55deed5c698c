#include "trip/StatsWriteBack.h"

#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/LockedRows.h"
#include "core/ValueConverters.h"
#include "shared/TripDistance.h"
#include "core/DbFailure.h"
#include "shared/RunTimeErrors.h"
#include "shared/SharedRows.h"

#include <QDate>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {
// The update stamp in whole seconds, as the import stores it ("yyyy/mm/dd hh:nn:ss").
QDateTime StampNow() {
    const QDateTime now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec());
}

const QString kUpdateTitle = QStringLiteral("運行データ更新エラー");

// A statement that failed: the driver's error code, and why in the user's words (told by the
// SQLSTATE, taken before the rollback clears it).
struct DbStepError : std::runtime_error {
    int number;
    DbStepError(int n, const QString& reason) : std::runtime_error(reason.toStdString()), number(n) {}
};

QString FailureReason(DbConnection& db) {
    const QString reason = db.lastFailureReason();
    return reason.isEmpty() ? DbFailureReasonText(db.lastSqlState(), DbFailureKind::Other) : reason;
}

int ErrorNumber(DbConnection& db) {
    bool ok = false;
    const int n = db.lastErrorCode().toInt(&ok);
    return ok ? n : -2147467259;   // the generic provider error number
}

[[noreturn]] void throwDb(DbConnection& db) { throw DbStepError(ErrorNumber(db), FailureReason(db)); }

void run(DbConnection& db, const QString& sql, const QVariantList& params = {}) {
    if (!db.execute(sql, params)) throwDb(db);
}

// The first failure of a write-back whose transaction is still open: shown once the
// transaction has ended, so that no box waits for the user while its locks are held.
std::optional<QString>& PendingFailure() {
    static std::optional<QString> pending;
    return pending;
}

void Tell(DbConnection& db, const QString& text) {
    if (db.inTransaction()) {
        if (!PendingFailure()) PendingFailure() = text;
        return;
    }
    Dialogs().message(DialogIcon::Critical, kUpdateTitle, text);
}

template <class F>
bool trappedUpdate(DbConnection& db, const QString& lead, F&& body) {
    try {
        body();
        return true;
    } catch (const DbStepError& e) {
        Tell(db, lead + QString::number(e.number) + QLatin1Char('\n') + QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        Tell(db, lead + QString::number(RunTimeErrorNumber(e)) + QLatin1Char('\n') + QString::fromUtf8(e.what()));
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

}  // namespace

void ShowPendingWriteBackFailure() {
    if (std::optional<QString> text = std::exchange(PendingFailure(), std::nullopt))
        Dialogs().message(DialogIcon::Critical, kUpdateTitle, *text);
}

double WaveLossOf(double distance, double factor) {
    return (factor < 0 || !(distance > 0)) ? -1.0 : distance * factor;
}

bool UpdateGeneralRow(DbConnection& db, const RecalcSettings& settings, GeneralData& header) {
    return trappedUpdate(db, QStringLiteral("[General]更新エラー："), [&] {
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
    return trappedUpdate(db, QStringLiteral("[CruisingSpeed]更新エラー："), [&] {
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
    return trappedUpdate(db, QStringLiteral("[RevValue]更新エラー："), [&] {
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

bool UpdateSharedRows(DbConnection& db, const RecalcSettings& settings, const GeneralData& header) {
    if (header.LockFlag >= 3 && !settings.HasWorkingMng) return true;
    SharedRowChanges changes;
    const QDate first = header.StartTime.date(), last = header.EndTime.date();
    if (header.LockFlag < 3) {
        // A trip's days count once: after the first recalculation (LockFlag 3) they are there.
        if (ExistsTable(db, QStringLiteral("TruckCalendar")))
            changes.addCalendarDays(SharedRowsPart::TruckCalendar, header.TruckID, first, last);
        if (ExistsTable(db, QStringLiteral("DrvCalendar")))
            for (const TripDriver& d : header.Drivers)
                if (d.DriverID > 0) changes.addCalendarDays(SharedRowsPart::DriverCalendar, d.DriverID, first, last);
    }
    if (settings.HasWorkingMng)
        for (QDate day = first; day.isValid() && day <= last; day = day.addDays(1))
            for (const TripDriver& d : header.Drivers)
                if (d.DriverID > 0) changes.markWorkingDay(d.BelongID, d.DriverID, day);
    SharedRowsPart failed = SharedRowsPart::MonthCosts;
    if (changes.apply(db, QVariant(), &failed)) return true;
    Tell(db, QLatin1Char('[') + SharedRowsTable(failed) + QStringLiteral("]更新エラー：") + QString::number(ErrorNumber(db)) +
                 QLatin1Char('\n') + FailureReason(db));
    return false;
}

bool RebuildGpsEvents(DbConnection& db, const RecalcSettings& settings, const GeneralData& header,
                      EventDataArray& events) {
    return trappedUpdate(db, QStringLiteral("[EventLog]更新エラー："), [&] {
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
    PendingFailure().reset();
    // The shared rows are changed from what is committed, and a row looked for after its key's
    // lock is granted must be seen when its holder committed it: READ COMMITTED, whatever the
    // database's default isolation (a snapshot of repeatable read adds a second row where no
    // unique key stops it, or refuses the write as a conflict).
    if (ownTransaction && (!db.beginTransaction() || !UseReadCommitted(db))) {
        PendingFailure() = QStringLiteral("[General]更新エラー：") + QString::number(ErrorNumber(db)) +
                           QLatin1Char('\n') + FailureReason(db);
        if (db.inTransaction()) db.rollback();
        ShowPendingWriteBackFailure();
        return false;
    }
    // The header fields the statement stores are put back by the caller on failure; the event
    // order is restored here so that a rolled-back write-back leaves the list as it was.
    const EventDataArray eventsBefore = events;
    // The trip's tables in the order every writer of a trip takes them: General first (the
    // deletion locks it before the rows that hang on it), then its own rows, then the shared
    // rows.
    bool ok = UpdateGeneralRow(db, settings, header) && UpdateCruisingSpeedRow(db, header.ID, speedBands);
    if (ok) {
        const qint32 kind = header.flgOrvane;
        if (kind == 0 || kind == 1)
            ok = UpdateRevValueRow(db, header.ID, revBands) && UpdateSharedRows(db, settings, header);
        else if (kind >= 100)
            ok = RebuildGpsEvents(db, settings, header, events);
    }
    if (ok && (!ownTransaction || db.commit())) return true;
    if (ok && ownTransaction)
        PendingFailure() = QStringLiteral("[General]更新エラー：") + QString::number(ErrorNumber(db)) +
                           QLatin1Char('\n') + FailureReason(db);
    if (ownTransaction) {
        db.rollback();
        ShowPendingWriteBackFailure();
    }
    events = eventsBefore;
    return false;
}
