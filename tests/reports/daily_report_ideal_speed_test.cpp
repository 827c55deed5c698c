// Ideal speed of report rows: the series handed to the wave library, what the row and the sets
// take back, miles per hour, failures, and the pass pairing row i with set i.
#include "reports/daily/ReportIdealSpeed.h"

#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "platform/WaveLib.h"

#include <gtest/gtest.h>

using namespace DailyReport;

namespace {

class MileSetting {
public:
    explicit MileSetting(quint8 value) : saved_(TheConfig().PreferenceConfig.MileConvert)
    {
        TheConfig().PreferenceConfig.MileConvert = value;
    }
    ~MileSetting() { TheConfig().PreferenceConfig.MileConvert = saved_; }

private:
    quint8 saved_;
};

// What one library call was given.
struct SeenCall {
    std::vector<double> speeds;
    std::vector<int16_t> headings;
    std::vector<double> limits;
    double distance = 0;
    int32_t constant = 0;
};

// A stand-in library: records the call, then lets `answer` fill the outputs.
struct FakeWave {
    std::vector<SeenCall> calls;
    std::function<int32_t(double*, int32_t, WaveLossBlock*, double*)> answer;
    ReportWaveCall call()
    {
        return [this](double* speeds, double distance, WaveLossBlock* block, double* waveDist, int32_t count,
                      const double* limits, int32_t constant, const int16_t* headings) {
            calls.push_back({std::vector<double>(speeds, speeds + count),
                             std::vector<int16_t>(headings, headings + count),
                             std::vector<double>(limits, limits + 4), distance, constant});
            return answer ? answer(speeds, count, block, waveDist) : 0;
        };
    }
};

// A wave calculation that answers every sample with one speed.
FakeWave ConstantWave(double speed)
{
    FakeWave fake;
    fake.answer = [speed](double* speeds, int32_t count, WaveLossBlock*, double*) {
        for (int32_t p = 0; p < count; ++p)
            speeds[p] = speed;
        return 0;
    };
    return fake;
}

ReportSampleSet MakeSet(qint32 tripId, const std::vector<int>& speeds, qint16 heading = 900)
{
    ReportSampleSet s;
    s.GeneralID = tripId;
    s.Speed.push_back(0);
    s.Direction.push_back(0);
    for (int v : speeds) {
        s.Speed.push_back(static_cast<quint8>(v));
        s.Direction.push_back(heading);
    }
    s.IdealSpeed.assign(s.Speed.size(), 0.0);
    return s;
}

TEST(DailyReportIdealSpeed, WithoutSamplesTheStoredFiguresGiveTheIndices)
{
    FakeWave fake;
    ScopedReportWaveCall scoped(fake.call());
    ReportTrip t;
    t.EnergyLoss20 = 6;
    t.Dist20 = 3;
    t.EnergyLoss40 = 2;
    t.Dist40 = 1;
    t.WaveDist = {9, 9, 9, 9, 9};
    ReportSampleSet empty;
    CalcReportIdealSpeed(t, {&empty});
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(t.WaveIndex, (std::array<double, 6>{2, 2, 2, -1, -1, -1}));
    EXPECT_EQ(t.WaveDist, (std::array<double, 5>{0, 3, 1, 9, 9}));   // bands without distance keep theirs
    EXPECT_TRUE(empty.IdealSpeed.empty());
}

TEST(DailyReportIdealSpeed, RunUpFromStandstillInFrontOfAMovingStart)
{
    MileSetting km(0);
    const struct {
        int first;
        int runUp;
    } cases[] = {{35, 35}, {0, 0}};
    for (const auto& c : cases) {
        FakeWave fake;
        // The library's ideal speed: 1000 + the position, except -5 at the third sample.
        fake.answer = [&](double* speeds, int32_t count, WaveLossBlock*, double*) {
            for (int32_t p = 0; p < count; ++p)
                speeds[p] = 1000 + p;
            speeds[c.runUp + 2] = -5;
            return 0;
        };
        ScopedReportWaveCall scoped(fake.call());
        ReportTrip t;
        t.Distance = 12.5f;
        ReportSampleSet s = MakeSet(7, {c.first, 40, 41, 0, 50}, 1800);
        CalcReportIdealSpeed(t, {&s});
        ASSERT_EQ(fake.calls.size(), 1u);
        const SeenCall& call = fake.calls[0];
        ASSERT_EQ(call.speeds.size(), static_cast<size_t>(5 + c.runUp)) << c.first;
        for (int p = 0; p < c.runUp; ++p) {
            EXPECT_EQ(call.speeds[p], p);
            EXPECT_EQ(call.headings[p], 9999);
        }
        EXPECT_EQ(call.speeds[c.runUp], c.first);
        EXPECT_EQ(call.headings[c.runUp], 1800);
        EXPECT_EQ(call.distance, 12.5);
        EXPECT_EQ(call.constant, 5);
        EXPECT_EQ(call.limits, (std::vector<double>{20, 40, 60, 80}));
        // Sample 1 takes position R; a stopped sample and a non-positive answer give 0.
        const std::vector<double> want = {0, c.first == 0 ? 0.0 : 1000.0 + c.runUp, 1001.0 + c.runUp, 0, 0,
                                          1004.0 + c.runUp};
        EXPECT_EQ(s.IdealSpeed, want) << c.first;
        EXPECT_EQ(s.Speed, (std::vector<quint8>{0, static_cast<quint8>(c.first), 40, 41, 0, 50}));
    }
}

TEST(DailyReportIdealSpeed, RowKeepsItsIndicesAndTakesTheLossesAndDistances)
{
    MileSetting km(0);
    FakeWave fake;
    fake.answer = [](double*, int32_t, WaveLossBlock* b, double* dist) {
        std::fill(b->WaveIndex, b->WaveIndex + 6, 7.0);
        b->AvgMileage = 1;
        b->EnergyLoss20 = 2;
        b->EnergyLoss80 = 5;
        b->Dist0 = 0.5;
        b->Dist80 = 3.5;
        for (int k = 0; k < 5; ++k)
            dist[k] = 10 + k;
        return 0;
    };
    ScopedReportWaveCall scoped(fake.call());
    ReportTrip t;
    t.WaveIndex = {1.25, 0.5, -1, 2, 3, 0.75};
    ReportSampleSet s = MakeSet(7, {0, 30, 30});
    CalcReportIdealSpeed(t, {&s});
    EXPECT_EQ(t.WaveIndex, (std::array<double, 6>{1.25, 0.5, -1, 2, 3, 0.75}));
    EXPECT_EQ(t.AvgMileage, 1);
    EXPECT_EQ(t.EnergyLoss20, 2);
    EXPECT_EQ(t.EnergyLoss80, 5);
    // The bands are the library's band distances (its block holds the same in the real one).
    EXPECT_EQ(t.Dist0, 10);
    EXPECT_EQ(t.Dist80, 14);
    EXPECT_EQ(t.WaveDist, (std::array<double, 5>{10, 11, 12, 13, 14}));
}

// The run-up in front of a trace that starts at 30 km/h is no sample: its seconds at 1..29 km/h
// leave the bands, as the import left them out of the trip's stored bands.
TEST(DailyReportIdealSpeed, TheRunUpLeavesTheBands)
{
    FakeWave fake;
    fake.answer = [](double*, int32_t, WaveLossBlock*, double* dist) {
        for (int k = 0; k < 5; ++k)
            dist[k] = 1 + k;
        return 0;
    };
    ScopedReportWaveCall scoped(fake.call());
    ReportTrip t;
    ReportSampleSet s = MakeSet(7, {30, 30});
    CalcReportIdealSpeed(t, {&s});
    EXPECT_NEAR(t.Dist0, 1 - 190 / 3600.0, 1e-12);    // 1 + 2 + ... + 19 km/h, a second each
    EXPECT_NEAR(t.Dist20, 2 - 245 / 3600.0, 1e-12);   // 20 + ... + 29
    EXPECT_EQ(t.Dist40, 3);
    EXPECT_EQ(t.Dist80, 5);
    EXPECT_NEAR(t.WaveDist[0], t.Dist0, 1e-12);
}

TEST(DailyReportIdealSpeed, MilesPerHourConvertsSpeedsAndTakesTheSecondBlocksDistances)
{
    MileSetting miles(1);
    FakeWave fake;
    fake.answer = [](double* speeds, int32_t count, WaveLossBlock*, double* dist) {
        // 100 km/h first: a run-up of 100 positions, the samples at 100 and 101.
        EXPECT_EQ(count, 102);
        speeds[100] = 95.0;
        speeds[101] = 0;
        const double d[5] = {1, 2, 5, 4, 0};
        std::copy(d, d + 5, dist);
        return 0;
    };
    ScopedReportWaveCall scoped(fake.call());
    ReportTrip t;
    t.WaveIndex = {1, 0.5, -1, 1.5, 2, 3};
    ReportSampleSet s = MakeSet(7, {100, 80});
    CalcReportIdealSpeed(t, {&s});
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].limits, (std::vector<double>{32.186, 64.372, 96.558, 128.744}));
    EXPECT_EQ(s.Speed[1], 62);
    EXPECT_NEAR(s.IdealSpeed[1], 59.03, 0.005);
    EXPECT_EQ(s.Speed[2], 80);
    EXPECT_EQ(s.IdealSpeed[2], 0);
    // The run-up's 1..99 km/h leave the bands (mile limits 32.186, 64.372, 96.558): band 0
    // loses 1..32, band 1 33..64, band 2 65..96, band 3 97..99, a second each.
    const double d0 = 1 - 528 / 3600.0, d20 = 2 - 1552 / 3600.0, d60 = 4 - 294 / 3600.0;
    // Losses: index times the second block's distance; -1 for a negative index or no distance.
    EXPECT_NEAR(t.AvgMileage, 3 * d0, 1e-12);     // band 0: WaveIndex(5) 3
    EXPECT_NEAR(t.EnergyLoss20, 0.5 * d20, 1e-12);
    EXPECT_EQ(t.EnergyLoss40, -1);                // index -1 whatever the distance
    EXPECT_NEAR(t.EnergyLoss60, 1.5 * d60, 1e-12);
    EXPECT_EQ(t.EnergyLoss80, -1);                // no distance
    EXPECT_NEAR(t.Dist0, d0, 1e-12);
    EXPECT_NEAR(t.Dist40, 5 - 2576 / 3600.0, 1e-12);
    EXPECT_NEAR(t.Dist60, d60, 1e-12);
    EXPECT_EQ(t.WaveIndex[0], 1);
}

