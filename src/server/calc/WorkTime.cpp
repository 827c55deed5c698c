// Working time of the drivers (replay of the day's events) and the day-page summary.
#include "server/calc/CalcData.h"

#include "server/calc/CalcSupport.h"
#include "server/readers/CardReaders.h"
#include "server/readers/ServerConfig.h"

#include <algorithm>
#include <array>

using calc::at;
using calc::trapped;
using calc::ub;

namespace {

struct NightWindow {
    int FromTime;   // seconds of the day
    int ToTime;
};

std::vector<NightWindow> nightWindows(const ServerConfig& config) {
    const QTime s = config.MidNightStart, e = config.MidNightEnd;
    if (!s.isValid() || !e.isValid()) return {{0, 5 * 3600}, {22 * 3600, 86399}};
    const int from = s.hour() * 3600 + s.minute() * 60;   // kept to the minute
    const int to = e.hour() * 3600 + e.minute() * 60;
    if (from > to) return {{0, to}, {from, 86399}};
    return {{from, to}};
}

constexpr int64_t kDay = 86400;
inline int64_t dayOf(int64_t t) { return t >= 0 ? t / kDay * kDay : ((t - kDay + 1) / kDay) * kDay; }

struct ActivitySlot {
    int64_t Since = 0;
    bool Active = false;
};

class WorkReplay {
public:
    WorkReplay(std::array<DriverWorkTime, 2>& times, std::vector<NightWindow> windows)
        : t_(times), windows_(std::move(windows)) {}

    std::array<ActivitySlot, 6> activity{};
    int driver = 0;
    bool drivingPeriod = false;

    // Adds the time of slot s up to T for the current driver: wall time between its events, the
    // recorder off or not (a rest taken with the engine off is rest in full).
    void addSlot(int s, int64_t T) {
        int64_t start = activity[size_t(s)].Since;
        if (dayOf(start) < dayOf(T)) start = dayOf(T);
        const int64_t n = T - start;
        switch (s) {
        case 0: calc::addChecked(t_[size_t(driver)].DriveTime, n); break;
        case 1: calc::addChecked(t_[0].OperateTime, n); break;
        case 2: calc::addChecked(t_[0].FerryTime, n); break;
        case 3: calc::addChecked(t_[0].WaitingTime, n); break;
        case 4: calc::addChecked(t_[0].RecessTime, n); break;
        case 5: calc::addChecked(t_[0].MaintTime, n); break;
        }
        if (s == 2 || s == 4) return;
        calc::addChecked(t_[0].WorkTime, n);
        const int64_t date = dayOf(start);
        int64_t night = 0;
        for (const NightWindow& w : windows_) {
            const int64_t a = std::max(start, date + w.FromTime);
            const int64_t b = std::min(T, date + w.ToTime);
            if (b > a) night += b - a;
        }
        calc::addChecked(t_[0].MidNightTime, night);
    }

    void closeDay(int64_t dayStart) {
        for (int s = 0; s < 6; ++s)
            if (activity[size_t(s)].Active) addSlot(s, dayStart + kDay - 1);
    }

    void switchSlot(int s, bool on, int64_t when) {
        ActivitySlot& slot = activity[size_t(s)];
        if (slot.Active == on) return;
        if (on) {
            slot.Since = when;
            slot.Active = true;
            // Another activity interrupts driving. Only a running driving slot has time to add:
            // adding an idle one again from its old Since would count its time twice.
            if (s >= 1 && drivingPeriod && activity[0].Active) {
                addSlot(0, when);
                activity[0].Active = false;
            }
        } else {
            slot.Active = false;
            if (s >= 1 && drivingPeriod) {
                activity[0].Since = when;
                activity[0].Active = true;
            }
            addSlot(s, when);
        }
    }

private:
    std::array<DriverWorkTime, 2>& t_;
    std::vector<NightWindow> windows_;
};

}  // namespace

