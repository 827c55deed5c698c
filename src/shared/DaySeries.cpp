/*
 * Computes a day's figures from per-second page series: speeds and distances, idling, engine
 * revolutions per kilometre, and sudden speed changes. Seconds are numbered from 1 within a page,
 * and the pages must come in time order, because runs and look-backs reach across page ends.
 * SumRevolutions first flattens the pages into one sequence, and RevolutionsPerKm then turns its
 * sums into rates. Where a step needs a value, at() throws out_of_range if it is absent; where it
 * can do without, has() is asked first.
 */
#include "shared/DaySeries.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// Kept out of line so that building the message adds no code to the inlined at(), which runs for
// nearly every second.
[[noreturn, gnu::noinline, gnu::cold]] void throwSubscript(const char* what) {
    throw std::out_of_range(std::string("Subscript out of range (") + what + ")");
}

template <class T>
inline T at(std::span<const T> s, int i, const char* what) {
    if (i < 0 || size_t(i) >= s.size()) [[unlikely]]
        throwSubscript(what);
    return s[size_t(i)];
}

template <class T>
bool has(std::span<const T> s, int i) { return i >= 0 && size_t(i) < s.size(); }

// ---- Idling state --------------------------------------------------------------------------

struct IdleSpan {
    // True from the second that opens a run until the one that closes it. The opening second is
    // not counted but the closing one is: a run over seconds 5 to 9, closed at 10, counts 5.
    bool Open = false;
    int64_t SpanSeconds = 0;
    int64_t SpanFuel = 0;
    // The part of the span counted on the current page. It restarts at each page while SpanSeconds
    // runs on, which lets flush split a span between pages.
    int64_t PageSeconds = 0;
    int64_t PageFuel = 0;
    // The fuel reading from which the next second's consumption is measured.
    int64_t LastFuel = 0;
};

// Indexes into the span array of CountIdling. PTO and work spans lie inside an overall idling span
// and are not added to it.
enum IdleCategory { IdleAll = 0, IdlePto = 1, IdleWork = 2 };

}  // namespace

// Returns 0 to 10 for ordinary roads and 11 to 25 for expressways; the last band of each takes
// everything from the top limit up. With spdDist8 each limit drops by 2, so a speed of 58 gives
// band 5 without it and 6 with it.
int SpeedBin(int speed, bool expressway, bool spdDist8) {
    const int shift = spdDist8 ? 2 : 0;
    const int bins = expressway ? 14 : 10;   // limits 10 .. 140 or 10 .. 100
    const int base = expressway ? 11 : 0;
    for (int k = 1; k <= bins; ++k)
        if (speed < 10 * k - shift) return base + k - 1;
    return base + bins;
}

// The stored value is in units of 14 rpm. The limits run from 500 to 2500 in steps of 200, and a
// value on a limit goes to the band above: a stored 50 is 700 rpm and falls in band 2.
int RevBin(int revolution) {
    const int rpm = revolution * 14;
    for (int k = 0; k <= 10; ++k)
        if (rpm < 500 + 200 * k) return k;
    return 11;
}

namespace {
// One second into its speed band; logger data always counts in the expressway bands.
void CountSpeedBand(std::array<int32_t, 26>& counters, int speed, uint8_t expressway, const SpeedSettings& settings) {
    counters[size_t(SpeedBin(speed, settings.Gps || expressway != 0, settings.SpdDist8))] += 1;
}

// Goes by the road flag alone, unlike the speed bands, where settings.Gps also selects the
// expressway set.
void CountRevBand(std::array<std::array<int32_t, 12>, 2>& counters, int revolution, uint8_t expressway) {
    counters[expressway != 0 ? 1 : 0][size_t(RevBin(revolution))] += 1;
}
}  // namespace

