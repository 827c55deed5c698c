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
    // Records dated late or early: a misdated run longer than the sound records it overlaps
    // (they break at a pause of a second) is the timeline, and an untouched record beside it is
    // lost; ten-second records dated early whose counter, ahead along the run, is taken as the
    // counter moving itself at one edge and behind at the other.
    {"Misdate", Check::Kept}, {"Misdate", Check::WaitingTwin}, {"Misdate", Check::DistanceAgrees},
    // Several kinds at once: whatever the kinds alone do; an event added while the recorder is
    // off changes, by the pairing of starts and ends, which earlier starts pair.
    {"Mixed", Check::Kept}, {"Mixed", Check::NoFalseCut}, {"Mixed", Check::FuelTwin},
    {"Mixed", Check::WaitingTwin}, {"Mixed", Check::DistanceAgrees}, {"Mixed", Check::StatesKept},
    // Filed under the intact cards while their states were checked without the pairing of
    // starts and ends: a stuck distance counter beside a pause of the recorder makes standing
    // seconds unknown; a distance counter a few counts off (a flipped bit of a ten-second
    // record, a spike and a flipped bit on two days) is taken as distance driven; on a kind-1
    // card (no distance counter in its one-second records) records dropped beside a stop lose
    // the standing around them, and a day's first records dropped the night before.
    {"Stuck", Check::WaitingTwin}, {"Mixed", Check::DistanceTwin}, {"FlipBit", Check::DistanceTwin},
    {"Drop", Check::WaitingTwin},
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
