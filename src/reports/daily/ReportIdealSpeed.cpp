/*
 * Joins the samples of one or more sets into a single speed series, lets the wave library
 * overwrite it with ideal speeds, and hands the results back to the sets and the trip row.
 * RunIdealSpeedPass pairs rows with sets and calls CalcReportIdealSpeed, which loads the row into
 * a loss block, calls through CurrentWaveCall and copies the block back. The series is built and
 * read back by two loops that must walk the sets in the same order. It stays in km/h throughout;
 * miles are made only from the results.
 */
#include "reports/daily/ReportIdealSpeed.h"

#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "platform/WaveLib.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace DailyReport {

namespace {

constexpr double kKmPerMile = 1.6093;
constexpr int32_t kWaveBands = 5;
// The raw heading that FixSampleDirections codes as a second without a position fix.
constexpr int16_t kRunUpHeading = 9999;
const QString kAppTitle = QStringLiteral("ロダミナ");

int32_t LibraryWaveCall(double* speeds, double distance, WaveLossBlock* block, double* waveDist,
                        int32_t count, const double* bandLimits, int32_t constant, const int16_t* headings)
{
    return CalcWaveExponentialEx20Gps(speeds, distance, block, waveDist, count, bandLimits, constant, headings);
}

// Returns a reference to the one shared call, so that ScopedReportWaveCall can swap what the
// calculation uses.
ReportWaveCall& CurrentWaveCall()
{
    static ReportWaveCall call = LibraryWaveCall;
    return call;
}

void ShowIdealSpeedError(int number, const QString& description)
{
    Dialogs().message(DialogIcon::None, kAppTitle,
                      QString::fromUtf8(kIdealSpeedErrorText) + QString::number(number) + QLatin1Char(':') + description);
}

// Element 0 is no sample; the empty check keeps size() - 1 from wrapping round to a huge unsigned
// count.
size_t SampleCount(const ReportSampleSet& set) { return set.Speed.empty() ? 0 : set.Speed.size() - 1; }

// The block starts from the row's stored values, so a field the calculation leaves alone comes
// back through TakeBlock unchanged.
WaveLossBlock BlockOf(const ReportTrip& t)
{
    WaveLossBlock b{};
    std::copy(t.WaveIndex.begin(), t.WaveIndex.end(), b.WaveIndex);
    b.AvgMileage = t.AvgMileage;
    b.EnergyLoss20 = t.EnergyLoss20;
    b.EnergyLoss40 = t.EnergyLoss40;
    b.EnergyLoss60 = t.EnergyLoss60;
    b.EnergyLoss80 = t.EnergyLoss80;
    b.Dist0 = t.Dist0;
    b.Dist20 = t.Dist20;
    b.Dist40 = t.Dist40;
    b.Dist60 = t.Dist60;
    b.Dist80 = t.Dist80;
    return b;
}

void TakeBlock(ReportTrip& t, const WaveLossBlock& b)
{
    std::copy(b.WaveIndex, b.WaveIndex + 6, t.WaveIndex.begin());
    t.AvgMileage = b.AvgMileage;
    t.EnergyLoss20 = b.EnergyLoss20;
    t.EnergyLoss40 = b.EnergyLoss40;
    t.EnergyLoss60 = b.EnergyLoss60;
    t.EnergyLoss80 = b.EnergyLoss80;
    t.Dist0 = b.Dist0;
    t.Dist20 = b.Dist20;
    t.Dist40 = b.Dist40;
    t.Dist60 = b.Dist60;
    t.Dist80 = b.Dist80;
}

// No samples: the indices from the stored losses and distances of the row.
void RecomputeWithoutSamples(ReportTrip& t)
{
    t.WaveDist[0] = t.Dist0;
    // The lowest band keeps its loss in AvgMileage and its index in slot 5, and stays out of the
    // total in slot 0. An index of -1 means there was no distance to divide by.
    t.WaveIndex[5] = t.Dist0 > 0 ? t.AvgMileage / t.Dist0 : -1;
    const double losses[4] = {t.EnergyLoss20, t.EnergyLoss40, t.EnergyLoss60, t.EnergyLoss80};
    const double dists[4] = {t.Dist20, t.Dist40, t.Dist60, t.Dist80};
    double lossSum = 0, distSum = 0;
    for (int k = 1; k <= 4; ++k) {
        if (dists[k - 1] > 0) {
            t.WaveIndex[k] = losses[k - 1] / dists[k - 1];
            t.WaveDist[k] = dists[k - 1];
            lossSum += losses[k - 1];
            distSum += dists[k - 1];
        } else {
            t.WaveIndex[k] = -1;
        }
    }
    // Total loss over total distance, not the mean of the indices: losses 10 and 30 over distances
    // 100 and 200 give 0.1 and 0.15, but 40 / 300 = 0.133 here.
    t.WaveIndex[0] = distSum > 0 ? lossSum / distSum : -1;
}

// Miles per hour: the band distances of the second block, each loss its index times that distance.
void ConvertBandsToMiles(ReportTrip& t)
{
    t.Dist0 = t.WaveDist[0];
    t.Dist20 = t.WaveDist[1];
    t.Dist40 = t.WaveDist[2];
    t.Dist60 = t.WaveDist[3];
    t.Dist80 = t.WaveDist[4];
    double* losses[5] = {&t.AvgMileage, &t.EnergyLoss20, &t.EnergyLoss40, &t.EnergyLoss60, &t.EnergyLoss80};
    const double indexes[5] = {t.WaveIndex[5], t.WaveIndex[1], t.WaveIndex[2], t.WaveIndex[3], t.WaveIndex[4]};
    for (int b = 0; b < 5; ++b)
        *losses[b] = indexes[b] >= 0 && t.WaveDist[b] > 0 ? t.WaveDist[b] * indexes[b] : -1;
}

} // namespace

