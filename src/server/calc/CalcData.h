#pragma once
// The import server's statistics of each operation day (module mdlCalcData): CalcData runs, for
// every day of the request in turn, the wave calculation and driving events, the speed figures,
// idling and maximum-speed events, revolutions per km, sudden acceleration and deceleration, the
// temporary-stop check (when switched on), the G-sensor figures, the drivers' working time and the
// day-page summary. Everything stays in the in-memory trip; the registration writes it.
//
// Each step returns False after a run-time error (an index outside a page array, a 16-bit counter
// overflow...), which it has logged as "<step>:<number>:<description>".
#include "shared/DaySeries.h"
#include "server/readers/ServerTrip.h"

#include <QString>
#include <functional>

struct ServerConfig;

// The address of a position (1/1000 minute of arc), beginning with the prefecture; empty when no
// address can be had (no map control installed).
using AddressLookup = std::function<QString(int32_t latitude, int32_t longitude)>;

// The temporary-stop check of one day (prepare the stop-check copy, then judge); False ends the
// import. Installed by the server when it offers the check; without it step 6 is skipped.
using TemporaryStopCheck = std::function<bool(ReadRequest& request, int day, SamplePages& pages, EventItems& events)>;

struct CalcEnvironment {
    AddressLookup GetAddress;
    TemporaryStopCheck TemporaryStops;
};

// Runs every step for every day. On failure sets message to "更新処理エラー" and returns false;
// on success leaves message untouched.
bool CalcData(const ServerConfig& config, ReadRequest& request, SamplePages& pages, EventItems& events,
              QString& message, const CalcEnvironment& env = {});

// The steps, each for day `day` of request.Ops.
bool CalcWave(ReadRequest& request, int day, SamplePages& pages, EventItems& events);
void AddPeakOfRevDistribution(ReadRequest& request, int day, int revolution);
bool CalcSpeed(const ServerConfig& config, ReadRequest& request, int day, SamplePages& pages);
void AddSpeedDistribution(ReadRequest& request, int day, int speed, uint8_t expressway, bool spdDist8);
void AddRevDistribution(ReadRequest& request, int day, int revolution, uint8_t expressway);
bool CalcIdling(const ServerConfig& config, ReadRequest& request, int day, SamplePages& pages, EventItems& events);
bool CalcRevEx(const ServerConfig& config, ReadRequest& request, int day, SamplePages& pages);
bool CalcAccDec(const ServerConfig& config, ReadRequest& request, int day, SamplePages& pages, EventItems& events);
bool CalcGSensor(ReadRequest& request, int day, SamplePages& pages);
// The work times are wall time between their events (the recorder off or not); the states of a
// cut event file end at its last whole line (ReadRequest::EventFileEnd).
void CalcWorkTime(const ServerConfig& config, ReadRequest& request, int day, const EventItems& dayEvents);
void SummarizePages(ReadRequest& request, int day, SamplePages& pages, const AddressLookup& getAddress);

// Helpers of the page summary.
float GetPageFuel(const std::vector<int32_t>& accFlow, int32_t previous);
QString GetPrefecture(int32_t dataKind, int pageNumber, const std::vector<int32_t>& latitude,
                      const std::vector<int32_t>& longitude, int32_t& lastLatitude, int32_t& lastLongitude,
                      const AddressLookup& getAddress);
// The prefecture of an address: its first two characters when the third is 県, 都 or 府,
// otherwise its first three.
QString PrefectureOf(const QString& address);

// Seconds of the page that are a hole in its speed channel (unknown: neither driving nor
// standing); the recorder off is standing time and not among them.
int32_t SecondsInHole(const SamplePage& page);

// The day's pages FirstPage..LastPage as series for the shared statistics.
std::vector<PageSeries> DayPageSeries(const ReadRequest& request, int day, const SamplePages& pages);
