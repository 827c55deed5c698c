#pragma once
// Wave library: the ideal speed of a speed trace, the energy lost to speed waves in each speed band,
// and the cosine transform of the speed-spectrum window. Both programs call it (the import server per
// operation day, the analysis program per loaded trip and per report trip), with the argument layout
// of the callers' wave-calculation interface, so one implementation gives the same figures
// wherever a trip is shown.
//
// How the wave calculation works
// ------------------------------
// 1. Ideal speed. The trace is cut into moving runs (maximal stretches of non-zero speed). Inside a
//    run each second gets the weighted mean of the run's speeds with the weights r^|k| (k = distance
//    in seconds, r = exp(-1 / kIdealTimeConstant)): a zero-phase exponential smoothing, computed with
//    one forward and one backward recursion and normalised by the sum of the weights that fall inside
//    the run. A mean with positive weights never exceeds the run's highest speed, equals the speed on
//    a constant stretch, and does not smear one run into the next; seconds at standstill get 0. In
//    the GPS variant only the seconds with a fix of their own (heading 0..3599, or 9999 for the
//    start ramp the callers put in front) carry weight, so a second without a fix receives the
//    filtered speed of the fixes around it, which the logger finishing writes back; a run without
//    any fix is averaged as it is. The time constant of 10 s keeps the slow changes a calm driver
//    makes (accelerating into traffic, slowing for a bend) and removes the oscillations of a few
//    tens of seconds that cost fuel.
// 2. Loss per second, the same definition the section figures and point readouts use:
//    d = |speed - ideal|; a second with d > 1 loses (d - 0.5) km/h. In the GPS variant a second whose
//    heading lies outside 0..9999 loses nothing (the readouts skip those seconds as well).
// 3. Bands. A second belongs to the band of its recorded speed: band 0 below limits[0], band k from
//    limits[k-1] up to limits[k], the last band open. A band's distance is the sum of its speeds / 3600
//    (km), so the band distances add up to the trace's distance. Its factor (wave index) is
//    loss * 1000 / 3600 / distance, i.e. the loss per kilometre; factor * distance is the stored
//    energy loss of the band (EnergyLoss20 .. EnergyLoss80, AvgMileage for band 0). Only a band
//    without distance gets the factor -1 (invalid): the import clears the distance of an invalid
//    band and the analysis program's recalculation keeps it, so a band passed through for a few
//    seconds must still have its factor for both to register the same band distances, and for
//    the band distances to add up to the trace's distance.
//    The factor of the whole trip (index 0) is the loss of bands 1.. over their distance, without
//    band 0, as the stored figures are combined elsewhere; -1 when none of them is valid.
// The trip distance argument is not used: the callers pass it in different units. Everything is
// linear in the number of samples and deterministic; its work buffer (two doubles per sample) is
// allocated once per call (a week of seconds costs the import a few milliseconds, too little to
// keep a buffer for).
//
// Layout of the results (lastWaveIndex = number of bands = number of limits + 1; callers pass 5):
//   waveIndexes[0]                  factor of the whole trace (bands 1..lastWaveIndex-1)
//   waveIndexes[k], k=1..last-1     factor of band k (20-40, 40-60, 60-80, 80 and over)
//   waveIndexes[last]               factor of band 0 (below 20)
//   bandDistances[k], k=0..last-1   distance of band k in km (band 0 first)
// speeds[] is overwritten with the ideal speed of each entry (0 where the speed is 0).
//
// Result: 0 on success; kWaveBadArgument for a null pointer, a negative count, a lastWaveIndex
// outside 1..kMaxWaveBands or limits that are not finite and strictly ascending (nothing is written
// then); kWaveNoMemory when the work buffer cannot be had.
//
// ddct(n, a): in place, the unscaled cosine transform of the classic Ooura convention for the forward
// direction, a[k] := sum_{j=0}^{n-1} a[j] * cos(pi * (j + 1/2) * k / n), coefficient k at index k
// (k = 0 the sum of the input). Computed through FFTW (REDFT10 halved). Any n >= 1 works; the
// spectrum window passes powers of two up to 131,072. Result 0, or kWaveBadArgument.
#include <cstdint>

constexpr int32_t kWaveBadArgument = 1;
constexpr int32_t kWaveNoMemory = 2;
constexpr int32_t kMaxWaveBands = 16;
constexpr double kIdealTimeConstant = 10.0;   // seconds

// The report's first result block: six wave indexes, the five band losses and the five band
// distances, filled together by the block variant of the GPS call.
struct WaveLossBlock {
    double WaveIndex[6];
    double AvgMileage;
    double EnergyLoss20;
    double EnergyLoss40;
    double EnergyLoss60;
    double EnergyLoss80;
    double Dist0;
    double Dist20;
    double Dist40;
    double Dist60;
    double Dist80;
};

int32_t CalcWaveExponentialEx20(double* speeds, double distance, double* waveIndexes,
                                double* bandDistances, int32_t count, const double* bandLimits,
                                int32_t lastWaveIndex);

int32_t CalcWaveExponentialEx20Gps(double* speeds, double distance, double* waveIndexes,
                                   double* bandDistances, int32_t count, const double* bandLimits,
                                   int32_t lastWaveIndex, const int16_t* headings);

// Block variant for five bands (lastWaveIndex must be 5): fills the whole WaveLossBlock, the losses
// being factor * distance, or -1 when the factor is negative or the distance not above 0; the second
// block receives the same band distances.
int32_t CalcWaveExponentialEx20Gps(double* speeds, double distance, WaveLossBlock* block,
                                   double* bandDistances, int32_t count, const double* bandLimits,
                                   int32_t lastWaveIndex, const int16_t* headings);

// The start ramp a GPS caller puts in front of a trace that starts moving (speeds 0 up to
// firstSpeed - 1, a second each) is no stored second: its speeds are taken out of the band
// distances again (none below 0), so that they add up to the distance of the stored speeds.
// The import and the analysis program both do it, so that a recalculated trip keeps its bands.
void DropStartRampFromBands(double* bandDistances, int32_t firstSpeed, const double* bandLimits,
                            int32_t lastWaveIndex);

int32_t ddct(int32_t n, double* a);
