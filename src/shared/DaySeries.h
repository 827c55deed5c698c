#pragma once
// Per-second statistics over plain series, shared by the import server (which feeds its SamplePage
// records) and the analysis program's recalculation (which feeds its own day pages): one
// implementation, so a recalculated trip keeps the figures it was imported with.
//
// A day is a list of PageSeries, pages in time order without gaps: sample 1 of page p + 1 follows
// the last sample of page p. Every series is indexed like the records, from 1 (element 0 unused);
// a series shorter than Speed simply ends early (data kinds without it have one element).
#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The channels a second of a page has a hole in (unknown: a file cut, missing or a damaged
// record), as bits. Stored with a card trip's page (OpData.Holes, one byte a second, NULL when
// the page has none) so that the analysis program's recalculation sees the holes the import saw.
namespace hole {
constexpr uint8_t Speed = 1;    // the one-second speeds and revolutions
constexpr uint8_t Events = 2;   // after a cut event file's last whole line: its states are unknown
constexpr uint8_t Revolution = 4;   // the engine speed alone (stored as 0): its speed is recorded
} // namespace hole

// The load level of a second whose load state is unknown: neither empty nor loaded.
constexpr uint8_t kLoadUnknown = 0xFF;

struct PageSeries {
    int64_t Start = 0;                      // wall seconds of sample 1
    std::span<const uint8_t> Speed;         // km/h
    std::span<const uint8_t> Revolution;    // units of 14 rpm
    std::span<const int16_t> Distance;      // 16-bit counter of 0.1 km, read unsigned
    std::span<const int16_t> Direction;     // 0.1 degree; 3600 and up (or negative): no heading
    std::span<const int32_t> AccFlow;       // 1/1000 litre, cumulative
    std::span<const uint8_t> Expressway;    // state strips, non-zero = on
    std::span<const uint8_t> Load;          // load level, 0 = empty
    std::span<const uint8_t> Pto;
    std::span<const uint8_t> Waiting;
    std::span<const uint8_t> Loading;
    std::span<const uint8_t> Unloading;
    std::span<const uint8_t> LoadUnload;
    std::span<const uint8_t> Holes;         // hole:: bits a second; empty when the page has none

    int seconds() const { return Speed.empty() ? 0 : int(Speed.size()) - 1; }
    // Whether the speeds of second i are unknown.
    bool speedUnknown(int i) const {
        return i >= 1 && size_t(i) < Holes.size() && (Holes[size_t(i)] & hole::Speed) != 0;
    }
    // Whether the engine speed of second i is unknown while its speed is recorded.
    bool revolutionUnknown(int i) const {
        return i >= 1 && size_t(i) < Holes.size() && (Holes[size_t(i)] & hole::Revolution) != 0;
    }
};

// ---- Speed and engine-speed statistics -----------------------------------------------------

// Bin of the speed distribution: 0..10 ordinary roads (Low10 .. Low100, Low100Over), 11..25
// expressway (High10 .. High140, High140Over); limits 10, 20, ... or 2 km/h lower with spdDist8.
int SpeedBin(int speed, bool expressway, bool spdDist8);
// Bin of the engine-speed distribution of one road set: 0..10 below 500, 700 .. 2500 rpm, 11 above.
int RevBin(int revolution);

struct SpeedSettings {
    bool DistancePerTenSeconds = false;   // one counter value per 10 seconds (slot i \ 10 + 1)
    bool Gps = false;                     // seconds without heading count for distance only; all
                                          // speeds in the expressway set
    bool SpdDist8 = false;                // effective shifted speed bins
};

struct PageSpeed {
    int32_t FirstDistCount = 0;
    int32_t LastDistCount = 0;
    int32_t DrvTime = 0;
};

struct SpeedResult {
    int64_t DistanceCount = 0;   // unwrapped counter at the last sample, 0.1 km
    int32_t DrvTime = 0;
    int32_t MaxSpeed = 0;
    int32_t MaxRevolution = 0;   // units of 14 rpm
    int32_t MaxHigh = 0;         // highest expressway speed
    int32_t MaxLow = 0;          // highest ordinary-road speed
    int64_t LowDistCount = 0;    // 0.1 km between consecutive ordinary-road samples
    double LowFlow = 0;          // 1/1000 litre between consecutive ordinary-road samples
    int64_t EmptyDistCount = 0;  // 0.1 km driven empty
    bool ExpresswaySeen = false;
    std::array<int32_t, 26> CruisingSpeed{};
    std::array<std::array<int32_t, 12>, 2> RevValue{};
    std::vector<PageSpeed> Pages;
};

// Distance from the wrapping counter, driving time, maxima, road and load split, and the two
// distributions (seconds of 3 km/h and more), in one walk.
SpeedResult WalkSpeeds(std::span<const PageSeries> pages, const SpeedSettings& settings);

