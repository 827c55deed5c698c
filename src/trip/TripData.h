#pragma once
// The analysis program's in-memory trip: one header, one day page per calendar day with its
// per-second arrays, the retained recorder events and the roll calls.
//
// Every array here is used from index 1: element 0 exists and stays empty, so an emptied
// array holds element 0 alone and its upper bound (Ubound) is size() - 1. Sample k of a page
// is the moment PageStart + (k - 1) seconds; the second after a page's last sample is sample 1
// of the next page.
#include "core/EventNames.h"
#include "core/TenkoAnswer.h"
#include <QDateTime>
#include <QString>
#include <array>
#include <vector>

// 1899-12-30 00:00:00: a cleared date, and the day a time of day alone is counted on.
QDateTime DayZero();

// Seconds between two moments read as wall-clock times, free of any time-zone shift.
qint64 WallSecondsBetween(const QDateTime& from, const QDateTime& to);

template <class T>
inline qsizetype Ubound(const std::vector<T>& v)
{
    return qsizetype(v.size()) - 1;
}

// An array holding element 0 alone.
template <class T>
inline std::vector<T> EmptyArray()
{
    return std::vector<T>(1);
}

struct TripDriver {
    qint32 DriverID = 0;
    qint32 BelongID = 0;
    QString BelongName;
    QString DriverName;
};

struct GeneralData {
    qint32 ID = 0;
    qint32 TruckID = 0;
    qint32 TruckNo = 0;
    QString RegNumber;
    std::array<TripDriver, 2> Drivers;
    QDateTime Date = DayZero();
    QDateTime StartTime = DayZero();
    QDateTime EndTime = DayZero();
    QDateTime InputDate = DayZero();
    double DepreciationRate = 0;
    bool IsBusinessBike = false;
    qint32 DrvTime = 0;       // seconds
    qint32 Waiting = 0;       // seconds
    // Seconds of the trip without a record (a hole in the card), neither driving nor stop; not a
    // column: what the registered stop time leaves out of the span.
    qint32 UnrecordedTime = 0;
    qint32 IdlingTime = 0;    // seconds
    float Distance = 0;
    float AccFlow = 0;
    qint32 MaxSpeed = 0;
    qint32 MaxRev = 0;
    float Idling = 0;
    float Mileage = 0;
    float WaveLikeHighCnt = 0;
    float WaveLikeLowCnt = 0;
    double AccumRevo = 0;
    double AccFlowWhileIdle = 0;
    double EmptyLoadDist = 0;
    double EnergyLossHigh = 0;
    double EnergyLossLow = 0;
    double LowDist = 0;
    double HighDist = 0;
    double LowAccFlow = 0;
    double HighAccFlow = 0;
    double AccumRevoEx = 0;
    qint32 PtoIdlTime = 0;    // seconds
    double FlowWhileIdlPto = 0;
    double WindingFromGsensor = 0;
    // [0] whole trip from 20 km/h up, [1]..[4] the bands 20-40 .. 80-, [5] below 20;
    // a negative entry has no valid value.
    std::array<double, 6> BandWaveIndex{};
    double AvgMileage = 0;    // holds the wave loss of the band below 20 km/h
    double EnergyLoss20 = 0;
    double EnergyLoss40 = 0;
    double EnergyLoss60 = 0;
    double EnergyLoss80 = 0;
    double Dist0 = 0;
    double Dist20 = 0;
    double Dist40 = 0;
    double Dist60 = 0;
    double Dist80 = 0;
    std::array<double, 5> WaveDistance{};   // band order of Dist0 .. Dist80
    double VehicleMeanMileage = 0;
    std::array<QString, 6> OptionNames;
    qint16 Acceleration = 0;
    qint16 Deceleration = 0;
    qint32 LtRtFromGsensor = 0;
    qint32 CntStart = 0;
    qint32 CntLowSpdOv = 0;
    qint32 CntHighSpdOv = 0;
    qint32 CntIdling = 0;
    qint32 LockFlag = 0;      // 3 or less: older column layout; below 3: recalculate on open
    qint32 MileageFlg = 0;
    qint32 flgOrvane = 0;     // 0 card, 1 Orvane card, 90 verification, 100+ GPS logger
    double PreLowLimit = 0;
    double PreLowReset = 0;
    double PreHighLimit = 0;
    double PreHighReset = 0;
    double PreStart = 0;
    double PreAcc = 0;
    double PreDec = 0;
    double PreDeadZone = 0;
    double PreMaxG = 0;
    double PreSteering = 0;
    std::array<double, 3> LatitudeRange{};    // centre, minimum, maximum as D.MMSSss
    std::array<double, 3> LongitudeRange{};
    qint32 CurrentPage = 0;
    qint32 PageStartSecond = 0;
    bool ShowGBaseline = false;
    qint32 FirstDrawIndex = 0;
    qint32 LastDrawIndex = 0;
    qint32 HiFreqOpAcc = 0;
    qint32 HiFreqOpDec = 0;
};

// What naming a trip's events needs of the trip: its drivers, option-button names and model.
EventNameContext EventNameContextOf(const GeneralData& trip);

