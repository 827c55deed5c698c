/*
 * Works out from a generated card's own samples and events what a correct reading must yield, then
 * compares the readers' result with it. TruthOf adds up the samples, while StatesOf and
 * StateDistancesOf replay the events. After damage, EventsLeft first tells which events can still
 * be relied on and up to which second. CheckTruth hands everything to TruthChecker, which appends
 * a Finding for a figure, state, event or notice that disagrees. An intact card is held to the
 * truth closely; a damaged one mostly to bounds drawn from the seconds and files the damage
 * touched.
 */
#include "proptest/CardTruth.h"

#include "server/readers/CounterJudge.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace proptest {

namespace {

constexpr int kIdleStart = 5 * 60;   // the idling start of the default settings

std::string Stamp(int64_t t)
{
    return FromWallSeconds(t).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")).toStdString();
}

// The last band is open at the top: 79 km/h gives band 3, 80 gives 4, and 135 would give 6 but is
// held at 4. The cap keeps the result a valid index into the five bands.
int Band(int speed)
{
    return std::min(speed / 20, 4);
}

} // namespace

// Walks the samples once, each standing for one recorded second. Where two samples lie more than a
// second apart there is a pause: its counter steps go into the trip's totals and are also kept
// apart in PauseL and PauseKm. A card without samples yields the default Truth.
Truth TruthOf(const cardgen::Written& w)
{
    Truth t;
    if (w.Samples.empty())
        return t;
    t.Span = WallSeconds(w.End) - WallSeconds(w.Start);
    int64_t idleRun = 0, idleFrom = 0;
    // Ends the idling run in progress. It is called for samples that do not idle too, so it must
    // do nothing when no run is open: with idleRun at 0 no run is stored, and the distance to the
    // threshold is 300, which leaves IdlingSure as it was.
    const auto closeIdle = [&] {
        // Both ends are inclusive: five idling samples from second 100 on make the run 100..104.
        if (idleRun > 0)
            t.IdleRuns.push_back({idleFrom, idleFrom + idleRun - 1});
        // Strictly longer than the threshold, and then counted whole: 300 s add nothing, 301 s add
        // 301.
        if (idleRun > kIdleStart) {
            t.Idling += idleRun;
            ++t.IdlingRuns;
        }
        // A run of 297 to 303 s may fall on either side of the threshold when read, so a single
        // one makes the idling total unsure for the whole trip.
        t.IdlingSure = t.IdlingSure && std::llabs(idleRun - kIdleStart) > 3;
        idleRun = 0;
    };
    int64_t counts = 0, fuel = 0;
    for (size_t i = 0; i < w.Samples.size(); ++i) {
        const cardgen::Sample& s = w.Samples[i];
        t.Drive += s.Speed > 0;
        t.MaxSpeed = std::max(t.MaxSpeed, s.Speed);
        t.MaxRev = std::max(t.MaxRev, s.Revolution * 14);
        // The kilometres driven in one second: 72 km/h adds 0.02 km to band 3.
        t.Bands[size_t(Band(s.Speed))] += s.Speed / 3600.0;
        // False for the first sample as well, where closing an idling run that was never opened
        // does no harm.
        const bool follows = i > 0 && w.Samples[i - 1].Time.secsTo(s.Time) == 1;
        if (!follows)
            closeIdle();
        // Idling is a standing vehicle with its engine turning. With the engine off the run ends,
        // just as when it drives away.
        if (s.Speed == 0 && s.Revolution > 0) {
            if (idleRun++ == 0)
                idleFrom = WallSeconds(s.Time);
        } else
            closeIdle();
        if (i > 0) {
            const int64_t step = counters::FuelStep(w.Samples[i - 1].Fuel, s.Fuel);
            // The distance counter is taken modulo 65536, so a wrap still gives the way driven:
            // from 65530 to 4 makes 10 counts, 1.0 km.
            const int64_t moved = (s.Distance - w.Samples[i - 1].Distance) & 0xFFFF;
            fuel += step;
            counts += moved;
            if (!follows) {
                ++t.Pauses;
                t.PauseL += step / 1000.0;
                t.PauseKm += moved / 10.0;
            }
        }
    }
    // A run that lasts to the final sample has nothing after it to close it.
    closeIdle();
    t.DistanceKm = counts / 10.0;
    t.FuelL = fuel / 1000.0;
    // A ten-second counter leaves the slot around each pause to the speeds.
    if (w.DataKind == 1)
        t.PauseKm += 0.1 * t.Pauses;
    // Everything that is not driving counts as waiting, the recorder's pauses included, since Span
    // runs from the card's start to its end and not over the samples.
    t.Waiting = t.Span - t.Drive;
    return t;
}

