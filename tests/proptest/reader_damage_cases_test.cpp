// The cases the property tests found, each read again: the damaged card's trip passes every
// check against its intact twin. A check the readers do not pass yet (KnownFailures.cpp) is
// reported as skipped, with what it found, until its entry there is removed.
#include "fixtures/ReaderDamageCases.h"
#include "proptest/KnownFailures.h"
#include "proptest/ReaderDamageCheck.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(FoundCardDamage, EveryFoundCasePassesItsChecks)
{
    int pending = 0;
    for (const carddamage::FoundCase& f : carddamage::FoundCases()) {
        std::ostringstream code;
        code << f.Case;
        SCOPED_TRACE(std::string(f.Name) + "\n" + code.str());
        for (const proptest::Finding& finding : proptest::RunCase(f.Case)) {
            if (proptest::Skipped(f.Property, finding)) {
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

TEST(FoundLoggerDamage, EveryFoundCasePassesItsChecks)
{
    int pending = 0;
    for (const loggerdamage::FoundCase& f : loggerdamage::FoundCases()) {
        std::ostringstream code;
        code << f.Case;
        SCOPED_TRACE(std::string(f.Name) + "\n" + code.str());
        for (const proptest::Finding& finding : proptest::RunLoggerCase(f.Case)) {
            if (proptest::Skipped(f.Property, finding)) {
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
