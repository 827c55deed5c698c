#pragma once
// Re-application of the vehicles' evaluation templates to stored GPS-logger trips: the
// vehicles and trips of a period, each vehicle's template as read for one run, and the writer
// of the trips' template snapshots (CriterionHistory, one row per trip).
//
// A run is all-or-nothing: every statement of it runs in one transaction and any failure
// rolls the whole run back, so no vehicle keeps a half-written history.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class DbConnection;

// The first and last day of the period; trips count by their start time, both days whole.
struct HistoryPeriod {
    QDate First;
    QDate Last;
};

// "yymmdd_" of the template row's REC_Update (a NULL or non-date gives 000101) and the
// template's name as stored, trimmed.
QString CriterionHistoryName(const QVariant& recUpdate, const QString& criterionId);

// The written columns after CriterionID, in statement order: Wave20Value0 .. IdlValue100,
// IdlCut, SpdLo0 .. SpdLo100, SpdHi0 .. SpdHi140, and with the temporary-stop feature also
// Mil100, Mil0, RevLo0 .. RevLo2500, RevHi0 .. RevHi2500, RevPk0, RevPk500, RevPk2500.
const QStringList& CriterionHistoryColumns(bool useTemporarilyStop);

// One vehicle's template as read for one run.
struct CriterionHistoryRow {
    qint32 TruckID = 0;
    QString CriterionID;           // the history name
    QVariantList Values;           // float per column; IdlCut and RevPk2500 whole numbers (int)
};

// The template statement of one vehicle (truckId above 0) or of every vehicle (0).
QString BuildCriterionQuery(qint32 truckId, bool useTemporarilyStop);
// The templates of the vehicles whose template name matches a Criterion row. False with the
// reason on a database error (rows then empty).
bool ReadCriterion(DbConnection& db, qint32 truckId, bool useTemporarilyStop, std::vector<CriterionHistoryRow>& rows,
                   QString* error = nullptr);

struct HistoryTruck {
    qint32 ID = 0;
    QString Text;   // registration number, or the ID when that is empty
};
// Vehicles with at least one eligible trip in the period, by ID. False on a database error
// (*timeout set when it was the query time-out).
bool ReadHistoryTrucks(DbConnection& db, const HistoryPeriod& period, std::vector<HistoryTruck>& trucks,
                       QString* error = nullptr, bool* timeout = nullptr);

struct HistoryTrip {
    qint32 ID = 0;
    QDateTime StartTime;
    QDateTime EndTime;
    QString CriterionID;   // the current history name; empty without one
};
// The vehicle's eligible trips in the period, newest first. False on a database error with
// the rows read so far.
bool ReadHistoryTrips(DbConnection& db, qint32 truckId, const HistoryPeriod& period, std::vector<HistoryTrip>& trips,
                      QString* error = nullptr, bool* timeout = nullptr);
// "yyyy/mm/dd～yyyy/mm/dd".
QString HistoryTripDays(const HistoryTrip& trip);

// Writes history rows; the caller owns the transaction.
class CriterionHistoryWriter {
public:
    CriterionHistoryWriter(DbConnection& db, bool useTemporarilyStop);

    // The trip's row takes the template (whatever name it held); a trip without one gets it.
    bool WriteTrip(qint32 tripId, const CriterionHistoryRow& row);
    // Every eligible trip of the row's vehicle in the period: one UPDATE of the rows that
    // exist, one INSERT … SELECT of those that do not.
    bool WriteVehicle(const CriterionHistoryRow& row, const HistoryPeriod& period);

    const QString& lastError() const { return error_; }

private:
    bool fail();

    DbConnection& db_;
    bool useTemporarilyStop_;
    QString error_;
};

// What one "適用" writes. With allVehicles every vehicle with eligible trips in the period
// (read again from the period given) is visited; otherwise the ticked trips of truckId.
struct HistoryRun {
    bool AllVehicles = true;
    HistoryPeriod Period;
    qint32 TruckID = 0;
    std::vector<qint32> TripIDs;
};
// Runs it in one transaction; false (rolled back, reason in *error) when any statement failed.
bool WriteCriterionHistory(DbConnection& db, const HistoryRun& run, const std::vector<CriterionHistoryRow>& rows,
                           bool useTemporarilyStop, QString* error = nullptr);
