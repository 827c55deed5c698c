// The server's steps over the shared statistics of DaySeries: idling and maximum-speed events,
// revolutions per km, sudden acceleration and deceleration; and the G-sensor figures.
#include "server/calc/CalcData.h"

#include "server/calc/CalcSupport.h"
#include "server/readers/ServerConfig.h"

#include <cmath>

using calc::at;
using calc::trapped;
using calc::ub;

// ---- Idling statistics and maximum-speed events ----------------------------------------

namespace {

// Events 73 and 74 at the earliest second of the day's highest speed on each road type.
void appendMaxSpeedEvents(ReadRequest& request, int day, SamplePages& pages, EventItems& events) {
    const OperationDay& op = request.Ops[size_t(day)];
    bool done[2] = {false, false};
    // Rounds a stored speed to the whole number that the Speed samples can equal, halves going to
    // the even side (80.5 gives 80, 81.5 gives 82). A value outside 0 to 255 ends the step as an
    // overflow.
    auto toByte = [](double v) {
        const double r = std::nearbyint(v);
        if (r < 0 || r > 255) throw ReaderError(ReaderErr::Overflow, QStringLiteral("Overflow"));
        return int(r);
    };
    // The day's highest speeds, indexed like ExpresswayStrip (0 or 1). Both fields must already be
    // filled when this runs, since the scan only looks for a sample equal to them.
    const int threshold[2] = {toByte(op.EnergyLossLow), toByte(op.EnergyLossHigh)};
    // Pages and seconds are read in time order, so the first match is the earliest one. The scan
    // stops early only when both road types are done; a type whose highest speed is 0 never is,
    // and then every page is read.
    for (int p = op.FirstPage; p <= op.LastPage && !(done[0] && done[1]); ++p) {
        const SamplePage& pg = pages[size_t(p)];
        for (int j = 1; j <= ub(pg.Speed); ++j) {
            const uint8_t r = at(pg.ExpresswayStrip, j, "ExpresswayStrip");
            // Checked before the value indexes done and threshold, which have two elements each.
            if (r > 1) throw ReaderError(ReaderErr::Subscript, QStringLiteral("Subscript out of range (ExpresswayStrip)"));
            if (done[r] || threshold[r] == 0 || pg.Speed[size_t(j)] != threshold[r]) continue;
            EventItem e;
            e.DayIndex = day;
            // Samples count from 1, so second 1 is RecStart itself and second 61 is one minute
            // later.
            e.Date = FromWallSeconds(WallSeconds(pg.RecStart) + j - 1);
            e.EventNo = r == 0 ? 73 : 74;
            e.DriverID = calc::driverAt(request.Drivers, at(pg.DriverStrip, j, "DriverStrip"));
            // Card data keeps one position per 10 seconds: second j lies in slot (j - 1) \ 10 + 1.
            const int k = request.DataKind >= 100 ? j : (j - 1) / 10 + 1;
            // A second without a stored position still gets its event, with the coordinates left
            // at their defaults.
            if (k >= 0 && k <= ub(pg.Latitude) && k <= ub(pg.Longitude)) {
                e.Latitude = pg.Latitude[size_t(k)];
                e.Longitude = pg.Longitude[size_t(k)];
            }
            // The event carries the speed reached, in whole units.
            e.OperationID = threshold[r];
            events.push_back(e);
            done[r] = true;
        }
    }
}

}  // namespace