// Replays the events up to and including `until` into the seconds of each state and the PTO's
// switching times. With cutTold, states still open are closed at `until`; without it, a start that
// no end follows counts nothing. cutTold needs a real `until`, because the second after it is used
// as a key and INT64_MAX would overflow.
States StatesOf(const std::vector<cardgen::EventLine>& all, int64_t until, bool cutTold)
{
    std::vector<cardgen::EventLine> ev;
    for (const cardgen::EventLine& e : all)
        if (WallSeconds(e.Time) <= until)
            ev.push_back(e);
    // Judged on the shortened list, so a start whose end lies beyond `until` is paired as if that
    // end did not exist.
    std::vector<bool> kept = KeptEvents(ev);
    // A file known cut keeps a start (after the logon) that no end of its kind follows.
    if (cutTold) {
        bool logon = false;
        for (size_t k = 0; k < ev.size(); ++k) {
            const int code = ev[k].Code;
            logon = logon || code == 1;
            // The odd codes 7 to 17 are the starts, each ended by the code one above it.
            if (!logon || code < 7 || code > 17 || code % 2 != 1)
                continue;
            bool ended = false;
            for (size_t j = k + 1; j < ev.size() && !ended; ++j)
                ended = ev[j].Code == code + 1;
            // Only adds to what KeptEvents kept; an event it kept is never dropped here.
            kept[k] = kept[k] || !ended;
        }
    }
    States s;
    std::array<std::optional<QDateTime>, 4> since;
    // One second is taken off for each midnight the state spans: from 23:59:50 to 00:00:10 are 20
    // s, counted as 19. The slot is then cleared, so a later start can open it again.
    const auto add = [&](size_t slot, const QDateTime& to) {
        s.Activity[slot] += since[slot]->secsTo(to) - since[slot]->date().daysTo(to.date());
        since[slot].reset();
    };
    for (size_t k = 0; k < ev.size(); ++k) {
        const cardgen::EventLine& e = ev[k];
        if (!kept[k])
            continue;
        // Keyed by second, so of two PTO events in the same second the later in the list wins.
        if (e.Code == 26 || e.Code == 27)
            s.Pto[WallSeconds(e.Time)] = e.Code == 26;
        if (e.Code < 7 || e.Code > 14)
            continue;
        // Codes 7 and 8 share slot 0, 9 and 10 slot 1, 11 and 12 slot 2, 13 and 14 slot 3.
        const size_t slot = size_t((e.Code - 7) / 2);
        // A repeated start keeps the earlier time, and an end without an open start is passed
        // over.
        if (e.Code % 2 == 1 && !since[slot])
            since[slot] = e.Time;
        else if (e.Code % 2 == 0 && since[slot])
            add(slot, e.Time);
    }
    if (cutTold) {
        const QDateTime end = FromWallSeconds(until);
        for (size_t slot = 0; slot < since.size(); ++slot)
            if (since[slot])
                add(slot, end);
        // The PTO counts as on up to and including the last known second, and as off from the
        // next.
        s.Pto[until + 1] = false;
    }
    return s;
}