void CalcWorkTime(const ServerConfig& config, ReadRequest& request, int day, const EventItems& dayEvents) {
    trapped(request.TruckID, "CalcWorkTime", [&] {
        if (ub(dayEvents) < 1) return true;
        OperationDay& op = at(request.Ops, day, "Ops");
        op.DriverTimes = {};
        DriverWorkTime& d1 = op.DriverTimes[0];
        const int64_t start = WallSeconds(op.StartTime);
        d1.TotalOpTime = int32_t(WallSeconds(op.EndTime) - start);

        WorkReplay replay(op.DriverTimes, nightWindows(config));
        for (ActivitySlot& s : replay.activity) s.Since = start;
        int64_t marker = start;
        const auto reach = [&](int64_t t) {
            if (dayOf(t) == dayOf(marker)) return;
            for (int64_t dd = dayOf(marker); dd < dayOf(t); dd += kDay) {
                try {
                    replay.closeDay(dd);
                } catch (const std::exception&) {
                    // an adding that fails stops alone; the replay goes on
                }
            }
            marker = dayOf(t);
        };
        // A cut event file ends the states it set at its last whole line: after it they are
        // unknown and count nowhere. Driving, derived from the speeds, goes on by its own events.
        const bool eventFileCut = request.EventFileEnd.isValid();
        const int64_t eventFileEnd = eventFileCut ? WallSeconds(request.EventFileEnd) : 0;
        bool eventFileEnded = false;
        const auto endEventFile = [&] {
            eventFileEnded = true;
            reach(eventFileEnd);
            for (int s = 1; s <= 5; ++s) {
                try {
                    replay.switchSlot(s, false, eventFileEnd);
                } catch (const std::exception&) {
                    // as below: only this adding is lost
                }
            }
        };
        try {
            for (size_t k = 1; k < dayEvents.size(); ++k) {
                const EventItem& e = dayEvents[k];
                const int64_t t = WallSeconds(e.Date);
                if (eventFileCut && !eventFileEnded && t > eventFileEnd && eventFileEnd >= start) endEventFile();
                reach(t);
                int slot = -1;
                bool on = false;
                switch (e.EventNo) {
                case 4: replay.driver = 0; continue;
                case 5: replay.driver = 1; continue;
                case 7: slot = 4; on = true; break;
                case 8: slot = 4; break;
                case 9: slot = 3; on = true; break;
                case 10: slot = 3; break;
                case 11: slot = 2; on = true; break;
                case 12: slot = 2; break;
                case 13: case 15: case 17: slot = 1; on = true; break;
                case 14: case 16: case 18: slot = 1; break;
                case 42: slot = 5; on = true; break;
                case 43: slot = 5; break;
                case 40: {
                    replay.drivingPeriod = true;
                    bool other = false;
                    for (int s = 1; s <= 5; ++s) other = other || replay.activity[size_t(s)].Active;
                    if (other) continue;
                    slot = 0;
                    on = true;
                    break;
                }
                case 41: replay.drivingPeriod = false; slot = 0; break;
                default: continue;
                }
                try {
                    replay.switchSlot(slot, on, t);
                } catch (const std::exception&) {
                    // as above: only this adding is lost
                }
            }
            // No event after the cut: the states open at the last whole line still end there.
            if (eventFileCut && !eventFileEnded && eventFileEnd >= start) endEventFile();
        } catch (const std::exception&) {
            // the replay stops at this event; the totals below still run
        }
        d1.OthersTime = d1.TotalOpTime - d1.RecessTime - d1.WorkTime - d1.FerryTime + op.DriverTimes[1].DriveTime;
        if (request.Drivers[1].DriverID > 0) {
            DriverWorkTime& d2 = op.DriverTimes[1];
            const int32_t drive2 = d2.DriveTime;
            d2 = d1;
            d2.DriveTime = drive2;
        }
        return true;
    });
}

// ---- Day-page summary ------------------------------------------------------------------

float GetPageFuel(const std::vector<int32_t>& accFlow, int32_t previous) {
    if (ub(accFlow) <= 0) return 0;
    return float((double(accFlow.back()) - double(previous)) / 1000.0);
}

QString PrefectureOf(const QString& address) {
    const QString head = address.left(3);
    if (head.size() == 3) {
        const QChar third = head.at(2);
        if (third == QChar(0x770C) || third == QChar(0x90FD) || third == QChar(0x5E9C))   // 県 都 府
            return head.left(2);
    }
    return head;
}

QString GetPrefecture(int32_t dataKind, int pageNumber, const std::vector<int32_t>& latitude,
                      const std::vector<int32_t>& longitude, int32_t& lastLatitude, int32_t& lastLongitude,
                      const AddressLookup& getAddress) {
    if (ub(longitude) <= 0 || ub(latitude) <= 0) return QString();
    int c = 1;
    if (pageNumber >= 2) {
        c = dataKind < 100 ? 2880 : 28800;   // 8 hours into the day
        if (ub(latitude) < c) c = 1;
    }
    if (c > ub(longitude)) return QString();
    lastLatitude = latitude[size_t(c)];
    lastLongitude = longitude[size_t(c)];
    const QString address = getAddress ? getAddress(lastLatitude, lastLongitude) : QString();
    return PrefectureOf(address);
}

void SummarizePages(ReadRequest& request, int day, SamplePages& pages, const AddressLookup& getAddress) {
    try {
        const OperationDay& op = at(request.Ops, day, "Ops");
        int32_t prevDist = 0, prevFuel = 0, lastLat = 0, lastLon = 0;
        for (int p = op.FirstPage; p <= op.LastPage; ++p) {
            SamplePage& pg = at(pages, p, "pages");
            pg.PageDistance = float(double(pg.LastDistCount - prevDist) / 10.0);
            pg.PageAccFlow = GetPageFuel(pg.AccFlow, prevFuel);
            QString location;
            try {
                location = GetPrefecture(request.DataKind, p - op.FirstPage + 1, pg.Latitude, pg.Longitude, lastLat,
                                         lastLon, getAddress);
            } catch (const std::exception&) {
                location.clear();
            }
            pg.Location = location;
            pg.PageLatitude = lastLat;
            pg.PageLongitude = lastLon;
            prevDist = pg.LastDistCount;
            prevFuel = pg.AccFlow.empty() ? 0 : pg.AccFlow.back();
        }
    } catch (const std::exception&) {
        // the pages after the failing one keep their values; the import goes on
    }
}
