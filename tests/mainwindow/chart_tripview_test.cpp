// The chart view inside the main window: a trip's first page shown at 24 hours with its
// captions and picture, the cursor readouts, a scale change around the cursor, a marked
// section, a page move and the cleared view. ZZ_CHART_SHOTS=<folder> also writes the window
// and the plane as PNG files for a look by eye.
#include "chart/chart_test_pages.h"
#include "chart/ChartMapping.h"
#include "chart/GraphPlaneWidget.h"
#include "core/ChartColors.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/ScratchSettingsTest.h"
#include "coregui/WindowRegistry.h"
#include "mainwindow/ChartTripView.h"
#include "mainwindow/MainScreen.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

namespace {

// Configuration and trip are global to the process, so each test starts from fresh ones and puts
// the trip back to empty afterwards. The tests drive the chart view directly and read the results
// from the main window's controls by object name.
class ChartTripViewTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        TheConfig() = GlobalConfig{};
        const auto& table = ChartColorSlots();
        // Every slot gets the default from the colour table, so the tests start from known
        // colours; the last test compares a label with slot 15.
        for (size_t i = 0; i < table.size(); ++i)
            TheConfig().ColorConfig.ChartColors[i] = table[i].Default;
        TheConfig().PreferenceConfig.SpeedLimit = 30;
        TheConfig().PreferenceConfig.UnitTime = 2;
        TheTrip() = TripRecords{};
        ScratchSettingsTest::SetUp();
        WindowRegistry::Reset();
        // The chart view's factory has to be installed before the main window is built, because
        // view() casts whatever chart that window holds.
        InstallChartTripView();
        screen_ = std::make_unique<MainScreen>();
        for (const char* name : {"menViewData_0", "menViewData_1", "menViewEventData", "menViewTempData_0"})
            if (QAction* a = screen_->findChild<QAction*>(QLatin1String(name)))
                a->setChecked(true);
        screen_->resize(1000, 700);
    }
    // The window goes first, while the configuration and trip it reads are still there. The
    // factory is static and would otherwise give the chart view to windows built by later tests.
    void TearDown() override
    {
        screen_.reset();
        MainScreen::SetChartViewFactory({});
        TheTrip() = TripRecords{};
        ScratchSettingsTest::TearDown();
    }
    // Reads through Qt's "text" property, so labels and edit boxes are handled alike. A name that
    // is not found fails the test and yields an empty string instead of a null access.
    QString text(const char* name) const
    {
        const QObject* o = screen_->findChild<QObject*>(QLatin1String(name));
        EXPECT_NE(o, nullptr) << name;
        return o ? o->property("text").toString() : QString();
    }
    // The cast is unchecked. It holds only because SetUp installs the chart view's factory before
    // it creates the window.
    ChartTripView& view() { return static_cast<ChartTripView&>(screen_->Chart()); }
    void shoot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("ZZ_CHART_SHOTS");
        if (folder.isEmpty())
            return;
        screen_->grab().save(folder + QStringLiteral("/") + name + QStringLiteral("_window.png"));
        view().Plane()->grabPlane().save(folder + QStringLiteral("/") + name + QStringLiteral("_plane.png"));
    }

    // Declared before the window so that it is destroyed after it: the scripted answers stay in
    // place for as long as the window lives.
    ScopedDialogService dialogs_;
    std::unique_ptr<MainScreen> screen_;
};

