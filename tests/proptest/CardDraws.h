#pragma once
// The random intact cards and the random damage of the card properties, drawn with rapidcheck's
// generators (inside a property, or through rc::gen::exec). No draw depends on the case size.
#include "fixtures/CardDamage.h"

#include <vector>

namespace proptest {

// A number in [lo, hi), drawn over the whole range whatever the case size.
template <typename T>
T Pick(T lo, T hi);

// An intact card: one to `maxDays` days of stints (a drive or two, then a stop with the engine
// idling, switched off or the recorder off for seconds to hours), nights with the recorder off
// (now and then over a whole parked day), states pressed before, during and after a stop, toll
// passages and roll calls, headings that vary, a start standing, any counter origin (the fuel
// counter near its top bit too).
carddamage::CardPlan DrawPlan(int minDays = 1, int maxDays = 4);
// One damage of the kind to the plan's card, anywhere in it, at any scale (a record, a run, a
// block of hundreds or thousands; a day file, a whole file, the header).
carddamage::Damage DrawDamage(carddamage::Damage::Kind kind, const carddamage::CardPlan& p);
// A gap placed where the card moves, at midnight when it drives across one (RC_PRE: it moves).
carddamage::Damage DrawGap(const carddamage::CardPlan& p);
// Every kind of damage.
const std::vector<carddamage::Damage::Kind>& DamageKinds();

} // namespace proptest
