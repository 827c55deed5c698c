#pragma once
// The import server's in-memory trip: one "read" request (ReadRequest) with its operation days,
// and the lists that travel beside it from reader to reader (day pages, events, roll calls,
// collection and disposal results, data-check warnings). Readers fill them, the statistics
// complete the operation days and the registration writes them.
//
// Index conventions that every user relies on:
//  - ReadRequest::Ops is 0-based; a fresh request holds exactly one zeroed day.
//  - The pages, events, roll-call, collection, disposal and warning lists and MonthCosts are
//    used from index 1; element 0 exists and stays empty. An empty list has size 1 (upper bound 0).
//  - Every per-second or per-10-second array of a SamplePage has n + 1 elements and is used from
//    index 1; element 0 stays 0. An unallocated array has exactly one element.
//
// Times are wall-clock local times (the recorder's and the office's clock). They are held as
// UTC QDateTimes so that no daylight-saving rule can shift or skip a second;
// build them with WallTime() and never convert them with toLocalTime().
#include "core/TenkoAnswer.h"
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

struct ServerConfig;

// ---- Time helpers --------------------------------------------------------------------------

QDateTime WallTime(const QDate& date, const QTime& time = QTime(0, 0));
QDateTime WallTime(int y, int mo, int d, int h = 0, int mi = 0, int s = 0);
// 1899-12-30 00:00:00, the zero of the system's date encoding.
QDateTime ZeroDate();
// 1900-01-01 00:00:01, what the system stores for "no time".
QDateTime NoDate();
// Whole seconds of a wall time on a linear scale (fast arithmetic in the readers' loops).
inline int64_t WallSeconds(const QDateTime& t) { return t.toSecsSinceEpoch(); }
QDateTime FromWallSeconds(int64_t seconds);
// The current local time as a wall time, truncated to the second.
QDateTime CurrentWallTime();

// ---- Records ---------------------------------------------------------------------------------

struct ImportDriver {
    int32_t DriverID = 0;     // 0 or below: empty slot, skipped by every writer
    int32_t BelongID = 0;
    QString Name;             // empty without master row; "未登録" when the row's name is empty
    int32_t RatioCode = 0;
    int32_t Ratio1 = 0;
    int32_t Ratio2 = 0;
    int32_t Nittou = 0;
};

struct MonthCost {
    QDateTime VDate;          // first day of the month
    double Quantity2 = 0;
    qint64 Cost2 = 0;         // yen; summed in 64 bits, as the passages' tolls are
    bool Exists = false;      // a TruckCostJisseki row was found for the month
    // The stored figures as read with the header; what the import adds is the difference, added
    // to what is stored when it registers.
    double StoredQuantity2 = 0;
    int32_t StoredCost2 = 0;
};

// The values of the vehicle's evaluation template (columns of Criterion and CriterionG).
struct CriterionValues {
    QString CriterionID;                 // history name: last update as "yymmdd", "_", template ID
    std::array<float, 11> SpdLo{};       // SpdLo0, SpdLo10 … SpdLo100
    std::array<float, 15> SpdHi{};       // SpdHi0, SpdHi10 … SpdHi140
    std::array<float, 12> RevLo{};       // RevLo0, RevLo500, RevLo700 … RevLo2500
    std::array<float, 12> RevHi{};       // RevHi0 … RevHi2500
    std::array<float, 12> RevPk{};       // RevPk0 … RevPk2500
    std::array<float, 11> x{};           // x_le_05, x_le_10 … x_le_50, x_gt_50
    std::array<float, 11> y{};           // y_le_05 … y_gt_50
    float Mil0 = 0, Mil100 = 0, Revex0 = 0, Revex100 = 0, AveMileage = 0;
    float Wave20Value0 = 0, Wave20Value100 = 0, Wave40Value0 = 0, Wave40Value100 = 0;
    float Wave60Value0 = 0, Wave60Value100 = 0, Wave80Value0 = 0, Wave80Value100 = 0;
    float WaveValue0 = 0, WaveValue100 = 0, AcDeValue0 = 0, AcDeValue100 = 0;
    float AcDeDistValue0 = 0, AcDeDistValue100 = 0, IdlValue0 = 0, IdlValue100 = 0;
    int16_t IdlCut = 0;
};

// Column names of the per-band criterion values, in the order of the arrays above.
const std::array<QString, 11>& SpdLoColumns();
const std::array<QString, 15>& SpdHiColumns();
// "RevLo", "RevHi" or "RevPk" followed by 0, 500, 700 … 2500.
std::array<QString, 12> RevColumns(const QString& prefix);
// "x" or "y" followed by _le_05 … _le_50, _gt_50.
std::array<QString, 11> GBandColumns(const QString& axis);

