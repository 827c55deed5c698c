// The graph rows of the daily report's graph sheet and the pictures they name: blocks per
// sample set, spans and page hours, the coach and ideal-speed variants, and the clean-up of
// the graph folder.
#include "reports/daily/ReportGraphOutput.h"

#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "reports/daily/ReportDivergenceGraphs.h"
#include "reports/daily/ReportGraphFrame.h"
#include "reports/daily/ReportSpeedGraphs.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace DailyReport;

namespace {

QDateTime At(int day, int h, int m, int s = 0) { return QDateTime(QDate(2026, 12, day), QTime(h, m, s)); }

// A set as the reader gives it: element 0 the placeholder, then one sample per second.
ReportSampleSet MakeSet(qint32 generalId, qint32 driverId, const QDateTime& start, int seconds, int speed)
{
    ReportSampleSet set;
    set.GeneralID = generalId;
    set.DriverID = driverId;
    set.RecStart = start;
    set.RecEnd = start.addSecs(seconds - 1);
    set.Speed.assign(std::size_t(seconds) + 1, quint8(speed));
    set.Speed[0] = 0;
    set.IdealSpeed.assign(set.Speed.size(), speed / 2.0);
    set.Direction.assign(set.Speed.size(), 900);
    return set;
}

ReportTrip Trip(qint32 id, qint32 maxSpeed)
{
    ReportTrip t;
    t.ID = id;
    t.MaxSpeed = maxSpeed;
    return t;
}

DivergenceEpisode Episode(const QDateTime& windowStart, int peakAfter, int diff, int peakSpeed, const QString& address = {})
{
    DivergenceEpisode e;
    e.GraphStart = windowStart;
    e.PeakTime = windowStart.addSecs(peakAfter);
    e.PeakDiff = diff;
    e.PeakSpeed = peakSpeed;
    e.PeakAddress = address;
    return e;
}

class GraphOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        qputenv("ZZ_SETTINGS_DIR", dir_.path().toUtf8());
        TheConfig().SettingsLocation = {};
        ASSERT_TRUE(InitSettingsLocation());
        SetCommonAppDataFolder(dir_.path());
        saved_ = TheReportRun();
        TheReportRun() = ReportRunState{};
        sets_.resize(1);
    }
    void TearDown() override
    {
        TheReportRun() = saved_;
        SetCommonAppDataFolder(QString());
        qunsetenv("ZZ_SETTINGS_DIR");
        TheConfig().SettingsLocation = {};
    }
    QString folder() const { return GetReportGraphFolder(); }
    QString file(int set, int n) const { return QStringLiteral("%1/Speed%2_%3.bmp").arg(folder()).arg(set).arg(n); }
    QStringList pictures() const
    {
        QStringList l = QDir(folder()).entryList(QDir::Files, QDir::Name);
        return l;
    }
    // Columns A..L of a row as text ("" for an empty cell).
    QStringList row(int r) const
    {
        QStringList cells;
        for (int c = 1; c <= 12; ++c)
            cells << sheet_.value(r, c).toString();
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        return cells;
    }

    QTemporaryDir dir_;
    ReportRunState saved_;
    Workbook book_;
    Worksheet& sheet_ = book_.addSheet(QStringLiteral("Sheet3"));
    QImage surface_;
    std::vector<ReportSampleSet> sets_;
};