TEST_F(ChartTripViewTest, OpenPageCursorScaleSectionPageAndClear)
{
    TripRecords t = ChartTestTrip(1);
    t.General.RegNumber = QStringLiteral("品川100あ1");
    t.General.Drivers[0] = {201, 0, QString(), QStringLiteral("運転 太郎")};
    t.OpDataPages.push_back(ChartTestPage(QDateTime(QDate(2026, 7, 2), QTime(0, 0)), 7200, 1));
    // Page arrays start at index 1, so index i holds second i - 1. The marked stretch covers
    // seconds 30000 to 49999: second 40000, read from the picture below, lies inside it and 70000
    // outside.
    for (size_t i = 30001; i <= 50000; ++i)
        t.OpDataPages[1].RoadStrip[i] = 1;
    screen_->show();
    // As the open command does: clear the view, load the trip, show its first page.
    view().ClearTripView();
    // The trip is assigned after the clearing, since ClearTripView empties the global trip; the
    // other way round there would be nothing to load.
    TheTrip() = t;
    view().LoadDayPage(true, true);
    EXPECT_EQ(text("PageNo"), QStringLiteral("1"));
    EXPECT_EQ(text("RecDate"), QStringLiteral("2026/07/01"));
    EXPECT_EQ(text("txtTruckNo"), QStringLiteral("品川100あ1"));
    EXPECT_EQ(text("TimeScale"), QStringLiteral("24 Hours"));
    EXPECT_EQ(text("TimeRight"), QStringLiteral("24:00:00"));
    EXPECT_EQ(text("lblFlowScale_7"), QStringLiteral("40"));
    EXPECT_EQ(screen_->findChild<QComboBox*>(QStringLiteral("lstDriver"))->currentText(), QStringLiteral("運転 太郎"));
    const QImage& picture = view().Plane()->picture();
    ASSERT_FALSE(picture.isNull());
    const QSize size = picture.size();
    const ChartGeometry& g = view().Plane()->chartGeometry();
    // The plane's own geometry and the picture's real size turn a second and a design height into
    // a pixel, so the check does not depend on how large the window came out.
    EXPECT_EQ(picture.pixelColor(int(PixelX(g, size, 40000)), int(PixelY(g, size, 3))), QColor(0, 255, 0));
    EXPECT_EQ(picture.pixelColor(int(PixelX(g, size, 70000)), int(PixelY(g, size, 3))), QColor(0, 0, 255));

    view().PointerMove(36000);
    EXPECT_EQ(text("CurTime"), QStringLiteral("10:00:00"));
    EXPECT_EQ(text("SpeedDisp"), QStringLiteral("50"));
    EXPECT_EQ(text("RevDisp"), QStringLiteral("1400"));
    EXPECT_TRUE(view().Plane()->cursorVisible());
    EXPECT_DOUBLE_EQ(view().CursorSecond(), 36000);

    // 1 hour around the cursor; the redraw hides the cursor and empties the readouts.
    screen_->mnuTimeScale_Click(5);
    // Half the new span goes to each side of the cursor: 36000 - 3600 / 2 = 34200, which is
    // 09:30:00. The scroll bar counts minutes, 34200 / 60 = 570.
    EXPECT_DOUBLE_EQ(view().ScaleLeft(), 34200);
    EXPECT_EQ(text("TimeLeft"), QStringLiteral("09:30:00"));
    EXPECT_EQ(text("TimeScale"), QStringLiteral("1 Hour"));
    EXPECT_EQ(screen_->findChild<QScrollBar*>(QStringLiteral("HScroll1"))->value(), 570);
    EXPECT_FALSE(view().Plane()->cursorVisible());
    EXPECT_TRUE(text("SpeedDisp").isEmpty());

    // Both ends lie in the visible hour, 34200 to 37800. 35000 is 09:43:20 and 36800 is 10:13:20,
    // a section of 1800 seconds. The statistics appear only once EndSection closes it.
    view().StartSection(35000);
    view().PointerMove(36800);
    EXPECT_TRUE(text("txtSectAvgSpeed").isEmpty());   // open selection: no statistics
    view().EndSection(36800);
    EXPECT_EQ(text("txtSecTimeStart"), QStringLiteral("09:43:20"));
    EXPECT_EQ(text("txtSecTimeEnd"), QStringLiteral("10:13:20"));
    EXPECT_EQ(text("txtSectAvgSpeed"), QStringLiteral("50"));
    EXPECT_EQ(text("txtSectFlow"), QStringLiteral("1.800"));
    shoot(QStringLiteral("chart_1hour_section"));

    // Next page: its captions; the scale stays.
    view().MovePage(1);
    EXPECT_EQ(text("PageNo"), QStringLiteral("2"));
    EXPECT_EQ(text("RecEnd"), QStringLiteral("01:59:59"));
    EXPECT_EQ(text("TimeScale"), QStringLiteral("1 Hour"));
    // A section belongs to the page it was marked on and is not carried over to the next one.
    EXPECT_FALSE(view().Plane()->sectionVisible());

    view().ClearTripView();
    EXPECT_EQ(text("RecDate"), QStringLiteral("9999/99/99"));
    EXPECT_TRUE(text("PageNo").isEmpty());
    EXPECT_EQ(TheTrip().General.ID, 0);
    // Without a trip a scale change does nothing.
    screen_->mnuTimeScale_Click(0);
    // The scale text survives the clearing, so an unchanged "1 Hour" shows that the click was
    // ignored.
    EXPECT_EQ(text("TimeScale"), QStringLiteral("1 Hour"));
}

