// The daily report's data sheets: the evaluation blocks of Sheet3 and the trip blocks and event
// list of Sheet2, written into an in-memory workbook and read back cell by cell.
#include "reports/daily/ReportSheet2.h"
#include "reports/daily/ReportSheet3.h"

#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "platformgui/Workbook.h"
#include "reports/daily/ReportRunState.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace DailyReport;

namespace {

QDateTime At(int day, int h, int m, int s = 0) { return QDateTime(QDate(2026, 12, day), QTime(h, m, s)); }

ReportTrip Trip(qint32 id, qint32 driver, qint32 truck = 7)
{
    ReportTrip t;
    t.ID = id;
    t.TruckID = truck;
    t.Driver.DriverID = driver;
    t.Driver.DriverName = QStringLiteral("運転者%1").arg(driver);
    t.StartTime = At(10, 8, 0);
    t.EndTime = At(10, 17, 30);
    t.InputDate = At(11, 9, 0);
    t.WaveIndex = {0.5, 0.4, 0.3, 0.2, 0.1, 0.6};
    for (size_t s = 0; s < t.Scores.size(); ++s)
        t.Scores[s] = {0.5f, QStringLiteral("B")};
    return t;
}

// Report rows 1..n after the empty totals row 0.
std::vector<ReportTrip> Rows(std::initializer_list<ReportTrip> rows)
{
    // Row 0 is reserved for the totals, so real trips start at index 1. The loops here and the
    // event bookkeeping rely on that offset, and without the placeholder the first trip would be
    // taken for the totals.
    std::vector<ReportTrip> trips{ReportTrip{}};
    trips.insert(trips.end(), rows);
    return trips;
}

// The fixed text, then 35 lines "c1".."c35".
QStringList Comments()
{
    // The fixed text takes index 0, so "cN" sits at index N. An expected cell text of "c23"
    // therefore states directly which index was looked up.
    QStringList c{QStringLiteral("fixed")};
    for (int i = 1; i <= 35; ++i)
        c << QStringLiteral("c%1").arg(i);
    return c;
}

// An empty cell reads as an empty string here, so checks that a cell was left unwritten use
// isValid() instead.
QString Text(const Worksheet& s, const QString& address) { return s.value(address).toString(); }

// The writers read process-wide state (report run, configuration, settings location) besides their
// arguments. The fixture puts that state into a known condition for each test and restores it
// afterwards, so the tests do not depend on their order.
class ReportSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // The variable is set and the cached location cleared before InitSettingsLocation() runs,
        // so that the location is worked out afresh with the temporary directory in place.
        qputenv("ZZ_SETTINGS_DIR", dir_.path().toUtf8());
        TheConfig().SettingsLocation = {};
        ASSERT_TRUE(InitSettingsLocation());
        // The copies must be taken before the resets below, or TearDown would put the test's
        // defaults back instead of the earlier values. The map radius is saved but not reset, so a
        // test that depends on it has to set it.
        savedRun_ = TheReportRun();
        savedStop_ = TheConfig().UseTemporarilyStop;
        savedHighway_ = TheConfig().FeatureFlags.HasHighwayDistance;
        savedRadius_ = TheConfig().MapConfig.Radius;
        TheReportRun() = ReportRunState{};
        TheConfig().UseTemporarilyStop = false;
        TheConfig().FeatureFlags.HasHighwayDistance = false;
    }
    // GoogleTest runs this even when an assertion in the test body fails, so a failing test does
    // not leak its flags into the next one. The settings location is cleared because the temporary
    // directory disappears with the fixture.
    void TearDown() override
    {
        TheReportRun() = savedRun_;
        TheConfig().UseTemporarilyStop = savedStop_;
        TheConfig().FeatureFlags.HasHighwayDistance = savedHighway_;
        TheConfig().MapConfig.Radius = savedRadius_;
        qunsetenv("ZZ_SETTINGS_DIR");
        TheConfig().SettingsLocation = {};
    }
    static void SetBaseDate(const QString& value)
    {
        // ASSERT_TRUE needs a function returning void, and on failure it leaves this helper but
        // not the calling test, which carries on with the failure recorded.
        ASSERT_TRUE(SaveIniSetting(QStringLiteral("Gavrel"), QStringLiteral("ReptSection"), QStringLiteral("BaseDate"), value));
    }

    QTemporaryDir dir_;
    Workbook book_;
    // This reference points into book_, and members are initialised in declaration order, so book_
    // has to stay declared above it. The Sheet2 tests write to this same sheet, since the writers
    // are handed the worksheet itself.
    Worksheet& sheet_ = book_.addSheet(QStringLiteral("Sheet3"));
    ReportRunState savedRun_;
    bool savedStop_ = false;
    bool savedHighway_ = false;
    qint32 savedRadius_ = 0;
};

// ---- Sheet3 ------------------------------------------------------------------------------

