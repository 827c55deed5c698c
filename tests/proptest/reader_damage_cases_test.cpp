// The cases the property tests found, each read again: the damaged card's trip passes every
// check against its intact twin. A check the readers do not pass yet (KnownFailures.cpp) is
// reported as skipped, with what it found, until its entry there is removed.
#include "fixtures/ReaderDamageCases.h"
#include "proptest/KnownFailures.h"
#include "proptest/ReaderDamageCheck.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

bool Pending(const char* property, const proptest::Finding& f, const carddamage::CardCase& c)
{
    return proptest::Skipped(property, f, c);
}

bool Pending(const char* property, const proptest::Finding& f, const loggerdamage::LoggerCase&)
{
    return proptest::Skipped(property, f);
}

// Reads every found case again through `run`; a finding of a check not passed yet is printed
// and the test skipped, any other fails it.
template <class Cases, class Run>
void ReplayFoundCases(const Cases& cases, Run run)
{
    int pending = 0;
    for (const auto& f : cases) {
        std::ostringstream code;
        code << f.Case;
        SCOPED_TRACE(std::string(f.Name) + "\n" + code.str());
        for (const proptest::Finding& finding : run(f.Case)) {
            if (Pending(f.Property, finding, f.Case)) {
                ++pending;
                std::printf("[ pending  ] %s: %s: %s\n", f.Name, proptest::CheckName(finding.What), finding.Text.c_str());
                continue;
            }
            ADD_FAILURE() << proptest::CheckName(finding.What) << ": " << finding.Text;
        }
    }
    if (pending > 0)
        GTEST_SKIP() << pending << " findings of checks the readers do not pass yet";
}

} // namespace

TEST(FoundCardDamage, EveryFoundCasePassesItsChecks)
{
    ReplayFoundCases(carddamage::FoundCases(), [](const auto& c) { return proptest::RunCase(c); });
}

TEST(FoundLoggerDamage, EveryFoundCasePassesItsChecks)
{
    ReplayFoundCases(loggerdamage::FoundCases(), [](const auto& c) { return proptest::RunLoggerCase(c); });
}
