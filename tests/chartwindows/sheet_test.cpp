// The sheet drawer on hand-made day pages: where the walk over the samples starts, the clamped
// curves, the panels of the temperature sheets, the load-rate greens, the GPS-logger sheet and
// its gaps, and the header's drivers.
#include "chartwindows/ChartSheet.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <algorithm>

namespace {

// One trip of `pages` day pages, the first starting at `firstStart` (seconds of the day), each
// page filled to midnight with speed v, engine speed and fuel.
TripRecords HandTrip(int pages, int firstStart, quint8 speed = 50)
{
    TripRecords t;
    t.General.ID = 1;
    t.General.RegNumber = QStringLiteral("品川100あ1");
    t.General.StartTime = QDateTime(QDate(2023, 4, 1), QTime(0, 0).addSecs(firstStart));
    t.General.Drivers[0] = {201, 0, QString(), QStringLiteral("運転 太郎")};
    t.General.AccFlow = 70;
    for (int p = 1; p <= pages; ++p) {
        OpDataPage page;
        const int first = p == 1 ? firstStart : 0;
        page.PageStart = QDateTime(QDate(2023, 4, p), QTime(0, 0).addSecs(first));
        page.PageEnd = QDateTime(QDate(2023, 4, p), QTime(23, 59, 59));
        const size_t n = size_t(86400 - first);
        page.Speed.assign(n + 1, speed);
        page.Revolution.assign(n + 1, 100);
        page.AccFlow.assign(n + 1, 0);
        for (size_t i = 1; i <= n; ++i)
            page.AccFlow[i] = qint32(i);
        page.LoadRateStrip.assign(n + 1, 0);
        t.OpDataPages.push_back(std::move(page));
    }
    t.General.CurrentPage = 1;
    return t;
}

struct Drawn {
    std::vector<SheetText> Texts;
    std::vector<SheetCurve> Curves;
    std::vector<SheetTick> Ticks;
    const SheetCurve* curve(const QString& name) const
    {
        for (const SheetCurve& c : Curves)
            if (c.Name == name)
                return &c;
        return nullptr;
    }
    const SheetText* text(const QString& t) const
    {
        for (const SheetText& x : Texts)
            if (x.Text == t)
                return &x;
        return nullptr;
    }
};

Drawn DrawChart(const TripRecords& trip, int page, qint32 span, qint32 start, bool strips,
                const SheetOptions& options = {})
{
    QImage image(1400, 1000, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    ChartSheetDrawer drawer(painter, SheetSpace::ForDevice(image), trip, options);
    drawer.PrintChartPage(page, 500, span, start, strips);
    return {drawer.Texts(), drawer.Curves(), drawer.Ticks()};
}

Drawn DrawTemp(const TripRecords& trip, quint8 channels)
{
    QImage image(1400, 1000, QImage::Format_RGB32);
    QPainter painter(&image);
    ChartSheetDrawer drawer(painter, SheetSpace::ForDevice(image), trip, {});
    drawer.PrintTempPage(1, TempSheetRowHeight(channels), 86400, 0, channels);
    return {drawer.Texts(), drawer.Curves(), drawer.Ticks()};
}

TEST(SheetWalk, StepsOfTheTimeScalesAndWhereTheFirstSampleLies)
{
    const std::pair<qint32, qint32> steps[] = {{86400, 60}, {43200, 30}, {28800, 20}, {14400, 10}, {7200, 5},
                                               {3600, 2},   {1800, 1},   {600, 1},    {300, 1},    {60, 1}};
    for (const auto& [span, step] : steps)
        EXPECT_EQ(SheetSampleStep(span), step) << span;

    // A whole-day sheet of a page starting 08:30:00: the first point at 30601, none before.
    const auto whole = WalkSheetSamples(86400 - 30600, 86400, 0, 30600);
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(whole.front().Index, 1);
    EXPECT_DOUBLE_EQ(whole.front().X, 30601);
    EXPECT_LE(whole.back().X, 86400);
    // The shown range starting after the page's start: the first point at x = 0.
    const auto shown = WalkSheetSamples(86400 - 30600, 3600, 36000, 30600);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().Index, 36000 - 30600);
    EXPECT_DOUBLE_EQ(shown.front().X, 0);
    EXPECT_LE(shown.size(), 1802u);
    // An array ending before the first sample index draws nothing.
    EXPECT_TRUE(WalkSheetSamples(100, 3600, 36000, 30600).empty());
    EXPECT_TRUE(WalkSheetSamples(0, 86400, 0, 0).empty());
}

TEST(ChartSheet, CurvesStartAtThePageStartAndClampToThePanel)
{
    TripRecords trip = HandTrip(3, 30600, 200);
    const Drawn d = DrawChart(trip, 1, 86400, 0, false);
    const SheetCurve* speed = d.curve(QStringLiteral("speed"));
    ASSERT_NE(speed, nullptr);
    ASSERT_FALSE(speed->Segments.empty());
    double left = 1e9;
    for (const QLineF& l : speed->Segments) {
        left = std::min({left, l.x1(), l.x2()});
        // 200 km/h is drawn on the panel's top line (row 5).
        EXPECT_DOUBLE_EQ(l.y1(), 2500);
        EXPECT_DOUBLE_EQ(l.y2(), 2500);
    }
    EXPECT_DOUBLE_EQ(left, 30601);
    for (const char* label : {"00:00:00", "06:00:00", "12:00:00", "18:00:00", "24:00:00"})
        EXPECT_NE(d.text(QString::fromLatin1(label)), nullptr) << label;
    EXPECT_NE(d.text(QStringLiteral("1/3")), nullptr);
    EXPECT_NE(d.text(QStringLiteral("走行速度・消費燃料")), nullptr);
    EXPECT_NE(d.text(QStringLiteral("エンジン回転数")), nullptr);
    // The fuel curve reaches the total at the top and the right scale reads 70 to 0.
    EXPECT_NE(d.curve(QStringLiteral("fuel")), nullptr);
    EXPECT_NE(d.text(QStringLiteral("L")), nullptr);
    EXPECT_NE(d.text(QStringLiteral("70")), nullptr);
    // Drivers: the first alone without a second driver; the date of page 1 and the record times.
    EXPECT_NE(d.text(QStringLiteral("乗務員：運転 太郎")), nullptr);
    EXPECT_NE(d.text(QStringLiteral("日付：2023年04月01日")), nullptr);
    EXPECT_NE(d.text(QStringLiteral("記録開始：08:30:00")), nullptr);
    EXPECT_NE(d.text(QStringLiteral("記録終了：23:59:59")), nullptr);

    trip.General.Drivers[1] = {202, 0, QString(), QStringLiteral("運転 次郎")};
    trip.General.AccFlow = 0;
    const Drawn two = DrawChart(trip, 2, 86400, 0, false);
    EXPECT_NE(two.text(QStringLiteral("乗務員：運転 太郎, 運転 次郎")), nullptr);
    EXPECT_NE(two.text(QStringLiteral("日付：2023年04月02日")), nullptr);
    EXPECT_NE(two.text(QStringLiteral("2/3")), nullptr);
    // Without fuel: no fuel curve, no "L", no right-hand scale.
    EXPECT_EQ(two.curve(QStringLiteral("fuel")), nullptr);
    EXPECT_EQ(two.text(QStringLiteral("L")), nullptr);
}

TEST(ChartSheet, EventStripsTheirLabelsAndTheLoadRateGreens)
{
    TripRecords trip = HandTrip(1, 0);
    OpDataPage& page = trip.OpDataPages[1];
    // Load-rate bytes 1, 2, 3 and 7 an hour apart; byte 0 elsewhere.
    const quint8 levels[] = {1, 2, 3, 7};
    for (int k = 0; k < 4; ++k)
        for (int s = 0; s < 120; ++s)
            page.LoadRateStrip[size_t(3600 * (k + 1) + s)] = levels[k];
    page.RestStrip.assign(page.Speed.size(), 0);
    for (size_t i = 7200; i < 9000; ++i)
        page.RestStrip[i] = 1;

    const Drawn d = DrawChart(trip, 1, 86400, 0, true);
    for (const char* label : {"道路区分", "ﾄﾞﾗｲﾊﾞ交代", "積載率", "休憩", "荷待", "ﾌｪﾘｰ", "積込", "荷降", "積降"})
        EXPECT_NE(d.text(QString::fromUtf8(label)), nullptr) << label;
    std::vector<QColor> greens;
    int rest = 0;
    for (const SheetTick& t : d.Ticks) {
        if (t.EventCode == 19 && (greens.empty() || greens.back() != t.Color))
            greens.push_back(t.Color);
        if (t.EventCode == 8) {
            ++rest;
            EXPECT_EQ(t.Color, QColor(0, 220, 220));
        }
    }
    EXPECT_EQ(greens, (std::vector<QColor>{QColor(0, 75, 0), QColor(0, 110, 0), QColor(0, 170, 0), QColor(0, 255, 0)}));
    EXPECT_EQ(rest, 1800 / 60);
    // The strips lie in the engine-speed panel's top rows, row by row.
    double restTop = 0, loadTop = 0;
    for (const SheetTick& t : d.Ticks)
        (t.EventCode == 8 ? restTop : loadTop) = t.Top;
    EXPECT_GT(restTop, loadTop);
    EXPECT_GE(loadTop, 7500);

    // Without the flag: neither strips nor labels.
    const Drawn plain = DrawChart(trip, 1, 86400, 0, false);
    EXPECT_TRUE(plain.Ticks.empty());
    EXPECT_EQ(plain.text(QStringLiteral("積載率")), nullptr);
}

TEST(ChartSheet, GpsLoggerModelHasTheSpeedPanelAloneWithGapsWithoutFix)
{
    TripRecords trip = HandTrip(1, 0);
    trip.General.flgOrvane = 100;
    trip.General.AccFlow = 0;
    OpDataPage& page = trip.OpDataPages[1];
    page.Direction.assign(page.Speed.size(), 900);
    for (size_t i = 36001; i <= 39600; ++i)
        page.Direction[i] = 10000;
    SheetOptions gps;
    gps.SystemModel = 1;
    const Drawn d = DrawChart(trip, 1, 86400, 0, false, gps);
    EXPECT_NE(d.text(QStringLiteral("走行速度")), nullptr);
    EXPECT_EQ(d.text(QStringLiteral("走行速度・消費燃料")), nullptr);
    EXPECT_EQ(d.text(QStringLiteral("エンジン回転数")), nullptr);
    EXPECT_EQ(d.curve(QStringLiteral("revolution")), nullptr);
    const SheetCurve* speed = d.curve(QStringLiteral("speed"));
    ASSERT_NE(speed, nullptr);
    bool inGap = false;
    for (const QLineF& l : speed->Segments)
        inGap = inGap || (l.x2() > 36001 && l.x1() < 39600);
    EXPECT_FALSE(inGap);
    EXPECT_GT(speed->Segments.size(), 1300u);
}

TEST(ChartSheet, BikeBandsPutTheSpeedPanelOnSixRowsOnly)
{
    TripRecords trip = HandTrip(1, 0, 30);
    SheetOptions bike;
    bike.BikeBands = true;
    const Drawn d = DrawChart(trip, 1, 86400, 0, false, bike);
    // Left labels 60 .. 0 on rows of 7u/6 over the same panel height.
    for (int q = 0; q <= 6; ++q) {
        const SheetText* t = d.text(QString::number(60 - 10 * q));
        ASSERT_NE(t, nullptr) << q;
        EXPECT_NEAR(t->Box.center().y(), 2500 + q * 3500.0 / 6, 0.5) << q;
    }
    EXPECT_EQ(d.text(QStringLiteral("140")), nullptr);
    // 30 km/h is half the 60 km/h full scale.
    const SheetCurve* speed = d.curve(QStringLiteral("speed"));
    ASSERT_NE(speed, nullptr);
    EXPECT_DOUBLE_EQ(speed->Segments.front().y1(), 6000 - 1750);
    // The engine-speed panel and the fuel scale keep their rows.
    EXPECT_NEAR(d.text(QStringLiteral("3500"))->Box.center().y(), 7500, 0.5);
    EXPECT_NEAR(d.text(QStringLiteral("70"))->Box.center().y(), 2500, 0.5);
    EXPECT_NEAR(d.text(QStringLiteral("L"))->Box.center().y(), 2250, 0.5);
}

TEST(TempSheet, PanelsRowsAndTenSecondSamples)
{
    TripRecords trip = HandTrip(1, 0);
    trip.General.flgOrvane = 1;
    OpDataPage& page = trip.OpDataPages[1];
    page.Temp1.assign(8641, 450);   // 5 °C
    page.Temp2.assign(8641, 900);   // 50 °C: clamped to the top line
    page.Temp3.assign(8641, -100);  // -50 °C: clamped to the bottom line
    page.Temp2[1] = 400;

    struct Case {
        quint8 Channels;
        double U;
        std::vector<std::pair<QString, int>> Titles;   // title and its row
    };
    const Case cases[] = {
        {0x2 | 0x8, 500, {{QStringLiteral("温度2"), 4}, {QStringLiteral("温度4"), 14}}},
        {0x4, 500, {{QStringLiteral("温度3"), 4}}},
        {0x1 | 0x2 | 0x4, 12000.0 / 34, {{QStringLiteral("温度1"), 4}, {QStringLiteral("温度2"), 14}, {QStringLiteral("温度3"), 24}}},
        {0xF, 12000.0 / 44, {{QStringLiteral("温度1"), 4}, {QStringLiteral("温度4"), 34}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Channels));
        EXPECT_DOUBLE_EQ(TempSheetRowHeight(c.Channels), c.U);
        const Drawn d = DrawTemp(trip, c.Channels);
        EXPECT_NE(d.text(QStringLiteral("温度記録計")), nullptr);
        for (const auto& [title, row] : c.Titles) {
            const SheetText* t = d.text(title);
            ASSERT_NE(t, nullptr) << title.toStdString();
            EXPECT_NEAR(t->Box.center().y(), (row + 0.5) * c.U, 0.5);
        }
    }
    const Drawn d = DrawTemp(trip, 0x1 | 0x2 | 0x4);
    const double u = 12000.0 / 34;
    const SheetCurve* t1 = d.curve(QStringLiteral("temp1"));
    const SheetCurve* t2 = d.curve(QStringLiteral("temp2"));
    const SheetCurve* t3 = d.curve(QStringLiteral("temp3"));
    ASSERT_TRUE(t1 && t2 && t3);
    EXPECT_DOUBLE_EQ(t1->Segments.front().y1(), 5 * u + 3.5 * u - 5 * u / 10);
    EXPECT_DOUBLE_EQ(t2->Segments.back().y2(), 15 * u);
    EXPECT_DOUBLE_EQ(t3->Segments.back().y2(), 25 * u + 7 * u);
    // A chosen channel with an empty array: panel and title, no curve.
    EXPECT_EQ(DrawTemp(trip, 0x8).curve(QStringLiteral("temp4")), nullptr);
    EXPECT_NE(DrawTemp(trip, 0x8).text(QStringLiteral("温度4")), nullptr);

    // At step 1 each ten-second sample covers ten seconds: the 0 °C first sample holds seconds 1 to 10.
    QImage image(1400, 1000, QImage::Format_RGB32);
    QPainter painter(&image);
    ChartSheetDrawer drawer(painter, SheetSpace::ForDevice(image), trip, {});
    drawer.PrintTempPage(1, 500, 60, 0, 0x2);
    const SheetCurve& c = drawer.Curves().front();
    const double zero = 5 * 500 + 3.5 * 500;
    int flat = 0;
    for (const QLineF& l : c.Segments)
        if (l.y1() == zero && l.y2() == zero)
            ++flat;
    EXPECT_EQ(flat, 9);
}

} // namespace

