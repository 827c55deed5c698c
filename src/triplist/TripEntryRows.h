#pragma once
// The per-trip entry tables (delivery results, highway distance, consumed fuel, supplied fuel):
// reading and writing a trip's one row, the trip figures the forms show beside it, and the
// checks of their number boxes. Each write runs in its own transaction with bound values.
#include <QString>
#include <QStringList>
#include <QVariantList>

class DbConnection;

enum class EntryTable { DeliveryResults, HighwayDistance, ConsumpFuel, SupplyFuel };

struct EntryRead {
    bool Ok = true;
    bool TimedOut = false;
    QString Error;
    bool Found = false;
    QVariantList Values;   // the table's value columns in the order the form shows them
};

// The trip's row of the table: DeliveryResults (DeliveryInstNo, MeterDep, MeterRet),
// HighwayDistance (DistHigh), ConsumpFuel (AccFlow, AccFlowIdleHour, AccFlowWhileIdle),
// SupplyFuel (MeterStart, MeterEnd, SupplyFuel).
EntryRead ReadEntryRow(DbConnection& db, EntryTable table, qint32 tripId);

// Inserts (insert) or updates the trip's row with the boxes' texts, in the same column order.
// Text columns keep an empty box as ''; numeric columns take it as 0. ConsumpFuel also writes
// General.AccFlow and General.AccFlowWhileIdle in the same transaction. False (rolled back,
// reason in *error) on any failure.
bool WriteEntryRow(DbConnection& db, EntryTable table, qint32 tripId, bool insert, const QStringList& values,
                   QString* error = nullptr);

// The message of a failed read: the time-out text, or the operation's name and the error.
QString EntryReadErrorText(const QString& operation, bool timedOut, const QString& error);

// Distance (km, to 0.1) and idling seconds less the idling with power take-off.
struct TripFuelBasis {
    bool Found = false;
    double Distance = 0;
    qint64 IdlingSeconds = 0;
};
EntryRead ReadTripFuelBasis(DbConnection& db, qint32 tripId, TripFuelBasis& basis);

// Total distance for the highway form: Dist0 plus each band whose energy loss is not negative,
// to 0.1 km.
double HighwayTotalDistance(double dist0, const double dist[4], const double energyLoss[4]);
EntryRead ReadHighwayTotalDistance(DbConnection& db, qint32 tripId, bool& found, double& total);

// The other trip that already has the delivery number: -1 when none. ok false when the check
// could not run (reason in *error).
qint32 FindDeliveryInstNo(DbConnection& db, qint32 tripId, const QString& number, bool& ok, QString* error = nullptr);

// Box checks: the message of the first failing rule, or an empty text.
// A decimal box: more than one full stop; value at or above `limit`; more than `decimals`
// places after the full stop (then `limitText` and the decimals message name the rules).
QString CheckDecimalBox(const QString& text, double limit, const QString& limitText, int decimals);
QString CheckHighwayBox(const QString& text, double total);
// The fuel form's idle fuel: litres per hour (0 becomes 2) times idling hours.
double IdleFuelPerHour(double typed);
double IdleFuel(qint64 idlingSeconds, double perHour);
// The supply form's distance box: empty when either meter is blank, else the difference.
QString MeterDifference(const QString& start, const QString& end);
