#pragma once
// Reassignment of one stored GPS-logger trip to another driver, another vehicle or both: the
// pick lists the correction dialog offers, the new vehicle's evaluation template, and the
// rewrite of the trip's rows in one transaction (vehicle of General and of its events, the
// shown driver's rows, the template snapshot in CriterionHistory).
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class DbConnection;

struct RepairListEntry {
    QString Text;
    qint32 Number = 0;   // driver ID or vehicle number; 0 for "未選択"
};

struct RepairList {
    std::vector<RepairListEntry> Entries;   // entry 0 is "未選択"
    QString CurrentText;                   // text of the current driver or vehicle, when listed
};

struct RepairListOptions {
    int SystemModel = 0;
    int BBMode = 0;
    bool KeepCurrent = false;   // the marker file: the current driver and vehicle are offered too
    static RepairListOptions FromConfig();
};

// which: 0 drivers, 1 vehicles. current: the trip's driver ID or vehicle number. On a read error
// the list holds "未選択" alone (CurrentText empty).
RepairList LoadRepairList(DbConnection& db, int which, qint32 current, const RepairListOptions& options);

// The 29 template columns shared by Criterion and CriterionHistory, in order.
const QStringList& RepairTemplateColumns();

struct RepairCriterionRow {
    QString HistoryName;   // "yymmdd_" + template ID; empty when the vehicle has no template
    std::array<float, 29> Values{};
};

// The template of vehicle `truckId`. False on a database error (then nothing may be written:
// an empty name would delete the trip's snapshot).
bool ReadTruckCriterion(DbConnection& db, qint32 truckId, RepairCriterionRow& row, QString* error = nullptr);

class TripCorrection {
public:
    TripCorrection(DbConnection& db, qint32 tripId, qint32 currentDriver);

    // Reassigns the trip to newDriver (0: keep) and the vehicle numbered newTruckNo (0: keep).
    // Shows its own messages; True when committed.
    bool ExecRepair(qint32 newDriver, qint32 newTruckNo);

private:
    bool WriteCriterionHistory(const RepairCriterionRow& row);

    DbConnection& db_;
    qint32 tripId_ = 0;
    qint32 currentDriver_ = 0;
};
