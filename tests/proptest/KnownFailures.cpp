#include "proptest/KnownFailures.h"

#include <QtGlobal>

#include <set>
#include <utility>

namespace proptest {

namespace {

// Found on the readers before the whole-channel judge, the counter judge and the event-file
// fixes. Remove an entry once its fix is merged and `ZZ_PROPTEST_ALL=1 test_proptest` passes it;
// each has a shrunk example among the found cases (fixtures/ReaderDamageCases.cpp).
const std::set<std::pair<std::string, Check>> kNotYetPassed = {
};

} // namespace

bool Skipped(const std::string& property, const Finding& f)
{
    const std::string intact = property.rfind("Logger", 0) == 0 ? "LoggerIntact" : "Intact";
    const std::string owner = f.AlsoIntact ? intact : property;
    const QByteArray only = qgetenv("ZZ_PROPTEST_ONLY");
    if (!only.isEmpty())
        return only != CheckName(f.What) || owner != property;
    if (qgetenv("ZZ_PROPTEST_ALL") == "1")
        return false;
    return kNotYetPassed.count({owner, f.What}) > 0;
}

} // namespace proptest