SpeedResult WalkSpeeds(std::span<const PageSeries> pages, const SpeedSettings& settings) {
    SpeedResult out;
    out.Pages.resize(pages.size());
    int64_t sum = 0, wrap = 0, prevSum = 0, emptyStart = 0, lowStart = 0, lastFuel = 0;
    bool loaded = true, lowRun = false;
    for (size_t p = 0; p < pages.size(); ++p) {
        const PageSeries& pg = pages[p];
        PageSpeed& ps = out.Pages[p];
        const int n = pg.seconds();
        for (int i = 1; i <= n; ++i) {
            // With one counter reading per ten seconds, seconds 1 to 9 use entry 1, seconds 10 to
            // 19 use entry 2, and so on.
            const int d = settings.DistancePerTenSeconds ? i / 10 + 1 : i;
            const bool present = has(pg.Distance, d);
            if (present) {
                // The counter is 16 bits wide and is read as unsigned. A reading below the
                // previous one means it has wrapped: after 65530, a reading of 4 becomes 65540,
                // and wrap keeps the 65536 for later readings. When a reading is absent, sum keeps
                // its last value.
                sum = int64_t(uint16_t(pg.Distance[size_t(d)])) + wrap;
                if (sum < prevSum) {
                    sum += 65536;
                    wrap += 65536;
                }
            }
            // The page results hold the count as int32_t, so a larger total stops the calculation
            // instead of being cut off.
            if (sum > INT32_MAX) throw std::overflow_error("Overflow");
            if (d == 1) ps.FirstDistCount = int32_t(sum);
            ps.LastDistCount = int32_t(sum);
            // A logger second without a fix of its own (heading 3600 to 9999 as filled in between
            // two fixes, or the track clean-up's marks for it) is stored with its speed and counts
            // as every other: the distance, the driving time, the maximum and the bands all come
            // from the same stored speeds, in the import and in the recalculation alike.
            const int speed = pg.Speed[size_t(i)];
            if (speed != 0) {
                ++out.DrvTime;
                ++ps.DrvTime;
            }
            const int rev = at(pg.Revolution, i, "Revolution");
            out.MaxSpeed = std::max(out.MaxSpeed, speed);
            out.MaxRevolution = std::max(out.MaxRevolution, rev);
            const uint8_t road = at(pg.Expressway, i, "ExpresswayStrip");
            if (road != 0) {
                out.MaxHigh = std::max(out.MaxHigh, speed);
                // An expressway second ends the ordinary-road run, so the distance and fuel used
                // on the expressway stay out of the low-road totals.
                lowRun = false;
                out.ExpresswaySeen = true;
            } else {
                out.MaxLow = std::max(out.MaxLow, speed);
                const bool fuel = has(pg.AccFlow, i);
                // Within a run, each second adds its difference from the last reading. The run's
                // first second only sets the starting points, so distances of 100, 103 and 107 add
                // 3 and then 4.
                if (lowRun) {
                    if (fuel) {
                        out.LowFlow += double(pg.AccFlow[size_t(i)]) - double(lastFuel);
                        lastFuel = pg.AccFlow[size_t(i)];
                    }
                    if (present) {
                        out.LowDistCount += sum - lowStart;
                        lowStart = sum;
                    }
                } else {
                    if (fuel) lastFuel = pg.AccFlow[size_t(i)];
                    lowRun = true;
                    if (present) lowStart = sum;
                }
            }
            // Speeds of 1 and 2 count as driving time but fall in no band.
            if (speed >= 3) {
                CountSpeedBand(out.CruisingSpeed, speed, road, settings);
                // An engine speed not known falls in no band (its stored 0 would read as idle).
                if (!pg.revolutionUnknown(i)) CountRevBand(out.RevValue, rev, road);
            }
            if (at(pg.Load, i, "LoadStrip") != 0) {
                loaded = true;
            } else if (loaded) {
                // The first empty second adds no distance and only sets the mark for the next one.
                // Because loaded starts as true, a day that begins empty also passes through here
                // first.
                loaded = false;
                if (!present) {
                    prevSum = sum;
                    continue;
                }
                emptyStart = sum;
            } else {
                if (!present) {
                    prevSum = sum;
                    continue;
                }
                out.EmptyDistCount += sum - emptyStart;
                emptyStart = sum;
            }
            prevSum = sum;
        }
    }
    out.DistanceCount = sum;
    return out;
}

