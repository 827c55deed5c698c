// The route map's prints to PDF, read back with pdftotext and rasterised with pdftoppm: the
// composed page (geometry, heading band, frame, strip cursor bar, legends, foot line, dialog
// snapshot, an interrupted job) and the map alone true to scale; the job's page settings.
#include "core/Coordinates.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/ScratchSettingsTest.h"
#include "core/SettingsStore.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"
#include "map/FrmDataMap.h"
#include "map/MapPrinterSettings.h"
#include "map/MapPrinting.h"
#include "map/map_trip_support.h"
#include "platformgui/MapView.h"

#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cmath>

namespace {

// Runs one command-line tool and hands back what it wrote to standard output, read as UTF-8. A
// tool that cannot be started or takes longer than 60 seconds gives an empty string. The exit code
// is not looked at, so a tool that fails shows up only through missing text, an invalid size or a
// null image in the callers below.
QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The page's text. The PDF's font maps some characters to look-alikes ("～" comes back as the
// wave dash, some ideographs as radicals), so texts are compared after folding those.
QString PdfText(const QString& pdf)
{
    // The wave dash U+301C has no compatibility form, so it is first turned into U+FF5E, which
    // NFKC then folds to a plain "~". Expected strings holding "～" or ideographs therefore have to
    // go through the same NFKC step before they are looked for. The "-" argument sends the text to
    // standard output instead of a file.
    return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
        .replace(QChar(0x301C), QChar(0xFF5E))
        .normalized(QString::NormalizationForm_KC);
}

// The page's width and height in points, as pdfinfo gives them (whole numbers).
QSize PdfPageSize(const QString& pdf)
{
    // The two captures may carry decimals: A4 is about 595.28 x 841.89 points and comes out as 595
    // x 842. Output without a "Page size:" line gives an invalid QSize, which equals none of the
    // expected sizes.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)"))
                                          .match(RunTool(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? QSize(qRound(m.captured(1).toDouble()), qRound(m.captured(2).toDouble())) : QSize();
}

// Renders the first page to a PNG next to the PDF and loads it. With -singlefile the tool adds no
// page number to the name, so the picture is found under the base name plus ".png". A missing
// picture gives a null image.
QImage Rasterise(const QString& pdf, int dpi)
{
    const QString base = pdf + QStringLiteral("-r");
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, base});
    return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// The limits are loose so that red pixels slightly blended by antialiasing at an edge still count,
// while the greys, white, green and blue used in these tests do not.
bool IsRed(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 70 && qBlue(c) < 70;
}

QImage Solid(QSize size, QColor colour)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// Points the shared report printer at a PDF in a fresh temporary directory and gives each test an
// empty trip and default configuration. The printer, configuration, trip, window registry and
// interruption hook outlive a single test, so whatever a test changes in them has to be set again
// in SetUp or cleared in TearDown.
class MapPrintTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        TheConfig() = GlobalConfig{};
        TheTrip() = TripRecords{};
        ScratchSettingsTest::SetUp();
        WindowRegistry::Reset();
        pdf_ = dir_.filePath(QStringLiteral("map.pdf"));
        QPrinter& printer = CurrentPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf_);
        // Page size, orientation and margins are set for every test because some tests switch the
        // same printer to landscape or A5 and do not put it back.
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setPageMargins(QMarginsF(0, 0, 0, 0));
        printer.setResolution(300);
        // Printing from the window needs a saved device name: with an empty one it stops at the
        // "Not Printer" message. The name only has to be non-empty here, since the output goes to
        // the PDF file set above.
        SaveIniSetting(QStringLiteral("veRedurUvo"), QStringLiteral("sectPrint"), QStringLiteral("DeviceName"),
                       QStringLiteral("PDF"));
        TheConfig().MapConfig.MapVersion = 2;
        TheConfig().MapConfig.MapDir = QStringLiteral("/nonexistent");
        TheConfig().MapConfig.ViewChart = true;
        // The hook is global, so one left set would throw inside the next test's print job.
        MapPrintInterruption() = {};
    }
    void TearDown() override
    {
        MapPrintInterruption() = {};
        WindowRegistry::Reset();
        TheTrip() = TripRecords{};
        ScratchSettingsTest::TearDown();
    }

