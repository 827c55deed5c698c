#pragma once
// A GPS logger's reading checked against the truth its generator made (LoggerDamage.h): the
// intact track registers exactly the trips, distance, moving seconds and maximum speed the
// generator drove, nothing unknown and nothing told; a damaged one registers that truth less
// what the damage touched, tells each piece of damage that must be told, and no two of its
// trips overlap. The comparison with the intact twin is ReaderDamageCheck's.
#include "fixtures/LoggerDamage.h"
#include "proptest/ReaderDamageCheck.h"

#include <string>
#include <vector>

namespace proptest {

struct TruthFinding {
    std::string Check;   // "Trips", "Distance", "Moving", "MaxSpeed", "Unknown", "Told", "NotTold", "Overlap"
    std::string Text;
    bool Intact = false; // the intact track fails it on its own
};

std::vector<TruthFinding> CheckLoggerTruth(const loggerdamage::LoggerCase& c, const loggerdamage::Truth& truth,
                                           const Read& reading, const loggerdamage::Touched& touched);

// Writes the case's intact and damaged tracks, reads both once, and checks them against the
// twin (CheckLogger) and against the truth.
struct LoggerRun {
    std::vector<Finding> Twin;
    std::vector<TruthFinding> Truth;
};
LoggerRun RunLoggerTruthCase(const loggerdamage::LoggerCase& c);

} // namespace proptest