// Keeps three spans open across page ends. A second without idling closes them all, and flush then
// credits the finished span to the day and its pages.
IdlingResult CountIdling(std::span<const PageSeries> pages, const IdlingSettings& settings) {
    IdlingResult out;
    out.Pages.resize(pages.size());
    IdleSpan cat[3];

    // Leaves LastFuel alone; startOrContinue moves it on after counting, and a closed run has no
    // further use for it.
    auto countSecond = [](IdleSpan& c, const PageSeries& pg, int j) {
        c.SpanSeconds += 1;
        c.PageSeconds += 1;
        if (has(pg.AccFlow, j)) {
            const int64_t d = pg.AccFlow[size_t(j)] - c.LastFuel;
            c.SpanFuel += d;
            c.PageFuel += d;
        }
    };
    auto close = [&](IdleSpan& c, const PageSeries& pg, int j) {
        if (!c.Open) return;
        countSecond(c, pg, j);
        c.Open = false;
    };
    auto startOrContinue = [&](IdleSpan& c, const PageSeries& pg, int j) {
        if (c.Open) countSecond(c, pg, j);
        else c.Open = true;
        if (has(pg.AccFlow, j)) c.LastFuel = pg.AccFlow[size_t(j)];
    };
    // Credits the finished span (when long enough) to the day and to page p / p - 1, then clears.
    auto flush = [&](size_t p) {
        const IdleSpan& all = cat[IdleAll];
        // A span of exactly IdleStartSeconds is still too short and is dropped together with its
        // PTO and work parts.
        if (all.SpanSeconds > settings.IdleStartSeconds) {
            out.CntIdling += 1;
            out.IdlingTime += all.SpanSeconds;
            out.AccFlowWhileIdle += all.SpanFuel;
            auto share = [&](const IdleSpan& c, int32_t PageIdling::*secs, int64_t PageIdling::*fuel) {
                out.Pages[p].*secs += int32_t(c.PageSeconds);
                out.Pages[p].*fuel += c.PageFuel;
                // What was not counted on page p goes to the page before, even when the span began
                // earlier still. A span of 100 seconds with 30 on page p gives 30 to p and 70 to p
                // - 1.
                if (c.PageSeconds < c.SpanSeconds && p > 0) {
                    out.Pages[p - 1].*secs += int32_t(c.SpanSeconds - c.PageSeconds);
                    out.Pages[p - 1].*fuel += c.SpanFuel - c.PageFuel;
                }
            };
            share(all, &PageIdling::IdlingTime, &PageIdling::AccFlowWhileIdle);
            const IdleSpan& pto = cat[IdlePto];
            if (pto.SpanSeconds > 0) {
                out.PtoIdlTime += pto.SpanSeconds;
                out.FlowWhileIdlPto += pto.SpanFuel;
                share(pto, &PageIdling::PtoIdlTime, &PageIdling::FlowWhileIdlPto);
            }
            const IdleSpan& work = cat[IdleWork];
            if (work.SpanSeconds > 0) {
                out.WorkIdleSeconds += work.SpanSeconds;
                share(work, &PageIdling::WorkIdlTime, &PageIdling::FlowWhileIdlWork);
            }
        }
        for (IdleSpan& c : cat) c.SpanSeconds = c.SpanFuel = c.PageSeconds = c.PageFuel = 0;
    };

    for (size_t p = 0; p < pages.size(); ++p) {
        const PageSeries& pg = pages[p];
        for (IdleSpan& c : cat) c.PageSeconds = c.PageFuel = 0;
        const int n = pg.seconds();
        for (int j = 1; j <= n; ++j) {
            bool idling = false;
            if (pg.Speed[size_t(j)] == 0) {
                if (settings.EngineByDirection) {
                    const int16_t h = at(pg.Direction, j, "Direction");
                    // In this mode a heading from 0 to 3599 stands for a running engine; a
                    // negative or higher value means no idling.
                    idling = h >= 0 && h < 3600;
                } else {
                    idling = at(pg.Revolution, j, "Revolution") != 0;
                }
            }
            if (!idling) {
                for (IdleSpan& c : cat) close(c, pg, j);
            } else {
                startOrContinue(cat[IdleAll], pg, j);
                if (at(pg.Pto, j, "PtoStrip") != 0) {
                    // A PTO second neither continues nor closes a work span.
                    startOrContinue(cat[IdlePto], pg, j);
                } else {
                    close(cat[IdlePto], pg, j);
                    const bool work = at(pg.Waiting, j, "WaitingStrip") || at(pg.Loading, j, "LoadingStrip") ||
                                      at(pg.Unloading, j, "UnloadingStrip") || at(pg.LoadUnload, j, "LoadUnloadStrip");
                    if (work) startOrContinue(cat[IdleWork], pg, j);
                    else close(cat[IdleWork], pg, j);
                }
            }
            // Page p is the one holding the closing second, so a run that ends in second 1 of a
            // page gives that page one second and the rest to the page before.
            if (!cat[IdleAll].Open) flush(p);
        }
    }
    // A run still open at the end of the day is credited too. It has no closing second, so it
    // counts one second less than it covers.
    if (!pages.empty()) flush(pages.size() - 1);
    return out;
}