// Splits the distance by road and by empty running, and gives with each figure a Slack: the
// kilometres that may fairly land on the other side, around pauses, changes of state and the
// seconds in `starts`. Returns nullopt when no event is kept and `listed` holds no value, since
// the load strip cannot be told then. That early return is also what allows `*listed` to be read
// further down.
std::optional<StateKm> StateDistancesOf(const cardgen::Written& w, const std::vector<cardgen::EventLine>& all, int64_t until,
                                        bool cutTold, std::optional<bool> listed, const std::vector<int64_t>& starts)
{
    StateKm out;
    std::vector<cardgen::EventLine> ev;
    for (const cardgen::EventLine& e : all)
        if (WallSeconds(e.Time) <= until)
            ev.push_back(e);
    const std::vector<bool> kept = KeptEvents(ev);
    const bool anyKept = std::find(kept.begin(), kept.end(), true) != kept.end();
    if (!anyKept && !listed)
        return std::nullopt;
    if (w.Samples.empty())
        return out;
    // Each state from the second it is pressed in (the last event of a second wins).
    std::map<int64_t, bool> empty{{INT64_MIN, true}}, expressway{{INT64_MIN, false}};
    // Codes 19 to 23 set levels 0 to 4, and level 0 is empty. The level starts at 0, so a lone
    // code 19 is no change: levelChanged stays false and the trip counts as loaded.
    int level = 0;
    bool levelChanged = false;
    for (size_t k = 0; k < ev.size(); ++k) {
        const int code = ev[k].Code;
        const int64_t t = WallSeconds(ev[k].Time);
        if (!kept[k])
            continue;
        if (code >= 19 && code <= 23 && code - 19 != level) {
            level = code - 19;
            levelChanged = true;
            empty[t] = level == 0;
        }
        if (code == 24 || code == 25)
            expressway[t] = code == 24;
    }
    // Events none of which sets the load leave it unknown, counted as loaded; a list without a
    // single event leaves the load strip as it was made, empty.
    if (!levelChanged && (anyKept || *listed))
        empty = {{INT64_MIN, false}};
    // Past a cut the load is not known (not empty) and the road is the ordinary one.
    if (cutTold) {
        empty[until + 1] = false;
        expressway[until + 1] = false;
    }
    // The entry at INT64_MIN lies before every real second, so upper_bound never returns the first
    // element and std::prev stays valid. Both maps must keep that entry.
    const auto at = [](const std::map<int64_t, bool>& m, int64_t t) { return std::prev(m.upper_bound(t))->second; };
    // Seconds where the value really flips. A press that repeats the current state has its entry
    // in the map but earns no slack.
    const auto changes = [](const std::map<int64_t, bool>& m) {
        std::vector<int64_t> out;
        for (auto it = std::next(m.begin()); it != m.end(); ++it)
            if (it->second != std::prev(it)->second)
                out.push_back(it->first);
        return out;
    };
    const double slot = w.DataKind == 1 ? 0.1 : 0;   // a ten-second counter's slot beside a pause or a change
    std::map<int64_t, int64_t> steps;
    for (size_t i = 1; i < w.Samples.size(); ++i) {
        const int64_t t = WallSeconds(w.Samples[i].Time);
        const int64_t step = (w.Samples[i].Distance - w.Samples[i - 1].Distance) & 0xFFFF;
        steps[t] = step;
        const double km = step / 10.0;
        // The whole step since the previous sample goes to the road and load in force at the later
        // sample's second.
        const size_t road = at(expressway, t) ? StateKm::Expressway : StateKm::Ordinary;
        out.Km[road] += km;
        if (at(empty, t))
            out.Km[StateKm::Empty] += km;
        // Across a pause nobody can say where in it the distance was driven, so all of the step is
        // slack for the state it was booked to.
        if (w.Samples[i - 1].Time.secsTo(w.Samples[i].Time) > 1) {
            out.Slack[road] += km + slot;
            if (at(empty, t))
                out.Slack[StateKm::Empty] += km + slot;
        }
    }
    const int64_t reach = w.DataKind == 1 ? 20 : 0;
    // The distance driven around second t. With DataKind 1 it takes the steps from t-20 to t+20,
    // else only the step into t. 50 counts in that window give 5.0 km, plus the slot of 0.1 km.
    const auto near = [&](int64_t t) {
        int64_t counts = 0;
        for (auto it = steps.lower_bound(t - reach); it != steps.end() && it->first <= t + reach; ++it)
            counts += it->second;
        return counts / 10.0 + slot;
    };
    for (int64_t t : changes(empty))
        out.Slack[StateKm::Empty] += near(t);
    // Kilometres near a change of road leave one road for the other, so both get the slack.
    for (int64_t t : changes(expressway)) {
        out.Slack[StateKm::Ordinary] += near(t);
        out.Slack[StateKm::Expressway] += near(t);
    }
    for (int64_t t : starts)
        for (double& s : out.Slack)
            s += near(t);
    return out;
}

