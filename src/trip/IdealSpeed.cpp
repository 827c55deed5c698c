/*
 * Turns the measured speeds of a trip into a smoothed ideal speed per second. CalcIdealSpeed joins
 * the day pages into one series, hands it to the wave library, which overwrites it with the
 * result, and spreads that back over the pages in the same order. The series is in km/h in both
 * modes, so speeds are converted to miles after the call. A trip without samples gets its wave
 * values from the header's stored figures instead.
 */
#include "trip/IdealSpeed.h"

#include "core/DialogService.h"
#include "core/ValueConverters.h"
#include "platform/WaveLib.h"

#include <vector>

namespace {

void ShowIdealSpeedError(int number, const QString& description)
{
    Dialogs().message(DialogIcon::None, QString(),
                      QStringLiteral("理想速度取得エラー：") + QString::number(number) + QLatin1Char(':') + description);
}

// Stored speeds stay in km/h; the loaded copy is shown in miles per hour.
void ConvertSpeedsToMiles(OpDataPageArray& pages)
{
    // 80 km/h becomes 49.7 and is stored as 50. The result replaces the km/h value, so a trip may
    // pass through here once.
    for (qsizetype p = 1; p <= Ubound(pages); ++p)
        for (quint8& v : pages[size_t(p)].Speed)
            v = quint8(RoundHalfEven(double(v) / kKilometresPerMile));
}

// Wave values from the stored band figures, for a trip without seconds.
void WaveValuesFromStoredBands(GeneralData& h)
{
    // Slot 0 of the distances goes with slot 5 of the wave values, the pairing LossOf is also
    // given for AvgMileage. Slot 0 of the wave values is the bands' total loss over their total
    // distance: distances 10 and 30 with losses 5 and 9 give 14 / 40 = 0.35. A wave value of -1
    // means there was no distance to divide by.
    h.WaveDistance[0] = h.Dist0;
    h.BandWaveIndex[5] = h.Dist0 > 0 ? h.AvgMileage / h.Dist0 : -1;
    const double dist[4] = {h.Dist20, h.Dist40, h.Dist60, h.Dist80};
    const double loss[4] = {h.EnergyLoss20, h.EnergyLoss40, h.EnergyLoss60, h.EnergyLoss80};
    double lossSum = 0;
    double distSum = 0;
    for (int i = 1; i <= 4; ++i) {
        if (dist[i - 1] > 0) {
            h.BandWaveIndex[size_t(i)] = loss[i - 1] / dist[i - 1];
            h.WaveDistance[size_t(i)] = dist[i - 1];
            lossSum += loss[i - 1];
            distSum += dist[i - 1];
        } else {
            h.BandWaveIndex[size_t(i)] = -1;
        }
    }
    h.BandWaveIndex[0] = distSum > 0 ? lossSum / distSum : -1;
}

// Turns a ratio back into a loss: distance 40 and wave value 0.35 give 14. A wave value of 0 is
// valid; a negative one, or no distance, gives -1.
double LossOf(const GeneralData& h, int distanceIndex, int waveIndex)
{
    const double d = h.WaveDistance[size_t(distanceIndex)];
    const double w = h.BandWaveIndex[size_t(waveIndex)];
    return w >= 0 && d > 0 ? d * w : -1;
}

} // namespace

