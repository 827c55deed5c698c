// Coach graph and speed graph pages: pixels of the saved bitmaps at the positions the graph's
// user coordinates give, the page breaks and the files, and the failures.
#include "reports/daily/ReportSpeedGraphs.h"
#include "reports/daily/ReportDivergenceGraphs.h"

#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "reports/daily/ReportRunState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace DailyReport;

namespace {

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kBlue(0, 96, 192);
const QColor kBlack(0, 0, 0);

// A saved picture read back, addressed in the graph's user units.
struct Picture {
    QImage image;
    double userHeight = 0;

    Picture(const QString& path, double height) : image(path), userHeight(height) {}
    bool valid() const { return !image.isNull(); }
    QPoint pixel(double x, double y) const
    {
        return {static_cast<int>(std::lround(x * image.width() / kGraphUserWidth)),
                static_cast<int>(std::lround(y * image.height() / userHeight))};
    }
    // Any pixel within r pixels of the point matching the test.
    bool anyNear(double x, double y, const std::function<bool(QRgb)>& test, int r = 3) const
    {
        const QPoint c = pixel(x, y);
        for (int py = c.y() - r; py <= c.y() + r; ++py)
            for (int px = c.x() - r; px <= c.x() + r; ++px)
                if (image.valid(px, py) && test(image.pixel(px, py)))
                    return true;
        return false;
    }
    bool colourNear(double x, double y, const QColor& colour, int r = 3) const
    {
        return anyNear(x, y, [&](QRgb p) { return (p & 0xFFFFFF) == (colour.rgb() & 0xFFFFFF); }, r);
    }
    // Dotted lines have gaps of six dots: search along the line as well.
    bool darkNear(double x, double y, int r = 6) const
    {
        return anyNear(x, y, [](QRgb p) { return qGray(p) < 100; }, r);
    }
    // Any pixel of the colour inside the user rectangle.
    bool colourIn(double x1, double y1, double x2, double y2, const QColor& colour) const
    {
        return anyIn(x1, y1, x2, y2, [&](QRgb p) { return (p & 0xFFFFFF) == (colour.rgb() & 0xFFFFFF); });
    }
    bool anyIn(double x1, double y1, double x2, double y2, const std::function<bool(QRgb)>& test) const
    {
        const QPoint a = pixel(x1, y1);
        const QPoint b = pixel(x2, y2);
        for (int py = a.y(); py <= b.y(); ++py)
            for (int px = a.x(); px <= b.x(); ++px)
                if (image.valid(px, py) && test(image.pixel(px, py)))
                    return true;
        return false;
    }
    bool inkIn(double x1, double y1, double x2, double y2) const
    {
        return anyIn(x1, y1, x2, y2, [](QRgb p) { return (p & 0xFFFFFF) != 0xFFFFFF; });
    }
};

ReportSampleSet MakeSet(const QDateTime& start, int seconds, int speed, double ideal = 0)
{
    ReportSampleSet set;
    set.GeneralID = 1;
    set.RecStart = start;
    set.RecEnd = start.addSecs(seconds - 1);
    // Element 0 is the placeholder the report's sets keep; sample i is element i.
    set.Speed.assign(static_cast<std::size_t>(seconds) + 1, static_cast<quint8>(speed));
    set.IdealSpeed.assign(static_cast<std::size_t>(seconds) + 1, ideal);
    set.Direction.assign(static_cast<std::size_t>(seconds) + 1, 900);
    set.Speed[0] = 0;
    set.IdealSpeed[0] = 0;
    set.Direction[0] = 0;
    return set;
}

void SetNoFix(ReportSampleSet& set, int first, int last)
{
    for (int i = first; i <= last; ++i)
        set.Direction[static_cast<std::size_t>(i)] = 10000 + 900;
}

QDateTime At(int day, int h, int m, int s = 0) { return QDateTime(QDate(2026, 12, day), QTime(h, m, s)); }

class ReportGraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        qputenv("ZZ_SETTINGS_DIR", dir_.path().toUtf8());
        TheConfig().SettingsLocation = {};
        ASSERT_TRUE(InitSettingsLocation());
        savedBike_ = TheReportRun().BikeSheetMarker;
        savedChoice_ = TheReportRun().IdealSpeedReport.GraphChoice;
        TheReportRun().BikeSheetMarker = false;
        prefix_ = dir_.filePath(QStringLiteral("Speed1_"));
    }
    void TearDown() override
    {
        TheReportRun().BikeSheetMarker = savedBike_;
        TheReportRun().IdealSpeedReport.GraphChoice = savedChoice_;
        qunsetenv("ZZ_SETTINGS_DIR");
        TheConfig().SettingsLocation = {};
    }
    QString file(int n) const { return prefix_ + QString::number(n) + QStringLiteral(".bmp"); }
    int bmpCount() const { return QDir(dir_.path()).entryList({QStringLiteral("*.bmp")}, QDir::Files).size(); }

    QTemporaryDir dir_;
    QString prefix_;
    bool savedBike_ = false;
    qint16 savedChoice_ = 0;
};

