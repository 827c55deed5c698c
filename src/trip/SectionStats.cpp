/*
 * Turns two moments of a trip into array positions, walks the seconds between them once, and
 * derives the section's figures from the sums and from running totals at both ends. Indexes start
 * at 1 for pages and samples alike; a bounds failure during the work ends in cleared figures and
 * Valid false. Loss figures come from the walk for a partial section, but from the header's stored
 * bands when the section is exactly the whole trip.
 */
#include "trip/SectionStats.h"

#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"

#include <cmath>
#include <stdexcept>

namespace {

struct Where {
    qsizetype page = 0;
    qsizetype second = 0;
    qsizetype distance = 0;
};

// Element 0 counts as out of range, like anything past the end; the exception is what
// CalcSectionData turns into an invalid section.
template <class T>
const T& at(const std::vector<T>& v, qsizetype i) {
    if (i < 1 || i >= qsizetype(v.size())) throw std::out_of_range("section index");
    return v[size_t(i)];
}

qsizetype secondsOfDay(const QDateTime& t) {
    return HmsToSec(t.time().toString(QStringLiteral("hh:mm:ss")));
}

// False when the moment lies outside the trip's pages or before its page's first sample.
bool locate(const GeneralData& header, const OpDataPageArray& pages, const QDateTime& t, Where& w) {
    // Page 1 is the calendar day the trip starts: for a start on the 3rd, a moment on the 5th
    // gives page 3.
    w.page = 1 + header.StartTime.date().daysTo(t.date());
    if (w.page < 1 || w.page > Ubound(pages)) return false;
    const OpDataPage& pg = pages[size_t(w.page)];
    // With PageStart 08:00:00, the moment 08:00:10 is sample 11.
    w.second = secondsOfDay(t) + 1 - secondsOfDay(pg.PageStart);
    // A moment after the page's last sample is pulled back to that sample.
    w.second = std::min(w.second, Ubound(pg.Speed));
    if (w.second < 1) return false;
    // With one total per ten seconds, samples 1 to 10 share entry 1 and sample 11 takes entry 2.
    w.distance = DistanceEveryTenSeconds(header) ? (w.second - 1) / 10 + 1 : w.second;
    w.distance = std::min(std::max<qsizetype>(w.distance, 1), Ubound(pg.DistanceTotal));
    return true;
}

}  // namespace

void ClearSectionStats(SectionStats& stats) {
    stats.AvgSpeed = 0;
    stats.RevPerKm = 0;
    stats.SectionDist = 0;
    stats.LossDist = 0;
    stats.SectionFuel = 0;
    stats.SectionMileage = 0;
    stats.LossPerKm = 0;
    stats.SectionSeconds = 0;
}

double SectionBaseSpeed() {
    const GlobalConfig& c = TheConfig();
    return c.BikeBands ? double(c.SpeedBandLimits[0]) : 20.0;
}

void CalcSectionData(const GeneralData& header, const OpDataPageArray& pages, SectionStats& stats, double baseSpeed) {
    ClearSectionStats(stats);
    // Set before locating, so the early return below leaves an empty but valid section.
    stats.Valid = true;
    try {
        Where from, to;
        if (!locate(header, pages, stats.SectionStart, from) || !locate(header, pages, stats.SectionEnd, to)) return;
        const bool gps = header.flgOrvane >= 100;
        double speedSum = 0, revSum = 0, loss = 0, fast = 0;
        qint64 counted = 0;
        for (qsizetype p = from.page; p <= to.page; ++p) {
            const OpDataPage& pg = pages[size_t(p)];
            const qsizetype first = p == from.page ? from.second : 1;
            const qsizetype last = p == to.page ? to.second : Ubound(pg.Speed);
            for (qsizetype s = first; s <= last; ++s) {
                if (gps) {
                    const qint16 h = at(pg.Direction, s);
                    // Such a second is left out of the speed, revolution and loss sums alike.
                    if (h < 0 || h > 9999) continue;
                }
                const int v = at(pg.Speed, s);
                // Standing seconds stay out of the divisor, so the average is over running time
                // only.
                if (v != 0) {
                    speedSum += v;
                    ++counted;
                }
                if (header.MaxRev > 0 && s <= Ubound(pg.Revolution)) revSum += pg.Revolution[size_t(s)];
                if (v < baseSpeed) continue;
                // Without an ideal speed the whole speed counts as deviation: 60 adds 59.5 to the
                // loss.
                const double ideal = s <= Ubound(pg.IdealSpeed) && pg.IdealSpeed[size_t(s)] > 0 ? pg.IdealSpeed[size_t(s)] : 0;
                const double dev = std::abs(v - ideal);
                if (dev > 1) loss += dev - 0.5;
                fast += v;
            }
        }
        const double avg = counted > 0 ? speedSum / double(counted) : 0;
        // A difference of running totals, so seconds skipped in the walk still count towards the
        // distance.
        const double dist = double(at(pages[size_t(to.page)].DistanceTotal, to.distance) -
                                   at(pages[size_t(from.page)].DistanceTotal, from.distance)) /
                            10.0;
        double fuel = 0, mileage = 0;
        if (header.AccFlow > 0) {
            fuel = double(at(pages[size_t(to.page)].AccFlow, to.second) -
                          at(pages[size_t(from.page)].AccFlow, from.second)) /
                   1000.0;
            if (fuel > 0) mileage = dist / fuel;
        }
        double lossDist = 0, lossPerKm = 0;
        if (stats.SectionStart != header.StartTime || stats.SectionEnd != header.EndTime) {
            // Summed km/h over one-second samples: 60 seconds at 60 give 3600, which is 1 km.
            lossDist = fast / 3600.0;
            lossPerKm = lossDist > 0 ? loss * 1000.0 / 3600.0 / lossDist : 0;
        } else {
            // The whole trip: the band figures stored with it.
            double bandLoss = 0;
            const std::pair<double, double> bands[] = {{header.Dist80, header.EnergyLoss80},
                                                       {header.Dist60, header.EnergyLoss60},
                                                       {header.Dist40, header.EnergyLoss40},
                                                       {header.Dist20, header.EnergyLoss20}};
            for (const auto& [d, e] : bands) {
                // A negative loss marks a band without a figure; its distance is dropped too, so
                // it cannot dilute the quotient.
                if (d > 0 && e >= 0) {
                    lossDist += d;
                    bandLoss += e;
                }
            }
            lossPerKm = lossDist > 0 && bandLoss >= 0 ? bandLoss / lossDist : 0;
        }
        stats.AvgSpeed = avg;
        stats.SectionDist = dist;
        if (header.MaxRev > 0) stats.RevPerKm = dist > 0 ? revSum * 14.0 / 60.0 / dist : 0;
        stats.SectionFuel = fuel;
        stats.SectionMileage = mileage;
        stats.LossDist = lossDist;
        stats.LossPerKm = lossPerKm;
        stats.SectionSeconds = qint32(WallSecondsBetween(stats.SectionStart, stats.SectionEnd));
    } catch (const std::exception&) {
        // Half-summed totals would read as figures: show none instead.
        ClearSectionStats(stats);
        // ClearSectionStats leaves Valid alone, so it has to be reset here.
        stats.Valid = false;
    }
}