// Gives the events a reader can still find, the last second they cover and whether the cut is
// known. On false the states cannot be foretold, and the outputs, possibly half filled, must not
// be used.
bool EventsLeft(const cardgen::Written& w, const carddamage::Touched& x, std::vector<cardgen::EventLine>& ev,
                int64_t& until, bool& cutTold)
{
    ev.clear();
    until = INT64_MAX;
    cutTold = false;
    if (x.HeaderMoved || x.EventsRewritten)
        return false;
    ev = w.Events;
    // Puts an added event behind those of its own second and before the first later one, which
    // relies on the card's events being in time order.
    for (const cardgen::EventLine& added : x.AddedEvents)
        ev.insert(std::find_if(ev.begin(), ev.end(), [&](const cardgen::EventLine& e) { return e.Time > added.Time; }),
                  added);
    // No valid end means the event file was not cut: `until` stays at INT64_MAX and cutTold false,
    // so every event counts.
    if (!x.EventsEnd.isValid())
        return true;
    const QString events = QStringLiteral("events/event.dat");
    // Whether the readers notice the cut is open here, and the end of the open states depends on
    // it.
    if (x.MaybeCut.contains(events))
        return false;
    until = WallSeconds(x.EventsEnd);
    cutTold = x.CutFiles.contains(events);
    // Lines of the last whole line's second after it are lost or not: the states tell only
    // where the second is the logon's (a state pressed in it counts nothing).
    const auto atEnd = [&](const cardgen::EventLine& e) { return WallSeconds(e.Time) == until; };
    if (std::count_if(ev.begin(), ev.end(), atEnd) > 1 && x.EventsEnd != w.Start)
        return false;
    // An event added after the cut was put before the line it cut.
    for (const cardgen::EventLine& added : x.AddedEvents)
        if (WallSeconds(added.Time) > until)
            return false;
    return true;
}

std::set<int64_t> PausesBesideDamage(const cardgen::Written& w, const carddamage::Touched& x)
{
    std::set<int64_t> touched, out;
    if (x.Applied == 0)
        return out;
    for (const auto* set : {&x.Seconds, &x.LostSeconds, &x.Vacated, &x.VacatedEarly})
        touched.insert(set->begin(), set->end());
    // True if a touched second lies in t-1..t+1: lower_bound finds the first one from t-1 on,
    // which then must not lie beyond t+1.
    const auto near = [&](int64_t t) {
        const auto it = touched.lower_bound(t - 1);
        return it != touched.end() && *it <= t + 1;
    };
    // One second before the start, so that a gap between the card's start and its first sample is
    // seen as a pause too.
    int64_t prev = WallSeconds(w.Start) - 1;
    for (const cardgen::Sample& s : w.Samples) {
        const int64_t t = WallSeconds(s.Time);
        // The pause prev+1 .. t-1, beside a touched second at either edge.
        if (t - prev > 1 && (near(prev) || near(prev + 1) || near(t - 1) || near(t)))
            for (int64_t u = prev + 1; u < t; ++u)
                out.insert(u);
        prev = t;
    }
    return out;
}