    // A page of plain pictures: a grey map 800 x 500, a white strip 800 x 150 with its cursor
    // in the middle.
    MapPrintPage Page() const
    {
        MapPrintPage page;
        page.Map = Solid(QSize(800, 500), QColor(200, 200, 200));
        page.StripShown = true;
        page.Strip = Solid(QSize(800, 150), Qt::white);
        page.CursorVisible = true;
        // Cursor positions are in the strip's own scale, 90400 wide and 1000 high, not in pixels.
        // 45200 is half the width; 100 to 900 leaves a tenth of the strip free above and below the
        // bar, which is 15 of its 150 page units.
        page.CursorX1 = 45200;
        page.CursorY1 = 100;
        page.CursorY2 = 900;
        page.StripScaleWidth = 90400;
        page.StripScaleHeight = 1000;
        page.TripCount = 1;
        page.Day = QStringLiteral("2024/05/01");
        page.Time = QStringLiteral("10:11:12");
        page.Speed = QStringLiteral("45");
        page.Wave = QStringLiteral("1.23");
        for (int k = 0; k < 6; ++k)
            page.BandColors[size_t(k)] = QColor(0, 40 * k, 255 - 40 * k);
        page.MapScaleText = QStringLiteral("縮尺[1/12500]");
        page.TimeScaleText = QStringLiteral("グラフ [ 24時間 ]");
        return page;
    }

    // Removed with its contents when the fixture is destroyed. It holds the PDF and the PNG that
    // Rasterise writes beside it.
    QTemporaryDir dir_;
    QString pdf_;
};

// Checks the page's layout numbers without printing. The page is laid out in user units taken from
// the widget pictures; the later tests use the same numbers to turn units into pixels.
TEST(MapPrintGeometryTable, PortraitLandscapeAndHiddenStrip)
{
    const QSize map(800, 500), strip(800, 150);
    const MapPrintGeometry p = ComputeMapPrintGeometry(true, 11906, 16838, map, true, strip);
    EXPECT_DOUBLE_EQ(p.r, 11906.0 / 16838.0);
    EXPECT_EQ(p.k, 2);
    EXPECT_EQ(p.U, 800);
    // r × U = 0.70709 × 800 = 565.67, rounded to 566.
    EXPECT_EQ(p.c, 566);
    EXPECT_DOUBLE_EQ(p.ScaleWidth, 800);
    // Doubled before rounding: 2 × 565.67 = 1131.35 gives 1131, whereas twice the rounded c would
    // be 1132.
    EXPECT_DOUBLE_EQ(p.ScaleHeight, 1131);
    EXPECT_EQ(p.b, 16);
    // The strip starts right under the map: b + the map's height, 16 + 500.
    EXPECT_EQ(p.S, 516);
    EXPECT_EQ(p.H, 2);
    // Landscape: the page's height over its width, k = 1.
    const MapPrintGeometry l = ComputeMapPrintGeometry(false, 16838, 11906, map, true, strip);
    EXPECT_DOUBLE_EQ(l.r, 11906.0 / 16838.0);
    EXPECT_EQ(l.k, 1);
    EXPECT_DOUBLE_EQ(l.ScaleHeight, 566);
    // Strip hidden: widened by 1.04, W from the map.
    const MapPrintGeometry h = ComputeMapPrintGeometry(true, 11906, 16838, QSize(700, 500), false, strip);
    EXPECT_DOUBLE_EQ(h.W, 700);
    // 700 × 1.04. The map here is narrower than the strip's 800, so the result also shows that a
    // hidden strip's width has no influence.
    EXPECT_DOUBLE_EQ(h.ScaleWidth, 728);
    EXPECT_EQ(h.c, int(std::nearbyint(11906.0 / 16838.0 * 700 * 1.04)));
    EXPECT_DOUBLE_EQ(h.ScaleHeight, std::nearbyint(2 * 11906.0 / 16838.0 * 700 * 1.04));
    EXPECT_EQ(h.S, h.b + 500);
    // The twips are taken as whole numbers first.
    EXPECT_DOUBLE_EQ(ComputeMapPrintGeometry(true, 11906.9, 16838.9, map, true, strip).r, 11906.0 / 16838.0);
}

