#pragma once
// Finishing of the operations of a GPS-logger import once all are sampled: the speed trace is
// cleaned (short blips, single-second peaks, gaps without heading) and passed through the GPS
// wave calculation, then the pages' distance counter and the operation's distance are summed.
// Also the button presses logged between operations, moved to the nearest operation boundary,
// and the ReadOpData step for data kind 100 that runs everything.
#include "core/Places.h"
#include "server/readers/GpsSampling.h"

#include <vector>

struct ServerConfig;

// The server's place lists the logger steps use (delivery-results places for event place IDs,
// non-evaluation places for the wave dead zone); the server sets them once per import.
struct GpsLoggerPlaces {
    const PlaceList* Delivery = nullptr;
    const PlaceList* NonEval = nullptr;
    const PlaceList* All = nullptr;
};
void SetGpsLoggerPlaces(const GpsLoggerPlaces& places);
const GpsLoggerPlaces& CurrentGpsLoggerPlaces();

void RemoveSpeedBlips(std::vector<double>& speeds);
void FlattenSpeedPeaks(std::vector<double>& speeds, const std::vector<int16_t>& headings);
void BridgeHeadingGaps(std::vector<double>& speeds, const std::vector<int16_t>& headings);

void CalcGpsWave(ReadRequest& request, const ServerConfig& config, int opIndex, SamplePages& pages);
// Running sum of Speed / 360 over the seconds with a heading and a speed; the pages keep it as
// a 16-bit counter (modulo 65,536, read unsigned), the operation as the whole sum (0.1 km).
void CalcGpsDayDistance(ReadRequest& request, int opIndex, SamplePages& pages);
// "GPSLogBefore.CSV" / "GPSLogAfter.CSV" in `folder` (beside the server log).
void WriteGpsLog(const QString& path, const ReadRequest& request, int opIndex, const Track& track);

bool ReadMtkData(ReadRequest& request, const ServerConfig& config, SamplePages& pages, EventItems& events,
                 QString& message, int& noData);
bool ReadGpsLoggerData(ReadRequest& request, const ServerConfig& config, SamplePages& pages,
                       EventItems& events, QString& message, int& noData);
