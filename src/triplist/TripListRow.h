#pragma once
// One row of the trip list (a trip with one of its drivers), the array of rows the list pages
// through, and the settings that fix the list's layout for the run.
#include <QDateTime>
#include <QString>
#include <vector>

// Which optional per-trip table the database has decides the columns of the list and export.
enum class TripListLayout { DeliveryResults, HighwayDistance, SupplyFuel, Standard };

// The configuration values the list reads; fixed for the run (FromConfig), set freely by tests.
struct TripListOptions {
    int SystemModel = 0;         // 1 GPS-logger model, 0 classic
    int BBMode = 0;              // 0 trucks only, 1 business motorcycles only, 2 both
    bool NaviFlg = false;        // classic model: false limits the list to memory-card data
    bool HasDeliveryResults = false;
    bool HasHighwayDistance = false;
    bool HasSupplyFuel = false;
    bool HasConsumpFuel = false;
    bool DriversTimeColumns = false;

    TripListLayout layout() const;
    // Position (1-based) of the ID column: 2 in the HighwayDistance layout, else 4.
    int idColumn() const;
    // Number of list columns, the hidden index column included (12 or 11).
    int columnCount() const;
    static TripListOptions FromConfig();
};

struct TripListRow {
    qint32 ID = 0;
    qint32 TruckID = 0;
    qint32 TruckNo = 0;
    QString RegNumber;
    qint32 DriverID = 0;
    QString Name;
    QDateTime StartTime;
    QDateTime EndTime;
    float Distance = 0;
    float AccFlow = 0;
    float Mileage = 0;
    qint16 Acceleration = 0;
    qint16 Deceleration = 0;
    float Idling = 0;
    float WaveIndex = -1;     // -1: no wave index ("---")
    QDateTime InputDate;
    QString DeliveryInstNo;
    QString DistHigh;         // expressway distance as stored (text)
    qint32 DrvTime = 0;       // seconds
    float DistSum = 0;        // band distance total, km, to 0.1
    qint32 BelongCode = 0;
    QString BelongName;
    qint32 DriveTime = 0;     // seconds
    qint32 Waiting = 0;       // seconds
    qint32 IdlingTime = 0;    // seconds
    bool InputFuelFlag = false;
    QString SupplyFuel;       // as stored, empty when Null
    bool IsBB = false;
    bool Selected = false;
    qint32 flgOrvane = 0;
};

// Element 0 exists and is never a row, so rows are numbered 1..N as the list shows them.
using TripRows = std::vector<TripListRow>;

inline int TripRowCount(const TripRows& rows) { return rows.empty() ? 0 : int(rows.size()) - 1; }
inline void ResetTripRows(TripRows& rows) { rows.assign(1, TripListRow{}); }