TEST_F(MapPrintTest, PageHeadingFrameCursorBarAndFoot)
{
    ASSERT_TRUE(PrintRouteMapPage(CurrentPrinter(), Page()));
    const QString text = PdfText(pdf_);
    for (const char* s : {"日付", "時間", "速度", "波状", "2024/05/01", "10:11:12", "45", "Km/h", "1.23", "0～20",
                          "80～100", "100km/h～", "縮尺[1/12500]", "グラフ [ 24時間 ]"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s).normalized(QString::NormalizationForm_KC))) << s;
    // A4 portrait in whole points; with the margins at zero the page picture covers the full
    // sheet.
    EXPECT_EQ(PdfPageSize(pdf_), QSize(595, 842));

    const QImage img = Rasterise(pdf_, 300);
    ASSERT_FALSE(img.isNull());
    // The page is 800 user units wide and 1131 high, as in the geometry test. At 300 dpi one unit
    // is about 3.1 pixels.
    const double px = img.width() / 800.0, py = img.height() / 1131.0;   // per user unit
    // The heading band (right of the legends) and the map below it.
    EXPECT_EQ(QColor(img.pixel(img.width() - 8, int(8 * py))), QColor(255, 255, 192));
    EXPECT_EQ(QColor(img.pixel(int(300 * px), int(100 * py))), QColor(200, 200, 200));
    // The map's frame: a dark line at its top edge (y = b = 16).
    int dark = 0;
    // The line may land a pixel or so off its computed place, so a short column from 14 to 18
    // units is scanned and one dark pixel is enough.
    for (int y = int(14 * py); y <= int(18 * py); ++y)
        dark += qGray(img.pixel(int(300 * px), y)) < 100;
    EXPECT_GT(dark, 0);
    // The strip's cursor bar: red columns around x = 45200 × 800 / 90400 − 800 / 3300.
    const double barX = 45200.0 * 800 / 90400 - 800.0 / 3300;
    // Halfway down the strip: it starts at 516 and is 150 high, so the row crosses the bar well
    // inside its ends.
    const int row = int((516 + 75) * py);
    std::vector<int> red;
    for (int x = 0; x < img.width(); ++x)
        if (IsRed(img.pixel(x, row)))
            red.push_back(x);
    ASSERT_FALSE(red.empty());
    EXPECT_NEAR(red.front(), barX * px, 2.5);
    // At most five columns from first to last, so the bar is thin and nothing else on this row is
    // red.
    EXPECT_LE(red.back() - red.front(), 4);
    // Nothing red above the bar's top (S + 100 × 150 / 1000) nor in the map.
    EXPECT_FALSE(IsRed(img.pixel(red.front(), int((516 + 10) * py))));
}

TEST_F(MapPrintTest, StripHiddenWidensThePageAndPutsTheFootUnderTheMap)
{
    MapPrintPage page = Page();
    page.StripShown = false;
    // Changes the speed legend to steps of ten ending at 50 km/h, in place of steps of twenty
    // ending at 100.
    page.BikeBands = true;
    ASSERT_TRUE(PrintRouteMapPage(CurrentPrinter(), page));
    const QString text = PdfText(pdf_);
    EXPECT_TRUE(text.contains(QStringLiteral("縮尺[1/12500]")));
    // The page still carries its TimeScaleText; with the strip hidden it must not be printed.
    EXPECT_FALSE(text.contains(QStringLiteral("グラフ")));
    for (const char* s : {"0～10", "40～50", "50km/h～"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s).normalized(QString::NormalizationForm_KC))) << s;
    EXPECT_FALSE(text.contains(QStringLiteral("100km/h")));
    const QImage img = Rasterise(pdf_, 150);
    // With the strip hidden the page is 800 × 1.04 = 832 units wide and 1177 high, while the map
    // keeps its 800. So x = 780 below falls on the map and x = 816 in the margin.
    const double px = img.width() / 832.0, py = img.height() / std::nearbyint(2 * 11906.0 / 16838.0 * 800 * 1.04);
    // The margin right of the map is left white; no red bar anywhere.
    EXPECT_EQ(QColor(img.pixel(int(816 * px), int(200 * py))), QColor(Qt::white));
    EXPECT_EQ(QColor(img.pixel(int(780 * px), int(200 * py))), QColor(200, 200, 200));
    // (The wave value in the heading is red; the band ends at b = 16.)
    for (int y = int(20 * py); y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            ASSERT_FALSE(IsRed(img.pixel(x, y))) << x << "," << y;
}