// ---- Idling ------------------------------------------------------------------------------

struct IdlingSettings {
    int32_t IdleStartSeconds = 300;   // spans must be strictly longer (minutes x 60, in 32 bits)
    // GPS logger: the engine runs while Direction is a heading (0..3599); the marks of the import
    // (3600, 9999) and of the analysis program's track clean-up (negative, 10000 and above) do not.
    bool EngineByDirection = false;
};

struct PageIdling {
    int32_t IdlingTime = 0;
    int64_t AccFlowWhileIdle = 0;     // 1/1000 litre
    int32_t PtoIdlTime = 0;
    int64_t FlowWhileIdlPto = 0;
    int32_t WorkIdlTime = 0;
    int64_t FlowWhileIdlWork = 0;
};

struct IdlingResult {
    int64_t IdlingTime = 0;           // seconds of credited spans
    int64_t AccFlowWhileIdle = 0;     // 1/1000 litre
    int32_t CntIdling = 0;
    int64_t PtoIdlTime = 0;
    int64_t FlowWhileIdlPto = 0;
    int64_t WorkIdleSeconds = 0;
    std::vector<PageIdling> Pages;    // one per page of the day, in order
};

// Standing seconds with the engine running, split into all, PTO and work idling; a span counts
// when it is longer than the threshold (its first second is not counted, its closing second is).
// The page holding a span's closing second gets the seconds counted on it, the page before it the
// rest. Throws std::out_of_range when a strip the walk reads is shorter than Speed.
IdlingResult CountIdling(std::span<const PageSeries> pages, const IdlingSettings& settings);

// The idling rate in percent, rounded to 3 decimals with ties to even; nullopt-like false when
// waiting is not above 0 (the caller keeps its value).
bool IdlingRate(int64_t idlingTime, int64_t ptoIdlTime, int64_t workIdleSeconds, bool excludeWork,
                int64_t waiting, float& rate);

// ---- Engine revolutions per kilometre ----------------------------------------------------

struct RevSettings {
    int32_t ARFlag = 0;       // congestion detection on when not 0
    int32_t ARSpeed = 20;     // km/h
    int32_t ARTime = 300;     // seconds
    int32_t AROver = 30;      // seconds
    int32_t Enginebrake = 0;  // engine-brake detection (only with ARFlag)
};

struct RevSums {
    double AccumRevo = 0;         // sum of Revolution values
    double AccumRevoEx = 0;       // the same, only seconds at 3 km/h or more
    double ExcludedSpeedSum = 0;  // km/h of the seconds left out for congestion and engine braking
};

RevSums SumRevolutions(std::span<const PageSeries> pages, const RevSettings& settings);

// Revolutions per km from the sums and the day's distance (km). The left-out distance is the
// excluded speed sum / 3600 (km/h over seconds gives km).
void RevolutionsPerKm(const RevSums& sums, double distanceKm, double& accumRevo, double& accumRevoEx);

// ---- Sudden acceleration and deceleration ------------------------------------------------

struct AccDecSettings {
    int32_t DeadZone = 15;
    int32_t Limit = 30;
    int32_t UnitTime = 2;
    bool Gps = false;                 // direction test and joining of runs
    int32_t MaxValidDirection = 3599; // GPS: a heading outside 0..this skips the comparison
};

struct AccDecHit {
    int Page = 0;          // index into the page list given
    int Second = 0;        // sample index on that page
    int64_t Time = 0;      // wall seconds of the latest hit
    int32_t EventNo = 0;   // 65 or 66
    int32_t CurrentDist = 0;   // reference speed of the first hit
    int32_t PlaceID = 0;       // seconds from that reference second to Time
    int32_t OperationID = 0;   // speed at Time minus CurrentDist
    int32_t Hits = 1;          // seconds joined into this entry
    std::vector<int32_t> RefSpeeds;   // reference speed of every joined hit, in hit order
    std::vector<int32_t> Changes;     // speed change of every joined hit
};

struct AccDecResult {
    int32_t Acceleration = 0;   // card data: hit seconds; GPS: runs
    int32_t Deceleration = 0;
    std::vector<AccDecHit> Entries;   // card data: one per hit; GPS: one per run of joined hits
};

// True when a new hit of `kind` at `moment` (wall seconds) joins `last`: the same kind, at most
// UnitTime seconds later. An empty entry (EventNo 0) never joins a hit.
bool IsAccDecContinuation(const AccDecHit& last, int32_t kind, int64_t moment, const AccDecSettings& settings);

// A change is looked for only between two seconds with nothing unknown from one to the other:
// an acceleration never crosses a hole in the speeds.
AccDecResult FindAccDec(std::span<const PageSeries> pages, const AccDecSettings& settings);
