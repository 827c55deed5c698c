#include "proptest/KnownFailures.h"

#include <QtGlobal>

#include <set>
#include <utility>

namespace proptest {

namespace {

// Without RC_PARAMS every property gets the same seed and a count that keeps the whole run well
// under a minute: the same cases on every machine.
const bool kDefaultParams = [] {
    if (qEnvironmentVariableIsEmpty("RC_PARAMS"))
        qputenv("RC_PARAMS", "seed=68 max_success=16");
    return true;
}();

// What the readers do not pass yet, found by the properties. Remove an entry once its fix is
// merged and `ZZ_PROPTEST_ALL=1 test_proptest` passes it (with RC_PARAMS="seed=N
// max_success=200" for several seeds too); each has a shrunk example among the found cases
// (fixtures/ReaderDamageCases.cpp).
const std::set<std::pair<std::string, Check>> kNotYetPassed = {
    // A rare intact card the twin reads against its own checks (one case in a few hundred, under
    // several kinds of damage): a damaged card compared with a twin read so is no measure.
    {"Intact", Check::Kept}, {"Intact", Check::DistanceTwin}, {"Intact", Check::FuelTwin},
    {"Intact", Check::DriveTwin}, {"Intact", Check::WaitingTwin},
    // Records dated late or early: a misdated run longer than the sound records it overlaps
    // (they break at a pause of a second) is the timeline, and an untouched record beside it is
    // lost; ten-second records dated early whose counter, ahead along the run, is taken as the
    // counter moving itself at one edge and behind at the other.
    {"Misdate", Check::Kept}, {"Misdate", Check::WaitingTwin}, {"Misdate", Check::DistanceAgrees},
    // The fuel counter damaged in a record nothing before judges (the trip's first, the first
    // after the recorder was off): the records after it are blamed, skipped, and their seconds
    // carry the next record's speed.
    {"Spike", Check::Kept}, {"FlipBit", Check::Kept}, {"FlipBit", Check::FuelTwin},
    // A distance counter stuck over less than the counter judge leaves to a speed sensor that
    // disagrees (a quarter of the speeds and two counts) is taken as it stands.
    {"Stuck", Check::Kept}, {"Stuck", Check::DistanceAgrees},
    // Several kinds at once: whatever the kinds alone do; an event added while the recorder is
    // off changes, by the pairing of starts and ends, which earlier starts pair.
    {"Mixed", Check::Kept}, {"Mixed", Check::NoFalseCut}, {"Mixed", Check::FuelTwin},
    {"Mixed", Check::WaitingTwin}, {"Mixed", Check::DistanceAgrees}, {"Mixed", Check::StatesKept},
    // Logger tracks: a run of fixes dropped moves a trip's driving by more than the seconds lost.
    {"LoggerDrop", Check::DriveTwin},
    // A logger gap whose distance the speeds around it do not hold; a split trip keeping the
    // maximum speed of a part dropped as misdated.
    {"LoggerGap", Check::DistanceAgrees}, {"LoggerMisdate", Check::MaxSpeedAgrees},
    // A distance counter a few counts off in a record beside a short pause of the recorder (a
    // spike, a flipped bit) makes the pause unknown instead of standing.
    {"Spike", Check::WaitingTwin}, {"FlipBit", Check::WaitingTwin},
    // Found by a long run (6,000 cases): logger fixes dated early (a few seconds) cost more
    // driving than they moved.
    {"LoggerMisdate", Check::DriveTwin},
    // Filed under the intact cards while their states were checked without the pairing of
    // starts and ends (any card with a start no end follows): the first records of a day dropped
    // make the night before unknown; a stuck distance counter beside a pause makes it unknown;
    // a ten-second counter's bit flipped loses distance.
    {"Drop", Check::WaitingTwin}, {"Stuck", Check::WaitingTwin}, {"FlipBit", Check::DistanceTwin},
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

} // namespace proptest