TEST_F(MapPrintTest, FifteenTripsLegendAndTheDialogSnapshot)
{
    MapPrintPage page = Page();
    page.TripCount = 15;
    for (int k = 1; k <= 15; ++k) {
        // A different red value for each trip, so that one swatch can be told from its neighbours:
        // trip 15 gets 150.
        page.TripColors[size_t(k)] = QColor(10 * k, 0, 255);
        page.TripIds[size_t(k)] = QStringLiteral("ID%1").arg(k, 2, 10, QLatin1Char('0'));
    }
    page.Dialog = Solid(QSize(100, 80), QColor(0, 200, 0));
    page.DialogLeft = 300;
    page.WindowLeft = 100;
    page.WindowWidth = 1000;
    CurrentPrinter().setPageOrientation(QPageLayout::Landscape);
    ASSERT_TRUE(PrintRouteMapPage(CurrentPrinter(), page));
    EXPECT_EQ(PdfPageSize(pdf_), QSize(842, 595));
    const QString text = PdfText(pdf_);
    for (int k = 1; k <= 15; ++k)
        EXPECT_TRUE(text.contains(page.TripIds[size_t(k)])) << k;
    EXPECT_TRUE(text.contains(QStringLiteral("15")));
    // With several trips the legend of identifiers takes the place of the date and time heading.
    EXPECT_FALSE(text.contains(QStringLiteral("日付")));
    const QImage img = Rasterise(pdf_, 150);
    const double px = img.width() / 800.0, py = img.height() / 566.0;
    // The snapshot at x = (300 − 100) × 800 / 1000 = 160, y = b = 16.
    EXPECT_EQ(QColor(img.pixel(int(165 * px), int(20 * py))), QColor(0, 200, 0));
    // Only the snapshot's position is scaled by 800 / 1000; its size stays 100 x 80 units. It
    // covers x from 160 to 260 and y from 16 to 96, so 255, 90 is still inside, while 155 and 265
    // fall just outside.
    EXPECT_EQ(QColor(img.pixel(int(255 * px), int(90 * py))), QColor(0, 200, 0));
    EXPECT_NE(QColor(img.pixel(int(155 * px), int(20 * py))), QColor(0, 200, 0));
    EXPECT_NE(QColor(img.pixel(int(265 * px), int(20 * py))), QColor(0, 200, 0));
    // Swatch 15 at U / 200 + 14 × U / 15.
    const double sx = 4 + 14 * 800.0 / 15 + 4;
    // The last 4 units in sx move the probe from the swatch's left edge into its coloured area, at
    // about x = 755.
    EXPECT_EQ(QColor(img.pixel(int(sx * px), int(1 * py))), QColor(150, 0, 255));

    // Identifiers are cut to their first 18 characters.
    page.TripCount = 2;
    page.TripIds[1] = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    page.TripIds[2] = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    ASSERT_TRUE(PrintRouteMapPage(CurrentPrinter(), page));
    const QString two = PdfText(pdf_);
    // A space or line end straight after "R", the 18th letter, shows that the text stops there.
    EXPECT_TRUE(two.contains(QStringLiteral("ABCDEFGHIJKLMNOPQR ")) || two.contains(QStringLiteral("ABCDEFGHIJKLMNOPQR\n")));
    EXPECT_FALSE(two.contains(QStringLiteral("ABCDEFGHIJKLMNOPQRS")));
    EXPECT_TRUE(two.contains(QStringLiteral("abcdefghijklmnopqr")));
    EXPECT_FALSE(two.contains(QStringLiteral("abcdefghijklmnopqrs")));
    // TripIds 3 to 15 are still filled from the first print; TripCount alone decides how many are
    // shown.
    EXPECT_FALSE(two.contains(QStringLiteral("ID03")));
}

TEST_F(MapPrintTest, AFailureAfterDrawingBeganLeavesNoFile)
{
    QFile::remove(pdf_);
    // The callback throws while the job is under way. The exception must not reach the caller: the
    // print reports it by returning false.
    EXPECT_FALSE(PrintRouteMapPage(CurrentPrinter(), Page(), [] { throw std::runtime_error("paper jam"); }));
    EXPECT_FALSE(QFile::exists(pdf_));
    EXPECT_FALSE(QFile::exists(pdf_ + QStringLiteral(".part")));
    // The shared printer has to name the final file again after a failed job, or the next print
    // would go to a different place.
    EXPECT_EQ(CurrentPrinter().outputFileName(), pdf_);
}