TEST_F(ReportSheetTest, Sheet3BlocksStartByTheReportKind)
{
    struct Case {
        qint32 kind;
        int first;
    };
    // Kinds 0 and -1 put the first block at row 2, kinds 1 and 2 at row 3. The return value is 3
    // in each case, the number of trips written.
    for (const Case c : {Case{0, 2}, Case{-1, 2}, Case{1, 3}, Case{2, 3}}) {
        SCOPED_TRACE(c.kind);
        // A fresh workbook for each kind keeps cells of the previous case from satisfying or
        // spoiling the checks for empty cells.
        Workbook book;
        Worksheet& s = book.addSheet(QStringLiteral("Sheet3"));
        auto trips = Rows({Trip(1, 10), Trip(2, 10), Trip(3, 10)});
        for (size_t i = 1; i <= 3; ++i)
            trips[i].Scores[8].Score = 0.1f * float(i);
        EXPECT_EQ(WriteReportSheet3(s, trips, Comments(), c.kind, 0), 3);
        for (int b = 0; b < 3; ++b) {
            // Blocks repeat every 10 rows: with a first row of 2 they start at 2, 12 and 22.
            // Counted from r, the score grid takes offsets 0 to 3, the speed bands 4 to 6 and the
            // score row 7. Offset 9 is the row above the next block, where a descriptor would go.
            const int r = c.first + 10 * b;
            // The scores 0.1, 0.2 and 0.3 appear as 10, 20 and 30. The comparison allows a few
            // units in the last place of a double, so 0.1f widened to double before multiplying by
            // 100 would miss it.
            EXPECT_DOUBLE_EQ(s.value(r, 13).toDouble(), 10.0 * (b + 1)) << r;   // M: total score
            EXPECT_EQ(s.value(r + 3, 2).toString(), QStringLiteral("--"));     // B: placeholder
            EXPECT_TRUE(s.value(r + 4, 1).toString().startsWith(QStringLiteral("100km/h～")));
            EXPECT_DOUBLE_EQ(s.value(r + 7, 1).toDouble(), 2.0);                // score row: 0.5 × 4
            EXPECT_FALSE(s.value(r - 1, 7).isValid());                          // no descriptor
            for (int col = 1; col <= 17; ++col) {
                EXPECT_FALSE(s.value(r + 8, col).isValid());
                EXPECT_FALSE(s.value(r + 9, col).isValid());
            }
        }
        EXPECT_FALSE(s.value(c.first - 1, 1).isValid());
    }
}

TEST_F(ReportSheetTest, Sheet3TotalsBlockComesFirstAndTheBatchKeepsItsDriverAndVehicle)
{
    IdealSpeedReportSettings& ideal = TheReportRun().IdealSpeedReport;
    ideal.WorstTotalFlg = true;
    ideal.IdealSpeedReportMode = true;
    ideal.GraphChoice = 3;
    ideal.KairiHabaLow = 5;
    ideal.KairiHabaHigh = 15;
    // The entry is for driver 10 and vehicle 7. Of the four trips below, the second fails on the
    // driver and the third on the vehicle, which leaves trips 1 and 4.
    TheReportRun().ReportTruckID = 7;
    auto trips = Rows({Trip(1, 10), Trip(2, 11), Trip(3, 10, 8), Trip(4, 10)});
    // With vehicle 0 this row would fail the filter applied to trips, yet its block is still
    // expected, so the totals row must bypass that filter.
    trips[0] = Trip(0, 10, 0);   // the totals row carries no vehicle of the entry
    // Each row's score identifies it in column M: row 0 shows 1, trip 1 shows 2 and trip 4 shows
    // 5. A wrongly kept trip 2 or 3 would show up as 3 or 4.
    for (size_t i = 0; i < trips.size(); ++i)
        trips[i].Scores[8].Score = 0.01f * float(i + 1);

    // Three blocks are written but the result is 2, because the totals block is not counted. Code
    // that places something by this count has to add the totals block itself.
    EXPECT_EQ(WriteReportSheet3(sheet_, trips, Comments(), 0, 10), 2);
    EXPECT_DOUBLE_EQ(sheet_.value(QStringLiteral("M2")).toDouble(), 1.0);    // totals
    EXPECT_DOUBLE_EQ(sheet_.value(QStringLiteral("M12")).toDouble(), 2.0);   // trip 1
    EXPECT_DOUBLE_EQ(sheet_.value(QStringLiteral("M22")).toDouble(), 5.0);   // trip 4
    EXPECT_FALSE(sheet_.value(QStringLiteral("M32")).isValid());
    // The descriptor goes into column G of the row above each block, the totals block included.
    // Here it joins the graph choice 3, the mode flag as 1 and the range 5-15.
    for (const char* cell : {"G1", "G11", "G21"})
        EXPECT_EQ(Text(sheet_, QLatin1String(cell)), QStringLiteral("3,1,5-15")) << cell;
}