TEST_F(ReportGraphTest, CoachGraphScalesTheGridToTheTopSpeedAndDrawsBothLines)
{
    QImage surface = NewReportGraphImage(kTallGraphHeightTwips);
    // 10:03:20 for 30 minutes at 80 km/h (ideal 40); no fix from sample 1000 to 1100.
    ReportSampleSet set = MakeSet(At(1, 10, 3, 20), 1800, 80, 40);
    SetNoFix(set, 1000, 1100);
    ASSERT_EQ(DrawCoachGraph(surface, prefix_, set, 60, 87, 10), 1);
    // The surface is left cleared.
    EXPECT_EQ(surface.pixel(surface.width() / 2, surface.height() / 2) & 0xFFFFFF, 0xFFFFFFu);

    const Picture pic(file(1), kCoachGraphUserHeight);
    ASSERT_TRUE(pic.valid());
    EXPECT_EQ(pic.image.width(), GraphTwipsToPixels(kGraphWidthTwips));
    EXPECT_EQ(CoachGraph::Steps(87), 9);
    // Nine grid lines 280 / 9 apart right of the data; 80 km/h lies on line 2, the one labelled 80.
    for (int i = 1; i <= 9; ++i)
        EXPECT_TRUE(pic.darkNear(70000, 20 + (i - 1) * 280.0 / 9)) << "grid line " << i;
    EXPECT_NEAR(CoachGraph::Y(80, 9), 20 + 280.0 / 9, 1e-9);
    EXPECT_NEAR(CoachGraph::Y(0, 9), 300, 1e-9);
    const double line80 = 20 + 280.0 / 9;
    const double labelHeight = 11 * 1.0;  // rough: a label sits just above its line
    EXPECT_TRUE(pic.inkIn(1500, line80 - 3 * labelHeight, 2700, line80 + 5)) << "label 80";
    EXPECT_FALSE(pic.inkIn(2750, line80 - 8, 2900, line80 - 4)) << "labels end at 2700";

    // The lines: actual on the 80 line, ideal on 40; the window starts a minute before RecStart.
    EXPECT_NEAR(CoachGraph::X(1, 60), 3000 + 60 * 24, 1e-9);
    EXPECT_TRUE(pic.colourNear(CoachGraph::X(300, 60), line80, kRed));
    EXPECT_TRUE(pic.colourNear(CoachGraph::X(300, 60), CoachGraph::Y(40, 9), kGreen));
    EXPECT_FALSE(pic.colourIn(3100, 0, CoachGraph::X(1, 60) - 100, 299, kRed)) << "nothing before the trip";

    // Without fix: both lines along the zero line (ideal drawn last), none at their speeds, and
    // no stroke joining the stretch to its neighbours.
    const double mid = CoachGraph::X(1050, 60);
    EXPECT_TRUE(pic.colourNear(mid, 300, kGreen));
    EXPECT_FALSE(pic.colourNear(mid, line80, kRed));
    EXPECT_FALSE(pic.colourIn(CoachGraph::X(999, 60), line80 + 8, CoachGraph::X(1001, 60), 290, kRed));
    EXPECT_FALSE(pic.colourIn(CoachGraph::X(1100, 60), line80 + 8, CoachGraph::X(1102, 60), 290, kRed));

    // Time lines every 10 minutes from 10:13:20 (samples 601 and 1201), labelled below the box.
    for (int sample : {601, 1201}) {
        const double x = CoachGraph::X(sample, 60);
        EXPECT_TRUE(pic.darkNear(x, 150)) << sample;
        EXPECT_TRUE(pic.inkIn(x - 800, 303, x + 800, 318)) << "label of " << sample;
    }
    EXPECT_FALSE(pic.darkNear(CoachGraph::X(301, 60), 150)) << "no line at 10:08:20";
    EXPECT_FALSE(pic.inkIn(CoachGraph::X(301, 60) - 800, 303, CoachGraph::X(301, 60) + 800, 318));
}

