// The rank thresholds addressed by item and threshold number: every (item, k) reaches the
// column of the same name in the Rank row.
#include "core/DbConnection.h"
#include "core/GlobalConfig.h"
#include "core/RankThreshold.h"
#include "core/ScratchSettingsTest.h"
#include "support/TestDb.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {
class RankItemsTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        ScratchSettingsTest::SetUp();
        ZZ_REQUIRE_TEST_DB(testDb_);
        ASSERT_TRUE(db_.open(testDb_.connectionString(), DbEngine::PostgreSql)) << db_.lastError().toStdString();
    }
    TestDb testDb_;
    DbConnection db_;
};
}

TEST_F(RankItemsTest, EveryItemAndThresholdNumberReachesItsColumn)
{
    const char* prefixes[] = {"Wave80", "Wave60", "Wave40", "Wave20", "Wave", "AcDe", "SpdLo", "Idl", "Total", "RevPk"};
    const char* grades[] = {"Ex", "A", "B", "C"};
    QStringList sets;
    for (int i = 0; i < kRankItemCount; ++i) {
        EXPECT_EQ(RankItemColumnPrefix(i), QLatin1String(prefixes[i]));
        for (int k = 0; k < 4; ++k)
            sets << QStringLiteral("%1%2Point=%3").arg(prefixes[i], grades[k]).arg(0.9 - 0.1 * k + 0.001 * i);
    }
    ASSERT_TRUE(db_.execute("UPDATE Rank SET " + sets.join(',') + " WHERE ID=1")) << db_.lastError().toStdString();

    GlobalConfig config;
    config.FeatureFlags.HasCriterionHistory = true;
    config.LoginInfo.SystemModel = 1;
    config.UseTemporarilyStop = true;
    RankThresholdTable table;
    ReadRankThresholds(table, db_, config);
    for (int i = 0; i < kRankItemCount; ++i) {
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(table.Threshold(i, k), static_cast<float>(0.9 - 0.1 * k + 0.001 * i)) << i << "," << k;
    }
    // Ex 0.9, A 0.8, B 0.7, C 0.6 in this order, through the item and by name alike.
    EXPECT_FLOAT_EQ(table.Item(RankWave20).Ex, table.Wave20.Ex);
    EXPECT_FLOAT_EQ(table.Item(RankWave20).C, static_cast<float>(0.6 + 0.003));

    // Writing through the address writes the named field.
    table.Threshold(RankTotal, 2) = 0.42f;
    EXPECT_FLOAT_EQ(table.Total.B, 0.42f);
    const RankThresholdTable& constTable = table;
    EXPECT_FLOAT_EQ(constTable.Threshold(RankTotal, 2), 0.42f);
}