// Collects the seconds inside holes on the pages the operation days refer to. Pages count from 1,
// and slot i of a page is the second RecStart + i - 1. Being a set, a page shared by two days is
// counted once.
std::set<int64_t> UnknownSeconds(const ServerTrip& trip)
{
    std::set<int64_t> out;
    for (const OperationDay& op : trip.Request.Ops)
        for (int p = op.FirstPage; p >= 1 && p <= op.LastPage && size_t(p) < trip.Pages.size(); ++p) {
            const SamplePage& pg = trip.Pages[size_t(p)];
            const int64_t start = WallSeconds(pg.RecStart);
            for (int i = 1; i <= pg.seconds(); ++i)
                if (InHole(pg, i))
                    out.insert(start + i - 1);
        }
    return out;
}

namespace {

// Holds only references to what CheckTruth was given, so it must not outlive that call. The checks
// do not build on each other: one that fails or gives up leaves the others to run.
class TruthChecker {
public:
    TruthChecker(const cardgen::Written& w, const Truth& truth, const Read& r, const carddamage::Touched& x,
                 std::vector<Finding>& out)
        : w_(w), t_(truth), r_(r), x_(x), out_(out)
    {
    }

    void run()
    {
        const bool intact = x_.Applied == 0;
        figures(intact);
        states();
        unknown(intact);
        // The comparison is made against the card's own events, so it holds only while the damage
        // left them alone.
        if (!x_.EventsTouched)
            events();
        lines();
        told(intact);
    }

private:
    void fail(Check c, const std::string& text) { out_.push_back({c, text}); }

    // Joins the operation days into trip figures before comparing: the highest of the maxima, the
    // sum of idling and bands. On a damaged card only the maxima are checked, and only from above.
    void figures(bool intact)
    {
        int maxSpeed = 0, maxRev = 0;
        int64_t idling = 0;
        std::array<double, 5> bands{};
        for (const OperationDay& op : r_.Trip.Request.Ops) {
            maxSpeed = std::max(maxSpeed, op.MaxSpeed);
            maxRev = std::max(maxRev, op.MaxRev);
            idling += op.IdlingTime;
            // In the order of Band's indexes, as the two arrays are compared entry by entry.
            const double b[5] = {op.Dist0, op.Dist20, op.Dist40, op.Dist60, op.Dist80};
            for (size_t k = 0; k < 5; ++k)
                bands[k] += b[k];
        }
        // Damage takes away, it never makes the vehicle faster.
        // Values set where a vehicle could have had them are read as they stand.
        if (intact ? maxSpeed != t_.MaxSpeed : maxSpeed > std::max(t_.MaxSpeed, x_.FaceMaxSpeed))
            fail(Check::MaxSpeedTruth, "maximum speed " + std::to_string(maxSpeed) + ", the truth's " + std::to_string(t_.MaxSpeed));
        if (intact ? maxRev != t_.MaxRev : maxRev > std::max(t_.MaxRev, x_.FaceMaxRev))
            fail(Check::MaxRevTruth, "maximum revolutions " + std::to_string(maxRev) + ", the truth's " + std::to_string(t_.MaxRev));
        if (!intact)
            return;
        // The bands share the counters' distance out by the speeds: each may lie a counter's
        // rounding off what its speeds drove.
        for (size_t k = 0; k < 5; ++k)
            if (std::abs(bands[k] - t_.Bands[k]) > 0.1 + 0.002 * t_.DistanceKm) {
                // For a trip of 200 km a band may be off by 0.1 + 0.4 = 0.5 km. The first band
                // outside that is reported and the rest skipped.
                fail(Check::BandsTruth, "band " + std::to_string(k * 20) + " km/h holds " + std::to_string(bands[k]) +
                                            " km, its speeds drove " + std::to_string(t_.Bands[k]) + " km");
                break;
            }
        // One second of tolerance for each counted run, and no check at all if some run lay too
        // near the threshold.
        if (t_.IdlingSure && std::llabs(idling - t_.Idling) > t_.IdlingRuns)
            fail(Check::IdlingTruth, "idling " + std::to_string(idling) + " s, the truth's " + std::to_string(t_.Idling) + " s");
    }