TEST_F(ReportGraphTest, CoachGraphEdgeCases)
{
    QImage surface = NewReportGraphImage(kTallGraphHeightTwips);
    EXPECT_EQ(CoachGraph::Steps(150), 15);
    EXPECT_NEAR(CoachGraph::Y(150, 15), 20, 1e-9);

    // Standing still with a fix: nothing red, but the picture is saved.
    ReportSampleSet still = MakeSet(At(1, 10, 0), 600, 0, 0);
    ASSERT_EQ(DrawCoachGraph(surface, prefix_, still, 60, 87, 10), 1);
    const Picture pic(file(1), kCoachGraphUserHeight);
    EXPECT_FALSE(pic.colourIn(0, 0, kGraphUserWidth - 1, 319, kRed));

    // Each sample with a fix next to one without: nothing counts as drawn, no file.
    QFile::remove(file(1));
    ReportSampleSet alternating = MakeSet(At(1, 10, 0), 10, 50, 50);
    for (std::size_t i = 2; i < alternating.Direction.size(); i += 2)
        alternating.Direction[i] = 10001;
    EXPECT_EQ(DrawCoachGraph(surface, prefix_, alternating, 60, 87, 10), 0);
    EXPECT_EQ(bmpCount(), 0);

    // Failures: no samples, a folder that does not exist.
    EXPECT_EQ(DrawCoachGraph(surface, prefix_, ReportSampleSet{}, 60, 87, 10), 0);
    ReportSampleSet moving = MakeSet(At(1, 10, 0), 60, 50, 50);
    EXPECT_EQ(DrawCoachGraph(surface, dir_.filePath(QStringLiteral("missing/Speed1_")), moving, 60, 87, 10), 0);
    EXPECT_EQ(surface.pixel(10, 10) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(ReportGraphTest, TwoHourPageDrawsEverySampleWithMinorLinesEveryFiveMinutes)
{
    QImage surface = NewReportGraphImage(kSpeedGraphHeightTwips);
    ReportSampleSet set = MakeSet(At(1, 8, 40), 1800, 90);
    ASSERT_EQ(DrawSpeedGraph(surface, prefix_, set, 2), 1);
    const Picture pic(file(1), kSpeedGraphUserHeight);
    ASSERT_TRUE(pic.valid());
    EXPECT_EQ(pic.image.height(), GraphTwipsToPixels(kSpeedGraphHeightTwips));

    // Hour lines at 3000 and 46200; 11 minor lines 3600 apart in each hour; none above y = 20.
    for (int hour = 0; hour < 2; ++hour) {
        const double x = 3000 + hour * 43200;
        EXPECT_TRUE(pic.darkNear(x, 10)) << "hour line " << hour;
        for (int k = 1; k <= 11; ++k)
            EXPECT_TRUE(pic.darkNear(x + k * 3600, 100)) << hour << " minor " << k;
        EXPECT_FALSE(pic.darkNear(x + 3600, 8, 2)) << "minor lines start at the top grid line";
    }
    // Hour labels 8 and 9 centred in their hours above the top grid line.
    EXPECT_TRUE(pic.inkIn(3000 + 21600 - 600, 5, 3000 + 21600 + 600, 19));
    EXPECT_TRUE(pic.inkIn(46200 + 21600 - 600, 5, 46200 + 21600 + 600, 19));

    // The line starts 40 minutes right of x = 3000 (12 units a second) at y = 160 - 90.
    const double first = 3000 + 2400 * 12;
    EXPECT_TRUE(pic.colourNear(first + 1200, 70, kBlack));
    EXPECT_FALSE(pic.colourNear(first - 1200, 70, kBlack));
    EXPECT_TRUE(pic.colourNear(first + 1799 * 12 - 200, 70, kBlack));
    EXPECT_FALSE(pic.colourNear(first + 1800 * 12 + 800, 70, kBlack));
}

TEST_F(ReportGraphTest, PagesBreakAtWholePageEnds)
{
    QImage surface = NewReportGraphImage(kSpeedGraphHeightTwips);
    struct Case {
        const char* name;
        QDateTime start;
        int seconds;
        int pageHours;
        int files;
    };
    const Case cases[] = {
        {"9 hours from 08:40 to 17:30: 08-17, 17-02", At(1, 8, 40), 8 * 3600 + 3000, 9, 2},
        {"10 hours: one page", At(1, 8, 40), 8 * 3600 + 3000, 10, 1},
        {"two days on 24-hour pages", At(1, 8, 40), 25 * 3600 + 1200, 24, 2},
        {"ends exactly at the page end", At(1, 8, 0), 2 * 3600, 2, 1},
    };
    for (const Case& c : cases) {
        for (const QString& name : QDir(dir_.path()).entryList({QStringLiteral("*.bmp")}, QDir::Files))
            QFile::remove(dir_.filePath(name));
        ReportSampleSet set = MakeSet(c.start, c.seconds, 70);
        EXPECT_EQ(DrawSpeedGraph(surface, prefix_, set, c.pageHours), c.files) << c.name;
        EXPECT_EQ(bmpCount(), c.files) << c.name;
    }

    // The second 24-hour page starts at the next day's 08:00 with its hour label 8, the line
    // continuing from x = 3000 to 10:00.
    ReportSampleSet twoDays = MakeSet(At(1, 8, 40), 25 * 3600 + 1200, 70);
    ASSERT_EQ(DrawSpeedGraph(surface, prefix_, twoDays, 24), 2);
    const Picture second(file(2), kSpeedGraphUserHeight);
    const double u = 1.0;  // 86400 / 86400
    EXPECT_TRUE(second.colourNear(3000 + 1800 * u, 90, kBlack));
    EXPECT_TRUE(second.colourNear(3000 + 7000 * u, 90, kBlack));
    EXPECT_FALSE(second.colourNear(3000 + 7200 * u + 800, 90, kBlack));
    EXPECT_TRUE(second.inkIn(3000 + 1800 - 900, 5, 3000 + 1800 + 900, 19)) << "hour label";

    // A page whose end is reached is saved even with nothing drawn on it (no fix, one with a
    // fix after the other); the last page only when something was drawn.
    ReportSampleSet gaps = MakeSet(At(1, 8, 0), 2 * 3600 + 1800, 70);
    for (std::size_t i = 1; i < gaps.Direction.size(); i += 2)
        gaps.Direction[i] = 10001;
    for (const QString& name : QDir(dir_.path()).entryList({QStringLiteral("*.bmp")}, QDir::Files))
        QFile::remove(dir_.filePath(name));
    // Stride 1: every pair is mixed. Pages 1 and 2 are saved at their ends with nothing drawn;
    // page 3 opens with the page-end sample joined to itself, which counts as drawn.
    EXPECT_EQ(DrawSpeedGraph(surface, prefix_, gaps, 1), 3);
}

TEST_F(ReportGraphTest, SevenHourPagesAndTheBikeScaleAndTheColour)
{
    QImage surface = NewReportGraphImage(kSpeedGraphHeightTwips);
    EXPECT_EQ(SpeedPageGraph::HourWidth(7), 12342);
    EXPECT_NEAR(SpeedPageGraph::UnitsPerSecond(7) * 3600, 86400.0 / 7, 1e-9);
    ReportSampleSet set = MakeSet(At(1, 8, 0), 3600, 50);
    ASSERT_EQ(DrawSpeedGraph(surface, prefix_, set, 7), 1);
    {
        const Picture pic(file(1), kSpeedGraphUserHeight);
        EXPECT_TRUE(pic.darkNear(3000 + 12342, 10));
        EXPECT_TRUE(pic.darkNear(3000 + 12342 / 3, 100)) << "two minor lines an hour";
    }

    // Bike scale: six grid lines 140 / 6 apart, 60 km/h on the top line.
    TheReportRun().BikeSheetMarker = true;
    SpeedGraphStyle bike{true, Qt::black};
    QImage scratch = NewReportGraphImage(kSpeedGraphHeightTwips);
    ReportGraphSurface drawing(scratch, kSpeedGraphUserHeight);
    EXPECT_NEAR(SpeedPageGraph(drawing, bike).y(60), 20, 0.0001);
    ReportSampleSet bikeSet = MakeSet(At(1, 8, 0), 1800, 60);
    ASSERT_EQ(DrawSpeedGraph(surface, prefix_, bikeSet, 2), 1);
    {
        const Picture pic(file(1), kSpeedGraphUserHeight);
        for (int i = 1; i <= 6; ++i)
            EXPECT_TRUE(pic.darkNear(80000, 20 + (i - 1) * 140.0 / 6)) << "bike grid line " << i;
        EXPECT_FALSE(pic.darkNear(80000, 20 + 6 * 140.0 / 6 - 3, 2)) << "no seventh line";
        EXPECT_TRUE(pic.colourNear(3000 + 900 * 12, 20, kBlack));
    }
    TheReportRun().BikeSheetMarker = false;

    // "GrpColor" 1: the line and the km/h labels in blue; any other value black.
    ASSERT_TRUE(SaveIniSetting(QStringLiteral("Gavrel"), QStringLiteral("ReptSection"), QStringLiteral("GrpColor"), 1));
    ASSERT_EQ(DrawSpeedGraph(surface, prefix_, set, 2), 1);
    {
        const Picture pic(file(1), kSpeedGraphUserHeight);
        EXPECT_TRUE(pic.colourNear(3000 + 600 * 12, 110, kBlue));
        EXPECT_TRUE(pic.colourIn(0, 0, 2700, 160, kBlue)) << "labels";
    }
    ASSERT_TRUE(SaveIniSetting(QStringLiteral("Gavrel"), QStringLiteral("ReptSection"), QStringLiteral("GrpColor"),
                               QStringLiteral("x")));
    EXPECT_EQ(ReportSpeedLineColour(), QColor(Qt::black));

    // Failures: no samples, 0-hour pages, an unwritable file.
    EXPECT_EQ(DrawSpeedGraph(surface, prefix_, ReportSampleSet{}, 2), 0);
    EXPECT_EQ(DrawSpeedGraph(surface, prefix_, set, 0), 0);
    EXPECT_EQ(DrawSpeedGraph(surface, dir_.filePath(QStringLiteral("missing/Speed1_")), set, 2), 0);
}

DivergenceEpisode Episode(const QDateTime& windowStart, int peakAfter, int diff, int peakSpeed)
{
    DivergenceEpisode e;
    e.GraphStart = windowStart.addMSecs(400);  // cut to the whole second
    e.PeakTime = windowStart.addSecs(peakAfter);
    e.PeakDiff = diff;
    e.PeakSpeed = peakSpeed;
    return e;
}

void SetEpisodes(ReportSampleSet& set, const std::vector<DivergenceEpisode>& episodes)
{
    set.Episodes.assign(1, DivergenceEpisode{});
    set.Episodes.insert(set.Episodes.end(), episodes.begin(), episodes.end());
    set.EpisodeCount = static_cast<qint32>(episodes.size());
}

TEST_F(ReportGraphTest, DivergenceCloseUpsAtBothScales)
{
    QImage surface = NewReportGraphImage(kTallGraphHeightTwips);
    TheReportRun().IdealSpeedReport.GraphChoice = 2;
    struct Case {
        const char* name;
        int scale;
        int peakAfter;
        int peakSpeed;
        int gridLines;
        double gap;
        int timeLines;
        double spacing;
    };
    const Case cases[] = {
        {"95 at 1 minute: 0-140 km/h", 1, 30, 95, 7, 20, 6, 14400},
        {"62 at 5 minutes: 0-80 km/h", 5, 150, 62, 8, 17.5, 5, 17280},
    };
    for (const Case& c : cases) {
        // 14:00:00 for 20 minutes, actual 60, ideal 40; the window opens at 14:05:00.
        ReportSampleSet set = MakeSet(At(1, 14, 0), 1200, 60, 40);
        SetEpisodes(set, {Episode(At(1, 14, 5), c.peakAfter, 17, c.peakSpeed)});
        ASSERT_EQ(DrawDivergenceGraphs(surface, prefix_, set, c.scale), 1) << c.name;
        const Picture pic(file(1), kDivergenceGraphUserHeight);
        ASSERT_TRUE(pic.valid()) << c.name;
        EXPECT_EQ(DivergenceGraph::Spacing(c.scale), c.spacing) << c.name;

        for (int i = 1; i <= c.gridLines; ++i)
            EXPECT_TRUE(pic.darkNear(88000, 20 + (i - 1) * c.gap)) << c.name << " grid " << i;
        EXPECT_FALSE(pic.darkNear(88000, 20 + c.gridLines * c.gap - 4, 2)) << c.name << " one line too many";
        for (int j = 1; j <= c.timeLines; ++j) {
            const double x = 3000 + (j - 1) * c.spacing;
            EXPECT_TRUE(pic.darkNear(x, 100)) << c.name << " time line " << j;
            EXPECT_TRUE(pic.darkNear(x + c.spacing / 2, 100)) << c.name << " half line " << j;
            EXPECT_TRUE(pic.inkIn(x - 1500, 165, x + 1500, 178)) << c.name << " time label " << j;
        }
        // Data 20 units up: 0 km/h at 160; actual (green) and ideal (red) at their speeds.
        const double u = DivergenceGraph::UnitsPerSecond(c.scale);
        EXPECT_TRUE(pic.colourNear(3000 + 10 * u, DivergenceGraph::Y(60, c.peakSpeed), kGreen)) << c.name;
        EXPECT_TRUE(pic.colourNear(3000 + 10 * u, DivergenceGraph::Y(40, c.peakSpeed), kRed)) << c.name;
        // The peak marker: 46200 in both scales, red from 20 down to 160, its text to the right.
        const double peakX = 3000 + c.peakAfter * u;
        EXPECT_EQ(peakX, 46200) << c.name;
        EXPECT_TRUE(pic.colourNear(peakX, 140, kRed)) << c.name;
        EXPECT_TRUE(pic.colourNear(peakX, 25, kRed)) << c.name;
        EXPECT_FALSE(pic.colourNear(peakX - 5 * u, 140, kRed)) << c.name;
        EXPECT_TRUE(pic.colourIn(peakX + 150, 12, peakX + 20000, 19, kRed)) << c.name << " peak text";
        EXPECT_FALSE(pic.colourIn(peakX - 20000, 12, peakX - 300, 19, kRed)) << c.name;
    }
    EXPECT_NEAR(DivergenceGraph::Y(80, 62), 20, 1e-9);
    EXPECT_NEAR(DivergenceGraph::Y(140, 95), 20, 1e-9);
}

TEST_F(ReportGraphTest, DivergenceFilesGapsAndTheEndOfTheTrip)
{
    QImage surface = NewReportGraphImage(kTallGraphHeightTwips);
    ReportSampleSet set = MakeSet(At(1, 14, 0), 1200, 60, 40);
    SetEpisodes(set, {Episode(At(1, 14, 5), 30, 17, 95), Episode(At(1, 14, 10), 30, 12, 95)});

    // Numbered from 1, or from 2 behind the speed page.
    TheReportRun().IdealSpeedReport.GraphChoice = 2;
    EXPECT_EQ(DrawDivergenceGraphs(surface, prefix_, set, 1), 2);
    EXPECT_TRUE(QFileInfo::exists(file(1)));
    EXPECT_TRUE(QFileInfo::exists(file(2)));
    QFile::remove(file(1));
    QFile::remove(file(2));
    TheReportRun().IdealSpeedReport.GraphChoice = 3;
    EXPECT_EQ(DrawDivergenceGraphs(surface, prefix_, set, 1), 3);
    EXPECT_FALSE(QFileInfo::exists(file(1)));
    EXPECT_TRUE(QFileInfo::exists(file(3)));
    TheReportRun().IdealSpeedReport.GraphChoice = 2;

    // No fix from 14:05:10 to 14:05:20: both lines break, nothing along the zero line.
    ReportSampleSet gap = MakeSet(At(1, 14, 0), 1200, 60, 40);
    SetNoFix(gap, 311, 321);
    SetEpisodes(gap, {Episode(At(1, 14, 5), 30, 17, 95)});
    ASSERT_EQ(DrawDivergenceGraphs(surface, prefix_, gap, 1), 1);
    {
        const Picture pic(file(1), kDivergenceGraphUserHeight);
        const double x = 3000 + 15 * 1440;
        EXPECT_FALSE(pic.colourNear(x, DivergenceGraph::Y(60, 95), kGreen));
        EXPECT_FALSE(pic.colourNear(x, DivergenceGraph::Y(40, 95), kRed));
        EXPECT_FALSE(pic.colourIn(3000 + 9 * 1440, 155, 3000 + 22 * 1440, 165, kGreen));
        EXPECT_TRUE(pic.colourNear(3000 + 25 * 1440, DivergenceGraph::Y(60, 95), kGreen));
    }

    // The window reaches past the trip (14:05:00 + 20 s): the lines stop at the last sample.
    ReportSampleSet shortTrip = MakeSet(At(1, 14, 0), 321, 60, 40);
    SetEpisodes(shortTrip, {Episode(At(1, 14, 5), 10, 5, 95)});
    ASSERT_EQ(DrawDivergenceGraphs(surface, prefix_, shortTrip, 1), 1);
    {
        const Picture pic(file(1), kDivergenceGraphUserHeight);
        EXPECT_TRUE(pic.colourNear(3000 + 15 * 1440, DivergenceGraph::Y(60, 95), kGreen));
        EXPECT_FALSE(pic.colourNear(3000 + 30 * 1440, DivergenceGraph::Y(60, 95), kGreen));
    }

    // The samples end before the trip's end time on the first of two episodes: its picture is
    // saved as it stands, without the episode's samples drawn over again behind them.
    ReportSampleSet truncated = MakeSet(At(1, 14, 0), 321, 60, 40);
    truncated.RecEnd = At(1, 14, 10);
    SetEpisodes(truncated, {Episode(At(1, 14, 5), 10, 5, 95), Episode(At(1, 14, 5), 12, 6, 95)});
    ASSERT_EQ(DrawDivergenceGraphs(surface, prefix_, truncated, 1), 2);
    {
        const Picture pic(file(1), kDivergenceGraphUserHeight);
        EXPECT_FALSE(pic.colourNear(3000 + 40 * 1440, DivergenceGraph::Y(60, 95), kGreen));
    }

    // Nothing to draw, or nowhere to save it.
    ReportSampleSet none = MakeSet(At(1, 14, 0), 600, 60, 40);
    EXPECT_EQ(DrawDivergenceGraphs(surface, prefix_, none, 1), 0);
    EXPECT_EQ(DrawDivergenceGraphs(surface, dir_.filePath(QStringLiteral("missing/Speed1_")), set, 1), 0);
    EXPECT_EQ(surface.pixel(10, 10) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
