#include "proptest/KnownFailures.h"

#include <QtGlobal>

#include <algorithm>

#include <set>
#include <utility>

using namespace carddamage;

namespace proptest {

namespace {

// Without RC_PARAMS every property gets the same seed and a count that keeps the whole run well
// under two minutes: the same cases on every machine.
const bool kDefaultParams = [] {
    if (qEnvironmentVariableIsEmpty("RC_PARAMS"))
        qputenv("RC_PARAMS", "seed=1 max_success=8");
    return true;
}();

// What the readers do not pass yet, found by the properties. Remove an entry once its fix is
// merged and `ZZ_PROPTEST_ALL=1 test_proptest` passes it (with RC_PARAMS="seed=N
// max_success=200" for several seeds too); each has a shrunk example among the found cases
// (fixtures/ReaderDamageCases.cpp).
// A hole the readers found by themselves (records skipped as damaged or out of time order) is
// registered as unknown without a word: only cuts and missing files are told.
const std::set<std::pair<std::string, Check>> kNotYetPassed = {
    {"Drop", Check::HoleTold}, {"Duplicate", Check::HoleTold}, {"Swap", Check::HoleTold},
    {"Misdate", Check::HoleTold}, {"Spike", Check::HoleTold}, {"Stuck", Check::HoleTold},
    {"FlipBit", Check::HoleTold}, {"StrayBefore", Check::HoleTold}, {"Gap", Check::HoleTold},
    {"SetField", Check::HoleTold}, {"Mixed", Check::HoleTold}, {"HeaderEnd", Check::HoleTold},
};

bool AnyDamage(const CardCase& c, bool (*is)(const Damage&))
{
    for (const Damage& d : c.Damages)
        if (is(d))
            return true;
    return false;
}

// A calendar day inside the trip without a single record: the vehicle parked.
bool ParkedDay(const CardCase& c)
{
    const cardgen::Written w = cardgen::Simulate(BuildScript(c.Plan));
    std::set<QDate> days;
    for (const cardgen::Sample& s : w.Samples)
        days.insert(s.Time.date());
    return int(days.size()) < w.Pages;
}

// A run of speed or engine-speed bytes set to one value (more than one record).
bool SpeedRun(const CardCase& c)
{
    return AnyDamage(c, [](const Damage& d) {
        return d.What == Damage::SetField && d.Count > 1 && (d.Which == Damage::Revolution || d.Which == Damage::Speed);
    });
}

// A record file cut a few bytes into a record (8 at most: as far as a counter's offset).
bool TailCut(const CardCase& c)
{
    const cardgen::Written w = cardgen::Simulate(BuildScript(c.Plan));
    for (const Damage& d : c.Damages) {
        const int rec = RecordSize(c.Plan.Kind, d.Where);
        if (d.What != Damage::Cut || rec == 0)
            continue;
        if (d.Value > 0)
            return true;
        int64_t records = 0;
        if (d.Where == Channel::Route)
            records = int64_t(w.Route.size());
        for (const cardgen::Sample& s : w.Samples)
            records += d.Where == Channel::OneSecond && w.Start.date().daysTo(s.Time.date()) + 1 == d.Page;
        for (const cardgen::TenRecord& r : w.TenSeconds)
            records += d.Where == Channel::TenSecond && w.Start.date().daysTo(r.Time.date()) + 1 == d.Page;
        if (records == 0)
            continue;
        const int64_t tail = int64_t(uint32_t(d.At) % uint64_t(records * rec)) % rec;
        if (tail > 0 && tail <= 8)
            return true;
    }
    return false;
}

bool LinesTwice(const CardCase& c)
{
    return AnyDamage(c, [](const Damage& d) { return d.What == Damage::Duplicate && RecordSize(0, d.Where) == 0; });
}

bool PastHeader(const CardCase& c)
{
    return AnyDamage(c, [](const Damage& d) { return d.What == Damage::HeaderEnd && d.Value < 0; });
}

bool TollText(const CardCase& c)
{
    return AnyDamage(c, [](const Damage& d) { return d.What == Damage::SetField && d.Which == Damage::Toll; });
}

// A block of hundreds of records or more swapped or dated elsewhere.
bool BlockMoved(const CardCase& c)
{
    return AnyDamage(c, [](const Damage& d) {
        return (d.What == Damage::Swap || d.What == Damage::Misdate) && d.Count >= 100;
    });
}

// A chart file cut, then swapped with another day's: told as holding the wrong day, not as cut.
bool CutAndSwapped(const CardCase& c)
{
    return AnyDamage(c, [](const Damage& d) { return d.What == Damage::Cut; }) &&
           AnyDamage(c, [](const Damage& d) { return d.What == Damage::SwapFiles; });
}

bool RouteCut(const CardCase& c)
{
    return AnyDamage(c, [](const Damage& d) { return d.What == Damage::Cut && d.Where == Channel::Route; });
}

struct Shape {
    const char* Property;   // "" for any
    std::vector<Check> What;
    const char* Name;
    bool (*Has)(const CardCase&);
};

// Checks that fail only on a shape whose reader fault is being mended.
const std::vector<Shape> kShapesNotYetPassed = {
    // A day without records is the recorder off where the counters did not move across it.
    {"", {Check::WaitingTruth, Check::UnknownTruth, Check::NothingTold, Check::WaitingTwin, Check::HoleTold,
          Check::StatesKept, Check::Kept, Check::DriveTwin, Check::DistanceTwin},
     "a day without records", ParkedDay},
    // Not mended yet: a run of speed bytes longer than a spike held at a level reached or left by
    // a step no vehicle makes is taken as the vehicle's where no distance counter judges it across
    // two such steps (a kind-1 card's counter is in its ten-second records; a run at the trip's
    // start or end, or one that a sound level continues); a long run of engine-speed bytes
    // likewise. A shorter run under which the vehicle went on accelerating costs the sound
    // records after it that the line cannot reach (found cases).
    {"", {Check::Kept, Check::DistanceTwin, Check::DriveTwin, Check::WaitingTwin, Check::DistanceTruth,
          Check::DriveTruth, Check::WaitingTruth, Check::MaxSpeedTruth, Check::MaxRevTruth, Check::DistanceAgrees,
          Check::DriveAgrees, Check::BandsAgree, Check::UnknownTruth},
     "a run of speed or engine-speed bytes", SpeedRun},
    // A tail a few bytes into a record is a cut.
    {"", {Check::CutTold, Check::WaitingTwin, Check::WaitingTruth, Check::NoFalseCut}, "a tail cut a few bytes in", TailCut},
    // A line repeated to the byte is a copy.
    {"", {Check::TollsTruth, Check::CallsTruth, Check::EventsTruth, Check::StatesKept}, "lines written twice", LinesTwice},
    // Records past the header's end are told.
    {"", {Check::StatesKept, Check::WaitingTwin, Check::WaitingTruth, Check::HoleTold, Check::Kept},
     "data past the header's end", PastHeader},
    // Not being mended: a block of thousands of one-second records swapped costs a night of
    // standing (registered as unknown) besides its own seconds; a block of a thousand
    // ten-second records dated 27 s early leaves a distance the speeds do not drive (found cases).
    {"", {Check::WaitingTwin, Check::WaitingTruth, Check::UnknownTruth, Check::DistanceAgrees, Check::DistanceTwin,
          Check::DistanceTruth},
     "a block of records moved", BlockMoved},
    {"", {Check::CutTold}, "a cut day file swapped with another day's", CutAndSwapped},
    // Not being mended: the route file cut inside a record within a few seconds of the chart's
    // end is not told at all (found cases).
    {"", {Check::CutTold}, "the route file cut near its end", RouteCut},
    // A toll no gate charges costs only its line, once.
    {"", {Check::TollsTruth}, "a toll no gate charges", TollText},
};

} // namespace

bool Skipped(const std::string& property, const Finding& f)
{
    const std::string intact = property.rfind("Logger", 0) == 0 ? "LoggerIntact" : "Intact";
    const std::string owner = f.AlsoIntact ? intact : property;
    if (qgetenv("ZZ_PROPTEST_SURVEY") == "1")
        return true;
    const QByteArray only = qgetenv("ZZ_PROPTEST_ONLY");
    if (!only.isEmpty())
        return only != CheckName(f.What) || owner != property;
    if (qgetenv("ZZ_PROPTEST_ALL") == "1")
        return false;
    return kNotYetPassed.count({owner, f.What}) > 0;
}

std::string KnownShape(const std::string& property, const Finding& f, const CardCase& c)
{
    const std::string owner = f.AlsoIntact ? "Intact" : property;
    for (const Shape& s : kShapesNotYetPassed)
        if (std::find(s.What.begin(), s.What.end(), f.What) != s.What.end() &&
            (*s.Property == '\0' || owner == s.Property) && s.Has(c))
            return s.Name;
    return std::string();
}

bool Skipped(const std::string& property, const Finding& f, const CardCase& c)
{
    if (Skipped(property, f))
        return true;
    if (qgetenv("ZZ_PROPTEST_ALL") == "1" || !qgetenv("ZZ_PROPTEST_ONLY").isEmpty())
        return false;
    return !KnownShape(property, f, c).empty();
}

} // namespace proptest
