// Loading a daily report: the divergence episodes from tables of speeds, and whole loads of a
// stored two-driver trip in the real database with the ideal-speed graph or the coaching template.
#include "reports/daily/ReportDataLoad.h"

#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "fixtures/StoredTrip.h"
#include "platform/WaveLib.h"
#include "reports/daily/ReportIdealSpeed.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

using namespace DailyReport;

namespace {

// The second of sample 1 in every set built here, so sample n lies at kStart plus n - 1 seconds.
const QDateTime kStart(QDate(2026, 3, 2), QTime(14, 0));

// speeds and ideal speeds from sample 1; a heading of 10000 marks a sample without a fix.
ReportSampleSet SetOf(const std::vector<int>& speeds, const std::vector<double>& ideal,
                      const std::vector<int>& noFix = {})
{
    ReportSampleSet s;
    s.GeneralID = 5;
    s.RecStart = kStart;
    // Index 0 of each series is a placeholder, which makes the indexes equal to the sample numbers
    // used in the tables below.
    s.Speed.push_back(0);
    s.IdealSpeed.push_back(0);
    s.Direction.push_back(0);
    for (size_t i = 0; i < speeds.size(); ++i) {
        // Speeds must fit 0 to 255. The table of ideal speeds must be at least as long as the
        // table of speeds, since it is read with the same index and no check.
        s.Speed.push_back(static_cast<quint8>(speeds[i]));
        s.IdealSpeed.push_back(ideal[i]);
        s.Direction.push_back(0);
    }
    // noFix holds sample numbers counted from 1, which index Direction directly. It runs after the
    // loop because it overwrites headings that must already exist.
    for (int i : noFix)
        s.Direction[static_cast<size_t>(i)] = 10000;
    return s;
}

IdealSpeedReportSettings Range(int low, int high, int scale = 1)
{
    // Low and high bound the rounded deviation of an episode's peak; scale decides how far before
    // the peak its graph starts, 30 s for 1 and 150 s for 5.
    IdealSpeedReportSettings s;
    s.KairiHabaLow = low;
    s.KairiHabaHigh = high;
    s.Scale = static_cast<qint16>(scale);
    return s;
}

// The two figures of an episode that the tables compare: the rounded deviation and the sample
// number of the peak. The operator and PrintTo below let gtest compare whole vectors of them and
// print a mismatch as {20@5}.
struct Peak {
    int diff;
    int index;
};

std::vector<Peak> PeaksOf(const ReportSampleSet& s)
{
    std::vector<Peak> out;
    // Episodes has a placeholder at index 0 as well, so it holds one element even when nothing was
    // found. This is an EXPECT because the ASSERT macros cannot be used in a function that returns
    // a value.
    EXPECT_EQ(s.Episodes.size(), static_cast<size_t>(s.EpisodeCount) + 1);
    for (int k = 1; k <= s.EpisodeCount; ++k) {
        out.push_back({s.Episodes[k].PeakDiff, s.Episodes[k].PeakIndex});
        EXPECT_EQ(s.Episodes[k].PeakTime, kStart.addSecs(s.Episodes[k].PeakIndex - 1));
    }
    return out;
}

bool operator==(const Peak& a, const Peak& b) { return a.diff == b.diff && a.index == b.index; }
void PrintTo(const Peak& p, std::ostream* os) { *os << "{" << p.diff << "@" << p.index << "}"; }

TEST(DailyReportEpisodes, RunsPeaksAndRanking)
{
    // In "low 0" sample 2 is stopped with an ideal speed of 30, yet the expected peak is 10 at
    // sample 4: a stopped sample keeps the run going there without its 30 becoming the peak. With
    // an upper width of 9 the same run is dropped whole, because its peak of 10 exceeds it.
    const struct {
        const char* name;
        ReportSampleSet set;
        IdealSpeedReportSettings range;
        // The peaks in ranking order, largest first. In "breaks and ties" samples 1 and 2 both
        // deviate by 10 and give 10@1, the stop at 3 ends that run, samples 4 and 5 deviate by 8
        // and 20 and give 20@5, the missing fix at 6 ends the second run, and sample 7 alone gives
        // 8@7.
        std::vector<Peak> want;
    } cases[] = {
        // Low 0: every sample qualifies, stopped and fixless ones too: one episode over all.
        {"low 0", SetOf({50, 0, 40, 60}, {50, 30, 45, 50}, {3}), Range(0, 100), {{10, 4}}},
        {"low 0 above high", SetOf({50, 0, 40, 60}, {50, 30, 45, 50}), Range(0, 9), {}},
        // A stopped or fixless sample ends a run; equal largest deviations: the earlier is the peak.
        {"breaks and ties", SetOf({60, 60, 0, 60, 60, 60, 60}, {50, 50, 50, 52, 40, 40, 52}, {6}),
         Range(5, 30), {{20, 5}, {10, 1}, {8, 7}}},
        // A run whose peak exceeds the upper width is discarded; one left open at the end closes there.
        {"discarded", SetOf({90, 60, 60, 60}, {40, 60, 60, 45}), Range(5, 30), {{15, 4}}},
        // Equal peaks: the earlier one ranks first.
        {"equal peaks", SetOf({60, 60, 60, 60, 60}, {50, 60, 50, 60, 50}), Range(5, 30), {{10, 1}, {10, 3}, {10, 5}}},
        // Seven runs: the five largest remain.
        {"seven", SetOf({60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60},
                        {54, 60, 53, 60, 52, 60, 51, 60, 50, 60, 49, 60, 48}),
         Range(5, 30), {{12, 13}, {11, 11}, {10, 9}, {9, 7}, {8, 5}}},
        // Deviations round half to even: 5.5 → 6 counts, 4.5 → 4 does not.
        {"rounding", SetOf({60, 60}, {54.5, 55.5}), Range(5, 30), {{6, 1}}},
    };
    for (const auto& c : cases) {
        // The set under test goes to index 1 behind a placeholder, as in a real load. It is a
        // copy, because the search writes the episodes into the set and the table is const.
        std::vector<ReportSampleSet> sets = {ReportSampleSet{}, c.set};
        FindDivergenceEpisodes(sets, c.range, {});
        EXPECT_EQ(PeaksOf(sets[1]), c.want) << c.name;
    }
}

TEST(DailyReportEpisodes, PeakSpeedGraphStartAndAddress)
{
    // Ideal above the actual speed: the ideal rounded half to even; below: the actual speed.
    std::vector<int> speeds(300, 60);
    std::vector<double> ideal(300, 60);
    // Half to even matters here: 80.5 becomes 80, where rounding half up would give 81, while 81.5
    // becomes 82. The deviation of 20.5 becomes 20 and so ties with sample 280, which is why the
    // earlier sample 100 ranks before it.
    ideal[99] = 80.5;    // sample 100, 100 s after the start
    ideal[199] = 81.5;   // sample 200
    ideal[279] = 40;     // sample 280
    ReportSampleSet s = SetOf(speeds, ideal);
    // 300 samples and the placeholder at index 0. Only sample 200 gets a latitude of its own, by
    // which the lookup below recognises that peak.
    s.Latitude.assign(301, 0);
    s.Longitude.assign(301, 0);
    s.Latitude[200] = 123;
    for (int scale : {5, 1}) {
        // Built anew for each scale, since the search fills in the episodes. The last set stays
        // empty to show that it is passed over.
        std::vector<ReportSampleSet> sets = {ReportSampleSet{}, s, ReportSampleSet{}};
        IdealSpeedReportSettings range = Range(10, 30, scale);
        range.Address = true;
        std::vector<qint32> asked;
        FindDivergenceEpisodes(sets, range, [&](qint32 lat, qint32, QString& address) {
            asked.push_back(lat);
            address = QStringLiteral("東京都");
            // The address is written even when the lookup reports failure, so the empty
            // PeakAddress of sample 100 proves that the text of a failed lookup is dropped.
            return lat == 123;
        });
        const ReportSampleSet& r = sets[1];
        ASSERT_EQ(r.EpisodeCount, 3) << scale;
        // Peaks 21 (sample 200), 20 (100 and 280, the earlier first).
        EXPECT_EQ(r.Episodes[1].PeakIndex, 200);
        EXPECT_EQ(r.Episodes[1].PeakSpeed, 82);
        EXPECT_EQ(r.Episodes[1].PeakAddress, QStringLiteral("東京都"));
        EXPECT_EQ(r.Episodes[2].PeakIndex, 100);
        EXPECT_EQ(r.Episodes[2].PeakSpeed, 80);
        EXPECT_TRUE(r.Episodes[2].PeakAddress.isEmpty());
        EXPECT_EQ(r.Episodes[3].PeakIndex, 280);
        EXPECT_EQ(r.Episodes[3].PeakSpeed, 60);
        EXPECT_EQ(asked.size(), 3u);
        const QDateTime peak100 = kStart.addSecs(99);
        // Sample 100 lies 99 s after the start. Going back 150 s would leave the recording, so the
        // graph starts at kStart; going back 30 s stays inside it. Sample 200, at 199 s, has room
        // for both and starts at 49 s or 169 s.
        EXPECT_EQ(r.Episodes[2].GraphStart, scale == 5 ? kStart : peak100.addSecs(-30));
        EXPECT_EQ(r.Episodes[1].GraphStart, kStart.addSecs(199 - (scale == 5 ? 150 : 30)));
        // An empty set gets no episodes.
        EXPECT_EQ(sets[2].EpisodeCount, 0);
        EXPECT_EQ(sets[2].Episodes.size(), 1u);
    }
}

TEST(DailyReportLoad, TripListMustBeNumbers)
{
    for (const char* text : {"", "1,,2", "1;2", "1 OR 1=1"}) {
        ScopedDialogService dialogs;
        // The outputs are filled beforehand with 2, 3, 4 and 2 elements, so the sum of 11 at the
        // end shows that a refused list leaves them as they were.
        std::vector<ReportTrip> trips(2);
        std::vector<ReportSampleSet> sets(3);
        std::vector<ReportEvent> events(4);
        PlaceList places(2);
        QStringList comments{QStringLiteral("x")};
        QStringList status;
        // Never opened: the list has to be refused before the first query, and before the first
        // progress message too.
        DbConnection db;
        EXPECT_FALSE(LoadReportData(db, [&](const QString& t) { status << t; }, QString::fromUtf8(text), trips, sets,
                                    events, places, comments, 0));
        ASSERT_EQ(dialogs->entries.size(), 1) << text;
        EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Critical);
        EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("日報出力エラー"));
        EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("指定された日報IDが不正です。"));
        EXPECT_TRUE(status.isEmpty());
        EXPECT_EQ(trips.size() + sets.size() + events.size() + places.size(), 11u);
    }
}

class DailyReportLoadDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestDb::available()) << "no test database: run the tests through scripts/test.sh";
        tdb_ = std::make_unique<TestDb>();
        ASSERT_TRUE(db_.open(tdb_->connectionString(), DbEngine::PostgreSql)) << db_.lastError().toStdString();
        QString error;
        ASSERT_TRUE(WriteStoredDriver(db_, 201, QStringLiteral("運転 一郎"), 1, QStringLiteral("本社"), &error) &&
                    WriteStoredDriver(db_, 202, QStringLiteral("運転 二郎"), 1, QStringLiteral("本社"), &error))
            << error.toStdString();
        // One trip, two drivers: 100 km/h with a slow stretch the ideal speed runs through.
        StoredTrip t;
        t.StartTime = kStart;
        // The end is the second of the last sample, so 120 samples at one per second end 119 s
        // after the start.
        t.EndTime = kStart.addSecs(119);
        t.Distance = 3;
        t.DriverIDs = {201, 202};
        StoredTripPage p;
        p.Start = kStart;
        p.End = t.EndTime;
        p.Speed.assign(120, 100);
        // These are positions in the stored page, counted from 0. In the loaded set the slow
        // stretch is therefore samples 41 to 60.
        for (int i = 40; i < 60; ++i)
            p.Speed[static_cast<size_t>(i)] = 60;
        p.Direction.assign(120, 900);
        t.Pages = {p};
        trip_ = WriteStoredTrip(db_, t, &error);
        ASSERT_GT(trip_, 0) << error.toStdString();
        // Both are shared by the whole process and changed by the tests, so TearDown puts them
        // back.
        saved_ = TheReportRun();
        savedMiles_ = TheConfig().PreferenceConfig.MileConvert;
    }
    void TearDown() override
    {
        TheReportRun() = saved_;
        TheConfig().PreferenceConfig.MileConvert = savedMiles_;
    }

    bool load(QStringList* status = nullptr)
    {
        return LoadReportData(
            db_, [status](const QString& t) { if (status) *status << t; }, QString::number(trip_), trips_, sets_,
            events_, places_, comments_, 0);
    }

    // Declared before db_ so that it is destroyed after it: members go in reverse order, and the
    // connection must not outlive the database it is open on.
    std::unique_ptr<TestDb> tdb_;
    DbConnection db_;
    qint32 trip_ = 0;
    ReportRunState saved_;
    quint8 savedMiles_ = 0;
    std::vector<ReportTrip> trips_;
    std::vector<ReportSampleSet> sets_;
    std::vector<ReportEvent> events_;
    PlaceList places_;
    QStringList comments_;
};