// The preview draws the sheet on a window of 933 x 563 pixels, where a row is lower than the
// header's two lines: the record start's line and its underline stay clear of the record end.
TEST(ChartSheet, RecordStartAndEndLinesDoNotTouchOnThePreview)
{
    const TripRecords trip = HandTrip(1, 30600);
    SheetOptions options;
    options.Preview = true;
    for (const QSize device : {QSize(933, 563), QSize(1400, 1000)}) {
        for (int channels : {0, 1, 3, 15}) {
            QImage image(device, QImage::Format_RGB32);
            QPainter painter(&image);
            ChartSheetDrawer drawer(painter, SheetSpace::ForDevice(image), trip, options);
            if (channels == 0)
                drawer.PrintChartPage(1, 500, 86400, 0, false);
            else
                drawer.PrintTempPage(1, TempSheetRowHeight(quint8(channels)), 86400, 0, quint8(channels));
            const Drawn d{drawer.Texts(), {}, {}};
            const SheetText* start = d.text(QStringLiteral("記録開始：08:30:00"));
            const SheetText* end = d.text(QStringLiteral("記録終了：23:59:59"));
            ASSERT_NE(start, nullptr);
            ASSERT_NE(end, nullptr);
            // The underline lies below the text's descent by up to a tenth of its height.
            EXPECT_LE(start->Box.bottom() + start->Box.height() / 10, end->Box.top())
                << device.width() << " px, channels " << channels;
            EXPECT_GT(start->Box.top(), 0) << device.width() << " px, channels " << channels;
        }
    }
}
