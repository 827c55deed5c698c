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
// (fixtures/ReaderDamageCases*.cpp).
const std::set<std::pair<std::string, Check>> kNotYetPassed = {
};

bool AnyDamage(const CardCase& c, bool (*is)(const Damage&))
{
    for (const Damage& d : c.Damages)
        if (is(d))
            return true;
    return false;
}

// A run of speed bytes set to one value (more than one record).
bool SpeedRun(const CardCase& c)
{
    return AnyDamage(c, [](const Damage& d) {
        return d.What == Damage::SetField && d.Count > 1 && d.Which == Damage::Speed;
    });
}

// A block of hundreds of records or more swapped or dated elsewhere.
bool BlockMoved(const CardCase& c)
{
    return AnyDamage(c, [](const Damage& d) {
        return (d.What == Damage::Swap || d.What == Damage::Misdate) && d.Count >= 100;
    });
}

struct Shape {
    const char* Property;   // "" for any
    std::vector<Check> What;
    const char* Name;
    bool (*Has)(const CardCase&);
};

// Checks that fail only on a shape whose reader fault is being mended.
const std::vector<Shape> kShapesNotYetPassed = {
    // Not mended yet, mostly on kind-1 cards (whose distance counter is in their ten-second
    // records, one every ten seconds): a run of speed bytes too short for two of those counters
    // to show it (up to about twenty records) at a day's first or last records or next to a
    // pause, where the counters within and beyond it span less than two counts of its driving
    // (a run of twelve records at 138 after a pause whose one counter comes four seconds into
    // it), which no step no vehicle makes condemns; a run a vehicle reaches from standing in a
    // second after a pause, or reaches and leaves by steps a vehicle makes as it drives, under a
    // counter that stood, which a counter stuck under a moving vehicle reads as too; a run set
    // over a drive within a quarter of its counter, entered by a step no vehicle makes and left
    // by one a vehicle makes, where the drive after it is too short for its counter's rate to be
    // told (which side's speeds are sound only the possible step tells, and the records before
    // the run may be the damaged ones); a run whose counters neither side of it confirms, which
    // may cost driving or sound records around it; and a run entered and left as a vehicle
    // drives, which its counter condemns (counting it at another rate than the drive on its
    // sides), takes with it the vehicle's own records at its speed next to it, which no counter
    // tells from it.
    // (A run begun after a pause at a speed no vehicle reaches from standing under a counter
    // that stood across the pause and under it, or left by a step no vehicle makes or counted
    // slower than its speed under a counter that moved across the pause no more than a vehicle
    // setting off drives; one set over
    // a drive, entered or left by a step no vehicle makes, under a counter that counts it at
    // another rate than the speeds beside it, however long the drive, or entered and left so
    // under a single counter step that counts the drive beside it; runs beside a pause under a
    // counter that moved across it less than they drive, runs under a counter that counts on
    // slower than them or, over part of them, faster, and a run read 0 joined to the vehicle's
    // standing pass: found cases.) On kind-0 cards (a counter in every
    // record) a run is judged by the sum its counter counts across it (found cases), and so is a
    // run no longer than a spike at the records' last after a short gap of the recorder, which
    // the line climbs to over the braking records it skips, by the counter that stood under it
    // (a found case); left: a run within a count and a sixteenth of that sum, which no counter
    // tells from a drive, and one under which the counter does not count on count after count,
    // which reads as the counter stuck.
    // The distance in each state is the same distance shared out, and goes with it.
    {"", {Check::Kept, Check::DistanceTwin, Check::DriveTwin, Check::WaitingTwin, Check::DistanceTruth,
          Check::DriveTruth, Check::WaitingTruth, Check::MaxSpeedTruth, Check::MaxRevTruth, Check::DistanceAgrees,
          Check::DriveAgrees, Check::BandsAgree, Check::UnknownTruth, Check::StateDistanceTwin,
          Check::StateDistanceTruth},
     "a run of speed bytes", SpeedRun},
    // Not mended yet: a block of records moved that still leaves the distance off what the speeds
    // drive, rarely: a kind-0 block of one-second records dated early over as many sound records as
    // it leaves without records after itself, whose line through it ties with the line through the
    // sound records (the counter jumps at an edge of either). (One-second blocks dated half a minute
    // to a day aside, which the ten-second counters follow only moved back into the seconds they
    // left, cost their own seconds, further than their own length too; so do ten-second blocks dated
    // so over part of a day, whose counter follows the one-second speeds only moved back so, on the
    // grid of ten or off it; blocks dated seconds to a minute aside whose counter runs ahead of or
    // behind the speeds, or follows them where it stands only within a sensor's slack (a drive
    // speeding up or slowing down), blocks swapped, dated before the trip, onto the night before or
    // across a pause, and ten-second files dated aside whole, up to an hour, pass: found cases.)
    {"Misdate", {Check::DistanceAgrees}, "a block of records moved", BlockMoved},
    {"Mixed", {Check::DistanceAgrees}, "a block of records moved", BlockMoved},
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