TEST_F(ChartTripViewTest, ColoursGoToTheirControlsByModel)
{
    auto& colors = TheConfig().ColorConfig.ChartColors;
    // The red part carries the slot number, so the red read back from a control's palette names
    // the slot it was painted from.
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = Rgb(int(i), 100, 200);   // every slot told apart by its red
    auto fore = [&](const char* name) {
        return screen_->findChild<QWidget*>(QLatin1String(name))->palette().color(QPalette::WindowText).red();
    };
    auto back = [&](const char* name) {
        return screen_->findChild<QWidget*>(QLatin1String(name))->palette().color(QPalette::Window).red();
    };
    struct Case {
        int model;
        const char* control;
        // The expected slot numbers for text and background. The same control can change slots
        // with the model: RevDisp uses 19 and 20 in model 0 but 35 and 36 in model 1.
        int fore, back;
    } cases[] = {
        {0, "SpeedDisp", 17, 18}, {0, "RevDisp", 19, 20}, {0, "MileageDsp", 21, 22}, {0, "AccFlowDsp", 25, 26},
        {1, "RevDisp", 35, 36},   {1, "MileageDsp", 27, 28}, {1, "AccFlowDsp", 37, 38}, {0, "txtEneLoss", 33, 28},
        {0, "TimeLeft", 9, 0},    {0, "PageNo", 44, 45},   {0, "txtSectMileage", 41, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // The model is set before the colours are applied, because ApplyChartColors chooses the
        // slots by it.
        TheConfig().LoginInfo.SystemModel = c.model;
        view().ApplyChartColors();
        EXPECT_EQ(fore(c.control), c.fore);
        EXPECT_EQ(back(c.control), c.back);
    }
    EXPECT_EQ(fore("lblSpeedScale_3"), 11);
    EXPECT_EQ(fore("lblTempScale_2"), 14);
    EXPECT_EQ(fore("lblTTemp_4"), 15);
    EXPECT_EQ(back("frAcde"), 16);
}

TEST_F(ChartTripViewTest, SpeedScaleLabelsOfTheBikeBands)
{
    TheConfig().BikeBands = true;
    view().LayoutSpeedScale();
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(text(QStringLiteral("lblSpeedScale_%1").arg(i).toLatin1().constData()), QString::number(10 * i));
    // The window is never shown in this test, so isVisible() would be false for every label.
    // isHidden() tells whether this label itself was hidden.
    EXPECT_TRUE(screen_->findChild<QWidget*>(QStringLiteral("lblSpeedScale_7"))->isHidden());
    TheConfig().BikeBands = false;
    // Changing the flag alone does not touch the labels; the layout has to run again to bring back
    // the seventh one.
    view().LayoutSpeedScale();
    EXPECT_EQ(text("lblSpeedScale_7"), QStringLiteral("140"));
    EXPECT_FALSE(screen_->findChild<QWidget*>(QStringLiteral("lblSpeedScale_7"))->isHidden());
}

} // namespace

// A sudden deceleration shows its figure in red; the cleared view's "0" is in the chart's text
// colour again, not in the red of the figure it replaced.
TEST_F(ChartTripViewTest, ClearedDecelerationFigureLosesItsRed)
{
    TripRecords t = ChartTestTrip(1);
    std::vector<quint8>& speed = t.OpDataPages[1].Speed;
    // The speeds run 150, 135, ... 15 and then jump back to 150, so nine of ten steps are a
    // braking and one is a rise.
    for (size_t i = 1; i < speed.size(); ++i)
        speed[i] = quint8(150 - 15 * ((i - 1) % 10));   // braking 15 km/h each second, then up again
    screen_->show();
    view().ClearTripView();
    TheTrip() = t;
    view().LoadDayPage(true, true);
    auto* plane = view().Plane();
    auto* dec = screen_->findChild<QLabel*>(QStringLiteral("lblDec"));
    ASSERT_NE(dec, nullptr);
    const QColor red(255, 0, 0);
    bool shownRed = false;
    // At 24 hours a pixel stands for many seconds, so it is not known which step of the pattern
    // lies under it. The pointer therefore moves through the middle third until a figure other
    // than "0" appears in red.
    for (int x = plane->width() / 3; x < plane->width() * 2 / 3 && !shownRed; x += 3) {
        QTest::mouseMove(plane, QPoint(x, plane->height() / 2));
        shownRed = dec->text() != QStringLiteral("0") && dec->palette().color(QPalette::WindowText) == red;
    }
    // Without a red figure beforehand the colour check after the clearing would prove nothing, so
    // the test stops here.
    ASSERT_TRUE(shownRed) << "no deceleration under the pointer";

    view().ClearTripView();
    EXPECT_EQ(dec->text(), QStringLiteral("0"));
    EXPECT_EQ(dec->palette().color(QPalette::WindowText), ColorFromStored(TheConfig().ColorConfig.ChartColors[15]));
}
