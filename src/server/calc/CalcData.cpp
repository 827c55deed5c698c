/*
 * Turns the second-by-second samples of a card reading into the figures of each operation day:
 * driving events, distances per speed band, driving and standing time, and speed and engine-speed
 * distributions. CalcData takes the days in turn and runs the steps in a fixed order; they hand
 * results on through the OperationDay, the sample pages and the event list, which they change in
 * place. Later steps build on earlier ones, and CalcSpeed rescales fields where they stand, so
 * neither the order nor the number of runs may change. Pages and samples count from 1, days and
 * the flat traces from 0.
 */
#include "server/calc/CalcData.h"

#include "platform/WaveLib.h"
#include "server/calc/CalcSupport.h"
#include "server/readers/CardReaders.h"
#include "server/readers/ServerConfig.h"

#include <algorithm>
#include <vector>

using calc::at;
using calc::trapped;
using calc::ub;

// Copies the day's pages into the form WalkSpeeds takes. Entry i belongs to page FirstPage + i, so
// pages 3 to 5 give three entries with page 3 at index 0; CalcSpeed relies on this to carry
// results back. A day whose LastPage is below its FirstPage gives an empty list, while a range
// outside the pages throws.
std::vector<PageSeries> DayPageSeries(const ReadRequest& request, int day, const SamplePages& pages) {
    const OperationDay& op = at(request.Ops, day, "Ops");
    std::vector<PageSeries> out;
    if (op.LastPage < op.FirstPage) return out;
    if (op.FirstPage < 1 || op.LastPage > ub(pages))
        throw ReaderError(ReaderErr::Subscript, QStringLiteral("Subscript out of range (pages)"));
    out.reserve(size_t(op.LastPage - op.FirstPage + 1));
    for (int p = op.FirstPage; p <= op.LastPage; ++p) {
        const SamplePage& sp = pages[size_t(p)];
        PageSeries s;
        s.Start = WallSeconds(sp.RecStart);
        s.Speed = sp.Speed;
        s.Revolution = sp.Revolution;
        s.Distance = sp.Distance;
        s.Direction = sp.Direction;
        s.AccFlow = sp.AccFlow;
        s.Expressway = sp.ExpresswayStrip;
        s.Load = sp.LoadStrip;
        s.Pto = sp.PtoStrip;
        s.Waiting = sp.WaitingStrip;
        s.Loading = sp.LoadingStrip;
        s.Unloading = sp.UnloadingStrip;
        s.LoadUnload = sp.LoadUnloadStrip;
        s.Holes = sp.Holes;
        out.push_back(s);
    }
    return out;
}

int32_t SecondsInHole(const SamplePage& page) {
    int32_t n = 0;
    for (int i = 1; i <= page.seconds(); ++i) n += InHole(page, i) ? 1 : 0;
    return n;
}

// Returns false with one general message whether a step reports failure or the trapped block does.
// Nothing is rolled back: values stored by earlier days and steps stay in request, pages and
// events.
bool CalcData(const ServerConfig& config, ReadRequest& request, SamplePages& pages, EventItems& events,
              QString& message, const CalcEnvironment& env) {
    bool failed = false;
    const bool ok = trapped(request.TruckID, "CalcData", [&] {
        EventItems dayEvents;
        for (int d = 0; d < int(request.Ops.size()); ++d) {
            const OperationDay& op = request.Ops[size_t(d)];
            if (op.LastPage >= op.FirstPage && (op.FirstPage < 1 || op.LastPage > ub(pages)))
                throw ReaderError(ReaderErr::Subscript, QStringLiteral("Subscript out of range"));
            // The chain stops at the first step that returns false. CalcWave has to precede
            // CalcSpeed because it reads op.Distance, which CalcSpeed replaces with the distance
            // it has counted. The temporary stops run when the setting is on and a callback was
            // supplied; otherwise that link counts as passed.
            const bool stepsOk = CalcWave(request, d, pages, events) &&
                                 CalcSpeed(config, request, d, pages) &&
                                 CalcIdling(config, request, d, pages, events) &&
                                 CalcRevEx(config, request, d, pages) &&
                                 CalcAccDec(config, request, d, pages, events) &&
                                 (!config.UseTemporarilyStop || !env.TemporaryStops ||
                                  env.TemporaryStops(request, d, pages, events)) &&
                                 CalcGSensor(request, d, pages);
            if (!stepsOk) {
                failed = true;
                return false;
            }
            // Comes after the steps above because they receive events to add to, and the work time
            // is to be worked out with those additions present.
            GetDayEvents(d, events, dayEvents);
            CalcWorkTime(config, request, d, dayEvents);
            SummarizePages(request, d, pages, env.GetAddress);
        }
        return true;
    });
    if (!ok || failed) {
        message = QStringLiteral("更新処理エラー");
        return false;
    }
    return true;
}