// Returns false and leaves rate untouched when there is no waiting time. With 600 s idling, 100 s
// PTO, 50 s work excluded and 1800 s waiting, the rate is 450 / 1800, or 25 percent.
bool IdlingRate(int64_t idlingTime, int64_t ptoIdlTime, int64_t workIdleSeconds, bool excludeWork,
                int64_t waiting, float& rate) {
    if (waiting <= 0) return false;
    float x = float(idlingTime - ptoIdlTime);
    if (excludeWork) x -= float(workIdleSeconds);
    const double percent = double(x) / double(waiting) * 100.0;
    rate = float(std::nearbyint(percent * 1000.0) / 1000.0);   // default rounding: ties to even
    return true;
}

// ---- Engine revolutions per kilometre ----------------------------------------------------

namespace {

// The day's seconds as one sequence: speeds, engine values (-1 past a page's Revolution),
// and where each page starts.
struct FlatDay {
    std::vector<int16_t> speed;
    std::vector<int16_t> rev;
    // 1 for a standing second with the PTO on, which SumRevolutions leaves out altogether.
    std::vector<uint8_t> ptoStanding;
    std::vector<int> pageStart;   // first flat index of each page, plus the total at the end
};

FlatDay flatten(std::span<const PageSeries> pages) {
    FlatDay d;
    size_t n = 0;
    for (const PageSeries& p : pages) n += size_t(p.seconds());
    d.speed.reserve(n);
    d.rev.reserve(n);
    d.ptoStanding.reserve(n);
    for (const PageSeries& p : pages) {
        d.pageStart.push_back(int(d.speed.size()));
        for (int i = 1; i <= p.seconds(); ++i) {
            const uint8_t v = p.Speed[size_t(i)];
            d.speed.push_back(v);
            d.rev.push_back(has(p.Revolution, i) ? int16_t(p.Revolution[size_t(i)]) : int16_t(-1));
            // The PTO series is read only for standing seconds, so a missing value raises an error
            // only there.
            d.ptoStanding.push_back(v == 0 && at(p.Pto, i, "PtoStrip") != 0 ? 1 : 0);
        }
    }
    // The closing total lets the seconds of page p run up to pageStart[p + 1] for the last page as
    // well.
    d.pageStart.push_back(int(d.speed.size()));
    return d;
}

// Carries the jam and engine-brake state while SumRevolutions steps forward through the day. It
// keeps references to the day and the settings, so both must outlive it.
class RevWalker {
public:
    // The look-aheads are answered from runs precomputed in one backward pass, so the walk stays
    // linear however long the slow stretches are; the answers are those of walking ahead.
    RevWalker(const FlatDay& d, const RevSettings& s) : d_(d), s_(s), n_(int(d.speed.size())) {
        // The look-ahead tables stay empty without ARFlag, so isCongestion and isShortExcursion
        // must not be called then; SumRevolutions tests the same flag.
        if (s.ARFlag == 0) return;
        nextSlow_.assign(size_t(n_) + 1, n_);
        nextBreak_.assign(size_t(n_) + 1, n_);
        // Runs backwards because each entry builds on the one after it. nextSlow_ at g must be set
        // first, since isShortExcursion(g) reads it two lines further down.
        for (int g = n_ - 1; g >= 0; --g) {
            nextSlow_[size_t(g)] = slow(g + 1) ? g + 1 : nextSlow_[size_t(g) + 1];
            // A fast run that starts here and does not fall back in time ends a jam's build-up.
            const bool breaks = !slow(g) && g > 0 && slow(g - 1) && !isShortExcursion(g);
            nextBreak_[size_t(g)] = breaks ? g : nextBreak_[size_t(g) + 1];
        }
    }

    bool congested = false;
    bool excursionConfirmed = false;
    bool engineBraking = false;

    // True when the run above ARSpeed starting at g falls back within AROver seconds.
    bool isShortExcursion(int g) const {
        // With AROver at 3, a fast run starting at 10 is short if the first slow second is 13, but
        // not if it is 14. A run that lasts to the end of the day is not short.
        const int s = nextSlow_[size_t(g)];
        return s < n_ && s - g <= std::max(s_.AROver, 1);
    }

