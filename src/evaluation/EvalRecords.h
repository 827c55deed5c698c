#pragma once
// Records of the driving evaluation: the trips, criteria templates and drivers of a period
// as the readers give them, and the engine's aggregate and templates in use.
// Floats are single precision by design: the scores are compared with the stored figures.
#include <QDateTime>
#include <QString>
#include <QVector>
#include <array>

// One trip as seen by one of its drivers (a two-driver trip gives two records).
struct EvalTripRecord {
    qint32 ID = 0;
    QDateTime StartTime;
    QDateTime EndTime;
    qint32 TruckID = 0;
    qint32 WeightClass = 0;   // 0 not set, 1 .. 5; anything above 5 reads as 0
    QString RegNumber;
    QString TemplateName;     // upper case
    qint32 DriverID = 0;
    QString DriverName;
    bool Retired = false;
    qint32 BelongID = 0;
    QString BelongName;
    float EnergyLossLow = 0;
    float EnergyLossHigh = 0;
    qint32 MaxRev = 0;
    float Distance = 0;
    float LowDist = 0;
    float HighDist = 0;
    float EnergyLossSum = 0;
    float EnergyLoss20 = 0;
    float EnergyLoss40 = 0;
    float EnergyLoss60 = 0;
    float EnergyLoss80 = 0;
    float DistSum = 0;
    float Dist20 = 0;
    float Dist40 = 0;
    float Dist60 = 0;
    float Dist80 = 0;
    qint32 HiFreqOpAcc = 0;   // temporary stops judged OK (with stop checking)
    qint32 HiFreqOpDec = 0;   // ... and NG
    float Acceleration = 0;
    float Deceleration = 0;
    float AccDecSum = 0;
    float Waiting = 0;        // seconds
    qint32 IdlingTime = 0;
    qint32 PtoIdlTime = 0;
    float IdlingSeconds = 0;
    float AccFlow = 0;
    float AccFlowWhileIdle = 0;
    float FlowWhileIdlPto = 0;
    float AccumRevoEx = 0;
    qint32 MileageFlg = 0;
    qint32 flgOrvane = 0;
    qint32 CntStart = 0;
    qint32 CntLowSpdOv = 0;
    qint32 CntHighSpdOv = 0;
    qint32 CntIdling = 0;
    std::array<float, 11> CruisingLow{};
    std::array<float, 15> CruisingHigh{};
    std::array<float, 12> RevValueLow{};
    std::array<float, 12> RevValueHigh{};
    std::array<float, 12> PeakOfRev{};
    bool IsBike = false;
};

// One criteria template as read (names upper case; a name may occur more than once).
struct EvalCriterion {
    QString Name;
    std::array<float, 11> SpdLo{};
    std::array<float, 15> SpdHi{};
    std::array<float, 12> RevLo{};
    std::array<float, 12> RevHi{};
    std::array<float, 12> RevPk{};
    float Mil0 = 0;
    float Mil100 = 0;
    float Revex0 = 0;
    float Revex100 = 0;
    float AveMileage = 0;
    float Wave20Value0 = 0;
    float Wave20Value100 = 0;
    float Wave40Value0 = 0;
    float Wave40Value100 = 0;
    float Wave60Value0 = 0;
    float Wave60Value100 = 0;
    float Wave80Value0 = 0;
    float Wave80Value100 = 0;
    float WaveValue0 = 0;
    float WaveValue100 = 0;
    float AcDeValue0 = 0;
    float AcDeValue100 = 0;
    float AcDeDistValue0 = 0;
    float AcDeDistValue100 = 0;
    float IdlValue0 = 0;
    float IdlValue100 = 0;
    qint16 IdlCut = 0;
    float TmpStopValue100 = 0;
    float TmpStopValue0 = 0;
    std::array<float, 11> SpdLoWeight{};
    std::array<float, 15> SpdHiWeight{};
};

struct EvalDriver {
    qint32 DriverID = 0;
    QString DriverName;
    qint32 BelongID = 0;
    QString BelongName;
    bool Retired = false;
    qint32 TripCount = 0;
};

// One template in use during a run (the values a criterion gives it, and how many trips use
// it); the list starts with one free entry.
struct EvalTemplate : EvalCriterion {
    qint32 UseCount = 0;
};

struct EvalItemResult {
    float Score = 0;
    QString GradeText;
    float PeriodNum = 0;
    float PeriodDen = 0;
    float DayNum = 0;
    float DayDen = 0;
};

// The scored items, in their order inside EvalAggregate::Items.
enum class EvalItem : int {
    Total = 0,
    Wave,
    AcDe,
    SpeedGeneral,
    SpeedHighway,
    Idling,
    RevPeak,
    RevGeneral,
    RevHighway,
    Mileage,
    Revex,
    TmpStop,
    Count
};

struct EvalAggregate {
    qint32 Key = -1;
    std::array<EvalItemResult, static_cast<int>(EvalItem::Count)> Items;
    std::array<float, 31> DayTotal{};
    std::array<bool, 31> DayEvaluated{};
    qint32 DayHiFreqOpAcc = 0;
    qint32 DayHiFreqOpDec = 0;
    QDateTime FirstDay;
    QDateTime LastDay;
    QVector<EvalTemplate> Templates{EvalTemplate{}};
    qint32 TemplateIndex = 0;
    bool IsBike = false;

    EvalItemResult& item(EvalItem i) { return Items[static_cast<int>(i)]; }
    const EvalItemResult& item(EvalItem i) const { return Items[static_cast<int>(i)]; }
};

// One entry of the item table: the score thresholds and the grade thresholds.
struct EvalItemCriterion {
    float Value100 = 0;
    float Value0 = 0;
    float Dist100 = 0;
    float Dist0 = 0;
    float Ex = 0;
    float A = 0;
    float B = 0;
    float C = 0;
};

struct EvaluationItemTable {
    EvalItemCriterion Wave;
    EvalItemCriterion AcDe;
    EvalItemCriterion Idling;
    EvalItemCriterion TmpStop;
    EvalItemCriterion Mileage;
    EvalItemCriterion Revex;
    EvalItemCriterion Total;
};
