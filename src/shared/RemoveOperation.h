#pragma once
// Removal of one registered trip and everything that hangs on it, keyed by the trip: its child
// rows are deleted, its effects on the office tables (driving times, costs, month sums,
// calendars, working days) are backed out, and the General row goes. The import server removes
// an earlier registration that did not complete; the analysis program removes trips the office
// deletes. Every step runs inside the caller's transaction.
#include "core/LockedRows.h"

#include <QDateTime>
#include <QStringList>
#include <cstdint>

class DbConnection;

// The trip as its General row names it.
struct RemovedTrip {
    qint64 GeneralID = 0;
    int32_t TruckID = 0;
    int32_t DataKind = 0;   // flgOrvane: only card data (0, 1) marked calendars and working days
    QDateTime StartTime;
    QDateTime EndTime;
};

// The optional tables the schema checks found.
struct RemovalTables {
    bool HasTenko = false;
    bool HasGSensorAv = false;
    bool HasNP = false;
    bool HasMi = false;
    bool HasJL = false;
    bool HasAlldataWarn = false;
    bool HasWorkingMng = false;
    bool HasCriterionHistory = false;
};

// Every step below, the General row last. False as soon as a statement failed (the caller
// rolls back).
bool RemoveTripRows(DbConnection& db, const RemovalTables& tables, const RemovedTrip& trip);

bool DeleteTenko(DbConnection& db, const RemovalTables& tables, qint64 generalId);
bool DeleteOfficeData(DbConnection& db, const RemovalTables& tables, const RemovedTrip& trip);
bool DeleteCalendar(DbConnection& db, const RemovedTrip& trip);
// Every month of the trip set again from the vehicle's live cost lines (all thirty kinds); a
// month row without any live line left is set to zeros, not deleted.
bool RecalcTruckCostJisseki(DbConnection& db, const RemovedTrip& trip);
bool DeleteWorkingMng(DbConnection& db, const RemovedTrip& trip);

// The sixty columns of the monthly cost sums: Quantity1, Cost1 … Quantity30, Cost30.
const QStringList& CostPairColumns();
// The vehicle's month row of cost sums (TruckCostJisseki) keyed by vehicle and month, every sum
// zero: what a writer adds when the month has no row yet.
KeyedRow TruckCostMonthRow(int32_t truckId, const QVariant& month);