// Seconds per driver; each written to the DriversTime column of the same name.
struct DriverWorkTime {
    int32_t TotalOpTime = 0;
    int32_t WorkTime = 0;
    int32_t DriveTime = 0;
    int32_t OperateTime = 0;
    int32_t FerryTime = 0;
    int32_t WaitingTime = 0;
    int32_t RecessTime = 0;
    int32_t OthersTime = 0;
    int32_t MaintTime = 0;
    int32_t MidNightTime = 0;
};

// One operation to register: one General row with its child rows.
struct OperationDay {
    int32_t GeneralID = 0;
    QDateTime Date;           // date part of EndTime, at midnight
    QDateTime StartTime;
    QDateTime EndTime;
    int32_t DayCount = 0;     // number of day pages
    int32_t DrvTime = 0;
    int32_t Waiting = 0;
    int32_t IdlingTime = 0;
    float Distance = 0;       // tenths of a km from the readers, km after the speed statistics
    float AccFlow = 0;        // 1/1000 litre from the readers, litres after the speed statistics
    int32_t MaxSpeed = 0;
    int32_t MaxRev = 0;
    float Idling = 0;
    float Mileage = 0;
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
    int32_t PtoIdlTime = 0;
    double FlowWhileIdlPto = 0;
    double WindingFromGsensor = 0;
    std::array<double, 6> WaveFactors{};   // 1..4 bands 20-40, 40-60, 60-80, 80+; 5 below 20
    double Dist0 = 0, Dist20 = 0, Dist40 = 0, Dist60 = 0, Dist80 = 0;
    int16_t Acceleration = 0;
    int16_t Deceleration = 0;
    int32_t LtRtFromGsensor = 0;
    int32_t CntStart = 0;
    int32_t CntLowSpdOv = 0;
    int32_t CntHighSpdOv = 0;
    int32_t CntIdling = 0;
    std::array<int32_t, 26> CruisingSpeed{};
    std::array<std::array<int32_t, 12>, 2> RevValue{};   // [0] Low…, [1] High…
    std::array<int32_t, 12> PeakOfRev{};
    std::array<std::array<int32_t, 11>, 3> GSensorAV{};  // x, y, z
    std::array<DriverWorkTime, 2> DriverTimes{};
    int32_t FirstPage = 0;
    int32_t LastPage = 0;
    int32_t FirstPoint = 0;
    int32_t LastPoint = 0;
    int32_t HiFreqOpAcc = 0;
    int32_t HiFreqOpDec = 0;
};

// One calendar day of one operation: one OpData row and one OpDataSub row.
// Arrays hold n + 1 elements (element 0 unused); arrays a data kind lacks hold one element.
struct SamplePage {
    QDateTime RecStart;
    QDateTime RecEnd;
    std::vector<uint8_t> Speed;
    std::vector<uint8_t> Revolution;
    std::vector<int16_t> Distance;     // 16-bit counter of 0.1 km; read it as uint16_t, it wraps
    std::vector<int32_t> AccFlow;
    std::vector<int32_t> Latitude;
    std::vector<int32_t> Longitude;
    std::vector<int16_t> Direction;
    std::vector<int16_t> Temp1, Temp2, Temp3, Temp4;
    std::vector<int16_t> GSenX, GSenY, GSenZ;
    std::vector<int16_t> Mileage;
    std::vector<float> GBaselineX, GBaselineY, GBaselineZ;
    std::vector<uint8_t> ExpresswayStrip, DriverStrip, LoadStrip, PtoStrip, RestStrip,
        WaitingStrip, FerryStrip, LoadingStrip, UnloadingStrip, LoadUnloadStrip;
    // What the speed channel (a card's one-second records, verification records, logger samples)
    // tells of each second: a Cover value (see below). In memory only.
    std::vector<uint8_t> Coverage;
    // Card data: the hole:: bits (shared/DaySeries.h) of each second, from 1; empty when the page
    // has no hole. Stored with the page, so the recalculation sees what the import saw.
    std::vector<uint8_t> Holes;
    // Card data: 1 for a second whose engine speed is unknown while its speed is recorded (no
    // reading, or none while the vehicle rolls with the engine seen turning); empty when none.
    // Its Revolution is 0. In memory only: MarkHoles folds it into Holes.
    std::vector<uint8_t> RevolutionUnknown;
    int32_t FirstDistCount = 0;
    int32_t LastDistCount = 0;
    int32_t DrvTime = 0;
    int32_t Waiting = 0;
    float PageDistance = 0;
    float PageAccFlow = 0;
    int32_t IdlingTime = 0;
    float AccFlowWhileIdle = 0;
    int32_t PtoIdlTime = 0;
    float FlowWhileIdlPto = 0;
    int32_t WorkIdlTime = 0;
    float FlowWhileIdlWork = 0;
    int32_t PageLatitude = 0;
    int32_t PageLongitude = 0;
    QString Location;