void CalcIdealSpeed(GeneralData& header, OpDataPageArray& pages, quint8 mileConvert)
{
    const bool miles = mileConvert == 1;
    const bool gps = header.flgOrvane >= 100;
    qsizetype n = 0;
    for (qsizetype p = 1; p <= Ubound(pages); ++p)
        n += std::max<qsizetype>(Ubound(pages[size_t(p)].Speed), 0);
    if (n < 1) {
        WaveValuesFromStoredBands(header);
        return;
    }

    // The sample loops below index IdealSpeed and Direction by the speed's position, so the
    // lengths are checked before either runs.
    for (qsizetype p = 1; p <= Ubound(pages); ++p) {
        const OpDataPage& page = pages[size_t(p)];
        const qsizetype len = Ubound(page.Speed);
        if (Ubound(page.IdealSpeed) < len || (gps && Ubound(page.Direction) < len)) {
            ShowIdealSpeedError(9, QStringLiteral("%1 ページの配列が速度より短くなっています。").arg(p));
            if (miles)
                ConvertSpeedsToMiles(pages);
            return;
        }
    }

    // A logger trip that starts moving gets a ramp up to its first speed in front, so that the
    // smoothing does not start from a standing vehicle; the ramp's results are dropped.
    const qsizetype ramp = gps && Ubound(pages) >= 1 && Ubound(pages[1].Speed) >= 1 ? pages[1].Speed[1] : 0;
    const qsizetype count = n + ramp;
    std::vector<double> series(static_cast<size_t>(count));
    std::vector<int16_t> headings(gps ? size_t(count) : 0);
    // A first speed of 60 puts 0 to 59 in front, one step a second, and the measured 60 follows.
    for (qsizetype i = 0; i < ramp; ++i) {
        series[size_t(i)] = double(i);
        headings[size_t(i)] = 9999;
    }
    qsizetype at = ramp;
    for (qsizetype p = 1; p <= Ubound(pages); ++p) {
        const OpDataPage& page = pages[size_t(p)];
        for (qsizetype k = 1; k <= Ubound(page.Speed); ++k, ++at) {
            series[size_t(at)] = page.Speed[size_t(k)];
            if (gps)
                headings[size_t(at)] = page.Direction[size_t(k)];
        }
    }

    const double limitsKm[4] = {20, 40, 60, 80};
    // The edges 20, 40, 60 and 80 mph written in km/h (20 x 1.6093 = 32.186), to match the unit of
    // the series.
    const double limitsMiles[4] = {32.186, 64.372, 96.558, 128.744};
    const double* limits = miles ? limitsMiles : limitsKm;
    const int32_t result = gps
        ? CalcWaveExponentialEx20Gps(series.data(), double(header.Distance), header.BandWaveIndex.data(),
                                     header.WaveDistance.data(), int32_t(count), limits, 5, headings.data())
        : CalcWaveExponentialEx20(series.data(), double(header.Distance), header.BandWaveIndex.data(),
                                  header.WaveDistance.data(), int32_t(count), limits, 5);
    if (result != 0) {
        ShowIdealSpeedError(0, QString());
        if (miles)
            ConvertSpeedsToMiles(pages);
        return;
    }
    // The ramp leaves the bands as the import left it out of them.
    DropStartRampFromBands(header.WaveDistance.data(), int32_t(ramp), limits, 5);

    // Runs after the ramp has been taken out, so the distances copied here leave it out as well.
    if (miles) {
        header.Dist0 = header.WaveDistance[0];
        header.Dist20 = header.WaveDistance[1];
        header.Dist40 = header.WaveDistance[2];
        header.Dist60 = header.WaveDistance[3];
        header.Dist80 = header.WaveDistance[4];
        header.EnergyLoss20 = LossOf(header, 1, 1);
        header.EnergyLoss40 = LossOf(header, 2, 2);
        header.EnergyLoss60 = LossOf(header, 3, 3);
        header.EnergyLoss80 = LossOf(header, 4, 4);
        header.AvgMileage = LossOf(header, 0, 5);
    }

    // Starts past the ramp, so the first sample of page 1 takes its own result.
    at = ramp;
    for (qsizetype p = 1; p <= Ubound(pages); ++p) {
        OpDataPage& page = pages[size_t(p)];
        for (qsizetype k = 1; k <= Ubound(page.Speed); ++k, ++at) {
            const double ideal = series[size_t(at)];
            quint8& speed = page.Speed[size_t(k)];
            // A standing second gets ideal speed 0, whatever the smoothing gives for it.
            if (ideal > 0 && speed != 0)
                page.IdealSpeed[size_t(k)] = miles ? ideal / kKilometresPerMile : ideal;
            else
                page.IdealSpeed[size_t(k)] = 0;
            if (miles)
                speed = quint8(RoundHalfEven(double(speed) / kKilometresPerMile));
        }
    }
}