struct OpDataPage {
    QDateTime PageStart = DayZero();
    QDateTime PageEnd = DayZero();
    std::vector<double> IdealSpeed = EmptyArray<double>();
    std::vector<quint8> Speed = EmptyArray<quint8>();
    std::vector<quint8> Revolution = EmptyArray<quint8>();
    std::vector<qint16> Distance = EmptyArray<qint16>();        // see DistanceEveryTenSeconds
    std::vector<qint32> DistanceTotal = EmptyArray<qint32>();   // filled by FillDistanceTotal
    std::vector<qint32> AccFlow = EmptyArray<qint32>();
    std::vector<qint32> Latitude = EmptyArray<qint32>();
    std::vector<qint32> Longitude = EmptyArray<qint32>();
    std::vector<qint16> Direction = EmptyArray<qint16>();
    std::vector<qint16> Temp1 = EmptyArray<qint16>();
    std::vector<qint16> Temp2 = EmptyArray<qint16>();
    std::vector<qint16> Temp3 = EmptyArray<qint16>();
    std::vector<qint16> Temp4 = EmptyArray<qint16>();
    std::vector<qint16> GSenX = EmptyArray<qint16>();
    std::vector<qint16> GSenY = EmptyArray<qint16>();
    std::vector<qint16> GSenZ = EmptyArray<qint16>();
    std::vector<qint16> Mileage = EmptyArray<qint16>();
    std::vector<quint8> RoadStrip = EmptyArray<quint8>();
    std::vector<quint8> DriverStrip = EmptyArray<quint8>();
    std::vector<quint8> LoadRateStrip = EmptyArray<quint8>();
    std::vector<quint8> PtoStrip = EmptyArray<quint8>();
    std::vector<quint8> RestStrip = EmptyArray<quint8>();
    std::vector<quint8> WaitStrip = EmptyArray<quint8>();
    std::vector<quint8> FerryStrip = EmptyArray<quint8>();
    std::vector<quint8> LoadingStrip = EmptyArray<quint8>();
    std::vector<quint8> UnloadingStrip = EmptyArray<quint8>();
    std::vector<quint8> LoadUnloadStrip = EmptyArray<quint8>();
    std::vector<float> GBaseX = EmptyArray<float>();
    std::vector<float> GBaseY = EmptyArray<float>();
    std::vector<float> GBaseZ = EmptyArray<float>();
    // The hole:: bits (shared/DaySeries.h) of each second as the import stored them; empty when
    // the page has no hole.
    std::vector<quint8> Holes;
};

struct EventData {
    qint32 SeqNo = 0;
    QDateTime Date = DayZero();
    qint32 EventNo = 0;
    qint32 DriverID = 0;
    qint32 Latitude = 0;
    qint32 Longitude = 0;
    qint32 CurrentDist = 0;
    qint32 PlaceID = 0;
    qint32 OperationID = 0;
    QString SpeedList;
    QString DiffList;
    quint8 DropMark = 0;
};

struct TenkoData {
    qint32 TenkoLogID = 0;
    qint32 TenkoID = 0;
    qint32 DriverSlot = 0;
    QDateTime RCDate = DayZero();
    qint32 Latitude = 0;
    qint32 Longitude = 0;
    qint32 EventSeqNo = 0;
    qint32 ReverseFlg = 0;
    qint32 AlclAns = 0;
    std::vector<TenkoAnswer> Answers = EmptyArray<TenkoAnswer>();
};

using OpDataPageArray = std::vector<OpDataPage>;
using EventDataArray = std::vector<EventData>;
using TenkoDataArray = std::vector<TenkoData>;

// One whole trip: the program-wide one, or a private set of a batch window.
struct TripRecords {
    GeneralData General;
    OpDataPageArray OpDataPages = EmptyArray<OpDataPage>();
    EventDataArray TripEvents = EmptyArray<EventData>();
    TenkoDataArray TenkoRecords = EmptyArray<TenkoData>();
};

// The opened trip of the analysis program.
TripRecords& TheTrip();

// What the loader takes from the configuration; a batch or a test passes its own.
struct TripLoadSettings {
    int SystemModel = 0;            // 1 GPS-logger database model
    bool HasMileage = false;
    bool HasTenko = false;
    bool UseTemporarilyStop = false;
    quint8 MileConvert = 0;         // 1: speeds in miles per hour
    // The values of the program-wide configuration.
    static TripLoadSettings FromConfig();
};

// The default name of option input i (0 to 5): i + 1 followed by "オプション".
QString DefaultOptionName(int i);

// Resets the four records to the cleared state: a zeroed header with the default option
// names, and element 0 alone in each array.
void ClearOpData(GeneralData& header, OpDataPageArray& pages, EventDataArray& events,
                 TenkoDataArray& rollCalls);
inline void ClearOpData(TripRecords& trip)
{
    ClearOpData(trip.General, trip.OpDataPages, trip.TripEvents, trip.TenkoRecords);
}

// True when the page's Distance holds one value per 10 seconds (Orvane card data, and card
// data in the older layout); otherwise one per second.
bool DistanceEveryTenSeconds(const GeneralData& header);
// Index into Distance of sample k (1-based) under that rule; not clamped.
inline qsizetype DistanceIndexOf(const GeneralData& header, qsizetype k)
{
    return DistanceEveryTenSeconds(header) ? (k - 1) / 10 + 1 : k;
}