    // Number of seconds of the page (upper bound of its per-second arrays).
    int seconds() const { return int(Speed.size()) - 1; }
    // The strip of a StateStripKind (25, 4, 19, 27, 8, 10, 12, 14, 16, 18); nullptr for others.
    std::vector<uint8_t>* strip(int kind);
};

// What a channel tells of one second of a page: the one model of coverage that every figure
// reads (speed, idling and standing figures, work times, state strips, derived events, distance,
// fuel). A second is
//  - recorded: the channel holds a record of it;
//  - the recorder off: a sound card holds no record between two sound records (or before the
//    first, after the last): the vehicle stood with the engine off. Known: no speed, no
//    revolutions, no fuel, no distance; standing time, neither driving nor idling;
//  - unknown: a hole (a file cut, missing or empty, a damaged record). What the channel would
//    have said is not known: neither driving nor standing, and nothing crosses it.
// The event channel's states follow the event file alone (ReadRequest::EventFileEnd): a hole
// in the speeds does not end a rest the events hold, nor does the recorder off.
namespace cover {
constexpr uint8_t Unknown = 0;
constexpr uint8_t Recorded = 1;
constexpr uint8_t RecorderOff = 2;
} // namespace cover

// Whether second `second` (from 1) of the page holds a record of its speed channel.
inline bool HasRecord(const SamplePage& page, int second)
{
    return second >= 1 && size_t(second) < page.Coverage.size() && page.Coverage[size_t(second)] == cover::Recorded;
}

// Whether second `second` (from 1) of the page is a hole in its speed channel (unknown).
inline bool InHole(const SamplePage& page, int second)
{
    return second >= 1 && size_t(second) < page.Coverage.size() && page.Coverage[size_t(second)] == cover::Unknown;
}

struct EventItem {
    int32_t DayIndex = 0;     // index into Ops
    QDateTime Date;
    int32_t EventNo = 0;
    int32_t DriverID = 0;
    int32_t Latitude = 0;
    int32_t Longitude = 0;
    int32_t CurrentDist = 0;
    int32_t PlaceID = 0;
    int32_t OperationID = 0;
    uint8_t Discard = 0;
};

struct CallItem {
    int32_t TenkoID = 0;
    int32_t DriverID = 0;
    QDateTime RCDate;
    int32_t Latitude = 0;
    int32_t Longitude = 0;
    int32_t EventSeqNo = 0;
    int32_t ReverseFlg = 0;
    int32_t AlclAns = 0;
    std::vector<TenkoAnswer> Answers{1};   // from index 1
};

struct CollectItem {
    int32_t SeqNo = 0;
    int32_t PlaceID = 0;
    int32_t HinmokuID = 0;
    float Value = 0;
    int16_t VFlg = 0;
    int16_t MFlg = 0;
    QDateTime StTime;
    QDateTime EdTime;
};

struct DisposalItem {
    int32_t Latitude = 0;
    int32_t Longitude = 0;
    int16_t Houkou = 0;
    float Value = 0;
    QDateTime StTime;
    QDateTime EdTime;
};

struct AlldataWarnItem {
    int32_t Warning = 0;      // code
    int32_t Sensor = 0;       // page or file number concerned
    QDateTime OcDate;
    QString Latitude;         // "N" + degree-minute-second text, or empty
    QString Longitude;        // "E" + degree-minute-second text, or empty
    QString Place;
    float WarnValue = 0;
};

