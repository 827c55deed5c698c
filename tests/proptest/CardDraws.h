#pragma once
// The random intact cards and the random damage of the card properties, drawn with rapidcheck's
// generators (inside a property, or through rc::gen::exec).
#include "fixtures/CardDamage.h"

namespace proptest {

// An intact card: one to `maxDays` days of stints (a drive or two, then a stop with the engine
// idling, switched off or the recorder off for seconds to hours), nights with the recorder off,
// states pressed before, during and after a stop, any counter origin.
carddamage::CardPlan DrawPlan(int minDays = 1, int maxDays = 4);
// One damage of the kind to the plan's card, anywhere in it.
carddamage::Damage DrawDamage(carddamage::Damage::Kind kind, const carddamage::CardPlan& p);
// A gap placed where the card moves, at midnight when it drives across one (RC_PRE: it moves).
carddamage::Damage DrawGap(const carddamage::CardPlan& p);

} // namespace proptest
