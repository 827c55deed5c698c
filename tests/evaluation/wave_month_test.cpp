// One driver's wave evaluation over a period: period sums and daily means, the template that
// decides, the band rule, the grades, and a template missing from the criteria.
#include "coregui/ScriptedDialogService.h"
#include "evaluation/WaveMonth.h"

#include <gtest/gtest.h>

using namespace WaveRanking;

namespace {

WaveCriterion Criterion(const QString& name, float good, float bad)
{
    WaveCriterion c;
    c.Name = name;
    c.WaveValue100 = good;
    c.WaveValue0 = bad;
    c.Wave20Value100 = c.Wave40Value100 = c.Wave60Value100 = c.Wave80Value100 = good;
    c.Wave20Value0 = c.Wave40Value0 = c.Wave60Value0 = c.Wave80Value0 = bad;
    return c;
}

// A trip with all its distance in the 60 km/h band.
WaveTripRow Trip(const QString& start, const QString& tmpl, float loss, float dist)
{
    WaveTripRow t;
    t.StartTime = QDateTime::fromString(start, Qt::ISODate);
    t.TemplateName = tmpl;
    t.Distance = dist;
    t.EnergyLoss20 = -1;   // the invalid 20 km/h band as the reader gives it
    t.EnergyLoss60 = loss;
    t.Dist60 = dist;
    t.EnergyLossTotal = loss;
    t.DistTotal = dist;
    t.Acceleration = 1;
    t.Deceleration = 2;
    t.EventCount = 3;
    return t;
}

struct WaveMonthTest : ::testing::Test {
    RankThresholdTable ranks;
    WaveEvalSettings settings;
    QVector<WaveCriterion> criteria{Criterion("A", 0.1f, 0.5f), Criterion("B", 0.0f, 1.0f)};
    void SetUp() override
    {
        for (int i = 0; i < kRankItemCount; ++i) {
            ranks.Item(i) = {0.9f, 0.8f, 0.7f, 0.6f};
        }
        ranks.DefaultCriterionID = QStringLiteral("B");
        settings.Thresholds = &ranks;
    }
    WaveMonthAggregate Run(QVector<WaveTripRow> trips, bool* ok = nullptr)
    {
        trips.prepend(WaveTripRow{});
        WaveMonthAggregate a;
        const bool r = CalcWaveMonth(a, trips, criteria, settings);
        if (ok)
            *ok = r;
        return a;
    }
};

} // namespace

TEST_F(WaveMonthTest, PeriodSumsWithoutDailyMean)
{
    // Losses 10 and 30 over 100 km each: index 0.2, scored once by template A (used twice).
    bool ok = false;
    const auto a = Run({Trip("2026-05-01T08:00:00", "A", 10, 100), Trip("2026-05-02T08:00:00", "A", 30, 100),
                        Trip("2026-05-02T09:00:00", "B", 0, 0)},
                       &ok);
    ASSERT_TRUE(ok);
    EXPECT_FLOAT_EQ(a.Bands[0].WaveIndex, 0.2f);
    EXPECT_FLOAT_EQ(a.Bands[0].Score, 1 - (0.2f - 0.1f) / 0.4f);
    EXPECT_FLOAT_EQ(a.Bands[3].WaveIndex, 0.2f);
    // The invalid 20 km/h band (-1, no distance) adds nothing.
    EXPECT_FLOAT_EQ(a.Bands[1].PeriodLoss, 0);
    EXPECT_FLOAT_EQ(a.Bands[1].WaveIndex, 0);
    EXPECT_EQ(a.TripCount, 3);
    EXPECT_DOUBLE_EQ(a.Distance, 200);
    EXPECT_DOUBLE_EQ(a.BandDistance[3], 200);
    EXPECT_EQ(a.Acceleration, 3);
    EXPECT_EQ(a.Deceleration, 6);
    EXPECT_EQ(a.EventCount, 0);   // button counts only with RankingOptPrint
    EXPECT_EQ(a.Templates.size(), 2);
    EXPECT_EQ(a.TemplateIndex, 0);
}

