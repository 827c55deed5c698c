// The compact view on the real main window, offscreen: the switch there and back (rows hidden
// and shown, satellites loaded, filled and unloaded, the window's size given back), the
// satellites' places at the screen edges, their colours from the chart colour settings, and
// their copies of the main window's captions.
#include "chart/ChartMapping.h"
#include "chartwindows/ChartCompanionWindows.h"
#include "core/ChartColors.h"
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "coregui/WindowRegistry.h"
#include "mainwindow/ChartViewBase.h"
#include "mainwindow/CompactView.h"
#include "mainwindow/FrmSepDisp.h"
#include "mainwindow/FrmSepSectDisp.h"
#include "mainwindow/FrmZoom.h"
#include "mainwindow/MainScreen.h"
#include "trip/TripData.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The chart view the main window gets once the compact view is wired to it.
class CompactChart : public ChartViewBase {
public:
    explicit CompactChart(MainScreen& s) : ChartViewBase(s) {}
    void ToggleCompactView() override { CompactView::Toggle(&screen_, screen_.CompactView); }
    void ShowCompactWindows(bool show) override { CompactView::ShowSatellites(show); }
    void RecolorCompactWindows() override { CompactView::Recolor(); }
};

class CompactViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TheConfig() = GlobalConfig{};
        TheTrip() = TripRecords{};
        WindowRegistry::Reset();
        MainScreen::SetChartViewFactory([](MainScreen& s) { return std::make_unique<CompactChart>(s); });
        screen = std::make_unique<MainScreen>();
        SetTheMainScreen(screen.get());
        const QRect area = screen->screen()->availableGeometry();
        screen->resize(std::min(area.width() - 200, 1000), std::min(area.height() - 60, 700));
        screen->move(area.left() + 100, area.top() + 20);
        screen->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        SetTheMainScreen(nullptr);
        screen.reset();
        QCoreApplication::processEvents();
        MainScreen::SetChartViewFactory({});
        WindowRegistry::Reset();
    }
    QWidget* Part(const char* name) { return screen->findChild<QWidget*>(QLatin1String(name)); }
    QLabel* MainLabel(const char* name) { return CompactSatellite::OwnerLabel(screen.get(), QLatin1String(name)); }
    static QLabel* Label(QWidget* w, const char* name) { return w->findChild<QLabel*>(QLatin1String(name)); }
    void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    std::unique_ptr<MainScreen> screen;
};

