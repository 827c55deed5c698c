// Random GPS-logger tracks, random damage to the track file, and the damaged track's trips
// checked against the intact twin's and against the truth the generator drove: one property
// per kind of damage (LoggerDamage.Drop ...), and one of several at once (LoggerDamage.Mixed).
// Every draw has a size of its own, so each shape comes as often at every case size.
// RC_PARAMS as in reader_damage_property_test.cpp.
#include "fixtures/ReaderDamageCases.h"
#include "proptest/KnownFailures.h"
#include "proptest/LoggerDraws.h"
#include "proptest/LoggerTruthCheck.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <QtGlobal>

#include <sstream>

using loggerdamage::Damage;
using loggerdamage::LoggerCase;

namespace {

// Runs the case; a finding of a check the readers do not yet pass is only counted.
void Judge(const LoggerCase& c, const std::string& property)
{
    std::ostringstream code;
    code << c;
    RC_LOG() << code.str() << "\n";
    const proptest::LoggerRun run = proptest::RunLoggerTruthCase(c);
    for (const proptest::Finding& f : run.Twin) {
        if (proptest::Skipped(property, f)) {
            RC_TAG(std::string(f.AlsoIntact ? "intact shape: " : "damage: ") + proptest::CheckName(f.What));
            continue;
        }
        RC_FAIL(std::string(proptest::CheckName(f.What)) + ": " + f.Text + "\ncase:\n" + code.str());
    }
    for (const proptest::TruthFinding& f : run.Truth)
        RC_FAIL("Truth" + f.Check + (f.Intact ? " (intact track)" : "") + ": " + f.Text + "\ncase:\n" + code.str());
}

void DamageProperty(Damage::Kind kind, const std::string& name)
{
    LoggerCase c;
    c.Plan = proptest::DrawLoggerPlan();
    c.Damages.push_back(proptest::DrawLoggerDamage(kind));
    Judge(c, name);
}

} // namespace

RC_GTEST_PROP(LoggerDamage, Intact, ())
{
    LoggerCase c;
    c.Plan = proptest::DrawLoggerPlan();
    Judge(c, "LoggerIntact");
}

RC_GTEST_PROP(LoggerDamage, Cut, ()) { DamageProperty(Damage::Cut, "LoggerCut"); }
RC_GTEST_PROP(LoggerDamage, Drop, ()) { DamageProperty(Damage::Drop, "LoggerDrop"); }
RC_GTEST_PROP(LoggerDamage, Duplicate, ()) { DamageProperty(Damage::Duplicate, "LoggerDuplicate"); }
RC_GTEST_PROP(LoggerDamage, Swap, ()) { DamageProperty(Damage::Swap, "LoggerSwap"); }
RC_GTEST_PROP(LoggerDamage, Misdate, ()) { DamageProperty(Damage::Misdate, "LoggerMisdate"); }
RC_GTEST_PROP(LoggerDamage, StrayBefore, ()) { DamageProperty(Damage::StrayBefore, "LoggerStrayBefore"); }
RC_GTEST_PROP(LoggerDamage, StrayAfter, ()) { DamageProperty(Damage::StrayAfter, "LoggerStrayAfter"); }
RC_GTEST_PROP(LoggerDamage, Gap, ()) { DamageProperty(Damage::Gap, "LoggerGap"); }
RC_GTEST_PROP(LoggerDamage, Copy, ()) { DamageProperty(Damage::Copy, "LoggerCopy"); }
RC_GTEST_PROP(LoggerDamage, MovingGap, ()) { DamageProperty(Damage::MovingGap, "LoggerMovingGap"); }
RC_GTEST_PROP(LoggerDamage, NoSatellites, ()) { DamageProperty(Damage::NoSatellites, "LoggerNoSatellites"); }
RC_GTEST_PROP(LoggerDamage, Teleport, ()) { DamageProperty(Damage::Teleport, "LoggerTeleport"); }
RC_GTEST_PROP(LoggerDamage, SpeedOutlier, ()) { DamageProperty(Damage::SpeedOutlier, "LoggerSpeedOutlier"); }
RC_GTEST_PROP(LoggerDamage, ClockBack, ()) { DamageProperty(Damage::ClockBack, "LoggerClockBack"); }
RC_GTEST_PROP(LoggerDamage, Wrap, ()) { DamageProperty(Damage::Wrap, "LoggerWrap"); }

// Two to four pieces of damage of any kind but those that make two logs of one, in any order.
RC_GTEST_PROP(LoggerDamage, Mixed, ())
{
    LoggerCase c;
    c.Plan = proptest::DrawLoggerPlan();
    const int count = *rc::gen::element(2, 3, 4);
    for (int k = 0; k < count; ++k) {
        const auto kind = *rc::gen::weightedElement<Damage::Kind>(
            {{2, Damage::Drop}, {2, Damage::Copy}, {1, Damage::Duplicate}, {1, Damage::Swap}, {2, Damage::Misdate},
             {1, Damage::Gap}, {2, Damage::MovingGap}, {2, Damage::NoSatellites}, {2, Damage::Teleport},
             {2, Damage::SpeedOutlier}, {1, Damage::Cut}, {1, Damage::StrayAfter}});
        c.Damages.push_back(proptest::DrawLoggerDamage(kind));
    }
    Judge(c, "LoggerMixed");
}

// The logger cases the properties found, each read again against the generator's truth (the
// comparison with the twin is replayed in reader_damage_cases_test.cpp).
TEST(FoundLoggerDamage, EveryFoundCaseKeepsTheTruth)
{
    for (const loggerdamage::FoundCase& f : loggerdamage::FoundCases()) {
        std::ostringstream code;
        code << f.Case;
        SCOPED_TRACE(std::string(f.Name) + "\n" + code.str());
        for (const proptest::TruthFinding& t : proptest::RunLoggerTruthCase(f.Case).Truth)
            ADD_FAILURE() << "Truth" << t.Check << (t.Intact ? " (intact track)" : "") << ": " << t.Text;
    }
}