TEST_F(ReportSheetTest, Sheet3GridValuesGradesAndComments)
{
    ReportTrip t = Trip(1, 10);
    // Indexes are shown with two decimals, so 1.234 becomes 1.23 and 0.126 becomes 0.13. The -1
    // stands for a missing index and blanks its whole band column to dashes, even though Trip()
    // gave the score slots 0.5 and B.
    t.WaveIndex = {1.234, 0.5, -1, 0.25, 0.126, 0.6};
    t.Acceleration = 3;
    t.Deceleration = 4;
    t.Idling = 12.34f;
    t.Scores[4] = {0.85f, QStringLiteral("A")};
    t.Scores[7].Grade = QStringLiteral("B");
    t.Scores[8] = {0.7f, QStringLiteral("EX")};
    t.Scores[1] = {0.25f, QStringLiteral("D")};
    QStringList comments = Comments();
    // The line break is given as \r\n and expected in the cell as a bare \n, so the writer has to
    // convert comment text before storing it.
    comments[13] = QStringLiteral("止まって\r\n待つ");
    auto trips = Rows({t});
    ASSERT_EQ(WriteReportSheet3(sheet_, trips, comments, 0, 0), 1);

    EXPECT_DOUBLE_EQ(sheet_.value(QStringLiteral("A2")).toDouble(), 85.0);
    EXPECT_EQ(Text(sheet_, QStringLiteral("A3")), QStringLiteral("1.23"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("A4")), QStringLiteral("A"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("A5")), QStringLiteral("c2"));
    // D3 is the sum of 3 accelerations and 4 decelerations. D5 follows from the default grade B:
    // the lines for item 5 have A at 7, so B is at 8.
    EXPECT_EQ(Text(sheet_, QStringLiteral("D3")), QStringLiteral("7"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("D5")), QStringLiteral("c8"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("E3")), QStringLiteral("--"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("E5")), QStringLiteral("c23"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("G3")), QStringLiteral("12.3"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("G5")), QStringLiteral("止まって\n待つ"));   // idling B: line 13
    EXPECT_DOUBLE_EQ(sheet_.value(QStringLiteral("M2")).toDouble(), 70.0);
    EXPECT_EQ(Text(sheet_, QStringLiteral("M3")), QStringLiteral("--"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("M5")), QStringLiteral("c31"));              // total EX: line 31
    // Bands: N = 20 from score slot 3, P = 60 from slot 1; O (band 40, no index) stays "--".
    EXPECT_EQ(Text(sheet_, QStringLiteral("N3")), QStringLiteral("0.50"));
    EXPECT_DOUBLE_EQ(sheet_.value(QStringLiteral("P2")).toDouble(), 25.0);
    EXPECT_EQ(Text(sheet_, QStringLiteral("P4")), QStringLiteral("D"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("Q3")), QStringLiteral("0.13"));
    // Columns without a value are filled with dashes through all four grid rows rather than left
    // empty, so text already in the sheet cannot show through there.
    for (int r = 2; r <= 5; ++r) {
        for (const char* col : {"B", "C", "F", "H", "I", "J", "K", "L", "O"})
            EXPECT_EQ(Text(sheet_, QLatin1String(col) + QString::number(r)), QStringLiteral("--")) << col << r;
    }
    for (const char* cell : {"N5", "P5", "Q5"})
        EXPECT_EQ(Text(sheet_, QLatin1String(cell)), QStringLiteral("--")) << cell;   // bands have no comment

    // Without a comment file every comment cell shows the fixed text.
    Workbook other;
    Worksheet& s = other.addSheet(QStringLiteral("Sheet3"));
    ASSERT_EQ(WriteReportSheet3(s, trips, QStringList{QStringLiteral("fixed")}, 0, 0), 1);
    for (const char* cell : {"A5", "D5", "E5", "G5", "M5"})
        EXPECT_EQ(Text(s, QLatin1String(cell)), QStringLiteral("fixed")) << cell;
}

// Each item owns five consecutive lines in the order EX, A, B, C, D. Item 4 starts at 1, so its D
// is 5; item 6 has C at 24, so its EX is 21. Item 3 with grade A gives the same line as item 4. An
// empty or unknown grade lands one line before the item's EX, which is 30 for item 8.
TEST_F(ReportSheetTest, CommentIndexByItemAndGrade)
{
    struct Case {
        qint32 item;
        const char* grade;
        qint32 index;
    };
    const QStringList all = Comments();
    for (const Case c : {Case{4, "EX", 1}, Case{4, "D", 5}, Case{5, "A", 7}, Case{7, "B", 13}, Case{6, "C", 24},
                         Case{9, "EX", 26}, Case{8, "EX", 31}, Case{8, "D", 35}, Case{3, "A", 2}, Case{8, "", 30},
                         Case{8, "X", 30}}) {
        EXPECT_EQ(GetCommentIndex(all, c.item, QLatin1String(c.grade)), c.index) << c.item << c.grade;
    }
    // Lines beyond the file's, and a list with the fixed text alone, give the fixed text.
    EXPECT_EQ(GetCommentIndex(all.mid(0, 31), 8, QStringLiteral("A")), 0);
    // This pins the upper bound. 31 entries end at index 30, so the wanted 31 falls back to 0,
    // while with 32 entries in the next check index 31 exists and is returned.
    EXPECT_EQ(GetCommentIndex(all.mid(0, 31), 8, QStringLiteral("EX")), 0);
    EXPECT_EQ(GetCommentIndex(all.mid(0, 32), 8, QStringLiteral("EX")), 31);
    EXPECT_EQ(GetCommentIndex(QStringList{QStringLiteral("fixed")}, 4, QStringLiteral("A")), 0);
    // Even an empty list yields 0, so a caller must check that the list has an entry before using
    // the result as an index.
    EXPECT_EQ(GetCommentIndex(QStringList{}, 4, QStringLiteral("A")), 0);
}