    // The time of each state the driver pressed, and the PTO's share of the idling, as the
    // generator's events make them, or those the damage left: cut (the states end where the
    // readers know the file ends), or given events. The PTO's idling may lose or gain only the
    // stops the damage touched (or beside it) and the seconds it touched with the PTO on.
    void states()
    {
        std::vector<cardgen::EventLine> ev;
        int64_t until = INT64_MAX;
        bool cutTold = false;
        if (!EventsLeft(w_, x_, ev, until, cutTold))
            return;
        const States st = StatesOf(ev, until, cutTold);
        std::array<int64_t, 4> activity{};
        int64_t pto = 0;
        for (const OperationDay& op : r_.Trip.Request.Ops) {
            // Only the first driver's times are compared. Their order here must follow the slots
            // of StatesOf: codes 7/8, 9/10, 11/12, 13/14.
            const DriverWorkTime& d = op.DriverTimes[0];
            activity[0] += d.RecessTime;
            activity[1] += d.WaitingTime;
            activity[2] += d.FerryTime;
            activity[3] += d.OperateTime;
            pto += op.PtoIdlTime;
        }
        static const char* names[] = {"rest", "waiting", "ferry", "loading"};
        for (size_t k = 0; k < activity.size(); ++k)
            if (activity[k] != st.Activity[k]) {
                fail(Check::StatesTruth, std::string(names[k]) + " " + std::to_string(activity[k]) + " s, its events make " +
                                             std::to_string(st.Activity[k]) + " s");
                // The first wrong state ends the check, the PTO's idling included.
                return;
            }
        // The idling of the stops counted: each may count a second less at the trip's end, and
        // one lasting within a few seconds of the idling start may or may not count.
        std::set<int64_t> touched;
        for (const auto* set : {&x_.Seconds, &x_.LostSeconds, &x_.Vacated, &x_.VacatedEarly})
            touched.insert(set->begin(), set->end());
        int64_t truth = 0, allowed = 0;
        std::set<int64_t> stopped;
        // A run of 600 s with the PTO on for 200 of them adds 200 to the truth and 1 to the
        // tolerance. If the damage touched it, the tolerance grows by another 200, as the run may
        // then be missing altogether.
        for (const Truth::IdleRun& run : t_.IdleRuns) {
            int64_t on = 0;
            for (int64_t s = run.From; s <= run.To; ++s) {
                on += st.PtoAt(s);
                stopped.insert(s);
            }
            const int64_t length = run.To - run.From + 1;
            if (length > kIdleStart)
                truth += on;
            if (on > 0 && length > kIdleStart)
                ++allowed;
            // The first touched second from one before the run on. The run is affected if that
            // lies no later than one second after its end.
            const auto it = touched.lower_bound(run.From - 1);
            if (std::llabs(length - kIdleStart) <= 3 || (it != touched.end() && *it <= run.To + 1))
                allowed += on;
        }
        // Seconds the damage touched outside every stop: records moved there may idle.
        for (int64_t s : touched)
            allowed += !stopped.count(s) && st.PtoAt(s);
        if (std::llabs(pto - truth) > allowed)
            fail(Check::StatesTruth, "PTO idling " + std::to_string(pto) + " s, its events make " + std::to_string(truth) +
                                         " s (" + std::to_string(allowed) + " s allowed)");
    }

    // Unknown seconds only where the damage touched, and the recorder's pauses beside them.
    void unknown(bool intact)
    {
        // Stays empty for an intact card, where a single unknown second is already a failure.
        std::set<int64_t> allowed;
        if (!intact) {
            for (const auto* set : {&x_.Seconds, &x_.LostSeconds, &x_.Vacated, &x_.VacatedEarly})
                allowed.insert(set->begin(), set->end());
            const std::set<int64_t> pauses = PausesBesideDamage(w_, x_);
            allowed.insert(pauses.begin(), pauses.end());
        }
        int64_t unknown = 0, first = 0;
        // The counter moves only for seconds that are not allowed, and as the set is in time order
        // `first` is the earliest of them.
        for (int64_t t : UnknownSeconds(r_.Trip))
            if (!allowed.count(t) && unknown++ == 0)
                first = t;
        if (unknown)
            fail(Check::UnknownTruth, std::to_string(unknown) + " seconds unknown the damage did not touch, first " + Stamp(first));
    }