// ---- Wave calculation and driving events -----------------------------------------------

void AddPeakOfRevDistribution(ReadRequest& request, int day, int revolution) {
    trapped(request.TruckID, "AddPeakOfRevDistribution", [&] {
        OperationDay& op = at(request.Ops, day, "Ops");
        // A stored revolution unit is 14 rpm. Bin 0 lies below 500 rpm, the next ten are 200 rpm
        // wide, and bin 11 takes 2500 rpm and more. A value of 100 is 1400 rpm and falls in bin 5,
        // from 1300 to below 1500.
        const int rpm = revolution * 14;
        int bin = 11;
        for (int k = 0; k <= 10; ++k) {
            if (rpm < 500 + 200 * k) {
                bin = k;
                break;
            }
        }
        calc::addChecked(op.PeakOfRev[size_t(bin)], 1);
        return true;
    });
}

namespace {

// Adds one event for sample c of the page, with the driver looked up from that second's driver
// strip. Positions are copied for DataKind 100 and above. In CalcWave the operationId of an event
// 41 carries the counted length of the stop, or 1 when the day ended while driving.
void appendDrivingEvent(ReadRequest& request, int day, EventItems& events, int eventNo, const SamplePage& page,
                        int c, int64_t time, int32_t operationId) {
    EventItem e;
    e.DayIndex = day;
    e.Date = FromWallSeconds(time);
    e.EventNo = eventNo;
    const uint8_t driver = at(page.DriverStrip, c, "DriverStrip");
    e.DriverID = calc::driverAt(request.Drivers, driver);
    if (request.DataKind >= 100) {
        e.Latitude = at(page.Latitude, c, "Latitude");
        e.Longitude = at(page.Longitude, c, "Longitude");
    }
    e.OperationID = operationId;
    events.push_back(e);
}

}  // namespace

