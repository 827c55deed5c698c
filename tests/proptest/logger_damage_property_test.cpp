// Random GPS-logger tracks, random damage to the track file, and the damaged track's trips
// checked against the intact twin's and against the truth the generator drove: one property
// per kind of damage (LoggerDamage.Drop ...), and one of several at once (LoggerDamage.Mixed).
// Every draw has a size of its own, so each shape comes as often at every case size.
// RC_PARAMS as in reader_damage_property_test.cpp.
#include "fixtures/ReaderDamageCases.h"
#include "proptest/KnownFailures.h"
#include "proptest/LoggerTruthCheck.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <QtGlobal>

#include <sstream>

using loggerdamage::Damage;
using loggerdamage::LoggerCase;
using loggerdamage::LoggerPlan;
using Stretch = carddamage::Stretch;

namespace {

// A whole number in [from, to), drawn the same way whatever the case size.
int Between(int from, int to)
{
    return *rc::gen::resize(100, rc::gen::inRange(from, to));
}

int64_t Between64(int64_t from, int64_t to)
{
    return *rc::gen::resize(100, rc::gen::inRange<int64_t>(from, to));
}

// A length of a scale of its own: a few, tens, hundreds or thousands.
int Length(int most)
{
    const int scale = *rc::gen::weightedElement<int>({{3, 1}, {3, 10}, {2, 100}, {1, 1000}, {1, 5000}});
    return std::min(most, Between(std::max(1, scale / 2), scale * 2 + 1));
}

// One to three trips a night apart (longer than the server's split gap of 8 hours), each long
// enough to stay a trip whatever 50 fixes the damage takes (the first drive has over 180 fixes
// faster than 10 km/h, the movement a trip starts with): drives, stops, the logger off for
// seconds to half an hour within a trip; standing fixes with a bearing or without.
LoggerPlan DrawPlan()
{
    LoggerPlan p;
    p.StartSecond = Between(0, 86400);
    p.HeadinglessStands = *rc::gen::element(false, true);
    const int trips = *rc::gen::element(1, 1, 2, 3);
    for (int trip = 0; trip < trips; ++trip) {
        if (trip > 0)
            p.Stretches.push_back({Stretch::RecorderOff, Between(9 * 3600, 15 * 3600), 0, 0});
        p.Stretches.push_back({Stretch::Drive, Between(400, 3000), Between(30, 111), 0});
        const int stints = *rc::gen::element(1, 2, 3);
        for (int k = 0; k < stints; ++k) {
            const auto what = *rc::gen::element(Stretch::Idle, Stretch::RecorderOff);
            p.Stretches.push_back({what, Between(1, what == Stretch::Idle ? 600 : 1800), 0, 0});
            p.Stretches.push_back({Stretch::Drive, Between(30, 1500), Between(1, 111), 0});
        }
    }
    return p;
}

int64_t DrawShift()
{
    const int64_t scale = *rc::gen::element<int64_t>(60, 3600, 86400);
    const int64_t v = Between64(1, scale + 1);
    return *rc::gen::element(true, false) ? v : -v;
}

Damage DrawDamage(Damage::Kind kind)
{
    Damage d;
    d.What = kind;
    d.At = Between(0, 1 << 20);
    switch (kind) {
    case Damage::Gap: d.Count = Between(1, 11); break;
    case Damage::Copy: d.Count = Length(8000); break;
    case Damage::MovingGap: d.Count = *rc::gen::element(6, 30, 180, 600, 1200); break;
    case Damage::NoSatellites: d.Count = *rc::gen::element(1, 5, 20, 60); break;
    case Damage::Teleport: d.Value = *rc::gen::element<int64_t>(2, 30, 300, 3000); break;
    case Damage::SpeedOutlier: d.Value = *rc::gen::element<int64_t>(0, 130, 170, 250); break;
    case Damage::ClockBack: d.Value = *rc::gen::element<int64_t>(600, 3600, 5 * 3600, 86400); break;
    default: d.Count = Between(1, 51); break;
    }
    if (kind == Damage::Misdate)
        d.Value = DrawShift();
    if (kind == Damage::StrayBefore || kind == Damage::StrayAfter)
        d.Value = Between(1, 25);
    return d;
}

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
    c.Plan = DrawPlan();
    c.Damages.push_back(DrawDamage(kind));
    Judge(c, name);
}

} // namespace

RC_GTEST_PROP(LoggerDamage, Intact, ())
{
    LoggerCase c;
    c.Plan = DrawPlan();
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
    c.Plan = DrawPlan();
    const int count = *rc::gen::element(2, 3, 4);
    for (int k = 0; k < count; ++k) {
        const auto kind = *rc::gen::weightedElement<Damage::Kind>(
            {{2, Damage::Drop}, {2, Damage::Copy}, {1, Damage::Duplicate}, {1, Damage::Swap}, {2, Damage::Misdate},
             {1, Damage::Gap}, {2, Damage::MovingGap}, {2, Damage::NoSatellites}, {2, Damage::Teleport},
             {2, Damage::SpeedOutlier}, {1, Damage::Cut}, {1, Damage::StrayAfter}});
        c.Damages.push_back(DrawDamage(kind));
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
