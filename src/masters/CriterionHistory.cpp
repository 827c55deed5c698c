/*
 * Copies the evaluation values of the vehicles' templates into the history rows of stored trips.
 * ReadCriterion loads each vehicle's template into a row whose Values follow the list from
 * CriterionHistoryColumns. The writer builds its SQL from that same list, so reading and writing
 * must use the same useTemporarilyStop, or values and placeholders no longer pair up.
 * ReadHistoryTrucks and ReadHistoryTrips find the eligible trips of a period.
 * WriteCriterionHistory takes rows that were read beforehand, opens the transaction and drives the
 * writer for whole vehicles or for chosen trips.
 */
#include "masters/CriterionHistory.h"

#include "core/DbConnection.h"
#include "core/ValueConverters.h"

#include <QDateTime>
#include <algorithm>

namespace {

QStringList Steps(const QString& prefix, std::initializer_list<int> steps)
{
    QStringList list;
    for (int s : steps)
        list << prefix + QString::number(s);
    return list;
}

// The steps are uneven: 0 is followed by 500, then by steps of 200 up to 2500, so a prefix gives
// 12 names and there is no RevLo100 or RevLo300.
QStringList RevSteps(const QString& prefix)
{
    return Steps(prefix, {0, 500, 700, 900, 1100, 1300, 1500, 1700, 1900, 2100, 2300, 2500});
}

// The template values every history row takes.
const QStringList& BaseColumns()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid. 17 names plus 11 for SpdLo and 15 for SpdHi make 43.
    static const QStringList columns = [] {
        QStringList c{QStringLiteral("Wave20Value0"),   QStringLiteral("Wave20Value100"), QStringLiteral("Wave40Value0"),
                      QStringLiteral("Wave40Value100"), QStringLiteral("Wave60Value0"),   QStringLiteral("Wave60Value100"),
                      QStringLiteral("Wave80Value0"),   QStringLiteral("Wave80Value100"), QStringLiteral("WaveValue0"),
                      QStringLiteral("WaveValue100"),   QStringLiteral("AcDeValue0"),     QStringLiteral("AcDeValue100"),
                      QStringLiteral("AcDeDistValue0"), QStringLiteral("AcDeDistValue100"), QStringLiteral("IdlValue0"),
                      QStringLiteral("IdlValue100"),    QStringLiteral("IdlCut")};
        c << Steps(QStringLiteral("SpdLo"), {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
        c << Steps(QStringLiteral("SpdHi"), {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140});
        return c;
    }();
    return columns;
}

// The temporary-stop values, in the order the history statements write them.
const QStringList& StopColumns()
{
    // 2 + 24 + 3 = 29 names. BuildCriterionQuery selects them in another order, which does no harm
    // because ReadCriterion fetches these values by name.
    static const QStringList columns = [] {
        QStringList c{QStringLiteral("Mil100"), QStringLiteral("Mil0")};
        c << RevSteps(QStringLiteral("RevLo")) << RevSteps(QStringLiteral("RevHi"));
        c << QStringLiteral("RevPk0") << QStringLiteral("RevPk500") << QStringLiteral("RevPk2500");
        return c;
    }();
    return columns;
}

// Tells the columns whose value ReadCriterion rounds to an int; the others are kept as float.
bool IsWholeNumber(const QString& column)
{
    return column == u"IdlCut" || column == u"RevPk2500";
}

// The eligible trips: GPS-logger trips, live, not entered by hand, started in the period.
const QString kEligible = QStringLiteral(" AND Rec_DelFlag=0 AND ManualFlag=0 AND flgOrvane>=100 AND StartTime BETWEEN ? AND ?");
// The same conditions as kEligible, for statements that alias General as G. Both must change
// together: WriteVehicle updates with one and inserts with the other, and a difference would make
// its two halves cover different trips.
const QString kEligibleG =
    QStringLiteral(" AND G.Rec_DelFlag=0 AND G.ManualFlag=0 AND G.flgOrvane>=100 AND G.StartTime BETWEEN ? AND ?");

// Fills the two placeholders that end either condition, so it goes last in a parameter list. With
// First and Last both on 5 March the range is 00:00:00 to 23:59:59 of that day, and BETWEEN
// includes both ends.
QVariantList PeriodParams(const HistoryPeriod& p)
{
    return {QDateTime(p.First, QTime(0, 0, 0)), QDateTime(p.Last, QTime(23, 59, 59))};
}

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

// The date has day precision, so a template updated twice on one day gives the same name both
// times. A REC_Update of 5 March 2024 with the template name A gives 240305_A.
QString CriterionHistoryName(const QVariant& recUpdate, const QString& criterionId)
{
    return NzDate(recUpdate).toString(QStringLiteral("yyMMdd")) + u'_' + TrimNull(criterionId).trimmed();
}

const QStringList& CriterionHistoryColumns(bool useTemporarilyStop)
{
    // The stop columns are appended, so the first 43 positions are the same for both settings.
    // Without the feature the writer leaves the stop columns out of its statements, and an update
    // keeps what they held.
    static const QStringList all = BaseColumns() + StopColumns();
    return useTemporarilyStop ? all : BaseColumns();
}

QString BuildCriterionQuery(qint32 truckId, bool useTemporarilyStop)
{
    // ReadCriterion reads these first three by position, so nothing may be put before or between
    // them.
    QString sql = QStringLiteral("SELECT T.ID,CR.REC_Update,CR.CriterionID");
    for (const QString& c : BaseColumns())
        sql += QStringLiteral(",CR.") + c;
    if (useTemporarilyStop) {
        sql += QStringLiteral(",CR.RevPk2500,CR.Mil100,CR.Mil0");
        for (const QString& c : RevSteps(QStringLiteral("RevLo")) + RevSteps(QStringLiteral("RevHi")))
            sql += QStringLiteral(",CR.") + c;
        sql += QStringLiteral(",CR.RevPk0,CR.RevPk500");
    }
    // The inner join drops a vehicle whose H_RES_01 matches no template. It then has no row, and a
    // run passes over it.
    sql += QStringLiteral(" FROM Trucks AS T INNER JOIN Criterion AS CR ON CR.CriterionID=T.H_RES_01");
    if (truckId > 0)
        sql += QStringLiteral(" WHERE T.ID=") + QString::number(truckId);
    return sql;
}

bool ReadCriterion(DbConnection& db, qint32 truckId, bool useTemporarilyStop, std::vector<CriterionHistoryRow>& rows,
                   QString* error)
{
    rows.clear();
    DbReader r = db.query(BuildCriterionQuery(truckId, useTemporarilyStop));
    if (!r.ok()) {
        SetError(error, r.error().isEmpty() ? db.lastError() : r.error());
        return false;
    }
    const QStringList& columns = CriterionHistoryColumns(useTemporarilyStop);
    while (r.next()) {
        CriterionHistoryRow row;
        row.TruckID = qint32(NzInteger(r.value(0)));
        row.CriterionID = CriterionHistoryName(r.value(1), NzText(r.value(2)));
        for (const QString& c : columns) {
            const QVariant v = r.value(c);
            // Halves go to the even neighbour and the result is held within the signed 16-bit
            // range: 2.5 becomes 2 and 40000 becomes 32767.
            if (IsWholeNumber(c))
                row.Values << int(std::clamp<double>(RoundHalfEven(NzNumber(v)), -32768, 32767));
            else
                row.Values << QVariant::fromValue(NzSingle(v));
        }
        rows.push_back(std::move(row));
    }
    // The loop also ends when a fetch fails. The rows read up to then are dropped, so the caller
    // is not left with part of the templates.
    if (!r.ok()) {
        rows.clear();
        SetError(error, r.error());
        return false;
    }
    return true;
}

bool ReadHistoryTrucks(DbConnection& db, const HistoryPeriod& period, std::vector<HistoryTruck>& trucks, QString* error,
                       bool* timeout)
{
    trucks.clear();
    if (timeout)
        *timeout = false;
    // The join gives one line per trip; DISTINCT reduces them to one per vehicle.
    DbReader r = db.query(QStringLiteral("SELECT DISTINCT T.ID,T.RegNumber FROM General AS G"
                                         " INNER JOIN Trucks AS T ON T.ID=G.TruckID"
                                         " WHERE G.ID>0") + kEligibleG + QStringLiteral(" ORDER BY T.ID"),
                          PeriodParams(period));
    while (r.ok() && r.next()) {
        HistoryTruck t;
        t.ID = qint32(NzInteger(r.value(0)));
        t.Text = NzText(r.value(1));
        if (t.Text.isEmpty())
            t.Text = QString::number(t.ID);
        trucks.push_back(t);
    }
    // Covers both a query that failed and a fetch that broke off. The reader's own message is
    // preferred, with the connection's as the fallback.
    if (!r.ok()) {
        if (timeout)
            *timeout = db.lastErrorWasTimeout();
        SetError(error, r.error().isEmpty() ? db.lastError() : r.error());
        trucks.clear();
        return false;
    }
    return true;
}

bool ReadHistoryTrips(DbConnection& db, qint32 truckId, const HistoryPeriod& period, std::vector<HistoryTrip>& trips,
                      QString* error, bool* timeout)
{
    trips.clear();
    if (timeout)
        *timeout = false;
    // The left join keeps trips that have no history row yet; their CriterionID comes back NULL.
    // The truck ID is bound first because its placeholder stands before those of the period.
    DbReader r = db.query(QStringLiteral("SELECT G.ID,G.StartTime,G.EndTime,CRH.CriterionID FROM General AS G"
                                         " LEFT JOIN CriterionHistory AS CRH ON G.ID=CRH.GeneralID"
                                         " WHERE G.TruckID=?") + kEligibleG + QStringLiteral(" ORDER BY G.ID DESC"),
                          QVariantList{truckId} + PeriodParams(period));
    while (r.ok() && r.next()) {
        HistoryTrip t;
        t.ID = qint32(NzInteger(r.value(0)));
        t.StartTime = NzDate(r.value(1));
        t.EndTime = NzDate(r.value(2));
        t.CriterionID = NzText(r.value(3));
        trips.push_back(t);
    }
    if (!r.ok()) {
        if (timeout)
            *timeout = db.lastErrorWasTimeout();
        SetError(error, r.error().isEmpty() ? db.lastError() : r.error());
        return false;
    }
    return true;
}

QString HistoryTripDays(const HistoryTrip& trip)
{
    const QString f = QStringLiteral("yyyy/MM/dd");
    return trip.StartTime.toString(f) + QStringLiteral("～") + trip.EndTime.toString(f);
}

CriterionHistoryWriter::CriterionHistoryWriter(DbConnection& db, bool useTemporarilyStop)
    : db_(db), useTemporarilyStop_(useTemporarilyStop)
{
}

// Keeps a copy of the connection's message, so a later rollback on the same connection cannot
// replace it before the caller reads it.
bool CriterionHistoryWriter::fail()
{
    error_ = db_.lastError();
    return false;
}

// Tries the update first and inserts only when it touched no row, so a trip that already has a row
// does not get a second one.
bool CriterionHistoryWriter::WriteTrip(qint32 tripId, const CriterionHistoryRow& row)
{
    const QStringList& columns = CriterionHistoryColumns(useTemporarilyStop_);
    QString sql = QStringLiteral("UPDATE CriterionHistory SET CriterionID=?");
    for (const QString& c : columns)
        sql += u',' + c + QStringLiteral("=?");
    sql += QStringLiteral(" WHERE GeneralID=?");
    qint64 updated = 0;
    // The parameters follow the text of the statement: name, values, trip. The insert further down
    // puts the trip first.
    if (!db_.execute(sql, QVariantList{row.CriterionID} + row.Values + QVariantList{tripId}, &updated))
        return fail();
    if (updated > 0)
        return true;
    // 43 columns give 45 placeholders, the two extra being the trip and the name.
    sql = QStringLiteral("INSERT INTO CriterionHistory (GeneralID,CriterionID,") + columns.join(u',') +
          QStringLiteral(") VALUES (?,?") + QStringLiteral(",?").repeated(columns.size()) + u')';
    if (!db_.execute(sql, QVariantList{tripId, row.CriterionID} + row.Values))
        return fail();
    return true;
}

// Binds the same parameters to two statements: name, values, vehicle, period. The update runs
// first and the insert then looks for trips still without a row, so rows it has just added are not
// written again.
bool CriterionHistoryWriter::WriteVehicle(const CriterionHistoryRow& row, const HistoryPeriod& period)
{
    const QStringList& columns = CriterionHistoryColumns(useTemporarilyStop_);
    // A trip that has a row takes the template whatever name its row held.
    QString sql = QStringLiteral("UPDATE CriterionHistory SET CriterionID=?");
    for (const QString& c : columns)
        sql += u',' + c + QStringLiteral("=?");
    sql += QStringLiteral(" WHERE GeneralID IN(SELECT ID FROM General WHERE TruckID=?") + kEligible + u')';
    if (!db_.execute(sql, QVariantList{row.CriterionID} + row.Values + QVariantList{row.TruckID} + PeriodParams(period)))
        return fail();

    // The values are cast: in a select list neither engine can tell a parameter's type from
    // the column it is inserted into.
    sql = QStringLiteral("INSERT INTO CriterionHistory (GeneralID,CriterionID,") + columns.join(u',') +
          QStringLiteral(") SELECT G.ID,CAST(? AS VARCHAR(48))");
    for (const QString& c : columns)
        sql += c == u"IdlCut" ? QStringLiteral(",CAST(? AS INT)") : QStringLiteral(",CAST(? AS REAL)");
    // NOT EXISTS leaves out the trips the update has handled, which keeps one row per trip.
    sql += QStringLiteral(" FROM General AS G WHERE G.TruckID=? AND G.ID>=1") + kEligibleG +
           QStringLiteral(" AND NOT EXISTS(SELECT GeneralID FROM CriterionHistory AS CRH WHERE CRH.GeneralID=G.ID)");
    if (!db_.execute(sql, QVariantList{row.CriterionID} + row.Values + QVariantList{row.TruckID} + PeriodParams(period)))
        return fail();
    return true;
}

bool WriteCriterionHistory(DbConnection& db, const HistoryRun& run, const std::vector<CriterionHistoryRow>& rows,
                           bool useTemporarilyStop, QString* error)
{
    // The first match wins if a vehicle occurs twice in rows; null means that no template was read
    // for it.
    const auto rowOf = [&rows](qint32 truckId) -> const CriterionHistoryRow* {
        for (const CriterionHistoryRow& r : rows) {
            if (r.TruckID == truckId)
                return &r;
        }
        return nullptr;
    };
    if (!db.beginTransaction()) {
        SetError(error, db.lastError());
        return false;
    }
    CriterionHistoryWriter writer(db, useTemporarilyStop);
    // The shared way out for failures after the transaction has begun: roll back, then report the
    // reason.
    const auto failed = [&](const QString& reason) {
        db.rollback();
        SetError(error, reason);
        return false;
    };
    if (run.AllVehicles) {
        // The vehicles of the period as it stands now, not as the list was last filled.
        std::vector<HistoryTruck> trucks;
        QString reason;
        // Read inside the transaction. No time-out flag is passed, so a time-out ends the run like
        // other database errors, with its text as the reason.
        if (!ReadHistoryTrucks(db, run.Period, trucks, &reason))
            return failed(reason);
        for (const HistoryTruck& t : trucks) {
            const CriterionHistoryRow* row = rowOf(t.ID);
            // A vehicle without a template row is passed over and the run still succeeds.
            if (row && !writer.WriteVehicle(*row, run.Period))
                return failed(writer.lastError());
        }
    } else if (const CriterionHistoryRow* row = rowOf(run.TruckID)) {
        // With no ticked trips nothing is written, yet the transaction is committed and the result
        // is true. The same holds when TruckID has no template row.
        for (qint32 trip : run.TripIDs) {
            if (!writer.WriteTrip(trip, *row))
                return failed(writer.lastError());
        }
    }
    // A failed commit goes through the rollback as well.
    if (!db.commit())
        return failed(db.lastError());
    return true;
}