// Joins the day's pages into one trace, finds engine-speed peaks and driving periods in it, then
// has the wave library spread the distance over five speed bands. A non-zero library result
// returns false before any band is stored, though events already added remain.
bool CalcWave(ReadRequest& request, int day, SamplePages& pages, EventItems& events) {
    return trapped(request.TruckID, "CalcWave", [&] {
        OperationDay& op = at(request.Ops, day, "Ops");
        const bool gps = request.DataKind >= 100;
        // 1. The day's traces.
        int n = 0;
        for (int p = op.FirstPage; p <= op.LastPage; ++p) n += std::max(0, ub(at(pages, p, "pages").Speed));
        std::vector<double> S(static_cast<size_t>(n));
        std::vector<int32_t> R(static_cast<size_t>(n));
        std::vector<bool> unknown(static_cast<size_t>(n));   // a hole in the speeds
        {
            size_t k = 0;
            for (int p = op.FirstPage; p <= op.LastPage; ++p) {
                const SamplePage& pg = pages[size_t(p)];
                for (int i = 1; i <= ub(pg.Speed); ++i, ++k) {
                    S[k] = pg.Speed[size_t(i)];
                    R[k] = at(pg.Revolution, i, "Revolution");
                    // Seconds past the end of a shorter Holes list count as known.
                    unknown[k] = size_t(i) < pg.Holes.size() && (pg.Holes[size_t(i)] & hole::Speed) != 0;
                }
            }
        }
        // 2. Peaks of engine speed, and the start and end of driving.
        const int E = n - 1;
        int page = op.FirstPage;
        int c = 0;
        int state = 0;
        int resume = 1;
        for (int j = 1; j <= E; ++j) {
            if (E >= 3 && j <= E - 2) {
                // A peak counts when the revolutions per unit of speed fall by more than 10%
                // within the next two seconds. With 100 at speed 30 the ratio is 3.33, and 90% of
                // it is 3.0; if the next two ratios are 2.90 and 2.75, the smaller lies below 3.0
                // and the peak is counted. Standing still in either second makes the smaller ratio
                // 0, and the peak is dropped.
                if (S[j] > 5 && R[j] > 0 && S[j] > S[j - 1] && R[j] > R[j + 1] && R[j] > R[j - 1]) {
                    const double r0 = R[j] / S[j];
                    const double r1 = S[j + 1] > 0 ? R[j + 1] / S[j + 1] : 0.0;
                    const double r2 = S[j + 2] > 0 ? R[j + 2] / S[j + 2] : 0.0;
                    const double m = r1 > r2 ? r2 : r1;
                    if (r0 * 0.9 > m && m > 0) AddPeakOfRevDistribution(request, day, R[j]);
                }
            }
            // The page and sample of S(j - 1).
            ++c;
            // A loop, not a single test, so that pages without samples are stepped over. With 60
            // samples on the first page, j = 61 moves on to sample 1 of the next page that has
            // any.
            while (c > ub(pages[size_t(page)].Speed)) {
                ++page;
                c = 1;
            }
            // Seconds inside a stop already measured are skipped, but only here: the peak test and
            // the page position above must still advance with every j.
            if (j < resume) continue;
            resume = j;
            const SamplePage& pg = pages[size_t(page)];
            const int64_t stamp = WallSeconds(pg.RecStart) + c - 1;
            if (S[j - 1] == 0 && S[j] > 0) {
                if (state != 40) {
                    state = 40;
                    appendDrivingEvent(request, day, events, 40, pg, c, stamp, 0);
                }
            } else if (S[j - 1] > 0 && S[j] == 0) {
                // A stop runs until the vehicle moves again; one that runs into a hole in the
                // speeds is not known to have been short, so the driving period ends with it
                // and starts again after the hole.
                int k = -1;
                // k starts at -1, so it ends one below the number of standing seconds. A stop of
                // 301 zeros gives k = 300 and ends the driving period; one of 300 zeros gives 299,
                // and driving goes on without an event, since state stays 40 when the vehicle
                // moves again. A hole in the very first second leaves -1, stored as 0.
                bool moved = false;
                for (int l = j; l <= E && !unknown[size_t(l)]; ++l) {
                    if (S[l] > 0) {
                        resume = l;
                        moved = true;
                        break;
                    }
                    ++k;
                }
                if (!moved || k >= 300) {
                    state = 41;
                    appendDrivingEvent(request, day, events, 41, pg, c, stamp, std::max(k, 0));
                }
            }
        }
        // 3. A day that ends while driving.
        if (state == 40) {
            // Closes the open period at the last sample, one second before EndTime.
            const SamplePage& last = at(pages, op.LastPage, "pages");
            const int u = ub(last.DriverStrip);
            appendDrivingEvent(request, day, events, 41, last, u, WallSeconds(op.EndTime) - 1, 1);
        }
        R.clear();
        R.shrink_to_fit();

        // 5. Logger data: the ramp up to the first speed, and the headings.
        std::vector<int16_t> H;
        int F = 0;
        if (gps) {
            const SamplePage& first = at(pages, op.FirstPage, "pages");
            // A first speed of 3 puts the seconds 0, 1, 2 in front of the trace, so it starts from
            // standstill. Their headings keep the filler 9999, and a first speed of 0 adds
            // nothing.
            F = ub(first.Speed) >= 1 ? first.Speed[1] : 0;
            std::vector<double> S2(static_cast<size_t>(n + F));
            H.assign(size_t(n + F), int16_t(9999));
            for (int i = 0; i < F; ++i) S2[size_t(i)] = i;
            size_t k = size_t(F);
            for (int p = op.FirstPage; p <= op.LastPage; ++p) {
                const SamplePage& pg = pages[size_t(p)];
                for (int i = 1; i <= ub(pg.Speed); ++i, ++k) {
                    S2[k] = pg.Speed[size_t(i)];
                    H[k] = at(pg.Direction, i, "Direction");
                }
            }
            S.swap(S2);
        }
        // 6. The wave library.
        const double limits[4] = {20, 40, 60, 80};
        // The bands go in with their present values and come back changed; op.Distance is still
        // the value from before CalcSpeed.
        double dist[5] = {op.Dist0, op.Dist20, op.Dist40, op.Dist60, op.Dist80};
        const int32_t rc = gps ? CalcWaveExponentialEx20Gps(S.data(), op.Distance / 10.0, op.WaveFactors.data(), dist,
                                                            int32_t(S.size()), limits, 5, H.data())
                               : CalcWaveExponentialEx20(S.data(), op.Distance / 10.0, op.WaveFactors.data(), dist,
                                                         int32_t(S.size()), limits, 5);
        if (rc != 0) return false;
        // The ramp in front is no stored second: its speeds leave the bands, whose sum is then
        // the distance the stored speeds drive.
        DropStartRampFromBands(dist, F, limits, 5);
        // 7. A band without a valid factor has no distance.
        if (op.WaveFactors[5] < 0) dist[0] = 0;
        // Bands 1 to 4 use the factor of their own index, whereas band 0 uses factor 5.
        for (int k = 1; k <= 4; ++k)
            if (op.WaveFactors[size_t(k)] < 0) dist[k] = 0;
        op.Dist0 = dist[0];
        op.Dist20 = dist[1];
        op.Dist40 = dist[2];
        op.Dist60 = dist[3];
        op.Dist80 = dist[4];
        return true;
    });
}

// ---- Speed and engine-speed statistics -------------------------------------------------