TEST_F(ReportSheetTest, SpeedBandRowsFastestBandFirst)
{
    ReportTrip t = Trip(1, 10);
    // The array runs from the slowest band to the fastest and the columns run the other way. Index
    // 10 (0.125) goes to A, index 9 (0.2) to B, index 8 (0.25) to C and index 0 to K.
    t.SpeedDistLo = {0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.25f, 0.2f, 0.125f};
    t.TripCriterion.SpdLo = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1.3f, 0.1f};
    WriteSpeedBandRows(sheet_, t, 6);
    EXPECT_EQ(Text(sheet_, QStringLiteral("A6")), QStringLiteral("100km/h～ (12.50%)"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("B6")), QStringLiteral("～100km/h (20.00%)"));
    // A one-digit percentage is preceded by two spaces inside the bracket, a two-digit one by
    // none. The expected strings depend on that spacing.
    EXPECT_EQ(Text(sheet_, QStringLiteral("D6")), QStringLiteral("～80km/h (  5.00%)"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("K6")), QStringLiteral("～10km/h (  5.00%)"));
    EXPECT_DOUBLE_EQ(sheet_.value(QStringLiteral("A7")).toDouble(), 0.125);
    EXPECT_DOUBLE_EQ(sheet_.value(QStringLiteral("C7")).toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(sheet_.value(QStringLiteral("A8")).toDouble(), 0.1);
    EXPECT_DOUBLE_EQ(sheet_.value(QStringLiteral("B8")).toDouble(), 1.0);   // 1.3 capped
    // Eleven bands fill A to K, so L must stay untouched.
    EXPECT_FALSE(sheet_.value(QStringLiteral("L6")).isValid());

    // A highway trip: 15 bins folded, the top band 120 km/h and above.
    ReportTrip h = Trip(2, 10);
    h.IsHighway = true;
    // With bin j holding j percent, the folding can be read off the labels. The top band sums bins
    // 12, 13 and 14 to 39%, the bottom one sums bins 0, 1 and 2 to 3%, and column B is bin 11
    // alone.
    for (size_t j = 0; j < 15; ++j)
        h.SpeedDistHi[j] = 0.01f * float(j);
    WriteSpeedBandRows(sheet_, h, 20);
    EXPECT_EQ(Text(sheet_, QStringLiteral("A20")), QStringLiteral("120km/h～ (39.00%)"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("B20")), QStringLiteral("～120km/h (11.00%)"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("K20")), QStringLiteral("～30km/h (  3.00%)"));
}

TEST_F(ReportSheetTest, FoldSpeedBands)
{
    // Fifteen bins become eleven: three are summed at each end and the nine between pass through.
    // With equal bins of 1/15 the ends become 3/15 = 0.2. They are compared with a tolerance
    // because adding three floats can round.
    const std::vector<float> fifteen(15, 1.0f / 15.0f);
    const std::vector<float> out = FoldSpeedBands(fifteen);
    ASSERT_EQ(out.size(), 11u);
    EXPECT_NEAR(out[0], 0.2f, 1e-6);
    EXPECT_NEAR(out[10], 0.2f, 1e-6);
    for (size_t j = 1; j <= 9; ++j)
        EXPECT_FLOAT_EQ(out[j], 1.0f / 15.0f);

    // Input that already has eleven bands must come back unchanged. Distinct values make a shifted
    // or reversed result visible.
    std::vector<float> eleven(11);
    for (size_t j = 0; j < 11; ++j)
        eleven[j] = float(j);
    EXPECT_EQ(FoldSpeedBands(eleven), eleven);
}

TEST_F(ReportSheetTest, ScoreRowTakesTheCoachingItemsWithTheCoachTemplate)
{
    ReportTrip t = Trip(1, 10);
    // Each score is its slot number in hundredths and the row shows it times 4, so a cell reveals
    // its slot. 0.16 to 0.28 are slots 4 to 7, while the coach row's 0.40, 0.44, 0.08 and 0.12 are
    // slots 10, 11, 2 and 3.
    for (size_t s = 0; s < t.Scores.size(); ++s)
        t.Scores[s].Score = 0.01f * float(s);
    WriteScoreRow(sheet_, t, 9);
    TheReportRun().DrivingCoachTemplate = true;
    WriteScoreRow(sheet_, t, 10);
    const double usual[4] = {0.16, 0.20, 0.24, 0.28};
    const double coach[4] = {0.40, 0.44, 0.08, 0.12};
    for (int c = 0; c < 4; ++c) {
        EXPECT_DOUBLE_EQ(sheet_.value(9, c + 1).toDouble(), usual[c]) << c;
        EXPECT_DOUBLE_EQ(sheet_.value(10, c + 1).toDouble(), coach[c]) << c;
    }
    EXPECT_FALSE(sheet_.value(9, 5).isValid());
}

// ---- Sheet2 ------------------------------------------------------------------------------