TEST(GraphOutputSpans, CoachSpansTicksAndSpeedPageHours)
{
    struct Case { QDateTime start, end; int span, tick, hours; };
    const Case cases[] = {
        {At(1, 10, 3, 20), At(1, 10, 45, 50), 44, 10, 1},
        {At(1, 10, 0), At(2, 16, 0), 1440, 60, 24},           // 30 hours
        {At(1, 8, 40), At(1, 17, 0, 0), 502, 60, 9},
        {At(1, 8, 40), At(1, 17, 0, 5), 502, 60, 10},
        {At(1, 20, 0), At(2, 19, 59, 59), 1441, 60, 24},      // 23 hour boundaries and a part hour
        {At(1, 10, 0), At(1, 10, 17, 59), 19, 1, 1},
        {At(1, 10, 0), At(1, 10, 0), 2, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CoachSpanMinutes(c.start, c.end), c.span) << c.end.toString().toStdString();
        EXPECT_EQ(CoachTickMinutes(c.span), c.tick) << c.span;
        EXPECT_EQ(SpeedPageHours(c.start, c.end), c.hours) << c.end.toString().toStdString();
    }
    const std::pair<int, int> ticks[] = {{0, 1},    {20, 1},   {21, 10},  {120, 10}, {121, 20}, {240, 20},
                                         {241, 30}, {360, 30}, {361, 60}, {-1, 60}};
    for (const auto& [span, tick] : ticks)
        EXPECT_EQ(CoachTickMinutes(span), tick) << span;
}

TEST_F(GraphOutputTest, SpeedGraphBlocksSkipEmptySetsAndFollowTheReportKind)
{
    sets_.push_back(MakeSet(11, 201, At(1, 8, 40), 2 * 3600, 55));
    sets_.push_back(ReportSampleSet{});  // a row without pages
    sets_.push_back(MakeSet(13, 202, At(1, 9, 0), 3600, 40));
    sheet_.setValue(11, 4, QStringLiteral("kept"));

    OutputSpeedGraphs(sheet_, surface_, sets_, 0, 0);
    // 08:40 to 10:39:59: three page hours; 09:00 to 09:59:59: one hour.
    EXPECT_EQ(row(1), (QStringList{"", "", "", "1", "3", folder() + "/Speed1_"}));
    EXPECT_EQ(row(11), (QStringList{"", "", "", "kept"}));
    EXPECT_EQ(row(21), (QStringList{"", "", "", "1", "1", folder() + "/Speed3_"}));
    EXPECT_EQ(pictures(), (QStringList{"Speed1_1.bmp", "Speed3_1.bmp"}));
    EXPECT_EQ(surface_.height(), GraphTwipsToPixels(kSpeedGraphHeightTwips));

    // The picture holds the speed line where the page's coordinates put it (55 km/h at 09:00,
    // a third of the way along a three-hour page from 08:00).
    const QImage pic(file(1, 1));
    ASSERT_FALSE(pic.isNull());
    EXPECT_EQ(pic.width(), GraphTwipsToPixels(kGraphWidthTwips));
    ReportGraphSurface probe(surface_, kSpeedGraphUserHeight);
    SpeedPageGraph page(probe, SpeedGraphStyle{});
    const QPointF at = probe.toPixel(kGraphLeft + 3600 * SpeedPageGraph::UnitsPerSecond(3), page.y(55));
    bool ink = false;
    for (int dy = -3; dy <= 3 && !ink; ++dy)
        for (int dx = -3; dx <= 3 && !ink; ++dx)
            ink = qGray(pic.pixel(int(at.x()) + dx, int(at.y()) + dy)) < 100;
    EXPECT_TRUE(ink) << at.x() << "," << at.y();

    // Report kind 1: blocks start one row lower; a driver filter keeps the set's own number.
    Workbook other;
    Worksheet& kind1 = other.addSheet(QStringLiteral("Sheet3"));
    OutputSpeedGraphs(kind1, surface_, sets_, 1, 202);
    EXPECT_EQ(kind1.value(2, 6).toString(), folder() + "/Speed3_");
    EXPECT_FALSE(kind1.value(1, 4).isValid());
    EXPECT_FALSE(kind1.value(12, 4).isValid());
}

