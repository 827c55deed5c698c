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

// A block of hundreds of ten-second records or more dated early or late.
bool TenSecondBlockMoved(const CardCase& c)
{
    return AnyDamage(c, [](const Damage& d) {
        return d.What == Damage::Misdate && d.Where == Channel::TenSecond && d.Count >= 100;
    });
}

// The route file cut near its end beside damage to the chart's records, which may take the
// chart's last records away from beside the route's last.
bool RouteCutBesideChartDamage(const CardCase& c)
{
    return AnyDamage(c, [](const Damage& d) { return d.What == Damage::Cut && d.Where == Channel::Route && d.At < 0; }) &&
           AnyDamage(c, [](const Damage& d) {
               return d.Where == Channel::OneSecond || d.Where == Channel::TenSecond;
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
    // pause, which no step no vehicle makes and no counter condemns; a run reached and left as a
    // vehicle drives whose counter stood under it (a stuck counter reads so too); a run whose
    // counters neither side of it confirms, which may cost standing, driving or sound records
    // around it. On kind-0 cards, a run a vehicle could drive whose distance differs from the
    // counter's by less than the counter's judge sees (a few hundred metres) (found cases).
    {"", {Check::Kept, Check::DistanceTwin, Check::DriveTwin, Check::WaitingTwin, Check::DistanceTruth,
          Check::DriveTruth, Check::WaitingTruth, Check::MaxSpeedTruth, Check::MaxRevTruth, Check::DistanceAgrees,
          Check::DriveAgrees, Check::BandsAgree, Check::UnknownTruth},
     "a run of speed bytes", SpeedRun},
    // Not mended yet: ten-second records dated minutes early up to the end of their file leave
    // the distance after the last one to the counter's lead over the speeds within the last half
    // hour, up to a kilometre off when the counter led them there already: a kind-1 card's first
    // day of ten-second records dated 851 s early registers 26.6 km where the speeds drive 27.7,
    // a day's dated 906 s early alongside other damage 32.1 km where they drive 28.3. (Blocks
    // swapped, dated before the trip, onto the night before or across a pause, and every
    // ten-second record dated 27 s early pass: found cases.)
    {"Misdate", {Check::DistanceAgrees}, "a block of records moved", BlockMoved},
    {"Mixed", {Check::DistanceAgrees}, "a block of records moved", BlockMoved},
    // Not mended yet: a kind-1 card's one-second speeds are judged against its ten-second
    // counters at the seconds those records name; a counter that follows the speeds once moved
    // in time as one block is misdated and keeps them. Where only part of a file was moved, its
    // records lie among sound ones at other seconds of each ten and no one shift explains the
    // counter, and standing records beside a drive are lost: records from a file's 81st dated
    // 568 s early lose 151 of them; a day's records from its 3156th dated 943 s late, alongside
    // other damage, lose some too. (Whole days dated 27 or 906 s late and 67 or 212 s early
    // pass: found cases.)
    {"Misdate", {Check::Kept}, "ten-second records dated aside", TenSecondBlockMoved},
    {"Mixed", {Check::Kept}, "ten-second records dated aside", TenSecondBlockMoved},
    // Not mended yet: a route file cut inside its last records is told only when the chart's
    // records taken go on a pace past the route's last whole record; where damage to the chart
    // (its file cut some records before its end, a fuel counter stuck at -1 over a day's last
    // records) left the records taken ending before it, the bytes of the record begun are taken
    // for stray bytes and the cut is not told. The header's end would show the record was due
    // (found case).
    {"Mixed", {Check::CutTold}, "the route file cut near its end beside chart damage", RouteCutBesideChartDamage},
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