    void isCongestion(int g) {
        if (!congested) {
            // A jam can begin only where ARTime further seconds exist. With 100 seconds and ARTime
            // at 60, index 39 is the last possible start.
            if (g + 1 + s_.ARTime > n_ || g + 1 >= n_) return;
            if (d_.speed[size_t(g)] > s_.ARSpeed) return;
            // The ARTime seconds after g hold no fast run that stays fast longer than AROver.
            congested = nextBreak_[size_t(g) + 1] > g + std::max(s_.ARTime, 1);
            return;
        }
        if (d_.speed[size_t(g)] <= s_.ARSpeed) {
            excursionConfirmed = false;
            return;
        }
        // Once a fast run has been judged short, its other seconds keep the jam going without a
        // new test. The next slow second clears the mark, so a later fast run is judged afresh.
        if (excursionConfirmed) return;
        if (isShortExcursion(g)) excursionConfirmed = true;
        else congested = false;
    }

    void isEngineBrake(int g) {
        // The test needs one second before g and three after it, all with known engine values.
        // Otherwise the state stays as it was.
        if (g < 1 || g + 3 >= n_) return;
        for (int k = g - 1; k <= g + 3; ++k)
            if (d_.rev[size_t(k)] < 0) return;
        const int s0 = d_.speed[size_t(g - 1)], s1 = d_.speed[size_t(g)], s2 = d_.speed[size_t(g + 1)],
                  s3 = d_.speed[size_t(g + 2)], s4 = d_.speed[size_t(g + 3)];
        const int r0 = d_.rev[size_t(g)], r1 = d_.rev[size_t(g + 1)], r2 = d_.rev[size_t(g + 2)];
        // Once begun, engine braking lasts as long as the speed does not rise and is not 0; the
        // engine values no longer matter.
        if (engineBraking) {
            engineBraking = s0 >= s1 && s1 != 0;
            return;
        }
        // Braking begins when the speed falls over five seconds while the engine turns faster in
        // both seconds after g. One flat step is allowed but not two in a row: 50, 50, 49, 49, 48
        // qualifies, 50, 50, 50, 49, 48 does not.
        engineBraking = s0 >= s1 && s1 >= s2 && s2 >= s3 && s3 >= s4 && s0 > s2 && s1 > s3 && s2 > s4 &&
                        r0 < r1 && r0 < r2;
    }

private:
    bool slow(int g) const { return g < n_ && d_.speed[size_t(g)] <= s_.ARSpeed; }

    const FlatDay& d_;
    const RevSettings& s_;
    int n_;
    std::vector<int> nextSlow_;    // first slow second after g (n_ when none)
    std::vector<int> nextBreak_;   // first jam-breaking second at or after g (n_ when none)
};

}  // namespace

RevSums SumRevolutions(std::span<const PageSeries> pages, const RevSettings& settings) {
    RevSums sums;
    const FlatDay d = flatten(pages);
    RevWalker w(d, settings);
    for (size_t p = 0; p < pages.size(); ++p) {
        for (int g = d.pageStart[p]; g < d.pageStart[p + 1]; ++g) {
            if (d.ptoStanding[size_t(g)]) continue;
            if (d.rev[size_t(g)] < 0) break;   // past the page's engine values: next page
            const int speed = d.speed[size_t(g)];
            const int rev = d.rev[size_t(g)];
            // A stopped engine ends engine braking, but the jam state is kept for the seconds that
            // follow.
            if (rev == 0) {
                w.engineBraking = false;
                continue;
            }
            int v = rev;
            if (settings.ARFlag != 0) {
                // The jam test comes first and overrides engine braking, so a second's speed goes
                // into ExcludedSpeedSum once at most.
                w.isCongestion(g);
                if (w.congested) {
                    sums.ExcludedSpeedSum += speed;
                    w.engineBraking = false;
                    v = 0;
                } else if (settings.Enginebrake != 0) {
                    w.isEngineBrake(g);
                    if (w.engineBraking) {
                        sums.ExcludedSpeedSum += speed;
                        v = 0;
                    }
                }
            }
            sums.AccumRevo += v;
            // AccumRevoEx leaves out the slowest seconds, those below speed 3, which AccumRevo
            // still includes.
            if (speed >= 3) sums.AccumRevoEx += v;
        }
    }
    return sums;
}

// A stored unit is 14 rpm, so one second of it is 14 / 60 revolutions, and a second at v km/h
// covers v / 3600 km. Sums of 30000 over 7 km give 1000 per km; with an ExcludedSpeedSum of 7200,
// 2 km come off and the second rate is 1400. A distance of zero or less gives 0.
void RevolutionsPerKm(const RevSums& sums, double distanceKm, double& accumRevo, double& accumRevoEx) {
    accumRevo = distanceKm > 0 ? sums.AccumRevo * 14.0 / 60.0 / distanceKm : 0.0;
    const double d = distanceKm - sums.ExcludedSpeedSum / 3600.0;
    accumRevoEx = d > 0 ? sums.AccumRevoEx * 14.0 / 60.0 / d : 0.0;
}