TEST_F(GraphOutputTest, TwoDayTripGivesDayPagesAndLateSetsKeepTheirNumber)
{
    for (int i = 1; i <= 11; ++i)
        sets_.push_back(ReportSampleSet{});
    // 22:30 on the 1st to 01:10 on the 3rd: 24-hour pages from 22:00, two of them.
    sets_.push_back(MakeSet(12, 201, At(1, 22, 30), 26 * 3600 + 40 * 60 + 1, 50));
    OutputSpeedGraphs(sheet_, surface_, sets_, 0, 0);
    EXPECT_EQ(row(111), (QStringList{"", "", "", "2", "24", folder() + "/Speed12_"}));
    EXPECT_EQ(pictures(), (QStringList{"Speed12_1.bmp", "Speed12_2.bmp"}));

    // With the driver totals first, the first set's block is the second one.
    Workbook other;
    Worksheet& totals = other.addSheet(QStringLiteral("Sheet3"));
    std::vector<ReportSampleSet> one{ReportSampleSet{}, MakeSet(1, 201, At(1, 8, 0), 600, 30)};
    TheReportRun().IdealSpeedReport.WorstTotalFlg = true;
    OutputSpeedGraphs(totals, surface_, one, 0, 0);
    EXPECT_EQ(totals.value(11, 4).toInt(), 1);
    OutputSpeedGraphs(totals, surface_, one, 1, 0);
    EXPECT_EQ(totals.value(12, 4).toInt(), 1);
    EXPECT_FALSE(totals.value(1, 4).isValid());
}

TEST_F(GraphOutputTest, CoachGraphsNeedTheTripsTopSpeed)
{
    std::vector<ReportTrip> trips{ReportTrip{}, Trip(21, 0), Trip(22, 87), Trip(23, 87)};
    sets_.push_back(MakeSet(21, 201, At(1, 9, 0), 600, 50));           // MaxSpeed 0: no block
    ReportSampleSet coach = MakeSet(22, 201, At(1, 10, 3, 20), 2551, 80);  // to 10:45:50
    for (std::size_t i = 1000; i <= 1100; ++i)
        coach.Direction[i] = 10900;  // no fix
    sets_.push_back(coach);
    sets_.push_back(MakeSet(99, 201, At(1, 11, 0), 600, 50));          // no trip row
    sets_.push_back(ReportSampleSet{});
    sets_.back().GeneralID = 23;                                       // a block, no samples
    sets_.push_back(MakeSet(23, 201, At(1, 12, 0), 600, 50));

    OutputCoachGraphs(sheet_, surface_, trips, sets_, 0, 0);
    EXPECT_EQ(row(1), (QStringList{"", "", "", "1", "44", folder() + "/Speed2_"}));
    EXPECT_TRUE(row(11).isEmpty());
    EXPECT_EQ(row(21), (QStringList{"", "", "", "1", "11", folder() + "/Speed5_"}));
    EXPECT_EQ(pictures(), (QStringList{"Speed2_1.bmp", "Speed5_1.bmp"}));
    EXPECT_EQ(surface_.height(), GraphTwipsToPixels(kTallGraphHeightTwips));

    // 87 km/h: nine grid lines, 80 km/h on the second; the stretch without fix on the zero line.
    const QImage pic(file(2, 1));
    ASSERT_FALSE(pic.isNull());
    ReportGraphSurface probe(surface_, kCoachGraphUserHeight);
    const auto colourNear = [&](double x, double y, QRgb colour) {
        const QPointF p = probe.toPixel(x, y);
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (pic.valid(int(p.x()) + dx, int(p.y()) + dy) &&
                    (pic.pixel(int(p.x()) + dx, int(p.y()) + dy) & 0xFFFFFF) == (colour & 0xFFFFFF))
                    return true;
        return false;
    };
    EXPECT_EQ(CoachGraph::Steps(87), 9);
    EXPECT_TRUE(colourNear(CoachGraph::X(300, 44), CoachGraph::Y(80, 9), qRgb(255, 0, 0)));
    EXPECT_TRUE(colourNear(CoachGraph::X(1050, 44), CoachGraph::Y(0, 9), qRgb(0, 128, 0)));
    EXPECT_FALSE(colourNear(CoachGraph::X(1050, 44), CoachGraph::Y(80, 9), qRgb(255, 0, 0)));
}