// Appends the maximum-speed events first, then adds the idling results to the day and its pages. A
// later overflow is logged and returns False, but nothing already appended or added is taken back.
bool CalcIdling(const ServerConfig& config, ReadRequest& request, int day, SamplePages& pages, EventItems& events) {
    return trapped(request.TruckID, "CalcIdling", [&] {
        OperationDay& op = at(request.Ops, day, "Ops");
        const std::vector<PageSeries> series = DayPageSeries(request, day, pages);
        appendMaxSpeedEvents(request, day, pages, events);

        IdlingSettings s;
        // The setting is in minutes: 3 becomes 180 seconds.
        s.IdleStartSeconds = int32_t(config.IdleStart) * 60;
        s.EngineByDirection = request.DataKind >= 100;
        const IdlingResult r = CountIdling(series, s);

        if (config.HasMileage) calc::addChecked(op.CntIdling, r.CntIdling);
        calc::addChecked(op.IdlingTime, r.IdlingTime);
        calc::addChecked(op.PtoIdlTime, r.PtoIdlTime);
        // The sum is scaled by 1000 for the day record, so 0 held and 2500 counted give 2.5. The
        // page figures below are added without this scaling.
        op.AccFlowWhileIdle = (op.AccFlowWhileIdle + double(r.AccFlowWhileIdle)) / 1000.0;
        op.FlowWhileIdlPto = (op.FlowWhileIdlPto + double(r.FlowWhileIdlPto)) / 1000.0;
        for (size_t i = 0; i < r.Pages.size(); ++i) {
            // Results are numbered from 0 within the day: with FirstPage 4, entry 2 belongs to
            // page 6.
            SamplePage& pg = pages[size_t(op.FirstPage) + i];
            const PageIdling& pi = r.Pages[i];
            calc::addChecked(pg.IdlingTime, pi.IdlingTime);
            calc::addChecked(pg.PtoIdlTime, pi.PtoIdlTime);
            calc::addChecked(pg.WorkIdlTime, pi.WorkIdlTime);
            pg.AccFlowWhileIdle += float(pi.AccFlowWhileIdle);
            pg.FlowWhileIdlPto += float(pi.FlowWhileIdlPto);
            pg.FlowWhileIdlWork += float(pi.FlowWhileIdlWork);
        }
        float rate = 0;
        // Needs the day's times with this run's seconds already added. When no rate results,
        // op.Idling keeps its value.
        if (IdlingRate(op.IdlingTime, op.PtoIdlTime, r.WorkIdleSeconds, config.WaveLikeLimitHigh == 1, op.Waiting, rate))
            op.Idling = rate;
        return true;
    });
}

// ---- Engine revolutions per kilometre --------------------------------------------------

bool CalcRevEx(const ServerConfig& config, ReadRequest& request, int day, SamplePages& pages) {
    return trapped(request.TruckID, "CalcRevEx", [&] {
        OperationDay& op = at(request.Ops, day, "Ops");
        // A day whose highest revolution is below 1 has nothing to sum, and its fields stay as
        // they are.
        if (op.MaxRev < 1) return true;
        RevSettings s;
        s.ARFlag = config.AccumRevoExConfig[0];
        s.ARSpeed = config.AccumRevoExConfig[1];
        s.ARTime = config.AccumRevoExConfig[2];
        s.AROver = config.AccumRevoExConfig[3];
        s.Enginebrake = config.AccumRevoExConfig[4];
        RevSums sums = SumRevolutions(DayPageSeries(request, day, pages), s);
        // What the record already holds joins the new sums before they are set against the day's
        // distance.
        sums.AccumRevo += op.AccumRevo;
        sums.AccumRevoEx += op.AccumRevoEx;
        RevolutionsPerKm(sums, op.Distance, op.AccumRevo, op.AccumRevoEx);
        return true;
    });
}

// ---- Sudden acceleration and deceleration ----------------------------------------------

bool CalcAccDec(const ServerConfig& config, ReadRequest& request, int day, SamplePages& pages, EventItems& events) {
    return trapped(request.TruckID, "CalcAccDec", [&] {
        OperationDay& op = at(request.Ops, day, "Ops");
        // Succeeds without counting, so both counters keep what they had.
        if (request.MileageFlg == 1) return true;
        AccDecSettings s;
        s.DeadZone = config.DeadZone;
        s.Limit = config.Limit;
        s.UnitTime = config.UnitTime;
        s.Gps = request.DataKind >= 100;
        // Directions are in tenths of a degree, so 3599 is the last value within a full circle.
        s.MaxValidDirection = 3599;
        const AccDecResult r = FindAccDec(DayPageSeries(request, day, pages), s);
        calc::addChecked(op.Acceleration, r.Acceleration);
        calc::addChecked(op.Deceleration, r.Deceleration);
        // Card data gets the two counters only; events are written for logger data alone.
        if (!s.Gps) return true;
        for (const AccDecHit& h : r.Entries) {
            // h.Page is an offset from the day's first page, not an index into pages.
            const SamplePage& pg = pages[size_t(op.FirstPage + h.Page)];
            EventItem e;
            e.DayIndex = day;
            e.Date = FromWallSeconds(h.Time);
            e.EventNo = h.EventNo;
            e.DriverID = request.Drivers[0].DriverID;
            e.Latitude = at(pg.Latitude, h.Second, "Latitude");
            e.Longitude = at(pg.Longitude, h.Second, "Longitude");
            e.CurrentDist = h.CurrentDist;
            e.PlaceID = h.PlaceID;
            e.OperationID = h.OperationID;
            events.push_back(e);
        }
        return true;
    });
}