// Copies one printer's choices onto two jobs: one with the default device capabilities, one for a
// device that has no colour setting.
TEST(MapPrinterSettingsCopy, ChosenSettingsGoOntoTheJobOnly)
{
    QPrinter chosen;
    chosen.setOutputFormat(QPrinter::PdfFormat);
    chosen.setOutputFileName(QStringLiteral("/tmp/x.pdf"));
    chosen.setPageSize(QPageSize(QPageSize::A5));
    chosen.setPageOrientation(QPageLayout::Landscape);
    chosen.setColorMode(QPrinter::GrayScale);
    QPrinter job;
    ApplyPrinterSettings(chosen, job, PrinterDeviceCaps{});
    EXPECT_EQ(job.outputFileName(), QStringLiteral("/tmp/x.pdf"));
    EXPECT_EQ(job.pageLayout().pageSize().id(), QPageSize::A5);
    EXPECT_EQ(job.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(job.colorMode(), QPrinter::GrayScale);
    // A device without a colour setting keeps the job's colour; paper and orientation still go.
    QPrinter other;
    // Set to the opposite of the chosen grey scale, so an unwanted copy would be noticed.
    other.setColorMode(QPrinter::Color);
    ApplyPrinterSettings(chosen, other, PrinterDeviceCaps{false, true, true});
    EXPECT_EQ(other.colorMode(), QPrinter::Color);
    EXPECT_EQ(other.pageLayout().pageSize().id(), QPageSize::A5);
    EXPECT_EQ(other.pageLayout().orientation(), QPageLayout::Landscape);
    // The chosen printer itself is left as it was.
    EXPECT_EQ(chosen.pageLayout().pageSize().id(), QPageSize::A5);
}

// ---- The window's commands -------------------------------------------------------------------

TEST_F(MapPrintTest, NothingToPrintAsksNothing)
{
    ScopedDialogService dialogs;
    auto* w = new FrmDataMap;
    w->mnuPrint_Click();
    EXPECT_TRUE(dialogs->entries.isEmpty());
    EXPECT_FALSE(QFile::exists(pdf_));
    // No saved report printer: its message, nothing printed.
    TheConfig().AccDecMapMode = true;
    SaveIniSetting(QStringLiteral("veRedurUvo"), QStringLiteral("sectPrint"), QStringLiteral("DeviceName"), QString());
    w->mnuPrint_Click();
    // The entries cover both clicks, so this one message also confirms that the first click asked
    // nothing.
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("Not Printer"));
    EXPECT_FALSE(QFile::exists(pdf_));
    delete w;
}

