#pragma once
// The random GPS-logger tracks and the random damage to them of the logger properties, drawn
// with rapidcheck's generators (inside a property, or through rc::gen::exec). No draw depends
// on the case size.
#include "fixtures/LoggerDamage.h"

#include <vector>

namespace proptest {

// One to three trips a night apart, each of drives, stops and the logger switched off.
loggerdamage::LoggerPlan DrawLoggerPlan();
// One damage of the kind, anywhere in the track, at any scale.
loggerdamage::Damage DrawLoggerDamage(loggerdamage::Damage::Kind kind);
// Every kind of damage to a track.
const std::vector<loggerdamage::Damage::Kind>& LoggerDamageKinds();

} // namespace proptest