TEST_F(WaveMonthTest, DailyMeanAveragesTheDaysThatHadDistance)
{
    settings.MonCalc = true;
    settings.RankingOptPrint = true;
    // Days with index 0.1 and 0.3 (the second from two trips): index 0.2, score the mean of
    // the daily scores 1 and 0.5. The 40 km/h band never had distance: index 0.
    const auto a = Run({Trip("2026-05-01T08:00:00", "A", 10, 100), Trip("2026-05-03T08:00:00", "A", 20, 50),
                        Trip("2026-05-03T18:00:00", "A", 25, 100)});
    EXPECT_FLOAT_EQ(a.Bands[0].WaveIndex, 0.2f);
    EXPECT_FLOAT_EQ(a.Bands[0].Score, (1.0f + 0.5f) / 2);
    EXPECT_FLOAT_EQ(a.Bands[0].PeriodDist, 2);   // two days counted
    EXPECT_FLOAT_EQ(a.Bands[2].WaveIndex, 0);
    EXPECT_FLOAT_EQ(a.Bands[2].PeriodDist, 0);
    EXPECT_EQ(a.EventCount, 9);
}

TEST_F(WaveMonthTest, DayClosesAfterItsLastTripWithThatTripsTemplate)
{
    settings.MonCalc = true;
    // One day, index 0.3: template A would score 0.5, template B (the last trip's) 0.7.
    const auto a = Run({Trip("2026-05-01T08:00:00", "A", 15, 50), Trip("2026-05-01T12:00:00", "B", 15, 50)});
    EXPECT_FLOAT_EQ(a.Bands[0].Score, 0.7f);
}

TEST_F(WaveMonthTest, EqualUseCountsTheFirstTemplateDecides)
{
    const auto a = Run({Trip("2026-05-01T08:00:00", "B", 30, 100), Trip("2026-05-02T08:00:00", "A", 30, 100)});
    EXPECT_EQ(a.TemplateIndex, 0);
    EXPECT_EQ(a.Templates[0].Name, QStringLiteral("B"));
    EXPECT_FLOAT_EQ(a.Bands[0].Score, 0.7f);
}

TEST_F(WaveMonthTest, EmptyTemplateNameTakesTheDefault)
{
    QVector<WaveTripRow> trips{WaveTripRow{}, Trip("2026-05-01T08:00:00", "", 30, 100)};
    WaveMonthAggregate a;
    ASSERT_TRUE(CalcWaveMonth(a, trips, criteria, settings));
    EXPECT_EQ(trips[1].TemplateName, QStringLiteral("B"));
    EXPECT_FLOAT_EQ(a.Bands[0].Score, 0.7f);
    EXPECT_EQ(a.Bands[0].Rank, 2);   // 0.7 reaches B
}

TEST_F(WaveMonthTest, MissingTemplateLeavesNoResult)
{
    ScopedDialogService dialogs;
    bool ok = true;
    const auto a = Run({Trip("2026-05-01T08:00:00", "A", 10, 100), Trip("2026-05-02T08:00:00", "NONE", 10, 100)}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_LT(a.Bands[0].WaveIndex, 0);   // the ranking skips the driver
    ASSERT_EQ(dialogs->entries.size(), 1);
    // The message names the trip and the template it lacks.
    EXPECT_TRUE(dialogs->entries[0].text.startsWith(QStringLiteral("GetCriterionTbl でエラーが発生しました\n運行ID ")));
    EXPECT_TRUE(dialogs->entries[0].text.endsWith(QStringLiteral("評価基準テンプレート「NONE」が見つかりません。")));
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("ロダミナ"));

    bool none = true;
    Run({}, &none);
    EXPECT_FALSE(none);
}

TEST(RankOfTest, GradesAgainstTheItemsThresholds)
{
    RankThresholdTable t;
    t.Item(RankWave60) = {0.9f, 0.5f, 0.1f, 0.0f};
    const struct {
        float score;
        qint32 rank;
    } cases[] = {{1.0f, 4}, {0.9f, 4}, {0.89f, 3}, {0.5f, 3}, {0.2f, 2}, {0.1f, 2}, {0.05f, 1}, {0.0f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(RankOf(t, RankWave60, c.score), c.rank) << c.score;
    // Ex, A and B above 0.05 and C = 0: 0 grades D, 0.05 grades C.
    t.Item(RankIdl) = {0.9f, 0.8f, 0.7f, 0.0f};
    EXPECT_EQ(RankOf(t, RankIdl, 0.0f), 0);
    EXPECT_EQ(RankOf(t, RankIdl, 0.05f), 1);
}