TEST_F(CompactViewTest, RoundTripHidesRowsLoadsSatellitesAndGivesTheSizeBack)
{
    const QSize normalSize = screen->size();
    const int chartWidth = Part("Frame5")->width();
    MainLabel("txtSectAvgSpeed")->setText("45");
    MainLabel("PageNo")->setText("2");
    MainLabel("SpeedDisp")->setText("62");

    screen->findChild<QAction*>("menMin2")->trigger();
    Settle();
    EXPECT_TRUE(screen->CompactView);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(screen->findChild<QAction*>("menMin2")->text(), "通常表示");
    for (const char* name : {"Toolbar1", "Frame1", "frPointData", "frSectionData", "StatusBar1"})
        EXPECT_FALSE(Part(name)->isVisible()) << name;
    EXPECT_TRUE(Part("Frame5")->isVisible());
    EXPECT_LT(screen->height(), normalSize.height());
    EXPECT_EQ(Part("Frame5")->width(), chartWidth);

    auto* zoom = WindowRegistry::FindAs<FrmZoom>("frmZoom");
    auto* readouts = WindowRegistry::FindAs<FrmSepDisp>("frmSepDisp");
    auto* section = WindowRegistry::FindAs<FrmSepSectDisp>("frmSepSectDisp");
    ASSERT_TRUE(zoom && readouts && section);
    EXPECT_TRUE(zoom->isVisible() && readouts->isVisible() && section->isVisible());
    EXPECT_TRUE(zoom->windowFlags() & Qt::WindowStaysOnTopHint);
    // Filled on entry; the readouts follow the cursor, and are emptied with the chart.
    EXPECT_EQ(Label(section, "txtSectAvgSpeed")->text(), "45");
    EXPECT_EQ(Label(section, "PageNo")->text(), "2");
    EXPECT_EQ(Label(readouts, "SpeedDisp")->text(), "");
    CompactView::DispReadouts();
    EXPECT_EQ(Label(readouts, "SpeedDisp")->text(), "62");
    CompactView::ClearReadouts();
    CompactView::ClearSection();
    EXPECT_EQ(Label(readouts, "SpeedDisp")->text(), "");
    EXPECT_EQ(Label(section, "txtSectAvgSpeed")->text(), "");
    EXPECT_EQ(MainLabel("txtSectAvgSpeed")->text(), "45");

    // A minimised main window takes the satellites with it.
    CompactView::ShowSatellites(false);
    EXPECT_FALSE(readouts->isVisible() || section->isVisible() || zoom->isVisible());
    CompactView::ShowSatellites(true);
    EXPECT_TRUE(readouts->isVisible() && section->isVisible() && zoom->isVisible());

    // The close box of the small window returns to the normal view and unloads all three.
    QPointer<QWidget> gone[] = {zoom, readouts, section};
    zoom->close();
    Settle();
    EXPECT_FALSE(screen->CompactView);
    EXPECT_EQ(screen->findChild<QAction*>("menMin2")->text(), "縮小表示");
    for (const char* name : {"Toolbar1", "Frame1", "frPointData", "frSectionData", "StatusBar1"})
        EXPECT_TRUE(Part(name)->isVisible()) << name;
    for (const char* name : {"frmZoom", "frmSepDisp", "frmSepSectDisp"})
        EXPECT_EQ(WindowRegistry::Find(name), nullptr) << name;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& w : gone)
        EXPECT_TRUE(w.isNull());
    EXPECT_EQ(screen->size(), normalSize);

    // And again through the small window's button.
    screen->ChengeViewMode();
    Settle();
    ASSERT_TRUE(screen->CompactView);
    QTest::mouseClick(WindowRegistry::Find("frmZoom")->findChild<QPushButton*>("cmdBig"), Qt::LeftButton);
    Settle();
    EXPECT_FALSE(screen->CompactView);
    EXPECT_EQ(WindowRegistry::Find("frmZoom"), nullptr);
    EXPECT_EQ(screen->size(), normalSize);
}

// 縮小表示: 走行データ and 区間データ go without the desktop's frame, whose buttons leave a title this
// narrow "…", and show their titles whole in a strip of their own at their top.
TEST_F(CompactViewTest, ReadoutAndSectionWindowsShowTheirTitlesWhole)
{
    screen->findChild<QAction*>("menMin2")->trigger();
    Settle();
    struct Case {
        const char* form;
        const char* title;
    } cases[] = {{"frmSepDisp", "走行データ"}, {"frmSepSectDisp", "区間データ"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        QWidget* w = WindowRegistry::Find(QLatin1String(c.form));
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.title));
        auto* caption = Label(w, "lblCaption");
        ASSERT_NE(caption, nullptr);
        EXPECT_TRUE(caption->isVisible());
        EXPECT_EQ(caption->text(), QString::fromUtf8(c.title));
        EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->contentsRect().width());
        EXPECT_LE(caption->mapTo(w, QPoint(0, 0)).y(), 1) << "the strip stands at the window's top";
    }
}

TEST(CompactGeometry, SatellitesSnapBesideTheMainWindowOrAtTheScreenEdges)
{
    const QRect screen(0, 0, 1280, 1024);
    const QRect right(1280, 0, 1920, 1080);   // a second monitor to the right
    struct Case {
        QRect screen, main;
        int own, readoutLeft, sectionLeft;
    } cases[] = {
        {screen, QRect(100, 40, 1000, 600), 72, 28, 1100},
        {screen, QRect(72, 40, 1000, 600), 72, 0, 1072},     // exactly room on the left
        {screen, QRect(0, 40, 1000, 600), 72, 0, 1000},      // at the left edge
        {screen, QRect(50, 40, 1000, 600), 72, 0, 1050},
        {screen, QRect(190, 40, 1000, 600), 90, 100, 1190},  // exactly room on the right
        {screen, QRect(200, 40, 1000, 600), 90, 110, 1190},  // no room: flush with the right edge
        {screen, QRect(300, 40, 1100, 600), 85, 215, 1195},  // beyond the right edge
        {right, QRect(1280, 0, 1000, 600), 72, 1280, 2280},
        {right, QRect(2200, 0, 1000, 600), 72, 2128, 3128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.main.left() << "+" << c.main.width() << " own " << c.own);
        EXPECT_EQ(SepDispLeft(c.screen, c.main, c.own), c.readoutLeft);
        EXPECT_EQ(SepSectDispLeft(c.screen, c.main, c.own), c.sectionLeft);
    }
}

