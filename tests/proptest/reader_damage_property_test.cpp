// Random intact cards, random damage from a catalogue, and the damaged card's trip checked
// against its intact twin's (ReaderDamageCheck.h): one property per kind of damage, so that each
// can be run alone (--gtest_filter=CardDamage.Drop). RC_PARAMS sets the number of cases and
// the seed; without it a fixed seed and a count that keeps the whole run well under a minute
// (KnownFailures.cpp).
// scripts/proptest.sh runs many more.
//
// A failure prints the shrunk case as the C++ of a CardCase: it goes into the found cases
// (fixtures/ReaderDamageCases*.cpp), which the fuzz corpus and reader_damage_cases_test replay.
#include "proptest/CardDraws.h"
#include "proptest/KnownFailures.h"
#include "proptest/ReaderDamageCheck.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <QTemporaryDir>
#include <QtGlobal>

#include <algorithm>
#include <sstream>

using namespace carddamage;
using proptest::DrawDamage;
using proptest::DrawGap;
using proptest::DrawPlan;

namespace {

// Runs the case; a finding of a check the readers do not yet pass is only counted.
void Judge(const CardCase& c, const std::string& property)
{
    std::ostringstream code;
    code << c;
    RC_LOG() << code.str() << "\n";
    for (const proptest::Finding& f : proptest::RunCase(c)) {
        if (proptest::Skipped(property, f, c)) {
            const std::string shape = proptest::KnownShape(property, f, c);
            RC_TAG(std::string(f.AlsoIntact ? "intact shape: " : "damage: ") + proptest::CheckName(f.What) +
                   (shape.empty() ? "" : " (" + shape + ")"));
            continue;
        }
        RC_FAIL(std::string(proptest::CheckName(f.What)) + ": " + f.Text + "\ncase:\n" + code.str());
    }
}

void DamageProperty(Damage::Kind kind, const char* name, int minDays = 1)
{
    CardCase c;
    c.Plan = DrawPlan(minDays);
    c.Damages.push_back(kind == Damage::Gap && proptest::Pick(0, 4) > 0 ? DrawGap(c.Plan) : DrawDamage(kind, c.Plan));
    Judge(c, name);
}

} // namespace

RC_GTEST_PROP(CardDamage, Intact, ())
{
    CardCase c;
    c.Plan = DrawPlan();
    Judge(c, "Intact");
}

RC_GTEST_PROP(CardDamage, Cut, ()) { DamageProperty(Damage::Cut, "Cut"); }
RC_GTEST_PROP(CardDamage, Drop, ()) { DamageProperty(Damage::Drop, "Drop"); }
RC_GTEST_PROP(CardDamage, Duplicate, ()) { DamageProperty(Damage::Duplicate, "Duplicate"); }
RC_GTEST_PROP(CardDamage, Swap, ()) { DamageProperty(Damage::Swap, "Swap"); }
RC_GTEST_PROP(CardDamage, Misdate, ()) { DamageProperty(Damage::Misdate, "Misdate"); }
RC_GTEST_PROP(CardDamage, Spike, ()) { DamageProperty(Damage::Spike, "Spike"); }
RC_GTEST_PROP(CardDamage, Stuck, ()) { DamageProperty(Damage::Stuck, "Stuck"); }
RC_GTEST_PROP(CardDamage, FlipBit, ()) { DamageProperty(Damage::FlipBit, "FlipBit"); }
RC_GTEST_PROP(CardDamage, StrayBefore, ()) { DamageProperty(Damage::StrayBefore, "StrayBefore"); }
RC_GTEST_PROP(CardDamage, StrayAfter, ()) { DamageProperty(Damage::StrayAfter, "StrayAfter"); }
// Two day files swapped, and now and then the one left holding the later day's records lost:
// a day whose own file is gone and whose records lie in the next day's file.
RC_GTEST_PROP(CardDamage, SwapFiles, ())
{
    CardCase c;
    c.Plan = DrawPlan(2);
    const Damage swap = DrawDamage(Damage::SwapFiles, c.Plan);
    c.Damages.push_back(swap);
    if (proptest::Pick(0, 3) == 0) {
        Damage lost{Damage::Missing, swap.Where};
        lost.Page = int(std::min<int64_t>(swap.Page, swap.Value));
        c.Damages.push_back(lost);
    }
    Judge(c, "SwapFiles");
}
RC_GTEST_PROP(CardDamage, Missing, ()) { DamageProperty(Damage::Missing, "Missing"); }
RC_GTEST_PROP(CardDamage, Gap, ()) { DamageProperty(Damage::Gap, "Gap"); }
RC_GTEST_PROP(CardDamage, EventWhileOff, ()) { DamageProperty(Damage::EventWhileOff, "EventWhileOff"); }
RC_GTEST_PROP(CardDamage, SetField, ()) { DamageProperty(Damage::SetField, "SetField"); }
RC_GTEST_PROP(CardDamage, HeaderEnd, ()) { DamageProperty(Damage::HeaderEnd, "HeaderEnd"); }

// Several kinds of damage on one card.
RC_GTEST_PROP(CardDamage, Mixed, ())
{
    CardCase c;
    c.Plan = DrawPlan();
    const int n = proptest::Pick(2, 5);
    for (int i = 0; i < n; ++i) {
        const auto kind = *rc::gen::elementOf(proptest::DamageKinds());
        c.Damages.push_back(kind == Damage::Gap ? DrawGap(c.Plan) : DrawDamage(kind, c.Plan));
    }
    Judge(c, "Mixed");
}
