#pragma once
// Ideal speed of every second of the loaded trip and the trip's wave values, through the wave
// library; in miles mode also the conversion of the loaded speeds to miles per hour.
#include "trip/TripData.h"

constexpr double kKilometresPerMile = 1.6093;

// Fills IdealSpeed of every page and the header's BandWaveIndex and WaveDistance. With
// mileConvert 1 the band edges are 20/40/60/80 mph, the header's band fields take the computed
// values and every speed of the trip is converted to miles per hour. A library failure is shown
// to the operator; the ideal speeds then stay 0 and the load goes on.
void CalcIdealSpeed(GeneralData& header, OpDataPageArray& pages, quint8 mileConvert);