TEST(CompactGeometry, ReturnWindowStandsAboveOrBelowTheMainWindowOrBelowTheSectionWindow)
{
    const QRect screen(0, 0, 1280, 800);
    const QRect right(1280, 0, 1920, 1080);   // a second monitor to the right
    const QRect section(1160, 48, 120, 400);
    const QSize own(110, 80);
    struct Case {
        QRect screen, main, section;
        QPoint topLeft;
    } cases[] = {
        {screen, QRect(100, 300, 1000, 470), section, QPoint(990, 220)},     // above, flush right
        {screen, QRect(100, 80, 1000, 470), section, QPoint(990, 0)},        // exactly room above
        {screen, QRect(100, 79, 1000, 470), section, QPoint(990, 549)},      // no room above: below
        {screen, QRect(120, 48, 1040, 725), section, QPoint(1170, 448)},     // below the section window
        {screen, QRect(120, 48, 1040, 725), QRect(), QPoint(1170, 0)},       // none shown: the corner
        {screen, QRect(0, 20, 1280, 720), QRect(1160, 20, 120, 720), QPoint(1170, 0)},   // no room at all
        {screen, QRect(1200, 300, 1000, 470), section, QPoint(1170, 220)},   // a main window past the edge
        {screen, QRect(0, 300, 60, 470), section, QPoint(0, 220)},           // narrower than the window
        {right, QRect(1400, 400, 1000, 500), QRect(), QPoint(2290, 320)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.main.left() << "," << c.main.top() << " " << c.main.width() << "x"
                                        << c.main.height());
        EXPECT_EQ(ZoomTopLeft(c.screen, c.main, c.section, own), c.topLeft);
    }
}

// An open legend is not covered by the return window, which stays on top of every window.
TEST(CompactGeometry, ReturnWindowLeavesAnOpenLegendUncovered)
{
    const QRect screen(0, 0, 1280, 800);
    const QRect main(100, 300, 1000, 470);
    const QRect section(1160, 48, 120, 400);
    const QSize own(110, 80);
    struct Case {
        QRect legend;
        QPoint topLeft;
    } cases[] = {
        {QRect(), QPoint(990, 220)},
        {QRect(1180, 500, 100, 100), QPoint(990, 220)},    // elsewhere: the usual place
        {QRect(950, 150, 218, 240), QPoint(840, 220)},     // over the usual place: beside it, above
        {QRect(900, 150, 150, 240), QPoint(790, 220)},
        {QRect(960, 150, 20, 240), QPoint(990, 220)},      // just left of it
        {QRect(100, 150, 1000, 200), QPoint(1170, 448)},   // along the whole top: below the section window
        {QRect(0, 0, 1280, 800), QPoint(990, 220)},        // over everything: the usual place
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "legend at " << c.legend.left() << "," << c.legend.top());
        const QPoint at = ZoomTopLeft(screen, main, section, own, c.legend);
        EXPECT_EQ(at, c.topLeft);
    }
}

TEST(CompactGeometry, SwitchPlacesAndSizesTheMainWindow)
{
    CompactSwitchInput in;
    in.Screen = QRect(0, 0, 1280, 1024);
    in.Window = QSize(1000, 700);
    in.HiddenHeight = 250;
    in.SideMargin = 20;
    in.ChartFrameWidth = 800;
    in.ReadoutWidth = 980;
    // Entering: low on the screen by the normal height, the chart's width, the rows' height less.
    EXPECT_EQ(CompactSwitchGeometry(true, in), QRect(140, 1024 - 700 - 27, 820, 450));
    // Leaving from a compact window of 820 × 450: centred by that size, the rows given back.
    in.Window = QSize(820, 450);
    EXPECT_EQ(CompactSwitchGeometry(false, in), QRect(230, 287, 1000, 700));
    // A window as high as the screen never starts above it; a second screen keeps its offset.
    in.Window = QSize(1000, 1020);
    in.Screen = QRect(1280, 0, 1280, 1024);
    EXPECT_EQ(CompactSwitchGeometry(true, in).topLeft(), QPoint(1280 + 140, 0));
}