TEST_F(GraphOutputTest, IdealSpeedBatchRowsCarryTheDescriptorAndEpisodes)
{
    IdealSpeedReportSettings& ideal = TheReportRun().IdealSpeedReport;
    ideal.IdealSpeedReportMode = true;
    ideal.IdealGraphWanted = true;
    ideal.GraphChoice = 2;
    ideal.KairiHabaLow = 30;
    ideal.KairiHabaHigh = 50;
    ideal.Scale = 1;
    TheReportRun().ReportTruckID = 7;
    EXPECT_EQ(ReportGraphDescriptor(ideal), QStringLiteral("2,0,30-50"));

    ReportSampleSet two = MakeSet(1, 201, At(1, 14, 0), 3600, 60);
    two.TruckID = 7;
    two.EpisodeCount = 2;
    two.Episodes = {DivergenceEpisode{}, Episode(At(1, 14, 5), 30, 40, 95), Episode(At(1, 14, 20), 30, 35, 62)};
    ReportSampleSet none = MakeSet(2, 201, At(1, 16, 0), 600, 60);
    none.TruckID = 7;
    ReportSampleSet otherTruck = MakeSet(3, 201, At(1, 17, 0), 600, 60);
    otherTruck.TruckID = 8;
    sets_ = {ReportSampleSet{}, two, otherTruck, none};

    OutputSpeedGraphs(sheet_, surface_, sets_, 0, 0);
    EXPECT_EQ(row(1), (QStringList{"", "", "", "2", "1", folder() + "/Speed1_", "2,0,30-50",
                                   "2026/12/01 14:05:00", "2026/12/01 14:20:00"}));
    EXPECT_TRUE(ideal.GraphPrinted);
    // The set without episodes: only F and G.
    EXPECT_EQ(row(11), (QStringList{"", "", "", "", "", folder() + "/Speed3_", "2,0,30-50"}));
    EXPECT_FALSE(QFileInfo::exists(file(3, 1)));
    EXPECT_FALSE(QFileInfo::exists(file(2, 1)));

    // GraphChoice 3: the speed page is file 1, the close-up file 2; without episodes the page
    // alone (D = 1). With addresses the episode cell carries the peak's place.
    ideal.GraphChoice = 3;
    ideal.Address = true;
    ideal.GraphPrinted = false;
    two.EpisodeCount = 1;
    two.Episodes.resize(2);
    two.Episodes[1].PeakAddress = QStringLiteral("東京都港区");
    sets_ = {ReportSampleSet{}, two, none};
    Workbook other;
    Worksheet& both = other.addSheet(QStringLiteral("Sheet3"));
    OutputSpeedGraphs(both, surface_, sets_, 0, 0);
    EXPECT_EQ(both.value(1, 4).toInt(), 2);
    EXPECT_EQ(both.value(1, 7).toString(), QStringLiteral("3,0,30-50"));
    EXPECT_EQ(both.value(1, 8).toString(), QStringLiteral("2026/12/01 14:05:00,東京都港区"));
    EXPECT_EQ(both.value(11, 4).toInt(), 1);
    EXPECT_FALSE(ideal.GraphPrinted);
    const QImage page(file(1, 1));
    const QImage closeUp(file(1, 2));
    EXPECT_EQ(page.height(), GraphTwipsToPixels(kSpeedGraphHeightTwips));
    EXPECT_EQ(closeUp.height(), GraphTwipsToPixels(kTallGraphHeightTwips));
}

