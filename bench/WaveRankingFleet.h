// The fleet both wave ranking benchmarks run on: 5 offices, 100 vehicles on two templates and
// their drivers, two trips a day per vehicle over January and February 2026, a button press on
// every third trip and each trip's template snapshot.
#pragma once

#include "core/DbConnection.h"

#include <QString>

// Writes the fleet; false with the database's reason.
inline bool SeedWaveRankingFleet(DbConnection& db, QString* error)
{
    const char* const setup[] = {
        "INSERT INTO Belongs (ID, Name) SELECT b, '営業所' || b FROM generate_series(1, 5) b",
        "INSERT INTO Trucks (ID, TruckNo, RegNumber, H_RES_01)"
        " SELECT v, 1000 + v, '品川100あ' || v, CASE WHEN v % 2 = 0 THEN 'TPL_A' ELSE 'TPL_B' END"
        " FROM generate_series(1, 100) v",
        "INSERT INTO Drivers (ID, Name, BelongID) SELECT d, '乗務員' || d, 1 + d % 5 FROM generate_series(1, 100) d",
        "INSERT INTO General (Date, TruckID, StartTime, EndTime, Distance, Acceleration, Deceleration, flgOrvane,"
        " EnergyLoss20, EnergyLoss40, EnergyLoss60, EnergyLoss80, Dist0, Dist20, Dist40, Dist60, Dist80)"
        " SELECT d, v, d + (6 + 6 * k) * interval '1 hour', d + (10 + 6 * k) * interval '1 hour',"
        " 80 + v % 40, v % 4, k, 0, CASE WHEN v % 10 = 0 THEN -1 ELSE 1.5 + v % 7 END, 2.5, 3.0 + k, 1.0,"
        " 5, 20, 30, 25, 20"
        " FROM generate_series(date '2026-01-01', date '2026-02-28', interval '1 day') d,"
        "      generate_series(1, 100) v, generate_series(0, 1) k",
        "INSERT INTO DriversOfOp (GeneralID, DriverID) SELECT ID, TruckID FROM General",
        "INSERT INTO EventLog (GeneralID, EventNo) SELECT ID, 51 FROM General WHERE ID % 3 = 0",
        "INSERT INTO CriterionHistory (GeneralID, CriterionID, WaveValue0, WaveValue100, Wave20Value0,"
        " Wave20Value100, Wave40Value0, Wave40Value100, Wave60Value0, Wave60Value100, Wave80Value0, Wave80Value100)"
        " SELECT G.ID, T.H_RES_01, 0.5, 0.05, 0.5, 0.05, 0.4, 0.04, 0.3, 0.03, 0.2, 0.02"
        " FROM General G JOIN Trucks T ON T.ID = G.TruckID",
        "ANALYZE",
    };
    for (const char* sql : setup)
        if (!db.execute(QString::fromUtf8(sql))) {
            *error = db.lastError();
            return false;
        }
    return true;
}