    // The events the driver pressed, once each at their seconds (those the readers keep: the
    // pairing of starts and ends, KeptEvents).
    void events()
    {
        static const std::set<int> pressed = {1, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 19, 20, 24, 25, 26, 27};
        const std::vector<bool> kept = KeptEvents(w_.Events);
        // Multisets, so that an event registered twice is noticed and not only one that is lost.
        std::multiset<std::pair<int64_t, int>> expected, registered;
        for (size_t k = 0; k < w_.Events.size(); ++k)
            if (kept[k])
                expected.insert({WallSeconds(w_.Events[k].Time), w_.Events[k].Code});
        // The registered events count from 1, so entry 0 is passed over. Discarded ones and codes
        // outside `pressed` are not compared.
        for (size_t i = 1; i < r_.Trip.Events.size(); ++i) {
            const EventItem& e = r_.Trip.Events[i];
            if (pressed.count(e.EventNo) && !e.Discard)
                registered.insert({WallSeconds(e.Date), e.EventNo});
        }
        if (expected == registered)
            return;
        std::string diff;
        for (const auto& e : expected)
            if (registered.count(e) < expected.count(e)) {
                diff = "event " + std::to_string(e.second) + " at " + Stamp(e.first) + " missing";
                break;
            }
        // An event registered too often is named only when none is missing, so the message shows a
        // single difference.
        for (const auto& e : registered)
            if (diff.empty() && expected.count(e) < registered.count(e))
                diff = "event " + std::to_string(e.second) + " at " + Stamp(e.first) + " registered " +
                       std::to_string(registered.count(e)) + " times, pressed " + std::to_string(expected.count(e));
        fail(Check::EventsTruth, std::to_string(registered.size()) + " events registered, " + std::to_string(expected.size()) +
                                     " pressed: " + diff);
    }

    // Compares toll passages, their sum and the roll calls by number only. A negative TollsKept or
    // CallsKept means the damage left that list alone, and the card's own lines are counted.
    void lines()
    {
        if (x_.HeaderMoved)
            return;
        int64_t yen = 0;
        for (const cardgen::TollLine& t : w_.Tolls)
            yen += t.Toll;
        const int64_t count = x_.TollsKept < 0 ? int64_t(w_.Tolls.size()) : x_.TollsKept;
        if (x_.TollsKept >= 0)
            yen = x_.TollYenKept;
        const ReadRequest& q = r_.Trip.Request;
        if (q.EtcCount != count || q.EtcTotal != yen)
            fail(Check::TollsTruth, std::to_string(q.EtcCount) + " passages of " + std::to_string(q.EtcTotal) + " yen, the card holds " +
                                        std::to_string(count) + " of " + std::to_string(yen) + " yen");
        const int64_t calls = x_.CallsKept < 0 ? int64_t(w_.Calls.size()) : x_.CallsKept;
        // Entry 0 of the list is not a roll call, hence the one taken off.
        if (int64_t(r_.Trip.Calls.size()) - 1 != calls)
            fail(Check::CallsTruth, std::to_string(r_.Trip.Calls.size() - 1) + " roll calls, the card holds " + std::to_string(calls));
    }

