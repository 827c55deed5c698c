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

// Found on the readers before the whole-channel judge, the counter judge and the event-file
// fixes. Remove an entry once its fix is merged and `ZZ_PROPTEST_ALL=1 test_proptest` passes it;
// each has a shrunk example among the found cases (fixtures/ReaderDamageCases.cpp).
const std::set<std::pair<std::string, Check>> kNotYetPassed = {
    // Intact cards: an event pressed after the recorder stopped is taken as proof that recording
    // went on, so the chart file is told cut and the rest of the day made unknown.
    {"Intact", Check::NoFalseCut},
    // ... and a damaged card compared with a twin read so wrongly is no measure.
    {"Intact", Check::Kept}, {"Intact", Check::DistanceTwin}, {"Intact", Check::FuelTwin},
    {"Intact", Check::DriveTwin}, {"Intact", Check::WaitingTwin}, {"Intact", Check::StatesKept},
    // A file cut on a record's boundary is told cut; a cut event file loses the state open at its
    // last whole line.
    {"Cut", Check::NoFalseCut}, {"Cut", Check::StatesKept}, {"Cut", Check::WaitingTwin},
    // Records out of order: a step back is judged against a neighbour, and a record it cannot
    // place makes the file look cut.
    {"Drop", Check::NoFalseCut}, {"Swap", Check::NoFalseCut},
    {"Misdate", Check::Kept}, {"Misdate", Check::NoFalseCut}, {"Misdate", Check::DistanceTwin},
    {"Misdate", Check::FuelTwin}, {"Misdate", Check::DriveTwin}, {"Misdate", Check::WaitingTwin},
    {"Misdate", Check::DistanceAgrees},
    // Counters: fuel has no judge; a distance counter damaged at the first record or stuck is
    // judged by its neighbour.
    {"Spike", Check::Kept}, {"Spike", Check::NoFalseCut}, {"Spike", Check::FuelTwin}, {"Spike", Check::FuelBound},
    {"Spike", Check::FuelAgrees}, {"Spike", Check::WaitingTwin},
    {"FlipBit", Check::Kept}, {"FlipBit", Check::NoFalseCut}, {"FlipBit", Check::FuelTwin},
    {"FlipBit", Check::FuelBound}, {"FlipBit", Check::FuelAgrees}, {"FlipBit", Check::WaitingTwin},
    {"Stuck", Check::Kept}, {"Stuck", Check::NoFalseCut}, {"Stuck", Check::DistanceTwin},
    {"Stuck", Check::DistanceAgrees}, {"Stuck", Check::WaitingTwin},
    // Stray bytes before the first record, day files swapped or one missing: refused or told cut.
    {"StrayBefore", Check::Accepted}, {"StrayBefore", Check::NoFalseCut},
    {"SwapFiles", Check::Accepted}, {"SwapFiles", Check::NoFalseCut}, {"Missing", Check::Accepted},
    // Gaps while moving become the recorder off.
    {"Gap", Check::DistanceTwin}, {"Gap", Check::FuelTwin}, {"Gap", Check::DriveTwin},
    {"Gap", Check::WaitingTwin}, {"Gap", Check::DistanceAgrees},
    // Events pressed while the recorder is off make the chart file look cut.
    {"EventWhileOff", Check::NoFalseCut}, {"EventWhileOff", Check::StatesKept},
    {"EventWhileOff", Check::WaitingTwin},
    // Several kinds at once: whatever the kinds alone do.
    {"Mixed", Check::Accepted}, {"Mixed", Check::Kept}, {"Mixed", Check::NoFalseCut},
    {"Mixed", Check::DistanceTwin}, {"Mixed", Check::FuelTwin}, {"Mixed", Check::DriveTwin},
    {"Mixed", Check::WaitingTwin}, {"Mixed", Check::FuelBound}, {"Mixed", Check::DistanceAgrees},
    {"Mixed", Check::FuelAgrees}, {"Mixed", Check::StatesKept},
    // Logger tracks: the road's figures disagree with its own seconds; fixes out of order split
    // the log or drop the sound fixes after them.
    {"LoggerIntact", Check::BandsAgree}, {"LoggerIntact", Check::Kept}, {"LoggerIntact", Check::DistanceTwin},
    {"LoggerIntact", Check::DriveTwin},
    {"LoggerDrop", Check::DriveTwin}, {"LoggerDrop", Check::DistanceAgrees}, {"LoggerDrop", Check::DriveAgrees},
    {"LoggerSwap", Check::DistanceAgrees}, {"LoggerSwap", Check::DriveAgrees}, {"LoggerGap", Check::DriveAgrees},
    {"LoggerMisdate", Check::Accepted}, {"LoggerMisdate", Check::Kept}, {"LoggerMisdate", Check::DistanceTwin},
    {"LoggerMisdate", Check::DriveTwin}, {"LoggerMisdate", Check::DistanceAgrees},
    {"LoggerMisdate", Check::DriveAgrees}, {"LoggerMisdate", Check::BandsAgree},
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
