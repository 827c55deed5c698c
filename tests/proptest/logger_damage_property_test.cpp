// Random GPS-logger tracks, random damage to the track file, and the damaged track's trips
// checked against the intact twin's: one property per kind of damage (LoggerDamage.Drop ...).
// RC_PARAMS as in reader_damage_property_test.cpp.
#include "proptest/KnownFailures.h"
#include "proptest/ReaderDamageCheck.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <QtGlobal>

#include <sstream>

using loggerdamage::Damage;
using loggerdamage::LoggerCase;
using loggerdamage::LoggerPlan;
using Stretch = carddamage::Stretch;

namespace {

// One to three trips a night apart (longer than the server's split gap of 8 hours), each long
// enough to stay a trip whatever 50 fixes the damage takes (the first drive has over 180 fixes
// faster than 10 km/h, the movement a trip starts with): drives, stops, the logger off for
// seconds to half an hour within a trip.
LoggerPlan DrawPlan()
{
    LoggerPlan p;
    p.StartSecond = *rc::gen::inRange(0, 86400);
    const int trips = *rc::gen::inRange(1, 4);
    for (int trip = 0; trip < trips; ++trip) {
        if (trip > 0)
            p.Stretches.push_back({Stretch::RecorderOff, *rc::gen::inRange(9 * 3600, 15 * 3600), 0, 0});
        p.Stretches.push_back({Stretch::Drive, *rc::gen::inRange(400, 1500), *rc::gen::inRange(30, 111), 0});
        const int stints = *rc::gen::inRange(1, 4);
        for (int k = 0; k < stints; ++k) {
            const auto what = *rc::gen::element(Stretch::Idle, Stretch::RecorderOff);
            p.Stretches.push_back({what, *rc::gen::inRange(1, what == Stretch::Idle ? 600 : 1800), 0, 0});
            p.Stretches.push_back({Stretch::Drive, *rc::gen::inRange(30, 1200), *rc::gen::inRange(1, 111), 0});
        }
    }
    return p;
}

int64_t DrawShift()
{
    const int64_t scale = *rc::gen::element<int64_t>(60, 3600, 86400);
    const int64_t v = *rc::gen::inRange<int64_t>(1, scale + 1);
    return *rc::gen::arbitrary<bool>() ? v : -v;
}

// Runs the case; a finding of a check the readers do not yet pass is only counted.
void Judge(const LoggerCase& c, const std::string& property)
{
    std::ostringstream code;
    code << c;
    RC_LOG() << code.str() << "\n";
    for (const proptest::Finding& f : proptest::RunLoggerCase(c)) {
        if (proptest::Skipped(property, f)) {
            RC_TAG(std::string(f.AlsoIntact ? "intact shape: " : "damage: ") + proptest::CheckName(f.What));
            continue;
        }
        RC_FAIL(std::string(proptest::CheckName(f.What)) + ": " + f.Text + "\ncase:\n" + code.str());
    }
}

void DamageProperty(Damage::Kind kind, const std::string& name)
{
    LoggerCase c;
    c.Plan = DrawPlan();
    Damage d;
    d.What = kind;
    d.At = *rc::gen::inRange(0, 1 << 20);
    d.Count = kind == Damage::Gap ? *rc::gen::inRange(1, 11) : *rc::gen::inRange(1, 51);
    if (kind == Damage::Misdate)
        d.Value = DrawShift();
    if (kind == Damage::StrayBefore || kind == Damage::StrayAfter)
        d.Value = *rc::gen::inRange(1, 25);
    c.Damages.push_back(d);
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
