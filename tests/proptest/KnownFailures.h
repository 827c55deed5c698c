#pragma once
// The checks the readers do not pass yet, by property and by the shape of the case that fails
// them: the one place to switch a check on once the reader that mends it is merged.
#include "fixtures/CardDamage.h"
#include "proptest/ReaderDamageCheck.h"

#include <string>

namespace proptest {

// Whether a finding of property `property` ("Cut", "Drop" ... "Intact", "Mixed"; "LoggerCut" ...)
// is left unreported: its check is listed in KnownFailures.cpp for the property, or for the
// intact cards ("Intact", "LoggerIntact") when the intact twin fails it too; unless
// ZZ_PROPTEST_ALL=1. ZZ_PROPTEST_ONLY names the one check to report (the others, and those the
// intact twin fails too, are left aside), to shrink a case for it alone. ZZ_PROPTEST_SURVEY=1
// reports nothing: the properties only count their findings (rapidcheck prints the tags).
bool Skipped(const std::string& property, const Finding& f);
// The same for a card's case: an entry may name the shape of the case it holds for (a day
// without records, a speed byte damaged ...), and holds only for cases of that shape.
bool Skipped(const std::string& property, const Finding& f, const carddamage::CardCase& c);
// The named shape of a known failure the case and finding have ("" when none).
std::string KnownShape(const std::string& property, const Finding& f, const carddamage::CardCase& c);

} // namespace proptest