// previous_ is filled before the body replaces the call, so nested replacements must end in
// reverse order to bring the first call back.
ScopedReportWaveCall::ScopedReportWaveCall(ReportWaveCall call) : previous_(CurrentWaveCall())
{
    CurrentWaveCall() = std::move(call);
}

ScopedReportWaveCall::~ScopedReportWaveCall() { CurrentWaveCall() = std::move(previous_); }

void CalcReportIdealSpeed(ReportTrip& trip, const std::vector<ReportSampleSet*>& sets)
{
    try {
        const bool miles = TheConfig().PreferenceConfig.MileConvert == 1;
        // The mile limits are 20, 40, 60 and 80 mph in km/h, as 20 × 1.6093 = 32.186.
        const double limits[4] = {miles ? 32.186 : 20.0, miles ? 64.372 : 40.0, miles ? 96.558 : 60.0,
                                  miles ? 128.744 : 80.0};
        size_t total = 0;
        for (const ReportSampleSet* s : sets)
            total += SampleCount(*s);
        if (total < 1) {
            RecomputeWithoutSamples(trip);
            return;
        }

        // A run-up from standstill in front of a trace that starts moving, so the calculation
        // does not take the first speed as reached at once.
        int runUp = 0;
        for (const ReportSampleSet* s : sets) {
            if (SampleCount(*s) > 0) {
                // A first speed of 0 needs no run-up. Later sets follow on without a ramp of their
                // own.
                runUp = s->Speed[1];
                break;
            }
        }
        std::vector<double> speeds;
        std::vector<int16_t> headings;
        // Sized once and written by index: appending value by value costs more than the copy.
        speeds.resize(total + size_t(runUp));
        headings.resize(total + size_t(runUp));
        size_t at = 0;
        // Rises by 1 km/h per second: a first speed of 40 puts 0 to 39 in front, and sample 1
        // lands at index 40.
        for (int i = 0; i < runUp; ++i, ++at) {
            speeds[at] = i;
            headings[at] = kRunUpHeading;
        }
        for (const ReportSampleSet* s : sets) {
            const size_t n = s->Speed.size();
            const size_t withHeading = std::min(n, s->Direction.size());
            for (size_t i = 1; i < n; ++i, ++at) {
                speeds[at] = s->Speed[i];
                headings[at] = i < withHeading ? s->Direction[i] : 0;
            }
        }

        // Kept aside because TakeBlock overwrites the row's indices; they return only after a
        // successful call.
        const std::array<double, 6> storedIndexes = trip.WaveIndex;
        WaveLossBlock block = BlockOf(trip);
        std::array<double, 5> waveDist = trip.WaveDist;
        const int32_t status = CurrentWaveCall()(speeds.data(), static_cast<double>(trip.Distance), &block,
                                                 waveDist.data(), static_cast<int32_t>(speeds.size()), limits,
                                                 kWaveBands, headings.data());
        // Both blocks hold what the calculation left, on failure too.
        TakeBlock(trip, block);
        trip.WaveDist = waveDist;
        if (status != 0) {
            ShowIdealSpeedError(0, QString());
            return;
        }
        // Must come before ConvertBandsToMiles, which multiplies the distances by these indices.
        trip.WaveIndex = storedIndexes;
        // The run-up is no sample: its speeds leave the bands, as the import left them out.
        DropStartRampFromBands(trip.WaveDist.data(), runUp, limits, kWaveBands);
        if (miles) {
            ConvertBandsToMiles(trip);
        } else {
            trip.Dist0 = trip.WaveDist[0];
            trip.Dist20 = trip.WaveDist[1];
            trip.Dist40 = trip.WaveDist[2];
            trip.Dist60 = trip.WaveDist[3];
            trip.Dist80 = trip.WaveDist[4];
        }

        // Starts behind the run-up, so that pos meets each sample at the index where it was
        // written.
        size_t pos = static_cast<size_t>(runUp);
        for (ReportSampleSet* s : sets) {
            if (s->IdealSpeed.size() < s->Speed.size())
                s->IdealSpeed.resize(s->Speed.size(), 0.0);
            for (size_t i = 1; i < s->Speed.size(); ++i, ++pos) {
                const double v = speeds[pos];
                if (v > 0 && s->Speed[i] != 0) {
                    if (miles) {
                        s->IdealSpeed[i] = v / kKmPerMile;
                        // 100 km/h becomes 62 (62.14 rounded). Speed itself is overwritten, so a
                        // second run over the same set would take mph for km/h.
                        s->Speed[i] = static_cast<quint8>(std::nearbyint(s->Speed[i] / kKmPerMile));
                    } else {
                        s->IdealSpeed[i] = v;
                    }
                } else {
                    s->IdealSpeed[i] = 0;
                }
            }
        }
    } catch (const std::exception& e) {
        ShowIdealSpeedError(0, QString::fromLocal8Bit(e.what()));
    }
}

void CalcReportIdealSpeed(std::vector<ReportTrip>& trips, std::vector<ReportSampleSet>& sets, int row)
{
    if (row < 0 || static_cast<size_t>(row) >= trips.size())
        return;
    std::vector<ReportSampleSet*> given;
    for (size_t j = 1; j < sets.size(); ++j)
        given.push_back(&sets[j]);
    CalcReportIdealSpeed(trips[static_cast<size_t>(row)], given);
}

void RunIdealSpeedPass(std::vector<ReportTrip>& trips, std::vector<ReportSampleSet>& sets, bool coaching)
{
    const size_t last = std::min(trips.size(), sets.size());
    for (size_t i = 1; i < last; ++i) {
        ReportSampleSet& set = sets[i];
        if (set.GeneralID == 0 || set.GeneralID != trips[i].ID)
            continue;
        // Done before the calculation, so a failed one leaves zeros and no older ideal speeds.
        if (coaching)
            set.IdealSpeed.assign(set.Speed.size(), 0.0);
        CalcReportIdealSpeed(trips[i], std::vector<ReportSampleSet*>{&set});
    }
}

} // namespace DailyReport