TEST(CompactGeometry, BackToNormalKeepsTheLegendBesideTheMainWindow)
{
    const QRect screen(0, 0, 1280, 800);
    const QRect right(1280, 0, 1920, 1080);   // a second monitor to the right
    const QRect main(119, 40, 1042, 730);      // where the switch back puts the main window
    using Lefts = std::optional<SideBySideLefts>;
    struct Case {
        QRect screen, main, legend;
        Lefts lefts;
    } cases[] = {
        // Over the chart's right end: the pair as far right as the screen lets the main window stay.
        {screen, main, QRect(943, 60, 218, 240), SideBySideLefts{20, 1062}},
        {screen, main, QRect(1062, 60, 218, 240), SideBySideLefts{20, 1062}},       // at the screen's edge
        {screen, main, QRect(100, 60, 218, 240), SideBySideLefts{218, 0}},          // on the left
        {screen, main, QRect(1161, 60, 119, 240), SideBySideLefts{119, 1161}},      // touching: untouched
        {screen, main, QRect(400, 780, 218, 240), SideBySideLefts{119, 400}},       // below it: untouched
        {screen, main, QRect(943, 60, 238, 240), SideBySideLefts{0, 1042}},         // exactly room for both
        {screen, main, QRect(943, 60, 239, 240), Lefts{}},                          // no room for both
        {right, QRect(1719, 40, 1042, 730), QRect(2600, 60, 218, 240), SideBySideLefts{1719, 2761}},
        {right, QRect(1719, 40, 1042, 730), QRect(1700, 60, 218, 240), SideBySideLefts{1719, 1501}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "legend at " << c.legend.left() << "," << c.legend.top() << " "
                                        << c.legend.width());
        const Lefts got = BesideLegend(c.screen, c.main, c.legend);
        ASSERT_EQ(got.has_value(), c.lefts.has_value());
        if (got) {
            EXPECT_EQ(got->Main, c.lefts->Main);
            EXPECT_EQ(got->Legend, c.lefts->Legend);
        }
    }
}

TEST_F(CompactViewTest, SatellitesSnapWhenShownAndActivated)
{
    screen->ChengeViewMode();
    Settle();
    auto* readouts = WindowRegistry::FindAs<FrmSepDisp>("frmSepDisp");
    auto* section = WindowRegistry::FindAs<FrmSepSectDisp>("frmSepSectDisp");
    auto* zoom = WindowRegistry::FindAs<FrmZoom>("frmZoom");
    ASSERT_TRUE(readouts && section && zoom);
    const QRect area = screen->screen()->availableGeometry();
    auto expectSnapped = [&] {
        const QRect m = screen->frameGeometry();
        EXPECT_EQ(readouts->frameGeometry().topLeft(), QPoint(SepDispLeft(area, m, readouts->frameGeometry().width()), m.top()));
        EXPECT_EQ(section->frameGeometry().topLeft(),
                  QPoint(SepSectDispLeft(area, m, section->frameGeometry().width()), m.top()));
    };
    expectSnapped();
    const QRect m = screen->frameGeometry();
    EXPECT_EQ(zoom->frameGeometry().topLeft(),
              ZoomTopLeft(area, m, section->frameGeometry(), zoom->frameGeometry().size()));

    // The main window moved to the left edge: activation snaps the readouts to the edge too.
    screen->move(area.left(), area.top() + 10);
    Settle();
    for (QWidget* w : {static_cast<QWidget*>(readouts), static_cast<QWidget*>(section)}) {
        QApplication::setActiveWindow(w);
        QEvent activation(QEvent::ActivationChange);
        QApplication::sendEvent(w, &activation);
    }
    EXPECT_EQ(readouts->frameGeometry().left(), area.left());
    expectSnapped();
}