    // Checks the notice the readers give the user: what damage must be told is looked for in its
    // text, while an intact card may tell of parked days only.
    void told(bool intact)
    {
        const QString& notice = r_.Trip.Request.ReaderNotice;
        if (intact)
            parkedOnly(notice);
        // Captures the file name in front of the words saying that it is cut off midway: the
        // longest stretch without a space, 。 or 、. Separators and case are evened out on both
        // sides before comparing.
        static const QRegularExpression re(QStringLiteral("([^\\s。、]+)が途中で切れています"));
        QSet<QString> told;
        auto it = re.globalMatch(notice);
        while (it.hasNext())
            told.insert(QDir::fromNativeSeparators(it.next().captured(1)).toLower());
        for (const QString& cut : x_.CutFiles)
            if (!told.contains(cut.toLower())) {
                fail(Check::CutTold, cut.toStdString() + " ends inside a record or a line, not told (notice: " +
                                         notice.simplified().toStdString() + ")");
                break;
            }
        // Only one damage applied: a later one may take the damaged record away again.
        if (x_.Applied == 1)
            for (const QString& file : x_.Impossible)
                if (!notice.contains(file, Qt::CaseInsensitive)) {
                    fail(Check::DamageTold, file.toStdString() + " holds a record no vehicle writes, not told (notice: " +
                                                notice.simplified().toStdString() + ")");
                    break;
                }
        // Records after the header's end are not the trip's, and are told as such, never dropped unsaid.
        if (x_.Applied == 1)
            for (const QString& file : x_.PastEnd)
                if (!QDir::fromNativeSeparators(notice).contains(file, Qt::CaseInsensitive)) {
                    fail(Check::DamageTold, file.toStdString() + " holds records after the header's end, not told (notice: " +
                                                notice.simplified().toStdString() + ")");
                    break;
                }
        // Scans all pages from 1 on, not just those an operation day refers to, and stops at the
        // first unknown second.
        bool hole = false;
        for (size_t p = 1; p < r_.Trip.Pages.size() && !hole; ++p)
            for (int i = 1; i <= r_.Trip.Pages[p].seconds() && !hole; ++i)
                hole = InHole(r_.Trip.Pages[p], i);
        if (hole && notice.isEmpty())
            fail(Check::HoleTold, "seconds registered as unknown, nothing told");
    }

    // An intact card tells only of its days without a record (the vehicle parked, the counters
    // standing across them), each once, naming that day's empty files: the recorder off.
    void parkedOnly(const QString& notice)
    {
        // Days are numbered like the pages, from 1: with a start on the 3rd, a sample on the 5th
        // belongs to day 3.
        std::set<int> recorded;
        for (const cardgen::Sample& s : w_.Samples)
            recorded.insert(int(w_.Start.date().daysTo(s.Time.date())) + 1);
        QStringList expected;
        for (int p = 1; p <= w_.Pages; ++p) {
            if (recorded.count(p))
                continue;
            QString files;
            // The ten-second file is expected only with DataKind 1. The one-second file comes
            // first, as the texts are compared whole and the order counts.
            for (const carddamage::Channel c : {carddamage::Channel::OneSecond, carddamage::Channel::TenSecond})
                if (c == carddamage::Channel::OneSecond || w_.DataKind == 1)
                    files += carddamage::ChartFileName(w_.DataKind, c, p) + QStringLiteral("が空です。");
            expected << files + QStringLiteral("前後の記録で走行距離と燃料が変わっていないため、") +
                            w_.Start.date().addDays(p - 1).toString(QStringLiteral("yyyy/MM/dd")) +
                            QStringLiteral(" は記録計が切られ車両が停止していたものとして登録します");
        }
        // Splitting an empty text would give one empty line, which would then pass for something
        // told.
        QStringList told = notice.isEmpty() ? QStringList() : QDir::fromNativeSeparators(notice).split(u'\n');
        // Each expected line takes away just one copy, so a day told twice leaves its second line
        // over and fails below.
        for (const QString& e : expected)
            if (!told.removeOne(e)) {
                fail(Check::NothingTold, "a day without records not told as parked: " + e.toStdString() + " (notice: " +
                                             notice.simplified().toStdString() + ")");
                return;
            }
        if (!told.isEmpty())
            fail(Check::NothingTold, "an intact card told: " + told.join(u' ').simplified().toStdString());
    }

    const cardgen::Written& w_;
    const Truth& t_;
    const Read& r_;
    const carddamage::Touched& x_;
    std::vector<Finding>& out_;
};

} // namespace

// Appends to `out` without clearing it. `truth` must come from the same card as `w`, and `x` must
// describe the damage done to it before `r` was read.
void CheckTruth(const cardgen::Written& w, const Truth& truth, const Read& r, const carddamage::Touched& x,
                std::vector<Finding>& out)
{
    TruthChecker(w, truth, r, x, out).run();
}

} // namespace proptest