// Prints through the window's own shortcut with two search dialogs registered, then counts their
// colours on the page to see which of them was drawn.
TEST_F(MapPrintTest, WindowPrintsItsTripWithTheOpenSearchDialog)
{
    TripRecords& t = TheTrip();
    std::vector<MapSample> samples;
    // Ten minutes of driving, with speeds running from 30 to 79 km/h over and over.
    for (int i = 0; i < 600; ++i)
        samples.push_back({kLat0 + i * 3, kLon0 + i * 5, quint8(30 + i % 50), 900});
    AddMapPage(t, QDateTime(QDate(2024, 5, 1), QTime(8, 0)), samples);
    // Stand-ins for both search dialogs: only the acceleration search is drawn.
    QWidget find, kairi;
    find.setStyleSheet(QStringLiteral("background: rgb(0,200,0)"));
    find.setAutoFillBackground(true);
    find.setPalette(QPalette(QColor(0, 200, 0)));
    kairi.setAutoFillBackground(true);
    kairi.setPalette(QPalette(QColor(0, 0, 200)));
    find.resize(150, 120);
    kairi.resize(150, 120);
    WindowRegistry::Register(QStringLiteral("DialogFind"), &find);
    WindowRegistry::Register(QStringLiteral("DialogKairi"), &kairi);
    auto* w = new FrmDataMap;
    w->resize(1000, 760);
    w->show();
    // Placed relative to the window's left edge, because the page takes the dialog's position as
    // its distance from the window.
    find.move(w->frameGeometry().x() + 300, 0);
    w->ViewPointData(1, 300);
    ScopedDialogService dialogs;
    dialogs->printerSetupAnswers = {true};
    QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier);
    // One entry, the printer setup, means that no error message followed it.
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].kind, QStringLiteral("printer"));
    ASSERT_TRUE(QFile::exists(pdf_));
    const QString text = PdfText(pdf_);
    EXPECT_TRUE(text.contains(QStringLiteral("2024/05/01")));
    EXPECT_TRUE(text.contains(w->StatusPanel(QStringLiteral("sbMapScale"))->text()));
    EXPECT_TRUE(text.contains(QStringLiteral("100km/h～").normalized(QString::NormalizationForm_KC)));
    const QImage img = Rasterise(pdf_, 100);
    int green = 0, blue = 0;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) {
            // Each comparison adds 0 or 1. Only every second pixel in both directions is looked
            // at, so the count is about a quarter of the real area.
            green += QColor(img.pixel(x, y)) == QColor(0, 200, 0);
            blue += QColor(img.pixel(x, y)) == QColor(0, 0, 200);
        }
    EXPECT_GT(green, 100);
    EXPECT_EQ(blue, 0);
    EXPECT_EQ(QColor(img.pixel(img.width() - 4, 3)), QColor(255, 255, 192));
    // The registry refers to the two widgets on this test's stack, so they are taken out before
    // they are destroyed.
    WindowRegistry::Unregister(QStringLiteral("DialogFind"));
    WindowRegistry::Unregister(QStringLiteral("DialogKairi"));
    delete w;
}

TEST_F(MapPrintTest, PrintedStripLeavesOutItsCloseButton)
{
    TripRecords& t = TheTrip();
    std::vector<MapSample> samples;
    for (int i = 0; i < 600; ++i)
        samples.push_back({kLat0 + i * 3, kLon0 + i * 5, quint8(30 + i % 50), 900});
    AddMapPage(t, QDateTime(QDate(2024, 5, 1), QTime(8, 0)), samples);
    auto* w = new FrmDataMap;
    w->resize(1000, 760);
    w->show();
    w->ViewPointData(1, 300);
    // The strip's close button in a colour found nowhere else, so the page can be searched.
    auto* close = w->findChild<QToolButton*>(QStringLiteral("cmdCloseGraph"));
    ASSERT_NE(close, nullptr);
    close->setStyleSheet(QStringLiteral("QToolButton { background: rgb(255, 0, 255); border: none; }"));
    ASSERT_TRUE(close->isVisible());
    // Counts the pixels close to the button's colour. The limits allow for slight changes in the
    // rendered page.
    auto magenta = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = img.pixel(x, y);
                n += qRed(c) > 220 && qGreen(c) < 40 && qBlue(c) > 220;
            }
        return n;
    };
    // The button has to show in the window first; otherwise finding no magenta on the page would
    // prove nothing.
    ASSERT_GT(magenta(w->grab().toImage()), 50);
    ScopedDialogService dialogs;
    dialogs->printerSetupAnswers = {true};
    QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(QFile::exists(pdf_));
    // Confirms that the page has its normal contents, so the missing colour is not due to an empty
    // print.
    EXPECT_TRUE(PdfText(pdf_).contains(QStringLiteral("100km/h～").normalized(QString::NormalizationForm_KC)));
    EXPECT_EQ(magenta(Rasterise(pdf_, 100)), 0);
    // Leaving the button out of the print must not leave it hidden in the window.
    EXPECT_TRUE(close->isVisible());
    delete w;
}

// Centres of the red blobs left and right of the page's middle, in pixels.
std::pair<QPointF, QPointF> RedBlobs(const QImage& img)
{
    // Sums of coordinates and pixel counts, index 0 for the left half and 1 for the right.
    // Dividing them gives each blob's centre, which is steadier than looking for an edge.
    double sx[2] = {0, 0}, sy[2] = {0, 0};
    int n[2] = {0, 0};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (IsRed(img.pixel(x, y))) {
                const int side = x < img.width() / 2 ? 0 : 1;
                sx[side] += x;
                sy[side] += y;
                ++n[side];
            }
    // A half without red would mean dividing by zero. Both points then stay at the origin, which
    // the caller catches by requiring the eastern x to be above zero.
    if (n[0] == 0 || n[1] == 0)
        return {};
    return {QPointF(sx[0] / n[0], sy[0] / n[0]), QPointF(sx[1] / n[1], sy[1] / n[1])};
}

