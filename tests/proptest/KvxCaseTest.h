#pragma once
// What the card and logger cases that go through the real import server (KVX) share: the rows a
// trip registered, the recalculation of a stored trip checked against them, and the random
// cases' count and seed (ZZ_KVX_CASES, ZZ_KVX_SEED; scripts/proptest.sh raises both).
#include "trip/imported_card_support.h"

#include <rapidcheck.h>

#include <QStringList>

#include <cstdint>
#include <vector>

struct RecalcSettings;

class KvxCaseTest : public RecalcImportedCardTest<int> {
protected:
    // The rows of `table` that belong to the trip, each column as "table.column=value", in a
    // stable order; the keys and the dates of writing left out.
    QStringList Rows(const QString& table, const QString& key, qint32 id, const QStringList& skip = {});
    // General and its CruisingSpeed, RevValue and EventLog rows.
    QStringList Figures(qint32 id);
    // One column of the trip's General row, as text.
    QString Column(const QString& column, qint32 id);
    // Every trip and what hangs on it taken away, so that the next case is registered afresh.
    void ClearTrips();
    // Loads the stored trip as the analysis program does and recalculates it: every figure the
    // import registered comes back.
    void ExpectRecalculationKeeps(qint32 id, const RecalcSettings& settings);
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
