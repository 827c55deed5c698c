#pragma once
// The checks the readers do not pass yet, by property: the one place to switch a check on once
// the reader that mends it is merged.
#include "proptest/ReaderDamageCheck.h"

#include <string>

namespace proptest {

// Whether a finding of check `c` in property `property` ("Cut", "Drop" ... "Intact", "Mixed")
// is left unreported: listed in KnownFailures.cpp, unless ZZ_PROPTEST_ALL=1. ZZ_PROPTEST_ONLY
// names the one check to report (the others are left aside), to shrink a case for it alone.
bool Skipped(const std::string& property, Check c);

} // namespace proptest
