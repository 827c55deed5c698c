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
        qputenv("RC_PARAMS", "seed=1 max_success=16");
    return true;
}();

// What the readers do not pass yet, found by the properties. Remove an entry once its fix is
// merged and `ZZ_PROPTEST_ALL=1 test_proptest` passes it (with RC_PARAMS="seed=N
// max_success=200" for several seeds too); each has a shrunk example among the found cases
// (fixtures/ReaderDamageCases.cpp).
const std::set<std::pair<std::string, Check>> kNotYetPassed = {
    // A long gap driven through near a trip's start or end (a midnight, a stop) moves where the
    // server's trip rules start or end the trip by a few fixes.
    {"LoggerMovingGap", Check::Kept},
    {"LoggerMixed", Check::Kept},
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