// ---- Sudden acceleration and deceleration ------------------------------------------------

bool IsAccDecContinuation(const AccDecHit& last, int32_t kind, int64_t moment, const AccDecSettings& settings) {
    // The gap is measured from the latest hit merged into the entry, so a chain of hits can last
    // much longer than UnitTime.
    return last.EventNo == kind && moment - last.Time <= settings.UnitTime;
}

// Compares each second's speed with the one UnitTime seconds earlier and records a hit when the
// change reaches Limit. Both speeds must reach DeadZone, so pulling away from a stop or braking to
// one gives no hit by itself.
AccDecResult FindAccDec(std::span<const PageSeries> pages, const AccDecSettings& settings) {
    AccDecResult out;
    auto validHeading = [&](const PageSeries& pg, int i) {
        const int16_t h = at(pg.Direction, i, "Direction");
        return h >= 0 && h <= settings.MaxValidDirection;
    };
    // Any unknown second from reference second k (on page j, or on page j - 1 when k lies
    // before the start of page j) to second i of page j.
    auto speedHoleBetween = [&](size_t j, bool kOnPageBefore, int k, int i) {
        const PageSeries& pg = pages[j];
        for (int s = kOnPageBefore ? 1 : k; s <= i; ++s)
            if (pg.speedUnknown(s)) return true;
        if (kOnPageBefore) {
            const PageSeries& before = pages[j - 1];
            for (int s = k; s <= before.seconds(); ++s)
                if (before.speedUnknown(s)) return true;
        }
        return false;
    };
    for (size_t j = 0; j < pages.size(); ++j) {
        const PageSeries& pg = pages[j];
        const int n = pg.seconds();
        for (int i = 1; i <= n; ++i) {
            const int v = pg.Speed[size_t(i)];
            if (v < settings.DeadZone) continue;
            const PageSeries* ref = &pg;
            int k = i - settings.UnitTime;
            if (k < 1) {
                if (j == 0) continue;
                ref = &pages[j - 1];
                // Continues the count into the page before, as if the two pages adjoined. With
                // UnitTime at 2, second 1 gives k = -1, which becomes second 59 of a 60-second
                // page. The first page has nothing to look back to.
                k += ref->seconds();
            }
            const int u = at(ref->Speed, k, "Speed");
            if (u < settings.DeadZone) continue;
            if (speedHoleBetween(j, ref != &pg, k, i)) continue;
            const int diff = v - u;
            if (std::abs(diff) < settings.Limit) continue;
            if (settings.Gps && (!validHeading(*ref, k) || !validHeading(pg, i))) continue;
            const int32_t code = diff >= 0 ? 65 : 66;
            const int64_t t = pg.Start + i - 1;
            // Only logger data merges neighbouring hits; otherwise each second that qualifies
            // becomes an entry of its own and is counted.
            if (settings.Gps && !out.Entries.empty()) {
                AccDecHit& last = out.Entries.back();
                if (IsAccDecContinuation(last, code, t, settings)) {
                    // Recovers the moment the entry began, as PlaceID holds its length in seconds.
                    // An entry at time 100 with length 2 began at 98, so a further hit at 101
                    // makes the length 3. The change is then taken anew from the first reference
                    // speed, and the day's counters stay as they are.
                    const int64_t s = last.Time - last.PlaceID;
                    last.Page = int(j);
                    last.Second = i;
                    last.Time = t;
                    last.PlaceID = int32_t(t - s);
                    last.OperationID = v - last.CurrentDist;
                    last.Hits += 1;
                    last.RefSpeeds.push_back(u);
                    last.Changes.push_back(diff);
                    continue;
                }
            }
            (code == 65 ? out.Acceleration : out.Deceleration) += 1;
            AccDecHit hit;
            hit.Page = int(j);
            hit.Second = i;
            hit.Time = t;
            hit.EventNo = code;
            // In these entries CurrentDist holds the reference speed, PlaceID the length in
            // seconds and OperationID the speed change. The merging step above relies on this.
            hit.CurrentDist = u;
            hit.PlaceID = settings.UnitTime;
            hit.OperationID = diff;
            hit.RefSpeeds.push_back(u);
            hit.Changes.push_back(diff);
            out.Entries.push_back(std::move(hit));
        }
    }
    return out;
}