// ---- Weaving and sudden steering from the G sensor -------------------------------------

bool CalcGSensor(ReadRequest& request, int day, SamplePages& pages) {
    return trapped(request.TruckID, "CalcGSensor", [&] {
        OperationDay& op = at(request.Ops, day, "Ops");
        // Other kinds of data pass through with their figures unchanged.
        if (request.DataKind != 1) return true;
        constexpr double kPi = 3.14159;
        // Sine of 30 degrees, about 0.5: the limit that S, the sine of the heading change, is held
        // against below.
        const double T = std::fabs(std::sin(30.0 / 180.0 * kPi));
        auto lateral = [](const SamplePage& pg, int j) {
            return float(at(pg.GSenX, j, "GSenX")) - at(pg.GBaselineX, j, "GBaselineX");
        };
        int H = 0;
        // C stays 0 until a heading change has been worked out, and the test C > 0 keeps the
        // seconds before that out of the sum.
        double S = 0, C = 0, excluded = 0;
        double winding = op.WindingFromGsensor;
        for (int p = op.FirstPage; p <= op.LastPage; ++p) {
            const SamplePage& pg = at(pages, p, "pages");
            for (int j = 1; j <= ub(pg.GSenX); ++j) {
                const int e = j / 10 + 1;
                // Without a heading for this second the rest of the page is left out; H keeps the
                // last heading for the next page.
                if (e > ub(pg.Direction)) break;
                const int heading = pg.Direction[size_t(e)];
                if (!(p == op.FirstPage && j == 1)) {
                    // The change is worked out only on a page's first second or when the heading
                    // slot moves on; the seconds between reuse S and C.
                    if (j == 1 || e != (j - 1) / 10 + 1) {
                        const double a = (heading - H) / 10.0;
                        // The sine copes with the step through north: from 3590 to 10 the
                        // difference is -358 degrees, whose sine is about 0.035 in size, as for a
                        // turn of 2 degrees.
                        S = std::fabs(std::sin(a / 180.0 * kPi));
                        C = std::fabs(std::cos(a / 180.0 * kPi));
                    }
                    const float dev = std::fabs(lateral(pg, j));
                    if (C > 0 && S <= T && dev > 5) {
                        const int speed = at(pg.Speed, j, "Speed");
                        // A heading of 3600 or more is no direction: its speed goes to the
                        // distance left out instead of its deviation to the sum.
                        if (heading >= 3600) excluded += speed;
                        else if (speed > 0) winding += dev;
                    }
                }
                H = heading;
            }
        }
        // The left-out distance is the excluded speed sum / 3600 (km/h over seconds gives km).
        const double d = double(op.Distance) - excluded / 3600.0;
        // Tenths of the summed deviation per remaining km: 500 over 10 km gives 5. With no
        // distance left the figure is 0, which avoids dividing by zero.
        op.WindingFromGsensor = d > 0 ? winding / 10.0 / d : 0.0;
        // Returns after the weaving figure is stored, so only the steering count is skipped.
        if (request.MileageFlg == 1) return true;

        constexpr float kSteer = 39.2f;
        for (int p = op.FirstPage; p <= op.LastPage; ++p) {
            const SamplePage& pg = pages[size_t(p)];
            for (int j = 1; j <= ub(pg.Speed); ++j) {
                if (p == op.FirstPage && j == 1) continue;
                if (pg.Speed[size_t(j)] == 0) continue;
                const float lat = lateral(pg, j);
                if (double(std::fabs(lat)) < 39.2) continue;
                // The first second of a later page is compared with the last second of the page
                // before, so a swing across the boundary is not counted twice. The day's very
                // first second was skipped above, so p - 1 stays within the day.
                const SamplePage& prevPage = j == 1 ? pages[size_t(p - 1)] : pg;
                const int pj = j == 1 ? ub(prevPage.Speed) : j - 1;
                const float prev = lateral(prevPage, pj);
                // Counts the start of a swing, not its length: 40, 45, 41 after a calm second add
                // one, while 40 followed by -40 adds two because the side changed.
                if (std::fabs(prev) < kSteer || (prev < 0) != (lat < 0)) calc::addChecked(op.LtRtFromGsensor, 1);
            }
        }
        return true;
    });
}
