#pragma once
// Shared by the card and logger tests that import through the real KVX server: a column of the
// registered trip, and how many random cases to run at which seed (ZZ_KVX_CASES, ZZ_KVX_SEED;
// scripts/proptest.sh raises both). The recalculation check lives in support/RecalcAgreement.h.
#include "support/RecalcAgreement.h"
#include "trip/imported_card_support.h"

#include <rapidcheck.h>

#include <QStringList>

#include <cstdint>
#include <vector>

class KvxCaseTest : public RecalcImportedCardTest<int> {
protected:
    // One column of the trip's General row, as text.
    QString Column(const QString& column, qint32 id);
};

// ZZ_KVX_CASES random cases (`byDefault` unless set), case k drawn by `gen(k)` at a seed of its
// own from ZZ_KVX_SEED (`defaultSeed` unless set).
template <class Case, class Gen>
std::vector<Case> DrawKvxCases(int byDefault, uint64_t defaultSeed, Gen gen)
{
    const int count = qEnvironmentVariableIsSet("ZZ_KVX_CASES") ? qEnvironmentVariableIntValue("ZZ_KVX_CASES") : byDefault;
    const uint64_t seed = qEnvironmentVariableIsSet("ZZ_KVX_SEED") ? qgetenv("ZZ_KVX_SEED").toULongLong() : defaultSeed;
    std::vector<Case> cases;
    for (int k = 0; k < count; ++k)
        cases.push_back(rc::gen::exec([&gen, k] { return gen(k); })(rc::Random(seed * 1000003 + uint64_t(k)), 30).value());
    return cases;
}
