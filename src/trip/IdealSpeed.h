#pragma once
// Ideal speed of every second of the loaded trip and the trip's wave values, through the wave
// library; in miles mode also the conversion of the loaded speeds to miles per hour.
#include "trip/TripData.h"

constexpr double kKilometresPerMile = 1.6093;

// Fills IdealSpeed of every page and the header's BandWaveIndex and WaveDistance. With
// mileConvert 1 the band edges are 20/40/60/80 mph, the header's band fields take the computed
// values and every speed of the trip is converted to miles per hour. A library failure is shown
// to the operator; the ideal speeds then stay 0 and the load goes on.
// work, when given, holds the calculation's memory; it grows as needed and is kept for the next
// call, so a caller that runs many calculations does not take the memory afresh each time.
struct IdealSpeedWork {
    std::vector<double> Series;
    std::vector<qint16> Headings;    // logger trips only
    std::vector<double> Sums;        // the wave library's work area, two per sample
};
void CalcIdealSpeed(GeneralData& header, OpDataPageArray& pages, quint8 mileConvert,
                    IdealSpeedWork* work = nullptr);