void AddSpeedDistribution(ReadRequest& request, int day, int speed, uint8_t expressway, bool spdDist8) {
    trapped(request.TruckID, "AddSpeedDistribution", [&] {
        OperationDay& op = at(request.Ops, day, "Ops");
        // Logger data uses the high-speed bins whatever the expressway strip says.
        const bool high = request.DataKind >= 100 || expressway != 0;
        calc::addChecked(op.CruisingSpeed[size_t(SpeedBin(speed, high, spdDist8))], 1);
        return true;
    });
}

void AddRevDistribution(ReadRequest& request, int day, int revolution, uint8_t expressway) {
    trapped(request.TruckID, "AddRevDistribution", [&] {
        OperationDay& op = at(request.Ops, day, "Ops");
        // Set 1 holds the expressway seconds, set 0 the others.
        calc::addChecked(op.RevValue[expressway != 0 ? 1 : 0][size_t(RevBin(revolution))], 1);
        return true;
    });
}

// Has WalkSpeeds go through the day's pages, then stores the results per page and for the day. It
// must run once per day: AccFlow is divided by 1000 and MaxRev multiplied by 14 in place, so a
// second run would scale them again.
bool CalcSpeed(const ServerConfig& config, ReadRequest& request, int day, SamplePages& pages) {
    return trapped(request.TruckID, "CalcSpeed", [&] {
        OperationDay& op = at(request.Ops, day, "Ops");
        SpeedSettings s;
        s.DistancePerTenSeconds = request.DataKind == 1;
        s.Gps = request.DataKind >= 100;
        // The date itself already counts as the new division; earlier start dates keep the old
        // one.
        s.SpdDist8 = config.SpdDist8 && !(op.StartTime.date() < config.SpdDist8Date);
        const SpeedResult r = WalkSpeeds(DayPageSeries(request, day, pages), s);
        // Standing time is the span less the driving, the recorder off included; only the
        // seconds of a hole (unknown) are neither.
        int64_t unrecorded = 0;

        for (size_t i = 0; i < r.Pages.size(); ++i) {
            SamplePage& pg = pages[size_t(op.FirstPage) + i];
            pg.FirstDistCount = r.Pages[i].FirstDistCount;
            pg.LastDistCount = r.Pages[i].LastDistCount;
            calc::addChecked(pg.DrvTime, r.Pages[i].DrvTime);
            const int32_t holes = SecondsInHole(pg);
            // A page spanning 600 seconds with 400 driven and 50 in holes has stood for 150.
            // DrvTime must be added first, as it is subtracted here.
            pg.Waiting = int32_t(WallSeconds(pg.RecEnd) - WallSeconds(pg.RecStart)) - pg.DrvTime - holes;
            // A page without a single record has no stop time.
            if (holes > 0) pg.Waiting = std::max(pg.Waiting, 0);
            unrecorded += holes;
        }
        calc::addChecked(op.DrvTime, r.DrvTime);
        op.MaxSpeed = std::max(op.MaxSpeed, r.MaxSpeed);
        // The maximum is taken in stored units and converted afterwards: 150 becomes 2100 rpm.
        op.MaxRev = std::max(op.MaxRev, r.MaxRevolution) * 14;
        op.EnergyLossHigh = std::max(op.EnergyLossHigh, double(r.MaxHigh));
        op.EnergyLossLow = std::max(op.EnergyLossLow, double(r.MaxLow));
        for (size_t k = 0; k < r.CruisingSpeed.size(); ++k) calc::addChecked(op.CruisingSpeed[k], r.CruisingSpeed[k]);
        for (size_t set = 0; set < 2; ++set)
            for (size_t k = 0; k < 12; ++k) calc::addChecked(op.RevValue[set][k], r.RevValue[set][k]);

        op.Distance = float(double(r.DistanceCount) / 10.0);
        // Has to be scaled before the mileage and the expressway flow are derived from it. Without
        // a positive flow Mileage keeps its value, which avoids a division by zero.
        op.AccFlow = op.AccFlow / 1000.0f;
        if (op.AccFlow > 0) op.Mileage = op.Distance / op.AccFlow;
        op.Waiting = int32_t(WallSeconds(op.EndTime) - WallSeconds(op.StartTime) - op.DrvTime - unrecorded);
        if (unrecorded > 0) op.Waiting = std::max(op.Waiting, 0);
        op.EmptyLoadDist += double(r.EmptyDistCount) / 10.0;
        op.LowDist += double(r.LowDistCount) / 10.0;
        op.LowAccFlow += r.LowFlow / 1000.0;
        if (r.ExpresswaySeen) {
            // The expressway share is the remainder, so both parts add up to the day's total:
            // 120.0 less 45.0 leaves 75.0. LowDist and LowAccFlow must therefore be complete by
            // now.
            op.HighDist = op.Distance - op.LowDist;
            op.HighAccFlow = op.AccFlow - op.LowAccFlow;
        }
        return true;
    });
}
