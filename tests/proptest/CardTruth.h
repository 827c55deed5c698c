#pragma once
// What the generator made, worked out from every second it wrote, and a card's trip checked
// against it: an intact card's figures are the truth itself, a damaged card's the truth less
// what the damage touched. Unlike the comparison with the intact twin, this fails on a fault
// the intact card shares (a fuel step counted twice, pauses registered as unknown).
#include "fixtures/CardDamage.h"
#include "proptest/ReaderDamageCheck.h"

#include <array>
#include <climits>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace proptest {

struct Truth {
    double DistanceKm = 0;     // what the distance counters passed
    double FuelL = 0;          // what the fuel counter passed
    // What the counters passed between the last record before a pause of the recorder and the
    // first after it: the first second's own distance and burn, which a reader may leave out
    // (it cannot tell them from a counter that moved while the recorder was off).
    double PauseKm = 0;
    double PauseL = 0;
    int64_t Drive = 0;         // seconds that move
    int64_t Span = 0;          // the trip's first to its last second
    int64_t Waiting = 0;       // the span less the driving: the recorder off is standing
    int MaxSpeed = 0;
    int MaxRev = 0;            // rpm
    std::array<double, 5> Bands{};   // km driven below 20, 20-40, 40-60, 60-80, 80 km/h and over
    int64_t Idling = 0;        // seconds of stops with the engine running longer than the idling start
    int IdlingRuns = 0;        // the stops counted: each may count a second less at its edge
    bool IdlingSure = true;    // no stop lasts within a few seconds of the idling start
    int Pauses = 0;            // stretches with the recorder off
    struct IdleRun {
        int64_t From = 0, To = 0;   // wall seconds, inclusive
    };
    std::vector<IdleRun> IdleRuns;   // every run of idling seconds, counted or not
};

Truth TruthOf(const cardgen::Written& w);

// The states of the events `ev` as the statistics count them: what the drivers' work-time replay
// counts of those the driver pressed (rest 7-8, waiting 9-10, ferry 11-12, loading 13-14), each
// pair the readers keep from its start to its end, less a second at each midnight it spans (a day
// closes at 23:59:59), and the PTO's state (26 on, 27 off). Events after `until` are gone (a cut
// file); `cutTold`: the readers know the file cut there, so a start no end follows holds to its
// end, and every state ends there.
struct States {
    std::array<int64_t, 4> Activity{};
    std::map<int64_t, bool> Pto;     // the PTO's state from each second it changes
    bool PtoAt(int64_t second) const
    {
        const auto it = Pto.upper_bound(second);
        return it != Pto.begin() && std::prev(it)->second;
    }
};
States StatesOf(const std::vector<cardgen::EventLine>& ev, int64_t until = INT64_MAX, bool cutTold = false);

// The events the damage `x` left to the readers (those it added among them), up to `until` (a
// cut file's last whole line; INT64_MAX when not cut), and whether the readers know the file cut
// there. False where the states cannot be told from them: the events rewritten, the header's end
// moved, a cut whose last second's lines may or may not be lost.
bool EventsLeft(const cardgen::Written& w, const carddamage::Touched& x, std::vector<cardgen::EventLine>& ev,
                int64_t& until, bool& cutTold);

// The distance the counters passed in each state the statistics split it by, as the events `ev`
// (up to `until`, `cutTold` as for StatesOf) set the states: driven empty (load level 0: before
// the first load event that changes it, or never when none does, or always when the readers list
// no event at all), on ordinary roads and on expressways. The readers list the toll passages and
// roll calls among the events: `listed` tells whether they list any (nullopt: not known, and
// the states are not when none of `ev` is kept). The statistics count a step of the counter in a state when the second before it
// is in that state too, so each change of state may give its step to another (with a ten-second
// counter, the steps of the slots around it), as may the start of each trip (`starts`, wall
// seconds). A reader may leave out the step over a pause of the recorder, as it may from the
// distance. Slack holds what those allow, per state.
struct StateKm {
    static constexpr size_t Empty = 0, Ordinary = 1, Expressway = 2;
    std::array<double, 3> Km{};
    std::array<double, 3> Slack{};
};
std::optional<StateKm> StateDistancesOf(const cardgen::Written& w, const std::vector<cardgen::EventLine>& ev, int64_t until,
                                        bool cutTold, std::optional<bool> listed, const std::vector<int64_t>& starts);

// The seconds of the recorder's pauses beside what the damage `x` touched (none on an intact
// card). A pause that meets a hole is one stretch without records with it: where the counters
// moved across that stretch, the records say only that the lost ones drove, not when, and a
// reader may leave the pause unknown. What the unknown seconds and the standing time allow.
std::set<int64_t> PausesBesideDamage(const cardgen::Written& w, const carddamage::Touched& x);

// The wall seconds the trip registers as unknown.
std::set<int64_t> UnknownSeconds(const ServerTrip& trip);

// The checks of the trip `r` read from the card `w` the damage `x` left (none: intact) against
// the truth that are not the totals' (those go through the twin's comparison with the truth's
// figures): the maximum, the bands, the idling, the states' times, unknown seconds, events, tolls,
// roll calls and what the import tells.
void CheckTruth(const cardgen::Written& w, const Truth& truth, const Read& r, const carddamage::Touched& x,
                std::vector<Finding>& out);

} // namespace proptest
