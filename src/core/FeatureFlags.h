#pragma once
// What the connected database offers, decided once per run from the tables and columns
// present (CheckDatabase). Everything is False until the check has run.
#include <QString>

struct FeatureFlags {
    // The model tables: at most one of the four is True (the first one found).
    bool HasDeliveryResults = false;
    bool HasHighwayDistance = false;
    bool HasSupplyFuel = false;
    bool HasConsumpFuel = false;

    bool HasCompany = false;
    bool HasLevelFive = false;
    bool HasMileage = false;
    bool HasTenko = false;
    bool HasGSensorAv = false;
    bool HasNP = false;
    bool HasMi = false;
    bool HasJL = false;
    bool HasAlldataWarn = false;
    bool HasWorkingMng = false;
    bool HasRankDefaultCriterion = false;   // Rank.DefaultCriterionID; set but read nowhere
    bool HasCo2Column = false;
    bool HasTmpAddColumns = false;
    bool HasIdlCut = false;
    bool HasCriterionHistory = false;

    // The bulk import of backup data is offered (GPS-logger model, dummy masters in place).
    bool BatchReadEnabled = false;
    // Folder of the "BatchRead.INI" marker, set by the schema check.
    QString PublicDocumentsDir;
};
