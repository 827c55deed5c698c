#pragma once
// Removal of one registered trip and everything that hangs on it, keyed by the trip: its child
// rows are deleted, its effects on the office tables (driving times, costs, month sums,
// calendars, working days) are backed out, and the General row goes; a working day that another
// card trip of the driver covers stays. The import server removes an earlier registration that
// did not complete; the analysis program removes trips the office deletes. Every step runs
// inside the caller's transaction, which is at READ COMMITTED (UseReadCommitted) as every writer
// of the shared rows is.
#include "core/LockedRows.h"
#include "shared/SharedRows.h"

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