TEST_F(MapPrintTest, SelectPrintIsNorthUpAndTrueToScale)
{
    auto* w = new FrmDataMap;
    w->resize(900, 700);
    MapView* map = w->amMap();
    // Trip positions are stored in 1/60000 degree; the map view takes degrees.
    const double lon0 = kLon0 / 60000.0, lat0 = kLat0 / 60000.0;
    map->jumpMap(lon0, lat0, 10, 0);
    // A rotation other than north, so the test can see both that the print is turned north up and
    // that the window gets its rotation back.
    w->SetMapDirection(6);
    // Two red marks 500 m west and east of the centre: 1 km apart.
    for (double east : {-500.0, 500.0}) {
        double lon = 0, lat = 0;
        OffsetMetres(lon0, lat0, east, 0, &lon, &lat);
        auto mark = std::make_shared<MapFigure>(MapFigureType::Circle);
        mark->setPosition(lon, lat);
        // 20 m radius: 40 m across at 1/12500 is 3.2 mm on paper, about 25 pixels at 200 dpi.
        mark->setRadius(20);
        mark->setPenColor(QColor(255, 0, 0));
        mark->setBrushColor(QColor(255, 0, 0));
        mark->setBrushHatch(1);
        w->amRoot()->addFigure(mark);
    }
    CurrentPrinter().setPageSize(QPageSize(QPageSize::A5));
    CurrentPrinter().setPageOrientation(QPageLayout::Landscape);
    // Margins of 10 mm leave 190 mm of the A5 sheet's 210 mm width, enough for two marks 80 mm
    // apart around the middle.
    CurrentPrinter().setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    ScopedDialogService dialogs;
    dialogs->printerSetupAnswers = {true};
    w->mnuSelectPrint_Click();
    ASSERT_TRUE(QFile::exists(pdf_));
    // The job took the chosen paper and orientation.
    EXPECT_EQ(PdfPageSize(pdf_), QSize(595, 420));
    const QImage img = Rasterise(pdf_, 200);
    const auto [west, east] = RedBlobs(img);
    ASSERT_GT(east.x(), 0);
    // North up: both on one row; 1 km at 1/12500 is 80 mm.
    EXPECT_NEAR(west.y(), east.y(), 2);
    // Pixels to inches at 200 dpi, then to millimetres: 80 mm is about 630 pixels, and the
    // tolerance of 1 mm about 8.
    EXPECT_NEAR((east.x() - west.x()) / 200 * 25.4, 80, 1.0);
    // The window's rotation and centre come back; the report printer keeps its settings.
    EXPECT_EQ(w->MapDirection, 6);
    // The window's own direction and the view's are separate values, so both are checked.
    EXPECT_EQ(map->dir(), 6);
    EXPECT_NEAR(map->centerX(), lon0, 1e-9);
    EXPECT_EQ(map->mapScale(), 10);
    EXPECT_EQ(CurrentPrinter().outputFileName(), pdf_);

    // Cancelled: nothing printed, the rotation back all the same.
    QFile::remove(pdf_);
    // The single scripted answer was used by the first print; with none left the printer setup
    // counts as cancelled.
    w->mnuSelectPrint_Click();
    EXPECT_FALSE(QFile::exists(pdf_));
    EXPECT_EQ(map->dir(), 6);

    // Broken after drawing began: no file.
    dialogs->printerSetupAnswers = {true};
    // The menu command takes no callback, so the failure is injected through the global hook;
    // TearDown clears it.
    MapPrintInterruption() = [] { throw std::runtime_error("offline"); };
    w->mnuSelectPrint_Click();
    EXPECT_FALSE(QFile::exists(pdf_));
    EXPECT_FALSE(QFile::exists(pdf_ + QStringLiteral(".part")));
    // The rotation has to come back on the failing path as well, not just after a finished or
    // cancelled print.
    EXPECT_EQ(map->dir(), 6);
    delete w;
}

} // namespace
