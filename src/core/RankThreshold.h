#pragma once
// The grade thresholds of the rankings ("Ex", "A", "B", "C" points per evaluation item),
// read once per run from the Rank row with ID 1.
#include <QString>

class DbConnection;
struct GlobalConfig;

struct RankPoints {
    float Ex = 0;
    float A = 0;
    float B = 0;
    float C = 0;
};

// The items in the order of the table (and of the rank settings window's rows).
enum RankItemNo {
    RankWave80 = 0,
    RankWave60,
    RankWave40,
    RankWave20,
    RankWave,
    RankAcDe,
    RankSpdLo,
    RankIdl,
    RankTotal,
    RankRevPk,
};
inline constexpr int kRankItemCount = 10;

struct RankThresholdTable {
    RankPoints Wave80;
    RankPoints Wave60;
    RankPoints Wave40;
    RankPoints Wave20;
    RankPoints Wave;
    RankPoints AcDe;
    RankPoints SpdLo;
    RankPoints Idl;
    RankPoints Total;
    RankPoints RevPk;
    QString DefaultCriterionID;   // upper case; "MODEL_GPS" when the row holds none

    // Item 0 .. 9 (RankItemNo); an item out of range is a programming error.
    RankPoints& Item(int item);
    const RankPoints& Item(int item) const;
    // Threshold k of an item: 0 Ex, 1 A, 2 B, 3 C.
    float& Threshold(int item, int k);
    float Threshold(int item, int k) const;
};

// The column prefix of an item in table Rank ("Wave80" .. "RevPk").
QString RankItemColumnPrefix(int item);

// The program-wide table.
RankThresholdTable& TheRankThresholds();

// Only when the database has CriterionHistory. Reads the points (RevPk only in system model 1
// with temporary-stop checking), DefaultCriterionID, and then TensuHaibun01, TensuHaibun02 and
// TaniKyori of `config` from the settings. A Null point stops the reading there.
void ReadRankThresholds(RankThresholdTable& table, DbConnection& db, GlobalConfig& config);