TEST_F(DailyReportLoadDb, PlainLoadReadsAndGradesWithoutIdealSpeed)
{
    ScopedDialogService dialogs;
    TheReportRun().IdealSpeedReport.IdealGraphWanted = false;
    TheReportRun().DrivingCoachTemplate = false;
    // Leftover rows from an earlier load; the size of 3 below, a placeholder and one row per
    // driver, shows that they were replaced.
    trips_.resize(9);
    QStringList status;
    ASSERT_TRUE(load(&status)) << dialogs->messages().join(u'|').toStdString();
    EXPECT_EQ(status, (QStringList{QStringLiteral("データ読込中."), QStringLiteral("データ読込中.."),
                                   QStringLiteral("データ読込中..."), QStringLiteral("データ読込中...."),
                                   QStringLiteral("データ読込中....."), QStringLiteral("データ読込中......")}));
    ASSERT_EQ(trips_.size(), 3u);
    ASSERT_EQ(sets_.size(), 3u);
    EXPECT_EQ(sets_[1].Speed[1], 100);
    EXPECT_EQ(sets_[1].EpisodeCount, 0);
    EXPECT_FALSE(trips_[1].Scores[0].Grade.isEmpty());
    EXPECT_FALSE(comments_.isEmpty());
    EXPECT_EQ(places_.size(), 1u);
}