TEST(DailyReportIdealSpeed, AFailingCallShowsOneMessageAndTheNextPairGoesOn)
{
    MileSetting miles(1);
    FakeWave fake;
    fake.answer = [&](double* speeds, int32_t count, WaveLossBlock*, double*) {
        for (int32_t p = 0; p < count; ++p)
            speeds[p] = 50;
        return fake.calls.size() == 1 ? 3 : 0;   // the first trip fails
    };
    ScopedReportWaveCall scoped(fake.call());
    ScopedDialogService dialogs;
    std::vector<ReportTrip> trips(3);
    trips[1].ID = 7;
    trips[2].ID = 8;
    std::vector<ReportSampleSet> sets = {ReportSampleSet{}, MakeSet(7, {100, 90}), MakeSet(8, {100, 90})};
    RunIdealSpeedPass(trips, sets, false);
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("理想速度取得エラー：0:")});
    EXPECT_EQ(sets[1].IdealSpeed, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(sets[1].Speed, (std::vector<quint8>{0, 100, 90}));
    EXPECT_EQ(sets[2].Speed, (std::vector<quint8>{0, 62, 56}));
    EXPECT_NEAR(sets[2].IdealSpeed[1], 50 / 1.6093, 1e-9);
}

// Sets are aligned with the rows: a two-driver trip's two sets are each computed once, with
// their own samples only, so nothing is converted to miles twice; a row whose set is empty is
// left as read.
TEST(DailyReportIdealSpeed, PassPairsRowIWithSetIOnly)
{
    MileSetting miles(1);
    FakeWave fake = ConstantWave(80);
    ScopedReportWaveCall scoped(fake.call());
    for (bool coaching : {false, true}) {
        fake.calls.clear();
        std::vector<ReportTrip> trips(4);
        trips[1].ID = trips[2].ID = 7;
        trips[3].ID = 9;
        trips[3].WaveIndex = {4, 4, 4, 4, 4, 4};
        trips[3].Dist20 = 2;
        trips[3].EnergyLoss20 = 2;
        std::vector<ReportSampleSet> sets = {ReportSampleSet{}, MakeSet(7, {0, 100}), MakeSet(7, {0, 100, 100}),
                                             ReportSampleSet{}};
        if (coaching) {
            sets[1].IdealSpeed.clear();
            sets[2].IdealSpeed = {5, 5, 5, 5, 5, 5};
        }
        RunIdealSpeedPass(trips, sets, coaching);
        ASSERT_EQ(fake.calls.size(), 2u) << coaching;
        EXPECT_EQ(fake.calls[0].speeds.size(), 2u);
        EXPECT_EQ(fake.calls[1].speeds.size(), 3u);
        EXPECT_EQ(sets[1].Speed, (std::vector<quint8>{0, 0, 62}));
        EXPECT_EQ(sets[2].Speed, (std::vector<quint8>{0, 0, 62, 62}));
        ASSERT_EQ(sets[1].IdealSpeed.size(), 3u);
        EXPECT_EQ(sets[1].IdealSpeed[0], 0);
        EXPECT_NEAR(sets[1].IdealSpeed[2], 80 / 1.6093, 1e-9);
        // With the coaching template the set's ideal speeds start again from zeros.
        if (coaching) {
            EXPECT_EQ(sets[2].IdealSpeed, (std::vector<double>{0, 0, 80 / 1.6093, 80 / 1.6093}));
        }
        EXPECT_EQ(trips[3].WaveIndex, (std::array<double, 6>{4, 4, 4, 4, 4, 4}));
    }
}

TEST(DailyReportIdealSpeed, WaveLibraryGivesAnIdealSpeedPerMovingSample)
{
    MileSetting km(0);
    ScopedDialogService dialogs;
    std::vector<int> speeds(120, 60);
    for (int i = 0; i < 120; i += 20)
        speeds[static_cast<size_t>(i)] = 70;
    speeds[60] = 0;
    ReportTrip t;
    t.Distance = 2;
    t.WaveIndex = {1, 2, 3, 4, 5, 6};
    ReportSampleSet s = MakeSet(7, speeds);
    CalcReportIdealSpeed(t, {&s});
    EXPECT_TRUE(dialogs->messages().isEmpty());
    EXPECT_EQ(t.WaveIndex, (std::array<double, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(s.IdealSpeed[61], 0);
    for (size_t i = 1; i < s.Speed.size(); ++i) {
        if (s.Speed[i] != 0) {
            EXPECT_GT(s.IdealSpeed[i], 55) << i;
            EXPECT_LE(s.IdealSpeed[i], 70) << i;
        }
    }
    EXPECT_GT(t.Dist60, 0);
}

} // namespace
