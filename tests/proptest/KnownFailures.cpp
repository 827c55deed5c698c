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

bool Skipped(const std::string& property, Check c)
{
    const QByteArray only = qgetenv("ZZ_PROPTEST_ONLY");
    if (!only.isEmpty())
        return only != CheckName(c);
    if (qgetenv("ZZ_PROPTEST_ALL") == "1")
        return false;
    return kNotYetPassed.count({property, c}) > 0;
}

} // namespace proptest