// Each driver's set is computed once: miles are converted once, and each set finds the same
// episode around the slow stretch.
TEST_F(DailyReportLoadDb, IdealGraphComputesEachSetOnceAndFindsEpisodes)
{
    ScopedDialogService dialogs;
    TheConfig().PreferenceConfig.MileConvert = 1;
    IdealSpeedReportSettings& ideal = TheReportRun().IdealSpeedReport;
    ideal.IdealGraphWanted = true;
    ideal.KairiHabaLow = 3;
    ideal.KairiHabaHigh = 100;
    ideal.Scale = 1;
    ideal.Address = false;
    TheReportRun().DrivingCoachTemplate = true;   // must not compute the sets a second time
    int calls = 0;
    // Counts the calls and passes them on unchanged to the real calculation, so the speeds and
    // episodes checked below are real results.
    ScopedReportWaveCall counting([&calls](double* speeds, double distance, WaveLossBlock* block, double* waveDist,
                                           int32_t count, const double* limits, int32_t constant,
                                           const int16_t* headings) {
        ++calls;
        return CalcWaveExponentialEx20Gps(speeds, distance, block, waveDist, count, limits, constant, headings);
    });
    ASSERT_TRUE(load()) << dialogs->messages().join(u'|').toStdString();
    // One call for each of the two sets. If the coaching switch started a second pass there would
    // be 4, and 100 km/h, already turned into 62, would be converted again to about 38.
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(sets_.size(), 3u);
    for (size_t i : {size_t(1), size_t(2)}) {
        const ReportSampleSet& s = sets_[i];
        EXPECT_EQ(s.Speed[1], 62) << i;    // 100 km/h once converted
        EXPECT_EQ(s.Speed[45], 37) << i;   // 60 km/h
        EXPECT_GT(s.IdealSpeed[45], 37) << i;
        ASSERT_GE(s.EpisodeCount, 1) << i;
        const DivergenceEpisode& worst = s.Episodes[1];
        // The slow stretch is samples 41 to 60; the limits leave three samples on either side.
        EXPECT_GE(worst.PeakIndex, 38) << i;
        EXPECT_LE(worst.PeakIndex, 63) << i;
        EXPECT_EQ(worst.GraphStart, worst.PeakTime.addSecs(-30));
    }
    EXPECT_EQ(sets_[1].EpisodeCount, sets_[2].EpisodeCount);
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

TEST_F(DailyReportLoadDb, CoachingTemplateComputesIdealSpeedWithoutEpisodes)
{
    ScopedDialogService dialogs;
    TheReportRun().IdealSpeedReport.IdealGraphWanted = false;
    TheReportRun().DrivingCoachTemplate = true;
    ASSERT_TRUE(load()) << dialogs->messages().join(u'|').toStdString();
    ASSERT_EQ(sets_.size(), 3u);
    for (size_t i : {size_t(1), size_t(2)}) {
        ASSERT_EQ(sets_[i].IdealSpeed.size(), sets_[i].Speed.size());
        // Sample 10 lies in the steady 100 km/h before the slow stretch, where the ideal speed has
        // to stay near the driven one.
        EXPECT_GT(sets_[i].IdealSpeed[10], 90) << i;
        EXPECT_EQ(sets_[i].EpisodeCount, 0);
    }
}

TEST_F(DailyReportLoadDb, FailedTripReadingEndsTheLoad)
{
    ScopedDialogService dialogs;
    TheReportRun().IdealSpeedReport.IdealGraphWanted = false;
    TheReportRun().DrivingCoachTemplate = false;
    QStringList status;
    // No trip has this ID. The list itself is well formed, so the load gets past the check of the
    // list and fails at reading: progress stops at the third message, one dialog appears and
    // trips_ keeps only its placeholder.
    EXPECT_FALSE(LoadReportData(
        db_, [&](const QString& t) { status << t; }, QString::number(trip_ + 1000), trips_, sets_, events_, places_,
        comments_, 0));
    EXPECT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(status.last(), QStringLiteral("データ読込中..."));
    EXPECT_EQ(trips_.size(), 1u);
}

} // namespace