TEST_F(ReportSheetTest, Sheet2FirstRowOfABlock)
{
    ReportTrip t = Trip(123, 10);
    t.TruckNo = 4567;
    // The trip lasts only 20 minutes but touches two dates. G1 expects 2, so the day count goes by
    // calendar days and not by elapsed time.
    t.StartTime = At(10, 23, 50);
    t.EndTime = At(11, 0, 10);
    t.Dist0 = 1.5;
    t.Dist20 = -2;
    t.Dist40 = 0;
    t.Dist60 = 10;
    t.Dist80 = 20.25;
    // 443045 seconds are 123 hours, 4 minutes and 5 seconds. The hours must run past 24 without
    // wrapping into days.
    t.DrvTime = 443045;
    t.Waiting = 600;
    // 75 of 600 seconds would be 12.5%, but P1 expects the stored 12.34. An ordinary trip shows
    // its own idling value, and the ratio is worked out only for the totals row.
    t.IdlingTime = 75;
    t.Idling = 12.34f;
    t.CntIdling = 5;
    t.Acceleration = 2;
    t.Deceleration = 3;
    t.MaxSpeed = 87;
    t.EnergyLossLow = 4.5;
    t.WaveIndex = {0.12345, 1, 2, 3, -1, -1};
    ReportTrip oneDay = Trip(124, 10);
    oneDay.EnergyLossHigh = 2.5;
    auto trips = Rows({t, oneDay});
    // A marker set beforehand tells "not written" apart from "written as empty", which a check on
    // a blank cell could not do.
    sheet_.setValue(QStringLiteral("AU1"), QStringLiteral("keep"));
    WriteReportSheet2(sheet_, trips, Comments(), 0);

    EXPECT_EQ(sheet_.value(QStringLiteral("A1")).toInt(), 123);
    EXPECT_EQ(Text(sheet_, QStringLiteral("B1")), QStringLiteral("2026/12/10"));
    EXPECT_EQ(sheet_.value(QStringLiteral("C1")).toInt(), 7);
    EXPECT_EQ(sheet_.value(QStringLiteral("D1")).toInt(), 4567);
    EXPECT_EQ(sheet_.value(QStringLiteral("E1")).toDateTime(), At(10, 23, 50));
    EXPECT_EQ(sheet_.value(QStringLiteral("F1")).toDateTime(), At(11, 0, 10));
    EXPECT_EQ(sheet_.value(QStringLiteral("G1")).toInt(), 2);   // over midnight
    // Each trip takes five rows, so the second block starts at row 6.
    EXPECT_EQ(sheet_.value(QStringLiteral("G6")).toInt(), 1);
    // The -2 in band 20 is left out of the sum. Adding it would give 29.75.
    EXPECT_DOUBLE_EQ(sheet_.value(QStringLiteral("H1")).toDouble(), 31.75);   // 1.5 + 10 + 20.25
    EXPECT_EQ(Text(sheet_, QStringLiteral("I1")), QStringLiteral("-"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("M1")), QStringLiteral("123:04:05"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("N1")), QStringLiteral("00:10:00"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("O1")), QStringLiteral("00:01:15"));
    EXPECT_DOUBLE_EQ(sheet_.value(QStringLiteral("P1")).toDouble(), 12.34);
    EXPECT_EQ(sheet_.value(QStringLiteral("Q1")).toInt(), 2);
    EXPECT_EQ(sheet_.value(QStringLiteral("R1")).toInt(), 3);
    EXPECT_EQ(sheet_.value(QStringLiteral("U1")).toInt(), 87);
    EXPECT_EQ(sheet_.value(QStringLiteral("W1")).toDateTime(), At(11, 9, 0));
    EXPECT_EQ(Text(sheet_, QStringLiteral("X1")), QStringLiteral("-"));   // negative band 20
    EXPECT_EQ(Text(sheet_, QStringLiteral("Y1")), QStringLiteral("-"));   // band 40 of 0
    EXPECT_DOUBLE_EQ(sheet_.value(QStringLiteral("Z1")).toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(sheet_.value(QStringLiteral("AA1")).toDouble(), 20.25);
    EXPECT_EQ(Text(sheet_, QStringLiteral("AI1")), QStringLiteral("12.3% (5回)"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("AJ1")), QStringLiteral("-"));
    EXPECT_DOUBLE_EQ(sheet_.value(QStringLiteral("AJ6")).toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(sheet_.value(QStringLiteral("AK1")).toDouble(), 4.5);
    EXPECT_EQ(Text(sheet_, QStringLiteral("AO1")), QStringLiteral("0.123"));
    // A missing wave index is shown as three dashes, unlike the single dash used for an absent
    // distance or energy loss.
    EXPECT_EQ(Text(sheet_, QStringLiteral("AP1")), QStringLiteral("---"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("AQ1")), QStringLiteral("1.000"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("AT1")), QStringLiteral("---"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("AT2")), QStringLiteral("-"));
    // Without the highway table the block ends at AT: AU and AV are left as they were.
    EXPECT_EQ(Text(sheet_, QStringLiteral("AU1")), QStringLiteral("keep"));
    EXPECT_FALSE(sheet_.value(QStringLiteral("AV1")).isValid());
    EXPECT_FALSE(sheet_.value(QStringLiteral("AW1")).isValid());
    // The checked trip data sits in the first two rows of a block; column A of the remaining three
    // must stay empty.
    for (int r = 3; r <= 5; ++r)
        EXPECT_FALSE(sheet_.value(r, 1).isValid()) << r;
}

TEST_F(ReportSheetTest, Sheet2ReportDateFollowsBaseDate)
{
    struct Case {
        const char* setting;
        const char* date;
    };
    // Only "1" moves the report date to the 11th. Zero, an empty value and the number 2 all give
    // the day the trip started.
    for (const Case c : {Case{"1", "2026/12/11"}, Case{"0", "2026/12/10"}, Case{"", "2026/12/10"},
                         Case{"2", "2026/12/10"}}) {
        SCOPED_TRACE(c.setting);
        SetBaseDate(QLatin1String(c.setting));
        ReportTrip t = Trip(1, 10);
        t.EndTime = At(11, 1, 0);
        auto trips = Rows({t});
        Workbook book;
        Worksheet& s = book.addSheet(QStringLiteral("Sheet2"));
        WriteReportSheet2(s, trips, Comments(), 0);
        EXPECT_EQ(Text(s, QStringLiteral("B1")), QLatin1String(c.date));
    }
    // A setting that is not a number writes nothing.
    SetBaseDate(QStringLiteral("x"));
    auto trips = Rows({Trip(1, 10)});
    WriteReportSheet2(sheet_, trips, Comments(), 0);
    // An invalid used range means that not a single cell was written, a stronger check than
    // looking at one address.
    EXPECT_FALSE(sheet_.usedRange().isValid());
}

TEST_F(ReportSheetTest, Sheet2SecondRowHighwayBikeAndSupplyFuel)
{
    ReportTrip t = Trip(1, 10);
    t.Driver.BelongID = 3;
    t.Driver.BelongName = QStringLiteral("本社");
    // The values 1 to 10 seconds make each column traceable to its field. Others comes before
    // Maint in the array but after it in the sheet, so J shows 9 and K shows 8.
    t.WorkTimes = {1, 2, 3, 4, 5, 6, 7, 8 /*Others*/, 9 /*Maint*/, 10};
    t.EventCount = 4;
    t.RegNumber = QStringLiteral("品川 100 あ 12-34");
    t.MeterStart = QStringLiteral("1000");
    t.MeterEnd = QStringLiteral("1250");
    t.SupplyFuel = QStringLiteral("30.5");
    t.Dist0 = 2.25;
    t.DistHigh = 12.5f;
    t.DrvTime = 3600;
    auto trips = Rows({t});
    // This flag opens columns AU and AV. The bike marker adds the P in AW1, and the supply fuel
    // report appends the fuel amount as the last tab-separated part of AJ2.
    TheConfig().FeatureFlags.HasHighwayDistance = true;
    TheReportRun().BikeSheetMarker = true;
    TheReportRun().SupplyFuelReport = true;
    WriteReportSheet2(sheet_, trips, Comments(), 0);

    EXPECT_EQ(Text(sheet_, QStringLiteral("A2")), QStringLiteral("10"));
    // The text comparison above would also pass for a number, so the stored type is checked
    // separately: the driver ID has to be a string.
    EXPECT_EQ(sheet_.value(QStringLiteral("A2")).typeId(), QMetaType::QString);
    EXPECT_EQ(Text(sheet_, QStringLiteral("B2")), QStringLiteral("運転者10"));
    const char* times[10] = {"00:00:01", "00:00:02", "00:00:03", "00:00:04", "00:00:05",
                             "00:00:06", "00:00:07", "00:00:09", "00:00:08", "00:00:10"};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(sheet_.value(2, 3 + i).toString(), QLatin1String(times[i])) << i;   // C..L, J maint, K others
    EXPECT_EQ(Text(sheet_, QStringLiteral("Z2")), QStringLiteral("3"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("AA2")), QStringLiteral("本社"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("AE2")), QStringLiteral("4"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("AJ2")), QStringLiteral("品川 100 あ 12-34\t1000\t1250\t30.5"));
    EXPECT_DOUBLE_EQ(sheet_.value(QStringLiteral("AK2")).toDouble(), 2.25);
    EXPECT_DOUBLE_EQ(sheet_.value(QStringLiteral("AU1")).toDouble(), 12.5);
    EXPECT_EQ(sheet_.value(QStringLiteral("AV1")).toInt(), 3600);
    EXPECT_EQ(Text(sheet_, QStringLiteral("AV2")), QStringLiteral("-"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("AW1")), QStringLiteral("P"));
    EXPECT_FALSE(sheet_.value(QStringLiteral("AW2")).isValid());
}

TEST_F(ReportSheetTest, Sheet2TemporaryStopFormOfTheDriveTime)
{
    // This trip has no sudden operations, so its stored 0.5 and B in slot 9 are ignored. The cell
    // shows 100 and EX with an empty comment, and the comma before it is kept.
    ReportTrip none = Trip(1, 10);
    none.DrvTime = 3600;
    ReportTrip some = none;
    some.ID = 2;
    some.HiFreqOpAcc = 3;
    some.HiFreqOpDec = 1;
    some.Scores[9] = {0.625f, QStringLiteral("C")};
    QStringList comments = Comments();
    // Item 9 has its EX line at 26, which puts grade C at 29. The line break is again expected as
    // a bare \n.
    comments[29] = QStringLiteral("一時停止を\r\n守る");
    auto trips = Rows({none, some});

    // Both switches are needed; either alone keeps the plain drive time.
    TheConfig().UseTemporarilyStop = true;
    WriteReportSheet2(sheet_, trips, comments, 0);
    EXPECT_EQ(Text(sheet_, QStringLiteral("M6")), QStringLiteral("01:00:00"));

    TheReportRun().StopSheetMarker = true;
    WriteReportSheet2(sheet_, trips, comments, 0);
    EXPECT_EQ(Text(sheet_, QStringLiteral("M1")), QStringLiteral("01:00:00,0,0,100,EX,"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("M6")), QStringLiteral("01:00:00,3,1,62.5,C,一時停止を\n守る"));
}

TEST_F(ReportSheetTest, Sheet2TotalsRowFirstThenEmptied)
{
    TheReportRun().IdealSpeedReport.WorstTotalFlg = true;
    ReportTrip total = Trip(0, 10);
    total.TotalDays = 3;
    total.Waiting = 200;
    total.IdlingTime = 50;
    // The stored 99 must not appear. For the totals row the ratio comes from the summed times, 50
    // / 200 = 25%.
    total.Idling = 99;
    total.CntIdling = 6;
    auto trips = Rows({Trip(5, 10)});
    trips[0] = total;
    WriteReportSheet2(sheet_, trips, Comments(), 10);
    EXPECT_EQ(sheet_.value(QStringLiteral("G1")).toInt(), 3);
    EXPECT_DOUBLE_EQ(sheet_.value(QStringLiteral("P1")).toDouble(), 25.0);
    EXPECT_EQ(Text(sheet_, QStringLiteral("AI1")), QStringLiteral("25.0% (6回)"));
    EXPECT_EQ(sheet_.value(QStringLiteral("A6")).toInt(), 5);
    // The writer empties row 0 once it has been used, so it changes the caller's vector. A caller
    // that needs the totals again, as the second half of this test does, has to put them back
    // first.
    EXPECT_EQ(trips[0].ID, 0);
    EXPECT_EQ(trips[0].TotalDays, 0);
    EXPECT_TRUE(trips[0].Driver.DriverName.isEmpty());

    // Without waiting time the ratio is 0.
    total.Waiting = 0;
    trips[0] = total;
    WriteReportSheet2(sheet_, trips, Comments(), 10);
    EXPECT_DOUBLE_EQ(sheet_.value(QStringLiteral("P1")).toDouble(), 0.0);
    EXPECT_EQ(Text(sheet_, QStringLiteral("AI1")), QStringLiteral("0.0% (6回)"));
}

// ---- Event list --------------------------------------------------------------------------

std::vector<ReportEvent> Events(std::initializer_list<std::pair<qint32, qint32>> tripAndCode)
{
    // As with the trips, index 0 is a placeholder and real events start at 1.
    std::vector<ReportEvent> events(1);
    int n = 0;
    for (const auto& [trip, code] : tripAndCode) {
        ReportEvent e;
        e.GeneralID = trip;
        e.EventNo = code;
        // The counter rises before use, so event n is stamped 09:00:0n and the line below gives it
        // operation ID 100 + n.
        e.Date = At(10, 9, 0, ++n);
        e.OperationID = 100 + n;
        events.push_back(e);
    }
    return events;
}

// Counts each trip's events on its first row, as the event reader does.
void CountEvents(std::vector<ReportTrip>& trips, const std::vector<ReportEvent>& events)
{
    // Fills FirstEvent and LastEvent as an inclusive index range. That range describes one trip
    // only if its events lie next to each other, as in the lists here. Counts are added to what is
    // already there, so call this once per set of trips.
    for (size_t e = 1; e < events.size(); ++e) {
        for (size_t i = 1; i < trips.size(); ++i) {
            ReportTrip& t = trips[i];
            if (t.ID != events[e].GeneralID)
                continue;
            if (t.EventCount == 0)
                t.FirstEvent = qint32(e);
            t.LastEvent = qint32(e);
            ++t.EventCount;
            // Stopping at the first matching row keeps a trip shared by two drivers from being
            // counted twice; its second row stays at 0.
            break;
        }
    }
}

TEST_F(ReportSheetTest, EventsFollowTheLastBlock)
{
    auto trips = Rows({Trip(1, 10), Trip(2, 10), Trip(3, 10)});
    const auto events = Events({{1, 1}, {1, 2}, {2, 3}, {2, 4}, {2, 5}, {3, 6}, {3, 7}});
    CountEvents(trips, events);
    const PlaceList places{PlaceData{}};
    WriteReportSheet2(sheet_, trips, Comments(), 0);
    WriteReportEvents(sheet_, places, trips, events, 0, 0);
    EXPECT_EQ(sheet_.value(QStringLiteral("A11")).toInt(), 3);
    for (int e = 1; e <= 7; ++e) {
        // Three blocks of five rows end at row 15, so event 1 is on row 16 and event 7 on row 22.
        const int row = 15 + e;
        EXPECT_EQ(sheet_.value(row, 1).toString(), QString::number(events[size_t(e)].GeneralID)) << row;
        EXPECT_EQ(sheet_.value(row, 2).toString(), QString::number(e));
        EXPECT_EQ(sheet_.value(row, 4).toString(), QStringLiteral("2026/12/10 09:00:%1").arg(e, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(sheet_.value(row, 6).toString(), QString::number(100 + e));
    }
    EXPECT_FALSE(sheet_.value(QStringLiteral("A23")).isValid());
    EXPECT_FALSE(sheet_.value(QStringLiteral("G16")).isValid());

    // Nothing at all without events.
    Workbook book;
    Worksheet& s = book.addSheet(QStringLiteral("Sheet2"));
    // The trips still carry counts and index ranges from the list above, while this list has just
    // its placeholder. The empty list must be noticed before those ranges are used as indexes.
    WriteReportEvents(s, places, trips, std::vector<ReportEvent>(1), 0, 0);
    EXPECT_FALSE(s.usedRange().isValid());
}

TEST_F(ReportSheetTest, TwoDriversShowTheTripsEventsOnce)
{
    // Rows in driver order; the trip's events are counted on its first row (driver 10).
    auto trips = Rows({Trip(1, 10), Trip(1, 11)});
    const auto events = Events({{1, 1}, {1, 2}});
    CountEvents(trips, events);
    const PlaceList places{PlaceData{}};
    WriteReportSheet2(sheet_, trips, Comments(), 0);
    WriteReportEvents(sheet_, places, trips, events, 0, 0);
    // The second driver's row shows 0, and the list below the two blocks holds both events once,
    // on rows 11 and 12.
    EXPECT_EQ(Text(sheet_, QStringLiteral("AE2")), QStringLiteral("2"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("AE7")), QStringLiteral("0"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("B11")), QStringLiteral("1"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("B12")), QStringLiteral("2"));
    EXPECT_FALSE(sheet_.value(QStringLiteral("A13")).isValid());
}

TEST_F(ReportSheetTest, DriverFilterListsItsEventsAndClearsTheRest)
{
    auto trips = Rows({Trip(1, 10), Trip(2, 11), Trip(3, 11)});
    const auto events = Events({{1, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}, {2, 6}, {3, 7}, {3, 8}, {3, 9}, {3, 10}});
    CountEvents(trips, events);
    const PlaceList places{PlaceData{}};
    // Leftovers of an earlier driver in the range.
    for (int r = 1; r <= 30; ++r)
        sheet_.setValue(r, 1, QStringLiteral("old"));

    // Driver 10 after one block: its three events from row 6, the other seven rows cleared.
    WriteReportEvents(sheet_, places, trips, events, 10, 1);
    for (int e = 1; e <= 3; ++e)
        EXPECT_EQ(sheet_.value(5 + e, 2).toString(), QString::number(e));
    // The range cleared is as long as the full event list, ten rows from row 6 to row 15. Driver
    // 10 fills three of them; the "old" texts just outside, on rows 5 and 16, must survive.
    for (int r = 9; r <= 15; ++r)
        EXPECT_FALSE(sheet_.value(r, 1).isValid()) << r;
    EXPECT_EQ(Text(sheet_, QStringLiteral("A16")), QStringLiteral("old"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("A5")), QStringLiteral("old"));

    // With the totals block the list starts one block lower.
    TheReportRun().IdealSpeedReport.WorstTotalFlg = true;
    WriteReportEvents(sheet_, places, trips, events, 11, 2);
    // The totals block and two trip blocks take 15 rows, so the list starts at row 16. Driver 11's
    // seven events end at row 22, and clearing runs on to row 25.
    EXPECT_EQ(Text(sheet_, QStringLiteral("B16")), QStringLiteral("4"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("B22")), QStringLiteral("10"));
    EXPECT_FALSE(sheet_.value(QStringLiteral("A23")).isValid());
    EXPECT_FALSE(sheet_.value(QStringLiteral("A25")).isValid());
}

TEST_F(ReportSheetTest, SuddenAccelerationIsNamedByItsPosition)
{
    // The radius bounds the search for a place by position, so the test fixes it rather than
    // relying on the configured value. TearDown restores it.
    TheConfig().MapConfig.Radius = 100;
    PlaceData depot;
    depot.ID = 1;
    depot.Name = QStringLiteral("本社車庫");
    depot.Latitude = 2100000;
    depot.Longitude = 8100000;
    PlaceData customer;
    customer.ID = 2;
    customer.Name = QStringLiteral("得意先");
    customer.Latitude = 2110000;
    customer.Longitude = 8110000;
    const PlaceList places{PlaceData{}, depot, customer};

    auto trips = Rows({Trip(1, 10)});
    // Codes 66 and 65 take the place name from the coordinates, while code 10 takes it from
    // PlaceID. Position and PlaceID disagree on purpose, so each name shows which of the two was
    // used.
    auto events = Events({{1, 66}, {1, 65}, {1, 10}});
    for (size_t e = 1; e < events.size(); ++e) {
        events[e].PlaceID = 1;   // filed under the depot, but happened at the customer
        events[e].Latitude = customer.Latitude;
        events[e].Longitude = customer.Longitude;
    }
    CountEvents(trips, events);
    WriteReportEvents(sheet_, places, trips, events, 0, 0);
    EXPECT_EQ(Text(sheet_, QStringLiteral("E6")), QStringLiteral("得意先"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("E7")), QStringLiteral("得意先"));
    EXPECT_EQ(Text(sheet_, QStringLiteral("E8")), QStringLiteral("本社車庫"));
    // The cell only has to be filled; its exact text is not fixed by this test.
    EXPECT_FALSE(Text(sheet_, QStringLiteral("C6")).isEmpty());
}

} // namespace