// 凡例 open where the return window would stand: the compact view puts it beside the legend,
// whose title stays in sight.
TEST_F(CompactViewTest, ReturnWindowDoesNotCoverTheLegend)
{
    RegisterChartCompanionForms();
    QAction* compact = screen->findChild<QAction*>("menMin2");
    compact->trigger();
    Settle();
    auto* zoom = WindowRegistry::FindAs<FrmZoom>("frmZoom");
    ASSERT_TRUE(zoom);
    const QRect usual = zoom->frameGeometry();
    compact->trigger();
    Settle();
    ASSERT_FALSE(screen->CompactView);

    screen->findChild<QAction*>("menColorSample")->trigger();
    Settle();
    QWidget* legend = WindowRegistry::Find("frmColorSample");
    ASSERT_TRUE(legend && legend->isVisible());
    legend->move(usual.topLeft() - QPoint(legend->frameGeometry().width() / 2, 0));
    Settle();
    ASSERT_TRUE(legend->frameGeometry().intersects(usual));
    compact->trigger();
    Settle();
    zoom = WindowRegistry::FindAs<FrmZoom>("frmZoom");
    ASSERT_TRUE(zoom && zoom->isVisible());
    EXPECT_FALSE(zoom->frameGeometry().intersects(legend->frameGeometry()))
        << zoom->frameGeometry().left() << "," << zoom->frameGeometry().top() << " legend " << legend->frameGeometry().left();
    compact->trigger();
    Settle();
}

TEST_F(CompactViewTest, ChangedColoursRecolourBothSatellites)
{
    screen->ChengeViewMode();
    Settle();
    auto* readouts = WindowRegistry::FindAs<FrmSepDisp>("frmSepDisp");
    auto* section = WindowRegistry::FindAs<FrmSepSectDisp>("frmSepSectDisp");
    ASSERT_TRUE(readouts && section);

    auto slot = [](const char* key) {
        const auto& table = ChartColorSlots();
        for (size_t i = 0; i < table.size(); ++i)
            if (QLatin1String(table[i].Key) == QLatin1String(key))
                return int(i);
        return -1;
    };
    auto& colors = TheConfig().ColorConfig.ChartColors;
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = Rgb(int(i) * 4, 255 - int(i) * 4, 100);   // a different colour in every slot
    screen->ApplyColorConfig();

    struct Case {
        QWidget* window;
        const char* control;
        const char* fore;
        const char* back;   // nullptr: not coloured by the settings
    } cases[] = {
        {readouts, "lblTSpeed", "dText", nullptr},         {readouts, "lblTFlow", "dText", nullptr},
        {readouts, "SpeedDisp", "dFontSpeed", "dFontSpeedBK"}, {readouts, "RevDisp", "dFontRev", "dFontRevBK"},
        {readouts, "MileageDsp", "dFontMileage", "dFontMileageBK"}, {readouts, "DistDisp", "dFontDist", "dFontDistBK"},
        {readouts, "AccFlowDsp", "dFontFuel", "dFontFuelBK"}, {section, "txtSecTimeStart", "dIntTime", "dIntTimeBK"},
        {section, "txtSecTimeEnd", "dIntTime", "dIntTimeBK"}, {section, "txtEneLoss", "dIntTime", nullptr},
        {section, "txtSectAvgSpeed", "dIntAvgSpeed", "dIntAvgSpeedBK"}, {section, "txtSectDist", "dIntDist", "dIntDistBK"},
        {section, "txtSectFlow", "dIntFuel", "dIntFuelBK"},  {section, "txtSectMileage", "dIntMileage", "dIntMileageBK"},
        {section, "PageNo", "dFontPage", "dFontPageBK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        QLabel* l = Label(c.window, c.control);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->palette().color(QPalette::WindowText), ColorFromStored(colors[size_t(slot(c.fore))]));
        if (c.back) {
            EXPECT_EQ(l->palette().color(QPalette::Window), ColorFromStored(colors[size_t(slot(c.back))]));
            EXPECT_TRUE(l->autoFillBackground());
        } else {
            EXPECT_FALSE(l->autoFillBackground());
        }
    }
}

} // namespace