TEST_F(GraphOutputTest, KeptPicturesStandForTheirFilesOnlyAsWritten)
{
    const auto rgb = [](const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); };
    sets_.push_back(MakeSet(11, 201, At(1, 8, 40), 2 * 3600, 55));
    sets_.push_back(MakeSet(12, 202, At(1, 9, 0), 3600, 40));
    OutputSpeedGraphs(sheet_, surface_, sets_, 0, 0);
    ASSERT_EQ(pictures(), (QStringList{"Speed1_1.bmp", "Speed2_1.bmp"}));
    // The pictures kept are the bitmaps as written, each its own.
    const QImage first = GraphPicture(file(1, 1)), second = GraphPicture(file(2, 1));
    EXPECT_EQ(rgb(first), rgb(QImage(file(1, 1))));
    EXPECT_EQ(rgb(second), rgb(QImage(file(2, 1))));
    EXPECT_NE(rgb(first), rgb(second));
    // The bitmap is the file the general image writer makes, byte for byte.
    QByteArray expected;
    QBuffer buffer(&expected);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && first.save(&buffer, "BMP"));
    QFile written(file(1, 1));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll() == expected);

    // Another report on the same surface and pooled memory redraws set 1 only: set 2's picture
    // stays as it was.
    const QImage secondBefore = second.copy();
    std::vector<ReportSampleSet> again(2);
    again[1] = MakeSet(21, 201, At(2, 6, 0), 3600, 90);
    surface_ = QImage();
    OutputSpeedGraphs(sheet_, surface_, again, 0, 0);
    EXPECT_EQ(rgb(GraphPicture(file(1, 1))), rgb(QImage(file(1, 1))));
    EXPECT_NE(rgb(GraphPicture(file(1, 1))), rgb(first));
    EXPECT_EQ(rgb(GraphPicture(file(2, 1))), rgb(secondBefore));

    // A file written again by someone else is read, not the picture kept for it.
    QImage blue(first.size(), QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(file(2, 1), "BMP"));
    EXPECT_EQ(GraphPicture(file(2, 1)).pixelColor(10, 10), QColor(Qt::blue));
    // With the files gone, nothing is given.
    DeleteReportGraphs();
    EXPECT_TRUE(GraphPicture(file(1, 1)).isNull());
}

TEST_F(GraphOutputTest, BitmapsWrittenWhileLaterGraphsAreDrawnAreCompleteAndEachTheirOwn)
{
    // More graphs than helpers writing their bitmaps, each at its own speed: once the call
    // returns, every file is whole, is its kept picture, and no picture was drawn over while
    // its file was still being written.
    constexpr int kSets = 9;
    for (int k = 1; k <= kSets; ++k)
        sets_.push_back(MakeSet(100 + k, 201, At(1, 8, 0), 3600, 10 + 12 * k));
    OutputSpeedGraphs(sheet_, surface_, sets_, 0, 0);
    ASSERT_EQ(pictures().size(), kSets);
    QList<QByteArray> files;
    for (int k = 1; k <= kSets; ++k) {
        QFile written(file(k, 1));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << k;
        files << written.readAll();
        QByteArray expected;
        QBuffer buffer(&expected);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && GraphPicture(file(k, 1)).save(&buffer, "BMP"));
        EXPECT_TRUE(files.last() == expected) << k;
        for (int j = 0; j + 1 < files.size(); ++j)
            EXPECT_FALSE(files[j] == files.last()) << j + 1 << " and " << k;
    }
}

TEST_F(GraphOutputTest, DeleteReportGraphsTakesBitmapsOfAnyCaseOnly)
{
    DeleteReportGraphs();  // no folder yet: nothing happens
    ASSERT_TRUE(QDir().mkpath(folder()));
    EXPECT_EQ(folder(), QDir(dir_.path()).filePath(QStringLiteral("QUORBA/Gavrel")));
    for (const char* name : {"Speed1_1.bmp", "Speed2_1.BMP", "old.Bmp", "keep.txt", "bmp"}) {
        QFile f(folder() + "/" + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFile::setPermissions(folder() + "/old.Bmp", QFileDevice::ReadOwner);
    DeleteReportGraphs();
    EXPECT_EQ(pictures(), (QStringList{"bmp", "keep.txt"}));
}

} // namespace