struct ReadRequest {
    QString Folder;
    int32_t TruckID = 0;
    int32_t TruckNo = 0;
    QString RegNumber;
    int32_t BelongID = 0;
    std::array<ImportDriver, 2> Drivers{};
    QDateTime ImportTime;
    std::vector<OperationDay> Ops{1};
    int32_t EtcCount = 0;
    qint64 EtcTotal = 0;      // yen, summed in 64 bits
    std::vector<MonthCost> MonthCosts{1};
    int32_t MileageFlg = 0;
    int32_t DataKind = 0;     // 0 card, 1 card of an Orvane unit, 90 verification, 100 GPS logger
    double PreLowLimit = 0, PreLowReset = 0, PreHighLimit = 0, PreHighReset = 0, PreStart = 0;
    double PreAcc = 0, PreDec = 0, PreDeadZone = 0, PreMaxG = 0, PreSteering = 0;
    QString TemplateName;
    CriterionValues Criterion;
    int32_t SID = 0;
    bool BackupFlag = true;
    // Registered already by a server that ended before the finishing steps: only those are done.
    bool FinishingOnly = false;
    // Reader state carried from one input file to the next within the request.
    int32_t LastSpeed = 0;
    std::array<int32_t, 4> LastTemps{};
    int32_t LastLatitude = 0;
    int32_t LastLongitude = 0;
    int32_t LastGSenZ = 0;
    // Card data of which a chart file was cut short or a day's file is missing: by day page
    // (from 1), the wall second after which that page holds no sound record (before the page's
    // start when none of it is sound). The chart readers take no record after it; the event,
    // toll and roll-call files are channels of their own and keep theirs. Empty when the card is
    // whole.
    std::vector<int64_t> SoundEnds;
    // The day pages without chart records across which the counters stood (non-zero by page):
    // the recorder off, like a night, not a hole. Empty when there are none.
    std::vector<uint8_t> OffPages;
    // When event.dat was cut: the time of its last whole line (the trip's start when it has
    // none). Its events end there, and so does every state they set (expressway, rest, load,
    // PTO, waiting ...): nothing of it reaches into the seconds after. Invalid when whole.
    QDateTime EventFileEnd;
    // The last second of a one-second chart record taken: the route file, written beside the
    // chart, is short when it ends well before it. Invalid when no record was taken.
    QDateTime LastChartRecord;
    // The last second of the trip a one-second chart record names, taken or not (a run of
    // records out of order was written all the same): the recorder ran up to it.
    QDateTime LastChartWritten;
    // The header's end when it lay past the last day a card holds: the operation then ends at
    // that day's end until the sample step ends it with the card's last record.
    QDateTime StatedEnd;
    // What the user is told of an import that goes on (which card file was short or missing and
    // what is registered in its place); empty when there is nothing to tell. Added to through
    // AddReaderNotice only.
    QString ReaderNotice;
    // While a reader's work may be done again (a card read a second time without what a cut
    // lost), its notices wait here ("proc:0:text") and are logged once, by FlushReaderNotices.
    bool HoldNoticeLog = false;
    QStringList HeldNoticeLog;
};

using SamplePages = std::vector<SamplePage>;
using EventItems = std::vector<EventItem>;
using CallItems = std::vector<CallItem>;
using CollectItems = std::vector<CollectItem>;
using DisposalItems = std::vector<DisposalItem>;
using AlldataWarnItems = std::vector<AlldataWarnItem>;

// The request with all its lists, as one "read" request's pipeline creates them.
struct ServerTrip {
    ReadRequest Request;
    SamplePages Pages{1};
    EventItems Events{1};
    CallItems Calls{1};
    CollectItems Collections{1};
    DisposalItems Disposals{1};
    AlldataWarnItems Warnings{1};
};

// ---- Shared procedures -------------------------------------------------------------------

// Clears the page and sizes it for day page `pageNumber` (from 1) of Ops[dayIndex], by the
// request's DataKind and MileageFlg. False after a logged error.
bool AllocateOpData(const ReadRequest& request, int dayIndex, SamplePage& page, int pageNumber);
// Every array back to its single element 0.
void ClearSamplePage(SamplePage& page);
// Copies of the events of one day, from index 1, sorted by SortDayEvents (time, then event code).
void GetDayEvents(int dayIndex, const EventItems& events, EventItems& dayEvents);
// In-place quicksort of elements first..last; the exact steps fix the order of equal keys.
void SortDayEvents(EventItems& list, int first, int last, bool ascending);
// Appends one data-check warning unless the feature is off (BreakTime < 0). A caller without
// a time passes NoDate(), without a position -1 for both.
void AddAlldataWarn(const ServerConfig& config, AlldataWarnItems& warnings, int code, int sensor,
                    float value, const QDateTime& when, int32_t latitude, int32_t longitude);
// Tells the user of an import that goes on what a reader found short: logs "proc:0:text" and
// adds the text as a line of the request's notice.
void AddReaderNotice(ReadRequest& request, const QString& proc, const QString& text);
// Logs the notices held since HoldNoticeLog was set, once each, and stops holding them.
void FlushReaderNotices(ReadRequest& request);
